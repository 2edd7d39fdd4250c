#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// One log file of the station in the log folder (InstallSettings::logFolder): the
// folder is a private one (PastaPrivada), the file is created readable by its
// user only (0600) and appended to in whole entries. Past its size limit the log
// moves to "<name>.1" (replacing the older one) and a new file starts.
//
// Several processes may write the same log (stations on one computer, the host
// and its tools): each entry goes in one append, the move happens under a lock
// file ("<name>.lock") after checking that no other process moved it first, and a
// writer whose file was moved away by another opens the new one before writing.
// Not thread-safe: the owner serialises its writers.
class ArquivoLog
{
public:
    // nome: the file's name in the log folder; limiteBytes 0 or less never moves it.
    ArquivoLog(const QString &nome, qint64 limiteBytes);

    // Appends one or more whole entries. False when the log cannot be written;
    // a refused folder is reported once per folder on the host's log (qWarning).
    bool escreve(const QByteArray &entradas);

    // The file's path in the current log folder.
    QString caminho() const;
    void setLimite(qint64 bytes) { m_limite = bytes; }

private:
    bool abre(const QString &caminho);
    void move(const QString &caminho);

    QString m_nome;
    qint64 m_limite;
    QFile m_arquivo;
};
