// Shaders of the Direct3D driver over hand-built code: parameters, packing, the constant list,
// device resets, bad tables and effects.

#include "graphics/driver/D3DShader.h"
#include "graphics/driver/MemoryFootprint.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tools/fixtures/CompiledShaderWriter.h"

#include <array>
#include <numeric>
#include <thread>

namespace ShaderTestLocal
{
using namespace ShaderBlobs;
using D3D9StandIn::Control;

// Shaders are built from hand-made code and set through the driver, and the tests then read the
// result in two ways: the register values from the device, and the ranges of the constant calls
// from the journal. The two answer different questions, since a journal entry holds no data and a
// register does not tell how many were written with it. Shaders made by the helpers belong to the
// test, which gives them back with DestroyShader.
class ShaderTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
    }

    D3DDriver::D3DVertexShader* Vertex(const std::vector<DWORD>& code)
    {
        // The cast reaches members such as IsValid and GetDeviceShader. A null from the driver, as
        // it returns without a device, stays null through the cast.
        return static_cast<D3DDriver::D3DVertexShader*>(driver->CreateVertexShader(code.data()));
    }
    D3DDriver::D3DPixelShader* Pixel(const std::vector<DWORD>& code)
    {
        return static_cast<D3DDriver::D3DPixelShader*>(driver->CreatePixelShader(code.data()));
    }

    std::vector<float> VertexFloats(UINT start, UINT count)
    {
        // One float register has four components, so `count` registers need four times as many
        // floats.
        std::vector<float> values(count * 4);
        EXPECT_EQ(Device()->GetVertexShaderConstantF(start, values.data(), count), D3D_OK);
        return values;
    }
    std::vector<float> PixelFloats(UINT start, UINT count)
    {
        std::vector<float> values(count * 4);
        EXPECT_EQ(Device()->GetPixelShaderConstantF(start, values.data(), count), D3D_OK);
        return values;
    }
    // The register ranges written by constant calls of that name since the journal was cleared.
    static std::vector<std::string> Writes(std::string_view name)
    {
        // An entry reads "first register, register count": "4, 1" is register 4 alone.
        std::vector<std::string> writes;
        for (const auto& entry : Control::Journal(name))
            writes.push_back(entry.arguments);
        return writes;
    }
};

std::vector<float> Sequence(size_t count)
{
    // Each value equals its own index, so a register's contents show which source elements landed
    // there.
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), 0.0f);
    return values;
}

