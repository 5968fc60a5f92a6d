// Meshes read from their GFF form: chunks with their defaults, the bytes handed to the driver,
// chunks found by name, and the files refused whole with no device stream left behind.

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/MeshBuilderGFF.h"
#include "graphics/scene/Mesh.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tools/fixtures/MeshFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Two chunks in one 16-bit buffer: a "Head" of 4 vertices and 6 indices, then a "Body" with a
// gap before its vertices, 3 vertices and 3 indices.
Fixtures::MeshFile TwoChunkMesh()
{
    // The body's vertices end exactly where the buffer does (60 + 3 * 12 = 96 bytes) and its
    // indices use up the nine stored, so raising an offset or a start by one is enough to leave
    // the buffer. The refusal cases further down rely on that.
    Fixtures::MeshFile file;
    file.name = "hero_head";
    file.vertices.resize(12 * 4 + 12 + 12 * 3);
    // Multiplying by 7 gives each of the 96 bytes a different value modulo 256, so bytes that are
    // shifted or swapped on the way to the driver cannot compare equal.
    for (size_t i = 0; i < file.vertices.size(); ++i)
        file.vertices[i] = static_cast<uint8_t>(i * 7);
    const uint16_t indices[9] = {0, 1, 2, 2, 1, 3, 0, 1, 2};
    file.indices.resize(sizeof(indices));
    std::memcpy(file.indices.data(), indices, sizeof(indices));
    Fixtures::MeshFileChunk head;
    head.name = "Head";
    head.vertexCount = 4;
    head.indexCount = 6;
    head.indexRange = 4;
    // The fourth component is a divisor for the corner: -2 over 2 has to come out as -1. The 0 in
    // the maximum must not be divided by, so 3 stays 3.
    head.boxMinimum[0] = -2.0f;
    head.boxMinimum[3] = 2.0f;
    head.boxMaximum[2] = 3.0f;
    head.boxMaximum[3] = 0.0f;
    head.sphere[3] = 5.0f;
    head.instanceCount = -3;
    Fixtures::MeshFileChunk body;
    // Stored in capitals and looked up later as "Body", which shows that the lookup ignores case.
    body.name = "BODY";
    body.vertexCount = 3;
    body.indexCount = 3;
    body.indexRange = 3;
    body.vertexOffset = 12 * 4 + 12;
    body.startIndex = 6;
    body.instanceCount = 4;
    body.hasBounds = false;
    file.chunks = {head, body};
    return file;
}

// Converts character by character, so only ASCII names come through unchanged.
std::string MeshText(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}
}

TEST(MeshBuilderGFFTest, AMultiChunkMeshLoadsWithItsDefaultsAndItsBytesGoToTheDriverUnchanged)
{
    // Declared before the builder so that it is destroyed after it: the streams live in this
    // driver and are given back to it when the last holder lets go.
    QmTest::RecordingGraphicsDriver driver;
    const Fixtures::MeshFile file = TwoChunkMesh();
    MeshBuilderGFF builder(&driver);
    ASSERT_TRUE(builder.Load(Fixtures::WriteMeshFile(file)));
    std::shared_ptr<Mesh> mesh = builder.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(MeshText(mesh->GetName()), "hero_head");
    EXPECT_EQ(mesh->version, 1);
    ASSERT_EQ(mesh->chunks.size(), 2u);
    EXPECT_EQ(mesh->vertexDataSize, file.vertices.size());
    EXPECT_EQ(mesh->indexDataSize, file.indices.size());
    ASSERT_NE(mesh->vertexStream, nullptr);
    ASSERT_NE(mesh->indexStream, nullptr);
    EXPECT_EQ(std::memcmp(driver.StreamBytes(mesh->vertexStream), file.vertices.data(), file.vertices.size()), 0);
    EXPECT_EQ(std::memcmp(driver.StreamBytes(mesh->indexStream), file.indices.data(), file.indices.size()), 0);

    const MeshChunk& head = *mesh->chunks[0];
    EXPECT_EQ(mesh->FindChunk(u"head"), &head);
    EXPECT_EQ(mesh->FindChunk(u"Body"), mesh->chunks[1].get());
    EXPECT_EQ(mesh->FindChunk(u""), nullptr);
    EXPECT_EQ(mesh->FindChunk(u"Legs"), nullptr);
    EXPECT_EQ(head.instanceCount, 1) << "a count at or below 0 leaves 1";
    EXPECT_EQ(mesh->chunks[1]->instanceCount, 4);
    EXPECT_TRUE(head.boundsSet);
    EXPECT_FLOAT_EQ(head.boxMinimum.x, -1.0f) << "a corner with w = 2 is halved";
    EXPECT_FLOAT_EQ(head.boxMaximum.z, 3.0f) << "a corner with w = 0 is taken as it is";
    EXPECT_FLOAT_EQ(head.sphere.GetRadius(), 5.0f);
    // One element and the end marker, whose stream is -1, make a length of 2. The 12 index bytes
    // are 6 indices of 2 bytes.
    EXPECT_EQ(head.GetDeclarationLength(), 2u);
    EXPECT_EQ(head.declaration[1].stream, -1);
    EXPECT_EQ(head.GetIndexDataSize(), 12u);

    // The builder keeps its own reference beside the local one, so both have to go before the
    // streams are released; assigning a fresh builder drops the second.
    mesh.reset();
    builder = MeshBuilderGFF(&driver);
    EXPECT_EQ(driver.LiveBufferCount(), 0u) << "the last holder gives both streams back";
}

