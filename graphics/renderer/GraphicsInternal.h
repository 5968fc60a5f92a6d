#pragma once
// The graphics front end (Ydrin::IGraphicsInternal) as the application frame drives it: the
// device opened for the main window through the driver manager, the frame's time, render and end
// of frame, scene instances, display changes and shutdown. The renderer itself comes with the
// graphics system. A frame is two steps: RenderFrame updates (the interface's step, then every
// scene), EndFrame renders (the loading screen, a playing movie, or the extra scenes, the active
// scene and the interface) and presents, then waits for the next 1/60 s boundary, as presenting
// with vertical sync does, so that a headless game does not spin a core. The device cannot be opened when Direct3D is missing,
// when no combination of the adapter serves the request, or when it lacks shader model 2.0. The
// adapter's facts that the video options list (display modes, multisample types, anisotropy,
// video memory) are the driver manager's; the options' multisample type and vertical sync go to
// the manager's process-wide values and take effect at the next device creation or reset.

#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IGraphicsStructures.h"
#include "base/threads/SynchSafePointer.h"
#include "graphics/renderer/AspectLetterbox.h"
#include "graphics/renderer/FrontEndSwitches.h"
#include "graphics/renderer/InterfaceMovieRegistry.h"
#include "graphics/renderer/PendingObjects.h"
#include "graphics/renderer/ScreenshotSequence.h"
#include "graphics/renderer/DeferredBlocks.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace Renderer
{
class FrameBufferEffect;
struct CaptureRecord;
class RenderCommandProcessorTask;
class SubmissionQueueNULL;
namespace Core
{
class Renderer;
}
class ThreadedGraphicsDriver;

// The interface kit's renderer (ScaleformRenderer.h). The program installs the factory that makes
// it when the front end starts with rendering enabled; without one, or when the factory makes
// none, the front end takes every path of a frame without an interface renderer.
class ScaleformRenderer;
// The front end's reference on the renderer; the kit's views may hold more.
struct ScaleformRendererRelease
{
    void operator()(ScaleformRenderer* renderer) const;
};
using ScaleformRendererFactory = ScaleformRenderer* (*)(Graphics::GraphicsDriver* driver);
// Null uninstalls.
void InstallScaleformRendererFactory(ScaleformRendererFactory factory);
ScaleformRendererFactory GetScaleformRendererFactory();
}

namespace GraphicsStructures
{
class SceneCamera;
}
namespace Math
{
class Vector4f;
}

namespace D3DDriver
{
class D3DGraphicsDriver;
class D3DGraphicsDriverManager;
}
namespace Graphics
{
class Batch;
class IBaseObject;
class IndexRenderStream;
class Texture;
class VertexRenderStream;
class BoundRenderTargets;
class ICamera;
class MaterialObjectInstance;
class RenderTarget;
class SwapChain;
}

namespace Ydrin
{
class LoadingScreen;

class GraphicsInternal final : public IGraphicsInternal
{
public:
    // Scenes are made by the scene graph, which sits above the renderer. A frame after a present
    // that found the device lost first recovers the device.
    explicit GraphicsInternal(ISceneSetup* scenes = nullptr);
    ~GraphicsInternal() override;

    // The video mode change: the main renderer resizes (height -1 re-applies the current size and
    // mode); on success the camera, the console, the effects' main target and the depth pass
    // follow the new size, otherwise the previous size is restored.
    bool ChangeDisplayMode(Win32::WindowObject* window, int32_t height, int32_t width, bool fullScreen) override;
    bool WasModeChanged() const { return m_modeChanged; }
    // Stores the size; the active scene's camera takes it as its viewport and the console its height.
    void SetResolution(int32_t width, int32_t height);
    // The main renderer (the back buffer's); none before start-up.
    Renderer::Core::Renderer* GetMainRenderTarget() const { return m_mainRenderer.get(); }
    Renderer::Core::Renderer* GetConsoleRenderer() const { return m_consoleRenderer.get(); }
    Renderer::SubmissionQueueNULL* GetNullQueue() const { return m_nullQueue.get(); }
    Renderer::ScaleformRenderer* GetScaleformRenderer() const override { return m_interfaceRenderer.get(); }
    void PresentMainSwapChain(int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth) override;
    int32_t RefreshDisplayModes() override;
    void RefreshSceneLightLimits() override;
    bool IsFullScreen() const { return m_fullScreen; }
    bool ScenesNeedRedraw() const { return m_scenesNeedRedraw; }
    int32_t GetRenderWidth() const override { return m_width; }
    int32_t GetRenderHeight() const override { return m_height; }
    bool IsLoadingScreenActive() const override;
    // Switching off waits until the loading task has finished its step, unless the application's
    // shutdown has begun or the threads are stopping (the render thread may be gone then).
    void SetLoadingScreenActive(bool active) override;
    // The loading screen's task while it exists.
    LoadingScreen& GetLoadingScreen() const { return *m_loading; }
    // The texture loads queued behind the loading screen are finished.
    void NotifyLoadingEnded() override;
    // Textures, material libraries, material states and shaders that nothing holds.
    void FlushUnusedResources() override;

