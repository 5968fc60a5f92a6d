// What the animation manager reads straight from an animation's resources: its length and the
// times of its events.

#include "animation/FacialAnimationManager.h"

#include "animation/ModelAnimation.h"
#include "resources/gff4/AnimEventTable.h"
#include "resources/manager/ResourceHandle.h"

namespace
{
// Animations are read whole before whoever asked goes on.
constexpr uint32_t AnimationPriority = 3;
}

namespace Animation
{
float AnimationManager::GetAnimationLength(const YDBase::YDString& animation)
{
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(animation, AnimationPriority);
    if (!resource.GetData())
        return -1.0f;
    // Bytes that are not a GFF V4.0 document make an animation without tracks, of length 0.
    return ModelAnimation(std::move(resource), {}).GetLength();
}

float AnimationManager::GetAnimationEventTime(const YDBase::YDString& animation, int32_t eventId)
{
    // "walk.ani" keeps its events in "walk.evt"; a name without extension adds it.
    const int32_t dot = animation.ReverseFind(u'.');
    const YDBase::YDString stem = dot >= 0 ? animation.Left(dot) : animation;
    const AnimEventTable events(stem, 0);
    return static_cast<float>(events.GetEventTime(eventId));
}
}
