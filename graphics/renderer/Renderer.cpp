/*
 * Makes render targets of three kinds, binds them for a camera, and remakes them when the display
 * changes. A frame runs Begin, Clear, the draws, then End, and Begin and End share the saved area
 * effects and the process-wide render context. Drawing goes through the calling thread's driver,
 * while releases go through the submission driver, and both fall back to the driver the renderer
 * was made with. Each factory function builds a renderer, lets one initialiser fill it, and gives
 * it out only if that initialiser marked it valid.
 */
#include "graphics/renderer/Renderer.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/ISystems.h"
#include "base/console/Console.h"
#include "base/console/ConsoleString.h"
#include "base/console/IConsoleFont.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/driver/GraphicsDriver.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/SwapChain.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/MoviePlayerInternal.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/DebugLineBatch.h"
#include "graphics/scene/Font.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cmath>

namespace Renderer
{
namespace
{
// 24-bit depth with 8-bit stencil, the engine's pixel format code.
constexpr uint32_t kDepthStencilFormat = 28;
// A depth-stencil surface of the target's own size (1 would share the device's).
constexpr uint32_t kOwnDepthSurface = 2;

Graphics::GraphicsDriver* SubmissionDriver(Graphics::GraphicsDriver* fallback)
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetSubmissionDriver();
    return driver ? driver : fallback;
}

// Unlike the submission driver, the result depends on the caller's thread, so it is asked for at
// each use and not stored.
Graphics::GraphicsDriver* ThreadDriver(Graphics::GraphicsDriver* fallback)
{
    Graphics::GraphicsDriver* driver = Ydrin::GetGraphics().GetDriverForCurrentThread();
    return driver ? driver : fallback;
}

// After a reset only the textures whose device objects went with the device are read again.
void ReloadTextures(bool onlyLost = true)
{
    if (TexManager::TextureManager::Exists())
        TexManager::TextureManager::GetInstance()->ReloadTextures(onlyLost);
}
}

ICameraInternal* ResolveDrawCamera(Graphics::ICamera* camera)
{
    if (!camera)
        return nullptr;
    switch (camera->GetCameraType())
    {
    case Graphics::ICamera::kPerspective:
    case Graphics::ICamera::kOrthogonal:
        // The cast is unchecked and relies on GetCameraType naming the real class; a new camera
        // type needs a case of its own here, or it resolves to null.
        return static_cast<ICameraInternal*>(camera);
    case Graphics::ICamera::kScene:
        return &static_cast<GraphicsStructures::SceneCamera*>(camera)->GetInnerCamera();
    default:
        return nullptr;
    }
}

Core::Renderer* CreateWindowRenderer(Graphics::GraphicsDriver* driver, Win32::WindowObject* window,
                               const YDBase::YDString& /*name*/, int32_t width, int32_t height,
                               int32_t /*ignoredFirst*/, int32_t /*ignoredSecond*/, bool depthClear, bool stencilClear,
                               bool swapChain, int32_t targetIndex)
{
    // The constructor is private and open only to these friend functions, so std::make_unique
    // could not call it. The pointer deletes the renderer on failure; on success release passes
    // ownership to the caller.
    std::unique_ptr<Core::Renderer> renderer(new Core::Renderer(driver));
    renderer->InitialiseWindowKind(window, width, height, true, swapChain, depthClear, stencilClear, targetIndex);
    return renderer->IsValid() ? renderer.release() : nullptr;
}

Core::Renderer* CreateTextureRenderer(Graphics::GraphicsDriver* driver, const TexManager::TexturePointer& texture)
{
    std::unique_ptr<Core::Renderer> renderer(new Core::Renderer(driver));
    renderer->InitialiseTextureKind(texture);
    return renderer->IsValid() ? renderer.release() : nullptr;
}

Core::Renderer* CreateConsoleRenderer(Core::Renderer* over)
{
    if (!over)
        return nullptr;
    // Only the driver is taken from the other renderer. The new one has targets of its own on the
    // back buffer and keeps no pointer to the renderer it was made from.
    std::unique_ptr<Core::Renderer> renderer(new Core::Renderer(over->GetDriver()));
    renderer->InitialiseConsoleKind();
    return renderer->IsValid() ? renderer.release() : nullptr;
}

