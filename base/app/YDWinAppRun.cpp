// YDWinApp's run: start-up, the frame tick, quit and restart, and shutdown.

#include "base/app/YDWinApp.h"

#include "base/app/AppTasks.h"
#include "base/app/Destroyer.h"
#include "base/app/IPlatform.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "base/objects/CGameObjectArray.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "base/threads/Mutex.h"
#include "base/threads/ScopedLock.h"
#include "base/threads/ThreadManager.h"
#include "base/time/ITimer.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

using YDBase::YDString;

namespace
{
std::atomic<bool> g_splashActive{true};
std::atomic<bool> g_areaReady{true};

// Talk-table strings of the start-up failure box.
constexpr uint32_t kPhysicsFailureText = 408344;
constexpr uint32_t kGraphicsFailureText = 399578;
constexpr uint32_t kFailureCaption = 169426;

constexpr const char16_t* kGlobalArchives[] = {u"global.rim", u"designerscripts.rim", u"guiglobal.rim",
                                               u"globalvfx.rim"};

Multithreading::ThreadManager* Manager()
{
    return Multithreading::GetThreadManager();
}

// QM_FRAME_RATE=<frames per second, 1 to 240>: every frame advances the game and real clocks by
// the same step, as movie capture does, but with the interface on and nothing captured, so that
// a test of the running program sees the same frames on a fast machine and a slow one. 0 when
// unset or not a whole number in range.
float TestFrameRate()
{
    const char* setting = std::getenv("QM_FRAME_RATE");
    if (!setting || !*setting)
        return 0.0f;
    int rate = 0;
    for (const char* c = setting; *c; ++c)
    {
        if (*c < '0' || *c > '9' || rate > 240)
            return 0.0f;
        rate = rate * 10 + (*c - '0');
    }
    return rate >= 1 && rate <= 240 ? float(rate) : 0.0f;
}
}

bool YDWinApp::IsSplashActive()
{
    return g_splashActive.load(std::memory_order_acquire);
}

void YDWinApp::SetSplashActive(bool active)
{
    g_splashActive.store(active, std::memory_order_release);
}

bool YDWinApp::IsAreaReady()
{
    return g_areaReady.load(std::memory_order_acquire);
}

int32_t YDWinApp::Run(const YDString& commandLine)
{
    ParseCommandLine(commandLine, true);
    Ydrin::GetOptions().CreateAndLoad();
    SetUpFolders();
    if (YDBase::Log* log = YDBase::GetLog())
    {
        PathCategories* categories = YDBase::GetPathCategories();
        const YDString folder = categories ? categories->GetFolder(YDString(u"LOGS")) : YDString();
        // The log opens no folders of its own: make sure its folder exists first.
        YDFileAccess::CreateDirectoryPath(folder, true);
        log->SetFolder(folder);
        log->Open(YDString(u"Quellmoor"), YDBase::Log::DefaultNumberOfFiles, YDBase::Log::DefaultLineLimit);
    }
    ParseCommandLine(commandLine, false);
    ReadCommandIni();

    Multithreading::ThreadManager* manager = Manager();
    if (!manager)
        return m_exitCode;
    manager->StartThreads(m_singleCore);
    SetSplashActive(true);
    manager->QueueTask(new Ydrin::InitializeTask());
    manager->RunUntilStopped();

    manager->FinishThreads();
    manager->ResetStop();
    manager->QueueTask(new Ydrin::ShutdownTask());
    manager->WaitForStop();

    manager->Shutdown();
    if (YDBase::Log* log = YDBase::GetLog())
        log->Close();
    return GetExitCode();
}

// --- Start-up ---

