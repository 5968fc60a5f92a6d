// The client commands on placed objects, variables, effects, creatures and the party, run from
// assembled scripts on the client implementer.

#include "tests/script/commands/ClientCommandsSupport.h"

#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "world/objects/CCCreature.h"

namespace ClientObjectCommandsTestLocal
{
namespace
{
using namespace ClientTest;

using ClientObjectCommands = ClientCommandsFixture;

int32_t None()
{
    return 999;
}

ScriptAssembler& PushObject(ScriptAssembler& code, int32_t id)
{
    return code.Int(id).Command(ObjectOf, 1);
}

TEST_F(ClientObjectCommands, LocalSettersMakeUndeclaredVariablesAndGettersReadThem)
{
    TestPlacedObject& placed = objects.Placed();
    const int32_t id = TestWorld::Id(placed);
    ScriptAssembler code;
    // Compiled code pushes the last argument first: value, name, object.
    PushObject(code.String("new text").String("Fresh"), id).Command(88, 3);
    PushObject(code.Int(12).String("Fresh"), id).Command(90, 3);
    PushObject(code.Float(0.5f).String("Fresh"), id).Command(92, 3);
    PushObject(code.Int(9).String("Count"), id).Command(90, 3);
    PushObject(code.String("Fresh"), id).Command(87, 2);
    PushObject(code.String("Fresh"), id).Command(89, 2);
    PushObject(code.String("Fresh"), id).Command(91, 2);
    PushObject(code.String("Count"), id).Command(89, 2);
    // An owner that does not resolve reads the defaults and keeps nothing.
    PushObject(code.Int(4).String("Fresh"), 999).Command(90, 3);
    PushObject(code.String("Fresh"), 999).Command(89, 2);
    PushObject(code.String("Fresh"), 999).Command(87, 2);
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 6u);
    EXPECT_EQ(left[0].s, u"new text");
    EXPECT_EQ(left[1].i, 12);
    EXPECT_EQ(left[2].f, 0.5f);
    EXPECT_EQ(left[3].i, 9);
    EXPECT_EQ(left[4].i, 0);
    EXPECT_EQ(left[5].type, TypeString);
    EXPECT_EQ(left[5].s, u"");
    EXPECT_EQ(placed.GetVariables().GetInt(ScriptVarTable::Name(W("Fresh"))), 12);
}

TEST_F(ClientObjectCommands, PlacedObjectQueriesAndTheirDefaults)
{
    TestOwner& area = objects.Owner(GameObjectType::Area);
    TestPlacedObject& a = objects.Placed(GameObjectType::Placeable, TestWorld::Id(area));
    TestPlacedObject& b = objects.Placed();
    ASSERT_TRUE(a.SetTag(W("door")));
    a.SetPosition(Math::Vector3f(1.0f, 2.0f, 3.0f), true);
    b.SetPosition(Math::Vector3f(4.0f, 6.0f, 3.0f), true);
    const int32_t ida = TestWorld::Id(a);
    const int32_t idb = TestWorld::Id(b);
    constexpr int32_t None = 999;

    ScriptAssembler code;
    PushObject(code, ida).Command(13, 1);
    PushObject(code, TestWorld::Id(area)).Command(13, 1); // any game object counts
    PushObject(code, None).Command(13, 1);
    PushObject(code, ida).Command(70, 1);
    PushObject(code, None).Command(70, 1);
    PushObject(code, ida).Command(134, 1);
    PushObject(code, None).Command(134, 1);
    PushObject(PushObject(code, idb), ida).Command(16, 2);
    PushObject(PushObject(code, None), ida).Command(16, 2);
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 9u);
    EXPECT_EQ(left[0].i, 1);
    EXPECT_EQ(left[1].i, 1);
    EXPECT_EQ(left[2].i, 0);
    EXPECT_EQ(left[3].s, u"door");
    EXPECT_EQ(left[4].s, u"");
    EXPECT_EQ(left[5].i, TestWorld::Id(area));
    EXPECT_EQ(left[6].i, -1);
    EXPECT_FLOAT_EQ(left[7].f, 5.0f);
    EXPECT_EQ(left[8].f, -1.0f);

    ScriptAssembler read;
    const auto position = Capture(PushObject(read, ida).Command(14, 1));
    ASSERT_EQ(position.size(), 3u);
    EXPECT_EQ(position[0].f, 1.0f);
    EXPECT_EQ(position[2].f, 3.0f);
}

