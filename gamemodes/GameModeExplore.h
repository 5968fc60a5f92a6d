#pragma once
// GameModeExplore: mode 0, in which the player walks the world in real time. The combat mode
// derives from it and differs in its number and a few answers; the two are the explore family.
// Every frame the mode finds what lies under the cursor by a ray into the world (at most 15 times
// a second, every frame while a target is awaited), keeps the hover, highlight and pending-target
// marks on it, chooses the mouse cursor and the input context that fit, runs drag selection of
// party members, publishes the camera to the interface, turns the player character's head with
// the camera and steps the party. Clicks and keys arrive as messages (GameModeExploreHandlers.cpp);
// ability and script targeting lives in gamemodes/targeting/.
//
// The family's shared state (current target, glow, the armed move, the drag) and its class
// attributes are one instance for the process, shared by the explore and combat modes, so that
// switching between the two keeps the target, the pending target and a running drag.
//
// Update thread only.

#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "gamemodes/GameMode.h"
#include "messages/smartdata/AttributeTypes.h"
#include "world/areas/WorldQuery.h"

#include <array>
#include <cstdint>
#include <vector>

class CameraControllerBase;
class CCCreature;
class CCObject;
class CCParty;
class TargetingState;
class ActivateAnalogTargetModeMessage;
class ActivateLinearTargetModeMessage;
class CameraZoomInMessage;
class CameraZoomOutMessage;
class CancelAbilityTargetingMessage;
class CenterOnMainPartyMemberMessage;
class CenterOnObjectMessage;
class CenterOnObjectUnderCursorMessage;
class DisableObjectGlowMessage;
class EnableObjectGlowMessage;
class FocusCameraOnObject;
class HideAllFloatiesMessage;
class MoveCharacterToLocationMessage;
class PerformAbilityMessage;
class PerformAbilityOnPlayerMessage;
class PerformAbilityOnSelectedTargetMessage;
class PerformAbilityOnTargetUnderCursorMessage;
class PerformDefaultActionOnTargetMessage;
class PerformPrimaryActionOnTargetUnderCursorMessage;
class PerformSecondaryActionOnTargetMessage;
class PerformSecondaryActionOnTargetUnderCursorMessage;
class PerformUseObjectMessage;
class PreMoveCharacterToLocationMessage;
class SelectHostileUnderCursorMessage;
class StopDragSelectMessage;
class SelectNextCharacterMessage;
class SelectNextCreatureTargetMessage;
class SelectNextHostileTargetMessage;
class SelectNextUsableObjectMessage;
class SelectPartyMemberIndexMessage;
class SelectPartyMemberUnderCursorMessage;
class SelectPreviousCharacterMessage;
class SelectPreviousCreatureTargetMessage;
class SelectPreviousHostileTargetMessage;
class SelectPreviousUsableObjectMessage;
class SetQuickslotMessage;
class ShowAllFloatiesMessage;
class ShowPartyPickerMessage;
class TeleportPlayerMessage;
class ToggleFullPartySelectMessage;
class ToggleHoldPartyMessage;
class ToggleRunWalkMessage;
class ToggleTacticalCameraMessage;

namespace Graphics
{
struct PinholeCamera;
}
namespace Physics
{
class IPhysicsScene;
}

// What the explore and combat modes share.
struct ExploreFamilyState
{
    // The target chosen by target cycling or a handler.
    ObjectId currentTargetId = InvalidObjectId;
    // The target every selected party member has.
    ObjectId selectionTargetId = InvalidObjectId;
    // Every targetable object of the area glows (objects read it when they refresh their glow).
    bool glowEnabled = false;
    // A move click was pressed and not released yet.
    bool movePending = false;
    bool dragSelecting = false;
    int32_t dragAnchorX = -1;
    int32_t dragAnchorY = -1;
    std::vector<ObjectId> dragCandidates;
    // Seconds left of the input filter after a conversation or cutscene.
    float postCutsceneFilterTime = 0.0f;
};

// The class attributes of the explore family; "InTargetingMode" is the targeting state's.
struct ExploreClassAttributes
{
    SmartData::UIntAttribute guiTargetedPlayer{0};
    SmartData::FloatAttribute targetRadius{40.0f};
    SmartData::IntAttribute crossHairPosX{-90};
    SmartData::IntAttribute crossHairPosY{-90};
    SmartData::UIntAttribute pendingTargetId{0xFFFFFFFFu};
    SmartData::FloatAttribute cameraPositionX{0.0f};
    SmartData::FloatAttribute cameraPositionY{0.0f};
    SmartData::FloatAttribute cameraOrientationY{0.0f};
    SmartData::FloatAttribute cameraPivotPositionX{0.0f};
    SmartData::FloatAttribute cameraPivotPositionY{0.0f};
};

