// The online facade's own work, each beside a baseline measured in the same run:
// - SaveProfile of a player profile with 3 accounts of 400 achievement records each and 300
//   installed add-ins (the file written whole beside the old one, flushed and renamed), against
//   PlayerProfile::Write of the same profile and one plain fwrite of its bytes;
// - InitializeOfflineAchievements over an achievement table of 400 rows (a rebuild: every row's
//   cells read again), against reading the same cells through the rules tables alone;
// - SendTelemetry of a 1197-character text, 99 chunks to a recording framework, against 99 copies
//   of 16 bytes into a reserved array.
#include "bench/FigureReporter.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "online/features/OnlineFeatures.h"
#include "online/features/PlayerProfile.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/M2DA.h"
#include "resources/rules/CRules.h"
#include "tests/resources/manager/ResourceTestSupport.h"
#include "tests/support/FakeOnlineFramework.h"
#include "tools/fixtures/AchievementTableFixture.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Sets both the rows of the achievement table (ids 0 to 399) and the records of each account, so
// every stored record has a row with its id.
constexpr int32_t kBenchRecords = 400;
constexpr int32_t kBenchAccounts = 3;
constexpr int32_t kBenchAddIns = 300;
constexpr size_t kBenchTelemetryText = 1197;

// Installed as the sleep function of C2DAManager, so a pause asked for through it returns at once
// and no figure contains a real wait.
void OnlineBenchNoPause(uint32_t) {}

class OnlineBenchOptions final : public Ydrin::IClientOptions
{
public:
    // One option reads as true and every other name as false. The string_view compares the
    // characters, not the pointers, so name must be a valid null-terminated string.
    bool GetBool(const char16_t* name) const override
    {
        return std::u16string_view(name) == u"EnableOnlineTelemetry";
    }
};

class OnlineBenchAddIns final : public Ydrin::IAddInsManager
{
public:
    // Filled by the OnlineBenchWorld constructor before this object is registered as a service.
    // ListAddIns returns the list by value, so each call copies all 300 listings, and a timed call
    // that asks for them pays for that copy.
    std::vector<Listing> listed;
    std::vector<Listing> ListAddIns() const override { return listed; }
};

YDBase::YDString OnlineBenchText(const std::string& text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text.c_str());
    return wide;
}

// State shared by all the benchmarks here. The registered services hold plain pointers to options
// and addIns, and CRules holds one to rules, so the world has to outlive every use of them.
struct OnlineBenchWorld
{
    ResManTest::ScratchFolder scratch;
    OnlineBenchOptions options;
    OnlineBenchAddIns addIns;
    std::unique_ptr<CRules> rules;
    std::unique_ptr<OnlineFeatures> features;
    // Not owned: features owns the object through the unique_ptr moved into it, so this pointer is
    // good only while features lives.
    FakeOnlineFramework* framework = nullptr;
    // The in-memory twin of the file in the settings folder. The baseline encodes this object, so
    // it must keep the same accounts and add-ins as the stored file for the two write figures to
    // be comparable.
    PlayerProfile profile;
    std::string plainPath;

