// The tree library and its models over the headless tree kit and the real Direct3D driver on the
// headless Direct3D 9: models load from ".spt" resources, the shared buffers and per-level draw
// objects are packed as the counts say, the map bank binds its textures, and drawing one tree
// issues the right draws with the right alpha references, depth-only rules and alpha multiplier.

#include "tests/graphics/scene/SpeedTreeTestSupport.h"

namespace SpeedTreeLibraryTestLocal
{
using namespace SpeedTreeTestSupport;
using namespace MaterialTest;
using namespace GraphicsStructures;
using D3D9StandIn::Control;
using Fixtures::SpeedTreeFile;

TEST_F(SpeedTreeLibraryTest, ModelsLoadByNameWithOrWithoutTheExtensionAndOnlyOnce)
{
    AddTree("oak", SpeedTreeFile::Sample());
    AddTree("birch", SpeedTreeFile::Sample());
    SpeedTreeFile broken = SpeedTreeFile::Sample();
    // The sample files use the collision types 0, 1 and 2, so 7 is one the kit cannot read. The
    // resource itself is found, which makes this another failure than the missing "pine".
    broken.collisions[0].type = 7;
    AddTree("broken", broken);

    SpeedTreeLibrary library(driver.get());
    EXPECT_TRUE(library.AddModel(Wide("oak"), -1.0f, -1.0f));
    EXPECT_FALSE(library.AddModel(Wide("oak"), -1.0f, -1.0f)) << "a name already held";
    EXPECT_TRUE(library.AddModel(Wide("oak.spt"), -1.0f, -1.0f)) << "another name for the same resource";
    EXPECT_FALSE(library.AddModel(Wide(""), -1.0f, -1.0f));
    EXPECT_FALSE(library.AddModel(Wide("pine"), -1.0f, -1.0f)) << "no such resource";
    EXPECT_FALSE(library.AddModel(Wide("broken"), -1.0f, -1.0f)) << "the kit refuses the file";
    // Refused names leave no gap: "oak.spt" is at index 1 although a duplicate was refused before
    // it. An index outside the two models gives null.
    ASSERT_EQ(library.GetModelCount(), 2);
    EXPECT_EQ(library.GetModel(1)->GetName(), Wide("oak.spt"));
    EXPECT_EQ(library.GetModel(2), nullptr);
    EXPECT_EQ(library.GetModel(-1), nullptr);
    EXPECT_LT(library.GetModel(0)->GetSerial(), library.GetModel(1)->GetSerial());
    ASSERT_NE(library.GetTreeModel(0), nullptr);
    EXPECT_EQ(library.GetTreeModel(0)->name, Wide("oak"));

    EXPECT_TRUE(library.BuildGeometry());
    EXPECT_FALSE(library.IsBuildPending());
    EXPECT_TRUE(library.GetTreeModel(0)->hasCollisionObjects);
    // The resource for "birch" exists and its name is new, so the finished build is the one reason
    // left for refusing it.
    EXPECT_FALSE(library.AddModel(Wide("birch"), -1.0f, -1.0f)) << "after the build";
}

TEST_F(SpeedTreeLibraryTest, TheMapBankBindsBareNamesAndDefaults)
{
    SpeedTreeFile plain = SpeedTreeFile::Sample();
    // Folders and the last extension are cut off, so "Bark.Old.tga" keeps its inner dot and
    // becomes "Bark.Old". With one branch map listed, the normal and detail maps have no entry and
    // fall back to their defaults.
    plain.branchMaps = {"C:\\art\\trees\\Bark.Old.tga"};
    // The first two entries serve the leaf cards and the third the leaf meshes.
    plain.leafMaps = {"a.tga", "b.tga", "meshleaf.tga"};
    plain.selfShadowMap = "";
    AddTree("plain", plain);
    SpeedTreeFile composite = SpeedTreeFile::Sample();
    composite.compositeMap = "..\\atlas.dds";
    // Nothing is left after the separator, so there is no bare name and the default shadow texture
    // is bound.
    composite.selfShadowMap = "\\";
    AddTree("composite", composite);

    SpeedTreeLibrary library(driver.get());
    ASSERT_TRUE(library.AddModel(Wide("plain"), -1.0f, -1.0f));
    ASSERT_TRUE(library.AddModel(Wide("composite"), -1.0f, -1.0f));
    const SpeedTreeModel& first = *library.GetModel(0);
    const SpeedTreeModel& second = *library.GetModel(1);
    auto texture = [](const SpeedTreeModel& model, uint32_t kind, const char* sampler)
    { return std::string(model.GetTextureName(kind, Wide(sampler)).ToNarrow().c_str()); };

    EXPECT_EQ(texture(first, SpeedTreeModel::kBranches, "smpDiffuseMap"), "Bark.Old");
    EXPECT_EQ(texture(first, SpeedTreeModel::kBranches, "smpNormalMap"), "Default_FlatNM");
    EXPECT_EQ(texture(first, SpeedTreeModel::kBranches, "smpDetailMap"), "SPT_Default_Detail");
    EXPECT_EQ(texture(first, SpeedTreeModel::kBranches, "smpSelfShadowMap"), "") << "the bank names none";
    EXPECT_EQ(texture(first, SpeedTreeModel::kFronds, "smpDiffuseMap"), "fronds");
    EXPECT_EQ(texture(first, SpeedTreeModel::kLeafCards, "smpDiffuseMap"), "a");
    EXPECT_EQ(texture(first, SpeedTreeModel::kLeafMeshes, "smpDiffuseMap"), "meshleaf");

    EXPECT_EQ(texture(second, SpeedTreeModel::kBranches, "smpNormalMap"), "bark_n");
    EXPECT_EQ(texture(second, SpeedTreeModel::kFronds, "smpSelfShadowMap"), "SPT_Default_Shadow");
    // A composite map takes the place of the separate diffuse maps for fronds and both kinds of
    // leaves.
    for (uint32_t kind : {SpeedTreeModel::kFronds, SpeedTreeModel::kLeafCards, SpeedTreeModel::kLeafMeshes})
        EXPECT_EQ(texture(second, kind, "smpDiffuseMap"), "atlas");
    // Besides the name being chosen, the texture has to reach the material instance's parameter.
    EXPECT_NE(first.GetMaterialInstance(SpeedTreeModel::kBranches)->GetTextureParameter(Wide("smpNormalMap")), nullptr);
}

TEST_F(SpeedTreeLibraryTest, TheBuildPacksEveryModelIntoTheSharedBuffers)
{
    SpeedTreeFile big = SpeedTreeFile::Sample();
    big.branchVertices = 100;
    big.branchStrips = {40, 20, 0};
    AddTree("big", big);
    SpeedTreeFile small = SpeedTreeFile::Sample();
    small.branchVertices = 50;
    small.branchMaps = {"bark.tga"};
    // Four cards in the first level and one in the second, with no mesh leaves at all. That makes
    // 5 * 6 = 30 card vertices, as many as a sample tree has.
    small.leafLevels = {{4, 0, 0, 0}, {1, 0, 0, 0}};
    AddTree("small", small);
    // These two use the same file as an ordinary sample tree, collision objects included, so their
    // names alone make them bushes.
    AddTree("tree_bsh_01", SpeedTreeFile::Sample());
    AddTree("field_gra_02", SpeedTreeFile::Sample());
    SpeedTreeFile failing = SpeedTreeFile::Sample();
    // The file loads, so AddModel accepts it, and the failure comes in the build. The build as a
    // whole still succeeds, and the model adds nothing to the counts below.
    failing.failCompute = true;
    AddTree("failing", failing);

    SpeedTreeLibrary library(driver.get());
    for (const char* name : {"big", "small", "tree_bsh_01", "field_gra_02", "failing"})
        ASSERT_TRUE(library.AddModel(Wide(name), -1.0f, -1.0f)) << name;
    ASSERT_TRUE(library.BuildGeometry());
    SpeedTreeModel& first = *library.GetModel(0);
    SpeedTreeModel& second = *library.GetModel(1);

    const SpeedTreeSharedMesh& branches = library.GetSharedMesh(0);
    EXPECT_EQ(branches.name, Wide("SpeedTreeMesh"));
    ASSERT_NE(branches.stream, nullptr);
    EXPECT_EQ(branches.vertexCount, 100u + 50u + 12u + 12u);
    // The largest branch vertex: position, three frame vectors, wind, four layers of coordinates.
    EXPECT_EQ(first.GetVertexSize(SpeedTreeModel::kBranches), 8u * 4 + 16 + 8 * 4);
    // The small tree names a single branch map and needs two layers of coordinates, so its
    // vertices take 32 + 16 + 16 = 64 bytes against 80 for the big one.
    EXPECT_EQ(second.GetVertexSize(SpeedTreeModel::kBranches), 8u * 4 + 16 + 8 * 2);
    // All models share one stream, so it is laid out with the largest vertex, 80 bytes. A base
    // vertex can then be turned into a byte offset with one stride: the buffer is 174 * 80 = 13920
    // bytes and the second model starts at 100 * 80 = 8000.
    EXPECT_EQ(branches.stride, first.GetVertexSize(SpeedTreeModel::kBranches));
    EXPECT_EQ(branches.bytes, uint64_t(branches.vertexCount) * branches.stride);
    EXPECT_EQ(first.GetBaseVertex(SpeedTreeModel::kBranches), 0u);
    EXPECT_EQ(second.GetBaseVertex(SpeedTreeModel::kBranches), 100u);
    // The second model's first vertex sits at its base vertex, its position in 16-bit floats:
    // the kit's first branch vertex is (0.3, 0, 0), with w = 1.
    const void* locked = driver->LockStream(branches.stream, 100 * branches.stride, 8, Graphics::LockReadOnly);
    ASSERT_NE(locked, nullptr);
    uint16_t position[4];
    std::memcpy(position, locked, sizeof position);
    driver->UnlockStream(branches.stream);
    EXPECT_EQ(position[0], Math::FloatToHalf(0.3f));
    // 0.3 is 1.2 * 2^-2: the biased exponent 13 gives 0x3400, and 0.2 * 1024 = 204.8 rounds to
    // 205, which is 0xCD.
    EXPECT_EQ(position[0], 0x34CD) << "IEEE binary16 of 0.3";
    EXPECT_EQ(position[1], 0u);
    EXPECT_EQ(position[3], 0x3C00);

    // One strip draw object per level that has a strip.
    ASSERT_EQ(first.GetLevelCount(SpeedTreeModel::kBranches), 3);
    Graphics::Batch* strip = first.GetDrawObject(SpeedTreeModel::kBranches, 1);
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->IsIndexed());
    // 20 indices in a strip make 18 triangles. The third level has an empty strip: it still counts
    // as a level but has no draw object, so callers must expect null.
    EXPECT_EQ(strip->GetPrimitiveCount(), 18u);
    EXPECT_EQ(first.GetDrawObject(SpeedTreeModel::kBranches, 2), nullptr);
    EXPECT_EQ(second.GetDrawObject(SpeedTreeModel::kBranches, 0)->GetStartVertex(), 100);

