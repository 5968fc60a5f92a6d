// Emitters read from model files: the "nemt" fields with their defaults, the spawn volume kinds,
// and age maps whose declared count is above or below the elements they list.

#include "graphics/models/ModelHierarchyBuilderGFF.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeEmitterBlueprint.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace GraphicsStructures;
using Fixtures::ModelFile;
using Fixtures::ModelFileEmitter;
using Fixtures::ModelFileNode;

namespace
{
using B = ObjectNodeEmitterBlueprint;

// The blueprint of the file's emitter; the model is kept alive by `model`.
const B* ReadEmitter(const ModelFileEmitter& emitter, std::shared_ptr<ObjectBlueprint>& model)
{
    // The emitter is written as a one-node model and read back, so each test sees what the reader
    // makes of the file's fields rather than the values it set.
    const std::vector<uint8_t> bytes = Fixtures::WriteModelFile(Fixtures::EmitterOnlyModel("fx", emitter));
    ModelHierarchyBuilderGFF builder(nullptr);
    EXPECT_TRUE(builder.ReadFromMemory(bytes.data(), bytes.size()));
    // The returned pointer points into this blueprint. It is valid until `model` is assigned again
    // or goes out of scope.
    model = builder.GetBlueprint();
    // Null comes back unless the root has exactly one child, so the callers assert on the pointer
    // before they use it.
    if (!model || !model->rootNode || model->rootNode->children.size() != 1)
        return nullptr;
    return model->rootNode->children[0]->AsEmitterBlueprint();
}

TEST(EmitterBlueprintGFF, FieldsRadiansFlagsAndWhatMissingFieldsGive)
{
    ModelFileEmitter file;
    file.materialObject = "Sparks";
    file.birthrate = -3.0f;  // kept as read: the emitter guards its counts
    file.life = 2.0f;
    file.spawnSpreadDegrees[0] = 90.0f;
    file.spawnSpreadDegrees[1] = 45.0f;
    // These two switches each need a partner field, a kind of inheritance and a target name. The
    // first read leaves both out and the second adds them.
    file.inheritVelocity = 1;
    file.spawnDirectionTracksTarget = 1;
    file.flipbookType = 1;
    file.flipbookColumns = 4;
    std::shared_ptr<ObjectBlueprint> model;
    const B* e = ReadEmitter(file, model);
    ASSERT_NE(e, nullptr);
    // The node's name is lower-cased, while the material object keeps the case of the file.
    EXPECT_EQ(e->GetName(), YDBase::YDString(u"sparks"));
    EXPECT_EQ(e->GetMaterialObject(), YDBase::YDString(u"Sparks"));
    EXPECT_EQ(e->birthrate, -3.0f);
    EXPECT_EQ(e->life, 2.0f);
    // The expected values use the reader's own factor. It is slightly smaller than pi / 180: at 90
    // degrees the difference is about ten float steps, more than the four EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(e->spawnSpreadX, 90.0f * 0.017453279346227646f);
    EXPECT_FLOAT_EQ(e->spawnSpreadY, 45.0f * 0.017453279346227646f);
    // Without inheritance or a target, Finalise clears what depends on them.
    EXPECT_EQ(e->flags[1], 0);
    // Missing fields: the reader's defaults, not the constructed ones where they differ.
    EXPECT_EQ(e->emitterType, 0);
    EXPECT_EQ(e->targetRadius, 0.0f);
    EXPECT_EQ(e->uvDistributionSize, 1u);
    EXPECT_EQ(e->ageMapColorMultiplier.w, 1.0f);
    EXPECT_EQ(e->ageMapScaleXMultiplier, 1.0f);
    EXPECT_EQ(e->meshParticleUpAxis.z, 0.0f);
    EXPECT_EQ(e->GetSpawnVolume(), nullptr);
    EXPECT_EQ(e->GetMeshParticleModel(), nullptr);
    // The rows were left out: the sheet counts them as one.
    EXPECT_EQ(e->flipbook.flipbookRows, 0);
    const Math::Vector4f sheet = e->flipbook.ContactSheetParameters();
    EXPECT_EQ(sheet.x, 4.0f);
    EXPECT_EQ(sheet.y, 1.0f);
    EXPECT_EQ(sheet.z, 4.0f);

    // The same description is extended, so everything set above stays. Only the added fields can
    // account for the different flags and node class.
    file.particleInheritance = 2;
    file.targetName = "target";
    file.physicsEmitter = 1;
    file.linkParticles = 1;
    // Assigning `model` releases the first blueprint and with it the old emitter, so `e` is
    // replaced in the same statement.
    e = ReadEmitter(file, model);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags[1], B::kInheritVelocityInsteadOfPosition | B::kSpawnDirectionTracksTarget | B::kHasTargetName);
    EXPECT_EQ(e->GetNodeClass(), B::NodeClass::kLinkedPhysicsSprites);
}

