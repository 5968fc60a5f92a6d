// Area effect settings read from area documents, the area seam over them, and the renderer
// globals' "FrameBuffer" token.

#include "graphics/renderer/AreaFrameBufferEffects.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4StructView.h"
#include "tests/graphics/renderer/FrameBufferTestSupport.h"
#include "tests/world/areas/LayoutFixture.h"

#include <zlib.h>

namespace FrameBufferAreaTestLocal
{
using namespace FrameBufferTest;
using namespace Renderer;
using LayoutTest::GffNode;
using LayoutTest::GffWriter;

// Packs one setting the way the loader looks it up: effect file under 5520, effect id under 5521,
// parameters under 5522. With no parameters the 5522 field is left out altogether, so a setting
// built with {} also exercises a struct that lacks it.
GffNode Setting(const std::u16string& file, const std::u16string& id, std::vector<GffNode> parameters)
{
    GffNode setting;
    setting.Add(5520, file).Add(5521, id);
    if (!parameters.empty())
        setting.Add(5522, std::move(parameters));
    return setting;
}

// Writes the value as a float. Tests that need another value type, such as an int or a vector,
// build the node by hand with the same two field numbers.
GffNode Parameter(const std::u16string& name, float value)
{
    return GffNode{}.Add(5523, name).Add(5524, value);
}

// Gives each test one effect file, "area_fx", with Grade on layer 4 written before Fog on layer 1.
// File order and layer order differ, so a test can tell which of the two decided the order of a
// list.
class AreaSettings : public EffectDevice
{
protected:
    void SetUp() override
    {
        EffectDevice::SetUp();
        Fixtures::FrameBufferEffectXml grade{"Grade", {{"layer", "4"}}, {}, {}};
        // The resources start at zero, so any other value seen after a read came from the
        // settings. The stage line would put 0.5 into Hue if it ran; the tests expect the
        // setting's own value straight after reading.
        grade.Resource("float", {{"id", "Hue"}, {"value", "0"}})
            .Resource("vector4f", {{"id", "Tint"}, {"value", "0 0 0 0"}})
            .Stage("s", "beginframe", "f", "", {"Hue = 0.5"});
        Fixtures::FrameBufferEffectXml fog{"Fog", {{"layer", "1"}}, {}, {}};
        fog.Resource("float", {{"id", "Density"}, {"value", "0"}});
        AddEffectFile("area_fx", {grade, fog});
    }
    void TearDown() override
    {
        // The effects are deleted while what the base fixture set up still stands.
        list.DeleteAll();
        EffectDevice::TearDown();
    }
    // Appends to the list without clearing it, so a test that reads twice has to call DeleteAll in
    // between for its counts to hold. The byte buffer ends with this call, so the effects must not
    // keep pointers into it.
    void Read(GffNode root)
    {
        const std::string bytes = GffWriter().Write(std::move(root));
        LoadAreaFrameBufferEffects(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), list);
    }

    FrameBufferEffectList list;
};

TEST_F(AreaSettings, OneSettingComesBeforeTheListAndTunesItsEffect)
{
    GffNode root;
    // Field 3023 carries a single struct and 3026 a list of them. Both settings here could be
    // found, yet one effect results: with 3023 filled in, the list is not used.
    root.Add(3023, std::make_shared<GffNode>(Setting(u"area_fx", u"grade", {Parameter(u"Hue", 0.75f)})))
        .Add(3026, std::vector<GffNode>{Setting(u"area_fx", u"Fog", {})});
    Read(root);
    ASSERT_EQ(list.Size(), 1u);
    FrameBufferEffect* grade = list.At(0);
    // The setting asked for "grade"; the lookup ignores case and the effect keeps the id written
    // in its own file.
    EXPECT_EQ(grade->id, u"Grade");
    EXPECT_TRUE(grade->active);
    // The cast is unchecked and holds because SetUp declares Hue as a float.
    EXPECT_FLOAT_EQ(static_cast<FBFloat32Resource*>(grade->FindResource(u"Hue"))->value, 0.75f);
}

