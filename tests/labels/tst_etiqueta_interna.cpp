// Internal-label requests through the label job on the host database: one label
// that carries the requested count, the extra layout parameters of the
// requester's dataset, and what the requester's dataset, status bar and gauge
// show afterwards, looked at on the user-interface thread.
#include "labels/CanaisImpressora.h"
#include "JobEtiquetaFixture.h"
#include "labels/TFixCriticalSection.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include "db/Query.h"
#include "framework/MessageService.h"

#include <QApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <mutex>

namespace {

constexpr int kLayout = 920;

// The template shows every value the layout query returns, one marker per column.
const QString kModelo = QStringLiteral("<<QTD>>|<<REP>>|<<EMP>>|<<CB>>|<<CX>>|<<LOTE>>|<<TURNO>>|<<OBS>>");

// Every internal-label parameter, the box number, and three parameters that only
// the requester's extra-parameter dataset supplies.
const QString kSqlInterna = QStringLiteral(
    "SELECT :QUANTIDADE_ETIQUETAS QTD, :REPRESENTANTE REP, :EMPRESA EMP, :CODIGO_BARRA CB, :NUMERO_CAIXA CX, "
    ":LOTE_CLIENTE LOTE, :TURNO TURNO, :OBS OBS FROM DUAL");
// Only parameters of the request itself.
const QString kSqlComum = QStringLiteral("SELECT :EMPRESA EMP, :NUMERO_CAIXA CX FROM DUAL");
// A request parameter and one of the extra parameters.
const QString kSqlExtra = QStringLiteral("SELECT :EMPRESA EMP, :NUMERO_CAIXA CX, :LOTE_CLIENTE LOTE FROM DUAL");

QByteArray le(const QString &p)
{
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Where and how the requester's dataset was touched.
struct Toques {
    QMutex mutex;
    int posicao = 0;
    int reaberturas = 0;
    bool foraDaUi = false;
    void registra(int *contador)
    {
        QMutexLocker l(&mutex);
        if (QThread::currentThread() != qApp->thread())
            foraDaUi = true;
        ++*contador;
    }
};

} // namespace

class TstEtiquetaInterna : public QObject, JobEtiquetaFixture
{
    Q_OBJECT

    QStringList m_impressas; // the port file as each confirmed label left it (under m_mutexDuracoes)

    void layoutModelo(const QString &sql)
    {
        QSqlQuery q(m_fx->db());
        q.prepare(QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                                 "LAYOUT_ETIQUETA) VALUES (?, 'ETIQUETA INTERNA', 1, 1, ?, ?)"));
        q.addBindValue(kLayout);
        q.addBindValue(sql);
        q.addBindValue(kModelo);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // The printer: a file on purpose, and that file.
    QString porta() const { return QStringLiteral("FILE:") + arquivoPorta(); }
    QString arquivoPorta() const { return m_tmp->filePath(QStringLiteral("LPT1")); }

    // The request a packing screen fills for the labels packed inside a box.
    TEtiqueta pedidoInterno() const
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.numeroCaixa = QStringLiteral("CX-10");
        e.codigoProduto = QStringLiteral("PRD-9");
        e.codigoEmpresa = 1.0;
        e.codigoBarrasEtiquetaInterna = QStringLiteral("7891234567895");
        e.atualizarQuantidadeEtiquetasInternasImpressas = true;
        e.idLayoutImpressao = kLayout;
        e.portaImpressora = porta();
        return e;
    }

private slots:
    void initTestCase() { qputenv("ClientName", "ESTACAO-DEMO"); }

    void init()
    {
        m_impressas.clear();
        // Every label that came out is confirmed once; the port file then holds it.
        preparaJob([this] { m_impressas << QString::fromUtf8(le(arquivoPorta())); });
    }

    void cleanup()
    {
        verificaFimDoJob();
        encerraJob();
    }

