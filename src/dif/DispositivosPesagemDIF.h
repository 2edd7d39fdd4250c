#pragma once

#include "VigiaDispositivosDIF.h"

#include <QObject>
#include <QString>
#include <optional>

class DataPacket;
class QSerialPort;

// The station's serial devices as the weighing uses them: the scale's port and
// packet splitter, the badge reader's port and packet splitter, and the watch
// over both (VigiaDispositivosDIF). Made and owned by the session, which
// decides when each port opens and closes; the screen only forwards what the
// splitters deliver. The ports keep the ERP's component names
// ("ComPortBalanca", "ComPortLeitor"): their settings are found by them in
// PORT.INI.
class DispositivosPesagemDIF : public QObject
{
    Q_OBJECT
public:
    // The station the devices serve (the weighing session): it hears what the
    // splitters deliver.
    class Estacao : public VigiaDispositivosDIF::Estacao
    {
    public:
        virtual void chegouQuadro(const QString &quadro) = 0;
        virtual void chegouPacoteLeitor(const QString &pacote) = 0;

    protected:
        ~Estacao() = default;
    };

    explicit DispositivosPesagemDIF(Estacao &estacao, QObject *parent = nullptr);
    ~DispositivosPesagemDIF() override;

    // --- scale ---
    // Opens the scale's port for a weighing. A port missing on this
    // workstation is skipped without a message: the watch keeps trying to
    // open it, quietly, while the weighing runs.
    void abreBalanca();
    void fechaBalanca();
    bool balancaAberta() const;
    // True from abreBalanca() to fechaBalanca(), whether the port opened or not.
    bool balancaEmUso() const { return m_balancaEmUso; }
    // Drops what the scale's port holds (the hook was found empty).
    void limpaBuffersBalanca();
    // A whole frame arrived (for the watch).
    void quadroBalanca();

    // --- badge reader (only with a serial reader, TipoLeitor "S") ---
    void abreLeitor();
    void fechaLeitor();
    // The reader's packet as the weighing reads it: NUL characters the reader
    // sends while a badge is handled are dropped. Empty when nothing is left.
    QString textoPacoteLeitor(const QString &pacote);
    // While a badge is handled the reader's input is held; once it is done the
    // port's buffers and the splitter's partial packet are dropped, so a badge
    // read twice is not handled twice.
    void suspendeLeitor();
    void liberaLeitor();

    // Both ports closed and no longer watched (the screen closes).
    void fecha();

    QSerialPort *portaBalanca() const { return m_portaBalanca; }
    DataPacket *pacotesBalanca() const { return m_pacotesBalanca; }
    QSerialPort *portaLeitor() const { return m_portaLeitor; }
    DataPacket *pacotesLeitor() const { return m_pacotesLeitor; }
    VigiaDispositivosDIF &vigia() { return *m_vigia; }

private:
    bool leitorSerial() const;

    Estacao &m_sessao;
    QSerialPort *m_portaBalanca;
    DataPacket *m_pacotesBalanca;
    QSerialPort *m_portaLeitor;
    DataPacket *m_pacotesLeitor;
    VigiaDispositivosDIF *m_vigia;
    bool m_balancaEmUso = false;
    bool m_descartaNul = false;
};
