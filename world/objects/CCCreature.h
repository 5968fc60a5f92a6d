#pragma once
// CCCreature: the placed object of type 6, every person and monster in an area, the player's hero
// and the party members included. It is a placed object (CCObject) that owns items
// (ItemPossessor), and the hub of the creature's appearance, stats, equipment, inventory, combat
// state, movement controllers and the attributes the interface reads.
//
// It is built in two phases: the constructor makes the members with their initial values, then
// CreateComponents makes the owned parts, registers the class's message handlers (once per class)
// and publishes the attributes. A creature made for the class descriptor stops after the first
// phase: it has no parts and reports "IsCreature" false.
//
// The destructor takes the creature out of the party's lists, then out of its area, then out of
// the AI master's levels, before the placed object leaves the per-frame update list.
//
// A creature of CharType 1 that finishes loading while the player's party has no player character
// becomes that party's first member and so the player character.
//
// The sources are split by concern: CCCreature.cpp (the placed-object overrides),
// CCCreatureConstruction.cpp (construction, class set-up, destruction), CCCreatureSave.cpp
// (template and save structs).
//
// Update thread only.

#include "world/actions/EngagementRing.h"
#include "world/items/ItemPossessor.h"
#include "world/objects/CCObject.h"
#include "world/objects/creature/CreatureComponents.h"
#include "world/objects/creature/CreatureMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

class CCItem;
class CResGFF;
class HeadTrackingController;
class IPortraitRenderer;
class CommandNode;
class IConversationVoiceOver;
class GFF4Document;
class GFF4StructDefinition;
struct CResStruct;

// Owned through pointers or named in declarations only: their headers stay with the sources.
namespace Physics
{
class IPhysicsController;
class IPhysicsActor;
}
namespace Ydrin
{
class ISoundEmitter;
class ISoundInstance;
struct SoundParameters;
}

class CCCreature : public CCObject, public ItemPossessor
{
    QM_DECLARE_RECEIVER_TYPE(CCCreature)

public:
    // Rules table 98: the creature properties that the interface shows, one attribute view each.
    static constexpr int32_t PropertyViewTable = 98;
    static constexpr float DefaultStealthRadius = 3.0f;
    // Backpack size of a new inventory.
    static constexpr int32_t BackpackRows = 9;
    static constexpr int32_t BackpackColumns = 12;
    // Command type during which a creature cannot be killed.
    static constexpr uint8_t NoDeathCommandType = 38;

    // `requestedId` -1 asks the registry for a new id; the two flags are kept for the loaders.
    explicit CCCreature(ObjectId requestedId, int32_t loadFlagA = 1, int32_t loadFlagB = 1);
    ~CCCreature() override;

    // The creature that the class descriptor makes: members only, "IsCreature" false, no parts.
    static std::unique_ptr<CCCreature> CreateDescriptorInstance();
    // The interface names of the creature's attributes, in the order they are published.
    static std::vector<const char16_t*> GetAttributeNames();
    // The number of rows of the property-view table, taken when the rules are loaded.
    static void SetPropertyViewCount(int32_t rows) { s_propertyViewCount = rows; }

    // --- casts ---
    CCCreature* AsCreature() override { return this; }
    ItemPossessor* AsItemPossessor() override { return this; }

    // --- placed-object overrides (CCCreature.cpp) ---
    // The creature's own position (no engagement ring holds slots for approaching creatures yet).
    Math::Vector3f GetPosition(ObjectId approacher) const override;
    float GetRadius() override;
    int32_t GetCurrentHealth() override;
    // Sets the current health through the stats, telling their observers.
    void ChangeHealth(int32_t value, int32_t flag) override;
    int32_t GetMaxHealth() override;
    void SetHealthDirect(int32_t health) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() override;
    void UpdateHostility() override;
    // The faction table changed the hostility between this creature's group and the group: every
    // perceived creature of that group enters the changed list, and for the party's own group
    // IsHostile is set again.
    virtual void RequeueGroupPerception(int32_t group);
    // The AI master's AI step: UpdateBehaviour.
    void AITick() override { UpdateBehaviour(); }
    uint32_t IsImmortal() override;
    void* GetActionProgress() override { return &GetActionProgressRecord(); }
    void SetPlotDestination(bool destination) override;
    bool IsInteractive() override;
    bool IsNearCamera() override;
    void TurnToDirection(const Math::Vector3f& direction) override;
    ObjectId GetAttackTarget() override;
    const void* GetPathAgent() override { return m_movement.GetPathAgent(); }
    void ReleasePlacementLinks() override;
    int32_t GetMarkAnimationLength(int32_t mark) const override;
    void SetModelMode(uint32_t mode) override { m_modelMode = mode; }
    void OnPlayerObjectChanged(bool isPlayerObject) override { m_isPlayerObject = isPlayerObject; }
    // A creature of CharType 1 joins the player's party when that party has no player character.
    void OnLoadFinished() override;
    void OnShowGoreChanged() override;

    // --- creature-only operations ---
    // Sets the tag and lets the tag attribute follow.
    virtual void SetTagFromTemplate(const YDBase::YDString& tag);
    virtual CCCreature* AsCreatureSelf() { return this; }
    virtual int32_t CreatureConstantZero() { return 0; }
    // Drops what the model holds of the creature: a pending appearance and the movement
    // controller's model object.
    virtual void ReleaseModelResources();
    // True without stats or at 0 health or less.
    virtual bool IsDead();

    // --- ItemPossessor ---
    ObjectId GetPossessorId() const override { return GetId(); }
    ItemLocation* GetDefaultItemLocation() override { return m_inventory.Value(); }

    // --- message handlers (CCCreatureMessages.cpp), in their registration order ---
    bool HandleMessage(const AcquireItemMessage& message);
    bool HandleMessage(const AcquireAllItemsMessage& message);
    bool HandleMessage(const DropItemMessage& message);
    bool HandleMessage(const EquipItemMessage& message);
    bool HandleMessage(const UnequipItemMessage& message);
    bool HandleMessage(const SwitchWeaponSetMessage& message);
    bool HandleMessage(const SwitchWeaponSetNowMessage& message);
    bool HandleMessage(const DisplayFloatyMessage& message);
    bool HandleMessage(const SetQuickslotMessage& message);
    bool HandleMessage(const SetSoundSetMessage& message);
    bool HandleMessage(const PlaySoundSetEntryMessage& message);
    bool HandleMessage(const HideAbilityHeaderMessage& message);
    bool HandleMessage(const ShowAbilityHeaderMessage& message);

    // --- level of detail: the creature view the score weighs ---
    bool IsLodCreature() const override { return true; }
    bool HasLodAppearance() const override { return m_appearance != nullptr; }
    // The party lists hold the creature by its own id.
    void GetLodHeldIds(std::vector<ObjectId>& out) const override { out.push_back(GetId()); }

    // --- parts (null for a descriptor creature) ---
    CAppearance* GetAppearance() const { return m_appearance.get(); }
    CCCreatureStats* GetStats() const { return m_stats.Value(); }
    Equipment* GetEquipment() const { return m_equipment.Value(); }
    Inventory* GetInventory() const { return m_inventory.Value(); }
    CombatState* GetCombatState() const { return m_combatState.get(); }
    PartyTactics* GetTactics() const { return m_tactics.Value(); }
    // Makes the tactics of a party member; false when it has them already.
    bool CreateTactics();
    DirectMovementController* GetDirectMovementController() const { return m_directMovement.get(); }
    MovementController& GetMovementController() { return m_movement; }
    // --- direct steering (CCCreatureDirectMovement.cpp) ---
    // The player steers the creature: it walks (or runs) along the movement heading, facing the
    // facing heading, through the steering sub-action of a follow-path command, which takes the
    // later orders as they come.
    void TakeMovementOrder(float movementHeading, float facingHeading, float cameraHeading, bool run);
    // The steering input let go: the steering sub-action stops the creature.
    void ReleaseMovementOrder();
    HandsRecord& GetHands() { return m_hands; }
    ObjectLink& GetObjectLink() { return m_objectLink; }
    const ObjectLink& GetObjectLink() const { return m_objectLink; }
    // Made on first use, and from then on published as "ActionProgress".
    ActionProgress& GetActionProgressRecord();
    bool HasActionProgress() const { return m_actionProgress != nullptr; }
    YDBase::YDDynArray<CCreatureAttribute*>& GetAttributeViews() { return m_attributes.MutableValue(); }
    // "HeroicStats" (or with `party` "HeroicPartyStats"), refilled with `count` new views when it
    // holds another number.
    YDBase::YDDynArray<CCreatureAttribute*>& GetHeroicViews(bool party, int32_t count);

    // --- interface attributes ---
    bool IsCreatureFlag() const { return m_isCreature.Value(); }
    bool IsHostile() const { return m_isHostile.Value(); }
    bool IsInParty() const { return m_inPartyFlag; }
    void SetInParty(bool inParty) { m_isInParty.SetValue(inParty); }
    bool CanLevelUp() const { return m_canLevelUp.Value(); }
    void SetCanLevelUp(bool value) { m_canLevelUp.SetValue(value); }
    // The explore family's answers about what a click on the creature does: a non-interactive
    // creature offers no action, an examine-only one is looked at rather than spoken to.
    uint32_t GetNonInteractiveWord() const { return m_nonInteractiveWord; }
    void SetNonInteractiveWord(uint32_t value) { m_nonInteractiveWord = value; }
    bool IsExamineOnly() const { return m_examineOnly; }
    void SetExamineOnly(bool value) { m_examineOnly = value; }
    // Marks the creature that every selected party member has as its target.
    void SetSharedTargetMark(bool on) { m_sharedTargetMark = on; }
    bool HasSharedTargetMark() const { return m_sharedTargetMark; }
    // "Rank": how the game ranks the creature as a foe (template field "Rank").
    int32_t GetRank() const { return m_rank.Value(); }
    void SetRank(int32_t rank) { m_rank.SetValue(rank); }

    // --- creature state ---
    uint8_t GetCharType() const { return m_charType; }
    void SetCharType(uint8_t value) { m_charType = value; }
    // --- the imported hero: set when character creation imports the hero from a save, cleared
    // by the character screens once they show it ---
    bool IsImportedHero() const { return m_importedHero; }
    void SetImportedHero(bool imported) { m_importedHero = imported; }
    // --- the confirmed appearance: set when character creation takes the edited appearance for
    // good, so what runs after creation knows the look is the player's choice ---
    bool IsCharGenAppearanceConfirmed() const { return m_charGenConfirmed; }
    void SetCharGenAppearanceConfirmed(bool confirmed) { m_charGenConfirmed = confirmed; }
    ObjectId GetOwnerId() const { return m_ownerId; }
    void SetOwnerId(ObjectId owner) { m_ownerId = owner; }
    // The level: the value of property 15; 0 without stats.
    int32_t GetLevel() const;
    bool IsPlayerObject() const { return m_isPlayerObject; }
    int32_t GetStealthMode() const { return m_stealthMode; }
    // Enters or leaves stealth (CCCreatureEvents.cpp).
    void SetStealthMode(int32_t mode);
    float GetStealthRadius() const { return m_stealthRadius; }
    bool IsShown() const { return m_shown; }
    void SetShown(bool shown) { m_shown = shown; }
    float GetThrottleAccumulator() const { return m_throttleAccumulator; }
    void SetThrottleAccumulator(float value) { m_throttleAccumulator = value; }
    // The loot container is the body bag that SpawnBodyBag makes: one id, saved with the creature.
    ObjectId GetLootContainerId() const { return m_lootContainerId; }
    void SetLootContainerId(ObjectId id) { m_lootContainerId = id; }
    uint32_t GetModelModeRequest() const { return m_modelMode; }
    // The creature's own animations for marks 31 and 32 of the model's data (0: none).
    void SetMarkAnimation(int32_t mark, uint32_t animation);

    // The process-wide list of dead creatures whose corpses are decaying.
    static std::vector<ObjectId>& GetDecayingCorpses();

