/*
 * Makes a P-256 key and an X.509 certificate in memory and returns both as PEM text. Without an
 * issuer in the options the certificate is signed with its own key and marked as a CA; with one,
 * it is a server certificate signed by the issuer's key. An earlier result can thus be passed back
 * as the issuer of the next. Signing comes after the fields, names and extensions, because the
 * signature covers them all.
 */
#include "SelfSignedCertificate.h"

#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <openssl/err.h>
#include <memory>

namespace {

// The BIO keeps ownership of the buffer; QByteArray copies the bytes, so the text outlives the
// BIO.
QByteArray bioText(BIO *bio)
{
    BUF_MEM *mem = nullptr;
    BIO_get_mem_ptr(bio, &mem);
    return mem ? QByteArray(mem->data, int(mem->length)) : QByteArray();
}

// The value is in OpenSSL's configuration syntax. The context names the issuer and subject
// certificates from which "hash" and "keyid" values are computed; without an issuer, the
// certificate plays both parts.
bool addExtension(X509 *cert, int nid, const char *value, X509 *issuer = nullptr)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added; -1
    // appends it at the end.
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Takes the oldest entry off OpenSSL's error queue, so a second call reports the next one.
QString opensslError()
{
    char buf[256] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    return QString::fromLatin1(buf);
}

} // namespace

SelfSignedCertificate SelfSignedCertificate::generate(const QString &commonName, QString *error)
{
    return generate(commonName, Options(), error);
}

SelfSignedCertificate SelfSignedCertificate::generate(const QString &commonName, const Options &options, QString *error)
{
    SelfSignedCertificate out;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) {
        if (error)
            *error = opensslError();
        return out;
    }
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    // Serial numbers of one issuer differ: a CA and the certificates it issues here.
    ASN1_INTEGER_set_int64(X509_get_serialNumber(cert.get()), qint64(QRandomGenerator::global()->generate()) + 1);
    // Both limits are offsets in seconds from now: -3600 and 86400 would give a certificate valid
    // from an hour ago until this time tomorrow.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), options.validFromSecs);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), options.validToSecs);
    X509_set_pubkey(cert.get(), key.get());
    // This pointer belongs to the certificate: entries added to it change the subject in place,
    // and it must not be freed.
    X509_NAME *name = X509_get_subject_name(cert.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Simulador EcoTrace"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                               -1, 0);
    // The issuer's certificate and key, when another certificate signs this one.
    std::unique_ptr<X509, decltype(&X509_free)> issuerCert(nullptr, X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> issuerKey(nullptr, EVP_PKEY_free);
    // The memory BIOs read the issuer's PEM bytes without copying them, so the issuer must stay
    // unchanged until both are parsed.
    if (options.issuer) {
        std::unique_ptr<BIO, decltype(&BIO_free)> c(
            BIO_new_mem_buf(options.issuer->certificatePem.constData(), int(options.issuer->certificatePem.size())),
            BIO_free);
        std::unique_ptr<BIO, decltype(&BIO_free)> k(
            BIO_new_mem_buf(options.issuer->keyPem.constData(), int(options.issuer->keyPem.size())), BIO_free);
        issuerCert.reset(PEM_read_bio_X509(c.get(), nullptr, nullptr, nullptr));
        issuerKey.reset(PEM_read_bio_PrivateKey(k.get(), nullptr, nullptr, nullptr));
        if (!issuerCert || !issuerKey) {
            if (error)
                *error = opensslError();
            return out;
        }
    }
    // The name is copied, so the subject has to be complete by now for a self-signed certificate
    // to have equal issuer and subject.
    X509_set_issuer_name(cert.get(), issuerCert ? X509_get_subject_name(issuerCert.get()) : name);
    // The chain stops at the first extension that fails. An issued certificate may not sign others
    // and points to its issuer's key; a self-signed one gets keyCertSign so that it can. The
    // "hash" identifier needs the public key set above.
    const bool extOk =
        (issuerCert ? addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
                          addExtension(cert.get(), NID_key_usage, "critical,digitalSignature") &&
                          addExtension(cert.get(), NID_authority_key_identifier, "keyid:always", issuerCert.get())
                    : addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
                          addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign")) &&
        addExtension(cert.get(), NID_subject_key_identifier, "hash") &&
        addExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
        addExtension(cert.get(), NID_subject_alt_name, options.subjectAltNames.constData());
    if (!extOk || X509_sign(cert.get(), issuerKey ? issuerKey.get() : key.get(), EVP_sha256()) == 0) {
        if (error)
            *error = opensslError();
        return out;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(certBio.get(), cert.get());
    // Without a cipher the key is written unencrypted, so it can be read back with no password
    // when this result serves as an issuer.
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    out.certificatePem = bioText(certBio.get());
    out.keyPem = bioText(keyBio.get());
    return out;
}
