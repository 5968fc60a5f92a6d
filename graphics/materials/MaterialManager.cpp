/*
 * Loads material objects and material libraries from their files and shares them by name. A
 * request searches the manager's cache under its lock, reads the file on a miss, gives the result
 * the requested name and turns to a fallback when nothing could be read. Objects are cached weakly
 * and loaded outside the lock; libraries are held by counted pointers and loaded inside it. The
 * refresh methods work on what is cached: objects read their files again, while libraries rebuild
 * passes or reselect techniques in place.
 */
#include "graphics/materials/MaterialManager.h"

#include "base/globals/GraphicsNames.h"
#include "base/threads/ScopedLock.h"
#include "graphics/materials/MaterialBuilderXML2.h"
#include "graphics/materials/MaterialDrivers.h"
#include "graphics/materials/MaterialFileName.h"
#include "graphics/materials/MaterialManagerInstance.h"
#include "graphics/materials/MaterialObjectBuilderXML2.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/materials/MaterialStateManager.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/xml/XMLParser.h"

#include <string>

namespace Graphics
{
namespace
{
constexpr uint32_t kMaterialLibraryReadPriority = 3;

MaterialManagerInstance<MaterialObjectManager> g_materialObjectManager;
MaterialManagerInstance<MaterialManager> g_materialManager;

uint32_t MaterialNameLength(const char16_t* name)
{
    return static_cast<uint32_t>(std::char_traits<char16_t>::length(name));
}

// No content, no parser and a failed parse all come back as an empty pointer. The parser is given
// a pointer into the resource, so the resource stays in scope until the parser has been destroyed.
MaterialPointer ReadMaterialLibraryFile(const YDBase::YDString& fileName)
{
    MaterialPointer material;
    YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(fileName, kMaterialLibraryReadPriority);
    if (resource.IsEmpty())
        return material;
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(resource.GetData(), resource.GetSize());
    if (!parser)
        return material;
    parser->SetFileName(fileName);
    {
        // The inner scope ends the builder before DestroyParser runs, because the builder is
        // attached to the parser and must not outlive it.
        MaterialBuilderXML2 builder(parser);
        if (parser->Parse())
            material = builder.GetResult();
    }
    XMLParser2::DestroyParser(parser);
    return material;
}
}

// ---- Material objects

MaterialObjectManager& MaterialObjectManager::GetInstance()
{
    return g_materialObjectManager.Get([] { return new MaterialObjectManager(); });
}

void MaterialObjectManager::DestroyInstance()
{
    g_materialObjectManager.Destroy();
}

MaterialObjectManager::~MaterialObjectManager() = default;

void MaterialObjectManager::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    systemBytes = 84 + 2 * MaterialNameLength(Globals::FallbackMaterialObject);
    videoBytes = 0;
    Multithreading::ScopedLock guard(m_lock);
    // An entry whose object has gone still counts its name, at two bytes a character, but adds
    // nothing else.
    for (const auto& [name, entry] : m_cache.Entries())
    {
        systemBytes += 2 * name.Length();
        if (MaterialObject* object = entry.Get())
        {
            uint32_t bytes = 0;
            uint32_t extra = 0;
            object->GetMemoryFootprint(bytes, extra);
            systemBytes += bytes;
            videoBytes += extra;
        }
    }
}

// The lock covers the lookup and, inside Insert, the store, but not the file read between them, so
// a slow load does not hold up requests for other names.
MaterialObjectPointer MaterialObjectManager::GetMaterialObject(const YDBase::YDString& name)
{
    {
        // A counted pointer made under the lock takes an object waiting for deletion off the
        // release queue again.
        Multithreading::ScopedLock guard(m_lock);
        if (MaterialObject* cached = m_cache.Find(name))
            return MaterialObjectPointer(cached);
    }
    MaterialObjectPointer loaded = Load(name);
    if (loaded.Get())
    {
        Insert(loaded);
        return loaded;
    }
    // The fallback is cached under its own name, so the failed name misses again on its next
    // request. When the fallback itself is what failed, the empty pointer is returned, which ends
    // the recursion.
    if (!MaterialNameEqualsNoCase(name, YDBase::YDString(Globals::FallbackMaterialObject)))
        return GetMaterialObject(YDBase::YDString(Globals::FallbackMaterialObject));
    return loaded;
}

MaterialObjectInstance* MaterialObjectManager::CreateInstance(const YDBase::YDString& name)
{
    MaterialObjectPointer object = GetMaterialObject(name);
    if (!object.Get())
        return nullptr;
    return new MaterialObjectInstance(object);
}

// Unlike GetMaterialObject, this neither loads a missing name nor turns to the fallback.
MaterialObjectPointer MaterialObjectManager::Find(const YDBase::YDString& name)
{
    Multithreading::ScopedLock guard(m_lock);
    const auto found = m_cache.Entries().find(name);
    return found == m_cache.Entries().end() ? MaterialObjectPointer() : found->second;
}

void MaterialObjectManager::Insert(const MaterialObjectPointer& object)
{
    if (MaterialObject* material = object.Get())
    {
        Multithreading::ScopedLock guard(m_lock);
        m_cache.Store(material->GetName(), material, true);
    }
}

MaterialObjectPointer MaterialObjectManager::Load(const YDBase::YDString& name)
{
    MaterialObjectPointer object = ReadMaterialObjectFile(name, GetMaterialDirect3DDriver());
    // Insert files the object under GetName, so a differing name is replaced here; otherwise the
    // next lookup by the requested name would miss.
    if (MaterialObject* loaded = object.Get(); loaded && !(loaded->GetName() == name))
        loaded->SetName(name);
    return object;
}

