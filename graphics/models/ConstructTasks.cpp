/*
 * Implements the Build step of the construction tasks. Each override hands one manager call to
 * ConstructTaskBuild, which sets up the pool and the flush lock around it and passes the pool on.
 * GetBuildPool makes the choice of pool for all of them.
 */
#include "graphics/models/ConstructTasks.h"

#include "base/memory/Allocation.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "base/threads/ScopedLock.h"
#include "graphics/models/GraphicsStructuresManager.h"

namespace GraphicsStructures
{
namespace
{
// Runs one build with the pool pushed and the deferred-release flush lock held, in that order
// around it: the manager's own lock is only taken inside, for the caches.
template <class Work>
std::unique_ptr<Graphics::IBaseObject> ConstructTaskBuild(int32_t pool, Work work)
{
    YDPrivate::ScopedPool pushed(pool);
    Multithreading::ScopedLock releases(Multithreading::DeferredReleaseQueue::Instance().GetFlushLock());
    // The result is made before the two guards are destroyed, so the lock is let go first and the
    // pool popped after it.
    return work(pool);
}
}

int32_t ConstructObjectTask::GetBuildPool() const
{
    // The first pool wins when the request names one; with PoolIdNone there, the task's own pool
    // is used.
    return GetPoolId(0) != YDPrivate::PoolIdNone ? GetPoolId(0) : Multithreading::Task::GetPoolId();
}

std::unique_ptr<Graphics::IBaseObject> ConstructObjectTask::Build()
{
    return ConstructTaskBuild(GetBuildPool(),
                              [this](int32_t pool) { return m_manager.CreateObjectNow(GetRequest(), pool); });
}

std::unique_ptr<Graphics::IBaseObject> ConstructLightmapForExistingModelTask::Build()
{
    return ConstructTaskBuild(GetBuildPool(),
                              [this](int32_t pool) -> std::unique_ptr<Graphics::IBaseObject>
                              {
                                  // The object is changed in place through the reference, so it
                                  // must outlive the task.
                                  m_manager.ApplyLightmaps(m_object, GetRequest(), pool);
                                  return nullptr;
                              });
}

std::unique_ptr<Graphics::IBaseObject> ConstructMergeObjectTask::Build()
{
    return ConstructTaskBuild(GetBuildPool(), [this](int32_t pool)
                              { return m_manager.CreateMergedObjectNow(m_parts, GetRequest(), pool); });
}

std::unique_ptr<Graphics::IBaseObject> ConstructMorphMergeObjectTask::Build()
{
    return ConstructTaskBuild(GetBuildPool(),
                              [this](int32_t pool)
                              {
                                  std::unique_ptr<Graphics::IBaseObject> object =
                                      m_manager.CreateMergedObjectNow(GetParts(), GetRequest(), pool);
                                  // The merge can give null, and the morph description or the
                                  // morph inside it can be null too; in the last two cases the
                                  // merged object is returned without a morph.
                                  if (object && m_morph && m_morph->morph)
                                      object->ApplyMorph(m_morph->morph, m_morph->value);
                                  return object;
                              });
}

std::unique_ptr<Graphics::IBaseObject> ConstructCrustObjectTask::Build()
{
    return ConstructTaskBuild(GetBuildPool(), [this](int32_t pool)
                              { return m_manager.CreateCrustObjectNow(GetRequest(), m_source, pool); });
}
}
