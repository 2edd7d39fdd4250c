// Scale simulator: a serial scale on a pseudo-terminal, for the demo, the
// end-to-end tests and training without hardware. Prints the device path on
// the first line of standard output, then sends frames until told to quit.
#include "PtyDevice.h"
#include "ScaleSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>

// Control runs in one line: parse the options, check the frame layout, open the device, set up the
// simulator, announce the path, load the script, then hand over to the event loop. Exit code 2
// means an unknown convention, an impossible layout or a refused script; 1 means the
// pseudo-terminal, the link or the journal could not be set up.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("scalesim"));
    // With the signal ignored, writing to a pipe whose reader has gone returns an error instead of
    // killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Serial scale simulator on a pseudo-terminal. Script commands (file or standard input):\n"
                       "  empty | hang <kg> | remove | noise <kg> | garbage [n] | partial [n] | frames <n> |\n"
                       "  wait <s> | rate <hz> | mute | unmute | unplug | plug | quit\n"
                       "mute: the scale stops sending (the line stays up); unmute: it sends again.\n"
                       "unplug: the cable is pulled out: the pseudo-terminal is closed (the station's port\n"
                       "  sees the line hang up) and the --link name is removed.\n"
                       "plug: the cable is put back: a new pseudo-terminal, the --link name pointing at it.\n"
                       "These four act in script order; \"unplug now\" (and so on) acts at once, while\n"
                       "the queued weights play on into the silent or dead line.\n"
                       "Each command read from standard input is answered on standard output with a line:\n"
                       "\"ok\", or \"error: \" and the reason. A command file with a bad line is refused."));
    p.addHelpOption();
    const QCommandLineOption convention("convention", "generic, sequence or bracket.", "name", "generic");
    // Start and end carry no default value here because theirs depends on the convention; it is
    // chosen after parsing, with isSet telling a given code from a missing one.
    const QCommandLineOption start("start", "Start character code (0: none).", "code");
    const QCommandLineOption end("end", "End character code (0: none).", "code");
    const QCommandLineOption position("position", "1-based position of the weight field, start counted.", "n", "3");
    const QCommandLineOption width("width", "Length of the weight field.", "n", "6");
    const QCommandLineOption decimals("decimals", "Implied decimal places.", "n", "1");
    const QCommandLineOption stablePos("stable-position", "1-based position of the status character (0: none).", "n",
                                       "2");
    const QCommandLineOption stableChar("stable-char", "Status character of a stable weight.", "c", "S");
    const QCommandLineOption movingChar("moving-char", "Status character of a moving weight.", "c", "M");
    const QCommandLineOption seqPos("sequence-position", "1-based position of the weighing number.", "n", "2");
    const QCommandLineOption seqWidth("sequence-width", "Digits of the weighing number.", "n", "4");
    const QCommandLineOption rate("rate", "Frames per second.", "hz", "10");
    const QCommandLineOption noise("noise", "Noise on held weights, kg.", "kg", "0");
    const QCommandLineOption script("script", "Command file ('-': standard input).", "file", "-");
    const QCommandLineOption journal("journal", "Write one line per frame sent to this file.", "file");
    const QCommandLineOption link("link", "Also reach the device through this symbolic link.", "path");
    const QCommandLineOption seed("seed", "Seed of the noise and garbage.", "n", "12345");
    const QCommandLineOption exitAtEnd("exit-at-end", "Quit when the script ends.");
    p.addOptions({convention, start, end, position, width, decimals, stablePos, stableChar, movingChar, seqPos,
                  seqWidth, rate, noise, script, journal, link, seed, exitAtEnd});
    // process() ends the program itself for --help or an option it does not know, so the lines
    // below see a command line that parsed.
    p.process(app);

    ScaleFrameFormat f;
    // Lower-casing lets "Bracket" or "SEQUENCE" match too; "generic" needs no assignment, being
    // the format's initial value.
    const QString conv = p.value(convention).toLower();
    if (conv == QLatin1String("sequence"))
        f.convention = ScaleFrameFormat::Sequence;
    else if (conv == QLatin1String("bracket"))
        f.convention = ScaleFrameFormat::Bracket;
    else if (conv != QLatin1String("generic")) {
        std::fprintf(stderr, "scalesim: unknown convention %s\n", qPrintable(conv));
        return 2;
    }
    const bool bracket = f.convention == ScaleFrameFormat::Bracket;
    // A code given on the command line wins, even 0. With nothing given, bracket gets 0 and 0 (no
    // framing characters) and the other two conventions get 2 and 3; "--start 0" with generic
    // therefore drops the start character but keeps 3 at the end.
    f.startCode = p.isSet(start) ? p.value(start).toInt() : (bracket ? 0 : 2);
    f.endCode = p.isSet(end) ? p.value(end).toInt() : (bracket ? 0 : 3);
    f.weightPosition = p.value(position).toInt();
    f.weightWidth = p.value(width).toInt();
    f.decimals = p.value(decimals).toInt();
    f.stablePosition = p.value(stablePos).toInt();
    // Keeps the first character of the option, so "--stable-char OK" gives 'O'. An empty value
    // takes the fallback, as at(0) needs at least one byte.
    auto firstChar = [](const QString &s, char fallback) { return s.isEmpty() ? fallback : s.toLatin1().at(0); };
    f.stableChar = firstChar(p.value(stableChar), 'S');
    f.movingChar = firstChar(p.value(movingChar), 'M');
    f.sequencePosition = p.value(seqPos).toInt();
    f.sequenceWidth = p.value(seqWidth).toInt();
    // An impossible layout is refused here, before a pseudo-terminal or a link exists.
    const QString problem = f.validate();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "scalesim: %s\n", qPrintable(problem));
        return 2;
    }

    // Declared before the simulator, which holds a reference to it: locals are destroyed in
    // reverse order, so the device outlives its user.
    PtyDevice device;
    if (!device.open()) {
        std::fprintf(stderr, "scalesim: no pseudo-terminal: %s\n", qPrintable(device.errorString()));
        return 1;
    }
    // The link is made before the path is printed, so a caller that waits for that first line can
    // open the device by either name.
    if (p.isSet(link) && !device.link(p.value(link))) {
        std::fprintf(stderr, "scalesim: cannot link %s: %s\n", qPrintable(p.value(link)),
                     qPrintable(device.errorString()));
        return 1;
    }

    ScaleSimulator sim(device, f);
    // Rate, noise, seed, exit at end and journal are all set before the script is read and the
    // first frame can go out.
    sim.setRate(p.value(rate).toDouble());
    sim.setNoise(p.value(noise).toDouble());
    sim.setSeed(p.value(seed).toUInt());
    sim.setExitAtEnd(p.isSet(exitAtEnd));
    if (p.isSet(journal) && !sim.setJournal(p.value(journal))) {
        std::fprintf(stderr, "scalesim: cannot write %s\n", qPrintable(p.value(journal)));
        return 1;
    }
    // The code carried by finished becomes the program's exit code. QCoreApplication::exit does
    // nothing until exec() is running, so the signal has to come from within the event loop to end
    // the program.
    QObject::connect(&sim, &ScaleSimulator::finished, &app, &QCoreApplication::exit);

    // Printed before startScript, since commands on standard input are answered on standard output
    // and the path must stay the first line. The flush matters when the output is a pipe: the text
    // would otherwise sit in the buffer while the caller waits for it.
    std::printf("%s\n", qPrintable(device.devicePath()));
    std::fflush(stdout);

    QString erroRoteiro;
    // The default "-" reads standard input. On a refusal the path has already been printed, so a
    // caller must also look at the exit code.
    if (!sim.startScript(p.value(script), &erroRoteiro)) {
        std::fprintf(stderr, "scalesim: %s\n", qPrintable(erroRoteiro));
        return 2;
    }
    sim.start();
    return app.exec();
}
