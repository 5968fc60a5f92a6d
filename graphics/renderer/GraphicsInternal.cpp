#include "graphics/renderer/GraphicsInternal.h"

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/renderer/ScaleformRenderer.h"

#include "graphics/materials/EngineValues.h"
#include "graphics/materials/RenderContextValues.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGameRenderOperation.h"
#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/GraphicsCapabilitiesDriver.h"
#include "graphics/driver/ImageSave.h"
#include "graphics/driver/SwapChain.h"
#include "graphics/driver/threaded/RenderCommandProcessorTask.h"
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/MoviePlayerInternal.h"
#include "graphics/renderer/LoadingScreen.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "graphics/scene/Primitives.h"
#include "base/console/Console.h"
#include "graphics/scene/ObjectRenderValues.h"
#include "graphics/scene/SceneInstance.h"
#include "base/threads/ThreadManager.h"
#include "platform/win32/MessageQueue.h"
#include "platform/win32/Window.h"
#include "graphics/driver/textures/TextureManager.h"

#include <map>

#include <algorithm>
#include <thread>

namespace Ydrin
{
namespace
{
// The front end's full-screen flag as the rest of the renderer reads it.
bool g_fullScreen = false;
}
}

namespace Renderer
{
namespace
{
ScaleformRendererFactory g_scaleformFactory = nullptr;
}

void InstallScaleformRendererFactory(ScaleformRendererFactory factory)
{
    g_scaleformFactory = factory;
}

ScaleformRendererFactory GetScaleformRendererFactory()
{
    return g_scaleformFactory;
}
}

