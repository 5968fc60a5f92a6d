#pragma once
// GraphicsStructures::ObjectNodeEmitterBlueprint: one particle emitter of a model as the model
// reader fills it: its flags and particle values, the age map that colours and sizes a particle
// over its life, its flipbook, the splat physics particles leave, the shapes it may spawn on, its
// spawn volume (owned here) and its mesh-particle model (owned here). When an object is built it
// chooses its emitter node class; the node copies the animatable values into its own live block
// and reads the rest from here while it runs.
//
// Read-only once finalised: emitters on several worker threads read it at once.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/SpawnVolume.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class IBaseObject;
class MaterialObjectInstance;
}

namespace GraphicsStructures
{
class ObjectNodeEmitter;

// One element of an age map: what a particle or splat looks like at a fraction of its life from 0
// (born) to 1 (dies). The inverse span is 1 / the distance from the previous element, made by
// Finalise; the scales are full sizes as read and half sizes once finalised.
struct AgeMapKey
{
    float percentLifeElapsed = 0.0f;
    float inverseSpan = 0.0f;
    Math::Vector4f color{1.0f, 1.0f, 1.0f, 1.0f};
    float xScale = 0.0f;
    float yScale = 0.0f;
};
using AgeMap = std::vector<AgeMapKey>;

// Gives each element its inverse span and halves its scales. Elements that do not increase have
// no finite inverse: they get 0, so sampling never blends by an infinite weight.
void PrepareAgeMap(AgeMap& map);

struct AgeMapSample
{
    Math::Vector4f color{0.0f, 0.0f, 0.0f, 0.0f};
    float xScale = 0.0f;
    float yScale = 0.0f;
};

// The finalised age map at the life fraction: blended between the element before and the first
// element past it by the inverse span, held at the first and last element outside them; colour
// (0, 0, 0, 0) and scales 0 for an empty map. The colour is then multiplied per component, the
// scales by their multiplier and the particle's size.
AgeMapSample SampleAgeMap(const AgeMap& map, float lifeFraction, const Math::Vector4f& colorMultiplier,
                          float xMultiplier, float yMultiplier, float size);

// The colour alone, for splats: (0, 0, 0, 0) for a map without elements, as the full sample.
Math::Vector4f SampleAgeMap(const AgeMap& map, float progress, const Math::Vector4f& multiplier);

// A contact-sheet (or volume) animation of a material.
struct FlipbookSettings
{
    // 0 none, 1 ContactSheet, 2 Volume.
    uint8_t flipbookType = 0;
    uint8_t flipbookRows = 1;
    uint8_t flipbookColumns = 1;
    bool randomStartFrame = false;
    float framesPerSecond = 0.0f;
    int32_t holdLastFrame = 0;

