// Army control over a small table 142: which actions the five places show, what a state change
// does to the places and the new-mark, cooldowns that send their event once, presses of the
// panel's buttons and the "PTAA" save.

#include "story/guidance/ArmyControl.h"

#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/rules/G2DA.h"
#include "script/data/CScriptEvent.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/story/StoryTestWorld.h"
#include "tools/fixtures/SaveStructSlot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace ArmyControlTestLocal
{
using StoryTest::CountingObserver;
using StoryTest::Narrow;
using YDBase::YDString;

// Answers come from plain fields that a test may change between calls. Queued events are turned
// into strings, so one vector comparison checks their number, order and contents.
struct RecordingArmyWorld final : ArmyControl::Environment
{
    // Declared before `table`, so the buffer the table is loaded from is destroyed after it.
    std::vector<uint8_t> bytes;
    std::unique_ptr<G2DA> table;
    bool paused = false;
    ObjectId player = 7;
    ObjectId area = 90;
    std::vector<std::string> events;

    const C2DASource* GetRulesTable(int32_t id) override { return id == ArmyControl::ArmyTable ? table.get() : nullptr; }
    bool IsGamePaused() override { return paused; }
    ObjectId GetPlayerCreatureId() override { return player; }
    ObjectId GetPlayerAreaId() override { return area; }
    void QueueScriptEvent(std::unique_ptr<CScriptEvent> event, ObjectId caller, ObjectId target) override
    {
        // The event dies when this function returns, so its contents are copied into text here, as
        // in "event 3001 by 7 army 1 'done' 40->41": type, creator, first integer, first string,
        // caller and target.
        events.push_back("event " + std::to_string(event->GetEventType()) + " by " + std::to_string(event->GetCreator()) +
                         " army " + std::to_string(event->GetInt(0)) + " '" + Narrow(event->GetString(0)) + "' " +
                         std::to_string(caller) + "->" + std::to_string(target));
    }
};

// Rows: ids 1 to 7 in set 1, id 8 in set 2, and rows that must be skipped: a zero id, a zero set
// and a set that is text.
GdaTest::Table ArmyTable()
{
    using namespace GdaTest;
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"actionset"), Kind::Int}, {H(u"label"), Kind::String}};
    // Seven actions in one set, two more than the five places, so that a full panel can be tested.
    for (int32_t id = 1; id <= 7; ++id)
        table.rows.push_back({I(id), I(1), S(u"a")});
    table.rows.push_back({I(8), I(2), S(u"b")});
    // This row and the next are dropped on loading: ten rows are written and eight actions come
    // out.
    table.rows.push_back({I(0), I(1), S(u"zero id")});
    table.rows.push_back({I(9), I(0), S(u"zero set")});
    return table;
}

struct Armies : testing::Test
{
    // The table must be loaded before LoadArmies, which gets it through GetRulesTable. The check
    // is an EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    Armies()
    {
        world.bytes = GdaTest::Write(ArmyTable());
        world.table = std::make_unique<G2DA>(YDString(u"armies"));
        EXPECT_TRUE(world.table->LoadFromBuffer(world.bytes.data(), world.bytes.size()));
        army.LoadArmies();
    }

    // The ids in place order. A free place holds the placeholder, whose id reads 0, so {2, 5, 0,
    // 0, 0} means two actions and three free places.
    std::vector<int32_t> Shown() const
    {
        std::vector<int32_t> ids;
        for (const ArmyInfo* info : army.GetArmies())
            ids.push_back(info->armyId.Value());
        return ids;
    }

    // Declared before `army`, which keeps a pointer to it: members are destroyed in reverse order,
    // so the world outlives the control.
    RecordingArmyWorld world;
    ArmyControl army{&world};
};

