// Feeds a peer's byte stream to the packet channel's reader through a stream of our own, cut into
// reads of varying sizes (with reads that bring nothing), and compares every packet the owner
// receives with a plain framing of the same bytes: the bodies exactly, an impossible length or the
// stream's end as the disconnected pseudo-packet, and nothing read past a packet still waiting.
#include "online/sdk/kit/PacketChannel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int32_t PacketChannelReadBuffer = 160;

struct PacketChannelReadStream
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    uint32_t seed = 0;
    int32_t closes = 0;
};

int32_t PacketChannelReadRecv(void* context, void* buffer, int32_t size)
{
    auto* s = static_cast<PacketChannelReadStream*>(context);
    if (s->at == s->size)
        return -1;
    s->seed = s->seed * 1103515245u + 12345u;
    const uint32_t pick = (s->seed >> 16) % 19;
    if (pick == 0)
        return 0;
    size_t n = pick;
    n = n < static_cast<size_t>(size) ? n : static_cast<size_t>(size);
    n = n < s->size - s->at ? n : s->size - s->at;
    std::memcpy(buffer, s->data + s->at, n);
    s->at += n;
    return static_cast<int32_t>(n);
}

int32_t PacketChannelReadSend(void*, const void*, int32_t length)
{
    return length;
}

void PacketChannelReadClose(void* context)
{
    ++static_cast<PacketChannelReadStream*>(context)->closes;
}

uint32_t PacketChannelReadWord(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

struct PacketChannelReadPacket
{
    uint32_t kind;
    uint32_t code;
    std::string body;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    PacketChannelReadStream stream;
    stream.seed = data[0];
    stream.data = data + 1;
    stream.size = size - 1;

    // What the peer's bytes frame to: whole packets up to an impossible length or the end.
    std::vector<PacketChannelReadPacket> expected;
    for (size_t at = 0; stream.size - at >= 12;)
    {
        const uint32_t length = PacketChannelReadWord(stream.data + at + 8);
        if (length < 12 || length > static_cast<uint32_t>(PacketChannelReadBuffer) || stream.size - at < length)
            break;
        expected.push_back({PacketChannelReadWord(stream.data + at), PacketChannelReadWord(stream.data + at + 4),
                            std::string(reinterpret_cast<const char*>(stream.data + at + 12), length - 12)});
        at += length;
    }

    PacketChannel* channel = PacketChannelCreate(PacketChannelReadBuffer);
    if (!channel)
        std::abort();
    PacketChannelStream fake;
    fake.context = &stream;
    fake.recv = PacketChannelReadRecv;
    fake.send = PacketChannelReadSend;
    fake.close = PacketChannelReadClose;
    if (PacketChannelAttach(channel, fake) != 0)
        std::abort();

    uint32_t kind = 0;
    uint32_t code = 0;
    char body[PacketChannelReadBuffer];
    if (PacketChannelRecv(channel, &kind, &code, body, sizeof body) != 0 || kind != PacketKindControl ||
        code != PacketCodeConnected)
        std::abort();
    size_t received = 0;
    bool disconnected = false;
    for (size_t pumps = 0; !disconnected && pumps < 4 * stream.size + 64; ++pumps)
    {
        const int32_t missing = PacketChannelQuery(channel, 0x69627566u /* 'ibuf' */, nullptr, 0);
        if (missing < 0 || missing > PacketChannelReadBuffer)
            std::abort();
        const int32_t length = PacketChannelRecv(channel, &kind, &code, body, sizeof body);
        if (length < 0)
            continue;
        if (kind == PacketKindControl && code == PacketCodeDisconnected && length == 0 &&
            received == expected.size())
        {
            disconnected = true;
            break;
        }
        if (received == expected.size())
            std::abort(); // a packet the bytes do not hold
        const PacketChannelReadPacket& want = expected[received++];
        if (kind != want.kind || code != want.code || length != static_cast<int32_t>(want.body.size()) ||
            std::memcmp(body, want.body.data(), want.body.size()) != 0)
            std::abort();
    }
    // Every stream ends (its bytes run out or its framing breaks), so the owner always hears it.
    if (!disconnected || stream.closes != 1)
        std::abort();
    PacketChannelDestroy(channel);
    if (stream.closes != 1)
        std::abort();
    return 0;
}
