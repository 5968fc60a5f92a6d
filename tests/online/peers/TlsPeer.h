#pragma once
// A TLS test peer on 127.0.0.1 with a certificate authority and server certificates made in
// memory at set-up (nothing on disk that could expire), serving one connection on its own thread.
// Every wait is bounded by the peer's time-out.

#include <cstdint>
#include <string>
#include <thread>

namespace TestPeers
{
// A server certificate and its key, PEM text.
struct TlsIdentity
{
    std::string certificatePem;
    std::string keyPem;
};

// A throw-away certificate authority (EC P-256 keys, SHA-256 signatures).
class TestCertificateAuthority
{
public:
    explicit TestCertificateAuthority(const std::string& name = "Quellmoor Test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& CertificatePem() const { return m_certificatePem; }
    // Writes the authority's certificate to a file for a trust setting; its path.
    std::string WriteCertificateFile(const std::string& path) const;
    // A certificate for `host` (subject alternative name: DNS, or IP for a dotted host), valid
    // from now + notBeforeSeconds to now + notAfterSeconds.
    TlsIdentity Issue(const std::string& host, long notBeforeSeconds = -3600, long notAfterSeconds = 86400) const;

private:
    void* m_key = nullptr;         // EVP_PKEY
    void* m_certificate = nullptr; // X509
    std::string m_certificatePem;
};

class TlsPeer
{
public:
    enum class Mode
    {
        Echo,           // handshake, then sends back what it receives until the client closes
        GreetAndClose,  // handshake, sends the greeting, then an orderly close (close_notify)
        CloseAtAccept,  // closes at once after the accept, before any handshake byte
    };
    // maxVersion 0 allows everything the library allows; e.g. 0x0302 serves TLS 1.1 at most.
    TlsPeer(const TlsIdentity& identity, Mode mode, int32_t maxVersion = 0, std::string greeting = {},
            int32_t timeoutMilliseconds = 10000);
    ~TlsPeer();
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    uint16_t Port() const { return m_port; }
    // Waits for the served connection to end; the bytes it received (after decryption).
    std::string Finish();
    // Whether the peer's handshake completed.
    bool HandshakeDone() const { return m_handshakeDone; }

private:
    void Serve();

    Mode m_mode;
    int32_t m_timeout;
    std::string m_greeting;
    void* m_context = nullptr; // SSL_CTX
    int m_listener = -1;
    uint16_t m_port = 0;
    std::string m_received;
    bool m_handshakeDone = false;
    std::thread m_thread;
};
}
