/*
 * Answers HTTP and HTTPS requests on the loopback address. Bytes gather per socket in m_buffers
 * until readFrom can cut out a whole request; handle then journals it and applies a fault or sends
 * what normalAnswer computes. m_mutex covers the certificate, credentials, paths, grades, faults,
 * journal, tokens and counters, while the servers and m_buffers have no lock and belong to the
 * object's own thread. The mutex is not recursive, so newToken and tokenKnown, which lock it
 * themselves, must be called without it held. An operation answers 404 until setOperationPath has
 * given it a path.
 */
#include "TraceSimulator.h"

#include "SelfSignedCertificate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrlQuery>

#include <memory>
#include <utility>

const QByteArray TraceSimulator::kTraceAuthPath = QByteArrayLiteral("/Ecotrace/Autenticacao");
const QByteArray TraceSimulator::kGradingAuthPath = QByteArrayLiteral("/auth/get-token");

namespace {

// Clients go by the number, so a code not listed still makes a well-formed status line: 405 from
// the barcode branch goes out as "405 Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 408: return "Request Timeout";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray jsonText(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The member's name varies because the simulated endpoints report errors under different names;
// the false "success" is added whichever is used.
QByteArray errorJson(const char *member, const QString &text)
{
    QJsonObject o;
    o.insert(QLatin1String(member), text);
    o.insert(QStringLiteral("success"), false);
    return jsonText(o);
}

} // namespace

// ---- faults -----------------------------------------------------------------

TraceSimulator::Fault TraceSimulator::Fault::status_(int status, QByteArray body, int times)
{
    Fault f;
    f.kind = Status;
    f.status = status;
    f.body = std::move(body);
    f.times = times;
    return f;
}

// Shares the body field with status_; only the kind differs, and through it the content type that
// handle sends.
TraceSimulator::Fault TraceSimulator::Fault::plainText(int status, QByteArray text, int times)
{
    Fault f = status_(status, std::move(text), times);
    f.kind = PlainText;
    return f;
}

TraceSimulator::Fault TraceSimulator::Fault::jsonError(int status, QString member, QString text, int times)
{
    Fault f;
    f.kind = JsonError;
    f.status = status;
    f.jsonMember = std::move(member);
    f.jsonText = std::move(text);
    f.times = times;
    return f;
}

TraceSimulator::Fault TraceSimulator::Fault::delay(int ms, int times)
{
    Fault f;
    f.kind = Delay;
    f.delayMs = ms;
    f.times = times;
    return f;
}

TraceSimulator::Fault TraceSimulator::Fault::trickle(int intervalMs, int times)
{
    Fault f;
    f.kind = Trickle;
    f.delayMs = intervalMs;
    f.times = times;
    return f;
}

TraceSimulator::Fault TraceSimulator::Fault::drop(int times)
{
    Fault f;
    f.kind = Drop;
    f.times = times;
    return f;
}

// The first match wins when a header is repeated. An empty result may also be a header sent
// without a value; hasHeader tells the two apart.
QByteArray TraceSimulator::JournalEntry::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool TraceSimulator::JournalEntry::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---- life -------------------------------------------------------------------

TraceSimulator::TraceSimulator(QObject *parent)
    : QObject(parent), m_password(QStringLiteral("senha-demo")), m_gradingPassword(QStringLiteral("senha-demo"))
{
}

// Aborting the sockets fires their disconnected handlers, which touch m_buffers, so this has to
// happen while the members still exist.
TraceSimulator::~TraceSimulator()
{
    stop();
}

// Takes effect at the next start, which copies the pair into the TLS configuration; a running
// HTTPS server keeps the one it has. An empty certificate makes start generate a pair.
void TraceSimulator::setCertificate(const QByteArray &certPem, const QByteArray &keyPem)
{
    QMutexLocker l(&m_mutex);
    m_certPem = certPem;
    m_keyPem = keyPem;
}

QByteArray TraceSimulator::certificatePem() const
{
    QMutexLocker l(&m_mutex);
    return m_certPem;
}

