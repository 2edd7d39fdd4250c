/*
 * Provides the connection behind the module's database alias, and the translated texts of the grid
 * kit. The connection is either one already open elsewhere, borrowed by anexaHandle, or one that
 * conectaSozinho opens from the installation settings when the database layer calls the connector
 * set in the constructor. m_handle names the borrowed one and m_ownConnection the module's own;
 * attaching closes the own one first. Letting go of a borrowed connection only removes the alias,
 * while the own one is also closed and removed from Qt. Session setup runs only on the module's
 * own connection, so a borrowed one keeps the role and company it came with.
 */
#include "TDataModule_Library.h"

#include "db/Database.h"
#include "base/InstallSettings.h"
#include "base/PesagemError.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>

namespace {
// The module constructed last; its destructor clears this only if no later module has taken the
// place.
TDataModule_Library *g_instance = nullptr;

// The driver defaults that shape behaviour; the rest of the ERP driver's list is
// tuning that has no meaning here. Server, user and password are installation
// settings, never part of this list.
const QStringList kParametrosPadrao = {
    QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
    QStringLiteral("ENABLE BCD=FALSE"),
    QStringLiteral("ENABLE INTEGERS=FALSE"),
    QStringLiteral("MAX ROWS=-1"),
    QStringLiteral("OPEN MODE=READ/WRITE"),
    QStringLiteral("DEFAULT COMPANY=1"),
    QStringLiteral("LANGDRIVER=BLLT1PT0"),
};
} // namespace

TDataModule_Library::TDataModule_Library(QObject *owner) : QObject(owner), m_params(kParametrosPadrao)
{
    g_instance = this;
    // The company of a connection the module opens by itself, when the
    // installation names one.
    const QString empresa = InstallSettings::text(QStringLiteral("database/default_company")).trimmed();
    if (!empresa.isEmpty())
        for (QString &l : m_params)
            if (l.startsWith(QLatin1String("DEFAULT COMPANY="), Qt::CaseInsensitive))
                l = QStringLiteral("DEFAULT COMPANY=") + empresa;
    // The lambda captures this, so the destructor has to clear the connector before the module
    // goes away.
    db::Database::setConnector(alias(), [this] { conectaSozinho(); });
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    db::Database::clearConnector(alias());
    desanexaHandle();
    fechaConexaoPropria();
    if (g_instance == this)
        g_instance = nullptr;
}

void TDataModule_Library::fechaConexaoPropria()
{
    if (m_ownConnection.isEmpty())
        return;
    // The alias may meanwhile point to another connection; it is removed only while it still names
    // the module's own.
    if (db::Database::hasAlias(alias()) && db::Database::qtConnectionName(alias()) == m_ownConnection)
        db::Database::unregisterAlias(alias());
    {
        // The block ends the life of this QSqlDatabase before removeDatabase, which expects no
        // copy of the connection to remain in use. The false argument keeps Qt from opening the
        // connection just to close it.
        QSqlDatabase d = QSqlDatabase::database(m_ownConnection, false);
        d.close();
    }
    QSqlDatabase::removeDatabase(m_ownConnection);
    m_ownConnection.clear();
}

void TDataModule_Library::fechaConexao()
{
    // Datasets are closed first, while the connection they read from still exists.
    db::Database::closeDatasets(alias());
    desanexaHandle();
    fechaConexaoPropria();
}

TDataModule_Library *TDataModule_Library::instance()
{
    return g_instance;
}

void TDataModule_Library::DataModuleCreate()
{
    if (!QCoreApplication::instance())
        return;
    const QString arquivo =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"));
    if (!QFileInfo::exists(arquivo))
        return;
    // Our grid kit's texts: [Languages] Count=N, 0=name, 1=name...; one section per
    // language name with key=text. The second language of the file is used.
    QSettings ini(arquivo, QSettings::IniFormat);
    const int total = ini.value(QStringLiteral("Languages/Count"), 0).toInt();
    if (total <= 0)
        return;
    // The index is 1, held to the last entry: a file with one language uses entry 0, a file with
    // two or more uses entry 1.
    const int indice = qBound(0, 1, total - 1);
    const QString secao = ini.value(QStringLiteral("Languages/%1").arg(indice)).toString();
    if (secao.isEmpty())
        return;
    ini.beginGroup(secao);
    for (const QString &k : ini.childKeys())
        m_textosComponentes.insert(k, ini.value(k).toString());
    ini.endGroup();
    m_localizadorAtivo = true;
}

QString TDataModule_Library::textoComponente(const QString &chave, const QString &padrao) const
{
    return m_textosComponentes.value(chave, padrao);
}

void TDataModule_Library::setParams(const QStringList &linhas)
{
    // Checked before anything is cleared, so a refused call leaves the old list whole.
    if (anexado())
        throw PesagemError(QStringLiteral("Os parâmetros da conexão só podem ser trocados com a conexão desanexada."));
    m_params.clear();
    for (const QString &l : linhas)
        if (!l.isEmpty())
            m_params << l;
}

