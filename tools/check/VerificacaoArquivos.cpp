/*
 * Checks the folder the module logs to and returns its findings as a list, in the order they were
 * made. verifica takes the folder from the installation settings and hands it to verificaPasta,
 * which does the work. A link, a missing folder, something that is not a folder or, on Unix, a
 * folder of another user ends the run with one result, because the later tests would judge the
 * wrong thing. Past those, privacy, writing and free space are tested in turn, and a failure in
 * one does not stop the next.
 */
#include "VerificacaoArquivos.h"

#include "base/InstallSettings.h"
#include "session/Idioma.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kGrupo = QStringLiteral("files");

// Whole megabytes, rounded down: one byte short of 50 MB is shown as 49 MB, so a disk under the
// limit does not read as having reached it.
QString megas(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
}

} // namespace

QList<ResultadoVerificacao> VerificacaoArquivos::verifica()
{
    return verificaPasta(InstallSettings::logFolder());
}

QList<ResultadoVerificacao> VerificacaoArquivos::verificaPasta(const QString &pasta)
{
    QList<ResultadoVerificacao> r;
    const QFileInfo info(pasta);
    const QString nome = QDir::toNativeSeparators(pasta);
    // The way out shared by several failures: added after the advice for the case, or given alone
    // when the path is not a folder.
    const QString configure = Traduz(QStringLiteral("Ou escolha outra pasta em [log] folder (ou PESAGEMDIF_LOG_DIR)."),
                                     QStringLiteral("O elija otra carpeta en [log] folder (o PESAGEMDIF_LOG_DIR)."),
                                     QStringLiteral("Or pick another folder in [log] folder (or PESAGEMDIF_LOG_DIR)."));
    // Must come before the other tests: exists() and isDir() follow a link, so a link to a good
    // folder would pass them, and a link to nowhere would be taken for a folder not made yet.
    if (info.isSymLink()) {
        r << ResultadoVerificacao::falha(
            kGrupo, nome,
            Traduz(QStringLiteral("a pasta de logs é um link: o módulo a recusa e não registra nada"),
                   QStringLiteral("la carpeta de logs es un enlace: el módulo la rechaza y no registra nada"),
                   QStringLiteral("the log folder is a link: the module refuses it and logs nothing")),
            Traduz(QStringLiteral("Troque o link por uma pasta do usuário da estação (mkdir -m 700)."),
                   QStringLiteral("Cambie el enlace por una carpeta del usuario de la estación (mkdir -m 700)."),
                   QStringLiteral("Replace the link with a folder of the station's user (mkdir -m 700).")) +
                QLatin1Char(' ') + configure);
        return r;
    }
    if (!info.exists()) {
        // The module makes it (0700) at its first log line, when it can.
        QDir pai = info.absoluteDir();
        // Climbs to the nearest folder that exists, since several levels may be missing. For
        // /var/log/a/b with only /var/log present, it starts at /var/log/a and stops at /var/log,
        // whose write permission then decides between the two results. isRoot() ends the climb
        // when nothing on the way exists.
        while (!pai.exists() && !pai.isRoot())
            pai.setPath(QFileInfo(pai.absolutePath()).absolutePath());
        if (QFileInfo(pai.absolutePath()).isWritable())
            r << ResultadoVerificacao::ok(kGrupo, nome,
                                          Traduz(QStringLiteral("a pasta de logs ainda não existe; o módulo a cria "
                                                                "(só para o seu usuário) no primeiro registro"),
                                                 QStringLiteral("la carpeta de logs aún no existe; el módulo la crea "
                                                                "(solo para su usuario) en el primer registro"),
                                                 QStringLiteral("the log folder does not exist yet; the module makes "
                                                                "it (for its user only) at its first log line")));
        else
            r << ResultadoVerificacao::falha(
                kGrupo, nome,
                Traduz(QStringLiteral("a pasta de logs não existe e não pode ser criada"),
                       QStringLiteral("la carpeta de logs no existe y no se puede crear"),
                       QStringLiteral("the log folder does not exist and cannot be made")),
                Traduz(QStringLiteral("Crie-a para o usuário da estação (mkdir -m 700)."),
                       QStringLiteral("Créela para el usuario de la estación (mkdir -m 700)."),
                       QStringLiteral("Make it for the station's user (mkdir -m 700).")) +
                    QLatin1Char(' ') + configure);
        return r;
    }
    if (!info.isDir()) {
        r << ResultadoVerificacao::falha(kGrupo, nome,
                                         Traduz(QStringLiteral("não é uma pasta"), QStringLiteral("no es una carpeta"),
                                                QStringLiteral("not a folder")),
                                         configure);
        return r;
    }
#ifdef Q_OS_UNIX
    // Compared with the user running this check, so it has to be run as the station's user to
    // speak for the station. Asked before the permission bits, because a 0700 folder of somebody
    // else would look private.
    if (info.ownerId() != ::getuid()) {
        r << ResultadoVerificacao::falha(
            kGrupo, nome,
            Traduz(QStringLiteral("a pasta de logs pertence a outro usuário (%1): o módulo a recusa"),
                   QStringLiteral("la carpeta de logs pertenece a otro usuario (%1): el módulo la rechaza"),
                   QStringLiteral("the log folder belongs to another user (%1): the module refuses it"))
                .arg(info.owner()),
            Traduz(QStringLiteral("Dê a pasta ao usuário da estação (chown) e deixe-a só para ele (chmod 700)."),
                   QStringLiteral("Dé la carpeta al usuario de la estación (chown) y déjela solo para él (chmod "
                                  "700)."),
                   QStringLiteral("Give the folder to the station's user (chown) and keep it to that user (chmod "
                                  "700).")));
        return r;
    }
#endif
    const QFileDevice::Permissions outros = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One bit for the group or for others is enough to fail: 0750 fails through its group read and
    // execute bits, 0700 passes. There is no return here, so writing and space are still reported.
    if (info.permissions() & outros)
        r << ResultadoVerificacao::falha(
            kGrupo, nome,
            Traduz(QStringLiteral("a pasta de logs não é privada: outros usuários podem lê-la"),
                   QStringLiteral("la carpeta de logs no es privada: otros usuarios pueden leerla"),
                   QStringLiteral("the log folder is not private: other users can read it")),
            Traduz(QStringLiteral("Deixe-a só para o usuário da estação: chmod 700 %1"),
                   QStringLiteral("Déjela solo para el usuario de la estación: chmod 700 %1"),
                   QStringLiteral("Keep it to the station's user: chmod 700 %1"))
                .arg(nome));
    else
        r << ResultadoVerificacao::ok(kGrupo, nome,
                                      Traduz(QStringLiteral("pasta de logs privada"),
                                             QStringLiteral("carpeta de logs privada"),
                                             QStringLiteral("private log folder")));

    // Makes a real file, since permission bits do not show a read-only or full disk. The X's are
    // replaced by a unique text, so no existing file is touched, and the object removes its file
    // when the function returns. Success adds no result.
    QTemporaryFile teste(QDir(pasta).filePath(QStringLiteral(".pesagem-check-XXXXXX")));
    if (!teste.open())
        r << ResultadoVerificacao::falha(
            kGrupo, nome,
            Traduz(QStringLiteral("não se pode escrever na pasta de logs: %1"),
                   QStringLiteral("no se puede escribir en la carpeta de logs: %1"),
                   QStringLiteral("the log folder cannot be written: %1"))
                .arg(teste.errorString()),
            Traduz(QStringLiteral("Dê ao usuário da estação o direito de escrita (chmod 700)."),
                   QStringLiteral("Dé al usuario de la estación el permiso de escritura (chmod 700)."),
                   QStringLiteral("Let the station's user write there (chmod 700).")));
    teste.close();

    const QStorageInfo disco(pasta);
    const qint64 livre = disco.bytesAvailable();
    const QString espaco =
        Traduz(QStringLiteral("%1 livres"), QStringLiteral("%1 libres"), QStringLiteral("%1 free")).arg(megas(livre));
    const QString libere = Traduz(QStringLiteral("Libere espaço no disco da pasta de logs."),
                                  QStringLiteral("Libere espacio en el disco de la carpeta de logs."),
                                  QStringLiteral("Free space on the log folder's disk."));
    // Sets the space result apart from the privacy one, which carries the bare folder name.
    const QString nomeDisco =
        nome + Traduz(QStringLiteral(" (espaço)"), QStringLiteral(" (espacio)"), QStringLiteral(" (space)"));
    // 49 MB fails, exactly 50 MB is a warning, and exactly 200 MB is ok. The lower limit has to be
    // tested first, or a disk under it would only give a warning.
    if (livre >= 0 && livre < kFalhaBytes)
        r << ResultadoVerificacao::falha(kGrupo, nomeDisco, espaco, libere);
    else if (livre >= 0 && livre < kAvisoBytes)
        r << ResultadoVerificacao::aviso(kGrupo, nomeDisco, espaco, libere);
    else
        r << ResultadoVerificacao::ok(kGrupo, nomeDisco, espaco);
    return r;
}
