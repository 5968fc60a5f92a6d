// Material object instances over the fixture material set, drawn through the recording driver:
// the value providers and array completion, names that are only looked up, the override semantic
// and instance (a chain that comes back included), the opacity override, a pass that fails and the
// fallback it leads to.

#include "graphics/materials/MaterialObjectInstance.h"

#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialParameterNames.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialStateVocabulary.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/materials/StreamingOpacity.h"
#include "graphics/renderer/RenderContext.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace MaterialObjectInstanceTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using Fixtures::MaterialObjectFile;

class Instances : public MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(0))
            WriteFile(file.name, file.bytes);
        using namespace Fixtures::MaterialLibraryXml;
        // A second shader pair, so that the log tells whose shaders drew.
        WriteFile("Other.vsh.fxo", Fixtures::MaterialSetVertexShader());
        WriteFile("Other.psh.fxo", Fixtures::MaterialSetPixelShader());
        WriteFile("Other.mat.xml",
                  Library("Other.mat", {SimpleSemantic("Default", "opaque", Pass("Other.vsh", "Other.psh", "Opaque.sta", {}))})
                      .Document());
        // Two passes, each with its own state.
        WriteFile("TwoPass.mat.xml",
                  Library("TwoPass.mat",
                          {Semantic("Default", "opaque",
                                    {Logic({Technique("Both", {Pass("Set.vsh", "Set.psh", "Opaque.sta",
                                                                    {Parameter("Glow", "Float", "0.5")}),
                                                               Pass("Set.vsh", "Set.psh", "Opaque.sta", {})})})})})
                      .Document());
        AddObject(MaterialObjectFile{"Rock", "Static.mat", {}}
                      .Value("Float", "Glow", "0.25")
                      .Value("Vector4fArray", "Waves", "1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 5 5 5 5"));
        AddObject(MaterialObjectFile{"Other", "Other.mat", {}});
        AddObject(MaterialObjectFile{"TwoPass", "TwoPass.mat", {}});
        // What a failed draw falls back to: a library of its own, to tell it apart.
        AddObject(MaterialObjectFile{"Default_Miss02", "Black.mat", {}});
    }

    void AddObject(const MaterialObjectFile& file) { WriteFile(file.FileName(), file.Xml()); }

    std::unique_ptr<MaterialObjectInstance> Make(const char* name)
    {
        return std::unique_ptr<MaterialObjectInstance>(MaterialObjectManager::GetInstance().CreateInstance(Wide(name)));
    }

    // The calls of one draw, the log cleared first.
    std::vector<std::string> Draw(MaterialObjectInstance& instance, bool* result = nullptr)
    {
        driver.ClearLog();
        const bool drawn = instance.Render(nullptr, context, 1);
        if (result)
            *result = drawn;
        return driver.Log();
    }

    static size_t Count(const std::vector<std::string>& log, const std::string& prefix)
    {
        size_t count = 0;
        for (const std::string& line : log)
            count += line.rfind(prefix, 0) == 0;
        return count;
    }

    Renderer::RenderContext context;
};

// The float words of a logged upload.
std::vector<float> Floats(const std::string& line)
{
    std::vector<float> values;
    size_t at = line.find('[');
    while (at != std::string::npos && at + 1 < line.size())
    {
        const uint32_t bits = static_cast<uint32_t>(std::stoul(line.substr(at + 1, 8), nullptr, 16));
        float value;
        std::memcpy(&value, &bits, 4);
        values.push_back(value);
        at = line.find(' ', at + 1);
    }
    return values;
}

// The set's pixel shader reads Tint at register 0 and Glow at 1: one upload of two registers.
constexpr const char* kPixelUpload = "SetShaderConstants(0, 2, pixel, float)";
float GlowOf(const std::string& upload)
{
    return Floats(upload).at(4);
}

