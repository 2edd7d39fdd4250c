#pragma once

#include <QByteArray>
#include <QString>

// A throw-away certificate for the simulator's HTTPS side: an EC P-256 key and
// a self-signed certificate valid for 127.0.0.1 and localhost, made with
// OpenSSL at start so nothing secret is kept in the tree.
struct SelfSignedCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;
    // Empty on success, else OpenSSL's reason.
    static SelfSignedCertificate generate(const QString &commonName, QString *error);
};
