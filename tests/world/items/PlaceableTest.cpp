// Placeables on a test world: an area with a 20 x 20 path grid of 0.5 cells over -5..5, rules
// tables built in code, templates and walkmesh files in a scratch resource folder, and a world
// services double that records AI levels and names the player's creature.
#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "base/objects/CGameObjectArray.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/rules/G2DA.h"
#include "script/data/Gff4Values.h"
#include "resources/rules/PlaceableStateTable.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/StubAnimatedModel.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/areas/CCArea.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/IPlacementArea.h"
#include "world/areas/PartyFollowers.h"
#include "world/areas/PartyServices.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/items/CCItem.h"
#include "world/items/CCPlaceable.h"
#include "client/ILodRecycler.h"
#include "client/IGameModeController.h"
#include "world/items/CPhysicsTriggerReport.h"
#include "world/items/Inventory.h"
#include "world/items/PlaceableServices.h"
#include "world/objects/AnimatedModelFactory.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlaceableTestLocal
{
using namespace GdaTest;

// Rows of the appearance table. The number also ends the walkmesh file's name, after the model
// name and an underscore: appearance 7 with model plc_crate uses plc_crate_7.pwk, appearance 8
// with plc_door uses plc_door_8.pwk.
constexpr int32_t Crate = 7;
constexpr int32_t Door = 8;
constexpr uint32_t ModelColumn = Crc32Wide(u"modelname");

// Installs itself as the world services on construction and puts the former ones back on
// destruction, so doubles of this kind must end in the reverse order of their creation. The map
// keeps the last level set for an object id, and RemoveFromAILevels leaves it untouched.
struct RecordingWorld final : WorldObjectServices
{
    RecordingWorld() { previous = Install(this); }
    ~RecordingWorld() override { Install(previous); }
    void SetAILevel(AI::IAIObject& object, int32_t level) override { levels[object.GetAIObjectId()] = level; }
    void RemoveFromAILevels(AI::IAIObject&) override {}
    ObjectId GetPlayerCreatureId() override { return player; }
    bool GetCameraPosition(Math::Vector3f& out) override
    {
        out = camera;
        return true;
    }
    int32_t GetGameMode() override { return mode; }
    std::map<ObjectId, int32_t> levels;
    ObjectId player = InvalidObjectId;
    // Ten units above the origin, where most tests put their placeable, and so well inside the 50
    // unit limit that IsNearCamera is tested against.
    Math::Vector3f camera{0.0f, 0.0f, 10.0f};
    int32_t mode = -1;
    WorldObjectServices* previous = nullptr;
};

struct RecordingPlaceableServices final : PlaceableServices
{
    RecordingPlaceableServices() { previous = Install(this); }
    ~RecordingPlaceableServices() override { Install(previous); }
    void PlaySound(const YDBase::YDString& sound, const Math::Vector3f& point, bool positioned) override
    {
        // The name is copied into a std::string within this statement, because the narrow string
        // that c_str() points into is a temporary. Sounds stay in the order they were played,
        // which the sound test indexes.
        sounds.push_back({sound.ToNarrow().c_str(), point, positioned});
    }
    struct Sound
    {
        std::string name;
        Math::Vector3f point;
        bool positioned;
    };
    std::vector<Sound> sounds;
    PlaceableServices* previous = nullptr;
};

// One footprint grid of the walkmesh file: columns x rows cells of 0.5 centred on the placeable;
// `bytes` cell bytes (columns x rows unless a test cuts them), each `type`.
struct GridShape
{
    int32_t columns;
    int32_t rows;
    uint8_t type;
    // A negative value means "as many as columns x rows". It cannot be 0, since a test also asks
    // for a grid with no cell bytes at all.
    int32_t bytes = -1;
};

// Builds the file in memory in the order the document needs: the definitions first, then
// ApplySchema, and after that the values. The list gets one element per shape, and its index is
// the placeable state the grid belongs to.
std::vector<uint8_t> WalkmeshFile(const std::vector<GridShape>& grids)
{
    GFF4Document document;
    document.SetFileType(YDBase::FourCC("PWK "), YDBase::FourCC("V1.0"));
    GFF4StructDefinition grid(YDBase::FourCC("GRID"));
    grid.AddField(PathGrid::WidthField, GFF4::Int32);
    grid.AddField(PathGrid::HeightField, GFF4::Int32);
    grid.AddField(PathGrid::CellSizeField, GFF4::Float);
    grid.AddField(PathGrid::OriginField, GFF4::Vector3);
    grid.AddField(PathGrid::CellsField, GFF4::ListFlag | GFF4::UInt8);
    // The GRID definition must be in the document before the root is built, because its index is
    // part of the type of the root's list field.
    const int32_t gridIndex = document.AddStructDefinition(grid);
    GFF4StructDefinition root(YDBase::FourCC("PWK "));
    root.AddField(3016, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(gridIndex));
    EXPECT_GE(document.SetRootStructDefinition(root), 0);
    EXPECT_TRUE(document.ApplySchema());
    GFF4List list = document.GetRootStruct().GetList(3016);
    for (const GridShape& shape : grids)
    {
        GFF4Struct element = list.Append();
        element.SetInt32Field(PathGrid::WidthField, shape.columns);
        element.SetInt32Field(PathGrid::HeightField, shape.rows);
        element.SetFloatField(PathGrid::CellSizeField, 0.5f);
        // Puts the corner at minus half the grid's extent: a cell of 0.5 has a half of 0.25, so 4
        // x 2 cells start at (-1.0, -0.5) and reach (1.0, 0.5), centred on the placeable.
        element.SetVector3Field(PathGrid::OriginField,
                                {-0.25f * static_cast<float>(shape.columns), -0.25f * static_cast<float>(shape.rows), 0.0f});
        // The byte count is independent of the written width and height, so a test can produce a
        // file whose header and cells disagree, for instance 4 x 2 with 7 bytes.
        const uint32_t count = shape.bytes >= 0 ? static_cast<uint32_t>(shape.bytes)
                                                : static_cast<uint32_t>(shape.columns * shape.rows);
        const GFF4List cells = ScriptDataGff4::ValueList(element, PathGrid::CellsField, GFF4::UInt8);
        EXPECT_TRUE(ScriptDataGff4::ResizeValues(cells, count));
        for (uint32_t i = 0; i < count; ++i)
            *ScriptDataGff4::ValueAt(cells, i) = shape.type;
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(document.Serialize(bytes));
    return bytes;
}

// Two states: 0 "closed" (pose 10, to open 11, action 1 -> 1, blocks visibility), 1 "open" (pose
// 21, to closed 20, action 2 -> 0). Without `blockvis` the table has no actions at all.
PlaceableStateTable& DoorStates(bool withFlag)
{
    // Static because placeables are given the table's address and read it later, also while the
    // fixture takes them down. A further call decodes the same contents into the same object, so
    // placeables made earlier in a test still see a valid table.
    static PlaceableStateTable withColumn(u"door_states");
    static PlaceableStateTable without(u"plain_states");
    Table table;
    // The s columns form a matrix of states: the entry on the diagonal is the state's own pose,
    // the others lead to another state. For row 0 that is s0 = 10 as pose and s1 = 11 toward state
    // 1. The a, t and x columns after them are one action triple.
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"Label"), Kind::Int}, {H(u"s0"), Kind::Int}, {H(u"s1"), Kind::Int},
                     {H(u"a1"), Kind::Int},  {H(u"t1"), Kind::Int},    {H(u"x1"), Kind::Int}};
    table.rows = {{I(0), I(0), I(10), I(11), I(1), I(1), I(-1)}, {I(1), I(0), I(20), I(21), I(2), I(0), I(-1)}};
    if (withFlag)
    {
        // The flag column has to come last, since the action triples are read up to it. A column
        // and one cell per row are added together, otherwise the rows would no longer match the
        // header.
        table.columns.push_back({PlaceableStateTable::FlagColumnHash, Kind::Int});
        table.rows[0].push_back(I(1));
        table.rows[1].push_back(I(0));
    }
    const std::vector<uint8_t> bytes = Write(table);
    G2DA gda(u"states.gda");
    EXPECT_TRUE(gda.LoadFromBuffer(bytes.data(), bytes.size()));
    PlaceableStateTable& states = withFlag ? withColumn : without;
    states.Decode(gda);
    return states;
}

// A creature that reports 10 health without any template or rules behind it. Tests use it as the
// player, as a party member and as the creature a body bag stems from.
struct Living final : CCCreature
{
    Living() : CCCreature(InvalidObjectId) {}
    int32_t GetCurrentHealth() override { return 10; }
};

