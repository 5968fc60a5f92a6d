// The mesh XML writer and the manager's export: the exact text, names the writer refuses, a
// failed write keeping the old file, and an exported mesh read back through the manager.

#include "base/app/services/IGraphicsInternal.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/MeshBuilderXML2.h"
#include "graphics/models/MeshXMLWriter.h"
#include "graphics/scene/Mesh.h"
#include "platform/win32/FileFaults.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tests/support/ScopedAppService.h"
#include "tests/support/ScratchFolder.h"

#include "base/math/HalfFloat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Hands out whichever driver a test sets, and null until then. The pointer is borrowed, so the
// driver has to live at least as long as this service is installed.
class MeshWriterFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* driver = nullptr;
};

// Widens byte by byte without decoding, which is exact for ASCII paths.
YDBase::YDString MeshWriterPath(const std::string& path)
{
    return YDBase::YDString(std::u16string(path.begin(), path.end()).c_str());
}

// Keeps its own copy of the bytes, so the pointer from GetData stays good for the life of the hold
// even if the file on disk is replaced meanwhile.
class MeshWriterFileHold final : public XMLParser2::IResourceHold
{
public:
    explicit MeshWriterFileHold(std::string bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::string m_bytes;
};

// Resources as the files of one folder.
ResourceFetch MeshWriterFolderFetch(const QmTest::ScratchFolder& folder)
{
    // The lambda keeps a reference to the folder, so the folder must outlive each manager built on
    // this fetch. The second argument is ignored: a resource is found by its file name alone, and
    // a missing file answers null.
    return [&folder](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
    {
        const std::string file(name.ToNarrow().c_str());
        if (!folder.Exists(file))
            return nullptr;
        return std::make_unique<MeshWriterFileHold>(folder.ReadBytes(file));
    };
}

// The second and third positions are chosen for the number format: 1e-05 and 123456789 both come
// out in exponent form. The indices run 0 2 1 so that a writer which renumbered or sorted them
// would be noticed.
const char kMeshWriterSource[] =
    "<ModelMeshData Name=\"src\"><MeshGroup Name=\"body\">"
    "<Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"3\">0.5 0 -1  2 4 6  1e-05 123456789 3</Data>"
    "<Data Semantic=\"NORMAL\" Type=\"Float3\" ElementCount=\"3\">0 0 1 0 1 0 1 0 0</Data>"
    "<Data Semantic=\"TEXCOORD\" Type=\"Float2\" ElementCount=\"3\">0 0 1 0 0.25 1</Data>"
    "<Data Semantic=\"Indices\" IndexType=\"Index32\" IndexCount=\"3\">0 2 1</Data>"
    "</MeshGroup></ModelMeshData>";

// Whatever the reader prints is captured and dropped to keep the test output readable. With a null
// driver the mesh exists in memory but has no device streams.
std::shared_ptr<Mesh> MeshWriterRead(const std::string& text, Graphics::GraphicsDriver* driver)
{
    testing::internal::CaptureStdout();
    std::shared_ptr<Mesh> mesh =
        ReadMeshXML(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), driver);
    testing::internal::GetCapturedStdout();
    return mesh;
}
}

