#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair standing in for a serial device: the simulator writes
// the device's output on the master side; the station opens the slave side as
// its serial port. The slave is kept open here and set to raw mode, so bytes
// pass unchanged and the line stays up while the station closes and reopens
// its port.
class PtyDevice
{
public:
    PtyDevice() = default;
    ~PtyDevice();
    PtyDevice(const PtyDevice &) = delete;
    PtyDevice &operator=(const PtyDevice &) = delete;

    // False with errorString() set when no pair could be made.
    bool open();
    QString devicePath() const { return m_path; }
    int masterFd() const { return m_master; }
    // Writes everything it can without blocking; bytes nobody reads are
    // dropped once the line's buffer is full, as on a real line.
    qint64 write(const QByteArray &bytes);
    // Reads and discards what the station sent.
    QByteArray drain();
    QString errorString() const { return m_error; }
    // A fixed name for the device (a symbolic link), removed on destruction.
    bool link(const QString &path);

    // The cable pulled out: both sides of the pair are closed, so the station's
    // open port sees the line hang up, and the fixed name is removed, as a USB
    // adapter's device node goes away.
    void unplug();
    // The cable put back: a new pair, and the fixed name (when there is one)
    // points at it. False with errorString() set when no pair could be made.
    bool plug();
    bool isPlugged() const { return m_master >= 0; }

private:
    void closeAll();

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QString m_link;
    QString m_error;
};
