/*
 * Loads text meshes through D3DXLoadMeshFromXW and checks the vertices, indices and declaration
 * that come out, or the error and the absence of leftovers. Each test builds its file as a string,
 * which the fixture writes to a scratch folder and loads from there by its path. The mesh is then
 * read back through its own locks, with both index sizes widened to 32 bits so that one
 * expectation fits either. The fixture holds one mesh at a time, and a new load releases the one
 * before.
 */
#include "platform/d3d9/D3DX9Mesh.h"
#include "platform/win32/WideText.h"
#include "tests/platform/d3d9/D3D9Fixture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;

class XFileTest : public D3D9Test::DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
    }
    // The mesh goes before the device that made it, and the base fixture comes last. Both pointers
    // can be null here, after a refused load or a failed SetUp.
    void TearDown() override
    {
        if (mesh)
            mesh->Release();
        if (device)
            device->Release();
        DeviceFixture::TearDown();
    }

    // Every call writes the same file name, so a test can load many texts in turn. The mesh
    // pointer is cleared before the call, which lets a test tell a refused load by a null mesh.
    // The four null arguments decline the adjacency, materials, effect instances and material
    // count.
    HRESULT Load(const std::string& text, DWORD options = D3DXMESH_MANAGED)
    {
        const std::u16string path = Win32::FromUtf8(folder.Write("mesh.x", text));
        if (mesh)
            mesh->Release();
        mesh = nullptr;
        return D3DXLoadMeshFromXW(path.c_str(), options, device, nullptr, nullptr, nullptr, nullptr, &mesh);
    }

    // Copies the whole buffer as floats before unlocking, since the locked pointer is not valid
    // afterwards. The length is vertices times stride over 4: eight vertices of 24 bytes give 48
    // floats.
    std::vector<float> Vertices()
    {
        void* data = nullptr;
        EXPECT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        const auto* floats = static_cast<const float*>(data);
        std::vector<float> out(floats, floats + mesh->GetNumVertices() * mesh->GetNumBytesPerVertex() / 4);
        mesh->UnlockVertexBuffer();
        return out;
    }

    // GetIndexBuffer hands out a reference that must be released again, or the buffer would
    // outlive the mesh and show up among the live objects. The buffer's own format decides whether
    // the data is read as 16-bit or 32-bit values.
    std::vector<uint32_t> Indices()
    {
        IDirect3DIndexBuffer9* buffer = nullptr;
        EXPECT_EQ(mesh->GetIndexBuffer(&buffer), D3D_OK);
        D3DINDEXBUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        void* data = nullptr;
        EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint32_t> out;
        for (DWORD i = 0; i < mesh->GetNumFaces() * 3; ++i)
            out.push_back(desc.Format == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(data)[i]
                                                         : static_cast<const uint16_t*>(data)[i]);
        buffer->Unlock();
        buffer->Release();
        return out;
    }

    D3DFORMAT IndexFormat()
    {
        IDirect3DIndexBuffer9* buffer = nullptr;
        mesh->GetIndexBuffer(&buffer);
        D3DINDEXBUFFER_DESC desc{};
        buffer->GetDesc(&desc);
        buffer->Release();
        return desc.Format;
    }

    QmTest::ScratchFolder folder;
    IDirect3DDevice9* device = nullptr;
    ID3DXMesh* mesh = nullptr;
};

// A pentagon and a triangle; the triangle's corners carry another normal than the pentagon's, so
// its shared corner 0 becomes a vertex of its own.
const char* const kTwoFaces = R"(xof 0302txt 0064
// comment
Mesh {
 6;
 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.5;1.0;0.0;, 0.5;2.0;0.0;, -0.5;1.0;0.0;, 0.0;-1.0;0.0;;
 2;
 5;0,1,2,3,4;,
 3;0,5,1;;
 MeshNormals {
  2;
  0.0;0.0;1.0;, 0.0;0.0;-1.0;;
  2;
  5;0,0,0,0,0;,
  3;1,1,1;;
 }
 MeshMaterialList { 1; 2; 0, 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
}
)";

TEST_F(XFileTest, FacesAreFannedAndCornersWithOtherNormalsGetTheirOwnVertex)
{
    ASSERT_EQ(Load(kTwoFaces), D3D_OK);
    // A polygon of n corners gives n - 2 triangles, all starting at its first corner.
    EXPECT_EQ(mesh->GetNumFaces(), 4u); // three triangles of the pentagon and one
    // Positions 0 and 1 are used by both faces with different normals, so six positions become 5 +
    // 3 = 8 vertices.
    EXPECT_EQ(mesh->GetNumVertices(), 8u);
    // Three floats of position and three of normal make 24 bytes.
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 24u);
    EXPECT_EQ(Indices(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7}));
    // With six floats to a vertex, vertex 5 takes floats 30 to 35.
    const std::vector<float> v = Vertices();
    // Vertex 5 is position 0 with the second normal.
    EXPECT_EQ(std::vector<float>(v.begin() + 30, v.begin() + 36), (std::vector<float>{0, 0, 0, 0, 0, -1}));
    D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE];
    ASSERT_EQ(mesh->GetDeclaration(declaration), D3D_OK);
    EXPECT_EQ(declaration[1].Usage, D3DDECLUSAGE_NORMAL);
    EXPECT_EQ(declaration[1].Offset, 12);
    // Stream 0xFF marks the end of a declaration, so position and normal are its only elements.
    EXPECT_EQ(declaration[2].Stream, 0xFF);
    EXPECT_EQ(IndexFormat(), D3DFMT_INDEX16);
    ASSERT_EQ(Control::LiveObjects(ObjectKind::VertexBuffer, D3DPOOL_MANAGED).size(), 1u);

    // Eight vertices would fit 16-bit indices; the option alone brings the wider ones.
    ASSERT_EQ(Load(kTwoFaces, D3DXMESH_MANAGED | D3DXMESH_32BIT), D3D_OK);
    EXPECT_EQ(IndexFormat(), D3DFMT_INDEX32);
    EXPECT_EQ(Indices().back(), 7u);
}

