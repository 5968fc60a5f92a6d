// "Data" elements into vertex and index bytes: the type narrowing, the packed formats, the
// separators, texts shorter and longer than the counts, the two attribute forms, the per-thread
// keep-full-precision flag, and the model XML compiler's stream records.

#include "graphics/models/ModelHierarchyXMLCompiler.h"
#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/models/XMLDocumentNode.h"

#include "base/math/HalfFloat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace GraphicsStructures;

namespace
{
// Builds the attribute map a parser would hand over. A name given twice keeps its last value,
// since each pair is assigned through operator[].
XMLParser2::AttributeMap Attributes(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs)
{
    XMLParser2::AttributeMap map;
    for (const auto& [name, value] : pairs)
        map[YDBase::YDString(name)] = YDBase::YDString(value);
    return map;
}

// Copies only the bytes written so far, not the whole block, so a stream that read nothing
// compares equal to an empty vector.
std::vector<uint8_t> Bytes(const StreamDataXMLBuilder& builder)
{
    return std::vector<uint8_t>(builder.GetData(), builder.GetData() + builder.GetBytesWritten());
}

// Reinterprets the written bytes as whole values of T; the division drops a trailing partial
// value. The copy goes through memcpy so that the builder's byte block needs no particular
// alignment for T.
template <class T>
std::vector<T> Values(const StreamDataXMLBuilder& builder)
{
    std::vector<T> values(static_cast<size_t>(builder.GetBytesWritten()) / sizeof(T));
    std::memcpy(values.data(), builder.GetData(), values.size() * sizeof(T));
    return values;
}

// The mesh XML reader's road: attributes, the collected text, then Finish.
void ReadAsMeshStream(StreamDataXMLBuilder& builder, const XMLParser2::AttributeMap& attributes, const char16_t* text)
{
    // The attributes come first because they carry the type and the counts that the text is read
    // against. Finish comes last, once no more text can follow.
    builder.SetAttributes(attributes);
    builder.AppendStreamText(text, static_cast<int32_t>(std::char_traits<char16_t>::length(text)));
    builder.Finish();
}

// For failure messages: the names are ASCII.
std::string Narrow(const char16_t* text)
{
    // Each char16_t is converted to one char, so anything outside ASCII would come out garbled.
    return std::string(text, text + std::char_traits<char16_t>::length(text));
}

// Captures stdout from construction until Take. GoogleTest allows one stdout capture at a time and
// this type has no destructor to end it, so Take must be called once before another capture
// starts.
struct MessageCapture
{
    MessageCapture() { testing::internal::CaptureStdout(); }
    std::string Take() { return testing::internal::GetCapturedStdout(); }
};
}

