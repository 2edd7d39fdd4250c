// The module's life: start-up, hand-over of the host's session, the clock check
// before the modal screen, and the release.
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "entry/ModuloPesagemDIF.h"
#include "labels/TFixCriticalSection.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/caixa/TEtapasCaixaProducao.h"
#include "dif/tela/TF_PesagemDIF.h"
#include "db/Database.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "framework/MessageService.h"
#include "framework/PesquisasGlobais.h"
#include "framework/TF_Erro.h"
#include "framework/TF_PesquisaGlobal.h"
#include "framework/TF_PesquisaGlobal2.h"
#include "framework/TF_PesquisaGlobal5.h"
#include "session/Idioma.h"
#include "session/RotinasSessao.h"
#include "session/TDataModule_Library.h"

#include <QApplication>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstModulo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void clockLimit_data();
    void clockLimit();
    void language_data();
    void language();
    void dbSyncTakesOverTheSession();
    void modalScreenAndClock_data();
    void modalScreenAndClock();
    void nonModalSkipsClockAndKeepsNewest();
    void libExitClearsGlobals();
    void libExitWaitsForARunningLabelJob();
    void ownConnectionBeforeHandOver_data();
    void ownConnectionBeforeHandOver();
    void dbSyncClosesOpenDatasets();

private:
    HostDbFixture *fx = nullptr;
    void sync(const QString &language = QStringLiteral("1"));
};

void TstModulo::init()
{
    // The demo plant's station, read from the keyboard: the screen checks the
    // station's row when it opens, and a missing row or reader would add its
    // box to the ones these tests count.
    qputenv("ClientName", "ESTACAO-DEMO");
    // The host's session: its own Qt connection, not yet named "Data_Base".
    fx = new HostDbFixture(true, QStringLiteral("Host_Session"));
    fx->exec("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET TIPO_LEITOR = 'T' WHERE ESTACAO = 'ESTACAO-DEMO'");
    ModuloPesagemDIF::inicializa();
    GravadorMensagens::limpa();
    MessageService::setResponder([](MessageService::Kind, const QString &, const QString &, MessageService::Buttons) {
        return MessageService::ResultOk;
    });
}

void TstModulo::cleanup()
{
    ModuloPesagemDIF::LibExit();
    ModuloPesagemDIF::setRelogioLocal([] { return QDateTime::currentDateTime(); });
    MessageService::clearResponder();
    delete fx;
    fx = nullptr;
}

void TstModulo::sync(const QString &language)
{
    fx->exec("DELETE FROM OKTRA.OKTRA_SESSION");
    fx->exec(QString("INSERT INTO OKTRA.OKTRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES "
                     "('*BDE*DEFAULT COMPANY', '1', 1), ('*BDE*LANGUAGE', %1, 2)")
                 .arg(language.isNull() ? "NULL" : "'" + language + "'"));
    const QByteArray name = fx->qtConnectionName().toUtf8();
    PesagemDifSessaoHost h{sizeof(PesagemDifSessaoHost), name.constData(), nullptr};
    ModuloPesagemDIF::DBSync(&h);
}

void TstModulo::clockLimit_data()
{
    QTest::addColumn<double>("offsetSeconds");
    QTest::addColumn<bool>("inside");
    QTest::newRow("same time") << 0.0 << true;
    QTest::newRow("exactly 3 hours ahead") << 3 * 3600.0 << true;
    QTest::newRow("exactly 3 hours behind") << -3 * 3600.0 << true;
    QTest::newRow("3 hours and a second ahead") << 3 * 3600.0 + 1 << false;
    QTest::newRow("3 hours and a second behind") << -3 * 3600.0 - 1 << false;
}

void TstModulo::clockLimit()
{
    QFETCH(double, offsetSeconds);
    QFETCH(bool, inside);
    const QDateTime server(QDate(2026, 12, 15), QTime(6, 0));
    const double s = DataHoraEmDias(server);
    const double l = DataHoraEmDias(server.addMSecs(qint64(offsetSeconds * 1000)));
    QCOMPARE(ModuloPesagemDIF::relogioDentroDoLimite(s, l), inside);
}

void TstModulo::language_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("Spanish") << "2" << 2;
    QTest::newRow("English") << "3" << 3;
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("missing") << QString() << 1;
    QTest::newRow("not a number") << "pt" << 1;
}

void TstModulo::language()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    DefineIdioma(3);
    sync(value);
    QCOMPARE(IdiomaAtivo(), expected);
}

void TstModulo::dbSyncTakesOverTheSession()
{
    sync("2");
    // "Data_Base" now names the host's own connection: same session, same company.
    QCOMPARE(db::Database::qtConnectionName("data_base"), fx->qtConnectionName());
    QCOMPARE(fx->count("OKTRA.OKTRA_SESSION WHERE NAME LIKE '*BDE*%'"), 0);
    QCOMPARE(ModuloPesagemDIF::DataModule_Library->paramValue("DEFAULT COMPANY"), QString("1"));
    QCOMPARE(ModuloPesagemDIF::DataModule_Library->params(), (QStringList{"DEFAULT COMPANY=1", "LANGUAGE=2"}));
    QCOMPARE(EmpresaSessao(), QVariant(1));
}

