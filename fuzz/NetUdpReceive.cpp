// The network layer's UDP receive path from the datagram on: each record of the input is a
// datagram from a sender (address, port, bytes, and whether the socket cut it) taken as the
// receive task takes it, or a pass of the update thread over the incoming store, or the table's
// expiry on a clock that moves on. Whatever comes, a stored datagram is whole and at most a frame,
// its tag names a sender in the table, and the table never passes its cap.
#include "client/GameLayerServices.h"
#include "online/net/CNetLayer.h"
#include "online/net/CNetSocketLayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
uint32_t g_fuzzNow = 0;

uint32_t FuzzClock()
{
    return g_fuzzNow;
}

struct FuzzReader
{
    const uint8_t* p;
    size_t left;

    bool Take(void* out, size_t n)
    {
        if (left < n)
            return false;
        auto* bytes = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = p[i];
        p += n;
        left -= n;
        return true;
    }
};

void DrainIncoming(CNetSocketLayer& layer)
{
    layer.BeginIncoming();
    int32_t sender = 0;
    const uint8_t* data = nullptr;
    int32_t length = 0;
    while (layer.NextIncoming(sender, data, length))
    {
        if (length < 0 || length > CNetSocketLayer::DatagramBytes || !data)
            std::abort();
        if (sender < 0 || sender >= layer.GetAddressCapacity())
            std::abort();
        volatile uint8_t sink = length > 0 ? data[length - 1] : 0;
        (void)sink;
        layer.ReleaseIncoming();
    }
    layer.EndIncoming();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Client::SetTickClock(&FuzzClock);
    g_fuzzNow = 0;
    CNetLayer owner;
    CNetSocketLayer layer(owner);
    FuzzReader in{data, size};
    uint8_t datagram[2048];
    uint8_t op = 0;
    while (in.Take(&op, 1))
    {
        switch (op % 4)
        {
        case 0:
        case 1:
        {
            // A datagram: the sender's address varies in its low byte and port only, so that
            // senders repeat; a length beyond the buffer stands for a datagram the socket cut.
            uint8_t header[5] = {};
            if (!in.Take(header, sizeof header))
                break;
            const uint32_t address = 0x0A000000u | (static_cast<uint32_t>(op >> 2) << 8) | header[0];
            const uint16_t port = static_cast<uint16_t>(header[1] | (header[2] << 8));
            size_t length = static_cast<size_t>(header[3] | (header[4] << 8)) % 1100;
            const bool cut = length > static_cast<size_t>(CNetSocketLayer::DatagramBytes);
            const size_t read = cut ? CNetSocketLayer::DatagramBytes : length;
            const size_t available = in.left < read ? in.left : read;
            in.Take(datagram, available);
            layer.TakeDatagram(datagram, static_cast<int32_t>(available), cut, Sockets::Address{address, port});
            break;
        }
        case 2:
            DrainIncoming(layer);
            break;
        case 3:
        {
            uint8_t step = 0;
            in.Take(&step, 1);
            g_fuzzNow += static_cast<uint32_t>(step) * 500u;
            layer.SetKeepFlag(step % 16, step & 1);
            layer.ExpireAddresses(30);
            break;
        }
        }
        if (layer.GetAddressCapacity() > CNetSocketLayer::MaxAddressCapacity)
            std::abort();
    }
    DrainIncoming(layer);
    Client::SetTickClock(nullptr);
    return 0;
}
