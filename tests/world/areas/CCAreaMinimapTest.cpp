// The area's minimap and published data: the rectangle and texture name from the description file
// or from the layout's bounds, the saved explored bytes taken only at the minimap's size, the
// player's presence and steps marking cells, and the scale message made by name.

#include "base/objects/CGameObjectArray.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"
#include "messages/game/AreaMessages.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/world/areas/LayoutFixture.h"
#include "world/areas/AreaMinimap.h"
#include "world/areas/CCArea.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CCAreaMinimapTestLocal
{
using LayoutTest::GffNode;

// What the area asks of its minimap.
struct RecordingMinimap final : IAreaMinimap
{
    // The four numbers are kept in call order, left, top, right, bottom, so a test can tell a
    // swapped top and bottom from a right call.
    void Init(float left, float top, float right, float bottom) override
    {
        rectangle = {left, top, right, bottom};
        // Starting over with four zero bytes forgets what was explored. The save test relies on
        // it: zeros after a set-up mean that no saved bytes were taken.
        bits.assign(4, 0);
    }
    bool SetExploredBits(const uint8_t* bytes, size_t count) override
    {
        // Another count is refused before anything is written, so five bytes offered to a map of
        // four leave the four as they were.
        if (count != bits.size())
            return false;
        bits.assign(bytes, bytes + count);
        return true;
    }
    bool MergeExploredBits(const uint8_t*, size_t) override { return false; }
    const uint8_t* GetExploredBits() const override { return bits.data(); }
    size_t GetExploredByteCount() const override { return bits.size(); }
    void SetCurrent() override { ++madeCurrent; }
    void MarkExplored(const Math::Vector3f& position) override { marks.push_back(position); }

    std::vector<float> rectangle;
    std::vector<uint8_t> bits;
    int32_t madeCurrent = 0;
    std::vector<Math::Vector3f> marks;
};
// A borrowed pointer to the map the factory made last. Ownership goes out with the unique_ptr, so
// this may be read only while that map's owner keeps it.
RecordingMinimap* g_lastMinimap = nullptr;

// Stands in for the world's services while it is in scope. The one installed before is put back on
// destruction, so nested instances must end in reverse order.
struct PlayerServices final : WorldObjectServices
{
    PlayerServices() { previous = Install(this); }
    ~PlayerServices() override { Install(previous); }
    ObjectId GetPlayerCreatureId() override { return player; }
    // Starts as the invalid id, so a test has no player until it sets one.
    ObjectId player = InvalidObjectId;
    WorldObjectServices* previous = nullptr;
};

class AreaMinimap : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGameObjectArray::Create();
        // The factory has to be in place before an area is made, since the tests look at the area
        // through the recording map it hands out.
        SetAreaMinimapFactory([]() -> std::unique_ptr<IAreaMinimap> {
            auto map = std::make_unique<RecordingMinimap>();
            g_lastMinimap = map.get();
            return map;
        });
    }
    void TearDown() override
    {
        // The area goes first, while the object array it was made under and its minimap still
        // exist.
        area.reset();
        SetAreaMinimapFactory(nullptr);
        g_lastMinimap = nullptr;
        CGameObjectArray::Destroy();
    }

    // An area named `name` whose layout "Lay" spans (-50, -20) to (150, 80).
    CCArea& Load(const std::string& name)
    {
        // One room, whose name "laya" must match the "laya.rml" added below.
        GffNode row;
        row.Add(3031, 1).Add(3033, std::u16string(u"laya")).Add(3140, Math::Vector3f(0, 0, 0)).Add(3141,
                                                                                                   Math::Vector3f(1, 1, 1));
        GffNode layout;
        // Fields 3138 and 3139 are the low and high corners, read by the bounds test as left -50,
        // bottom -20, right 150 and top 80.
        layout.Add(3122, uint8_t(0))
            .Add(3016, std::vector<GffNode>{row})
            .Add(3138, Math::Vector3f(-50, -20, 0))
            .Add(3139, Math::Vector3f(150, 80, 0));
        folder.Add("lay.arl", LayoutTest::GffBytes(layout));
        folder.Add("laya.rml", LayoutTest::GffBytes(GffNode{}));
        Gff32Test::Builder file;
        // The area says "Lay" while the files say "lay.arl", so a successful load also shows that
        // the case of the layout's name does not matter.
        file.String(0, "Layout", "Lay");
        const std::vector<uint8_t> bytes = file.Write("ARE ");
        folder.Add(name + ".are", std::string(bytes.begin(), bytes.end()));
        // The new area is built before the assignment destroys the old one. A reference returned
        // by an earlier call dangles from here on.
        area = std::make_unique<CCArea>(QmTest::ScriptFolder::Wide(name), InvalidObjectId);
        // An ASSERT cannot be used in a function that returns a value, so a failed load is
        // reported and the test goes on.
        EXPECT_TRUE(area->Load());
        return *area;
    }

    QmTest::ScriptFolder folder;
    std::unique_ptr<CCArea> area;
};

