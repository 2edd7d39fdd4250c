// Several DIF stations weighing at once on one plant database, as a plant runs
// them: each station is a process of its own (this program started again with
// --estacao) with its own connection and workstation name, the 300 ms pause of
// a registration on, all of them on one lot. No registration is refused (a
// station waits its turn for the lot), no half number is given twice, every
// carcass keeps exactly the weights its stations hung, and a station's
// reversal reverts only its own last weighing. One row has two stations weigh
// the two halves of the same carcasses at the same moments. The halves per
// second of the whole plant are printed for each engine and number of stations.
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "RegistroDIFFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <cstdio>

using namespace regdif;

namespace {

// The pause of a registration at a station, before its commit.
constexpr int kEsperaMs = 300;
// The lot's carcasses the test adds (badges 0201.., beside the demo's 0001..0040).
constexpr int kPrimeiraCarcaca = 201;

QString nomeEstacao(int k)
{
    return QStringLiteral("ESTACAO-%1").arg(k);
}

double idRegistro(int n)
{
    return 10000 + n;
}

// The gross weight hung for half banda of carcass n: a different one for each
// half of each carcass, so a weight found elsewhere is seen.
double brutoDe(int n, const QString &banda)
{
    return banda == QLatin1String("A") ? 100 + (n % 97) : 90 + (n % 89);
}

// What the registration keeps: the gross weight less the species' tare.
double liquidoDe(int n, const QString &banda)
{
    return brutoDe(n, banda) - 2.5;
}

// One half to weigh: "n:A".
struct Metade {
    int carcaca = 0;
    QString banda;
};

QString texto(const QList<Metade> &ms)
{
    QStringList out;
    for (const Metade &m : ms)
        out << QStringLiteral("%1:%2").arg(m.carcaca).arg(m.banda);
    return out.join(QLatin1Char(','));
}

QList<Metade> metades(const QString &texto)
{
    QList<Metade> out;
    for (const QString &t : texto.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << Metade{t.section(QLatin1Char(':'), 0, 0).toInt(), t.section(QLatin1Char(':'), 1, 1)};
    return out;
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

QString argumento(const QStringList &a, const char *nome)
{
    const qsizetype i = a.indexOf(QString::fromLatin1(nome));
    return i < 0 ? QString() : a.value(i + 1);
}

// One station: says "pronto", waits for the start file, weighs its halves in
// order with the pause on, then (with --estorno) reverts its last weighing.
// Prints "ok <halves> <start ms> <end ms>", or "erro <text>" at the first
// message box (a refused registration among them).
int estacao(const QStringList &a)
{
    const QString nome = argumento(a, "--estacao");
    const HostEngine engine =
        argumento(a, "--engine") == QLatin1String("postgresql") ? HostEngine::Postgres : HostEngine::Sqlite;
    const QList<Metade> pesagens = metades(argumento(a, "--pesagens"));
    const QString inicioArquivo = argumento(a, "--inicio");
    try {
        HostDbFixture fx(engine, argumento(a, "--banco"), QStringLiteral("Data_Base"));
        Estacao e(&fx, false, nome);
        e.registro->setEsperaMs(kEsperaMs);
        // Says what it did and waits for the test's go-ahead (a file).
        auto sinal = [](const char *feito, const QString &arquivo) {
            std::printf("%s\n", feito);
            std::fflush(stdout);
            QElapsedTimer espera;
            espera.start();
            while (!QFile::exists(arquivo)) {
                if (espera.elapsed() > 300000)
                    throw std::runtime_error("no signal from the test");
                QThread::msleep(5);
            }
        };
        sinal("pronto", inicioArquivo);
        auto erro = [&](const QString &oque) {
            std::printf("erro %s %s: %s | %s\n", qPrintable(nome), qPrintable(oque),
                        qPrintable(textosMensagens().join(QLatin1Char(' '))),
                        qPrintable(e.view->mensagens.join(QLatin1Char(' '))));
            return 1;
        };
        // A reversal takes the station's latest weighing by whole seconds (the
        // moments a weighing keeps): the half it reverts is weighed a second
        // after the others, outside the time measured.
        const bool estorno = a.contains(QStringLiteral("--estorno"));
        QString pergunta; // the reversal's question when it named another half
        qint64 inicio = QDateTime::currentMSecsSinceEpoch(), fim = 0;
        for (const Metade &m : pesagens) {
            if (estorno && &m == &pesagens.last()) {
                fim = QDateTime::currentMSecsSinceEpoch();
                QThread::msleep(1100);
            }
            GravadorMensagens::limpa();
            e.view->mensagens.clear();
            e.view->errosMensagem.clear();
            e.pesa(cracha(m.carcaca, m.banda), brutoDe(m.carcaca, m.banda));
            // Registered: the status line asks for the next badge, and nothing was refused.
            if (!textosMensagens().isEmpty() || e.view->errosMensagem.contains(true) ||
                !e.view->mensagens.contains(QStringLiteral("Aguardando Leitura Crachá.. ")))
                return erro(cracha(m.carcaca, m.banda));
        }
        if (!estorno)
            fim = QDateTime::currentMSecsSinceEpoch();
        if (estorno) {
            // The reversals once every station has weighed: a half reverted
            // lowers the lot's count, and a half weighed after it would take the
            // number of the lot's last half again (the numbering rule).
            sinal("pesou", inicioArquivo + QStringLiteral(".estorno"));
            GravadorMensagens::limpa();
            e.estorno->btnEstornarClick();
            // Only its question was asked; whether it named the station's own
            // last half is told to the test, which checks the rows first.
            const Metade &ultima = pesagens.last();
            const QStringList textos = textosMensagens();
            if (textos.size() != 1 ||
                e.view->mensagens.value(e.view->mensagens.size() - 1) != QLatin1String("Pesagem Estornada .."))
                return erro(QStringLiteral("estorno"));
            if (!textos.first().startsWith(QStringLiteral("Deseja estornar a ultima pesagem?\n")) ||
                !textos.first().contains(
                    QStringLiteral("sequência %1, banda %2,").arg(ultima.carcaca).arg(ultima.banda)))
                pergunta = textos.first();
        }
        std::printf("ok %d %lld %lld\n", int(pesagens.size()) - (estorno ? 1 : 0), inicio, fim);
        if (!pergunta.isEmpty())
            std::printf("pergunta %s\n", qPrintable(pergunta.replace(QLatin1Char('\n'), QLatin1Char('|'))));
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
    void loteTravadoAlemDoLimite_data() { HostDbFixture::addEngineRows(); }
    void loteTravadoAlemDoLimite();
    void limiteDaTravaDaInstalacao();
};

// On the PostgreSQL host the lock time-out is the installation's setting, set
// on the module's connection (no test sets it): a station that died holding
// the lot, or left it locked, does not block this one until the server
// notices. The holder here lets go after 8 s by itself (the server ends its
// idle transaction), so a station without the setting registers late instead.
void tst_VariasEstacoes::limiteDaTravaDaInstalacao()
{
    PESAGEM_SKIP_WITHOUT_ENGINE_OF(HostEngine::Postgres);
    qputenv("PESAGEMDIF_DATABASE_LOCK_TIMEOUT_MS", "700");
    auto restaura = qScopeGuard([] { qunsetenv("PESAGEMDIF_DATABASE_LOCK_TIMEOUT_MS"); });
    HostDbFixture fx(true, QStringLiteral("Data_Base"), HostEngine::Postgres);
    Estacao e(&fx, false, QStringLiteral("ESTACAO-DEMO"));
    QCOMPARE(fx.scalar(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("700ms"));
    const QString antes = e.estado(QStringLiteral("ID_REGISTRO_ABATE = 1007"));
    HostDbFixture outra(fx.engine(), fx.path(), QStringLiteral("EstacaoParada"));
    QSqlQuery q(outra.db());
    QVERIFY(q.exec(QStringLiteral("SET idle_in_transaction_session_timeout = '8s'")));
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY(q.exec(QStringLiteral("SELECT ID_LOTE_ABATE FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 401 FOR "
                                  "UPDATE")));
    GravadorMensagens::limpa();
    QElapsedTimer t;
    t.start();
    e.pesa(cracha(7, QStringLiteral("A")), 130);
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    const QStringList textos = textosMensagens();
    QCOMPARE(textos.size(), 1);
    QVERIFY2(textos.first().startsWith(QStringLiteral("O lote %1 está em uso por outra estação")
                                           .arg(e.valor(QStringLiteral("SELECT NUMERO_LOTE FROM OKTRA_PEC.LOTE_ABATE "
                                                                       "WHERE ID_LOTE_ABATE = 401"))
                                                    .toString())),
             qPrintable(textos.first()));
    QCOMPARE(e.estado(QStringLiteral("ID_REGISTRO_ABATE = 1007")), antes);
    q.exec(QStringLiteral("ROLLBACK"));
}

// Another station holds the lot longer than this station's lock time-out: the
// registration says so, nothing of it is written, and the half, still
// accepted, registers completely once the lot is free.
void tst_VariasEstacoes::loteTravadoAlemDoLimite()
{
    HostDbFixture fx;
    Estacao e(&fx, false, QStringLiteral("ESTACAO-DEMO"));
    const bool pg = fx.engine() == HostEngine::Postgres;
    fx.exec(pg ? QStringLiteral("SET lock_timeout = '300ms'") : QStringLiteral("PRAGMA busy_timeout = 300"));
    const QString antes = e.estado(QStringLiteral("ID_REGISTRO_ABATE = 1007"));
    {
        HostDbFixture outra(fx.engine(), fx.path(), QStringLiteral("OutraEstacao"));
        QSqlQuery q(outra.db());
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY2(q.exec(QStringLiteral("SELECT ID_LOTE_ABATE FROM OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = 401") +
                        (pg ? QStringLiteral(" FOR UPDATE") : QStringLiteral(""))) &&
                     (pg || q.exec(QStringLiteral("UPDATE OKTRA_PEC.LOTE_ABATE SET ID_LOTE_ABATE = ID_LOTE_ABATE "
                                                  "WHERE ID_LOTE_ABATE = 401"))),
                 qPrintable(q.lastError().text()));
        GravadorMensagens::limpa();
        e.pesa(cracha(7, QStringLiteral("A")), 130);
        const QStringList textos = textosMensagens();
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos.first().startsWith(QStringLiteral("O lote %1 está em uso por outra estação e a pesagem não "
                                                          "foi registrada. Pese a banda novamente.")
                                               .arg(e.valor(QStringLiteral("SELECT NUMERO_LOTE FROM "
                                                                           "OKTRA_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = "
                                                                           "401"))
                                                        .toString())),
                 qPrintable(textos.first()));
        QCOMPARE(e.view->mensagens.last(), QStringLiteral("Erro ao Registrar Pesagem"));
        QCOMPARE(e.estado(QStringLiteral("ID_REGISTRO_ABATE = 1007")), antes);
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    GravadorMensagens::limpa();
    e.quadros({quadro(0), quadro(130)});
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || D.PESO_BANDA1_SAIDA || '/' || R.CLASSIFICADO_DIF FROM "
                                    "OKTRA_PEC.REGISTRO_ABATE R JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                                    "CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D "
                                    "ON D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = 1007"))
                 .toString(),
             QStringLiteral("127.5/127.5/1"));
}

void tst_VariasEstacoes::estacoesAoMesmoTempo_data()
{
    // Stations, carcasses per station, and whether the stations share their
    // carcasses (station 1 weighs the halves A, station 2 the halves B, of the
    // same carcasses) instead of weighing both halves of carcasses of their
    // own, and how many of them (the first ones) revert their last weighing.
    QTest::addColumn<int>("estacoes");
    QTest::addColumn<int>("carcacasPorEstacao");
    QTest::addColumn<bool>("compartilhadas");
    QTest::addColumn<int>("estornam");
    for (HostEngine e : HostDbFixture::engines()) {
        const QString nome = HostDbFixture::engineName(e);
        QTest::addRow("%s: 1 station", qPrintable(nome)) << 1 << 6 << false << 1;
        QTest::addRow("%s: 2 stations", qPrintable(nome)) << 2 << 6 << false << 2;
        QTest::addRow("%s: 4 stations, 50 halves each", qPrintable(nome)) << 4 << 25 << false << 4;
        QTest::addRow("%s: 2 stations weigh halves A and B of the same carcasses", qPrintable(nome))
            << 2 << 12 << true << 2;
        QTest::addRow("%s: 2 stations share carcasses, station 1 reverts", qPrintable(nome)) << 2 << 12 << true << 1;
    }
}

void tst_VariasEstacoes::estacoesAoMesmoTempo()
{
    QFETCH(int, estacoes);
    QFETCH(int, carcacasPorEstacao);
    QFETCH(bool, compartilhadas);
    QFETCH(int, estornam);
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

    // The lot's carcasses: copies of carcass 1001 (species BOI) in the demo
    // lot, badges 0201 on.
    const int carcacas = compartilhadas ? carcacasPorEstacao : estacoes * carcacasPorEstacao;
    const int ultima = kPrimeiraCarcaca + carcacas - 1;
    for (int n = kPrimeiraCarcaca; n <= ultima; ++n)
        copiaLinha(
            fx, QStringLiteral("OKTRA_PEC.REGISTRO_ABATE"), QStringLiteral("ID_REGISTRO_ABATE"), 1001,
            {{QStringLiteral("ID_REGISTRO_ABATE"), idRegistro(n)},
             {QStringLiteral("CRACHA"), QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'))},
             {QStringLiteral("SEQUENCIA_ABATE"), n},
             {QStringLiteral("NUMERO_BRINCO"), QStringLiteral("1055%1").arg(2230000 + n, 11, 10, QLatin1Char('0'))},
             {QStringLiteral("TAG_RFID"), QStringLiteral("982 %1").arg(92000000 + n, 12, 10, QLatin1Char('0'))}});

    // Who weighs what: carcass by carcass in turn among the stations, both
    // halves; or, shared, station 1 the halves A and station 2 the halves B,
    // station 2 a carcass ahead, its last half B on the first carcass: that
    // carcass's weighing record is station 1's, and its newest half station 2's.
    QList<QList<Metade>> pesagens(estacoes);
    QHash<QString, int> estacaoDe; // "n:A" -> station
    for (int i = 0; i < carcacas; ++i) {
        const int n = kPrimeiraCarcaca + i;
        for (const QString &banda : {QStringLiteral("A"), QStringLiteral("B")}) {
            const int k = compartilhadas ? (banda == QLatin1String("A") ? 1 : 2) : 1 + i % estacoes;
            const int m = compartilhadas && k == 2 ? kPrimeiraCarcaca + (i + 1) % carcacas : n;
            pesagens[k - 1] << Metade{m, banda};
            estacaoDe.insert(QStringLiteral("%1:%2").arg(m).arg(banda), k);
        }
    }
    // The stations that revert their last weighing at the end: only their own
    // half, also on carcasses shared with the other station.
    const bool estorno = estornam > 0;

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString inicioArquivo = tmp.filePath(QStringLiteral("inicio"));
    QList<QProcess *> processos;
    for (int k = 1; k <= estacoes; ++k) {
        auto *p = new QProcess(this);
        QStringList args{QStringLiteral("--estacao"),  nomeEstacao(k),
                         QStringLiteral("--engine"),   HostDbFixture::engineName(fx.engine()),
                         QStringLiteral("--banco"),    fx.path(),
                         QStringLiteral("--pesagens"), texto(pesagens[k - 1]),
                         QStringLiteral("--inicio"),   inicioArquivo};
        if (k <= estornam)
            args << QStringLiteral("--estorno");
        p->start(QCoreApplication::applicationFilePath(), args);
        processos << p;
    }
    // A registration holds the lot for its pause: the halves of the whole
    // plant take turns. The row's limit is well above that, for a loaded machine.
    const int metadesTotal = 2 * carcacas;
    QDeadlineTimer limite(45000 + metadesTotal * 750);
    // Every station has said it, then the file goes ahead.
    auto todasDisseram = [&](const char *feito, const QString &arquivo, qsizetype quantas) {
        for (QProcess *p : processos.mid(0, quantas)) {
            while (!p->canReadLine() && p->state() != QProcess::NotRunning && !limite.hasExpired())
                p->waitForReadyRead(100);
            const QString linha = QString::fromUtf8(p->readLine()).trimmed();
            if (linha != QLatin1String(feito))
                return linha + QString::fromUtf8(p->readAll() + p->readAllStandardError());
        }
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        f.close();
        return QString();
    };
    // All of them start weighing at the same moment, once each is ready.
    QString falha = todasDisseram("pronto", inicioArquivo, processos.size());
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    if (estorno) {
        falha = todasDisseram("pesou", inicioArquivo + QStringLiteral(".estorno"), estornam);
        QVERIFY2(falha.isEmpty(), qPrintable(falha));
    }

    qint64 inicio = std::numeric_limits<qint64>::max(), fim = 0;
    int cronometradas = 0;
    QStringList perguntasErradas; // reversal questions that named another half
    for (QProcess *p : processos) {
        QVERIFY2(p->waitForFinished(int(qMax<qint64>(1, limite.remainingTime()))), "a station did not finish in time");
        const QString saida = QString::fromUtf8(p->readAll());
        QStringList linhas = saida.trimmed().split(QLatin1Char('\n'));
        if (linhas.last().startsWith(QLatin1String("pergunta ")))
            perguntasErradas << linhas.takeLast();
        const QString ultimaLinha = linhas.last();
        QVERIFY2(p->exitCode() == 0 && ultimaLinha.startsWith(QLatin1String("ok ")),
                 qPrintable(saida + QString::fromUtf8(p->readAllStandardError())));
        const QStringList campos = ultimaLinha.split(QLatin1Char(' '));
        cronometradas += campos[1].toInt();
        inicio = qMin(inicio, campos[2].toLongLong());
        fim = qMax(fim, campos[3].toLongLong());
    }

    // The halves each station reverted: its last one.
    QSet<QString> estornadas;
    for (int k = 1; k <= estornam; ++k)
        estornadas.insert(
            QStringLiteral("%1:%2").arg(pesagens[k - 1].last().carcaca).arg(pesagens[k - 1].last().banda));

    // Every carcass: one weighing record, linked, with exactly the weight each
    // station hung on each half (0 for a half reverted), on the station that
    // made the record; both halves' flags and dates; one DIF row with both exit
    // weights.
    int metadesFicaram = 0;
    for (int n = kPrimeiraCarcaca; n <= ultima; ++n) {
        const QString id = QString::number(idRegistro(n), 'f', 0);
        QSqlQuery q(fx.db());
        QVERIFY2(
            q.exec(QStringLiteral("SELECT CP.PESO1, CP.PESO2, CP.NOME_TERMINAL, RA.CLASSIFICADO, RA.CLASSIFICADO_DIF, "
                                  "RA.CLASSIFICADO_BANDA_B, RA.CLASSIFICADO_DIF_BANDA_B, "
                                  "CASE WHEN RA.DATA_PESAGEM_BANDA_A IS NULL THEN 0 ELSE 1 END, "
                                  "CASE WHEN RA.DATA_PESAGEM_BANDA_B IS NULL THEN 0 ELSE 1 END, "
                                  "CASE WHEN RA.DATA_CLASSIFICACAO IS NULL THEN 0 ELSE 1 END, "
                                  "CASE WHEN RA.DATA_CLASS_BANDA_B IS NULL THEN 0 ELSE 1 END "
                                  "FROM OKTRA_PEC.REGISTRO_ABATE RA LEFT JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                                  "CP.ID_CARCACA_PESAGEM = RA.ID_CARCACA_PESAGEM WHERE RA.ID_REGISTRO_ABATE = %1")
                       .arg(id)),
            qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        const bool estornadaA = estornadas.contains(QStringLiteral("%1:A").arg(n));
        const bool estornadaB = estornadas.contains(QStringLiteral("%1:B").arg(n));
        const QString onde = QStringLiteral("carcass %1").arg(n);
        auto compara = [&](double real, double esperado, const char *oque) {
            if (qAbs(real - esperado) > 1e-6)
                QTest::qFail(qPrintable(QStringLiteral("%1, %2: %3, expected %4")
                                            .arg(onde, QString::fromLatin1(oque))
                                            .arg(real)
                                            .arg(esperado)),
                             __FILE__, __LINE__);
            return qAbs(real - esperado) <= 1e-6;
        };
        if (!(estornadaA && estornadaB)) {
            QVERIFY2(!q.value(0).isNull(), qPrintable(onde + QStringLiteral(": no weighing record linked")));
            if (!compara(q.value(0).toDouble(), estornadaA ? 0 : liquidoDe(n, QStringLiteral("A")), "PESO1") ||
                !compara(q.value(1).toDouble(), estornadaB ? 0 : liquidoDe(n, QStringLiteral("B")), "PESO2"))
                return;
            // The record belongs to the station that weighed its first half.
            const int k = estacaoDe.value(QStringLiteral("%1:A").arg(n));
            if (!compartilhadas)
                QCOMPARE(q.value(2).toString(), nomeEstacao(k));
        }
        const QList<double> flagsA{q.value(3).toDouble(), q.value(4).toDouble(), q.value(7).toDouble(),
                                   q.value(9).toDouble()};
        const QList<double> flagsB{q.value(5).toDouble(), q.value(6).toDouble(), q.value(8).toDouble(),
                                   q.value(10).toDouble()};
        const QList<double> umaBanda{1, 1, 1, 1};
        const QList<double> estornadaAFica{0, 0, 0, 1}; // DATA_CLASSIFICACAO stays
        const QList<double> estornadaBFica{0, 0, 0, 0};
        QVERIFY2(flagsA == (estornadaA ? estornadaAFica : umaBanda),
                 qPrintable(onde + QStringLiteral(": half A flags")));
        QVERIFY2(flagsB == (estornadaB ? estornadaBFica : umaBanda),
                 qPrintable(onde + QStringLiteral(": half B flags")));
        metadesFicaram += (estornadaA ? 0 : 1) + (estornadaB ? 0 : 1);

        QSqlQuery d(fx.db());
        QVERIFY(d.exec(QStringLiteral("SELECT PESO_BANDA1_SAIDA, PESO_BANDA2_SAIDA FROM OKTRA_PEC.REGISTRO_ABATE_DIF "
                                      "WHERE ID_REGISTRO_ABATE = %1")
                           .arg(id)));
        int linhas = 0;
        while (d.next()) {
            ++linhas;
            if (!estornadaA && !compara(d.value(0).toDouble(), liquidoDe(n, QStringLiteral("A")), "DIF A"))
                return;
            if (!estornadaB && !compara(d.value(1).toDouble(), liquidoDe(n, QStringLiteral("B")), "DIF B"))
                return;
        }
        QCOMPARE(linhas, estornadaA && estornadaB ? 0 : 1);
    }
    // Which station weighed each half that stays: the one that did.
    for (int n = kPrimeiraCarcaca; n <= ultima; ++n) {
        const QString id = QString::number(idRegistro(n), 'f', 0);
        const QString onde = QStringLiteral("carcass %1").arg(n);
        const bool estornadaA = estornadas.contains(QStringLiteral("%1:A").arg(n));
        const bool estornadaB = estornadas.contains(QStringLiteral("%1:B").arg(n));
        for (const QString &banda : {QStringLiteral("A"), QStringLiteral("B")}) {
            const bool estornada = banda == QLatin1String("A") ? estornadaA : estornadaB;
            QSqlQuery t(fx.db());
            QVERIFY(t.exec(QStringLiteral("SELECT NOME_TERMINAL FROM OKTRA_PEC.DIF_PESAGEM_ESTACAO WHERE "
                                          "ID_REGISTRO_ABATE = %1 AND BANDA = '%2'")
                               .arg(id, banda)));
            QStringList quem;
            while (t.next())
                quem << t.value(0).toString();
            const QStringList esperado =
                estornada ? QStringList()
                          : QStringList{nomeEstacao(estacaoDe.value(QStringLiteral("%1:%2").arg(n).arg(banda)))};
            QVERIFY2(quem == esperado, qPrintable(QStringLiteral("%1 half %2: weighed by %3, expected %4")
                                                      .arg(onde, banda, quem.join(','), esperado.join(','))));
        }
    }
    // No weighing record left without its carcass (a half's weight in an orphan).
    QCOMPARE(
        fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM CP WHERE NOT EXISTS (SELECT 1 FROM "
                                "OKTRA_PEC.REGISTRO_ABATE RA WHERE RA.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM)")),
        0);

    // Half numbers: each given once in the lot, numbered 1 to the halves weighed.
    QSqlQuery nq(fx.db());
    QVERIFY(nq.exec(QStringLiteral("SELECT CARCACA1 FROM OKTRA_PEC.CARCACA_PESAGEM WHERE PESO1 > 0 UNION ALL SELECT "
                                   "CARCACA2 FROM OKTRA_PEC.CARCACA_PESAGEM WHERE PESO2 > 0")));
    QMap<int, int> numeros;
    while (nq.next())
        ++numeros[nq.value(0).toInt()];
    QStringList repetidos;
    for (auto it = numeros.cbegin(); it != numeros.cend(); ++it)
        if (it.value() > 1)
            repetidos << QStringLiteral("%1 (%2 times)").arg(it.key()).arg(it.value());
    const double segundos = qMax<qint64>(1, fim - inicio) / 1000.0;
    std::printf("estacoes: %s %d stations%s, %d halves in %.2f s = %.2f halves/s (pause %d ms), %d half numbers "
                "given twice or more\n",
                qPrintable(HostDbFixture::engineName(fx.engine())), estacoes,
                compartilhadas ? " sharing carcasses" : "", cronometradas, segundos, cronometradas / segundos,
                kEsperaMs, int(repetidos.size()));
    std::fflush(stdout);
    QVERIFY2(repetidos.isEmpty(), qPrintable(QStringLiteral("half numbers given twice: ") + repetidos.join(", ")));
    QCOMPARE(int(numeros.size()), metadesFicaram);
    QVERIFY(numeros.firstKey() >= 1 && numeros.lastKey() <= metadesTotal);
    // Each station's question named the half it reverted.
    QVERIFY2(perguntasErradas.isEmpty(), qPrintable(perguntasErradas.join('\n')));
    qDeleteAll(processos);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.contains(QStringLiteral("--estacao")))
        return estacao(a);
    tst_VariasEstacoes t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_VariasEstacoes.moc"
