// The client commands that reach the log window, the animation manager and the interface movies,
// and those that read a creature's property entries and gore level or write its tactics.

#include "tests/script/commands/ClientSeamCommandsSupport.h"
#include "world/objects/creature/Appearance.h"
#include "tests/script/commands/CreatureCommandsSupport.h"
#include "tests/script/commands/FlowCommandsSupport.h"

#include <limits>

namespace ClientSeamCommandsTestLocal
{
namespace
{
using namespace ClientTest;
using namespace ClientSeamTest;

// Command ids as a script emits them. The first test looks up handlers with the same numbers, so a
// wrong id here would fail there before the behaviour tests could mislead.
constexpr int16_t PropertyEntry7Current = 23, PropertyEntry11Total = 24, PrintToLogWindow = 41,
                  GetAnimationLength = 45, GetAnimationEventTime = 46, PrintMovieHierarchy = 78,
                  IsMovieOnStage = 79, CallFunctionOnMovie = 80, GetCreatureGoreLevel = 131, SetTacticEntry = 158;

// Puts the recording GUI behind the client's game layer, so a command reaches it through client,
// layer and GetGUISystem. The animation double needs no such wiring, because it registers itself
// as the application's service while the fixture lives.
class ClientSeamCommands : public ClientCommandsFixture
{
protected:
    ClientSeamCommands()
    {
        // The layer returns this pointer afresh on each GetGUISystem call, so a test can take the
        // GUI away later by setting layer.gui to null, without touching the client.
        layer.gui = &gui;
        client.SetGameLayer(&layer);
    }

    // Leaves an object reference on the stack by pushing the id and letting ObjectOf convert it.
    // Arguments go on last first, so a command whose first argument is the object needs this call
    // right before it, after the other arguments.
    static ScriptAssembler& PushObject(ScriptAssembler& code, int32_t id) { return code.Int(id).Command(ObjectOf, 1); }