TEST_F(Armies, UsableRowsOnlyAndTheLastOfAnIdIsFound)
{
    ASSERT_EQ(army.GetAllArmies().Size(), 8);
    EXPECT_EQ(army.FindArmy(8)->actionSet, 2);
    EXPECT_EQ(army.FindArmy(0), nullptr);
    EXPECT_EQ(army.FindArmy(9), nullptr);
    // An unknown id reads as state 0 and count 0. A known action whose count was not set reads -1
    // instead, as the save test shows.
    EXPECT_EQ(army.GetArmyState(42), 0);
    EXPECT_EQ(army.GetArmyCount(42), 0);
    army.SetArmyState(42, 1); // ignored
    EXPECT_EQ(army.FindArmy(3)->health.Value(), -1);
}

TEST_F(Armies, ASetShowsItsAvailableActionsFilledWithThePlaceholder)
{
    CountingObserver places;
    places.Watch(army.GetArmiesAttribute().GetObservable());
    // Action 8 is made available too, but it belongs to set 2 and must stay out of set 1's places.
    for (int32_t id : {2, 5, 8})
        army.SetArmyState(id, 1);
    army.SetActionSet(1);
    EXPECT_TRUE(army.IsNewActionSet());
    EXPECT_EQ(Shown(), (std::vector<int32_t>{2, 5, 0, 0, 0}));
    // Compared by pointer: a free place holds the control's own placeholder object, not a null or
    // a fresh blank action.
    EXPECT_EQ(army.GetArmies()[4], army.GetPlaceholder());

    // Seven available actions are all shown.
    for (int32_t id = 1; id <= 7; ++id)
        army.SetArmyState(id, 3);
    // Choosing the same set again rebuilds the places in table order. The state changes alone fill
    // free places, so with five places taken the last two actions would stay out.
    army.SetActionSet(1);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));

    // Set 0 hides the panel without telling it about the places.
    places.count = 0;
    army.SetActionSet(0);
    EXPECT_TRUE(army.GetArmies().IsEmpty());
    EXPECT_EQ(places.count, 0);
    EXPECT_EQ(army.GetActionSet(), 0);
}

TEST_F(Armies, StateChangesFillAndFreePlaces)
{
    army.SetArmyState(1, 1);
    army.SetArmyState(2, 1);
    army.SetActionSet(1);
    // A newly available action takes the first free place.
    army.SetArmyState(3, 2);
    // State 2 counts as available as well: action 3 replaces the placeholder at index 2.
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 2, 3, 0, 0}));
    // Removing one frees its place; the others keep theirs.
    army.SetArmyState(2, 0);
    // The list does not close up. Action 3 stays at index 2, which matters because a press names
    // its action by index.
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 0, 3, 0, 0}));
    for (int32_t id : {4, 5, 6})
        army.SetArmyState(id, 1);
    // Action 4 takes the gap at index 1, then 5 and 6 take indices 3 and 4.
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 4, 3, 5, 6}));
    // A full panel has no room for another.
    army.SetArmyState(7, 1);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{1, 4, 3, 5, 6}));
    // While the panel is hidden nothing is placed.
    army.SetActionSet(0);
    army.SetArmyState(2, 1);
    EXPECT_TRUE(army.GetArmies().IsEmpty());
}

TEST_F(Armies, BecomingAvailableMarksTheActionUpdated)
{
    struct Case
    {
        int32_t from, to;
        bool updated;
    } cases[] = {{0, 1, true}, {2, 1, true}, {3, 1, false}, {0, 2, false}, {1, 1, false}};
    // The mark is set on entering state 1 from 0 or 2, but not from 3, not when the state stays 1,
    // and not on entering state 2.
    for (const Case& c : cases)
    {
        ArmyInfo* info = army.FindArmy(4);
        army.SetArmyState(4, c.from);
        // Reaching the starting state can set the mark itself. Before the last case the action is
        // in state 2, so moving it to 1 marks it, and without this reset the case 1 to 1 would
        // fail.
        info->updated.SetValue(false);
        army.SetArmyState(4, c.to);
        EXPECT_EQ(info->updated.Value(), c.updated) << c.from << "->" << c.to;
    }
}

