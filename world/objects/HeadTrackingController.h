#pragma once
// HeadTrackingController: turns a creature's head and eyes toward what interests it nearby (its
// combat target, a point it aims at, scripted targets, now and then the player's creature). It
// drives three look-at parts of the animated model in a chain: each part takes what it can of
// the wanted rotation and hands the rest on. It also serves a bare model (the character
// generator's paperdoll), which has no owner and always looks at its fixed rotation or point.
//
// States: 0 idle, 1 tracking, 2 returning to rest. The creature makes it on first use and steps it
// from its frame update while head tracking is on.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "world/objects/PartLookAt.h"

#include <array>
#include <cstdint>
#include <memory>

class CCCreature;
class CCObject;
class IAnimatedModel;

class HeadTrackingController
{
public:
    static constexpr uint32_t Idle = 0;
    static constexpr uint32_t Tracking = 1;
    static constexpr uint32_t Returning = 2;
    static constexpr int32_t PartCount = 3;
    static constexpr int32_t SlotCount = 4;
    // Slot 0 is the combat or aim target, 1 and 2 belong to scripts, 3 to the player's creature.
    static constexpr int32_t CombatSlot = 0;
    static constexpr int32_t PlayerSlot = 3;
    // Long enough for every part to reach its rest pose in one step.
    static constexpr float SnapSeconds = 9999.0f;
    // Rules table 105 ("value"): the re-roll range, the chance to look at the player and the two
    // speed ranges; rows 9 and 10 are the reach of slots 2 and 3.
    static constexpr int32_t TuningTable = 105;
    static constexpr int32_t MinRerollRow = 0;
    static constexpr int32_t MaxRerollRow = 1;
    static constexpr int32_t PlayerChanceRow = 2;
    static constexpr int32_t FoundSpeedRow = 3;
    static constexpr int32_t LostSpeedRow = 5;
    static constexpr int32_t Slot2ReachRow = 9;
    static constexpr int32_t Slot3ReachRow = 10;
    static constexpr float NearSlotLimit = 65505.0f;

    // Where a look-at point comes from: a point given at once, or an anchor of a model (-1: the
    // head anchor 5, else 6, else 1).
    struct TargetInfo
    {
        bool hasPoint = false;
        Math::Vector3f point{0.0f, 0.0f, 0.0f};
        int32_t anchor = -1;
    };

    // The draws of the controller; tests install their own to fix the rolls.
    class Random
    {
    public:
        virtual ~Random() = default;
        // 0 to bound - 1; bound is at least 1.
        virtual int32_t Below(int32_t bound);
        // 0 to just below 1.
        virtual float Fraction();
    };
    // Installs `random` (null: the C-runtime generator); returns the one it replaces.
    static Random* InstallRandom(Random* random);

    explicit HeadTrackingController(CCCreature& owner);
    explicit HeadTrackingController(IAnimatedModel* model);
    ~HeadTrackingController();
    HeadTrackingController(const HeadTrackingController&) = delete;
    HeadTrackingController& operator=(const HeadTrackingController&) = delete;

    // The squared reach of each slot, read from the rules when the game starts.
    static void LoadLimits();
    static float GetSlotLimit(int32_t slot) { return s_slotLimits[slot]; }
    // The process-wide switch; nothing turns while it is off.
    static void SetGloballyEnabled(bool enabled) { s_globallyEnabled = enabled; }

    void Reset();
    void Start();
    void Stop();
    void Restart();
    void Release();
    void SetSpeed(float speed);
    void SetFixedAngles(float yaw, float pitch);
    // A null argument keeps the stored value.
    void SetReference(const Math::Vector3f* position, const Math::Quaternion* orientation,
                      const Math::Quaternion* extra);
    void SetTarget(bool hasTarget, const Math::Vector3f& point);
    void SetTargetId(ObjectId id, int32_t slot);
    void ResetParts();
    // Sets the blend time of every part (the creature's reset uses -1).
    void SetPartBlendTimes(float seconds);
    void SetAiming(bool aiming) { m_aiming = aiming; }
    void SetPartEnabled(int32_t part, bool normal, bool aiming);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    void SetIgnoreExtraOrientation(bool ignore) { m_ignoreExtra = ignore; }

    static bool GetLookAtPoint(const IAnimatedModel* model, const TargetInfo* target, Math::Vector3f& point,
                               Math::Quaternion& orientation, Math::Quaternion& extra);
    static void GetObjectLookAtPoint(CCObject& object, Math::Vector3f& point, Math::Quaternion& orientation,
                                     Math::Quaternion& extra);
    // The wanted rotation toward `direction` for a head oriented by `reference`: the direction's
    // heading and elevation in the head's frame, each held within 90 degrees either way.
    static Math::Quaternion TurnToward(const Math::Vector3f& direction, const Math::Quaternion& reference);

    // The per-frame step.
    void Update(float seconds);
    // Turns the parts toward the wanted rotation over the seconds.
    void Apply(float seconds);

    uint32_t GetState() const { return m_state; }
    bool HasTarget() const { return m_hasTarget; }
    const Math::Vector3f& GetTargetPoint() const { return m_targetPoint; }
    ObjectId GetTargetId(int32_t slot) const { return m_targetIds[slot]; }
    int32_t GetRerollTimer() const { return m_rerollTimer; }
    const Math::Quaternion& GetWantedRotation() const { return m_wantedRotation; }
    const Math::Quaternion& GetReferenceOrientation() const { return m_referenceOrientation; }
    const Math::Quaternion& GetExtraOrientation() const { return m_extraOrientation; }
    bool IsDirty() const { return m_dirty; }
    bool IsEnabled() const { return m_enabled; }
    IPartLookAtController* GetPart(int32_t part) const { return m_parts[part].get(); }

private:
    void BuildParts(IAnimatedModel* model);
    void ComputeWantedRotation();
    void ResetPartTimings();
    void RerollPlayerSlot(int32_t frameMs);
    void RefreshCombatSlot();
    // The look-at point of an occupied slot whose object is there and active; slot 0 may hold
    // the aim point of a projectile instead of an object.
    bool GetSlotPoint(int32_t slot, Math::Vector3f& point) const;
    bool FindTarget(Math::Vector3f& point);

    static inline std::array<float, SlotCount> s_slotLimits{NearSlotLimit, NearSlotLimit, 0.0f, 0.0f};
    static inline bool s_globallyEnabled = true;

    CCCreature* m_owner = nullptr;
    IAnimatedModel* m_model = nullptr;
    std::array<bool, PartCount> m_normalFlags{};
    std::array<bool, PartCount> m_aimingFlags{};
    bool m_aiming = false;
    std::array<std::unique_ptr<IPartLookAtController>, PartCount> m_parts;
    uint32_t m_state = Idle;
    Math::Vector3f m_referencePosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_referenceOrientation;
    Math::Quaternion m_baseOrientation;
    Math::Quaternion m_extraOrientation;
    Math::Vector3f m_targetPoint{0.0f, 0.0f, 0.0f};
    bool m_hasTarget = false;
    Math::Quaternion m_fixedRotation;
    bool m_dirty = true;
    int32_t m_rerollTimer = 0;
    std::array<ObjectId, SlotCount> m_targetIds{};
    // Where a projectile without a target object aims; slot 0 looks there while it is empty.
    bool m_hasAimPoint = false;
    Math::Vector3f m_aimPoint{0.0f, 0.0f, 0.0f};
    bool m_enabled = true;
    bool m_ignoreExtra = false;
    Math::Quaternion m_wantedRotation;
};
