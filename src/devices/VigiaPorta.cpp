#include "VigiaPorta.h"

#include "base/AvisoOperador.h"
#include "LogEstacao.h"

#include <QSerialPort>

#include <algorithm>

namespace {

// Intervals kept to measure the device's usual pace.
constexpr int kIntervalosMedidos = 9;

QString segundos(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace

VigiaPorta::VigiaPorta(QSerialPort *porta, const QString &dispositivo, QObject *parent)
    : QObject(parent), m_porta(porta), m_dispositivo(dispositivo)
{
    m_silencio.setSingleShot(true);
    connect(&m_silencio, &QTimer::timeout, this, &VigiaPorta::silenciou);
    connect(&m_reabertura, &QTimer::timeout, this, &VigiaPorta::tentaReabrir);
    if (porta)
        connect(porta, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { erroPorta(e); });
}

VigiaPorta::~VigiaPorta() = default;

void VigiaPorta::setSilencioMs(int ms)
{
    m_silencioConfigurado = ms;
}

void VigiaPorta::setIntervaloReaberturaMs(int ms)
{
    m_intervaloReabertura = std::max(100, ms);
    if (m_reabertura.isActive())
        m_reabertura.start(m_intervaloReabertura);
}

int VigiaPorta::silencioMs() const
{
    if (m_silencioConfigurado != 0)
        return m_silencioConfigurado;
    if (m_intervalos.isEmpty())
        return kSilencioMinimoMs;
    QList<qint64> ordenados = m_intervalos;
    std::sort(ordenados.begin(), ordenados.end());
    const qint64 usual = ordenados.at(ordenados.size() / 2);
    return int(std::max<qint64>(kSilencioMinimoMs, 3 * usual));
}

void VigiaPorta::registra(const QString &texto) const
{
    const QString porta = !m_nomePorta.isEmpty() ? m_nomePorta : m_porta ? m_porta->portName() : QString();
    LogEstacao::registra(m_dispositivo + QLatin1Char(' ') + porta + QStringLiteral(": ") + texto);
}

void VigiaPorta::mudaEstado(Estado novo)
{
    if (novo == m_estado)
        return;
    m_estado = novo;
    m_desdeMudanca.start();
    emit estadoMudou(novo);
}

void VigiaPorta::armaSilencio()
{
    const int ms = silencioMs();
    if (ms > 0)
        m_silencio.start(ms);
    else
        m_silencio.stop();
}

void VigiaPorta::inicia()
{
    m_reabertura.stop();
    m_intervalos.clear();
    m_desdeUltimoPacote.invalidate();
    if (m_porta && m_porta->isOpen()) {
        mudaEstado(Estado::Comunicando);
        armaSilencio();
        return;
    }
    m_silencio.stop();
    registra(QStringLiteral("not there when its use began; trying to open it every ") +
             segundos(m_intervaloReabertura));
    mudaEstado(Estado::Ausente);
    m_reabertura.start(m_intervaloReabertura);
}

void VigiaPorta::para()
{
    m_silencio.stop();
    m_reabertura.stop();
    mudaEstado(Estado::Parada);
}

void VigiaPorta::pacoteRecebido()
{
    if (m_estado == Estado::Parada || m_estado == Estado::Ausente)
        return;
    const qint64 intervalo = m_desdeUltimoPacote.isValid() ? m_desdeUltimoPacote.elapsed() : -1;
    if (intervalo >= 0) {
        // A gap as long as the quiet time is a silence, not the device's pace.
        const int atual = silencioMs();
        if (m_estado == Estado::Comunicando && (atual <= 0 || intervalo < atual)) {
            m_intervalos.append(intervalo);
            if (m_intervalos.size() > kIntervalosMedidos)
                m_intervalos.removeFirst();
        }
    }
    m_desdeUltimoPacote.start();
    m_filaVerificada = false;
    if (m_estado == Estado::Silenciosa) {
        registra(QStringLiteral("talks again after ") +
                 segundos(intervalo >= 0 ? intervalo : m_desdeMudanca.elapsed()) + QStringLiteral(" without a packet"));
        mudaEstado(Estado::Comunicando);
    }
    armaSilencio();
}

void VigiaPorta::silenciou()
{
    if (m_estado != Estado::Comunicando)
        return;
    // The screen may have been too busy to read (a registration holds the
    // event loop): bytes already waiting on the line mean the device talks.
    // Once per silence, so that a device sending only what is no packet
    // still counts as quiet one quiet time later.
    if (!m_filaVerificada && m_porta && m_porta->isOpen()) {
        m_filaVerificada = true;
        const bool esperando = m_porta->waitForReadyRead(0);
        if (m_estado != Estado::Comunicando) // the port reported the device gone meanwhile
            return;
        if (esperando) {
            if (!m_silencio.isActive())
                armaSilencio();
            return;
        }
    }
    registra(QStringLiteral("quiet: nothing received for ") + segundos(silencioMs()));
    mudaEstado(Estado::Silenciosa);
}

void VigiaPorta::erroPorta(int erro)
{
    if (erro != QSerialPort::ResourceError && erro != QSerialPort::ReadError)
        return;
    if (m_estado != Estado::Comunicando && m_estado != Estado::Silenciosa)
        return;
    // A line that hung up reads as the end of the data: the system's text of
    // that read error is whatever came before, so only a resource error's is kept.
    if (erro == QSerialPort::ResourceError && m_porta)
        perdeu(QStringLiteral("resource error: ") + m_porta->errorString());
    else
        perdeu(QStringLiteral("read error: the line hung up or failed"));
}

void VigiaPorta::perdeu(const QString &motivo)
{
    m_silencio.stop();
    registra(QStringLiteral("went away (") + motivo + QStringLiteral("); port closed, trying to open it every ") +
             segundos(m_intervaloReabertura));
    mudaEstado(Estado::Ausente);
    // Closed outside the port's own notification, which reported the error;
    // also when the use ended meanwhile (a stopped watch opens nothing again, so
    // the dead line would stay open), never when it was opened again since.
    QTimer::singleShot(0, this, [this] {
        if ((m_estado == Estado::Ausente || m_estado == Estado::Parada) && m_porta && m_porta->isOpen())
            m_porta->close();
    });
    m_reabertura.start(m_intervaloReabertura);
}

void VigiaPorta::tentaReabrir()
{
    if (m_estado != Estado::Ausente || !m_abertura || !m_porta) {
        m_reabertura.stop();
        return;
    }
    if (m_porta->isOpen())
        m_porta->close();
    // An attempt that fails warns no one: the next one comes at the next tick.
    AvisoPeriferico anterior = DefineAvisoPeriferico([](const QString &, const QString &) {});
    bool aberta = false;
    try {
        aberta = m_abertura() && m_porta->isOpen();
    } catch (...) {
        aberta = false;
    }
    DefineAvisoPeriferico(std::move(anterior));
    if (!aberta)
        return;
    m_reabertura.stop();
    registra(QStringLiteral("back after ") + segundos(m_desdeMudanca.elapsed()) + QStringLiteral("; port open"));
    m_intervalos.clear();
    m_desdeUltimoPacote.invalidate();
    mudaEstado(Estado::Comunicando);
    armaSilencio();
    emit devolta();
}
