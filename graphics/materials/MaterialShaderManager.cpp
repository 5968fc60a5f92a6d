/*
 * Hands out material vertex and pixel shaders by name, creating one from its compiled file when no
 * live shader has that name and sharing it while somebody still holds it. Both kinds run through
 * the same private templates, which receive the cache to work on and the default file. The caches
 * never keep a shader alive: dead entries are passed over by searches, reloads and footprints, and
 * stay in the array until PurgeCache. The two locks are never held together.
 */
#include "graphics/materials/MaterialShaderManager.h"

#include "base/globals/GraphicsNames.h"
#include "graphics/materials/MaterialFileName.h"
#include "graphics/materials/MaterialManagerInstance.h"
#include "resources/manager/ResourceHandle.h"

#include <string>

namespace Graphics
{
namespace
{
constexpr uint32_t kMaterialShaderReadPriority = 3;

MaterialManagerInstance<MaterialShaderManager> g_shaderManager;
std::atomic<bool> g_simplePixelShader{false};

// The caller must test the handle: the default file replaces only an ill-formed name, so a
// well-formed name without a file still comes back without content.
YDResMan::ResourceHandle ReadMaterialShaderFile(const YDBase::YDString& name, const char16_t* defaultFile)
{
    const YDBase::YDString fileName =
        MaterialFileNameOrDefault(name, Globals::CompiledShaderExtension, YDBase::YDString(defaultFile));
    return YDResMan::RequestContentAndWait(fileName, kMaterialShaderReadPriority);
}

// The caller must hold the cache's lock and wrap the result in a counted pointer before releasing
// it, since the raw pointer keeps nothing alive.
template <class Kind>
Kind* FindMaterialShader(
    const std::vector<std::unique_ptr<Multithreading::TypedSynchSafePointer<Kind>>>& entries,
    const YDBase::YDString& name)
{
    for (const auto& entry : entries)
        if (Kind* shader = entry->Get(); shader && shader->GetName().EqualsNoCase(name))
            return shader;
    return nullptr;
}
}

MaterialShaderManager& MaterialShaderManager::GetInstance()
{
    return g_shaderManager.Get([] { return new MaterialShaderManager(); });
}

void MaterialShaderManager::DestroyInstance()
{
    g_shaderManager.Destroy();
}

MaterialShaderManager::~MaterialShaderManager() = default;

void MaterialShaderManager::SetSimplePixelShader(bool on)
{
    g_simplePixelShader.store(on, std::memory_order_relaxed);
}

bool MaterialShaderManager::IsSimplePixelShader()
{
    return g_simplePixelShader.load(std::memory_order_relaxed);
}

template <class Kind>
Multithreading::TypedSynchSafePointer<Kind> MaterialShaderManager::GetShader(Cache<Kind>& cache,
                                                                             const YDBase::YDString& name,
                                                                             const char16_t* defaultFile)
{
    using Pointer = Multithreading::TypedSynchSafePointer<Kind>;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (Kind* found = FindMaterialShader(cache.entries, name))
            return Pointer(found);
    }
    // No lock is held here, so a slow read does not hold up requests for shaders already loaded.
    // Two threads may therefore read the same file at once.
    YDResMan::ResourceHandle resource = ReadMaterialShaderFile(name, defaultFile);
    if (resource.IsEmpty() || !resource.GetData())
        return Pointer();
    std::lock_guard<std::mutex> guard(cache.lock);
    // Searched again because another thread may have added the name during the read; its shader is
    // then returned and the bytes read here go unused. Without this, one name could get two
    // shaders.
    if (Kind* found = FindMaterialShader(cache.entries, name))
        return Pointer(found);
    Pointer shader(new Kind(name));
    shader->Create(resource.GetData(), resource.GetSize());
    auto weak = std::make_unique<Pointer>(shader);
    // The cache's copy stops counting while the local pointer still counts, so the shader survives
    // this step and then lives only as long as its users hold it.
    weak->DropReference();
    cache.entries.push_back(std::move(weak));
    return shader;
}

