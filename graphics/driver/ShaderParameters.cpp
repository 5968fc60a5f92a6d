/*
 * Turns a D3DX constant table into lists that can be searched by name, and packs callers' values
 * into blocks of constant registers. The parameter table walks the top-level constants and records
 * name, register set, first register and a flat list of element layouts. Find hands out the
 * address of a table element as the handle and Owns recognises such an address, so a handle lasts
 * at most until the table is built again or cleared. Packing works from the recorded layout and a
 * block owned by the caller, and touches neither the D3DX table nor a device. The constant list is
 * a second, sorted reading of the same D3DX table.
 */
#include "graphics/driver/ShaderParameters.h"

#include "base/log/Log.h"
#include "platform/d3d9/D3DX9Shader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace D3DDriver
{
namespace
{
// Folds ASCII letters to lower case, free of the locale, and needs the whole name to match. "Tint"
// matches "TINT"; "Tin" fails inside the loop and "Tint2" at the last test.
bool ShaderNamesMatch(const std::string& name, const char* other)
{
    size_t i = 0;
    for (; i < name.size(); ++i)
    {
        const char a = name[i], b = other[i];
        // The length of other is not known, so its end is tested at each step; going on would read
        // past the terminator.
        if (b == '\0')
            return false;
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a) != lower(b))
            return false;
    }
    return other[i] == '\0';
}

// The element layout of one constant or member, from its own description; false when the
// description cannot be read or its register set is none of the four.
bool ShaderLayoutOf(ID3DXConstantTable& table, D3DXHANDLE handle, ShaderElementLayout& layout,
                    D3DXCONSTANT_DESC& desc)
{
    // Goes in as the room in desc and comes back as the number of descriptions, so it has to be 1
    // before the call.
    UINT count = 1;
    if (FAILED(table.GetConstantDesc(handle, &desc, &count)) || count != 1 || desc.RegisterSet > D3DXRS_SAMPLER)
        return false;
    // The table comes with the shader's code: sizes whose bytes or registers do not fit 32 bits
    // are a damaged table, not a constant.
    const uint64_t byteSize = uint64_t{desc.Elements} * desc.Columns * desc.Rows * 4;
    const uint64_t registers = uint64_t{desc.Rows} * desc.Elements;
    if (byteSize > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        registers > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return false;
    layout.rows = static_cast<int32_t>(desc.Rows);
    layout.columns = static_cast<int32_t>(desc.Columns);
    layout.elements = static_cast<int32_t>(desc.Elements);
    layout.byteSize = static_cast<int32_t>(byteSize);
    // The column matrix is tested first because one with four columns would also pass the second
    // test. A float3 (1 row, 3 columns, 1 element) gets 1 through its single row and element, an
    // array of two float3 gets 0. PackShaderValue reads just the value 2 and tests the shape
    // itself for the rest.
    layout.mode = desc.Class == D3DXPC_MATRIX_COLUMNS                    ? 2
                  : (desc.Columns > 3 || (desc.Rows == 1 && desc.Elements == 1)) ? 1
                                                                          : 0;
    if (desc.RegisterSet == D3DXRS_SAMPLER)
    {
        layout.registerIndex = static_cast<int32_t>(table.GetSamplerIndex(handle));
        layout.registerCount = 0;
    }
    else
    {
        layout.registerIndex = static_cast<int32_t>(desc.RegisterIndex);
        // Up to four columns a row counts as one register, so 2 rows in 3 elements make 6. A wider
        // row does not fit one register, and the count comes from the size in bytes.
        layout.registerCount =
            desc.Columns > 4 ? static_cast<int32_t>(desc.Bytes / 16) : static_cast<int32_t>(registers);
    }
    return true;
}

// Adds the element's layout and, for a structure, its members' (depth first); false when an
// element could not be read, which ends the member walks of the structures around it.
bool ShaderAddLayouts(ID3DXConstantTable& table, D3DXHANDLE handle, std::vector<ShaderElementLayout>& layouts,
                      uint32_t depth)
{
    ShaderElementLayout layout;
    D3DXCONSTANT_DESC desc{};
    // The depth is tested before the table is read: the nesting comes from the shader's code, and
    // this bounds the recursion.
    if (depth > kMaxStructDepth || !ShaderLayoutOf(table, handle, layout, desc))
        return false;
    // Added before the members, so a top-level structure is at index 0 of its parameter, where
    // PackShaderValue skips it. Layouts added before a later failure stay in the list.
    layouts.push_back(layout);
    if (desc.Class != D3DXPC_STRUCT)
        return true;
    for (UINT m = 0; m < desc.StructMembers; ++m)
    {
        D3DXHANDLE member = table.GetConstant(handle, m);
        if (!member || !ShaderAddLayouts(table, member, layouts, depth + 1))
            return false;
    }
    return true;
}
}

// ---- Parameter table

