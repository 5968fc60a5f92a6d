// The network kit's stream connection and packet channel beside raw sockets in the same run, all
// on loopback against a sink of this program that acknowledges each round with a 12-byte frame:
// 16 MiB through the connection in its secure state (TLS) and in its plain state over the same
// socket layer, beside a blocking POSIX send loop, OpenSSL's own blocking writes and the cipher's
// work on the same bytes alone; 10,000 framed 1 KiB packets through the packet channel beside raw
// TCP of the same bytes, sent whole and one send per packet. The table after the run gives each
// pair's ratio.
// Throughput is what the pairs compare, so they are timed in real time: the raw loops block in
// the system while the kit's non-blocking sockets are pumped, and processor time would count the
// one's wait and not the other's.
#include "bench/FigureReporter.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/PacketChannel.h"
#include "online/sdk/kit/SslConn.h"

#include "tests/online/peers/TlsPeer.h"

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t ChannelBenchLoopback = 0x7F000001u;
constexpr int64_t ChannelBenchStreamBytes = 16 << 20;
constexpr int32_t ChannelBenchPackets = 10000;
constexpr int32_t ChannelBenchBody = 1024;
constexpr int64_t ChannelBenchPacketBytes = int64_t(ChannelBenchPackets) * (ChannelBenchBody + PacketHeaderSize);
constexpr const char* ChannelBenchHost = "127.0.0.1";

const std::vector<char>& ChannelBenchData()
{
    static const std::vector<char> bytes = [] {
        std::vector<char> b(static_cast<size_t>(ChannelBenchStreamBytes));
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
        return b;
    }();
    return bytes;
}

// A certificate authority and a server identity for 127.0.0.1, trusted alone for these runs.
struct ChannelBenchTrust
{
    TestPeers::TestCertificateAuthority authority;
    TestPeers::TlsIdentity identity = authority.Issue(ChannelBenchHost);
    std::string caFile = (std::filesystem::temp_directory_path() /
                          ("qm_channel_bench_ca_" + std::to_string(::getpid()) + ".pem"))
                             .string();
    ChannelBenchTrust()
    {
        authority.WriteCertificateFile(caFile);
        SslSettings settings;
        settings.caFile = caFile;
        settings.systemTrust = false;
        SslConfigure(settings);
    }
    ~ChannelBenchTrust() { std::filesystem::remove(caFile); }
};

ChannelBenchTrust& ChannelBenchTrusted()
{
    static ChannelBenchTrust trust;
    return trust;
}

// Serves one connection on its own thread, plain or TLS: reads everything and sends a 12-byte
// acknowledgement frame each time another `round` bytes have arrived, until the client closes.
class ChannelBenchSink
{
public:
    ChannelBenchSink(bool secure, int64_t round) : m_round(round)
    {
        if (secure)
        {
            const TestPeers::TlsIdentity& identity = ChannelBenchTrusted().identity;
            m_context = SSL_CTX_new(TLS_server_method());
            BIO* c = BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
            BIO* k = BIO_new_mem_buf(identity.keyPem.data(), static_cast<int>(identity.keyPem.size()));
            X509* certificate = PEM_read_bio_X509(c, nullptr, nullptr, nullptr);
            EVP_PKEY* key = PEM_read_bio_PrivateKey(k, nullptr, nullptr, nullptr);
            SSL_CTX_use_certificate(m_context, certificate);
            SSL_CTX_use_PrivateKey(m_context, key);
            // The sink stands in for a server and should cost as little as it can: records are
            // read ahead, several in one receive, not header and body apart.
            SSL_CTX_set_read_ahead(m_context, 1);
            SSL_CTX_set_default_read_buffer_len(m_context, 1 << 17);
            X509_free(certificate);
            EVP_PKEY_free(key);
            BIO_free(c);
            BIO_free(k);
        }
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(ChannelBenchLoopback);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listener, 2);
        socklen_t size = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread(&ChannelBenchSink::Serve, this);
    }
    ~ChannelBenchSink()
    {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }
    uint16_t Port() const { return m_port; }