// Either both servers listen or neither does: a failure of the second also closes the first.
// Because it begins with stop, calling it again restarts the simulator and drops the open
// connections. The error text is written only on failure.
bool TraceSimulator::start(quint16 httpPort, quint16 httpsPort, QString *error)
{
    stop();
    QByteArray certPem, keyPem;
    {
        // A generated pair is stored, so certificatePem can hand it to a client that has to trust
        // it, and a later start uses the same one.
        QMutexLocker l(&m_mutex);
        if (m_certPem.isEmpty()) {
            QString why;
            const SelfSignedCertificate c = SelfSignedCertificate::generate(QStringLiteral("127.0.0.1"), &why);
            if (c.certificatePem.isEmpty()) {
                if (error)
                    *error = QStringLiteral("certificate: ") + why;
                return false;
            }
            m_certPem = c.certificatePem;
            m_keyPem = c.keyPem;
        }
        certPem = m_certPem;
        keyPem = m_keyPem;
    }
    const QSslCertificate cert(certPem, QSsl::Pem);
    // QSslKey must be told the algorithm. The generated key is EC, but one given through
    // setCertificate may be RSA, hence the second try.
    QSslKey key(keyPem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa, QSsl::Pem);
    if (cert.isNull() || key.isNull()) {
        if (error)
            *error = QStringLiteral("certificate or key unreadable");
        return false;
    }

    // The signal comes once a connection is in the pending queue, which for the TLS server means
    // after the handshake. The loop empties the queue, as several may be waiting.
    m_http = new QTcpServer(this);
    connect(m_http, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *s = m_http->nextPendingConnection())
            accept(s, false);
    });
    if (!m_http->listen(QHostAddress::LocalHost, httpPort)) {
        if (error)
            *error = QStringLiteral("http: ") + m_http->errorString();
        // Deletes the server, so its errorString has to be read before this.
        stop();
        return false;
    }

    m_https = new QSslServer(this);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(cert);
    conf.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_https->setSslConfiguration(conf);
    m_https->setHandshakeTimeout(5000);
    connect(m_https, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *s = m_https->nextPendingConnection())
            accept(s, true);
    });
    if (!m_https->listen(QHostAddress::LocalHost, httpsPort)) {
        if (error)
            *error = QStringLiteral("https: ") + m_https->errorString();
        stop();
        return false;
    }
    return true;
}

void TraceSimulator::stop()
{
    // Either pointer may be null: before the first start, after an earlier stop, or when the HTTP
    // port could not be opened and the HTTPS server was never made.
    for (QTcpServer *s : {static_cast<QTcpServer *>(m_http), static_cast<QTcpServer *>(m_https)}) {
        if (!s)
            continue;
        s->close();
        delete s;
    }
    m_http = nullptr;
    m_https = nullptr;
    // abort emits disconnected, whose handler removes the socket from m_buffers. Walking a copy of
    // the keys keeps that from changing the hash under the loop.
    const auto sockets = m_buffers.keys();
    m_buffers.clear();
    for (QTcpSocket *s : sockets) {
        s->abort();
        s->deleteLater();
    }
}

// Asks the server, so after a start with port 0 this is the port the system picked. Without a
// server it is 0, and httpUrl then ends in ":0".
quint16 TraceSimulator::httpPort() const
{
    return m_http ? m_http->serverPort() : 0;
}

quint16 TraceSimulator::httpsPort() const
{
    return m_https ? m_https->serverPort() : 0;
}

QString TraceSimulator::httpUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(httpPort());
}

QString TraceSimulator::httpsUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(httpsPort());
}

// ---- configuration ------------------------------------------------------------

void TraceSimulator::setTraceCredentials(const QString &cnpj, const QString &email, const QString &password)
{
    QMutexLocker l(&m_mutex);
    m_cnpj = cnpj;
    m_email = email;
    m_password = password;
}

void TraceSimulator::setGradingCredentials(const QString &email, const QString &password)
{
    QMutexLocker l(&m_mutex);
    m_gradingEmail = email;
    m_gradingPassword = password;
}

// Drops the operation's earlier path first, so each operation has at most one: giving "/a" and
// then "/b" leaves "/a" answering 404. A path already held by another operation passes to this
// one. Requests must match the path exactly, query excluded.
void TraceSimulator::setOperationPath(Operation op, const QString &path)
{
    QMutexLocker l(&m_mutex);
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        if (it.value() == op)
            it = m_paths.erase(it);
        else
            ++it;
    }
    m_paths.insert(path, op);
}

// The key is text, "1234/2" for sequence 1234 and side 2, and is looked up with the query's values
// as sent. A request for sequence 01234 therefore does not find it.
void TraceSimulator::setGrade(const QString &sequence, int side, int gradingId, const QString &gradingName)
{
    QMutexLocker l(&m_mutex);
    m_grades.insert(sequence + QLatin1Char('/') + QString::number(side), Grade{gradingId, gradingName});
}

