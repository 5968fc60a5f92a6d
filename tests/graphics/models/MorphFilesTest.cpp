// The morph file forms: the ".mor.xml" text against a hand-written golden file and read back, the
// reader's rules for names, parts, translations and streams, the "MORP" GFF form round trip and
// its refusals, and a hero morph written and read back from its bytes through the manager.

#include "base/app/services/IGraphicsInternal.h"
#include "graphics/driver/VertexInput.h"
#include "graphics/materials/MaterialObject.h"
#include "graphics/models/GraphicsStructuresManager.h"
#include "graphics/models/MorphBuilderXML.h"
#include "graphics/scene/Morph.h"
#include "graphics/scene/Object.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/xml/XMLResourceRequest.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "tests/support/ScopedAppService.h"

#include "base/math/HalfFloat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// A recording driver whose stream locks can be turned off partway through a test. The writers read
// vertex data back through a lock, so this is how the tests make a write fail after a morph has
// been built normally.
class MorphFileDriver final : public QmTest::RecordingGraphicsDriver
{
public:
    void* LockStream(Graphics::RenderStream* stream, uint32_t offset, uint32_t size, uint32_t flags) override
    {
        // A refused lock returns null before the base class sees the call, so the recorder has
        // nothing to count as an open lock.
        return refuseLocks ? nullptr : RecordingGraphicsDriver::LockStream(stream, offset, size, flags);
    }
    bool refuseLocks = false;
};

// A graphics service that hands out one borrowed driver. The pointer is null until a test sets it,
// and the driver must outlive this object.
class MorphFileFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    Graphics::GraphicsDriver* GetDriverForCurrentThread() override { return driver; }
    Graphics::GraphicsDriver* driver = nullptr;
};

