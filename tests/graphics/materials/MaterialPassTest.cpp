// Material passes against shaders written by the fixture writer: what the build resolves, drops and
// lays out, what a draw sends to the driver and in which order, the sampler and stream rules, the
// override state; techniques that fail to load; the logic test over detail level and shader model.

#include "graphics/driver/RequiredStreams.h"
#include "graphics/materials/MaterialArtParameter.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/RendererSettings.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/CompiledShaderWriter.h"

#include <cstring>
#include <sstream>

namespace MaterialPassTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using Fixtures::MaterialStateFile;

// The vertex shader: a column-major matrix at 0, a vector at 4, two vectors at 5, four at 9 and a
// bone palette of 96 registers at 20. The pixel shader: the same vector at 0, a float at 3 and two
// samplers.
std::string PassVertexShader()
{
    using namespace ShaderBlobs;
    // Registers 7 and 8 stay free between Offsets and Waves, which splits the values of the block
    // into two uploads. Bones lies apart at 20 to 115 and goes to the device straight from its
    // source.
    return CodeBytes(MakeCode(D3DVS_VERSION(3, 0), {{"WorldViewProj", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}},
                                                    {"Tint", D3DXRS_FLOAT4, 4, 1, Float(4), {}},
                                                    {"Offsets", D3DXRS_FLOAT4, 5, 2, Float(4, 2), {}},
                                                    {"Waves", D3DXRS_FLOAT4, 9, 4, Float(4, 4), {}},
                                                    {"Bones", D3DXRS_FLOAT4, 20, 96, Float(4, 96), {}}}));
}

std::string PassPixelShader()
{
    using namespace ShaderBlobs;
    // Tint is at register 0 here and at 4 in the vertex shader, so one parameter has to keep a
    // place for each stage. Registers 1 and 2 are free, which again makes two ranges. With
    // samplers 2 and 5, an index left at 0 would show.
    return CodeBytes(MakeCode(D3DPS_VERSION(3, 0), MakeBody({{"Tint", D3DXRS_FLOAT4, 0, 1, Float(4), {}},
                                                             {"Glow", D3DXRS_FLOAT4, 3, 1, Float(1), {}},
                                                             {"DiffuseSampler", D3DXRS_SAMPLER, 2, 1, Sampler(), {}},
                                                             {"DetailSampler", D3DXRS_SAMPLER, 5, 1, Sampler(), {}}},
                                                            "quellmoor tests", "ps_3_0")));
}

// The floats of a logged call's data words.
std::vector<float> LoggedFloats(const std::string& line)
{
    std::vector<float> values;
    // Wants a line that carries data after '['. Without one, find gives npos, npos + 1 wraps to 0
    // and the words would be read from the start of the line.
    std::istringstream words(line.substr(line.find('[') + 1));
    std::string word;
    while (words >> word)
    {
        // Each word is the bits of a float in hex: 3f000000 becomes 0.5. stoul stops at the first
        // character that is no hex digit, so a bracket stuck to the last word does no harm.
        const uint32_t bits = static_cast<uint32_t>(std::stoul(word, nullptr, 16));
        float value;
        std::memcpy(&value, &bits, 4);
        values.push_back(value);
    }
    return values;
}

std::string CallName(const std::string& line)
{
    return line.substr(0, line.find('('));
}

