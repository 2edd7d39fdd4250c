/*
 * Implements SQL functions that imitate an ERP's server-side packages on one SQLite connection.
 * registerSessionObjects allocates a Session that its functions reach through SQLite's user-data
 * pointer, so a company, package variable or sequence value set by one statement is seen by later
 * ones on the same connection and not by other connections. registerRoutines turns the rows of
 * main.HOSTDB_ROUTINE into further functions, whose SQL bodies fnRoutine runs at call time. Values
 * pass through the small text and variant converters, and failures come back as SQL errors, some
 * in Oracle's ORA- wording.
 */
#include "ErpObjects.h"

#include "HostDb.h"

#include "SqliteDialectName.h"

#include <QHash>
#include <QRegularExpression>
#include <QVariant>
#include <sqlite3.h>

namespace erp {

namespace {

// State of one database session (one connection), as the ERP's packages keep it.
struct Session {
    // Upper-cased at registration and not changed afterwards.
    QString user;
    // Null until a company is set; reading it before that answers SQL NULL.
    QVariant empresa;
    // Keyed by the upper-cased name, so lookups ignore case; a name not set reads as NULL.
    QHash<QString, QVariant> packageVariables;
    // Last value drawn by this session, keyed by the upper-cased name with its schema. CURRVAL
    // reads this map and not the table.
    QHash<QString, qint64> currentValues;
};

// Valid only in functions registered with the Session as user data. fnRoutine gets a Routine there
// instead and must not call this.
Session *session(sqlite3_context *c)
{
    return static_cast<Session *>(sqlite3_user_data(c));
}

QString text(sqlite3_value *v)
{
    // The text call comes first because it may convert the value to UTF-8, and the byte count must
    // belong to the converted text. SQL NULL gives a null pointer and so a null QString.
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

void resultText(sqlite3_context *c, const QString &s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because u is gone on return. A null
    // QString ends up as empty text here, not as SQL NULL.
    sqlite3_result_text(c, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void resultVariant(sqlite3_context *c, const QVariant &v)
{
    // Counterpart of valueOf: integers, reals and NULL go back to SQL with the type they came
    // with, so a stored 7 returns as the integer 7 and not as the text '7'.
    if (v.isNull())
        sqlite3_result_null(c);
    else if (v.typeId() == QMetaType::Double)
        sqlite3_result_double(c, v.toDouble());
    else if (v.typeId() == QMetaType::LongLong)
        sqlite3_result_int64(c, v.toLongLong());
    else
        resultText(c, v.toString());
}

QVariant valueOf(sqlite3_value *v)
{
    // Copies the value out, because an argument is valid only during the call while the session
    // keeps the result for later ones. A blob falls under default and is read as text.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return {};
    default: return text(v);
    }
}

void fnUser(sqlite3_context *c, int, sqlite3_value **)
{
    resultText(c, session(c)->user);
}

void fnSetEmpresa(sqlite3_context *c, int, sqlite3_value **a)
{
    session(c)->empresa = valueOf(a[0]);
    sqlite3_result_null(c);
}

void fnGetEmpresa(sqlite3_context *c, int, sqlite3_value **)
{
    resultVariant(c, session(c)->empresa);
}

// Lets a procedure call that has nothing to do here succeed.
void fnNothing(sqlite3_context *c, int, sqlite3_value **)
{
    sqlite3_result_null(c);
}

void fnPkgVar(sqlite3_context *c, int, sqlite3_value **a)
{
    resultVariant(c, session(c)->packageVariables.value(text(a[0]).toUpper()));
}

void fnSetPkgVar(sqlite3_context *c, int, sqlite3_value **a)
{
    session(c)->packageVariables.insert(text(a[0]).toUpper(), valueOf(a[1]));
    sqlite3_result_null(c);
}

// A sequence is kept in the file of its schema ("OKTRA_PEC.SQ_X" in
// OKTRA_PEC.HOSTDB_SEQUENCE): the keys a transaction takes and the rows it
// writes with them are committed together.
void fnNextval(sqlite3_context *c, int, sqlite3_value **a)
{
    sqlite3 *db = sqlite3_context_db_handle(c);
    const QString dotted = text(a[0]).toUpper();
    const QByteArray name = dotted.toUtf8();
    const QString schema = dotted.section(QLatin1Char('.'), 0, 0);
    sqlite3_stmt *st = nullptr;
    // The schema becomes part of the SQL text, where a bound parameter cannot stand, so only a
    // name from the known list is used. A name without a dot, an unknown schema or a schema
    // without the table leaves st null and ends in ORA-02289.
    if (dotted.contains(QLatin1Char('.')) && HostDb::schemas().contains(schema))
        sqlite3_prepare_v2(db,
                           QStringLiteral("UPDATE %1.HOSTDB_SEQUENCE SET LAST_VALUE = LAST_VALUE + INCREMENT_BY "
                                          "WHERE NAME = ?1 RETURNING LAST_VALUE")
                               .arg(schema)
                               .toUtf8()
                               .constData(),
                           -1, &st, nullptr);
    if (!st) {
        sqlite3_result_error(c, "ORA-02289: sequence does not exist", -1);
        return;
    }
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    // Increment and read are one statement, so two connections cannot draw the same number: with
    // LAST_VALUE 41 and INCREMENT_BY 1 the row becomes 42 and 42 is returned. SQLite makes the
    // whole change in the first step, so finalizing after one row loses nothing.
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const qint64 v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        session(c)->currentValues.insert(QString::fromUtf8(name), v);
        sqlite3_result_int64(c, v);
        return;
    }
    // SQLITE_DONE without a row means that the name is not in the table. Other codes, such as a
    // lock that outlasted the wait, keep SQLite's text, which is copied before the finalize.
    const QByteArray err =
        rc == SQLITE_DONE ? QByteArray("ORA-02289: sequence does not exist") : QByteArray(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_result_error(c, err.constData(), int(err.size()));
}

void fnCurrval(sqlite3_context *c, int, sqlite3_value **a)
{
    const QString name = text(a[0]).toUpper();
    auto it = session(c)->currentValues.constFind(name);
    // A value drawn by another connection does not count; this session must have called NEXTVAL
    // for the name itself.
    if (it == session(c)->currentValues.constEnd()) {
        sqlite3_result_error(c, "ORA-08002: sequence CURRVAL is not yet defined in this session", -1);
        return;
    }
    sqlite3_result_int64(c, *it);
}

void fnMensagemErro(sqlite3_context *c, int, sqlite3_value **a)
{
    resultText(c, mensagemErro(text(a[0])));
}

void fnSetRole(sqlite3_context *c, int, sqlite3_value **a)
{
    // The role's password lives in the stand-in's main.HOSTDB_ROLE; a wrong one is refused.
    sqlite3 *db = sqlite3_context_db_handle(c);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT PASSWORD FROM main.HOSTDB_ROLE WHERE ROLE_NAME = UPPER(?1)", -1, &st, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(st);
        sqlite3_result_null(c);
        return;
    }
    const QByteArray role = text(a[0]).toUtf8();
    sqlite3_bind_text(st, 1, role.constData(), int(role.size()), SQLITE_TRANSIENT);
    bool ok = true; // a role without a stored password takes any
    // The column value belongs to the statement, so it has to be compared before the finalize.
    if (sqlite3_step(st) == SQLITE_ROW)
        ok = text(sqlite3_column_value(st, 0)) == text(a[1]);
    sqlite3_finalize(st);
    if (!ok) {
        sqlite3_result_error(c, "ORA-01979: missing or invalid password for role", -1);
        return;
    }
    sqlite3_result_null(c);
}

struct Routine {
    // UTF-8 SQL, possibly several statements, compiled again at each call.
    QByteArray body;
    // True for kind F: a returned row supplies the result. Otherwise rows are ignored and the call
    // answers NULL.
    bool function;
};

// Runs the stored body statement by statement on the caller's own connection, so its writes belong
// to the caller's transaction. Each statement is compiled only after the one before it has run,
// and the first error ends the routine and becomes the error of the calling SQL.
void fnRoutine(sqlite3_context *c, int n, sqlite3_value **a)
{
    const Routine *r = static_cast<const Routine *>(sqlite3_user_data(c));
    sqlite3 *db = sqlite3_context_db_handle(c);
    const char *sql = r->body.constData();
    bool haveResult = false;
    while (sql && *sql) {
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, &tail) != SQLITE_OK) {
            sqlite3_result_error(c, sqlite3_errmsg(db), -1);
            return;
        }
        sql = tail;
        // Trailing blanks or a comment compile to no statement at all.
        if (!st)
            continue;
        const int params = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= params; ++i) {
            const char *pname = sqlite3_bind_parameter_name(st, i);
            // A numbered parameter takes the argument of that number: for ?2, atoi gives 2, less 1
            // is a[1]. A bare ? has no name and goes by position. A name such as :x gives 0 - 1 =
            // -1 and stays NULL, as does a number above n.
            int argIndex = pname ? atoi(pname + 1) - 1 : i - 1;
            if (argIndex >= 0 && argIndex < n)
                sqlite3_bind_value(st, i, a[argIndex]);
        }
        int rc = sqlite3_step(st);
        // Only the first row of a statement counts, and its first column. If several statements
        // return rows, the last of them decides, since a new result replaces the earlier one.
        if (rc == SQLITE_ROW && r->function) {
            sqlite3_result_value(c, sqlite3_column_value(st, 0));
            haveResult = true;
        }
        // The remaining rows are stepped through so that the statement finishes and an error on a
        // later row is still noticed.
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const QByteArray err = sqlite3_errmsg(db);
            sqlite3_finalize(st);
            sqlite3_result_error(c, err.constData(), int(err.size()));
            return;
        }
        sqlite3_finalize(st);
    }
    if (!haveResult)
        sqlite3_result_null(c);
}