// An in-memory resource that owns its bytes, so a hold stays valid whatever later happens to the
// container the bytes were copied from.
class MorphFileHold final : public XMLParser2::IResourceHold
{
public:
    explicit MorphFileHold(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return m_bytes.data(); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    std::vector<uint8_t> m_bytes;
};

// The span borrows the characters of the text, without the terminating zero, so the string must
// outlive each use of the result.
std::span<const uint8_t> MorphFileBytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Parses morph text with standard output captured and thrown away, so whatever the reader prints
// stays out of the test log. The driver may be null for text that holds no vertex data. The result
// is null when the text gives no morph.
MorphReference MorphFileReadXML(const std::string& text, Graphics::GraphicsDriver* driver)
{
    // Google Test allows one stdout capture at a time, so the capture must be closed again before
    // the return, and callers must not hold one open themselves.
    testing::internal::CaptureStdout();
    MorphReference morph = ReadMorphXML(MorphFileBytes(text), driver);
    testing::internal::GetCapturedStdout();
    return morph;
}

// A four-float POSITION stream of the given values, made through the driver.
void MorphFileSetPositions(Morph::NodeInfo& info, Graphics::GraphicsDriver& driver, const std::vector<float>& values)
{
    // The size is passed in bytes, four for each float: the eight values of the sample make 32
    // bytes.
    info.stream = driver.CreateVertexStream(values.data(), static_cast<uint32_t>(values.size() * 4), 2, 1, false, false);
    info.streamDriver = &driver;
    // Two entries: one for the position element, and the closing entry with stream -1 that marks
    // the end of the declaration.
    info.declaration = std::make_unique<Graphics::VertexElement[]>(2);
    // One element in stream 0 at offset 0. Its type, 3, is four full floats, which the text form
    // names Float4, and its usage of 0 comes out as POSITION.
    info.declaration[0] = {0, 0, 3, 0, 0, 0};
    info.declaration[1] = {-1, 0, -1, -1, 0, 0};
    // Four floats make a vertex, so eight values give two vertices. The list length should be a
    // multiple of four, because the division drops a remainder.
    info.vertexCount = static_cast<uint32_t>(values.size() / 4);
    info.movesVertices = true;
}

// Copies a node's whole stream out of the recording driver as floats, or gives an empty list when
// the driver has no bytes for it. The result makes sense for streams built of full floats alone;
// packed elements such as half floats would come out as nonsense.
std::vector<float> MorphFilePositions(const Morph::NodeInfo& info, QmTest::RecordingGraphicsDriver& driver)
{
    const uint8_t* bytes = driver.StreamBytes(info.stream);
    if (!bytes)
        return {};
    // The product is widened to 64 bits before the division. Two vertices of 16 bytes give 32 / 4
    // = 8 floats.
    std::vector<float> values(uint64_t(info.vertexCount) * info.GetVertexSize() / 4);
    std::memcpy(values.data(), bytes, values.size() * 4);
    return values;
}

// The morph of the golden file: a moved bone, and a face with positions and material values.
MorphReference MorphFileSample(Graphics::GraphicsDriver& driver)
{
    auto morph = std::make_shared<Morph>(&driver);
    morph->SetName(u"hero_head");
    morph->GetPartNames() = {u"uh_hed_a", u"uh_har_b"};
    morph->GetTintFileNames() = {u"tint_skin"};
    // The fourth component is 0 here, yet the golden text shows 1.0 in that place, so w does not
    // survive the text form and the comparison helper leaves it out.
    morph->GetOrAddNodeInfo(u"bone").translation = Math::Vector4f(1.0f, 2.5f, -3.0f, 0.0f);
    // The reference is last used before the next node is added, so nothing here depends on node
    // infos keeping their address when the collection grows.
    Morph::NodeInfo& face = morph->GetOrAddNodeInfo(u"face");
    // Two vertices. The 1e-5 is there to pin how small numbers are written: the golden text
    // expects 1e-05 with an exponent.
    MorphFileSetPositions(face, driver, {0, 1, 2, 1, 0.5f, -1, 1e-5f, 1});
    face.materialObject = std::make_unique<Graphics::MaterialObject>(&driver);
    // The parameters are set as float, vector, array, while the golden text lists array, vector,
    // float. The written order therefore does not follow the order of these calls.
    face.materialObject->SetFloatParameter(u"fSpec", 0.5f);
    face.materialObject->SetVector4fParameter(u"vTint", Math::Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    face.materialObject->SetVector4fArrayParameter(u"aBands", {Math::Vector4f(1, 2, 3, 4), Math::Vector4f(5, 6, 7, 8)});
    // A node that changes nothing is left out of the text form.
    morph->GetOrAddNodeInfo(u"still");
    return morph;
}

// Compared byte for byte, so the blank after the last number of a row, the tabs and the space
// before the closing slash of the float line all count. The root name carries the ".mor.xml"
// ending, which the morph's own name does not have.
const char kMorphFileGolden[] = "<?xml version=\"1.0\" ?>\n"
                                "<Morph Name=\"hero_head.mor.xml\">\n"
                                "<Part Name=\"uh_hed_a\"/>\n"
                                "<Part Name=\"uh_har_b\"/>\n"
                                "<TintFile Name=\"tint_skin\"/>\n"
                                "<MeshHierarchy Name=\"bone\">\n"
                                "<Translation>\n"
                                "<![CDATA[1 2.5 -3 1.0 ]]>\n"
                                "</Translation>\n"
                                "</MeshHierarchy>\n"
                                "<MeshHierarchy Name=\"face\">\n"
                                "<Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"2\">\n"
                                "<![CDATA[0 1 2 1 \n"
                                "0.5 -1 1e-05 1 \n"
                                "]]>\n"
                                "</Data>\n"
                                "<MaterialObjectParameters>\n"
                                "\t<vector4farray Name=\"aBands\" value=\"1 2 3 4 5 6 7 8 \"/>\n"
                                "\t<vector4f Name=\"vTint\" value=\"0.25 0.5 0.75 1 \"/>\n"
                                "\t<float Name=\"fSpec\" value=\"0.5\" />\n"
                                "</MaterialObjectParameters>\n"
                                "</MeshHierarchy>\n"
                                "</Morph>\n";

// Checks a morph that was read back against the sample, for the text form and the GFF form alike.
// It leaves out the node "still", which the two forms treat differently. A failed ASSERT here
// returns from this helper alone, and the calling test carries on.
void ExpectMorphFileSampleEqual(const Morph& back, QmTest::RecordingGraphicsDriver& driver)
{
    EXPECT_EQ(back.GetName(), u"hero_head");
    EXPECT_EQ(back.GetPartNames(), (std::vector<YDBase::YDString>{u"uh_hed_a", u"uh_har_b"}));
    EXPECT_EQ(back.GetTintFileNames(), (std::vector<YDBase::YDString>{u"tint_skin"}));
    const Morph::NodeInfo& bone = back.GetNodeInfo(u"bone");
    EXPECT_EQ(bone.translation.x, 1.0f);
    EXPECT_EQ(bone.translation.y, 2.5f);
    EXPECT_EQ(bone.translation.z, -3.0f);
    const Morph::NodeInfo& face = back.GetNodeInfo(u"face");
    // Stops before the stream is used. The ASSERTs on the material parameters below do the same
    // for the pointers that are then dereferenced.
    ASSERT_TRUE(face.stream);
    EXPECT_EQ(face.vertexCount, 2u);
    EXPECT_EQ(face.GetVertexSize(), 16u);
    EXPECT_EQ(MorphFilePositions(face, driver), (std::vector<float>{0, 1, 2, 1, 0.5f, -1, 1e-5f, 1}));
    ASSERT_TRUE(face.materialObject);
    ASSERT_TRUE(face.materialObject->GetFloatParameter(u"fSpec"));
    EXPECT_EQ(*face.materialObject->GetFloatParameter(u"fSpec"), 0.5f);
    ASSERT_TRUE(face.materialObject->GetVector4fParameter(u"vTint"));
    EXPECT_EQ(face.materialObject->GetVector4fParameter(u"vTint")->z, 0.75f);
    ASSERT_TRUE(face.materialObject->GetVector4fArrayParameter(u"aBands"));
    EXPECT_EQ(face.materialObject->GetVector4fArrayParameter(u"aBands")->size(), 2u);
    // The last component of the last vector shows that the array came back at full length and in
    // order.
    EXPECT_EQ((*face.materialObject->GetVector4fArrayParameter(u"aBands"))[1].w, 8.0f);
}
}

TEST(MorphXml, TheWriterProducesTheGoldenTextAndItReadsBackAsAnEqualMorph)
{
    MorphFileDriver driver;
    const MorphReference morph = MorphFileSample(driver);
    std::string text;
    ASSERT_TRUE(WriteMorphXMLText(*morph, &driver, text));
    EXPECT_EQ(text, kMorphFileGolden);
    // The writer has to lock the face's stream to read its positions; a count of zero proves that
    // each lock was released again.
    EXPECT_EQ(driver.OpenLockCount(), 0);

    const MorphReference back = MorphFileReadXML(text, &driver);
    ASSERT_TRUE(back);
    ExpectMorphFileSampleEqual(*back, driver);
}

TEST(MorphXml, NamesThatNeedEscapingRoundTrip)
{
    MorphFileDriver driver;
    auto morph = std::make_shared<Morph>(&driver);
    morph->SetName(u"a\"b<c&d>e");
    morph->GetPartNames() = {u"p&\"<"};
    // The translation must not be zero: a node that changes nothing is left out of the text, and
    // the check for the node after reading would then fail.
    morph->GetOrAddNodeInfo(u"n<\"&>").translation = Math::Vector4f(1, 0, 0, 0);
    std::string text;
    ASSERT_TRUE(WriteMorphXMLText(*morph, &driver, text));
    // The quote, both angle brackets and the ampersand are escaped inside the attribute, and the
    // ending is added after the escaped name.
    EXPECT_NE(text.find("Name=\"a&quot;b&lt;c&amp;d&gt;e.mor.xml\""), std::string::npos) << text;
    const MorphReference back = MorphFileReadXML(text, &driver);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetName(), u"a\"b<c&d>e");
    EXPECT_EQ(back->GetPartNames(), (std::vector<YDBase::YDString>{u"p&\"<"}));
    EXPECT_TRUE(back->HasNodeInfo(u"n<\"&>"));
}