// What the engine values would give: usage 3 two vectors, usage 18 thirty matrices, usage 26 the
// shadow texture; every name offered is noted.
struct EngineValues
{
    // The binder is a plain function with no context argument, so its data is static and outlives
    // each test. SetUp empties the list of names; the draw test fills shadow and bones itself.
    static inline std::vector<std::string> offered;
    static inline float offsets[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static inline float bones[30 * 16] = {};
    static inline TexturePointer* shadow = nullptr;

    static bool Bind(MaterialParam& parameter, Renderer::RenderContext&, ShaderConstantBlock& block)
    {
        offered.push_back(parameter.GetName().ToNarrow().c_str());
        switch (parameter.GetUsage())
        {
        case 3:
            parameter.Bind(offsets, sizeof offsets, block);
            return true;
        case kUsageBonePalette:
            // Thirty matrices of 16 floats are 480 floats, or 120 registers; the shader has room
            // for 96.
            parameter.Bind(bones, sizeof bones, block);
            return true;
        case 26:
            // A texture is bound as the address and size of a TexturePointer, not of the texture
            // itself, so shadow must point at a live one by the time of the draw.
            parameter.Bind(shadow, sizeof(TexturePointer), block);
            return true;
        default:
            return false;
        }
    }
};

// Fixture with two small shaders and three states on disk before each test, and with
// EngineValues::Bind as the source of engine values. NamedPass and NamedArt return raw pointers,
// which the caller has to hand to an owner.
class MaterialPasses : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        WriteState(MaterialStateFile{"DefaultState.sta", {}}
                       .DeviceState("DS_CULLMODE", "CULL_CCW")
                       .DeviceState("DS_ALPHABLENDENABLE", "FALSE"));
        WriteState(MaterialStateFile{"Plain.sta", {}}.DeviceState("DS_CULLMODE", "CULL_NONE"));
        WriteState(MaterialStateFile{"Blend.sta", {}}.DeviceState("DS_ALPHABLENDENABLE", "TRUE"));
        WriteFile("Pass.vsh.fxo", PassVertexShader());
        WriteFile("Pass.psh.fxo", PassPixelShader());
        EngineValues::offered.clear();
        SetRenderContextBinder(&EngineValues::Bind);
    }
    void TearDown() override
    {
        // The binder is global, so it is taken out here; otherwise a later test with another
        // fixture would still call into EngineValues.
        SetRenderContextBinder(nullptr);
        MaterialFixture::TearDown();
    }

    static MaterialPass* NamedPass(const char* vertex = "Pass.vsh", const char* pixel = "Pass.psh")
    {
        auto* pass = new MaterialPass();
        pass->SetVertexShaderName(Wide(vertex));
        pass->SetPixelShaderName(Wide(pixel));
        pass->SetState(Wide("Plain.sta"));
        return pass;
    }

    template <class Art>
    static Art* NamedArt(const char* name)
    {
        auto* art = new Art();
        art->SetName(Wide(name));
        return art;
    }

    // The pass of the build and draw tests: six art parameters and four usage parameters.
    std::unique_ptr<MaterialPass> FullPass()
    {
        std::unique_ptr<MaterialPass> pass(NamedPass());
        pass->AddArtParameter(NamedArt<MaterialArtFloat>("Glow"));
        pass->AddArtParameter(NamedArt<MaterialArtVector4f>("Tint"));
        pass->AddArtParameter(NamedArt<MaterialArtMatrix4x4f>("WorldViewProj"));
        auto* waves = NamedArt<MaterialArtVector4f>("Waves");
        waves->SetElementCount(6);
        pass->AddArtParameter(waves);
        auto* diffuse = new MaterialArtTexture();
        // The material's name for the texture and the shader's name for the sampler differ, so the
        // link to sampler 2 goes through the sampler name.
        diffuse->SetSamplerName(Wide("DiffuseSampler"));
        diffuse->SetName(Wide("DiffuseMap"));
        pass->AddArtParameter(diffuse);
        // Neither shader reads Unused, nor Missing below: the build has to drop both.
        pass->AddArtParameter(NamedArt<MaterialArtFloat>("Unused"));
        pass->AddParameter(CreateReferenceParam(Wide("Bones"), kUsageBonePalette));
        pass->AddParameter(CreateVector4ArrayParam(Wide("Offsets"), 3));
        pass->AddParameter(CreateFloatParam(Wide("Missing"), 40));
        pass->AddParameter(CreateTextureParam(Wide("ShadowMap"), "DetailSampler", 0, 26));
        return pass;
    }
};

