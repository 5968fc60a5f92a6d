#pragma once
// The systems that the application frame starts, ticks and stops, as it calls them: physics,
// facial animation and animation, audio, input, the interface, the online features and add-ins,
// the developer console. Each is implemented by its own subsystem and registered by the
// program's entry (AppServices.h); the base classes answer as a program without that system.

#include "base/app/services/ISoundObjects.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IGUISystem;
struct HttpRequest;
struct FieldError;

namespace Math
{
class Quaternion;
class Vector3f;
}
namespace GUI
{
struct DialogBoxDescription;
}
namespace Messages
{
class Message;
class MessageReceiver;
}

namespace Win32
{
struct WindowObject;
}
namespace Physics
{
class IPhysicsWorld;
class ConvexShapePrototype;
class MeshShapePrototype;
class ClothMeshPrototype;
}
namespace Animation
{
class AnimationTree;
}
namespace FacialAnimation
{
class FacialAnimationBlueprint;
}
namespace GraphicsStructures
{
class ObjectBlueprint;
}

namespace Ydrin
{
class ICommunityScreen;
class ILoginScreen;

class IPhysicsManager
{
public:
    virtual ~IPhysicsManager() = default;
    virtual bool Initialize(int32_t /*a*/, int32_t /*b*/) { return true; }
    virtual bool Shutdown() { return true; }
    // The point around which the physics of the frame is simulated most finely.
    virtual void SetFocusPosition(const Math::Vector3f& /*position*/) {}
    // The physics scene of the graphics front end's active scene: whether there is one, and its
    // pause flag.
    virtual bool HasActiveScene() const { return false; }
    virtual void SetActiveScenePaused(bool /*paused*/) {}
    // A new physics world, which the caller owns; null while no physics is installed (scenes then
    // run without physics).
    virtual Physics::IPhysicsWorld* CreateWorld() { return nullptr; }
    // The physics debug view: the main renderer then draws the frame's debug lines. Off without
    // physics.
    virtual bool IsDebugViewOn() const { return false; }
    // Reads a model's physics asset (the ".phy" resource of that name) into its blueprint: the
    // rigid bodies, shapes and joints of its nodes. Nothing is read while no physics is installed,
    // and a missing asset leaves the blueprint without physics.
    virtual void ReadModelPhysics(GraphicsStructures::ObjectBlueprint& /*blueprint*/,
                                  const YDBase::YDString& /*resourceName*/)
    {
    }
    // The same over a physics document already in memory (the one a model's XML form compiles
    // to); the bytes are only read during the call.
    virtual void ReadModelPhysicsFromMemory(GraphicsStructures::ObjectBlueprint& /*blueprint*/,
                                            const uint8_t* /*bytes*/, size_t /*size*/)
    {
    }
    // Cooking: each replaces `cooked` with the cooked mesh and answers true, or empties it and
    // answers false when the mesh is refused or nothing can cook (no physics installed). Callers
    // store the bytes only on true, so a half-written stream never reaches a reader.
    virtual bool CookConvexMesh(const Physics::ConvexShapePrototype& /*shape*/, std::vector<uint8_t>& cooked)
    {
        cooked.clear();
        return false;
    }
    virtual bool CookTriangleMesh(const Physics::MeshShapePrototype& /*shape*/, std::vector<uint8_t>& cooked)
    {
        cooked.clear();
        return false;
    }
    virtual bool CookClothMesh(const Physics::ClothMeshPrototype& /*cloth*/, std::vector<uint8_t>& cooked)
    {
        cooked.clear();
        return false;
    }
};

class IFacialAnimationManager
{
public:
    virtual ~IFacialAnimationManager() = default;
    virtual bool Initialize() { return true; }
    virtual bool Shutdown() { return true; }
    virtual void SetCapture(bool /*capture*/) {}
    // Lip-sync data already loaded by the caller (a ".fxe" resource's bytes), registered under the
    // voice-over name that will play it.
    virtual void AddAnimSet(const YDBase::YDString& /*name*/, const uint8_t* /*data*/, uint32_t /*size*/) {}
    // A set by voice-over name for one user: true when it is there. Each load that answered true
    // is given back with one unload.
    virtual bool LoadAnimationSet(const YDBase::YDString& /*name*/) { return false; }
    virtual void UnloadAnimationSet(const YDBase::YDString& /*name*/) {}
    // The face players' frame at that time; false when one could not run.
    virtual bool Update(double /*seconds*/) { return true; }
    // The face of that name (".fxa" optional), loaded with `load` when it is not yet; null
    // without facial animation or when the face does not load. Model loading asks for the faces
    // of its models here.
    virtual FacialAnimation::FacialAnimationBlueprint* LoadFaceBlueprint(const YDBase::YDString& /*name*/, bool /*load*/)
    {
        return nullptr;
    }
};

class IAnimationManager
{
public:
    virtual ~IAnimationManager() = default;
    // The real-time timer's total time, once a frame: the animation clock advances by the time
    // since the last call.
    virtual void SetTotalTime(double /*seconds*/) {}
    // The clock's last step in seconds: game time (0 while paused) or unpaused time.
    virtual double GetFrameDelta(bool /*game*/) const { return 0.0; }
    // The game world's pause and slow motion, as the game layer sets them.
    virtual void SetPaused(bool /*paused*/) {}
    virtual void SetTimeScale(double /*scale*/) {}
    // Drops what the unloaded module left behind.
    virtual void Flush() {}
    // The length in seconds of the named animation resource; -1 when there is no such animation.
    virtual float GetAnimationLength(const YDBase::YDString& /*animation*/) { return -1.0f; }
    // When the animation's event of that id happens, in seconds from its start, read from the
    // animation's event file; -1 when the file, its event list or the event is missing.
    virtual float GetAnimationEventTime(const YDBase::YDString& /*animation*/, int32_t /*eventId*/) { return -1.0f; }
    // The animation tree of that resource name (a layout asks for "<tree>.anb"), loaded when it
    // is not cached; null when none has the name. The handle keeps the tree alive while held.
    virtual std::shared_ptr<const Animation::AnimationTree> FindAnimationTree(
        const YDBase::YDString& /*name*/)
    {
        return nullptr;
    }
    // Whether the tree has finished loading and may be bound to an object.
    virtual bool IsAnimationTreeReady(const Animation::AnimationTree* /*tree*/) { return false; }
};

// The volume options as the audio director applies them to its categories.
struct AudioVolumeSettings
{
    bool effectsOff = false;
    bool dialogOff = false;
    bool musicOff = false;
    float effectsVolume = 0.0f;
    float dialogVolume = 0.0f;
    float musicVolume = 0.0f;
};

class IAudioDirector
{
public:
    virtual ~IAudioDirector() = default;
    virtual void SetVolumeSettings(const AudioVolumeSettings& /*settings*/) {}
    // False leaves the game without sound.
    virtual bool Initialize(bool /*stereo*/, Win32::WindowObject* /*window*/) { return false; }
    virtual void LoadEventProjects() {}
    virtual void SetMusicSystemDisabled(bool /*disabled*/) {}
    virtual void SetOcclusionEnabled(bool /*enabled*/) {}
    // Connects the movie player's sound output.
    virtual void ConnectMoviePlayer() {}
    virtual bool Shutdown() { return true; }

