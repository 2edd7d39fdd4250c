// Reversal of the last DIF weighing of the workstation on a real host database:
// second half, only half, two in a row, another workstation's weighing, the
// operator's No, a missing DIF row, a carcass weighed again after its reversal,
// and the host database refusing each row write of a reversal in turn; a label
// still waiting for the printer comes out with the weight that was registered,
// and one stuck behind a printer that does not answer is never printed without it.
#include "GravadorMensagens.h"
#include "HostDbFixture.h"
#include "RegistroDIFFixture.h"
#include "labels/TFixCriticalSection.h"
#include "labels/TGeraEtiquetaTesteira.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace regdif;

namespace {

const QString kSemPesagem = QStringLiteral(
    "Atenção! Não foi possível localizar pesagens realizadas por esta Estação de Trabalho ou não foi realizada "
    "nenhuma pesagem.");
const QString kSemDif =
    QStringLiteral("ATENÇÃO! Não foi encontrado nenhum Registro Abate D.I.F. para estorno. Por favor verifique.");

// A label printer on a named pipe that answers only after a while: until then
// nobody reads, and a job that opens the port waits there. It answers at once
// when told; what it received is kept.
class ImpressoraLenta
{
public:
    ImpressoraLenta(const QString &fifo, int respondeAposMs)
        : m_fifo(QFile::encodeName(fifo)), m_thread([this, respondeAposMs] { roda(respondeAposMs); })
    {
    }
    ~ImpressoraLenta()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_fim = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void responde()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_responde = true;
        }
        m_cv.notify_all();
    }
    QByteArray recebido()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_recebido;
    }

private:
    void roda(int respondeAposMs)
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait_for(l, std::chrono::milliseconds(respondeAposMs), [this] { return m_responde || m_fim; });
        l.unlock();
        // Read and write ends at once: the writers' open returns, and reading
        // never sees an end between two labels.
        const int fd = ::open(m_fifo.constData(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            return;
        for (;;) {
            char buf[4096];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            l.lock();
            if (n > 0)
                m_recebido.append(buf, n);
            const bool fim = m_fim;
            l.unlock();
            if (n <= 0) {
                if (fim)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ::close(fd);
    }

    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_responde = false;
    bool m_fim = false;
    QByteArray m_recebido;
    std::thread m_thread;
};

QString filtro(int idRegistro)
{
    return QStringLiteral("ID_REGISTRO_ABATE = %1").arg(idRegistro);
}

} // namespace

class tst_EstornoPesagemDIF : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void segundaBandaMantemPrimeiraEReclassifica();
    void unicaBandaApagaPesagemERegistroDif();
    void duasReversoesMaisNovaPrimeiro_data() { HostDbFixture::addEngineRows(); }
    void duasReversoesMaisNovaPrimeiro();
    void outraEstacaoNuncaRevertida_data() { HostDbFixture::addEngineRows(); }
    void outraEstacaoNuncaRevertida();
    void naoNaoMudaNadaMasAtualiza();
    void semRegistroDifAvisa_data() { HostDbFixture::addEngineRows(); }
    void semRegistroDifAvisa();
    void carcacaPesadaDeNovoGanhaNovaPesagem_data() { HostDbFixture::addEngineRows(); }
    void carcacaPesadaDeNovoGanhaNovaPesagem();
    void nadaPelaMetade_data();
    void nadaPelaMetade();
    void etiquetaNaFilaSaiComOPesoRegistrado();
    void impressoraLentaNaoImprimeBandaEstornada();
    void soAMetadeDaPropriaEstacao_data() { HostDbFixture::addEngineRows(); }
    void soAMetadeDaPropriaEstacao();
    void caixaNuncaComOLoteTravado_data() { HostDbFixture::addEngineRows(); }
    void caixaNuncaComOLoteTravado();
    void metadeMudouEnquantoPerguntava_data() { HostDbFixture::addEngineRows(); }
    void metadeMudouEnquantoPerguntava();
    void impressoraQueNaoAtendeNaoPrendeOEstorno();
    void semATabelaDasEstacoesComoAntes_data() { HostDbFixture::addEngineRows(); }
    void semATabelaDasEstacoesComoAntes();
    void ocorrenciasAnotadasFicam_data();
    void ocorrenciasAnotadasFicam();

private:
    // Weighs a half without an occurrence and checks it registered.
    void pesa(int n, const QString &banda, double bruto, bool comOcorrencia = false);
    void estorna();
    // Weighing moments are whole seconds: puts the carcass's halves in the
    // past, A before B, so the order of the last weighings is plain.
    void envelhece(int n);
    // The line under the question that names carcass n's half.
    QString pergunta(int n, const QString &banda, double peso);
    // Whether another connection can take the lot's lock (the whole plant's
    // write lock on SQLite) at once.
    bool loteLivre();

    std::unique_ptr<Estacao> m_e;
};

