#include "animation/AnimationTask.h"

#include "animation/AnimationManager.h"
#include "graphics/scene/Object.h"

namespace Animation
{
double AnimationTask::GetFrameStep() const
{
    const bool game = (m_object.GetFlags() & kFlagUnpausedTime) == 0;
    return GetAnimationManager().GetFrameDelta(game) * m_object.GetAnimationSpeed();
}

Multithreading::TaskResult AnimationTask::Run()
{
    RunPhases(GetFrameStep());
    return Multithreading::TaskResultSucceeded;
}

void AnimationTask::RunNow(double timeStep)
{
    RunPhases(timeStep);
}

void AnimationTask::RunPhases(double timeStep)
{
    GraphicsStructures::Object& object = m_object;
    object.Update(timeStep, kPhaseWeights);
    object.Update(timeStep, kPhaseTime);
    // The second query also clears the request it reports, so it is asked only when the first
    // does not already hold.
    if (object.IsAnimationEnabled() || object.ConsumeFresh())
    {
        object.Update(timeStep, kPhaseEvaluate);
        object.Update(timeStep, kPhaseBlend);
        object.Update(timeStep, kPhaseCopyOut);
    }
    object.Update(timeStep, 0);
}
}
