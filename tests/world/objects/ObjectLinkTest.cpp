// Object links between creatures whose models have recorded nodes: aligning toward the target's
// node through the creature's model transform, snapping, the node-offset scale, blending back to
// the creature's own place, the rates that cannot start a link, and the end of links when their
// target is destroyed.
#include "CreatureEventFixture.h"

#include "base/math/Angles.h"
#include "world/actions/AnimationAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ObjectLinkTestLocal
{
using namespace CreatureWorld;

float HeadingOf(const CCCreature& creature)
{
    const Math::Vector4f& facing = creature.GetFacing();
    return Math::HeadingDegrees(Math::Vector3f(facing.x, facing.y, 0.0f));
}

struct ObjectLinks : testing::Test, Fixture
{
    Area area;
    Crowd crowd;
    Tables tables;

    // A creature that places itself where its model transform says, with a recording model.
    CCCreature* Make(const Math::Vector3f& at, ObjectFakes::Model*& model)
    {
        CCCreature* creature = crowd.Make(area, at, 0.5f, 1.8f);
        creature->SetRootMotionFlag();
        model = &ObjectFakes::GiveModel(*creature);
        return creature;
    }

    // The owner at the origin facing +y, its root node where it stands; the target 3 units
    // ahead facing +x, its alignment node where it stands.
    ObjectFakes::Model* ownerModel = nullptr;
    ObjectFakes::Model* targetModel = nullptr;
    CCCreature* owner = Make({0.0f, 0.0f, 0.0f}, ownerModel);
    CCCreature* target = Make({0.0f, 3.0f, 0.0f}, targetModel);

    ObjectLinks()
    {
        ObjectFakes::GiveLinkNodes(*ownerModel, *targetModel);
        targetModel->skeleton[IAnimatedModel::AlignmentNodeKind].position = {0.0f, 3.0f, 0.0f};
        target->SetOrientation({1.0f, 0.0f, 0.0f});
    }
    // The recorded root node goes where the owner is put.
    void PutOwner(const Math::Vector3f& at)
    {
        owner->SetPosition(at, true);
        ownerModel->nodes["root"].position = at;
    }
};

TEST_F(ObjectLinks, AnAligningOwnerMovesItsRateTowardTheTargetNodeAndTurnsTheSameShare)
{
    ASSERT_NE(ObjectFakes::StartLink(*owner, *target, 2.0f), nullptr);
    EXPECT_EQ(target->GetObjectLink().sourceId, owner->GetId());
    EXPECT_FALSE(target->GetObjectLink().IsIdle());

    // 3 units at 2 per second for half a second: 1 unit, a third of the way. Facing the target
    // means facing against its +x facing: heading 90, a third of it is 30.
    owner->UpdateModelTransform(0.5f);
    EXPECT_NEAR(owner->GetPositionValue().y, 1.0f, 1e-5f);
    EXPECT_NEAR(owner->GetPositionValue().x, 0.0f, 1e-5f);
    EXPECT_NEAR(HeadingOf(*owner), 30.0f, 1e-3f);
    EXPECT_FALSE(owner->GetObjectLink().GetState()->arrived);

    // Within reach it arrives and then follows the node exactly.
    PutOwner({0.0f, 2.95f, 0.0f});
    owner->UpdateModelTransform(0.5f);
    EXPECT_TRUE(owner->GetObjectLink().GetState()->arrived);
    targetModel->skeleton[IAnimatedModel::AlignmentNodeKind].position = {1.0f, 4.0f, 0.0f};
    owner->UpdateModelTransform(0.5f);
    EXPECT_EQ(owner->GetPositionValue(), Math::Vector3f(1.0f, 4.0f, 0.0f));
    EXPECT_NEAR(HeadingOf(*owner), 90.0f, 1e-3f);
}

TEST_F(ObjectLinks, TurnsOfEverySizeTakeTheShareOfTheWayTravelled)
{
    // Small turns blend linearly, wide ones spherically; both give the share of the heading. A
    // third of the way is travelled, as above.
    for (const float goal : {0.6f, 1.0f, 3.0f, 90.0f, -150.0f})
    {
        SCOPED_TRACE(goal);
        PutOwner({0.0f, 0.0f, 0.0f});
        owner->SetOrientation({0.0f, 1.0f, 0.0f});
        target->SetOrientation(-Math::DirectionFromHeadingDegrees(goal));
        ASSERT_NE(ObjectFakes::StartLink(*owner, *target, 2.0f), nullptr);
        owner->UpdateModelTransform(0.5f);
        EXPECT_NEAR(HeadingOf(*owner), goal / 3.0f, 1e-3f);
        owner->GetObjectLink().SetRate(0.0f);
    }
}

TEST_F(ObjectLinks, ASnapLandsOnTheNodeWithTheNodesHeadingAndTheScaledRootOffset)
{
    // Mode set: the root node takes the target node's heading.
    targetModel->skeleton[IAnimatedModel::AlignmentNodeKind].rotation = AlignmentMath::HeadingRotation(45.0f);
    ownerModel->nodes["root"].rotation = AlignmentMath::HeadingRotation(-15.0f);
    // The root stands half a unit behind the creature; a scale of 2 doubles that offset.
    ownerModel->nodes["root"].position = {0.0f, -0.5f, 0.0f};
    ObjectLinkState* state = ObjectFakes::StartLink(*owner, *target, 150.0f, true);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->arrived);
    owner->GetObjectLink().SetScale(2.0f);
    owner->UpdateModelTransform(0.016f);
    EXPECT_NEAR(owner->GetPositionValue().y, 4.0f, 1e-5f);
    EXPECT_NEAR(HeadingOf(*owner), 60.0f, 1e-3f);
}

