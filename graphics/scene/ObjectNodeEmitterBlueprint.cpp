/*
 * Turns one emitter's description into a live emitter node, and samples the age maps that give
 * particles and splats their colour and size. Finalise has to run before any sampling, because the
 * sampler relies on the inverse spans and halved scales it writes. One decision, GetNodeClass,
 * drives node creation, node size and node type, so a change there reaches all three. BindToObject
 * works later, on a node that already exists, and looks for its target from the object's root. The
 * mesh-particle model is owned here, and it is handed to the manager before it is replaced or
 * deleted.
 */
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"

#include "base/app/services/IBaseObject.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/math/VectorUA4f.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "graphics/scene/ObjectNodeEmitterMesh.h"
#include "graphics/scene/ObjectNodeEmitterSpriteLinked.h"

#include <algorithm>
#include <cmath>

namespace GraphicsStructures
{
namespace
{
const YDBase::YDString kEmitterContactSheetParameter(u"mml_vContactSheetParams");

// Two bytes for each UTF-16 unit, with no terminator counted: a name of 5 units adds 10.
uint32_t EmitterStringBytes(const YDBase::YDString& text)
{
    return 2u * text.Length();
}

template <class Node>
std::unique_ptr<ObjectNodeEmitter> MakeSpriteEmitterNode(Object* object, const ObjectNodeEmitterBlueprint* blueprint,
                                                         Graphics::GraphicsDriver* driver)
{
    // The concrete type is needed for the constructor only; the caller gets the base pointer. The
    // driver is set here so that it is in place before CreateNode asks the node for its render
    // data.
    auto node = std::make_unique<Node>(object, blueprint);
    node->SetRenderDriver(driver);
    return node;
}

bool IsEmitterNodeType(uint32_t kind)
{
    return kind == ObjectNode::kKindSpriteEmitter || kind == ObjectNode::kKindPhysicsSpriteEmitter ||
           kind == ObjectNode::kKindMeshEmitter || kind == ObjectNode::kKindEmitter;
}
}

// Run this once per map: the halving is done in place, so a second pass would turn a scale of 2
// into 0.5 instead of 1.
void PrepareAgeMap(AgeMap& map)
{
    for (size_t i = 0; i < map.size(); ++i)
    {
        AgeMapKey& element = map[i];
        element.inverseSpan = 0.0f;
        if (i > 0)
        {
            // Keys at 0.25 and 0.75 give a span of 0.5 and an inverse of 2. A tiny positive span
            // can still overflow to infinity when inverted, so the inverse is tested as well as
            // the span.
            const float span = element.percentLifeElapsed - map[i - 1].percentLifeElapsed;
            const float inverse = 1.0f / span;
            if (span > 0.0f && std::isfinite(inverse))
                element.inverseSpan = inverse;
        }
        element.xScale *= 0.5f;
        element.yScale *= 0.5f;
    }
}

AgeMapSample SampleAgeMap(const AgeMap& map, float lifeFraction, const Math::Vector4f& colorMultiplier,
                          float xMultiplier, float yMultiplier, float size)
{
    AgeMapSample sample;
    if (map.empty())
        return sample;
    // Finds the first key strictly past the fraction. With keys at 0, 0.5, 0.5 and 1, a fraction
    // of 0.5 stops at the last one, so the blend starts from the later of the two equal keys and
    // the map makes a hard step there. The negated comparison lets a NaN fraction run to the end,
    // where the last key is held.
    size_t found = 0;
    while (found < map.size() && !(map[found].percentLifeElapsed > lifeFraction))
        ++found;
    if (found == map.size() || found == 0)
    {
        const AgeMapKey& held = found == 0 ? map.front() : map.back();
        sample.color = held.color;
        sample.xScale = held.xScale;
        sample.yScale = held.yScale;
    }
    else
    {
        const AgeMapKey& before = map[found - 1];
        const AgeMapKey& after = map[found];
        // With keys at 0 and 0.5 the later inverse span is 2, so a fraction of 0.25 weighs both
        // keys by 0.5. An inverse span of 0 keeps the earlier key.
        float w = (lifeFraction - before.percentLifeElapsed) * after.inverseSpan;
        // clamp would pass a NaN through, so it is replaced first; a NaN key position can produce
        // one.
        w = std::isnan(w) ? 0.0f : std::clamp(w, 0.0f, 1.0f);
        sample.color = before.color * (1.0f - w) + after.color * w;
        sample.xScale = before.xScale * (1.0f - w) + after.xScale * w;
        sample.yScale = before.yScale * (1.0f - w) + after.yScale * w;
    }
    sample.color = Math::Vector4f(sample.color.x * colorMultiplier.x, sample.color.y * colorMultiplier.y,
                                  sample.color.z * colorMultiplier.z, sample.color.w * colorMultiplier.w);
    sample.xScale *= xMultiplier * size;
    sample.yScale *= yMultiplier * size;
    return sample;
}

Math::Vector4f SampleAgeMap(const AgeMap& map, float progress, const Math::Vector4f& multiplier)
{
    // The three factors of 1 leave the scales unused and reuse the same search and blend, so splat
    // and particle colours follow one rule.
    return SampleAgeMap(map, progress, multiplier, 1.0f, 1.0f, 1.0f).color;
}

Math::Vector4f FlipbookSettings::ContactSheetParameters() const
{
    // Columns come before rows: 4 columns by 2 rows gives (4, 2, 8, 0). Left-out counts of 0
    // arrive here as 1, so the frame count is at least 1.
    return Math::Vector4f(static_cast<float>(Columns()), static_cast<float>(Rows()), static_cast<float>(FrameCount()),
                          0.0f);
}

bool FlipbookSettings::ApplyTo(Graphics::MaterialObjectInstance* instance) const
{
    // Accepting null lets callers pass on the result of CreateInstance unchecked. Without a
    // flipbook the parameter is left as the material has it.
    if (!instance || flipbookType == 0)
        return false;
    Math::VectorUA4f value(ContactSheetParameters());
    instance->SetVector4fParameter(kEmitterContactSheetParameter, &value, false);
    return true;
}

ObjectNodeEmitterBlueprint::~ObjectNodeEmitterBlueprint()
{
    // The object was registered with the manager when it was made; it leaves the same way.
    if (meshParticleObject)
        GetGraphicsStructuresManager().DestroyObject(meshParticleObject.get(), nullptr);
}

void ObjectNodeEmitterBlueprint::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes)
{
    // Adds to the caller's totals and never resets them, so one pair of counters can run over many
    // blueprints. The base call adds its share to the same pair.
    systemBytes += static_cast<uint32_t>(sizeof(*this)) + EmitterStringBytes(materialObject) +
                   EmitterStringBytes(materialLibrary) + EmitterStringBytes(targetName);
    ObjectNodeBlueprint::GetMemoryFootprint(systemBytes, secondBytes);
}

