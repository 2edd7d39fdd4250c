/*
 * Runs one HTTPS request at a time, waits for its answer and reports the outcome as a
 * RespostaHttp. The caller builds the TLS configuration first and hands a CA error to
 * setErroConfiguracao, adds its headers and then calls executa. That resolves and checks the
 * address, sends through the network manager and waits in a local event loop until the reply
 * finishes or is aborted. Headers and the last accepted address stay in the channel, so one
 * request influences the next.
 */
#include "trace/CanalHttp.h"

#include "base/InstallSettings.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QTimer>

// The larger limit wins: a configured deadline of 20000 ms with a silence limit of 30000 ms gives
// 30000, since a shorter deadline would end the request before the silence limit could.
CanalHttp::CanalHttp(QNetworkAccessManager *nam, const QSslConfiguration &tls, int limiteMs)
    : m_nam(nam), m_tls(tls), m_limiteMs(limiteMs),
      m_prazoMs(qMax(InstallSettings::traceRequestDeadlineMs(), limiteMs)),
      m_limiteBytes(InstallSettings::traceMaxAnswerBytes())
{
}

void CanalHttp::adicionaCabecalho(const QByteArray &nome, const QByteArray &valor)
{
    m_cabecalhos.append({nome, valor});
}

QSslConfiguration CanalHttp::configuracaoTls(QString *erroCa)
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = InstallSettings::caFile();
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> cas = QSslCertificate::fromPath(caFile, QSsl::Pem);
        // An unreadable file and one without a PEM certificate both give an empty list. The
        // configuration is still returned, without the extra CAs, so the caller has to look at
        // erroCa.
        if (cas.isEmpty()) {
            if (erroCa)
                *erroCa = QStringLiteral("Arquivo de certificados da integração não pôde ser lido: %1").arg(caFile);
        } else {
            conf.addCaCertificates(cas);
        }
    }
    return conf;
}

namespace {

QString textoFalha(QNetworkReply *reply, int limiteMs)
{
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        // The socket-level failures: the operator's text for them is fixed by
        // the callers ("Socket Error - Servidor não Localizado").
        return QStringLiteral("Socket Error: %1").arg(reply->errorString());
    // The transfer timeout arrives here as a cancellation. The deadline and size aborts carry the
    // same code, but executa returns its own text for them first.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Tempo limite de %1 ms esgotado sem resposta do servidor").arg(limiteMs);
    case QNetworkReply::TimeoutError: return QStringLiteral("Tempo limite esgotado na conexão com o servidor");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("O servidor encerrou a conexão sem responder");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Falha na conexão segura (TLS): %1").arg(reply->errorString());
    default: return reply->errorString();
    }
}

} // namespace