void tst_EstornoPesagemDIF::init()
{
    PESAGEM_SKIP_WITHOUT_ENGINE();
    m_e = std::make_unique<Estacao>();
}

void tst_EstornoPesagemDIF::cleanup()
{
    m_e.reset();
}

void tst_EstornoPesagemDIF::pesa(int n, const QString &banda, double bruto, bool comOcorrencia)
{
    Estacao &e = *m_e;
    GravadorMensagens::limpa();
    e.le(cracha(n, banda));
    if (comOcorrencia) {
        e.st->Q_Ocorrencia.moveTo(0);
        e.ocorrencias->btnAdicionarOcorrenciaClick(banda);
    }
    if (!e.sessao->iniciada())
        e.sessao->alternaPesagem();
    e.quadros({quadro(0), quadro(bruto)});
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
}

void tst_EstornoPesagemDIF::envelhece(int n)
{
    for (const auto &[coluna, quando] : {std::pair{"DATA_PESAGEM_BANDA_A", "2000-01-01 00:00:00"},
                                         std::pair{"DATA_PESAGEM_BANDA_B", "2000-01-01 00:00:01"}})
        m_e->fx.exec(
            QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET %1 = '%2' WHERE ID_REGISTRO_ABATE = %3 AND %1 IS "
                           "NOT NULL")
                .arg(QLatin1String(coluna), QLatin1String(quando))
                .arg(1000 + n));
}

QString tst_EstornoPesagemDIF::pergunta(int n, const QString &banda, double peso)
{
    const QString lote = m_e->valor(QStringLiteral("SELECT LA.NUMERO_LOTE FROM OKTRA_PEC.LOTE_ABATE LA JOIN "
                                                   "OKTRA_PEC.REGISTRO_ABATE R ON R.ID_LOTE_ABATE = LA.ID_LOTE_ABATE "
                                                   "WHERE R.ID_REGISTRO_ABATE = %1")
                                        .arg(1000 + n))
                             .toString();
    const int sequencia =
        m_e->valor(QStringLiteral("SELECT SEQUENCIA_ABATE FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1")
                       .arg(1000 + n))
            .toInt();
    return QStringLiteral("Deseja estornar a ultima pesagem?\nLote %1, sequência %2, banda %3, %4 kg")
        .arg(lote)
        .arg(sequencia)
        .arg(banda, QString::number(peso, 'f', 1));
}

bool tst_EstornoPesagemDIF::loteLivre()
{
    HostDbFixture outra(m_e->fx.engine(), m_e->fx.path(), QStringLiteral("Vizinha"));
    QSqlQuery q(outra.db());
    bool livre = false;
    if (outra.engine() == HostEngine::Sqlite) {
        q.exec(QStringLiteral("PRAGMA busy_timeout = 200"));
        livre = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        q.exec(QStringLiteral("BEGIN"));
        livre = q.exec(QStringLiteral("SELECT ID_LOTE_ABATE FROM OKTRA_PEC.LOTE_ABATE FOR UPDATE NOWAIT"));
    }
    q.exec(QStringLiteral("ROLLBACK"));
    return livre;
}

void tst_EstornoPesagemDIF::estorna()
{
    GravadorMensagens::limpa();
    m_e->estorno->btnEstornarClick();
}

