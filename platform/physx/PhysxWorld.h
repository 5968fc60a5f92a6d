#pragma once
// Inside the physics SDK layer only: the scene's Bullet world and its broad phase's pair cache,
// each keeping an index that Bullet's own classes find by a search over everything they hold.
// Releasing one body of N with Bullet's own walks every body and every overlapping pair of the
// world twice; with these it costs what the body's own pairs cost, so that a scene torn down
// body by body is torn down in linear time. What each removal leaves (the lists and their order)
// is what Bullet's own removal leaves.

#include <btBulletDynamicsCommon.h>

#include <unordered_map>
#include <vector>

// The pairs of each proxy beside Bullet's hashed pair cache.
class PhysxPairCache final : public btHashedOverlappingPairCache
{
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

private:
    void Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner);

    std::unordered_map<btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> m_partners;
};

// Bullet's discrete world with each moving body's place in the world's list of moving bodies,
// kept in the body's third user index (which nothing else of the layer uses).
class PhysxWorld final : public btDiscreteDynamicsWorld
{
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

private:
    void Placed(btRigidBody* body, int before);
};
