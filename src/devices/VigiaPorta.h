#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QSerialPort;

// Watches one serial device of the station while it is in use, so that the
// operator sees at once when it stops talking, and the station takes it back
// by itself when it was pulled out and put back:
//
//   Parada       not in use (the weighing stopped, the reader in manual mode)
//   Comunicando  in use, packets arriving
//   Silenciosa   in use, the port open, but no packet for the quiet time
//   Ausente      the port reported that the device went away (or could not be
//                opened when the watch began): it is closed and opened again
//                through the given routine every reopen interval, quietly:
//                the device routines' warnings are held back, no message box
//                per attempt; the log says when it went away and came back
//
// The first packet after a quiet spell makes it Comunicando again; a port
// opened again makes it Comunicando and emits devolta(). para() ends the
// watch: nothing is reopened after it until inicia(). Each change of state
// is written to the station's log (LogEstacao) with the port's name.
//
// Only a port error that says the device is gone counts as away: a resource
// error, or a read error (a line that hung up reads as the end of the data).
class VigiaPorta : public QObject
{
    Q_OBJECT
public:
    enum class Estado { Parada, Comunicando, Silenciosa, Ausente };
    Q_ENUM(Estado)

    // Opens the port with the station's settings; true when it is open.
    using Abertura = std::function<bool()>;

    // dispositivo names the device in the log ("scale", "reader").
    VigiaPorta(QSerialPort *porta, const QString &dispositivo, QObject *parent = nullptr);
    ~VigiaPorta() override;

    void setAbertura(Abertura abertura) { m_abertura = std::move(abertura); }
    // The port's name as the station's settings give it, for the log (the
    // serial port's own name when none is given).
    void setNomePorta(const QString &nome) { m_nomePorta = nome; }
    // Time without a packet after which the device counts as quiet. 0: three
    // times the usual interval measured between its packets, at least
    // kSilencioMinimoMs; negative: not watched for quiet (a device that talks
    // only when used, as a badge reader).
    void setSilencioMs(int ms);
    void setIntervaloReaberturaMs(int ms);

    // The device is in use from now on; a port that is not open counts as away.
    void inicia();
    // The device is not in use any more: no quiet watch, no reopening.
    void para();
    // A packet (a whole frame or badge) arrived from the device.
    void pacoteRecebido();

    Estado estado() const { return m_estado; }
    // The quiet time in force now (negative: not watched).
    int silencioMs() const;
    int intervaloReaberturaMs() const { return m_intervaloReabertura; }

    static constexpr int kSilencioMinimoMs = 1000;
    static constexpr int kReaberturaPadraoMs = 2000;

signals:
    void estadoMudou(VigiaPorta::Estado estado);
    // The port was opened again after the device had gone away.
    void devolta();

private:
    void erroPorta(int erro);
    void perdeu(const QString &motivo);
    void tentaReabrir();
    void silenciou();
    void mudaEstado(Estado novo);
    void armaSilencio();
    void registra(const QString &texto) const;

    QPointer<QSerialPort> m_porta;
    QString m_dispositivo;
    QString m_nomePorta;
    Abertura m_abertura;
    Estado m_estado = Estado::Parada;
    int m_silencioConfigurado = 0;
    int m_intervaloReabertura = kReaberturaPadraoMs;
    QTimer m_silencio;
    QTimer m_reabertura;
    QElapsedTimer m_desdeUltimoPacote;
    QElapsedTimer m_desdeMudanca;
    QList<qint64> m_intervalos;    // the latest intervals between packets, ms
    bool m_filaVerificada = false; // the line was looked at once in this silence
};
