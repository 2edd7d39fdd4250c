#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <optional>

class QTcpServer;
class QSslServer;
class QTcpSocket;

// A stand-in for the outside traceability and grading service, on plain HTTP and
// on HTTPS: both authentications, every operation at the resource paths it is
// given, the grading consultation from a table, barcode answers with the record
// nested in "msg". It writes down every request it receives and can be told, per
// path, to misbehave. Configuration and journal may be used from any thread; the
// sockets live on the thread the simulator object lives on.
class TraceSimulator : public QObject
{
    Q_OBJECT
public:
    // The largest request body taken; a Content-Length above it (or negative,
    // or not a number) is answered 400 and the connection closed.
    static constexpr qsizetype kMaxBody = 16 * 1024 * 1024;

    enum class Operation {
        Correlacionamento,
        ClassificacaoAbate,
        CodigoBarras,
        PesoResgate,
        AtualizaPeso,
        EscalaAbate,
        CancelaPeso,
        CancelaPesoMorto,
        ConsultaSequencial,
    };

    // How a path misbehaves. A fault applies to the next `times` requests on its
    // path (-1: every request) and is then forgotten.
    struct Fault {
        enum Kind { Status, PlainText, JsonError, Delay, Drop, Trickle };
        Kind kind = Status;
        int status = 500;
        QByteArray body;    // Status: the body as given; PlainText: the text
        QString jsonMember; // JsonError: "error", "message" or "code"
        QString jsonText;   // JsonError: the member's text
        int delayMs = 0;    // Delay: the normal answer comes after this; Trickle: the
                            // headers at once, then a byte of the body every delayMs
        int times = -1;

        static Fault status_(int status, QByteArray body, int times = -1);
        static Fault plainText(int status, QByteArray text, int times = -1);
        static Fault jsonError(int status, QString member, QString text, int times = -1);
        static Fault delay(int ms, int times = -1);
        static Fault drop(int times = -1);
        static Fault trickle(int intervalMs, int times = -1);
    };

    struct JournalEntry {
        bool https = false;
        QByteArray method;
        QByteArray target; // path and query, as sent
        QByteArray path;
        QByteArray query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
        bool hasHeader(const QByteArray &name) const;
    };

    struct Grade {
        int gradingId = 0;
        QString gradingName;
    };

    static const QByteArray kTraceAuthPath;   // "/Ecotrace/Autenticacao"
    static const QByteArray kGradingAuthPath; // "/auth/get-token"

    explicit TraceSimulator(QObject *parent = nullptr);
    ~TraceSimulator() override;

    // Listens on 127.0.0.1 (ports 0: free ones). HTTPS uses the certificate given
    // with setCertificate, or one made now. Call on the simulator's thread.
    bool start(quint16 httpPort = 0, quint16 httpsPort = 0, QString *error = nullptr);
    void stop();
    void setCertificate(const QByteArray &certPem, const QByteArray &keyPem);
    QByteArray certificatePem() const;
    quint16 httpPort() const;
    quint16 httpsPort() const;
    QString httpUrl() const;  // "http://127.0.0.1:<port>"
    QString httpsUrl() const; // "https://127.0.0.1:<port>"

    void setTraceCredentials(const QString &cnpj, const QString &email, const QString &password);
    void setGradingCredentials(const QString &email, const QString &password);
    void setOperationPath(Operation op, const QString &path);
    void setGrade(const QString &sequence, int side, int gradingId, const QString &gradingName);
    // Members left out of the barcode record (for example "pesoCarcaca").
    void setBarcodeOmittedMembers(const QStringList &members);
    void setFault(const QString &path, const Fault &fault);
    void clearFault(const QString &path);
    // Every operation of the traceability service (not its login, not the
    // grading service) misbehaves this way until cleared; a fault of the path
    // itself comes first. clearFaults clears it too.
    void setOperationsFault(const Fault &fault);
    void clearOperationsFault();
    void clearFaults();

    QList<JournalEntry> journal() const;
    QList<JournalEntry> journalFor(const QString &path) const;
    void clearJournal();
    // The journal so far, left empty: a long-running caller keeps what it
    // needs of each request instead of every request's headers and body.
    // requestJournaled's indexes count from the last take.
    QList<JournalEntry> takeJournal();
    QStringList issuedTokens() const;

signals:
    void requestJournaled(int index);

private:
    struct Connection;
    void accept(QTcpSocket *socket, bool https);
    void readFrom(QTcpSocket *socket);
    void handle(QTcpSocket *socket, const JournalEntry &req);
    void answer(QTcpSocket *socket, const JournalEntry &req);
    QPair<int, QByteArray> normalAnswer(const JournalEntry &req);
    static QByteArray response(int status, const QByteArray &body, const QByteArray &contentType);
    static void write(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &contentType);
    bool tokenKnown(const QByteArray &token) const;
    QByteArray newToken(const char *prefix);

    QTcpServer *m_http = nullptr;
    QSslServer *m_https = nullptr;
    QByteArray m_certPem;
    QByteArray m_keyPem;
    QHash<QTcpSocket *, QByteArray> m_buffers;

    mutable QMutex m_mutex;
    QString m_cnpj = QStringLiteral("12345678000190");
    QString m_email = QStringLiteral("integracao@frigorifico.example");
    QString m_password;
    QString m_gradingEmail = QStringLiteral("integracao@frigorifico.example");
    QString m_gradingPassword;
    QHash<QString, Operation> m_paths;
    QHash<QString, Grade> m_grades; // "sequence/side"
    QStringList m_barcodeOmitted;
    QHash<QString, Fault> m_faults;
    std::optional<Fault> m_operationsFault;
    QList<JournalEntry> m_journal;
    QStringList m_tokens;
    int m_tokenCounter = 0;
    int m_barcodeCounter = 0;
};
