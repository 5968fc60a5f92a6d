#pragma once
// What a shader keeps of its code's constant table and how a value becomes constant registers:
//  - D3DDriver::ShaderParameterTable, one D3DDriver::ShaderParameter per top-level constant in
//    the table's order, each with the layout of its elements (a structure's members follow it,
//    depth first), found by name with ASCII case ignored;
//  - D3DDriver::ShaderConstantList, the non-sampler constants in register order within each
//    register set (the material system reads it);
//  - PackShaderValue, which packs a value into a block of registers owned by the caller, so that
//    parameters are set on any number of threads at once.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ID3DXConstantTable;

namespace D3DDriver
{
struct ShaderElementLayout
{
    // 2 column-major matrix; 1 more than 3 columns, or one row of one element; else 0.
    int32_t mode = 0;
    // First register, or the sampler index of a sampler.
    int32_t registerIndex = 0;
    int32_t registerCount = 0;
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t elements = 0;
    int32_t byteSize = 0;
};

struct ShaderParameter
{
    enum RegisterSet : int32_t
    {
        FloatSet = 1,
        IntegerSet = 2,
        BooleanSet = 3,
        SamplerSet = 4,
    };

    std::string name;
    int32_t registerSet = 0;
    int32_t registerIndex = 0;
    int32_t registerCount = 0;
    // 2 column-major matrix, 3 a single value, else 0.
    int32_t valueKind = 0;
    // registerCount x 16 bytes of the constant's default value; empty without one.
    std::vector<uint8_t> defaultValue;
    std::vector<ShaderElementLayout> layout;
};

class ShaderParameterTable
{
public:
    // Reads every top-level constant; a constant whose description cannot be read ends the table
    // there (false), the constants before it stay.
    bool Build(ID3DXConstantTable& table);
    void Clear() { m_parameters.clear(); }
    const ShaderParameter* Find(const char* name) const;
    const std::vector<ShaderParameter>& GetParameters() const { return m_parameters; }
    // Whether the address is one of this table's parameters (a handle of this shader).
    bool Owns(const void* handle) const;

private:
    std::vector<ShaderParameter> m_parameters;
};

struct ShaderConstantEntry
{
    std::string name;
    // 0 float, 1 integer, 2 boolean.
    int32_t registerSet = 0;
    int32_t registerIndex = 0;
    int32_t registerCount = 0;
    bool isColumnMatrix = false;
};

class ShaderConstantList
{
public:
    void Build(ID3DXConstantTable& table);
    void Clear() { m_entries.clear(); }
    const std::vector<ShaderConstantEntry>& GetEntries() const { return m_entries; }

private:
    std::vector<ShaderConstantEntry> m_entries;
};

// The register block a value is packed into: 256 registers of four 32-bit words.
inline constexpr uint32_t kShaderScratchRegisters = 256;
using ShaderRegisterBlock = std::array<uint32_t, kShaderScratchRegisters * 4>;

// Packs `byteSize` bytes of 4-byte values into the block from its start, by the parameter's
// layout; returns the registers filled (never more than the block holds). Reads nothing past
// `byteSize`; a register the data ends in holds zeros after the data. Boolean parameters step one
// word per register in the row form; every other form uses four words per register.
uint32_t PackShaderValue(const ShaderParameter& parameter, const void* data, uint32_t byteSize,
                         ShaderRegisterBlock& block);
}
