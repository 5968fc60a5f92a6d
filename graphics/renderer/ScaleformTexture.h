#pragma once
// Renderer::GTextureD3D9Impl: a texture of the interface renderer, holding every bitmap a movie
// draws (its library's images, images resolved by name, the kit's glyph cache). It fills itself
// from a kit image (a power-of-two device texture; the kit keeps seeing the image's own size or
// the size it asks for), from an engine texture found by name, or from an engine texture handle
// (a render texture the engine draws into). Textures made from images live in the managed pool,
// which survives a device reset; engine textures are shared with the texture manager and their
// device texture is taken again before each use, so a reloaded one is picked up unasked.
//
// Change handlers hear event 0 after every fill and bind (a fill with no image too) and event 2
// when the renderer goes; they are asked to restore the data when a draw or an update finds none.
// A texture whose renderer has gone is empty and refuses the fills that need one.
//
// Where a bitmap lies inside a texture atlas travels in the texture's own atlas numbers, set by
// whoever resolves the image; the kit's user data stays the kit's.

#include "base/threads/SynchSafePointer.h"
#include "platform/flash/GRenderer.h"

#include <cstdint>

namespace Graphics
{
class Texture;
class TextureInternal;
}

namespace Renderer
{
class ScaleformRenderer;

struct TextureAtlasNumbers
{
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

class GTextureD3D9Impl final : public GTextureImplNode
{
public:
    using EngineTexturePointer = Multithreading::TypedSynchSafePointer<Graphics::Texture>;

    // Links itself at the end of the renderer's list; the renderer holds its texture lock.
    explicit GTextureD3D9Impl(ScaleformRenderer* renderer);

    bool InitEmpty(int32_t width, int32_t height, KitImageFormat format, int32_t mipLevels, int32_t targetWidth,
                   int32_t targetHeight) override;
    bool InitFromImage(const KitImage* image, int32_t targetWidth, int32_t targetHeight) override;
    bool InitFromName(const char* name, int32_t width, int32_t height) override;
    void UpdateRects(int32_t level, int32_t count, const KitUpdateRect* rects, const KitImage* image) override;
    GRenderer* GetRenderer() const override;
    bool IsDataValid() const override { return m_driverTexture != nullptr; }

    // Shows the engine texture at the size given; always true.
    bool BindEngineTexture(const EngineTexturePointer& texture, int32_t width, int32_t height);

    void SetAtlasNumbers(const TextureAtlasNumbers& numbers) { m_atlas = numbers; }
    const TextureAtlasNumbers& GetAtlasNumbers() const { return m_atlas; }
    // The size the kit sees; 0 while the texture holds nothing.
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    bool IsEngineTexture() const { return m_engineTexture.Get() != nullptr; }
    // The device texture to draw with: an engine texture's current one, taken now.
    Graphics::TextureInternal* GetDriverTexture();
    // Asks the change handlers to make the data again; true at the first that does.
    bool Restore();

    // The renderer is going: data released, size 0, handlers told (event 2), off its list.
    void Detach();

protected:
    ~GTextureD3D9Impl() override;

private:
    void ReleaseData();

    ScaleformRenderer* m_renderer;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    TextureAtlasNumbers m_atlas;
    EngineTexturePointer m_engineTexture;
    Graphics::TextureInternal* m_driverTexture = nullptr;
    // Made from an image or empty: released by this object; an engine texture's never.
    bool m_ownsDriverTexture = false;
};

// The mip level below a level of tightly packed bytes, in place: each byte of a 2 x 2 block
// averaged; once one side is 1, pairs along the other side. The new size is written back.
void HalveTextureLevel(uint8_t* bytes, uint32_t& width, uint32_t& height, uint32_t bytesPerPixel);
}
