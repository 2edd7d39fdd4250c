#pragma once
// The label layouts the label tests print (tests/labels, tests/labels/caixa)
// besides the demo plant's: the DIF label's model at three resolutions, the box
// labels (a model of the box number alone, one with three box numbers in a
// label) and export layouts of records and fields. The label tests print them;
// the label preview's test draws each as its printer gets it.
//
//   for (const LayoutDeTeste &l : LayoutsDeTeste::todos())
//       QVERIFY2(l.grava(db, &erro), qPrintable(erro));

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// One field of an export layout's record.
struct CampoDeTeste {
    int registro = 0;      // ID_LAYOUT_EXP_REGISTRO
    int ordemRegistro = 1; // the record's place in the file
    bool fixo = false;     // a record printed once, before the query's rows
    int id = 0;            // ID_LAYOUT_EXP_CAMPO
    int ordem = 1;
    QString tipo;     // C fixed text, V a column, U a column of UTF-16 hexadecimal
    int tamanho = 0;  // 0: as long as the value
    QString conteudo; // the text, or the column's name
    bool eliminaEspaco = false;
    QString formato;
};

struct LayoutDeTeste {
    QString nome;
    int id = 0;
    QString sql;
    // A model (NOVO_LAYOUT 1) for printers of 203, 300 and 600 dpi; none: an
    // export layout of records and fields.
    QString modelos[3];
    QList<CampoDeTeste> campos;

    bool exportacao() const { return !campos.isEmpty(); }

    // Writes the layout (replacing one of its id) into the host database.
    bool grava(const QSqlDatabase &db, QString *erro) const
    {
        QSqlQuery q(db);
        const auto executa = [&](const QString &sqlComando, const QVariantList &valores) {
            q.prepare(sqlComando);
            for (const QVariant &v : valores)
                q.addBindValue(v);
            if (q.exec())
                return true;
            *erro = QStringLiteral("layout %1: %2").arg(id).arg(q.lastError().text());
            return false;
        };
        if (!executa(
                QStringLiteral("DELETE FROM OKTRA_VEN.LAYOUT_EXP_CAMPO WHERE ID_LAYOUT_EXP_REGISTRO IN (SELECT "
                               "ID_LAYOUT_EXP_REGISTRO FROM OKTRA_VEN.LAYOUT_EXP_REGISTRO WHERE ID_LAYOUT_EXP = ?)"),
                {id}) ||
            !executa(QStringLiteral("DELETE FROM OKTRA_VEN.LAYOUT_EXP_REGISTRO WHERE ID_LAYOUT_EXP = ?"), {id}) ||
            !executa(QStringLiteral("DELETE FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = ?"), {id}) ||
            !executa(QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, "
                                    "SQL, LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI) VALUES (?, "
                                    "?, 1, ?, ?, ?, ?, ?)"),
                     {id, nome.left(60), exportacao() ? 0 : 1, sql, modelos[0], modelos[1], modelos[2]}))
            return false;
        for (const CampoDeTeste &c : campos) {
            if (!executa(QStringLiteral("INSERT OR IGNORE INTO OKTRA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, "
                                        "ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (?, ?, ?, ?)"),
                         {c.registro, id, c.ordemRegistro, c.fixo ? 1 : 0}) ||
                !executa(
                    QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, "
                                   "ID_LAYOUT_EXP_REGISTRO, ORDEM, TIPO, FORMATO, TAMANHO, CONTEUDO, NOME, "
                                   "ELIMINA_ESPACO_VAZIO) VALUES (?, ?, ?, ?, ?, ?, ?, 'C', ?)"),
                    {c.id, c.registro, c.ordem, c.tipo, c.formato, c.tamanho, c.conteudo, c.eliminaEspaco ? 1 : 0}))
                return false;
        }
        return true;
    }
};

