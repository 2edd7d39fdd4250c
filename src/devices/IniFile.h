#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A Windows-style settings file edited line by line: sections, keys, comments
// and their order stay as they are; only the lines of the keys set change.
// Section and key names compare without regard to case, values are returned as
// written (without surrounding blanks or double quotes). The file is written
// with CR LF line ends, byte for byte in the single-byte code page it was read
// in, and replaced in one step so a failed write never leaves half a file.
class IniFile
{
public:
    // A missing file reads as empty. False when the file exists but cannot be read.
    bool load(const QString &path);
    bool save(const QString &path) const;
    // The file's text as load reads it and as save writes it.
    void read(const QByteArray &bytes);
    QByteArray bytes() const;

    bool contains(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Replaces the key's line in place, or adds it after the section's last
    // key, or adds the section at the end of the file.
    void setValue(const QString &section, const QString &key, const QString &value);
    // Removes every line of the key in the section.
    void removeKey(const QString &section, const QString &key);

    const QStringList &lines() const { return m_lines; }
    void setLines(const QStringList &lines) { m_lines = lines; }

private:
    qsizetype sectionLine(const QString &section) const;
    qsizetype sectionEnd(qsizetype header) const; // the line after the section's last line
    qsizetype keyLine(const QString &section, const QString &key) const;

    QStringList m_lines;
};
