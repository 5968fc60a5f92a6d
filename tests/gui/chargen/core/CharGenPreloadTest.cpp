// The character generator's preload over an in-memory rules table 293, a world that records the
// creatures it is asked for and resources that answer for the two archives: the creatures, their
// order and bodies; rows passed over; the shared base heads; no table; the release; and an archive
// that never leaves its loading state, given up at the bound on a clock the test drives.

#include "base/app/services/AppServices.h"
#include "base/app/services/IResourceService.h"
#include "base/time/ITimer.h"
#include "gui/chargen/core/CharGenPreload.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::GUIPaperdoll;

struct PreloadMorph : GUI::ComposedHeadMorph
{
};

struct PreloadAppearance : GUI::PaperdollAppearanceCopy
{
    void SetHeadMorph(GUI::HeadMorphPointer) override {}
};

struct PreloadCreature : GUI::IPaperdollCreature
{
    PreloadCreature(const GUI::PreloadedCreatureChoice& made, int& alive) : choice(made), count(alive) { ++count; }
    ~PreloadCreature() override { --count; }
    bool IsModelLoading() const override { return false; }
    bool HasMesh() const override { return true; }
    void FinishDisplay(CCCreature&, const Math::Quaternion&) override {}
    void PlayAnimation(uint32_t, float, float, int32_t) override {}
    bool GetAnimation(uint32_t&, float&) const override { return false; }
    void SetAnimationTime(float) override {}
    void SetPlacement(const Math::Vector3f&, const Math::Quaternion&) override {}
    void SetOrientation(const Math::Quaternion&) override {}
    float GetHeight() const override { return 1.8f; }
    int32_t GetAppearanceType() const override { return choice.appearanceType; }
    bool GetBounds(Math::Vector3f&, Math::Vector3f&, Math::Vector3f&) const override { return false; }
    bool GetNodePosition(const YDBase::YDString&, Math::Vector3f&) const override { return false; }
    void SetEffectLayersVisible(bool) override {}
    void ApplyHeadMorph(const GUI::HeadMorphPointer& morph) override
    {
        head = morph;
        ++applied;
    }
    bool HasModel() const override { return true; }
    GUI::HeadMorphPointer GetComposedHeadMorph() const override { return head; }
    void MarkPreloaded() override { preloaded = true; }

    GUI::PreloadedCreatureChoice choice;
    int& count;
    GUI::HeadMorphPointer head;
    int applied = 0;
    bool preloaded = false;
};

struct PreloadWorld : GUI::IPaperdollWorld
{
    std::unique_ptr<GUI::PaperdollAppearanceCopy> LoadTemplateAppearance(const YDBase::YDString& name) override
    {
        templates.push_back(QmTest::Narrow(name));
        return std::make_unique<PreloadAppearance>();
    }
    std::unique_ptr<GUI::IPaperdollCreature> CreatePreloadedCreature(GUI::PaperdollAppearanceCopy&,
                                                                     const GUI::PreloadedCreatureChoice& choice) override
    {
        return std::make_unique<PreloadCreature>(choice, alive);
    }
    std::vector<std::string> templates;
    int alive = 0;
};

// The two archives: loads and unloads recorded; `stuck` keeps the first loading for ever.
struct PreloadResources : Ydrin::IResourceService
{
    bool LoadRIM(const YDBase::YDString& name, uint32_t) override
    {
        log.push_back("load " + QmTest::Narrow(name));
        return true;
    }
    bool UnloadRIM(const YDBase::YDString& name) override
    {
        log.push_back("unload " + QmTest::Narrow(name));
        return true;
    }
    bool IsRIMLoading(const YDBase::YDString& name) override
    {
        ++polls;
        return stuck && name == YDBase::YDString(u"chargen.rim");
    }
    bool HasRIMLoadFailed(const YDBase::YDString& name) override
    {
        return failed && name == YDBase::YDString(u"chargentexturepack.gpu.rim");
    }
    std::vector<std::string> log;
    bool stuck = false;
    bool failed = false;
    int polls = 0;
};

void NoPreloadPause(uint32_t) {}

int64_t PreloadTestClock(void* context)
{
    auto* now = static_cast<int64_t*>(context);
    *now += 1000000;
    return *now;
}

