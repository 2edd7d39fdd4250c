// The label job end to end on the host database: DIF requests printed through a
// private cupsd raw queue (bytes as a thermal printer receives them), template
// and export layouts, box numbers, failures, the printer lock and the UI thread.
#include "labels/CanaisImpressora.h"
#include "CupsFixture.h"
#include "JobEtiquetaFixture.h"
#include "LayoutsDeTeste.h"
#include "labels/ImpressaoLayoutExportacao.h"
#include "labels/TFixCriticalSection.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include "db/Query.h"
#include "db/SqlTrace.h"
#include "db/StatementRunner.h"
#include "framework/MessageService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records on which thread a widget or dataset of the requester was touched.
struct Toques {
    // Guards eventos and foraDaUi, because registra runs in whichever thread emits the signal,
    // which may be a job's thread.
    QMutex mutex;
    QStringList eventos;
    // Stays true once set: a single touch from the wrong thread is enough to fail the test,
    // however many correct ones follow.
    bool foraDaUi = false;
    // Compares the thread it is running in with the one qApp lives in, so it tells the truth only
    // when called directly by the emitter, not through a queued connection.
    void registra(const QString &e)
    {
        QMutexLocker l(&mutex);
        if (QThread::currentThread() != qApp->thread())
            foraDaUi = true;
        eventos << e;
    }
};

// One writer's session on a FIFO, as a printer port receives it: waits up to
// timeoutMs for the writer and its end, so a job that never writes fails the
// test instead of hanging it (a blocking open would wait for ever).
QByteArray leSessaoFifo(const QString &fifo, int timeoutMs, bool processaEventos = false)
{
    // Opening the reading end also releases a writer that is blocked in its own open of the FIFO,
    // so this call is what lets a waiting port job go on.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return {};
    QByteArray dados;
    QElapsedTimer relogio;
    relogio.start();
    // The limit is checked between polls of at most 50 ms, so the wait can run slightly over. On a
    // timeout the bytes received so far are returned, not an empty result.
    while (relogio.elapsed() < timeoutMs) {
        // Needed when the caller is the UI thread itself: without it, work queued for that thread
        // would stand still while this loop waits.
        if (processaEventos)
            QCoreApplication::processEvents();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue; // no writer yet, or nothing new
        char buf[256];
        const ssize_t r = ::read(fd, buf, sizeof buf);
        // A read gives data, the end of the session (0) or an error. EAGAIN means the writer is
        // still there with nothing to read yet, so the loop goes on; other errors end it.
        if (r > 0)
            dados.append(buf, r);
        else if (r == 0 || errno != EAGAIN)
            break; // the writer closed its end
    }
    ::close(fd);
    return dados;
}

