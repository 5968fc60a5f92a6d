#pragma once
// The graphics front end and driver as the application frame uses them. The renderer implements
// Ydrin::IGraphicsInternal, the driver Ydrin::IGraphicsDriver, the scene graph Ydrin::ISceneSetup;
// the program's entry registers them (AppServices.h). The base classes answer as a program
// without graphics would.

#include "base/text/YDString.h"

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

class IGameRenderOperation;

namespace Renderer
{
class IInterfaceMovie;
class ScaleformRenderer;
}
namespace Graphics
{
class Texture;
class GraphicsDriver;
class IBaseObject;
class IMoviePlayer;
class ISceneInstance;
class RenderTarget;
}
namespace Math
{
class Quaternion;
class Vector3f;
}
namespace Win32
{
struct WindowObject;
}

namespace Ydrin
{
// A screenshot as the game asks for it.
struct ScreenshotRequest
{
    static constexpr int32_t DdsFormat = 2;
    static constexpr int32_t JpegFormat = 4;
    YDBase::YDString path;
    int32_t format = JpegFormat;
    // A thumbnail (a save's picture) is the next frame's centred band of the thumbnail's shape,
    // scaled into its size before the interface is drawn; it carries no metadata.
    bool thumbnail = false;
    // Name and value pairs, in the order they are written.
    std::vector<std::pair<YDBase::YDString, YDBase::YDString>> metadata;
    // A typed screenshot (one with a type text) may be shared online.
    bool typed = false;
    bool deferFirst = false;
    bool deferSecond = false;
};

// One display mode of the adapter.
struct DisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class IGraphics
{
public:
    virtual ~IGraphics() = default;

    // Height and width -1 keep the current size.
    virtual bool ChangeDisplayMode(Win32::WindowObject* /*window*/, int32_t /*height*/, int32_t /*width*/,
                                   bool /*fullScreen*/)
    {
        return true;
    }
    virtual int32_t GetRenderWidth() const { return 0; }
    virtual int32_t GetRenderHeight() const { return 0; }
    // True between switching the loading screen on and off.
    virtual bool IsLoadingScreenActive() const { return false; }
    // The loading mode's screen: while on, textures may load in the background whatever the mode.
    virtual void SetLoadingScreenActive(bool /*active*/) {}
    // A load has ended: what was queued behind the loading screen is finished now.
    virtual void NotifyLoadingEnded() {}
    // Drops the textures, materials, material states and shaders that nothing uses any more
    // (between the phases of a load).
    virtual void FlushUnusedResources() {}

    // The current display size and the adapter's capabilities, as the options screen lists them.
    virtual int32_t GetDisplayWidth() const { return GetRenderWidth(); }
    virtual int32_t GetDisplayHeight() const { return GetRenderHeight(); }
    virtual std::vector<DisplayMode> GetDisplayModes() const { return {}; }
    virtual bool SupportsMultisampleCount(int32_t /*count*/) const { return false; }
    virtual uint32_t GetMaxAnisotropy() const { return 0; }
    // The movie player's sound; false when there is no movie player.
    virtual bool SetMovieSound(bool /*on*/) { return false; }
    // Re-creates the device so that new multisample and vertical-sync settings take effect.
    virtual void ResetDevice() {}
    // Renderer settings that the options change while the game runs.
    virtual void SetShadowsEnabled(bool /*on*/) {}
    virtual void SetPostEffectsEnabled(bool /*on*/) {}
    virtual void SetMultisampleLevel(int32_t /*level*/) {}
    virtual void SetVerticalSync(bool /*on*/) {}
    // The adapter's video memory in megabytes, which picks the machine's video defaults.
    virtual uint32_t GetVideoMemoryMegabytes() const { return 0; }
    // Work run inside the frame (IGameRenderOperation.h); without a front end it never runs.
    virtual void AddGameRenderOperation(IGameRenderOperation* /*operation*/) {}
    virtual void RemoveGameRenderOperation(IGameRenderOperation* /*operation*/) {}
};

class IGraphicsInternal : public IGraphics
{
public:
    virtual void EnableRendering() {}
    // Whether EnableRendering was called: the driver shows the window after restyling it only then.
    virtual bool IsRenderingEnabled() const { return false; }
    // Opens the device for the window; false fails the start-up step "Graphics".
    virtual bool OpenDevice(Win32::WindowObject* /*window*/, int32_t /*width*/, int32_t /*height*/, bool /*fullScreen*/,
                            bool /*windowed*/)
    {
        return true;
    }
    virtual void SetClearColor(float /*red*/, float /*green*/, float /*blue*/, float /*alpha*/) {}
    virtual void SetDetailLevel(int32_t /*level*/) {}
    // The video option "TexturePack": 0 drops the top level of DDS textures, which are then read again.
    virtual void SetTextureQuality(int32_t /*level*/) {}
    // The option switches that the graphics start-up hands over. The scene-graph and reserved
    // options are kept and read by nothing; the texture option puts textures into the default pool
    // (below); the simple pixel shader makes every pixel shader asked for from then on the simple one.
    virtual void SetSceneGraphOption(bool /*on*/) {}
    virtual void SetSimplePixelShader(bool /*on*/) {}
    virtual void SetReservedOption(bool /*on*/) {}
    virtual void SetTextureOption(bool on) { SetUseDefaultPool(on); }
    virtual void SetMaterialOption(bool /*on*/) {}
    // When off the frame draws no active scene.
    virtual void SetRenderActiveScene(bool /*on*/) {}
    // Handed to the main and the console renderer's texture value.
    virtual void SetTextureBias(int32_t /*value*/) {}
    virtual void SetDefaultSubmissionQueue(const YDBase::YDString& /*queue*/) {}
    // The program that cameras load into their program queues ("<name>.sub.xml"); empty keeps
    // their default program.
    virtual YDBase::YDString GetDefaultSubmissionQueue() const { return YDBase::YDString(); }
    virtual void SetTextureMemoryLimit(bool /*forced*/) {}
    virtual void SetMainThreadId(uint32_t /*threadId*/) {}

