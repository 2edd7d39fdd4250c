#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

// One named parameter of a template layout's query.
struct TParametrosEtiqueta {
    // Data type codes of the ERP's parameter list.
    enum TipoDados { ftString = 1, ftInteger = 3, ftFloat = 6, ftDateTime = 11 };

    QString nome;
    QVariant valor;
    int tipoDados = ftString;
};
using PParametrosEtiqueta = TParametrosEtiqueta *;

// An owning list of parameters; the entries live as long as the list.
class TParametrosEtiquetaList
{
public:
    int Add(const TParametrosEtiqueta &p);
    int Add(const QString &nome, int tipoDados, const QVariant &valor);
    PParametrosEtiqueta Get(int index) const;
    // The first entry with the name, letter case ignored; nullptr when none.
    PParametrosEtiqueta GetParam(const QString &nome) const;
    int Count() const { return int(m_itens.size()); }

private:
    std::vector<std::unique_ptr<TParametrosEtiqueta>> m_itens;
};
