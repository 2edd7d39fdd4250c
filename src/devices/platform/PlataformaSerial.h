#pragma once

#include <QString>
#include <QStringList>

// What differs between systems for the serial devices: where the user's
// temporary folder is and how a configured port name becomes a device the
// serial library can open. One implementation per system.
namespace plataforma {

// The user's temporary folder without a trailing separator; empty when it
// cannot be read.
QString pastaTemporariaUsuario();
// The settings folder used when there is no temporary folder (trailing separator).
QString pastaConfiguracaoReserva();
// The folder separator the settings folder is written with.
QChar separadorPasta();
// The names under which a configured port can be opened, in the order to try them.
QStringList formasNomePorta(const QString &nome);
// The name to give the serial library for a configured port name.
QString nomeDispositivo(const QString &nome);

} // namespace plataforma