// The fixture relies on member order. Members are built from top to bottom and destroyed from
// bottom to top, so the object registry exists before the area and the placeables and outlives
// them, and the rules and services are in place before a placeable asks for them.
struct PlaceableWorld : testing::Test
{
    // Wraps Create and Destroy in an object so that the registry's lifetime follows the member
    // order instead of the constructor and destructor bodies, which run after the members are
    // built and before they are destroyed.
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    QmTest::ScriptFolder folder;
    ObjectFakes::TableRules rules;
    RecordingWorld world;
    RecordingPlaceableServices services;
    CCArea area{YDBase::YDString(u"fixture"), InvalidObjectId};
    // Cell indices in the tests follow from this grid: index = (coordinate + 5) / 0.5. The origin
    // falls on index 10, x -1 on column 8 and x 1 on column 12, so a block four cells wide around
    // the origin fills columns 8 to 11.
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({-5.0f, -5.0f, 0.0f}, 0.5f, 20, 20)};
    std::vector<std::unique_ptr<CCPlaceable>> placeables;

    PlaceableWorld()
    {
        rules.strings[{CCPlaceable::AppearanceTable, Crate, ModelColumn}] = u"plc_crate";
        rules.strings[{CCPlaceable::AppearanceTable, Door, ModelColumn}] = u"plc_door";
        // A basetype of 1 is what makes appearance 8 a door for IsDoor. The crate has no such
        // entry, and the tests use it as the placeable that is no door.
        rules.ints[{CCPlaceable::AppearanceTable, Door, Crc32Wide(u"basetype")}] = 1;
        // The crate: state 0 a 4 x 2 block, state 1 only its first row (gate cells).
        folder.Add("plc_crate_7.pwk", AsString(WalkmeshFile({{4, 2, 8}, {4, 1, 7}})));
        // Base item 3 is the one the gem template below names. With a stack size of 1, two gems in
        // a container count as two items, which the save test depends on.
        rules.ints[{ItemRules::BaseItemTable, 3, BaseItemColumn::StackSize}] = 1;
        Gff32Test::Builder gem;
        gem.Word(0, "BaseItem", GFF32::TypeINT, 3);
        const std::vector<uint8_t> gemBytes = gem.Write("UTI ");
        folder.Add("gem.uti", std::string(gemBytes.begin(), gemBytes.end()));
    }
    // The placeables go first and explicitly: on destruction they give their cells back to the
    // area grid, and this must happen before the pathfinding system is released. Left to the
    // member destructors it would happen after the release.
    ~PlaceableWorld() override
    {
        placeables.clear();
        PathfindingSystem::GetInstance()->Release();
    }

    // A "utp" template; `extra` adds labels to its top struct.
    template <class Extra>
    void AddTemplate(const std::string& name, int32_t appearance, Extra extra)
    {
        // The appearance is written before `extra` runs, so a template always has one. `extra` has
        // to add its labels before Write turns the builder into bytes.
        Gff32Test::Builder gff;
        gff.Word(0, "Appearance", GFF32::TypeDWORD, static_cast<uint32_t>(appearance));
        extra(gff);
        const std::vector<uint8_t> bytes = gff.Write("UTP ");
        folder.Add(name + ".utp", std::string(bytes.begin(), bytes.end()));
    }
    // Loads a placeable from a template that AddTemplate has already put in the folder. When
    // loading fails the test is marked as failed, but a bare placeable takes the place, so the
    // reference returned is valid in any case. It stays so while the vector grows, as the vector
    // holds pointers, and ends with placeables.clear().
    CCPlaceable& Make(const std::string& templateName)
    {
        std::unique_ptr<CCPlaceable> made = CCPlaceable::CreateFromTemplate(QmTest::ScriptFolder::Wide(templateName), {});
        EXPECT_TRUE(made);
        placeables.push_back(made ? std::move(made) : std::make_unique<CCPlaceable>(InvalidObjectId));
        return *placeables.back();
    }
    // The 10 health matters: a template without the label leaves 0, and such a placeable counts as
    // dead. Calling this repeatedly writes the same template again and makes a further, separate
    // crate.
    CCPlaceable& MakeCrate()
    {
        AddTemplate("crate", Crate, [](Gff32Test::Builder& gff) { gff.Word(0, "Health", GFF32::TypeSHORT, 10); });
        return Make("crate");
    }
    // Cells of the area grid whose type blocks (7 or 8).
    int32_t BlockedCells() const
    {
        // The threshold keeps two kinds of free cell apart from blocked ones: a cell that was
        // never stamped reads 0 and one that was given back reads 1. Neither is counted.
        int32_t count = 0;
        for (int32_t row = 0; row < grid->GetRowCount(); ++row)
            for (int32_t column = 0; column < grid->GetColumnCount(); ++column)
                count += grid->GetCellType(row, column) >= 7 ? 1 : 0;
        return count;
    }
    int32_t AvoidedCells() const
    {
        // Adds up the counts, not the cells: the crate's 8 cells marked twice give 16. That is how
        // the tests see a doubled mark.
        int32_t count = 0;
        for (int32_t row = 0; row < grid->GetRowCount(); ++row)
            for (int32_t column = 0; column < grid->GetColumnCount(); ++column)
                count += grid->GetAvoidanceCount(row, column);
        return count;
    }
    void ClearAvoidance()
    {
        // RemoveAvoidance lowers a cell by one, hence the inner loop down to 0. This changes the
        // grid alone; a placeable whose obstacle flag is set still believes it is marked.
        for (int32_t row = 0; row < grid->GetRowCount(); ++row)
            for (int32_t column = 0; column < grid->GetColumnCount(); ++column)
                while (grid->GetAvoidanceCount(row, column) > 0)
                    grid->RemoveAvoidance(row, column);
    }
    // Adds a gem to the placeable's repository and returns a reference to it. The reference is
    // taken before the move, which empties the pointer; from then on the repository owns the item,
    // so the reference ends with the placeable or with the removal of the item.
    static CCItem& Put(CCPlaceable& placeable)
    {
        std::unique_ptr<CCItem> item = CCItem::CreateFromTemplate(ResRef(u"gem"), YDBase::YDString());
        EXPECT_TRUE(item);
        if (!item)
            item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetTemplateName(u"gem");
        CCItem& held = *item;
        EXPECT_TRUE(placeable.GetRepository().AddItem(std::move(item)).Succeeded());
        return held;
    }
};

// --- walkmesh files and stamps ----------------------------------------------------------------------

TEST_F(PlaceableWorld, TheStateWalkmeshIsStampedSwappedAndClearedInTheAreaGrid)
{
    // The crate's file holds two grids, and the state picks the one that is stamped. The counts
    // follow from them: 4 x 2 = 8 cells for state 0 and 4 x 1 = 4 for state 1.
    CCPlaceable& crate = MakeCrate();
    ASSERT_EQ(crate.GetWalkmeshCount(), 2);
    crate.SetStateTable(&DoorStates(true));
    EXPECT_EQ(BlockedCells(), 0) << "nothing is stamped outside an area";

    crate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    EXPECT_EQ(BlockedCells(), 8);
    // The block spans x -1..1 and y -0.5..0.5, which is columns 8 to 11 and rows 9 and 10. The two
    // blocked cells checked are its opposite corners, and (9, 12) is the first cell beyond it,
    // still at its untouched 0.
    EXPECT_EQ(grid->GetCellType(9, 8), 8);
    EXPECT_EQ(grid->GetCellType(10, 11), 8);
    EXPECT_EQ(grid->GetCellType(9, 12), 0);

    crate.ChangeState(1, false);
    EXPECT_EQ(BlockedCells(), 4) << "the open state's single row replaces the closed block";
    // The single row spans y -0.25..0.25. Its centre line at y 0 falls on row (0 + 5) / 0.5 = 10,
    // so row 10 is blocked now and row 9, which the closed block also used, is free.
    EXPECT_EQ(grid->GetCellType(10, 8), 7) << "a gate cell of the single row at y 0";
    EXPECT_EQ(grid->GetCellType(9, 8), 1) << "the closed block's cells are given back";

    // Switching the placeable off and on must bring back the stamp of the current state, 4 cells,
    // and not the 8 of the state it started in.
    crate.SetActive(false);
    EXPECT_EQ(BlockedCells(), 0);
    crate.SetActive(true);
    EXPECT_EQ(BlockedCells(), 4);

    placeables.clear();
    EXPECT_EQ(BlockedCells(), 0) << "a destroyed placeable gives its cells back";
    EXPECT_EQ(grid->GetCellType(10, 8), 1);
}

TEST_F(PlaceableWorld, DeathClearsTheWalkmeshOnlyOfAppearancesRemovedOnDeath)
{
    for (const bool removed : {false, true})
    {
        // The same steps run for both values of this column. Just its value decides whether the
        // dead crate keeps its 8 blocked cells or loses them.
        rules.bools[{CCPlaceable::AppearanceTable, Crate, Crc32Wide(u"removewhendead")}] = removed;
        CCPlaceable& crate = MakeCrate();
        crate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
        ASSERT_EQ(BlockedCells(), 8);
        crate.ChangeHealth(0, 1);
        EXPECT_EQ(BlockedCells(), removed ? 0 : 8);
        // Going active stamps the walkmesh of a living placeable, as the test before shows. For
        // one that is removed on death the death has to win here, or its cells would be blocked
        // again with nothing standing there.
        crate.SetActive(false);
        crate.SetActive(true);
        EXPECT_EQ(BlockedCells(), removed ? 0 : 8) << "a dead removed placeable stamps nothing again";
        // The state table is given after the death, so the refresh works on an already dead
        // placeable. It schedules the destruction where the appearance asks for removal and leaves
        // the other crate alone.
        crate.SetStateTable(&DoorStates(true));
        crate.RefreshState();
        EXPECT_EQ(crate.IsDestroyScheduled(), removed);
        placeables.clear();
        EXPECT_EQ(BlockedCells(), 0);
    }
}

TEST_F(PlaceableWorld, FootprintHoldsWholeCellsAroundThePlaceableWhateverItsFacing)
{
    CCPlaceable& crate = MakeCrate();
    // At (1, 1) the 4 x 2 footprint covers x 0..2 and y 0.5..1.5, so (1.9, 1.4) lies just inside
    // its corner. After the quarter turn below it covers x 0.5..1.5 and y 0..2, and the points
    // near the long ends swap their results.
    crate.SetPosition({1.0f, 1.0f, 0.0f}, true);
    EXPECT_TRUE(crate.IsPointInFootprint({1.0f, 1.0f, 0.0f}));
    EXPECT_TRUE(crate.IsPointInFootprint({1.9f, 1.4f, 0.0f}));
    EXPECT_FALSE(crate.IsPointInFootprint({1.0f, 2.5f, 0.0f})) << "1 unit beyond the long side's half";
    EXPECT_FALSE(crate.IsPointInFootprint({3.0f, 1.0f, 0.0f}));
    // Turned a quarter the footprint runs along y.
    crate.SetOrientation({1.0f, 0.0f, 0.0f});
    EXPECT_TRUE(crate.IsPointInFootprint({1.0f, 1.9f, 0.0f}));
    EXPECT_FALSE(crate.IsPointInFootprint({1.9f, 1.0f, 0.0f}));
}

TEST(PlaceableWalkmeshFile, GridsThatDoNotHoldTheirCellBytesAreRefused)
{
    // The first two shapes are consistent; the next two have one byte too few and one too many for
    // 8 cells. Then come a zero width and a zero height. In the last one -2 x -4 gives 8, which
    // matches its 8 bytes, so comparing the product with the byte count is not enough: the signs
    // must be checked as well.
    const struct
    {
        GridShape shape;
        bool read;
    } cases[] = {
        {{4, 2, 8}, true},
        {{1, 1, 8}, true},
        {{4, 2, 8, 7}, false},
        {{4, 2, 8, 9}, false},
        {{0, 2, 8, 0}, false},
        {{4, 0, 8, 0}, false},
        {{-2, -4, 8, 8}, false},
    };
    for (const auto& c : cases)
    {
        // A sound 1 x 1 grid follows the one under test. The result must still have two entries,
        // with null for the refused one, because the position in the list is the state number;
        // dropping the bad grid would shift the second to state 0.
        const std::vector<uint8_t> bytes = WalkmeshFile({c.shape, {1, 1, 8}});
        const auto grids = CCPlaceable::ReadWalkmeshFile(bytes.data(), bytes.size(), u"case.pwk");
        ASSERT_EQ(grids.size(), 2u);
        EXPECT_EQ(grids[0] != nullptr, c.read) << c.shape.columns << " x " << c.shape.rows << ", " << c.shape.bytes;
        EXPECT_NE(grids[1], nullptr) << "a bad grid costs only its own state";
    }
    const std::vector<uint8_t> bytes = WalkmeshFile({{2, 2, 8}});
    // Cuts the file at nothing, at two early offsets and at its middle. The reader has to cope
    // with the shorter length and may return at most the one grid the whole file holds.
    for (size_t cut : {size_t{0}, size_t{27}, size_t{40}, bytes.size() / 2})
        EXPECT_LE(CCPlaceable::ReadWalkmeshFile(bytes.data(), cut, u"cut.pwk").size(), 1u);
}