    // The order matters: table files, then the rules that load them, then the services and the
    // stored profile, and last the facade, which finds all of them in place when it starts.
    OnlineBenchWorld()
    {
        // The achievement table, reached by its id through the master table.
        YDResMan::RegisterDirectorySourceFactories(YDResMan::ResourceManager::Instance());
        const YDBase::YDString data = ResManTest::MapCategory(scratch, "onlinebench", "data");
        GdaTest::Table master;
        master.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"worksheet"), GdaTest::Kind::String}};
        master.rows = {{GdaTest::I(OnlineFeatures::kAchievementTable), GdaTest::S(Fixtures::AchievementWorksheet)}};
        scratch.Write("data/m2da_onlinebench.gda", GdaTest::AsString(GdaTest::Write(master)));
        std::vector<Fixtures::AchievementRow> rows;
        for (int32_t id = 0; id < kBenchRecords; ++id)
        {
            Fixtures::AchievementRow row;
            row.id = id;
            row.name = u"ACH_" + std::u16string(OnlineBenchText(std::to_string(id)).c_str());
            // Ids divisible by 3 (0, 3, 6 and so on, 134 of the 400) get the second group and the
            // rest the first, so the two groups are interleaved.
            row.group = id % 3 ? u"default" : u"specialization";
            row.title = 1000 + id;
            row.description = 2000 + id;
            row.icon = u"ach_icon";
            // Sort values repeat from 0 to 16: ids 0, 17 and 34 all get 0. The rows therefore hold
            // many ties and are not already in sort order.
            row.sortOrder = id % 17;
            rows.push_back(row);
        }
        scratch.Write("data/achievement_0.gda", GdaTest::AsString(Fixtures::WriteAchievementTable(rows)));
        // Added after both table files are written, so the folder is complete whenever the source
        // looks into it.
        YDResMan::ResourceManager::Instance().AddSource(data, YDResMan::SourceKindFolder, 1);
        // Must come before LoadTables, or a pause during the load would still be a real one.
        C2DAManager::SetSleepFunction(&OnlineBenchNoPause);
        rules = std::make_unique<CRules>();
        rules->LoadTables();
        // Hands over a plain pointer while the unique_ptr keeps ownership. The baseline for the
        // table cells reaches the rules through this instance.
        CRules::SetInstance(rules.get());

        // The settings folder, where the profile lives.
        scratch.MakeFolder("Settings");
        YDBase::GetPathCategories()->Add(YDBase::YDString(u"OPTIONS"), OnlineBenchText(scratch / "Settings/"));
        // Outside the settings folder, so the baseline never overwrites the stored profile, yet in
        // the same scratch folder, so both writes go to the same place on disk.
        plainPath = scratch / "plain.dap";
        // The two flags have periods 2 and 3, so all four combinations occur: add-in 0 has both, 1
        // neither, 2 only the first and 3 only the second.
        for (int32_t i = 0; i < kBenchAddIns; ++i)
            addIns.listed.push_back({OnlineBenchText("addin_" + std::to_string(i)), u"testmod", 0, i % 2 == 0, {},
                                     i % 3 == 0});
        // Starts from the services already registered and replaces two of them, so the others stay
        // as they were.
        Ydrin::AppServices services = Ydrin::GetAppServices();
        services.options = &options;
        services.addIns = &addIns;
        Ydrin::RegisterAppServices(services);

        // The stored profile: three accounts, the first current.
        profile.currentAccount = OnlineBenchText("account0@example.org");
        profile.buildAtSave = profile.buildAtCreation = 13263;
        for (int32_t a = 0; a < kBenchAccounts; ++a)
        {
            PlayerProfile::Account account;
            account.name = OnlineBenchText("account" + std::to_string(a) + "@example.org");
            // The fake framework is given the same 1024 characters below, so the stored and the
            // live awards agree.
            account.offlineAwards = std::string(1024, 'o');
            for (uint32_t j = 0; j < kBenchRecords; ++j)
                account.achievements.push_back({j, j % 5 == 0, j % 7 == 0, j % 3, OnlineBenchText("2026-03-24")});
            profile.accounts.push_back(std::move(account));
        }
        // Copied from the listing the service returns, so the profile and the add-ins manager name
        // the same 300 add-ins with the same flags.
        for (const Ydrin::IAddInsManager::Listing& listing : addIns.listed)
            profile.addIns.push_back({listing.id, listing.enabled, listing.detailsViewed});
        const std::vector<uint8_t> bytes = profile.Write();
        scratch.Write("Settings/Profile.dap", std::string(bytes.begin(), bytes.end()));

        // The facade started over the recording framework, connected and its services ready.
        auto owned = std::make_unique<FakeOnlineFramework>();
        // Taken before the move below, which leaves owned empty.
        framework = owned.get();
        framework->offlineAwards = std::string(1024, 'o');
        features = std::make_unique<OnlineFeatures>(std::move(owned));
        features->Start(YDBase::YDString(u"en-us"));
        framework->Fire([](IOnlineFrameworkListener& listener) {
            listener.OnConnected();
            listener.OnServicesReady();
        });
        // Run once here, so work the facade puts off until its next update after the two events is
        // not left for a timed loop.
        features->Update();
    }
};

OnlineBenchWorld& OnlineBench()
{
    // Built on the first call, which each benchmark makes before its loop, so set-up is not timed.
    // It is never deleted, so the pointers registered from it stay valid until the process ends.
    static OnlineBenchWorld* world = new OnlineBenchWorld();
    return *world;
}

void BM_SaveProfile(benchmark::State& state)
{
    OnlineFeatures& features = *OnlineBench().features;
    for (auto _ : state)
        benchmark::DoNotOptimize(features.SaveProfile());
}

