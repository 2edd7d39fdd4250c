/*
 * Copies serial settings between plain values, a QSerialPort and an INI section. The Aplica
 * functions each turn one parameter into a port setter call. GravaConfiguracaoBasica and
 * CarregaConfiguracaoBasica go the other ways, from port to section and back, and share the key
 * names and name tables below, so a text written by one is recognised by the other. Both find
 * their section through SecaoPorta and work on an IniFile in memory, so loading and saving the
 * file is up to the caller.
 */
#include "ConfiguracaoPorta.h"

#include "IniFile.h"
#include "platform/PlataformaSerial.h"

const QList<qint32> &VelocidadesBalanca()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The list also decides how GravaConfiguracaoBasica stores a speed and which
    // plain numbers CarregaConfiguracaoBasica accepts, so a change here affects the file as well
    // as the station parameters.
    static const QList<qint32> v = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                    19200, 38400, 56000, 57600, 115200, 128000, 256000};
    return v;
}

const QList<qint32> &VelocidadesLeitor()
{
    static const QList<qint32> v = {2400, 4800, 9600, 14400, 19200, 38400};
    return v;
}

void AplicaVelocidade(QSerialPort &porta, qint32 bitsSegundos, bool leitor)
{
    const QList<qint32> &aceitas = leitor ? VelocidadesLeitor() : VelocidadesBalanca();
    // With leitor set, 115200 is not in the shorter list and the port keeps its speed; with leitor
    // clear the same value is applied.
    if (aceitas.contains(bitsSegundos))
        porta.setBaudRate(bitsSegundos);
}

void AplicaBitsDados(QSerialPort &porta, qint32 bitsDados)
{
    switch (bitsDados) {
    case 5: porta.setDataBits(QSerialPort::Data5); break;
    case 6: porta.setDataBits(QSerialPort::Data6); break;
    case 7: porta.setDataBits(QSerialPort::Data7); break;
    case 8: porta.setDataBits(QSerialPort::Data8); break;
    default: break;
    }
}

void AplicaBitsParada(QSerialPort &porta, double bitsParada)
{
    // Exact comparison works here because 1.0 and 1.5 have exact binary forms. Anything else, 0
    // included, ends in the last branch.
    if (bitsParada == 1.0)
        porta.setStopBits(QSerialPort::OneStop);
    else if (bitsParada == 1.5)
        porta.setStopBits(QSerialPort::OneAndHalfStop);
    else
        porta.setStopBits(QSerialPort::TwoStop);
}

void AplicaParidade(QSerialPort &porta, TParidadePeriferico paridade)
{
    switch (paridade) {
    case ppNenhum: porta.setParity(QSerialPort::NoParity); break;
    case ppPar: porta.setParity(QSerialPort::EvenParity); break;
    case ppImpar: porta.setParity(QSerialPort::OddParity); break;
    case ppMarca: porta.setParity(QSerialPort::MarkParity); break;
    case ppEspaco: porta.setParity(QSerialPort::SpaceParity); break;
    }
}

void AplicaControleFluxo(QSerialPort &porta, TControleFluxo controleFluxo)
{
    switch (controleFluxo) {
    case cfNenhum: porta.setFlowControl(QSerialPort::NoFlowControl); break;
    case cfHardware: porta.setFlowControl(QSerialPort::HardwareControl); break;
    case cfSoftware: porta.setFlowControl(QSerialPort::SoftwareControl); break;
    }
}

QString SecaoPorta(const QSerialPort &porta)
{
    // The object name has to be set before settings are stored or read. Ports without a name all
    // share the section "ComPort".
    const QString nome = porta.objectName();
    return nome.isEmpty() ? QStringLiteral("ComPort") : nome;
}

namespace {

const QString kPort = QStringLiteral("Port");
const QString kBaudRate = QStringLiteral("BaudRate");
const QString kCustomBaudRate = QStringLiteral("CustomBaudRate");
const QString kStopBits = QStringLiteral("StopBits");
const QString kDataBits = QStringLiteral("DataBits");
const QString kParity = QStringLiteral("Parity");
const QString kFlowControl = QStringLiteral("FlowControl");

// Pairs a text of the file with a Qt enum value held as int, so the same two lookup templates
// serve all three tables.
struct Nome {
    const char *texto;
    int valor;
};

const Nome kParidades[] = {{"None", QSerialPort::NoParity},
                           {"Odd", QSerialPort::OddParity},
                           {"Even", QSerialPort::EvenParity},
                           {"Mark", QSerialPort::MarkParity},
                           {"Space", QSerialPort::SpaceParity}};
// The enum value is not the number of stop bits: OneAndHalfStop is 3 in Qt, so "1.5" has to go
// through this table and cannot be converted as a number.
const Nome kParadas[] = {
    {"1", QSerialPort::OneStop}, {"1.5", QSerialPort::OneAndHalfStop}, {"2", QSerialPort::TwoStop}};
const Nome kFluxos[] = {{"Hardware", QSerialPort::HardwareControl},
                        {"Software", QSerialPort::SoftwareControl},
                        {"None", QSerialPort::NoFlowControl}};

// Finds the text for an enum value; senao is written when the table has no entry for it. N is
// deduced from the array, so a new row needs no other change.
template <size_t N> QString nomeDe(const Nome (&tabela)[N], int valor, const char *senao)
{
    for (const Nome &n : tabela) {
        if (n.valor == valor)
            return QLatin1String(n.texto);
    }
    return QLatin1String(senao);
}

// The reverse lookup ignores case but needs the whole text: "even" gives EvenParity, while "e"
// gives senao.
template <size_t N> int valorDe(const Nome (&tabela)[N], const QString &texto, int senao)
{
    for (const Nome &n : tabela) {
        if (texto.compare(QLatin1String(n.texto), Qt::CaseInsensitive) == 0)
            return n.valor;
    }
    return senao;
}

} // namespace