TEST_F(AreaSettings, TheListGivesEachSettingsEffectSortedByLayer)
{
    GffNode root;
    // Four settings give two effects. An unknown parameter costs Grade nothing but that parameter,
    // while an id not in the file and an empty file name each drop their whole setting.
    root.Add(3026, std::vector<GffNode>{Setting(u"area_fx", u"Grade", {Parameter(u"Missing", 1.0f)}),
                                        Setting(u"area_fx", u"Fog", {Parameter(u"Density", 0.25f)}),
                                        Setting(u"area_fx", u"Absent", {Parameter(u"Density", 0.5f)}),
                                        Setting(u"", u"Fog", {Parameter(u"Density", 0.5f)})});
    Read(root);
    ASSERT_EQ(list.Size(), 2u);
    // Fog was listed second but has layer 1 against Grade's 4, so it comes first.
    EXPECT_EQ(list.At(0)->id, u"Fog");
    EXPECT_EQ(list.At(1)->id, u"Grade");
    // The two dropped settings carry 0.5 for Density, so 0.25 also shows that neither leaked into
    // Fog.
    EXPECT_FLOAT_EQ(static_cast<FBFloat32Resource*>(list.At(0)->FindResource(u"Density"))->value, 0.25f);
}

TEST_F(AreaSettings, ValuesOfTheWrongTypeAndForeignOrShortDocumentsAreSkipped)
{
    GffNode wrongValue;
    // An int for a float resource: the effect is still made, and Hue stays at the 0 from its file
    // instead of becoming 7.
    wrongValue.Add(5523, std::u16string(u"Hue")).Add(5524, int32_t{7});
    GffNode vector;
    vector.Add(5523, std::u16string(u"Tint")).Add(5524, Math::Vector4f{1, 2, 3, 4});
    GffNode root;
    root.Add(3026, std::vector<GffNode>{Setting(u"area_fx", u"Grade", {wrongValue})});
    Read(root);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<FBFloat32Resource*>(list.At(0)->FindResource(u"Hue"))->value, 0.0f);
    // Without this the next read would add to the effect already held and its size check would see
    // 2.
    list.DeleteAll();

    GffNode tinted;
    tinted.Add(3026, std::vector<GffNode>{Setting(u"area_fx", u"Grade", {vector})});
    Read(tinted);
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(static_cast<FBVector4fResource*>(list.At(0)->FindResource(u"Tint"))->value, Math::VectorUA4f(1, 2, 3, 4));
    list.DeleteAll();

    // A name field that is no string names nothing.
    GffNode numbered;
    // The id is a good one, so the integer in the file field is the sole reason that no effect
    // appears.
    numbered.Add(5520, int32_t{3}).Add(5521, std::u16string(u"Grade"));
    Read(GffNode{}.Add(3023, std::make_shared<GffNode>(numbered)));
    EXPECT_TRUE(list.IsEmpty());

    const std::string bytes = GffWriter().Write(
        GffNode{}.Add(3026, std::vector<GffNode>{Setting(u"area_fx", u"Grade", {})}));
    std::string foreign = bytes;
    // One changed byte near the start is enough for the whole document to be refused.
    foreign[4] = 'X';
    LoadAreaFrameBufferEffects(reinterpret_cast<const uint8_t*>(foreign.data()), foreign.size(), list);
    // The bytes are good but the size passed says 28, so this checks that the loader goes by the
    // size it is told.
    LoadAreaFrameBufferEffects(reinterpret_cast<const uint8_t*>(bytes.data()), 28, list);
    LoadAreaFrameBufferEffects(nullptr, 0, list);
    EXPECT_TRUE(list.IsEmpty());
    // The counterpart to the three refusals: the same bytes at full length do load, so it was the
    // changed byte, the short size and the null pointer that were turned away.
    LoadAreaFrameBufferEffects(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), list);
    EXPECT_EQ(list.Size(), 1u);
}

