#pragma once
// GraphicsStructures::ObjectBlueprint: the loaded, shared description of one model, from which any
// number of renderable objects are built: its name, the meshes it names, its tree of node
// blueprints, its exported properties, its remote-material settings, its facial-animation actor
// and its box. The model readers fill the fields; the manager caches the blueprint (weakly) and
// hands it out as a std::shared_ptr, which every object built from it keeps.
//
// Read-only once its reader is done, except the count of unnamed objects, which builds on the
// update and the streaming thread raise together.

#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
}
namespace FacialAnimation
{
class FacialAnimationBlueprint;
}

namespace GraphicsStructures
{
class Mesh;
class Object;

class ObjectBlueprint : public Graphics::IMemoryFootprint, public std::enable_shared_from_this<ObjectBlueprint>
{
public:
    // Bone and export counts above this are refused: a model file cannot size tables past it.
    static constexpr uint32_t kMaxTableSize = 65535;
    // The object flag of objects that take a light-sample record from the manager when built.
    static constexpr uint32_t kLightSampleFlag = 0x100;

    ObjectBlueprint() = default;
    ObjectBlueprint(const ObjectBlueprint&) = delete;
    ObjectBlueprint& operator=(const ObjectBlueprint&) = delete;
    ~ObjectBlueprint() override;

    // Its own size, the names' characters and the node tree's figures (the meshes are shared and
    // not counted).
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& secondBytes) override;

    // ---- What the object reads (test doubles answer their own)
    virtual const YDBase::YDString& GetName() const { return name; }
    // The model box, as homogeneous corners.
    virtual Math::Vector4f GetBoxMinimum() const { return boundingBoxMin; }
    virtual Math::Vector4f GetBoxMaximum() const { return boundingBoxMax; }
    // The remote-material settings, which the object keeps as its decal record: tint, decal
    // name, fresnel falloff (first value), invert-fresnel flag (mode) and alpha (second value).
    virtual bool IsDecal() const { return useRemoteMaterial; }
    virtual Math::Vector4f GetDecalColour() const { return remoteMaterialTintColor; }
    virtual const YDBase::YDString& GetDecalTexture() const { return remoteMaterialDecalName; }
    virtual float GetDecalFirstValue() const { return remoteMaterialFresnelFalloff; }
    virtual float GetDecalSecondValue() const { return remoteMaterialAlpha; }
    virtual int32_t GetDecalMode() const { return remoteMaterialInvertFresnel ? 1 : 0; }
    virtual int32_t GetFaceResource() const { return 0; }
    // The seconds the emitters of a new object simulate ahead.
    virtual float GetWarmUp() const { return preSimulateTime; }
    // A new object of this model; null when it cannot be made. The caller owns it.
    virtual Object* CreateObject(const YDBase::YDString& objectName, int32_t userValue, int32_t simulationUserValue,
                                 uint32_t simulationFlags);
    // The node blueprint of that name (exact), breadth first; null for none.
    virtual const ObjectNodeBlueprint* FindNode(const YDBase::YDString& nodeName) const;

    // ---- Building
    // A new object with the further blueprints' parts merged in: null for a blueprint without
    // root node or with tables past kMaxTableSize. An empty name takes the model's name before
    // its first ".", numbered from the second unnamed object on. Further blueprints that are null
    // or have no root are left out, as is a part whose root does not match the object's.
    Object* CreateObject(const YDBase::YDString& objectName, int32_t userValue, int32_t simulationUserValue,
                         uint32_t simulationFlags, const std::vector<std::shared_ptr<ObjectBlueprint>>& further);
    // A crust object over the crust nodes of the source object: the node kinds that build over a
    // source make their nodes from its crust map. No parts, face player, light sample or rest pose.
    // Null under the same conditions as CreateObject, for a null source, and when the root makes
    // no node (a crust root over a source without a crust map).
    Object* CreateCrustObject(const YDBase::YDString& objectName, Object* source, int32_t userValue,
                              int32_t simulationUserValue, uint32_t simulationFlags);
    // Merges this part's nodes into the object's tree and widens the object's box by this one's;
    // false (nothing merged, the box unchanged) for a part that does not fit.
    bool MergeInto(Object& object) const;
    // Binds the model-level exports to the object's own properties; an entry bound before is
    // taken over. A property smaller than the value leaves the entry as it was.
    void BindExports(Object& object) const;
    // Whether a build may trust the tables' sizes.
    bool HasBuildableTables() const { return boneCount <= kMaxTableSize && exportCount <= kMaxTableSize; }
    // The name the next object built without one gets.
    YDBase::YDString TakeUnnamedName();

    // The readers write these directly.
    YDBase::YDString name;
    std::vector<YDBase::YDString> referencedMeshNames;
    // One per referenced name, in the same order; a name that gave no mesh leaves an empty entry,
    // so that the mesh indices of the node blueprints stay valid.
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::unique_ptr<ObjectNodeBlueprint> rootNode;
    Graphics::GraphicsDriver* driver = nullptr;
    YDBase::YDString fxActorName;
    // Owned by the facial-animation manager, which keeps it while the process runs.
    FacialAnimation::FacialAnimationBlueprint* facialAnimationBlueprint = nullptr;
    std::atomic<int32_t> unnamedInstanceCount{0};
    uint32_t boneCount = 0;
    bool sortExports = false;
    uint32_t exportCount = 0;
    std::vector<ExportRecord> exports;
    bool useRemoteMaterial = false;
    bool remoteMaterialInvertFresnel = false;
    float remoteMaterialFresnelFalloff = 1.0f;
    Math::Vector4f remoteMaterialTintColor{1.0f, 1.0f, 1.0f, 1.0f};
    YDBase::YDString remoteMaterialDecalName;
    float remoteMaterialAlpha = 0.0f;
    float preSimulateTime = 0.0f;
    // The root value of the model's physics asset, as its reader hands it over.
    float physicsAssetValue = 0.0f;
    Math::Vector4f boundingBoxMin{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f boundingBoxMax{0.0f, 0.0f, 0.0f, 0.0f};
};
}