TEST_F(Instances, ProvidersKeepTheirKindAndArraysAreCompletedFromTheObject)
{
    std::unique_ptr<MaterialObjectInstance> instance = Make("Rock");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetMaterialObjectName(), u"Rock");

    // By reference, then by value: still by reference, now pointing at the second value.
    float first = 1.0f, second = 2.0f;
    instance->SetFloatParameter(Wide("Scale"), &first, true);
    instance->SetFloatParameter(Wide("Scale"), &second, false);
    EXPECT_EQ(instance->GetFloatParameter(Wide("Scale")), &second);
    // By value, then by reference: still a copy, now of the new value.
    float copied = 3.0f, later = 4.0f;
    instance->SetFloatParameter(Wide("Copied"), &copied, false);
    instance->SetFloatParameter(Wide("Copied"), &later, true);
    ASSERT_NE(instance->GetFloatParameter(Wide("Copied")), &later);
    later = 5.0f;
    EXPECT_EQ(*instance->GetFloatParameter(Wide("Copied")), 4.0f);

    // Two elements by value against the object's five: completed from the object.
    Vector4fArray two{{9, 9, 9, 9}, {8, 8, 8, 8}};
    instance->SetVector4fArrayParameter(Wide("Waves"), &two, false);
    Vector4fArray* waves = instance->GetVector4fArrayParameter(Wide("Waves"));
    ASSERT_NE(waves, nullptr);
    ASSERT_NE(waves, &two);
    ASSERT_EQ(waves->Size(), 5);
    EXPECT_EQ((*waves)[1], (Math::VectorUA4f{8, 8, 8, 8}));
    EXPECT_EQ((*waves)[2], (Math::VectorUA4f{3, 3, 3, 3}));
    EXPECT_EQ((*waves)[4], (Math::VectorUA4f{5, 5, 5, 5}));
    // A shorter array later is taken as it is.
    Vector4fArray one{{7, 7, 7, 7}};
    instance->SetVector4fArrayParameter(Wide("Waves"), &one, false);
    EXPECT_EQ(instance->GetVector4fArrayParameter(Wide("Waves"))->Size(), 1);
    // By reference the given array is used unchanged.
    std::unique_ptr<MaterialObjectInstance> byReference = Make("Rock");
    byReference->SetVector4fArrayParameter(Wide("Waves"), &two, true);
    EXPECT_EQ(byReference->GetVector4fArrayParameter(Wide("Waves")), &two);
    EXPECT_EQ(two.Size(), 2);

    // Copying takes the values held by value only.
    std::unique_ptr<MaterialObjectInstance> copy = Make("Rock");
    copy->CopyParametersFrom(*instance);
    EXPECT_EQ(copy->GetFloatParameter(Wide("Scale")), nullptr) << "held by reference";
    ASSERT_NE(copy->GetFloatParameter(Wide("Copied")), nullptr);
    EXPECT_EQ(*copy->GetFloatParameter(Wide("Copied")), 4.0f);

    // Queries and removals of names never set register nothing; an empty texture is not stored.
    const int32_t before = MaterialParameterNames::GetInstance().FindId(Wide("NeverSetAnywhere"));
    ASSERT_EQ(before, MaterialParameterNames::kNoId);
    EXPECT_EQ(instance->GetFloatParameter(Wide("NeverSetAnywhere")), nullptr);
    EXPECT_EQ(instance->GetTextureParameter(Wide("NeverSetAnywhere")), nullptr);
    EXPECT_EQ(instance->GetVector4fParameter(Wide("NeverSetAnywhere")), nullptr);
    instance->RemoveMatrix4x4fParameter(Wide("NeverSetAnywhere"));
    EXPECT_EQ(MaterialParameterNames::GetInstance().FindId(Wide("NeverSetAnywhere")), MaterialParameterNames::kNoId);
    instance->SetTextureParameter(Wide("mml_tDetail"), MaterialTexturePointer());
    EXPECT_EQ(instance->GetTextureParameter(Wide("mml_tDetail")), nullptr);

    uint32_t bytes = 0, extra = 1;
    instance->GetMemoryFootprint(bytes, extra);
    EXPECT_EQ(bytes, 224u + 2 * 8u);
    EXPECT_EQ(extra, 0u);
}

TEST_F(Instances, TheDrawTakesTheInstanceValueElseTheObjectsAndReadsReferencesAtTheDraw)
{
    std::unique_ptr<MaterialObjectInstance> instance = Make("Rock");
    auto glowUpload = [&]
    {
        for (const std::string& line : Draw(*instance))
            if (line.rfind(kPixelUpload, 0) == 0)
                return GlowOf(line);
        return -1.0f;
    };
    EXPECT_EQ(glowUpload(), 0.25f) << "the object's value";
    float glow = 0.75f;
    instance->SetFloatParameter(Wide("Glow"), &glow, true);
    glow = 0.875f;
    EXPECT_EQ(glowUpload(), 0.875f) << "read through the pointer at the draw";
    instance->RemoveFloatParameter(Wide("Glow"));
    EXPECT_EQ(glowUpload(), 0.25f);
}

