#pragma once
// CProjectile: one arrow, bolt, thrown weapon or spell missile (object type 9). The projectile
// manager makes, loads, steps and deletes it. Held at its launcher's hand until the launch
// animation releases it, it homes on its target or flies a ballistic arc, tests what it passes,
// reports its impact to its creator as script events (29 for weapons, 31 for abilities), may stick
// into what it hit, and fades away.
//
// Update thread only, except LoadModel, which the manager may run on the loading thread while
// nothing else touches the projectile.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "world/actions/CombatResults.h"
#include "world/items/ProjectileCache.h"
#include "world/objects/CCObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CProjectileManager;
class CScriptEvent;
class IModelNode;
class IPlacementArea;
namespace Client
{
struct RayHit;
}
namespace Ydrin
{
class ISoundEmitter;
class ISoundInstance;
}

class CProjectile final : public CCObject
{
public:
    enum LifeState : int32_t
    {
        LifeCreated = 0,
        LifeActive = 1,
        LifeFinished = 2,
    };
    enum FlightState : int32_t
    {
        FlightCreated = 0,
        FlightHeld = 1,
        FlightFlying = 2,
        FlightImpacted = 3,
        FlightFading = 4,
    };
    // Attack results that change how the flight ends: 3 a miss, 5 stopped by something in the way.
    static constexpr int32_t AttackMissed = 3;
    static constexpr int32_t AttackBlocked = 5;
    static constexpr int32_t WeaponImpactEvent = 29;
    static constexpr int32_t AbilityImpactEvent = 31;
    // Flying past this many units fades the projectile out.
    static constexpr float MaxFlightDistance = 1000.0f;
    static constexpr uint32_t RayMask = 0x1024;
    static constexpr uint32_t SweepMask = 0x20002;
    static constexpr uint32_t NoImpactSoundSurface = 0x1000;
    static constexpr uint32_t LaunchAnimation = 501;
    static constexpr uint32_t FadeAnimation = 503;

    // `requestedId` -1 asks the registry for a new id.
    explicit CProjectile(ObjectId requestedId = InvalidObjectId);
    ~CProjectile() override;

    // The projectile registered under the id, or null.
    static CProjectile* Find(ObjectId id);
    CProjectile* AsProjectile() override { return this; }
    void UpdateHostility() override {}
    // A projectile runs no commands: the manager steps it.
    void AITick() override {}

    // --- what the launching code sets before the load ---
    void SetManager(CProjectileManager* manager) { m_manager = manager; }
    void SetKind(int32_t kind);
    int32_t GetKind() const { return m_kind; }
    void SetStartPoint(const Math::Vector3f& point) { m_startPoint = point; }
    void SetTargetPoint(const Math::Vector3f& point) { m_targetPoint = point; }
    const Math::Vector3f& GetStoredTargetPoint() const { return m_targetPoint; }
    void SetTarget(ObjectId target) { m_target = target; }
    ObjectId GetTarget() const { return m_target; }
    void SetLauncher(ObjectId launcher) { m_launcher = launcher; }
    ObjectId GetLauncher() const { return m_launcher; }
    void SetCreator(ObjectId creator) { m_creator = creator; }
    ObjectId GetCreator() const { return m_creator; }
    void SetLaunchHook(int32_t hook) { m_launchHook = hook; }
    void SetAttachOffset(float offset) { m_attachOffset = offset; }
    void SetFlightEffectKind(int32_t kind) { m_flightEffectKind = kind; }
    void SetHighArc(bool high) { m_highArc = high; }
    void SetFromAbility(bool fromAbility) { m_fromAbility = fromAbility; }
    bool IsFromAbility() const { return m_fromAbility; }
    void SetBaseItem(int32_t baseItem) { m_baseItem = baseItem; }
    int32_t GetBaseItem() const { return m_baseItem; }
    // A value the launching item carries with its projectile (a trap item's integer 10).
    void SetExtraValue(int32_t value) { m_extraValue = value; }
    int32_t GetExtraValue() const { return m_extraValue; }
    void SetWeaponRelease(bool release) { m_weaponRelease = release; }
    bool HasWeaponRelease() const { return m_weaponRelease; }
    void SetWeaponAttack(const AttackResult& attack) { m_weaponAttack = attack; }
    const AttackResult& GetWeaponAttack() const { return m_weaponAttack; }
    // The ability record, with the hook of the target the ability aims at (0: the manager picks).
    void SetAbilityAttack(const AbilityResult& ability, int32_t impactHook)
    {
        m_abilityAttack = ability;
        m_abilityImpactHook = impactHook;
    }
    const AbilityResult& GetAbilityAttack() const { return m_abilityAttack; }
    int32_t GetAbilityImpactHook() const { return m_abilityImpactHook; }
    // Sent in place of the standard impact events.
    void SetCustomImpactEvent(std::unique_ptr<CScriptEvent> event);
    // One of the weapon's on-hit events, delivered after a hit.
    void QueueHitEvent(std::unique_ptr<CScriptEvent> event);

