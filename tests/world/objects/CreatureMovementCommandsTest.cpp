// Commands the creature queues for its own movements and the updates that rewrite a running one,
// its move destination, the health flags, world membership, the reset of a pooled creature and
// the engagement rings built from the rules tables.
#include "CreatureEventFixture.h"
#include "world/objects/creature/Appearance.h"
#include "PlacedObjectFixture.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/CSSubActionHandler.h"
#include "script/data/CDataArrays.h"

#include "tests/support/CreaturePropertyFake.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

namespace CreatureMovementCommandsTestLocal
{
namespace
{
using namespace CreatureWorld;

// Health of 50 at 10, recording its minimum and regeneration switches.
struct FlagHealth final : QmTest::CreaturePropertyFake
{
    FlagHealth() : CreaturePropertyFake(CreaturePropertyKind::Depletable, 50.0f, 10.0f) {}
    void SetMinimum(float value) override { limit = value; }
    void SetRegenParameter(int32_t index, int32_t value) override { flags[index] = value; }

    float limit = -1.0f;
    std::map<int32_t, int32_t> flags;
};

struct CreatureCommands : testing::Test, Fixture
{
    PlacedObjectTest::CountingNodeSource nodes;
    CSSubActionHandler subActions;
    Area area;
    std::unique_ptr<CCCreature> creature = MakeCreature(&area);

