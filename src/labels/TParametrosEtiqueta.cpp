/*
 * Appends copies of label parameters to an owning list and finds them by position or name, handing
 * out borrowed pointers.
 */
#include "TParametrosEtiqueta.h"

int TParametrosEtiquetaList::Add(const TParametrosEtiqueta &p)
{
    // Each entry is its own heap object, so pointers given out earlier stay valid when the vector
    // grows.
    m_itens.push_back(std::make_unique<TParametrosEtiqueta>(p));
    return int(m_itens.size()) - 1;
}

int TParametrosEtiquetaList::Add(const QString &nome, int tipoDados, const QVariant &valor)
{
    return Add(TParametrosEtiqueta{nome, valor, tipoDados});
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_itens[size_t(index)].get();
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString &nome) const
{
    for (const auto &p : m_itens)
        if (p->nome.compare(nome, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}
