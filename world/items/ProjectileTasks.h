#pragma once
// The two halves of a projectile's model load: ProjectileLoadTask loads the model on the loading
// thread (task kind 5) and hands the projectile back through ProjectileInitTask, which finishes the
// load on the update thread (task kind 1). Each deletes itself when it has run.

#include "base/threads/Task.h"
#include "world/items/ProjectileCache.h"

class CProjectile;
class IPlacementArea;

class ProjectileLoadTask final : public Multithreading::Task
{
public:
    // `row` is the kind's pinned row, which stays while the load runs.
    ProjectileLoadTask(CProjectile* projectile, IPlacementArea* area, const ProjectileCache::ProjectileEntry* row);
    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    CProjectile* m_projectile;
    IPlacementArea* m_area;
    const ProjectileCache::ProjectileEntry* m_row;
};

class ProjectileInitTask final : public Multithreading::Task
{
public:
    ProjectileInitTask(CProjectile* projectile, IPlacementArea* area);
    Multithreading::TaskResult Run(float budgetSeconds) override;

private:
    CProjectile* m_projectile;
    IPlacementArea* m_area;
};
