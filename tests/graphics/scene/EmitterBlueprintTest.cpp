// The emitter blueprint's own work: age maps finalised and sampled, the node class its flags
// choose, the flipbook's contact sheet, the flags Finalise clears and the normals it gives a mesh
// volume; and the node it makes for an object: its values, its materials in the order its class
// needs, its splats, its flags and what the object learns of it; and that node submitted alone or
// pass by pass.

#include "base/math/SharedRandom.h"
#include "base/math/VectorUA4f.h"
#include "graphics/materials/Material.h"
#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/materials/MaterialTechnique.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeEmitter.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterSprite.h"
#include "graphics/scene/ParticleVertexPool.h"
#include "graphics/scene/ParticleVertexPools.h"
#include "graphics/scene/SpawnVolume.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tests/support/TextOf.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace GraphicsStructures;
using Math::Vector4f;
using B = ObjectNodeEmitterBlueprint;

// Blue is the rest of red, and y is twice x, so a sample that mixes up channels or axes gives a
// wrong number. Sizes are full ones here; PrepareAgeMap halves them.
AgeMapKey Element(float at, float red, float scale)
{
    AgeMapKey key;
    key.percentLifeElapsed = at;
    key.color = Vector4f(red, 0.0f, 1.0f - red, 1.0f);
    key.xScale = scale;
    key.yScale = 2.0f * scale;
    return key;
}

TEST(EmitterAgeMap, FinalisedSpansAndSamplingInsideAtAndBeyondTheEnds)
{
    AgeMap map = {Element(0.0f, 0.0f, 2.0f), Element(0.5f, 1.0f, 4.0f), Element(1.0f, 0.5f, 8.0f)};
    PrepareAgeMap(map);
    // An element keeps the inverse of the span that ends at it, and the first has none before it.
    // For the second that is 1 / (0.5 - 0) = 2.
    EXPECT_EQ(map[0].inverseSpan, 0.0f);
    EXPECT_FLOAT_EQ(map[1].inverseSpan, 2.0f);
    EXPECT_FLOAT_EQ(map[2].inverseSpan, 2.0f);
    EXPECT_FLOAT_EQ(map[1].xScale, 2.0f) << "full sizes become half sizes";

    struct Case
    {
        float t;
        float red;
        float xScale;
    };
    // At 0.25 the blend is (0.25 - 0) x 2 = 0.5, so red is halfway from 0 to 1, and the half sizes
    // 1 and 2 give 1.5. At 0.75 red lies between 1 and 0.5, and the size between 2 and 4.
    const Case cases[] = {
        {0.25f, 0.5f, 1.5f},  // half of each of the first two
        {0.75f, 0.75f, 3.0f},
        {0.5f, 1.0f, 2.0f},   // exactly on an element
        {1.0f, 0.5f, 4.0f},   // the last
        {1.5f, 0.5f, 4.0f},   // held past the end
        {-0.1f, 0.0f, 1.0f},  // held before the start
    };
    for (const Case& c : cases)
    {
        // The scales after the colour multiplier are x's own, y's own and one for both. For the
        // first case x is 1.5 x 3 x 2 = 9.
        const AgeMapSample s = SampleAgeMap(map, c.t, Vector4f(1.0f, 1.0f, 1.0f, 0.5f), 3.0f, 1.0f, 2.0f);
        EXPECT_NEAR(s.color.x, c.red, 1e-6f) << c.t;
        EXPECT_NEAR(s.color.w, 0.5f, 1e-6f) << "times the multiplier";
        EXPECT_NEAR(s.xScale, c.xScale * 3.0f * 2.0f, 1e-5f) << c.t;
        // The first 2 is Element's ratio of y to x, the second the common scale; y's own scale is
        // 1, so x's 3 must not reach it.
        EXPECT_NEAR(s.yScale, c.xScale * 2.0f * 2.0f, 1e-5f) << c.t;
    }
}

