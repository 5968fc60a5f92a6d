// The transactor's idle pass with 128 requests in flight, none due and nothing queued, as every
// frame runs it while replies are awaited, beside a loop that reads the same fields of 128
// records of the same size in the same run. The table after the run gives the ratio.
#include "bench/FigureReporter.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Transactor.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void TransactorBenchStart()
{
    static const bool started = [] {
        AllocatorImpl::Init(nullptr, nullptr);
        TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        return true;
    }();
    (void)started;
}

class TransactorBenchTransport final : public Vosk::PacketTransport
{
public:
    int32_t Send(uint32_t, uint32_t, const void*, int32_t) override { return 0; }
    int32_t Update(uint32_t) override { return 0; }
};

void TransactorBenchReply(Vosk::Txn&, void*, int32_t)
{
}

void BM_TransactorIdleWith128InFlight(benchmark::State& state)
{
    TransactorBenchStart();
    TransactorBenchTransport transport;
    Vosk::TransactorImpl transactor(nullptr, &transport, Vosk::TxnProtocol::Login());
    transactor.Broadcaster().SetState(Vosk::TxnStageGreeted, nullptr);
    for (int i = 0; i < 128; ++i)
    {
        char buffer[64];
        Vosk::Txn request(buffer, sizeof buffer);
        request.SetString("TXN", "Ping");
        transactor.NonblockFunction(request, &TransactorBenchReply, nullptr, 1u << 30);
    }
    const uint32_t now = Vosk::Platform::GetTickCount();
    for (auto _ : state)
        transactor.Idle(now);
    benchmark::DoNotOptimize(transactor.InFlight());
}

void BM_Touch128PendingRecords(benchmark::State& state)
{
    std::vector<Vosk::PendingTxn> entries(128);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].tid = static_cast<uint32_t>(i + 1);
        entries[i].state = 1;
        entries[i].deadline = 1u << 30;
    }
    const uint32_t now = Vosk::Platform::GetTickCount();
    for (auto _ : state)
    {
        int32_t due = 0;
        for (const Vosk::PendingTxn& entry : entries)
            due += entry.tid != 0 && entry.state == 1 && static_cast<int32_t>(entry.deadline - now) <= 0 ? 1 : 0;
        benchmark::DoNotOptimize(due);
    }
}
}

BENCHMARK(BM_Touch128PendingRecords);
BENCHMARK(BM_TransactorIdleWith128InFlight);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_TransactorIdleWith128InFlight", "BM_Touch128PendingRecords"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