TEST(MeshBuilderGFFTest, AChunkWithoutDeclarationAndAMeshWithoutDriverAnswerAsTheyShould)
{
    Fixtures::MeshFile file = TwoChunkMesh();
    file.instanceData = 5;
    MeshBuilderGFF headless(nullptr);
    ASSERT_TRUE(headless.Load(Fixtures::WriteMeshFile(file)));
    EXPECT_EQ(headless.GetMesh()->vertexStream, nullptr);
    EXPECT_EQ(headless.GetMesh()->indexStream, nullptr);

    // An empty declaration list: only the end marker, and without a POSITION the chunk is refused.
    file.chunks[1].declaration.clear();
    EXPECT_FALSE(headless.Load(Fixtures::WriteMeshFile(file)));

    MeshChunk bare;
    bare.name = u"abc";
    uint32_t system = 0;
    // Starts at 7 so that the 0 expected below can only come from the call overwriting it, not
    // from adding nothing.
    uint32_t video = 7;
    bare.GetMemoryFootprint(system, video);
    // The name's three characters take two bytes each, hence 6 on top of the object itself.
    EXPECT_EQ(system, sizeof(MeshChunk) + 6);
    EXPECT_EQ(video, 0u);
    bare.indexCount = 3;
    // A format of 2 has no index width, so the size is 0 even though three indices are counted.
    bare.indexFormat = 2;
    EXPECT_EQ(bare.GetIndexDataSize(), 0u);
}