    // Numbered pictures: while the prefix is not empty every frame's picture is saved as
    // "<prefix>00000.tga", "<prefix>00001.tga", ... (a new prefix numbers from 0 again). Movie
    // capture gives a folder as the prefix, keeps the cinematic effects and sets the renderer's
    // capture settings: the squared fade distance, whether level of detail streams, and its two
    // distance scales.
    virtual void SetScreenshotPrefix(const YDBase::YDString& /*prefix*/) {}
    virtual void SetKeepCinematicEffects(bool /*keep*/) {}
    virtual void SetMovieCaptureRendering(float /*squaredFadeDistance*/, bool /*levelOfDetailStreaming*/,
                                          float /*firstDistanceScale*/, float /*secondDistanceScale*/)
    {
    }

    // The application's one call per game step: AdvanceEffectTime with the frame's seconds and
    // SetEffectTime with the timer's running time.
    virtual void SetFrameTime(float frameSeconds, double totalSeconds)
    {
        AdvanceEffectTime(frameSeconds);
        SetEffectTime(totalSeconds);
    }
    // The frame's seconds, added to the effects' time unless it is paused.
    virtual void AdvanceEffectTime(float /*frameSeconds*/) {}
    // The running time that facial animation and cloth read.
    virtual void SetEffectTime(double /*seconds*/) {}
    virtual void RenderFrame() {}
    // Presents the frame, or keeps the loading-screen task running.
    virtual void EndFrame() {}
    virtual bool IsMultiThreaded() const { return false; }
    // The thread manager's choice at start (a render thread per multi-core machine).
    virtual void SetRendererThreading(bool /*multiThreaded*/) {}
    virtual void SetSingleThreaded() {}
    // The window change flag of the renderer, set around a display change.
    virtual void SetWindowChangeInProgress(bool /*inProgress*/) {}

    virtual Graphics::ISceneInstance* NewSceneInstance() { return nullptr; }
    // Scenes drawn before the active one (the interface's own views); null is ignored.
    virtual void AddScene(Graphics::ISceneInstance* /*scene*/) {}
    virtual void RemoveScene(Graphics::ISceneInstance* /*scene*/) {}
    // The window asked for full screen or back: handled at the start of the next frame.
    virtual void RequestFullScreenToggle() {}
    virtual void SetCurrentScene(Graphics::ISceneInstance* /*scene*/) {}
    virtual Graphics::ISceneInstance* GetCurrentScene() const { return nullptr; }
    // Removes the scene from the renderer and deletes it.
    virtual void DestroyScene(Graphics::ISceneInstance* /*scene*/) {}
    // Objects handed over for deletion at shutdown (duplicates allowed; a removal takes the first).
    virtual void AddPendingObject(Graphics::IBaseObject* /*object*/) {}
    virtual void RemovePendingObject(Graphics::IBaseObject* /*object*/) {}
    // Shutdown: each object handed over is taken out of the active scene and deleted once; the
    // list is empty afterwards.
    virtual bool DestroyPendingObjects() { return true; }
    // The active scene's reference point (the player's position).
    virtual void SetSceneReferencePoint(float /*x*/, float /*y*/, float /*z*/, float /*w*/) {}
    virtual bool Shutdown() { return true; }

