#pragma once
// Certificates made at test time with OpenSSL: a test CA, a server certificate it signs for
// 127.0.0.1 / localhost, an expired one, one for another host name, and one signed by a CA the
// client does not trust, and a self-signed one. Made once per process in a fresh temporary folder.
#include <filesystem>

namespace korvel::testing {

enum class CertKind { Valid, Expired, WrongHost, UnknownCa, SelfSigned };

struct CertPair {
    std::filesystem::path cert;  // PEM certificate
    std::filesystem::path key;   // PEM private key
};

struct TestPki {
    std::filesystem::path folder;
    std::filesystem::path caCert;  // the CA the tests trust (engine::net::SetCaFile)
    CertPair Server(CertKind kind) const;
    CertPair valid, expired, wrongHost, unknownCa, selfSigned;
};

// The process's test PKI (made on first use; aborts the test run when OpenSSL fails).
const TestPki& Pki();

}  // namespace korvel::testing
