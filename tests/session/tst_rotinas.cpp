// The shared routines on a real host database.
#include "HostDbFixture.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "session/RotinasSessao.h"
#include "session/TDataModule_Library.h"

#include <QtTest>

// Exercises the session routines through their public functions against a host database. Qt Test
// calls init and cleanup around every test and every data row, so each runs on its own
// HostDbFixture. A slot named with _data fills the table that its partner reads one row at a time
// with QFETCH. Tests prepare rows or the clock through fx and then call routines that take no
// connection argument, so the fixture has to exist first. The connection and translation tests
// also build a TDataModule_Library, and they change process-wide state, an environment variable
// and a file, which they remove again.
class TstRotinas : public QObject
{
    Q_OBJECT
private slots:
    void init() { fx = new HostDbFixture(false); }
    void cleanup()
    {
        // Qt Test calls cleanup after a failed check too, because QVERIFY and QCOMPARE merely
        // return from the slot.
        delete fx;
        fx = nullptr;
    }

    void dataServidorIsServerClock();
    void nomeEmpresa_data();
    void nomeEmpresa();
    void proximoSequencial();
    void proximoSequencialUnknown_data();
    void proximoSequencialUnknown();
    void buscaDescricao();
    void nomeTerminal_data();
    void nomeTerminal();
    void registroModificado();
    void hexParaTexto_data();
    void hexParaTexto();
    void sincronizaSessaoBDE();
    void usuarioEEmpresa();
    void afterConnectRunsSessionStatements();
    void componentTexts_data();
    void componentTexts();

private:
    HostDbFixture *fx = nullptr;
};

void TstRotinas::dataServidorIsServerClock()
{
    // A server whose clock runs five hours ahead of the station's: the server's time.
    fx->deslocaRelogioServidor(5 * 3600);
    // One second of slack on both sides: a server time cut to whole seconds may lie up to 999 ms
    // behind the station's clock.
    const QDateTime before = QDateTime::currentDateTime().addSecs(5 * 3600 - 1);
    const QDateTime server = DataServidor();
    QVERIFY(server.isValid());
    QVERIFY2(server >= before && server <= QDateTime::currentDateTime().addSecs(5 * 3600 + 1),
             qPrintable(server.toString(Qt::ISODate)));
    // Noon is exactly half a day, which a double holds without rounding, so the round trip can be
    // compared for equality.
    QCOMPARE(DiasEmDataHora(DataHoraEmDias(QDateTime(QDate(2024, 5, 31), QTime(12, 0)))),
             QDateTime(QDate(2024, 5, 31), QTime(12, 0)));
    // Day 0 is 30 December 1899, so the 31st is day 1 and six o'clock adds a quarter: 1.25.
    QCOMPARE(DataHoraEmDias(QDateTime(QDate(1899, 12, 31), QTime(6, 0))), 1.25);
}

void TstRotinas::nomeEmpresa_data()
{
    QTest::addColumn<double>("codigo");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("zero is every company") << 0.0 << "<Todas>";
    QTest::newRow("negative is every company") << -1.0 << "<Todas>";
    // Only the letters a to z are raised: "Frigorífico" becomes "FRIGORíFICO", with the í left
    // small.
    QTest::newRow("accented small letters keep their case") << 7.0 << "FRIGORíFICO SãO JOãO LTDA";
    // A code without a row gives an empty name, not an error.
    QTest::newRow("no such company") << 999.0 << "";
}

void TstRotinas::nomeEmpresa()
{
    QFETCH(double, codigo);
    QFETCH(QString, esperado);
    fx->exec("INSERT INTO OKTRA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (7, 'Frigorífico São João Ltda')");
    QCOMPARE(NomeEmpresa(codigo), esperado);
}

