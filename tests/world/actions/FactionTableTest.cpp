// The faction table: hostility stored once per pair, the creatures of the player's area told of
// real changes only, the group override rule, the module's group list (also out of order and with
// repeated groups) and the save's "GMG1" list through a real GFF V4.0 document.

#include "tests/client/GameLayerFixture.h"

#include "client/CCPlayer.h"
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/world/objects/ObjectTransformFakes.h"
#include "world/actions/FactionTable.h"
#include "world/areas/CCArea.h"
#include "world/items/ItemSaveValues.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Writes down every re-judging it is asked for, as "group-of-self:other-group".
struct Judge final : CCCreature
{
    // Tests pass this object to areas and to the table by GetId(), so a Judge must outlive each
    // use of its id.
    explicit Judge(int32_t group) : CCCreature(InvalidObjectId) { SetGroupId(group); }
    void RequeueGroupPerception(int32_t group) override
    {
        // The creature's own group comes first: one of group 2 asked to re-judge group 7 notes
        // "2:7". The base version is not called, so a test sees the request without its effects.
        told.push_back(std::to_string(GetGroupId()) + ":" + std::to_string(group));
    }
    // Grows in call order and is not cleared between steps, so an expectation covers everything
    // since construction.
    std::vector<std::string> told;
};

using Groups = std::vector<std::pair<int32_t, std::vector<int32_t>>>;

// Copies the table in its own order, so comparing the result checks the order of groups and
// hostile entries as well as their presence. A pair shows only under the group that stores it: 7
// against 2 gives {7, {2}} and nothing under 2.
Groups Contents(const FactionTable& table)
{
    Groups out;
    for (const auto& group : table.GetGroups())
        out.push_back({group->GetId(), group->GetHostileGroups()});
    return out;
}

// A module description whose "GroupMasterlist" lists the groups in the given order.
std::vector<uint8_t> ModuleData(const Groups& groups)
{
    Gff32Test::Builder b;
    std::vector<uint32_t> elements;
    for (const auto& [id, hostile] : groups)
    {
        const uint32_t element = b.AddStruct(0);
        // Ids are written as unsigned words, so -1 goes out as 4294967295 and has to come back as
        // -1.
        b.Word(element, "GroupID", GFF32::TypeDWORD, static_cast<uint32_t>(id));
        std::vector<uint32_t> entries;
        for (const int32_t other : hostile)
        {
            // Entries are neither sorted nor checked for repeats, which lets a test describe a
            // disordered list. The struct is added first because the list refers to it by the
            // returned index.
            entries.push_back(b.AddStruct(0));
            b.Word(entries.back(), "GroupHostile", GFF32::TypeDWORD, static_cast<uint32_t>(other));
        }
        b.List(element, "GroupList", entries);
        elements.push_back(element);
    }
    b.List(0, "GroupMasterlist", elements);
    return b.Write("IFO ");
}

// An ASSERT here ends only this helper; the calling test goes on and fails in its later checks.
// The expected result of 1 also holds for data without a group list.
void LoadModuleData(FactionTable& table, const std::vector<uint8_t>& bytes)
{
    CResGFF gff(bytes.data(), bytes.size(), "IFO ");
    ASSERT_TRUE(gff.IsLoaded());
    CResStruct top;
    ASSERT_TRUE(gff.GetTopLevelStruct(&top));
    EXPECT_EQ(table.LoadFromGff(gff, top), 1);
}

// A module struct ("MODU") holding only the table's groups, as a GFF V4.0 file; empty on failure.
std::vector<uint8_t> SavedModuleStruct(const FactionTable& table)
{
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("MODU"));
    // Declaring the structs does not depend on the groups held, so a temporary table will do. The
    // order matters: the fields are declared in the root definition, the definition is set, the
    // schema applied, and only then is there a root struct to save into.
    FactionTable().DeclareGffStructs(root, document);
    std::vector<uint8_t> bytes;
    if (document.SetRootStructDefinition(root) != 0 || !document.ApplySchema())
        return bytes;
    GFF4Struct data = document.GetRootStruct();
    table.SaveToGff(data);
    // Whatever a failed write left behind is dropped, because callers take an empty vector as the
    // sign of failure.
    if (!document.Serialize(bytes))
        bytes.clear();
    return bytes;
}

class Factions : public GameLayerTest::GameLayer
{
protected:
    void TearDown() override
    {
        // A test may have made a local creature the player's. It is destroyed when the test body
        // ends, so the id is taken back before the base fixture shuts down.
        if (CCPlayer* player = app->GetPlayer())
            player->SetPlayerObjectId(InvalidObjectId);
        GameLayer::TearDown();
    }
};
}

