// The network layer's frame store and UDP receive path beside their baselines in the same run:
// the allocate, store and release cycle of 960-byte frames with 16 in flight beside malloc(960),
// a copy and free; a walk over 1000 frames in use beside a walk over a vector of 1000 pointers;
// 10,000 loopback datagrams read by the receive task into the incoming store beside one thread
// reading the same kind of socket pair with recvfrom. The table after the run gives each ratio.
#include "bench/FigureReporter.h"
#include "bench/LoopbackDatagrams.h"
#include "online/net/CNetFrameStore.h"
#include "online/net/CNetLayer.h"
#include "online/net/CNetSocketLayer.h"
#include "tests/support/ProgramThreadManager.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Measures frame storage, frame iteration and datagram delivery, each as a pair of functions doing
// like work, one through the network classes and one with plain means. The storage pair keeps a
// ring of live frames and replaces the oldest at each step. The walking pair fills its container
// before timing and then only reads. The receive pair moves equal numbers of equally sized
// datagrams, and main matches the results by function name.
constexpr int32_t NetBenchInFlight = 16;
constexpr int32_t NetBenchWalked = 1000;
constexpr int32_t NetBenchDatagrams = 10000;
constexpr int32_t NetBenchDatagramBytes = 600;

// Built once on first use and shared by the storage and walking benchmarks. Each byte is its index
// times 7, cut to eight bits: index 37 gives 259, stored as 3, and byte 0 is 0.
const std::vector<uint8_t>& NetBenchFrame()
{
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> f(CNetFramePage::FrameBytes);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = static_cast<uint8_t>(i * 7);
        return f;
    }();
    return frame;
}

// Each step stores a new frame and lets go of the one stored 16 steps before.
void BM_FrameStoreCycle(benchmark::State& state)
{
    CNetFrameStore store;
    const std::vector<uint8_t>& frame = NetBenchFrame();
    uint16_t ring[NetBenchInFlight];
    // Fills the ring before timing, so that the first timed step already has an old frame to let
    // go.
    for (uint16_t& handle : ring)
    {
        handle = store.Allocate(true);
        store.Store(handle, frame.data(), CNetFramePage::FrameBytes, 0, 0, true);
        store.AddRef(handle, 1, true);
    }
    size_t at = 0;
    for (auto _ : state)
    {
        // Gives back the reference taken when this frame was stored, before a new frame is
        // allocated, so the benchmark never holds more than 16 at once.
        store.AddRef(ring[at], -1, true);
        const uint16_t handle = store.Allocate(true);
        store.Store(handle, frame.data(), CNetFramePage::FrameBytes, 0, 0, true);
        store.AddRef(handle, 1, true);
        ring[at] = handle;
        // After slot 15 the index returns to 0, so the slot about to be reused holds the oldest
        // frame.
        at = (at + 1) % NetBenchInFlight;
        benchmark::DoNotOptimize(ring);
    }
}

void BM_MallocCopyFreeCycle(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = NetBenchFrame();
    void* ring[NetBenchInFlight];
    for (void*& block : ring)
    {
        block = std::malloc(CNetFramePage::FrameBytes);
        std::memcpy(block, frame.data(), CNetFramePage::FrameBytes);
    }
    size_t at = 0;
    for (auto _ : state)
    {
        // Freeing comes before allocating, in the same order as the store's cycle; otherwise a
        // 17th block would be live for a moment.
        std::free(ring[at]);
        void* block = std::malloc(CNetFramePage::FrameBytes);
        std::memcpy(block, frame.data(), CNetFramePage::FrameBytes);
        ring[at] = block;
        at = (at + 1) % NetBenchInFlight;
        benchmark::DoNotOptimize(ring);
    }
    // The timed loop leaves 16 blocks live, and they are freed here.
    for (void* block : ring)
        std::free(block);
}

