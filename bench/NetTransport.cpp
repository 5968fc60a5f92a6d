// The network layer's frame transport beside its baselines in the same run: the frame checksum of
// 1,000,000 frames of 960 bytes beside zlib's crc32 of the same bytes; 10,000 messages of 64 B,
// 600 B and 4 KB sent by one layer and delivered by another over loopback (frames, windows,
// acknowledgements, packing, fragments and compression) beside the plain work of the same
// bytes: each message sent with sendto and read with recvfrom as one datagram, plus compress2 and
// uncompress of it where the layer compresses (from 128 bytes), or the same through one kept
// deflate and inflate stream, the layer's own form for these messages. The table after the run
// gives the checksum's ratio and each size's ratio to the sums of its baselines.
#include "bench/FigureReporter.h"
#include "bench/LoopbackDatagrams.h"
#include "online/net/CNetLayer.h"
#include "online/net/NetFrame.h"
#include "tests/support/ProgramThreadManager.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int32_t TransportFrames = 1000000;
constexpr int32_t TransportFrameSet = 1000;
constexpr int32_t TransportMessages = 10000;

const std::vector<uint8_t>& TransportFrameBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(static_cast<size_t>(TransportFrameSet) * NetFrame::FrameBytes);
        uint32_t x = 12345;
        for (uint8_t& v : b)
        {
            x = x * 1103515245u + 12345u;
            v = static_cast<uint8_t>(x >> 16);
        }
        return b;
    }();
    return bytes;
}

// Sums `checksum` of the 1,000,000 frames (the set of 1,000 over and over), from byte 3 on.
template <class Checksum>
void ChecksumEveryFrame(benchmark::State& state, Checksum checksum)
{
    const std::vector<uint8_t>& bytes = TransportFrameBytes();
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int32_t i = 0; i < TransportFrames; ++i)
        {
            const uint8_t* frame = bytes.data() + static_cast<size_t>(i % TransportFrameSet) * NetFrame::FrameBytes;
            sum += checksum(frame + NetFrame::SequenceOffset, NetFrame::FrameBytes - NetFrame::SequenceOffset);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FrameChecksum(benchmark::State& state)
{
    ChecksumEveryFrame(state, [](const uint8_t* p, uint32_t n) { return NetFrame::Checksum(p, n); });
}

void BM_ZlibCrc32(benchmark::State& state)
{
    ChecksumEveryFrame(state, [](const uint8_t* p, uint32_t n) { return crc32(0, p, n); });
}

// Text-like messages of one size, different from one another, that compress as game data does.
std::vector<std::vector<uint8_t>> TransportMessageSet(size_t size)
{
    static const char words[] = "creature area party item quest journal plot waypoint dialog ";
    std::vector<std::vector<uint8_t>> out(64);
    for (size_t m = 0; m < out.size(); ++m)
    {
        out[m].resize(size);
        for (size_t i = 0; i < size; ++i)
            out[m][i] = static_cast<uint8_t>(words[(i * 3 + m * 7 + i / 11) % (sizeof words - 1)]);
    }
    return out;
}

class Receiver final : public Client::INetApplication
{
public:
    int32_t HandleNetMessage(int32_t, const uint8_t*, int32_t, int32_t unconnected) override
    {
        if (!unconnected)
            ++delivered;
        return 1;
    }
    void ReturnToMainMenu(int32_t) override {}
    Client::INetLayer* GetNetLayer() const override { return layer; }
    int64_t delivered = 0;
    Client::INetLayer* layer = nullptr;
};

void BM_LayerToLayer(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<std::vector<uint8_t>> messages = TransportMessageSet(size);
    QmTest::ProgramThreadManager threads(2);
    Receiver appA;
    Receiver appB;
    CNetLayer a(appA);
    CNetLayer b(appB);
    appA.layer = &a;
    appB.layer = &b;
    a.Initialize();
    b.Initialize();
    a.OpenUDP(1, 0, 0, 0);
    b.OpenUDP(1, 0, 0, 0);
    const uint32_t loopback = 0x7F000001u;
    int32_t keyA = -1;
    int32_t keyB = -1;
    const int32_t toB = a.AddAddress(1, &loopback, 0, static_cast<uint16_t>(b.GetLocalPort()));
    const int32_t toA = b.AddAddress(1, &loopback, 0, static_cast<uint16_t>(a.GetLocalPort()));
    a.OpenConnection(toB, toB, &keyA);
    b.OpenConnection(toA, toA, &keyB);
    for (auto _ : state)
    {
        const int64_t start = appB.delivered;
        int64_t sent = 0;
        while (appB.delivered - start < TransportMessages)
        {
            // A few messages ahead of delivery, so that the frame store never fills.
            while (sent < TransportMessages && sent - (appB.delivered - start) < 32)
            {
                const std::vector<uint8_t>& m = messages[static_cast<size_t>(sent) % messages.size()];
                a.SendMessage(keyA, m.data(), static_cast<int32_t>(m.size()), 0);
                ++sent;
            }
            a.Update(CNetLayer::HostRole);
            b.Update(CNetLayer::ClientRole);
            a.ProcessIncoming(1);
            b.ProcessIncoming(1);
            std::this_thread::yield();
        }
    }
    a.Shutdown();
    b.Shutdown();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TransportMessages);
}

