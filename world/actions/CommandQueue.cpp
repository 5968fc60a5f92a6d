/*
 * Stores the commands an object has waiting and the command it is carrying out, and moves both to
 * and from GFF4 save structs. Nodes come from pooled sources and go back through the two release
 * functions, so a container holds a node until it is taken out or released. DeclareGffStruct adds
 * the definitions of the structs that the save functions fill, and loading needs the node sources
 * installed, since new nodes are requested from them. A sub-action whose handler is running is
 * held back from release and flagged instead, which ties the clearing of the list to the code that
 * runs the handlers.
 */
#include "world/actions/CommandQueue.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CDataArrays.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/SubActionNode.h"

#include "base/log/Log.h"

#include <algorithm>

namespace
{
constexpr uint32_t StateStructType = YDBase::FourCC("CAQ1");
constexpr uint32_t SubActionStructType = YDBase::FourCC("SAC1");
// The field ids are the keys under which a value is written and found again. If one changes,
// values saved under the old id are no longer found by the readers below.
constexpr uint32_t CurrentCommandField = 16720;
constexpr uint32_t SubActionListField = 16730;
constexpr uint32_t SubActionIdField = 16731;
constexpr uint32_t SubActionFlagField = 16732;
constexpr uint32_t SubActionReservedField = 16733;
constexpr uint32_t SubActionElapsedField = 16734;
constexpr uint32_t SubActionSpareField = 16735;
constexpr uint32_t SubActionDurationField = 16736;
constexpr uint32_t SubActionDelayField = 16737;
constexpr uint32_t SubActionParametersField = 16738;

// Command types index fixed tables; a saved node of another type cannot be run.
bool IsKnownCommandType(const CommandNode& node, const char16_t* what)
{
    // Valid types run from 0 to CommandTypeCount - 1, so a type equal to the count is already
    // refused and logged. The caller still owns the node and has to give it back.
    if (node.GetCommandType() < CommandTypeCount)
        return true;
    QM_LOG(Error, u"Saved %ls: command type %u is unknown; the command is dropped", what,
           static_cast<uint32_t>(node.GetCommandType()));
    return false;
}
}

void ReleaseCommandNodeToSource(CommandNode* node)
{
    // Without a source the pool that made the node is gone, and its memory with it.
    CSCommandHandler::ReleaseNodeToSource(node);
}

CommandQueue::~CommandQueue()
{
    ReleaseAll();
}

CommandNode* CommandQueue::At(int32_t i) const
{
    // With three nodes, 2 is the last index that gives one. The queue keeps ownership of the node
    // it returns.
    return i >= 0 && i < Count() ? m_nodes[i] : nullptr;
}

void CommandQueue::PushFront(CommandNode* node)
{
    if (node)
        m_nodes.InsertFront(node);
}

void CommandQueue::ReleaseAll()
{
    // Each node leaves the queue before it is given back, so the queue holds no pointer to a node
    // that is already released.
    while (CommandNode* node = TakeFront())
        ReleaseCommandNodeToSource(node);
}

CommandNode* CommandQueue::TakeById(uint16_t id)
{
    for (int32_t i = 0; i < m_nodes.Size(); ++i)
    {
        if (m_nodes[i]->GetId() == id)
        {
            CommandNode* node = m_nodes[i];
            m_nodes.EraseAt(i);
            return node;
        }
    }
    return nullptr;
}

CommandNode* CommandQueue::TakeAt(int32_t i)
{
    // TakeFront answers for an empty queue with null, so position 0 needs no range check of its
    // own.
    if (i == 0)
        return TakeFront();
    if (i < 0 || i >= Count())
        return nullptr;
    CommandNode* node = m_nodes[i];
    m_nodes.EraseAt(i);
    return node;
}

void CommandQueue::ReleaseNonStatic()
{
    // Filtered in place; the order of the kept nodes stays.
    int32_t kept = 0;
    // With static flags 1, 0, 1 the first node stays in slot 0, the second is released and the
    // third moves to slot 1, so Resize cuts the list to 2. The write position does not pass the
    // read position, so a slot is overwritten only after it was read.
    for (CommandNode* node : m_nodes)
    {
        if (node->GetStatic() != 0)
            m_nodes[kept++] = node;
        else
            ReleaseCommandNodeToSource(node);
    }
    m_nodes.Resize(kept);
}

