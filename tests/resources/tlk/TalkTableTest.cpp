/*
 * Checks talk table lookup at two levels: LoadedTalkTable over bytes in memory, and CTlkTable,
 * which loads tables by name through the resource manager. The first tests build slot layouts with
 * the helpers of TlkTestFiles.h, some of them layouts that Place would not produce, and probe them
 * directly. The fixture then writes small tables into a scratch folder and adds it as a source,
 * and its tests load, unload and clone sets of them. The locale query is process-wide state, so
 * TearDown sets it back to null.
 */
#include "TlkTestFiles.h"
#include "tests/resources/manager/ResourceTestSupport.h"

#include "resources/manager/Resource.h"
#include "resources/tlk/CTlkTable.h"
#include "resources/tlk/LoadedTalkTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace TlkTest;
using YDBase::YDString;

namespace
{
// Each id gets a text of its own, so a lookup that ends at a wrong slot shows as a wrong text.
// TextOf(12) is "text 12".
std::u16string TextOf(uint32_t id)
{
    std::u16string text = u"text ";
    for (const char c : std::to_string(id))
        text += static_cast<char16_t>(c);
    return text;
}

// Ids whose first slot is the last one, so that their chain wraps to slot 0.
std::vector<uint32_t> IdsHashingTo(uint32_t slot, uint32_t slotCount, size_t count, uint32_t from)
{
    std::vector<uint32_t> ids;
    // The loop ends only when count ids are found, so slot must be below slotCount. The ids come
    // out rising and without duplicates.
    for (uint32_t id = from; ids.size() < count; ++id)
        if (LoadedTalkTable::HashStringId(id) % slotCount == slot)
            ids.push_back(id);
    return ids;
}
}

TEST(LoadedTalkTableTest, TwentyThousandIdsAtAHighLoadFactorAreAllFound)
{
    // 20000 of 20500 slots get filled, about 98 percent, so chains grow long while 500 empty slots
    // remain to end a miss.
    const uint32_t slotCount = 20500;
    std::vector<std::pair<uint32_t, std::u16string>> strings;
    // These six go in first, while the table is empty: the first takes slot 20499, the second
    // wraps to slot 0 and the rest take slots 1 to 4. Starting at 5000000 keeps them clear of the
    // ids added below, which end at 59979.
    const std::vector<uint32_t> wrapping = IdsHashingTo(slotCount - 1, slotCount, 6, 5000000);
    for (const uint32_t id : wrapping)
        strings.push_back({id, TextOf(id)});
    for (uint32_t id = 0; strings.size() < 20000; id += 3)
        strings.push_back({id, TextOf(id)});
    const std::vector<Slot> slots = Place(strings, slotCount);
    ASSERT_EQ(slots[0].id, wrapping[1]) << "the chain of the last slot wraps to slot 0";
    const std::vector<uint8_t> bytes = WriteSlots(slots);
    const LoadedTalkTable table(bytes.data(), bytes.size(), u"core");
    ASSERT_EQ(table.GetSlotCount(), slotCount);

    YDString text;
    for (const auto& [id, expected] : strings)
    {
        ASSERT_TRUE(table.Find(id, text)) << id;
        ASSERT_EQ(std::u16string(text.c_str()), expected) << id;
    }
    // The ids 1, 4, 7 and so on are not multiples of 3 and lie below 5000000, so none was stored.
    // A miss must leave the output text as it was, which the check after the loop sees.
    text = u"unchanged";
    for (uint32_t id = 1; id < 3000; id += 3)
        EXPECT_FALSE(table.Find(id, text)) << id;
    EXPECT_EQ(text, u"unchanged");
}

TEST(LoadedTalkTableTest, ProbesStopAtAnEmptySlotOrAfterAFullCircle)
{
    // Every slot taken by other ids: the probe visits each once and reports the id absent.
    std::vector<Slot> full;
    for (uint32_t i = 0; i < 7; ++i)
        full.push_back({100 + i, u"x"});
    const std::vector<uint8_t> fullBytes = WriteSlots(full);
    YDString text;
    EXPECT_FALSE(LoadedTalkTable(fullBytes.data(), fullBytes.size(), u"t").Find(5, text));
    // The slots were filled by index and not by hash, so 104 may lie away from its first slot.
    // With no empty slot to stop at, the circle still reaches it.
    EXPECT_TRUE(LoadedTalkTable(fullBytes.data(), fullBytes.size(), u"t").Find(104, text));

    // An id placed after an empty slot on its chain is not found: the empty slot ends the search.
    const uint32_t n = 5;
    const uint32_t id = 77;
    std::vector<Slot> gap(n);
    // The id's own first slot stays empty and the entry sits one further, a layout Place never
    // writes. The modulo wraps the index: a first slot of 4 puts the entry in slot 0.
    gap[(LoadedTalkTable::HashStringId(id) + 1) % n] = {id, u"beyond the gap"};
    const std::vector<uint8_t> gapBytes = WriteSlots(gap);
    EXPECT_FALSE(LoadedTalkTable(gapBytes.data(), gapBytes.size(), u"t").Find(id, text));

    // No slots, or no slot list at all, answers nothing.
    const std::vector<uint8_t> empty = WriteSlots({});
    // WriteSlots allocates no list for an empty vector, so this file has a root whose list field
    // was never set.
    EXPECT_FALSE(LoadedTalkTable(empty.data(), empty.size(), u"t").Find(0, text));
    EXPECT_FALSE(LoadedTalkTable(nullptr, 0, u"t").Find(0, text));
}

