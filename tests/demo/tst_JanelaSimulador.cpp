// The demo line as a person plays it: the host program in process with
// --demo-line (the real module, a new demo-plant database, the scale and reader
// simulators on real pseudo-terminals, the service simulator over HTTPS and the
// printer capture), the DIF screen and the line's window beside it. The test
// presses the window's buttons as a person would and checks what the station
// did: the half read and weighed once, its label captured and listed, the
// scale's plug pulled (the screen says the scale is not communicating) and put
// back (the next half weighs), and everything stopped when the screen closes.
#include "HostDb.h"
#include "HostProgram.h"
#include "JanelaSimulador.h"
#include "labelpreview/LabelPreviewView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

QWidget *janelaVisivel(const QString &nome)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == nome)
            return w;
    return nullptr;
}

template <typename T> T *em(const QString &janela, const QString &nome)
{
    QWidget *w = janelaVisivel(janela);
    return w ? w->findChild<T *>(nome) : nullptr;
}

// Steps played while the host's event loop runs: each waits for its condition
// (polled), then acts. The first step that times out ends the run: the boxes
// left open are dismissed and the screen closed until the host returns, so a
// box nobody expected shows as a failure, never as a run that waits for ever.
// A step counts as done before it acts: an action that opens a box of its own
// (a nested event loop) is not played again from inside that box.
class Roteiro : public QObject
{
public:
    struct Passo {
        QString nome;
        std::function<bool()> pronto;
        std::function<void()> age;
    };
    QList<Passo> passos;
    QString falha;
    int feitos = 0;

    void comeca()
    {
        m_relogio.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { avanca(); });
        m_timer.start(50);
    }
    void para() { m_timer.stop(); }

private:
    void avanca()
    {
        if (!falha.isEmpty()) {
            desiste();
            return;
        }
        if (feitos >= passos.size()) {
            m_timer.stop();
            return;
        }
        const Passo &p = passos[feitos];
        if (p.pronto && !p.pronto()) {
            if (m_relogio.elapsed() > 30000) {
                auto *status = em<QLabel>(QStringLiteral("F_PesagemDIF"), QStringLiteral("lblMensagem"));
                falha = QStringLiteral("timed out waiting: %1 (status line: \"%2\")")
                            .arg(p.nome, status ? status->text() : QStringLiteral("no screen"));
                if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    falha += QStringLiteral(", message box: ") + caixa->text();
                desiste();
            }
            return;
        }
        ++feitos;
        m_relogio.start();
        if (p.age)
            p.age();
    }
    // Every open box dismissed (its loop returns), then the screen closed.
    static void desiste()
    {
        for (int i = 0; i < 8; ++i) {
            auto *caixa = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!caixa)
                break;
            caixa->reject();
        }
        if (QWidget *t = janelaVisivel(QStringLiteral("F_PesagemDIF")))
            t->close();
    }
    QTimer m_timer;
    QElapsedTimer m_relogio;
};

void clica(const QString &janela, const QString &botao)
{
    if (auto *b = em<QAbstractButton>(janela, botao))
        b->click();
}

int contagem(const QString &select)
{
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("ERP"), false));
    return q.exec(select) && q.next() ? q.value(0).toInt() : -1;
}

// Under scripts/screenshots.sh (a real X server): the DIF screen and the demo
// line's window side by side, as a person sees them, for the README.
void fotografa()
{
    const QString pasta = qEnvironmentVariable("PESAGEM_SCREENSHOTS_DIR");
    QWidget *tela = janelaVisivel(QStringLiteral("F_PesagemDIF"));
    QWidget *janela = janelaVisivel(QStringLiteral("JanelaSimulador"));
    if (pasta.isEmpty() || !tela || !janela)
        return;
    const QPixmap a = tela->grab();
    const QPixmap b = janela->grab();
    QPixmap lado(a.width() + 8 + b.width(), qMax(a.height(), b.height()));
    lado.fill(Qt::white);
    QPainter p(&lado);
    p.drawPixmap(0, 0, a);
    p.drawPixmap(a.width() + 8, 0, b);
    p.end();
    lado.save(QDir(pasta).filePath(QStringLiteral("LinhaDemo.png")));
}

} // namespace

