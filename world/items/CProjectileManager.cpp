/*
 * Owns the run of every listed projectile from launch to deletion. A launch sets up a projectile,
 * LoadProjectile lists it and loads its model at once or by a queued task, and both ways end in
 * FinishLoad, which activates or deletes it. Update then steps the list by index and destroys what
 * has finished. The list sorted by id, the ids of pending loads and the walk's cursor are shared
 * state: a pending projectile is neither stepped nor deleted until OnLoadFinished hands it back.
 */
#include "world/items/CProjectileManager.h"

#include "base/math/CrtRandom.h"
#include "base/threads/ThreadManager.h"
#include "client/CClientExoApp.h"
#include "script/data/CScriptEvent.h"
#include "world/core/CGameObject.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CProjectile.h"
#include "world/items/ProjectileCache.h"
#include "world/items/ProjectileTasks.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>

namespace
{
CProjectileManager* g_projectileManager = nullptr;
}

// PickImpactHook takes a random draw modulo the size of one of these lists, so none of them may be
// empty.
CProjectileManager::CProjectileManager()
    : m_generalHooks{1, 8, 9, 4, 10, 14, 11, 15, 18, 21}, m_missHooks{5}, m_grazeHooks{5, 6}
{
    g_projectileManager = this;
}

CProjectileManager::~CProjectileManager()
{
    // The projectiles go first, while the list still exists and GetInstance still returns this
    // manager.
    DestroyAll();
    if (g_projectileManager == this)
        g_projectileManager = nullptr;
}

CProjectileManager* CProjectileManager::GetInstance()
{
    return g_projectileManager;
}

CProjectile* CProjectileManager::Find(ObjectId id)
{
    return CProjectile::Find(id);
}

bool CProjectileManager::IsLoadingScreen()
{
    return WorldObjectServices::Get().GetGameMode() == LoadingGameMode;
}

// Gives the first entry whose id is not below the wanted one, so callers must check for the end
// and compare the id. When the id is absent, the result is where it has to be inserted to keep the
// order.
std::vector<CProjectileManager::Listed>::iterator CProjectileManager::FindListed(ObjectId id)
{
    return std::lower_bound(m_listed.begin(), m_listed.end(), id,
                            [](const Listed& entry, ObjectId wanted) { return entry.id < wanted; });
}

std::vector<CProjectileManager::Listed>::const_iterator CProjectileManager::FindListed(ObjectId id) const
{
    return std::lower_bound(m_listed.begin(), m_listed.end(), id,
                            [](const Listed& entry, ObjectId wanted) { return entry.id < wanted; });
}

bool CProjectileManager::IsRegistered(ObjectId id) const
{
    const auto found = FindListed(id);
    // An entry nulled during Update still carries its id, but no longer counts as registered.
    return found != m_listed.end() && found->id == id && found->projectile;
}

void CProjectileManager::List(CProjectile& projectile)
{
    const ObjectId id = projectile.GetId();
    const auto found = FindListed(id);
    if (found != m_listed.end() && found->id == id)
    {
        // The id may belong to an entry nulled earlier in this walk; refilling it keeps one entry
        // per id.
        found->projectile = &projectile;
        return;
    }
    // Fresh ids grow, so this is an append but for a reused id. An entry put before the one
    // being stepped waits for the next frame, one put after it is stepped in this one.
    const size_t at = static_cast<size_t>(found - m_listed.begin());
    m_listed.insert(found, {id, &projectile});
    // Keeps the cursor on the entry being stepped. With the cursor at 3, an insert at 1 moves that
    // entry to 4; without the increment the loop would go on to 4 and step the same projectile
    // twice.
    if (m_updating && at <= m_cursor)
        ++m_cursor;
}

CProjectile* CProjectileManager::Unlist(ObjectId id)
{
    const auto found = FindListed(id);
    if (found == m_listed.end() || found->id != id || !found->projectile)
        return nullptr;
    CProjectile* projectile = found->projectile;
    if (m_updating)
    {
        // Erasing here would shift the entries under Update's cursor, so the slot stays, id
        // included, and the binary search still works.
        found->projectile = nullptr;
        m_unlistedDuringUpdate = true;
    }
    else
        m_listed.erase(found);
    return projectile;
}