namespace Ydrin
{

struct GraphicsInternal::HeldTextures
{
    std::map<uint32_t, TexManager::TexturePointer> textures;
    uint32_t nextHandle = 1;
};

GraphicsInternal::GraphicsInternal(ISceneSetup* scenes)
    : m_heldTextures(std::make_unique<HeldTextures>()), m_scenes(scenes)
{
    LoadingScreenSetup loading;
    // On the render thread this is the Direct3D driver.
    loading.driver = [this] { return GetDriverForCurrentThread(); };
    // Each loading-screen frame is a frame of the interface renderer too: its buffer budget and
    // mask references start again, or the interface would stop drawing a few frames in.
    loading.drawInterface = [this](Graphics::GraphicsDriver& driver)
    {
        if (m_interfaceRenderer)
            m_interfaceRenderer->BeginFrame();
        DrawInterfaceMoviesToScreen(driver);
    };
    // A device lost under the loading screen is recovered by the first frame after it.
    loading.reportPresent = [this](bool presented) { SetDeviceValid(presented); };
    loading.waitForRenderCommands = [this] { WaitForRenderCommands(); };
    m_loading = std::make_unique<LoadingScreen>(std::move(loading));
    // The engine values read from the node being drawn and its object.
    GraphicsStructures::InstallObjectNodeValues();
    // The shaders' engine values come with the front end that fills the render context.
    Graphics::SetRenderContextBinder(&Graphics::BindEngineValue);
}

uint32_t GraphicsInternal::HoldTexture(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        return 0;
    TexManager::TexturePointer texture = TexManager::TextureManager::GetInstance()->GetTexture(name, 0, false);
    if (!texture.Get())
        return 0;
    const uint32_t handle = m_heldTextures->nextHandle;
    // Handle 0 means "none"; a wrapped counter skips it and any handle still held.
    do
        m_heldTextures->nextHandle = m_heldTextures->nextHandle == UINT32_MAX ? 1 : m_heldTextures->nextHandle + 1;
    while (m_heldTextures->textures.count(m_heldTextures->nextHandle) != 0);
    m_heldTextures->textures.emplace(handle, std::move(texture));
    return handle;
}

void GraphicsInternal::ReleaseHeldTexture(uint32_t handle)
{
    m_heldTextures->textures.erase(handle);
}

size_t GraphicsInternal::GetHeldTextureCount() const
{
    return m_heldTextures->textures.size();
}

GraphicsInternal::~GraphicsInternal()
{
    // The task's steps call back into this front end.
    m_loading.reset();
    Shutdown();
}

void GraphicsInternal::EndRenderThreadReplay()
{
    if (m_processor)
    {
        Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
        if (manager)
        {
            manager->RemoveStopHooks(this);
            if (!manager->RemoveTask(m_processor.get()))
                m_endedProcessor = std::move(m_processor);
        }
        m_processor.reset();
    }
    m_recorder.reset();
}

D3DDriver::D3DGraphicsDriver* GraphicsInternal::Driver() const
{
    return m_drivers ? m_drivers->GetDriver() : nullptr;
}

bool GraphicsInternal::OpenDevice(Win32::WindowObject* window, int32_t width, int32_t height, bool fullScreen, bool)
{
    // The graphics-structures manager is the program's installed service, there from its start.
    D3DDriver::D3DGraphicsDriverManager* drivers = D3DDriver::D3DGraphicsDriverManager::GetInstance();
    if (!drivers)
        return false;
    // Shut down with the front end, also when no device opens.
    m_drivers = drivers;
    // The size comes from the options file: a size below 1 lets the manager choose, and a window
    // is never made larger than the desktop.
    uint32_t wantedWidth = width > 0 ? static_cast<uint32_t>(width) : 0;
    uint32_t wantedHeight = height > 0 ? static_cast<uint32_t>(height) : 0;
    if (!fullScreen)
    {
        Win32::Rect desktop;
        Win32::GetClientRect(Win32::GetDesktopWindow(), desktop);
        wantedWidth = std::min(wantedWidth, static_cast<uint32_t>(std::max(desktop.right - desktop.left, 0)));
        wantedHeight = std::min(wantedHeight, static_cast<uint32_t>(std::max(desktop.bottom - desktop.top, 0)));
    }
    D3DDriver::D3DGraphicsDriver* driver =
        drivers->CreateDriver(window, &wantedWidth, &wantedHeight, 0, !fullScreen, true, true, true, 0, 0);
    if (!driver)
        return false;
    m_window = window;
    if (!driver->GetCapabilitiesDriver()->SupportsShaderModel(2))
        return false;
    m_shaderModel2Path = !driver->GetCapabilitiesDriver()->SupportsShaderModel(3);
    // The texture manager registers the "dds" resource helper and makes its placeholder texel on
    // the open device; the texture pack's mip skip is the manager's from its start.
    TexManager::TextureManager::GetInstance()->SetMipSkip(m_texturePack == 0 ? 2 : 1);
    Renderer::SetForceLowSettings(m_shaderModel2Path);
    Renderer::DetectDefaultSettings();

    m_recorder = std::make_unique<Renderer::ThreadedGraphicsDriver>(driver);
    m_frameDriver = driver;
    // Occluders are culled for every scene's camera; without rendering the toolset's services.
    if (!Renderer::InitialiseOcclusion(!m_renderingEnabled, driver))
        QM_LOG(Graphics, u"Occlusion culling is not available");
    Renderer::SetMovieCaptureEffects(m_keepCinematics);
    Renderer::StartRendererGlobals(driver, YDBase::YDString());
    Renderer::SetFrameBufferEffectsEnabled(m_postEffects);
    // The shadow maps are frame-buffer targets with culling cameras of the occlusion library: they
    // start after both.
    Renderer::SetShadowQuality(Renderer::GetGraphicsDetailLevel());
    Renderer::InitialiseShadowMaps();
    Renderer::EnableShadows(m_shadows && Renderer::GetGraphicsDetailLevel() > 0);
    Graphics::MaterialManager& materials = Graphics::MaterialManager::GetInstance();
    materials.PreloadLibraries();
    QM_LOG(Graphics, u"%u material libraries loaded", static_cast<uint32_t>(materials.GetLibraryCount()));
    QM_LOG(Graphics, u"%u frame-buffer effects in the library",
           static_cast<uint32_t>(Renderer::GetLibraryEffects().Size()));
    GraphicsStructures::CreateParticleVertexPools();
    GraphicsStructures::InitialisePrimitives(driver);

    m_mainRenderer.reset(Renderer::CreateWindowRenderer(driver, window, YDBase::YDString(u"Main"),
                                                        static_cast<int32_t>(wantedWidth),
                                                        static_cast<int32_t>(wantedHeight), 1, 1, true, true, false, 0));
    if (!m_mainRenderer)
        return false;
    m_mainRenderer->SetClearFlags(Renderer::Core::Renderer::ClearTarget | Renderer::Core::Renderer::ClearDepth);
    m_mainRenderer->SetClearColour(m_clear[0], m_clear[1], m_clear[2], m_clear[3]);
    bool windowed = true;
    driver->GetDisplaySize(width, height, windowed);
    // Every use of the console renderer tests it: a missing one only leaves the console unfonted.
    m_consoleRenderer.reset(Renderer::CreateConsoleRenderer(m_mainRenderer.get()));
    SetResolution(width, height);
    m_fullScreen = fullScreen;
    g_fullScreen = fullScreen;

    if (m_renderingEnabled)
    {
        m_nullQueue = std::make_unique<Renderer::SubmissionQueueNULL>();
        if (Renderer::ScaleformRendererFactory factory = Renderer::GetScaleformRendererFactory())
            m_interfaceRenderer.reset(factory(driver));
        Graphics::MaterialObjectManager& objects = Graphics::MaterialObjectManager::GetInstance();
        m_mixMaterial.reset(objects.CreateInstance(u"MixGUI"));
        m_vignetteMaterial.reset(objects.CreateInstance(u"VignetteGUI"));
        BuildInterfaceMeshes();
        StartRenderThreadReplay();
    }
    m_deviceOpen = true;
    SetDeviceValid(true);
    m_nextPresent = std::chrono::steady_clock::now();
    Renderer::ChooseDepthPass();
    return true;
}

void GraphicsInternal::StartRenderThreadReplay()
{
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (!m_multiThreaded || !manager || !m_recorder || !m_recorder->GetCommandBuffer())
        return;
    m_processor = std::make_unique<Renderer::RenderCommandProcessorTask>(m_recorder.get());
    // An idle render thread sleeps on its command count, which the task queues never wake:
    // every stop must wake it, or the threads' end would wait for it forever.
    Renderer::RenderCommandProcessorTask* processor = m_processor.get();
    manager->AddStopHook(this, [processor] { processor->WakeForStop(); });
    if (manager->IsStopping())
        processor->WakeForStop();
    if (!manager->QueueTask(processor))
    {
        QM_LOG(Graphics, u"The render thread could not be started: rendering on one thread");
        manager->RemoveStopHooks(this);
        m_processor.reset();
    }
    else
    {
        QM_LOG(Graphics, u"Frames are rendered on the render thread");
    }
}

void GraphicsInternal::SetResolution(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    auto* scene = dynamic_cast<Graphics::SceneInstance*>(m_currentScene);
    if (Renderer::ICameraInternal* camera = scene ? scene->GetInternalCamera() : nullptr)
        camera->SetViewport(0, 0, static_cast<uint32_t>(std::max(width, 1)), static_cast<uint32_t>(std::max(height, 1)));
    Console::GetConsole().SetScreenHeight(height);
}

void GraphicsInternal::SetCurrentScene(Graphics::ISceneInstance* scene)
{
    m_currentScene = scene;
    RefreshSceneLightLimits();
}

void GraphicsInternal::RefreshSceneLightLimits()
{
    const int32_t level = Renderer::GetGraphicsDetailLevel();
    auto refresh = [level](Graphics::ISceneInstance* scene)
    {
        if (auto* lights = scene ? dynamic_cast<Renderer::LightManagerDefault*>(scene->GetLightManager()) : nullptr)
            lights->ApplyDetailLevel(level);
    };
    refresh(m_currentScene);
    for (Graphics::ISceneInstance* scene : m_extraScenes)
        if (scene != m_currentScene)
            refresh(scene);
    for (Graphics::ISceneInstance* scene : m_sceneInstances)
        if (scene != m_currentScene &&
            std::find(m_extraScenes.begin(), m_extraScenes.end(), scene) == m_extraScenes.end())
            refresh(scene);
}

int32_t GraphicsInternal::RefreshDisplayModes()
{
    if (!m_drivers)
        return 0;
    m_drivers->GetEnumeration(true);
    m_drivers->QueryVideoMemory();
    return static_cast<int32_t>(m_drivers->GetExternalDeviceCaps().displayModes.size());
}

void GraphicsInternal::PresentMainSwapChain(int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth)
{
    if (m_mainRenderer)
        m_mainRenderer->PresentSwapChain(first, second, third, fourth, fifth);
}

void GraphicsInternal::NotifyLoadingEnded()
{
    if (TexManager::TextureManager::Exists())
        TexManager::TextureManager::GetInstance()->FlushPendingLoads();
}

void GraphicsInternal::FlushUnusedResources()
{
    if (TexManager::TextureManager::Exists())
        TexManager::TextureManager::GetInstance()->DropUnusedTextures();
    Graphics::MaterialManager::GetInstance().PurgeEmpty();
    Graphics::MaterialStateManager::GetInstance().PurgeCache();
    Graphics::MaterialShaderManager::GetInstance().PurgeCache();
}

std::vector<DisplayMode> GraphicsInternal::GetDisplayModes() const
{
    std::vector<DisplayMode> modes;
    if (!m_drivers)
        return modes;
    for (const D3DDriver::DisplayModeInfo& mode : m_drivers->GetExternalDeviceCaps().displayModes)
        modes.push_back(DisplayMode{static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height),
                                    static_cast<int32_t>(mode.refreshRate)});
    return modes;
}

