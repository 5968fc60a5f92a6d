#pragma once
// The description of a particle emitter node as the model library reads it from a model
// hierarchy: its keys, its spawn volume (owned here) and its splat. The library's reader fills the
// record and makes the emitter node from it; the node copies the animatable values into its own
// live block and reads the rest from here.
//
// Read-only once built: emitters on several worker threads read it at once.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/SpawnVolume.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace GraphicsStructures
{
// One key of an age map: the colour a particle or splat has at a progress from 0 (born) to 1
// (dies).
struct AgeMapKey
{
    float progress = 0.0f;
    Math::Vector4f colour{1.0f, 1.0f, 1.0f, 1.0f};
};
using AgeMap = std::vector<AgeMapKey>;

// The age map at the progress, times the multiplier: the keys' colours blended linearly between
// the two keys around the progress, held at the first and last key outside them. White times the
// multiplier for a map without keys.
Math::Vector4f SampleAgeMap(const AgeMap& map, float progress, const Math::Vector4f& multiplier);

// A ground decal grid that a splat emitter lays at each spawn.
struct SplatDescription
{
    float width = 0.0f;
    float height = 0.0f;
    int32_t numSamplesW = 0;
    int32_t numSamplesH = 0;
    float orientationRangeRadians = 0.0f;
    float lifespan = 0.0f;
    int32_t flipbookType = 0;
    int32_t flipbookRows = 1;
    int32_t flipbookColumns = 1;
    float framesPerSecond = 0.0f;
    bool randomStartFrame = false;
    bool holdLastFrame = false;
    YDBase::YDString materialObject;
    Math::Vector4f ageMapColorMultiplier{1.0f, 1.0f, 1.0f, 1.0f};
    AgeMap ageMap;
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

    bool IsEmitter() const override { return true; }
    const ObjectNodeEmitterBlueprint* AsEmitterBlueprint() const override { return this; }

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
    bool IsSplatEmitter() const { return splat.width > 0.0f; }
    // The resources the emitter needs beyond its node: the mesh-particle model.
    void VisitResources(ResourceVisitor& visitor) const
    {
        if (!meshParticleModel.IsEmpty())
            visitor.VisitResource(meshParticleModel);
    }

    uint8_t flags[2] = {0, 0};
    uint8_t killParticleWhenTargetHit = 0;
    int32_t emitterType = 255;
    int32_t lod = 0;
    bool ignoreDistortion = false;
    int32_t orientationBehaviour = 0;
    int32_t particleInheritance = 0;
    float birthrate = 0.0f;
    float birthrateRange = 0.0f;
    float life = 0.0f;
    float lifeRange = 0.0f;
    float initialSpeed = 0.0f;
    float initialSpeedRange = 0.0f;
    float acceleration = 0.0f;
    float gravityMultiplier = 0.0f;
    float initialRotationSpeed = 0.0f;
    float initialRotationSpeedRange = 0.0f;
    float rotationalAcceleration = 0.0f;
    float scaleRange = 0.0f;
    // In degrees, as the model data holds them; the node keeps radians.
    float spawnSpreadDegrees[2] = {0.0f, 0.0f};
    float movementSpreadDegrees[2] = {0.0f, 0.0f};
    float invMovementSpreadUpdateDelay = 0.0f;
    YDBase::YDString targetName;
    float targetAttraction = 0.0f;
    float targetRadius = 0.0f;
    Math::Vector4f ageMapColorMultiplier{0.0f, 0.0f, 0.0f, 0.0f};
    float ageMapScaleXMultiplier = 0.0f;
    float ageMapScaleYMultiplier = 0.0f;
    Math::Vector4f worldAxisAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f meshParticleRollAxis{1.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f meshParticleUpAxis{0.0f, 0.0f, 1.0f, 0.0f};
    float uvDistributionSize = 1.0f;
    YDBase::YDString materialObject;
    YDBase::YDString userParamName;
    YDBase::YDString meshParticleModel;
    std::unique_ptr<SpawnVolume> spawnVolume;
    SplatDescription splat;
};
}
