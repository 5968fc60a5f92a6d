// Light nodes: zones, influence and the values animation and cutscenes drive.

#include "graphics/scene/ObjectNodeLight.h"

#include "base/math/FastMath.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectServices.h"
#include "resources/manager/ResourceHandle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace GraphicsStructures
{
namespace
{
// The fixed per-kind footprint the memory report counts for a light, beyond the node base.
constexpr uint32_t kPointLightBytes = 448;
constexpr uint32_t kAmbientLightBytes = 432;
constexpr uint32_t kLightProbeBytes = 416;

// Alpha is left out, and a negative channel counts by its size: (0.6, -0.3, 0) gives 0.3.
float AverageOfAbsolutes(const Math::Vector4f& colour)
{
    return (std::fabs(colour.x) + std::fabs(colour.y) + std::fabs(colour.z)) / 3.0f;
}

// d = d2 / sqrt(d2) through the refined reciprocal square root; 0 for a non-positive d2.
float DistanceFromSquared(float d2)
{
    return d2 > 0.0f ? d2 * Math::FastReciprocalSqrt(d2) : 0.0f;
}

// Ignores w. Left squared so that a caller can reject a far point before paying for the root.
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
// Read at the moment a point light applies its blueprint, so a factory installed later gives no
// flicker to lights that already exist.
WaveControllerFactory g_waveControllerFactory = nullptr;
}

void SetWaveControllerFactory(WaveControllerFactory factory)
{
    g_waveControllerFactory = factory;
}

// ---- Light blueprints

namespace
{
// Irradiance texts are read while the model loads, at the model's own priority.
constexpr uint32_t kLightIrradiancePriority = 3;
}

LightBlueprint::LightBlueprint(const YDBase::YDString& nodeName, const LightBlueprintValues& values)
    : ObjectNodeBlueprint(nodeName), m_values(values)
{
}

LightBlueprint::~LightBlueprint() = default;

// The caller owns the returned node, while the object's light list gets a plain pointer to it. The
// light enters that list last, with its blueprint values already applied. The node reads this
// blueprint again later, for instance for probe matrices, so the blueprint must outlive it.
std::unique_ptr<ObjectNode> LightBlueprint::CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                                       const ObjectBlueprint* objectBlueprint,
                                                       Graphics::GraphicsDriver* driver) const
{
    std::unique_ptr<ObjectNodeLight> light;
    switch (m_values.kind)
    {
    case LightBlueprintValues::kAmbient:
        light = std::make_unique<ObjectNodeAmbientLight>(object, this);
        break;
    case LightBlueprintValues::kProbe:
        light = std::make_unique<ObjectNodeLightProbe>(object, this);
        break;
    // A kind outside the enum becomes a point light. GetNodeSize makes the same choice, and the
    // two switches must stay in agreement.
    default:
        light = std::make_unique<ObjectNodePointLight>(object, this);
        break;
    }
    InitNode(object, *light);
    // Lights are found through the object's light list; they draw nothing themselves.
    light->SetNotInRenderList(true);
    CreateChildren(*light, counter, object, sourceObject, objectBlueprint, driver);
    // After the children, so the flicker follows their controllers in the object's list.
    light->ApplyBlueprint();
    if (object)
        object->AddLightNode(light.get());
    return light;
}

uint32_t LightBlueprint::GetNodeSize() const
{
    switch (m_values.kind)
    {
    case LightBlueprintValues::kAmbient:
        return static_cast<uint32_t>(sizeof(ObjectNodeAmbientLight));
    case LightBlueprintValues::kProbe:
        return static_cast<uint32_t>(sizeof(ObjectNodeLightProbe));
    default:
        return static_cast<uint32_t>(sizeof(ObjectNodePointLight));
    }
}

void LightBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    systemBytes += static_cast<uint32_t>(sizeof(LightBlueprint));
    // Name characters take two bytes each, so an 11-character name adds 22. The matrices are part
    // of the object's size already.
    if (m_values.kind == LightBlueprintValues::kProbe)
        systemBytes += 2u * static_cast<uint32_t>(m_values.probeTexture.Length());
    ObjectNodeBlueprint::GetMemoryFootprint(systemBytes, secondBytes);
}

bool LightBlueprint::UsesVariationTint() const
{
    return m_values.kind == LightBlueprintValues::kPoint && m_values.flags != 0;
}

// Blocks until the request has finished. True means only that the text was there: a text with too
// few numbers also returns true, with zeros in the remaining places.
bool LightBlueprint::LoadIrradianceMatrices(const YDBase::YDString& resourceName)
{
    const YDResMan::ResourceHandle resource =
        YDResMan::RequestResourceAndWait(resourceName, kLightIrradiancePriority);
    if (!resource.GetData())
        return false;
    ParseIrradianceText(resource.GetData(), resource.GetSize());
    return true;
}