private:
    void Serve()
    {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        SSL* ssl = nullptr;
        if (m_context)
        {
            ssl = SSL_new(m_context);
            SSL_set_fd(ssl, fd);
            if (SSL_accept(ssl) != 1)
            {
                SSL_free(ssl);
                ::close(fd);
                return;
            }
        }
        static const char ack[12] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 12};
        std::vector<char> chunk(1 << 16);
        int64_t have = 0;
        for (;;)
        {
            const long n = ssl ? SSL_read(ssl, chunk.data(), static_cast<int>(chunk.size()))
                               : ::recv(fd, chunk.data(), chunk.size(), 0);
            if (n <= 0)
                break;
            have += n;
            while (have >= m_round)
            {
                have -= m_round;
                if (ssl ? SSL_write(ssl, ack, sizeof ack) <= 0 : ::send(fd, ack, sizeof ack, MSG_NOSIGNAL) <= 0)
                    break;
            }
        }
        if (ssl)
        {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ERR_clear_error();
        ::close(fd);
    }

    int64_t m_round;
    SSL_CTX* m_context = nullptr;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// The channel's next packet, pumping; false when none comes within ten seconds.
bool ChannelBenchNextPacket(PacketChannel* channel, uint32_t& kind, uint32_t& code)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (PacketChannelRecv(channel, &kind, &code, nullptr, 0) < 0)
        if (std::chrono::steady_clock::now() > end)
            return false;
    return true;
}

void ChannelBenchStream(benchmark::State& state, int32_t secure)
{
    ChannelBenchTrusted();
    SockStart(0);
    {
        ChannelBenchSink sink(secure != 0, ChannelBenchStreamBytes);
        SslConn* conn = SslConnCreate();
        SslConnConnect(conn, secure, ChannelBenchHost, ChannelBenchLoopback, sink.Port());
        const int32_t want = secure ? SslStateSecure : SslStatePlain;
        while (SslConnState(conn) != want && SslConnState(conn) < SslStateLookupFailed)
            SslConnPump(conn);
        if (SslConnState(conn) != want)
            state.SkipWithError("the connection did not reach its state");
        const char* data = ChannelBenchData().data();
        char ack[16];
        for (auto _ : state)
        {
            if (SslConnState(conn) != want)
                break;
            int64_t sent = 0;
            while (sent < ChannelBenchStreamBytes)
            {
                const int32_t n = SslConnSend(conn, data + sent,
                                              static_cast<int32_t>(std::min<int64_t>(ChannelBenchStreamBytes - sent, 1 << 20)));
                if (n < 0)
                    break;
                if (n == 0)
                    SslConnPump(conn);
                sent += n;
            }
            int32_t got = 0;
            while ((got = SslConnRecv(conn, ack, sizeof ack)) == 0)
                SslConnPump(conn);
            benchmark::DoNotOptimize(got);
        }
        SslConnDestroy(conn);
    }
    SockStop(0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ChannelBenchStreamBytes);
}

void BM_SslConnSecure(benchmark::State& state)
{
    ChannelBenchStream(state, 1);
}

void BM_SslConnPlain(benchmark::State& state)
{
    ChannelBenchStream(state, 0);
}

