/*
 * Passes the record walk straight to a db::Query it does not own and that must outlive it; only
 * the column search is done here, where the first of two equal names wins.
 */
#include "trace/FonteRegistros.h"

#include "db/Query.h"

int QueryFonte::indiceColuna(const QString &nome) const
{
    const QStringList &nomes = m_q->fieldNames();
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant QueryFonte::valor(int coluna) const
{
    return m_q->currentValue(coluna);
}

bool QueryFonte::colunaInteira(int coluna) const
{
    return m_q->fieldType(coluna) == db::FieldType::Integer;
}

void QueryFonte::primeiro()
{
    m_q->first();
}

void QueryFonte::proximo()
{
    m_q->next();
}

bool QueryFonte::fim() const
{
    return m_q->eof();
}