class CharGenPreload : public ::testing::Test
{
protected:
    CharGenPreload()
    {
        saved = Ydrin::GetAppServices();
        Ydrin::AppServices services = saved;
        services.resources = &resources;
        Ydrin::RegisterAppServices(services);
        C2DAManager::SetSleepFunction(&NoPreloadPause);
        // Each head composed is a new one, so shared and own heads can be told apart.
        GUI::SetCharGenPreloadHeadComposer(
            [this](GUIPaperdoll&, GUI::IPaperdollCreature& creature, const YDBase::YDString&) {
                ++composed;
                creature.ApplyHeadMorph(std::make_shared<PreloadMorph>());
            });
    }
    ~CharGenPreload() override
    {
        GUI::ReleasePreloadedCreatures();
        GUI::SetCharGenPreloadHeadComposer(nullptr);
        CRules::SetInstance(nullptr);
        C2DAManager::SetSleepFunction(nullptr);
        Ydrin::RegisterAppServices(saved);
    }

    // Table 293 from (code, template) rows; a row of two empty cells has neither.
    void UseTable(const std::vector<std::pair<int32_t, std::u16string>>& rows, bool withTable = true)
    {
        using namespace GdaTest;
        Table master;
        master.columns = {{H(u"ID"), Kind::Int}, {H(u"worksheet"), Kind::String}};
        if (withTable)
            master.rows = {{I(GUI::kCharGenPreloadTable), S(u"qm_chargenpreload")}};
        folder.Add("m2da_base.gda", AsString(Write(master)));
        Table table;
        table.columns = {{H(u"ID"), Kind::Int}, {H(u"template"), Kind::String}};
        for (const auto& [code, name] : rows)
        {
            table.rows.push_back({I(code), S(name)});
            if (name != u"missing")
                folder.Add(std::string(name.begin(), name.end()) + ".utc", "UTC ");
        }
        folder.Add("qm_chargenpreload.gda", AsString(Write(table)));
        rules = std::make_unique<CRules>();
        rules->LoadTables();
        CRules::SetInstance(rules.get());
    }

    static std::vector<PreloadCreature*> Listed()
    {
        std::vector<PreloadCreature*> out;
        for (GUI::IPaperdollCreature* creature : GUIPaperdoll::PreloadedCreatureList())
            out.push_back(static_cast<PreloadCreature*>(creature));
        return out;
    }

    PreloadResources resources;
    PreloadWorld world;
    QmTest::ScriptFolder folder;
    std::unique_ptr<CRules> rules;
    QmTest::LogCapture logs;
    Ydrin::AppServices saved;
    int composed = 0;
};

TEST_F(CharGenPreload, EveryUsableRowGivesTwoCreaturesGenderTwoFirstWithTheBodyOfItsCode)
{
    // (The table keeps its rows in code order.) A negative and a zero code; a code without a race
    // digit; race 1 class 2 background 3 (the tens are not read); a missing template; race 2
    // class 1 background 1.
    UseTable({{-1101, u"qm_negative"}, {0, u"qm_zero"}, {305, u"qm_noRace"}, {1243, u"qm_dwarf"},
              {2101, u"missing"}, {2111, u"qm_elf"}});
    EXPECT_EQ(GUI::PreloadCharGen(world), 4);
    EXPECT_EQ(resources.log, (std::vector<std::string>{"load chargen.rim", "load chargentexturepack.gpu.rim"}));
    EXPECT_EQ(world.templates, (std::vector<std::string>{"qm_dwarf", "qm_elf"}));

    struct Body
    {
        int32_t race, gender, appearance, classId, background;
    };
    const Body expected[] = {{1, 2, 3, 2, 3}, {1, 1, 3, 2, 3}, {2, 2, 2, 1, 1}, {2, 1, 2, 1, 1}};
    const std::vector<PreloadCreature*> listed = Listed();
    ASSERT_EQ(listed.size(), 4u);
    for (size_t i = 0; i < listed.size(); ++i)
    {
        const GUI::PreloadedCreatureChoice& made = listed[i]->choice;
        EXPECT_EQ(made.race, expected[i].race) << i;
        EXPECT_EQ(made.gender, expected[i].gender) << i;
        EXPECT_EQ(made.appearanceType, expected[i].appearance) << i;
        EXPECT_EQ(made.classId, expected[i].classId) << i;
        EXPECT_EQ(made.background, expected[i].background) << i;
        EXPECT_TRUE(listed[i]->preloaded) << i;
        EXPECT_EQ(GUIPaperdoll::PreloadedMorphCache().at(listed[i]), listed[i]->head) << i;
    }
    EXPECT_EQ(logs.Lines("Warning").size(), 2u) << "the missing template and the code without a race";

    // A second preload appends a second set, and the release deletes both and lets the archives go.
    resources.log.clear();
    EXPECT_EQ(GUI::PreloadCharGen(world), 4);
    EXPECT_EQ(GUIPaperdoll::PreloadedCreatureList().size(), 8u);
    GUI::ReleasePreloadedCreatures();
    EXPECT_TRUE(GUIPaperdoll::PreloadedCreatureList().empty());
    EXPECT_TRUE(GUIPaperdoll::PreloadedMorphCache().empty());
    EXPECT_EQ(world.alive, 0);
    EXPECT_EQ(resources.log, (std::vector<std::string>{"load chargen.rim", "load chargentexturepack.gpu.rim",
                                                       "unload chargen.rim", "unload chargentexturepack.gpu.rim"}));
}

