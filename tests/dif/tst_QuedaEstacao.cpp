// A DIF station whose process dies at random moments: this program started
// again with --estacao weighs the halves of the lot in order, the 300 ms pause
// before the commit on, notes an occurrence now and then and reverts its last
// weighing now and then; the test kills it with SIGKILL after a random time,
// starts it again, and after each death checks the plant database: every half
// registered completely or not at all, no weighing record without its
// carcass, one DIF row per carcass, every sequence ahead of every key it gave,
// and the station that comes back registers on. On the embedded host it also
// cuts the power: the process dies with what the operating system had not yet
// written to disk lost (tests/dif/CorteEnergia.h), and every weighing the
// station had reported as registered must still be there.
#include "CorteEnergia.h"
#include "GravadorMensagens.h"
#include "HostDb.h"
#include "HostDbFixture.h"
#include "RegistroDIFFixture.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>

using namespace regdif;

namespace {

constexpr int kLote = 401;
constexpr int kCarcacas = 130; // the demo lot's 40 and copies of its carcass 1
constexpr int kRegistros = 200;
constexpr int kEstornos = 20;
constexpr qint64 kLimiteMs = 240000; // the row of one engine (a guard: it takes about two minutes)

// The gross weight hung for a half of carcass c.
double bruto(int c, const QString &banda)
{
    return (banda == QLatin1String("A") ? 120 : 110) + c % 40;
}

void imprime(const QString &linha)
{
    std::printf("%s\n", qPrintable(linha));
    std::fflush(stdout);
}

// The next half to weigh: the first carcass of the lot with a half not
// classified at the DIF, its half A first.
bool proximaMetade(const HostDbFixture &fx, int &carcaca, QString &banda)
{
    QSqlQuery q(fx.db());
    if (!q.exec(QStringLiteral("SELECT ID_REGISTRO_ABATE - 1000, COALESCE(CLASSIFICADO_DIF, 0), "
                               "COALESCE(CLASSIFICADO_DIF_BANDA_B, 0) FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                               "ID_LOTE_ABATE = %1 ORDER BY ID_REGISTRO_ABATE")
                    .arg(kLote)))
        throw std::runtime_error(q.lastError().text().toStdString());
    while (q.next()) {
        if (q.value(1).toInt() != 1 || q.value(2).toInt() != 1) {
            carcaca = q.value(0).toInt();
            banda = q.value(1).toInt() != 1 ? QStringLiteral("A") : QStringLiteral("B");
            return true;
        }
    }
    return false;
}

// The station: prints "registro <carcass> <half>" after each registration and
// "estorno" after each reversal, "fim" when the lot is weighed, "erro <text>"
// on the first failure. --uma: one registration, then it ends. --corte N
// (embedded host): after N registrations the power goes.
int estacao(const QStringList &a)
{
    auto arg = [&a](const char *nome) {
        const int i = a.indexOf(QLatin1String(nome));
        return i < 0 ? QString() : a.value(i + 1);
    };
    const HostEngine engine =
        arg("--engine") == QLatin1String("postgresql") ? HostEngine::Postgres : HostEngine::Sqlite;
    const int corteApos = arg("--corte").toInt();
    if (corteApos > 0) // before any connection opens
        corte::instala(arg("--retidos").split(QLatin1Char(',')));
    QRandomGenerator rng(arg("--semente").toUInt());
    try {
        HostDbFixture fx(engine, arg("--banco"), QStringLiteral("Data_Base"));
        Estacao e(&fx, false, QStringLiteral("ESTACAO-DEMO"));
        e.registro->setEsperaMs(300); // the station's own pause before the commit
        int feitas = 0;
        int carcaca = 0;
        QString banda;
        while (proximaMetade(fx, carcaca, banda)) {
            GravadorMensagens::limpa();
            e.le(cracha(carcaca, banda));
            if (rng.bounded(3) == 0 && e.st->Q_Ocorrencia.recordCount() > 2) {
                e.st->Q_Ocorrencia.moveTo(2);
                e.ocorrencias->btnAdicionarOcorrenciaClick(QStringLiteral("A"));
            }
            if (!e.sessao->iniciada())
                e.sessao->alternaPesagem();
            e.quadros({quadro(0), quadro(bruto(carcaca, banda))});
            if (!textosMensagens().isEmpty()) {
                imprime(QStringLiteral("erro %1: %2").arg(cracha(carcaca, banda), textosMensagens().join(' ')));
                return 1;
            }
            imprime(QStringLiteral("registro %1 %2").arg(carcaca).arg(banda));
            ++feitas;
            if (corteApos > 0 && feitas == corteApos)
                raise(SIGKILL); // the power goes: what was not synced is lost with the process
            if (a.contains(QStringLiteral("--uma")))
                return 0;
            if (rng.bounded(6) == 0) {
                GravadorMensagens::limpa();
                e.estorno->btnEstornarClick();
                if (e.view->mensagens.value(e.view->mensagens.size() - 1) != QLatin1String("Pesagem Estornada ..")) {
                    imprime(QStringLiteral("erro estorno: %1 %2")
                                .arg(e.view->mensagens.join(' '), textosMensagens().join(' ')));
                    return 1;
                }
                imprime(QStringLiteral("estorno"));
            }
        }
        imprime(QStringLiteral("fim"));
        return 0;
    } catch (const std::exception &ex) {
        imprime(QStringLiteral("erro %1").arg(QString::fromUtf8(ex.what())));
        return 1;
    }
}

// More carcasses for lot 401: copies of carcass 1001 (species BOI) with their
// own key, badge and sequence.
void aumentaLote(const HostDbFixture &fx)
{
    QSqlQuery q(fx.db());
    if (!q.exec(QStringLiteral("SELECT * FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001")) || !q.next())
        throw std::runtime_error("carcass 1001 not found");
    const QSqlRecord r = q.record();
    QStringList colunas, marcas;
    for (int i = 0; i < r.count(); ++i) {
        colunas << r.fieldName(i).toUpper();
        marcas << QStringLiteral("?");
    }
    for (int c = 41; c <= kCarcacas; ++c) {
        QSqlQuery ins(fx.db());
        ins.prepare(QStringLiteral("INSERT INTO OKTRA_PEC.REGISTRO_ABATE (%1) VALUES (%2)")
                        .arg(colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
        for (int i = 0; i < r.count(); ++i) {
            const QString col = colunas[i];
            QVariant v = q.value(i);
            if (col == QLatin1String("ID_REGISTRO_ABATE"))
                v = 1000 + c;
            else if (col == QLatin1String("CRACHA"))
                v = QStringLiteral("%1").arg(c, 4, 10, QLatin1Char('0'));
            else if (col == QLatin1String("SEQUENCIA_ABATE"))
                v = c;
            else if (col == QLatin1String("NUMERO_BRINCO") || col == QLatin1String("TAG_RFID"))
                v = QStringLiteral("%1-%2").arg(v.toString()).arg(c);
            ins.addBindValue(v);
        }
        if (!ins.exec())
            throw std::runtime_error(("aumentaLote: " + ins.lastError().text()).toStdString());
    }
}

struct Saida {
    int registros = 0;
    int estornos = 0;
    bool fim = false;
    QString erro;
    QStringList registradas; // "<carcass> <half>"
};

Saida leSaida(const QByteArray &bytes)
{
    Saida s;
    for (const QString &l : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (l.startsWith(QLatin1String("registro "))) {
            ++s.registros;
            s.registradas << l.mid(9);
        } else if (l == QLatin1String("estorno")) {
            ++s.estornos;
        } else if (l == QLatin1String("fim")) {
            s.fim = true;
        } else if (l.startsWith(QLatin1String("erro"))) {
            s.erro += l + QLatin1Char('\n');
        }
    }
    return s;
}

// What must hold after any death of the station: the failures found, one per line.
QString quebras(const HostDbFixture &fx)
{
    QStringList out;
    auto conta = [&](const QString &o_que, const QString &sql) {
        const int n = fx.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sql).toInt();
        if (n != 0)
            out << QStringLiteral("%1: %2").arg(o_que).arg(n);
    };
    const QString base = QStringLiteral("OKTRA_PEC.REGISTRO_ABATE R LEFT JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON "
                                        "CP.ID_CARCACA_PESAGEM = R.ID_CARCACA_PESAGEM LEFT JOIN "
                                        "OKTRA_PEC.REGISTRO_ABATE_DIF D ON D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE "
                                        "WHERE R.ID_LOTE_ABATE = %1 AND ")
                             .arg(kLote);
    // A half complete (flag, moment, weight, exit weight equal) or absent (none of them).
    for (const auto &[banda, flag, data, peso, saida] :
         {std::tuple{"A", "CLASSIFICADO_DIF", "DATA_PESAGEM_BANDA_A", "PESO1", "PESO_BANDA1_SAIDA"},
          std::tuple{"B", "CLASSIFICADO_DIF_BANDA_B", "DATA_PESAGEM_BANDA_B", "PESO2", "PESO_BANDA2_SAIDA"}}) {
        const QString completa =
            QStringLiteral("(R.%1 = 1 AND R.%2 IS NOT NULL AND CP.%3 > 0 AND D.%4 = CP.%3)")
                .arg(QLatin1String(flag), QLatin1String(data), QLatin1String(peso), QLatin1String(saida));
        const QString ausente =
            QStringLiteral("(COALESCE(R.%1, 0) = 0 AND R.%2 IS NULL AND COALESCE(CP.%3, 0) = 0 AND "
                           "COALESCE(D.%4, 0) = 0)")
                .arg(QLatin1String(flag), QLatin1String(data), QLatin1String(peso), QLatin1String(saida));
        conta(QStringLiteral("half %1 neither complete nor absent").arg(QLatin1String(banda)),
              base + QStringLiteral("NOT %1 AND NOT %2").arg(completa, ausente));
        // An occurrence belongs to a registered half.
        conta(QStringLiteral("occurrences of a half %1 not registered").arg(QLatin1String(banda)),
              QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA O JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                             "R.ID_REGISTRO_ABATE = O.ID_REGISTRO_ABATE WHERE O.BANDA = '%1' AND COALESCE(R.%2, 0) "
                             "<> 1")
                  .arg(QLatin1String(banda), QLatin1String(flag)));
    }
    conta(QStringLiteral("occurrences of no carcass"),
          QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE IS NULL"));
    conta(QStringLiteral("carcasses with more than one DIF row"),
          QStringLiteral("(SELECT ID_REGISTRO_ABATE FROM OKTRA_PEC.REGISTRO_ABATE_DIF GROUP BY ID_REGISTRO_ABATE "
                         "HAVING COUNT(*) > 1) X"));
    conta(QStringLiteral("weighing records of no carcass"),
          QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM CP WHERE NOT EXISTS (SELECT 1 FROM OKTRA_PEC.REGISTRO_ABATE R "
                         "WHERE R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM)"));
    // Every sequence ahead of the keys it gave: its next value (asked as the
    // module asks it) above the greatest key of its table.
    for (const auto &[sequencia, tabela, chave] :
         {std::tuple{"OKTRA_PEC.SQ_CARCACA_PESAGEM", "OKTRA_PEC.CARCACA_PESAGEM", "ID_CARCACA_PESAGEM"},
          std::tuple{"OKTRA_PEC.SQ_REGISTRO_ABATE_DIF", "OKTRA_PEC.REGISTRO_ABATE_DIF", "ID_REGISTRO_ABATE_DIF"},
          std::tuple{"OKTRA_PEC.SQ_REGISTRO_ABATE_OCORRENCIA", "OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA",
                     "ID_REGISTRO_ABATE_OCORRENCIA"}}) {
        db::Query q(fx.alias(), QStringLiteral("SELECT %1.NEXTVAL PROXIMO FROM DUAL").arg(QLatin1String(sequencia)));
        q.open();
        const double proximo = q.fieldByName(QStringLiteral("PROXIMO")).asFloat();
        const double maior =
            fx.scalar(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(QLatin1String(chave), tabela))
                .toDouble();
        if (!(proximo > maior))
            out << QStringLiteral("%1 gives %2, %3 already holds %4")
                       .arg(QLatin1String(sequencia))
                       .arg(proximo)
                       .arg(QLatin1String(tabela))
                       .arg(maior);
    }
    return out.join(QLatin1Char('\n'));
}

QStringList argumentos(const HostDbFixture &fx, quint32 semente)
{
    return {QStringLiteral("--estacao"),
            QStringLiteral("--engine"),
            HostDbFixture::engineName(fx.engine()),
            QStringLiteral("--banco"),
            fx.path(),
            QStringLiteral("--semente"),
            QString::number(semente)};
}

// A plant database (the fixture's own, or on the file given) ready for the station.
void preparaPlanta(const HostDbFixture &fx)
{
    fx.exec(QStringLiteral("UPDATE OKTRA_MAT.INTEGRACAO_API SET NOME = 'ECOTRACE-DESLIGADA' WHERE NOME = 'ECOTRACE'"));
    aumentaLote(fx);
}

} // namespace

class tst_QuedaEstacao : public QObject
{
    Q_OBJECT
private slots:
    void mortaAoAcaso_data() { HostDbFixture::addEngineRows(); }
    void mortaAoAcaso();
    void corteDeEnergia_data();
    void corteDeEnergia();
};

// SIGKILL at random moments through at least 200 registrations and 20
// reversals, the station started again after each.
void tst_QuedaEstacao::mortaAoAcaso()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    HostDbFixture fx(true, QStringLiteral("Planta"));
    preparaPlanta(fx);
    const quint32 semente = QRandomGenerator::global()->generate();
    qInfo("seed %u", semente);
    QRandomGenerator rng(semente);
    QElapsedTimer relogio;
    relogio.start();
    int registros = 0, estornos = 0, mortes = 0;
    while (registros < kRegistros || estornos < kEstornos) {
        QVERIFY2(relogio.elapsed() < kLimiteMs, qPrintable(QStringLiteral("%1 registrations and %2 reversals in %3 s")
                                                               .arg(registros)
                                                               .arg(estornos)
                                                               .arg(kLimiteMs / 1000)));
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), argumentos(fx, rng.generate()));
        QVERIFY(p.waitForStarted());
        // From the process's start: through its start-up, its lookups, its
        // writes, its pause and its commits.
        if (!p.waitForFinished(int(rng.bounded(1000, 8000)))) {
            p.kill();
            QVERIFY(p.waitForFinished(30000));
            ++mortes;
        }
        const Saida s = leSaida(p.readAllStandardOutput());
        QVERIFY2(s.erro.isEmpty(), qPrintable(s.erro + QString::fromUtf8(p.readAllStandardError())));
        QVERIFY2(!s.fim, "the lot ran out of halves");
        registros += s.registros;
        estornos += s.estornos;
        const QString q = quebras(fx);
        QVERIFY2(q.isEmpty(), qPrintable(QStringLiteral("after death %1:\n%2").arg(mortes).arg(q)));
    }
    // The station that comes back registers the next half.
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), argumentos(fx, 1) << QStringLiteral("--uma"));
    QVERIFY(p.waitForFinished(60000));
    const Saida s = leSaida(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0 && s.registros == 1, qPrintable(s.erro + QString::fromUtf8(p.readAllStandardError())));
    QCOMPARE(quebras(fx), QString());
    qInfo("%s: %d registrations, %d reversals, %d deaths in %.1f s", qPrintable(HostDbFixture::engineName(fx.engine())),
          registros + 1, estornos, mortes, relogio.elapsed() / 1000.0);
}

