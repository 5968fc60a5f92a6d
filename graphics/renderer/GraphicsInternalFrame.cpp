// The front end's frame: the update step (RenderFrame), the render step (EndFrame) with its
// loading-screen, movie and scene paths, the device events at a frame's start, the drivers per
// thread and the one meeting point with the render thread.

#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/ScaleformRenderer.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/app/services/IGameRenderOperation.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/driver/threaded/RenderCommandProcessorTask.h"
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/FrontEndSwitches.h"
#include "graphics/renderer/LoadingScreen.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/scene/ObjectNodeMesh.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "graphics/scene/SceneInstance.h"
#include "base/log/Log.h"
#include "platform/win32/MessageQueue.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace Ydrin
{
namespace
{
constexpr auto kFramePresentInterval = std::chrono::microseconds(16667);

// The switches that belong to the active scene's frame: the extra scenes draw without them.
struct SavedFrameSwitches
{
    bool effects = false;
    bool shadows = false;
    bool areaEffects = false;
    bool transientEffects = false;
};

SavedFrameSwitches SaveAndClearFrameSwitches()
{
    SavedFrameSwitches saved;
    saved.effects = Renderer::AreFrameBufferEffectsEnabled();
    saved.shadows = Renderer::ShadowsEnabled();
    Renderer::FrameBufferEffectList* area = Renderer::GetAreaEffects();
    saved.areaEffects = area ? area->enabled : false;
    saved.transientEffects = Renderer::GetTransientEffects().enabled;
    Renderer::SetFrameBufferEffectsEnabled(false);
    Renderer::EnableShadows(false);
    if (area)
        area->enabled = false;
    Renderer::GetTransientEffects().enabled = false;
    return saved;
}

void RestoreFrameSwitches(const SavedFrameSwitches& saved)
{
    Renderer::SetFrameBufferEffectsEnabled(saved.effects);
    Renderer::EnableShadows(saved.shadows);
    if (Renderer::FrameBufferEffectList* area = Renderer::GetAreaEffects())
        area->enabled = saved.areaEffects;
    Renderer::GetTransientEffects().enabled = saved.transientEffects;
}

// The extra scenes that will draw this frame, in list order; every one first asked to redraw when
// redraw is set. A scene's update or drawing may add or remove extra scenes: the list is walked by
// index.
template <class Visit>
void ForEachPendingScene(const std::vector<Graphics::ISceneInstance*>& scenes, bool redraw, Visit visit)
{
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        Graphics::ISceneInstance* scene = scenes[i];
        if (redraw)
            scene->RequestRedraw();
        if (scene->IsDrawPending())
            visit(scene);
    }
}

// The scene stands in as the active one while it is updated or drawn: what it calls back reads
// the front end's current scene.
class ActiveSceneScope
{
public:
    ActiveSceneScope(Graphics::ISceneInstance*& slot, Graphics::ISceneInstance* scene)
        : m_slot(slot), m_saved(std::exchange(slot, scene))
    {
    }
    ~ActiveSceneScope() { m_slot = m_saved; }
    ActiveSceneScope(const ActiveSceneScope&) = delete;
    ActiveSceneScope& operator=(const ActiveSceneScope&) = delete;

private:
    Graphics::ISceneInstance*& m_slot;
    Graphics::ISceneInstance* m_saved;
};
}

float GraphicsInternal::CapInterfaceFrameTime(float seconds)
{
    // Compared in double precision against the single-precision cap, as the timer's value is.
    constexpr float kCap = 0.1f;
    return static_cast<double>(seconds) > static_cast<double>(kCap) ? kCap : seconds;
}

bool GraphicsInternal::IsLoadingScreenActive() const
{
    return m_loading->IsActive();
}

void GraphicsInternal::SetLoadingScreenActive(bool active)
{
    // Once the application's shutdown has begun the render thread may no longer run the task.
    const YDWinApp* application = YDWinApp::Get();
    m_loading->SetActive(active, application && !application->IsShuttingDown());
}

