#include "online/sdk/kit/PacketChannel.h"

#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/SslConn.h"

#include <cstring>
#include <new>

namespace
{
constexpr uint32_t PacketChannelTag = KitCode("pchn");
}

struct PacketChannel
{
    SslConn* conn = nullptr;
    PacketChannelStream stream; // in use when stream.recv is set
    void* group = nullptr;
    KitSockAddr peer;
    uint32_t localAddress = 0;
    uint16_t localPort = 0;
    char host[64] = {};
    int32_t state = 0;
    uint32_t nextConnect = 0;
    bool connectNow = true;
    int32_t bufferSize = 0;
    int32_t outFill = 0;
    int32_t outSent = 0;
    int32_t inExpected = 0;
    int32_t inHave = 0;
    int32_t headerHave = 0;
    int32_t secure = 0;
    uint8_t* input = nullptr;  // bufferSize + 1
    uint8_t* output = nullptr; // bufferSize
    uint8_t header[PacketHeaderSize] = {};
};

namespace
{
uint32_t PacketChannelWord(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void PacketChannelPutWord(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

void PacketChannelClearInput(PacketChannel* channel)
{
    channel->inExpected = 0;
    channel->inHave = 0;
    channel->headerHave = 0;
}

bool PacketChannelComplete(const PacketChannel* channel)
{
    return channel->inExpected > 0 && channel->inHave == channel->inExpected;
}

void PacketChannelPlacePseudo(PacketChannel* channel, uint32_t code)
{
    PacketChannelPutWord(channel->input, PacketKindControl);
    PacketChannelPutWord(channel->input + 4, code);
    PacketChannelPutWord(channel->input + 8, PacketHeaderSize);
    channel->input[PacketHeaderSize] = 0;
    channel->inExpected = channel->inHave = PacketHeaderSize;
    channel->headerHave = 0;
}

bool PacketChannelLinked(const PacketChannel* channel)
{
    return channel->conn || channel->stream.recv;
}

int32_t PacketChannelLinkRecv(PacketChannel* channel, void* buffer, int32_t size)
{
    if (channel->stream.recv)
        return channel->stream.recv(channel->stream.context, buffer, size);
    return SslConnRecv(channel->conn, buffer, size);
}

int32_t PacketChannelLinkSend(PacketChannel* channel, const void* data, int32_t length)
{
    if (channel->stream.recv)
        return channel->stream.send(channel->stream.context, data, length);
    return SslConnSend(channel->conn, data, length);
}

void PacketChannelDrop(PacketChannel* channel)
{
    SslConnDestroy(channel->conn);
    channel->conn = nullptr;
    if (channel->stream.recv)
    {
        const PacketChannelStream stream = channel->stream;
        channel->stream = PacketChannelStream{};
        if (stream.close)
            stream.close(stream.context);
    }
}

void PacketChannelNoticeDrop(PacketChannel* channel)
{
    if (channel->state == PacketStateConnected && !PacketChannelLinked(channel))
    {
        PacketChannelPlacePseudo(channel, PacketCodeDisconnected);
        channel->state = PacketStateIdle;
    }
}

void PacketChannelConnectStep(PacketChannel* channel)
{
    const uint32_t now = KitTick();
    if (channel->connectNow || static_cast<int32_t>(now - channel->nextConnect) >= 0)
    {
        PacketChannelDrop(channel);
        KitMemGroupPush(channel->group);
        channel->conn = SslConnCreate();
        KitMemGroupPop();
        if (channel->conn)
            SslConnConnect(channel->conn, channel->secure, channel->host, SockAddressHost(channel->peer),
                           SockPortHost(channel->peer));
        channel->nextConnect = now + PacketReconnectMilliseconds;
        channel->connectNow = false;
    }
    if (!channel->conn)
        return;
    SslConnPump(channel->conn);
    const int32_t status = SslConnQuery(channel->conn, KitCode("stat"), nullptr, 0);
    if (status < 0)
    {
        PacketChannelDisconnect(channel);
        return;
    }
    if (status == 0)
        return;
    KitSockAddr address;
    if (SockAddressHost(channel->peer) == 0 &&
        SslConnQuery(channel->conn, KitCode("peer"), &address, sizeof address) == 0)
        channel->peer = address;
    if (SslConnQuery(channel->conn, KitCode("bind"), &address, sizeof address) == 0)
    {
        channel->localAddress = SockAddressHost(address);
        channel->localPort = SockPortHost(address);
    }
    channel->state = PacketStateConnected;
    PacketChannelPlacePseudo(channel, PacketCodeConnected);
}

// Sends what the output still holds; false when the connection broke (it is dropped).
bool PacketChannelSendOutput(PacketChannel* channel)
{
    while (channel->outSent < channel->outFill)
    {
        const int32_t n = PacketChannelLinkSend(channel, channel->output + channel->outSent,
                                                channel->outFill - channel->outSent);
        if (n < 0)
        {
            PacketChannelDrop(channel);
            return false;
        }
        if (n == 0)
            break;
        channel->outSent += n;
    }
    if (channel->outSent == channel->outFill)
        channel->outFill = channel->outSent = 0;
    return true;
}

// Reads towards the one incoming packet; nothing more is read while a complete one waits.
void PacketChannelReceive(PacketChannel* channel)
{
    while (channel->inExpected == 0)
    {
        const int32_t n = PacketChannelLinkRecv(channel, channel->header + channel->headerHave,
                                                PacketHeaderSize - channel->headerHave);
        if (n < 0)
        {
            PacketChannelDrop(channel);
            return;
        }
        if (n == 0)
            return;
        channel->headerHave += n;
        if (channel->headerHave < PacketHeaderSize)
            continue;
        const uint32_t length = PacketChannelWord(channel->header + 8);
        if (length < static_cast<uint32_t>(PacketHeaderSize) || length > static_cast<uint32_t>(channel->bufferSize))
        {
            // An impossible length: nothing after it can be framed, so the connection goes.
            PacketChannelClearInput(channel);
            PacketChannelDrop(channel);
            return;
        }
        std::memcpy(channel->input, channel->header, PacketHeaderSize);
        channel->inExpected = static_cast<int32_t>(length);
        channel->inHave = PacketHeaderSize;
        channel->headerHave = 0;
    }
    while (channel->inHave < channel->inExpected)
    {
        const int32_t n = PacketChannelLinkRecv(channel, channel->input + channel->inHave,
                                                channel->inExpected - channel->inHave);
        if (n < 0)
        {
            PacketChannelClearInput(channel);
            PacketChannelDrop(channel);
            return;
        }
        if (n == 0)
            return;
        channel->inHave += n;
    }
    channel->input[channel->inExpected] = 0;
}
}

PacketChannel* PacketChannelCreate(int32_t bufferSize)
{
    if (bufferSize < PacketHeaderSize)
        return nullptr;
    const size_t size = sizeof(PacketChannel) + 2 * static_cast<size_t>(bufferSize) + 1;
    void* memory = KitAlloc(PacketChannelTag, size);
    if (!memory)
        return nullptr;
    PacketChannel* channel = new (memory) PacketChannel;
    channel->group = KitMemGroupCurrent();
    channel->bufferSize = bufferSize;
    channel->input = reinterpret_cast<uint8_t*>(channel + 1);
    channel->output = channel->input + bufferSize + 1;
    return channel;
}

void PacketChannelDestroy(PacketChannel* channel)
{
    if (!channel)
        return;
    PacketChannelDrop(channel);
    channel->~PacketChannel();
    KitFree(PacketChannelTag, channel);
}

int32_t PacketChannelConnect(PacketChannel* channel, const char* host, uint32_t address, uint16_t port)
{
    if (!channel || PacketChannelLinked(channel))
        return -1;
    PacketChannelClearInput(channel);
    channel->peer = SockAddress(address, port);
    KitCopy(channel->host, host ? host : "", sizeof channel->host);
    channel->state = PacketStateConnecting;
    channel->connectNow = true;
    return 0;
}

void PacketChannelSecure(PacketChannel* channel, int32_t value)
{
    if (channel)
        channel->secure = value == 1 ? 1 : 0;
}

int32_t PacketChannelDisconnect(PacketChannel* channel)
{
    if (!channel)
        return -1;
    PacketChannelDrop(channel);
    channel->outFill = channel->outSent = 0;
    channel->state = PacketStateIdle;
    return 0;
}

void PacketChannelPump(PacketChannel* channel)
{
    if (!channel)
        return;
    PacketChannelNoticeDrop(channel);
    if (channel->state == PacketStateIdle && channel->outFill > 0)
    {
        channel->state = PacketStateConnecting;
        channel->connectNow = true;
    }
    if (channel->state == PacketStateConnecting)
        PacketChannelConnectStep(channel);
    if (channel->state == PacketStateConnected && PacketChannelLinked(channel))
    {
        if (channel->conn)
            SslConnPump(channel->conn);
        if (PacketChannelSendOutput(channel) && !PacketChannelComplete(channel))
            PacketChannelReceive(channel);
    }
    PacketChannelNoticeDrop(channel);
}

int32_t PacketChannelSend(PacketChannel* channel, uint32_t kind, uint32_t code, const void* body, int32_t length)
{
    if (!channel)
        return -1;
    PacketChannelPump(channel);
    if (length < 0)
        length = body ? static_cast<int32_t>(std::strlen(static_cast<const char*>(body))) + 1 : 0;
    if (length > channel->bufferSize - PacketHeaderSize)
        return -1;
    // Packets that have left completely make room at the front.
    int32_t done = 0;
    while (done + PacketHeaderSize <= channel->outSent)
    {
        const int32_t size = static_cast<int32_t>(PacketChannelWord(channel->output + done + 8));
        if (size < PacketHeaderSize || done + size > channel->outSent)
            break;
        done += size;
    }
    if (done > 0)
    {
        std::memmove(channel->output, channel->output + done, static_cast<size_t>(channel->outFill - done));
        channel->outFill -= done;
        channel->outSent -= done;
    }
    const int32_t total = length + PacketHeaderSize;
    if (channel->bufferSize - channel->outFill < total)
        return -1;
    uint8_t* at = channel->output + channel->outFill;
    PacketChannelPutWord(at, kind);
    PacketChannelPutWord(at + 4, code);
    PacketChannelPutWord(at + 8, static_cast<uint32_t>(total));
    if (length > 0)
        std::memcpy(at + PacketHeaderSize, body, static_cast<size_t>(length));
    channel->outFill += total;
    PacketChannelPump(channel);
    return 0;
}

int32_t PacketChannelPeek(PacketChannel* channel, uint32_t* kind, uint32_t* code, const char** body)
{
    if (!channel)
        return -1;
    if (!PacketChannelComplete(channel) && (kind || code || body))
        PacketChannelPump(channel);
    if (!PacketChannelComplete(channel))
        return -1;
    if (kind)
        *kind = PacketChannelWord(channel->input);
    if (code)
        *code = PacketChannelWord(channel->input + 4);
    if (body)
        *body = reinterpret_cast<const char*>(channel->input + PacketHeaderSize);
    return channel->inExpected - PacketHeaderSize;
}

int32_t PacketChannelRecv(PacketChannel* channel, uint32_t* kind, uint32_t* code, void* buffer, int32_t size)
{
    if (!channel)
        return -1;
    if (!PacketChannelComplete(channel))
        PacketChannelPump(channel);
    const char* body = nullptr;
    const int32_t length = PacketChannelPeek(channel, kind, code, &body);
    if (length < 0)
        return -1;
    if (buffer && size > 0)
        std::memcpy(buffer, body, static_cast<size_t>(length < size ? length : size));
    PacketChannelClearInput(channel);
    return length;
}

int32_t PacketChannelAttach(PacketChannel* channel, const PacketChannelStream& stream)
{
    if (!channel || PacketChannelLinked(channel) || !stream.recv || !stream.send)
        return -1;
    channel->stream = stream;
    channel->connectNow = false;
    channel->state = PacketStateConnected;
    PacketChannelPlacePseudo(channel, PacketCodeConnected);
    return 0;
}

int32_t PacketChannelQuery(PacketChannel* channel, uint32_t selector, void* buffer, int32_t size)
{
    if (!channel)
        return -1;
    switch (selector)
    {
    case KitCode("addr"):
        return static_cast<int32_t>(SockAddressHost(channel->peer));
    case KitCode("port"):
        return SockPortHost(channel->peer);
    case KitCode("ladr"):
        return static_cast<int32_t>(channel->localAddress);
    case KitCode("lprt"):
        return channel->localPort;
    case KitCode("ibuf"):
        return channel->inExpected > 0 ? channel->inExpected - channel->inHave : 0;
    case KitCode("obuf"):
        return channel->outFill - channel->outSent;
    case KitCode("secu"):
        return channel->secure;
    case KitCode("stat"):
        return channel->state;
    case KitCode("cryp"):
        return 0;
    default:
        return channel->conn ? SslConnQuery(channel->conn, selector, buffer, size) : -1;
    }
}
