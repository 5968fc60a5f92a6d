#pragma once
// TexManager::TextureManager: the one place where the program gets textures by name.
//
// Names are normalised for the caches (A-Z lower-cased, everything from the first '.' dropped),
// so "Rock_01.DDS" and "rock_01" share one entry; the requested name itself is what is loaded,
// and a name without extension tries ".dds", ".tga", ".png" and ".jpg" in that order. Both caches
// hold weak pointers: a cached name costs nothing once its last user lets go, and its entry then
// reads null. A missing resource gives the "default_missing" texture; a missing "default_missing"
// gives null. Data that cannot be decoded gives null and nothing is cached.
//
// DDS resources are decoded by the resource manager's "dds" helper, which this manager registers,
// so that a DDS texture object belongs to its resource and is shared by every caller. TGA files go
// through LoadTGA, PNG and JPEG through the driver's CreateTextureFromMemory.
//
// Only the update and streaming threads take part in the loading marks: while one of them loads a
// name, the other asking for the same name waits for it and shares the result. Each thread keeps a
// stack of marks, so that the nested fallback load of "default_missing" does not unmark the outer
// load.

#include "base/containers/ResourceCache.h"
#include "base/containers/YDHashMap.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/driver/textures/TextureFileLoading.h"
#include "graphics/driver/textures/TexturePool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace YDResMan
{
class ResourceHandle;
}

namespace TexManager
{
class TextureLoadQueue;

using TexturePointer = Multithreading::TypedSynchSafePointer<Graphics::Texture>;

// The kind of image a name ends in (compared without case): ".dds", ".tga", ".png", ".jpg", other.
enum ImageKind : int32_t
{
    ImageKindDDS = 0,
    ImageKindTGA = 1,
    ImageKindPNG = 2,
    ImageKindJPEG = 3,
    ImageKindOther = 4,
};
ImageKind GetImageKind(const YDBase::YDString& name);
// The cache key of a name: A-Z lower-cased, cut at the first '.'.
YDBase::YDString NormaliseTextureName(const YDBase::YDString& name);
// The resource name with ".dds" when it has none: what a reload or a queued load reads, so that
// those always take the data as DDS.
YDBase::YDString TextureDDSResourceName(const YDBase::YDString& name);
// A-Z lower-cased, everything else kept.
YDBase::YDString LowerCaseTextureName(const YDBase::YDString& name);
// True once the thread manager stops: waits for another thread's load give up then.
bool TextureThreadsStopping();

class TextureManager : public Graphics::IMemoryFootprint, private TextureLoadContext
{
public:
    static TextureManager* GetInstance();
    // Deletes the manager (graphics shutdown); queued loads are withdrawn or waited for first.
    static void DestroyInstance();
    // True while the manager exists (setters that must not create it test this).
    static bool Exists();

    // Set once by the front end when it enables rendering: asynchronous loads and the pool.
    static void SetRenderingEnabled(bool enabled);
    static bool IsRenderingEnabled();

    // ---- Textures by name
    TexturePointer GetTexture(const YDBase::YDString& name, int32_t poolKind = 0, bool allowAsync = true);
    // The cached texture (no loading, no normalisation): loaded textures first, then created ones.
    TexturePointer FindTexture(const YDBase::YDString& name);
    int32_t GetTextureWidthByName(const YDBase::YDString& name);
    int32_t GetTextureHeightByName(const YDBase::YDString& name);
    // The name that holds exactly this texture; empty when none.
    YDBase::YDString GetTextureName(const Graphics::Texture* texture);
    // A texture from a loaded resource; with an existing texture the new device texture goes into
    // it. Null when the data cannot be decoded.
    TexturePointer CreateTextureFromData(const YDBase::YDString& name, const YDResMan::ResourceHandle& resource,
                                         Graphics::Texture* existing, int32_t poolKind);
    // Reads a file directly (not through the resource manager); nothing is cached.
    TexturePointer LoadTextureFromFile(const YDBase::YDString& path, int32_t poolKind);
    // A RIM archive read again: the DDS bytes are decoded anew into the same texture object.
    void ReloadFromDDSData(Graphics::Texture* existing, const uint8_t* bytes, uint32_t size);
    // A DDS texture decoded from bytes: into `existing` when given (null on failure, with its
    // device texture gone), else a new texture object (null on failure).
    TexturePointer LoadDDSTexture(const uint8_t* bytes, uint32_t size, Graphics::Texture* existing, int32_t poolKind);