class TstJanelaSimulador : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pessoaPesaUmaMeiaCarcacaPelaJanela();

private:
    // PORT.INI and the line's folder go to a temporary folder of this test's own,
    // removed at the end.
    QTemporaryDir m_tmp;
    QByteArray m_tmpAntes;
};

void TstJanelaSimulador::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_tmpAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
}

void TstJanelaSimulador::cleanupTestCase()
{
    if (m_tmpAntes.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_tmpAntes);
}

void TstJanelaSimulador::pessoaPesaUmaMeiaCarcacaPelaJanela()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    HostOptions o;
    o.dbPath = dir.filePath(QStringLiteral("planta.db"));
    o.create = true;
    o.modulePath = QStringLiteral(PESAGEM_MODULE);
    o.scalesim = QStringLiteral(PESAGEM_SCALESIM);
    o.readersim = QStringLiteral(PESAGEM_READERSIM);
    o.demoLine = true;
    o.terminal = QStringLiteral("ESTACAO-DEMO");

    const QString J = QStringLiteral("JanelaSimulador");
    const QString T = QStringLiteral("F_PesagemDIF");
    // Halves weighed at the DIF (both halves of a carcass share its record).
    const QString pesagens =
        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN PESO_BANDA1_SAIDA > 0 THEN 1 ELSE 0 END + "
                       "CASE WHEN PESO_BANDA2_SAIDA > 0 THEN 1 ELSE 0 END), 0) FROM OKTRA_PEC.REGISTRO_ABATE_DIF");
    int antes = -1;
    QString cracha;
    QString textoEtiqueta;
    QString textoCaboPuxado;
    QString pastaMostrada;

    Roteiro r;
    r.passos = {
        {QStringLiteral("the screen and the line's window"),
         [&] { return janelaVisivel(J) && em<QAbstractButton>(T, QStringLiteral("btnIniciarPesagem")); },
         [&] {
             antes = contagem(pesagens);
             if (auto *l = em<QLabel>(J, QStringLiteral("lbPastaEtiquetas")))
                 pastaMostrada = l->text();
             // The screen may start weighing by itself; the button then offers to stop.
             auto *b = em<QAbstractButton>(T, QStringLiteral("btnIniciarPesagem"));
             if (!b->text().contains(QStringLiteral("Parar")))
                 b->click();
         }},
        {QStringLiteral("the weighing started"),
         [&] {
             auto *b = em<QAbstractButton>(T, QStringLiteral("btnIniciarPesagem"));
             return b && b->text().contains(QStringLiteral("Parar"));
         },
         [&] { clica(J, QStringLiteral("btLerProximo")); }},
        {QStringLiteral("the next half accepted"),
         [&] {
             auto *l = em<QLabel>(T, QStringLiteral("lblMensagem"));
             return l && l->text().startsWith(QStringLiteral("Aguardando Pesagem"));
         },
         [&] {
             em<QDoubleSpinBox>(J, QStringLiteral("spPeso"))->setValue(131.5);
             clica(J, QStringLiteral("btPendurar"));
         }},
        {QStringLiteral("the weighing registered"), [&] { return contagem(pesagens) == antes + 1; },
         [&] { clica(J, QStringLiteral("btEsvaziar")); }},
        {QStringLiteral("the label listed"),
         [&] {
             auto *l = em<QListWidget>(J, QStringLiteral("lsEtiquetas"));
             auto *m = em<QPlainTextEdit>(J, QStringLiteral("mmEtiqueta"));
             auto *imagem = em<labelpreview::LabelPreviewView>(J, QStringLiteral("vwEtiqueta")); // as it prints
             return l && l->count() == 1 && m && !m->toPlainText().isEmpty() && imagem && imagem->preview().ok() &&
                    imagem->preview().unknownCommands.isEmpty();
         },
         [&] {
             textoEtiqueta = em<QPlainTextEdit>(J, QStringLiteral("mmEtiqueta"))->toPlainText();
             clica(J, QStringLiteral("btCaboBalanca"));
             textoCaboPuxado = em<QPushButton>(J, QStringLiteral("btCaboBalanca"))->text();
         }},
        {QStringLiteral("the scale shown without communication"),
         [&] {
             auto *l = em<QLabel>(T, QStringLiteral("lblMensagem"));
             return l && l->text().startsWith(QStringLiteral("Balança sem comunicação"));
         },
         [&] { clica(J, QStringLiteral("btCaboBalanca")); }},
        {QStringLiteral("the scale back under its name"),
         [&] {
             auto *l = em<QLabel>(T, QStringLiteral("lblMensagem"));
             return l && l->text().startsWith(QStringLiteral("Aguardando Leitura Crachá"));
         },
         [&] { clica(J, QStringLiteral("btLerProximo")); }},
        {QStringLiteral("the next half accepted after the plug went back"),
         [&] {
             auto *l = em<QLabel>(T, QStringLiteral("lblMensagem"));
             return l && l->text().startsWith(QStringLiteral("Aguardando Pesagem"));
         },
         [&] { clica(J, QStringLiteral("btPendurar")); }},
        {QStringLiteral("the second weighing registered"), [&] { return contagem(pesagens) == antes + 2; },
         [&] {
             fotografa();
             clica(J, QStringLiteral("btEsvaziar"));
         }},
        // Closed from an event of its own, so that the steps go on while the
        // screen's question waits (a timer does not fire again inside its own
        // handler's nested loop).
        {QStringLiteral("the screen closed"),
         {},
         [&] {
             QTimer::singleShot(0, [&] {
                 if (QWidget *t = janelaVisivel(T))
                     t->close();
             });
         }},
        // When the line has read the next half's badge by then, the screen asks
        // before it drops that half, and the operator agrees.
        {QStringLiteral("the half read given up on closing"),
         [&] {
             auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
             return (caixa && caixa->findChild<QAbstractButton *>(QStringLiteral("btnYes"))) || !janelaVisivel(T);
         },
         [] {
             if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                 if (auto *sim = caixa->findChild<QAbstractButton *>(QStringLiteral("btnYes")))
                     sim->click();
         }},
    };
    r.comeca();
    const int codigo = HostProgram::run(o);
    r.para();

    QVERIFY2(r.falha.isEmpty(), qPrintable(r.falha));
    QCOMPARE(r.feitos, r.passos.size());
    QCOMPARE(codigo, 0);
    QVERIFY(!pastaMostrada.isEmpty());
    // The halves weighed through the window are committed once each: closing the screen kept them.
    QVERIFY(antes >= 0);
    {
        HostDb::open(o.dbPath, QStringLiteral("depois"));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("depois")));
        QVERIFY(q.exec(pesagens) && q.next());
        QCOMPARE(q.value(0).toInt(), antes + 2);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("depois"));
    QVERIFY2(textoEtiqueta.contains(QStringLiteral("^XA")), qPrintable(textoEtiqueta.left(200)));
    // The label's bytes shown as the printer reads them (UTF-8): the plant's name unspoilt.
    QVERIFY2(textoEtiqueta.contains(QStringLiteral("Frigorífico")), qPrintable(textoEtiqueta.left(300)));
    QCOMPARE(textoCaboPuxado, QStringLiteral("Put the scale's plug back"));
    // Everything the line started has ended with the screen: no window is left.
    QVERIFY(!janelaVisivel(J));
    QVERIFY(!janelaVisivel(T));
    QVERIFY(QFileInfo(pastaMostrada).isDir());
}

QTEST_MAIN(TstJanelaSimulador)
#include "tst_JanelaSimulador.moc"
