#pragma once
// The device texture as the engine sees it, below the scene graph: Graphics::TextureInternal and
// its three kinds, Graphics::Texture2D, Graphics::TextureCubeMap and Graphics::TextureVolume. The
// driver's creation operations make them (the Direct3D classes of D3DTexture.h) and DestroyTexture
// ends them; the scene graph, the materials and the texture manager hold them through these
// classes only. The engine texture object the texture manager hands out points at one of these.
//
// Sizes, formats and pools are the engine's numbers of DriverTables.h. A size a kind does not have
// answers -1 (a cube has no width, a 2D texture no depth).
//
// The 2D texture keeps a CPU copy for the driver's LockTextureRect / UnlockTextureRect: a buffer of
// bytes-per-texel x width x height bytes made on the first lock, with the pitch bytes-per-texel x
// width. A rectangle locked in it is remembered until the unlock, which copies it row by row into
// the same rectangle of the device level. The copy lock is held from the lock to the unlock and
// by the render thread's replay of the upload, so that an upload never reads a rectangle being
// written. Block-compressed textures have no CPU copy: they are written through Lock.

#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/Token.h"

#include <cstdint>
#include <memory>

struct RECT;
struct D3DBOX;
namespace Multithreading
{
class Mutex;
}

namespace Graphics
{
class DeviceMemoryCollector;
class RenderTarget;

// A locked rectangle: the bytes of one row, and the first texel (null when nothing was locked).
struct LockedRect
{
    int32_t pitch = 0;
    void* bits = nullptr;
};

// A locked box of a volume: row and slice pitches, and the first texel (null when nothing was locked).
struct LockedBox
{
    int32_t rowPitch = 0;
    int32_t slicePitch = 0;
    void* bits = nullptr;
};

enum TextureKind : int32_t
{
    TextureKind2D = 1,
    TextureKindCubeMap = 2,
    TextureKindVolume = 3,
};

class TextureInternal : public General::Token, public IMemoryFootprint
{
public:
    // A level count of 0 is the full chain.
    TextureInternal(TextureKind kind, uint32_t levelCount);
    ~TextureInternal() override;
    TextureInternal(const TextureInternal&) = delete;
    TextureInternal& operator=(const TextureInternal&) = delete;

    virtual int32_t GetType() { return m_kind; }
    // Binds the texture to a sampler stage; a negative stage binds nothing.
    virtual void BindToStage(int32_t /*stage*/) {}
    virtual bool SetOnStage(uint32_t /*stage*/) { return false; }
    virtual int32_t GetWidth() { return -1; }
    virtual int32_t GetHeight() { return -1; }
    virtual int32_t GetDepth() { return -1; }
    virtual int32_t GetEdgeLength() { return -1; }
    virtual uint32_t GetFormat() { return m_format; }
    virtual int32_t GetPool() { return -1; }
    virtual int32_t GetBytesPerTexel() { return 0; }
    virtual uint32_t GetEngineFormat() { return m_format; }

    // ---- Whole-level and rectangle copies (the 2D texture's; other kinds do nothing: false)
    // Writes a whole level from rows of `pitch` bytes.
    virtual bool UploadLevel(uint32_t /*level*/, const void* /*texels*/, uint32_t /*pitch*/) { return false; }
    // Reads or writes a rectangle of a level (right and bottom exclusive); the caller's rows are
    // `pitch` bytes apart. An empty rectangle (left == right or top == bottom) within the level
    // touches nothing and answers true; false for one inverted, outside the level or off the blocks.
    virtual bool ReadRect(uint32_t /*level*/, const RECT& /*rect*/, void* /*texels*/, uint32_t /*pitch*/)
    {
        return false;
    }
    virtual bool WriteRect(uint32_t /*level*/, const RECT& /*rect*/, const void* /*texels*/, uint32_t /*pitch*/)
    {
        return false;
    }
    // Copies every level both textures have with the same size and format.
    virtual bool CopyFrom(TextureInternal& /*source*/) { return false; }
    // Copies a rectangle of a level of another texture of the same kind and format into a
    // rectangle of the same size of this texture's level (right and bottom exclusive).
    virtual bool CopyRegionFrom(TextureInternal& /*source*/, const RECT& /*from*/, const RECT& /*to*/,
                                uint32_t /*level*/)
    {
        return false;
    }
    // Level 0 locked whole; null texels when it cannot be.
    virtual void* LockLevelZero(int32_t& /*width*/, int32_t& /*height*/, int32_t& /*pitch*/) { return nullptr; }
    virtual void UnlockLevelZero() {}

    // The render target drawn into this texture: destroyed with the texture.
    virtual RenderTarget* GetRenderTarget() { return m_renderTarget; }
    virtual void ReportDeviceMemory(DeviceMemoryCollector& /*collector*/) {}
    virtual bool HasDeviceTexture() { return false; }

