// The appearance page's controls over the paperdoll: the list for each race and gender, what each
// setter changes in the head description and whether it asks for one rebuild, values the movie
// sends that are no number, and the portrait framing stored into the game state's creature.

#include "gui/chargen/core/AppearanceSliders.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/MorphConfig.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/world/objects/ObjectTransformFakes.h"
#include "world/objects/CCCreature.h"
#include "world/objects/PortraitProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace AppearanceSlidersTestLocal
{
namespace
{
using GUI::AppearanceSliderDescription;
using GUI::GUIPaperdoll;
using YDBase::YDString;

// Puts a hero on a paperdoll with a small morph configuration, lists the appearance sliders, calls
// their setters, and reads the results back from the head description, the hero's portrait
// properties and save structs. Show has to come first in each case: it builds a new paperdoll,
// resets the head and runs the queue empty, so what is queued afterwards comes from the setter
// under test. This world stub answers for race and gender, which decide the rows and the
// configured lists. The hero is shared by the cases of a test, while the paperdoll is new for
// each.
class SliderWorld final : public GUI::IPaperdollWorld
{
public:
    int32_t GetRacialType(CCCreature&) const override { return racialType; }
    int32_t GetGender(CCCreature&) const override { return gender; }
    int32_t racialType = 0;
    int32_t gender = 1;
};

// Human men have a beard, elf men none; no skins are configured.
constexpr char kSliderConfig[] = R"(<morph_config>
  <heads><human_male><resource name="hm_head_01"/><resource name="hm_head_02"/></human_male></heads>
  <beards><human_male><resource name="hm_beard_01"/><resource name="hm_beard_02"/></human_male></beards>
  <hair_colors><resource name="hair_black"/><resource name="hair_red"/></hair_colors>
  <crew_cut_colors><resource name="crew_black"/><resource name="crew_red"/></crew_cut_colors>
  <lip_makeup_colors><resource name="lip_red"/></lip_makeup_colors>
  <eyes_colors><resource name="eyes_green"/><resource name="eyes_grey"/><resource name="eyes_brown"/></eyes_colors>
  <tattoos><resource name="tattoo_mask_a"/></tattoos>
  <skin_colors><resource name="skin_pale"/><resource name="skin_dark"/></skin_colors>
</morph_config>)";

class Sliders : public ::testing::Test
{
protected:
    Sliders()
    {
        // The size is reduced by one to leave out the terminating zero. The fixture is constructed
        // anew for each test, so this also runs after a test that read a config of its own.
        GUI::LoadMorphConfig().ReadBytes(kSliderConfig, sizeof(kSliderConfig) - 1, YDString(u"test config"));
        hero.SetCharType(1);
    }
    // A fresh paperdoll on the hero, its head reset and its queue run out of the hero's build.
    GUIPaperdoll& Show(int32_t racialType, int32_t gender)
    {
        // Race and gender are set before the paperdoll exists, so they are in place whenever it
        // asks for them.
        world.racialType = racialType;
        world.gender = gender;
        // The assignment destroys the previous paperdoll, so a reference returned by an earlier
        // Show must not be used after this.
        paperdoll = std::make_unique<GUIPaperdoll>(-1, -1, world);
        paperdoll->SetCreature(&hero, false, false);
        // The order matters: the snapshot has to be taken from the head already reset, or it would
        // keep an earlier state as the base.
        paperdoll->ResetHeadMorph();
        paperdoll->SnapshotMorphBase();
        paperdoll->RebuildTattooChoices();
        // The bound of 20 frames keeps a queue that never empties from hanging the test; the
        // setter test asserts afterwards that it did empty.
        for (int frame = 0; frame < 20 && !paperdoll->GetQueue().empty(); ++frame)
            paperdoll->Update(0.0f);
        return *paperdoll;
    }
    std::vector<AppearanceSliderDescription> List()
    {
        std::vector<AppearanceSliderDescription> list;
        paperdoll->ListAppearanceSliders(list);
        return list;
    }
    float Parameter(const char16_t* material, const char16_t* name, int32_t index) const
    {
        const GUI::HeadMorphDescription& head = paperdoll->GetHeadMorph();
        const int32_t found = paperdoll->FindFloatParameter(YDString(material), YDString(name), index);
        // -99 marks a parameter the head does not have, so a test can tell an absent parameter
        // from one holding 0.
        return found < 0 ? -99.0f : head.floatParameters[static_cast<size_t>(found)].value;
    }
    YDString Texture(const char16_t* name) const
    {
        const int32_t found = paperdoll->FindTextureParameter(YDString(u"FaceM1"), YDString(name));
        return found < 0 ? YDString(u"<none>") : paperdoll->GetHeadMorph().textureParameters[static_cast<size_t>(found)].texture;
    }

    // Declared before the hero, so the object fakes exist when the creature is constructed and are
    // still there when it is destroyed.
    ObjectFakes::World objects;
    SliderWorld world;
    CCCreature hero{InvalidObjectId};
    // Declared last and so destroyed first, while the world and the hero it was given still exist.
    std::unique_ptr<GUIPaperdoll> paperdoll;
};

// Returns a pointer into the caller's list, or null when the id is not in it. The list must be a
// local that outlives the pointer, not a temporary from List().
const AppearanceSliderDescription* Find(const std::vector<AppearanceSliderDescription>& list, int32_t id)
{
    for (const AppearanceSliderDescription& entry : list)
        if (entry.id == id)
            return &entry;
    return nullptr;
}
}

