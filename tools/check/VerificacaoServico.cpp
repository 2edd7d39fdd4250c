/*
 * Checks the traceability service and, where the company uses it, the grading service, in stages
 * that each need the one before: an HTTPS address, a TLS handshake, then a login. verifica reads
 * from the database which services apply and gives verificaEndereco the address and a callback
 * that logs in; handshake does the TLS part on a socket of its own. Results are appended to one
 * list in the order the stages run. A failed stage ends the checks of that service but not of the
 * other, because it is recorded as a result and not thrown.
 */
#include "VerificacaoServico.h"

#include "db/Query.h"
#include "session/Idioma.h"
#include "trace/CanalHttp.h"
#include "trace/ClienteRastreabilidade.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"

#include <QSslSocket>
#include <QUrl>

namespace {

const QString kGrupo = QStringLiteral("service");
// The connection name shared by both queries, both settings objects and both clients. The check
// opens no connection itself, so this one has to be usable before verifica is called.
const QString kBase = QStringLiteral("Data_Base");

QString textoErro(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The handshake alone, with the module's TLS configuration: an empty text
// when the peer was trusted, otherwise why not (and *semResposta when nothing
// answered at all).
QString handshake(const QUrl &url, int limiteMs, bool *semResposta)
{
    *semResposta = false;
    QString erroCa;
    const QSslConfiguration tls = CanalHttp::configuracaoTls(&erroCa);
    // A problem with the CA setup ends the check before any connection is made. *semResposta stays
    // false, so the caller reports it as a certificate problem and not as a service that is down.
    if (!erroCa.isEmpty())
        return erroCa;
    QSslSocket s;
    s.setSslConfiguration(tls);
    // An address without a port is tried on 443, the HTTPS default.
    s.connectToHostEncrypted(url.host(), quint16(url.port(443)));
    // Blocks for up to limiteMs. Nothing is sent over the encrypted connection: it is closed as
    // soon as the handshake succeeds.
    if (s.waitForEncrypted(limiteMs)) {
        s.disconnectFromHost();
        return {};
    }
    // Certificate errors show that a peer did answer, so they are joined into one text and
    // returned with *semResposta still false. With none listed, as after a refused connection or a
    // timeout, the socket's own error is returned and the failure counts as no answer.
    QStringList erros;
    for (const QSslError &e : s.sslHandshakeErrors())
        erros << e.errorString();
    if (!erros.isEmpty())
        return erros.join(QStringLiteral("; "));
    *semResposta = true;
    return s.errorString();
}

// Appends one failure when the address or the handshake fails, otherwise an ok for the address and
// a second result for the login. The callback reports a refused login by throwing; returning
// normally means accepted. It runs at most once, and before this function returns.
void verificaEndereco(QList<ResultadoVerificacao> &r, const QString &nome, const QString &baseUrl, int limiteMs,
                      const std::function<void()> &login)
{
    const QUrl url(baseUrl.trimmed());
    // Shown without a user or password an address might carry.
    const QString titulo = QStringLiteral("%1 %2").arg(nome, url.isValid() ? url.toDisplayString(QUrl::RemoveUserInfo)
                                                                           : QStringLiteral("<%1>").arg(nome));
    // This has to come before the handshake and the login, so that no credentials go to an address
    // without HTTPS. The scheme may be in either case; an empty address has no scheme or host and
    // ends here too, under a title such as "ECOTRACE <ECOTRACE>".
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty()) {
        r << ResultadoVerificacao::falha(
            kGrupo, titulo,
            Traduz(QStringLiteral("o endereço não usa HTTPS: o módulo recusa enviar"),
                   QStringLiteral("la dirección no usa HTTPS: el módulo se niega a enviar"),
                   QStringLiteral("the address does not use HTTPS: the module refuses to send")),
            Traduz(QStringLiteral("Corrija OKTRA_MAT.INTEGRACAO_API.URL para https://servidor:porta."),
                   QStringLiteral("Corrija OKTRA_MAT.INTEGRACAO_API.URL a https://servidor:puerto."),
                   QStringLiteral("Set OKTRA_MAT.INTEGRACAO_API.URL to https://server:port.")));
        return;
    }
    bool semResposta = false;
    const QString erroTls = handshake(url, limiteMs, &semResposta);
    // No answer and a refused certificate both come back as a text; semResposta tells them apart,
    // because the remedies differ: network and service here, CA and computer date below.
    if (!erroTls.isEmpty() && semResposta) {
        r << ResultadoVerificacao::falha(
            kGrupo, titulo,
            Traduz(QStringLiteral("o serviço não responde (%1)"), QStringLiteral("el servicio no responde (%1)"),
                   QStringLiteral("the service does not answer (%1)"))
                .arg(erroTls),
            Traduz(QStringLiteral("Confira a rede, o firewall e se o serviço está no ar; as pesagens ficam na fila "
                                  "de envios até ele voltar."),
                   QStringLiteral("Verifique la red, el firewall y que el servicio esté activo; los pesajes quedan "
                                  "en la cola de envíos hasta que vuelva."),
                   QStringLiteral("Check the network, the firewall and that the service is up; the weighings wait "
                                  "in the outbox until it is back.")));
        return;
    }
    if (!erroTls.isEmpty()) {
        r << ResultadoVerificacao::falha(
            kGrupo, titulo,
            Traduz(QStringLiteral("certificado recusado: %1"), QStringLiteral("certificado rechazado: %1"),
                   QStringLiteral("certificate refused: %1"))
                .arg(erroTls),
            Traduz(QStringLiteral("Instale a CA do serviço nas CAs do sistema ou em [trace] ca_file, e confira a "
                                  "data do computador e o nome do servidor no endereço."),
                   QStringLiteral("Instale la CA del servicio en las CA del sistema o en [trace] ca_file, y verifique "
                                  "la fecha del equipo y el nombre del servidor en la dirección."),
                   QStringLiteral("Install the service's CA among the system's CAs or in [trace] ca_file, and check "
                                  "the computer's date and the server's name in the address.")));
        return;
    }
    r << ResultadoVerificacao::ok(kGrupo, titulo,
                                  Traduz(QStringLiteral("HTTPS, certificado aceito"),
                                         QStringLiteral("HTTPS, certificado aceptado"),
                                         QStringLiteral("HTTPS, certificate trusted")));
    const QString tituloLogin = titulo + QStringLiteral(" login");
    // Creating the client happens inside the callback, so an exception from that step is also
    // reported under the login title. Catching here lets verifica go on to the next service.
    try {
        login();
        r << ResultadoVerificacao::ok(kGrupo, tituloLogin,
                                      Traduz(QStringLiteral("login aceito"),
                                             QStringLiteral("inicio de sesión aceptado"),
                                             QStringLiteral("login accepted")));
    } catch (const std::exception &e) {
        r << ResultadoVerificacao::falha(
            kGrupo, tituloLogin,
            Traduz(QStringLiteral("login recusado: %1"), QStringLiteral("inicio de sesión rechazado: %1"),
                   QStringLiteral("login refused: %1"))
                .arg(textoErro(e)),
            Traduz(QStringLiteral("Confira USUARIO e SENHA de OKTRA_MAT.INTEGRACAO_API e o CGC da empresa com o "
                                  "fornecedor do serviço."),
                   QStringLiteral("Verifique USUARIO y SENHA de OKTRA_MAT.INTEGRACAO_API y el CGC de la empresa con "
                                  "el proveedor del servicio."),
                   QStringLiteral("Check USUARIO and SENHA of OKTRA_MAT.INTEGRACAO_API and the company's CGC with "
                                  "the service's provider.")));
    }
}

} // namespace