void CProjectileManager::OnProjectileDeleted(const CProjectile& projectile)
{
    const auto found = FindListed(projectile.GetId());
    // The pointer is compared too, so that deleting one projectile does not unlist another that
    // now holds the same id.
    if (found != m_listed.end() && found->projectile == &projectile)
        Unlist(projectile.GetId());
}

bool CProjectileManager::IsLoading(ObjectId id) const
{
    return std::find(m_pendingLoads.begin(), m_pendingLoads.end(), id) != m_pendingLoads.end();
}

Client::IWorldQuery* CProjectileManager::FindWorldQuery() const
{
    if (m_worldQuery)
        return m_worldQuery;
    const CClientExoApp* app = CClientExoApp::GetInstance();
    return app ? app->GetWorldQuery() : nullptr;
}

int32_t CProjectileManager::NextRandom()
{
    return YDBase::CrtRandom::Step(m_randomState);
}

CProjectile* CProjectileManager::CreateProjectile()
{
    auto* projectile = new CProjectile(InvalidObjectId);
    projectile->SetManager(this);
    return projectile;
}

void CProjectileManager::LoadProjectile(CProjectile* projectile, IPlacementArea* area)
{
    if (!projectile)
        return;
    List(*projectile);
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    if (!threads || !Multithreading::IsUpdateThread() || IsLoadingScreen())
    {
        projectile->LoadModel();
        FinishLoad(projectile, area);
        return;
    }
    // The row stays pinned until the load comes back, so the loading thread reads a live entry.
    m_pendingLoads.push_back(projectile->GetId());
    const ProjectileCache::ProjectileEntry* row = ProjectileCache::Get().Pin(projectile->GetKind());
    if (!threads->QueueTask(new ProjectileLoadTask(projectile, area, row)))
    {
        // Refused (no such queue kind): nothing runs it, so finish here.
        m_pendingLoads.pop_back();
        ProjectileCache::Get().Unpin(projectile->GetKind());
        projectile->LoadModel();
        FinishLoad(projectile, area);
    }
}

void CProjectileManager::OnLoadFinished(CProjectile* projectile, IPlacementArea* area)
{
    // The pending mark must go before FinishLoad: DestroyProjectile leaves a loading projectile
    // undeleted, so one without a model would remain.
    const auto pending = std::find(m_pendingLoads.begin(), m_pendingLoads.end(), projectile->GetId());
    if (pending != m_pendingLoads.end())
        m_pendingLoads.erase(pending);
    // Balances the pin from LoadProjectile, and comes before FinishLoad, which may delete the
    // projectile whose kind is read here.
    ProjectileCache::Get().Unpin(projectile->GetKind());
    FinishLoad(projectile, area);
}

void CProjectileManager::FinishLoad(CProjectile* projectile, IPlacementArea* area)
{
    if (!IsRegistered(projectile->GetId()))
    {
        // Destroyed while it loaded: it was left for this moment.
        delete projectile;
        return;
    }
    if (projectile->GetLifeState() == CProjectile::LifeFinished)
    {
        // No model could be had: activating it would bring it back to life without one.
        DestroyProjectile(projectile->GetId());
        return;
    }
    projectile->Activate(area);
    if (projectile->GetTarget() == InvalidObjectId)
        return;
    if (projectile->IsFromAbility() && projectile->GetAbilityImpactHook() != 0)
        projectile->SetImpactHook(projectile->GetAbilityImpactHook());
    else
        projectile->SetImpactHook(PickImpactHook(projectile->GetWeaponAttack().result));
}

// Result 3 gives hook 5, result 4 gives 5 or 6, and other results give one of the ten general
// hooks: a draw of 27 picks index 7, hook 15. A list of one returns without a draw, so a miss
// leaves the random state as it was.
int32_t CProjectileManager::PickImpactHook(int32_t attackResult)
{
    const std::vector<int32_t>& hooks =
        attackResult == 3 ? m_missHooks : (attackResult == 4 ? m_grazeHooks : m_generalHooks);
    if (hooks.size() == 1)
        return hooks.front();
    return hooks[static_cast<size_t>(NextRandom()) % hooks.size()];
}