int ChannelBenchRawConnect(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(ChannelBenchLoopback);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// A blocking send of everything, then the acknowledgement.
void ChannelBenchRawRound(int fd, const char* data, int64_t length)
{
    for (int64_t sent = 0; sent < length;)
    {
        const ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
    char ack[12];
    for (size_t got = 0; got < sizeof ack;)
    {
        const ssize_t n = ::recv(fd, ack + got, sizeof ack - got, 0);
        if (n <= 0)
            return;
        got += static_cast<size_t>(n);
    }
}

void BM_RawTcpStream(benchmark::State& state)
{
    ChannelBenchSink sink(false, ChannelBenchStreamBytes);
    const int fd = ChannelBenchRawConnect(sink.Port());
    for (auto _ : state)
        ChannelBenchRawRound(fd, ChannelBenchData().data(), ChannelBenchStreamBytes);
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ChannelBenchStreamBytes);
}

// The fair baseline of the secure stream: the same 16 MiB and the same sink, through OpenSSL called
// the plain way on a blocking socket (the same trust, the host checked, the library's default
// protocol and cipher), so that what the pair shows is our connection's own cost beside the
// encryption both do.
void BM_RawTlsStream(benchmark::State& state)
{
    ChannelBenchSink sink(true, ChannelBenchStreamBytes);
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_load_verify_locations(context, ChannelBenchTrusted().caFile.c_str(), nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    const int fd = ChannelBenchRawConnect(sink.Port());
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), ChannelBenchHost);
    if (SSL_connect(ssl) != 1)
        state.SkipWithError("the TLS handshake failed");
    const char* data = ChannelBenchData().data();
    for (auto _ : state)
    {
        for (int64_t sent = 0; sent < ChannelBenchStreamBytes;)
        {
            const int n = SSL_write(ssl, data + sent,
                                    static_cast<int>(std::min<int64_t>(ChannelBenchStreamBytes - sent, 1 << 20)));
            if (n <= 0)
                break;
            sent += n;
        }
        char ack[12];
        for (int got = 0; got < static_cast<int>(sizeof ack);)
        {
            const int n = SSL_read(ssl, ack + got, static_cast<int>(sizeof ack) - got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
    SSL_CTX_free(context);
    ERR_clear_error();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ChannelBenchStreamBytes);
}

void BM_PacketChannelPackets(benchmark::State& state)
{
    SockStart(0);
    {
        ChannelBenchSink sink(false, ChannelBenchPacketBytes);
        // The framework's channel size: its packet size and some room.
        PacketChannel* channel = PacketChannelCreate(8192 + 128);
        PacketChannelConnect(channel, ChannelBenchHost, ChannelBenchLoopback, sink.Port());
        uint32_t kind = 0;
        uint32_t code = 0;
        // The connected pseudo-packet comes first after the first send.
        PacketChannelSend(channel, 1, 0, ChannelBenchData().data(), ChannelBenchBody);
        if (!ChannelBenchNextPacket(channel, kind, code) || kind != PacketKindControl || code != PacketCodeConnected)
            state.SkipWithError("the channel did not connect");
        int32_t queued = 1;
        for (auto _ : state)
        {
            for (int32_t i = queued; i < ChannelBenchPackets; ++i)
                while (PacketChannelSend(channel, 1, static_cast<uint32_t>(i), ChannelBenchData().data() + i,
                                         ChannelBenchBody) < 0)
                    PacketChannelPump(channel);
            queued = 0;
            if (!ChannelBenchNextPacket(channel, kind, code))
            {
                state.SkipWithError("no acknowledgement");
                break;
            }
        }
        PacketChannelDestroy(channel);
    }
    SockStop(0);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ChannelBenchPacketBytes);
}

std::vector<char> ChannelBenchFramed()
{
    std::vector<char> framed(static_cast<size_t>(ChannelBenchPacketBytes));
    for (int32_t i = 0; i < ChannelBenchPackets; ++i)
    {
        char* at = framed.data() + size_t(i) * (ChannelBenchBody + PacketHeaderSize);
        const uint32_t words[3] = {htonl(1), htonl(static_cast<uint32_t>(i)), htonl(ChannelBenchBody + PacketHeaderSize)};
        std::memcpy(at, words, sizeof words);
        std::memcpy(at + PacketHeaderSize, ChannelBenchData().data() + i, ChannelBenchBody);
    }
    return framed;
}

// The same framed bytes, made once, in one send loop: the socket alone.
// The floor the secure stream stands on: the encryption of the same 16 MiB alone, in full records
// of 16 KiB with the cipher the handshake settles on (TLS 1.3's first choice, AES-256-GCM), on one
// thread; and the same with each record opened again, which is the sink's share. No socket, no
// copy: what these take the secure stream cannot go below, whatever the connection does.
void ChannelBenchCipher(benchmark::State& state, bool open)
{
    constexpr size_t record = 16 << 10;
    constexpr size_t tag = 16;
    unsigned char key[32] = {7};
    unsigned char nonce[12] = {1};
    std::vector<unsigned char> sealed(record + tag);
    std::vector<unsigned char> opened(record);
    EVP_CIPHER_CTX* seal = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* unseal = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(seal, EVP_aes_256_gcm(), nullptr, key, nonce);
    EVP_DecryptInit_ex(unseal, EVP_aes_256_gcm(), nullptr, key, nonce);
    const auto* data = reinterpret_cast<const unsigned char*>(ChannelBenchData().data());
    bool failed = false;
    for (auto _ : state)
    {
        for (size_t at = 0; at < static_cast<size_t>(ChannelBenchStreamBytes); at += record)
        {
            // Each record has its own nonce, as the record layer's sequence number gives it.
            nonce[11] = static_cast<unsigned char>(at / record);
            int n = 0;
            int last = 0;
            EVP_EncryptInit_ex(seal, nullptr, nullptr, nullptr, nonce);
            EVP_EncryptUpdate(seal, sealed.data(), &n, data + at, static_cast<int>(record));
            EVP_EncryptFinal_ex(seal, sealed.data() + n, &last);
            EVP_CIPHER_CTX_ctrl(seal, EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag), sealed.data() + record);
            if (!open)
                continue;
            EVP_DecryptInit_ex(unseal, nullptr, nullptr, nullptr, nonce);
            EVP_DecryptUpdate(unseal, opened.data(), &n, sealed.data(), static_cast<int>(record));
            EVP_CIPHER_CTX_ctrl(unseal, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag), sealed.data() + record);
            failed = failed || EVP_DecryptFinal_ex(unseal, opened.data() + n, &last) != 1;
        }
        benchmark::DoNotOptimize(opened.data());
    }
    EVP_CIPHER_CTX_free(seal);
    EVP_CIPHER_CTX_free(unseal);
    if (failed)
        state.SkipWithError("a sealed record did not open");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ChannelBenchStreamBytes);
}

