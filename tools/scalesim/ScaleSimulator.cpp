/*
 * Plays a scale on a pseudo-terminal: text commands become steps in a queue, and a timer works
 * through them, sending at most one frame or burst a tick. Commands come from a script file, read
 * whole, or from standard input as they arrive. While the queue is empty or holding, the current
 * weight is repeated, as a scale that sends continuously does. ScaleFrameFormat turns a weight
 * into bytes, and frames are journaled only when the line is neither muted nor unplugged.
 */
#include "ScaleSimulator.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <unistd.h>

// An empty result means the format is usable. Positions count from 1, and a code of 0 means that
// the character is not sent.
QString ScaleFrameFormat::validate() const
{
    if (weightWidth < 1 || weightWidth > 20)
        return QStringLiteral("weight width must be 1 to 20");
    if (decimals < 0 || decimals > 6)
        return QStringLiteral("decimals must be 0 to 6");
    if (startCode < 0 || startCode > 255 || endCode < 0 || endCode > 255)
        return QStringLiteral("start and end codes must be 0 to 255");
    if (convention == Generic) {
        // A start character takes column 1, so the fields may begin at column 2 at the earliest.
        const int first = startCode ? 2 : 1;
        if (weightPosition < first)
            return QStringLiteral("the weight field overlaps the start character");
        if (stablePosition != 0 && stablePosition < first)
            return QStringLiteral("the status character overlaps the start character");
        // A weight at position 2 with width 7 fills columns 2 to 8: a status character at 8 is
        // refused, at 9 accepted. Position 0, for no status character, lies before every weight
        // field and passes.
        if (stablePosition >= weightPosition && stablePosition < weightPosition + weightWidth)
            return QStringLiteral("the status character overlaps the weight field");
    }
    if (convention == Sequence) {
        if (sequencePosition < (startCode ? 2 : 1) || sequenceWidth < 1 || sequenceWidth > 9)
            return QStringLiteral("bad sequence position or width");
    }
    return {};
}

// An unusable format gives an empty array and the reason in *error. The checks in validate are
// also what keeps the column arithmetic below inside the array.
QByteArray ScaleFrameFormat::frame(double weight, bool stable, int sequence, QString *error) const
{
    const QString problem = validate();
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return {};
    }
    const double scale = std::pow(10.0, decimals);
    QByteArray out;
    // Here the weight has its decimal point and no fixed width: 12.5 in motion with two decimals
    // gives "[U12.50]". The start and end codes go outside the brackets.
    if (convention == Bracket) {
        out = "[";
        if (!stable)
            out += 'U';
        out += QByteArray::number(weight, 'f', decimals);
        out += "]";
        if (startCode)
            out.prepend(char(startCode));
        if (endCode)
            out.append(char(endCode));
        return out;
    }

    // Scales show no sign in a fixed field: a negative reading is sent as 0.
    qint64 units = qint64(std::llround(std::max(weight, 0.0) * scale));
    // The field holds whole units without a decimal point. With width 6 and two decimals, 12.5
    // becomes 1250 and then "001250", while 12000 would need seven digits and is held at 999999.
    const qint64 max = qint64(std::pow(10.0, weightWidth)) - 1;
    units = std::min(units, max);
    const QByteArray field = QByteArray::number(units).rightJustified(weightWidth, '0');

    if (convention == Sequence) {
        // Blanks up to the sequence field. With a start code validate asks for position 2 or more,
        // so there is a first blank to overwrite.
        out = QByteArray(sequencePosition - 1, ' ');
        if (startCode)
            out[0] = char(startCode);
        // The number wraps to fit its field: 1234 in a width of 3 is sent as 234.
        const qint64 seqMax = qint64(std::pow(10.0, sequenceWidth));
        out += QByteArray::number(qint64(sequence) % seqMax).rightJustified(sequenceWidth, '0');
        out += ' ';
        out += field;
        if (endCode)
            out += char(endCode);
        return out;
    }

    // Long enough for whichever field ends last. A weight in columns 2 to 8 with the status at 10
    // makes 10 columns, and column 9 stays blank.
    const int length = std::max(weightPosition + weightWidth - 1, stablePosition);
    out = QByteArray(length, ' ');
    if (startCode)
        out[0] = char(startCode);
    out.replace(weightPosition - 1, weightWidth, field);
    if (stablePosition > 0)
        out[stablePosition - 1] = stable ? stableChar : movingChar;
    if (endCode)
        out += char(endCode);
    return out;
}

