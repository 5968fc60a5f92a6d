/*
 * Runs small assembled scripts against the engine commands that build, inspect and queue command
 * nodes, and checks the nodes that come out. A test writes its script with ScriptAssembler, passes
 * it to Capture, and reads back the values left on the script stack, oldest first. Arguments are
 * pushed in reverse, so the value pushed last is the command's first argument. Scripts that need a
 * location read it from a variable which the test stored on the module beforehand. Stack offsets
 * such as -12 count bytes back from the top at four bytes a cell, so adding or dropping a push
 * shifts every later offset.
 */
#include "tests/script/commands/CommandsTestSupport.h"

#include "world/actions/CommandQueue.h"

#include <cmath>
#include <functional>
#include <limits>

namespace CommandsTest::CommandNodeCommandsTestLocal
{
namespace
{
using CommandNodeCommands = CommandsFixture;

// Numbers of the commands under test that take part in the queue tests; the other commands are
// written as bare numbers where they are used.
constexpr int16_t AddCommand = 533;
constexpr int16_t RemoveCommand = 535;
constexpr int16_t GetCommandQueueSize = 724;

// Pushes the location stored in the module's variable `name` (the tests set it).
void PushLocation(ScriptAssembler& code, int32_t module, const std::string& name)
{
    // The name goes first and the object last, because the object is the first argument. The net
    // effect on the stack is one location value.
    code.String(name).Int(module).Command(ObjectOf, 1).Command(75, 2);
}

// Table-driven: each row builds one command, then its type, static flag and parameter slots are
// compared. The slot numbers are the contract here, since a value written to a neighbouring slot
// would fail its row.
TEST_F(CommandNodeCommands, EachConstructorBuildsItsTypeAndParameters)
{
    TestOwner& module = objects.Owner(GameObjectType::Module);
    CScriptLocationValue place;
    place.position = {1.0f, 2.0f, 3.0f};
    place.orientation = {0.0f, 1.0f, 0.0f};
    // This id must come back as object parameter 0 in the "jump to location" row, which shows that
    // the area travels with the location.
    place.area = 44;
    module.variables.SetLocation(ScriptVarTable::Name(W("Location")), place, false, false);
    const int32_t m = TestWorld::Id(module);
    const Math::Vector3f position = place.position;
    const Math::Vector3f orientation = place.orientation;

    struct Case
    {
        const char* name;
        // Must leave exactly one value, the command, on the stack; the loop below asserts a count
        // of 1.
        std::function<void(ScriptAssembler&)> build;
        int type;
        int isStatic;
        // An ASSERT inside this callback only leaves the callback, so the remaining rows still
        // run.
        std::function<void(const CDataArrays&)> check;
    };
    // Read each script backwards to get the call. For "attack", Int(5) then object 12 means
    // arguments (12, 5), which land in object slot 0 and int slot 2. Rows with fewer arguments pin
    // the defaults of those left out.
    const std::vector<Case> cases = {
        {"attack", [](ScriptAssembler& a) { a.Int(5).Int(12).Command(ObjectOf, 1).Command(566, 2); }, 1, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetObjectId(0), 12u); EXPECT_EQ(p.GetInt(2), 5); }},
        {"attack without n", [](ScriptAssembler& a) { a.Int(12).Command(ObjectOf, 1).Command(566, 1); }, 1, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetInt(2), 0); }},
        {"deathblow", [](ScriptAssembler& a) { a.Int(3).Int(12).Command(ObjectOf, 1).Command(246, 2); }, 38, 1,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetInt(0), 3); EXPECT_EQ(p.GetObjectId(0), 12u); }},
        {"deathblow with third",
         [](ScriptAssembler& a) { a.Int(13).Command(ObjectOf, 1).Int(3).Int(12).Command(ObjectOf, 1).Command(246, 3); },
         38, 1, [](const CDataArrays& p) { EXPECT_EQ(p.GetObjectId(0), 13u); }},
        {"move to location",
         [&](ScriptAssembler& a) { a.Int(1).Int(1); PushLocation(a, m, "Location"); a.Command(559, 3); }, 20, 0,
         [&](const CDataArrays& p) {
             EXPECT_EQ(p.GetBool(1), 1);
             EXPECT_EQ(p.GetBool(10), 1);
             EXPECT_EQ(p.GetVector(0), position);
             EXPECT_EQ(p.GetVector(1), orientation);
         }},
        {"move to object (larger first)",
         [](ScriptAssembler& a) { a.Float(3.0f).Int(1).Float(1.0f).Int(1).Int(12).Command(ObjectOf, 1).Command(560, 5); },
         21, 0,
         [](const CDataArrays& p) {
             // The call is (object 12, 1, 1.0, 1, 3.0). Float 1 holds the third argument, 1.0,
             // while float 0 holds the larger of the third and fifth, 3.0. The next row swaps the
             // two numbers, and both slots then become 3.0.
             EXPECT_EQ(p.GetFloat(0), 3.0f);
             EXPECT_EQ(p.GetFloat(1), 1.0f);
             EXPECT_EQ(p.GetBool(1), 1);
             EXPECT_EQ(p.GetBool(5), 1);
         }},
        {"move to object (first larger)",
         [](ScriptAssembler& a) { a.Float(1.0f).Int(0).Float(3.0f).Int(0).Int(12).Command(ObjectOf, 1).Command(560, 5); },
         21, 0, [](const CDataArrays& p) { EXPECT_EQ(p.GetFloat(0), 3.0f); EXPECT_EQ(p.GetFloat(1), 3.0f); }},
        {"move away",
         [](ScriptAssembler& a) { a.Int(1).Float(7.5f).Int(12).Command(ObjectOf, 1).Command(561, 3); }, 21, 0,
         [](const CDataArrays& p) {
             // Shares type 21 with the move-to-object rows, so the slots tell them apart: the 7.5
             // passed in goes to float 4, while floats 0 and 1 get the fixed values 0.5 and 0.
             EXPECT_EQ(p.GetFloat(0), 0.5f);
             EXPECT_EQ(p.GetFloat(1), 0.0f);
             EXPECT_EQ(p.GetFloat(4), 7.5f);
             EXPECT_EQ(p.GetBool(5), 1);
         }},
        {"fly", [&](ScriptAssembler& a) { a.Int(5); PushLocation(a, m, "Location"); a.Command(811, 2); }, 42, 1,
         [&](const CDataArrays& p) { EXPECT_EQ(p.GetBool(0), 1); EXPECT_EQ(p.GetVector(0), position); }},
        {"jump to object", [](ScriptAssembler& a) { a.Int(12).Command(ObjectOf, 1).Command(580, 1); }, 9, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetObjectId(0), 12u); }},
        {"jump to location", [&](ScriptAssembler& a) { PushLocation(a, m, "Location"); a.Command(581, 1); }, 10, 0,
         [&](const CDataArrays& p) {
             EXPECT_EQ(p.GetVector(1), orientation);
             EXPECT_EQ(p.GetBool(0), 1);
             EXPECT_EQ(p.GetObjectId(0), 44u);
         }},
        {"use object", [](ScriptAssembler& a) { a.Int(4).Int(12).Command(ObjectOf, 1).Command(586, 2); }, 31, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetInt(0), 4); }},
        {"equip", [](ScriptAssembler& a) { a.Int(2).Int(1).Int(12).Command(ObjectOf, 1).Command(562, 3); }, 29, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetInt(0), 1); EXPECT_EQ(p.GetInt(1), 2); }},
        {"unequip", [](ScriptAssembler& a) { a.Int(12).Command(ObjectOf, 1).Command(563, 1); }, 30, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetObjectId(0), 12u); }},
        {"switch weapon set", [](ScriptAssembler& a) { a.Int(1).Command(162, 1); }, 40, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetInt(0), 1); }},
        {"sheathe", [](ScriptAssembler& a) { a.Command(158, 0); }, 39, 0,
         [](const CDataArrays& p) { ASSERT_NE(p.GetIntList(), nullptr); EXPECT_EQ(p.GetInt(0), 0); }},
        {"unsheathe", [](ScriptAssembler& a) { a.Command(159, 0); }, 39, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetInt(0), 1); }},
        {"play animation", [](ScriptAssembler& a) { a.Int(0).Int(1).Int(6).Int(300).Command(569, 4); }, 14, 0,
         [](const CDataArrays& p) {
             EXPECT_EQ(p.GetInt(0), 300);
             EXPECT_EQ(p.GetInt(2), 6);
             // No argument is 2: the call (300, 6, 1, 0) yields 2 here and sets bool 4, whereas
             // the next row, with 300 alone, leaves both at 0.
             EXPECT_EQ(p.GetInt(7), 2);
             EXPECT_EQ(p.GetBool(4), 1);
         }},
        {"play animation, defaults", [](ScriptAssembler& a) { a.Int(300).Command(569, 1); }, 14, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetInt(7), 0); EXPECT_EQ(p.GetBool(4), 0); }},
        {"use ability",
         [](ScriptAssembler& a) {
             a.String("tag").Float(2.5f).Vector(1, 2, 3).Int(12).Command(ObjectOf, 1).Int(77).Command(582, 5);
         },
         25, 0,
         [](const CDataArrays& p) {
             EXPECT_EQ(p.GetInt(0), 77);
             EXPECT_EQ(p.GetObjectId(0), 12u);
             EXPECT_EQ(p.GetVector(0), (Math::Vector3f{1, 2, 3}));
             EXPECT_EQ(p.GetFloat(0), 2.5f);
             // Object slot 1 takes nothing from the script and holds -1 seen as unsigned, the
             // invalid object id.
             EXPECT_EQ(p.GetObjectId(1), 0xFFFFFFFFu);
             EXPECT_EQ(p.GetString(0), W("tag"));
         }},
        {"start conversation",
         [](ScriptAssembler& a) { a.String("talk", TypeResource).Int(12).Command(ObjectOf, 1).Command(579, 2); }, 18, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetString(0), W("talk")); }},
        {"do function",
         [](ScriptAssembler& a) { a.StoreStateAll("action").Jump("call").Label("action").Return().Label("call").Command(585, 1); },
         6, 0, [](const CDataArrays& p) { EXPECT_EQ(p.GetIntList(), nullptr); }},
        {"do event", [](ScriptAssembler& a) { a.Default(TypeEngineStructure0).Command(721, 1); }, 36, 0,
         [](const CDataArrays& p) { EXPECT_EQ(p.GetIntList(), nullptr); }},
    };
    for (const Case& c : cases)
    {
        // Names the row in the failure output, since all rows share the same assertions.
        SCOPED_TRACE(c.name);
        ScriptAssembler code;
        c.build(code);
        const auto values = Capture(code);
        // These ASSERTs guard the dereferences that follow; a failure ends the whole test, so
        // later rows are not run.
        ASSERT_EQ(values.size(), 1u);
        ASSERT_TRUE(values[0].command);
        EXPECT_EQ(values[0].command->GetCommandType(), c.type);
        EXPECT_EQ(values[0].command->GetStatic(), c.isStatic);
        // The parameter block must exist even for the "do function" and "do event" rows, where
        // only the int list inside it is null.
        ASSERT_NE(values[0].command->GetParameters(), nullptr);
        c.check(*values[0].command->GetParameters());
    }
}

