// Several DIF stations weighing at once on one plant database: each station is a
// process of its own (this program started again with --estacao) with its own
// connection and workstation name. Every weighing is committed once, keys stay
// unique, and a station's reversal reverts only its own last weighing. The
// lot's half numbering ("Número Carcaça1/2") and the halves per second are
// printed for each engine and number of stations.
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "RegistroDifFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>
#include <cstdio>

using namespace regdif;

namespace {

constexpr int kCarcacasPorEstacao = 5; // both halves of each: 10 halves per station

QString nomeEstacao(int k)
{
    return QStringLiteral("ESTACAO-%1").arg(k);
}

// The carcasses (1..40 of the demo lot) station k of n weighs.
QList<int> carcacasDa(int k, int n)
{
    QList<int> c;
    for (int j = 0; j < kCarcacasPorEstacao; ++j)
        c << 1 + (k - 1) + n * j;
    return c;
}

// Copies the row of table whose key column holds key, with other values for some columns.
void copiaLinha(const HostDbFixture &fx, const QString &tabela, const QString &chave, const QVariant &valor,
                const QVariantMap &novos)
{
    QSqlQuery q(fx.db());
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE %2 = %3").arg(tabela, chave, valor.toString())) || !q.next())
        throw std::runtime_error(("copiaLinha: " + tabela).toStdString());
    const QSqlRecord r = q.record();
    QStringList colunas, marcas;
    QVariantList valores;
    for (int i = 0; i < r.count(); ++i) {
        const QString c = r.fieldName(i).toUpper();
        colunas << c;
        marcas << QStringLiteral("?");
        valores << (novos.contains(c) ? novos.value(c) : q.value(i));
    }
    QSqlQuery ins(fx.db());
    ins.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tabela, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
    for (const QVariant &v : valores)
        ins.addBindValue(v);
    if (!ins.exec())
        throw std::runtime_error(("copiaLinha: " + ins.lastError().text()).toStdString());
}

// One station: weighs both halves of its carcasses, then reverts its last
// weighing. Prints "ok <halves> <start ms> <end ms>" (the time of all halves
// but the last) or "erro <text>".
int estacao(const QStringList &a)
{
    const QString nome = a.value(a.indexOf(QStringLiteral("--estacao")) + 1);
    const HostEngine engine = a.value(a.indexOf(QStringLiteral("--engine")) + 1) == QLatin1String("postgresql")
                                  ? HostEngine::Postgres
                                  : HostEngine::Sqlite;
    const QString banco = a.value(a.indexOf(QStringLiteral("--banco")) + 1);
    QList<int> carcacas;
    for (const QString &c : a.value(a.indexOf(QStringLiteral("--carcacas")) + 1).split(QLatin1Char(',')))
        carcacas << c.toInt();
    try {
        HostDbFixture fx(engine, banco, QStringLiteral("Data_Base"));
        Estacao e(&fx, false, nome);
        // The last weighing is the station's latest by whole seconds (the
        // moments a weighing keeps): the halves before it are the timed ones.
        auto pesa = [&](int c, const QString &banda) {
            GravadorMensagens::limpa();
            e.pesa(cracha(c, banda), banda == QLatin1String("A") ? 120 + c : 110 + c);
            if (textosMensagens().isEmpty())
                return true;
            std::printf("erro %s %s: %s\n", qPrintable(nome), qPrintable(cracha(c, banda)),
                        qPrintable(textosMensagens().join(QLatin1Char(' '))));
            return false;
        };
        const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
        int metades = 0;
        for (int c : carcacas)
            for (const QString &banda : {QStringLiteral("A"), QStringLiteral("B")}) {
                if (c == carcacas.last() && banda == QLatin1String("B"))
                    continue;
                if (!pesa(c, banda))
                    return 1;
                ++metades;
            }
        const qint64 fim = QDateTime::currentMSecsSinceEpoch();
        QThread::msleep(1100);
        if (!pesa(carcacas.last(), QStringLiteral("B")))
            return 1;
        GravadorMensagens::limpa();
        e.estorno->btnEstornarClick();
        if (e.view->mensagens.value(e.view->mensagens.size() - 1) != QLatin1String("Pesagem Estornada ..")) {
            std::printf("erro %s estorno: %s\n", qPrintable(nome),
                        qPrintable(e.view->mensagens.join(QLatin1Char(' '))));
            return 1;
        }
        std::printf("ok %d %lld %lld\n", metades + 1, inicio, fim);
        return 0;
    } catch (const std::exception &ex) {
        std::printf("erro %s\n", ex.what());
        return 1;
    }
}

} // namespace

class tst_VariasEstacoes : public QObject
{
    Q_OBJECT
private slots:
    void init() { PESAGEM_SKIP_WITHOUT_ENGINE(); }
    void estacoesAoMesmoTempo_data();
    void estacoesAoMesmoTempo();
};

void tst_VariasEstacoes::estacoesAoMesmoTempo_data()
{
    QTest::addColumn<int>("estacoes");
    for (HostEngine e : HostDbFixture::engines())
        for (int n : {1, 2, 4})
            QTest::addRow("%s: %d", qPrintable(HostDbFixture::engineName(e)), n) << n;
}