void TstRotinas::proximoSequencial()
{
    const double a = ProximoSequencial("  OKTRA_PEC.SQ_CARCACA_PESAGEM ");
    const double b = ProximoSequencial("OKTRA_PEC.SQ_CARCACA_PESAGEM");
    // The second call is one above the first only if the blanks around the first name were trimmed
    // and both reached the same sequence. Comparing the two avoids assuming a start value.
    QCOMPARE(b, a + 1);
}

void TstRotinas::proximoSequencialUnknown_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("unknown sequence, trimmed in the message") << " OKTRA_PEC.SQ_NAO_EXISTE "
                                                              << "Sequence OKTRA_PEC.SQ_NAO_EXISTE não existe!";
    QTest::newRow("not even a name") << "1"
                                     << "Sequence 1 não existe!";
}

void TstRotinas::proximoSequencialUnknown()
{
    QFETCH(QString, nome);
    QFETCH(QString, mensagem);
    try {
        ProximoSequencial(nome);
        // Reached only when the call returns normally; without it, a missing error would pass the
        // test.
        QFAIL("no error");
    } catch (const PesagemError &e) {
        // Only PesagemError is caught, so an exception of an unrelated type fails the test instead
        // of being compared.
        QCOMPARE(e.message(), mensagem);
    }
}