TEST(MorphXml, AnUnnamedMorphOrAnUnreadableStreamWritesNothing)
{
    MorphFileDriver driver;
    Morph unnamed(&driver);
    // A marker value: both failed writes below must leave the caller's string as it was, with no
    // partial text in it.
    std::string text = "kept";
    EXPECT_FALSE(WriteMorphXMLText(unnamed, &driver, text));
    // The sample is built while locks still work, so the write is the step that meets the refusal.
    const MorphReference morph = MorphFileSample(driver);
    driver.refuseLocks = true;
    EXPECT_FALSE(WriteMorphXMLText(*morph, &driver, text)) << "a head without its shape is not written";
    EXPECT_EQ(text, "kept");
}

TEST(MorphXml, TheReaderCutsNamesKeepsPartsOnceAndTintsAlways)
{
    struct Case
    {
        const char* name;
        const char16_t* expected;
    };
    // The cut does not need the full ending: "he.mor_x" becomes "he", and a name without an ending
    // stays whole.
    for (const Case& c : {Case{"head.mor.xml", u"head"}, Case{"head", u"head"}, Case{"he.mor_x", u"he"}})
    {
        const MorphReference morph =
            MorphFileReadXML(std::string("<Morph Name=\"") + c.name + "\"></Morph>", nullptr);
        ASSERT_TRUE(morph) << c.name;
        EXPECT_EQ(morph->GetName(), c.expected) << c.name;
    }
    // One text that covers several rules at once. The root is written in lower case and is still
    // accepted, and translations are given both as plain text and as CDATA.
    const MorphReference morph = MorphFileReadXML(
        "<morph Name=\"m\"><Part Name=\"a\"/><Part Name=\"a\"/><Part Name=\"\"/><Part Name=\"\"/>"
        "<TintFile Name=\"t\"/><TintFile Name=\"t\"/>"
        "<MeshHierarchy Name=\"n\"><Translation>1 2</Translation></MeshHierarchy>"
        "<MeshHierarchy Name=\"n\"><Translation>9 9 9</Translation></MeshHierarchy>"
        "<MeshHierarchy Name=\"w\"><Translation><![CDATA[1.5 -2 3e2 1.0]]></Translation></MeshHierarchy>"
        "</morph>",
        nullptr);
    ASSERT_TRUE(morph);
    // The second "a" is dropped as a duplicate, but both empty names stay, so the duplicate rule
    // does not apply to empty parts.
    EXPECT_EQ(morph->GetPartNames(), (std::vector<YDBase::YDString>{u"a", u"", u""}));
    EXPECT_EQ(morph->GetTintFileNames(), (std::vector<YDBase::YDString>{u"t", u"t"}));
    const Math::Vector4f n = morph->GetNodeInfo(u"n").translation;
    // "1 2" lacks a third number, which reads as 0. The second node named "n" with 9 9 9 is
    // ignored; the GFF reader does the opposite and lets the later node win.
    EXPECT_EQ((std::vector<float>{n.x, n.y, n.z}), (std::vector<float>{1, 2, 0})) << "the first node stays";
    const Math::Vector4f w = morph->GetNodeInfo(u"w").translation;
    // Exponents are understood, so 3e2 becomes 300, and the trailing 1.0 does not disturb the
    // three values.
    EXPECT_EQ((std::vector<float>{w.x, w.y, w.z}), (std::vector<float>{1.5f, -2, 300}));
    EXPECT_FALSE(MorphFileReadXML("<Other Name=\"m\"/>", nullptr)) << "no Morph element, no morph";
    EXPECT_FALSE(MorphFileReadXML("<Morph Name=\"m\"><Part", nullptr)) << "malformed";
}

