/*
 * Holds the copying, comparing, saving and naming of one queued command. The parameter list is
 * optional and made on demand, so each operation has to deal with a node that has none. Two save
 * forms exist side by side, and they treat the id and absent parameters differently on loading.
 * Names and icons are not taken from the node's stored strings but looked up in the rules tables
 * by command type.
 */
#include "world/actions/CommandNode.h"

#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CDataArrays.h"
#include "world/items/ItemRules.h"
#include "base/hash/Crc32.h"

#include <utility>

namespace
{
constexpr uint32_t NodeStructType = YDBase::FourCC("CMD1");
constexpr uint32_t TypeField = 16722;
constexpr uint32_t IdField = 16723;
constexpr uint32_t StaticField = 16724;
constexpr uint32_t ParametersField = 16725;
constexpr uint32_t PlayerIssuedField = 16726;
}

int32_t CommandNode::DeclareGffStruct(GFF4Document& document)
{
    // The parameter struct is declared first because its index becomes part of the embedding
    // field's type below.
    const int32_t parameters = CDataArrays::DeclareGffStruct(document);
    if (parameters < 0)
        return -1;
    GFF4StructDefinition definition(NodeStructType);
    // The widths have to agree with the setters used in SaveToGff: a 16-bit id, and bytes for the
    // type and flags.
    definition.AddField(TypeField, GFF4::UInt8);
    definition.AddField(IdField, GFF4::UInt16);
    definition.AddField(StaticField, GFF4::UInt8);
    definition.AddField(PlayerIssuedField, GFF4::UInt8);
    definition.AddField(ParametersField, GFF4::StructFlag | static_cast<uint32_t>(parameters));
    return document.AddStructDefinition(definition);
}

bool CommandNode::SaveToGff(GFF4Struct& data) const
{
    data.SetByteField(TypeField, m_type);
    data.SetUInt16Field(IdField, m_id);
    data.SetByteField(StaticField, m_static);
    if (data.HasField(PlayerIssuedField))
        data.SetByteField(PlayerIssuedField, m_playerIssued);
    // Without parameters the embedded field is not touched, and LoadFromGff checks for an unset
    // field in turn.
    if (m_parameters)
    {
        const GFF4Struct parameters = data.GetStruct(ParametersField);
        if (!parameters.IsEmpty())
            m_parameters->SaveToGffV4(parameters);
    }
    return true;
}

bool CommandNode::LoadFromGff(const GFF4Struct& data)
{
    if (data.IsEmpty())
        return false;
    // The present value serves as the default, so an absent field leaves the member as it was.
    m_type = data.GetByteField(TypeField, m_type);
    m_static = data.GetByteField(StaticField, m_static);
    if (data.HasField(PlayerIssuedField))
        m_playerIssued = data.GetByteField(PlayerIssuedField, m_playerIssued);
    const GFF4Struct parameters = data.GetStruct(ParametersField);
    // Without the unset test, EnsureParameters would give a list to a node saved without one, and
    // GetParameters would no longer return null for it.
    if (!parameters.IsEmpty() && !data.IsFieldUnset(ParametersField))
        EnsureParameters().LoadFromGffV4(parameters);
    return true;
}

CommandNode::CommandNode() = default;

// The parameters are copied into a new list, so the two nodes never share one and each can change
// or delete its own.
CommandNode::CommandNode(const CommandNode& other)
    : m_id(other.m_id), m_type(other.m_type), m_static(other.m_static), m_playerIssued(other.m_playerIssued),
      m_completionEvent(other.m_completionEvent),
      m_parameters(other.m_parameters ? std::make_unique<CDataArrays>(*other.m_parameters) : nullptr),
      m_displayName(other.m_displayName), m_iconName(other.m_iconName)
{
}

CommandNode& CommandNode::operator=(const CommandNode& other)
{
    // Going on would replace the node's list with a copy of itself and leave pointers obtained
    // from GetParameters dangling.
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_type = other.m_type;
    m_static = other.m_static;
    m_playerIssued = other.m_playerIssued;
    m_completionEvent = other.m_completionEvent;
    // A source without parameters leaves the target's own in place.
    if (other.m_parameters)
        m_parameters = std::make_unique<CDataArrays>(*other.m_parameters);
    m_displayName = other.m_displayName;
    m_iconName = other.m_iconName;
    return *this;
}

CommandNode::~CommandNode() = default;

void CommandNode::Reset()
{
    // Field by field: the pool resets a node at every take, and the strings keep their buffers.
    m_id = 0;
    m_type = 0;
    m_static = 0;
    m_playerIssued = 0;
    // This flag is on by default, so it goes back to 1 rather than 0, as in the member's
    // initialiser.
    m_completionEvent = 1;
    m_parameters.reset();
    m_displayName.Clear();
    m_iconName.clear();
}

