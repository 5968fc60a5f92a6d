// A creature's sound set: loading and releasing sets with the kept copy and the always-play flag,
// the faces fetched ahead for every line, which line an entry plays and with what chance, and the
// two sound-set messages.
#include "ItemRulesFake.h"
#include "ObjectTransformFakes.h"

#include "base/hash/Crc32.h"
#include "base/math/CrtRandom.h"
#include "messages/core/MessageManager.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureStatsServices.h"
#include "world/objects/creature/SoundSetServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace CreatureSoundSetTestLocal
{
namespace
{
using ObjectFakes::Narrow;

constexpr uint32_t EventColumn = 0xd7bb7367u;
const uint32_t CountColumn = Crc32Wide(u"count");
constexpr int32_t EntryTable = 138;
constexpr uint32_t ProbabilityColumn = 0xa3000eadu;
constexpr uint32_t ScaledColumn = 0x6ddd6b8bu;
constexpr int32_t ScaleTable = 281;
constexpr uint32_t ModifierColumn = 0x29f4e2fbu;

// The director and the sound set tables: what is asked and played goes to one log.
struct RecordingSoundSets final : SoundSetServices
{
    RecordingSoundSets() { previous = Install(this); }
    ~RecordingSoundSets() override { Install(previous); }

    bool Load(const YDBase::YDString& set) override
    {
        log.push_back("load " + Narrow(set));
        return loadable.count(Narrow(set)) != 0;
    }
    void Release(const YDBase::YDString& set) override { log.push_back("release " + Narrow(set)); }
    bool GetProperty(const YDBase::YDString& set, const YDBase::YDString& category, const YDBase::YDString& name,
                     int32_t& out) override
    {
        if (Narrow(category) != "VO" || Narrow(name) != "Disable2DAProbabilities" || !alwaysPlays.count(Narrow(set)))
            return false;
        out = 1;
        return true;
    }
    int32_t GetNextEvent(const YDBase::YDString&, int32_t entry) override
    {
        log.push_back("next " + std::to_string(entry));
        const auto found = registered.find(entry);
        return found == registered.end() ? held : found->second.front();
    }
    void RegisterEvents(const YDBase::YDString&, int32_t entry, const std::vector<int32_t>& events) override
    {
        std::string line = "register " + std::to_string(entry);
        for (int32_t event : events)
            line += " " + std::to_string(event);
        log.push_back(line);
        registered[entry] = events;
    }
    void PlayEvent(CCCreature&, int32_t event, bool forced) override
    {
        log.push_back("play " + std::to_string(event) + (forced ? " forced" : ""));
    }
    bool GetTableInt(const YDBase::YDString& table, int32_t row, uint32_t column, int32_t& out) override
    {
        const auto found = cells.find({Narrow(table), row, column});
        if (found == cells.end())
            return false;
        out = found->second;
        return true;
    }
    void GetColumnInts(const YDBase::YDString& table, uint32_t column, std::vector<int32_t>& out) override
    {
        for (const auto& [cell, value] : cells)
            if (std::get<0>(cell) == Narrow(table) && std::get<2>(cell) == column)
                out.push_back(value);
    }
    void Request(const YDBase::YDString& file) override { log.push_back("request " + Narrow(file)); }

    std::vector<std::string> log;
    std::set<std::string> loadable{"ss", "other"};
    std::set<std::string> alwaysPlays;
    std::map<std::tuple<std::string, int32_t, uint32_t>, int32_t> cells;
    std::map<int32_t, std::vector<int32_t>> registered;
    // What the director deals for an entry it has no list of.
    int32_t held = 0;
    SoundSetServices* previous = nullptr;
};

// A model that may still be saying a line.
struct VoiceModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&,
                        bool) override
    {
    }
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    bool IsFacialAnimationPlaying() const override { return speaking; }

    bool speaking = false;
};

struct CreatureSoundSet : testing::Test
{
    ObjectFakes::World world;
    ObjectFakes::TableRules rules;
    RecordingSoundSets sounds;
    CCCreature creature{InvalidObjectId};

