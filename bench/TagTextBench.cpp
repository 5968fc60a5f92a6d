// Tag-field text read key by key through a TagIndex of the body (one pass, as the transaction
// records' readers do) and with TagFind alone (each find scans from the start), beside one pass
// that splits the same body into an unordered_map of views and looks the keys up there, in the
// same run: 500 achievement definitions of 5 keys, about 100 KB. The
// table after the run gives the ratio.
#include "bench/FigureReporter.h"
#include "online/sdk/framework/Txn.h"
#include "online/sdk/kit/KitTag.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int TagBenchDefinitions = 500;
const char* const TagBenchKeys[] = {"NAME", "DESC", "POINTS", "TIER", "ICON"};

const std::string& TagBenchBody()
{
    static const std::string body = [] {
        std::string text;
        for (int i = 0; i < TagBenchDefinitions; ++i)
        {
            const std::string n = std::to_string(i);
            text += "ACH" + n + "NAME=\"Achievement number " + n + " of the campaign\"\n";
            text += "ACH" + n + "DESC=\"Reach the " + n + "th milestone without losing a party member on the way\"\n";
            text += "ACH" + n + "POINTS=" + std::to_string(10 + i % 90) + "\n";
            text += "ACH" + n + "TIER=$" + std::to_string(i % 4) + "\n";
            text += "ACH" + n + "ICON=icon_achievement_" + n + ".dds\n";
        }
        return text;
    }();
    return body;
}

const std::vector<std::string>& TagBenchNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int i = 0; i < TagBenchDefinitions; ++i)
            for (const char* key : TagBenchKeys)
                all.push_back("ACH" + std::to_string(i) + key);
        return all;
    }();
    return names;
}

void BM_TagFindKeyByKey(benchmark::State& state)
{
    const std::string& body = TagBenchBody();
    for (auto _ : state)
    {
        size_t found = 0;
        for (const std::string& name : TagBenchNames())
            found += TagFind(body.c_str(), name.c_str()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(body.size()));
}

// The reader's way: the body indexed once, then every key found in the index.
void BM_TagIndexKeyByKey(benchmark::State& state)
{
    const std::string& body = TagBenchBody();
    for (auto _ : state)
    {
        TagIndex index;
        index.Add(body.c_str());
        size_t found = 0;
        for (const std::string& name : TagBenchNames())
            found += index.Find(name.c_str()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(body.size()));
}

// A received reply read key by key as the services' readers read it: a record over the body in
// place, each key through Find.
void BM_TxnReplyKeyByKey(benchmark::State& state)
{
    std::string body = TagBenchBody();
    for (auto _ : state)
    {
        Vosk::Txn reply(body.data(), static_cast<int32_t>(body.size() + 1), Vosk::Txn::KeepText{});
        size_t found = 0;
        for (const std::string& name : TagBenchNames())
            found += reply.Find(name.c_str()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(body.size()));
}

void BM_SplitIntoMap(benchmark::State& state)
{
    const std::string& body = TagBenchBody();
    for (auto _ : state)
    {
        std::unordered_map<std::string_view, std::string_view> tags;
        std::string_view rest = body;
        while (!rest.empty())
        {
            const size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            const size_t equals = line.find('=');
            if (equals != std::string_view::npos)
                tags.emplace(line.substr(0, equals), line.substr(equals + 1));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        size_t found = 0;
        for (const std::string& name : TagBenchNames())
            found += tags.count(name);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t(body.size()));
}
}

BENCHMARK(BM_SplitIntoMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagFindKeyByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TagIndexKeyByKey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TxnReplyKeyByKey)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter(
        {{"BM_TagIndexKeyByKey", "BM_SplitIntoMap"},
         {"BM_TxnReplyKeyByKey", "BM_SplitIntoMap"},
         {"BM_TagFindKeyByKey", "BM_SplitIntoMap"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
