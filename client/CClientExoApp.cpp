/*
 * Runs the game layer from start-up to shutdown: it builds the subsystems, advances them once a
 * frame, and handles pausing, time scaling, saves and the unloading of a module. One instance
 * exists at a time, made by CreateInstance; SetWorldTimerClock and SetGUISystem have to be called
 * before Initialize to take effect in it. Step ticks the world timer first, then updates the game
 * modes, and only then hands the camera, ambient sound and time scale on to the engine services.
 * Saves and mode changes are requests that the mode controller carries out in later updates, which
 * is why SaveBeforeExit has to drive the controller itself. Shutdown releases most of the layer in
 * order of dependence and leaves the GUI, the talk table and the client script machine to the
 * destructor, so that a failure box can still be shown.
 */
#include "client/CClientExoApp.h"

#include "base/app/IPlatform.h"
#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/app/services/IResourceService.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/log/Log.h"
#include "base/math/MathConstants.h"
#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimer.h"
#include "client/CCPlayer.h"
#include "client/GUIDialogResultMessage.h"
#include "client/GameModeData.h"
#include "client/IGameArea.h"
#include "world/core/CGameObject.h"
#include "client/IGameModeController.h"
#include "client/ModuleResourceManager.h"
#include "client/SaveGameGff.h"
#include "client/SaveLoadProxy.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/GameFlowMessages.h"
#include "platform/win32/Window.h"
#include "resources/rules/CRules.h"
#include "resources/tlk/CTlkTable.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineCmdImplementer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

// The game layer's own lines carry the source name of the game layer rather than a file name.
#define CEXOAPP_LOG(format, ...)                                                                                      \
    ::YDBase::LogMessage("cexoapp", __LINE__, ::YDBase::LogKind::General, format __VA_OPT__(, ) __VA_ARGS__)

namespace
{
// Owned here: set by CreateInstance, deleted and cleared by DestroyInstance.
CClientExoApp* g_instance = nullptr;
// Deleted in Shutdown, whereas the client machine below lives until the destructor.
CVirtualMachine* g_virtualMachine = nullptr;
CVirtualMachine* g_clientVirtualMachine = nullptr;
// Kept after seeding so that GetRandomSeed can report which sequence std::rand is running.
uint32_t g_randomSeed = 0;

// Looked up through GetTalkTableString, so the window title falls back on the built-in entry with
// this id when the talk table has no text.
constexpr uint32_t kWindowTitleText = 407432;
constexpr int32_t kPopupLayerScreen = 30;
constexpr int32_t kTooltipScreen = 45;
constexpr int32_t kTacticsScreen = 23;
// The one training step in which the player may end a pause; in the others SetPaused refuses to
// resume.
constexpr int32_t kTrainingPauseStep = 1069;
constexpr int32_t kPreSaveEventType = 62;
constexpr int32_t kAutomaticSave = 1;
// Passed to the mode controller as the length of each frame while the exit save is driven. It is a
// nominal figure: the time limit below is measured on the real clock.
constexpr float kSaveBeforeExitFrameTime = 999.0f;
// Quitting must not hang on a save that never ends: the steps are bounded in number and time,
// the wait for work already running and the exit save's own together.
constexpr int32_t kSaveBeforeExitMaxSteps = 10000;
// 30 seconds. The product, 30,000,000, is computed as int before it is widened; a limit above
// about 2147 seconds would overflow there and needs a 64-bit factor.
constexpr uint64_t kSaveBeforeExitMaxMicroseconds = 30 * 1000 * 1000;
// A conversation or cutscene on screen holds the exit save back until it ends: it gets these steps
// to end by itself (a cutscene plays out, a line without a choice passes), and is then left, since
// one that waits for the player's reply never ends.
constexpr int32_t kSaveBeforeExitSceneSteps = 16;
// Pi / 180: a field of view of 60 degrees becomes about 1.047 radians.
constexpr float kDegreesToRadians = 0.01745328f;
constexpr float kListenerFocusHeight = 1.8f;

struct BuiltInText
{
    uint32_t id;
    const char16_t* text;
};

// The English texts of the start-up failure box, for a talk table that is missing or lacks them.
constexpr BuiltInText kBuiltInTexts[] = {
    {407432, u"Quellmoor"},
    {408344, u"The physics system could not be started. Please reinstall the game."},
    {399578, u"The graphics system could not be started. Please check that your graphics card is supported."},
    {169426, u"Quellmoor"},
};

YDBase::YDString OptionLocale()
{
    // Read from the options at each call, so a query made after the option changed gets the new
    // locale.
    return Ydrin::GetOptions().GetString(u"Locale");
}

// Handed to the WorldTimer's constructor in Initialize. Setting them later does not change a timer
// that already exists.
YD::MicrosecondClock g_worldClock = nullptr;
void* g_worldClockContext = nullptr;

// The object layer supplies the player creature's position and area through the placed object;
// until it exists there is no player creature to ask.
bool PlayerCreaturePosition(const CClientExoApp&, Math::Vector3f&)
{
    return false;
}
}

// --- ModuleInfo ---

ModuleInfo::ModuleInfo()
{
    DeclareAttribute(u"Name", name);
    DeclareAttribute(u"DisplayName", displayName);
    DeclareAttribute(u"Description", description);
}

// --- creation ---

QM_DEFINE_RECEIVER_TYPE(CClientExoApp, SmartData::SmartObject)

void CClientExoApp::RegisterMessageHandlers()
{
    Messages::RegisterMemberHandler<CClientExoApp, GUIDialogResultMessage>(&CClientExoApp::OnGUIDialogResult);
}