ScaleSimulator::ScaleSimulator(PtyDevice &device, const ScaleFrameFormat &format, QObject *parent)
    : QObject(parent), m_device(device), m_format(format)
{
    connect(&m_timer, &QTimer::timeout, this, &ScaleSimulator::tick);
    setRate(10);
}

void ScaleSimulator::setRate(double hz)
{
    // A rate that cannot be used leaves the present one in force. The test for finite is needed
    // for NaN, which passes the comparison with 0.
    if (hz <= 0 || !std::isfinite(hz))
        return;
    // 3 Hz gives 333 ms. Very high rates would round to 0, which makes a Qt timer fire without
    // pause, hence at least 1 ms.
    m_timer.setInterval(std::max(1, int(std::lround(1000.0 / hz))));
}

bool ScaleSimulator::setJournal(const QString &path)
{
    m_journal.setFileName(path);
    return m_journal.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void ScaleSimulator::journal(const QByteArray &line)
{
    if (m_journal.isOpen()) {
        m_journal.write(line + '\n');
        // Flushed line by line, so a program following the journal sees each entry as it happens.
        m_journal.flush();
    }
}

bool ScaleSimulator::startScript(const QString &path, QString *error)
{
    // Returns before any command has been read; errors in them are answered one by one in
    // readStdin.
    if (path == QLatin1String("-")) {
        m_stdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_stdin, &QSocketNotifier::activated, this, &ScaleSimulator::readStdin);
        return true;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The whole file is parsed before playing, and one bad line empties the queue. Commands that
    // act while being parsed (rate, noise and those with "now") have taken effect by then.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString e;
        if (!command(lines[i], &e)) {
            if (error)
                *error = QStringLiteral("%1 line %2: %3").arg(path).arg(i + 1).arg(e);
            m_steps.clear();
            return false;
        }
    }
    scriptEnded();
    return true;
}

void ScaleSimulator::readStdin()
{
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        // At the end of input the descriptor stays readable, so the notifier has to be turned off
        // or it would fire without end.
        m_stdin->setEnabled(false);
        if (!m_stdinBuffer.isEmpty())
            command(QString::fromUtf8(m_stdinBuffer));
        m_stdinBuffer.clear();
        scriptEnded();
        return;
    }
    m_stdinBuffer.append(buf, n);
    qsizetype nl;
    while ((nl = m_stdinBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_stdinBuffer.left(nl));
        m_stdinBuffer.remove(0, nl + 1);
        QString error;
        // Each full line gets one answer, blank lines and remarks included, so a driving program
        // can wait for it. A bad line does not end the input.
        if (command(line, &error))
            std::printf("ok\n");
        else
            std::printf("error: %s\n", qPrintable(error));
        std::fflush(stdout);
    }
}

void ScaleSimulator::scriptEnded()
{
    m_scriptDone = true;
    // Queued and not carried out here, so the steps already waiting are played first.
    if (m_exitAtEnd)
        m_steps.append(Step{Step::Quit});
}

void ScaleSimulator::start()
{
    m_timer.start();
}

// Brings a weight to what the frame can show: with two decimals 12.346 becomes 12.35. tick relies
// on this when it compares a noisy weight with the current one.
double ScaleSimulator::rounded(double kg) const
{
    const double scale = std::pow(10.0, m_format.decimals);
    return std::round(kg * scale) / scale;
}