    // Sound events by name: no position, no flags, no owner.
    virtual void PlaySound(const YDBase::YDString& /*eventName*/) {}
    // Stops every playing instance of the event.
    virtual void StopSoundsByName(const YDBase::YDString& /*eventName*/) {}
    // Stops the event with its short fade-out; refused (false) off the audio thread and without
    // output.
    virtual bool StopEventFromAudioThread(const YDBase::YDString& /*eventName*/) { return false; }
    virtual void SetCategoryPaused(const YDBase::YDString& /*category*/, bool /*paused*/) {}
    // The listener: a position with an optional focus point (the director places the listener
    // between the focus and the camera), an orientation, then Apply.
    virtual void SetListenerPosition(const Math::Vector3f& /*position*/, const Math::Vector3f* /*focus*/) {}
    virtual void SetListenerOrientation(const Math::Quaternion& /*orientation*/) {}
    // Where the listener stands once placed between its focus point and the camera; false while
    // no listener was placed.
    virtual bool GetListenerPosition(Math::Vector3f& /*out*/) const { return false; }
    virtual void ApplyListener() {}
    // The director's frame, with the current game mode.
    virtual void Update(int32_t /*gameMode*/, float /*frameSeconds*/) {}
    // The level a creature's sound instances take while it is in stealth.
    virtual float GetStealthLevel() const { return 0.0f; }
    // The output's speaker mode ("RAW", "Mono", "Stereo", "Quad", "Surround", "5.1", "7.1",
    // "ProLogic" or "Other"); false without an output or when it names none.
    virtual bool GetSpeakerModeName(YDBase::YDString& /*name*/) const { return false; }