// Checks the two conversions done while building a node: an angle into a direction vector, and
// seconds into whole milliseconds.
TEST_F(CommandNodeCommands, TurnAndWaitValues)
{
    // The expected direction is (-sin d, -cos d): 0 degrees gives (0, -1) and 90 degrees gives
    // (-1, 0).
    struct Turn
    {
        float degrees;
        float x;
        float y;
    } turns[] = {{0.0f, 0.0f, -1.0f}, {90.0f, -1.0f, 0.0f}, {180.0f, 0.0f, 1.0f}, {-90.0f, 1.0f, 0.0f}};
    for (const Turn& t : turns)
    {
        const auto values = Capture(ScriptAssembler().Float(t.degrees).Command(327, 1));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].command->GetCommandType(), 41);
        const Math::Vector3f v = values[0].command->GetParameters()->GetVector(0);
        // The degree factor is a little short of pi/180, so a right angle leaves about 1e-6.
        EXPECT_NEAR(v.x, t.x, 1e-5) << t.degrees;
        EXPECT_NEAR(v.y, t.y, 1e-5) << t.degrees;
        // Compared exactly, unlike x and y, because no rounding reaches z.
        EXPECT_EQ(v.z, 0.0f);
    }
    // Negative times become 0 and fractions are cut off, not rounded: 1.9999 s gives 1999 ms and
    // 0.0004 s gives 0. 3e7 s would be 3e10 ms, beyond a 32-bit int, and like NaN it must give
    // INT32_MIN. C++ leaves such a cast undefined, so the conversion has to produce that value
    // deliberately or through known platform behaviour.
    struct Wait
    {
        float seconds;
        int32_t ms;
    } waits[] = {{-2.5f, 0},
                 {1.9999f, 1999},
                 {1.5f, 1500},
                 {0.0004f, 0},
                 {3e7f, INT32_MIN},
                 {std::numeric_limits<float>::quiet_NaN(), INT32_MIN}};
    for (const Wait& w : waits)
    {
        const auto values = Capture(ScriptAssembler().Float(w.seconds).Command(578, 1));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].command->GetCommandType(), 13);
        EXPECT_EQ(values[0].command->GetParameters()->GetInt(0), w.ms) << w.seconds;
    }
}