MaterialVertexShaderPointer MaterialShaderManager::GetVertexShader(const YDBase::YDString& name)
{
    return GetShader(m_vertexShaders, name, Globals::DefaultVertexShaderFile);
}

MaterialPixelShaderPointer MaterialShaderManager::GetPixelShader(const YDBase::YDString& name)
{
    // The substitute is cached under its own name, so requests made while the switch is on share
    // one entry and shaders handed out earlier are not touched.
    if (IsSimplePixelShader())
        return GetShader(m_pixelShaders, YDBase::YDString(Globals::SimplePixelShaderName),
                         Globals::DefaultPixelShaderFile);
    return GetShader(m_pixelShaders, name, Globals::DefaultPixelShaderFile);
}

template <class Kind>
void MaterialShaderManager::Reload(Cache<Kind>& cache, const char16_t* defaultFile)
{
    std::lock_guard<std::mutex> guard(cache.lock);
    for (const auto& entry : cache.entries)
    {
        // Counted while it reloads, so that it cannot go meanwhile.
        const Multithreading::TypedSynchSafePointer<Kind> shader(entry->Get());
        if (!shader.Get())
            continue;
        // A failed read leaves the shader as it was. The mutex is not recursive, so nothing called
        // from this loop may ask the same cache for a shader.
        YDResMan::ResourceHandle resource = ReadMaterialShaderFile(shader->GetName(), defaultFile);
        if (!resource.IsEmpty() && resource.GetData())
            shader->Create(resource.GetData(), resource.GetSize());
    }
}

void MaterialShaderManager::ReloadVertexShaders()
{
    Reload(m_vertexShaders, Globals::DefaultVertexShaderFile);
}

void MaterialShaderManager::ReloadPixelShaders()
{
    Reload(m_pixelShaders, Globals::DefaultPixelShaderFile);
}

template <class Kind>
void MaterialShaderManager::Purge(Cache<Kind>& cache)
{
    std::lock_guard<std::mutex> guard(cache.lock);
    // Backwards, because erasing moves later entries down: counting up, the entry after an erased
    // one would be skipped.
    for (size_t i = cache.entries.size(); i-- > 0;)
        if (!cache.entries[i]->Get())
            cache.entries.erase(cache.entries.begin() + static_cast<std::ptrdiff_t>(i));
}

void MaterialShaderManager::PurgeCache()
{
    Purge(m_pixelShaders);
    Purge(m_vertexShaders);
}

template <class Kind>
void MaterialShaderManager::AddFootprints(Cache<Kind>& cache, uint32_t& systemBytes, uint32_t& videoBytes)
{
    std::lock_guard<std::mutex> guard(cache.lock);
    for (const auto& entry : cache.entries)
    {
        const Multithreading::TypedSynchSafePointer<Kind> held(entry->Get());
        Kind* shader = held.Get();
        if (!shader)
            continue;
        uint32_t bytes = 0;
        uint32_t video = 0;
        shader->GetMemoryFootprint(bytes, video);
        systemBytes += bytes;
        videoBytes += video;
    }
}

void MaterialShaderManager::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    const auto extension =
        static_cast<uint32_t>(std::char_traits<char16_t>::length(Globals::CompiledShaderExtension));
    // Two kinds times the extension's length times two bytes a character: the four characters of
    // ".fxo" add 16. These assignments start the totals, so they must precede the AddFootprints
    // calls.
    systemBytes = static_cast<uint32_t>(sizeof(*this)) + 2 * extension * 2;
    videoBytes = 0;
    AddFootprints(m_vertexShaders, systemBytes, videoBytes);
    AddFootprints(m_pixelShaders, systemBytes, videoBytes);
}

size_t MaterialShaderManager::GetVertexCacheSize()
{
    std::lock_guard<std::mutex> guard(m_vertexShaders.lock);
    return m_vertexShaders.entries.size();
}

size_t MaterialShaderManager::GetPixelCacheSize()
{
    std::lock_guard<std::mutex> guard(m_pixelShaders.lock);
    return m_pixelShaders.entries.size();
}
}
