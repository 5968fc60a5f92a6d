#pragma once
// Graphics::RenderTarget: a surface the driver draws into, either a back buffer of the device or
// level 0 of a 2D texture, with its depth-stencil surface if any. Made by the driver's
// CreateBackBufferTarget and CreateRenderTarget and ended by DestroyRenderTarget; a texture that
// has a render target ends it when the texture itself is destroyed.
//
// `flags` describe the device surfaces the target binds; the render thread reads them in Bind.
//
// widthScale and heightScale (-1 until set) size a texture target relative to the back buffer:
// the renderer's frame-buffer resources set them, and the target is made again at that share of
// the new back buffer after a device reset.

#include "graphics/driver/ImageSave.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/Token.h"

#include <atomic>
#include <cstdint>

struct IDirect3DSurface9;
namespace YDBase
{
class YDString;
}

namespace Graphics
{
class IViewport;

class RenderTarget : public General::Token, public IMemoryFootprint
{
public:
    enum Flags : uint32_t
    {
        HasStencil = 1u << 0,
        HasDepth = 1u << 1,
        HasColour = 1u << 2,
    };

    virtual int32_t GetWidth() { return width; }
    virtual int32_t GetHeight() { return height; }
    // Binds the colour surface at `index` and the depth surface as asked; a target without depth
    // bound at index 0 unbinds the device's depth surface.
    virtual void Bind(uint32_t index, bool colour, bool depth) = 0;
    // Whether the caller's last SetRenderTarget put the target in a slot: set by the driver's
    // SetRenderTarget, cleared by ClearBoundFlag. The recording driver sets it on the update thread
    // while the render thread replays an earlier bind, which reads and, after a device reset,
    // rewrites `flags`; so the mark is a word of its own. It carries no other data with it, so
    // relaxed order is enough.
    bool IsBound() const { return m_bound.load(std::memory_order_relaxed); }
    void MarkBound() { m_bound.store(true, std::memory_order_relaxed); }
    void ClearBoundFlag() { m_bound.store(false, std::memory_order_relaxed); }
    virtual IDirect3DSurface9* GetColourSurface() = 0;
    virtual IDirect3DSurface9* GetDepthSurface() = 0;
    // Writes the colour surface, or the region of it, as an image file of the type; the call owns
    // the metadata. False (logged) when no file was written.
    virtual bool SaveToFile(const YDBase::YDString& /*fileName*/, int32_t /*imageType*/,
                            const ImageRegion& /*region*/, ImageMetadataPointer /*metadata*/)
    {
        return false;
    }

    float widthScale = -1.0f;
    float heightScale = -1.0f;
    IViewport* viewport = nullptr;
    uint32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;

private:
    std::atomic<bool> m_bound{false};
};
}
