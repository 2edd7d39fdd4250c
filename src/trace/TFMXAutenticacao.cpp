/*
 * Loads the settings of one integration in the constructor: first the company's CNPJ, then the
 * user, password and URL of the API row, from which the host and port texts are cut. A blank URL
 * raises, so no object exists without one, but a missing company or empty credentials pass without
 * an error.
 */
#include "trace/TFMXAutenticacao.h"

#include "base/PesagemError.h"
#include "db/Query.h"

TFMXAutenticacao::TFMXAutenticacao(const QString &ADBNAME, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI)
{
    {
        db::Query q(ADBNAME);
        q.setSql(QStringLiteral("SELECT CGC FROM OKTRA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(ACodigoEmpresa);
        q.open();
        // An unknown company leaves the CNPJ empty and does not raise.
        FCNPJ = q.eof() ? QString() : LimpaCNPJ(q.fieldByName(QStringLiteral("CGC")).asString());
        q.close();
    }
    QString url;
    {
        db::Query q(ADBNAME);
        if (AIDAPI == 0) {
            // Only the column is upper-cased, so ANomeAPI has to come in capitals to match. Of
            // several rows with the name, the one with the lowest ID is used.
            q.setSql(QStringLiteral("SELECT USUARIO, SENHA, URL FROM OKTRA_MAT.INTEGRACAO_API "
                                    "WHERE UPPER(NOME) = :NOME ORDER BY ID_INTEGRACAO_API"));
            q.paramByName(QStringLiteral("NOME")).setAsString(ANomeAPI);
        } else {
            q.setSql(QStringLiteral("SELECT USUARIO, SENHA, URL FROM OKTRA_MAT.INTEGRACAO_API "
                                    "WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"));
            q.paramByName(QStringLiteral("ID_INTEGRACAO_API")).setAsInteger(AIDAPI);
        }
        q.open();
        if (!q.eof()) {
            FEMAIL = q.fieldByName(QStringLiteral("USUARIO")).asString();
            FSENHA = q.fieldByName(QStringLiteral("SENHA")).asString();
            url = q.fieldByName(QStringLiteral("URL")).asString();
        }
        q.close();
    }
    if (url.trimmed().isEmpty())
        throw PesagemError(QStringLiteral("Atenção! URL não informada na API ECOTRACE"));
    SeparaURL(url, FHOST, FPORTA);
    FBASEURL = url;
    FDBNAME = ADBNAME;
}

// "//host:8080/v1" gives host "host" and port "8080/v1": the port text is whatever follows the
// first colon, up to 10 characters. Without a colon the port is empty and the host keeps the path,
// as in "host/v1".
void TFMXAutenticacao::SeparaURL(const QString &url, QString &host, QString &porta)
{
    const int barras = int(url.indexOf(QLatin1String("//")));
    // Without "//" the text from the second character on is taken, as the ERP does.
    const QString resto = barras < 0 ? url.mid(1) : url.mid(barras + 2);
    const int doisPontos = int(resto.indexOf(QLatin1Char(':')));
    if (doisPontos >= 0) {
        porta = resto.mid(doisPontos + 1, 10);
        host = resto.left(doisPontos);
    } else {
        host = resto;
        porta.clear();
    }
}

// "11.222.333/0001-44" becomes "11222333000144"; other characters, blanks included, stay.
QString TFMXAutenticacao::LimpaCNPJ(const QString &cgc)
{
    QString s = cgc;
    s.remove(QLatin1Char('/')).remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    return s;
}