namespace Core
{
struct Renderer::Textures
{
    TexManager::TexturePointer target;
    TexManager::TexturePointer second;
};

// The console draws its texts through the console renderer's font.
class Renderer::ConsoleFont final : public Console::IConsoleFont
{
public:
    // The height is held at 1 or more from the start, the same limit that SetScreenHeight enforces
    // by refusing smaller values.
    explicit ConsoleFont(GraphicsStructures::Font& font, int32_t screenHeight)
        : m_font(font), m_screenHeight(std::max(screenHeight, 1))
    {
    }

    void AddText(const YDBase::YDString& text, int32_t x, int32_t y, const Console::ConsoleColour& colour) override
    {
        if (text.IsEmpty())
            return;
        // The console's colours are 0 to 255, as the font takes them.
        const float channels[4] = {colour.r, colour.g, colour.b, colour.a};
        m_font.DrawText(text, static_cast<float>(x), static_cast<float>(y), channels);
    }
    void Begin() override { m_font.Begin(); }
    // The console passes the context through as an untyped pointer, so whoever starts the drawing
    // must hand in a RenderContext and nothing else.
    void Draw(void* renderContext) override
    {
        if (renderContext)
            m_font.Render(*static_cast<RenderContext*>(renderContext));
    }
    bool SetScreenHeight(int32_t pixels) override
    {
        if (pixels < 1)
            return false;
        m_screenHeight = pixels;
        return true;
    }
    // Without the lower limit a height of 0 would be passed on as it is, and a negative one would
    // turn into a huge unsigned number.
    uint32_t GetLineHeight() const override { return static_cast<uint32_t>(std::max(m_font.GetLineHeight(), 1)); }
    int32_t GetScreenHeight() const override { return m_screenHeight; }

private:
    GraphicsStructures::Font& m_font;
    int32_t m_screenHeight;
};

Renderer::Renderer(Graphics::GraphicsDriver* driver) : m_driver(driver), m_textures(std::make_unique<Textures>()) {}

Renderer::~Renderer()
{
    // The player releases its textures and quad through the submission driver, while it exists.
    m_moviePlayer.reset();
    m_physicsMaterial.reset();
    // Asked for once the player and the material are gone, and used for the swap chain and both
    // render targets, so that their releases follow one another through the same driver.
    Graphics::GraphicsDriver* release = SubmissionDriver(m_driver);
    if (m_target && release)
        release->DestroySwapChain(m_target);
    m_target = nullptr;
    if (release)
    {
        release->DestroyRenderTarget(m_renderTarget);
        release->DestroyRenderTarget(m_secondRenderTarget);
    }
    m_renderTarget = m_secondRenderTarget = nullptr;
    m_textures.reset();
    // The console was given a bare pointer to this font, so it has to let go before the font is
    // deleted. Renderers that never made one leave the console's font alone.
    if (m_consoleFont)
        Console::GetConsole().SetFont(nullptr);
    // Goes before the font itself, because the console font holds a reference to it.
    m_consoleFont.reset();
    m_font.reset();
    m_driver = nullptr;
    // The effects belong to whoever added them; the list only lets go of them.
    while (!m_effects.IsEmpty())
        m_effects.Remove(m_effects.At(0));
}

void Renderer::MakeTarget(Win32::WindowObject* window, int32_t width, int32_t height)
{
    if (!m_driver)
        return;
    if (m_swapChain)
        m_target = m_driver->CreateSwapChain(window, width, height, true, 1, false);
    else
        // The device's own chain is the back buffer the frame is drawn into and presented from.
        m_target = m_driver->CreateDefaultSwapChain(false);
}

void Renderer::InitialiseWindowKind(Win32::WindowObject* window, int32_t width, int32_t height, bool primary,
                                    bool swapChain, bool depthClear, bool stencilClear, int32_t targetIndex)
{
    m_drawsPhysicsDebug = primary;
    m_swapChain = swapChain;
    m_targetIndex = targetIndex;
    // An early return from here on leaves the renderer invalid, and CreateWindowRenderer then
    // deletes it and returns null.
    m_driverManager = D3DDriver::D3DGraphicsDriverManager::GetInstance();
    if (!m_driverManager || !m_driver)
        return;
    MakeTarget(window, width, height);
    if (!m_target)
        return;
    // The colour is part of the clear for every window renderer, with depth and stencil added on
    // request: 1 alone, 3 with depth, 7 with both. SetClearFlags can replace the set later.
    m_clearFlags = ClearTarget;
    if (depthClear)
    {
        m_clearFlags = ClearTarget | ClearDepth;
        // The depth and stencil clear values are given to the driver once, here; Clear itself
        // sends only the colour again.
        m_driver->SetClearDepth(1.0f);
    }
    if (stencilClear)
    {
        m_clearFlags |= ClearStencil;
        m_driver->SetClearStencil(127);
    }
    // Set before the material and the player are made, so a physics material that cannot be
    // created does not make the renderer invalid.
    m_valid = true;
    if (primary)
    {
        m_physicsMaterial.reset(Graphics::MaterialObjectManager::GetInstance().CreateInstance(u"Physics.mao"));
        if (m_physicsMaterial)
            m_physicsMaterial->SetSemantic(u"Default");
        m_moviePlayer = std::make_unique<MoviePlayerInternal>(m_driver);
    }
}

void Renderer::InitialiseTextureKind(const TexManager::TexturePointer& texture)
{
    m_textures->target = texture;
    m_clearFlags = ClearTarget | ClearDepth;
    Graphics::Texture* engineTexture = texture.Get();
    Graphics::TextureInternal* deviceTexture = engineTexture ? engineTexture->GetDeviceTexture() : nullptr;
    // A texture that has no device texture yet cannot be drawn into; the renderer stays invalid
    // and the caller gets null.
    if (!m_driver || !deviceTexture)
        return;
    m_renderTarget = m_driver->CreateRenderTarget(deviceTexture, kOwnDepthSurface, kDepthStencilFormat);
    m_driver->SetClearDepth(1.0f);
    m_valid = m_renderTarget != nullptr;
}

void Renderer::InitialiseConsoleKind()
{
    if (!m_driver)
        return;
    // Both targets stand for the back buffer. Begin prefers the swap chain, so here the render
    // target serves to give the font its screen size, and ProcessCaptures, which looks at the
    // render target first, would save from it.
    m_renderTarget = m_driver->CreateBackBufferTarget(0, 0);
    m_target = m_driver->CreateDefaultSwapChain(false);
    // The colour is left out, so that the picture already in the back buffer stays visible behind
    // the console's text.
    m_clearFlags = ClearDepth | ClearStencil;
    m_valid = m_renderTarget != nullptr && m_target != nullptr;
    if (!m_valid)
        return;
    const int32_t height = m_renderTarget->GetHeight();
    // The font takes the height before the width, the reverse of the usual order.
    m_font = std::make_unique<GraphicsStructures::Font>(m_driver, height, m_renderTarget->GetWidth());
    m_consoleFont = std::make_unique<ConsoleFont>(*m_font, height);
    Console::GetConsole().SetFont(m_consoleFont.get());
}

void Renderer::SetCameraConstants(ICameraInternal* camera, RenderContext& context)
{
    if (!camera)
        return;
    camera->ApplyViewport();
    GraphicsStructures::SetTreeCamera(camera);
    context.projection = camera->GetProjectionMatrix();
    // Goes through the setter and not a plain assignment, because the setter also marks the cached
    // camera position stale; otherwise shaders could get the previous camera's position.
    context.SetViewMatrix(camera->GetViewMatrix());
    context.SetCameraScalar(camera->GetUserFloat1());
}

void Renderer::DrawMovieFrame()
{
    if (!m_moviePlayer)
        return;
    // Not skipping: a frame that is not due yet leaves the previous one in the planes.
    m_moviePlayer->DecodeFrame(false);
    // Without a camera, Begin only binds the target: the render context and the area effects stay
    // as they are, and End has nothing to restore. A null passed to one must be matched by a null
    // to the other.
    Begin(nullptr);
    m_moviePlayer->DrawFrame();
    End(nullptr);
}

void Renderer::Begin(Graphics::ICamera* camera)
{
    Graphics::GraphicsDriver* driver = ThreadDriver(m_driver);
    ICameraInternal* drawCamera = ResolveDrawCamera(camera);
    if (driver)
    {
        // The swap chain comes first because the console kind holds both targets. With neither,
        // the driver keeps whatever target was bound before.
        if (m_target)
            driver->SetSwapChainTarget(m_target);
        else if (m_renderTarget)
            driver->SetRenderTarget(m_renderTarget, 0, true, true);
    }
    // The test is on the camera passed in, not the resolved one. A camera of an unknown kind loads
    // no matrices but still switches the effects, and End, which makes the same test, switches
    // them back.
    if (!camera)
        return;
    SetCameraConstants(drawCamera, GetRenderContext());
    // There is room for one saved list only, so Begin and End with a camera must not be nested on
    // the same renderer: a second Begin would overwrite the list that the first End has to
    // restore.
    m_savedEffects = GetAreaEffects();
    // An empty list does not replace the area effects, so a renderer without effects of its own
    // draws with those already set.
    if (!m_effects.IsEmpty())
        SetAreaEffects(&m_effects);
}

void Renderer::Clear()
{
    if (m_clearFlags == 0)
        return;
    if (Graphics::GraphicsDriver* driver = ThreadDriver(m_driver))
    {
        // The colour is sent each time because renderers can share a driver, and another one may
        // have set its own colour since. The clear acts on the bound target, so Begin has to come
        // first.
        driver->SetClearColour(m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3]);
        driver->Clear(static_cast<uint32_t>(m_clearFlags));
    }
}

