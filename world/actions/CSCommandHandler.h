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
// It is also the AI master's command handler: executing a command makes the node the object's
// current command. The execute and finish handlers of the command types come with the command
// executors; until then a command type has none and both steps answer 0.

#include "script/ai/AIServices.h"
#include "world/actions/CommandNode.h"
#include "world/actions/NodePool.h"

#include <cstdint>
#include <memory>

using CommandNodePool = NodePool<CommandNode>;

class CSCommandHandler final : public ICommandNodeSource, public AI::ICommandHandler
{
public:
    static constexpr uint32_t FirstBlockNodes = 32;

    // Installs itself as the command node source; the source it replaced comes back when it goes.
    CSCommandHandler();
    // Every node of the pool goes with it: objects that still hold nodes must be gone first.
    ~CSCommandHandler() override;
    CSCommandHandler(const CSCommandHandler&) = delete;
    CSCommandHandler& operator=(const CSCommandHandler&) = delete;

    // The handler as the AI master makes it.
    static std::unique_ptr<CSCommandHandler> Create();
    // The handler that is the command node source right now, or null.
    static CSCommandHandler* GetInstalled();

    // --- the AI master's command handler ---
    void Initialize() override {}
    int32_t ExecuteCommand(CCObject* object, CommandNode* node) override;
    int32_t FinishCommand(CCObject* object, CommandNode* node, int32_t result, int32_t value) override;

    CommandNode* NewCommandNode() override;
    CommandNode* AcquireCommandNode() override;
    void ReleaseCommandNode(CommandNode* node) override;

    CommandNodePool& GetNodePool() { return m_pool; }
    // The id the next new command gets (0 stands for 1, after a wrap).
    uint16_t GetNextCommandId() const { return m_nextId; }
    void SetNextCommandId(uint16_t id) { m_nextId = id; }

private:
    CommandNodePool m_pool;
    uint16_t m_nextId = 1;
    ICommandNodeSource* m_previousSource = nullptr;
};