    // The music system's intensity, reached over the transition value.
    virtual void SetMusicIntensity(float /*intensity*/, float /*transition*/) {}
    // Applies the named reverb preset (empty: none) over the fade, in seconds; `parameter` is the
    // director's own value for the change.
    virtual void SetReverbPreset(const YDBase::YDString& /*name*/, float /*fadeSeconds*/, float /*parameter*/) {}
    // The music system moves to the state after the delay, in seconds.
    virtual void SetMusicState(int32_t /*state*/, float /*delaySeconds*/) {}
    // The player skipped the rest of a cutscene: the music controller leaves its cutscene music.
    virtual void NoteCutsceneSkipped() {}
    // The music theme ("project/group"); a temporary one gives way to the last other once silent.
    // False when refused (music off, empty name): the music then stops.
    virtual bool SetMusicTheme(const YDBase::YDString& /*name*/, bool /*temporary*/) { return false; }
    // The credits screen shows (credits music) and hides (back to the menu's).
    virtual void PlayCreditsMusic() {}
    virtual void PlayMenuMusic() {}
    // The pre-game list's choice of the credits' music; the end of the game reached.
    virtual void SetCreditsChoice(bool /*choice*/) {}
    virtual void SetEndOfGame(bool /*endOfGame*/) {}
    // A conversation ended: music on its way back to "main" goes there at once.
    virtual void ReturnMusicToMain() {}
    // The director's own state; 9 while its sounds are held (nothing may start then).
    static constexpr int32_t HeldState = 9;
    virtual int32_t GetState() const { return 0; }
    // A free-standing sound instance, which a sound object positions itself; null headless.
    virtual std::unique_ptr<ISoundInstance> CreateSoundInstance() { return nullptr; }
    // --- sounds of game objects ---
    // A sound event at a point of the world on behalf of the owner.
    virtual void PlaySound(const YDBase::YDString& /*eventName*/, const Math::Vector3f& /*position*/,
                           uint32_t /*flags*/, ObjectId /*owner*/)
    {
    }
    // Null while the director has no output.
    virtual std::unique_ptr<ISoundEmitter> CreateEmitter() { return nullptr; }
    virtual std::unique_ptr<ISoundInstance> CreateInstance(ISoundEmitter& /*emitter*/) { return nullptr; }
    // Takes over a started instance that nobody keeps and lets it play out. Without an output
    // nothing is heard, so it has played out at once.
    virtual void ReleaseWhenDone(std::unique_ptr<ISoundInstance> /*instance*/) {}
    // The sound names that an animation's sound event of the type plays, by its description.
    virtual void GetEventSounds(int32_t /*eventType*/, const SoundParameters& /*parameters*/,
                                const YDBase::YDString& /*eventText*/, std::vector<YDBase::YDString>& /*out*/)
    {
    }
    // The impact sound of a projectile's impact type on a surface material, at a point.
    virtual void PlayImpactSound(int32_t /*impactType*/, int32_t /*material*/, const Math::Vector3f& /*position*/) {}
    // Plays the sound on the emitter; `flags` are the PlaySoundOptions bits (ISoundObjects.h) with
    // every value at its default: 4 asks for the dialogue and cutscene rules, 8 makes it not occludable.
    virtual void PlayOnEmitter(ISoundEmitter& /*emitter*/, const YDBase::YDString& /*name*/, int32_t /*flags*/) {}
    // --- sound event groups, counted by their users ---
    // Loads the group (or counts one more user); false when it cannot be had.
    virtual bool LoadEventGroup(const YDBase::YDString& /*group*/) { return false; }
    // Drops one user; the last one (or `force`) unloads the group.
    virtual bool UnloadEventGroup(const YDBase::YDString& /*group*/, bool /*force*/) { return false; }
};

// The raw keyboard-and-mouse device, as the window procedure feeds it. The input manager reads the
// same device through YDInput::IRawInput (input/IRawInput.h).
class IRawInput
{
public:
    virtual ~IRawInput() = default;
    virtual void Step() {}
    // (-1, -1): no position (cursor locked or outside the window).
    virtual void SetMousePosition(int32_t /*x*/, int32_t /*y*/) {}
    virtual void GetMousePosition(int32_t& x, int32_t& y) const
    {
        x = 0;
        y = 0;
    }
    // flags 0x20000 for a press, 0x10000 for a release.
    virtual void KeyEvent(uint32_t /*virtualKey*/, uint32_t /*flags*/, uint32_t /*modifiers*/, char16_t /*character*/) {}
    virtual uint32_t GetModifierState() const { return 0; }
    virtual void TypedCharacter(char16_t /*character*/) {}
    virtual void SetFocusReturned() {}
    virtual void SetMouseInside(bool /*inside*/) {}
    // A press or release of key code 183 (PrintScreen) as if it came from the device.
    virtual void InjectPrintScreen(bool /*press*/) {}
};

class IInputSystem
{
public:
    virtual ~IInputSystem() = default;
    // The device set with its keyboard-and-mouse device (start-up step "Input").
    virtual bool CreateDevices() { return true; }
    // The input manager's frame (created on first use).
    virtual void Update() {}
    // Null until the devices exist.
    virtual IRawInput* GetRawInput() { return nullptr; }
    virtual void ActivateConsoleContext() {}
    virtual void RemoveConsoleContext() {}
    // Named input contexts that game state switches on and off (a creature's effects that take
    // the player's control away).
    virtual void AddInputContext(const YDBase::YDString& /*name*/) {}
    virtual void RemovePendingInputContext(const YDBase::YDString& /*name*/) {}

    // The key bindings file "KeyBindings.ini" in the options' settings folder (ending in "\").
    virtual void LoadKeyBindings(const YDBase::YDString& /*settingsFolder*/) {}
    virtual void SaveKeyBindings(const YDBase::YDString& /*settingsFolder*/) {}
    // Clears the bindings and makes the defaults for the keyboard layout of the locale.
    virtual void SetDefaultBindings(const YDBase::YDString& /*locale*/) {}
    // Binds the primary and secondary actions to the mouse buttons, swapped or not.
    virtual void SetPrimaryActionBindings(bool /*swapped*/) {}
    // Whether the numbered action is active in the current input context; never without input.
    virtual bool IsActionActive(int32_t /*action*/) { return false; }
    // The analog value of the numbered action (a stick's axis, -1 to 1); 0 without input.
    virtual float GetActionValue(int32_t /*action*/) { return 0.0f; }
    // How far the input bound to the numbered action moved this frame; 0 without input.
    virtual float GetActionDelta(int32_t /*action*/) { return 0.0f; }

