#pragma once

// What the files of DIFStatements' statement texts share: the way a text is
// written here, the write statements composed from a table's columns, and the
// columns of the rows the screen reads and writes (a DIF row, a slaughter
// record, a weighing record). Only those files include it.

#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace dif::sqltexto {

inline QString sql(const char *text)
{
    return QString::fromUtf8(text).trimmed();
}

// A column the screen writes: its name, its parameter (":" and its own name
// unless given), whether only the INSERT writes it (the key, what a row keeps
// from its making), and its place in the update of the weighing of half A and
// of half B (0: that update leaves it alone, another station may be weighing
// the other half meanwhile).
struct Coluna {
    const char *nome;
    const char *parametro = nullptr;
    bool soInclusao = false;
    int metadeA = 0;
    int metadeB = 0;

    QString param() const
    {
        return parametro ? QString::fromUtf8(parametro) : QLatin1Char(':') + QString::fromUtf8(nome);
    }
};

// A table's written columns, one line of its INSERT a row (a table the
// screen never inserts into: one row).
using Colunas = std::vector<std::vector<Coluna>>;

// "INSERT INTO table\n  (columns)\nVALUES\n  (parameters)", a row of the
// table's columns a line.
inline QString insere(const char *tabela, const Colunas &colunas)
{
    QStringList nomes, params;
    for (const std::vector<Coluna> &linha : colunas) {
        QStringList n, p;
        for (const Coluna &c : linha) {
            n << QString::fromUtf8(c.nome);
            p << c.param();
        }
        nomes << n.join(QStringLiteral(", "));
        params << p.join(QStringLiteral(", "));
    }
    return QStringLiteral("INSERT INTO %1\n  (%2)\nVALUES\n  (%3)")
        .arg(QString::fromUtf8(tabela), nomes.join(QStringLiteral(",\n   ")), params.join(QStringLiteral(",\n   ")));
}

// "UPDATE table SET column = :parameter, ... WHERE key = :OLD_key", one
// column a line.
inline QString atualiza(const char *tabela, const std::vector<const Coluna *> &colunas, const char *chave)
{
    QStringList sets;
    for (const Coluna *c : colunas)
        sets << QStringLiteral("%1 = %2").arg(QString::fromUtf8(c->nome), c->param());
    return QStringLiteral("UPDATE %1\n   SET %2\n WHERE %3 = :OLD_%3")
        .arg(QString::fromUtf8(tabela), sets.join(QStringLiteral(",\n       ")), QString::fromUtf8(chave));
}

// The update of a whole row: every column but those only the INSERT writes,
// in the table's order.
inline QString atualizaLinha(const char *tabela, const Colunas &colunas, const char *chave)
{
    std::vector<const Coluna *> escritas;
    for (const std::vector<Coluna> &linha : colunas)
        for (const Coluna &c : linha)
            if (!c.soInclusao)
                escritas.push_back(&c);
    return atualiza(tabela, escritas, chave);
}

// The update of the weighing of one half ("A" or "B"): the columns with a
// place for that half, in that order.
inline QString atualizaMetade(const char *tabela, const Colunas &colunas, const char *chave, bool metadeA)
{
    std::vector<const Coluna *> escritas;
    for (const std::vector<Coluna> &linha : colunas)
        for (const Coluna &c : linha)
            if ((metadeA ? c.metadeA : c.metadeB) > 0)
                escritas.push_back(&c);
    std::stable_sort(escritas.begin(), escritas.end(), [metadeA](const Coluna *x, const Coluna *y) {
        return metadeA ? x->metadeA < y->metadeA : x->metadeB < y->metadeB;
    });
    return atualiza(tabela, escritas, chave);
}

