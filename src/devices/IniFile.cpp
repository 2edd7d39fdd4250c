/*
 * Holds an INI file as a list of text lines and edits single lines, so comments, blank lines and
 * unrelated keys survive a load and save. Lookups scan the list afresh: sectionLine finds the
 * header, sectionEnd the next header, and keyLine the first matching key between them, ignoring
 * case. Reading, setting and removing values all rest on keyLine, and changes stay in memory until
 * save.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool isSectionHeader(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool isComment(const QString &t)
{
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

bool splitKey(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // Also rejects a line that starts with '=', which has no key. The split is at the first '=',
    // so "a=b=c" has the value "b=c".
    if (eq <= 0)
        return false;
    if (key)
        *key = t.left(eq).trimmed();
    if (value) {
        QString v = t.mid(eq + 1).trimmed();
        // One pair of quotes is removed after trimming, which lets a quoted value keep its outer
        // spaces. The size test stops a lone quote from counting as both ends.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

} // namespace

bool IniFile::load(const QString &path)
{
    m_lines.clear();
    QFile f(path);
    // A file that does not exist counts as an empty one, not as a failure.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    read(f.readAll());
    return true;
}

void IniFile::read(const QByteArray &bytes)
{
    const QString text = QString::fromLatin1(bytes);
    m_lines = text.split(QLatin1Char('\n'));
    // Text ending in a line feed splits into one extra empty item; kept, it would add a blank line
    // at every load and save.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    for (QString &l : m_lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
}

QByteArray IniFile::bytes() const
{
    QByteArray data;
    for (const QString &l : m_lines) {
        data += l.toLatin1();
        data += "\r\n";
    }
    return data;
}

bool IniFile::save(const QString &path) const
{
    // QSaveFile replaces the target only on commit, so an early return leaves the existing file as
    // it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = bytes();
    if (f.write(data) != data.size())
        return false;
    return f.commit();
}

qsizetype IniFile::sectionLine(const QString &section) const
{
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (isSectionHeader(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !isSectionHeader(m_lines[i]))
        ++i;
    return i;
}

qsizetype IniFile::keyLine(const QString &section, const QString &key) const
{
    const qsizetype header = sectionLine(section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(header);
    QString k;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (splitKey(m_lines[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return keyLine(section, key) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const qsizetype i = keyLine(section, key);
    if (i < 0)
        return defaultValue;
    QString v;
    splitKey(m_lines[i], nullptr, &v);
    return v;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + value;
    const qsizetype existing = keyLine(section, key);
    if (existing >= 0) {
        // The whole line is replaced, including its spacing, any quotes and the old spelling of
        // the key.
        m_lines[existing] = line;
        return;
    }
    const qsizetype header = sectionLine(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines << QString();
        m_lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
        return;
    }
    // After the section's last non-blank line, so the blank line that
    // separates it from the next section stays where it is.
    qsizetype at = sectionEnd(header);
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, at moves from 3 to
    // 2 and the new key goes above the blank.
    while (at > header + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    // Every line of the key: a key written twice would otherwise come back
    // with its second value.
    for (qsizetype i = keyLine(section, key); i >= 0; i = keyLine(section, key))
        m_lines.removeAt(i);
}