void LightBlueprint::ParseIrradianceText(const uint8_t* bytes, size_t size)
{
    // Parsed apart and copied whole, so a short or broken text never leaves old and new values
    // mixed: what it lacks is 0.
    float parsed[kIrradianceValueCount] = {};
    // strtof needs a terminated string, which the raw bytes with their separate size do not
    // promise. Null bytes give an empty text, and so 48 zeros.
    const std::string text(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
    const char* at = text.c_str();
    for (float& value : parsed)
    {
        char* end = nullptr;
        const float read = std::strtof(at, &end);
        // No progress means the end of the text or something that is not a number, and reading
        // stops there: "1 2 x 4" gives 1, 2 and then 46 zeros. A readable but non-finite entry
        // only becomes 0 itself: "1 nan 3" gives 1, 0, 3.
        if (end == at)
            break;
        value = std::isfinite(read) ? read : 0.0f;
        at = end;
    }
    // The three 4x4 matrices lie one after another, so the 48 values are copied as one run: 16 for
    // red, 16 for green, 16 for blue.
    std::copy(std::begin(parsed), std::end(parsed), &m_values.probeMatrices[0][0]);
}

// The requested name is stored even when the replacement texture ends up being held, so
// GetProbeTextureName keeps reporting what was asked for. The old texture is let go first, which
// leaves the probe without one when there is no texture manager.
void LightBlueprint::LoadReflectionMap(const YDBase::YDString& textureName)
{
    m_values.probeTexture = textureName;
    m_reflection.Reset();
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    if (!textures)
        return;
    // A missing texture and one without a device texture both count as not being a cube map, so
    // they lead to the replacement too.
    const auto isCubeMap = [](const TexManager::TexturePointer& texture)
    {
        Graphics::TextureInternal* device = texture.Get() ? texture->GetDeviceTexture() : nullptr;
        return device && device->GetType() == Graphics::TextureKindCubeMap;
    };
    TexManager::TexturePointer texture = textures->GetTexture(textureName);
    if (!isCubeMap(texture))
        texture = textures->GetTexture(YDBase::YDString(kBadCubeMapName));
    m_reflection.Assign(texture.Get());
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
    // The translation is divided by w: a column of (2, 4, 6, 2) gives (1, 2, 3). A w of 0 leaves
    // it undivided, and the result's own w is 1 either way.
    const float w = column.w != 0.0f ? Math::FastReciprocal(column.w) : 1.0f;
    out = Math::Vector4f(column.x * w, column.y * w, column.z * w, 1.0f);
}

// Only the pointer is kept, so the record must outlive its use by the light, and later changes to
// its lists take effect at once.
void ObjectNodeLight::SetZone(const LightZoneRecord* record)
{
    m_zoneRecord = record;
    // The node base reads the id, the record's first integer, for this node and the ones below.
    ObjectNode::SetZoneRecord(record);
    for (ObjectNode* child : GetChildren())
    {
        // The base call hands down only what the node base keeps. A child light also needs its own
        // m_zoneRecord, which IsInZone reads, hence the recursion. The kind check is what makes
        // the static_cast valid.
        if (child->GetKind() == kKindLight)
            static_cast<ObjectNodeLight*>(child)->SetZone(record);
    }
}

// A light without a record reaches every zone, while one with an empty list reaches only its own
// id. With id 4 and the list {7, 9}, zones 4, 7 and 9 pass and 5 does not.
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
    // IsInZone answers true for -1, so without the check on zoneB a missing second zone would let
    // every light through. A zoneA of -1 does pass every light.
    return IsInZone(zoneA) || (zoneB != -1 && IsInZone(zoneB));
}