TEST_F(ShaderTest, SettersPackTheirRegisters)
{
    // The checks below rely on where CommonConstants places things: WorldViewProj in float
    // registers 0 to 3, EyeDirection in 4, Offsets in 5 to 7, Fade in 8, Steps in integer register
    // 1, UseFog in boolean register 3 and Diffuse at sampler 2.
    auto* shader = Vertex(MakeCode(D3DVS_VERSION(3, 0), CommonConstants()));
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsValid());
    EXPECT_EQ(shader->GetShaderKind(), 2);

    // A column-major matrix is transposed into its four registers.
    const std::vector<float> matrix = Sequence(16);
    driver->SetShaderMatrix(shader, driver->GetShaderParameter(shader, "WorldViewProj"), matrix.data());
    // Component c of register r comes from element 4 * c + r of the source, so register 1 holds
    // elements 1, 5, 9 and 13.
    EXPECT_EQ(VertexFloats(0, 4), (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}));

    // A float3 set with 16 bytes fills the first three components of one register.
    const float vector[4] = {7, 8, 9, 10};
    Control::ClearJournal();
    driver->SetShaderVector(shader, driver->GetShaderParameter(shader, "EyeDirection"), vector);
    EXPECT_EQ(Writes("SetVertexShaderConstantF"), std::vector<std::string>{"4, 1"});
    // The fourth value, 10, is dropped because the parameter has only three columns, and the last
    // component reads 0.
    EXPECT_EQ(VertexFloats(4, 1), (std::vector<float>{7, 8, 9, 0}));

    // A float2[3] of 24 bytes: three registers, each starting with two values.
    const std::vector<float> pairs{1, 2, 3, 4, 5, 6};
    // An array element starts a new register even when it does not fill one. The 24 bytes are six
    // floats, or three pairs, and each pair is followed by two zeros.
    driver->SetShaderValue(shader, driver->GetShaderParameter(shader, "Offsets"), pairs.data(), 24);
    EXPECT_EQ(VertexFloats(5, 3), (std::vector<float>{1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0}));

    // More data than the register count: only the parameter's registers are written.
    const std::vector<float> many = Sequence(12);
    Control::ClearJournal();
    // 48 bytes would fill three registers, but Fade owns only register 8. Without the limit the
    // write would run on into registers 9 and 10.
    driver->SetShaderValue(shader, driver->GetShaderParameter(shader, "Fade"), many.data(), 48);
    EXPECT_EQ(Writes("SetVertexShaderConstantF"), std::vector<std::string>{"8, 1"});
    driver->SetShaderFloat(shader, driver->GetShaderParameter(shader, "Fade"), 0.5f);
    EXPECT_EQ(VertexFloats(8, 1)[0], 0.5f);

    // Vertex shaders write the typed setters to float registers, booleans through the packing.
    Control::ClearJournal();
    // Steps belongs to the integer set, yet on a vertex shader this setter writes the float
    // register of the same number. Float register 1 is also part of WorldViewProj, so the matrix
    // has to be checked before this call.
    driver->SetShaderFloat4(shader, driver->GetShaderParameter(shader, "Steps"), 1, 2, 3, 4);
    driver->SetShaderBool(shader, driver->GetShaderParameter(shader, "UseFog"), true);
    EXPECT_EQ(Writes("SetVertexShaderConstantF"), std::vector<std::string>{"1, 1"});
    EXPECT_EQ(Writes("SetVertexShaderConstantB"), std::vector<std::string>{"3, 1"});
    // The variable starts as FALSE so that TRUE can only have come from the device.
    BOOL fog = FALSE;
    Device()->GetVertexShaderConstantB(3, &fog, 1);
    EXPECT_EQ(fog, TRUE);

    // Samplers: their sampler index, and nothing written.
    EXPECT_EQ(driver->GetShaderSamplerIndex(shader, "diffuse"), 2);
    Control::ClearJournal();
    driver->SetShaderValue(shader, driver->GetShaderParameter(shader, "Diffuse"), pairs.data(), 24);
    EXPECT_TRUE(Control::Journal().empty());
    driver->DestroyShader(shader);
}

TEST_F(ShaderTest, PixelShadersWriteBooleansUnpackedAndIgnoreTypedSettersOffTheFloatSet)
{
    auto* shader = Pixel(MakeCode(D3DPS_VERSION(3, 0), CommonConstants()));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetShaderKind(), 1);
    Control::ClearJournal();
    // On a pixel shader the same call writes nothing, because Steps is not in the float set.
    // Integers get there through SetShaderValue, which takes raw data and picks the device call by
    // the parameter's set.
    driver->SetShaderFloat4(shader, driver->GetShaderParameter(shader, "Steps"), 1, 2, 3, 4);
    EXPECT_TRUE(Control::Journal().empty());
    const int32_t steps[4] = {1, 2, 3, 4};
    driver->SetShaderValue(shader, driver->GetShaderParameter(shader, "Steps"), steps, 16);
    EXPECT_EQ(Writes("SetPixelShaderConstantI"), std::vector<std::string>{"1, 1"});
    driver->SetShaderBool(shader, driver->GetShaderParameter(shader, "UseFog"), true);
    // The register count follows the byte size here: a BOOL has four bytes, so eight bytes write
    // registers 3 and 4.
    const BOOL two[2] = {TRUE, FALSE};
    driver->SetShaderValue(shader, driver->GetShaderParameter(shader, "UseFog"), two, 8);
    EXPECT_EQ(Writes("SetPixelShaderConstantB"), (std::vector<std::string>{"3, 1", "3, 2"}));
    const float vector[4] = {1, 2, 3, 4};
    driver->SetShaderVector(shader, driver->GetShaderParameter(shader, "EyeDirection"), vector);
    EXPECT_EQ(PixelFloats(4, 1), (std::vector<float>{1, 2, 3, 0}));
    EXPECT_EQ(shader->GetParameterRegister(driver->GetShaderParameter(shader, "Fade")), 8);
    EXPECT_EQ(shader->GetParameterRegister(nullptr), -1);
    driver->DestroyShader(shader);
}