    // Model data may leave rows or columns out (0): a sheet always has one of each at least.
    uint32_t Rows() const { return flipbookRows ? flipbookRows : 1u; }
    uint32_t Columns() const { return flipbookColumns ? flipbookColumns : 1u; }
    uint32_t FrameCount() const { return Rows() * Columns(); }
    // (columns, rows, frames, 0): what the material's "mml_vContactSheetParams" takes.
    Math::Vector4f ContactSheetParameters() const;
    // Sets the parameter on the instance when there is a flipbook; false when nothing was set.
    bool ApplyTo(Graphics::MaterialObjectInstance* instance) const;
};

// A ground decal grid that a splat emitter lays where its physics particles hit.
struct SplatDescription
{
    bool splatEmitter = false;
    float width = 0.0f;
    float height = 0.0f;
    int32_t numSamplesW = 0;
    int32_t numSamplesH = 0;
    float orientationRangeRadians = 0.0f;
    float lifespan = 0.0f;
    FlipbookSettings flipbook;
    YDBase::YDString materialObject;
    AgeMap ageMap;
    Math::Vector4f ageMapColorMultiplier{1.0f, 1.0f, 1.0f, 1.0f};
};

// A physics shape kind the emitter spawns on.
struct EmitterAttachmentRecord
{
    // 1 AllShapes, 2 Node, 3 Shape, 4 ParentCrust.
    uint32_t type = 0;
    bool spawnOnSurface = false;
    bool useNormalForVelocity = false;
    YDBase::YDString name;
};

class ObjectNodeEmitterBlueprint : public ObjectNodeBlueprint
{
public:
    // First flag byte.
    static constexpr uint8_t kPhysicsEmitter = 0x01;
    static constexpr uint8_t kPhysicsObjectSpawn = 0x02;
    static constexpr uint8_t kBirthrateInParticlesPerMeter = 0x04;
    static constexpr uint8_t kParticlesAffectedByWind = 0x08;
    static constexpr uint8_t kParticlesFollowPath = 0x10;
    static constexpr uint8_t kLinkParticlesTogether = 0x20;
    static constexpr uint8_t kHasSpawnVolume = 0x40;
    static constexpr uint8_t kSpawnWithinVolume = 0x80;
    // Second flag byte.
    static constexpr uint8_t kInvertSpawnVolumeNormals = 0x01;
    static constexpr uint8_t kUpdateOnlyWhenVisible = 0x02;
    static constexpr uint8_t kEnableParticleCollisions = 0x04;
    static constexpr uint8_t kInheritVelocityInsteadOfPosition = 0x08;
    static constexpr uint8_t kUseVolumeNormalsForDirection = 0x10;
    static constexpr uint8_t kObjectSpaceAcceleration = 0x20;
    static constexpr uint8_t kHasTargetName = 0x40;
    static constexpr uint8_t kSpawnDirectionTracksTarget = 0x80;
    // Third flag byte.
    static constexpr uint8_t kKillParticleWhenTargetHit = 0x01;

    // The five emitter node classes, chosen by the physics, mesh-particle and linked settings.
    enum class NodeClass : uint8_t
    {
        kMeshParticles,
        kLinkedSprites,
        kSprites,
        kLinkedPhysicsSprites,
        kPhysicsSprites,
    };

    ObjectNodeEmitterBlueprint() = default;
    explicit ObjectNodeEmitterBlueprint(const YDBase::YDString& nodeName) : ObjectNodeBlueprint(nodeName) {}
    // The mesh-particle model goes back to the manager before it is deleted.
    ~ObjectNodeEmitterBlueprint() override;

    // ---- ObjectNodeBlueprint
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;
    // The emitter node of the class the flags choose, with its material, render data and (for
    // physics particles) its splats' material; registered with the object as drawn and as an
    // emitter.
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override;
    // Agrees with CreateNode.
    uint32_t GetNodeSize() const override;
    uint32_t GetTreeNodeSize(const Object* sourceObject) const override;
    // Points the emitter node at the object's emitter-target node named by the target name.
    void BindToObject(Object* object, ObjectNode* node) const override;
    bool UsesVariationTint() const override { return useVariationTint; }
    // The mesh-particle model's device resources, counted as category 4.
    void TallyMemory(Graphics::DeviceMemoryCollector& collector) const override;
    bool IsEmitter() const override { return true; }
    const ObjectNodeEmitterBlueprint* AsEmitterBlueprint() const override { return this; }

    // Once, after the reader filled the blueprint and its children: the age maps' spans, the
    // flags that contradict each other cleared, the mesh volume's normals.
    void Finalise();
    NodeClass GetNodeClass() const;
    // The node type number of the class chosen (6, 7 or 19).
    uint32_t GetNodeType() const;
    // A new instance of the particles' material with the flipbook's contact sheet set; null when
    // the material object cannot be had.
    std::unique_ptr<Graphics::MaterialObjectInstance> CreateMaterialInstance() const;
    // Appends every emitter node of the subtree, the node itself included, whose blueprint spawns
    // physics objects; depth first.
    static void CollectPhysicsSpawnEmitters(ObjectNode* node, std::vector<ObjectNode*>& list);

