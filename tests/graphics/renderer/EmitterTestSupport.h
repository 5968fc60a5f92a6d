#pragma once
// What the emitter manager and occlusion emitter tests share: a sprite emitter that counts its
// updates (noting each in a recording driver's log when given one), records the contacts it is
// told of and whether the pools were open while it ran; an object holding such emitters; and a
// physics scene whose ground is flat at z 0 and which hands out scripted particle contacts.

#include "base/app/services/ISceneInstance.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"

#include <atomic>
#include <memory>
#include <vector>

namespace EmitterTest
{
struct Contact
{
    Physics::IPhysicsActor* actor;
    Math::Vector3f point;
};

class TestSpriteEmitter final : public GraphicsStructures::ObjectNodeEmitter
{
public:
    TestSpriteEmitter(GraphicsStructures::Object* owner, const GraphicsStructures::ObjectNodeEmitterBlueprint* blueprint,
                      QmTest::RecordingGraphicsDriver* log = nullptr)
        : ObjectNodeEmitter(owner, blueprint), m_log(log)
    {
    }

    void Update(bool, float) override
    {
        if (m_inside.fetch_add(1) != 0)
            overlapped = true;
        ++runs;
        const GraphicsStructures::ParticleVertexPool* pool = GraphicsStructures::GetCompactParticlePool();
        poolsOpen = pool && pool->IsMapped();
        splatPoolOpen = GetSplatSystem() && GetSplatSystem()->pool.IsLocked();
        if (m_log)
            m_log->Note("update");
        m_inside.fetch_sub(1);
    }
    void OnParticleContact(Physics::IPhysicsActor* actor, const Math::Vector3f& point, const Math::Vector3f&) override
    {
        contacts.push_back({actor, point});
    }
    void PrepareRenderResources() override {}
    void RegisterPhysicsParticles(Physics::IPhysicsScene*) override {}
    void UnregisterPhysicsParticles() override {}
    void SpawnParticle(const Math::Vector4f&, const Math::Vector4f&, const GraphicsStructures::EmitterStepContext&,
                       bool) override
    {
    }
    Graphics::MaterialObjectInstance* GetEmitterMaterial() override { return nullptr; }
    uint32_t GetParticleCapacity() const override { return 16; }
    uint32_t GetKind() const override { return kKindSpriteEmitter; }
    uint32_t GetNodeType() override { return kTypeSpriteEmitter; }
    void Render(Renderer::RenderContext&) override {}

    int runs = 0;
    bool overlapped = false;
    bool poolsOpen = false;
    bool splatPoolOpen = false;
    std::vector<Contact> contacts;

private:
    QmTest::RecordingGraphicsDriver* m_log;
    std::atomic<int> m_inside{0};
};

// An object with `count` emitters under its root, each of the blueprint `blueprints` gives for
// its index.
struct EmitterObject
{
    template <class Blueprints>
    EmitterObject(int count, Blueprints blueprints, QmTest::RecordingGraphicsDriver* log = nullptr)
        : object(std::make_unique<GraphicsStructures::Object>(u"Emitting", 0, 0, 0, true))
    {
        // A new root forgets the object's node lists: the emitters join them after it.
        auto root = std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr);
        rootNode = root.get();
        object->SetRootNode(std::move(root));
        for (int i = 0; i < count; ++i)
        {
            auto emitter = std::make_unique<TestSpriteEmitter>(object.get(), blueprints(i), log);
            emitters.push_back(emitter.get());
            object->AddEmitterNode(emitter.get());
            object->AddRenderableNode(emitter.get());
            rootNode->AddChild(std::move(emitter));
        }
    }
    std::unique_ptr<GraphicsStructures::Object> object;
    GraphicsStructures::ObjectNode* rootNode = nullptr;
    std::vector<TestSpriteEmitter*> emitters;
};

class TestActor final : public Physics::IPhysicsActor
{
public:
    TestActor(int32_t type, void* data) : m_type(type), m_data(data) {}
    int32_t GetType() const override { return m_type; }
    void* GetUserData() const override { return m_data; }

private:
    int32_t m_type;
    void* m_data;
};

class TestPhysicsScene final : public Physics::IPhysicsScene
{
public:
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t,
                        const std::vector<ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Math::Vector3f&, const Math::Vector3f&, uint32_t, std::vector<Physics::RayHit>&) override {}
    // Flat ground at z 0.
    bool SegmentClosest(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t,
                        Math::CollisionOutputParameter& hit) override
    {
        if (from.z < 0.0f || to.z > 0.0f)
            return false;
        hit.point = Math::Vector3f(from.x, from.y, 0.0f);
        return true;
    }
    void FetchParticleContacts(std::vector<Physics::ParticleContactReport>& out) override
    {
        ++fetches;
        out.insert(out.end(), reports.begin(), reports.end());
    }

    std::vector<Physics::ParticleContactReport> reports;
    int fetches = 0;
};

class PhysicsSceneInstance final : public Graphics::ISceneInstance
{
public:
    Physics::IPhysicsScene* GetPhysicsScene() override { return &physics; }
    TestPhysicsScene physics;
};
}
