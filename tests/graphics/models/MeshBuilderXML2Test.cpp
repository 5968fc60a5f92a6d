// Meshes from their XML form: chunk assembly (layout, interleaving, bounds, index ranges), the
// packing of chunks into the mesh's buffers, the index width of a mesh whose chunks disagree, the
// "optimize" messages, the nesting the reader accepts and what it refuses, and the manager asking
// for the XML form before the GFF form.

#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/MeshBuilderXML2.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/scene/Mesh.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "tools/fixtures/MeshFileWriter.h"
#include "tools/fixtures/ModelFixtureSet.h"

#include "base/math/HalfFloat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Records what each vertex stream was made as.
class MeshXmlInstanceDriver final : public QmTest::RecordingGraphicsDriver
{
public:
    // Notes the perInstance flag and hands the call on to the recording driver, so StreamBytes and
    // LiveBufferCount keep working. The list gets one entry for each vertex stream, in order of
    // creation.
    Graphics::VertexRenderStream* CreateVertexStream(const void* data, uint32_t size, uint32_t usage, uint32_t divider,
                                                     bool perInstance, bool indexed) override
    {
        instanceFlags.push_back(perInstance);
        return RecordingGraphicsDriver::CreateVertexStream(data, size, usage, divider, perInstance, indexed);
    }
    std::vector<bool> instanceFlags;
};

std::shared_ptr<Mesh> ReadMeshXmlText(const std::string& text, Graphics::GraphicsDriver* driver)
{
    return ReadMeshXML(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), driver);
}

std::string MeshXmlDocument(const std::string& groups)
{
    // The groups are pasted in without escaping or checking, so the failure tests can pass broken
    // markup through. The name rock_01 and version 3 are what the first test expects to read back.
    return "<?xml version=\"1.0\" ?>\n<ModelMeshData Name=\"rock_01\" Version=\"3\">\n" + groups + "</ModelMeshData>";
}

// Float4, Float2 and Index32 give the loader something to narrow in each stream. The positions are
// spread so that no single vertex holds the whole minimum or the whole maximum.
const char kMeshXmlExampleGroup[] =
    "<MeshGroup Name=\"body\" optimize=\"None\">\n"
    "<Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"3\"><![CDATA[\n"
    "0 0 0 1\n2 4 -6 1\n-2 1 3 1\n]]></Data>\n"
    "<Data Semantic=\"TEXCOORD\" Type=\"Float2\" ElementCount=\"3\"><![CDATA[\n0 0\n1 0\n0 1\n]]></Data>\n"
    "<Data Semantic=\"Indices\" IndexType=\"Index32\" IndexCount=\"3\"><![CDATA[\n0 1 2\n]]></Data>\n"
    "</MeshGroup>\n";

// A group of `count` positions (Float4, narrowed to 8 bytes each) with the given index text.
std::string MeshXmlPositionGroup(const std::string& name, int count, const std::string& indices,
                          const std::string& extraAttributes = "")
{
    std::string values;
    for (int i = 0; i < count; ++i)
        values += std::to_string(i) + " 0 0 1\n";
    std::string group = "<MeshGroup Name=\"" + name + "\"" + extraAttributes + ">\n<Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"" +
                        std::to_string(count) + "\"><![CDATA[" + values + "]]></Data>\n";
    // Empty index text leaves the index stream out altogether. The count comes from the length of
    // the text, (11 + 1) / 2 = 6 for "0 1 2 3 2 1", which holds only for one-digit indices with
    // single spaces between them.
    if (!indices.empty())
        group += "<Data Semantic=\"Indices\" IndexType=\"Index32\" IndexCount=\"" +
                 std::to_string((indices.size() + 1) / 2) + "\">" + indices + "</Data>\n";
    return group + "</MeshGroup>\n";
}

// startIndex counts indices, not bytes, in the width shared by the whole mesh. The values come
// back as stored, relative to the chunk's own first vertex, with neither vertexOffset nor
// minimumIndex applied.
std::vector<uint32_t> MeshXmlIndicesOf(QmTest::RecordingGraphicsDriver& driver, const Mesh& mesh, const MeshChunk& chunk)
{
    const uint8_t* bytes = driver.StreamBytes(mesh.indexStream);
    const uint32_t width = mesh.indexFormat == Mesh::kIndex32 ? 4 : 2;
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < chunk.indexCount; ++i)
    {
        // Has to be 0 again for each index: a 16-bit copy fills only two of the four bytes.
        // Reading the result as a number relies on little-endian order.
        uint32_t value = 0;
        std::memcpy(&value, bytes + (chunk.startIndex + i) * width, width);
        values.push_back(value);
    }
    return values;
}

