#pragma once
// GameCamera: the one camera rig of the game world. The game-mode controller owns it, resets it on
// every mode switch and lends it to every mode and camera controller. They never place the camera
// themselves: they start, retarget and stop behaviours on it (eased moves and turns, an orbit, a
// look-at, a cutscene camera path, an eased change of field of view). Once a frame the running
// mode's camera step updates it: the behaviours advance in fixed sub-steps so that the orbit's
// springs behave the same at any frame rate, collision keeps the camera out of walls, objects too
// close to the lens fade, and the shake runs. The game layer then copies its pose into the scene
// camera.
//
// World up is +Z. A spherical offset (r, a, b) is (r cos a sin b, r sin a sin b, r cos b): yaw is
// the azimuth from +X toward +Y, pitch the polar angle from +Z, in radians.
//
// Update thread only; the behaviour pool alone takes a lock of its own.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/threads/Mutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct CameraPose;
class CameraControllerBase;

namespace Client
{
class IWorldQuery;
}

// The behaviour kinds and the channels they run on.
namespace CameraBehaviourKind
{
inline constexpr int32_t MoveTo = 0;
inline constexpr int32_t RotateTo = 1;
inline constexpr int32_t Orbit = 2;
inline constexpr int32_t LookAt = 3;
inline constexpr int32_t CutscenePath = 4;
inline constexpr int32_t FovTo = 5;
}

// One running behaviour. The fields are shared by the kinds; what each means per kind is noted.
struct CameraBehaviour
{
    int32_t kind = 0;
    int32_t channel = 0;
    // MoveTo: end point; Orbit, LookAt: target offset.
    Math::Vector3f vectorA{0.0f, 0.0f, 0.0f};
    // MoveTo: start point; LookAt: fixed point.
    Math::Vector3f vectorB{0.0f, 0.0f, 0.0f};
    // Orbit: the distance at zoom 0, the yaw given at the start, the orbit pitch.
    float zoom0Distance = 0.0f;
    float recordYaw = 0.0f;
    float recordPitch = 0.0f;
    // Orbit: the distance and the pitch at zoom 1 (the middle value is unused).
    float zoom1Distance = 0.0f;
    float unused = 0.0f;
    float zoom1Pitch = 0.0f;
    // Orbit: the point orbited when no object is followed.
    Math::Vector3f fixedTarget{0.0f, 0.0f, 0.0f};
    // RotateTo.
    Math::Quaternion orientationEnd;
    Math::Quaternion orientationStart;
    // MoveTo, FovTo: progress; RotateTo: rate; Orbit: yaw velocity.
    float value1 = 0.0f;
    // MoveTo, FovTo: duration (s); RotateTo: angle (degrees); Orbit: pitch velocity.
    float value2 = 0.0f;
    // RotateTo: progress; Orbit: target zoom; FovTo: start field of view.
    float value3 = 0.0f;
    // Orbit: zoom speed; FovTo: end field of view.
    float value4 = 0.0f;
    // MoveTo, FovTo: easing; RotateTo: by-duration flag; Orbit, LookAt: followed object id.
    int32_t mode = 0;
};

// Behaviour records carved from blocks, so that starting behaviours every frame allocates nothing
// once the pool is large enough. The records in use are the first `inUse` entries of the table.
class CameraBehaviourPool
{
public:
    explicit CameraBehaviourPool(int32_t initialRecords);
    CameraBehaviourPool(const CameraBehaviourPool&) = delete;
    CameraBehaviourPool& operator=(const CameraBehaviourPool&) = delete;

    // A cleared record; when all are in use a block as large as the current total is added.
    CameraBehaviour* Acquire();
    // A record that is not in use (never acquired, or already released) changes nothing: counting
    // it down would hand a record in use out a second time.
    void Release(CameraBehaviour* record);

    int32_t GetTotal() const;
    int32_t GetInUse() const;
    // How many blocks were ever allocated (the first one included).
    int32_t GetBlockAllocations() const;

private:
    void Grow(int32_t records);

    mutable Multithreading::Mutex m_lock;
    std::vector<CameraBehaviour*> m_records;
    std::vector<std::unique_ptr<CameraBehaviour[]>> m_blocks;
    int32_t m_inUse = 0;
};

// A cutscene's camera as the rig reads it while a cutscene path runs.
class ICutsceneCamera
{
public:
    static constexpr int32_t StatePlaying = 3;
    virtual ~ICutsceneCamera() = default;
    virtual int32_t GetState() const = 0;
    virtual void GetPlacement(Math::Vector3f& position, Math::Quaternion& orientation, float& fovDegrees) const = 0;
};

