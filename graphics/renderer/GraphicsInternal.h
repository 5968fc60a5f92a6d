#pragma once
// The graphics front end (Ydrin::IGraphicsInternal) as the application frame drives it: the
// device opened for the main window, the frame's time, render and end of frame, scene instances,
// display changes and shutdown. The renderer itself comes with the graphics system; until then a
// frame draws nothing, and the end of a frame presents and waits for the next 1/60 s boundary, as
// presenting with vertical sync does, so that a headless game does not spin a core. The device
// cannot be opened when the platform's failure switch names "graphics", when Direct3D cannot make
// one, or when it lacks shader model 2.0.

#include "base/app/services/IGraphicsInternal.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace D3DDriver
{
class D3DGraphicsDriverManager;
}

namespace Ydrin
{
class GraphicsInternal final : public IGraphicsInternal
{
public:
    // Scenes are made by the scene graph, which sits above the renderer. With a driver manager the
    // device is opened through it: its Direct3D driver presents every frame, and a frame after a
    // present that found the device lost first recovers the device.
    explicit GraphicsInternal(ISceneSetup* scenes = nullptr, D3DDriver::D3DGraphicsDriverManager* drivers = nullptr)
        : m_scenes(scenes), m_drivers(drivers)
    {
    }
    ~GraphicsInternal() override;

    bool ChangeDisplayMode(Win32::WindowObject* window, int32_t height, int32_t width, bool fullScreen) override;
    int32_t GetRenderWidth() const override { return m_width; }
    int32_t GetRenderHeight() const override { return m_height; }

    void EnableRendering() override { m_renderingEnabled = true; }
    bool IsRenderingEnabled() const override { return m_renderingEnabled; }
    bool OpenDevice(Win32::WindowObject* window, int32_t width, int32_t height, bool fullScreen, bool windowed) override;
    void SetClearColor(float red, float green, float blue, float alpha) override;
    void SetDetailLevel(int32_t level) override { m_detailLevel = level; }
    void SetTexturePackLevel(int32_t level) override { m_texturePack = level; }

    // The headless adapter: a few common modes, multisample counts 2 and 4, anisotropy up to 16
    // and 256 MB of video memory unless set otherwise. Renderer settings are kept as told.
    std::vector<DisplayMode> GetDisplayModes() const override { return m_modes; }
    bool SupportsMultisampleCount(int32_t count) const override;
    uint32_t GetMaxAnisotropy() const override { return m_maxAnisotropy; }
    bool SetMovieSound(bool on) override;
    void ResetDevice() override { ++m_deviceResets; }
    void SetShadowsEnabled(bool on) override { m_shadows = on; }
    void SetPostEffectsEnabled(bool on) override { m_postEffects = on; }
    void SetMultisampleLevel(int32_t level) override { m_multisampleLevel = level; }
    void SetVerticalSync(bool on) override { m_verticalSync = on; }
    uint32_t GetVideoMemoryMegabytes() const override { return m_videoMemory; }

    void SetAdapter(std::vector<DisplayMode> modes, std::vector<int32_t> multisampleCounts, uint32_t maxAnisotropy);
    void SetVideoMemoryMegabytes(uint32_t megabytes) { m_videoMemory = megabytes; }
    void SetHasMoviePlayer(bool has) { m_hasMoviePlayer = has; }
    int32_t GetDetailLevel() const { return m_detailLevel; }
    int32_t GetTexturePackLevel() const { return m_texturePack; }
    bool AreShadowsEnabled() const { return m_shadows; }
    bool ArePostEffectsEnabled() const { return m_postEffects; }
    int32_t GetMultisampleLevel() const { return m_multisampleLevel; }
    bool IsVerticalSync() const { return m_verticalSync; }
    bool IsMovieSoundOn() const { return m_movieSound; }
    uint32_t GetDeviceResets() const { return m_deviceResets; }
    void SetMainThreadId(uint32_t threadId) override { m_mainThreadId = threadId; }
    void SetCaptureFolder(const YDBase::YDString& folder) override;
    void SetKeepCinematicEffects(bool keep) override { m_keepCinematics = keep; }
    void SetFrameTime(float frameSeconds, double totalSeconds) override;
    // The frame step: the interface's frame first, which delivers the posted messages.
    void RenderFrame() override;
    void SetEffectTimePaused(bool paused) override { m_effectTimePaused = paused; }
    bool IsEffectTimePaused() const { return m_effectTimePaused; }
    void EndFrame() override;
    bool IsMultiThreaded() const override { return m_multiThreaded; }
    void SetSingleThreaded() override { m_multiThreaded = false; }
    void SetRendererThreading(bool multiThreaded) override { m_multiThreaded = multiThreaded; }
    void SetWindowChangeInProgress(bool inProgress) override { m_windowChange = inProgress; }

    Graphics::ISceneInstance* NewSceneInstance() override;
    void SetCurrentScene(Graphics::ISceneInstance* scene) override { m_currentScene = scene; }
    Graphics::ISceneInstance* GetCurrentScene() const override { return m_currentScene; }
    void DestroyScene(Graphics::ISceneInstance* scene) override;
    bool RemoveAndDeleteObjects() override { return true; }
    bool Shutdown() override;

    bool IsDeviceOpen() const { return m_deviceOpen; }
    uint32_t GetFramesRendered() const { return m_framesRendered; }
    uint32_t GetFramesEnded() const { return m_framesEnded; }
    float GetClearGreen() const { return m_clear[1]; }

    // The headless frame is black: a screenshot is a black JPEG of the render size (at least one
    // pixel each way) with the request's metadata. Deferred requests are taken at the frame's end.
    bool RequestScreenshot(const ScreenshotRequest& request) override;
    size_t GetDeferredScreenshotCount() const { return m_deferredShots.size(); }

private:
    bool TakeScreenshot(const ScreenshotRequest& request) const;

    std::vector<ScreenshotRequest> m_deferredShots;
    ISceneSetup* m_scenes;
    D3DDriver::D3DGraphicsDriverManager* m_drivers;
    Win32::WindowObject* m_window = nullptr;
    bool m_renderingEnabled = false;
    bool m_deviceOpen = false;
    bool m_fullScreen = false;
    bool m_multiThreaded = false;
    bool m_windowChange = false;
    bool m_keepCinematics = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_detailLevel = 0;
    int32_t m_texturePack = 0;
    std::vector<DisplayMode> m_modes{{1024, 768, 60}, {1280, 720, 60}, {1920, 1080, 60}};
    std::vector<int32_t> m_multisampleCounts{2, 4};
    uint32_t m_maxAnisotropy = 16;
    uint32_t m_videoMemory = 256;
    bool m_hasMoviePlayer = true;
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
    uint32_t m_captureFrame = 0;
    YDBase::YDString m_captureFolder;
    uint32_t m_framesRendered = 0;
    uint32_t m_framesEnded = 0;
    std::chrono::steady_clock::time_point m_nextPresent{};
    std::vector<Graphics::ISceneInstance*> m_sceneInstances;
    Graphics::ISceneInstance* m_currentScene = nullptr;
};
}