    void EnableRendering() override;
    bool IsRenderingEnabled() const override { return m_renderingEnabled; }
    // The front end's start-up: the Direct3D driver for the window (the manager may change the
    // size), the shader-model test (without 3.0 the renderer runs in force-low mode) and the
    // machine's default settings, the recording driver, the occlusion services, the renderer
    // globals, the shadow maps, the material libraries, the particle pools, the main and console
    // renderers and, with rendering enabled, the null queue, the interface renderer and materials
    // and the render thread's task; then the depth pass is chosen. False when no driver could be
    // made, the device lacks shader model 2.0 or the main renderer could not be made: what was
    // made stays until Shutdown, and a later call may start again.
    bool OpenDevice(Win32::WindowObject* window, int32_t width, int32_t height, bool fullScreen, bool windowed) override;
    void SetClearColor(float red, float green, float blue, float alpha) override;
    // The renderer's detail level (RendererSettings.h), which materials test.
    void SetDetailLevel(int32_t level) override;
    void SetTextureQuality(int32_t level) override;

    // The driver manager's device facts; none before the device is open.
    std::vector<DisplayMode> GetDisplayModes() const override;
    bool SupportsMultisampleCount(int32_t count) const override;
    uint32_t GetMaxAnisotropy() const override;
    uint32_t GetVideoMemoryMegabytes() const override;
    bool SetMovieSound(bool on) override;
    // Applies the video settings: the device is reset in place with the current size and mode, so
    // that a new multisample type or vertical sync takes effect; then the depth pass is chosen again.
    void ResetDevice() override;
    void SetShadowsEnabled(bool on) override;
    // Also the frame-buffer effects' switch (effects marked available run regardless).
    void SetPostEffectsEnabled(bool on) override;
    // The requested multisample type (a negative level asks for the most the device offers).
    void SetMultisampleLevel(int32_t level) override;
    void SetVerticalSync(bool on) override;
    // The smaller of the chosen combination's highest multisample type and the requested one.
    uint32_t GetEffectiveMultisampleType() const;
    // Without shader model 3.0 the renderer takes its shader-model-2 path.
    bool UsesShaderModel2Path() const { return m_shaderModel2Path; }
    // The update thread draws through the frame driver; every other thread through the Direct3D
    // driver, also while the update thread records.
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override;
    Graphics::GraphicsDriver* GetSubmissionDriver() override;
    void WaitForRenderCommands() override;
    // The recording driver when on and a render thread replays it; the Direct3D driver otherwise.
    void SetFrameDriverRecording(bool on) override;
    Graphics::GraphicsDriver* GetFrameDriver() const { return m_frameDriver; }
    // Memory that recorded commands may still read: freed at the next frame's first scene update,
    // at once once the application's shutdown has begun.
    void DeferBlock(void* block) override;
    void FreeDeferredBlocks() override;
    size_t GetDeferredBlockCount() const { return m_deferredBlocks.Size(); }
    // Whether the render thread replays this front end's frames.
    bool HasRenderThread() const { return m_processor != nullptr; }

