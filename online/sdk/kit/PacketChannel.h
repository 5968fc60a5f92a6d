#pragma once
// Whole packets over one plain or TLS connection (SslConn): a 12-byte header of three big-endian
// words, kind, code and the total length with the header, then the body. Output is queued in a
// fixed buffer and the channel connects on demand when something is queued; one incoming packet is
// reassembled at a time. Connection changes reach the owner as pseudo-packets that never travel
// on the wire (kind PacketKindControl, empty body): PacketCodeConnected and PacketCodeDisconnected.
// Single-threaded: the owner's thread calls every operation.
//
// States: 0 created, 2 connecting, 3 connected, 4 idle (no connection).

#include <cstdint>

struct PacketChannel;

constexpr uint32_t PacketKindControl = 0xFFFFFFFFu;
constexpr uint32_t PacketCodeConnected = 0xFFFFFFFFu;
constexpr uint32_t PacketCodeDisconnected = 0xFEFEFEFEu;
constexpr int32_t PacketHeaderSize = 12;
constexpr int32_t PacketStateConnecting = 2;
constexpr int32_t PacketStateConnected = 3;
constexpr int32_t PacketStateIdle = 4;
// A failed or dropped connection is tried again at most this often.
constexpr uint32_t PacketReconnectMilliseconds = 30000;

// The largest packet (header included) is `bufferSize`. Null on failure.
PacketChannel* PacketChannelCreate(int32_t bufferSize);
void PacketChannelDestroy(PacketChannel* channel);
// -1 while a connection exists. Address and port in host order; the host (63 characters) is the
// name a secure connection checks. The secure flag is left as the owner set it.
int32_t PacketChannelConnect(PacketChannel* channel, const char* host, uint32_t address, uint16_t port);
void PacketChannelSecure(PacketChannel* channel, int32_t value);
// Drops the connection and the queued output; no pseudo-packet.
int32_t PacketChannelDisconnect(PacketChannel* channel);
// A negative length sends the text of body with its terminating zero. 0, or -1 when the output
// has no room.
int32_t PacketChannelSend(PacketChannel* channel, uint32_t kind, uint32_t code, const void* body, int32_t length);
// The waiting packet's body length (the body is followed by a zero byte), -1 when none is complete;
// the packet stays.
int32_t PacketChannelPeek(PacketChannel* channel, uint32_t* kind, uint32_t* code, const char** body);
// As peek, then copies at most `size` body bytes and consumes the packet.
int32_t PacketChannelRecv(PacketChannel* channel, uint32_t* kind, uint32_t* code, void* buffer, int32_t size);
void PacketChannelPump(PacketChannel* channel);
// 'addr' 'port' the peer, 'ladr' 'lprt' the local end (host order), 'ibuf' bytes still missing of
// the incoming packet, 'obuf' queued bytes not yet sent, 'secu', 'stat', 'cryp' 0; others go to
// the connection (-1 without one).
int32_t PacketChannelQuery(PacketChannel* channel, uint32_t selector, void* buffer, int32_t size);

// A connected byte stream in place of the channel's own connection, so that the reader can be fed
// bytes without a socket (tests and fuzz targets). `recv` and `send` keep SslConnRecv's and
// SslConnSend's answers (a count, 0 for nothing now, -1 for a broken stream); `close` is called
// once when the channel drops the stream or is destroyed. Queries the connection would answer
// give -1.
struct PacketChannelStream
{
    void* context = nullptr;
    int32_t (*recv)(void* context, void* buffer, int32_t size) = nullptr;
    int32_t (*send)(void* context, const void* data, int32_t length) = nullptr;
    void (*close)(void* context) = nullptr;
};
// The channel becomes connected over `stream` (state 3, the connected pseudo-packet waiting). -1
// while a connection exists or when the stream lacks recv or send; a dropped stream is not
// reconnected (the next send while idle connects to the channel's peer as usual).
int32_t PacketChannelAttach(PacketChannel* channel, const PacketChannelStream& stream);