    // Leaf cards: a plain list per level from the model's base vertex plus the earlier levels.
    // The first model has 3 + 2 cards, so the second starts at 30 vertices.
    EXPECT_EQ(second.GetBaseVertex(SpeedTreeModel::kLeafCards), 30u);
    Graphics::Batch* cards = second.GetDrawObject(SpeedTreeModel::kLeafCards, 1);
    ASSERT_NE(cards, nullptr);
    EXPECT_FALSE(cards->IsIndexed());
    // The level before holds four cards of six vertices, so this one starts at 30 + 24 = 54, and
    // its single card is two triangles.
    EXPECT_EQ(cards->GetStartVertex(), 30 + 4 * 6);
    EXPECT_EQ(cards->GetPrimitiveCount(), 2u);
    EXPECT_EQ(library.GetSharedMesh(2).vertexCount, 30u + 30u + 30u + 30u);
    EXPECT_FALSE(second.SelectGeometry(SpeedTreeModel::kLeafMeshes)) << "the small tree has no mesh leaves";
    EXPECT_EQ(library.GetSharedMesh(3).vertexCount, 3u * 12u) << "three models of 3 mesh leaves of 4 vertices";

    // Bushes and grass give no billboards; a model that fails to compute gives nothing.
    EXPECT_EQ(library.GetBillboardCoordinates().size(), 8u);
    EXPECT_TRUE(library.GetModel(2)->IsBush());
    EXPECT_TRUE(library.GetModel(3)->IsBush());
    SpeedTreeModel& disabled = *library.GetModel(4);
    EXPECT_TRUE(disabled.IsDisabled());
    for (uint32_t kind : SpeedTreeModel::kDrawnKinds)
        EXPECT_FALSE(disabled.SelectGeometry(kind));
}

