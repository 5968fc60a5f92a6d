#pragma once
// The off-screen picture a paperdoll's own scene is drawn into when no movie image holds it (the
// screenshot paperdoll's "CharGenScreenshot<n>"): a named render texture with a depth surface of
// its own, the texture renderer that draws into it, cleared to transparent black, and the saves of
// what it holds to image files, carried out at once.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace Graphics
{
class Texture;
}
namespace Renderer
{
namespace Core
{
class Renderer;
}
}

namespace GUI
{
class PaperdollRenderTexture
{
public:
    static constexpr int32_t kImageJpeg = 4;
    static constexpr int32_t kImagePng = 3;

    // Null, with a log line, when the graphics cannot make the texture or its renderer.
    static std::unique_ptr<PaperdollRenderTexture> Create(const YDBase::YDString& name, int32_t width, int32_t height);
    // Over a render texture made elsewhere (a movie image's), cleared to opaque black; null, with
    // a log line, without a texture or a renderer for it.
    static std::unique_ptr<PaperdollRenderTexture> Over(const YDBase::YDString& name, Graphics::Texture* texture,
                                                        int32_t width, int32_t height);
    ~PaperdollRenderTexture();
    PaperdollRenderTexture(const PaperdollRenderTexture&) = delete;
    PaperdollRenderTexture& operator=(const PaperdollRenderTexture&) = delete;

    Renderer::Core::Renderer& GetRenderer() const { return *m_renderer; }
    const YDBase::YDString& GetName() const { return m_name; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }

    // Saves the whole target to the path in the image format (kImageJpeg, kImagePng) at once;
    // false without a target or a driver to save it.
    bool Save(const YDBase::YDString& path, int32_t format);

private:
    PaperdollRenderTexture() = default;
    // The renderer over the texture already held, with the clear colour's alpha; false without.
    bool MakeRenderer(const YDBase::YDString& name, int32_t width, int32_t height, float clearAlpha);

    struct Texture;
    std::unique_ptr<Texture> m_texture;
    std::unique_ptr<Renderer::Core::Renderer> m_renderer;
    YDBase::YDString m_name;
    int32_t m_width = 0;
    int32_t m_height = 0;
};
}