    // The movie functions go to the main renderer's player (MoviePlayerInternal.h); before the
    // device is open, and after shutdown, there is none and nothing plays.
    Graphics::IMoviePlayer* GetMoviePlayer() const override;
    bool HasMoviePlayer() const override { return GetMoviePlayer() != nullptr; }
    bool PlayMovie(const YDBase::YDString& path) override;
    void StopMovie() override;
    bool IsMoviePlaying() const override;
    int32_t GetDetailLevel() const;
    int32_t GetTexturePackLevel() const { return m_texturePack; }
    bool AreShadowsEnabled() const { return m_shadows; }
    bool ArePostEffectsEnabled() const { return m_postEffects; }
    int32_t GetMultisampleLevel() const { return m_multisampleLevel; }
    bool IsVerticalSync() const { return m_verticalSync; }
    bool IsMovieSoundOn() const { return m_movieSound; }
    uint32_t GetDeviceResets() const { return m_deviceResets; }
    void SetMainThreadId(uint32_t threadId) override { m_mainThreadId = threadId; }
    void SetDefaultSubmissionQueue(const YDBase::YDString& queue) override { m_defaultSubmissionQueue = queue; }
    YDBase::YDString GetDefaultSubmissionQueue() const override { return m_defaultSubmissionQueue; }
    // Movie capture keeps the effects of the "cinematics" domain, read from then on.
    void SetKeepCinematicEffects(bool keep) override;
    // Frame-buffer effects by id in the library, the area's list and the transient list.
    void SetFrameBufferNodeActive(const YDBase::YDString& effect, bool active) override;
    void SetFrameBufferEffectFloat(const YDBase::YDString& effect, const YDBase::YDString& resource,
                                   float value) override;
    // The frame time last given, and the effects' time: the sum of the frame times given while
    // the effect time was not paused.
    float GetLastFrameTime() const { return m_frameTime; }
    double GetEffectTime() const { return m_effectTime; }
    // The frame's update: the interface's step (its frame time capped at 0.1 s; none while the
    // loading screen is on), then the extra scenes that will draw and the active scene. The first
    // scene updated meets the render thread: the previous frame's commands are replayed, the
    // deferred blocks freed and the shader constants' frame reset. While a movie plays only that
    // meeting happens.
    void RenderFrame() override;
    // The interface's share of a frame time.
    static float CapInterfaceFrameTime(float seconds);
    void SetEffectTimePaused(bool paused) override { m_effectTimePaused = paused; }
    bool IsEffectTimePaused() const { return m_effectTimePaused; }
    // The frame's render: the loading screen's task owns the frame while it is on; otherwise the
    // device events, then the movie or RenderScene, then the pacing.
    void EndFrame() override;
    // The extra scenes (their own switches off), the active scene, the interface, the overlay and
    // the game's operations, then the screenshot and, if asked, the present.
    void RenderScene(bool present);
    // A full-screen toggle handled at the next frame's start.
    void RequestFullScreenToggle() override { m_toggleRequested = true; }
    bool IsMultiThreaded() const override { return m_multiThreaded; }
    void SetSingleThreaded() override { m_multiThreaded = false; }
    void SetRendererThreading(bool multiThreaded) override { m_multiThreaded = multiThreaded; }
    void SetWindowChangeInProgress(bool inProgress) override { m_windowChange = inProgress; }

    Graphics::ISceneInstance* NewSceneInstance() override;
    // Scenes drawn before the active one, in the order added, when they ask for a redraw.
    void AddScene(Graphics::ISceneInstance* scene) override;
    void RemoveScene(Graphics::ISceneInstance* scene) override;
    const std::vector<Graphics::ISceneInstance*>& GetExtraScenes() const { return m_extraScenes; }
    // The new active scene's lights take the detail level's limits.
    void SetCurrentScene(Graphics::ISceneInstance* scene) override;
    Graphics::ISceneInstance* GetCurrentScene() const override { return m_currentScene; }
    // Also leaves the active scene and the extra scenes: the next frame must not draw it.
    void DestroyScene(Graphics::ISceneInstance* scene) override;
    // The current scene's camera takes the planes; nothing without one.
    void SetActiveCameraPlanes(float nearPlane, float farPlane) override;
    bool Shutdown() override;

    bool IsDeviceOpen() const { return m_deviceOpen; }
    uint32_t GetFramesRendered() const { return m_framesRendered; }
    uint32_t GetFramesEnded() const { return m_framesEnded; }
    float GetClearGreen() const { return m_clear[1]; }