TEST_F(Instances, SemanticsAndTheFallbackObject)
{
    std::unique_ptr<MaterialObjectInstance> instance = Make("Rock");
    MaterialSemantic* standard = instance->GetCurrentSemantic();
    ASSERT_NE(standard, nullptr);
    EXPECT_TRUE(instance->SetSemantic(Wide("sHaDoW")));
    EXPECT_EQ(instance->GetCurrentSemantic()->GetName(), u"Shadow");
    EXPECT_NE(instance->GetClassMask(), standard->GetClassMask());
    EXPECT_FALSE(instance->SetSemantic(Wide("Glass")));
    EXPECT_EQ(instance->GetCurrentSemantic()->GetName(), u"Shadow");
    EXPECT_TRUE(instance->HasSemanticId(standard->GetNameId()));
    EXPECT_EQ(instance->FindSemanticById(standard->GetNameId()), standard);

    // An object that is not valid gives way to "Default_Miss01.mao".
    MaterialObjectPointer invalid(new MaterialObject(&driver));
    invalid->SetName(Wide("Broken"));
    ASSERT_FALSE(invalid->Validate());
    instance->SetMaterialObject(invalid);
    EXPECT_EQ(instance->GetMaterialObjectName(), u"Default_Miss01.mao");
    EXPECT_EQ(instance->GetCurrentSemantic(), instance->GetMaterialObject()->GetDefaultSemantic());

    // A semantic that selected no technique draws nothing.
    MaterialSemantic bare;
    instance->SetOverrideSemantic(&bare, 0);
    bool result = true;
    EXPECT_EQ(Count(Draw(*instance, &result), "DrawBatch"), 0u);
    EXPECT_FALSE(result);
}

TEST_F(Instances, OverrideInstancesDelegateOnceOrUntilClearedAndAChainThatComesBackEnds)
{
    std::unique_ptr<MaterialObjectInstance> rock = Make("Rock");
    std::unique_ptr<MaterialObjectInstance> other = Make("Other");
    const std::string otherShader = [&]
    {
        for (const std::string& line : Draw(*other))
            if (line.rfind("SetVertexShader(", 0) == 0)
                return line;
        return std::string();
    }();
    ASSERT_FALSE(otherShader.empty());
    Draw(*rock);

    rock->SetOverrideInstance(other.get(), 1);
    std::vector<std::string> log = Draw(*rock);
    EXPECT_EQ(Count(log, "DrawBatch"), 1u);
    EXPECT_EQ(Count(log, otherShader), 1u) << "drawn with the other instance's shaders";
    EXPECT_EQ(rock->GetOverrideInstance(), nullptr);
    log = Draw(*rock);
    EXPECT_EQ(Count(log, "DrawBatch"), 1u);
    EXPECT_EQ(Count(log, otherShader), 0u) << "the next draw is the instance's own";

    // A held delegation, itself refused, and a chain A -> B -> A that ends with false.
    rock->SetOverrideInstance(rock.get(), 0);
    EXPECT_EQ(rock->GetOverrideInstance(), nullptr);
    rock->SetOverrideInstance(other.get(), 0);
    other->SetOverrideInstance(rock.get(), 0);
    bool result = true;
    EXPECT_EQ(Count(Draw(*rock, &result), "DrawBatch"), 0u);
    EXPECT_FALSE(result);
    EXPECT_EQ(rock->GetOverrideInstance(), other.get()) << "held: not consumed";

    // A one-shot override semantic draws once.
    other->SetOverrideInstance(nullptr, 0);
    rock->SetOverrideInstance(nullptr, 0);
    rock->SetOverrideSemantic(rock->FindSemantic(Wide("Shadow")), 1);
    EXPECT_EQ(Count(Draw(*rock), "DrawBatch"), 1u);
    EXPECT_EQ(rock->GetOverrideSemantic(), nullptr);
}

