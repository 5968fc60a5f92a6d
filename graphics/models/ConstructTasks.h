#pragma once
// The construction tasks of the model assets: each runs one immediate build of the manager on the
// streaming thread (task kind 5), with its requester's memory pool pushed and the deferred-release
// queue's flush lock held for the whole build, so that no shared asset is deleted under it. The
// result and the batch's signal are the requester's only news; a failed build leaves a null
// result and still signals.

#include "base/app/services/IGraphicsStructures.h"

#include <memory>
#include <vector>

namespace GraphicsStructures
{
class GraphicsStructuresManager;

// One object of the request's model.
class ConstructObjectTask : public ConstructionTask
{
public:
    ConstructObjectTask(GraphicsStructuresManager& manager, std::shared_ptr<ConstructionBatch> batch,
                        const ObjectConstructionRequest& request, int32_t firstPool, int32_t secondPool)
        : ConstructionTask(std::move(batch), request, firstPool, secondPool), m_manager(manager)
    {
    }

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override;
    // The pool the build allocates from: the request's first one, else the requester's.
    int32_t GetBuildPool() const;
    GraphicsStructuresManager& m_manager;
};

// The request's lightmaps given to an object already built: the object stays its owner's, so the
// task's result is always null.
class ConstructLightmapForExistingModelTask final : public ConstructObjectTask
{
public:
    ConstructLightmapForExistingModelTask(GraphicsStructuresManager& manager, std::shared_ptr<ConstructionBatch> batch,
                                          Graphics::IBaseObject& object, const ObjectConstructionRequest& request,
                                          int32_t firstPool, int32_t secondPool)
        : ConstructObjectTask(manager, std::move(batch), request, firstPool, secondPool), m_object(object)
    {
    }
    Graphics::IBaseObject& GetObject() const { return m_object; }

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override;

private:
    Graphics::IBaseObject& m_object;
};

// One object merged from several models (a missing or empty name is left out).
class ConstructMergeObjectTask : public ConstructObjectTask
{
public:
    ConstructMergeObjectTask(GraphicsStructuresManager& manager, std::shared_ptr<ConstructionBatch> batch,
                             std::vector<YDBase::YDString> parts, const ObjectConstructionRequest& values,
                             int32_t firstPool, int32_t secondPool)
        : ConstructObjectTask(manager, std::move(batch), values, firstPool, secondPool), m_parts(std::move(parts))
    {
    }

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override;
    const std::vector<YDBase::YDString>& GetParts() const { return m_parts; }

private:
    std::vector<YDBase::YDString> m_parts;
};

// The merged object of the models wearing a morph: applied on the streaming thread within the
// build, so that the requester takes an object ready to show. A failed merge wears nothing.
class ConstructMorphMergeObjectTask final : public ConstructMergeObjectTask
{
public:
    ConstructMorphMergeObjectTask(GraphicsStructuresManager& manager, std::shared_ptr<ConstructionBatch> batch,
                                  std::vector<YDBase::YDString> parts, std::shared_ptr<const MergeMorph> morph,
                                  const ObjectConstructionRequest& values, int32_t firstPool, int32_t secondPool)
        : ConstructMergeObjectTask(manager, std::move(batch), std::move(parts), values, firstPool, secondPool),
          m_morph(std::move(morph))
    {
    }

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override;

private:
    std::shared_ptr<const MergeMorph> m_morph;
};

// The crust object of the request's model over a source object.
class ConstructCrustObjectTask final : public ConstructObjectTask
{
public:
    ConstructCrustObjectTask(GraphicsStructuresManager& manager, std::shared_ptr<ConstructionBatch> batch,
                             const ObjectConstructionRequest& request, Graphics::IBaseObject* source,
                             int32_t firstPool, int32_t secondPool)
        : ConstructObjectTask(manager, std::move(batch), request, firstPool, secondPool), m_source(source)
    {
    }

protected:
    std::unique_ptr<Graphics::IBaseObject> Build() override;

private:
    Graphics::IBaseObject* m_source;
};
}
