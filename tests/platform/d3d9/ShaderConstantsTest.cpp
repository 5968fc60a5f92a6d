// The D3DX shader functions of the headless Direct3D 9: the constant-table reader over
// hand-built code, the missing compiler and effects.

#include "platform/d3d9/D3DX9Shader.h"
#include "tests/platform/d3d9/D3D9Fixture.h"
#include "tools/fixtures/CompiledShaderWriter.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

namespace ShaderConstantsTestLocal
{
using namespace ShaderBlobs;
using D3D9StandIn::Control;

// Owns the one reference a test receives, so the table is released even when a failed ASSERT
// leaves the test early. The pointer is public because its address is passed as the out parameter.
// A copy would release the same reference twice.
struct TableHolder
{
    ID3DXConstantTable* table = nullptr;
    ~TableHolder()
    {
        // The pointer stays null when the reader refuses the code, which the refusal tests below
        // expect.
        if (table)
            table->Release();
    }
};

// Asks for a single description: count goes in as the room available and must come back as the
// number written. The checks are EXPECT because a failed ASSERT returns without a value, which
// this function cannot do. After a failed call desc is whatever the reader left of the zeroed
// structure.
D3DXCONSTANT_DESC Describe(ID3DXConstantTable* table, D3DXHANDLE handle)
{
    D3DXCONSTANT_DESC desc{};
    UINT count = 1;
    EXPECT_EQ(table->GetConstantDesc(handle, &desc, &count), D3D_OK);
    EXPECT_EQ(count, 1u);
    return desc;
}

TEST(ShaderConstantsTest, ReadsTheTableConstantsMembersAndDefaults)
{
    // One element holds a float4 and a float, so it has 5 floats, or 20 bytes, but takes two
    // registers. Two elements therefore need the 4 registers given to Lights below.
    Type light{D3DXPC_STRUCT, D3DXPT_VOID, 1, 3, 2, {{"colour", Float(4)}, {"range", Float(1)}}};
    const std::vector<float> defaults{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<Constant> constants{
        {"WorldViewProj", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}},
        {"Tint", D3DXRS_FLOAT4, 4, 2, Float(4, 2), defaults},
        {"Lights", D3DXRS_FLOAT4, 6, 4, light, {}},
        {"Diffuse", D3DXRS_SAMPLER, 3, 1, Sampler(), {}},
        {"UseFog", D3DXRS_BOOL, 2, 1, Bool(), {}},
    };
    const std::vector<DWORD> code = MakeCode(D3DVS_VERSION(3, 0), constants);
    // The size is in bytes and takes in the version and end tokens, while code.size() counts
    // DWORDs.
    EXPECT_EQ(D3DXGetShaderSize(code.data()), code.size() * 4);

    TableHolder holder;
    ASSERT_EQ(D3DXGetShaderConstantTable(code.data(), &holder.table), D3D_OK);
    ID3DXConstantTable* table = holder.table;
    D3DXCONSTANTTABLE_DESC tableDesc{};
    ASSERT_EQ(table->GetDesc(&tableDesc), D3D_OK);
    EXPECT_STREQ(tableDesc.Creator, "quellmoor tests");
    EXPECT_EQ(tableDesc.Constants, 5u);

    const D3DXCONSTANT_DESC matrix = Describe(table, table->GetConstant(nullptr, 0));
    EXPECT_STREQ(matrix.Name, "WorldViewProj");
    EXPECT_EQ(matrix.Class, D3DXPC_MATRIX_COLUMNS);
    EXPECT_EQ(matrix.RegisterCount, 4u);
    // 4 rows x 4 columns x 4 bytes.
    EXPECT_EQ(matrix.Bytes, 64u);
    EXPECT_EQ(matrix.DefaultValue, nullptr);

    const D3DXCONSTANT_DESC tint = Describe(table, table->GetConstantByName(nullptr, "Tint"));
    EXPECT_EQ(tint.RegisterIndex, 4u);
    EXPECT_EQ(tint.Elements, 2u);
    // 2 elements x 4 columns x 4 bytes, which is also the size of the eight default floats
    // compared below.
    EXPECT_EQ(tint.Bytes, 32u);
    ASSERT_NE(tint.DefaultValue, nullptr);
    EXPECT_EQ(std::memcmp(tint.DefaultValue, defaults.data(), 32), 0);

    D3DXHANDLE lights = table->GetConstant(nullptr, 2);
    const D3DXCONSTANT_DESC lightsDesc = Describe(table, lights);
    EXPECT_EQ(lightsDesc.StructMembers, 2u);
    EXPECT_EQ(lightsDesc.Bytes, 2u * 20);
    const D3DXCONSTANT_DESC range = Describe(table, table->GetConstant(lights, 1));
    EXPECT_STREQ(range.Name, "range");
    EXPECT_EQ(range.RegisterIndex, 7u); // after the colour's register
    // The structure has members 0 and 1, so index 2 is the first one past the end.
    EXPECT_EQ(table->GetConstant(lights, 2), nullptr);

    D3DXHANDLE sampler = table->GetConstantByName(nullptr, "Diffuse");
    EXPECT_EQ(Describe(table, sampler).RegisterSet, D3DXRS_SAMPLER);
    EXPECT_EQ(table->GetSamplerIndex(sampler), 3u);
    // Lights lies in the float registers, so there is no sampler index to give.
    EXPECT_EQ(table->GetSamplerIndex(lights), static_cast<UINT>(-1));
    EXPECT_EQ(Describe(table, table->GetConstant(nullptr, 4)).RegisterSet, D3DXRS_BOOL);

    // Five constants have the indices 0 to 4; the next index must give null. The lookup after it
    // shows that names are matched by case, as "Tint" does exist.
    EXPECT_EQ(table->GetConstant(nullptr, 5), nullptr);
    EXPECT_EQ(table->GetConstantByName(nullptr, "tint"), nullptr);
    D3DXCONSTANT_DESC unused{};
    // D3DXHANDLE is a string pointer type, so a literal compiles as a handle and the refusal has
    // to come at run time.
    EXPECT_EQ(table->GetConstantDesc("not a handle", &unused, nullptr), D3DERR_INVALIDCALL);
}

TEST(ShaderConstantsTest, AnyOffsetOutsideTheBlockRefusesTheTable)
{
    // Two floats of one register each, with 2 x 4 default floats, give this constant a name, a
    // type, member records and a default value to break. As the only constant it has index 0 in
    // both of the body's offset lists.
    Type pair{D3DXPC_STRUCT, D3DXPT_VOID, 1, 2, 1, {{"a", Float(1)}, {"b", Float(1)}}};
    const std::vector<Constant> constants{{"Pair", D3DXRS_FLOAT4, 0, 2, pair, {0, 0, 0, 0, 0, 0, 0, 0}}};
    struct Case
    {
        const char* what;
        std::function<void(Body&)> breakIt;
    };
    // Offsets are relative to the start of the body. Some values start inside the block but leave
    // too little room: the default value keeps 16 bytes where two registers need 32, and the
    // member records keep 4 where two need 16. 0xFFFFFFF0 checks for wrapping: adding one 20-byte
    // record in 32 bits gives 4, which would look like a valid end.
    const Case cases[] = {
        {"name", [](Body& b) { b.PatchWord(b.constantInfo[0] + 0, DWORD(b.bytes.size())); }},
        {"type information", [](Body& b) { b.PatchWord(b.constantInfo[0] + 8, DWORD(b.bytes.size() - 8)); }},
        {"struct members", [](Body& b) { b.PatchWord(b.typeInfo[0] + 12, DWORD(b.bytes.size() - 4)); }},
        {"default value", [](Body& b) { b.PatchWord(b.constantInfo[0] + 16, DWORD(b.bytes.size() - 16)); }},
        {"constant records", [](Body& b) { b.PatchWord(16, 0xFFFFFFF0u); }},
        {"constant count", [](Body& b) { b.PatchWord(12, 0x10000); }},
        {"creator", [](Body& b) { b.PatchWord(4, 0x7FFFFFFF); }},
        {"header size", [](Body& b) { b.PatchWord(0, 12); }},
        // A structure whose member is the structure itself.
        {"endless nesting", [](Body& b) {
             // The type record holds the offset of its member records at byte 12, and a member
             // record holds its type's offset at byte 4. Pointing the first member back at its
             // parent keeps both offsets inside the block, so range checks alone would let the
             // reader recurse forever.
             DWORD members = 0;
             std::memcpy(&members, b.bytes.data() + b.typeInfo[0] + 12, 4);
             b.PatchWord(members + 4, DWORD(b.typeInfo[0]));
         }},
    };
    for (const Case& c : cases)
    {
        // The body is built anew for each case, so damage does not add up, and it is patched
        // before MakeCode copies it.
        Body body = MakeBody(constants);
        c.breakIt(body);
        const std::vector<DWORD> code = MakeCode(D3DPS_VERSION(3, 0), body);
        TableHolder holder;
        EXPECT_EQ(D3DXGetShaderConstantTable(code.data(), &holder.table), D3DXERR_INVALIDDATA) << c.what;
        EXPECT_EQ(holder.table, nullptr) << c.what;
    }
    // Valid code with no comment block at all, so there is no table to find.
    const std::vector<DWORD> noTable{D3DPS_VERSION(2, 0), D3DSIO_END};
    TableHolder holder;
    EXPECT_EQ(D3DXGetShaderConstantTable(noTable.data(), &holder.table), D3DXERR_INVALIDDATA);
    // The upper half of the first word is neither 0xFFFE nor 0xFFFF, so it marks neither a vertex
    // nor a pixel shader.
    const DWORD notCode[] = {0x12345678, D3DSIO_END};
    EXPECT_EQ(D3DXGetShaderConstantTable(notCode, &holder.table), D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetShaderSize(notCode), 0u);
}

// GoogleTest needs TEST_F to name its fixture class and does not let one suite mix TEST with
// TEST_F, hence a suite apart from ShaderConstantsTest.
class ShaderFunctionsTest : public D3D9Test::DeviceFixture
{
};

TEST_F(ShaderFunctionsTest, CompilingFailsWithAnErrorTextAndEffectsAreDeviceObjects)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // Code and table start out non-null, so the null checks below prove that the failing call
    // clears them.
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = reinterpret_cast<ID3DXConstantTable*>(1);
    EXPECT_EQ(D3DXCompileShaderFromFileW(u"water.hlsl", nullptr, nullptr, "main", "ps_3_0", D3DXSHADER_DEBUG, &code,
                                         &errors, &table),
              E_FAIL);
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(table, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_NE(std::string(static_cast<const char*>(errors->GetBufferPointer())).find("compiler"), std::string::npos);
    errors->Release();

    ID3DXEffect* effect = nullptr;
    // Source of length 0 is refused, and so is a null source with a length. The accepted call
    // passes 9, the length of "technique" without its terminator.
    EXPECT_EQ(D3DXCreateEffect(device, "", 0, nullptr, nullptr, 0, nullptr, &effect, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateEffect(device, nullptr, 8, nullptr, nullptr, 0, nullptr, &effect, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(effect, nullptr);
    ASSERT_EQ(D3DXCreateEffect(device, "technique", 9, nullptr, nullptr, 0, nullptr, &effect, nullptr), D3D_OK);
    ASSERT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::Effect).size(), 1u);
    EXPECT_EQ(effect->Release(), 0u);
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::Effect).empty());
    // Errors are read after the last releases, so that a complaint raised by these counts too.
    device->Release();
    d3d->Release();
    EXPECT_TRUE(Control::Errors().empty());
}

