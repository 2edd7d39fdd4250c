#pragma once

#include "PesagemDIFView.h"
#include "devices/VigiaPorta.h"

#include <QObject>

class DataPacket;
class QSerialPort;
struct TParametrizacaoPeriferico;

// The DIF screen's watch over its scale and its serial badge reader (see
// VigiaPorta): the scale while a weighing runs, the reader while its port is
// open. What the operator sees goes through the session; a scale that comes
// back resumes the weighing disarmed (Estacao::balancaReconectando).
//
// Times come from the installation settings (InstallSettings, group
// [devices]):
//   scale_quiet_ms      time without a frame after which the scale counts as
//                       quiet; 0 or absent: three times the usual interval
//                       between its frames, at least one second
//   reopen_interval_ms  pause between attempts to open a device that went
//                       away (2000)
class VigiaDispositivosDIF : public QObject
{
    Q_OBJECT
public:
    // What the watch reads and tells of the station (the weighing session).
    class Estacao
    {
    public:
        virtual const TParametrizacaoPeriferico &parametroPerifericoAtual() const = 0;
        // The scale's port was lost, or opened again after it was.
        virtual void balancaReconectando() = 0;
        // A device went quiet or away (true), or talks again.
        virtual void dispositivoSemComunicacao(PesagemDIFView::Dispositivo d, bool semComunicacao) = 0;

    protected:
        ~Estacao() = default;
    };

    VigiaDispositivosDIF(Estacao &estacao, QSerialPort *portaBalanca, DataPacket *pacotesBalanca,
                         QSerialPort *portaLeitor, DataPacket *pacotesLeitor, QObject *parent = nullptr);
    ~VigiaDispositivosDIF() override;

    // The weighing started (the scale's port opened, or not) or stopped.
    void balancaEmUso(bool emUso);
    // The reader's port was opened (watch it) or closed.
    void leitorEmUso(bool emUso);
    // A whole frame from the scale, a packet from the reader.
    void quadroBalanca();
    void pacoteLeitor();

    VigiaPorta &balanca() { return m_balanca; }
    VigiaPorta &leitor() { return m_leitor; }

private:
    Estacao &m_sessao;
    VigiaPorta m_balanca;
    VigiaPorta m_leitor;
};
