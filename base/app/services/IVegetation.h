#pragma once
// The vegetation as area layouts use it: the tree library of an exterior area, the forests its
// chunks plant trees into, and the vegetation wind. The scene graph's vegetation installs its
// services over the defaults, which make none of them (an area without trees or wind).
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class IRenderableNode;
}
namespace Physics
{
class IPhysicsScene;
}

namespace GraphicsStructures
{
class SpeedTreeWind
{
public:
    virtual ~SpeedTreeWind() = default;
    // Reads the wind's settings from the GFF V4.0 resource of that name; false when it cannot.
    virtual bool Load(const YDBase::YDString& resourceName) = 0;
    virtual Math::Vector3f GetDirection() const = 0;
    virtual float GetStrength() const = 0;
};

// One tree of a forest, placed in world space.
class ITreeLibrary;

struct TreePlacement
{
    Math::Vector3f position;
    Math::Quaternion orientation;
    float scale = 0.0f;
    // 0 to 99, varying the trees of one model.
    int32_t randomValue = 0;
    Math::Vector4f colour{1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t flag = 0;
    // The physics scene that gets the tree's collision objects; null for none.
    Physics::IPhysicsScene* physics = nullptr;
    // The library whose models the tree's model index counts (each layout has its own); null:
    // the library made last.
    ITreeLibrary* library = nullptr;
};

// A forest as a layout plants it: the scene graph's forest (GraphicsStructures::SpeedTreeForest)
// behind the vegetation service.
class ITreeForest
{
public:
    virtual ~ITreeForest() = default;
    virtual void AddInstance(int32_t treeIndex, const TreePlacement& instance) = 0;
    virtual void SetFlag(bool on) = 0;
    virtual void RecomputeBounds() = 0;
    // The next culling chooses every tree's level of detail again, even with the camera still.
    virtual void MarkForRefresh() {}
    // The node a scene draws the forest through; null for a forest that draws nothing.
    virtual Graphics::IRenderableNode* GetRenderableNode() { return nullptr; }
};

// What a layout reads of a loaded tree model.
struct TreeModelInfo
{
    YDBase::YDString name;
    bool hasCollisionObjects = false;
};

// The tree library of an exterior area as its layout drives it: models are added by name, built
// once, then lit and advanced every frame. The scene graph's tree library implements it.
class ITreeLibrary
{
public:
    virtual ~ITreeLibrary() = default;
    virtual bool AcceptsTrees() const = 0;
    virtual void Advance(float frameSeconds) = 0;
    virtual void SetWindTime(double seconds) = 0;
    // The library's default wind, set up from a wind's direction and strength when there is one.
    virtual void SetDefaultWind(const Math::Vector3f& direction, float strength) = 0;
    virtual void AddTreeModel(const YDBase::YDString& name, float sizeA, float sizeB) = 0;
    virtual void Finish() = 0;
    // Null for an index the library does not hold. Models that failed to load are not held, so
    // the indices are those of the models that loaded, in the order they were added.
    virtual const TreeModelInfo* GetTreeModel(int32_t index) const = 0;
    // The trees' light: a direction with its weight, and a colour.
    virtual void SetLight(const Math::Vector3f& direction, float weight, const Math::Vector4f& colour) = 0;
};

class VegetationServices : public InstalledService<VegetationServices>
{
public:
    virtual ~VegetationServices() = default;
    virtual std::unique_ptr<ITreeLibrary> CreateTreeLibrary() { return nullptr; }
    virtual std::unique_ptr<ITreeForest> CreateForest(const YDBase::YDString& /*name*/, int32_t /*index*/)
    {
        return nullptr;
    }
    virtual std::unique_ptr<SpeedTreeWind> CreateWind(int32_t /*kind*/) { return nullptr; }
};
}
