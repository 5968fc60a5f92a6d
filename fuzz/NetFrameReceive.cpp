// The network layer's frame receive path: each record of the input becomes a frame from the
// connection's peer, its header fields and payload as the input gives them and its checksum made
// valid, so that it passes the layer's check and reaches the connection: the receive window,
// acknowledgements and resend requests, the sub-record walk, fragment runs, and both kinds of
// decompression. Now and then the clock moves on and the layer runs its update. Whatever comes,
// nothing is read or written past a buffer, and every delivered message fits what was received.
#include "client/GameLayerServices.h"
#include "online/net/CNetFrameStore.h"
#include "online/net/CNetLayer.h"
#include "online/net/NetFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
uint32_t g_frameNow = 1000;

uint32_t FrameClock()
{
    return g_frameNow;
}

class FuzzApplication final : public Client::INetApplication
{
public:
    int32_t HandleNetMessage(int32_t, const uint8_t* data, int32_t length, int32_t) override
    {
        if (length < 0 || (length > 0 && !data) || length > static_cast<int32_t>(CNetLayer::MaxAnnouncedSize) + 16 * 1024 * 1024)
            std::abort();
        volatile uint8_t sink = length > 0 ? data[length - 1] : 0;
        (void)sink;
        return 1;
    }
    void ReturnToMainMenu(int32_t) override {}
    Client::INetLayer* GetNetLayer() const override { return layer; }
    Client::INetLayer* layer = nullptr;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Client::SetTickClock(&FrameClock);
    g_frameNow = 1000;
    FuzzApplication app;
    CNetLayer net(app);
    app.layer = &net;
    net.Initialize();
    const uint32_t peer = 0x7F000001u;
    const int32_t index = net.AddAddress(1, &peer, 0, 9);
    int32_t key = -1;
    net.OpenConnection(index, index, &key);

    size_t at = 0;
    std::vector<uint8_t> frame;
    while (at + 9 <= size)
    {
        // Length, flags, fragment count, sequence and acknowledgement, then the payload.
        const size_t length = (static_cast<size_t>(data[at]) | (static_cast<size_t>(data[at + 1]) << 8)) % 949;
        const uint8_t flags = data[at + 2];
        frame.assign(NetFrame::HeaderBytes, 0);
        frame[NetFrame::FlagsOffset] = flags;
        frame[NetFrame::CountOffset] = data[at + 3];
        frame[NetFrame::CountOffset + 1] = data[at + 4];
        frame[NetFrame::SequenceOffset] = data[at + 5];
        frame[NetFrame::SequenceOffset + 1] = data[at + 6];
        frame[NetFrame::AckOffset] = data[at + 7];
        frame[NetFrame::AckOffset + 1] = data[at + 8];
        at += 9;
        const size_t payload = size - at < length ? size - at : length;
        frame.insert(frame.end(), data + at, data + at + payload);
        at += payload;
        // The sub-record length: the payload's, or the input's own when it says so.
        const uint16_t recordLength = (flags & 0x80) && payload >= 2 ? NetFrame::Read16(frame.data() + 12) : static_cast<uint16_t>(payload);
        NetFrame::Write16(frame.data() + NetFrame::LengthOffset, recordLength);
        CNetLayer::StampChecksum(frame.data(), static_cast<int32_t>(frame.size()));
        frame[0] = NetFrame::Marker;
        net.InjectDatagram(frame.data(), static_cast<int32_t>(frame.size()));
        net.ProcessIncoming(1);
        if ((flags & 0x30) == 0x30)
        {
            g_frameNow += 1000u * (flags & 0x0F);
            net.Update((flags & 0x40) ? CNetLayer::HostRole : CNetLayer::ClientRole);
        }
        if (net.GetFrameStore()->GetFramesInUse() > 16384)
            std::abort();
    }
    net.Shutdown();
    Client::SetTickClock(nullptr);
    return 0;
}
