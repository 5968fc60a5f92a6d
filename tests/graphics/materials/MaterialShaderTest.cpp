// Material shaders: one object per name and kind, the default files for badly formed names, the
// retry after a missing file, the simple pixel shader, reloads, and code the driver cannot use.

#include "graphics/driver/Shader.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/CompiledShaderWriter.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <cstdlib>
#include <fstream>
#include <set>

namespace MaterialShaderTestLocal
{
using namespace MaterialTest;
using Graphics::MaterialPixelShaderPointer;
using Graphics::MaterialShaderManager;
using Graphics::MaterialVertexShaderPointer;

// The four compiled files written here are told apart by content: the pixel shader files carry
// differently named samplers at different registers, so a test that looks up a sampler learns
// which file the manager really read, whatever name the shader object reports.
class ShaderCache : public MaterialFixture
{
protected:
    // The base set-up comes first because the files below are written through the fixture it
    // prepares. Lava, Sky and NoSuchFile are left out on purpose, since tests rely on their
    // absence.
    void SetUp() override
    {
        MaterialFixture::SetUp();
        WriteFile("DefaultPixelShader.psh.fxo", ShaderBlobs::PixelShaderFile({{"defaultSampler", 0}}));
        WriteFile("DefaultVertexShader.vsh.fxo", ShaderBlobs::VertexShaderFile());
        WriteFile("Water.psh.fxo", ShaderBlobs::PixelShaderFile({{"ripples", 3}}));
        WriteFile("SimplePixelShader.psh.fxo", ShaderBlobs::PixelShaderFile({{"simple", 1}}));
    }