std::unique_ptr<ObjectNode> ObjectNodeEmitterBlueprint::CreateNode(int32_t& counter, Object* object,
                                                                   Object* sourceObject,
                                                                   const ObjectBlueprint* objectBlueprint,
                                                                   Graphics::GraphicsDriver* driver) const
{
    std::unique_ptr<ObjectNodeEmitter> node;
    // Keep these cases in step with GetNodeSize, which reports the size of the class made here.
    switch (GetNodeClass())
    {
    case NodeClass::kSprites: node = MakeSpriteEmitterNode<ObjectNodeEmitterSprites>(object, this, driver); break;
    case NodeClass::kPhysicsSprites:
        node = MakeSpriteEmitterNode<ObjectNodeEmitterPhysicsSprites>(object, this, driver);
        break;
    case NodeClass::kLinkedSprites: node = MakeSpriteEmitterNode<ObjectNodeEmitterRibbon>(object, this, driver); break;
    case NodeClass::kLinkedPhysicsSprites:
        node = MakeSpriteEmitterNode<ObjectNodeEmitterPhysicsRibbon>(object, this, driver);
        break;
    case NodeClass::kMeshParticles: node = std::make_unique<ObjectNodeEmitterMesh>(object, this); break;
    default: return nullptr;
    }
    // The node took its parameters from this blueprint when it was made.
    node->GetParameters().birthAccumulator = 0.0f;
    if (ignoreDistortion)
    {
        // The flags are read back after setting, so the occlusion update runs only if they really
        // changed; it is given the old flags to compare with.
        const uint32_t before = node->GetRenderFlags();
        node->SetRenderFlags(before | ObjectNodeEmitter::kFlagIgnoreDistortion);
        if (node->GetRenderFlags() != before)
            node->UpdateOcclusionFlags(static_cast<int32_t>(before));
    }
    if (flags[0] & kPhysicsEmitter)
    {
        // A physics emitter's layout does not follow its material: the render data comes first.
        node->PrepareRenderResources();
        node->SetMaterialInstance(CreateMaterialInstance());
        CreateSplatMaterial(*node);
        node->CreateSplatGeometry(driver);
    }
    else
    {
        // The layout follows the material, so the render data comes after it. Only physics
        // particles hit anything to lay a splat on.
        node->SetMaterialInstance(CreateMaterialInstance());
        node->PrepareRenderResources();
        node->ReleaseSplatSystem();
    }
    // After the splat set: an export may drive the splats' colour.
    InitNode(object, *node);
    // The children are made before this node is registered. The object receives raw pointers only;
    // ownership passes to the caller with the returned node.
    CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
    if (object)
    {
        object->AddRenderableNode(node.get());
        object->AddEmitterNode(node.get());
        if (!attachments.empty())
            object->SetHasEmitterAttachments();
    }
    return node;
}