TEST(MorphXml, StreamsOfOneNodeAreInterleavedAndACountMismatchDropsTheNode)
{
    MorphFileDriver driver;
    // Four vertices whose x, y and z run from 1 to 12, so a value read at a wrong offset shows up
    // as a wrong number.
    const std::string position = "<Data Semantic=\"POSITION\" Type=\"Float4\" ElementCount=\"4\">"
                                 "1 2 3 1 4 5 6 1 7 8 9 1 10 11 12 1</Data>";
    // The declared count always matches the values supplied, so what is wrong in the "bad" node is
    // purely that its two streams disagree: four positions against five texture coordinates.
    const auto texcoords = [](int count)
    {
        std::string values;
        for (int i = 0; i < count; ++i)
            values += "0.5 0.25 ";
        return "<Data Semantic=\"TEXCOORD\" Type=\"Float2\" ElementCount=\"" + std::to_string(count) + "\">" +
               values + "</Data>";
    };
    const MorphReference morph = MorphFileReadXML("<Morph Name=\"m\"><MeshHierarchy Name=\"good\">" + position +
                                                      texcoords(4) + "</MeshHierarchy><MeshHierarchy Name=\"bad\">" +
                                                      position + texcoords(5) + "</MeshHierarchy></Morph>",
                                                  &driver);
    ASSERT_TRUE(morph);
    // The mismatch costs the whole node, not just its texture coordinates, while the morph and its
    // other node are still read.
    EXPECT_FALSE(morph->HasNodeInfo(u"bad"));
    const Morph::NodeInfo& good = morph->GetNodeInfo(u"good");
    ASSERT_TRUE(good.stream);
    // 16 bytes of position plus 4 bytes for two half floats. The Float2 of the text is thus stored
    // at half its size.
    EXPECT_EQ(good.GetVertexSize(), 20u);
    EXPECT_EQ(good.declaration[1].offset, 16);
    EXPECT_EQ(good.declaration[1].type, 15) << "two half floats";
    const uint8_t* bytes = driver.StreamBytes(good.stream);
    float z = 0;
    // Vertex 3 starts at byte 60 and its z lies 8 bytes further on, which is the 12 of the fourth
    // position.
    std::memcpy(&z, bytes + 20 * 3 + 8, 4);
    EXPECT_EQ(z, 12.0f) << "positions keep four full floats";
    uint16_t u = 0;
    // Vertex 1 starts at byte 20 and its texture coordinate follows 16 bytes later. 0.5 has an
    // exact half float form, so the equality check can be strict.
    std::memcpy(&u, bytes + 20 + 16, 2);
    EXPECT_EQ(Math::HalfToFloat(u), 0.5f);
}