    // What the job keeps of the request before it starts: looked at while the
    // printer lock holds the job at its first step.
    void copiaDoPedido_data()
    {
        QTest::addColumn<bool>("interna");
        QTest::addColumn<int>("pedidas");
        QTest::addColumn<int>("etiquetas");
        QTest::addColumn<int>("internas");
        QTest::newRow("interna de cinco") << true << 5 << 1 << 5;
        QTest::newRow("interna sem quantidade") << true << 0 << 1 << 0;
        QTest::newRow("comum de tres") << false << 3 << 3 << 0;
    }
    void copiaDoPedido()
    {
        QFETCH(bool, interna);
        QFETCH(int, pedidas);
        QFETCH(int, etiquetas);
        QFETCH(int, internas);
        layoutModelo(kSqlComum);
        db::Query extras;
        extras.setSql(QStringLiteral("SELECT 'TURNO' parametro, '2' valor FROM DUAL"));
        extras.open();
        TEtiqueta e = pedidoInterno();
        e.qtdEtiquetas = pedidas;
        e.Q_ParametrosAdicionais = &extras;
        e.etiquetaInterna = !interna; // whatever the requester left there, CriarEtq decides

        // Released on every way out, a failed check included.
        std::unique_lock<TFixCriticalSection> trava(TFixCriticalSection::travaImpressora());
        TGeraEtiquetaTesteira *job = TGeraEtiquetaTesteira::CriarEtq(e, interna);
        QCOMPARE(job->estado().etiqueta.etiquetaInterna, interna);
        QCOMPARE(job->estado().etiqueta.qtdEtiquetas, etiquetas);
        QCOMPARE(job->estado().quantidadeEtiquetasInternas, internas);
        QCOMPARE(job->estado().etiqueta.Q_ParametrosAdicionais, interna ? &extras : nullptr);
        QCOMPARE(job->estado().etiqueta.atualizarQuantidadeEtiquetasInternasImpressas, interna);
        // The requester's record is left as it was.
        QCOMPARE(e.qtdEtiquetas, pedidas);
        QCOMPARE(e.etiquetaInterna, !interna);
        trava.unlock();
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        QVERIFY2(m_mensagens.isEmpty(), m_mensagens.isEmpty() ? "" : qPrintable(m_mensagens[0].text));
        // One label for the internal request, with the product under EMPRESA; the
        // ordinary request's three boxes, the later two numbered by the job.
        const QString molde = QStringLiteral("<<QTD>>|<<REP>>|%1|<<CB>>|%2|<<LOTE>>|<<TURNO>>|<<OBS>>\r\n");
        const QStringList esperadas = interna ? QStringList{molde.arg(QStringLiteral("PRD-9"), QStringLiteral("CX-10"))}
                                              : QStringList{molde.arg(QStringLiteral("1"), QStringLiteral("CX-10")),
                                                            molde.arg(QStringLiteral("1"), QStringLiteral("00000001")),
                                                            molde.arg(QStringLiteral("1"), QStringLiteral("00000002"))};
        QCOMPARE(m_impressas, esperadas);
        QCOMPARE(m_impressas.size(), etiquetas);
    }