CClientExoApp::CClientExoApp() : m_keyboardLCD(Client::MakeKeyboardLCD())
{
    // The object is reachable by this name from construction on, and under the second name
    // "Client" once Initialize has got that far.
    SmartData::TokenManager::GetInstance().RegisterRoot(u"CClientExoApp", this);
    InitClass();
    DeclareAttribute(u"ModuleInfoList", m_moduleInfoList);
    DeclareAttribute(u"VersionString", m_versionString);
    DeclareAttribute(u"Paused", m_paused);
    DeclareAttribute(u"UserPaused", m_userPaused);
    MessageCatalogue::GetInterfaceCatalogue().Register<GUIDialogResultMessage>();
    // Only the function is stored here; the locale itself is looked up whenever the query is
    // called.
    CTlkTable::SetLocaleQuery(&OptionLocale);
}

// Frees what Shutdown leaves, and repeats the removal of the id resolver and the "Objects" root
// for the case that Shutdown did not run. Both point into this object and would dangle after it.
CClientExoApp::~CClientExoApp()
{
    ClearModuleList(m_moduleInfoList);
    // Cleared only while it is still this object, so that a resolver installed by someone else
    // stays.
    if (SmartData::GetObjectIdResolver() == this)
        SmartData::SetObjectIdResolver(nullptr);
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
    {
        const uint32_t objectsId = SmartData::MemberIdOf(YDBase::YDString(u"Objects"));
        // Shutdown may have removed the root already, and the name may by now belong to another
        // table; only an entry that points at this object's member is taken out.
        if (tokens->GetRootTable().GetMember(objectsId) == &m_objectsRoot)
            tokens->RemoveRoot(objectsId);
    }
    // What Shutdown leaves for a late failure box goes with the application.
    delete g_clientVirtualMachine;
    g_clientVirtualMachine = nullptr;
    // Goes after the machine, which was given a bare pointer to these commands.
    m_clientCommands.reset();
    if (CTlkTable* table = CTlkTable::GetInstance())
    {
        // Taken out of the global slot before it is deleted, so that GetInstance does not return a
        // table that is being destroyed.
        CTlkTable::SetInstance(nullptr);
        delete table;
    }
    CTlkTable::SetLocaleQuery(nullptr);
    ReleaseGUISystem();
}

void CClientExoApp::CreateInstance()
{
    if (!g_instance)
        g_instance = new CClientExoApp();
}

void CClientExoApp::DestroyInstance()
{
    if (!g_instance)
        return;
    delete g_instance;
    // Cleared after the delete, so that GetInstance still answers with this object while its
    // destructor runs.
    g_instance = nullptr;
}

CClientExoApp* CClientExoApp::GetInstance()
{
    return g_instance;
}

CVirtualMachine* CClientExoApp::GetVirtualMachine()
{
    return g_virtualMachine;
}

CVirtualMachine* CClientExoApp::GetClientVirtualMachine()
{
    return g_clientVirtualMachine;
}

uint32_t CClientExoApp::GetRandomSeed()
{
    return g_randomSeed;
}

// Must be called before Initialize, which builds the world timer from these two values. With none
// set the timer gets a null clock.
void CClientExoApp::SetWorldTimerClock(YD::MicrosecondClock clock, void* context)
{
    g_worldClock = clock;
    g_worldClockContext = context;
}

// --- start-up ---

bool CClientExoApp::Initialize()
{
    // The null tests here and below let a repeated call keep the subsystems that exist and, after
    // Shutdown has reset them, build them anew.
    if (!m_worldTimer)
        m_worldTimer = std::make_unique<YD::WorldTimer>(g_worldClock, g_worldClockContext);
    m_objectRegistryAccessor = true;
    if (!m_netLayer)
    {
        m_netLayer = Client::MakeNetLayer(*this);
        if (m_netLayer)
            m_netLayer->Initialize();
    }
    if (!m_worldQuery)
        m_worldQuery = Client::MakeWorldQuery();

    CEXOAPP_LOG(u"Initialize - Per Frame AI");
    if (!m_perFrameAI)
        m_perFrameAI = Client::MakePerFrameAI();

    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    if (!m_player)
    {
        m_player = std::make_unique<CCPlayer>(0);
        tokens.RegisterRoot(u"Player", m_player.get());
    }

    // The root table gets a pointer to a member of this object, so the entry must be gone before
    // the object is. The membership test keeps a second Initialize from adding it twice.
    const YDBase::YDString objectsName(u"Objects");
    const uint32_t objectsId = SmartData::MemberIdOf(objectsName);
    if (!tokens.GetRootTable().HasMember(objectsId))
    {
        tokens.GetRootTable().AddMember(objectsId, &m_objectsRoot);
        tokens.GetRootTable().RegisterMemberName(objectsName, objectsId);
    }
    SmartData::SetObjectIdResolver(this);

    if (!g_clientVirtualMachine)
    {
        g_clientVirtualMachine = new CVirtualMachine(YDBase::YDString(u".ncc"), YDBase::YDString(u".nsc"),
                                                     YDBase::YDString(u".ndc"));
        // The commands are built around the machine and the machine then gets a bare pointer to
        // them, so m_clientCommands has to live as long as scripts can run on it.
        m_clientCommands = Client::MakeClientCommands(*g_clientVirtualMachine, *this);
        g_clientVirtualMachine->SetCommandImplementer(m_clientCommands.get());
    }

    // Comes before the module resource manager is made, since that is registered as a watcher of
    // the table further down.
    LoadCoreTalkTable();

    // Whole seconds: two starts within the same second get the same random sequence.
    g_randomSeed = static_cast<uint32_t>(std::time(nullptr));
    std::srand(g_randomSeed);

    if (!CRules::GetInstance())
    {
        CEXOAPP_LOG(u"Initialize - Game Rules");
        CRules* rules = new CRules();
        // Made the global instance before its tables load, so that code reached from LoadTables
        // can already find the rules.
        CRules::SetInstance(rules);
        rules->LoadTables();
    }
    if (CRules::GetInstance())
    {
        CEXOAPP_LOG(u"Initialize - Main AI");
        if (!m_aiMaster)
            m_aiMaster = Client::MakeAIMaster();
    }

    if (YDWinApp* app = YDWinApp::Get())
        app->LoadAddInsList(false);

    CEXOAPP_LOG(u"Initialize - Scripting Engine");
    if (!g_virtualMachine)
    {
        g_virtualMachine = new CVirtualMachine(YDBase::YDString(u".ncs"), YDBase::YDString(u".nss"),
                                               YDBase::YDString(u".ndb"));
        m_engineCommands = Client::MakeEngineCommands(*g_virtualMachine, *this);
        g_virtualMachine->SetCommandImplementer(m_engineCommands.get());
    }

    if (!m_moduleResources)
    {
        CEXOAPP_LOG(u"Initialize - Module RIM Manager");
        m_moduleResources = std::make_unique<ModuleResourceManager>();
        if (CTlkTable* table = CTlkTable::GetInstance())
        {
            // The table now refers to the manager. The flag tells Shutdown to end the watch before
            // it destroys the manager.
            table->Watch(m_moduleResources.get());
            m_talkTableObserved = true;
        }
    }

    CEXOAPP_LOG(u"Initialize - Pathfinding");
    // Held as a plain pointer and given back with Release in Shutdown, not deleted.
    m_pathfinder = Client::GetPathfinder();

    if (!m_saveLoad)
    {
        m_saveLoad = std::make_unique<SaveLoadProxy>();
        tokens.RegisterRoot(u"SaveLoad", m_saveLoad.get());
    }

    if (!m_screenFade)
    {
        m_screenFade = Client::MakeScreenFade();
        if (m_screenFade)
            m_screenFade->PrepareEffects();
    }

    if (!m_gameModeController)
    {
        CEXOAPP_LOG(u"Initialize - Game Mode Controller");
        m_gameModeController = Client::MakeGameModeController();
        if (m_gameModeController)
            m_gameModeController->Initialize(GameModeNumber::Explore);
    }

    // Reads from the rules, so it has to stay behind the loading of the rule tables.
    if (const CRules* rules = CRules::GetInstance())
        Client::ReadLookAtDistances(*rules);

    tokens.RegisterRoot(u"Client", this);

    YDBase::YDString version;
    // Build 12 gives "v12".
    version.Format(u"v%d", static_cast<int32_t>(YDBase::GetBuildNumber()));
    m_versionString.SetValue(version);

    m_timeScale = TimeScale{1.0f, 1.0f, 0.0f, 1.0f, 0.0f, false};

    // These screens appear only when a GUI system was set before this call; SetGUISystem does not
    // show them itself.
    if (m_gui)
    {
        m_gui->ShowScreen(kTooltipScreen);
        m_gui->ShowScreen(kPopupLayerScreen);
    }
    if (m_keyboardLCD)
        m_keyboardLCD->Initialize();
    return true;
}

