// The paperdoll's head morph on a fake installed graphics-structures manager: the slider
// conversions and paired targets against worked values, reset, bake and the gender rules.

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/scene/Morph.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/MorphConfig.h"
#include "gui/chargen/core/PaperdollCommands.h"
#include "graphics/models/MorphBuilderXML.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4StructView.h"
#include "script/data/Gff4Values.h"
#include "tests/support/RunningThreadManager.h"
#include "tools/fixtures/HeadMorphFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HeadMorphTestLocal
{
using GUI::GUIPaperdoll;
using YDBase::YDString;

std::string Narrow(const YDString& text)
{
    // Keeps one char for each UTF-16 unit, so the result is right only for ASCII text. The names
    // compared in these tests are ASCII.
    return std::string(text.c_str(), text.c_str() + text.Length());
}

// Every morph asked for exists but those listed missing; merged heads and compositions are
// recorded with the thread that made them.
class FakeHeadManager final : public Graphics::IGraphicsStructuresManager
{
public:
    // Install hands back the manager it replaces, and the destructor puts that one back. Fakes
    // that overlap in time must therefore end in the reverse of the order in which they were made.
    FakeHeadManager() : m_previous(Graphics::IGraphicsStructuresManager::Install(this)) {}
    ~FakeHeadManager() override { Graphics::IGraphicsStructuresManager::Install(m_previous); }

    // Finds or makes a morph under the lower-cased name, so two spellings of a name share one
    // object. That object keeps the spelling of the first request until ApplyMorph puts another
    // under the same key.
    MorphReference GetMorph(const YDString& name) override
    {
        // Compositions run on a worker thread while the test thread can ask for morphs, so the
        // records and the map are touched under the lock.
        std::lock_guard<std::mutex> lock(m_lock);
        // Recorded before the missing check and in the caller's spelling, so a refused request
        // counts too. Tests compare the size of this list to show that a call never got as far as
        // the manager.
        requested.push_back(Narrow(name));
        const std::string key = Lower(name);
        // The presence of the key decides, not the bool stored with it. Keys must be lower case,
        // because the lookup uses the folded name.
        if (missing.count(key))
            return nullptr;
        // operator[] puts in a null reference for a new key, and the branch below fills it, so the
        // map is searched once.
        MorphReference& morph = m_morphs[key];
        if (!morph)
        {
            morph = std::make_shared<GraphicsStructures::Morph>();
            morph->SetName(name);
        }
        return morph;
    }
    std::unique_ptr<Graphics::IBaseObject> CreateMergedObjectNow(const std::vector<YDString>& parts,
                                                                 const ObjectConstructionRequest&, int32_t) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // One entry for each merged head made. The worker test counts these to show that an
        // unchanged part list is not merged a second time.
        merges.push_back(parts);
        return std::make_unique<Graphics::IBaseObject>();
    }
    // Stands in for a composition. It records the name, the calling thread and the description,
    // then publishes a morph that carries just the name and the part names.
    bool ApplyMorph(Graphics::IBaseObject* object, const YDString& name,
                    const GraphicsStructures::MorphDescription* description) override
    {
        if (!object || !description)
            return false;
        std::lock_guard<std::mutex> lock(m_lock);
        composed.push_back(Narrow(name));
        composeThreads.push_back(std::this_thread::get_id());
        lastDescription = *description;
        auto morph = std::make_shared<GraphicsStructures::Morph>();
        morph->SetName(name);
        morph->GetPartNames() = description->partNames;
        // Replaces whatever was held under the name, so a later GetMorph returns the composed
        // morph and not an empty one made on demand. The last test of this file depends on that.
        m_morphs[Lower(name)] = morph;
        return true;
    }

    std::vector<std::string> requested;
    // Filled by a test before the call that should fail. The keys are lower-case morph names.
    std::map<std::string, bool> missing;
    std::vector<std::vector<YDString>> merges;
    std::vector<std::string> composed;
    std::vector<std::thread::id> composeThreads;
    GraphicsStructures::MorphDescription lastDescription;

private:
    // Folds A to Z and leaves other characters alone, so the outcome does not depend on the
    // locale.
    static std::string Lower(const YDString& name)
    {
        std::string text = Narrow(name);
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    Graphics::IGraphicsStructuresManager* m_previous;
    // Held inside the three overrides. Tests read the public records without it, so a test that
    // queues work must let the queue run empty before it looks at them.
    std::mutex m_lock;
    std::map<std::string, MorphReference> m_morphs;
};

// The creature's race and gender as the world reads them.
class HeadWorld final : public GUI::IPaperdollWorld
{
public:
    // The three getters ignore the creature and return the fields below, so a test can change race
    // or gender between two calls without showing another creature.
    int32_t GetRacialType(CCCreature&) const override { return racialType; }
    int32_t GetGender(CCCreature&) const override { return gender; }
    int32_t GetOrigin(CCCreature&) const override { return origin; }

    int32_t racialType = 0;
    // Gender 1 is the male and 2 the female in these tests.
    int32_t gender = 1;
    int32_t origin = 0;
};

// Stands for a creature the code only passes on: aligned as a creature is.
alignas(64) unsigned char g_headCreature[64];
// Hands out an address and nothing more. No creature is constructed in the storage, so code under
// test may pass the pointer along but must not read through it.
CCCreature* HeadCreature()
{
    return reinterpret_cast<CCCreature*>(g_headCreature);
}

// The order inside a list gives the choice number: lip colour 0 is lip_none and 1 is lip_red.
// Heads are listed for the human female alone and beards for the human male alone, and the tests
// of an empty beard list and of head indices outside the list build on this.
constexpr char kHeadConfig[] = R"(<morph_config>
  <heads><human_female><resource name="hf_head_01"/><resource name="hf_head_02"/></human_female></heads>
  <beards><human_male><resource name="hm_beard_01"/></human_male></beards>
  <lip_makeup_colors><resource name="lip_none"/><resource name="lip_red"/></lip_makeup_colors>
  <blush_makeup_colors><resource name="blush_none"/><resource name="blush_rose"/></blush_makeup_colors>
  <eyes_makeup_colors><resource name="eyes_none"/><resource name="eyes_blue"/></eyes_makeup_colors>
  <tattoo_colors><resource name="tattoo_black"/></tattoo_colors>
</morph_config>)";