    // --- the game modes' input ---
    // The named actions, the game modes' input contexts with their message bindings and the
    // bindings that depend on the keyboard layout, made once by the game-mode controller.
    virtual void RegisterGameInput() {}
    // The receiver of the messages that key bindings make (null: none).
    virtual void SetMessageReceiver(Messages::MessageReceiver* /*receiver*/) {}
    // Input contexts by slot (0: the running mode's own); clearing leaves a slot that holds
    // another context as it is.
    virtual void SetActiveContext(int32_t /*slot*/, const YDBase::YDString& /*name*/) {}
    virtual void ClearActiveContext(int32_t /*slot*/, const YDBase::YDString& /*name*/) {}
    // The screen point of an action (43: the cursor); (-1, -1) outside the window or without input.
    virtual void GetActionPoint(int32_t /*action*/, int32_t& x, int32_t& y)
    {
        x = -1;
        y = -1;
    }
    static constexpr int32_t CursorPositionAction = 43;
    // A raw input while a key binding is being changed.
    virtual void OnRawInput(uint32_t /*input*/) {}
};

// The interface kit and the game's GUI system.
class IGUIFramework
{
public:
    virtual ~IGUIFramework() = default;
    virtual void InstallAllocators() {}
    // The game's GUI system, owned by the game client once handed to it.
    virtual IGUISystem* CreateGUISystem() { return nullptr; }
    // The textures were read again: the interface renderer takes the new device textures of the
    // images it keeps.
    virtual void RefreshImageTextures() {}
};

class IAddInsManager
{
public:
    virtual ~IAddInsManager() = default;
    virtual void Update() {}
    virtual void Shutdown() {}
    virtual void SetTextureLevel(int32_t /*level*/) {}
    // "AddIns.xml" at that path: loaded (and its add-ins registered unless keepRegistration), or a
    // new default list when the file does not exist.
    virtual void LoadList(const YDBase::YDString& /*path*/, bool /*fileExists*/, bool /*keepRegistration*/) {}
    // Whether the name is the id of an enabled campaign add-in, and whether that one is of the
    // build kind (its folder lies below "BUILD_ADDINS:").
    virtual bool IsCampaignAddIn(const YDBase::YDString& /*name*/, bool& buildKind) const
    {
        buildKind = false;
        return false;
    }
    // The names of the enabled add-ins that extend the campaign.
    virtual std::vector<YDBase::YDString> GetCampaignExtensions(const YDBase::YDString& /*campaign*/) const { return {}; }
    // The campaign was mounted (true) or is being unmounted: the layers of the enabled add-ins
    // that extend it follow.
    virtual void OnCampaignMounted(const YDBase::YDString& /*campaign*/, bool /*mounted*/) {}

