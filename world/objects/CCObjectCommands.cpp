// The object's commands: adding, removing and finishing them, the per-update step that starts
// the next one, and the sub-action runner that carries the current one out within the time of
// the update.

#include "world/objects/CCObject.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>

namespace
{
constexpr int32_t PlayerCommandEvent = 94;
constexpr uint8_t PlayAnimationCommand = 14;
constexpr uint8_t JumpToLocationCommand = 10;
// A handler that keeps putting steps in front that end at once would never let the update end.
constexpr int32_t MaxDispatchesPerUpdate = 1024;

// The add behaviour of the command table for a new node of the type.
int32_t CommandAddBehaviour(uint8_t type, bool sameAsCurrent)
{
    static const uint32_t selfColumn = Crc32Wide(u"addbehaviorself");
    static const uint32_t otherColumn = Crc32Wide(u"addbehavior");
    int32_t mode = 0;
    // A type missing from the table gives 0, which no case in AddCommandNode matches, so the new
    // node is queued and nothing is cleared.
    if (!ItemRules::Get().GetInt(CommandRulesTable, type, sameAsCurrent ? selfColumn : otherColumn, mode))
        return 0;
    return mode;
}
}

CommandNode* CCObject::GetCurrentCommand() const
{
    return m_actionState.GetCurrentCommand();
}

uint8_t CCObject::GetCurrentCommandType() const
{
    const CommandNode* node = GetCurrentCommand();
    return node ? node->GetCommandType() : 0;
}

CommandNode* CCObject::GetQueuedCommand(uint16_t index) const
{
    return m_commands.At(index);
}

int32_t CCObject::GetFirstSubActionId() const
{
    return m_actionState.GetFirstSubActionId();
}

// Takes over the node. Clearing comes before the insertion, so a new node is not swept away by its
// own add behaviour. The result is 0 just for a null node.
int32_t CCObject::AddCommandNode(CommandNode* node, int32_t atFront, int32_t mode)
{
    if (!node)
        return 0;
    // The event goes out before the queue is touched, so its script still finds the old commands.
    // SignalEvent takes over the event and frees it.
    if (node->GetPlayerIssued() != 0)
    {
        auto* event = new CScriptEvent();
        event->SetEventType(PlayerCommandEvent);
        event->SetCreator(GetId());
        event->SetObjectId(0, GetId());
        event->SetInt(0, node->GetCommandType());
        SignalEvent(event);
    }
    // A mode other than -1 overrides the table. Values outside 1 to 3 leave the commands as they
    // are.
    if (mode == -1)
        mode = CommandAddBehaviour(node->GetCommandType(), GetCurrentCommandType() == node->GetCommandType());
    switch (mode)
    {
    // Mode 1 lets the current command run on if its first sub-action is flagged; mode 2 ends it in
    // spite of the flag. Both leave static commands in place.
    case 1: ClearAllCommands(false, 0); break;
    case 2: ClearAllCommands(true, 0); break;
    case 3:
    {
        // A new target is worth cutting the running attack short; the same one is not.
        bool changed = false;
        // For an object that is not a creature, changed stays false and mode 3 acts like mode 1. A
        // creature without a combat state counts as changed.
        if (CCCreature* creature = AsCreature())
        {
            const CombatState* combat = creature->GetCombatState();
            const ObjectId target = node->GetParameters() ? node->GetParameters()->GetObjectId(0) : InvalidObjectId;
            changed = !combat || combat->targetId != target;
        }
        ClearAllCommands(changed, 0);
        break;
    }
    default: break;
    }
    // The test is for exactly 1: another non-zero value puts the node at the back, unlike
    // AddSubAction, where non-zero means the front.
    if (atFront == 1)
        m_commands.PushFront(node);
    else
        m_commands.PushBack(node);
    // Running abilities of the new ability's group end as the use is queued; the stats keep no
    // running abilities yet, so there is none to end.
    return 1;
}

int32_t CCObject::AddCommand(uint8_t type, std::unique_ptr<CDataArrays> parameters, int32_t atFront,
                             int32_t isStatic, int32_t playerIssued, int32_t mode, int32_t completionEvent)
{
    CommandNode* node = CSCommandHandler::NewNodeFromSource();
    if (!node)
        return 0;
    node->SetCommandType(type);
    node->SetParameters(std::move(parameters));
    node->SetStatic(static_cast<uint8_t>(isStatic));
    node->SetPlayerIssued(static_cast<uint8_t>(playerIssued));
    // The low byte alone is kept, so 256 becomes 0 and -1 becomes 255.
    node->SetCompletionEvent(completionEvent & 0xFF);
    return AddCommandNode(node, atFront, mode);
}

int32_t CCObject::AddPlayerCommand(uint8_t type, std::unique_ptr<CDataArrays> parameters, int32_t atFront)
{
    return AddCommand(type, std::move(parameters), atFront, 0, 1, -1, 1);
}