TEST_F(PlaceableWorld, ObstacleMarksRaiseAndLowerTheAvoidanceCountsOnce)
{
    CCPlaceable& crate = MakeCrate();
    crate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    // The sums count 8 cells per mark. The flag adds the first mark, 8, and the reapply a second,
    // 16; the contact takes one away, 8, and clearing the flag takes the last, 0. A mark added or
    // removed twice would leave the grid off balance.
    crate.SetObstacleFlag(true, false);
    EXPECT_EQ(AvoidedCells(), 8);
    crate.SetObstacleFlag(true, false);
    EXPECT_EQ(AvoidedCells(), 8) << "an unchanged flag marks nothing again";
    crate.ReapplyObstacle();
    EXPECT_EQ(AvoidedCells(), 16);
    crate.OnTriggerShapeEntered(InvalidObjectId, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(AvoidedCells(), 8) << "a character walking into the trigger shape lifts one mark";
    crate.SetObstacleFlag(false, false);
    EXPECT_EQ(AvoidedCells(), 0);
}

// --- approach ---------------------------------------------------------------------------------------

TEST_F(PlaceableWorld, ApproachPointsFollowTheWalkmeshRectangle)
{
    // The rectangle is built from the centres of the corner cells, which for 4 x 2 cells lie at x
    // -0.75 and 0.75 and y -0.25 and 0.25. Half a unit is added to each side, giving 1.25 and
    // 0.75.
    CCPlaceable& crate = MakeCrate();
    crate.SetPosition({0.0f, 0.0f, 0.0f}, true);
    // Corners half a unit outside the corner cells: x -1.25..1.25, y -0.75..0.75.
    const struct
    {
        Math::Vector3f actor;
        int32_t code;
        Math::Vector3f point;
    } cases[] = {
        {{0.0f, 3.0f, 0.0f}, 1, {0.0f, 0.75f, 0.0f}},
        {{-4.0f, 0.0f, 0.0f}, 1, {-1.25f, 0.0f, 0.0f}},
        {{0.5f, 0.2f, 0.0f}, -1, {0.5f, 0.2f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        // The point lies on the side of the rectangle that faces the actor, straight ahead of it.
        // An actor who already stands inside, as at (0.5, 0.2), gets code -1 and its own position
        // back, so it has no way to go.
        const CCPlaceable::ApproachPoints points = crate.ComputeApproachPoints(c.actor, 0.0f);
        EXPECT_EQ(points.code, c.code);
        EXPECT_NEAR(points.point.x, c.point.x, 1e-4f);
        EXPECT_NEAR(points.point.y, c.point.y, 1e-4f);
    }
    EXPECT_NEAR(crate.ComputeApproachPoints({0.0f, 3.0f, 0.0f}, 0.0f).reach, 4.0f / 4.0f + 1.0f / 4.0f, 1e-5f);

    // A one-cell walkmesh is a unit square for the approach.
    crate.SetWalkmeshes(CCPlaceable::ReadWalkmeshFile(WalkmeshFile({{1, 1, 8}}).data(),
                                                      WalkmeshFile({{1, 1, 8}}).size(), u"one.pwk"));
    // With one cell the approach edge is at 0.5, while the footprint ends at half a cell, 0.25.
    // Hence 0.2 is inside the footprint and 0.3 is not, although both are inside the approach
    // square.
    EXPECT_NEAR(crate.ComputeApproachPoints({0.0f, 3.0f, 0.0f}, 0.0f).point.y, 0.5f, 1e-4f);
    EXPECT_TRUE(crate.IsPointInFootprint({0.2f, 0.2f, 0.0f}));
    EXPECT_FALSE(crate.IsPointInFootprint({0.3f, 0.0f, 0.0f})) << "the footprint keeps to the cell";
}

TEST_F(PlaceableWorld, DoorsStandTheirApproachFurtherOutUnlessTheyLeadSomewhere)
{
    // The door needs its own walkmesh file, since the fixture provides just the crate's. It must
    // be in the folder before the door is made from its template.
    folder.Add("plc_door_8.pwk", AsString(WalkmeshFile({{4, 1, 8}})));
    AddTemplate("door", Door, [](Gff32Test::Builder&) {});
    CCPlaceable& door = Make("door");
    ASSERT_TRUE(door.IsDoor());
    door.SetInteractRadius(0.5f);
    // One row: the edge is half a unit off the centre line. Long side 2 units: the margin is
    // min(0.75 x 2, 2.5) = 1.5 on top of the interact radius and the actor's radius.
    EXPECT_NEAR(door.ComputeApproachPoints({0.0f, 5.0f, 0.0f}, 0.25f).point.y, 0.5f + 0.5f + 1.5f + 0.25f, 1e-4f);
    CCPlaceable& chest = MakeCrate();
    chest.SetInteractRadius(0.5f);
    // The chest has two rows, so its edge is at 0.75. Adding the interact radius 0.5 and the
    // actor's radius 0.25 gives 1.5, without the extra 1.5 that takes the door above to 2.75.
    EXPECT_NEAR(chest.ComputeApproachPoints({0.0f, 5.0f, 0.0f}, 0.25f).point.y, 0.75f + 0.5f + 0.25f, 1e-4f);
}

TEST(PlaceableSegments, CrossingsIncludeTheirEndsAndParallelsNeverCross)
{
    // The cases are a plain crossing at (1, 1), a segment whose end just touches the middle of the
    // other at (1, 0), two parallels, and two segments whose lines would meet at (2, 0), beyond
    // the first one's end at x 1. The touch counts as a hit, the last one does not.
    const struct
    {
        Math::Vector3f a1, a2, b1, b2;
        bool hit;
        float x, y;
    } cases[] = {
        {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, true, 1.0f, 1.0f},
        {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {1, 1, 0}, true, 1.0f, 0.0f},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, 0.0f, 0.0f},
        {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, false, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        // The 9s lie outside the expected results, so a hit that did not write the crossing would
        // be noticed. Without a hit the contents of `out` are not checked.
        Math::Vector3f out{9.0f, 9.0f, 9.0f};
        EXPECT_EQ(CCPlaceable::SegmentIntersect2D(c.a1, c.a2, c.b1, c.b2, out), c.hit);
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(out.x, c.x);
            EXPECT_FLOAT_EQ(out.y, c.y);
        }
    }
}

// --- states ------------------------------------------------------------------------------------------

TEST_F(PlaceableWorld, StateChangesNeedATableAndANewStateOrForce)
{
    CCPlaceable& crate = MakeCrate();
    crate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    crate.ChangeState(1, false);
    EXPECT_EQ(crate.GetState(), 0) << "no table: no state machine";

    crate.SetStateTable(&DoorStates(true));
    crate.ChangeState(0, false);
    EXPECT_EQ(BlockedCells(), 8);
    // Plants a 0 in a cell that the crate has blocked. A new stamp would turn it back to 8, so the
    // cell tells whether ChangeState really did its work or returned early.
    grid->SetCellType(9, 8, 0);
    crate.ChangeState(0, false);
    EXPECT_EQ(grid->GetCellType(9, 8), 0) << "the same state without force swaps nothing";
    crate.ChangeState(0, true);
    EXPECT_EQ(grid->GetCellType(9, 8), 8) << "forced, the state is posed and stamped again";

    crate.DoStateAction(0, true, false);
    EXPECT_EQ(crate.GetState(), 0) << "action 0 leads nowhere";
    // In state 0 the table offers action 1 with target 1, so the action moves the crate to state
    // 1. The state is changed through the table's target, not through the action number, even
    // though both are 1 here.
    crate.DoStateAction(1, true, false);
    EXPECT_EQ(crate.GetState(), 1);
    // The table has rows 0 and 1. State 9 has none, and the crate must land in state 0 instead of
    // keeping a number that would be used to read past the table.
    crate.ChangeState(9, false);
    EXPECT_EQ(crate.GetState(), 0) << "a state past the table falls back to 0";
}

TEST_F(PlaceableWorld, ActionsReadFromTheTableUpToItsVisibilityColumn)
{
    // Row 1 is the action number that state 0 offers in the door table. With a strref of 0 the
    // text comes from the label and gets a question mark in front, hence "?Open" below.
    rules.ints[{CCPlaceable::ActionTable, 1, Crc32Wide(u"strref")}] = 0;
    rules.strings[{CCPlaceable::ActionTable, 1, Crc32Wide(u"label")}] = u"Open";
    CCPlaceable& crate = MakeCrate();
    crate.SetStateTable(&DoorStates(true));
    EXPECT_EQ(crate.GetStateAction(0), 1);
    crate.UpdateActionTexts(true);
    EXPECT_EQ(std::string(crate.GetPrimaryActionText().ToNarrow().c_str()), "?Open");
    EXPECT_TRUE(crate.GetStateTable()->GetFlag(0));

    CCPlaceable& plain = MakeCrate();
    // Usable is switched on first, so the false at the end can come from nowhere but RefreshState,
    // which finds no action for the current state.
    plain.SetInteractive(true);
    plain.SetStateTable(&DoorStates(false));
    EXPECT_EQ(plain.GetStateAction(0), 0) << "without blockvis there are no action triples";
    plain.RefreshState();
    // The qualified name calls the base class's version directly and so reads the plain
    // interactive value, whatever the placeable's own class would add to the answer.
    EXPECT_FALSE(plain.CCObject::IsInteractive()) << "a state without actions cannot be used";
}

// The interface reads a placeable by token paths: what it is, its name, the current state's two
// action texts and its items by index, following the placeable as these change.
TEST_F(PlaceableWorld, TheInterfaceReadsNameActionsAndItemsByTokenPath)
{
    rules.ints[{CCPlaceable::ActionTable, 1, Crc32Wide(u"strref")}] = 0;
    rules.strings[{CCPlaceable::ActionTable, 1, Crc32Wide(u"label")}] = u"Open";
    CCPlaceable& crate = MakeCrate();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // The token manager is one for the whole process and is given the crate's address. The root is
    // therefore removed at the end of the test, before the fixture destroys the crate.
    tokens.RegisterRoot(u"TestCrate", &crate);
    const auto read = [&](const char16_t* path) {
        SmartData::IAttribute* attribute = tokens.Resolve(YDBase::YDString(path));
        return attribute ? std::string(attribute->ToString().ToNarrow().c_str()) : std::string("<none>");
    };
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestCrate.IsPlaceable"))->AsFloat(), 1.0f);
    EXPECT_EQ(read(u"TestCrate.PrimaryAction"), "") << "no state table, no actions";
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestCrate.Inventory"))->MemberCount(), 0);

    crate.SetName(TlkString(u"Old crate"));
    crate.SetStateTable(&DoorStates(true));
    crate.UpdateActionTexts(true);
    EXPECT_EQ(read(u"TestCrate.PlaceableName"), "Old crate");
    EXPECT_EQ(read(u"TestCrate.PrimaryAction"), "?Open");
    EXPECT_EQ(read(u"TestCrate.SecondaryAction"), "");

    CCItem& gem = Put(crate);
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestCrate.Inventory"))->MemberCount(), 1);
    // Compares addresses: the path must lead to the item's own attribute and not to a copy, or
    // later changes to the item would not show in the interface.
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestCrate.Inventory.0.BaseItemID")),
              gem.GetMember(SmartData::MemberIdOf(YDBase::YDString(u"BaseItemID"))));
    // An index past the last item has to read the same as a name that does not exist, whatever
    // that reads as.
    EXPECT_EQ(read(u"TestCrate.Inventory.1.BaseItemID"), read(u"TestCrate.NoSuchName")) << "past the last item";

    // A clone publishes its own values, with its own (empty) inventory.
    std::unique_ptr<CCObject> copy(crate.Clone());
    tokens.RegisterRoot(u"TestCrateCopy", copy.get());
    EXPECT_EQ(read(u"TestCrateCopy.PlaceableName"), "Old crate");
    EXPECT_EQ(read(u"TestCrateCopy.PrimaryAction"), "?Open");
    EXPECT_EQ(tokens.Resolve(YDBase::YDString(u"TestCrateCopy.Inventory"))->MemberCount(), 0);
    copy.reset();
    tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"TestCrate")));
}