    // The area-of-effect objects the creature made; they are deleted with it when its party goes.
    const std::vector<ObjectId>& GetOwnAreaOfEffectIds() const { return m_ownAreaEffects; }
    void AddOwnAreaOfEffect(ObjectId id) { m_ownAreaEffects.push_back(id); }

    // --- template and save (CCCreatureSave.cpp) ---
    // The loader: the template's top-level struct (name, tag, CharType and the placed-object
    // fields) and, when given, the saved creature struct. False when the template's struct cannot
    // be read.
    bool LoadFromTemplate(const CResGFF& gff, CResStruct top, const GFF4Struct* saved, uint32_t flag);

    // --- game events, template, stealth and timers (CCCreatureEvents.cpp) ---
    static constexpr int32_t TemplateResourceType = 2027;
    // Game events the creature handles itself.
    static constexpr int32_t MessageEvent = 27;
    static constexpr int32_t AddCreatureEvent = 24;
    // The script event a creature signals itself when it leaves its leash.
    static constexpr int32_t LeashEventType = 97;
    static constexpr int32_t LeashIntervalMs = 2000;
    // Rules table 105: timer bases in seconds.
    static constexpr int32_t TimerTable = 105;
    static constexpr int32_t RetaliationRow = 11;
    static constexpr int32_t IdlePartyRow = 12;
    static constexpr int32_t IdleHostileRow = 13;
    static constexpr int32_t IdleOtherRow = 14;
    static constexpr int32_t IdleMode3Row = 15;
    static constexpr int32_t SoundInstanceCount = 4;
    // A value of table 105 ("value"); 0 without the cell or for one that is not a finite number.
    static float TimerTableValue(int32_t row);
    // The same in whole milliseconds (truncated); 0 when it does not fit.
    static int32_t TimerTableMs(int32_t row);

    // The creature the id names, or null.
    static CCCreature* Find(ObjectId id);
    // 27 shows the creature's message, 11 spares creatures of CharType 1, 24 adds another creature
    // to this one's area; the rest go to the placed object.
    void HandleAIEvent(int32_t eventId, ObjectId caller, void* payload, uint32_t day, uint32_t ms) override;
    // Opens "<name>.utc" and reads its top struct; 0 (creature unchanged) when it cannot be opened.
    virtual int32_t LoadTemplate(const YDBase::YDString& name, bool instance, const YDBase::YDString* tagOverride);
    // LoadTemplate past the reload guard, then FinishLoading; 1 on success.
    int32_t ReloadTemplate(const YDBase::YDString& name, int32_t finishArgument, bool instance);
    void SetTemplateReloadGuard(bool guard) { m_templateReloadGuard = guard; }
    bool GetTemplateReloadGuard() const { return m_templateReloadGuard; }
    void UpdateAILevel() override;
    // The AI level for the base level `n` from death and the model mode, clamped to 0..4.
    int32_t CombatAILevel(int32_t n);
    void SetLeash(const Math::Vector3f& point, float radius)
    {
        m_leashPoint = point;
        m_leashRadius = radius;
    }
    bool IsOutsideLeash() const { return m_outsideLeash; }
    void CheckLeash(int32_t frameMs);
    void ResetIdleTimer(int32_t extraMs);
    int32_t GetIdleTimer() const { return m_idleTimer; }
    void ResetRetaliationTimer(ObjectId other, bool force);
    int32_t GetRetaliationTimer() const { return m_retaliationTimer; }
    void SetCountdown(int32_t ms) { m_countdown = ms; }
    int32_t GetCountdown() const { return m_countdown; }
    // Starts the countdown when it has time left; true when there is nothing to wait for.
    bool StartCountdown();
    void TickCountdown(int32_t frameMs);
    void SetControllable(bool controllable);
    bool IsControllable() const { return m_controllable; }
    void ApplyScriptedBaseAnimation();
    void InitHeartbeat(float interval);
    void EndHeartbeat();
    float GetHeartbeatInterval() const { return m_heartbeatInterval; }
    // The creature pool entry: the pool the creature was built for and whether it still waits there.
    void CreatePoolEntry(const YDBase::YDString& poolName);
    void SetPoolWaiting(bool waiting);
    bool IsPoolWaiting() const;
    YDBase::YDString GetPoolName() const;
    bool HasPoolEntry() const { return m_poolEntry != nullptr; }
    bool IsInActiveConversation();
    bool IsIdle();
    // The integer script variable by its place among the integer variables; 0 when there are fewer.
    int32_t GetIndexedIntVariable(uint32_t index);
    // Signals script event 35 with the creature and the other object.
    void SignalObjectEvent(ObjectId other);
    float GetSoundLevel(int32_t instance) const { return m_soundLevels[instance]; }
    bool AreSoundParametersDirty() const { return m_soundParametersDirty; }
    void SetMessageStringId(uint32_t id) { m_messageStringId = id; }
    // The frame step (CCCreatureUpdate.cpp): past the throttle, movement, visuals, head tracking,
    // the corpse step, stats and interface data. `seconds` is the frame time.
    void AIUpdate(float seconds) override;
    // Whether the last AIUpdate ran past its throttle, and the summed time it ran with.
    bool DidLastFrameStepRun() const { return m_lastAIStepRan; }
    float GetLastFrameStepSeconds() const { return m_lastAIStepSeconds; }

