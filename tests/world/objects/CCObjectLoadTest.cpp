/*
 * Checks how a placed object fills itself from an area's GFF file. `Instance` builds such a file
 * in memory, with one label left out on request; `Load` opens the bytes and hands the top-level
 * struct to the object, and the tests then compare its getters with what was written. They keep
 * apart the result of the load, which depends on the transform and the name alone, and the effect
 * of a missing label on the value itself. The last test makes sample files instead, and only when
 * an environment variable names a folder for them.
 */
#include "PlacedObjectFixture.h"

#include "resources/gff32/CResGFF.h"
#include "script/data/CDataArrays.h"
#include "tests/support/Gff32TestFiles.h"
#include "world/actions/CommandQueue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace CCObjectLoadTestLocal
{
using namespace PlacedObjectTest;

namespace
{
// The builder takes the raw 32 bits of a field whatever its type, so a float has to be passed as
// its bit pattern; a plain conversion would turn 1.5 into the integer 1.
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// An area instance of a placed object. `omit` leaves out the label of that name.
std::vector<uint8_t> Instance(const std::string& omit = "")
{
    Gff32Test::Builder b;
    auto flt = [&](const char* label, float value) {
        if (omit != label)
            b.Word(0, label, GFF32::TypeFLOAT, FloatBits(value));
    };
    flt("XPosition", 1.5f);
    flt("YPosition", -2.0f);
    flt("ZPosition", 3.0f);
    // A quarter turn about z: the facing turns from +y to -x.
    flt("XOrientation", 0.0f);
    flt("YOrientation", 0.0f);
    flt("ZOrientation", std::sqrt(0.5f));
    flt("WOrientation", std::sqrt(0.5f));
    // 0xFFFFFFFF is the format's mark for "no string reference", so the name comes from the text
    // stored in the file.
    if (omit != "LocName")
        b.LocString(0, "LocName", 0xFFFFFFFFu, {{0, "Old Chest"}});
    b.String(0, "Tag", "player");
    b.Word(0, "Active", GFF32::TypeINT, 0);
    b.ResRef(0, "TemplateResRef", "chest_tpl");
    b.ResRef(0, "EventScript", "chest_events");
    b.Word(0, "IsDestroyable", GFF32::TypeBYTE, 0);
    b.Word(0, "Plot", GFF32::TypeBYTE, 1);
    // A 2 rather than a 1, since the value is kept as a number; a loader that reduced it to true
    // or false would give 1.
    b.Word(0, "Immortal", GFF32::TypeBYTE, 2);
    const uint32_t events = b.StructField(0, "EventScripts", 0);
    std::vector<uint32_t> off;
    for (const uint32_t type : {1009u, 22u})
    {
        const uint32_t e = b.AddStruct(0);
        b.Word(e, "EventId", GFF32::TypeINT, type);
        off.push_back(e);
    }
    b.List(events, "EnabledEvents", off);
    std::vector<uint32_t> listeners;
    // The types go in descending order, so a container sorted by type would show in the order
    // test. Object ids are derived from them, 130 and 105, which ties each listener to its own
    // list.
    for (const uint32_t type : {30u, 5u})
    {
        const uint32_t l = b.AddStruct(0);
        b.Word(l, "EventType", GFF32::TypeINT, type);
        const uint32_t o = b.AddStruct(0);
        b.Word(o, "ObjectId", GFF32::TypeINT, 100 + type);
        // Labels are matched letter for letter: the loader finds the objects under exactly this
        // spelling, and with another one the listener would have none.
        b.List(l, "OjbectList", {o});
        listeners.push_back(l);
    }
    b.List(events, "EventListeners", listeners);
    b.Word(0, "LastHostileActor", GFF32::TypeDWORD, 0x77);
    b.Word(0, "GroupOverridden", GFF32::TypeBYTE, 1);
    b.Word(0, "GroupForceHsti", GFF32::TypeBYTE, 1);
    b.Word(0, "GroupId", GFF32::TypeDWORD, 4);
    b.Word(0, "TeamId", GFF32::TypeINT, 9);
    if (omit != "AILevel")
        b.Word(0, "AILevel", GFF32::TypeINT, 3);
    b.Word(0, "InteractRadius", GFF32::TypeFLOAT, FloatBits(2.5f));
    const uint32_t v = b.AddStruct(0);
    b.String(v, "Name", "Counter");
    b.Word(v, "Type", GFF32::TypeBYTE, SCRIPTVAR_INT);
    b.Word(v, "Value", GFF32::TypeINT, 6);
    b.List(0, "VarTable", {v});
    b.ResRef(0, "Conversation", "Chest_Talk");
    return b.Write("UTP ");
}

bool Load(CCObject& object, const std::vector<uint8_t>& bytes, uint32_t flag = 0)
{
    CResGFF gff(bytes.data(), bytes.size(), nullptr);
    EXPECT_TRUE(gff.IsLoaded());
    // A default CResStruct stands for the top-level struct, the struct 0 to which `Instance` adds
    // its labels.
    return object.LoadFromGffStruct(gff, CResStruct{}, flag);
}
}

TEST_F(Registry, InstanceLoadingReadsEveryLabel)
{
    TestObject object;
    ASSERT_TRUE(Load(object, Instance()));

    EXPECT_EQ(object.GetPositionValue(), Math::Vector3f(1.5f, -2.0f, 3.0f));
    EXPECT_NEAR(object.GetFacing().x, -1.0f, 1e-6f);
    EXPECT_NEAR(object.GetFacing().y, 0.0f, 1e-6f);
    EXPECT_NEAR(object.GetOrientation().z, std::sqrt(0.5f), 1e-7f);
    EXPECT_EQ(Text(object.GetName().GetText()), u"Old Chest");
    // Instances may name anything "player"; only the save path refuses it.
    EXPECT_EQ(Text(object.GetTag()), u"player");
    EXPECT_FALSE(object.IsActive());
    EXPECT_EQ(Text(object.GetTemplateName()), u"chest_tpl");
    EXPECT_EQ(Text(object.GetEventScript()), u"chest_events");
    // Reading the script from the instance is not a change of script; the object must not report
    // one after a plain load.
    EXPECT_FALSE(object.IsEventScriptChanged());
    EXPECT_FALSE(object.IsDestroyable());
    EXPECT_TRUE(object.IsPlot());
    EXPECT_EQ(object.IsImmortal(), 2u);
    EXPECT_TRUE(object.IsEventSwitchedOff(1009));
    EXPECT_TRUE(object.IsEventSwitchedOff(22));
    EXPECT_FALSE(object.IsEventSwitchedOff(1));
    // Listeners keep the file's order.
    ASSERT_EQ(object.GetEventListeners().size(), 2u);
    EXPECT_EQ(object.GetEventListeners()[0]->GetEventType(), 30);
    EXPECT_EQ(object.GetEventListeners()[1]->GetEventType(), 5);
    EXPECT_EQ(object.GetEventListeners()[1]->GetObjects()[0], 105u);
    EXPECT_EQ(object.GetLastHostileActor(), 0x77u);
    EXPECT_TRUE(object.IsGroupOverridden());
    EXPECT_TRUE(object.IsGroupForcedHostile());
    EXPECT_EQ(object.GetGroupId(), 4);
    EXPECT_EQ(object.GetTeamId(), 9);
    // The one label fills both the current and the initial team.
    EXPECT_EQ(object.GetInitialTeamId(), 9);
    EXPECT_EQ(object.GetAILevel(), 3);
    EXPECT_TRUE(object.IsAILevelSet());
    EXPECT_EQ(object.GetInteractRadius(), 2.5f);
    EXPECT_EQ(std::string(object.GetConversation().GetData()), "chest_talk");
}

TEST_F(Registry, InstanceResultNeedsTheTransformAndTheName)
{
    for (const char* label : {"XPosition", "YPosition", "ZPosition", "XOrientation", "YOrientation", "ZOrientation",
                              "WOrientation", "LocName"})
    {
        // A new object for each label, with all the others present, so a false result can come
        // only from the one left out.
        TestObject object;
        EXPECT_FALSE(Load(object, Instance(label))) << label;
    }
    // Other labels do not count; a missing AI level leaves it unset.
    TestObject object;
    EXPECT_TRUE(Load(object, Instance("AILevel")));
    EXPECT_EQ(object.GetAILevel(), -1);
    EXPECT_FALSE(object.IsAILevelSet());
}

TEST_F(Registry, MissingLabelsKeepTheCurrentValues)
{
    TestObject object;
    // Position, tag and team get values a new object would not have, so a loader that reset them
    // for a missing label would be noticed.
    object.SetPosition(Math::Vector3f(7.0f, 8.0f, 9.0f), false);
    object.SetTag(YDBase::YDString(u"kept"));
    object.SetTeamId(5);
    const std::vector<uint8_t> empty = Gff32Test::Builder().Write("UTP ");
    EXPECT_FALSE(Load(object, empty));
    EXPECT_EQ(object.GetPositionValue(), Math::Vector3f(7.0f, 8.0f, 9.0f));
    // The orientation defaults to the identity, whose facing is +y.
    EXPECT_EQ(object.GetFacing().y, 1.0f);
    EXPECT_EQ(Text(object.GetTag()), u"kept");
    EXPECT_TRUE(object.IsActive());
    EXPECT_TRUE(object.IsDestroyable());
    EXPECT_EQ(object.GetTeamId(), 5);
    EXPECT_EQ(object.GetGroupId(), -1);
    EXPECT_TRUE(object.GetSwitchedOffEvents().empty());
}

TEST_F(Registry, InstanceVariablesTakeTheCallersFlagInverted)
{
    const YDBase::NameRef counter = ScriptVarTable::Name(YDBase::YDString(u"Counter"));
    for (const uint32_t flag : {0u, 1u})
    {
        TestObject object;
        Load(object, Instance(), flag);
        const ScriptVariable* variable = object.GetVariables().Find(counter, SCRIPTVAR_INT);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->value.i, 6);
        // Flag 0 has to give a set mark and flag 1 a clear one. Both are tried, since a fixed mark
        // would pass one of them.
        EXPECT_EQ(variable->mark, flag == 0);
    }
}

