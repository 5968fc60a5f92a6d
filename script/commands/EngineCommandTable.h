#pragma once
// The engine command table: which command each id names and what runs it. The numbering binds
// compiled game scripts, so it never changes. Every id that is listed is one of:
// - Handler: registered with its name and a handler (null while its family is not built yet);
// - Empty: registered with the shared handler that does nothing and returns 0;
// - NoHandler: registered with its name only, so a call stops the script;
// - NotRegistered: the slot stays empty, so a call stops the script.
// A few ids are not listed at all; their slots stay empty too.

#include "script/commands/CVirtualMachineCommands.h"

#include <cstdint>
#include <span>

enum class EngineCommandGroup : uint8_t
{
    Handler,
    Empty,
    NoHandler,
    NotRegistered,
};

struct EngineCommandEntry
{
    int16_t id;
    // The registered name; null for an id that is not registered.
    const char* name;
    EngineCommandGroup group;
    CVirtualMachineCommands::Handler handler;
};

// Every listed id, in id order.
std::span<const EngineCommandEntry> GetEngineCommandTable();
