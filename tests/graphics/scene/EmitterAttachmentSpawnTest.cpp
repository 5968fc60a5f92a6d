// Emitters that spawn on the collision shapes of the object they are attached to: each shape takes
// its share of a step's births by weight, fractions carried to the next step; a surface point
// gives its normal as the spawn direction, and a shape sampled inside goes on with the last one;
// refused shapes get nothing. The sprite emitter and the mesh emitter share the one distribution.

#include "base/math/SharedRandom.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterMesh.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "world/PhysicsActor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace EmitterAttachmentSpawnTestLocal
{
using namespace GraphicsStructures;
using Math::Vector3f;
using Math::Vector4f;

// Shapes standing apart along x, shape i at x = 10 i: a point inside is the shape's centre, a
// point on it lies one unit above with the normal up, or, for an odd shape, one unit below with
// the normal down.
class ShapesActor final : public Physics::IPhysicsActor
{
public:
    uint32_t GetShapeCount() const override { return static_cast<uint32_t>(data.size()); }
    Physics::PhysicsShape* GetShape(uint32_t index) const override
    {
        return reinterpret_cast<Physics::PhysicsShape*>(static_cast<uintptr_t>(0x100 + index));
    }
    const Physics::ShapeSpawnData* GetShapeSpawnData(uint32_t index) const override { return &data[index]; }
    Vector3f GetRandomPointInShape(uint32_t index) const override { return Centre(index); }
    void GetRandomPointOnShape(uint32_t index, Vector3f& point, Vector3f& normal) const override
    {
        normal = Vector3f(0.0f, 0.0f, index % 2 == 0 ? 1.0f : -1.0f);
        point = Centre(index) + normal;
    }
    static Vector3f Centre(uint32_t index) { return {10.0f * static_cast<float>(index), 0.0f, 0.0f}; }
    static uint32_t ShapeAt(const Vector4f& p) { return static_cast<uint32_t>(p.x / 10.0f + 0.5f); }

    std::vector<Physics::ShapeSpawnData> data;
};

class StepSprites final : public ObjectNodeEmitterSprite<SpriteParticle>
{
public:
    using ObjectNodeEmitterSprite::ObjectNodeEmitterSprite;

protected:
    float GetFrameStep() const override { return 0.1f; }
    bool IsRenderingEnabled() const override { return true; }
};

class StepPebbles final : public ObjectNodeEmitterMesh
{
public:
    using ObjectNodeEmitterMesh::ObjectNodeEmitterMesh;

protected:
    float GetFrameStep() const override { return 0.1f; }
};

class NoModel final : public Graphics::IBaseObject
{
};

// 40 births a second at steps of 0.1 s: four a step; a life long enough that none dies.
std::unique_ptr<ObjectNodeEmitterBlueprint> Blueprint(bool mesh)
{
    SeedRandom(0);
    SpriteSpawnRandom().Seed(0);
    MeshSpawnRandom().Seed(0);
    auto blueprint = std::make_unique<ObjectNodeEmitterBlueprint>(YDBase::YDString(u"sparks"));
    blueprint->emitterType = 0;
    blueprint->birthrate = 40.0f;
    blueprint->life = 100.0f;
    blueprint->initialSpeed = 2.0f;
    blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 1.0f}};
    if (mesh)
        blueprint->SetMeshParticleModel(std::make_unique<NoModel>());
    blueprint->Finalise();
    return blueprint;
}

struct Births
{
    std::vector<uint32_t> perShape;
    std::vector<Vector4f> positions;
    std::vector<Vector4f> velocities;
    std::vector<float> ages;
};

template <class Emitter>
Births UpdateAndCount(Emitter& emitter, int updates)
{
    Births births;
    for (int i = 0; i < updates; ++i)
        emitter.Update(false, -1.0f);
    for (const auto& particle : emitter.GetParticles())
    {
        const uint32_t shape = ShapesActor::ShapeAt(particle.position);
        if (births.perShape.size() <= shape)
            births.perShape.resize(shape + 1);
        ++births.perShape[shape];
        births.positions.push_back(particle.position);
        births.velocities.push_back(particle.velocity);
        births.ages.push_back(particle.age);
    }
    return births;
}

