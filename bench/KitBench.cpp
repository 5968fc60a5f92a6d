// The network kit's helpers and receive path beside their baselines in the same run: base64 of
// 1 MiB both ways beside libcrypto's EVP_EncodeBlock and EVP_DecodeBlock; KitSort of 100,000
// 24-byte records beside std::stable_sort; 10,000 loopback datagrams read through the socket
// layer's receive thread beside one thread reading them with recvfrom. The table after the run
// gives each pair's ratio.
#include "bench/FigureReporter.h"
#include "bench/LoopbackDatagrams.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Times four routines of the kit against a reference doing the same job, with each benchmark of a
// pair working on the same input. The base64 and sort inputs come from fixed seeds and live in
// function-local statics, so they are built on first use and then shared read-only. The sorts work
// on a fresh copy for each iteration, and the socket benchmark makes its own traffic. The main
// function pairs the results by benchmark name.
constexpr size_t KitBenchBytes = 1 << 20;
constexpr int32_t KitBenchRecords = 100000;
constexpr int32_t KitBenchDatagrams = 10000;

const std::vector<uint8_t>& KitBenchData()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(KitBenchBytes);
        std::mt19937 rng(3);
        for (uint8_t& x : b)
            x = static_cast<uint8_t>(rng());
        return b;
    }();
    return bytes;
}

const std::vector<char>& KitBenchText()
{
    static const std::vector<char> text = [] {
        // Each started group of 3 bytes becomes 4 characters, and one more is kept for a
        // terminator. For 1,048,576 bytes that is 349,526 groups, 1,398,104 characters and a
        // vector of 1,398,105.
        std::vector<char> t(4 * ((KitBenchBytes + 2) / 3) + 1);
        KitBase64Encode(static_cast<int32_t>(KitBenchBytes), KitBenchData().data(), t.data());
        return t;
    }();
    return text;
}