TEST_F(Sliders, TheListFollowsTheTableWithItsRaceGenderAndBeardRows)
{
    struct Case
    {
        const char* what;
        int32_t racialType;
        int32_t gender;
        // After the portrait controls: (id, name) in order.
        std::vector<std::pair<int32_t, uint32_t>> tail;
    };
    // Without beards rows 42 and 38 drop out, and rows 43 and 39 change their names from 374706
    // and 374710 to 374707 and 374711. The woman gets those same two names and six rows that
    // neither man has.
    const Case cases[] = {
        {"human man with beards", 0, 1, {{42, 374705}, {43, 374706}, {38, 374709}, {39, 374710}, {44, 374693}, {45, 374694}}},
        {"elf man without beards", 2, 1, {{43, 374707}, {39, 374711}, {44, 374693}, {45, 374694}}},
        {"human woman", 0, 2, {{43, 374707}, {46, 374695}, {47, 374696}, {8, 374699}, {9, 374700}, {48, 374697},
                              {49, 374698}, {39, 374711}, {44, 374693}, {45, 374694}}},
    };
    // The order is that of the list, not of the ids: 10 follows 3, and 30 follows 21. These 45
    // rows come first in each case, so the human man with his six more has 51.
    const std::vector<int32_t> always = {0,  1,  2,  3,  10, 4,  5,  6,  7,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 30,
                                         22, 23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 40, 41, 50, 51, 52,
                                         53, 54, 56, 57};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Show(c.racialType, c.gender);
        const std::vector<AppearanceSliderDescription> list = List();
        // Fatal on a mismatch, because the loops below index the list by these sizes and would run
        // past its end.
        ASSERT_EQ(list.size(), always.size() + c.tail.size());
        for (size_t i = 0; i < always.size(); ++i)
            EXPECT_EQ(list[i].id, always[i]) << i;
        for (size_t i = 0; i < c.tail.size(); ++i)
        {
            EXPECT_EQ(list[always.size() + i].id, c.tail[i].first) << i;
            EXPECT_EQ(list[always.size() + i].name.GetStringId(), c.tail[i].second) << i;
        }
        // Id 55 is left out in each case, although 50 to 54, 56 and 57 are listed.
        EXPECT_EQ(Find(list, 55), nullptr);
    }

    // Ranges from the counts: three eye colours, one empty skin list, the tattoo choices (the empty
    // one and the mask on each of four channels), the race-gender set's shape choices.
    Show(0, 1);
    const std::vector<AppearanceSliderDescription> list = List();
    // The maximum is the last index, so three colours give 0 to 2.
    EXPECT_EQ(Find(list, 7)->maximum, 2.0f);
    EXPECT_TRUE(Find(list, 7)->integral);
    EXPECT_EQ(Find(list, 44)->maximum, 0.0f) << "an empty list offers its one empty entry";
    // One empty choice and one mask on four channels make 5 choices. The maximum is 4.001, just
    // enough to reach the last index, 4.
    EXPECT_FLOAT_EQ(Find(list, 34)->maximum, 5.0f - 0.999f);
    EXPECT_EQ(Find(list, 30)->maximum, 6.0f);
    EXPECT_EQ(Find(list, 40)->name.GetStringId(), TlkString::NoStringId);
    EXPECT_FLOAT_EQ(Find(list, 57)->maximum, 2.0f / 15.0f);
    EXPECT_EQ(Find(list, 13)->minimum, 0.0f);
    EXPECT_FALSE(Find(list, 13)->integral);
}