class HeadMorph : public ::testing::Test
{
protected:
    HeadMorph()
    {
        // sizeof counts the closing zero of the literal, and the subtraction keeps it out of the
        // parsed text. The config is read before the paperdoll is made.
        GUI::LoadMorphConfig().ReadBytes(kHeadConfig, sizeof(kHeadConfig) - 1, YDString(u"test config"));
        paperdoll = std::make_unique<GUIPaperdoll>(-1, -1, world);
    }
    // A creature of the race and gender, its head reset and its base snapshot taken.
    void Show(int32_t racialType, int32_t gender)
    {
        // Race and gender are set before SetCreature so that the paperdoll finds them in place.
        // The snapshot comes last because a bake starts from it: taken before the reset, it would
        // carry the previous head into later bakes.
        world.racialType = racialType;
        world.gender = gender;
        paperdoll->SetCreature(HeadCreature(), false, false);
        paperdoll->ResetHeadMorph();
        paperdoll->SnapshotMorphBase();
    }
    float Weight(const char16_t* name) const { return paperdoll->GetTargetWeight(YDString(name)); }
    // FindTarget gives a negative index when there is no entry, which tells an absent target from
    // one whose weight happens to be small.
    bool Has(const char16_t* name) const { return paperdoll->FindTarget(YDString(name)) >= 0; }

    // The order of declaration matters. The manager and the world are built before the paperdoll
    // and destroyed after it, so the paperdoll never outlives the services it calls.
    FakeHeadManager manager;
    HeadWorld world;
    std::unique_ptr<GUIPaperdoll> paperdoll;
};