    // Gives the register the driver shader reports for the named sampler. The -2 stands for a
    // shader object without a driver shader, so that case can never be mistaken for one of the
    // registers the tests expect.
    static int32_t SamplerOf(const MaterialPixelShaderPointer& shader, const char* name)
    {
        return shader->GetDriverShader() ? shader->GetDriverShader()->GetRegisterIndex(name) : -2;
    }
};

TEST_F(ShaderCache, NamesDifferingInCaseShareOneShaderAndBadNamesReadTheDefault)
{
    MaterialShaderManager& manager = MaterialShaderManager::GetInstance();
    MaterialPixelShaderPointer water = manager.GetPixelShader(Wide("Water.psh"));
    ASSERT_NE(water.Get(), nullptr);
    // Comparing the raw pointers proves that one object is shared; equal names or equal code would
    // also hold for two separate copies.
    EXPECT_EQ(manager.GetPixelShader(Wide("WATER.PSH")).Get(), water.Get());
    EXPECT_TRUE(water->GetName() == Wide("Water.psh"));
    EXPECT_EQ(water->GetType(), Graphics::MaterialShader::kPixelShaderType);
    EXPECT_TRUE(water->IsValid());
    EXPECT_EQ(SamplerOf(water, "ripples"), 3);
    // The code size counts the whole file in bytes. The expected number comes from building the
    // same sampler table again, so it follows the writer if its output changes.
    EXPECT_EQ(water->GetCodeSize(), ShaderBlobs::PixelShaderFile({{"ripples", 3}}).size());

    // 29 characters (33 with ".fxo") and a blank: the default code under the requested name.
    for (const std::string& bad : {std::string("abcdefghijklmnopqrstuvwxy.psh"), std::string("with blank.psh")})
    {
        MaterialPixelShaderPointer shader = manager.GetPixelShader(Wide(bad));
        ASSERT_NE(shader.Get(), nullptr) << bad;
        EXPECT_TRUE(shader->GetName() == Wide(bad));
        // Register 0 for defaultSampler shows that the code came from DefaultPixelShader.psh.fxo,
        // while the check above shows that the object still carries the requested name.
        EXPECT_EQ(SamplerOf(shader, "defaultSampler"), 0);
        // The fallback is cached under the bad name itself, so asking again neither reads the
        // default file into a new object nor creates another driver shader.
        EXPECT_EQ(manager.GetPixelShader(Wide(bad)).Get(), shader.Get());
    }
    // The kinds are cached apart.
    MaterialVertexShaderPointer vertex = manager.GetVertexShader(Wide("with blank.vsh"));
    ASSERT_NE(vertex.Get(), nullptr);
    EXPECT_EQ(vertex->GetType(), Graphics::MaterialShader::kVertexShaderType);
    // Handle numbers run on across both kinds: Water takes 1, the two bad names 2 and 3, the
    // vertex shader 4. The bad names read the same default file but get a driver shader each, and
    // the repeated requests above add no line.
    EXPECT_EQ(driver.Log("Create"), (std::vector<std::string>{"CreatePixelShader() -> PS1", "CreatePixelShader() -> PS2",
                                                              "CreatePixelShader() -> PS3",
                                                              "CreateVertexShader() -> VS4"}));
}

TEST_F(ShaderCache, AMissingFileGivesNothingAndIsTriedAgain)
{
    MaterialShaderManager& manager = MaterialShaderManager::GetInstance();
    EXPECT_EQ(manager.GetPixelShader(Wide("Lava.psh")).Get(), nullptr);
    EXPECT_EQ(manager.GetVertexShader(Wide("Lava.vsh")).Get(), nullptr);
    // A failed request must leave no entry behind. A remembered failure would hide the file that
    // is written next.
    EXPECT_EQ(manager.GetPixelCacheSize(), 0u);
    EXPECT_EQ(manager.GetVertexCacheSize(), 0u);
    // Written after the first request failed, so the success below can come only from a second
    // look at the folder.
    WriteFile("Lava.psh.fxo", ShaderBlobs::PixelShaderFile({{"heat", 5}}));
    MaterialPixelShaderPointer lava = manager.GetPixelShader(Wide("Lava.psh"));
    ASSERT_NE(lava.Get(), nullptr);
    EXPECT_EQ(SamplerOf(lava, "heat"), 5);
    EXPECT_EQ(manager.GetPixelCacheSize(), 1u);

    // Gone with its last holder: its driver shader is released, and a purge drops the entry.
    lava.Reset();
    // Dropping the last reference hands the shader to the deferred release queue, so the queue has
    // to be flushed before the driver's live shaders can be counted.
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    EXPECT_EQ(driver.LiveShaderCount(), 0u);
    // The cache entry does not keep the shader alive, but it stays in the map until a purge
    // removes entries whose shader is gone.
    manager.PurgeCache();
    EXPECT_EQ(manager.GetPixelCacheSize(), 0u);
}

TEST_F(ShaderCache, TheSimplePixelShaderReplacesLaterPixelRequestsOnly)
{
    MaterialShaderManager& manager = MaterialShaderManager::GetInstance();
    // Must be obtained before the switch is turned on, and held to the end: it shows that existing
    // shaders keep their code, and it is the object expected back once the switch is off.
    MaterialPixelShaderPointer before = manager.GetPixelShader(Wide("Water.psh"));
    // The program's start-up hands the option inverted to the front end, which sets the switch.
    Ydrin::GraphicsInternal frontEndOfTheProgram;
    // The switch is static in the manager, as the next check through the class name shows. It is
    // therefore shared by all users and outlives this front end object, which is why the test
    // turns it off again.
    frontEndOfTheProgram.SetSimplePixelShader(true);
    EXPECT_TRUE(MaterialShaderManager::IsSimplePixelShader());
    MaterialPixelShaderPointer water = manager.GetPixelShader(Wide("Water.psh"));
    // This name has no file and would give null without the switch. It gets a shader because the
    // requested name is replaced before a file is looked for.
    MaterialPixelShaderPointer missing = manager.GetPixelShader(Wide("NoSuchFile.psh"));
    ASSERT_NE(water.Get(), nullptr);
    // Both requests end at one entry, stored under SimplePixelShader.psh, so any number of
    // different names costs a single shader.
    EXPECT_EQ(missing.Get(), water.Get());
    EXPECT_TRUE(water->GetName() == Wide("SimplePixelShader.psh"));
    EXPECT_EQ(SamplerOf(water, "simple"), 1);
    // Obtained before, still the same shader; vertex shaders are not affected.
    EXPECT_TRUE(before->GetName() == Wide("Water.psh"));
    EXPECT_EQ(SamplerOf(before, "ripples"), 3);
    // The blank sends this request to the default vertex shader file, and it still keeps its own
    // name, so the switch leaves the vertex path alone.
    MaterialVertexShaderPointer vertex = manager.GetVertexShader(Wide("with blank.vsh"));
    ASSERT_NE(vertex.Get(), nullptr);
    EXPECT_TRUE(vertex->GetName() == Wide("with blank.vsh"));
    // With the switch off the original name counts again. Getting the same pointer as before shows
    // that the entry for Water.psh stayed in the cache untouched while the simple shader was
    // handed out.
    frontEndOfTheProgram.SetSimplePixelShader(false);
    EXPECT_EQ(manager.GetPixelShader(Wide("Water.psh")).Get(), before.Get());
}

TEST_F(ShaderCache, AReloadMakesNewDriverShadersAndReleasesTheOldOnes)
{
    MaterialShaderManager& manager = MaterialShaderManager::GetInstance();
    MaterialPixelShaderPointer water = manager.GetPixelShader(Wide("Water.psh"));
    // No such file yet, so this gives null and uses up no driver handle. The part in brackets
    // belongs to the name and so to the file name, Sky.vsh(1).fxo.
    MaterialVertexShaderPointer vertex = manager.GetVertexShader(Wide("Sky.vsh(1)"));
    EXPECT_EQ(vertex.Get(), nullptr);
    WriteFile("Sky.vsh(1).fxo", ShaderBlobs::VertexShaderFile());
    vertex = manager.GetVertexShader(Wide("Sky.vsh(1)"));
    ASSERT_NE(vertex.Get(), nullptr);

    // Moving ripples from register 3 to 7 makes the old and the new code distinguishable after the
    // reload.
    WriteFile("Water.psh.fxo", ShaderBlobs::PixelShaderFile({{"ripples", 7}}));
    // Drops the lines of the first creation, PS1 and VS2, so the log below holds the work of the
    // two reloads alone.
    driver.ClearLog();
    manager.ReloadVertexShaders();
    manager.ReloadPixelShaders();
    // The log follows the call order, vertex shaders first. Within a shader the old driver object
    // is destroyed before its successor is created, and handles are not reused: VS2 becomes VS3,
    // PS1 becomes PS4.
    EXPECT_EQ(driver.Log(), (std::vector<std::string>{"DestroyShader(VS2)", "CreateVertexShader() -> VS3",
                                                      "DestroyShader(PS1)", "CreatePixelShader() -> PS4"}));
    // The pointer obtained before the reload sees the new register. The driver shader is exchanged
    // inside the material shader, so holders need not ask the manager again.
    EXPECT_EQ(SamplerOf(water, "ripples"), 7);
    EXPECT_EQ(manager.GetPixelShader(Wide("water.psh")).Get(), water.Get());

    // Binding goes to the driver of the calling thread.
    driver.ClearLog();
    // The handles expected below are those made by the reload, so binding uses the current driver
    // shader and not the one the object was first created with.
    EXPECT_TRUE(water->Bind());
    EXPECT_TRUE(vertex->Bind());
    EXPECT_EQ(driver.Log(), (std::vector<std::string>{"SetPixelShader(PS4)", "SetVertexShader(VS3)"}));
}

TEST_F(ShaderCache, CodeTheDriverCannotUseGivesAnInvalidShader)
{
    // Kept in a variable because the same bytes serve three times: as a file, as the key of the
    // driver's script, and as the source of the cut file.
    const std::string good = ShaderBlobs::PixelShaderFile({{"s", 0}});
    WriteFile("Refused.psh.fxo", good);
    // The script is attached to these exact bytes and has to be in place before the first request,
    // since that request is what makes the driver create the shader.
    driver.ScriptShader(good, QmTest::ScriptedShaderTable{{}, {}, true});
    // Cut before its end token: the driver never sees it.
    WriteFile("Cut.psh.fxo", good.substr(0, good.size() - 4));
    WriteFile("Empty.psh.fxo", "");
    MaterialShaderManager& manager = MaterialShaderManager::GetInstance();

    MaterialPixelShaderPointer refused = manager.GetPixelShader(Wide("Refused.psh"));
    ASSERT_NE(refused.Get(), nullptr);
    // A refused shader still has a driver shader object. A test for null is therefore not enough
    // to know that it can be used; IsValid is the check that tells.
    EXPECT_NE(refused->GetDriverShader(), nullptr);
    EXPECT_FALSE(refused->IsValid());

    // Creating Refused.psh has left its line in the log. Without clearing it the final check for
    // an empty creation log would fail.
    driver.ClearLog();
    for (const char* name : {"Cut.psh", "Empty.psh"})
    {
        // Unlike the refused code, unusable files get no driver shader object at all, so here both
        // checks, the null pointer and IsValid, have to agree.
        MaterialPixelShaderPointer shader = manager.GetPixelShader(Wide(name));
        if (!shader.Get())
            continue; // an empty file may count as a missing one
        EXPECT_EQ(shader->GetDriverShader(), nullptr) << name;
        EXPECT_FALSE(shader->IsValid()) << name;
        // Once invalid, always invalid.
        EXPECT_FALSE(shader->IsValid()) << name;
    }
    // This holds for both names, including one skipped above for giving no shader: neither file
    // may reach the driver's creation call.
    EXPECT_TRUE(driver.Log("Create").empty());
}

TEST_F(ShaderCache, ThreadsAskingForTheSameNamesShareOneShaderPerName)
{
    // Two spellings of one name, a badly formed name and a name without a file: sharing, fallback
    // and failure all run at the same time.
    const std::vector<std::string> names = {"Water.psh", "water.psh", "with blank", "Missing"};
    MaterialShaderManager& manager = MaterialShaderManager::GetInstance();
    constexpr int kThreads = 8;
    // Sized before the threads start, so each thread appends to its own inner list and no lock is
    // needed. The lists also keep the shaders alive; if they were released between rounds, a later
    // request could create them again and spoil the creation counts.
    std::vector<std::vector<MaterialPixelShaderPointer>> pixel(kThreads);
    std::vector<std::vector<MaterialVertexShaderPointer>> vertex(kThreads);
    RunTogether(kThreads,
                [&](int t)
                {
                    for (int round = 0; round < 10; ++round)
                        for (size_t n = 0; n < names.size(); ++n)
                        {
                            // The start is shifted by the thread number. In the first step threads
                            // 0 and 1 ask for the two spellings of Water, thread 2 for the bad
                            // name and thread 3 for the missing one, and threads 4 to 7 repeat
                            // that, so first requests collide.
                            const YDBase::YDString name = Wide(names[(n + t) % names.size()]);
                            pixel[t].push_back(manager.GetPixelShader(name));
                            vertex[t].push_back(manager.GetVertexShader(name));
                        }
                });
    // Sets of raw pointers reduce the 320 results per kind (8 threads, 10 rounds, 4 names) to
    // distinct objects. Null counts as one element.
    std::set<Graphics::MaterialPixelShader*> pixels;
    std::set<Graphics::MaterialVertexShader*> vertices;
    for (int t = 0; t < kThreads; ++t)
    {
        for (const auto& shader : pixel[t])
            pixels.insert(shader.Get());
        for (const auto& shader : vertex[t])
            vertices.insert(shader.Get());
    }
    // "Water.psh" in both letter cases, "with blank" through the default file, and nothing for
    // "Missing"; the vertex kind reads the same files into objects of its own.
    EXPECT_EQ(pixels.size(), 3u);
    // Null is one of the three elements, which leaves two real shaders. It also shows that the
    // missing name was never given the default shader.
    EXPECT_TRUE(pixels.count(nullptr));
    EXPECT_EQ(vertices.size(), 3u);
    // Two entries per kind: both spellings of Water share one, the bad name has the other, and the
    // missing name has none.
    EXPECT_EQ(manager.GetPixelCacheSize(), 2u);
    EXPECT_EQ(manager.GetVertexCacheSize(), 2u);
    // Counts creations, not surviving objects. Threads racing for the same new name must not each
    // build a driver shader and then discard all but one.
    EXPECT_EQ(driver.Log("CreatePixelShader").size(), 2u);
    EXPECT_EQ(driver.Log("CreateVertexShader").size(), 2u);
}
}

