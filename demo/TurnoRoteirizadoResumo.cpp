// What a shift left: the rows it wrote or changed, the labels printed and the
// service's requests.
#include "TurnoRoteirizado.h"

#include "LinhaSimulada.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

// Shows what a shift changed by comparing table rows before and after it. imprimeResumo() is
// called first with fotografa true, which stores the rows of each table in m_antes, and after the
// shift with false, which prints the rows not found there. Without the first call, each existing
// row would be printed as the shift's own. Labels and service requests have no such snapshot and
// come from m_linha as they stand.
void TurnoRoteirizado::imprimeTabela(const QString &titulo, const QString &select, bool fotografa)
{
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    if (!q.exec(select)) {
        // A query that fails while the snapshot is taken prints nothing and stores nothing, so
        // rows already in that table would later be listed as written by the shift.
        if (!fotografa)
            m_saida(QStringLiteral("%1: %2").arg(titulo, q.lastError().text()));
        return;
    }
    QList<QStringList> linhas;
    QStringList cabecalho;
    for (int i = 0; i < q.record().count(); ++i)
        cabecalho << q.record().fieldName(i);
    // The header is kept as the first row so that the column widths take it into account; the row
    // count printed below subtracts it.
    linhas << cabecalho;
    // The title is the key to the snapshot, so both passes must use the same title for the same
    // query.
    QSet<QString> &antes = m_antes[titulo];
    while (q.next()) {
        QStringList l;
        for (int i = 0; i < cabecalho.size(); ++i)
            l << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        // Rows as they were before the shift are left out: what is printed is
        // what the shift wrote or changed.
        const QString chave = l.join(QLatin1Char('\t'));
        // The key is the whole row, so a change in one column makes it new: a record stored as 7,
        // 98, - is printed once it reads 7, 98, 101.5. A row deleted by the shift is not reported.
        if (fotografa)
            antes.insert(chave);
        else if (!antes.contains(chave))
            linhas << l;
    }
    if (fotografa)
        return;
    // Each column is as wide as its longest cell, header included, so the padding below never has
    // to cut a value.
    QList<int> larguras(cabecalho.size(), 0);
    for (const QStringList &l : std::as_const(linhas))
        for (int i = 0; i < l.size(); ++i)
            larguras[i] = std::max(larguras[i], int(l[i].size()));
    m_saida(QStringLiteral("%1 written by the shift (%2 row(s))").arg(titulo).arg(linhas.size() - 1));
    for (const QStringList &l : std::as_const(linhas)) {
        QString s;
        for (int i = 0; i < l.size(); ++i)
            s += QStringLiteral("  ") + l[i].leftJustified(larguras[i]);
        m_saida(s);
    }
}

// The same four queries run in both passes, which keeps the rows comparable. A column added to one
// of them takes part in the comparison as well as in the print.
void TurnoRoteirizado::imprimeResumo(bool fotografa)
{
    imprimeTabela(QStringLiteral("DIF records"),
                  QStringLiteral("SELECT ID_REGISTRO_ABATE, PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA FROM "
                                 "OKTRA_PEC.REGISTRO_ABATE_DIF ORDER BY ID_REGISTRO_ABATE"),
                  fotografa);
    imprimeTabela(QStringLiteral("Weighings"),
                  QStringLiteral("SELECT ID_CARCACA_PESAGEM, ID_LOTE_ABATE, PESO1, PESO2, CARCACA1, CARCACA2, "
                                 "ID_CLASSIFICACAO_PESAGEM, NOME_TERMINAL FROM OKTRA_PEC.CARCACA_PESAGEM "
                                 "ORDER BY ID_CARCACA_PESAGEM"),
                  fotografa);
    // Only records linked to a weighing are selected. One that gets its link during the shift was
    // not in the snapshot, so it is listed even though the record itself is older.
    imprimeTabela(
        QStringLiteral("Slaughter record flags"),
        QStringLiteral("SELECT ID_REGISTRO_ABATE, CRACHA, ID_CARCACA_PESAGEM, CLASSIFICADO, CLASSIFICADO_DIF, "
                       "CLASSIFICADO_BANDA_B, CLASSIFICADO_DIF_BANDA_B, ULTIMA_BANDA_CLASSIFICADA FROM "
                       "OKTRA_PEC.REGISTRO_ABATE WHERE ID_CARCACA_PESAGEM IS NOT NULL "
                       "ORDER BY ID_REGISTRO_ABATE"),
        fotografa);
    imprimeTabela(QStringLiteral("Occurrences"),
                  QStringLiteral("SELECT ID_REGISTRO_ABATE_OCORRENCIA, ID_REGISTRO_ABATE, ID_OCORRENCIA_QUALIDADE, "
                                 "BANDA FROM OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA ORDER BY "
                                 "ID_REGISTRO_ABATE_OCORRENCIA"),
                  fotografa);
    // The snapshot covers tables only, so the first pass ends here.
    if (fotografa)
        return;
    // The labels: each file with the half, weight and badge it carries.
    const QStringList etiquetas = m_linha.etiquetas();
    m_saida(QStringLiteral("Labels printed to %1 (%2 label(s), folder %3)")
                .arg(m_linha.portaImpressora())
                .arg(etiquetas.size())
                .arg(m_linha.pastaEtiquetas()));
    for (const QString &e : etiquetas) {
        QFile f(e);
        const QString texto = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        QStringList partes;
        // Printed in this order for each label; a caption the file does not contain is left out.
        for (const QString &rotulo :
             {QStringLiteral("CRACHÁ: "), QStringLiteral("BANDA: "), QStringLiteral("PESO: ")}) {
            // The value runs from the caption to the next '^' or the end of the text: "PESO:
            // 102.5^..." gives "PESO: 102.5".
            const qsizetype i = texto.indexOf(rotulo);
            if (i >= 0)
                partes << rotulo + texto.mid(i + rotulo.size()).section(QLatin1Char('^'), 0, 0).trimmed();
        }
        m_saida(QStringLiteral("  %1  %2 bytes  %3")
                    .arg(QFileInfo(e).fileName())
                    .arg(f.size())
                    .arg(partes.join(QStringLiteral("  "))));
    }
    // The requests the service received.
    const QList<LinhaSimulada::Chamada> chamadas = m_linha.chamadas();
    // The total can exceed the list: with 250 received and 200 kept, the note below says that the
    // first 50 are not listed.
    const qsizetype total = m_linha.totalChamadas();
    m_saida(QStringLiteral("Service requests received at %1 (%2)").arg(m_linha.urlServico()).arg(total));
    if (total > chamadas.size())
        m_saida(QStringLiteral("  (the first %1 not listed)").arg(total - chamadas.size()));
    for (const LinhaSimulada::Chamada &ch : chamadas) {
        // Decoded before it is shortened, so the cut cannot fall inside a multi-byte UTF-8
        // sequence.
        QString corpo = QString::fromUtf8(ch.corpo);
        // A body of up to 90 characters is shown whole; a longer one keeps 87 and three dots, 90
        // again.
        if (corpo.size() > 90)
            corpo = corpo.left(87) + QStringLiteral("...");
        m_saida(QStringLiteral("  %1 %2 %3").arg(ch.metodo, ch.caminho, corpo));
    }
}
