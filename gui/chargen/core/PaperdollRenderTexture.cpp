/*
 * Pairs a render texture with the renderer that draws into it, and writes the result to image
 * files on request. Create allocates the texture and Over takes one that exists; both then pass
 * through MakeRenderer, which decides whether the object is usable. When it fails, the half-made
 * object is dropped and the caller gets null, so an object handed out has a renderer, and Save
 * relies on that.
 */
#include "gui/chargen/core/PaperdollRenderTexture.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "graphics/driver/textures/TextureManager.h"
#include "graphics/renderer/Renderer.h"

namespace GUI
{
// Defined here so that the header needs no texture manager types. Inside the class the plain name
// Texture means this struct, which is why Over spells out Graphics::Texture.
struct PaperdollRenderTexture::Texture
{
    TexManager::TexturePointer pointer;
};

std::unique_ptr<PaperdollRenderTexture> PaperdollRenderTexture::Create(const YDBase::YDString& name, int32_t width,
                                                                       int32_t height)
{
    // The sizes are checked before the casts below, where -1 would turn into 4294967295.
    if (!Ydrin::GetGraphics().GetSubmissionDriver() || width <= 0 || height <= 0)
    {
        QM_LOG(Error, u"Paperdoll: no graphics device for the render texture \"%ls\"", name.c_str());
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<PaperdollRenderTexture> made(new PaperdollRenderTexture());
    made->m_texture = std::make_unique<Texture>();
    // One level, the colour format with alpha, a depth surface of the texture's own.
    made->m_texture->pointer = TexManager::TextureManager::GetInstance()->CreateRenderTexture(
        name, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 3, true, false, false);
    if (!made->MakeRenderer(name, width, height, 0.0f))
        return nullptr;
    return made;
}

std::unique_ptr<PaperdollRenderTexture> PaperdollRenderTexture::Over(const YDBase::YDString& name,
                                                                     Graphics::Texture* texture, int32_t width,
                                                                     int32_t height)
{
    if (!texture || !Ydrin::GetGraphics().GetSubmissionDriver() || width <= 0 || height <= 0)
    {
        QM_LOG(Error, u"Paperdoll: no graphics device for the render texture \"%ls\"", name.c_str());
        return nullptr;
    }
    std::unique_ptr<PaperdollRenderTexture> made(new PaperdollRenderTexture());
    made->m_texture = std::make_unique<Texture>();
    made->m_texture->pointer = TexManager::TexturePointer(texture);
    // The image stands in a movie's layout: an opaque backdrop, not the screen behind it.
    if (!made->MakeRenderer(name, width, height, 1.0f))
        return nullptr;
    return made;
}

bool PaperdollRenderTexture::MakeRenderer(const YDBase::YDString& name, int32_t width, int32_t height,
                                          float clearAlpha)
{
    // A null texture skips this step and leaves m_renderer empty, so both kinds of failure end in
    // the one check and log line below.
    if (m_texture->pointer.Get())
        m_renderer.reset(Renderer::CreateTextureRenderer(Ydrin::GetGraphics().GetSubmissionDriver(), m_texture->pointer));
    if (!m_renderer)
    {
        QM_LOG(Error, u"Paperdoll: the render texture \"%ls\" (%d by %d) could not be made", name.c_str(), width,
               height);
        return false;
    }
    m_renderer->SetClearColour(0.0f, 0.0f, 0.0f, clearAlpha);
    // Name and size are recorded only on success, as the caller gave them; they are not read back
    // from the texture.
    m_name = name;
    m_width = width;
    m_height = height;
    return true;
}

PaperdollRenderTexture::~PaperdollRenderTexture()
{
    // The renderer draws into the texture: it goes first.
    m_renderer.reset();
    m_texture.reset();
}

bool PaperdollRenderTexture::Save(const YDBase::YDString& path, int32_t format)
{
    if (!m_renderer->GetRenderTarget() || !Ydrin::GetGraphics().GetSubmissionDriver())
        return false;
    Renderer::CaptureRecord capture;
    capture.path = path;
    capture.fileKind = format;
    m_renderer->AddCapture(capture);
    // Carries out the capture just added before Save returns. The true below does not tell whether
    // the file could be written.
    m_renderer->ProcessCaptures();
    return true;
}
}