    // Starts the front of the queue by hand, with one sub-action of the id, and gives the step.
    SubActionNode& StartWithStep(int32_t id)
    {
        creature->GetActionState()->SetCurrentCommand(creature->GetCommandQueue().TakeAt(0));
        EXPECT_EQ(creature->AddSubAction(id, std::make_unique<CDataArrays>(), 0, 0, 0), 1);
        return *creature->GetActionState()->FindSubAction(id);
    }
};

TEST_F(CreatureCommands, UpdatesRewriteTheRunningCommandOrQueueANewOne)
{
    // Nothing runs: the update queues a move.
    creature->UpdateMoveCommand({1.0f, 2.0f, 0.0f}, 1, 2.5f, 1, 7);
    CommandNode* move = creature->GetCommandQueue().Front();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetCommandType(), CCCreature::MoveCommand);
    EXPECT_EQ(move->GetParameters()->GetVector(0), Math::Vector3f(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(move->GetParameters()->GetFloat(0), 2.5f);

    // While it runs, a second update rewrites its step 14 and its own destination.
    SubActionNode& step = StartWithStep(14);
    creature->UpdateMoveCommand({5.0f, 6.0f, 0.0f}, 0, 4.0f, 1, 3);
    EXPECT_EQ(creature->GetCurrentCommand(), move);
    EXPECT_EQ(creature->GetCommandQueue().Count(), 0);
    EXPECT_EQ(move->GetCompletionEvent(), 1);
    EXPECT_EQ(step.parameters->GetVector(1), Math::Vector3f(5.0f, 6.0f, 0.0f));
    EXPECT_EQ(step.parameters->GetFloat(0), 4.0f);
    EXPECT_EQ(step.parameters->GetBool(3), 1);
    EXPECT_EQ(step.parameters->GetInt(0), 3);
    Math::Vector3f destination;
    ASSERT_TRUE(creature->GetMoveDestination(destination));
    EXPECT_EQ(destination, Math::Vector3f(5.0f, 6.0f, 0.0f));

    // A facing update while another command runs finds no facing command and queues none: a
    // facing command is only made for a creature with nothing to do.
    EXPECT_FALSE(creature->QueueFacingCommand(90.0f));
    creature->UpdateFacingCommand(90.0f);
    EXPECT_EQ(creature->GetCommandQueue().Count(), 0);
}

TEST_F(CreatureCommands, FacingAndTurnCommandsTakeTheirDirections)
{
    ASSERT_TRUE(creature->QueueFacingCommand(90.0f));
    const CommandNode* facing = creature->GetCommandQueue().Front();
    ASSERT_EQ(facing->GetCommandType(), CCCreature::FacingCommand);
    const Math::Vector3f direction = facing->GetParameters()->GetVector(0);
    EXPECT_NEAR(direction.x, -1.0f, 1e-5f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-5f);

    SubActionNode& step = StartWithStep(40);
    creature->UpdateFacingCommand(180.0f);
    EXPECT_NEAR(step.parameters->GetVector(0).y, -1.0f, 1e-5f);

    creature->UpdateTurnCommand(10.0f, 20.0f, 30.0f, true);
    // Turn commands go to the front.
    EXPECT_EQ(creature->GetCommandQueue().Front()->GetCommandType(), CCCreature::TurnCommand);
    EXPECT_EQ(creature->GetCommandQueue().Front()->GetParameters()->GetFloat(2), 30.0f);
    Math::Vector3f destination;
    EXPECT_FALSE(creature->GetMoveDestination(destination));
}

TEST_F(CreatureCommands, PlotImmortalWorldMembershipAndPoolReset)
{
    FlagHealth& health = QmTest::PlaceProperty<FlagHealth>(creature->GetStats()->GetProperties(), 7);

    creature->SetPlot(true);
    EXPECT_TRUE(creature->IsPlot());
    EXPECT_EQ(health.flags[CreatureProperty::RegenerationDisabled], 1) << "a plot creature does not regenerate";
    creature->GetStats()->SetDirty(false);
    creature->SetImmortal(1);
    EXPECT_EQ(health.limit, 1.0f);
    EXPECT_TRUE(creature->GetStats()->IsDirty());
    creature->SetImmortal(0);
    EXPECT_EQ(health.limit, 0.0f);

    creature->SetThrottleAccumulator(0.3f);
    creature->SetInWorld(creature->IsInWorld());
    EXPECT_EQ(creature->GetThrottleAccumulator(), 0.3f);
    creature->SetInWorld(!creature->IsInWorld());
    creature->SetInWorld(true);
    EXPECT_EQ(creature->GetThrottleAccumulator(), -1.0f);
    creature->SetInWorld(false);
    EXPECT_EQ(creature->GetThrottleAccumulator(), 0.0f);

    // A waiting pooled creature is left alone; one the area took starts at full health.
    creature->CreatePoolEntry(YDBase::YDString(u"pool"));
    creature->ResetFromPool();
    EXPECT_EQ(health.current, 10.0f);
    creature->SetPoolWaiting(false);
    creature->ResetFromPool();
    EXPECT_EQ(health.current, 50.0f);
}

TEST_F(CreatureCommands, RingsComeFromTheTablesAndStopAtAMissingRow)
{
    creature->GetAppearance()->SetSize(0.5f, 1.8f);
    const uint32_t radius = Crc32Wide(u"radius");
    creatures.rules.floats[{2, 0, 0x6b668b36u}] = 1.5f;
    creatures.rules.floats[{2, 0, 0xed58b0c9u}] = 2.0f;
    // Tables 125 and 126 have rows; 127 is missing; 128 has no row for the appearance.
    creatures.rules.floats[{125, 0, radius}] = 2.0f;
    creatures.rules.ints[{125, 0, 0xcc54d0cu}] = 4;
    creatures.rules.floats[{126, 0, radius}] = 3.0f;
    creatures.rules.ints[{126, 0, 0xcc54d0cu}] = 5;
    creatures.rules.tables = {125, 126, 128, 129};
    creatures.rules.floats[{129, 0, radius}] = 9.0f;
    creatures.rules.ints[{129, 0, 0xcc54d0cu}] = 6;

    creature->SetupEngagementRings();
    EngagementRingSet& rings = creature->GetEngagementRings();
    // Radius 0.5 + 1.2, grown by 0.1 when built.
    EXPECT_FLOAT_EQ(rings[0].radius, 1.8f);
    EXPECT_FLOAT_EQ(rings[0].blockedArcStart, 1.5f);
    // The approach offset is clamped to 0.5 before its factor.
    EXPECT_FLOAT_EQ(rings[0].approachOffset, 0.3f);
    EXPECT_FLOAT_EQ(rings[1].radius, 3.3f);
    EXPECT_EQ(rings[1].levelTag, 4);
    EXPECT_FLOAT_EQ(rings[2].radius, 4.3f);
    EXPECT_FALSE(rings[3].IsBuilt());
    EXPECT_FALSE(rings[4].IsBuilt());
    // Set-up ended at table 128: 129 is never read.
    EXPECT_FALSE(rings[5].IsBuilt());

    const auto occupied = [](const EngagementRing& ring) {
        return std::any_of(ring.GetSegments().begin(), ring.GetSegments().end(),
                           [](const RingSegment& segment) { return segment.occupant != InvalidObjectId; });
    };
    // An always-active ring takes in the perceived creatures standing at it; an idle one is reset.
    auto other = MakeCreature(&area, {0.0f, 3.3f, 0.0f});
    other->GetAppearance()->SetSize(0.5f, 1.8f);
    Health living(*other);
    creature->GetPerceivedCreatures() = {other->GetId()};
    rings[1].alwaysActive = true;
    creature->UpdateEngagementRing(1);
    EXPECT_TRUE(occupied(rings[1]));
    rings[1].alwaysActive = false;
    creature->UpdateEngagementRing(1);
    EXPECT_FALSE(occupied(rings[1]));
}

TEST_F(CreatureCommands, PlaceNextToSendsAnIdleCreatureToAFreeSpot)
{
    auto other = MakeCreature(&area, {0.0f, 4.0f, 0.0f});
    other->SetShown(true);
    // No free spot: nothing is queued.
    EXPECT_FALSE(creature->PlaceNextTo(*other, {0.0f, 2.0f, 0.0f}));
    area.freeSpot = std::make_unique<Math::Vector3f>(0.0f, 3.2f, 0.0f);
    ASSERT_TRUE(creature->PlaceNextTo(*other, {0.0f, 2.0f, 0.0f}));
    // Toward the other creature from both, by the two radii (0.6 each), within five of its radii.
    ASSERT_EQ(area.searches.size(), 2u);
    EXPECT_NEAR(area.searches[1].first.y, 3.2f, 1e-5f);
    EXPECT_FLOAT_EQ(area.searches[1].second, 3.0f);
    const CommandNode* move = other->GetCommandQueue().Front();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetCommandType(), CCCreature::MoveCommand);
    EXPECT_EQ(move->GetParameters()->GetVector(0), Math::Vector3f(0.0f, 3.2f, 0.0f));
    // Busy now: a second request is refused.
    EXPECT_FALSE(creature->PlaceNextTo(*other, {0.0f, 2.0f, 0.0f}));
}
}
}