void TraceSimulator::setBarcodeOmittedMembers(const QStringList &members)
{
    QMutexLocker l(&m_mutex);
    m_barcodeOmitted = members;
}

// Replaces the path's earlier fault, including what was left of its count. The path need not
// belong to an operation, so the logins can be made to fail too.
void TraceSimulator::setFault(const QString &path, const Fault &fault)
{
    QMutexLocker l(&m_mutex);
    m_faults.insert(path, fault);
}

void TraceSimulator::clearFault(const QString &path)
{
    QMutexLocker l(&m_mutex);
    m_faults.remove(path);
}

void TraceSimulator::setOperationsFault(const Fault &fault)
{
    QMutexLocker l(&m_mutex);
    m_operationsFault = fault;
}

void TraceSimulator::clearOperationsFault()
{
    QMutexLocker l(&m_mutex);
    m_operationsFault.reset();
}

void TraceSimulator::clearFaults()
{
    QMutexLocker l(&m_mutex);
    m_faults.clear();
    m_operationsFault.reset();
}

QList<TraceSimulator::JournalEntry> TraceSimulator::journal() const
{
    QMutexLocker l(&m_mutex);
    return m_journal;
}

QList<TraceSimulator::JournalEntry> TraceSimulator::journalFor(const QString &path) const
{
    QMutexLocker l(&m_mutex);
    QList<JournalEntry> out;
    for (const JournalEntry &e : m_journal)
        if (e.path == path.toUtf8())
            out.append(e);
    return out;
}

void TraceSimulator::clearJournal()
{
    QMutexLocker l(&m_mutex);
    m_journal.clear();
}

// Copies out and empties under one lock; with journal followed by clearJournal, a request arriving
// between the two calls would be lost.
QList<TraceSimulator::JournalEntry> TraceSimulator::takeJournal()
{
    QMutexLocker l(&m_mutex);
    return std::exchange(m_journal, {});
}

QStringList TraceSimulator::issuedTokens() const
{
    QMutexLocker l(&m_mutex);
    return m_tokens;
}

// Tokens have no expiry and survive a stop and start. The prefix is not looked at, so a token from
// either login is accepted.
bool TraceSimulator::tokenKnown(const QByteArray &token) const
{
    QMutexLocker l(&m_mutex);
    return !token.isEmpty() && m_tokens.contains(QString::fromUtf8(token));
}

// Both logins share the counter, so the first tokens might begin "eco-1-" and "ia-2-". The
// hexadecimal tail mixes in the object's address, which tends to set apart the tokens of two
// simulators.
QByteArray TraceSimulator::newToken(const char *prefix)
{
    QMutexLocker l(&m_mutex);
    const auto n = ++m_tokenCounter;
    const QString t = QStringLiteral("%1-%2-%3")
                          .arg(QLatin1String(prefix))
                          .arg(n)
                          .arg(QString::number(quintptr(this) ^ quintptr(n * 7919), 16));
    m_tokens.append(t);
    return t.toUtf8();
}

// ---- HTTP -------------------------------------------------------------------

void TraceSimulator::accept(QTcpSocket *socket, bool https)
{
    // The socket starts as a child of its server; without a new parent, deleting the server in
    // stop would delete it too and leave its pointer in m_buffers.
    socket->setParent(this);
    socket->setProperty("https", https);
    m_buffers.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    // Emitted from within the socket's own code, so the socket may only be deleted later, from the
    // event loop.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    // Bytes that came before readyRead was connected will not be signalled again, so a request
    // already complete would otherwise wait for ever.
    if (socket->bytesAvailable() > 0)
        readFrom(socket);
}

