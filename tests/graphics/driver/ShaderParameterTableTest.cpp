// The driver's reading of a shader's constant table into parameters and element layouts, where
// the table's sizes are larger than any real shader's.

#include "graphics/driver/ShaderParameters.h"
#include "platform/d3d9/D3DX9Shader.h"
#include "tools/fixtures/CompiledShaderWriter.h"

#include <gtest/gtest.h>

namespace ShaderParameterTableTestLocal
{
using namespace ShaderBlobs;

TEST(ShaderParameterTable, ALayoutWhoseBytesDoNotFitIsRefusedAndTheRestStays)
{
    // 65535 rows of 65535 columns, 65535 times over: far past 32 bits of bytes.
    Type huge{D3DXPC_VECTOR, D3DXPT_FLOAT, 65535, 65535, 65535, {}};
    const std::vector<Constant> constants{
        {"Huge", D3DXRS_FLOAT4, 0, 1, huge, {}},
        {"Tint", D3DXRS_FLOAT4, 1, 1, Float(4), {}},
    };
    const std::vector<DWORD> code = MakeCode(D3DVS_VERSION(3, 0), constants);
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &table), D3D_OK);
    D3DDriver::ShaderParameterTable parameters;
    const bool built = parameters.Build(*table);
    table->Release();
    ASSERT_TRUE(built);
    const D3DDriver::ShaderParameter* hugeParameter = parameters.Find("Huge");
    ASSERT_NE(hugeParameter, nullptr);
    EXPECT_TRUE(hugeParameter->layout.empty());
    const D3DDriver::ShaderParameter* tint = parameters.Find("Tint");
    ASSERT_NE(tint, nullptr);
    ASSERT_EQ(tint->layout.size(), 1u);
    EXPECT_EQ(tint->layout[0].byteSize, 16);
}
}
