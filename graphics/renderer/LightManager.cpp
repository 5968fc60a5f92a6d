// Filing the scene's lights, the key light and the per-node choice of lights with its fades.

#include "graphics/renderer/LightManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IBaseObject.h"
#include "base/app/services/ISceneInstance.h"
#include "base/containers/YDDynArray.h"
#include "base/math/Sphere.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/scene/IRenderableNode.h"
#include "graphics/scene/ObjectNodeLight.h"

#include <algorithm>
#include <cmath>

namespace Renderer
{
namespace
{
using GraphicsStructures::ILight;
using GraphicsStructures::ObjectNodeLight;

// Maxima per node at detail level 0 and above it, in list order A to F.
constexpr uint8_t kMaximaLow[LightManagerDefault::kListCount] = {0, 1, 1, 1, 1, 0};
constexpr uint8_t kMaximaHigh[LightManagerDefault::kListCount] = {2, 3, 1, 1, 3, 2};
constexpr float kFadeRate = 4.0f;
constexpr float kDimKeyFactor = 0.1f;

bool IsLitNodeType(uint32_t type)
{
    return type == Graphics::IRenderableNode::kTypeMesh || type == Graphics::IRenderableNode::kTypeTerrain ||
           type == Graphics::IRenderableNode::kTypeCloth;
}

Math::Vector4f Normalised3(float x, float y, float z)
{
    const float lengthSquared = x * x + y * y + z * z;
    if (lengthSquared <= 1e-6f)
        return Math::Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    const float scale = 1.0f / std::sqrt(lengthSquared);
    return Math::Vector4f(x * scale, y * scale, z * scale, 0.0f);
}

Math::Vector4f Scaled3(const Math::Vector4f& colour, float factor)
{
    return Math::Vector4f(colour.x * factor, colour.y * factor, colour.z * factor, colour.w);
}
}

LightManagerDefault::LightManagerDefault(Graphics::ISceneInstance* scene, int32_t detailLevel)
    : ISceneSubManager(kLight, scene)
{
    ApplyDetailLevel(detailLevel >= 0 ? detailLevel : GetGraphicsDetailLevel());
    m_keyDirection = Normalised3(0.0f, 0.0f, -1.0f);
}

LightManagerDefault::~LightManagerDefault()
{
    for (LightList& list : m_lists)
    {
        for (LightPointer& pointer : list.lights)
        {
            if (LightReference* reference = pointer.Get())
                reference->Forget();
            pointer.Reset();
        }
    }
}

void LightManagerDefault::ApplyDetailLevel(int32_t level)
{
    m_detailLevel = level;
    for (uint32_t i = 0; i < kListCount; ++i)
        m_lists[i].maximum = level <= 0 ? kMaximaLow[i] : kMaximaHigh[i];
}

float LightManagerDefault::GetFrameTime() const
{
    if (m_fixedFrameTime >= 0.0f)
        return m_fixedFrameTime;
    const auto* graphics = dynamic_cast<const Ydrin::GraphicsInternal*>(Ydrin::GetAppServices().graphics);
    return graphics ? graphics->GetLastFrameTime() : 0.0f;
}

GraphicsStructures::ObjectNodeLight* LightManagerDefault::GetLight(uint32_t list, size_t index) const
{
    return LightOf(m_lists[list].lights[index]);
}

void LightManagerDefault::Update()
{
    m_frameCounter = AdvanceSkippingMinusOne(m_frameCounter);
}

void LightManagerDefault::StartFrame(Graphics::ISceneInstance* scene, ICameraInternal* /*camera*/)
{
    // The scene's main light is the key light; a scene without one leaves the direction and lights
    // nothing with it.
    Graphics::MainLight light;
    if (scene && scene->GetMainLight(light))
    {
        m_keyDirection = Math::Vector4f(light.direction.x, light.direction.y, light.direction.z, 1.0f);
        m_keyColour = light.colour;
        m_keyColourAlternate = light.secondColour;
        m_keyDim = light.flag;
    }
    else
    {
        m_keyDirection.w = 1.0f;
        m_keyColour = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
        m_keyColourAlternate = m_keyColour;
        m_keyDim = false;
    }
    for (uint32_t list : {kListA, kListB})
        for (const LightPointer& pointer : m_lists[list].lights)
            if (ObjectNodeLight* node = LightOf(pointer))
                node->UpdateAverageIntensity();
}

uint32_t LightManagerDefault::ListOf(const ObjectNodeLight& light)
{
    switch (light.GetLightKind())
    {
    case ILight::kKindPoint:
        if (light.GetLinkValue() == 1)
            return light.GetBlueprintFlag() ? kListE : kListF;
        return light.GetBlueprintFlag() ? kListB : kListA;
    case ILight::kKindAmbient:
        return kListD;
    case ILight::kKindProbe:
        return kListC;
    default:
        return kListCount;
    }
}

void LightManagerDefault::ObjectAdded(Graphics::IBaseObject* object)
{
    Graphics::IBaseObject::NodeArray* nodes = object ? object->GetLightNodes() : nullptr;
    if (!nodes)
        return;
    bool changed = false;
    for (GraphicsStructures::ObjectNode* node : *nodes)
    {
        auto* light = dynamic_cast<ObjectNodeLight*>(node);
        const uint32_t list = light ? ListOf(*light) : kListCount;
        if (list == kListCount)
            continue;
        std::vector<LightPointer>& lights = m_lists[list].lights;
        if (std::any_of(lights.begin(), lights.end(), [&](const LightPointer& p) { return LightOf(p) == light; }))
            continue;
        lights.emplace_back(new LightReference(light));
        changed = changed || list == kListB || list == kListC || list == kListD;
    }
    if (changed)
        m_lightsChangedCounter = AdvanceSkippingZero(m_lightsChangedCounter);
}

void LightManagerDefault::ObjectRemoved(Graphics::IBaseObject* object)
{
    Graphics::IBaseObject::NodeArray* nodes = object ? object->GetLightNodes() : nullptr;
    if (!nodes)
        return;
    bool hadLight = false;
    for (GraphicsStructures::ObjectNode* node : *nodes)
    {
        auto* light = dynamic_cast<ObjectNodeLight*>(node);
        if (!light)
            continue;
        hadLight = true;
        for (LightList& list : m_lists)
        {
            auto found = std::find_if(list.lights.begin(), list.lights.end(),
                                      [&](const LightPointer& p) { return LightOf(p) == light; });
            if (found == list.lights.end())
                continue;
            // Slots still holding the handle see the light gone at their node's next assignment.
            found->Get()->Forget();
            list.lights.erase(found);
        }
    }
    if (hadLight)
        m_lightsChangedCounter = AdvanceSkippingZero(m_lightsChangedCounter);
}

uint32_t LightManagerDefault::AdvanceFades(std::vector<LightSlot>& slots, bool force) const
{
    const float frameTime = GetFrameTime();
    uint32_t finished = 0;
    for (size_t i = slots.size(); i-- > 0;)
    {
        LightSlot& slot = slots[i];
        if (!LightOf(slot.light))
        {
            slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (slot.state == LightSlot::kOn)
            continue;
        slot.timer += frameTime;
        if (!force && slot.timer <= NodeLightSet::kFadeSeconds)
            continue;
        if (slot.state == LightSlot::kFadingIn)
        {
            slot.state = LightSlot::kOn;
            slot.timer = 0.0f;
        }
        else
        {
            slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
            ++finished;
        }
    }
    return finished;
}

void LightManagerDefault::AssignList(uint32_t list, std::vector<LightSlot>& slots, const Assignment& assignment)
{
    const LightList& source = m_lists[list];
    if (source.lights.empty())
    {
        slots.clear();
        return;
    }

    // A light without an occlusion object counts as visible; lights have none, so the visibility
    // test passes every light.
    m_candidates.clear();
    for (uint32_t i = 0; i < source.lights.size(); ++i)
    {
        ObjectNodeLight* light = LightOf(source.lights[i]);
        if (!light)
            continue;
        const float influence =
            light->ComputeInfluence(assignment.position, assignment.radius, assignment.zoneA, assignment.zoneB);
        m_candidates.push_back({std::isfinite(influence) ? influence : 0.0f, i});
    }
    // Only the best few are used: a partial sort gives them in the order a full sort would, ties
    // going to the light filed first.
    const size_t wanted = std::min<size_t>(std::max<size_t>(source.maximum, 1), m_candidates.size());
    std::partial_sort(m_candidates.begin(), m_candidates.begin() + static_cast<std::ptrdiff_t>(wanted),
                      m_candidates.end(), [](const Candidate& a, const Candidate& b) {
                          return a.influence != b.influence ? a.influence > b.influence : a.index < b.index;
                      });
    size_t usable = 0;
    while (usable < wanted && m_candidates[usable].influence > 0.0f)
        ++usable;

    const ObjectNodeLight* best = m_candidates.empty() ? nullptr : LightOf(source.lights[m_candidates[0].index]);
    const bool rebuilt = best && best->GetDirty() == 1;
    uint32_t finished = 0;
    if (rebuilt || assignment.instant)
        slots.clear();
    else if (assignment.controlFades)
        finished = AdvanceFades(slots, false);

    for (LightSlot& slot : slots)
        slot.mark = 0;
    const size_t chosen = std::min<size_t>(usable, source.maximum);
    for (size_t c = 0; c < chosen; ++c)
    {
        const LightPointer& pointer = source.lights[m_candidates[c].index];
        ObjectNodeLight* light = LightOf(pointer);
        auto held = std::find_if(slots.begin(), slots.end(), [&](const LightSlot& s) { return LightOf(s.light) == light; });
        if (held != slots.end())
        {
            held->mark = 1;
            if (held->state == LightSlot::kFadingOut)
            {
                held->state = LightSlot::kFadingIn;
                held->timer = NodeLightSet::kFadeSeconds - std::min(held->timer, NodeLightSet::kFadeSeconds);
            }
            continue;
        }
        if (slots.size() >= source.maximum)
            continue;
        LightSlot slot;
        slot.light = pointer;
        slot.light.DropReference();
        slot.mark = 1;
        if (finished > 0 && !assignment.instant && !rebuilt)
        {
            --finished;
            slot.state = LightSlot::kFadingIn;
        }
        else
        {
            slot.state = LightSlot::kOn;
        }
        slots.push_back(std::move(slot));
    }
    for (LightSlot& slot : slots)
    {
        if (slot.mark || slot.state == LightSlot::kFadingOut)
            continue;
        slot.timer = slot.state == LightSlot::kFadingIn
                         ? NodeLightSet::kFadeSeconds - std::min(slot.timer, NodeLightSet::kFadeSeconds)
                         : 0.0f;
        slot.state = LightSlot::kFadingOut;
    }
    if (slots.size() > 1)
    {
        std::stable_sort(slots.begin(), slots.end(), [](const LightSlot& a, const LightSlot& b) {
            const ObjectNodeLight* la = LightOf(a.light);
            const ObjectNodeLight* lb = LightOf(b.light);
            const int da = la && la->GetDirty() == 1;
            const int db = lb && lb->GetDirty() == 1;
            if (da != db)
                return da > db;
            const int fa = la ? la->GetFalloffMode() : 0;
            const int fb = lb ? lb->GetFalloffMode() : 0;
            if (fa != fb)
                return fa > fb;
            return (la ? la->GetInfluence() : 0.0f) > (lb ? lb->GetInfluence() : 0.0f);
        });
    }
    if (rebuilt || assignment.instant)
        AdvanceFades(slots, true);
}

void LightManagerDefault::LightNode(Graphics::IRenderableNode* node)
{
    if (!node || !IsLitNodeType(node->GetNodeType()))
        return;
    NodeLightSet* set = node->GetLightSet();
    if (!set || set->frameStamp == m_frameCounter)
        return;
    set->frameStamp = m_frameCounter;
    const bool instant = m_instantCounter != set->instantStamp;
    const bool relight = instant || m_lightsChangedCounter != set->lightsChangedStamp;
    const bool alternate = (node->GetRenderFlags() & kFlagAlternateNode) != 0;
    Graphics::IBaseObject* owner = node->GetOwnerObject();
    const bool zoneLit = owner && (owner->GetFlags() & kFlagZoneLit) != 0;

    Assignment assignment;
    assignment.instant = instant;
    assignment.zoneA = node->GetZoneId();

    // Nodes are not given zone lists of their own, so the key light is never dimmed for one.
    set->keyTarget = 1.0f;
    if (instant)
        set->keyFactor = set->keyTarget;
    else
    {
        const float step = GetFrameTime() * kFadeRate;
        set->keyFactor += std::clamp(set->keyTarget - set->keyFactor, -step, step);
    }

    Math::Sphere sphere;
    if (node->GetWorldBoundingSphere(sphere))
    {
        assignment.position = sphere.GetCentre();
        assignment.radius = sphere.GetRadius();
    }
    else
    {
        float position[3] = {0.0f, 0.0f, 0.0f};
        node->GetPosition(position);
        assignment.position = Math::Vector4f(position[0], position[1], position[2], 1.0f);
    }
    assignment.position.w = 1.0f;

    Math::Vector4f keyColour = alternate ? m_keyColourAlternate : m_keyColour;
    Math::Vector4f keyDirection = m_keyDirection;
    if (!alternate)
    {
        AssignList(kListA, set->GetSlots(0), assignment);
        AssignList(kListB, set->GetSlots(1), assignment);
        AssignList(kListC, set->GetSlots(2), assignment);
        if (zoneLit && relight)
            AssignList(kListD, set->GetSlots(3), assignment);
    }
    else
    {
        AssignList(kListF, set->GetSlots(0), assignment);
        AssignList(kListE, set->GetSlots(1), assignment);
        AssignList(kListC, set->GetSlots(2), assignment);
        // On the lowest detail level an alternate node without a key colour of its own is lit by
        // the second linked light as if it were the key light.
        const std::vector<LightPointer>& linked = m_lists[kListE].lights;
        const ObjectNodeLight* second = linked.size() >= 2 ? LightOf(linked[1]) : nullptr;
        const auto* point = dynamic_cast<const GraphicsStructures::ObjectNodePointLight*>(second);
        if (m_detailLevel == 0 && point && keyColour.x == 0.0f && keyColour.y == 0.0f && keyColour.z == 0.0f)
        {
            Math::Vector4f lightPosition;
            point->GetPosition(lightPosition);
            const float dx = assignment.position.x - lightPosition.x;
            const float dy = assignment.position.y - lightPosition.y;
            const float dz = assignment.position.z - lightPosition.z;
            if (std::fabs(dx) <= 0.001f && std::fabs(dy) <= 0.001f && std::fabs(dz) <= 0.001f)
                keyDirection = Math::Vector4f(0.0f, 1.0f, 0.0f, 0.0f);
            else
                keyDirection = Normalised3(dx, dy, dz);
            point->GetEffectiveColour(keyColour);
        }
    }
    set->SetKeyLight(keyDirection, Scaled3(keyColour, set->keyFactor));
    set->lightsChangedStamp = m_lightsChangedCounter;
    set->instantStamp = m_instantCounter;
    set->Invalidate();
}

void LightManagerDefault::RefreshLists(const Math::Vector4f& position, float radius, NodeLightSet& set, uint32_t mask)
{
    Assignment assignment;
    assignment.position = position;
    assignment.position.w = 1.0f;
    assignment.radius = radius;
    assignment.controlFades = false;
    struct Pick
    {
        uint32_t bit, list, slots;
    };
    static constexpr Pick kPicks[] = {{0x1, kListA, 0}, {0x2, kListD, 3},  {0x4, kListB, 1},
                                      {0x8, kListC, 2}, {0x10, kListE, 1}, {0x20, kListF, 0}};
    for (const Pick& pick : kPicks)
        if (mask & pick.bit)
            AssignList(pick.list, set.GetSlots(pick.slots), assignment);
    set.Invalidate();
}
}