// Stdout is captured from construction until Take. GoogleTest allows one capture at a time, so
// Take has to be called before the next object is made; calling it ahead of the later assertions
// also keeps their failure text out of the captured output.
struct MeshXmlMessages
{
    MeshXmlMessages() { testing::internal::CaptureStdout(); }
    std::string Take() { return testing::internal::GetCapturedStdout(); }
};
}

TEST(MeshXml, TheExampleMeshIsLaidOutNarrowedAndPadded)
{
    QmTest::RecordingGraphicsDriver driver;
    MeshXmlMessages capture;
    const std::shared_ptr<Mesh> mesh = ReadMeshXmlText(MeshXmlDocument(kMeshXmlExampleGroup), &driver);
    EXPECT_EQ(capture.Take(), "No mesh optimization performed.\n");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(std::string(mesh->name.ToNarrow().c_str()), "rock_01");
    EXPECT_EQ(mesh->version, 3);
    ASSERT_EQ(mesh->chunks.size(), 1u);
    const MeshChunk& chunk = *mesh->chunks[0];
    // Float4 narrows to four half floats (8 bytes) and Float2 to two (4 bytes), which gives 12
    // bytes a vertex.
    EXPECT_EQ(chunk.vertexSize, 12u);
    EXPECT_EQ(chunk.vertexCount, 3u);
    EXPECT_EQ(chunk.vertexOffset, 0u);
    EXPECT_EQ(chunk.startIndex, 0u);
    // The document asks for Index32, but three vertices can be reached with 16 bits, so the
    // indices are narrowed.
    EXPECT_EQ(chunk.indexFormat, 0u);
    EXPECT_EQ(mesh->indexFormat, Mesh::kIndex16);
    EXPECT_EQ(chunk.minimumIndex, 0u);
    EXPECT_EQ(chunk.indexRange, 3u);
    // 3 * 12 = 36 vertex bytes and 3 * 2 = 6 index bytes are padded to 48 and 16 in the mesh's
    // buffers, while the chunk's own copies stay at 36 and 6.
    EXPECT_EQ(mesh->vertexDataSize, 48u);
    EXPECT_EQ(mesh->indexDataSize, 16u);
    EXPECT_EQ(chunk.vertexCopy.size(), 36u);
    EXPECT_EQ(chunk.indexCopy.size(), 6u);

    ASSERT_EQ(chunk.GetDeclarationLength(), 3u);
    EXPECT_EQ(chunk.declaration[2].stream, Graphics::kVertexElementEnd);
    const Graphics::VertexElement& position = chunk.declaration[0];
    const Graphics::VertexElement& texcoord = chunk.declaration[1];
    EXPECT_EQ((std::vector<int32_t>{position.stream, position.offset, position.type, position.usage}),
              (std::vector<int32_t>{0, 0, StreamTypeFloat16x4, 0}));
    EXPECT_EQ((std::vector<int32_t>{texcoord.stream, texcoord.offset, texcoord.type, texcoord.usage}),
              (std::vector<int32_t>{0, 8, StreamTypeFloat16x2, 5}));

    // The device buffer holds the interleaved vertices: the second vertex's position, then its u.
    const uint8_t* vertices = driver.StreamBytes(mesh->vertexStream);
    ASSERT_TRUE(vertices && mesh->indexStream);
    // Five halves from byte 12 on: x, y, z and w of the position, then u. Element 3 is w and is
    // left out of the comparison. Small whole numbers are exact as half floats, so plain equality
    // works.
    uint16_t halves[5];
    std::memcpy(halves, vertices + 12, sizeof(halves));
    EXPECT_EQ((std::vector<float>{Math::HalfToFloat(halves[0]), Math::HalfToFloat(halves[1]), Math::HalfToFloat(halves[2]),
                                  Math::HalfToFloat(halves[4])}),
              (std::vector<float>{2.0f, 4.0f, -6.0f, 1.0f}));
    EXPECT_EQ(MeshXmlIndicesOf(driver, *mesh, chunk), (std::vector<uint32_t>{0, 1, 2}));

    // Bounds from the positions, through the half floats.
    EXPECT_EQ((std::vector<float>{chunk.boxMinimum.x, chunk.boxMinimum.y, chunk.boxMinimum.z}),
              (std::vector<float>{-2.0f, 0.0f, -6.0f}));
    EXPECT_EQ((std::vector<float>{chunk.boxMaximum.x, chunk.boxMaximum.y, chunk.boxMaximum.z}),
              (std::vector<float>{2.0f, 4.0f, 3.0f}));
    EXPECT_TRUE(chunk.boundsSet);
}

