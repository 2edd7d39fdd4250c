// Badge-reader simulator: a serial barcode reader on a pseudo-terminal. Prints
// the device path on the first line of standard output, then sends each line
// of its input (a file or standard input) as one badge read, between the start
// and stop strings. Strings take the escapes \r \n \t \\ and \xNN.
// Two lines are commands, not badges, taken in turn with the badges: "unplug"
// closes the pseudo-terminal (the station's port sees the line hang up) and
// removes the --link name; "plug" makes a new pseudo-terminal and points the
// --link name at it. Badges queued while unplugged are lost, as on a real line.
#include "PtyDevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Works byte by byte on the Latin-1 form of the text. "\x02AB" gives the byte 2 and then "AB",
// since exactly two digits are taken. A backslash before a character without a meaning of its own
// is dropped and the character kept.
QByteArray unescape(const QString &s)
{
    const QByteArray in = s.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied as it is.
        if (in[i] != '\\' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[++i];
        if (c == 'r')
            out += '\r';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'x' && i + 2 < in.size()) {
            // Here i stands on the x and two more characters are sure to follow. A \x with fewer
            // behind it goes to the last branch and leaves a plain x.
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 2;
            } else {
                // Not a hex number: the two characters are not skipped, so the loop copies them
                // next and "\xZZ" comes out unchanged.
                out += "\\x";
            }
        } else
            out += c;
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("readersim"));
    // With the signal ignored, writing to a pipe whose reader has gone gives an error instead of
    // killing the simulator.
    std::signal(SIGPIPE, SIG_IGN);

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Serial badge-reader simulator on a pseudo-terminal. Each input line is one badge read,\n"
                       "except two commands, taken in turn with the badges:\n"
                       "  unplug   the cable is pulled out: the pseudo-terminal is closed (the station's port\n"
                       "           sees the line hang up) and the --link name is removed; badges are lost\n"
                       "  plug     the cable is put back: a new pseudo-terminal, the --link name pointing at it"));
    p.addHelpOption();
    const QCommandLineOption start("start", "String sent before each badge.", "text", "");
    // The default is written as escapes, not as bytes, because it passes through unescape like a
    // value typed by the user.
    const QCommandLineOption stop("stop", "String sent after each badge.", "text", "\\r\\n");
    const QCommandLineOption script("script", "File of badges, one a line ('-': standard input).", "file", "-");
    const QCommandLineOption pause("pause-ms", "Pause between badges, milliseconds.", "ms", "0");
    const QCommandLineOption delay("delay-ms", "Wait before the first badge, milliseconds.", "ms", "0");
    const QCommandLineOption link("link", "Also reach the device through this symbolic link.", "path");
    const QCommandLineOption journal(
        "journal", "Write each badge sent to this file (and \"unplug\", \"plug <device>\", \"lost <badge>\").", "file");
    const QCommandLineOption exitAtEnd("exit-at-end", "Quit once every badge is sent.");
    p.addOptions({start, stop, script, pause, delay, link, journal, exitAtEnd});
    p.process(app);

    PtyDevice device;
    if (!device.open()) {
        std::fprintf(stderr, "readersim: no pseudo-terminal: %s\n", qPrintable(device.errorString()));
        return 1;
    }
    // Needs the open device, since the link points at its path.
    if (p.isSet(link) && !device.link(p.value(link))) {
        std::fprintf(stderr, "readersim: cannot link %s: %s\n", qPrintable(p.value(link)),
                     qPrintable(device.errorString()));
        return 1;
    }
    QFile journalFile;
    if (p.isSet(journal)) {
        journalFile.setFileName(p.value(journal));
        if (!journalFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "readersim: cannot write %s\n", qPrintable(p.value(journal)));
            return 1;
        }
    }

    const QByteArray startBytes = unescape(p.value(start));
    const QByteArray stopBytes = unescape(p.value(stop));
    // Text that is no number reads as 0, and a negative pause is raised to 0.
    const int pauseMs = std::max(0, p.value(pause).toInt());
    const bool quitAtEnd = p.isSet(exitAtEnd);

    // The queue and the flag are shared by reference between the lambdas below; they live in
    // main's frame, which lasts as long as the event loop.
    QList<QByteArray> queue;
    bool inputDone = false;
    QTimer sender;
    sender.setSingleShot(true);
    // Each timeout takes one item from the queue and then starts the timer again while items
    // remain, so badges and commands keep their input order. Whatever the station sent is drained
    // first, so that it does not pile up in the terminal's buffer.
    QObject::connect(&sender, &QTimer::timeout, [&] {
        device.drain();
        if (!queue.isEmpty()) {
            const QByteArray item = queue.takeFirst();
            QByteArray note = item;
            if (item == "unplug") {
                device.unplug();
            } else if (item == "plug") {
                if (device.plug())
                    note += ' ' + device.devicePath().toLocal8Bit();
                else
                    std::fprintf(stderr, "readersim: cannot plug back: %s\n", qPrintable(device.errorString()));
            } else if (device.isPlugged()) {
                device.write(startBytes + item + stopBytes);
            } else {
                // The badge has already left the queue: it is noted as lost and is not sent after
                // a later plug.
                note = "lost " + item;
            }
            if (journalFile.isOpen()) {
                journalFile.write(note + '\n');
                journalFile.flush();
            }
        }
        // The pause belongs to the badge that follows it; a command follows without one. With
        // --pause-ms 500 and the input A, unplug, B, the unplug comes right after A, and B is
        // taken 500 ms later.
        if (!queue.isEmpty())
            sender.start(queue.first() == "unplug" || queue.first() == "plug" ? 0 : pauseMs);
        else if (inputDone && quitAtEnd)
            QCoreApplication::exit(0);
    });
    // Takes a line without its newline. A carriage return left by a CRLF file is cut off, and a
    // line that is then empty counts as no badge.
    auto enqueue = [&](QByteArray line) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return;
        queue.append(line);
        // A running timer will reach the new line by itself, and starting it again would put off
        // the badge already due. An idle one means the queue had run dry, so the line goes out at
        // once.
        if (!sender.isActive())
            sender.start(queue.size() == 1 ? 0 : pauseMs);
    };

    QSocketNotifier *in = nullptr;
    // Holds the start of a line whose newline has not been read yet, as a read may end anywhere.
    QByteArray pending;
    // Runs from a timer once the event loop is going, which the calls to exit() need: before
    // exec() they would have no effect.
    auto begin = [&] {
        if (p.value(script) != QLatin1String("-")) {
            QFile f(p.value(script));
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "readersim: cannot read %s\n", qPrintable(p.value(script)));
                QCoreApplication::exit(1);
                return;
            }
            for (const QByteArray &l : f.readAll().split('\n'))
                enqueue(l);
            inputDone = true;
            // With nothing queued the sender never fires, so its own test for the end would not be
            // reached.
            if (queue.isEmpty() && quitAtEnd)
                QCoreApplication::exit(0);
            return;
        }
        in = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(in, &QSocketNotifier::activated, [&] {
            char buf[1024];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                // At the end of input the descriptor stays readable, and an enabled notifier would
                // fire again and again.
                in->setEnabled(false);
                // The last line may lack its newline; when nothing is left over, enqueue ignores
                // the empty text.
                enqueue(pending);
                pending.clear();
                inputDone = true;
                if (queue.isEmpty() && quitAtEnd)
                    QCoreApplication::exit(0);
                return;
            }
            pending.append(buf, n);
            qsizetype nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                enqueue(pending.left(nl));
                pending.remove(0, nl + 1);
            }
        });
    };

    // Printed and flushed before the delay begins, because output into a pipe is buffered and the
    // program waiting there needs the path to open the port.
    std::printf("%s\n", qPrintable(device.devicePath()));
    std::fflush(stdout);
    QTimer::singleShot(std::max(0, p.value(delay).toInt()), begin);
    return app.exec();
}