struct CameraShake
{
    float xFrequency = 0.0f;
    float yFrequency = 0.0f;
    float xAmplitude = 0.0f;
    float yAmplitude = 0.0f;
    float elapsed = 0.0f;
    float duration = 0.0f;
    Math::Vector3f offset{0.0f, 0.0f, 0.0f};
};

class GameCamera
{
public:
    static constexpr float MaxFrameSeconds = 0.15f;
    static constexpr float SubStepSeconds = 0.015f;
    static constexpr float SpringGain = 60.0f;
    static constexpr float SpringDamping = 20.0f;
    static constexpr float ZoomAcceleration = 20.0f;
    static constexpr float MaxZoomSpeed = 2.0f;
    static constexpr float CollisionRadius = 0.25f;
    static constexpr uint32_t CollisionGroups = 0x1024;
    // The fading gather tests the camera sphere group.
    static constexpr uint32_t FadeGroups = 0x2;
    static constexpr float WideFreeRadius = 2.5f;
    static constexpr float PullInSpeed = 15.0f;
    static constexpr float MaxReleaseSpeed = 15.0f;
    // Collision mode 2 lets go of walls quickly; the others ease back out.
    static constexpr float ReleaseAcceleration = 10.0f;
    static constexpr float FastReleaseAcceleration = 300.0f;
    static constexpr float NearLensOpacity = 0.05f;
    static constexpr float FadeRate = 5.0f;
    static constexpr float Tiny = 1e-6f;
    static constexpr int32_t InitialRecords = 32;

    GameCamera();
    ~GameCamera();
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    // Every behaviour stops; the rotation inputs, zoom and distance go back to zero. The pose
    // stays where it is, so a switch does not make the view jump.
    void Reset();
    // One frame: the behaviours in sub-steps, collision, fading, release of the pull-in, shake.
    void Update(float frameSeconds);
    // The pose the game layer hands to the scene camera and the audio listener.
    void FillPose(CameraPose& pose) const;

    // --- behaviour list -------------------------------------------------------------------------
    // The new record's index in the list. A record already first on the channel is replaced when
    // the two kinds' conflict masks overlap, else the new one goes in ahead of it.
    int32_t AddBehaviour(int32_t kind, int32_t channel);
    void RemoveBehaviours(int32_t kind, int32_t channel);
    CameraBehaviour* FindBehaviour(int32_t kind, int32_t channel) const;
    bool HasBehaviour(int32_t kind, int32_t channel) const { return FindBehaviour(kind, channel) != nullptr; }
    void ClearBehaviours();
    const std::vector<CameraBehaviour*>& GetBehaviours() const { return m_behaviours; }
    const CameraBehaviourPool& GetPool() const { return m_pool; }

    // --- behaviours ---------------------------------------------------------------------------
    // Duration 0, or a point within 1e-6, moves at once and adds nothing.
    void MoveTo(const Math::Vector3f& point, float duration, int32_t easing);
    bool SetMoveTarget(const Math::Vector3f& point);
    // The rate is a duration (s) when `byDuration`, else degrees per second; 0 turns at once.
    void RotateTo(const Math::Quaternion& target, float rate, bool byDuration);
    // Id -1 without a fixed target removes the orbit.
    void StartOrbit(ObjectId object, const Math::Vector3f& offset, float zoom1Distance, float zoom0Distance,
                    float zoom1Pitch, const Math::Vector3f* fixedTarget = nullptr);
    bool SetOrbitParameters(const Math::Vector3f& offset, float zoom1Distance, float zoom0Distance, float zoom1Pitch,
                            const Math::Vector3f* fixedTarget = nullptr);
    void StartLookAt(ObjectId object, const Math::Vector3f& offset, const Math::Vector3f* fixedPoint = nullptr);
    bool SetLookAtTarget(const Math::Vector3f& offset, const Math::Vector3f* fixedPoint = nullptr);
    // The camera is not owned; collision stops while the path runs.
    void StartCutscenePath(const ICutsceneCamera* camera);
    void FovTo(float fovDegrees, float duration, int32_t easing);

