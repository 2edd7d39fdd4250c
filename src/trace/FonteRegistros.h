#pragma once

#include <QString>
#include <QVariant>

namespace db {
class Query;
}

// What the JSON conversion needs of a dataset: columns found by name without
// regard to case, their values and whether a column holds integers, and a walk
// over the records. The module's datasets are db::Query (QueryFonte).
class FonteRegistros
{
public:
    virtual ~FonteRegistros() = default;
    virtual int indiceColuna(const QString &nome) const = 0; // -1 when absent
    virtual QVariant valor(int coluna) const = 0;
    virtual bool colunaInteira(int coluna) const = 0;
    virtual void primeiro() = 0;
    virtual void proximo() = 0;
    virtual bool fim() const = 0;
};

class QueryFonte : public FonteRegistros
{
public:
    explicit QueryFonte(db::Query *q) : m_q(q) {}
    int indiceColuna(const QString &nome) const override;
    QVariant valor(int coluna) const override;
    bool colunaInteira(int coluna) const override;
    void primeiro() override;
    void proximo() override;
    bool fim() const override;

private:
    db::Query *m_q;
};
