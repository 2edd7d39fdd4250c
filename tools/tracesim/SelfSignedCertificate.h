#pragma once

#include <QByteArray>
#include <QString>

// A throw-away certificate for the simulator's HTTPS side: an EC P-256 key and
// a self-signed certificate valid for 127.0.0.1 and localhost, made with
// OpenSSL at start so nothing secret is kept in the tree.
struct SelfSignedCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;

    // What a certificate says of itself: the names it is valid for and its
    // validity window, in seconds from now. The defaults make a usable one;
    // other names or a window in the past make one a client must refuse.
    struct Options {
        QByteArray subjectAltNames = "IP:127.0.0.1,DNS:localhost";
        long validFromSecs = -3600;
        long validToSecs = 60L * 60 * 24 * 365;
        // Issued by this certificate (a CA made here) instead of by itself: then
        // it is a server's certificate, no CA of its own.
        const SelfSignedCertificate *issuer = nullptr;
    };

    // Empty on success, else OpenSSL's reason.
    static SelfSignedCertificate generate(const QString &commonName, QString *error);
    static SelfSignedCertificate generate(const QString &commonName, const Options &options, QString *error);
};