bool CommandQueue::SaveToGff(GFF4List& list) const
{
    // The list is sized to the queue before its elements are fetched. False means that the list
    // was refused and no element was written.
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
    // Loaded nodes are added behind those already queued; nothing is released first.
    if (list.IsEmpty() || !source)
        return;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        CommandNode* node = source->NewCommandNode();
        // A source that has no node to give ends the load; the nodes read so far stay queued.
        if (!node)
            return;
        // The type is tested only after a successful read, because until then the node carries no
        // saved type to judge.
        if (node->LoadFromGff(list.GetStructElement(i)) && IsKnownCommandType(*node, u"queued command"))
            m_nodes.Add(node);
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
    // Setting the node that is already current must not release it, or m_current would point at a
    // node that was given back. Passing null releases the current node and leaves none.
    if (m_current != node)
        ReleaseCommandNodeToSource(m_current);
    m_current = node;
}

CommandNode* CommandActionState::TakeCurrentCommand()
{
    CommandNode* node = m_current;
    // Cleared so that a later ReleaseAll or SetCurrentCommand does not release a node that the
    // caller now owns.
    m_current = nullptr;
    return node;
}

int32_t CommandActionState::GetFirstSubActionId() const
{
    return m_subActions.IsEmpty() ? 0 : m_subActions.Front()->id;
}

SubActionNode* CommandActionState::FindSubAction(int32_t id) const
{
    for (SubActionNode* node : m_subActions)
    {
        if (node->id == id)
            return node;
    }
    return nullptr;
}

void CommandActionState::RemoveSubAction(SubActionNode* node)
{
    // The list holds a few steps and the one removed is nearly always the first: the later ones
    // move up one by one, which costs less than the call the library's erase makes to move them.
    SubActionNode** steps = m_subActions.Data();
    const size_t count = m_subActions.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (steps[i] != node)
            continue;
        // Removing A from A, B, C copies B and C one slot down, giving B, C, C, and PopBack drops
        // the doubled last entry. A node that is not in the list leaves it unchanged.
        for (size_t j = i + 1; j < count; ++j)
            steps[j - 1] = steps[j];
        m_subActions.PopBack();
        return;
    }
}

void CommandActionState::ReleasePendingSubActions()
{
    // Filtered in place: the list keeps its storage, so that finishing a command, which clears it
    // twice, allocates nothing.
    if (m_subActions.IsEmpty())
        return;
    // With steps A, B, C and B running, A and C are released, B moves to slot 0 and the list ends
    // with one entry. When no step runs, m_running is null, matches no entry, and the list ends
    // empty.
    size_t kept = 0;
    for (SubActionNode* node : m_subActions)
    {
        if (node == m_running)
        {
            // Its handler is still on the stack; the runner takes it off when the handler returns.
            m_clearPending = 1;
            m_subActions[kept++] = node;
        }
        else
            ReleaseSubActionNodeToSource(node);
    }
    m_subActions.Resize(static_cast<int32_t>(kept));
}

void CommandActionState::ReleaseAll()
{
    ReleasePendingSubActions();
    ReleaseCommandNodeToSource(m_current);
    m_current = nullptr;
}

