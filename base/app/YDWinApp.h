#pragma once
// YDWinApp: the one application object. Its configuration side reads the command line and
// "command.ini", chooses the install and writable folders and the languages and registers the path
// categories; its run side starts every system in a fixed order on the Update thread, ticks one
// frame per Update task and shuts the systems down again (YDWinAppRun.cpp). One instance exists,
// made by Create and reached through Get.

#include "base/text/YDString.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Destroyer
{
class DestroyerHelperBase;
}
namespace Graphics
{
class ISceneInstance;
}
namespace Multithreading
{
class Mutex;
}
namespace YD
{
class ITimer;
}

namespace Ydrin
{
class IPlatform;
class IOnlineFeatures;
class IAddInsManager;
}

class YDWinApp
{
public:
    // Pending actions carried out by the frame tick.
    static constexpr int32_t kActionNone = 0;
    static constexpr int32_t kActionAutoLoad = 1;
    static constexpr int32_t kActionLoadSave = 2;
    static constexpr int32_t kActionAddInRestart = 3;
    // The quit exit code after a restart request.
    static constexpr int32_t kRestartExitCode = 999;
    // The save a restart makes before it leaves: the unnamed save of slot -1, save type 1.
    static constexpr int32_t kRestartSaveSlot = -1;
    static constexpr int32_t kRestartSaveType = 1;
    // The frame time the game modes are stepped with while that save is written.
    static constexpr int32_t kRestartSaveFrameTime = 999;
    // A restart steps the game modes until the save is written, but never longer than this.
    static constexpr int32_t kRestartSaveMaxSteps = 600;
    static constexpr int32_t kRestartSaveMaxMs = 30000;

    // What kind of entry a language choice looks at.
    enum class LanguageEntries
    {
        Folders,    // voice-over: one folder per language
        TalkTables, // text: files "core_<language>.tlk"
    };

    // Makes the application object and stores it as the global instance. Its constructor creates
    // the core services, then builds the services of the registered factories: the graphics front
    // end, the game client, the other systems; its destructor drops them again.
    static YDWinApp* Create(Ydrin::IPlatform* platform);
    static YDWinApp* Get();
    // Deletes the global instance.
    static void Destroy();

    ~YDWinApp();
    YDWinApp(const YDWinApp&) = delete;
    YDWinApp& operator=(const YDWinApp&) = delete;

    // --- Configuration ---
    void ParseCommandLine(const YDBase::YDString& commandLine, bool firstPass);
    void ApplyOption(const YDBase::YDString& name, const YDBase::YDString& value, bool firstPass);
    void ReadCommandIni();
    void SetUpFolders();
    static bool ChooseLanguageFolder(const YDBase::YDString& baseFolder, const char16_t* label,
                                     const YDBase::YDString& wanted, const std::vector<YDBase::YDString>& fallbacks,
                                     LanguageEntries entries, YDBase::YDString& chosen);
    void SetTextureQuality(int32_t level);

    Graphics::ISceneInstance* CreateSceneInstance(bool newCamera, bool main);
    void CreateMainScenes();
    void DestroySceneInstance(Graphics::ISceneInstance* scene);
    void SetCurrentScene(Graphics::ISceneInstance* scene);
    // Queues a scene to be destroyed at the next frame.
    void QueueSceneDestruction(Graphics::ISceneInstance* scene);

    Ydrin::IOnlineFeatures* GetOnlineFeatures();
    Ydrin::IAddInsManager* GetAddInsManager();
    void LoadAddInsList(bool keepRegistration);
    // The program's file version ("1.0" when it carries none), read once.
    const YDBase::YDString& GetVersionString();
    bool StartDebugServer();
    bool AreGlobalArchivesLoaded();
    void GetClientArea(int32_t& left, int32_t& top, int32_t& width, int32_t& height);
    bool RequestDisplayChange(int32_t width, int32_t height, int32_t windowed);