void tst_EstornoPesagemDIF::segundaBandaMantemPrimeiraEReclassifica()
{
    Estacao &e = *m_e;
    pesa(1, QStringLiteral("A"), 120, true); // 117.5
    pesa(1, QStringLiteral("B"), 100, true); // 97.5, total 215: class 12
    envelhece(1);
    const double id = e.valor(QStringLiteral("SELECT ID_CARCACA_PESAGEM FROM OKTRA_PEC.REGISTRO_ABATE WHERE "
                                             "ID_REGISTRO_ABATE = 1001"))
                          .toDouble();
    QCOMPARE(e.valor(QStringLiteral("SELECT ID_CLASSIFICACAO_PESAGEM FROM OKTRA_PEC.CARCACA_PESAGEM")).toDouble(),
             12.0);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 1001")), 2);
    QVERIFY(e.sessao->iniciada());

    estorna();
    QCOMPARE(textosMensagens(), QStringList{pergunta(1, QStringLiteral("B"), 97.5)});
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    QVERIFY(!e.sessao->iniciada());
    QCOMPARE(e.sessao->estado(), EstadoPesagemDIF::Parada);
    QVERIFY(!e.st->emTransacao());
    QCOMPARE(e.valor(QStringLiteral("SELECT PESO1 || '/' || PESO2 || '/' || ID_CLASSIFICACAO_PESAGEM FROM "
                                    "OKTRA_PEC.CARCACA_PESAGEM WHERE ID_CARCACA_PESAGEM = %1")
                         .arg(id))
                 .toString(),
             QStringLiteral("117.5/0/11"));
    QCOMPARE(e.valor(QStringLiteral("SELECT CLASSIFICADO || '/' || CLASSIFICADO_DIF || '/' || CLASSIFICADO_BANDA_B || "
                                    "'/' || COALESCE(CLASSIFICADO_DIF_BANDA_B, 'null') || '/' || "
                                    "COALESCE(DATA_PESAGEM_BANDA_B, 'null') || '/' || COALESCE(ID_TIPIFICACAO_B, "
                                    "'null') FROM OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001"))
                 .toString(),
             QStringLiteral("1/1/0/null/null/null"));
    QCOMPARE(e.valor(QStringLiteral("SELECT PESO_BANDA1_SAIDA || '/' || COALESCE(PESO_BANDA2_SAIDA, 'null') FROM "
                                    "OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = 1001"))
                 .toString(),
             QStringLiteral("117.5/null"));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 1001 AND "
                                       "BANDA = 'B'")),
             0);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 1001 AND "
                                       "BANDA = 'A'")),
             1);
    // The grid lists half A only.
    QCOMPARE(e.st->Q_GridPrincipal.recordCount(), 1);
}

void tst_EstornoPesagemDIF::unicaBandaApagaPesagemERegistroDif()
{
    Estacao &e = *m_e;
    pesa(2, QStringLiteral("A"), 120, true);
    estorna();
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 0);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF")), 0);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA")), 0);
    QCOMPARE(e.valor(QStringLiteral("SELECT CLASSIFICADO || '/' || COALESCE(CLASSIFICADO_DIF, 'null') || '/' || "
                                    "COALESCE(DATA_PESAGEM_BANDA_A, 'null') || '/' || COALESCE(USUARIO_CLASSIFICACAO, "
                                    "'null') || '/' || COALESCE(ID_TIPIFICACAO, 'null') FROM OKTRA_PEC.REGISTRO_ABATE "
                                    "WHERE ID_REGISTRO_ABATE = 1002"))
                 .toString(),
             QStringLiteral("0/null/null/null/null"));
    QCOMPARE(e.st->Q_GridPrincipal.recordCount(), 0);

    // Nothing left to revert.
    estorna();
    QCOMPARE(textosMensagens().last(), kSemPesagem);
}

void tst_EstornoPesagemDIF::duasReversoesMaisNovaPrimeiro()
{
    Estacao &e = *m_e;
    pesa(3, QStringLiteral("A"), 120);
    pesa(4, QStringLiteral("A"), 130);
    envelhece(3);
    estorna();
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1004 AND CLASSIFICADO = 0")),
             1);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1003 AND CLASSIFICADO = 1")),
             1);
    estorna();
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1003 AND CLASSIFICADO = 0")),
             1);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 0);
}

void tst_EstornoPesagemDIF::outraEstacaoNuncaRevertida()
{
    Estacao &e = *m_e;
    pesa(5, QStringLiteral("A"), 120);
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.CARCACA_PESAGEM SET NOME_TERMINAL = 'ESTACAO-VIZINHA'"));
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.DIF_PESAGEM_ESTACAO SET NOME_TERMINAL = 'ESTACAO-VIZINHA'"));
    const QString antes = e.estado();
    estorna();
    QCOMPARE(textosMensagens().last(), kSemPesagem);
    QCOMPARE(GravadorMensagens::registros().last().kind, MessageService::Error);
    QCOMPARE(e.estado(), antes);
    QCOMPARE(e.sessao->estado(), EstadoPesagemDIF::Parada);
}