TEST_F(Sliders, EachSetterChangesTheHeadAndAsksForOneRebuildOnlyWhenItMust)
{
    struct Case
    {
        const char* what;
        // Optional preparation, run and drained from the queue before the setter under test; null
        // means none.
        std::function<void(GUIPaperdoll&)> before;
        int32_t id;
        float value;
        bool rebuilds;
        // The checks capture by reference and reach the paperdoll through the fixture, so they see
        // the one Show builds later, not the one present when the table is made.
        std::function<void()> check;
        // The lip controls are a woman's.
        int32_t gender = 1;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"a morph slider", nullptr, 5, 0.5f, true, [&] { EXPECT_NEAR(paperdoll->GetSliderValue(5), 0.5f, 1e-5f); }},
        {"a shape choice is stored as it comes", nullptr, 30, 2.0f, true,
         [&] { EXPECT_EQ(paperdoll->GetAppearanceValue(30), 2.0f); }},
        {"the eye colour picks its palette entry", nullptr, 7, 1.7f, true,
         [&] { EXPECT_EQ(paperdoll->GetHeadMorph().tints[2], YDString(u"eyes_grey")); }},
        {"lip intensity without a lip colour keeps only the value", nullptr, 49, 0.7f, false, [&] {
             // The value is remembered on the paperdoll, but no parameter is added to the head
             // until a lip colour is chosen, as the next case does.
             EXPECT_EQ(paperdoll->GetAppearanceValue(49), 0.7f);
             EXPECT_EQ(Parameter(u"FaceM1", u"mml_vTintMaskColours", 0), -99.0f);
         },
         2},
        {"then a lip colour writes that intensity", [](GUIPaperdoll& p) { p.SetSliderValue(49, 0.7f); }, 48, 0.0f,
         true, [&] {
             // Slider 48 at 0 picks the only configured lip colour, and the 0.7 stored beforehand
             // now appears as the parameter's value.
             EXPECT_EQ(paperdoll->GetHeadMorph().tints[1], YDString(u"lip_red"));
             EXPECT_FLOAT_EQ(Parameter(u"FaceM1", u"mml_vTintMaskColours", 0), 0.7f);
         },
         2},
        {"tattoo 0 clears the mask", [](GUIPaperdoll& p) { p.SetSliderValue(34, 2.0f); }, 34, 0.0f, true, [&] {
             EXPECT_TRUE(Texture(u"mml_tTattooMask").IsEmpty());
             // The channel of the tattoo chosen before holds its weight, back to 0.
             ASSERT_GT(paperdoll->GetTattooChoices().size(), 2u);
             // The channel is read from the choice itself, so the test does not depend on the
             // order in which the channels are listed. The ASSERT before it leaves only this
             // lambda, not the whole test.
             const int32_t channel = paperdoll->GetTattooChoices()[2].channel;
             EXPECT_EQ(Parameter(u"FaceM1", u"mml_vTattooParameters", channel), 0.0f) << channel;
             EXPECT_FALSE(paperdoll->HasTattoo());
         }},
        {"tattoo intensity without a tattoo", nullptr, 36, 0.8f, false,
         [&] { EXPECT_EQ(paperdoll->GetAppearanceValue(36), 0.8f); }},
        {"facial hair weight -1 clears the previous one and sets none",
         [](GUIPaperdoll& p) { p.SetSliderValue(37, 2.0f); }, 37, -1.0f, true, [&] {
             // The preparation chose 2, so the weight at index 2 has to return to 0. The second
             // check shows that -1 was not used as an index for a new weight.
             EXPECT_EQ(Parameter(u"FaceM1", u"g_vFacialHairWeights", 2), 0.0f);
             EXPECT_EQ(Parameter(u"FaceM1", u"g_vFacialHairWeights", -1), -99.0f);
         }},
        {"the hair colour sets the hair and crew cut tints", nullptr, 43, 1.0f, true, [&] {
             // One slider writes two tints, each from its own colour list: index 1 is hair_red in
             // one and crew_red in the other.
             EXPECT_EQ(paperdoll->GetHeadMorph().tints[3], YDString(u"hair_red"));
             EXPECT_EQ(paperdoll->GetHeadMorph().tints[11], YDString(u"crew_red"));
         }},
        {"an empty skin sets an empty diffuse and leaves the normal map", nullptr, 44, 0.0f, true, [&] {
             EXPECT_TRUE(Texture(u"mml_tDiffuse").IsEmpty());
             EXPECT_EQ(Texture(u"mml_tNormalMap"), YDString(u"<none>"));
         }},
        {"the skin colour", nullptr, 45, 1.0f, true,
         [&] { EXPECT_EQ(paperdoll->GetHeadMorph().tints[0], YDString(u"skin_dark")); }},
        {"the portrait framing asks for no rebuild", nullptr, 52, 0.65f, false,
         [&] { EXPECT_FLOAT_EQ(hero.GetPortraitProperties()->GetFramingValue(2), 0.65f); }},
        {"nor does the portrait tint", nullptr, 56, 12.0f, false,
         [&] { EXPECT_FLOAT_EQ(hero.GetPortraitProperties()->GetTint(), 12.0f); }},
        {"a value that is no number changes nothing", nullptr, 45, nan, false,
         [&] { EXPECT_TRUE(paperdoll->GetHeadMorph().tints[0].IsEmpty()); }},
        {"the head slider picks its head and has it composed once", nullptr, 40, 1.0f, true,
         [&] { EXPECT_EQ(paperdoll->GetAppearanceValue(40), 1.0f); }},
        {"nor does an infinite head", nullptr, 40, std::numeric_limits<float>::infinity(), false,
         [&] { EXPECT_EQ(paperdoll->GetAppearanceValue(40), 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GUIPaperdoll& shown = Show(0, c.gender);
        if (c.before)
        {
            // The preparation may queue a rebuild of its own. It is run out here so that the count
            // below covers only the setter under test.
            c.before(shown);
            for (int frame = 0; frame < 20 && !shown.GetQueue().empty(); ++frame)
                shown.Update(0.0f);
        }
        ASSERT_TRUE(shown.GetQueue().empty());
        // Through the bound setter, as the slider's functor calls it.
        const std::vector<AppearanceSliderDescription> list = List();
        // Looked up after the preparation; the list stays in scope because the entry points into
        // it.
        const AppearanceSliderDescription* entry = Find(list, c.id);
        ASSERT_NE(entry, nullptr);
        (shown.*(entry->setter))(c.value);
        // A rebuild is two queue entries, so a setter that asked twice would leave 4 and fail.
        EXPECT_EQ(shown.GetQueue().size(), c.rebuilds ? 2u : 0u) << "one create and apply pair, or none";
        c.check();
    }
}

TEST_F(Sliders, ASkinTextureBringsItsNormalMap)
{
    constexpr char config[] = R"(<morph_config><skins><resource name="face_d"/></skins></morph_config>)";
    // Read before Show, so the paperdoll is built with the skin already configured.
    GUI::LoadMorphConfig().ReadBytes(config, sizeof(config) - 1, YDString(u"test config"));
    Show(0, 1);
    paperdoll->SetSliderValue(44, 0.0f);
    EXPECT_EQ(Texture(u"mml_tDiffuse"), YDString(u"face_d"));
    // The config names only face_d; the normal map's name follows from it, with the ending d
    // replaced by n.
    EXPECT_EQ(Texture(u"mml_tNormalMap"), YDString(u"face_n"));
}

TEST_F(Sliders, TheStoredPortraitFramingComesBackWithTheLoadedCreature)
{
    Show(0, 1);
    const float values[7] = {12.0f, -20.0f, 0.66f, 0.01f, 0.05f, 9.0f, 0.1f};
    // Sliders 50 to 54 carry the five framing values, so values[2], 0.66, goes to slider 52. Id 55
    // is not listed, so tint and pose value are set through 56 and 57.
    for (int32_t i = 0; i < 5; ++i)
        paperdoll->SetSliderValue(50 + i, values[i]);
    paperdoll->SetSliderValue(56, values[5]);
    paperdoll->SetSliderValue(57, values[6]);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(paperdoll->GetSliderValue(50 + i), values[i]);

    // The player's creature struct as a save declares it, but with the pose value an integer
    // field, which the store leaves alone.
    GFF4Document document;
    document.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    GFF4StructDefinition creature;
    creature.SetStructType(YDBase::FourCC("CRPQ"));
    for (uint32_t field : {16332u, 16333u, 16334u, 16336u, 16337u, 16338u})
        creature.AddField(field, GFF4::Float);
    creature.AddField(16335, GFF4::Int32);
    const int32_t type = document.AddStructDefinition(creature);
    ASSERT_GE(type, 0);
    GFF4StructDefinition root;
    // A struct field's type is the struct flag combined with the index of its definition, so the
    // creature definition has to be added before the root that refers to it.
    root.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(type));
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct character = document.GetRootStruct().GetStruct(1);
    // 77 is a marker: had the store converted the pose value 0.1 to an integer, the field would no
    // longer read 77.
    ASSERT_TRUE(character.SetInt32Field(16335, 77));
    paperdoll->StorePortraitValues(character);
    // Without a struct nothing is written (and nothing breaks).
    paperdoll->StorePortraitValues(GFF4Struct());

    // In the order of the values, not of the field numbers: the tint, values[5], is in 16334. The
    // pose field is checked separately as an integer.
    const uint32_t fields[6] = {16332, 16333, 16336, 16337, 16338, 16334};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(character.GetFloatField(fields[i], -1.0f), values[i]) << fields[i];
    EXPECT_EQ(character.GetInt32Field(16335, 0), 77);

    // Into the player creature's own save struct, saved, read again and loaded by a creature.
    GFF4Document save;
    save.SetFileType(YDBase::FourCC("SAVE"), YDBase::FourCC("V1.0"));
    // Here the creature class declares the struct itself, so the pose value is stored too, unlike
    // in the hand-made struct above.
    const int32_t player = CCCreature::GetPlayerStructType(save);
    ASSERT_GE(player, 0);
    GFF4StructDefinition saveRoot;
    saveRoot.AddField(1, GFF4::StructFlag | static_cast<uint32_t>(player));
    ASSERT_GE(save.SetRootStructDefinition(saveRoot), 0);
    ASSERT_TRUE(save.ApplySchema());
    // The struct is a handle onto the document's data, so what is written through this temporary
    // is part of the save when it is serialized.
    paperdoll->StorePortraitValues(save.GetRootStruct().GetStruct(1));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save.Serialize(bytes));
    GFF4Document loaded;
    ASSERT_TRUE(loaded.Load(bytes.data(), bytes.size()));
    // A second creature, which never had these values set, so whatever matches below came through
    // the saved bytes and not from the hero.
    CCCreature reader(InvalidObjectId);
    ASSERT_EQ(reader.LoadFromSaveGff(loaded.GetRootStruct().GetStruct(1)), 1);
    const PortraitProperties& back = *reader.GetPortraitProperties();
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(back.GetFramingValue(i), values[i]) << i;
    EXPECT_FLOAT_EQ(back.GetTint(), values[5]);
    EXPECT_FLOAT_EQ(back.GetPoseValue(), values[6]);
}
}