// Most commands only append steps; rate, noise and the "now" forms act at once, ahead of what is
// queued.
bool ScaleSimulator::command(const QString &line, QString *error)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('#')))
        return true;
    const QStringList w = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = w[0].toLower();
    bool ok = true;
    const bool takesWord = verb == QLatin1String("mute") || verb == QLatin1String("unmute") ||
                           verb == QLatin1String("unplug") || verb == QLatin1String("plug");
    // A missing number counts as 0, so "hang" alone weighs 0. The line commands are kept out, as
    // their second word is not a number.
    const double arg = w.size() > 1 && !takesWord ? w[1].toDouble(&ok) : 0.0;
    if (!ok) {
        if (error)
            *error = QStringLiteral("not a number in: ") + t;
        return false;
    }
    // The sequence number is stored with the step, so a later hang does not renumber frames still
    // waiting.
    auto frame = [this](double kg, bool stable) {
        Step s;
        s.kind = Step::Frame;
        s.weight = rounded(kg);
        s.stable = stable;
        s.sequence = m_nextSequence;
        m_steps.append(s);
    };
    // The weight the queued steps end on, where a new profile starts from.
    double from = m_current;
    // Queued frames have not reached m_current yet. Looking through them lets "hang 10" followed
    // directly by "remove" come down from 10.
    for (const Step &s : m_steps) {
        if (s.kind == Step::Frame)
            from = s.weight;
    }

    if (verb == QLatin1String("empty") || verb == QLatin1String("zero")) {
        frame(0, true);
    } else if (verb == QLatin1String("hang")) {
        ++m_nextSequence; // a new weighing
        const double target = arg;
        // "hang 100" from an empty scale rises 18, 36, 54, 72, 90, 108, swings through 95, 103.5,
        // 98, 101.2, 99.4 and 100.3, settles by 100.15, 99.92 and 100.04, and ends on a stable
        // 100: 16 frames.
        const double peak = target * 1.08;
        for (int i = 1; i <= 6; ++i) // rising
            frame(from + (peak - from) * i / 6.0, false);
        const double swings[] = {-0.05, 0.035, -0.02, 0.012, -0.006, 0.003}; // oscillating
        for (double d : swings)
            frame(target * (1 + d), false);
        const double settle[] = {0.0015, -0.0008, 0.0004}; // settling
        for (double d : settle)
            frame(target * (1 + d), false);
        frame(target, true); // holding
    } else if (verb == QLatin1String("remove")) {
        // From 100 this sends 80, 60, 40, 20 and 0 as moving, then one stable 0.
        for (int i = 1; i <= 5; ++i)
            frame(from * (1 - i / 5.0), false);
        frame(0, true);
    } else if (verb == QLatin1String("noise")) {
        m_noise = std::max(0.0, arg);
    } else if (verb == QLatin1String("garbage") || verb == QLatin1String("partial")) {
        const int n = w.size() > 1 ? std::max(1, int(arg)) : 1;
        for (int i = 0; i < n; ++i) {
            Step s;
            s.kind = verb == QLatin1String("garbage") ? Step::Garbage : Step::Partial;
            m_steps.append(s);
        }
    } else if (verb == QLatin1String("frames")) {
        Step s;
        s.kind = Step::HoldFrames;
        s.count = std::max<qint64>(0, qint64(arg));
        m_steps.append(s);
    } else if (verb == QLatin1String("wait")) {
        Step s;
        s.kind = Step::HoldUntil;
        // Kept in milliseconds, 2500 for "wait 2.5"; tick turns it into an end time when the
        // step's turn comes.
        s.count = qint64(std::max(0.0, arg) * 1000.0); // a duration until the step begins
        m_steps.append(s);
    } else if (verb == QLatin1String("rate")) {
        setRate(arg);
    } else if (verb == QLatin1String("mute") || verb == QLatin1String("unmute") || verb == QLatin1String("unplug") ||
               verb == QLatin1String("plug")) {
        const Step::Kind kind = verb == QLatin1String("mute")     ? Step::Mute
                                : verb == QLatin1String("unmute") ? Step::Unmute
                                : verb == QLatin1String("unplug") ? Step::Unplug
                                                                  : Step::Plug;
        if (w.size() > 2 || (w.size() == 2 && w[1].toLower() != QLatin1String("now"))) {
            if (error)
                *error = QStringLiteral("only \"now\" may follow: ") + t;
            return false;
        }
        // With "now" the line changes at once, past everything queued; without it the change waits
        // its turn.
        if (w.size() == 2)
            applyLineStep(kind);
        else
            m_steps.append(Step{kind});
    } else if (verb == QLatin1String("quit")) {
        m_steps.append(Step{Step::Quit});
    } else {
        if (error)
            *error = QStringLiteral("unknown command: ") + t;
        return false;
    }
    return true;
}

// True means the bytes were handed to the device, not that all of them fitted into its buffer.
// False tells the caller to leave the reading out of the journal.
bool ScaleSimulator::send(const QByteArray &bytes)
{
    if (m_muted || !m_device.isPlugged())
        return false;
    m_device.write(bytes);
    return true;
}

// Shared by the queued steps and the "now" commands, so both leave the same journal lines. A plug
// that fails gives a warning and no line.
void ScaleSimulator::applyLineStep(Step::Kind kind)
{
    switch (kind) {
    case Step::Mute:
        m_muted = true;
        journal("mute");
        break;
    case Step::Unmute:
        m_muted = false;
        journal("unmute");
        break;
    case Step::Unplug:
        m_device.unplug();
        journal("unplug");
        break;
    case Step::Plug:
        if (m_device.plug())
            journal("plug " + m_device.devicePath().toLocal8Bit());
        else
            qWarning("scalesim: cannot plug back: %s", qPrintable(m_device.errorString()));
        break;
    default: break;
    }
}