    // A screenshot is a picture of the frame: the main renderer's next captures save it (with the
    // request's picture format and metadata) once the frame is drawn. A deferred request is handed
    // over when the frame's update has ended. False without a main renderer.
    bool RequestScreenshot(const ScreenshotRequest& request) override;
    size_t GetDeferredScreenshotCount() const { return m_deferredShots.size(); }

    // The renderer's bound render targets (the frame-buffer effects' five slots); a destroyed
    // target leaves them first.
    Graphics::BoundRenderTargets& GetBoundRenderTargets();
    void RemoveBoundRenderTarget(Graphics::RenderTarget* target) override;

    // Textures held by handle for callers below the graphics; all are let go at shutdown, before
    // the texture manager.
    uint32_t HoldTexture(const YDBase::YDString& name) override;
    void ReleaseHeldTexture(uint32_t handle) override;
    size_t GetHeldTextureCount() const;

    // The game's frame work: pending operations run after the frame's clear, in the order they
    // were added; all hear when the render targets were made again.
    void AddGameRenderOperation(IGameRenderOperation* operation) override;
    void RemoveGameRenderOperation(IGameRenderOperation* operation) override;
    size_t GetGameRenderOperationCount() const { return m_gameOperations.size(); }

    // Front-end services
    // Scene cameras: a new camera of that name (null when it cannot be made), deleted again here.
    GraphicsStructures::SceneCamera* CreateSceneCamera(const YDBase::YDString& name);
    void DestroySceneCamera(GraphicsStructures::SceneCamera* camera);
    void SetSceneReferencePoint(float x, float y, float z, float w) override;
    // The active scene's camera.
    bool HasActiveCamera() const override;
    void SetActiveCameraView(const Math::Vector3f& position, const Math::Quaternion& orientation,
                             float fieldOfViewRadians, const float (&offsets)[4]) override;
    void SetActiveCameraScalar(float value) override;
    // The letterbox needs an active scene with a camera and a height; only a screen wider than
    // 16:9 gets the band, which the interface renderer and the interface's layouts follow.
    void EnableAspectLetterbox() override;
    void DisableAspectLetterbox() override;
    bool IsAspectLetterboxActive() const { return m_letterbox.IsActive(); }
    // Effects that run while the main renderer is bound.
    void AddMainTargetEffect(Renderer::FrameBufferEffect* effect);
    void RemoveMainTargetEffect(Renderer::FrameBufferEffect* effect);
    void AdvanceEffectTime(float frameSeconds) override;
    void SetEffectTime(double seconds) override;
    double GetSetEffectTime() const { return m_totalTime; }
    void AddPendingObject(Graphics::IBaseObject* object) override;
    void RemovePendingObject(Graphics::IBaseObject* object) override;
    bool DestroyPendingObjects() override;
    size_t GetPendingObjectCount() const { return m_pendingObjects.Size(); }
    // Debug objects of the scene graph.
    Graphics::IBaseObject* CreateBoxPrimitive(const Math::Vector4f& minimum, const Math::Vector4f& maximum);
    // A white line strip through the points, three floats each, in the primitive colour.
    Graphics::IBaseObject* CreateLineStrip(const std::vector<float>& points);
    // Requests to the graphics-structures manager: its direct form on the streaming thread, its
    // queued form (which waits for the streaming thread) on every other. 0: nothing was loaded.
    GraphicsStructures::RequestResult CreateObjectFromBlueprint(const GraphicsStructures::BlueprintObjectRequest& request);
    GraphicsStructures::RequestResult RequestObjectBlueprint(const GraphicsStructures::BlueprintRequest& request);
    // The name as given first, then with ".mmh" appended.
    GraphicsStructures::RequestResult LoadModel(const GraphicsStructures::ModelRequest& request);
    // Captures of the main renderer's target: with either flag kept for the next frame (which
    // takes it with the screenshot), else added to the main renderer's list at once.
    void RequestCapture(const Renderer::CaptureRecord& capture, bool deferred, bool noInterface);
    static Renderer::CaptureRecord MakeCaptureRecord(const YDBase::YDString& path, int32_t fileKind, int32_t mode,
                                                     int32_t x, int32_t y, int32_t width, int32_t height,
                                                     uint32_t userWord, bool asynchronous, int32_t finalWord);
    // Hands a pending capture to the main renderer and takes the screenshot; true when it ran.
    bool RunPendingCapture();
    bool HasPendingCapture() const { return !m_capturePath.IsEmpty(); }
    // The captures of the main renderer and of the extra scenes' renderers, then, while a prefix
    // is set, the numbered "%ls%05i.tga" picture of the main renderer's target.
    void TakeScreenshot();
    void SetScreenshotPrefix(const YDBase::YDString& prefix) override;
    int32_t GetScreenshotCounter() const { return m_screenshots.GetCounter(); }
    // Option switches.
    void SetRenderActiveScene(bool on) override;
    void SetSceneGraphOption(bool on) override;
    void SetSimplePixelShader(bool on) override;
    void SetMaterialOption(bool on) override;
    void SetReservedOption(bool on) override;
    void SetTextureOption(bool on) override;
    bool GetTextureOption() const { return m_switches.GetTextureOption(); }
    void SetTextureBias(int32_t value) override;
    void BeginCutsceneMode() override;
    void EndCutsceneMode() override;
    bool IsCutsceneMode() const override { return m_switches.IsCutsceneMode(); }
    // Interface movies, changed on the update thread only; null movies are ignored.
    void RegisterInterfaceMovie(Renderer::IInterfaceMovie* movie, int32_t mode,
                                const Multithreading::TypedSynchSafePointer<Graphics::Texture>& texture);
    void UnregisterInterfaceMovie(Renderer::IInterfaceMovie* movie);
    void AddGUIMovie(Renderer::IInterfaceMovie* movie, int32_t layer, Graphics::Texture* renderTexture) override;
    void RemoveGUIMovie(Renderer::IInterfaceMovie* movie) override { UnregisterInterfaceMovie(movie); }
    void RefreshInterfaceTextures() override;
    const Renderer::InterfaceMovieRegistry& GetInterfaceMovies() const { return m_interfaceMovies; }
    // The screen quad and the vignette mesh (start-up and after a device reset).
    void BuildInterfaceMeshes();
    void ReleaseInterfaceMeshes();
    bool HasInterfaceMeshes() const { return m_quadBatch && m_vignetteBatch; }
    void DrawVignette();
    void DrawInterfaceMoviesToTextures();
    void DrawInterfaceMoviesToScreen(Graphics::GraphicsDriver& driver);
    // The active camera's interface scene, then the developer console.
    void DrawOverlay();

private:
    struct HeldTextures;
    std::unique_ptr<HeldTextures> m_heldTextures;
    bool TakeScreenshot(const ScreenshotRequest& request);

