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
#include "graphics/scene/ObjectViews.h"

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
// From A to F this gives 2, 3, 1, 1, 3 and 2 lights. E and F, which serve alternate nodes, have
// the same maxima as B and A, whose slot groups they use.
constexpr uint8_t kMaximaHigh[LightManagerDefault::kListCount] = {2, 3, 1, 1, 3, 2};
// Change of a node's key light factor per second, used by LightNode.
constexpr float kFadeRate = 4.0f;
constexpr float kDimKeyFactor = 0.1f;

bool IsLitNodeType(uint32_t type)
{
    return type == Graphics::IRenderableNode::kTypeMesh || type == Graphics::IRenderableNode::kTypeTerrain ||
           type == Graphics::IRenderableNode::kTypeCloth;
}

// Unit vector with w = 0, so (3, 0, 4) gives (0.6, 0, 0.8, 0). Vectors of length 0.001 or less
// give the X axis instead of a division by almost zero.
Math::Vector4f Normalised3(float x, float y, float z)
{
    const float lengthSquared = x * x + y * y + z * z;
    if (lengthSquared <= 1e-6f)
        return Math::Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    const float scale = 1.0f / std::sqrt(lengthSquared);
    return Math::Vector4f(x * scale, y * scale, z * scale, 0.0f);
}

// Scales the colour but passes w through, so fading the key light leaves its fourth component
// alone.
Math::Vector4f Scaled3(const Math::Vector4f& colour, float factor)
{
    return Math::Vector4f(colour.x * factor, colour.y * factor, colour.z * factor, colour.w);
}
}

LightManagerDefault::LightManagerDefault(Graphics::ISceneInstance* scene, int32_t detailLevel)
    : ISceneSubManager(kLight, scene)
{
    // A negative detail level means that the global graphics setting decides.
    ApplyDetailLevel(detailLevel >= 0 ? detailLevel : GetGraphicsDetailLevel());
    m_keyDirection = Normalised3(0.0f, 0.0f, -1.0f);
}

LightManagerDefault::~LightManagerDefault()
{
    for (LightList& list : m_lists)
    {
        for (LightPointer& pointer : list.lights)
        {
            // Forget comes before the pointer is dropped because node slots may hold the same
            // reference and outlive the manager; they then find no light instead of a stale
            // pointer.
            if (LightReference* reference = pointer.Get())
                reference->Forget();
            pointer.Reset();
        }
    }
}

// Sets only the limits. Slots already filled are brought into line by the next AssignList for
// their node, where lights that are no longer chosen fade out.
void LightManagerDefault::ApplyDetailLevel(int32_t level)
{
    m_detailLevel = level;
    for (uint32_t i = 0; i < kListCount; ++i)
        m_lists[i].maximum = level <= 0 ? kMaximaLow[i] : kMaximaHigh[i];
}

// A fixed time of zero or more overrides the measured one; a fixed 0 holds every fade where it is.
// Without a graphics service the time is 0 too.
float LightManagerDefault::GetFrameTime() const
{
    if (m_fixedFrameTime >= 0.0f)
        return m_fixedFrameTime;
    const auto* graphics = dynamic_cast<const Ydrin::GraphicsInternal*>(Ydrin::GetAppServices().graphics);
    return graphics ? graphics->GetLastFrameTime() : 0.0f;
}

// Neither argument is checked: list must be below kListCount and index below the size of that
// list.
GraphicsStructures::ObjectNodeLight* LightManagerDefault::GetLight(uint32_t list, size_t index) const
{
    return LightOf(m_lists[list].lights[index]);
}

void LightManagerDefault::Update()
{
    // LightNode compares this counter with the stamp in a node's light set, so a node is assigned
    // at most once between two updates.
    m_frameCounter = AdvanceSkippingMinusOne(m_frameCounter);
    Math::Vector4f direction;
    // When the zone gives no direction the last one stays, and StartFrame goes on using it.
    if (ZoneDirection(direction))
        m_zoneDirection = direction;
}

