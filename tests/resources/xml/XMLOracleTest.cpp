// The facade's element and text events against an independent Expat reader (Python's
// xml.parsers.expat, through expat_events.py): the same documents must give the same events, and a
// broken document the same error text and line.
#include "resources/xml/SimpleXMLBuilder.h"

#include "XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Renders the events in the script's form, joining adjacent text chunks.
class RecordingBuilder : public XMLParser2::SimpleXMLBuilder
{
public:
    // The path goes through c_str() into a YDString, and the base class takes it, so each builder
    // serves one document.
    explicit RecordingBuilder(const std::string& path)
        : SimpleXMLBuilder(YDBase::YDString(path.c_str()), false)
    {
    }

    void OnStartElement(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override
    {
        // Text gathered so far belongs before this tag, so it has to become its own line first;
        // otherwise the T line would land after the S line.
        Flush();
        std::string line = "S " + XMLTest::Escape(XMLTest::Utf8(name));
        // Attributes are written in the order the map yields them, so a match with the oracle also
        // depends on that order.
        for (const auto& [key, value] : attributes)
            line += " " + XMLTest::Escape(XMLTest::Utf8(key)) + "=" + XMLTest::Escape(XMLTest::Utf8(value));
        m_lines.push_back(line);
    }
    void OnEndElement(const YDBase::YDString& name) override
    {
        Flush();
        m_lines.push_back("E " + XMLTest::Escape(XMLTest::Utf8(name)));
    }
    void OnText(std::wistringstream& text) override
    {
        // Raw text is gathered here and escaped only in Flush. A run split as "ab" and "c"
        // therefore gives one line, "T abc", wherever the parser cut it.
        m_pending += XMLTest::Utf8(text.str());
        ++m_chunks;
    }

    // Flushes first, so text that arrived after the last tag, as in a document that breaks off, is
    // not lost. A second call gives the same result because nothing is pending by then.
    std::string Events()
    {
        Flush();
        std::string out;
        for (const std::string& line : m_lines)
            out += line + "\n";
        return out;
    }
    int Chunks() const { return m_chunks; }

private:
    // With nothing pending no line is added, so two tags in a row leave no empty T line between
    // them.
    void Flush()
    {
        if (!m_pending.empty())
            m_lines.push_back("T " + XMLTest::Escape(m_pending));
        m_pending.clear();
    }

    std::vector<std::string> m_lines;
    std::string m_pending;
    int m_chunks = 0;
};

// Runs the script once over all paths and returns what it printed. An empty result stands for a
// pipe that did not open or a non-zero exit, and the test turns it into a skip.
std::string RunOracle(const std::vector<std::string>& paths)
{
    const std::filesystem::path script = XMLTest::SourceFolder() / "expat_events.py";
    std::string command = "python3 '" + script.string() + "'";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, n);
        // Output collected before a failing exit is dropped, so half a listing is never compared
        // with the facade's full one.
        if (::pclose(pipe) != 0)
            out.clear();
    }
    return out;
}

// Writes each code unit low byte first: U+4E2D becomes 2D 4E. A character above U+FFFF is already
// two units in a u16string, so its surrogates need no special step.
std::string Utf16LE(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
    {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// The content is a std::string because the UTF-16 document holds a zero byte in every ASCII
// character, where a C string would end.
struct Document
{
    const char* name;
    std::string bytes;
};

std::vector<Document> Documents()
{
    // Comes to 40,890 bytes of markup, with an entity reference in each line, so that the text
    // reaches OnText in more than one piece.
    std::string longText;
    for (int i = 0; i < 2000; ++i)
        longText += "line " + std::to_string(i) + " &amp; more\n";
    return {
        {"plain.xml", "<?xml version=\"1.0\"?>\n<material name=\"Stone\" type='opaque'>\n"
                      "  <param id=\"1\" value=\"0.5 0.25\"/>\n  <param id=\"2\">text\there</param>\n"
                      "</material>\n"},
        {"unicode.xml", "<r a=\"\xC3\xA9t\xC3\xA9\">\xE2\x82\xAC &#x1F600; &lt;&gt;&amp;&quot;"
                        "<![CDATA[ <raw> & ]]>\r\n\xF0\x9F\x98\x80 \xE4\xB8\xAD</r>"},
        {"utf16.xml", "\xFF\xFE" + Utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><mesh n=\"\u00E9\">"
                                           u"\u4E2D\u6587<sub/>\U0001F600</mesh>")},
        {"entity.xml", "<!DOCTYPE r [<!ENTITY who \"world\"> <!ATTLIST r lang CDATA \"en\">]>\n"
                       "<r>hello &who;</r>"},
        // The referenced file exists beside it: its text must never show up.
        {"external.xml", "<!DOCTYPE r [<!ENTITY ext SYSTEM \"secret.txt\">]>\n<r>a&ext;b</r>"},
        {"long.xml", "<r>\n" + longText + "</r>"},
        {"mismatch.xml", "<a>\n  <b>text</b>\n  <c></d>\n</a>\n"},
        {"unclosed.xml", "<a>\n<b>\n"},
        {"badchar.xml", "<a>\n\n\n<b x=\"1\" x=\"2\"/></a>"},
        {"twoRoots.xml", "<a/>\n<b/>"},
    };
}
}

TEST(XMLOracleTest, EventsAndErrorsMatchAnIndependentExpatReader)
{
    XMLTest::ScratchFolder folder;
    folder.Write("secret.txt", "LEAKED");
    std::vector<std::string> paths;
    std::string facade;
    // Paths are collected in the order the facade's text is built, since the two results are
    // compared as one string.
    for (const Document& document : Documents())
    {
        const std::string path = folder.Write(document.name, document.bytes);
        paths.push_back(path);
        RecordingBuilder builder(path);
        ASSERT_NE(builder.GetParser(), nullptr) << document.name;
        const bool parsed = builder.Parse();
        // Events are taken even when parsing failed, so what was reported before the error is
        // compared too, and the error line follows it.
        facade += "== " + std::string(document.name) + "\n" + builder.Events();
        if (!parsed)
            facade += "! " + XMLTest::Utf8(builder.GetParser()->GetErrorReport()) + "\n";
        // The return value and the error report must agree: a report exists exactly when Parse
        // fails.
        EXPECT_EQ(parsed, builder.GetParser()->GetErrorReport().IsEmpty()) << document.name;
        if (std::string(document.name) == "long.xml")
        {
            EXPECT_GT(builder.Chunks(), 1) << "the long text should arrive in several chunks";
        }
    }

    // A skip leaves the test here, so the comparisons below need Python, while the checks inside
    // the loop have already run.
    const std::string oracle = RunOracle(paths);
    if (oracle.empty())
        GTEST_SKIP() << "python3 with xml.parsers.expat is not available";
    EXPECT_EQ(facade, oracle);
    // Equality alone would still hold if both readers pulled in the external file, so its text is
    // searched for separately.
    EXPECT_EQ(facade.find("LEAKED"), std::string::npos);
    // The broken documents fail where Expat says, with its text.
    EXPECT_NE(facade.find("! Failed to parse XML file: mismatched tag  Line Number: 3\n"), std::string::npos);
}