void destroySession(void *p)
{
    delete static_cast<Session *>(p);
}
void destroyRoutine(void *p)
{
    delete static_cast<Routine *>(p);
}

} // namespace

// Tries the duplicate-key, missing-value and foreign-key patterns in that order, in the wordings
// of SQLite, Oracle and PostgreSQL. Text that matches none of them is returned unchanged.
QString mensagemErro(const QString &raw)
{
    static const QRegularExpression unique(
        QStringLiteral("(?:UNIQUE constraint failed: ([^\\s]+))|(?:ORA-00001: [^(]*\\(([^)]*)\\))|"
                       "(?:duplicate key value violates unique constraint \"([^\"]+)\")"));
    static const QRegularExpression notNull(
        QStringLiteral("(?:NOT NULL constraint failed: ([^\\s]+))|(?:ORA-01400: [^(]*\\(([^)]*)\\))|"
                       "(?:null value in column \"([^\"]+)\")"));
    static const QRegularExpression foreign(
        QStringLiteral("FOREIGN KEY constraint failed|ORA-02291|ORA-02292|violates foreign key constraint"));
    // Each alternative of a pattern has its own group and only the one that matched is filled:
    // Oracle's wording fills group 2 and leaves group 1 empty. The first non-empty group is
    // therefore the name.
    auto firstCaptured = [](const QRegularExpressionMatch &m) {
        for (int i = 1; i <= m.lastCapturedIndex(); ++i)
            if (!m.captured(i).isEmpty())
                return m.captured(i);
        return QString();
    };
    auto m = unique.match(raw);
    if (m.hasMatch())
        return QStringLiteral("Registro já cadastrado: chave duplicada (%1).").arg(firstCaptured(m));
    m = notNull.match(raw);
    if (m.hasMatch()) {
        QString column = firstCaptured(m);
        column.remove(QLatin1Char('"'));
        // Only the column is shown: "S"."T"."Peso" loses its quotes, section -1 leaves Peso, and
        // the message says PESO.
        return QStringLiteral("O campo %1 é obrigatório e não foi informado.")
            .arg(column.section(QLatin1Char('.'), -1).toUpper());
    }
    if (foreign.match(raw).hasMatch())
        return QStringLiteral("Registro relacionado não encontrado ou em uso por outro cadastro.");
    return raw;
}