    // --- template labels (CCCreatureSave.cpp) ---
    // The template's labels in their reading order; each read keeps the current value as default.
    // Read kind 2 (a full load) applies the start state afterwards.
    bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag) override;
    // Local variable 4: -1 clears the start effects, 1 kills, 2 applies the start effect; true when
    // the variable was not 0.
    bool ApplyScriptStartState();
    // The template's "Equip_ItemList"; with `inventoryLists` the inventory reads its own lists.
    void LoadEquipmentList(const CResGFF& gff, CResStruct data, bool inventoryLists);
    // The last step of a load: the tag table, the appearance and the ambient idle timer.
    virtual void FinishLoading(int32_t flag);
    int32_t GetImportance() const { return m_importance; }
    const YDBase::YDString& GetSoundSetName() const { return m_soundSetName; }
    bool IsSelectable() const { return m_selectable; }
    int32_t GetTrackable() const { return m_trackable; }
    void SetTrackable(int32_t value) { m_trackable = value; }
    bool IsNoPermDeath() const { return m_noPermDeath; }
    bool HasConversation() const { return m_hasConversation; }
    const ResRef& GetDialog() const { return m_dialog; }

    // --- movement glue, incline, throttle and spatial queries (CCCreatureMovement.cpp) ---
    static constexpr float ReachMargin = 1.2f;
    static constexpr float PerceptionRange = 60.0f;
    static constexpr float ControllerHeightLimit = 1.7f;
    // The global switch that throttles distant creatures' AI steps (on by default).
    static void SetAIThrottleEnabled(bool enabled) { s_aiThrottle = enabled; }
    static void SetSmoothingEnabled(bool enabled) { s_smoothing = enabled; }
    // False: the AI step is skipped in this frame. Otherwise `elapsed` becomes the time since the
    // last step that ran. Inline (below), as are the leash check, the incline and the
    // controller's growth: each frame of each creature runs them, and their common path reads
    // only the creature's frame fields.
    bool ThrottleUpdate(float& elapsed);
    void SetThrottleExempt(bool exempt) { m_throttleExempt = exempt; }
    bool IsWithinReach(ObjectId other, const Math::Vector3f& point) override;
    bool IsInMeleeRange(ObjectId other);
    float ClampToPerceptionRange(float distance) const { return distance < PerceptionRange ? distance : PerceptionRange; }
    float GetControllerHeight() const;
    // Whether this creature sees the other, a living active creature in the area whose room is
    // visible, within 60 of the point.
    bool CanSee(ObjectId other, bool flag, ObjectId area, bool roomVisible, const Math::Vector3f& point);
    // As CanSee from this creature's position, then stealth and the line of sight decide;
    // `stealthDetected` is set for a hostile creature hidden by its stealth.
    bool CanPerceive(ObjectId other, bool forced, ObjectId area, bool roomVisible, bool& stealthDetected);
    // Whether nothing blocks the line between the two eye points (1.8 above each position); with
    // `throughRooms` the area's room graph must also let this one see the other.
    bool HasClearSightLine(const CCCreature& other, bool throughRooms);
    // The nearest of the other creature's approach points (1 to 5) within 1.5 of this one; 0 for
    // none.
    int32_t FindApproachPoint(CCCreature& other);
    // Puts the point on the ground of the area; a step higher than the head keeps the creature's
    // own ground height unless the way there is clear.
    void SnapToGround(Math::Vector3f& point);
    // Queues command 39 (draw or stow); false when the weapons already are as the combat state
    // wants and nothing forces it.
    bool DrawOrStowWeapons(bool immediate, bool force);
    Math::Vector3f GetSmoothedPoint(float step);
    void SetSmoothedPoint(const Math::Vector3f& point) { m_smoothedPoint = point; }
    // Incline: the model's pitch and roll ease toward the ground's slope.
    void ComputeIncline();
    void ApplyIncline(float seconds);
    void OnOrientationChanged() override;
    void SetInclineSnap(bool snap) { m_inclineSnap = snap; }
    void SetInclineLimits(float maxPitch, float maxRoll, int32_t method)
    {
        m_maxPitch = maxPitch;
        m_maxRoll = maxRoll;
        m_inclineMethod = method;
    }
    float GetTargetPitch() const { return m_targetPitch; }
    float GetTargetRoll() const { return m_targetRoll; }
    float GetModelPitch() const { return m_modelPitch; }
    float GetModelRoll() const { return m_modelRoll; }
    bool IsInclineDirty() const { return m_inclineDirty; }
    // The model's mode, or the one asked of a model that is not there yet.
    uint32_t GetCurrentModelMode() const;
    // The exact head height: the one set for the creature, else the appearance's height.
    float GetExactHeadHeight() const;

    // --- character controller (CCCreatureController.cpp) ---
    // The capsule's centre sits this far above a party member's feet at the least.
    static constexpr float PartyMinHeight = 1.426f;
    static constexpr float PartyMinRadius = 0.35f;
    void CreateCharacterController();
    void ReleaseCharacterController();
    // Nothing without a target size; else GrowTowardTargets.
    void GrowCharacterController();
    bool ControllerOverlapsAt(const Math::Vector3f* point);
    bool PlaceCharacterController(bool forced);
    void SyncPositionFromController();
    Physics::IPhysicsController* GetCharacterController() const { return m_controller.get(); }
    float GetTargetControllerRadius() const { return m_targetRadius; }
    float GetTargetControllerHeight() const { return m_targetHeight; }
    float GetCapsuleOffset() const { return m_capsuleOffset; }
    void SetGhost(bool ghost) { m_ghost = ghost; }
    // Whether physics drives the creature through its character controller (a script's switch,
    // mirrored into its variable "PHYSICS_DISABLED").
    void SetPhysicsControlled(bool controlled) { m_physicsControlled = controlled; }
    bool IsPhysicsControlled() const { return m_physicsControlled; }
    void SetHeadHeight(float height) { m_headHeight = height; }
    // --- effects-holder overrides ---
    // The effect scale of the appearance type; null without appearance.
    const float* GetAppearanceEffectScale() override;
    void MarkEffectsChanged() override { m_effectsChanged = true; }
    bool AreEffectsChanged() const { return m_effectsChanged; }
    void ClearEffectsChanged() { m_effectsChanged = false; }
    void SetMovementAnimationFlag(bool flag) override { m_movement.SetMovementAnimationFlag(flag); }
    void SetAbilityUpkeepCost(float cost) override { m_abilityUpkeepCost.SetValue(cost); }
    float GetAbilityUpkeepCost() const { return m_abilityUpkeepCost.Value(); }
    // The effects holder's stop and restart (death and revival).
    void StopForEffects();
    void RestartForEffects();

    // --- health flags, world membership, command updates and engagement rings
    // (CCCreatureCommands.cpp) ---
    static constexpr uint8_t MoveCommand = 20;
    static constexpr uint8_t TurnCommand = 33;
    static constexpr uint8_t FacingCommand = 41;
    // Rules tables of rings 1 to 9.
    static constexpr int32_t FirstRingTable = 125;
    void SetPlot(bool plot) override;
    void SetImmortal(uint32_t value) override;
    void SetInWorld(bool inWorld) override;
    // A creature taken from its area's pool starts again at full health in its template's team.
    void ResetFromPool();
    // A node of the type from the command handler's pool; null without a pool.
    static CommandNode* NewCommandOfType(uint8_t type);
    // The steps of the current command that updates rewrite.
    bool QueueCommand20(const Math::Vector3f& point, int32_t a, float x, int32_t b, int32_t c, int32_t h, int32_t l);
    bool QueueCommand33(float a, float b, float c, bool flag);
    bool QueueFacingCommand(float degrees);
    void UpdateTurnCommand(float a, float b, float c, bool flag);
    void UpdateFacingCommand(float degrees);
    void UpdateMoveCommand(const Math::Vector3f& point, int32_t a, float x, int32_t b, int32_t c);
    bool GetMoveDestination(Math::Vector3f& out);
    // Sends an idle creature to a free spot beside this one, on the side facing it from the point;
    // true when it was sent.
    bool PlaceNextTo(CCCreature& other, const Math::Vector3f& point);
    void SetupEngagementRings();
    void UpdateEngagementRing(int32_t ring);
    // Marks the arcs of a ring that the path grid says cannot be reached: none when a body of the
    // ring's radius may stand on the centre, else those cut across by a blocked cell; and those
    // whose midpoint lies on too steep a slope.
    void BlockUnreachableSlots(EngagementRing& ring);
    EngagementRingSet& GetEngagementRings() { return m_rings; }
    // The creatures this one perceives, entered into its rings.
    std::set<ObjectId>& GetPerceivedCreatures() { return m_perceived; }

    // --- path agent, model transform, engagement, path region, area registration, queued
    // commands, formation point and instance loading (CCCreaturePath.cpp) ---
    static constexpr float PathAgentRadiusFactor = 0.6f;
    static constexpr float MinPathAgentRadius = 0.1f;
    static constexpr float EngageReach = 1.5f;
    static constexpr float EngageStanceReach = 0.25f;
    // How far from a reserved place on a target's ring the attacker still counts as standing on it.
    static constexpr float ReservedPlaceReach = 0.5f;
    static constexpr float NearbyPlaceableRange = 5.0f;
    static constexpr uint8_t FollowCommand = 18;
    static constexpr uint8_t LinkedCommand = 37;
    // Bit of the global load flags that is set while a creature restores itself from a save.
    static constexpr uint32_t LoadingFromSaveBit = 0x4;
    static uint32_t GetGlobalLoadFlags() { return s_globalLoadFlags; }
    PathAgent& GetAgent() { return m_movement.GetAgent(); }
    void SetupPathAgent();
    void ResetMovement();
    int32_t RequestPathUpdate();
    void StopMovement(bool stopController);
    int32_t GetPathPointCount() const { return m_movement.GetAgent().GetPointCount(); }
    void UpdateModelTransform(float seconds) override;
    // The target of the combat state when this creature can strike it from where it stands and
    // from `point`; false (target unchanged) otherwise.
    bool CanEngage(ObjectId& target, const Math::Vector3f& point, bool facingCheck);
    // A place on this creature's engagement rings for the approacher: the rings are searched with
    // the approacher's area, position, radius and its own ring 0's approach offset while its path
    // request is held; with `reserve` the place is taken. False when the approacher is gone or no
    // ring has room.
    bool GetApproachPosition(ObjectId approacher, Math::Vector3f& out, bool reserve) override;
    // The approacher's side: asks the target (any placed object) where this creature should stand.
    bool RequestApproachPosition(ObjectId target, Math::Vector3f& out, bool reserve);
    // Every built ring is laid around where the creature stands now.
    void PlaceEngagementRings();
    // Gives up what this creature holds on the target's rings.
    void ReleaseRingSlotOn(ObjectId target);
    // Gives up what this creature holds on the rings of every creature of its area.
    void ReleaseRingsInArea();
    // The holder's rings took this creature as an occupant or an approacher.
    void NoteRingHolder(ObjectId holder);
    // Joining an area sizes the path agent and lays out the engagement rings for the creature's
    // appearance; leaving it gives up every place held on the rings there (CCCreatureArea.cpp).
    void AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin) override;
    void RemoveFromArea() override;
    // The character controller follows a position set from outside once it is more than 0.05
    // away (or always when forced): placed on free ground, or put there as it is while loading.
    void OnPositionChanged(const Math::Vector3f& previous, bool forced) override;
    // The first placeable of the area near the path's goal that lets the creature interact from
    // there; -1 for none.
    ObjectId FindNearbyPlaceable();
    void UpdatePathRegion();
    int32_t GetPathRegion() const { return m_pathRegion; }
    // Holds the point in the area's obstacle list; the handle, -1 when the area keeps none.
    int32_t RegisterInArea(const Math::Vector3f& point, float radius);
    // Gives the held entry up; the area's answer, or `value` when nothing was held.
    int32_t UnregisterFromArea(int32_t value);
    int32_t GetAreaEntryHandle() const { return m_areaEntryHandle; }
    void UpdateDestinationReservation();
    bool QueueCommand18(ObjectId object, int32_t front, int32_t clearing, const YDBase::YDString& text);
    // The interaction with a partner (command type 37): role `a` is 1 for the one who starts it
    // and 0 for the partner. The three handles travel in the node's object list behind the target id.
    bool QueueCommand37(ObjectId id, int32_t a, ObjectId p1, ObjectId p2, ObjectId p3, int32_t v, int32_t b);
    struct LinkedCommandParameters
    {
        ObjectId p1 = InvalidObjectId;
        ObjectId p2 = InvalidObjectId;
        ObjectId p3 = InvalidObjectId;
        int32_t v = 0;
    };
    const LinkedCommandParameters& GetLinkedCommandParameters() const { return m_linkedCommand; }
    bool GetFormationPoint(CCCreature& leader, Math::Vector3f& out);
    // From an area instance struct (labelled) or, with `save`, from a save; true on success.
    bool LoadInstance(const CResGFF* gff, CResStruct instance, int32_t context, const GFF4Struct* save,
                      int32_t finishArgument);
    bool IsLoadingFromSave() const { return m_loadingFromSave; }
    // The effect of start state 2, applied once: a creature that already has an effect of the
    // guard type keeps what it has.
    static constexpr int32_t StartEffectType = 1045;
    static constexpr int32_t StartEffectGuardType = 1;
    void ApplyStartEffect();
    // The input contexts that the controlled creature's effects ask for: its effects' flags 0x80
    // take the player's input, 0x1 its movement.
    static constexpr int32_t DisableMovementFlag = 0x1;
    static constexpr int32_t DisableInputFlag = 0x80;
    void UpdateInputContexts();

    // --- items, equipment and item checks (CCCreatureItems.cpp, CCCreatureEquipment.cpp,
    // CCCreatureItemChecks.cpp, CCCreatureAppearance.cpp) ---
    static constexpr int32_t MainHandQuery = 1;
    // ItemPossessor: the inventory first, then the equipment.
    CCItem* FindItemByTag(const YDBase::YDString& tag) override;
    void RequestItems(ItemTransferResult& result, int32_t request, int32_t count) override;
    int32_t CountItemsByTag(const YDBase::YDString& tag) override;
    void OnItemAdded(CCItem& item) override;
    void OnItemRemoved(CCItem& item) override;

    // Puts the item into the slot of the weapon set (-1: the active set; slot 255: wherever it
    // fits); what it displaces goes to the backpack. Ammunition sends a launcher of other
    // ammunition to the backpack, a weapon or shield (kinds 2, 3, 5) the set's ammunition. False
    // when the item could not be placed. An item that lay in no location is taken over either way:
    // refused, it goes to the backpack (default ammunition is deleted).
    bool EquipItem(CCItem& item, int32_t slot, int32_t weaponSet);
    // Takes the item from wherever it is into the backpack; when the backpack cannot take it, it
    // stays where it was. A fixed item stays in its slot and counts as moved; ammunition that left
    // the equipment is replaced by the launcher's default ammunition.
    ItemTransferResult MoveItemToBackpack(CCItem& item);
    // Fixed items and default ammunition stay in their slots.
    static bool IsItemLockedInPlace(const CCItem& item);
    // The equipment's callbacks: an item entered or left a slot of the active set (stats,
    // appearance, weapon style, the item's looks, script events 11 and 12).
    void OnItemEquipped(CCItem* item, int32_t slot);
    void OnItemUnequipped(CCItem* item, int32_t slot);
    // The weapon style the active weapons give; on a change the style's animation sets take over.
    void RefreshWeaponStyle();
    // The style the equipment makes when it differs from the combat state's; null otherwise.
    const WeaponStyle* FindChangedWeaponStyle() const;
    // The equipment-effect mode (save field 16467): every equipped item carries effect 150004 and
    // the creature has no character controller.
    void SetEquipmentEffectMode(bool on);
    bool IsInEquipmentEffectMode() const { return m_ghost; }
    // The frame step's refresh of the stealth look of the equipped items, when one is pending.
    void UpdatePendingStealthLook();
    void SetStealthLookPending() { m_stealthLookPending = true; }
    bool IsStealthLookPending() const { return m_stealthLookPending; }
    // Script event 35 for the ability at once; then the ability's animation set is dropped while a
    // command runs, or played (animation 137) by a queued command when none does.
    void SignalAbilityScriptEvent(int32_t abilityId);
    // -1: the next set.
    void SwitchWeaponSet(int32_t set);
    void CreateDefaultAmmunition(uint16_t baseItem, const CCItem* weapon, int32_t weaponSet);
    void DestroyDefaultAmmunition(int32_t weaponSet);
    void RefillAmmunition() override;
    void SetEquippedItemEffects(bool on);
    void SetAllEquipmentEffects(bool on);
    void ForEachWeaponSetItem(const std::function<void(CCItem&)>& operation);
    void GetWeaponIds(ObjectId& mainHand, ObjectId& offHand) const;
    // Hand 1 is the main hand, any other value the off hand; 0 without an item.
    float GetWeaponAttackRating(int32_t hand) const;
    float GetWeaponBaseDamage(int32_t hand) const;
    float GetWeaponStrengthModifier(int32_t hand) const;
    float GetWeaponArmourPenetration(ObjectId target, int32_t hand) const;
    bool HasRangedWeaponInMainHand() const;
    // Hand 0 or 1; null for any other.
    AttackRecord* GetHandRecord(int32_t hand);
    AttackRecord& GetCurrentAttackRecord() { return m_hands.target; }
    bool GetWeaponStyle(int32_t& style, int32_t& hands) const;
    // A tier value of 0 or less takes the area's.
    void ApplyMaterialProgression(int32_t tierValue);
    void ApplyEquipmentLayout();
    bool CanEquipByMask(const CCItem& item) const;
    uint32_t GetEquippableMask() const { return m_equippableMask; }
    uint32_t GetEquipmentLayout() const { return m_equipmentLayout.Value(); }
    bool CanSwitchWeaponSets() const { return m_canSwitchWeaponSets.Value(); }
    int32_t GetCombatant() const { return m_combatant; }
    void SetCombatant(int32_t value) { m_combatant = value; }
    void SetCanChangeEquipment(bool value) { m_canChangeEquipment.SetValue(value); }
    // Whether a script has scaled the equipped items to a level already.
    bool AreItemsScaled() const { return m_itemsScaled; }
    void SetItemsScaled(bool scaled) { m_itemsScaled = scaled; }
    // Moves the items and the money into the new inventory, which the creature then owns.
    void ReplaceInventory(Inventory* inventory);
    // Moves the items and the money into an inventory someone else owns (the party's), which the
    // creature then uses as its own without ever deleting it.
    void UseSharedInventory(Inventory& shared);
    bool UsesSharedInventory() const { return m_sharedInventory; }
    // A new empty inventory of the backpack size becomes the creature's own; the one it held goes
    // with its contents when it was its own, and stays with its owner when it was shared.
    void CreateOwnInventory();
    // Lets go of the tactics; a creature without them keeps none.
    void ReleaseTactics();
    // The party tells every member of an item that grants an ability: found, the stats take the
    // item ability with that item as its source; gone, the stats let the ability's item source go,
    // refreshing it when another item of the ability is still there and keeping its quick slots
    // when none is.
    void OnQuickslotItemFound(uint32_t abilityId, const CCItem& item);
    void OnQuickslotItemGone(uint32_t abilityId, const YDBase::YDString& tag, bool anotherExists);
    // The creature's own effects (not its items'): applied again, or withdrawn.
    void ReapplyOwnEffects();
    void WithdrawOwnEffects();
    CCItem* FindBackpackItemByAbility(uint32_t ability, const YDBase::YDString& tag, bool exactOnly) const;
    static int32_t CountItemsWith(const ItemLocation& location, const std::function<bool(const CCItem&)>& predicate);
    bool HasHumanoidCombatAnimations() const;

    // --- tactics helpers, locks and template equipment (CCCreatureEquipmentTemplate.cpp) ---
    // The ability a creature needs to pick a lock without a key.
    static constexpr int32_t LockPickingAbility = 4020;
    // Locks at or above this difficulty cannot be picked.
    static constexpr int32_t UnpickableLock = 10000;
    // Lock state of a locked object.
    static constexpr int32_t LockedState = 3;
    // What a lock asks of whoever opens it.
    struct LockRequirements
    {
        int32_t lockState = 0;
        bool keyRequired = false;
        int32_t pickLock = 0;
        YDBase::YDString keyTag;
    };
    // Object id 0 of the data is the target (unset when invalid), object id 1 the item used.
    void SetAttackTargetFromEvent(const CDataArrays& data);
    // Abilities of type 4 take object id [index] of the data as their target (true); any other
    // type clears the target (false). A non-zero `abilityType` stands in for the ability table's.
    bool SetItemAbilityTarget(const CDataArrays& data, uint32_t abilityId, ObjectId& target, uint32_t index,
                              int32_t abilityType = 0) const;
    // A locked lock opens with its key from the inventory or, when no key is required and the
    // lock can be picked, with the lock-picking ability; any other lock state is open.
    bool CanUnlock(const LockRequirements& lock) const;
    // False for anything that is not a placeable with a lock to read.
    bool CanUnlock(CGameObject* placeable) const;
    // True when the placeable's item location holds no items; false for anything that is not a
    // placeable holding items.
    static bool IsPlaceableInventoryEmpty(CGameObject* placeable);
    // Dresses the appearance in the equipment of the creature template `templateName`, weapon set
    // 1 left out. False when the template cannot be opened or has no equipment list.
    static bool ApplyTemplateEquipmentToAppearance(CAppearance& appearance, const YDBase::YDString& templateName);
    // The part that the slot dresses takes the item's model data.
    static void DressAppearancePart(CAppearance& appearance, int32_t slot, const CCItem& item);

    bool CheckItemPropertyScripts(const CCItem* item);
    bool MeetsItemRequirement(const CCItem& item, int32_t index) const;
    bool RunItemPropertyScript(const CCItem& item, int32_t index);
    // Verdict 0: the slot is not possible, 1: allowed, 2: refused.
    bool CanEquipInSlot(const CCItem& item, int32_t slot, int32_t* verdict);
    void AddItemProperty(CCItem& item, int32_t id, int32_t value);
    void RemoveItemProperty(CCItem& item, int32_t id);
    // The answer word that item property scripts set.
    int32_t GetItemScriptAnswer() const { return m_itemScriptAnswer; }
    void SetItemScriptAnswer(int32_t value) { m_itemScriptAnswer = value; }

    int32_t GetGender() const;
    void SetGender(int32_t gender);
    void SetRace(int32_t race);
    int32_t GetRacialType() const;
    // Animation of the combat state's current stance.
    uint32_t GetStanceAnimation() const;

    // --- applying an appearance and assembling the model (CCCreatureModel.cpp) ---
    // 1 when nothing had to be done or the change was started or completed; 0 when the model
    // could not be built (the old model and appearance stay).
    int32_t SetAppearance(const CAppearance& appearance, bool asynchronous, bool keepBase, bool force);
    bool FinishAppearanceChange(const CAppearance& appearance, bool changed, bool keepBase, bool rebuilt);
    // The animation sets of the appearance type: those following the type and the whole model's.
    void AddAppearanceAnimationSets(IAnimatedModel& model, int32_t type);
    bool BuildModel(CAppearance& appearance, IAnimatedModel& model, bool asynchronous, ObjectId owner);
    static bool AssembleModel(CAppearance& appearance, IAnimatedModel& model);
    static void CollectTints(CAppearance& appearance, IAnimatedModel& model);
    static void ApplyPartColour(const CAppearance& appearance, IAnimatedModel& model);
    // A model of no creature built from the appearance at once (a cutscene's figure made from a
    // template), with its skeleton scale and both hands' weapons; false when it cannot be built.
    static bool BuildAppearanceModel(CAppearance& appearance, IAnimatedModel& model);
    // The model's load completion: stage 0 finishes the pending appearance, 1 puts the head morph on.
    void OnModelLoaded(int32_t stage);
    // The completion as the model builder calls it: a creature that is gone is left alone.
    static void OnModelLoadedFor(ObjectId owner, int32_t stage);
    const CAppearance* GetPendingAppearance() const { return m_pendingAppearance.get(); }
    // Dresses the appearance in what the equipment holds now and applies it when the look changed.
    void RefreshEquipmentAppearance();
    // The creature's appearance dressed in what its equipment holds now.
    CAppearance DressedAppearance() const;
    // Destroys the equipped items (and with `includeInventory` the backpack's), equips the
    // "Equip_ItemList" of the creature template `templateName` again and applies the dressed
    // appearance with force. False when the template cannot be opened.
    bool ReloadEquipmentFromTemplate(const YDBase::YDString& templateName, bool includeInventory);
    // Before a rebuild: a model without a detail level gets one.
    void PrepareModelForRebuild(IAnimatedModel& model);
    // The creature's own model, made when it first joins an area: of its appearance's model type,
    // built in the background from the appearance's part names at the creature's detail level.
    void SetupModel();
    bool ApplyAppearanceToModel(const CAppearance& appearance);
    void CollectModels(std::vector<void*>& out) override;

    // --- animation sets (CCCreatureAnimationSets.cpp) ---
    // Kinds: 0 adds, 1 adds as the base set, 2 removes.
    static constexpr int32_t AddAnimationSetKind = 0;
    static constexpr int32_t BaseAnimationSetKind = 1;
    static constexpr int32_t RemoveAnimationSetKind = 2;
    void ApplyAnimationSet(int32_t kind, const YDBase::YDString& name, bool remember = false);
    void RemoveRememberedAnimationSets();
    const std::vector<YDBase::YDString>& GetRememberedAnimationSets() const { return m_rememberedAnimationSets; }
    void ApplyItemAnimationSets(const CCItem& item, int32_t kind);
    void RefreshWeaponAnimationSets();
    void ApplyWeaponAnimationSets(int32_t kind);
    // The short blend into the sets of the hands after they changed.
    static constexpr float WeaponSetBlendSeconds = 0.05f;
    void StartWeaponSetBlend();
    void OnAnimationCopyEffectApplied(CGameEffect& effect);
    void OnAnimationCopyEffectRemoved(CGameEffect& effect);
    void OnEffectApplied(CGameEffect& effect) override;
    void OnEffectRemoved(CGameEffect& effect) override;

    // --- appearance parts, weapon models and animation sets (CCCreatureAppearance.cpp) ---
    // The node of the part; "<chest>" stands for the first of the body-armour, robe and clothes
    // nodes. Null without model, node set or part name.
    static IModelNode* FindAppearancePartNode(const CAppearance& appearance, IAnimatedModel* model, int32_t part);
    static void ApplyFacialHairColour(IAnimatedModel* model, const YDBase::YDString& node, const TintRecord& tint);
    // False, changing nothing, unless the appearance type has all three scale columns.
    static bool ApplySkeletonScale(const CAppearance& appearance, IAnimatedModel* model);
    // Loads the banks of table 2 in rows a and b of the column; a female gender takes a
    // "_fem.anb" variant when that resource exists. True when a bank was loaded.
    static bool LoadAnimationBanks(IAnimatedModel* model, int32_t rowA, int32_t rowB, uint32_t column, int32_t genderA,
                                   int32_t genderB, bool highPriority);
    static int32_t LoadModelParts(IAnimatedModel* model, const std::vector<YDBase::YDString>& names,
                                  IModelPartLoader* loader, int32_t argument, const CAppearance& appearance);
    // Loads the "w_" model of the hand part (3 or 4) and attaches it at its drawn point.
    static bool AttachWeaponModel(int32_t part, const CAppearance& appearance, IAnimatedModel* model,
                                  IModelPartLoader* loader);
    static bool SetPartVariation(IAnimatedModel* model, int32_t part, int32_t value);
    static bool SetWeaponAttachment(IAnimatedModel* model, const CAppearance* appearance, int32_t part,
                                    int32_t point);
    static void UpdatePartVisibility(const CAppearance& appearance, IAnimatedModel* model);
    float GetHeadHeight() override { return GetHeadHeight(false); }
    float GetHeadHeight(bool exact);
    void GetEyePosition(Math::Vector3f& out);
    bool GetHeadTransform(Math::Vector3f& out);
    bool MayShowBodyEffects() const;
    int32_t GetAppearanceKind() const;
    bool HasAppearanceModelName(YDBase::YDString& out) const;
    uint8_t GetAppearanceTypeFlag() const;
    // The appearance copy that a changed appearance is compared against.
    void CopyAppearance();
    const CAppearance* GetAppearanceCopy() const { return m_appearanceCopy.get(); }
    void SwitchCombatAnimationSet(bool inCombat);
    void UpdateWeaponDraw(int32_t kind);
    void RefreshWeaponDraw(int32_t mode);
    void SwapIdleBanks(bool drawn, int32_t kind);
    void SetArmourLayerWeight(float blendTime);
    void SetGenderLayerWeight();
    void SetModelLayerWeight(int32_t layer, bool flag, float weight, float blendTime);
    HeadTracking& GetHeadTracking() { return m_headTracking; }

    // --- sound set (CCCreatureAppearance.cpp) ---
    // The entry whose line always cuts in.
    static constexpr int32_t AlwaysForcedSoundSetEntry = 18;
    // Makes the named set the creature's own (with `keepCopy` also the one saved and restored with
    // the base appearance); an empty name leaves it without one. False when the set fails to load.
    bool LoadSoundSet(const YDBase::YDString& name, bool keepCopy);
    // Plays one of the entry's lines. A probability of 0 takes the entry's own chance; `forced`
    // cuts into a line the creature is still saying.
    void PlaySoundSetEntry(int32_t entry, float probability, bool forced);
    bool DoesSoundSetAlwaysPlay() const { return m_soundSetAlwaysPlays; }

    // --- material parameters (CCCreatureMaterials.cpp) ---
    static void ReadTattooParameters(IAnimatedModel* model, int32_t part, TintRecord& tint);
    static void WriteTintMaskColours(std::vector<Math::Vector4f>& colours, const TintRecord& tint);
    static bool ApplyGoreThreshold(IAnimatedModel* model, float gore);
    // The appearance's gore level while the game shows gore, else 0.
    static float GetShownGoreLevel(const CAppearance& appearance);
    bool ReattachWeaponParts(const CAppearance& appearance);
    // After an item came into or left equipment slot `slot`, its hands show what they hold now.
    void RearmForSlot(int32_t slot);

    // --- interface views (CCCreatureViews.cpp) ---
    // Properties whose sum says that points wait to be spent.
    static constexpr int32_t PointsProperties[3] = {34, 35, 36};
    // A positive value lets a specialization be taken.
    static constexpr int32_t SpecializationPointsProperty = 38;
    static constexpr int32_t ClassProperty = 27;
    // Rules table of specializations, by class.
    static constexpr int32_t SpecializationTable = 3;
    static constexpr int32_t SummonEffectType = 1009;
    // Ability header kind of the skills; every other kind is a talent header.
    static constexpr uint8_t SkillHeaderKind = 3;

    // A rank of 0 removes the class's entry; "ClassRanks" notifies once in every case.
    void SetClassRank(uint32_t classId, uint32_t rank);
    // 0 when the creature has no rank in the class.
    uint32_t GetClassRank(uint32_t classId) const;
    static EffectGUIInfo* FindEffectView(uint32_t abilityId, const YDBase::YDDynArray<EffectGUIInfo*>& views);
    // One view per distinct ability among the effects, from the first effect of each.
    void RebuildEffectList();
    // Refreshes the timing of the views there are; makes and drops none.
    void UpdateEffectList();
    // The creator of the single summon effect of a summoned creature, else -1.
    ObjectId GetSummonerId();
    // Recomputes "CanLevelUp" from the points to spend and tells the party.
    void UpdateCanLevelUp();
    // The current command and the one queued behind it, as the interface names and shows them;
    // empty when there is none.
    void UpdateActionViews();
    const TlkString& GetCurrentActionName() const { return m_currentAction.Value(); }
    const YDBase::YDString& GetCurrentActionIcon() const { return m_currentActionIcon.Value(); }
    const TlkString& GetPendingActionName() const { return m_pendingAction.Value(); }
    const YDBase::YDString& GetPendingActionIcon() const { return m_pendingActionIcon.Value(); }
    bool HasPointsToSpend() const;
    // Takes the portrait values that the current save header holds (player characters only).
    void LoadPortraitProperties();
    // Makes the renderer on first use, then frames and refreshes the portrait.
    bool GetPortraitRenderer();
    IPortraitRenderer* GetPortraitRendererObject() const { return m_portraitRenderer.get(); }
    PortraitProperties* GetPortraitProperties() const { return m_portraitProperties.Value(); }
    // The image the interface shows as the portrait: a render texture's name or a fixed image.
    const YDBase::YDString& GetPortraitImage() const { return m_portrait.Value(); }
    void SetPortraitImage(const YDBase::YDString& image) { m_portrait.SetValue(image); }
    // Tells what watches "PortraitProperties" that the framing changed.
    void NotifyPortraitPropertiesChanged() { m_portraitProperties.NotifyChanged(); }
    const YDBase::YDDynArray<ClassRank*>& GetClassRanks() const { return m_classRanks.Value(); }
    const YDBase::YDDynArray<EffectGUIInfo*>& GetEffectViews() const { return m_effectList.Value(); }
    SmartData::ShortArrayAttribute& GetMinimizedSkillHeaders() { return m_minimizedSkillHeaders; }
    SmartData::ShortArrayAttribute& GetMinimizedTalentHeaders() { return m_minimizedTalentHeaders; }
    void SetSummoned(bool summoned) { m_isSummonedCreature.SetValue(summoned); }

    // --- perception, volume overlaps, targeting and status effects (CCCreaturePerception.cpp) ---
    // Script events the creature queues on itself as game event 10.
    static constexpr int32_t PerceptionEventType = 25;
    static constexpr int32_t Property8SpentEventType = 64;
    static constexpr int32_t SpendableProperty = 8;
    // The ability of the player's creature that switches the hostile markers to their second set.
    static constexpr int32_t HostileMarkerAbility = 21;
    // Looping visual effects that mark party members, hostile creatures and those in combat.
    static constexpr int32_t StatusEffectNone = 0;
    static constexpr int32_t StatusEffectInCombat = 30002;
    static constexpr int32_t StatusEffectPartyCreature = 30005;
    static constexpr int32_t StatusEffectPartyMember = 30006;
    static constexpr int32_t StatusEffectHostile = 30012;
    static constexpr int32_t StatusEffectMarkerSetOffset = 14;

    // The faction table's answer; false without one.
    bool IsHostileTo(ObjectId other) const;
    // 1 when the other creature was newly perceived under the given view (see CanSee), else 0.
    int32_t TriggerPerception(ObjectId other, bool flag, ObjectId area, bool roomVisible, const Math::Vector3f& point);
    // A hidden creature is signalled but not kept, so that the next trigger signals it again.
    void AddPerceived(CCCreature& other, bool hidden);
    void SignalPerception(CCCreature& other, uint8_t a, uint8_t b);
    bool HasHostilePerceived() const;
    // Hostile-only 1 lists the hostile ids, 0 all of them, any other value none.
    void ListPerceived(std::vector<ObjectId>& out, int32_t hostileOnly) const;
    // Recompute the volumes that hold the creature and signal the changes; 1 when the list changed.
    int32_t UpdateOverlapsAt(const Math::Vector3f& point);
    int32_t UpdateOverlapsInArea(const Math::Vector3f& point, ObjectId area);
    // Signals the zones left and entered against the stored set; true when any was signalled.
    bool UpdateTriggerContacts(const std::vector<ObjectId>& newList);
    const std::vector<ObjectId>& GetOverlaps() const { return m_overlaps; }
    const std::vector<ObjectId>& GetCarriedEffectAreas() const { return m_carriedEffectAreas; }
    void AddCarriedEffectArea(ObjectId id) { m_carriedEffectAreas.push_back(id); }
    // Areas of effect list and unlist a creature in its overlap list themselves when they move
    // over it, so that each enter and exit is signalled once whoever moved.
    bool HasOverlap(ObjectId id) const
    {
        for (const ObjectId listed : m_overlaps)
            if (listed == id)
                return true;
        return false;
    }
    void AddOverlap(ObjectId id);
    void RemoveOverlap(ObjectId id) { std::erase(m_overlaps, id); }
    void RemoveCarriedEffectArea(ObjectId id);
    bool IsTargetable() override;
    bool IsLootableBody();
    void UpdateStatusEffect(bool force);
    uint8_t GetStatusEffectVariant() const { return m_statusEffectVariant; }
    void SetStatusEffectVariant(uint8_t value);
    bool IsInCombat() const { return m_inCombat.Value(); }
    void SetInCombat(bool inCombat) { m_inCombat.SetValue(inCombat); }
    // The type of the looping visual effect (0: none).
    int32_t GetLoopingStatusEffect() const { return m_loopingStatusEffect; }
    // Property 8 (mana or stamina) changed from `before`: script event 64 when it ran out now.
    void OnManaOrStaminaChanged(float before);
    // Health changed from `before`; `notify` as the stats' writer was asked: crossing zero runs
    // the death or the revival (CCCreatureUpdate.cpp).
    void OnHealthChanged(float before, bool notify);

    // --- the save structs (CCCreatureSave.cpp, CCCreatureSaveFields.cpp) ---
    // A creature of an area, a party member and the player's creature each have their struct
    // type; the player record "PLYR" refers to the player's creature.
    static constexpr uint32_t AreaCreatureStructType = YDBase::FourCC("CRE1");
    static constexpr uint32_t FollowerStructType = YDBase::FourCC("CRL1");
    static constexpr uint32_t PlayerCreatureStructType = YDBase::FourCC("CRP1");
    static constexpr uint32_t ClassRankStructType = YDBase::FourCC("CSR1");
    static constexpr uint32_t HeaderStructType = YDBase::FourCC("CMA1");
    // The blocks of fields that the struct types combine, after the placed object's own.
    static void DeclareCommonSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    static void DeclarePartySaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    static void DeclareCreatureSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    static void DeclareFollowerSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    static void DeclarePlayerSaveFields(GFF4StructDefinition& definition, GFF4Document& document);
    // "CRE1", "CRL1" and "CRP1": their indices, -1 when refused.
    static int32_t GetCreatureStructType(GFF4Document& document);
    static int32_t GetFollowerStructType(GFF4Document& document);
    static int32_t GetPlayerStructType(GFF4Document& document);
    // "PLYR", after "CRP1" that it refers to; its index, -1 when refused.
    static int32_t DeclarePlayerStruct(GFF4Document& document);
    // The save schema's call for the player: the same as DeclarePlayerStruct.
    static int32_t DefineSaveStructs(GFF4Document& document);
    // Writes what the struct declares; an empty handle writes nothing.
    void SaveToGff(GFF4Struct& data) override;
    // Restores what the struct holds over the template's values; 0 for an empty struct.
    int32_t LoadFromSaveGff(const GFF4Struct& data) override;
    bool IsGhost() const { return m_ghost; }
    bool IsMaterialProgressionApplied() const { return m_materialProgressionDone; }
    const YDBase::YDString& GetCurrentSoundSetName() const { return m_currentSoundSetName; }
    void SetCurrentSoundSetName(const YDBase::YDString& name) { m_currentSoundSetName = name; }
    int32_t GetDeathTimer() const { return m_deathTimerMs; }
    void SetDeathTimer(int32_t ms) { m_deathTimerMs = ms; }
    const Math::Vector3f& GetLeashPoint() const { return m_leashPoint; }
    float GetLeashRadius() const { return m_leashRadius; }
    int32_t GetTreasureCategory() const { return m_treasureCategory; }
    bool GetShowAsAllyOnMap() const { return m_showAsAllyOnMap.Value(); }
    bool CanChangeEquipment() const { return m_canChangeEquipment.Value(); }
    // --- animation events and hit reactions (CCCreatureAnimationEvents.cpp) ---
    // Animations this creature plays by itself.
    static constexpr uint32_t IdleAnimation = 1;
    static constexpr uint32_t FallbackTimedAnimation = 107;
    static constexpr uint32_t FirstFidgetAnimation = 640;
    static constexpr int32_t FidgetCount = 5;
    static constexpr uint32_t StaggerAnimation = 176;
    static constexpr uint32_t FlinchAnimation = 181;
    static constexpr int32_t HitReactionMs = 500;
    // The script events the creature posts itself about its attacks.
    static constexpr int32_t HitScriptEvent = 29;
    static constexpr int32_t AbilityImpactScriptEvent = 31;
    static constexpr int32_t ProjectileScriptEvent = 93;
    // Visual effects of animation events, and the default effect of event 30.
    static constexpr int32_t EventEffect = 8;
    static constexpr int32_t BodyEffect = 1026;
    static constexpr int32_t DefaultEventEffect = 1015;
    static constexpr int32_t AbilityEffect3007 = 3007;
    static constexpr int32_t AbilityEffect3007Ability = 150004;

    // The reaction to one animation event, then its sounds and the movement controller. With
    // `soundOnly` only the sounds play. An event no reaction took goes to the placed object, whose
    // answer is then the result.
    bool HandleAnimationEvent(const AnimationEvent& event, bool soundOnly) override;
    bool OnHitEvent(const AnimationEvent* event);
    bool OnMeleeContactEvent(const AnimationEvent* event);
    bool OnWeaponDrawEvent(int32_t type);
    bool OnAbilityImpactEvent(const AnimationEvent* event);
    bool OnPartVisibilityEvent();
    bool OnStanceAnimationEvent();
    bool PlayEventEffect8();
    bool PlayBodyEffect();
    bool ApplyEventEffect(const AnimationEvent* event);
    bool OnLinkRateEvent(const AnimationEvent& event);
    bool BeginRootMotion();
    bool EndRootMotion();
    bool SetNodeHiddenEvent(const AnimationEvent& event);
    // The release of a projectile: the ability script hears of it at once.
    bool HandleAnimEventType10(const AnimationEvent& event) override;
    // Animation event 9 of an attack or ability: the creature fires its projectile.
    void HandleAnimEventType9() override { FireAttackProjectile(); }
    // Makes the projectile of the current attack (command 1) or ability (command 25), held at the
    // hand until event 10 releases it; an ability without one applies at once.
    void FireAttackProjectile();
    // --- projectile hits and ability data (CCCreatureProjectileImpact.cpp) ---
    // A projectile of the impact type hit the creature: the impact sounds on the creature's own
    // surface at the point.
    void OnProjectileImpact(int32_t impactType, const Math::Vector3f& point) override;
    // The creature's side of an ability impact event: the item of an item ability (object 1) and,
    // while the creature's ability record is that ability's, its hit count (integer 2).
    void AddAbilityDataToEvent(CScriptEvent& event, int32_t abilityId);
    // An animation that stops: a stow over movement ends in the exploration set.
    bool StopEventAnimation(const AnimationEvent& event) override;
    void StartHitReaction(const Math::Vector4f& direction);
    bool IsHitReacting();
    void ClearHitReaction();
    // Plays the animation (107 when the model lacks it) fitted to the combat state's attack
    // duration; the milliseconds until its blend-out starts.
    int32_t PlayAnimationTimed(uint32_t animation);
    // A fidget of 640 to 644 in the modes that show them (0, 1 and 3), else 0.
    static uint32_t PickIdleAnimation();
    void ApplyAbilityEffect3007(ObjectId target);
    // The value the last event 8 carried.
    int32_t GetAnimationEventValue() const { return m_animationEventValue; }
    // The reader of the value (the party picker's figures) takes it.
    void ClearAnimationEventValue() { m_animationEventValue = 0; }

    // --- sounds (CCCreatureSounds.cpp) ---
    // Surface labels that sounds know; any other becomes the default.
    static constexpr int32_t DefaultSurfaceLabel = 16;
    static constexpr float DefaultBodyHeight = 0.9f;
    static constexpr uint32_t FootstepSpacingMs = 560;
    static constexpr uint32_t BodySoundSpacingMs = 260;
    // What a footstep sound event asks of the audio director.
    struct FootstepQuery
    {
        int32_t kind = 0;
        int32_t soundIndex = 0;
        uint32_t surface = 0;
        bool scuff = false;
    };
    // Rebuilds the sound values from the appearance and the weapons; `keepVoice` keeps the hashes.
    void BuildSoundParameters(bool keepVoice);
    // The parameter record of a sound event, by its type.
    Ydrin::SoundParameters BuildSoundEventParameters(const AnimationEvent& event);
    // Plays the sounds of an animation event.
    void HandleSoundEvent(const AnimationEvent& event);
    bool MayPlaySounds() const;
    void PlaySurfaceSound(int32_t row, const Math::Vector3f& position) override;
    // Null: at the creature's position.
    void PlayFoleySound(const Math::Vector3f* position);
    bool FillFootstepQuery(const AnimationEvent& event, FootstepQuery& out);
    bool PlaySoundOnInstance(Ydrin::ISoundInstance* instance, const YDBase::YDString& eventName,
                             YDBase::YDString& resource);
    void PlayVoiceOver(IConversationVoiceOver* conversation, bool stopCurrent);
    void StopAllSounds();
    // Emitter positions, the reverb environment and the gait, once a frame.
    void UpdateMovementSounds(float seconds);
    // The two emitters are made with the creature's first sound; null without audio output.
    Ydrin::ISoundEmitter* GetSoundEmitter(int32_t index) const { return m_emitters[index].get(); }
    void SetVoiceOverName(const YDBase::YDString& name) { m_voiceOverName = name; }
    uint32_t GetSurfaceLabel() const { return m_surfaceLabel; }
    uint32_t GetSoundTypeHash() const { return m_soundTypeHash; }
    uint32_t GetVoiceTypeHash() const { return m_voiceTypeHash; }
    int32_t GetWeaponSoundRow(int32_t hand) const { return m_weaponSoundRows[hand == 0 ? 0 : 1]; }
    uint8_t GetSoundTypeByte() const { return m_soundTypeByte; }
    void SetSoundTypeByte(uint8_t value) { m_soundTypeByte = value; }
    float GetWalkRunValue() const { return m_walkRun; }
    void SetWalkRunValue(float value) { m_walkRun = value; }
    float GetFoleyDistance() const { return m_foleyDistance; }
    const Math::Vector3f& GetLastFoleyPosition() const { return m_lastFoley; }
    float GetEnvironmentTimer() const { return m_environmentTimer; }
    void SetEnvironmentTimer(float seconds) { m_environmentTimer = seconds; }

    // --- combat stance, fidgets and threat (CCCreatureCombat.cpp) ---
    static constexpr uint32_t DrawAnimation = 100;
    static constexpr uint32_t StowAnimation = 101;
    static constexpr uint32_t DrawMovingAnimation = 108;
    static constexpr uint32_t StowMovingAnimation = 109;
    static constexpr uint32_t DrawAltAnimation = 110;
    static constexpr uint32_t StowAltAnimation = 111;
    static constexpr uint8_t PlayAnimationCommand = 14;
    static constexpr uint8_t DrawWeaponsCommand = 39;
    // The stats' total of this property is the threat that fades each second.
    static constexpr int32_t ThreatDecayProperty = 40;
    // Enters (1) or leaves (anything else) the combat stance; nothing when it is the state already.
    void SetCombatState(int32_t state);
    void EnterCombatStance();
    void LeaveCombatStance();
    // `reset` (or the idle animation) also ends the object link.
    bool PlayAnimation(int32_t animation, float speed, float blendRate, int32_t reset) override;
    void UpdateIdleFidget(int32_t frameMs);
    void DecayThreat(int32_t frameMs);
    // --- head tracking, highlight, selection actor, holds, looping effect and portrait
    // (CCCreatureVisualState.cpp) ---
    // Rules table 0: animations during which the head does not track.
    static constexpr uint32_t NoHeadTrackingColumn = 0x07ef3cc0u;
    static constexpr const char16_t* CoarseSelectionActorName = u"CoarseSelectionActor";
    static constexpr uint32_t SelectionShapeFlag = 0x20000u;
    // Marker kinds: the selection marker, the action-progress floaty and the party marker.
    static constexpr int32_t SelectionMarker = 1;
    static constexpr int32_t ActionMarker = 4;
    static constexpr int32_t PartyMarker = 5;
    // Map flags.
    static constexpr uint32_t MapHostile = 1;
    static constexpr uint32_t MapInParty = 2;
    static constexpr uint32_t MapShowAsAlly = 4;
    static constexpr uint32_t MapPlayer = 8;
    // Made on first use.
    HeadTrackingController& GetHeadTrackingController();
    HeadTrackingController* FindHeadTrackingController() const { return m_headTrackingController.get(); }
    void SetHeadTrackingEnabled(bool enabled);
    bool IsHeadTrackingEnabled() const { return m_headTrackingEnabled; }
    // The creature's own id empties the slot.
    void SetLookAtTarget(ObjectId id, int32_t slot);
    void SetHeadTrackingOffset(float yaw, float pitch);
    void UpdateHeadTracking(float seconds);
    void RefreshHeadTracking();
    void ClearModelRequest() override;
    // Freezing stops the head turning; thawing starts it again.
    void SetAnimationFrozen(bool frozen);
    bool IsAnimationFrozen() const { return m_animationFrozen; }
    void SetStatue(bool statue);
    bool IsStatue() const { return m_statue; }
    // Kinds 1 and 5 only; one floaty of a kind at a time.
    void ShowMarker(int32_t kind);
    void HideMarker(int32_t kind);
    // -1: none.
    int32_t GetMarker(int32_t kind) const;
    void UpdateSelectionMarker(bool force, int32_t unused) override;
    // Level 0 clears the highlight, 1 shows the hostile or the friendly colour; others change
    // nothing.
    void SetHighlightColour(int32_t level) override;
    void UpdateCoarseSelectionActor();
    Physics::IPhysicsActor* FindCoarseSelectionActor();
    // The holds that keep the character controller in place in its scene.
    void SetCharacterControllerHold(int32_t count);
    void RefreshCharacterControllerHold();
    // Adds one hold, or takes one away; the controller hears only when held turns into free or back.
    void ChangeCharacterControllerHold(bool add);
    int32_t GetCharacterControllerHold() const { return m_controllerHold; }
    // One looping visual effect at a time; type 0 stops it. The same type again changes nothing
    // unless forced.
    void SetLoopingEffect(int32_t type, bool force);
    int32_t GetLoopingEffectId() const { return m_loopingEffectId; }
    void ClearVisualEffects() override;
    void DetachFromAnchor();
    void ClearWeaponParts();
    // Parts 3 and 4 only.
    void ClearWeaponPart(int32_t part);
    void EnableWeaponTrail(bool enabled);
    bool IsWeaponTrailEnabled() const { return m_weaponTrail; }
    uint32_t GetMapFlags();
    // Poses and frames the portrait again (no redress); true without a renderer: there is
    // nothing to draw.
    bool RenderPortrait();
    // A portrait asked for while the model loaded is drawn now.
    void OnModelLoadFinished() override;
    bool ReleasePortraitRenderer();

    // --- death, body bag and corpse fade (CCCreatureDeath.cpp) ---
    static constexpr int32_t CorpseFadeMs = 2000;
    static constexpr int32_t CorpseDestroyDelayMs = 1500;
    static constexpr uint32_t CorpseKeepVariable = 4;
    // The module's corpse lifetime in milliseconds (the module's default without a module).
    static int32_t GetCorpseLifetime();
    // The placeable template of body bags, a game setting.
    static const YDBase::YDString& GetBodyBagTemplate();
    static void SetBodyBagTemplate(const YDBase::YDString& name);
    bool HasLoot();
    void SpawnBodyBag(bool force);
    void ReleaseBodyBag(bool forget);
    bool CanCorpseFade();
    // The fade starts `delay` + 1 ms from now, unless it has begun already.
    void HastenCorpseFade(int32_t delay);
    void SetMouseOver(bool over) override;
    void SetHighlightRequest(bool request) override;
    ObjectId GetBodyBagId() const { return m_lootContainerId; }
    bool IsCorpseFadeForced() const { return m_corpseFadeForced; }
    void SetNoPermDeath(bool value) { m_noPermDeath = value; }

    // --- linked reactions, event effects, the carried controller and overlapping steps
    // (CCCreatureAnimationEvents.cpp, CCCreatureVisualState.cpp, CCCreatureSounds.cpp) ---
    // The effect that links this creature's animations to another creature's.
    static constexpr int32_t LinkEffectType = 7;
    // The linked reactions 364 to 366 follow the stance animations 336 to 338 in their order.
    static constexpr uint32_t LinkedReactionOffset = 28;
    // The sound type whose many feet overlap their steps: each step plays on an instance of its
    // own, so that the next one does not cut it short.
    static constexpr uint32_t OverlappingStepsSoundType = 0x9378fa6au;
    // Event 32: the reaction to the creature that the first link effect names; false without one.
    bool PlayLinkedReactionAnimation(const AnimationEvent& event);
    // 364, 365 or 366 by the weapon stance of the linked creature; 0 without a link or stance.
    uint32_t GetLinkedReactionAnimation();
    // What every animation event does beyond its reaction and its sounds.
    void HandleAnimationEventEffects(const AnimationEvent& event);
    // Deletes the character controller, after taking its carried object off and deleting that;
    // the controller's answer to its release, 0 without a controller.
    int32_t ReleaseAttachedController();
    // The head's answer to an animation about to play: one marked still stops it, any other starts
    // it when it is not turning already.
    void RefreshHeadTracking(uint32_t animation);