    // The spawn volume when the blueprint has one, else null.
    const SpawnVolume* GetSpawnVolume() const
    {
        return (flags[0] & kHasSpawnVolume) ? spawnVolume.get() : nullptr;
    }
    // Samples the spawn volume with the blueprint's three sampling flags; false without a volume.
    bool SampleSpawnVolume(Math::Vector4f& position, Math::Vector4f& normal) const
    {
        const SpawnVolume* volume = GetSpawnVolume();
        if (!volume)
            return false;
        volume->Sample(position, normal, (flags[0] & kSpawnWithinVolume) != 0,
                       (flags[1] & kInvertSpawnVolumeNormals) != 0, (flags[1] & kUseVolumeNormalsForDirection) != 0);
        return true;
    }
    // Replaces the volume (a later one stands in for an earlier one) and marks that there is one.
    void SetSpawnVolume(std::unique_ptr<SpawnVolume> volume);
    bool IsSplatEmitter() const { return splat.width > 0.0f; }
    const YDBase::YDString& GetMaterialObject() const { return materialObject; }
    Graphics::IBaseObject* GetMeshParticleModel() const { return meshParticleObject.get(); }
    // Owned from now on; made by the model reader through the manager.
    void SetMeshParticleModel(std::unique_ptr<Graphics::IBaseObject> model);
    // The resources the emitter needs beyond its node: the mesh-particle model.
    void VisitResources(ResourceVisitor& visitor) const
    {
        if (!meshParticleModel.IsEmpty())
            visitor.VisitResource(meshParticleModel);
    }

    uint8_t flags[3] = {0, 0, 0};
    YDBase::YDString materialObject;
    YDBase::YDString materialLibrary;
    int32_t orientationBehaviour = 0;
    int32_t particleInheritance = 0;
    int32_t emitterType = 255;
    float birthrate = 0.0f;
    float birthrateRange = 0.0f;
    float life = 0.0f;
    float lifeRange = 0.0f;
    float scaleRange = 0.0f;
    float initialSpeed = 0.0f;
    float initialSpeedRange = 0.0f;
    float acceleration = 0.0f;
    float gravityMultiplier = 0.0f;
    float initialRotation = 0.0f;
    float initialRotationRange = 0.0f;
    float initialRotationSpeed = 0.0f;
    float initialRotationSpeedRange = 0.0f;
    float rotationalAcceleration = 0.0f;
    Math::Vector4f worldAxisAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    // Radians (the model data gives degrees).
    float spawnSpreadX = 0.0f;
    float spawnSpreadY = 0.0f;
    float movementSpreadX = 0.0f;
    float movementSpreadY = 0.0f;
    float invMovementSpreadUpdateDelay = 0.0f;
    AgeMap ageMap;
    Math::Vector4f ageMapColorMultiplier{1.0f, 1.0f, 1.0f, 1.0f};
    float ageMapScaleXMultiplier = 1.0f;
    float ageMapScaleYMultiplier = 1.0f;
    std::unique_ptr<SpawnVolume> spawnVolume;
    FlipbookSettings flipbook;
    SplatDescription splat;
    std::vector<EmitterAttachmentRecord> attachments;
    float targetAttraction = 0.0f;
    float targetRadius = -1.0f;
    YDBase::YDString targetName;
    float bounciness = 0.0f;
    float friction = 0.0f;
    uint32_t uvDistributionSize = 0;
    bool ignoreDistortion = false;
    int32_t lod = 0;
    bool useVariationTint = false;
    Math::Vector4f meshParticleUpAxis{0.0f, 0.0f, 1.0f, 0.0f};
    Math::Vector4f meshParticleRollAxis{1.0f, 0.0f, 0.0f, 0.0f};
    YDBase::YDString userParamName;
    // The model's name, reported as the emitter's resource; the object made from it is below.
    YDBase::YDString meshParticleModel;

private:
    // The splats' material with their own flipbook's contact sheet, when the node lays splats.
    void CreateSplatMaterial(ObjectNodeEmitter& node) const;

    std::unique_ptr<Graphics::IBaseObject> meshParticleObject;
};
}
