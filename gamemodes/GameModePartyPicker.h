#pragma once
// GameModePartyPicker (mode 12): the scene in which the player chooses which followers travel in the
// party. Behind a fade to black the game moves to the module's shared character stage, a display
// copy (a figure) of every recruited follower stands on the stage's waypoints grouped by body size,
// the camera stands in front of the party leader, and the player clicks figures in and out of the
// four party slots. A submit raises the script events that let the module's scripts change the
// party; the mode itself changes the follower state only of members that were taken out.
//
// Published as the member object "PartyPicker" with `SelectedPartyMember`, `MouseOverName`,
// `MouseOverDescription` and `LockedPartyMembers`.
//
// What the mode needs of the party, the stage, the figures, the visual effects, the picker table and
// the pick under the cursor goes through its Environment, whose defaults reach the running game;
// tests put recording ones in.
//
// Update thread only.

#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "gamemodes/GameMode.h"
#include "messages/smartdata/AttributeTypes.h"
#include "world/areas/StageWaypoint.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCWayPoint;
class ClearPartyPickerMessage;
class ExitPartyPickerMessage;
class PanCameraLeftMessage;
class PanCameraRightMessage;
class SelectPartyMemberUnderCursorMessage;
class SharedCharacterStage;
class SubmitPartyChangesMessage;
class UnselectPartyMemberMessage;
struct CollisionQueryResult;
namespace Graphics
{
struct PinholeCamera;
}

// One follower's display copy on the stage. Destroying it takes its model out of the stage's scene
// and deletes the creature.
class PartyPickerFigure
{
public:
    virtual ~PartyPickerFigure() = default;
    virtual ObjectId GetObjectId() const = 0;
    virtual Math::Vector3f GetPosition() const = 0;
    // The unit facing vector; zero when the figure has none.
    virtual Math::Vector3f GetFacing() const = 0;
    virtual void Place(const Math::Vector3f& position, const Math::Vector3f& facing) = 0;
    // Moves the animation bank that holds the animation to the front; nothing when none does.
    virtual void MoveAnimationBankToFront(int32_t animation) = 0;
    virtual void PlayAnimation(int32_t animation, float speed, float blend, int32_t flag) = 0;
    virtual void PlaySoundSetEntry(int32_t entry) = 0;
    // The colour (r, g, b, w) and the scalar that the figure's model is highlighted with.
    virtual void SetHighlight(const float (&colour)[4], float scalar) = 0;
    // One frame: animation events, animation, placement and the creature's own update. Returns the
    // value that an animation event of kind 8 stored since the last frame (0: none), clearing it.
    virtual int32_t Update(float frameSeconds) = 0;
};

// One follower shown on the stage. A candidate owns its running visual effect, so it can only be
// moved: the move carries the handle and leaves the source without one.
class PartyPickerCandidate
{
public:
    static constexpr int32_t Selected = 1;
    static constexpr int32_t Available = 2;
    static constexpr int32_t Unselectable = 3;
    static constexpr int32_t Hidden = 5;
    static constexpr int32_t Fixed = 7;

    PartyPickerCandidate() = default;
    ~PartyPickerCandidate();
    PartyPickerCandidate(PartyPickerCandidate&& other) noexcept;
    PartyPickerCandidate& operator=(PartyPickerCandidate&& other) noexcept;
    PartyPickerCandidate(const PartyPickerCandidate&) = delete;
    PartyPickerCandidate& operator=(const PartyPickerCandidate&) = delete;

    // Counted as selected: in the party, fixed in it, or the leader.
    bool CountsSelected() const { return state == Selected || state == Fixed || isLeader; }
    void ApplyStateHighlight();
    void ApplyHoverHighlight();
    void StartEffect();
    void RefreshEffect(bool start);
    void Update(float frameSeconds);

    ObjectId followerId = InvalidObjectId;
    std::unique_ptr<PartyPickerFigure> figure;
    int32_t state = 0;
    int32_t sortId = 2147483647;
    bool isLeader = false;
    int32_t selectedAnimation = 1;
    int32_t unselectedAnimation = 1;
    int32_t selectSound = 0;
    int32_t unselectSound = 0;
    int32_t slot = -1;
    int32_t sizeClass = 1;
    int32_t effectId = 0;
    int32_t effectHandle = -1;

private:
    void DestroyEffect();
};

