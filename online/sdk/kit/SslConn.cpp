#include "online/sdk/kit/SslConn.h"

#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace
{
constexpr uint32_t SslConnTag = KitCode("sslc");
// One socket read; the engine's buffers take what the socket gives up to this much per pump.
constexpr int32_t SslConnChunk = 16384;
constexpr int32_t SslConnReadPerPump = 4 * SslConnChunk;
// What the engine wrote and the socket did not take: a whole record (a send's 16000 bytes and the
// record's own bytes) and room for the few the engine adds on its own while that one still waits
// (a key update's answer, an alert).
constexpr int32_t SslConnPendingRoom = 2 * SslConnChunk;

struct SslConnConfig
{
    std::mutex lock;
    SSL_CTX* context = nullptr;
};

SslConnConfig& SslConnGlobal()
{
    static SslConnConfig config;
    return config;
}

SSL_CTX* SslConnMakeContext(const SslSettings& settings)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return nullptr;
    const int version = settings.minimumVersion >= TLS1_3_VERSION ? TLS1_3_VERSION : TLS1_2_VERSION;
    bool ok = SSL_CTX_set_min_proto_version(context, version) == 1;
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (ok && settings.systemTrust)
        SSL_CTX_set_default_verify_paths(context);
    if (ok && (!settings.caFile.empty() || !settings.caDirectory.empty()))
        ok = SSL_CTX_load_verify_locations(context, settings.caFile.empty() ? nullptr : settings.caFile.c_str(),
                                           settings.caDirectory.empty() ? nullptr : settings.caDirectory.c_str()) == 1;
    if (!ok)
    {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

// The context every new secure connect uses, with a reference for the caller (null on failure).
SSL_CTX* SslConnContext()
{
    SslConnConfig& config = SslConnGlobal();
    std::lock_guard<std::mutex> hold(config.lock);
    if (!config.context)
        config.context = SslConnMakeContext(SslSettings{});
    if (!config.context)
        return nullptr;
    SSL_CTX_up_ref(config.context);
    return config.context;
}

struct SslSecure
{
    SSL* ssl = nullptr;
    BIO* in = nullptr;  // socket → engine
    BIO* out = nullptr; // engine → socket, straight from the engine's own record buffer
    // The bytes the engine wrote that the socket has not taken yet.
    char pending[SslConnPendingRoom];
    int32_t pendingLength = 0;
    int32_t pendingOffset = 0;
    // The record being written is followed at once by another of the same send run.
    bool more = false;
    // The last bytes sent went with more announced and nothing has pushed them out since.
    bool held = false;
    // A send of the record failed: the socket is broken.
    bool broken = false;
    long verifyResult = X509_V_OK;
};
}

struct SslConn
{
    KitSocket* socket = nullptr;
    KitLookup* lookup = nullptr;
    void* group = nullptr;
    char host[256] = {};
    KitSockAddr peer;
    int32_t state = SslStateIdle;
    int32_t closed = 0;
    bool secure = false;
    SslSecure* tls = nullptr;
};

namespace
{
// The engine's writes go to the socket as they come: a record leaves from the engine's buffer
// with no copy of ours, and only what the socket does not take waits in `pending`.
int SslConnBioWrite(BIO* bio, const char* data, int length)
{
    SslConn* conn = static_cast<SslConn*>(BIO_get_data(bio));
    SslSecure* tls = conn->tls;
    BIO_clear_retry_flags(bio);
    if (length <= 0)
        return 0;
    int32_t sent = 0;
    if (tls->pendingOffset >= tls->pendingLength && !tls->broken)
    {
        tls->pendingLength = tls->pendingOffset = 0;
        sent = tls->more ? SockSendMore(conn->socket, data, length) : SockSend(conn->socket, data, length, 0, nullptr, 0);
        if (sent < 0)
        {
            // The bytes are dropped with the connection, which the caller now sees as closed.
            tls->broken = true;
            return length;
        }
        tls->held = tls->more;
    }
    if (tls->broken)
        return length;
    const int32_t left = length - sent;
    if (left == 0)
        return length;
    if (tls->pendingOffset > 0)
    {
        std::memmove(tls->pending, tls->pending + tls->pendingOffset,
                     static_cast<size_t>(tls->pendingLength - tls->pendingOffset));
        tls->pendingLength -= tls->pendingOffset;
        tls->pendingOffset = 0;
    }
    if (left > static_cast<int32_t>(sizeof tls->pending) - tls->pendingLength)
    {
        // Never while a send's record fits; the engine then fails the call rather than losing bytes.
        if (sent > 0)
            return sent;
        BIO_set_retry_write(bio);
        return -1;
    }
    std::memcpy(tls->pending + tls->pendingLength, data + sent, static_cast<size_t>(left));
    tls->pendingLength += left;
    return length;
}

long SslConnBioControl(BIO* bio, int command, long, void*)
{
    const SslConn* conn = static_cast<const SslConn*>(BIO_get_data(bio));
    switch (command)
    {
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_WPENDING:
        return conn ? conn->tls->pendingLength - conn->tls->pendingOffset : 0;
    default:
        return 0;
    }
}

BIO_METHOD* SslConnBioMethod()
{
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kit socket");
        if (m && (BIO_meth_set_write(m, SslConnBioWrite) != 1 || BIO_meth_set_ctrl(m, SslConnBioControl) != 1))
        {
            BIO_meth_free(m);
            m = nullptr;
        }
        return m;
    }();
    return method;
}

void SslConnDropSession(SslConn* conn)
{
    if (!conn->tls)
        return;
    SslSecure* tls = conn->tls;
    if (tls->ssl)
        SSL_free(tls->ssl); // frees both memory buffers with it
    tls->ssl = nullptr;
    tls->in = tls->out = nullptr;
    tls->pendingLength = 0;
    tls->pendingOffset = 0;
    tls->more = false;
    tls->held = false;
    tls->broken = false;
}

void SslConnReset(SslConn* conn)
{
    if (conn->socket)
        SockClose(conn->socket);
    conn->socket = nullptr;
    if (conn->lookup)
        conn->lookup->Free(conn->lookup);
    conn->lookup = nullptr;
    conn->state = SslStateIdle;
    conn->closed = 1;
    SslConnDropSession(conn);
}

void SslConnFail(SslConn* conn, int32_t state)
{
    conn->state = state;
    conn->closed = 1;
}

// Moves what the socket did not take yet towards it; false on a socket failure.
bool SslConnFlush(SslConn* conn)
{
    SslSecure* tls = conn->tls;
    if (tls->broken)
        return false;
    const int32_t left = tls->pendingLength - tls->pendingOffset;
    if (left <= 0)
        return true;
    // A short send means the socket is full: the rest waits for a later pump.
    const int32_t sent = SockSend(conn->socket, tls->pending + tls->pendingOffset, left, 0, nullptr, 0);
    if (sent < 0)
    {
        tls->broken = true;
        return false;
    }
    tls->pendingOffset += sent;
    tls->held = false;
    return true;
}

bool SslConnOutgoing(const SslConn* conn)
{
    const SslSecure* tls = conn->tls;
    return tls->pendingOffset < tls->pendingLength;
}

// Moves what the socket holds into the engine; false once the peer closed or the socket broke.
bool SslConnFill(SslConn* conn)
{
    // An owner that pumps without reading leaves the rest in the socket, not in memory.
    if (BIO_ctrl_pending(conn->tls->in) >= static_cast<size_t>(SslConnReadPerPump))
        return true;
    char chunk[SslConnChunk];
    for (int32_t total = 0; total < SslConnReadPerPump;)
    {
        const int32_t n = SockRecv(conn->socket, chunk, sizeof chunk, 0, nullptr, nullptr);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        BIO_write(conn->tls->in, chunk, n);
        total += n;
    }
    return true;
}

int32_t SslConnHandshakeFailure(SslConn* conn)
{
    conn->tls->verifyResult = SSL_get_verify_result(conn->tls->ssl);
    ERR_clear_error();
    return conn->tls->verifyResult != X509_V_OK ? SslStateCertificateRejected : SslStateProtocolFailed;
}

bool SslConnIsDotted(const char* host)
{
    KitSockAddr probe;
    return host[0] && SockTextAddress(host, &probe) == 0;
}

bool SslConnStartSession(SslConn* conn)
{
    SSL_CTX* context = SslConnContext();
    if (!context)
        return false;
    SslSecure* tls = conn->tls;
    tls->ssl = SSL_new(context);
    SSL_CTX_free(context);
    if (!tls->ssl)
        return false;
    BIO_METHOD* method = SslConnBioMethod();
    tls->in = BIO_new(BIO_s_mem());
    tls->out = method ? BIO_new(method) : nullptr;
    if (!tls->in || !tls->out)
    {
        BIO_free(tls->in);
        BIO_free(tls->out);
        tls->in = tls->out = nullptr;
        return false;
    }
    BIO_set_data(tls->out, conn);
    BIO_set_init(tls->out, 1);
    SSL_set_bio(tls->ssl, tls->in, tls->out);
    SSL_set_connect_state(tls->ssl);
    tls->verifyResult = X509_V_OK;
    // Each connection checks the host its own connect named: an owner that must reach a server
    // under another name (a host override) names that server in the connect text itself.
    const char* name = conn->host;
    if (SslConnIsDotted(name))
    {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls->ssl), name) != 1)
            return false;
    }
    else
    {
        // An empty name would check nothing: such a peer is refused by the host check below.
        if (!name[0] || SSL_set_tlsext_host_name(tls->ssl, name) != 1 || SSL_set1_host(tls->ssl, name) != 1)
            return false;
        SSL_set_hostflags(tls->ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    }
    return true;
}