// ---- REGISTRO_ABATE_DIF (RAD): the DIF row -----------------------------------------
// Both lists of DIF rows read every column (in this order); the weighing of a
// half writes its exit weight; the entry weights are written when the row is
// made, never by a modification.
inline const Colunas kRegistroAbateDIF = {
    {{.nome = "ID_REGISTRO_ABATE_DIF", .soInclusao = true},
     {.nome = "ID_REGISTRO_ABATE", .soInclusao = true},
     {.nome = "ID_TIPIFICACAO", .metadeA = 1, .metadeB = 1},
     {.nome = "ID_MOTIVO_ENTRADA_DIF", .metadeA = 2, .metadeB = 2}},
    {{.nome = "MUTILACAO", .metadeA = 3, .metadeB = 3},
     {.nome = "ID_GRAU_MUTILACAO", .metadeA = 4, .metadeB = 4},
     {.nome = "ID_QUARTO_MUTILACAO", .metadeA = 5, .metadeB = 5}},
    {{.nome = "CONTUSAO", .metadeA = 6, .metadeB = 6},
     {.nome = "ID_GRAU_CONTUSAO", .metadeA = 7, .metadeB = 7},
     {.nome = "ID_QUARTO_CONTUSAO", .metadeA = 8, .metadeB = 8}},
    {{.nome = "PESO_BANDA1_ENTRADA", .soInclusao = true},
     {.nome = "PESO_BANDA2_ENTRADA", .soInclusao = true},
     {.nome = "PESO_BANDA1_SAIDA", .metadeA = 9},
     {.nome = "PESO_BANDA2_SAIDA", .metadeB = 9}},
};

// "RAD.column," a line, as both lists of DIF rows read them.
inline QString colunasRegistroAbateDIF()
{
    QStringList c;
    for (const std::vector<Coluna> &linha : kRegistroAbateDIF)
        for (const Coluna &col : linha)
            c << QStringLiteral("RAD.") + QString::fromUtf8(col.nome);
    return c.join(QStringLiteral(",\n       "));
}

// ---- REGISTRO_ABATE: the carcass's classification and weighing -----------------------
// The screen never makes a slaughter record; its full update writes these
// columns, the weighing of a half its own and the shared ones.
inline const Colunas kRegistroAbate = {{
    {.nome = "ID_TIPIFICACAO_CARCACA", .metadeA = 1, .metadeB = 1},
    {.nome = "CLASSIFICADO", .metadeA = 2},
    {.nome = "CLASSIFICADO_DIF", .metadeA = 3},
    {.nome = "USUARIO_CLASSIFICACAO", .metadeA = 4},
    {.nome = "DATA_CLASSIFICACAO", .metadeA = 5},
    {"SEQUENCIA_CLASSIFICACAO"},
    {.nome = "ID_TIPIFICACAO", .metadeA = 6},
    {.nome = "ID_QUALIDADE", .metadeA = 7},
    {.nome = "CLASSIFICADO_BANDA_B", .metadeB = 2},
    {.nome = "USUARIO_CLASS_BANDA_B", .metadeB = 3},
    {.nome = "DATA_CLASS_BANDA_B", .metadeB = 4},
    {.nome = "ID_TIPIFICACAO_B", .metadeB = 5},
    {.nome = "ID_QUALIDADE_B", .metadeB = 6},
    {.nome = "CLASSIFICADO_DIF_BANDA_B", .metadeB = 7},
    {.nome = "ULTIMO_PONTO_ATUALIZADO", .metadeA = 8, .metadeB = 8},
    {.nome = "ULTIMA_BANDA_CLASSIFICADA", .metadeA = 9, .metadeB = 9},
    {.nome = "ID_CARCACA_PESAGEM", .metadeA = 10, .metadeB = 10},
    {.nome = "DATA_PESAGEM_BANDA_A", .metadeA = 11},
    {.nome = "DATA_PESAGEM_BANDA_B", .metadeB = 11},
    {.nome = "ID_ENDERECO_ALMOXARIFADO", .metadeA = 12},
    {.nome = "ID_ENDERECO_ALMOXARIFADO_B", .metadeB = 12},
}};