    // --- direct settings and queries ----------------------------------------------------------
    void SetYaw(float radians);
    void SetPitch(float radians);
    void SetZoom(float zoom);
    void SetCollisionMode(int32_t mode, bool resetPullIn);
    // (0, 0, 0) without an orbit.
    Math::Vector3f GetOrbitTarget() const;
    Math::Vector3f GetDirectionToTarget() const;
    Math::Vector3f GetZoomOutPosition() const;
    // Degrees in the world's heading convention (the minimap's north arrow, the player's steering).
    float GetHeading() const;
    bool IsYawFollowDelayRunning() const { return yawFollowDelay >= 0.0f; }
    // False while a shake runs.
    bool StartShake(float xFrequency, float yFrequency, float xAmplitude, float yAmplitude, float seconds);
    const Math::Vector3f& GetShakeOffset() const { return m_shake.offset; }
    const CameraShake& GetShake() const { return m_shake; }
    // Id -1 sets every entry's target.
    void SetFadeTarget(float opacity, ObjectId object);
    const std::map<ObjectId, float>& GetFadeTargets() const { return m_fadeTargets; }
    // True without a world query service, or when nothing of the camera groups overlaps a sphere
    // of 0.25 (2.5 when wide) at the point.
    bool IsPositionFree(const Math::Vector3f& point, bool wide) const;
    void ReportBlocked();

    // The objects kept in view (deathblows, effects that follow the camera). Each add is undone
    // by one remove, so two reasons to keep an object keep it until both end.
    void AddKeptInView(ObjectId object);
    void RemoveKeptInView(ObjectId object);
    const std::vector<ObjectId>& GetKeptInView() const { return m_keptInView; }

    // Collision runs against this service instead of the game layer's (tests); null: the game
    // layer's.
    void SetWorldQuery(Client::IWorldQuery* query) { m_worldQuery = query; }
    Client::IWorldQuery* GetWorldQuery() const;
    // The explore camera controller whose blocked flag ReportBlocked raises.
    void SetBlockedReceiver(CameraControllerBase* controller) { m_blockedReceiver = controller; }
    // The game mode that decides whether fading runs; -1 (the default): the game layer's.
    void SetGameModeOverride(int32_t mode) { m_modeOverride = mode; }

    // Written by the player's movement code: the orbit re-derives its yaw from where the camera is
    // while the flag is set, and a delay that runs out sets it.
    bool yawFollowsPosition = false;
    float yawFollowDelay = -1.0f;
    // The orbit pitch's bounds in zoom mode 0 (the explore controller narrows them every frame).
    float maxPitch = 3.1241369f;
    float minPitch = 0.017453279f;
    float yaw = 0.0f;
    float orbitYaw = 0.0f;
    float pitch = 1.5707964f;
    // 0..1 between the orbit's zoom-0 and zoom-1 distance.
    float zoom = 0.0f;
    float currentDistance = 0.0f;
    // 0 none, 1 sweep from the target, 2 none with a fast release, 3 overlap report.
    int32_t collisionMode = 0;
    float pullIn = 0.0f;
    float pullInSpeed = 0.0f;
    bool releaseEnabled = true;
    // 0: the zoom sets the distance; 1: distance and pitch.
    int32_t zoomMode = 0;
    // Written by the camera controller before Update, used up by it.
    float yawInput = 0.0f;
    float pitchInput = 0.0f;
    float distance0 = 1.0f;
    float pitch0 = 0.0f;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector3f rigPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
    float fov = 60.0f;
    ObjectId followedId = InvalidObjectId;

private:
    bool StepBehaviour(CameraBehaviour& record, float step);
    bool StepMoveTo(CameraBehaviour& record, float step);
    bool StepRotateTo(CameraBehaviour& record, float step);
    void StepOrbit(CameraBehaviour& record, float step);
    void StepLookAt(const CameraBehaviour& record);
    void StepCutscenePath();
    bool StepFovTo(CameraBehaviour& record, float step);
    Math::Vector3f OrbitTarget(const CameraBehaviour& record) const;
    void RemoveAt(size_t index);

    void SweepTest(float seconds);
    void Fade(float seconds);
    void Release(float seconds);
    void StepShake(float seconds);
    int32_t CurrentGameMode() const;

    CameraBehaviourPool m_pool{InitialRecords};
    std::vector<CameraBehaviour*> m_behaviours;
    std::map<ObjectId, float> m_fadeTargets;
    const ICutsceneCamera* m_cutscenePath = nullptr;
    CameraShake m_shake;
    std::vector<ObjectId> m_keptInView;
    std::vector<ObjectId> m_gathered;
    Client::IWorldQuery* m_worldQuery = nullptr;
    CameraControllerBase* m_blockedReceiver = nullptr;
    int32_t m_modeOverride = -1;
};