void SslConnAdvanceHandshake(SslConn* conn)
{
    const bool open = SslConnFill(conn);
    const int result = SSL_do_handshake(conn->tls->ssl);
    if (result == 1)
        conn->state = SslStateSecure;
    else if (SSL_get_error(conn->tls->ssl, result) != SSL_ERROR_WANT_READ)
    {
        // Still send the alert that tells the peer why.
        SslConnFlush(conn);
        SslConnFail(conn, SslConnHandshakeFailure(conn));
        return;
    }
    if (!SslConnFlush(conn) || (!open && conn->state != SslStateSecure))
    {
        if (conn->state == SslStateHandshake)
            SslConnFail(conn, SslStateProtocolFailed);
        else
            conn->closed = 1;
    }
    else if (!open)
        conn->closed = 1;
}
}

int32_t SslConfigure(const SslSettings& settings)
{
    SSL_CTX* context = SslConnMakeContext(settings);
    if (!context)
    {
        ERR_clear_error();
        return -1;
    }
    SslConnConfig& config = SslConnGlobal();
    std::lock_guard<std::mutex> hold(config.lock);
    // Connections made before keep their own reference.
    if (config.context)
        SSL_CTX_free(config.context);
    config.context = context;
    return 0;
}

SslConn* SslConnCreate()
{
    void* memory = KitAlloc(SslConnTag, sizeof(SslConn));
    if (!memory)
        return nullptr;
    SslConn* conn = new (memory) SslConn;
    conn->group = KitMemGroupCurrent();
    return conn;
}