void ScaleSimulator::sendFrame(double weight, bool stable, const char *kind)
{
    QString error;
    const QByteArray f = m_format.frame(weight, stable, m_sequence, &error);
    if (!send(f))
        return;
    // A stable 12.5 with two decimals is noted as "frame 12.50 S"; M marks a moving one.
    journal(QByteArray(kind) + ' ' + QByteArray::number(weight, 'f', m_format.decimals) + ' ' + (stable ? "S" : "M"));
}

QByteArray ScaleSimulator::garbage()
{
    // No digits, blanks, signs or separators: bytes that can never spell a weight.
    static const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&*/:;<=>?@^_|~"
                                       "\x01\x04\x05\x06\x15\x7f";
    std::uniform_int_distribution<int> len(3, 30);
    // Both ends of the range can be drawn, hence the size less one.
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    std::uniform_int_distribution<int> special(0, 9);
    QByteArray g;
    const int n = len(m_rng);
    for (int i = 0; i < n; ++i) {
        // About one byte in ten is the start code and one in ten the end code, where the format
        // has them, so the station also meets frame borders with nonsense between them.
        const int s = special(m_rng);
        if (s == 0 && m_format.startCode)
            g += char(m_format.startCode);
        else if (s == 1 && m_format.endCode)
            g += char(m_format.endCode);
        else
            g += alphabet[pick(m_rng)];
    }
    return g;
}

// How a step leaves the switch decides the tick: return when it has sent its bytes, continue to go
// straight to the next step, break to hold and send the current weight.
void ScaleSimulator::tick()
{
    m_device.drain();
    while (!m_steps.isEmpty()) {
        // s refers into the queue, so it must not be used after removeFirst.
        Step &s = m_steps.first();
        switch (s.kind) {
        case Step::Frame:
            // Updated even while muted or unplugged: the weighing goes on unseen, and the line
            // comes back with the weight of that moment.
            m_current = s.weight;
            m_sequence = s.sequence;
            sendFrame(s.weight, s.stable, "frame");
            m_steps.removeFirst();
            return;
        case Step::Garbage:
            if (send(garbage()))
                journal("garbage");
            m_steps.removeFirst();
            return;
        case Step::Partial: {
            const QByteArray f = m_format.frame(m_current, false, m_sequence);
            // Cuts off at least the last two bytes of a longer frame: of 10 bytes, 1 to 8 are
            // sent.
            std::uniform_int_distribution<int> cut(1, std::max(1, int(f.size()) - 2));
            if (send(f.left(cut(m_rng))))
                journal("partial " + QByteArray::number(m_current, 'f', m_format.decimals));
            m_steps.removeFirst();
            return;
        }
        case Step::HoldFrames:
            // "frames 3" holds for three ticks; the fourth finds 0 left, removes the step and
            // plays the next one in the same tick.
            if (s.count <= 0) {
                m_steps.removeFirst();
                continue;
            }
            --s.count;
            break;
        case Step::HoldUntil: {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // The sign tells the two uses of count apart: a duration is positive or 0, an end time
            // is stored negated. A wait of 2500 met at time T becomes -(T + 2500) and is over once
            // now reaches T + 2500.
            if (s.count >= 0 && s.count < 1000LL * 1000 * 1000 * 1000) // still a duration: start it now
                s.count = -(now + s.count);
            if (now >= -s.count) {
                m_steps.removeFirst();
                continue;
            }
            break;
        }
        case Step::Mute:
        case Step::Unmute:
        case Step::Unplug:
        case Step::Plug:
            applyLineStep(s.kind);
            m_steps.removeFirst();
            continue;
        case Step::Quit:
            // The step stays at the head of the queue, so nothing behind it is played.
            m_timer.stop();
            emit finished(0);
            return;
        }
        break;
    }

    // Holding: the current weight, with noise when asked for.
    double w = m_current;
    bool stable = true;
    // An empty scale gets no noise and stays at a stable 0.
    if (m_noise > 0 && w > 0) {
        std::uniform_real_distribution<double> d(-m_noise, m_noise);
        w = rounded(std::max(0.0, m_current + d(m_rng)));
        // Stable only when the noise vanishes in rounding: around 10.00 with two decimals, 10.004
        // is sent as a stable 10.00 and 10.02 as moving.
        stable = w == m_current;
    }
    sendFrame(w, stable, "frame");
}
