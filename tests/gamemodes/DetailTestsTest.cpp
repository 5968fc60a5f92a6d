// The detail and distance tests at their bounds: the model's level of detail 0 to 3 through every
// test that reads it, a dead creature's priority, the conversation and cutscene modes that keep
// coarse creatures animated, the listener range (squared 2499 and 2500), the camera pivot distance
// (29 and 29.01) and the option limits of "GraphicsDetailLevel".

#include "tests/gamemodes/InWorldModesFixture.h"
#include "tests/world/objects/CreatureEventFixture.h"

#include "base/hash/Crc32.h"
#include "client/CClientOptions.h"
#include "gamemodes/DetailTests.h"
#include "gamemodes/camera/CameraControllerExplore.h"
#include "world/areas/PathAgent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace InWorldModesTest
{
using Math::Vector3f;

// Ties the hash constants to the lower-case names at compile time; a changed constant or hash
// function stops the build instead of quietly matching no size class.
static_assert(Crc32Wide(u"medium") == DetailTests::MediumSizeClassHash);
static_assert(Crc32Wide(u"small") == DetailTests::SmallSizeClassHash);

class Detail : public InWorldModes
{
protected:
    // Makes a creature that counts as alive, with its model at the given level of detail. A
    // creature from Make alone has no health and is dead, which would lower its priority. The
    // health object is kept in healths so that it lasts for the whole test.
    CCCreature& Living(const Vector3f& at, int32_t level)
    {
        CCCreature& creature = Make(at);
        ModelOf(creature).level = level;
        healths.push_back(std::make_unique<CreatureWorld::Health>(creature));
        return creature;
    }
    void TearDown() override
    {
        // The health objects were built on creatures of the fixture's world, so they go before the
        // base class takes that world down.
        healths.clear();
        InWorldModes::TearDown();
    }
    std::vector<std::unique_ptr<CreatureWorld::Health>> healths;
};

TEST_F(Detail, EachLevelOfDetailThroughEveryTestThatReadsIt)
{
    Enter(GameModeNumber::Explore);
    // The priority column is for a base of 2: levels 0 to 3 give 4, 2, 3 and 2, so level 0 adds
    // two, level 2 adds one and the others add nothing. The other columns change together between
    // levels 2 and 3.
    const struct
    {
        int32_t level;
        bool detailed;
        int32_t priority;
        bool flaggedEffect;
        bool mediumAnimates;
    } rows[] = {
        {0, true, 4, true, true},
        {1, true, 2, true, true},
        {2, true, 3, true, true},
        {3, false, 2, false, false},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE("level " + std::to_string(r.level));
        CCCreature& creature = Living({0.0f, 0.0f, 0.0f}, r.level);
        EXPECT_EQ(DetailTests::IsModelDetailed(&creature), r.detailed);
        EXPECT_EQ(DetailTests::IsModelDetailLevelBelow3(creature), r.detailed);
        EXPECT_EQ(DetailTests::GetDetailPriority(creature, 2), r.priority);
        EXPECT_EQ(DetailTests::EffectAllowedAtDetail(1, creature), r.flaggedEffect);
        EXPECT_TRUE(DetailTests::EffectAllowedAtDetail(0, creature)) << "only flag word 1 is left out";
        EXPECT_EQ(DetailTests::IsAnimationAllowedAtDetail(creature, DetailTests::MediumSizeClassHash), r.mediumAnimates);
        EXPECT_EQ(DetailTests::IsAnimationAllowedAtDetail(creature, DetailTests::SmallSizeClassHash), r.mediumAnimates);
        // Only the medium and small size classes are held back at level 3; "large" is allowed at
        // each level tried.
        EXPECT_TRUE(DetailTests::IsAnimationAllowedAtDetail(creature, Crc32Wide(u"large")));
    }
    // With no creature to ask, the answer is detailed, so callers may pass null.
    EXPECT_TRUE(DetailTests::IsModelDetailed(nullptr));
}

TEST_F(Detail, PriorityStaysWithinItsBoundsAndADeadCreatureLosesOne)
{
    CCCreature& dead = Make({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(dead.IsDead()) << "no health";
    CCCreature& fine = Living({0.0f, 0.0f, 0.0f}, 0);
    // Results stay within 0 and 4. The living creature at level 0 gains two, so 3 would become 5
    // and is cut to 4, while -5 would become -3 and is raised to 0. The dead one goes from 3 to 2,
    // and from 0 it cannot drop further.
    const struct
    {
        CCCreature* creature;
        int32_t base;
        int32_t priority;
    } rows[] = {{&dead, 3, 2}, {&dead, 0, 0}, {&fine, 3, 4}, {&fine, -5, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(DetailTests::GetDetailPriority(*r.creature, r.base), r.priority) << r.base;
}

TEST_F(Detail, ConversationsAndCutscenesKeepCoarseCreaturesAnimated)
{
    // This overload takes size class, level and mode directly, so no creature is made and no mode
    // is entered. At level 3 the mode alone decides.
    for (const int32_t mode : {GameModeNumber::Dialog, GameModeNumber::Cutscene})
        EXPECT_TRUE(DetailTests::IsAnimationAllowedAtDetail(DetailTests::MediumSizeClassHash, 3, mode)) << mode;
    for (const int32_t mode : {GameModeNumber::Explore, GameModeNumber::Combat, GameModeNumber::Movie})
        EXPECT_FALSE(DetailTests::IsAnimationAllowedAtDetail(DetailTests::SmallSizeClassHash, 3, mode)) << mode;
}

TEST_F(Detail, TheListenerRangeEndsBelowFiftyUnits)
{
    const Vector3f listener(10.0f, 20.0f, 1.0f);
    // Squared distances 2499 and 2500 from the listener.
    CCCreature& inside = Living({10.0f + std::sqrt(2499.0f), 20.0f, 1.0f}, 0);
    // The creature stands 50 units straight above the listener, 51 against 1, so height counts in
    // this range. The squared distance is exactly 2500, which is already outside.
    CCCreature& edge = Living({10.0f, 20.0f, 51.0f}, 0);
    inside.SetShown(true);
    edge.SetShown(true);
    EXPECT_TRUE(DetailTests::IsNearListener(inside, listener));
    EXPECT_FALSE(DetailTests::IsNearListener(edge, listener));

    inside.SetShown(false);
    EXPECT_FALSE(DetailTests::IsNearListener(inside, listener)) << "a creature that is not present";
    // Shown again before it is made inactive, so the next refusal can come only from the inactive
    // state.
    inside.SetShown(true);
    inside.SetActive(false);
    EXPECT_FALSE(DetailTests::IsNearListener(inside, listener));
    EXPECT_FALSE(DetailTests::IsNearAreaListener(edge)) << "the player's area has no layout";
}

TEST_F(Detail, AnAgentIsFarPastTwentyNineUnitsFromThePivotOnlyWhenCoarse)
{
    Enter(GameModeNumber::Explore);
    // One update runs after entering Explore and before the camera is asked for its focus point,
    // so the pivot below is the one in use when the agents are tested.
    Modes().Update(0.1f);
    const CameraControllerExplore* camera = Modes().FindExploreCameraController();
    ASSERT_NE(camera, nullptr);
    const Vector3f pivot = camera->GetFocusPoint();
    // The offset has 7 units of height. If height counted, the first row would be about 29.83
    // away, past the bound, and would wrongly be far. Level 2 is never far in these rows, while
    // level 4 behaves as coarse like level 3.
    const struct
    {
        float distance;
        int32_t level;
        bool far;
    } rows[] = {{29.0f, 3, false}, {29.01f, 3, true}, {29.01f, 2, false}, {100.0f, 4, true}};
    for (const auto& r : rows)
    {
        PathAgent agent;
        agent.SetDetailLevel(r.level);
        // Height does not count.
        agent.SetStart(area->GetId(), pivot + Vector3f(0.0f, r.distance, 7.0f), {0.0f, 1.0f, 0.0f});
        EXPECT_EQ(DetailTests::IsAgentFarFromCamera(agent), r.far) << r.distance << " at " << r.level;
    }
}

TEST_F(Detail, TheOptionLimitFollowsTheGraphicsDetailLevel)
{
    // Pairs of detail level and limit. Levels 0 to 3 give five times the level plus one, so 2
    // gives 15; values outside that range, such as 7 and -1, give 0.
    const int32_t limits[][2] = {{0, 5}, {1, 10}, {2, 15}, {3, 20}, {7, 0}, {-1, 0}};
    for (const auto& l : limits)
        EXPECT_EQ(DetailTests::GetOptionLimit(l[0]), l[1]) << l[0];

    // Options that are already live are used as they are. Only options made here are deleted at
    // the end, so those of another owner survive.
    const bool made = !GetLiveClientOptions();
    if (made)
        CreateClientOptions();
    ASSERT_TRUE(GetLiveClientOptions()->SetText(YDBase::YDString(u"GraphicsDetailLevel"), YDBase::YDString(u"2")));
    // The overload without an argument reads the option's text "2" and must agree with the table's
    // limit for level 2.
    EXPECT_EQ(DetailTests::GetOptionLimit(), 15);
    if (made)
        DeleteClientOptions();
}
}