void BM_FrameStoreWalk(benchmark::State& state)
{
    CNetFrameStore store;
    const std::vector<uint8_t>& frame = NetBenchFrame();
    for (int32_t i = 0; i < NetBenchWalked; ++i)
    {
        const uint16_t handle = store.Allocate(true);
        // Lengths run from 64 to 863 and start over at i = 800, so each copy stays inside the
        // source frame.
        store.Store(handle, frame.data(), 64 + i % 800, i, 0, true);
        store.AddRef(handle, 1, true);
    }
    for (auto _ : state)
    {
        int64_t sum = 0;
        // The loop has no step of its own: Lookup takes the current handle and writes the next one
        // into the same variable, until that is NoFrame.
        for (uint16_t handle = store.GetFirstHandle(true); handle != CNetFrameStore::NoFrame;)
        {
            uint8_t* data = nullptr;
            int32_t length = 0;
            int32_t tag = 0;
            store.Lookup(handle, &data, &length, &tag, &handle, true);
            // Reading the first byte makes the walk touch the frame's data and not just its
            // length, though that byte is 0.
            sum += length + data[0];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_PointerVectorWalk(benchmark::State& state)
{
    // The bytes sit in a heap block of their own, so the walk follows one pointer to the frame and
    // another to its data.
    struct Frame
    {
        std::vector<uint8_t> bytes;
        int32_t length;
    };
    std::vector<Frame*> frames;
    for (int32_t i = 0; i < NetBenchWalked; ++i)
        frames.push_back(new Frame{NetBenchFrame(), 64 + i % 800});
    for (auto _ : state)
    {
        // Each pass adds up to 403500, all of it from the lengths: 370800 from the first 800
        // frames and 32700 from the other 200.
        int64_t sum = 0;
        for (const Frame* frame : frames)
            sum += frame->length + frame->bytes[0];
        benchmark::DoNotOptimize(sum);
    }
    for (Frame* frame : frames)
        delete frame;
}

// Each datagram is taken from the store before the next is sent, so none is dropped.
void BM_ReceiveTaskIntoStore(benchmark::State& state)
{
    // Declared before the layer, so it is destroyed after it.
    QmTest::ProgramThreadManager threads(2);
    CNetLayer net;
    net.Initialize();
    CNetSocketLayer& layer = *net.GetSocketLayer();
    layer.OpenUDP(1, 0, 0, 0);
    // The sender needs a port to aim at, so it is read back from the layer once the socket is
    // open.
    const uint16_t port = static_cast<uint16_t>(layer.GetLocalPort(1));
    const int sender = BenchSupport::LoopbackDatagramSocket();
    const std::vector<uint8_t> payload(NetBenchDatagramBytes, 0x33);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < NetBenchDatagrams; ++i)
        {
            BenchSupport::SendLoopbackDatagram(sender, port, payload.data(), payload.size());
            // Polls until the datagram just sent turns up. Every try is enclosed by BeginIncoming
            // and EndIncoming, and ReleaseIncoming is called only when a datagram was taken.
            // Yielding after an empty try gives the receiving thread a chance to run.
            for (bool taken = false; !taken;)
            {
                layer.BeginIncoming();
                int32_t from = 0;
                const uint8_t* data = nullptr;
                int32_t length = 0;
                taken = layer.NextIncoming(from, data, length) != 0;
                if (taken)
                    layer.ReleaseIncoming();
                layer.EndIncoming();
                if (!taken)
                    std::this_thread::yield();
            }
        }
    }
    ::close(sender);
    net.Shutdown();
    // One iteration covers 10,000 datagrams, so the item rate reads as datagrams per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * NetBenchDatagrams);
}

void BM_RecvfromLoop(benchmark::State& state)
{
    // Passes the same count and size as the receive benchmark uses; changing them on one side only
    // would make the ratio meaningless.
    BenchSupport::RunRecvfromLoop(state, NetBenchDatagrams, NetBenchDatagramBytes);
}
}

BENCHMARK(BM_MallocCopyFreeCycle);
BENCHMARK(BM_FrameStoreCycle);
BENCHMARK(BM_PointerVectorWalk);
BENCHMARK(BM_FrameStoreWalk);
BENCHMARK(BM_RecvfromLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiveTaskIntoStore)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // These strings must equal the registered function names, the measured one first and its
    // baseline second.
    BenchSupport::PairReporter reporter({{"BM_FrameStoreCycle", "BM_MallocCopyFreeCycle"},
                                         {"BM_FrameStoreWalk", "BM_PointerVectorWalk"},
                                         {"BM_ReceiveTaskIntoStore", "BM_RecvfromLoop"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
