/*
 * Tests how script variables, event parameters and listener lists move between memory and two file
 * formats. Most cases fill a ScriptVarTable from an in-memory V3.2 template or by direct setters,
 * write its marked variables into a V4 save document, reload the bytes and compare. The order
 * matters in a reload: the template declares the variables first, and the save then overwrites the
 * ones it holds. Engine-structure values go through process-wide operations and counters, so a
 * TestKinds guard has to outlive the tables that use them. One further test writes fuzz seeds on
 * request, and the last feeds lists with false counts to the loaders.
 */
#include "ScriptDataTestFiles.h"

#include "resources/gff4/GFF4StructView.h"
#include "script/data/Gff4Values.h"
#include "script/data/ScriptEventList.h"
#include "script/data/ScriptVarTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace ScriptDataTest;
using YDBase::YDString;

namespace
{
// A template's "VarTable" of every type; `counter` is the value of the int "Counter".
std::vector<uint8_t> TemplateOfEveryType(int32_t counter, int32_t untouched = 1)
{
    Gff32Test::Builder b;
    std::vector<uint32_t> elements;
    // Returns the index of the new element, so that each caller can attach a "Value" field of
    // whatever kind its type needs. The indices are also gathered here because the list itself is
    // written last, once all elements exist.
    auto add = [&](const char* name, uint8_t type) {
        const uint32_t e = b.AddStruct(0);
        b.String(e, "Name", name);
        b.Word(e, "Type", GFF32::TypeBYTE, type);
        elements.push_back(e);
        return e;
    };
    b.Word(add("Counter", SCRIPTVAR_INT), "Value", GFF32::TypeINT, static_cast<uint32_t>(counter));
    b.Word(add("Untouched", SCRIPTVAR_INT), "Value", GFF32::TypeINT, static_cast<uint32_t>(untouched));
    b.Word(add("Speed", SCRIPTVAR_FLOAT), "Value", GFF32::TypeFLOAT, 0x40200000u); // 2.5
    b.String(add("Greeting", SCRIPTVAR_STRING), "Value", "hello");
    // The loader does not take this number: after a template load "Owner" reads as 0xFFFFFFFF. The
    // variable is still declared, which is why a later SetObject without create can change it.
    b.Word(add("Owner", SCRIPTVAR_OBJECT), "Value", GFF32::TypeDWORD, 77);
    const uint32_t location = b.StructField(add("Home", SCRIPTVAR_LOCATION), "Value", 0);
    b.Word(location, "Number", GFF32::TypeINT, 5);
    b.Word(add("Player", SCRIPTVAR_PLAYER), "Value", GFF32::TypeDWORD, 3);
    const uint32_t event = b.StructField(add("Pending", SCRIPTVAR_EVENT), "Value", 0);
    b.Word(event, "EventType", GFF32::TypeINT, 21);
    const uint32_t command = b.StructField(add("Order", SCRIPTVAR_COMMAND), "Value", 0);
    b.Word(command, "Number", GFF32::TypeINT, 9);
    const uint32_t effect = b.StructField(add("Curse", SCRIPTVAR_EFFECT), "Value", 0);
    b.Word(effect, "Number", GFF32::TypeINT, 10);
    const uint32_t property = b.StructField(add("Rune", SCRIPTVAR_ITEMPROPERTY), "Value", 0);
    b.Word(property, "Number", GFF32::TypeINT, 11);
    b.String(add("Model", SCRIPTVAR_RESOURCE), "Value", "model.mdl");
    // Types 7 and 13 are ones the table has no place for. Both elements are otherwise well formed,
    // so a test that finds them missing after a load knows the type alone was the reason.
    b.Word(add("Unknown", 7), "Value", GFF32::TypeINT, 1);
    b.Word(add("Beyond", 13), "Value", GFF32::TypeINT, 1);
    b.List(0, "VarTable", elements);
    return b.Write();
}

// With `create` the template may declare new variables, and `mark` becomes the mark of what it
// declares. The file and its bytes die when this function returns, so what the tests read
// afterwards has to be held by the table itself.
ScriptVarTable& LoadTemplate(ScriptVarTable& table, const std::vector<uint8_t>& bytes, bool create = true,
                             bool mark = false)
{
    V32File file(bytes);
    table.LoadFromTemplate(*file.gff, file.Top(), create, mark);
    return table;
}

// Gives -1 for a null pointer, because 0 is a real answer: a default-made TestValue holds 0. A
// check for 0 therefore proves that a value was made, and not that nothing came back.
int32_t TestNumber(const void* value)
{
    return value ? TestKinds::Of(value)->number : -1;
}
}

