#pragma once
// ScriptDebugInfo: what the script debugger knows of one compiled script, read from the file that
// the compiler writes beside it (".ndb" for game scripts, ".ndc" for client scripts): its
// functions with their code ranges, parameter counts and return types, their variables with type
// codes and stack offsets, the structure types, and the table of code positions that begin a
// source line. docs/debugger.md describes the text format.
//
// The reader trusts nothing: every count must match the records that follow and stay within its
// limit, every position lie in the code, every type code name a known type, and the line table
// rise strictly; anything else fails the whole read with a logged reason.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct ScriptDebugFunction
{
    std::string name;
    // Code positions [start, end).
    int32_t start = 0;
    int32_t end = 0;
    // Its first parameterCount variables are its parameters.
    int32_t parameterCount = 0;
    std::string returnType;
};

struct ScriptDebugVariable
{
    // Index of the owning function.
    int32_t function = 0;
    std::string type;
    std::string name;
    // Bytes from the frame of the owning function (4 per cell; parameters lie below it). For the
    // "#globals" function, from the stack's base position.
    int32_t offset = 0;
};

struct ScriptDebugField
{
    std::string type;
    std::string name;
};

struct ScriptDebugStructure
{
    std::string name;
    std::vector<ScriptDebugField> fields;
};

struct ScriptDebugLine
{
    int32_t position = 0;
    int32_t line = 0;
};

class ScriptDebugInfo
{
public:
    static constexpr int32_t MaxRecords = 1 << 20;
    static constexpr int32_t MaxStructureFields = 4096;
    static constexpr size_t MaxNameLength = 256;
    static constexpr size_t MaxFileSize = 64u << 20;
    // The name of the pseudo-function whose variables are the script's globals.
    static constexpr const char* GlobalsName = "#globals";

    // Replaces the contents with the file's; false (contents emptied) with a logged reason.
    // `label` names the file in the log.
    bool Read(std::span<const uint8_t> bytes, const char* label);
    // The file for the contents.
    std::string Write() const;

    // The function whose code range holds the position, or null.
    const ScriptDebugFunction* FindFunction(int32_t position) const;
    int32_t IndexOf(const ScriptDebugFunction* function) const;
    const ScriptDebugFunction* FindFunctionByName(const std::string& name) const;
    // The source line of the position (the last line entry at or before it); 0 when none.
    int32_t FindLine(int32_t position) const;
    // The line that the position begins, or 0 when it begins none.
    int32_t LineStartingAt(int32_t position) const;
    // The structure of a "t<n>" type code, or null.
    const ScriptDebugStructure* FindStructure(const std::string& type) const;
    // Cells that a value of the type takes on the stack (a structure: the sum of its fields; -1
    // for one larger than any stack).
    int32_t CellCount(const std::string& type) const;
    static constexpr int64_t MaxStructureCells = 65536;
    static bool IsTypeCode(const std::string& type, size_t structureCount);

    std::vector<ScriptDebugFunction> functions;
    std::vector<ScriptDebugVariable> variables;
    std::vector<ScriptDebugStructure> structures;
    // Sorted by position, each position once.
    std::vector<ScriptDebugLine> lines;

private:
    // The cells of each structure; false when one is larger than any stack.
    bool MeasureStructures() const;
    mutable std::vector<int32_t> m_structureCells;
};
