#pragma once
// CSCommandHandler: the one command handler of the game world. The main AI master makes it
// (CSCommandHandler::Create) and owns it for the life of the world; while it lives it is the
// process's command node source, so script values, object queues and saved games all take their
// nodes from its pool and give them back there.
//
// It stamps every new command with the next command id from a 16-bit counter: ids run from 1 to
// 65535 and then start at 1 again, never 0, so no id repeats within a cycle and scripts can remove
// a queued command by its id.
//
// It is also the AI master's command handler: starting a command makes the node the object's
// current command and queues the sub-actions that carry it out; finishing it keeps the node as
// the object's previous command and tells the scripts (event 36). The attack, ability and
// deathblow types (1, 25, 38) choose between ranged and melee approaches, test the ability's
// target rules, time the conjuring and pick a deathblow animation (CSCommandHandlerCombat.cpp).

#include "base/objects/ObjectId.h"
#include "resources/rules/RowPatternIndex.h"
#include "script/ai/AIServices.h"
#include "world/actions/CommandNode.h"
#include "world/actions/NodePool.h"

#include <cstdint>
#include <memory>
#include <vector>

using CommandNodePool = NodePool<CommandNode>;

class CCCreature;
class CDataArrays;

class CSCommandHandler final : public ICommandNodeSource, public AI::ICommandHandler
{
public:
    static constexpr uint32_t FirstBlockNodes = 32;
    // The script event that tells an object one of its commands ended.
    static constexpr int32_t CommandCompleteEvent = 36;

    // Start and finish handlers take the node and the object.
    using Handler = int32_t (CSCommandHandler::*)(CommandNode* node, CCObject* object);

    // Installs itself as the command node source; the source it replaced comes back when it goes.
    CSCommandHandler();
    // Every node of the pool goes with it: objects that still hold nodes must be gone first.
    ~CSCommandHandler() override;
    CSCommandHandler(const CSCommandHandler&) = delete;
    CSCommandHandler& operator=(const CSCommandHandler&) = delete;

    // The handler as the AI master makes it.
    static std::unique_ptr<CSCommandHandler> Create();
    // The handler that is the command node source right now, or null. Inline, as is the node's
    // release: through this handler it is a direct call for every command that ends.
    static CSCommandHandler* GetInstalled()
    {
        return GetCommandNodeSource() == s_installed ? s_installed : nullptr;
    }

    // --- the AI master's command handler ---
    // Fills the start and finish tables and the move-type list.
    void Initialize() override;
    // Makes the node the object's current command and runs its start handler; 0 (the node not
    // taken) for a type without one, and for a type outside the command table.
    int32_t ExecuteCommand(CCObject* object, CommandNode* node) override;
    // Runs the finish handler of the node's type with the result; 0 without one.
    int32_t FinishCommand(CCObject* object, CommandNode* node, int32_t result, int32_t extra) override;
    // The common end of every finish: the sub-actions go, the node becomes the previous command
    // and the completion event goes out. 0 without an object.
    int32_t FinishGeneric(CommandNode* node, CCObject* object);
    // Script event 36 to the object: handled at once when the finish asked for it (extra 1),
    // else queued as a signalled event from the object to itself.
    void SendCommandCompleteEvent(CommandNode* node, CCObject* object);
    // 0 for a type that carries no movement mode; else 1 in combat or with weapons drawn, 2
    // with them sheathed.
    int32_t GetMovementModeForCommand(CCCreature* creature, uint8_t type) const;
    bool HasStartHandler(uint8_t type) const { return type < CommandTypeCount && m_execute[type] != nullptr; }
    bool HasFinishHandler(uint8_t type) const { return type < CommandTypeCount && m_finish[type] != nullptr; }
    int32_t GetFinishResult() const { return m_finishResult; }
    int32_t GetFinishExtra() const { return m_finishExtra; }

    // --- attack, ability and deathblow (CSCommandHandlerCombat.cpp) ---
    // Target bits of an ability's "targettype".
    static constexpr uint8_t TargetSelf = 0x01;
    static constexpr uint8_t TargetFriendly = 0x02;
    static constexpr uint8_t TargetHostile = 0x04;
    static constexpr uint8_t TargetPlaceable = 0x08;
    static constexpr uint8_t TargetAreaOfEffect = 0x10;
    static constexpr uint8_t TargetGround = 0x20;
    static constexpr uint8_t TargetDead = 0x40;
    static constexpr uint8_t TargetPartyMember = 0x80;
    static constexpr int32_t DeathblowTable = 102;
    // Whether an ability with the target bits may be aimed by the caster at the target; -1 is a
    // point on the ground.
    static bool IsValidAbilityTarget(ObjectId caster, ObjectId target, uint8_t targetType);
    // Whether the weapons are drawn for the ability: a bow in the main hand draws only for
    // abilities of type 2; otherwise the ability's "autodraw".
    static int32_t GetAbilityAutoDraw(CCCreature& creature, int32_t abilityId);
    // The rows of the deathblow table by weapon key; position, appearance and wield; special key.
    const RowPatternIndex& GetDeathblowIndex() const { return m_deathblows; }
    // A deathblow row for the keys, 0 when none matches.
    int32_t LookupDeathblowRow(int32_t weapon, int32_t variant, int32_t appearance, int32_t wield,
                               int32_t special);
    // Builds the deathblow index from rules table 102; false while the table is not there.
    bool BuildDeathblowIndex();
    // The conjure total of an ability use: the loop count times the loop's length plus the start
    // animation's length, or the start's length plus a caller's seconds; kept within 32 bits.
    static int32_t ConjureTotal(int32_t startMs, int32_t loopMs, int32_t loopCount, float callerSeconds);

