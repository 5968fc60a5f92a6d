/*
 * Connects the Scaleform runtime to the engine by forwarding its callbacks, serving its files and
 * supplying its memory. Commands, external calls and image requests go to the ScaleformManager
 * singleton and are dropped or answered with null while there is no manager. Movie files are
 * requested whole from the resource system, then read through a cursor over the loaded bytes. The
 * allocators pass requests to YDPrivate, and InstallScaleformAllocators registers them with
 * KitMemory.
 */
#include "gui/framework/ScaleformHooks.h"

#include "base/memory/Allocation.h"
#include "gui/framework/ScaleformManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace
{
bool EndsWithSwf(const YDBase::YDString& path)
{
    // The length test comes first because subtracting 4 from a shorter path would point before its
    // text.
    const uint32_t n = path.Length();
    return n >= 4 && YDBase::YDString(path.c_str() + n - 4) == u".swf";
}

constexpr uint32_t kMovieFilePriority = 3;
}

GFile* YdrinGFxFileOpener::OpenFile(const char* path)
{
    // An object is returned even when the resource is not found; the failure shows only through
    // GetErrorCode.
    return new GUI::ScaleformResourceFile(path);
}

void YdrinGFxFSCommandHandler::Callback(GFxMovieView* view, const char* command, const char* argument)
{
    GUI::ScaleformManager* manager = GUI::ScaleformManager::GetInstance();
    if (view && manager)
        manager->OnFSCommand(view, command, argument);
}

void YdrinGFxExternalInterface::Callback(GFxMovieView* view, const char* method, const KitValue* args,
                                         uint32_t count)
{
    GUI::ScaleformManager* manager = GUI::ScaleformManager::GetInstance();
    if (view && manager)
        manager->OnExternalInterfaceCall(view, method, args, count);
}

KitImageInfo* YdrinGFxImageLoader::LoadImage(const char* address)
{
    GUI::ScaleformManager* manager = GUI::ScaleformManager::GetInstance();
    return manager ? manager->LoadImage(address) : nullptr;
}

KitImageInfo* YdrinGFxImageCreator::CreateImage(const KitImageCreateInfo& info)
{
    // Only file input goes to the manager; every other kind of input keeps the base class
    // behaviour.
    if (info.input != KitImageInput_File)
        return KitImageCreator::CreateImage(info);
    GUI::ScaleformManager* manager = GUI::ScaleformManager::GetInstance();
    return manager ? manager->CreateAtlasImage(info) : nullptr;
}

void YdrinGFxImageInitializationVisitor::Visit(GFxMovieDef*, KitResource* resource, uint32_t, const char*)
{
    // The bits above the low byte must equal 1 before the cast to KitImageResource: 0x0102 passes,
    // 0x0201 does not.
    if (!resource || (resource->GetResourceType() >> 8) != 1 || !m_renderer)
        return;
    if (KitImageInfo* info = static_cast<KitImageResource*>(resource)->GetImageInfo())
        info->GetTexture(m_renderer);
}