// False, with direction untouched, unless the provider takes the key light from the zone and the
// scene has an enabled zone.
bool LightManagerDefault::ZoneDirection(Math::Vector4f& direction) const
{
    const Graphics::ISceneInstance* scene = GetScene();
    const Graphics::IEnvironmentProvider* provider = scene ? scene->GetEnvironmentProvider() : nullptr;
    if (!provider || provider->GetKeyLightMode() != Graphics::IEnvironmentProvider::kKeyLightFromZone)
        return false;
    const Graphics::EnvironmentZone* zone = scene->GetEnvironmentZone();
    if (!zone || !zone->enabled)
        return false;
    const Math::Vector4f& v = zone->vector;
    // The w component tells a position from a direction. With the vector (0, 0, 10, 1) and the
    // reference point at the origin, the result is (0, 0, -1, 0). Any other w passes the vector on
    // as it is, without normalising it.
    if (v.w == 1.0f)
    {
        // A light position: it shines from there towards the scene's reference point.
        const Math::Vector4f reference = scene->GetReferencePoint();
        direction = Normalised3(reference.x - v.x, reference.y - v.y, reference.z - v.z);
    }
    else
    {
        direction = v;
    }
    return true;
}

// Settles the key light that LightNode hands to nodes, so it has to run before the frame's nodes
// are lit. The zone direction comes from the last Update, not from a fresh look at the zone.
void LightManagerDefault::StartFrame(Graphics::ISceneInstance* scene, ICameraInternal* /*camera*/)
{
    const Graphics::IEnvironmentProvider* provider = scene ? scene->GetEnvironmentProvider() : nullptr;
    const int32_t mode = provider ? provider->GetKeyLightMode() : Graphics::IEnvironmentProvider::kKeyLightNone;
    const Math::Vector4f black(0.0f, 0.0f, 0.0f, 1.0f);
    if (mode == Graphics::IEnvironmentProvider::kKeyLightProvided)
    {
        Graphics::MainLight light;
        provider->GetKeyLight(light);
        m_keyDirection = Math::Vector4f(light.direction.x, light.direction.y, light.direction.z, 1.0f);
        m_keyColour = light.colour;
        m_keyColourAlternate = light.secondColour;
        m_keyDim = light.flag;
    }
    else
    {
        // The zone's direction lights nothing by itself: the colours stay black.
        m_keyDirection = m_zoneDirection;
        m_keyDirection.w = 1.0f;
        m_keyColour = black;
        m_keyColourAlternate = black;
        m_keyDim = false;
    }
    // Only lists A and B have their average intensity brought up to date here.
    for (uint32_t list : {kListA, kListB})
        for (const LightPointer& pointer : m_lists[list].lights)
            if (ObjectNodeLight* node = LightOf(pointer))
                node->UpdateAverageIntensity();
}

// True with black colours means that there is a direction but no key light colour; false means
// there is neither, and the light is left unwritten.
bool LightManagerDefault::GetMainLight(Graphics::MainLight& light) const
{
    // Read from the provider itself: the area asks while it loads, before any frame started.
    const Graphics::ISceneInstance* scene = GetScene();
    const Graphics::IEnvironmentProvider* provider = scene ? scene->GetEnvironmentProvider() : nullptr;
    if (!provider)
        return false;
    if (provider->GetKeyLightMode() == Graphics::IEnvironmentProvider::kKeyLightProvided)
    {
        provider->GetKeyLight(light);
        return true;
    }
    Math::Vector4f direction;
    if (!ZoneDirection(direction))
        return false;
    light.direction = Math::Vector3f(direction.x, direction.y, direction.z);
    light.colour = Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    light.secondColour = light.colour;
    light.flag = false;
    return true;
}

// Point lights split four ways: a link value of 1 sends them to E or F, which alternate nodes use,
// any other value to B or A, and the blueprint flag picks the first of each pair. kListCount means
// that the light is not filed at all.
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
        // Adding an object twice must not file its lights twice, or one light could take two of a
        // node's candidate places.
        if (std::any_of(lights.begin(), lights.end(), [&](const LightPointer& p) { return LightOf(p) == light; }))
            continue;
        lights.emplace_back(new LightReference(light));
        // Lists A, E and F do not move the counter. They are reassigned on every LightNode pass
        // that uses them, whereas list D waits for a counter to move.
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
        // All lists are searched instead of asking ListOf, so the light is found even if its flags
        // would file it elsewhere by now.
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

