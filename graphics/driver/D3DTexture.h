#pragma once
// The Direct3D textures: D3DDriver::D3DTexture2D, D3DTextureCubeMap and D3DTextureVolume over the
// engine's texture classes (Texture.h), with the part they share, D3DTextureMixIn. Only the
// Direct3D driver's creation operations make them, around a Direct3D texture they made first;
// DestroyTexture ends them (the state cache forgets the Direct3D texture, a render target drawn
// into the texture is destroyed through the driver, then the texture is released).
//
// Locks take engine lock flags. Managed, system-memory and scratch textures are locked directly;
// default-pool textures through the staging cache (D3DStagingCache.h): the rectangle is written
// into a system-memory texture of the level's size and the unlock copies that rectangle, and only
// it, into the level. Volumes are always managed and locked directly. A released texture (after
// a device reset, see below) locks nothing and its unlock does nothing.
//
// Device reset: a default-pool 2D texture gives up its Direct3D texture before the reset and stays
// released until the texture manager loads it again, except that a render target drawn into it
// makes it again at the target's new size. Managed, system-memory and scratch 2D textures, cube
// maps and volumes keep theirs.

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/D3DStagingCache.h"
#include "graphics/driver/Texture.h"
#include "platform/d3d9/D3D9.h"

namespace D3DDriver
{
class D3DGraphicsDriver;
class StateCache;

class D3DTextureMixIn
{
public:
    explicit D3DTextureMixIn(D3DGraphicsDriver& driver);
    virtual IDirect3DBaseTexture9* GetBaseTexture() = 0;
    virtual ~D3DTextureMixIn() = default;

protected:
    // The Direct3D texture requested on the stage (not forced); a negative stage binds nothing.
    bool BindBaseTexture(int32_t stage);
    // The Direct3D texture and the footprint's device bytes, into the collector.
    void ReportBaseTexture(Graphics::DeviceMemoryCollector& collector, Graphics::IMemoryFootprint& footprint);
    // Makes the state cache forget the Direct3D texture, then releases it.
    template <class Texture>
    void ReleaseBaseTexture(Texture*& texture);
    // Ends a render target drawn into the texture, through the driver.
    void DestroyRenderTarget(Graphics::TextureInternal& texture);

    D3DGraphicsDriver& m_d3dDriver;
    StateCache& m_samplerCache;
};

class D3DTexture2D final : public Graphics::Texture2D, public D3DTextureMixIn, public D3DResetable
{
public:
    // Takes over the Direct3D texture's reference.
    D3DTexture2D(IDirect3DTexture9* texture, int32_t width, int32_t height, uint32_t levelCount, DWORD usage,
                 D3DFORMAT format, int32_t bytesPerTexel, int32_t poolKind, D3DGraphicsDriver& driver);
    ~D3DTexture2D() override;

    IDirect3DBaseTexture9* GetBaseTexture() override { return m_texture; }
    IDirect3DTexture9* GetTexture() const { return m_texture; }
    DWORD GetUsage() const { return m_usage; }
    D3DFORMAT GetD3DFormat() const { return m_d3dFormat; }

    void BindToStage(int32_t stage) override { BindBaseTexture(stage); }
    bool SetOnStage(uint32_t stage) override { return BindBaseTexture(static_cast<int32_t>(stage)); }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetPool() override { return m_poolKind; }
    int32_t GetBytesPerTexel() override { return m_bytesPerTexel; }
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override
    {
        ReportBaseTexture(collector, *this);
    }
    bool HasDeviceTexture() override { return m_texture != nullptr; }
    void Lock(uint32_t level, const RECT* rect, Graphics::LockedRect& locked, uint32_t flags) override;
    void Unlock(uint32_t level) override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    void OnLostDevice(IDirect3DDevice9* device) override;
    void OnResetDevice(IDirect3DDevice9* /*device*/) override {}
    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;

