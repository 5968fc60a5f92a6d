/*
 * Loads models, meshes and morphs by name, files them in weak caches and builds scene objects from
 * them. A load asks for the XML form first and gives the fetched bytes to a reader from m_readers;
 * m_lock guards the caches, which keep no asset alive. Requests for model objects go through
 * BuildFromAnyThread, which runs the matching Now method directly or queues a task that does so on
 * the streaming thread and waits for it. The functions at the end own the process-wide instance
 * and install or withdraw its services.
 */
#include "graphics/models/GraphicsStructuresManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISceneInstance.h"
#include "base/app/services/ISystems.h"
#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/models/ConstructTasks.h"
#include "graphics/models/MeshBuilderGFF.h"
#include "graphics/models/MeshBuilderXML2.h"
#include "graphics/models/MeshXMLWriter.h"
#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "graphics/models/MorphBuilderXML.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/models/ModelAssetDependencies.h"
#include "graphics/scene/Mesh.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeMesh.h"
#include "graphics/scene/ObjectServices.h"
#include "graphics/scene/OutlineTriangulation.h"
#include "graphics/scene/Primitives.h"
#include "platform/win32/Trace.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/xml/XMLResourceRequest.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace GraphicsStructures
{
namespace
{
// These are lower case because names are lower-cased before an extension is looked for or
// appended. The XML extension is added after the binary one, as in "tree.mmh.xml".
constexpr char16_t kModelExtension[] = u".mmh";
constexpr char16_t kMeshExtension[] = u".msh";
constexpr char16_t kMorphExtension[] = u".mor";
constexpr char16_t kXmlExtension[] = u".xml";
constexpr char16_t kPhysicsExtension[] = u".phy";
constexpr char16_t kDependencyListName[] = u"modelhierarchies.fdl";
// A resource name is at most this long; a longer XML form is not asked for.
constexpr uint32_t kMaxResourceNameLength = 32;

// Both are owned by the create and destroy functions at the end of the file and are plain pointers
// without a lock, so neither function may run while another thread uses the manager.
GraphicsStructuresManager* g_modelAssets = nullptr;
ModelAssetDependencies* g_modelAssetDependencies = nullptr;

// Owns the resource handle, so the bytes handed to a reader last as long as the hold does.
class ManagerResourceHold final : public XMLParser2::IResourceHold
{
public:
    explicit ManagerResourceHold(YDResMan::ResourceHandle handle) : m_handle(std::move(handle)) {}
    const uint8_t* GetData() override { return m_handle.GetData(); }
    uint32_t GetSize() override { return m_handle.GetSize(); }

private:
    YDResMan::ResourceHandle m_handle;
};

std::unique_ptr<XMLParser2::IResourceHold> FetchFromResourceManager(const YDBase::YDString& name, uint32_t priority)
{
    // A file that is there but empty or unreadable is named in the log; a missing one is not.
    YDResMan::ResourceHandle handle = YDResMan::RequestContentAndWait(name, priority);
    // An empty resource and one without data both become null, so callers have a single failure to
    // test for.
    if (handle.IsEmpty() || !handle.GetData())
        return nullptr;
    return std::make_unique<ManagerResourceHold>(std::move(handle));
}

// The direct load of an animated model on the update thread reads no physics, in either form.
bool IsAnimatedModelLoad()
{
    // The thread test matters: while the flag is set, a build on the streaming thread still reads
    // its physics.
    return GetAnimatedModelLoadFlag() && Multithreading::IsUpdateThread();
}

std::span<const uint8_t> HeldBytes(XMLParser2::IResourceHold& hold)
{
    // The span only points into the hold. The hold must stay alive until the reader has returned,
    // which is why callers keep it in a local variable.
    return {hold.GetData(), hold.GetSize()};
}

// The hash of a name with A to Z folded, which cache look-ups compare ignoring that case.
uint64_t CacheNameHash(const YDBase::YDString& name)
{
    // FNV-1a over whole 16-bit characters: xor first, then multiply. "Tree" and "tree" give the
    // same hash and so share one bucket of the index; different names may share one too, so a
    // look-up still compares the names.
    uint64_t hash = 14695981039346656037ull;
    for (char16_t c : name)
    {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

// Lower-cased, and the extension appended when the name does not hold it anywhere.
YDBase::YDString ManagerResourceName(const YDBase::YDString& name, const char16_t* extension)
{
    // "Sword" with ".mmh" gives "sword.mmh", and "Sword.MMH" gives the same without a second
    // extension. Because the extension may stand anywhere, "sword.mmh.xml" comes back unchanged
    // too.
    YDBase::YDString lower = name.ToLower();
    if (lower.Find(extension) < 0)
        lower += extension;
    return lower;
}

bool IsValidResourceName(const YDBase::YDString& name)
{
    // The length includes the extensions, so callers test the full resource name and not the bare
    // one.
    if (name.IsEmpty() || name.Length() > kMaxResourceNameLength)
        return false;
    for (char16_t c : name)
    {
        // Only ASCII letters and digits and the few signs below pass; path separators and colons
        // are refused, so a name cannot lead into another folder.
        const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit && c != u' ' && c != u'(' && c != u')' && c != u'-' && c != u'_' && c != u'.')
            return false;
    }
    return true;
}

Graphics::GraphicsDriver* CallingThreadDriver()
{
    // The driver belongs to the calling thread, so it is asked for at each use and not kept in the
    // manager.
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

std::unique_ptr<Graphics::IBaseObject> AsBaseObject(Object* object)
{
    // Takes ownership of the raw object that a blueprint returned; null simply becomes an empty
    // pointer.
    return std::unique_ptr<Graphics::IBaseObject>(object);
}

Object* AsSceneObject(Graphics::IBaseObject* object)
{
    // Gives null both for a null argument and for an object of another class, so callers need one
    // test for the two.
    return dynamic_cast<Object*>(object);
}

// A file that is there but does not read: its name goes to the log, which a player shipping a
// damaged model or mesh reads to find it.
void LogRefusedFile(const YDBase::YDString& file)
{
    QM_LOG(Error, u"Models: \"%ls\" is refused: it is cut or damaged", file.c_str());
}

}

// Tells whether a build may run right here. The streaming thread has to be included: if it queued
// a task of its own kind and then waited, it could be waiting for itself. Without a thread manager
// only the update thread qualifies.
bool CanBuildOnCallingThread()
{
    const Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    return Multithreading::IsUpdateThread() ||
           (threads && threads->IsCallingThreadServing(Multithreading::TaskKindStreaming));
}

// Fills the table of readers that the load methods go through. An empty fetch falls back to the
// resource manager. The model readers capture `this`, since they call back into the fetch and the
// mesh cache, so the manager must stay at one address while they exist.
GraphicsStructuresManager::GraphicsStructuresManager(ResourceFetch fetch)
    : m_fetch(fetch ? std::move(fetch) : ResourceFetch(&FetchFromResourceManager))
{
    m_readers.meshXml = &ReadMeshXML;
    m_readers.mesh = [](std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver) -> MeshReference
    {
        // The builder is local to the call; the mesh reference it returns is what keeps the mesh
        // alive afterwards.
        MeshBuilderGFF builder(driver);
        return builder.Load(bytes) ? builder.GetMesh() : nullptr;
    };
    // The model's bytes come through the manager's own fetch, and its meshes through its cache.
    m_readers.model = [this](const YDBase::YDString& resourceName, Graphics::GraphicsDriver* driver) -> BlueprintReference
    {
        std::unique_ptr<XMLParser2::IResourceHold> hold = Fetch(resourceName);
        if (!hold)
            return nullptr;
        // The builder gets the manager itself, so that meshes named by the model are found in or
        // added to the shared cache.
        ModelHierarchyBuilderGFF builder(driver, this);
        if (builder.ReadFromMemory(hold->GetData(), hold->GetSize()))
            return builder.GetBlueprint();
        LogRefusedFile(resourceName);
        return nullptr;
    };
    // The XML form compiles into the bytes a ".mmh" file would hold and is read as one; its
    // physics compiles into the bytes of a ".phy" and goes to the same physics read.
    m_readers.modelXml = [this](std::span<const uint8_t> bytes, Graphics::GraphicsDriver* driver) -> BlueprintReference
    {
        // The compiler takes a 32-bit size, and the cast below would cut a larger one down to a
        // wrong length.
        if (bytes.size() > UINT32_MAX)
            return nullptr;
        ModelHierarchyXMLCompiler compiler(bytes.data(), static_cast<uint32_t>(bytes.size()));
        std::span<const uint8_t> model;
        if (!compiler.CompileModel(GFF4::PlatformPC, model))
            return nullptr;
        ModelHierarchyBuilderGFF builder(driver, this);
        if (!builder.ReadFromMemory(model.data(), model.size()))
            return nullptr;
        BlueprintReference blueprint = builder.GetBlueprint();
        std::span<const uint8_t> physics;
        // Physics of the XML form is handled here, while the compiler still has the source.
        // LoadBlueprint runs the separate physics reader only for the binary form, so a model gets
        // its physics from one of the two and not from both.
        if (blueprint && !IsAnimatedModelLoad() && compiler.CompilePhysics(GFF4::PlatformPC, physics))
            Ydrin::GetPhysics().ReadModelPhysicsFromMemory(*blueprint, physics.data(), physics.size());
        return blueprint;
    };
    m_readers.morphXml = &ReadMorphXML;
    m_readers.morph = &ReadMorphGFF;
    m_readers.physics = [](ObjectBlueprint& blueprint, const YDBase::YDString& resourceName)
    { Ydrin::GetPhysics().ReadModelPhysics(blueprint, resourceName); };
}

// The once flag is spent even when the fetch finds nothing, so a list that is mounted after the
// first call is not picked up. Call this only when the resources are in place.
const ModelDependencyLists& GraphicsStructuresManager::GetDependencyLists()
{
    // Read once, when first asked: the program makes the manager before its resources are
    // mounted. A missing or unreadable file leaves the table empty.
    std::call_once(m_dependencyListsRead,
                   [this]
                   {
                       if (std::unique_ptr<XMLParser2::IResourceHold> lists = Fetch(kDependencyListName))
                           m_dependencyLists.Read(HeldBytes(*lists));
                   });
    return m_dependencyLists;
}

GraphicsStructuresManager::~GraphicsStructuresManager() = default;

YDBase::YDString GraphicsStructuresManager::NormaliseModelName(const YDBase::YDString& name)
{
    // Cuts from the extension onwards, so "Tree.MMH", "tree.mmh" and "tree.mmh.xml" all become
    // "tree". Blueprint look-ups and the guard against cycles rely on this one spelling.
    YDBase::YDString lower = name.ToLower();
    const int cut = lower.Find(kModelExtension);
    return cut < 0 ? lower : lower.Left(static_cast<uint32_t>(cut));
}

std::unique_ptr<XMLParser2::IResourceHold> GraphicsStructuresManager::Fetch(const YDBase::YDString& name)
{
    // A hold without data is treated like a missing file, so callers can pass the bytes on after
    // testing the pointer alone.
    std::unique_ptr<XMLParser2::IResourceHold> hold = m_fetch(name, kLoadPriority);
    return hold && hold->GetData() ? std::move(hold) : nullptr;
}

// ---- Caches

template <class Asset>
std::shared_ptr<Asset> GraphicsStructuresManager::FindIn(Cache<Asset>& cache, const YDBase::YDString& name)
{
    // The hash is worked out before the lock is taken, which keeps the locked part short.
    const uint64_t hash = CacheNameHash(name);
    Multithreading::ScopedLock lock(m_lock);
    const auto found = cache.index.find(hash);
    if (found == cache.index.end())
        return nullptr;
    // The bucket lists positions in filing order, and the first live match wins. Expired entries
    // are passed over, so an asset that died and was loaded again is found at its later entry. The
    // strong reference is taken under the lock and keeps the asset alive for the caller.
    for (uint32_t position : found->second)
    {
        const CacheEntry<Asset>& entry = cache.entries[position];
        if (entry.name.EqualsNoCase(name))
            if (std::shared_ptr<Asset> asset = entry.asset.lock())
                return asset;
    }
    return nullptr;
}

// Files an asset under a name without looking for an earlier entry, so one name can have several.
// The entry does not own the asset: it expires when the last user lets go. Null is ignored, which
// means a failed load leaves no trace and is tried again at the next request.
template <class Asset>
void GraphicsStructuresManager::AddTo(Cache<Asset>& cache, const YDBase::YDString& name,
                                      const std::shared_ptr<Asset>& asset)
{
    if (!asset)
        return;
    const uint64_t hash = CacheNameHash(name);
    Multithreading::ScopedLock lock(m_lock);
    // The position is read before the entry is appended, so it is the index the new entry is about
    // to get. Both steps need the same lock period, or another thread could take that position.
    cache.index[hash].push_back(static_cast<uint32_t>(cache.entries.size()));
    cache.entries.push_back({name, asset});
}

// Drops the expired entries of one cache and builds its index anew. The caller must hold m_lock,
// as PurgeCaches does.
template <class Asset>
void GraphicsStructuresManager::Purge(Cache<Asset>& cache)
{
    std::erase_if(cache.entries, [](const CacheEntry<Asset>& entry) { return entry.asset.expired(); });
    // Erasing moves later entries down, so old positions are worthless: with entries 0, 1 and 2
    // and entry 1 expired, the last one now sits at 1. Walking upwards keeps each bucket in filing
    // order.
    cache.index.clear();
    for (size_t i = 0; i < cache.entries.size(); ++i)
        cache.index[CacheNameHash(cache.entries[i].name)].push_back(static_cast<uint32_t>(i));
}

BlueprintReference GraphicsStructuresManager::FindBlueprint(const YDBase::YDString& name)
{
    return FindIn(m_blueprintCache, name);
}

void GraphicsStructuresManager::AddBlueprint(const BlueprintReference& blueprint, const YDBase::YDString& requestName)
{
    if (!blueprint)
        return;
    // The blueprint's own name can differ from the name of the file it was asked by. Filing it
    // under both lets either name find it; names that differ only in case need one entry, as
    // look-ups ignore case.
    AddTo(m_blueprintCache, blueprint->name, blueprint);
    if (!requestName.IsEmpty() && !requestName.EqualsNoCase(blueprint->name))
        AddTo(m_blueprintCache, requestName, blueprint);
}

BlueprintReference GraphicsStructuresManager::LoadBlueprint(const YDBase::YDString& name)
{
    // A model may make objects of other models while it is read (an emitter's mesh particles);
    // one that leads back to a model still being read on this thread is refused, so a model that
    // names itself, or a cycle of them, loads once and stops.
    thread_local std::vector<YDBase::YDString> loading;
    // Normalised, so that "Tree" and "tree.mmh" count as the same model in the test below.
    const YDBase::YDString normalised = NormaliseModelName(name);
    // If a makes an object of b and b asks for a again, the list holds a and b, the second request
    // for a gets null, and b finishes without it. The list is per thread, so another thread
    // loading the same model is not refused.
    for (const YDBase::YDString& entered : loading)
        if (entered == normalised)
            return nullptr;
    loading.push_back(normalised);
    // Takes the name off again on whichever way the function is left. Nested loads finish in
    // reverse order, so the last name is this call's own.
    struct Leave
    {
        std::vector<YDBase::YDString>& names;
        ~Leave() { names.pop_back(); }
    } leave{loading};
    const YDBase::YDString resourceName = ManagerResourceName(name, kModelExtension);
    Graphics::GraphicsDriver* driver = CallingThreadDriver();
    BlueprintReference blueprint;
    if (std::unique_ptr<XMLParser2::IResourceHold> xml = Fetch(resourceName + kXmlExtension))
    {
        // The XML form is the one read when it exists: a form that does not compile gives nothing.
        if (m_readers.modelXml)
            blueprint = m_readers.modelXml(HeldBytes(*xml), driver);
        if (!blueprint)
            LogRefusedFile(resourceName + kXmlExtension);
    }
    else if (m_readers.model)
    {
        blueprint = m_readers.model(resourceName, driver);
        // The 4 is the length of ".mmh": "tree.mmh" loses it and becomes "tree.phy". This is
        // skipped for the direct load of an animated model.
        if (blueprint && m_readers.physics && !IsAnimatedModelLoad())
            m_readers.physics(*blueprint, resourceName.Left(resourceName.Length() - 4) + kPhysicsExtension);
    }
    // The readers hand out no blueprint without a root; a stray one is not cached or built.
    if (blueprint && !blueprint->rootNode)
        blueprint.reset();
    // A null blueprint is ignored by AddBlueprint, so a refused model is read again the next time
    // it is asked for.
    AddBlueprint(blueprint, NormaliseModelName(name));
    return blueprint;
}

// The usual way from a name to a blueprint: the cache first, then the files. The look-up and the
// load lock separately, so two threads asking at once may each load the model. The name must
// already be normalised.
BlueprintReference GraphicsStructuresManager::FindOrLoadBlueprint(const YDBase::YDString& normalisedName)
{
    if (normalisedName.IsEmpty())
        return nullptr;
    BlueprintReference blueprint = FindBlueprint(normalisedName);
    return blueprint ? blueprint : LoadBlueprint(normalisedName);
}

MeshReference GraphicsStructuresManager::FindMesh(const YDBase::YDString& name)
{
    return FindIn(m_meshCache, name);
}

// Files a mesh under the name exactly as given; a look-up has to use the same spelling, apart from
// case.
void GraphicsStructuresManager::AddMesh(const YDBase::YDString& name, const MeshReference& mesh)
{
    AddTo(m_meshCache, name, mesh);
}

MeshReference GraphicsStructuresManager::GetMesh(const YDBase::YDString& name)
{
    // As with blueprints, two threads that both miss the cache may each load the mesh, and both
    // copies are filed. Later look-ups take the first one still alive.
    MeshReference mesh = FindMesh(name);
    return mesh ? mesh : LoadMesh(name);
}

// Reads a mesh by name, past the cache, and files the result. Unlike a model, a mesh whose XML
// form is missing or refused falls back to the binary form, so both files may be named in the log
// by one call.
MeshReference GraphicsStructuresManager::LoadMesh(const YDBase::YDString& name)
{
    const YDBase::YDString resourceName = ManagerResourceName(name, kMeshExtension);
    Graphics::GraphicsDriver* driver = CallingThreadDriver();
    MeshReference mesh;
    if (std::unique_ptr<XMLParser2::IResourceHold> xml = Fetch(resourceName + kXmlExtension))
        if (m_readers.meshXml)
        {
            // Heads and morph targets keep exact positions; the flag is the reading thread's own.
            UpdateKeepFullPrecisionFlag(resourceName);
            mesh = m_readers.meshXml(HeldBytes(*xml), driver);
            // Cleared straight after the read, before anything else can happen on this thread;
            // left set, it would carry over into work that has nothing to do with this mesh.
            ClearKeepFullPrecisionFlag();
            if (!mesh)
                LogRefusedFile(resourceName + kXmlExtension);
        }
    if (!mesh && m_readers.mesh)
        if (std::unique_ptr<XMLParser2::IResourceHold> gff = Fetch(resourceName))
            if (!(mesh = m_readers.mesh(HeldBytes(*gff), driver)))
                LogRefusedFile(resourceName);
    // Filed under the name the caller used and not under the resource name, so that GetMesh finds
    // it by that same name. Null is not filed.
    AddMesh(name, mesh);
    return mesh;
}

// Reads one exact file: the name is used as given, no extension is added and no other form is
// tried. The result is not filed in the cache, so each call reads the file again.
MeshReference GraphicsStructuresManager::ReadMeshFile(const YDBase::YDString& resourceName)
{
    const uint32_t length = resourceName.Length();
    // Only the last three characters decide: "rock.msh.xml" goes to the XML reader and "rock.msh"
    // to the binary one. The length test keeps the subtraction from wrapping below zero on a
    // shorter name.
    const bool xml = length >= 3 && resourceName.Mid(length - 3).EqualsNoCase(u"xml");
    const auto& reader = xml ? m_readers.meshXml : m_readers.mesh;
    if (!reader || !IsValidResourceName(resourceName))
        return nullptr;
    std::unique_ptr<XMLParser2::IResourceHold> hold = Fetch(resourceName);
    if (!hold)
        return nullptr;
    if (xml)
        UpdateKeepFullPrecisionFlag(resourceName);
    MeshReference mesh = reader(HeldBytes(*hold), CallingThreadDriver());
    if (xml)
        ClearKeepFullPrecisionFlag();
    if (!mesh)
        LogRefusedFile(resourceName);
    return mesh;
}

// Writes the chunks of a mesh to one XML file, reading their data back through the calling
// thread's driver. A failure is marked on the file and not returned at once, so the file is closed
// on every path and the close gives the answer.
bool GraphicsStructuresManager::ExportDriverMeshXML(const Mesh& mesh, const YDBase::YDString& folder,
                                                    const YDBase::YDString& name)
{
    Graphics::GraphicsDriver* driver = CallingThreadDriver();
    std::unique_ptr<MeshXMLFile> file = OpenMeshXMLFile(folder, name);
    // A mesh without chunks counts as a failure. Without a driver the mark makes the loop stop at
    // its first test, before the driver is dereferenced.
    if (!driver || mesh.chunks.empty())
        file->MarkFailed();
    for (const std::unique_ptr<MeshChunk>& chunk : mesh.chunks)
    {
        MeshGroupData data;
        // The failure test comes first, so that after a failed write no further chunk is read back
        // from the device.
        if (file->HasFailed() || !ReadMeshChunkData(*driver, mesh, *chunk, data))
        {
            file->MarkFailed();
            break;
        }
        // A chunk without a name of its own is written under the name of the file.
        WriteMeshGroup(*file, chunk->name.IsEmpty() ? name : chunk->name, data.positions, data.normals, data.tangents,
                       data.binormals, data.texcoordSets, data.indices);
    }
    return CloseMeshXMLFile(std::move(file));
}

// Gives a morph from the cache or loads it. The cache does not keep it alive, so the caller must
// hold the returned reference for as long as it needs the morph.
MorphReference GraphicsStructuresManager::GetMorph(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        return nullptr;
    if (MorphReference morph = FindIn(m_morphCache, name))
        return morph;
    // Found and filed in two lock periods: two threads loading one morph both file it.
    MorphReference morph = LoadMorphUncached(name);
    AddTo(m_morphCache, name, morph);
    return morph;
}

void GraphicsStructuresManager::AddMorph(const MorphReference& morph)
{
    if (morph)
        AddTo(m_morphCache, morph->GetName(), morph);
}

// Moves the cache entry of a morph to a new name, or files the morph if it has no entry yet. The
// entry is found by the morph's identity and not by name, and only the first one that holds it is
// moved.
void GraphicsStructuresManager::FileMorphUnder(const MorphReference& morph, const YDBase::YDString& name)
{
    // The morph's own name is not read here: its applier may be renaming it on another thread.
    Multithreading::ScopedLock lock(m_lock);
    for (uint32_t position = 0; position < m_morphCache.entries.size(); ++position)
    {
        CacheEntry<Morph>& entry = m_morphCache.entries[position];
        if (entry.asset.lock() != morph)
            continue;
        // An exact comparison: a change of case alone still updates the stored name, although both
        // spellings share a bucket.
        if (entry.name == name)
            return;
        // The old bucket has to be found while the entry still has its old name; after the rename
        // the hash would lead to the new one and the old position would stay behind.
        std::vector<uint32_t>& old = m_morphCache.index[CacheNameHash(entry.name)];
        std::erase(old, position);
        entry.name = name;
        m_morphCache.index[CacheNameHash(name)].push_back(position);
        // Positions stay in filing order within a name, as look-ups take the first live one.
        std::vector<uint32_t>& now = m_morphCache.index[CacheNameHash(name)];
        // With positions 2 and 7 in the bucket and entry 4 moved in, the append gives 2, 7, 4 and
        // the sort 2, 4, 7. Without it a look-up would prefer the later entry 7 to entry 4.
        std::sort(now.begin(), now.end());
        return;
    }
    AddTo(m_morphCache, name, morph);
}

// Lets a scene object take a morph made from a description, then files that morph under the given
// name so that GetMorph finds it. Returns true only when the object really wears a morph
// afterwards.
bool GraphicsStructuresManager::ApplyMorph(Graphics::IBaseObject* object, const YDBase::YDString& name,
                                           const MorphDescription* description)
{
    Object* sceneObject = AsSceneObject(object);
    if (!sceneObject || !description)
        return false;
    if (!sceneObject->ApplyMorph(name, description))
        return false;
    // Read again after the call, since applying the description may have given the object another
    // morph than it had before.
    const MorphReference& after = *sceneObject->GetMorph();
    if (after)
        FileMorphUnder(after, name);
    return static_cast<bool>(after);
}

// Reads the files without looking in the cache or filing the result; GetMorph does both around it.
MorphReference GraphicsStructuresManager::LoadMorphUncached(const YDBase::YDString& name)
{
    return LoadMorph(name, CallingThreadDriver());
}

MorphReference GraphicsStructuresManager::ReadMorphFromBytes(std::span<const uint8_t> bytes)
{
    // Accepts the binary form only, and the morph is not filed. Without a reader the answer is
    // null.
    return m_readers.morph ? m_readers.morph(bytes, CallingThreadDriver()) : nullptr;
}

namespace
{
// The object's morph, renamed first when a name is given; null without one.
Morph* MorphToWrite(Graphics::IBaseObject* object, const YDBase::YDString& name)
{
    // GetMorph gives a pointer to the object's reference, so three things can be missing: the
    // scene object, the reference and the morph it refers to.
    Object* sceneObject = AsSceneObject(object);
    if (!sceneObject || !sceneObject->GetMorph() || !*sceneObject->GetMorph())
        return nullptr;
    // The pointer is borrowed from the object, which must keep its morph until the writing is
    // done. A new name stays on the live morph afterwards, while its cache entry keeps the name it
    // was filed under.
    Morph* morph = sceneObject->GetMorph()->get();
    if (!name.IsEmpty())
        morph->SetName(name);
    return morph;
}
}

bool GraphicsStructuresManager::WriteMorphXML(Graphics::IBaseObject* object, const YDBase::YDString& name,
                                              std::string& out)
{
    // Null from MorphToWrite ends the call before the driver is asked for, and `out` is then left
    // as it was.
    const Morph* morph = MorphToWrite(object, name);
    return morph && WriteMorphXMLText(*morph, CallingThreadDriver(), out);
}

bool GraphicsStructuresManager::WriteMorphGFF(Graphics::IBaseObject* object, const YDBase::YDString& name,
                                              uint32_t platform, std::vector<uint8_t>& out)
{
    const Morph* morph = MorphToWrite(object, name);
    return morph && WriteMorphGFFBytes(*morph, CallingThreadDriver(), platform, out);
}

bool GraphicsStructuresManager::WriteMorphXMLFile(Graphics::IBaseObject* object, const YDBase::YDString& name,
                                                  const YDBase::YDString& folder)
{
    std::string text;
    // This comes first because it also renames the morph; the file name below is taken from the
    // morph after that. Its success also shows that the object has a morph, so the chain of
    // pointers below needs no tests.
    if (!WriteMorphXML(object, name, text))
        return false;
    const YDBase::YDString& morphName = AsSceneObject(object)->GetMorph()->get()->GetName();
    // The name becomes part of a path, so one that is not a plain file name is refused before
    // anything is written. A morph named "head" goes to "head.mor.xml" in the folder.
    if (!IsPlainMeshFileName(morphName))
        return false;
    return YDFileAccess::WriteFileSafely(AssetFilePathIn(folder, morphName + u".mor.xml"), text.data(), text.size());
}

MorphReference GraphicsStructuresManager::LoadMorph(const YDBase::YDString& name, Graphics::GraphicsDriver* driver)
{
    const YDBase::YDString resourceName = ManagerResourceName(name, kMorphExtension);
    MorphReference morph;
    const YDBase::YDString xmlName = resourceName + kXmlExtension;
    // The limit of 32 covers both extensions. A bare name of 24 characters gives 28 with ".mor"
    // and 32 with ".xml", which passes; one of 25 gives 33, so only its binary form is asked for.
    if (IsValidResourceName(xmlName))
        if (std::unique_ptr<XMLParser2::IResourceHold> xml = Fetch(xmlName))
            if (m_readers.morphXml)
                morph = m_readers.morphXml(HeldBytes(*xml), driver);
    // The binary form is tried when the XML form is absent, too long in name or not readable, as
    // with meshes.
    if (!morph && IsValidResourceName(resourceName))
        if (std::unique_ptr<XMLParser2::IResourceHold> gff = Fetch(resourceName))
            if (m_readers.morph)
                morph = m_readers.morph(HeldBytes(*gff), driver);
    return morph;
}

void GraphicsStructuresManager::PurgeCaches()
{
    // One lock period covers the three caches, since Purge itself takes no lock.
    Multithreading::ScopedLock lock(m_lock);
    Purge(m_meshCache);
    Purge(m_blueprintCache);
    Purge(m_morphCache);
}

// Counts entries, not live blueprints: expired ones are included until the next purge, and a
// blueprint filed under two names counts twice.
size_t GraphicsStructuresManager::GetBlueprintCacheSize()
{
    Multithreading::ScopedLock lock(m_lock);
    return m_blueprintCache.entries.size();
}

size_t GraphicsStructuresManager::GetMeshCacheSize()
{
    Multithreading::ScopedLock lock(m_lock);
    return m_meshCache.entries.size();
}

size_t GraphicsStructuresManager::GetMorphCacheSize()
{
    Multithreading::ScopedLock lock(m_lock);
    return m_morphCache.entries.size();
}

// ---- Building

std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateObject(const YDBase::YDString& modelName,
                                                                               const YDBase::YDString& objectName)
{
    // The fields not set here keep their defaults, so the object gets neither a replacement mesh
    // nor lightmaps unless the defaults name them.
    ObjectConstructionRequest request;
    request.modelName = modelName;
    request.objectName = objectName;
    return CreateObjectFromRequest(request);
}

// Starts a task and blocks until it has signalled. The task is owned here, so this function must
// not return while the streaming thread is still working on it; the stop case below exists for
// that reason.
std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::BuildOnStreamingThread(
    std::unique_ptr<ConstructionTask> task, const std::shared_ptr<ConstructionBatch>& done)
{
    // Every call has its own task and signal, so that callers on several threads never share one.
    if (!task->Start())
        return nullptr;
    Multithreading::ThreadManager* threads = Multithreading::GetThreadManager();
    // Waits in short turns and not once for good, so that a stop of the threads is noticed even
    // when no thread will take the task any more.
    while (!done->Wait(5))
    {
        // A task still queued when the threads stop is taken back; one the thread took is awaited.
        if (threads && threads->IsStopping())
        {
            // False means that the task was taken back unbuilt, so there is no result. True means
            // that it ran to its end and its result can be taken below.
            if (!task->Settle())
                return nullptr;
            break;
        }
    }
    return task->TakeResult();
}

// Picks the way a build runs. `now` is the immediate build and gets the pool to allocate from;
// `makeTask` makes the equivalent task for a batch. Both are called before this function returns,
// so they may capture the caller's variables by reference.
template <class Now, class MakeTask>
std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::BuildFromAnyThread(Now now, MakeTask makeTask)
{
    if (CanBuildOnCallingThread())
    {
        // The direct way holds the same flush lock as a construction task does, so that no
        // deferred release deletes a shared asset during the build.
        Multithreading::ScopedLock releases(Multithreading::DeferredReleaseQueue::Instance().GetFlushLock());
        return now(YDPrivate::GetCurrentPoolId());
    }
    // The batch counts one task, so that task's signal alone ends the wait. It is shared between
    // the task and this call.
    auto done = std::make_shared<ConstructionBatch>(1);
    return BuildOnStreamingThread(makeTask(done), done);
}

std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateObjectFromRequest(
    const ObjectConstructionRequest& request)
{
    // Both ways end in CreateObjectNow. The task gets no pools of its own, so GetBuildPool falls
    // back to the pool the task itself carries.
    return BuildFromAnyThread([&](int32_t pool) { return CreateObjectNow(request, pool); },
                              [&](const std::shared_ptr<ConstructionBatch>& done)
                              {
                                  return std::make_unique<ConstructObjectTask>(*this, done, request,
                                                                               YDPrivate::PoolIdNone,
                                                                               YDPrivate::PoolIdNone);
                              });
}

// Builds on the calling thread; the caller must already hold the flush lock, as both ways into it
// do. The steps run in order: blueprint, object, surface code, replacement mesh, lightmaps. The
// name fields of the request have fixed uses here: firstName is the mesh, secondName the lightmap.
std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateObjectNow(const ObjectConstructionRequest& request,
                                                                                  int32_t poolId)
{
    YDPrivate::ScopedPool pushed(poolId);
    const BlueprintReference blueprint = FindOrLoadBlueprint(NormaliseModelName(request.modelName));
    if (!blueprint)
        return nullptr;
    // The empty list at the end means that no other models are merged in; CreateMergedObjectNow
    // passes the remaining parts there.
    Object* object = blueprint->CreateObject(request.objectName, request.requestValue, request.secondValue,
                                             static_cast<uint32_t>(request.thirdValue), {});
    if (!object)
    {
        QM_LOG(Error, u"Models: \"%ls%ls\" builds no object (its root node makes none); it shows as missing",
               NormaliseModelName(request.modelName).c_str(), kModelExtension);
        return nullptr;
    }
    object->UpdateSurfaceCode();
    ReplaceSingleMesh(*object, request.firstName);
    ApplyLightmaps(*object, request, poolId);
    return AsBaseObject(object);
}

void GraphicsStructuresManager::ReplaceSingleMesh(Object& object, const YDBase::YDString& meshName)
{
    if (meshName.IsEmpty())
        return;
    // Only an object of exactly one mesh node takes it: with several, which one would be meant?
    IObjectNodeMesh* single = object.GetSingleMesh();
    if (!single)
        return;
    single->LoadSecondaryMesh(meshName);
    // The flag records the replacement on the object itself, so it is set only after the
    // single-node test has passed.
    object.SetFlags(Object::kFlagMeshReplaced);
    // A test of the program sees which models took their replacement mesh.
    const YDBase::YDStringNarrow model = object.GetBlueprintName().ToNarrow();
    const YDBase::YDStringNarrow mesh = meshName.ToNarrow();
    Win32::TraceEvent("graphics", std::string("mesh replaced: ") + model.c_str() + " shows " + mesh.c_str());
}

std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateMergedObject(
    const std::vector<YDBase::YDString>& parts, const ObjectConstructionRequest& values)
{
    return BuildFromAnyThread([&](int32_t pool) { return CreateMergedObjectNow(parts, values, pool); },
                              [&](const std::shared_ptr<ConstructionBatch>& done)
                              {
                                  return std::make_unique<ConstructMergeObjectTask>(*this, done, parts, values,
                                                                                    YDPrivate::PoolIdNone,
                                                                                    YDPrivate::PoolIdNone);
                              });
}

// Merges the models that can be loaded and silently drops the others; null comes back only when
// none is left or the object cannot be made. Replacement mesh, lightmaps and surface code of
// CreateObjectNow are not applied on this way.
std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateMergedObjectNow(
    const std::vector<YDBase::YDString>& parts, const ObjectConstructionRequest& values, int32_t poolId)
{
    YDPrivate::ScopedPool pushed(poolId);
    std::vector<BlueprintReference> found;
    for (const YDBase::YDString& part : parts)
        if (BlueprintReference blueprint = FindOrLoadBlueprint(NormaliseModelName(part)))
            found.push_back(std::move(blueprint));
    if (found.empty())
        return nullptr;
    // The first model that loaded leads and gets the rest as a list. For body, a missing name and
    // head, `found` holds body and head, and body makes the object with head as the only extra
    // part.
    const BlueprintReference first = found.front();
    found.erase(found.begin());
    return AsBaseObject(first->CreateObject(values.objectName, values.requestValue, values.secondValue,
                                            static_cast<uint32_t>(values.thirdValue), found));
}

std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateCrustObject(
    const ObjectConstructionRequest& request, Graphics::IBaseObject* source)
{
    // The source is passed on as a bare pointer. The caller stays blocked until the task is done
    // or taken back, so it only has to keep the source alive for the length of this call.
    return BuildFromAnyThread([&](int32_t pool) { return CreateCrustObjectNow(request, source, pool); },
                              [&](const std::shared_ptr<ConstructionBatch>& done)
                              {
                                  return std::make_unique<ConstructCrustObjectTask>(*this, done, request, source,
                                                                                    YDPrivate::PoolIdNone,
                                                                                    YDPrivate::PoolIdNone);
                              });
}

std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateCrustObjectNow(
    const ObjectConstructionRequest& request, Graphics::IBaseObject* source, int32_t poolId)
{
    YDPrivate::ScopedPool pushed(poolId);
    Object* sourceObject = AsSceneObject(source);
    // The source is tested before the model is looked up, so a source without a crust map costs no
    // load.
    if (!sourceObject || !sourceObject->GetCrustMap())
        return nullptr;
    const BlueprintReference blueprint = FindOrLoadBlueprint(NormaliseModelName(request.modelName));
    if (!blueprint)
        return nullptr;
    return AsBaseObject(blueprint->CreateCrustObject(request.objectName, sourceObject, request.requestValue,
                                                     request.secondValue, static_cast<uint32_t>(request.thirdValue)));
}

std::unique_ptr<Graphics::IBaseObject> GraphicsStructuresManager::CreateMorphedObject(
    const YDBase::YDString& morphName, const ObjectConstructionRequest& values)
{
    if (morphName.IsEmpty())
        return nullptr;
    // The morph is loaded on the calling thread; only the merge may move to the streaming thread.
    // This local reference also keeps the morph alive during the merge, which the cache would not
    // do.
    const MorphReference morph = GetMorph(morphName);
    if (!morph)
        return nullptr;
    std::unique_ptr<Graphics::IBaseObject> object = CreateMergedObject(morph->GetPartNames(), values);
    // Applied here, after the merge has come back, with a value of 0.
    // ConstructMorphMergeObjectTask applies its morph within the build instead and takes the value
    // from its description.
    if (object)
        object->ApplyMorph(morph, 0.0f);
    return object;
}

void GraphicsStructuresManager::ApplyLightmaps(Graphics::IBaseObject& object, const ObjectConstructionRequest& request,
                                               int32_t poolId)
{
    YDPrivate::ScopedPool pushed(poolId);
    // Entries for single meshes take precedence, and the one lightmap name is used only when there
    // are none. With neither, the object keeps the lightmaps it has.
    if (!request.entries.empty())
    {
        Graphics::IBaseObject::LightmapEntries entries;
        for (const LightmapEntry& entry : request.entries)
            entries.Add(entry);
        object.SetMeshLightmaps(entries);
    }
    else if (!request.secondName.IsEmpty())
        object.SetLightmapName(request.secondName);
}

void GraphicsStructuresManager::ReapplyRequest(Graphics::IBaseObject& object, const ObjectConstructionRequest& request)
{
    // Gives the lightmaps of the request to an existing object again; the other fields of the
    // request are not looked at.
    ApplyLightmaps(object, request, YDPrivate::GetCurrentPoolId());
}

// Takes an object out of its scene and dismantles it, but does not delete it: the memory stays
// with its owner. False means that it is not a scene object. A second call on the same object does
// nothing and still returns true.
bool GraphicsStructuresManager::DestroyObject(Graphics::IBaseObject* object, Graphics::ISceneInstance* scene)
{
    Object* sceneObject = AsSceneObject(object);
    if (!sceneObject)
        return false;
    if (sceneObject->IsDismantled())
        return true;
    // Without a scene from the caller the current one is used; if there is none either, the object
    // is only dismantled.
    if (!scene)
        scene = Ydrin::GetGraphics().GetCurrentScene();
    // The removal comes before the dismantling, so the scene does not hold a dismantled object.
    if (scene)
        scene->RemoveObject(object, true);
    sceneObject->Dismantle();
    return true;
}

void GraphicsStructuresManager::ReleaseDeviceResources()
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver();
    // The loop runs over the addresses of the members, so that clearing *batch clears the member
    // itself. That happens without a driver too, and the getters below then make a new batch on
    // the next request.
    for (Graphics::Batch** batch : {&m_unitSphereBatch, &m_unitBoxBatch})
    {
        if (*batch && driver)
            driver->DestroyBatch(*batch);
        *batch = nullptr;
    }
    m_lightSamples.ReleaseAll();
}

// Made on first use and then shared. The manager keeps ownership until ReleaseDeviceResources, so
// callers must not destroy the batch or keep the pointer beyond that. If the creation gives null,
// the next call tries again.
Graphics::Batch* GraphicsStructuresManager::GetUnitSphereBatch()
{
    if (!m_unitSphereBatch)
        m_unitSphereBatch = CreateSphereBatch(Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 8);
    return m_unitSphereBatch;
}

Graphics::Batch* GraphicsStructuresManager::GetUnitBoxBatch()
{
    // The box runs from -0.5 to 0.5 on each axis, so its edges are 1 long and its centre is the
    // origin. It is made and kept like the sphere.
    if (!m_unitBoxBatch)
        m_unitBoxBatch =
            CreateBoxBatch(Math::Vector4f(-0.5f, -0.5f, -0.5f, 1.0f), Math::Vector4f(0.5f, 0.5f, 0.5f, 1.0f));
    return m_unitBoxBatch;
}

Graphics::IBaseObject* GraphicsStructuresManager::CreatePolygonObject(const Math::Vector4f* points, uint32_t count,
                                                                      const Math::Vector4f& fillColour,
                                                                      const Math::Vector4f& lineColour)
{
    // Fewer than three points enclose no area.
    if (!points || count < 3)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
            return nullptr;
    // A copy of the points, because the finished object keeps the outline after the caller's array
    // may be gone.
    std::vector<Math::Vector4f> outline(points, points + count);
    // The triangulation starts from all corners in order: four points give 0, 1, 2, 3.
    std::vector<uint32_t> indices(count);
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = i;
    std::vector<Math::Vector4f> triangles;
    triangles.reserve(16);
    // An outline that crosses itself keeps what was made of it before the walk was cut off.
    TriangulateOutline(indices, outline, triangles);
    // The primitive is made from both arrays before they are moved into the object below; the
    // other way round, these pointers and sizes would come from emptied vectors.
    Object* object = CreateFilledPolygonPrimitive(outline.data(), count, triangles.data(),
                                                  static_cast<uint32_t>(triangles.size()), fillColour, lineColour);
    if (!object)
        return nullptr;
    object->SetPolygon(std::move(outline), std::move(triangles));
    return object;
}

// ---- Construction tasks

std::unique_ptr<ConstructionTask> GraphicsStructuresManager::CreateConstructObjectTask(
    std::shared_ptr<ConstructionBatch> batch, const ObjectConstructionRequest& request, int32_t firstPool,
    int32_t secondPool)
{
    // Only makes the task. Starting it and taking its result is up to the caller, and the manager
    // must outlive it, since the task keeps a reference to it.
    return std::make_unique<ConstructObjectTask>(*this, std::move(batch), request, firstPool, secondPool);
}

std::unique_ptr<ConstructionTask> GraphicsStructuresManager::CreateLightmapTask(
    std::shared_ptr<ConstructionBatch> batch, Graphics::IBaseObject& object, const ObjectConstructionRequest& request,
    int32_t firstPool, int32_t secondPool)
{
    // The object is kept by reference, so it must stay alive until the batch has been signalled.
    return std::make_unique<ConstructLightmapForExistingModelTask>(*this, std::move(batch), object, request, firstPool,
                                                                   secondPool);
}

std::unique_ptr<ConstructionTask> GraphicsStructuresManager::CreateMergeObjectTask(
    std::shared_ptr<ConstructionBatch> batch, const std::vector<YDBase::YDString>& names,
    std::shared_ptr<const MergeMorph> morph, const ObjectConstructionRequest& values)
{
    // Empty names are left out here; a name that turns out not to load is dropped later, by
    // CreateMergedObjectNow.
    std::vector<YDBase::YDString> parts;
    for (const YDBase::YDString& name : names)
        if (!name.IsEmpty())
            parts.push_back(name);
    // A description without a morph inside leads to the plain merge, the same as no description at
    // all.
    if (morph && morph->morph)
        return std::make_unique<ConstructMorphMergeObjectTask>(*this, std::move(batch), std::move(parts),
                                                               std::move(morph), values, YDPrivate::PoolIdNone,
                                                               YDPrivate::PoolIdNone);
    return std::make_unique<ConstructMergeObjectTask>(*this, std::move(batch), std::move(parts), values,
                                                      YDPrivate::PoolIdNone, YDPrivate::PoolIdNone);
}

// ---- The process-wide instance

GraphicsStructuresManager* CreateGraphicsStructuresManager(ResourceFetch fetch)
{
    // An earlier instance goes first, so there is at most one, and pointers to the old manager
    // must not be used after this call.
    DestroyGraphicsStructuresManager();
    g_modelAssets = new (std::nothrow) GraphicsStructuresManager(std::move(fetch));
    if (!g_modelAssets)
        return nullptr;
    // The manager is installed before the dependency service is made, because that service is
    // built on a reference to it.
    Graphics::IGraphicsStructuresManager::Install(g_modelAssets);
    g_modelAssetDependencies = new (std::nothrow) ModelAssetDependencies(*g_modelAssets);
    ModelDependencyServices::Install(g_modelAssetDependencies);
    return g_modelAssets;
}

// Undoes the creation in reverse. It may be called with no instance, as the first creation does.
void DestroyGraphicsStructuresManager()
{
    if (!g_modelAssets)
        return;
    // Withdrawn only if the installed service is still this one; a service that someone else has
    // installed since then stays in place.
    if (g_modelAssetDependencies && &ModelDependencyServices::Get() == g_modelAssetDependencies)
        ModelDependencyServices::Install(nullptr);
    // Deleted before the manager, to which it holds a reference.
    delete g_modelAssetDependencies;
    g_modelAssetDependencies = nullptr;
    if (&Graphics::IGraphicsStructuresManager::Get() == g_modelAssets)
        Graphics::IGraphicsStructuresManager::Install(nullptr);
    delete g_modelAssets;
    g_modelAssets = nullptr;
}

// Null before the first creation and again after the destruction.
GraphicsStructuresManager* GetModelAssetsManager()
{
    return g_modelAssets;
}
}