TEST_F(ObjectLinks, RatesThatCannotStartALinkStoreZeroAndBlendOutOnlyFadesAnAligningLink)
{
    ObjectLink& link = owner->GetObjectLink();
    // No target at all.
    link.SetRate(5.0f);
    EXPECT_EQ(link.GetRate(), 0.0f);
    // A target whose model lacks the alignment node.
    ObjectFakes::Model* bareModel = nullptr;
    CCCreature* bare = Make({5.0f, 0.0f, 0.0f}, bareModel);
    EXPECT_NE(ObjectFakes::StartLink(*owner, *bare, 5.0f), nullptr);
    EXPECT_EQ(link.GetRate(), 0.0f);
    // A target that does not exist.
    link.targetId = ObjectId(987654);
    EXPECT_EQ(link.Attach(false), nullptr);
    link.SetRate(5.0f);
    EXPECT_EQ(link.GetRate(), 0.0f);

    // Blending out an inactive link does nothing.
    link.BlendOut();
    EXPECT_EQ(link.GetRate(), 0.0f);

    struct Case
    {
        const char* what;
        float rate;
        float after;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case c : {Case{"blend out", 0.0f, -10.0f}, Case{"no number", nan, 0.0f}, Case{"infinite", inf, 0.0f},
                         Case{"negative infinite", -inf, 0.0f}})
    {
        ASSERT_NE(ObjectFakes::StartLink(*owner, *target, 2.0f), nullptr);
        if (c.rate == 0.0f)
            link.BlendOut();
        else
            link.SetRate(c.rate);
        EXPECT_EQ(link.GetRate(), c.after) << c.what;
        EXPECT_EQ(link.Targets(target->GetId()), c.after != 0.0f) << c.what;
        link.SetRate(0.0f);
    }
    // Blending out a link that already blends back leaves its rate.
    ASSERT_NE(ObjectFakes::StartLink(*owner, *target, -4.0f), nullptr);
    link.BlendOut();
    EXPECT_EQ(link.GetRate(), -4.0f);
}

TEST_F(ObjectLinks, ANegativeRateBringsTheOwnerBackToItsOwnPlaceAndEndsTheLink)
{
    ASSERT_NE(ObjectFakes::StartLink(*owner, *target, 150.0f), nullptr);
    owner->UpdateModelTransform(0.016f);
    ASSERT_EQ(owner->GetPositionValue(), Math::Vector3f(0.0f, 3.0f, 0.0f));
    ASSERT_NEAR(HeadingOf(*owner), 90.0f, 1e-3f);
    ownerModel->GetAlignment().SetHold(true);

    owner->GetObjectLink().BlendOut();
    EXPECT_EQ(owner->GetObjectLink().GetRate(), -10.0f);
    // 10 units per second: a unit per tenth of a second, back toward where it stood.
    owner->UpdateModelTransform(0.1f);
    EXPECT_NEAR(owner->GetPositionValue().y, 2.0f, 1e-5f);
    EXPECT_NEAR(HeadingOf(*owner), 60.0f, 1e-3f);
    owner->UpdateModelTransform(0.1f);
    EXPECT_EQ(owner->GetObjectLink().GetRate(), -10.0f);
    // The frame that brings it home ends the link and the model's held placement.
    owner->UpdateModelTransform(0.1f);
    EXPECT_NEAR(owner->GetPositionValue().y, 0.0f, 1e-5f);
    EXPECT_NEAR(HeadingOf(*owner), 0.0f, 1e-3f);
    EXPECT_EQ(owner->GetObjectLink().GetRate(), 0.0f);
    EXPECT_FALSE(ownerModel->GetAlignment().IsHolding());
    EXPECT_EQ(target->GetObjectLink().sourceId, InvalidObjectId);
    EXPECT_TRUE(target->GetObjectLink().IsIdle());
}