TEST_F(SpeedTreeLibraryTest, ABuildBeyondTheBufferLimitIsRefusedAndDrawsNothing)
{
    AddTree("oak", SpeedTreeFile::Sample());
    SpeedTreeLibrary library(driver.get());
    ASSERT_TRUE(library.AddModel(Wide("oak"), -1.0f, -1.0f));
    library.SetBufferByteLimit(100);
    // A refused build still returns true, and IsBuildRefused is what tells it apart. The models
    // then refuse to select geometry, so a drawing loop that checks SelectGeometry passes them
    // over.
    EXPECT_TRUE(library.BuildGeometry());
    EXPECT_TRUE(library.IsBuildRefused());
    EXPECT_EQ(library.GetSharedMesh(0).stream, nullptr);
    for (uint32_t kind : SpeedTreeModel::kDrawnKinds)
        EXPECT_FALSE(library.GetModel(0)->SelectGeometry(kind));
}

TEST_F(SpeedTreeLibraryTest, DrawingATreeDrawsEachLevelWithItsMaterialAndAlphaReference)
{
    SpeedTreeLibrary& library = BuildSample();
    ASSERT_NE(library.GetModel(0), nullptr);
    SpeedTreeModel& model = *library.GetModel(0);

    SpeedTreeInstanceState tree;
    tree.branchLevel = 1;
    tree.frondLevel = 0;
    tree.frondAlphaTest = 0.5f;
    tree.leafLevels[0] = 0;
    tree.leafLevels[1] = 7;  // beyond the kit's levels: the last one
    tree.leafAlphaTests[0] = 0.25f;
    tree.leafAlphaTests[1] = 1.0f;
    Renderer::RenderContext render;
    SpeedTreeDrawContext context{&render, false, 1.0f};

    Control::ClearJournal();
    driver->BeginScene();
    for (uint32_t kind : {SpeedTreeModel::kLeafCards, SpeedTreeModel::kLeafMeshes, SpeedTreeModel::kFronds,
                          SpeedTreeModel::kBranches})
    {
        // SelectGeometry binds the buffers and material of one kind and has to succeed before
        // DrawInstance, which then draws the levels the tree's state names for that kind.
        ASSERT_TRUE(model.SelectGeometry(kind)) << kind;
        model.DrawInstance(tree, context);
    }
    driver->EndScene();
    // The context holds the address of the tree's state and not a copy, so the state has to
    // outlive the use of the context.
    EXPECT_EQ(render.currentTree, &tree);
    // Leaf cards of level 0 (3 cards) and level 1 (2 cards, from vertex 18); leaf meshes of both
    // levels (2 and 1 leaves of 6 indices); fronds level 0 (strip of 12); branches level 1 (strip of 10).
    const std::string cards = std::to_string(D3DCMP_GREATER);
    const std::string meshes = std::to_string(D3DCMP_NOTEQUAL);
    // Type 4 is a triangle list and 5 a strip, and the last number counts triangles: three cards
    // make 6, a strip of 12 indices makes 10. The alpha reference is the tree's value times 255,
    // cut off: 0.25 gives 63, 0.5 gives 127 and 1 gives 255. Each kind's material has its own
    // depth test, which shows that the right one was bound.
    const std::vector<std::string> expected = {
        "DrawPrimitive(4,0,6) z" + cards + " a63",
        "DrawPrimitive(4,18,4) z" + cards + " a255",
        "DrawIndexedPrimitive(4,0,0,12,0,4) z" + meshes + " a63",
        "DrawIndexedPrimitive(4,0,0,12,0,2) z" + meshes + " a255",
        "DrawIndexedPrimitive(5,0,0,8,0,10) z" + std::to_string(D3DCMP_EQUAL) + " a127",
        "DrawIndexedPrimitive(5,0,0,12,0,8) z" + std::to_string(D3DCMP_LESS) + " a127",
    };
    EXPECT_EQ(Draws(), expected);

    // A negative level draws nothing of that kind.
    tree.branchLevel = -1;
    Control::ClearJournal();
    // Selecting still succeeds, because it depends on what the model has. The negative level
    // belongs to the tree and takes effect in DrawInstance.
    ASSERT_TRUE(model.SelectGeometry(SpeedTreeModel::kBranches));
    model.DrawInstance(tree, context);
    EXPECT_TRUE(Draws().empty());
    EXPECT_FALSE(model.SelectGeometry(SpeedTreeModel::kBillboards)) << "billboards are the forests' to draw";
}