TEST_F(CommandNodeCommands, ConsecutiveCommandsHaveConsecutiveIds)
{
    const auto values = Capture(ScriptAssembler().Command(158, 0).Command(159, 0));
    ASSERT_EQ(values.size(), 2u);
    // Only the difference is checked, as the starting id depends on what was created before.
    EXPECT_EQ(values[1].command->GetId(), values[0].command->GetId() + 1);
}

// The command receives a copied array cell, yet the script's own array ends up empty, so the copy
// refers to the same array and the locations are taken out of it.
TEST_F(CommandNodeCommands, MoveToMultiLocationsEmptiesTheScriptsOwnArray)
{
    TestOwner& module = objects.Owner(GameObjectType::Module);
    const int32_t m = TestWorld::Id(module);
    for (int i = 0; i < 3; ++i)
    {
        CScriptLocationValue place;
        place.position = {static_cast<float>(i), 10.0f, 0.0f};
        // Stores L0, L1 and L2 with x equal to the index, so the order can be checked at the end.
        module.variables.SetLocation(ScriptVarTable::Name(W("L" + std::to_string(i))), place, true, false);
    }
    ScriptAssembler code;
    // One array cell at the bottom of the stack; it stays there and becomes values[0].
    code.Default(TypeArrayEngineStructure0 + 1);
    for (int i = 0; i < 3; ++i)
    {
        PushLocation(code, m, "L" + std::to_string(i));
        // With the location and the index pushed, the array cell sits three cells down, at -12.
        // The store uses up the index and the final move drops the location, so each pass ends at
        // the same depth and -12 stays right.
        code.Int(i).Element(STORE_ELEMENT_TOP, -12).MoveStackTop(-4);
    }
    // MoveToMultiLocations(array, a = 1, b = 7, c = 1) with a copy of the array cell.
    code.Int(1).Int(7).Int(1).CopyTop(-16, 4).Command(644, 4);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].i, 0) << "the script's array is empty";
    ASSERT_TRUE(values[1].command);
    const CDataArrays& p = *values[1].command->GetParameters();
    EXPECT_EQ(values[1].command->GetCommandType(), 22);
    // Int 4 is the number of locations, 3. The 7 passed as b does not appear unchanged in ints 5
    // or 6, which both hold 2.
    EXPECT_EQ(p.GetInt(4), 3);
    EXPECT_EQ(p.GetInt(5), 2);
    EXPECT_EQ(p.GetInt(6), 2);
    EXPECT_EQ(p.GetBool(1), 1);
    EXPECT_EQ(p.GetBool(15), 1);
    // The positions occupy vector slots 5, 6 and 7, in array order.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.GetVector(static_cast<uint32_t>(i + 5)), (Math::Vector3f{static_cast<float>(i), 10.0f, 0.0f}));
}