protected:
    bool AcceptsPlayerTag() override { return m_charType == 1; }

private:
    struct DescriptorTag
    {
    };
    explicit CCCreature(DescriptorTag);

    // One published attribute: its name and where the creature holds it (null while it has none).
    struct PublishedAttribute
    {
        const char16_t* name;
        SmartData::IAttribute* (*find)(CCCreature& creature);
    };
    static const std::vector<PublishedAttribute>& GetPublishedAttributeTable();

    // The second phase of construction (CCCreatureConstruction.cpp).
    void CreateComponents();
    void PublishAttributes();
    // Deletes the elements of an interface array and empties it.
    template <class T>
    static void DeleteElements(SmartData::ObjectArrayAttribute<T>& array);

    // Interface attributes, in declaration order.
    SmartData::BoolAttribute m_isCreature{true};
    SmartData::StringAttribute m_unnamedText;
    SmartData::TlkStringAttribute m_description;
    SmartData::IntAttribute m_rank{0};
    SmartData::StringAttribute m_portrait;
    SmartData::BoolAttribute m_isHostile{false};
    // The party flag's attribute: every write of it also writes m_inPartyFlag, before any observer
    // hears of it.
    class PartyFlagAttribute final : public SmartData::BoolAttribute
    {
    public:
        explicit PartyFlagAttribute(bool& mirror) : SmartData::BoolAttribute(false), m_mirror(mirror) {}
        void SetValue(const bool& value) override
        {
            m_mirror = value;
            SmartData::BoolAttribute::SetValue(value);
        }

    private:
        bool& m_mirror;
    };
    PartyFlagAttribute m_isInParty{m_inPartyFlag};
    SmartData::BoolAttribute m_isDead{false};
    SmartData::ObjectPointerAttribute<CCCreature> m_combatTarget{nullptr};
    SmartData::ObjectArrayAttribute<CCreatureAttribute> m_attributes;
    SmartData::ObjectArrayAttribute<ClassRank> m_classRanks;
    SmartData::ObjectArrayAttribute<CCreatureAttribute> m_heroicStats;
    SmartData::ObjectArrayAttribute<CCreatureAttribute> m_heroicPartyStats;
    SmartData::ObjectPointerAttribute<PortraitProperties> m_portraitProperties{nullptr};
    SmartData::IntAttribute m_floatyType{0};
    SmartData::ObjectArrayAttribute<EffectGUIInfo> m_effectList;
    SmartData::BoolAttribute m_paralyzed{false};
    SmartData::BoolAttribute m_poisoned{false};
    SmartData::BoolAttribute m_canChangeEquipment{true};
    SmartData::BoolAttribute m_isSummonedCreature{false};
    SmartData::UIntAttribute m_summonedCreatureId{static_cast<uint32_t>(InvalidObjectId)};
    SmartData::BoolAttribute m_inCombat{false};
    SmartData::UIntAttribute m_equipmentLayout{0u};
    SmartData::BoolAttribute m_canSwitchWeaponSets{true};
    SmartData::TlkStringAttribute m_currentAction;
    SmartData::StringAttribute m_currentActionIcon;
    SmartData::TlkStringAttribute m_pendingAction;
    SmartData::StringAttribute m_pendingActionIcon;
    SmartData::ShortArrayAttribute m_minimizedSkillHeaders;
    SmartData::ShortArrayAttribute m_minimizedTalentHeaders;

    ObjectLink m_objectLink{this};
    SmartData::FloatAttribute m_abilityUpkeepCost{0.0f};

    // Timing and state.
    ObjectId m_lootContainerId = InvalidObjectId;
    uint32_t m_nonInteractiveWord = 0;
    bool m_examineOnly = false;
    bool m_sharedTargetMark = false;
    uint8_t m_charType = 0;
    bool m_importedHero = false;
    bool m_charGenConfirmed = false;
    ObjectId m_ownerId = 0;
    int32_t m_stealthMode = 0;
    float m_stealthRadius = DefaultStealthRadius;
    bool m_shown = false;
    bool m_isPlayerObject = false;
    uint32_t m_markAnimations[2] = {0, 0};

    std::unique_ptr<CAppearance> m_appearance;
    // A new appearance waiting for its model.
    std::unique_ptr<CAppearance> m_pendingAppearance;
    // What the pending appearance's change carries to its finish.
    bool m_pendingChanged = false;
    bool m_pendingKeepBase = false;
    std::vector<YDBase::YDString> m_rememberedAnimationSets;
    // The other creature's set that an animation-copy effect made this one's base.
    YDBase::YDString m_copiedAnimationSet;
    std::unique_ptr<DirectMovementController> m_directMovement;
    MovementController m_movement;
    HandsRecord m_hands;
    std::unique_ptr<ActionProgress> m_actionProgress;
    std::unique_ptr<CombatState> m_combatState;
    bool m_itemsScaled = false;
    std::unique_ptr<CAppearance> m_appearanceCopy;
    HeadTracking m_headTracking;

    SmartData::BoolAttribute m_userSelected{false};
    SmartData::BoolAttribute m_canLevelUp{false};
    // Owned through these attributes.
    SmartData::ObjectPointerAttribute<CCCreatureStats> m_stats{nullptr};
    SmartData::ObjectPointerAttribute<Equipment> m_equipment{nullptr};
    SmartData::ObjectPointerAttribute<Inventory> m_inventory{nullptr};
    // Set while m_inventory is another owner's (the party's).
    bool m_sharedInventory = false;
    SmartData::ObjectPointerAttribute<PartyTactics> m_tactics{nullptr};
    SmartData::BoolAttribute m_showAsAllyOnMap{false};

    std::vector<ObjectId> m_ownAreaEffects;

    // Signals the changes against the new list and keeps it when anything was sent.
    int32_t CommitOverlaps(std::vector<ObjectId>& found);

    // The creature's own template labels, after the placed object's (CCCreatureSave.cpp).
    void ReadCreatureLabels(const CResGFF& gff, CResStruct data, uint32_t flag);

    // Items and equipment.
    uint32_t m_equippableMask = 0xFFFFFFFFu;
    bool m_materialProgressionDone = false;
    int32_t m_combatant = 0;
    int32_t m_itemScriptAnswer = 0;
    bool m_effectsChanged = false;

    static inline int32_t s_propertyViewCount = 0;

    // --- game events, template, stealth and timers ---
    struct PoolEntry
    {
        YDBase::YDString name;
        bool waiting = true;
    };
    bool m_templateReloadGuard = false;
    uint32_t m_messageStringId = 0;
    float m_soundLevels[SoundInstanceCount] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_soundParametersDirty = false;
    int32_t m_idleTimer = 0;
    int32_t m_retaliationTimer = 0;
    int32_t m_countdown = 0;
    bool m_countdownRunning = false;
    bool m_controllable = true;
    float m_heartbeatInterval = 0.0f;
    float m_heartbeatElapsed = 0.0f;
    std::unique_ptr<PoolEntry> m_poolEntry;
    bool m_lastAIStepRan = false;
    float m_lastAIStepSeconds = 0.0f;
    // Template values.
    int32_t m_importance = 0;
    int32_t m_package = 0;
    int32_t m_packageAI = 0;
    int32_t m_treasureCategory = 0;
    int32_t m_trackable = 0;
    YDBase::YDString m_soundSetName;
    bool m_noPermDeath = false;
    bool m_selectable = true;
    bool m_hasConversation = false;
    ResRef m_dialog;

    // --- movement glue, incline and throttle ---
    static inline bool s_aiThrottle = true;
    static inline bool s_smoothing = true;
    // The creature's smoothed point and incline limits (read only while the incline is worked out
    // again).
    Math::Vector3f m_smoothedPoint{0.0f, 0.0f, 0.0f};
    float m_maxPitch = 0.0f;
    float m_maxRoll = 0.0f;
    int32_t m_inclineMethod = 0;
    float m_headHeight = 0.0f;
    // The leash's point: read every LeashIntervalMs only.
    Math::Vector3f m_leashPoint{0.0f, 0.0f, 0.0f};

    // What the frame's own steps (the leash, the incline, the throttle and the controller's
    // growth) read of every creature each frame, in one cache line of its own: the creature is
    // large and its other fields are cold, so that one line is all a frame step brings in. The
    // copies in it are written where their originals change: the party flag by its attribute, the
    // appearance's type by the appearance (NoAppearanceType without one), the model by the placed
    // object, the locomotion mode and motion flag by the movement controller.
    static constexpr int32_t NoAppearanceType = -1;
    // The appearance type whose creatures are never throttled.
    static constexpr int32_t AlwaysAnimateAppearance = 14;
    // The throttle's periods by model mode: 0, 2, any other.
    static constexpr float ThrottleNear = 0.1f;
    static constexpr float ThrottleMid = 0.2f;
    static constexpr float ThrottleFar = 0.5f;
    static constexpr float MovementEpsilon = 1e-6f;
    static float ThrottlePeriodOfMode(uint32_t mode)
    {
        return mode == 0 ? ThrottleNear : (mode == 2 ? ThrottleMid : ThrottleFar);
    }
    // The period of the creature's model (minus infinity, never reached, for a model that always
    // animates).
    float ModelThrottlePeriod() const;
    // The leash's distance test, every LeashIntervalMs: signals the leash event on leaving it.
    void TestLeashDistance();
    // One step of the incline from `value` toward `target`.
    float InclineStep(float value, float target, float maxStep) const
    {
        if (std::fabs(target - value) < MovementEpsilon || m_inclineSnap)
            return target;
        return target > value ? std::min(target, value + maxStep) : std::max(target, value - maxStep);
    }
    // The capsule's growth toward its target size, as far as the scene lets it.
    void GrowTowardTargets();
    // -1: the next AI step runs at once.
    alignas(64) float m_throttleAccumulator = -1.0f;
    uint32_t m_modelMode = 0;
    IAnimatedModel* m_modelCopy = nullptr;
    int32_t m_appearanceTypeCopy = NoAppearanceType;
    float m_leashRadius = 0.0f;
    int32_t m_leashClock = 0;
    float m_targetPitch = 0.0f;
    float m_targetRoll = 0.0f;
    float m_pitchRate = 180.0f;
    float m_rollRate = 180.0f;
    float m_modelPitch = 0.0f;
    float m_modelRoll = 0.0f;
    // The controller's growth toward these (-1: none).
    float m_targetRadius = -1.0f;
    float m_targetHeight = -1.0f;
    LocomotionCopy m_locomotion;
    bool m_inPartyFlag = false;
    // Bits, so that the line holds them all.
    bool m_throttleExempt : 1 = false;
    bool m_outsideLeash : 1 = false;
    bool m_inclineDirty : 1 = true;
    bool m_inclineSnap : 1 = false;

    // --- character controller ---
    std::unique_ptr<Physics::IPhysicsController> m_controller;
    bool m_placing = false;
    float m_capsuleOffset = 0.0f;
    bool m_ghost = false;
    bool m_stealthLookPending = false;
    bool m_physicsControlled = false;

    // --- command updates and engagement rings ---
    EngagementRingSet m_rings;
    // The creatures whose rings may hold this one (once each): leaving the area visits only them,
    // not every object of the area.
    std::vector<ObjectId> m_ringHolders;
    std::set<ObjectId> m_perceived;
    int32_t m_nextRingUpdate = 0;

    // --- path region, area registration, queued commands and loading ---
    static inline uint32_t s_globalLoadFlags = 0;
    int32_t m_pathRegion = -1;
    int32_t m_areaEntryHandle = -1;
    Math::Vector3f m_reservedDestination{0.0f, 0.0f, 0.0f};
    bool m_pathRequestFlag = false;
    LinkedCommandParameters m_linkedCommand;
    bool m_loadingFromSave = false;

    // --- perception and volume overlaps ---
    std::vector<ObjectId> m_carriedEffectAreas;
    std::vector<ObjectId> m_overlaps;
    uint8_t m_statusEffectVariant = 0;
    int32_t m_loopingStatusEffect = 0;

    // Interface views: made on first use, released with the creature.
    std::unique_ptr<IPortraitRenderer> m_portraitRenderer;

    // --- the save structs ---
    void SaveStatsToGff(GFF4Struct& data);
    void LoadStatsFromGff(const GFF4Struct& data);
    YDBase::YDString m_currentSoundSetName;
    int32_t m_deathTimerMs = 0;
    // --- animation events, sounds and combat stance ---
    // A new play-animation command (14) for the animation; null when no node can be had.
    static CommandNode* NewPlayAnimationCommand(uint32_t animation);
    // Queues command 14 with the animation at the front, integer 3 = 1.
    void QueueStanceAnimation(uint32_t animation);
    void QueueDrawCommand(bool draw, int32_t delayMs);
    // Plays the sounds of one event on the emitter or instances, handing each to the model.
    void PlayEventSounds(int32_t type, const AnimationEvent& event, const Ydrin::SoundParameters& parameters);
    bool EnsureSoundObjects();
    int32_t m_animationEventValue = 0;
    uint32_t m_surfaceLabel = DefaultSurfaceLabel;
    uint32_t m_soundTypeHash = 0;
    uint32_t m_voiceTypeHash = 0;
    int32_t m_weaponSoundRows[2] = {-1, -1};
    uint8_t m_soundTypeByte = 0;
    float m_walkRun = 0.0f;
    uint8_t m_lastLocomotionMode = 0;
    float m_environmentTimer = 0.0f;
    Math::Vector3f m_lastFoley{0.0f, 0.0f, 0.0f};
    float m_foleyDistance = 1.0f;
    YDBase::YDString m_voiceOverName;
    // Voice and body; the instances: left and right foot, then the two alternating body sounds.
    std::unique_ptr<Ydrin::ISoundEmitter> m_emitters[2];
    std::unique_ptr<Ydrin::ISoundInstance> m_instances[SoundInstanceCount];
    uint32_t m_footstepTicks[2] = {0, 0};
    uint32_t m_bodySoundTick = 0;
    bool m_bodySoundToggle = false;
    // --- sound set ---
    // The set's own chances are ignored: every line plays.
    bool m_soundSetAlwaysPlays = false;
    // --- head tracking, holds, looping effect, death and body bag ---
    std::unique_ptr<HeadTrackingController> m_headTrackingController;
    bool m_headTrackingEnabled = true;
    bool m_animationFrozen = false;
    bool m_statue = false;
    int32_t m_controllerHold = 0;
    // Null for a kind the creature keeps no marker of.
    int32_t* FindMarker(int32_t kind);
    int32_t m_selectionMarker = -1;
    int32_t m_actionMarker = -1;
    int32_t m_partyMarker = -1;
    int32_t m_loopingEffectId = -1;
    bool m_weaponTrail = false;
    bool m_corpseFadeForced = false;

    // --- frame step, AI step, perception refresh, corpse and area membership
    // (CCCreatureUpdate.cpp, CCCreaturePerception.cpp, CCCreatureDeath.cpp, CCCreatureArea.cpp) ---