    // ---- Created textures
    TexturePointer CreateNamedTexture(const YDBase::YDString& name, uint32_t width, uint32_t height, uint32_t levels,
                                      uint32_t usage, uint32_t format);
    TexturePointer CreateRenderTexture(const YDBase::YDString& name, uint32_t width, uint32_t height, uint32_t levels,
                                       uint32_t format, bool ownDepth, bool deviceDepth, bool clear);

    // ---- Management
    // Reads the textures again: every one, or only those whose device object was lost.
    void ReloadTextures(bool onlyLost);
    void ForgetMissingTextures();
    // Forgets the entries of textures that have gone (nothing held them any more).
    void DropUnusedTextures();
    void FlushPendingLoads();
    void SetMipSkip(int32_t mipSkip);
    int32_t GetMipSkip() override { return m_mipSkip; }
    // The video option "TexturePack": 0 drops the top level of DDS textures; then every texture
    // is read again.
    void SetTextureQuality(int32_t level);
    void SetAsyncLoading(bool on) { m_asyncLoading = on; }
    bool GetAsyncLoading() const { return m_asyncLoading; }
    // The next PNG or JPEG texture the calling thread creates from file data gets exactly this
    // size instead of the file's, not rounded to a power of two; that creation clears it. A side
    // below 1 keeps the file's. A name found in a cache, a DDS or a TGA creates nothing from file
    // data, so a caller that may meet one sets the size back to -1 after its load.
    void SetTextureLoadSize(int32_t width, int32_t height);
    TexturePool& GetTexturePool() { return m_pool; }
    TextureLoadQueue& GetLoadQueue() { return *m_loadQueue; }
    // A pooled texture goes back to the pool; any other is destroyed through the submission driver.
    void ReleaseDeviceTexture(Graphics::TextureInternal* texture);
    Graphics::TextureInternal* GetDefaultDeviceTexture() const { return m_defaultDeviceTexture; }
    void GetMemoryFootprint(uint32_t& objectBytes, uint32_t& deviceBytes) override;

    // ---- What the DDS and TGA loaders use
    TextureLoadContext& GetLoadContext() { return *this; }
    Graphics::TextureInternal* Acquire(Graphics::GraphicsDriver& driver, uint32_t width, uint32_t height,
                                       uint32_t levels, uint32_t format, uint32_t pool) override;
    void Release(Graphics::GraphicsDriver& driver, Graphics::TextureInternal* texture) override;

private:
    TextureManager();
    ~TextureManager() override;
    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    using FileEntry = ResourceCache<Graphics::Texture>::Map::value_type;

    Graphics::Texture* FindLocked(const YDBase::YDString& name);
    // The loaded texture cached for the name as asked (not yet normalised); null when the index
    // holds none or its texture has gone.
    Graphics::Texture* FindFileTextureByName(const YDBase::YDString& name) const;
    void StoreFileTexture(const YDBase::YDString& key, Graphics::Texture* texture);
    // After entries left the file cache.
    void IndexFileTextures();
    TexturePointer LoadImageTexture(const uint8_t* bytes, uint32_t size, Graphics::Texture* existing, bool tga);
    // Puts a fresh device texture into an existing texture object, releasing its old one.
    static void ReplaceDeviceTexture(Graphics::Texture& texture, Graphics::TextureInternal* deviceTexture);
    // The calling thread's loading marks.
    std::vector<YDBase::YDString>* MarksOfCallingThread();
    bool OtherThreadLoads(const YDBase::YDString& key);

    ResourceCache<Graphics::Texture> m_fileTextures;
    // The file cache's entries by a 64-bit hash of their key, taken over a name as it stands (A-Z
    // lower-cased, up to the first '.'), so that a name already cached is found without making
    // its key. Two keys of one hash keep the first here; the other is found through its key.
    YDBase::YDHashMap<uint64_t, const FileEntry*> m_fileIndex;
    ResourceCache<Graphics::Texture> m_createdTextures;
    Graphics::TextureInternal* m_defaultDeviceTexture = nullptr;
    TexturePool m_pool;
    std::unique_ptr<TextureLoadQueue> m_loadQueue;
    bool m_asyncLoading = true;
    int32_t m_mipSkip = 1;
    Multithreading::Mutex m_lock{true};
    // The driver keeps one load size for every thread: it is set and used under this lock, so a
    // size goes only to the creation it was asked for.
    Multithreading::Mutex m_sizedCreationLock;
    // Loading marks of the update thread and the streaming thread, innermost last.
    std::vector<YDBase::YDString> m_updateMarks;
    std::vector<YDBase::YDString> m_streamingMarks;
};
}