TEST(EmitterAttachmentSpawn, EachShapeTakesItsShareByWeightAndRefusedShapesNone)
{
    for (const bool mesh : {false, true})
    {
        SCOPED_TRACE(mesh ? "mesh emitter" : "sprite emitter");
        auto blueprint = Blueprint(mesh);
        // Three quarters, none (refused) and one quarter of the births.
        ShapesActor actor;
        actor.data = {{true, 30.0f}, {false, 50.0f}, {true, 10.0f}};
        std::unique_ptr<ObjectNodeEmitter> emitter;
        if (mesh)
            emitter = std::make_unique<StepPebbles>(nullptr, blueprint.get());
        else
            emitter = std::make_unique<StepSprites>(nullptr, blueprint.get());
        ASSERT_TRUE(emitter->AddAttachmentShapes(actor, true, true));
        ASSERT_EQ(emitter->GetAttachments().size(), 2u);

        const Births births = mesh ? UpdateAndCount(static_cast<StepPebbles&>(*emitter), 10)
                                   : UpdateAndCount(static_cast<StepSprites&>(*emitter), 10);
        ASSERT_EQ(births.perShape.size(), 3u);
        // 30 and 10 of the 40: the light shape's share reaches a whole birth only past 1, so it
        // gives two every other step.
        EXPECT_NEAR(births.perShape[0], 30u, 1u);
        EXPECT_EQ(births.perShape[1], 0u) << "a shape that refuses spawning gets nothing";
        EXPECT_NEAR(births.perShape[2], 10u, 2u);
        for (size_t i = 0; i < births.positions.size(); ++i)
        {
            // Born on the surface, moving off it along the normal at the initial speed.
            EXPECT_NEAR(births.velocities[i].z, 2.0f, 1e-5f);
            EXPECT_NEAR(births.positions[i].z - 2.0f * births.ages[i], 1.0f, 1e-4f);
        }
    }
}

TEST(EmitterAttachmentSpawn, InsidePointsTakeTheLastSurfaceNormalOfTheStepOrNone)
{
    auto blueprint = Blueprint(false);
    // The surface of shape 1 (normal down), then the inside of shape 2; the first attachment is
    // inside too and comes before any normal of the step.
    ShapesActor inside;
    inside.data = {{true, 10.0f}};
    StepSprites emitter(nullptr, blueprint.get());
    ASSERT_TRUE(emitter.AddAttachmentShapes(inside, false, true));
    ShapesActor surface;
    surface.data = {{false, 0.0f}, {true, 10.0f}};
    ASSERT_TRUE(emitter.AddAttachmentShapes(surface, true, true));
    ShapesActor last;
    last.data = {{false, 0.0f}, {false, 0.0f}, {true, 10.0f}};
    ASSERT_TRUE(emitter.AddAttachmentShapes(last, false, true));

    const Births births = UpdateAndCount(emitter, 6);
    ASSERT_EQ(births.perShape.size(), 3u);
    EXPECT_GT(births.perShape[0], 0u);
    EXPECT_GT(births.perShape[1], 0u);
    EXPECT_GT(births.perShape[2], 0u);
    for (size_t i = 0; i < births.positions.size(); ++i)
    {
        const uint32_t shape = ShapesActor::ShapeAt(births.positions[i]);
        const float expected = shape == 0 ? 0.0f : -2.0f;
        EXPECT_NEAR(births.velocities[i].z, expected, 1e-5f) << "shape " << shape;
        EXPECT_NEAR(births.positions[i].z - expected * births.ages[i], shape == 1 ? -1.0f : 0.0f, 1e-4f);
    }
}

TEST(EmitterAttachmentSpawn, AttachmentsWithoutWeightSpawnNothing)
{
    auto blueprint = Blueprint(false);
    ShapesActor actor;
    actor.data = {{true, 0.0f}, {true, 0.0f}};
    StepSprites emitter(nullptr, blueprint.get());
    ASSERT_TRUE(emitter.AddAttachmentShapes(actor, true, false));
    EXPECT_TRUE(UpdateAndCount(emitter, 5).positions.empty());
    // Without attachments it spawns at itself again.
    emitter.ClearAttachmentShapes();
    EXPECT_FALSE(UpdateAndCount(emitter, 5).positions.empty());
}
}