TEST(EmitterAgeMap, OneElementEmptyAndNonIncreasingMapsGiveNoNaN)
{
    // With a single element there is no span to blend over, so its values hold for times before,
    // at and after it.
    AgeMap one = {Element(0.3f, 0.25f, 1.0f)};
    PrepareAgeMap(one);
    for (const float t : {-1.0f, 0.0f, 0.3f, 0.9f, 2.0f})
        EXPECT_FLOAT_EQ(SampleAgeMap(one, t, Vector4f(1, 1, 1, 1), 1.0f, 1.0f, 1.0f).color.x, 0.25f);

    // An empty map answers with zeros instead of reading a first element.
    const AgeMapSample empty = SampleAgeMap(AgeMap{}, 0.5f, Vector4f(1, 1, 1, 1), 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(empty.color.x, 0.0f);
    EXPECT_EQ(empty.xScale, 0.0f);
    // The colour alone answers the same, whatever the multiplier.
    const Vector4f colour = SampleAgeMap(AgeMap{}, 0.5f, Vector4f(0.5f, 1, 1, 1));
    EXPECT_EQ(colour.x, 0.0f);
    EXPECT_EQ(colour.w, 0.0f);

    // Equal and decreasing fractions have no finite inverse span.
    AgeMap bad = {Element(0.0f, 0.0f, 1.0f), Element(0.5f, 1.0f, 1.0f), Element(0.5f, 0.0f, 1.0f),
                  Element(0.2f, 1.0f, 1.0f), Element(1.0f, 0.5f, 1.0f)};
    PrepareAgeMap(bad);
    // The spans into these elements are 0.5 - 0.5 = 0 and 0.2 - 0.5 = -0.3. Both get an inverse of
    // 0, so that no infinity or negative blend reaches a sample.
    EXPECT_EQ(bad[2].inverseSpan, 0.0f);
    EXPECT_EQ(bad[3].inverseSpan, 0.0f);
    // The sweep crosses the repeated and the backward element and runs past both ends. Colours
    // must also stay between 0 and 1, as a blend outside its two elements would leave that range.
    for (float t = -0.5f; t <= 1.5f; t += 0.05f)
    {
        const AgeMapSample s = SampleAgeMap(bad, t, Vector4f(1, 1, 1, 1), 1.0f, 1.0f, 1.0f);
        ASSERT_FALSE(std::isnan(s.color.x) || std::isnan(s.color.z) || std::isnan(s.xScale)) << t;
        ASSERT_GE(s.color.x, 0.0f);
        ASSERT_LE(s.color.x, 1.0f);
    }
}

TEST(EmitterBlueprintNodeClass, ChosenByPhysicsMeshParticlesAndLinking)
{
    // Linking changes the class but not the type: plain and linked sprites are both 6, their
    // physics forms both 7.
    struct Case
    {
        uint8_t flags;
        B::NodeClass nodeClass;
        uint32_t nodeType;
        bool made;
    };
    const Case cases[] = {
        {0, B::NodeClass::kSprites, 6, true},
        {B::kLinkParticlesTogether, B::NodeClass::kLinkedSprites, 6, true},
        {B::kPhysicsEmitter, B::NodeClass::kPhysicsSprites, 7, true},
        {B::kPhysicsEmitter | B::kLinkParticlesTogether, B::NodeClass::kLinkedPhysicsSprites, 7, true},
    };
    for (const Case& c : cases)
    {
        B blueprint;
        blueprint.flags[0] = c.flags;
        EXPECT_EQ(blueprint.GetNodeClass(), c.nodeClass) << int(c.flags);
        EXPECT_EQ(blueprint.GetNodeType(), c.nodeType) << int(c.flags);
        // The size agrees with what is made.
        int32_t counter = 0;
        // A node can be made without an object or any of the other pointers, which later tests
        // rely on to get a node by itself.
        const std::unique_ptr<GraphicsStructures::ObjectNode> node =
            blueprint.CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(node != nullptr, c.made) << int(c.flags);
        EXPECT_EQ(blueprint.GetTreeNodeSize(nullptr) != 0u, c.made) << int(c.flags);
        if (node)
            EXPECT_EQ(node->GetKind(), c.nodeType);
    }
}

TEST(EmitterBlueprintFlipbook, ContactSheetSetOnlyForAFlipbookWithRowsAndColumnsAtLeastOne)
{
    struct Case
    {
        uint8_t type;
        uint8_t rows;
        uint8_t columns;
        bool set;
        Vector4f parameters;
    };
    // The parameter is columns, rows, their product and 0, so 4 rows by 8 columns give (8, 4, 32,
    // 0). Types 1 and 2 both set it, type 0 leaves the instance alone, and a count of 0 is taken
    // as 1.
    const Case cases[] = {
        {1, 4, 8, true, {8.0f, 4.0f, 32.0f, 0.0f}},
        {2, 3, 1, true, {1.0f, 3.0f, 3.0f, 0.0f}},
        {0, 4, 8, false, {}},
        {1, 0, 5, true, {5.0f, 1.0f, 5.0f, 0.0f}},  // rows missing from the file
        {1, 0, 0, true, {1.0f, 1.0f, 1.0f, 0.0f}},
    };
    const YDBase::YDString name(u"mml_vContactSheetParams");
    for (const Case& c : cases)
    {
        FlipbookSettings flipbook;
        flipbook.flipbookType = c.type;
        flipbook.flipbookRows = c.rows;
        flipbook.flipbookColumns = c.columns;
        // The instance has no material object behind it; the parameter is kept on the instance
        // itself.
        Graphics::MaterialObjectInstance instance{Graphics::MaterialObjectPointer()};
        EXPECT_EQ(flipbook.ApplyTo(&instance), c.set);
        const Math::VectorUA4f* value = instance.GetVector4fParameter(name);
        ASSERT_EQ(value != nullptr, c.set) << int(c.type);
        if (value)
            EXPECT_EQ(*value, Math::VectorUA4f(c.parameters));
    }
    FlipbookSettings sheet;
    sheet.flipbookType = 1;
    // The sheet would be set for this type, so only the null instance makes the answer false.
    EXPECT_FALSE(sheet.ApplyTo(nullptr));
}

TEST(EmitterBlueprintFinalise, ClearsContradictingFlagsAndPreparesBothAgeMaps)
{
    B blueprint;
    // Each flag needs something else to mean anything: the first an inheritance, the second a
    // target name. Neither is given here, so Finalise drops both.
    blueprint.flags[1] = B::kInheritVelocityInsteadOfPosition | B::kSpawnDirectionTracksTarget;
    blueprint.ageMap = {Element(0.0f, 0.0f, 2.0f), Element(0.25f, 1.0f, 2.0f)};
    blueprint.splat.ageMap = {Element(0.0f, 0.0f, 2.0f), Element(0.5f, 1.0f, 2.0f)};
    blueprint.Finalise();
    EXPECT_EQ(blueprint.flags[1], 0) << "no inheritance and no target";
    // 1 / (0.25 - 0) = 4.
    EXPECT_FLOAT_EQ(blueprint.ageMap[1].inverseSpan, 4.0f);
    EXPECT_FLOAT_EQ(blueprint.splat.ageMap[1].xScale, 2.0f) << "no splat: its map is left as read";

    // The same two flags with what they need beside them: Finalise must leave all three bits as
    // they are.
    B kept;
    kept.particleInheritance = kInheritFromParent;
    kept.flags[1] = B::kInheritVelocityInsteadOfPosition | B::kSpawnDirectionTracksTarget | B::kHasTargetName;
    // A width above 0 is enough to count as a splat, so this time its age map is prepared and the
    // size of 2 is halved to 1.
    kept.splat.width = 1.0f;
    kept.splat.ageMap = {Element(0.0f, 0.0f, 2.0f)};
    kept.Finalise();
    EXPECT_EQ(kept.flags[1], B::kInheritVelocityInsteadOfPosition | B::kSpawnDirectionTracksTarget | B::kHasTargetName);
    EXPECT_FLOAT_EQ(kept.splat.ageMap[0].xScale, 1.0f);
}

// Two triangles folded along their shared edge (0, 1): one in the z = 0 plane, one in x = 0.
std::unique_ptr<SpawnVolumeMesh> FoldedMesh()
{
    auto mesh = std::make_unique<SpawnVolumeMesh>();
    mesh->positions = {Vector4f(0, 0, 0, 1), Vector4f(0, 1, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(0, 0, 1, 1)};
    // The two triangles run along the shared edge in opposite directions, 0 to 1 and 1 to 0, so
    // their normals lie on the same side of the fold and add up instead of working against each
    // other.
    mesh->triangles = {{0, 1, 2}, {0, 3, 1}};
    return mesh;
}

TEST(EmitterBlueprintFinalise, MeshVolumeNormalsOverASharedEdge)
{
    B blueprint;
    // The blueprint takes the mesh over and finalises it with its own Finalise; the result is read
    // back through GetSpawnVolume.
    blueprint.SetSpawnVolume(FoldedMesh());
    blueprint.Finalise();
    const auto& mesh = static_cast<const SpawnVolumeMesh&>(*blueprint.GetSpawnVolume());
    ASSERT_EQ(mesh.normals.size(), 4u);
    // Face normals (P[c] - P[b]) x (P[a] - P[b]): (0, 0, -1) and (-1, 0, 0); the shared edge's
    // vertices take their normalised sum.
    const float h = 0.70710678f;
    // The sum for vertices 0 and 1 is (-1, 0, -1), of length 1.41421, which gives -0.70710678 for
    // x and z. Vertices 2 and 3 belong to one triangle each and keep its normal.
    const Vector4f expected[] = {{-h, 0, -h, 0}, {-h, 0, -h, 0}, {0, 0, -1, 0}, {-1, 0, 0, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(mesh.normals[i].x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(mesh.normals[i].z, expected[i].z, 1e-6f) << i;
        EXPECT_EQ(mesh.normals[i].w, 0.0f);
    }
}

TEST(EmitterBlueprintFinalise, MeshVolumeWithoutTrianglesOrWithAnInvalidOne)
{
    SpawnVolumeMesh bare;
    bare.positions = {Vector4f(0, 0, 0, 1), Vector4f(1, 0, 0, 1)};
    bare.Finalise();
    EXPECT_TRUE(bare.normals.empty()) << "positions but no triangles: no normals";

    // A triangle naming a vertex past the positions is dropped; the others still sample.
    auto mesh = FoldedMesh();
    // Put between the two good triangles, so that dropping it must also move the last one down to
    // index 1. Index 9 is past the four positions.
    mesh->triangles.insert(mesh->triangles.begin() + 1, {0, 1, 9});
    mesh->Finalise();
    ASSERT_EQ(mesh->triangles.size(), 2u);
    EXPECT_EQ(mesh->triangles[1], (std::array<uint16_t, 3>{0, 3, 1}));
    // An unused vertex gets (1, 0, 0).
    auto lonely = FoldedMesh();
    // No triangle names vertex 4, so its sum of normals is zero and cannot be normalised; it takes
    // a fixed direction instead.
    lonely->positions.push_back(Vector4f(5, 5, 5, 1));
    lonely->Finalise();
    EXPECT_EQ(lonely->normals[4].x, 1.0f);

    // A fixed seed makes the 200 samples the same in every run.
    SeedRandom(0);
    Vector4f p;
    Vector4f n;
    bool offOrigin = false;
    for (int i = 0; i < 200; ++i)
    {
        mesh->Sample(p, n, false, false, true);
        ASSERT_GE(p.x, 0.0f);
        ASSERT_GE(p.z, 0.0f);
        // One face has z = 0 and the other x = 0, so a point with both above 0 would lie off the
        // mesh.
        ASSERT_EQ(p.x > 0.0f && p.z > 0.0f, false) << "on one of the two faces";
        // Points away from y = 0 show that the area of the triangles is reached, not just a single
        // fallback point.
        offOrigin = offOrigin || p.y > 0.0f;
    }
    EXPECT_TRUE(offOrigin) << "the mesh is no longer sampled as one without triangles";
}
}

// ---- The node steps of an object being built

namespace EmitterBlueprintNodeSteps
{
using MaterialTest::Wide;

// Writes the material files the node tests load and builds the blueprint they start from; each
// test then changes only the values it is about.
class EmitterBlueprintCreateNode : public MaterialTest::MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        const std::string library = Fixtures::NarrowMaterialName(Globals::PreloadedMaterialLibraries[0]);
        std::vector<Fixtures::MaterialObjectFile> objects = {
            {"sparks", library, {}}, {"splat", library, {}}, {"default_alpha", library, {}},
            // Neither its library nor the fallback library exists: the object has no material.
            {"broken", "NoSuchLibrary.mat", {}},
            // A lit surface whose shader reads a tangent frame.
            {"lit", "Lit.mat", {}}};
        const std::string fallbackLibrary = Fixtures::NarrowMaterialName(Globals::FallbackMaterialLibrary) + ".xml";
        // The set comes with the fallback library, which is left unwritten here. With it in place
        // the broken object would find a material after all, and the cases that replace its
        // instance would not be reached.
        for (const Fixtures::MaterialSetFile& file : SceneTest::SetWithObjects(objects))
            if (file.name != fallbackLibrary)
                WriteFile(file.name, file.bytes);
        using namespace Fixtures::MaterialLibraryXml;
        // The pass asks for a TANGENT stream beside POSITION; that requirement is what later moves
        // a sprite node to the tangent layout.
        WriteFile("Lit.mat.xml",
                  Library("Lit.mat", {SimpleSemantic("Default", "opaque",
                                                     Pass("Set.vsh", "Set.psh", "Opaque.sta",
                                                          {Element("RequiredStreamData", {{"Name", "POSITION"}}),
                                                           Element("RequiredStreamData", {{"Name", "TANGENT"}})}))})
                      .Document());
    }

    // An emitter with a flipbook of 4 rows by 8 columns and a splat with one of 2 by 3.
    static std::unique_ptr<B> Blueprint(bool physics, const char16_t* material)
    {
        auto blueprint = std::make_unique<B>(YDBase::YDString(u"sparks"));
        blueprint->flags[0] = physics ? B::kPhysicsEmitter : 0;
        blueprint->materialObject = material;
        blueprint->flipbook.flipbookType = 1;
        blueprint->flipbook.flipbookRows = 4;
        blueprint->flipbook.flipbookColumns = 8;
        // Values for both kinds of node are set whichever is asked for, so a test can see which of
        // them the node takes and which stay 0.
        blueprint->movementSpreadX = 0.5f;
        blueprint->acceleration = -1.0f;
        blueprint->bounciness = 0.25f;
        blueprint->friction = 0.75f;
        // Finalise prepares the splat's age map only for a width above 0, and the splat tests need
        // the grid of 3 by 3 samples.
        blueprint->splat.width = 1.0f;
        blueprint->splat.height = 1.0f;
        blueprint->splat.numSamplesW = 3;
        blueprint->splat.numSamplesH = 3;
        blueprint->splat.materialObject = u"splat.mao";
        blueprint->splat.flipbook.flipbookType = 1;
        blueprint->splat.flipbook.flipbookRows = 2;
        blueprint->splat.flipbook.flipbookColumns = 3;
        // Runs on the values above. Tests that change the life, flags or age map afterwards set
        // the finished values directly and do not finalise again.
        blueprint->Finalise();
        return blueprint;
    }

    static const Math::VectorUA4f* ContactSheet(const Graphics::MaterialObjectInstance* instance)
    {
        // A missing instance and an instance without the parameter both answer null.
        return instance ? instance->GetVector4fParameter(Wide("mml_vContactSheetParams")) : nullptr;
    }
};

TEST_F(EmitterBlueprintCreateNode, PhysicsAndPlainNodesGetTheirValuesMaterialsAndSplatsInTheirOrder)
{
    struct Case
    {
        bool physics;
        const char16_t* material;
        // The instance the node ends with: one whose material object has no material is replaced
        // by the plain alpha one only where the render data is made after the material.
        const char16_t* kept;
    };
    // Plain sprites with a broken material end on the alpha object, physics sprites keep the
    // fallback object, and an empty name gives no instance at all.
    const Case cases[] = {
        {false, u"sparks.mao", u"sparks.mao"},
        {true, u"sparks.mao", u"sparks.mao"},
        {false, u"broken.mao", u"default_alpha.mao"},
        // An object that cannot be had is stood in for by the fallback object, kept as it is.
        {true, u"broken.mao", Globals::FallbackMaterialObject},
        {false, u"", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << (c.physics ? "physics " : "plain ") << QmTest::Narrow(YDBase::YDString(c.material)));
        const std::unique_ptr<B> blueprint = Blueprint(c.physics, c.material);
        // Declared before the node so that it outlives it: locals are destroyed in reverse order,
        // and the node points to its owner.
        Object object(u"fountain", 0, 0, 0, true);
        int32_t counter = 0;
        std::unique_ptr<ObjectNode> made = blueprint->CreateNode(counter, &object, nullptr, nullptr, nullptr);
        // Borrowed from made, which stays the owner.
        auto* node = dynamic_cast<ObjectNodeEmitter*>(made.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetKind(), c.physics ? 7u : 6u);

        const EmitterParameters& p = node->GetParameters();
        // A plain node takes the spread and acceleration, a physics node the bounciness and
        // friction; the other pair stays 0 although the blueprint has values for both.
        EXPECT_EQ(p.movementSpreadX, c.physics ? 0.0f : 0.5f);
        EXPECT_EQ(p.acceleration, c.physics ? 0.0f : -1.0f);
        EXPECT_EQ(p.bounciness, c.physics ? 0.25f : 0.0f);
        EXPECT_EQ(p.friction, c.physics ? 0.75f : 0.0f);

        Graphics::MaterialObjectInstance* instance = node->GetMaterialInstance();
        ASSERT_EQ(instance != nullptr, c.kept != nullptr);
        if (instance)
        {
            EXPECT_TRUE(instance->GetMaterialObjectName().EqualsNoCase(c.kept))
                << QmTest::Narrow(instance->GetMaterialObjectName());
            // The contact sheet was set on the instance made for the blueprint's material object.
            const Math::VectorUA4f* sheet = ContactSheet(instance);
            // The alpha instance came in after the sheet was set, and the sheet is not carried
            // over to it. The fallback object's instance is the one the sheet was set on, so it
            // has it.
            ASSERT_EQ(sheet != nullptr, !instance->GetMaterialObjectName().EqualsNoCase(u"default_alpha.mao"));
            if (sheet)
                EXPECT_EQ(*sheet, Math::VectorUA4f(Vector4f(8.0f, 4.0f, 32.0f, 0.0f)));
        }

        // Only physics particles lay splats, with the splat's own material and contact sheet.
        SplatSystem* splats = node->GetSplatSystem();
        // The blueprint describes a splat in both cases, so a null here comes from the kind of
        // node alone.
        ASSERT_EQ(splats != nullptr, c.physics);
        if (splats)
        {
            ASSERT_NE(splats->material, nullptr);
            EXPECT_TRUE(splats->material->GetMaterialObjectName().EqualsNoCase(u"splat.mao"));
            const Math::VectorUA4f* sheet = ContactSheet(splats->material.get());
            ASSERT_NE(sheet, nullptr);
            // Two rows by three columns give (3, 2, 6, 0). The emitter's own 4 by 8 sheet must not
            // turn up here.
            EXPECT_EQ(*sheet, Math::VectorUA4f(Vector4f(3.0f, 2.0f, 6.0f, 0.0f)));
        }

        // CreateNode itself has entered the node in the object's lists, while the test still holds
        // the node.
        EXPECT_TRUE(object.GetEmitterNodes().Contains(made.get()));
        EXPECT_TRUE(object.GetRenderList()->Contains(node));
        EXPECT_EQ(node->GetOwner(), &object);
    }
}

TEST_F(EmitterBlueprintCreateNode, DistortionAndAttachmentsAreTheObjectsAndTheNodesToKnow)
{
    // Declared outside the loop, so each object is linked to the same parent.
    Object parent(u"torch_bearer", 0, 0, 0, true);
    for (const bool attached : {false, true})
    {
        SCOPED_TRACE(attached ? "spawns on attachments" : "no attachments");
        const std::unique_ptr<B> blueprint = Blueprint(false, u"sparks.mao");
        // Switched together with the attachments, so one pass of the loop covers both settings on
        // and the other both off.
        blueprint->ignoreDistortion = attached;
        if (attached)
            blueprint->attachments.push_back({1, true, false, YDBase::YDString()});
        Object object(u"flames", 0, 0, 0, true);
        int32_t counter = 0;
        std::unique_ptr<ObjectNode> made = blueprint->CreateNode(counter, &object, nullptr, nullptr, nullptr);
        auto* node = dynamic_cast<ObjectNodeEmitter*>(made.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ((node->GetRenderFlags() & ObjectNodeEmitter::kFlagIgnoreDistortion) != 0, attached);
        EXPECT_EQ(node->GetCachedProgramVersion(), -1);
        // A parent without a simulation yet: an object whose emitters spawn on shapes asks again
        // later (1); one whose emitters do not is done with (2).
        object.SetRootNode(std::move(made));
        object.AddEmitterNode(node);
        EXPECT_EQ(parent.LinkObject(&object), attached ? 1 : 2);
    }
}

// The sprite node as the renderer submits it: once by itself, or in each pass of a list.
class SpriteEmitterSubmission : public EmitterBlueprintCreateNode
{
protected:
    // The material fixture is set up before the vertex pools are made, and TearDown destroys the
    // pools before it takes the fixture down.
    void SetUp() override
    {
        EmitterBlueprintCreateNode::SetUp();
        CreateParticleVertexPools();
    }
    void TearDown() override
    {
        DestroyParticleVertexPools();
        EmitterBlueprintCreateNode::TearDown();
    }
    // Counts since the last ClearLog, so a test clears the log just before the drawing it
    // measures.
    size_t Draws() { return driver.Log("DrawDriverBatch").size(); }
};

TEST_F(SpriteEmitterSubmission, EveryPassDrawsThisMappingsQuadsAndNoneDrawsAnEarlierOnes)
{
    const std::unique_ptr<B> blueprint = Blueprint(false, u"sparks.mao");
    // Set after Finalise: no flipbook, a life long enough that the particle stays alive, and one
    // age map element, so colour and size do not change with age.
    blueprint->flipbook.flipbookType = 0;
    blueprint->life = 10.0f;
    blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 1.0f}};
    int32_t counter = 0;
    std::unique_ptr<ObjectNode> made = blueprint->CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
    auto* node = dynamic_cast<ObjectNodeEmitterSprites*>(made.get());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetBatch(), nullptr);
    const EmitterStepContext context;
    // One particle at rest at the origin is enough to give the node something to draw.
    node->SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
    // The sparks material reads no tangents, so this node writes to the compact pool.
    ParticleVertexPool* pool = GetCompactParticlePool();
    ASSERT_NE(pool, nullptr);
    Renderer::RenderContext render;

    Graphics::MaterialSemantic* semantic = node->GetMaterialInstance()->GetCurrentSemantic();
    Graphics::MaterialTechnique* technique = semantic ? semantic->GetActiveTechnique() : nullptr;
    Graphics::MaterialPass* pass = technique ? technique->GetPass(0) : nullptr;
    ASSERT_NE(pass, nullptr);

    // Vertices can only be written while the pool is mapped, so WriteVertices stands between
    // BeginFrame and EndFrame, and drawing comes after both.
    ASSERT_NE(pool->BeginFrame(), nullptr);
    node->WriteVertices();
    pool->EndFrame();
    driver.ClearLog();
    node->RenderPass(render, pass, 0);
    // The number of draws in a pass is measured rather than fixed; the checks that follow need
    // only its multiples.
    const size_t onePass = Draws();
    ASSERT_GT(onePass, 0u);
    node->RenderPass(render, pass, 0);
    EXPECT_EQ(Draws(), 2 * onePass) << "a second pass draws the same quads";
    // Render still draws after two passes: drawing in passes does not use up the node's one
    // submission by itself.
    node->Render(render);
    const size_t submitted = Draws();
    EXPECT_GT(submitted, 2 * onePass);
    node->Render(render);
    EXPECT_EQ(Draws(), submitted) << "by itself the node draws its quads once";

    // The next mapping holds what others wrote: a node that wrote nothing into it draws nothing.
    ASSERT_NE(pool->BeginFrame(), nullptr);
    pool->EndFrame();
    driver.ClearLog();
    node->RenderPass(render, pass, 0);
    node->Render(render);
    EXPECT_EQ(Draws(), 0u);
    pool->Reset();
}