    D3DDriver::D3DGraphicsDriver* Driver() const;
    // Stops the render thread's replay for good and deletes the recording driver; the task itself
    // is deleted here only when it was still waiting in its queue, else with the front end, after
    // the render thread has ended.
    void EndRenderThreadReplay();
    // With the multi-threaded renderer, the render thread's task that replays the recorded frames.
    void StartRenderThreadReplay();
    // After a device reset or a display change: textures whose device object was lost are read again.
    void ReloadLostTextures();
    // The game's render operations hear that their render targets went.
    void NotifyResourcesLost();

    // The Direct3D driver wrapped in the recording driver while the device is open; with the
    // multi-threaded renderer the render thread replays what it records.
    std::unique_ptr<Renderer::ThreadedGraphicsDriver> m_recorder;
    std::unique_ptr<Renderer::RenderCommandProcessorTask> m_processor;
    // A stopped task the render thread's worker may still hold; it points at deleted drivers and
    // only answers that it is stopped.
    std::unique_ptr<Renderer::RenderCommandProcessorTask> m_endedProcessor;

    void RunGameRenderOperations();
    // One scene's update, made the active scene meanwhile; first meets the render thread.
    void UpdateScene(Graphics::ISceneInstance* scene, bool animation, bool physics, bool first);
    // Everything recorded before is replayed: what it read may go and be written over.
    void MeetRenderThread();
    // One scene's visibility and the drawing after it, made the active scene meanwhile.
    void DrawScene(Graphics::ISceneInstance* scene);
    // A full-screen toggle, a finished mode change and a failed present, at a frame's start.
    void HandleDeviceEvents();
    void PresentFrame();
    void PaceFrame();
    std::vector<IGameRenderOperation*> m_gameOperations;
    std::vector<ScreenshotRequest> m_deferredShots;
    // Paths of the screenshots handed to the main renderer's captures, logged once taken.
    std::vector<YDBase::YDString> m_requestedShots;
    ISceneSetup* m_scenes;
    // Set while the device is open.
    D3DDriver::D3DGraphicsDriverManager* m_drivers = nullptr;
    bool m_shaderModel2Path = false;
    Win32::WindowObject* m_window = nullptr;
    bool m_renderingEnabled = false;
    bool m_deviceOpen = false;
    std::unique_ptr<LoadingScreen> m_loading;
    // The driver the update thread draws through at this moment.
    Graphics::GraphicsDriver* m_frameDriver = nullptr;
    bool m_toggleRequested = false;
    DeferredBlocks m_deferredBlocks;
    std::vector<Graphics::ISceneInstance*> m_extraScenes;
    bool m_fullScreen = false;
    bool m_multiThreaded = false;
    uint32_t m_renderThreadFrames = 0;
    bool m_windowChange = false;
    bool m_keepCinematics = false;
    int32_t m_width = 1024;
    int32_t m_height = 768;
    int32_t m_texturePack = 0;
    // The options' movie sound, kept for a player made after they were applied.
    bool m_movieSound = true;
    bool m_shadows = true;
    bool m_postEffects = true;
    bool m_verticalSync = false;
    int32_t m_multisampleLevel = 0;
    uint32_t m_deviceResets = 0;
    uint32_t m_mainThreadId = 0;
    float m_clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_frameTime = 0.0f;
    bool m_effectTimePaused = false;
    double m_totalTime = 0.0;
    double m_effectTime = 0.0;
    YDBase::YDString m_defaultSubmissionQueue;
    uint32_t m_framesRendered = 0;
    uint32_t m_framesEnded = 0;
    std::chrono::steady_clock::time_point m_nextPresent{};
    std::vector<Graphics::ISceneInstance*> m_sceneInstances;
    Graphics::ISceneInstance* m_currentScene = nullptr;