TEST(LoadedTalkTableTest, ACutEmptyOrForeignTableSaysWhyItIsNoWholeTable)
{
    const std::vector<uint8_t> whole = Write({{1, u"one"}, {2, u"two"}, {3, u"three"}}, 7);
    // Passes just the first size bytes of the same buffer, so a cut file needs no second one.
    // GetDamage returns null for a whole table; the lambda turns that into a word so that the
    // results compare as strings.
    const auto damage = [&whole](size_t size) {
        const char* why = LoadedTalkTable(size ? whole.data() : nullptr, size, u"t").GetDamage();
        return std::string(why ? why : "whole");
    };
    EXPECT_EQ(damage(whole.size()), "whole");
    EXPECT_EQ(damage(whole.size() - 1), "a text runs past the end of the file")
        << "the last text, which ends the file, is cut by one byte";
    // These cuts must give some reason, but which one is left open.
    for (const size_t size : {size_t(0), size_t(20), whole.size() / 2})
        EXPECT_NE(damage(size), "whole") << size;
    const std::vector<uint8_t> noSlots = WriteSlots({});
    EXPECT_EQ(LoadedTalkTable(noSlots.data(), noSlots.size(), u"t").GetDamage(), nullptr) << "empty, not damaged";
}

// The tables overlap on purpose: id 3 is in core and mod, id 2 in both the plain and the female
// core, and id 1 in the English and German core and in notext.
class TalkTableTest : public ResManTest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        const YDString data = ResManTest::MapCategory(scratch, "data", "data");
        scratch.Write("data/core_en-us.tlk", AsString(Write({{1, u"one"}, {2, u"two"}, {3, u"three"}}, 7)));
        scratch.Write("data/core_en-us_f.tlk", AsString(Write({{2, u"two (f)"}}, 3)));
        scratch.Write("data/core_de-de.tlk", AsString(Write({{1, u"eins"}}, 3)));
        scratch.Write("data/mod_en-us.tlk", AsString(Write({{3, u"mod three"}, {4, u"four"}}, 5)));
        // The false leaves the text field out of the slot definition, so id 1 is present here but
        // has no text at all.
        scratch.Write("data/notext_en-us.tlk", AsString(WriteSlots(Place({{1, u""}}, 3), false)));
        scratch.Write("data/camp01.tlk", AsString(Write({{9, u"from the archive"}}, 3)));
        ASSERT_TRUE(Add(data, YDResMan::SourceKindFolder, 1));
    }
    void TearDown() override
    {
        // The query is static and would outlive the test; the other tests set none and expect the
        // English tables.
        CTlkTable::SetLocaleQuery(nullptr);
        ManagerTest::TearDown();
    }

    static YDString Get(const CTlkTable& tables, uint32_t id)
    {
        // The dash marks a miss, so that it differs from a text that was found but is empty.
        YDString text = u"-";
        tables.GetString(id, text);
        return text;
    }

    ResManTest::ScratchFolder scratch;
};

