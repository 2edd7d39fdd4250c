/*
 * Runs short statements on a named connection and converts values between the forms the ERP and Qt
 * use: dates as day counts, names in capitals, hexadecimal as text. The lookups open a query and
 * read its first row, without stepping further. RegistroModificado differs in that it inspects a
 * query the caller owns and leaves it as it was. SincronizaSessaoBDE and SetaDataUtilizacaoLayout
 * are run for what they change in the database, and ProximoSequencial uses up a number at each
 * successful call.
 */
#include "RotinasSessao.h"

#include "base/PesagemError.h"
#include "db/Query.h"

#include <QSysInfo>
#include <algorithm>

namespace {

// Capitals of the letters a to z only: accented letters keep their case, as the
// ERP's routines do.
QString maiusculasAscii(QString s)
{
    // Subtracting 32 turns "a" (97) into "A" (65); a character outside a to z, such as "ç", passes
    // through unchanged.
    for (QChar &c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

const QDateTime kDiaZero(QDate(1899, 12, 30), QTime(0, 0));

} // namespace

double DataHoraEmDias(const QDateTime &dt)
{
    // Only the date and clock reading of dt count; a time zone or UTC mark it carried is dropped.
    // 1899-12-31 12:00 gives 1.5.
    const QDateTime local(dt.date(), dt.time());
    return kDiaZero.msecsTo(local) / 86400000.0;
}

QDateTime DiasEmDataHora(double days)
{
    // Rounds to the nearest millisecond, because a day fraction is seldom exact in binary and
    // truncation could land one millisecond early. 0.25 gives 21600000 ms, which is 06:00 on day
    // zero.
    return kDiaZero.addMSecs(qint64(std::llround(days * 86400000.0)));
}

QDateTime DataServidor(const QString &database)
{
    db::Query q(database, QStringLiteral("select SYSDATE Data from DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

QString UsuarioBanco(const QString &database)
{
    db::Query q(database, QStringLiteral("select user USER from dual"));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

QVariant EmpresaSessao(const QString &database)
{
    db::Query q(database, QStringLiteral("select OKTRA.PKG_OKTRA.Get_Empresa EMPRESA from dual"));
    q.open();
    return QVariant(int(q.fieldByName(QStringLiteral("EMPRESA")).asInteger()));
}

QString NomeEmpresa(double empresa, const QString &database)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    db::Query q(database,
                QStringLiteral("select RAZAO_SOCIAL NOME from OKTRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.open();
    if (q.isEmpty())
        return QString();
    return maiusculasAscii(q.fieldByName(QStringLiteral("NOME")).asString());
}

double ProximoSequencial(const QString &sequencia, const QString &database)
{
    // A sequence name cannot be a bind parameter, so it is joined into the statement; this is why
    // it must come from a constant. Oracle does not give a number back on rollback, so gaps are
    // normal.
    const QString nome = sequencia.trimmed();
    try {
        db::Query q(database, QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q.open();
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const std::exception &) {
        throw PesagemError(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

QVariant BuscaDescricao(const QString &tabela, const QString &campo, const QString &campoChave,
                        const QVariant &valorChave, const QString &condicao, const QString &database)
{
    db::Query q(database);
    QStringList linhas;
    linhas << QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ") +
                  campoChave + QStringLiteral(" = :1");
    // The parentheses keep an OR inside the condition from widening the search: with "A=1 OR B=2"
    // the key must still match.
    if (!condicao.isEmpty())
        linhas << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    q.setSql(linhas);
    q.paramByName(QStringLiteral("1")).setAsString(db::variantToText(valorChave));
    q.open();
    // A matching row whose column is null also gives a null value, so the caller cannot tell it
    // from no row. With several matches, the first one returned wins.
    if (q.isEmpty())
        return QVariant();
    return q.field(0).value();
}

QString NomeTerminalDe(const QString &clientName, bool clientNameSet, const QString &computerName)
{
    const QString lido = clientNameSet ? clientName : QString();
    const QString aparado = lido.trimmed();
    // A client name is refused when blank, when it is one of the two fixed words (exact case),
    // when shorter than 4 characters once trimmed, or when it holds "?" or character 255. "PC1"
    // therefore falls back to the computer name. An accepted name is returned untrimmed, and a
    // computer name "estacao-pesagem-01" becomes "ESTACAO-PESAGEM".
    const bool usaComputador = aparado.isEmpty() || aparado == QLatin1String("Console") ||
                               aparado == QLatin1String("MS Sans Serif") || aparado.size() < 4 ||
                               lido.contains(QLatin1Char('?')) || lido.contains(QChar(0x00FF));
    // The operating system hands the computer name over in a buffer of 16
    // characters with its terminator.
    return maiusculasAscii(usaComputador ? computerName.left(15) : lido);
}

QString NomeTerminal()
{
    const bool set = qEnvironmentVariableIsSet("ClientName");
    return NomeTerminalDe(qEnvironmentVariable("ClientName"), set, QSysInfo::machineHostName());
}

bool RegistroModificado(db::Query *query)
{
    if (!query || !query->isOpen())
        return false;
    // A record being inserted is let through whatever its number; in the other states a negative
    // number means there is no current record to compare.
    const db::DataSetState st = query->state();
    if (st != db::DataSetState::Insert && query->recNo() < 0)
        return false;
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::Field f = query->field(i);
        // Large objects are judged by their modified mark alone, in whatever state the query is,
        // and their contents are not compared.
        if (f.isLargeObject()) {
            if (f.modifiedMark())
                return true;
            continue;
        }
        // Comparing with the old value means a field changed and then set back counts as
        // unmodified. An insert has no saved row to compare with, so one filled field is enough,
        // even if a default filled it.
        if (st == db::DataSetState::Edit) {
            if (db::variantToText(f.value()) != db::variantToText(f.oldValue()))
                return true;
        } else if (st == db::DataSetState::Insert) {
            if (!f.isNull())
                return true;
        }
    }
    return false;
}

void SetaDataUtilizacaoLayout(const QString &database, double idLayout)
{
    db::Query q(database);
    q.setSql(QStringList{QStringLiteral(" begin "),
                         QStringLiteral("   oktra_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "),
                         QStringLiteral(" end; ")});
    q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayout);
    q.execSql();
}

QString HexParaTexto(const QByteArray &hex)
{
    // Two digits make a byte and two bytes, low one first, make a character: "41004200" gives
    // "AB". A leftover digit or byte is dropped. The length is fixed by the input, so "4100ZZ00"
    // gives "A" followed by a null character.
    const int n = int(hex.size() / 2);
    QByteArray bytes(n, '\0');
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (int i = 0; i < n; ++i) {
        const int hi = digit(hex[2 * i]);
        const int lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            break; // the bytes after the stop stay zero
        bytes[i] = char(hi * 16 + lo);
    }
    const int chars = n / 2;
    QString out(chars, QChar(0));
    for (int i = 0; i < chars; ++i)
        out[i] = QChar(ushort(uchar(bytes[2 * i])) | ushort(uchar(bytes[2 * i + 1])) << 8);
    return out;
}

QString SincronizaSessaoBDE(const QString &database)
{
    db::Query q(database,
                QStringLiteral("select * from oktra.oktra_session where name like '*BDE*%' order by n_value"));
    q.open();
    QString texto;
    // The rows are read before the delete below removes them, so the returned text is the only
    // copy left to the caller. A row named "*BDE*X" with value "5" becomes the line "X=5".
    while (!q.eof()) {
        QString nome = q.fieldByName(QStringLiteral("name")).asString();
        nome.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        texto += nome + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asString() + QStringLiteral("\r\n");
        q.next();
    }
    q.close();
    q.setSql(QStringLiteral("delete oktra.oktra_session where name like '*BDE*%'"));
    q.execSql();
    return texto;
}