void Renderer::End(Graphics::ICamera* camera)
{
    if (camera)
    {
        // Restored even when Begin left the area effects in place, so a change made to them
        // between Begin and End is undone here.
        SetAreaEffects(m_savedEffects);
        m_savedEffects = nullptr;
        if (m_drawsPhysicsDebug)
        {
            // The render context is shared by the whole process, so anything drawn since Begin may
            // have left another camera's matrices in it; they are loaded again before the debug
            // lines are drawn.
            SetCameraConstants(ResolveDrawCamera(camera), GetRenderContext());
            DrawPhysicsDebug();
        }
    }
    // A render target needs nothing further once drawn: the Direct3D driver finishes it itself.
}

void Renderer::DrawPhysicsDebug()
{
    if (!Ydrin::GetPhysics().IsDebugViewOn())
        return;
    GraphicsStructures::GetDebugLineBatch().Draw(m_physicsMaterial.get(), GetRenderContext());
}

void Renderer::SetClearColour(float red, float green, float blue, float alpha)
{
    m_clearColour[0] = red;
    m_clearColour[1] = green;
    m_clearColour[2] = blue;
    m_clearColour[3] = alpha;
}

// The list keeps only the pointer, so an effect must be removed before its owner deletes it; Begin
// would otherwise install a list that points to a deleted effect.
void Renderer::AddEffect(FrameBufferEffect* effect)
{
    if (effect)
        m_effects.Add(effect, false);
}

