#pragma once
// The command queue of a placed object and the state of its current command.
//
// CommandQueue holds the object's queued command nodes, front first; it owns them and gives them
// back to the command node source (the command handler's pool) when they leave. The command
// handler, which starts, runs and finishes the commands, builds on it.
//
// CommandActionState is the current command: its node and the sub-actions that carry it out. Its
// save struct "CAQ1" holds a reference to the current node (16720) and the sub-action list
// (16730, "SAC1" structs).

#include "base/containers/SmallValueList.h"

#include <cstdint>
#include <vector>

class CommandNode;
class GFF4Document;
class GFF4List;
class GFF4Struct;
class GFF4StructDefinition;
struct SubActionNode;

class CommandQueue
{
public:
    CommandQueue() = default;
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    int32_t Count() const { return m_nodes.Size(); }
    bool IsEmpty() const { return m_nodes.IsEmpty(); }
    CommandNode* Front() const { return m_nodes.IsEmpty() ? nullptr : m_nodes.Front(); }
    CommandNode* At(int32_t i) const;
    // The queue takes the node; null is ignored. Inline, as is TakeFront: every command an object
    // runs passes through both.
    void PushBack(CommandNode* node)
    {
        if (node)
            m_nodes.Add(node);
    }
    void PushFront(CommandNode* node);
    // Gives every node back to the node source.
    void ReleaseAll();
    // Takes the first node with the command id off the queue and hands it to the caller; null
    // when no node has it.
    CommandNode* TakeById(uint16_t id);
    // Takes the node at the position from the front off the queue; null past the end.
    CommandNode* TakeAt(int32_t i);
    // TakeAt(0).
    CommandNode* TakeFront()
    {
        if (m_nodes.IsEmpty())
            return nullptr;
        CommandNode* node = m_nodes.Front();
        m_nodes.EraseAt(0);
        return node;
    }
    // Gives back every node whose static flag is clear; static ones keep their order.
    void ReleaseNonStatic();

    // One "CMD1" element per queued node, front first.
    bool SaveToGff(GFF4List& list) const;
    // Each element is read into a new node from the source; a node that fails to read goes back
    // and the next element follows.
    void LoadFromGff(const GFF4List& list);

private:
    // Queues are short (a command or two waiting behind the running one): four nodes are held in
    // place, so that queueing and taking a command touch no block of the queue's own.
    YDBase::SmallValueList<CommandNode*> m_nodes;
};

// Gives a node back to the command node source; null is ignored. Without a source nothing is done:
// every node comes from the command handler's pool, which frees its nodes when it goes.
void ReleaseCommandNodeToSource(CommandNode* node);

class CommandActionState
{
public:
    CommandActionState() = default;
    // Releases the pending sub-actions and the current node.
    ~CommandActionState();
    CommandActionState(const CommandActionState&) = delete;
    CommandActionState& operator=(const CommandActionState&) = delete;

    CommandNode* GetCurrentCommand() const { return m_current; }
    // The state takes the node; a previous one goes back to the source.
    void SetCurrentCommand(CommandNode* node);
    // Hands the current node to the caller, which owns it from then on.
    CommandNode* TakeCurrentCommand();
    // The id of the first sub-action, 0 when the list is empty.
    int32_t GetFirstSubActionId() const;
    uint8_t GetCurrentActionType() const { return static_cast<uint8_t>(GetFirstSubActionId()); }

    // --- the current command's sub-actions, first to run first ---
    int32_t SubActionCount() const { return static_cast<int32_t>(m_subActions.size()); }
    bool HasSubActions() const { return !m_subActions.IsEmpty(); }
    // Asked once per step the runner looks at, so kept where the call can be inlined.
    SubActionNode* SubActionAt(int32_t i) const
    {
        return static_cast<uint32_t>(i) < m_subActions.size() ? m_subActions.Data()[i] : nullptr;
    }
    // The first sub-action with the id, or null.
    SubActionNode* FindSubAction(int32_t id) const;
    // The list takes the node; null is ignored. Inline: every step of every command comes here.
    void QueueSubAction(SubActionNode* node, bool atFront)
    {
        if (!node)
            return;
        if (atFront)
            m_subActions.InsertFront(node);
        else
            m_subActions.Add(node);
    }
    // Takes the node off the list without giving it back to the pool.
    void RemoveSubAction(SubActionNode* node);
    // Gives every sub-action back to the pool except the one whose handler runs right now: that
    // one stays and is marked, and the runner removes it when its handler returns.
    void ReleasePendingSubActions();
    SubActionNode* GetRunningSubAction() const { return m_running; }
    void SetRunningSubAction(SubActionNode* node) { m_running = node; }
    bool IsClearPending() const { return m_clearPending != 0; }
    void SetClearPending(bool pending) { m_clearPending = pending ? 1 : 0; }

    // Gives back the sub-actions and the current node.
    void ReleaseAll();

    // Declares "CMD1", "SAC1" and "CAQ1"; the index of "CAQ1", or -1 when refused.
    static int32_t DeclareGffStruct(GFF4Document& document);
    // The empty state: no current command and no sub-actions.
    static void SaveEmpty(GFF4Struct& data);
    void SaveToGff(GFF4Struct& data) const;
    // Replaces the state by the saved one. Nodes come from the installed pools; a sub-action
    // whose id no handler could know, or a current command of a type outside the command table,
    // goes back to its pool with one log line.
    bool LoadFromGff(const GFF4Struct& data);

private:
    CommandNode* m_current = nullptr;
    uint8_t m_clearPending = 0;
    SubActionNode* m_running = nullptr;
    // A few steps at a time: four are held in place, so that the list takes no allocation and no
    // cache line of its own; a longer list keeps its storage from one command to the next.
    YDBase::SmallValueList<SubActionNode*> m_subActions;
};

// Gives a sub-action node back to the installed sub-action pool; null is ignored.
void ReleaseSubActionNodeToSource(SubActionNode* node);
