// The character generator's appearance page on the screen harness: the ten groups, the sliders
// made when the page opens (in the page's order, without gaps, read and written through the
// paperdoll and clamped to their range), the "default" row of the portrait table, the beard rule
// without a beard, the head kept in the game state dropped when the page opens, and Hide taking the
// sliders away before the paperdoll goes.

#include "tests/support/ScreenHarness.h"

#include "gui/chargen/CharGenSliders.h"
#include "gui/chargen/GUICharGen.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/HeadMorph.h"
#include "gui/chargen/core/MorphConfig.h"
#include "messages/smartdata/NullAttribute.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/gui/chargen/GameStateSaveFixture.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/StubAnimatedModel.h"
#include "tests/world/objects/ObjectTransformFakes.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IModelBuilder.h"
#include "world/objects/PortraitProperties.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace CharGenSlidersTestLocal
{
using namespace GdaTest;
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

// Drives the generator's appearance page by text messages and reads back what the page did to its
// sliders, its paperdoll and the hero. The fixture registers one hero with the harness as creature
// 5, shows the screen through Open, and a start message then builds the slider list. Slider values
// travel through the paperdoll, so the sliders are usable only while the screen is shown. Tests
// that need portrait rows install their own rules object as the global instance before Open and
// must put the earlier instance back before destroying it.
void NoPause(uint32_t) {}

// The counts here set slider ranges: two skin colours give the colour slider the values 0 and 1.
// Adding a colour would move its upper end, which a test below expects to be 1.
constexpr char kPageConfig[] = R"(<morph_config>
  <heads><human_female><resource name="hf_head_01"/></human_female></heads>
  <skin_colors><resource name="skin_pale"/><resource name="skin_dark"/></skin_colors>
</morph_config>)";

// The portrait table with the "default" row at index 2 (or none), framing columns a0..a4.
Table PortraitTable(bool withDefault)
{
    // Cells are matched to columns by position, so rows and columns must be changed together. Rows
    // 1 and 2 differ in each framing cell, which shows which of them was read, and the nines of
    // row 0 would show a fallback to the first row. Without the default, row 2 stays under the
    // label "other", so the label alone makes the difference.
    Table table;
    table.columns = {{H(u"ID"), Kind::Int},         {H(u"label"), Kind::String},   {0x5B84AEC7u, Kind::Float},
                     {0x97A92B07u, Kind::Float},    {0xEFBEFD6Cu, Kind::Float},    {0xDB253899u, Kind::Float},
                     {0x3A4BFC34u, Kind::Float},    {0xC9210008u, Kind::Int},      {0x39950924u, Kind::Float}};
    table.rows = {{I(0), S(u"unused"), F(9), F(9), F(9), F(9), F(9), I(9), F(9)},
                  {I(1), S(u"first"), F(1), F(2), F(0.6f), F(0.01f), F(0.02f), I(4), F(0.05f)},
                  {I(2), S(withDefault ? u"DEFAULT" : u"other"), F(5), F(6), F(0.7f), F(0.03f), F(0.04f), I(8),
                   F(0.1f)}};
    return table;
}