TEST_F(Instances, TheOpacityOverride)
{
    std::unique_ptr<MaterialObjectInstance> instance = Make("TwoPass");
    OpacityOverride& opacity = instance->GetOpacityOverride();
    const uint32_t blend = static_cast<uint32_t>(GetDeviceStateIndex(Wide("DS_ALPHABLENDENABLE")));
    const uint32_t on = GetDeviceStateValue(Wide("TRUE"));
    ASSERT_TRUE(opacity.IsFree());
    opacity.Acquire(OpacityOverride::kOwnerOcclusionFade);
    EXPECT_FALSE(opacity.IsFree());
    opacity.AddRenderState(blend, on);

    // Somebody else: refused, nothing written.
    EXPECT_FALSE(opacity.SetOpacity(OpacityOverride::kOwnerAnimation, 0.5f));
    EXPECT_EQ(instance->GetFloatParameter(Wide("mml_fOpacityMultiplier")), nullptr);
    EXPECT_FALSE(opacity.IsDirty());
    // -1 by the holder: dirty, no value.
    EXPECT_TRUE(opacity.SetOpacity(OpacityOverride::kOwnerOcclusionFade, -1.0f));
    EXPECT_TRUE(opacity.IsDirty());
    EXPECT_EQ(instance->GetFloatParameter(Wide("mml_fOpacityMultiplier")), nullptr);

    // 0: nothing drawn, and the draw reports it.
    ASSERT_TRUE(opacity.SetOpacity(OpacityOverride::kOwnerOcclusionFade, 0.0f));
    bool result = false;
    EXPECT_EQ(Count(Draw(*instance, &result), "DrawBatch"), 0u);
    EXPECT_TRUE(result);

    // 0.5: both passes draw; the forced blend comes before the first draw only.
    ASSERT_TRUE(opacity.SetOpacity(OpacityOverride::kOwnerOcclusionFade, 0.5f));
    const std::vector<std::string> log = Draw(*instance, &result);
    EXPECT_FALSE(result);
    ASSERT_EQ(Count(log, "DrawBatch"), 2u);
    const std::string forced = "SetRenderState(" + std::to_string(blend) + ", " + std::to_string(on) + ")";
    size_t firstDraw = 0;
    while (log[firstDraw].rfind("DrawBatch", 0) != 0)
        ++firstDraw;
    EXPECT_EQ(Count({log.begin(), log.begin() + static_cast<std::ptrdiff_t>(firstDraw)}, forced), 1u);
    EXPECT_EQ(Count({log.begin() + static_cast<std::ptrdiff_t>(firstDraw), log.end()}, forced), 0u);
    ASSERT_EQ(opacity.GetPassStates().size(), 1u);
    EXPECT_EQ(opacity.GetPassStates()[0].pass, instance->GetCurrentSemantic()->GetActiveTechnique()->GetPass(0));

    // The parameter removed under the override, then set again: the cached value goes with it.
    instance->RemoveFloatParameter(Wide("mml_fOpacityMultiplier"));
    EXPECT_EQ(opacity.GetOpacityValue(), nullptr);
    ASSERT_TRUE(opacity.SetOpacity(OpacityOverride::kOwnerOcclusionFade, 0.25f));
    ASSERT_NE(instance->GetFloatParameter(Wide("mml_fOpacityMultiplier")), nullptr);
    EXPECT_EQ(*instance->GetFloatParameter(Wide("mml_fOpacityMultiplier")), 0.25f);
    EXPECT_EQ(opacity.GetOpacityValue(), instance->GetFloatParameter(Wide("mml_fOpacityMultiplier")));
    EXPECT_EQ(Count(Draw(*instance), "DrawBatch"), 2u);

    opacity.Release();
    EXPECT_TRUE(opacity.IsFree());
    EXPECT_FALSE(opacity.IsDirty());
    EXPECT_EQ(*instance->GetFloatParameter(Wide("mml_fOpacityMultiplier")), 1.0f);
    // Released with the parameter gone: nothing to write, nothing read.
    opacity.Acquire(OpacityOverride::kOwnerTreeFade);
    instance->RemoveFloatParameter(Wide("mml_fOpacityMultiplier"));
    opacity.Release();
    EXPECT_EQ(instance->GetFloatParameter(Wide("mml_fOpacityMultiplier")), nullptr);
}