TEST(ScriptVarTableTest, WritesNeedAVariableAndReadsOfMissingOnesGiveTheTypesValue)
{
    ScriptVarTable table;
    const auto a = Name(u"A");
    // The last two arguments are create and mark. With create false and no such variable the write
    // is dropped, mark included, so the lookups below have to find nothing.
    table.SetInt(a, 5, false, true);
    EXPECT_EQ(table.Find(a, SCRIPTVAR_INT), nullptr);
    EXPECT_EQ(table.GetInt(a), 0);
    EXPECT_EQ(table.GetFloat(a), 0.0f);
    EXPECT_TRUE(table.GetString(a).IsEmpty());
    EXPECT_EQ(table.GetObject(a), 0xFFFFFFFFu);
    EXPECT_EQ(table.GetPlayer(a), 0u);
    EXPECT_TRUE(table.GetResource(a).IsEmpty());
    EXPECT_EQ(table.GetCommand(a), nullptr);
    // An empty event is made for a missing one.
    const auto event = table.GetEvent(a);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetEventType(), 0);

    // One name under two types: two variables.
    table.SetInt(a, 5, true, false);
    // The name is the same as the int's, but a variable is identified by name and type together.
    // This adds a second variable, and the int write after it must leave the text alone.
    table.SetString(a, YDString(u"text"), true, true);
    table.SetInt(a, 6, false, true);
    EXPECT_EQ(table.GetInt(a), 6);
    EXPECT_EQ(Text(table.GetString(a)), u"text");
    EXPECT_TRUE(table.Find(a, SCRIPTVAR_INT)->mark);

    // Marks are never cleared by an unmarked write.
    table.SetInt(a, 7, false, false);
    // The mark decides what a save writes. If the unmarked write of 7 cleared it, the earlier
    // change to 6 would be forgotten and the variable would drop out of the save.
    EXPECT_TRUE(table.Find(a, SCRIPTVAR_INT)->mark);
    // Create is true here, so null means the type itself is refused, not that the name was
    // missing.
    EXPECT_EQ(table.FindOrCreate(a, 7, true), nullptr);
    EXPECT_EQ(table.FindOrCreate(a, 13, true), nullptr);

    // The caller keeps what it passed; the table holds a copy.
    CScriptEvent passed;
    passed.SetEventType(4);
    table.SetEvent(a, passed, true, true);
    // Changing the caller's event after the call tells a copy from a kept reference: the table has
    // to go on giving 4, not 5.
    passed.SetEventType(5);
    EXPECT_EQ(table.GetEvent(a)->GetEventType(), 4);
    table.SetPlayer(a, 12, true, false);
    EXPECT_EQ(table.GetPlayer(a), 12u);
}

