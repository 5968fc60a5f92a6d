// The movies' command table and the designer tags, each beside its floor measured in the same run:
// - the text command "GetValue GUI.TestInt" and the call command "GetNumber" of the same path,
//   each answered to a movie over the kit, beside Crc32 of the name with the map lookup alone and
//   the token manager's Resolve of the path alone (the two parts a command cannot avoid);
// - a 4 KB codex text with 20 tags and a 50-row substitution table, beside one copy of the text
//   and one scan of it per row.
#include "FigureReporter.h"

#include "base/hash/Crc32.h"
#include "gui/framework/DesignerTags.h"
#include "gui/framework/MovieCommandTable.h"
#include "gui/framework/ScaleformMovie.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/TokenManager.h"
#include "tests/support/StandInMovieKit.h"
#include "tools/fixtures/DesignerTagText.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
class MovieBenchRoot : public SmartData::SmartObject
{
public:
    MovieBenchRoot() { DeclareAttribute(u"TestInt", testInt); }
    SmartData::IntAttribute testInt{42};
};

// One movie over the kit stand-in, and the root its commands read.
struct MovieBenchKit
{
    StandInMovieKit kit;
    std::unique_ptr<GUI::ScaleformMovie> movie;
    MovieBenchRoot root;
    GUI::MovieCommandTable table;

    MovieBenchKit()
    {
        kit.Load("Bench.gfx", Fixtures::InterfaceMovie().Bytes());
        movie = kit.MakeMovie(u"Bench");
        SmartData::TokenManager::GetInstance().RegisterRoot(u"GUI", &root);
    }
    ~MovieBenchKit()
    {
        SmartData::TokenManager::GetInstance().RemoveRoot(Crc32Wide(u"GUI"));
        movie->Unload();
    }
};

void BM_TextCommandGetValue(benchmark::State& state)
{
    MovieBenchKit kit;
    for (auto _ : state)
        kit.table.RunTextCommand(kit.movie.get(), "GetValue", "GUI.TestInt");
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_CallCommandGetNumber(benchmark::State& state)
{
    MovieBenchKit kit;
    const KitValue path = KitValue::String("GUI.TestInt");
    // Outside a kit call the stand-in keeps every answer: the records are let go now and then.
    uint32_t calls = 0;
    for (auto _ : state)
    {
        kit.table.RunCallCommand(kit.movie.get(), "GetNumber", &path, 1);
        if ((++calls & 4095) == 0)
            FlashStandIn::Control::ClearRecords(kit.movie->View());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The floors: the key and a lookup in a map of as many handlers, and the path resolved alone.
void BM_CommandKeyAndLookupAlone(benchmark::State& state)
{
    std::map<uint32_t, void (*)()> handlers;
    for (int32_t i = 0; i < 63; ++i)
        handlers[Crc32Wide(YDBase::YDString::Formatted(u"Command%d", i).c_str())] = nullptr;
    handlers[Crc32("GetValue", 8)] = nullptr;
    const char* name = "GetValue";
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(handlers.find(Crc32(name, std::strlen(name))));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ResolveAlone(benchmark::State& state)
{
    MovieBenchKit kit;
    const YDBase::YDString path(u"GUI.TestInt");
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    for (auto _ : state)
        benchmark::DoNotOptimize(tokens.Resolve(path));
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// --- designer tags

YDBase::YDString MovieBenchKeyText(const YDBase::YDString&)
{
    return YDBase::YDString(u"Control + J");
}

YDBase::YDString MovieBenchTalkText(uint32_t)
{
    return YDBase::YDString(u"left mouse button");
}

struct DesignerTagBench
{
    std::vector<GUI::DesignerTagSources::Substitution> rows;
    GUI::DesignerTagSources sources;
    YDBase::YDString codex;

    DesignerTagBench()
    {
        // Hero, dog, key and mouse tags, five of each.
        const std::u16string tags[] = {Fixtures::ForgeDesignerTag(0x7295CD60u), Fixtures::ForgeDesignerTag(0x8473B14Cu),
                                       Fixtures::ForgeDesignerTag(0x2022A75Bu), Fixtures::ForgeDesignerTag(0x2270E9D4u)};
        std::u16string text;
        for (int32_t i = 0; text.size() < 4096; ++i)
        {
            text += u"The old roads north of the river were walked by traders and pilgrims alike. ";
            if (i < 20)
                text += tags[i % 4] + u" ";
        }
        codex = YDBase::YDString(text.c_str());
        for (int32_t i = 0; i < 50; ++i)
            rows.push_back({YDBase::YDString::Formatted(u"[term%d]", i), YDBase::YDString::Formatted(u"Term %d", i)});
        // Two rows that do occur in the text.
        rows[10] = {YDBase::YDString(u"pilgrims"), YDBase::YDString(u"wanderers")};
        rows[20] = {YDBase::YDString(u"river"), YDBase::YDString(u"Dane")};
        sources.substitutions = rows.data();
        sources.substitutionCount = uint32_t(rows.size());
        sources.hasParty = true;
        sources.heroName = YDBase::YDString(u"Aldric");
        sources.heroBackgroundTitle = YDBase::YDString(u"the Smith");
        sources.dogName = YDBase::YDString(u"Bran");
        sources.boundKeyText = &MovieBenchKeyText;
        sources.talkText = &MovieBenchTalkText;
    }
};

void BM_ReplaceDesignerTags(benchmark::State& state)
{
    const DesignerTagBench bench;
    for (auto _ : state)
    {
        YDBase::YDString text = bench.codex;
        GUI::ReplaceDesignerTags(text, bench.sources);
        benchmark::DoNotOptimize(text.c_str());
    }
}

void BM_CopyAndScanPerRow(benchmark::State& state)
{
    const DesignerTagBench bench;
    for (auto _ : state)
    {
        YDBase::YDString text = bench.codex;
        for (const auto& row : bench.rows)
            benchmark::DoNotOptimize(text.Find(row.search));
        benchmark::DoNotOptimize(text.c_str());
    }
}
}

BENCHMARK(BM_CommandKeyAndLookupAlone);
BENCHMARK(BM_ResolveAlone);
BENCHMARK(BM_TextCommandGetValue);
BENCHMARK(BM_CallCommandGetNumber);
BENCHMARK(BM_CopyAndScanPerRow);
BENCHMARK(BM_ReplaceDesignerTags);
int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_TextCommandGetValue", "BM_CommandKeyAndLookupAlone"},
        {"BM_TextCommandGetValue", "BM_ResolveAlone"},
        {"BM_CallCommandGetNumber", "BM_ResolveAlone"},
        {"BM_ReplaceDesignerTags", "BM_CopyAndScanPerRow"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
