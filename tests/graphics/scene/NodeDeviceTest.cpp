// One node drawn through its material instance by the real Direct3D driver over the headless
// Direct3D 9: the pass's shaders, state, constants and texture are what the device holds after the
// draw, and the journal has one draw. A renderable object's meshes drawn through a camera's
// submission program hand the object's and each mesh's world matrix to the engine values.

#include "graphics/driver/Batch.h"
#include "graphics/driver/D3DShader.h"
#include "graphics/driver/D3DTexture.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "graphics/materials/EngineValues.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/materials/MaterialPass.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/LightManager.h"
#include "graphics/renderer/NodeLightSet.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/SubmissionQueue.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeLight.h"
#include "graphics/scene/ObjectRenderValues.h"
#include "graphics/materials/RenderContextValues.h"
#include "graphics/driver/textures/TextureManager.h"
#include "tests/support/TextureFileWriter.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tools/fixtures/SubmissionProgramWriter.h"

namespace NodeDeviceTestLocal
{
using namespace MaterialTest;
using namespace Graphics;
using D3D9StandIn::Control;

class NodeDevice : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the driver, because the front end is handed the raw
        // driver pointer and the material files are only useful once a driver can load them.
        D3DDriverFixture::SetUp();
        MakeDriver();
        frontEnd.Install(driver.get(), driver.get());
        // Puts the object "Rock" in the folder for each test. Its Glow of 0.25 overrides the
        // library's value and is read back as a pixel shader constant in the first test.
        for (const Fixtures::MaterialSetFile& file :
             SceneTest::SetWithObjects({Fixtures::MaterialObjectFile{"Rock", "Static.mat", {}}.Value("Float", "Glow", "0.25")}))
            folder.Add(file.name, file.bytes);
    }
    void TearDown() override
    {
        // The binders are set through free functions and so do not go away with the fixture. They
        // are cleared for each test, including those that never called UseProgramMaterial.
        SetRenderContextBinder(nullptr);
        SetNodeRenderContextBinder(nullptr);
        // Stays null unless the test called MakeTriangle. The batch goes before the stream because
        // it was created from an entry that points at that stream.
        if (batch)
            driver->DestroyBatch(batch);
        if (stream)
            driver->DestroyStream(stream);
        // Material managers end while the driver is still there; the base TearDown runs last,
        // mirroring SetUp.
        EndMaterialManagers();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    // A material and object "<name>" whose one pass hands the internals to a vertex shader with
    // those constants, a submission program drawing every node with it, and the engine values as
    // the front end installs them.
    void UseProgramMaterial(const std::string& name, const std::vector<ShaderBlobs::Constant>& constants,
                            std::vector<Fixtures::XmlElement> internals)
    {
        using namespace Fixtures::MaterialLibraryXml;
        // The constants given here become the shader's constant table, which fixes the register
        // each named constant lands in. The tests rely on those register numbers when they read
        // the device.
        folder.Add(name + ".vsh.fxo", ShaderBlobs::CodeBytes(ShaderBlobs::MakeCode(D3DVS_VERSION(3, 0), constants)));
        // `internals` is taken by value, so this addition stays local. The pass asks for positions
        // alone, which is what MakeTriangle's layout supplies.
        internals.push_back(Element("RequiredStreamData", {{"Name", "POSITION"}}));
        // Only the vertex shader is written under the new name; the pass names "Set.psh" and
        // "Opaque.sta" without adding them here.
        folder.Add(name + ".mat.xml",
                   Library(name + ".mat", {SimpleSemantic("Default", "opaque",
                                                          Pass(name + ".vsh", "Set.psh", "Opaque.sta", internals))})
                       .Document());
        const Fixtures::MaterialObjectFile object{name, name + ".mat", {}};
        folder.Add(object.FileName(), object.Xml());
        Fixtures::SubmissionProgramFile program{name, {}};
        // One group that includes the material by name. The material, the object and the program
        // all derive their file names from `name`, so the three stay in step.
        program.Group("all", {"include material " + name});
        folder.Add(name + "Program.sub.xml", program.Xml());
        // The program is named without its ".sub.xml" ending. Both callers do this before they
        // construct the camera whose queue is to run the program.
        frontEnd.submissionProgram = Wide(name + "Program");
        // Installed for the whole process until TearDown sets it back to null. Without it the
        // pass's internals would have no binder to fetch the engine values.
        SetRenderContextBinder(&BindEngineValue);
        GraphicsStructures::InstallObjectNodeValues();
    }
    // One triangle of positions, in `stream` and `batch`.
    void MakeTriangle()
    {
        // A single element, three floats at offset 0, followed by the end marker that closes the
        // layout.
        const VertexElement layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
                                        {kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
        const float vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        // Nine floats are 36 bytes; at the 12-byte stride given in the stream entry below that is
        // three vertices, the count passed to CreateBatch.
        stream = driver->CreateVertexStream(vertices, sizeof vertices, 0, 1, false, false);
        ASSERT_NE(stream, nullptr);
        // The second entry, with a null stream, closes the list.
        const StreamEntry streams[2] = {{stream, 0, 0, 12}, {nullptr, 0, 0, 0}};
        batch = driver->CreateBatch(streams, 3, 0, 0, layout, 0);
        ASSERT_NE(batch, nullptr);
    }

    QmTest::ScriptFolder folder;
    DriverFrontEnd frontEnd;
    // Filled by MakeTriangle and released by TearDown, as is `batch`. The first test declares
    // locals with the same names, so these fields stay null there and that test destroys its own
    // pair.
    VertexRenderStream* stream = nullptr;
    Batch* batch = nullptr;
};

TEST_F(NodeDevice, ANodeDrawnThroughItsInstanceLeavesThePassOnTheDevice)
{
    std::unique_ptr<MaterialObjectInstance> instance(MaterialObjectManager::GetInstance().CreateInstance(Wide("Rock")));
    ASSERT_NE(instance, nullptr);
    MaterialPass* pass = instance->GetCurrentSemantic()->GetActiveTechnique()->GetPass(0);
    ASSERT_NE(pass, nullptr);

    // Created directly on the driver, so the pointer the device should hold at stage 0 is known in
    // advance. The test destroys it by hand at the end.
    TextureInternal* deviceTexture = driver->CreateTexture2D(4, 4, 1, 0, 3, 1);
    ASSERT_NE(deviceTexture, nullptr);
    Texture texture(deviceTexture, false);
    instance->SetTextureParameter(Wide("mml_tDiffuse"), MaterialTexturePointer(&texture));

    // Position and one texture coordinate, as the pass asks for.
    const VertexElement layout[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
                                    {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 0},
                                    {kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    // Five floats a vertex: position, then texture coordinate. The coordinate starts at byte 12
    // and the stride is 12 + 8 = 20, so the 60 bytes make three vertices.
    const float vertices[15] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    VertexRenderStream* stream = driver->CreateVertexStream(vertices, sizeof vertices, 0, 1, false, false);
    ASSERT_NE(stream, nullptr);
    const StreamEntry streams[2] = {{stream, 0, 0, 20}, {nullptr, 0, 0, 0}};
    Batch* batch = driver->CreateBatch(streams, 3, 0, 0, layout, 0);
    ASSERT_NE(batch, nullptr);

    SceneTest::TestNode node(instance.get());
    node.batch = batch;
    Renderer::RenderContext context;
    // Drops the calls made while resources were created, so the draw count further down covers
    // only this scene.
    Control::ClearJournal();
    driver->BeginScene();
    node.Render(context);
    driver->EndScene();

    IDirect3DDevice9* device = Device();
    // Start as null because the Get calls write through them. Direct3D adds a reference to each
    // object it hands back, hence the Release calls below.
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;
    ASSERT_EQ(device->GetVertexShader(&vertexShader), D3D_OK);
    ASSERT_EQ(device->GetPixelShader(&pixelShader), D3D_OK);
    // Compares device pointers, not shader contents: the device must hold the very shader objects
    // that belong to this pass.
    EXPECT_EQ(vertexShader, static_cast<D3DDriver::D3DVertexShader*>(pass->GetVertexDriverShader())->GetDeviceShader());
    EXPECT_EQ(pixelShader, static_cast<D3DDriver::D3DPixelShader*>(pass->GetPixelDriverShader())->GetDeviceShader());
    if (vertexShader)
        vertexShader->Release();
    if (pixelShader)
        pixelShader->Release();
    DWORD zEnable = 0;
    ASSERT_EQ(device->GetRenderState(D3DRS_ZENABLE, &zEnable), D3D_OK);
    EXPECT_EQ(zEnable, static_cast<DWORD>(TRUE)) << "the pass's state";
    // Two registers of four floats. Index 0 is the first lane of register 0 and index 4 the first
    // lane of register 1, so Tint and Glow are each checked by their first lane.
    float registers[8] = {};
    ASSERT_EQ(device->GetPixelShaderConstantF(0, registers, 2), D3D_OK);
    EXPECT_EQ(registers[0], 1.0f) << "Tint, the library's default";
    EXPECT_EQ(registers[4], 0.25f) << "Glow, the object's value";
    // GetTexture adds a reference too, so the result is released after the comparison.
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, static_cast<D3DDriver::D3DTexture2D*>(deviceTexture)->GetBaseTexture());
    if (bound)
        bound->Release();
    size_t draws = 0;
    // `rfind("Draw", 0)` can match only at position 0, so it tests for a prefix and counts any
    // draw call whatever its variant. The bool adds 0 or 1.
    for (const D3D9StandIn::JournalEntry& call : Control::Journal())
        draws += call.name.rfind("Draw", 0) == 0;
    EXPECT_EQ(draws, 1u);

    // Users go before what they use: the batch before its stream, and the instance before the
    // texture it was given as a parameter.
    driver->DestroyBatch(batch);
    driver->DestroyStream(stream);
    instance.reset();
    driver->DestroyTexture(deviceTexture);
}

TEST_F(NodeDevice, LightMapsTakeTheComposedNameOnlyWhileTheMaterialOptionIsOn)
{
    // Both composed names, one map applied by its full name, and the placeholder expected when the
    // option is off.
    for (const char* name : {"lm_Cave01.dds", "lmCave01.dds", "lm_Other.dds", "Default_Black.dds"})
    {
        const TextureFileWriter::Bytes dds = TextureFileWriter::MakeDDS({});
        folder.Add(name, std::string(dds.begin(), dds.end()));
    }
    // The two records differ by an underscore, which shows where the name goes: between the stem
    // and the extension. With "Cave01", "lm_.dds" becomes "lm_Cave01.dds" and "lm.dds" becomes
    // "lmCave01.dds".
    folder.Add("Cave.mao.xml", Fixtures::MaterialObjectFile{"Cave", "Static.mat", {}}
                                   .Texture("mml_tLightmap", "lm_.dds", true)
                                   .Texture("mml_tShadowLightmap", "lm.dds", true)
                                   .Xml());
    std::unique_ptr<MaterialObjectInstance> instance(MaterialObjectManager::GetInstance().CreateInstance(Wide("Cave")));
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->HasLightmaps());
    // Gives "none" both when the parameter has no texture record and when the record is empty, so
    // a failed expectation prints readable text instead of dereferencing null.
    auto textureOf = [&](const char* parameter)
    {
        const MaterialTexturePointer* texture = instance->GetTextureParameter(Wide(parameter));
        if (!texture || !texture->Get())
            return std::string("none");
        // The manager names textures by their lower-case cache key.
        return std::string(TexManager::TextureManager::GetInstance()->GetTextureName(texture->Get()).ToNarrow().c_str());
    };

    Renderer::SetMaterialOption(true);
    instance->ApplyLightmaps(Wide("Cave01"));
    EXPECT_EQ(textureOf("mml_tLightmap"), "lm_cave01");
    EXPECT_EQ(textureOf("mml_tShadowLightmap"), "lmcave01");
    // Only the first "mml_tLightmap" record takes a single light map.
    instance->ApplyLightmap(Wide("lm_Other.dds"));
    // ApplyLightmap takes a complete file name and composes nothing. The second record keeps its
    // map from the earlier call.
    EXPECT_EQ(textureOf("mml_tLightmap"), "lm_other");
    EXPECT_EQ(textureOf("mml_tShadowLightmap"), "lmcave01");

    // With the option off the records' own defaults: none for the first, the placeholder for "lm.dds".
    Renderer::SetMaterialOption(false);
    instance->ApplyLightmaps(Wide("Cave01"));
    // Having no default to fall back on, the first record keeps "lm_other" from the single call
    // above; it is not emptied.
    EXPECT_EQ(textureOf("mml_tLightmap"), "lm_other");
    EXPECT_EQ(textureOf("mml_tShadowLightmap"), "default_black");
    // The option lives outside the fixture and TearDown does not touch it, so it is turned on
    // again here for whatever test runs next.
    Renderer::SetMaterialOption(true);
}

TEST_F(NodeDevice, AProbeWhoseReflectionMapIsNoCubeShowsTheBadCubeMap)
{
    TextureFileWriter::DDSFile cube;
    // The cube bits in `caps2` set these files apart from "probe_flat.dds", which is made from the
    // default description.
    cube.caps2 = 0x200 | TextureFileWriter::kCubeAllFaces;
    // The fallback is looked up in the folder like any other map, so "bad_cubemap.dds" has to be
    // present and must itself be a cube.
    for (const char* name : {"probe_room.dds", "bad_cubemap.dds"})
    {
        const TextureFileWriter::Bytes dds = TextureFileWriter::MakeDDS(cube);
        folder.Add(name, std::string(dds.begin(), dds.end()));
    }
    const TextureFileWriter::Bytes flat = TextureFileWriter::MakeDDS({});
    folder.Add("probe_flat.dds", std::string(flat.begin(), flat.end()));
    GraphicsStructures::LightBlueprintValues values;
    values.kind = GraphicsStructures::LightBlueprintValues::kProbe;
    GraphicsStructures::LightBlueprint probe(u"probe", values);
    const auto shown = [&]
    {
        Texture* texture = probe.GetReflectionTexture();
        return texture ? std::string(TexManager::TextureManager::GetInstance()->GetTextureName(texture).ToNarrow().c_str())
                       : std::string("none");
    };
    struct Case
    {
        const char* map;
        const char* shows;
    };
    // A real cube, a file that exists but is flat, and a name with no file. One probe takes them
    // in turn, so the second load also has to replace the good map left by the first.
    for (const Case& c : {Case{"probe_room", "probe_room"}, Case{"probe_flat", "bad_cubemap"},
                          Case{"probe_missing", "bad_cubemap"}})
    {
        probe.LoadReflectionMap(Wide(c.map));
        EXPECT_EQ(shown(), c.shows) << c.map;
        // The fallback changes only the texture shown. The values still carry the requested name,
        // so "probe_flat" can be read back although "bad_cubemap" is displayed.
        EXPECT_EQ(probe.GetValues().probeTexture, Wide(c.map)) << "the name asked for is kept";
    }
}

// A mesh whose geometry is one batch of its own, drawn the way the model library's meshes draw:
// through the node's material instance.
class BatchMesh final : public GraphicsStructures::ObjectNodeMesh
{
public:
    // Takes ownership of `instance`, which is wrapped in a unique_ptr here; the caller must not
    // delete it or give it to a second mesh.
    BatchMesh(GraphicsStructures::Object* owner, const char16_t* name, MaterialObjectInstance* instance)
        : ObjectNodeMesh(owner, nullptr, name)
    {
        SetName(name);
        SetMaterialInstance(std::unique_ptr<MaterialObjectInstance>(instance));
    }
    // Draws nothing when the mesh has no material instance.
    void Render(Renderer::RenderContext& context) override
    {
        if (MaterialObjectInstance* instance = GetMaterialInstance())
            instance->Render(batch, context, 1);
    }
    // Borrowed from the fixture, which destroys it in TearDown. Several meshes may point at the
    // same batch.
    Graphics::Batch* batch = nullptr;
};

// Column-major constants hold the matrix transposed: register r, lane c is element (c, r).
void ExpectRegisters(const float* registers, const Math::Matrix4x4f& matrix, const char* what)
{
    // `registers` must hold at least 16 floats. The index is swapped between the two sides:
    // register 0 lane 3, `registers[3]`, is compared with `matrix.m[12]`, and `registers[12]` with
    // `matrix.m[3]`.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(registers[4 * r + c], matrix.m[4 * c + r]) << what << " register " << r << " lane " << c;
}

TEST_F(NodeDevice, AnObjectsMeshesDrawnThroughACamerasProgramGiveTheirMatricesToTheEngineValues)
{
    using namespace Fixtures::MaterialLibraryXml;
    using namespace ShaderBlobs;
    // ObjectMatrix takes registers 0 to 3 and PartMatrix 4 to 7. Eight registers are 32 floats,
    // with the second matrix starting at float 16, as the read-back below assumes.
    UseProgramMaterial("Placed",
                       {{"ObjectMatrix", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}},
                        {"PartMatrix", D3DXRS_FLOAT4, 4, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}}},
                       {Internal("ObjectMatrix", "Matrix4x4f", "Object"), Internal("PartMatrix", "Matrix4x4f", "Part")});
    MakeTriangle();

    auto object = std::make_unique<GraphicsStructures::Object>(u"Statue", 0, 0, 0, true);
    object->SetRootNode(std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr));
    std::vector<BatchMesh*> meshes;
    // Each mesh needs an instance of its own because BatchMesh owns it; the batch is shared.
    for (const char16_t* name : {u"hand", u"body"})
    {
        MaterialObjectInstance* instance = MaterialObjectManager::GetInstance().CreateInstance(Wide("Placed"));
        ASSERT_NE(instance, nullptr);
        auto mesh = std::make_unique<BatchMesh>(object.get(), name, instance);
        mesh->batch = batch;
        // The raw pointers must be taken, and the node registered as renderable, before the move:
        // AddChild receives the mesh and leaves `mesh` null.
        meshes.push_back(mesh.get());
        object->AddRenderableNode(mesh.get());
        object->GetRootNode()->AddChild(std::move(mesh));
    }
    meshes[0]->SetTranslation({0, 2, 0, 1});
    meshes[1]->SetTranslation({0, 0, 3, 1});
    object->SetPosition({10, 0, 0, 1});
    // For the hand, the offset (0, 2, 0) turns into (-2, 0, 0), and adding the object's x of 10
    // gives the 8 expected below.
    object->SetOrientation(Math::Quaternion::FromAxisAngle({0, 0, 1}, 3.14159265f / 2.0f));
    // Runs after all translations, position and orientation are set, since the matrices compared
    // below are derived from them.
    object->UpdateTransform(nullptr);

    Renderer::PerspectiveCamera camera(u"Main", false, Renderer::SubmissionQueue::kProgram);
    Renderer::SubmissionQueue* queue = camera.GetSubmissionQueue(0);
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->GetKind(), Renderer::SubmissionQueue::kProgram);
    Renderer::RenderContext context;
    IDirect3DDevice9* device = Device();
    float registers[32] = {};
    // Draws one mesh alone in a scene of its own, then copies the eight registers out. With a
    // single draw, whatever the registers hold came from that mesh.
    auto drawOnly = [&](BatchMesh* mesh)
    {
        // Empties the queue first; otherwise the mesh of the previous call would be drawn again
        // and the count of one would fail.
        queue->Reset();
        queue->SubmitNodes({mesh});
        Control::ClearJournal();
        driver->BeginScene();
        queue->Execute(context);
        driver->EndScene();
        size_t draws = 0;
        for (const D3D9StandIn::JournalEntry& call : Control::Journal())
            draws += call.name.rfind("Draw", 0) == 0;
        EXPECT_EQ(draws, 1u);
        ASSERT_EQ(device->GetVertexShaderConstantF(0, registers, 8), D3D_OK);
    };
    for (BatchMesh* mesh : meshes)
    {
        drawOnly(mesh);
        ExpectRegisters(registers, mesh->GetObjectTransform(), "Object");
        ExpectRegisters(registers + 16, mesh->GetWorldMatrix(), "Part");
    }
    // The object's quarter turn about Z carries the hand's +Y offset to -X of its position.
    EXPECT_FLOAT_EQ(meshes[0]->GetWorldMatrix()(0, 3), 8.0f);
    // The body's offset lies along the axis of the turn, so it stays 3. Its object transform has
    // the object's x of 10 without any mesh offset.
    EXPECT_FLOAT_EQ(meshes[1]->GetWorldMatrix()(2, 3), 3.0f);
    EXPECT_FLOAT_EQ(meshes[1]->GetObjectTransform()(0, 3), 10.0f);

    // Both in one frame, in submission order: the last one drawn leaves its matrices.
    queue->Reset();
    // Reversed on purpose from the loop above, which ended with the body's matrices on the device.
    // Finding the hand's afterwards shows that the matrices are written again for each node within
    // a frame.
    queue->SubmitNodes({meshes[1], meshes[0]});
    driver->BeginScene();
    queue->Execute(context);
    driver->EndScene();
    ASSERT_EQ(device->GetVertexShaderConstantF(0, registers, 8), D3D_OK);
    ExpectRegisters(registers + 16, meshes[0]->GetWorldMatrix(), "Part after the whole frame");

    // The queue was given raw mesh pointers, so it is emptied before the object that owns the
    // meshes goes away.
    queue->Reset();
    object.reset();
}