bool YDWinApp::Initialize()
{
    Multithreading::ThreadManager* manager = Manager();
    if (manager)
        manager->QueueTask(new UpdateSplashScreenTask(m_platform));
    if (m_platform)
        m_platform->SetShowCommand(1);

    struct Step
    {
        const char16_t* name;
        const char16_t* failure;
        bool (*run)(YDWinApp& app);
        uint32_t failureBoxText; // 0: no box
    };
    static const Step kSteps[] = {
        {u"Verify Platform capabilities", u"Failed to ValidateCapabilities",
         [](YDWinApp& app) { return !app.m_platform || app.m_platform->VerifyCapabilities(); }, 0},
        {u"Resource Manager", u"Failed to initialize ResourceManager",
         [](YDWinApp& app) { return app.InitResourceManager(); }, 0},
        {u"World Database", u"Failed to initialize WorldDatabase",
         [](YDWinApp&) {
             CGameObjectArray::Create();
             return true;
         },
         0},
        {u"Physics", u"Failed to initialize Physics",
         [](YDWinApp& app) { return app.m_platform ? app.m_platform->InitializePhysics() : Ydrin::GetPhysics().Initialize(1, 1); },
         kPhysicsFailureText},
        {u"Facial Animation", u"Failed to initialize facial animation",
         [](YDWinApp&) { return Ydrin::GetFacialAnimation().Initialize(); }, 0},
        {u"Graphics", u"Failed to initialize GraphicsSystems", [](YDWinApp& app) { return app.InitGraphics(); },
         kGraphicsFailureText},
        {u"Input", u"Failed to initialize InputSystem", [](YDWinApp&) { return Ydrin::GetInput().CreateDevices(); }, 0},
        {u"Console", u"Failed to initialize Console", [](YDWinApp&) { return Ydrin::GetConsole().Create(); }, 0},
        {u"GUI", u"Failed to initialize GUI", [](YDWinApp& app) { return app.InitGUI(); }, 0},
        {u"Game", u"Failed to initialize Game", [](YDWinApp& app) { return app.InitGame(); }, 0},
        {u"Sound", u"Failed to initialize SoundSystem", [](YDWinApp& app) { return app.InitSound(); }, 0},
        {u"GUISounds", u"Failed to initialize GUI sounds",
         [](YDWinApp&) {
             // Without a GUI system there are no interface sounds to set up.
             IGUISystem* gui = Ydrin::GetGame().GetGUISystem();
             return !gui || gui->InitialiseSounds();
         },
         0},
    };

    for (const Step& step : kSteps)
    {
        QM_LOG(General, u"Initialize - %s", step.name);
        if (!step.run(*this))
        {
            if (step.failureBoxText != 0)
                ShowStartupFailureBox(step.failureBoxText);
            QM_LOG(Error, u"%s", step.failure);
            return false;
        }
    }

    QM_LOG(General, u"Initialize - %s", u"Online Features");
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    if (!online.Start(online.GetServiceLocale()))
        QM_LOG(Error, u"Failed to initialize online component");

    LoadGlobalArchives();
    SetSplashActive(false);
    if (m_platform)
        m_platform->BringToFront();
    return true;
}

void YDWinApp::ShowStartupFailureBox(uint32_t textId)
{
    Ydrin::IGameClient& game = Ydrin::GetGame();
    game.PrepareFailureTexts();
    const YDString text = game.GetTalkTableString(textId);
    const YDString caption = game.GetTalkTableString(kFailureCaption);
    Win32::MessageBox(nullptr, text.c_str(), caption.c_str(),
                      Win32::kMbOk | Win32::kMbIconExclamation | Win32::kMbSystemModal);
}

bool YDWinApp::InitResourceManager()
{
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    resources.Prepare({YDString(u"toolset"), YDString(u"resmetrics")});
    using Source = Ydrin::IResourceService;
    resources.AddSource(YDString(u"AUDIO_SOUND:"), Source::kFolderTree, 100008, true, false);
    resources.AddSource(YDString(u"AUDIO_VO:"), Source::kFolderTree, 100006, true, false);
    resources.AddSource(YDString(u"DATA:"), Source::kFolderTree, 100005, true, false);
    resources.AddSource(YDString(u"WRITE_DATA:"), Source::kFolderTree, 20007, true, true);
    resources.AddSource(YDString(u"ENV:"), Source::kFlatFolder, 100002, false, false);
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    SetTextureQuality(options.Exists() ? options.GetInt(u"TexturePack") : 1);
    resources.AddSource(YDString(u"PATCH:"), Source::kFolderTree, 100000, true, true);
    resources.AddSource(YDString(u"WRITE_PATCH:"), Source::kFolderTree, 20005, true, true);
    resources.AddSource(YDString(u"OVERRIDE:"), Source::kFolderTree, 1, false, true);
    resources.AddSource(YDString(u"WRITE_OVERRIDE:"), Source::kFolderTree, 0, false, true);
    const YDString locale = options.GetString(u"Locale");
    resources.AddSource(YDString(u"LOCALE:") + locale + u"\\", Source::kFolderTree, 100001, false, false);
    resources.AddSource(YDString(u"WRITE_LOCALE:") + locale + u"\\", Source::kFolderTree, 20006, false, false);
    return true;
}

