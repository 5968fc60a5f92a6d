// The game's paperdoll world without a running game: a display creature is a creature of its own
// made from the appearance copy taken when the rebuild was asked for (a later change of the source
// does not reach it), faces the way the paperdoll turns it, and answers "no model" while it has
// none; preloaded creatures stand in by gender and race, and one built for the preload is the body
// its choice names; a world without a module has no stage, one without graphics no picture.

#include "base/math/Angles.h"
#include "gui/chargen/core/GamePaperdollWorld.h"
#include "script/data/ScriptVarTable.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/Appearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace GamePaperdollWorldTestLocal
{
using GUI::GamePaperdollCreature;
using GUI::GamePaperdollWorld;

std::unique_ptr<CCCreature> MakeSource(int32_t gender, int32_t race, float height)
{
    auto creature = std::make_unique<CCCreature>(InvalidObjectId);
    CAppearance& appearance = *creature->GetAppearance();
    appearance.SetGender(gender);
    appearance.SetRace(race);
    appearance.SetHeight(height);
    return creature;
}

TEST(GamePaperdollWorld, ADisplayCreatureIsMadeFromTheCopyTakenWhenTheRebuildWasAskedFor)
{
    GamePaperdollWorld world;
    std::unique_ptr<CCCreature> source = MakeSource(2, 3, 1.7f);
    std::unique_ptr<GUI::PaperdollAppearanceCopy> copy = world.CopyAppearance(*source);
    ASSERT_NE(copy, nullptr);
    // The generator goes on editing the hero while the rebuild waits in the queue.
    source->GetAppearance()->SetHeight(2.4f);
    source->GetAppearance()->SetGender(1);

    std::unique_ptr<GUI::IPaperdollCreature> made = world.CreateDisplayCreature(*copy);
    ASSERT_NE(made, nullptr);
    auto& shown = static_cast<GamePaperdollCreature&>(*made);
    EXPECT_NE(&shown.GetCreature(), source.get());
    EXPECT_EQ(made->GetCreatureObject(), static_cast<SmartData::SmartObject*>(&shown.GetCreature()));
    EXPECT_FLOAT_EQ(made->GetHeight(), 1.7f);
    EXPECT_EQ(shown.GetCreature().GetAppearance()->GetGender(), 2);
    EXPECT_EQ(shown.GetCreature().GetTag(), YDBase::YDString(u"paperdoll"));
    // Nothing gives a display creature physics: its variable keyed 11 is "PHYSICS_DISABLED".
    EXPECT_EQ(shown.GetCreature().GetVariables().GetInt(ScriptVarTable::Name(YDBase::YDString(u"PHYSICS_DISABLED"))), 1);

    // No model factory here: the creature has no model, so nothing loads and nothing frames.
    EXPECT_FALSE(made->IsModelLoading());
    EXPECT_FALSE(made->HasMesh());
    Math::Vector3f a, b, c;
    EXPECT_FALSE(made->GetBounds(a, b, c));
    EXPECT_FALSE(made->GetNodePosition(YDBase::YDString(u"head"), a));
    uint32_t animation = 7;
    float seconds = 1.0f;
    EXPECT_FALSE(made->GetAnimation(animation, seconds));

    // The paperdoll's turn (degrees about the vertical) is the creature's heading.
    made->SetPlacement(Math::Vector3f(1.0f, 2.0f, 0.0f), Math::QuaternionFromEulerDegrees(30.0f, 0.0f, 0.0f));
    const Math::Vector4f& facing = shown.GetCreature().GetFacing();
    EXPECT_NEAR(Math::HeadingDegrees(Math::Vector3f(facing.x, facing.y, facing.z)), 30.0f, 1e-3f);
    EXPECT_EQ(shown.GetCreature().GetPositionValue(), Math::Vector3f(1.0f, 2.0f, 0.0f));
}

TEST(GamePaperdollWorld, APreloadedCreatureStandsInForTheSameGenderAndRace)
{
    GamePaperdollWorld world;
    std::unique_ptr<CCCreature> source = MakeSource(1, 2, 1.8f);
    struct Case
    {
        int32_t gender;
        int32_t race;
        bool matches;
    };
    for (const Case& test : {Case{1, 2, true}, Case{2, 2, false}, Case{1, 3, false}})
    {
        std::unique_ptr<CCCreature> other = MakeSource(test.gender, test.race, 1.8f);
        std::unique_ptr<GUI::IPaperdollCreature> preloaded = world.CreateDisplayCreatureNow(*other);
        ASSERT_NE(preloaded, nullptr);
        for (int32_t depth : {0, 3})
            EXPECT_EQ(world.MatchesPreloaded(*source, *preloaded, depth), test.matches)
                << "gender " << test.gender << " race " << test.race << " depth " << depth;
    }
}

TEST(GamePaperdollWorld, WithoutAModuleThereIsNoStageAndTearingItDownChangesNothing)
{
    GamePaperdollWorld world;
    Math::Vector3f position{4.0f, 5.0f, 6.0f};
    Math::Vector3f angles{7.0f, 8.0f, 9.0f};
    EXPECT_FALSE(world.SetUpSharedStage(position, angles));
    EXPECT_EQ(position, Math::Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(angles, Math::Vector3f(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(world.GetStage(), nullptr);
    world.TearDownStage(1);
    EXPECT_EQ(world.GetGameMode(), -1);
    EXPECT_EQ(world.GetSelectedCharacter(), nullptr);
    EXPECT_FALSE(world.IsCreatureModelType(-1));
}

TEST(GamePaperdollWorld, APreloadedCreatureIsTheBodyItsChoiceNames)
{
    GamePaperdollWorld world;
    // The template's look (here a source's) with another race and gender.
    std::unique_ptr<CCCreature> look = MakeSource(1, 3, 1.8f);
    std::unique_ptr<GUI::PaperdollAppearanceCopy> copy = world.CopyAppearance(*look);
    ASSERT_NE(copy, nullptr);
    struct Case
    {
        int32_t gender;
        int32_t storedGender;
    };
    for (const Case& test : {Case{2, 2}, Case{1, 1}, Case{7, 1}})
    {
        GUI::PreloadedCreatureChoice choice;
        choice.race = 2;
        choice.gender = test.gender;
        choice.appearanceType = 2;
        choice.classId = 3;
        choice.background = 1;
        std::unique_ptr<GUI::IPaperdollCreature> made = world.CreatePreloadedCreature(*copy, choice);
        ASSERT_NE(made, nullptr);
        CCCreature& body = static_cast<GamePaperdollCreature&>(*made).GetCreature();
        EXPECT_EQ(body.GetTag(), YDBase::YDString(u"paperdoll"));
        EXPECT_EQ(body.GetAppearance()->GetRace(), 2);
        EXPECT_EQ(body.GetAppearance()->GetGender(), test.storedGender) << test.gender;
        EXPECT_EQ(body.GetAppearance()->GetAppearanceType(), 2);
        // What the head morph reads of it.
        EXPECT_EQ(world.GetRacialType(body), 2);
        EXPECT_EQ(world.GetGender(body), test.storedGender);

        // It stands in for a hero of its gender and race (class and background are creature
        // properties, which need the rules this test has not).
        std::unique_ptr<CCCreature> hero = MakeSource(test.storedGender, 2, 1.8f);
        EXPECT_TRUE(world.MatchesPreloaded(*hero, *made, 0));
        std::unique_ptr<CCCreature> other = MakeSource(test.storedGender, 1, 1.8f);
        EXPECT_FALSE(world.MatchesPreloaded(*other, *made, 0));
    }
}

TEST(GamePaperdollWorld, WithoutGraphicsThereIsNoScreenshotWorldAndNoOwnImage)
{
    GamePaperdollWorld world;
    EXPECT_EQ(world.CreateScreenshotWorld(YDBase::YDString(u"CharGenScreenshot0"), 256, 512), nullptr);
    int32_t width = -1;
    int32_t height = -1;
    EXPECT_FALSE(world.BindRenderTexture(YDBase::YDString(u"CharGenScreenshot0"), width, height));
    EXPECT_FALSE(world.SetUpOwnScene());
    EXPECT_FALSE(world.SaveRenderTarget(YDBase::YDString(u"picture.jpg"), 4));
    world.RequestRender();
    world.TearDownStage(0);
}
}