void CClientExoApp::StartFirstGameMode()
{
    YDWinApp* app = YDWinApp::Get();
    // A cutscene named together with a module to start runs once that module's load has put the
    // party on the cutscene's stage (the loading mode starts it); the front end only skips its
    // movies then.
    if (app && app->IsRunCutscene() && app->GetAutoLoginName().IsEmpty())
        RequestGameMode(GameModeNumber::Cutscene, 0, new GameModeCutsceneData(app->GetCutsceneToRun()));
    else
        StartFrontEnd();
}

// Loads the table only when there is none, so it can be called again, for example after an earlier
// call for a failure box; the window title is set at each call that finds a window.
void CClientExoApp::LoadCoreTalkTable()
{
    CTlkTable* table = CTlkTable::GetInstance();
    if (!table)
    {
        table = new CTlkTable();
        CTlkTable::SetInstance(table);
        table->Load(YDBase::YDString(u"Core"));
    }
    YDWinApp* app = YDWinApp::Get();
    Ydrin::IPlatform* platform = app ? app->GetPlatform() : nullptr;
    // The temporary string lives until the end of the full expression, so its characters are valid
    // for the whole of the call.
    if (platform && platform->GetWindowHandle())
        Win32::SetWindowText(platform->GetWindowHandle(), GetTalkTableString(kWindowTitleText).c_str());
}

// Asks the talk table first, then the built-in texts, and answers an empty string when neither has
// the id. Without a table, 408344 still gives the physics message, while an id outside
// kBuiltInTexts gives nothing.
YDBase::YDString CClientExoApp::GetTalkTableString(uint32_t stringId)
{
    YDBase::YDString text;
    if (const CTlkTable* table = CTlkTable::GetInstance(); table && table->GetString(stringId, text))
        return text;
    for (const BuiltInText& builtIn : kBuiltInTexts)
    {
        if (builtIn.id == stringId)
            return YDBase::YDString(builtIn.text);
    }
    return {};
}

// Never answers with an empty text, so that a box always has something to show: an id 5000 without
// a text gives "Message 5000" and a warning in the log.
YDBase::YDString CClientExoApp::GetDialogText(uint32_t stringId)
{
    YDBase::YDString text = GetTalkTableString(stringId);
    if (!text.IsEmpty())
        return text;
    QM_LOG(Warning, u"Talk table: no text for the message %u; its dialog box shows the message's number", stringId);
    return YDBase::YDString::Formatted(u"Message %u", stringId);
}

// Takes ownership: the system is deleted by ReleaseGUISystem, whether it is replaced or the
// application goes. Null drops the current one and counts as success. When Initialise fails the
// answer is false, but the system stays held until it is released.
bool CClientExoApp::SetGUISystem(IGUISystem* system)
{
    if (m_gui && m_gui != system)
        ReleaseGUISystem();
    m_gui = system;
    return !m_gui || m_gui->Initialise(Ydrin::GetOptions().GetString(u"Locale"));
}

// Does nothing without a system, so the destructor can call it whether or not one was set.
void CClientExoApp::ReleaseGUISystem()
{
    if (!m_gui)
        return;
    m_gui->Shutdown();
    delete m_gui;
    m_gui = nullptr;
}

// --- the frame ---

