// Light nodes: zones, influence and the values animation and cutscenes drive.

#include "graphics/scene/ObjectNodeLight.h"

#include "base/math/FastMath.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"

#include <algorithm>
#include <cmath>

namespace GraphicsStructures
{
namespace
{
// The fixed per-kind footprint the memory report counts for a light, beyond the node base.
constexpr uint32_t kPointLightBytes = 448;
constexpr uint32_t kAmbientLightBytes = 432;
constexpr uint32_t kLightProbeBytes = 416;

float AverageOfAbsolutes(const Math::Vector4f& colour)
{
    return (std::fabs(colour.x) + std::fabs(colour.y) + std::fabs(colour.z)) / 3.0f;
}

// d = d2 / sqrt(d2) through the refined reciprocal square root; 0 for a non-positive d2.
float DistanceFromSquared(float d2)
{
    return d2 > 0.0f ? d2 * Math::FastReciprocalSqrt(d2) : 0.0f;
}

float SquaredDistance(const Math::Vector4f& a, const Math::Vector4f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// A NaN or infinite influence would break the ordering of the lights; such a light counts as
// reaching nothing.
float Finite(float influence)
{
    return std::isfinite(influence) ? influence : 0.0f;
}
}

namespace
{
WaveControllerFactory g_waveControllerFactory = nullptr;
}

void SetWaveControllerFactory(WaveControllerFactory factory)
{
    g_waveControllerFactory = factory;
}

void LightZoneRecord::SetZones(std::vector<int32_t> list)
{
    std::sort(list.begin(), list.end());
    zones = std::move(list);
}

void ObjectNodeLight::GetPosition(Math::Vector4f& out) const
{
    const Math::Matrix4x4f& world = GetWorldMatrix();
    const Math::Vector4f column = world.GetColumn(3);
    const float w = column.w != 0.0f ? Math::FastReciprocal(column.w) : 1.0f;
    out = Math::Vector4f(column.x * w, column.y * w, column.z * w, 1.0f);
}

void ObjectNodeLight::SetZone(const LightZoneRecord* record)
{
    m_zoneRecord = record;
    // The node base reads the id, the record's first integer, for this node and the ones below.
    ObjectNode::SetZoneRecord(record);
    for (ObjectNode* child : GetChildren())
    {
        if (child->GetKind() == kKindLight)
            static_cast<ObjectNodeLight*>(child)->SetZone(record);
    }
}

bool ObjectNodeLight::IsInZone(int32_t zone) const
{
    if (zone == -1 || !m_zoneRecord || zone == GetZoneId())
        return true;
    const std::vector<int32_t>& zones = m_zoneRecord->zones;
    if (zones.empty())
        return false;
    if (zones.size() == 1 && zones[0] == -1)
        return true;
    return std::find(zones.begin(), zones.end(), zone) != zones.end();
}

bool ObjectNodeLight::ReachesZones(int32_t zoneA, int32_t zoneB) const
{
    return IsInZone(zoneA) || (zoneB != -1 && IsInZone(zoneB));
}

const LightBlueprintValues* ObjectNodeLight::GetBlueprintValues() const
{
    const auto* blueprint = dynamic_cast<const LightBlueprint*>(GetBlueprint());
    return blueprint ? &blueprint->GetValues() : nullptr;
}

uint8_t ObjectNodeLight::GetBlueprintFlag() const
{
    const LightBlueprintValues* values = GetBlueprintValues();
    return values ? values->flags : 0;
}

void ObjectNodeLight::ApplyBlueprint()
{
    if (const LightBlueprintValues* values = GetBlueprintValues())
        m_tintByOwner = values->flags;
}

Math::Vector4f ObjectNodeLight::TintedColour(const Math::Vector4f& colour) const
{
    if (!m_tintByOwner || !m_owner)
        return colour;
    const Math::Vector4f& tint = m_owner->GetTint();
    return Math::Vector4f(colour.x * tint.x, colour.y * tint.y, colour.z * tint.z, colour.w * tint.w);
}

bool ObjectNodeLight::IsAnimated(const void* target) const
{
    return m_owner && m_owner->FindBindingByTarget(target) != nullptr;
}

// ---- Point light

void ObjectNodePointLight::SetColour(const Math::Vector4f& colour)
{
    if (!IsAnimated(&m_colour))
        m_colour = colour;
    UpdateAverageIntensity();
}

void ObjectNodePointLight::SetRadius(float radius)
{
    if (ParameterBinding* binding = m_owner ? m_owner->FindBindingByTarget(&m_radius) : nullptr)
        binding->rest[0] = radius;
    else
        m_radius = radius;
}

void ObjectNodePointLight::UpdateAverageIntensity()
{
    Math::Vector4f colour;
    GetEffectiveColour(colour);
    m_averageIntensity = AverageOfAbsolutes(colour);
}

float ObjectNodePointLight::ComputeInfluence(const Math::Vector4f& point, float extra, int32_t zoneA, int32_t zoneB)
{
    Math::Vector4f position;
    GetPosition(position);
    const float r = m_radius + extra;
    const float d2 = SquaredDistance(position, point);
    if (r * r < d2 || !ReachesZones(zoneA, zoneB))
    {
        m_influence = 0.0f;
        return m_influence;
    }
    const float d = DistanceFromSquared(d2);
    if (m_falloffMode == 0)
    {
        m_influence = Finite(std::fabs(m_intensity) * (r - d));
    }
    else if (m_falloffMode == 1)
    {
        // A light that reaches no distance has nothing to fall off over.
        m_influence = r > 0.0f ? Finite(Math::FastReciprocal(r) * (r - d) * std::fabs(m_intensity) * m_averageIntensity)
                               : 0.0f;
    }
    m_influence = Finite(m_influence);
    return m_influence;
}

void ObjectNodePointLight::ApplyBlueprint()
{
    ObjectNodeLight::ApplyBlueprint();
    const LightBlueprintValues* values = GetBlueprintValues();
    if (!values)
        return;
    SetColour(values->colour);
    m_radius = values->radius;
    m_linkValue = values->linkValue;
    m_idWord = values->idWord;
    m_restriction = values->restriction;
    m_falloffMode = values->falloffMode;
    // The flicker drives the second factor around its resting 1.0; the object updates and owns it.
    if (values->waveValues[0] > 0.0f && g_waveControllerFactory && m_owner)
    {
        if (std::unique_ptr<ObjectController> flicker = g_waveControllerFactory(
                &m_secondFactor, &m_secondFactor, values->waveValues[0], values->waveValues[1], values->waveValues[2]))
            m_owner->AddController(std::move(flicker));
    }
}

void* ObjectNodePointLight::GetPropertyAddress(int32_t id, bool* isObjectProperty)
{
    if (isObjectProperty)
        *isObjectProperty = false;
    if (id == kPropertyColour)
        return &m_colour;
    if (id == kPropertyRadius)
        return &m_radius;
    return ObjectNode::GetPropertyAddress(id, isObjectProperty);
}

void ObjectNodePointLight::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes += kPointLightBytes;
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
}

// ---- Ambient light

void ObjectNodeAmbientLight::SetColour(const Math::Vector4f& colour)
{
    if (!IsAnimated(&m_colour))
        m_colour = colour;
}

float ObjectNodeAmbientLight::ComputeInfluence(const Math::Vector4f& /*point*/, float /*extra*/, int32_t /*zoneA*/,
                                               int32_t /*zoneB*/)
{
    Math::Vector4f colour;
    GetEffectiveColour(colour);
    m_influence = Finite(AverageOfAbsolutes(colour));
    return m_influence;
}

void ObjectNodeAmbientLight::ApplyBlueprint()
{
    ObjectNodeLight::ApplyBlueprint();
    if (const LightBlueprintValues* values = GetBlueprintValues())
        SetColour(values->colour);
}

void* ObjectNodeAmbientLight::GetPropertyAddress(int32_t id, bool* isObjectProperty)
{
    if (isObjectProperty)
        *isObjectProperty = false;
    if (id == kPropertyColour)
        return &m_colour;
    return ObjectNode::GetPropertyAddress(id, isObjectProperty);
}

void ObjectNodeAmbientLight::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes += kAmbientLightBytes;
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
}

// ---- Light probe

float ObjectNodeLightProbe::ComputeInfluence(const Math::Vector4f& point, float /*extra*/, int32_t zoneA, int32_t zoneB)
{
    if (!ReachesZones(zoneA, zoneB))
    {
        m_influence = 0.0f;
        return m_influence;
    }
    Math::Vector4f position;
    GetPosition(position);
    float d = DistanceFromSquared(SquaredDistance(position, point));
    if (d == 0.0f)
        d = 0.00001f;
    m_influence = Finite(Math::FastReciprocal(d));
    return m_influence;
}

void ObjectNodeLightProbe::GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount)
{
    bytes += kLightProbeBytes;
    ObjectNode::GetMemoryFootprint(bytes, secondCount);
}

const float* ObjectNodeLightProbe::GetProbeMatrices() const
{
    const LightBlueprintValues* values = GetBlueprintValues();
    return values ? &values->probeMatrices[0][0] : nullptr;
}

const YDBase::YDString& ObjectNodeLightProbe::GetProbeTextureName() const
{
    static const YDBase::YDString kNone;
    const LightBlueprintValues* values = GetBlueprintValues();
    return values ? values->probeTexture : kNone;
}
}
