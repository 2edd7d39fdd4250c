#pragma once

#include "FimJobEtiqueta.h"
#include "TEstadoJobEtiqueta.h"
#include "TEtapasCaixa.h"

#include <QEventLoop>
#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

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
    // e.g. before the module is unloaded. False when the time ran out. A screen
    // waiting in the middle of its own work passes ExcludeUserInputEvents, so the
    // operator's keys and clicks wait too.
    static bool aguardaTermino(int timeoutMs, QEventLoop::ProcessEventsFlags eventos = QEventLoop::AllEvents);

    // The jobs of a carcass half (its weighing key and half, 1 "A" or 2 "B"),
    // for a reversal that is about to take the half's weight away: a label job
    // reads the weight when it prints, not when it was asked for.
    //   etiquetasDaBanda: how many of them still run;
    //   cancelaEtiquetasDaBanda: those that have not begun to print end without
    //     printing (at once, also while waiting for the printer); returns how many
    //     are printing now and are left to end by themselves.
    // A job begins to print, or finds itself cancelled, under the same lock as
    // the cancellation: a reversal that waits for the printing ones to end never
    // runs while one of the half's labels reads its weight.
    static int etiquetasDaBanda(const QVariant &idCarcacaPesagem, int banda);
    static int cancelaEtiquetasDaBanda(const QVariant &idCarcacaPesagem, int banda);

    // How the job waits while the confirmation panel is shown (800 ms). A station
    // simulator or a benchmark may replace it; an empty function restores sleeping.
    using Espera = std::function<void(std::chrono::milliseconds)>;
    static void defineEspera(Espera espera);

    ~TGeraEtiquetaTesteira() override;

    // What the job knows while it runs. Read it on another thread only while the
    // job waits (e.g. for the printer lock).
    const TEstadoJobEtiqueta &estado() const { return m_estado; }

protected:
    void run() override;

private:
    TGeraEtiquetaTesteira();
    void Execute();
    void executaNaUi(const std::function<void()> &passo);
    void atualizaTelaRequisitante();
    void confirmaPesagem();
    void liberaListaLoteAbate();

    // Shows the job's last message in the standard message window and waits for
    // the operator.
    void MostraMensagem();
    // Sets the message and shows it.
    void Mensagem(const QString &texto, int tamanhoFonte, bool somErro);
    // The context the box steps and the export layouts work on.
    TContextoCaixa contextoCaixa();

    // The gate between waiting and printing: false when the job was cancelled.
    bool comecaImpressao();
    bool cancelado() const;

    // Prints the primary or the secondary layout for the current label.
    bool ImprimeEtiqueta(bool secundaria);
    // A new box number; empty on any failure.
    QString GeraNumeroCaixa();

    TEstadoJobEtiqueta m_estado;
    std::atomic<bool> FprocessoTerminado{false};
    // The half (weighing key, half) the label is of, when it is of one.
    std::optional<std::pair<double, int>> m_meiaCarcaca;
    // Guarded by the process-wide list of jobs.
    bool m_cancelado = false;
    bool m_imprimindo = false;
    QVariant m_empresaSessao;
    std::shared_ptr<TEtapasCaixa> m_etapas;
};