bool CClientExoApp::Update()
{
    YDWinApp* app = YDWinApp::Get();
    // Without an application object the frame has a length of 0 seconds, but the step is still
    // carried out.
    return Step(app ? app->GetGameFrameTime() : 0.0f);
}

bool CClientExoApp::Step(float frameSeconds)
{
    bool worldAdvanced = false;
    if (!m_paused.Value() && m_worldTimer)
    {
        m_worldTimer->Tick();
        // Stays false while the game is paused and when the timer's delta is 0.
        worldAdvanced = m_worldTimer->GetDelta() != 0.0f;
    }
    // Placed before the mode update, so it works with the camera as the previous frame left it;
    // TransferCamera below comes after the update and passes on this frame's camera.
    UpdateAudioListener();
    if (m_gameModeController)
        m_gameModeController->Update(frameSeconds);
    TransferCamera();
    UpdateAmbientAudio(frameSeconds);

    // The ease of the time scale counts frame seconds, but only in frames in which the world
    // moved. A pause in the middle of an ease therefore freezes it, and it goes on from there.
    const float worldSeconds = worldAdvanced ? frameSeconds : 0.0f;
    StepTimeScale(worldSeconds);
    // A negative scale is kept from the world timer, which stays at its last one; the animation
    // receives the value in either case.
    if (m_timeScale.current >= 0.0f && m_worldTimer)
        m_worldTimer->SetTimeScale(m_timeScale.current);
    Ydrin::GetAnimation().SetTimeScale(m_timeScale.current);

    const CameraPose* camera = GetActiveCamera();
    // Without a camera the focus is a default-constructed vector.
    Ydrin::GetPhysics().SetFocusPosition(camera ? camera->position : Math::Vector3f());

    SmartData::TokenManager::GetInstance().TickObservers(frameSeconds);
    return false;
}

void CClientExoApp::TransferCamera()
{
    const CameraPose* camera = GetActiveCamera();
    Ydrin::IGraphicsInternal& graphics = Ydrin::GetGraphics();
    if (!camera || !graphics.HasActiveCamera())
        return;
    // An offset of 0.1 tilts the view by 5 degrees.
    const Math::Quaternion tilt =
        Math::QuaternionFromEulerDegrees(camera->offsets[0] * 50.0f, camera->offsets[1] * 50.0f, 0.0f);
    const Math::Quaternion turn = Math::QuaternionFromEulerDegrees(0.0f, 90.0f, 0.0f);
    // The tilt is applied in the camera's own frame and the fixed turn of 90 degrees after it, so
    // the order of the factors matters. For a unit quaternion the conjugate is the inverse: the
    // graphics get the rotation opposite to the camera's.
    const Math::Quaternion orientation =
        Math::QuaternionMultiply(Math::QuaternionMultiply(camera->orientation, tilt), turn).Conjugate();
    graphics.SetActiveCameraView(camera->position, orientation, camera->fieldOfViewDegrees * kDegreesToRadians,
                                 camera->offsets);
    // In conversations and cutscenes the scalar is forced to 0. Elsewhere it follows the camera's
    // fade, so a fade of 0.25 gives 0.75; a camera without the flag leaves the last value
    // standing.
    const int32_t mode = GetGameMode();
    if (mode == GameModeNumber::Dialog || mode == GameModeNumber::Cutscene)
        graphics.SetActiveCameraScalar(0.0f);
    else if (camera->hasFadeFlag)
        graphics.SetActiveCameraScalar(1.0f - camera->fadeValue);
}

void CClientExoApp::UpdateAmbientAudio(float frameSeconds)
{
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    // With a module present, the area it has loaded is preferred and the player's area is the
    // substitute. The volumes need a listener position, which is why UpdateAudioListener comes
    // earlier in the frame.
    if (m_moduleId != InvalidObjectId)
    {
        Client::IGameArea* area = nullptr;
        if (Client::IAreaDirectory* areas = Client::GetAreaDirectory())
            area = areas->GetModuleLoadedArea(m_moduleId);
        if (!area)
            area = GetPlayerArea();
        Math::Vector3f listener;
        if (area && audio.GetListenerPosition(listener))
            area->UpdateAudioVolumes(listener);
    }
    // Runs without a module too, so sound is also updated in modes that have no world.
    audio.Update(GetGameMode(), frameSeconds);
}

void CClientExoApp::UpdateAudioListener()
{
    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    const int32_t mode = GetGameMode();
    // In these modes the position and orientation are not touched here; whatever was set last is
    // applied.
    if (mode == GameModeNumber::Dialog || mode == GameModeNumber::Cutscene)
    {
        audio.ApplyListener();
        return;
    }
    const CameraPose* camera = nullptr;
    // In these three modes the camera is not consulted, and the listener is put at a default
    // position without a focus below.
    if (mode != GameModeNumber::Loading && mode != GameModeNumber::Pregame && mode != GameModeNumber::None)
        camera = GetActiveCamera();
    if (!camera)
    {
        audio.SetListenerPosition(Math::Vector3f(), nullptr);
        audio.ApplyListener();
        return;
    }
    Math::Vector3f focus;
    // The tests of the mode come first, so in the fly camera and the party picker the position is
    // not even asked for and a null focus is passed on.
    const bool hasFocus = mode != GameModeNumber::FlyCam && mode != GameModeNumber::PartyPicker && PlayerCreaturePosition(*this, focus);
    if (hasFocus)
        focus.z += kListenerFocusHeight;
    audio.SetListenerPosition(camera->position, hasFocus ? &focus : nullptr);
    audio.SetListenerOrientation(camera->orientation);
    audio.ApplyListener();
}

void CClientExoApp::UpdateGUI(float realSeconds, float worldSeconds)
{
    if (m_gui)
        m_gui->Update(realSeconds, worldSeconds, false);
    // The controller is tested by itself because GetGameMode answers None without one, which would
    // pass as "not loading".
    if (m_gameModeController && GetGameMode() != GameModeNumber::Loading)
    {
        if (Client::IFloatyManager* floaties = Client::GetFloatyManager())
            floaties->Flush();
    }
}