    void SetUp() override
    {
        YDBase::CrtRandom::Seed(1);
        // Entry 3 has one line; entry 5 two; entry 6 two of which the second lacks its id.
        sounds.cells[{"sst_ss", 3, CountColumn}] = 1;
        sounds.cells[{"sse_ss", 300, EventColumn}] = 41;
        sounds.cells[{"sst_ss", 5, CountColumn}] = 2;
        sounds.cells[{"sse_ss", 500, EventColumn}] = 51;
        sounds.cells[{"sse_ss", 501, EventColumn}] = 52;
        sounds.cells[{"sst_ss", 6, CountColumn}] = 2;
        sounds.cells[{"sse_ss", 600, EventColumn}] = 61;
        sounds.cells[{"sst_ss", 18, CountColumn}] = 1;
        sounds.cells[{"sse_ss", 1800, EventColumn}] = 81;
    }

    void Load(const char16_t* name)
    {
        creature.LoadSoundSet(YDBase::YDString(name), true);
        sounds.log.clear();
    }
    std::vector<std::string> Play(int32_t entry, float probability, bool forced = false)
    {
        sounds.log.clear();
        creature.PlaySoundSetEntry(entry, probability, forced);
        return sounds.log;
    }
};

using Log = std::vector<std::string>;
}

TEST_F(CreatureSoundSet, LoadingReleasesTheOldSetKeepsTheCopyAndFetchesEveryLinesFace)
{
    EXPECT_TRUE(creature.LoadSoundSet(YDBase::YDString(u"ss"), true));
    EXPECT_EQ(sounds.log, (Log{"load ss", "request 41_m.fxe", "request 51_m.fxe", "request 52_m.fxe",
                               "request 61_m.fxe", "request 81_m.fxe"}));
    EXPECT_EQ(Narrow(creature.GetCurrentSoundSetName()), "ss");
    EXPECT_EQ(Narrow(creature.GetSoundSetName()), "ss");

    // The same name again neither releases nor reloads.
    sounds.log.clear();
    EXPECT_TRUE(creature.LoadSoundSet(YDBase::YDString(u"ss"), true));
    EXPECT_TRUE(sounds.log.empty());

    // A set that fails to load is still the current one; without the flag the kept copy stays.
    EXPECT_FALSE(creature.LoadSoundSet(YDBase::YDString(u"missing"), false));
    EXPECT_EQ(sounds.log, (Log{"release ss", "load missing"}));
    EXPECT_EQ(Narrow(creature.GetCurrentSoundSetName()), "missing");
    EXPECT_EQ(Narrow(creature.GetSoundSetName()), "ss");

    // An empty name leaves the creature without a set, and asks the director for nothing.
    sounds.log.clear();
    EXPECT_TRUE(creature.LoadSoundSet(YDBase::YDString(), true));
    EXPECT_EQ(sounds.log, (Log{"release missing"}));
    EXPECT_TRUE(creature.GetSoundSetName().IsEmpty());

    // The always-play flag is the loaded set's own.
    sounds.alwaysPlays.insert("other");
    Load(u"other");
    EXPECT_TRUE(creature.DoesSoundSetAlwaysPlay());
    Load(u"ss");
    EXPECT_FALSE(creature.DoesSoundSetAlwaysPlay());
}

TEST_F(CreatureSoundSet, AnEntryPlaysItsOnlyLineOrWhatTheDirectorDealsOut)
{
    Load(u"ss");
    struct Case
    {
        int32_t entry;
        int32_t held;
        Log expected;
    };
    const Case cases[] = {
        {3, 0, {"play 41"}},
        // All lines known: the director gets them and deals the first.
        {5, 0, {"next 5", "register 5 51 52", "next 5", "play 51"}},
        // Once registered, the director deals at once.
        {5, 0, {"next 5", "play 51"}},
        // A line without an id: no list, so only what the director holds already plays.
        {6, 0, {"next 6"}},
        {6, 66, {"next 6", "play 66"}},
        // Entries without lines, or past any row number.
        {4, 0, {}},
        {-1, 0, {}},
        {INT32_MAX, 0, {}},
    };
    for (const Case& c : cases)
    {
        sounds.held = c.held;
        EXPECT_EQ(Play(c.entry, 1.0f), c.expected) << c.entry;
    }
    // Without a set nothing plays.
    Load(u"");
    EXPECT_TRUE(Play(3, 1.0f).empty());
}

