#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// One slaughter lot of the pieces packed in a box.
class TLoteAbate
{
public:
    QVariant idLoteAbate;
    QVariant quantidadePeca;
};

// The requester's string list whose items carry TLoteAbate objects. Handed to a
// label job, the list and its objects become the job's: it frees them.
using TListaLoteAbate = QList<QPair<QString, TLoteAbate *>>;