TEST_F(ShaderTest, LookupIgnoresAsciiCaseAndMissesWriteNothing)
{
    auto* shader = Vertex(MakeCode(D3DVS_VERSION(3, 0), CommonConstants()));
    ASSERT_NE(shader, nullptr);
    // A handle is a pointer to the shader's own parameter, so equal pointers mean that both
    // spellings found the same entry.
    const void* exact = driver->GetShaderParameter(shader, "WorldViewProj");
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(driver->GetShaderParameter(shader, "worldVIEWproj"), exact);
    // A name one letter short and one a letter too long both miss, which rules out matching by
    // prefix in either direction.
    EXPECT_EQ(driver->GetShaderParameter(shader, "WorldViewPro"), nullptr);
    EXPECT_EQ(driver->GetShaderParameter(shader, "WorldViewProjX"), nullptr);
    EXPECT_EQ(driver->GetShaderSamplerIndex(shader, "Nothing"), -1);
    EXPECT_EQ(driver->GetShaderParameter(nullptr, "Fade"), nullptr);
    EXPECT_EQ(driver->GetShaderSamplerIndex(nullptr, "Fade"), -1);

    const std::vector<float> matrix = Sequence(16);
    Control::ClearJournal();
    // Each call lacks one thing: the parameter, the data or the shader. All must return before any
    // register is written.
    driver->SetShaderMatrix(shader, nullptr, matrix.data());
    driver->SetShaderMatrix(shader, exact, nullptr);
    driver->SetShaderValue(nullptr, exact, matrix.data(), 64);
    // A handle of another shader is not one of this shader's.
    auto* other = Vertex(MakeCode(D3DVS_VERSION(3, 0), CommonConstants()));
    // Both shaders were built from the same constants, so name, register and size agree. Only the
    // identity of the handle tells that it belongs to the first shader.
    driver->SetShaderMatrix(other, exact, matrix.data());
    EXPECT_TRUE(Writes("SetVertexShaderConstantF").empty());
    driver->DestroyShader(other);
    driver->DestroyShader(shader);
}

TEST_F(ShaderTest, ConstantListIsInRegisterOrderWithinEachSet)
{
    // The constants are out of order on purpose, both by register and by set, so the expected
    // order can only come from sorting. C is given first but ends up third, behind A and B, whose
    // registers are 0 and 4.
    const std::vector<Constant> constants{
        {"C", D3DXRS_FLOAT4, 9, 1, Float(4), {}},      {"flag", D3DXRS_BOOL, 1, 1, Bool(), {}},
        {"A", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}},
        {"tex", D3DXRS_SAMPLER, 0, 1, Sampler(), {}}, {"B", D3DXRS_FLOAT4, 4, 1, Float(4), {}},
        {"count", D3DXRS_INT4, 0, 1, Type{D3DXPC_VECTOR, D3DXPT_INT, 1, 4, 1, {}}, {}},
    };
    auto* shader = Pixel(MakeCode(D3DPS_VERSION(3, 0), constants));
    ASSERT_NE(shader, nullptr);
    std::vector<std::string> order;
    // Each entry becomes name:set:register, with an m for a column matrix. Set 0 is float, 1
    // integer and 2 boolean. The sampler `tex` does not appear, as the list leaves samplers out.
    for (const auto& entry : shader->GetConstantList().GetEntries())
        order.push_back(entry.name + ":" + std::to_string(entry.registerSet) + ":" +
                        std::to_string(entry.registerIndex) + (entry.isColumnMatrix ? "m" : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"A:0:0m", "B:0:4", "C:0:9", "count:1:0", "flag:2:1"}));
    // The parameter table keeps the table's order, samplers included.
    EXPECT_EQ(shader->GetParameters().GetParameters().size(), 6u);
    // Index 3 is `tex`, the fourth constant given above.
    EXPECT_EQ(shader->GetParameters().GetParameters()[3].registerSet, D3DDriver::ShaderParameter::SamplerSet);
    driver->DestroyShader(shader);
}