    // --- state ---
    int32_t GetLifeState() const { return m_lifeState; }
    int32_t GetFlightState() const { return m_flightState; }
    // The launcher's release (flight state 2) or a script's launch.
    void ReleaseFromLauncher() { m_flightState = FlightFlying; }
    bool IsLaunched() const { return m_launched; }
    bool IsStuck() const { return m_stuck; }
    ObjectId GetStuckIn() const { return m_stuck ? m_target : InvalidObjectId; }
    int32_t GetImpactHook() const { return m_impactHook; }
    void SetImpactHook(int32_t hook) { m_impactHook = hook; }
    const Math::Vector3f& GetVelocity() const { return m_velocity; }
    float GetDistanceTravelled() const { return m_distance; }
    float GetModelLength() const { return m_modelLength; }
    float GetModelWidth() const { return m_modelWidth; }
    const std::vector<ObjectId>& GetAlreadyHit() const { return m_alreadyHit; }
    int32_t GetFlightEffectId() const { return m_flightEffectId; }
    // The orientation the projectile flies along.
    const Math::Quaternion& GetAim() const;

    // --- the steps ---
    // Loads the kind's model and animation set and measures it; `row` is the kind's pinned row
    // (null: read from the cache, update thread only). False (and finished) without a model.
    bool LoadModel(const ProjectileCache::ProjectileEntry* row = nullptr);
    // Into the area's scene (null: the player's area), active, hidden when the kind says so, held
    // at the launcher.
    void Activate(IPlacementArea* area);
    // Inline, so that the manager's walk goes straight into the step of a projectile in flight.
    void Update(float seconds)
    {
        if (m_flightState == FlightFlying && m_distance <= MaxFlightDistance)
            UpdateFlight(seconds);
        else
            UpdateOtherStates(seconds);
    }