TEST(MeshBuilderGFFTest, FilesWhoseFrameWidthOrRangesDoNotHoldAreRefusedWithNoStreamLeft)
{
    struct Case
    {
        const char* what;
        std::function<void(Fixtures::MeshFile&)> spoil;
    };
    // An index range of 9 needs 9 * 12 = 108 of the 96 vertex bytes; minimum index 2 takes the
    // body to 60 + (2 + 3) * 12 = 120. The last two cases would wrap in 32 bits: 0xFFFFFFF0 + 36
    // becomes 20 and 0x40000000 * 12 becomes 0. Both would look in range, so the checks must not
    // overflow.
    const Case cases[] = {
        {"index width 2", [](Fixtures::MeshFile& f) { f.indexFormat = 2; }},
        {"odd index bytes", [](Fixtures::MeshFile& f) { f.indices.push_back(0); }},
        {"chunk width differs", [](Fixtures::MeshFile& f) { f.chunks[1].indexFormat = 1; }},
        {"vertices past the buffer", [](Fixtures::MeshFile& f) { f.chunks[1].vertexOffset += 1; }},
        {"index range past the buffer", [](Fixtures::MeshFile& f) { f.chunks[0].indexRange = 9; }},
        {"minimum index past the buffer", [](Fixtures::MeshFile& f) { f.chunks[1].minimumIndex = 2; }},
        {"indices past the buffer", [](Fixtures::MeshFile& f) { f.chunks[1].startIndex = 7; }},
        {"unindexed vertices past", [](Fixtures::MeshFile& f)
         {
             // Without indices the vertex count itself is held against the buffer: 60 + 4 * 12 =
             // 108 bytes of 96.
             f.chunks[1].indexCount = 0;
             f.chunks[1].vertexCount = 4;
         }},
        {"element past the vertex", [](Fixtures::MeshFile& f) { f.chunks[0].declaration[0].offset = 4; }},
        {"unknown type", [](Fixtures::MeshFile& f) { f.chunks[0].declaration[0].type = 17; }},
        {"unknown usage", [](Fixtures::MeshFile& f) { f.chunks[0].declaration[0].usage = 14; }},
        {"no position", [](Fixtures::MeshFile& f) { f.chunks[0].declaration[0].usage = 3; }},
        {"huge offset", [](Fixtures::MeshFile& f) { f.chunks[1].vertexOffset = 0xFFFFFFF0u; }},
        {"huge range", [](Fixtures::MeshFile& f) { f.chunks[0].indexRange = 0x40000000u; }},
    };
    QmTest::RecordingGraphicsDriver driver;
    for (const Case& c : cases)
    {
        // File and builder are new for each case but the driver is shared, so the first case to
        // leave a stream behind is named by its own count check.
        Fixtures::MeshFile file = TwoChunkMesh();
        c.spoil(file);
        MeshBuilderGFF builder(&driver);
        EXPECT_FALSE(builder.Load(Fixtures::WriteMeshFile(file))) << c.what;
        EXPECT_EQ(builder.GetMesh(), nullptr) << c.what;
        EXPECT_EQ(driver.LiveBufferCount(), 0u) << c.what;
    }

    // The frame: a bare header, other bytes, and a file cut inside its vertex bytes.
    std::vector<uint8_t> whole = Fixtures::WriteMeshFile(TwoChunkMesh());
    const std::vector<std::vector<uint8_t>> frames = {
        std::vector<uint8_t>(whole.begin(), whole.begin() + 28),
        std::vector<uint8_t>(40, 'x'),
        std::vector<uint8_t>(whole.begin(), whole.end() - 20),
    };
    for (const std::vector<uint8_t>& bytes : frames)
    {
        MeshBuilderGFF builder(&driver);
        EXPECT_FALSE(builder.Load(bytes)) << bytes.size();
    }
    EXPECT_EQ(driver.LiveBufferCount(), 0u);
}

TEST(MeshBuilderGFFTest, TheManagerReadsTheGffFormWhenThereIsNoXmlForm)
{
    // The fetch function below refers to this list and to the bytes, so both are declared before
    // the manager and outlive it.
    std::vector<std::string> asked;
    const std::vector<uint8_t> bytes = Fixtures::WriteMeshFile(TwoChunkMesh());
    struct Hold final : XMLParser2::IResourceHold
    {
        explicit Hold(const std::vector<uint8_t>& b) : bytes(b) {}
        const uint8_t* GetData() override { return bytes.data(); }
        uint32_t GetSize() override { return static_cast<uint32_t>(bytes.size()); }
        std::vector<uint8_t> bytes;
    };
    GraphicsStructuresManager manager(
        [&](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
        {
            asked.push_back(MeshText(name));
            return MeshText(name) == "hero_head.msh" ? std::make_unique<Hold>(bytes) : nullptr;
        });
    MeshReference mesh = manager.GetMesh(u"Hero_Head");
    ASSERT_NE(mesh, nullptr);
    // The name is lowered before the endings are added. The XML form is asked for first, and its
    // null answer leads on to the GFF form.
    EXPECT_EQ(asked, (std::vector<std::string>{"hero_head.msh.xml", "hero_head.msh"}));
    EXPECT_EQ(manager.GetMesh(u"HERO_HEAD"), mesh);
    EXPECT_EQ(asked.size(), 2u) << "cached";
    EXPECT_EQ(manager.GetMesh(u"missing"), nullptr);

    // A node's second mesh: the exact name, read each time, never cached; the XML form by its name.
    asked.clear();
    MeshReference second = manager.ReadMeshFile(u"hero_head.msh");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, mesh);
    EXPECT_EQ(manager.ReadMeshFile(u"Hero_Head.MSH"), nullptr) << "the name as given";
    EXPECT_EQ(manager.ReadMeshFile(u"hero_head.msh.XML"), nullptr);
    // One request for each call: a miss does not lead to a second name being tried.
    EXPECT_EQ(asked, (std::vector<std::string>{"hero_head.msh", "Hero_Head.MSH", "hero_head.msh.XML"}));
}