TEST(MeshXml, ChunksStartOnSixteenByteBoundariesAndKeepTheirOwnRanges)
{
    QmTest::RecordingGraphicsDriver driver;
    MeshXmlMessages capture;
    // 4 and 5 vertices of 8 bytes: blocks of 32 and 40 bytes, padded to 48 and 48.
    const std::shared_ptr<Mesh> mesh =
        ReadMeshXmlText(MeshXmlDocument(MeshXmlPositionGroup("a", 4, "0 1 2 3 2 1") + MeshXmlPositionGroup("b", 5, "4 2 3")), &driver);
    capture.Take();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->chunks.size(), 2u);
    const MeshChunk& a = *mesh->chunks[0];
    const MeshChunk& b = *mesh->chunks[1];
    // The range spans the lowest to the highest index used: 0 to 3 gives 4 here, and 2 to 4 gives
    // minimum 2 and range 3 for the second chunk, whose first two vertices are not referenced.
    EXPECT_EQ((std::vector<uint32_t>{a.vertexOffset, a.startIndex, a.minimumIndex, a.indexRange}),
              (std::vector<uint32_t>{0, 0, 0, 4}));
    // The first block's 32 bytes are already a multiple of 16 and still get 16 more, which puts
    // the second chunk at 48. Indices are packed without a gap: the second chunk starts at index
    // 6, byte 12, and the padding shows only in the total.
    EXPECT_EQ((std::vector<uint32_t>{b.vertexOffset, b.startIndex, b.minimumIndex, b.indexRange}),
              (std::vector<uint32_t>{48, 6, 2, 3}));
    EXPECT_EQ(mesh->vertexDataSize, 96u);
    // 12 and 6 index bytes, padded to 16 each.
    EXPECT_EQ(mesh->indexDataSize, 32u);
    EXPECT_EQ(MeshXmlIndicesOf(driver, *mesh, b), (std::vector<uint32_t>{4, 2, 3}));
    EXPECT_TRUE(mesh->FindChunk(u"B"));
}

TEST(MeshXml, OptimiseModesOnlyNameWhatTheyWouldDo)
{
    // Capitals in "ALL" and small letters in "indices" are both accepted, and a value that is not
    // known, such as "Everything", gets the message for "None".
    const struct
    {
        const char* value;
        const char* message;
    } cases[] = {
        {"None", "No mesh optimization performed.\n"},
        {"indices", "Performing index-buffer optimization.\n"},
        {"ALL", "Performing vertex- and index-buffer optimization.\n"},
        {"Everything", "No mesh optimization performed.\n"},
    };
    std::vector<uint8_t> reference;
    for (const auto& c : cases)
    {
        MeshXmlMessages capture;
        const std::shared_ptr<Mesh> mesh =
            ReadMeshXmlText(MeshXmlDocument(MeshXmlPositionGroup("g", 3, "0 1 2", std::string(" optimize=\"") + c.value + "\"")), nullptr);
        EXPECT_EQ(capture.Take(), c.message) << c.value;
        ASSERT_TRUE(mesh) << c.value;
        // The first mode's vertex bytes become the yardstick for the other three. They can be
        // compared with no driver present because the chunk keeps its own copy.
        if (reference.empty())
            reference = mesh->chunks[0]->vertexCopy;
        EXPECT_EQ(mesh->chunks[0]->vertexCopy, reference) << c.value;
    }
}

