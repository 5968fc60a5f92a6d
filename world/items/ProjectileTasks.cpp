/*
 * Splits a model load over two threads: the first task loads the model, then queues a second one
 * that reports to the projectile manager on the update thread. The projectile and area pointers
 * travel from one task to the other.
 */
#include "world/items/ProjectileTasks.h"

#include "base/threads/ThreadManager.h"
#include "world/items/CProjectile.h"
#include "world/items/CProjectileManager.h"

ProjectileLoadTask::ProjectileLoadTask(CProjectile* projectile, IPlacementArea* area,
                                       const ProjectileCache::ProjectileEntry* row)
    : Task(Multithreading::TaskKindStreaming), m_projectile(projectile), m_area(area), m_row(row)
{
}

Multithreading::TaskResult ProjectileLoadTask::Run(float)
{
    // Only the projectile's own model is touched here; the update thread leaves a projectile
    // alone while its load is pending.
    m_projectile->LoadModel(m_row);
    // Allocated on the heap because the task deletes itself at the end of its Run.
    auto* init = new ProjectileInitTask(m_projectile, m_area);
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    // Without a thread manager, or when the queue refuses the task, the second half runs at once
    // on this thread, so the projectile is not left pending. After this statement m_projectile may
    // already be deleted and must not be used.
    if (!threads || !threads->QueueTask(init))
        init->RunNow();
    delete this;
    return Multithreading::TaskResultSucceeded;
}

ProjectileInitTask::ProjectileInitTask(CProjectile* projectile, IPlacementArea* area)
    : Task(Multithreading::TaskKindUpdate), m_projectile(projectile), m_area(area)
{
}

Multithreading::TaskResult ProjectileInitTask::Run(float)
{
    if (CProjectileManager* manager = CProjectileManager::GetInstance())
        manager->OnLoadFinished(m_projectile, m_area);
    else
        delete m_projectile;  // the game is shutting down
    // No member may be touched after this.
    delete this;
    return Multithreading::TaskResultSucceeded;
}
