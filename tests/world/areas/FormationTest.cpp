// Formation positions: the slot tables with their mirroring and close table, the slot distances,
// the out-of-place test, the catch-up of a follower left behind on and off screen, and the party's
// follow step walking a party of four after its leader.
#include "client/IGameModeController.h"
#include "PlayerWorldFixture.h"
#include "base/math/GroundDistance.h"
#include "client/CCPlayer.h"
#include "client/GameModeData.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "world/areas/PathAgent.h"
#include "world/areas/CCArea.h"
#include "world/areas/CCParty.h"
#include "world/areas/Formation.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace FormationTestLocal
{
namespace
{
struct Member final : CCCreature
{
    Member() : CCCreature(InvalidObjectId) {}
    bool IsDead() override { return false; }
    int32_t GetCurrentHealth() override { return 10; }
    float GetRadius() override { return 0.5f; }
};

// The game modes as far as the follow step asks: the mode and whether a point is on screen.
struct Modes final : IGameModeController
{
    void Initialize(int32_t) override {}
    void Update(float) override {}
    void SetGameMode(int32_t, int32_t, GameModeData* data) override { delete data; }
    int32_t GetCurrentGameMode() const override { return mode; }
    bool HasPendingSwitch() const override { return false; }
    void NotifyPauseChanged(bool) override {}
    const CameraPose* GetActiveCamera() const override { return nullptr; }
    bool IsLoadingFinished() const override { return true; }
    GameModeLoadingData* GetLoadingData() const override { return nullptr; }
    bool IsOnScreen(const Math::Vector3f&) const override { return onScreen; }
    void LeaveCurrentMode() override {}
    void Shutdown() override {}
    int32_t mode = 0;
    bool onScreen = false;
};
Modes* g_modes = nullptr;

Math::Vector3f Place(int32_t slot, bool mirror, int32_t selector = 0, bool close = false)
{
    Math::Vector3f out;
    EXPECT_TRUE(ComputeFormationPosition(InvalidObjectId, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, slot, nullptr,
                                         nullptr, out, close, FormationOptions{selector, mirror}));
    return out;
}

TEST(Formation, SlotsComeFromTheTablesWithTheirSidesSwappedUnlessMirrored)
{
    struct Case
    {
        int32_t slot;
        bool mirror;
        int32_t selector;
        bool close;
        Math::Vector3f place;
    };
    const Case cases[] = {
        // A leader at the origin facing +y: x is its right, negative y behind it.
        {0, true, 0, false, {-1.5f, -1.0f, 0.0f}},
        {0, false, 0, false, {1.5f, -1.0f, 0.0f}},
        {2, false, 0, false, {0.0f, -2.5f, 0.0f}},
        {3, false, 0, false, {1.5f, -4.0f, 0.0f}},
        {4, false, 0, false, {-1.5f, -4.0f, 0.0f}},
        {3, true, 0, false, {-1.5f, -4.0f, 0.0f}},
        {10, true, 2, false, {3.25f, -1.5f, 0.0f}},
        {9, true, 3, false, {-3.13f, -1.75f, 0.0f}},
        {1, true, 1, false, {1.38f, -0.88f, 0.0f}},
        // Selector 4 is the close table; so is any close request.
        {7, true, 4, false, {-1.0f, -2.0f, 0.0f}},
        {7, true, 0, true, {-1.0f, -2.0f, 0.0f}},
        // Unknown selectors take the default table.
        {7, true, 9, false, {-1.0f, -3.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        const Math::Vector3f place = Place(c.slot, c.mirror, c.selector, c.close);
        EXPECT_FLOAT_EQ(place.x, c.place.x) << c.slot << " " << c.selector;
        EXPECT_FLOAT_EQ(place.y, c.place.y) << c.slot << " " << c.selector;
    }
    // Turned with the leader: facing +x, behind is -x and the right hand -y.
    Math::Vector3f out;
    ComputeFormationPosition(InvalidObjectId, {10.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}, 0, nullptr, nullptr, out, false,
                             FormationOptions{0, true});
    EXPECT_NEAR(out.x, 9.0f, 1e-5f);
    EXPECT_NEAR(out.y, 1.5f, 1e-5f);
}

TEST(Formation, SlotDistancesAndSlotsWithoutATable)
{
    struct Case
    {
        int32_t slot;
        float distance;
    };
    for (const Case c : {Case{0, std::sqrt(3.25f)}, Case{2, 2.5f}, Case{10, std::sqrt(13.25f)}, Case{11, 5.0f},
                         Case{-1, 5.0f}})
        EXPECT_NEAR(FormationSlotDistance(c.slot), c.distance, 1e-5f) << c.slot;
    std::array<float, FormationSlotCount> distances{};
    FormationFillSlotDistances(distances);
    EXPECT_FLOAT_EQ(distances[2], 2.5f);
    // A slot the tables lack never indexes them: the leader's own spot without an area to search.
    for (const int32_t slot : {-1, 11, 1000})
        EXPECT_EQ(Place(slot, true), Math::Vector3f(0.0f, 0.0f, 0.0f)) << slot;
}

class PartyFormation : public PlayerWorldTest::GameLayerWithPlayerWorld
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = []() -> std::unique_ptr<IGameModeController> {
            auto modes = std::make_unique<Modes>();
            g_modes = modes.get();
            return modes;
        };
        return factories;
    }
    void SetUp() override
    {
        GameLayerWithPlayerWorld::SetUp();
        commands.Initialize();
        subActions.Initialize();
        area = std::make_unique<CCArea>(YDBase::YDString(u"meadow"), InvalidObjectId);
        grid.emplace(area->GetId(), PathGridFixture::OpenGrid({-50.0f, -50.0f, 0.0f}, 0.5f, 200, 200));
        app->GetPlayer()->CreateParty(InvalidObjectId);
        party = app->GetPlayerParty();
    }
    void TearDown() override
    {
        members.clear();
        area.reset();
        grid.reset();
        PathfindingSystem::GetInstance()->Release();
        g_modes = nullptr;
        GameLayerWithPlayerWorld::TearDown();
    }
    Member& Join(const Math::Vector3f& at)
    {
        members.push_back(std::make_unique<Member>());
        Member& member = *members.back();
        member.AddToArea(area.get(), at, false);
        member.SetPosition(at, true);
        member.SetInWorld(true);
        member.SetShown(true);
        member.GetTimeDelta()->elapsed = 100;
        party->SetFollowerState(member.GetId(), 1);
        return member;
    }
    // One frame: everyone's frame step walks, everyone's commands run, then the party's formation
    // refresh.
    void Step()
    {
        for (const std::unique_ptr<Member>& member : members)
            member->UpdateVisuals(0.1f);
        for (const std::unique_ptr<Member>& member : members)
        {
            if (!member->GetCurrentCommand())
                member->ExecuteNextCommand();
            if (member->RunSubActions(100) != 0)
                member->FinishCurrentCommand(1, 1, 1, 0);
        }
        FormationUpdateFollowers(*party);
    }

    CSCommandHandler commands;
    CSSubActionHandler subActions;
    std::optional<PathGridFixture::AreaGrid> grid;
    std::unique_ptr<CCArea> area;
    CCParty* party = nullptr;
    std::vector<std::unique_ptr<Member>> members;
};

TEST_F(PartyFormation, OutOfPlaceWhenFarAndFreeToMove)
{
    Member& leader = Join({0.0f, 0.0f, 0.0f});
    Member& follower = Join({0.0f, -3.0f, 0.0f});
    const std::array<float, FormationSlotCount>& distances = party->GetSlotDistances();
    // 3 units from a standing leader in slot 0: 0.5 + 1.8 + 2 + 2 reach further.
    EXPECT_FALSE(FormationIsOutOfPlace(distances, follower, leader, 0));
    follower.SetPosition({0.0f, -8.0f, 0.0f}, true);
    EXPECT_TRUE(FormationIsOutOfPlace(distances, follower, leader, 0));
    // A follower busy with something else stays where it is while the leader can see it.
    follower.AddCommand(13, std::make_unique<CDataArrays>(), 0, 0, 0, 0, 0);
    EXPECT_FALSE(FormationIsOutOfPlace(distances, follower, leader, 0));
    // Out of the leader's sight it goes whatever it does.
    follower.SetPosition({0.0f, -40.0f, 0.0f}, true);
    EXPECT_TRUE(FormationIsOutOfPlace(distances, follower, leader, 0));
}

TEST_F(PartyFormation, CatchUpOnlyOffScreen)
{
    Member& leader = Join({0.0f, 0.0f, 0.0f});
    Member& follower = Join({0.0f, -4.5f, 0.0f});
    ASSERT_NE(g_modes, nullptr);
    follower.GetMovementController().SetCatchUp(0.25f);
    g_modes->onScreen = true;
    FormationUpdateCatchUp(leader, follower);
    EXPECT_FLOAT_EQ(follower.GetMovementController().GetCatchUp(), 0.25f);
    g_modes->onScreen = false;
    FormationUpdateCatchUp(leader, follower);
    EXPECT_FLOAT_EQ(follower.GetMovementController().GetCatchUp(), 1.0f);
    // Within 2 units the value stands.
    follower.SetPosition({0.0f, -1.5f, 0.0f}, true);
    follower.GetMovementController().SetCatchUp(0.25f);
    FormationUpdateCatchUp(leader, follower);
    EXPECT_FLOAT_EQ(follower.GetMovementController().GetCatchUp(), 0.25f);
}

TEST_F(PartyFormation, APartyOfFourFollowsItsLeaderIntoFormation)
{
    Member& leader = Join({0.0f, 0.0f, 0.0f});
    Join({-2.0f, -1.0f, 0.0f});
    Join({2.0f, -1.0f, 0.0f});
    Join({0.0f, -2.0f, 0.0f});
    ASSERT_EQ(app->GetPlayerCreatureId(), leader.GetId());
    leader.SetOrientation({0.0f, 1.0f, 0.0f});
    auto walk = std::make_unique<CDataArrays>();
    walk->SetVector(0, {0.0f, 20.0f, 0.0f});
    ASSERT_EQ(leader.AddCommand(20, std::move(walk), 0, 0, 1, 0, 0), 1);
    for (int32_t frame = 0; frame < 300; ++frame)
        Step();
    ASSERT_LT(Distance2D(leader.GetPositionValue(), {0.0f, 20.0f, 0.0f}), 0.1f);
    // Each follower came along and stands still on its own side behind the leader, near its slot
    // (the last order it walked was given while the leader was still on its way).
    for (size_t i = 1; i < members.size(); ++i)
    {
        const int32_t slot = static_cast<int32_t>(i) - 1;
        const Math::Vector3f place = Place(slot, false);
        const Math::Vector3f wanted(place.x, place.y + 20.0f, 0.0f);
        const Math::Vector3f at = members[i]->GetPositionValue();
        EXPECT_LT(Distance2D(at, wanted), 2.5f) << i;
        EXPECT_LT(at.y, 20.0f) << i;
        EXPECT_EQ(at.x > 0.5f, place.x > 0.5f) << i;
        EXPECT_EQ(at.x < -0.5f, place.x < -0.5f) << i;
        EXPECT_FALSE(members[i]->GetMovementController().IsInMotion()) << i;
        EXPECT_FALSE(FormationIsOutOfPlace(party->GetSlotDistances(), *members[i], leader, slot)) << i;
    }

    // Outside the explore and combat modes nobody moves.
    g_modes->mode = 3;
    leader.SetPosition({0.0f, 30.0f, 0.0f}, true);
    Step();
    for (size_t i = 1; i < members.size(); ++i)
        EXPECT_FALSE(members[i]->GetCurrentCommand()) << i;
}

TEST_F(PartyFormation, ClearingTheMemberStampsTakesEveryActiveMemberOffTheGrid)
{
    Member& leader = Join({0.0f, 0.0f, 0.0f});
    Member& follower = Join({2.0f, -1.0f, 0.0f});
    for (Member* member : {&leader, &follower})
    {
        member->GetAgent().StampAt(member->GetPositionValue(), area->GetId(), false, true);
        ASSERT_TRUE(member->GetAgent().IsStamped());
    }
    party->ClearMemberStamps();
    EXPECT_FALSE(leader.GetAgent().IsStamped());
    EXPECT_FALSE(follower.GetAgent().IsStamped());
}

TEST_F(PartyFormation, TheFollowStepDropsOldMovesButKeepsOtherCommands)
{
    Join({0.0f, 0.0f, 0.0f});
    Member& member = Join({0.0f, -10.0f, 0.0f});
    // An earlier follow order, then a script's command that happens to carry the id 20.
    auto old = std::make_unique<CDataArrays>();
    old->SetVector(0, {5.0f, -10.0f, 0.0f});
    member.AddCommand(20, std::move(old), 0, 0, 0, 0, 0);
    CommandNode* script = CCCreature::NewCommandOfType(13);
    ASSERT_NE(script, nullptr);
    script->SetId(20);
    member.AddCommandNode(script, 0, 0);
    FormationUpdateFollowers(*party);
    CommandQueue& queue = member.GetCommandQueue();
    int32_t moves = 0;
    bool scriptKept = false;
    for (int32_t i = 0; i < queue.Count(); ++i)
    {
        moves += queue.At(i)->GetCommandType() == 20 ? 1 : 0;
        scriptKept = scriptKept || (queue.At(i)->GetId() == 20 && queue.At(i)->GetCommandType() == 13);
        if (queue.At(i)->GetCommandType() == 20)
        {
            EXPECT_LT(Distance2D(queue.At(i)->GetParameters()->GetVector(0), {1.5f, -1.0f, 0.0f}), 0.01f);
        }
    }
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(scriptKept);
}

TEST_F(PartyFormation, InsideThePartyTheControlledMemberGoesAroundAndTheOthersWait)
{
    Member& leader = Join({0.0f, 0.0f, 0.0f});
    Member& member = Join({0.6f, 0.0f, 0.0f});
    ASSERT_EQ(party->GetFollowers().GetControlled(), leader.GetId());
    // Runs a walk for a short planning step and then a step that meets the other member; the
    // result of the step that ended it, or of the second.
    const auto walk = [&](Member& walker, const Math::Vector3f& to, bool stopAtPlayer) {
        auto node = std::make_unique<SubActionNode>();
        node->id = 14;
        node->parameters = std::make_unique<CDataArrays>();
        node->parameters->SetVector(0, to);
        node->parameters->SetBool(12, stopAtPlayer ? 1 : 0);
        walker.GetAgent().Reset();
        walker.GetAgent().SetState(PathAgent::StateFree);
        walker.GetTimeDelta()->elapsed = 10;
        if (const int32_t first = subActions.Dispatch(&walker, node.get()); first != 0)
            return first;
        walker.GetTimeDelta()->elapsed = 250;
        return subActions.Dispatch(&walker, node.get());
    };
    EXPECT_EQ(walk(leader, {8.0f, 0.0f, 0.0f}, false), 0);
    EXPECT_EQ(leader.GetAgent().GetState(), PathAgent::StateGoAround);

    leader.SetPosition({0.0f, 0.0f, 0.0f}, true);
    member.SetPosition({0.6f, 0.0f, 0.0f}, true);
    EXPECT_EQ(walk(member, {-8.0f, 0.0f, 0.0f}, false), 0);
    EXPECT_EQ(member.GetAgent().GetState(), PathAgent::StateWaiting);
    // Told to stop at the player's creature, the member ends its walk there instead.
    member.SetPosition({0.6f, 0.0f, 0.0f}, true);
    EXPECT_EQ(walk(member, {-8.0f, 0.0f, 0.0f}, true), 1);
    EXPECT_FALSE(member.GetMovementController().IsInMotion());
}
}
}
