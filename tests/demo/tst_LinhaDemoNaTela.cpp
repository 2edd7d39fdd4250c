// The demo line as a person opens it on a common screen (PESAGEM_TESTE_TELA,
// e.g. 1366x768 of many plant office computers, or 1920x1080): the DIF screen
// and the line's window both lie within the screen's available area, the line's
// window beside the DIF screen when both fit across it. The screen is Qt's
// offscreen platform given that size (with window frames), set up before the
// application starts.
#include "HostProgram.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QSize g_tamanho;

QWidget *visivel(const QString &nome)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == nome)
            return w;
    return nullptr;
}

} // namespace

class TstLinhaDemoNaTela : public QObject
{
    Q_OBJECT
private slots:
    void ambasAsJanelasNaTela();
};

void TstLinhaDemoNaTela::ambasAsJanelasNaTela()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray tmpAntes = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(dir.path())); // PORT.INI and the line's folder of its own
    HostOptions o;
    o.dbPath = dir.filePath(QStringLiteral("planta.db"));
    o.create = true;
    o.modulePath = QStringLiteral(PESAGEM_MODULE);
    o.scalesim = QStringLiteral(PESAGEM_SCALESIM);
    o.readersim = QStringLiteral(PESAGEM_READERSIM);
    o.demoLine = true;
    o.terminal = QStringLiteral("ESTACAO-DEMO");

    QRect tela, janela, area;
    QElapsedTimer relogio;
    relogio.start();
    QTimer olha;
    QElapsedTimer mostradas;
    // Once both windows are up (and, half a second later, placed), their
    // frames are read and the DIF screen closed, which ends the demo line.
    QObject::connect(&olha, &QTimer::timeout, [&] {
        QWidget *t = visivel(QStringLiteral("F_PesagemDIF"));
        QWidget *j = visivel(QStringLiteral("JanelaSimulador"));
        if (t && j && !mostradas.isValid())
            mostradas.start();
        if ((!mostradas.isValid() || mostradas.elapsed() < 500) && relogio.elapsed() < 60000)
            return;
        olha.stop();
        if (t && j) {
            tela = t->frameGeometry();
            janela = j->frameGeometry();
            area = t->screen()->availableGeometry();
        }
        if (t)
            t->close();
    });
    olha.start(50);
    const int codigo = HostProgram::run(o);
    olha.stop();
    qputenv("TMPDIR", tmpAntes);
    QCOMPARE(codigo, 0);
    QVERIFY2(tela.isValid() && janela.isValid(), "the DIF screen and the line's window were not both shown");

    const QRect esperada(QPoint(0, 0), g_tamanho);
    QCOMPARE(area, esperada);
    const QString quadros = QStringLiteral("screen %1x%2, DIF screen (%3,%4 %5x%6), line's window (%7,%8 %9x%10)")
                                .arg(area.width())
                                .arg(area.height())
                                .arg(tela.x())
                                .arg(tela.y())
                                .arg(tela.width())
                                .arg(tela.height())
                                .arg(janela.x())
                                .arg(janela.y())
                                .arg(janela.width())
                                .arg(janela.height());
    qInfo("%s", qPrintable(quadros));
    QVERIFY2(area.contains(tela), qPrintable(quadros));
    QVERIFY2(area.contains(janela), qPrintable(quadros));
    // Side by side where they fit across the screen; else the line's window
    // over the right part of it.
    if (tela.width() + janela.width() < area.width())
        QVERIFY2(!tela.intersects(janela), qPrintable(quadros));
    else
        QCOMPARE(janela.right(), area.right());
}

int main(int argc, char **argv)
{
    // The screen the test runs on: Qt's offscreen platform given its size in a
    // configuration file, with window frames as a window manager draws them.
    const QString pedido = qEnvironmentVariable("PESAGEM_TESTE_TELA", QStringLiteral("1366x768"));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(pedido);
    if (!m.hasMatch()) {
        std::fprintf(stderr, "PESAGEM_TESTE_TELA: give WIDTHxHEIGHT, not %s\n", qPrintable(pedido));
        return 2;
    }
    g_tamanho = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    QTemporaryDir config;
    const QString arquivo = config.filePath(QStringLiteral("tela.json"));
    {
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(QStringLiteral("{\"windowFrameMargins\": true, \"screens\": [{\"name\": \"tela\", \"x\": 0, \"y\": 0, "
                               "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                               "\"dpr\": 1}]}")
                    .arg(g_tamanho.width())
                    .arg(g_tamanho.height())
                    .toUtf8());
    }
    qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + arquivo));
    QApplication app(argc, argv);
    TstLinhaDemoNaTela t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_LinhaDemoNaTela.moc"