float CClientExoApp::GetWorldFrameTime() const
{
    return m_worldTimer ? m_worldTimer->GetDelta() : 0.0f;
}

// --- game modes ---

int32_t CClientExoApp::GetGameMode() const
{
    // Answers None without a controller, so callers can compare modes without testing the pointer.
    return m_gameModeController ? m_gameModeController->GetCurrentGameMode() : GameModeNumber::None;
}

int32_t CClientExoApp::HandleNetMessage(int32_t, const uint8_t*, int32_t, int32_t)
{
    return 1;
}

void CClientExoApp::ReturnToMainMenu(int32_t /*stringId*/)
{
    StartMainMenuOrNewGame(false);
}

// Takes ownership of the data: the controller gets it, or it is deleted here when there is none.
// Callers can therefore pass a fresh object and must not use it afterwards.
void CClientExoApp::RequestGameMode(int32_t mode, int32_t value, GameModeData* data)
{
    if (m_gameModeController)
        m_gameModeController->SetGameMode(mode, value, data);
    else
        delete data;
}

GameModeLoadingData* CClientExoApp::GetLoadingModeData() const
{
    return m_gameModeController ? m_gameModeController->GetLoadingData() : nullptr;
}

const CameraPose* CClientExoApp::GetActiveCamera() const
{
    return m_gameModeController ? m_gameModeController->GetActiveCamera() : nullptr;
}

// False outside conversations and cutscenes. The controller needs no null test after the mode
// check, since without one the mode would have been None.
bool CClientExoApp::IsObjectInScene(ObjectId id) const
{
    const int32_t mode = GetGameMode();
    if (mode != GameModeNumber::Dialog && mode != GameModeNumber::Cutscene)
        return false;
    return m_gameModeController->IsObjectInScene(id);
}

// --- pause and time ---

void CClientExoApp::OnTextureLevelChanged(int32_t oldLevel, int32_t newLevel)
{
    if (m_moduleResources)
        m_moduleResources->SwapPackageTextures(oldLevel, newLevel);
}

// Does nothing when the state is already the wanted one, so a second pause by the user does not
// turn an automatic pause into a user pause. The world is stopped or started first and m_paused is
// written near the end: the controller's NotifyPauseChanged still runs with the old value of
// m_paused.
void CClientExoApp::SetPaused(bool paused, bool byUser)
{
    if (paused == m_paused.Value())
        return;
    if (!paused)
    {
        if (Client::ITrainingState* training = Client::GetTrainingState(); training && training->IsTrainingMode())
        {
            // During training only the user can resume, and only in step 1069, which is signalled
            // as done at that moment. Any other attempt refreshes the tutorial popup and returns
            // with the game still paused.
            if (training->GetTrainingStep() == kTrainingPauseStep && byUser)
                training->SignalTrainingStep(kTrainingPauseStep);
            else
            {
                if (m_gui)
                    m_gui->InvokeScreenMethod(kPopupLayerScreen, YDBase::YDString(u"PopupLayer.RefreshTrainingTutorial"));
                return;
            }
        }
    }
    SetWorldPaused(paused);
    if (m_gameModeController)
        m_gameModeController->NotifyPauseChanged(paused);

    Ydrin::IAudioDirector& audio = Ydrin::GetAudio();
    const YDBase::YDString ducking(u"audio_categories/ducking/OnGamePause");
    static const char16_t* const kVoiceCategories[] = {u"VOambient", u"VOconversation", u"VOnarration"};
    const int32_t mode = GetGameMode();
    if (paused)
    {
        // Modes that play the world get the ducking sound, while the GUI mode halts the voice
        // categories instead. A pause in another mode changes no sound here.
        if (mode == GameModeNumber::Explore || mode == GameModeNumber::Combat || mode == GameModeNumber::Dead || mode == GameModeNumber::Dialog ||
            mode == GameModeNumber::Cutscene)
            audio.PlaySound(ducking);
        else if (mode == GameModeNumber::GUI)
        {
            for (const char16_t* category : kVoiceCategories)
                audio.SetCategoryPaused(YDBase::YDString(category), true);
        }
    }
    else
    {
        // Undoes both measures whatever the mode is, because the mode may have changed since the
        // pause began.
        audio.StopSoundsByName(ducking);
        for (const char16_t* category : kVoiceCategories)
            audio.SetCategoryPaused(YDBase::YDString(category), false);
    }

    m_paused.SetValue(paused);
    m_userPaused.SetValue(byUser);

    if (paused && byUser)
        m_userPauseStamp = Client::GetTickCount();
    else if (!paused && m_userPauseStamp != 0)
        m_pausedTimeTotal += Client::GetTickCount() - m_userPauseStamp;
}

// Has its own flag apart from m_paused, so the world can be halted without touching the attributes
// the interface sees, and a repeated call does not tick the timer again.
void CClientExoApp::SetWorldPaused(bool paused)
{
    if (paused == m_worldPaused)
        return;
    if (m_worldTimer)
    {
        if (paused)
        {
            // Two ticks after the stop, so that the next frame's world delta is 0.
            m_worldTimer->SetPaused(true);
            m_worldTimer->Tick();
            m_worldTimer->Tick();
        }
        else
        {
            m_worldTimer->SetPaused(false);
            m_worldTimer->Tick();
            // Makes the previous and the current world time equal, so that their difference starts
            // from 0 when the world resumes.
            m_worldTimer->SetPreviousWorldMicroseconds(m_worldTimer->GetWorldMicroseconds());
        }
    }
    Ydrin::GetAnimation().SetPaused(paused);
    Ydrin::IPhysicsManager& physics = Ydrin::GetPhysics();
    if (physics.HasActiveScene())
        physics.SetActiveScenePaused(paused);
    Ydrin::GetGraphics().SetEffectTimePaused(paused);
    m_worldPaused = paused;
}