void tst_EstornoPesagemDIF::naoNaoMudaNadaMasAtualiza()
{
    Estacao &e = *m_e;
    pesa(6, QStringLiteral("A"), 120);
    QCOMPARE(e.sessao->leituraPausada(), true);
    const QString antes = e.estado();
    e.st->Q_GridPrincipal.close();
    e.resposta = MessageService::ResultNo;
    estorna();
    QCOMPARE(textosMensagens().size(), 1);
    QCOMPARE(e.estado(), antes);
    QVERIFY(e.st->Q_GridPrincipal.isOpen());
    QCOMPARE(e.st->Q_GridPrincipal.recordCount(), 1);
    // Nothing accepted: the weighing goes on waiting for a badge.
    QCOMPARE(e.sessao->estado(), EstadoPesagemDIF::AguardandoCrachaDesarmada);
    QVERIFY(e.sessao->iniciada()); // the weighing is not stopped
}

void tst_EstornoPesagemDIF::semRegistroDifAvisa()
{
    Estacao &e = *m_e;
    pesa(8, QStringLiteral("A"), 120);
    e.fx.exec(QStringLiteral("DELETE FROM OKTRA_PEC.REGISTRO_ABATE_DIF"));
    const QString antes = e.estado();
    estorna();
    QCOMPARE(textosMensagens().last(), kSemDif);
    QCOMPARE(GravadorMensagens::registros().last().kind, MessageService::Warning);
    QCOMPARE(e.estado(), antes);
    QCOMPARE(e.sessao->estado(), EstadoPesagemDIF::Parada);
}

// After the only weighed half is reverted the carcass still names the deleted
// weighing record; weighing it again starts a new record, which the carcass
// must name, or the new weighing would belong to nobody.
void tst_EstornoPesagemDIF::carcacaPesadaDeNovoGanhaNovaPesagem()
{
    Estacao &e = *m_e;
    pesa(9, QStringLiteral("A"), 120);
    estorna();
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 0);
    pesa(9, QStringLiteral("A"), 140);
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 FROM OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R "
                                    "ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 1009"))
                 .toDouble(),
             137.5);
    QCOMPARE(e.st->Q_GridPrincipal.recordCount(), 1);
    // And it can be reverted again.
    estorna();
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 0);
}

void tst_EstornoPesagemDIF::nadaPelaMetade_data()
{
    QTest::addColumn<bool>("duasBandas");
    for (HostEngine engine : HostDbFixture::engines()) {
        const QByteArray motor = HostDbFixture::engineName(engine).toUtf8();
        QTest::addRow("%s: segunda banda da carcaça", motor.constData()) << true;
        QTest::addRow("%s: única banda da carcaça", motor.constData()) << false;
    }
}

