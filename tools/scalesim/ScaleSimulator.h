#pragma once

#include "PtyDevice.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <random>

// How the simulated scale writes a frame.
struct ScaleFrameFormat {
    enum Convention { Generic, Sequence, Bracket };
    Convention convention = Generic;
    int startCode = 2;      // 0: none
    int endCode = 3;        // 0: none
    int weightPosition = 3; // 1-based, the start character counted (generic)
    int weightWidth = 6;
    int decimals = 1;
    int stablePosition = 2; // 1-based, 0: no status character (generic)
    char stableChar = 'S';
    char movingChar = 'M';
    int sequencePosition = 2; // 1-based position of the weighing number (sequence)
    int sequenceWidth = 4;

    // The frame for a weight; empty with *error set when the layout is impossible.
    QByteArray frame(double weight, bool stable, int sequence, QString *error = nullptr) const;
    QString validate() const;
};

// A scale on a pseudo-terminal: sends a frame at a fixed rate and plays the
// weight profiles the script asks for. Script commands, one per line:
//   empty | zero          the hook is empty (0, stable)
//   hang <kg>             a half arrives: rising, oscillating, settling, then held stable
//   remove                the hook is emptied: falling, then 0 held
//   noise <kg>            held weights jitter by up to that much (0: off)
//   garbage [n]           n bursts of bytes that are no frame
//   partial [n]           n frames cut short (no end character)
//   frames <n>            hold for n frames before the next command
//   wait <seconds>        hold for that long before the next command
//   rate <hz>             frames per second
//   mute | unmute         the scale stops talking (line up, nothing sent) / talks again
//   unplug | plug         the cable pulled out (the pseudo-terminal closed, the link
//                         removed) / put back (a new pseudo-terminal, the link
//                         pointing at it)
//   quit
// mute, unmute, unplug and plug take effect in script order; followed by "now"
// ("unplug now") they take effect at once, ahead of the steps still queued,
// which play on into the silent or dead line. Nothing is sent, and nothing
// journalled as sent, while muted or unplugged.
// Lines starting with "#" are comments.
class ScaleSimulator : public QObject
{
    Q_OBJECT
public:
    ScaleSimulator(PtyDevice &device, const ScaleFrameFormat &format, QObject *parent = nullptr);

    void setRate(double hz);
    void setNoise(double kg) { m_noise = kg; }
    void setSeed(quint32 seed) { m_rng.seed(seed); }
    bool setJournal(const QString &path);
    void setExitAtEnd(bool on) { m_exitAtEnd = on; }
    // Reads commands from a file, or from standard input when path is "-".
    // A command file with a line it cannot read is refused as a whole (false,
    // the line in *error). Each command read from standard input is answered on
    // standard output: "ok", or "error: " and the reason.
    bool startScript(const QString &path, QString *error = nullptr);
    void start();

    // Appends one command; false with *error for a line it cannot read.
    bool command(const QString &line, QString *error = nullptr);

signals:
    void finished(int code);

private:
    struct Step {
        enum Kind { Frame, Garbage, Partial, HoldFrames, HoldUntil, Mute, Unmute, Unplug, Plug, Quit };
        Kind kind = Frame;
        double weight = 0;
        bool stable = false;
        qint64 count = 0; // HoldFrames: frames left; HoldUntil: a duration, then the deadline (negated)
        int sequence = 0; // the weighing number the frame carries
    };

    void tick();
    void readStdin();
    void scriptEnded();
    void sendFrame(double weight, bool stable, const char *kind);
    // Writes bytes to the line; false when muted or unplugged (nothing sent).
    bool send(const QByteArray &bytes);
    void applyLineStep(Step::Kind kind);
    QByteArray garbage();
    double rounded(double kg) const;
    void journal(const QByteArray &line);

    PtyDevice &m_device;
    ScaleFrameFormat m_format;
    QTimer m_timer;
    QList<Step> m_steps;
    double m_current = 0;
    double m_noise = 0;
    int m_sequence = 1;     // the number of the frames being sent
    int m_nextSequence = 1; // the number of the last weighing queued
    std::mt19937 m_rng{12345};
    QFile m_journal;
    bool m_exitAtEnd = false;
    bool m_scriptDone = false;
    bool m_muted = false;
    QSocketNotifier *m_stdin = nullptr;
    QByteArray m_stdinBuffer;
};
