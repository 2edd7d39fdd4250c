#include "PlataformaSerial.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace plataforma {

QString pastaTemporariaUsuario()
{
    // TMPDIR when the session sets one; otherwise the user's own cache folder,
    // since /tmp is shared by every user of the workstation.
    const QString tmp = qEnvironmentVariable("TMPDIR").trimmed();
    if (!tmp.isEmpty())
        return QDir::cleanPath(tmp);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : QDir::cleanPath(cache);
}

QString pastaConfiguracaoReserva()
{
    return QStringLiteral("/tmp/OKTRA/");
}

QChar separadorPasta()
{
    return QLatin1Char('/');
}

namespace {

// Station parameters keep port names in capitals ("/DEV/TTYUSB0"), while Linux
// device names are case-sensitive: each part of the path that does not exist
// as written is matched against the folder's entries without regard to case,
// hidden ones too (a line's links may sit under a home's ".local").
QString resolveSemCaixa(const QString &nome)
{
    const QString absoluto = nome.startsWith(QLatin1Char('/')) ? nome : QStringLiteral("/dev/") + nome;
    if (QFileInfo::exists(absoluto))
        return absoluto;
    const QStringList partes = absoluto.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString atual = QStringLiteral("/");
    for (const QString &parte : partes) {
        QDir dir(atual);
        QString achado;
        if (QFileInfo::exists(dir.filePath(parte))) {
            achado = parte;
        } else {
            const QStringList entradas =
                dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString &e : entradas) {
                if (e.compare(parte, Qt::CaseInsensitive) == 0) {
                    achado = e;
                    break;
                }
            }
        }
        if (achado.isEmpty())
            return QString();
        atual = dir.filePath(achado);
    }
    return atual;
}

} // namespace

QStringList formasNomePorta(const QString &nome)
{
    QStringList formas{nome};
    const QString resolvido = resolveSemCaixa(nome);
    if (!resolvido.isEmpty() && resolvido != nome && !formas.contains(resolvido))
        formas << resolvido;
    return formas;
}

QString nomeDispositivo(const QString &nome)
{
    if (nome.trimmed().isEmpty())
        return nome;
    const QString resolvido = resolveSemCaixa(nome);
    return resolvido.isEmpty() ? nome : resolvido;
}

} // namespace plataforma