// Writes the seeds of fuzz/corpus/PlacedObject: an instance and a creature's save with a command.
TEST_F(Registry, PlacedObjectSeedsWhenAsked)
{
    // Without the variable the test is skipped and touches no files, so ordinary runs leave the
    // corpus alone.
    const char* folder = std::getenv("QM_PLACEDOBJECT_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_PLACEDOBJECT_SEEDS not set";
    auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        // The folder has to exist, as an ofstream creates files but no directories. Binary mode
        // keeps line-feed bytes in the data from being altered on Windows.
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("instance.utp", Instance());

    // Declared before `saved` and so destroyed after it: the object's queue holds a node from this
    // source until the end.
    CountingNodeSource nodes;
    TestObject saved;
    saved.SetPosition(Math::Vector3f(1.0f, 2.0f, 3.0f), false);
    saved.SetTemplateName(YDBase::YDString(u"tpl"));
    saved.SetTag(YDBase::YDString(u"guard"));
    saved.SetName(TlkString(u"Brom"));
    saved.GetVariables().SetInt(ScriptVarTable::Name(YDBase::YDString(u"Seen")), 4, true, true);
    CommandNode* node = nodes.NewCommandNode();
    node->SetCommandType(14);
    node->EnsureParameters().SetInt(0, 3);
    saved.GetCommandQueue().PushBack(node);
    SaveDocument save(CreatureSet);
    {
        // The scope has to be open while the object writes itself, and it closes before the
        // finished document is turned into bytes.
        CCObject::SaveGameScope writing(true, false);
        GFF4Struct root = save.Root();
        saved.SaveToGff(root);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save.doc->Serialize(bytes));
    write("creature-save.gff", bytes);
}
}