void GravaConfiguracaoBasica(const QSerialPort &porta, IniFile &ini)
{
    const QString secao = SecaoPorta(porta);
    ini.setValue(secao, kPort, porta.portName());
    const qint32 velocidade = porta.baudRate();
    if (VelocidadesBalanca().contains(velocidade)) {
        ini.setValue(secao, kBaudRate, QString::number(velocidade));
        // A speed from an earlier custom setting would only mislead whoever reads the file.
        ini.removeKey(secao, kCustomBaudRate);
    } else {
        // A speed of 250000 is stored as BaudRate=Custom and CustomBaudRate=250000. The loader
        // looks at the second key only when the first says Custom, so both must be written.
        ini.setValue(secao, kBaudRate, QStringLiteral("Custom"));
        ini.setValue(secao, kCustomBaudRate, QString::number(velocidade));
    }
    ini.setValue(secao, kStopBits, nomeDe(kParadas, porta.stopBits(), "1"));
    // The Qt enum values equal the bit counts, so Data7 is written as "7" without a table.
    ini.setValue(secao, kDataBits, QString::number(int(porta.dataBits())));
    ini.setValue(secao, kParity, nomeDe(kParidades, porta.parity(), "None"));
    ini.setValue(secao, kFlowControl, nomeDe(kFluxos, porta.flowControl(), "None"));
}

void CarregaConfiguracaoBasica(QSerialPort &porta, const IniFile &ini)
{
    const QString secao = SecaoPorta(porta);
    if (ini.contains(secao, kPort))
        porta.setPortName(plataforma::nomeDispositivo(ini.value(secao, kPort)));

    if (ini.contains(secao, kBaudRate)) {
        const QString texto = ini.value(secao, kBaudRate);
        // Stays in force unless a listed speed matches the text exactly: "19200" gives 19200, but
        // "019200", or "250000" without Custom, gives 9600.
        qint32 velocidade = 9600;
        if (texto.compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0) {
            bool ok = false;
            // A missing or non-numeric key leaves ok false, and the test for a positive number
            // turns away 0 and negative speeds; both cases end at 9600.
            const qint32 custom = ini.value(secao, kCustomBaudRate).toInt(&ok);
            velocidade = ok && custom > 0 ? custom : 9600;
        } else {
            for (qint32 v : VelocidadesBalanca()) {
                if (texto == QString::number(v))
                    velocidade = v;
            }
        }
        porta.setBaudRate(velocidade);
    }
    if (ini.contains(secao, kStopBits))
        porta.setStopBits(QSerialPort::StopBits(valorDe(kParadas, ini.value(secao, kStopBits), QSerialPort::OneStop)));
    if (ini.contains(secao, kDataBits)) {
        const QString texto = ini.value(secao, kDataBits).trimmed();
        const int bits = texto.toInt();
        // Comparing the text with the number written back rejects other spellings: "7" gives
        // Data7, while "07" also converts to 7 but differs from "7" and so gives Data8.
        porta.setDataBits(bits >= 5 && bits <= 8 && texto == QString::number(bits) ? QSerialPort::DataBits(bits)
                                                                                   : QSerialPort::Data8);
    }
    if (ini.contains(secao, kParity))
        porta.setParity(QSerialPort::Parity(valorDe(kParidades, ini.value(secao, kParity), QSerialPort::NoParity)));
    if (ini.contains(secao, kFlowControl)) {
        // "Custom" (and anything unknown) is a flow control set line by line,
        // which this serial library does not model: the port keeps its own.
        const int fluxo = valorDe(kFluxos, ini.value(secao, kFlowControl), -1);
        // NoFlowControl is 0 in Qt, so 0 must pass this test; only the -1 that marks an unmatched
        // text is held back.
        if (fluxo >= 0)
            porta.setFlowControl(QSerialPort::FlowControl(fluxo));
    }
}
