/*
 * Drives the Expat wrappers in two ways: through SimpleXMLBuilder, which opens a file or a
 * resource itself and keeps a stack of open elements, and through an XMLParser over a caller's
 * buffer with a builder attached. StackRecorder logs the callbacks for comparison.
 * RequestFromMemory takes the resource manager's place through a process-wide request function,
 * which SeamGuard sets and clears. The last tests cover error reports, the limit on entity
 * expansion and the comparison that ignores case.
 */
#include "resources/xml/SimpleXMLBuilder.h"
#include "resources/xml/XMLParser.h"

#include "XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Each event starts with the stack depth. A start is logged after the push and an end before the
// pop, so both events of an element show the same number: "S2 glyph" pairs with "E2 glyph".
class StackRecorder : public XMLParser2::SimpleXMLBuilder
{
public:
    using SimpleXMLBuilder::SimpleXMLBuilder;

    void OnStartElement(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override
    {
        std::string line = "S" + std::to_string(GetElementStack().Size()) + " " + XMLTest::Utf8(name);
        // Attributes come in the map's order, not the document's: size then name in the file is
        // logged as name then size.
        for (const auto& [key, value] : attributes)
            line += " " + XMLTest::Utf8(key) + "=" + XMLTest::Utf8(value);
        events.push_back(line);
    }
    void OnEndElement(const YDBase::YDString& name) override
    {
        // The base handling runs before the pop, so the element is still innermost here.
        events.push_back("E" + std::to_string(GetElementStack().Size()) + " " + XMLTest::Utf8(name));
    }
    void OnText(std::wistringstream& text) override
    {
        // Builders read numbers and words from the stream.
        float value;
        // Reading stops at the end of the text or at the first word that is not a number. Line
        // breaks count as space, so "1 2\n3" gives three values.
        while (text >> value)
            numbers.push_back(value);
    }

    std::vector<std::string> events;
    std::vector<float> numbers;
};

// A resource kept in memory, standing in for the resource manager's handle.
class MemoryResource : public XMLParser2::IResourceHold
{
public:
    explicit MemoryResource(std::string bytes) : m_bytes(std::move(bytes)) {}
    const uint8_t* GetData() override { return reinterpret_cast<const uint8_t*>(m_bytes.data()); }
    uint32_t GetSize() override { return static_cast<uint32_t>(m_bytes.size()); }

private:
    // Owns the bytes that GetData points into, so the pointer holds only as long as this object
    // lives.
    std::string m_bytes;
};

// An unknown name returns null, a missing resource, while "empty.xml" returns a resource of zero
// bytes. The builder treats the two differently: only the second gets a parser.
std::unique_ptr<XMLParser2::IResourceHold> RequestFromMemory(const YDBase::YDString& name, int priority)
{
    EXPECT_EQ(priority, 3);
    std::unique_ptr<MemoryResource> resource;
    if (name == u"effect.ffx.xml")
        resource = std::make_unique<MemoryResource>("<effect><pass n=\"1\">2 3.5</pass></effect>");
    else if (name == u"empty.xml")
        resource = std::make_unique<MemoryResource>("");
    return resource;
}

// Clearing in the destructor also covers a test that an ASSERT ends early. Declared before the
// builders, it is destroyed after them.
struct SeamGuard
{
    SeamGuard() { XMLParser2::SetResourceRequestFunction(&RequestFromMemory); }
    ~SeamGuard() { XMLParser2::SetResourceRequestFunction(nullptr); }
};
}

