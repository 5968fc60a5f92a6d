// Rule-table cell reads and talk-table lookups, each beside a plain hash map holding the same
// values, measured in the same run.
//
// CRules: a table merged from four files of 5,000 rows each (ids interleaved across the files,
// so the merge really sorts), reached by table id through the master table; reads of an int
// column by row id and column hash, against std::unordered_map lookups of (row id, column hash).
// A million cell reads of one named column ("NameStrRef") by random row ids: with the column's hash
// computed by the compiler, through a kept RulesColumn (the table and the column's index found
// once), with the name hashed on every read (what a caller holding only the name pays: the hash
// folds the case on the way, no lower-cased copy), and std::unordered_map<uint32_t, int> finds of
// the same rows. The name's own fair baseline does the plain form of the same work: the name
// lower-cased into a local buffer, std::hash'ed and found in a map of column names, then the row.
// Talk tables: 20,000 strings in 24,000 slots; lookups of present ids copying the text out,
// against std::unordered_map<uint32_t, std::u16string> lookups copying the same text.
#include "tests/resources/manager/ResourceTestSupport.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/resources/tlk/TlkTestFiles.h"

#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/LoadedTalkTable.h"
#include "base/hash/Crc32.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <unordered_map>

namespace
{
constexpr int32_t RowsPerFile = 5000;
constexpr int32_t Files = 4;
constexpr int32_t TableId = 20;
const uint32_t Columns[] = {GdaTest::H(u"a"), GdaTest::H(u"b"), GdaTest::H(u"c"), GdaTest::H(u"d")};
constexpr uint32_t NamedColumn = Crc32Wide(u"namestrref");
static_assert(NamedColumn != 0);
constexpr int32_t ReadsPerRun = 1000000;

void NoPause(uint32_t)
{
}

struct RulesFixture
{
    RulesFixture()
    {
        YDResMan::RegisterDirectorySourceFactories(YDResMan::ResourceManager::Instance());
        const YDBase::YDString data = ResManTest::MapCategory(scratch, "bench", "data");
        GdaTest::Table master;
        master.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"worksheet"), GdaTest::Kind::String}};
        master.rows = {{GdaTest::I(TableId), GdaTest::S(u"big")}};
        scratch.Write("data/m2da_bench.gda", GdaTest::AsString(GdaTest::Write(master)));
        for (int32_t f = 0; f < Files; ++f)
        {
            GdaTest::Table t;
            t.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}};
            for (const uint32_t hash : Columns)
                t.columns.push_back({hash, GdaTest::Kind::Int});
            t.columns.push_back({NamedColumn, GdaTest::Kind::Int});
            for (int32_t r = 0; r < RowsPerFile; ++r)
            {
                const int32_t id = r * Files + f;
                t.rows.push_back({GdaTest::I(id), GdaTest::I(id), GdaTest::I(id * 2), GdaTest::I(id * 3), GdaTest::I(id * 4),
                                  GdaTest::I(id * 5)});
                named[id] = id * 5;
                for (int32_t c = 0; c < 4; ++c)
                    baseline[(uint64_t(uint32_t(id)) << 32) | Columns[c]] = id * (c + 1);
            }
            scratch.Write("data/big_" + std::to_string(f) + ".gda", GdaTest::AsString(GdaTest::Write(t)));
        }
        YDResMan::ResourceManager::Instance().AddSource(data, YDResMan::SourceKindFolder, 1);
        C2DAManager::SetSleepFunction(&NoPause);
        rules.LoadTables();
    }

    ResManTest::ScratchFolder scratch;
    CRules rules;
    std::unordered_map<uint64_t, int32_t> baseline;
    std::unordered_map<uint32_t, int32_t> named;
};

RulesFixture& Rules()
{
    static RulesFixture fixture;
    return fixture;
}

std::vector<std::pair<int32_t, uint32_t>> Queries()
{
    std::mt19937 random(7);
    std::vector<std::pair<int32_t, uint32_t>> queries(4096);
    for (auto& q : queries)
        q = {static_cast<int32_t>(random() % (RowsPerFile * Files)), Columns[random() % 4]};
    return queries;
}