QString TDataModule_Library::paramValue(const QString &nome) const
{
    // The first line with the name wins, in any letter case, and the value is all that follows the
    // first "=". A missing name and an empty value both give an empty string.
    for (const QString &l : m_params) {
        const int eq = int(l.indexOf(QLatin1Char('=')));
        if (eq >= 0 && l.left(eq).compare(nome, Qt::CaseInsensitive) == 0)
            return l.mid(eq + 1);
    }
    return QString();
}

double TDataModule_Library::numeroOuUm(const QString &valor)
{
    // Text that is not a number, including the empty string of a missing parameter, selects 1.
    bool ok = false;
    const double d = valor.trimmed().toDouble(&ok);
    return ok ? d : 1.0;
}

void TDataModule_Library::anexaHandle(const QString &qtConnectionName)
{
    // The lookup does not open the connection. The check comes before the module's own connection
    // is closed, so a refusal changes nothing. The own one must go before registerAlias, since
    // closing it can remove the alias.
    QSqlDatabase d = QSqlDatabase::database(qtConnectionName, false);
    if (!d.isValid() || !d.isOpen())
        throw DbError(QStringLiteral("A conexão do sistema (%1) não está aberta.").arg(qtConnectionName));
    fechaConexaoPropria();
    m_handle = qtConnectionName;
    db::Database::registerAlias(alias(), qtConnectionName);
}

void TDataModule_Library::desanexaHandle()
{
    if (m_handle.isEmpty())
        return;
    // The connection itself stays open, because it belongs to whoever opened it.
    db::Database::unregisterAlias(alias());
    m_handle.clear();
}

void TDataModule_Library::conectaSozinho()
{
    if (anexado() || conectadoSozinho())
        return;
    // The Qt name is fixed, so each failure path below removes the connection before throwing and
    // the next attempt can add it afresh.
    const QString nome = QStringLiteral("PesagemDIF.Database1");
    const QString driver = InstallSettings::text(QStringLiteral("database/driver"), QStringLiteral("QOCI"));
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(driver, nome);
        d.setDatabaseName(InstallSettings::text(QStringLiteral("database/name")));
        d.setHostName(InstallSettings::text(QStringLiteral("database/host")));
        // Without a positive port in the settings, the driver keeps its own default.
        const int porta = InstallSettings::value(QStringLiteral("database/port"), -1).toInt();
        if (porta > 0)
            d.setPort(porta);
        d.setUserName(InstallSettings::text(QStringLiteral("database/user")));
        d.setPassword(InstallSettings::text(QStringLiteral("database/password")));
        d.setConnectOptions(InstallSettings::text(QStringLiteral("database/options")));
        QString erro;
        if (!d.isValid())
            erro = QStringLiteral("Driver de banco de dados não disponível: ") + driver;
        else if (!d.open())
            erro = d.lastError().text();
        if (!erro.isEmpty()) {
            // Assigning an empty object releases the last local copy before the removal. The
            // driver's message was already copied into erro.
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(nome);
            throw DbError(erro);
        }
        // Set before prepare because fechaConexaoPropria finds the connection by this name and
        // does nothing while it is empty.
        m_ownConnection = nome;
        try {
            db::Database::prepare(d);
        } catch (...) {
            d = QSqlDatabase();
            fechaConexaoPropria();
            throw;
        }
    }
    // Must come before Database1AfterConnect, whose queries reach the connection through the
    // alias. If they fail, fechaConexaoPropria removes the alias again.
    db::Database::registerAlias(alias(), m_ownConnection);
    // A session without its role, formats or company must not serve the screens:
    // when a session statement fails the connection closes, and the next
    // statement tries again.
    try {
        Database1AfterConnect();
    } catch (...) {
        fechaConexaoPropria();
        throw;
    }
}

void TDataModule_Library::Database1AfterConnect()
{
    db::Query q(alias());
    const QString senha = InstallSettings::rolePassword();
    // SET ROLE takes no bind parameters, so the password becomes part of the statement text. It is
    // handed to setTraceSecret before the statement runs.
    q.setSql(QStringLiteral("SET ROLE OKTRA_USER IDENTIFIED BY ") + senha);
    q.setTraceSecret(senha);
    q.execSql();
    q.setSql(QStringLiteral("BEGIN OKTRA.SET_NLS_PARAMETERS; END;"));
    q.execSql();
    // Uses the company from the parameter list, which the constructor or setParams may have
    // replaced; "DEFAULT COMPANY=3" selects 3.
    SetEmpresa(numeroOuUm(paramValue(QStringLiteral("DEFAULT COMPANY"))));
}

void TDataModule_Library::SetEmpresa(double empresa)
{
    // Acts on the session the alias points to at the moment, borrowed or own.
    db::Query q(alias(), QStringLiteral("BEGIN OKTRA.PKG_OKTRA.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.execSql();
}
