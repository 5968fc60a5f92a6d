// A 60-field request built the way the services build theirs: numbers, texts that need escaping
// and quoting, written into a growable transaction record and then copied out whole as the send
// does, beside std::string appends of the same escaped lines in the same run. The table after the
// run gives the ratio.
#include "bench/FigureReporter.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
constexpr int32_t TxnBenchFields = 60;

struct TxnBenchField
{
    std::string name;
    std::string text; // empty: a number field
    int32_t number;
};

const std::vector<TxnBenchField>& TxnBenchRequest()
{
    static const std::vector<TxnBenchField> fields = [] {
        std::vector<TxnBenchField> f;
        for (int32_t i = 0; i < TxnBenchFields; ++i)
        {
            if (i % 2 == 0)
                f.push_back({"stat." + std::to_string(i) + ".value", "", 1000 * i - 7});
            else
                f.push_back({"stat." + std::to_string(i) + ".name", "Kethra's " + std::to_string(i) + "% road, \"east\"", 0});
        }
        return f;
    }();
    return fields;
}

void TxnBenchStart()
{
    static const bool started = [] {
        AllocatorImpl::Init(nullptr, nullptr);
        TitleParameters::Initialise("134835", "1.0", "quellmoor-pc", 18081, 1);
        return true;
    }();
    (void)started;
}

// The escaping of the kit's string writer, for the baseline.
std::string TxnBenchEscaped(const std::string& text)
{
    std::string out;
    const bool quote = text.find_first_of(" ,") != std::string::npos;
    if (quote)
        out += '"';
    for (unsigned char c : text)
    {
        if (c < 0x20 || c == '"' || c == '%' || c == '=' || c == 0x7F)
        {
            out += '%';
            out += "0123456789abcdef"[c >> 4];
            out += "0123456789abcdef"[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    if (quote)
        out += '"';
    return out;
}

void BM_TxnRequestAndCopyOut(benchmark::State& state)
{
    TxnBenchStart();
    const std::vector<TxnBenchField>& fields = TxnBenchRequest();
    std::vector<char> packet(16384);
    for (auto _ : state)
    {
        Vosk::Txn txn;
        for (const TxnBenchField& f : fields)
        {
            if (f.text.empty())
                txn.SetNumber(f.name.c_str(), f.number);
            else
                txn.SetString(f.name.c_str(), f.text.c_str());
        }
        benchmark::DoNotOptimize(txn.CopyOut(packet.data(), static_cast<int32_t>(packet.size())));
    }
}

void BM_StringAppendsOfTheSameLines(benchmark::State& state)
{
    const std::vector<TxnBenchField>& fields = TxnBenchRequest();
    for (auto _ : state)
    {
        std::string body;
        for (const TxnBenchField& f : fields)
        {
            body += f.name;
            body += '=';
            body += f.text.empty() ? std::to_string(f.number) : TxnBenchEscaped(f.text);
            body += '\n';
        }
        benchmark::DoNotOptimize(body.data());
    }
}
}

BENCHMARK(BM_StringAppendsOfTheSameLines);
BENCHMARK(BM_TxnRequestAndCopyOut);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_TxnRequestAndCopyOut", "BM_StringAppendsOfTheSameLines"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
