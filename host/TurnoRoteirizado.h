#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// A shift played on the real DIF screen without anybody at the station: the
// scale and badge-reader simulators stand in for the devices on pseudo-
// terminals whose paths go into the station's peripheral parameters before the
// screen opens; then each step of a plain-text script sends a badge, hangs or
// removes a weight, clicks a button of the screen or waits for what the screen
// shows or the database holds. Message boxes are answered by the host.
//
// Script, one step a line ('#' starts a comment):
//   setup-sql <statement>        run before the screen opens
//   timeout <ms>                 time-out of the expect steps that follow (default 10000)
//   badge <text>                 a badge read by the reader
//   hang <kg> | remove           a half hung on / taken off the scale
//   scale <command>              any other scale simulator command (garbage, frames 5, ...)
//   start | stop                 "Iniciar Pesagem" / "Parar Pesagem" on the screen
//   click <objectName>           any button of the screen
//   wait <ms>
//   expect-status <text>         the status line shows the text (trailing blanks count)
//   expect-sql <select> = <n>    the select's single number becomes n
//   expect-message <text>        a message box containing the text was shown (and answered)
class TurnoRoteirizado
{
public:
    struct Passo {
        int linha = 0;
        QString comando;
        QString argumento;
    };

    // conexao: the host's database connection; saida: where each step is printed.
    TurnoRoteirizado(const QString &conexao, std::function<void(const QString &)> saida);
    ~TurnoRoteirizado();

    // The demo plant's shift: two carcasses of lot 15 not yet weighed, both
    // halves, and a badge of lot 16 that the station refuses. Empty, with the
    // reason, when the database has no such carcasses left.
    static QString roteiroPadrao(const QString &conexao, QString *motivo);

    // Reads a script; false with the line and reason in erro.
    bool carrega(const QString &texto, QString *erro);
    const QList<Passo> &passos() const { return m_passos; }

    // Starts the simulators (programs in dirProgramas' tools folders or given
    // explicitly), writes their paths and frame settings into the terminal's
    // peripheral parameters and runs the setup-sql steps.
    bool preparaEstacao(const QString &terminal, const QString &scalesim, const QString &readersim, QString *erro);

    // Plays the steps on the open screen; false when an expect step failed or a
    // step could not be played.
    bool executa();

    // The rows the shift wrote or changed: DIF records, weighings, slaughter
    // flags, occurrences. fotografa: only remember the rows as they are.
    void imprimeResumo(bool fotografa = false);

    // Stops the simulators (also done by the destructor).
    void encerra();

    int falhas() const { return m_falhas; }

    // The host tells each message box it answered.
    void mensagemMostrada(const QString &texto) { m_mensagens << texto; }

private:
    bool executaPasso(const Passo &p);
    bool aguarda(const std::function<bool()> &condicao, int ms);
    QString consultaNumero(const QString &select, QString *erro) const;
    void imprimeTabela(const QString &titulo, const QString &select, bool fotografa);
    bool escreveSimulador(QProcess &p, const QByteArray &comando);

    QString m_conexao;
    std::function<void(const QString &)> m_saida;
    QList<Passo> m_passos;
    QProcess m_balanca;
    QProcess m_leitor;
    int m_timeout = 10000;
    int m_falhas = 0;
    QStringList m_mensagens;
    QMap<QString, QSet<QString>> m_antes;
};
