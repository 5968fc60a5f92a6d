#pragma once
// The game-mode controller as the game layer drives it. The controller itself lives above the
// game layer (gamemodes/) and is made through the game layer's factories (GameLayerServices.h).

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

class GameModeData;
class GameModeLoadingData;
class TakeScreenshotMessage;
struct ModuleEntryPoint;

// The game modes by number.
namespace GameModeNumber
{
inline constexpr int32_t None = -1;
inline constexpr int32_t Explore = 0;
inline constexpr int32_t Combat = 1;
inline constexpr int32_t Dead = 2;
inline constexpr int32_t GUI = 3;
inline constexpr int32_t Dialog = 4;
inline constexpr int32_t Cutscene = 5;
inline constexpr int32_t FlyCam = 6;
inline constexpr int32_t Fixed = 7;
inline constexpr int32_t Pregame = 8;
inline constexpr int32_t Loading = 9;
inline constexpr int32_t Movie = 10;
inline constexpr int32_t CharGen = 11;
inline constexpr int32_t PartyPicker = 12;
inline constexpr int32_t Count = 13;
}

// The pose of the game's camera rig, as the game layer hands it on to the renderer and the audio.
struct CameraPose
{
    Math::Vector3f position;
    Math::Quaternion orientation;
    float fieldOfViewDegrees = 60.0f;
    // The first two are angles (degrees / 50) that tilt the view.
    float offsets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool hasFadeFlag = false;
    float fadeValue = 0.0f;
};

class IGameModeController
{
public:
    virtual ~IGameModeController() = default;

    // Registers the game messages, creates the modes, its handlers and its token root, and asks
    // for the start mode.
    virtual void Initialize(int32_t startMode) = 0;
    virtual void Update(float frameSeconds) = 0;
    // Queues a switch; the controller owns the payload (null for none).
    virtual void SetGameMode(int32_t mode, int32_t value, GameModeData* data) = 0;
    virtual int32_t GetCurrentGameMode() const = 0;
    // Whether switches wait for the next update.
    virtual bool HasPendingSwitch() const = 0;
    // Whether a switch to that mode waits among them.
    virtual bool HasPendingSwitchTo(int32_t /*mode*/) const { return false; }
    // The kind of the loading mode's current work (0 without one, or once it has ended); -1 when
    // there is no loading mode.
    virtual int32_t GetLoadingOperationKind() const { return -1; }
    // Whether creatures refresh what they perceive while the current mode runs; modes that have
    // no answer of their own let them.
    virtual bool AllowsPerception() const { return true; }
    // Whether party members off the screen get an indicator at its edge in combat (others always
    // do): the running mode's answer.
    virtual bool ShowsPartyOffscreenIndicators() const { return false; }
    // Tells the current mode that the game paused or resumed.
    virtual void NotifyPauseChanged(bool paused) = 0;
    // The camera rig's pose of this frame; null while no mode runs.
    virtual const CameraPose* GetActiveCamera() const = 0;
    // Shakes the current mode's camera for the seconds with the four strengths (the first two
    // tilt the view); nothing while no mode runs.
    virtual void ShakeCamera(float /*seconds*/, float /*a*/, float /*b*/, float /*c*/, float /*d*/) {}
    // The camera's list of objects kept in view (deathblows, effects that follow the camera).
    virtual void AddCameraKeptInView(uint32_t /*objectId*/) {}
    virtual void RemoveCameraKeptInView(uint32_t /*objectId*/) {}
    // The player's creature walks on its own: the camera eases after it for the seconds unless it
    // already eases or the combat mode runs. A negative value ends the ease (the walk was refused).
    virtual void RequestCameraFollowEase(float /*seconds*/) {}
    // The scene fade's level (0 black .. 1 clear) of this frame, and whether a fade was started
    // since the area last handed it to its scene (which clears the flag).
    virtual float GetSceneFadeLevel() const { return 1.0f; }
    virtual bool HasSceneFadeChanged() const { return false; }
    virtual void ClearSceneFadeChanged() {}
    // The loading mode: whether its work is done (true when it has none), and its payload.
    virtual bool IsLoadingFinished() const = 0;
    // The error code that ended the loading mode's last work, 0 when it succeeded or there is none.
    virtual int32_t GetLoadingErrorCode() const { return 0; }
    virtual GameModeLoadingData* GetLoadingData() const = 0;
    // Whether the object takes part in the running conversation or cutscene.
    virtual bool IsObjectInScene(ObjectId /*objectId*/) const { return false; }
    // Whether the point, projected through the current camera, lies inside the view; false
    // without a camera.
    virtual bool IsOnScreen(const Math::Vector3f& /*point*/) const { return false; }
    // Switches to no mode (-1) at once.
    virtual void LeaveCurrentMode() = 0;
    // Whether the running mode keeps a mode asked for (a save) from starting until it ends by
    // itself: a conversation or a cutscene. Base modes, the loading mode and overlays that yield
    // to a queued mode hold nothing back.
    virtual bool HoldsQueuedModes() const { return false; }
    // Leaves such a mode at once for the mode asked for next (the program quits and its save must
    // not wait for a conversation that may never end).
    virtual void LeaveHeldMode() {}
    // Reports each mode's play time to the online telemetry and starts the counts again.
    virtual void SendPlayTimeTelemetry() {}
    // The mode left by the last switch (-1 when none).
    virtual int32_t GetPreviousGameMode() const { return GameModeNumber::None; }
    // Leaves the running mode and drops every request (the game shuts down).
    virtual void ExitAllModes() {}
    // Unregisters the token root and deletes the modes.
    virtual void Shutdown() = 0;
    // Takes the screenshot the message describes and files it.
    virtual bool HandleMessage(const TakeScreenshotMessage& /*message*/) { return false; }

    // --- the explore camera ---
    // The distance in the ground plane from the point to the explore camera's focus; 0 without it
    // (path agents plan big creatures far from it with less detail).
    virtual float DistanceFromCameraPivot(const Math::Vector3f& /*point*/) const { return 0.0f; }
    // The explore camera follows the player's creature and settles behind it at once, with the
    // rig (an area that has just placed the player).
    virtual void SettleCamera() {}
    // A finished training lets the current menu mode (GUI, character generation) or the party
    // picker resume the game when it is left, as if the game had not been paused on entering it.
    virtual void ForgetPausedOnEntry() {}

    // --- the running load, as the area being loaded asks for it ---
    // Where the loading mode places the party (null while no load runs, or when the module's own
    // entry holds).
    virtual const ModuleEntryPoint* GetLoadingEntry() const { return nullptr; }
    // The running load restores a save (objects come from their saved lists, not the area's own).
    virtual bool IsLoadingFromSave() const { return false; }
};
