// The download manager's receive path beside its baseline in the same run: 10,000 Progress
// messages (three short texts each, 79 bytes a frame) arriving in chunks of 256 bytes, as the
// client reads them a frame at a time, cut into messages and decoded by QMDM::FrameSplitter;
// and a backlog of 20 KB (one long stretch the service wrote while the game was busy) fed in the
// same chunks. Both against the same split and decode over one contiguous buffer that holds
// every byte at once, which copies nothing. The table after the run gives the ratios.
#include "bench/FigureReporter.h"
#include "online/content/QMDMProtocol.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::string QmdmBenchStream(size_t messages)
{
    std::string bytes;
    for (size_t i = 0; i < messages; ++i)
    {
        QMDM::ProgressMessage progress;
        progress.requestId = static_cast<int32_t>(i);
        progress.parentContentId = u"PRC_PARENT";
        progress.contentId = u"PRC_ITEM";
        progress.version = u"1.0";
        progress.done = static_cast<int32_t>(i);
        progress.total = 10000;
        const std::unique_ptr<QMDMBuffer> frame = QMDM::BuildProgress(progress);
        bytes.append(reinterpret_cast<const char*>(frame->Data()), frame->Size());
    }
    return bytes;
}

// A 79-byte Progress frame: a 20 KB backlog holds 260 of them.
constexpr size_t kQmdmBacklogMessages = (20 * 1024 + 78) / 79;

int64_t QmdmBenchFeed(const std::string& bytes, uint32_t chunk)
{
    QMDM::FrameSplitter splitter;
    int64_t handled = 0;
    const QMDM::FrameSplitter::Handler handle = [&handled](int8_t, QMDMBuffer& message) {
        QMDM::ProgressMessage progress;
        handled += QMDM::ReadProgress(message, progress) ? 1 : 0;
        benchmark::DoNotOptimize(progress.done);
    };
    for (size_t at = 0; at < bytes.size(); at += chunk)
    {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(chunk, bytes.size() - at));
        splitter.Feed(bytes.data() + at, count, handle);
    }
    return handled;
}

// The floor: every byte is there already; the lengths are walked and each message decoded in place.
int64_t QmdmBenchContiguous(const std::string& bytes)
{
    QMDMBuffer all;
    all.Allocate(static_cast<uint32_t>(bytes.size()));
    all.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    all.SetPosition(0);
    int64_t handled = 0;
    int32_t length = 0;
    while (all.Unread() >= 4 && all.ReadInt32(length))
    {
        const uint32_t end = static_cast<uint32_t>(all.Position()) + static_cast<uint32_t>(length);
        int8_t id = 0;
        all.ReadByte(id);
        all.SetReadLimit(end);
        QMDM::ProgressMessage progress;
        handled += QMDM::ReadProgress(all, progress) ? 1 : 0;
        benchmark::DoNotOptimize(progress.done);
        all.SetReadLimit(all.Size());
        all.SetPosition(end);
    }
    return handled;
}

void BM_ProgressIn256ByteChunks(benchmark::State& state)
{
    const std::string bytes = QmdmBenchStream(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(QmdmBenchFeed(bytes, 256));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

void BM_ProgressContiguous(benchmark::State& state)
{
    const std::string bytes = QmdmBenchStream(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(QmdmBenchContiguous(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

void BM_BacklogIn256ByteChunks(benchmark::State& state)
{
    const std::string bytes = QmdmBenchStream(kQmdmBacklogMessages);
    for (auto _ : state)
        benchmark::DoNotOptimize(QmdmBenchFeed(bytes, 256));
}

void BM_BacklogContiguous(benchmark::State& state)
{
    const std::string bytes = QmdmBenchStream(kQmdmBacklogMessages);
    for (auto _ : state)
        benchmark::DoNotOptimize(QmdmBenchContiguous(bytes));
}
}

BENCHMARK(BM_ProgressContiguous)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgressIn256ByteChunks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BacklogContiguous)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BacklogIn256ByteChunks)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ProgressIn256ByteChunks", "BM_ProgressContiguous"},
                                         {"BM_BacklogIn256ByteChunks", "BM_BacklogContiguous"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