class GameModePartyPicker final : public GameMode
{
    QM_DECLARE_RECEIVER_TYPE(GameModePartyPicker)

public:
    static constexpr const char16_t* TokenName = u"PartyPicker";
    static constexpr const char16_t* InputContext = u"GameModePartyPicker";
    static constexpr int32_t PickerScreen = 27;
    static constexpr int32_t FadeScreen = 34;
    static constexpr int32_t SlotCount = 4;
    static constexpr float FadeLimitSeconds = 2.0f;
    static constexpr float SoundSpacingSeconds = 0.1f;
    static constexpr int32_t MaxPickHits = 32;
    static constexpr uint32_t PickMask = 2;
    static constexpr uint32_t PassThroughTag = 0x20000u;
    // Script events: the picker opens, a member is in a slot, one was taken out, the choice is done.
    static constexpr int32_t OpenedEvent = 104;
    static constexpr int32_t SlotEvent = 66;
    static constexpr int32_t RemovedEvent = 67;
    static constexpr int32_t CommittedEvent = 71;
    static constexpr uint32_t DescriptionStringId = 325559;

    // One row of the picker table, as far as the picker reads it.
    struct TableRow
    {
        YDBase::YDString tag;
        int32_t id = 2147483647;
        int32_t sizeClass = 1;
        YDBase::YDString animationBank;
        int32_t effectId = 0;
        int32_t selectedAnimation = 1;
        int32_t unselectedAnimation = 1;
        int32_t selectSound = 0;
        int32_t unselectSound = 0;
    };

    class Environment
    {
    public:
        virtual ~Environment() = default;
        // --- the party ---
        virtual std::vector<ObjectId> GetPoolMembers();
        // The follower is a creature of the world that is not a summoned one.
        virtual bool IsCandidateCreature(ObjectId follower);
        virtual bool ResolvesToCreature(ObjectId follower);
        virtual int32_t GetFollowerState(ObjectId follower);
        virtual void SetFollowerState(ObjectId follower, int32_t state);
        virtual ObjectId GetLeader();
        virtual ObjectId GetHero();
        virtual bool IsInCamp();
        virtual int32_t GetPickerStatus();
        virtual int32_t GetApproval(ObjectId follower);
        virtual bool IsPoolMember(ObjectId follower);
        virtual YDBase::YDString GetTag(ObjectId follower);
        virtual YDBase::YDString GetDisplayName(ObjectId follower);
        // The talk string 325559, the follower's level and its class name, blank-separated.
        virtual YDBase::YDString GetDescription(ObjectId follower);
        // The interface's attribute views of the follower are refreshed.
        virtual void RefreshAttributeViews(ObjectId /*follower*/) {}
        // The follower's portrait for the party bar (made outside camp, released when taken out).
        virtual void EnsurePortrait(ObjectId /*follower*/) {}
        virtual void ReleasePortrait(ObjectId /*follower*/) {}
        // --- the picker table: false without one ---
        virtual bool ReadPickerTable(std::vector<TableRow>& rows);
        // --- the stage and the figures ---
        virtual SharedCharacterStage* GetStage();
        // A figure of the follower looking at the object, in the stage's scene, with the animation
        // bank loaded (none when empty); null when it cannot be made.
        virtual std::unique_ptr<PartyPickerFigure> CreateFigure(ObjectId follower, ObjectId lookTarget,
                                                                const YDBase::YDString& animationBank);
        // The figures look at this object, which follows the camera; -1 when none could be made.
        virtual ObjectId CreateLookTarget();
        virtual void MoveLookTarget(const Math::Vector3f& position);
        virtual void DestroyLookTarget();
        // The aspect ratio (width / height) of the stage scene's active camera; 0 without one.
        virtual float GetStageAspect();
        // --- the pick ---
        virtual bool GetScreenCamera(Graphics::PinholeCamera& camera);
        virtual void GetCursor(int32_t& x, int32_t& y);
        virtual int32_t CollectRayHits(CollisionQueryResult* results, int32_t capacity, const Math::Vector3f& origin,
                                       const Math::Vector3f& direction, uint32_t mask);
        // --- the game ---
        // Seconds of the application timer.
        virtual double GetTime();
        // The module's script event with the object entries, delivered at once in call order.
        virtual void SendModuleEvent(int32_t eventType, const std::vector<ObjectId>& objects);
        // The fade screen has not yet reported its fade complete.
        virtual bool IsFadeScreenWaiting();
        virtual bool IsCursorOverInterface();
        virtual void PlayInterfaceSound(const YDBase::YDString& name, int32_t category);
        // The per-frame steps of the open picker: level of detail, visual effects, the stage area.
        virtual void UpdateWorld(float frameSeconds);
    };