bool YDWinApp::InitGraphics()
{
    Ydrin::GetGUIFramework().InstallAllocators();
    if (m_platform && !m_platform->CreateMainWindow())
        return false;
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    graphics.EnableRendering();
    const bool fullScreen = options.GetBool(u"FullScreen");
    int32_t width = options.GetInt(u"ResolutionWidth");
    int32_t height = options.GetInt(u"ResolutionHeight");
    if (m_width != 0)
        width = static_cast<int32_t>(m_width);
    if (m_height != 0)
        height = static_cast<int32_t>(m_height);
    graphics.SetMainThreadId(Win32::GetCurrentThreadId());
    // The renderer stores a level outside 0 to 3 as 2, the level whose settings apply to it.
    graphics.SetDetailLevel(options.GetInt(u"GraphicsDetailLevel"));
    graphics.SetTextureQuality(options.GetInt(u"TexturePack"));
    graphics.SetTextureOption(options.GetBool(u"EnableDefaultPoolTextures"));
    graphics.SetDefaultSubmissionQueue(options.GetString(u"DefaultSubmissionQueue"));
    if (m_greenScreen)
        graphics.SetClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    Win32::WindowObject* window = m_platform ? m_platform->GetWindowHandle() : nullptr;
    if (!graphics.OpenDevice(window, width, height, fullScreen, !fullScreen))
        return false;
    CreateMainScenes();
    if (Ydrin::IGraphicsDriver* driver = Ydrin::GetGraphicsDriver())
        driver->FlushThreadedDriver();
    graphics.SetSceneGraphOption(options.GetBool(u"EnableAnimation"));
    // Full pixel shaders off asks for the simple one.
    graphics.SetSimplePixelShader(!options.GetBool(u"EnableFullPixelShaders"));
    graphics.SetPostEffectsEnabled(options.GetBool(u"EnableFrameBufferEffects"));
    graphics.SetReservedOption(options.GetBool(u"EnableAdaptiveLod"));
    graphics.SetTextureMemoryLimit(options.GetBool(u"ForceTextureMemoryLimit"));
    return true;
}

bool YDWinApp::InitGUI()
{
    IGUISystem* gui = Ydrin::GetGUIFramework().CreateGUISystem();
    if (gui)
        gui->SetShowRawFormattingTags(Ydrin::GetOptions().GetBool(u"ShowRawFormattingTags"));
    // The game client keeps the system and initialises it; its answer is the step's.
    const bool initialised = Ydrin::GetGame().SetGUISystem(gui);
    if (gui && m_captureGraphics)
        gui->SetEnabled(false);
    return initialised;
}

bool YDWinApp::InitGame()
{
    if (!m_captureMovie)
        m_fixedFrameRate = TestFrameRate();
    m_realTimer = std::make_unique<YD::ITimer>();
    m_gameTimer = std::make_unique<YD::ITimer>();
    m_realTimer->Update(0.0f);
    m_gameTimer->Update(0.0f);
    QM_LOG(General, u"Initialize - ClientApp Start Services");
    Ydrin::IGameClient& game = Ydrin::GetGame();
    if (!game.Initialize())
        return false;
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    m_cutscenesDisabled = options.GetBool(u"DisableCutscenes");
    if (!m_captureMovie)
        m_introMoviesDisabled = options.GetBool(u"DisableIntroMovies");
    if (options.GetBool(u"SuppressWarningPopups"))
    {
        if (YDBase::Log* log = YDBase::GetLog())
            log->SetWarningPopupsShown(false);
    }
    Ydrin::GetConsole().ExecuteFile(YDString(u"Startup"));
    game.StartFirstGameMode();
    return true;
}

bool YDWinApp::InitSound()
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (options.GetBool(u"SoundDisabled"))
        return true;
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    Win32::WindowObject* window = m_platform ? m_platform->GetWindowHandle() : nullptr;
    if (!audio.Initialize(options.GetBool(u"UseStereoSound"), window))
        return true; // the game goes on without sound
    audio.LoadEventProjects();
    audio.SetMusicSystemDisabled(options.GetBool(u"MusicSystemDisabled"));
    audio.SetOcclusionEnabled(!options.GetBool(u"DisableSoundOcclusion"));
    options.ApplyVolumes();
    audio.ConnectMoviePlayer();
    return true;
}

void YDWinApp::LoadGlobalArchives()
{
    for (const char16_t* archive : kGlobalArchives)
        Ydrin::GetResources().LoadRIM(YDString(archive), 100004);
}

// --- Frame ---