// The stored type depends on the semantic, the declared type, the mesh name and the keep-declared
// switch. POSITION Float4 stays full for "hm_uhm_bas01" and is halved for "rock_01", while TANGENT
// is halved for both names tried with it, and NORMAL Float3 is left alone.
TEST(StreamData, TypesAreNarrowedUnlessPrecisionIsKept)
{
    struct Case
    {
        const char16_t* semantic;
        const char16_t* type;
        const char16_t* meshName;
        bool keepDeclared;
        int32_t expectedType;
        // Two elements times the size of the stored type: Float16x2 takes 4 bytes, giving 8, and
        // Float4 takes 16, giving 32. The text holds eight numbers, so the smaller types also show
        // that the surplus is not written.
        int32_t expectedBytes;
    };
    const Case cases[] = {
        {u"TEXCOORD", u"Float2", u"plain", false, StreamTypeFloat16x2, 8},
        {u"POSITION", u"Float4", u"hm_uhm_bas01", false, StreamTypeFloat4, 32},
        {u"POSITION", u"FLOAT4", u"rock_01", false, StreamTypeFloat16x4, 16},
        {u"TANGENT", u"Float4", u"UHM_head", false, StreamTypeFloat16x4, 16},
        {u"TANGENT", u"Float4", u"rock_01", false, StreamTypeFloat16x4, 16},
        {u"NORMAL", u"Float3", u"rock_01", false, StreamTypeFloat3, 24},
        {u"TEXCOORD", u"Float2", u"rock_01", true, StreamTypeFloat2, 16},
    };
    for (const Case& c : cases)
    {
        // The flag belongs to the thread and outlives the builder, so every case sets it again
        // from its own mesh name.
        UpdateKeepFullPrecisionFlag(c.meshName);
        StreamDataXMLBuilder builder;
        // Must be set before ReadAsMeshStream, which takes the stream from attributes to Finish in
        // one call.
        builder.SetKeepDeclaredTypes(c.keepDeclared);
        ReadAsMeshStream(builder, Attributes({{u"Semantic", c.semantic}, {u"Type", c.type}, {u"ElementCount", u"2"}}),
                         u"0 1 1 0 0.5 0.25 -2 3");
        EXPECT_EQ(builder.GetType(), c.expectedType) << Narrow(c.semantic) << " " << Narrow(c.meshName);
        EXPECT_EQ(builder.GetBytesWritten(), c.expectedBytes) << Narrow(c.semantic) << " " << Narrow(c.meshName);
    }
    // Without this the flag left by the last mesh name would carry over into the streams below and
    // into later tests on this thread.
    ClearKeepFullPrecisionFlag();

    StreamDataXMLBuilder uv;
    ReadAsMeshStream(uv, Attributes({{u"Semantic", u"TEXCOORD"}, {u"Type", u"Float2"}, {u"ElementCount", u"2"}}),
                     u"0 1 1 0");
    // Half floats: 1.0 has a biased exponent of 15 and an empty mantissa, which is 15 << 10 =
    // 0x3C00.
    EXPECT_EQ(Values<uint16_t>(uv), (std::vector<uint16_t>{0x0000, 0x3C00, 0x3C00, 0x0000}));

    // The declared Index32 is narrowed when the largest vertex count lets 16 bits address every
    // vertex. 1000 vertices fit, so three indices take 6 bytes; 70000 is beyond 65535, so they
    // stay 32-bit and take 12.
    for (const auto& [vertices, expectedIndexType] : {std::pair{1000, StreamIndex16}, std::pair{70000, StreamIndex32}})
    {
        StreamDataXMLBuilder indices;
        indices.SetLargestVertexCount(vertices);
        ReadAsMeshStream(indices, Attributes({{u"Semantic", u"Indices"}, {u"IndexType", u"Index32"}, {u"IndexCount", u"3"}}),
                         u"0 1 2");
        EXPECT_EQ(indices.GetIndexType(), expectedIndexType) << vertices;
        EXPECT_EQ(indices.GetBytesWritten(), expectedIndexType == StreamIndex16 ? 6 : 12) << vertices;
    }
}