TEST_F(PlaceableWorld, TurningMovesAtTheTurnRateAndSnapsWithout)
{
    CCPlaceable& crate = MakeCrate();
    // From heading 0 toward 90: a rate of 0 snaps at once; 90 degrees a second for 0.5 s reaches
    // 45 and goes on; 1 s arrives exactly. In 5 s the rate would allow 450 degrees, and the turn
    // must stop at 90.
    const struct
    {
        float rate;
        float seconds;
        float heading;
        bool turning;
    } cases[] = {{0.0f, 0.1f, 90.0f, false}, {90.0f, 0.5f, 45.0f, true}, {90.0f, 1.0f, 90.0f, false},
                 {90.0f, 5.0f, 90.0f, false}};
    for (const auto& c : cases)
    {
        // Back to heading 0 before each case, since the crate is shared and still faces where the
        // last case left it.
        crate.SetOrientation({0.0f, 1.0f, 0.0f});
        crate.SetTurnRate(c.rate);
        crate.SetFacingDegrees(90.0f);
        crate.UpdateTurning(c.seconds);
        const Math::Vector4f& facing = crate.GetFacing();
        EXPECT_NEAR(Math::HeadingDegrees({facing.x, facing.y, facing.z}), c.heading, 1e-3f) << c.rate << " " << c.seconds;
        EXPECT_EQ(crate.IsTurning(), c.turning);
    }
}

TEST_F(PlaceableWorld, ATurnOverManyFramesFollowsTheHeadingReadBackEachFrame)
{
    // The turn as it was stepped: the heading read back from the facing every frame.
    struct ReadBack
    {
        Math::Vector3f facing{0.0f, 1.0f, 0.0f};
        bool Step(float target, float rate, float seconds)
        {
            // Brings a difference into -180..180 so that the turn takes the shorter way. From 170
            // to -160 the raw difference is -330; wrapped it is 30, and the turn goes on across
            // the half turn instead of all the way back.
            const auto wrap = [](float degrees) {
                degrees = std::fmod(degrees, 360.0f);
                return degrees > 180.0f ? degrees - 360.0f : degrees < -180.0f ? degrees + 360.0f : degrees;
            };
            float heading = Math::HeadingDegrees(facing);
            const float difference = wrap(target - heading);
            bool turning = true;
            if (std::fabs(difference) > 0.000001f && rate > 0.0f)
            {
                // The last step is cut to what is left, so the turn cannot swing past the target.
                // At 37 degrees a second and 30 frames a second a full step is about 1.23 degrees.
                const float step = std::fmin(std::fabs(difference), rate * seconds);
                heading += difference < 0.0f ? -step : step;
                turning = std::fabs(wrap(target - heading)) > 0.000001f;
            }
            else
            {
                heading = target;
                turning = false;
            }
            // Degrees to radians. The minus sign makes headings grow counterclockwise from +y:
            // heading 90 gives (-1, 0), the very facing that is set by hand at frame 30.
            const float angle = heading * 0.01745328f;
            facing = {std::sin(-angle), std::cos(-angle), 0.0f};
            return turning;
        }
    };
    CCPlaceable& crate = MakeCrate();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    tokens.RegisterRoot(u"TurningCrate", &crate);
    // Despite the Y in its name this attribute publishes the heading in degrees, which the loop
    // compares with the heading taken from the facing. It is resolved once and must follow the
    // crate through later turns.
    SmartData::IAttribute* published = tokens.Resolve(YDBase::YDString(u"TurningCrate.WorldOrientationY"));
    ASSERT_NE(published, nullptr);
    crate.SetOrientation({0.0f, 1.0f, 0.0f});
    crate.SetTurnRate(37.0f);
    ReadBack reference;
    // Across the half turn both ways, and a facing set from elsewhere halfway through a turn.
    const float targets[] = {170.0f, -160.0f, 90.0f, -179.0f, 10.0f};
    int frame = 0;
    for (const float target : targets)
    {
        SCOPED_TRACE(target);
        crate.SetFacingDegrees(target);
        bool turning = true;
        while (turning)
        {
            // The frames are counted over all targets together. The limit ends the test with a
            // failure if a turn never reports its end, instead of looping forever.
            ASSERT_LT(++frame, 2000);
            if (frame == 30)
            {
                // At frame 30 the first turn has covered 29 steps, about 36 degrees of its 170.
                // The facing jumps to heading 90 in both the crate and the reference, and the turn
                // has to continue from there and not from a heading remembered earlier.
                crate.SetOrientation({-1.0f, 0.0f, 0.0f});
                reference.facing = {-1.0f, 0.0f, 0.0f};
            }
            turning = reference.Step(target, 37.0f, 1.0f / 30.0f);
            crate.UpdateTurning(1.0f / 30.0f);
            ASSERT_EQ(crate.IsTurning(), turning) << frame;
            const Math::Vector4f& facing = crate.GetFacing();
            ASSERT_NEAR(facing.x, reference.facing.x, 2e-5f) << frame;
            ASSERT_NEAR(facing.y, reference.facing.y, 2e-5f) << frame;
            const float heading = Math::HeadingDegrees({facing.x, facing.y, 0.0f});
            // The two headings may lie on different sides of the half turn. For 179.9995 and
            // -179.9999 the plain difference is almost 360; adding 540, taking the remainder by
            // 360 and subtracting 180 leaves about -0.0006.
            const float difference = std::fmod(published->AsFloat() - heading + 540.0f, 360.0f) - 180.0f;
            ASSERT_NEAR(difference, 0.0f, 1e-3f) << frame;
        }
    }
    tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"TurningCrate")));
}

// --- containers, body bags and health ---------------------------------------------------------------

TEST_F(PlaceableWorld, EmptiedContainersGoAwayOnlyWhenTheySaySo)
{
    // Without a corpse model DieWhenEmpty alone decides. A bag with a lootable object and the coin
    // model goes away although DieWhenEmpty is off, and upper and lower case in the model name
    // make no difference; the leather bag stays. The cases without a model come first because the
    // loop does not erase the column once it is set.
    const struct
    {
        const char16_t* corpseModel;
        bool dieWhenEmpty;
        bool destroyed;
    } cases[] = {
        {nullptr, false, false},        {nullptr, true, true},
        {u"plc_bagcoin03_0", false, true}, {u"PLC_BagCoin03_0", false, true},
        {u"plc_bagleather_0", false, false},
    };
    for (const auto& c : cases)
    {
        if (c.corpseModel)
            rules.strings[{CCPlaceable::CreatureAppearanceTable, 0, Crc32Wide(u"corpsemodel")}] = c.corpseModel;
        CCPlaceable& bag = MakeCrate();
        bag.SetDieWhenEmpty(c.dieWhenEmpty);
        if (c.corpseModel)
            bag.SetLootableObjectId(9999);
        // The gem makes the container usable and its removal makes it unusable again, so both
        // answers follow from the contents. The removal of the last item is also the moment at
        // which the destruction is decided.
        CCItem& item = Put(bag);
        EXPECT_TRUE(bag.CCObject::IsInteractive());
        bag.GetRepository().RemoveItem(item, -1);
        EXPECT_FALSE(bag.CCObject::IsInteractive());
        EXPECT_EQ(bag.IsDestroyScheduled(), c.destroyed) << (c.corpseModel ? "bag" : "container") << " " << c.dieWhenEmpty;
    }
    // The container screen closing on an already empty DieWhenEmpty container does the same.
    CCPlaceable& empty = MakeCrate();
    empty.SetDieWhenEmpty(true);
    EXPECT_TRUE(empty.HandleMessage(InventoryClosedMessage()));
    EXPECT_TRUE(empty.IsDestroyScheduled());

    // The interface drops an item into a container; an id that names no item is refused.
    CCPlaceable& chest = MakeCrate();
    // The message carries just the item's id, so the item must be alive and registered under it.
    // Until the chest accepts it, this pointer is its owner.
    std::unique_ptr<CCItem> loose = CCItem::CreateFromTemplate(ResRef(u"gem"), YDBase::YDString());
    ASSERT_TRUE(loose);
    EXPECT_FALSE(chest.HandleMessage(AcquireItemMessage(static_cast<uint32_t>(InvalidObjectId))));
    EXPECT_TRUE(chest.HandleMessage(AcquireItemMessage(static_cast<uint32_t>(loose->GetId()))));
    // Once the item is in the repository the chest owns it, and the pointer has to let go or the
    // item would be deleted twice. If the chest did not take it, the pointer keeps it and frees
    // it.
    if (chest.GetRepository().GetItemCount() == 1)
        loose.release();
    EXPECT_EQ(chest.GetRepository().GetItemCount(), 1);
    EXPECT_TRUE(chest.CCObject::IsInteractive());
}

