// The creature on its area's path grid: the path agent's shape and plan requests, the model
// transform with the object link, the engage test and approach slots, the placeable near the
// path's goal, the path region, the destination held for a party member, the follow and linked
// commands, the formation point, ring slots blocked by the grid, and loading from an instance.
#include "CreatureEventFixture.h"
#include "PlacedObjectFixture.h"

#include "resources/gff32/CResGFF.h"
#include "tests/support/Gff32TestFiles.h"
#include "tests/support/ScriptFolder.h"
#include "tests/support/ScriptedAnimation.h"
#include "script/data/ScriptVarTable.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CreatureMovementPathTestLocal
{
namespace
{
using namespace CreatureWorld;

// A model whose root motion follows a scripted animation, and which can refuse a path region.
struct RootMotionModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return 0; }
    void SetBaseAnimation(uint32_t) override {}
    void StartAnimation(uint32_t, float, float, float, const YDBase::YDString&, const YDBase::YDString&, bool) override
    {
    }
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    bool AcceptPathRegion(int32_t) override { return acceptsRegion; }

    QmTest::ScriptedAnimation animation;
    bool acceptsRegion = true;
};

// A creature that records where its root motion would take it.
struct Walker final : CCCreature
{
    Walker() : CCCreature(InvalidObjectId) {}
    void MoveAlongRootMotion(float seconds, const Math::Vector3f& to, const Math::Quaternion&) override
    {
        moves.emplace_back(seconds, to);
    }
    std::vector<std::pair<float, Math::Vector3f>> moves;
};

// A placeable that lets creatures use it only from points on its own side of the line y = 0.
struct Chest final : ObjectFakes::Placed
{
    bool IsWithinReach(ObjectId, const Math::Vector3f& point) override { return point.y >= 0.0f; }
};

struct CreaturePath : testing::Test, Fixture
{
    PlacedObjectTest::CountingNodeSource nodes;
    Area area;
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({-10.0f, -10.0f, 0.0f}, 0.5f, 40, 40)};

    CreaturePath() = default;
    ~CreaturePath() override { PathfindingSystem::GetInstance()->Release(); }

    CCCreature* Make(const Math::Vector3f& at = {0.0f, 0.0f, 0.0f}, float radius = 0.5f)
    {
        return crowd.Make(area, at, radius, 1.8f);
    }
    Crowd crowd;
};

TEST_F(CreaturePath, PathAgentTakesTheBodyAndPlansOnlyForALivingActiveCreature)
{
    struct Case
    {
        float radius;
        float agentRadius;
    };
    // 0.6 of the body's radius, but never below 0.1.
    for (const Case c : {Case{0.5f, 0.3f}, Case{0.1f, 0.1f}, Case{0.0f, 0.1f}})
    {
        CCCreature* creature = Make({}, c.radius);
        creature->SetupPathAgent();
        const PathAgent& agent = creature->GetAgent();
        EXPECT_FLOAT_EQ(agent.GetRadius(), c.agentRadius) << c.radius;
        EXPECT_EQ(agent.GetAreaId(), area.GetId());
        EXPECT_FLOAT_EQ(agent.GetHeight(), 1.8f);
        EXPECT_EQ(agent.GetOwnerId(), creature->GetId());
    }

    CCCreature* creature = Make({2.0f, 3.0f, 0.0f});
    // Walking plans a walk; running (modes 1 and 2) a run.
    for (const int32_t mode : {0, 1, 2})
    {
        creature->GetMovementController().SetLocomotionMode(mode);
        EXPECT_EQ(creature->RequestPathUpdate(), 0);
        EXPECT_EQ(creature->GetAgent().GetRequest().running, mode != 0) << mode;
        EXPECT_EQ(creature->GetAgent().GetRequest().from, Math::Vector3f(2.0f, 3.0f, 0.0f));
    }
    creature->GetAgent().SetPath({{1.0f, 1.0f, 0.0f}, {4.0f, 4.0f, 0.0f}});
    EXPECT_EQ(creature->GetPathPointCount(), 2);
    creature->GetMovementController().SetInMotion(true);
    creature->StopMovement(true);
    EXPECT_EQ(creature->GetPathPointCount(), 0);
    EXPECT_FALSE(creature->GetMovementController().IsInMotion());
    EXPECT_TRUE(creature->GetAgent().HasRequest());
    creature->ResetMovement();
    EXPECT_FALSE(creature->GetAgent().HasRequest());
    EXPECT_EQ(creature->GetMovementController().GetLocomotionMode(), 0);

    // Dead or inactive: no plan.
    const int32_t requests = creature->GetAgent().GetRequestCount();
    crowd.healths.back()->current = 0.0f;
    creature->RequestPathUpdate();
    crowd.healths.back()->current = 30.0f;
    creature->SetActive(false);
    creature->RequestPathUpdate();
    EXPECT_EQ(creature->GetAgent().GetRequestCount(), requests);
}