// Takes whatever has arrived and handles each complete request in it, in order. An incomplete one
// stays in the buffer untouched and is parsed again from its start on the next call, so it reaches
// the journal only once.
void TraceSimulator::readFrom(QTcpSocket *socket)
{
    // No entry means the connection was given up, after a bad length or a drop; bytes still
    // arriving are ignored.
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    it.value() += socket->readAll();
    for (;;) {
        // Looked up afresh on each pass, because handle can change the hash and leave an older
        // reference dangling.
        QByteArray &buf = m_buffers[socket];
        const int headerEnd = int(buf.indexOf("\r\n\r\n"));
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
        // From "GET /x?a=1 HTTP/1.1" come the method GET, the path "/x" and the query "a=1";
        // missing parts are empty.
        const QList<QByteArray> lines = buf.left(headerEnd).split('\n');
        JournalEntry req;
        req.https = socket->property("https").toBool();
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        const int q = int(req.target.indexOf('?'));
        req.path = q < 0 ? req.target : req.target.left(q);
        req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
        qsizetype length = 0;
        bool lengthOk = true;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = int(line.indexOf(':'));
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append({name, value});
            // Without this header the length stays 0 and the request ends at the blank line. The
            // upper bound also keeps the sums below from overflowing.
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                length = value.toLongLong(&lengthOk);
                lengthOk = lengthOk && length >= 0 && length <= kMaxBody;
            }
        }
        if (!lengthOk) {
            // A length that is no count of bytes (negative, too large, not a
            // number): the request cannot be delimited, so the connection ends.
            m_buffers.remove(socket);
            write(socket, 400, "{\"error\":\"bad Content-Length\"}", "application/json; charset=utf-8");
            // Closes only after the 400 has been sent, where abort would discard it.
            socket->disconnectFromHost();
            return;
        }
        // With the blank line found at 50 and a length of 10, 64 bytes are needed and the body
        // starts at 54.
        if (buf.size() < headerEnd + 4 + length)
            return;
        req.body = buf.mid(headerEnd + 4, length);
        // What remains is the start of the next request, if the client sent several without
        // waiting.
        buf.remove(0, headerEnd + 4 + length);
        handle(socket, req);
        if (!m_buffers.contains(socket))
            return;
    }
}

// Journals before answering, so a request that is dropped or delayed is on record as well. The
// fault is copied out under the lock and carried out after it is released.
void TraceSimulator::handle(QTcpSocket *socket, const JournalEntry &req)
{
    int index;
    std::optional<Fault> fault;
    {
        QMutexLocker l(&m_mutex);
        m_journal.append(req);
        index = int(m_journal.size()) - 1;
        const QString path = QString::fromUtf8(req.path);
        auto it = m_faults.find(path);
        if (it != m_faults.end()) {
            // Copied before counting down, since the last use erases the entry. A count of 2 goes
            // to 1 and stays, then to 0 and is removed; -1 is never counted.
            fault = it.value();
            if (it->times > 0 && --it->times == 0)
                m_faults.erase(it);
        } else if (m_operationsFault) {
            // Reached only when the path has no fault of its own. The consultation is left out
            // because it belongs to the grading service.
            const auto op = m_paths.find(path);
            if (op != m_paths.end() && op.value() != Operation::ConsultaSequencial)
                fault = *m_operationsFault;
        }
    }
    // Emitted with the mutex released, since a directly connected slot that calls journal would
    // otherwise deadlock.
    emit requestJournaled(index);

    if (!fault) {
        answer(socket, req);
        return;
    }
    switch (fault->kind) {
    case Fault::Status: write(socket, fault->status, fault->body, "application/json; charset=utf-8"); break;
    case Fault::PlainText: write(socket, fault->status, fault->body, "text/plain; charset=utf-8"); break;
    case Fault::JsonError: {
        QJsonObject o;
        o.insert(fault->jsonMember, fault->jsonText);
        write(socket, fault->status, jsonText(o), "application/json; charset=utf-8");
        break;
    }
    case Fault::Delay: {
        // The socket may be deleted before the timer fires, which turns the guard null. The
        // request is captured by value because the caller's copy is gone by then. The answer is
        // computed after the delay, with the credentials and grades of that moment.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(fault->delayMs, this, [this, guard, req] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                answer(guard, req);
        });
        break;
    }
    case Fault::Trickle: {
        // The status line and headers at once, then the body a byte at a time:
        // never silent for long, never done.
        const auto [status, body] = normalAnswer(req);
        // Content-Length announces the whole body, so the client knows that more is to come while
        // the bytes trickle.
        const QByteArray out = response(status, body, "application/json; charset=utf-8");
        const qsizetype corpo = out.indexOf("\r\n\r\n") + 4;
        socket->write(out.left(corpo));
        socket->flush();
        // As a child of the socket, the timer ends with it.
        auto *timer = new QTimer(socket);
        // The position outlives this call and has to change inside a lambda whose captures are
        // constant, so it is held through a pointer. A 40-byte body at 500 ms per byte is complete
        // after about 20 seconds.
        auto pos = std::make_shared<qsizetype>(corpo);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, out, pos] {
            if (*pos >= out.size() || socket->state() != QAbstractSocket::ConnectedState) {
                timer->deleteLater();
                return;
            }
            socket->write(out.mid((*pos)++, 1));
            socket->flush();
        });
        timer->start(fault->delayMs);
        break;
    }
    case Fault::Drop:
        // Removing the buffer tells the loop in readFrom to stop. deleteLater keeps the socket
        // alive until the calls still on the stack have returned.
        m_buffers.remove(socket);
        socket->abort();
        socket->deleteLater();
        break;
    }
}

