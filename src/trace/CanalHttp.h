#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// The outcome of one HTTP exchange.
struct RespostaHttp {
    enum class Tipo { Concluida, ErroHttp, Falha };
    Tipo tipo = Tipo::Falha;
    int status = 0;   // HTTP status when the server answered
    QByteArray corpo; // the answer body (also on HTTP error statuses)
    QString falha;    // what went wrong, in words for the operator; for an
                      // error status, its status line ("HTTP/1.1 401 Unauthorized")
    bool concluida() const { return tipo == Tipo::Concluida; }
};

// One HTTP channel to the traceability service, synchronous for its caller: the
// request runs in a local event loop that leaves user input queued, so the
// screen cannot start a second weighing meanwhile. The channel remembers the
// scheme, host and port of the last full URL it requested and resolves a bare
// path against them (resource paths are stored as paths in the ERP).
//
// Only HTTPS is spoken: any other scheme is refused before a byte is sent (the
// requests carry the service's login, password and tokens). TLS peers are always
// verified; an installation may add its private CA through the CA file setting.
// Besides the silence limit of the channel, a request has an overall deadline
// and its answer a size limit ("[trace] request_deadline_ms", "max_answer_kb");
// the deadline is never shorter than the channel's silence limit. Every request of a channel uses the
// same configuration, since the network manager keeps the first one it sees per host and port.
class CanalHttp
{
public:
    CanalHttp(QNetworkAccessManager *nam, const QSslConfiguration &tls, int limiteMs);

    void limpaCabecalhos() { m_cabecalhos.clear(); }
    void adicionaCabecalho(const QByteArray &nome, const QByteArray &valor);
    int limiteMs() const { return m_limiteMs; }
    const QUrl &ultimaUrl() const { return m_ultimaUrl; }

    // alvo: a full URL, or a path (with an optional "?query") for the last host.
    RespostaHttp executa(const QByteArray &metodo, const QString &alvo, const QByteArray &corpo = {});

    // The TLS configuration every channel of the module uses: the system's CAs,
    // plus those of the installation's CA file; peers verified. A CA file that
    // cannot be read is reported through erroCa and makes every request fail.
    static QSslConfiguration configuracaoTls(QString *erroCa);
    void setErroConfiguracao(const QString &erro) { m_erroConfiguracao = erro; }

private:
    QNetworkAccessManager *m_nam;
    QSslConfiguration m_tls;
    int m_limiteMs;
    int m_prazoMs;
    qint64 m_limiteBytes;
    QList<QPair<QByteArray, QByteArray>> m_cabecalhos;
    QUrl m_ultimaUrl;
    QString m_erroConfiguracao;
};