int32_t CCObject::AddJumpToLocationCommand(const Math::Vector3f& point, ObjectId areaId, int32_t flag,
                                           int32_t atFront, int32_t isStatic)
{
    auto parameters = std::make_unique<CDataArrays>();
    parameters->SetVector(0, point);
    // The facing is copied now, so a turn made while the command waits in the queue does not
    // change it.
    parameters->SetVector(1, Math::Vector3f(m_facing.x, m_facing.y, m_facing.z));
    parameters->SetBool(0, flag);
    parameters->SetObjectId(0, areaId);
    return AddCommand(JumpToLocationCommand, std::move(parameters), atFront, isStatic, 0, -1, 1);
}

int32_t CCObject::AddPlayAnimationCommand(int32_t animation, int32_t optionA, int32_t optionB, float speed,
                                          const YDBase::YDString& text, int32_t atFront, int32_t isStatic,
                                          int32_t mode)
{
    auto parameters = std::make_unique<CDataArrays>();
    // The slots do not follow the argument order: optionA goes to int 7 and optionB to int 1. Code
    // that reads the command must use the same slots.
    parameters->SetInt(0, animation);
    parameters->SetInt(7, optionA);
    parameters->SetInt(1, optionB);
    parameters->SetFloat(3, speed);
    parameters->SetString(0, text);
    return AddCommand(PlayAnimationCommand, std::move(parameters), atFront, isStatic, 0, mode, 1);
}

void CCObject::ClearAllCommands()
{
    // Everything goes, static commands too: the object is leaving the world or turning to stone.
    m_commands.ReleaseAll();
    FinishCurrentCommand(-2, 0, 1, 1);
}

void CCObject::ClearAllCommands(bool force, int32_t allowStatic)
{
    // Static commands in the queue stay whatever allowStatic says; that argument counts for the
    // current command alone.
    m_commands.ReleaseNonStatic();
    FinishCurrentCommand(-2, 0, force ? 1 : 0, allowStatic);
}

void CCObject::RemoveCommand(uint16_t id)
{
    // A command leaves the queue when it starts, so the current one is tested separately. Its
    // sub-action flag is ignored here, but a static command stays.
    if (const CommandNode* current = GetCurrentCommand(); current && current->GetId() == id)
    {
        FinishCurrentCommand(-2, 0, 1, 0);
        return;
    }
    ReleaseCommandNodeToSource(m_commands.TakeById(id));
}

void CCObject::RemoveCommandAt(uint16_t index)
{
    ReleaseCommandNodeToSource(m_commands.TakeAt(index));
}

int32_t CCObject::FinishCurrentCommand(int32_t result, int32_t extra, int32_t force, int32_t allowStatic)
{
    CommandNode* current = GetCurrentCommand();
    if (!current)
        return 0;
    const uint8_t isStatic = current->GetStatic();
    // A static value of 1 yields to extra 1 or a non-zero allowStatic; a higher value yields to
    // neither. So ClearAllCommands(true, 0) leaves a static command running, while UpdateCommands,
    // which passes extra 1, can end it.
    if (isStatic > 1 || (isStatic == 1 && extra != 1 && allowStatic == 0))
        return 0;
    if (const SubActionNode* first = m_actionState.SubActionAt(0))
    {
        // Force 1 ignores the flag of the first sub-action, 0 respects it, and another value
        // refuses while a sub-action is left.
        if (force != 1 && (force != 0 || first->flag != 0))
            return 0;
    }
    // The refusals all lie above this line, so a command that is kept keeps its steps as well.
    m_actionState.ReleasePendingSubActions();
    m_commandResult = result;
    CSCommandHandler* handler = CSCommandHandler::GetInstalled();
    if (!handler)
    {
        // Without a handler the node can only be kept as what ended last.
        SetPreviousCommand(m_actionState.TakeCurrentCommand());
        return 0;
    }
    return handler->FinishCommand(this, current, result, extra);
}

void CCObject::SetPreviousCommand(CommandNode* node)
{
    // Without this test, setting the same node again would release it and then keep a pointer to
    // it.
    if (m_previousCommand == node)
        return;
    CSCommandHandler::ReleaseNodeToSource(m_previousCommand);
    m_previousCommand = node;
}

void CCObject::TraceCommand(const YDBase::YDString& text) const
{
    QM_LOG(AIManager, u"Object %u: %ls", static_cast<uint32_t>(GetId()), text.c_str());
}

void CCObject::RefreshUpdateTimer()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (const YD::WorldTimer* timer = app ? app->GetWorldTimer() : nullptr; timer)
        m_timeDelta.Update(*timer);
}

void CCObject::RunEffectsAndCommandStep()
{
    // The timer comes first because UpdateCommands spends m_timeDelta.elapsed as its budget.
    RefreshUpdateTimer();
    UpdateEffects();
    UpdateCommands();
}

void CCObject::UpdateBaseAILevel()
{
    const bool placed = GetAreaId() != InvalidObjectId && IsEffectsActive();
    WorldObjectServices::Get().SetAILevel(*this, placed ? 0 : -1);
}

