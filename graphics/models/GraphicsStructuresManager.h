#pragma once
// GraphicsStructures::GraphicsStructuresManager: the model assets' one manager. It loads and caches
// object blueprints, meshes and morphs by name, builds renderable objects from them (at once on
// the update and the streaming thread, through a construction task from any other thread), keeps
// the registry of live objects, the dependency lists of "modelhierarchies.fdl", the light-sample
// pool and the shared debug batches.
//
// The caches never keep an asset alive: each entry is a weak pointer under a name, found while
// something else holds the asset, and erased by PurgeCaches once it is gone. Entries are filed
// under the asset's own name and under the normalised name it was asked for, so that a model
// whose stored name differs from its resource name is still found and not loaded again.
//
// It logs nothing: what cannot be found, read or built answers null or false.
//
// Lock order: the deferred-release queue's flush lock (held by a build for its whole length), then
// the manager's recursive lock (held only to scan or change a cache or the registry). The
// light-sample pool's lock is never taken with the manager's.

#include "base/app/services/IGraphicsStructures.h"
#include "base/threads/Mutex.h"
#include "graphics/models/LightSamplePool.h"
#include "graphics/models/ModelDependencyLists.h"
#include "resources/xml/XMLResourceRequest.h"

#include <functional>
#include <mutex>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Graphics
{
class Batch;
class GraphicsDriver;
}

namespace GraphicsStructures
{
class Mesh;
class Object;
class ObjectBlueprint;

using BlueprintReference = std::shared_ptr<ObjectBlueprint>;
using MeshReference = std::shared_ptr<Mesh>;

// What the readers give the manager; each issue that builds a reader fills its slot. An empty
// slot reads nothing.
struct ModelReaders
{
    // The blueprint of a model's XML form (the bytes of "<name>.mmh.xml"), physics included.
    std::function<BlueprintReference(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)> modelXml;
    // The blueprint of a ".mmh" resource, by its name.
    std::function<BlueprintReference(const YDBase::YDString& resourceName, Graphics::GraphicsDriver* driver)> model;
    // Reads the ".phy" resource of that name into the blueprint; nothing when it is missing.
    std::function<void(ObjectBlueprint& blueprint, const YDBase::YDString& resourceName)> physics;
    // A mesh from the bytes of its ".msh.xml" and of its ".msh" form.
    std::function<MeshReference(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)> meshXml;
    std::function<MeshReference(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)> mesh;
    // A morph from the bytes of its ".mor.xml" and of its ".mor" form.
    std::function<MorphReference(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)> morphXml;
    std::function<MorphReference(std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver)> morph;
};

// How the manager asks for a resource and waits for it: its bytes, held while the hold lives; null
// when it is missing or failed. The default asks the resource manager.
using ResourceFetch =
    std::function<std::unique_ptr<XMLParser2::IResourceHold>(const YDBase::YDString& name, uint32_t priority)>;

class GraphicsStructuresManager final : public Graphics::IGraphicsStructuresManager
{
public:
    // Model resources are read whole before a build goes on.
    static constexpr uint32_t kLoadPriority = 3;

    // Resources come through the fetch (the resource manager when none is given). The ".mmh",
    // ".msh.xml" and ".msh" readers are registered, and physics assets go to the physics manager; the other
    // slots come with their readers.
    explicit GraphicsStructuresManager(ResourceFetch fetch = nullptr);
    ~GraphicsStructuresManager() override;
    GraphicsStructuresManager(const GraphicsStructuresManager&) = delete;
    GraphicsStructuresManager& operator=(const GraphicsStructuresManager&) = delete;

    // Set once, before the first load; replaces every slot.
    void SetReaders(ModelReaders readers) { m_readers = std::move(readers); }

