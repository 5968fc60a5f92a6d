// The physics manager as the model XML's cooker and physics read: a model's XML form compiled
// with the program's manager gives a blueprint whose body holds a convex mesh the SDK makes, a
// cloth whose cooked mesh the SDK makes, and the manager's prototype cooks refuse what their
// bytes cannot back.

#include "base/app/services/ISystems.h"
#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNodeBlueprint.h"
#include "graphics/scene/PhysicsPrototypes.h"
#include "physics/PhysicsManager.h"
#include "physics/MemoryStream.h"
#include "platform/physx/PhysxTestAccess.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ModelXmlCookingTest
{
// Gives each test a started manager that is also registered as the application's physics service,
// which is how code calling Ydrin::GetPhysics reaches it. The PhysX test state is reset on both
// sides, so nothing one test leaves there is seen by the next.
class ModelXmlCooking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhysxTestAccess::Reset();
        // A fatal failure here skips the test body, but TearDown still runs, so Shutdown is also
        // called on a manager that did not start.
        ASSERT_TRUE(manager.Initialize(0, 0));
    }
    void TearDown() override
    {
        manager.Shutdown();
        PhysxTestAccess::Reset();
    }

    Physics::PhysicsManager manager;
    // Declared after the manager on purpose: members are destroyed in reverse order, so the
    // registration ends while the manager it points to still exists.
    QmTest::ScopedAppService<Ydrin::IPhysicsManager> scope{&Ydrin::AppServices::physics, &manager};
};

// The eight corners of a unit cube, three numbers to a point, ordered so that a corner's index is
// x + 2y + 4z; index 3 is the point 1 1 0.
const char kCubePoints[] = "0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1";

TEST_F(ModelXmlCooking, AConvexShapeOfTheXmlFormReachesTheBlueprintAsAMeshTheSdkMakes)
{
    // The indices cover just the faces at z = 0 and z = 1, two triangles each, yet the hull below
    // must still have all eight corners. The box is a second shape, there to show that both arrive
    // in document order.
    const std::string xml = std::string("<ModelHierarchy Name=\"crate\"><Node Name=\"root\">"
                                        "<CollisionObject Static=\"true\"><Shape Type=\"Convex\" Name=\"hull\">"
                                        "<VertexData>") +
                            kCubePoints +
                            "</VertexData><IndexData>0 1 2 1 3 2 4 5 6 5 7 6</IndexData></Shape>"
                            "<Shape Type=\"Box\" DimX=\"2\" DimY=\"2\" DimZ=\"2\"/>"
                            "</CollisionObject></Node></ModelHierarchy>";
    GraphicsStructures::ModelHierarchyXMLCompiler compiler(xml.data(), static_cast<uint32_t>(xml.size()));
    std::span<const uint8_t> physics;
    ASSERT_TRUE(compiler.CompilePhysics(GFF4::PlatformPC, physics));

    auto blueprint = std::make_shared<GraphicsStructures::ObjectBlueprint>();
    blueprint->name = u"crate";
    // The node carries the same name as the XML's node, because bodies are placed on blueprint
    // nodes by name.
    blueprint->rootNode = std::make_unique<GraphicsStructures::ObjectNodeBlueprint>(u"root");
    Ydrin::GetPhysics().ReadModelPhysicsFromMemory(*blueprint, physics.data(), physics.size());

    const Physics::RigidBodyPrototype* body = blueprint->rootNode->GetRigidBodyPrototype();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->motionKind, Physics::RigidBodyPrototype::kStatic);
    ASSERT_EQ(body->GetShapes().size(), 2u);
    ASSERT_EQ(body->GetShapes()[0]->GetKind(), Physics::ShapePrototype::kConvex);
    // The cast is unchecked, so the kind must be asserted first.
    const auto& hull = static_cast<const Physics::ConvexShapePrototype&>(*body->GetShapes()[0]);
    const std::vector<uint8_t>* cooked = hull.GetCookedStream();
    ASSERT_NE(cooked, nullptr);
    ASSERT_FALSE(cooked->empty());
    // Having the SDK build a mesh from the bytes proves more than their being present: they must
    // be a complete cooked convex mesh. The mesh belongs to the test until ReleaseConvexMesh.
    NxConvexMesh* mesh = manager.CreateConvexMeshFromBytes(cooked->data(), static_cast<uint32_t>(cooked->size()));
    ASSERT_NE(mesh, nullptr);
    NxConvexMeshDesc desc;
    mesh->saveToDesc(desc);
    EXPECT_EQ(desc.numVertices, 8u) << "the hull of the cube's points";
    manager.ReleaseConvexMesh(mesh);

    // The same text gives the same document: cooking is deterministic.
    GraphicsStructures::ModelHierarchyXMLCompiler again(xml.data(), static_cast<uint32_t>(xml.size()));
    std::span<const uint8_t> twice;
    ASSERT_TRUE(again.CompilePhysics(GFF4::PlatformPC, twice));
    // The form with four iterators also compares the lengths, so a document that is merely a
    // prefix of the other does not pass.
    EXPECT_TRUE(std::equal(physics.begin(), physics.end(), twice.begin(), twice.end()));
}