TEST(StreamData, ValuesArePackedAndSeparatedAsTheirTypesSay)
{
    struct Case
    {
        const char16_t* type;
        const char16_t* count;
        const char16_t* text;
        std::vector<uint8_t> bytes;
    };
    // Copies the word in the machine's own byte order, so the expected bytes match a packed format
    // that is stored as one 32-bit value.
    const auto word = [](uint32_t w) {
        std::vector<uint8_t> bytes(4);
        std::memcpy(bytes.data(), &w, 4);
        return bytes;
    };
    const auto floats = [](std::vector<float> f) {
        std::vector<uint8_t> bytes(f.size() * 4);
        std::memcpy(bytes.data(), f.data(), bytes.size());
        return bytes;
    };
    const auto shorts = [](std::vector<int16_t> s) {
        std::vector<uint8_t> bytes(s.size() * 2);
        std::memcpy(bytes.data(), s.data(), bytes.size());
        return bytes;
    };
    // COLOR puts its first three numbers in bits 16-23, 8-15 and 0-7 and the fourth on top: 255
    // 128 0 64 becomes 0x40FF8000. UDEC3 gives each number ten bits, the first lowest, and 2047 is
    // stored as 1023. Integers too large for their type wrap: 40000 becomes -25536 in a short and
    // 300 becomes 44 in a byte. The stray "x" in the SHORT2 text is skipped and the numbers after
    // it still count.
    const Case cases[] = {
        {u"COLOR", u"1", u"255 128 0 64", word(0x40FF8000u)},
        {u"UDEC3", u"1", u"1023 1 2", word(1023u + (1u << 10) + (2u << 20))},
        {u"UDEC3", u"1", u"2047 1 2", word(1023u + (1u << 10) + (2u << 20))},
        {u"FLOAT1", u"4", u"1,2;3\t4", floats({1, 2, 3, 4})},
        {u"FLOAT1", u"3", u"1e2\n-.5 +2", floats({100, -0.5f, 2})},
        // The last number ends the text with no separator after it.
        {u"FLOAT3", u"1", u"1 2 3.75", floats({1, 2, 3.75f})},
        {u"SHORT2", u"2", u"-5 7 x 40000 1", shorts({-5, 7, static_cast<int16_t>(40000 - 65536), 1})},
        {u"UBYTE4", u"1", u"300 1 2 3", {44, 1, 2, 3}},
        {u"FLOAT16_2", u"1", u"-2 0.5", shorts({static_cast<int16_t>(0xC000), 0x3800})},
        // Types read as nothing.
        {u"USHORT2N", u"2", u"1 2 3 4", {}},
        {u"NOSUCHTYPE", u"2", u"1 2 3 4", {}},
    };
    for (const Case& c : cases)
    {
        StreamDataXMLBuilder builder;
        // Keeps the float rows at full width; narrowing would change the bytes being compared.
        builder.SetKeepDeclaredTypes(true);
        ReadAsMeshStream(builder, Attributes({{u"Semantic", u"COLOR"}, {u"Type", c.type}, {u"ElementCount", c.count}}), c.text);
        // Holds for the unreadable types too: they give no bytes, yet do not count as a failure,
        // unlike the refused counts in the next test.
        EXPECT_FALSE(builder.HasFailed()) << Narrow(c.text);
        EXPECT_EQ(Bytes(builder), c.bytes) << Narrow(c.type) << " " << Narrow(c.text);
    }

    StreamDataXMLBuilder indices;
    // Brackets, commas and semicolons all separate numbers, and this attribute form accepts
    // "indices" in lower case.
    ReadAsMeshStream(indices, Attributes({{u"Semantic", u"indices"}, {u"IndexType", u"Index16"}, {u"IndexCount", u"3"}}),
                     u"[0, 1; 2]");
    EXPECT_TRUE(indices.IsIndexStream());
    EXPECT_EQ(Values<uint16_t>(indices), (std::vector<uint16_t>{0, 1, 2}));
}

