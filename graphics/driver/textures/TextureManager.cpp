/*
 * Finds, loads, creates and reloads textures by name. GetTexture looks in the caches under the
 * manager's lock, marks the name as being loaded, drops the lock for the slow work, then stores
 * the result and removes the mark under the lock again. Loads go through CreateTextureFromData,
 * which picks a decoder by the name's extension, either at once or from a task of the load queue.
 * File textures are cached under a lower-case key without extension, with a hash index beside the
 * map that must be rebuilt after erasing. Reloads put new device textures into existing objects,
 * so pointers held elsewhere stay valid.
 */
#include "graphics/driver/textures/TextureManager.h"

#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/globals/GraphicsNames.h"
#include "base/files/FileAccess.h"
#include "base/log/Log.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/textures/DDSResourceHelper.h"
#include "graphics/driver/textures/TextureLoadQueue.h"
#include "resources/archives/RIMSource.h"
#include "resources/manager/PureResourceHelper.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"

#include <atomic>
#include <iterator>
#include <set>
#include <utility>

namespace TexManager
{
namespace
{
std::atomic<TextureManager*> g_textureManager{nullptr};
// Kept apart from the pointer because the two differ during destruction: Exists is already false
// while GetInstance still returns the manager being deleted, so no second one is made.
std::atomic<bool> g_textureManagerExists{false};
std::atomic<bool> g_texturesRenderingEnabled{false};
Multithreading::Mutex g_textureManagerCreation{true};

Graphics::GraphicsDriver* TextureManagerThreadDriver()
{
    return Ydrin::GetGraphics().GetDriverForCurrentThread();
}

// The size the calling thread asked for its next texture from PNG or JPEG data; -1: the file's.
thread_local int32_t t_textureLoadWidth = -1;
// Both sizes are per thread, so a request made on one thread cannot resize an image that another
// is loading.
thread_local int32_t t_textureLoadHeight = -1;

uint32_t TextureManagerUpdateThreadId()
{
    const Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    return manager ? manager->GetUpdateThreadId() : 0;
}

// The length of a name's cache key: up to the first '.'.
uint32_t TextureKeyLength(const YDBase::YDString& name)
{
    // The first dot counts, not the last: "a.b.tga" has the key "a".
    const int dot = name.Find(u'.');
    return dot >= 0 ? static_cast<uint32_t>(dot) : name.Length();
}

char16_t TextureKeyChar(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// FNV-1a over the key's characters as NormaliseTextureName makes them.
uint64_t TextureKeyHash(const YDBase::YDString& name)
{
    // A name and its key hash alike, since the cut and the lower-casing happen while reading:
    // "Skin01.TGA" and "skin01" both hash the six characters "skin01". This is what lets a lookup
    // do without building a key.
    const char16_t* text = name.c_str();
    const uint32_t length = TextureKeyLength(name);
    uint64_t hash = 14695981039346656037ull;
    for (uint32_t i = 0; i < length; ++i)
    {
        hash ^= TextureKeyChar(text[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Whether the name normalises to the key.
bool TextureNameHasKey(const YDBase::YDString& name, const YDBase::YDString& key)
{
    // Different keys can share a hash, so an index hit counts only after this comparison. The key
    // must already be normalised, as only the name's characters are lowered here.
    const uint32_t length = TextureKeyLength(name);
    if (length != key.Length())
        return false;
    const char16_t* text = name.c_str();
    const char16_t* wanted = key.c_str();
    for (uint32_t i = 0; i < length; ++i)
        if (TextureKeyChar(text[i]) != wanted[i])
            return false;
    return true;
}

void TextureManagerRIMReload(void* texture, const uint8_t* bytes, uint32_t size)
{
    // The pointer is read directly, because GetInstance would create a manager just to serve a
    // reload. The untyped argument must be a TexturePointer, as DDSResourceHelper::Process makes
    // them.
    TextureManager* manager = g_textureManager.load();
    auto* pointer = static_cast<TexturePointer*>(texture);
    if (manager && pointer && pointer->Get())
        manager->ReloadFromDDSData(pointer->Get(), bytes, size);
}
}

ImageKind GetImageKind(const YDBase::YDString& name)
{
    // Four characters of extension need at least one of name before them, so a bare ".tga" is of
    // the other kind.
    if (name.Length() < 5)
        return ImageKindOther;
    // The kinds are numbered in the order of the extension list.
    static_assert(std::size(Globals::TextureExtensions) == ImageKindOther);
    for (int32_t kind = 0; kind < ImageKindOther; ++kind)
        if (name.TailEqualsNoCase(Globals::TextureExtensions[kind], 4))
            return static_cast<ImageKind>(kind);
    return ImageKindOther;
}

// Lowers A to Z only; other letters keep their case. TextureKeyChar must follow the same rule, or
// the hash index would miss names that the map holds.
YDBase::YDString LowerCaseTextureName(const YDBase::YDString& name)
{
    YDBase::YDString lower = name;
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return lower;
}

// "Skin01.TGA" becomes "skin01". Files that differ only in extension therefore share one cache
// entry, and the first one loaded serves both.
YDBase::YDString NormaliseTextureName(const YDBase::YDString& name)
{
    YDBase::YDString key = LowerCaseTextureName(name);
    const int dot = key.Find(u'.');
    if (dot >= 0)
        key.SetLength(static_cast<YDBase::YDString::size_type>(dot));
    return key;
}

YDBase::YDString TextureDDSResourceName(const YDBase::YDString& name)
{
    // Cache keys have no dot, so a key passed in here gets the first extension of the list; a name
    // with a dot anywhere is left as it is.
    return name.Find(u'.') < 0 ? name + Globals::TextureExtensions[0] : name;
}

bool TextureThreadsStopping()
{
    const Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    return manager && manager->IsStopping();
}

// ---- Life

TextureManager* TextureManager::GetInstance()
{
    if (TextureManager* manager = g_textureManager.load())
        return manager;
    Multithreading::ScopedLock guard(g_textureManagerCreation);
    // Tested again under the lock, since another thread may have created the manager between the
    // first test and the lock.
    if (!g_textureManager.load())
    {
        // Both values are set after the constructor has finished, so other threads do not get a
        // half-built manager.
        g_textureManager.store(new TextureManager());
        g_textureManagerExists.store(true);
    }
    return g_textureManager.load();
}

void TextureManager::DestroyInstance()
{
    Multithreading::ScopedLock guard(g_textureManagerCreation);
    TextureManager* manager = g_textureManager.load();
    if (!manager)
        return;
    // The order matters: textures released by the destructor see Exists as false and bypass the
    // pool, and the pointer is cleared only when the manager is gone.
    g_textureManagerExists.store(false);
    delete manager;
    g_textureManager.store(nullptr);
}

bool TextureManager::Exists()
{
    return g_textureManagerExists.load();
}

void TextureManager::SetRenderingEnabled(bool enabled)
{
    g_texturesRenderingEnabled.store(enabled);
    TexturePool::SetEnabled(enabled);
}

bool TextureManager::IsRenderingEnabled()
{
    return g_texturesRenderingEnabled.load();
}

TextureManager::TextureManager() : m_loadQueue(std::make_unique<TextureLoadQueue>(*this))
{
    YD::PureResourceHelper::Register(Globals::TextureResourceTypeName, new DDSResourceHelper());
    YDResMan::RIMSource::SetTextureReloadFunction(&TextureManagerRIMReload);
    // Without a driver for this thread no placeholder texel is made, and the manager still comes
    // up.
    if (Graphics::GraphicsDriver* driver = TextureManagerThreadDriver())
    {
        // The placeholder texel: one transparent black A8R8G8B8 texel in the managed pool.
        m_defaultDeviceTexture = driver->CreateTexture2D(1, 1, 1, 0, 3, 1);
        if (m_defaultDeviceTexture)
        {
            const uint32_t transparent = 0;
            m_defaultDeviceTexture->UploadLevel(0, &transparent, sizeof(transparent));
        }
    }
}

TextureManager::~TextureManager()
{
    // Queued loads are withdrawn, running ones waited for, before the objects they fill go.
    m_loadQueue->Shutdown();
    m_loadQueue.reset();
    // The reload function is taken out before the pool and the default texture go, so that no
    // reload is sent to a manager without them.
    YDResMan::RIMSource::SetTextureReloadFunction(nullptr);
    m_pool.Clear();
    DestroyDeviceTexture(m_defaultDeviceTexture);
    m_defaultDeviceTexture = nullptr;
}

// ---- Lookups

Graphics::Texture* TextureManager::FindLocked(const YDBase::YDString& name)
{
    // The caller holds m_lock. A file texture hides a created one of the same name.
    if (Graphics::Texture* texture = m_fileTextures.Find(name))
        return texture;
    return m_createdTextures.Find(name);
}

Graphics::Texture* TextureManager::FindFileTextureByName(const YDBase::YDString& name) const
{
    // Returns null for an unknown name, for a hash shared with another key and for an entry whose
    // texture is gone. GetTexture then searches again by the full key, so a miss here costs time
    // and not correctness.
    const FileEntry* const* entry = m_fileIndex.Find(TextureKeyHash(name));
    return entry && TextureNameHasKey(name, (*entry)->first) ? (*entry)->second.Get() : nullptr;
}

void TextureManager::StoreFileTexture(const YDBase::YDString& key, Graphics::Texture* texture)
{
    m_fileTextures.Store(key, texture);
    // The map's entries stay where they are while others come and go; only erasing moves the index.
    const auto stored = m_fileTextures.Entries().find(key);
    // The index keeps the address of the map's entry, not a copy. Code that erases from
    // m_fileTextures must call IndexFileTextures before the next lookup, or the index would point
    // at freed entries.
    m_fileIndex.Insert(TextureKeyHash(key), &*stored);
}

void TextureManager::IndexFileTextures()
{
    m_fileIndex.Clear();
    for (const FileEntry& entry : m_fileTextures.Entries())
        m_fileIndex.Insert(TextureKeyHash(entry.first), &entry);
}

TexturePointer TextureManager::FindTexture(const YDBase::YDString& name)
{
    Multithreading::ScopedLock guard(m_lock);
    // The safe pointer is made while the lock is held, before another thread can change the cache.
    return TexturePointer(FindLocked(name));
}

int32_t TextureManager::GetTextureWidthByName(const YDBase::YDString& name)
{
    const TexturePointer texture = FindTexture(name);
    // Nothing is loaded to answer this: a name that is not cached, or whose object has no device
    // texture, gives -1. For a queued load the size is the placeholder's until the task has run.
    Graphics::TextureInternal* device = texture.Get() ? texture->GetDeviceTexture() : nullptr;
    return device ? device->GetWidth() : -1;
}

int32_t TextureManager::GetTextureHeightByName(const YDBase::YDString& name)
{
    const TexturePointer texture = FindTexture(name);
    Graphics::TextureInternal* device = texture.Get() ? texture->GetDeviceTexture() : nullptr;
    return device ? device->GetHeight() : -1;
}

YDBase::YDString TextureManager::GetTextureName(const Graphics::Texture* texture)
{
    Multithreading::ScopedLock guard(m_lock);
    // A linear search through both caches, file textures first. A texture stored under several
    // names, such as the missing texture, gives the first one met.
    if (texture)
        for (const ResourceCache<Graphics::Texture>* cache : {&m_fileTextures, &m_createdTextures})
            for (const auto& [name, entry] : cache->Entries())
                if (entry.Get() == texture)
                    return name;
    return YDBase::YDString();
}

// ---- Loading marks

std::vector<YDBase::YDString>* TextureManager::MarksOfCallingThread()
{
    // Only the update and the streaming thread keep marks; other threads get null and load
    // unmarked. The lists are shared, so their contents may be touched only under m_lock.
    const uint32_t self = Multithreading::GetCurrentThreadId();
    if (self == TextureManagerUpdateThreadId())
        return &m_updateMarks;
    const int32_t streaming = Ydrin::GetStreamingThreadId();
    if (streaming != -1 && self == static_cast<uint32_t>(streaming))
        return &m_streamingMarks;
    return nullptr;
}

bool TextureManager::OtherThreadLoads(const YDBase::YDString& key)
{
    const std::vector<YDBase::YDString>* own = MarksOfCallingThread();
    // Only the last mark is compared, which is the innermost load of that thread. The caller's own
    // list is skipped, or a nested load would wait for itself; a thread without marks checks both
    // lists.
    for (const std::vector<YDBase::YDString>* marks : {&m_updateMarks, &m_streamingMarks})
        if (marks != own && !marks->empty() && marks->back().EqualsNoCase(key))
            return true;
    return false;
}

// ---- Textures by name

TexturePointer TextureManager::GetTexture(const YDBase::YDString& name, int32_t poolKind, bool allowAsync)
{
    // Pool kind 0 is granted only if the front end uses default pool textures and rendering is
    // enabled; otherwise the request becomes kind 1.
    if (poolKind == 0 && !(Ydrin::GetGraphics().UsesDefaultPoolTextures() && IsRenderingEnabled()))
        poolKind = 1;
    Multithreading::ScopedLock guard(m_lock);
    // The common case, a name loaded before, makes no key.
    if (Graphics::Texture* cached = FindFileTextureByName(name))
        return TexturePointer(cached);
    const YDBase::YDString key = NormaliseTextureName(name);
    if (Graphics::Texture* cached = FindLocked(key))
        return TexturePointer(cached);
    if (!key.IsEmpty() && OtherThreadLoads(key))
    {
        // The other marked thread loads this name now: share its result once it is done.
        while (OtherThreadLoads(key))
        {
            // The lock has to be let go on each pass, because the other thread needs it to store
            // its texture and take its mark away.
            guard.Unlock();
            if (TextureThreadsStopping())
            {
                QM_LOG(Graphics, u"GetTexture: gave up waiting for \"%ls\", the threads are stopping", key.c_str());
                return TexturePointer();
            }
            Multithreading::Yield();
            guard.Lock();
        }
        // Null if the other thread's load gave nothing; it is not tried again here.
        return TexturePointer(FindLocked(key));
    }
    std::vector<YDBase::YDString>* marks = MarksOfCallingThread();
    // Marked under the same lock as the search above, so two marked threads cannot both find the
    // name absent and start loading it.
    if (marks)
        marks->push_back(key);
    // Loading may wait for resources and call GetTexture again for the missing texture, so other
    // threads must be able to use the caches meanwhile.
    guard.Unlock();

    TexturePointer result;
    if (name.IsEmpty())
    {
        // An empty name gives an object that borrows the default texel, so releasing it leaves the
        // shared texel alone.
        result.Assign(new Graphics::Texture(m_defaultDeviceTexture, false));
    }
    else
    {
        YDResMan::ResourceHandle resource;
        if (name.Find(u'.') < 0)
        {
            // The extensions are tried in list order and the first resource found wins.
            for (const char16_t* extension : Globals::TextureExtensions)
            {
                resource = YDResMan::RequestResource(name + extension, 2);
                if (!resource.IsEmpty())
                    break;
            }
        }
        else
        {
            resource = YDResMan::RequestResource(name, 2);
        }

        if (resource.IsEmpty())
        {
            // The test ends the recursion when the missing texture itself cannot be found. The
            // substitute is stored under the requested key below, so later requests do not search
            // again until ForgetMissingTextures.
            if (key != Globals::MissingTexture)
                result = GetTexture(Globals::MissingTexture, poolKind, false);
        }
        else
        {
            // The resource's name is used instead of the caller's, because the decoder is picked
            // by extension and the caller may have given none.
            const YDBase::YDString resourceName = resource.GetName();
            const int32_t mode = Ydrin::GetGame().GetGameMode();
            // Only the update thread queues loads, and only if the caller, the manager's setting
            // and the game's state allow it. Resources from a RIM are loaded at once. A queued
            // load caches its placeholder, so later requests share it while it is being filled.
            const bool async = allowAsync && m_asyncLoading && IsRenderingEnabled() &&
                               Multithreading::GetCurrentThreadId() == TextureManagerUpdateThreadId() &&
                               (Ydrin::GetGraphics().IsLoadingScreenActive() || mode == 0 || mode == 1) &&
                               !resource.IsFromRIM();
            if (async)
                result = m_loadQueue->QueueLoad(resourceName, poolKind, resource);
            else if (resource.WaitUntilLoaded())
                result = CreateTextureFromData(resourceName, resource, nullptr, poolKind);
            else
                QM_LOG(Graphics, u"GetTexture: \"%ls\" failed to load", resourceName.c_str());
        }
    }

    guard.Lock();
    // A failed load is not cached, so the next request tries again.
    if (result.Get())
        StoreFileTexture(key, result.Get());
    // Removed after the result is stored and under the same lock: a waiter that sees the mark gone
    // can already find the texture. Nested loads have taken their own marks off by now, so the
    // last one is this call's.
    if (marks && !marks->empty())
        marks->pop_back();
    return result;
}

void TextureManager::ReplaceDeviceTexture(Graphics::Texture& texture, Graphics::TextureInternal* deviceTexture)
{
    // The lock spans both steps, so a thread that also takes it does not see the object between
    // its old and new device texture. Each step locks again inside.
    texture.LockTexture();
    texture.ReleaseDeviceTexture();
    texture.SetDeviceTexture(deviceTexture, true);
    texture.UnlockTexture();
}

TexturePointer TextureManager::LoadImageTexture(const uint8_t* bytes, uint32_t size, Graphics::Texture* existing,
                                                bool tga)
{
    Graphics::GraphicsDriver* driver = TextureManagerThreadDriver();
    Graphics::TextureInternal* device = nullptr;
    if (driver && tga)
        device = LoadTGA(bytes, size, *driver);
    else if (driver)
    {
        // Reading the size also resets it to -1, so a request applies to one PNG or JPEG image and
        // the next one gets its file's size.
        const int32_t width = std::exchange(t_textureLoadWidth, -1);
        const int32_t height = std::exchange(t_textureLoadHeight, -1);
        // The size is state of the driver, so setting it and creating the texture must not be
        // interleaved with another sized load.
        Multithreading::ScopedLock sized(m_sizedCreationLock);
        driver->SetTextureLoadSize(width, height);
        device = driver->CreateTextureFromMemory(bytes, size);
    }
    if (existing)
    {
        // The existing object is returned even if decoding failed; its old device texture is gone
        // by then and its pointer is null.
        ReplaceDeviceTexture(*existing, device);
        return TexturePointer(existing);
    }
    if (!device)
        return TexturePointer();
    return TexturePointer(new Graphics::Texture(device, true));
}

TexturePointer TextureManager::CreateTextureFromData(const YDBase::YDString& name,
                                                     const YDResMan::ResourceHandle& resource,
                                                     Graphics::Texture* existing, int32_t poolKind)
{
    TexturePointer result;
    // The source stays locked while its data is read. The paths below all run on to UnlockSource,
    // and an early return added between them would leave it locked.
    if (!resource.LockSource())
    {
        QM_LOG(Graphics, u"CreateTextureFromData: the source of \"%ls\" is not available", name.c_str());
        return result;
    }
    const uint8_t* data = resource.GetData();
    const uint32_t size = resource.GetSize();
    if (data)
    {
        // Goes by the name's extension, not by the content: anything but TGA, PNG and JPEG takes
        // the default branch.
        switch (GetImageKind(name))
        {
        case ImageKindTGA:
            result = LoadImageTexture(data, size, existing, true);
            break;
        case ImageKindPNG:
        case ImageKindJPEG:
            result = LoadImageTexture(data, size, existing, false);
            break;
        default:
        {
            if (!resource.GetEntry()->IsHandled())
            {
                // Read before the "dds" helper was registered (a module archive loaded before the
                // manager existed): the entry holds the file's bytes.
                result = LoadDDSTexture(data, size, existing, poolKind);
                break;
            }
            // The "dds" helper has turned the bytes into a safe pointer to the resource's texture.
            const auto* owned = reinterpret_cast<const TexturePointer*>(data);
            Graphics::Texture* loaded = owned->Get();
            if (existing && loaded && existing != loaded)
            {
                loaded->LockTexture();
                Graphics::TextureInternal* device = loaded->GetDeviceTexture();
                // If both objects already point at the same device texture nothing is moved, as
                // replacing it would release the one just put in. Otherwise it is detached first,
                // so that it has one owner.
                if (device != existing->GetDeviceTexture())
                {
                    loaded->DetachDeviceTexture();
                    ReplaceDeviceTexture(*existing, device);
                }
                loaded->UnlockTexture();
                result.Assign(existing);
            }
            else
            {
                result.Assign(loaded);
            }
            break;
        }
        }
    }
    resource.UnlockSource();
    if (!result.Get())
        QM_LOG(Graphics, u"CreateTextureFromData: \"%ls\" could not be decoded", name.c_str());
    return result;
}

TexturePointer TextureManager::LoadDDSTexture(const uint8_t* bytes, uint32_t size, Graphics::Texture* existing,
                                              int32_t poolKind)
{
    Graphics::GraphicsDriver* driver = TextureManagerThreadDriver();
    if (existing)
    {
        existing->LockTexture();
        // The old device texture goes before the new one is made, so a pooled one is back in the
        // pool when LoadDDS runs. If decoding fails the object is left without one and the result
        // is null.
        existing->ReleaseDeviceTexture();
        Graphics::TextureInternal* device =
            driver ? LoadDDS(bytes, size, *driver, static_cast<uint32_t>(poolKind), *this) : nullptr;
        existing->SetDeviceTexture(device, true);
        existing->UnlockTexture();
        return device ? TexturePointer(existing) : TexturePointer();
    }
    Graphics::TextureInternal* device =
        driver ? LoadDDS(bytes, size, *driver, static_cast<uint32_t>(poolKind), *this) : nullptr;
    if (!device)
        return TexturePointer();
    return TexturePointer(new Graphics::Texture(device, true));
}

void TextureManager::ReloadFromDDSData(Graphics::Texture* existing, const uint8_t* bytes, uint32_t size)
{
    // Pool kind 0 is passed on directly, without the check that GetTexture makes.
    if (existing)
        LoadDDSTexture(bytes, size, existing, 0);
}

TexturePointer TextureManager::LoadTextureFromFile(const YDBase::YDString& path, int32_t poolKind)
{
    std::vector<uint8_t> bytes;
    {
        YDFileAccess::FileAccess file(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                      YDFileAccess::kHintSequential);
        const int64_t size = file.IsOpen() ? file.GetSize() : -1;
        // An empty file, or one whose size does not fit 32 bits, counts as unreadable, and so does
        // a short read. An empty buffer stands for failure from here on.
        if (size > 0 && size <= static_cast<int64_t>(UINT32_MAX))
        {
            bytes.resize(static_cast<size_t>(size));
            if (file.Read(bytes.data(), 1, bytes.size()) != bytes.size())
                bytes.clear();
        }
        if (bytes.empty())
            QM_LOG(Graphics, u"LoadTextureFromFile: \"%ls\" cannot be read", path.c_str());
    }
    TexturePointer result;
    if (!bytes.empty() && bytes.size() <= UINT32_MAX)
    {
        const auto size = static_cast<uint32_t>(bytes.size());
        switch (GetImageKind(path))
        {
        case ImageKindTGA:
            result = LoadImageTexture(bytes.data(), size, nullptr, true);
            break;
        case ImageKindPNG:
        case ImageKindJPEG:
            result = LoadImageTexture(bytes.data(), size, nullptr, false);
            break;
        default:
            result = LoadDDSTexture(bytes.data(), size, nullptr, poolKind);
            break;
        }
    }
    // The file's own texture is not put in the caches; only this substitute comes from them.
    if (!result.Get())
        result = GetTexture(Globals::MissingTexture, poolKind, false);
    return result;
}

// ---- Created textures

TexturePointer TextureManager::CreateNamedTexture(const YDBase::YDString& name, uint32_t width, uint32_t height,
                                                  uint32_t levels, uint32_t usage, uint32_t format)
{
    Multithreading::ScopedLock guard(m_lock);
    // A name in use, by a file texture or a created one, is refused with null and the present
    // texture stays.
    if (FindLocked(name))
        return TexturePointer();
    Graphics::GraphicsDriver* driver = TextureManagerThreadDriver();
    Graphics::TextureInternal* device = driver ? driver->CreateTexture2D(width, height, levels, usage, format, 1) : nullptr;
    // The object is made and stored even if the device texture could not be created, so callers
    // must test GetDeviceTexture as well as the result.
    TexturePointer result(new Graphics::Texture(device, true));
    m_createdTextures.Store(name, result.Get());
    return result;
}

TexturePointer TextureManager::CreateRenderTexture(const YDBase::YDString& name, uint32_t width, uint32_t height,
                                                   uint32_t levels, uint32_t format, bool ownDepth, bool deviceDepth,
                                                   bool clear)
{
    Graphics::GraphicsDriver* driver = TextureManagerThreadDriver();
    // Tested before anything is stored, so that a missing driver does not leave the name taken.
    if (!driver)
        return TexturePointer();
    TexturePointer result = CreateNamedTexture(name, width, height, levels, 8, format);
    Graphics::TextureInternal* device = result.Get() ? result->GetDeviceTexture() : nullptr;
    if (!device)
        return result;
    if (clear)
    {
        int32_t lockedWidth = 0;
        int32_t lockedHeight = 0;
        int32_t pitch = 0;
        if (auto* bits = static_cast<uint8_t*>(device->LockLevelZero(lockedWidth, lockedHeight, pitch)))
        {
            // The pitch is in bytes and may exceed the texels of a row, so whole rows are cleared,
            // padding included: a pitch of 1024 and a height of 256 give 262144 bytes. If the lock
            // fails the texture stays uncleared.
            std::fill(bits, bits + static_cast<size_t>(pitch) * height, uint8_t(0));
            device->UnlockLevelZero();
        }
    }
    // deviceDepth wins over ownDepth: the mode is 1 if the first is set, 2 if only the second is,
    // and 0 if neither is.
    const uint32_t depthMode = deviceDepth ? 1 : ownDepth ? 2 : 0;
    device->SetRenderTarget(driver->CreateRenderTarget(device, depthMode, 28));
    return result;
}

// ---- Management

void TextureManager::ReloadTextures(bool onlyLost)
{
    Multithreading::ScopedLock guard(m_lock);
    m_pool.RecreateFreeTextures();
    if (Ydrin::GetGraphics().UsesDefaultPoolTextures())
        YDResMan::ResourceManager::Instance().ReloadGpuTextures();
    for (const auto& [name, entry] : m_fileTextures.Entries())
    {
        Graphics::Texture* texture = entry.Get();
        if (!texture)
            continue;
        if (onlyLost)
        {
            // With onlyLost, objects without any device texture are skipped too; those reloaded
            // have one that has lost what it wraps.
            Graphics::TextureInternal* device = texture->GetDeviceTexture();
            if (!device || device->HasDeviceTexture())
                continue;
        }
        // Keys carry no extension, so the first one of the list is asked for. An entry without
        // such a resource keeps what it has.
        const YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(TextureDDSResourceName(name), 3);
        if (!resource.IsEmpty())
            CreateTextureFromData(name, resource, texture, 1);
    }
    // Repeated because the reloads above may have put their old textures into the pool.
    m_pool.RecreateFreeTextures();
    Ydrin::GetGUIFramework().RefreshImageTextures();
}

void TextureManager::DropUnusedTextures()
{
    Multithreading::ScopedLock guard(m_lock);
    for (ResourceCache<Graphics::Texture>* cache : {&m_fileTextures, &m_createdTextures})
    {
        auto& entries = cache->Entries();
        // A cached safe pointer reads null once its texture is gone. Taking the iterator that
        // erase returns keeps the loop valid.
        for (auto it = entries.begin(); it != entries.end();)
            it = it->second.Get() ? std::next(it) : entries.erase(it);
    }
    // The index still holds addresses of the erased entries until this call.
    IndexFileTextures();
}

void TextureManager::ForgetMissingTextures()
{
    Multithreading::ScopedLock guard(m_lock);
    Graphics::Texture* missing = m_fileTextures.Find(Globals::MissingTexture);
    auto& entries = m_fileTextures.Entries();
    for (auto it = entries.begin(); it != entries.end();)
    {
        Graphics::Texture* texture = it->second.Get();
        // Drops dead entries and names that were given the missing texture as a substitute, so
        // their next request searches for the real resource again. The missing texture's own entry
        // stays while it is alive.
        const bool gone = !texture || (texture == missing && it->first != Globals::MissingTexture);
        it = gone ? entries.erase(it) : std::next(it);
    }
    IndexFileTextures();
}

void TextureManager::FlushPendingLoads()
{
    m_loadQueue->FlushAll();
}

void TextureManager::SetMipSkip(int32_t mipSkip)
{
    // Values below 1 become 1.
    m_mipSkip = mipSkip < 1 ? 1 : mipSkip;
}

void TextureManager::SetTextureQuality(int32_t level)
{
    // Level 0 gives a mip skip of 2, other levels 1. It is set before the reload, so the textures
    // are read again with the new value in place.
    SetMipSkip(level == 0 ? 2 : 1);
    ReloadTextures(false);
}

void TextureManager::SetTextureLoadSize(int32_t width, int32_t height)
{
    // Each side is checked by itself: a request of 256 by 0 is kept as 256 and -1, where -1 means
    // the file's own size.
    t_textureLoadWidth = width >= 1 ? width : -1;
    t_textureLoadHeight = height >= 1 ? height : -1;
}

void TextureManager::ReleaseDeviceTexture(Graphics::TextureInternal* texture)
{
    if (!texture)
        return;
    // Pooled textures go back for reuse and others are destroyed. Texture::ReleaseDeviceTexture
    // ends here while the manager exists, so both kinds can be let go in the same way.
    if (texture->IsPooled())
        m_pool.Release(texture);
    else
        DestroyDeviceTexture(texture);
}

void TextureManager::GetMemoryFootprint(uint32_t& objectBytes, uint32_t& deviceBytes)
{
    Multithreading::ScopedLock guard(m_lock);
    objectBytes = 0;
    deviceBytes = 0;
    const Graphics::Texture* missing = m_fileTextures.Find(Globals::MissingTexture);
    const Graphics::TextureInternal* missingDevice = missing ? missing->GetDeviceTexture() : nullptr;
    bool missingCounted = false;
    for (const ResourceCache<Graphics::Texture>* cache : {&m_fileTextures, &m_createdTextures})
    {
        for (const auto& [name, entry] : cache->Entries())
        {
            // Names count two bytes a character, so ten characters add 20, even if the entry's
            // texture is gone.
            objectBytes += 2 * static_cast<uint32_t>(name.Length());
            Graphics::Texture* texture = entry.Get();
            if (!texture)
                continue;
            // Many names can share the missing texture, so its device texture is counted at the
            // first entry met and skipped afterwards, in both caches.
            if (missingDevice && texture->GetDeviceTexture() == missingDevice)
            {
                if (missingCounted)
                    continue;
                missingCounted = true;
            }
            uint32_t system = 0;
            uint32_t video = 0;
            texture->GetMemoryFootprint(system, video);
            objectBytes += system;
            deviceBytes += video;
        }
    }
}

// ---- The loaders' context

Graphics::TextureInternal* TextureManager::Acquire(Graphics::GraphicsDriver& driver, uint32_t width, uint32_t height,
                                                   uint32_t levels, uint32_t format, uint32_t pool)
{
    (void)driver;
    // The pool needs no driver from the loader, so the argument is ignored.
    return m_pool.Acquire(width, height, levels, format, pool);
}

void TextureManager::Release(Graphics::GraphicsDriver& driver, Graphics::TextureInternal* texture)
{
    (void)driver;
    // Takes the same route as an engine texture's release, so a loader may return pooled and other
    // textures alike.
    ReleaseDeviceTexture(texture);
}
}