void BM_TlsCipherSealAlone(benchmark::State& state)
{
    ChannelBenchCipher(state, false);
}

void BM_TlsCipherSealAndOpen(benchmark::State& state)
{
    ChannelBenchCipher(state, true);
}

void BM_RawTcpPackets(benchmark::State& state)
{
    const std::vector<char> framed = ChannelBenchFramed();
    ChannelBenchSink sink(false, ChannelBenchPacketBytes);
    const int fd = ChannelBenchRawConnect(sink.Port());
    for (auto _ : state)
        ChannelBenchRawRound(fd, framed.data(), ChannelBenchPacketBytes);
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ChannelBenchPacketBytes);
}

// One blocking send per packet, as an owner without a queue would send them.
void BM_RawTcpPacketSends(benchmark::State& state)
{
    const std::vector<char> framed = ChannelBenchFramed();
    constexpr int64_t packet = ChannelBenchBody + PacketHeaderSize;
    ChannelBenchSink sink(false, ChannelBenchPacketBytes);
    const int fd = ChannelBenchRawConnect(sink.Port());
    for (auto _ : state)
    {
        for (int32_t i = 0; i + 1 < ChannelBenchPackets; ++i)
            ::send(fd, framed.data() + i * packet, packet, MSG_NOSIGNAL);
        ChannelBenchRawRound(fd, framed.data() + (ChannelBenchPackets - 1) * packet, packet);
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ChannelBenchPacketBytes);
}
}

BENCHMARK(BM_RawTcpStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SslConnPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SslConnSecure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawTlsStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TlsCipherSealAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TlsCipherSealAndOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawTcpPackets)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawTcpPacketSends)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PacketChannelPackets)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_SslConnPlain/real_time", "BM_RawTcpStream/real_time"},
                                         {"BM_SslConnSecure/real_time", "BM_SslConnPlain/real_time"},
                                         {"BM_SslConnSecure/real_time", "BM_RawTlsStream/real_time"},
                                         {"BM_RawTlsStream/real_time", "BM_RawTcpStream/real_time"},
                                         {"BM_SslConnSecure/real_time", "BM_TlsCipherSealAlone/real_time"},
                                         {"BM_TlsCipherSealAlone/real_time", "BM_SslConnPlain/real_time"},
                                         {"BM_PacketChannelPackets/real_time", "BM_RawTcpPackets/real_time"},
                                         {"BM_PacketChannelPackets/real_time", "BM_RawTcpPacketSends/real_time"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
