/*
 * Drives the error window and the accounting inconsistency window end to end against a host
 * database fixture. Most tests build a fixture, arm a callback that will read and close the modal
 * window, then call Translate and check what was shown, stored or left in the tables. Text
 * containing the marker CTB_ONLINE goes to the accounting list and its reset; other text goes to
 * the ordinary window, translated when a connection exists. The last two tests come in from
 * elsewhere: an exception thrown in a button handler, and the report printed to PDF and read back
 * as text.
 */
#include "GravadorMensagens.h"
#include "framework/ErrorGuard.h"
#include "HostDbFixture.h"
#include "framework/MessageService.h"
#include "ModalHelper.h"
#include "framework/RelatorioInconsistencia.h"
#include "framework/TDBGrid.h"
#include "framework/TF_Erro.h"
#include "framework/TF_ProcessarContabilizacaoInconsistencia.h"
#include "base/PesagemError.h"
#include "db/Query.h"
#include "db/SqlTrace.h"

#include <QClipboard>
#include <QSqlDriver>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, if there is one. stagePendentes stays outside the slots section so that it is not run
// as a test.
class tst_Erro : public QObject
{
    Q_OBJECT

    void stagePendentes(HostDbFixture &fx, int n, const QString &extra = {})
    {
        // The day is 10 + i % 18, so it stays between 10 and 27: two digits and valid in March for
        // whatever n. Row 1 gets day 11, CH1 and DOC-1; row 18 wraps back to day 10. Dates
        // therefore repeat after 18 rows while CHAVE and DOCUMENTO stay distinct. extra is pasted
        // inside the quoted SQL text, so it must hold no single quote.
        for (int i = 1; i <= n; ++i)
            fx.exec(QStringLiteral("INSERT INTO OKTRA_FIS.INCONSISTENCIA_PENDENTE (CODIGO_EMPRESA, DATA, CHAVE, "
                                   "ESPECIE, DOCUMENTO, DESCRICAO_ERRO) VALUES (1, '2026-03-%1 00:00:00', "
                                   "'CH%2', 'NF', 'DOC-%2', 'Conta contabil nao parametrizada %2%3')")
                        .arg(10 + i % 18)
                        .arg(i)
                        .arg(extra));
    }

private slots:
    // Runs before every test function and every data row. The recorded messages and the responder
    // are static state, so without this a test could see what an earlier one left behind.
    void init()
    {
        GravadorMensagens::limpa();
        MessageService::clearResponder();
    }

