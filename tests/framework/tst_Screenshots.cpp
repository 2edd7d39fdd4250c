/*
 * Renders the framework windows one after another and saves each as a PNG named after its class.
 * The target folder is settled once in initTestCase, before janelas fills a database and prepares
 * the windows. They are shown without a modal loop and their queries and labels are set directly,
 * so nothing has to answer or close them. The helper salva does the showing, grabbing and saving,
 * and reads the file back.
 */
#include "HostDbFixture.h"
#include "framework/TF_DetailGrid5.h"
#include "framework/TF_Erro.h"
#include "framework/TF_MensagemPadrao.h"
#include "framework/TF_PesquisaGlobal.h"
#include "framework/TF_PesquisaGlobal2.h"
#include "framework/TF_PesquisaGlobal5.h"
#include "framework/TF_PesquisaGlobal5Report.h"
#include "framework/TF_ProcessarContabilizacaoInconsistencia.h"
#include "framework/TF_Single_Form5.h"
#include "framework/TDBGrid.h"
#include "db/Query.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Pictures of every framework window. scripts/screenshots.sh runs this under Xvfb
// with PESAGEM_SCREENSHOTS_DIR set to docs/screenshots; in the test run they go
// to a temporary folder and are only checked to be real pictures.
class tst_Screenshots : public QObject
{
    Q_OBJECT
    QTemporaryDir m_tmp;
    // Set by initTestCase before salva first uses it. When it points into m_tmp, the pictures are
    // deleted together with the test object.
    QString m_dir;

    // A failed check returns from this helper only, so janelas goes on to the next window while
    // the test counts as failed.
    void salva(QWidget *w, const QString &nome)
    {
        w->show();
        w->activateWindow();
        // Grabbing waits until the window is exposed, and 50 ms more let pending layout and paint
        // events run.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::qWait(50);
        const QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        const QString arq = QDir(m_dir).filePath(nome + QStringLiteral(".png"));
        QVERIFY(p.save(arq));
        // Loads the saved file again. An unreadable file gives a null image of width 0, so this
        // one check catches both a broken and a tiny picture.
        QVERIFY(QImage(arq).width() >= 300);
        w->hide();
    }

private slots:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("PESAGEM_SCREENSHOTS_DIR");
        if (m_dir.isEmpty())
            m_dir = m_tmp.path();
        QDir().mkpath(m_dir);
    }

    void janelas()
    {
        // Declared before the windows and so destroyed after them, which keeps the database there
        // for as long as their queries exist.
        HostDbFixture fx;
        fx.exec(QStringLiteral("CREATE TABLE main.TESTE_PESQ (ID INTEGER, NOME TEXT, ATIVO INTEGER)"));
        fx.exec(QStringLiteral(
            "INSERT INTO main.TESTE_PESQ VALUES (1, 'BOI GORDO', 1), (2, 'VACA', 1), (3, 'NOVILHA', 0)"));
        // Two rows, so that the inconsistency window does not show an empty grid. The fixture
        // already provides this table, unlike TESTE_PESQ.
        fx.exec(QStringLiteral("INSERT INTO OKTRA_FIS.INCONSISTENCIA_CONTABILIZACAO VALUES (1, '2026-03-02 00:00:00', "
                               "'CH1', 'NF', 'DOC-1', 'Conta contabil nao parametrizada'), (1, '2026-03-03 00:00:00', "
                               "'CH2', 'NF', 'DOC-2', 'Centro de custo inativo')"));

        TF_MensagemPadrao m;
        m.lblMsg->setText(QStringLiteral("Impressora sem comunicação.\nVerifique o cabo e tente novamente."));
        // Without these two buttons the picture shows the plain notice, which is closed with OK.
        m.btnSim->hide();
        m.btnNao->hide();
        salva(&m, QStringLiteral("TF_MensagemPadrao"));

        TF_Erro e;
        e.Memo1->setPlainText(QStringLiteral("Registro já cadastrado: chave duplicada (CARCACA_DIF.ID)."));
        salva(&e, QStringLiteral("TF_Erro"));

        TF_ProcessarContabilizacaoInconsistencia c;
        // The window is shown directly, so its query is opened here to fill the grid first.
        c.Q_Inconsistencia->open();
        salva(&c, QStringLiteral("TF_ProcessarContabilizacaoInconsistencia"));

        TF_Single_Form5 s;
        salva(&s, QStringLiteral("TF_Single_Form5"));

        TF_DetailGrid5 d;
        // Puts one field into the client area, which has no content of its own here. Its parent
        // owns it, so it needs no delete.
        auto *edt = new QLineEdit(d.ClientArea);
        edt->setGeometry(10, 10, 200, 24);
        salva(&d, QStringLiteral("TF_DetailGrid5"));

        const QString sql = QStringLiteral("select ID, NOME, ATIVO from TESTE_PESQ");
        TF_PesquisaGlobal p1;
        p1.Query1->setSql(QStringLiteral("select ID, NOME from TESTE_PESQ where upper(NOME) like :WordSearch"));
        salva(&p1, QStringLiteral("TF_PesquisaGlobal"));
        TF_PesquisaGlobal2 p2;
        // The list holds one line per entry and wraps the select as an inner query: SELECT * FROM
        // ( select ID, NOME, ATIVO from TESTE_PESQ ).
        p2.Query1->setSql(QStringList{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")")});
        p2.Query1->open();
        salva(&p2, QStringLiteral("TF_PesquisaGlobal2"));
        TF_PesquisaGlobal5 p5;
        p5.Query1->setSql(QStringList{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")")});
        p5.Query1->open();
        salva(&p5, QStringLiteral("TF_PesquisaGlobal5"));
        TF_PesquisaGlobal5Report pr;
        // The report dialog is given the wrapped form with the alias T, unlike the two before it.
        pr.Query1->setSql(QStringList{QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T ")});
        pr.Query1->open();
        salva(&pr, QStringLiteral("TF_PesquisaGlobal5Report"));
    }
};

QTEST_MAIN(tst_Screenshots)
#include "tst_Screenshots.moc"