TEST_F(Factions, HostilityIsOnePairEitherWayRound)
{
    FactionTable table;
    EXPECT_EQ(Contents(table), (Groups{{0, {}}})) << "a new table holds group 0 alone";

    EXPECT_EQ(table.SetHostility(3, 3, 1), 0) << "a group is never made hostile to itself";
    EXPECT_EQ(table.GetGroupHostility(3, 3), 0);
    // The result tells whether the relation changed, not whether the groups are hostile: 1 for a
    // real change, 0 when nothing was altered.
    EXPECT_EQ(table.SetHostility(7, 2, 1), 1);
    EXPECT_EQ(Contents(table), (Groups{{0, {}}, {7, {2}}})) << "the larger group keeps the pair and is made";
    EXPECT_EQ(table.GetGroupHostility(2, 7), 1);
    EXPECT_EQ(table.GetGroupHostility(7, 2), 1);
    EXPECT_EQ(table.SetHostility(2, 7, 1), 0) << "already so";
    EXPECT_EQ(table.SetHostility(2, 7, 5), 1) << "anything but 1 means not hostile";
    EXPECT_EQ(table.GetGroupHostility(2, 7), 0);
    EXPECT_EQ(table.SetHostility(2, 7, 0), 0);

    // Ids order as unsigned values: -1 is the largest group.
    EXPECT_EQ(table.SetHostility(5, -1, 1), 1);
    // As an unsigned value -1 is 4294967295, larger than 5, so group -1 is made and keeps the
    // pair. Group 5 is never created, yet the question finds the pair from either side.
    ASSERT_NE(table.FindGroup(-1), nullptr);
    EXPECT_TRUE(table.FindGroup(-1)->IsHostileTo(5));
    EXPECT_EQ(table.GetGroups().back()->GetId(), -1);
    EXPECT_EQ(table.GetGroupHostility(-1, 5), 1);
    EXPECT_EQ(table.FindGroup(5), nullptr);

    // Clearing removes group 0 too, so a cleared table differs from a new one.
    table.Clear();
    EXPECT_EQ(table.GetGroupCount(), 0);
    EXPECT_EQ(table.GetGroupHostility(5, -1), 0) << "absent groups are not hostile";
}

TEST_F(Factions, OnlyARealChangeTellsTheCreaturesOfThePlayersArea)
{
    CCArea area(u"field", InvalidObjectId);
    CCArea elsewhere(u"road", InvalidObjectId);
    Judge hero(0);
    Judge wolf(2);
    Judge bandit(7);
    Judge farmer(9);
    Judge distant(7);
    for (Judge* creature : {&hero, &wolf, &bandit, &farmer})
    {
        creature->SetAreaId(area.GetId());
        area.AddObject(creature->GetId(), false);
    }
    // Shares group 7 with the bandit, so only its area can keep it from being told.
    distant.SetAreaId(elsewhere.GetId());
    elsewhere.AddObject(distant.GetId(), false);
    // A placeable of the wolf's group stands among the area's objects, so telling the creatures
    // has to get past an object that is none.
    ObjectFakes::Placed chest;
    chest.SetGroupId(2);
    area.AddObject(chest.GetId(), false);

    FactionTable table;
    table.SetHostility(7, 2, 1);
    EXPECT_TRUE(wolf.told.empty()) << "without a player creature nobody is told";

    app->GetPlayer()->SetPlayerObjectId(hero.GetId());
    // Of these five calls two change something: the first ends the hostility left from above, the
    // fourth restores it. The second and fifth repeat the current state and the third names one
    // group twice. Hence two entries for each side.
    table.SetHostility(2, 7, 0);
    table.SetHostility(2, 7, 0);
    table.SetHostility(7, 7, 1);
    table.SetHostility(2, 7, 1);
    table.SetHostility(7, 2, 1);
    EXPECT_EQ(wolf.told, (std::vector<std::string>{"2:7", "2:7"}));
    EXPECT_EQ(bandit.told, (std::vector<std::string>{"7:2", "7:2"}));
    EXPECT_TRUE(farmer.told.empty());
    EXPECT_TRUE(hero.told.empty());
    EXPECT_TRUE(distant.told.empty()) << "only the player's area";
}