// Registering again on the same connection replaces the session: the first function frees the old
// object and the others are then pointed at the new one, so company, variables and CURRVAL values
// start afresh.
void registerSessionObjects(sqlite3 *db, const QString &user)
{
    auto *s = new Session;
    s->user = user.toUpper();
    s->empresa = QVariant();
    struct Def {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    // SQLite refuses a call with another number of arguments, which is why the functions read a[0]
    // and a[1] unchecked.
    static const Def defs[] = {
        {"OKTRA__PKG_OKTRA__SET_EMPRESA", 1, fnSetEmpresa},
        {"OKTRA__PKG_OKTRA__GET_EMPRESA", 0, fnGetEmpresa},
        {"HOSTDB_GET_EMPRESA", 0, fnGetEmpresa},
        {"OKTRA__SET_NLS_PARAMETERS", 0, fnNothing},
        {"HOSTDB_PKGVAR", 1, fnPkgVar},
        {"HOSTDB_SET_PKGVAR", 2, fnSetPkgVar},
        {"HOSTDB_NEXTVAL", 1, fnNextval},
        {"HOSTDB_CURRVAL", 1, fnCurrval},
        {"OKTRA__PKG_ERRO__MENSAGEM_ERRO", 1, fnMensagemErro},
        {"HOSTDB_SET_ROLE", 2, fnSetRole},
    };
    // The session object lives as long as the connection: freed with its first function.
    sqlite3_create_function_v2(db, "HOSTDB_SESSION_USER", 0, SQLITE_UTF8, s, fnUser, nullptr, nullptr, destroySession);
    // These share the same Session but pass no destructor; a second one would free it twice.
    for (const Def &d : defs)
        sqlite3_create_function_v2(db, d.name, d.args, SQLITE_UTF8, s, d.fn, nullptr, nullptr, nullptr);
}

void registerRoutines(sqlite3 *db)
{
    sqlite3_stmt *st = nullptr;
    // Without the table the prepare fails and the connection simply gets no routines. Rows are
    // read once, so a routine changed later reaches only connections registered after that.
    if (sqlite3_prepare_v2(db, "SELECT NAME, KIND, ARGS, BODY FROM main.HOSTDB_ROUTINE", -1, &st, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = text(sqlite3_column_value(st, 0));
        auto *r = new Routine;
        r->function = text(sqlite3_column_value(st, 1)).toUpper() == QLatin1String("F");
        const int args = sqlite3_column_int(st, 2);
        r->body = text(sqlite3_column_value(st, 3)).toUtf8();
        const QByteArray fn = hostdbFunctionName(name).toUtf8();
        // SQLite owns r from here and frees it through destroyRoutine, also when the registration
        // itself fails.
        sqlite3_create_function_v2(db, fn.constData(), args, SQLITE_UTF8, r, fnRoutine, nullptr, nullptr,
                                   destroyRoutine);
    }
    sqlite3_finalize(st);
}

} // namespace erp