void tst_QuedaEstacao::corteDeEnergia_data()
{
    // The endings of the files whose writes wait for a sync ("": every file).
    QTest::addColumn<QString>("retidos");
    QTest::addColumn<int>("registros");
    // The page cache wrote the schema files back and not yet the main file.
    QTest::newRow("sqlite: main file not written back") << "host.db,host.db-wal" << 4;
    // Nothing written back since the last sync.
    QTest::newRow("sqlite: no file written back") << "" << 4;
}

// The power goes right after a registration the station reported: what the
// operating system held unsynced is lost (only the files named), the other
// processes of the machine with it (the test holds no connection meanwhile).
void tst_QuedaEstacao::corteDeEnergia()
{
    if (!HostDbFixture::engines().contains(HostEngine::Sqlite))
        QSKIP("the embedded host's power cut runs with the embedded host's rows");
    QFETCH(QString, retidos);
    QFETCH(int, registros);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString banco = dir.filePath(QStringLiteral("host.db"));
    HostDb::create(banco, true);
    {
        HostDbFixture fx(HostEngine::Sqlite, banco, QStringLiteral("Planta"));
        preparaPlanta(fx);
    }
    const QStringList args{QStringLiteral("--estacao"),
                           QStringLiteral("--engine"),
                           QStringLiteral("sqlite"),
                           QStringLiteral("--banco"),
                           banco,
                           QStringLiteral("--semente"),
                           QStringLiteral("3"),
                           QStringLiteral("--corte"),
                           QString::number(registros),
                           QStringLiteral("--retidos"),
                           retidos};
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    const Saida s = leSaida(p.readAllStandardOutput());
    QVERIFY2(s.erro.isEmpty(), qPrintable(s.erro));
    QCOMPARE(s.registros, registros);

    {
        HostDbFixture fx(HostEngine::Sqlite, banco, QStringLiteral("Planta"));
        // Every registration the station reported is there.
        for (const QString &r : s.registradas) {
            const QString flag = r.endsWith(QLatin1Char('A')) ? QStringLiteral("CLASSIFICADO_DIF")
                                                              : QStringLiteral("CLASSIFICADO_DIF_BANDA_B");
            QVERIFY2(fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1 AND %2 = 1")
                                  .arg(1000 + r.section(QLatin1Char(' '), 0, 0).toInt())
                                  .arg(flag)) == 1,
                     qPrintable(QStringLiteral("registered before the power cut and lost: ") + r));
        }
        const QString q = quebras(fx);
        QVERIFY2(q.isEmpty(), qPrintable(q));
    }
    // The station that comes back registers the next half.
    QProcess depois;
    depois.start(QCoreApplication::applicationFilePath(), args.mid(0, 7) << QStringLiteral("--uma"));
    QVERIFY(depois.waitForFinished(60000));
    const Saida d = leSaida(depois.readAllStandardOutput());
    QVERIFY2(depois.exitCode() == 0 && d.registros == 1, qPrintable(d.erro));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.contains(QStringLiteral("--estacao")))
        return estacao(a);
    tst_QuedaEstacao t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_QuedaEstacao.moc"