// InvalidObjectId always gets through; any other id must be in the requester list or the call is
// ignored. An ease starts at the current scale, so a new target in the middle of one continues
// without a jump.
void CClientExoApp::SetTimeScale(float target, float seconds, ObjectId requesterId)
{
    if (requesterId != InvalidObjectId && m_timeScaleRequesters.Find(requesterId) < 0)
        return;
    m_timeScale.start = m_timeScale.current;
    m_timeScale.target = target;
    m_timeScale.duration = seconds;
    m_timeScale.elapsed = 0.0f;
    if (seconds > 0.0f)
        m_timeScale.interpolating = true;
    else
    {
        // The stored duration is now 0 or less, so StepTimeScale returns at once and leaves this
        // value alone.
        m_timeScale.current = target;
        m_timeScale.interpolating = false;
    }
}

void CClientExoApp::StepTimeScale(float worldSeconds)
{
    TimeScale& s = m_timeScale;
    // Returns when no ease was asked for, and also when one is complete, since elapsed then equals
    // duration.
    if (!(s.duration > 0.0f && s.duration > s.elapsed))
        return;
    // Clamped to the duration, so a long last frame ends exactly on the target instead of running
    // past it.
    s.elapsed = std::min(s.elapsed + worldSeconds, s.duration);
    float t = s.elapsed / s.duration;
    if (t >= 1.0f)
    {
        t = 1.0f;
        s.interpolating = false;
    }
    // A cosine ease between start and target.
    const float pi = Math::Pi;
    // The weight rises slowly from 0, is 0.5 halfway and flattens out at 1. From 1.0 to 0.2 over 2
    // seconds: after 0.5 seconds t is 0.25, the weight about 0.146 and the scale about 0.883;
    // after 1 second it is 0.6, and after 2 seconds 0.2.
    s.current = s.start + (std::sin(t * pi - pi / 2.0f) + 1.0f) / 2.0f * (s.target - s.start);
}

void CClientExoApp::AddTimeScaleRequester(ObjectId id)
{
    m_timeScaleRequesters.Add(id);
}

// Removes each entry of the id, from the end backwards so that RemoveAt does not shift entries
// still to be examined. When the list becomes empty the scale jumps back to 1. An unknown id
// returns early and so cannot reset the scale.
void CClientExoApp::RemoveTimeScaleRequester(ObjectId id)
{
    if (m_timeScaleRequesters.Find(id) < 0)
        return;
    for (int32_t i = m_timeScaleRequesters.Size() - 1; i >= 0; --i)
    {
        if (m_timeScaleRequesters[i] == id)
            m_timeScaleRequesters.RemoveAt(i);
    }
    if (m_timeScaleRequesters.Size() == 0)
        SetTimeScale(1.0f, 0.0f, InvalidObjectId);
}

void CClientExoApp::ResetTimeScale()
{
    m_timeScaleRequesters.Clear();
    // InvalidObjectId is needed here: the list has just been emptied, so a real id would be
    // refused.
    SetTimeScale(1.0f, 0.0f, InvalidObjectId);
}

// --- saves and modules ---

bool CClientExoApp::RequestSave(int32_t slot, int32_t saveType, const YDBase::YDString& path,
                                const YDBase::YDString& saveName)
{
    // Storage that a new game or a load has left is reused; only when there is none is a new
    // document begun.
    if (!m_saveGame)
        NewSaveStorage();
    m_saveGame->SetTimeStamp(static_cast<int64_t>(YDBase::GetMicroseconds()));

    // Queued before the loading mode is asked for, so the event is already with the AI master when
    // the switch is made. It is left out when there is no player creature.
    if (const ObjectId player = GetPlayerCreatureId(); player != InvalidObjectId && GetGameObject(player))
        QueueModuleScriptEvent(kPreSaveEventType, player);

    // Nothing is written yet. The loading mode does the saving after the controller has switched
    // to it, so the true below means only that the save was asked for.
    RequestGameMode(GameModeNumber::Loading, 1, GameModeLoadingData::ForSave(slot, saveType, path, saveName));
    return true;
}

void CClientExoApp::QueueModuleEvent(int32_t eventType)
{
    QueueModuleScriptEvent(eventType, m_moduleId);
}

// Drops the event without a sign when there is no AI master or no module. The module is the target
// in each case; the sender is recorded as the event's creator, and the master takes ownership of
// the event.
void CClientExoApp::QueueModuleScriptEvent(int32_t eventType, ObjectId sender)
{
    if (!m_aiMaster || !GetModule())
        return;
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(eventType);
    event->SetCreator(sender);
    m_aiMaster->QueueScriptEventNow(std::move(event), sender, m_moduleId);
}

// Replaces and deletes any storage already held, so pointers into the old document are invalid
// afterwards.
void CClientExoApp::NewSaveStorage()
{
    m_saveGame = std::make_unique<SaveGameGff>();
    m_saveGame->NewSaveDocument();
}

void CClientExoApp::ReleaseSaveStorage()
{
    m_saveGame.reset();
}

bool CClientExoApp::LoadModuleGlobals()
{
    if (!m_projectiles)
        m_projectiles = Client::MakeProjectileManager();
    if (!m_factionTable)
        m_factionTable = Client::MakeFactionTable();
    YDBase::YDString talkTable = m_moduleResources ? m_moduleResources->GetMountedCampaignName() : YDBase::YDString();
    // The table's name is the campaign's without spaces: "My Campaign" loads "MyCampaign".
    // UnloadModuleGlobals derives the name in the same way, and the two must stay alike or the
    // table would not be found again.
    talkTable.ReplaceAll(u" ", u"");
    if (CTlkTable* table = CTlkTable::GetInstance(); table && !talkTable.IsEmpty())
        table->Load(talkTable);
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    resources.LoadRIM(YDBase::YDString(u"moduleglobal.rim"), 100004);
    resources.LoadRIM(YDBase::YDString(u"extradesignerscripts.rim"), 100004);
    return true;
}