TEST_F(Factions, AGroupOverrideLetsTheForcedFlagsDecide)
{
    FactionTable table;
    table.SetHostility(1, 2, 1);
    struct Case
    {
        // The expected answer must hold with the objects swapped, so a row need not be listed
        // again the other way round.
        int32_t group1, group2;
        bool overridden1, forced1, overridden2, forced2;
        int32_t hostile;
        const char* what;
    };
    const std::vector<Case> cases = {
        {1, 2, false, false, false, false, 1, "the table: hostile groups"},
        {1, 3, false, false, false, false, 0, "the table: groups at peace"},
        {1, 2, true, false, false, false, 0, "an override without force calms hostile groups"},
        {1, 2, false, false, true, false, 0, "either object's override counts"},
        {1, 3, true, true, false, false, 1, "a forced override makes peaceful groups hostile"},
        {1, 3, false, false, true, true, 1, "either object's force counts"},
        {1, 3, false, true, false, false, 0, "force without the override is ignored"},
        {1, 1, true, true, false, false, 0, "one group: the table decides"},
    };
    for (const Case& c : cases)
    {
        // Fresh creatures for each row, so no override flag carries over from the row before.
        Judge first(c.group1);
        Judge second(c.group2);
        first.SetGroupOverride(c.overridden1, c.forced1);
        second.SetGroupOverride(c.overridden2, c.forced2);
        EXPECT_EQ(table.AreHostile(&first, &second), c.hostile) << c.what;
        EXPECT_EQ(table.AreHostile(&second, &first), c.hostile) << c.what << ", either way round";
        EXPECT_EQ(table.AreCreaturesHostile(first.GetId(), second.GetId()), c.hostile) << c.what;
    }
    EXPECT_EQ(table.AreHostile(nullptr, nullptr), 0);

    Judge soldier(2);
    ObjectFakes::Placed gate;
    gate.SetGroupId(1);
    // The table holds 1 and 2 as hostile, so the 0 comes from the gate's kind alone. Asked as a
    // group against an object, the same pair gives 1 below.
    EXPECT_EQ(table.AreCreaturesHostile(soldier.GetId(), gate.GetId()), 0) << "a placeable is no creature";
    EXPECT_EQ(table.AreCreaturesHostile(soldier.GetId(), InvalidObjectId), 0);

    // A group against an object.
    EXPECT_EQ(table.IsGroupHostileToObject(2, gate.GetId()), 1);
    EXPECT_EQ(table.IsGroupHostileToObject(1, gate.GetId()), 0) << "its own group";
    EXPECT_EQ(table.IsGroupHostileToObject(2, InvalidObjectId), 0);
    gate.SetGroupOverride(true, false);
    EXPECT_EQ(table.IsGroupHostileToObject(2, gate.GetId()), 0);
    gate.SetGroupOverride(true, true);
    // Groups 3 and 1 have no pair in the table; the 1 comes entirely from the gate's forced
    // override.
    EXPECT_EQ(table.IsGroupHostileToObject(3, gate.GetId()), 1);
}

TEST_F(Factions, TheModulesGroupsInAnyOrder)
{
    FactionTable table;
    // Gives the table content that a new one lacks, so keeping it can be told from resetting it.
    table.SetHostility(1, 2, 1);
    Gff32Test::Builder none;
    none.String(0, "Mod_Tag", "plain");
    LoadModuleData(table, none.Write("IFO "));
    EXPECT_EQ(Contents(table), (Groups{{0, {}}, {2, {1}}})) << "data without a group list keeps the table";

    const Groups sorted = {{0, {}}, {2, {}}, {5, {1, 3}}, {9, {5}}, {12, {12}}};
    // Loading replaces the content: the hostility of 2 towards 1 set above is gone, as the list
    // gives group 2 no entries.
    LoadModuleData(table, ModuleData(sorted));
    EXPECT_EQ(Contents(table), sorted);

    // Out of order, a group listed twice, hostile entries out of order and repeated: the same table.
    FactionTable shuffled;
    // The two entries for group 5 merge: {3} and {1, 3, 3} become {1, 3}.
    LoadModuleData(shuffled, ModuleData({{9, {5}}, {5, {3}}, {12, {12}}, {0, {}}, {2, {}}, {5, {1, 3, 3}}}));
    EXPECT_EQ(Contents(shuffled), sorted);
    // Groups 1 and 3 are not in the list themselves. The pair is still found, since the larger
    // group, 5, holds it.
    EXPECT_EQ(shuffled.GetGroupHostility(3, 5), 1);
    EXPECT_EQ(shuffled.GetGroupHostility(1, 5), 1);
    EXPECT_EQ(shuffled.GetGroupHostility(9, 5), 1);
    EXPECT_EQ(shuffled.GetGroupHostility(2, 9), 0);

    // A group the data lists as hostile to itself makes two of its members hostile.
    Judge a(12);
    Judge b(12);
    EXPECT_EQ(shuffled.AreCreaturesHostile(a.GetId(), b.GetId()), 1);
    EXPECT_EQ(shuffled.GetGroupHostility(12, 12), 0) << "the group question still answers 0 for one group";
}