TEST(HeadMorphConversions, SliderPositionsAndStoredValuesFollowTheExtents)
{
    // One row goes both ways: position to stored value, then that computed value back to a
    // position.
    struct Case
    {
        float negative, positive, position;
        bool inverted, bipolar;
        float stored, readBack;
    };
    // Worked values. Bipolar scales each side by its own extent: 0.5 * 0.8 = 0.4 and -0.5 * 0.6 =
    // -0.3. Inverted gives (1 - position) * 0.7, so position 0 stores 0.7. Unipolar spreads -1..1
    // evenly over -0.2..1.0, so the middle stores -0.2 + 0.5 * 1.2 = 0.4 and not 0.
    const Case cases[] = {
        {0.6f, 0.8f, 0.5f, false, true, 0.4f, 0.5f},
        {0.6f, 0.8f, -0.5f, false, true, -0.3f, -0.5f},
        {0.6f, 0.8f, 0.0f, false, true, 0.0f, 0.0f},
        // Slider 13: inverted, shown 0..1; position 1 stores nothing, 0 the positive extent.
        {1.0f, 0.7f, 1.0f, true, true, 0.0f, 1.0f},
        {1.0f, 0.7f, 0.0f, true, true, 0.7f, 0.0f},
        // Slider 32: unipolar over -N..P.
        {0.2f, 1.0f, -1.0f, false, false, -0.2f, -1.0f},
        {0.2f, 1.0f, 1.0f, false, false, 1.0f, 1.0f},
        {0.2f, 1.0f, 0.0f, false, false, 0.4f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const GUI::MorphSliderExtents extents{c.negative, c.positive};
        const float stored = GUI::StoredValueFromSlider(c.position, extents, c.inverted, c.bipolar);
        EXPECT_NEAR(stored, c.stored, 1e-6) << c.position << " inverted " << c.inverted << " bipolar " << c.bipolar;
        // Feeds back the value just computed, not the one from the table, so the two conversions
        // are shown to undo each other.
        EXPECT_NEAR(GUI::SliderFromStoredValue(stored, extents, c.inverted, c.bipolar), c.readBack, 1e-6);
    }
    // Within 0.001 of zero a stored value reads as the middle; beyond the extent it stops at the end.
    EXPECT_EQ(GUI::SliderFromStoredValue(0.0009f, {0.6f, 0.8f}, false, true), 0.0f);
    // 2.0 / 0.8 would be 2.5, so the answer has to be held at 1; the next line does the same on
    // the negative side.
    EXPECT_EQ(GUI::SliderFromStoredValue(2.0f, {0.6f, 0.8f}, false, true), 1.0f);
    EXPECT_EQ(GUI::SliderFromStoredValue(-2.0f, {0.6f, 0.8f}, false, true), -1.0f);
    // With both extents 0 the range has no width and a plain division would have 0 below the line.
    // The expected answer is the middle.
    EXPECT_EQ(GUI::SliderFromStoredValue(0.5f, {0.0f, 0.0f}, false, false), 0.0f);
}

TEST(HeadMorphConversions, ChoicesThatAreNoNumberNameNoPosition)
{
    // 7 is a marker: a refused choice must leave the output as it was.
    int32_t out = 7;
    // 3e9 is finite but above the int32 maximum of 2147483647. In C++ a cast of such a float to
    // int32_t is undefined, so the range has to be tested before the conversion.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity(), 3e9f, -3e9f})
    {
        EXPECT_FALSE(GUI::TruncateChoice(bad, out)) << bad;
        EXPECT_EQ(out, 7);
    }
    ASSERT_TRUE(GUI::TruncateChoice(2.9f, out));
    EXPECT_EQ(out, 2);
    // Truncation goes toward zero, so -1.5 becomes -1, where rounding down would give -2.
    ASSERT_TRUE(GUI::TruncateChoice(-1.5f, out));
    EXPECT_EQ(out, -1);
    // The values fit race * 2, plus 0 for gender 1 and 1 otherwise: race 1 with gender 2 gives 3.
    // In the last case race 7 counts as race 0 and gender 0 as not male, which gives 1.
    EXPECT_EQ(GUI::RaceGenderIndexOf(0, 1), 0);
    EXPECT_EQ(GUI::RaceGenderIndexOf(1, 2), 3);
    EXPECT_EQ(GUI::RaceGenderIndexOf(2, 1), 4);
    EXPECT_EQ(GUI::RaceGenderIndexOf(7, 0), 1);
}

TEST(HeadMorphConversions, TargetNamesThatLeadOutOfTheResourcesAreRefused)
{
    // Covers the empty name, both kinds of slash, a drive colon and a double dot even without a
    // slash beside it.
    for (const char16_t* bad : {u"", u"../UH_MTH_05a_0", u"a/b", u"a\\b", u"C:head", u"x..y"})
        EXPECT_FALSE(GUI::IsSafeMorphTargetName(YDString(bad))) << Narrow(YDString(bad));
    EXPECT_TRUE(GUI::IsSafeMorphTargetName(YDString(u"UH_UHM_BASa_0")));
}

TEST_F(HeadMorph, ResetLeavesSixPartsTwelveTintsTheDefaultParametersAndNoTarget)
{
    Show(0, 1);
    const GUI::HeadMorphDescription& head = paperdoll->GetHeadMorph();
    EXPECT_EQ(head.parts.size(), 6u);
    ASSERT_EQ(head.tints.size(), 12u);
    EXPECT_TRUE(head.targets.empty()) << "base heads at weight 0 leave no entry";
    EXPECT_TRUE(manager.requested.empty()) << "a weight of 0 loads no morph";
    // One tattoo choice fills four tints, 6 to 9, from the single entry of the tattoo list.
    for (int32_t tint = 6; tint <= 9; ++tint)
        EXPECT_EQ(Narrow(head.tints[static_cast<size_t>(tint)]), "tattoo_black") << "tattoo colour 0 on tint " << tint;
    EXPECT_EQ(head.vectorParameters.size(), 5u);
    // Asked for in other letter case than the reset wrote it. The last argument is the parameter's
    // index, which is part of the key beside the material and the parameter name.
    const int32_t colour = paperdoll->FindVectorParameter(YDString(u"facem1"), YDString(u"G_VFACIALHAIRCOLOUR"), 0);
    ASSERT_GE(colour, 0) << "found without regard to case";
    EXPECT_FLOAT_EQ(head.vectorParameters[static_cast<size_t>(colour)].value.y, 0.04f);
    EXPECT_GE(paperdoll->FindFloatParameter(YDString(u"FaceM1"), YDString(u"g_vFacialHairWeights"), 4), 0);
    // Pairs of value index and expected value. The index travels as a float and is cast back,
    // which is exact for such small whole numbers. Value 49 is the lip intensity, so a fresh head
    // starts with it at 1.
    const float expected[][2] = {{9, 1}, {47, 1}, {49, 1}, {36, 1}, {37, -1}, {39, -1}, {0, 0}, {40, 0}};
    for (const auto& [index, value] : expected)
        EXPECT_EQ(paperdoll->GetAppearanceValue(static_cast<int32_t>(index)), value) << "value " << index;
}

TEST_F(HeadMorph, PairedTargetsGiveAndTakeWeightFromTheirBaseHead)
{
    Show(0, 1);
    paperdoll->SetTargetWeight(YDString(u"UH_UHM_BASa_0"), 0.5f, false);
    // The entry stays out because 0.0005 is under the 0.001 limit, yet the base head still gives
    // up the amount: 0.5 - 0.0005 = 0.4995.
    paperdoll->SetPairedTarget(YDString(u"UH_JAW_07a_0"), 0.0005f, true, 0, false);
    EXPECT_FALSE(Has(u"UH_JAW_07a_0")) << "below the threshold no entry is written";
    EXPECT_NEAR(Weight(u"UH_UHM_BASa_0"), 0.4995f, 1e-6);

    // The earlier call left no entry, so the whole 0.3 comes off the base head: 0.4995 - 0.3 =
    // 0.1995.
    paperdoll->SetPairedTarget(YDString(u"uh_jaw_07a_0"), 0.3f, true, 0, false);
    EXPECT_NEAR(Weight(u"UH_JAW_07a_0"), 0.3f, 1e-6) << "found in any case";
    EXPECT_NEAR(Weight(u"UH_UHM_BASa_0"), 0.1995f, 1e-6);
    // The negative side of a positive value is no weight, and the old weight goes back.
    paperdoll->SetPairedTarget(YDString(u"UH_JAW_07a_0"), 0.3f, false, 0, false);
    EXPECT_FALSE(Has(u"UH_JAW_07a_0"));
    EXPECT_NEAR(Weight(u"UH_UHM_BASa_0"), 0.4995f, 1e-6);

    // A base head coming within 0.001 of zero goes; a target that cannot be had changes nothing.
    paperdoll->SetTargetWeight(YDString(u"UH_UHM_BASa_0"), -0.4990f, true);
    EXPECT_FALSE(Has(u"UH_UHM_BASa_0"));
    manager.missing["uh_nos_08a_0"] = true;
    paperdoll->SetTargetWeight(YDString(u"UH_NOS_08a_0"), 0.7f, false);
    EXPECT_FALSE(Has(u"UH_NOS_08a_0"));
    // Taken after the request for the missing morph, which was recorded as well, so that just the
    // unsafe name is measured.
    const size_t asked = manager.requested.size();
    paperdoll->SetTargetWeight(YDString(u"../outside"), 0.7f, false);
    EXPECT_EQ(manager.requested.size(), asked) << "an unsafe name never reaches the manager";
    paperdoll->SetTargetWeight(YDString(u"UH_JAW_02a_0"), std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_FALSE(Has(u"UH_JAW_02a_0")) << "a weight that is no number is none";
}

TEST_F(HeadMorph, ABakeTurnsTheSliderIntoTargetsAndReadsBackTheSamePosition)
{
    // Human female: slider 20 has extents 0.6 and 0.8.
    Show(0, 2);
    EXPECT_EQ(paperdoll->GetRaceGenderIndex(), 1);
    const GUI::MorphSliderExtents extents = paperdoll->GetMorphExtents(20);
    EXPECT_FLOAT_EQ(extents.negative, 0.6f);
    EXPECT_FLOAT_EQ(extents.positive, 0.8f);
    EXPECT_FLOAT_EQ(paperdoll->GetMorphExtents(1).negative, 1.0f) << "a slider without a row has 1 and 1";

    // While the paperdoll is marked busy, slider changes queue no rebuild, so the bake below is
    // the one thing that works on the targets.
    paperdoll->SetComposeBusy(true);
    paperdoll->SetMorphSliderPosition(20, 0.5f);
    // Slider 20 is bipolar here: 0.5 of the positive extent 0.8 stores 0.4.
    EXPECT_NEAR(paperdoll->GetAppearanceValue(20), 0.4f, 1e-6);
    GUI::HeadMorphDescription baked;
    paperdoll->BakeHeadMorph(baked);
    paperdoll->SetComposeBusy(false);
    // A positive value goes to one target of the pair and leaves the other without an entry. The
    // base head started at 0 and pays the full amount, so its weight is -0.4; negative weights are
    // kept, not cut off at 0.
    EXPECT_NEAR(Weight(u"UH_JAW_07a_0"), 0.4f, 1e-6);
    EXPECT_FALSE(Has(u"UH_JAW_05a_0"));
    EXPECT_NEAR(Weight(u"UH_UHM_BASa_0"), -0.4f, 1e-6);
    EXPECT_EQ(baked.targets.size(), paperdoll->GetHeadMorph().targets.size());

    // A second bake starts from the snapshot: nothing doubles.
    paperdoll->SetComposeBusy(true);
    // Working on from the first result instead would take the base head to -0.8.
    paperdoll->BakeHeadMorph(baked);
    paperdoll->SetComposeBusy(false);
    EXPECT_NEAR(Weight(u"UH_UHM_BASa_0"), -0.4f, 1e-6);

    // The stored value is wiped on purpose, so the 0.4 read below can come only from the targets.
    paperdoll->SetAppearanceValue(20, 0.0f);
    paperdoll->SyncValuesFromMorph();
    EXPECT_NEAR(paperdoll->GetAppearanceValue(20), 0.4f, 1e-6);
    EXPECT_NEAR(paperdoll->GetMorphSliderPosition(20), 0.5f, 1e-6);
    // One command is allowed for because showing the creature may leave one in the queue; a
    // rebuild would add a create and apply pair.
    EXPECT_TRUE(paperdoll->GetQueue().size() <= 1u) << "a busy paperdoll queues no rebuild";
}

TEST_F(HeadMorph, AMaleBakeClearsTheMakeupAndAFemaleOneTheBeard)
{
    Show(0, 1);
    paperdoll->SetComposeBusy(true);
    // The argument is a place in the configured list, passed as a float: 1 picks the second entry.
    // The later expectations show lip colour on tint 1, eye makeup on 4, blush on 5 and the beard
    // on part 3.
    paperdoll->SetLipColour(1.0f);
    paperdoll->SetBlushColour(1.0f);
    paperdoll->SetEyeMakeupColour(1.0f);
    paperdoll->SetBeard(0.0f);
    EXPECT_EQ(Narrow(paperdoll->GetHeadMorph().tints[1]), "lip_red");
    EXPECT_EQ(Narrow(paperdoll->GetHeadMorph().parts[3]), "hm_beard_01");
    GUI::HeadMorphDescription baked;
    paperdoll->BakeHeadMorph(baked);
    EXPECT_EQ(Narrow(baked.tints[1]), "lip_none");
    EXPECT_EQ(Narrow(baked.tints[5]), "blush_none");
    EXPECT_EQ(Narrow(baked.tints[4]), "eyes_none");
    EXPECT_EQ(paperdoll->GetAppearanceValue(48), 0.0f);
    EXPECT_EQ(Narrow(baked.parts[3]), "hm_beard_01") << "a male keeps his beard";
    // With the beard the mouth, cheek and jaw sliders read the middle; slider 13 its positive extent.
    EXPECT_NEAR(paperdoll->GetMorphSliderPosition(0), 0.0f, 1e-6);
    // Slider 13 is inverted, so its position 0 is stored as the positive extent and not as 0.
    EXPECT_NEAR(paperdoll->GetAppearanceValue(13), paperdoll->GetMorphExtents(13).positive, 1e-6);

    // Only the world changes; SetCreature is not called again. The bake must read the gender
    // afresh for the beard to go.
    world.gender = 2;
    paperdoll->BakeHeadMorph(baked);
    paperdoll->SetComposeBusy(false);
    EXPECT_TRUE(baked.parts[3].IsEmpty()) << "a female's beard choice is entry 0 of an empty list";
}

// A head file over the reset head: parts replace parts (six at most), tints replace tints only where
// they are not empty, targets are loaded, parameters appended.
TEST_F(HeadMorph, AHeadFileFillsTheResetDescription)
{
    Show(0, 1);
    Fixtures::HeadMorphFile file = Fixtures::HeadMorphFile::Sample();
    file.parts.push_back(u"seventh_part");
    // Lengthens the list to 14, two more than the twelve a head holds. The entries past the
    // twelfth must be dropped, while those inside the range are used, as tint 7 shows.
    file.tints.resize(14, u"surplus_tint");
    file.tints[6] = u"";
    // The bytes must stay alive while they are read, because the struct view below stands on this
    // buffer.
    const std::vector<uint8_t> bytes = file.Bytes();
    ASSERT_GT(bytes.size(), 28u);
    ASSERT_EQ(std::memcmp(bytes.data(), "GFF V4.0", 8), 0);
    ASSERT_TRUE(paperdoll->ReadMorphDescription(GFF4StructView::GetRootStruct(bytes.data(), bytes.size()), false));

    const GUI::HeadMorphDescription& head = paperdoll->GetHeadMorph();
    ASSERT_EQ(head.parts.size(), 6u);
    EXPECT_EQ(Narrow(head.parts[0]), "qm_hero_0");
    ASSERT_EQ(head.tints.size(), 12u);
    EXPECT_EQ(Narrow(head.tints[0]), "skin_fair");
    EXPECT_EQ(Narrow(head.tints[2]), "eyes_brown");
    EXPECT_EQ(Narrow(head.tints[6]), "tattoo_black") << "an empty tint keeps the default";
    EXPECT_EQ(Narrow(head.tints[7]), "surplus_tint");
    EXPECT_NEAR(Weight(u"qm_hero_head"), 0.5f, 1e-6);
    // The lip intensity is stored as index 0 of this float parameter. The sync further down turns
    // it back into appearance value 49.
    const int32_t lip = paperdoll->FindFloatParameter(YDString(u"FaceM1"), YDString(u"mml_vTintMaskColours"), 0);
    ASSERT_GE(lip, 0);
    EXPECT_FLOAT_EQ(head.floatParameters[static_cast<size_t>(lip)].value, 0.75f);
    EXPECT_EQ(head.vectorParameters.size(), 6u) << "appended to the reset's five";
    ASSERT_EQ(head.textureParameters.size(), 1u);
    EXPECT_EQ(Narrow(head.textureParameters[0].texture), "qm_skin_d");

    // Values are not refreshed by reading the description; this call derives them from the
    // parameters and targets now held.
    paperdoll->SyncValuesFromMorph();
    EXPECT_FLOAT_EQ(paperdoll->GetAppearanceValue(49), 0.75f) << "the lip intensity reads back";
    EXPECT_FLOAT_EQ(paperdoll->GetAppearanceValue(37), -1.0f);
}

// A file too short for its counts, with a count past its data or with a parameter of an unknown
// kind is refused whole: the description stays as it was.
TEST_F(HeadMorph, ADamagedHeadFileIsRefusedWhole)
{
    Show(0, 1);
    const std::vector<uint8_t> good = Fixtures::HeadMorphFile::Sample().Bytes();
    std::vector<std::vector<uint8_t>> damaged;
    // Cuts 24 bytes off the end, so the data stops short while the counts and offsets before it
    // still promise more.
    damaged.push_back(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 24)));
    {
        // The target list claims a thousand entries.
        std::vector<uint8_t> bytes = good;
        const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
        // 23018 is the label of the target list, whose entries pair a name with a weight.
        const GFF4ListView targets = root.GetListByLabel(23018);
        ASSERT_FALSE(targets.IsEmpty());
        const uint32_t count = 1000;
        // A list begins with its 32-bit count, so the list's address is where the count lies. The
        // view stands on this same copy, which makes the difference of the two pointers an offset
        // into it.
        std::memcpy(bytes.data() + (targets.GetAddress() - bytes.data()), &count, sizeof(count));
        damaged.push_back(bytes);
    }
    {
        Fixtures::HeadMorphFile file = Fixtures::HeadMorphFile::Sample();
        // Declares the parameters' index field as a float, a type the reader does not accept
        // there.
        file.indexType = GFF4::Float;
        damaged.push_back(file.Bytes());
    }
    for (size_t i = 0; i < damaged.size(); ++i)
    {
        const std::vector<uint8_t>& bytes = damaged[i];
        const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
        // A buffer already found empty or cut is not handed on to ReadMorphDescription. The checks
        // after this block run for it all the same.
        if (!root.IsEmpty() && !GFF4StructView::IsRootCut(bytes.data(), bytes.size()))
        {
            EXPECT_FALSE(paperdoll->ReadMorphDescription(root, true)) << "case " << i;
        }
        // There is no new reset between the cases, so anything a refused file left behind would
        // still show in the later ones.
        const GUI::HeadMorphDescription& head = paperdoll->GetHeadMorph();
        EXPECT_TRUE(head.parts[0].IsEmpty()) << "case " << i;
        EXPECT_TRUE(head.targets.empty()) << "case " << i;
        EXPECT_TRUE(head.textureParameters.empty()) << "case " << i;
    }
    EXPECT_FALSE(paperdoll->LoadHeadFile(YDString(u"no_such_head.mor"))) << "a missing head file loads nothing";
}

