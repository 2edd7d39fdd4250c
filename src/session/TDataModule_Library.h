#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// The shared data module: the connection Database1, named "Data_Base" by every
// statement, its parameter list, the language choice and the texts of the grid
// components. One instance, created when the module is loaded.
//
// Database1 takes one of two forms. Attached: the alias names the host's own Qt
// connection (the host's session), handed over through DBSync. Connected by
// itself: the module opens a connection from its installation settings
// (InstallSettings, [database] group) and runs Database1AfterConnect.
class TDataModule_Library : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner = nullptr);
    ~TDataModule_Library() override;

    static TDataModule_Library *instance();

    // Create handler: loads "traducaodevexpress.ini" from the host program's folder when present.
    void DataModuleCreate();
    QString textoComponente(const QString &chave, const QString &padrao) const;
    bool localizadorAtivo() const { return m_localizadorAtivo; }

    // The connection's parameter list: "NAME=VALUE" lines.
    const QStringList &params() const { return m_params; }
    void setParams(const QStringList &linhas);
    QString paramValue(const QString &nome) const;
    // A parameter read as a number, 1 when missing or not a number.
    static double numeroOuUm(const QString &valor);

    // Attaches Database1 to the host's Qt connection, or detaches it.
    void anexaHandle(const QString &qtConnectionName);
    void desanexaHandle();
    bool anexado() const { return !m_handle.isEmpty(); }
    QString handle() const { return m_handle; }

    // Opens Database1 by itself from the installation settings, then the session
    // statements. Runs on its own when a statement needs "Data_Base" before any
    // host hand-over; a failing session statement closes the connection again.
    void conectaSozinho();
    bool conectadoSozinho() const { return !m_ownConnection.isEmpty(); }
    // Closes Database1: its open datasets first, then the connection, whichever
    // form it had (DBSync runs this before attaching the host's handle).
    void fechaConexao();
    void Database1AfterConnect();
    void SetEmpresa(double empresa);

    static QString alias() { return QStringLiteral("Data_Base"); }

private:
    void fechaConexaoPropria();

    QStringList m_params;
    QString m_handle;
    QString m_ownConnection;
    QHash<QString, QString> m_textosComponentes;
    bool m_localizadorAtivo = false;
};