// The database refuses the 1st, 2nd, ... row write of a reversal. After each
// refusal the carcass is exactly as before; a registration committed right
// after makes nothing of the failed reversal permanent; the reversal then
// works completely. Each position uses carcasses of its own.
void tst_EstornoPesagemDIF::nadaPelaMetade()
{
    QFETCH(bool, duasBandas);
    Estacao &e = *m_e;
    FalhaInjetada falha(e.fx);

    auto prepara = [&](int n) {
        if (duasBandas)
            pesa(n, QStringLiteral("A"), 120, true);
        pesa(n, duasBandas ? QStringLiteral("B") : QStringLiteral("A"), 100, true);
        envelhece(n);
    };
    auto revertida = [&](int n) {
        const int id = 1000 + n;
        QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = %1 AND "
                                           "BANDA = '%2'")
                                .arg(id)
                                .arg(duasBandas ? QStringLiteral("B") : QStringLiteral("A"))),
                 0);
        if (duasBandas) {
            QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || CP.PESO2 || '/' || R.CLASSIFICADO_BANDA_B || "
                                            "'/' || COALESCE(CAST(D.PESO_BANDA2_SAIDA AS VARCHAR(20)), 'null') FROM "
                                            "OKTRA_PEC.REGISTRO_ABATE "
                                            "R JOIN OKTRA_PEC.CARCACA_PESAGEM CP ON CP.ID_CARCACA_PESAGEM = "
                                            "R.ID_CARCACA_PESAGEM JOIN OKTRA_PEC.REGISTRO_ABATE_DIF D ON "
                                            "D.ID_REGISTRO_ABATE = R.ID_REGISTRO_ABATE WHERE R.ID_REGISTRO_ABATE = %1")
                                 .arg(id))
                         .toString(),
                     QStringLiteral("117.5/0/0/null"));
        } else {
            QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE_DIF WHERE ID_REGISTRO_ABATE = %1").arg(id)),
                     0);
            QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM CP JOIN OKTRA_PEC.REGISTRO_ABATE R ON "
                                               "R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE "
                                               "R.ID_REGISTRO_ABATE = %1")
                                    .arg(id)),
                     0);
            QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1 AND "
                                               "CLASSIFICADO = 0 AND DATA_PESAGEM_BANDA_A IS NULL")
                                    .arg(id)),
                     1);
        }
    };

    // Counting run.
    prepara(1);
    falha.arma(0);
    estorna();
    const int escritas = falha.escritas();
    revertida(1);
    QVERIFY(escritas >= 3);

    int tentadas = 0;
    int n = 2;
    for (int pos = 1; pos <= escritas; ++pos, n += 2) {
        prepara(n);
        const QString antes = e.estado(filtro(1000 + n));
        falha.arma(pos);
        estorna();
        QVERIFY2(falha.falhou(), qPrintable(QString::number(pos)));
        falha.arma(0);
        QCOMPARE(textosMensagens().size(), 2); // the question, then the database's refusal
        QVERIFY(textosMensagens().last().contains(QStringLiteral("falha injetada")));
        QVERIFY(!e.st->emTransacao());
        QVERIFY2(e.estado(filtro(1000 + n)) == antes, qPrintable(QStringLiteral("position %1").arg(pos)));
        QCOMPARE(e.sessao->estado(), EstadoPesagemDIF::Parada);
        ++tentadas;

        // A registration commits next: the carcass stays as it was.
        pesa(n + 1, QStringLiteral("A"), 110);
        QVERIFY2(e.estado(filtro(1000 + n)) == antes, qPrintable(QStringLiteral("position %1").arg(pos)));

        // Reverting that weighing, then the carcass's half, works completely.
        estorna();
        QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = %1 AND CLASSIFICADO = "
                                           "0")
                                .arg(1000 + n + 1)),
                 1);
        estorna();
        QCOMPARE(textosMensagens().size(), 1);
        revertida(n);
    }
    QCOMPARE(tentadas, escritas);
    qInfo("row-write positions refused in turn: %d (%s)", tentadas, duasBandas ? "second half" : "only half");
}

void tst_EstornoPesagemDIF::ocorrenciasAnotadasFicam_data()
{
    QTest::addColumn<int>("escritaRecusada"); // 0: the database takes every write
    for (HostEngine engine : HostDbFixture::engines()) {
        const QByteArray motor = HostDbFixture::engineName(engine).toUtf8();
        QTest::addRow("%s: estorno feito", motor.constData()) << 0;
        QTest::addRow("%s: estorno recusado pelo banco", motor.constData()) << 1;
    }
}

// The operator has read the next half's badge and noted an occurrence for it,
// then reverses the station's last weighing (another carcass). Done or refused
// by the database, the reversal leaves the noted occurrence with the accepted
// half, and the half registers with it.
void tst_EstornoPesagemDIF::ocorrenciasAnotadasFicam()
{
    QFETCH(int, escritaRecusada);
    Estacao &e = *m_e;
    FalhaInjetada falha(e.fx);
    pesa(3, QStringLiteral("A"), 120);
    const QString pesada = e.estado(filtro(1003));
    e.le(cracha(4, QStringLiteral("A")));
    e.st->Q_Ocorrencia.moveTo(1);
    const QVariant ocorrencia = e.st->Q_Ocorrencia.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).value();
    e.ocorrencias->btnAdicionarOcorrenciaClick(QStringLiteral("A"));
    QCOMPARE(e.st->Q_OcorrenciaGrid.recordCount(), 1);

    falha.arma(escritaRecusada);
    estorna();
    const bool recusada = falha.falhou();
    falha.arma(0);
    QCOMPARE(recusada, escritaRecusada > 0);
    if (escritaRecusada) {
        QVERIFY(textosMensagens().last().contains(QStringLiteral("falha injetada")));
        QCOMPARE(e.estado(filtro(1003)), pesada);
    } else {
        QCOMPARE(textosMensagens().size(), 1); // the question
        QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1003 AND "
                                           "CLASSIFICADO = 0")),
                 1);
    }
    QCOMPARE(e.sessao->estado(), EstadoPesagemDIF::ParadaComBanda);
    db::Query &oc = e.st->Q_OcorrenciaGrid;
    QCOMPARE(oc.recordCount(), 1);
    oc.first();
    QCOMPARE(oc.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).value().toString(), ocorrencia.toString());

    GravadorMensagens::limpa();
    e.sessao->alternaPesagem();
    e.quadros({quadro(0), quadro(130)});
    QVERIFY2(textosMensagens().isEmpty(), qPrintable(textosMensagens().join('\n')));
    QCOMPARE(e.valor(QStringLiteral("SELECT ID_OCORRENCIA_QUALIDADE || '/' || BANDA FROM "
                                    "OKTRA_PEC.REGISTRO_ABATE_OCORRENCIA WHERE ID_REGISTRO_ABATE = 1004"))
                 .toString(),
             ocorrencia.toString() + QStringLiteral("/A"));
}