TEST_F(ObjectLinks, DestroyingATargetEndsEveryLinkToItAndDestroyingAnOwnerLetsGoOfItsTarget)
{
    // Two owners align to one target; the target records only the later one as its source.
    ObjectFakes::Model* secondModel = nullptr;
    CCCreature* second = Make({3.0f, 0.0f, 0.0f}, secondModel);
    secondModel->nodes["root"];
    auto doomed = MakeCreature(&area, {0.0f, 3.0f, 0.0f});
    doomed->SetRootMotionFlag();
    ObjectFakes::Model& doomedModel = ObjectFakes::GiveModel(*doomed);
    doomedModel.skeleton[IAnimatedModel::AlignmentNodeKind].position = {0.0f, 3.0f, 0.0f};
    ASSERT_NE(ObjectFakes::StartLink(*owner, *doomed, 2.0f), nullptr);
    ASSERT_NE(ObjectFakes::StartLink(*second, *doomed, 2.0f), nullptr);
    EXPECT_EQ(doomed->GetObjectLink().sourceId, second->GetId());

    doomed.reset();
    // The recorded source was released with the target.
    EXPECT_EQ(second->GetObjectLink().GetRate(), 0.0f);
    // The other finds no target on its next step and ends its link where it stands.
    EXPECT_EQ(owner->GetObjectLink().GetRate(), 2.0f);
    owner->UpdateModelTransform(0.5f);
    EXPECT_EQ(owner->GetObjectLink().GetRate(), 0.0f);
    EXPECT_EQ(owner->GetPositionValue(), Math::Vector3f(0.0f, 0.0f, 0.0f));

    // An owner destroyed while it aligns leaves its target without a source.
    auto leaving = MakeCreature(&area, {-3.0f, 0.0f, 0.0f});
    ObjectFakes::GiveModel(*leaving).nodes["root"];
    ASSERT_NE(ObjectFakes::StartLink(*leaving, *target, 2.0f), nullptr);
    EXPECT_EQ(target->GetObjectLink().sourceId, leaving->GetId());
    leaving.reset();
    EXPECT_EQ(target->GetObjectLink().sourceId, InvalidObjectId);
    EXPECT_TRUE(target->GetObjectLink().IsIdle());
}

TEST_F(ObjectLinks, TheScaleComesFromTheRulesRowOnlyInThePairedAttackState)
{
    constexpr int32_t table = 101;
    tables.tables.insert(table);
    tables.floats[{table, 4, ObjectLink::ScaleColumn}] = 1.5f;
    tables.floats[{table, 5, ObjectLink::ScaleColumn}] = 0.0f;
    struct Case
    {
        int32_t state;
        int32_t row;
        float scale;
    };
    // Row 6 has no cell: the default 1.0 applies.
    for (const Case c : {Case{3, 4, 1.5f}, Case{2, 4, 0.7f}, Case{3, 5, 0.7f}, Case{3, 6, 1.0f}})
    {
        owner->GetObjectLink().SetScale(0.7f);
        ownerModel->stateIndex = c.state;
        owner->GetObjectLink().SetScaleFromTable(table, c.row, owner->GetId());
        EXPECT_EQ(owner->GetObjectLink().GetState()->scale, c.scale) << c.state << " " << c.row;
    }
    // A creature that does not exist sets nothing.
    owner->GetObjectLink().SetScale(0.7f);
    owner->GetObjectLink().SetScaleFromTable(table, 4, ObjectId(987654));
    EXPECT_EQ(owner->GetObjectLink().GetState()->scale, 0.7f);
}
}