    // ---- Graphics::IGraphicsStructuresManager
    std::unique_ptr<Graphics::IBaseObject> CreateObject(const YDBase::YDString& modelName,
                                                        const YDBase::YDString& objectName) override;
    std::unique_ptr<Graphics::IBaseObject> CreateObjectFromRequest(const ObjectConstructionRequest& request) override;
    std::unique_ptr<Graphics::IBaseObject> CreateObjectNow(const ObjectConstructionRequest& request,
                                                           int32_t poolId) override;
    std::unique_ptr<Graphics::IBaseObject> CreateMergedObject(const std::vector<YDBase::YDString>& parts,
                                                              const ObjectConstructionRequest& values) override;
    std::unique_ptr<Graphics::IBaseObject> CreateMergedObjectNow(const std::vector<YDBase::YDString>& parts,
                                                                 const ObjectConstructionRequest& values,
                                                                 int32_t poolId) override;
    std::unique_ptr<Graphics::IBaseObject> CreateCrustObject(const ObjectConstructionRequest& request,
                                                             Graphics::IBaseObject* source) override;
    std::unique_ptr<Graphics::IBaseObject> CreateCrustObjectNow(const ObjectConstructionRequest& request,
                                                                Graphics::IBaseObject* source,
                                                                int32_t poolId) override;
    std::unique_ptr<Graphics::IBaseObject> CreateMorphedObject(const YDBase::YDString& morphName,
                                                               const ObjectConstructionRequest& values) override;
    void ApplyLightmaps(Graphics::IBaseObject& object, const ObjectConstructionRequest& request,
                        int32_t poolId) override;
    void ReapplyRequest(Graphics::IBaseObject& object, const ObjectConstructionRequest& request) override;
    bool DestroyObject(Graphics::IBaseObject* object, Graphics::ISceneInstance* scene) override;
    void FlushUnused() override { PurgeCaches(); }
    void PurgeCaches() override;
    void ReleaseDeviceResources() override;
    Graphics::IBaseObject* CreatePolygonObject(const Math::Vector4f* points, uint32_t count,
                                               const Math::Vector4f& fillColour,
                                               const Math::Vector4f& lineColour) override;
    const std::vector<YDBase::YDString>* GetDependencyList(const YDBase::YDString& modelFileName) override
    {
        return GetDependencyLists().Find(modelFileName);
    }
    MorphReference GetMorph(const YDBase::YDString& name) override;
    // Through the object's own ApplyMorph; a morph new on the object is filed in the morph cache.
    bool ApplyMorph(Graphics::IBaseObject* object, const YDBase::YDString& name,
                    const MorphDescription* description) override;
    void* GetLightSample() override { return m_lightSamples.Get(); }
    MeshReference ReadMeshFile(const YDBase::YDString& resourceName) override;
    void ReleaseLightSample(void*& holder) override { m_lightSamples.Release(holder); }
    std::unique_ptr<ConstructionTask> CreateConstructObjectTask(std::shared_ptr<ConstructionBatch> batch,
                                                                const ObjectConstructionRequest& request,
                                                                int32_t firstPool, int32_t secondPool) override;
    std::unique_ptr<ConstructionTask> CreateLightmapTask(std::shared_ptr<ConstructionBatch> batch,
                                                         Graphics::IBaseObject& object,
                                                         const ObjectConstructionRequest& request, int32_t firstPool,
                                                         int32_t secondPool) override;
    std::unique_ptr<ConstructionTask> CreateMergeObjectTask(std::shared_ptr<ConstructionBatch> batch,
                                                            const std::vector<YDBase::YDString>& names,
                                                            std::shared_ptr<const MergeMorph> morph,
                                                            const ObjectConstructionRequest& values) override;

    // ---- The caches. Look-ups compare names ignoring the case of A to Z and hand out a counted
    // pointer; an add files a weak entry (null is not filed).
    BlueprintReference FindBlueprint(const YDBase::YDString& name);
    void AddBlueprint(const BlueprintReference& blueprint) { AddBlueprint(blueprint, YDBase::YDString()); }
    // Filed under the blueprint's name and, when it differs, under the name it was asked for.
    void AddBlueprint(const BlueprintReference& blueprint, const YDBase::YDString& requestName);
    // The blueprint of a model name (any case, with or without ".mmh"): its XML form when there is
    // one, else its ".mmh" form with the physics asset; filed in the cache.
    BlueprintReference LoadBlueprint(const YDBase::YDString& name);
    MeshReference FindMesh(const YDBase::YDString& name);
    MeshReference GetMesh(const YDBase::YDString& name);
    void AddMesh(const YDBase::YDString& name, const MeshReference& mesh);
    MeshReference LoadMesh(const YDBase::YDString& name);
    // Writes the mesh's chunks, read back from its device streams through the calling thread's
    // driver, as the file "<name>.msh.xml" in the folder, one group per chunk (named after the
    // chunk, or the name when it has none). False, with any earlier file kept, when the name is
    // not a plain file name, a stream cannot be read or the file cannot be written.
    bool ExportDriverMeshXML(const Mesh& mesh, const YDBase::YDString& folder, const YDBase::YDString& name);
    // Read without looking in or adding to the cache: the ".mor.xml" form when the name allows
    // one, else the ".mor" form. The driver makes the streams and material objects.
    MorphReference LoadMorph(const YDBase::YDString& name, Graphics::GraphicsDriver* driver);
    // LoadMorph with the calling thread's driver.
    MorphReference LoadMorphUncached(const YDBase::YDString& name);
    // The morph of ".mor" bytes (the hero's head as the character data keeps it), read with the
    // calling thread's driver; null for bytes that do not hold a whole morph.
    MorphReference ReadMorphFromBytes(std::span<const uint8_t> bytes);
    // The object's morph as ".mor.xml" text or ".mor" bytes for a platform code. A non-empty name
    // becomes the morph's name first. False without an object or morph, for an unnamed morph and
    // when a position stream cannot be read back; the output is then untouched.
    bool WriteMorphXML(Graphics::IBaseObject* object, const YDBase::YDString& name, std::string& out);
    bool WriteMorphGFF(Graphics::IBaseObject* object, const YDBase::YDString& name, uint32_t platform,
                       std::vector<uint8_t>& out);
    // WriteMorphXML as the file "<morph name>.mor.xml" in the folder, written beside it and renamed
    // over it. False, with any earlier file kept, when the name is not a plain file name.
    bool WriteMorphXMLFile(Graphics::IBaseObject* object, const YDBase::YDString& name, const YDBase::YDString& folder);
    // Files the morph under its own name (null is not filed).
    void AddMorph(const MorphReference& morph);
    // The morph's entry takes the name (a morph not filed yet is filed under it), so that a morph
    // the character creator renames with every description answers to the latest name.
    void FileMorphUnder(const MorphReference& morph, const YDBase::YDString& name);
    size_t GetBlueprintCacheSize();
    size_t GetMeshCacheSize();
    size_t GetMorphCacheSize();