void Renderer::RemoveEffect(FrameBufferEffect* effect)
{
    m_effects.Remove(effect);
}

void Renderer::ProcessCaptures()
{
    Graphics::GraphicsDriver* driver = ThreadDriver(m_driver);
    for (const CaptureRecord& capture : m_captures)
    {
        // Leaving the loop still reaches the clear at the end, so captures waiting while there is
        // no driver are dropped and not kept for the next call.
        if (!driver)
            break;
        // A rectangle without area saves the whole target.
        const bool whole = capture.width < 1 || capture.height < 1;
        // A capture at 10, 20 with width 0 and height 200 becomes 0, 0, 0, 0: the position is
        // dropped together with the size.
        const uint32_t x = whole ? 0 : static_cast<uint32_t>(capture.x);
        const uint32_t y = whole ? 0 : static_cast<uint32_t>(capture.y);
        const uint32_t width = whole ? 0 : static_cast<uint32_t>(capture.width);
        const uint32_t height = whole ? 0 : static_cast<uint32_t>(capture.height);
        if (m_renderTarget)
        {
            // The driver reads these words by position. This array has no mode and no asynchronous
            // flag, so x is the second word here but the third in the swap chain's array; the two
            // layouts cannot be swapped.
            const uint32_t words[6] = {static_cast<uint32_t>(capture.fileKind), x, y, width, height, capture.userWord};
            driver->SaveRenderTargetImage(m_renderTarget, capture.path, words);
        }
        else
        {
            const uint32_t words[8] = {static_cast<uint32_t>(capture.fileKind),
                                       static_cast<uint32_t>(capture.mode),
                                       x,
                                       y,
                                       width,
                                       height,
                                       capture.userWord,
                                       capture.asynchronous ? 1u : 0u};
            driver->SaveSwapChainImage(m_target, capture.path, words);
        }
    }
    m_captures.clear();
}

