// Every label layout of the demo plant (the DIF label, the box label, the export
// label), printed by the real label job to a port file at each resolution it has,
// drawn by the label preview and read back with scanner libraries: each bar
// code the printer got reads back as sent, and nothing is left undrawn. With
// PESAGEM_SCREENSHOTS_DIR set, the pictures are kept there.
#include "HostDbFixture.h"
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
    }

    void cleanupTestCase()
    {
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        TGeraEtiquetaTesteira::defineEspera({});
        MessageService::clearPadraoResponder();
        m_fx.reset();
        qunsetenv("TMPDIR");
    }

    void layoutsDaPlanta()
    {
        QSqlQuery q(m_fx->db());
        QVERIFY(q.exec("SELECT ID_LAYOUT_EXP, DESCRICAO, NVL(NOVO_LAYOUT, 0), LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, "
                       "LAYOUT_ETIQUETA_600DPI FROM OKTRA_VEN.LAYOUT_EXP ORDER BY ID_LAYOUT_EXP"));
        struct Caso {
            int layout;
            QString nome;
            QString resolucao; // the station's printer: "1" 203, "2" 300, "3" 600 dpi
            int dpmm;
        };
        QList<Caso> casos;
        while (q.next()) {
            const int id = q.value(0).toInt();
            const QString nome = q.value(1).toString();
            if (q.value(2).toInt() != 1) {
                casos << Caso{id, nome, QStringLiteral("1"), 8}; // an export label has no resolution of its own
                continue;
            }
            const int dpmm[] = {8, 12, 24};
            for (int r = 0; r < 3; ++r)
                if (!q.value(3 + r).toString().trimmed().isEmpty())
                    casos << Caso{id, nome, QString::number(r + 1), dpmm[r]};
        }
        // The DIF label at two resolutions, the box label at two, the export label.
        QCOMPARE(casos.size(), 5);
        int codigos = 0;
        for (const Caso &c : std::as_const(casos)) {
            const QString onde = QStringLiteral("%1 (%2) a %3 dpmm").arg(c.layout).arg(c.nome).arg(c.dpmm);
            m_fx->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '%1' "
                                      "WHERE ESTACAO = 'ESTACAO-DEMO'")
                           .arg(c.resolucao));
            const QString porta = m_tmp.filePath(QStringLiteral("porta-%1-%2.zpl").arg(c.layout).arg(c.dpmm));
            m_mensagens.clear();
            // A plain file as the printer port is named as one on purpose ("FILE:").
            TGeraEtiquetaTesteira::CriarEtq(pedido(c.layout, QStringLiteral("FILE:") + porta), false);
            QVERIFY2(TGeraEtiquetaTesteira::aguardaTermino(30000), qPrintable(onde));
            QVERIFY2(m_mensagens.isEmpty(),
                     qPrintable(onde + QLatin1String(": ") + m_mensagens.join(QLatin1Char('\n'))));
            QFile f(porta);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(onde + QLatin1String(": nothing printed")));
            const QByteArray zpl = f.readAll();

            const LabelPreview p = ZplRenderer(c.dpmm).render(zpl);
            QVERIFY2(p.ok(), qPrintable(onde + QLatin1String(": ") + p.error));
            QCOMPARE(p.labels.size(), 1);
            QVERIFY2(p.unknownCommands.isEmpty(), qPrintable(onde + QLatin1String(": ") + p.unknownCommands.join(' ')));
            QVERIFY2(p.labels.first().notes.isEmpty(),
                     qPrintable(onde + QLatin1String(": ") + p.labels.first().notes.join(QLatin1Char('\n'))));
            const QStringList enviados = codigosEnviados(zpl);
            QVERIFY2(!enviados.isEmpty(), qPrintable(onde + QLatin1String(": no bar code")));
            const bool dataMatrix = enviados.join(QLatin1Char(' ')).contains(QLatin1String("DATAMATRIX:"));
            const QStringList lidos = leCodigos(p.labels.first().image, dataMatrix);
            QVERIFY2(lidos == enviados,
                     qPrintable(QStringLiteral("%1\n read: %2\n sent: %3")
                                    .arg(onde, lidos.join(QLatin1String(" | ")), enviados.join(QLatin1String(" | ")))));
            codigos += int(enviados.size());
            // scripts/screenshots.sh keeps the pictures for the README.
            const QString fotos = qEnvironmentVariable("PESAGEM_SCREENSHOTS_DIR");
            if (!fotos.isEmpty())
                QVERIFY(p.labels.first().image.save(
                    QDir(fotos).filePath(QStringLiteral("Etiqueta_%1_%2dpmm.png").arg(c.layout).arg(c.dpmm))));
        }
        // DIF: 1 symbol at each resolution; box: 3 at each; export: 3.
        QCOMPARE(codigos, 2 * 1 + 2 * 3 + 3);
    }
};

QTEST_MAIN(TstLayoutsDemo)
#include "tst_layouts_demo.moc"
