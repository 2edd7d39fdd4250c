// Every label layout of the demo plant (the DIF label, the box label, the export
// label) and of the label tests' fixtures (tests/support/LayoutsDeTeste.h),
// printed by the real label job to a port file at each resolution it has, drawn
// by the label preview and read back with scanner libraries: each bar code the
// printer got reads back as sent, and nothing is left undrawn. With
// PESAGEM_SCREENSHOTS_DIR set, the demo plant's pictures are kept there.
#include "HostDbFixture.h"
#include "LayoutsDeTeste.h"
#include "LeitorCodigos.h"

#include "framework/MessageService.h"
#include "HostDb.h"
#include "labelpreview/ZplRenderer.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using labelpreview::LabelPreview;
using labelpreview::ZplRenderer;

class TstLayoutsDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<HostDbFixture> m_fx;
    QStringList m_mensagens;

    // One label of every kind the demo plant has: a carcass half weighed today
    // (the DIF label) and a box of product 1001 (the box and export labels).
    TEtiqueta pedido(double layout, const QString &porta) const
    {
        const QDate hoje = QDate::currentDate();
        const QDate base(1899, 12, 30);
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000042");
        e.idCarcacaPesagem = 90001;
        e.banda = 1;
        e.dataAbate = QDateTime(hoje, QTime(0, 0));
        e.codigoProduto = QStringLiteral("1001");
        e.pesoLiquido = 20.0;
        e.pesoBruto = 21.2;
        e.numeroLote = 15;
        e.dataProducao = base.daysTo(hoje);
        e.dataValidade = base.daysTo(hoje.addDays(90));
        e.idLayoutImpressao = layout;
        e.portaImpressora = porta;
        return e;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("ClientName", "ESTACAO-DEMO");
        qputenv("TMPDIR", m_tmp.path().toUtf8()); // the export label's working folder
        const QString banco = m_tmp.filePath(QStringLiteral("planta.db"));
        HostDb::create(banco, true, true);
        m_fx = std::make_unique<HostDbFixture>(HostEngine::Sqlite, banco, QStringLiteral("Data_Base"));
        MessageService::setPadraoResponder([this](const QString &t, int, bool) { m_mensagens << t; });
        TGeraEtiquetaTesteira::defineEspera([](std::chrono::milliseconds) {});
        QString erro;
        for (const LayoutDeTeste &l : LayoutsDeTeste::todos())
            QVERIFY2(l.grava(m_fx->db(), &erro), qPrintable(erro));
    }

    void cleanupTestCase()
    {
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        TGeraEtiquetaTesteira::defineEspera({});
        MessageService::clearPadraoResponder();
        m_fx.reset();
        qunsetenv("TMPDIR");
    }

    // The demo plant's layouts (the label tests' are left out), each at every
    // resolution it has a model for (an export layout has none of its own), as
    // (layout, resolution) pairs.
    QList<QPair<int, int>> layoutsDaPlanta()
    {
        QList<QPair<int, int>> r;
        QSqlQuery q(m_fx->db());
        if (!q.exec("SELECT ID_LAYOUT_EXP, NVL(NOVO_LAYOUT, 0), LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, "
                    "LAYOUT_ETIQUETA_600DPI FROM OKTRA_VEN.LAYOUT_EXP ORDER BY ID_LAYOUT_EXP"))
            return r;
        QList<int> dosTestes;
        for (const LayoutDeTeste &l : LayoutsDeTeste::todos())
            dosTestes << l.id;
        while (q.next()) {
            if (dosTestes.contains(q.value(0).toInt()))
                continue;
            for (int i = 0; i < 3; ++i)
                if (i == 0 || (q.value(1).toInt() == 1 && !q.value(2 + i).toString().trimmed().isEmpty()))
                    r << qMakePair(q.value(0).toInt(), i + 1);
        }
        return r;
    }

    void plantaTemCadaTipo()
    {
        // The DIF label at two resolutions, the box label at two, the export label.
        const QList<QPair<int, int>> esperado = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}};
        QCOMPARE(layoutsDaPlanta(), esperado);
    }

    // Every layout of the demo plant and of the label tests' fixtures at each
    // resolution it has: what the printer gets, drawn and read back.
    void layouts_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("resolucao");     // the station's printer: 1 203, 2 300, 3 600 dpi
        QTest::addColumn<int>("carcaca");       // of the request
        QTest::addColumn<int>("simbolos");      // bar codes the label holds
        QTest::addColumn<bool>("etiqueta");     // false: the layout prints no ZPL label at all
        QTest::addColumn<bool>("tinta");        // something is drawn
        QTest::addColumn<QStringList>("notas"); // what the picture shows otherwise than the printer would
        const int dpmm[] = {0, 8, 12, 24};
        // DIF: one symbol; box and export labels: three each.
        const int simbolosDaPlanta[] = {0, 1, 3, 3};
        for (const auto &[layout, resolucao] : layoutsDaPlanta())
            QTest::addRow("planta %d a %d dpmm", layout, dpmm[resolucao])
                << layout << resolucao << 90001 << simbolosDaPlanta[layout] << true << true << QStringList();
        for (const LayoutDeTeste &l : LayoutsDeTeste::todos()) {
            for (int i = 0; i < 3; ++i) {
                if (i > 0 && l.modelos[i].isEmpty())
                    continue;
                const bool zpl = !l.exportacao() && l.modelos[i].startsWith(QLatin1String("^XA"));
                QTest::addRow("testes %d %s a %d dpmm", l.id, qPrintable(l.nome), dpmm[i + 1])
                    << l.id << i + 1 << LayoutsDeTeste::kCarcacaDif << 0 << zpl
                    << (zpl && l.modelos[i].contains(QLatin1String("^FD")))
                    // Fields without ^A print in the printer's font A.
                    << (zpl && l.modelos[i].contains(QLatin1String("^FD"))
                            ? QStringList{QStringLiteral("font A drawn as font 0")}
                            : QStringList());
            }
        }
    }

    void layouts()
    {
        QFETCH(int, layout);
        QFETCH(int, resolucao);
        QFETCH(int, carcaca);
        QFETCH(int, simbolos);
        QFETCH(bool, etiqueta);
        QFETCH(bool, tinta);
        QFETCH(QStringList, notas);
        const int dpmm = resolucao == 3 ? 24 : resolucao == 2 ? 12 : 8;
        m_fx->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '%1' "
                                  "WHERE ESTACAO = 'ESTACAO-DEMO'")
                       .arg(resolucao));
        const QString porta = m_tmp.filePath(QStringLiteral("porta-%1-%2.zpl").arg(layout).arg(dpmm));
        m_mensagens.clear();
        // A plain file as the printer port is named as one on purpose ("FILE:").
        TEtiqueta e = pedido(layout, QStringLiteral("FILE:") + porta);
        e.idCarcacaPesagem = carcaca;
        TGeraEtiquetaTesteira::CriarEtq(e, false);
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        QVERIFY2(m_mensagens.isEmpty(), qPrintable(m_mensagens.join(QLatin1Char('\n'))));
        QFile f(porta);
        QVERIFY2(f.open(QIODevice::ReadOnly), "nothing printed");
        const QByteArray zpl = f.readAll();
        QVERIFY(!zpl.trimmed().isEmpty());

        const LabelPreview p = ZplRenderer(dpmm).render(zpl);
        QVERIFY2(p.unknownCommands.isEmpty(), qPrintable(p.unknownCommands.join(' ')));
        if (!etiqueta) {
            // A text without a label (a box number alone, an export file's lines): the
            // preview says so instead of drawing a blank label.
            QCOMPARE(p.labels.size(), 0);
            QCOMPARE(p.error, QStringLiteral("no label in the text: no ^XA ... ^XZ"));
            return;
        }
        QVERIFY2(p.ok(), qPrintable(p.error));
        QCOMPARE(p.labels.size(), 1);
        QCOMPARE(p.labels.first().notes, notas);
        const QImage &imagem = p.labels.first().image;
        QCOMPARE(imagem.width() > 0 && !imagem.isNull(), true);
        bool desenhou = false;
        const QImage cinza = imagem.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < cinza.height() && !desenhou; ++y) {
            const uchar *linha = cinza.constScanLine(y);
            desenhou = std::any_of(linha, linha + cinza.width(), [](uchar v) { return v < 128; });
        }
        QCOMPARE(desenhou, tinta);
        const QStringList enviados = codigosEnviados(zpl);
        QCOMPARE(enviados.size(), simbolos);
        const bool dataMatrix = enviados.join(QLatin1Char(' ')).contains(QLatin1String("DATAMATRIX:"));
        const QStringList lidos = simbolos > 0 || tinta ? leCodigos(imagem, dataMatrix) : QStringList();
        QVERIFY2(lidos == enviados,
                 qPrintable(QStringLiteral("read: %1\n sent: %2")
                                .arg(lidos.join(QLatin1String(" | ")), enviados.join(QLatin1String(" | ")))));
        // scripts/screenshots.sh keeps the demo plant's pictures for the README.
        const QString fotos = qEnvironmentVariable("PESAGEM_SCREENSHOTS_DIR");
        if (!fotos.isEmpty() && carcaca != LayoutsDeTeste::kCarcacaDif)
            QVERIFY(imagem.save(QDir(fotos).filePath(QStringLiteral("Etiqueta_%1_%2dpmm.png").arg(layout).arg(dpmm))));
    }
};

QTEST_MAIN(TstLayoutsDemo)
#include "tst_layouts_demo.moc"