QList<ResultadoVerificacao> VerificacaoServico::verifica(int empresa, int limiteMs)
{
    QList<ResultadoVerificacao> r;
    const QString nome = QStringLiteral("ECOTRACE");
    // One try covers both services. An exception from a query or from building ajustes skips
    // whatever was left to check, but the results already in r are kept and the failure is added
    // after them.
    try {
        // COUNT(*) returns one row even when nothing matches, so field(0) can be read without
        // testing eof. UPPER makes the match independent of the case of the stored name.
        db::Query q(kBase, QStringLiteral("SELECT COUNT(*) N FROM OKTRA_MAT.INTEGRACAO_API WHERE UPPER(NOME) = "
                                          "'ECOTRACE'"));
        q.open();
        // The integration is optional, so a station without the row gets an ok and no connection
        // is tried.
        if (q.field(0).asFloat() == 0) {
            r << ResultadoVerificacao::ok(kGrupo, nome,
                                          Traduz(QStringLiteral("integração de rastreabilidade não configurada"),
                                                 QStringLiteral("integración de trazabilidad no configurada"),
                                                 QStringLiteral("traceability integration not configured")));
        } else {
            const TFMXAutenticacao ajustes(kBase, empresa, nome, 0);
            // Capturing by reference holds because verificaEndereco calls the callback before it
            // returns. The client gets the same company and id as ajustes; change them together,
            // or the address tested and the login may belong to different rows.
            verificaEndereco(r, nome, ajustes.BASEURL(), limiteMs, [&] {
                auto cliente = ClienteRastreabilidade::cria(kBase, empresa, 0, nullptr);
                cliente->setLimiteRastreabilidadeMs(limiteMs);
                cliente->AutenticacaoExceptionEcoTraceMETODO();
            });
        }
        db::Query g(kBase, QStringLiteral("SELECT NVL(UTILIZA_CLASS_AUTO_CARCACA, 0) USA, ID_API_CLASS_AUTO_CARCACA "
                                          "FROM OKTRA_PEC.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        g.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
        g.open();
        // Only a flag of exactly 1 turns the grading check on. NVL makes a null flag 0, and a
        // company without a parameter row stops at eof; in both cases no result is added.
        if (!g.eof() && g.field(0).asFloat() == 1) {
            const int id = int(g.field(1).asFloat());
            // This name only labels the result. The settings are still looked up with nome,
            // together with the id.
            const QString nomeClass = QStringLiteral("INTEGRACAO_API %1").arg(id);
            const TFMXAutenticacao ajustes(kBase, empresa, nome, id);
            verificaEndereco(r, nomeClass, ajustes.BASEURL(), limiteMs, [&] {
                auto cliente = ClienteRastreabilidade::cria(kBase, empresa, id, nullptr,
                                                            ClienteRastreabilidade::Porta::ZeroSeInvalida);
                // Grading has its own time limit and its own login method on the client, so the
                // calls from the traceability callback cannot be reused here.
                cliente->setLimiteClassificacaoMs(limiteMs);
                cliente->AutenticacaoExceptionEcoTraceMETODO_IA();
            });
        }
    } catch (const std::exception &e) {
        r << ResultadoVerificacao::falha(kGrupo, nome, textoErro(e),
                                         Traduz(QStringLiteral("Confira a linha da integração em "
                                                               "OKTRA_MAT.INTEGRACAO_API (URL, USUARIO, SENHA)."),
                                                QStringLiteral("Verifique la fila de la integración en "
                                                               "OKTRA_MAT.INTEGRACAO_API (URL, USUARIO, SENHA)."),
                                                QStringLiteral("Check the integration's row in "
                                                               "OKTRA_MAT.INTEGRACAO_API (URL, USUARIO, SENHA).")));
    }
    return r;
}