TEST_F(SpriteEmitterSubmission, LaidSplatsDrawTheirLiveBlocksFromTheFramesMapping)
{
    const std::unique_ptr<B> blueprint = Blueprint(true, u"sparks.mao");
    blueprint->splat.lifespan = 10.0f;
    // Cleared before the node is made, because its batch is created during CreateNode and is
    // looked for below.
    driver.ClearLog();
    int32_t counter = 0;
    std::unique_ptr<ObjectNode> made = blueprint->CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
    auto* node = dynamic_cast<ObjectNodeEmitterPhysicsSprites*>(made.get());
    ASSERT_NE(node, nullptr);
    SplatSystem* splats = node->GetSplatSystem();
    ASSERT_NE(splats, nullptr);
    ASSERT_NE(splats->geometry, nullptr);
    // Five 3 x 3 grids: two triangles in each of four cells.
    EXPECT_EQ(driver.Log("CreateIndexedBatch(0, 120, 45)").size(), 1u);
    Renderer::RenderContext render;
    // One whole frame in the order it needs: lock, write, unlock, draw. The log is cleared just
    // before Render, so what comes back is that frame's draws alone.
    const auto frame = [&] {
        node->LockSplatPool();
        node->WriteVertices();
        node->UnlockSplatPool();
        driver.ClearLog();
        node->Render(render);
        return driver.Log("DrawDriverBatch");
    };
    EXPECT_TRUE(frame().empty()) << "no splat, no draw";

    node->SpawnSplat(Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
    // One block is 4 x 2 x 3 = 24 indices over 9 vertices; the first splat takes block 0, so both
    // offsets are 0.
    EXPECT_EQ(frame(), std::vector<std::string>{"DrawDriverBatch(indexed, kind 0, 24 elements at 4294967295, base 0, min 0, "
                                                "9 vertices, first index 0)"});
    // Points into the test driver's copy of the vertex buffer. It is read again after the next
    // frame and must not be used once the node is gone.
    const auto* drawn = reinterpret_cast<const SplatVertex*>(driver.StreamBytes(splats->pool.GetVertexBuffer()));
    ASSERT_NE(drawn, nullptr);
    // Vertex 4 is row 1, column 1 of the 3 by 3 grid: 1 x 3 + 1.
    EXPECT_FLOAT_EQ(drawn[4].position[0], 1.0f) << "the middle of the grid lies on the spawn point";
    EXPECT_FLOAT_EQ(drawn[4].position[2], 3.0f) << "no ground: the spawn point's height";

    // With the first gone, only the second's block draws.
    node->SpawnSplat(Vector4f(5.0f, 2.0f, 3.0f, 1.0f));
    node->RemoveSplat(0);
    // The second splat stays in block 1 after the first is removed: its vertices start at 1 x 9
    // and its indices at 1 x 24. Live blocks are not moved together.
    EXPECT_EQ(frame(), std::vector<std::string>{"DrawDriverBatch(indexed, kind 0, 24 elements at 4294967295, base 0, min 9, "
                                                "9 vertices, first index 24)"});
    EXPECT_FLOAT_EQ(drawn[9 + 4].position[0], 5.0f);
    EXPECT_EQ(driver.OpenLockCount(), 0);
    // Destroys the splat system with the node, so splats and drawn are dead from here on. The log
    // was last cleared in the frame above, so it holds just the streams destroyed since.
    made.reset();
    EXPECT_EQ(driver.Log("DestroyStream()").size(), 2u) << "the splat pool's buffers go with the node";
}

TEST_F(SpriteEmitterSubmission, AMaterialThatReadsATangentFrameGetsTheTangentPoolsVertices)
{
    // Layout 1 stands for the tangent pool and 0 for the compact one.
    struct Case
    {
        const char16_t* material;
        bool linked;
        uint32_t layout;
    };
    // A ribbon's writer knows only the compact layout, whatever its material reads.
    const Case cases[] = {{u"lit.mao", false, 1}, {u"sparks.mao", false, 0}, {u"lit.mao", true, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << QmTest::Narrow(YDBase::YDString(c.material)) << (c.linked ? " ribbon" : ""));
        const std::unique_ptr<B> blueprint = Blueprint(false, c.material);
        blueprint->flags[0] = c.linked ? B::kLinkParticlesTogether : 0;
        blueprint->flipbook.flipbookType = 0;
        blueprint->life = 10.0f;
        blueprint->ageMap = {{0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 1.0f}};
        int32_t counter = 0;
        std::unique_ptr<ObjectNode> made = blueprint->CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
        auto* node = dynamic_cast<ObjectNodeEmitterSprites*>(made.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetVertexLayout(), c.layout);
        const EmitterStepContext context;
        node->SpawnParticle(Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        // A second particle one unit along x, because a ribbon needs two points to have any length
        // to draw.
        node->SpawnParticle(Vector4f(1.0f, 0.0f, 0.0f, 1.0f), Vector4f(0.0f, 0.0f, 0.0f, 0.0f), context, false);
        // Both pools are mapped together, since the node picks the one to write to by its layout.
        LockParticleVertexPools();
        node->WriteVertices();
        UnlockParticleVertexPools();
        ParticleVertexPool* written = c.layout == 1 ? GetTangentParticlePool() : GetCompactParticlePool();
        ParticleVertexPool* other = c.layout == 1 ? GetCompactParticlePool() : GetTangentParticlePool();
        EXPECT_GT(written->GetUsed(), 0u);
        // The vertices must go to one pool only; a count here would mean the layout and the writer
        // disagree.
        EXPECT_EQ(other->GetUsed(), 0u);
        // Empties both pools, so the next case's counts start from 0 and its check on the other
        // pool holds.
        ClearParticleVertexPools();
    }
}
}