TEST_F(TalkTableTest, MissingLanguagesFallBackToEnglishAndFemaleVariantsFollowTheGender)
{
    CTlkTable::SetLocaleQuery([] { return YDString(u"fr-fr"); });
    CTlkTable tables;
    ASSERT_TRUE(tables.Load(u"core"));
    // One Load adds two entries, the plain table first and then its _f variant.
    ASSERT_EQ(tables.GetEntryCount(), 2);
    EXPECT_FALSE(tables.GetEntry(0)->female);
    EXPECT_TRUE(tables.GetEntry(1)->female);
    EXPECT_EQ(Get(tables, 1), u"one");
    EXPECT_EQ(Get(tables, 2), u"two");
    tables.SetPreferredGender(true);
    EXPECT_EQ(Get(tables, 2), u"two (f)");
    // The female table holds only id 2, so this lookup goes on to the plain one.
    EXPECT_EQ(Get(tables, 3), u"three");
    tables.SetPreferredGender(false);
    EXPECT_EQ(Get(tables, 2), u"two");

    CTlkTable::SetLocaleQuery([] { return YDString(u"de-de"); });
    CTlkTable german;
    ASSERT_TRUE(german.Load(u"core"));
    EXPECT_EQ(german.GetEntryCount(), 1) << "no German female variant";
    EXPECT_EQ(Get(german, 1), u"eins");
    // A failed Load leaves the entries already there in place.
    EXPECT_FALSE(german.Load(u"nothing"));
    EXPECT_EQ(german.GetEntryCount(), 1);
}

TEST_F(TalkTableTest, TheFirstTableHoldingAnIdAnswersAndUnloadingIsByExactName)
{
    CTlkTable tables;
    // Tables are asked in the order they were loaded. With notext first, its id 1 is met before
    // core's; with core before mod, id 3 reads "three" and not "mod three".
    ASSERT_TRUE(tables.Load(u"notext"));
    ASSERT_TRUE(tables.Load(u"core"));
    ASSERT_TRUE(tables.Load(u"mod"));
    EXPECT_EQ(Get(tables, 1), u"one") << "a slot without text passes the lookup on";
    EXPECT_EQ(Get(tables, 3), u"three");
    EXPECT_EQ(Get(tables, 4), u"four");
    // Empty slots carry this value as their id, for example four of the seven in core, so
    // comparing ids alone would hit one of them.
    EXPECT_EQ(Get(tables, 0xFFFFFFFFu), u"-") << "the empty-slot mark is no string id";
    EXPECT_FALSE(tables.GetString(0xFFFFFFFFu, *std::make_unique<YDString>()));

    std::unique_ptr<CTlkTable> copy(tables.Clone());
    // The call returns true even though no entry matched, so only the lookup that follows shows
    // whether core is still loaded.
    EXPECT_TRUE(tables.UnloadByName(u"CORE"));
    EXPECT_EQ(Get(tables, 3), u"three") << "names compare exactly";
    EXPECT_TRUE(tables.UnloadByName(u"core"));
    EXPECT_EQ(Get(tables, 3), u"mod three");
    EXPECT_EQ(Get(tables, 2), u"-");
    EXPECT_EQ(Get(*copy, 2), u"two") << "the clone keeps its own entries";
}

TEST_F(TalkTableTest, ChoosingTheGenderAgainKeepsTheLookupOrderOfEachKind)
{
    scratch.Write("data/mod_en-us_f.tlk", AsString(Write({{2, u"mod two (f)"}}, 3)));
    CTlkTable tables;
    ASSERT_TRUE(tables.Load(u"core"));
    ASSERT_TRUE(tables.Load(u"mod"));
    // A switch that reversed the tables of one kind would pass in some rounds and fail in others,
    // so a single round would not be enough.
    for (int round = 0; round < 3; ++round)
    {
        tables.SetPreferredGender(true);
        EXPECT_EQ(Get(tables, 2), u"two (f)") << "the core's female text before the module's, round " << round;
        tables.SetPreferredGender(false);
        EXPECT_EQ(Get(tables, 3), u"three") << "the core before the module, round " << round;
    }
}

TEST_F(TalkTableTest, ArchiveTablesHoldAReferenceUntilTheArchiveUnloads)
{
    // The test's own handle keeps the entry at hand, so its reference count can be read before,
    // during and after the load.
    YDResMan::ResourceHandle probe = YDResMan::RequestResourceAndWait(u"camp01.tlk", 3);
    ASSERT_FALSE(probe.IsEmpty());
    const uint32_t before = probe.GetEntry()->GetRefCount();

    CTlkTable tables;
    EXPECT_TRUE(tables.OnRimLoaded(u"camp01"));
    ASSERT_EQ(tables.GetEntryCount(), 1);
    EXPECT_EQ(probe.GetEntry()->GetRefCount(), before + 1);
    EXPECT_EQ(Get(tables, 9), u"from the archive");

    // Finding no table is not a failure: the call still returns true.
    EXPECT_TRUE(tables.OnRimLoaded(u"nothing_here"));
    EXPECT_EQ(tables.GetEntryCount(), 1) << "an archive without a talk table adds nothing";

    EXPECT_TRUE(tables.OnRimUnloaded(u"camp01"));
    EXPECT_EQ(tables.GetEntryCount(), 0);
    EXPECT_EQ(probe.GetEntry()->GetRefCount(), before);
}