void CProjectileManager::Update(float seconds)
{
    // A step may launch, destroy or delete projectiles; the walk goes by index so that it sees
    // the list as those calls leave it.
    std::vector<ObjectId> finished;
    m_updateWorldQuery = FindWorldQuery();
    m_updating = true;
    for (m_cursor = 0; m_cursor < m_listed.size(); ++m_cursor)
    {
        // A copy, because a step that launches a projectile can make the vector reallocate and
        // leave a reference dangling.
        const Listed entry = m_listed[m_cursor];
        if (!entry.projectile || (!m_pendingLoads.empty() && IsLoading(entry.id)))
            continue;
        CProjectile* projectile = entry.projectile;
        if (projectile->GetLifeState() != CProjectile::LifeCreated)
            projectile->Update(seconds);
        // A step that destroyed its own projectile leaves nothing to ask.
        if (m_listed[m_cursor].projectile == projectile && projectile->GetLifeState() == CProjectile::LifeFinished)
            finished.push_back(entry.id);
    }
    m_updating = false;
    if (m_unlistedDuringUpdate)
    {
        m_listed.erase(std::remove_if(m_listed.begin(), m_listed.end(), [](const Listed& entry) { return !entry.projectile; }),
                       m_listed.end());
        m_unlistedDuringUpdate = false;
    }
    // Runs after the walk has ended, so Unlist erases directly. A finished projectile that a later
    // step destroyed is no longer listed, and DestroyProjectile then falls back on Find.
    for (const ObjectId id : finished)
        DestroyProjectile(id);
}

// Unlisting comes first even for a loading projectile: FinishLoad takes the absence from the list
// as the order to delete it. A second call during the load changes nothing.
void CProjectileManager::DestroyProjectile(ObjectId id)
{
    CProjectile* projectile = Unlist(id);
    if (IsLoading(id))
        return;  // deleted when its load comes back
    delete (projectile ? projectile : Find(id));
}

void CProjectileManager::DestroyAll()
{
    // The ids are copied because DestroyProjectile changes m_listed. Projectiles still loading are
    // only unlisted here.
    std::vector<ObjectId> listed;
    listed.reserve(m_listed.size());
    for (const Listed& entry : m_listed)
        if (entry.projectile)
            listed.push_back(entry.id);
    for (const ObjectId id : listed)
        DestroyProjectile(id);
}

// Needs a real object id: GetStuckIn returns InvalidObjectId for a projectile that is not stuck,
// so that value would match all of those.
void CProjectileManager::DestroyProjectilesStuckIn(ObjectId object)
{
    std::vector<ObjectId> stuck;
    for (const Listed& entry : m_listed)
    {
        // A loading projectile is skipped, as the loading thread may be working on it.
        if (!entry.projectile || IsLoading(entry.id))
            continue;
        if (entry.projectile->GetStuckIn() == object)
            stuck.push_back(entry.id);
    }
    for (const ObjectId id : stuck)
        DestroyProjectile(id);
}

ObjectId CProjectileManager::LaunchProjectile(const Client::ProjectileLaunch& launch)
{
    if (launch.projectileType == 0)
        return InvalidObjectId;
    CProjectile* projectile = CreateProjectile();
    projectile->SetKind(launch.projectileType);
    projectile->SetStartPoint(launch.start);
    projectile->SetTargetPoint(launch.targetPosition);
    projectile->SetTarget(launch.targetId);
    projectile->SetFlightEffectKind(launch.value);
    projectile->SetHighArc(launch.flag);
    projectile->SetCreator(launch.ownerId);
    // A script's projectile flies as soon as it is active.
    projectile->ReleaseFromLauncher();
    // The id is read before the load, since a load done at once may fail and delete the
    // projectile. The returned id can therefore already name nothing.
    const ObjectId id = projectile->GetId();
    LoadProjectile(projectile, nullptr);
    return id;
}

// Stores a copy, so the caller keeps its own event. An id that is not registered is ignored,
// including that of a projectile destroyed while it loads.
void CProjectileManager::SetProjectileImpactEvent(ObjectId id, const CScriptEvent& event)
{
    // The loading thread never reads the impact event, so a pending projectile may take it too.
    if (CProjectile* projectile = IsRegistered(id) ? Find(id) : nullptr)
        projectile->SetCustomImpactEvent(std::make_unique<CScriptEvent>(event));
}
