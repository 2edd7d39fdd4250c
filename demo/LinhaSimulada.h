#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TraceSimulatorThread;
class CapturaEtiquetas;

// Everything a DIF station talks to, simulated on this computer, for the demo
// plant: the scale and the badge reader (simulator programs on pseudo-
// terminals), the traceability and grading service (HTTPS on a free port of
// 127.0.0.1, with the demo credentials and a certificate the module trusts
// through PESAGEMDIF_TRACE_CA_FILE) and the label printer (a device file the
// label job writes to as to a serial printer; each label's bytes are kept as a
// file). The headless shift and the simulator window share it.
//
//   LinhaSimulada linha("ERP", print);
//   linha.inicia("ESTACAO-DEMO", scalesim, readersim, &erro); // before the screen opens
//   linha.leitor(linha.proximoCracha().toUtf8());             // a badge read
//   linha.balanca("hang 123.4");                               // any scale simulator command
//   linha.etiquetas();  linha.chamadas();                      // what was printed and sent
//   linha.encerra();                                           // also done by the destructor
//
// inicia writes into the database: the station's scale and reader ports, the
// company's DIF label port, the service address and demo password of both
// integration rows. Everything started is stopped by encerra, by the destructor,
// and (after encerraNoSinal) when the process gets SIGINT, SIGTERM or SIGHUP; the
// simulator programs also end when the host dies, whatever killed it.
class LinhaSimulada
{
public:
    // One request the service received. Authentication bodies are left out.
    struct Chamada {
        QString metodo;
        QString caminho; // path and query
        QByteArray corpo;
    };

    // The demo lot of the shift: lot 17 (ID_LOTE_ABATE 403) of today, badges
    // from 2001, slaughter sequences from 101, species 1. Its market destination
    // (PROCEDENCIA_CLASSFINAL) is the numeric id the classification send reports.
    static constexpr int kIdLoteDemo = 403;
    static constexpr int kNumeroLoteDemo = 17;
    static constexpr int kPrimeiroCracha = 2001;
    static constexpr int kPrimeiraSequencia = 101;

    // conexao: the host's database connection; saida: where what it does is printed.
    explicit LinhaSimulada(const QString &conexao, std::function<void(const QString &)> saida = {});
    ~LinhaSimulada();
    LinhaSimulada(const LinhaSimulada &) = delete;
    LinhaSimulada &operator=(const LinhaSimulada &) = delete;

    // Makes sure the demo lot has at least `carcacas` carcasses with neither
    // half weighed (the lot is created on first use and grown when asked for
    // more). False with the reason in erro.
    bool preparaLote(int carcacas, QString *erro);

    // Starts the simulators for the station `terminal` and writes their
    // addresses into the database. pasta: where the run's files go (certificate,
    // printer port, labels); empty: a new folder under the temporary folder.
    // Frames a second the scale simulator sends (default 20); before inicia.
    void defineTaxaBalanca(int quadrosPorSegundo) { m_taxaBalanca = quadrosPorSegundo; }
    bool inicia(const QString &terminal, const QString &scalesim, const QString &readersim, QString *erro,
                const QString &pasta = {});
    void encerra();
    bool iniciada() const;

    // A command for the scale simulator ("hang 123.4", "remove", "garbage", ...).
    bool balanca(const QByteArray &comando);
    // A badge read by the reader (sent between the station's start and end strings).
    bool leitor(const QByteArray &cracha);

    // The scale simulator's journal: one line per frame as it is sent
    // ("frame 123.4 S": weight, S stable or M moving).
    QString diarioBalanca() const;

    // The next badge of the demo lot whose half has not been weighed
    // ("2001.017.101A"); empty when the lot is done.
    QString proximoCracha() const;

    // The folder with one file per printed label ("etiqueta-0001.zpl", ...) and
    // the files in print order.
    QString pastaEtiquetas() const;
    QStringList etiquetas() const;
    // The device file the module prints to (the company's DIF label port).
    QString portaImpressora() const;
    // The printer disconnected (its device disappears) and connected again.
    void desligaImpressora();
    bool ligaImpressora(QString *erro = nullptr);

    // The service's address and its journal.
    QString urlServico() const;
    // The service's requests: the newest kChamadasGuardadas of them, how many
    // came in all and on one path (without its query). Only those are kept, so
    // that a long shift does not keep every request's headers and body.
    static constexpr int kChamadasGuardadas = 200;
    QList<Chamada> chamadas();
    qsizetype totalChamadas();
    int chamadasEm(const QString &caminho);
    // The service stops answering (its ports closed) and comes back on the
    // same ports, answering normally again (also after lento or recusa).
    void derrubaServico();
    bool levantaServico(QString *erro = nullptr);
    // Every traceability operation answered ms late, or with this error
    // status; the logins and the grading service are not touched.
    void servicoLento(int ms);
    void servicoRecusa(int status);
    // A grade the grading service answers for a badge's sequence and half (1 A, 2 B).
    void defineClassificacao(const QString &sequencia, int banda, int idClassificacao, const QString &nome);

    // After this, SIGINT, SIGTERM and SIGHUP stop every started line and quit the
    // application's event loops; interrompida() then turns true.
    static void encerraNoSinal();
    static bool interrompida();

private:
    bool escreve(QProcess &p, const QByteArray &comando);
    bool gravaParametros(const QString &terminal, QString *erro, const QString &portaBalanca,
                         const QString &portaLeitor);
    void recolheChamadas();

    QString m_conexao;
    std::function<void(const QString &)> m_saida;
    QString m_pasta;
    QProcess m_balanca;
    QProcess m_leitor;
    // Lives on this side's thread: the service's requests are folded in here as they come.
    QObject m_recolhe;
    QList<Chamada> m_chamadas;
    QHash<QString, int> m_chamadasPorCaminho;
    std::unique_ptr<TraceSimulatorThread> m_servico;
    std::unique_ptr<CapturaEtiquetas> m_impressora;
    quint16 m_portaHttp = 0;
    quint16 m_portaHttps = 0;
    bool m_iniciada = false;
    int m_taxaBalanca = 20;
};