// The light manager chooses a mesh's lights; drawn through a camera's program with a material that
// asks for the lights array, the device's registers hold the node's constant block with the render
// context's ambient bias.
TEST_F(NodeDevice, TheLightsArrayInTheDevicesRegistersIsTheNodesConstantBlock)
{
    using namespace Fixtures::MaterialLibraryXml;
    using namespace ShaderBlobs;
    // Sizes the shader constant, the read-back array and the register count alike, so the test
    // follows the block if its length changes.
    constexpr uint32_t kVectors = Renderer::NodeLightSet::kConstantVectors;
    UseProgramMaterial("Lit", {{"Lights", D3DXRS_FLOAT4, 0, kVectors, Float(4, kVectors), {}}},
                       {Internal("Lights", "InternalDataReference", "LightsArray")});
    MakeTriangle();

    auto object = std::make_unique<GraphicsStructures::Object>(u"Wall", 0, 0, 0, true);
    object->SetRootNode(std::make_unique<GraphicsStructures::ObjectNode>(object.get(), nullptr));
    MaterialObjectInstance* instance = MaterialObjectManager::GetInstance().CreateInstance(Wide("Lit"));
    ASSERT_NE(instance, nullptr);
    auto owned = std::make_unique<BatchMesh>(object.get(), u"wall", instance);
    // Taken before the move into the root node, which leaves `owned` null.
    BatchMesh* mesh = owned.get();
    mesh->batch = batch;
    object->AddRenderableNode(mesh);
    object->GetRootNode()->AddChild(std::move(owned));
    // Around the wall's position of x = 4 this box spans x from 3 to 5. The lamps at x = 5 and 6,
    // with a radius of 8, both reach it.
    mesh->SetLocalBounds({-1, -1, -1, 1}, {1, 1, 1, 1});
    object->SetPosition({4, 0, 0, 1});
    object->UpdateTransform(nullptr);

    // A list-0 and a list-1 point light beside the wall.
    auto lights = std::make_unique<GraphicsStructures::Object>(u"Lamps", 0, 0, 0, true);
    lights->SetRootNode(std::make_unique<GraphicsStructures::ObjectNode>(lights.get(), nullptr));
    // Neutral tint, so the colours expected in the registers are the blueprints' own.
    lights->SetTintColour(1.0f, 1.0f, 1.0f);
    lights->SetTintAlpha(1.0f);
    // Keeps the blueprints alive beyond the loop, since each light is given only a raw pointer.
    std::vector<std::unique_ptr<GraphicsStructures::LightBlueprint>> blueprints;
    // The flag picks the light's list and also varies its data: flag 0 gives green 0.25 at x = 5,
    // flag 1 gives green 0.25 * 2 = 0.5 at x = 6. The differing values let the last checks tell
    // which lamp filled which vector.
    for (uint8_t flag : {0, 1})
    {
        GraphicsStructures::LightBlueprintValues values;
        values.flags = flag;
        values.radius = 8.0f;
        values.colour = Math::Vector4f(0.5f, 0.25f * (flag + 1), 1.0f, 0.5f);
        blueprints.push_back(std::make_unique<GraphicsStructures::LightBlueprint>(YDBase::YDString(u"lamp"), values));
        auto light = std::make_unique<GraphicsStructures::ObjectNodePointLight>(lights.get(), blueprints.back().get());
        light->ApplyBlueprint();
        light->SetTranslation({5.0f + flag, 1, 0, 1});
        lights->AddLightNode(light.get());
        lights->GetRootNode()->AddChild(std::move(light));
    }
    // The lamps are placed before the manager sees them, so it works from their final positions.
    lights->UpdateTransform(nullptr);
    Renderer::LightManagerDefault manager(nullptr, 1);
    // The manager learns of the lamps, updates, and starts a frame before it is asked to light the
    // mesh; LightNode then fills the light set that the draw reads.
    manager.ObjectAdded(lights.get());
    manager.Update();
    manager.StartFrame(nullptr, nullptr);
    manager.LightNode(mesh);
    // One lamp in each list. Without this check an empty list would show up only as puzzling
    // register values later.
    ASSERT_EQ(mesh->GetLightSet()->GetSlots(0).size(), 1u);
    ASSERT_EQ(mesh->GetLightSet()->GetSlots(1).size(), 1u);

    Renderer::PerspectiveCamera camera(u"Main", false, Renderer::SubmissionQueue::kProgram);
    Renderer::SubmissionQueue* queue = camera.GetSubmissionQueue(0);
    ASSERT_NE(queue, nullptr);
    Renderer::RenderContext context;
    // Three different values, so a swapped lane would be noticed. The fourth is 0 to contrast with
    // the 1 expected in that lane at the end.
    context.ambientBias = Math::Vector4f(0.1f, 0.2f, 0.3f, 0.0f);
    queue->Reset();
    queue->SubmitNodes({mesh});
    driver->BeginScene();
    queue->Execute(context);
    driver->EndScene();
    float registers[4 * kVectors] = {};
    ASSERT_EQ(Device()->GetVertexShaderConstantF(0, registers, kVectors), D3D_OK);
    // Built with the same bias the draw used. The comparison is exact because the floats should
    // reach the device unchanged.
    const Math::Vector4f* block = mesh->GetLightSet()->GetConstants(context.ambientBias);
    for (uint32_t v = 0; v < kVectors; ++v)
    {
        EXPECT_EQ(registers[4 * v + 0], block[v].x) << v;
        EXPECT_EQ(registers[4 * v + 1], block[v].y) << v;
        EXPECT_EQ(registers[4 * v + 2], block[v].z) << v;
        EXPECT_EQ(registers[4 * v + 3], block[v].w) << v;
    }
    // The lights themselves: list 1's in vectors 0 and 1, list 0's in 9 and 11, the ambient bias in 4.
    EXPECT_FLOAT_EQ(registers[0], 6.0f);
    // Component c of vector v sits at 4 * v + c. So index 3 is the list 1 lamp's radius, next to
    // its x of 6 at index 0, and index 5 is its green.
    EXPECT_FLOAT_EQ(registers[3], 8.0f);
    EXPECT_FLOAT_EQ(registers[4 + 1], 0.5f);
    // Index 36 is the x of the list 0 lamp, and index 45 below is its green of 0.25.
    EXPECT_FLOAT_EQ(registers[4 * 9], 5.0f);
    EXPECT_FLOAT_EQ(registers[4 * 11 + 1], 0.25f);
    EXPECT_FLOAT_EQ(registers[4 * 4 + 2], 0.3f);
    // The context's bias had 0 in this lane, so the 1 comes from the block itself and not from the
    // bias.
    EXPECT_FLOAT_EQ(registers[4 * 4 + 3], 1.0f);

    // As in the matrix test, the queue lets go of the mesh before its owner is destroyed.
    queue->Reset();
    object.reset();
}
}