void TstModulo::modalScreenAndClock_data()
{
    QTest::addColumn<double>("offsetSeconds");
    QTest::addColumn<qint64>("serverOffsetSeconds");
    QTest::addColumn<bool>("shown");
    QTest::newRow("clock right") << 0.0 << qint64(0) << true;
    QTest::newRow("clock 4 hours behind") << -4 * 3600.0 << qint64(0) << false;
    // The check reads the server's clock, not the station's.
    QTest::newRow("server clock 4 hours ahead") << 0.0 << qint64(4 * 3600) << false;
    QTest::newRow("both 4 hours ahead") << 4 * 3600.0 << qint64(4 * 3600) << true;
}

void TstModulo::modalScreenAndClock()
{
    QFETCH(double, offsetSeconds);
    QFETCH(qint64, serverOffsetSeconds);
    QFETCH(bool, shown);
    sync();
    fx->deslocaRelogioServidor(serverOffsetSeconds);
    ModuloPesagemDIF::setRelogioLocal(
        [offsetSeconds] { return QDateTime::currentDateTime().addMSecs(qint64(offsetSeconds * 1000)); });
    bool wasShown = false;
    QTimer::singleShot(0, [&wasShown] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<TF_PesagemDIF *>(w); t && t->isVisible()) {
                wasShown = true;
                static_cast<QDialog *>(t)->reject(); // as Esc would
            }
    });
    ModuloPesagemDIF::Ex_F_PesagemDIF(true);
    QCOMPARE(wasShown, shown);
    QVERIFY(ModuloPesagemDIF::F_PesagemDIF.isNull()); // freed in both cases
    const auto boxes = GravadorMensagens::registros();
    if (shown) {
        QVERIFY(boxes.isEmpty());
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].kind, MessageService::Warning);
        QCOMPARE(boxes[0].text, QString("Data/hora do servidor é muito diferente do computador local."));
        QCOMPARE(boxes[0].buttons, MessageService::Ok);
    }
}

void TstModulo::nonModalSkipsClockAndKeepsNewest()
{
    sync();
    ModuloPesagemDIF::setRelogioLocal([] { return QDateTime::currentDateTime().addDays(-2); });
    ModuloPesagemDIF::Ex_F_PesagemDIF(false);
    TF_PesagemDIF *first = ModuloPesagemDIF::F_PesagemDIF;
    ModuloPesagemDIF::Ex_F_PesagemDIF(false);
    TF_PesagemDIF *second = ModuloPesagemDIF::F_PesagemDIF;
    QVERIFY(first && second && first != second);
    QVERIFY(first->isVisible() && second->isVisible());
    QVERIFY(GravadorMensagens::registros().isEmpty());
}

void TstModulo::libExitClearsGlobals()
{
    sync();
    QVERIFY(ModuloPesagemDIF::F_Erro);
    QVERIFY(PesquisasGlobais::F_PesquisaGlobal);
    // Production-line requests get the real box steps from start-up on.
    QVERIFY(dynamic_cast<TEtapasCaixaProducao *>(TEtapasCaixa::atuais().get()));
    QPointer<TDataModule_Library> dm = ModuloPesagemDIF::DataModule_Library.data();
    ModuloPesagemDIF::LibExit();
    QVERIFY(ModuloPesagemDIF::F_Erro.isNull());
    QVERIFY(ModuloPesagemDIF::DataModule_Library.isNull());
    QVERIFY(PesquisasGlobais::F_PesquisaGlobal.isNull());
    QVERIFY(PesquisasGlobais::F_PesquisaGlobal2.isNull());
    QVERIFY(PesquisasGlobais::F_PesquisaGlobal5.isNull());
    QVERIFY(dm.isNull()); // freed, not only forgotten
    QVERIFY(!db::Database::hasAlias("Data_Base"));
    ModuloPesagemDIF::inicializa(); // cleanup() releases again
}

// A label job runs code of the library on its own thread: LibExit waits for it
// however long the printer takes (here its lock is held by a printer that does
// not answer), telling the operator what it waits for. The printer answers once
// the notice shows.
void TstModulo::libExitWaitsForARunningLabelJob()
{
    sync();
    TFixCriticalSection &trava = TFixCriticalSection::travaImpressora();
    trava.lock();
    bool travada = true;
    TGeraEtiquetaTesteira::defineEspera([](std::chrono::milliseconds) {});
    auto restaura = qScopeGuard([&] {
        if (travada)
            trava.unlock();
        TGeraEtiquetaTesteira::aguardaTermino(30000);
        TGeraEtiquetaTesteira::defineEspera({});
    });
    TEtiqueta e;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("ISENTO");
    TGeraEtiquetaTesteira::CriarEtq(e, false);
    QCOMPARE(TGeraEtiquetaTesteira::jobsAtivos(), 1);

    QString aviso;
    QTimer vigia;
    vigia.setInterval(20);
    connect(&vigia, &QTimer::timeout, &vigia, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QProgressDialog *>(w);
            if (travada && d && d->objectName() == QLatin1String("dlgAguardaEtiquetas") && d->isVisible()) {
                aviso = d->labelText();
                trava.unlock();
                travada = false;
            }
        }
    });
    vigia.start();
    ModuloPesagemDIF::LibExit();
    vigia.stop();
    QCOMPARE(aviso, QStringLiteral("Aguardando o término da impressão de 1 etiqueta(s) antes de encerrar o módulo..."));
    QCOMPARE(TGeraEtiquetaTesteira::jobsAtivos(), 0);
    QVERIFY(ModuloPesagemDIF::DataModule_Library.isNull());
    ModuloPesagemDIF::inicializa(); // cleanup() releases again
}