TEST_F(PlaceableWorld, HealthAtZeroKeepsAPlaceableOffTheActiveLevel)
{
    AddTemplate("dead", Crate, [](Gff32Test::Builder&) {});
    CCPlaceable& dead = Make("dead");
    CCPlaceable& alive = MakeCrate();
    EXPECT_TRUE(dead.IsDead()) << "a template without \"Health\" leaves 0";
    // This crate will stand in an area other than the player's. Together the three show what level
    // 1 takes: being alive and in the player's area. A dead one in the right area and a live one
    // in the wrong area both get 0, and outside an area the level is -1.
    CCPlaceable& elsewhere = MakeCrate();
    EXPECT_EQ(world.levels[alive.GetId()], -1) << "off the levels outside an area";
    for (CCPlaceable* placeable : {&dead, &alive})
        placeable->AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    Living player;
    player.AddToArea(&area, {3.0f, 3.0f, 0.0f}, false);
    // The player's creature has to be named before RefreshMapState runs, since the level depends
    // on the area that creature is in.
    world.player = player.GetId();
    CCArea other{YDBase::YDString(u"other"), InvalidObjectId};
    elsewhere.AddToArea(&other, {0.0f, 0.0f, 0.0f}, false);
    for (CCPlaceable* placeable : {&dead, &alive, &elsewhere})
        placeable->RefreshMapState();
    EXPECT_EQ(world.levels[dead.GetId()], 0);
    EXPECT_EQ(world.levels[alive.GetId()], 1);
    EXPECT_EQ(world.levels[elsewhere.GetId()], 0);
    // The second area and the player are locals and end with this test, while the placeables and
    // the first area belong to the fixture and live longer. Both links are therefore cut before
    // the locals are destroyed.
    elsewhere.RemoveFromArea();
    player.RemoveFromArea();
}