void SslConnDestroy(SslConn* conn)
{
    if (!conn)
        return;
    SslConnReset(conn);
    if (conn->tls)
    {
        conn->tls->~SslSecure();
        KitFree(SslConnTag, conn->tls);
    }
    conn->~SslConn();
    KitFree(SslConnTag, conn);
}

int32_t SslConnConnect(SslConn* conn, int32_t secure, const char* text, uint32_t address, uint16_t port)
{
    if (!conn)
        return -1;
    SslConnReset(conn);
    conn->secure = secure != 0;
    if (!conn->secure && conn->tls)
    {
        conn->tls->~SslSecure();
        KitFree(SslConnTag, conn->tls);
        conn->tls = nullptr;
    }
    if (conn->secure && !conn->tls)
    {
        void* memory = KitAlloc(SslConnTag, sizeof(SslSecure));
        if (!memory)
            return -8;
        conn->tls = new (memory) SslSecure;
    }
    conn->socket = SockOpen(KitAfInet, KitSockStream, 0);
    if (!conn->socket)
        return -9;
    const char* source = text ? text : "";
    const char* colon = std::strchr(source, ':');
    const size_t hostLength = colon ? static_cast<size_t>(colon - source) : std::strlen(source);
    KitCopyPart(conn->host, sizeof conn->host, source, static_cast<int32_t>(hostLength < 255 ? hostLength : 255));
    uint16_t toPort = port;
    if (colon)
        toPort = static_cast<uint16_t>(std::strtoul(colon + 1, nullptr, 10));
    KitSockAddr dotted;
    if (conn->host[0] && SockTextAddress(conn->host, &dotted) == 0)
        address = SockAddressHost(dotted);
    if (address != 0)
    {
        conn->peer = SockAddress(address, toPort);
        conn->state = SslStateToConnect;
    }
    else
    {
        conn->peer = SockAddress(0, toPort);
        conn->lookup = SockLookup(conn->host, 0);
        conn->state = conn->lookup ? SslStateResolving : SslStateLookupFailed;
    }
    return 0;
}