TEST_F(CharGenPreload, TheProgramsComposerLendsTheCreatureToThePaperdollWithoutItTakingItOver)
{
    GUI::PreloadedCreatureChoice choice;
    auto creature = std::make_unique<PreloadCreature>(choice, world.alive);
    {
        GUIPaperdoll temporary(-1, -1, world);
        // A second creature borrowed in turn is given back as well.
        PreloadCreature other(choice, world.alive);
        temporary.ShowBorrowedCreature(&other, nullptr);
        GUI::ComposeCharGenPreloadHead(temporary, *creature, YDBase::YDString());
        EXPECT_EQ(creature->applied, 1) << "the head is composed onto it at once";
        EXPECT_EQ(other.applied, 0);
        EXPECT_EQ(temporary.GetShownCreature(), nullptr);
        EXPECT_EQ(temporary.GetSourceCreature(), nullptr);
        EXPECT_TRUE(temporary.GetQueue().empty()) << "nothing waits in the queue";
        EXPECT_EQ(world.alive, 2);
    }
    EXPECT_EQ(world.alive, 1) << "the paperdoll went and the creature stayed";
}

TEST_F(CharGenPreload, EachRaceAndGenderHeadIsComposedOnceExceptForTheSpecialBackgrounds)
{
    // The dwarf with background 2 composes its own heads, which the plain dwarves after it do not
    // take: the first of them composes the base heads, the second shares them. The elf with
    // background 1 composes its own too, after the plain elf.
    UseTable({{1102, u"c"}, {1300, u"b"}, {1400, u"x"}, {2200, u"e"}, {2201, u"d"}});
    ASSERT_EQ(GUI::PreloadCharGen(world), 10);
    const std::vector<PreloadCreature*> listed = Listed();
    EXPECT_EQ(composed, 8);
    EXPECT_EQ(listed[2]->head, listed[4]->head);
    EXPECT_EQ(listed[3]->head, listed[5]->head);
    EXPECT_NE(listed[2]->head, listed[3]->head) << "the genders have heads of their own";
    EXPECT_NE(listed[0]->head, listed[2]->head);
    EXPECT_NE(listed[8]->head, listed[6]->head);
    EXPECT_NE(listed[9]->head, listed[7]->head);
}

TEST_F(CharGenPreload, WithoutTheTableTheArchivesLoadAndNothingIsBuilt)
{
    UseTable({{1100, u"a"}}, false);
    EXPECT_EQ(GUI::PreloadCharGen(world), 0);
    EXPECT_EQ(resources.log.size(), 2u);
    EXPECT_TRUE(world.templates.empty());
    EXPECT_TRUE(GUIPaperdoll::PreloadedCreatureList().empty());
}

TEST_F(CharGenPreload, AnArchiveStuckLoadingOrFailedEndsThePreloadWithOneLine)
{
    UseTable({{1100, u"a"}});
    int64_t now = 0;
    YD::ITimer clock(&PreloadTestClock, &now);
    resources.stuck = true;
    EXPECT_EQ(GUI::PreloadCharGen(world, &clock), 0);
    // One second per reading of the test's clock: the bound ends the wait after about 30 polls.
    EXPECT_LE(resources.polls, 2 * 40);
    ASSERT_EQ(logs.Lines("Error").size(), 1u);
    EXPECT_NE(logs.Lines("Error")[0].find("did not load within 30 seconds"), std::string::npos);
    EXPECT_TRUE(GUIPaperdoll::PreloadedCreatureList().empty());

    resources.stuck = false;
    resources.failed = true;
    EXPECT_EQ(GUI::PreloadCharGen(world, &clock), 0);
    ASSERT_EQ(logs.Lines("Error").size(), 2u);
    EXPECT_NE(logs.Lines("Error")[1].find("chargentexturepack.gpu.rim\" failed"), std::string::npos);
    EXPECT_TRUE(world.templates.empty());
}
}
