// Builds the test certificates with OpenSSL's C API (EC P-256 keys, SHA-256 signatures).
#include "tests/support/https_server/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

namespace korvel::testing {

namespace {

// Returns a key the caller owns and must release with EVP_PKEY_free.
EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("EVP_EC_gen failed");
    return key;
}

// Adds one extension from its textual value, in the syntax of OpenSSL configuration files. The
// context carries issuer and subject because "hash" and "keyid" are worked out from those
// certificates. X509_add_ext stores a copy, so the extension built here is freed afterwards.
void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    // No configuration database is attached, so a value must be complete in itself and cannot
    // refer to a named section.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("bad extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `subjectKey`, signed by issuerKey (self-signed when issuer is null).
X509* MakeCert(EVP_PKEY* subjectKey, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
               long notBeforeOffset, long notAfterOffset, bool isCa, const char* altNames) {
    // Counts across calls, so no two certificates share a serial number: in Make the trusted CA
    // gets 1, the other CA 2 and the valid server 3.
    static long serial = 1;
    X509* cert = X509_new();
    // The field is zero-based: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    // Both offsets are seconds relative to now; a negative one lies in the past.
    X509_gmtime_adj(X509_getm_notBefore(cert), notBeforeOffset);
    X509_gmtime_adj(X509_getm_notAfter(cert), notAfterOffset);
    // The key has to be in place before the extensions are added, since the "hash" identifier
    // below is computed from it.
    X509_set_pubkey(cert, subjectKey);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate names itself as issuer, so the subject name must be filled in
    // first.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* issuerCert = issuer ? issuer : cert;
    if (isCa) {
        AddExt(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        AddExt(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExt(cert, issuerCert, NID_subject_key_identifier, "hash");
    } else {
        AddExt(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        AddExt(cert, issuerCert, NID_ext_key_usage, "serverAuth");
        AddExt(cert, issuerCert, NID_subject_alt_name, altNames);
        // For a certificate issued by a CA, this copies the subject key identifier that the CA
        // branch above gave the issuer.
        AddExt(cert, issuerCert, NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers every field and extension set above; a later
    // change would invalidate it.
    if (!X509_sign(cert, issuerKey, EVP_sha256())) throw std::runtime_error("X509_sign failed");
    return cert;
}

void WriteCert(const std::filesystem::path& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f || !PEM_write_X509(f, cert)) throw std::runtime_error("cannot write " + path.string());
    std::fclose(f);
}

void WriteKey(const std::filesystem::path& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    // The null cipher and passphrase arguments store the key unencrypted, so it can be loaded
    // without a password prompt.
    if (!f || !PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr))
        throw std::runtime_error("cannot write " + path.string());
    std::fclose(f);
}

constexpr long kDay = 24 * 3600;
// The address needs an IP entry of its own, because clients do not match an address against DNS
// entries.
constexpr const char* kLoopbackNames = "IP:127.0.0.1,DNS:localhost";

TestPki Make() {
    TestPki pki;
    std::random_device rd;
    pki.folder = std::filesystem::temp_directory_path() /
                 ("korvel-pki-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(pki.folder);

    EVP_PKEY* caKey = NewKey();
    X509* ca = MakeCert(caKey, "Korvel Test CA", nullptr, caKey, -kDay, 30 * kDay, true, nullptr);
    pki.caCert = pki.folder / "ca.pem";
    WriteCert(pki.caCert, ca);

    // This CA's certificate is never written to disk: only its signature on the unknown-ca server
    // certificate remains, so a client that trusts ca.pem cannot complete the chain.
    EVP_PKEY* otherCaKey = NewKey();
    X509* otherCa = MakeCert(otherCaKey, "Unknown Test CA", nullptr, otherCaKey, -kDay, 30 * kDay,
                             true, nullptr);

    auto issue = [&](const char* file, X509* issuer, EVP_PKEY* issuerKey, long from, long to,
                     const char* names) {
        EVP_PKEY* key = NewKey();
        X509* cert = MakeCert(key, "korvel test server", issuer, issuerKey, from, to, false, names);
        CertPair pair{pki.folder / (std::string(file) + ".pem"),
                      pki.folder / (std::string(file) + ".key")};
        WriteCert(pair.cert, cert);
        WriteKey(pair.key, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        return pair;
    };
    pki.valid = issue("valid", ca, caKey, -kDay, 30 * kDay, kLoopbackNames);
    // The validity window ran from ten days ago to two days ago, so a slightly wrong clock does
    // not make it current.
    pki.expired = issue("expired", ca, caKey, -10 * kDay, -2 * kDay, kLoopbackNames);
    // Issuer and dates match the valid certificate; only the name differs, which isolates the host
    // name check.
    pki.wrongHost = issue("wrong-host", ca, caKey, -kDay, 30 * kDay, "DNS:wrong-host.example");
    pki.unknownCa = issue("unknown-ca", otherCa, otherCaKey, -kDay, 30 * kDay, kLoopbackNames);
    {
        // A null issuer with the certificate's own key makes it self-signed, while isCa = false
        // still gives it the server extensions and the loopback names.
        EVP_PKEY* key = NewKey();
        X509* cert = MakeCert(key, "korvel test server", nullptr, key, -kDay, 30 * kDay, false,
                              kLoopbackNames);
        pki.selfSigned = {pki.folder / "self-signed.pem", pki.folder / "self-signed.key"};
        WriteCert(pki.selfSigned.cert, cert);
        WriteKey(pki.selfSigned.key, key);
        X509_free(cert);
        EVP_PKEY_free(key);
    }

    X509_free(ca);
    X509_free(otherCa);
    EVP_PKEY_free(caKey);
    EVP_PKEY_free(otherCaKey);
    return pki;
}

}  // namespace

CertPair TestPki::Server(CertKind kind) const {
    switch (kind) {
        case CertKind::Valid:
            return valid;
        case CertKind::Expired:
            return expired;
        case CertKind::WrongHost:
            return wrongHost;
        case CertKind::UnknownCa:
            return unknownCa;
        case CertKind::SelfSigned:
            return selfSigned;
    }
    // Reached only for a value outside the enumerators.
    return valid;
}

const TestPki& Pki() {
    // Initialising a function-local static is thread-safe, so concurrent first callers wait for
    // one Make and then share its result.
    static const TestPki pki = [] {
        TestPki made = Make();
        // std::atexit takes a plain function pointer, so the handler cannot capture the path and
        // reads this static instead. It is constructed before the handler is registered, which
        // means the handler runs before the path is destroyed.
        static const std::filesystem::path folder = made.folder;
        std::atexit([] {
            // The error_code overload reports failure without throwing, as an exception leaving an
            // exit handler would terminate the process.
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return made;
    }();
    return pki;
}

}  // namespace korvel::testing