// Rows of an item's requirement attribute as the interface copies it.
struct ItemRequirementRecord
{
    uint8_t kind = 0;
    int32_t value = 0;
    YDBase::YDString text;
    uint8_t flags[3] = {0, 0, 0};
};

class GameModeExplore : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModeExplore)

public:
    // What a click on an object does.
    enum ActionKind : int32_t
    {
        ActionNotNow = -1,
        ActionNone = 0,
        ActionConverse = 3,
        ActionAttack = 4,
        ActionItem = 7,
        ActionUse = 8,
    };

    // Input actions the mode reads.
    static constexpr int32_t CameraPanModeAction = 16;
    static constexpr int32_t ControlCameraZoomInAction = 23;
    static constexpr int32_t FreeLookModeAction = 25;
    static constexpr int32_t CursorPositionAction = 43;
    static constexpr int32_t ObjectGlowEnabledAction = 44;
    static constexpr int32_t DisplayHealthBarFloatiesAction = 45;
    static constexpr int32_t ForceSelfTargetAction = 47;
    static constexpr int32_t DragSelectAction = 48;
    static constexpr int32_t InclusiveDragSelectAction = 49;
    static constexpr int32_t ShowSecondaryInteractionAction = 50;
    static constexpr int32_t RadialPartySelectModeAction = 58;
    static constexpr int32_t RadialTargetModeAction = 61;
    static constexpr int32_t LinearAnalogTargetModeAction = 70;
    static constexpr int32_t PrePerformActionAction = 73;
    static constexpr int32_t PrePerformAbilityAction = 74;
    static constexpr int32_t PreSelectionAction = 75;

    static constexpr int32_t HitCapacity = 32;
    static constexpr uint32_t PickMask = 0x2607u;
    static constexpr float PickInterval = 0.06666667f;
    static constexpr float PostCutsceneFilterSeconds = 2.0f;
    // Context slots: the mode's own, and the one that tells what the cursor is over.
    static constexpr int32_t ModeContextSlot = 0;
    static constexpr int32_t CursorContextSlot = 2;
    static constexpr int32_t HeadLookChannel = 2;
    static constexpr int32_t TrainingMoveStep = 1073;
    // Rules tables: placeable actions, the game's values, the abilities and their ranges.
    static constexpr int32_t PlaceableActionTable = 100;
    static constexpr int32_t ValueTable = 105;
    static constexpr int32_t HoverDelayMinRow = 7;
    static constexpr int32_t HoverDelayMaxRow = 8;
    static constexpr uint32_t CursorColumnAvailable = 0x4F6F860Fu;
    static constexpr uint32_t CursorColumnUnavailable = 0xD930276Du;
    static constexpr uint32_t PickerTagColumn = 0x88578372u;
    // The selection flag of a party whose members may not attack (no acting).
    static constexpr uint32_t NoActingFlag = 4;
    static constexpr uint32_t InputBlockedFlag = 128;
    static constexpr uint32_t SelectionVolumeTag = 0x20000u;

    explicit GameModeExplore(GameCamera* rig);
    ~GameModeExplore() override;
    GameModeExplore* Clone() const override;

    static ExploreFamilyState& GetFamilyState();
    static ExploreClassAttributes& GetClassAttributes();
    // The explore camera of the game-mode controller; null without one.
    static CameraControllerBase* GetActiveCameraController();
    // The running explore-family mode, null when another mode runs.
    static GameModeExplore* GetRunningMode();

    // --- the mode's operations ---
    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool IsBaseMode() const override { return true; }
    void OnPauseChanged(bool paused) override;
    bool ShowsSelectionMarkers() const override;
    bool UpdatesLevelOfDetail() const override { return true; }
    bool WantsWorldUpdate() const override { return true; }
    bool IsExploreFamily() const override { return true; }
    bool UpdatesModule() const override { return true; }
    bool AllowsAmbientDialogue() const override { return true; }
    void UpdateCamera(float frameSeconds) override;
    void FocusCamera() override;
    int32_t GetCursorMode() const override;
    void ApplyLodSettings() override;
    void UpdateCursor(float frameSeconds) override;
    void UpdateCursorOverGUIContext() override;
    virtual void UpdatePlayerHeadLook();

    // Raised once the mode turns the camera itself: the steering no longer turns an idle player
    // toward it.
    bool IsHandlingCamera() const { return m_handlingCamera; }
    void SetHandlingCamera(bool handling) { m_handlingCamera = handling; }

    // --- the pick ---
    void PickUnderCursor();
    // The index of the chosen hit, -1 for none.
    int32_t ChoosePick();
    void UpdatePick();
    bool CanReachGroundPoint(const CollisionQueryResult& hit);
    void UpdateHoverHighlight();
    void UpdatePendingTarget();
    void SetPendingTarget(ObjectId id);
    void SetTarget(ObjectId id);
    void ClearHover();
    ObjectId GetCycleStart();
    static void RefreshAreaGlow();
    static void ClearAreaHighlights();
    void UpdateDragSelect();
    // Ends a drag selection that runs: the party takes what the box holds and the box goes.
    // False when none runs.
    bool EndDragSelect();
    void UpdateSelectionTargetMarker();

    int32_t GetPrimaryActionKind(CCObject* object);
    int32_t GetSecondaryActionKind(CCObject* object);
    YDBase::YDString GetObjectCursorName(CCObject* object);
    static ObjectId GetCreatureTargetId(CCCreature* creature);
    static ObjectId GetObjectTargetId(ObjectId id);

    ObjectId GetObjectUnderCursor() const { return m_objectUnderCursorId; }
    const CollisionQueryResult* GetGroundHit() const { return m_groundHit; }
    bool IsGroundReachable() const { return m_groundReachable; }
    int32_t GetHitCount() const { return m_hitCount; }
    const CollisionQueryResult& GetHit(int32_t index) const { return m_hits[static_cast<size_t>(index)]; }
    ObjectId GetHoverObject() const { return m_hoverObjectId; }
    int32_t GetHoverLookDelay() const { return m_hoverLookDelayMs; }
    ObjectId GetLastPick() const { return m_lastPickId; }
    ObjectId GetPlayerTarget() const { return m_playerTargetId; }
    float GetPickTimer() const { return m_pickTimer; }
    // The name the cursor was last set to by the mode, and the context last made active.
    const YDBase::YDString& GetCursorName() const { return m_cursorName; }
    const YDBase::YDString& GetCursorContext() const { return m_cursorContext; }

    // --- targeting (gamemodes/targeting/ExploreTargeting.cpp) ---
    static TargetingState& GetTargeting();
    static bool IsTargeting();
    static bool IsValidTarget(CCObject* object, int32_t flags);
    static bool IsValidTarget(ObjectId id, int32_t flags);
    static bool IsValidGroundTarget(const CollisionQueryResult* hit, int32_t flags);
    void StartAbilityTargeting(int32_t ability, ObjectId caster, ObjectId item);
    void RequestScriptTarget(int32_t flags, float radius, float unused, int32_t eventType, ObjectId caller,
                             ObjectId target, const YDBase::YDString& text);
    void ValidateTargeting();
    void CancelTargeting();
    void UseAbility(int32_t ability, ObjectId caster, ObjectId item, ObjectId target, const Math::Vector3f& point);
    void AnswerScriptRequest(ObjectId target, const Math::Vector3f& point);
    void ConfirmTargetUnderCursor();
    void ConfirmTarget(ObjectId id);
    void UpdateTargetingVisual();
    void UpdateAreaHighlights();
    static int32_t GetAreaEffectVisualType(int32_t shape, bool outOfRange);

    // --- handlers' operations (GameModeExploreHandlers.cpp) ---
    bool PerformAction(CCObject* object, int32_t kind, int32_t actionIndex);
    void PerformAbility(int32_t ability, ObjectId caster, ObjectId item);
    bool MoveToCursor();
    void TeleportPlayerToCursor();
    // Steps the current target through the objects the filter accepts and makes the result the
    // target (none when nothing is listed); handled.
    bool CycleTarget(int32_t (*filter)(GameModeExplore& mode, CCObject& object), int32_t step);
    void AssignHostileUnderCursor();
    static ObjectId GetHostileCommandTarget(CCCreature* creature);
    // The telemetry text of a follower spoken to: the picker table's tag cell from its ninth
    // character on.
    static YDBase::YDString GetFollowerTelemetryText(const YDBase::YDString& tagCell);
    // The interface queries kept with the mode; false (nothing returned) without their object.
    static bool QueryIgnoreItemRequirements(ObjectId item, bool& out);
    static bool QueryCanLevelUpFromCharacterSheet(ObjectId creature, bool& out);
    static int32_t QueryGender(ObjectId creature);

    bool HandleMessage(const FocusCameraOnObject& message);
    bool HandleMessage(const SelectNextCharacterMessage& message);
    bool HandleMessage(const SelectPreviousCharacterMessage& message);
    bool HandleMessage(const PerformPrimaryActionOnTargetUnderCursorMessage& message);
    bool HandleMessage(const PerformSecondaryActionOnTargetUnderCursorMessage& message);
    bool HandleMessage(const PerformAbilityMessage& message);
    bool HandleMessage(const PerformAbilityOnPlayerMessage& message);
    bool HandleMessage(const PerformAbilityOnTargetUnderCursorMessage& message);
    bool HandleMessage(const PerformAbilityOnSelectedTargetMessage& message);
    bool HandleMessage(const PerformUseObjectMessage& message);
    bool HandleMessage(const CancelAbilityTargetingMessage& message);
    bool HandleMessage(const PerformDefaultActionOnTargetMessage& message);
    bool HandleMessage(const PerformSecondaryActionOnTargetMessage& message);
    // Target cycling: the next or previous object of the filter becomes the target.
    bool HandleMessage(const SelectNextHostileTargetMessage& message);
    bool HandleMessage(const SelectPreviousHostileTargetMessage& message);
    bool HandleMessage(const SelectNextUsableObjectMessage& message);
    bool HandleMessage(const SelectPreviousUsableObjectMessage& message);
    bool HandleMessage(const SelectNextCreatureTargetMessage& message);
    bool HandleMessage(const SelectPreviousCreatureTargetMessage& message);
    bool HandleMessage(const ShowAllFloatiesMessage& message);
    bool HandleMessage(const HideAllFloatiesMessage& message);
    bool HandleMessage(const CameraZoomInMessage& message);
    bool HandleMessage(const CameraZoomOutMessage& message);
    bool HandleMessage(const PreMoveCharacterToLocationMessage& message);
    bool HandleMessage(const MoveCharacterToLocationMessage& message);
    bool HandleMessage(const ToggleRunWalkMessage& message);
    bool HandleMessage(const ToggleTacticalCameraMessage& message);
    bool HandleMessage(const TeleportPlayerMessage& message);
    bool HandleMessage(const SelectPartyMemberIndexMessage& message);
    bool HandleMessage(const ToggleFullPartySelectMessage& message);
    bool HandleMessage(const ToggleHoldPartyMessage& message);
    bool HandleMessage(const SelectPartyMemberUnderCursorMessage& message);
    bool HandleMessage(const SelectHostileUnderCursorMessage& message);
    bool HandleMessage(const StopDragSelectMessage& message);
    bool HandleMessage(const ShowPartyPickerMessage& message);
    bool HandleMessage(const CenterOnMainPartyMemberMessage& message);
    bool HandleMessage(const CenterOnObjectUnderCursorMessage& message);
    bool HandleMessage(const CenterOnObjectMessage& message);
    bool HandleMessage(const SetQuickslotMessage& message);
    bool HandleMessage(const ActivateLinearTargetModeMessage& message);
    bool HandleMessage(const ActivateAnalogTargetModeMessage& message);
    bool HandleMessage(const EnableObjectGlowMessage& message);
    bool HandleMessage(const DisableObjectGlowMessage& message);

    // --- for tests: the scene the ray is cast into and the screen camera (null: the program's) ---
    void SetPickScene(Physics::IPhysicsScene* scene) { m_pickScene = scene; }
    void SetScreenCamera(const Graphics::PinholeCamera* camera) { m_screenCamera = camera; }

