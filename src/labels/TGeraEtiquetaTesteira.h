#pragma once

#include "TEtapasCaixa.h"
#include "TEtiqueta.h"

#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The label print job: a thread of its own per request. It works on its copy of
// the request, on a database connection of its own, and frees itself when it
// ends; nobody waits for it. Jobs that print to a port hold the process-wide
// printer lock for their whole run; spooled jobs do not take it. Whatever touches
// the requester's widgets and datasets runs on the user-interface thread while
// the job waits.
class TGeraEtiquetaTesteira : public QThread
{
    Q_OBJECT
public:
    // Copies the request and starts the job. The result may be ignored: the job
    // frees itself when it ends.
    static TGeraEtiquetaTesteira *CriarEtq(const TEtiqueta &etq, bool etqInterna);

    // Jobs started and not yet ended, process-wide.
    static int jobsAtivos();
    // Waits until every job has ended, handling the user-interface thread's events
    // meanwhile (the jobs need that thread). Call on the user-interface thread,
    // e.g. before the module is unloaded. False when the time ran out.
    static bool aguardaTermino(int timeoutMs);

    // How the job waits while the confirmation panel is shown (800 ms). A station
    // simulator or a benchmark may replace it; an empty function restores sleeping.
    using Espera = std::function<void(std::chrono::milliseconds)>;
    static void defineEspera(Espera espera);

    ~TGeraEtiquetaTesteira() override;

    // Job state.
    bool validouEtq = false;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta etiqueta;
    QString dataBaseNameThread;
    std::atomic<bool> FprocessoTerminado{false};

    // The alias of the job's own connection, which stands for every connection
    // name the job's steps use ("Data_Base", dataBaseNameThread).
    const QString &conexao() const { return m_conexao; }

    // Shows mensagemSincronizada in the standard message window and waits for the
    // operator.
    void MostraMensagem();
    // Sets the message fields and shows it.
    void Mensagem(const QString &texto, int tamanhoFonte, bool somErro);

    // Prints the primary or the secondary layout for the current label.
    bool ImprimeEtiqueta(bool secundaria);
    // A new box number; empty on any failure.
    QString GeraNumeroCaixa();

    // The job's own steps, in the order the body runs them, exposed for the box
    // steps that plug in.
    TEtapasCaixa &etapas() { return *m_etapas; }

protected:
    void run() override;

private:
    TGeraEtiquetaTesteira();
    void Execute();
    void executaNaUi(const std::function<void()> &passo);
    void atualizaTelaRequisitante();
    void confirmaPesagem();
    void liberaListaLoteAbate();

    QString m_conexao;
    QVariant m_empresaSessao;
    std::shared_ptr<TEtapasCaixa> m_etapas;
};

// Thrown by a step that has already shown its message and ends the job.
class FimJobEtiqueta
{
};
