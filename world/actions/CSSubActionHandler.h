#pragma once
// CSSubActionHandler: the one sub-action handler of the game world. The main AI master makes it
// and owns it; while it lives it is the process's sub-action node source, so every object's
// current command takes its sub-actions from its pool (first block 8) and gives them back there.
//
// Dispatch looks the sub-action's id up in table A (ids 0 to 53) and runs the handler; sub-action
// 50 runs table B's handler for a command type (0 to 42). Ids without a handler, and ids outside
// the table (a damaged save), dispatch to -1. Progress of the tracked ids (7) is published on the
// creature's action progress record. Update thread only; the pool has its own lock.

#include "resources/rules/RowPatternIndex.h"
#include "script/ai/AIServices.h"
#include "world/actions/NodePool.h"
#include "world/actions/SubActionNode.h"

#include <cstdint>
#include <memory>
#include <bitset>

#include "base/objects/ObjectId.h"

class ActionProgress;
class CCArea;
class CCCreature;
class CDataArrays;
namespace Math
{
class Vector3f;
}

using SubActionNodePool = NodePool<SubActionNode>;

class CSSubActionHandler final : public ISubActionNodeSource, public AI::ISubActionHandler
{
public:
    static constexpr uint32_t FirstBlockNodes = 8;
    static constexpr int32_t CommandHandlerCount = 43;
    // Script event sub-action 12 signals to its target.
    static constexpr int32_t ConversationEvent = 18;

    using Handler = int32_t (CSSubActionHandler::*)(SubActionNode* node, CCObject* actor);

    CSSubActionHandler();
    ~CSSubActionHandler() override;
    CSSubActionHandler(const CSSubActionHandler&) = delete;
    CSSubActionHandler& operator=(const CSSubActionHandler&) = delete;

    static std::unique_ptr<CSSubActionHandler> Create();
    // The handler that is the sub-action node source right now, or null. Inline, as are the
    // node's take and release: through this handler they are direct calls on every step.
    static CSSubActionHandler* GetInstalled()
    {
        return GetSubActionNodeSource() == s_installed ? s_installed : nullptr;
    }

    // Fills both tables, the tracked set and the attack animation index.
    void Initialize() override;
    int32_t Dispatch(CCObject* actor, SubActionNode* node) override;
    // Only a creature can be dead here: plain objects have no health of their own to lose.
    static bool IsDeadCreature(CCObject* object);
    // Duration minus elapsed for a timed node, else 0.
    static int32_t GetRemainingTime(const SubActionNode* node);
    // 1 sets the progress to 1, 0 to the node's own progress, any other result to 0.
    static void UpdateProgress(ActionProgress* progress, const SubActionNode* node, int32_t result);
    bool HasHandler(int32_t id) const { return id >= 0 && id < SubActionIdCount && m_tableA[id] != nullptr; }
    bool IsProgressTracked(int32_t id) const
    {
        return id >= 0 && id < SubActionIdCount && m_tracked[static_cast<size_t>(id)];
    }
    const RowPatternIndex& GetAttackAnimationIndex() const { return m_attackAnimations; }
    // Builds the swing index from rules table 104; false while the table is not there.
    bool BuildAttackAnimationIndex();

    SubActionNode* NewSubActionNode() override { return m_pool.Allocate(); }
    void ReleaseSubActionNode(SubActionNode* node) override { m_pool.Release(node); }
    // A node from the installed source, or null without one; a release to it, null ignored. The
    // source is nearly always this handler, which is reached without a virtual call.
    static SubActionNode* NewNodeFromSource()
    {
        if (CSSubActionHandler* handler = GetInstalled())
            return handler->NewSubActionNode();
        ISubActionNodeSource* source = GetSubActionNodeSource();
        return source ? source->NewSubActionNode() : nullptr;
    }
    static void ReleaseNodeToSource(SubActionNode* node)
    {
        if (!node)
            return;
        if (CSSubActionHandler* handler = GetInstalled())
            handler->ReleaseSubActionNode(node);
        else if (ISubActionNodeSource* source = GetSubActionNodeSource())
            source->ReleaseSubActionNode(node);
    }
    SubActionNodePool& GetNodePool() { return m_pool; }

    // --- walking (MovementStep.cpp) ---
    // Flags of the movement step: steer the controller, check arrival and stalls, plan from V4.
    static constexpr int32_t MoveSteer = 2;
    static constexpr int32_t MoveArrive = 4;
    static constexpr int32_t MoveFromV4 = 8;
    static constexpr float ArrivalTolerance = 0.05f;
    static constexpr float BlockerLookAhead = 0.25f;
    static constexpr float StallDistanceSquared = 0.0004f;
    static constexpr int32_t StallCountedStepMs = 300;
    static constexpr float TargetMovedFar = 4.0f;
    static constexpr float TargetMovedTolerance = 1.5f;
    static constexpr int32_t ApproachReaskMs = 1500;
    static constexpr int32_t ReplanWaitMs = 200;
    // Stalls longer than this (doubled outside combat) end a walk.
    static int32_t s_stallLimitMs;
    // The walking step every walking sub-action ends in: a result code.
    int32_t MoveStep(SubActionNode* node, CCCreature* actor, float tolerance, int32_t flags);
    // Writes V1 and sets B3; false when no destination can be found.
    bool ChooseDestination(CCCreature* actor, CDataArrays& parameters, CCArea* area);
    // Walking forbidden by effects, or held by the creature's and its party's hold.
    static bool IsMovementHeld(CCCreature* actor);
    // Whether the target moved from where the destination was chosen for it (V3, V0).
    static bool HasTargetMoved(const CDataArrays& parameters, const Math::Vector3f& targetPosition, float remaining);
    // Draw (1) or sheathe (2) the weapons for the walk; 0 leaves them.
    void SwitchCombatStance(CCCreature* creature, int32_t wanted, bool immediate);
    // A point on the circle of `radius` around `centre` that the walker can stand on and reach.
    bool FindApproachPoint(CCCreature* actor, const Math::Vector3f& centre, float radius, Math::Vector3f& out);
    // The go-around rolls, waits, bearings and jitter of the walking steps: the engine's generator
    // on a state of the handler's own, so that a test or a replay fixes them.
    void SeedRandom(uint32_t state) { m_randomState = state; }
    int32_t NextRandom();

private:
    uint32_t m_randomState = 1;

