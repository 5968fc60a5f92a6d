// A construction request that names a replacement mesh: the object of a model with one mesh node
// draws that node with the named mesh and carries the replaced-mesh flag; an object of two mesh
// nodes, an empty name and a model that builds nothing are left as they are.

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNodeMesh.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialFixtureSet.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ReplacementMeshTestLocal
{
using namespace GraphicsStructures;

class ReplacementMesh : public MaterialTest::MaterialFixture
{
protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(2))
            WriteFile(file.name, file.bytes);
        Add(Fixtures::FixtureMeshModelFiles("sign"));
        Add(Fixtures::FixtureMeshModelFiles("boards"));
        // A model of two mesh nodes: the sign's node twice.
        Fixtures::ModelFile pair = Fixtures::FixtureMeshModel("sign");
        pair.name = "pair.mmh";
        Fixtures::ModelFileNode second = pair.nodes[0].children.back();
        second.name = "sign_mesh_2";
        pair.nodes[0].children.push_back(second);
        WriteFile("pair.mmh", Bytes(Fixtures::WriteModelFile(pair)));
        // The node reads its new mesh through the installed manager, as in the program.
        previous = Graphics::IGraphicsStructuresManager::Install(&manager);
    }
    void TearDown() override
    {
        Graphics::IGraphicsStructuresManager::Install(previous);
        MaterialFixture::TearDown();
    }
    void Add(const std::vector<Fixtures::ModelSetFile>& files)
    {
        for (const Fixtures::ModelSetFile& file : files)
            WriteFile(file.name, Bytes(file.bytes));
    }
    static std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

    std::unique_ptr<Object> Build(const char16_t* model, const char16_t* mesh)
    {
        ObjectConstructionRequest request;
        request.modelName = model;
        request.firstName = mesh;
        return std::unique_ptr<Object>(static_cast<Object*>(manager.CreateObjectNow(request, -1).release()));
    }

    GraphicsStructuresManager manager;
    Graphics::IGraphicsStructuresManager* previous = nullptr;
};

TEST_F(ReplacementMesh, AModelOfOneMeshNodeDrawsItWithTheNamedMesh)
{
    std::unique_ptr<Object> sign = Build(u"sign", u"boards.msh");
    ASSERT_NE(sign, nullptr);
    EXPECT_NE(sign->GetFlags() & Object::kFlagMeshReplaced, 0u);
    auto* mesh = static_cast<ObjectNodeMesh*>(sign->GetSingleMesh());
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetSecondaryMesh(), nullptr);
    EXPECT_NE(mesh->GetSecondaryMesh()->FindChunk(u"boards_chunk"), nullptr);

    struct Case
    {
        const char16_t* model;
        const char16_t* mesh;
        bool flagged;
    };
    const Case cases[] = {
        {u"pair", u"boards.msh", false},
        {u"sign", u"", false},
        // The node stays as it was, but the request was for the one mesh node it has.
        {u"sign", u"absent.msh", true},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<Object> object = Build(c.model, c.mesh);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ((object->GetFlags() & Object::kFlagMeshReplaced) != 0, c.flagged);
        if (auto* single = static_cast<ObjectNodeMesh*>(object->GetSingleMesh()))
            EXPECT_EQ(single->GetSecondaryMesh(), nullptr);
    }
    EXPECT_EQ(Build(u"absent", u"boards.msh"), nullptr);
}
}