TEST(ScriptVarTableTest, TemplateDeclaresEveryTypeAndSkipsKindsWithoutOperations)
{
    {
        // Location, command, effect and item property have no operations yet: skipped.
        ScriptVarTable table;
        LoadTemplate(table, TemplateOfEveryType(5));
        EXPECT_EQ(table.GetInt(Name(u"Counter")), 5);
        EXPECT_EQ(table.Find(Name(u"Home"), SCRIPTVAR_LOCATION), nullptr);
        EXPECT_EQ(table.GetLocation(Name(u"Home")), nullptr);
        EXPECT_EQ(table.Find(Name(u"Curse"), SCRIPTVAR_EFFECT), nullptr);
        EXPECT_EQ(table.GetPlayer(Name(u"Player")), 3u);
        EXPECT_EQ(table.GetEvent(Name(u"Pending"))->GetEventType(), 21);
    }

    // Has to stand after the block above, which needs the kinds without operations, and outside
    // the one below. Its constructor zeroes the counts, and the table below must be destroyed
    // while the operations are still installed, so that its values are freed through them and
    // counted.
    TestKinds kinds;
    {
        ScriptVarTable table;
        LoadTemplate(table, TemplateOfEveryType(5), true, true);
        EXPECT_EQ(table.GetInt(Name(u"Counter")), 5);
        EXPECT_EQ(table.GetFloat(Name(u"Speed")), 2.5f);
        EXPECT_EQ(Text(table.GetString(Name(u"Greeting"))), u"hello");
        // The template says 77, yet the result is the no-object value, the same one a missing
        // variable gives.
        EXPECT_EQ(table.GetObject(Name(u"Owner")), 0xFFFFFFFFu);
        EXPECT_EQ(TestNumber(table.GetLocation(Name(u"Home")).get()), 5);
        EXPECT_EQ(TestNumber(table.GetCommand(Name(u"Order")).get()), 9);
        EXPECT_EQ(TestNumber(table.GetEffect(Name(u"Curse")).get()), 10);
        EXPECT_EQ(TestNumber(table.GetItemProperty(Name(u"Rune")).get()), 11);
        EXPECT_EQ(Text(table.GetResource(Name(u"Model"))), u"model.mdl");
        EXPECT_TRUE(table.Find(Name(u"Model"), SCRIPTVAR_RESOURCE)->mark);
        EXPECT_EQ(table.GetVariables(7).Size(), 0);
        EXPECT_EQ(table.Find(Name(u"Beyond"), 13), nullptr);
        // Missing: a new default location, but no command.
        EXPECT_EQ(TestNumber(table.GetLocation(Name(u"Nowhere")).get()), 0);
        EXPECT_EQ(table.GetCommand(Name(u"Nowhere")), nullptr);
    }
    // Every value made was freed, by the table or by the handed-out pointers.
    EXPECT_EQ(g_testCounts.created + g_testCounts.copied, g_testCounts.destroyed);
    // Without this the balance above would also hold as 0 == 0, with the operations never called.
    EXPECT_GT(g_testCounts.destroyed, 0);

    // A template without "VarTable" declares nothing.
    ScriptVarTable empty;
    LoadTemplate(empty, Gff32Test::Builder().Write());
    EXPECT_EQ(empty.GetVariables(SCRIPTVAR_INT).Size(), 0);
}

TEST(ScriptVarTableTest, EngineStructureValuesAreCopiedInAndOutAndAllReleased)
{
    TestKinds kinds;
    {
        ScriptVarTable table;
        const auto home = Name(u"Home");
        TestValue value{8};
        // The cast only relabels the address; the installed operations turn it back into a
        // TestValue before reading it. As create is false and "Home" does not exist, the table
        // must drop the write before it makes a copy, which the zero count shows.
        table.SetLocation(home, TestKinds::As<CScriptLocationValue>(value), false, true);
        EXPECT_EQ(g_testCounts.copied, 0);
        table.SetLocation(home, TestKinds::As<CScriptLocationValue>(value), true, true);
        value.number = 9;
        EXPECT_EQ(TestNumber(table.GetLocation(home).get()), 8);
        // Effects and item properties share the C++ type CGameEffect, so only the variable type
        // keeps these two "Home" variables apart.
        table.SetEffect(home, TestKinds::As<CGameEffect>(value), true, false);
        table.SetItemProperty(home, TestKinds::As<CGameEffect>(value), true, false);
        table.SetCommand(home, TestKinds::As<CommandNode>(value), true, false);
        // Replaces the stored 8 with 9, and the old value has to be destroyed at that point. If it
        // were only overwritten, the count of destroyed values would end one short in the final
        // check.
        table.SetLocation(home, TestKinds::As<CScriptLocationValue>(value), false, true);
        EXPECT_EQ(TestNumber(table.GetLocation(home).get()), 9);

        ScriptVarTable copy;
        copy.CopyFrom(table);
        EXPECT_TRUE(copy.Find(home, SCRIPTVAR_LOCATION)->mark);
        EXPECT_FALSE(copy.Find(home, SCRIPTVAR_EFFECT)->mark);
        // Each table destroys the structures it holds, so a shared pointer would be freed twice.
        // Different addresses, and the copy still reading 9 after the source is cleared, show that
        // CopyFrom copied the value.
        EXPECT_NE(copy.Find(home, SCRIPTVAR_LOCATION)->value.structure,
                  table.Find(home, SCRIPTVAR_LOCATION)->value.structure);
        EXPECT_EQ(TestNumber(copy.GetCommand(home).get()), 9);
        table.Clear();
        EXPECT_EQ(table.GetVariables(SCRIPTVAR_LOCATION).Size(), 0);
        EXPECT_EQ(TestNumber(copy.GetLocation(home).get()), 9);
    }
    EXPECT_EQ(g_testCounts.created + g_testCounts.copied, g_testCounts.destroyed);
}