TEST(StreamData, TextsShorterOrLongerThanTheCountsStayInsideAZeroedBlock)
{
    {
        // Seven numbers for three vertices of three: six are kept, and the reader says so.
        StreamDataXMLBuilder builder;
        // Has to start before the reading, because the message is printed during it.
        MessageCapture capture;
        ReadAsMeshStream(builder, Attributes({{u"Semantic", u"NORMAL"}, {u"Type", u"Float3"}, {u"ElementCount", u"3"}}),
                         u"1 2 3 4 5 6 7");
        EXPECT_EQ(capture.Take(), "Incorrect num of floats in input buffer!\n");
        // Two complete vertices of 12 bytes each. The seventh number would begin a third vertex
        // that is never completed, so it is not counted.
        EXPECT_EQ(builder.GetBytesWritten(), 24);
        ASSERT_EQ(builder.GetDataSize(), 36u);
        // Filled with ones so that the zero checked below can only come from the builder's block.
        float last[3] = {1, 1, 1};
        std::memcpy(last, builder.GetData() + 24, sizeof last);
        EXPECT_EQ(last[0], 0.0f) << "the dropped value leaves the block zero";
    }
    {
        // Twice the values the block holds: the block ends the writing.
        StreamDataXMLBuilder builder;
        MessageCapture capture;
        ReadAsMeshStream(builder, Attributes({{u"Semantic", u"NORMAL"}, {u"Type", u"Float2"}, {u"ElementCount", u"2"}}),
                         u"1 2 3 4 5 6 7 8");
        // The text is discarded; the call is needed to end the capture.
        capture.Take();
        // Float2 is narrowed to two halves here, so two elements take 2 * 4 = 8 bytes and the last
        // four of the eight numbers are dropped.
        EXPECT_EQ(builder.GetBytesWritten(), 8);
        StreamDataXMLBuilder colours;
        ReadAsMeshStream(colours, Attributes({{u"Semantic", u"COLOR"}, {u"Type", u"COLOR"}, {u"ElementCount", u"1"}}),
                         u"1 2 3 4 5 6 7 8");
        EXPECT_EQ(colours.GetBytesWritten(), 4);
        StreamDataXMLBuilder indices;
        ReadAsMeshStream(indices, Attributes({{u"Semantic", u"Indices"}, {u"IndexType", u"Index16"}, {u"IndexCount", u"2"}}),
                         u"1 2 3 4 5");
        EXPECT_EQ(indices.GetBytesWritten(), 4);
    }
    {
        StreamDataXMLBuilder builder;
        ReadAsMeshStream(builder, Attributes({{u"Semantic", u"POSITION"}, {u"Type", u"Float3"}, {u"ElementCount", u"4"}}),
                         u"9 9 9");
        // Four vertices of 12 bytes are allocated though the text fills just one; the other 36
        // bytes must read as zero.
        ASSERT_EQ(builder.GetDataSize(), 48u);
        EXPECT_EQ(builder.GetBytesWritten(), 12);
        const std::vector<uint8_t> rest(builder.GetData() + 12, builder.GetData() + 48);
        EXPECT_EQ(rest, std::vector<uint8_t>(36, 0));
    }
    struct Refused
    {
        const char16_t* elementCount;
        const char16_t* indexCount;
    };
    // Zero and negative counts are refused, and so is a very large one: 100000000 elements of 12
    // bytes would be 1.2 billion bytes, which still fits an int32_t, so the refusal does not
    // depend on overflow.
    for (const Refused& r : {Refused{u"0", u"0"}, Refused{u"-5", u"0"}, Refused{u"100000000", u"0"}, Refused{u"0", u"-1"}})
    {
        StreamDataXMLBuilder builder;
        ReadAsMeshStream(builder,
                         Attributes({{u"Semantic", u"POSITION"}, {u"Type", u"Float3"}, {u"ElementCount", r.elementCount},
                                     {u"IndexCount", r.indexCount}}),
                         u"1 2 3");
        EXPECT_TRUE(builder.HasFailed()) << Narrow(r.elementCount);
        // A refused stream has no block at all, so callers must be ready for a null pointer.
        EXPECT_EQ(builder.GetData(), nullptr);
    }
}

