#pragma once
// The two process-wide caches between the engine and the material files.
//
// Graphics::MaterialObjectManager turns a material object name into a Graphics::MaterialObject read
// from its ".mao" file and keeps it, weakly, while anybody holds it: an object whose last holder
// lets go is deleted at the next safe point and its entry reads empty until the name is asked for
// again. Names are cache keys exactly as asked ("Rock" and "Rock.mao" are two objects read from the
// same file). A name that cannot be loaded gives the "Default_Miss01.mao" object and is not cached,
// so each request tries it again. Loading runs outside the lock: two threads asking for one new
// name may both load it, each keeps its own object and the later one stays cached.
//
// Graphics::MaterialManager turns a library name into a Graphics::Material read from its ".mat"
// file ("<name>.xml"), found again by name without A-Z case, and keeps every library it loaded until
// ReleaseAll. A name that breaks the material file-name rule, or a library that is missing or does
// not parse, gives "Default_Missing.mat" (under the requested name for a bad name). The lock is
// held over the whole of a request, load included, so each name is read once.
//
// Both answer empty only when their fallback is missing too. Nothing is logged here.

#include "base/containers/ResourceCache.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialObject.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class MaterialObjectInstance;

class MaterialObjectManager final : public IMemoryFootprint
{
public:
    static MaterialObjectManager& GetInstance();
    // Ends the process's manager (tests; the next GetInstance makes a new one).
    static void DestroyInstance();

    MaterialObjectManager() = default;
    ~MaterialObjectManager() override;
    MaterialObjectManager(const MaterialObjectManager&) = delete;
    MaterialObjectManager& operator=(const MaterialObjectManager&) = delete;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    // Counted; the fallback object for a name that cannot be loaded; empty when that fails too.
    MaterialObjectPointer GetMaterialObject(const YDBase::YDString& name);
    // A new instance over GetMaterialObject's answer, owned by the caller; null when that is empty.
    MaterialObjectInstance* CreateInstance(const YDBase::YDString& name);
    // The cache entry (weak; empty for a name not cached or an object that has gone).
    MaterialObjectPointer Find(const YDBase::YDString& name);
    // Registers the object under its name, weakly.
    void Insert(const MaterialObjectPointer& object);
    // Reads the object's file (not the cache); empty when there is none or it does not parse.
    MaterialObjectPointer Load(const YDBase::YDString& name);
    // Forgets every entry (the objects live on while held).
    void Clear();
    // Every live object reads its file again (after a detail level change).
    void ReloadAll();
    size_t GetCacheSize();

private:
    Multithreading::Mutex m_lock{true};
    ResourceCache<MaterialObject> m_cache;
};

class MaterialManager final : public IMemoryFootprint
{
public:
    static MaterialManager& GetInstance();
    // Ends the process's manager (tests; the next GetInstance makes a new one).
    static void DestroyInstance();

    MaterialManager() = default;
    ~MaterialManager() override;
    MaterialManager(const MaterialManager&) = delete;
    MaterialManager& operator=(const MaterialManager&) = delete;

    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    // Counted; the fallback library for a name that cannot be loaded; empty when that fails too.
    MaterialPointer GetMaterial(const YDBase::YDString& name, GraphicsDriver* driver = nullptr);
    // Reads the library and keeps it; empty when its file is missing or does not parse.
    MaterialPointer LoadLibrary(const YDBase::YDString& name, GraphicsDriver* driver = nullptr);
    // The libraries of graphics start-up (Globals::PreloadedMaterialLibraries), in order.
    void PreloadLibraries();
    // After the device's objects were rebuilt: every shader again, then every pass.
    void ReloadShaders();
    // After a detail level change: every semantic selects its technique again.
    void ReselectTechniques();
    // Graphics shutdown: lets go of every library and of the state manager's default state.
    void ReleaseAll();
    // Drops the entries whose library has gone.
    void PurgeEmpty();
    size_t GetLibraryCount();

private:
    Multithreading::Mutex m_lock{true};
    std::vector<MaterialPointer> m_libraries;
};
}