    // One installed add-in as the main menu's module list sees it.
    struct Listing
    {
        YDBase::YDString id;
        YDBase::YDString moduleName;
        // 2: a campaign of its own.
        int32_t type = 0;
        bool enabled = false;
        // The title in each language a save records, en-us first (empty when unknown).
        std::vector<YDBase::YDString> titles;
        // The player has looked at the add-in's details (kept in the player profile).
        bool detailsViewed = false;
    };
    // What a save needs that is not there: display names of the add-ins not installed, and
    // display names and ids (in the same order) of those installed but disabled.
    struct SaveComparison
    {
        std::vector<YDBase::YDString> missingNames;
        std::vector<YDBase::YDString> disabledNames;
        std::vector<YDBase::YDString> disabledIds;
    };
    struct SaveReference
    {
        YDBase::YDString id;
        YDBase::YDString name;
    };
    // The installed add-ins in the manager's order.
    virtual std::vector<Listing> ListAddIns() const { return {}; }
    virtual void CompareSaveAddIns(const std::vector<SaveReference>& /*needed*/, SaveComparison& /*out*/) const {}
    virtual bool IsAddInEnabled(const YDBase::YDString& /*id*/) const { return false; }
    // Whether the add-in requires others: the player is asked before it is switched.
    virtual bool HasPrerequisites(const YDBase::YDString& /*id*/) const { return false; }
    // The add-in's title in the player's language.
    virtual YDBase::YDString GetLocalizedTitle(const YDBase::YDString& /*id*/) const { return {}; }
    // Switches the add-in, with what it requires (enable) or what requires it (disable) when
    // asked. Unless deferred, the loaded module's resources are released and the layers follow at
    // once; the list file follows at MarkDirty.
    virtual void EnableAddIn(const YDBase::YDString& /*id*/, bool /*withPrerequisites*/, bool /*defer*/) {}
    virtual void DisableAddIn(const YDBase::YDString& /*id*/, bool /*withDependants*/, bool /*defer*/) {}
    // The list file is written at the next frame that can take its lock.
    virtual void MarkDirty() {}
    // Writes the add-in list, then makes the enabled set take effect.
    virtual void SaveList() {}
    virtual void ApplyList() {}
    // The player profile's record of the add-ins whose details the player has looked at.
    virtual void SetDetailsViewed(const YDBase::YDString& /*id*/, bool /*viewed*/) {}
};

// The online features' view of the installed add-ins, the list the add-in content screen shows
// and addresses by position.
class IContentManager
{
public:
    virtual ~IContentManager() = default;
    struct InstalledContent
    {
        // The id the add-ins manager knows the add-in by.
        YDBase::YDString addInId;
        YDBase::YDString name;
    };
    // The entry at that position of the installed list; null past its end. The entry lives until
    // the next Refresh.
    virtual const InstalledContent* GetInstalledContent(uint32_t /*index*/) const { return nullptr; }
    // Takes the installed list from the add-ins manager again; rebuildOffers also rebuilds the
    // offer list, updateOffers has the offers update their entries.
    virtual void Refresh(bool /*updateOffers*/, bool /*rebuildOffers*/) {}
    // The add-ins' status changed: the count the movie watches grows by one.
    virtual void MarkStatusDirty() {}
    // The link to the download manager went or came anew: the downloading list is emptied and its
    // watchers and the progress display told.
    virtual void ClearDownloadingContent() {}
};

class IOnlineFeatures
{
public:
    virtual ~IOnlineFeatures() = default;
    virtual void Update() {}
    // Failure is only logged by the caller.
    virtual bool Start(const YDBase::YDString& /*locale*/) { return true; }
    virtual bool SaveProfile() { return false; }
    virtual void Shutdown() {}
    virtual bool IsAddInRestartPending() const { return false; }
    // The add-ins the add-ins manager lists as installed, and the content offers the online
    // features hold.
    virtual int32_t GetInstalledAddInCount() const { return 0; }
    virtual int32_t GetOfferCount() const { return 0; }
    virtual void SetAddInRestartPending(bool /*pending*/) {}
    // The download manager fetches the list of content on offer (once per run).
    virtual void RequestOfferQuery() {}
    // No content install waits or runs.
    virtual bool IsContentInstallIdle() const { return true; }
    virtual void HandleContentInstallerComplete(const YDBase::YDString& /*addInId*/, int32_t /*result*/) {}
    // Takes the online settings from the live options again and checks the login.
    virtual void UpdateSettings() {}
    // One telemetry record; group and id are four-character codes read from the most
    // significant byte down. Sent only while online telemetry is enabled.
    virtual void SendTelemetry(uint32_t /*group*/, uint32_t /*id*/, const YDBase::YDString& /*text*/, int32_t /*count*/) {}
    // The achievements kept without an account are read again: the rule tables they come from
    // may have changed with the add-ins.
    virtual void InitializeOfflineAchievements() {}
    // The account's login token while logged in, else empty; it never reaches the log.
    virtual YDBase::YDString GetAuthToken() const { return {}; }
    // Whether the host is one of the game's own web hosts (the URL table of "URLs.ini"), the only
    // hosts a web page may carry the login token to.
    virtual bool IsAccountWebHost(const YDBase::YDString& /*host*/) const { return false; }
    // Opens the address in the user's browser; true when it was opened.
    virtual bool OpenWebPage(const YDBase::YDString& /*address*/) { return false; }
    // The online service's code for the options' "Locale" ("en_US" for any the service does not
    // know); the frame starts the online features with it.
    virtual YDBase::YDString GetServiceLocale() const { return YDBase::YDString(u"en_US"); }

    // Achievements by name or by id (the row id of the achievement table). An unlock answers
    // true when the achievement is unlocked now, also when it already was.
    virtual bool UnlockAchievement(const YDBase::YDString& /*name*/) { return false; }
    virtual bool UnlockAchievementById(int32_t /*id*/) { return false; }
    virtual bool HasAchievement(const YDBase::YDString& /*name*/) const { return false; }
    virtual bool HasAchievementById(int32_t /*index*/) const { return false; }
    // Adds to the achievement's progress; true only when this call unlocked it.
    virtual bool IncrementAchievementCount(int32_t /*index*/, int32_t /*amount*/) { return false; }
    // Statistics: a new value for the named stat (its update type and period bits), and a request
    // for its current one in a period (the answer stays with the online service). True when the
    // request went out.
    virtual bool UpdateStat(const YDBase::YDString& /*stat*/, int32_t /*updateType*/, int32_t /*periodTypes*/,
                            float /*value*/, const YDBase::YDString& /*text*/)
    {
        return false;
    }
    virtual bool RequestStat(const YDBase::YDString& /*stat*/, int32_t /*periodId*/) { return false; }
    // One file upload to the player's remote store: 1 queued, 0 refused (the same file is already
    // queued), -1 when uploads cannot be taken. Callable from any thread; the request (and its
    // body) is dropped in every case.
    virtual int32_t QueueLockerUpload(HttpRequest request);

