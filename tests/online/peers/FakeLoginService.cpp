/*
 * Plays a login server over TLS on a free loopback port, serving one client at a time. The
 * constructor starts a thread that accepts connections, cuts the decrypted stream into frames,
 * records each packet and answers it: by its tag with an acknowledgement, by its TXN field with a
 * scripted reply. Pushed packets go out between reads. The test's thread and the serving thread
 * share the replies, pushes and received packets under one mutex, and a condition variable wakes a
 * test that waits for packets.
 */
#include "tests/online/peers/FakeLoginService.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>

namespace TestPeers
{
namespace
{
// Writes the highest byte first: 0x01020304 becomes 01 02 03 04.
void FakeLoginPutWord(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

// Reverses FakeLoginPutWord; four bytes must exist from the given position. The casts to uint8_t
// keep a byte such as 0xFF from being sign-extended over the other three.
uint32_t FakeLoginWord(const std::string& in, size_t at)
{
    return (uint32_t(uint8_t(in[at])) << 24) | (uint32_t(uint8_t(in[at + 1])) << 16) |
           (uint32_t(uint8_t(in[at + 2])) << 8) | uint32_t(uint8_t(in[at + 3]));
}

// The header is three words: tag, word and total length. The length counts the 12 header bytes,
// the body and its closing zero, so the body "ab" gives 15.
std::string FakeLoginFrame(uint32_t tag, uint32_t word, const std::string& body)
{
    std::string frame;
    FakeLoginPutWord(frame, tag);
    FakeLoginPutWord(frame, word);
    FakeLoginPutWord(frame, static_cast<uint32_t>(12 + body.size() + 1));
    frame += body;
    frame.push_back(0);
    return frame;
}

// An empty text counts as written, since SSL_write is not defined for zero bytes.
bool FakeLoginWrite(SSL* ssl, const std::string& bytes)
{
    return bytes.empty() || SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
}
}

FakeLoginService::FakeLoginService(const TlsIdentity& identity, int32_t timeoutMilliseconds) : m_timeout(timeoutMilliseconds)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    BIO* certificateBio = BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    BIO* keyBio = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    // The context takes its own references to the certificate and the key, so the local ones are
    // freed below.
    SSL_CTX_use_certificate(context, certificate);
    SSL_CTX_use_PrivateKey(context, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    m_context = context;

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ::listen(m_listener, 4);
    // The bind left the port at 0, so the one the system chose has to be read back.
    sockaddr_in bound = {};
    socklen_t size = sizeof bound;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &size);
    m_port = ntohs(bound.sin_port);
    // A service without telemetry says so at once, as the login asks for its token on the way:
    // no login waits out the token's ten seconds. A test that needs a token scripts its own.
    m_script["GetTelemetryToken"] = {"TXN=GetTelemetryToken\nerrorCode=99\n", Fault::None};
    // Started last, because the thread uses the context and the listener from its first moment.
    m_thread = std::thread([this] { Serve(); });
}

FakeLoginService::~FakeLoginService()
{
    // The thread is joined before the listener and the context it uses are released.
    Stop();
    ::close(m_listener);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

void FakeLoginService::Stop()
{
    {
        // The flag is set under the lock so that WaitForPackets cannot miss it between testing its
        // condition and going to sleep. A second call, as when a test stops the service before it
        // is destroyed, finds nothing left to join.
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// Packs the first four characters as FakeLoginWord reads them from a frame: "ABCD" gives
// 0x41424344. The text must have at least four.
uint32_t FakeLoginService::Tag(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) | (uint32_t(uint8_t(text[2])) << 8) |
           uint32_t(uint8_t(text[3]));
}

// Finds the first line that starts with the whole key and an equals sign. In "TXN=A\nid=5" the key
// "id" gives "5", while "N" matches nothing. A missing field and an empty one both return an empty
// string.
std::string FakeLoginService::Field(const std::string& body, const std::string& key)
{
    size_t at = 0;
    while (at < body.size())
    {
        const size_t end = body.find('\n', at);
        const std::string line = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return {};
}

// Replaces an earlier reply for the same TXN, including the one the constructor sets for the
// telemetry token.
void FakeLoginService::Script(const std::string& txn, const std::string& replyBody, Fault fault)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script[txn] = {replyBody, fault};
}

// Sent once, to the connection being served when the serving loop next looks, or to the next one
// if there is none.
void FakeLoginService::Push(uint32_t tag, uint32_t word, const std::string& body)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_pushes.push_back(Packet{tag, word, body});
}

// Unlike a push this stays in force: every later packet with the tag gets the acknowledgement.
void FakeLoginService::Acknowledge(uint32_t tag, uint32_t replyTag, const std::string& body)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_acknowledgments[tag] = Packet{replyTag, 0, body};
}

// Returns a copy of all packets so far. After a timeout or Stop it may hold fewer than asked for,
// so the caller must check the size.
std::vector<FakeLoginService::Packet> FakeLoginService::WaitForPackets(size_t count)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait_for(guard, std::chrono::milliseconds(m_timeout), [&] { return m_received.size() >= count || m_stop; });
    return m_received;
}