void BM_KitBase64Encode(benchmark::State& state)
{
    // Sizing the buffer from the text also builds both static inputs here, before the timed loop,
    // so their one-time cost stays out of the figure.
    std::vector<char> out(KitBenchText().size());
    for (auto _ : state)
    {
        KitBase64Encode(static_cast<int32_t>(KitBenchBytes), KitBenchData().data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(KitBenchBytes));
}

void BM_EvpEncodeBlock(benchmark::State& state)
{
    std::vector<unsigned char> out(KitBenchText().size());
    for (auto _ : state)
    {
        EVP_EncodeBlock(out.data(), KitBenchData().data(), static_cast<int>(KitBenchBytes));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(KitBenchBytes));
}

void BM_KitBase64Decode(benchmark::State& state)
{
    const std::vector<char>& text = KitBenchText();
    // The last group holds one real byte and two padding characters. A decoder that writes whole
    // groups, as EVP_DecodeBlock does, stores 1,048,578 bytes, two more than the data, and the 3
    // spare bytes take them.
    std::vector<uint8_t> out(KitBenchBytes + 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(KitBase64Decode(static_cast<int32_t>(text.size() - 1), text.data(), out.data()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(KitBenchBytes));
}

void BM_EvpDecodeBlock(benchmark::State& state)
{
    // Both decoders read the text that KitBase64Encode made. Its last element is left out of the
    // length below, because EVP_DecodeBlock needs a multiple of 4 characters.
    const std::vector<char>& text = KitBenchText();
    std::vector<unsigned char> out(KitBenchBytes + 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                                 static_cast<int>(text.size() - 1)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(KitBenchBytes));
}

struct KitBenchRecord
{
    uint32_t key;
    uint32_t order;
    uint8_t rest[16];
};
// KitSort is told the element size at run time, so this holds the record at the 24 bytes the
// comparison is meant to measure.
static_assert(sizeof(KitBenchRecord) == 24);

const std::vector<KitBenchRecord>& KitBenchRecordsToSort()
{
    static const std::vector<KitBenchRecord> records = [] {
        std::vector<KitBenchRecord> r(KitBenchRecords);
        std::mt19937 rng(9);
        // With 100,000 records over 5,000 keys, about 20 share each key, so the sorts meet many
        // ties.
        for (int32_t i = 0; i < KitBenchRecords; ++i)
            r[size_t(i)] = KitBenchRecord{static_cast<uint32_t>(rng() % 5000), static_cast<uint32_t>(i), {}};
        return r;
    }();
    return records;
}

// Three-way order on the key alone, giving 0 for records with equal keys. It compares instead of
// subtracting, since the difference of two uint32_t keys need not fit an int32_t. Keys 4 and 7
// give -1.
int32_t KitBenchCompare(void*, const void* a, const void* b)
{
    const uint32_t ka = static_cast<const KitBenchRecord*>(a)->key;
    const uint32_t kb = static_cast<const KitBenchRecord*>(b)->key;
    return ka > kb ? 1 : (ka < kb ? -1 : 0);
}

void BM_KitSort(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Sorting happens in place, so every iteration needs a new unsorted copy; otherwise the
        // second one would time already sorted data. The copy is made while the clock is stopped.
        state.PauseTiming();
        std::vector<KitBenchRecord> records = KitBenchRecordsToSort();
        state.ResumeTiming();
        KitSort(nullptr, records.data(), KitBenchRecords, sizeof(KitBenchRecord), &KitBenchCompare);
        benchmark::DoNotOptimize(records.data());
    }
}

void BM_StdStableSort(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<KitBenchRecord> records = KitBenchRecordsToSort();
        state.ResumeTiming();
        std::stable_sort(records.begin(), records.end(),
                         [](const KitBenchRecord& a, const KitBenchRecord& b) { return a.key < b.key; });
        benchmark::DoNotOptimize(records.data());
    }
}

// A loopback sender; each datagram is read before the next is sent, so none is dropped.
int KitBenchSender()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

void KitBenchSend(int sender, uint16_t port)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(0x7F000001u);
    const char payload[64] = {};
    ::sendto(sender, payload, sizeof payload, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void BM_KitReceiveThread(benchmark::State& state)
{
    SockStart(0);
    KitSocket* s = SockOpen(KitAfInet, KitSockDatagram, 0);
    // Port 0 lets the system pick a free port at the bind. The query after it reads back the port
    // that was given, which the sender needs. KitBenchSend applies htons itself, so it must be
    // passed the port in host order.
    const KitSockAddr local = SockAddress(0x7F000001u, 0);
    SockBind(s, &local, sizeof local);
    KitSockAddr bound;
    SockQuery(s, KitCode("bind"), 0, &bound, sizeof bound);
    const uint16_t port = SockPortHost(bound);
    const int sender = KitBenchSender();
    char buffer[KitSockBufferSize];
    for (auto _ : state)
    {
        for (int32_t i = 0; i < KitBenchDatagrams; ++i)
        {
            // Only one datagram is in flight at a time. Each poll that finds nothing adds a sleep
            // of at least 20 microseconds to the measured time: one miss per datagram would add
            // 200 ms or more to an iteration of 10,000.
            KitBenchSend(sender, port);
            // A caller polls; yielding lets the receive thread take its locks between polls.
            while (SockRecv(s, buffer, sizeof buffer, 0, nullptr, nullptr) < 0)
                std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }
    ::close(sender);
    SockStop(0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * KitBenchDatagrams);
}

void BM_RecvfromLoop(benchmark::State& state)
{
    // The count matches the loop above, and 64 is the size of KitBenchSend's payload.
    BenchSupport::RunRecvfromLoop(state, KitBenchDatagrams, 64);
}
}

BENCHMARK(BM_EvpEncodeBlock);
BENCHMARK(BM_KitBase64Encode);
BENCHMARK(BM_EvpDecodeBlock);
BENCHMARK(BM_KitBase64Decode);
BENCHMARK(BM_StdStableSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecvfromLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitReceiveThread)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Each pair names the figure first and its baseline second. The strings repeat the function
    // names registered above, so a renamed benchmark must be renamed here too.
    BenchSupport::PairReporter reporter({{"BM_KitBase64Encode", "BM_EvpEncodeBlock"},
                                         {"BM_KitBase64Decode", "BM_EvpDecodeBlock"},
                                         {"BM_KitSort", "BM_StdStableSort"},
                                         {"BM_KitReceiveThread", "BM_RecvfromLoop"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