TEST(ScriptVarTableTest, CopyFromCarriesValuesAndMarksOfEveryType)
{
    ScriptVarTable source;
    source.SetInt(Name(u"I"), 1, true, true);
    source.SetFloat(Name(u"F"), 1.5f, true, false);
    source.SetString(Name(u"S"), YDString(u"string value"), true, true);
    source.SetObject(Name(u"O"), 44, true, false);
    source.SetResource(Name(u"R"), YDString(u"res"), true, true);
    source.SetPlayer(Name(u"P"), 2, true, true);
    CScriptEvent event;
    event.SetEventType(3);
    source.SetEvent(Name(u"E"), event, true, false);

    ScriptVarTable target;
    // Gives the target an unmarked "I" of 0 beforehand, so that CopyFrom has to replace both parts
    // of an existing variable: the value goes from 0 to 1 and the mark from false to true.
    target.SetInt(Name(u"I"), 0, true, false);
    target.CopyFrom(source);
    EXPECT_EQ(target.GetInt(Name(u"I")), 1);
    EXPECT_TRUE(target.Find(Name(u"I"), SCRIPTVAR_INT)->mark);
    EXPECT_EQ(target.GetFloat(Name(u"F")), 1.5f);
    EXPECT_FALSE(target.Find(Name(u"F"), SCRIPTVAR_FLOAT)->mark);
    EXPECT_EQ(Text(target.GetString(Name(u"S"))), u"string value");
    EXPECT_NE(target.Find(Name(u"S"), SCRIPTVAR_STRING)->value.text, source.Find(Name(u"S"), SCRIPTVAR_STRING)->value.text);
    EXPECT_EQ(target.GetObject(Name(u"O")), 44u);
    EXPECT_EQ(Text(target.GetResource(Name(u"R"))), u"res");
    EXPECT_EQ(target.GetPlayer(Name(u"P")), 2u);
    EXPECT_EQ(target.GetEvent(Name(u"E"))->GetEventType(), 3);
}

namespace
{
// The owner's save: the table written into a new save document, returned as the file's bytes.
std::vector<uint8_t> Save(const ScriptVarTable& table, bool typedList = false)
{
    V4Save save(typedList);
    // Checked before anything is written: declaring the variable list in the schema is enough for
    // the root to count as having a table, even while the list is empty.
    EXPECT_TRUE(ScriptVarTable::HasSavedTable(save.Root()));
    table.WriteV4(save.Root());
    return save.Bytes();
}

// A reload: the owner made again from its template, then updated from the save.
void Reload(ScriptVarTable& table, const std::vector<uint8_t>& templateBytes, const std::vector<uint8_t>& saveBytes)
{
    // Must come before LoadV4, which is called with create false and so updates only variables
    // that already exist. On an empty table the save would change nothing. Its mark argument is
    // true, so that variables taken from this save are marked again and go into the next one.
    LoadTemplate(table, templateBytes);
    auto doc = Reloaded(saveBytes);
    table.LoadV4(doc->GetRootStruct(), false, true);
}
}

