/*
 * Tests how the command implementer creates, copies, compares, destroys, saves, loads and
 * describes the values that scripts hold as opaque pointers. A kind number goes with each pointer
 * and decides the type behind it: 0 event, 1 location, 2 command node, 3 effect, 4 item property,
 * 5 player; 6 stands for a kind that does not exist. Kinds 3 and 4 share one class, and a player
 * is a number kept in the pointer itself. What is created, copied or loaded belongs to the caller,
 * who must destroy it under a matching kind.
 */
#include "tests/script/commands/CommandsTestSupport.h"
#include "tests/script/data/ScriptDataTestFiles.h"

#include "script/data/CScriptEvent.h"
#include "script/data/EngineStructures.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CScriptLocationValue.h"

namespace CommandsTest::EngineStructuresTestLocal
{
namespace
{
using ScriptDataTest::V32File;
using EngineStructures = CommandsFixture;

// A value of each kind with some content.
void* Sample(CVirtualMachineCommands& c, int32_t kind)
{
    // Starting from the implementer's own object lets the tests hand the result to
    // DestroyEngineStructure like any other.
    void* s = c.CreateEngineStructure(kind);
    switch (kind)
    {
    case 0:
        static_cast<CScriptEvent*>(s)->SetEventType(12);
        static_cast<CScriptEvent*>(s)->SetInt(0, 5);
        break;
    case 1:
        static_cast<CScriptLocationValue*>(s)->position = {1, 2, 3};
        static_cast<CScriptLocationValue*>(s)->area = 40;
        break;
    case 2:
        static_cast<CommandNode*>(s)->SetCommandType(14);
        static_cast<CommandNode*>(s)->EnsureParameters().SetFloat(0, 2.5f);
        break;
    case 3:
    case 4:
        // The effect's type is given to the constructor, so the default object is replaced, and
        // deleted first so that it does not leak.
        delete static_cast<CGameEffect*>(s);
        s = new CGameEffect(7);
        static_cast<CGameEffect*>(s)->SetInt(1, 3);
        break;
    case 5:
        // Nothing is allocated: player number 3 is the pointer value.
        s = PlayerToEngineStructure(3);
        break;
    }
    return s;
}

TEST_F(EngineStructures, CreateCopyCompareDestroyPerKind)
{
    for (int32_t kind = 0; kind <= 6; ++kind)
    {
        SCOPED_TRACE(kind);
        void* fresh = commands.CreateEngineStructure(kind);
        EXPECT_EQ(fresh != nullptr, kind <= 4) << "players are held in place, number 0 being null";
        EXPECT_EQ(commands.CopyEngineStructure(kind, nullptr), nullptr);
        // Null equals nothing, not even another null.
        EXPECT_EQ(commands.CompareEngineStructure(kind, fresh, nullptr), 0);
        EXPECT_EQ(commands.CompareEngineStructure(kind, nullptr, nullptr), 0);
        commands.DestroyEngineStructure(kind, fresh);
        // Destroying null has to be harmless, since kinds 5 and 6 have just created null.
        commands.DestroyEngineStructure(kind, nullptr);
        if (kind == 6)
            continue;
        void* a = Sample(commands, kind);
        void* b = commands.CopyEngineStructure(kind, a);
        EXPECT_EQ(commands.CompareEngineStructure(kind, a, b), 1);
        // A freshly created value must differ from the sample. For players it is null, for effects
        // it is an object with an id of its own.
        void* other = commands.CreateEngineStructure(kind);
        EXPECT_EQ(commands.CompareEngineStructure(kind, a, other), 0);
        commands.DestroyEngineStructure(kind, a);
        commands.DestroyEngineStructure(kind, b);
        commands.DestroyEngineStructure(kind, other);
    }
    EXPECT_EQ(commands.CompareEngineStructure(5, PlayerToEngineStructure(4), PlayerToEngineStructure(4)), 1);
    EXPECT_EQ(commands.CompareEngineStructure(5, PlayerToEngineStructure(4), PlayerToEngineStructure(5)), 0);
}

TEST_F(EngineStructures, EffectsCompareByIdAndCommandsByHeader)
{
    auto* a = new CGameEffect(3);
    // The copy constructor keeps the id, so the copy still counts as equal after its float
    // changes. A second effect built with the same type 3 gets a new id and counts as different.
    auto* b = new CGameEffect(*a);
    b->SetFloat(0, 9.0f);
    EXPECT_EQ(commands.CompareEngineStructure(3, a, b), 1) << "different parameters, one id";
    auto* c = new CGameEffect(3);
    EXPECT_NE(c->GetId(), a->GetId());
    EXPECT_EQ(commands.CompareEngineStructure(4, a, c), 0);
    // c was compared as kind 4 but may be destroyed as kind 3, because both kinds hold the same
    // class.
    for (CGameEffect* e : {a, b, c})
        commands.DestroyEngineStructure(3, e);

    auto* n = static_cast<CommandNode*>(commands.CreateEngineStructure(2));
    auto* m = static_cast<CommandNode*>(commands.CopyEngineStructure(2, n));
    // Only m has parameters now, so they are left out of the comparison.
    m->EnsureParameters().SetInt(0, 1);
    EXPECT_EQ(commands.CompareEngineStructure(2, n, m), 1) << "parameters count only when both have them";
    // The static flag is part of the header, so this alone makes the nodes differ.
    m->SetStatic(1);
    EXPECT_EQ(commands.CompareEngineStructure(2, n, m), 0);
    commands.DestroyEngineStructure(2, n);
    commands.DestroyEngineStructure(2, m);
}

TEST(EngineStructuresWithoutCommandHandler, CommandsCannotBeMade)
{
    // Precondition of the whole test: if a node source were still registered, the nodes could be
    // made.
    ASSERT_EQ(GetCommandNodeSource(), nullptr);
    CVirtualMachine machine(W(".ncs"), W(".nss"), W(".ndb"));
    CVirtualMachineCommands commands(machine);
    machine.SetCommandImplementer(&commands);
    // Lives on the test's stack, so it must never go to DestroyEngineStructure.
    CommandNode node;
    EXPECT_EQ(commands.CreateEngineStructure(2), nullptr);
    EXPECT_EQ(commands.CopyEngineStructure(2, &node), nullptr);
    V32File file;
    CResStruct top = file.Top();
    // Saving only reads the node and works without a source; only making a node needs one.
    ASSERT_EQ(commands.SaveEngineStructure(2, &node, file.gff.get(), &top), 1);
    // Starts as a non-null pointer, so that the check below proves the failed load has overwritten
    // it with null.
    void* loaded = &node;
    EXPECT_EQ(commands.LoadEngineStructure(2, &loaded, file.gff.get(), &top), 0);
    EXPECT_EQ(loaded, nullptr);
}

TEST_F(EngineStructures, SavedAndLoadedBackEveryKindIsEqual)
{
    for (int32_t kind = 0; kind <= 5; ++kind)
    {
        SCOPED_TRACE(kind);
        V32File file;
        CResStruct top = file.Top();
        void* value = Sample(commands, kind);
        ASSERT_EQ(commands.SaveEngineStructure(kind, value, file.gff.get(), &top), 1);
        CResStruct s;
        ASSERT_TRUE(file.gff->GetStruct(&s, top, "GameDefinedStrct"));
        // The struct type in the file records the kind.
        EXPECT_EQ(file.gff->GetStructType(s), kind);
        void* loaded = nullptr;
        EXPECT_EQ(commands.LoadEngineStructure(kind, &loaded, file.gff.get(), &top), 1);
        // Effects compare by id, so this also shows that the id survives saving and loading.
        EXPECT_EQ(commands.CompareEngineStructure(kind, value, loaded), 1);
        if (kind == 2)
        {
            // The node's content is checked directly as well, and the file must hold it in a
            // nested struct with its own type.
            EXPECT_EQ(static_cast<CommandNode*>(loaded)->GetCommandType(), 14);
            EXPECT_EQ(static_cast<CommandNode*>(loaded)->GetParameters()->GetFloat(0), 2.5f);
            CResStruct node;
            ASSERT_TRUE(file.gff->GetStruct(&node, s, "CommandNode"));
            EXPECT_EQ(file.gff->GetStructType(node), 30100);
        }
        if (kind == 3)
        {
            // Equality of effects ignores their parameters, so the integer needs its own check.
            EXPECT_EQ(static_cast<CGameEffect*>(loaded)->GetInt(1), 3);
        }
        commands.DestroyEngineStructure(kind, value);
        commands.DestroyEngineStructure(kind, loaded);
    }
    // Kinds outside the six save nothing.
    V32File file;
    CResStruct top = file.Top();
    // The value is not null, so it is the kind that makes the save fail.
    EXPECT_EQ(commands.SaveEngineStructure(6, PlayerToEngineStructure(1), file.gff.get(), &top), 0);
}

TEST_F(EngineStructures, PartialLocationReportsFailureButIsHandedOut)
{
    V32File file;
    CResStruct top = file.Top();
    CResStruct s;
    // Builds by hand the struct that a saved location would have, with type 1 for its kind, but
    // without the area.
    ASSERT_TRUE(file.gff->AddStructField(&s, top, "GameDefinedStrct", 1));
    const char* labels[] = {"OrientationX", "OrientationY", "OrientationZ", "PositionX", "PositionY", "PositionZ"};
    float value = 1.0f;
    // The values count up in label order, so the orientation becomes 1, 2, 3 and the position 4,
    // 5, 6.
    for (const char* label : labels)
        ASSERT_TRUE(file.gff->WriteFieldFLOAT(s, value++, label));
    void* loaded = nullptr;
    // A return of 0 does not mean that there is no object: unlike the command node without a
    // source, the partly filled location is handed out and the caller has to destroy it.
    EXPECT_EQ(commands.LoadEngineStructure(1, &loaded, file.gff.get(), &top), 0);
    ASSERT_NE(loaded, nullptr);
    const auto* location = static_cast<CScriptLocationValue*>(loaded);
    EXPECT_EQ(location->area, 0u) << "a missing area reads as 0, not as no area";
    EXPECT_EQ(location->orientation, Math::Vector3f(1, 2, 3));
    EXPECT_EQ(location->position, Math::Vector3f(4, 5, 6));
    commands.DestroyEngineStructure(1, loaded);
}

TEST_F(EngineStructures, NamesAndDebugTexts)
{
    const char* names[] = {"event", "location", "command", "effect", "itemproperty", "player", ""};
    for (int32_t kind = 0; kind <= 6; ++kind)
        EXPECT_EQ(N(commands.GetEngineStructureName(kind)), names[kind]);

    // Debug texts show this object by its name, "The Marsh", and the next one by its tag, "guard".
    world.Add(40, 4, false, "area_tag", "The Marsh");
    world.Add(41, 6, true, "guard");
    const auto texts = [&](int32_t kind, void* s) {
        YDBase::YDDynArray<YDBase::YDString> labels, values;
        // Starts at -1, so that a call which leaves the count unset fails the comparison with the
        // number of labels.
        int32_t count = -1;
        commands.GetEngineStructureDebugInfo(kind, s, count, labels, values);
        EXPECT_EQ(count, labels.Size());
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(N(labels[i]) + "=" + N(values[i]));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(3, nullptr), V{});

    auto* event = new CScriptEvent();
    event->SetEventType(12);
    event->SetCreator(41);
    event->SetInt(0, 5);
    // No object 99 was added to the world, so its text is OBJECT_INVALID, while creator 41
    // resolves to its tag.
    event->SetObjectId(0, 99);
    EXPECT_EQ(texts(0, event), (V{"Event Type=12", "Creator=guard", "Integer 0=5", "Object 0=OBJECT_INVALID"}));
    commands.DestroyEngineStructure(0, event);

    CScriptLocationValue location;
    location.area = 40;
    location.position = {1.5f, 2, -3};
    EXPECT_EQ(texts(1, &location), (V{"Area=The Marsh", "Position={1.500000,2.000000,-3.000000}"}));
    location.area = 77;
    EXPECT_EQ(texts(1, &location)[0], "Area=OBJECT_INVALID");

    CommandNode node;
    node.SetCommandType(14);
    node.EnsureParameters().SetBool(0, 1);
    node.EnsureParameters().SetString(0, W("walk"));
    // Setting float 1 also brings float 0 into the list, as 0.000000. The texts are grouped
    // floats, bools, strings, whatever order they were set in.
    node.EnsureParameters().SetFloat(1, 0.25f);
    EXPECT_EQ(texts(2, &node), (V{"Command Id=14", "Float 0=0.000000", "Float 1=0.250000", "Bool 0=1", "String 0=walk"}));

    CGameEffect effect(12);
    effect.SetDurationType(2);
    effect.SetDuration(3000);
    effect.SetObjectId(0, 41);
    EXPECT_EQ(texts(3, &effect), (V{"Type=12", "Duration Type=DURATION_TYPE_TEMPORARY", "Subtype=SUBTYPE_INVALID",
                                    "Duration Time=3000", "Object 0=guard"}));
    // A duration type without a name is shown as its bare number.
    effect.SetDurationType(6);
    EXPECT_EQ(texts(3, &effect)[1], "Duration Type=6");
    // The same object asked about as an item property gives one fixed line instead of its fields.
    EXPECT_EQ(texts(4, &effect), V{"Item Property!=To Be Defined"});
    EXPECT_EQ(texts(5, PlayerToEngineStructure(2)), V{"Player Number=2"});
}

TEST_F(EngineStructures, ObjectDebugInfoByKindOfObject)
{
    world.Add(1, 3, false, "module");
    world.Add(2, 4, false, "area");
    world.Add(3, 6, true, "guard");
    world.Add(4, 16, false, "party");
    world.Add(5, 15, true, "sound");
    YDBase::YDDynArray<YDBase::YDString> labels, values;
    int32_t kind = -1;
    commands.GetObjectDebugInfo(-1, kind, labels, values);
    // An id without an object gives kind 0 and no lines, replacing the -1 set above.
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(labels.Size(), 0);
    // The number of lines equals the kind: one for kind 1, two for kind 2, with the tag second.
    // The arrays are reused from call to call, so going from id 3 to id 4 also proves that old
    // lines are dropped and not added to.
    for (auto [id, expectedKind] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {2, 1}, {3, 2}, {4, 1}, {5, 2}})
    {
        commands.GetObjectDebugInfo(id, kind, labels, values);
        EXPECT_EQ(kind, expectedKind) << id;
        ASSERT_EQ(labels.Size(), expectedKind) << id;
        if (kind == 2)
        {
            EXPECT_EQ(N(values[1]), N(world.objects[id].tag));
        }
    }
}

// Scripts that copy, compare and store engine structures in arrays release every one of them:
// the node source counts command nodes, and the sanitizer build sees the others.
TEST_F(EngineStructures, ScriptsReleaseEveryStructure)
{
    for (int32_t kind = 0; kind <= 5; ++kind)
    {
        SCOPED_TRACE(kind);
        // The type codes of the kinds follow one another, so adding the kind gives the right one;
        // the pair and array codes below work the same way.
        const int8_t type = static_cast<int8_t>(TypeEngineStructure0 + kind);
        ScriptAssembler code;
        // Offsets are in bytes, four to a stack cell. For a store the stack holds array, value,
        // index, which puts the array at -12; for the load it holds array, index, so -8. Index 2
        // is written to the new array before index 0, which makes it grow past unused elements.
        // Each MoveStackTop(-4) drops one cell, a result or a structure that must then be
        // released, and the last one drops the array.
        code.Default(type)                                    // a
            .CopyTop(-4, 4)                                   // b = a
            .Binary(EQUAL, static_cast<int8_t>(PairEngineStructure0 + kind))
            .MoveStackTop(-4)
            .Default(type).Default(type)
            .Binary(NOT_EQUAL, static_cast<int8_t>(PairEngineStructure0 + kind))
            .MoveStackTop(-4)
            .Default(static_cast<int8_t>(TypeArrayEngineStructure0 + kind))  // array
            .Default(type).Int(2).Element(STORE_ELEMENT_TOP, -12).MoveStackTop(-4)
            .Default(type).Int(0).Element(STORE_ELEMENT_TOP, -12).MoveStackTop(-4)
            .Int(2).Element(LOAD_ELEMENT_TOP, -8).MoveStackTop(-4)
            .MoveStackTop(-4)
            .Return();
        EXPECT_EQ(Run(code), 1);
        // A cell left behind here would mean that a structure was still held by the stack.
        EXPECT_EQ(machine->GetStack().GetCount(), 0);
    }
}
}
}