    CommandNode* NewCommandNode() override;
    CommandNode* AcquireCommandNode() override;
    void ReleaseCommandNode(CommandNode* node) override { m_pool.Release(node); }
    // A fresh stamped node from the installed source, or null without one; a release to it, null
    // ignored. The source is nearly always this handler, reached without a virtual call.
    static CommandNode* NewNodeFromSource()
    {
        if (CSCommandHandler* handler = GetInstalled())
            return handler->NewCommandNode();
        ICommandNodeSource* source = GetCommandNodeSource();
        return source ? source->NewCommandNode() : nullptr;
    }
    static void ReleaseNodeToSource(CommandNode* node)
    {
        if (!node)
            return;
        if (CSCommandHandler* handler = GetInstalled())
            handler->ReleaseCommandNode(node);
        else if (ICommandNodeSource* source = GetCommandNodeSource())
            source->ReleaseCommandNode(node);
    }

    CommandNodePool& GetNodePool() { return m_pool; }
    // The id the next new command gets (0 stands for 1, after a wrap).
    uint16_t GetNextCommandId() const { return m_nextId; }
    void SetNextCommandId(uint16_t id) { m_nextId = id; }

private:
    // Start handlers.
    int32_t StartNothing(CommandNode* node, CCObject* object);
    int32_t StartIfObject(CommandNode* node, CCObject* object);
    int32_t StartDone(CommandNode* node, CCObject* object);
    int32_t StartCopy(CommandNode* node, CCObject* object);
    int32_t StartCopyAlways(CommandNode* node, CCObject* object);
    int32_t StartCopyWithMovement(CommandNode* node, CCObject* object);
    int32_t StartGiveItem(CommandNode* node, CCObject* object);
    int32_t StartTakeItem(CommandNode* node, CCObject* object);
    int32_t StartPlayAnimation(CommandNode* node, CCObject* object);
    int32_t StartConversation(CommandNode* node, CCObject* object);
    int32_t StartMoveToLocation(CommandNode* node, CCObject* object);
    int32_t StartMoveToObject(CommandNode* node, CCObject* object);
    int32_t StartDropOrPickUp(CommandNode* node, CCObject* object);
    int32_t StartUseObject(CommandNode* node, CCObject* object);
    int32_t StartEffectAnimation(CommandNode* node, CCObject* object);
    int32_t StartSit(CommandNode* node, CCObject* object);
    int32_t StartWeapons(CommandNode* node, CCObject* object);
    int32_t StartWeaponSet(CommandNode* node, CCObject* object);
    int32_t StartFly(CommandNode* node, CCObject* object);
    // Finish handlers.
    int32_t FinishGenericHandler(CommandNode* node, CCObject* object);
    // 14, 20 and 22: a creature's paired animation fades out (14) or its failed move stops (20,
    // 22); after the generic finish an object marked to deactivate when done does so.
    int32_t FinishDeactivating(CommandNode* node, CCObject* object);
    // 21 and 33: a creature's failed move stops.
    int32_t FinishMovement(CommandNode* node, CCObject* object);
    // 32: the creature's paired animation fades out and its link lets go.
    int32_t FinishEffectAnimation(CommandNode* node, CCObject* object);
    // 41: the creature's turn stops.
    int32_t FinishTurn(CommandNode* node, CCObject* object);

    // --- attack, ability and deathblow (CSCommandHandlerCombat.cpp) ---
    int32_t StartAttack(CommandNode* node, CCObject* object);
    int32_t StartUseAbility(CommandNode* node, CCObject* object);
    int32_t StartDeathblow(CommandNode* node, CCObject* object);
    int32_t FinishAttack(CommandNode* node, CCObject* object);
    int32_t FinishUseAbility(CommandNode* node, CCObject* object);
    int32_t FinishDeathblow(CommandNode* node, CCObject* object);
    // Fills the attack, ability and deathblow entries of the tables and builds the deathblow index.
    void InitializeCombatCommands();
    RowPatternIndex m_deathblows;

    // A copy of the node's parameters for a sub-action (empty ones when it has none), and the
    // node's parameters to read (an empty set when it has none).
    static std::unique_ptr<CDataArrays> CopyOf(const CommandNode* node);
    static const CDataArrays& ParametersOf(const CommandNode* node);

    // The sub-action each type that only hands its parameters on queues.
    static int32_t CopyTargetFor(uint8_t type);

    static inline CSCommandHandler* s_installed = nullptr;

    CommandNodePool m_pool;
    uint16_t m_nextId = 1;
    int32_t m_finishExtra = 0;
    int32_t m_finishResult = 0;
    Handler m_execute[CommandTypeCount] = {};
    Handler m_finish[CommandTypeCount] = {};
    std::vector<uint32_t> m_moveTypes;
    ICommandNodeSource* m_previousSource = nullptr;
};
