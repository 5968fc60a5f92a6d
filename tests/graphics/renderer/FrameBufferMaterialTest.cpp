// What materials take of the frame-buffer effects: an effect pass runs the stages it was given by
// name (or else all of them) of its own copy of the effect, and an effect texture parameter reads
// the resource's texture slot at every Apply, so a render texture made again is the one bound.

#include "graphics/driver/Texture.h"
#include "graphics/materials/MaterialParam.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/RenderContext.h"
#include "tests/graphics/renderer/FrameBufferTestSupport.h"

namespace FrameBufferMaterialTestLocal
{
using namespace FrameBufferTest;
using namespace Renderer;
using Fixtures::FrameBufferEffectXml;

// Adds two effect files to the device, materials and renderer globals that the base fixture
// starts. Each test then builds its own passes or parameters over them.
class EffectMaterials : public EffectDevice
{
protected:
    void SetUp() override
    {
        EffectDevice::SetUp();
        // Both floats start at 0 and each stage writes 1 into its own one, so a resource's value
        // shows whether its stage ran. The stages carry different events, yet a pass is expected
        // to run both.
        FrameBufferEffectXml effect{"fx_pass", {}, {}, {}};
        effect.Resource("float", {{"id", "Blurred"}, {"value", "0"}})
            .Resource("float", {{"id", "Glowed"}, {"value", "0"}})
            .Stage("Blur", "userdefined", "b", "", {"Blurred = 1"})
            .Stage("Glow", "endframe", "g", "", {"Glowed = 1"});
        AddEffectFile("fx_pass", {effect});
        // The effect id "other" differs from the file name on purpose: SetEffect looks for an
        // effect named like its file and has to fail here.
        AddEffectFile("fx_other", {FrameBufferEffectXml{"other", {}, {}, {}}});
    }

    // Renders the pass and answers what each stage's assignment wrote.
    static std::vector<float> RenderAndRead(Graphics::MaterialEffectPass& pass)
    {
        RenderContext context;
        Graphics::ShaderConstantBlock block;
        // A non-fatal check, because the fatal assertions of googletest return without a value and
        // do not compile in a function that returns one.
        EXPECT_TRUE(pass.Render(nullptr, context, 0, block, 0));
        std::vector<float> written;
        // The values come back in the order of GetStages. The casts are unchecked, so each stage
        // of the pass must have a float assignment as the first instruction of its first filter,
        // as both stages of fx_pass do.
        for (const FrameBufferStage* stage : pass.GetStages())
            written.push_back(
                static_cast<const FBIAssignFloat32ToResource*>(stage->filters.at(0)->instructions.at(0))->resource->value);
        return written;
    }
};

TEST_F(EffectMaterials, AnEffectPassRunsItsNamedStagesOrElseAllOfThem)
{
    Graphics::MaterialEffectPass named;
    EXPECT_FALSE(named.SetEffect(u"fx_other")) << "the file has no effect of its own name";
    ASSERT_TRUE(named.SetEffect(u"fx_pass"));
    // The refused name must leave nothing behind: after "Glow" is added and the pass is loaded,
    // the stage count below is 1, not 2.
    EXPECT_FALSE(named.AddStage(u"Missing"));
    ASSERT_TRUE(named.AddStage(u"Glow"));
    ASSERT_TRUE(named.Load());
    EXPECT_TRUE(named.Validate());
    ASSERT_EQ(named.GetStages().size(), 1u);
    EXPECT_EQ(named.GetStages()[0]->name, u"Glow");
    // One value for one stage: Glow wrote its 1, and Blur is not among the stages of this pass.
    EXPECT_EQ(RenderAndRead(named), (std::vector<float>{1.0f}));

    // No AddStage call here, so Load itself takes over both stages of the effect, and rendering
    // gives one 1 for each.
    Graphics::MaterialEffectPass whole;
    EXPECT_FALSE(whole.Load()) << "no effect yet";
    ASSERT_TRUE(whole.SetEffect(u"fx_pass"));
    ASSERT_TRUE(whole.Load());
    ASSERT_EQ(whole.GetStages().size(), 2u);
    EXPECT_EQ(RenderAndRead(whole), (std::vector<float>{1.0f, 1.0f}));
    // Checked while both passes are still alive and loaded, so an effect copy registered in the
    // shared transient list would show up here.
    EXPECT_TRUE(GetTransientEffects().IsEmpty()) << "the passes own their effects";
}

TEST_F(EffectMaterials, AnEffectTextureBindsWhatTheResourceHoldsAtEachApply)
{
    TexManager::TextureManager* textures = TexManager::TextureManager::GetInstance();
    TexManager::TexturePointer first = textures->CreateRenderTexture(u"fx_first", 8, 8, 1, 3, false, false, false);
    TexManager::TexturePointer second = textures->CreateRenderTexture(u"fx_second", 8, 8, 1, 3, false, false, false);
    ASSERT_TRUE(first.Get() && second.Get());
    // The parameter is given the address of this variable, not the texture in it. It is declared
    // before the parameter and so destroyed after it, which keeps the reference valid for the
    // parameter's whole life.
    TexManager::TexturePointer slot = first;
    // The factory's result is owned here. The unchecked downcast relies on the effect texture
    // usage producing a MaterialTextureParamRef, the type that offers SetReference and GetTexture.
    std::unique_ptr<Graphics::MaterialTextureParamRef> parameter(static_cast<Graphics::MaterialTextureParamRef*>(
        Graphics::CreateTextureRefParam(u"Scene", "DiffuseSampler", 0, Graphics::kUsageEffectTexture)));
    parameter->SetReference(&slot);
    Graphics::ShaderConstantBlock block;

    ASSERT_TRUE(parameter->Apply(nullptr, nullptr, block, driver.get()));
    EXPECT_EQ(parameter->GetTexture(), first.Get());
    // Only the slot changes, with no second SetReference. A parameter that had kept the texture of
    // its first Apply would still answer the first one below.
    slot = second;
    ASSERT_TRUE(parameter->Apply(nullptr, nullptr, block, driver.get()));
    EXPECT_EQ(parameter->GetTexture(), second.Get());
}
}
