#pragma once

// What the files of DIFStatements' statement texts share: the way a text is
// written here, the modify statements written from a list of columns, and the
// columns of a DIF row. Only those files include it.

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace dif::sqltexto {

inline QString sql(const char *text)
{
    return QString::fromUtf8(text).trimmed();
}

// "UPDATE table SET column = :parameter, ... WHERE key = :OLD_key", one
// column a line; a column's parameter is its own name unless given.
struct Coluna {
    const char *nome;
    const char *parametro = nullptr;
};

inline QString atualiza(const char *tabela, std::initializer_list<Coluna> colunas, const char *chave)
{
    QStringList sets;
    for (const Coluna &c : colunas)
        sets << QStringLiteral("%1 = %2").arg(QString::fromUtf8(c.nome),
                                              c.parametro ? QString::fromUtf8(c.parametro)
                                                          : QLatin1Char(':') + QString::fromUtf8(c.nome));
    return QStringLiteral("UPDATE %1\n   SET %2\n WHERE %3 = :OLD_%3")
        .arg(QString::fromUtf8(tabela), sets.join(QStringLiteral(",\n       ")), QString::fromUtf8(chave));
}

// The columns of a DIF row, as both its lists read them.
inline const QString kColunasRegistroAbateDIF = sql(R"SQL(
RAD.ID_REGISTRO_ABATE_DIF,
       RAD.ID_REGISTRO_ABATE,
       RAD.ID_TIPIFICACAO,
       RAD.ID_MOTIVO_ENTRADA_DIF,
       RAD.MUTILACAO,
       RAD.ID_GRAU_MUTILACAO,
       RAD.ID_QUARTO_MUTILACAO,
       RAD.CONTUSAO,
       RAD.ID_GRAU_CONTUSAO,
       RAD.ID_QUARTO_CONTUSAO,
       RAD.PESO_BANDA1_ENTRADA,
       RAD.PESO_BANDA2_ENTRADA,
       RAD.PESO_BANDA1_SAIDA,
       RAD.PESO_BANDA2_SAIDA
)SQL");

} // namespace dif::sqltexto