// Adds one command at the back and one at the front, then removes the first by identity. The copy
// kept on the script stack must still identify the queued node.
TEST_F(CommandNodeCommands, QueueAddRemoveAndSize)
{
    TestPlacedObject& object = objects.Placed(GameObjectType::Creature);
    const int32_t id = TestWorld::Id(object);
    // AddCommand(object, unsheathe, back); AddCommand(object, sheathe, front); remove the first one
    // added by its id (held in a copy).
    ScriptAssembler code;
    // The trailing notes show the stack after each step. c1 is copied from -12 above two ints, and
    // from -16 once three results lie on top of it. The second command is built in place, so no
    // copy of it remains.
    code.Command(159, 0)                                                              // [c1]
        .Int(0).Int(0).CopyTop(-12, 4).Int(id).Command(ObjectOf, 1).Command(AddCommand, 4) // [c1, 1]
        .Int(1).Int(1).Command(158, 0).Int(id).Command(ObjectOf, 1).Command(AddCommand, 4) // [c1, 1, 1]
        .Int(id).Command(ObjectOf, 1).Command(GetCommandQueueSize, 1)                     // [c1, 1, 1, 2]
        .CopyTop(-16, 4).Int(id).Command(ObjectOf, 1).Command(RemoveCommand, 2)
        .Int(id).Command(ObjectOf, 1).Command(GetCommandQueueSize, 1);
    const auto values = Capture(code);
    // c1, two AddCommand results and two sizes: RemoveCommand pushes nothing.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[1].i, 1);
    EXPECT_EQ(values[2].i, 1);
    EXPECT_EQ(values[3].i, 2);
    EXPECT_EQ(values[4].i, 1);
    ASSERT_EQ(object.GetCommandQueue().Count(), 1);
    // Sheathe and unsheathe share type 39, so the type alone does not show which one was removed;
    // int 0 below does, being 0 for sheathe and 1 for unsheathe.
    EXPECT_EQ(object.GetCommandQueue().Front()->GetCommandType(), 39);
    EXPECT_EQ(object.GetCommandQueue().Front()->GetStatic(), 1) << "the static flag comes from AddCommand";
    EXPECT_EQ(object.GetCommandQueue().Front()->GetParameters()->GetInt(0), 0) << "the sheathe is left";
}