TEST_F(ClientObjectCommands, CommandsWithoutTheirCreaturePartyOrGameLayerPushTheirDefaults)
{
    constexpr int32_t None = 999;
    struct Row
    {
        const char* what;
        std::function<void(ScriptAssembler&)> call;
        int32_t type;
        int32_t i;
        float f;
    };
    const std::vector<Row> rows = {
        {"is dead", [](ScriptAssembler& a) { PushObject(a, None).Command(25, 1); }, TypeInt, 0, 0},
        {"is hostile", [](ScriptAssembler& a) { PushObject(a, None).Command(71, 1); }, TypeInt, 0, 0},
        {"party member", [](ScriptAssembler& a) { a.Int(0).Command(11, 1); }, TypeObject, -1, 0},
        {"hero", [](ScriptAssembler& a) { a.Command(133, 0); }, TypeObject, -1, 0},
        {"in conversation", [](ScriptAssembler& a) { a.Command(50, 0); }, TypeInt, 0, 0},
        {"module", [](ScriptAssembler& a) { a.Command(84, 0); }, TypeObject, -1, 0},
        {"player area", [](ScriptAssembler& a) { a.Command(48, 0); }, TypeString, 0, 0},
        {"effect id of none", [](ScriptAssembler& a) { a.Default(TypeEngineStructure0 + 3).Command(128, 1); }, TypeInt,
         -1, 0},
        {"visual effect of none", [](ScriptAssembler& a) { a.Default(TypeEngineStructure0 + 3).Command(155, 1); },
         TypeInt, 0, 0},
        {"property of kind 5", [](ScriptAssembler& a) { PushObject(a.Int(5).Int(1), None).Command(97, 3); }, TypeFloat,
         0, -1.0f},
        {"rank", [](ScriptAssembler& a) { PushObject(a, None).Command(147, 1); }, TypeInt, 0, 0},
        {"racial type", [](ScriptAssembler& a) { PushObject(a, None).Command(170, 1); }, TypeInt, -1, 0},
        {"stealth mode", [](ScriptAssembler& a) { PushObject(a, None).Command(127, 1); }, TypeInt, 0, 0},
        {"equip slot", [](ScriptAssembler& a) { PushObject(a.Int(0), None).Int(1).Command(7, 3); }, TypeObject, -1, 0},
        {"active weapon set", [](ScriptAssembler& a) { a.Command(75, 0); }, TypeInt, 0, 0},
        {"object type", [](ScriptAssembler& a) { PushObject(a, None).Command(163, 1); }, TypeInt, 0, 0},
        {"has ability", [](ScriptAssembler& a) { PushObject(a.Int(3), None).Command(125, 2); }, TypeInt, 0, 0},
    };
    for (const Row& row : rows)
    {
        ScriptAssembler code;
        row.call(code);
        const auto left = Capture(code);
        ASSERT_EQ(left.size(), 1u) << row.what;
        EXPECT_EQ(left[0].type, row.type) << row.what;
        if (row.type == TypeFloat)
            EXPECT_EQ(left[0].f, row.f) << row.what;
        else
            EXPECT_EQ(left[0].i, row.i) << row.what;
    }
    // The setters without their object change nothing and leave the stack as it was.
    ScriptAssembler setters;
    PushObject(setters.Int(1), None).Command(135, 2);
    PushObject(setters.Int(2).Float(3.0f).Int(4), None).Command(98, 4);
    PushObject(setters.Int(5).Int(6), None).Command(124, 3);
    PushObject(setters.Int(1), None).Command(119, 2);
    setters.Int(-1).Command(76, 1);
    setters.Int(3).Int(0).Command(20, 2); // no application to quit
    setters.Int(0).Command(20, 1);
    EXPECT_TRUE(Capture(setters).empty());
}

TEST_F(ClientObjectCommands, ObjectStateTypeAndTag)
{
    TestPlacedObject& placed = objects.Placed(GameObjectType::Placeable);
    const int32_t id = TestWorld::Id(placed);
    ScriptAssembler code;
    PushObject(code.String("renamed"), id).Command(120, 2);
    PushObject(code, id).Command(70, 1);
    PushObject(code, id).Command(163, 1);
    PushObject(code, id).Command(164, 1);
    PushObject(code.Int(0), id).Command(164, 2); // the trailing argument is taken and ignored
    PushObject(code, id).Command(127, 1);        // not a creature
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left[0].s, u"renamed");
    EXPECT_EQ(left[1].i, 1 << (static_cast<int32_t>(GameObjectType::Placeable) - 1));
    EXPECT_EQ(left[2].i, 1);
    EXPECT_EQ(left[3].i, 1);
    EXPECT_EQ(left[4].i, 0);

    // A zero direction leaves the facing as it was; animations of an object without model do
    // nothing.
    const Math::Vector4f facing = placed.GetFacing();
    ScriptAssembler turn;
    PushObject(turn.Vector(0, 0, 0), id).Command(107, 2);
    PushObject(turn.Int(0x10005), id).Command(43, 2);
    PushObject(turn, id).Command(17, 1);
    const auto after = Capture(turn);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(placed.GetFacing().x, facing.x);
    EXPECT_EQ(placed.GetFacing().y, facing.y);
}