bool GraphicsInternal::SupportsMultisampleCount(int32_t count) const
{
    if (!m_drivers || count < 0)
        return false;
    const std::vector<uint32_t>& types = m_drivers->GetExternalDeviceCaps().multisampleTypes;
    return std::find(types.begin(), types.end(), static_cast<uint32_t>(count)) != types.end();
}

uint32_t GraphicsInternal::GetMaxAnisotropy() const
{
    return m_drivers ? m_drivers->GetExternalDeviceCaps().maxAnisotropy : 0;
}

uint32_t GraphicsInternal::GetVideoMemoryMegabytes() const
{
    return m_drivers ? m_drivers->GetVideoMemoryMB() : 0;
}

void GraphicsInternal::SetMultisampleLevel(int32_t level)
{
    Renderer::SetRequestedAntialiasing(level);
    m_multisampleLevel = Renderer::GetRequestedAntialiasing();
}

void GraphicsInternal::SetVerticalSync(bool on)
{
    m_verticalSync = on;
    D3DDriver::SetVerticalSyncOn(on);
}

uint32_t GraphicsInternal::GetEffectiveMultisampleType() const
{
    return static_cast<uint32_t>(Renderer::GetEffectiveAntialiasing());
}

void GraphicsInternal::ResetDevice()
{
    ++m_deviceResets;
    WaitForRenderCommands();
    if (D3DDriver::D3DGraphicsDriver* driver = Driver())
        m_drivers->CreateDevice(m_window, driver->GetDeviceSettings(), driver, false);
    ReloadLostTextures();
    // The new device needs the materials' shaders made again, and their passes built on them.
    if (m_deviceOpen)
        Graphics::MaterialManager::GetInstance().ReloadShaders();
    if (m_interfaceRenderer)
        m_interfaceRenderer->Reset();
    if (m_deviceOpen && m_renderingEnabled)
        BuildInterfaceMeshes();
    SetDeviceValid(true);
    m_scenesNeedRedraw = true;
    if (m_deviceOpen)
        Renderer::ChooseDepthPass();
}