    // The login screen's operations (base/app/services/OnlineLogin.h). Without online features
    // they answer as offline: nothing connects, nothing is stored, and no error has a text.
    virtual void SetLoginScreen(ILoginScreen* /*screen*/) {}
    // The account and password the next Login sends; the password is held no longer than needed.
    virtual void SetLoginCredentials(const YDBase::YDString& /*account*/, const YDBase::YDString& /*password*/) {}
    virtual void TryConnect() {}
    virtual void GoOnline() {}
    virtual void Login() {}
    virtual void Logout() {}
    virtual void LogoutAndReconnect() {}
    virtual void Disconnect() {}
    // Keeps the "connecting" screen up; false takes it down.
    virtual void SetHoldConnectingScreen(bool /*hold*/) {}
    // Forgets the saved login, unless a connection attempt is under way.
    virtual void ClearLoginToken() {}
    // The player's text for a service error; code 21 reads its count field errors.
    virtual YDBase::YDString GetErrorText(int32_t /*code*/, int32_t /*count*/, const FieldError* /*fields*/)
    {
        return {};
    }
    // The account name of the last login, or the one handed over for the next.
    virtual YDBase::YDString GetAccountName() const { return {}; }
    // A login has succeeded in this process.
    virtual bool HasLoggedIn() const { return false; }
    virtual bool IsHoldingConnectingScreen() const { return false; }
    // The server-status query found the service closed while not connected: the login screen
    // is not shown then, a dialog says so in its place.
    virtual bool IsServerClosed() const { return false; }
    // The login screens (39, 51, 53) to show once the game mode lets them appear.
    virtual void QueueScreen(int32_t /*screenId*/) {}
    // After a logout: the add-ins' offers are fetched again, and the main menu refreshes at the
    // next update.
    virtual void RefreshContentAfterLogout() {}
    // Account creation: the country list is asked for, the terms for the chosen country, their
    // acceptance, and the account itself. Offline, none of them is sent.
    virtual void RequestAccountCreationData() {}
    // Logs out so that the next connection starts the account creation again.
    virtual void LogoutForAccountCreation() {}
    // Set when a country list arrived for a new account, cleared by the login.
    virtual bool IsAccountCreationPending() const { return false; }
    virtual void SetAccountCountry(const YDBase::YDString& /*isoCode*/) {}
    // The terms of service on their own, for the player to read (and kept in "TOS.txt").
    virtual void RequestTermsOfService() {}
    virtual void AcceptTermsOfService(bool /*accepted*/) {}
    // Sent to the service with the first login after the account is made.
    virtual void SetContactOptIn(bool /*optIn*/) {}
    struct NewAccount
    {
        YDBase::YDString email;
        YDBase::YDString password;
        int32_t month = 0;
        int32_t day = 0;
        int32_t year = 0;
        YDBase::YDString country;
        YDBase::YDString language;
        bool contact = false;
        int32_t reserved = 0;
    };
    virtual void CreateAccount(const NewAccount& /*account*/) {}
    // What the community screen lists of one record of the achievement table.
    struct AchievementEntry
    {
        // Its index in the table; -1 for the empty record.
        int32_t id = -1;
        int32_t points = 0;
        YDBase::YDString title;
        YDBase::YDString description;
        YDBase::YDString requirement;
        YDBase::YDString howToUnlock;
        YDBase::YDString icon;
        // Already formatted for the player.
        YDBase::YDString unlockedDate;
        bool unlocked = false;
        bool online = false;
        // Unlocked and not yet seen.
        bool isNew = false;
        bool secret = false;
        // The record's set is "default"; records of other sets are not the player's list.
        bool defaultSet = false;
        // -1 takes the record out of the list.
        int32_t disabled = 0;
        // The progress towards an achievement unlocked by counting.
        int32_t count = 0;
    };
    // The achievement table in table order, and one record of it (the empty record for an id the
    // table does not hold).
    virtual std::vector<AchievementEntry> GetAchievementEntries() const { return {}; }
    virtual AchievementEntry GetAchievementEntry(int32_t /*id*/) const { return {}; }
    // The record reads as seen from now on.
    virtual void ClearAchievementNew(int32_t /*id*/) {}
    virtual bool IsAccountLoggedIn() const { return false; }
    virtual bool IsServiceConnected() const { return false; }
    // The player's remote file store: false when there is no client for it.
    virtual bool GetLockerFileCounts(int32_t& /*stored*/, int32_t& /*maximum*/) const { return false; }
};

// The online framework's idle step.
class IServiceHub
{
public:
    virtual ~IServiceHub() = default;
    virtual void Idle() {}
};

class IConsole
{
public:
    virtual ~IConsole() = default;
    // Creates the developer console (start-up step "Console").
    virtual bool Create() { return true; }
    virtual void ExecuteFile(const YDBase::YDString& /*name*/) {}
    virtual void StepHistory(bool /*back*/) {}
    virtual void OnChar(char16_t /*character*/) {}
    virtual void SetHidden(bool /*hidden*/) {}
};
}

// The fog texture of the area-map screen (screen 15), which the minimap redraws: one brush stamp
// per explored cell, at points from -1 to 1 across the texture.
class IAreaMapFog
{
public:
    virtual ~IAreaMapFog() = default;
    virtual void SetStampSize(float size) = 0;
    // Unless an update is open, the fog texture becomes the render target; cleared to transparent
    // black when asked.
    virtual void BeginFogUpdate(bool clear) = 0;
    // Only inside an open update.
    virtual void StampFog(float x, float y) = 0;
    virtual void EndFogUpdate() = 0;
};