// Works the table's name out again from the mounted campaign, so it has to run before that is
// unmounted; Shutdown therefore unloads the module before it calls UnmountCampaign.
bool CClientExoApp::UnloadModuleGlobals()
{
    m_projectiles.reset();
    Ydrin::IResourceService& resources = Ydrin::GetResources();
    resources.UnloadRIM(YDBase::YDString(u"moduleglobal.rim"));
    resources.UnloadRIM(YDBase::YDString(u"extradesignerscripts.rim"));
    YDBase::YDString talkTable = m_moduleResources ? m_moduleResources->GetMountedCampaignName() : YDBase::YDString();
    talkTable.ReplaceAll(u" ", u"");
    if (CTlkTable* table = CTlkTable::GetInstance(); table && !talkTable.IsEmpty())
        table->UnloadByName(talkTable);
    return true;
}

void CClientExoApp::UnloadModule()
{
    if (m_moduleId == InvalidObjectId)
        return;
    if (m_gui)
        m_gui->ResetInGameScreens();
    // Pending destructions are carried out while their objects still exist: deleting the module
    // deletes every object left in the world.
    if (m_aiMaster)
        m_aiMaster->ClearEvents();
    if (CGameObject* module = GetGameObject(m_moduleId))
    {
        // Taken out of the registry before the delete, so that a lookup of the module's id during
        // its destruction finds nothing rather than a half-destroyed object.
        CGameObjectArray::Instance()->UnregisterId(m_moduleId);
        delete module;
    }
    m_moduleId = InvalidObjectId;
    UnloadModuleGlobals();
    // Waits until the module, and with it the objects of the world, has been deleted.
    m_factionTable.reset();
    // A loading operation can ask for the save storage to outlive the old module; without that
    // request it goes with the module.
    const GameModeLoadingData* loading = GetLoadingModeData();
    if (!loading || !loading->keepSaveStorage)
        ReleaseSaveStorage();
    Client::ClearAbilityCaches();
    Ydrin::GetAnimation().Flush();
    if (m_gameModeController)
        m_gameModeController->SendPlayTimeTelemetry();
}

void CClientExoApp::ResumeGame()
{
    m_startupMovies = 1;
    if (!m_saveLoad)
        return;
    // Resuming at start-up comes before the main menu has listed the heroes: they are listed now,
    // so that the hero played last is the current one.
    if (m_moduleId == InvalidObjectId && m_saveLoad->GetHeroList().IsEmpty())
        m_saveLoad->ResetForMainMenu();
    Messages::Send(ResumeGameMessage(), m_saveLoad.get());
}

void CClientExoApp::LoadExternalSave(const YDBase::YDString& path)
{
    m_startupMovies = 1;
    if (m_saveLoad)
        Messages::Send(LoadExternalSaveMessage(path), m_saveLoad.get());
}

void CClientExoApp::RequestRestartSave(int32_t slot, int32_t saveType, const YDBase::YDString& saveName)
{
    if (m_saveLoad)
        Messages::Send(SaveGameMessage(slot, saveType, saveName), m_saveLoad.get());
}

// Advances the modes alone: the world timer, camera, sound and time scale are not touched, unlike
// in Step.
void CClientExoApp::StepGameModes(int32_t frameTime)
{
    if (m_gameModeController)
        m_gameModeController->Update(static_cast<float>(frameTime));
}

bool CClientExoApp::IsRestartSaveFinished() const
{
    // A save asked for switches to the loading mode at the next update: it has not finished yet.
    // Once it has, the game does not go back to its mode: the world must not run while the
    // program ends.
    if (!m_gameModeController)
        return true;
    if (m_gameModeController->HasPendingSwitchTo(GameModeNumber::Loading))
        return false;
    return m_gameModeController->GetCurrentGameMode() != GameModeNumber::Loading ||
           m_gameModeController->IsLoadingFinished();
}

// Works in two stages: it lets work that is already running finish, then asks for a save of its
// own and drives that to its end. The frame loop is not needed, since the controller is updated
// from here. Running out of time or a failed save is logged and ends the attempt, so quitting goes
// on either way.
void CClientExoApp::SaveBeforeExit()
{
    if (!m_saveLoad || !m_gameModeController)
        return;
    const uint64_t start = YDBase::GetMicroseconds();
    int32_t steps = 0;
    // Start time and step count are shared by both stages: if earlier work used 9,990 steps, 10
    // are left for the exit save.
    const auto outOfTime = [&] {
        return steps >= kSaveBeforeExitMaxSteps || YDBase::GetMicroseconds() - start >= kSaveBeforeExitMaxMicroseconds;
    };
    // A save asked for or running when the player quits (the game's own automatic save), or a
    // load, finishes first: the save/load model takes no second save while one runs, and the
    // running one may hold the only copy of the session.
    bool earlierSaveWritten = false;
    if (!IsRestartSaveFinished())
    {
        // Sampled before the loop and after each update and never set back, because the kind of
        // operation can change or be cleared along the way.
        bool saving = m_gameModeController->GetLoadingOperationKind() == GameModeLoadingData::Save;
        while (!IsRestartSaveFinished())
        {
            if (outOfTime())
            {
                CEXOAPP_LOG(u"SaveBeforeExit: the work that was running did not finish after %d steps; quitting "
                            u"without a save",
                            steps);
                return;
            }
            m_gameModeController->Update(kSaveBeforeExitFrameTime);
            saving = saving || m_gameModeController->GetLoadingOperationKind() == GameModeLoadingData::Save;
            ++steps;
        }
        // A save that ended with an error does not count as written.
        earlierSaveWritten = saving && m_gameModeController->GetLoadingErrorCode() == 0;
        CEXOAPP_LOG(u"SaveBeforeExit: the %ls that was running finished after %d steps", saving ? u"save" : u"work",
                    steps);
    }
    // False means that no save was started. An earlier save that succeeded then stands as the exit
    // save, and the log tells the two cases apart.
    if (!Messages::Send(SaveGameMessage(-1, kAutomaticSave, YDBase::YDString()), m_saveLoad.get()))
    {
        if (earlierSaveWritten)
            CEXOAPP_LOG(u"SaveBeforeExit: no further save was started; the save that was running is the exit save");
        else
            CEXOAPP_LOG(u"SaveBeforeExit: no save was started");
        return;
    }
    const int32_t firstStep = steps;
    int32_t heldSteps = 0;
    while (!IsRestartSaveFinished())
    {
        if (outOfTime())
        {
            CEXOAPP_LOG(u"SaveBeforeExit: the save did not finish after %d steps; quitting without it",
                        steps - firstStep);
            return;
        }
        // The counter rises only in steps in which a scene holds the queue. The scene gets 16 such
        // steps and is left on the 17th; since the count is not reset, another scene that holds
        // the queue afterwards is left at once.
        if (m_gameModeController->HoldsQueuedModes() && ++heldSteps > kSaveBeforeExitSceneSteps)
        {
            CEXOAPP_LOG(u"SaveBeforeExit: mode %d holds the save back; it is left",
                        m_gameModeController->GetCurrentGameMode());
            m_gameModeController->LeaveHeldMode();
        }
        m_gameModeController->Update(kSaveBeforeExitFrameTime);
        ++steps;
    }
    // Finished does not mean written, so the error code decides which line goes to the log.
    if (const int32_t error = m_gameModeController->GetLoadingErrorCode(); error != 0)
    {
        CEXOAPP_LOG(u"SaveBeforeExit: the save failed after %d steps (error %d); quitting without it",
                    steps - firstStep, error);
        return;
    }
    CEXOAPP_LOG(u"SaveBeforeExit: the save finished after %d steps", steps - firstStep);
}