TEST_F(PlaceableWorld, TemplateLabelsAndReach)
{
    AddTemplate("chest", Crate, [](Gff32Test::Builder& gff) {
        gff.Word(0, "GroundPile", GFF32::TypeBYTE, 0);
        gff.Word(0, "DieWhenEmpty", GFF32::TypeBYTE, 1);
        gff.Word(0, "PickLock", GFF32::TypeINT, 35);
        gff.Word(0, "TrapDetection", GFF32::TypeINT, 12);
        // The current health of 30 is below the maximum of 40, so the checks would notice if one
        // label were read into the other value.
        gff.Word(0, "MaxHealth", GFF32::TypeSHORT, 40);
        gff.Word(0, "Health", GFF32::TypeSHORT, 30);
        gff.Word(0, "Static", GFF32::TypeBYTE, 1);
    });
    CCPlaceable& chest = Make("chest");
    EXPECT_TRUE(chest.GetDieWhenEmpty());
    EXPECT_EQ(chest.GetPickLock(), 35);
    EXPECT_EQ(chest.GetTrapDetection(), 12);
    EXPECT_EQ(chest.GetCurrentHealth(), 30);
    EXPECT_EQ(chest.GetMaxHealth(), 40);
    EXPECT_TRUE(chest.IsStatic());
    // The template has no plot label of its own, yet this static chest is expected to be a plot
    // object too.
    EXPECT_TRUE(chest.IsPlot());
    EXPECT_FALSE(chest.IsDead());
    EXPECT_TRUE(chest.GetAutoRemoveKey()) << "the default stands without the label";

    CCPlaceable& actor = MakeCrate();
    // What counts is the distance from the actor to the point passed in: 1, 3, 1 and 0 units. The
    // third actor is as far from the origin as the second and still reaches its point, because
    // that one is at x 4.
    const struct
    {
        Math::Vector3f actor;
        Math::Vector3f point;
        bool reach;
    } cases[] = {
        {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, true},
        {{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false},
        {{3.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}, true},
        {{3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, true},
    };
    for (const auto& c : cases)
    {
        actor.SetPosition(c.actor, true);
        EXPECT_EQ(chest.IsWithinReach(actor.GetId(), c.point), c.reach) << c.actor.x << " " << c.point.x;
    }
}

// The player's party as the party services hand it out.
struct PartyOf final : PartyServices
{
    PartyOf() { previous = Install(this); }
    ~PartyOf() override { Install(previous); }
    PartyFollowers* GetPlayerParty() override { return &followers; }
    // The callback answers 0 for any id, so the party can be filled without further party data
    // behind it.
    PartyFollowers followers{[](ObjectId) { return 0; }};
    PartyServices* previous = nullptr;
};

// A room reduced to its index. Objects hold a pointer to it, so a test has to take the room away
// from them before it goes out of scope.
struct RoomOf final : IAreaRoom
{
    explicit RoomOf(int32_t index) : index(index) {}
    int32_t GetRoomIndex() const override { return index; }
    int32_t index;
};

TEST_F(PlaceableWorld, IndoorsOnlyPlaceablesInThePartysRoomsAreNearTheCamera)
{
    // An interior: an area whose layout file holds no rooms yet.
    Gff32Test::Builder areaFile;
    areaFile.String(0, "Layout", "hall_layout");
    const std::vector<uint8_t> areaBytes = areaFile.Write("ARE ");
    folder.Add("hall.are", std::string(areaBytes.begin(), areaBytes.end()));
    GFF4Document layout;
    GFF4StructDefinition root(0);
    root.AddField(3122, GFF4::UInt8);
    ASSERT_EQ(layout.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(layout.ApplySchema());
    layout.GetRootStruct().SetByteField(3122, 0);
    std::vector<uint8_t> layoutBytes;
    ASSERT_TRUE(layout.Serialize(layoutBytes));
    folder.Add("hall_layout.arl", std::string(layoutBytes.begin(), layoutBytes.end()));
    CCArea hall(YDBase::YDString(u"hall"), InvalidObjectId);
    ASSERT_TRUE(hall.Load());
    // The rest of the test rests on this: if the hall were not taken for an interior, the room
    // rules would not apply and the distance alone would decide.
    ASSERT_EQ(hall.GetLayoutKind(), 2);

    PartyOf party;
    Living member;
    party.followers.AddActiveMember(member.GetId());
    CCPlaceable& crate = MakeCrate();
    // A door between rooms 7 and 8.
    AddTemplate("gate", Crate, [](Gff32Test::Builder& gff) {
        gff.Word(0, "RoomID1", GFF32::TypeINT, 7);
        gff.Word(0, "RoomID2", GFF32::TypeINT, 8);
    });
    CCPlaceable& gate = Make("gate");
    // The placeable is at the origin, so the camera's height is the distance: 10 is within the
    // limit and 51 beyond it. Outdoors differing rooms do not matter. Indoors the member's room
    // must be the placeable's own or one of its two door rooms, and the gate in room 3 counts
    // through its second, 8.
    const struct
    {
        bool indoors;
        CCPlaceable* placeable;
        int32_t placeableRoom;
        int32_t memberRoom;
        float cameraHeight;
        bool near;
    } cases[] = {
        {false, &crate, 3, 5, 10.0f, true},  // outdoors the distance alone counts
        {false, &crate, 3, 3, 51.0f, false}, // past 50 from the camera
        {true, &crate, 3, 3, 10.0f, true},   // the party's room
        {true, &crate, 3, 5, 10.0f, false},  // another room
        {true, &crate, 3, -1, 10.0f, false}, // a member in no room
        {true, &gate, 3, 8, 10.0f, true},    // a room the door leads to
    };
    for (const auto& c : cases)
    {
        c.placeable->AddToArea(c.indoors ? &hall : &area, {0.0f, 0.0f, 0.0f}, false);
        // Both rooms live for one pass of the loop. They are taken off the placeable and the
        // member at the end of the pass, as those live on and would keep pointers to ended
        // objects.
        RoomOf placeableRoom(c.placeableRoom);
        RoomOf memberRoom(c.memberRoom);
        c.placeable->SetRoom(&placeableRoom);
        member.SetRoom(c.memberRoom < 0 ? nullptr : &memberRoom);
        world.camera = {0.0f, 0.0f, c.cameraHeight};
        EXPECT_EQ(c.placeable->IsNearCamera(), c.near) << c.indoors << " " << c.memberRoom;
        c.placeable->SetRoom(nullptr);
        member.SetRoom(nullptr);
        c.placeable->RemoveFromArea();
    }
    // Indoors without a party nothing is near.
    party.followers.RemoveActiveMember(member.GetId(), true);
    crate.AddToArea(&hall, {0.0f, 0.0f, 0.0f}, false);
    world.camera = {0.0f, 0.0f, 10.0f};
    EXPECT_FALSE(crate.IsNearCamera());
    crate.RemoveFromArea();
}

TEST_F(PlaceableWorld, ThePlotFlagHidesActionFourFromLooting)
{
    Table table;
    table.columns = {{H(u"ID"), Kind::Int}, {H(u"Label"), Kind::Int}, {H(u"s0"), Kind::Int}, {H(u"a1"), Kind::Int},
                     {H(u"t1"), Kind::Int}, {H(u"x1"), Kind::Int}, {PlaceableStateTable::FlagColumnHash, Kind::Int}};
    // Action 4 is the one the plot flag acts on: with it the state offers 0, without it 4, and
    // neither can be looted. Action 11 keeps its number on a plot chest and stays lootable, so the
    // flag does not block looting as such. Action 7 cannot be looted although nothing is hidden.
    const struct
    {
        int32_t action;
        bool plot;
        bool lootable;
    } cases[] = {{3, false, true}, {11, true, true}, {4, false, false}, {4, true, false}, {7, false, false}};
    for (const auto& c : cases)
    {
        table.rows = {{I(0), I(0), I(10), I(c.action), I(0), I(-1), I(0)}};
        const std::vector<uint8_t> bytes = Write(table);
        G2DA gda(u"loot.gda");
        ASSERT_TRUE(gda.LoadFromBuffer(bytes.data(), bytes.size()));
        PlaceableStateTable states(u"loot");
        states.Decode(gda);
        CCPlaceable& chest = MakeCrate();
        chest.SetStateTable(&states);
        chest.SetPlot(c.plot);
        Put(chest);
        // The chest is filled and usable in all cases, so a refusal to be looted can come from the
        // action alone.
        chest.SetInteractive(true);
        EXPECT_EQ(chest.GetStateAction(0), c.action == 4 && c.plot ? 0 : c.action);
        EXPECT_EQ(chest.IsLootable(), c.lootable) << c.action << " " << c.plot;
        // The table is a local of this pass, while the chest stays with the fixture until the test
        // ends. Without this line the chest would keep a pointer to a destroyed table.
        chest.SetStateTable(nullptr);
    }
}

// --- save --------------------------------------------------------------------------------------------

TEST_F(PlaceableWorld, TheSaveStructRoundTripsWithItsInventory)
{
    CCPlaceable& chest = MakeCrate();
    Put(chest);
    Put(chest);
    chest.SetPickLock(55);
    chest.SetTreasureRank(3);
    chest.SetIsBodyBag(true);
    chest.SetLootableObjectId(321);
    chest.SetTrapDisarm(9);

    GFF4Document document;
    document.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    // Adds the placeable's struct to the document and returns its index, which the root's field
    // type needs. So it has to run before the root is defined, and the schema is applied after
    // both.
    const int32_t index = CCPlaceable::DeclareSaveStruct(document);
    ASSERT_GE(index, 0);
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(index));
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct saved = document.GetRootStruct().GetStruct(1);
    chest.SaveToGff(saved);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(document.Serialize(bytes));

    // The items come back from the save alone: the placeable that held them is gone.
    placeables.clear();
    GFF4Document reread;
    ASSERT_TRUE(reread.Load(bytes.data(), bytes.size()));
    CCPlaceable copy(InvalidObjectId);
    ASSERT_EQ(copy.LoadFromSaveGff(reread.GetRootStruct().GetStruct(1)), 1);
    EXPECT_EQ(copy.GetCurrentHealth(), 10);
    // The crate's template gives "Health" but no "MaxHealth", so the 0 is the saved value coming
    // back, next to a current health of 10.
    EXPECT_EQ(copy.GetMaxHealth(), 0);
    EXPECT_EQ(copy.GetPickLock(), 55);
    EXPECT_EQ(copy.GetTreasureRank(), 3);
    EXPECT_TRUE(copy.IsBodyBag());
    EXPECT_EQ(copy.GetLootableObjectId(), 321);
    EXPECT_EQ(copy.GetTrapDisarm(), 9);
    EXPECT_EQ(copy.GetRepository().GetItemCount(), 2);

    // A struct of an older definition without the optional fields keeps what the template gave.
    GFF4Document old;
    GFF4StructDefinition plain(YDBase::FourCC("PLC1"));
    CCObject::DeclareBaseFields(plain);
    plain.AddField(CCPlaceable::CurrentHealthField, GFF4::Int32);
    plain.AddField(CCPlaceable::StateField, GFF4::UInt16);
    ASSERT_GE(old.SetRootStructDefinition(plain), 0);
    ASSERT_TRUE(old.ApplySchema());
    old.GetRootStruct().SetInt32Field(CCPlaceable::CurrentHealthField, 4);
    CCPlaceable& fromTemplate = MakeCrate();
    // These values are in neither the crate template nor the old struct. They must survive the
    // load, while the current health, which the struct does hold, changes from 10 to 4.
    fromTemplate.SetPickLock(70);
    fromTemplate.SetTrapDetection(6);
    ASSERT_EQ(fromTemplate.LoadFromSaveGff(old.GetRootStruct()), 1);
    EXPECT_EQ(fromTemplate.GetCurrentHealth(), 4);
    EXPECT_EQ(fromTemplate.GetPickLock(), 70);
    EXPECT_EQ(fromTemplate.GetTrapDetection(), 6);
    // An empty struct is reported with 0, where a successful load returns 1.
    EXPECT_EQ(fromTemplate.LoadFromSaveGff(GFF4Struct()), 0);
}

TEST_F(PlaceableWorld, ACloneHasItsOwnEmptyInventoryAndSharesTheWalkmeshes)
{
    CCPlaceable& crate = MakeCrate();
    Put(crate);
    crate.SetUsePoints({{1.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}});
    std::unique_ptr<CCObject> cloned(crate.Clone());
    ASSERT_TRUE(cloned);
    CCPlaceable* copy = cloned->AsPlaceable();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetId(), crate.GetId());
    EXPECT_EQ(copy->GetRepository().GetItemCount(), 0);
    // The same address, not just equal contents: the copy shares the grids, and the items are what
    // it does not take over. After the original is destroyed below, the shared grid must still be
    // there.
    EXPECT_EQ(copy->GetWalkmesh(0), crate.GetWalkmesh(0));
    EXPECT_EQ(copy->GetUsePointCount(), 2);
    placeables.clear();
    // The walkmeshes and use points outlive the original in the copy.
    EXPECT_EQ(copy->GetWalkmesh(0)->GetColumnCount(), 4);
    EXPECT_FLOAT_EQ(copy->GetNearestUsePoint({0.0f, 3.0f, 0.0f}).y, 2.0f);
}

// --- sounds and contacts -----------------------------------------------------------------------------

TEST_F(PlaceableWorld, SoundEventsNameTheAppearanceColumnThatHoldsTheSound)
{
    // The label names a column of the appearance table. Blanks and the tab around it are dropped
    // and case is ignored, so it leads to the "opensound" column, whose value is the sound that is
    // played.
    rules.strings[{CCPlaceable::SoundEventTable, 2, Crc32Wide(u"label")}] = u"  OpenSound\t";
    rules.strings[{CCPlaceable::AppearanceTable, Crate, Crc32Wide(u"opensound")}] = u"plc_chest_open";
    rules.strings[{CCPlaceable::AppearanceTable, Crate, Crc32Wide(u"opencontainersound")}] = u"gui_container";
    CCPlaceable& crate = MakeCrate();
    crate.PlaySoundEvent(2, {1.0f, 2.0f, 3.0f});
    // Sound event 5 has no row in the table and plays nothing. With the animation event that has
    // no text also silent, three sounds remain of the five attempts, and their order is checked
    // below.
    crate.PlaySoundEvent(5, {1.0f, 2.0f, 3.0f});
    crate.PlayOpenContainerSound();
    AnimationEvent event;
    event.type = 27;
    EXPECT_FALSE(crate.HandleAnimationEvent(event, false)) << "an empty text names no column";
    event.text = u"OPENSOUND";
    EXPECT_TRUE(crate.HandleAnimationEvent(event, false));
    ASSERT_EQ(services.sounds.size(), 3u);
    EXPECT_EQ(services.sounds[0].name, "plc_chest_open");
    EXPECT_FLOAT_EQ(services.sounds[0].point.y, 2.0f);
    EXPECT_EQ(services.sounds[1].name, "gui_container");
    EXPECT_FALSE(services.sounds[1].positioned);
    EXPECT_EQ(services.sounds[2].name, "plc_chest_open");
}

// Counts how often the contact report wakes it. The test looks at the sum over both actors, so 2
// means one call for each side.
struct Sleeper final : Physics::ITriggerActor
{
    void WakeUp() override { ++wakes; }
    int32_t wakes = 0;
};

TEST_F(PlaceableWorld, OnlyTheTwoFlagPairsOfAContactReachThePlaceable)
{
    CCPlaceable& crate = MakeCrate();
    crate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    CCPlaceable& walker = MakeCrate();
    // Makes the walker the player's creature. It is a placeable like the crate, which is enough
    // here, as the services hand out nothing but its id.
    world.player = walker.GetId();
    CPhysicsTriggerReport report;
    Sleeper actorA;
    Sleeper actorB;
    // The two shapes name their object in different ways: the character by a pointer to its owner,
    // the trigger by the id of the placeable. The stranger's id, 4242, stands for an object that
    // is not there.
    Physics::TriggerShape character{Physics::TriggerShape::GameObjectOwner, &walker, InvalidObjectId, {}, &actorA};
    Physics::TriggerShape trigger{1, nullptr, crate.GetId(), {}, &actorB};
    Physics::TriggerShape stranger{1, nullptr, 4242, {}, &actorA};
    // A contact counts when one side has flag 0x10 and the other 0x4. With the character first,
    // status 1 lifts one obstacle mark, 16 to 8; with the trigger first it sets the touched state
    // and leaves the marks. Status 1 and 4 wake both actors, status 2 wakes none, and a stranger
    // wakes them without affecting the crate.
    const struct
    {
        const Physics::TriggerShape* a;
        uint32_t flagsA;
        const Physics::TriggerShape* b;
        uint32_t flagsB;
        uint32_t status;
        int32_t wakes;
        int32_t avoidance;
        bool touched;
    } cases[] = {
        {&character, 0x10, &trigger, 0x10, 1, 0, 16, false},
        {&character, 0x4, &trigger, 0x4, 1, 0, 16, false},
        {&character, 0x10, &trigger, 0x4, 1, 2, 8, false},
        {&stranger, 0x10, &trigger, 0x4, 1, 2, 16, false},
        {&character, 0x10, &trigger, 0x4, 4, 2, 16, false},
        {&character, 0x10, &trigger, 0x4, 2, 0, 16, false},
        {&trigger, 0x4, &character, 0x10, 2, 0, 16, false},
        {&trigger, 0x4, &character, 0x10, 1, 2, 16, true},
    };
    for (const auto& c : cases)
    {
        // Brings the grid to 16 for each case, whatever the last one left. The flag is still set
        // from the pass before and would mark nothing, so the second argument forces a new mark of
        // 8; the reapply adds the other 8.
        ClearAvoidance();
        crate.SetObstacleFlag(true, true);
        crate.ReapplyObstacle();
        crate.AIUpdate(0.0f);
        actorA.wakes = actorB.wakes = 0;
        report.OnTrigger(*c.a, c.flagsA, *c.b, c.flagsB, c.status);
        EXPECT_EQ(actorA.wakes + actorB.wakes, c.wakes) << std::hex << c.flagsA << " " << c.flagsB << " " << c.status;
        EXPECT_EQ(AvoidedCells(), c.avoidance);
        EXPECT_EQ(crate.WasTouched(), c.touched);
    }
}

// Writes the seed corpus of the placeable fuzz target: QM_PLACEABLE_SEEDS=<fuzz/corpus/Placeable>.
TEST_F(PlaceableWorld, FuzzSeedsWhenAsked)
{
    // Without the variable the test is skipped, so a normal run writes no files.
    const char* seeds = std::getenv("QM_PLACEABLE_SEEDS");
    if (!seeds)
        GTEST_SKIP() << "QM_PLACEABLE_SEEDS not set";
    // The first byte of a seed chooses the reader: 0 for a walkmesh, 1 for a saved placeable, 2
    // for a template. The file's bytes follow, at most `keep` of them; SIZE_MAX therefore means
    // the whole file.
    const auto write = [&](const char* name, uint8_t reader, const std::vector<uint8_t>& bytes, size_t keep) {
        std::ofstream out(std::string(seeds) + "/" + name, std::ios::binary);
        out.put(static_cast<char>(reader));
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(std::min(keep, bytes.size())));
    };
    const std::vector<uint8_t> walkmesh = WalkmeshFile({{4, 2, 8}, {4, 1, 7}});
    write("crate.pwk", 0, walkmesh, walkmesh.size());
    // A whole file whose grid promises 8 cells and holds 5, so the mismatch is in the contents.
    // The next seed has the opposite trouble: correct contents that stop halfway.
    write("short-cells.pwk", 0, WalkmeshFile({{4, 2, 8, 5}}), SIZE_MAX);
    write("truncated.pwk", 0, walkmesh, walkmesh.size() / 2);

    CCPlaceable& chest = MakeCrate();
    Put(chest);
    chest.SetPickLock(20);
    GFF4Document document;
    GFF4StructDefinition root(YDBase::FourCC("PLC1"));
    CCPlaceable::DeclareSaveFields(root, document);
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct data = document.GetRootStruct();
    chest.SaveToGff(data);
    std::vector<uint8_t> save;
    ASSERT_TRUE(document.Serialize(save));
    write("chest-save.gff", 1, save, save.size());
    write("truncated-save.gff", 1, save, save.size() - 40);

    Gff32Test::Builder gff;
    gff.Word(0, "Appearance", GFF32::TypeDWORD, Crate);
    gff.Word(0, "Health", GFF32::TypeSHORT, 12);
    gff.Word(0, "DieWhenEmpty", GFF32::TypeBYTE, 1);
    gff.Word(0, "InitialState", GFF32::TypeINT, 1);
    const std::vector<uint8_t> utp = gff.Write("UTP ");
    write("chest.utp", 2, utp, utp.size());
    write("truncated.utp", 2, utp, utp.size() - 10);
}
// --- the model ------------------------------------------------------------------------------------