void tst_VariasEstacoes::estacoesAoMesmoTempo()
{
    QFETCH(int, estacoes);
    HostDbFixture fx(true, QStringLiteral("Planta"));
    fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = 'ECOTRACE'"));
    const double demo =
        fx.scalar(QStringLiteral("SELECT ID_PARAMETRO_BALANCA FROM OKTRA_PCP.PARAMETRO_BALANCA WHERE ESTACAO = "
                                 "'ESTACAO-DEMO'"))
            .toDouble();
    for (int k = 1; k <= estacoes; ++k) {
        copiaLinha(fx, QStringLiteral("OKTRA_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"), demo,
                   {{QStringLiteral("ID_PARAMETRO_BALANCA"), 9000 + k}, {QStringLiteral("ESTACAO"), nomeEstacao(k)}});
        QSqlQuery itens(fx.db());
        QVERIFY(itens.exec(QStringLiteral("SELECT ID_PARAMETRO_BALANCA_ITEM FROM OKTRA_PCP.PARAMETRO_BALANCA_ITEM "
                                          "WHERE ID_PARAMETRO_BALANCA = %1")
                               .arg(demo)));
        int j = 0;
        while (itens.next())
            copiaLinha(fx, QStringLiteral("OKTRA_PCP.PARAMETRO_BALANCA_ITEM"),
                       QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), itens.value(0),
                       {{QStringLiteral("ID_PARAMETRO_BALANCA_ITEM"), 90000 + 10 * k + j++},
                        {QStringLiteral("ID_PARAMETRO_BALANCA"), 9000 + k}});
    }

    QList<QProcess *> processos;
    for (int k = 1; k <= estacoes; ++k) {
        QStringList carcacas;
        for (int c : carcacasDa(k, estacoes))
            carcacas << QString::number(c);
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--estacao"), nomeEstacao(k), QStringLiteral("--engine"),
                  HostDbFixture::engineName(fx.engine()), QStringLiteral("--banco"), fx.path(),
                  QStringLiteral("--carcacas"), carcacas.join(QLatin1Char(','))});
        processos << p;
    }
    qint64 inicio = std::numeric_limits<qint64>::max(), fim = 0;
    int metades = 0;
    for (int k = 0; k < processos.size(); ++k) {
        QProcess *p = processos[k];
        QVERIFY2(p->waitForFinished(180000), "a station did not finish in three minutes");
        const QString saida = QString::fromUtf8(p->readAll());
        const QString ultima = saida.trimmed().section(QLatin1Char('\n'), -1);
        QVERIFY2(p->exitCode() == 0 && ultima.startsWith(QLatin1String("ok ")), qPrintable(saida));
        const QStringList campos = ultima.split(QLatin1Char(' '));
        metades += campos[1].toInt();
        inicio = qMin(inicio, campos[2].toLongLong());
        fim = qMax(fim, campos[3].toLongLong());
    }
    QCOMPARE(metades, estacoes * kCarcacasPorEstacao * 2);

    // Every weighing once, on the station that made it; the reverted one (each
    // station's last half B) gone, and only that.
    for (int k = 1; k <= estacoes; ++k) {
        const QList<int> minhas = carcacasDa(k, estacoes);
        for (int c : minhas) {
            const QString ra = QStringLiteral("OKTRA_PEC.REGISTRO_ABATE RA JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                                              "CP.ID_CARCACA_PESAGEM = RA.ID_CARCACA_PESAGEM WHERE "
                                              "RA.ID_REGISTRO_ABATE = %1 AND CP.NOME_TERMINAL = '%2'")
                                   .arg(1000 + c)
                                   .arg(nomeEstacao(k));
            QCOMPARE(fx.count(ra + QStringLiteral(" AND CP.PESO1 > 0")), 1);
            QCOMPARE(fx.count(ra + QStringLiteral(" AND CP.PESO2 > 0")), c == minhas.last() ? 0 : 1);
            QCOMPARE(
                fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = %1").arg(1000 + c)), 1);
        }
    }
    QCOMPARE(fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), estacoes * kCarcacasPorEstacao);
    QCOMPARE(fx.count(QStringLiteral("(SELECT ID_CARCACA_PESAGEM FROM OKTRA_PEC.CARCACA_PESAGEM GROUP BY "
                                     "ID_CARCACA_PESAGEM HAVING COUNT(*) > 1) X")),
             0);
    QCOMPARE(fx.count(QStringLiteral("(SELECT ID_REGISTRO_ABATE_DIF FROM OKTRA_PEC.REGISTRO_ABATE_DIF GROUP BY "
                                     "ID_REGISTRO_ABATE_DIF HAVING COUNT(*) > 1) X")),
             0);

    // The half numbers given (not changed here: only shown).
    const int numeros = fx.count(QStringLiteral("(SELECT CARCACA1 N FROM OKTRA_PEC.CARCACA_PESAGEM WHERE PESO1 > 0 "
                                                "UNION ALL SELECT CARCACA2 FROM OKTRA_PEC.CARCACA_PESAGEM WHERE "
                                                "PESO2 > 0) X"));
    const int repetidos = fx.count(QStringLiteral("(SELECT N FROM (SELECT CARCACA1 N FROM OKTRA_PEC.CARCACA_PESAGEM "
                                                  "WHERE PESO1 > 0 UNION ALL SELECT CARCACA2 FROM "
                                                  "OKTRA_PEC.CARCACA_PESAGEM WHERE PESO2 > 0) Y GROUP BY N HAVING "
                                                  "COUNT(*) > 1) X"));
    QCOMPARE(numeros, metades - estacoes);
    const double segundos = qMax<qint64>(1, fim - inicio) / 1000.0;
    const int cronometradas = metades - estacoes;
    std::printf("estacoes: %s %d stations, %d halves in %.2f s = %.1f halves/s, %d half numbers given twice or more\n",
                qPrintable(HostDbFixture::engineName(fx.engine())), estacoes, cronometradas, segundos,
                cronometradas / segundos, repetidos);
    std::fflush(stdout);
    qDeleteAll(processos);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.contains(QStringLiteral("--estacao")))
        return estacao(a);
    tst_VariasEstacoes t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_VariasEstacoes.moc"
