#pragma once
// A physics scene for emitter tests that records what particle emitters ask of it: every particle
// actor made (its radius, start, gravity factor, group, material and user data, the forces pushed
// and whether it was released), every material made and released, and contacts a test injects
// for the emitter manager to fetch. Actors move only where a test puts them.

#include "base/math/Matrix4x4f.h"
#include "world/IPhysicsScene.h"
#include "world/PhysicsActor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace ParticlePhysicsRecorder
{
class Actor final : public Physics::IPhysicsActor
{
public:
    float radius = 0.0f;
    Math::Vector3f start{0.0f, 0.0f, 0.0f};
    Math::Vector3f velocity{0.0f, 0.0f, 0.0f};
    float gravityFactor = 0.0f;
    int32_t group = -1;
    YDBase::YDString material;
    void* userData = nullptr;
    bool released = false;
    // Each force pushed and its mode.
    std::vector<std::pair<Math::Vector3f, int32_t>> forces;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};

    void GetPose(Math::Matrix4x4f& pose) const override { pose = Math::Matrix4x4f::FromTranslation(position); }
    void AddForce(const Math::Vector3f& force, int32_t mode) override { forces.emplace_back(force, mode); }
    int32_t GetType() const override { return kTypeParticle; }
    void* GetUserData() const override { return userData; }
    void SetParticleRadius(float r) override { radius = r; }
};

class Scene final : public Physics::IPhysicsScene
{
public:
    // Every actor ever made, released ones included (they stay for the test to look at).
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<YDBase::YDString> materialsMade;
    std::vector<YDBase::YDString> materialsReleased;
    // The values of the last material made: dynamic friction, static friction, restitution.
    float lastFriction[3] = {0.0f, 0.0f, 0.0f};
    std::vector<Physics::ParticleContactReport> contacts;
    int32_t foreignReleases = 0;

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

    using IPhysicsScene::CreateParticleActor;
    Physics::IPhysicsActor* CreateParticleActor(float radius, const Math::Vector3f& position,
                                                const Math::Vector3f& velocity, float gravityFactor, void* userData,
                                                int32_t group, const YDBase::YDString& material) override
    {
        auto actor = std::make_unique<Actor>();
        actor->radius = radius;
        actor->start = position;
        actor->position = position;
        actor->velocity = velocity;
        actor->gravityFactor = gravityFactor;
        actor->group = group;
        actor->material = material;
        actor->userData = userData;
        actors.push_back(std::move(actor));
        return actors.back().get();
    }
    void ReleaseActor(Physics::IPhysicsActor* actor) override
    {
        for (const auto& own : actors)
            if (own.get() == actor)
            {
                // A second release of one actor would be a double free in a real scene.
                EXPECT_FALSE(own->released) << "an actor released twice";
                own->released = true;
                return;
            }
        ++foreignReleases;
    }
    bool CreatePhysicsMaterial(const YDBase::YDString& name, float dynamicFriction, float staticFriction,
                               float restitution) override
    {
        materialsMade.push_back(name);
        lastFriction[0] = dynamicFriction;
        lastFriction[1] = staticFriction;
        lastFriction[2] = restitution;
        return true;
    }
    void ReleasePhysicsMaterial(const YDBase::YDString& name) override { materialsReleased.push_back(name); }
    void FetchParticleContacts(std::vector<Physics::ParticleContactReport>& out) override
    {
        out.insert(out.end(), contacts.begin(), contacts.end());
        contacts.clear();
    }

    size_t LiveActors() const
    {
        return static_cast<size_t>(std::count_if(actors.begin(), actors.end(), [](const auto& a) { return !a->released; }));
    }
    // Materials made and not released, by name.
    std::vector<YDBase::YDString> MaterialsLeft() const
    {
        std::vector<YDBase::YDString> left = materialsMade;
        for (const YDBase::YDString& gone : materialsReleased)
            if (auto found = std::find(left.begin(), left.end(), gone); found != left.end())
                left.erase(found);
        return left;
    }
};
}