void TstRotinas::buscaDescricao()
{
    fx->exec("INSERT INTO OKTRA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (7, 'Sete')");
    QCOMPARE(BuscaDescricao("OKTRA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", 7).toString(), QString("Sete"));
    // No matching row is reported as a null QVariant, which a caller can tell apart from a found
    // text.
    QVERIFY(BuscaDescricao("OKTRA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", 9).isNull());
    // A key with a quote is a value, never part of the statement.
    QVERIFY(BuscaDescricao("OKTRA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "7' or '1'='1").isNull());
    // The table argument may carry an alias, and the fifth argument is a further condition: 7 > 0
    // keeps the row, while 7 > 7 in the next check drops it.
    QCOMPARE(BuscaDescricao("OKTRA_FIS.EMPRESA E", "E.RAZAO_SOCIAL", "E.CODIGO_EMPRESA", 7, "E.CODIGO_EMPRESA > 0")
                 .toString(),
             QString("Sete"));
    QVERIFY(BuscaDescricao("OKTRA_FIS.EMPRESA E", "E.RAZAO_SOCIAL", "E.CODIGO_EMPRESA", 7, "E.CODIGO_EMPRESA > 7")
                .isNull());
}

void TstRotinas::nomeTerminal_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("unset") << "" << false << "BALANCA-DIF-01";
    QTest::newRow("empty") << "" << true << "BALANCA-DIF-01";
    QTest::newRow("Console") << "Console" << true << "BALANCA-DIF-01";
    // The comparison with "Console" is case-sensitive, so this spelling counts as a real client
    // name and is only raised to capitals.
    QTest::newRow("console in small letters is a client") << "console" << true << "CONSOLE";
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << true << "BALANCA-DIF-01";
    QTest::newRow("two characters") << "AB" << true << "BALANCA-DIF-01";
    // Length is judged without the outer blanks: four characters here, but only two that count, so
    // the machine name is used.
    QTest::newRow("two characters between blanks") << " AB " << true << "BALANCA-DIF-01";
    QTest::newRow("question mark") << "TC?0042" << true << "BALANCA-DIF-01";
    QTest::newRow("y with diaeresis") << QString("TC%10042").arg(QChar(0xFF)) << true << "BALANCA-DIF-01";
    QTest::newRow("client name") << "tc-0042" << true << "TC-0042";
    // Blanks are ignored for the length check only; the name returned still has them.
    QTest::newRow("client name keeps its blanks") << " tc-0042 " << true << " TC-0042 ";
}

void TstRotinas::nomeTerminal()
{
    QFETCH(QString, client);
    QFETCH(bool, set);
    QFETCH(QString, esperado);
    // Rows that fall back write the 14 characters BALANCA-DIF-01, and the replace adds the dash
    // that makes 15. That is the 21-character machine name in capitals, cut after 15 characters.
    // Client names do not contain that text and are compared as written.
    QCOMPARE(NomeTerminalDe(client, set, "balanca-dif-01-sala-2"),
             esperado.left(esperado == "BALANCA-DIF-01" ? 15 : 99).replace("BALANCA-DIF-01", "BALANCA-DIF-01-"));
}

void TstRotinas::registroModificado()
{
    fx->exec("CREATE TABLE OKTRA.T_MOD (ID NUMBER, NOME VARCHAR2(10))");
    fx->exec("INSERT INTO OKTRA.T_MOD VALUES (1, 'um')");
    QVERIFY(!RegistroModificado(nullptr));
    db::Query q("Data_Base", "select ID, NOME from OKTRA.T_MOD");
    QVERIFY(!RegistroModificado(&q)); // closed
    q.setCachedUpdates(true);
    q.open();
    QVERIFY(!RegistroModificado(&q));
    q.edit();
    // A changed value counts before any post; the dataset is still in edit state here.
    q.fieldByName("NOME").setAsString("outro");
    QVERIFY(RegistroModificado(&q));
    // The state alone does not decide: the row is still being edited, but its values equal the old
    // ones again.
    q.fieldByName("NOME").setAsString("um"); // typed back
    QVERIFY(!RegistroModificado(&q));
    q.cancel();
    q.append();
    QVERIFY(!RegistroModificado(&q)); // inserting, all null
    q.fieldByName("ID").setAsFloat(2);
    QVERIFY(RegistroModificado(&q));
    q.cancel();
    // An open dataset without rows has no record to compare and must answer false.
    db::Query empty("Data_Base", "select ID from OKTRA.T_MOD where 1 = 0");
    empty.open();
    QVERIFY(!RegistroModificado(&empty));
}

void TstRotinas::hexParaTexto_data()
{
    QTest::addColumn<QByteArray>("hex");
    QTest::addColumn<QString>("esperado");
    // Each character is two bytes with the low one first: 41 00 is U+0041 and 42 00 is U+0042.
    QTest::newRow("A and B") << QByteArray("41004200") << "AB";
    QTest::newRow("small hex digits") << QByteArray("e300") << QString::fromUtf8("ã");
    // Three digits hold one full pair, 41, which is only half a character, so nothing is left.
    QTest::newRow("one byte dropped") << QByteArray("414") << "";
    QTest::newRow("empty") << QByteArray() << "";
    // 41 00 gives A; the lone 42 has no high byte and is dropped.
    QTest::newRow("odd byte dropped") << QByteArray("410042") << "A";
    // The length comes from the input, four bytes, and not from where decoding stopped. The bytes
    // from ZZ on are zero, so a null character follows the A.
    QTest::newRow("stops at a non-hex pair") << QByteArray("4100ZZ00") << QString("A") + QChar(0);
}

void TstRotinas::hexParaTexto()
{
    QFETCH(QByteArray, hex);
    QFETCH(QString, esperado);
    QCOMPARE(HexParaTexto(hex), esperado);
}

void TstRotinas::sincronizaSessaoBDE()
{
    QCOMPARE(SincronizaSessaoBDE(), QString());
    // The rows cover a plain value, differing C_VALUE and N_VALUE, a prefix in mid-name, a null
    // value and a prefix in small letters.
    fx->exec("INSERT INTO OKTRA.OKTRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES "
             "('*BDE*LANGUAGE', '2', 2), ('*BDE*DEFAULT COMPANY', '5', 1), ('HOST*BDE*X', 'h', 0), "
             "('*BDE*VAZIO', NULL, 3), ('*bde*MINUSCULO', 'm', 4)");
    // The prefix is cut off, lines come in name order rather than insertion order, and the text is
    // C_VALUE: company gives 5, not the 1 in N_VALUE. A null value leaves nothing after the equals
    // sign.
    QCOMPARE(SincronizaSessaoBDE(), QString("DEFAULT COMPANY=5\r\nLANGUAGE=2\r\nVAZIO=\r\n"));
    QCOMPARE(fx->count("OKTRA.OKTRA_SESSION WHERE NAME LIKE '*BDE*%'"), 0);
    // HOST*BDE*X does not begin with the prefix and *bde*MINUSCULO differs in case, so both
    // remain.
    QCOMPARE(fx->count("OKTRA.OKTRA_SESSION"), 2); // the host's own rows stay
    // Reading consumes the rows, so a second call finds nothing.
    QCOMPARE(SincronizaSessaoBDE(), QString());
}

void TstRotinas::usuarioEEmpresa()
{
    QCOMPARE(UsuarioBanco(), QString("OKTRA"));
    QCOMPARE(EmpresaSessao(), QVariant(1));
}

void TstRotinas::afterConnectRunsSessionStatements()
{
    TDataModule_Library dm;
    dm.setParams({"LANGUAGE=3", "DEFAULT COMPANY=5"});
    dm.Database1AfterConnect();
    QCOMPARE(EmpresaSessao(), QVariant(5));
    dm.setParams({"DEFAULT COMPANY=x"});
    dm.Database1AfterConnect();
    // A company that is not a number ends as 1, replacing the 5 set before.
    QCOMPARE(EmpresaSessao(), QVariant(1));
    // A wrong role password stops the remaining statements.
    fx->exec("INSERT INTO main.HOSTDB_ROLE VALUES ('OKTRA_USER', 'CERTA')");
    qputenv("PESAGEMDIF_DATABASE_ROLE_PASSWORD", "ERRADA");
    dm.setParams({"DEFAULT COMPANY=9"});
    // The role comes before the company statement, so the error leaves company 1 in place instead
    // of 9.
    QVERIFY_THROWS_EXCEPTION(DbError, dm.Database1AfterConnect());
    QCOMPARE(EmpresaSessao(), QVariant(1));
    qputenv("PESAGEMDIF_DATABASE_ROLE_PASSWORD", "CERTA");
    // The same object succeeds after the variable changes, so the password is read at each call
    // and the parameters survive the failure.
    dm.Database1AfterConnect();
    QCOMPARE(EmpresaSessao(), QVariant(9));
    qunsetenv("PESAGEMDIF_DATABASE_ROLE_PASSWORD");
}

void TstRotinas::componentTexts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("text");
    QTest::newRow("no file: built-in texts") << QString() << false << "Filter";
    QTest::newRow("second language of the file")
        << "[Languages]\nCount=2\n0=English\n1=Portuguese\n[English]\nFiltro=Filter\n[Portuguese]\nFiltro=Filtrar\n"
        << true << "Filtrar";
    // The row above picks index 1 from two languages; with Count=1 that index does not exist and
    // index 0 is used.
    QTest::newRow("one language: index clamped to it")
        << "[Languages]\nCount=1\n0=Espanol\n[Espanol]\nFiltro=Filtrar por\n"
        << true << "Filtrar por";
}

void TstRotinas::componentTexts()
{
    QFETCH(QString, file);
    QFETCH(bool, active);
    QFETCH(QString, text);
    // The file lives beside the host program's executable (here: the test's).
    const QString path = QCoreApplication::applicationDirPath() + "/traducaodevexpress.ini";
    QFile::remove(path);
    // Only a null QString means no file; the other rows write theirs, and f closes at the end of
    // the block, before the module reads it.
    if (!file.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file.toUtf8());
    }
    TDataModule_Library dm;
    // Deleted before the checks, so they pass only if the constructor has already loaded the
    // texts.
    QFile::remove(path);
    QCOMPARE(dm.localizadorAtivo(), active);
    QCOMPARE(dm.textoComponente("Filtro", "Filter"), text);
}

QTEST_MAIN(TstRotinas)
#include "tst_rotinas.moc"