bool ShaderParameterTable::Build(ID3DXConstantTable& table)
{
    // Handles given out earlier point into this vector and are invalid from here on.
    m_parameters.clear();
    D3DXCONSTANTTABLE_DESC tableDesc{};
    if (FAILED(table.GetDesc(&tableDesc)))
        return false;
    m_parameters.reserve(tableDesc.Constants);
    for (UINT i = 0; i < tableDesc.Constants; ++i)
    {
        D3DXHANDLE handle = table.GetConstant(nullptr, i);
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        if (!handle || FAILED(table.GetConstantDesc(handle, &desc, &count)) || count != 1)
            return false;
        ShaderParameter parameter;
        switch (desc.RegisterSet)
        {
        case D3DXRS_BOOL: parameter.registerSet = ShaderParameter::BooleanSet; break;
        case D3DXRS_INT4: parameter.registerSet = ShaderParameter::IntegerSet; break;
        case D3DXRS_FLOAT4: parameter.registerSet = ShaderParameter::FloatSet; break;
        case D3DXRS_SAMPLER: parameter.registerSet = ShaderParameter::SamplerSet; break;
        default: return false;
        }
        parameter.name = desc.Name ? desc.Name : "";
        if (parameter.registerSet == ShaderParameter::SamplerSet)
            parameter.registerIndex = static_cast<int32_t>(table.GetSamplerIndex(handle));
        else
        {
            parameter.registerIndex = static_cast<int32_t>(desc.RegisterIndex);
            parameter.registerCount = static_cast<int32_t>(desc.RegisterCount);
        }
        parameter.valueKind = desc.Class == D3DXPC_MATRIX_COLUMNS ? 2 : desc.Rows * desc.Columns == 1 ? 3 : 0;
        if (desc.DefaultValue)
        {
            const auto* bytes = static_cast<const uint8_t*>(desc.DefaultValue);
            parameter.defaultValue.assign(bytes, bytes + size_t(desc.RegisterCount) * 16);
        }
        // The result is not looked at: a constant whose layout could not be read is still found by
        // name, and with an empty layout PackShaderValue returns 0 for it.
        ShaderAddLayouts(table, handle, parameter.layout, 0);
        m_parameters.push_back(std::move(parameter));
    }
    return true;
}

// Searches in table order, so of two names that differ in case alone the first wins. The result
// points into the vector and passes no ownership.
const ShaderParameter* ShaderParameterTable::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (const ShaderParameter& parameter : m_parameters)
        if (ShaderNamesMatch(parameter.name, name))
            return &parameter;
    return nullptr;
}

// A handle lies inside the array, a whole number of elements from its start. With three
// parameters, begin + 2 * sizeof(ShaderParameter) passes and one byte further fails on the
// remainder. The address is not dereferenced, so a pointer into another table can be passed and
// gives false.
bool ShaderParameterTable::Owns(const void* handle) const
{
    if (m_parameters.empty() || !handle)
        return false;
    const auto* first = m_parameters.data();
    const auto* at = static_cast<const ShaderParameter*>(handle);
    // Compared as addresses: a handle is the address of one of the elements.
    const auto address = reinterpret_cast<uintptr_t>(at);
    const auto begin = reinterpret_cast<uintptr_t>(first);
    const auto end = reinterpret_cast<uintptr_t>(first + m_parameters.size());
    return address >= begin && address < end && (address - begin) % sizeof(ShaderParameter) == 0;
}

// ---- Constant list

void ShaderConstantList::Build(ID3DXConstantTable& table)
{
    m_entries.clear();
    D3DXCONSTANTTABLE_DESC tableDesc{};
    if (FAILED(table.GetDesc(&tableDesc)))
        return;
    for (UINT i = 0; i < tableDesc.Constants; ++i)
    {
        D3DXHANDLE handle = table.GetConstant(nullptr, i);
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        // An unreadable constant ends the walk, but the entries before it are kept and still
        // sorted below.
        if (!handle || FAILED(table.GetConstantDesc(handle, &desc, &count)) || count != 1)
            break;
        if (desc.RegisterSet == D3DXRS_SAMPLER || desc.RegisterSet > D3DXRS_SAMPLER)
            continue;
        ShaderConstantEntry entry;
        entry.name = desc.Name ? desc.Name : "";
        // D3DX numbers the sets boolean, integer, float; this turns them round, so that float
        // registers come first in the sort.
        entry.registerSet = desc.RegisterSet == D3DXRS_FLOAT4 ? 0 : desc.RegisterSet == D3DXRS_INT4 ? 1 : 2;
        entry.registerIndex = static_cast<int32_t>(desc.RegisterIndex);
        entry.registerCount = static_cast<int32_t>(desc.RegisterCount);
        entry.isColumnMatrix = desc.Class == D3DXPC_MATRIX_COLUMNS;
        m_entries.push_back(std::move(entry));
    }
    // Register sets in order, registers in order within each: a defined order for every list.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const ShaderConstantEntry& a, const ShaderConstantEntry& b) {
        // Float register 4, integer register 0 and float register 1 come out as float 1, float 4,
        // integer 0. Entries with the same set and register keep the table's order.
        return a.registerSet != b.registerSet ? a.registerSet < b.registerSet : a.registerIndex < b.registerIndex;
    });
}