QTEST_GUILESS_MAIN(tst_EstornoPesagemDIF)
void tst_EstornoPesagemDIF::etiquetaNaFilaSaiComOPesoRegistrado()
{
    // The printer is busy with another job (its lock held) when the half is
    // registered, and the operator reverses at once. The other job ends a
    // moment later; the half's label must still carry the registered weight.
    Estacao &e = *m_e;
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("zebra.zpl"));
    e.imprimeEm(arquivo);

    TFixCriticalSection &trava = TFixCriticalSection::travaImpressora();
    trava.lock();
    QTimer outroJobTermina;
    outroJobTermina.setSingleShot(true);
    QObject::connect(&outroJobTermina, &QTimer::timeout, [&trava] { trava.unlock(); });
    outroJobTermina.start(300);

    pesa(7, QStringLiteral("A"), 130); // 127.5 net
    QCOMPARE(TGeraEtiquetaTesteira::jobsAtivos(), 1);
    estorna();
    const bool esperou = !outroJobTermina.isActive();
    if (!esperou) {
        outroJobTermina.stop();
        trava.unlock();
    }
    QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));

    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 0);
    QFile f(arquivo);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(arquivo));
    const QByteArray zpl = f.readAll();
    QVERIFY2(zpl.contains("127.5"), zpl.constData());
    QVERIFY2(esperou, "the reversal went on while the half's label was still waiting for the printer");
}