    void SetRenderTarget(RenderTarget* target) { m_renderTarget = target; }
    // Set by the creating driver operation right after construction.
    void SetFormat(uint32_t format) { m_format = format; }
    uint32_t GetLevelCount() const { return m_levelCount; }
    // The levels that exist: the count asked for, or the whole chain for 0.
    uint32_t GetChainLength();
    // The texture pool's mark (set while the pool tracks the texture).
    bool IsPooled() const { return m_pooled; }
    void SetPooled(bool pooled) { m_pooled = pooled; }
    // Recursive; the 2D texture's CPU copy is guarded by it.
    Multithreading::Mutex& GetLock() { return *m_lock; }

protected:
    uint32_t m_levelCount;

private:
    const TextureKind m_kind;
    uint32_t m_format = 0;
    RenderTarget* m_renderTarget = nullptr;
    bool m_pooled = false;
    std::unique_ptr<Multithreading::Mutex> m_lock;
};

class Texture2D : public TextureInternal
{
public:
    ~Texture2D() override;

    // Locks a rectangle of a level (null: the whole level); engine lock flags. Nothing locked
    // (null texels) for a level beyond the chain, a rectangle outside the level or a texture
    // without its device object.
    virtual void Lock(uint32_t level, const RECT* rect, LockedRect& locked, uint32_t flags) = 0;
    virtual void Unlock(uint32_t level) = 0;

    bool UploadLevel(uint32_t level, const void* texels, uint32_t pitch) override;
    bool ReadRect(uint32_t level, const RECT& rect, void* texels, uint32_t pitch) override;
    bool WriteRect(uint32_t level, const RECT& rect, const void* texels, uint32_t pitch) override;
    bool CopyFrom(TextureInternal& source) override;
    // Refused (false, logged, nothing written) for another kind, the texture itself, another
    // format, a level beyond either chain, rectangles of different sizes, an inverted rectangle or
    // one outside its level; block-compressed rectangles must lie on whole 4 x 4 blocks. Empty
    // rectangles within their levels copy nothing and answer true.
    bool CopyRegionFrom(TextureInternal& source, const RECT& from, const RECT& to, uint32_t level) override;
    void* LockLevelZero(int32_t& width, int32_t& height, int32_t& pitch) override;
    void UnlockLevelZero() override;

    // ---- The CPU copy
    // Takes the copy lock and hands out the rectangle (null: the level) of the copy; false, with
    // the lock given back and nothing handed out (logged), for a level beyond the chain, an empty
    // rectangle or one outside the level, a block-compressed format or a copy that cannot be made.
    bool LockCopyRect(uint32_t level, const RECT* rect, LockedRect& locked);
    // The rectangle of the copy lock being held and its span in bytes; false when none is held.
    // The rectangle is forgotten: the caller finishes the lock.
    bool TakeLockedCopyRect(RECT& rect, uint32_t& span);
    // Copies the rectangle of the copy into the level, row by row at the level's own pitch.
    bool UploadCopyRect(uint32_t level, const RECT& rect, uint32_t flags);
    // Gives back the copy lock taken by LockCopyRect.
    void UnlockCopy();
    Multithreading::Mutex& GetCopyLock() { return GetLock(); }
    const uint8_t* GetCpuCopy() const { return m_copy.get(); }

protected:
    explicit Texture2D(uint32_t levelCount) : TextureInternal(TextureKind2D, levelCount) {}
    // The size of a level, or false for one beyond the chain.
    bool GetLevelSize(uint32_t level, uint32_t& width, uint32_t& height);
    // Whether the rectangle is non-empty, inside the level and, for block formats, on whole blocks.
    bool RectFitsLevel(uint32_t level, const RECT& rect);
    // The rectangle holds no texel (left == right or top == bottom) and lies within the level.
    bool RectIsEmptyInLevel(uint32_t level, const RECT& rect);
    // Drops the CPU copy (the texture changed size); the next lock makes a new one.
    void DiscardCpuCopy();

private:
    std::unique_ptr<uint8_t[]> m_copy;
    // The rectangle between LockCopyRect and its unlock.
    bool m_copyLocked = false;
    int32_t m_lockedLeft = 0;
    int32_t m_lockedTop = 0;
    int32_t m_lockedRight = 0;
    int32_t m_lockedBottom = 0;
    uint32_t m_lockedSpan = 0;
};

class TextureCubeMap : public TextureInternal
{
public:
    // Faces 0-5 in Direct3D's order; otherwise as Texture2D::Lock.
    virtual void Lock(uint32_t face, uint32_t level, const RECT* rect, LockedRect& locked, uint32_t flags) = 0;
    virtual void Unlock(uint32_t face, uint32_t level) = 0;

protected:
    explicit TextureCubeMap(uint32_t levelCount) : TextureInternal(TextureKindCubeMap, levelCount) {}
};

class TextureVolume : public TextureInternal
{
public:
    // A box of a level (null: the whole level).
    virtual void Lock(uint32_t level, const D3DBOX* box, LockedBox& locked, uint32_t flags) = 0;
    virtual void Unlock(uint32_t level) = 0;

protected:
    explicit TextureVolume(uint32_t levelCount) : TextureInternal(TextureKindVolume, levelCount) {}
};

// The levels of a full chain for the largest side.
uint32_t FullChainLength(uint32_t largestSide);
// Whether the rectangle is non-empty and lies inside a level of that size.
bool RectInsideLevel(const RECT& rect, uint32_t width, uint32_t height);
}