void GraphicsInternal::EnableRendering()
{
    m_renderingEnabled = true;
    TexManager::TextureManager::SetRenderingEnabled(true);
}

void GraphicsInternal::SetDetailLevel(int32_t level)
{
    // Waits for the render thread before the level changes; the materials, lights and shadow
    // maps follow it.
    Renderer::SetGraphicsDetailLevel(level);
    // The player's shadow switch holds the shadows off at any level.
    if (!m_shadows)
        Renderer::EnableShadows(false);
}

void GraphicsInternal::SetShadowsEnabled(bool on)
{
    m_shadows = on;
    Renderer::EnableShadows(on && Renderer::GetGraphicsDetailLevel() > 0);
}

int32_t GraphicsInternal::GetDetailLevel() const
{
    return Renderer::GetGraphicsDetailLevel();
}

void GraphicsInternal::SetTextureQuality(int32_t level)
{
    m_texturePack = std::clamp(level, 0, 2);
    // Before the device opens this only sets the level the texture manager starts with.
    Renderer::SetTexturePack(m_texturePack);
}

void GraphicsInternal::ReloadLostTextures()
{
    if (TexManager::TextureManager::Exists())
        TexManager::TextureManager::GetInstance()->ReloadTextures(true);
    // Interface textures that show engine textures take their new device textures.
    if (m_interfaceRenderer)
        m_interfaceRenderer->RefreshTextures();
    // The back buffer may have a new size: the effects' main target and viewport follow it.
    if (Renderer::AreRendererGlobalsStarted())
        Renderer::RefreshMainRenderTarget(1);
    NotifyResourcesLost();
}