TEST(StreamData, TheTwoAttributeFormsReadNumbersAndFlagsTheirOwnWay)
{
    // The mesh XML reader's form: decimal numbers, any "Looping" value sets the flag.
    StreamDataXMLBuilder mesh;
    mesh.SetAttributes(Attributes({{u"semantic", u"normal"}, {u"TYPE", u"float3"}, {u"ElementCount", u"010"},
                                   {u"Frequency", u" 3x"}, {u"Looping", u"0"}}));
    // Attribute names and values match in any case here. Numbers are decimal, so "010" is 10, and
    // " 3x" gives 3 because leading space is skipped and reading stops at the first non-digit.
    EXPECT_EQ(mesh.GetUsage(), 3);
    EXPECT_EQ(mesh.GetType(), StreamTypeFloat3);
    EXPECT_EQ(mesh.GetElementCount(), 10);
    EXPECT_EQ(mesh.GetFrequency(), 3);
    EXPECT_TRUE(mesh.IsLooping());
    EXPECT_EQ(mesh.GetPrimitiveType(), 0);

    // The node-tree form: automatic base, "Indices" with its exact case, absent primitive -1.
    StreamDataXMLBuilder hex(Attributes({{u"Semantic", u"POSITION"}, {u"ElementCount", u"0x10"}, {u"Looping", u"0"}}));
    EXPECT_EQ(hex.GetElementCount(), 16);
    EXPECT_TRUE(hex.IsLooping());
    EXPECT_EQ(hex.GetPrimitiveType(), -1);
    EXPECT_EQ(hex.GetIndexType(), -1);
    // A leading zero means octal in this form, so "010" is 8. Lower-case "indices" does not match
    // either, which leaves a vertex stream with the unknown usage -1.
    StreamDataXMLBuilder octal(Attributes({{u"Semantic", u"indices"}, {u"ElementCount", u"010"}}));
    EXPECT_EQ(octal.GetElementCount(), 8);
    EXPECT_FALSE(octal.IsIndexStream());
    EXPECT_TRUE(octal.IsVertexStream());
    EXPECT_EQ(octal.GetUsage(), -1);

    // As a node of a node-tree reader, the element's end finishes the stream.
    struct Keeper : XMLParser3000::XMLNodeBuilder
    {
        // Only "Data" elements get a builder, which is what makes the downcast in AddChild valid.
        XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override
        {
            return name.EqualsNoCase(u"Data") ? new StreamDataXMLBuilder(attributes) : nullptr;
        }
        bool AddChild(const YDBase::YDString&, XMLNodeBuilder* child, bool& mayDelete) override
        {
            kept.reset(static_cast<StreamDataXMLBuilder*>(child));
            // Tells the parser that the child now belongs to kept; otherwise both would delete it.
            mayDelete = false;
            return true;
        }
        std::unique_ptr<StreamDataXMLBuilder> kept;
    } keeper;
    const std::string xml = "<Data Semantic=\"Indices\" IndexType=\"Index16\" IndexCount=\"3\">4\n5 6</Data>";
    XMLParser3000::NodeTreeParser parser;
    ASSERT_TRUE(parser.Parse(xml.data(), static_cast<uint32_t>(xml.size()), &keeper));
    ASSERT_TRUE(keeper.kept);
    EXPECT_EQ(Values<uint16_t>(*keeper.kept), (std::vector<uint16_t>{4, 5, 6}));
}

// Two threads read the same positions under different mesh names at the same time. If the flag
// were shared, one thread's name would change the type chosen in the other.
TEST(StreamData, EachThreadKeepsItsOwnPrecision)
{
    const auto readPositions = [](const char16_t* meshName, int32_t expectedType, int& wrong) {
        // Set once for all 2000 streams, so a change made by the other thread at any point would
        // show up in the count.
        UpdateKeepFullPrecisionFlag(meshName);
        for (int i = 0; i < 2000; ++i)
        {
            StreamDataXMLBuilder builder;
            ReadAsMeshStream(builder,
                             Attributes({{u"Semantic", u"POSITION"}, {u"Type", u"Float4"}, {u"ElementCount", u"1"}}),
                             u"1 2 3 1");
            wrong += builder.GetType() != expectedType;
        }
        ClearKeepFullPrecisionFlag();
    };
    int wrongFull = 0;
    int wrongNarrow = 0;
    // std::thread copies its arguments, so the counter needs std::ref to bind to the int&. Each
    // thread has its own counter, read only after the joins, so no locking is needed.
    std::thread head(readPositions, u"hf_uhm_bas01", StreamTypeFloat4, std::ref(wrongFull));
    std::thread rock(readPositions, u"rock_01", StreamTypeFloat16x4, std::ref(wrongNarrow));
    head.join();
    rock.join();
    EXPECT_EQ(wrongFull, 0);
    EXPECT_EQ(wrongNarrow, 0);
    // The flag raised on the "hf_uhm_bas01" thread never reached this one.
    EXPECT_FALSE(GetKeepFullPrecisionFlag());
}

