// The telemetry buffer's hot path beside its baseline in the same run: 10,000 TelemetryEvent
// calls (the code checks, the text's safe characters, the ring) with every batch of 21 taken back
// out and formatted as an upload's text, beside snprintf of the same 10,000 event lines into the
// same batch texts. The table after the run gives the ratio.
#include "bench/FigureReporter.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/TelemetryBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr int32_t TelemetryBenchEvents = 10000;

const std::vector<std::string>& TelemetryBenchTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (int32_t i = 0; i < TelemetryBenchEvents; ++i)
            t.push_back(i % 3 == 0 ? std::string() : "value/" + std::to_string(i));
        return t;
    }();
    return texts;
}

void BM_TelemetryEventsAndBatches(benchmark::State& state)
{
    const std::vector<std::string>& texts = TelemetryBenchTexts();
    TelemetryBuffer* buffer = TelemetryCreate(TelemetryBenchEvents, 1);
    char batch[1024];
    TelemetryEventRecord records[TelemetryBatchEvents];
    for (auto _ : state)
    {
        for (int32_t i = 0; i < TelemetryBenchEvents; ++i)
            TelemetryEvent(buffer, KitCode("GAME"), KitCode("EVNT"), texts[static_cast<size_t>(i)].c_str());
        // The batches as an upload takes them: 21 at a time from the oldest.
        int32_t taken = 0;
        while (taken < TelemetryBenchEvents)
        {
            int32_t count = 0;
            while (count < TelemetryBatchEvents && TelemetryPeek(buffer, taken + count, records[count]))
                ++count;
            benchmark::DoNotOptimize(TelemetryFormatBatch(records, count, 0, 0, batch, sizeof batch));
            taken += count;
        }
        TelemetryDestroy(buffer);
        buffer = TelemetryCreate(TelemetryBenchEvents, 1);
    }
    TelemetryDestroy(buffer);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TelemetryBenchEvents);
}

void BM_SnprintfEventLines(benchmark::State& state)
{
    const std::vector<std::string>& texts = TelemetryBenchTexts();
    char batch[1024];
    for (auto _ : state)
    {
        int32_t i = 0;
        while (i < TelemetryBenchEvents)
        {
            int32_t length = 0;
            for (int32_t n = 0; n < TelemetryBatchEvents && i < TelemetryBenchEvents; ++n, ++i)
            {
                const char* text = texts[static_cast<size_t>(i)].c_str();
                length += std::snprintf(batch + length, sizeof batch - static_cast<size_t>(length),
                                        "%08X/%c/%c%c%c%c/%c%c%c%c/%s,", static_cast<unsigned>(i / 1000), '-', 'G',
                                        'A', 'M', 'E', 'E', 'V', 'N', 'T', text[0] ? text : "-");
            }
            benchmark::DoNotOptimize(batch);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TelemetryBenchEvents);
}
}

BENCHMARK(BM_SnprintfEventLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TelemetryEventsAndBatches)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_TelemetryEventsAndBatches", "BM_SnprintfEventLines"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
