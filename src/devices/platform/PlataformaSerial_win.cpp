/*
 * Windows side of the serial helpers: it reads the temporary folder from the system and passes
 * port names on, adding the device path form as a second one to try.
 */
#include "PlataformaSerial.h"

#include <QDir>

#include <windows.h>

namespace plataforma {

QString pastaTemporariaUsuario()
{
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    // A result above MAX_PATH is the size needed, not a length.
    if (n == 0 || n > MAX_PATH)
        return QString();
    QString pasta = QString::fromWCharArray(buffer, int(n));
    while (pasta.endsWith(QLatin1Char('\\')) || pasta.endsWith(QLatin1Char('/')))
        pasta.chop(1);
    return pasta;
}

QString pastaConfiguracaoReserva()
{
    return QStringLiteral("C:\\TEMP\\OKTRA\\");
}

QChar separadorPasta()
{
    return QLatin1Char('\\');
}

QStringList formasNomePorta(const QString &nome)
{
    // Ports above COM9 open only through the device path form.
    return {nome, QStringLiteral("\\\\.\\") + nome};
}

QString nomeDispositivo(const QString &nome)
{
    return nome;
}

} // namespace plataforma