TEST(ScriptVarTableTest, LifeCycleKeepsScriptChangesAndTakesTheTemplateForTheRest)
{
    TestKinds kinds;
    ScriptVarTable owner;
    LoadTemplate(owner, TemplateOfEveryType(5));
    // Scripts change existing variables and mark them; an undeclared name changes nothing.
    owner.SetInt(Name(u"Counter"), 6, false, true);
    // "Ghost" is in no template and create is false, so the write is dropped. It must be absent
    // from the live table, the save and the reloaded table alike.
    owner.SetInt(Name(u"Ghost"), 1, false, true);
    owner.SetString(Name(u"Greeting"), YDString(u"bye"), false, true);
    owner.SetFloat(Name(u"Speed"), -1.0f, false, true);
    owner.SetObject(Name(u"Owner"), 0x7F000005u, false, true);
    owner.SetResource(Name(u"Model"), YDString(u"other.mdl"), false, true);
    owner.SetPlayer(Name(u"Player"), 99, false, true);
    CScriptEvent event;
    event.SetEventType(60);
    owner.SetEvent(Name(u"Pending"), event, false, true);
    TestValue changed{50};
    owner.SetLocation(Name(u"Home"), TestKinds::As<CScriptLocationValue>(changed), false, true);
    EXPECT_EQ(owner.GetInt(Name(u"Ghost")), 0);

    const std::vector<uint8_t> saved = Save(owner);

    // The template changed in between: only the untouched variable shows it.
    ScriptVarTable reloaded;
    // The second template gives "Untouched" the value 2 where the first gave 1. Nobody marked it,
    // so the save does not hold it and 2 shows through. "Counter" is 5 in both templates but was
    // saved as 6, so it reads 6.
    Reload(reloaded, TemplateOfEveryType(5, 2), saved);
    EXPECT_EQ(reloaded.GetInt(Name(u"Counter")), 6);
    EXPECT_EQ(reloaded.GetInt(Name(u"Untouched")), 2);
    EXPECT_EQ(Text(reloaded.GetString(Name(u"Greeting"))), u"bye");
    EXPECT_EQ(reloaded.GetFloat(Name(u"Speed")), -1.0f);
    EXPECT_EQ(reloaded.GetObject(Name(u"Owner")), 0x7F000005u);
    EXPECT_EQ(Text(reloaded.GetResource(Name(u"Model"))), u"other.mdl");
    EXPECT_EQ(reloaded.Find(Name(u"Ghost"), SCRIPTVAR_INT), nullptr);
    EXPECT_TRUE(reloaded.Find(Name(u"Counter"), SCRIPTVAR_INT)->mark);
    EXPECT_FALSE(reloaded.Find(Name(u"Untouched"), SCRIPTVAR_INT)->mark);
    // Engine-structure variables are not saved: their template values come back.
    EXPECT_EQ(reloaded.GetPlayer(Name(u"Player")), 3u);
    // The owner's event had been set to 60 and marked, but 21 is what the template says, and the
    // reload shows that.
    EXPECT_EQ(reloaded.GetEvent(Name(u"Pending"))->GetEventType(), 21);
    EXPECT_EQ(TestNumber(reloaded.GetLocation(Name(u"Home")).get()), 5);

    // The save holds exactly the five marked variables of the saved types.
    auto doc = Reloaded(saved);
    // The five are Counter, Greeting, Speed, Owner and Model. Player, Pending and Home were marked
    // too but have types that are not written, and Untouched was never marked.
    EXPECT_EQ(doc->GetRootStruct().GetGenericList(17000).GetCount(), 5u);
}

TEST(ScriptVarTableTest, SavingAgainUpdatesTheFirstSavesElements)
{
    ScriptVarTable table;
    table.SetInt(Name(u"A"), 1, true, true);
    table.SetString(Name(u"A"), YDString(u"one"), true, true);
    // Unmarked, so it must stay out of both saves; the two variables named "A" make up the first
    // count of 2.
    table.SetInt(Name(u"Quiet"), 1, true, false);
    V4Save save;
    table.WriteV4(save.Root());
    EXPECT_EQ(save.Root().GetGenericList(17000).GetCount(), 2u);

    table.SetInt(Name(u"A"), 2, false, true);
    table.SetString(Name(u"A"), YDString(u"two"), false, true);
    table.SetFloat(Name(u"B"), 0.5f, true, true);
    // Writes into the same document again. Elements are matched by name and type, so the two "A"
    // entries are updated in place and only "B" is appended: the count goes from 2 to 3, not to 5.
    table.WriteV4(save.Root());
    EXPECT_EQ(save.Root().GetGenericList(17000).GetCount(), 3u);

    auto doc = Reloaded(save.Bytes());
    ScriptVarTable loaded;
    // Create is true here because the table is empty and no template has declared anything.
    loaded.LoadV4(doc->GetRootStruct(), true, false);
    EXPECT_EQ(loaded.GetInt(Name(u"A")), 2);
    EXPECT_EQ(Text(loaded.GetString(Name(u"A"))), u"two");
    EXPECT_EQ(loaded.GetFloat(Name(u"B")), 0.5f);
    EXPECT_EQ(loaded.Find(Name(u"Quiet"), SCRIPTVAR_INT), nullptr);
}

