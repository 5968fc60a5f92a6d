/*
 * Wraps Bullet's pair cache and discrete world so that removing a body or proxy goes straight to
 * its own entries. The cache notes each new pair under both of its proxies and drops both notes
 * when the pair goes; per-proxy cleaning and removal walk these notes. The world writes a moving
 * body's place into the body when it is added, and keeps it true when a removal moves another
 * body.
 */
#include "platform/physx/PhysxWorld.h"

#include <algorithm>

// ---- The pair cache

btBroadphasePair* PhysxPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1)
{
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    // An existing pair comes back as it is: only a new one is linked.
    if (pair && getNumOverlappingPairs() != before)
    {
        m_partners[proxy0].push_back(proxy1);
        m_partners[proxy1].push_back(proxy0);
    }
    return pair;
}

void* PhysxPairCache::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                            btDispatcher* dispatcher)
{
    const int before = getNumOverlappingPairs();
    void* data = btHashedOverlappingPairCache::removeOverlappingPair(proxy0, proxy1, dispatcher);
    // The count tells whether a pair really went: the returned user data may be null either way.
    if (getNumOverlappingPairs() != before)
    {
        Unlink(proxy0, proxy1);
        Unlink(proxy1, proxy0);
    }
    return data;
}

// The order of partners has no meaning, so the last one fills the gap. An emptied list is erased,
// so a missing entry means that the proxy has no pairs.
void PhysxPairCache::Unlink(btBroadphaseProxy* from, btBroadphaseProxy* partner)
{
    const auto found = m_partners.find(from);
    if (found == m_partners.end())
        return;
    std::vector<btBroadphaseProxy*>& partners = found->second;
    const auto at = std::find(partners.begin(), partners.end(), partner);
    if (at != partners.end())
    {
        *at = partners.back();
        partners.pop_back();
    }
    if (partners.empty())
        m_partners.erase(found);
}

void PhysxPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    const auto found = m_partners.find(proxy);
    if (found == m_partners.end())
        return;
    for (btBroadphaseProxy* partner : found->second)
        if (btBroadphasePair* pair = findPair(proxy, partner))
            cleanOverlappingPair(*pair, dispatcher);
}

void PhysxPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    // Bullet's own removal walks the pair array upward and fills each removed place with the
    // last pair: removing the proxy's pairs lowest place first leaves the array the same.
    for (;;)
    {
        // Looked up anew each round, because the removal below reaches Unlink, which changes this
        // list or erases the entry.
        const auto found = m_partners.find(proxy);
        if (found == m_partners.end())
            return;
        const btBroadphasePair* first = nullptr;
        for (btBroadphaseProxy* partner : found->second)
        {
            const btBroadphasePair* pair = findPair(proxy, partner);
            if (pair && (!first || pair < first))
                first = pair;
        }
        if (!first)
        {
            m_partners.erase(found);
            return;
        }
        removeOverlappingPair(first->m_pProxy0, first->m_pProxy1, dispatcher);
    }
}

// ---- The world

void PhysxWorld::Placed(btRigidBody* body, int before)
{
    // Bullet does not list a static body, so the size stays and no index is written.
    if (m_nonStaticRigidBodies.size() != before)
        body->setUserIndex3(m_nonStaticRigidBodies.size() - 1);
}

void PhysxWorld::addRigidBody(btRigidBody* body)
{
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body);
    Placed(body, before);
}

void PhysxWorld::addRigidBody(btRigidBody* body, int group, int mask)
{
    const int before = m_nonStaticRigidBodies.size();
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    Placed(body, before);
}

void PhysxWorld::removeRigidBody(btRigidBody* body)
{
    // The stored index is only a hint, used when that place really holds this body; otherwise the
    // list is searched.
    int index = body->getUserIndex3();
    if (index < 0 || index >= m_nonStaticRigidBodies.size() || m_nonStaticRigidBodies[index] != body)
        index = m_nonStaticRigidBodies.findLinearSearch(body);
    body->setUserIndex3(-1);
    // Bullet's own removal: the last body takes the removed one's place.
    if (index < m_nonStaticRigidBodies.size())
    {
        // With A, B, C, D and B removed, D moves from place 3 to place 1 and gets index 1.
        const int last = m_nonStaticRigidBodies.size() - 1;
        m_nonStaticRigidBodies.swap(index, last);
        m_nonStaticRigidBodies.pop_back();
        if (index < last)
            m_nonStaticRigidBodies[index]->setUserIndex3(index);
    }
    // Called on the base class by name: the discrete world's override would hand a rigid body back
    // to removeRigidBody.
    btCollisionWorld::removeCollisionObject(body);
}