TEST_F(AreaSettings, TheAreaSeamMakesTheCurrentNodesTheAreaListAndBlendsBetweenThem)
{
    const std::string bytes = GffWriter().Write(GffNode{}.Add(
        3026, std::vector<GffNode>{Setting(u"area_fx", u"Grade", {Parameter(u"Hue", 1.0f)}),
                                   Setting(u"area_fx", u"Fog", {Parameter(u"Density", 0.1f)})}));
    // The view is made over the string's own data, so `bytes` has to stay alive and unchanged
    // until both BuildNodes calls are done.
    const GFF4StructView root = GFF4StructView::GetRootStruct(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    AreaFrameBufferEffects seam;
    Areas::EffectNodes area;
    Areas::EffectNodes room;
    // Two calls on one root give two independent sets of nodes. Both are sorted by layer, so index
    // 0 is Fog and index 1 is Grade in either set.
    seam.BuildNodes(root, area);
    seam.BuildNodes(root, room);
    ASSERT_EQ(area.size(), 2u);
    EXPECT_EQ(seam.GetNodeName(area[0].get()), u"Fog");
    // Sets the room's Hue to 0 while the area's stays 1, which gives the transition below two
    // different ends. Tint is a vector, so the float setter refuses it and returns false.
    EXPECT_TRUE(seam.SetFloatParameter(room[1].get(), u"Hue", 0.0f));
    EXPECT_FALSE(seam.SetFloatParameter(room[1].get(), u"Tint", 0.0f));

    EXPECT_FALSE(seam.SetCutsceneSwitch(false)) << "no set is current: nothing to switch";
    // The refused call left the switch as it was.
    EXPECT_TRUE(seam.GetCutsceneSwitch());
    seam.SetCurrentAreaEffects(&area);
    EXPECT_TRUE(seam.SetCutsceneSwitch(false));
    EXPECT_FALSE(seam.GetCutsceneSwitch());
    ASSERT_EQ(GetAreaEffects(), &AreaFrameBufferEffects::GetActiveList());
    EXPECT_EQ(GetAreaEffects()->Size(), 2u);
    // Both sets hold a Grade; the lookup has to give the node of the set that is current.
    EXPECT_EQ(FindFrameBufferEffect(u"grade"), area[1].get());

    // The first node is the one blended, the second is where it starts from. Hue in the room goes
    // from the area's 1 towards its own 0 over a duration of 2, so its current value right now is
    // still 1.
    seam.StartTransition(room[1].get(), area[1].get(), 2.0f);
    auto* hue = static_cast<FBFloat32Resource*>(static_cast<FrameBufferEffect*>(room[1].get())->FindResource(u"Hue"));
    EXPECT_TRUE(hue->blend.active);
    EXPECT_FLOAT_EQ(hue->GetCurrentValue(), 1.0f);
    seam.SetCurrentAreaEffects(&room);
    EXPECT_EQ(FindFrameBufferEffect(u"grade"), room[1].get());

    // Nodes that go leave the list they are in.
    room.clear();
    // Clearing the vector destroys the nodes, and the active list must have dropped them by then
    // or it would hold dangling pointers. The list itself stays current, merely empty; the lookup
    // turns null once the set is taken away below.
    EXPECT_TRUE(GetAreaEffects()->IsEmpty());
    seam.SetCurrentAreaEffects(nullptr);
    EXPECT_EQ(GetAreaEffects(), nullptr);
}

TEST_F(AreaSettings, TheFrameBufferTokenIsTheCrcOfItsNameInUtf16)
{
    const char16_t name[] = u"FrameBuffer";
    std::string bytes;
    // Going through std::u16string leaves out the closing zero of the array, which would otherwise
    // change the checksum.
    for (const char16_t c : std::u16string(name))
    {
        // Low byte first: 'F' is 0x0046 and goes in as 46 00. The 11 characters make 22 bytes.
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    const uint32_t expected =
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    EXPECT_EQ(GetFrameBufferTokenId(), expected);
    // The id is also the key under which the renderer globals are registered as a root object.
    EXPECT_NE(SmartData::TokenManager::GetInstance().GetRootObject(expected), nullptr);
}
}
