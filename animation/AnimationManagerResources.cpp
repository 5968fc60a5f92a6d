// What the animation manager reads straight from an animation's resources: its length and the
// times of its events.

#include "animation/FacialAnimationManager.h"

#include "resources/gff4/AnimEventTable.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"

namespace
{
// Animations are read whole before whoever asked goes on.
constexpr uint32_t AnimationPriority = 3;
constexpr uint32_t LengthLabel = 4009;
}

namespace Animation
{
float AnimationManager::GetAnimationLength(const YDBase::YDString& animation)
{
    const YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(animation, AnimationPriority);
    const uint8_t* data = resource.GetData();
    if (!data)
        return -1.0f;
    // Bytes that are not a GFF V4.0 document make an animation without tracks, of length 0.
    const size_t size = resource.GetSize();
    if (size <= GFF4::HeaderSize || !GFF4StructView::IsReadableFile(data, size))
        return 0.0f;
    return GFF4StructView::GetRootStruct(data, size).GetFloatByLabel(LengthLabel, 0.0f);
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
