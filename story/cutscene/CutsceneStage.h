#pragma once
// The lookups on a cutscene's stage document: its named places (list 11000) and cameras (list
// 11001), found by exact name, and the box around them. Reads in place; a damaged document gives
// no places, no cameras and no box.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/text/YDString.h"
#include "resources/gff4/GFF4StructView.h"

#include <cstdint>
#include <vector>

namespace YD
{
class CutsceneStage
{
public:
    static constexpr uint32_t PlacesLabel = 11000;
    static constexpr uint32_t CamerasLabel = 11001;
    static constexpr uint32_t NameLabel = 1;
    static constexpr uint32_t PositionLabel = 4;
    static constexpr uint32_t RotationLabel = 5;
    static constexpr uint32_t FieldOfViewLabel = 11003;
    static constexpr uint32_t TextLabel = 11004;
    static constexpr uint32_t FirstTargetLabel = 11006;
    static constexpr uint32_t SecondTargetLabel = 11007;
    static constexpr uint32_t FurtherTargetsLabel = 11008;
    static constexpr uint32_t FramingLabel = 11009;

    struct Camera
    {
        Math::Vector3f position{0.0f, 0.0f, 0.0f};
        Math::Quaternion rotation;
        float fieldOfView = 0.0f;
        uint8_t framing = 0;
        YDBase::YDString firstTarget;
        YDBase::YDString secondTarget;
        std::vector<YDBase::YDString> furtherTargets;
    };

    explicit CutsceneStage(const GFF4StructView& root) : m_root(root) {}

    uint32_t GetPlaceCount() const;
    uint32_t GetCameraCount() const;
    // The first entry of that exact name; empty when none.
    GFF4StructView FindPlace(const YDBase::YDString& name) const;
    GFF4StructView FindCamera(const YDBase::YDString& name) const;
    bool GetPlace(const YDBase::YDString& name, Math::Vector3f& position, Math::Quaternion& rotation) const;
    // "" when no place has the name.
    YDBase::YDString GetPlaceText(const YDBase::YDString& name) const;
    bool GetCamera(const YDBase::YDString& name, Camera& camera) const;
    // The box over every place and camera position taken through the rotation and origin, widened
    // by 1 on every side; false when the stage holds neither.
    bool GetBounds(const Math::Quaternion& rotation, const Math::Vector3f& origin, Math::Vector3f& low,
                   Math::Vector3f& high) const;

private:
    GFF4StructView Find(uint32_t list, const YDBase::YDString& name) const;

    GFF4StructView m_root;
};
}