TEST_F(SpeedTreeLibraryTest, TheDepthOnlyPassDrawsBranchesAndFrondsOfSolidTreesWithDepthWrite)
{
    SpeedTreeLibrary& library = BuildSample();
    ASSERT_NE(library.GetModel(0), nullptr);
    SpeedTreeModel& model = *library.GetModel(0);
    SpeedTreeInstanceState tree;
    Renderer::RenderContext render;
    auto drawAll = [&](float treeAlpha)
    {
        SpeedTreeDrawContext context{&render, true, treeAlpha};
        Control::ClearJournal();
        driver->BeginScene();
        for (uint32_t kind : SpeedTreeModel::kDrawnKinds)
            if (model.SelectGeometry(kind))
                model.DrawInstance(tree, context);
        driver->EndScene();
        return Draws();
    };
    const std::vector<std::string> solid = drawAll(1.0f);
    ASSERT_EQ(solid.size(), 2u);
    const std::string always = "z" + std::to_string(D3DCMP_ALWAYS);
    // The pass replaces the materials' own depth tests with one that always passes. The strips are
    // those of level 0: 20 branch indices give 18 triangles and 12 frond indices give 10.
    EXPECT_NE(solid[0].find("DrawIndexedPrimitive(5,0,0,12,0,18) " + always), std::string::npos) << solid[0];
    EXPECT_NE(solid[1].find("DrawIndexedPrimitive(5,0,0,8,0,10) " + always), std::string::npos) << solid[1];
    // Depth written by a half transparent tree would hide what should show through it.
    EXPECT_TRUE(drawAll(0.5f).empty()) << "fading trees draw no depth";

    // Back out of the pass, the materials' own semantics draw again.
    SpeedTreeDrawContext context{&render, false, 1.0f};
    Control::ClearJournal();
    ASSERT_TRUE(model.SelectGeometry(SpeedTreeModel::kBranches));
    model.DrawInstance(tree, context);
    // The same model and tree are drawn again without the depth-only setting, and the branches'
    // less-than test has to be back, so the pass may leave nothing behind.
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_NE(Draws()[0].find("z" + std::to_string(D3DCMP_LESS)), std::string::npos);
}