RespostaHttp CanalHttp::executa(const QByteArray &metodo, const QString &alvo, const QByteArray &corpo)
{
    RespostaHttp r;
    if (!m_erroConfiguracao.isEmpty()) {
        r.falha = m_erroConfiguracao;
        return r;
    }
    QUrl url(alvo, QUrl::TolerantMode);
    // Without a scheme the target is taken as a path: after a request to a host on port 8443,
    // "itens/7" becomes "/itens/7" on that same host and port.
    if (url.scheme().isEmpty()) {
        if (!m_ultimaUrl.isValid() || m_ultimaUrl.host().isEmpty()) {
            r.falha = QStringLiteral("Endereço do serviço desconhecido para o recurso %1").arg(alvo);
            return r;
        }
        QString caminho = alvo;
        if (!caminho.startsWith(QLatin1Char('/')))
            caminho.prepend(QLatin1Char('/'));
        QUrl base;
        base.setScheme(m_ultimaUrl.scheme());
        base.setHost(m_ultimaUrl.host());
        base.setPort(m_ultimaUrl.port());
        // Joined as text and parsed again so that a "?query" in the path stays a query; setPath
        // would encode the question mark.
        url = QUrl(base.toString(QUrl::FullyEncoded) + caminho, QUrl::TolerantMode);
    }
    if (!url.isValid() || url.host().isEmpty()) {
        r.falha = QStringLiteral("Endereço do serviço inválido: %1").arg(alvo);
        return r;
    }
    // The login, the password and the tokens travel in these requests: never in
    // the clear.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        r.falha =
            QStringLiteral("Endereço do serviço recusado: %1 não usa HTTPS").arg(url.toString(QUrl::RemoveUserInfo));
        return r;
    }
    // Stored after the checks and before the send: a refused address never becomes the base for
    // later paths, while one that fails on the network does.
    m_ultimaUrl = url;

    QNetworkRequest req(url);
    req.setSslConfiguration(m_tls);
    req.setTransferTimeout(m_limiteMs);
    // A redirect is not followed, so the headers do not travel on to another address; a 302 ends
    // below as ErroHttp.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A null value would make setRawHeader remove the header, so it is sent as an empty one.
    for (const auto &h : m_cabecalhos)
        req.setRawHeader(h.first, h.second.isNull() ? QByteArray("") : h.second);

    QNetworkReply *reply = m_nam->sendCustomRequest(req, metodo, corpo);
    // The transfer limit only measures silence: a server that trickles a byte now
    // and then would hold the screen for ever, and one that sends without end
    // would fill the memory. The whole request has a deadline and the answer a
    // size limit.
    enum class Corte { Nenhum, Prazo, Tamanho } corte = Corte::Nenhum;
    QTimer prazo;
    prazo.setSingleShot(true);
    // The cause is recorded before abort, because abort emits finished at once and so ends the
    // loop.
    QObject::connect(&prazo, &QTimer::timeout, reply, [&corte, reply] {
        corte = Corte::Prazo;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [&corte, reply, limite = m_limiteBytes](qint64 recebidos, qint64 total) {
                         if (corte == Corte::Nenhum && (recebidos > limite || total > limite)) {
                             corte = Corte::Tamanho;
                             reply->abort();
                         }
                     });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) {
        prazo.start(m_prazoMs);
        // Timers and network events still run in here, so slots of other objects can execute
        // before executa returns.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    prazo.stop();
    // A cut outranks a status already received: a 200 stopped halfway returns Falha with status 0
    // and no body.
    if (corte != Corte::Nenhum) {
        r.tipo = RespostaHttp::Tipo::Falha;
        r.falha = corte == Corte::Prazo
                      ? QStringLiteral("Resposta do servidor não concluída em %1 ms").arg(m_prazoMs)
                      : QStringLiteral("Resposta do servidor maior que o limite de %1 bytes").arg(m_limiteBytes);
        delete reply;
        return r;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->isOpen())
        r.corpo = reply->readAll();
    // The status is examined before the reply's error because Qt also sets an error for statuses
    // such as 401, which count as answers here: 204 gives Concluida, 302 and 401 give ErroHttp.
    if (status.isValid() && status.toInt() > 0) {
        r.status = status.toInt();
        r.tipo = (r.status >= 200 && r.status < 300) ? RespostaHttp::Tipo::Concluida : RespostaHttp::Tipo::ErroHttp;
        if (r.tipo == RespostaHttp::Tipo::ErroHttp) {
            const bool http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
            r.falha = QStringLiteral("HTTP/%1 %2 %3")
                          .arg(http2 ? QStringLiteral("2") : QStringLiteral("1.1"))
                          .arg(r.status)
                          .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                          .trimmed();
        }
        // A connection dropped in the middle of a 2xx answer is no answer.
        if (r.tipo == RespostaHttp::Tipo::Concluida && reply->error() != QNetworkReply::NoError) {
            // Status and partial body stay filled in, so callers must go by tipo.
            r.tipo = RespostaHttp::Tipo::Falha;
            r.falha = textoFalha(reply, m_limiteMs);
        }
    } else {
        r.tipo = RespostaHttp::Tipo::Falha;
        r.falha = textoFalha(reply, m_limiteMs);
    }
    delete reply;
    return r;
}
