#include "ArquivoLog.h"

#include "InstallSettings.h"
#include "PastaPrivada.h"
#include "platform/ArquivosPlataforma.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSet>
#include <QtGlobal>

#include <cstdio>

namespace {

// Says once per folder why it was refused: the station goes on without its log.
void avisaRecusa(const QString &erro)
{
    static QMutex mutex;
    static QSet<QString> ditos;
    QMutexLocker lock(&mutex);
    if (ditos.contains(erro))
        return;
    ditos.insert(erro);
    qWarning("%s", qUtf8Printable(erro));
}

constexpr QFileDevice::Permissions kSoDoUsuario = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

ArquivoLog::ArquivoLog(const QString &nome, qint64 limiteBytes) : m_nome(nome), m_limite(limiteBytes)
{
}

QString ArquivoLog::caminho() const
{
    return QDir(InstallSettings::logFolder()).filePath(m_nome);
}

bool ArquivoLog::abre(const QString &caminho)
{
    m_arquivo.close();
    QString erro;
    if (!PastaPrivada::garante(QFileInfo(caminho).absolutePath(), &erro)) {
        avisaRecusa(erro);
        return false;
    }
    m_arquivo.setFileName(caminho);
    // Append mode keeps each entry whole even with several processes writing.
    return m_arquivo.open(QIODevice::Append | QIODevice::WriteOnly | QIODevice::Unbuffered, kSoDoUsuario);
}

bool ArquivoLog::escreve(const QByteArray &entradas)
{
    const QString atual = caminho();
    // Another process may have moved the log to "<name>.1" since the last entry.
    if (!m_arquivo.isOpen() || m_arquivo.fileName() != atual || !plataforma::mesmoArquivo(m_arquivo, atual)) {
        if (!abre(atual))
            return false;
    }
    const bool escreveu = m_arquivo.write(entradas) == entradas.size();
    if (m_limite > 0 && m_arquivo.size() > m_limite)
        move(atual);
    return escreveu;
}

void ArquivoLog::move(const QString &caminho)
{
    QLockFile trava(caminho + QStringLiteral(".lock"));
    trava.setStaleLockTime(10000);
    if (!trava.tryLock(2000))
        return; // another process is moving it; the next entry finds the new file
    // The process that held the lock before may have moved it already.
    if (QFileInfo(caminho).size() > m_limite) {
        const QString anterior = caminho + QStringLiteral(".1");
        m_arquivo.close();
#ifdef Q_OS_WIN
        QFile::remove(anterior);
        QFile::rename(caminho, anterior);
#else
        // rename(2) replaces ".1" in one step: no moment without either file
        // (QFile::rename refuses an existing target).
        std::rename(QFile::encodeName(caminho).constData(), QFile::encodeName(anterior).constData());
#endif
    }
    trava.unlock();
    abre(caminho);
}