void BM_ProfileWriteAndPlainWrite(benchmark::State& state)
{
    OnlineBenchWorld& world = OnlineBench();
    for (auto _ : state)
    {
        // Encoding is inside the loop because a save has to encode too. What the save costs beyond
        // this pair is mainly its flush and rename: fclose passes the bytes to the system without
        // forcing them to disk.
        const std::vector<uint8_t> bytes = world.profile.Write();
        std::FILE* file = std::fopen(world.plainPath.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void BM_InitializeOfflineAchievements(benchmark::State& state)
{
    OnlineFeatures& features = *OnlineBench().features;
    for (auto _ : state)
    {
        features.InitializeOfflineAchievements();
        benchmark::DoNotOptimize(features.GetAchievementRecords().data());
    }
}

void BM_AchievementCellsThroughRules(benchmark::State& state)
{
    // Called for its effect alone: it loads the tables and sets the rules instance. Without it
    // this benchmark, run alone through a filter, would find no rules.
    OnlineBench();
    const C2DASource* table = CRules::GetInstance()->GetManager()->GetTable(OnlineFeatures::kAchievementTable);
    using namespace AchievementColumn;
    const uint32_t strings[] = {Name, Group, Icon};
    // With the three string columns this makes 14 cells a row, or 5,600 reads a pass over 400
    // rows. A column must stay in the list that fits its type, since the two lists go through
    // different getters.
    const uint32_t numbers[] = {C2DASource::IdColumnHash, Title, Description, ExtraText, HowTo, Reward, Points,
                                Secret, RequiredCount, TableFlag, SortOrder};
    for (auto _ : state)
    {
        for (int32_t row = 0; row < table->GetRowCount(); ++row)
        {
            YDBase::YDString text;
            for (const uint32_t column : strings)
                benchmark::DoNotOptimize(table->GetStringAtRow(row, column, text));
            int32_t value = 0;
            for (const uint32_t column : numbers)
                benchmark::DoNotOptimize(table->GetIntAtRow(row, column, value));
        }
    }
}

void BM_SendTelemetryInChunks(benchmark::State& state)
{
    OnlineBenchWorld& world = OnlineBench();
    const YDBase::YDString text = OnlineBenchText(std::string(kBenchTelemetryText, 'x'));
    // Room for more than the 99 chunks. Clearing keeps the capacity, so the recording list does
    // not grow inside the loop.
    world.framework->telemetry.reserve(128);
    for (auto _ : state)
    {
        world.framework->telemetry.clear();
        world.features->SendTelemetry(OnlineTelemetry::Game, OnlineTelemetry::Achievement, text, 0);
    }
    // The list is cleared at the start of each pass, so this counts the chunks of the last pass
    // alone. Another count would make the 99-copy baseline the wrong comparison, so the run is
    // reported as an error.
    if (world.framework->telemetry.size() != 99)
        state.SkipWithError("the text did not go as 99 chunks");
}

void BM_CopyNinetyNineFields(benchmark::State& state)
{
    const std::string text(kBenchTelemetryText, 'x');
    std::vector<std::array<char, 16>> fields;
    fields.reserve(128);
    for (auto _ : state)
    {
        fields.clear();
        for (size_t i = 0; i < 99; ++i)
        {
            std::array<char, 16> field;
            // Copies start 12 bytes apart and are 16 long, so neighbours overlap by 4. The last
            // starts at 98 * 12 = 1176 and ends at 1192, inside the 1197 characters.
            std::memcpy(field.data(), text.data() + i * 12, field.size());
            fields.push_back(field);
        }
        benchmark::DoNotOptimize(fields.data());
    }
}
}

BENCHMARK(BM_ProfileWriteAndPlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AchievementCellsThroughRules)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InitializeOfflineAchievements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyNinetyNineFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendTelemetryInChunks)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Each pair names the measured benchmark first and its baseline second. The strings must match
    // the registered function names, so a renamed benchmark has to be renamed here too.
    BenchSupport::PairReporter reporter({{"BM_SaveProfile", "BM_ProfileWriteAndPlainWrite"},
                                         {"BM_InitializeOfflineAchievements", "BM_AchievementCellsThroughRules"},
                                         {"BM_SendTelemetryInChunks", "BM_CopyNinetyNineFields"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