    RecordingAnimation animation;
    RecordingSeamGUI gui;
    GameLayerWithGUI layer;
};

TEST_F(ClientSeamCommands, EachCommandHasItsHandlerAndFailsOnAnEmptyStack)
{
    for (const int32_t id : {PropertyEntry7Current, PropertyEntry11Total, PrintToLogWindow, GetAnimationLength,
                             GetAnimationEventTime, PrintMovieHierarchy, IsMovieOnStage, CallFunctionOnMovie,
                             GetCreatureGoreLevel, SetTacticEntry})
    {
        EXPECT_NE(client.GetClientHandler(id), nullptr) << id;
        // The class-qualified call runs this class's RunCommand without virtual dispatch. It
        // passes no arguments on an empty stack, so the command must report -639 instead of
        // working on values that are not there.
        EXPECT_EQ(client.CClientVirtualMachineCommands::RunCommand(id, 0), -639) << id;
        // Drops whatever the failed command left, so the next id meets an empty stack as well.
        machine->GetStack().ClearStack();
    }
}

TEST_F(ClientSeamCommands, AnimationDataComesFromTheManagerWithMinusOneForWhatItLacks)
{
    // The -1 expected for unknown names is the double's own answer, so the rows below show that
    // the commands hand the manager's value through unchanged. Event 8 of walk.ani misses although
    // the animation is known, because events are keyed by name and id together.
    animation.lengths["walk.ani"] = 1.25f;
    animation.events[{"walk.ani", 7}] = 0.5f;
    struct Row
    {
        int16_t command;
        const char* name;
        int32_t eventId;
        float expected;
    };
    const Row rows[] = {
        {GetAnimationLength, "walk.ani", 0, 1.25f},
        {GetAnimationLength, "run.ani", 0, -1.0f},
        {GetAnimationEventTime, "walk.ani", 7, 0.5f},
        {GetAnimationEventTime, "walk.ani", 8, -1.0f},
    };
    for (const Row& row : rows)
    {
        ScriptAssembler code;
        // The event id is the second argument and is pushed first, which leaves the name on top of
        // the stack.
        if (row.command == GetAnimationEventTime)
            code.Int(row.eventId).String(row.name).Command(row.command, 2);
        else
            code.String(row.name).Command(row.command, 1);
        const auto left = Capture(code);
        ASSERT_EQ(left.size(), 1u) << row.name;
        EXPECT_EQ(left[0].type, 4);
        EXPECT_EQ(left[0].f, row.expected) << row.name << " " << row.eventId;
    }
    // One question for each command and in script order, so a command that asked twice or asked
    // for the wrong kind of data would show here even if its result were right.
    EXPECT_EQ(animation.asked, (std::vector<std::string>{"length walk.ani", "length run.ani", "event walk.ani 7",
                                                         "event walk.ani 8"}));
}

TEST_F(ClientSeamCommands, MovieCallsAndTheLogWindowReachTheGUISystem)
{
    ScriptAssembler code;
    // Each command's last argument is pushed first. In the stage test the movie "Inventory" is
    // therefore on top and "root.bag" is the target, and the call on the movie records "first"
    // before "second".
    code.String("Inventory").Command(PrintMovieHierarchy, 1);
    code.String("root.bag").String("Inventory").Command(IsMovieOnStage, 2);
    code.String("second").String("first").String("Inventory").Command(CallFunctionOnMovie, 3);
    code.String("hello").Command(PrintToLogWindow, 1);
    // With two arguments "hit" is the main text and "combat" the second one. The single-argument
    // form above passes an empty second text, hence the doubled bar in "hello||1".
    code.String("combat").String("hit").Command(PrintToLogWindow, 2);
    gui.onStage = true;
    const auto left = Capture(code);
    // Of the five commands only the stage test pushes a result, so one value left also shows that
    // the others popped all their arguments.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].i, 1);
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"hierarchy Inventory", "on stage Inventory root.bag",
                                                   "call Inventory first second", "log window hello||1",
                                                   "log window hit|combat|1"}));

    gui.onStage = false;
    const auto off = Capture(ScriptAssembler().String("x").String("Inventory").Command(IsMovieOnStage, 2));
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].i, 0);

    // Without GUI system nothing is called, the stage test answers 0 and the stack stays balanced.
    layer.gui = nullptr;
    // Set to true so that a 0 below can only come from the absent GUI system and not from the
    // double's answer.
    gui.onStage = true;
    gui.calls.clear();
    const auto none = Capture(ScriptAssembler(code));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].i, 0);
    EXPECT_TRUE(gui.calls.empty());
}

TEST_F(ClientSeamCommands, PropertyEntriesAreTruncatedTowardZeroAndMissingOnesReadZero)
{
    CreatureCommandsTest::TestCreature hero;
    struct Row
    {
        float current7;
        float base11;
        float modifier11;
        int32_t expected7;
        int32_t expected11;
    };
    // Entry 7 uses the current value alone, while entry 11 adds base and modifier: 20.5 + 1.75 =
    // 22.25 gives 22. In the second row -3.0 + 0.5 = -2.5 gives -2, where rounding down would give
    // -3.
    const Row rows[] = {
        {12.9f, 20.5f, 1.75f, 12, 22},
        {-2.7f, -3.0f, 0.5f, -2, -2},
        // Beyond the int range the conversion gives the integer-indefinite value, never garbage.
        {std::numeric_limits<float>::quiet_NaN(), 1e10f, 0.0f, INT32_MIN, INT32_MIN},
    };
    for (const Row& row : rows)
    {
        hero.Slots(0);
        // The 100 passed ahead of current7 must not reach the result; row one expects 12 from
        // 12.9.
        hero.Give(7, 2, 100.0f, row.current7);
        hero.Give(11, 1, row.base11, 0.0f, row.modifier11);
        ScriptAssembler code;
        PushObject(code, hero.Id()).Command(PropertyEntry7Current, 1);
        PushObject(code, hero.Id()).Command(PropertyEntry11Total, 1);
        const auto left = Capture(code);
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0].i, row.expected7) << row.current7;
        EXPECT_EQ(left[1].i, row.expected11) << row.base11;
    }

    // An array too short for either entry, an empty slot and an object that is no creature.
    hero.Slots(8);
    TestPlacedObject& chest = objects.Placed();
    // With eight slots, entry 7 exists but is empty and entry 11 lies past the end. The chest is
    // an object of another kind and -1 is no object at all. Each case still has to push a 0, or
    // the stack would be unbalanced.
    ScriptAssembler code;
    PushObject(code, hero.Id()).Command(PropertyEntry7Current, 1);
    PushObject(code, hero.Id()).Command(PropertyEntry11Total, 1);
    PushObject(code, TestWorld::Id(chest)).Command(PropertyEntry7Current, 1);
    PushObject(code, -1).Command(PropertyEntry11Total, 1);
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 4u);
    for (const auto& value : left)
        EXPECT_EQ(value.i, 0);
}

