#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A host database in a temporary folder, opened on the calling thread under the
// alias "Data_Base" with the stand-in's functions and rewrites, session company 1.
// exec()/scalar() run the stand-in's own SQL on the same connection, to stage or
// check data; they bypass the module's statement trace.
class HostDbFixture
{
public:
    explicit HostDbFixture(bool demoPlant = true, const QString &alias = QStringLiteral("Data_Base"));
    ~HostDbFixture();
    HostDbFixture(const HostDbFixture &) = delete;
    HostDbFixture &operator=(const HostDbFixture &) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QString alias() const { return m_alias; }
    QString qtConnectionName() const { return m_qtName; }
    QSqlDatabase db() const;

    // Moves the host's server clock (SYSDATE) away from the workstation's.
    void deslocaRelogioServidor(qint64 segundos);

    void exec(const QString &sql) const;
    QVariant scalar(const QString &sql) const;
    int count(const QString &tableAndWhere) const; // "OKTRA_PEC.X WHERE ..."

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_alias;
    QString m_qtName;
};
