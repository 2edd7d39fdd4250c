#pragma once

#include "TParametrizacaoPeriferico.h"

#include <QString>

class QIODevice;
class DataPacket;

// The scale's and the badge reader's serial ports. A port is the screen's port
// component (a QSerialPort whose objectName names its section of "PORT.INI");
// any other device is refused as unknown. Missing or busy ports warn the
// operator through AvisoPeriferico and give false; nothing here throws except
// PastaConfiguracao when the settings folder cannot be created.

inline const QString kArquivoPortas = QStringLiteral("PORT.INI");

// The user's temporary folder followed by "TERVANOX" and a separator, created
// with its parents on every call.
QString PastaConfiguracao();
// True when the device can be opened for exclusive reading and writing now; a
// port held by this or another program counts as not existing.
bool PortaExiste(const QString &porta);
// Stores the port's basic settings in its section of pasta + arquivo (the
// settings folder when pasta is blank). Errors are ignored.
void GravaConfiguracaoPorta(QIODevice *porta, const QString &pasta, const QString &arquivo);
// Stores the settings of an open serial port, then clears its buffers and closes it.
void FechaPorta(QIODevice *porta);
// Opens the scale's port with the station's settings (Parametrizado) or the
// file's. False, with a warning when the port is missing or busy, otherwise.
bool AbrePortaBalanca(QIODevice *porta, const TParametrizacaoPeriferico &parametros);
// Opens the reader's port and binds its splitter to the station's start and
// stop strings (the file's port and no strings when not Parametrizado).
bool AbrePortaLeitor(QIODevice *porta, DataPacket *separador, const TParametrizacaoPeriferico &parametros);

// The scale's splitter: start and end characters by their codes (none for 0),
// kept in the frame, since the parser counts positions from the start character.
void ConfiguraSeparadorBalanca(DataPacket *separador, QIODevice *porta, const TParametrizacaoPeriferico &parametros);

// The texts of the warnings.
QString MensagemDispositivoDesconhecido();
QString MensagemPortaBalancaIndisponivel(const QString &porta);
QString MensagemLeitorIndisponivel(const QString &porta);