namespace LayoutsDeTeste {

// The carcass the DIF label's query asks for.
constexpr int kCarcacaDif = 77;

// The DIF label's model: each value the job substitutes (case, code page,
// UTF-16 hexadecimal, decimal comma), a model per resolution.
inline LayoutDeTeste difPorResolucao()
{
    LayoutDeTeste l;
    l.nome = QStringLiteral("DIF por resolucao");
    l.id = 900;
    l.sql = QStringLiteral("SELECT :NUMERO_CAIXA CAIXA, :BANDA BANDA, 12.5 PESO, :MAQUINA MAQ, :EMPRESA_CONECTADA EMP, "
                           "'4100E700E3006F00' DESCR, 7.7 X FROM DUAL WHERE :ID_CARCACA_PESAGEM = %1")
                .arg(kCarcacaDif);
    l.modelos[0] = QStringLiteral(
        "^XA^PW203^FD<<CAIXA>>|<<BANDA>>|<<PESO>>|<<MAQ>>|<<EMP>>|<<UNICODE DESCR>>|<<descr>>|<<X>>^FS^XZ");
    l.modelos[1] = QStringLiteral("^XA^PW300^FD<<UNICODE DESCR>>|<<PESO>>^FS^XZ");
    l.modelos[2] = QStringLiteral("^XA^PW600^FD<<PESO>> <<peso>> <<caixa>><<CAIXA>>^FS^XZ");
    return l;
}

// The box label that prints the box's number alone, no ZPL around it.
inline LayoutDeTeste numeroDaCaixa(int id = 901)
{
    LayoutDeTeste l;
    l.nome = QStringLiteral("CAIXA");
    l.id = id;
    l.sql = QStringLiteral("SELECT :NUMERO_CAIXA CAIXA FROM DUAL");
    l.modelos[0] = QStringLiteral("<<CAIXA>>");
    return l;
}

// A box label with the box's number three times, one label a job.
inline LayoutDeTeste tresNumerosDaCaixa()
{
    LayoutDeTeste l;
    l.nome = QStringLiteral("CAIXA TRES VEZES");
    l.id = 905;
    l.sql = QStringLiteral("SELECT :NUMERO_CAIXA CAIXA FROM DUAL");
    l.modelos[0] = QStringLiteral("^XA<<CAIXA>>-<<CAIXA>>-<<CAIXA>>^XZ");
    return l;
}

// An export layout: a fixed record of four columns ("AB"), then a column of
// three for each row of its query.
inline LayoutDeTeste exportacaoFixaEVariavel(int id = 951,
                                             const QString &sql = QStringLiteral("SELECT 'X' LETRA FROM DUAL"))
{
    LayoutDeTeste l;
    l.nome = QStringLiteral("EXPORTACAO TESTE");
    l.id = id;
    l.sql = sql;
    const int registro = id * 100;
    l.campos = {{registro + 1, 1, true, registro + 1, 1, QStringLiteral("C"), 4, QStringLiteral("AB")},
                {registro + 2, 2, false, registro + 2, 1, QStringLiteral("V"), 3, QStringLiteral("LETRA")}};
    return l;
}

// An export layout of one record: the station, a dash and the box's number.
inline LayoutDeTeste exportacaoPorEstacao(const QString &estacao, int id = 960)
{
    LayoutDeTeste l;
    l.nome = QStringLiteral("EXPORTACAO POR ESTACAO");
    l.id = id;
    l.sql = QStringLiteral("SELECT '%1' ESTACAO, :NUMERO_CAIXA CAIXA FROM DUAL").arg(estacao);
    const int registro = id * 100;
    l.campos = {{registro + 1, 1, false, registro + 1, 1, QStringLiteral("V"), 0, QStringLiteral("ESTACAO")},
                {registro + 1, 1, false, registro + 2, 2, QStringLiteral("C"), 0, QStringLiteral("-")},
                {registro + 1, 1, false, registro + 3, 3, QStringLiteral("V"), 0, QStringLiteral("CAIXA")}};
    return l;
}

// Every layout above, each once.
inline QList<LayoutDeTeste> todos()
{
    return {difPorResolucao(), numeroDaCaixa(), tresNumerosDaCaixa(), exportacaoFixaEVariavel(),
            exportacaoPorEstacao(QStringLiteral("ESTACAO-DEMO"))};
}

} // namespace LayoutsDeTeste
