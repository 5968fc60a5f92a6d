// The command handler's creature parts: where a speaker stands for a conversation, and what a
// creature's commands leave behind when they end: a move that failed or was cleared drops its
// path, a turn stops, a paired animation fades out, and an object marked to deactivate when done
// does so whatever the result; every end clears what the command left on the creature, except the
// walk of a creature the player steers; a seat's node says where a creature sits.
#include "CreatureEventFixture.h"

#include "script/data/CDataArrays.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "world/actions/EngagementRing.h"
#include "world/objects/HeadTrackingController.h"
#include "world/objects/creature/CreatureComponents.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace CreatureCommandHandlerTestLocal
{
namespace
{
using namespace CreatureWorld;

// Bases are built before members and destroyed after them, so the services and the object world of
// Fixture are in place for the whole life of the handlers, the area and the creatures. The crowd
// is declared last and so goes first, while the area its creatures stand in still exists.
struct CreatureCommandHandler : testing::Test, Fixture
{
    // The handlers outlive the creatures, whose nodes go back to their pools.
    CSCommandHandler commands;
    CSSubActionHandler subActions;
    Area area;
    // Built from the area's id, so the area has to be declared above it. 40 cells of 0.5 starting
    // at -10 end at 10 on both axes.
    PathGridFixture::AreaGrid grid{area.GetId(), PathGridFixture::OpenGrid({-10.0f, -10.0f, 0.0f}, 0.5f, 40, 40)};
    Crowd crowd;

    CreatureCommandHandler()
    {
        commands.Initialize();
        subActions.Initialize();
    }
    // A destructor's body runs before the members are destroyed, so the path system is released
    // while the creatures, the grid and the area are still there.
    ~CreatureCommandHandler() override { PathfindingSystem::GetInstance()->Release(); }

    // A creature walking a path while a command of the type is current.
    CCCreature* Running(uint8_t type, std::unique_ptr<CDataArrays> parameters)
    {
        CCCreature* creature = crowd.Make(area, {}, 0.5f, 1.8f);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value and cannot stand in
        // a function that returns a pointer. A refused command is reported here and the helper
        // still carries on.
        EXPECT_EQ(creature->AddCommand(type, std::move(parameters), 0, 0, 0, 0, 0), 1);
        creature->ExecuteNextCommand();
        EXPECT_EQ(creature->GetCurrentCommandType(), type);
        // The path goes in after the command has started, so its two points are there whatever the
        // start did to the agent.
        creature->GetAgent().SetPath({{1.0f, 1.0f, 0.0f}, {4.0f, 4.0f, 0.0f}});
        return creature;
    }
};

// Puts the id into object 0 and sets nothing else. The caller owns the result and moves it into
// AddCommand. InvalidObjectId gives parameters that exist but name no object, which is not the
// same as passing null.
std::unique_ptr<CDataArrays> Target(ObjectId target)
{
    auto parameters = std::make_unique<CDataArrays>();
    parameters->SetObjectId(0, target);
    return parameters;
}

TEST_F(CreatureCommandHandler, ASpeakerStandsInFrontOfAPartnerWithAConversationOffset)
{
    struct Case
    {
        float offset;
        Math::Vector3f speakerAt;
        std::vector<int32_t> steps;
    };
    // The partner stands at the origin facing +y; the speaker's radius is 0.5, so with an offset
    // of 1.5 it stands at (0, 2, 0).
    const Case cases[] = {
        {1.5f, {0.0f, 10.0f, 0.0f}, {14, 40, 12}},
        // Already nearer than the stand point: it speaks from where it is.
        {1.5f, {0.0f, 1.0f, 0.0f}, {12}},
        // No offset: it walks up to talking distance of the partner.
        {0.0f, {0.0f, 10.0f, 0.0f}, {15, 12}},
    };
    // A new pair is made for each case, and the earlier pairs stay in the area until the fixture
    // goes, so the ids checked below have to come from the current pair.
    for (const Case& c : cases)
    {
        CCCreature* partner = crowd.Make(area, {}, 0.5f, 1.8f);
        partner->SetInteractRadius(c.offset);
        CCCreature* speaker = crowd.Make(area, c.speakerAt, 0.5f, 1.8f);
        speaker->AddCommand(18, Target(partner->GetId()), 0, 0, 0, 0, 0);
        speaker->ExecuteNextCommand();
        // The list is read straight after the command starts, before a frame step could run or
        // remove a sub-action.
        const CommandActionState& state = *speaker->GetActionState();
        std::vector<int32_t> steps;
        for (int32_t i = 0; i < state.SubActionCount(); ++i)
            steps.push_back(state.SubActionAt(i)->id);
        // The whole list is compared, so a missing, extra or swapped step fails; the message names
        // the case by its offset and the speaker's y.
        EXPECT_EQ(steps, c.steps) << c.offset << " " << c.speakerAt.y;
        const CDataArrays* first = state.SubActionAt(0)->parameters.get();
        ASSERT_NE(first, nullptr);
        if (c.steps.front() == 14)
        {
            // The partner's position plus its facing times the offset and the radius: (0, 0, 0) +
            // (0, 1, 0) * (1.5 + 0.5).
            EXPECT_EQ(first->GetVector(0), Math::Vector3f(0.0f, 2.0f, 0.0f));
            EXPECT_FLOAT_EQ(first->GetFloat(0), 0.5f);
            // The step after the walk is given the partner's own position, the origin, and not the
            // stand point.
            EXPECT_EQ(state.SubActionAt(1)->parameters->GetVector(0), Math::Vector3f(0.0f, 0.0f, 0.0f));
        }
        else if (c.steps.front() == 15)
        {
            EXPECT_EQ(first->GetObjectId(0), partner->GetId());
            EXPECT_FLOAT_EQ(first->GetFloat(0), 3.0f);
        }
        // All three expected lists end in 12, and that step must name the partner; where the
        // speaker is near enough it is the first step as well.
        EXPECT_EQ(state.SubActionAt(state.SubActionCount() - 1)->parameters->GetObjectId(0), partner->GetId());
    }
}

TEST_F(CreatureCommandHandler, AMoveThatDoesNotSucceedDropsItsPath)
{
    // pathKept tells whether the path survives the end. In the move rows result 1 keeps it, while
    // -2, -3 and -9 drop it. Type 13 shares the result -2 with three of the moves, so its row
    // shows that the result alone does not decide.
    struct Case
    {
        uint8_t type;
        int32_t result;
        bool pathKept;
    };
    const Case cases[] = {
        {20, -2, false}, {20, -9, false}, {20, 1, true}, {21, -2, false}, {21, 1, true},
        {22, -3, false}, {33, -2, false}, {33, 1, true},
        // Not a move: its end leaves the path alone.
        {13, -2, true},
    };
    for (const Case& c : cases)
    {
        CCCreature* creature = Running(c.type, Target(area.GetId()));
        // Set once the command is running, so that the check for a stopped walk sees the work of
        // the command's end. It must hold in the rows that keep the path too.
        creature->GetMovementController().SetInMotion(true);
        ASSERT_EQ(creature->FinishCurrentCommand(c.result, 1, 1, 0), 1);
        EXPECT_EQ(creature->GetPathPointCount() != 0, c.pathKept) << int(c.type) << " " << c.result;
        EXPECT_FALSE(creature->GetMovementController().IsInMotion()) << "every end stops the walk towards a target";
        EXPECT_EQ(creature->GetCurrentCommand(), nullptr);
    }
}

TEST_F(CreatureCommandHandler, TurnsStopAndPairedAnimationsFadeOut)
{
    CCCreature* turning = Running(41, nullptr);
    // The direction is set by hand while the command is current. Ending it, even with the success
    // result 1, must bring the wanted direction back to zero, or the creature would go on turning
    // without a command.
    turning->GetMovementController().SetDesiredDirection({1.0f, 0.0f, 0.0f});
    turning->FinishCurrentCommand(1, 1, 1, 0);
    EXPECT_EQ(turning->GetMovementController().GetWantedDirection(), Math::Vector3f(0.0f, 0.0f, 0.0f));

    // rate is what the creature's own link runs at before the end, rateAfter what it must have
    // afterwards, and released says that the partner's link to the creature has dropped to 0. With
    // parameters and a running link, type 32 takes 1 to -10 and releases the partner; type 14 does
    // the first and leaves the partner alone.
    struct Case
    {
        uint8_t type;
        bool parameters;
        float rate;
        float rateAfter;
        bool released;
    };
    const Case cases[] = {
        {14, true, 1.0f, -10.0f, false},
        // A link already still or fading is left as it is.
        {14, true, 0.0f, 0.0f, false},
        {14, true, -10.0f, -10.0f, false},
        {14, false, 1.0f, 1.0f, false},
        {32, true, 1.0f, -10.0f, true},
        {32, false, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        // The parameters name no object, so the rows with and without them differ in nothing but
        // their existence. Without them both links keep their rates.
        CCCreature* creature = Running(c.type, c.parameters ? Target(InvalidObjectId) : nullptr);
        CCCreature* target = crowd.Make(area, {0.0f, 3.0f, 0.0f}, 0.5f, 1.8f);
        CCCreature* partner = crowd.Make(area, {0.0f, -3.0f, 0.0f}, 0.5f, 1.8f);
        ObjectFakes::Model& model = ObjectFakes::GiveModel(*creature);
        ObjectFakes::GiveLinkNodes(model, ObjectFakes::GiveModel(*target));
        ObjectFakes::GiveLinkNodes(ObjectFakes::GiveModel(*partner), model);
        // The creature aligns to the target, the partner to the creature.
        ObjectLink& link = creature->GetObjectLink();
        // For rate 0 no link is started, so the end meets one that is still. In the other rows the
        // link is started first and then given the row's rate; -10 stands for one that is already
        // fading.
        if (c.rate != 0.0f)
        {
            ASSERT_NE(ObjectFakes::StartLink(*creature, *target, 1.0f), nullptr);
            link.SetRate(c.rate);
        }
        // The partner's link runs in all rows. Its rate must not be 0 before the end, or the rows
        // that expect no release would fail.
        ASSERT_NE(ObjectFakes::StartLink(*partner, *creature, 1.0f), nullptr);
        creature->FinishCurrentCommand(-2, 1, 1, 0);
        EXPECT_FLOAT_EQ(link.GetRate(), c.rateAfter) << int(c.type) << " " << c.rate;
        EXPECT_EQ(partner->GetObjectLink().GetRate() == 0.0f, c.released) << int(c.type);
    }
}

TEST_F(CreatureCommandHandler, AMoveMarkedToDeactivateDoesSoWhateverItsResult)
{
    for (const int32_t result : {1, -2})
    {
        auto parameters = std::make_unique<CDataArrays>();
        // Bool 10 of the parameters is the mark to deactivate when done.
        parameters->SetBool(10, true);
        CCCreature* creature = Running(20, std::move(parameters));
        // The start of the command must not have deactivated the creature yet, otherwise the check
        // after the end would prove nothing.
        ASSERT_TRUE(creature->IsActive());
        creature->FinishCurrentCommand(result, 1, 1, 0);
        EXPECT_FALSE(creature->IsActive()) << result;
    }
}

TEST_F(CreatureCommandHandler, EveryEndClearsWhatTheCommandLeftOnTheCreature)
{
    using Step = std::function<void(CCCreature&, CCCreature&)>;
    using Check = std::function<bool(CCCreature&, CCCreature&)>;
    // leave puts one kind of leftover on the creature or its target once the command is running,
    // and cleared tells whether it is gone after the end. State that a command newly leaves behind
    // can be covered by adding a row.
    struct Case
    {
        const char* what;
        Step leave;
        Check cleared;
    };
    const Case cases[] = {
        {"walk towards the target",
         [](CCCreature& c, CCCreature& t) {
             MovementController& m = c.GetMovementController();
             m.SetTargetId(t.GetId());
             m.SetTargetPoint({1.0f, 2.0f, 0.0f});
             m.SetLocomotionMode(LocomotionRun);
         },
         [](CCCreature& c, CCCreature&) {
             const MovementController& m = c.GetMovementController();
             return m.GetTargetId() == InvalidObjectId && m.GetLocomotionMode() == LocomotionIdle;
         }},
        {"place on the target's ring",
         [](CCCreature& c, CCCreature& t) {
             // The centre is moved to the target and the ring rebuilt before the reservation, so
             // the arc is taken on a ring around the place where the target stands.
             EngagementRing& ring = t.GetEngagementRings()[0];
             ring.centre = t.GetPositionValue();
             ring.Rebuild();
             Math::Vector3f at;
             // A failed assertion leaves the lambda, not the test, and may stand here because the
             // lambda returns nothing. The one after it confirms that a place was taken, so a ring
             // without approachers later is the work of the command's end.
             ASSERT_TRUE(ring.ReserveArc(at, c.GetId(), t.GetAreaId(), c.GetPositionValue(), 0.5f, 0.0f, true));
             ASSERT_TRUE(ring.HasApproachers());
         },
         [](CCCreature&, CCCreature& t) { return !t.GetEngagementRings()[0].HasApproachers(); }},
        {"head tracking", [](CCCreature& c, CCCreature&) { c.GetHeadTrackingController().Start(); },
         [](CCCreature& c, CCCreature&) {
             return c.GetHeadTrackingController().GetState() == HeadTrackingController::Idle;
         }},
        {"projectiles never released", [](CCCreature& c, CCCreature&) { c.GetPendingProjectiles().push_back(4711); },
         [](CCCreature& c, CCCreature&) { return c.GetPendingProjectiles().empty(); }},
        {"attack timings",
         [](CCCreature& c, CCCreature&) {
             c.GetCombatState()->attackDurationMs = 900;
             c.GetCombatState()->aimLoopDurationMs = 300;
         },
         [](CCCreature& c, CCCreature&) {
             return c.GetCombatState()->attackDurationMs == 0 && c.GetCombatState()->aimLoopDurationMs == 0;
         }},
        {"attack results of both slots",
         [](CCCreature& c, CCCreature& t) {
             // The slots get different values, so an end that resets just one of them is caught by
             // the loop over both.
             c.GetCombatState()->attackResults[0] = {2, t.GetId(), 7};
             c.GetCombatState()->attackResults[1] = {3, t.GetId(), 8};
         },
         [](CCCreature& c, CCCreature&) {
             for (const AttackResult& r : c.GetCombatState()->attackResults)
             {
                 if (r.result != 0 || r.targetId != InvalidObjectId || r.impactEffectId != 0)
                     return false;
             }
             return true;
         }},
        {"ability result",
         [](CCCreature& c, CCCreature& t) {
             c.GetCombatState()->abilityResult.abilityId = 10100;
             c.GetCombatState()->abilityResult.targetId = t.GetId();
         },
         [](CCCreature& c, CCCreature&) {
             return c.GetCombatState()->abilityResult.abilityId == 0 &&
                    c.GetCombatState()->abilityResult.targetId == InvalidObjectId;
         }},
        {"pending ability",
         [](CCCreature& c, CCCreature& t) {
             c.GetPendingAbility().ability = 10100;
             c.GetPendingAbility().target = t.GetId();
             c.GetPendingAbility().point = {3.0f, 0.0f, 0.0f};
         },
         [](CCCreature& c, CCCreature&) {
             const CCCreature::PendingAbility& p = c.GetPendingAbility();
             return p.ability == 0 && p.target == InvalidObjectId && p.point == Math::Vector3f(0.0f, 0.0f, 0.0f);
         }},
    };
    // Eight rows with two results give 16 ends. Each has its own target and creature, so nothing
    // left over from one run can reach the next.
    for (const Case& c : cases)
    {
        for (const int32_t result : {1, -2})
        {
            CCCreature* target = crowd.Make(area, {0.0f, 3.0f, 0.0f}, 0.5f, 1.8f);
            CCCreature* creature = Running(13, Target(target->GetId()));
            c.leave(*creature, *target);
            ASSERT_EQ(creature->FinishCurrentCommand(result, 1, 1, 0), 1);
            EXPECT_TRUE(c.cleared(*creature, *target)) << c.what << " " << result;
        }
    }
}

TEST_F(CreatureCommandHandler, ACreatureThePlayerSteersKeepsMovingWhenItsCommandEnds)
{
    for (const bool steered : {true, false})
    {
        CCCreature* creature = Running(13, nullptr);
        MovementController& movement = creature->GetMovementController();
        // Direct control is the one difference between the two passes: with it the run goes on
        // after the end, without it the creature falls back to idle.
        movement.SetDirectControl(steered);
        movement.SetLocomotionMode(LocomotionRun);
        creature->GetPendingAbility().ability = 10100;
        creature->FinishCurrentCommand(1, 1, 1, 0);
        EXPECT_EQ(movement.GetLocomotionMode(), steered ? LocomotionRun : LocomotionIdle) << steered;
        EXPECT_EQ(creature->GetPendingAbility().ability, 0) << "the rest is cleared either way";
    }
}

TEST_F(CreatureCommandHandler, ASitterWalksToTheSeatsNodeAndFacesItsWay)
{
    // The bench and its node are at (2, 0, 0). From (0, 8, 0) the sitter is about 8.2 away and has
    // to walk; from (2, 0.2, 0) it is 0.2 away and gets the last step alone, the same as when told
    // not to approach.
    struct Case
    {
        const char* what;
        bool hasNode;
        Math::Vector3f sitterAt;
        bool skipApproach;
        std::vector<int32_t> steps;
    };
    const Case cases[] = {
        {"far from the node", true, {0.0f, 8.0f, 0.0f}, false, {14, 42, 53}},
        {"already at the node", true, {2.0f, 0.2f, 0.0f}, false, {53}},
        {"a seat without the node", false, {0.0f, 8.0f, 0.0f}, false, {15, 39, 53}},
        {"told not to approach", true, {0.0f, 8.0f, 0.0f}, true, {53}},
    };
    for (const Case& c : cases)
    {
        CCCreature* bench = crowd.Make(area, {2.0f, 0.0f, 0.0f}, 0.5f, 1.8f);
        ObjectFakes::Model& model = ObjectFakes::GiveModel(*bench);
        if (c.hasNode)
        {
            // The index has to agree with int 0 of the command's parameters below, which picks the
            // node; in the row without a node that int stays 3 and finds nothing.
            ObjectFakes::Node& seat = model.hooks[3];
            seat.position = {2.0f, 0.0f, 0.0f};
            // A quarter turn about z: the seat faces -x.
            seat.rotation = Math::Quaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f);
        }
        CCCreature* sitter = crowd.Make(area, c.sitterAt, 0.5f, 1.8f);
        auto parameters = Target(bench->GetId());
        parameters->SetInt(0, 3);
        parameters->SetBool(1, c.skipApproach);
        sitter->AddCommand(37, std::move(parameters), 0, 0, 0, 0, 0);
        sitter->ExecuteNextCommand();
        const CommandActionState& state = *sitter->GetActionState();
        std::vector<int32_t> steps;
        for (int32_t i = 0; i < state.SubActionCount(); ++i)
            steps.push_back(state.SubActionAt(i)->id);
        EXPECT_EQ(steps, c.steps) << c.what;
        if (c.steps.front() == 14)
        {
            EXPECT_EQ(state.SubActionAt(0)->parameters->GetVector(0), Math::Vector3f(2.0f, 0.0f, 0.0f));
            // The second step carries a direction, not a point: the quarter turn takes +y to (-1,
            // 0, 0). The rounded quaternion parts leave a small error, hence the tolerance.
            const Math::Vector3f facing = state.SubActionAt(1)->parameters->GetVector(0);
            EXPECT_NEAR(facing.x, -1.0f, 1e-5f);
            EXPECT_NEAR(facing.y, 0.0f, 1e-5f);
        }
    }
}
}
}
