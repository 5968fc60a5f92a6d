#include "tests/online/peers/TlsPeer.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <random>

namespace TestPeers
{
namespace
{
EVP_PKEY* TlsPeerNewKey()
{
    return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
}

std::string TlsPeerPem(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
}

std::string TlsPeerKeyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(n));
    BIO_free(bio);
    return text;
}

void TlsPeerExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* TlsPeerCertificate(const std::string& commonName, EVP_PKEY* subjectKey, long notBefore, long notAfter)
{
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    static std::mt19937 serials(std::random_device{}());
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(serials() & 0x7FFFFFFF));
    X509_gmtime_adj(X509_getm_notBefore(certificate), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(certificate), notAfter);
    X509_set_pubkey(certificate, subjectKey);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return certificate;
}

sockaddr_in TlsPeerAddress(uint16_t port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(0x7F000001u);
    return a;
}
}

TestCertificateAuthority::TestCertificateAuthority(const std::string& name)
{
    EVP_PKEY* key = TlsPeerNewKey();
    X509* certificate = TlsPeerCertificate(name, key, -3600, 7 * 86400);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    TlsPeerExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    TlsPeerExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    TlsPeerExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    X509_sign(certificate, key, EVP_sha256());
    m_key = key;
    m_certificate = certificate;
    m_certificatePem = TlsPeerPem(certificate);
}

TestCertificateAuthority::~TestCertificateAuthority()
{
    X509_free(static_cast<X509*>(m_certificate));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

std::string TestCertificateAuthority::WriteCertificateFile(const std::string& path) const
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << m_certificatePem;
    return path;
}

TlsIdentity TestCertificateAuthority::Issue(const std::string& host, long notBeforeSeconds, long notAfterSeconds) const
{
    X509* issuer = static_cast<X509*>(m_certificate);
    EVP_PKEY* key = TlsPeerNewKey();
    X509* certificate = TlsPeerCertificate(host, key, notBeforeSeconds, notAfterSeconds);
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
    in_addr probe;
    const bool dotted = ::inet_pton(AF_INET, host.c_str(), &probe) == 1;
    TlsPeerExtension(certificate, issuer, NID_subject_alt_name, ((dotted ? "IP:" : "DNS:") + host).c_str());
    TlsPeerExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
    TlsPeerExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
    TlsPeerExtension(certificate, issuer, NID_authority_key_identifier, "keyid");
    X509_sign(certificate, static_cast<EVP_PKEY*>(m_key), EVP_sha256());
    TlsIdentity identity{TlsPeerPem(certificate), TlsPeerKeyPem(key)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

TlsPeer::TlsPeer(const TlsIdentity& identity, Mode mode, int32_t maxVersion, std::string greeting,
                 int32_t timeoutMilliseconds)
    : m_mode(mode), m_timeout(timeoutMilliseconds), m_greeting(std::move(greeting))
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certificateBio = BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    BIO* keyBio = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    SSL_CTX_use_certificate(context, certificate);
    SSL_CTX_use_PrivateKey(context, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    if (maxVersion != 0)
    {
        // An old protocol only exists at the lowest security level.
        SSL_CTX_set_security_level(context, 0);
        SSL_CTX_set_cipher_list(context, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(context, 0);
        SSL_CTX_set_max_proto_version(context, maxVersion);
    }
    m_context = context;

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = TlsPeerAddress(0);
    ::bind(m_listener, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::listen(m_listener, 4);
    sockaddr_in bound = {};
    socklen_t size = sizeof bound;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &size);
    m_port = ntohs(bound.sin_port);
    m_thread = std::thread(&TlsPeer::Serve, this);
}

TlsPeer::~TlsPeer()
{
    Finish();
    ::close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

std::string TlsPeer::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_received;
}

void TlsPeer::Serve()
{
    // The library writes to the socket itself: a client gone away must not end the test program
    // (a thread-directed SIGPIPE blocked here is dropped with the thread).
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    pollfd p = {m_listener, POLLIN, 0};
    if (::poll(&p, 1, m_timeout) != 1)
        return;
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (m_mode == Mode::CloseAtAccept)
    {
        ::close(fd);
        return;
    }
    // Blocking with a bound: a client that stops talking ends the peer at its time-out.
    timeval limit = {m_timeout / 1000, (m_timeout % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1)
    {
        m_handshakeDone = true;
        if (m_mode == Mode::GreetAndClose)
        {
            if (!m_greeting.empty())
                SSL_write(ssl, m_greeting.data(), static_cast<int>(m_greeting.size()));
            SSL_shutdown(ssl);
        }
        else
        {
            char chunk[16384];
            for (;;)
            {
                const int n = SSL_read(ssl, chunk, sizeof chunk);
                if (n <= 0)
                    break;
                m_received.append(chunk, static_cast<size_t>(n));
                if (SSL_write(ssl, chunk, n) <= 0)
                    break;
            }
            SSL_shutdown(ssl);
        }
    }
    ERR_clear_error();
    SSL_free(ssl);
    ::close(fd);
}
}