TEST_F(Factions, TheSavesGroupListThroughAGffDocument)
{
    FactionTable table;
    table.SetHostility(4, 1, 1);
    table.SetHostility(4, 3, 1);
    table.SetHostility(-1, 4, 1);
    // A group without hostile entries, so an empty list makes the round trip too.
    table.AddGroup(8);

    const std::vector<uint8_t> bytes = SavedModuleStruct(table);
    ASSERT_FALSE(bytes.empty());

    GFF4Document read;
    ASSERT_TRUE(read.Load(bytes.data(), bytes.size()));
    const GFF4Struct saved = read.GetRootStruct();
    ASSERT_TRUE(saved.HasField(FactionTable::GroupListField));
    // Groups 0, 4, 8 and -1; the smaller partners 1 and 3 were never made groups.
    EXPECT_EQ(saved.GetList(FactionTable::GroupListField).GetCount(), 4u);
    FactionTable restored;
    restored.Clear();
    // Group 77 is not in the save, so the comparison below fails if loading adds to the old
    // content instead of replacing it.
    restored.AddGroup(77);
    restored.LoadFromSave(saved);
    EXPECT_EQ(Contents(restored), Contents(table));
    EXPECT_EQ(restored.GetGroupHostility(1, 4), 1);
    EXPECT_EQ(restored.GetGroupHostility(4, -1), 1);

    // A struct without the field leaves the table as it was.
    GFF4Document other;
    // The same kind of root struct, but without the table's declarations, so the group list field
    // does not exist in it.
    ASSERT_EQ(other.SetRootStructDefinition(GFF4StructDefinition(YDBase::FourCC("MODU"))), 0);
    ASSERT_TRUE(other.ApplySchema());
    restored.LoadFromSave(other.GetRootStruct());
    EXPECT_EQ(Contents(restored), Contents(table));
}

TEST_F(Factions, ASavedListOutOfOrderGivesTheSortedTable)
{
    // As a damaged or edited save could hold it: 9, then 2, then 9 again.
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("MODU"));
    FactionTable().DeclareGffStructs(root, document);
    ASSERT_EQ(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4List list = document.GetRootStruct().GetList(FactionTable::GroupListField);
    const Groups written = {{9, {4}}, {2, {}}, {9, {3, 2}}};
    // The list is sized first, since its elements are then filled in place by index.
    ASSERT_TRUE(list.Resize(static_cast<uint32_t>(written.size())));
    for (uint32_t i = 0; i < written.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(i);
        element.SetUInt32Field(FactionTable::GroupIdField, static_cast<uint32_t>(written[i].first));
        ASSERT_TRUE(ItemSaveValues::WriteIntList(element, FactionTable::HostileListField, written[i].second, GFF4::UInt32));
    }
    FactionTable restored;
    restored.LoadFromSave(document.GetRootStruct());
    // The two entries for 9 merge, {4} and {3, 2} giving {2, 3, 4}. The new table's group 0 is
    // gone because the list does not name it.
    EXPECT_EQ(Contents(restored), (Groups{{2, {}}, {9, {2, 3, 4}}}));
    EXPECT_EQ(restored.GetGroupHostility(3, 9), 1);
}

// The seeds of the fuzz target fuzz/FactionGroups.cpp, written into $QM_FACTIONGROUPS_SEEDS.
TEST_F(Factions, FuzzSeedsWhenAsked)
{
    // Without the variable the test skips itself, so an ordinary run writes no files.
    const char* folder = std::getenv("QM_FACTIONGROUPS_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_FACTIONGROUPS_SEEDS not set";
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        // The folder must already exist, as a file stream creates files but no directories.
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    write("sorted.ifo", ModuleData({{0, {}}, {20, {}}, {21, {20}}}));
    write("unsorted-repeated.ifo", ModuleData({{9, {5}}, {5, {3}}, {12, {12}}, {0, {}}, {5, {1, 3, 3}}, {-1, {7, -2}}}));
    Gff32Test::Builder none;
    none.String(0, "Mod_Tag", "plain");
    write("no-masterlist.ifo", none.Write("IFO "));
    std::vector<uint8_t> cut = ModuleData({{4, {1, 2}}, {7, {4}}});
    // Only the end is cut off, so a reader gets through an intact beginning before the data runs
    // out.
    cut.resize(cut.size() - 9);
    write("truncated.ifo", cut);

    FactionTable table;
    table.SetHostility(4, 1, 1);
    table.SetHostility(-1, 4, 1);
    std::vector<uint8_t> bytes = SavedModuleStruct(table);
    ASSERT_FALSE(bytes.empty());
    write("module-struct.gff", bytes);
    // The same buffer is shortened for the last seed, so the whole file has to be written before
    // this.
    bytes.resize(bytes.size() - 6);
    write("module-struct-cut.gff", bytes);
}
