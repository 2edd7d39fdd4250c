#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {
class Query;
}

// The shared routines every screen and the label job call. Each builds a query
// object of its own on the named connection ("Data_Base" unless the caller gives
// the name of a connection of its own, as the label job does), runs it and
// releases it; none keeps state between calls. Database errors reach the caller
// unchanged (db::DbError), except where a routine says otherwise.

inline const QString kDataBase = QStringLiteral("Data_Base");

// The database server's current date-time.
QDateTime DataServidor(const QString &database = kDataBase);
// Days since 1899-12-30 with the time as a fraction, as the ERP compares date-times.
double DataHoraEmDias(const QDateTime &dt);
QDateTime DiasEmDataHora(double days);

QString UsuarioBanco(const QString &database = kDataBase);
// The company of the session (integer in a variant; null reads as 0).
QVariant EmpresaSessao(const QString &database = kDataBase);
// The company's name in capitals (a to z only), "<Todas>" for 0 or less, "" when unknown.
QString NomeEmpresa(double empresa, const QString &database = kDataBase);
// Next value of a sequence named by a constant of the calling code. Any failure
// becomes PesagemError("Sequence <name> não existe!").
double ProximoSequencial(const QString &sequencia, const QString &database = kDataBase);
// One-column lookup; null when no row matches. Only the key value varies at run time.
QVariant BuscaDescricao(const QString &tabela, const QString &campo, const QString &campoChave,
                        const QVariant &valorChave, const QString &condicao = QString(),
                        const QString &database = kDataBase);
// The workstation's name (remote-desktop client name or computer name), in capitals.
QString NomeTerminal();
// The rules of NomeTerminal with the environment and computer name given.
QString NomeTerminalDe(const QString &clientName, bool clientNameSet, const QString &computerName);
// True when the query's current record has changes not yet saved.
bool RegistroModificado(db::Query *query);
// Records that a label layout was used, on the named connection.
void SetaDataUtilizacaoLayout(const QString &database, double idLayout);
// Hexadecimal text of UTF-16LE bytes to text; never fails.
QString HexParaTexto(const QByteArray &hex);
// Takes over the host's connection parameters left in oktra.oktra_session.
QString SincronizaSessaoBDE(const QString &database = kDataBase);