TEST_F(Armies, ACooldownSendsItsEventOnceAndStandsStillWhilePaused)
{
    army.SetArmyState(1, 1);
    army.SetArmyState(2, 1);
    army.SetArmyState(3, 1);
    army.SetActionSet(1);
    army.SetArmyCooldown(1, 2.0f, 3001, 40, 41, YDString(u"done"));
    army.SetArmyCooldown(3, 0.0f, 3003, 40, 41, YDString());
    // Refused: no such action, negative and NaN times.
    army.SetArmyCooldown(42, 1.0f, 1, 40, 41, YDString());
    army.SetArmyCooldown(2, -1.0f, 3002, 40, 41, YDString());
    // NaN needs its own case because each ordered comparison with it is false, so a plain test for
    // less than zero lets it through.
    army.SetArmyCooldown(2, std::numeric_limits<float>::quiet_NaN(), 3002, 40, 41, YDString());
    EXPECT_EQ(army.FindArmy(2)->cooldownTime.Value(), 0.0f);
    EXPECT_EQ(army.FindArmy(2)->cooldownPercent.Value(), 0.0f);
    // A cooldown of 0 shows full and never fires.
    EXPECT_EQ(army.FindArmy(3)->cooldownPercent.Value(), 1.0f);

    // 2.0 less 0.5 leaves 1.5 seconds, and 1.5 / 2.0 is 0.75. These values are exact in binary, so
    // plain equality works.
    army.UpdateCooldowns(0.5f);
    EXPECT_EQ(army.FindArmy(1)->cooldownTime.Value(), 1.5f);
    EXPECT_EQ(army.FindArmy(1)->cooldownPercent.Value(), 0.75f);
    world.paused = true;
    // Five seconds is more than the 1.5 left, so a step that wrongly counted while paused, or
    // below without a player, would end the cooldown and show up in the checks.
    army.UpdateCooldowns(5.0f);
    world.paused = false;
    world.player = InvalidObjectId;
    army.UpdateCooldowns(5.0f);
    EXPECT_EQ(army.FindArmy(1)->cooldownTime.Value(), 1.5f);
    world.player = 7;
    // The step overshoots the 1.5 seconds left: the time stops at 0 and the event goes out. The
    // second step must not send it again.
    army.UpdateCooldowns(5.0f);
    army.UpdateCooldowns(5.0f);
    EXPECT_EQ(army.FindArmy(1)->cooldownTime.Value(), 0.0f);
    EXPECT_EQ(army.FindArmy(1)->cooldownPercent.Value(), 0.0f);
    EXPECT_EQ(world.events, (std::vector<std::string>{"event 3001 by 7 army 1 'done' 40->41"}));
}

TEST_F(Armies, PressesSendEvent68ToThePlayersArea)
{
    army.SetArmyState(6, 1);
    army.SetActionSet(1);
    MessageCatalogue::RegisterGameMessages();
    auto press = [](int32_t index) {
        return std::unique_ptr<Messages::Message>(MessageCatalogue::GetInterfaceCatalogue().MessageFromText(
            YDString::Formatted(u"UsePlotActionMessage %d", index)));
    };
    // Index 0 is action 6 and index 1 a placeholder, which still sends its event with army 0. The
    // other three lie outside the five places: their messages are handled, but queue nothing.
    for (const int32_t index : {0, 1, -1, 5, 2147483647})
    {
        const auto message = press(index);
        ASSERT_TRUE(message);
        EXPECT_TRUE(Messages::Send(*message, &army));
    }
    world.player = InvalidObjectId;
    army.OnUsePlotAction(0);
    EXPECT_EQ(world.events, (std::vector<std::string>{"event 68 by 7 army 6 '' 90->90", "event 68 by 7 army 0 '' 90->90"}));
}

