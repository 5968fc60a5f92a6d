#include "world/actions/CSCommandHandler.h"

#include "world/actions/CommandQueue.h"
#include "world/objects/CCObject.h"

namespace
{
CSCommandHandler* g_installed = nullptr;
}

CSCommandHandler::CSCommandHandler() : m_pool(FirstBlockNodes)
{
    m_previousSource = SetCommandNodeSource(this);
    g_installed = this;
}

CSCommandHandler::~CSCommandHandler()
{
    if (GetCommandNodeSource() == this)
        SetCommandNodeSource(m_previousSource);
    if (g_installed == this)
        g_installed = nullptr;
}

std::unique_ptr<CSCommandHandler> CSCommandHandler::Create()
{
    return std::make_unique<CSCommandHandler>();
}

CSCommandHandler* CSCommandHandler::GetInstalled()
{
    return GetCommandNodeSource() == g_installed ? g_installed : nullptr;
}

CommandNode* CSCommandHandler::NewCommandNode()
{
    CommandNode* node = m_pool.Allocate();
    if (!node)
        return nullptr;
    // The counter wraps to 0 after 65535; 0 names no command, so the cycle starts again at 1.
    const uint16_t id = m_nextId == 0 ? 1 : m_nextId;
    node->SetId(id);
    m_nextId = static_cast<uint16_t>(id + 1);
    return node;
}

CommandNode* CSCommandHandler::AcquireCommandNode()
{
    return m_pool.Allocate();
}

void CSCommandHandler::ReleaseCommandNode(CommandNode* node)
{
    m_pool.Release(node);
}

int32_t CSCommandHandler::ExecuteCommand(CCObject* object, CommandNode* node)
{
    CommandActionState* state = object ? object->GetActionState() : nullptr;
    if (!state || !node)
        return 0;
    state->SetCurrentCommand(node);
    return 0;
}

int32_t CSCommandHandler::FinishCommand(CCObject*, CommandNode*, int32_t, int32_t)
{
    return 0;
}