public:
    // Corpse timings beside the module's corpse time.
    static constexpr int32_t LootContainerMs = 1500;
    static constexpr int32_t LootContainerMinimumMs = 15000;
    // Integer 3 of the death pose set to 1: the death leaves a corpse to decay.
    static constexpr uint32_t DecayingCorpseInt = 3;
    static constexpr int32_t LostPerceptionEventType = 26;
    static constexpr int32_t EnteredAreaEventType = 3;
    static constexpr int32_t ProximityEventType = 1026;
    static constexpr int32_t IntervalEventType = 81;
    static constexpr int32_t AIFlagProximityMs = 3000;
    static constexpr float ProximityRange = 2500.0f;
    // Party interface data: effects that paralyse and poison, and the effect flag that keeps the
    // equipment fixed.
    static constexpr int32_t ParalyzedEffectType = 8;
    static constexpr int32_t PoisonedEffectType = 1025;
    static constexpr uint32_t NoEquipmentChangeFlag = 0x200;
    // The AI step: effects, perception, the combat state, leash, idle and the command step.
    void UpdateBehaviour();
    // Nothing while dead; then the placed object's visual step.
    void UpdateVisuals(float seconds) override;
    // The corpse timer of a dead creature (see CCCreatureDeath.cpp).
    void CorpseStep(int32_t frameMs);
    // The entry count the corpse list keeps, from the corpse-count option.
    static int32_t GetCorpseListLimit();
    // False when nothing was done; `final` destroys the creature at once.
    bool CreateLootContainer(bool final);
    void MoveLootToContainer(CCObject& container);
    bool IsLootContainerDone() const { return m_lootDone; }
    // Perception refresh: the changed list, the perceived set's re-test and the periodic scan.
    void UpdatePerception(int32_t frameMs);
    // One scan of the area around the creature; true when anything changed.
    bool ScanPerception();
    void ClearPerception();
    void AddToChangedList(ObjectId other);
    const std::vector<ObjectId>& GetChangedList() const { return m_changedPerception; }
    int32_t GetPerceptionTimer() const { return m_perceptionTimerMs; }
    void SetPerceptionTimer(int32_t ms) { m_perceptionTimerMs = ms; }
    void SetGroupId(int32_t group) override;
    void PropagateGroupChange(int32_t oldGroup, int32_t newGroup);
    void SetActive(bool active) override;
    bool IsDeadAndInteractive() override;
    // Moves the creature towards the target through its character controller: sliding down ground
    // steeper than 60 degrees, falling, and trying a blocked move once more without a step. Without
    // a controller the creature stands at the target on the ground.
    void MoveWithCharacterController(float seconds, const Math::Vector3f& target);
    // One step of a walk from `previous` to `position` through the character controller.
    void MoveTo(float seconds, const Math::Vector3f& position, const Math::Vector3f& previous);
    // Counts the movement state's timed action down by the frame (states 3 and 4).
    void AdvanceActionCountdown(float seconds);
    // The frame the movement controller works on: where the creature stands and faces, the ground
    // under it, the frame's time and its area.
    MovementFrame MakeMovementFrame(float seconds);
    // One frame of the walk along the path agent's points through the movement controller, its
    // locomotion animation made for the creature's model on the first.
    void WalkAlongPath(float seconds);
    float GetSlideSpeed() const { return m_slideSpeed; }
    static constexpr uint32_t ControllerMoveGroups = 0x02011134u;
    static constexpr float ControllerStepOffset = 0.5f;
    // The interface data of a party member, rebuilt on the next frame step after its effects
    // changed (MarkEffectsChanged).
    void RefreshPartyInterfaceData();
    bool IsParalyzed() const { return m_paralyzed.Value(); }
    bool IsPoisoned() const { return m_poisoned.Value(); }
    bool IsSummonedCreature() const { return m_isSummonedCreature.Value(); }
    ObjectId GetSummonedCreatureId() const { return static_cast<ObjectId>(m_summonedCreatureId.Value()); }
    // The creature that the combat state names, as the frame step last found it; null once that
    // creature is gone.
    CCCreature* GetCombatTarget() const { return m_combatTarget.Value(); }

    // --- attacks, abilities, deathblows and poses: what their sub-actions keep on the creature ---
    // The pose the creature holds with a partner (a seat, a paired stance); row 0 is no pose.
    struct PoseState
    {
        int32_t row = 0;
        int32_t variant = 0;
        int32_t loops = 0;
        bool keepGoing = false;
    };
    PoseState& GetPoseState() { return m_poseState; }
    // The ability use under way, as its script event reports it.
    struct PendingAbility
    {
        int32_t ability = 0;
        int32_t value = 0;
        ObjectId item = InvalidObjectId;
        ObjectId target = InvalidObjectId;
        Math::Vector3f point{0.0f, 0.0f, 0.0f};
    };
    PendingAbility& GetPendingAbility() { return m_pendingAbility; }
    // Whether the combat state keeps the equipped items' on-hit visuals from showing.
    bool SuppressesOnHitVisuals() const;
    // What every command leaves behind when it ends: the walk towards its target (unless the
    // player steers the creature), the place held on the target's rings, the head turned to it,
    // projectiles made for it but never released, the attack timings and results and the ability
    // use it was under way with, and its paired animation's placement.
    void EndCommand(ObjectId commandTarget);
    // The animation set of the line the creature says as it deals a deathblow; empty for none.
    virtual YDBase::YDString GetDeathblowVoiceLine() { return {}; }
    // Where the creature stands as seen by the victim: 1 ahead of it, 2 on its right, 3 behind
    // it, 4 on its left.
    virtual int32_t GetAttackDirection(ObjectId victim);
    // Whether the creature's body turns side-on to strike a target beside it; no appearance the
    // rules data describes does yet.
    virtual bool AllowsSideAttacks() { return false; }
    // Set while the creature plays a deathblow with its victim.
    bool IsInSpecialStance() const { return m_specialStance; }
    void SetSpecialStance(bool on) { m_specialStance = on; }
    // Set while a mirrored effect animation pairs the creature with another.
    bool IsInPairedAnimation() const { return m_pairedAnimation; }
    void SetPairedAnimation(bool on) { m_pairedAnimation = on; }
    // The abilities whose cues (sounds, visuals started by the use) still run.
    void AddAbilityCue(int32_t ability) { m_abilityCues.insert(ability); }
    void ReleaseAbilityCue(int32_t ability) { m_abilityCues.erase(ability); }
    bool HasAbilityCue(int32_t ability) const { return m_abilityCues.count(ability) != 0; }
    // The creature's dying step has run (its published dead flag).
    bool IsDeadFlagSet() const { return m_isDead.Value(); }
    // The animation lock that sub-actions hold while an animation must not be cut off.
    bool IsAnimationLocked() const { return m_animationLock; }
    void SetAnimationLocked(bool locked) { m_animationLock = locked; }