void ObjectNodeEmitterBlueprint::CreateSplatMaterial(ObjectNodeEmitter& node) const
{
    // Does nothing until the node has a splat system, so the call belongs after
    // PrepareRenderResources in the physics branch of CreateNode.
    if (!node.GetSplatSystem() || splat.materialObject.IsEmpty())
        return;
    std::unique_ptr<Graphics::MaterialObjectInstance> instance(
        Graphics::MaterialObjectManager::GetInstance().CreateInstance(splat.materialObject));
    splat.flipbook.ApplyTo(instance.get());
    node.SetSplatMaterial(std::move(instance));
}

uint32_t ObjectNodeEmitterBlueprint::GetNodeSize() const
{
    switch (GetNodeClass())
    {
    case NodeClass::kSprites: return static_cast<uint32_t>(sizeof(ObjectNodeEmitterSprites));
    case NodeClass::kPhysicsSprites: return static_cast<uint32_t>(sizeof(ObjectNodeEmitterPhysicsSprites));
    case NodeClass::kLinkedSprites: return static_cast<uint32_t>(sizeof(ObjectNodeEmitterRibbon));
    case NodeClass::kLinkedPhysicsSprites: return static_cast<uint32_t>(sizeof(ObjectNodeEmitterPhysicsRibbon));
    case NodeClass::kMeshParticles: return static_cast<uint32_t>(sizeof(ObjectNodeEmitterMesh));
    default: return 0;
    }
}

uint32_t ObjectNodeEmitterBlueprint::GetTreeNodeSize(const Object* sourceObject) const
{
    // Without a node, neither is the subtree below it made.
    return GetNodeSize() == 0 ? 0 : ObjectNodeBlueprint::GetTreeNodeSize(sourceObject);
}

void ObjectNodeEmitterBlueprint::BindToObject(Object* object, ObjectNode* node) const
{
    // Every early exit and failed lookup leaves the node's target as it was.
    if (!object || !node || !(flags[1] & kHasTargetName))
        return;
    auto* emitter = dynamic_cast<ObjectNodeEmitter*>(node);
    ObjectNode* root = object->GetRootNode();
    ObjectNode* target = root ? root->FindNode(targetName) : nullptr;
    // Only emitter targets draw particles: a mesh or bone of that name is no target.
    if (emitter && target && target->GetKind() == ObjectNode::kKindEmitterTarget)
        emitter->SetTargetNode(target);
}

void ObjectNodeEmitterBlueprint::TallyMemory(Graphics::DeviceMemoryCollector& collector) const
{
    // Only a model that is an Object with a root node has anything to walk; otherwise the
    // collector is untouched.
    auto* model = dynamic_cast<Object*>(meshParticleObject.get());
    ObjectNode* root = model ? model->GetRootNode() : nullptr;
    if (!root)
        return;
    // The category applies to this walk alone. Putting the old flags back keeps what the caller
    // tallies next under its own category.
    const uint32_t previous = collector.GetFlags();
    collector.SetFlags(4);
    root->TallyMemory(collector);
    collector.SetFlags(previous);
}