Graphics::GraphicsDriver* GraphicsInternal::GetDriverForCurrentThread()
{
    if (Win32::GetCurrentThreadId() == m_mainThreadId && m_frameDriver)
        return m_frameDriver;
    return Driver();
}

Graphics::GraphicsDriver* GraphicsInternal::GetSubmissionDriver()
{
    // Without a render thread nothing would replay what the recording driver wrote.
    if (m_processor && m_recorder)
        return m_recorder.get();
    return Driver();
}

void GraphicsInternal::SetFrameDriverRecording(bool on)
{
    if (on && m_processor && m_recorder)
        m_frameDriver = m_recorder.get();
    else
        m_frameDriver = Driver();
}

void GraphicsInternal::WaitForRenderCommands()
{
    if (m_processor)
        m_processor->WaitUntilDrained();
}

void GraphicsInternal::DeferBlock(void* block)
{
    if (!block)
        return;
    // Once the application's shutdown has begun no frame meets the render thread again.
    const YDWinApp* application = YDWinApp::Get();
    if (!m_processor || (application && application->IsShuttingDown()))
    {
        ::operator delete(block);
        return;
    }
    m_deferredBlocks.DeferBlock(block);
}

void GraphicsInternal::FreeDeferredBlocks()
{
    m_deferredBlocks.FreeDeferredBlocks();
}

void GraphicsInternal::AddScene(Graphics::ISceneInstance* scene)
{
    if (scene && std::find(m_extraScenes.begin(), m_extraScenes.end(), scene) == m_extraScenes.end())
        m_extraScenes.push_back(scene);
}

void GraphicsInternal::RemoveScene(Graphics::ISceneInstance* scene)
{
    m_extraScenes.erase(std::remove(m_extraScenes.begin(), m_extraScenes.end(), scene), m_extraScenes.end());
}

void GraphicsInternal::MeetRenderThread()
{
    WaitForRenderCommands();
    FreeDeferredBlocks();
    Graphics::ShaderConstantBuffer::GetInstance().ResetFrame();
}

void GraphicsInternal::UpdateScene(Graphics::ISceneInstance* scene, bool animation, bool physics, bool first)
{
    if (!scene)
    {
        if (first)
            MeetRenderThread();
        return;
    }
    ActiveSceneScope active(m_currentScene, scene);
    Renderer::ICameraInternal* camera = Renderer::ResolveDrawCamera(scene->GetCamera());
    scene->Update();
    scene->StartAnimationTasks(camera);
    scene->FinishAnimationTasks();
    // Faces run on the game's effect time, once a frame with the main scene's animation, after the
    // bodies they hang on have moved.
    if (animation)
        if (Ydrin::IFacialAnimationManager* faces = Ydrin::GetAppServices().facialAnimation)
            faces->Update(GetEffectTime());
    scene->UpdateDynamicObjects();
    if (physics)
        scene->SimulatePhysics();
    // The emitters below write particle vertices and shader constants that the previous frame's
    // recorded commands may still read.
    if (first)
        MeetRenderThread();
    scene->StartEmitterTasks(camera);
    scene->FinishEmitterTasks();
}