    // The two shared position-only debug batches, made when first asked for; null without the
    // primitive set. ReleaseDeviceResources lets them go.
    Graphics::Batch* GetUnitSphereBatch();
    Graphics::Batch* GetUnitBoxBatch();
    const LightSamplePool& GetLightSamplePool() const { return m_lightSamples; }
    // "modelhierarchies.fdl", read when first asked for.
    const ModelDependencyLists& GetDependencyLists();

    // Lower-cased (A to Z) and cut before its first ".mmh": the name a model is cached under.
    static YDBase::YDString NormaliseModelName(const YDBase::YDString& name);

private:
    template <class Asset>
    struct CacheEntry
    {
        YDBase::YDString name;
        std::weak_ptr<Asset> asset;
    };
    // The entries in the order they were filed, and where each folded name's entries lie, in
    // that order: a look-up reads only the entries of its name's hash.
    template <class Asset>
    struct Cache
    {
        std::vector<CacheEntry<Asset>> entries;
        std::unordered_map<uint64_t, std::vector<uint32_t>> index;
    };

    template <class Asset>
    std::shared_ptr<Asset> FindIn(Cache<Asset>& cache, const YDBase::YDString& name);
    template <class Asset>
    void AddTo(Cache<Asset>& cache, const YDBase::YDString& name, const std::shared_ptr<Asset>& asset);
    template <class Asset>
    static void Purge(Cache<Asset>& cache);
    // The bytes of a resource, or null.
    std::unique_ptr<XMLParser2::IResourceHold> Fetch(const YDBase::YDString& name);
    BlueprintReference FindOrLoadBlueprint(const YDBase::YDString& normalisedName);
    // The mesh of that resource name on the object's single mesh node, with the object's
    // replaced-mesh flag; nothing for an empty name or an object of none or several mesh nodes.
    static void ReplaceSingleMesh(Object& object, const YDBase::YDString& meshName);
    // A build at once on the update and the streaming thread (the deferred-release flush lock
    // held); from any other thread the blocking path: its own task on the streaming thread,
    // waited for. Null when the threads stop before it ran.
    template <class Now, class MakeTask>
    std::unique_ptr<Graphics::IBaseObject> BuildFromAnyThread(Now now, MakeTask makeTask);
    std::unique_ptr<Graphics::IBaseObject> BuildOnStreamingThread(std::unique_ptr<ConstructionTask> task,
                                                                  const std::shared_ptr<ConstructionBatch>& done);

    ResourceFetch m_fetch;
    ModelReaders m_readers;
    ModelDependencyLists m_dependencyLists;
    std::once_flag m_dependencyListsRead;
    Cache<Morph> m_morphCache;
    Cache<Mesh> m_meshCache;
    Cache<ObjectBlueprint> m_blueprintCache;
    Multithreading::Mutex m_lock{true};
    LightSamplePool m_lightSamples;
    Graphics::Batch* m_unitSphereBatch = nullptr;
    Graphics::Batch* m_unitBoxBatch = nullptr;
};

// Whether builds may run at once on the calling thread: the update thread and the streaming thread.
bool CanBuildOnCallingThread();

// Makes the process-wide manager and installs it over the interface's defaults; the destroy
// uninstalls and deletes it. Before the one and after the other the defaults answer.
GraphicsStructuresManager* CreateGraphicsStructuresManager(ResourceFetch fetch = nullptr);
void DestroyGraphicsStructuresManager();
// The installed manager, or null.
GraphicsStructuresManager* GetModelAssetsManager();
}