TEST(MorphGff, TheSampleRoundTripsAndAnEmptyMorphLeavesItsListsUnset)
{
    MorphFileDriver driver;
    std::vector<uint8_t> bytes;
    // The sample is a temporary, but it lives until the end of the full expression, so
    // dereferencing it for the duration of the write is fine.
    ASSERT_TRUE(WriteMorphGFFBytes(*MorphFileSample(driver), &driver, GFF4::PlatformPC, bytes));
    const MorphReference back = ReadMorphGFF(bytes, &driver);
    ASSERT_TRUE(back);
    ExpectMorphFileSampleEqual(*back, driver);
    EXPECT_TRUE(back->HasNodeInfo(u"still")) << "the compact form keeps every node info";

    Morph empty(&driver);
    empty.SetName(u"abc");
    // The same buffer is used again, so the writer must replace the earlier image rather than
    // append to it.
    ASSERT_TRUE(WriteMorphGFFBytes(empty, &driver, GFF4::PlatformPC, bytes));
    const GFF4StructView root = GFF4StructView::GetRootStruct(bytes.data(), bytes.size());
    // With nothing to store, the three list fields of the root hold 0xFFFFFFFF in place of an
    // offset, rather than pointing at a list of length zero.
    for (uint32_t label : {23000u, 23001u, 23002u})
        EXPECT_EQ(root.ReadFieldWord(root.GetStructDef().FindField(label)), 0xFFFFFFFFu) << label;
    const MorphReference emptyBack = ReadMorphGFF(bytes, &driver);
    ASSERT_TRUE(emptyBack);
    EXPECT_EQ(emptyBack->GetName(), u"abc");
    EXPECT_EQ(emptyBack->GetNodeInfoCount(), 0u);
}

