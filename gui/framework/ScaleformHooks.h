#pragma once
// The engine's answers to the interface kit: the states the movie manager installs in the kit's
// loader (log, file opener, the movies' text commands and external calls, user events, image
// creator and image loader), the visitor that makes a movie's image textures when its view is
// created, the file over a loaded resource through which the kit reads movies and font
// libraries, and the two allocators that serve all of the kit's memory from the engine's pools.
//
// Every hook runs on the thread that is inside a call into the kit: the update thread, or the
// loading-screen task while the loading screen is shown. The hooks reach the movie manager
// through its process-wide pointer; a movie's command that comes while no manager exists is
// dropped.

#include "base/text/YDString.h"
#include "platform/flash/GFx.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <string>

class YdrinGFxLog final : public KitLog
{
public:
    // The kit's own reports are not the engine's: a movie that fails to load is traced by the kit
    // itself, and the manager keeps the failure.
    void LogMessage(KitLogKind, const char*) override {}
};

class YdrinGFxFileOpener final : public KitFileOpener
{
public:
    // Always a new GUI::ScaleformResourceFile; the kit asks it whether it is valid.
    GFile* OpenFile(const char* path) override;
};

class YdrinGFxFSCommandHandler final : public KitFSCommandHandler
{
public:
    void Callback(GFxMovieView* view, const char* command, const char* argument) override;
};

class YdrinGFxExternalInterface final : public KitExternalInterface
{
public:
    void Callback(GFxMovieView* view, const char* method, const KitValue* args, uint32_t count) override;
};

class YdrinGFxUserEventHandler final : public KitUserEventHandler
{
public:
    void HandleEvent(GFxMovieView*, int32_t) override {}
};

class YdrinGFxImageLoader final : public KitImageLoader
{
public:
    KitImageInfo* LoadImage(const char* address) override;
};

// Image files a movie declares are served from the atlases only; pixels the movie carries go to
// the kit's own creation.
class YdrinGFxImageCreator final : public KitImageCreator
{
public:
    YdrinGFxImageCreator() : KitImageCreator(false) {}
    KitImageInfo* CreateImage(const KitImageCreateInfo& info) override;
};

// Asks every image of a definition for its texture on the interface renderer, so that the first
// frame of a new view draws without making textures.
class YdrinGFxImageInitializationVisitor final : public KitResourceVisitor
{
public:
    explicit YdrinGFxImageInitializationVisitor(GRenderer* renderer) : m_renderer(renderer) {}
    void Visit(GFxMovieDef* definition, KitResource* resource, uint32_t id, const char* exportName) override;

private:
    GRenderer* m_renderer;
};

namespace GUI
{
// The kit's 8-bit texts are one character a byte, both ways (wider characters keep their low byte).
YDBase::YDString KitTextToEngine(const char* text);
std::string EngineTextToKit(const YDBase::YDString& text);

// One movie or image file read through the resource manager. The whole file is in memory while it
// is open and reads copy from it; positions stay between the start and the end of the data.
class ScaleformResourceFile final : public GFile
{
public:
    // The kit's 8-bit path widened; a ".swf" that is not there is looked for as ".gfx".
    explicit ScaleformResourceFile(const char* path);

    // The file's own copy of the path, valid for the file's life: two threads may use the kit.
    const char* GetFilePath() override { return m_narrowPath.c_str(); }
    bool IsValid() override { return m_start != nullptr; }
    bool IsWritable() override { return false; }
    int32_t Tell() override { return Clamp32(LTell()); }
    int64_t LTell() override { return int64_t(m_position); }
    int32_t GetLength() override { return Clamp32(LGetLength()); }
    int64_t LGetLength() override { return int64_t(m_length); }
    int32_t GetErrorCode() override;
    int32_t Write(const uint8_t*, int32_t) override { return 0; }
    // Negative counts read and skip nothing.
    int32_t Read(uint8_t* buffer, int32_t count) override;
    int32_t SkipBytes(int32_t count) override;
    int32_t BytesAvailable() override { return Clamp32(int64_t(m_length - m_position)); }
    bool Flush() override { return true; }
    // Origin 1 from the position, 2 from the end, anything else from the start; the result is
    // kept between the start and the end of the data.
    int32_t Seek(int32_t offset, int32_t origin) override { return Clamp32(LSeek(offset, origin)); }
    int64_t LSeek(int64_t offset, int32_t origin) override;
    bool ChangeSize(int32_t) override { return false; }
    int32_t CopyFromStream(GFile*, int32_t) override { return -1; }
    bool Close() override;

    const YDBase::YDString& GetPath() const { return m_path; }

protected:
    ~ScaleformResourceFile() override = default;

private:
    static int32_t Clamp32(int64_t value);
    size_t Take(int32_t count) const;

    YDBase::YDString m_path;
    std::string m_narrowPath;
    YDResMan::ResourceHandle m_resource;
    const uint8_t* m_start = nullptr;
    uint64_t m_length = 0;
    uint64_t m_position = 0;
};

// The kit's global and block allocator: the engine's pools.
class ScaleformMemoryAllocator final : public KitAllocator
{
public:
    void* Alloc(size_t size) override;
    void Free(void* block) override;
    void* Realloc(void* block, size_t size) override;
    void* AllocAligned(size_t size, size_t alignment, size_t extra) override;
    // Aligned blocks go back through the pool that served them, as every other block does.
    void FreeAligned(void* block) override;
};

// The kit's debug allocator: the same pools, the block kind and source place ignored.
class ScaleformDebugMemoryAllocator final : public KitDebugAllocator
{
public:
    void Free(void* block, const KitDebugInfo& info) override;
    void* Alloc(size_t size, const KitDebugInfo& info) override;
    void* Realloc(void* block, size_t size, const KitDebugInfo& info) override;
    void FreeAligned(void* block, const KitDebugInfo& info) override;
    void* AllocAligned(size_t size, size_t alignment, const KitDebugInfo& info) override;
};

// Makes the two process-wide allocators the kit's; before any kit object exists.
void InstallScaleformAllocators();
}
