/*
 * Looks up places and cameras by name in a stage document, scanning the lists afresh at each call
 * with no index or cache. Both kinds go through Find, whose empty view means "not found", and the
 * getters then copy the fields out with a default for each absent one. GetBounds instead walks
 * both lists whole and takes every position through the caller's placement.
 */
#include "story/cutscene/CutsceneStage.h"

#include "story/StoryGffLists.h"

#include <algorithm>

namespace YD
{
namespace
{
// The box starts inside out, low at +65505 and high at -65505, so the first point within that
// range replaces both.
constexpr float BoundsStart = 65505.0f;
constexpr float BoundsMargin = 1.0f;
}

uint32_t CutsceneStage::GetPlaceCount() const
{
    return StoryGff::ListCount(m_root, PlacesLabel);
}

uint32_t CutsceneStage::GetCameraCount() const
{
    return StoryGff::ListCount(m_root, CamerasLabel);
}

GFF4StructView CutsceneStage::Find(uint32_t list, const YDBase::YDString& name) const
{
    const uint32_t count = StoryGff::ListCount(m_root, list);
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView entry = StoryGff::ListElement(m_root, list, i);
        if (!entry.IsEmpty() && entry.GetStringByLabel(NameLabel, {}) == name)
            return entry;
    }
    return {};
}

GFF4StructView CutsceneStage::FindPlace(const YDBase::YDString& name) const
{
    return Find(PlacesLabel, name);
}

GFF4StructView CutsceneStage::FindCamera(const YDBase::YDString& name) const
{
    return Find(CamerasLabel, name);
}

bool CutsceneStage::GetPlace(const YDBase::YDString& name, Math::Vector3f& position, Math::Quaternion& rotation) const
{
    const GFF4StructView place = FindPlace(name);
    if (place.IsEmpty())
        return false;
    // Reached only for a found place: on false the caller's position and rotation keep their
    // values.
    position = place.GetVector3ByLabel(PositionLabel, Math::Vector3f(0.0f, 0.0f, 0.0f));
    rotation = Math::Quaternion(place.GetVector4ByLabel(RotationLabel, Math::Quaternion()));
    return true;
}

YDBase::YDString CutsceneStage::GetPlaceText(const YDBase::YDString& name) const
{
    const GFF4StructView place = FindPlace(name);
    // A place that exists but has no text gives the same empty result as a missing place.
    return place.IsEmpty() ? YDBase::YDString() : place.GetStringByLabel(TextLabel, {});
}

bool CutsceneStage::GetCamera(const YDBase::YDString& name, Camera& camera) const
{
    const GFF4StructView entry = FindCamera(name);
    if (entry.IsEmpty())
        return false;
    camera.position = entry.GetVector3ByLabel(PositionLabel, Math::Vector3f(0.0f, 0.0f, 0.0f));
    camera.rotation = Math::Quaternion(entry.GetVector4ByLabel(RotationLabel, Math::Quaternion()));
    camera.fieldOfView = entry.GetFloatByLabel(FieldOfViewLabel, 0.0f);
    camera.framing = entry.GetUInt8ByLabel(FramingLabel, 0);
    camera.firstTarget = entry.GetStringByLabel(FirstTargetLabel, {});
    camera.secondTarget = entry.GetStringByLabel(SecondTargetLabel, {});
    // Cleared here because Split is skipped for an empty field, and a reused camera would
    // otherwise keep its old targets.
    camera.furtherTargets.clear();
    const YDBase::YDString further = entry.GetStringByLabel(FurtherTargetsLabel, {});
    if (!further.IsEmpty())
        further.Split(u" ", camera.furtherTargets);
    return true;
}

bool CutsceneStage::GetBounds(const Math::Quaternion& rotation, const Math::Vector3f& origin, Math::Vector3f& low,
                              Math::Vector3f& high) const
{
    const uint32_t places = GetPlaceCount();
    const uint32_t cameras = GetCameraCount();
    if (places == 0 && cameras == 0)
        return false;
    low = Math::Vector3f(BoundsStart, BoundsStart, BoundsStart);
    high = Math::Vector3f(-BoundsStart, -BoundsStart, -BoundsStart);
    for (uint32_t list : {PlacesLabel, CamerasLabel})
    {
        const uint32_t count = StoryGff::ListCount(m_root, list);
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4StructView entry = StoryGff::ListElement(m_root, list, i);
            if (entry.IsEmpty())
                continue;
            // Each point is rotated first and shifted afterwards. Boxing the turned points keeps
            // the box tighter than turning a finished box would.
            const Math::Vector3f p =
                origin + Math::QuaternionRotate(rotation, entry.GetVector3ByLabel(PositionLabel, Math::Vector3f(0.0f, 0.0f, 0.0f)));
            low = Math::Vector3f(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Math::Vector3f(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    // With one point at x = 1, no rotation and an origin at x = 10, the point lands at 11 and the
    // box runs from 10 to 12; even a single point gets a box with volume.
    const Math::Vector3f margin(BoundsMargin, BoundsMargin, BoundsMargin);
    low -= margin;
    high += margin;
    return true;
}
}