TEST(MorphGff, ARefusedLockFailsTheWriteAndKeepsTheCallersBytes)
{
    MorphFileDriver driver;
    const MorphReference morph = MorphFileSample(driver);
    // Marker bytes that a failed write must leave alone.
    std::vector<uint8_t> bytes = {1, 2, 3};
    driver.refuseLocks = true;
    EXPECT_FALSE(WriteMorphGFFBytes(*morph, &driver, GFF4::PlatformPC, bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    // This morph has no stream to lock, so the refusal comes from the missing name, as in the text
    // form.
    Morph unnamed(&driver);
    EXPECT_FALSE(WriteMorphGFFBytes(unnamed, &driver, GFF4::PlatformPC, bytes));
}

namespace
{
// A hand-built "MORP" image whose nodes claim the given vertex counts over lists of the given
// float counts, all named "n".
std::vector<uint8_t> MorphFileNodesImage(uint32_t fileType, const std::vector<std::pair<uint32_t, uint32_t>>& nodes)
{
    // The file type is a parameter so that a test can show that the reader accepts an unfamiliar
    // one.
    GFF4DocumentForBuild b(fileType, YDBase::FourCC("V0.1"));
    GFF4StructDefinition node(YDBase::FourCC("node"));
    node.AddField(2, GFF4::String);
    // Declared as part of the node's layout but not written below.
    node.AddField(4, GFF4::Vector3);
    node.AddField(8024, GFF4::ListFlag | GFF4::Float);
    node.AddField(8013, GFF4::UInt32);
    // The node definition has to be added before the root is described, because its index becomes
    // part of the type of the root's list field.
    const int32_t nodeIndex = b.AddStructDefinition(node);
    GFF4StructDefinition root(YDBase::FourCC("morp"));
    root.AddField(2, GFF4::String);
    // The type word combines the list and struct flags with the index of the element's definition.
    root.AddField(23002, GFF4::ListFlag | GFF4::StructFlag | uint32_t(nodeIndex));
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(uint32_t(nodeIndex), uint32_t(nodes.size()));
    b.GetRootCursor().SetOffsetField(b.GetRootCursor().FindField(23002), list);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        // Each node's floats all hold its position in the list plus one, so the first node is full
        // of 1s and the second of 2s, and the values tell which node was kept.
        std::vector<float> values(nodes[i].second, float(i + 1));
        const uint32_t floats = b.AllocateFloatList(uint32_t(values.size()), values.data());
        const uint32_t name = b.AllocateString(u"n");
        // The cursor is taken after the floats and the name have been allocated, so no element
        // cursor is held across a call that adds data to the document.
        GFF4BuildCursor e = b.ListAt(list).GetElement(uint32_t(i));
        e.SetOffsetField(e.FindField(2), name);
        e.SetOffsetField(e.FindField(8024), floats);
        // The count is written as given and is not checked against the floats, which is what lets
        // a test build a node that claims more than it has.
        e.WriteValueByLabel<uint32_t>(8013, nodes[i].first);
    }
    // The bytes are copied into a vector of their own before the local document goes away.
    const std::span<const uint8_t> bytes = b.Write(GFF4::PlatformPC);
    return {bytes.begin(), bytes.end()};
}
}

TEST(MorphGff, BadImagesAndOversizedCountsAreRefusedAndTheLaterNodeWins)
{
    MorphFileDriver driver;
    // Two well-formed nodes with the same name: one vertex with four floats, then two vertices
    // with eight. The reader must end up with one node that holds eight 2s.
    const std::vector<uint8_t> later = MorphFileNodesImage(YDBase::FourCC("XXXX"), {{1, 4}, {2, 8}});
    const MorphReference morph = ReadMorphGFF(later, &driver);
    ASSERT_TRUE(morph) << "any file type is read";
    EXPECT_EQ(morph->GetNodeInfoCount(), 1u);
    EXPECT_EQ(MorphFilePositions(morph->GetNodeInfo(u"n"), driver), std::vector<float>(8, 2.0f));

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The first 28 bytes of an image that reads correctly, so the refusal is due to the length and
    // not to the content.
    std::vector<uint8_t> header(later.begin(), later.begin() + 28);
    std::vector<uint8_t> cut(later.begin(), later.begin() + later.size() / 2);
    // At four floats a vertex, a count of 3 needs 12 floats and the list has 8. A count of 2^30
    // needs 2^32 floats, which is 0 in 32 bits, so a check done in that width would take four
    // floats as enough.
    const std::vector<Case> refused = {
        {"28 bytes", header},
        {"cut", cut},
        {"not GFF", std::vector<uint8_t>(64, 'x')},
        {"list shorter than the count", MorphFileNodesImage(YDBase::FourCC("MORP"), {{3, 8}})},
        {"count of 2^30 wraps in 32 bits", MorphFileNodesImage(YDBase::FourCC("MORP"), {{1u << 30, 4}})},
        {"count past the stream limit", MorphFileNodesImage(YDBase::FourCC("MORP"), {{0xFFFFFFFFu, 4}})},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(ReadMorphGFF(c.bytes, &driver)) << c.what;

    // A fetched resource: its bytes read as the image itself; one without data gives no morph.
    struct Held final : XMLParser2::IResourceHold
    {
        // Borrowed, unlike the bytes of MorphFileHold. Null stands for a resource that arrived
        // without data.
        const std::vector<uint8_t>* bytes = nullptr;
        const uint8_t* GetData() override { return bytes ? bytes->data() : nullptr; }
        uint32_t GetSize() override { return bytes ? static_cast<uint32_t>(bytes->size()) : 0; }
    };
    Held resource;
    resource.bytes = &later;
    MorphBuilderXML builder(&driver);
    ASSERT_TRUE(builder.ReadGFFResource(resource));
    const MorphReference fetched = builder.TakeMorph();
    ASSERT_TRUE(fetched);
    EXPECT_EQ(MorphFilePositions(fetched->GetNodeInfo(u"n"), driver), std::vector<float>(8, 2.0f));
    Held empty;
    EXPECT_FALSE(builder.ReadGFFResource(empty));
    // The morph was already handed over by the earlier TakeMorph, and the failed read must not
    // leave another one behind in the reused builder.
    EXPECT_FALSE(builder.TakeMorph());
    resource.bytes = &cut;
    EXPECT_FALSE(builder.ReadGFFResource(resource));
}

TEST(MorphFiles, AHeroMorphWrittenThroughTheManagerReadsBackFromItsBytes)
{
    MorphFileDriver driver;
    MorphFileFrontEnd frontEnd;
    frontEnd.driver = &driver;
    // Neither the manager nor the hero is given a driver directly; the service in this slot
    // supplies it. The guard is declared after the driver and the front end, so it is destroyed
    // before them.
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics(&Ydrin::AppServices::graphics, &frontEnd);
    // The loader captures this map by reference, so entries added later in the test are visible to
    // the manager. It is declared before the manager and therefore outlives it.
    std::map<std::string, std::vector<uint8_t>> files;
    GraphicsStructuresManager manager(
        [&files](const YDBase::YDString& name, uint32_t) -> std::unique_ptr<XMLParser2::IResourceHold>
        {
            // The lookup is exact, and the test stores its keys in lower case with their endings.
            // "Head_Morph" is found further down, so the name has been lowered and extended by the
            // time it gets here.
            const auto found = files.find(std::string(name.ToNarrow().c_str()));
            if (found == files.end())
                return nullptr;
            return std::make_unique<MorphFileHold>(found->second);
        });

    Object hero(u"hero", 0, 0, 0, true);
    ASSERT_TRUE(hero.ApplyMorph(MorphFileSample(driver), 0.0f));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(manager.WriteMorphGFF(&hero, u"Head_Morph", GFF4::PlatformPC, bytes));
    const MorphReference back = manager.ReadMorphFromBytes(bytes);
    ASSERT_TRUE(back);
    // The name passed to the write replaces the sample's own "hero_head", with its capitals kept.
    EXPECT_EQ(back->GetName(), u"Head_Morph");
    EXPECT_EQ(MorphFilePositions(back->GetNodeInfo(u"face"), driver),
              (std::vector<float>{0, 1, 2, 1, 0.5f, -1, 1e-5f, 1}));
    EXPECT_FALSE(manager.ReadMorphFromBytes(std::span<const uint8_t>(bytes.data(), 20)));

    // By name: the text form first, the compact form when there is no text form.
    files["head_morph.mor"] = bytes;
    // At this point the map holds the compact form alone, so the lookup must fall back to it. This
    // has to run before the text form is added, and through the uncached call, so that GetMorph
    // below really has to load.
    const MorphReference compact = manager.LoadMorphUncached(u"Head_Morph");
    ASSERT_TRUE(compact);
    EXPECT_EQ(compact->GetNodeInfo(u"bone").translation.y, 2.5f);
    std::string text;
    ASSERT_TRUE(manager.WriteMorphXML(&hero, u"head_morph", text));
    // The first "2.5" in the text is the y of the bone's translation. Changing it to 7 makes the
    // two forms differ, so the value shows which one was read. If it were not found, replace would
    // throw.
    text.replace(text.find("2.5"), 3, "7");
    files["head_morph.mor.xml"] = std::vector<uint8_t>(text.begin(), text.end());
    testing::internal::CaptureStdout();
    const MorphReference fromText = manager.GetMorph(u"head_morph");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(fromText);
    // The compact form with 2.5 is still in the map, so 7 proves that the text form takes
    // precedence.
    EXPECT_EQ(fromText->GetNodeInfo(u"bone").translation.y, 7.0f);
    // Without an object there is no morph to write, and the call must report failure rather than
    // dereference the null pointer.
    EXPECT_FALSE(manager.WriteMorphGFF(nullptr, u"", GFF4::PlatformPC, bytes));
}