    void impressaoEDataset_data()
    {
        QTest::addColumn<bool>("interna");
        QTest::addColumn<int>("pedidas");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("parametros");   // 0: no dataset, 1: the dataset, 2: a dataset without "parametro"
        QTest::addColumn<QString>("impressa"); // empty: nothing comes out
        QTest::addColumn<QString>("mensagem"); // empty: none
        // The dataset's NUMERO_CAIXA row does not override the request's own box
        // number: the request's parameters come first.
        QTest::newRow("interna de cinco imprime uma com a quantidade")
            << true << 5 << kSqlInterna << 1 << QStringLiteral("5|5|PRD-9|7891234567895|CX-10|L-77|2|") << QString();
        QTest::newRow("interna sem quantidade")
            << true << 0 << kSqlInterna << 1 << QStringLiteral("0|0|PRD-9|7891234567895|CX-10|L-77|2|") << QString();
        QTest::newRow("interna negativa")
            << true << -2 << kSqlInterna << 1 << QStringLiteral("-2|-2|PRD-9|7891234567895|CX-10|L-77|2|") << QString();
        QTest::newRow("interna empresa e o produto")
            << true << 1 << kSqlComum << 1
            << QStringLiteral("<<QTD>>|<<REP>>|PRD-9|<<CB>>|CX-10|<<LOTE>>|<<TURNO>>|<<OBS>>") << QString();
        QTest::newRow("comum empresa e a empresa")
            << false << 1 << kSqlComum << 1
            << QStringLiteral("<<QTD>>|<<REP>>|1|<<CB>>|CX-10|<<LOTE>>|<<TURNO>>|<<OBS>>") << QString();
        QTest::newRow("interna sem dataset de parametros")
            << true << 4 << kSqlExtra << 0 << QString()
            << QStringLiteral("Parâmetro (LOTE_CLIENTE) informado no SQL do Layout de Etiqueta (920) não previsto na "
                              "Rotina de Impressão");
        QTest::newRow("comum descarta os parametros adicionais")
            << false << 1 << kSqlExtra << 1 << QString()
            << QStringLiteral("Parâmetro (LOTE_CLIENTE) informado no SQL do Layout de Etiqueta (920) não previsto na "
                              "Rotina de Impressão");
        QTest::newRow("comum nao tem quantidade de internas")
            << false << 1 << kSqlInterna << 1 << QString()
            << QStringLiteral("Parâmetro (QUANTIDADE_ETIQUETAS) informado no SQL do Layout de Etiqueta (920) não "
                              "previsto na Rotina de Impressão");
        QTest::newRow("interna com dataset sem coluna parametro")
            << true << 1 << kSqlComum << 2 << QString() << QStringLiteral("Field 'parametro' not found");
    }
    void impressaoEDataset()
    {
        QFETCH(bool, interna);
        QFETCH(int, pedidas);
        QFETCH(QString, sql);
        QFETCH(int, parametros);
        const bool comParametros = parametros != 0;
        QFETCH(QString, impressa);
        QFETCH(QString, mensagem);
        layoutModelo(sql);

        // The requester's dataset, on the user-interface thread's connection,
        // left by the requester on its second row.
        db::Query extras;
        extras.setSql(QStringLiteral("SELECT 'LOTE_CLIENTE' %1, 'L-77' valor FROM DUAL "
                                     "UNION ALL SELECT 'TURNO', '2' FROM DUAL "
                                     "UNION ALL SELECT 'NUMERO_CAIXA', 'DO-DATASET' FROM DUAL "
                                     "UNION ALL SELECT 'OBS', NULL FROM DUAL")
                          .arg(parametros == 2 ? QStringLiteral("nome") : QStringLiteral("parametro")));
        extras.open();
        QCOMPARE(extras.recordCount(), 4);
        extras.moveTo(1);
        Toques toques;
        extras.addCurrentListener([&] { toques.registra(&toques.posicao); });
        extras.addResetListener([&] { toques.registra(&toques.reaberturas); });

        QStatusBar barra;
        QStringList textos;
        connect(&barra, &QStatusBar::messageChanged, &barra, [&](const QString &t) { textos << t; });
        QProgressBar gauge;

        TEtiqueta e = pedidoInterno();
        e.qtdEtiquetas = pedidas;
        e.Q_ParametrosAdicionais = comParametros ? &extras : nullptr;
        e.BarraStatus = &barra;
        e.BarraProgressao = &gauge;
        TGeraEtiquetaTesteira::CriarEtq(e, interna);
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));

        // What was printed: one label at most, whatever the requested count.
        if (impressa.isEmpty()) {
            QCOMPARE(m_impressas, QStringList());
            QVERIFY(!QFile::exists(arquivoPorta()));
        } else {
            QCOMPARE(m_impressas, QStringList{impressa + QStringLiteral("\r\n")});
        }
        QCOMPARE(m_mensagens.size(), mensagem.isEmpty() ? 0 : 1);
        if (!mensagem.isEmpty()) {
            QCOMPARE(m_mensagens[0].text, mensagem);
            QCOMPARE(m_mensagens[0].fontSize, 20);
            QVERIFY(m_mensagens[0].somErro);
        }
        // The layout is marked as used only when its query ran.
        QCOMPARE(
            m_fx->scalar(QStringLiteral("SELECT DATA_UTILIZACAO FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1")
                             .arg(kLayout))
                .isNull(),
            impressa.isEmpty());

        // The requester's screen counts the one label an internal request is.
        const int etiquetas = interna ? 1 : qMax(1, pedidas);
        QCOMPARE(textos.first(), QStringLiteral("Etiquetas : 1 de %1").arg(interna ? 1 : pedidas));
        QCOMPARE(textos.last(), QStringLiteral("Etiquetas Impressas: %1 de %1").arg(etiquetas));
        QCOMPARE(gauge.maximum(), etiquetas);
        QCOMPARE(gauge.value(), etiquetas);

        // The requester's dataset: still open with its rows, never reopened, and
        // every move of its cursor seen on the user-interface thread. An internal
        // request reads it from its first row to its end; an ordinary request
        // leaves it where the requester had it.
        QVERIFY(!toques.foraDaUi);
        QCOMPARE(toques.reaberturas, 0);
        QVERIFY(extras.isOpen());
        QCOMPARE(extras.recordCount(), 4);
        if (interna && parametros == 1) {
            QVERIFY(extras.eof());
            QCOMPARE(extras.recNo(), 3);
            QCOMPARE(toques.posicao, 4); // the first row, then each row after it
        } else if (interna && parametros == 2) {
            // Stopped on the first row, where the column is missing.
            QVERIFY(!extras.eof());
            QCOMPARE(extras.recNo(), 0);
            QCOMPARE(toques.posicao, 1);
        } else {
            QVERIFY(!extras.eof());
            QCOMPARE(extras.recNo(), 1);
            QCOMPARE(toques.posicao, 0);
            QCOMPARE(extras.field(0).asString(), QStringLiteral("TURNO"));
        }
    }
};

QTEST_MAIN(TstEtiquetaInterna)
#include "tst_etiqueta_interna.moc"
