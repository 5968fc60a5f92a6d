#pragma once
// TargetingState: the one targeting state of the explore family, published to the interface as
// the class attribute "InTargetingMode" (1 while an ability or a script awaits a target). An
// ability's targeting keeps the ability, its caster and item and its target flags; a script's
// request keeps its flags and the script event that answers it. The preview of an area ability
// (a circle or a cone) is sized and placed here every frame by the running mode.
//
// Update thread only.

#include "base/math/Vector4f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

class TargetingState
{
public:
    // Shapes of the preview.
    static constexpr int32_t ShapeSingle = 0;
    static constexpr int32_t ShapeCircle = 1;
    static constexpr int32_t ShapeCone = 2;
    // Target flag bits.
    static constexpr int32_t TargetsPlayer = 0x01;
    static constexpr int32_t TargetsFriend = 0x02;
    static constexpr int32_t TargetsHostile = 0x04;
    static constexpr int32_t TargetsPlaceable = 0x08;
    static constexpr int32_t TargetsAreaOfEffect = 0x10;
    static constexpr int32_t TargetsGround = 0x20;
    static constexpr int32_t TargetsDead = 0x40;
    static constexpr int32_t TargetsHostilePartyMember = 0x80;

    // The process-wide state.
    static TargetingState& Get();

    SmartData::IntAttribute& GetAttribute() { return m_active; }
    const SmartData::IntAttribute& GetAttribute() const { return m_active; }
    bool IsActive() const { return m_active.Value() != 0; }
    void SetActive(bool active) { m_active.SetValue(active ? 1 : 0); }
    // Clears everything but the item.
    void Reset();
    // The ability's flags while an ability is targeted, else the script request's.
    int32_t GetTargetFlags() const { return abilityId != 0 ? targetFlags : scriptTargetFlags; }

    int32_t areaEffectRow = 0;
    int32_t shape = ShapeSingle;
    // The circle's radius, or the cone's angle in degrees.
    float size = 0.0f;
    float coneLength = 0.0f;
    Math::Vector4f centre{0.0f, 0.0f, 0.0f, 0.0f};
    // From the aimed point toward the cone's apex.
    Math::Vector4f direction{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t abilityId = 0;
    int32_t abilityType = 0;
    ObjectId itemId = InvalidObjectId;
    int32_t targetFlags = 0;
    ObjectId casterId = InvalidObjectId;
    int32_t scriptTargetFlags = 0;
    int32_t scriptEventType = 0;
    ObjectId scriptEventCallerId = InvalidObjectId;
    ObjectId scriptEventTargetId = InvalidObjectId;
    YDBase::YDString scriptText;

    // The preview's visual effect (-1: none) and the wish to make it anew.
    int32_t areaEffectVisualId = -1;
    bool forceVisualRebuild = false;

private:
    SmartData::IntAttribute m_active{0};
};