namespace GUI
{
// Widens byte by byte without decoding UTF-8; null gives an empty string.
YDBase::YDString KitTextToEngine(const char* text)
{
    YDBase::YDString out;
    if (!text)
        return out;
    // Sized once: commands widen their names and paths on every call.
    const size_t length = std::strlen(text);
    out.SetLength(YDBase::YDString::size_type(length));
    char16_t* to = out.data();
    // Going through unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < length; ++i)
        to[i] = char16_t(static_cast<unsigned char>(text[i]));
    return out;
}

// Keeps the low byte of each unit, so text from KitTextToEngine survives the round trip, while
// U+0141 would turn into 0x41.
std::string EngineTextToKit(const YDBase::YDString& text)
{
    std::string out;
    out.reserve(text.Length());
    for (const char16_t* c = text.c_str(); *c; ++c)
        out.push_back(char(*c & 0xFF));
    return out;
}

ScaleformResourceFile::ScaleformResourceFile(const char* path) : m_path(KitTextToEngine(path))
{
    m_narrowPath = EngineTextToKit(m_path);
    // Blocks until the request finishes, so the constructor leaves the file either readable or
    // failed.
    m_resource = YDResMan::RequestResourceAndWait(m_path, kMovieFilePriority);
    // A movie named without its kind is asked for as ".swf"; the packages hold ".gfx" files.
    if (m_resource.IsEmpty() && EndsWithSwf(m_path))
    {
        // "menu.swf" has 8 characters; the first 4 are kept, giving "menu.gfx". m_path still holds
        // the name first asked for.
        YDBase::YDString gfx(m_path.c_str(), m_path.Length() - 4);
        gfx += u".gfx";
        m_resource = YDResMan::RequestResourceAndWait(gfx, kMovieFilePriority);
    }
    if (!m_resource.IsEmpty() && m_resource.GetData())
    {
        // m_start points into data held by m_resource, so it may be used only while that handle is
        // kept.
        m_start = m_resource.GetData();
        m_length = m_resource.GetSize();
    }
}

int32_t ScaleformResourceFile::GetErrorCode()
{
    return !m_resource.IsEmpty() && m_start ? 0 : KitFileError_NotFound;
}

int32_t ScaleformResourceFile::Clamp32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Limits a request to the bytes left: at position 90 of 100, asking for 20 gives 10. It relies on
// m_position never passing m_length, as the unsigned subtraction would wrap.
size_t ScaleformResourceFile::Take(int32_t count) const
{
    if (count <= 0 || !m_start)
        return 0;
    return size_t(std::min<uint64_t>(uint64_t(count), m_length - m_position));
}

int32_t ScaleformResourceFile::Read(uint8_t* buffer, int32_t count)
{
    // A null buffer reads nothing and leaves the position unchanged.
    const size_t n = buffer ? Take(count) : 0;
    if (n != 0)
        std::memcpy(buffer, m_start + m_position, n);
    m_position += n;
    return int32_t(n);
}

int32_t ScaleformResourceFile::SkipBytes(int32_t count)
{
    const size_t n = Take(count);
    m_position += n;
    return int32_t(n);
}

int64_t ScaleformResourceFile::LSeek(int64_t offset, int32_t origin)
{
    if (!m_start)
        return 0;
    // Origin 1 counts from the current position, 2 from the end, and any other value from the
    // start.
    const int64_t base = origin == 1 ? int64_t(m_position) : origin == 2 ? int64_t(m_length) : 0;
    int64_t target = 0;
    // A sum that does not fit in 64 bits goes to the end its offset points towards.
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? 0 : int64_t(m_length);
    // Before the start is the start, past the end the end.
    m_position = uint64_t(std::clamp<int64_t>(target, 0, int64_t(m_length)));
    return int64_t(m_position);
}

bool ScaleformResourceFile::Close()
{
    // The pointer and sizes are cleared along with the resource, so later reads, skips and seeks
    // return 0.
    m_resource.Release();
    m_start = nullptr;
    m_length = 0;
    m_position = 0;
    return true;
}

// --- allocators ---

namespace
{
// Returns the alignment as a power of two: 16 gives bit_width(15) = 4, and 24 gives bit_width(23)
// = 5, meaning 32.
int32_t AlignmentExponent(size_t alignment)
{
    if (alignment <= 1)
        return YDPrivate::AlignDefault;
    // Not a power of two: the next one up serves it.
    return int32_t(std::bit_width(alignment - 1));
}

void* AllocateKitAligned(size_t size, size_t alignment)
{
    if (size == 0)
        size = 1;
    return YDPrivate::Allocate(size, AlignmentExponent(alignment));
}

void* ReallocateKitBlock(void* block, size_t size)
{
    // Resizing to zero frees the block and returns null, so the caller must not use the old
    // pointer again.
    if (size == 0)
    {
        YDPrivate::Free(block);
        return nullptr;
    }
    return YDPrivate::Reallocate(block, size);
}

// KitMemory receives the addresses of these objects, so they have static storage rather than
// living inside the install function.
ScaleformMemoryAllocator g_kitAllocator;
ScaleformDebugMemoryAllocator g_kitDebugAllocator;
}

void* ScaleformMemoryAllocator::Alloc(size_t size)
{
    return YDPrivate::Allocate(size == 0 ? 1 : size);
}

void ScaleformMemoryAllocator::Free(void* block)
{
    YDPrivate::Free(block);
}

void* ScaleformMemoryAllocator::Realloc(void* block, size_t size)
{
    return ReallocateKitBlock(block, size);
}

void* ScaleformMemoryAllocator::AllocAligned(size_t size, size_t alignment, size_t extra)
{
    // Checked before adding, since a wrapped sum would yield a block far smaller than requested.
    if (size > std::numeric_limits<size_t>::max() - extra)
        return nullptr;
    return AllocateKitAligned(size + extra, alignment);
}

void ScaleformMemoryAllocator::FreeAligned(void* block)
{
    // Aligned blocks come from YDPrivate::Allocate too, so they need no separate release path.
    YDPrivate::Free(block);
}

// The debug variants ignore KitDebugInfo and use the same heap calls as the plain allocator.
void ScaleformDebugMemoryAllocator::Free(void* block, const KitDebugInfo&)
{
    YDPrivate::Free(block);
}

void* ScaleformDebugMemoryAllocator::Alloc(size_t size, const KitDebugInfo&)
{
    return YDPrivate::Allocate(size == 0 ? 1 : size);
}

void* ScaleformDebugMemoryAllocator::Realloc(void* block, size_t size, const KitDebugInfo&)
{
    return ReallocateKitBlock(block, size);
}

void ScaleformDebugMemoryAllocator::FreeAligned(void* block, const KitDebugInfo&)
{
    YDPrivate::Free(block);
}

void* ScaleformDebugMemoryAllocator::AllocAligned(size_t size, size_t alignment, const KitDebugInfo&)
{
    return AllocateKitAligned(size, alignment);
}

void InstallScaleformAllocators()
{
    // One object serves as both global and block allocator.
    KitMemory::SetGlobalAllocator(&g_kitAllocator);
    KitMemory::SetBlockAllocator(&g_kitAllocator);
    KitMemory::SetDebugAllocator(&g_kitDebugAllocator);
}
}
