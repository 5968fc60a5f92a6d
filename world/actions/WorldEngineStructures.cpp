/*
 * Builds one operations table per value kind, each made of captureless lambdas that create, copy,
 * free, read and write a value behind an untyped handle. Registration hands over the addresses of
 * these tables, which stay valid because the tables are namespace-scope constants. Locations and
 * effects are plain heap objects, while command nodes come from a node source and go back to it.
 * Each write first adds a struct field to the parent and then saves the value into that struct.
 */
#include "world/actions/WorldEngineStructures.h"

#include "resources/gff32/CResGFF.h"
#include "script/data/EngineStructures.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/CScriptLocationValue.h"
#include "world/actions/CommandNode.h"

namespace
{
// Values stored as a struct field take the kind's number as their struct type, as the script
// machine's own saves do.
template <EngineStructureKind Kind>
bool AddValueStruct(CResGFF& gff, CResStruct parent, const char* label, CResStruct& out)
{
    return gff.AddStructField(&out, parent, label, static_cast<uint32_t>(Kind));
}

// A template without the struct holds the kind's initial value, as does one whose struct is
// partial: the fields found are kept.
const EngineStructureOps LocationOps = {
    []() -> EngineStructure { return new CScriptLocationValue(); },
    [](const void* source) -> EngineStructure {
        return new CScriptLocationValue(*static_cast<const CScriptLocationValue*>(source));
    },
    [](EngineStructure value) { delete static_cast<CScriptLocationValue*>(value); },
    [](const CResGFF& gff, CResStruct parent, const char* label, EngineStructure& out) {
        auto* location = new CScriptLocationValue();
        CResStruct s;
        // Reading a location always returns true: a missing struct leaves the fresh value as it
        // is, and the outcome does not depend on LoadFromGff.
        if (gff.GetStruct(&s, parent, label))
            location->LoadFromGff(gff, s);
        out = location;
        return true;
    },
    [](const void* value, CResGFF& gff, CResStruct parent, const char* label) {
        CResStruct s;
        return AddValueStruct<EngineStructureKind::Location>(gff, parent, label, s) &&
               static_cast<const CScriptLocationValue*>(value)->SaveToGff(gff, s);
    },
};

// Nodes belong to the command handler's pool; without one no node exists.
const EngineStructureOps CommandOps = {
    []() -> EngineStructure {
        ICommandNodeSource* source = GetCommandNodeSource();
        return source ? source->NewCommandNode() : nullptr;
    },
    [](const void* value) -> EngineStructure {
        ICommandNodeSource* source = GetCommandNodeSource();
        // A copy takes its node from AcquireCommandNode, not from NewCommandNode as creation does,
        // and the assignment then overwrites its contents. With no node the result is null.
        CommandNode* node = source ? source->AcquireCommandNode() : nullptr;
        if (node)
            *node = *static_cast<const CommandNode*>(value);
        return node;
    },
    [](EngineStructure value) {
        // Nodes are handed back to the source and never deleted here.
        if (ICommandNodeSource* source = GetCommandNodeSource())
            source->ReleaseCommandNode(static_cast<CommandNode*>(value));
    },
    [](const CResGFF& gff, CResStruct parent, const char* label, EngineStructure& out) {
        ICommandNodeSource* source = GetCommandNodeSource();
        CResStruct s;
        // Unlike a location, a command has no initial value to fall back on: a missing source,
        // struct or node fails the read and leaves out unwritten.
        if (!source || !gff.GetStruct(&s, parent, label))
            return false;
        CommandNode* node = source->NewCommandNode();
        if (!node)
            return false;
        node->LoadFromGffV32(gff, s);
        out = node;
        return true;
    },
    [](const void* value, CResGFF& gff, CResStruct parent, const char* label) {
        CResStruct s;
        return AddValueStruct<EngineStructureKind::Command>(gff, parent, label, s) &&
               static_cast<const CommandNode*>(value)->SaveToGffV32(gff, s);
    },
};

// Effects and item properties share CGameEffect and all five operations; Kind only decides the
// struct type that the write gives the field.
template <EngineStructureKind Kind>
constexpr EngineStructureOps EffectOps = {
    []() -> EngineStructure { return new CGameEffect(0); },
    [](const void* source) -> EngineStructure { return new CGameEffect(*static_cast<const CGameEffect*>(source)); },
    [](EngineStructure value) { delete static_cast<CGameEffect*>(value); },
    [](const CResGFF& gff, CResStruct parent, const char* label, EngineStructure& out) {
        auto* effect = new CGameEffect(0);
        CResStruct s;
        // A missing struct skips the load and yields the fresh effect with true; a struct that is
        // present but does not load fails the read.
        if (gff.GetStruct(&s, parent, label) && !effect->LoadFromGffV32(gff, s))
        {
            // The caller gets the effect only through out, so on failure it has to be freed here.
            delete effect;
            return false;
        }
        out = effect;
        return true;
    },
    [](const void* value, CResGFF& gff, CResStruct parent, const char* label) {
        CResStruct s;
        // The && keeps SaveToGffV32 from running on a struct that could not be added.
        return AddValueStruct<Kind>(gff, parent, label, s) && static_cast<const CGameEffect*>(value)->SaveToGffV32(gff, s);
    },
};
}

void RegisterWorldEngineStructures()
{
    SetEngineStructureOps(EngineStructureKind::Location, &LocationOps);
    SetEngineStructureOps(EngineStructureKind::Command, &CommandOps);
    SetEngineStructureOps(EngineStructureKind::Effect, &EffectOps<EngineStructureKind::Effect>);
    SetEngineStructureOps(EngineStructureKind::ItemProperty, &EffectOps<EngineStructureKind::ItemProperty>);
}