bool YDWinApp::Tick()
{
    if (IsQuitting())
        return false;

    Ydrin::GetOnline().Update();
    Ydrin::GetAddIns().Update();

    if (m_firstFrame)
    {
        if (Ydrin::IGraphicsDriver* driver = Ydrin::GetGraphicsDriver())
            driver->SetGammaRamp(0.0f, 0.0f, Ydrin::GetOptions().GetGammaRampValue());
        m_firstFrame = false;
    }

    bool quitReported = false;
    if (m_platform)
    {
        int32_t exitCode = GetExitCode();
        quitReported = m_platform->PumpMessages(exitCode);
        if (quitReported)
        {
            Multithreading::ScopedLock guard(*m_lock);
            m_exitCode = exitCode;
        }
    }

    Ydrin::GetInput().Update();
    Ydrin::GetResources().Update(1);
    if (m_platform)
        m_platform->ApplyDisplayChange();

    const bool advanced = AdvanceGameTime();
    FlushDestroyedScenes();

    if (advanced)
    {
        const bool endGame = Ydrin::GetGame().Update();
        Multithreading::ThreadManager* manager = Manager();
        if (endGame || (manager && manager->IsStopping()))
        {
            Multithreading::ScopedLock guard(*m_lock);
            m_quit = true;
            return false;
        }
    }

    AdvanceRealTime();
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (advanced)
        graphics.RenderFrame();
    UpdateStreamingPause();
    // With a render thread, a game in the background keeps ticking but stops presenting.
    const bool active = !m_platform || m_platform->IsActive();
    if (active || !graphics.IsMultiThreaded())
        graphics.EndFrame();
    Multithreading::DeferredReleaseQueue::Instance().Flush(false);
    RunPendingAction();
    FlushEndOfFrameDeletions();
    ++m_frameCounter;
    return !(quitReported && !advanced);
}

bool YDWinApp::AdvanceGameTime()
{
    if (!m_gameTimer)
        return false;
    m_gameTimer->Update(m_fixedFrameRate);
    m_gameFrameTime = m_gameTimer->GetDelta();
    Ydrin::GetGraphics().SetFrameTime(m_gameFrameTime, m_gameTimer->GetTotal());
    return m_gameFrameTime != 0.0f;
}

void YDWinApp::AdvanceRealTime()
{
    if (!m_realTimer)
        return;
    m_realTimer->Update(m_fixedFrameRate);
    m_realFrameTime = m_realTimer->GetDelta();
    Ydrin::GetAnimation().SetTotalTime(m_realTimer->GetTotal());
}

void YDWinApp::FlushDestroyedScenes()
{
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    for (Graphics::ISceneInstance* scene : m_scenesToDestroy)
    {
        m_scenes.erase(std::remove(m_scenes.begin(), m_scenes.end(), scene), m_scenes.end());
        if (scene == m_mainScene)
            m_mainScene = m_guiScene = nullptr;
        graphics.DestroyScene(scene);
    }
    m_scenesToDestroy.clear();
}

void YDWinApp::UpdateStreamingPause()
{
    Ydrin::IGameClient& game = Ydrin::GetGame();
    const bool streaming = game.IsPlayerAreaStreaming();
    if (streaming)
    {
        if (!game.IsPaused())
        {
            game.SetPaused(true, false);
            m_areaStreamingPause = true;
        }
    }
    else if (m_areaStreamingPause)
    {
        game.SetPaused(false, false);
        m_areaStreamingPause = false;
    }
    g_areaReady.store(!streaming, std::memory_order_release);
}

void YDWinApp::RunPendingAction()
{
    const int32_t action = m_pendingAction;
    m_pendingAction = kActionNone;
    switch (action)
    {
    case kActionAutoLoad:
        Ydrin::GetGame().ResumeGame();
        m_start = true;
        break;
    case kActionLoadSave:
        Ydrin::GetGame().LoadExternalSave(m_saveToLoad);
        m_start = true;
        break;
    case kActionAddInRestart:
        if (Ydrin::GetOnline().IsAddInRestartPending() && Ydrin::GetAppServices().game)
        {
            if (IGUISystem* gui = Ydrin::GetGame().GetGUISystem())
                gui->ShowDialog(49);
        }
        break;
    default:
        break;
    }
}

void YDWinApp::FlushEndOfFrameDeletions()
{
    // Front first; an entry's Destroy may append new entries, which are taken in the same flush.
    while (!m_endOfFrameDeletions.empty())
    {
        std::unique_ptr<Destroyer::DestroyerHelperBase> entry = std::move(m_endOfFrameDeletions.front());
        m_endOfFrameDeletions.pop_front();
        entry->Destroy();
    }
}

// --- Quit and restart ---

void YDWinApp::SetExitCode(int32_t code)
{
    Multithreading::ScopedLock guard(*m_lock);
    m_exitCode = code;
    m_quit = true;
}