TEST_F(MaterialPasses, BuildResolvesDropsAndLaysOutBothStages)
{
    std::unique_ptr<MaterialPass> pass = FullPass();
    ASSERT_TRUE(pass->Validate());
    ASSERT_TRUE(pass->Load());

    std::vector<std::string> created;
    for (MaterialParam* parameter : pass->GetCreatedParameters())
        created.push_back(parameter->GetName().ToNarrow().c_str());
    // Five of the six art parameters remain, in the order they were added. The draw test binds by
    // index and relies on this order.
    EXPECT_EQ(created, (std::vector<std::string>{"Glow", "Tint", "WorldViewProj", "Waves", "DiffuseMap"}));
    ASSERT_EQ(pass->GetCreatedResourceParameters().size(), 1u);
    EXPECT_EQ(pass->GetCreatedResourceParameters()[0]->GetSamplerIndex(), 2);
    EXPECT_EQ(pass->GetViewParameters().size(), 0u) << "Missing is read by neither shader";
    // Bones counts as a resource beside ShadowMap: it is bound by reference and takes no room in
    // the block, unlike Offsets.
    ASSERT_EQ(pass->GetUsageResourceParameters().size(), 2u);
    EXPECT_EQ(pass->GetUsageResourceParameters()[1]->GetSamplerIndex(), 5);
    EXPECT_EQ(pass->GetUsageValueParameters().size(), 1u);

    // Vertex: 0-3, 4, 5-6 run together; 9-12 apart. Pixel offsets follow all vertex ones.
    using Range = ShaderConstantRange;
    // A range holds its offset in the block, first register, register count and a float flag. The
    // matrix, Tint and Offsets touch, 4 + 1 + 2 = 7 registers, and become one range; Waves starts
    // at register 9 and follows at offset 7.
    EXPECT_EQ(pass->GetVertexRanges(), (std::vector<Range>{{0, 0, 7, true}, {7, 9, 4, true}}));
    // The vertex ranges end at 7 + 4 = 11, so the pixel ones start there: Tint at 11, Glow at 12.
    // Tint thus has one place per stage.
    EXPECT_EQ(pass->GetPixelRanges(), (std::vector<Range>{{11, 0, 1, true}, {12, 3, 1, true}}));
    // 7 + 4 + 1 + 1 = 13; the 96 registers of Bones are not counted.
    EXPECT_EQ(pass->GetConstantRegisterCount(), 13u);
    const MaterialParam* matrix = pass->GetCreatedParameters()[2];
    EXPECT_TRUE(matrix->columnMajor);
    EXPECT_FALSE(matrix->IsUsedIn(MaterialParam::PixelStage));
    const MaterialParam* bones = pass->GetUsageResourceParameters()[0];
    EXPECT_TRUE(bones->floatReference);
    EXPECT_EQ(bones->stages[MaterialParam::VertexStage].registerCount, 96u);

    // A rebuild starts over and lands on the same layout.
    pass->Rebuild();
    // Adding to the old lists instead of emptying them would give ten here.
    EXPECT_EQ(pass->GetCreatedParameters().size(), 5u);
    EXPECT_EQ(pass->GetVertexRanges().size(), 2u);
    EXPECT_EQ(pass->GetConstantRegisterCount(), 13u);
    EXPECT_FALSE(pass->Load()) << "a pass loads once";
}