void GraphicsInternal::RenderFrame()
{
    IGameClient& game = GetGame();
    if (!m_loading->IsActive())
    {
        // The task's last step may still be stepping the interface on the render thread.
        m_loading->WaitForTask();
        game.UpdateGUI(CapInterfaceFrameTime(m_frameTime), game.GetWorldFrameTime());
    }
    ++m_framesRendered;
    // Skinned meshes refresh their palettes once in each frame, however many passes draw them.
    GraphicsStructures::ObjectNodeMesh::AdvancePaletteFrame();
    if (IsMoviePlaying())
    {
        // No scene changes while a movie plays, but the movie's frames are recorded all the same.
        // The physics world still takes its frame's step, with the scene's physics switched off
        // for it, so that its step counters go on while nothing in the scene moves.
        if (m_currentScene)
        {
            const bool physics = m_currentScene->IsPhysicsEnabled();
            m_currentScene->SetPhysicsEnabled(false);
            m_currentScene->SimulatePhysics();
            m_currentScene->SetPhysicsEnabled(physics);
        }
        MeetRenderThread();
        return;
    }
    GraphicsStructures::ClearParticleVertexPools();
    bool first = true;
    ForEachPendingScene(m_extraScenes, m_scenesNeedRedraw,
                        [this, &first](Graphics::ISceneInstance* scene)
                        {
                            UpdateScene(scene, false, false, first);
                            first = false;
                        });
    UpdateScene(m_currentScene, true, true, first);
}

void GraphicsInternal::HandleDeviceEvents()
{
    if (m_toggleRequested)
    {
        m_toggleRequested = false;
        WaitForRenderCommands();
        if (m_mainRenderer)
        {
            m_mainRenderer->ToggleFullScreen();
            m_fullScreen = m_mainRenderer->IsFullScreen();
        }
        if (m_interfaceRenderer)
            m_interfaceRenderer->Reset();
        m_scenesNeedRedraw = true;
    }
    else if (m_modeChanged)
    {
        m_modeChanged = false;
        if (m_interfaceRenderer)
            m_interfaceRenderer->Reset();
        m_scenesNeedRedraw = true;
    }
    if (IsDeviceValid())
        return;
    // The last present found the device lost. A recovery that cannot finish yet is tried again
    // after the next present fails.
    WaitForRenderCommands();
    if (!m_mainRenderer || !m_mainRenderer->RecoverLostDevice())
        QM_LOG(Graphics, u"The lost graphics device could not be recovered yet");
    if (m_interfaceRenderer)
        m_interfaceRenderer->Reset();
    if (m_renderingEnabled)
        BuildInterfaceMeshes();
    NotifyResourcesLost();
    SetDeviceValid(true);
    m_scenesNeedRedraw = true;
}

void GraphicsInternal::DrawScene(Graphics::ISceneInstance* scene)
{
    if (!scene)
        return;
    ActiveSceneScope active(m_currentScene, scene);
    if (Graphics::ICamera* camera = scene->GetCamera())
    {
        auto* full = dynamic_cast<Graphics::SceneInstance*>(scene);
        auto* own = full ? static_cast<Renderer::Core::Renderer*>(full->GetOwnRenderer()) : nullptr;
        if (own)
        {
            own->Begin(camera);
            own->Clear();
        }
        scene->RunVisibility();
        scene->UpdateAfterVisibility();
        if (own)
            own->End(camera);
    }
    scene->ClearRedrawRequest();
}

void GraphicsInternal::PresentFrame()
{
    // A main renderer of its own swap chain presents that; the device's back buffer goes through
    // the driver that drew the frame. The recording driver's present is true once written: a
    // device lost on the render thread is reported from there.
    if (m_mainRenderer && m_mainRenderer->IsSwapChainKind())
        m_mainRenderer->Present();
    else if (Graphics::GraphicsDriver* driver = GetDriverForCurrentThread())
        SetDeviceValid(driver->Present());
    if (m_frameDriver == m_recorder.get() && m_processor)
        ++m_renderThreadFrames;
}