TEST_F(XFileTest, MoreVerticesThanSixteenBitsHoldGetThirtyTwoBitIndices)
{
    // One triangle fewer would give 65535 vertices, which 16-bit indices can still number. Load
    // passes no 32-bit option here, so the loader has to choose the wider format by itself.
    constexpr uint32_t triangles = 21846; // 65538 corners, all distinct
    std::string text = "xof 0303txt 0032\nMesh {\n" + std::to_string(triangles * 3) + ";\n";
    // Each vertex has its own x, so none can be merged with another and the count stays at 65538.
    for (uint32_t i = 0; i < triangles * 3; ++i)
        text += std::to_string(i) + ";0;0;,\n";
    text += std::to_string(triangles) + ";\n";
    for (uint32_t t = 0; t < triangles; ++t)
        text += "3;" + std::to_string(t * 3) + "," + std::to_string(t * 3 + 1) + "," + std::to_string(t * 3 + 2) + ";,\n";
    text += "}\n";
    ASSERT_EQ(Load(text), D3D_OK);
    EXPECT_EQ(mesh->GetNumVertices(), triangles * 3);
    EXPECT_EQ(IndexFormat(), D3DFMT_INDEX32);
    EXPECT_EQ(Indices().back(), triangles * 3 - 1);
}

TEST_F(XFileTest, FilesThatAreNotReadMakeNoMesh)
{
    struct Case
    {
        const char* name;
        std::string text;
        HRESULT result;
    };
    // This file is complete and loads at the end of the test, which shows that the two cuts made
    // from it fail because of the cut alone.
    const std::string quad = "xof 0303txt 0032\nMesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4;0,1,2,3;; }\n";
    // The three headers of binary or compressed form answer with a file type error, and every
    // other case with invalid data. The cut at 40 characters falls inside the second of four
    // vertices, while the later cut removes only the blank, the brace and the newline, so all the
    // numbers are there and the open block is the reason.
    const Case cases[] = {
        {"binary form", "xof 0303bin 0032" + std::string(40, '\x01'), D3DXFERR_BADFILETYPE},
        {"compressed text", "xof 0303tzip0032" + std::string(40, '\x02'), D3DXFERR_BADFILETYPE},
        {"compressed binary", "xof 0303bzip0032" + std::string(40, '\x02'), D3DXFERR_BADFILETYPE},
        {"not an x file", "hello world, not a mesh", D3DXERR_INVALIDDATA},
        {"header only", "xof 0303txt 0032", D3DXERR_INVALIDDATA},
        {"cut in the vertices", quad.substr(0, 40), D3DXERR_INVALIDDATA},
        {"cut before the closing brace", quad.substr(0, quad.size() - 3), D3DXERR_INVALIDDATA},
        {"index past the vertices", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,3;; }",
         D3DXERR_INVALIDDATA},
        {"face of two corners", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 2;0,1;; }", D3DXERR_INVALIDDATA},
        {"count beyond the file", "xof 0303txt 0032\nMesh { 4000000000; 0;0;0;; }", D3DXERR_INVALIDDATA},
        {"corner index past 32 bits",
         "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,55555555555555555555;; }", D3DXERR_INVALIDDATA},
        {"negative count", "xof 0303txt 0032\nMesh { -3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; }", D3DXERR_INVALIDDATA},
        {"texture coordinates short",
         "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
         D3DXERR_INVALIDDATA},
        {"normal faces short",
         "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 1;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 0; } }",
         D3DXERR_INVALIDDATA},
        {"no mesh", "xof 0303txt 0032\nFrame Root { }\n", D3DXERR_INVALIDDATA},
        {"no faces", "xof 0303txt 0032\nMesh { 1; 0;0;0;; 0; }\n", D3DXERR_INVALIDDATA},
        {"unclosed string", "xof 0303txt 0032\nMesh { \"abc", D3DXERR_INVALIDDATA},
        {"deep nesting", "xof 0303txt 0032\n" + std::string(5000, '{'), D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.text), c.result);
        EXPECT_EQ(mesh, nullptr);
        // A load can fail after buffers were made, so both kinds are checked for leftovers.
        EXPECT_TRUE(Control::LiveObjects(ObjectKind::VertexBuffer).empty());
        EXPECT_TRUE(Control::LiveObjects(ObjectKind::IndexBuffer).empty());
    }
    ASSERT_EQ(Load(quad), D3D_OK) << "the uncut file reads";
    // Releasing and clearing here keeps TearDown from releasing the mesh twice and hands the next
    // call a null pointer.
    mesh->Release();
    mesh = nullptr;
    const std::u16string missing = Win32::FromUtf8(folder.Path() + "/missing.x");
    EXPECT_EQ(D3DXLoadMeshFromXW(missing.c_str(), 0, device, nullptr, nullptr, nullptr, nullptr, &mesh),
              D3DXFERR_FILENOTFOUND);
}
}
