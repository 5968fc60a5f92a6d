// The player's direct steering as orders to the creature: a follow-path command whose steering
// sub-action (16) carries them out, and which takes each later order in place.

#include "world/objects/CCCreature.h"

#include "script/data/CDataArrays.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"

#include <memory>

namespace
{
constexpr uint8_t FollowPathCommand = 33;
constexpr int32_t SteerSubAction = 16;
// Walking and running locomotion while steered.
constexpr int32_t SteeredWalk = 1;
constexpr int32_t SteeredRun = 2;

// The parameters of the order in flight: the running steering step, else a follow-path command
// still waiting at the front of the queue.
CDataArrays* SteeringParameters(CCCreature& creature)
{
    if (const CommandActionState* state = creature.GetActionState())
        if (SubActionNode* node = state->FindSubAction(SteerSubAction))
            return &node->EnsureParameters();
    CommandNode* queued = creature.GetQueuedCommand(0);
    if (queued && queued->GetCommandType() == FollowPathCommand)
        return &queued->EnsureParameters();
    return nullptr;
}

void WriteSteering(CDataArrays& p, float movementHeading, float facingHeading, bool run)
{
    p.SetFloat(0, movementHeading);
    p.SetFloat(1, facingHeading);
    p.SetBool(1, run ? 1 : 0);
    p.SetBool(2, 1);
}
}

void CCCreature::TakeMovementOrder(float movementHeading, float facingHeading, float /*cameraHeading*/, bool run)
{
    m_movement.SetDirectControl(true);
    m_movement.SetLocomotionMode(run ? SteeredRun : SteeredWalk);
    if (CDataArrays* steering = SteeringParameters(*this))
    {
        WriteSteering(*steering, movementHeading, facingHeading, run);
        return;
    }
    auto parameters = std::make_unique<CDataArrays>();
    WriteSteering(*parameters, movementHeading, facingHeading, run);
    // The player's steering replaces whatever the creature was doing.
    AddCommand(FollowPathCommand, std::move(parameters), 1, 0, 0, 1, 0);
}

void CCCreature::ReleaseMovementOrder()
{
    // A heading below 0 tells the steering step that the input let go.
    if (CDataArrays* steering = SteeringParameters(*this))
    {
        steering->SetFloat(0, -1.0f);
        steering->SetBool(2, 1);
    }
}