    explicit GameModePartyPicker(GameCamera* rig);
    ~GameModePartyPicker() override;

    // The picker keeps the environment for its life; null restores the default one.
    void SetEnvironment(std::unique_ptr<Environment> environment);
    Environment& GetEnvironment() { return *m_env; }

    void OnEnter() override;
    void OnExit(int32_t next) override;
    void Update(float frameSeconds) override;
    bool IsFinished() const override { return m_finished; }
    bool WantsWorldUpdate() const override { return false; }

    // The steps of the entering phase, in order.
    void CollectStandPoints();
    void PopulateCandidates();
    void PlaceCandidates();
    void ReadCandidateAnimations();
    void StartIdleAnimations();
    void PlaceCamera();
    PartyPickerCandidate* PickCandidateUnderCursor();
    void SelectCandidate(PartyPickerCandidate& candidate);
    void UnselectCandidate(PartyPickerCandidate* candidate);
    void CommitSelection();

    bool IsEntering() const { return m_entering; }
    bool IsExiting() const { return m_exiting; }
    int16_t GetSelectedCount() const { return m_selectedCount; }
    std::vector<PartyPickerCandidate>& GetCandidates() { return m_candidates; }
    ObjectId GetSelectedMember(int32_t slot) const;
    std::vector<ObjectId> GetLockedMembers() const;
    const YDBase::YDString& GetMouseOverName() const { return m_mouseOverName.Value(); }
    const YDBase::YDString& GetMouseOverDescription() const { return m_mouseOverDescription.Value(); }
    const std::vector<const StageWaypoint*>& GetShortPoints() const { return m_shortPoints; }
    const std::vector<const StageWaypoint*>& GetMediumPoints() const { return m_mediumPoints; }
    const std::vector<const StageWaypoint*>& GetTallPoints() const { return m_tallPoints; }
    const std::vector<const StageWaypoint*>& GetTagPoints() const { return m_tagPoints; }

    bool HandleMessage(const SelectPartyMemberUnderCursorMessage& message);
    bool HandleMessage(const SubmitPartyChangesMessage& message);
    bool HandleMessage(const ExitPartyPickerMessage& message);
    bool HandleMessage(const PanCameraLeftMessage& message);
    bool HandleMessage(const PanCameraRightMessage& message);
    bool HandleMessage(const UnselectPartyMemberMessage& message);
    bool HandleMessage(const ClearPartyPickerMessage& message);

private:
    void SetSelectedMember(int32_t slot, ObjectId follower);
    void SetHovered(PartyPickerCandidate* candidate);
    void PanCamera(float direction);
    // The UnselectPartyMemberMessage handling for one slot.
    void UnselectSlot(int32_t slot);
    void PlaySelectionSound(PartyPickerCandidate& candidate, int32_t entry);
    void BeginFade();

    std::unique_ptr<Environment> m_env;
    SharedCharacterStage* m_stage = nullptr;
    std::vector<PartyPickerCandidate> m_candidates;
    bool m_finished = false;
    PartyPickerCandidate* m_hovered = nullptr;
    bool m_entering = false;
    bool m_exiting = false;
    int16_t m_selectedCount = 0;
    Math::Vector3f m_savedPosition{0.0f, 0.0f, 0.0f};
    Math::Quaternion m_savedOrientation;
    float m_savedFov = 0.0f;
    float m_phaseTime = 0.0f;
    double m_lastSoundTime = 0.0;
    ObjectId m_lookTarget = InvalidObjectId;
    bool m_hasLookTarget = false;
    // Stand points: waypoints of the stage, by address in its list.
    std::vector<const StageWaypoint*> m_shortPoints;
    std::vector<const StageWaypoint*> m_mediumPoints;
    std::vector<const StageWaypoint*> m_tallPoints;
    std::vector<const StageWaypoint*> m_tagPoints;
    SmartData::ObjectIdArrayAttribute m_selectedMembers;
    SmartData::StringAttribute m_mouseOverName;
    SmartData::StringAttribute m_mouseOverDescription;
    SmartData::UIntArrayAttribute m_lockedMembers;
};