    int32_t MoveToPoint(SubActionNode* node, CCObject* actor);
    int32_t MoveToObject(SubActionNode* node, CCObject* actor);
    int32_t ApproachToFight(SubActionNode* node, CCObject* actor);
    int32_t SteerFromInput(SubActionNode* node, CCObject* actor);
    int32_t WalkRoute(SubActionNode* node, CCObject* actor);
    int32_t FollowObject(SubActionNode* node, CCObject* actor);
    int32_t JumpToObject(SubActionNode* node, CCObject* actor);
    int32_t JumpToLocation(SubActionNode* node, CCObject* actor);
    int32_t KeepWithin(SubActionNode* node, CCObject* actor);
    int32_t KeepBetween(SubActionNode* node, CCObject* actor);
    int32_t GoToPoint(SubActionNode* node, CCObject* actor);
    // The walking steps of sub-actions 14 and 15 up to the movement step.
    int32_t StartWalk(SubActionNode* node, CCCreature* creature, CCArea* area, bool arrivalCounts);
    // The target (or its slot) moved: the walk heads for where it is now.
    bool RetargetWalk(CCCreature* creature, CDataArrays& parameters, CCArea* area, const Math::Vector3f& where);

    // --- animation, turning, attacks (SubActionsAnimation.cpp, SubActionsCombat.cpp) ---
    int32_t PlayAnimationPhases(SubActionNode* node, CCObject* actor);
    int32_t DrawOrSheathe(SubActionNode* node, CCObject* actor);
    int32_t ChangeAnimationSet(SubActionNode* node, CCObject* actor);
    int32_t Conjure(SubActionNode* node, CCObject* actor);
    int32_t TurnToObject(SubActionNode* node, CCObject* actor);
    int32_t TurnToPoint(SubActionNode* node, CCObject* actor);
    int32_t TurnAlong(SubActionNode* node, CCObject* actor);
    // The turn of 39, 40 and 42 towards the direction.
    int32_t Turn(SubActionNode* node, CCObject* actor, const Math::Vector3f& direction);
    int32_t StepToPoint(SubActionNode* node, CCObject* actor);
    int32_t TurnSideOn(SubActionNode* node, CCObject* actor);
    int32_t MeleeSwing(SubActionNode* node, CCObject* actor);
    int32_t RangedAttack(SubActionNode* node, CCObject* actor);
    int32_t HoldAim(SubActionNode* node, CCObject* actor);
    int32_t UseAbility(SubActionNode* node, CCObject* actor);
    // Table B.
    int32_t AttackCommand(SubActionNode* node, CCObject* actor);
    int32_t UseAbilityCommand(SubActionNode* node, CCObject* actor);
    // The aim, hold and release of a shot at O0 (or V0).
    void QueueShot(CCObject& actor, ObjectId target, const Math::Vector3f& point);
    // Script event 35: whether the scripts let the actor go on (they answer 1).
    static bool AskScriptsToAttack(CCObject& actor, ObjectId target, int32_t commandType, int32_t ability,
                                   ObjectId item, const Math::Vector3f& point);

    // --- items, placeables, poses, effect animations (SubActionsItems.cpp) ---
    int32_t DropItem(SubActionNode* node, CCObject* actor);
    int32_t PickUpItem(SubActionNode* node, CCObject* actor);
    int32_t EquipItemStep(SubActionNode* node, CCObject* actor);
    int32_t MoveToBackpack(SubActionNode* node, CCObject* actor);
    int32_t UsePlaceable(SubActionNode* node, CCObject* actor);
    int32_t SwitchWeaponSetStep(SubActionNode* node, CCObject* actor);
    int32_t GiveToPossessor(SubActionNode* node, CCObject* actor);
    int32_t TakeIntoPossessor(SubActionNode* node, CCObject* actor);
    int32_t EffectAnimation(SubActionNode* node, CCObject* actor);
    int32_t TakePose(SubActionNode* node, CCObject* actor);
    // Fills the entries of the two files above.
    void InitializeActionHandlers();

    int32_t Generic(SubActionNode* node, CCObject* actor);
    int32_t WaitForAnimation(SubActionNode* node, CCObject* actor);
    int32_t SignalConversation(SubActionNode* node, CCObject* actor);
    int32_t CreatureOnly(SubActionNode* node, CCObject* actor);
    int32_t Wait(SubActionNode* node, CCObject* actor);
    int32_t RunCommandHandler(SubActionNode* node, CCObject* actor);

    static inline CSSubActionHandler* s_installed = nullptr;

    SubActionNodePool m_pool;
    Handler m_tableA[SubActionIdCount] = {};
    Handler m_tableB[CommandHandlerCount] = {};
    // Asked on every dispatch, so a flag per id rather than a search.
    std::bitset<SubActionIdCount> m_tracked;
    RowPatternIndex m_attackAnimations;
    ISubActionNodeSource* m_previousSource = nullptr;
};