namespace MaterialShaderTestLocal
{
// Writes the seeds of fuzz/corpus/MaterialShaderFxo and fuzz/corpus/MaterialStateXml into the
// folder named by QM_MATERIAL_SEEDS (which holds both corpus folders).
TEST(MaterialSeeds, WriteTheFuzzSeedsWhenAsked)
{
    // Without the variable the test is skipped, so an ordinary run writes no files.
    const char* folder = std::getenv("QM_MATERIAL_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_MATERIAL_SEEDS not set";
    // Binary mode keeps the bytes as they are on platforms that translate line ends. The stream
    // creates no folders, so the four subfolders used below must already exist in the given one.
    const auto put = [&](const std::string& path, const std::string& bytes)
    { std::ofstream(std::string(folder) + "/" + path, std::ios::binary) << bytes; };
    using namespace ShaderBlobs;
    const std::string shaders = "MaterialShaderFxo/";
    // Register 17 lies beyond the 0 to 15 that material states accept for samplers, and the
    // entries are not sorted by register.
    put(shaders + "samplers.fxo", PixelShaderFile({{"diffuse", 2}, {"ripples", 17}, {"s0", 0}}));
    put(shaders + "vertex.fxo", VertexShaderFile());
    const std::string cut = PixelShaderFile({{"diffuse", 1}});
    // Four bytes less removes the final 32-bit token, the same cut as in the test of unusable
    // code.
    put(shaders + "cut.fxo", cut.substr(0, cut.size() - 4));
    // Built from the token level to get shader model 2.0, with one sampler at register 15, the
    // last one a pixel shader of that model can use.
    put(shaders + "model2.fxo",
        CodeBytes(MakeCode(D3DPS_VERSION(2, 0), std::vector<Constant>{{"Samp15", D3DXRS_SAMPLER, 15, 1, Sampler(), {}}})));
    put(shaders + "empty.fxo", "");
    const std::string states = "MaterialStateXml/";
    // Mixes the forms a value can take: symbolic names, hexadecimal, a fraction and -1. Stage 16
    // is one past the last register that the reader keeps.
    put(states + "blend.xml", Fixtures::MaterialStateFile{"Blend.sta", {}}
                                  .DeviceState("DS_ALPHABLENDENABLE", "TRUE")
                                  .DeviceState("DS_SRCBLEND", "BLEND_SRCALPHA")
                                  .DeviceState("DS_DESTBLEND", "BLEND_INVSRCALPHA")
                                  .DeviceState("DS_ALPHAREF", "0x80")
                                  .DeviceState("DS_FOGCOLOR", "0.5")
                                  .DeviceState("DS_STENCILMASK", "-1")
                                  .SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_CLAMP")
                                  .SamplerStage(16, "SAMP_ADDRESSV", "TEXADD_WRAP")
                                  .NamedSampler("diffuse", "SAMP_MINFILTER", "TEXFILT_ANISOTROPIC")
                                  .Xml());
    // Has elements with attributes left out, which take over earlier ones, names in lower case,
    // and a second MaterialState inside the first.
    put(states + "carry.xml",
        R"(<Root><Meta><MaterialState ID="Carry"><DeviceState State="DS_ZENABLE" Value="ZBUFFER_USEW"/><DeviceState State="DS_ZWRITEENABLE"/><samplerstate stage="3" state="SAMP_MAGFILTER" value="7"/><SamplerState Value="1"/><MaterialState Name="Second"/></MaterialState></Meta></Root>)");
    put(states + "broken.xml", "<MaterialState><DeviceState State=\"DS_ZENABLE\"");

    using namespace Fixtures::MaterialLibraryXml;
    const std::string libraries = "MaterialLibraryXml/";
    put(libraries + "set.xml", Fixtures::MaterialSetLibrary("Static.mat").Document());
    // The reference common differs from the set's name in letter case, and the array declares a
    // size of 999999 against eight numbers, enough for two vectors. A Logic inside a Logic holds
    // the fallback technique.
    put(libraries + "sets.xml",
        Library("Sets.mat",
                {Element("ParameterSet", {{"Name", "Common"}}, {Parameter("p", "Float", "1"), Internal("W", "Matrix4x4f", "View")}),
                 Semantic("Default", "opaque, LowLOD",
                          {Logic({Element("LogicTest", {{"Detail", "LOW"}, {"ShaderModel", "2"}}),
                                  Technique("T", {Pass("V.vsh", "P.psh", "S.sta",
                                                       {Element("ParameterSetRef", {{"Ref", "common"}}), Parameter("p", "Float", "2"),
                                                        Parameter("a", "Vector4fArray", "1 2 3 4 5 6 7 8", {{"Size", "999999"}}),
                                                        Element("EffectParameter", {{"Name", "e"}, {"EffectID", "Bloom"}})})}),
                                  Technique("Second", {}), Logic({Technique("Fallback", {})})})}),
                 Semantic("Effect", "", {Logic({Technique("E", {Element("Pass", {{"Effect", "qm_bloom"}}, {Element("Stage", {{"id", "Blur"}})})})})})})
            .Document());
    // Well-formed tags in places where they do not belong: two top-level elements, a Material and
    // a Technique inside their own kind, and an unknown element around a Pass.
    put(libraries + "ignored.xml",
        R"(<Semantic Name="Root"/><Material Name="M"><Material Name="Inner"/><Logic/><Meta><Semantic Name="Default"><Logic><Technique><Technique/></Technique></Logic></Semantic></Meta><Bogus><Pass/></Bogus></Material>)");
    put(libraries + "broken.xml", "<Material Name=\"cut\"><Semantic Name=\"Default\"><Logic>");
    const std::string objects = "MaterialObjectXml/";
    put(objects + "set.xml", Fixtures::MaterialSetObject(0).Xml());
    // Six numbers for an array of four-component vectors make one and a half elements, and the
    // Float value is not a number.
    put(objects + "values.xml", Fixtures::MaterialObjectFile{"Rock", "Prop.mat", {}}
                                    .Value("Vector4fArray", "Waves", "1 2 3 4 5 6")
                                    .Value("Matrix4x4f", "M", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1")
                                    .Value("Float", "Glow", "x")
                                    .Texture("mml_tLightmap", "lm.dds", true)
                                    .Named("Override", "Other")
                                    .Xml());
    // Elements nested in their own kind, with Name and Value in either order and a negative
    // number.
    put(objects + "nested.xml",
        R"(<MaterialObject Name="A"><DefaultSemantic Name="Shadow"/><MaterialObject Name="B"><Float Value="1" Name="f"><Float Name="g" Value="2"/></Float></MaterialObject><Meta><SoundType Name="s" Value="-7"/></Meta></MaterialObject>)");
    put(objects + "broken.xml", "<MaterialObject><Float Name=\"Glow\"");
}
}