void GraphicsInternal::NotifyResourcesLost()
{
    // What the game's operations drew into render targets went with them. A hook may add or
    // remove operations, so it walks a copy.
    const std::vector<IGameRenderOperation*> operations = m_gameOperations;
    for (IGameRenderOperation* operation : operations)
        operation->OnResourcesLost();
}

void GraphicsInternal::AddGameRenderOperation(IGameRenderOperation* operation)
{
    if (operation && std::find(m_gameOperations.begin(), m_gameOperations.end(), operation) == m_gameOperations.end())
        m_gameOperations.push_back(operation);
}

void GraphicsInternal::RemoveGameRenderOperation(IGameRenderOperation* operation)
{
    m_gameOperations.erase(std::remove(m_gameOperations.begin(), m_gameOperations.end(), operation),
                           m_gameOperations.end());
}

void GraphicsInternal::RunGameRenderOperations()
{
    // By index: a render step may remove its own or a later operation.
    for (size_t i = 0; i < m_gameOperations.size(); ++i)
    {
        if (m_gameOperations[i]->IsPending())
            m_gameOperations[i]->Render();
    }
}


bool GraphicsInternal::SetMovieSound(bool on)
{
    m_movieSound = on;
    Graphics::IMoviePlayer* player = GetMoviePlayer();
    if (player)
        player->SetAudioEnabled(on);
    return player != nullptr;
}

Graphics::IMoviePlayer* GraphicsInternal::GetMoviePlayer() const
{
    return m_mainRenderer ? m_mainRenderer->GetMoviePlayer() : nullptr;
}

bool GraphicsInternal::PlayMovie(const YDBase::YDString& path)
{
    Graphics::IMoviePlayer* player = GetMoviePlayer();
    if (!player || path.IsEmpty())
        return false;
    // The options may have been applied before the device, and its player, existed.
    player->SetAudioEnabled(m_movieSound);
    return player->Play(path, false);
}

void GraphicsInternal::StopMovie()
{
    if (Graphics::IMoviePlayer* player = GetMoviePlayer())
        player->Stop();
}

