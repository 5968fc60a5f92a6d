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
#include <set>

class ActionProgress;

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
    // The handler that is the sub-action node source right now, or null.
    static CSSubActionHandler* GetInstalled();

    // Fills both tables, the tracked set and the attack animation index.
    void Initialize() override;
    int32_t Dispatch(CCObject* actor, SubActionNode* node) override;
    // Duration minus elapsed for a timed node, else 0.
    static int32_t GetRemainingTime(const SubActionNode* node);
    // 1 sets the progress to 1, 0 to the node's own progress, any other result to 0.
    static void UpdateProgress(ActionProgress* progress, const SubActionNode* node, int32_t result);
    bool HasHandler(int32_t id) const { return id >= 0 && id < SubActionIdCount && m_tableA[id] != nullptr; }
    bool IsProgressTracked(int32_t id) const { return m_tracked.count(id) != 0; }
    const RowPatternIndex& GetAttackAnimationIndex() const { return m_attackAnimations; }

    SubActionNode* NewSubActionNode() override;
    void ReleaseSubActionNode(SubActionNode* node) override;
    SubActionNodePool& GetNodePool() { return m_pool; }

private:
    int32_t Generic(SubActionNode* node, CCObject* actor);
    int32_t WaitForAnimation(SubActionNode* node, CCObject* actor);
    int32_t SignalConversation(SubActionNode* node, CCObject* actor);
    int32_t CreatureOnly(SubActionNode* node, CCObject* actor);
    int32_t Wait(SubActionNode* node, CCObject* actor);
    int32_t RunCommandHandler(SubActionNode* node, CCObject* actor);

    SubActionNodePool m_pool;
    Handler m_tableA[SubActionIdCount] = {};
    Handler m_tableB[CommandHandlerCount] = {};
    std::set<int32_t> m_tracked;
    RowPatternIndex m_attackAnimations;
    ISubActionNodeSource* m_previousSource = nullptr;
};