    void ordinaryErrorShowsTranslationAndCopiesTechnicalText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("translated") << "UNIQUE constraint failed: CARCACA_DIF.ID"
                                    << "Registro já cadastrado: chave duplicada (CARCACA_DIF.ID).";
        // A lone line feed in the raw text is expected as CR LF in the displayed text, while the
        // technical text keeps the original break.
        QTest::newRow("several lines") << "Falha ao gravar\nLinha dois"
                                       << "Falha ao gravar\r\nLinha dois";
        QTest::newRow("ends with line break") << "Falha final\n"
                                              << "Falha final\r\n";
        // The accounting marker is matched with case: this row must open the ordinary window,
        // whereas CTB_ONLINE in capitals opens the list.
        QTest::newRow("lower-case marker is ordinary") << "erro ctb_online na conta"
                                                       << "erro ctb_online na conta";
    }
    void ordinaryErrorShowsTranslationAndCopiesTechnicalText()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        HostDbFixture fx;
        TF_Erro erro;
        QString memo;
        // Armed before Translate, because the window is read and closed from this callback while
        // Translate is showing it. The copy must come before the click on SpeedButton1, which
        // closes the window.
        quandoModal<TF_Erro>([&](TF_Erro *w) {
            memo = w->Memo1->toPlainText();
            w->Copiarinformaestcnicas1Click();
            QTest::mouseClick(w->SpeedButton1, Qt::LeftButton);
        });
        erro.Translate(nullptr, raw);
        QCOMPARE(erro.textoExibido(), shown);
        // QPlainTextEdit returns its text with plain line feeds, so the expected text is converted
        // before comparing. textoExibido keeps the CR LF form.
        QCOMPARE(memo, QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(erro.sMensagemTecnica, raw);
        const QString esperado = QStringLiteral("****** Mensagem Exibida ******\r\n") + shown +
                                 QStringLiteral("\r\n\r\n****** Mensagem Técnica ******\r\n") + raw +
                                 QStringLiteral("\r\n");
        QCOMPARE(QApplication::clipboard()->text(), esperado);
        // One empty line before the second header, two when the message ends with a break.
        const int vazias = shown.endsWith(QStringLiteral("\r\n")) ? 2 : 1;
        // The breaks before the second header are counted from both sides. For "Falha final\r\n"
        // the message's own break plus the two separators make three in a row, that is two empty
        // lines: three must be found here and four must not. A message without a final break gives
        // two and not three.
        QVERIFY(esperado.contains(QStringLiteral("\r\n").repeated(vazias + 1) + QStringLiteral("******")));
        QVERIFY(!esperado.contains(QStringLiteral("\r\n").repeated(vazias + 2) + QStringLiteral("******")));
    }

    void secondErrorReplacesTheFirst()
    {
        HostDbFixture fx;
        TF_Erro erro;
        quandoModal<TF_Erro>([](TF_Erro *w) { w->SpeedButton1Click(); });
        erro.Translate(nullptr, QStringLiteral("primeiro"));
        // The same TF_Erro object is shown again, this time closed with the Return key, so the
        // keyboard way out is exercised as well as the button.
        quandoModal<TF_Erro>([](TF_Erro *w) { QTest::keyClick(w, Qt::Key_Return); });
        erro.Translate(nullptr, QStringLiteral("segundo"));
        QCOMPARE(erro.sMensagemTecnica, QStringLiteral("segundo"));
        QCOMPARE(erro.Memo1->toPlainText(), QStringLiteral("segundo"));
    }

    void unreachableTranslationShowsRawText()
    {
        // No connection under "Data_Base": the raw text, in the same window.
        TF_Erro erro;
        QString memo;
        quandoModal<TF_Erro>([&](TF_Erro *w) {
            memo = w->Memo1->toPlainText();
            w->SpeedButton1Click();
        });
        erro.Translate(nullptr, QStringLiteral("ORA-03113: end-of-file on communication channel"));
        QCOMPARE(memo, QStringLiteral("ORA-03113: end-of-file on communication channel"));
    }

    // The translation's answer is what the operator sees, even when it is empty:
    // the raw text is only behind "Copiar informações técnicas".
    void emptyTranslationIsShown_data()
    {
        QTest::addColumn<bool>("nula");
        QTest::newRow("translation is null") << true;
        QTest::newRow("translation is an empty text") << false;
    }
    void emptyTranslationIsShown()
    {
        QFETCH(bool, nula);
        // handle() returns a QVariant that holds a sqlite3 pointer, so constData() is the address
        // of that pointer and needs one more dereference.
        HostDbFixture fx;
        // The host's translation function, answering with nothing on this connection.
        auto *handle = *static_cast<sqlite3 *const *>(fx.db().driver()->handle().constData());
        // SQLite replaces a function registered with the same name, argument count and encoding.
        // The callback must be a plain function pointer, so the lambda cannot capture nula; the
        // flag travels as the user data pointer instead, non-null for a null answer and null for
        // an empty text.
        QCOMPARE(sqlite3_create_function_v2(
                     handle, "OKTRA__PKG_ERRO__MENSAGEM_ERRO", 1, SQLITE_UTF8, reinterpret_cast<void *>(nula ? 1 : 0),
                     [](sqlite3_context *c, int, sqlite3_value **) {
                         if (sqlite3_user_data(c))
                             sqlite3_result_null(c);
                         else
                             sqlite3_result_text(c, "", 0, SQLITE_STATIC);
                     },
                     nullptr, nullptr, nullptr),
                 SQLITE_OK);
        TF_Erro erro;
        // The starting text differs from the expected empty one, so a window that never opened
        // cannot pass for one that showed nothing.
        QString memo = QStringLiteral("<not shown>");
        quandoModal<TF_Erro>([&](TF_Erro *w) {
            memo = w->Memo1->toPlainText();
            w->SpeedButton1Click();
        });
        erro.Translate(nullptr, QStringLiteral("ORA-00600: internal error code"));
        QCOMPARE(memo, QString());
        QCOMPARE(erro.textoExibido(), QString());
        QCOMPARE(erro.sMensagemTecnica, QStringLiteral("ORA-00600: internal error code"));
    }

    void accountingErrorListsAndResets()
    {
        HostDbFixture fx;
        stagePendentes(fx, 3);
        TF_Erro erro;
        // Set beforehand to prove that the accounting path leaves the technical text of the
        // previous ordinary error untouched.
        erro.sMensagemTecnica = QStringLiteral("anterior");
        // Starts at -1 so that a list that never opened is told apart from one with zero rows.
        int linhas = -1;
        QString total;
        quandoModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia *w) {
            linhas = w->grdInconsistencia->model()->rowCount();
            total = w->lblTotal->text();
            QCOMPARE(w->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
            QTest::keyClick(w, Qt::Key_Escape);
        });
        erro.Translate(nullptr, QStringLiteral("ORA-20000: CTB_ONLINE - lançamento recusado"));
        QCOMPARE(linhas, 3);
        QCOMPARE(total, QStringLiteral("Total:3"));
        // Both tables must be empty once Translate returns: the pending rows have been taken into
        // the list, and closing the list has cleared it.
        QCOMPARE(fx.count(QStringLiteral("OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
        QCOMPARE(fx.count(QStringLiteral("OKTRA_FIS.INCONSISTENCIA_PENDENTE")), 0);
        QCOMPARE(erro.sMensagemTecnica, QStringLiteral("anterior"));
        QVERIFY(!erro.isVisible());
    }

    void accountingErrorWithNothingShowsNothingAndResets()
    {
        HostDbFixture fx;
        // Nothing pending: grava records nothing, so the list stays empty; the
        // reset must run all the same. It leaves no row to look at, so this
        // program's own statement trace shows it ran, after the recording.
        const int antes = int(db::SqlTrace::readStatements(db::SqlTrace::logFile()).size());
        TF_Erro erro;
        bool janela = false;
        // Waits for a QWidget rather than a specific form, so either window appearing would set
        // janela.
        QTimer *t = quandoModal<QWidget>([&](QWidget *w) {
            janela = true;
            w->close();
        });
        erro.Translate(nullptr, QStringLiteral("CTB_ONLINE"));
        // Gives a late window the chance to show up before the watcher is removed. The timer must
        // then be deleted, since its callback refers to locals of this test and would otherwise
        // still be waiting for a later test's window.
        QCoreApplication::processEvents();
        delete t;
        QVERIFY(!janela);
        QCOMPARE(fx.count(QStringLiteral("OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
        // Skips the statements traced before Translate, including those of the fixture. Checking
        // the first and the last entry fixes the order, recording before reset; last() also relies
        // on the count just above leaving no entry in the trace.
        const QStringList depois = db::SqlTrace::readStatements(db::SqlTrace::logFile()).mid(antes);
        QVERIFY2(!depois.isEmpty(), "no statement traced");
        QCOMPARE(depois.first(),
                 QStringLiteral("BEGIN  OKTRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
        QCOMPARE(depois.last(), QStringLiteral("BEGIN  OKTRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
                                               "  DELETE OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    }

    void errorsEscapingHandlersReachTranslate()
    {
        HostDbFixture fx;
        TF_Erro erro;
        erro.instalaComoTratador();
        QString memo;
        quandoModal<TF_Erro>([&](TF_Erro *w) {
            memo = w->Memo1->toPlainText();
            w->SpeedButton1Click();
        });
        QToolButton botao;
        // ErrorGuard::slot wraps the handler so that the exception is caught there and passed to
        // the installed handler instead of travelling through Qt's signal delivery. click() runs
        // the slot directly, so memo is already filled when it returns.
        QObject::connect(&botao, &QToolButton::clicked, &botao, ErrorGuard::slot(&botao, [] {
            throw DbError(QStringLiteral("FOREIGN KEY constraint failed"));
        }));
        botao.click();
        QCOMPARE(memo, QStringLiteral("Registro relacionado não encontrado ou em uso por outro cadastro."));
        // The installed handler leads to erro, a local object, so it is removed before erro is
        // destroyed.
        ErrorGuard::setHandler({});
    }

    void reportRendersToPdf()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        HostDbFixture fx;
        // Seventy rows with long descriptions are enough to spill over onto a second page, which
        // the check for "Pag.: 2" needs.
        stagePendentes(fx, 70,
                       QStringLiteral(" - descricao longa que ocupa mais de uma linha no relatorio "
                                      "impresso porque passa da largura da coluna de descricao"));
        // Translate is not called here, so the rows are copied by hand into the table that the
        // list reads. SELECT * depends on both tables having their columns in the same order.
        fx.exec(QStringLiteral("INSERT INTO OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO SELECT * FROM "
                               "OKTRA_FIS.INCONSISTENCIA_PENDENTE"));
        TF_ProcessarContabilizacaoInconsistencia w;
        w.Q_Inconsistencia->open();
        QCOMPARE(w.Q_Inconsistencia->recordCount(), 70);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        w.imprime(&printer);
        QProcess p;
        // The -layout option keeps the columns side by side as printed, and the final "-" sends
        // the text to standard output, where it is read after the process ends.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(texto.contains(QStringLiteral("Relação Inconsistências Contabilização")), qPrintable(texto.left(500)));
        QVERIFY(texto.contains(QStringLiteral("Empresa:")));
        QVERIFY(texto.contains(QStringLiteral("Período:")));
        QVERIFY(texto.contains(w.sEmpresaContabil));
        QVERIFY(texto.contains(w.sPeriodoContabil));
        for (const char *h : {"Espécie", "Documento", "Descrição", "Data", "Chave"})
            QVERIFY2(texto.contains(QString::fromUtf8(h)), h);
        // The trailing space keeps DOC-10 to DOC-19 from satisfying the check for the first row.
        // DOC-70 then shows that printing reached the last one.
        QVERIFY(texto.contains(QStringLiteral("DOC-1 ")));
        QVERIFY(texto.contains(QStringLiteral("DOC-70")));
        QVERIFY(texto.contains(QStringLiteral("Oktra - Sistemas Corporativos - RB")));
        QVERIFY(texto.contains(QStringLiteral("Emissão:")));
        QVERIFY(texto.contains(QStringLiteral("Pag.: 1")));
        QVERIFY(texto.contains(QStringLiteral("Pag.: 2")));
        // The whole description is printed, not the 250 characters of the grid.
        QVERIFY(texto.contains(QStringLiteral("coluna de")));
    }
};

// Supplies main() with the application object that the windows and the clipboard need. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(tst_Erro)
#include "tst_Erro.moc"
