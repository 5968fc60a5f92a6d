// The least area: it loads when its area resource exists, is registered as an area and takes the
// tag of an area file that reads.

#include "base/objects/CGameObjectArray.h"
#include "client/CClientExoApp.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/areas/CCArea.h"
#include "world/areas/IAreaLayout.h"
#include "world/core/ObjectRegistry.h"
#include "messages/smartdata/TokenManager.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a fresh global object array, because an area registers itself there when
// constructed. Areas are locals of the test bodies, so they are destroyed before TearDown takes
// the array away. The tests write small area files into the folder, construct areas by resource
// name, and compare what Load leaves behind with those files.
class Area : public ::testing::Test
{
protected:
    void SetUp() override { CGameObjectArray::Create(); }
    void TearDown() override { CGameObjectArray::Destroy(); }
    QmTest::ScriptFolder folder;
};

// An empty reverb leaves the ReverbPreset field out of the file altogether, so a caller that omits
// it tests an absent field, not an empty value.
std::string AreaFile(const std::string& tag, const std::string& reverb = "")
{
    Gff32Test::Builder b;
    b.String(0, "Tag", tag);
    if (!reverb.empty())
        b.String(0, "ReverbPreset", reverb);
    const std::vector<uint8_t> bytes = b.Write("ARE ");
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(Area, LoadsWhenItsResourceExistsAndIsRegisteredAsAnArea)
{
    folder.Add("field.are", AreaFile("Field_Tag"));
    folder.Add("standin.are", "not an area file");
    struct Case
    {
        const char16_t* name;
        bool loads;
        const char* tag;
    };
    // The name u"Field" finds "field.are", so the lookup ignores case. "standin" exists but cannot
    // be parsed: it still loads and keeps its resource name as tag. "missing" fails to load, yet
    // its tag is also its name.
    const Case cases[] = {{u"Field", true, "Field_Tag"}, {u"standin", true, "standin"}, {u"missing", false, "missing"}};
    for (const Case& c : cases)
    {
        auto area = std::make_unique<CCArea>(c.name, InvalidObjectId);
        // Kept in a local because the last check needs the id after the area is gone.
        const ObjectId id = area->GetAreaId();
        ASSERT_NE(id, InvalidObjectId);
        CGameObject* found = nullptr;
        // Lookup returns 0 when the id is found and 1 when it is not, so success here is not a
        // true value.
        ASSERT_EQ(ObjectRegistry::Lookup(id, found), 0);
        EXPECT_EQ(found, area.get());
        EXPECT_EQ(found->GetObjectType(), GameObjectType::Area);
        EXPECT_EQ(found->AsArea(), area.get());
        EXPECT_EQ(area->Load(), c.loads);
        YDBase::YDString tag;
        tag.AssignNarrow(c.tag);
        EXPECT_EQ(area->GetTag(), tag);
        area.reset();
        EXPECT_EQ(ObjectRegistry::Lookup(id, found), 1) << "the area leaves the registry";
    }
}

TEST_F(Area, TakesTheIdItsListAsksFor)
{
    // A concrete id is taken as given, whereas InvalidObjectId makes the area obtain one of its
    // own.
    CCArea area(u"x", 0x4242u);
    EXPECT_EQ(area.GetAreaId(), 0x4242u);
    EXPECT_EQ(area.GetResourceName(), YDBase::YDString(u"x"));
}

TEST_F(Area, TheCurrentAreaTokenNeverOutlivesItsArea)
{
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    const YDBase::YDString token(CCArea::CurrentAreaToken);
    auto first = std::make_unique<CCArea>(u"first", InvalidObjectId);
    auto second = std::make_unique<CCArea>(u"second", InvalidObjectId);
    first->PublishAsCurrentArea();
    EXPECT_EQ(tokens.GetRootObject(token), first.get());
    second->PublishAsCurrentArea();
    EXPECT_EQ(tokens.GetRootObject(token), second.get());
    // An area that is no longer current leaves the token to the one that is.
    first.reset();
    EXPECT_EQ(tokens.GetRootObject(token), second.get());
    second.reset();
    // Destroying the area that the token names clears it, so the token yields null and not a
    // dangling pointer.
    EXPECT_EQ(tokens.GetRootObject(token), nullptr);
}

TEST_F(Area, ReadsItsReverbPreset)
{
    folder.Add("cave.are", AreaFile("Cave", "stone_hall"));
    folder.Add("meadow.are", AreaFile("Meadow"));
    CCArea cave(u"cave", InvalidObjectId);
    CCArea meadow(u"meadow", InvalidObjectId);
    ASSERT_TRUE(cave.Load());
    ASSERT_TRUE(meadow.Load());
    EXPECT_EQ(cave.GetReverbPreset(), YDBase::YDString(u"stone_hall"));
    EXPECT_TRUE(meadow.GetReverbPreset().IsEmpty());
}
}

TEST_F(Area, LoadsTheLayoutItsAreaFileNamesAndFailsWithoutIt)
{
    // Built by hand because AreaFile has no parameter for the Layout field.
    Gff32Test::Builder withLayout;
    withLayout.String(0, "Tag", "Hall");
    withLayout.String(0, "Layout", "hall_layout");
    const std::vector<uint8_t> bytes = withLayout.Write("ARE ");
    folder.Add("hall.are", std::string(bytes.begin(), bytes.end()));
    folder.Add("hall_layout.arl", "GFF V4.0 but cut");

    // The layout file is no GFF V4.0 file: the area cannot be shown.
    auto broken = std::make_unique<CCArea>(u"hall", InvalidObjectId);
    EXPECT_FALSE(broken->Load());
    // A failed load leaves no half-read layout on the area.
    EXPECT_EQ(broken->GetLayout(), nullptr);
    broken.reset();

    // An empty interior layout written by the document loads.
    GFF4Document document;
    GFF4StructDefinition root(0);
    root.AddField(3122, GFF4::UInt8);
    ASSERT_EQ(document.SetRootStructDefinition(root), 0);
    // The schema is applied after the root definition is set and before field 3122 is written,
    // since the definition is what declares that field.
    ASSERT_TRUE(document.ApplySchema());
    // The value 0 in this field selects the interior kind checked below.
    document.GetRootStruct().SetByteField(3122, 0);
    std::vector<uint8_t> layout;
    ASSERT_TRUE(document.Serialize(layout));
    // Reusing the name replaces the broken layout, so the unchanged hall.are now leads to a
    // readable one.
    folder.Add("hall_layout.arl", std::string(layout.begin(), layout.end()));
    auto area = std::make_unique<CCArea>(u"hall", InvalidObjectId);
    ASSERT_TRUE(area->Load());
    ASSERT_NE(area->GetLayout(), nullptr);
    EXPECT_EQ(area->GetLayout()->GetKind(), IAreaLayout::KindInterior);
    EXPECT_FALSE(area->HasPendingRooms());
}