void ObjectNodeEmitterBlueprint::Finalise()
{
    PrepareAgeMap(ageMap);
    // The width decides here, not the splatEmitter field: with a width of 0 the splat map keeps
    // its full scales and zero inverse spans.
    if (IsSplatEmitter())
        PrepareAgeMap(splat.ageMap);
    // Without inheritance there is no velocity to take over, so the choice between velocity and
    // position is dropped.
    if (particleInheritance == kInheritNone)
        flags[1] &= static_cast<uint8_t>(~kInheritVelocityInsteadOfPosition);
    // Tracking needs a target, and BindToObject looks for one only when there is a target name.
    if ((flags[1] & kSpawnDirectionTracksTarget) && !(flags[1] & kHasTargetName))
        flags[1] &= static_cast<uint8_t>(~kSpawnDirectionTracksTarget);
    if (spawnVolume && spawnVolume->IsMeshVolume())
        static_cast<SpawnVolumeMesh&>(*spawnVolume).Finalise();
}

ObjectNodeEmitterBlueprint::NodeClass ObjectNodeEmitterBlueprint::GetNodeClass() const
{
    // Physics wins over a mesh model, and a mesh model wins over linking. Flags of 0x21 give
    // linked physics sprites even when a model is set; 0x20 with a model gives mesh particles. The
    // model object counts, not its name, so set it before asking for the class or size.
    const bool linked = (flags[0] & kLinkParticlesTogether) != 0;
    if (flags[0] & kPhysicsEmitter)
        return linked ? NodeClass::kLinkedPhysicsSprites : NodeClass::kPhysicsSprites;
    if (meshParticleObject)
        return NodeClass::kMeshParticles;
    return linked ? NodeClass::kLinkedSprites : NodeClass::kSprites;
}

uint32_t ObjectNodeEmitterBlueprint::GetNodeType() const
{
    // Linked and unlinked variants share one kind, so the kind alone cannot tell a ribbon from
    // separate sprites.
    switch (GetNodeClass())
    {
    case NodeClass::kMeshParticles: return ObjectNode::kKindMeshEmitter;
    case NodeClass::kLinkedPhysicsSprites:
    case NodeClass::kPhysicsSprites: return ObjectNode::kKindPhysicsSpriteEmitter;
    default: return ObjectNode::kKindSpriteEmitter;
    }
}

std::unique_ptr<Graphics::MaterialObjectInstance> ObjectNodeEmitterBlueprint::CreateMaterialInstance() const
{
    if (materialObject.IsEmpty())
        return nullptr;
    std::unique_ptr<Graphics::MaterialObjectInstance> instance(
        Graphics::MaterialObjectManager::GetInstance().CreateInstance(materialObject));
    flipbook.ApplyTo(instance.get());
    return instance;
}

void ObjectNodeEmitterBlueprint::CollectPhysicsSpawnEmitters(ObjectNode* node, std::vector<ObjectNode*>& list)
{
    if (!node)
        return;
    // The kind is a cheap first filter; the blueprint must still identify itself as an emitter
    // blueprint before its flags can be read.
    if (IsEmitterNodeType(node->GetKind()))
        if (const ObjectNodeBlueprint* blueprint = node->GetBlueprint())
            if (const ObjectNodeEmitterBlueprint* emitter = blueprint->AsEmitterBlueprint();
                emitter && (emitter->flags[0] & kPhysicsObjectSpawn))
                list.push_back(node);
    // Descends below nodes that did not match as well, since a spawning emitter may hang under any
    // kind of node. The list is appended to, never cleared.
    for (ObjectNode* child : node->GetChildren())
        CollectPhysicsSpawnEmitters(child, list);
}

void ObjectNodeEmitterBlueprint::SetSpawnVolume(std::unique_ptr<SpawnVolume> volume)
{
    // Pointer and flag change together because GetSpawnVolume trusts the flag. Passing null
    // removes the volume and clears bit 0x40, so 0xC1 becomes 0x81.
    spawnVolume = std::move(volume);
    if (spawnVolume)
        flags[0] |= kHasSpawnVolume;
    else
        flags[0] &= static_cast<uint8_t>(~kHasSpawnVolume);
}

void ObjectNodeEmitterBlueprint::SetMeshParticleModel(std::unique_ptr<Graphics::IBaseObject> model)
{
    // The old model must leave the manager while it still exists; the assignment below deletes it.
    // Passing null just drops the model, and GetNodeClass then falls back to sprites.
    if (meshParticleObject)
        GetGraphicsStructuresManager().DestroyObject(meshParticleObject.get(), nullptr);
    meshParticleObject = std::move(model);
}
}