TEST(EmitterBlueprintGFF, SpawnVolumeKindsByType)
{
    struct Case
    {
        uint8_t type;
        const char* kind;
    };
    // Types 1 to 3 have a shape of their own. Type 0, type 4 and the unlisted 7 all end as a mesh
    // volume, so an unexpected type still gives the emitter a volume.
    const Case cases[] = {{1, "sphere"}, {2, "cylinder"}, {3, "box"}, {0, "mesh"}, {4, "mesh"}, {7, "mesh"}};
    for (const Case& c : cases)
    {
        ModelFileEmitter file;
        // Every case gets both a radius and a corner, whatever its type; the checks at the end of
        // the loop look at the fields that its shape uses.
        Fixtures::ModelFileSpawnVolume volume;
        volume.type = c.type;
        volume.radius = 2.0f;
        volume.maxCorner = {1.0f, 2.0f, 3.0f};
        file.volume = volume;
        std::shared_ptr<ObjectBlueprint> model;
        const B* e = ReadEmitter(file, model);
        ASSERT_NE(e, nullptr);
        const SpawnVolume* v = e->GetSpawnVolume();
        ASSERT_NE(v, nullptr) << c.kind;
        EXPECT_TRUE(e->flags[1] & B::kUseVolumeNormalsForDirection) << "true when the file has none";
        // The kind is found from the object's dynamic type, not from a stored number. A shape that
        // is none of the four gives "?" and fails the comparison.
        const std::string kind = dynamic_cast<const SpawnVolumeSphere*>(v)     ? "sphere"
                                 : dynamic_cast<const SpawnVolumeCylinder*>(v) ? "cylinder"
                                 : dynamic_cast<const SpawnVolumeBox*>(v)      ? "box"
                                 : v->IsMeshVolume()                           ? "mesh"
                                                                               : "?";
        EXPECT_EQ(kind, c.kind) << int(c.type);
        if (const auto* cylinder = dynamic_cast<const SpawnVolumeCylinder*>(v))
        {
            EXPECT_EQ(cylinder->radius, 2.0f);
            EXPECT_EQ(cylinder->axis.LengthSquared(), 0.0f) << "no axis in the file: (0, 0, 0)";
        }
        if (const auto* box = dynamic_cast<const SpawnVolumeBox*>(v))
        {
            EXPECT_EQ(box->maximum.z, 3.0f);
        }
        if (const auto* mesh = dynamic_cast<const SpawnVolumeMesh*>(v))
        {
            // This mesh volume was given no triangles. Sampling it must still fill both outputs: a
            // point at the origin, with w = 1, and a direction along +z, with w = 0.
            Math::Vector4f p;
            Math::Vector4f n;
            mesh->Sample(p, n, false, false, true);
            EXPECT_EQ(p, Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f));
            EXPECT_EQ(n, Math::Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        }
    }
}

TEST(EmitterBlueprintGFF, MeshVolumeDataIsLimitedToItsListsAndFinalised)
{
    ModelFileEmitter file;
    Fixtures::ModelFileSpawnVolume volume;
    volume.type = 4;
    volume.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    volume.positionCount = 40;  // more than the list holds
    // Read in threes this is (0, 1, 2), (0, 3, 1) and (0, 1, 30), with a single 2 left over. The
    // left-over index is ignored and vertex 30 does not exist among four positions.
    volume.indices = {0, 1, 2, 0, 3, 1, 0, 1, 30, 2};
    file.volume = volume;
    std::shared_ptr<ObjectBlueprint> model;
    const B* e = ReadEmitter(file, model);
    ASSERT_NE(e, nullptr);
    const auto* mesh = dynamic_cast<const SpawnVolumeMesh*>(e->GetSpawnVolume());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->positions.size(), 4u);
    EXPECT_EQ(mesh->positions[3].z, 1.0f);
    // Ten indices make three triangles; the one naming vertex 30 is dropped.
    ASSERT_EQ(mesh->triangles.size(), 2u);
    // The test supplies no normals, so there is one for each of the four positions after
    // finalising.
    EXPECT_EQ(mesh->normals.size(), 4u);
}