TEST(MeshXmlWriter, GroupsAreWrittenInTheFixedOrderAndSpelling)
{
    QmTest::ScratchFolder scratch;
    // The numbers keep their dot whatever the locale.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    std::unique_ptr<MeshXMLFile> file = OpenMeshXMLFile(MeshWriterPath(scratch.Path()), u"Rock & \"Co\"");
    // Two positions, one normal, an empty list, one binormal, two texture coordinate sets and five
    // indices. The empty list produces no Data element, and the five indices are counted as 5
    // while just the whole triangle 0 1 2 is written.
    WriteMeshGroup(*file, u"a<b>", {Math::Vector4f(0.5f, -1.0f, 1e-5f, 1.0f), Math::Vector4f(123456789.0f, 0, 0, 1)},
                   {Math::Vector4f(0, 0, 1, 0)}, {}, {Math::Vector4f(1, 0, 0, 0)}, {{{0.25f, 1.0f}}, {{3.0f, 4.5f}}},
                   {0, 1, 2, 2, 1});
    WriteMeshGroup(*file, u"empty", {}, {}, {}, {}, {}, {});
    // Closing takes over the file object and reports whether the write succeeded, so the text is
    // compared after this call.
    EXPECT_TRUE(CloseMeshXMLFile(std::move(file)));
    // setlocale answers null when the German locale is not installed, so this pointer says whether
    // the switch happened; it does not hold the earlier setting. The numeric locale returns to
    // "C", the one a program starts in.
    if (previous)
        std::setlocale(LC_NUMERIC, "C");
    // The order is the writer's own and not that of the arguments: BINORMAL comes before NORMAL
    // although the normals were passed first. Numbers carry six significant digits, so 123456789
    // becomes 1.23457e+08.
    const std::string expected =
        "<?xml version=\"1.0\" ?>\n"
        "<ModelMeshData Name=\"Rock &amp; &quot;Co&quot;\" Version=\"1\">\n"
        "<MeshGroup Name=\"a&lt;b&gt;\">\n"
        "<Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"2\">\n"
        "<![CDATA[0.5 -1 1e-05 1\n1.23457e+08 0 0 1\n]]>\n</Data>\n"
        "<Data Semantic=\"TEXCOORD\" Type=\"Float2\" ElementCount=\"1\">\n<![CDATA[0.25 1\n]]>\n</Data>\n"
        "<Data Semantic=\"TEXCOORD\" Type=\"Float2\" ElementCount=\"1\">\n<![CDATA[3 4.5\n]]>\n</Data>\n"
        "<Data Semantic=\"BINORMAL\" Type=\"Float4\" ElementCount=\"1\">\n<![CDATA[1 0 0 0\n]]>\n</Data>\n"
        "<Data Semantic=\"NORMAL\" Type=\"Float4\" ElementCount=\"1\">\n<![CDATA[0 0 1 0\n]]>\n</Data>\n"
        "<Data Semantic=\"Indices\" IndexType=\"Index32\" IndexCount=\"5\">\n<![CDATA[0 1 2\n]]>\n</Data>\n"
        "</MeshGroup>"
        "<MeshGroup Name=\"empty\">\n</MeshGroup>"
        "</ModelMeshData>";
    // Escaping applies to the XML text; the file name keeps the raw ampersand and quotes.
    EXPECT_EQ(scratch.ReadBytes("Rock & \"Co\".msh.xml"), expected);
}

