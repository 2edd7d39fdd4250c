#pragma once

#include <QString>

// The settings of one integration with the traceability or grading service, read
// from the host's tables when the object is made and never cached beyond it: the
// credentials and base URL of an OKTRA_MAT.INTEGRACAO_API row and the company's
// CNPJ. The password stays in memory only for the exchange that needs it.
class TFMXAutenticacao
{
public:
    // AIDAPI 0 selects the row whose upper-cased NOME equals ANomeAPI. Raises
    // PesagemError when the row has no URL (or there is no row).
    TFMXAutenticacao(const QString &ADBNAME, int ACodigoEmpresa, const QString &ANomeAPI, int AIDAPI);

    const QString &CNPJ() const { return FCNPJ; }
    const QString &EMAIL() const { return FEMAIL; }
    const QString &SENHA() const { return FSENHA; }
    const QString &DBNAME() const { return FDBNAME; }
    const QString &HOST() const { return FHOST; }
    const QString &PORTA() const { return FPORTA; }
    const QString &BASEURL() const { return FBASEURL; }
    void setCNPJ(const QString &v) { FCNPJ = v; }
    void setEMAIL(const QString &v) { FEMAIL = v; }
    void setSENHA(const QString &v) { FSENHA = v; }
    void setDBNAME(const QString &v) { FDBNAME = v; }
    void setHOST(const QString &v) { FHOST = v; }
    void setPORTA(const QString &v) { FPORTA = v; }
    void setBASEURL(const QString &v) { FBASEURL = v; }

    // The host and port texts of a URL as the integration settings split it.
    static void SeparaURL(const QString &url, QString &host, QString &porta);
    // The company's CGC without "/", "-" and ".".
    static QString LimpaCNPJ(const QString &cgc);

private:
    QString FEMAIL;
    QString FSENHA;
    QString FCNPJ;
    QString FDBNAME;
    QString FPORTA;
    QString FHOST;
    QString FBASEURL;
};