void CCObject::UpdateCommands()
{
    if (!m_commandsEnabled)
        return;
    // A current command without sub-actions is done. It ends with result 1, and the next one
    // starts and can run its first steps within the same update.
    if (!m_actionState.HasSubActions())
    {
        if (GetCurrentCommand())
            FinishCurrentCommand(1, 1, 1, 0);
        if (m_commands.IsEmpty())
            return;
        ExecuteNextCommand();
    }
    const int32_t result = RunSubActions(m_timeDelta.elapsed);
    // 1 means the last dispatched step ended or nothing was dispatched, 0 that a step is still
    // going. A command whose last step ended just now stays current until the next update finishes
    // it.
    if (result == 1 || result == 0)
        return;
    const CommandNode* current = GetCurrentCommand();
    TraceCommand(YDBase::YDString::Formatted(u"Action Failed, Clearing Current Command: %d",
                                             current ? static_cast<int32_t>(current->GetCommandType()) : 0));
    FinishCurrentCommand(result, 1, 1, 0);
}

void CCObject::ExecuteNextCommand()
{
    CommandNode* node = m_commands.TakeFront();
    if (!node)
        return;
    CSCommandHandler* handler = CSCommandHandler::GetInstalled();
    if (!handler || !handler->ExecuteCommand(this, node))
    {
        // A node no handler can start never becomes current.
        if (GetCurrentCommand() == node)
            m_actionState.TakeCurrentCommand();
        ReleaseCommandNodeToSource(node);
    }
}

int32_t CCObject::RunSubActions(uint32_t budgetMs)
{
    CommandActionState* state = &m_actionState;
    CSSubActionHandler* handler = CSSubActionHandler::GetInstalled();
    uint32_t used = 0;
    int32_t result = 1;
    int32_t dispatches = 0;
    int32_t i = 0;
    while (SubActionNode* node = state->SubActionAt(i))
    {
        if (node->delay > 0 && node->duration > 0)
        {
            // Delays run side by side, so used takes the larger value, not the sum. With a budget
            // of 100, a delay of 30 drops to 0 and leaves 70 for the step; a delay of 150 drops to
            // 50 and uses up the update.
            used = std::max(used, static_cast<uint32_t>(node->delay));
            node->delay = budgetMs >= static_cast<uint32_t>(node->delay) ? 0 : node->delay - static_cast<int32_t>(budgetMs);
        }
        // A waiting step is passed over instead of ending the walk, so the delays of steps behind
        // it still count down. A budget of 0 dispatches nothing.
        if (used >= budgetMs || node->delay != 0)
        {
            ++i;
            continue;
        }
        if (++dispatches > MaxDispatchesPerUpdate)
        {
            QM_LOG(Error, u"Object %u: sub-actions keep ending at once; the update stops after %d of them",
                   static_cast<uint32_t>(GetId()), MaxDispatchesPerUpdate);
            return 0;
        }
        if (node->duration > 0 && node->elapsed < node->duration)
        {
            // The step gets the time it still needs, up to what the budget has left. With duration
            // 500, elapsed 450, used 20 and budget 100, x is min(50 + 20, 100) = 70: elapsed
            // reaches 500 and 30 ms remain for later steps.
            const uint32_t x = std::min(static_cast<uint32_t>(node->duration - node->elapsed) + used, budgetMs);
            node->elapsed += static_cast<int32_t>(x - used);
            used = x;
        }
        state->SetRunningSubAction(node);
        result = handler ? handler->Dispatch(this, node) : -1;
        state->SetRunningSubAction(nullptr);
        if (state->IsClearPending())
        {
            // A clear requested by the end of the dispatch overrides the handler's answer. With -2
            // the step is dropped and the run stops, and UpdateCommands ends the command.
            state->SetClearPending(false);
            result = -2;
        }
        if (result == 0)
        {
            // An unfinished step takes the rest of the budget, so nothing behind it is dispatched
            // in this update.
            used = budgetMs;
            ++i;
            continue;
        }
        state->RemoveSubAction(node);
        CSSubActionHandler::ReleaseNodeToSource(node);
        if (result != 1)
            return result;
        // The handler may have put steps in front, so the walk starts over, while used keeps the
        // time already spent.
        i = 0;
    }
    return result;
}

int32_t CCObject::AddSubAction(int32_t id, std::unique_ptr<CDataArrays> parameters, int32_t atFront, int32_t flag,
                               int32_t durationMs)
{
    SubActionNode* node = CSSubActionHandler::NewNodeFromSource();
    if (!node)
        return 0;
    node->id = id;
    node->parameters = std::move(parameters);
    // FinishCurrentCommand reads this flag on the first sub-action: when set, a clear without
    // force cannot end the command.
    node->flag = static_cast<uint8_t>(flag != 0);
    node->duration = durationMs;
    m_actionState.QueueSubAction(node, atFront != 0);
    return 1;
}