TEST_F(CreaturePath, ModelTransformFollowsTheRootMotionOntoTheGround)
{
    auto walker = std::make_unique<Walker>();
    walker->SetAreaId(area.GetId());
    crowd.Adopt(*walker, 0.5f, 1.8f);
    auto owned = std::make_unique<RootMotionModel>();
    RootMotionModel& model = *owned;
    walker->CreateAnimatedModel(std::move(owned));
    area.slope = 0.5f;

    // Neither root motion nor link: nothing moves.
    walker->UpdateModelTransform(0.5f);
    EXPECT_TRUE(walker->moves.empty());

    // An animation that walks one unit along +y each half second and turns the root: the
    // creature follows onto the ground there, and without a link keeps its own facing.
    model.animation.velocity = {0.0f, 0.002f, 0.0f};
    model.animation.headingPerMs = 0.18f;
    model.GetAlignment().Start(&model.animation, {0.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f);
    walker->UpdateModelTransform(0.5f);
    ASSERT_EQ(walker->moves.size(), 1u);
    EXPECT_EQ(walker->moves[0].second, Math::Vector3f(0.0f, 1.0f, 0.5f));
    EXPECT_FLOAT_EQ(walker->GetFacing().y, 1.0f);
    // Its health goes before it.
    crowd.healths.front().reset();
}

TEST_F(CreaturePath, EngageNeedsAnActiveTargetWithinReachAndInFront)
{
    CCCreature* fighter = Make();
    CCCreature* target = Make({0.0f, 2.5f, 0.0f});
    ObjectFakes::GiveModel(*target);
    ObjectId engaged = InvalidObjectId;
    // Not fighting: no target.
    EXPECT_FALSE(fighter->CanEngage(engaged, {}, false));
    fighter->GetCombatState()->state = 1;
    fighter->GetCombatState()->targetId = target->GetId();

    struct Case
    {
        float targetY;
        Math::Vector3f point;
        bool stance;
        bool facingCheck;
        bool engages;
    };
    // Reach 1.5 + both radii (0.5 each) = 2.5, and 0.25 more in a stance.
    const Case cases[] = {
        {2.5f, {0.0f, 0.0f, 0.0f}, false, false, true},
        {2.6f, {0.0f, 0.0f, 0.0f}, false, false, false},
        {2.6f, {0.0f, 0.0f, 0.0f}, true, false, true},
        {2.75f, {0.0f, 0.0f, 0.0f}, true, false, true},
        {2.8f, {0.0f, 0.0f, 0.0f}, true, false, false},
        // The point must be within reach too.
        {2.0f, {0.0f, 5.0f, 0.0f}, false, false, false},
        // With the facing check the point may not lie behind the creature.
        {2.0f, {0.0f, -0.3f, 0.0f}, false, false, true},
        {2.0f, {0.0f, -0.3f, 0.0f}, false, true, false},
        {2.0f, {0.3f, 0.3f, 0.0f}, false, true, true},
    };
    for (const Case& c : cases)
    {
        target->SetPosition({0.0f, c.targetY, 0.0f}, true);
        fighter->GetMovementController().SetStanceFlag(c.stance);
        engaged = InvalidObjectId;
        EXPECT_EQ(fighter->CanEngage(engaged, c.point, c.facingCheck), c.engages) << c.targetY << " " << c.point.y;
        EXPECT_EQ(engaged, c.engages ? target->GetId() : InvalidObjectId);
    }

    // A slot on the target's ring replaces its body: the slot is reached, the body is not.
    target->SetPosition({0.0f, 4.0f, 0.0f}, true);
    fighter->GetMovementController().SetStanceFlag(false);
    target->SetupEngagementRings();
    Math::Vector3f slot;
    ASSERT_TRUE(fighter->RequestApproachPosition(target->GetId(), slot, true));
    EXPECT_TRUE(fighter->CanEngage(engaged, {}, false));

    // An inactive target, or one without a model, cannot be engaged.
    target->SetActive(false);
    EXPECT_FALSE(fighter->CanEngage(engaged, {}, false));
    target->SetActive(true);
    fighter->GetCombatState()->targetId = Make()->GetId();
    EXPECT_FALSE(fighter->CanEngage(engaged, {}, false));
}

TEST_F(CreaturePath, ApproachersTakeNeighbouringRunsAndTheDeadGiveThemUp)
{
    CCCreature* target = Make({0.0f, 0.0f, 0.0f});
    target->SetupEngagementRings();
    CCCreature* north = Make({0.0f, 5.0f, 0.0f});
    CCCreature* alsoNorth = Make({0.2f, 5.0f, 0.0f});
    EngagementRing& ring = target->GetEngagementRings()[0];
    const auto runOf = [&](ObjectId id) {
        std::vector<int32_t> slots;
        for (const RingSegment& segment : ring.GetSegments())
            if (segment.reservation == id)
                slots.push_back(segment.slot);
        return slots;
    };

    // A body of 0.5 stands 1.8 - 0.1 + 0.5 out and needs three slots, at the middle slot's arc.
    Math::Vector3f first;
    ASSERT_TRUE(north->RequestApproachPosition(target->GetId(), first, true));
    EXPECT_EQ(runOf(north->GetId()), (std::vector<int32_t>{0, 1, 39}));
    EXPECT_NEAR(first.x, -2.2f * std::sin(4.5f * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_NEAR(first.y, 2.2f * std::cos(4.5f * 3.14159265f / 180.0f), 1e-4f);
    // The second, from slot 39's bearing, takes the nearest run clear of the first's and its
    // two-slot margin, trying the lower side first.
    Math::Vector3f second;
    ASSERT_TRUE(alsoNorth->RequestApproachPosition(target->GetId(), second, true));
    EXPECT_EQ(runOf(alsoNorth->GetId()), (std::vector<int32_t>{34, 35, 36}));
    // Asking again keeps the place: the approacher's own marks count as free for it.
    Math::Vector3f again;
    ASSERT_TRUE(north->RequestApproachPosition(target->GetId(), again, true));
    EXPECT_EQ(again, first);
    EXPECT_EQ(ring.GetApproachers().size(), 2u);

    // The approacher's busy plan is held for the query and asked again after it.
    north->GetAgent().RequestPlan({}, area.GetId(), false, false);
    const int32_t requests = north->GetAgent().GetRequestCount();
    ASSERT_TRUE(north->RequestApproachPosition(target->GetId(), again, true));
    EXPECT_EQ(north->GetAgent().GetRequestCount(), requests + 1);
    EXPECT_TRUE(north->GetAgent().IsBusy());

    // Killing the first frees its slots at the target's next update of that ring.
    crowd.healths[1]->current = 0.0f;
    target->UpdateEngagementRing(0);
    EXPECT_TRUE(runOf(north->GetId()).empty());
    for (const RingSegment& segment : ring.GetSegments())
        EXPECT_NE(segment.reservationMargin, north->GetId()) << segment.slot;
    EXPECT_EQ(ring.GetApproachers(), std::vector<ObjectId>{alsoNorth->GetId()});
    // A creature leaving the area gives up what it holds on the rings of those standing there.
    area.listed = {target->GetId(), alsoNorth->GetId()};
    alsoNorth->RemoveFromArea();
    EXPECT_TRUE(runOf(alsoNorth->GetId()).empty());
    EXPECT_FALSE(ring.HasApproachers());

    // A plain object answers its own position; nothing approaches itself.
    ObjectFakes::Placed chest;
    chest.SetPosition({3.0f, 4.0f, 0.0f}, true);
    Math::Vector3f there;
    ASSERT_TRUE(north->RequestApproachPosition(chest.GetId(), there, true));
    EXPECT_EQ(there, Math::Vector3f(3.0f, 4.0f, 0.0f));
    EXPECT_FALSE(target->RequestApproachPosition(target->GetId(), there, true));
}

TEST_F(CreaturePath, NearbyPlaceableIsTheFirstWithinFiveOfTheGoalThatAcceptsIt)
{
    CCCreature* creature = Make();
    Chest far;
    far.SetPosition({0.0f, 5.1f, 0.0f}, true);
    Chest refuses;
    refuses.SetPosition({0.0f, -1.0f, 0.0f}, true);
    Chest near;
    near.SetPosition({0.0f, 4.0f, 0.0f}, true);
    Chest nearer;
    nearer.SetPosition({0.0f, 1.0f, 0.0f}, true);
    CCCreature* other = Make({0.0f, 0.5f, 0.0f});
    area.listed = {other->GetId(), far.GetId(), near.GetId(), nearer.GetId()};
    EXPECT_EQ(creature->FindNearbyPlaceable(), near.GetId());

    // The goal is the path's end; a goal the chests refuse finds none.
    creature->GetAgent().SetPath({{0.0f, -10.0f, 0.0f}, {0.0f, -3.0f, 0.0f}});
    area.listed = {refuses.GetId()};
    EXPECT_EQ(creature->FindNearbyPlaceable(), InvalidObjectId);
}

TEST_F(CreaturePath, PathRegionFollowsTheGridWhenTheModelTakesIt)
{
    // A wall of blocked cells along x = 0 splits the grid in two regions.
    for (int32_t row = 0; row < 40; ++row)
        grid.SetBlocked(20, row, true);
    CCCreature* creature = Make({-3.0f, 0.0f, 0.0f});
    creature->UpdatePathRegion();
    // Without a model the region is not taken.
    EXPECT_EQ(creature->GetPathRegion(), -1);
    auto owned = std::make_unique<RootMotionModel>();
    RootMotionModel& model = *owned;
    creature->CreateAnimatedModel(std::move(owned));
    creature->UpdatePathRegion();
    const int32_t west = creature->GetPathRegion();
    EXPECT_GE(west, 0);
    creature->SetPosition({3.0f, 0.0f, 0.0f}, true);
    model.acceptsRegion = false;
    creature->UpdatePathRegion();
    EXPECT_EQ(creature->GetPathRegion(), west);
    model.acceptsRegion = true;
    creature->UpdatePathRegion();
    EXPECT_NE(creature->GetPathRegion(), west);
    EXPECT_GE(creature->GetPathRegion(), 0);
}

TEST_F(CreaturePath, APartyMembersMoveDestinationIsHeldInTheArea)
{
    CCCreature* member = Make();
    // Nothing held: removing gives the value back.
    EXPECT_EQ(member->UnregisterFromArea(7), 7);

    // Not a party member: nothing is held even with a destination.
    member->QueueCommand20({3.0f, 0.0f, 0.0f}, 1, 0.0f, 0, 0, 0, 0);
    PlacedObjectTest::StartQueuedCommand(*member);
    member->UpdateDestinationReservation();
    EXPECT_TRUE(area.obstacles.empty());

    creatures.party.insert(member->GetId());
    member->UpdateDestinationReservation();
    ASSERT_EQ(area.obstacles.size(), 1u);
    const int32_t handle = member->GetAreaEntryHandle();
    EXPECT_EQ(area.obstacles.at(handle).second, Math::Vector3f(3.0f, 0.0f, 0.0f));
    // The same destination keeps its entry; a new one replaces it.
    member->UpdateDestinationReservation();
    EXPECT_EQ(member->GetAreaEntryHandle(), handle);
    member->UpdateMoveCommand({5.0f, 0.0f, 0.0f}, 1, 0.0f, 0, 0);
    member->UpdateDestinationReservation();
    ASSERT_EQ(area.obstacles.size(), 1u);
    EXPECT_NE(member->GetAreaEntryHandle(), handle);
    EXPECT_EQ(area.obstacles.begin()->second.second, Math::Vector3f(5.0f, 0.0f, 0.0f));

    // Without a destination, or dead, the entry goes.
    member->ClearAllCommands();
    member->UpdateDestinationReservation();
    EXPECT_TRUE(area.obstacles.empty());
    EXPECT_EQ(member->GetAreaEntryHandle(), -1);
    member->QueueCommand20({3.0f, 0.0f, 0.0f}, 1, 0.0f, 0, 0, 0, 0);
    PlacedObjectTest::StartQueuedCommand(*member);
    member->UpdateDestinationReservation();
    crowd.healths.back()->current = 0.0f;
    member->UpdateDestinationReservation();
    EXPECT_TRUE(area.obstacles.empty());
}

TEST_F(CreaturePath, FollowAndLinkedCommandsCarryTheirParameters)
{
    CCCreature* creature = Make();
    ASSERT_TRUE(creature->QueueCommand18(42, 0, 0, YDBase::YDString(u"follow_me")));
    const CommandNode* follow = PlacedObjectTest::StartQueuedCommand(*creature);
    ASSERT_NE(follow, nullptr);
    ASSERT_EQ(follow->GetCommandType(), CCCreature::FollowCommand);
    EXPECT_EQ(follow->GetParameters()->GetObjectId(0), 42u);
    EXPECT_EQ(follow->GetParameters()->GetString(0), YDBase::YDString(u"follow_me"));

    creature->ClearAllCommands();
    ASSERT_TRUE(creature->QueueCommand37(7, 2, 11, 12, 13, 4, 1));
    const CommandNode* linked = PlacedObjectTest::StartQueuedCommand(*creature);
    ASSERT_NE(linked, nullptr);
    ASSERT_EQ(linked->GetCommandType(), CCCreature::LinkedCommand);
    const CDataArrays& p = *linked->GetParameters();
    EXPECT_EQ(p.GetObjectId(0), 7u);
    EXPECT_EQ(p.GetObjectId(1), 11u);
    EXPECT_EQ(p.GetObjectId(3), 13u);
    EXPECT_EQ(p.GetInt(2), 2);
    EXPECT_EQ(p.GetInt(4), 4);
    EXPECT_EQ(p.GetInt(1), 1);

    // While a linked command runs a second one only updates the stored parameters.
    EXPECT_FALSE(creature->QueueCommand37(8, 0, 21, 22, 23, 9, 0));
    EXPECT_EQ(creature->GetCommandQueue().Count(), 0);
    EXPECT_EQ(creature->GetLinkedCommandParameters().p2, 22u);
    EXPECT_EQ(creature->GetLinkedCommandParameters().v, 9);
}

TEST_F(CreaturePath, RingArcsAreUnreachableAcrossWallsAndSteepGround)
{
    CCCreature* creature = Make();
    creature->SetupEngagementRings();
    EngagementRing& ring = creature->GetEngagementRings()[0];
    ring.alwaysActive = true;
    // Slot 0 faces +y, slot 20 -y.
    const size_t north = 0;
    const size_t south = 20;
    const auto unreachable = [&](size_t slot) { return ring.GetSegments()[slot].unreachable; };

    // Open flat grid: every arc reachable.
    creature->UpdateEngagementRing(0);
    for (const RingSegment& segment : ring.GetSegments())
        EXPECT_FALSE(segment.unreachable);

    // A wall across the north arcs' way cuts them off and leaves the south ones.
    for (int32_t column = 0; column < 40; ++column)
        grid.SetBlocked(column, 23, true);
    creature->UpdateEngagementRing(0);
    EXPECT_TRUE(unreachable(north));
    EXPECT_FALSE(unreachable(south));

    // Ground rising 5 over the ring's 1.8 to the north is steeper than 60 degrees; 2 is not.
    for (int32_t column = 0; column < 40; ++column)
        grid.SetBlocked(column, 23, false);
    struct Case
    {
        float rise;
        bool unreachable;
    };
    for (const Case c : {Case{5.0f, true}, Case{2.0f, false}, Case{-5.0f, true}})
    {
        PathGridFixture::GridSpec sloped = PathGridFixture::OpenGrid({-10.0f, -10.0f, 0.0f}, 0.5f, 40, 40);
        sloped.rawHeights.assign(40 * 40, 0);
        for (size_t cell = 22 * 40; cell < 40 * 40; ++cell)
            sloped.rawHeights[cell] = static_cast<int16_t>(c.rise * 16.0f);
        grid.Replace(sloped);
        creature->UpdateEngagementRing(0);
        EXPECT_EQ(unreachable(north), c.unreachable) << c.rise;
        EXPECT_FALSE(unreachable(south));
    }

    // A centre in a blocked cell reaches no arc.
    grid.SetBlocked(20, 20, true);
    creature->UpdateEngagementRing(0);
    for (const RingSegment& segment : ring.GetSegments())
        EXPECT_TRUE(segment.unreachable);

    // An active ring is laid around where the creature stands.
    creature->SetPosition({3.0f, 3.0f, 0.0f}, true);
    creature->UpdateEngagementRing(0);
    EXPECT_EQ(ring.centre, Math::Vector3f(3.0f, 3.0f, 0.0f));
}

TEST_F(CreaturePath, FormationPointIsThePartyPlaceBehindTheLeader)
{
    CCCreature* leader = Make({0.0f, 0.0f, 0.0f});
    CCCreature* follower = Make({0.0f, -5.0f, 0.0f});
    Math::Vector3f point;
    // Not shown, or the player's own creature: no point.
    EXPECT_FALSE(follower->GetFormationPoint(*leader, point));
    follower->SetShown(true);
    game.player = follower->GetId();
    EXPECT_FALSE(follower->GetFormationPoint(*leader, point));
    game.player = InvalidObjectId;
    ASSERT_TRUE(follower->GetFormationPoint(*leader, point));
    // Outside the player's party the first slot, its sides swapped while the party does not keep
    // them: 1.5 to the right of a leader facing +y and one unit behind it.
    EXPECT_EQ(point, Math::Vector3f(1.5f, -1.0f, 0.0f));
}

struct CreatureInstance : CreaturePath
{
    QmTest::ScriptFolder folder;

    void AddTemplate(const std::string& name, const Gff32Test::Builder& builder)
    {
        const std::vector<uint8_t> bytes = builder.Write("UTC ");
        folder.Add(name + ".utc", std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(CreatureInstance, LoadsItsTemplateAndTheInstanceLabels)
{
    Gff32Test::Builder guardTemplate;
    guardTemplate.String(0, "Tag", "guard");
    guardTemplate.ResRef(0, "TemplateResRef", "guard");
    guardTemplate.Word(0, "Rank", GFF32::TypeINT, 4);
    AddTemplate("guard", guardTemplate);

    struct Case
    {
        const char* templateName;
        const char* dialog;
        bool loads;
    };
    const Case cases[] = {
        {"guard", "guard_talk", true},
        {"nobody", "lost_talk", false},
        {"", "", false},
    };
    for (const Case& c : cases)
    {
        Gff32Test::Builder instance;
        if (*c.templateName)
            instance.ResRef(0, "TemplateResRef", c.templateName);
        instance.ResRef(0, "DialogResRef", c.dialog);
        const std::vector<uint8_t> bytes = instance.Write("UTC ");
        CResGFF gff(bytes.data(), bytes.size(), nullptr);
        CResStruct top;
        gff.GetTopLevelStruct(&top);
        CCCreature* creature = Make();
        creature->SetTemplateReloadGuard(true);
        EXPECT_EQ(creature->LoadInstance(&gff, top, 0, nullptr, 0), c.loads) << c.templateName;
        EXPECT_TRUE(creature->GetTemplateReloadGuard());
        EXPECT_FALSE(creature->IsLoadingFromSave());
        EXPECT_EQ(creature->GetTag().ToNarrow().c_str(), std::string(c.loads ? "guard" : ""));
        EXPECT_EQ(creature->GetTemplateName().ToNarrow().c_str(), std::string(c.loads ? c.templateName : ""));
        // The conversation is the instance's, whether its template loaded or not.
        EXPECT_EQ(creature->GetDialog().ToString().ToNarrow().c_str(), std::string(c.dialog));
        EXPECT_EQ(creature->HasConversation(), *c.dialog != 0);
    }
}
}

namespace
{
TEST_F(CreatureInstance, StartStateTwoAppliesTheStartEffectUnlessAGuardEffectIsThere)
{
    CCCreature* creature = Make();
    ScriptVarTable& variables = creature->GetVariables();
    for (const char16_t* name : {u"state_0", u"state_1", u"state_2", u"state_3", u"state_4"})
        variables.SetInt(ScriptVarTable::Name(YDBase::YDString(name)), 0, true, false);
    variables.SetInt(ScriptVarTable::Name(YDBase::YDString(u"state_4")), 2, true, false);

    EXPECT_TRUE(creature->ApplyScriptStartState());
    std::vector<CGameEffect*> found;
    creature->GetEffectsByParameters(found, CCCreature::StartEffectType, InvalidObjectId, 0, -1, 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->GetDurationType(), 3);
    EXPECT_EQ(found[0]->GetCreatorId(), creature->GetId());
    EXPECT_EQ(found[0]->GetInt(4), 1);

    CCCreature* guarded = Make();
    ScriptVarTable& guardedVariables = guarded->GetVariables();
    for (const char16_t* name : {u"state_0", u"state_1", u"state_2", u"state_3", u"state_4"})
        guardedVariables.SetInt(ScriptVarTable::Name(YDBase::YDString(name)), 0, true, false);
    guardedVariables.SetInt(ScriptVarTable::Name(YDBase::YDString(u"state_4")), 2, true, false);
    guarded->ApplyEffect(std::make_unique<CGameEffect>(CCCreature::StartEffectGuardType));
    EXPECT_TRUE(guarded->ApplyScriptStartState());
    found.clear();
    guarded->GetEffectsByParameters(found, CCCreature::StartEffectType, InvalidObjectId, 0, -1, 0);
    EXPECT_TRUE(found.empty());
}
}

namespace
{
// The contexts that are active, as the input layer keeps them.
struct InputContexts final : Ydrin::IInputSystem
{
    InputContexts() : previous(Ydrin::GetAppServices())
    {
        Ydrin::AppServices services = previous;
        services.input = this;
        Ydrin::RegisterAppServices(services);
    }
    ~InputContexts() override { Ydrin::RegisterAppServices(previous); }
    void AddInputContext(const YDBase::YDString& name) override { active.insert(name.ToNarrow().c_str()); }
    void RemovePendingInputContext(const YDBase::YDString& name) override { active.erase(name.ToNarrow().c_str()); }

    Ydrin::AppServices previous;
    std::set<std::string> active;
};

TEST_F(CreaturePath, InputContextsFollowTheEffectsFlags)
{
    InputContexts input;
    CCCreature* creature = Make();
    struct Case
    {
        int32_t flags;
        bool invalid;
        std::set<std::string> active;
    };
    const Case cases[] = {
        {0x80, false, {"Effect_DisableInput"}},
        {0x1, false, {"Effect_DisableMovement"}},
        {0x81 | 0x2, false, {"Effect_DisableInput", "Effect_DisableMovement"}},
        {0x2, false, {}},
        // A removed effect no longer counts.
        {0x81, true, {}},
    };
    for (const Case& c : cases)
    {
        auto effect = std::make_unique<CGameEffect>(77);
        effect->SetFlags(c.flags);
        effect->SetMarkedInvalid(c.invalid);
        CGameEffect& held = *effect;
        creature->ApplyEffect(std::move(effect));
        creature->UpdateInputContexts();
        EXPECT_EQ(input.active, c.active) << c.flags;
        held.SetMarkedInvalid(true);
    }
}
}

namespace
{
TEST_F(CreatureInstance, LoadsFromASaveThroughItsTemplate)
{
    Gff32Test::Builder guardTemplate;
    guardTemplate.String(0, "Tag", "guard");
    AddTemplate("guard", guardTemplate);

    struct Case
    {
        const char16_t* templateName;
        bool loads;
    };
    for (const Case c : {Case{u"guard", true}, Case{u"nobody", false}})
    {
        CCCreature* saved = Make({1.0f, 2.0f, 3.0f});
        saved->SetTemplateName(YDBase::YDString(c.templateName));
        PlacedObjectTest::SaveDocument save(PlacedObjectTest::Base | PlacedObjectTest::Template,
                                            CCCreature::AreaCreatureStructType);
        GFF4Struct root = save.Root();
        saved->SaveToGff(root);
        save.Reload();
        const GFF4Struct reloaded = save.Root();

        CCCreature* loaded = Make();
        EXPECT_EQ(loaded->LoadInstance(nullptr, CResStruct{}, 0, &reloaded, 0), c.loads);
        EXPECT_EQ(loaded->GetGlobalLoadFlags(), 0u);
        EXPECT_FALSE(loaded->IsLoadingFromSave());
        if (!c.loads)
        {
            EXPECT_EQ(loaded->GetPositionValue(), Math::Vector3f(0.0f, 0.0f, 0.0f));
            continue;
        }
        EXPECT_EQ(loaded->GetTemplateName().ToNarrow().c_str(), std::string("guard"));
        EXPECT_EQ(loaded->GetTag().ToNarrow().c_str(), std::string("guard"));
        EXPECT_EQ(loaded->GetPositionValue(), Math::Vector3f(1.0f, 2.0f, 3.0f));
    }
}
}
}