void CommandNode::ReleaseParameters()
{
    m_parameters.reset();
}

bool CommandNode::Equals(const CommandNode& other) const
{
    // The player-issued flag, the completion event, the display name and the icon take no part in
    // the comparison. Since missing parameters match anything, two nodes with different parameters
    // can both equal a third that has none.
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
    // The previous list is deleted here, and passing null leaves the node without parameters.
    m_parameters = std::move(parameters);
}

bool CommandNode::SaveToGffV32(CResGFF& gff, CResStruct parent) const
{
    CResStruct node;
    if (!gff.AddStructField(&node, parent, "CommandNode", V32StructType))
        return false;
    bool written = gff.WriteFieldBYTE(node, m_type, "CommandId");
    // The &= operator does not short-circuit, so the remaining fields are still written after one
    // fails.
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
    // Unlike the "CMD1" form, this one takes over the saved id.
    const uint16_t id = gff.ReadFieldWORD(node, "Id", found, m_id);
    if (found)
        m_id = id;
    const uint8_t isStatic = gff.ReadFieldBYTE(node, "Static", found, m_static);
    if (found)
        m_static = isStatic;
    // The old list is always replaced, and the result of the read is not checked: after this the
    // node has a list, possibly an empty one.
    auto parameters = std::make_unique<CDataArrays>();
    parameters->LoadFromGffV32(gff, node);
    m_parameters = std::move(parameters);
    return true;
}

namespace
{
constexpr int32_t AbilityRulesTable = 1;
constexpr uint8_t UseAbilityCommand = 25;

bool IsShownInInterface(uint8_t type)
{
    static const uint32_t shownColumn = Crc32Wide(u"displayingui");
    int32_t shown = 0;
    // A failed lookup counts as not shown, so such a command gets neither a name nor an icon.
    return ItemRules::Get().GetInt(CommandRulesTable, type, shownColumn, shown) && shown != 0;
}

// The row's name: its string when it has one, else "?(" label ")" so a missing text shows.
TlkString NameOfRow(int32_t table, int32_t row, uint32_t stringColumn)
{
    static const uint32_t labelColumn = Crc32Wide(u"label");
    const ItemRules& rules = ItemRules::Get();
    int32_t stringId = 0;
    rules.GetInt(table, row, stringColumn, stringId);
    // String id 0 means no text: a row labelled "abc" is then named "?(abc)".
    if (stringId != 0)
        return TlkString(static_cast<uint32_t>(stringId));
    YDBase::YDString label;
    rules.GetString(table, row, labelColumn, label);
    TlkString name;
    name.SetText(YDBase::YDString(u"?(") + label + YDBase::YDString(u")"));
    return name;
}
}

TlkString CommandNode::GetName() const
{
    if (!IsShownInInterface(m_type))
        return TlkString();
    // Integer 0 of the parameters is the ability's row: with 40 there, the name comes from row 40
    // of table 1. An ability command without parameters falls back to its own row, 25, in the
    // command table.
    if (m_type == UseAbilityCommand && m_parameters)
        return NameOfRow(AbilityRulesTable, m_parameters->GetInt(0), Crc32Wide(u"namestrref"));
    return NameOfRow(CommandRulesTable, m_type, Crc32Wide(u"strref"));
}

YDBase::YDString CommandNode::GetIcon() const
{
    // The column hash is computed on the first call and kept for later ones.
    static const uint32_t iconColumn = Crc32Wide(u"icon");
    YDBase::YDString icon;
    if (!IsShownInInterface(m_type))
        return icon;
    // The item an ability is used through shows its own icon; items are not reachable from here
    // yet, so the ability's icon stands.
    if (m_type == UseAbilityCommand && m_parameters)
        ItemRules::Get().GetString(AbilityRulesTable, m_parameters->GetInt(0), iconColumn, icon);
    else
        ItemRules::Get().GetString(CommandRulesTable, m_type, iconColumn, icon);
    return icon;
}

uint8_t CommandNode::GetRulesFlag() const
{
    // The column's name is not known; its hash is.
    constexpr uint32_t flagColumn = 0x60BA01EDu;
    int32_t flag = 0;
    ItemRules::Get().GetInt(CommandRulesTable, m_type, flagColumn, flag);
    // Only the low eight bits survive the cast, so a cell value of 256 would read as 0.
    return static_cast<uint8_t>(flag);
}

ICommandNodeSource* SetCommandNodeSource(ICommandNodeSource* source)
{
    // The caller gets the replaced source back and can reinstall it later; passing null
    // uninstalls. The exchange takes no lock.
    return std::exchange(CommandNodeSources::g_installed, source);
}
