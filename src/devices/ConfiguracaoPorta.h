#pragma once

#include "TParametrizacaoPeriferico.h"

#include <QSerialPort>

class IniFile;

// The station parameters applied to a serial port, and the port's basic
// settings stored in and read from its section of "PORT.INI".

// Speeds a station may configure; the badge reader accepts only the second list.
const QList<qint32> &VelocidadesBalanca();
const QList<qint32> &VelocidadesLeitor();

// Each leaves the port's setting unchanged for a value it does not know, as
// the station parameters table says (stop bits other than 1 and 1.5 give two).
void AplicaVelocidade(QSerialPort &porta, qint32 bitsSegundos, bool leitor);
void AplicaBitsDados(QSerialPort &porta, qint32 bitsDados);
void AplicaBitsParada(QSerialPort &porta, double bitsParada);
void AplicaParidade(QSerialPort &porta, TParidadePeriferico paridade);
void AplicaControleFluxo(QSerialPort &porta, TControleFluxo controleFluxo);

// The section of a port: the component's name ("ComPortBalanca", "ComPortLeitor").
QString SecaoPorta(const QSerialPort &porta);
// Port, BaudRate, CustomBaudRate (only for a speed outside the list), StopBits,
// DataBits, Parity, FlowControl, in that order for a new section.
void GravaConfiguracaoBasica(const QSerialPort &porta, IniFile &ini);
// A missing key leaves the setting as it is; a value that matches nothing falls
// back to 9600, 1, 8, None and Custom (the port keeps its flow control).
void CarregaConfiguracaoBasica(QSerialPort &porta, const IniFile &ini);