int32_t SslConnDisconnect(SslConn* conn)
{
    if (!conn)
        return -1;
    SslConnReset(conn);
    return 0;
}

void SslConnPump(SslConn* conn)
{
    if (!conn)
        return;
    if (conn->state == SslStateResolving && conn->lookup)
    {
        const int32_t done = conn->lookup->Done(conn->lookup);
        if (done != 0)
        {
            const uint32_t found = done > 0 ? conn->lookup->address : 0;
            conn->lookup->Free(conn->lookup);
            conn->lookup = nullptr;
            if (found != 0)
            {
                conn->peer = SockAddress(found, SockPortHost(conn->peer));
                conn->state = SslStateToConnect;
            }
            else
                SslConnFail(conn, SslStateLookupFailed);
        }
    }
    if (conn->state == SslStateToConnect)
    {
        const int32_t result = SockConnect(conn->socket, &conn->peer, sizeof conn->peer);
        if (result < 0)
            SslConnFail(conn, SslStateConnectFailed);
        else
            conn->state = SslStateConnecting;
    }
    if (conn->state == SslStateConnecting)
    {
        const int32_t status = SockQuery(conn->socket, KitCode("stat"), 0, nullptr, 0);
        if (status > 0)
        {
            conn->closed = 0;
            if (!conn->secure)
                conn->state = SslStatePlain;
            else if (!SslConnStartSession(conn))
            {
                ERR_clear_error();
                SslConnFail(conn, SslStateProtocolFailed);
            }
            else
            {
                // Every send is a whole record, or a run of them announced as such: the system
                // holding a record's tail back until the peer acknowledges the last one (which a
                // peer may delay) would only add a wait.
                SockSetting(conn->socket, KitCode("ndly"), 1, nullptr, nullptr);
                conn->state = SslStateHandshake;
            }
        }
        else if (status < 0)
            SslConnFail(conn, SslStateConnectFailed);
    }
    if (conn->state == SslStateHandshake)
        SslConnAdvanceHandshake(conn);
    else if (conn->state == SslStateSecure)
    {
        if (!SslConnFlush(conn) || !SslConnFill(conn))
            conn->closed = 1;
        // The owner pumps instead of sending the rest of a run: what the system holds for it
        // leaves now. Switching the delay off again is the system's way to push.
        if (conn->tls->held && !SslConnOutgoing(conn))
        {
            SockSetting(conn->socket, KitCode("ndly"), 1, nullptr, nullptr);
            conn->tls->held = false;
        }
    }
}