// ---- CARCACA_PESAGEM (C): the weighing record ------------------------------------------
// The columns the day grid and the weighing read, for one half: %1 its
// weight's column (PESO1, PESO2), %2 the half (A, B), %3 its weighing date's
// column (DATA_PESAGEM_BANDA_A, DATA_PESAGEM_BANDA_B). Beside the record C:
// its slaughter record R, species EG, lot LA, owner EN, weight class CP,
// quality QC and destination TG.
inline const char *const kColunasCarcacaPesagem = R"SQL(
EG.DESCRICAO "Espécie",
       C.CARCACA1 "Número Carcaça1",
       C.CARCACA2 "Número Carcaça2",
       C.%1 "Peso",
       '%2' BANDA,
       R.%3 DATA_PESAGEM,
       C.PESO1 + C.PESO2 "Total",
       TG.SIGLA,
       TG.DESCRICAO "Tipificação",
       QC.DESCRICAO "Qualidade",
       CP.DESCRICAO "Classificação",
       C.ID_CARCACA_PESAGEM,
       C.ID_CLASSIFICACAO_PESAGEM,
       C.ID_QUALIDADE_CARCACA,
       C.ID_TIPIFICACAO_GADO,
       C.ID_LOTE_ABATE,
       C.ID_ESPECIE_GADO,
       C.SEQUENCIA1,
       C.SEQUENCIA2,
       EG.PESAGEM PESAGEM_UNICA,
       C.IMPRESSO,
       C.CODIGO_ALMOXARIFADO,
       C.ID_ENDERECO_ALMOXARIFADO,
       C.ID_TIPIFICACAO_CARCACA,
       R.SEXO,
       C.TARA,
       C.NOME_TERMINAL,
       C.PERCENTUAL_DESCONTO_PESO,
       R.SEQUENCIA_ABATE "Rastreabilidade",
       C.ID_RACA,
       C.ID_IDADE,
       C.ID_DESTINO_ABATE,
       C.ID_OCORRENCIA_ABATE,
       C.ID_ENDERECO_ALMOXARIFADO_B,
       DECODE(TG.GERA_QUARTEIO_VIRTUAL, 1, 1, 0) GERA_QUARTEIO_VIRTUAL,
       LA.NUMERO_LOTE,
       EN.NOME NOME_PECUARISTA,
       C.PESO1,
       C.PESO2,
       C.ID_QUALIDADE_CARCACA_B,
       C.ID_TIPIFICACAO_GADO_B,
       EG.PESO_MINIMO
)SQL";

inline QString colunasCarcacaPesagem(bool metadeA)
{
    return metadeA ? sql(kColunasCarcacaPesagem)
                         .arg(QStringLiteral("PESO1"), QStringLiteral("A"), QStringLiteral("DATA_PESAGEM_BANDA_A"))
                   : sql(kColunasCarcacaPesagem)
                         .arg(QStringLiteral("PESO2"), QStringLiteral("B"), QStringLiteral("DATA_PESAGEM_BANDA_B"));
}

// The columns the weighing writes. A half's number and weight go by the grid's
// names ("Número Carcaça1", "Peso" is half A's weight); the lot, the storage
// code and the place of the weighing stay as the record was made.
inline const Colunas kCarcacaPesagem = {
    {{.nome = "CARCACA1", .parametro = ":\"Número Carcaça1\"", .metadeA = 1},
     {.nome = "PESO1", .parametro = ":\"Peso\"", .metadeA = 2},
     {.nome = "CARCACA2", .parametro = ":\"Número Carcaça2\"", .metadeB = 1},
     {.nome = "PESO2", .metadeB = 2}},
    {{.nome = "ID_CARCACA_PESAGEM", .soInclusao = true},
     {.nome = "ID_CLASSIFICACAO_PESAGEM", .metadeA = 7, .metadeB = 7},
     {.nome = "ID_QUALIDADE_CARCACA", .metadeA = 4},
     {.nome = "ID_TIPIFICACAO_GADO", .metadeA = 5}},
    {{.nome = "ID_TIPIFICACAO_CARCACA", .metadeA = 8, .metadeB = 8},
     {.nome = "ID_LOTE_ABATE", .soInclusao = true},
     {"ID_ESPECIE_GADO"},
     {.nome = "SEQUENCIA1", .metadeA = 3},
     {.nome = "SEQUENCIA2", .metadeB = 3},
     {"IMPRESSO"}},
    {{.nome = "CODIGO_ALMOXARIFADO", .soInclusao = true},
     {.nome = "ID_ENDERECO_ALMOXARIFADO", .metadeA = 6},
     {"TARA"},
     {"NOME_TERMINAL"},
     {.nome = "PERCENTUAL_DESCONTO_PESO", .metadeA = 9, .metadeB = 9}},
    {{"ID_RACA"},
     {"ID_IDADE"},
     {"ID_DESTINO_ABATE"},
     {"ID_OCORRENCIA_ABATE"},
     {.nome = "ID_QUALIDADE_CARCACA_B", .metadeB = 4}},
    {{.nome = "ID_TIPIFICACAO_GADO_B", .metadeB = 5},
     {.nome = "LOCAL_PESAGEM_DIF", .soInclusao = true},
     {.nome = "ID_ENDERECO_ALMOXARIFADO_B", .metadeB = 6}},
};

} // namespace dif::sqltexto
