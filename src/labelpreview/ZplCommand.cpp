/*
 * Splits a ZPL text into commands, each with its prefix, upper-case name and raw parameters, and
 * reads single parameters out of them. read walks the bytes once, from one caret or tilde to the
 * next. splitParams then cuts a command's parameters at the commas, and the typed readers return a
 * fallback for what is absent or unusable.
 */
#include "ZplCommand.h"

#include <algorithm>
#include <cctype>

namespace labelpreview {

QString ZplCommand::written() const
{
    QString t = QString::fromLatin1(key() + params);
    return t.size() > 40 ? t.left(40) + QStringLiteral("…") : t;
}

QList<ZplCommand> ZplCommand::read(const QByteArray &zpl)
{
    QList<ZplCommand> out;
    const qsizetype n = zpl.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = zpl[i];
        if (c != '^' && c != '~') {
            ++i; // line ends and stray text between commands: the printer skips them
            continue;
        }
        ZplCommand cmd;
        cmd.prefix = c;
        ++i;
        // A prefix that ends the text has no name and is dropped.
        if (i >= n)
            break;
        const char a = char(std::toupper(static_cast<unsigned char>(zpl[i])));
        if (a == 'A' && c == '^') {
            // ^A names its font in the next character (^A0, ^AD), or takes it by name (^A@).
            if (i + 1 < n && zpl[i + 1] == '@') {
                cmd.name = "A@";
                i += 2;
            } else {
                cmd.name = "A";
                i += 1;
            }
        } else if (i + 1 < n && zpl[i + 1] != '^' && zpl[i + 1] != '~') {
            // "^fo50,60" gives the name "FO" and the parameters "50,60".
            cmd.name = QByteArray(1, a) + char(std::toupper(static_cast<unsigned char>(zpl[i + 1])));
            i += 2;
        } else {
            // A single letter is the whole name when another command or the end follows.
            cmd.name = QByteArray(1, a);
            i += 1;
        }
        // Field data and comments may hold a tilde; they end at the next caret only.
        const bool data = c == '^' && (cmd.name == "FD" || cmd.name == "FV" || cmd.name == "FX");
        qsizetype j = i;
        while (j < n && zpl[j] != '^' && (data || zpl[j] != '~'))
            ++j;
        cmd.params = zpl.mid(i, j - i);
        // Line ends are removed inside field data too, so a text broken over two lines is joined.
        cmd.params.replace('\r', QByteArray()).replace('\n', QByteArray());
        // j stands on the next prefix or at the end, so the next command is read from its first
        // byte.
        i = j;
        out.append(cmd);
    }
    return out;
}

QList<QByteArray> splitParams(const QByteArray &p)
{
    // Splitting an empty array would give one empty parameter instead of none.
    return p.isEmpty() ? QList<QByteArray>{} : p.split(',');
}

int intParam(const QList<QByteArray> &p, int index, int fallback)
{
    if (index >= p.size())
        return fallback;
    bool ok = false;
    // An empty or non-numeric parameter takes the fallback: in "50,,3" index 1 does.
    const int v = p[index].trimmed().toInt(&ok);
    return ok ? v : fallback;
}

int dotsParam(const QList<QByteArray> &p, int index, int fallback)
{
    // The fallback is clamped as well, so no result leaves the range.
    return std::clamp(intParam(p, index, fallback), -kMaxDotsParam, kMaxDotsParam);
}

double doubleParam(const QList<QByteArray> &p, int index, double fallback)
{
    if (index >= p.size())
        return fallback;
    bool ok = false;
    const double v = p[index].trimmed().toDouble(&ok);
    return ok ? v : fallback;
}

char charParam(const QList<QByteArray> &p, int index, char fallback)
{
    if (index >= p.size() || p[index].trimmed().isEmpty())
        return fallback;
    return char(std::toupper(static_cast<unsigned char>(p[index].trimmed()[0])));
}

} // namespace labelpreview