int32_t SslConnSend(SslConn* conn, const void* data, int32_t length)
{
    if (!conn || !data)
        return -1;
    if (length < 0)
        length = static_cast<int32_t>(std::strlen(static_cast<const char*>(data)));
    if (conn->state == SslStatePlain)
        return SockSend(conn->socket, data, length, 0, nullptr, 0);
    if (conn->state != SslStateSecure || conn->tls->broken)
        return -1;
    if (SslConnOutgoing(conn))
    {
        SslConnPump(conn);
        return 0;
    }
    if (length == 0)
        return 0;
    const int32_t take = length < SslRecordData ? length : SslRecordData;
    // A record with more of the same data behind it may wait in the system for the next, so
    // both leave in one segment; the send run's last record pushes everything out.
    conn->tls->more = take < length;
    const int written = SSL_write(conn->tls->ssl, data, take);
    conn->tls->more = false;
    if (written <= 0)
    {
        ERR_clear_error();
        SslConnFail(conn, SslStateProtocolFailed);
        return -1;
    }
    // The engine's write already offered the record to the socket, and what it did not take waits
    // for a later pump; what the peer sent waits in the socket for the next pump or receive, so a
    // stream of sends costs one system send per record and no receive try.
    if (conn->tls->broken)
    {
        conn->closed = 1;
        return -1;
    }
    return written;
}

int32_t SslConnRecv(SslConn* conn, void* buffer, int32_t size)
{
    if (!conn || !buffer || size < 0)
        return -1;
    int32_t result = 0;
    if (conn->state == SslStatePlain)
        result = SockRecv(conn->socket, buffer, size, 0, nullptr, nullptr);
    else if (conn->state == SslStateSecure)
    {
        if (size == 0)
            return 0;
        if (SSL_pending(conn->tls->ssl) == 0)
            SslConnPump(conn);
        if (conn->state != SslStateSecure)
            return -1;
        const int n = SSL_read(conn->tls->ssl, buffer, size);
        if (n > 0)
            result = n;
        else
        {
            const int error = SSL_get_error(conn->tls->ssl, n);
            if (error == SSL_ERROR_ZERO_RETURN)
            {
                conn->closed = 1;
                result = -1;
            }
            else if (error == SSL_ERROR_WANT_READ)
                result = conn->closed ? -1 : 0;
            else
            {
                ERR_clear_error();
                SslConnFail(conn, SslStateProtocolFailed);
                result = -1;
            }
        }
        // Reading can make the engine answer (key updates).
        if (conn->state == SslStateSecure && SslConnOutgoing(conn) && !SslConnFlush(conn))
            conn->closed = 1;
    }
    else
        return -1;
    if (result > 0 && result < size)
        static_cast<char*>(buffer)[result] = 0;
    return result;
}

int32_t SslConnQuery(SslConn* conn, uint32_t selector, void* buffer, int32_t size)
{
    if (!conn)
        return -1;
    switch (selector)
    {
    case KitCode("sock"):
        if (!buffer || size < static_cast<int32_t>(sizeof(KitSocket*)))
            return -1;
        std::memcpy(buffer, &conn->socket, sizeof(KitSocket*));
        return 0;
    case KitCode("vres"):
        return conn->tls ? static_cast<int32_t>(conn->tls->verifyResult) : 0;
    case KitCode("tlsv"):
        return conn->tls && conn->tls->ssl && conn->state == SslStateSecure ? SSL_version(conn->tls->ssl) : -1;
    case KitCode("ciph"):
    {
        if (!conn->tls || !conn->tls->ssl || conn->state != SslStateSecure || !buffer || size <= 0)
            return -1;
        KitCopy(static_cast<char*>(buffer), SSL_get_cipher_name(conn->tls->ssl), size);
        return 0;
    }
    case KitCode("stat"):
        if (conn->state > 4095)
            return -1;
        if (conn->state == SslStateResolving)
            return 0;
        if (!conn->socket)
            return -1;
        {
            const int32_t status = SockQuery(conn->socket, selector, 0, buffer, size);
            if (status > 0 && conn->state != SslStateSecure && conn->state != SslStatePlain)
                return 0;
            return status;
        }
    default:
        if (!conn->socket)
            return -1;
        return SockQuery(conn->socket, selector, 0, buffer, size);
    }
}

int32_t SslConnState(const SslConn* conn)
{
    return conn ? conn->state : -1;
}

int32_t KitRandomBytes(void* buffer, int32_t length)
{
    if (length <= 0)
        return 0;
    return RAND_bytes(static_cast<unsigned char*>(buffer), length) == 1 ? 0 : -1;
}