    // For the render target drawn into it: a released texture is made again at the new size in
    // the default pool, with its level count, usage and format. False when it cannot be.
    bool RecreateDeviceTexture(IDirect3DDevice9* device, int32_t width, int32_t height);

private:
    int32_t m_width;
    int32_t m_height;
    IDirect3DTexture9* m_texture;
    DWORD m_usage;
    D3DFORMAT m_d3dFormat;
    int32_t m_bytesPerTexel;
    int32_t m_poolKind;
    D3DStagedLocks m_staged;
};

class D3DTextureCubeMap final : public Graphics::TextureCubeMap, public D3DTextureMixIn, public D3DResetable
{
public:
    D3DTextureCubeMap(IDirect3DCubeTexture9* texture, int32_t edgeLength, uint32_t levelCount, DWORD usage,
                      D3DFORMAT format, int32_t bytesPerTexel, int32_t poolKind, D3DGraphicsDriver& driver);
    ~D3DTextureCubeMap() override;

    IDirect3DBaseTexture9* GetBaseTexture() override { return m_cubeTexture; }
    IDirect3DCubeTexture9* GetCubeTexture() const { return m_cubeTexture; }
    DWORD GetUsage() const { return m_usage; }

    void BindToStage(int32_t stage) override { BindBaseTexture(stage); }
    bool SetOnStage(uint32_t stage) override { return BindBaseTexture(static_cast<int32_t>(stage)); }
    int32_t GetEdgeLength() override { return m_edgeLength; }
    int32_t GetPool() override { return m_poolKind; }
    int32_t GetBytesPerTexel() override { return m_bytesPerTexel; }
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override
    {
        ReportBaseTexture(collector, *this);
    }
    bool HasDeviceTexture() override { return m_cubeTexture != nullptr; }
    void Lock(uint32_t face, uint32_t level, const RECT* rect, Graphics::LockedRect& locked, uint32_t flags) override;
    void Unlock(uint32_t face, uint32_t level) override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    void OnLostDevice(IDirect3DDevice9* /*device*/) override {}
    void OnResetDevice(IDirect3DDevice9* /*device*/) override {}
    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;

private:
    int32_t m_edgeLength;
    IDirect3DCubeTexture9* m_cubeTexture;
    DWORD m_usage;
    D3DFORMAT m_d3dFormat;
    int32_t m_bytesPerTexel;
    int32_t m_poolKind;
    D3DStagedLocks m_staged;
};

class D3DTextureVolume final : public Graphics::TextureVolume, public D3DTextureMixIn, public D3DResetable
{
public:
    D3DTextureVolume(IDirect3DVolumeTexture9* texture, int32_t width, int32_t height, int32_t depth,
                     uint32_t levelCount, D3DFORMAT format, int32_t bytesPerTexel, D3DGraphicsDriver& driver);
    ~D3DTextureVolume() override;

    IDirect3DBaseTexture9* GetBaseTexture() override { return m_volumeTexture; }

    void BindToStage(int32_t stage) override { BindBaseTexture(stage); }
    bool SetOnStage(uint32_t stage) override { return BindBaseTexture(static_cast<int32_t>(stage)); }
    int32_t GetWidth() override { return m_width; }
    int32_t GetHeight() override { return m_height; }
    int32_t GetDepth() override { return m_depth; }
    int32_t GetBytesPerTexel() override { return m_bytesPerTexel; }
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override
    {
        ReportBaseTexture(collector, *this);
    }
    bool HasDeviceTexture() override { return m_volumeTexture != nullptr; }
    void Lock(uint32_t level, const D3DBOX* box, Graphics::LockedBox& locked, uint32_t flags) override;
    void Unlock(uint32_t level) override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    void OnLostDevice(IDirect3DDevice9* /*device*/) override {}
    void OnResetDevice(IDirect3DDevice9* /*device*/) override {}
    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_depth;
    IDirect3DVolumeTexture9* m_volumeTexture;
    D3DFORMAT m_d3dFormat;
    int32_t m_bytesPerTexel;
};

// The device bytes of a texture's levels: a 2D level or the six faces of a cube (block formats
// count in 4 x 4 blocks; each smaller level a quarter), or a volume (each smaller level an eighth).
// A level count of 0 counts the whole chain as 4/3 (8/7 for volumes) of level 0.
uint64_t TextureDeviceBytes(uint32_t width, uint32_t height, uint32_t faces, uint32_t levelCount,
                            int32_t bytesPerTexel, D3DFORMAT format);
uint64_t VolumeDeviceBytes(uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount,
                           int32_t bytesPerTexel);
}