TEST_F(ClientObjectCommands, EffectQueriesHandOutCopiesThatLeaveTheHoldersEffectsAlone)
{
    TestPlacedObject& placed = objects.Placed();
    const int32_t id = TestWorld::Id(placed);
    placed.GetEffectList()->Add(std::make_unique<CGameEffect>(5));
    placed.GetEffectList()->Add(std::make_unique<CGameEffect>(6));
    ScriptAssembler code;
    PushObject(code.Int(0).Int(5), id).Command(73, 3);
    PushObject(code.Int(0).Int(0), id).Command(73, 3);
    PushObject(code.Int(0).Int(7), id).Command(74, 3);
    PushObject(PushObject(code.Int(-1).Int(0), -1).Int(0).Int(6), id).Command(74, 6);
    PushObject(code.Int(0).Int(5), None()).Command(73, 3);
    const auto left = Capture(code);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left[0].type, TypeArrayEngineStructure0 + 3);
    EXPECT_EQ(left[0].i, 1);
    EXPECT_EQ(left[1].i, 2);
    EXPECT_EQ(left[2].i, 0);
    EXPECT_EQ(left[3].i, 1);
    EXPECT_EQ(left[4].i, 0);
    // The arrays are gone with their copies; the holder's own effects are still there.
    ASSERT_EQ(placed.GetEffectList()->Count(), 2);
    EXPECT_EQ(placed.GetEffectList()->At(0)->GetType(), 5);
}
}

namespace
{
// Client rows that repeat an engine command run the engine handler as that engine command, so a
// handler serving several engine ids must see the engine id and not the client one.
TEST_F(ClientObjectCommands, RowsSharingAnEngineHandlerAnswerAsTheirEngineCommand)
{
    CCPlaceable placeable(InvalidObjectId);
    placeable.SetTreasureRank(3);
    placeable.SetTreasureCategory(8);
    CCItem item(InvalidObjectId);
    item.SetMaterial(5);
    const int32_t chest = static_cast<int32_t>(placeable.GetId());
    const int32_t sword = static_cast<int32_t>(item.GetId());
    CCCreature fighter(InvalidObjectId);
    ASSERT_NE(fighter.GetCombatState(), nullptr);
    fighter.GetCombatState()->state = 1;
    fighter.GetCombatState()->targetId = placeable.GetId();
    const int32_t creature = static_cast<int32_t>(fighter.GetId());

    struct Row
    {
        int32_t command;
        int32_t object;
        int32_t expected;
    };
    const Row rows[] = {
        {146, chest, 3},  // treasure rank
        {168, chest, 8},  // treasure category
        {126, None(), -1}, // state of no placeable
        {143, sword, 5},  // material
        {166, None(), 0}, // base item type of no item
        {169, None(), 0}, // value of no item
        {167, None(), 0}, // creature treasure category
        {53, creature, 1},     // combat state
        {53, None(), 0},
        {112, creature, chest}, // attack target, served with the area query
        {112, chest, -1},
    };
    for (const Row& row : rows)
    {
        ScriptAssembler code;
        PushObject(code, row.object).Command(row.command, 1);
        const auto left = Capture(code);
        ASSERT_EQ(left.size(), 1u) << row.command;
        EXPECT_EQ(left[0].i, row.expected) << row.command;
    }

    // The state setter pops both arguments; a chest without a state table has no state 2 to
    // change to, so the getter still reads state 0.
    ScriptAssembler state;
    PushObject(state.Int(2), chest).Command(121, 2);
    PushObject(state, chest).Command(126, 1);
    const auto stored = Capture(state);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].i, 0);

    // Two-object queries without their creature answer 0 and leave the stack balanced.
    ScriptAssembler pairs;
    PushObject(PushObject(pairs, chest), None()).Command(106, 2);
    PushObject(PushObject(pairs, chest), None()).Command(122, 2);
    pairs.Int(4).Command(171, 1);
    const auto answers = Capture(pairs);
    ASSERT_EQ(answers.size(), 3u);
    for (const auto& answer : answers)
        EXPECT_EQ(answer.i, 0);

    // Setting the combat state only enters or leaves combat: state 2 leaves it as 0 does.
    struct Change
    {
        int32_t from;
        int32_t set;
        int32_t stored;
    };
    for (const Change& change : {Change{0, 1, 1}, Change{1, 2, 0}, Change{1, 0, 0}})
    {
        fighter.GetCombatState()->state = change.from;
        ScriptAssembler set;
        PushObject(set.Int(change.set), creature).Command(47, 2);
        PushObject(set, creature).Command(161, 1);
        PushObject(set, creature).Command(105, 1);
        const auto bag = Capture(set);
        ASSERT_EQ(bag.size(), 1u);
        EXPECT_EQ(bag[0].i, -1) << "no body bag yet";
        EXPECT_EQ(fighter.GetCombatState()->state, change.stored) << change.set;
    }

    // A creature in stealth outside the party refuses to count as enabled, yet keeps its flag.
    fighter.SetEnabled(true);
    fighter.SetStealthMode(1);
    ScriptAssembler enabled;
    PushObject(enabled, creature).Command(154, 1);
    PushObject(enabled, creature).Command(64, 1);
    PushObject(enabled, None()).Command(64, 1);
    const auto flags = Capture(enabled);
    ASSERT_EQ(flags.size(), 3u);
    EXPECT_EQ(flags[0].i, 0);
    EXPECT_EQ(flags[1].i, 1);
    EXPECT_EQ(flags[2].i, 0);
}
}
}
