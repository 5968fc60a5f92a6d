// The ability set's quickbar: free-slot search, clearing slots, and the "CPS1" save form with its
// "CQS1" entries written and read back into a fresh set.

#include "ObjectTransformFakes.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "messages/smartdata/MemberNames.h"
#include "world/objects/AbilityCooldown.h"
#include "world/objects/AbilitySet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace AbilitySetTestLocal
{
namespace
{
const YDBase::YDString NoTag;

// Holds a document whose root struct already carries the fields AbilitySet saves. Structs from
// Root() write through to this document, so fetch Root() again after Reload, which destroys the
// old one.
struct SaveDocument
{
    std::unique_ptr<GFF4Document> doc = std::make_unique<GFF4Document>();

    // The fields must be declared on the definition before it becomes the root, and the schema
    // applied before any field is written. The checks are EXPECT because ASSERT returns from its
    // function, which a constructor does not allow.
    SaveDocument()
    {
        doc->SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
        GFF4StructDefinition root(AbilitySet::SaveStructType);
        AbilitySet::DeclareFields(root, *doc);
        EXPECT_GE(doc->SetRootStructDefinition(root), 0);
        EXPECT_TRUE(doc->ApplySchema());
    }
    GFF4Struct Root() const { return doc->GetRootStruct(); }
    void Reload()
    {
        std::vector<uint8_t> bytes;
        // The bytes are taken before the old document is replaced. A failed ASSERT leaves only
        // this helper; the calling test runs on.
        ASSERT_TRUE(doc->Serialize(bytes));
        doc = std::make_unique<GFF4Document>();
        ASSERT_TRUE(doc->Load(bytes.data(), bytes.size()));
    }
    // Appends an entry to slot set `set` as a damaged or hand-made save may hold it.
    void AddEntry(int32_t set, uint32_t ability, int8_t slot)
    {
        GFF4List list = Root().GetList(AbilitySet::SlotSetFields[set]);
        // The old count is the index of the new element: with one entry present, at is 1 and the
        // list grows to 2.
        const uint32_t at = list.GetCount();
        ASSERT_TRUE(list.Resize(at + 1));
        GFF4Struct element = list.GetStructElement(at);
        element.SetUInt32Field(AbilitySet::EntryAbilityField, ability);
        element.SetStringField(AbilitySet::EntryTagField, YDBase::YDString());
        element.SetStringField(AbilitySet::EntryTemplateField, YDBase::YDString());
        element.SetInt8Field(AbilitySet::EntrySlotField, slot);
    }
};

// Lists the occupied slots in iteration order; callers compare against ascending vectors, so they
// rely on that order too.
std::vector<int32_t> Slots(const AbilitySet& set, int32_t which)
{
    std::vector<int32_t> slots;
    for (const auto& [slot, entry] : set.GetSlotSet(which))
        slots.push_back(slot);
    return slots;
}
}

TEST(AbilitySet, FindFreeSlotOverTheUsedSlotsOfTheCurrentSet)
{
    struct Case
    {
        std::vector<int32_t> used;
        int32_t from;
        int32_t expected;
    };
    // The search takes the first free slot at or after `from`, but a start of 0 does not yield
    // slot 0 even when it is free: an empty set gives 1. With 0, 1 and 5 used, starting at 5 gives
    // 6.
    const Case cases[] = {
        {{}, 0, 1},      {{}, 7, 7},         {{3, 4}, 1, 1},     {{0, 1, 2}, 0, 3},
        {{0, 1, 5}, 0, 2}, {{0, 1, 5}, 3, 3}, {{0, 1, 5}, 5, 6}, {{0, 2, 3}, 0, 1},
    };
    for (const Case& c : cases)
    {
        AbilitySet set;
        for (int32_t slot : c.used)
            set.SetEntry(slot, 100u + static_cast<uint32_t>(slot), NoTag, NoTag);
        SCOPED_TRACE(c.from);
        EXPECT_EQ(set.FindFreeSlot(c.from), c.expected);
    }
}

TEST(AbilitySet, ClearingQuickSlotsAndTheQuickbar)
{
    AbilitySet set;
    EXPECT_EQ(set.GetQuickSlots().Value().Size(), AbilitySet::QuickSlotCount);
    set.SetEntry(2, 7, YDBase::YDString(u"sword"), NoTag);
    set.SetEntry(49, 8, NoTag, NoTag);
    // Slot 50 is one past the last slot filled here, so both entries must survive.
    set.ClearQuickSlot(50);
    EXPECT_EQ(Slots(set, 0), (std::vector<int32_t>{2, 49}));
    set.ClearQuickSlot(49);
    EXPECT_EQ(Slots(set, 0), (std::vector<int32_t>{2}));

    // The entry in slot 2 has a tag, yet asking with NoTag finds it by ability 7 alone, while a
    // different tag does not match.
    EXPECT_TRUE(set.IsOnQuickbar(7, NoTag));
    EXPECT_FALSE(set.IsOnQuickbar(7, YDBase::YDString(u"axe")));
    set.RemoveFromQuickbar(7, YDBase::YDString(u"sword"));
    EXPECT_FALSE(set.IsOnQuickbar(7, NoTag));
}

TEST(AbilitySet, SaveFormRoundTripsIntoAFreshSet)
{
    ObjectFakes::World world;
    AbilitySet saved;
    for (int32_t s = 0; s < AbilitySet::SlotSetCount; ++s)
    {
        // SetEntry writes to the current slot set, so the set is selected first. Slot and ability
        // vary with s (set 2 holds ability 12 in slot 2), which would expose sets being swapped on
        // load.
        saved.SetCurrentSlotSet(s);
        saved.SetEntry(s, 10u + static_cast<uint32_t>(s), YDBase::YDString(u"tag"), YDBase::YDString(u"tpl"));
        saved.SetEntry(40, 99, NoTag, NoTag);
    }
    // A fresh set starts at slot set 0, so reading back 3 proves the value came from the save.
    saved.SetCurrentSlotSet(3);
    saved.SetValue(true);
    saved.GetAutoLevelUp().SetValue(2);

    SaveDocument save;
    GFF4Struct root = save.Root();
    saved.SaveToGff(root);
    save.Reload();

    AbilitySet loaded;
    loaded.LoadFromGff(save.Root());
    EXPECT_EQ(loaded.GetCurrentSlotSet(), 3);
    EXPECT_TRUE(loaded.Value());
    EXPECT_EQ(loaded.GetAutoLevelUp().Value(), 2);
    EXPECT_TRUE(loaded.NeedsRebuild());
    for (int32_t s = 0; s < AbilitySet::SlotSetCount; ++s)
    {
        SCOPED_TRACE(s);
        // Fatal on mismatch, because the at() below needs slot s to exist.
        ASSERT_EQ(Slots(loaded, s), (std::vector<int32_t>{s, 40}));
        const AbilitySet::Entry& entry = *loaded.GetSlotSet(s).at(s);
        EXPECT_EQ(entry.abilityId, 10u + static_cast<uint32_t>(s));
        EXPECT_EQ(entry.tag, YDBase::YDString(u"tag"));
        EXPECT_EQ(entry.templateName, YDBase::YDString(u"tpl"));
    }
}

TEST(AbilitySet, LoadSkipsEmptyDuplicateAndOutOfRangeEntriesAndABadCurrentSet)
{
    SaveDocument save;
    save.AddEntry(0, 0, 1);    // no ability
    save.AddEntry(0, 5, 3);
    save.AddEntry(0, 6, 3);    // same slot: the first stays
    save.AddEntry(0, 7, 50);   // beyond the quickbar: dropped
    save.AddEntry(0, 8, -1);
    save.Root().SetUInt32Field(AbilitySet::CurrentSetField, 5);

    AbilitySet set;
    // Starting from 2 rather than the initial 0 tells "left unchanged" apart from "reset" when the
    // saved 5 is refused.
    set.SetCurrentSlotSet(2);
    set.LoadFromGff(save.Root());
    EXPECT_EQ(set.GetCurrentSlotSet(), 2) << "5 or more is ignored";
    ASSERT_EQ(Slots(set, 0), (std::vector<int32_t>{3}));
    EXPECT_EQ(set.GetSlotSet(0).at(3)->abilityId, 5u);
}

TEST(AbilitySet, ModuleNamesAreAppendedOnce)
{
    const YDBase::YDString module(u"camp");
    struct Case
    {
        const char16_t* list;
        const char16_t* expected;
    };
    // Names match whole, so "bootcamp;" does not count as containing "camp". A missing separator
    // is added before appending, but a list that already holds the name is returned as it was,
    // even without its final semicolon.
    const Case cases[] = {
        {u"", u"camp;"},
        {u"town", u"town;camp;"},
        {u"town;", u"town;camp;"},
        {u"town;camp;", u"town;camp;"},
        {u"camp", u"camp"},
        {u"bootcamp;", u"bootcamp;camp;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbilitySet::AppendModule(YDBase::YDString(c.list), module), YDBase::YDString(c.expected));
}

TEST(AbilityObjects, InitialValuesAndCooldownBinding)
{
    AbilityInstance instance;
    Ability record;
    EXPECT_EQ(instance.error.Value(), AbilityInstance::NoMessage);
    EXPECT_EQ(instance.isError.Value(), 0);
    EXPECT_EQ(record.guiType.Value(), -1);
    EXPECT_EQ(record.prereqLevel.Value(), 0);

    const uint32_t time = SmartData::MemberIdOf(u"CooldownTime");
    const uint32_t fraction = SmartData::MemberIdOf(u"CooldownPercentage");
    // Later counts are measured against this one, so the test does not depend on how many members
    // an instance has by itself.
    const int32_t plain = instance.MemberCount();
    instance.BindCooldown(nullptr);
    EXPECT_EQ(instance.MemberCount(), plain) << "unbinding without an entry removes nothing";

    AbilityCooldown cooldown;
    instance.BindCooldown(&cooldown);
    // Binding again replaces the two cooldown members instead of adding two more.
    instance.BindCooldown(&cooldown);
    EXPECT_EQ(instance.MemberCount(), plain + 2);
    // Set after binding and read through the instance, which shows the attribute is shared, not
    // copied. The cooldown is destroyed before the instance, and the test unbinds it before that.
    cooldown.RemainingTime().SetValue(4.0f);
    EXPECT_EQ(instance.GetMember(time)->AsFloat(), 4.0f) << "the entry's own attribute";
    instance.BindCooldown(nullptr);
    EXPECT_FALSE(instance.HasMember(time));
    EXPECT_FALSE(instance.HasMember(fraction));
}
}
