/*
 * Ties two port watches to the weighing session: the constructor gives them their times, opening
 * routines and signal handlers, the "em uso" calls start and stop them, and the frame and packet
 * calls report traffic. Port names are handed over at each start, while the opening routines read
 * the station's current parameters at every attempt. The session is held by reference, so it must
 * outlive this object.
 */
#include "VigiaDispositivosDIF.h"

#include "devices/TParametrizacaoPeriferico.h"
#include "base/InstallSettings.h"
#include "devices/DataPacket.h"
#include "devices/PortasSeriais.h"

#include <QSerialPort>

namespace {

bool semComunicacao(VigiaPorta::Estado e)
{
    return e == VigiaPorta::Estado::Silenciosa || e == VigiaPorta::Estado::Ausente;
}

int configurado(const char *chave, int padrao)
{
    // Text that is no whole number, such as "2s", yields the default rather than toInt's 0; a
    // negative number passes through.
    bool ok = false;
    const int v = InstallSettings::value(QString::fromLatin1(chave), padrao).toInt(&ok);
    return ok ? v : padrao;
}

} // namespace

VigiaDispositivosDIF::VigiaDispositivosDIF(Estacao &sessao, QSerialPort *portaBalanca, DataPacket *pacotesBalanca,
                                           QSerialPort *portaLeitor, DataPacket *pacotesLeitor, QObject *parent)
    : QObject(parent), m_sessao(sessao), m_balanca(portaBalanca, QStringLiteral("scale")),
      m_leitor(portaLeitor, QStringLiteral("reader"))
{
    const int silencio = configurado("devices/scale_quiet_ms", 0);
    const int reabertura = configurado("devices/reopen_interval_ms", VigiaPorta::kReaberturaPadraoMs);
    // A configured -5 becomes 0, the automatic limit, so a negative setting cannot end the silence
    // check as -1 does for the reader.
    m_balanca.setSilencioMs(silencio > 0 ? silencio : 0);
    m_balanca.setIntervaloReaberturaMs(reabertura);
    // A reader talks only when a badge is read: only a lost port counts.
    m_leitor.setSilencioMs(-1);
    m_leitor.setIntervaloReaberturaMs(reabertura);

    m_balanca.setAbertura([this, portaBalanca, pacotesBalanca] {
        const TParametrizacaoPeriferico &p = m_sessao.parametroPerifericoAtual();
        // While the port is missing, the attempt ends before the separator or the port is touched.
        if (!PortaExiste(p.PortaComunicacao))
            return false;
        ConfiguraSeparadorBalanca(pacotesBalanca, portaBalanca, p);
        return AbrePortaBalanca(portaBalanca, p);
    });
    m_leitor.setAbertura([this, portaLeitor, pacotesLeitor] {
        return AbrePortaLeitor(portaLeitor, pacotesLeitor, m_sessao.parametroPerifericoAtual());
    });

    connect(&m_balanca, &VigiaPorta::estadoMudou, this, [this](VigiaPorta::Estado e) {
        // Only a lost port reaches balancaReconectando here; a silent scale just raises the
        // notice.
        if (e == VigiaPorta::Estado::Ausente)
            m_sessao.balancaReconectando();
        m_sessao.dispositivoSemComunicacao(PesagemDIFView::Dispositivo::Balanca, semComunicacao(e));
    });
    connect(&m_balanca, &VigiaPorta::devolta, this, [this] { m_sessao.balancaReconectando(); });
    connect(&m_leitor, &VigiaPorta::estadoMudou, this, [this](VigiaPorta::Estado e) {
        m_sessao.dispositivoSemComunicacao(PesagemDIFView::Dispositivo::Leitor, semComunicacao(e));
    });
}

VigiaDispositivosDIF::~VigiaDispositivosDIF() = default;

void VigiaDispositivosDIF::balancaEmUso(bool emUso)
{
    const QString porta = m_sessao.parametroPerifericoAtual().PortaComunicacao;
    // A station without a scale port has nothing to watch.
    if (!emUso || porta.trimmed().isEmpty()) {
        m_balanca.para();
        return;
    }
    // The name is refreshed before each start, since the station's parameters may have changed
    // since the last one.
    m_balanca.setNomePorta(porta);
    m_balanca.inicia();
}

void VigiaDispositivosDIF::leitorEmUso(bool emUso)
{
    if (!emUso) {
        m_leitor.para();
        return;
    }
    m_leitor.setNomePorta(m_sessao.parametroPerifericoAtual().PortaComunicacaoLeitor);
    m_leitor.inicia();
}

void VigiaDispositivosDIF::quadroBalanca()
{
    m_balanca.pacoteRecebido();
}

void VigiaDispositivosDIF::pacoteLeitor()
{
    m_leitor.pacoteRecebido();
}
