// Reads the constant table of shader code through the headless D3DX reader and, when it reads,
// builds a shader's parameter table and constant list from it and packs a value into every
// parameter: every description, member and default value handed out must lie inside the table,
// and packing must stay inside its register block.
#include "graphics/driver/ShaderParameters.h"
#include "platform/d3d9/D3DX9Shader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Walks every constant and member, touching each byte the table hands out.
uint32_t FuzzShaderWalk(ID3DXConstantTable& table, D3DXHANDLE parent, uint32_t depth)
{
    if (depth > kMaxStructDepth + 1)
        std::abort();
    uint32_t sum = 0;
    for (UINT i = 0;; ++i)
    {
        D3DXHANDLE handle = table.GetConstant(parent, i);
        if (!handle)
            break;
        D3DXCONSTANT_DESC desc{};
        UINT count = 1;
        if (FAILED(table.GetConstantDesc(handle, &desc, &count)))
            std::abort();
        sum += static_cast<uint32_t>(std::strlen(desc.Name));
        if (desc.DefaultValue)
            for (UINT b = 0; b < desc.RegisterCount * 16; ++b)
                sum += static_cast<const uint8_t*>(desc.DefaultValue)[b];
        sum += table.GetSamplerIndex(handle);
        sum += FuzzShaderWalk(table, handle, depth + 1);
    }
    return sum;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes code without a length, as the device does: the input is followed by end
    // tokens enough that any comment or instruction length still ends inside the buffer.
    std::vector<DWORD> code((size + 3) / 4 + 0x8000 + 16, D3DSIO_END);
    std::memcpy(code.data(), data, size);
    ID3DXConstantTable* table = nullptr;
    if (FAILED(D3DXGetShaderConstantTable(code.data(), &table)))
    {
        if (table)
            std::abort();
        return 0;
    }
    volatile uint32_t sink = FuzzShaderWalk(*table, nullptr, 0);
    (void)sink;
    D3DDriver::ShaderParameterTable parameters;
    parameters.Build(*table);
    D3DDriver::ShaderConstantList constants;
    constants.Build(*table);
    table->Release();
    std::vector<uint8_t> value(4096 + 64, 0x3F);
    D3DDriver::ShaderRegisterBlock block;
    for (const D3DDriver::ShaderParameter& parameter : parameters.GetParameters())
        if (D3DDriver::PackShaderValue(parameter, value.data(), static_cast<uint32_t>(value.size()), block) >
            D3DDriver::kShaderScratchRegisters)
            std::abort();
    return 0;
}