TEST_F(CreatureSoundSet, ALineInProgressIsCutOnlyByForcedEntries)
{
    Load(u"ss");
    auto model = std::make_unique<VoiceModel>();
    VoiceModel& voice = *model;
    creature.SetAnimatedModel(std::move(model));
    voice.speaking = true;
    EXPECT_TRUE(Play(3, 1.0f).empty());
    EXPECT_EQ(Play(3, 1.0f, true), (Log{"play 41 forced"}));
    EXPECT_EQ(Play(18, 1.0f), (Log{"play 81 forced"})) << "entry 18 always cuts in";
    voice.speaking = false;
    EXPECT_EQ(Play(3, 1.0f), (Log{"play 41"}));
}

TEST_F(CreatureSoundSet, TheChanceComesFromTheArgumentTheFlagOrTheEntryTables)
{
    // The first roll of the seeded generator, as a fraction of 1 to 100.
    uint32_t state = 1;
    const float roll = static_cast<float>(YDBase::CrtRandom::Step(state) % 100 + 1) / 100.0f;
    ASSERT_LT(roll, 1.0f);

    struct Case
    {
        const char* what;
        float argument;
        bool alwaysPlays;
        float tableChance;
        int32_t scaled;
        float modifier;
        bool plays;
    };
    const Case cases[] = {
        {"a given chance is taken as it is", roll, false, 0.0f, 0, 1.0f, true},
        {"a roll above the chance", roll - 0.01f, false, 1.0f, 0, 1.0f, false},
        {"the entry's chance", 0.0f, false, roll, 0, 1.0f, true},
        {"no chance in the table", 0.0f, false, 0.0f, 0, 1.0f, false},
        {"the flag overrides the table", 0.0f, true, 0.0f, 0, 1.0f, true},
        {"scaled by the lines' count", 0.0f, false, 1.0f, 1, roll - 0.01f, false},
        {"scaled up to the roll", 0.0f, false, 0.5f, 1, 2.0f * roll, true},
        {"a modifier the entry does not ask for", 0.0f, false, 1.0f, 0, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.alwaysPlays)
            sounds.alwaysPlays.insert("ss");
        else
            sounds.alwaysPlays.clear();
        Load(u"");
        Load(u"ss");
        rules.floats[{EntryTable, 3, ProbabilityColumn}] = c.tableChance;
        rules.ints[{EntryTable, 3, ScaledColumn}] = c.scaled;
        // The entry has one line: row 1 of the scale table.
        rules.floats[{ScaleTable, 1, ModifierColumn}] = c.modifier;
        YDBase::CrtRandom::Seed(1);
        EXPECT_EQ(Play(3, c.argument), c.plays ? Log{"play 41"} : Log{});
    }
}

TEST_F(CreatureSoundSet, TheMessagesAndTheScriptsChooseAndPlayTheSet)
{
    // A set chosen by message is kept even when it was current already or fails to load.
    EXPECT_TRUE(Messages::Send(SetSoundSetMessage(YDBase::YDString(u"ss")), &creature));
    EXPECT_EQ(Narrow(creature.GetSoundSetName()), "ss");
    EXPECT_TRUE(Messages::Send(SetSoundSetMessage(YDBase::YDString(u"missing")), &creature));
    EXPECT_EQ(Narrow(creature.GetSoundSetName()), "missing");
    EXPECT_EQ(Narrow(creature.GetCurrentSoundSetName()), "missing");

    // Scripts load with the kept copy.
    CreatureStatsServices::Get().LoadSoundSet(creature, YDBase::YDString(u"ss"));
    EXPECT_EQ(Narrow(creature.GetSoundSetName()), "ss");

    // A played entry is certain to sound, whatever its table says.
    rules.floats[{EntryTable, 3, ProbabilityColumn}] = 0.0f;
    sounds.log.clear();
    EXPECT_TRUE(Messages::Send(PlaySoundSetEntryMessage(3), &creature));
    EXPECT_TRUE(Messages::Send(PlaySoundSetEntryMessage(0xffffffffu), &creature));
    EXPECT_EQ(sounds.log, (Log{"play 41"}));
}
}
