/*
 * Looks parameters up by name with a linear search and rebuilds the list when the statement's text
 * changes.
 */
#include "Param.h"

#include "base/PesagemError.h"

namespace db {

Param *Params::find(const QString &name)
{
    for (Param &p : m_items)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Param *Params::find(const QString &name) const
{
    // The constant overload shares the search; the cast is harmless because find() changes
    // nothing.
    return const_cast<Params *>(this)->find(name);
}

Param &Params::byName(const QString &name)
{
    if (Param *p = find(name))
        return *p;
    throw DbError(QStringLiteral("Parameter '%1' not found").arg(name));
}

const Param &Params::byName(const QString &name) const
{
    return const_cast<Params *>(this)->byName(name);
}

void Params::rebuildFrom(const QStringList &names)
{
    QList<Param> rebuilt;
    for (const QString &n : names) {
        bool seen = false;
        for (const Param &r : rebuilt)
            if (r.name().compare(n, Qt::CaseInsensitive) == 0)
                seen = true;
        // A repeated name keeps its first place: a, b, A gives a, b.
        if (seen)
            continue;
        // Type and value carry over, but the spelling comes from the new text.
        if (const Param *old = find(n))
            rebuilt.append(Param(n, old->type(), old->value()));
        else
            rebuilt.append(Param(n));
    }
    m_items = rebuilt;
}

} // namespace db