// When AddCommand cannot queue the command it returns 0, and the node built for it must go back to
// the pool.
TEST_F(CommandNodeCommands, AddingToNothingReturnsTheNode)
{
    TestOwner& area = objects.Owner(GameObjectType::Area);
    // Taken before any script runs, so each owner below is measured against the same baseline.
    const uint32_t before = handler.GetNodePool().GetUsedCount();
    // The invalid id, an id this test does not create, and an object that exists but is an area.
    for (int32_t owner : {-1, 999999, TestWorld::Id(area)})
    {
        const auto values =
            Capture(ScriptAssembler().Int(0).Int(0).Command(158, 0).Int(owner).Command(ObjectOf, 1).Command(AddCommand, 4));
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].i, 0) << owner;
        // A refused command that kept its node would raise the count by one per pass.
        EXPECT_EQ(handler.GetNodePool().GetUsedCount(), before) << owner;
    }
}

// Setters with a result return a changed command and leave their input alone, so the test follows
// the chain c, c', c'' and reads each stage.
TEST_F(CommandNodeCommands, ParameterAccessors)
{
    // Built: UseObject(12, 4). Then: GetCommandInt(c, 0); SetCommandInt(c, 9, 0) changes nothing
    // the script holds; SetCommandFloat(c, 2.5, 1); GetCommandFloat of that; SetCommandObject(c,
    // 33, 0); GetCommandObject of that; type; priority; an index past the end.
    ScriptAssembler code;
    // Each accessor takes the command as its first argument, so a copy of it is pushed last. The
    // offset covers what lies above the original: for SetCommandFloat the stack is [c, 4, 4, 1,
    // 2.5], which puts c at -20.
    code.Int(4).Int(12).Command(ObjectOf, 1).Command(586, 2)                 // [c]
        .Int(0).CopyTop(-8, 4).Command(544, 2)                               // [c, 4]
        .Int(0).Int(9).CopyTop(-16, 4).Command(545, 3)                       // [c, 4]
        .Int(0).CopyTop(-12, 4).Command(544, 2)                              // [c, 4, 4]
        .Int(1).Float(2.5f).CopyTop(-20, 4).Command(547, 3)                  // [c, 4, 4, c']
        .Int(1).CopyTop(-8, 4).Command(546, 2)                               // [.., c', 2.5]
        .Int(0).Int(33).Command(ObjectOf, 1).CopyTop(-16, 4).Command(551, 3) // [.., c', 2.5, c'']
        .Int(0).CopyTop(-8, 4).Command(550, 2)                               // [.., c'', 33]
        .CopyTop(-8, 4).Command(541, 1)
        .CopyTop(-12, 4).Command(730, 1)
        .Int(50).CopyTop(-20, 4).Command(544, 2);
    const auto values = Capture(code);
    ASSERT_EQ(values.size(), 10u);
    EXPECT_EQ(values[1].i, 4);
    EXPECT_EQ(values[2].i, 4) << "SetCommandInt pushes nothing and changes no command the script holds";
    EXPECT_EQ(values[4].f, 2.5f);
    EXPECT_EQ(values[6].i, 33);
    // Type 31 is the one UseObject gave c, so it survives both setters.
    EXPECT_EQ(values[7].i, 31);
    EXPECT_EQ(values[8].i, 0);
    // Index 50 is past the end and reads as 0 rather than stopping the script.
    EXPECT_EQ(values[9].i, 0);

    // An empty command: no parameters, type 0, priority 0.
    const auto empty = Capture(ScriptAssembler()
                                   .String("none").Int(-1).Command(ObjectOf, 1).Command(87, 2)
                                   .CopyTop(-4, 4).Command(541, 1)
                                   .CopyTop(-8, 4).Command(730, 1)
                                   .Int(0).CopyTop(-16, 4).Command(550, 2));
    ASSERT_EQ(empty.size(), 4u);
    EXPECT_TRUE(empty[0].empty);
    EXPECT_EQ(empty[1].i, 0);
    EXPECT_EQ(empty[2].i, 0);
    // A missing object reads as -1, the invalid id, while the missing numbers above read as 0.
    EXPECT_EQ(empty[3].i, -1);
}

// With no source of nodes, building a command must still succeed and push an empty one, whose type
// reads as 0 instead of 40.
TEST_F(CommandNodeCommands, WithoutCommandHandlerTheCommandIsEmpty)
{
    // The source is shared state outside the fixture's script; the call hands back the previous
    // one so that it can be reinstalled.
    ICommandNodeSource* installed = SetCommandNodeSource(nullptr);
    const auto values = Capture(ScriptAssembler().Int(1).Command(162, 1).Command(541, 1));
    // Restored before the assertions, because a failing ASSERT returns at once and would leave
    // later tests without a source.
    SetCommandNodeSource(installed);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].i, 0);
}
}
}