void MaterialObjectManager::Clear()
{
    Multithreading::ScopedLock guard(m_lock);
    m_cache.Clear();
}

void MaterialObjectManager::ReloadAll()
{
    // Counted pointers are gathered under the lock and the reloads run after it is released. The
    // pointers keep each object alive until its turn, and lookups need not wait for the file
    // reads.
    std::vector<MaterialObjectPointer> live;
    {
        Multithreading::ScopedLock guard(m_lock);
        for (const auto& [name, entry] : m_cache.Entries())
            if (MaterialObject* object = entry.Get())
                live.emplace_back(object);
    }
    for (const MaterialObjectPointer& object : live)
        object->Reload();
}

size_t MaterialObjectManager::GetCacheSize()
{
    Multithreading::ScopedLock guard(m_lock);
    return m_cache.Size();
}

// ---- Material libraries

MaterialManager& MaterialManager::GetInstance()
{
    return g_materialManager.Get([] { return new MaterialManager(); });
}

void MaterialManager::DestroyInstance()
{
    g_materialManager.Destroy();
}

MaterialManager::~MaterialManager() = default;

void MaterialManager::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    Multithreading::ScopedLock guard(m_lock);
    systemBytes = 52 + 2 * MaterialNameLength(Globals::FallbackMaterialLibrary);
    videoBytes = 0;
    for (const MaterialPointer& library : m_libraries)
        if (Material* material = library.Get())
        {
            uint32_t bytes = 0;
            uint32_t extra = 0;
            material->GetMemoryFootprint(bytes, extra);
            systemBytes += bytes;
            videoBytes += extra;
        }
}

// The lock spans search and load, so a second thread asking for the same name waits and then finds
// the library. LoadLibrary and the recursive fallback request take the lock again on the same
// thread, so the mutex has to allow re-entry.
MaterialPointer MaterialManager::GetMaterial(const YDBase::YDString& name, GraphicsDriver* driver)
{
    Multithreading::ScopedLock guard(m_lock);
    for (const MaterialPointer& library : m_libraries)
        if (Material* material = library.Get(); material && MaterialNameEqualsNoCase(material->GetName(), name))
            return MaterialPointer(material);
    MaterialPointer loaded = LoadLibrary(name, driver);
    if (!loaded.Get() && !MaterialNameEqualsNoCase(name, YDBase::YDString(Globals::FallbackMaterialLibrary)))
        return GetMaterial(YDBase::YDString(Globals::FallbackMaterialLibrary), driver);
    return loaded;
}

MaterialPointer MaterialManager::LoadLibrary(const YDBase::YDString& name, GraphicsDriver* /*driver*/)
{
    Multithreading::ScopedLock guard(m_lock);
    // A name that breaks the file rule reads the fallback file here and is given the requested
    // name below, so later requests find it in the list. A valid name that cannot be read adds
    // nothing to the list and is tried again each time.
    const YDBase::YDString fileName = MaterialFileNameOrDefault(
        name, Globals::XmlSourceExtension,
        YDBase::YDString(Globals::FallbackMaterialLibrary) + Globals::XmlSourceExtension);
    MaterialPointer material = ReadMaterialLibraryFile(fileName);
    if (Material* loaded = material.Get())
    {
        if (!(loaded->GetName() == name))
            loaded->SetName(name);
        m_libraries.push_back(material);
    }
    return material;
}

// The results can be dropped because m_libraries keeps the loaded ones. Going through GetMaterial
// means that a library already present is not read twice.
void MaterialManager::PreloadLibraries()
{
    GraphicsDriver* driver = GetMaterialDirect3DDriver();
    for (const char16_t* name : Globals::PreloadedMaterialLibraries)
        GetMaterial(YDBase::YDString(name), driver);
}

void MaterialManager::ReloadShaders()
{
    Multithreading::ScopedLock guard(m_lock);
    // Both kinds of shader are reloaded before any pass is rebuilt, so that the passes are made
    // from the new shaders.
    MaterialShaderManager::GetInstance().ReloadVertexShaders();
    MaterialShaderManager::GetInstance().ReloadPixelShaders();
    for (const MaterialPointer& library : m_libraries)
        if (Material* material = library.Get())
            material->RebuildPasses();
}

void MaterialManager::ReselectTechniques()
{
    Multithreading::ScopedLock guard(m_lock);
    for (const MaterialPointer& library : m_libraries)
        if (Material* material = library.Get())
            material->ReselectTechniques();
}

// Only the manager's own references go, so a library still held elsewhere lives on. The lock is
// released before the state manager is called.
void MaterialManager::ReleaseAll()
{
    {
        Multithreading::ScopedLock guard(m_lock);
        m_libraries.clear();
    }
    MaterialStateManager::GetInstance().ReleaseDefaultState();
}

void MaterialManager::PurgeEmpty()
{
    Multithreading::ScopedLock guard(m_lock);
    // Walking from the end keeps the indexes still to be visited correct after an erase. The test
    // comes before the step, so i runs from size - 1 down to 0 and an empty list is left alone.
    for (size_t i = m_libraries.size(); i-- > 0;)
        if (!m_libraries[i].Get())
            m_libraries.erase(m_libraries.begin() + static_cast<std::ptrdiff_t>(i));
}

size_t MaterialManager::GetLibraryCount()
{
    Multithreading::ScopedLock guard(m_lock);
    return m_libraries.size();
}
}
