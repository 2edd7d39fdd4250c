#include "HostDbFixture.h"

#include "HostDb.h"
#include "db/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

HostDbFixture::HostDbFixture(bool demoPlant, const QString &alias) : m_alias(alias)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    m_path = m_dir.filePath(QStringLiteral("host.db"));
    HostDb::create(m_path, demoPlant);
    m_qtName = QStringLiteral("fixture-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    HostDb::open(m_path, m_qtName);
    db::Database::setPreparer(QStringLiteral("QSQLITE"), [](QSqlDatabase &d) { HostDb::prepare(d); });
    db::Database::registerAlias(m_alias, m_qtName);
    exec(QStringLiteral("SELECT OKTRA__PKG_OKTRA__SET_EMPRESA(1)"));
}

HostDbFixture::~HostDbFixture()
{
    try {
        db::Database::rollback(m_alias);
    } catch (...) {
    }
    db::Database::unregisterAlias(m_alias);
    {
        QSqlDatabase d = QSqlDatabase::database(m_qtName, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
}

void HostDbFixture::deslocaRelogioServidor(qint64 segundos)
{
    QSqlDatabase d = db();
    HostDb::setServerClockOffset(d, segundos);
}

QSqlDatabase HostDbFixture::db() const
{
    return QSqlDatabase::database(m_qtName, false);
}

void HostDbFixture::exec(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw std::runtime_error(QStringLiteral("fixture: %1\n  in: %2").arg(q.lastError().text(), sql).toStdString());
}

QVariant HostDbFixture::scalar(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw std::runtime_error(QStringLiteral("fixture: %1\n  in: %2").arg(q.lastError().text(), sql).toStdString());
    return q.next() ? q.value(0) : QVariant();
}

int HostDbFixture::count(const QString &tableAndWhere) const
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tableAndWhere).toInt();
}
