#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class LinhaSimulada;

// A shift played on the real DIF screen without anybody at the station: the
// simulated line (LinhaSimulada: scale, reader, traceability service, label
// printer) stands in for what the station talks to; each step of a plain-text
// script sends a badge, hangs or removes a weight, clicks or selects on the
// screen, breaks or mends a part of the line, or waits for what the screen
// shows, the database holds, the printer printed or the service received.
// Message boxes are answered by the host (default button, or the one an
// `answer` step named).
//
// Script, one step a line ('#' starts a comment):
//   setup-sql <statement>        run before the screen opens
//   timeout <ms>                 time-out of the expect steps that follow (default 10000)
//   badge <text>                 a badge read by the reader (any text: also garbage)
//   badge-next                   the next unweighed half of the demo lot
//   hang <kg> | remove           a half hung on / taken off the scale
//   scale <command>              any other scale simulator command (garbage, frames 5, ...)
//   start | stop                 "Iniciar Pesagem" / "Parar Pesagem" on the screen
//   click <objectName>           any button of the screen
//   select <objectName> <text>   the first item of a selector containing the text, as picked
//   answer <button text>         the next message box is answered with this button
//   service down | service up    the traceability service stops answering / is back
//                                (up: also normal answers again after slow or refuse)
//   service slow <ms>            every traceability operation answered that late
//                                (its login and the grading service as usual)
//   service refuse <status>      every traceability operation answered with that
//                                error status (4xx or 5xx)
//   printer off | printer on     the label printer disappears / is back
//   grade <badge> <1|2> <id>     the grading service's answer for a badge's half
//   wait <ms>
//   memory                       prints the host's resident memory
//   expect-status <text>         the status line shows the text (trailing blanks count)
//   expect-sql <select> = <n>    the select's single number becomes n
//   expect-message <text>        a message box containing the text was shown (and answered)
//   expect-labels <n>            n labels have been printed in all
//   expect-label <text>          the last label printed contains the text
//   expect-calls <path> = <n>    the service received n requests on the path in all
class TurnoRoteirizado
{
public:
    struct Passo {
        int linha = 0;
        QString comando;
        QString argumento;
    };

    // conexao: the host's database connection; linha: the simulated line (started
    // by the caller before prepara); saida: where each step is printed.
    TurnoRoteirizado(const QString &conexao, LinhaSimulada &linha, std::function<void(const QString &)> saida);
    ~TurnoRoteirizado();

    // The demo plant's shift over `carcacas` carcasses of the demo lot not yet
    // weighed (at least 4), both halves, in quality mode 2 with labels and sends:
    // occurrences, a destination without weighing, a refused badge, a reversal,
    // and the counts of rows, labels and service requests it must leave. Empty,
    // with the reason, when the lot has too few carcasses left.
    static QString roteiroPadrao(const QString &conexao, int carcacas, QString *motivo);

    // Reads a script; false with the line and reason in erro.
    bool carrega(const QString &texto, QString *erro);
    const QList<Passo> &passos() const { return m_passos; }

    // Remembers the rows as they are and runs the setup-sql steps.
    bool prepara(QString *erro);

    // Plays the steps on the open screen; false when an expect step failed or a
    // step could not be played.
    bool executa();

    // The rows the shift wrote or changed (DIF records, weighings, slaughter
    // flags, occurrences), the labels printed and the service's requests.
    // fotografa: only remember the rows as they are.
    void imprimeResumo(bool fotografa = false);

    int falhas() const { return m_falhas; }

    // The host tells each message box it answers, and asks which button to
    // press: the text of an `answer` step, or empty for the default button.
    void mensagemMostrada(const QString &texto) { m_mensagens << texto; }
    QString resposta() { return m_respostas.isEmpty() ? QString() : m_respostas.takeFirst(); }

private:
    // A verb of the script: its name, how its argument is checked when the
    // script is read, and the step that plays it (none for setup-sql).
    struct Verbo {
        const char *nome;
        bool (*argumentoValido)(const QString &argumento);
        bool (TurnoRoteirizado::*executa)(const Passo &p, const QString &argumento);
    };
    static const Verbo *verbo(const QString &nome);
    bool executaPasso(const Passo &p);
    // The steps, each given its line and its argument trimmed.
    bool passoTimeout(const Passo &p, const QString &arg);
    bool passoEspera(const Passo &p, const QString &arg);
    bool passoCracha(const Passo &p, const QString &arg);
    bool passoProximoCracha(const Passo &p, const QString &arg);
    bool passoPendura(const Passo &p, const QString &arg);
    bool passoRetira(const Passo &p, const QString &arg);
    bool passoBalanca(const Passo &p, const QString &arg);
    bool passoMemoria(const Passo &p, const QString &arg);
    bool passoResposta(const Passo &p, const QString &arg);
    bool passoServico(const Passo &p, const QString &arg);
    bool passoImpressora(const Passo &p, const QString &arg);
    bool passoClassificacao(const Passo &p, const QString &arg);
    bool passoSeleciona(const Passo &p, const QString &arg);
    bool esperaEtiquetas(const Passo &p, const QString &arg);
    bool esperaEtiqueta(const Passo &p, const QString &arg);
    bool esperaChamadas(const Passo &p, const QString &arg);
    bool passoBotao(const Passo &p, const QString &arg);
    bool esperaStatus(const Passo &p, const QString &arg);
    bool esperaMensagem(const Passo &p, const QString &arg);
    bool esperaSql(const Passo &p, const QString &arg);
    bool aguarda(const std::function<bool()> &condicao, int ms);
    QString consultaNumero(const QString &select, QString *erro) const;
    void imprimeTabela(const QString &titulo, const QString &select, bool fotografa);
    bool confere(const QString &oQue, const std::function<QString(bool *)> &visto);

    QString m_conexao;
    LinhaSimulada &m_linha;
    std::function<void(const QString &)> m_saida;
    QList<Passo> m_passos;
    int m_timeout = 10000;
    int m_falhas = 0;
    QStringList m_mensagens;
    QStringList m_respostas;
    QMap<QString, QSet<QString>> m_antes;
};