bool GraphicsInternal::IsMoviePlaying() const
{
    Graphics::IMoviePlayer* player = GetMoviePlayer();
    return player && player->IsPlaying();
}

bool GraphicsInternal::ChangeDisplayMode(Win32::WindowObject* window, int32_t height, int32_t width, bool fullScreen)
{
    if (!m_deviceOpen || !m_mainRenderer)
        return false;
    WaitForRenderCommands();
    const int32_t oldWidth = m_width;
    const int32_t oldHeight = m_height;
    // Height -1 (after the window was restored) re-applies the current size and mode.
    if (height == -1)
        fullScreen = m_fullScreen;
    if (width <= 0 || height <= 0)
    {
        width = oldWidth;
        height = oldHeight;
    }
    const bool changed = m_mainRenderer->Resize(window, width, height, !fullScreen);
    if (changed)
    {
        // The display size the device really took.
        bool windowed = !fullScreen;
        if (D3DDriver::D3DGraphicsDriver* driver = Driver())
            driver->GetDisplaySize(width, height, windowed);
        SetResolution(width, height);
        if (Renderer::AreRendererGlobalsStarted())
            Renderer::RefreshMainRenderTarget(3);
        RefreshInterfaceTextures();
        m_fullScreen = fullScreen;
        g_fullScreen = fullScreen;
        // The player fits its quad to the display, which may have a new size.
        if (Graphics::IMoviePlayer* player = GetMoviePlayer())
            player->RebuildDeviceObjects();
        Renderer::ChooseDepthPass();
    }
    else
    {
        // The device refused the size: its settings go back to the previous one, for the recovery
        // of a device left lost, and the camera and the console keep that size.
        int32_t restoredWidth = oldWidth;
        int32_t restoredHeight = oldHeight;
        m_mainRenderer->Resize(window, restoredWidth, restoredHeight, !m_fullScreen);
        SetResolution(oldWidth, oldHeight);
    }
    NotifyResourcesLost();
    m_modeChanged = changed;
    if (changed)
        m_scenesNeedRedraw = true;
    return changed;
}

void GraphicsInternal::SetClearColor(float red, float green, float blue, float alpha)
{
    m_clear[0] = red;
    m_clear[1] = green;
    m_clear[2] = blue;
    m_clear[3] = alpha;
    if (m_mainRenderer)
        m_mainRenderer->SetClearColour(red, green, blue, alpha);
}

Graphics::ISceneInstance* GraphicsInternal::NewSceneInstance()
{
    if (!m_scenes)
        return nullptr;
    Graphics::ISceneInstance* scene = m_scenes->NewSceneInstance();
    if (scene)
        m_sceneInstances.push_back(scene);
    return scene;
}

void GraphicsInternal::DestroyScene(Graphics::ISceneInstance* scene)
{
    auto it = std::find(m_sceneInstances.begin(), m_sceneInstances.end(), scene);
    if (it == m_sceneInstances.end())
        return;
    m_sceneInstances.erase(it);
    if (m_currentScene == scene)
        m_currentScene = nullptr;
    RemoveScene(scene);
    m_scenes->DeleteSceneInstance(scene);
}

void GraphicsInternal::SetActiveCameraPlanes(float nearPlane, float farPlane)
{
    if (m_scenes && m_currentScene)
        m_scenes->SetCameraPlanes(m_currentScene, nearPlane, farPlane);
}

void GraphicsInternal::SetPostEffectsEnabled(bool on)
{
    m_postEffects = on;
    Renderer::SetFrameBufferEffectsEnabled(on);
}

void GraphicsInternal::SetKeepCinematicEffects(bool keep)
{
    m_keepCinematics = keep;
    Renderer::SetMovieCaptureEffects(keep);
}

void GraphicsInternal::SetFrameBufferNodeActive(const YDBase::YDString& effect, bool active)
{
    Renderer::SetFrameBufferNodeActive(Renderer::FindFrameBufferEffect(effect), active);
}

