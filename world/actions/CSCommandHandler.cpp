#include "world/actions/CSCommandHandler.h"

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