const LightBlueprintValues* ObjectNodeLight::GetBlueprintValues() const
{
    // The constructor accepts any node blueprint, so the type is checked at run time. A null or
    // different blueprint gives null, which the callers handle.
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

// Alpha is multiplied as well: (1, 0.5, 0, 1) under a tint of (0.5, 0.5, 1, 1) becomes (0.5, 0.25,
// 0, 1). Without an owner the colour stays as it is, even with the flag set.
Math::Vector4f ObjectNodeLight::TintedColour(const Math::Vector4f& colour) const
{
    if (!m_tintByOwner || !m_owner)
        return colour;
    const Math::Vector4f& tint = m_owner->GetTint();
    return Math::Vector4f(colour.x * tint.x, colour.y * tint.y, colour.z * tint.z, colour.w * tint.w);
}

// Bindings are matched by the address of the driven field, so the target must be the same address
// that GetPropertyAddress hands out for that property.
bool ObjectNodeLight::IsAnimated(const void* target) const
{
    return m_owner && m_owner->FindBindingByTarget(target) != nullptr;
}

// ---- Point light

void ObjectNodePointLight::SetColour(const Math::Vector4f& colour)
{
    if (!IsAnimated(&m_colour))
        m_colour = colour;
    // Runs even when the new colour was refused, so the average then follows the colour the
    // animation has set.
    UpdateAverageIntensity();
}

void ObjectNodePointLight::SetRadius(float radius)
{
    // Overwriting m_radius would interfere with the animation that drives it, so the value goes
    // into the binding and GetRadius keeps returning the animated one.
    if (ParameterBinding* binding = m_owner ? m_owner->FindBindingByTarget(&m_radius) : nullptr)
        binding->rest[0] = radius;
    else
        m_radius = radius;
}

// Averages the tinted colour and stores the result. A later change of the owner's tint or of an
// animated colour shows in falloff mode 1 only after another call.
void ObjectNodePointLight::UpdateAverageIntensity()
{
    Math::Vector4f colour;
    GetEffectiveColour(colour);
    m_averageIntensity = AverageOfAbsolutes(colour);
}

// Take radius 10, extra 2, intensity 1.5, average intensity 0.5 and a point 4 away, so r is 12.
// Mode 0 gives 1.5 * (12 - 4) = 12; mode 1 gives 8 / 12 * 1.5 * 0.5 = 0.5. Mode 0 thus grows with
// the radius and ignores colour, while mode 1 is relative to the reach and weighs brightness.
float ObjectNodePointLight::ComputeInfluence(const Math::Vector4f& point, float extra, int32_t zoneA, int32_t zoneB)
{
    Math::Vector4f position;
    GetPosition(position);
    const float r = m_radius + extra;
    const float d2 = SquaredDistance(position, point);
    // Comparing squares rejects distant lights before the root and the zone lookup. Every return
    // path stores the result, because GetInfluence reads it later.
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
    // The base call sets the tint flag and has to come before SetColour, whose average intensity
    // is taken from the tinted colour.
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
    m_canBeOccluded = values->canBeOccluded != 0;
    m_isStatic = values->isStatic != 0;
    // The flicker drives the second factor around its resting 1.0; the object updates and owns it.
    // A wave of no period would never move on, so it makes no flicker.
    if (values->waveValues[0] > 0.0f && values->waveValues[1] > 0.0f && g_waveControllerFactory && m_owner)
    {
        // Target and base are the same field, which holds 1.0 on a new light. The controller works
        // through a raw pointer into this node, so the node has to stay alive as long as the owner
        // runs the controller. A factory that returns null adds nothing.
        if (std::unique_ptr<ObjectController> flicker = g_waveControllerFactory(
                &m_secondFactor, &m_secondFactor, values->waveValues[0], values->waveValues[1], values->waveValues[2]))
            m_owner->AddController(std::move(flicker));
    }
}

// SetColour and SetRadius look for bindings at exactly these addresses. Returning the address of a
// copy would make an animated value look free to overwrite.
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

// Position, reach and zones play no part, so an ambient light has the same influence at every
// point. The average is worked out anew on each call, so a changed tint or animated colour counts
// at once.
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
    // Colour is the only property answered here; the radius id goes on to the node base like any
    // other.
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
    // A probe has no radius: zones alone can rule it out, and extra is ignored.
    if (!ReachesZones(zoneA, zoneB))
    {
        m_influence = 0.0f;
        return m_influence;
    }
    Math::Vector4f position;
    GetPosition(position);
    float d = DistanceFromSquared(SquaredDistance(position, point));
    // Keeps the reciprocal finite for a point exactly at the probe, which then scores about 100000
    // and ranks above probes farther off. A distance of 4 gives 0.25.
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

// Points into the blueprint's own values, not a copy, so it is valid only while the blueprint
// lives and shows matrices that are loaded later.
const float* ObjectNodeLightProbe::GetProbeMatrices() const
{
    const LightBlueprintValues* values = GetBlueprintValues();
    return values ? &values->probeMatrices[0][0] : nullptr;
}

const YDBase::YDString& ObjectNodeLightProbe::GetProbeTextureName() const
{
    // The name is returned by reference, so the empty fallback must outlive the call; a local
    // string would leave the reference dangling.
    static const YDBase::YDString kNone;
    const LightBlueprintValues* values = GetBlueprintValues();
    return values ? values->probeTexture : kNone;
}
}