TEST_F(ShaderTest, ShadersAreValidAgainAfterAResetWithTheSameCode)
{
    const std::vector<DWORD> code = MakeCode(D3DVS_VERSION(3, 0), CommonConstants());
    auto* vertex = Vertex(code);
    auto* pixel = Pixel(MakeCode(D3DPS_VERSION(3, 0), CommonConstants()));
    // A shader made from a file has no device shader here, only its profile. It is kept through
    // the reset to show that recovery copes with such a shader and does not make it valid.
    Graphics::PixelShader* fromFile = driver->CreatePixelShaderFromFile(u"water.hlsl", u"main", u"ps_3_0");
    ASSERT_TRUE(vertex && pixel && fromFile);
    EXPECT_FALSE(fromFile->IsValid());
    EXPECT_EQ(static_cast<D3DDriver::D3DPixelShader*>(fromFile)->GetProfile(), "ps_3_0");
    // Both shaders are bound before the reset, so the recovery has to replace device shaders that
    // are in use.
    driver->SetVertexShader(vertex);
    driver->SetPixelShader(pixel);

    Control::MakeNotReset(Device());
    ASSERT_TRUE(driver->RecoverLostDevice());
    EXPECT_TRUE(vertex->IsValid());
    EXPECT_TRUE(pixel->IsValid());
    EXPECT_FALSE(fromFile->IsValid());
    UINT size = 0;
    // The first call, without a buffer, only asks for the size in bytes. The second copies the
    // code, which must match the original word for word.
    ASSERT_EQ(vertex->GetDeviceShader()->GetFunction(nullptr, &size), D3D_OK);
    std::vector<DWORD> remade(size / 4);
    vertex->GetDeviceShader()->GetFunction(remade.data(), &size);
    EXPECT_EQ(remade, code);

    Graphics::DeviceMemoryCollector collector;
    vertex->ReportDeviceMemory(collector);
    fromFile->ReportDeviceMemory(collector);
    // The total is the vertex shader's code at four bytes a word. The shader from the file adds
    // nothing, as it has no device shader.
    EXPECT_EQ(collector.GetTotal(), code.size() * 4);

    // A shader the cache still has bound is forgotten before it goes; nothing is released twice.
    driver->BeginScene();
    driver->EndScene();
    driver->DestroyShader(vertex);
    driver->DestroyShader(pixel);
    driver->DestroyShader(fromFile);
    // The driver goes before the counts are read, so a device object that it failed to release
    // would show up as a leak.
    driver.reset();
    EXPECT_TRUE(Control::Leaks().empty());
    EXPECT_TRUE(Control::Errors().empty());
}

TEST_F(ShaderTest, BrokenCodeAndTablesGiveShadersWithoutParameters)
{
    // In each case the driver still returns a shader object, and `deviceShader` tells whether the
    // device accepts the code. A bad constant table alone does not make a shader invalid; it only
    // costs it its parameters.
    struct Case
    {
        const char* what;
        std::vector<DWORD> code;
        bool deviceShader;
    };
    Body badName = MakeBody(CommonConstants());
    // A constant's record starts with the offset of its name, and this one points far past the end
    // of the table. Only the third constant is damaged, but the whole table is rejected: the
    // parameters end up empty, not merely one short.
    badName.PatchWord(badName.constantInfo[2], 0xFFFFFF);
    Body badDefault = MakeBody({{"Tint", D3DXRS_FLOAT4, 0, 2, Float(4, 2), {1, 2, 3, 4, 5, 6, 7, 8}}});
    // The offset of the default value lies 16 bytes into the record. It now points four bytes
    // before the end, while the eight floats need 32, so reading them would run past the table.
    badDefault.PatchWord(badDefault.constantInfo[0] + 16, DWORD(badDefault.bytes.size() - 4));
    const Case cases[] = {
        {"bad name offset", MakeCode(D3DVS_VERSION(3, 0), badName), true},
        {"bad default value", MakeCode(D3DVS_VERSION(3, 0), badDefault), true},
        {"no table", {D3DVS_VERSION(2, 0), D3DSIO_END}, true},
        {"pixel code", MakeCode(D3DPS_VERSION(3, 0), CommonConstants()), false},
        {"shader model 4", MakeCode(D3DVS_VERSION(4, 0), CommonConstants()), false},
    };
    for (const Case& c : cases)
    {
        // The count is taken anew for each case, so the check below demands exactly one log line
        // per broken shader.
        const size_t linesBefore = log.GraphicsLines().size();
        auto* shader = Vertex(c.code);
        ASSERT_NE(shader, nullptr) << c.what;
        EXPECT_EQ(shader->IsValid(), c.deviceShader) << c.what;
        EXPECT_TRUE(shader->GetParameters().GetParameters().empty()) << c.what;
        EXPECT_TRUE(shader->GetConstantList().GetEntries().empty()) << c.what;
        EXPECT_EQ(driver->GetShaderParameter(shader, "Offsets"), nullptr) << c.what;
        EXPECT_EQ(log.GraphicsLines().size(), linesBefore + 1) << c.what;
        driver->DestroyShader(shader);
    }
}