// Members are destroyed in reverse order, so the rules object goes before the script folder and
// the hero before the fake world. The destructor body runs earlier still, while the rules object
// is alive.
class CharGenSliders : public ScreenTest::ScreenHarness
{
protected:
    CharGenSliders() : ScreenHarness({"CharGen", "LevelUp"})
    {
        // The array ends with a terminating zero that is not part of the XML, hence one byte less
        // than its size.
        GUI::LoadMorphConfig().ReadBytes(kPageConfig, sizeof(kPageConfig) - 1, YDString(u"test config"));
        // The hero itself is built with an invalid id. The harness finds it by this map entry and
        // by the focus id, and both have to name 5.
        host.creatures[5] = &hero;
        host.focusCreature = 5;
    }
    ~CharGenSliders() override
    {
        // The rules object is still held here only if a test ended before its own reset, for
        // example at a failed ASSERT. The global instance must be changed back now, because the
        // object is destroyed right after this body.
        if (rules)
        {
            CRules::SetInstance(previous);
            C2DAManager::SetSleepFunction(nullptr);
        }
    }
    static void SetUpTestSuite() { GUI::RegisterCharGenScreens(); }
    static void TearDownTestSuite()
    {
        GUI::RegisterScreenFactory(Screen::CharGen, nullptr);
        GUI::RegisterScreenFactory(Screen::LevelUp, nullptr);
    }
    // Installs rules that read their tables from the script folder. The master table's row 7 names
    // the worksheet "qm_portraits", and the second file carries that name. Both files must be in
    // the folder before LoadTables runs. The instance replaced here is remembered, so a second
    // call is correct only after the caller has put that instance back; otherwise the remembered
    // pointer would be the test's own rules.
    void UsePortraitTable(bool withDefault)
    {
        C2DAManager::SetSleepFunction(&NoPause);
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        master.rows = {{I(7), S(u"qm_portraits")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        folder.Add("qm_portraits.gda", AsString(Write(PortraitTable(withDefault))));
        rules.emplace();
        rules->LoadTables();
        previous = CRules::GetInstance();
        CRules::SetInstance(&*rules);
    }
    bool Send(const char16_t* text) { return SendText(Screen::CharGen, YDString(text)); }
    GUI::GUICharGen& CharGen() { return ScreenOf<GUI::GUICharGen>(Screen::CharGen); }
    // Shown, with the hero as its creature.
    void Open()
    {
        ASSERT_TRUE(Send(u"CharGenResetCreatureMessage"));
        ASSERT_TRUE(game->ShowGameScreen(Screen::CharGen));
        ASSERT_NE(CharGen().GetPaperdoll(), nullptr);
    }
    // The cast is unchecked: the index must be below the list's size and the entry must be a float
    // slider. Tests check the size first where they can.
    GUI::AppearanceSlider<float>& Slider(size_t index)
    {
        return *static_cast<GUI::AppearanceSlider<float>*>(CharGen().GetAppearanceSliders()[static_cast<int32_t>(index)]);
    }
    // Keeps the list's own order, so a test can check both the sorting and the number of sliders
    // in a group.
    std::vector<uint8_t> Groups()
    {
        std::vector<uint8_t> groups;
        for (int32_t i = 0; i < CharGen().GetAppearanceSliders().Size(); ++i)
            groups.push_back(Slider(static_cast<size_t>(i)).GetGroup());
        return groups;
    }

    ObjectFakes::World objects;
    CCCreature hero{InvalidObjectId};
    QmTest::ScriptFolder folder;
    std::optional<CRules> rules;
    CRules* previous = nullptr;
};

TEST_F(CharGenSliders, TheGroupsAreMadeWithTheScreenAndTheSlidersWhenThePageOpens)
{
    // The last group is asserted before anything is opened, which proves that the groups come with
    // the screen. Valid indices run from 0 to 9, and 10 gives null instead of reading past the
    // end.
    ASSERT_EQ(CharGen().GetSliderGroup(9)->GetName().GetStringId(), 374758u);
    EXPECT_EQ(CharGen().GetSliderGroup(0)->GetName().GetStringId(), 374691u);
    EXPECT_EQ(CharGen().GetSliderGroup(10), nullptr);
    Open();
    // Showing the screen is not enough to fill the list; the start message does that.
    EXPECT_EQ(CharGen().GetAppearanceSliders().Size(), 0);
    ASSERT_TRUE(Send(u"CharGenStartAppearanceSceneMessage 1 1"));

    // The hero the harness's world knows no gender of is dressed as a woman: no beard, no facial
    // hair pattern; the groups' order, not the ids', and no gap where a control is missing.
    ASSERT_EQ(CharGen().GetAppearanceSliders().Size(), 55);
    // Equal neighbours count as sorted, so several sliders may share a group. The counts below
    // catch what sorting can't: a slider that is missing or stands in the wrong group.
    const std::vector<uint8_t> groups = Groups();
    EXPECT_TRUE(std::is_sorted(groups.begin(), groups.end()));
    EXPECT_EQ(std::count(groups.begin(), groups.end(), 2), 4) << "hair, hair colour, facial hair weight, stubble";
    EXPECT_EQ(std::count(groups.begin(), groups.end(), 8), 7) << "no control 55";
    EXPECT_EQ(std::count(groups.begin(), groups.end(), 9), 0);
    EXPECT_EQ(Slider(0).GetName().GetStringId(), TlkString::NoStringId) << "the head's slider comes first";
    EXPECT_EQ(Slider(1).GetName().GetStringId(), 374693u) << "then the skin";
    // With -1 for the beard slider, the update message is still accepted but has no slider to
    // judge by, so groups 5 and 6 stay enabled.
    EXPECT_EQ(CharGen().GetBeardSliderIndex(), -1);
    EXPECT_TRUE(CharGen().GetSliderGroup(5)->IsEnabled());
    EXPECT_TRUE(Send(u"CharGenUpdateBeardMessage 1"));
    EXPECT_TRUE(CharGen().GetSliderGroup(5)->IsEnabled() && CharGen().GetSliderGroup(6)->IsEnabled())
        << "without a beard slider the groups stay open";

    // Opening again makes the list anew.
    ASSERT_TRUE(Send(u"CharGenStartAppearanceSceneMessage 1 1"));
    // A rebuild that appended to the old list would give 110 here.
    EXPECT_EQ(CharGen().GetAppearanceSliders().Size(), 55);
}

TEST_F(CharGenSliders, ASlidersValueIsThePaperdollsAndTheMoviesValuesAreClampedToItsRange)
{
    Open();
    ASSERT_TRUE(Send(u"CharGenStartAppearanceSceneMessage 1 1"));
    GUI::GUIPaperdoll& paperdoll = *CharGen().GetPaperdoll();
    // The skin colour control: 0 to 1 over two colours.
    GUI::AppearanceSlider<float>& skin = Slider(2);
    ASSERT_EQ(skin.GetName().GetStringId(), 374694u);
    EXPECT_EQ(skin.GetMax(), 1.0f);
    EXPECT_TRUE(skin.IsIntegral());
    // Two colours make the range 0 to 1, and value 1 is the index of the second one. It must
    // arrive both as the paperdoll's control 45 and as the tint name "skin_dark" in the composed
    // head.
    skin.SetValue(1.0f);
    EXPECT_EQ(paperdoll.GetAppearanceValue(45), 1.0f);
    EXPECT_EQ(paperdoll.GetHeadMorph().tints[0], YDString(u"skin_dark"));
    skin.SetValue(7.0f);
    EXPECT_EQ(skin.GetValue(), 1.0f) << "beyond the range: its end";
    skin.SetValue(-3.0f);
    EXPECT_EQ(skin.GetValue(), 0.0f);
    // NaN compares false with both ends of a range, so comparing alone would let it through. The
    // slider holds 0 from the step before and has to keep it.
    skin.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(skin.GetValue(), 0.0f) << "no number: the value stays";

    // The movie reaches it by its token path.
    SmartData::IAttribute* value =
        SmartData::TokenManager::GetInstance().Resolve(YDString(u"GUICharGen.AppearanceSliders.2.Value"));
    ASSERT_NE(value, nullptr);
    // The slider stands at 0 before this, so a 1 in the paperdoll can only come from the text
    // written through the token path.
    value->FromString(YDString(u"1"));
    EXPECT_EQ(paperdoll.GetAppearanceValue(45), 1.0f);
}

TEST_F(CharGenSliders, AFreshHeadTakesTheDefaultRowOfThePortraitTableAndRowOneWithoutIt)
{
    // With the default row the framing comes from row 2, without it from row 1. A round has to
    // undo its rules completely before the next one installs new ones.
    for (bool withDefault : {true, false})
    {
        SCOPED_TRACE(withDefault);
        UsePortraitTable(withDefault);
        Open();
        // The second argument 0 asks for framing from the table. The last part of the test sends 1
        // in its place and finds the hero's framing unchanged.
        ASSERT_TRUE(Send(u"CharGenStartAppearanceSceneMessage 1 0"));
        const PortraitProperties& framing = *hero.GetPortraitProperties();
        // a0, a1, a2, a4, a3 into the five values.
        const std::vector<float> expected =
            withDefault ? std::vector<float>{5, 6, 0.7f, 0.04f, 0.03f, 8, 0.1f} : std::vector<float>{1, 2, 0.6f, 0.02f, 0.01f, 4, 0.05f};
        // The last two of the five values are crossed. Row 2 stores 0.03 and then 0.04, and the
        // framing returns 0.04 at index 3 and 0.03 at index 4.
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(framing.GetFramingValue(i), expected[static_cast<size_t>(i)]) << i;
        // The table stores this cell as a whole number, 8 or 4, and the tint returns it as a
        // float.
        EXPECT_FLOAT_EQ(framing.GetTint(), expected[5]);
        EXPECT_FLOAT_EQ(framing.GetPoseValue(), expected[6]);
        // The order matters: the screen is hidden first, then the global instance is changed back,
        // and only then are the rules destroyed, so the global pointer never names a dead object.
        // The emptied optional also tells the destructor that nothing is left to restore.
        game->HideGameScreen(Screen::CharGen);
        CRules::SetInstance(previous);
        rules.reset();
    }
    // Another option keeps the framing the hero has.
    Open();
    // No row of the table has 3 in this column, so finding it again means that the page left the
    // framing alone.
    hero.GetPortraitProperties()->SetFramingValue(0, 3.0f);
    ASSERT_TRUE(Send(u"CharGenStartAppearanceSceneMessage 1 1"));
    EXPECT_EQ(hero.GetPortraitProperties()->GetFramingValue(0), 3.0f);
}

// A head the hero's appearance has loaded, which the page's fresh head replaces.
struct KeptHeadMorph final : IHeadMorph
{
    const std::vector<YDString>& GetPartNames() const override { return parts; }
    std::vector<YDString> parts;
};

TEST_F(CharGenSliders, OpeningThePageDropsTheHeadKeptInTheGameStateAndOnTheHero)
{
    // Has to live through the whole test: its constructor creates the save document in which the
    // stored head is placed, and its destructor removes that document.
    const ChargenGameStateTest::ScopedGameStateSave gameState;
    ASSERT_TRUE(gameState.IsReady());
    // The test asks only whether a head is stored, so four bytes are enough and no complete head
    // is needed.
    const uint8_t kept[] = {'G', 'F', 'F', ' '};
    ASSERT_TRUE(GUI::StoreHeadMorphBytes(GUI::FindGameStateCharacterStruct(), kept));
    ASSERT_TRUE(GUI::HasStoredHeadMorph());
    Open();
    EXPECT_TRUE(GUI::HasStoredHeadMorph()) << "showing the generator keeps it";
    // An imported hero wearing the head it came with, on a model of its own.
    struct RefreshedModel final : QmTest::StubAnimatedModel
    {
        void SetRefreshFlag() override { refresh = true; }
        bool GetRefreshFlag() const override { return refresh; }
        bool refresh = false;
    };
    // A model that opening the screen may have given the hero is kept. The recording one fills the
    // gap, since the refresh flag is read through the model at the end.
    if (!hero.GetAnimatedModel())
        hero.CreateAnimatedModel(std::make_unique<RefreshedModel>());
    ASSERT_NE(hero.GetAnimatedModel(), nullptr);
    // Set after Open, because showing the generator already clears the imported mark, as the next
    // test checks. Set earlier, the mark would be gone before the page could clear it.
    hero.SetImportedHero(true);
    hero.GetAppearance()->SetHeadMorph(std::make_shared<KeptHeadMorph>());
    hero.GetAppearance()->SetHeadMorphApplied(true);
    ASSERT_TRUE(Send(u"CharGenStartAppearanceSceneMessage 1 1"));
    EXPECT_FALSE(GUI::HasStoredHeadMorph());
    EXPECT_FALSE(hero.IsImportedHero()) << "the page makes the hero the player's own";
    EXPECT_EQ(hero.GetAppearance()->GetLoadedHeadMorph(), nullptr) << "the head is built again";
    EXPECT_FALSE(hero.GetAppearance()->IsHeadMorphApplied());
    EXPECT_TRUE(hero.GetAnimatedModel()->GetRefreshFlag()) << "the hero's model draws itself anew";
}

TEST_F(CharGenSliders, AHeroImportedDuringCreationIsMarkedUntilTheGeneratorShowsIt)
{
    host.heroLoads = true;
    // Mode 0 comes first, while the mark is still unset, and must leave it so. Mode 11 comes last
    // and leaves the mark set, which gives Open something to clear.
    for (const int32_t mode : {0, 11})
    {
        host.gameMode = mode;
        ASSERT_TRUE(Send(u"ImportHeroMessage 2 3"));
        EXPECT_EQ(hero.IsImportedHero(), mode == 11) << mode;
    }
    Open();
    EXPECT_FALSE(hero.IsImportedHero()) << "the generator shows the hero as the player's own";
}

TEST_F(CharGenSliders, HidingTakesTheSlidersAwayBeforeThePaperdollGoes)
{
    Open();
    ASSERT_TRUE(Send(u"CharGenStartAppearanceSceneMessage 1 1"));
    ASSERT_GT(CharGen().GetAppearanceSliders().Size(), 0);
    game->HideGameScreen(Screen::CharGen);
    // The sliders read and write through the paperdoll, so none may stay in the list once it is
    // gone.
    EXPECT_EQ(CharGen().GetPaperdoll(), nullptr);
    EXPECT_EQ(CharGen().GetAppearanceSliders().Size(), 0);
    // A token path that still names a slider reaches nothing that reads the gone paperdoll.
    SmartData::IAttribute* value =
        SmartData::TokenManager::GetInstance().Resolve(YDString(u"GUICharGen.AppearanceSliders.2.Value"));
    // A path that no longer leads anywhere resolves to the shared null attribute, not to a null
    // pointer, so the write below has an object to go to.
    EXPECT_EQ(value, &SmartData::NullAttribute::Get());
    if (value)
        value->FromString(YDString(u"1"));
}
}