void BM_CRulesGetInt(benchmark::State& state)
{
    RulesFixture& fixture = Rules();
    const auto queries = Queries();
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [row, column] = queries[i++ & 4095];
        int32_t value = 0;
        benchmark::DoNotOptimize(fixture.rules.Get2DAInt(TableId, row, column, value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_CRulesGetInt);

void BM_HashMapGetInt(benchmark::State& state)
{
    RulesFixture& fixture = Rules();
    const auto queries = Queries();
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& [row, column] = queries[i++ & 4095];
        const auto it = fixture.baseline.find((uint64_t(uint32_t(row)) << 32) | column);
        benchmark::DoNotOptimize(it != fixture.baseline.end() ? it->second : 0);
    }
}
BENCHMARK(BM_HashMapGetInt);

std::vector<int32_t> RandomRows()
{
    std::mt19937 random(11);
    std::vector<int32_t> rows(4096);
    for (int32_t& row : rows)
        row = static_cast<int32_t>(random() % (RowsPerFile * Files));
    return rows;
}

// The column by its compile-time hash.
void BM_MillionReadsConstantColumn(benchmark::State& state)
{
    RulesFixture& fixture = Rules();
    const auto rows = RandomRows();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < ReadsPerRun; ++i)
        {
            int32_t value = 0;
            fixture.rules.Get2DAInt(TableId, rows[static_cast<size_t>(i) & 4095], NamedColumn, value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionReadsConstantColumn)->Unit(benchmark::kMillisecond);

// The column kept by the caller: its table and index found at the first read.
void BM_MillionReadsKeptColumn(benchmark::State& state)
{
    RulesFixture& fixture = Rules();
    const auto rows = RandomRows();
    const RulesColumn column(TableId, NamedColumn);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < ReadsPerRun; ++i)
        {
            int32_t value = 0;
            fixture.rules.Get2DAInt(column, rows[static_cast<size_t>(i) & 4095], value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionReadsKeptColumn)->Unit(benchmark::kMillisecond);

// The column by its name as it stands in a table, hashed case-blind on each read.
void BM_MillionReadsHashingTheName(benchmark::State& state)
{
    RulesFixture& fixture = Rules();
    const auto rows = RandomRows();
    YDBase::YDString name(u"NameStrRef");
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < ReadsPerRun; ++i)
        {
            benchmark::DoNotOptimize(name.c_str());
            int32_t value = 0;
            fixture.rules.Get2DAInt(TableId, rows[static_cast<size_t>(i) & 4095],
                                    C2DASource::HashColumnName(name.c_str(), name.Length()), value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionReadsHashingTheName)->Unit(benchmark::kMillisecond);

// The plain form of a read by name: the name lower-cased into a local buffer and std::hash'ed to
// find its column among the table's column names, then the row found and the cell read.
void BM_MillionUnorderedMapFindsByTheName(benchmark::State& state)
{
    RulesFixture& fixture = Rules();
    const auto rows = RandomRows();
    std::unordered_map<std::u16string, size_t> columns = {{u"id", 0}, {u"a", 1}, {u"b", 2}, {u"c", 3}, {u"d", 4},
                                                          {u"namestrref", 5}};
    std::unordered_map<uint32_t, std::array<int32_t, 6>> cells;
    for (const auto& [row, value] : fixture.named)
        cells[row] = {int32_t(row), int32_t(row), int32_t(row) * 2, int32_t(row) * 3, int32_t(row) * 4, value};
    std::u16string name = u"NameStrRef";
    std::u16string lower;
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < ReadsPerRun; ++i)
        {
            benchmark::DoNotOptimize(name.data());
            lower.assign(name);
            for (char16_t& c : lower)
                c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
            const auto column = columns.find(lower);
            const auto row = cells.find(static_cast<uint32_t>(rows[static_cast<size_t>(i) & 4095]));
            sum += column != columns.end() && row != cells.end() ? row->second[column->second] : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionUnorderedMapFindsByTheName)->Unit(benchmark::kMillisecond);

void BM_MillionUnorderedMapFinds(benchmark::State& state)
{
    RulesFixture& fixture = Rules();
    const auto rows = RandomRows();
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t i = 0; i < ReadsPerRun; ++i)
        {
            const auto it = fixture.named.find(static_cast<uint32_t>(rows[static_cast<size_t>(i) & 4095]));
            sum += it != fixture.named.end() ? it->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MillionUnorderedMapFinds)->Unit(benchmark::kMillisecond);

struct TalkFixture
{
    TalkFixture()
    {
        std::vector<std::pair<uint32_t, std::u16string>> strings;
        for (uint32_t i = 0; i < 20000; ++i)
        {
            const uint32_t id = i * 7 + 100000;
            std::u16string text = u"A line of dialogue number ";
            for (const char c : std::to_string(id))
                text += static_cast<char16_t>(c);
            strings.push_back({id, text});
            baseline[id] = text;
            ids.push_back(id);
        }
        bytes = TlkTest::Write(strings, 24000);
        table = std::make_unique<LoadedTalkTable>(bytes.data(), bytes.size(), u"core");
        std::shuffle(ids.begin(), ids.end(), std::mt19937(3));
    }

    std::vector<uint8_t> bytes;
    std::unique_ptr<LoadedTalkTable> table;
    std::unordered_map<uint32_t, std::u16string> baseline;
    std::vector<uint32_t> ids;
};

TalkFixture& Talk()
{
    static TalkFixture fixture;
    return fixture;
}

void BM_TalkTableFind(benchmark::State& state)
{
    TalkFixture& fixture = Talk();
    YDBase::YDString text;
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(fixture.table->Find(fixture.ids[i++ % fixture.ids.size()], text));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_TalkTableFind);

void BM_HashMapFindText(benchmark::State& state)
{
    TalkFixture& fixture = Talk();
    YDBase::YDString text;
    size_t i = 0;
    for (auto _ : state)
    {
        const auto it = fixture.baseline.find(fixture.ids[i++ % fixture.ids.size()]);
        text.assign(it->second.data(), static_cast<uint32_t>(it->second.size()));
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_HashMapFindText);
}

BENCHMARK_MAIN();