    // The game world's pause of the effects' time.
    virtual void SetEffectTimePaused(bool /*paused*/) {}
    // The camera of the active scene: false when there is none. The view is a position and an
    // orientation, the field of view in radians and four offset values; the further scalar is
    // the renderer's own parameter of the camera.
    virtual bool HasActiveCamera() const { return false; }
    virtual void SetActiveCameraView(const Math::Vector3f& /*position*/, const Math::Quaternion& /*orientation*/,
                                     float /*fieldOfViewRadians*/, const float (&/*offsets*/)[4])
    {
    }
    virtual void SetActiveCameraScalar(float /*value*/) {}
    // The near and far plane distances of the active scene's camera.
    virtual void SetActiveCameraPlanes(float /*nearPlane*/, float /*farPlane*/) {}

    // Frame-buffer post effects by name: switched on or off, and a float resource of one set
    // (only a float resource takes it). A name that is not found changes nothing.
    virtual void SetFrameBufferNodeActive(const YDBase::YDString& /*effect*/, bool /*active*/) {}
    virtual void SetFrameBufferEffectFloat(const YDBase::YDString& /*effect*/, const YDBase::YDString& /*resource*/,
                                           float /*value*/)
    {
    }

    // --- textures held for callers below the graphics ---
    // The texture of the name, loaded at once, kept until ReleaseHeldTexture (an area holds its
    // minimap's while the player is there); 0 when no texture was loaded.
    virtual uint32_t HoldTexture(const YDBase::YDString& /*name*/) { return 0; }
    virtual void ReleaseHeldTexture(uint32_t /*handle*/) {}

    // --- screenshots ---
    // Takes a picture of the frame into the file: a JPEG (format 4) carrying the metadata pairs.
    // With either deferral flag the front end keeps the request and takes the picture at the end
    // of the frame; otherwise at once. False when no picture was taken or kept.
    virtual bool RequestScreenshot(const ScreenshotRequest& /*request*/) { return false; }
    // The main scene camera's aspect ratio; 0 without a scene.
    virtual float GetMainSceneAspect() const { return 0.0f; }

    // --- the movie player and cutscene framing ---
    // The main renderer's full-screen movie player; none for a program without graphics.
    virtual Graphics::IMoviePlayer* GetMoviePlayer() const { return nullptr; }
    // Without a movie player nothing plays and every movie counts as finished.
    virtual bool HasMoviePlayer() const { return false; }
    // Plays the movie file (a resolved local path) once; false when it cannot be started, and
    // then nothing plays.
    virtual bool PlayMovie(const YDBase::YDString& /*path*/) { return false; }
    virtual void StopMovie() {}
    virtual bool IsMoviePlaying() const { return false; }
    // The 16:9 letterbox of dialogues and cutscenes: on a screen wider than 16:9 the active
    // camera's viewport and the interface are limited to a centred band until it is disabled.
    virtual void EnableAspectLetterbox() {}
    virtual void DisableAspectLetterbox() {}
    // From a cutscene's start to its end.
    virtual void BeginCutsceneMode() {}
    virtual void EndCutsceneMode() {}
    virtual bool IsCutsceneMode() const { return false; }

    // Whether the device is valid: the driver stores every present's result, and a false one
    // (the device was lost) makes the front end recover the device in its next frame. Kept here
    // so that a program without graphics still answers with what was stored.
    virtual void SetDeviceValid(bool valid) { m_deviceValid = valid; }
    virtual bool IsDeviceValid() const { return m_deviceValid; }