TEST(StreamData, DocumentTreeElementsBecomeStreamRecords)
{
    // Returns the owning document, which the caller must keep alive while using the element, since
    // GetChild(0) points into it.
    const auto element = [](const std::string& xml) {
        auto document = std::make_unique<XML_Document_Node>();
        EXPECT_TRUE(document->ReadDocument(xml.data(), static_cast<uint32_t>(xml.size()))) << xml;
        return document;
    };
    {
        auto document = element("<Data Semantic=\"indices\" IndexType=\"Index16\" IndexCount=\"3\">0 1 2</Data>");
        const auto record = ModelHierarchyXMLCompiler::ReadDataElement(*document->GetChild(0));
        ASSERT_TRUE(record);
        // "indices" in lower case makes an index stream here, unlike in the builder's node-tree
        // form.
        EXPECT_EQ(record->kind, StreamDataRecord::KindIndexStream);
        EXPECT_EQ(record->indices16, (std::vector<uint16_t>{0, 1, 2}));
        EXPECT_EQ(record->primitiveType, 0);
        EXPECT_EQ(record->count, 3);
    }
    {
        auto document = element("<Data Semantic=\"TEXCOORD\" Type=\"FLOAT16_2\" ElementCount=\"1\">1 2</Data>");
        // Types the record cannot hold give no record, so callers must test the result before
        // using it.
        EXPECT_FALSE(ModelHierarchyXMLCompiler::ReadDataElement(*document->GetChild(0)));
        auto indices = element("<Data Semantic=\"Indices\" IndexType=\"Index8\">1 2</Data>");
        EXPECT_FALSE(ModelHierarchyXMLCompiler::ReadDataElement(*indices->GetChild(0)));
    }
    struct Case
    {
        std::string xml;
        int32_t count;
        bool looping;
        std::vector<float> numbers;
    };
    // Counts use the automatic base, so "0x10" is 16 and "010" is 8, and Looping "0" really means
    // false. Numbers stop at the first unreadable token, so "1 2 x 3" keeps 1 and 2, where the
    // stream builder would skip the "x". The list is not cut or padded to the count: five numbers
    // survive a count of one Float2. A missing Semantic still gives a vertex stream.
    const Case cases[] = {
        {"<Data Semantic=\"POSITION\" Type=\"Float3\" ElementCount=\"0x10\" Looping=\"0\">1 2 x 3</Data>", 16, false, {1, 2}},
        {"<Data Semantic=\"POSITION\" Type=\"FLOAT1\" ElementCount=\"010\" Looping=\"1\">\n  4 5\n  6\n</Data>", 8, true, {4, 5, 6}},
        {"<Data Type=\"Float2\" ElementCount=\"1\">1 2 3 4 5</Data>", 1, false, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
    {
        auto document = element(c.xml);
        const auto record = ModelHierarchyXMLCompiler::ReadDataElement(*document->GetChild(0));
        ASSERT_TRUE(record) << c.xml;
        EXPECT_EQ(record->kind, StreamDataRecord::KindVertexStream);
        EXPECT_EQ(record->count, c.count) << c.xml;
        EXPECT_EQ(record->looping, c.looping) << c.xml;
        EXPECT_EQ(record->numbers, c.numbers) << c.xml;
    }
}

TEST(XMLDocumentTree, TextsAttributesAndDescendants)
{
    XML_Document_Node runs;
    const std::u16string first = u"  1 2 3\n";
    const std::u16string second = u"\t4 5 6\n";
    runs.AppendText(first.data(), static_cast<int32_t>(first.size()));
    runs.AppendText(u"\n\t\t", 3);
    runs.AppendText(second.data(), static_cast<int32_t>(second.size()));
    // Each run is trimmed and joined to the previous one with a single space, so numbers from
    // separate runs do not fuse into "34". The whitespace-only run adds nothing.
    EXPECT_EQ(runs.GetText(), YDBase::YDString(u"1 2 3 4 5 6"));

    const std::string xml = "<Model Name=\"hero\"><Node Type=\"Bone\">\n\t\t\n<MeshGroup Name=\"a\"> x \n</MeshGroup>"
                            "</Node><Node/></Model>";
    XML_Document_Node document;
    ASSERT_TRUE(document.ReadDocument(xml.data(), static_cast<uint32_t>(xml.size())));
    // The document node is only a holder; the root element is its first child.
    ASSERT_EQ(document.GetChildCount(), 1u);
    const XML_Document_Node& model = *document.GetChild(0);
    EXPECT_EQ(model.GetName(), YDBase::YDString(u"Model"));
    EXPECT_EQ(model.GetAttribute(u"Name", u"-"), YDBase::YDString(u"hero"));
    // Attribute names are matched with their exact case, so "name" falls back to the default,
    // while HasDescendant below ignores case.
    EXPECT_EQ(model.GetAttribute(u"name", u"-"), YDBase::YDString(u"-"));
    EXPECT_EQ(model.GetChildCount(), 2u);
    EXPECT_TRUE(model.GetChild(0)->GetText().IsEmpty());
    EXPECT_TRUE(model.HasDescendant(u"meshgroup"));
    EXPECT_TRUE(document.HasDescendant(u"NODE"));
    EXPECT_FALSE(model.GetChild(1)->HasDescendant(u"meshgroup"));
    EXPECT_EQ(model.GetChild(0)->GetChild(0)->GetText(), YDBase::YDString(u"x"));
    // Carriage returns are not trimmed (a parser hands them over only as "&#13;").
    XML_Document_Node carriage;
    carriage.AppendText(u"\r\n x \n", 6);
    // The leading carriage return stops the trimming at once, so the newline and space behind it
    // stay; the trailing space and newline still go.
    EXPECT_EQ(carriage.GetText(), YDBase::YDString(u"\r\n x"));
}

TEST(XMLDocumentTree, MalformedAndTooDeepDocumentsAreRefused)
{
    // Produces depth nested elements with text in the innermost, so the limit can be tested
    // exactly at MaxDepth and one past it.
    const auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<a>";
        xml += "text";
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
        return xml;
    };
    struct Case
    {
        std::string xml;
        bool read;
    };
    const Case cases[] = {
        {nested(XML_Document_Node::MaxDepth), true},
        {nested(XML_Document_Node::MaxDepth + 1), false},
        {nested(100000), false},
        {"<a><b></a>", false},
        {"<a>", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        XML_Document_Node document;
        // Reports the size rather than the text, because the deepest case is 700004 characters
        // long.
        EXPECT_EQ(document.ReadDocument(c.xml.data(), static_cast<uint32_t>(c.xml.size())), c.read) << c.xml.size();
        // A refused document keeps nothing, even when elements were opened before the error was
        // met, as in "<a><b></a>".
        EXPECT_EQ(document.GetChildCount(), c.read ? 1u : 0u);
    }
    // A deep tree built by a document at the limit goes without recursion.
    XML_Document_Node document;
    const std::string deepest = nested(XML_Document_Node::MaxDepth);
    ASSERT_TRUE(document.ReadDocument(deepest.data(), static_cast<uint32_t>(deepest.size())));
    // No element is called "b", so the search has to go through every level before it can answer.
    EXPECT_FALSE(document.HasDescendant(u"b"));
}
