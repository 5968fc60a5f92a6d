/*
 * Runs the script commands that read and write variables on game objects, and checks both what
 * they return and what stays in the owner's variable table. Each test assembles a small script
 * with ScriptAssembler, runs it through Capture and compares the values left over, in the order
 * they were pushed. Arguments are pushed last to first: the value for a write, then the name, then
 * the owner, whose id ObjectOf turns into an object. Write commands leave nothing behind, so the
 * captured values come from reads whose result no later command took.
 */
#include "tests/script/commands/CommandsTestSupport.h"

namespace CommandsTest::VariableCommandsTestLocal
{
namespace
{
using VariableCommands = CommandsFixture;

// Commands are called by number, and the write of a type is numbered one above its read. The other
// types follow the same pattern inline below, such as 69 and 70 for strings.
constexpr int16_t GetLocalInt = 63;
constexpr int16_t SetLocalInt = 64;
constexpr int16_t GetLocalFloat = 66;
constexpr int16_t SetLocalFloat = 67;

YDBase::NameRef Name(const char* text)
{
    return ScriptVarTable::Name(W(text));
}

// The expected 6 and 1.5 are never written by this script, so they must be in every owner's table
// before it runs. Only "Count" as an int changes, to 9.
TEST_F(VariableCommands, NamesAreCaseSensitiveAndTypesApartOnEveryKindOfOwner)
{
    const int32_t area = TestWorld::Id(objects.Owner(GameObjectType::Area));
    const int32_t module = TestWorld::Id(objects.Owner(GameObjectType::Module));
    const int32_t placeable = TestWorld::Id(objects.Placed(GameObjectType::Placeable));
    const int32_t creature = TestWorld::Id(objects.Placed(GameObjectType::Creature));
    const int32_t trigger = TestWorld::Id(objects.Placed(GameObjectType::Trigger));
    for (int32_t owner : {area, module, placeable, creature, trigger})
    {
        SCOPED_TRACE(owner);
        // SetLocalInt(owner, "Count", 9); SetLocalInt(owner, "Undeclared", 4); then read back
        // "Count" as int, "count" as int, "Count" as float and "Undeclared".
        const auto values = Capture(ScriptAssembler()
                                        .Int(9).String("Count").Int(owner).Command(ObjectOf, 1).Command(SetLocalInt, 3)
                                        .Int(4).String("Undeclared").Int(owner).Command(ObjectOf, 1).Command(SetLocalInt, 3)
                                        .String("Count").Int(owner).Command(ObjectOf, 1).Command(GetLocalInt, 2)
                                        .String("count").Int(owner).Command(ObjectOf, 1).Command(GetLocalInt, 2)
                                        .String("Count").Int(owner).Command(ObjectOf, 1).Command(GetLocalFloat, 2)
                                        .String("Undeclared").Int(owner).Command(ObjectOf, 1).Command(GetLocalInt, 2));
        // Two writes and four reads ran, hence 4. The size is asserted because the indexing below
        // would run past the end of a shorter list.
        ASSERT_EQ(values.size(), 4u);
        EXPECT_EQ(values[0].i, 9);
        EXPECT_EQ(values[1].i, 6) << "a name differing in case is another variable";
        EXPECT_EQ(values[2].f, 1.5f) << "the float of the same name is another variable";
        EXPECT_EQ(values[3].i, 0) << "an undeclared variable is never created";
    }
    // The change is marked for the next save; the untouched ones are not.
    CGameObject* found = nullptr;
    // Lookup returns 0 on success and fills found. A failure has to end the test here, since found
    // is dereferenced next.
    ASSERT_EQ(ObjectRegistry::Lookup(static_cast<ObjectId>(placeable), found), 0);
    ScriptVarTable& table = *found->GetScriptVariables();
    EXPECT_TRUE(table.Find(Name("Count"), SCRIPTVAR_INT)->mark);
    EXPECT_FALSE(table.Find(Name("count"), SCRIPTVAR_INT)->mark);
    // A read of 0 could also come from an entry that holds 0. The null result proves that the
    // write of 4 left no entry at all.
    EXPECT_EQ(table.Find(Name("Undeclared"), SCRIPTVAR_INT), nullptr);
}

// Covers an owner that exists but keeps no variables, the id -1, and 123456, an id this test gives
// to nothing. The commands must still run to the end: the write is dropped and each read returns
// the default of its type.
TEST_F(VariableCommands, OwnersWithoutVariablesGiveTheDefaults)
{
    TestOwner& party = objects.Owner(GameObjectType::Party);
    party.keepsVariables = false;
    for (int32_t owner : {TestWorld::Id(party), -1, 123456})
    {
        SCOPED_TRACE(owner);
        // The write comes first so that the float read after it would show 2.0 if the value had
        // been kept. The expected 0.0 shows that it was not.
        const auto values = Capture(ScriptAssembler()
                                        .Float(2.0f).String("Count").Int(owner).Command(ObjectOf, 1).Command(SetLocalFloat, 3)
                                        .String("Count").Int(owner).Command(ObjectOf, 1).Command(GetLocalInt, 2)
                                        .String("Count").Int(owner).Command(ObjectOf, 1).Command(GetLocalFloat, 2)
                                        .String("Text").Int(owner).Command(ObjectOf, 1).Command(69, 2)
                                        .String("Object").Int(owner).Command(ObjectOf, 1).Command(72, 2)
                                        .String("Location").Int(owner).Command(ObjectOf, 1).Command(75, 2)
                                        .String("Effect").Int(owner).Command(ObjectOf, 1).Command(90, 2)
                                        .String("Command").Int(owner).Command(ObjectOf, 1).Command(87, 2));
        ASSERT_EQ(values.size(), 7u);
        EXPECT_EQ(values[0].i, 0);
        EXPECT_EQ(values[1].f, 0.0f);
        EXPECT_EQ(values[2].s, u"");
        // A missing object reads as -1, not 0.
        EXPECT_EQ(values[3].i, -1);
        EXPECT_TRUE(values[4].empty && values[5].empty && values[6].empty);
    }
}

// Int and float are covered above; this takes seven other types through a write and then a read on
// the same object.
TEST_F(VariableCommands, ValuesOfEveryTypeGoInAndComeBack)
{
    TestPlacedObject& object = objects.Placed();
    const int32_t owner = TestWorld::Id(object);
    TestOwner& module = objects.Owner(GameObjectType::Module);
    // The location and the player are planted in the module's table directly. The script then
    // reads them from the module and writes them to the placed object.
    CScriptLocationValue place;
    place.position = {1.0f, 2.0f, 3.0f};
    place.area = 77;
    module.variables.SetLocation(Name("Location"), place, false, false);
    module.variables.SetPlayer(Name("Player"), 8, false, false);
    const int32_t source = TestWorld::Id(module);

    // A result can serve as the next command's argument: 75 leaves the module's location on the
    // stack, where it becomes the value that 76 stores. In the same way 19 makes an effect from
    // the 9 for 91 to store, and 162 makes a command from the 3 for 88.
    const auto values = Capture(ScriptAssembler()
                                    .String("hello").String("Text").Int(owner).Command(ObjectOf, 1).Command(70, 3)
                                    .Int(source).Command(ObjectOf, 1).String("Object").Int(owner).Command(ObjectOf, 1).Command(73, 3)
                                    .String("r2", TypeResource).String("Resource").Int(owner).Command(ObjectOf, 1).Command(737, 3)
                                    .String("Location").Int(source).Command(ObjectOf, 1).Command(75, 2)
                                    .String("Location").Int(owner).Command(ObjectOf, 1).Command(76, 3)
                                    .String("Player").Int(source).Command(ObjectOf, 1).Command(78, 2)
                                    .String("Player").Int(owner).Command(ObjectOf, 1).Command(79, 3)
                                    .Int(9).Command(19, 1).String("Effect").Int(owner).Command(ObjectOf, 1).Command(91, 3)
                                    .Int(3).Command(162, 1).String("Command").Int(owner).Command(ObjectOf, 1).Command(88, 3)
                                    .String("Text").Int(owner).Command(ObjectOf, 1).Command(69, 2)
                                    .String("Object").Int(owner).Command(ObjectOf, 1).Command(72, 2)
                                    .String("Resource").Int(owner).Command(ObjectOf, 1).Command(736, 2)
                                    .String("Location").Int(owner).Command(ObjectOf, 1).Command(75, 2)
                                    .String("Player").Int(owner).Command(ObjectOf, 1).Command(78, 2)
                                    .String("Effect").Int(owner).Command(ObjectOf, 1).Command(90, 2)
                                    .String("Command").Int(owner).Command(ObjectOf, 1).Command(87, 2));
    // Only the last seven reads remain, because the two reads from the module were used up by the
    // writes after them.
    ASSERT_EQ(values.size(), 7u);
    EXPECT_EQ(values[0].s, u"hello");
    EXPECT_EQ(values[1].i, source);
    EXPECT_EQ(values[2].s, u"r2");
    ASSERT_TRUE(values[3].location);
    EXPECT_TRUE(*values[3].location == place);
    EXPECT_EQ(values[4].i, 8);
    ASSERT_TRUE(values[5].effect);
    EXPECT_EQ(values[5].effect->GetType(), 9);
    ASSERT_TRUE(values[6].command);
    // The command that 162 built from 3 has type 40 and carries the 3 as its first int parameter,
    // so both must survive being stored.
    EXPECT_EQ(values[6].command->GetCommandType(), 40);
    EXPECT_EQ(values[6].command->GetParameters()->GetInt(0), 3);
}
}
}