// What the next models are made with.
struct ModelPlan
{
    // With `hold` the load is accepted and stays open until the test calls Finish. With `refuse`
    // the request itself returns false and no ready notice is sent.
    bool hold = false;
    bool refuse = false;
    std::vector<Math::Vector4f> useNodes;
    bool hasBounds = false;
    Math::Vector3f low;
    Math::Vector3f high;
    // The value -1 means that the model has no door component; any other value is the component's
    // own mode.
    int32_t doorMode = -1;
};

// Plays the model for a placeable: it answers from its plan and writes down what it is told. It
// holds a copy of the plan, so a change to the global plan affects models made afterwards and not
// this one.
struct RecordingModel final : QmTest::StubAnimatedModel
{
    explicit RecordingModel(const ModelPlan& plan) : plan(plan) {}

    struct Request
    {
        uint32_t owner;
        std::string name;
        int32_t kind;
        bool async;
    };
    bool RequestLoad(uint32_t owner, const YDBase::YDString& name, int32_t kind, const Math::Vector3f&,
                     const Math::Quaternion&, bool async) override
    {
        requests.push_back({owner, name.ToNarrow().c_str(), kind, async});
        if (plan.refuse)
            return false;
        // The name is stored before the ready notice, which runs inside this call. A listener that
        // asks for the loaded name during the notice thus gets the new one.
        loaded = name;
        if (!plan.hold)
            NotifyReady(false);
        return true;
    }
    void Finish(bool failed) { NotifyReady(failed); }
    void SetLodLevel(int32_t level) override { lodLevels.push_back(level); }
    YDBase::YDString GetLoadedName() const override { return loaded; }
    void ReleaseResources() override { loaded.clear(); }
    void SetAnimationTree(const YDBase::YDString& name, int32_t priority) override
    {
        tree = name.ToNarrow().c_str();
        treePriority = priority;
    }
    int32_t GetUseNodeCount() const override { return static_cast<int32_t>(plan.useNodes.size()); }
    Math::Vector4f GetUseNode(int32_t index) const override { return plan.useNodes[static_cast<size_t>(index)]; }
    bool GetWorldBounds(Math::Vector3f& low, Math::Vector3f& high) const override
    {
        low = plan.low;
        high = plan.high;
        return plan.hasBounds;
    }
    bool HasDoorComponent() const override { return plan.doorMode != -1; }
    int32_t GetDoorComponentMode() const override { return plan.doorMode; }
    void SetDoorComponentMode(int32_t mode) override { doorModes.push_back(mode); }
    void SetDoorComponentParameter(float value) override { doorParameter = value; }
    // Flags add up over the calls, while the room ids keep just the last pair. A pair of -1 and -1
    // means that no ids were passed.
    void SetModelFlag(uint32_t flag) override { flags |= flag; }
    void SetRoomIds(int32_t first, int32_t second) override { rooms = {first, second}; }
    void SetLightLevel(float level) override { lightLevels.push_back(level); }
    bool AcceptPathRegion(int32_t value) override
    {
        region = value;
        return true;
    }
    bool IsInScene(void* value) const override { return scene == value; }
    void AttachToScene(void* value) override { scene = value; }

    ModelPlan plan;
    std::vector<Request> requests;
    YDBase::YDString loaded;
    std::string tree;
    int32_t treePriority = 0;
    std::vector<int32_t> doorModes;
    float doorParameter = 0.0f;
    uint32_t flags = 0;
    std::pair<int32_t, int32_t> rooms{-1, -1};
    std::vector<float> lightLevels;
    int32_t region = -99;
    void* scene = nullptr;
    std::vector<int32_t> lodLevels;
};

// The model factory is installed as a plain function that gets no test data, so the plan goes in
// and the models come out through these globals. The pointers do not own the models; the
// placeables do, and the list must be emptied when they go.
ModelPlan g_plan;
std::vector<RecordingModel*> g_models;

std::unique_ptr<IAnimatedModel> MakeRecordingModel(int32_t)
{
    auto model = std::make_unique<RecordingModel>(g_plan);
    g_models.push_back(model.get());
    return model;
}

struct PlaceableModelWorld : PlaceableWorld
{
    // The base fixture is complete before this body runs and has made no placeable yet, so each
    // placeable of a test gets its model from the recording factory. Plan and list are reset, as
    // globals carry over from one test to the next.
    PlaceableModelWorld()
    {
        g_plan = {};
        g_models.clear();
        previous = InstallAnimatedModelFactory(&MakeRecordingModel);
    }
    // Destroys the placeables, and with them their models, while the recording factory is still
    // installed. The base destructor would do it too, but after the former factory is back.
    ~PlaceableModelWorld() override
    {
        placeables.clear();
        g_models.clear();
        InstallAnimatedModelFactory(previous);
    }
    static RecordingModel& ModelOf(CCPlaceable& placeable)
    {
        // The cast holds because models in this fixture come from MakeRecordingModel, which makes
        // no other type.
        return static_cast<RecordingModel&>(*placeable.CCObject::GetAnimatedModel());
    }
    AnimatedModelFactory previous = nullptr;
};

TEST_F(PlaceableModelWorld, TheModelFinishesThePlaceableWhenItIsReady)
{
    g_plan.hold = true;
    // Use nodes carry a fourth component that the position is divided by: (2, 4, 6, 2) becomes (1,
    // 2, 3). A 0 there must not be divided by, so (1, 2, 0, 0) stays (1, 2, 0). The two points
    // differ in z alone, which is why the queries below ask from z -1 and z 4.
    g_plan.useNodes = {{1.0f, 2.0f, 0.0f, 0.0f}, {2.0f, 4.0f, 6.0f, 2.0f}};
    g_plan.hasBounds = true;
    g_plan.low = {-1.0f, -1.0f, -0.5f};
    g_plan.high = {1.0f, 1.0f, 2.5f};
    rules.strings[{CCPlaceable::AppearanceTable, Crate, Crc32Wide(u"blendtree")}] = u"crate_tree";
    CCPlaceable& crate = MakeCrate();
    RecordingModel& model = ModelOf(crate);
    ASSERT_EQ(model.requests.size(), 1u);
    EXPECT_EQ(model.requests[0].owner, crate.GetId());
    EXPECT_EQ(model.requests[0].name, "plc_crate");
    EXPECT_EQ(model.requests[0].kind, CCPlaceable::ModelKind);
    EXPECT_FALSE(crate.IsModelLoaded()) << "a held load finishes later";
    EXPECT_EQ(crate.GetUsePointCount(), 0);

    // A failed notice leaves the placeable unfinished, yet it keeps listening: the good notice
    // that follows completes it, setting the animation tree, the use points and the height.
    model.Finish(true);
    EXPECT_FALSE(crate.IsModelLoaded()) << "a failed load finishes nothing";
    model.Finish(false);
    EXPECT_TRUE(crate.IsModelLoaded());
    EXPECT_EQ(model.tree, "crate_tree");
    EXPECT_EQ(model.treePriority, 5);
    ASSERT_EQ(crate.GetUsePointCount(), 2);
    const Math::Vector3f first = crate.GetNearestUsePoint({1.0f, 2.0f, -1.0f});
    EXPECT_FLOAT_EQ(first.z, 0.0f) << "w 0 reads as 1";
    const Math::Vector3f second = crate.GetNearestUsePoint({1.0f, 2.0f, 4.0f});
    EXPECT_FLOAT_EQ(second.x, 1.0f);
    EXPECT_FLOAT_EQ(second.z, 3.0f) << "divided by w";
    EXPECT_FLOAT_EQ(crate.GetHeight(), 2.5f) << "the top of the bounds above the placeable";

    // The name it holds is not asked for again; another name replaces it.
    EXPECT_TRUE(crate.LoadModel(u"plc_crate", false));
    EXPECT_EQ(model.requests.size(), 1u);
    EXPECT_TRUE(crate.LoadModel(u"plc_barrel", true));
    ASSERT_EQ(model.requests.size(), 2u);
    EXPECT_TRUE(model.requests[1].async);
    EXPECT_FALSE(crate.IsModelLoaded());
}

// The level-of-detail manager as the placeable sees it: its answer, and what it was asked.
struct AnsweringRecycler final : ILodRecycler
{
    AnsweringRecycler() { previous = Install(this); }
    ~AnsweringRecycler() override { Install(previous); }
    int32_t GetLevelFor(CCObject& object, bool anyArea) override
    {
        asked.push_back({object.GetId(), anyArea});
        return 2;
    }
    void AddObject(ObjectId object) override { added.push_back(object); }
    std::vector<std::pair<ObjectId, bool>> asked;
    std::vector<ObjectId> added;
    ILodRecycler* previous = nullptr;
};

