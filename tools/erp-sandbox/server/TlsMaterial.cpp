/*
 * Makes sure a folder holds a CA certificate and key and a server certificate and key for the
 * sandbox's HTTPS. ensureTlsMaterial makes the folder owner-only and reuses the four PEM files
 * while usable accepts them. Otherwise it generates P-256 keys, a self-signed CA valid 3650 days
 * and a server certificate valid 825 days signed by that CA, and writes all four files. Keys are
 * written through openPrivate, owner-only; certificates are written as plain files.
 */
#include "TlsMaterial.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Wraps an OpenSSL free function as a unique_ptr deleter, so each handle is released on every
// early return.
template <auto Free> struct Deleter
{
    template <typename T> void operator()(T *p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

constexpr long kDay = 24 * 60 * 60;

KeyPtr makeKey()
{
    // Returns null when OpenSSL cannot generate the EC key.
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
}

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer in the context lets the authority key identifier refer to the signer's subject
    // key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    // The extension is appended at the end (-1); the temporary extension object is freed either
    // way.
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

CertPtr makeCertificate(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey,
                        long days, bool authority)
{
    CertPtr cert(X509_new());
    if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1)
        return nullptr;
    BnPtr serial(BN_new());
    // A random 127-bit serial number.
    if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        return nullptr;
    // A day back, so clocks a little apart still accept it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay);
    // Valid from a day ago until `days` days from now.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * kDay);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("erp-sandbox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    // With no issuer the certificate names and signs itself, which makes the CA self-signed.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
              addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(cert.get(), signer, NID_key_usage,
                          "critical,digitalSignature,keyEncipherment") &&
             addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // Signed with SHA-256 by the issuer's key, or by its own key when self-signed.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return nullptr;
    return cert;
}

// Opened owner-only before a byte is written; never through a symlink.
FILE *openPrivate(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail on a symlink, and O_TRUNC empties an existing file before
    // anything is written.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return nullptr;
    // The mode given to open applies only to a newly created file, so fchmod also makes an
    // existing file owner-only.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return nullptr;
    }
    FILE *file = ::fdopen(fd, "w");
    // Once fdopen succeeds the FILE owns the descriptor and fclose closes it; on failure the
    // descriptor is closed here.
    if (!file)
        ::close(fd);
    return file;
}

bool writeKey(const QString &path, EVP_PKEY *key)
{
    FILE *file = openPrivate(path);
    if (!file)
        return false;
    const bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Buffered PEM output is flushed at fclose, so its result counts as well as the write's.
    return std::fclose(file) == 0 && ok;
}

bool writeCertificate(const QString &path, X509 *cert)
{
    // Certificates are public, so they are written with the default file mode.
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!file)
        return false;
    const bool ok = PEM_write_X509(file, cert) == 1;
    return std::fclose(file) == 0 && ok;
}

bool usable(const TlsFiles &files)
{
    // The server certificate is not checked here because fromPath below returns no certificate for
    // a missing file.
    for (const QString &path : {files.caCertificate, files.caKey, files.serverKey}) {
        if (!QFile::exists(path))
            return false;
    }
    const QList<QSslCertificate> server = QSslCertificate::fromPath(files.serverCertificate);
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(files.caCertificate);
    const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(1);
    // Each file must hold exactly one certificate, and neither may expire within the next day.
    if (server.size() != 1 || ca.size() != 1 || server.first().expiryDate() < soon ||
        ca.first().expiryDate() < soon)
        return false;
    QFile keyFile(files.serverKey);
    if (!keyFile.open(QIODevice::ReadOnly))
        return false;
    // The server key must parse as an EC key.
    return !QSslKey(keyFile.readAll(), QSsl::Ec).isNull();
}

} // namespace

bool ensureTlsMaterial(const QString &dir, TlsFiles *files, QString *error)
{
    // The folder is made owner-only (0700) even when it already exists.
    if (!QDir().mkpath(dir) ||
        !QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("cannot make %1").arg(dir);
        return false;
    }
    const QDir folder(dir);
    files->caCertificate = folder.filePath(QStringLiteral("ca.pem"));
    files->caKey = folder.filePath(QStringLiteral("ca.key"));
    files->serverCertificate = folder.filePath(QStringLiteral("server.pem"));
    files->serverKey = folder.filePath(QStringLiteral("server.key"));
    // Usable files are kept, so the CA stays the same across runs until it nears expiry.
    if (usable(*files))
        return true;

    KeyPtr caKey = makeKey();
    KeyPtr serverKey = makeKey();
    if (!caKey || !serverKey) {
        *error = QStringLiteral("key generation failed");
        return false;
    }
    CertPtr ca =
        makeCertificate(caKey.get(), "erp-sandbox throwaway CA", nullptr, nullptr, 3650, true);
    // The server certificate is made only when the CA was, and is signed with the CA key.
    CertPtr server =
        ca ? makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 825, false)
           : nullptr;
    if (!server) {
        *error = QStringLiteral("certificate generation failed");
        return false;
    }
    // Keys are written before certificates; the first write that fails stops the rest and reports
    // the folder.
    if (!writeKey(files->caKey, caKey.get()) || !writeKey(files->serverKey, serverKey.get()) ||
        !writeCertificate(files->caCertificate, ca.get()) ||
        !writeCertificate(files->serverCertificate, server.get())) {
        *error = QStringLiteral("cannot write the TLS files in %1").arg(dir);
        return false;
    }
    return true;
}