    // --- Run ---
    int32_t Run(const YDBase::YDString& commandLine);
    bool Initialize();
    bool Tick();
    bool Shutdown();
    void RequestQuit();
    void SetExitCode(int32_t code);
    void RequestRestart(bool restart);
    // The updater to start after the run, with its arguments (set before RequestRestart).
    void SetUpdaterRequest(bool updater, const YDBase::YDString& arguments);
    void SetPendingAction(int32_t action);
    void SetPendingLoad(const YDBase::YDString& saveName);
    // Appends an entry to the end-of-frame deletion list; the list owns it from here on.
    void AddEndOfFrameDeletion(Destroyer::DestroyerHelperBase* entry);

    // --- State read by other subsystems ---
    int32_t GetExitCode() const;
    bool IsQuitting() const;
    bool IsRestartRequested() const { return m_restart; }
    bool IsUpdaterRequested() const { return m_updater; }
    const YDBase::YDString& GetUpdaterArguments() const { return m_updaterArguments; }
    bool IsRestartInProgress() const { return m_restartInProgress; }
    bool IsInitialized() const { return m_initialized.load(std::memory_order_acquire); }
    void SetInitialized() { m_initialized.store(true, std::memory_order_release); }
    bool IsShuttingDown() const { return m_shuttingDown; }
    bool IsSingleCore() const { return m_singleCore; }
    bool IsConsoleOpen() const { return m_consoleOpen; }
    void SetConsoleOpen(bool open) { m_consoleOpen = open; }
    bool IsDeveloperConsoleEnabled() const { return m_developerConsole; }
    // Whether a save game's physics state is restored with its area (on unless switched off).
    bool IsPhysicsStateEnabled() const { return m_physicsState; }
    void SetPhysicsStateEnabled(bool enabled) { m_physicsState = enabled; }
    uint32_t GetWidthOverride() const { return m_width; }
    uint32_t GetHeightOverride() const { return m_height; }
    bool GetStartFlag() const { return m_start; }
    const YDBase::YDString& GetAutoLoginName() const { return m_autoLogin; }
    // A save to load once the first area has been entered; the loading mode takes it once.
    const YDBase::YDString& GetAutoLoadName() const { return m_autoLoadName; }
    void SetAutoLoadName(const YDBase::YDString& name) { m_autoLoadName = name; }
    const YDBase::YDString& GetCutsceneToRun() const { return m_cutscene; }
    const YDBase::YDString& GetCutsceneStage() const { return m_cutsceneStage; }
    bool IsRunCutscene() const { return m_runCutscene; }
    bool IsGreenScreen() const { return m_greenScreen; }
    int32_t GetPendingAction() const { return m_pendingAction; }
    const YDBase::YDString& GetSaveToLoad() const { return m_saveToLoad; }
    bool AreCutscenesDisabled() const { return m_cutscenesDisabled; }
    bool AreIntroMoviesDisabled() const { return m_introMoviesDisabled; }
    bool IsCaptureMovie() const { return m_captureMovie; }
    bool IsCaptureGraphics() const { return m_captureGraphics; }
    bool IsCaptureSettings() const { return m_captureSettings; }
    float GetFixedFrameRate() const { return m_fixedFrameRate; }
    bool IsRealTime() const { return m_fixedFrameRate == 0.0f; }
    uint32_t GetFrameCounter() const { return m_frameCounter; }
    uint32_t GetStartTime() const { return m_startTime; }
    float GetRealFrameTime() const { return m_realFrameTime; }
    float GetGameFrameTime() const { return m_gameFrameTime; }
    bool IsAreaStreamingPause() const { return m_areaStreamingPause; }
    const YDBase::YDString& GetInstallFolder() const { return m_installFolder; }
    const YDBase::YDString& GetWritableFolder() const { return m_writableFolder; }
    const YDBase::YDString& GetWritableFolderOverride() const { return m_writableOverride; }
    const YDBase::YDString& GetVoiceOverLanguage() const { return m_voiceOverLanguage; }
    int32_t GetTextureQuality() const { return m_textureQuality; }
    const YDBase::YDString& GetTextureFolderName() const { return m_textureFolderName; }
    Graphics::ISceneInstance* GetMainScene() const { return m_mainScene; }
    Graphics::ISceneInstance* GetGUIScene() const { return m_guiScene; }
    const std::vector<Graphics::ISceneInstance*>& GetSceneInstances() const { return m_scenes; }
    size_t GetEndOfFrameDeletionCount() const { return m_endOfFrameDeletions.size(); }
    Ydrin::IPlatform* GetPlatform() const { return m_platform; }
    YD::ITimer* GetRealTimer() const { return m_realTimer.get(); }
    YD::ITimer* GetGameTimer() const { return m_gameTimer.get(); }