// A file that cannot be opened reads as empty. The polling checks rely on this, since they call it
// before the job has created its file.
QByteArray le(const QString &p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// A typical test writes a layout row, builds a request with pedidoDif, runs it through roda and
// then checks three traces: the bytes at the port or queue, the boxes in m_mensagens and the
// number of confirmation waits in m_esperas. The database, the temporary folder and the message
// list come from JobEtiquetaFixture.
class TstEtiquetaJob : public QObject, JobEtiquetaFixture
{
    Q_OBJECT

    std::atomic<int> m_esperas{0};

    // Stores a template layout (NOVO_LAYOUT = 1), with one template for each printer resolution.
    // The 300 and 600 dpi ones may stay null. A failed insert returns from this helper only; the
    // test is marked as failed but its body goes on.
    void layoutModelo(int id, const QString &sql, const QString &z203, const QString &z300 = {},
                      const QString &z600 = {})
    {
        // Removing the row first lets a test reuse an id or replace one that the database already
        // holds.
        m_fx->exec(QStringLiteral("DELETE FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1").arg(id));
        // The layout's SQL holds quotes and its own :NAME parameters, so it is bound as a value
        // and not pasted into the statement.
        QSqlQuery q(m_fx->db());
        q.prepare(QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                                 "LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI) "
                                 "VALUES (?, 'TESTE', 1, 1, ?, ?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(sql);
        q.addBindValue(z203);
        q.addBindValue(z300);
        q.addBindValue(z600);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Stores an export layout (NOVO_LAYOUT = 0). It has no template: the label's text is built
    // from the records and fields that campo adds, and ativo = 0 makes the layout inactive.
    void layoutExportacao(int id, const QString &sql, int ativo = 1)
    {
        m_fx->exec(QStringLiteral("DELETE FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = %1").arg(id));
        QSqlQuery q(m_fx->db());
        q.prepare(QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL) "
                                 "VALUES (?, 'EXPORTACAO TESTE', ?, 0, ?)"));
        q.addBindValue(id);
        q.addBindValue(ativo);
        q.addBindValue(sql);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // Adds one field and, on the first call for idRegistro, the record that holds it. Later calls
    // for the same record leave its row alone through INSERT OR IGNORE, so the first call decides
    // ordemRegistro and fixo. Two calls with record 1 and two with record 2 give two records of
    // two fields.
    void campo(int idRegistro, int idLayout, int ordemRegistro, int fixo, int idCampo, int ordem, const QString &tipo,
               int tamanho, const QString &conteudo, int elimina = 0, const QString &formato = {})
    {
        m_fx->exec(QStringLiteral("INSERT OR IGNORE INTO OKTRA_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, "
                                  "ID_LAYOUT_EXP, ORDEM, FIXO) VALUES (%1, %2, %3, %4)")
                       .arg(idRegistro)
                       .arg(idLayout)
                       .arg(ordemRegistro)
                       .arg(fixo));
        QSqlQuery q(m_fx->db());
        q.prepare(QStringLiteral("INSERT INTO OKTRA_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, "
                                 "ORDEM, TIPO, FORMATO, TAMANHO, CONTEUDO, NOME, ELIMINA_ESPACO_VAZIO) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, 'C', ?)"));
        // The order follows the column list, not the parameters: formato comes before tamanho
        // here. There are eight values for nine columns because NOME is the constant 'C'.
        for (const QVariant &v : {QVariant(idCampo), QVariant(idRegistro), QVariant(ordem), QVariant(tipo),
                                  QVariant(formato), QVariant(tamanho), QVariant(conteudo), QVariant(elimina)})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }

    // The request the DIF screen builds after a saved weighing.
    static TEtiqueta pedidoDif(double idLayout, const QString &porta)
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        // ISENTO is a number the job prints unchanged on each label, so tests using this default
        // draw nothing from the box number sequence.
        e.numeroCaixa = QStringLiteral("ISENTO");
        e.idCarcacaPesagem = 77.0;
        e.dataAbate = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        e.idLayoutImpressao = idLayout;
        e.portaImpressora = porta;
        e.banda = 1;
        return e;
    }

    // True means that the job ended within the limit, not that a label came out. The failure tests
    // expect true here as well and find the error in m_mensagens.
    bool roda(const TEtiqueta &e)
    {
        TGeraEtiquetaTesteira::CriarEtq(e, false);
        return TGeraEtiquetaTesteira::aguardaTermino(30000);
    }

    // A port that is a file on purpose, and that file.
    QString porta(const QString &nome) const { return QStringLiteral("FILE:") + arquivo(nome); }
    // The bare path, without "FILE:". Tests use it to read what was printed, and as the port
    // itself when the path is a FIFO or stands for a device.
    QString arquivo(const QString &nome) const { return m_tmp->filePath(nome); }

    // Nothing of an ended job's connection stays: neither the connection nor what
    // the statements learnt about it.
    static bool conexoesDoJobFechadas()
    {
        // Looks in two places: Qt's register of connections and the list the db layer keeps per
        // connection name. A job that closes its connection but leaves its name in the second list
        // still fails.
        for (const QStringList &nomes : {QSqlDatabase::connectionNames(), db::connectionsWithFunctionList()})
            for (const QString &n : nomes)
                if (n.startsWith(QLatin1String("EtiquetaJob_")))
                    return false;
        return true;
    }

private slots:
    // Runs once, before the first init, so the station name is already in the environment when the
    // first database and job are prepared.
    void initTestCase() { qputenv("ClientName", "ESTACAO-DEMO"); }

    void init()
    {
        // init runs before each data row, so the count starts at zero for each of them. A test
        // that installs its own hook with defineEspera has to raise the counter itself.
        m_esperas = 0;
        preparaJob([this] { ++m_esperas; });
    }

    void cleanup()
    {
        // cleanup runs after each data row, so a job still running or a connection left open is
        // reported on the row that caused it and not on a later one.
        verificaFimDoJob();
        QVERIFY(conexoesDoJobFechadas());
        encerraJob();
    }

    // The expected bytes pin down several conversions at once: 12.5 comes out as 12,5 with a
    // decimal comma, accented letters as two-byte UTF-8, and the <<descr>> marker is printed as it
    // stands.
    void difPorResolucao_data()
    {
        QTest::addColumn<QString>("resolucao"); // empty: the station has no scale row
        QTest::addColumn<QByteArray>("esperado");
        QTest::addColumn<int>("usos"); // rows of the layout query: the layout is marked once per row
        QTest::newRow("203 dpi") << QStringLiteral("1")
                                 << QByteArray("^XA^PW203^FDISENTO|1|12,5|1|1|A\xc3\xa7\xc3\xa3o|<<descr>>|7,7^FS^XZ")
                                 << 1;
        QTest::newRow("300 dpi") << QStringLiteral("2") << QByteArray("^XA^PW300^FDA\xc3\xa7\xc3\xa3o|12,5^FS^XZ") << 1;
        QTest::newRow("600 dpi") << QStringLiteral("3") << QByteArray("^XA^PW600^FD12,5 12,5 ISENTOISENTO^FS^XZ") << 1;
        // With no scale row the label still uses the 203 dpi template, but the machine field is
        // empty: "12,5||1" where the first row has "12,5|1|1".
        QTest::newRow("estacao sem linha usa 203 dpi")
            << QString() << QByteArray("^XA^PW203^FDISENTO|1|12,5||1|A\xc3\xa7\xc3\xa3o|<<descr>>|7,7^FS^XZ") << 1;
        // Nothing is printed and no box is shown, yet the layout is marked as used and the
        // confirmation wait happens once, as for a printed label.
        QTest::newRow("resolucao 4 nada imprime") << QStringLiteral("4") << QByteArray() << 1;
        // Each row of the layout query gives a label of its own, delivered as a separate
        // connection. That is why usos serves both as the number of marks and as the number of
        // connections to wait for.
        QTest::newRow("duas linhas duas etiquetas")
            << QStringLiteral("2")
            << QByteArray("^XA^PW300^FDA\xc3\xa7\xc3\xa3o|12,5^FS^XZ^XA^PW300^FDA\xc3\xa7\xc3\xa3o|12,5^FS^XZ") << 2;
    }
    void difPorResolucao()
    {
        QFETCH(QString, resolucao);
        QFETCH(QByteArray, esperado);
        QFETCH(int, usos);
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        // The request names the port GENERIC, not the full queue name, and the labels are still
        // expected to arrive at this queue.
        CapturaPorta *zebra = cups.adicionaFila(QStringLiteral("Zebra_Generic_DIF"), true);
        QVERIFY(zebra);
        if (resolucao.isEmpty())
            m_fx->exec(QStringLiteral("DELETE FROM OKTRA_PCP.PARAMETRO_BALANCA"));
        else
            m_fx->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = '%1'")
                           .arg(resolucao));
        const LayoutDeTeste dif = LayoutsDeTeste::difPorResolucao();
        // The second SELECT must list its columns in the order of dif.sql. UNION ALL matters
        // because the two rows print identical labels, and a plain UNION could merge equal rows
        // into one.
        QString sql = dif.sql;
        if (usos == 2)
            sql += QStringLiteral(" UNION ALL SELECT :NUMERO_CAIXA, :BANDA, 12.5, :MAQUINA, :EMPRESA_CONECTADA, "
                                  "'4100E700E3006F00', 7.7 FROM DUAL");
        layoutModelo(dif.id, sql, dif.modelos[0], dif.modelos[1], dif.modelos[2]);
        // Shows that the date is empty before the job, so that finding it filled in afterwards
        // proves that this job marked the layout. The literal 900 has to match dif.id.
        QVERIFY(
            m_fx->scalar(QStringLiteral("SELECT DATA_UTILIZACAO FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 900"))
                .isNull());

        // Counts the calls that mark a layout as used, as recorded in the SQL trace. The date
        // column alone could not tell one call from two.
        const auto marcas = [] {
            int n = 0;
            for (const QString &st : db::SqlTrace::readStatements(db::SqlTrace::logFile()))
                n += st.contains(QLatin1String("pkg_layout_exp.setar_data_utilizacao"), Qt::CaseInsensitive);
            return n;
        };
        // The trace may already hold calls from earlier rows, so only the difference from this
        // count is compared with usos.
        const int marcasAntes = marcas();
        QVERIFY(roda(pedidoDif(900, QStringLiteral("GENERIC"))));
        // An empty expected value means there is nothing to wait for. The last check of the test
        // covers that case: it waits for connection 0 + 1, which must not come, just as the
        // two-label row waits for a third.
        if (!esperado.isEmpty()) {
            QVERIFY2(zebra->aguardaConexoes(usos), le(cups.pasta() + QStringLiteral("/log/error_log")).constData());
            QCOMPARE(zebra->tudo(), esperado);
        }
        // The description can be evaluated even when the check passes, so the conditional keeps
        // index 0 from being read on an empty list.
        QVERIFY2(m_mensagens.isEmpty(), m_mensagens.isEmpty() ? "" : qPrintable(m_mensagens[0].text));
        QCOMPARE(m_esperas.load(), 1); // the 800 ms confirmation, with or without a panel
        QVERIFY(
            !m_fx->scalar(QStringLiteral("SELECT DATA_UTILIZACAO FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 900"))
                 .isNull());
        QCOMPARE(marcas() - marcasAntes, usos);
        // Nothing more reaches the printer, not even late.
        QVERIFY(!zebra->aguardaConexoes((esperado.isEmpty() ? 0 : usos) + 1, 1500));
    }

    // The first label keeps the number given in the request and the following ones draw from the
    // sequence, so CX-1 with three labels gives CX-1, 00000001, 00000002. An empty number draws
    // for the first label too. ISENTO in any mix of cases is repeated as typed. Two rows expect
    // 00000001, so they depend on the sequence starting over for each row.
    void numerosDeCaixa_data()
    {
        QTest::addColumn<QString>("numeroCaixa");
        QTest::addColumn<int>("qtd");
        QTest::addColumn<QStringList>("impressos");
        QTest::newRow("zero etiquetas faz uma") << QStringLiteral("ISENTO") << 0 << QStringList{"ISENTO"};
        QTest::newRow("isento minusculo nunca troca")
            << QStringLiteral("isento") << 3 << QStringList{"isento", "isento", "isento"};
        QTest::newRow("isento misto") << QStringLiteral("IsEnTo") << 2 << QStringList{"IsEnTo", "IsEnTo"};
        QTest::newRow("tres etiquetas com numeros novos")
            << QStringLiteral("CX-1") << 3 << QStringList{"CX-1", "00000001", "00000002"};
        QTest::newRow("vazio pede numero") << QString() << 1 << QStringList{"00000001"};
    }
    void numerosDeCaixa()
    {
        QFETCH(QString, numeroCaixa);
        QFETCH(int, qtd);
        QFETCH(QStringList, impressos);
        const LayoutDeTeste caixa = LayoutsDeTeste::numeroDaCaixa();
        layoutModelo(caixa.id, caixa.sql, caixa.modelos[0]);
        // An ordinary file reached through "FILE:", despite the name.
        const QString saida = porta(QStringLiteral("fifo-nao"));
        const QString arquivoSaida = arquivo(QStringLiteral("fifo-nao"));
        TEtiqueta e = pedidoDif(901, saida);
        e.numeroCaixa = numeroCaixa;
        e.qtdEtiquetas = qtd;
        e.idLinhaProducao = 1;
        QStatusBar barra;
        QStringList textos;
        connect(&barra, &QStatusBar::messageChanged, &barra, [&](const QString &t) { textos << t; });
        e.BarraStatus = &barra;
        // Each label rewrites the port file; collect them as the job goes.
        QStringList vistos;
        // The hook is called once per label, after its file is written and before the next label
        // replaces it, which makes it the one moment to read each label. It holds references to
        // locals of this test, so the job must end before the method returns; roda waits for that.
        TGeraEtiquetaTesteira::defineEspera([&](std::chrono::milliseconds) {
            ++m_esperas;
            vistos << QString::fromUtf8(le(arquivoSaida)).trimmed();
        });
        QVERIFY(roda(e));
        QCOMPARE(vistos, impressos);
        QVERIFY(!textos.isEmpty());
        // The progress text shows the quantity as requested, while the closing text shows what was
        // printed. For the row with quantity 0 the first is "Etiquetas : 1 de 0" and the last
        // "Etiquetas Impressas: 1 de 1".
        QCOMPARE(textos.first(), QStringLiteral("Etiquetas : 1 de ") + QString::number(qtd));
        QCOMPARE(textos.last(),
                 QStringLiteral("Etiquetas Impressas: %1 de %2").arg(impressos.size()).arg(impressos.size()));
        QVERIFY(m_mensagens.isEmpty());
    }

    // The sequence is set to 41, so each row prints number 42. Format 000000 gives 000042, the
    // factory code 7 follows as 007, and the template adds "/7" from its second column:
    // 000042007/7. A # adds no leading zero, and digits beyond the places in the format are kept,
    // so N0 gives N42.
    void numeroComCodigoDeFabrica_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QByteArray>("impresso");
        QTest::newRow("seis zeros") << QStringLiteral("000000") << QByteArray("000042007/7\r\n");
        QTest::newRow("prefixo e sufixo fixos") << QStringLiteral("CX-0000/A") << QByteArray("CX-0042/A007/7\r\n");
        QTest::newRow("digitos opcionais") << QStringLiteral("L####0") << QByteArray("L42007/7\r\n");
        QTest::newRow("mais digitos que lugares") << QStringLiteral("N0") << QByteArray("N42007/7\r\n");
    }
    void numeroComCodigoDeFabrica()
    {
        QFETCH(QString, formato);
        QFETCH(QByteArray, impresso);
        // IMPRIME_EMPRESA = 1 goes with the expected 007 after the number. The code follows the
        // whole formatted number, fixed suffix included, as in CX-0042/A007.
        m_fx->exec(QStringLiteral("UPDATE OKTRA_PCP.PARAMETRO_NUMERO_ETIQUETA SET FORMATO_NUMERO_CAIXA = '%1', "
                                  "IMPRIME_EMPRESA = 1 WHERE CODIGO_EMPRESA = 1")
                       .arg(formato));
        m_fx->exec(
            QStringLiteral("UPDATE OKTRA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = '7' WHERE ID_LINHA_PRODUCAO = 1"));
        m_fx->exec(QStringLiteral(
            "UPDATE OKTRA_PCP.HOSTDB_SEQUENCE SET LAST_VALUE = 41 WHERE NAME = 'OKTRA_PCP.SQ_NUMERO_CAIXA'"));
        layoutModelo(902, QStringLiteral("SELECT :NUMERO_CAIXA CAIXA, :CODIGO_FABRICA F FROM DUAL"),
                     QStringLiteral("<<CAIXA>>/<<F>>"));
        TEtiqueta e = pedidoDif(902, porta(QStringLiteral("LPT1")));
        // An empty number makes the job draw one from the sequence; a number given in the request
        // would be printed as it is and the format would go untested.
        e.numeroCaixa.clear();
        e.idLinhaProducao = 1;
        QVERIFY(roda(e));
        QCOMPARE(le(arquivo(QStringLiteral("LPT1"))), impresso);
    }

    void widgetsSoNaThreadDaUi()
    {
        layoutModelo(903, QStringLiteral("SELECT 'A' X FROM DUAL"), QStringLiteral("<<X>>"));
        // Declared before the widgets and the query, so it is destroyed after them and outlives
        // the callbacks that refer to it.
        Toques toques;
        QProgressBar gauge;
        QStatusBar barra;
        QWidget painel;
        // A direct connection runs the lambda in the thread that emits. The default kind would
        // hand a signal from another thread over to the UI thread and so hide the very mistake
        // this test looks for.
        connect(
            &gauge, &QProgressBar::valueChanged, &gauge,
            [&](int v) { toques.registra(QStringLiteral("gauge %1").arg(v)); }, Qt::DirectConnection);
        connect(
            &barra, &QStatusBar::messageChanged, &barra, [&](const QString &t) { toques.registra(t); },
            Qt::DirectConnection);
        // Showing and hiding a panel has no signal to connect to, so the events themselves are
        // watched. The filter returns false to let each event go on to the panel.
        struct Filtro : QObject {
            Toques *t;
            bool eventFilter(QObject *, QEvent *ev) override
            {
                if (ev->type() == QEvent::Show)
                    t->registra(QStringLiteral("painel visivel"));
                if (ev->type() == QEvent::Hide)
                    t->registra(QStringLiteral("painel oculto"));
                return false;
            }
        } filtro;
        filtro.t = &toques;
        painel.installEventFilter(&filtro);
        // The panel is shown and hidden once before the list is cleared, so its first-time events
        // are out of the way and those left in the list come from the job.
        painel.show();
        painel.hide();
        toques.eventos.clear();
        // Opened before the listener is added, so a "resumo" entry can come only from the job
        // refreshing the requester's query, not from this first open.
        db::Query resumo;
        resumo.setSql(QStringLiteral("SELECT 1 N FROM DUAL"));
        resumo.open();
        resumo.addResetListener([&] { toques.registra(QStringLiteral("resumo")); });

        TEtiqueta e = pedidoDif(903, porta(QStringLiteral("LPT1")));
        e.qtdEtiquetas = 2;
        e.BarraProgressao = &gauge;
        e.BarraStatus = &barra;
        e.pnlConfirmaPesagem = &painel;
        e.Q_Resumo = &resumo;
        QVERIFY(roda(e));
        QVERIFY(!toques.foraDaUi);
        // The panel ends up hidden in any case, so only the recorded event can show that it was
        // visible in between.
        QVERIFY2(toques.eventos.contains(QStringLiteral("painel visivel")), qPrintable(toques.eventos.join('|')));
        QVERIFY(toques.eventos.contains(QStringLiteral("gauge 2")));
        QVERIFY(toques.eventos.contains(QStringLiteral("resumo")));
        QCOMPARE(gauge.maximum(), 2);
        QCOMPARE(gauge.value(), 2);
        QVERIFY(!painel.isVisible());
        // One confirmation for each of the two labels.
        QCOMPARE(m_esperas.load(), 2);
    }

    // A null sql means that no layout row is written at all, which is how layout 999 stays
    // unknown. Blank texts are given as spaces, so a template or SQL holding nothing but blanks
    // must be refused like an empty one.
    void falhasDoModelo_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("z203");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("fonte");
        QTest::newRow("layout inexistente") << 999 << QString() << QString() << QStringLiteral("LPT1")
                                            << QStringLiteral("Verifique a existência do Layout Informado(999)!") << 20;
        QTest::newRow("modelo em branco")
            << 904 << QStringLiteral("SELECT 1 X FROM DUAL") << QStringLiteral("  ") << QStringLiteral("LPT1")
            << QStringLiteral("O campo Código ZPL 203 dpi do Layout Etiqueta (904) está "
                              "vazio. Por favor verifique.")
            << 20;
        QTest::newRow("sql em branco") << 904 << QStringLiteral(" ") << QStringLiteral("<<X>>")
                                       << QStringLiteral("LPT1")
                                       << QStringLiteral("O campo Comando SQL do Layout Etiqueta (904) está vazio. Por "
                                                         "favor verifique.")
                                       << 20;
        QTest::newRow("parametro desconhecido")
            << 904 << QStringLiteral("SELECT :XPTO X FROM DUAL") << QStringLiteral("<<X>>") << QStringLiteral("LPT1")
            << QStringLiteral("Parâmetro (XPTO) informado no SQL do Layout de Etiqueta (904) não previsto na Rotina de "
                              "Impressão")
            << 20;
        // The folder in this path does not exist, so the port can be neither opened nor created.
        QTest::newRow("porta que nao abre") << 904 << QStringLiteral("SELECT 1 X FROM DUAL") << QStringLiteral("<<X>>")
                                            << QStringLiteral("/nao/existe/LPT1")
                                            << QStringLiteral("Problemas ao abrir conexão com a porta /nao/existe/LPT1 "
                                                              "da impressora !")
                                            << 20;
        // A device path that names nothing (the printer unplugged, a typo in the
        // parameters) never becomes a file that takes the labels: "@" names the
        // path in the test's folder as a device, without "FILE:".
        QTest::newRow("dispositivo ausente nao vira arquivo")
            << 904 << QStringLiteral("SELECT 1 X FROM DUAL") << QStringLiteral("<<X>>") << QStringLiteral("@LPT1")
            << QStringLiteral("Problemas ao abrir conexão com a porta @LPT1 da impressora !") << 20;
    }
    void falhasDoModelo()
    {
        QFETCH(int, layout);
        QFETCH(QString, sql);
        QFETCH(QString, z203);
        QFETCH(QString, saida);
        QFETCH(QString, mensagem);
        QFETCH(int, fonte);
        // Tests for null, not for empty, so that only the missing-layout case skips the insert.
        if (!sql.isNull())
            layoutModelo(layout, sql, z203);
        // Three kinds of destination: a path starting with "/" is used as written, "@LPT1" becomes
        // the bare path in the test's folder, and a plain name becomes that path with "FILE:" in
        // front.
        const QString destino = saida.startsWith('/')   ? saida
                                : saida.startsWith('@') ? arquivo(saida.mid(1))
                                                        : porta(saida);
        // Puts the real path into the expected text, since the data table knows the test's folder
        // only by its marker.
        mensagem.replace(QStringLiteral("@LPT1"), arquivo(QStringLiteral("LPT1")));
        QVERIFY(roda(pedidoDif(layout, destino)));
        // Exactly one box: a failure must not set off a second message further along the job.
        QCOMPARE(m_mensagens.size(), 1);
        QCOMPARE(m_mensagens[0].text, mensagem);
        QCOMPARE(m_mensagens[0].fontSize, fonte);
        QVERIFY(m_mensagens[0].somErro);
        QCOMPARE(m_esperas.load(), 0); // no confirmation for a label that did not come out
        // Holds for the "FILE:" rows too, where the port could have been created: those jobs must
        // fail before they open it.
        QVERIFY(!QFile::exists(arquivo(QStringLiteral("LPT1"))));
    }

    // An error no step handles (the label's layout table cannot be read) ends
    // the job with a box; the box waits for the operator with the printer
    // free, so the other jobs print meanwhile.
    void erroSemTratamentoMostradoComAImpressoraLivre()
    {
        // With the table renamed, the job's statements on LAYOUT_EXP fail in the database itself,
        // which none of the checks in falhasDoModelo provokes.
        m_fx->exec(QStringLiteral("ALTER TABLE OKTRA_VEN.LAYOUT_EXP RENAME TO LAYOUT_EXP_FORA"));
        QList<bool> livre;
        // Takes the place of the fixture's responder, so it has to fill m_mensagens itself.
        // Testing the lock inside the responder captures its state while the box is up; a check
        // after roda would find it free either way.
        MessageService::setPadraoResponder([this, &livre](const QString &t, int fonte, bool som) {
            m_mensagens.append({t, fonte, som});
            livre << travaLivre();
        });
        QVERIFY(roda(pedidoDif(900, porta(QStringLiteral("LPT1")))));
        QCOMPARE(m_mensagens.size(), 1);
        QVERIFY2(m_mensagens[0].text.contains(QStringLiteral("LAYOUT_EXP"), Qt::CaseInsensitive),
                 qPrintable(m_mensagens[0].text));
        // Size 12 tells this general box apart from the handled failures of falhasDoModelo, which
        // are shown at size 20.
        QCOMPARE(m_mensagens[0].fontSize, 12);
        QCOMPARE(livre, QList<bool>{true});
        m_fx->exec(QStringLiteral("ALTER TABLE OKTRA_VEN.LAYOUT_EXP_FORA RENAME TO LAYOUT_EXP"));
    }

    // In the fixed record "AB" is filled to its width of 4 and X follows, giving "AB  X" with no
    // blanks at the end. In the free one the widths add no blanks, and two records become a single
    // line. A row can also print nothing without a message: with no usable field there is no file,
    // yet the confirmation still takes place.
    void exportacao_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QByteArray>("naPorta");    // null: no port output at all
        QTest::addColumn<QStringList>("mensagens"); // prefixes
        QTest::addColumn<int>("esperas");
        QTest::newRow("registro fixo") << QStringLiteral("fixo") << QByteArray("AB  X\r\n") << QStringList() << 1;
        // The \xc3 here is Ã as the single byte of cp1252; in UTF-8 it would take two. PESO, 12.5,
        // becomes 12,50 through its FM990D00 format.
        QTest::newRow("duas linhas juntadas em cp1252")
            << QStringLiteral("livre") << QByteArray("N\xc3O|12,50X\r\n") << QStringList() << 1;
        QTest::newRow("sobra de arquivo nao atrapalha")
            << QStringLiteral("sobra") << QByteArray("AB  X\r\n") << QStringList() << 1;
        QTest::newRow("sem linha") << QStringLiteral("semlinha") << QByteArray()
                                   << QStringList{QStringLiteral(
                                          "Etiqueta não impressa, faça a pesagem novamente.Layout "
                                          "(950) ! Parametros: NUMERO_CAIXA = ISENTO\rTotal "
                                          "parametros: 1")}
                                   << 0;
        QTest::newRow("sem campo utilizavel") << QStringLiteral("semcampo") << QByteArray() << QStringList() << 1;
        QTest::newRow("texto de hexa") << QStringLiteral("hexa") << QByteArray("AB\xc3\x87X\r\n") << QStringList() << 1;
        QTest::newRow("layout inativo")
            << QStringLiteral("inativo") << QByteArray()
            << QStringList{QStringLiteral("O Layout Informado(950) encontra-se inativo! Por favor, verifique!"),
                           QStringLiteral(
                               "Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\n950 - EXPORTACAO "
                               "TESTE!\n\n")}
            << 0;
        QTest::newRow("numero de caixa fora da pasta")
            << QStringLiteral("caminho") << QByteArray("AB  X\r\n") << QStringList() << 1;
        // A date column takes its format from the field, through the database.
        QTest::newRow("data com formato")
            << QStringLiteral("data") << QByteArray("15/12/2026 08:30|15/12/26\r\n") << QStringList() << 1;
    }
    void exportacao()
    {
        QFETCH(QString, caso);
        QFETCH(QByteArray, naPorta);
        QFETCH(QStringList, mensagens);
        QFETCH(int, esperas);
        // The condition on :NUMERO_CAIXA is true for these requests. It is there so that the
        // statement has a parameter, which the "sem linha" message then lists with its value and a
        // total of 1.
        QString sql = QStringLiteral("SELECT 'X' LETRA, 12.5 PESO, 'NÃO' TEXTO, '41004200C700' HEXA FROM DUAL "
                                     "WHERE :NUMERO_CAIXA IS NOT NULL");
        // Extends the WHERE that is already in the statement, so it has to start with AND.
        if (caso == QLatin1String("semlinha"))
            sql += QStringLiteral(" AND 1 = 0");
        if (caso == QLatin1String("data")) {
            // The date comes from a column declared as DATE, not from a text literal. Both result
            // columns read the same value, so the difference between 15/12/2026 08:30 and 15/12/26
            // can come only from the format of each field.
            m_fx->exec(QStringLiteral("CREATE TABLE OKTRA_PEC.T_ABATE_TESTE (DATA_ABATE DATE)"));
            m_fx->exec(QStringLiteral("INSERT INTO OKTRA_PEC.T_ABATE_TESTE VALUES ('2026-12-15 08:30:00')"));
            sql = QStringLiteral("SELECT T.DATA_ABATE ABATE, T.DATA_ABATE DIA FROM OKTRA_PEC.T_ABATE_TESTE T "
                                 "WHERE :NUMERO_CAIXA IS NOT NULL");
        }
        layoutExportacao(950, sql, caso == QLatin1String("inativo") ? 0 : 1);
        // Each case builds its own fields, and "semcampo" falls through without any. Cases not
        // named here share the last branch, which is why several rows expect the same "AB  X".
        if (caso == QLatin1String("livre")) {
            campo(1, 950, 1, 0, 1, 1, QStringLiteral("V"), 10, QStringLiteral("TEXTO"));
            campo(1, 950, 1, 0, 2, 2, QStringLiteral("C"), 0, QStringLiteral("|"));
            campo(2, 950, 2, 0, 3, 1, QStringLiteral("V"), 10, QStringLiteral("PESO"), 0, QStringLiteral("FM990D00"));
            campo(2, 950, 2, 0, 4, 2, QStringLiteral("V"), 10, QStringLiteral("LETRA"), 1);
        } else if (caso == QLatin1String("data")) {
            campo(1, 950, 1, 0, 1, 1, QStringLiteral("V"), 0, QStringLiteral("ABATE"), 0,
                  QStringLiteral("DD/MM/YYYY HH24:MI"));
            campo(1, 950, 1, 0, 2, 2, QStringLiteral("C"), 0, QStringLiteral("|"));
            campo(1, 950, 1, 0, 3, 3, QStringLiteral("V"), 0, QStringLiteral("DIA"), 1, QStringLiteral("DD/MM/YY"));
        } else if (caso == QLatin1String("hexa")) {
            campo(1, 950, 1, 0, 1, 1, QStringLiteral("U"), 0, QStringLiteral("HEXA"));
            campo(1, 950, 1, 0, 2, 2, QStringLiteral("V"), 0, QStringLiteral("LETRA"));
        } else if (caso != QLatin1String("semcampo")) {
            campo(1, 950, 1, 1, 1, 1, QStringLiteral("C"), 4, QStringLiteral("AB"));
            campo(1, 950, 1, 1, 2, 2, QStringLiteral("V"), 3, QStringLiteral("LETRA"));
        }
        const QString pasta = ImpressaoLayoutExportacao::pastaTrabalho();
        // Makes sure the working folder lies inside the test's own folder before anything is
        // written or listed there. The path ends with a separator, since file names are appended
        // to it directly.
        QVERIFY(pasta.startsWith(m_tmp->path()));
        const QString sobra = pasta + QStringLiteral("etiqueta_ISENTO");
        // A file already carrying this box number must neither stop the job nor be overwritten or
        // removed; its content is compared again at the end.
        if (caso == QLatin1String("sobra")) {
            QFile f(sobra);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("SOBRA");
        }
        TEtiqueta e = pedidoDif(950, porta(QStringLiteral("LPT1")));
        // A box number made of "../" steps must not lead the label file out of the working folder.
        // The label itself is still printed as usual.
        if (caso == QLatin1String("caminho"))
            e.numeroCaixa = QStringLiteral("../../../fora/x");
        QVERIFY(roda(e));

        // The count is compared exactly and the texts by prefix, so an extra box fails the test
        // while a variable ending does not.
        QCOMPARE(m_mensagens.size(), mensagens.size());
        for (int i = 0; i < mensagens.size(); ++i)
            QVERIFY2(m_mensagens[i].text.startsWith(mensagens[i]), qPrintable(m_mensagens[i].text));
        // Null and empty differ here: null asks for the port file not to exist at all.
        QCOMPARE(QFile::exists(arquivo(QStringLiteral("LPT1"))), !naPorta.isNull());
        if (!naPorta.isNull())
            QCOMPARE(le(arquivo(QStringLiteral("LPT1"))), naPorta);
        QCOMPARE(m_esperas.load(), esperas);
        // The layout is marked as used whatever happened.
        QVERIFY(
            !m_fx->scalar(QStringLiteral("SELECT DATA_UTILIZACAO FROM OKTRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 950"))
                 .isNull());
        // Only a leftover stays in the working folder; nothing is written outside it.
        const QStringList resto = QDir(pasta).entryList(QDir::Files);
        QCOMPARE(resto,
                 caso == QLatin1String("sobra") ? QStringList{QStringLiteral("etiqueta_ISENTO")} : QStringList());
        if (caso == QLatin1String("sobra"))
            QCOMPARE(le(sobra), QByteArray("SOBRA"));
        QVERIFY(!QFile::exists(m_tmp->filePath(QStringLiteral("fora/x"))));
        QVERIFY(!QDir(m_tmp->filePath(QStringLiteral("fora"))).exists());
    }

    // Two stations on one computer print export labels at the same moment, with
    // the same temporary folder and the same box number ("ISENTO"): each gets its
    // own label file and its own label, and nothing stays behind.
    void duasEstacoesImprimemAoMesmoTempo()
    {
        // The signal files go in a folder of their own, so that the shared temporary folder can be
        // checked for being completely empty at the end.
        const QString comum = arquivo(QStringLiteral("temp-comum"));
        const QString sinais = arquivo(QStringLiteral("sinais"));
        QVERIFY(QDir().mkpath(comum));
        QVERIFY(QDir().mkpath(sinais));
        std::vector<std::unique_ptr<QProcess>> estacoes;
        for (int i = 1; i <= 2; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("PESAGEM_ESTACAO"), QString::number(i));
            e.insert(QStringLiteral("PESAGEM_TEMP_COMUM"), comum);
            e.insert(QStringLiteral("PESAGEM_SINAIS"), sinais);
            p->setProcessEnvironment(e);
            // The stations' own test output appears with this one's, so a failed check inside a
            // station can be read directly.
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            estacoes.push_back(std::move(p));
        }
        // The same test program is started again with one function name, so QtTest runs just that
        // function, with its usual init and cleanup, in each process.
        for (auto &p : estacoes)
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("umaEstacaoImprime")});
        // Both ready (database made, layout written): they start printing together.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(sinais).entryList(QDir::Files).size() == 2, 120000);
        // Written only after both ready files have been counted, because the check above expects
        // exactly two files in the folder. Its existence is the signal; the content stays empty.
        QFile largada(QDir(sinais).filePath(QStringLiteral("ja")));
        QVERIFY(largada.open(QIODevice::WriteOnly));
        largada.close();
        for (auto &p : estacoes) {
            // This limit is longer than the 120000 a station may spend waiting for the start
            // signal, so a station that gives up can report it before it is cut off here.
            QVERIFY(p->waitForFinished(180000));
            // Checked before the exit code, which means something only after a normal end. QtTest
            // returns 0 when no check has failed.
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        // Folders and hidden entries count too, so each process has to remove its working folder
        // and not just the label files in it.
        QCOMPARE(QDir(comum).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // One of those stations, a process of its own.
    void umaEstacaoImprime()
    {
        // In an ordinary run of the whole program the variable is not set and this function is
        // skipped; it has work to do only when started by duasEstacoesImprimemAoMesmoTempo.
        const QString estacao = qEnvironmentVariable("PESAGEM_ESTACAO");
        if (estacao.isEmpty())
            QSKIP("a station of duasEstacoesImprimemAoMesmoTempo");
        // Changed here, after init, so the station's own test folder is already in place elsewhere
        // and only what is created from now on goes to the shared folder.
        qputenv("TMPDIR", qgetenv("PESAGEM_TEMP_COMUM"));
        QString erro;
        QVERIFY2(LayoutsDeTeste::exportacaoPorEstacao(estacao).grava(m_fx->db(), &erro), qPrintable(erro));
        // The station number is part of the text, for example "1-ISENTO", so a label taken from
        // the other station's file would show.
        const QByteArray esperada = estacao.toLatin1() + "-ISENTO\r\n";
        const QDir sinais(qEnvironmentVariable("PESAGEM_SINAIS"));
        // Created only once the layout is stored, so that preparing the database does not eat into
        // the time in which both stations print.
        QFile pronta(sinais.filePath(QStringLiteral("pronta-") + estacao));
        QVERIFY(pronta.open(QIODevice::WriteOnly));
        pronta.close();
        QTRY_VERIFY_WITH_TIMEOUT(sinais.exists(QStringLiteral("ja")), 120000);
        // One job might miss the moment at which two stations use the same name; forty in a row
        // give them many chances to meet.
        for (int i = 0; i < 40; ++i) {
            QVERIFY(roda(pedidoDif(960, porta(QStringLiteral("LPT1")))));
            QVERIFY2(m_mensagens.isEmpty(), qPrintable(m_mensagens.value(0).text));
            // LPT1 is in each station's own folder, so a wrong text here comes from a mix-up in
            // the shared folder and not from two writers on one port file.
            QCOMPARE(le(arquivo(QStringLiteral("LPT1"))), esperada);
        }
        QCOMPARE(m_esperas.load(), 40);
    }

    // The delivered case has two records, each ending its own line, so AB and X arrive as two
    // lines. The refused case expects two boxes in this order: first the missing row, then the
    // failed transfer.
    void exportacaoPelaFila_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("naFila");     // empty: nothing delivered
        QTest::addColumn<QStringList>("mensagens"); // prefixes
        QTest::newRow("entregue") << QStringLiteral("SELECT 'X' LETRA FROM DUAL") << QByteArray("AB\r\nX\r\n")
                                  << QStringList();
        // No row, no file: the queue is still asked, and its failure is told.
        QTest::newRow("sem linha a fila recusa")
            << QStringLiteral("SELECT 'X' LETRA FROM DUAL WHERE 1 = 0") << QByteArray()
            << QStringList{QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (951)"),
                           QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!")};
    }
    void exportacaoPelaFila()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, naFila);
        QFETCH(QStringList, mensagens);
        CupsFixture cups;
        QVERIFY2(cups.ok(), qPrintable(cups.erro()));
        CapturaPorta *fila = cups.adicionaFila(QStringLiteral("Expedicao"), true);
        QVERIFY(fila);
        QString erro;
        QVERIFY2(LayoutsDeTeste::exportacaoFixaEVariavel(951, sql).grava(m_fx->db(), &erro), qPrintable(erro));
        // No port is given: with usaSpoolImpressora set, the job has to find its way to the queue
        // by itself.
        TEtiqueta e = pedidoDif(951, QString());
        e.usaSpoolImpressora = true;
        QVERIFY(roda(e));
        QCOMPARE(m_mensagens.size(), mensagens.size());
        for (int i = 0; i < mensagens.size(); ++i)
            QVERIFY2(m_mensagens[i].text.startsWith(mensagens[i]), qPrintable(m_mensagens[i].text));
        // An empty result is proved by waiting for a connection that must not come, because
        // looking once could be too early.
        if (naFila.isEmpty()) {
            QVERIFY(!fila->aguardaConexoes(1, 1500)); // nothing arrives, not even late
            return;
        }
        QVERIFY(fila->aguardaConexoes(1));
        QCOMPARE(fila->tudo(), naFila);
    }

    void jobsDePortaNaoSeMisturam()
    {
        // Four jobs are started without waiting for one another, all on the same FIFO. The printer
        // lock must turn them into four whole sessions, one after the other.
        const int n = 4;
        // The template prints the box number three times, so a mixture inside one label becomes
        // visible and not just a mixture between labels.
        const LayoutDeTeste tres = LayoutsDeTeste::tresNumerosDaCaixa();
        layoutModelo(tres.id, tres.sql, tres.modelos[0]);
        const QString fifo = arquivo(QStringLiteral("zebra.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QList<QByteArray> sessoes;
        QMutex mutexSessoes;
        // Reading needs its own thread, because the main one starts the jobs and then waits for
        // them. Each round opens the FIFO again and ends with one writer, so sessoes gets one
        // entry per job.
        std::thread leitor([&] {
            for (int i = 0; i < n; ++i) {
                const QByteArray dados = leSessaoFifo(fifo, 30000);
                QMutexLocker l(&mutexSessoes);
                sessoes << dados;
            }
        });
        // The order of starts and ends as the UI thread saw them.
        QStringList ordem;
        std::vector<std::unique_ptr<QStatusBar>> barras;
        // Sleeps as well as counting, so that a job lasts long enough for the others to overlap
        // with it if nothing held them back.
        TGeraEtiquetaTesteira::defineEspera([&](std::chrono::milliseconds) {
            ++m_esperas;
            QThread::msleep(30);
        });
        for (int i = 0; i < n; ++i) {
            barras.push_back(std::make_unique<QStatusBar>());
            // The status bar is the context object, so the lambda runs in the UI thread and ordem
            // needs no mutex.
            connect(barras.back().get(), &QStatusBar::messageChanged, barras.back().get(),
                    [&ordem, i](const QString &t) {
                        // The two texts differ after "Etiquetas": the colon marks a job's start
                        // and "Impressas" its end. With one label per job each appears once, which
                        // makes eight entries for four jobs.
                        if (t.startsWith(QLatin1String("Etiquetas : ")))
                            ordem << QStringLiteral("inicio %1").arg(i);
                        else if (t.startsWith(QLatin1String("Etiquetas Impressas")))
                            ordem << QStringLiteral("fim %1").arg(i);
                    });
            TEtiqueta e = pedidoDif(905, fifo);
            e.numeroCaixa = QStringLiteral("CAIXA%1").arg(i);
            e.BarraStatus = barras.back().get();
            TGeraEtiquetaTesteira::CriarEtq(e, false);
        }
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        // After the join sessoes can be read without its mutex.
        leitor.join();
        QCOMPARE(sessoes.size(), n);
        QSet<QByteArray> vistos;
        for (const QByteArray &s : sessoes) {
            // The back reference \1 demands the same number in all three places:
            // CAIXA2-CAIXA2-CAIXA2 passes, CAIXA2-CAIXA1-CAIXA2 does not.
            QVERIFY2(QRegularExpression(QStringLiteral("^\\^XA(CAIXA\\d)-\\1-\\1\\^XZ\r\n$"))
                         .match(QString::fromLatin1(s))
                         .hasMatch(),
                     s.constData());
            vistos << s;
        }
        // Repeated labels collapse in the set, so four different entries show that no job's label
        // was lost or printed twice.
        QCOMPARE(vistos.size(), n);
        QCOMPARE(ordem.size(), 2 * n);
        // Entries must come in pairs: after "inicio 2" the next one has to be "fim 2". mid(7) cuts
        // off "inicio " and leaves the job's index. Which job goes first is left open.
        for (int k = 0; k < n; ++k) {
            const QString ini = ordem[2 * k];
            QVERIFY(ini.startsWith(QLatin1String("inicio")));
            QCOMPARE(ordem[2 * k + 1], QStringLiteral("fim ") + ini.mid(7));
        }
        QCOMPARE(m_esperas.load(), n);
    }

    // A job sent through the spool must finish while a port job holds the printer lock. If it
    // waited for the lock, LPT2 would stay empty, because nothing reads the FIFO until the end of
    // the test.
    void jobDeFilaNaoEsperaATrava()
    {
        layoutModelo(906, QStringLiteral("SELECT :NUMERO_CAIXA CAIXA FROM DUAL"), QStringLiteral("<<CAIXA>>"));
        const QString fifo = arquivo(QStringLiteral("parada.fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // A port job that blocks on a printer nobody reads yet holds the lock.
        TEtiqueta bloqueado = pedidoDif(906, fifo);
        bloqueado.numeroCaixa = QStringLiteral("PORTA");
        TGeraEtiquetaTesteira::CriarEtq(bloqueado, false);
        // The second job may start only once the lock is really taken; otherwise it could pass
        // before the port job and prove nothing.
        QTRY_VERIFY(!travaLivre());

        TEtiqueta spool = pedidoDif(906, porta(QStringLiteral("LPT2")));
        spool.numeroCaixa = QStringLiteral("FILA");
        spool.usaSpoolImpressora = true;
        TGeraEtiquetaTesteira::CriarEtq(spool, false);
        QTRY_COMPARE(le(arquivo(QStringLiteral("LPT2"))), QByteArray("FILA\r\n"));
        // The job that remains is the blocked one, so the spool job has ended completely and not
        // merely written its file.
        QTRY_COMPARE(TGeraEtiquetaTesteira::jobsAtivos(), 1);

        // Reading the FIFO releases the blocked job. This runs in the UI thread, so events are
        // processed meanwhile to let the job reach its widgets and its end.
        QCOMPARE(leSessaoFifo(fifo, 30000, true), QByteArray("PORTA\r\n"));
    }

    // A day at the line prints thousands of labels, one job each: what a job
    // leaves behind must not pile up with their number.
    void jobsEmSequenciaNaoAcumulam()
    {
        layoutModelo(908, QStringLiteral("SELECT :NUMERO_CAIXA CAIXA FROM DUAL"), QStringLiteral("<<CAIXA>>"));
        // The count taken here includes the connections of the test itself, so the check at the
        // end compares against it and not against zero.
        const int conexoesAntes = int(QSqlDatabase::connectionNames().size());
        QStringList impressas;
        for (int i = 0; i < 6; ++i) {
            // A port file for each job, so that a later job cannot cover up a missing or wrong
            // label of an earlier one.
            TEtiqueta e = pedidoDif(908, porta(QStringLiteral("LPT%1").arg(i)));
            e.numeroCaixa = QStringLiteral("JOB%1").arg(i);
            QVERIFY(roda(e));
            impressas << QString::fromLatin1(le(arquivo(QStringLiteral("LPT%1").arg(i))));
            // Checked after each job and not just at the end, so a leftover is reported at the job
            // that left it.
            QVERIFY2(conexoesDoJobFechadas(), qPrintable(db::connectionsWithFunctionList().join(QLatin1Char(' '))));
        }
        QCOMPARE(impressas, QStringList({"JOB0\r\n", "JOB1\r\n", "JOB2\r\n", "JOB3\r\n", "JOB4\r\n", "JOB5\r\n"}));
        QCOMPARE(TGeraEtiquetaTesteira::jobsAtivos(), 0);
        QCOMPARE(int(QSqlDatabase::connectionNames().size()), conexoesAntes);
        // Nor is anything held for connections closed by whoever opened them.
        for (const QString &n : db::connectionsWithFunctionList())
            QVERIFY2(QSqlDatabase::contains(n), qPrintable(n));
        QVERIFY2(m_mensagens.isEmpty(), m_mensagens.isEmpty() ? "" : qPrintable(m_mensagens[0].text));
    }

    void copiaDoPedidoIndependente()
    {
        layoutModelo(907, QStringLiteral("SELECT :NUMERO_CAIXA CAIXA FROM DUAL"), QStringLiteral("<<CAIXA>>"));
        // Allocated on the heap so that it can be destroyed while the job is still waiting: a job
        // that kept a reference would then be reading freed memory, not just a changed value.
        auto *e = new TEtiqueta(pedidoDif(907, porta(QStringLiteral("LPT1"))));
        e->numeroCaixa = QStringLiteral("ORIGINAL");
        // The job may still be waiting for the lock when the requester reuses its record.
        auto &trava = TFixCriticalSection::travaImpressora();
        trava.lock();
        TGeraEtiquetaTesteira::CriarEtq(*e, false);
        e->numeroCaixa = QStringLiteral("MUDOU");
        e->portaImpressora = porta(QStringLiteral("OUTRA"));
        delete e;
        trava.unlock();
        QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
        QCOMPARE(le(arquivo(QStringLiteral("LPT1"))), QByteArray("ORIGINAL\r\n"));
        // Checks the port as well as the text: the job must use the whole request as it was when
        // CriarEtq was called.
        QVERIFY(!QFile::exists(arquivo(QStringLiteral("OUTRA"))));
    }
};

// Builds the application object that the widgets and the event loop need, and reads the command
// line, through which duasEstacoesImprimemAoMesmoTempo picks a single function. The moc file is
// included because the class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TstEtiquetaJob)
#include "tst_etiqueta_job.moc"