std::vector<FakeLoginService::Packet> FakeLoginService::Packets()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

void FakeLoginService::Serve()
{
    // The library writes to the socket itself: a client gone away must not end the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Counted from the start of the thread, so no new connection is accepted once the timeout has
    // passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout);
    while (std::chrono::steady_clock::now() < deadline)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop)
                return;
        }
        pollfd p = {m_listener, POLLIN, 0};
        // The short wait brings the loop back to the stop flag about every 20 ms.
        if (::poll(&p, 1, 20) != 1)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Splits milliseconds into seconds and microseconds: 2500 gives 2 and 500000. Both limits
        // are set before the handshake, so a silent client cannot hold the thread for good.
        timeval limit = {m_timeout / 1000, (m_timeout % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
        SSL_set_fd(ssl, fd);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (SSL_accept(ssl) == 1)
            Serve(ssl, fd);
        // OpenSSL keeps its error queue per thread, and leftovers would mislead SSL_get_error on
        // the next connection.
        ERR_clear_error();
        SSL_free(ssl);
        ::close(fd);
    }
}

void FakeLoginService::Serve(void* handle, int fd)
{
    SSL* ssl = static_cast<SSL*>(handle);
    std::string input;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeout);
    while (std::chrono::steady_clock::now() < deadline)
    {
        std::vector<Packet> pushes;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_stop)
                break;
            // The pushes are taken out under the lock and written after it is released, so a slow
            // client does not block the test's thread.
            pushes.swap(m_pushes);
        }
        for (const Packet& push : pushes)
            if (!FakeLoginWrite(ssl, FakeLoginFrame(push.tag, push.word, push.body)))
                return;
        pollfd p = {fd, POLLIN, 0};
        // Bytes already decrypted inside the SSL object do not show in poll, so they are asked for
        // first.
        if (SSL_pending(ssl) == 0 && ::poll(&p, 1, 20) != 1)
            continue;
        char chunk[16384];
        const int n = SSL_read(ssl, chunk, sizeof chunk);
        if (n <= 0)
        {
            const int error = SSL_get_error(ssl, n);
            // No full record arrived in time; the connection itself is still open.
            if (error == SSL_ERROR_WANT_READ)
                continue;
            break;
        }
        input.append(chunk, static_cast<size_t>(n));
        // One read may bring several frames or only part of one; an incomplete frame stays in the
        // input for the next read.
        while (input.size() >= 12)
        {
            const uint32_t length = FakeLoginWord(input, 8);
            if (length < 12 || input.size() < length)
                break;
            Packet packet;
            packet.tag = FakeLoginWord(input, 0);
            packet.word = FakeLoginWord(input, 4);
            // A length of 15 leaves 3 bytes after the header, and the closing zero is then
            // removed.
            packet.body = input.substr(12, length - 12);
            if (!packet.body.empty() && packet.body.back() == 0)
                packet.body.pop_back();
            input.erase(0, length);
            std::pair<std::string, Fault> reply;
            bool scripted = false;
            Packet acknowledgment;
            bool acknowledged = false;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_received.push_back(packet);
                const auto ack = m_acknowledgments.find(packet.tag);
                if (ack != m_acknowledgments.end())
                {
                    acknowledgment = ack->second;
                    acknowledged = true;
                }
                const auto found = m_script.find(Field(packet.body, "TXN"));
                // Only a packet whose word has bit 0x40000000 set gets a scripted reply; others
                // are still recorded and acknowledged.
                if (found != m_script.end() && (packet.word & 0x40000000u) != 0)
                {
                    reply = found->second;
                    scripted = true;
                }
            }
            // Comes before any reply is written, so a waiting test may see the packet before the
            // client has its answer.
            m_changed.notify_all();
            if (acknowledged && !FakeLoginWrite(ssl, FakeLoginFrame(acknowledgment.tag, 0, acknowledgment.body)))
                return;
            if (!scripted || reply.second == Fault::Silence)
                continue;
            // The low 24 bits of the request's word are returned, so 0x40000005 is answered with
            // 0x80000005.
            const std::string frame = FakeLoginFrame(packet.tag, 0x80000000u | (packet.word & 0x00FFFFFFu), reply.first);
            if (reply.second == Fault::CloseMidReply)
            {
                // The header still states the full length while only half the rest follows: of a
                // 32-byte frame 22 bytes are sent, so the client is left waiting inside a reply.
                FakeLoginWrite(ssl, frame.substr(0, 12 + (frame.size() - 12) / 2));
                SSL_shutdown(ssl);
                return;
            }
            if (!FakeLoginWrite(ssl, frame))
                return;
        }
    }
    SSL_shutdown(ssl);
}
}