TEST(EmitterBlueprintGFF, AgeMapSizedByTheSmallerOfItsCountAndItsChildren)
{
    using Element = Fixtures::ModelFileAgeMapElement;
    const Element first{true, 0.0f, 2.0f, 4.0f, {1.0f, 0.0f, 0.0f, 1.0f}};
    const Element second{true, 0.5f, 6.0f, 8.0f, {0.0f, 1.0f, 0.0f, 1.0f}};
    // A child that is not an age map element. It still takes up a place, as the case with three
    // children shows.
    const Element other{false};
    struct Case
    {
        uint32_t count;
        std::vector<Element> children;
        size_t size;
    };
    // The size is the smaller of the count and the number of children: 2 and 2 give 2, 1 and 2
    // give 1, 5 and 0 give 0.
    const Case cases[] = {
        {2, {first, second}, 2},
        {1, {first, second}, 1},
        {0xFFFFFFFFu, {first, second}, 2},  // a count from the file never sizes the map alone
        {3, {first, other, second}, 3},
        {5, {}, 0},
    };
    for (const Case& c : cases)
    {
        ModelFileEmitter file;
        file.ageMap = Fixtures::ModelFileAgeMap{c.count, c.children};
        std::shared_ptr<ObjectBlueprint> model;
        const B* e = ReadEmitter(file, model);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->ageMap.size(), c.size) << c.count;
        // Entry 1 is checked when the map has one and the child there is a real element, which
        // leaves out the case with `other` in the middle.
        if (c.size >= 2 && c.children[1].element)
        {
            EXPECT_EQ(e->ageMap[1].percentLifeElapsed, 0.5f);
            EXPECT_EQ(e->ageMap[1].xScale, 3.0f) << "half sizes once finalised";
            EXPECT_EQ(e->ageMap[1].color.y, 1.0f);
            // The span runs from the previous element, so the inverse is 1 / (0.5 - 0.0) = 2. The
            // x scale above is the file's 6 halved to 3.
            EXPECT_FLOAT_EQ(e->ageMap[1].inverseSpan, 2.0f);
        }
    }
}

TEST(EmitterBlueprintGFF, SplatWithItsAgeMapAndTheShapesToSpawnOn)
{
    using Element = Fixtures::ModelFileAgeMapElement;
    ModelFileEmitter file;
    file.splatWidth = 2.0f;
    // The file has a single sample count, and it is used for both the width and the height.
    file.splatSamples = 4;
    // The second element lies at 0.25, so its inverse span is 1 / 0.25 = 4, and its x size of 4 is
    // halved to 2.
    file.splatAgeMap = Fixtures::ModelFileAgeMap{2, {Element{true, 0.0f, 2.0f}, Element{true, 0.25f, 4.0f}}};
    file.attachments = {{1, ""}, {3, "hull"}};
    std::shared_ptr<ObjectBlueprint> model;
    const B* e = ReadEmitter(file, model);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsSplatEmitter());
    EXPECT_EQ(e->splat.numSamplesW, 4);
    EXPECT_EQ(e->splat.numSamplesH, 4);
    ASSERT_EQ(e->splat.ageMap.size(), 2u);
    EXPECT_FLOAT_EQ(e->splat.ageMap[1].inverseSpan, 4.0f) << "a splat in use has its map finalised";
    EXPECT_EQ(e->splat.ageMap[1].xScale, 2.0f);
    EXPECT_TRUE(e->ageMap.empty()) << "the splat's map is its own";
    ASSERT_EQ(e->attachments.size(), 2u);
    EXPECT_EQ(e->attachments[0].type, 1u);
    EXPECT_EQ(e->attachments[1].type, 3u);
    EXPECT_EQ(e->attachments[1].name, YDBase::YDString(u"hull"));
    // Neither switch is set by the test, so these two are what an attachment gets by default.
    EXPECT_TRUE(e->attachments[1].spawnOnSurface);
    EXPECT_FALSE(e->attachments[1].useNormalForVelocity);
}
}