TEST_F(HeadMorph, AHeadIndexOutsideTheListLeavesTheResetHead)
{
    Show(0, 2);
    for (float index : {3.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        // Gives a slider value that the reset has to clear; without it the check for 0 would pass
        // even if SelectHead did nothing.
        paperdoll->SetAppearanceValue(20, 0.4f);
        paperdoll->SelectHead(index, false, false);
        EXPECT_TRUE(paperdoll->GetHeadMorph().targets.empty()) << index;
        EXPECT_TRUE(paperdoll->GetHeadMorph().parts[0].IsEmpty()) << index;
        EXPECT_EQ(paperdoll->GetAppearanceValue(20), 0.0f) << index;
    }
    // Infinity was the last index tried, so this is the value it left behind.
    EXPECT_EQ(paperdoll->GetAppearanceValue(40), 0.0f) << "a head that is no number is stored as 0";
    // The screen's controls read every value again after a head is chosen.
    struct CountingLister final : GUI::IPaperdollLister
    {
        void AppearanceValuesChanged() override { ++calls; }
        int calls = 0;
    } lister;
    paperdoll->SetLister(&lister);
    // The head list counts from 0, so 1 is hf_head_02, the last valid choice.
    paperdoll->SelectHead(1.0f, false, false);
    EXPECT_EQ(paperdoll->GetAppearanceValue(40), 1.0f);
    EXPECT_EQ(lister.calls, 1);
    // The lister is a local object and the fixture's paperdoll outlives it, so it has to be
    // detached before the test ends.
    paperdoll->SetLister(nullptr);
}

// The queued composition runs on the only worker, composes onto a merged head made at once there,
// and names its morphs in order; an unchanged part list is merged once.
TEST_F(HeadMorph, QueuedCompositionsRunOnASingleWorkerAndNumberTheirMorphs)
{
    // Lives in the test body and so ends before the fixture's paperdoll does. The queue must be
    // empty by then, which the loop below sees to.
    QmTest::RunningThreadManager threads(2);
    ASSERT_EQ(threads.GetWorkerCount(), 1);
    Show(0, 1);
    for (int round = 0; round < 2; ++round)
    {
        paperdoll->RequestMorphRebuild();
        // The second request joins the pair still waiting in the queue and does not add another.
        paperdoll->RequestMorphRebuild();
        // In the first round one more command is already waiting, so 3 are expected; the queue has
        // run empty before the second round, which leaves 2.
        EXPECT_EQ(paperdoll->GetQueue().size(), 2u + (round == 0 ? 1u : 0u)) << "one create and apply pair";
        // The limit of 200 frames turns a queue that never empties into a failed check below
        // instead of a test that hangs.
        for (int frame = 0; frame < 200 && !paperdoll->GetQueue().empty(); ++frame)
        {
            if (auto* create = dynamic_cast<GUIPaperdoll::CommandCreateMorph*>(paperdoll->GetQueue().front().get());
                create && create->IsBusy() && create->GetTask())
            {
                // Waits for the worker before the next frame. Otherwise the 200 frames could pass
                // faster than the composition is done.
                ASSERT_TRUE(create->GetTask()->GetOutcome()->done.Wait(10000));
            }
            paperdoll->Update(0.0f);
        }
        ASSERT_TRUE(paperdoll->GetQueue().empty());
    }
    ASSERT_EQ(manager.composed.size(), 2u);
    const std::string first = manager.composed[0];
    // rfind with position 0 asks whether the text starts with the prefix.
    ASSERT_EQ(first.rfind("Head_Morph", 0), 0u) << first;
    // Ten is the length of "Head_Morph", so the rest is the number. The first number is not
    // assumed, just that the next is one higher, as Head_Morph5 follows Head_Morph4.
    EXPECT_EQ(manager.composed[1], "Head_Morph" + std::to_string(std::stoul(first.substr(10)) + 1));
    for (const std::thread::id thread : manager.composeThreads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(manager.merges.size(), 1u) << "the same parts are merged once";
}

TEST_F(HeadMorph, TheConfirmedHeadIsStoredAsItsMorphFileBytes)
{
    QmTest::RunningThreadManager threads(2);
    Show(0, 1);
    // A composition still queued is run out first, on the worker, and awaited.
    paperdoll->RequestMorphRebuild();
    GFF4Document document;
    GFF4StructDefinition definition(YDBase::FourCC("CRP1"));
    // The morph file is kept as a plain list of bytes, so the character struct needs no
    // definitions for what is inside it.
    definition.AddField(GUI::kStoredHeadMorphField, GFF4::ListFlag | GFF4::UInt8);
    ASSERT_EQ(document.SetRootStructDefinition(definition), 0);
    // The schema is applied before the root struct is taken from the document.
    ASSERT_TRUE(document.ApplySchema());
    const GFF4Struct character = document.GetRootStruct();

    // An empty struct gives nowhere to store, but the call still finishes the waiting composition,
    // as the checks below show.
    paperdoll->StoreHeadMorphInGameState(GFF4Struct());
    // Reads the list from the struct again at each call, so it can be used both before and after
    // the store.
    const auto stored = [&] {
        const GFF4List list = ScriptDataGff4::ValueList(character, GUI::kStoredHeadMorphField, GFF4::UInt8);
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < ScriptDataGff4::ValueCount(list); ++i)
            bytes.push_back(*ScriptDataGff4::ValueAt(list, i));
        return bytes;
    };
    EXPECT_TRUE(stored().empty()) << "nothing without a struct";

    EXPECT_TRUE(paperdoll->GetQueue().empty());
    ASSERT_FALSE(manager.composed.empty());
    EXPECT_EQ(manager.composed[0].rfind("Head_Morph", 0), 0u);
    // A queued composition has a number after its name. The bare name belongs to the confirmed
    // head, which is asked for below.
    EXPECT_NE(manager.composed[0], "Head_Morph") << "the queued composition ran, not taken back";

    paperdoll->StoreHeadMorphInGameState(character);
    // The fake returns the morph that ApplyMorph put under this name. Writing it out separately
    // gives the bytes that the stored list must match.
    const GraphicsStructures::MorphReference morph = manager.GetMorph(YDString(u"Head_Morph"));
    std::vector<uint8_t> expected;
    ASSERT_TRUE(GraphicsStructures::WriteMorphGFFBytes(*morph, nullptr, GFF4::PlatformPC, expected));
    const std::vector<uint8_t> bytes = stored();
    EXPECT_EQ(bytes, expected);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "GFF V4.0", 8), 0);
}
}