private:
    PoseState m_poseState;
    PendingAbility m_pendingAbility;
    std::set<int32_t> m_abilityCues;
    bool m_specialStance = false;
    bool m_pairedAnimation = false;
    bool m_animationLock = false;

    void SetCombatTargetPointer(CCCreature* target);
    // Takes the creature out of every combat target pointer before it is freed.
    void ReleaseCombatTargetPointers();
    // Lost perception of `other`: event 26 and the end of combat where due.
    void OnPerceptionLost(ObjectId other);
    bool m_lootDone = false;
    float m_slideSpeed = 0.0f;
    // Set once the creature joined an area: script event 3 tells of the first entry only.
    bool m_enteredArea = false;
    int32_t m_perceptionTimerMs = 0;
    std::vector<ObjectId> m_changedPerception;
    float m_aiFlagTimerMs = 0.0f;
};

inline bool CCCreature::ThrottleUpdate(float& elapsed)
{
    if (m_throttleAccumulator < 0.0f)
        m_throttleAccumulator = elapsed;
    else
    {
        m_throttleAccumulator += elapsed;
        if (s_aiThrottle && !m_inPartyFlag && !m_throttleExempt && m_appearanceTypeCopy != AlwaysAnimateAppearance)
        {
            const float period = m_modelCopy ? ModelThrottlePeriod() : ThrottlePeriodOfMode(m_modelMode);
            if (m_throttleAccumulator < period)
                return false;
        }
    }
    elapsed = m_throttleAccumulator;
    m_throttleAccumulator = 0.0f;
    return true;
}

inline void CCCreature::CheckLeash(int32_t frameMs)
{
    if (m_leashRadius == 0.0f)
        return;
    if (m_leashClock > LeashIntervalMs)
        TestLeashDistance();
    m_leashClock += frameMs;
}

inline void CCCreature::ApplyIncline(float seconds)
{
    if (m_inclineDirty)
        ComputeIncline();
    float speed = 1.0f;
    switch (m_locomotion.mode)
    {
    case 2:
        speed = 0.2f;
        break;
    case 1:
        speed = 0.8f;
        break;
    default:
        speed = m_locomotion.inMotion ? 0.1f : 1.0f;
        break;
    }
    const float pitch = InclineStep(m_modelPitch, m_targetPitch, seconds * speed * m_pitchRate);
    const float roll = InclineStep(m_modelRoll, m_targetRoll, seconds * speed * m_rollRate);
    m_modelPitch = pitch;
    m_modelRoll = roll;
}

inline void CCCreature::GrowCharacterController()
{
    if (m_targetRadius != -1.0f || m_targetHeight != -1.0f)
        GrowTowardTargets();
}
