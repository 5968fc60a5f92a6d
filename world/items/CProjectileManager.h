#pragma once
// CProjectileManager: the projectiles in flight. The game layer owns the one manager; it makes the
// projectiles, loads their models on the loading thread (ProjectileLoadTask, then
// ProjectileInitTask back on the update thread), steps them every frame and deletes them when they
// are done. A projectile destroyed while its model loads is deleted only when the load comes back,
// so that the loading thread never works on a deleted object.
//
// Update thread only, apart from the load task.

#include "base/objects/ObjectId.h"
#include "client/GameLayerServices.h"

#include <cstdint>
#include <vector>

class CProjectile;
class IPlacementArea;
class CScriptEvent;

class CProjectileManager : public Client::IProjectileManager
{
public:
    static constexpr int32_t LoadingGameMode = 9;

    CProjectileManager();
    ~CProjectileManager() override;
    CProjectileManager(const CProjectileManager&) = delete;
    CProjectileManager& operator=(const CProjectileManager&) = delete;

    // The live manager, or null (none made yet, or the game is shutting down).
    static CProjectileManager* GetInstance();

    virtual void DestroyProjectile(ObjectId id);
    virtual void DestroyAll();
    virtual void Update(float seconds);

    // A new projectile under a fresh id, for the caller to set up and hand to LoadProjectile.
    CProjectile* CreateProjectile();
    // Registers the projectile and loads its model: at once off the update thread or on a loading
    // screen, else on the loading thread. Null does nothing.
    void LoadProjectile(CProjectile* projectile, IPlacementArea* area);
    // After the load: activates the projectile and picks its impact hook, or deletes it when it
    // was destroyed meanwhile.
    void FinishLoad(CProjectile* projectile, IPlacementArea* area);
    // Called by the init task on the update thread.
    void OnLoadFinished(CProjectile* projectile, IPlacementArea* area);
    // Destroys every projectile stuck in the object (its model and hooks are going away).
    void DestroyProjectilesStuckIn(ObjectId object);
    // The hook of the target's model that an attack of that result aims at.
    int32_t PickImpactHook(int32_t attackResult);

    // The engine generator on the manager's own state (hook choice, misses, stick depth).
    int32_t NextRandom();
    void SeedRandom(uint32_t seed) { m_randomState = seed; }

    // The world's ray and sweep queries; null: the game layer's.
    void SetWorldQuery(Client::IWorldQuery* query) { m_worldQuery = query; }
    // Inside Update, the one found as the walk began: the game layer's does not change while
    // projectiles step, and every step asks for it.
    Client::IWorldQuery* GetWorldQuery() const { return m_updating ? m_updateWorldQuery : FindWorldQuery(); }

    bool IsRegistered(ObjectId id) const;
    bool IsLoading(ObjectId id) const;
    // A projectile deleted other than through DestroyProjectile leaves the list here.
    void OnProjectileDeleted(const CProjectile& projectile);

    // --- the game layer's face ---
    ObjectId LaunchProjectile(const Client::ProjectileLaunch& launch) override;
    void SetProjectileImpactEvent(ObjectId projectile, const CScriptEvent& event) override;

private:
    // A registered projectile. Kept in id order, the order the projectiles are stepped in; a
    // projectile unlisted during Update leaves a null entry, swept out when the walk ends.
    struct Listed
    {
        ObjectId id;
        CProjectile* projectile;
    };

    static CProjectile* Find(ObjectId id);
    static bool IsLoadingScreen();
    std::vector<Listed>::iterator FindListed(ObjectId id);
    std::vector<Listed>::const_iterator FindListed(ObjectId id) const;
    void List(CProjectile& projectile);
    // Takes the id off the list; the projectile listed under it, or null.
    CProjectile* Unlist(ObjectId id);

    std::vector<int32_t> m_generalHooks;
    std::vector<int32_t> m_missHooks;
    std::vector<int32_t> m_grazeHooks;
    std::vector<Listed> m_listed;
    // While Update walks m_listed: the entry being stepped, and whether entries were nulled.
    bool m_updating = false;
    size_t m_cursor = 0;
    bool m_unlistedDuringUpdate = false;
    std::vector<ObjectId> m_pendingLoads;
    uint32_t m_randomState = 1;
    Client::IWorldQuery* m_worldQuery = nullptr;
    Client::IWorldQuery* m_updateWorldQuery = nullptr;

    Client::IWorldQuery* FindWorldQuery() const;
};