// --- shutdown ---

void CClientExoApp::Shutdown()
{
    // The application leaves a server before anything of the game layer goes.
    if (m_netLayer)
        m_netLayer->DisconnectIfConnected();
    // The screens are only hidden here; the GUI system itself lives until the destructor.
    if (m_gui)
    {
        m_gui->HideScreen(kTooltipScreen);
        m_gui->HideScreen(kPopupLayerScreen);
    }
    if (CTlkTable* table = CTlkTable::GetInstance())
    {
        // Ends the watch while the manager still exists; it is destroyed further down.
        if (m_talkTableObserved && m_moduleResources)
            table->Unwatch(m_moduleResources.get());
        m_talkTableObserved = false;
        // Removes the core texts but keeps the table object, so LoadCoreTalkTable afterwards finds
        // an instance and does not load them again; GetTalkTableString can still answer from the
        // built-in texts.
        table->UnloadByName(YDBase::YDString(u"Core"));
    }
    // The current mode is left while the module it may refer to is still there.
    if (m_gameModeController)
        m_gameModeController->LeaveCurrentMode();
    // Has to come before the AI master, the module resources and the controller go, since
    // UnloadModule uses all three.
    UnloadModule();

    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"Objects")));
    if (SmartData::GetObjectIdResolver() == this)
        SmartData::SetObjectIdResolver(nullptr);
    // The root is removed before the player is destroyed, so the token table does not hold a
    // pointer to a deleted object.
    tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"Player")));
    m_player.reset();
    if (CRules* rules = CRules::GetInstance())
    {
        CRules::SetInstance(nullptr);
        delete rules;
    }
    m_objectRegistryAccessor = false;
    // Lookups by id now find nothing: whoever holds objects it looked up must look again.
    CGameObjectArray::NoteObjectChange();
    // The client machine stays for a late failure box; its commands go with it at destruction.
    delete g_virtualMachine;
    g_virtualMachine = nullptr;
    // Destroyed after the machine, which holds a bare pointer to its commands.
    m_engineCommands.reset();
    if (m_netLayer)
    {
        m_netLayer->StopHosting();
        m_netLayer->CloseUDP(1);
        m_netLayer->Shutdown();
        m_netLayer.reset();
    }
    m_worldQuery.reset();
    if (m_pathfinder)
    {
        m_pathfinder->Release();
        m_pathfinder = nullptr;
    }
    if (m_moduleResources)
    {
        m_moduleResources->UnmountCampaign();
        m_moduleResources.reset();
    }
    if (m_gameModeController)
    {
        m_gameModeController->Shutdown();
        m_gameModeController.reset();
    }
    m_perFrameAI.reset();
    m_aiMaster.reset();
    m_factionTable.reset();
    if (m_saveLoad)
    {
        // As with "Player", the name goes before the object behind it.
        tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"SaveLoad")));
        m_saveLoad.reset();
    }
    if (m_screenFade)
    {
        m_screenFade->Release();
        m_screenFade.reset();
    }
    // From here on GetWorldFrameTime answers 0, and Step leaves the world standing.
    m_worldTimer.reset();
}

void CClientExoApp::SendShutdownTelemetry()
{
    // Nothing is sent without an application object.
    if (YDWinApp::Get())
        SendShutdownTelemetryRecords();
}

void CClientExoApp::SendShutdownTelemetryRecords()
{
    Ydrin::IOnlineFeatures& online = Ydrin::GetOnline();
    const uint32_t group = TelemetryCode("GAME");
    YDBase::YDString text;
    // The count is sent only when the screen exists, so a missing record differs from a count of
    // 0.
    if (m_gui && m_gui->HasScreen(kTacticsScreen))
    {
        text.Format(u"%d", m_gui->GetScreenShowCount(kTacticsScreen));
        online.SendTelemetry(group, TelemetryCode("CTAC"), text, 0);
    }
    text.Format(u"%u", m_pausedTimeTotal);
    online.SendTelemetry(group, TelemetryCode("CPAU"), text, 0);
    online.SendTelemetry(group, TelemetryCode("SHTD"), YDBase::YDString(), 0);
}