TEST(ScriptVarTableTest, SaveStructsOfOtherTypesAreSkipped)
{
    // A document that also declares a struct of another type in the variable list.
    GFF4Document doc;
    GFF4StructDefinition other(YDBase::FourCC("SVX1"));
    other.AddField(17001, GFF4::String);
    other.AddField(17003, GFF4::Int32);
    const int32_t otherIndex = doc.AddStructDefinition(other);
    GFF4StructDefinition root(0);
    ASSERT_TRUE(ScriptVarTable::DeclareV4Structs(root, doc));
    ASSERT_EQ(doc.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(doc.ApplySchema());
    GFF4List list = doc.GetRootStruct().GetGenericList(17000);
    ASSERT_TRUE(list.Resize(1));
    // The stray element uses the same labels for name and value as a real entry, and the same name
    // "A", so only its struct type sets it apart. A writer that ignored the type would reuse it
    // and leave the count at 1, and a reader that ignored it could take 5 for the value.
    GFF4Struct stray = list.GetElement(0).CreateStruct(static_cast<uint32_t>(otherIndex));
    stray.SetStringField(17001, YDString(u"A"));
    stray.SetInt32Field(17003, 5);

    ScriptVarTable table;
    table.SetInt(Name(u"A"), 1, true, true);
    table.WriteV4(doc.GetRootStruct());
    EXPECT_EQ(list.GetCount(), 2u);
    table.LoadV4(doc.GetRootStruct(), false, false);
    EXPECT_EQ(table.GetInt(Name(u"A")), 1);

    ScriptVarTable fresh;
    fresh.LoadV4(doc.GetRootStruct(), true, false);
    EXPECT_EQ(fresh.GetInt(Name(u"A")), 1);
    // One variable from a list of two elements: the stray one neither overwrote "A" nor declared
    // anything of its own.
    EXPECT_EQ(fresh.GetVariables(SCRIPTVAR_INT).Size(), 1);
}

TEST(ScriptVarTableTest, TypedListFormRoundTripsThroughTheDocumentAndTheView)
{
    ScriptVarTable table;
    table.SetInt(Name(u"I"), -3, true, true);
    table.SetFloat(Name(u"F"), 4.25f, true, true);
    table.SetString(Name(u"S"), YDString(u"words"), true, true);
    table.SetObject(Name(u"O"), 0x7F000009u, true, true);
    table.SetResource(Name(u"R"), YDString(u"a.res"), true, true);
    table.SetPlayer(Name(u"P"), 4, true, true); // not saved

    V4Save save(true);
    table.WriteV4(save.Root());
    table.SetInt(Name(u"I"), -4, false, true);
    // The second write has to find the five elements of the first and change "I" from -3 to -4 in
    // place, so the count stays at 5. The sixth variable, the player, is not written.
    table.WriteV4(save.Root());
    EXPECT_EQ(save.Root().GetList(17000).GetCount(), 5u);

    // Elements the resource tools write: a player word and an object stored as an INT32.
    GFF4List list = save.Root().GetList(17000);
    // These two elements are appended by hand, after the last WriteV4, because the table would not
    // write them in this form. Label 17002 holds the variable type, 17001 the name and 17003 the
    // value with its own stored type.
    GFF4Struct player = list.Append();
    player.SetByteField(17002, SCRIPTVAR_PLAYER);
    player.SetStringField(17001, YDString(u"P"));
    ScriptDataGff4::SetGenericValueWord(player, 17003, GFF4::UInt32, 6);
    GFF4Struct object = list.Append();
    object.SetByteField(17002, SCRIPTVAR_OBJECT);
    object.SetStringField(17001, YDString(u"WrongObject"));
    ScriptDataGff4::SetGenericValueWord(object, 17003, GFF4::Int32, 12);
    const std::vector<uint8_t> bytes = save.Bytes();

    auto doc = Reloaded(bytes);
    ScriptVarTable fromDocument;
    fromDocument.LoadV4(doc->GetRootStruct(), true, false);
    // The view reads the same serialized bytes without a GFF4Document, so both loaders get
    // identical input and any difference between the two tables comes from the loaders. Keep
    // `bytes` alive for as long as the view is in use.
    const GFF4StructView view = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    ASSERT_FALSE(view.IsEmpty());
    ScriptVarTable fromView;
    fromView.LoadFromView(view, true, false);

    for (const ScriptVarTable* loaded : {&fromDocument, &fromView})
    {
        EXPECT_EQ(loaded->GetInt(Name(u"I")), -4);
        EXPECT_EQ(loaded->GetFloat(Name(u"F")), 4.25f);
        EXPECT_EQ(Text(loaded->GetString(Name(u"S"))), u"words");
        EXPECT_EQ(loaded->GetObject(Name(u"O")), 0x7F000009u);
        EXPECT_EQ(Text(loaded->GetResource(Name(u"R"))), u"a.res");
    }
    // Only the view takes players, and it reads an object of another stored type as none.
    EXPECT_EQ(fromDocument.Find(Name(u"P"), SCRIPTVAR_PLAYER), nullptr);
    EXPECT_EQ(fromView.GetPlayer(Name(u"P")), 6u);
    EXPECT_EQ(fromDocument.GetObject(Name(u"WrongObject")), 12u);
    EXPECT_EQ(fromView.GetObject(Name(u"WrongObject")), 0xFFFFFFFFu);
}

TEST(ScriptEventListTest, LoadsTheEventTypeAndTheListenersInOrder)
{
    Gff32Test::Builder b;
    const uint32_t first = b.AddStruct(0);
    b.Word(first, "ObjectId", GFF32::TypeINT, 30);
    const uint32_t second = b.AddStruct(0);
    // An id of all one bits is kept as a listener like any other; the loader does not filter it
    // out.
    b.Word(second, "ObjectId", GFF32::TypeINT, 0xFFFFFFFFu);
    const uint32_t entry = b.StructField(0, "Entry", 0);
    b.Word(entry, "EventType", GFF32::TypeINT, 1001);
    b.List(entry, "OjbectList", {first, second});
    const uint32_t bare = b.StructField(0, "Bare", 0);
    b.Word(bare, "EventType", GFF32::TypeINT, 7);
    b.List(bare, "ObjectList", {first}); // the spelling that the templates do not use
    V32File file(b.Write());

    CResStruct s;
    ASSERT_TRUE(file.gff->GetStruct(&s, file.Top(), "Entry"));
    ScriptEventList listeners;
    EXPECT_EQ(listeners.Load(*file.gff, s), 1);
    EXPECT_EQ(listeners.GetEventType(), 1001);
    EXPECT_EQ(std::vector<uint32_t>(listeners.GetObjects().begin(), listeners.GetObjects().end()),
              (std::vector<uint32_t>{30, 0xFFFFFFFFu}));

    ASSERT_TRUE(file.gff->GetStruct(&s, file.Top(), "Bare"));
    ScriptEventList bareList;
    // The result is still 1 although no listeners were found, so it does not tell whether the list
    // was there. The empty object list shows that.
    EXPECT_EQ(bareList.Load(*file.gff, s), 1);
    EXPECT_EQ(bareList.GetEventType(), 7);
    EXPECT_TRUE(bareList.GetObjects().IsEmpty());
}

namespace
{
// A template with listeners and an event with parameters, in the labels the fuzz target reads.
std::vector<uint8_t> TemplateWithListenersAndParameters()
{
    Gff32Test::Builder b;
    b.Word(0, "EventType", GFF32::TypeINT, 14);
    b.Word(0, "Creator", GFF32::TypeDWORD, 2);
    const uint32_t dataArray = b.StructField(0, "DataArray", 0);
    const uint32_t i = b.AddStruct(13364);
    b.Word(i, "Value", GFF32::TypeINT, 3);
    const uint32_t s = b.AddStruct(13364);
    b.String(s, "Value", "param");
    const uint32_t v = b.AddStruct(13364);
    // Only "x" is given, as the bits of 1.0f; "y" and "z" are left out of the struct.
    b.Word(v, "x", GFF32::TypeFLOAT, 0x3F800000u);
    b.List(dataArray, "IntList", {i});
    b.List(dataArray, "StringList", {s});
    // A list stores struct indices, so naming `v` twice gives two elements that share one struct.
    b.List(dataArray, "VectorList", {v, v});
    const uint32_t listener = b.AddStruct(0);
    b.Word(listener, "ObjectId", GFF32::TypeINT, 5);
    const uint32_t entry = b.AddStruct(0);
    b.Word(entry, "EventType", GFF32::TypeINT, 1001);
    b.List(entry, "OjbectList", {listener});
    b.List(0, "EventListeners", {entry});
    return b.Write();
}

// Returns void because the ASSERT macros need that. The folder has to exist already, since opening
// a stream does not create it, and binary mode keeps the bytes from being changed by newline
// translation.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}
}

// Regenerates the seeds of fuzz/corpus/ScriptData from the writers above when
// QM_SCRIPTDATA_SEEDS names a folder.
TEST(ScriptDataSeeds, WriteTheFuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_SCRIPTDATA_SEEDS");
    // Skipping leaves the test at once, so an ordinary run writes no files.
    if (!folder)
        GTEST_SKIP() << "QM_SCRIPTDATA_SEEDS not set";
    const std::string dir(folder);
    WriteFile(dir + "/template.utc", TemplateOfEveryType(5));
    WriteFile(dir + "/listeners.utc", TemplateWithListenersAndParameters());

    for (const bool typedList : {false, true})
    {
        ScriptVarTable table;
        table.SetInt(Name(u"Counter"), 6, true, true);
        table.SetFloat(Name(u"Speed"), 2.5f, true, true);
        table.SetString(Name(u"Greeting"), YDString(u"bye"), true, true);
        table.SetObject(Name(u"Owner"), 0x7F000005u, true, true);
        table.SetResource(Name(u"Model"), YDString(u"other.mdl"), true, true);
        V4Save save(typedList);
        table.WriteV4(save.Root());
        CScriptEvent event;
        event.SetEventType(34);
        event.SetScriptName(YDString(u"on_delay"));
        event.SetResource(0, YDString(u"first.res"));
        event.SetInt(0, 1);
        event.SetBool(0, 300);
        event.SetString(1, YDString(u"text"));
        event.SetVector(0, Math::Vector3f(1, 2, 3));
        event.AppendQuaternion(Math::Quaternion(0, 0, 0, 1));
        event.SaveToGff(save.Event());
        // The cast picks the CDataArrays part of the event, so the same parameters also fill the
        // root's separate record. Each seed then has content in the variable list and in both
        // embedded structs.
        static_cast<const CDataArrays&>(event).SaveToGffV4(save.Data());
        WriteFile(dir + (typedList ? "/typedlist.gff" : "/save.gff"), save.Bytes());
    }
}

TEST(ScriptDataV32Test, ListsWhoseCountOutrunsTheFileEndAtTheLastReadableElement)
{
    Gff32Test::Builder b;
    // This one struct carries the fields of a parameter, a listener and a variable, so all three
    // lists below can point to it and each loader finds what it needs.
    const uint32_t value = b.AddStruct(13364);
    b.Word(value, "Value", GFF32::TypeINT, 8);
    b.Word(value, "ObjectId", GFF32::TypeINT, 9);
    b.String(value, "Name", "Counter");
    b.Word(value, "Type", GFF32::TypeBYTE, SCRIPTVAR_INT);
    const uint32_t dataArray = b.StructField(0, "DataArray", 0);
    b.List(dataArray, "IntList", {value});
    b.List(0, "VarTable", {value});
    b.List(0, "OjbectList", {value});
    std::vector<uint8_t> bytes = b.Write();
    // Each list claims billions of elements; the file holds one.
    const size_t lists = Gff32Test::TableOffset(bytes, GFF32::ListIndices);
    // A list is a count word followed by its indices, so three lists of one element take 3 * 8 =
    // 24 bytes and the counts sit at offsets 0, 8 and 16. Adding a list or an element above means
    // changing this range.
    for (size_t at = lists; at < lists + 24; at += 8)
        Gff32Test::Set32(bytes, at, 0xFFFFFFF0u);
    V32File file(bytes);

    CDataArrays record;
    record.LoadFromGffV32(*file.gff, file.Top());
    ASSERT_NE(record.GetIntList(), nullptr);
    // Loading has to stop at the first element that cannot be resolved, not trust the count. In
    // the first list the word after the single index is the next list's count, now 0xFFFFFFF0,
    // which names no struct, so the size ends at 1.
    EXPECT_EQ(record.GetIntList()->Size(), 1);
    EXPECT_EQ(record.GetInt(0), 8);

    ScriptVarTable table;
    table.LoadFromTemplate(*file.gff, file.Top(), true, false);
    EXPECT_EQ(table.GetVariables(SCRIPTVAR_INT).Size(), 1);
    EXPECT_EQ(table.GetInt(Name(u"Counter")), 8);

    ScriptEventList listeners;
    listeners.Load(*file.gff, file.Top());
    EXPECT_EQ(listeners.GetObjects().Size(), 1);
}