// The interface of every GUI system (the game's is GUI::QuellmoorGUISystem over GUI::GUISystem).
// Every default answers as a program without an interface: nothing happens, false, 0 or null, and
// no screen id (-1). Some operations keep the names they were first called by: `HasScreen`,
// `ShowScreen` and `HideScreen` (no result), `CloseAllScreens` (the screen stack's pop-all),
// `IsScreenShown`, `PlaySound(row, column)` and `PlayInterfaceSound(name, category)` (both the
// interface sound of a category and name), `SetCursor`.
class IGUISystem
{
public:
    virtual ~IGUISystem() = default;
    // Start-up step "GUI": the interface in the language of the options' "Locale"; false ends
    // start-up. The bare interface has nothing to start.
    virtual bool Initialise(const YDBase::YDString& /*language*/) { return false; }
    // Start-up step "GUISounds"; the bare interface cannot.
    virtual bool InitialiseSounds() { return false; }
    virtual bool Shutdown() { return false; }
    virtual void SetShowRawFormattingTags(bool /*show*/) {}
    // Off: nothing of the interface updates, draws or takes input (movie capture), though the
    // posted messages are still delivered.
    virtual void SetEnabled(bool /*enabled*/) {}
    virtual bool IsEnabled() const { return false; }
    // The front end's vignette over the world view, on from the system's construction.
    virtual bool IsVignetteEnabled() const { return false; }
    virtual void SetVignetteEnabled(bool /*enabled*/) {}
    // Every loaded movie lays itself out again (after a viewport change).
    virtual void UpdateAllLayouts() {}
    virtual void ShowDialog(int32_t /*dialogId*/) {}

    // The interface's frame (real and world time; loading while the loading screen runs it): the
    // movies advance, the posted messages are delivered, then the changed token texts go out.
    virtual void Update(float /*realSeconds*/, float /*worldSeconds*/, bool /*loading*/) {}
    virtual void PreloadScreens() {}
    virtual void ReleasePreloadedScreens() {}
    // The id of the first screen whose movie name is exactly the name; -1 when none.
    virtual int32_t GetScreenId(const YDBase::YDString& /*name*/) const { return -1; }
    virtual bool CloseScreen(int32_t /*screenId*/) { return false; }
    // What screens ask of their owner for their movie, by movie name.
    virtual void ShowScreenMovie(const YDBase::YDString& /*name*/) {}
    virtual void HideScreenMovie(const YDBase::YDString& /*name*/) {}
    virtual void CloseScreenMovie(const YDBase::YDString& /*name*/) {}
    virtual void PlayScreenMovieOutro(const YDBase::YDString& /*name*/) {}
    // A preloaded screen keeps its movie definition loaded while its movie is not shown.
    virtual void PreloadScreen(int32_t /*screenId*/) {}
    virtual void UnpreloadScreen(int32_t /*screenId*/) {}
    virtual void CallScreenFunction(int32_t /*screenId*/, const YDBase::YDString& /*path*/,
                                    const YDBase::YDString& /*text*/)
    {
    }
    virtual void DisplayStatusMessage(const YDBase::YDString& /*text*/, uint32_t /*colour*/) {}
    // The book back (screen 59) behind the book-style panels.
    virtual void SetBookBackShown(bool /*shown*/) {}
    virtual bool IsBookBackShown() const { return false; }
    // The credits text (a ".cre" resource) the credits screen (62) reads when it next shows.
    virtual void SetCreditsFileName(const YDBase::YDString& /*name*/) {}
    virtual void ShowMainInterface() {}
    virtual void HideMainInterface() {}
    virtual void CloseMainInterface() {}
    virtual void RefreshMainInterface() {}
    // The cursor the interface wants when nobody asks for another ("standard" at first).
    virtual void SetInterfaceCursor(const YDBase::YDString& /*name*/) {}
    virtual bool ShowAchievementUnlocked(const YDBase::YDString& /*title*/, const YDBase::YDString& /*text*/,
                                         const YDBase::YDString& /*icon*/, float /*seconds*/)
    {
        return false;
    }
    // A sound event by its own name, with no position and no owner.
    virtual void PlaySoundEvent(const YDBase::YDString& /*name*/) {}
    // Screens by id (30 the popup layer, 45 the tooltips, 23 the tactics screen).
    virtual bool HasScreen(int32_t /*screenId*/) const { return false; }
    virtual void ShowScreen(int32_t /*screenId*/) {}
    virtual void HideScreen(int32_t /*screenId*/) {}
    // Closes every screen on the interface's stack.
    virtual void CloseAllScreens() {}
    virtual int32_t GetScreenShowCount(int32_t /*screenId*/) const { return 0; }
    // Calls a method of the screen's movie by name, without arguments.
    virtual void InvokeScreenMethod(int32_t /*screenId*/, const YDBase::YDString& /*method*/) {}
    // Offers a message to the GUI system's handlers; true when one handled it.
    virtual bool OfferMessage(const Messages::Message& /*message*/) { return false; }
    // A dialog box with one OK button; false while another dialog is open.
    virtual bool ShowDialogBox(const YDBase::YDString& /*text*/) { return false; }
    // The one dialog flow: false when refused (a box in flight, no first label).
    virtual bool ShowDialogBox(const GUI::DialogBoxDescription& /*description*/) { return false; }
    // The screen stack of the in-game panels (pushing shows, popping hides the top).
    virtual void PushScreen(int32_t /*screenId*/) {}
    virtual void PopScreen() {}
    // Takes the screen off the stack wherever it stands (hiding it when it was on top).
    virtual void RemoveScreenFromStack(int32_t /*screenId*/) {}
    // The character the character screens show: the pending one, else the player's creature.
    virtual void SelectDefaultCharacter() {}
    virtual void SetSelectedCharacter(uint32_t /*objectId*/) {}
    virtual uint32_t GetSelectedCharacter() const { return 0xFFFFFFFFu; }
    // The in-game screens go back to their state before a module (module unload).
    virtual void ResetInGameScreens() {}
    // The interface sound of a row of the GUI sound table, from the named column.
    virtual void PlaySound(int32_t /*row*/, const YDBase::YDString& /*column*/) {}
    // Sets a boolean attribute of the screen; false when there is no such screen.
    virtual bool SetScreenFlag(int32_t /*screenId*/, const YDBase::YDString& /*attribute*/, bool /*value*/) { return false; }
    // Sets a text attribute of the screen; false when there is no such screen or text.
    virtual bool SetScreenText(int32_t /*screenId*/, const YDBase::YDString& /*attribute*/,
                               const YDBase::YDString& /*text*/)
    {
        return false;
    }
    // A boolean flag of the screen; the fallback when there is no such screen or flag.
    virtual bool GetScreenFlag(int32_t /*screenId*/, const YDBase::YDString& /*attribute*/, bool fallback) const
    {
        return fallback;
    }
    virtual bool IsScreenShown(int32_t /*screenId*/) const { return false; }
    // The login screen (screen 39) when it is this system's, for the online features' answers.
    virtual Ydrin::ILoginScreen* GetLoginScreen() const { return nullptr; }
    // The community screen (screen 56) once it exists, for the locker's progress and quota.
    virtual Ydrin::ICommunityScreen* GetCommunityScreen() const { return nullptr; }
    // A dialog of the game layer was answered: the dialog box closes.
    virtual void OnDialogBoxClosed() {}
    // Loads the character generator's data ahead of its screens, and lets it go when the
    // generator's mode ends.
    virtual void PreloadCharGen() {}
    virtual void ReleasePreloadedCreatures() {}
    // An entry of the party's alert list (ignored while the game is loading).
    virtual void AddAlert(const YDBase::YDString& /*text*/, const YDBase::YDString& /*second*/, int32_t /*kind*/) {}
    // Development aids that call the interface-script helpers of a loaded movie (by name); a movie
    // that is not loaded does nothing and is not on stage.
    virtual void PrintMovieHierarchy(const YDBase::YDString& /*movie*/) {}
    virtual bool IsMovieOnStage(const YDBase::YDString& /*movie*/, const YDBase::YDString& /*target*/) { return false; }
    virtual void CallFunctionOnMovie(const YDBase::YDString& /*movie*/, const YDBase::YDString& /*a*/,
                                     const YDBase::YDString& /*b*/)
    {
    }