TEST(SimpleXMLBuilderTest, ReadsAFileAndKeepsTheStackOfOpenElements)
{
    XMLTest::ScratchFolder folder;
    const std::string path =
        folder.Write("font.xml", "<font size=\"12\" name=\"Serif\"><glyph>1 2\n3</glyph><kern/></font>");
    StackRecorder builder(YDBase::YDString(path.c_str()), false);
    ASSERT_TRUE(builder.Parse());
    EXPECT_EQ(builder.events, (std::vector<std::string>{"S1 font name=Serif size=12", "S2 glyph", "E2 glyph",
                                                        "S2 kern", "E2 kern", "E1 font"}));
    EXPECT_EQ(builder.numbers, (std::vector<float>{1, 2, 3}));
    EXPECT_TRUE(builder.GetElementStack().IsEmpty());
    EXPECT_TRUE(builder.GetFileName() == YDBase::YDString(path.c_str()));
}

TEST(SimpleXMLBuilderTest, AnEndThatIsNotTheInnermostNameLeavesTheStackAlone)
{
    XMLTest::ScratchFolder folder;
    StackRecorder builder(YDBase::YDString(folder.Write("a.xml", "<a/>").c_str()), false);
    // Expat passes attributes as name and value pointers ended by a null, so a lone null means
    // none. The test calls the handlers by hand and never runs Parse.
    const char16_t* noAttributes[] = {nullptr};
    builder.StartElement(u"outer", noAttributes);
    builder.StartElement(u"inner", noAttributes);
    builder.EndElement(u"Inner"); // the comparison is exact
    ASSERT_EQ(builder.GetElementStack().Size(), 2);
    // "outer" is open but not innermost, so its end is ignored and both elements stay on the
    // stack.
    builder.EndElement(u"outer");
    EXPECT_EQ(builder.GetElementStack().Size(), 2);
    builder.EndElement(u"inner");
    ASSERT_EQ(builder.GetElementStack().Size(), 1);
    EXPECT_TRUE(builder.GetElementStack()[0] == u"outer");
}

TEST(SimpleXMLBuilderTest, MissingAndEmptySourcesFail)
{
    XMLTest::ScratchFolder folder;
    SeamGuard seam;
    struct Case
    {
        const char* what;
        std::string name;
        bool fromResources;
        bool hasParser;
    };
    // An empty file already leaves the builder without a parser, unlike an empty resource. Parse
    // must return false either way, so it has to cope with having no parser.
    const Case cases[] = {
        {"missing file", folder / "none.xml", false, false},
        {"empty file", folder.Write("empty.xml", ""), false, false},
        {"missing resource", "none.xml", true, false},
        // The resource exists, so there is a parser, but no document in it.
        {"empty resource", "empty.xml", true, true},
    };
    for (const Case& c : cases)
    {
        StackRecorder builder(YDBase::YDString(c.name.c_str()), c.fromResources);
        EXPECT_EQ(builder.GetParser() != nullptr, c.hasParser) << c.what;
        EXPECT_FALSE(builder.Parse()) << c.what;
        EXPECT_TRUE(builder.events.empty()) << c.what;
    }
}

TEST(SimpleXMLBuilderTest, AResourceIsParsedInPlaceWhileItIsHeld)
{
    SeamGuard seam;
    StackRecorder builder(YDBase::YDString(u"effect.ffx.xml"), true);
    ASSERT_TRUE(builder.Parse());
    EXPECT_EQ(builder.events, (std::vector<std::string>{"S1 effect", "S2 pass n=1", "E2 pass", "E1 effect"}));
    EXPECT_EQ(builder.numbers, (std::vector<float>{2, 3.5f}));

    // Without a resource manager nothing is found.
    XMLParser2::SetResourceRequestFunction(nullptr);
    StackRecorder orphan(YDBase::YDString(u"effect.ffx.xml"), true);
    EXPECT_EQ(orphan.GetParser(), nullptr);
}