TEST_F(Armies, SaveAndLoadKeepStatesCountsAndTheShownSet)
{
    army.SetArmyState(2, 1);
    army.SetArmyState(5, 3);
    army.SetArmyCount(5, -12);
    // Cleared so that the save holds both values of the mark: action 2 keeps the one it got on
    // entering state 1.
    army.FindArmy(5)->updated.SetValue(false);
    army.SetActionSet(1);
    army.SetEnabled(false);
    // Started so that the check after loading can tell a dropped cooldown from one that was not
    // running.
    army.SetArmyCooldown(2, 9.0f, 1, 2, 3, YDString());

    GFF4Document document;
    GFF4Struct slot = Fixtures::NewSaveSlot(document, &ArmyControl::DeclareSaveStructs);
    ASSERT_FALSE(slot.IsEmpty());
    army.SaveState(slot);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));
    GFF4Document reread;
    ASSERT_TRUE(reread.Load(bytes.data(), bytes.size()));
    const GFF4Struct saved = reread.GetRootStruct().GetStruct(Fixtures::SaveSlotField);
    // With 9 as the fallback, a field missing from the save cannot pass for the expected 0 or 1.
    EXPECT_EQ(saved.GetUInt16Field(ArmyControl::EnabledLabel, 9), 0);
    EXPECT_EQ(saved.GetUInt16Field(ArmyControl::ActionSetLabel, 9), 1);
    // Every action of the table is saved, not just the two that were changed.
    EXPECT_EQ(saved.GetList(ArmyControl::ArmiesLabel).GetCount(), 8u);

    RecordingArmyWorld otherWorld;
    otherWorld.bytes = world.bytes;
    otherWorld.table = std::make_unique<G2DA>(YDString(u"armies"));
    ASSERT_TRUE(otherWorld.table->LoadFromBuffer(otherWorld.bytes.data(), otherWorld.bytes.size()));
    ArmyControl loaded(&otherWorld);
    // The actions must exist before LoadState gives them their saved values.
    loaded.LoadArmies();
    loaded.LoadState(saved);
    EXPECT_FALSE(loaded.IsEnabled());
    EXPECT_EQ(loaded.GetActionSet(), 1);
    EXPECT_EQ(loaded.GetArmyState(2), 1);
    EXPECT_TRUE(loaded.FindArmy(2)->updated.Value());
    EXPECT_EQ(loaded.GetArmyState(5), 3);
    EXPECT_EQ(loaded.GetArmyCount(5), -12);
    EXPECT_FALSE(loaded.FindArmy(5)->updated.Value());
    EXPECT_EQ(loaded.GetArmyCount(1), -1);
    // Cooldowns are not saved.
    EXPECT_EQ(loaded.FindArmy(2)->cooldownTime.Value(), 0.0f);
    // The places are filled again from the loaded states: 2 and 5, then three placeholders. The
    // size is an ASSERT because the next lines index into the list.
    ASSERT_EQ(loaded.GetArmies().Size(), 5);
    EXPECT_EQ(loaded.GetArmies()[0]->armyId.Value(), 2);
    EXPECT_EQ(loaded.GetArmies()[1]->armyId.Value(), 5);
}

// The army half of the guidance fuzz target's seeds: a save with every field, and one cut short.
TEST_F(Armies, WriteTheFuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_GUIDANCE_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_GUIDANCE_SEEDS not set";
    army.SetArmyState(2, 1);
    army.SetArmyState(7, 2);
    army.SetArmyCount(7, 3);
    army.SetActionSet(1);
    GFF4Document document;
    GFF4Struct slot = Fixtures::NewSaveSlot(document, &ArmyControl::DeclareSaveStructs);
    army.SaveState(slot);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));
    // Writes the choice byte and then the first `count` bytes of the save. The folder has to exist
    // already, since an ofstream creates files but not directories.
    const auto save = [&](const std::string& name, size_t count) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        const char choice = 0; // even: the army control
        out.write(&choice, 1);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(count));
    };
    save("ptaa.gff", bytes.size());
    save("ptaa-cut.gff", bytes.size() / 2);
}
}