TEST(MeshXmlWriter, TheExportReadsBackThroughTheManagerWithEqualPositions)
{
    QmTest::ScratchFolder scratch;
    QmTest::RecordingGraphicsDriver driver;
    MeshWriterFrontEnd frontEnd;
    frontEnd.driver = &driver;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics(&Ydrin::AppServices::graphics, &frontEnd);
    // Locals are destroyed in reverse order, so the manager goes first, while the service, the
    // driver and the folder behind its fetch still exist.
    GraphicsStructuresManager manager(MeshWriterFolderFetch(scratch));

    // A head name keeps the positions' full precision on the way back.
    const std::shared_ptr<Mesh> source = MeshWriterRead(kMeshWriterSource, &driver);
    ASSERT_TRUE(source);
    ASSERT_TRUE(manager.ExportDriverMeshXML(*source, MeshWriterPath(scratch.Path()), u"uhm_export"));
    // Reading the streams back takes locks on the driver's buffers; each must be released by the
    // time the export returns.
    EXPECT_EQ(driver.OpenLockCount(), 0);

    const std::string text = scratch.ReadBytes("uhm_export.msh.xml");
    // The source has three components per position; the export writes four, with 1 as the last.
    EXPECT_NE(text.find("<MeshGroup Name=\"body\">\n<Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"3\">\n"
                        "<![CDATA[0.5 0 -1 1\n2 4 6 1\n1e-05 1.23457e+08 3 1\n]]>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("IndexCount=\"3\">\n<![CDATA[0 2 1\n]]>"), std::string::npos) << text;

    testing::internal::CaptureStdout();
    // The source mesh was read without the manager, so this load can't be answered from a cache
    // and has to go through the exported file.
    const MeshReference back = manager.LoadMesh(u"uhm_export");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(back);
    const MeshChunk* chunk = back->FindChunk(u"body");
    ASSERT_TRUE(chunk);
    // The copy below reads plain 32-bit floats from the start of each vertex, so another position
    // type would make its offsets meaningless.
    ASSERT_EQ(chunk->declaration[0].type, 3) << "four floats";
    std::vector<float> positions;
    for (uint32_t v = 0; v < chunk->vertexCount; ++v)
        for (int c = 0; c < 3; ++c)
        {
            float value = 0;
            // Copied because a float inside a byte buffer need not be aligned. Vertex 1, component
            // 2 is read at vertexSize + 8.
            std::memcpy(&value, chunk->vertexCopy.data() + v * chunk->vertexSize + 4 * c, 4);
            positions.push_back(value);
        }
    // The third position returns as 123457000 because the text held 1.23457e+08; the digits lost
    // in writing don't come back.
    EXPECT_EQ(positions, (std::vector<float>{0.5f, 0, -1, 2, 4, 6, 1e-5f, 123457000.0f, 3}));
    EXPECT_EQ(chunk->indexCount, 3u);
}

TEST(MeshXmlWriter, UnsafeNamesAndFailedWritesAnswerFalseAndLeaveTheFolderAsItWas)
{
    QmTest::ScratchFolder scratch;
    QmTest::RecordingGraphicsDriver driver;
    MeshWriterFrontEnd frontEnd;
    frontEnd.driver = &driver;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics(&Ydrin::AppServices::graphics, &frontEnd);
    GraphicsStructuresManager manager(MeshWriterFolderFetch(scratch));
    const std::shared_ptr<Mesh> source = MeshWriterRead(kMeshWriterSource, &driver);
    ASSERT_TRUE(source);
    std::filesystem::create_directories(scratch / "sub");
    const YDBase::YDString folder = MeshWriterPath(scratch / "sub");

    // Empty, climbing, with either separator, with a drive colon, or with a control character:
    // each is refused before a file appears.
    for (const char16_t* name : {u"", u"../up", u"a/b", u"a\\b", u"..", u"c:head", u"tab\there"})
        EXPECT_FALSE(manager.ExportDriverMeshXML(*source, folder, name));
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "sub"));
    // Joined to the target folder, "../up" would have landed here, one level higher.
    EXPECT_FALSE(scratch.Exists("up.msh.xml"));

    scratch.Write("sub/kept.msh.xml", "old");
    // The fault stays set until it is cleared, and the last export of this test writes the same
    // name, so it is lifted straight after the failing call.
    Win32::SetWriteFault("kept.msh.xml");
    EXPECT_FALSE(manager.ExportDriverMeshXML(*source, folder, u"kept"));
    Win32::SetWriteFault("");
    EXPECT_EQ(scratch.ReadBytes("sub/kept.msh.xml"), "old");
    EXPECT_FALSE(manager.ExportDriverMeshXML(*source, MeshWriterPath(scratch / "missing"), u"kept"));

    // A mesh without device streams has nothing to read back.
    const std::shared_ptr<Mesh> memoryOnly = MeshWriterRead(kMeshWriterSource, nullptr);
    EXPECT_FALSE(manager.ExportDriverMeshXML(*memoryOnly, folder, u"memory"));
    EXPECT_FALSE(scratch.Exists("sub/memory.msh.xml"));
    // The same mesh, folder and name now succeed, which pins the earlier failure on the fault and
    // shows that an existing file is replaced.
    EXPECT_TRUE(manager.ExportDriverMeshXML(*source, folder, u"kept"));
    EXPECT_NE(scratch.ReadBytes("sub/kept.msh.xml"), "old");
}
