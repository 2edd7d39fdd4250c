#pragma once

#include <QString>

struct sqlite3;

// The ERP's database objects the module calls (session company, package
// variables, sequences, the error wording, the role) and the host routines
// written in SQL (main.HOSTDB_ROUTINE), registered as functions on a connection.
namespace erp {

void registerSessionObjects(sqlite3 *db, const QString &user);
void registerRoutines(sqlite3 *db); // reads main.HOSTDB_ROUTINE when present

// The operator's wording of a database error, as oktra.pkg_erro.mensagem_erro gives it.
QString mensagemErro(const QString &raw);

} // namespace erp