void YDWinApp::RequestQuit()
{
    Ydrin::GetOnline().SaveProfile();
    SetExitCode(m_quitExitCode);
    if (Multithreading::ThreadManager* manager = Manager())
        manager->StopAll();
}

void YDWinApp::RequestRestart(bool restart)
{
    m_restartInProgress = true;
    Ydrin::IGameClient& game = Ydrin::GetGame();
    game.RequestRestartSave(kRestartSaveSlot, kRestartSaveType, YDString());
    // A save that never reports back must not keep the game from restarting: the steps are
    // bounded in number and in time, and the restart goes on without the save.
    const auto start = std::chrono::steady_clock::now();
    int32_t steps = 0;
    while (!game.IsRestartSaveFinished())
    {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (steps >= kRestartSaveMaxSteps || elapsed >= kRestartSaveMaxMs)
        {
            QM_LOG(Error, u"The save before the restart did not finish after %d steps; restarting without it", steps);
            break;
        }
        game.StepGameModes(kRestartSaveFrameTime);
        ++steps;
    }
    m_restartInProgress = false;
    m_restart = restart;
    m_quitExitCode = kRestartExitCode;
    RequestQuit();
}

// --- Shutdown ---

bool YDWinApp::Shutdown()
{
    Ydrin::IGameClient& game = Ydrin::GetGame();
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    game.SendShutdownTelemetry();
    QM_LOG(General, u"Shutdown - Start");
    m_shuttingDown = true;
    graphics.SetSingleThreaded();
    bool ok = graphics.DestroyPendingObjects();

    // Every step runs whatever happened before it, also after a start-up that failed half-way:
    // each accepts a system that never started.
    auto step = [&](bool result, const char16_t* failure) {
        if (!result)
        {
            if (failure)
                QM_LOG(Error, u"%s", failure);
            ok = false;
        }
    };
    auto log = [](const char16_t* name) { QM_LOG(General, u"Shutdown - %s", name); };

    log(u"Game");
    game.Shutdown();
    m_realTimer.reset();
    m_gameTimer.reset();

    log(u"World Database");
    CGameObjectArray::Destroy();

    log(u"GUI");
    game.DeleteGUISystem();

    log(u"Console");
    log(u"Input");

    for (const char16_t* archive : {u"globalvfx.rim", u"guiglobal.rim", u"designerscripts.rim", u"global.rim"})
        Ydrin::GetResources().UnloadRIM(YDString(archive));

    log(u"Graphics");
    if (m_mainScene)
        DestroySceneInstance(m_mainScene);
    graphics.SetCurrentScene(nullptr);
    const bool graphicsDown = graphics.Shutdown();
    const bool windowClosed = !m_platform || m_platform->DestroyMainWindow();
    step(graphicsDown && windowClosed, u"Shutdown of graphics system failed");

    log(u"Sound");
    Ydrin::GetAudio().Shutdown();

    const bool facialDown = Ydrin::GetFacialAnimation().Shutdown();
    log(u"Physics");
    const bool physicsDown = Ydrin::GetPhysics().Shutdown();
    step(physicsDown, u"Shutdown of Physics systems failed");
    step(facialDown, nullptr);

    Ydrin::GetAddIns().Shutdown();
    Ydrin::GetServiceHub().Idle();
    log(u"Online Features");
    Ydrin::GetOnline().Shutdown();

    log(u"Resource Manager");
    step(RemoveResourceSources(), u"Shutdown of resource manager failed");
    Ydrin::GetResources().ReleaseTypeHandlers();

    Ydrin::GetOptions().Delete();
    log(u"Utilities");
    QM_LOG(General, u"Shutdown - Shutdown complete");
    // The core services go last, after the closing line: the log is one of them.
    YDBase::CoreServices::Destroy();
    return ok;
}

bool YDWinApp::RemoveResourceSources()
{
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    const YDString locale = Ydrin::GetOptions().GetString(u"Locale");
    for (const char16_t* source : {u"OVERRIDE:", u"PATCH:", u"PATCH_TEXTURES:", u"ENV:", u"TEXTURES:", u"DATA:",
                                   u"AUDIO_SOUND:", u"AUDIO_VO:", u"WRITE_OVERRIDE:", u"WRITE_PATCH:", u"WRITE_DATA:"})
        resources.RemoveSource(YDString(source));
    resources.RemoveSource(YDString(u"LOCALE:") + locale + u"\\");
    resources.RemoveSource(YDString(u"WRITE_LOCALE:") + locale + u"\\");
    return true;
}