protected:
    // The combat mode runs this constructor with its own number.
    GameModeExplore(int32_t number, GameCamera* rig);
    // Removes the token root of the name when this object holds it.
    void ReleaseTokenRoot(const char16_t* name);

private:
    void Construct();
    int32_t GetActionKind(CCObject* object, bool secondary);
    void SetCursorName(const YDBase::YDString& name);
    void SetCursorContext(const char16_t* name);
    bool GetScreenCamera(Graphics::PinholeCamera& camera) const;
    void UpdateScreenEffectHold(float frameSeconds);
    void GatherDragCandidates(int32_t cursorX, int32_t cursorY, bool inclusive);
    bool IsObjectValidForFlags(int32_t flags);
    static CCParty* GetParty();
    static CCCreature* GetPlayerCreature();

    ObjectId m_hoverObjectId = InvalidObjectId;
    int32_t m_hoverLookDelayMs = 0;
    ObjectId m_playerTargetId = InvalidObjectId;
    float m_fadeHoldTime = 0.0f;
    bool m_fadeTracking = false;
    float m_fadeStartLevel = 0.0f;
    ObjectId m_objectUnderCursorId = InvalidObjectId;
    const CollisionQueryResult* m_groundHit = nullptr;
    bool m_groundReachable = false;
    std::array<CollisionQueryResult, HitCapacity> m_hits{};
    int32_t m_hitCount = 0;
    float m_pickTimer = 0.0f;
    ObjectId m_lastPickId = InvalidObjectId;
    ObjectId m_highlightedId = InvalidObjectId;
    Math::Vector3f m_pickOrigin{0.0f, 0.0f, 0.0f};
    // The scene's hits of the last ray, kept so that a pick allocates nothing.
    std::vector<Math::CollisionOutputParameter> m_rayScratch;

    bool m_handlingCamera = false;
    YDBase::YDString m_cursorName;
    YDBase::YDString m_cursorContext;
    Physics::IPhysicsScene* m_pickScene = nullptr;
    const Graphics::PinholeCamera* m_screenCamera = nullptr;
};