void GraphicsInternal::SetFrameBufferEffectFloat(const YDBase::YDString& effect, const YDBase::YDString& resource,
                                                 float value)
{
    Renderer::FrameBufferEffect* found = Renderer::FindFrameBufferEffect(effect);
    Renderer::FrameBufferResource* target = found ? found->FindResource(resource) : nullptr;
    if (target && target->type == Renderer::FBResourceFloat32)
        static_cast<Renderer::FBFloat32Resource*>(target)->SetValue(value);
}

Graphics::BoundRenderTargets& GraphicsInternal::GetBoundRenderTargets()
{
    return Renderer::GetRenderTargetSlots();
}

void GraphicsInternal::RemoveBoundRenderTarget(Graphics::RenderTarget* target)
{
    Renderer::ForgetRenderTarget(target);
}

bool GraphicsInternal::Shutdown()
{
    // Every step skips what is not there: a start-up that failed half-way ends here as well, and
    // the front end can start again afterwards.
    m_heldTextures->textures.clear();
    while (!m_sceneInstances.empty())
        DestroyScene(m_sceneInstances.back());
    m_deviceOpen = false;
    m_window = nullptr;
    // A front end that never reached the driver manager started nothing of the renderer's.
    if (!m_drivers)
    {
        TexManager::TextureManager::DestroyInstance();
        return true;
    }
    // The model assets' debug batches and light samples go while the device and the render
    // thread that replays their release are still there.
    GraphicsStructures::GetGraphicsStructuresManager().ReleaseDeviceResources();
    WaitForRenderCommands();
    if (m_processor)
    {
        m_processor->WakeForStop();
        m_processor->WaitForRunsToEnd();
        // A stop gives up waiting for the render thread: what it left of the last frame (its
        // numbered picture among it) is replayed here, so that every frame asked for is saved.
        if (Renderer::CommandBuffer* buffer = m_recorder ? m_recorder->GetCommandBuffer() : nullptr)
        {
            while (buffer->PendingCount() > 0)
                m_processor->ExecuteCommand(*buffer);
        }
        QM_LOG(Graphics, u"The render thread rendered %u frames", m_renderThreadFrames);
    }
    if (m_screenshots.GetCounter() > 0)
        QM_LOG(Graphics, u"Numbered screenshots: %d written", m_screenshots.GetCounter());
    // With the render thread stopped every later release goes straight to the device, and
    // nothing reads the deferred blocks any more.
    EndRenderThreadReplay();
    FreeDeferredBlocks();
    m_frameDriver = nullptr;
    // The shadow maps' culling cameras and targets go before the occlusion library.
    Renderer::ShutdownShadowMaps();
    // The scenes are gone: the occlusion library ends and gives its renderer back to the device.
    Renderer::ShutdownOcclusion();
    m_nullQueue.reset();
    if (m_interfaceRenderer)
        m_interfaceRenderer->Shutdown();
    m_interfaceRenderer.reset();
    ReleaseInterfaceMeshes();
    m_mixMaterial.reset();
    m_vignetteMaterial.reset();
    m_interfaceMovies.Clear();
    GraphicsStructures::DestroyParticleVertexPools();
    GraphicsStructures::ReleasePrimitives(Driver());
    m_consoleRenderer.reset();
    m_mainRenderer.reset();
    // Effects hold material instances and render textures: they go before the libraries.
    Renderer::StopRendererGlobals();
    // The libraries and the objects' cache let go, and what nothing holds any more goes while
    // the device that made its shaders still exists.
    Graphics::MaterialManager::GetInstance().ReleaseAll();
    Graphics::MaterialObjectManager::GetInstance().Clear();
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    // Queued loads end and every texture goes back to the device's driver while it exists.
    TexManager::TextureManager::DestroyInstance();
    if (m_drivers->GetDriver())
    {
        m_drivers->ReleaseDriver();
        m_drivers->DestroyDriver();
    }
    m_drivers->Shutdown();
    m_drivers = nullptr;
    return true;
}
}