// Before any hand-over, the first statement on "Data_Base" opens the module's own
// connection from the installation settings' [database] group and runs the
// session statements: role, formats, the installation's company.
void TstModulo::ownConnectionBeforeHandOver_data()
{
    QTest::addColumn<QString>("banco"); // "host": the host database's file
    QTest::addColumn<QString>("senhaPapel");
    QTest::addColumn<QString>("erro"); // empty: the connection opens
    QTest::newRow("settings name the plant database") << "host"
                                                      << "CERTA" << QString();
    QTest::newRow("wrong role password") << "host"
                                         << "ERRADA"
                                         << "ORA-01979";
    QTest::newRow("database that cannot open") << "/nao/existe/host.db"
                                               << "CERTA"
                                               << "out of memory|unable to open";
}

void TstModulo::ownConnectionBeforeHandOver()
{
    QFETCH(QString, banco);
    QFETCH(QString, senhaPapel);
    QFETCH(QString, erro);
    fx->exec("INSERT INTO main.HOSTDB_ROLE VALUES ('OKTRA_USER', 'CERTA')");
    QTemporaryDir dir;
    const QString ini = dir.filePath("pesagemdif.ini");
    {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[database]\ndriver=QSQLITE\nname=%1\nrole_password=%2\ndefault_company=5\n")
                    .arg(banco == "host" ? fx->path() : banco, senhaPapel)
                    .toUtf8());
    }
    const QByteArray anterior = qgetenv("PESAGEMDIF_CONFIG");
    qputenv("PESAGEMDIF_CONFIG", ini.toUtf8());
    auto restaura = qScopeGuard([&] { qputenv("PESAGEMDIF_CONFIG", anterior); });
    // The data module reads the installation's company when it is created.
    ModuloPesagemDIF::LibExit();
    ModuloPesagemDIF::inicializa();
    QVERIFY(!db::Database::hasAlias("Data_Base"));

    if (erro.isEmpty()) {
        QCOMPARE(EmpresaSessao(), QVariant(5)); // the after-connect steps ran
        QVERIFY(ModuloPesagemDIF::DataModule_Library->conectadoSozinho());
        QCOMPARE(db::Database::qtConnectionName("Data_Base"), QString("PesagemDIF.Database1"));
        // The host's hand-over replaces the module's own connection.
        sync();
        QCOMPARE(db::Database::qtConnectionName("Data_Base"), fx->qtConnectionName());
        QVERIFY(!QSqlDatabase::contains("PesagemDIF.Database1"));
        QVERIFY(!ModuloPesagemDIF::DataModule_Library->conectadoSozinho());
        return;
    }
    try {
        EmpresaSessao();
        QFAIL("the statement ran without a usable connection");
    } catch (const DbError &e) {
        QVERIFY2(QRegularExpression(erro).match(e.message()).hasMatch(), qPrintable(e.message()));
    }
    // Nothing half open stays behind: the next statement tries again.
    QVERIFY(!db::Database::hasAlias("Data_Base"));
    QVERIFY(!QSqlDatabase::contains("PesagemDIF.Database1"));
    if (banco == "host") {
        qputenv("PESAGEMDIF_DATABASE_ROLE_PASSWORD", "CERTA");
        auto semSenha = qScopeGuard([] { qunsetenv("PESAGEMDIF_DATABASE_ROLE_PASSWORD"); });
        QCOMPARE(EmpresaSessao(), QVariant(5));
    }
}

// Handing the session over again closes the datasets open on "Data_Base": their
// rows belong to the session being left. Datasets of other connections stay.
void TstModulo::dbSyncClosesOpenDatasets()
{
    sync();
    db::Query doModulo(QStringLiteral("data_base"), QStringLiteral("select 1 X from dual"));
    doModulo.open();
    db::Query doHost(QStringLiteral("Host_Session"), QStringLiteral("select 1 X from dual"));
    doHost.open();
    int avisos = 0;
    doModulo.addResetListener([&avisos] { ++avisos; });
    sync();
    QVERIFY(!doModulo.isOpen());
    QCOMPARE(avisos, 1); // its grids and lookups see it close
    QVERIFY(doHost.isOpen());
    doModulo.open(); // and it opens again on the new session
    QCOMPARE(doModulo.fieldByName("X").asFloat(), 1.0);
}

QTEST_MAIN(TstModulo)
#include "tst_modulo.moc"