TEST_F(AreaMinimap, FromTheDescriptionFile)
{
    GffNode description;
    // The corners give x as left and right and y as bottom and top; 3137 gives the size, 600 by
    // 300. The nines sit in z, where no check expects them.
    description.Add(3138, Math::Vector3f(-30, -60, 9)).Add(3139, Math::Vector3f(570, 240, 9)).Add(3137,
                                                                                                Math::Vector3f(600, 300, 9));
    folder.Add("Lay_mmi.gff", LayoutTest::GffBytes(description));
    // The content is not an image: the file's presence alone selects the "_ph" name. The next test
    // leaves it out and gets "lay_mmap".
    folder.Add("lay_mmap_ph.dds", "x");
    CCArea& a = Load("village");
    EXPECT_EQ(a.GetMinimapLeft(), -30.0f);
    EXPECT_EQ(a.GetMinimapBottom(), -60.0f);
    EXPECT_EQ(a.GetMinimapRight(), 570.0f);
    EXPECT_EQ(a.GetMinimapTop(), 240.0f);
    EXPECT_EQ(a.GetMinimapWidth(), 600.0f);
    EXPECT_EQ(a.GetMinimapHeight(), 300.0f);
    EXPECT_EQ(a.GetMinimapTextureName(), u"lay_mmap_ph");
    // With a description the area publishes no resource name.
    EXPECT_TRUE(a.GetPublishedResRef().IsEmpty());
    ASSERT_NE(g_lastMinimap, nullptr);
    // Top comes before bottom here, so 240 is second and -60 last.
    EXPECT_EQ(g_lastMinimap->rectangle, (std::vector<float>{-30, 240, 570, -60}));
}

TEST_F(AreaMinimap, DescriptionWithoutSizeOrPlaceholderTexture)
{
    GffNode description;
    description.Add(3138, Math::Vector3f(0, 0, 0)).Add(3139, Math::Vector3f(60, 60, 0));
    folder.Add("Lay_mmi.gff", LayoutTest::GffBytes(description));
    CCArea& a = Load("village");
    // The size falls back to 1 and is not worked out from the corners, which would give 60.
    EXPECT_EQ(a.GetMinimapWidth(), 1.0f);
    EXPECT_EQ(a.GetMinimapHeight(), 1.0f);
    EXPECT_EQ(a.GetMinimapTextureName(), u"lay_mmap");
}

TEST_F(AreaMinimap, FromTheLayoutBounds)
{
    struct Case
    {
        // The texture name takes at most six letters of the area's name: "riverside" becomes
        // "rivers", while "cave" fits whole.
        std::string area;
        const char16_t* texture;
    } cases[] = {{"riverside", u"minimap_rivers"}, {"cave", u"minimap_cave"}};
    for (const Case& c : cases)
    {
        CCArea& a = Load(c.area);
        EXPECT_EQ(a.GetMinimapLeft(), -50.0f);
        EXPECT_EQ(a.GetMinimapBottom(), -20.0f);
        EXPECT_EQ(a.GetMinimapRight(), 150.0f);
        EXPECT_EQ(a.GetMinimapTop(), 80.0f);
        // Without a description the size stays 1, although the bounds are 200 wide.
        EXPECT_EQ(a.GetMinimapWidth(), 1.0f);
        // The published name is the area's own, uncut, unlike the texture name made from it.
        EXPECT_EQ(a.GetPublishedResRef(), QmTest::ScriptFolder::Wide(c.area));
        EXPECT_EQ(a.GetMinimapTextureName(), YDBase::YDString(c.texture));
    }
}