// Moves the fades on by one frame and returns how many fade-outs ended, which is how many
// newcomers AssignList may fade in. With force, every fade ends at once whatever its timer says.
uint32_t LightManagerDefault::AdvanceFades(std::vector<LightSlot>& slots, bool force) const
{
    const float frameTime = GetFrameTime();
    uint32_t finished = 0;
    // Walking backwards lets a slot be erased without skipping the one after it.
    for (size_t i = slots.size(); i-- > 0;)
    {
        LightSlot& slot = slots[i];
        // Tested before the state, so that a slot that is fully on also goes when its light is
        // gone. Such slots are not counted as finished, as nothing was faded out.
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

// Ranks the list's lights by their influence on the node, then reconciles the node's slots with
// the best of them: held lights stay, dropped ones start fading out, and new ones enter where
// there is room. m_candidates is scratch space shared by all calls, so two calls must not overlap.
void LightManagerDefault::AssignList(uint32_t list, std::vector<LightSlot>& slots, const Assignment& assignment,
                                     bool withZones)
{
    const std::vector<int32_t>* zones = withZones ? assignment.zones : nullptr;
    const LightList& source = m_lists[list];
    // With no light filed there is nothing to fade towards, and the slots empty at once.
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
        float influence = 0.0f;
        // A light restricted to listed zones lights the node only when the node's list names it.
        // Lists from area data need not be sorted, so the whole list is searched.
        if (!zones || !light->GetRestriction() ||
            std::find(zones->begin(), zones->end(), light->GetIdWord()) != zones->end())
            influence =
                light->ComputeInfluence(assignment.position, assignment.radius, assignment.zoneA, assignment.zoneB);
        // An infinite or NaN influence becomes 0, which keeps the light from being chosen; a NaN
        // would also break the ordering that the sort below relies on.
        m_candidates.push_back({std::isfinite(influence) ? influence : 0.0f, i});
    }
    // Only the best few are used: a partial sort gives them in the order a full sort would, ties
    // going to the light filed first.
    const size_t wanted = std::min<size_t>(std::max<size_t>(source.maximum, 1), m_candidates.size());
    std::partial_sort(m_candidates.begin(), m_candidates.begin() + static_cast<std::ptrdiff_t>(wanted),
                      m_candidates.end(), [](const Candidate& a, const Candidate& b) {
                          return a.influence != b.influence ? a.influence > b.influence : a.index < b.index;
                      });
    // Lights without influence are never chosen, even when places are free: with a maximum of 3
    // and influences 0.9, 0.4 and 0, only two are usable.
    size_t usable = 0;
    while (usable < wanted && m_candidates[usable].influence > 0.0f)
        ++usable;

    const ObjectNodeLight* best = m_candidates.empty() ? nullptr : LightOf(source.lights[m_candidates[0].index]);
    // Only the strongest candidate is asked. If it is marked dirty, the node's slots are refilled
    // from scratch without fades. That is why at least one candidate is ranked above even when the
    // maximum is 0.
    const bool rebuilt = best && best->GetDirty() == 1;
    uint32_t finished = 0;
    if (rebuilt || assignment.instant)
        slots.clear();
    else if (assignment.controlFades)
        finished = AdvanceFades(slots, false);

    for (LightSlot& slot : slots)
        slot.mark = 0;
    // A maximum of 0, as for lists A and F on the low level, chooses nothing, so lights still held
    // from a higher level fade out.
    const size_t chosen = std::min<size_t>(usable, source.maximum);
    for (size_t c = 0; c < chosen; ++c)
    {
        const LightPointer& pointer = source.lights[m_candidates[c].index];
        ObjectNodeLight* light = LightOf(pointer);
        auto held = std::find_if(slots.begin(), slots.end(), [&](const LightSlot& s) { return LightOf(s.light) == light; });
        if (held != slots.end())
        {
            held->mark = 1;
            // A light chosen again while fading out turns round at the same brightness: a quarter
            // of the way through its fade-out, it resumes three quarters of the way through its
            // fade-in.
            if (held->state == LightSlot::kFadingOut)
            {
                held->state = LightSlot::kFadingIn;
                held->timer = NodeLightSet::kFadeSeconds - std::min(held->timer, NodeLightSet::kFadeSeconds);
            }
            continue;
        }
        // Fading-out lights still occupy their slots, so a newcomer waits for one to end. The loop
        // goes on instead of stopping because a later candidate may already hold a slot and needs
        // its mark, without which it would be faded out.
        if (slots.size() >= source.maximum)
            continue;
        LightSlot slot;
        slot.light = pointer;
        slot.light.DropReference();
        slot.mark = 1;
        // A newcomer fades in only when it takes over from a fade-out that ended in this call; one
        // that fills a free slot is on at once. With a maximum of 1 and a stronger light Y
        // replacing X, X fades out first while Y waits, then X's slot goes, finished is 1 and Y
        // starts fading in.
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
        // Unmarked slots hold lights that were not chosen this time. Those already fading out keep
        // their timer; resetting it on each pass would mean they never finished.
        if (slot.mark || slot.state == LightSlot::kFadingOut)
            continue;
        // A fade-in cut short is mirrored, so the light leaves from the brightness it had reached;
        // a light that was fully on starts its fade-out at 0.
        slot.timer = slot.state == LightSlot::kFadingIn
                         ? NodeLightSet::kFadeSeconds - std::min(slot.timer, NodeLightSet::kFadeSeconds)
                         : 0.0f;
        slot.state = LightSlot::kFadingOut;
    }
    if (slots.size() > 1)
    {
        // Dirty lights come first, then higher falloff modes, then greater influence. The sort is
        // stable, so equal lights keep their places from frame to frame.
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

// Null means that no zone list applies, in which case AssignList lets restricted lights through as
// well. A negative zone index counts as having no list.
const std::vector<int32_t>* LightManagerDefault::ZoneListOf(Graphics::IRenderableNode& node) const
{
    const Graphics::ISceneInstance* scene = GetScene();
    const Graphics::IEnvironmentProvider* provider = scene ? scene->GetEnvironmentProvider() : nullptr;
    return provider && node.GetZoneIndex() >= 0 ? provider->GetZoneList(node.GetZoneIndex()) : nullptr;
}

// Works out the node's position, zones and key light factor, then fills its slot groups list by
// list. Alternate nodes draw on F, E and C, other nodes on A, B, C and, when zone lit, D.
void LightManagerDefault::LightNode(Graphics::IRenderableNode* node)
{
    if (!node || !IsLitNodeType(node->GetNodeType()))
        return;
    NodeLightSet* set = node->GetLightSet();
    if (!set || set->frameStamp == m_frameCounter)
        return;
    set->frameStamp = m_frameCounter;
    // A stamp that differs from the manager's instant counter means that this pass must jump to
    // the final lighting: slots refill and the key factor is set without fading.
    const bool instant = m_instantCounter != set->instantStamp;
    const bool relight = instant || m_lightsChangedCounter != set->lightsChangedStamp;
    const bool alternate = (node->GetRenderFlags() & kFlagAlternateNode) != 0;
    Graphics::IBaseObject* owner = node->GetOwnerObject();
    const uint32_t ownerFlags = owner ? owner->GetFlags() : 0;
    const bool zoneLit = (ownerFlags & kFlagZoneLit) != 0;

    Assignment assignment;
    assignment.instant = instant;
    if (alternate || zoneLit)
        assignment.zones = ZoneListOf(*node);
    // Owner flags are 0 without an owner, so a set flag also proves that owner is not null.
    if (!alternate && (ownerFlags & kFlagZonePair) != 0)
        owner->GetPair(assignment.zoneA, assignment.zoneB);
    else
        assignment.zoneA = node->GetZoneId();

    // A dim key light stays dim for nodes whose zones do not take every zone's light.
    const std::vector<int32_t>* zones = assignment.zones;
    // An entry of -1 stands for every zone, and the test needs it to be the smallest: {3, -1, 7}
    // keeps the full factor, while {3, 7} or an empty list dims it to 0.1 when the key light is
    // dim.
    const bool everyZone = zones && !zones->empty() && *std::min_element(zones->begin(), zones->end()) == -1;
    set->keyTarget = m_keyDim && zones && !everyZone ? kDimKeyFactor : 1.0f;
    if (instant)
        set->keyFactor = set->keyTarget;
    else
    {
        // At 0.05 seconds a frame the step is 0.2, so a factor going from 1 to 0.1 passes 0.8,
        // 0.6, 0.4 and 0.2 and then lands exactly on 0.1. The clamp prevents overshooting and
        // needs a step that is not negative.
        const float step = GetFrameTime() * kFadeRate;
        set->keyFactor += std::clamp(set->keyTarget - set->keyFactor, -step, step);
    }

    Math::Sphere sphere;
    Graphics::IRenderable* ownerRenderable = set->positionFromOwner ? node->GetOwnerRenderable() : nullptr;
    if (ownerRenderable)
    {
        // Every node of such an object is lit at the object's own position.
        ownerRenderable->GetPosition(assignment.position);
    }
    else if (node->GetWorldBoundingSphere(sphere))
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
        AssignList(kListB, set->GetSlots(1), assignment, true);
        AssignList(kListC, set->GetSlots(2), assignment);
        // List D is reassigned only after an instant change or a change to the filed lights; in
        // between, group 3 keeps its slots.
        if (zoneLit && relight)
            AssignList(kListD, set->GetSlots(3), assignment);
    }
    else
    {
        AssignList(kListF, set->GetSlots(0), assignment);
        AssignList(kListE, set->GetSlots(1), assignment, true);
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
            // A node at the light itself has no direction from it, so a fixed Y axis is used.
            // Otherwise the vector runs from the light to the node.
            if (std::fabs(dx) <= 0.001f && std::fabs(dy) <= 0.001f && std::fabs(dz) <= 0.001f)
                keyDirection = Math::Vector4f(0.0f, 1.0f, 0.0f, 0.0f);
            else
                keyDirection = Normalised3(dx, dy, dz);
            point->GetEffectiveColour(keyColour);
        }
    }
    set->SetKeyLight(keyDirection, Scaled3(keyColour, set->keyFactor));
    // Both stamps are recorded only now, since instant and relight were worked out from their old
    // values.
    set->lightsChangedStamp = m_lightsChangedCounter;
    set->instantStamp = m_instantCounter;
    set->Invalidate();
}

// Reassigns the lists named in the mask for a given position, outside the per-frame pass; the
// set's stamps stay as they are, so LightNode still runs for the node.
void LightManagerDefault::RefreshLists(const Math::Vector4f& position, float radius, NodeLightSet& set, uint32_t mask)
{
    Assignment assignment;
    assignment.position = position;
    assignment.position.w = 1.0f;
    assignment.radius = radius;
    // No timer moves here, so extra calls in a frame cannot speed fades up. Nothing counts as
    // finished either, and a light that finds a free slot is on at once.
    assignment.controlFades = false;
    struct Pick
    {
        uint32_t bit, list, slots;
    };
    static constexpr Pick kPicks[] = {{0x1, kListA, 0}, {0x2, kListD, 3},  {0x4, kListB, 1},
                                      {0x8, kListC, 2}, {0x10, kListE, 1}, {0x20, kListF, 0}};
    // Mask 0x5 puts A into group 0 and B into group 1. A and F share group 0, B and E group 1, so
    // a mask naming both of a pair makes the later list replace the earlier one's choice.
    for (const Pick& pick : kPicks)
        if (mask & pick.bit)
            AssignList(pick.list, set.GetSlots(pick.slots), assignment);
    set.Invalidate();
}
}
