#pragma once
// Renderer::Core::Renderer: one render target that a camera draws into. (The class lives in a
// namespace of its own: a class named Renderer directly in namespace Renderer would hide the
// namespace from every "Renderer::" qualification written inside it, also across unity batches.) Three kinds exist:
// - the window kind (CreateWindowRenderer): the device's back buffer, or a swap chain of its own
//   for a further window; the primary one also owns the physics debug material;
// - the texture kind (CreateTextureRenderer): a texture with a depth-stencil surface of its own,
//   for the paperdoll and portrait views;
// - the console kind (CreateConsoleRenderer): the back buffer again, holding the developer
//   console's font.
// Begin binds the target and, with a camera, loads the camera's matrices into the render context
// and lets this renderer's effect list stand in for the area effects until End. Captures wait in
// the renderer's list until ProcessCaptures saves them. Device changes (a full-screen toggle, a
// resize, a lost device) go through the renderer so that textures and the frame-buffer effects'
// targets follow the new device state. The primary window renderer owns the full-screen movie
// player: DrawMovieFrame decodes and draws its next frame into the target, and a full-screen
// toggle holds the player still while its device objects are made again.
//
// Driver objects are released through the front end's submission driver, in order with what the
// render thread may still replay. Update thread only, except for a renderer the loading screen
// draws on the render thread through the Direct3D driver.

#include "graphics/renderer/FrameBufferEffect.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class GraphicsDriver;
class ICamera;
class MaterialObjectInstance;
class RenderTarget;
class SwapChain;
class Texture;
}
namespace GraphicsStructures
{
class Font;
}
namespace Win32
{
struct WindowObject;
}
namespace D3DDriver
{
class D3DGraphicsDriverManager;
}

namespace Renderer
{
class ICameraInternal;
class MoviePlayerInternal;
class RenderContext;

// One capture waiting in a renderer's list. A width or height below 1 saves the whole target. The
// file kind, mode and user word mean what the driver's saves make of them (ImageSave.h: the kind
// is an image type, the mode the swap chain's thumbnail switch, the user word a metadata ticket).
struct CaptureRecord
{
    YDBase::YDString path;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t fileKind = 0;
    int32_t mode = 0;
    uint32_t userWord = 0;
    bool asynchronous = false;
    int32_t reserved = 0;
};

// The camera that draws for the given one: none for none, a renderer camera itself, the inner
// camera of a scene camera, none for any other kind.
ICameraInternal* ResolveDrawCamera(Graphics::ICamera* camera);

namespace Core
{
class Renderer;
}
// Each returns null (and deletes what it made) when the renderer is not valid. The name and the
// two ignored values are kept for the callers' sake.
Core::Renderer* CreateWindowRenderer(Graphics::GraphicsDriver* driver, Win32::WindowObject* window,
                                     const YDBase::YDString& name, int32_t width, int32_t height, int32_t ignoredFirst,
                                     int32_t ignoredSecond, bool depthClear, bool stencilClear, bool swapChain,
                                     int32_t targetIndex);
Core::Renderer* CreateTextureRenderer(Graphics::GraphicsDriver* driver, const TexManager::TexturePointer& texture);
Core::Renderer* CreateConsoleRenderer(Core::Renderer* renderer);

namespace Core
{
class Renderer
{
public:
    enum ClearFlag : int32_t
    {
        ClearTarget = 1,
        ClearDepth = 2,
        ClearStencil = 4,
    };