TEST_F(Instances, TheStreamingFadeTakesTheFreeOverrideAndGivesItBackWhenOpaque)
{
    std::unique_ptr<MaterialObjectInstance> instance = Make("TwoPass");
    OpacityOverride& opacity = instance->GetOpacityOverride();
    const auto value = [&instance] {
        const float* current = instance->GetFloatParameter(Wide("mml_fOpacityMultiplier"));
        return current ? *current : -1.0f;
    };
    const auto states = [&opacity] {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const DeviceStateEntry& entry : opacity.GetRenderStates())
            out.emplace_back(entry.state, entry.value);
        return out;
    };
    const uint32_t bias = 0xB727C5ACu;  // -0.00001f
    const std::vector<std::pair<uint32_t, uint32_t>> biased = {{11, 1}, {46, bias}, {5, 12}, {6, 13}, {0, 1}, {3, 0}};
    std::vector<std::pair<uint32_t, uint32_t>> plain = biased;
    plain[1].second = 0;

    // A level fading out claims the free override with the biased states.
    EXPECT_EQ(ApplyStreamingOpacity(*instance, 0.5f, true), StreamingOpacityResult::Faded);
    EXPECT_EQ(opacity.GetOwner(), OpacityOverride::kOwnerAreaStreaming);
    EXPECT_EQ(states(), biased);
    EXPECT_EQ(value(), 0.5f);
    // Held already: only the opacity changes, the states are not pushed again.
    EXPECT_EQ(ApplyStreamingOpacity(*instance, 0.25f, false), StreamingOpacityResult::Faded);
    EXPECT_EQ(states(), biased);
    EXPECT_EQ(value(), 0.25f);
    // Within 0.001 of 1 counts as opaque: the override goes back and the opacity is 1.
    EXPECT_EQ(ApplyStreamingOpacity(*instance, 0.9995f, false), StreamingOpacityResult::Opaque);
    EXPECT_TRUE(opacity.IsFree());
    EXPECT_EQ(value(), 1.0f);
    // A level fading in takes it again without the bias.
    EXPECT_EQ(ApplyStreamingOpacity(*instance, 0.998f, false), StreamingOpacityResult::Faded);
    EXPECT_EQ(states(), plain);
    opacity.Release();

    // Held by another part: the streaming leaves the node alone, and does not free it when opaque.
    opacity.Acquire(OpacityOverride::kOwnerOcclusionFade);
    ASSERT_TRUE(opacity.SetOpacity(OpacityOverride::kOwnerOcclusionFade, 0.75f));
    EXPECT_EQ(ApplyStreamingOpacity(*instance, 0.5f, true), StreamingOpacityResult::Skipped);
    EXPECT_EQ(ApplyStreamingOpacity(*instance, 1.0f, true), StreamingOpacityResult::Opaque);
    EXPECT_EQ(opacity.GetOwner(), OpacityOverride::kOwnerOcclusionFade);
    EXPECT_EQ(value(), 0.75f);
}

TEST_F(Instances, AFailedPassEndsTheDrawAndTheInstanceFallsBackOnce)
{
    std::unique_ptr<MaterialObjectInstance> instance = Make("TwoPass");
    MaterialTechnique* technique = instance->GetCurrentSemantic()->GetActiveTechnique();
    ASSERT_NE(technique, nullptr);
    ASSERT_EQ(technique->GetPasses().size(), 2u);
    // A second pass without a pixel shader, which cannot apply its state, then a third that could.
    auto* failing = new MaterialPass();
    failing->SetState(Wide("Opaque.sta"));
    std::unique_ptr<MaterialPass> keep(technique->GetPasses()[1]);
    const_cast<std::vector<MaterialPass*>&>(technique->GetPasses())[1] = failing;
    technique->AddPass(keep.release());
    float glow = 0.875f;
    instance->SetFloatParameter(Wide("Glow"), &glow, false);

    bool result = true;
    EXPECT_EQ(Count(Draw(*instance, &result), "DrawBatch"), 1u) << "the first pass only";
    EXPECT_FALSE(result);
    EXPECT_FALSE(instance->HasOwnParameters());
    EXPECT_EQ(instance->GetMaterialObjectName(), u"Default_Miss02");
    ASSERT_NE(instance->GetMaterial(), nullptr);
    EXPECT_EQ(instance->GetMaterial()->GetName(), u"Black.mat");

    // From now on the fallback draws without the instance's values.
    const std::vector<std::string> log = Draw(*instance);
    EXPECT_EQ(Count(log, "DrawBatch"), 1u);
    for (const std::string& line : log)
    {
        if (line.rfind(kPixelUpload, 0) == 0)
        {
            EXPECT_NE(GlowOf(line), 0.875f) << "the instance's Glow is not bound";
        }
    }
    // Pass by pass it is the whole draw again.
    driver.ClearLog();
    EXPECT_FALSE(instance->RenderPass(nullptr, context, 1, technique->GetPass(0), 0));
    EXPECT_EQ(Count(driver.Log(), "DrawBatch"), 1u);
}
}