TEST_F(PlaceableModelWorld, TheModelIsRequestedAtTheManagersLevelUnlessLoadingIsDeferred)
{
    AnsweringRecycler recycler;
    g_plan.hold = true;
    CCPlaceable& crate = MakeCrate();
    RecordingModel& model = ModelOf(crate);
    ASSERT_EQ(model.requests.size(), 1u);
    ASSERT_EQ(recycler.asked.size(), 1u);
    EXPECT_EQ(recycler.asked[0], std::make_pair(crate.GetId(), false)) << "the player's area only";
    EXPECT_EQ(crate.GetLodLevel(), 2);
    EXPECT_EQ(model.lodLevels, std::vector<int32_t>{2}) << "before the load";
    EXPECT_EQ(recycler.added, std::vector<ObjectId>{crate.GetId()}) << "an active placeable joins the pass";

    // While the game loads, any area counts.
    world.mode = GameModeNumber::Loading;
    EXPECT_TRUE(crate.LoadModel(u"plc_barrel", true));
    ASSERT_EQ(recycler.asked.size(), 2u);
    EXPECT_TRUE(recycler.asked[1].second);

    // Deferred loading leaves the level to the pass.
    CCPlaceable::SetDeferredModelLoading(true);
    // The switch is static and applies to all placeables, so it is put back right after the load.
    // The model is still requested, the third time, but the manager is not asked and no level is
    // set, so both of those counts stay at 2.
    EXPECT_TRUE(crate.LoadModel(u"plc_chest", false));
    CCPlaceable::SetDeferredModelLoading(false);
    EXPECT_EQ(model.requests.size(), 3u);
    EXPECT_EQ(recycler.asked.size(), 2u);
    EXPECT_EQ(model.lodLevels.size(), 2u);
}

TEST_F(PlaceableModelWorld, HeightComesFromTheAppearanceOrTheModelsBounds)
{
    const struct
    {
        bool column;
        float columnHeight;
        bool bounds;
        float height;
    } cases[] = {
        {true, 1.75f, true, 1.75f}, // the column wins
        {true, 0.0f, true, 2.0f},   // a zero column falls back to the bounds
        {false, 0.0f, true, 2.0f},  // no column
        {false, 0.0f, false, 0.0f}, // no bounds either
    };
    for (const auto& c : cases)
    {
        // The rules outlive a case, so a height written by the one before has to go first.
        // Otherwise "no column" would silently test the old value.
        rules.floats.erase({CCPlaceable::AppearanceTable, Crate, Crc32Wide(u"height")});
        if (c.column)
            rules.floats[{CCPlaceable::AppearanceTable, Crate, Crc32Wide(u"height")}] = c.columnHeight;
        g_plan.hasBounds = c.bounds;
        // The bounds end at z 3 and the crate is moved to z 1, so the height from the bounds is 3
        // - 1 = 2, measured from the placeable and not from the ground.
        g_plan.high = {0.0f, 0.0f, 3.0f};
        CCPlaceable& crate = MakeCrate();
        crate.SetPosition({0.0f, 0.0f, 1.0f}, true);
        EXPECT_FLOAT_EQ(crate.ComputeHeight(), c.height) << c.column << " " << c.columnHeight << " " << c.bounds;
    }
}

TEST_F(PlaceableModelWorld, AModelThatIsRefusedLeavesThePlaceablePosedWithoutIt)
{
    // A refusal differs from a load that fails later: no notice will follow, so the placeable
    // completes itself at once. It counts as loaded and takes its height, 1.5, from the
    // appearance.
    g_plan.refuse = true;
    rules.floats[{CCPlaceable::AppearanceTable, Crate, Crc32Wide(u"height")}] = 1.5f;
    CCPlaceable& crate = MakeCrate();
    EXPECT_EQ(ModelOf(crate).requests.size(), 1u);
    EXPECT_TRUE(crate.IsModelLoaded());
    EXPECT_FLOAT_EQ(crate.GetHeight(), 1.5f);
}

TEST_F(PlaceableModelWorld, TheDoorComponentFollowsTheDoorsVisibility)
{
    folder.Add("plc_door_8.pwk", AsString(WalkmeshFile({{4, 1, 8}})));
    rules.ints[{CCPlaceable::AppearanceTable, Door, Crc32Wide(u"doorcomponent")}] = 1;
    rules.bools[{CCPlaceable::AppearanceTable, Door, Crc32Wide(u"removewhendead")}] = true;
    g_plan.doorMode = 3;
    AddTemplate("door", Door, [](Gff32Test::Builder& gff) { gff.Word(0, "Health", GFF32::TypeSHORT, 10); });
    CCPlaceable& door = Make("door");
    door.SetStateTable(&DoorStates(true));
    door.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    RecordingModel& model = ModelOf(door);
    // Stands in for a scene. Just its address is passed on and compared, so its type and value do
    // not matter.
    int32_t scene = 0;
    door.AttachModelToScene(&scene);
    EXPECT_EQ(model.scene, &scene);
    EXPECT_FLOAT_EQ(model.doorParameter, 0.2f);
    EXPECT_EQ(door.GetDoorComponentMode(), 3);
    EXPECT_EQ(model.region, PathfindingSystem::GetExisting()->CanReach(area.GetId(), door.GetPositionValue()));
    EXPECT_EQ(BlockedCells(), 4) << "a door stamps whatever its mode";
    ASSERT_FALSE(model.doorModes.empty());
    EXPECT_EQ(model.doorModes.back(), 3) << "closed: the model's own mode";
    // The state's blockvis value drives the component: state 1 has 0 and sets mode 1, state 0 has
    // 1 and restores the model's own mode, 3. The own mode must be remembered apart from the
    // current one, or closing the door could not bring it back.
    door.ChangeState(1, false);
    EXPECT_EQ(model.doorModes.back(), 1) << "open: the view passes";
    door.ChangeState(0, false);
    EXPECT_EQ(model.doorModes.back(), 3);
    // The door is closed when it dies, so its state still says that it blocks the view. The death
    // overrides this because the appearance is removed on death, and the 4 stamped cells are freed
    // as well.
    door.ChangeHealth(0, 1);
    EXPECT_EQ(model.doorModes.back(), 1) << "a door removed on death no longer hides anything";
    EXPECT_EQ(BlockedCells(), 0);
}

TEST_F(PlaceableModelWorld, ANonDoorWhoseModelForbidsStampingBlocksNothing)
{
    // For a placeable that is no door, mode 1 forbids the stamp and mode 2 allows it. The order of
    // joining must not change the result, which is why both modes are tried both ways.
    const struct
    {
        int32_t mode;
        bool joinsTheWorldLater;
        int32_t blocked;
    } cases[] = {
        {2, false, 8},
        {1, false, 0}, // the model is attached, and its mode known, before the stamp
        {1, true, 0},  // stamped before the model was attached: cleared once the mode is known
        {2, true, 8},
    };
    for (const auto& c : cases)
    {
        g_plan.doorMode = c.mode;
        CCPlaceable& crate = MakeCrate();
        if (c.joinsTheWorldLater)
            crate.SetInWorld(false);
        crate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
        if (c.joinsTheWorldLater)
        {
            // The mode is not known yet, so the crate stamps its 8 cells whatever the plan says.
            // Joining the world attaches the model, and with mode 1 the stamp has to be taken
            // back.
            EXPECT_EQ(BlockedCells(), 8);
            crate.SetInWorld(true);
        }
        EXPECT_EQ(BlockedCells(), c.blocked) << c.mode << " " << c.joinsTheWorldLater;
        placeables.clear();
        EXPECT_EQ(BlockedCells(), 0) << c.mode << " " << c.joinsTheWorldLater;
    }
}

TEST_F(PlaceableModelWorld, TheModelLearnsItsRoomsAndTheirLight)
{
    AddTemplate("gate", Crate, [](Gff32Test::Builder& gff) {
        gff.Word(0, "RoomID1", GFF32::TypeINT, 7);
        gff.Word(0, "RoomID2", GFF32::TypeINT, 8);
    });
    CCPlaceable& gate = Make("gate");
    gate.SetStateTable(&DoorStates(true));
    gate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    // Masks out the one flag, as the model may have been given others too.
    EXPECT_EQ(ModelOf(gate).flags & IAnimatedModel::BetweenRoomsFlag, IAnimatedModel::BetweenRoomsFlag);
    EXPECT_EQ(ModelOf(gate).rooms, std::make_pair(7, 8));
    gate.RemoveFromArea();

    CCPlaceable& crate = MakeCrate();
    crate.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
    RoomOf room(3);
    crate.SetRoom(&room);
    // Three updates see the levels 0.4, 0.4 and 0.7. The second finds nothing new, so the model
    // gets two values in all.
    area.SetRoomState(3, {0.4f, 1});
    crate.AIUpdate(0.1f);
    crate.AIUpdate(0.1f);
    area.SetRoomState(3, {0.7f, 1});
    crate.AIUpdate(0.1f);
    EXPECT_EQ(ModelOf(crate).lightLevels, (std::vector<float>{0.4f, 0.7f})) << "only changes are pushed";
    EXPECT_EQ(ModelOf(crate).rooms, std::make_pair(-1, -1)) << "a placeable of one room has no room ids";
    // The room is a local and the crate belongs to the fixture, so the pointer is cleared before
    // the room ends.
    crate.SetRoom(nullptr);
    crate.RemoveFromArea();
}

TEST_F(PlaceableModelWorld, ABodyBagTakesTheCorpseModelOfItsCreature)
{
    CCPlaceable& bag = MakeCrate();
    RecordingModel& model = ModelOf(bag);
    bag.SetIsBodyBag(true);
    Put(bag);
    Living rat;
    rat.AddToArea(&area, {1.0f, 1.0f, 0.0f}, false);
    // The creature's appearance has no corpse model in the rules, so the default one is taken. The
    // load is not asynchronous and the plan does not hold it back, so the bag has its new model
    // when this call returns.
    bag.TurnIntoBodyBag(rat);
    ASSERT_EQ(model.requests.size(), 2u);
    EXPECT_EQ(model.requests[1].name, YDBase::YDString(CCPlaceable::DefaultCorpseModel).ToNarrow().c_str());
    EXPECT_FALSE(model.requests[1].async);
    EXPECT_TRUE(bag.IsModelLoaded());
    rat.RemoveFromArea();
}
}