    virtual void SetCameraConstants(ICameraInternal* camera, RenderContext& context);
    virtual bool IsValid() const { return m_valid; }
    virtual void Unused(int32_t /*value*/) {}
    // The movie player's next frame (when it is due) into this renderer's target; nothing
    // without a player.
    virtual void DrawMovieFrame();
    // The player, when there is one, is suspended while the device and its objects change.
    virtual void ToggleFullScreen();
    // Makes the target again at the new size; the back-buffer kind resets the device, which may
    // change the size (written back). False when the device refused the size: the caller then
    // restores the previous one.
    virtual bool Resize(Win32::WindowObject* window, int32_t& width, int32_t& height, bool windowed);
    virtual void PresentSwapChain(int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth);
    virtual void Present();
    // False when the device could not be reset yet.
    virtual bool RecoverLostDevice();
    virtual Graphics::GraphicsDriver* GetDriver() const { return m_driver; }
    virtual Graphics::RenderTarget* GetRenderTarget() const { return m_renderTarget; }
    virtual Graphics::SwapChain* GetTarget() const { return m_target; }
    virtual bool GetTargetTexture(TexManager::TexturePointer& out) const;
    // The primary window renderer's; none for the others.
    virtual MoviePlayerInternal* GetMoviePlayer() const { return m_moviePlayer.get(); }
    // The display is not windowed.
    virtual bool IsFullScreen() const;
    virtual void SetTextureValue(int32_t value);
    virtual ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void Begin(Graphics::ICamera* camera);
    void Clear();
    void End(Graphics::ICamera* camera);
    void DrawPhysicsDebug();

    void SetClearFlags(int32_t flags) { m_clearFlags = flags; }
    int32_t GetClearFlags() const { return m_clearFlags; }
    void SetClearColour(float red, float green, float blue, float alpha);
    const float* GetClearColour() const { return m_clearColour; }

    void AddEffect(FrameBufferEffect* effect);
    void RemoveEffect(FrameBufferEffect* effect);
    FrameBufferEffectList& GetEffects() { return m_effects; }

    void AddCapture(const CaptureRecord& capture) { m_captures.push_back(capture); }
    void ProcessCaptures();
    size_t GetCaptureCount() const { return m_captures.size(); }

    bool DrawsPhysicsDebug() const { return m_drawsPhysicsDebug; }
    bool IsSwapChainKind() const { return m_swapChain; }
    Graphics::MaterialObjectInstance* GetPhysicsMaterial() const { return m_physicsMaterial.get(); }
    GraphicsStructures::Font* GetFont() const { return m_font.get(); }

    friend Renderer* ::Renderer::CreateWindowRenderer(Graphics::GraphicsDriver* driver, Win32::WindowObject* window,
                                          const YDBase::YDString& name, int32_t width, int32_t height,
                                          int32_t ignoredFirst, int32_t ignoredSecond, bool depthClear,
                                          bool stencilClear, bool swapChain, int32_t targetIndex);
    friend Renderer* ::Renderer::CreateTextureRenderer(Graphics::GraphicsDriver* driver,
                                           const TexManager::TexturePointer& texture);
    friend Renderer* ::Renderer::CreateConsoleRenderer(Renderer* renderer);

private:
    explicit Renderer(Graphics::GraphicsDriver* driver);
    void InitialiseWindowKind(Win32::WindowObject* window, int32_t width, int32_t height, bool primary,
                              bool swapChain, bool depthClear, bool stencilClear, int32_t targetIndex);
    void InitialiseTextureKind(const TexManager::TexturePointer& texture);
    void InitialiseConsoleKind();
    void ReleaseTarget();
    void MakeTarget(Win32::WindowObject* window, int32_t width, int32_t height);

    struct Textures;
    class ConsoleFont;

    D3DDriver::D3DGraphicsDriverManager* m_driverManager = nullptr;
    Graphics::GraphicsDriver* m_driver = nullptr;
    Graphics::SwapChain* m_target = nullptr;
    Graphics::RenderTarget* m_renderTarget = nullptr;
    std::unique_ptr<Textures> m_textures;
    Graphics::RenderTarget* m_secondRenderTarget = nullptr;
    std::unique_ptr<Graphics::MaterialObjectInstance> m_physicsMaterial;
    std::vector<CaptureRecord> m_captures;
    std::unique_ptr<GraphicsStructures::Font> m_font;
    std::unique_ptr<ConsoleFont> m_consoleFont;
    bool m_valid = false;
    bool m_drawsPhysicsDebug = false;
    bool m_swapChain = false;
    int32_t m_targetIndex = 0;
    int32_t m_clearFlags = 0;
    float m_clearColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    FrameBufferEffectList m_effects;
    FrameBufferEffectList* m_savedEffects = nullptr;
    std::unique_ptr<MoviePlayerInternal> m_moviePlayer;
};
}
}
