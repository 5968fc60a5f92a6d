// Reads the input as a script's debug information file; a file that reads must write back to a
// file that reads the same, and every lookup must stay inside what was read.
#include "script/vm/ScriptDebugInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptDebugInfo info;
    if (!info.Read(std::span<const uint8_t>(data, size), "fuzz"))
        return 0;
    const std::string written = info.Write();
    ScriptDebugInfo again;
    if (!again.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(written.data()), written.size()), "fuzz") ||
        again.Write() != written)
        std::abort();
    for (const ScriptDebugLine& line : info.lines)
    {
        if (info.LineStartingAt(line.position) != line.line || info.FindLine(line.position) != line.line)
            std::abort();
        info.FindFunction(line.position);
    }
    for (const ScriptDebugVariable& v : info.variables)
        if (info.CellCount(v.type) < 0 && info.FindStructure(v.type) == nullptr)
            std::abort();
    return 0;
}
