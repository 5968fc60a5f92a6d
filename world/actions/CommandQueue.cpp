#include "world/actions/CommandQueue.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CommandNode.h"

namespace
{
constexpr uint32_t StateStructType = YDBase::FourCC("CAQ1");
constexpr uint32_t SubActionStructType = YDBase::FourCC("SAC1");
constexpr uint32_t CurrentCommandField = 16720;
constexpr uint32_t SubActionListField = 16730;
}

void ReleaseCommandNodeToSource(CommandNode* node)
{
    // Without a source the pool that made the node is gone, and its memory with it.
    if (ICommandNodeSource* source = GetCommandNodeSource())
        source->ReleaseCommandNode(node);
}

CommandQueue::~CommandQueue()
{
    ReleaseAll();
}

CommandNode* CommandQueue::At(int32_t i) const
{
    return i >= 0 && i < Count() ? m_nodes[static_cast<size_t>(i)] : nullptr;
}

void CommandQueue::PushBack(CommandNode* node)
{
    if (node)
        m_nodes.push_back(node);
}

void CommandQueue::PushFront(CommandNode* node)
{
    if (node)
        m_nodes.push_front(node);
}

void CommandQueue::ReleaseAll()
{
    while (!m_nodes.empty())
    {
        CommandNode* node = m_nodes.front();
        m_nodes.pop_front();
        ReleaseCommandNodeToSource(node);
    }
}

CommandNode* CommandQueue::TakeById(uint16_t id)
{
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it)
    {
        if ((*it)->GetId() == id)
        {
            CommandNode* node = *it;
            m_nodes.erase(it);
            return node;
        }
    }
    return nullptr;
}

CommandNode* CommandQueue::TakeAt(int32_t i)
{
    if (i < 0 || i >= Count())
        return nullptr;
    CommandNode* node = m_nodes[static_cast<size_t>(i)];
    m_nodes.erase(m_nodes.begin() + i);
    return node;
}

void CommandQueue::ReleaseNonStatic()
{
    std::deque<CommandNode*> kept;
    for (CommandNode* node : m_nodes)
    {
        if (node->GetStatic() != 0)
            kept.push_back(node);
        else
            ReleaseCommandNodeToSource(node);
    }
    m_nodes.swap(kept);
}

bool CommandQueue::SaveToGff(GFF4List& list) const
{
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(m_nodes.size())))
        return false;
    for (uint32_t i = 0; i < m_nodes.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(i);
        m_nodes[i]->SaveToGff(element);
    }
    return true;
}

void CommandQueue::LoadFromGff(const GFF4List& list)
{
    ICommandNodeSource* source = GetCommandNodeSource();
    if (list.IsEmpty() || !source)
        return;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        CommandNode* node = source->NewCommandNode();
        if (!node)
            return;
        if (node->LoadFromGff(list.GetStructElement(i)))
            m_nodes.push_back(node);
        else
            source->ReleaseCommandNode(node);
    }
}

CommandActionState::~CommandActionState()
{
    ReleaseAll();
}

void CommandActionState::SetCurrentCommand(CommandNode* node)
{
    if (m_current != node)
        ReleaseCommandNodeToSource(m_current);
    m_current = node;
}

void CommandActionState::ReleaseAll()
{
    ReleaseCommandNodeToSource(m_current);
    m_current = nullptr;
    m_currentActionType = 0;
}

int32_t CommandActionState::DeclareGffStruct(GFF4Document& document)
{
    const int32_t node = CommandNode::DeclareGffStruct(document);
    const int32_t parameters = CDataArrays::DeclareGffStruct(document);
    if (node < 0 || parameters < 0)
        return -1;
    GFF4StructDefinition subAction(SubActionStructType);
    subAction.AddField(16731, GFF4::UInt32);
    subAction.AddField(16732, GFF4::UInt8);
    subAction.AddField(16733, GFF4::UInt8);
    subAction.AddField(16734, GFF4::Int32);
    subAction.AddField(16735, GFF4::Int32);
    subAction.AddField(16736, GFF4::Int32);
    subAction.AddField(16737, GFF4::Int32);
    subAction.AddField(16738, GFF4::StructFlag | static_cast<uint32_t>(parameters));
    const int32_t subActionIndex = document.AddStructDefinition(subAction);
    if (subActionIndex < 0)
        return -1;
    GFF4StructDefinition state(StateStructType);
    state.AddField(CurrentCommandField, GFF4::StructFlag | GFF4::ReferenceFlag | static_cast<uint32_t>(node));
    state.AddField(SubActionListField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(subActionIndex));
    return document.AddStructDefinition(state);
}

void CommandActionState::SaveEmpty(GFF4Struct& data)
{
    // A reference slot that was never written reads as null.
    GFF4List subActions = data.GetList(SubActionListField);
    if (!subActions.IsEmpty())
        subActions.Resize(0);
}

void CommandActionState::SaveToGff(GFF4Struct& data) const
{
    // The current node is carried out by sub-actions that cannot be saved yet; restoring it
    // without them would leave a command that never runs, so the state saves as empty.
    SaveEmpty(data);
}

bool CommandActionState::LoadFromGff(const GFF4Struct& data)
{
    return !data.IsEmpty();
}
