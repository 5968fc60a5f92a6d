#include "world/actions/CommandNode.h"

#include "resources/gff32/CResGFF.h"
#include "script/data/CDataArrays.h"

namespace
{
ICommandNodeSource* g_source = nullptr;
}

CommandNode::CommandNode() = default;

CommandNode::CommandNode(const CommandNode& other)
    : m_id(other.m_id), m_type(other.m_type), m_static(other.m_static), m_event(other.m_event),
      m_playerIssued(other.m_playerIssued), m_word(other.m_word),
      m_parameters(other.m_parameters ? std::make_unique<CDataArrays>(*other.m_parameters) : nullptr)
{
}

CommandNode& CommandNode::operator=(const CommandNode& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_type = other.m_type;
    m_static = other.m_static;
    m_event = other.m_event;
    m_playerIssued = other.m_playerIssued;
    m_word = other.m_word;
    m_parameters = other.m_parameters ? std::make_unique<CDataArrays>(*other.m_parameters) : nullptr;
    return *this;
}

CommandNode::~CommandNode() = default;

void CommandNode::Initialize()
{
    *this = CommandNode();
}

void CommandNode::ClearParameters()
{
    m_parameters.reset();
}

bool CommandNode::operator==(const CommandNode& other) const
{
    if (m_type != other.m_type || m_id != other.m_id || m_static != other.m_static)
        return false;
    // A node without parameters matches on its header alone.
    if (m_parameters && other.m_parameters)
        return m_parameters->Equals(*other.m_parameters);
    return true;
}

CDataArrays& CommandNode::EnsureParameters()
{
    if (!m_parameters)
        m_parameters = std::make_unique<CDataArrays>();
    return *m_parameters;
}

void CommandNode::SetParameters(std::unique_ptr<CDataArrays> parameters)
{
    m_parameters = std::move(parameters);
}

bool CommandNode::SaveToGffV32(CResGFF& gff, CResStruct parent) const
{
    CResStruct node;
    if (!gff.AddStructField(&node, parent, "CommandNode", V32StructType))
        return false;
    bool written = gff.WriteFieldBYTE(node, m_type, "CommandId");
    written &= gff.WriteFieldWORD(node, m_id, "Id");
    written &= gff.WriteFieldBYTE(node, m_static, "Static");
    if (m_parameters)
        written &= m_parameters->SaveToGffV32(gff, node);
    return written;
}

bool CommandNode::LoadFromGffV32(const CResGFF& gff, CResStruct parent)
{
    CResStruct node;
    if (!gff.GetStruct(&node, parent, "CommandNode"))
        return false;
    bool found = false;
    const uint8_t type = gff.ReadFieldBYTE(node, "CommandId", found, m_type);
    if (found)
        m_type = type;
    const uint16_t id = gff.ReadFieldWORD(node, "Id", found, m_id);
    if (found)
        m_id = id;
    const uint8_t isStatic = gff.ReadFieldBYTE(node, "Static", found, m_static);
    if (found)
        m_static = isStatic;
    auto parameters = std::make_unique<CDataArrays>();
    parameters->LoadFromGffV32(gff, node);
    m_parameters = std::move(parameters);
    return true;
}

ICommandNodeSource* GetCommandNodeSource()
{
    return g_source;
}

ICommandNodeSource* SetCommandNodeSource(ICommandNodeSource* source)
{
    ICommandNodeSource* previous = g_source;
    g_source = source;
    return previous;
}