TEST_F(AreaMinimap, ExploredBytesOfTheSave)
{
    CCArea& a = Load("village");
    ASSERT_NE(g_lastMinimap, nullptr);
    GFF4Document document;
    GFF4StructDefinition root(0);
    // The root has one field, labelled 1, whose type is the struct flag joined with the index of
    // the area's save struct. The schema must be applied before the root struct is asked for it.
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(CCArea::DefineSaveStruct(document)));
    document.SetRootStructDefinition(root);
    document.ApplySchema();
    GFF4Struct saved = document.GetRootStruct().GetStruct(1);
    g_lastMinimap->bits = {1, 2, 3, 4};
    a.SaveState(saved);
    EXPECT_EQ(CCArea::ReadMinimapExplored(saved), (std::vector<uint8_t>{1, 2, 3, 4}));

    // Loading from that save restores them; bytes of another count belong to another rectangle
    // and leave the minimap unexplored.
    a.SetUpMinimap(&saved);
    EXPECT_EQ(g_lastMinimap->bits, (std::vector<uint8_t>{1, 2, 3, 4}));
    // A fifth byte makes the save one of another size. Set-up then clears the map to four zeros
    // and the five bytes are refused, which leaves the zeros.
    g_lastMinimap->bits = {1, 2, 3, 4, 5};
    a.SaveState(saved);
    a.SetUpMinimap(&saved);
    EXPECT_EQ(g_lastMinimap->bits, (std::vector<uint8_t>{0, 0, 0, 0}));
    // An empty struct reads as no bytes at all.
    EXPECT_TRUE(CCArea::ReadMinimapExplored(GFF4Struct()).empty());
}

TEST_F(AreaMinimap, PlayerPresenceAndStepsMark)
{
    PlayerServices services;
    CCArea& a = Load("village");
    ASSERT_NE(g_lastMinimap, nullptr);
    CCCreature hero(InvalidObjectId);
    // The id is set after the load, so the counts below start with the hero's arrival.
    services.player = hero.GetId();
    hero.SetPosition(Math::Vector3f{12.0f, 18.0f, 0.0f}, true);
    a.AddObject(hero.GetId(), true);
    EXPECT_EQ(g_lastMinimap->madeCurrent, 1);
    ASSERT_EQ(g_lastMinimap->marks.size(), 1u);
    EXPECT_EQ(g_lastMinimap->marks[0].x, 12.0f);
    hero.SetPosition(Math::Vector3f{30.0f, 18.0f, 0.0f}, true);
    // The hero already stands at 30 and the old position, 12, is passed along. The mark must come
    // from where the hero is now.
    a.OnObjectMoved(hero.GetId(), Math::Vector3f{12.0f, 18.0f, 0.0f});
    // A lower bound, because the last mark matters and not how many one step makes.
    ASSERT_GE(g_lastMinimap->marks.size(), 2u);
    EXPECT_EQ(g_lastMinimap->marks.back().x, 30.0f);
    // Another creature's steps explore nothing.
    CCCreature other(InvalidObjectId);
    a.AddObject(other.GetId(), true);
    // Counted after the other creature is added, so the comparison covers its step alone.
    const size_t before = g_lastMinimap->marks.size();
    other.SetPosition(Math::Vector3f{40.0f, 18.0f, 0.0f}, true);
    a.OnObjectMoved(other.GetId(), Math::Vector3f{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(g_lastMinimap->marks.size(), before);
    // Both creatures live on this function's stack while the area lasts until TearDown, so they
    // leave the area before they are destroyed.
    a.RemoveObject(other.GetId());
    a.RemoveObject(hero.GetId());
}

TEST_F(AreaMinimap, ScaleMessageByName)
{
    CCArea& a = Load("village");
    // The catalogue returns a raw pointer and the unique_ptr takes charge of it.
    std::unique_ptr<Messages::Message> byName(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDBase::YDString(u"OnMinimapScaleChangedMessage")));
    ASSERT_NE(byName, nullptr);
    // Setting 2.5 first makes the next send visible: the message made by name carries a scale of
    // 0, and the area's scale must drop to that.
    EXPECT_TRUE(Messages::Send(OnMinimapScaleChangedMessage(2.5f), static_cast<SmartData::SmartObject*>(&a)));
    EXPECT_EQ(a.GetMinimapScale(), 2.5f);
    EXPECT_TRUE(Messages::Send(*byName, static_cast<SmartData::SmartObject*>(&a)));
    EXPECT_EQ(a.GetMinimapScale(), 0.0f);
}
}
