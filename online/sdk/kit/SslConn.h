#pragma once
// The kit's stream connection: a plain TCP connection or a TLS client connection (TLS 1.2 or
// newer, the server's chain, dates and host name checked), chosen per connect. The bytes move
// between the kit socket (so the address map, the loopback guard and the fault hooks apply) and
// two memory buffers of the TLS engine, which never touches a descriptor itself. Everything
// advances in SslConnPump; no call blocks. Single-threaded per connection.
//
// States: 0 idle, 1 resolving the host, 2 to connect, 3 connecting, 20 handshake running,
// 30 secure, 31 plain; failures 4097 look-up failed, 4098 connect failed, 4099 certificate
// rejected (chain, dates or host name), 4100 any other handshake or protocol failure, or an alert
// other than the peer's orderly close.

#include <cstdint>
#include <string>

struct SslConn;

constexpr int32_t SslStateIdle = 0;
constexpr int32_t SslStateResolving = 1;
constexpr int32_t SslStateToConnect = 2;
constexpr int32_t SslStateConnecting = 3;
constexpr int32_t SslStateHandshake = 20;
constexpr int32_t SslStateSecure = 30;
constexpr int32_t SslStatePlain = 31;
constexpr int32_t SslStateLookupFailed = 4097;
constexpr int32_t SslStateConnectFailed = 4098;
constexpr int32_t SslStateCertificateRejected = 4099;
constexpr int32_t SslStateProtocolFailed = 4100;
// Application data leaves in records of at most this many bytes, one record at a time.
constexpr int32_t SslRecordData = 16000;

// Process-wide trust and protocol settings, from the options; every later secure connect uses
// them. The host name is never one of them: each connect's own host text is sent as SNI and
// checked against the server's certificate.
struct SslSettings
{
    std::string caFile;
    std::string caDirectory;
    bool systemTrust = true;
    // 0x0303 TLS 1.2, 0x0304 TLS 1.3; anything older is raised to TLS 1.2.
    int32_t minimumVersion = 0x0303;
};
// 0, or -1 when the settings cannot be applied (a CA file or directory that does not load); the
// earlier settings then stay.
int32_t SslConfigure(const SslSettings& settings);

// Null on failure.
SslConn* SslConnCreate();
void SslConnDestroy(SslConn* conn);
// `text` is "host" or "host:port"; a dotted host is the address, else a non-zero `address` (host
// order) is used, else the host is looked up. A secure connection checks the server's certificate
// against that host text, also when `address` takes it elsewhere. 0, -8 when the secure state cannot be made, -9 when
// no socket can be opened.
int32_t SslConnConnect(SslConn* conn, int32_t secure, const char* text, uint32_t address, uint16_t port);
int32_t SslConnDisconnect(SslConn* conn);
void SslConnPump(SslConn* conn);
// A negative length is the text length of data. Secure: 0 while the previous record is still
// leaving, else up to SslRecordData bytes taken; -1 once a send has broken the socket. Plain: the
// socket's send. Other states -1.
int32_t SslConnSend(SslConn* conn, const void* data, int32_t length);
// The count; 0 nothing yet; -1 once the peer has closed and everything buffered is read, or in a
// state without a connection. A short read writes a zero byte after the data.
int32_t SslConnRecv(SslConn* conn, void* buffer, int32_t size);
// 'sock' the socket reference (pointer-sized buffer); 'stat' -1 in a failure state, 0 while
// resolving or handshaking, else the socket's answer; 'vres' the certificate verify result
// (0 accepted); 'tlsv' the negotiated version (0x0303, 0x0304); 'ciph' the cipher name into the
// buffer. Other selectors are the socket layer's queries; -1 without a socket.
int32_t SslConnQuery(SslConn* conn, uint32_t selector, void* buffer, int32_t size);
int32_t SslConnState(const SslConn* conn);

// Cryptographically strong random bytes: 0, or -1 when the system generator fails.
int32_t KitRandomBytes(void* buffer, int32_t length);
