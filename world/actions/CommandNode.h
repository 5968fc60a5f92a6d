#pragma once
// CommandNode: one entry of an object's command queue: what to do (the command type), the id that
// names this queued command, its typed parameters and its flags. Script values of the engine
// structure "command" are command nodes too.
//
// Nodes come from the command node pool of the main AI master's command handler, which stamps each
// new node with the next command id and takes nodes back when their command is removed. The
// handler installs itself as the process's node source; while there is none, no node can be made
// (see ICommandNodeSource).
//
// The labelled form (GFF V3.2) is the struct "CommandNode" of struct type 30100 holding
// "CommandId" (the type), "Id", "Static" and the parameters as a "DataArray". Save games hold a
// node as the GFF V4.0 struct "CMD1": type, id, static and player-issued flags, and the parameters
// as an embedded "DTA1" written only when the node has them.

#include "base/text/YDString.h"
#include "resources/tlk/TlkString.h"

#include <cstdint>
#include <memory>

class CDataArrays;
class CResGFF;
class GFF4Document;
class GFF4Struct;
struct CResStruct;

// Command types are the rows of rules table 94 and index the command handler's tables: 0 to 42.
constexpr uint8_t CommandTypeCount = 43;
// The rules table of the command types.
constexpr int32_t CommandRulesTable = 94;

class CommandNode
{
public:
    static constexpr uint32_t V32StructType = 30100;

    // An empty node: id 0, type 0, no parameters, the completion event on, no other flags.
    CommandNode();
    CommandNode(const CommandNode& other);
    CommandNode& operator=(const CommandNode& other);
    ~CommandNode();

    // Back to the state of a new node; the parameters are deleted.
    void Reset();
    void ReleaseParameters();

    // Type, id and static flag equal and, when both nodes have parameters, equal parameters.
    bool Equals(const CommandNode& other) const;

    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id) { m_id = id; }
    uint8_t GetCommandType() const { return m_type; }
    void SetCommandType(uint8_t type) { m_type = type; }
    uint8_t GetStatic() const { return m_static; }
    void SetStatic(uint8_t value) { m_static = value; }
    uint8_t GetPlayerIssued() const { return m_playerIssued; }
    void SetPlayerIssued(uint8_t value) { m_playerIssued = value; }
    // 1: finishing the command sends the command completion event. Not saved; 1 on a new node.
    int32_t GetCompletionEvent() const { return m_completionEvent; }
    void SetCompletionEvent(int32_t value) { m_completionEvent = value; }

    // Null while the command has none.
    CDataArrays* GetParameters() const { return m_parameters.get(); }
    // The parameters, made empty when the node had none.
    CDataArrays& EnsureParameters();
    void SetParameters(std::unique_ptr<CDataArrays> parameters);

    // How the interface shows the command while it runs or waits: a localised name and an icon.
    // Neither is saved; whoever queues the command names it.
    const TlkString& GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const TlkString& name) { m_displayName = name; }
    const YDBase::YDString& GetIconName() const { return m_iconName; }
    void SetIconName(const YDBase::YDString& icon) { m_iconName = icon; }

    // The command as the interface names it from the command table (94): empty where the row is
    // not shown; an ability use (type 25) by its ability's name; a row without a string by
    // "?(" label ")".
    TlkString GetName() const;
    // The command's icon: empty where the row is not shown; an ability's own icon for type 25.
    YDBase::YDString GetIcon() const;
    // The command table's per-type flag read by the movement step (0 without the table or cell).
    uint8_t GetRulesFlag() const;

    // Adds the struct "CommandNode" to `parent`; false when the file refused a write.
    bool SaveToGffV32(CResGFF& gff, CResStruct parent) const;
    // Reads the struct "CommandNode" of `parent`: each of "CommandId", "Id" and "Static" sets its
    // field only when present, and the parameters are read into a new list. False, with the node
    // unchanged, when `parent` holds no such struct.
    bool LoadFromGffV32(const CResGFF& gff, CResStruct parent);

    // Declares "CMD1" (and the parameter struct it embeds); its struct index, or -1 when refused.
    static int32_t DeclareGffStruct(GFF4Document& document);
    // The "CMD1" form. The id is written but never read back: a loaded node keeps the id its
    // pool stamped, so that ids stay unique within the running game. The player-issued flag is
    // written and read only where the struct declares it. Reading fails only for an empty handle.
    bool SaveToGff(GFF4Struct& data) const;
    bool LoadFromGff(const GFF4Struct& data);

private:
    uint16_t m_id = 0;
    uint8_t m_type = 0;
    uint8_t m_static = 0;
    uint8_t m_playerIssued = 0;
    int32_t m_completionEvent = 1;
    std::unique_ptr<CDataArrays> m_parameters;
    TlkString m_displayName;
    YDBase::YDString m_iconName;
};

// Where command nodes come from and go back to. The command handler of the main AI master
// implements it over its pool and installs itself for as long as it lives.
class ICommandNodeSource
{
public:
    virtual ~ICommandNodeSource() = default;
    // A fresh node stamped with the next command id; null when none can be had.
    virtual CommandNode* NewCommandNode() = 0;
    // A fresh node without a command id of its own (copies take the source's id).
    virtual CommandNode* AcquireCommandNode() = 0;
    // Takes a node back; null is ignored.
    virtual void ReleaseCommandNode(CommandNode* node) = 0;
};

namespace CommandNodeSources
{
// Set only through SetCommandNodeSource; read inline, since every command queued or ended asks
// for it.
inline ICommandNodeSource* g_installed = nullptr;
}

// The installed source, or null. Installing returns the source it replaces.
inline ICommandNodeSource* GetCommandNodeSource()
{
    return CommandNodeSources::g_installed;
}
ICommandNodeSource* SetCommandNodeSource(ICommandNodeSource* source);