TEST(MeshXml, MetaTextAndUnknownElementsNeverReachTheMesh)
{
    // The Meta under the root holds a Data element that would get the document refused if it were
    // read as one. The Meta inside Data splits the numbers, and the two parts must still join to
    // six values. Notes is unknown and is passed over with its text.
    MeshXmlMessages capture;
    const std::shared_ptr<Mesh> mesh = ReadMeshXmlText(
        MeshXmlDocument("<Meta>7 7 7 7 <Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"9\">1</Data></Meta>\n"
                 "<MeshGroup Name=\"g\"><Notes>free</Notes>\n"
                 "<Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"2\">1 2 3 <Meta>9 9 9</Meta> 4 5 6</Data>\n"
                 "</MeshGroup>\n"),
        nullptr);
    capture.Take();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->chunks.size(), 1u);
    std::vector<float> values(6);
    // Two positions of 12 bytes each: Float3 is not narrowed, so the bytes can be copied straight
    // into floats. The size is asserted first because the copy reads 24 bytes.
    ASSERT_EQ(mesh->chunks[0]->vertexCopy.size(), 24u);
    std::memcpy(values.data(), mesh->chunks[0]->vertexCopy.data(), 24);
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(MeshXml, AnAllInstanceChunkCountsItsInstancesAndMakesInstanceData)
{
    MeshXmlInstanceDriver driver;
    MeshXmlMessages capture;
    const std::shared_ptr<Mesh> mesh = ReadMeshXmlText(
        MeshXmlDocument("<MeshGroup Name=\"grass\">\n"
                 "<Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"2\" Instance=\"1\">0 0 0 1 1 1</Data>\n"
                 "<Data Semantic=\"COLOR\" Type=\"Color\" ElementCount=\"2\" Instance=\"1\">1 2 3 4 5 6 7 8</Data>\n"
                 "</MeshGroup>\n"),
        &driver);
    capture.Take();
    ASSERT_TRUE(mesh);
    const MeshChunk& chunk = *mesh->chunks[0];
    // Both streams are marked as instance data, so they are interleaved into stream 0 like
    // ordinary vertices, 12 bytes of position plus 4 of color, and their two elements count as two
    // instances. The driver is asked for a single vertex stream, made per instance.
    EXPECT_EQ(chunk.instanceCount, 2);
    EXPECT_EQ(chunk.vertexSize, 16u);
    EXPECT_EQ(chunk.declaration[1].stream, 0);
    EXPECT_EQ(chunk.declaration[1].offset, 12);
    // Without indices the chunk draws all its vertices.
    EXPECT_EQ((std::vector<uint32_t>{chunk.minimumIndex, chunk.indexRange}), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(driver.instanceFlags, (std::vector<bool>{true}));
}

TEST(MeshXml, AChunkThatKeepsWideIndicesWidensTheOthers)
{
    QmTest::RecordingGraphicsDriver driver;
    MeshXmlMessages capture;
    // The second chunk's stream of 65536 elements keeps its indices 32-bit; the first was narrowed.
    const std::string wide = "<MeshGroup Name=\"wide\">\n"
                             "<Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"65536\">0 0 0 1 1 1</Data>\n"
                             "<Data Semantic=\"Indices\" IndexType=\"Index32\" IndexCount=\"3\">65535 1 0</Data>\n"
                             "</MeshGroup>\n";
    // The text holds only two of the 65536 positions and is accepted all the same, as the length
    // comes from ElementCount. Index 65535 would still fit in 16 bits; it is the length of the
    // stream that keeps the indices wide.
    const std::shared_ptr<Mesh> mesh = ReadMeshXmlText(MeshXmlDocument(MeshXmlPositionGroup("narrow", 3, "2 1 0") + wide), &driver);
    capture.Take();
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->chunks.size(), 2u);
    // The mesh has one index buffer with one width, so a single wide chunk widens the rest. The
    // narrow chunk's format and copy have to follow, its three indices growing from 6 to 12 bytes,
    // or they would be read at the wrong stride.
    EXPECT_EQ(mesh->indexFormat, Mesh::kIndex32);
    for (const auto& chunk : mesh->chunks)
    {
        EXPECT_EQ(chunk->indexFormat, Mesh::kIndex32);
        EXPECT_TRUE(ValidateMeshChunk(*chunk, mesh->vertexDataSize, mesh->indexDataSize, mesh->indexFormat));
    }
    EXPECT_EQ(MeshXmlIndicesOf(driver, *mesh, *mesh->chunks[0]), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(MeshXmlIndicesOf(driver, *mesh, *mesh->chunks[1]), (std::vector<uint32_t>{65535, 1, 0}));
    EXPECT_EQ(mesh->chunks[0]->indexCopy.size(), 12u);
    EXPECT_EQ((std::vector<uint32_t>{mesh->chunks[1]->minimumIndex, mesh->chunks[1]->indexRange}),
              (std::vector<uint32_t>{0, 65536}));
}

TEST(MeshXml, DocumentsThatCannotMakeAMeshGiveNoneAndLeaveNoStream)
{
    const std::string good = MeshXmlPositionGroup("g", 3, "0 1 2");
    // Wrong nesting, such as Data right under the root, refuses the whole document even with a
    // good group beside it. An index past the vertices costs only its own chunk, but here that is
    // the only one, and a mesh without chunks is refused too.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"malformed XML", MeshXmlDocument(good).substr(0, 120)},
        {"no ModelMeshData", "<Mesh>" + good + "</Mesh>"},
        {"index stream first", MeshXmlDocument("<MeshGroup><Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 "
                                        "2</Data><Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"3\"/>"
                                        "</MeshGroup>")},
        {"unknown type", MeshXmlDocument("<MeshGroup><Data Semantic=\"POSITION\" Type=\"Float5\" ElementCount=\"3\">1 2 3</Data>"
                                  "</MeshGroup>")},
        {"unknown semantic", MeshXmlDocument("<MeshGroup><Data Semantic=\"SHINE\" Type=\"Float3\" ElementCount=\"3\">1</Data>"
                                      "</MeshGroup>")},
        {"stream-0 lengths differ",
         MeshXmlDocument("<MeshGroup><Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"3\">1 2 3</Data>"
                  "<Data Semantic=\"NORMAL\" Type=\"Float3\" ElementCount=\"3000\">0 0 1</Data></MeshGroup>")},
        {"index past the vertices", MeshXmlDocument(MeshXmlPositionGroup("g", 3, "0 1 3"))},
        {"two index streams",
         MeshXmlDocument("<MeshGroup><Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"3\">1 2 3</Data>"
                  "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 2</Data>"
                  "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 2</Data></MeshGroup>")},
        {"a stream without counts", MeshXmlDocument("<MeshGroup><Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"3\">1"
                                             "</Data><Data Semantic=\"NORMAL\" Type=\"Float3\">0</Data></MeshGroup>")},
        {"no position", MeshXmlDocument("<MeshGroup><Data Semantic=\"NORMAL\" Type=\"Float3\" ElementCount=\"3\">1</Data>"
                                 "</MeshGroup>")},
        {"Data under the root",
         MeshXmlDocument("<Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"3\">1 2 3</Data>" + good)},
        {"Data under an unknown element",
         MeshXmlDocument("<MeshGroup><Wrap><Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"3\">1</Data></Wrap>"
                  "</MeshGroup>")},
        {"MeshGroup in a MeshGroup", MeshXmlDocument("<MeshGroup>" + good + "</MeshGroup>")},
        {"ModelMeshData inside another", "<Outer>" + MeshXmlDocument(good) + "</Outer>"},
        {"no chunks", MeshXmlDocument("")},
    };
    for (const auto& c : cases)
    {
        // A driver for each case, so a stream left alive is counted against the document that made
        // it.
        QmTest::RecordingGraphicsDriver driver;
        MeshXmlMessages capture;
        const std::shared_ptr<Mesh> mesh = ReadMeshXmlText(c.text, &driver);
        capture.Take();
        EXPECT_FALSE(mesh) << c.what;
        EXPECT_EQ(driver.LiveBufferCount(), 0u) << c.what;
    }
}

