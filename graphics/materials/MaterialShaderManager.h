#pragma once
// Graphics::MaterialShaderManager: the process's cache of material shaders, one object per name
// and kind (names compared without regard to ASCII case) while it lives. The extension ".fxo" is
// appended to every name; a name that breaks the material file-name rule reads the default shader
// file of its kind and still carries the requested name. A file that does not exist gives no
// shader, caches nothing and is tried again at the next request. While the simple-pixel-shader
// switch is on, every pixel shader request gives "SimplePixelShader.psh".
//
// Threads: shaders are asked for while materials and passes load, on any thread. Each of the two
// arrays has its own lock; a search and the creation and append of what it did not find are one
// step under it (the file itself is read before, outside the lock). A reload holds the lock of its
// kind throughout.

#include "base/text/YDString.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/materials/MaterialShader.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Graphics
{
class MaterialShaderManager final : public IMemoryFootprint
{
public:
    static MaterialShaderManager& GetInstance();
    // Ends the process's manager (tests; the next GetInstance makes a new one).
    static void DestroyInstance();

    ~MaterialShaderManager() override;
    MaterialShaderManager(const MaterialShaderManager&) = delete;
    MaterialShaderManager& operator=(const MaterialShaderManager&) = delete;

    // Own size, twice the length of each kind's extension and each live shader's report.
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;
    // Removes the entries whose shader has gone: pixel shaders first, each from the last entry.
    void PurgeCache();

    MaterialVertexShaderPointer GetVertexShader(const YDBase::YDString& name);
    MaterialPixelShaderPointer GetPixelShader(const YDBase::YDString& name);
    // Every live shader of the kind reads its file again and gets a new driver shader; the old one
    // is released through the submission driver. Passes cache driver shaders: rebuild them after.
    void ReloadVertexShaders();
    void ReloadPixelShaders();

    // Process-wide, off at start; later GetPixelShader calls only.
    static void SetSimplePixelShader(bool on);
    static bool IsSimplePixelShader();

    size_t GetVertexCacheSize();
    size_t GetPixelCacheSize();

private:
    MaterialShaderManager() = default;

    template <class Kind>
    struct Cache
    {
        std::mutex lock;
        // Weak pointers in load order, each in its own allocation so that growth re-registers nothing.
        std::vector<std::unique_ptr<Multithreading::TypedSynchSafePointer<Kind>>> entries;
    };

    template <class Kind>
    Multithreading::TypedSynchSafePointer<Kind> GetShader(Cache<Kind>& cache, const YDBase::YDString& name,
                                                          const char16_t* defaultFile);
    template <class Kind>
    void Reload(Cache<Kind>& cache, const char16_t* defaultFile);
    template <class Kind>
    static void Purge(Cache<Kind>& cache);
    template <class Kind>
    static void AddFootprints(Cache<Kind>& cache, uint32_t& systemBytes, uint32_t& videoBytes);

    Cache<MaterialVertexShader> m_vertexShaders;
    Cache<MaterialPixelShader> m_pixelShaders;
};
}