TEST_F(MaterialPasses, ADrawBindsInOrderUploadsTheRangesAndDrawsOnce)
{
    std::unique_ptr<MaterialPass> pass = FullPass();
    ASSERT_TRUE(pass->Load());
    // The handles are made-up addresses that only need to turn up in the log; nothing on this path
    // may follow them.
    Texture diffuse(reinterpret_cast<TextureInternal*>(0x1000), false);
    Texture shadow(reinterpret_cast<TextureInternal*>(0x2000), false);
    TexturePointer diffusePointer(&diffuse), shadowPointer(&shadow);
    EngineValues::shadow = &shadowPointer;
    for (int i = 0; i < 30 * 16; ++i)
        EngineValues::bones[i] = float(i);

    ShaderConstantBuffer buffer;
    ShaderConstantBlock block(&buffer);
    // Prepare has to come before the binds: they write into the block at the places laid out for
    // this pass.
    block.Prepare(*pass);
    const std::vector<MaterialParam*>& created = pass->GetCreatedParameters();
    const float glow = 0.5f;
    // Indices follow the order of the created parameters: 0 Glow, 1 Tint, 2 WorldViewProj, 3
    // Waves, 4 DiffuseMap. Sizes are in bytes, so a single float is 4 and the six vectors are 96.
    created[0]->Bind(&glow, 4, block);
    const Math::Vector4f tint{1, 2, 3, 4};
    created[1]->Bind(&tint, 16, block);
    Math::Matrix4x4f matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = float(i + 1);
    created[2]->Bind(&matrix, 64, block);
    Math::Vector4f waves[6];
    for (int i = 0; i < 6; ++i)
        waves[i] = {float(i), 0, 0, 0};
    created[3]->Bind(waves, sizeof waves, block);
    created[4]->Bind(&diffusePointer, sizeof diffusePointer, block);

    driver.ClearLog();
    Renderer::RenderContext context;
    const uint32_t stamp = GetMaterialDrawCounter();
    ASSERT_TRUE(pass->Render(reinterpret_cast<Batch*>(0x3000), context, 1, block, 0));
    EXPECT_EQ(GetMaterialDrawCounter(), stamp + 1);
    // Resources are offered before values: Bones and ShadowMap, then Offsets. Missing was dropped
    // in the build and is not offered.
    EXPECT_EQ(EngineValues::offered, (std::vector<std::string>{"Bones", "ShadowMap", "Offsets"}));

    const std::vector<std::string> log = driver.Log();
    std::vector<std::string> calls;
    // Runs of one call shrink to one entry, so the four SetShaderConstants count once. SetTexture
    // still shows twice because the palette upload lies between the diffuse and the shadow
    // texture.
    for (const std::string& line : log)
        if (calls.empty() || calls.back() != CallName(line))
            calls.push_back(CallName(line));
    EXPECT_EQ(calls, (std::vector<std::string>{"SetTexture", "SetVertexShaderConstantF", "SetTexture", "SetPixelShader",
                                               "SetVertexShader", "SetRenderState", "SetShaderConstants", "DrawBatch"}));
    EXPECT_EQ(driver.Log("SetTexture"),
              (std::vector<std::string>{"SetTexture(0x1000, 2)", "SetTexture(0x2000, 5)"}));
    EXPECT_EQ(driver.Log("SetVertexShaderConstantF(20, 96)").size(), 1u) << "120 registers of source cut to 96";
    EXPECT_EQ(driver.Log("DrawBatch"), (std::vector<std::string>{"DrawBatch(0x3000, 1, -1, (nil), (nil))"}));

    const std::vector<std::string> uploads = driver.Log("SetShaderConstants");
    ASSERT_EQ(uploads.size(), 4u);
    // Cuts the text from '(' up to and including ')' and leaves out the data that follows, so name
    // and arguments can be compared alone.
    EXPECT_EQ(CallName(uploads[0]) + uploads[0].substr(uploads[0].find('('), uploads[0].find(')') + 1 - uploads[0].find('(')),
              "SetShaderConstants(0, 7, vertex, float)");
    // Seven registers are 28 floats: 0 to 15 the matrix, 16 to 19 Tint, 20 to 27 Offsets. With
    // m[i] = i + 1, the float at row 0, column 1 is m[4] = 5.
    const std::vector<float> first = LoggedFloats(uploads[0]);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(first[4 * r + c], matrix.m[4 * c + r]) << "column-major, uploaded transposed";
    EXPECT_EQ(std::vector<float>(first.begin() + 16, first.begin() + 20), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<float>(first.begin() + 20, first.end()), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(uploads[1].rfind("SetShaderConstants(9, 4, vertex, float)", 0), 0u);
    const std::vector<float> wavesUploaded = LoggedFloats(uploads[1]);
    // Float 12 is x of the fourth vector, and waves[3].x is 3.
    EXPECT_EQ(wavesUploaded[12], 3.0f) << "six elements against four registers: the first four";
    EXPECT_EQ(uploads[2].rfind("SetShaderConstants(0, 1, pixel, float)", 0), 0u);
    EXPECT_EQ(LoggedFloats(uploads[2]), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(uploads[3].rfind("SetShaderConstants(3, 1, pixel, float)", 0), 0u);
    EXPECT_EQ(LoggedFloats(uploads[3])[0], 0.5f);
}

TEST_F(MaterialPasses, AnOverrideStateLastsOneDraw)
{
    std::unique_ptr<MaterialPass> pass(NamedPass());
    ASSERT_TRUE(pass->Load());
    ShaderConstantBuffer buffer;
    ShaderConstantBlock block(&buffer);
    Renderer::RenderContext context;
    // Draws once with a clean log and returns just the render-state calls. Each call of the lambda
    // is a full draw, so it also uses up an override.
    auto stateCalls = [&]
    {
        driver.ClearLog();
        block.Prepare(*pass);
        EXPECT_TRUE(pass->Render(nullptr, context, 1, block, 0));
        return driver.Log("SetRenderState");
    };
    stateCalls();
    const std::vector<std::string> plainAgain = stateCalls();
    EXPECT_TRUE(plainAgain.empty()) << "the same state sends nothing";
    pass->SetOverrideState(MaterialStateManager::GetInstance().GetState(Wide("Blend.sta")));
    EXPECT_FALSE(stateCalls().empty());
    // The draw itself removes the override, so a caller has to set it again before each draw that
    // needs it.
    EXPECT_EQ(pass->GetOverrideState().Get(), nullptr);
    EXPECT_FALSE(stateCalls().empty()) << "the pass's own state is back";

    // Without a state the pass is invalid and a draw draws nothing.
    MaterialPass stateless;
    stateless.SetVertexShaderName(Wide("Pass.vsh"));
    stateless.SetPixelShaderName(Wide("Pass.psh"));
    EXPECT_FALSE(stateless.Validate());
    // Load succeeds without a state, so its result says nothing about validity; it is the draw
    // that refuses.
    ASSERT_TRUE(stateless.Load());
    driver.ClearLog();
    EXPECT_FALSE(stateless.Render(nullptr, context, 1, block, 0));
    EXPECT_TRUE(driver.Log("DrawBatch").empty());
}

TEST_F(MaterialPasses, PassValidationAndSamplerRules)
{
    auto texture = [](const char* name, int16_t sampler)
    {
        auto* art = new MaterialArtTexture();
        // -1 leaves the sampler open. Two open ones do not clash, while two on the same fixed
        // number do.
        art->SetSamplerIndex(sampler);
        art->SetName(Wide(name));
        return art;
    };
    struct Case
    {
        const char* what;
        std::function<void(MaterialPass&)> add;
        bool valid;
    };
    const Case cases[] = {
        {"two textures without a fixed sampler", [&](MaterialPass& p) { p.AddArtParameter(texture("A", -1)), p.AddArtParameter(texture("B", -1)); }, true},
        {"two textures on sampler 0", [&](MaterialPass& p) { p.AddArtParameter(texture("A", 0)), p.AddArtParameter(texture("B", 0)); }, false},
        {"one name twice", [&](MaterialPass& p) { p.AddArtParameter(texture("A", 0)), p.AddArtParameter(NamedArt<MaterialArtFloat>("A")); }, false},
        {"an invalid art parameter", [&](MaterialPass& p) { p.AddArtParameter(NamedArt<MaterialArtFloat>("")); }, false},
        {"a null art parameter", [&](MaterialPass& p) { p.AddArtParameter(nullptr); }, true},
        {"no pixel shader name", [&](MaterialPass& p) { p.SetPixelShaderName(Wide("")); }, false},
    };
    for (const Case& c : cases)
    {
        // Starts from a pass that is valid as it stands, so the case's own change decides the
        // result. The change comes after the names are set, so a case can also take one away, as
        // the empty pixel shader name does.
        std::unique_ptr<MaterialPass> pass(NamedPass());
        c.add(*pass);
        EXPECT_EQ(pass->Validate(), c.valid) << c.what;
    }
    MaterialPass unknownState;
    unknownState.SetVertexShaderName(Wide("Pass.vsh"));
    unknownState.SetPixelShaderName(Wide("Pass.psh"));
    unknownState.SetState(Wide("NoSuchFile.sta"));
    EXPECT_FALSE(unknownState.Validate());
}

TEST_F(MaterialPasses, ATechniqueWhoseSecondPassFailsIsNeverLoaded)
{
    auto* technique = new MaterialTechnique(Wide("Main"));
    technique->AddPass(NamedPass());
    // No file Later.vsh.fxo exists yet. Validate passes all the same, so it does not depend on the
    // shader files; the lack shows at load.
    technique->AddPass(NamedPass("Later.vsh", "Pass.psh"));
    EXPECT_TRUE(technique->Validate());
    EXPECT_TRUE(technique->IsBatchable());
    MaterialLogicBlock root;
    root.SetTechnique(technique);
    EXPECT_TRUE(root.Validate());
    // Selecting tries to load the technique. When that fails nothing is selected and the block
    // turns invalid, though it validated a moment ago.
    EXPECT_EQ(root.SelectTechnique(&driver), nullptr);
    EXPECT_FALSE(root.IsValid());
    // The file arrives, but the first pass holds its shaders already and refuses to load again.
    WriteFile("Later.vsh.fxo", PassVertexShader());
    EXPECT_EQ(root.SelectTechnique(&driver), nullptr);
    EXPECT_FALSE(technique->IsLoaded());

    MaterialLogicBlock tree;
    auto* fallback = new MaterialLogicBlock();
    auto* good = new MaterialTechnique(Wide("Fallback"));
    good->AddPass(NamedPass());
    auto* effect = new MaterialEffectPass();
    EXPECT_FALSE(effect->SetEffect(Wide("qm_bloom")));
    good->AddPass(effect);
    // A single effect pass is enough to rule out batching; the technique above with two plain
    // passes allows it.
    EXPECT_FALSE(good->IsBatchable());
    EXPECT_FALSE(good->Validate()) << "an effect pass without its effect is invalid";
    fallback->SetTechnique(good);
    tree.AddChild(new MaterialLogicBlock());
    tree.AddChild(fallback);
    EXPECT_FALSE(tree.Validate());
}

TEST(MaterialLogicTest, DetailLevelFlagsAndShaderModel)
{
    constexpr uint32_t SM3 = MaterialLogicBlock::kShaderModel3, SM2 = MaterialLogicBlock::kShaderModel2,
                       HIGH = MaterialLogicBlock::kDetailHigh, MEDIUM = MaterialLogicBlock::kDetailMedium,
                       LOW = MaterialLogicBlock::kDetailLow;
    struct Case
    {
        uint32_t flags;
        // Whether the block passes at levels 0 to 3 on a shader model 2.0 and a 3.0 device.
        const char* sm2;
        const char* sm3;
    };
    // The letter's position is the detail level. LOW wants level 1 or more, MEDIUM 2 or more, HIGH
    // 3. At level 0 a 3.0 device is taken for a 2.0 one: SM2 passes there and SM3 does not. All
    // flags must hold at once, so SM2 | SM3 cannot pass, nor SM2 | LOW on 3.0, where one wants
    // level 0 and the other at least 1.
    const Case cases[] = {
        {0, "yyyy", "yyyy"},
        {SM2, "yyyy", "ynnn"},
        {SM3, "nnnn", "nyyy"},
        {SM2 | SM3, "nnnn", "nnnn"},
        {LOW, "nyyy", "nyyy"},
        {MEDIUM, "nnyy", "nnyy"},
        {HIGH, "nnny", "nnny"},
        {SM3 | HIGH, "nnnn", "nnny"},
        {SM2 | LOW, "nyyy", "nnnn"},
    };
    QmTest::RecordingGraphicsDriver driver;
    for (const Case& c : cases)
        for (uint32_t model : {2u, 3u})
            for (int32_t level = 0; level < 4; ++level)
            {
                driver.capabilities.shaderModel = model;
                Renderer::SetGraphicsDetailLevel(level);
                const bool expected = (model == 2 ? c.sm2 : c.sm3)[level] == 'y';
                EXPECT_EQ(MaterialLogicBlock(c.flags).Test(&driver), expected)
                    << "flags " << c.flags << " model " << model << " level " << level;
            }

    // A level outside 0 to 3 from the options is level 2.
    for (int32_t outside : {7, -1, 4})
    {
        // The fallback is 2 and not the nearest end of the range: 4 does not become 3, and -1 does
        // not become 0.
        Renderer::SetGraphicsDetailLevel(outside);
        EXPECT_EQ(Renderer::GetGraphicsDetailLevel(), 2);
        EXPECT_TRUE(MaterialLogicBlock(MEDIUM).Test(&driver)) << outside;
    }
    // The program's front end keeps no level of its own: the options' value goes to the renderer.
    Ydrin::GraphicsInternal frontEndOfTheProgram;
    frontEndOfTheProgram.SetDetailLevel(9);
    EXPECT_EQ(frontEndOfTheProgram.GetDetailLevel(), 2);
    frontEndOfTheProgram.SetDetailLevel(1);
    EXPECT_EQ(Renderer::GetGraphicsDetailLevel(), 1);
    Renderer::SetGraphicsDetailLevel(0);
    EXPECT_EQ(Renderer::GetRenderContext().ambientBias.x, 0.2f);
    // The level is global, so the default is put back for the tests that follow. Changing it also
    // rewrites the ambient bias of the shared context: x goes from 0.2 at level 0 back to 0.
    Renderer::SetGraphicsDetailLevel(Renderer::kDefaultDetailLevel);
    EXPECT_EQ(Renderer::GetRenderContext().ambientBias.x, 0.0f);
    EXPECT_EQ(Renderer::GetRenderContext().ambientBias.w, 1.0f);

    // No block, technique or child: nothing selected, and the block is invalid.
    MaterialLogicBlock empty;
    EXPECT_EQ(empty.SelectTechnique(&driver), nullptr);
    EXPECT_FALSE(empty.IsValid());
}

TEST(MaterialRequiredStreams, NamesIndicesAndWhatIsIgnored)
{
    struct Case
    {
        std::vector<const char*> names;
        RequiredStreams expected;
    };
    // The expected values are a bit per kind of stream, then a bit per texture coordinate index
    // and per colour index. No number means index 0. Numbers may be hex or octal: 0x1f is 31 and
    // 010 is 8. An index outside 0 to 31 discards the whole name, its kind bit included, as an
    // unknown word does.
    const Case cases[] = {
        {{"POSITION", "normal", "BlendIndices", "SAMPLE"}, {(1u << 0) | (1u << 3) | (1u << 2) | (1u << 13), 0, 0}},
        {{"texcoord3"}, {1u << 5, 1u << 3, 0}},
        {{"TEXCOORD"}, {1u << 5, 1u, 0}},
        {{"COLOR0x1f", "COLOR010"}, {1u << 10, 0, (1u << 31) | (1u << 8)}},
        {{"TEXCOORD32", "TEXCOORD-1", "COLOR99999999999999999999", "COLOR-3"}, {0, 0, 0}},
        {{"BITANGENT", "POS", "TEX"}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<YDBase::YDString> semantics;
        for (const char* name : c.names)
            semantics.push_back(Wide(name));
        MaterialPass pass;
        pass.SetRequiredStreams(semantics);
        EXPECT_EQ(pass.GetRequiredStreams(), c.expected) << c.names[0];
    }
    MaterialTechnique technique;
    auto* a = new MaterialPass();
    a->SetRequiredStreams({Wide("TEXCOORD1")});
    auto* b = new MaterialPass();
    b->SetRequiredStreams({Wide("COLOR2"), Wide("TANGENT")});
    technique.AddPass(a);
    technique.AddPass(b);
    // The technique joins the needs of its passes: TEXCOORD1 gives bit 5 and 1 << 1 = 2, COLOR2
    // gives bit 10 and 1 << 2 = 4, TANGENT gives bit 6.
    EXPECT_EQ(technique.GetRequiredStreams(), (RequiredStreams{(1u << 5) | (1u << 10) | (1u << 6), 2u, 4u}));
    EXPECT_TRUE(b->RequiresStream(6));
    // 40 lies beyond the bits of a 32-bit mask, so the answer must be a plain no and not the
    // result of an oversized shift.
    EXPECT_FALSE(b->RequiresStream(40));
}
}
