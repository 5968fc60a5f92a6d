// ProgramInterfaceImages: the movie manager's view of the front end's interface renderer. The
// renderer is made at the graphics step, after the interface has started, so every answer asks
// the front end afresh: null and false until the renderer is there (a machine without graphics or
// without the interface shaders never has one).

#include "app/InterfaceImages.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "graphics/renderer/ScaleformTexture.h"
#include "gui/framework/AtlasRegistry.h"
#include "gui/framework/ScaleformManager.h"

namespace Quellmoor
{
namespace
{
Renderer::ScaleformRenderer* InterfaceRenderer()
{
    return Ydrin::GetGraphics().GetScaleformRenderer();
}

// A new texture of the renderer, or null without one.
Renderer::GTextureD3D9Impl* NewInterfaceTexture()
{
    Renderer::ScaleformRenderer* renderer = InterfaceRenderer();
    return renderer ? static_cast<Renderer::GTextureD3D9Impl*>(renderer->CreateTexture()) : nullptr;
}

class ProgramInterfaceImages final : public GUI::IInterfaceImageRenderer
{
public:
    GRenderer* GetKitRenderer() override { return InterfaceRenderer(); }
    bool GetViewport(GUI::ScreenRect& viewport) override
    {
        const Ydrin::IGraphicsInternal& frontEnd = Ydrin::GetGraphics();
        Renderer::ScaleformRenderer* renderer = frontEnd.GetScaleformRenderer();
        if (!renderer)
            return false;
        if (renderer->IsLetterboxOn())
        {
            const Renderer::ScreenRect& band = renderer->GetLetterbox();
            viewport = GUI::ScreenRect{band.x, band.y, band.width, band.height};
            return true;
        }
        const int32_t width = frontEnd.GetRenderWidth();
        const int32_t height = frontEnd.GetRenderHeight();
        if (width <= 0 || height <= 0)
            return false;
        viewport = GUI::ScreenRect{0, 0, width, height};
        return true;
    }
    GTexture* CreateAtlasTexture(const GUI::AtlasEntry& entry, int32_t width, int32_t height) override
    {
        Renderer::GTextureD3D9Impl* texture = NewInterfaceTexture();
        const YDBase::YDStringNarrow name = entry.atlasName.ToNarrow();
        if (!texture || !texture->InitFromName(name.c_str(), width, height))
        {
            if (texture)
                texture->Release();
            return nullptr;
        }
        texture->SetAtlasNumbers({entry.offsetX, entry.offsetY, entry.scaleX, entry.scaleY});
        return texture;
    }
    GTexture* CreateEngineTexture(Graphics::Texture* engine, int32_t width, int32_t height) override
    {
        Renderer::GTextureD3D9Impl* texture = engine ? NewInterfaceTexture() : nullptr;
        if (!texture || !texture->BindEngineTexture(Renderer::GTextureD3D9Impl::EngineTexturePointer(engine), width, height))
        {
            if (texture)
                texture->Release();
            return nullptr;
        }
        return texture;
    }
    void RefreshImageTextures() override
    {
        if (Renderer::ScaleformRenderer* renderer = InterfaceRenderer())
            renderer->RefreshTextures();
    }
};

ProgramInterfaceImages& InterfaceImages()
{
    static ProgramInterfaceImages images;
    return images;
}
}

void InstallInterfaceImages()
{
    GUI::InstallInterfaceImageRenderer(&InterfaceImages());
}

void UninstallInterfaceImages()
{
    GUI::InstallInterfaceImageRenderer(nullptr);
}
}