// ---- Packing

namespace
{
// Writes values into the block, zeroing each register before its first value.
class ShaderPacker
{
public:
    // The division rounds down, so an incomplete last value is dropped: 18 bytes give 4 values.
    ShaderPacker(const void* data, uint32_t byteSize, ShaderRegisterBlock& block)
        : m_data(static_cast<const uint8_t*>(data)), m_words(byteSize / 4), m_block(block)
    {
    }

    bool HasData() const { return m_taken < m_words; }
    uint32_t Left() const { return m_words - m_taken; }
    // Takes the next value into word `word` of the block; nothing past the block is written.
    void Put(uint64_t word)
    {
        if (!HasData())
            return;
        if (word < m_block.size())
        {
            Clear(word);
            // Copied as bytes because the caller's data need not be aligned to 4.
            std::memcpy(&m_block[word], m_data + size_t(m_taken) * 4, 4);
        }
        // A value that falls outside the block counts as taken too, so that HasData turns false
        // and the packing loops end.
        ++m_taken;
    }

private:
    void Clear(uint64_t word)
    {
        // m_cleared is the first word not yet zeroed. Put to word 9 of a new block zeroes words 0
        // to 11; a later Put to word 1 finds its register done and keeps its neighbours. The block
        // size is a multiple of 4, so the 16 bytes stay inside it for any word that Put lets
        // through.
        while (m_cleared <= word)
        {
            std::memset(&m_block[m_cleared], 0, 16);
            m_cleared += 4;
        }
    }

    const uint8_t* m_data;
    uint32_t m_words;
    uint32_t m_taken = 0;
    uint64_t m_cleared = 0;
    ShaderRegisterBlock& m_block;
};
}

uint32_t PackShaderValue(const ShaderParameter& parameter, const void* data, uint32_t byteSize,
                         ShaderRegisterBlock& block)
{
    if (!data || parameter.layout.empty())
        return 0;
    ShaderPacker packer(data, byteSize, block);
    const bool boolean = parameter.registerSet == ShaderParameter::BooleanSet;
    // A single layout is the constant itself. With more, the first describes the whole structure,
    // whose values arrive through the members; packing it as well would take the data twice.
    const size_t first = parameter.layout.size() == 1 ? 0 : 1;
    uint64_t registers = 0;
    for (size_t e = first; e < parameter.layout.size() && packer.HasData() && registers < kShaderScratchRegisters; ++e)
    {
        const ShaderElementLayout& layout = parameter.layout[e];
        const uint32_t rows = static_cast<uint32_t>(std::max(layout.rows, 0));
        const uint32_t columns = static_cast<uint32_t>(std::max(layout.columns, 0));
        const uint32_t elements = static_cast<uint32_t>(std::max(layout.elements, 0));
        if (layout.mode == 2)
        {
            // Column-major: register k receives values k, k + 4, k + 8, k + 12.
            const uint32_t available = std::min(packer.Left(), 16u);
            // Value 6 goes to register 6 % 4 = 2 and there to word 6 / 4 = 1, which is word 9 of
            // the block when the matrix comes first.
            for (uint32_t v = 0; v < available; ++v)
                packer.Put((registers + v % 4) * 4 + v / 4);
            registers += 4;
        }
        else if (rows == 1 && elements == 1)
        {
            for (uint32_t c = 0; c < columns; ++c)
                packer.Put(registers * 4 + c);
            // Rounds up to whole registers, at least one: 4 columns take 1, 5 columns take 2.
            registers += (std::max(columns, 1u) - 1) / 4 + 1;
        }
        else if (columns > 3)
        {
            const uint32_t perElement = rows * columns;
            for (uint32_t element = 0; element < elements && packer.HasData(); ++element)
            {
                // The values of an element run on without gaps: 4 rows of 4 columns fill words 0
                // to 15 and move on 4 registers. No data test is needed here, as Put ignores calls
                // once the data is used up.
                for (uint32_t v = 0; v < perElement; ++v)
                    packer.Put(registers * 4 + v);
                registers += (std::max(perElement, 1u) - 1) / 4 + 1;
            }
        }
        else
        {
            // A row starts a register: one word a register for booleans, four for the others.
            const uint32_t step = boolean ? 1 : 4;
            for (uint32_t element = 0; element < elements && packer.HasData(); ++element)
                for (uint32_t row = 0; row < rows && packer.HasData(); ++row)
                {
                    // The source is tightly packed, the registers are not. For two float3
                    // elements, values 0 to 2 go to words 0 to 2 and values 3 to 5 to words 4 to
                    // 6, while words 3 and 7 stay zero.
                    for (uint32_t c = 0; c < columns; ++c)
                        packer.Put(registers * step + c);
                    ++registers;
                }
        }
    }
    // One layout can carry the count past the block before the loop test sees it. Values beyond
    // the block were not stored, so the count is cut to match.
    return static_cast<uint32_t>(std::min<uint64_t>(registers, kShaderScratchRegisters));
}
}