    // --- the game modes' interface ---
    // The heads-up screens follow the game mode that was entered.
    virtual void RefreshHeadsUpScreens(int32_t /*gameMode*/) {}
    // The mouse cursor by name; empty selects the interface's own ("standard" unless changed).
    virtual void SetCursor(const YDBase::YDString& /*name*/) {}
    // Whether the interface has the mouse: a movie lies under the cursor or holds it.
    virtual bool IsCursorOverInterface() const { return false; }
    // The selection-box overlay of drag selection (screen pixels); without one no box shows.
    virtual bool HasSelectionBox() const { return false; }
    virtual void ShowSelectionBox(int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/) {}
    virtual void HideSelectionBox() {}
    // A line on the developer console with its two display values.
    virtual void PrintToConsole(const YDBase::YDString& /*text*/, int32_t /*first*/, int32_t /*second*/) {}
    // The party bar shows which character the player controls.
    virtual void ShowControlledCharacter() {}
    // Shows a dialog box that waits to be shown, if any.
    virtual void ShowPendingDialogBox() {}
    // The hide-all switch of the floating texts over objects.
    virtual void SetFloatiesHidden(bool /*hidden*/) {}
    // The creatures the minimap (42) or the area map (15) shows, the player's creature last.
    virtual void UpdateMapCreatures(int32_t /*screenId*/, const std::vector<ObjectId>& /*creatures*/,
                                    float /*seconds*/)
    {
    }
    // An interface sound by name and category.
    virtual void PlayInterfaceSound(const YDBase::YDString& /*name*/, int32_t /*category*/) {}

    // --- what the story models reach ---
    // The area-map screen's fog; null while there is no such screen.
    virtual IAreaMapFog* GetAreaMapFog() { return nullptr; }
    // Every interface element that a lesson highlighted loses its highlight.
    virtual void ClearHighlights() {}
};