TEST_F(ClientSeamCommands, GoreLevelIsTheAppearancesOwnWhateverTheOption)
{
    CreatureCommandsTest::TestCreature hero;
    CreatureCommandsTest::GoreOption option;
    // Hiding gore must not change the answer: the script still reads the 0.75 stored in the
    // appearance.
    option.shown = false;
    hero.creature->GetAppearance()->SetGoreLevel(0.75f);
    ScriptAssembler code;
    PushObject(code, hero.Id()).Command(GetCreatureGoreLevel, 1);
    PushObject(code, -1).Command(GetCreatureGoreLevel, 1);
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].f, 0.75f);
    // Without a creature the command still pushes a float, so the type is checked along with the
    // zero.
    EXPECT_EQ(left[1].type, 4);
    EXPECT_EQ(left[1].f, 0.0f);
}

TEST_F(ClientSeamCommands, SetTacticEntryWritesTheEntryWithoutAskingTheTactics)
{
    CreatureCommandsTest::TestCreature hero;
    TestPlacedObject& chest = objects.Placed();
    CommandsTest::RecordingParty party;
    // A command that consulted the tactics would be refused by this and would also leave a record
    // in party.calls.
    party.tacticAllowed = false;
    party.tactics.resize(3);
    for (PartyServices::TacticEntry& row : party.tactics)
        row.SetEnabled(false);

    // Arguments in script order: creature, entry, enabled, target type, condition, command, parameter.
    const auto set = [&](int32_t creature, int32_t entry, int32_t enabled) {
        ScriptAssembler code;
        // Pushed in reverse: parameter 55, command 4, condition 31, target type 2, then enabled,
        // entry and creature. The number of values left is returned, and 0 means that the command
        // pushes no result.
        code.Int(55).Int(4).Int(31).Int(2).Int(enabled);
        PushObject(code.Int(entry), creature).Command(SetTacticEntry, 7);
        return Capture(code).size();
    };
    // Entries count from 1, so entry 2 is tactics[1]. Any non-zero flag enables, which the 5
    // checks.
    EXPECT_EQ(set(hero.Id(), 2, 5), 0u);
    const PartyServices::TacticEntry& written = party.tactics[1];
    EXPECT_TRUE(written.IsEnabled());
    EXPECT_EQ(written.GetTargetType(), 2);
    EXPECT_EQ(written.GetCondition(), 31);
    EXPECT_EQ(written.GetCommand(), 4);
    EXPECT_EQ(written.GetCommandParameter(), 55);
    EXPECT_TRUE(party.calls.empty()) << "no check against the tactics tables";

    EXPECT_EQ(set(hero.Id(), 2, 0), 0u);
    EXPECT_FALSE(party.tactics[1].IsEnabled());

    // Entries outside the list and objects that are no creature change nothing.
    for (const auto& [creature, entry] : {std::pair{hero.Id(), 0}, std::pair{hero.Id(), 4},
                                          std::pair{TestWorld::Id(chest), 1}, std::pair{-1, 1}})
    {
        // All three rows are disabled by now and each call asks to enable one, so a stray write
        // would show. Entries 0 and 4 lie just outside the valid 1 to 3.
        EXPECT_EQ(set(creature, entry, 1), 0u);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_FALSE(party.tactics[static_cast<size_t>(i)].IsEnabled()) << creature << " " << entry;
    }
}
}
}