TEST(MeshXml, AChunkThatFailsIsLeftOutAndTheOthersKept)
{
    MeshXmlMessages capture;
    const std::shared_ptr<Mesh> mesh =
        ReadMeshXmlText(MeshXmlDocument(MeshXmlPositionGroup("bad", 3, "0 1 9") + MeshXmlPositionGroup("good", 3, "0 1 2")), nullptr);
    capture.Take();
    ASSERT_TRUE(mesh);
    // Index 9 lies past the three vertices of the first group. Only that chunk is dropped, and it
    // takes no room in the buffers: the second group becomes the first chunk, at offset 0.
    ASSERT_EQ(mesh->chunks.size(), 1u);
    EXPECT_TRUE(mesh->FindChunk(u"good"));
    EXPECT_EQ(mesh->chunks[0]->vertexOffset, 0u);
}

namespace
{
class MeshXmlBytesHold final : public XMLParser2::IResourceHold
{
public:
    explicit MeshXmlBytesHold(std::string bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::string m_bytes;
};

ResourceFetch MeshXmlFetchFrom(const std::map<std::string, std::string>& files)
{
    // The map is captured by value, so the function can outlive the caller's map and does not see
    // later changes to it. Names are matched exactly, so a request with capitals succeeds only if
    // it was lowered beforehand.
    return [files](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
    {
        const auto found = files.find(std::string(name.ToNarrow().c_str()));
        return found == files.end() ? nullptr : std::make_unique<MeshXmlBytesHold>(found->second);
    };
}

std::string MeshXmlGffMesh(const std::string& name)
{
    // Three vertices of 12 zero bytes each and no indices are enough for a valid file. The chunk
    // name "gff" is what tells this form from the XML one after loading.
    Fixtures::MeshFile file;
    file.name = name;
    file.vertices.assign(36, 0);
    Fixtures::MeshFileChunk chunk;
    chunk.name = "gff";
    chunk.vertexCount = 3;
    chunk.indexRange = 3;
    file.chunks.push_back(chunk);
    const std::vector<uint8_t> bytes = Fixtures::WriteMeshFile(file);
    return std::string(bytes.begin(), bytes.end());
}
}

TEST(MeshXml, TheManagerReadsTheXmlFormFirstAndTheGffFormWhenItGivesNoMesh)
{
    MeshXmlMessages capture;
    // The group in broken.msh.xml is never closed, so the XML form exists but gives no mesh and
    // the manager goes on to the GFF form. For "both" either form would load, and the chunk's name
    // shows which one was taken.
    std::map<std::string, std::string> files = {
        {"both.msh.xml", MeshXmlDocument(kMeshXmlExampleGroup)},
        {"both.msh", MeshXmlGffMesh("both")},
        {"broken.msh.xml", MeshXmlDocument("<MeshGroup>")},
        {"broken.msh", MeshXmlGffMesh("broken")},
    };
    GraphicsStructuresManager manager(MeshXmlFetchFrom(files));
    const MeshReference both = manager.LoadMesh(u"Both");
    const MeshReference broken = manager.LoadMesh(u"broken");
    // Read on its own, the XML form is asked for by its full name.
    const MeshReference single = manager.ReadMeshFile(u"both.msh.xml");
    capture.Take();
    ASSERT_TRUE(both && broken && single);
    EXPECT_TRUE(both->FindChunk(u"body"));
    EXPECT_TRUE(broken->FindChunk(u"gff"));
    // LoadMesh also stores what it read: FindMesh returns the same object, not a second copy.
    EXPECT_EQ(manager.FindMesh(u"both"), both);
    EXPECT_TRUE(single->FindChunk(u"body"));
}

TEST(MeshXml, HeadMeshesKeepFullPrecisionPositionsThroughTheManager)
{
    MeshXmlMessages capture;
    std::map<std::string, std::string> files = {{"uhm_head.msh.xml", MeshXmlDocument(kMeshXmlExampleGroup)}};
    GraphicsStructuresManager manager(MeshXmlFetchFrom(files));
    const MeshReference mesh = manager.LoadMesh(u"uhm_head");
    capture.Take();
    ASSERT_TRUE(mesh);
    // The first test reads this same group and gets StreamTypeFloat16x4; the difference here is
    // the mesh's name and the way through the manager.
    EXPECT_EQ(mesh->chunks[0]->declaration[0].type, StreamTypeFloat4);
    // The flag is read without naming a mesh, so it is shared state. It has to be off again after
    // the load, or meshes read later could miss their narrowing.
    EXPECT_FALSE(GetKeepFullPrecisionFlag());
}

TEST(MeshXml, TheFixtureModelWithOnlyAnXmlMeshGetsItsMeshAndChunk)
{
    std::map<std::string, std::string> files;
    for (const Fixtures::ModelSetFile& file : Fixtures::FixtureXmlMeshModelFiles("barrel"))
        files[file.name] = std::string(file.bytes.begin(), file.bytes.end());
    // Makes sure there is no GFF mesh in the set; otherwise the mesh could come from there and the
    // checks below would say nothing about the XML form.
    ASSERT_EQ(files.count("barrel.msh"), 0u);
    MeshXmlMessages capture;
    GraphicsStructuresManager manager(MeshXmlFetchFrom(files));
    const BlueprintReference blueprint = manager.LoadBlueprint(u"barrel");
    capture.Take();
    ASSERT_TRUE(blueprint);
    ASSERT_EQ(blueprint->meshes.size(), 1u);
    ASSERT_TRUE(blueprint->meshes[0]);
    const MeshChunk* chunk = blueprint->meshes[0]->FindChunk(u"barrel_chunk");
    ASSERT_TRUE(chunk);
    EXPECT_EQ((std::vector<uint32_t>{chunk->vertexCount, chunk->indexCount, chunk->indexRange}),
              (std::vector<uint32_t>{3, 3, 3}));
}