void Renderer::ReleaseTarget()
{
    if (!m_target)
        return;
    if (Graphics::GraphicsDriver* release = SubmissionDriver(m_driver))
        release->DestroySwapChain(m_target);
    // While this is null, both present methods do nothing, until MakeTarget has made a new chain.
    m_target = nullptr;
}

void Renderer::ToggleFullScreen()
{
    if (!m_driver)
        return;
    // The planes and the quad are not there while the device resets: the player neither decodes
    // nor draws until it has made them again for the new display.
    if (m_moviePlayer)
        m_moviePlayer->SetSuspended(true);
    m_driver->ToggleFullScreen();
    ReloadTextures();
    if (AreRendererGlobalsStarted())
        RefreshMainRenderTarget(2);
    Ydrin::GetGraphics().RefreshInterfaceTextures();
    Graphics::MaterialManager::GetInstance().ReloadShaders();
    if (m_moviePlayer)
    {
        // The planes and the quad have to be back before the suspension ends, or the next movie
        // frame would be drawn without them.
        m_moviePlayer->RebuildDeviceObjects();
        m_moviePlayer->SetSuspended(false);
    }
}

bool Renderer::Resize(Win32::WindowObject* window, int32_t& width, int32_t& height, bool windowed)
{
    if (!m_driver)
        return false;
    // The old chain is released first, and the wait that follows lets the render thread finish its
    // queued commands before the display mode changes under it.
    ReleaseTarget();
    Ydrin::GetGraphics().WaitForRenderCommands();
    Win32::ShowWindow(window, Win32::kSwShowNormal);
    bool resized = true;
    // A renderer with its own swap chain leaves the device and its textures alone: only the chain
    // is remade, and the result depends on that alone.
    if (!m_swapChain)
    {
        resized = m_driver->SetDisplayMode(width, height, windowed);
        ReloadTextures();
    }
    // Uses the width and height as SetDisplayMode left them. It also runs when the mode was
    // refused, so that the renderer has a target again although the result is false.
    MakeTarget(window, width, height);
    return resized && m_target != nullptr;
}

void Renderer::PresentSwapChain(int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth)
{
    if (!m_target || !m_driver)
        return;
    m_driver->PresentSwapChainRect(m_target, static_cast<uint32_t>(first), static_cast<uint32_t>(second),
                                   static_cast<uint32_t>(third), static_cast<uint32_t>(fourth),
                                   static_cast<uint32_t>(fifth));
    if (!Ydrin::GetGraphics().IsDeviceValid())
    {
        ReloadTextures();
        Graphics::MaterialManager::GetInstance().ReloadShaders();
    }
}

void Renderer::Present()
{
    if (!m_target)
        return;
    if (Graphics::GraphicsDriver* driver = ThreadDriver(m_driver))
        driver->PresentSwapChain(m_target);
}

bool Renderer::RecoverLostDevice()
{
    // A device that cannot be reset yet keeps its lost state; the next failed present tries again.
    if (!m_driver || !m_driver->RecoverLostDevice())
        return false;
    ReloadTextures();
    if (AreRendererGlobalsStarted())
        RefreshMainRenderTarget(1);
    Ydrin::GetGraphics().RefreshInterfaceTextures();
    return true;
}

bool Renderer::GetTargetTexture(TexManager::TexturePointer& out) const
{
    out = m_textures ? m_textures->target : TexManager::TexturePointer();
    // The output is overwritten in either case, so after false the caller holds an empty pointer.
    // Window and console renderers set no target texture and end up here with false.
    return out.Get() != nullptr;
}

bool Renderer::IsFullScreen() const
{
    if (!m_driver)
        return false;
    int32_t width = 0;
    int32_t height = 0;
    // Starts as true, so a driver that leaves the values untouched is reported as not full screen.
    bool windowed = true;
    m_driver->GetDisplaySize(width, height, windowed);
    return !windowed;
}

void Renderer::SetTextureValue(int32_t value)
{
    if (!m_textures)
        return;
    // Textures that are not set are passed over. The value is stored as an unsigned word, so -1
    // arrives as 4294967295.
    for (TexManager::TexturePointer* texture : {&m_textures->target, &m_textures->second})
        if (Graphics::Texture* engineTexture = texture->Get())
            engineTexture->SetOverrideWord(static_cast<uint32_t>(value));
}
}
}