TEST_F(ModelXmlCooking, ModelsCompiledOnSeveralThreadsAtOnceCookTheSameBytes)
{
    const std::string xml = std::string("<ModelHierarchy Name=\"crate\"><Node Name=\"root\"><CollisionObject>"
                                        "<Shape Type=\"Convex\"><VertexData>") +
                            kCubePoints + "</VertexData><IndexData>0 1 2</IndexData></Shape>"
                                          "</CollisionObject></Node></ModelHierarchy>";
    // Each call has a compiler of its own and shares just the constant XML text. The span does not
    // own its bytes, so they are copied into a vector before the compiler goes out of scope.
    const auto compile = [&xml]
    {
        GraphicsStructures::ModelHierarchyXMLCompiler compiler(xml.data(), static_cast<uint32_t>(xml.size()));
        std::span<const uint8_t> physics;
        compiler.CompilePhysics(GFF4::PlatformPC, physics);
        return std::vector<uint8_t>(physics.begin(), physics.end());
    };
    const std::vector<uint8_t> expected = compile();
    // If every compile gave nothing, all the comparisons below would hold between empty vectors;
    // this stops that from passing.
    ASSERT_FALSE(expected.empty());
    // Sized before the threads start, so the vector never reallocates under them, and each thread
    // writes just its own slot without a lock.
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back(
            [&, t]
            {
                // Four threads of 25 rounds make 100 compiles against the one done beforehand. A
                // thread that sees a difference returns with its slot still empty, which the main
                // thread then reports as unequal to expected.
                for (int i = 0; i < 25; ++i)
                    if (compile() != expected)
                        return;
                results[t] = expected;
            });
    // All threads must be joined before the results are read, and before the locals they hold by
    // reference go away.
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<uint8_t>& result : results)
        EXPECT_EQ(result, expected);
}

TEST_F(ModelXmlCooking, AClothsMeshIsCookedIntoTheModelDocument)
{
    // A square of four points in two triangles, with one mass and one flag for each point.
    const std::string xml =
        "<ModelHierarchy Name=\"flag\"><NodeCloth Name=\"cloth\"><MeshGroup>"
        "<Data Semantic=\"POSITION\" Type=\"FLOAT3\" ElementCount=\"4\">0 0 0 1 0 0 0 1 0 1 1 0</Data>"
        "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"6\">0 1 2 1 3 2</Data>"
        "</MeshGroup><VertexMasses>1 1 1 1</VertexMasses><VertexFlags>0 0 1 1</VertexFlags></NodeCloth></ModelHierarchy>";
    GraphicsStructures::ModelHierarchyXMLCompiler compiler(xml.data(), static_cast<uint32_t>(xml.size()));
    std::span<const uint8_t> model;
    ASSERT_TRUE(compiler.CompileModel(GFF4::PlatformPC, model));
    const GFF4StructView root = GFF4StructView::GetRootStruct(model.data(), model.size());
    // The cloth is reached through the root's child list, whose entries are references that must
    // be resolved to a struct first.
    const GFF4ListView children = root.GetListByLabel(6999);
    ASSERT_EQ(children.GetCount(), 1u);
    const GFF4StructView cloth = GFF4StructView::ResolveOffset(children.GetGenericReferenceAt(0));
    const GFF4ListView cooked = cloth.GetListByLabel(6232);
    ASSERT_GT(cooked.GetCount(), 0u);
    Physics::MemoryStream stream;
    // The cooked bytes begin four bytes past the list's address, and with one byte to an element
    // the count is also the size in bytes.
    stream.StoreBuffer(cooked.GetAddress() + 4, cooked.GetCount());
    NxClothMesh* mesh = manager.CreateClothMeshFromStream(&stream);
    EXPECT_NE(mesh, nullptr);
    manager.ReleaseClothMesh(mesh);
}

TEST_F(ModelXmlCooking, PrototypeCooksRefuseWhatTheirBytesCannotBack)
{
    Physics::ConvexShapePrototype convex;
    convex.vertexCount = 8;
    convex.bytesPerVertex = 12;
    convex.bytesPerIndex = 4;
    // Eight points of 12 bytes need 96 bytes, and this gives 95.
    convex.vertexData.resize(8 * 12 - 1);
    // Filled beforehand, so that finding it empty shows a refused cook clears its output and
    // leaves no stale bytes.
    std::vector<uint8_t> cooked = {1, 2, 3};
    EXPECT_FALSE(manager.CookConvexMesh(convex, cooked)) << "one byte short of the points";
    EXPECT_TRUE(cooked.empty());

    Physics::MeshShapePrototype mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    mesh.bytesPerVertex = 12;
    // The buffers fit the counts exactly, 3 * 12 = 36 bytes of points and 3 * 3 = 9 of indices, so
    // the size checks hold and the index width alone is left to refuse.
    mesh.bytesPerIndex = 3;
    mesh.vertexData.resize(36);
    mesh.indexData.resize(9);
    EXPECT_FALSE(manager.CookTriangleMesh(mesh, cooked)) << "an index size of 3";

    Physics::ClothMeshPrototype cloth;
    EXPECT_FALSE(manager.CookClothMesh(cloth, cooked)) << "no data";

    // From here the manager has no SDK. TearDown calls Shutdown once more, so a second call has to
    // be harmless.
    manager.Shutdown();
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    convex.vertexCount = 3;
    // The data now matches its counts, 3 * 12 = 36 bytes, so the size check cannot be what refuses
    // this cook.
    convex.vertexData.assign(reinterpret_cast<const uint8_t*>(points), reinterpret_cast<const uint8_t*>(points) + 36);
    EXPECT_FALSE(manager.CookConvexMesh(convex, cooked)) << "no SDK";
}
}