TEST_F(ShaderTest, EffectsNeedDataAndADevice)
{
    EXPECT_EQ(driver->CreateRenderFX("", 0), nullptr);
    // The text has 14 characters; the size does not count the terminating zero.
    Graphics::RenderFX* effect = driver->CreateRenderFX("technique t {}", 14);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::Effect).size(), 1u);
    // Unlike shaders, which go back through DestroyShader, an effect is deleted by the caller, and
    // that releases its device object too.
    delete effect;
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::Effect).empty());

    // The driver is dropped before the Direct3D object under it, and the pointer is cleared so
    // that it cannot be released twice. The same effect text and good shader code then give null,
    // which leaves the missing device as the only reason.
    driver.reset();
    direct3D->Release();
    direct3D = nullptr;
    MakeDriver(false);
    EXPECT_EQ(driver->CreateRenderFX("technique t {}", 14), nullptr);
    EXPECT_EQ(driver->CreateVertexShader(MakeCode(D3DVS_VERSION(3, 0), CommonConstants()).data()), nullptr);
}

TEST_F(ShaderTest, TwoThreadsSetParametersOfTwoShadersAtOnce)
{
    // One vertex and one pixel shader are used because their registers are separate on the device:
    // neither thread overwrites the other's values, and both final results can be foretold.
    auto* first = Vertex(MakeCode(D3DVS_VERSION(3, 0), CommonConstants()));
    auto* second = Pixel(MakeCode(D3DPS_VERSION(3, 0), CommonConstants()));
    ASSERT_TRUE(first && second);
    // Otherwise the journal would record 8000 sets, two in each of 2000 rounds on both threads.
    Control::SetJournalEnabled(false);
    auto run = [this](Graphics::Shader* shader, float base) {
        const void* matrix = driver->GetShaderParameter(shader, "WorldViewProj");
        const void* offsets = driver->GetShaderParameter(shader, "Offsets");
        for (int i = 0; i < 2000; ++i)
        {
            std::array<float, 16> values;
            // All 16 values are equal, so the transposition does not affect the result. The two
            // bases keep the ranges apart, 0 to 1999 and 10000 to 11999, so a value that reached
            // the wrong shader would stand out.
            values.fill(base + static_cast<float>(i));
            driver->SetShaderMatrix(shader, matrix, values.data());
            driver->SetShaderValue(shader, offsets, values.data(), 24);
        }
    };
    std::thread a(run, first, 0.0f);
    std::thread b(run, second, 10000.0f);
    a.join();
    b.join();
    // The last round has i = 1999, which gives 0 + 1999 and 10000 + 1999. The registers are read
    // only after both joins, when no more writes can come.
    EXPECT_EQ(VertexFloats(0, 1)[0], 1999.0f);
    EXPECT_EQ(PixelFloats(5, 1)[0], 11999.0f);
    driver->DestroyShader(first);
    driver->DestroyShader(second);
    EXPECT_TRUE(Control::Errors().empty());
}
}