    // Start-up's objects, each deleted by the shutdown step that ends it.
    std::unique_ptr<Renderer::Core::Renderer> m_mainRenderer;
    std::unique_ptr<Renderer::Core::Renderer> m_consoleRenderer;
    std::unique_ptr<Renderer::SubmissionQueueNULL> m_nullQueue;
    std::unique_ptr<Renderer::ScaleformRenderer, Renderer::ScaleformRendererRelease> m_interfaceRenderer;
    std::unique_ptr<Graphics::MaterialObjectInstance> m_mixMaterial;
    std::unique_ptr<Graphics::MaterialObjectInstance> m_vignetteMaterial;
    bool m_modeChanged = false;
    bool m_scenesNeedRedraw = false;

    // Front-end services' state
    bool IsUpdateThread() const;
    void DrawTextureToScreen(Graphics::Texture& texture);
    PendingObjects m_pendingObjects;
    AspectLetterbox m_letterbox;
    ScreenshotSequence m_screenshots;
    FrontEndSwitches m_switches;
    Renderer::InterfaceMovieRegistry m_interfaceMovies{[this] { return IsUpdateThread(); }};
    // A capture kept for the next frame: path, file kind, mode, user word and whether the
    // interface is left out of the picture.
    YDBase::YDString m_capturePath;
    int32_t m_captureKind = 0;
    int32_t m_captureMode = 0;
    uint32_t m_captureUserWord = 0;
    bool m_captureNoInterface = false;
    // Four vertices of the full-screen quad; eight vertices and twelve indices of the vignette.
    Graphics::VertexRenderStream* m_quadStream = nullptr;
    Graphics::Batch* m_quadBatch = nullptr;
    Graphics::VertexRenderStream* m_vignetteStream = nullptr;
    Graphics::IndexRenderStream* m_vignetteIndices = nullptr;
    Graphics::Batch* m_vignetteBatch = nullptr;
};
}