void BM_RawDatagrams(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<std::vector<uint8_t>> messages = TransportMessageSet(size);
    const int receiver = BenchSupport::LoopbackDatagramSocket();
    const uint16_t port = BenchSupport::LocalPort(receiver);
    const int sender = BenchSupport::LoopbackDatagramSocket();
    std::vector<uint8_t> buffer(size + 64);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < TransportMessages; ++i)
        {
            const std::vector<uint8_t>& m = messages[static_cast<size_t>(i) % messages.size()];
            BenchSupport::SendLoopbackDatagram(sender, port, m.data(), m.size());
            benchmark::DoNotOptimize(::recv(receiver, buffer.data(), buffer.size(), 0));
        }
    }
    ::close(sender);
    ::close(receiver);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TransportMessages);
}

void BM_CompressAndUncompress(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<std::vector<uint8_t>> messages = TransportMessageSet(size);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(size)));
    std::vector<uint8_t> unpacked(size);
    for (auto _ : state)
    {
        // The layer leaves messages below 128 bytes as they are.
        if (size < static_cast<size_t>(CNetLayer::UncompressedBelow))
            continue;
        for (int32_t i = 0; i < TransportMessages; ++i)
        {
            const std::vector<uint8_t>& m = messages[static_cast<size_t>(i) % messages.size()];
            uLongf packedSize = static_cast<uLongf>(packed.size());
            compress2(packed.data(), &packedSize, m.data(), static_cast<uLong>(m.size()), CNetLayer::CompressionLevel);
            uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
            uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize);
            benchmark::DoNotOptimize(unpacked.data());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TransportMessages);
}

// The layer's own form for high-priority messages to one connection: one deflate and one inflate
// stream kept across the messages, each message ended with a sync flush.
void BM_StreamDeflateAndInflate(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<std::vector<uint8_t>> messages = TransportMessageSet(size);
    z_stream deflating = {};
    z_stream inflating = {};
    deflateInit(&deflating, CNetLayer::CompressionLevel);
    inflateInit(&inflating);
    std::vector<uint8_t> packed(deflateBound(&deflating, static_cast<uLong>(size)) + 16);
    std::vector<uint8_t> unpacked(size);
    for (auto _ : state)
    {
        if (size < static_cast<size_t>(CNetLayer::UncompressedBelow))
            continue;
        for (int32_t i = 0; i < TransportMessages; ++i)
        {
            const std::vector<uint8_t>& m = messages[static_cast<size_t>(i) % messages.size()];
            deflating.next_in = const_cast<Bytef*>(m.data());
            deflating.avail_in = static_cast<uInt>(m.size());
            deflating.next_out = packed.data();
            deflating.avail_out = static_cast<uInt>(packed.size());
            deflate(&deflating, Z_SYNC_FLUSH);
            inflating.next_in = packed.data();
            inflating.avail_in = static_cast<uInt>(packed.size() - deflating.avail_out);
            inflating.next_out = unpacked.data();
            inflating.avail_out = static_cast<uInt>(unpacked.size());
            inflate(&inflating, Z_SYNC_FLUSH);
            benchmark::DoNotOptimize(unpacked.data());
        }
    }
    deflateEnd(&deflating);
    inflateEnd(&inflating);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TransportMessages);
}

// The checksum's pair, and each message size beside the sum of its two baselines.
class TransportReporter final : public BenchSupport::PairReporter
{
public:
    TransportReporter() : PairReporter({{"BM_FrameChecksum", "BM_ZlibCrc32"}}) {}

    void PrintTable() const override
    {
        PairReporter::PrintTable();
        for (const char* size : {"64", "600", "4096"})
        {
            const auto ours = m_real.find(std::string("BM_LayerToLayer/") + size + "/real_time");
            const auto raw = m_real.find(std::string("BM_RawDatagrams/") + size + "/real_time");
            const auto zlib = m_real.find(std::string("BM_CompressAndUncompress/") + size + "/real_time");
            const auto streams = m_real.find(std::string("BM_StreamDeflateAndInflate/") + size + "/real_time");
            if (ours == m_real.end() || raw == m_real.end() || zlib == m_real.end() || streams == m_real.end())
                continue;
            std::printf("BM_LayerToLayer/%s %.2f ms against BM_RawDatagrams %.2f ms + BM_CompressAndUncompress %.2f ms: %.2fx;"
                        " + BM_StreamDeflateAndInflate %.2f ms: %.2fx\n",
                        size, ours->second, raw->second, zlib->second, ours->second / (raw->second + zlib->second),
                        streams->second, ours->second / (raw->second + streams->second));
        }
    }

protected:
    void OnFigure(const Run& run) override
    {
        PairReporter::OnFigure(run);
        m_real[run.run_name.str()] = run.GetAdjustedRealTime();
    }

private:
    std::map<std::string, double> m_real;
};
}

BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameChecksum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDatagrams)->Arg(64)->Arg(600)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressAndUncompress)->Arg(64)->Arg(600)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamDeflateAndInflate)->Arg(64)->Arg(600)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerToLayer)->Arg(64)->Arg(600)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    TransportReporter reporter;
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