TEST(XMLParserTest, BuilderStyleOverABufferReportsTheFailingLine)
{
    const std::string good = "<a x=\"1\">t</a>";
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(good.data(), static_cast<uint32_t>(good.size()));
    ASSERT_NE(parser, nullptr);
    {
        // The builder attaches itself to the parser it is given. The inner scope ends it before
        // DestroyParser, so it never points to a destroyed parser.
        XMLParser2::XMLBuilderBase builder(parser);
        EXPECT_TRUE(parser->Parse());
        EXPECT_TRUE(parser->GetErrorReport().IsEmpty());
    }
    XMLParser2::DestroyParser(parser);
    XMLParser2::DestroyParser(nullptr);

    const std::string bad = "<a>\n<b>\n</a>";
    XMLParser2::XMLParser broken(bad.data(), static_cast<uint32_t>(bad.size()));
    XMLParser2::XMLBuilderBase builder(&broken);
    EXPECT_FALSE(broken.Parse());
    EXPECT_EQ(XMLTest::Utf8(broken.GetErrorReport()), "Failed to parse XML file: mismatched tag  Line Number: 3");

    // A parser of a named file says which, and where in the line; an empty named file is no
    // document either.
    XMLParser2::XMLParser named(bad.data(), static_cast<uint32_t>(bad.size()));
    // With a file name set, the report also gives column and file. Columns count from 0, so column
    // 2 of "</a>" is the "a".
    named.SetFileName(u"Black.mat.xml");
    EXPECT_FALSE(named.Parse());
    EXPECT_EQ(XMLTest::Utf8(named.GetErrorReport()),
              "Failed to parse XML file: mismatched tag  Line Number: 3  Column: 2  File: Black.mat.xml");
    XMLParser2::XMLParser empty(nullptr, 0);
    empty.SetFileName(u"qm_init.ffx.xml");
    EXPECT_FALSE(empty.Parse());
    EXPECT_EQ(XMLTest::Utf8(empty.GetErrorReport()),
              "Failed to parse XML file: no element found  Line Number: 1  Column: 0  File: qm_init.ffx.xml");

    // A builder without a parser stays detached.
    XMLParser2::XMLBuilderBase detached(nullptr);
    EXPECT_EQ(detached.GetExpatParser(), nullptr);
}

TEST(XMLParserTest, EntityExpansionStaysBounded)
{
    // Nested entities that would expand to gigabytes: Expat's amplification limit must still be on.
    std::string xml = "<!DOCTYPE r [<!ENTITY e0 \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    // Each level names the one below it 16 times, so e7 stands for 16^7 = 268,435,456 copies of
    // e0, though the document itself stays small.
    for (int level = 1; level <= 7; ++level)
    {
        xml += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 16; ++i)
            xml += "&e" + std::to_string(level - 1) + ";";
        xml += "\">";
    }
    xml += "]>\n<r>&e7;</r>";
    XMLParser2::XMLParser parser(xml.data(), static_cast<uint32_t>(xml.size()));
    XMLParser2::XMLBuilderBase builder(&parser);
    EXPECT_FALSE(parser.Parse());
    EXPECT_EQ(XMLTest::Utf8(parser.GetErrorReport()),
              "Failed to parse XML file: limit on input amplification factor (from DTD and entities) breached"
              "  Line Number: 2");
}

TEST(XMLParserTest, EqualsNoCaseFoldsAsciiLettersOnly)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    // The result is 0 for equal and -1 otherwise, not an order: "pass" gives -1 against both
    // "passes" and "pas". In the last row "[" is 0x5B and "{" is 0x7B, 0x20 apart just like "A"
    // and "a", so folding by that bit without checking for a letter would wrongly match them. The
    // accented pair differs by the same 0x20.
    const Case cases[] = {
        {u"Technique", u"TECHNIQUE", 0}, {u"pass", u"pass", 0},   {u"", u"", 0},
        {u"pass", u"passes", -1},        {u"pass", u"pas", -1},   {u"\u00E9t\u00E9", u"\u00C9T\u00C9", -1},
        {u"a[", u"A{", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMLParser2::EqualsNoCase(YDBase::YDString(c.a), YDBase::YDString(c.b)), c.expected)
            << XMLTest::Utf8(YDBase::YDString(c.a)) << " / " << XMLTest::Utf8(YDBase::YDString(c.b));
}