// The printer answers only after 20 s. A first label is at the printer (its
// weight read); the labels of both halves of another carcass wait for it, and
// the operator reverses the second half. The reversal gives the queued labels a
// while, then cancels the reversed half's label instead of letting it come out
// later with the weight gone ("0.0 KG"); the other half's label still comes out.
// The test lets the printer answer once the reversal is done.
void tst_EstornoPesagemDIF::impressoraLentaNaoImprimeBandaEstornada()
{
    Estacao &e = *m_e;
    qputenv("PESAGEMDIF_LABELS_REVERSAL_WAIT_MS", "300");
    auto restaura = qScopeGuard([] { qunsetenv("PESAGEMDIF_LABELS_REVERSAL_WAIT_MS"); });
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("zebra.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ImpressoraLenta impressora(fifo, 20000);
    e.imprimeEm(fifo);

    pesa(6, QStringLiteral("A"), 130); // 127.5 net: its label waits at the printer
    pesa(7, QStringLiteral("A"), 120); // 117.5
    pesa(7, QStringLiteral("B"), 100); // 97.5: the last weighing
    envelhece(6);
    envelhece(7);
    QCOMPARE(TGeraEtiquetaTesteira::jobsAtivos(), 3);
    estorna();
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(e.valor(QStringLiteral("SELECT PESO2 FROM OKTRA_PEC.CARCACA_PESAGEM C JOIN OKTRA_PEC.REGISTRO_ABATE R "
                                    "ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM WHERE R.ID_REGISTRO_ABATE = 1007"))
                 .toDouble(),
             0.0);
    QVERIFY(impressora.recebido().isEmpty()); // still before the printer answered

    impressora.responde();
    QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
    QTRY_COMPARE(impressora.recebido().count("^XZ"), 2);
    QTest::qWait(200); // a late label would be in the pipe by now
    const QByteArray zpl = impressora.recebido();
    QCOMPARE(zpl.count("^XA"), 2);
    QVERIFY2(zpl.contains("PESO: 127.5 KG") && zpl.contains("PESO: 117.5 KG"), zpl.constData());
    QVERIFY2(!zpl.contains("PESO: 0.0 KG") && !zpl.contains("PESO: 97.5 KG"), zpl.constData());
    QVERIFY2(GravadorMensagens::registrosPadrao().isEmpty(),
             qPrintable(GravadorMensagens::registrosPadrao().value(0).text));
}

// This station made carcass 5's weighing record with half A; the neighbour
// station weighed half B on it afterwards (its row of the halves each station
// weighed). This station's reversal takes its own half A, never the
// neighbour's B, and the neighbour's last weighing is still its B.
void tst_EstornoPesagemDIF::soAMetadeDaPropriaEstacao()
{
    Estacao &e = *m_e;
    pesa(5, QStringLiteral("A"), 120); // 117.5
    pesa(5, QStringLiteral("B"), 100); // 97.5
    envelhece(5);
    e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.DIF_PESAGEM_ESTACAO SET NOME_TERMINAL = 'ESTACAO-VIZINHA' WHERE "
                             "BANDA = 'B'"));
    estorna();
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(e.valor(QStringLiteral("SELECT CLASSIFICADO || '/' || CLASSIFICADO_BANDA_B FROM OKTRA_PEC.REGISTRO_ABATE "
                                    "WHERE ID_REGISTRO_ABATE = 1005"))
                 .toString(),
             QStringLiteral("0/1"));
    QCOMPARE(textosMensagens(), QStringList{pergunta(5, QStringLiteral("A"), 117.5)});
    QCOMPARE(e.valor(QStringLiteral("SELECT CP.PESO1 || '/' || CP.PESO2 FROM OKTRA_PEC.CARCACA_PESAGEM CP JOIN "
                                    "OKTRA_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = CP.ID_CARCACA_PESAGEM WHERE "
                                    "R.ID_REGISTRO_ABATE = 1005"))
                 .toString(),
             QStringLiteral("0/97.5"));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.DIF_PESAGEM_ESTACAO")), 1);
    // Nothing of this station's is left; the neighbour's half stays its own.
    estorna();
    QCOMPARE(textosMensagens().last(), kSemPesagem);
    e.st->abreUltimoPeso(e.sessao->dataAbate().date(), QStringLiteral("ESTACAO-VIZINHA"));
    QCOMPARE(e.st->Q_UltimoPeso.fieldByName(QStringLiteral("BANDA")).asString(), QStringLiteral("B"));
}

// Every box of a reversal is shown with the lot free: the question before the
// lock is taken, the missing DIF row's warning after it is let go.
void tst_EstornoPesagemDIF::caixaNuncaComOLoteTravado()
{
    Estacao &e = *m_e;
    pesa(8, QStringLiteral("A"), 120);
    e.fx.exec(QStringLiteral("DELETE FROM OKTRA_PEC.REGISTRO_ABATE_DIF"));
    QStringList travadoEm;
    MessageService::setResponder(
        [&](MessageService::Kind, const QString &, const QString &texto, MessageService::Buttons b) {
            if (!loteLivre())
                travadoEm << texto;
            return b == MessageService::Ok ? MessageService::ResultOk : MessageService::ResultYes;
        });
    estorna();
    QCOMPARE(textosMensagens().last(), kSemDif);
    QVERIFY2(travadoEm.isEmpty(), qPrintable(travadoEm.join('\n')));
}