    // --- geometry ---
    Math::Vector3f GetLaunchPosition();
    // Where the projectile flies now: the target model's impact hook, else the target object, else
    // the target point.
    Math::Vector3f GetTargetPoint() { return m_target == InvalidObjectId ? m_targetPoint : GetTargetObjectPoint(); }
    Math::Quaternion GetAimOrientation();
    // The pitch in degrees that carries the projectile to the target point under its mass;
    // finishes the projectile when no arc reaches it.
    float GetBallisticPitch();
    Math::Vector3f GetStickPoint(const Math::Vector3f& hit);
    bool IsNearLauncher();

private:
    const ProjectileCache::ProjectileEntry* Row() const { return m_row ? m_row : RowOfKind(); }
    const ProjectileCache::ProjectileEntry* RowOfKind() const;
    Math::Vector3f GetTargetObjectPoint();
    float RowFloat(uint32_t column) const;
    int32_t NextRandom();
    IModelNode* GetLaunchHook(IAnimatedModel& launcherModel) const;
    void AttachToLauncher();
    void Launch();
    void Miss();
    void UpdateFlight(float seconds);
    // Every state but a flight within the longest distance: the fade past it, the linger, the fade.
    void UpdateOtherStates(float seconds);
    bool CheckCollision(const Math::Vector3f& from, const Math::Vector3f& to, Math::Vector3f& hitPoint,
                        ObjectId& hitObject);
    void SweepPassThrough(const Math::Vector3f& from, const Math::Vector3f& to);
    void OnImpact(const Math::Vector3f& point);
    void StickIntoTarget();
    void UpdateLinger(float seconds);
    void StartFade();
    void UpdateFade(float seconds);
    void SendImpactEvents(const std::vector<ObjectId>* hits);
    void SendAbilityImpactEvent(ObjectId creator, const std::vector<ObjectId>* hits);
    void SendWeaponImpactEvents(ObjectId creator, const std::vector<ObjectId>* hits);
    void PostToCreator(CScriptEvent* event, ObjectId creator);
    void PlayImpactSound(const Client::RayHit& hit);
    void SetEmittersEnabled(bool enabled);
    void TurnTo(const Math::Vector3f& direction);
    void StartFlightSound(const YDBase::YDString& name);
    void StopFlightSound();
    void ReleaseModel();

    // What a step in flight reads, together at the head of the projectile's own fields, so that a
    // step touches as few lines of memory as it can.
    CProjectileManager* m_manager = nullptr;
    bool m_launched = false;
    bool m_stuck = false;
    int32_t m_lifeState = LifeCreated;
    int32_t m_flightState = FlightCreated;
    Math::Vector3f m_velocity{0.0f, 0.0f, 0.0f};
    // The length of the velocity, which a guided flight steers by.
    float m_speed = 0.0f;
    float m_mass = 0.0f;
    float m_initialSpeed = 0.0f;
    float m_distance = 0.0f;
    ObjectId m_target = InvalidObjectId;
    Math::Vector3f m_targetPoint{0.0f, 0.0f, 0.0f};
    // The kind's row, pinned from the launch on: a guided projectile reads it every frame.
    const ProjectileCache::ProjectileEntry* m_row = nullptr;
    // In flight the facing (a unit direction) is the state; the orientation along it is made from
    // it only when something asks for it (an impact, an event), so m_aim is stale while m_aimStale
    // is set.
    mutable bool m_aimStale = false;
    std::unique_ptr<Ydrin::ISoundEmitter> m_soundEmitter;
    float m_modelLength = 0.0f;
    float m_modelWidth = 0.0f;
    float m_lingerTimer = 0.0f;
    float m_fadeTimer = 0.0f;
    float m_fadeDuration = 0.0f;
    int32_t m_flightEffectId = -1;
    std::unique_ptr<Ydrin::ISoundInstance> m_flightSound;
    AttackResult m_weaponAttack;
    AbilityResult m_abilityAttack;
    int32_t m_abilityImpactHook = 0;
    std::vector<ObjectId> m_alreadyHit;
    int32_t m_kind = 0;
    int32_t m_impactHook = 0;
    int32_t m_flightEffectKind = 0;
    int32_t m_baseItem = 0;
    int32_t m_extraValue = 0;
    int32_t m_launchHook = 2;
    bool m_fromAbility = false;
    bool m_highArc = false;
    bool m_weaponRelease = false;
    ObjectId m_launcher = InvalidObjectId;
    ObjectId m_creator = InvalidObjectId;
    Math::Vector3f m_startPoint{0.0f, 0.0f, 0.0f};
    float m_attachOffset = 0.0f;
    mutable Math::Quaternion m_aim;
    std::unique_ptr<CScriptEvent> m_customImpactEvent;
    std::vector<std::unique_ptr<CScriptEvent>> m_hitEvents;
};