    // --- the renderer's device side ---
    // Presents the main renderer's target into the given rectangle of the window.
    virtual void PresentMainSwapChain(int32_t /*first*/, int32_t /*second*/, int32_t /*third*/, int32_t /*fourth*/,
                                      int32_t /*fifth*/)
    {
    }
    // Has the driver manager read the adapter's modes and capabilities again; its result.
    virtual int32_t RefreshDisplayModes() { return 0; }
    // Every scene's light manager takes the light limits of the detail level in force.
    virtual void RefreshSceneLightLimits() {}
    // The interface movies the frame draws, in layer order; a movie with a render texture is drawn
    // into it first. Only the update thread changes them: a call from another thread, or for a
    // movie already added, changes nothing.
    virtual void AddGUIMovie(Renderer::IInterfaceMovie* /*movie*/, int32_t /*layer*/,
                             Graphics::Texture* /*renderTexture*/)
    {
    }
    virtual void RemoveGUIMovie(Renderer::IInterfaceMovie* /*movie*/) {}
    // Textures the interface draws into are made again after the device changed.
    virtual void RefreshInterfaceTextures() {}
    // The renderer every interface movie draws through; null before the device opened, without
    // graphics, or when its shaders could not be loaded.
    virtual Renderer::ScaleformRenderer* GetScaleformRenderer() const { return nullptr; }

    // --- drivers per thread ---
    // The driver the calling thread draws through: the update thread gets the recording driver
    // while the multi-threaded renderer is on, every other thread the Direct3D driver. Null in a
    // program without graphics.
    virtual Graphics::GraphicsDriver* GetDriverForCurrentThread() { return nullptr; }
    // The driver through which frames are submitted (the recording driver); null without graphics.
    virtual Graphics::GraphicsDriver* GetSubmissionDriver() { return nullptr; }
    // Waits until the render thread has replayed every recorded command and the command buffer
    // is rewound; returns at once without a render thread, and when the threads are stopping.
    virtual void WaitForRenderCommands() {}
    // The occlusion commander switches the update thread to recording as it submits the main
    // scene's visible nodes; the frame switches back at its end.
    virtual void SetFrameDriverRecording(bool /*on*/) {}
    // Memory (operator new) that commands recorded for the render thread may still read: kept
    // until the render thread has replayed them. Without a render thread it goes at once.
    virtual void DeferBlock(void* block) { ::operator delete(block); }
    virtual void FreeDeferredBlocks() {}

    // --- bound render targets ---
    // A render target being destroyed leaves the renderer's table of bound targets first, so
    // that nothing binds it again.
    virtual void RemoveBoundRenderTarget(Graphics::RenderTarget* /*target*/) {}

    // --- textures ---
    // Textures go to the default pool (lost with the device and read again after a reset)
    // instead of the managed one.
    virtual void SetUseDefaultPool(bool on) { m_useDefaultPoolTextures = on; }
    virtual bool UsesDefaultPoolTextures() const { return m_useDefaultPoolTextures; }

private:
    bool m_deviceValid = true;
    bool m_useDefaultPoolTextures = false;
};

// The graphics driver manager and the driver of the calling thread.
class IGraphicsDriver
{
public:
    virtual ~IGraphicsDriver() = default;

    // Flushes the threaded driver's command buffer (after the device opened, before shutdown).
    virtual void FlushThreadedDriver() {}
    virtual void SetGammaRamp(float /*brightness*/, float /*contrast*/, float /*gamma*/) {}
    // True while the render thread still has queued work.
    virtual bool IsRenderThreadBusy() const { return false; }
};

// The scene graph's part of scene set-up: scene instances and the cameras of new scenes.
class ISceneSetup
{
public:
    virtual ~ISceneSetup() = default;

    // A new, empty scene instance, deleted again through DeleteSceneInstance.
    virtual Graphics::ISceneInstance* NewSceneInstance() { return nullptr; }
    virtual void DeleteSceneInstance(Graphics::ISceneInstance* /*scene*/) {}

    // Gives the scene a new camera of that name and perspective over the viewport; a main scene's
    // camera makes its own interface scene (its name plus "_GUI"), any other uses the main scene's.
    virtual void CreateCamera(Graphics::ISceneInstance* /*scene*/, const YDBase::YDString& /*name*/, float /*fieldOfView*/,
                              float /*nearPlane*/, float /*farPlane*/, int32_t /*width*/, int32_t /*height*/,
                              bool /*main*/, Graphics::ISceneInstance* /*mainScene*/)
    {
    }
    // The scene uses the camera of another scene.
    virtual void ShareCamera(Graphics::ISceneInstance* /*scene*/, Graphics::ISceneInstance* /*from*/) {}
    // The interface scene of the scene's camera.
    virtual Graphics::ISceneInstance* GetGUIScene(Graphics::ISceneInstance* /*scene*/) const { return nullptr; }
    // The near and far plane distances of the scene's camera; nothing without one.
    virtual void SetCameraPlanes(Graphics::ISceneInstance* /*scene*/, float /*nearPlane*/, float /*farPlane*/) {}
};
}
