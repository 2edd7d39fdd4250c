#pragma once
// The commands of a ZPL text as the printer reads them, and their parameters.

#include <QByteArray>
#include <QList>
#include <QString>

namespace labelpreview {

// One command as written: its prefix (^ or ~), its name in upper case and the
// text up to the next command.
struct ZplCommand {
    char prefix = '^';
    QByteArray name;
    QByteArray params;

    QByteArray key() const { return QByteArray(1, prefix) + name; }
    // As written, with its parameters, cut at 40 characters: how an unknown command is listed.
    QString written() const;

    // The commands of a text in order. Line ends and stray text between
    // commands are skipped, as the printer skips them.
    static QList<ZplCommand> read(const QByteArray &zpl);
};

// A command's parameters, split at its commas, each read with the value it
// takes when missing or unreadable.
QList<QByteArray> splitParams(const QByteArray &p);
int intParam(const QList<QByteArray> &p, int index, int fallback);
// A position or a length in dots, within the printer's range (-32000 to 32000):
// a larger number sums and doubles past what an int holds.
int dotsParam(const QList<QByteArray> &p, int index, int fallback);
constexpr int kMaxDotsParam = 32000;
double doubleParam(const QList<QByteArray> &p, int index, double fallback);
// The first character in upper case.
char charParam(const QList<QByteArray> &p, int index, char fallback);

} // namespace labelpreview