void TraceSimulator::answer(QTcpSocket *socket, const JournalEntry &req)
{
    const auto [status, body] = normalAnswer(req);
    write(socket, status, body, "application/json; charset=utf-8");
}

// The length counts the bytes of the encoded body, not its characters; accented text would
// otherwise be cut short. Keep-alive lets the client send its next request on the same socket.
QByteArray TraceSimulator::response(int status, const QByteArray &body, const QByteArray &contentType)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += body;
    return out;
}

void TraceSimulator::write(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &contentType)
{
    socket->write(response(status, body, contentType));
    socket->flush();
}

// The order of checks decides the answer: the two login paths, then 404 for an unknown path, then
// the token, and only then method and body. A barcode request with a bad token and a wrong method
// therefore gets 401, not 405. A body that is not JSON parses to an empty object.
QPair<int, QByteArray> TraceSimulator::normalAnswer(const JournalEntry &req)
{
    const QJsonDocument doc = QJsonDocument::fromJson(req.body);
    const QJsonObject body = doc.object();

    if (req.path == kTraceAuthPath) {
        if (req.method != "POST" || !doc.isObject())
            return {400, errorJson("error", QStringLiteral("Requisição de autenticação inválida"))};
        // The lock ends with the comparison, because newToken takes the same mutex.
        bool ok;
        {
            QMutexLocker l(&m_mutex);
            ok = body.value(QLatin1String("cnpj")).toString() == m_cnpj &&
                 body.value(QLatin1String("email")).toString() == m_email &&
                 body.value(QLatin1String("password")).toString() == m_password;
        }
        if (!ok)
            return {401, errorJson("error", QStringLiteral("Usuário ou senha inválidos"))};
        QJsonObject o;
        o.insert(QStringLiteral("token"), QString::fromUtf8(newToken("eco")));
        return {200, jsonText(o)};
    }
    // Unlike the other login, a malformed body counts as wrong credentials and gets 401, and the
    // error stands under "message" without a "success" member.
    if (req.path == kGradingAuthPath) {
        bool ok;
        {
            QMutexLocker l(&m_mutex);
            ok = doc.isObject() && body.value(QLatin1String("email")).toString() == m_gradingEmail &&
                 body.value(QLatin1String("password")).toString() == m_gradingPassword;
        }
        if (!ok) {
            QJsonObject o;
            o.insert(QStringLiteral("message"), QStringLiteral("Credenciais inválidas"));
            return {401, jsonText(o)};
        }
        QJsonObject o;
        o.insert(QStringLiteral("token"), QString::fromUtf8(newToken("ia")));
        return {200, jsonText(o)};
    }

    std::optional<Operation> op;
    {
        QMutexLocker l(&m_mutex);
        auto it = m_paths.find(QString::fromUtf8(req.path));
        if (it != m_paths.end())
            op = it.value();
    }
    if (!op)
        return {404, errorJson("error", QStringLiteral("Recurso não encontrado: ") + QString::fromUtf8(req.path))};

    if (*op == Operation::ConsultaSequencial) {
        const QByteArray auth = req.header("Authorization");
        // The consultation takes its token from the Authorization header, the other operations
        // from x-access-token. The 7 skips "Bearer " with its space.
        if (!auth.startsWith("Bearer ") || !tokenKnown(auth.mid(7))) {
            QJsonObject o;
            o.insert(QStringLiteral("message"), QStringLiteral("Token inválido"));
            return {401, jsonText(o)};
        }
        const QUrlQuery q(QString::fromUtf8(req.query));
        const QString key = q.queryItemValue(QStringLiteral("sequenceNr")) + QLatin1Char('/') +
                            q.queryItemValue(QStringLiteral("sideNr"));
        std::optional<Grade> g;
        {
            QMutexLocker l(&m_mutex);
            if (m_grades.contains(key))
                g = m_grades.value(key);
        }
        QJsonObject o;
        if (!g) {
            // A side without a grade is still a 200; the client has to look at "code", which is
            // true here and false when "data" follows.
            o.insert(QStringLiteral("code"), true);
            o.insert(QStringLiteral("message"), QStringLiteral("Sequencial não classificado"));
            return {200, jsonText(o)};
        }
        QJsonObject data;
        data.insert(QStringLiteral("gradingId"), g->gradingId);
        data.insert(QStringLiteral("gradingName"), g->gradingName);
        o.insert(QStringLiteral("code"), false);
        o.insert(QStringLiteral("message"), QString());
        o.insert(QStringLiteral("data"), data);
        return {200, jsonText(o)};
    }

    if (!tokenKnown(req.header("x-access-token")))
        return {401, errorJson("error", QStringLiteral("Token inválido ou expirado"))};

    if (*op == Operation::CodigoBarras) {
        if (req.method != "GET")
            return {405, errorJson("error", QStringLiteral("Método não permitido"))};
        const QUrlQuery q(QString::fromUtf8(req.query));
        const QString seq = q.queryItemValue(QStringLiteral("in_nr_sequencial"));
        const QString lado = q.queryItemValue(QStringLiteral("in_nr_lado"));
        // Full decoding turns each percent sequence into its character; the default form may leave
        // some, such as %25, as they were sent.
        const QString lote = q.queryItemValue(QStringLiteral("in_nr_lote_abate"), QUrl::FullyDecoded);
        const QString data = q.queryItemValue(QStringLiteral("in_dt_abate"));
        QJsonObject rec;
        QStringList omitted;
        int n;
        {
            QMutexLocker l(&m_mutex);
            omitted = m_barcodeOmitted;
            // Counts every barcode answer, so asking twice for the same side gives two different
            // codes.
            n = ++m_barcodeCounter;
        }
        // Sequence 1234, side 1 and counter 7 give "789" + "001234" + "1" + "007", that is
        // 7890012341007. The widths are minimums: a longer sequence, or a counter past 999, makes
        // a longer code.
        rec.insert(QStringLiteral("cod_barra"), QStringLiteral("789%1%2%3")
                                                    .arg(seq.rightJustified(6, QLatin1Char('0')))
                                                    .arg(lado)
                                                    .arg(n, 3, 10, QLatin1Char('0')));
        rec.insert(QStringLiteral("dt_abate"), data + QStringLiteral("T00:00:00.000Z"));
        rec.insert(QStringLiteral("nr_sequencial"), seq.toInt());
        rec.insert(QStringLiteral("nr_lote_abate"), lote);
        rec.insert(QStringLiteral("tipo_selo"), QStringLiteral("SISBOV"));
        rec.insert(QStringLiteral("pesoVivo"), 480.5);
        rec.insert(QStringLiteral("pesoCarcaca"), 265.25);
        rec.insert(QStringLiteral("pesoPagadoria"), 262.0);
        rec.insert(QStringLiteral("nr_lado"), lado.toInt());
        // Done once the record is complete, so any member can be left out; a name it does not have
        // changes nothing.
        for (const QString &m : omitted)
            rec.remove(m);
        QJsonObject o;
        // The record goes in as a string of JSON text, not as an object, so the client has to
        // parse "msg" a second time.
        o.insert(QStringLiteral("msg"), QString::fromUtf8(jsonText(rec)));
        o.insert(QStringLiteral("success"), true);
        return {200, jsonText(o)};
    }

    // CancelaPesoMorto is let through with an empty body; the remaining operations must send a
    // JSON object or array, whose content is not examined.
    if (*op != Operation::CancelaPesoMorto && !doc.isObject() && !doc.isArray())
        return {400, errorJson("error", QStringLiteral("JSON inválido"))};
    // Indexed by the Operation value, so the order must follow the enum: EscalaAbate is 5 and
    // finds "Escala de abate". The barcode entry is not read, as that operation has returned
    // above, but it keeps the later ones in place.
    static const char *names[] = {
        "Correlacionamento", "Classificação",        "Código de barras",           "Peso de resgate", "Peso",
        "Escala de abate",   "Cancelamento de peso", "Cancelamento de peso morto", "Consulta"};
    QJsonObject o;
    o.insert(QStringLiteral("msg"), QString::fromUtf8(names[int(*op)]) + QStringLiteral(" recebido"));
    o.insert(QStringLiteral("success"), true);
    return {200, jsonText(o)};
}