    // The process-wide flags shared with the Render thread's splash task and the cutscene player.
    static bool IsSplashActive();
    static void SetSplashActive(bool active);
    static bool IsAreaReady();

private:
    explicit YDWinApp(Ydrin::IPlatform* platform);

    // Start-up steps.
    bool InitResourceManager();
    bool InitGraphics();
    bool InitGUI();
    bool InitGame();
    bool InitSound();
    void LoadGlobalArchives();
    void ShowStartupFailureBox(uint32_t textId);
    // Shutdown.
    bool RemoveResourceSources();
    // Tick steps.
    bool AdvanceGameTime();
    void AdvanceRealTime();
    void FlushDestroyedScenes();
    void UpdateStreamingPause();
    void RunPendingAction();
    void FlushEndOfFrameDeletions();
    void ApplyMovieCapture(const YDBase::YDString& value);

    int32_t m_textureQuality = -1;
    YDBase::YDString m_textureFolderName;
    YDBase::YDString m_installFolder;
    YDBase::YDString m_writableFolder;
    YDBase::YDString m_voiceOverLanguage;
    std::vector<Graphics::ISceneInstance*> m_scenes;
    Graphics::ISceneInstance* m_mainScene = nullptr;
    Graphics::ISceneInstance* m_guiScene = nullptr;
    std::vector<Graphics::ISceneInstance*> m_scenesToDestroy;
    std::unique_ptr<Multithreading::Mutex> m_lock;
    std::unique_ptr<YD::ITimer> m_realTimer;
    std::unique_ptr<YD::ITimer> m_gameTimer;
    float m_realFrameTime;
    float m_gameFrameTime;
    float m_fixedFrameRate = 0.0f;
    int32_t m_exitCode = -1;
    Ydrin::IPlatform* m_platform;
    YDBase::YDString m_versionString;
    bool m_quit = false;
    bool m_firstFrame = true;
    uint32_t m_startTime = 0;
    YDBase::YDString m_writableOverride;
    YDBase::YDString m_autoLogin;
    YDBase::YDString m_autoLoadName;
    bool m_start = true;
    bool m_physicsState = true;
    YDBase::YDString m_cutscene;
    YDBase::YDString m_cutsceneStage;
    bool m_runCutscene = false;
    bool m_greenScreen = false;
    int32_t m_pendingAction = kActionNone;
    YDBase::YDString m_saveToLoad;
    bool m_restart = false;
    bool m_updater = false;
    YDBase::YDString m_updaterArguments;
    bool m_restartInProgress = false;
    std::atomic<bool> m_initialized{false};
    bool m_singleCore = false;
    bool m_consoleOpen = false;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_areaStreamingPause = false;
    bool m_cutscenesDisabled = false;
    bool m_introMoviesDisabled = false;
    bool m_captureMovie = false;
    bool m_captureGraphics = false;
    bool m_captureSettings = false;
    bool m_shuttingDown = false;
    uint32_t m_frameCounter = 0;
    std::deque<std::unique_ptr<Destroyer::DestroyerHelperBase>> m_endOfFrameDeletions;
    bool m_developerConsole = false;
    // The exit code RequestQuit stores: 0, or 999 once a restart was requested.
    int32_t m_quitExitCode = 0;
    // Owners of the services the constructor built from the registered factories, in build order.
    std::vector<std::shared_ptr<void>> m_builtServices;
};