// While the question was open, the half it names stopped being this
// station's last weighing (its classification undone elsewhere). Under the
// lock the reversal sees it, changes nothing and says so; it never reverses
// the older half now on top without asking.
void tst_EstornoPesagemDIF::metadeMudouEnquantoPerguntava()
{
    Estacao &e = *m_e;
    pesa(3, QStringLiteral("A"), 120);
    pesa(4, QStringLiteral("A"), 130);
    envelhece(3);
    const QString antes = e.estado(QStringLiteral("ID_REGISTRO_ABATE = 1003"));
    MessageService::setResponder(
        [&](MessageService::Kind, const QString &, const QString &texto, MessageService::Buttons b) {
            if (texto.startsWith(QStringLiteral("Deseja estornar")))
                e.fx.exec(QStringLiteral("UPDATE OKTRA_PEC.REGISTRO_ABATE SET CLASSIFICADO_DIF = 0 WHERE "
                                         "ID_REGISTRO_ABATE = 1004"));
            return b == MessageService::Ok ? MessageService::ResultOk : MessageService::ResultYes;
        });
    estorna();
    QCOMPARE(textosMensagens().size(), 2);
    QCOMPARE(textosMensagens().first(), pergunta(4, QStringLiteral("A"), 127.5));
    QVERIFY2(textosMensagens().last().startsWith(QStringLiteral("A última pesagem desta estação mudou")),
             qPrintable(textosMensagens().last()));
    QCOMPARE(GravadorMensagens::registros().last().kind, MessageService::Warning);
    QCOMPARE(e.estado(QStringLiteral("ID_REGISTRO_ABATE = 1003")), antes);
    QVERIFY(e.view->mensagens.isEmpty() || e.view->mensagens.last() != QStringLiteral("Pesagem Estornada .."));
    QVERIFY(!e.st->emTransacao());
    QVERIFY(loteLivre());
}

// The printer's port is a pipe that nobody reads for 8 s: the half's label job
// has taken the printer and hangs at the port. The reversal waits for it no
// longer than its cap, reverses, and tells the operator that the label may
// still come out; the label job gives up at the port's deadline.
void tst_EstornoPesagemDIF::impressoraQueNaoAtendeNaoPrendeOEstorno()
{
    Estacao &e = *m_e;
    qputenv("PESAGEMDIF_LABELS_REVERSAL_WAIT_MS", "300");
    qputenv("PESAGEMDIF_LABELS_PORT_TIMEOUT_MS", "3000");
    // The label job's operator window, answered (recorded by the observers).
    MessageService::setPadraoResponder([](const QString &, int, bool) {});
    auto restaura = qScopeGuard([] {
        qunsetenv("PESAGEMDIF_LABELS_REVERSAL_WAIT_MS");
        qunsetenv("PESAGEMDIF_LABELS_PORT_TIMEOUT_MS");
        MessageService::clearPadraoResponder();
    });
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("zebra.fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ImpressoraLenta impressora(fifo, 8000);
    e.imprimeEm(fifo);

    pesa(6, QStringLiteral("A"), 130);
    QTRY_VERIFY(TGeraEtiquetaTesteira::etiquetasDaBanda(QVariant(e.sessao->carcacaPesagem()), 1) == 1);
    QThread::msleep(100); // at the port by now
    QElapsedTimer t;
    t.start();
    estorna();
    const qint64 ms = t.elapsed();
    QVERIFY2(ms < 2500, qPrintable(QStringLiteral("the reversal took %1 ms").arg(ms)));
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.CARCACA_PESAGEM")), 0);
    QVERIFY2(textosMensagens().last().startsWith(QStringLiteral("A etiqueta da banda A estava sendo impressa")),
             qPrintable(textosMensagens().join('\n')));
    QVERIFY(TGeraEtiquetaTesteira::aguardaTermino(30000));
    QCOMPARE(GravadorMensagens::registrosPadrao().size(), 1);
    QCOMPARE(GravadorMensagens::registrosPadrao().first().text,
             QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(fifo));
}

// A plant that has not installed the table of the halves each station weighed:
// registrations and reversals work as before (the weighing records the station
// made), with the question naming the half.
void tst_EstornoPesagemDIF::semATabelaDasEstacoesComoAntes()
{
    Estacao &e = *m_e;
    e.fx.exec(QStringLiteral("DROP TABLE OKTRA_PEC.DIF_PESAGEM_ESTACAO"));
    e.abre();
    QVERIFY(!e.st->pesagemEstacaoInstalada());
    pesa(1, QStringLiteral("A"), 120);
    pesa(2, QStringLiteral("A"), 130);
    envelhece(1);
    estorna();
    QCOMPARE(textosMensagens(), QStringList{pergunta(2, QStringLiteral("A"), 127.5)});
    QCOMPARE(e.view->mensagens.last(), QStringLiteral("Pesagem Estornada .."));
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1002 AND CLASSIFICADO = 0")),
             1);
    QCOMPARE(e.fx.count(QStringLiteral("OKTRA_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = 1001 AND CLASSIFICADO = 1")),
             1);
}

#include "tst_EstornoPesagemDIF.moc"