int32_t CommandActionState::DeclareGffStruct(GFF4Document& document)
{
    // The nested types are declared first because their indices are combined with the flags in the
    // field types below. A negative index must be caught before that, since -1 cast to unsigned
    // has all bits set and would swamp the flags.
    const int32_t node = CommandNode::DeclareGffStruct(document);
    const int32_t parameters = CDataArrays::DeclareGffStruct(document);
    if (node < 0 || parameters < 0)
        return -1;
    GFF4StructDefinition subAction(SubActionStructType);
    subAction.AddField(SubActionIdField, GFF4::UInt32);
    subAction.AddField(SubActionFlagField, GFF4::UInt8);
    subAction.AddField(SubActionReservedField, GFF4::UInt8);
    subAction.AddField(SubActionElapsedField, GFF4::Int32);
    subAction.AddField(SubActionSpareField, GFF4::Int32);
    subAction.AddField(SubActionDurationField, GFF4::Int32);
    subAction.AddField(SubActionDelayField, GFF4::Int32);
    subAction.AddField(SubActionParametersField, GFF4::StructFlag | static_cast<uint32_t>(parameters));
    const int32_t subActionIndex = document.AddStructDefinition(subAction);
    if (subActionIndex < 0)
        return -1;
    GFF4StructDefinition state(StateStructType);
    // The current command is a reference, so it can be absent; the sub-actions are structs held in
    // a list.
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

namespace
{
// Movement steps keep their started flag in B0; a loaded one must plan its way afresh.
bool SubActionRestartsAfterLoad(int32_t id)
{
    return id == 4 || id == 14 || id == 15 || id == 52;
}

void SaveSubActionNode(const SubActionNode& node, GFF4Struct& element)
{
    // The id is stored unsigned: a step with id -1 is written as 4294967295, which
    // LoadSubActionNode finds out of range and turns back into -1. An unknown step thus stays
    // unknown through another save.
    element.SetUInt32Field(SubActionIdField, static_cast<uint32_t>(node.id));
    element.SetByteField(SubActionFlagField, node.flag);
    element.SetByteField(SubActionReservedField, node.reserved);
    element.SetInt32Field(SubActionElapsedField, node.elapsed);
    element.SetInt32Field(SubActionSpareField, node.spare);
    element.SetInt32Field(SubActionDurationField, node.duration);
    element.SetInt32Field(SubActionDelayField, node.delay);
    // A node without parameters leaves the field unset. The loader tests for that, so the node
    // comes back without parameters too.
    if (!node.parameters)
        return;
    const GFF4Struct parameters = element.GetStruct(SubActionParametersField);
    if (parameters.IsEmpty())
        return;
    if (SubActionRestartsAfterLoad(node.id))
    {
        // The flag is cleared only for the write and then put back, since saving must not disturb
        // a step that is still being carried out.
        const int32_t started = node.parameters->GetBool(0);
        node.parameters->SetBool(0, 0);
        node.parameters->SaveToGffV4(parameters);
        node.parameters->SetBool(0, started);
    }
    else
        node.parameters->SaveToGffV4(parameters);
}

bool LoadSubActionNode(SubActionNode& node, const GFF4Struct& element)
{
    if (element.IsEmpty())
        return false;
    // Read as unsigned, so one comparison rejects negative ids and ids past the end alike.
    const uint32_t id = element.GetUInt32Field(SubActionIdField, 0);
    if (id >= static_cast<uint32_t>(SubActionIdCount))
    {
        // Kept as a step without a handler, so that its command fails when the step comes up
        // rather than run on without a part of what it was to do.
        QM_LOG(Error, u"Saved sub-action: id %u is unknown; its command will fail", id);
        node.id = -1;
    }
    else
        node.id = static_cast<int32_t>(id);
    node.flag = element.GetByteField(SubActionFlagField, 0);
    node.reserved = element.GetByteField(SubActionReservedField, 0);
    node.elapsed = element.GetInt32Field(SubActionElapsedField, 0);
    node.spare = element.GetInt32Field(SubActionSpareField, 0);
    node.duration = element.GetInt32Field(SubActionDurationField, 0);
    node.delay = element.GetInt32Field(SubActionDelayField, 0);
    const GFF4Struct parameters = element.GetStruct(SubActionParametersField);
    if (!parameters.IsEmpty() && !element.IsFieldUnset(SubActionParametersField))
        node.EnsureParameters().LoadFromGffV4(parameters);
    return true;
}
}

void CommandActionState::SaveToGff(GFF4Struct& data) const
{
    if (data.IsEmpty())
        return;
    if (m_current)
    {
        // The referenced struct is created for the write and released again if the node cannot be
        // saved, so that a later load does not find a half-written command.
        GFF4Struct current = data.GetOrCreateStruct(CurrentCommandField, true);
        if (current.IsEmpty() || !m_current->SaveToGff(current))
            data.ReleaseReferencedStruct(CurrentCommandField);
    }
    GFF4List list = data.GetList(SubActionListField);
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(m_subActions.size())))
        return;
    for (uint32_t i = 0; i < m_subActions.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(i);
        SaveSubActionNode(*m_subActions[i], element);
    }
}

bool CommandActionState::LoadFromGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return false;
    // An empty struct has left the state untouched; from here on the old command and its pending
    // steps are gone, however little can be read in their place.
    ReleaseAll();
    m_clearPending = 0;
    const GFF4Struct current = data.GetOrCreateStruct(CurrentCommandField, false);
    if (!current.IsEmpty())
    {
        ICommandNodeSource* source = GetCommandNodeSource();
        // A missing source and a failed read both end in the else branch, where node may be null;
        // the release function accepts that.
        CommandNode* node = source ? source->NewCommandNode() : nullptr;
        if (node && node->LoadFromGff(current) && IsKnownCommandType(*node, u"current command"))
            m_current = node;
        else
            ReleaseCommandNodeToSource(node);
    }
    const GFF4List list = data.GetList(SubActionListField);
    ISubActionNodeSource* subSource = GetSubActionNodeSource();
    // The result is true even when no sub-actions could be read; only an empty data struct gives
    // false.
    if (list.IsEmpty() || !subSource)
        return true;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        SubActionNode* node = subSource->NewSubActionNode();
        if (!node)
            break;
        // Only an empty element is given back here. A step with an unknown id is loaded as -1 and
        // keeps its place in the order.
        if (LoadSubActionNode(*node, list.GetStructElement(i)))
            m_subActions.Add(node);
        else
            subSource->ReleaseSubActionNode(node);
    }
    return true;
}

void ReleaseSubActionNodeToSource(SubActionNode* node)
{
    CSSubActionHandler::ReleaseNodeToSource(node);
}