TEST_F(SpeedTreeLibraryTest, AFadingTreeAlphaReachesTheMultiplierAndTheTransparentClass)
{
    AddTree("oak", SpeedTreeFile::Sample());
    SpeedTreeFile bush = SpeedTreeFile::Sample();
    // Without collision objects this model never takes the fade factor. It stays at 1 while the
    // other model follows the factor.
    bush.collisions.clear();
    AddTree("bush", bush);
    SpeedTreeLibrary library(driver.get());
    ASSERT_TRUE(library.AddModel(Wide("oak"), -1.0f, -1.0f));
    ASSERT_TRUE(library.AddModel(Wide("bush"), -1.0f, -1.0f));
    ASSERT_TRUE(library.BuildGeometry());
    SpeedTreeModel& tree = *library.GetModel(0);
    SpeedTreeModel& other = *library.GetModel(1);
    const uint64_t transparent = Graphics::GetMaterialClassMask(Wide("transparent"));
    Graphics::MaterialObjectInstance* branches = tree.GetMaterialInstance(SpeedTreeModel::kBranches);
    // The pointer is fetched once and read after every update below, so the library has to write
    // new values into the same storage.
    const float* multiplier = branches->GetFloatParameter(Wide("g_fAlphaMultiplier"));
    ASSERT_NE(multiplier, nullptr);

    Renderer::YdrinUmbraScene(nullptr).SetFadeFactor(0.05f, true);
    library.UpdateLighting();
    // The multiplier does not follow the factor below 0.12, so 0.05 ends there, while 0.6 passes
    // unchanged.
    EXPECT_FLOAT_EQ(*multiplier, 0.12f);
    EXPECT_FLOAT_EQ(*tree.GetMaterialInstance(SpeedTreeModel::kLeafCards)->GetFloatParameter(Wide("g_fAlphaMultiplier")),
                    0.12f);
    EXPECT_NE(branches->GetClassMask() & transparent, 0u);
    EXPECT_FLOAT_EQ(other.GetAlphaMultiplier(), 1.0f) << "trees without collision objects do not fade";

    Renderer::YdrinUmbraScene(nullptr).SetFadeFactor(0.6f, true);
    // A new fade factor reaches the materials through UpdateLighting; setting it on the scene
    // alone does not change the multiplier.
    library.UpdateLighting();
    EXPECT_FLOAT_EQ(*multiplier, 0.6f);

    Renderer::YdrinUmbraScene(nullptr).SetFadeFactor(1.0f, true);
    library.UpdateLighting();
    EXPECT_FLOAT_EQ(*multiplier, 1.0f);
    // The transparent class is added for fading and has to be taken away again at 1, or the solid
    // tree would still be treated as transparent.
    EXPECT_EQ(branches->GetClassMask() & transparent, 0u);
}