void GraphicsInternal::RenderScene(bool present)
{
    if (!m_mainRenderer || !m_frameDriver)
        return;
    const SavedFrameSwitches saved = SaveAndClearFrameSwitches();
    const bool redraw = std::exchange(m_scenesNeedRedraw, false);
    m_frameDriver->BeginScene();
    ForEachPendingScene(m_extraScenes, redraw,
                        [this](Graphics::ISceneInstance* scene)
                        {
                            Renderer::SetRecordMainScene(false);
                            DrawScene(scene);
                        });
    RestoreFrameSwitches(saved);

    Graphics::ISceneInstance* activeScene = m_currentScene;
    Graphics::ICamera* camera = activeScene ? activeScene->GetCamera() : nullptr;
    // The shadow maps fit this frame's camera before its culling finds their casters.
    Renderer::UpdateShadowMaps(activeScene, Renderer::ResolveDrawCamera(camera));
    if (!m_renderingEnabled)
        m_mainRenderer->Clear();
    m_mainRenderer->Begin(camera);
    if (Renderer::IsDrawActiveScene())
    {
        if (m_renderingEnabled)
            Renderer::SetRecordMainScene(true);
        DrawScene(activeScene);
        // A scene drawn outside the frame (a portrait, a paperdoll) must not switch to recording.
        Renderer::SetRecordMainScene(false);
    }
    // The effects' frame events, with the frame's time unless the game world paused it.
    Renderer::UpdateEffectFrameValues(0.0f, m_effectTimePaused ? 0.0f : CapInterfaceFrameTime(m_frameTime));
    Renderer::RunFrameBufferEvent(Renderer::FBEventBeginFrame);
    Renderer::RunFrameBufferEvent(Renderer::FBEventEndFrame);
    bool screenshotTaken = false;
    if (m_renderingEnabled)
    {
        // The interface system's vignette switch is on from its construction; a disabled
        // interface (movie capture) draws none of its movies.
        const ::IGUISystem* gui = GetGame().GetGUISystem();
        if (gui && gui->IsVignetteEnabled())
            DrawVignette();
        screenshotTaken = RunPendingCapture();
        const bool interfaceOn = !gui || gui->IsEnabled();
        if (interfaceOn)
            DrawInterfaceMoviesToTextures();
        if (Graphics::RenderTarget* target = m_mainRenderer->GetRenderTarget())
            m_frameDriver->SetRenderTarget(target, 0, true, true);
        if (interfaceOn)
            DrawInterfaceMoviesToScreen(*m_frameDriver);
    }
    DrawOverlay();
    m_mainRenderer->End(camera);
    RunGameRenderOperations();
    m_frameDriver->EndScene();
    if (!screenshotTaken)
        TakeScreenshot();
    if (present)
        PresentFrame();
}

void GraphicsInternal::PaceFrame()
{
    // Presenting waits for the display's next refresh.
    const auto now = std::chrono::steady_clock::now();
    m_nextPresent = std::max(m_nextPresent + kFramePresentInterval, now);
    std::this_thread::sleep_until(m_nextPresent);
}

void GraphicsInternal::EndFrame()
{
    for (const ScreenshotRequest& shot : m_deferredShots)
        TakeScreenshot(shot);
    m_deferredShots.clear();
    if (!m_deviceOpen)
        return;
    // The loading screen's task draws and presents on the render thread meanwhile; once the
    // screen is off, the task is taken out and deleted here.
    if (m_loading->BeginRenderFrame())
    {
        PaceFrame();
        return;
    }
    SetFrameDriverRecording(false);
    HandleDeviceEvents();
    if (IsMoviePlaying() && m_mainRenderer)
    {
        WaitForRenderCommands();
        m_frameDriver->BeginScene();
        DrawInterfaceMoviesToTextures();
        m_mainRenderer->DrawMovieFrame();
        SetFrameDriverRecording(true);
        if (Graphics::RenderTarget* target = m_mainRenderer->GetRenderTarget())
            m_frameDriver->SetRenderTarget(target, 0, false, false);
        DrawInterfaceMoviesToScreen(*m_frameDriver);
        DrawOverlay();
        m_frameDriver->EndScene();
        TakeScreenshot();
        PresentFrame();
    }
    else
    {
        RenderScene(true);
    }
    SetFrameDriverRecording(false);
    ++m_framesEnded;
    PaceFrame();
}
}