// The seeds of the fuzz target fuzz/ShaderConstants.cpp, written into $QM_SHADERCONSTANTS_SEEDS.
TEST(ShaderConstantsTest, FuzzSeedsWhenAsked)
{
    // Without the variable the test is skipped and writes nothing. The folder must already exist,
    // since ofstream creates files but no folders.
    const char* folder = std::getenv("QM_SHADERCONSTANTS_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_SHADERCONSTANTS_SEEDS not set";
    // Binary mode keeps bytes equal to a newline from being changed on Windows.
    const auto write = [&](const char* name, const std::vector<DWORD>& code) {
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(code.data()), static_cast<std::streamsize>(code.size() * 4));
    };
    const std::vector<Constant> common = CommonConstants();
    write("vertex_common", MakeCode(D3DVS_VERSION(3, 0), common));
    write("pixel_common", MakeCode(D3DPS_VERSION(2, 0), common));
    Type light{D3DXPC_STRUCT, D3DXPT_VOID, 1, 3, 2, {{"colour", Float(4)}, {"range", Float(1)}}};
    const std::vector<Constant> structs{{"Tint", D3DXRS_FLOAT4, 4, 2, Float(4, 2), {1, 2, 3, 4, 5, 6, 7, 8}},
                                        {"Lights", D3DXRS_FLOAT4, 6, 4, light, {}}};
    write("struct_defaults", MakeCode(D3DVS_VERSION(3, 0), structs));
    Body bad = MakeBody(structs);
    // Index 1 is Lights, the only structure here; its member records now start 4 bytes before the
    // end of the body.
    bad.PatchWord(bad.typeInfo[1] + 12, DWORD(bad.bytes.size() - 4));
    write("bad_members", MakeCode(D3DVS_VERSION(3, 0), bad));
    Body loop = MakeBody(structs);
    DWORD members = 0;
    std::memcpy(&members, loop.bytes.data() + loop.typeInfo[1] + 12, 4);
    loop.PatchWord(members + 4, DWORD(loop.typeInfo[1]));
    write("endless_nesting", MakeCode(D3DVS_VERSION(3, 0), loop));
    Body name = MakeBody(common);
    // The name offset is the first field of a constant's record, so nothing is added to it here.
    name.PatchWord(name.constantInfo[2], 0xFFFFFF);
    write("bad_name", MakeCode(D3DPS_VERSION(3, 0), name));
    write("no_table", {D3DVS_VERSION(2, 0), D3DSIO_END});
}
}