TEST_F(SpeedTreeLibraryTest, LightingFillsTheValuesTheMaterialsReadByReference)
{
    SpeedTreeLibrary& library = BuildSample();
    ASSERT_NE(library.GetModel(0), nullptr);
    SpeedTreeModel& model = *library.GetModel(0);
    // Light from +x, camera looking along +x: the light comes from behind the camera's view.
    const float position[3] = {0, 0, 0};
    const float direction[3] = {1, 0, 0};
    // The camera is set on the kit's class and not on the library, so it has to come before
    // UpdateLighting, which works out the values checked below.
    CSpeedTreeRT::SetCamera(position, direction);
    library.SetLight(Math::Vector4f(1.0f, 0.0f, 0.0f, 1.0f), Math::Vector4f(0.5f, 0.25f, 1.0f, 1.0f));
    library.SetGlobalDiffuse(Math::Vector4f(1.0f, 1.0f, 1.0f, 0.5f));
    Math::Matrix4x4f irradiance[3];
    irradiance[1].SetRow(2, {7.0f, 8.0f, 9.0f, 10.0f});
    library.SetIrradiance(irradiance);
    library.UpdateLighting();

    Graphics::MaterialObjectInstance& fronds = *model.GetMaterialInstance(SpeedTreeModel::kFronds);
    const Math::VectorUA4f* diffuse = fronds.GetVector4fParameter(Wide("g_vLightDiffuse"));
    ASSERT_NE(diffuse, nullptr);
    // The light's colour passes through in x, y and z, but w is not its alpha of 1: with this
    // light and camera it is 0.
    EXPECT_EQ(*diffuse, Math::VectorUA4f(0.5f, 0.25f, 1.0f, 0.0f));
    const Graphics::Vector4fArray* rows = fronds.GetVector4fArrayParameter(Wide("g_mIrradianceParams"));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->Size(), 12);
    // The three matrices are laid out as 3 * 4 = 12 rows, so row 2 of matrix 1 is entry 4 + 2 = 6.
    EXPECT_EQ((*rows)[6], Math::VectorUA4f(7.0f, 8.0f, 9.0f, 10.0f));
    // Fronds: the kit's frond material (ambient x the ambient scale 0.5), diffuse scale = global x
    // its alpha x global light scalar 1 x frond light scalar 0.8.
    const Math::VectorUA4f* ambient = fronds.GetVector4fParameter(Wide("g_vMaterialAmbient"));
    ASSERT_NE(ambient, nullptr);
    EXPECT_FLOAT_EQ(ambient->x, 0.2f);
    const Math::VectorUA4f* scale = fronds.GetVector4fParameter(Wide("g_vDiffuseScale"));
    ASSERT_NE(scale, nullptr);
    // With the global diffuse of 1 and its alpha of 0.5 this is 1 * 0.5 * 1 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(scale->x, 0.4f);
    // The branches' material has no camera angles, and asking for a parameter that is not there
    // gives null. The leaf cards do have them.
    EXPECT_EQ(model.GetMaterialInstance(SpeedTreeModel::kBranches)->GetVector4fParameter(Wide("g_vCameraAngles")), nullptr);
    const Math::VectorUA4f* angles =
        model.GetMaterialInstance(SpeedTreeModel::kLeafCards)->GetVector4fParameter(Wide("g_vCameraAngles"));
    ASSERT_NE(angles, nullptr);
    EXPECT_FLOAT_EQ(angles->x, 0.0f);

    // Drawing copies the instance into the same values.
    SpeedTreeInstanceState tree;
    tree.position = Math::VectorUA4f(1.0f, 2.0f, 3.0f, 1.0f);
    tree.rotation = 1.5f;
    tree.colours[1] = Math::VectorUA4f(0.1f, 0.2f, 0.3f, 1.0f);
    ASSERT_TRUE(model.SelectGeometry(SpeedTreeModel::kFronds));
    model.ApplyInstance(tree);
    // The tree's heading travels in w, in place of the position's own 1.
    EXPECT_EQ(*fronds.GetVector4fParameter(Wide("g_vTreePos")), Math::VectorUA4f(1.0f, 2.0f, 3.0f, 1.5f));
    EXPECT_EQ(*fronds.GetVector4fParameter(Wide("g_vColorMultiplier")), tree.colours[1]);
}

TEST_F(SpeedTreeLibraryTest, TheKitsBlocksComeBackWhenTheLibraryGoes)
{
    AddTree("oak", SpeedTreeFile::Sample());
    // Other blocks may be outstanding already, so the count is compared with this starting value
    // and not with zero.
    const int64_t before = SpeedTreeStandIn::Control::OutstandingAllocations();
    {
        SpeedTreeLibrary library(driver.get());
        library.SetDefaultWind(Math::Vector3f(0.0f, 1.0f, 0.0f), 0.5f);
        // Index 4 is the last of the five winds that new trees are spread over, so the default
        // wind has to reach all the way to the end.
        EXPECT_EQ(library.GetWind(4).GetNumWindMatrices(), 6);
        ASSERT_TRUE(library.AddModel(Wide("oak"), -1.0f, -1.0f));
        ASSERT_TRUE(library.BuildGeometry());
        // Shows that the library really took blocks from the kit; otherwise the equal counts after
        // the scope would prove nothing. The inner scope makes the destructor run before that last
        // check.
        EXPECT_GT(SpeedTreeStandIn::Control::OutstandingAllocations(), before);
    }
    EXPECT_EQ(SpeedTreeStandIn::Control::OutstandingAllocations(), before);
}
}
