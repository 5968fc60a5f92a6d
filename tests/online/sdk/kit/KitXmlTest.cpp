// The XML reader on SOAP and device-description texts: paths with namespace wildcards, siblings
// stepped over with their children and comments, contents with CDATA and entities as Python's
// xml.etree reads them, attributes, and texts cut short.
#include "online/sdk/kit/KitXml.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// Follows the reader's calls as a chain of positions: a locate from the top of a text finds an
// element, a path with a leading dot goes on below it, the sibling step moves along, and the text,
// number, address and attribute readers take the value at the position reached. The fixed texts
// carry the odd forms that the tests look for, while the random documents and the cut texts are
// built inside their tests.
const char* const KitXmlSoap = R"(<?xml version="1.0"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="x">
  <s:Body>
    <u:GetExternalIPAddressResponse xmlns:u="urn:schemas-upnp-org:service:WANIPConnection:1">
      <NewExternalIPAddress>10.20.30.40</NewExternalIPAddress>
    </u:GetExternalIPAddressResponse>
  </s:Body>
</s:Envelope>)";

const char* const KitXmlDescription = R"(<root>
  <specVersion><major>1</major><minor>0</minor></specVersion>
  <!-- a comment with <tags> inside -->
  <device>
    <deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
    <serviceList>
      <service enabled="TRUE" port = '5000' count=+12><serviceType>first</serviceType><empty/></service>
      <service><serviceType>second</serviceType></service>
      <other/>
      <service><serviceType><![CDATA[third <x> &amp;]]></serviceType></service>
    </serviceList>
  </device>
</root>)";

// The reader answers a negative count when it has nothing to give; the word returned for it keeps
// that apart from an empty text.
std::string KitXmlText(const char* position, const char* defaultValue = nullptr)
{
    char buffer[128];
    const int32_t n = XmlText(position, buffer, sizeof buffer, defaultValue);
    return n < 0 ? "<none>" : std::string(buffer, static_cast<size_t>(n));
}

TEST(KitXml, PathsWithNamespaceWildcards)
{
    const char* response = XmlLocate(KitXmlSoap, "%*:Envelope.%*:Body.%*:GetExternalIPAddressResponse");
    ASSERT_NE(response, nullptr);
    const char* address = XmlLocate(response, ".NewExternalIPAddress");
    EXPECT_EQ(KitXmlText(address), "10.20.30.40");
    EXPECT_EQ(XmlAddress(address, 0), 0x0A141E28u);
    EXPECT_EQ(XmlLocate(KitXmlSoap, "Envelope"), nullptr) << "names are compared exactly";
    EXPECT_EQ(XmlLocate(KitXmlSoap, "%*:Envelope.%*:Missing"), nullptr);
}

TEST(KitXml, SiblingsChildrenCommentsAndCdata)
{
    // Reaching device means stepping over specVersion with its two children and over the comment,
    // whose bracketed word must not count as an element.
    const char* list = XmlLocate(KitXmlDescription, "root.device.serviceList");
    ASSERT_NE(list, nullptr);
    const char* first = XmlLocate(list, ".service");
    EXPECT_EQ(KitXmlText(XmlLocate(first, ".serviceType")), "first");
    const char* second = XmlNextSame(first);
    EXPECT_EQ(KitXmlText(XmlLocate(second, ".serviceType")), "second");
    // The self-closed other element lies between the two and is passed over because its name
    // differs.
    const char* third = XmlNextSame(second);
    EXPECT_EQ(KitXmlText(XmlLocate(third, ".serviceType")), "third <x> &amp;");
    EXPECT_EQ(XmlNextSame(third), nullptr);
    EXPECT_EQ(XmlNumber(XmlLocate(KitXmlDescription, "root.specVersion.major"), -1), 1);
    // Elements without content give the default.
    EXPECT_EQ(KitXmlText(XmlLocate(first, ".empty"), "none"), "none");
    EXPECT_EQ(KitXmlText(XmlLocate(first, ".empty")), "<none>");
    EXPECT_EQ(XmlNumber(XmlLocate(list, ".other"), 42), 42);
    EXPECT_EQ(XmlLocate(list, ".other.child"), nullptr);
}

TEST(KitXml, Attributes)
{
    const char* first = XmlLocate(KitXmlDescription, "root.device.serviceList.service");
    char buffer[16];
    // The value stands in single quotes with blanks around the equals sign; the answer is its
    // length without the terminator.
    EXPECT_EQ(XmlAttribute(first, "port", buffer, sizeof buffer, nullptr), 4);
    EXPECT_STREQ(buffer, "5000");
    EXPECT_EQ(XmlAttributeNumber(first, "enabled", -1), 1);
    EXPECT_EQ(XmlAttributeNumber(first, "port", -1), 5000);
    EXPECT_EQ(XmlAttributeNumber(first, "count", -1), 12);
    EXPECT_EQ(XmlAttributeNumber(first, "missing", -1), -1);
    EXPECT_EQ(XmlAttribute(first, "missing", buffer, sizeof buffer, "d"), 1);
    EXPECT_EQ(XmlAttribute(first, "missing", buffer, sizeof buffer, nullptr), -1);
    EXPECT_EQ(XmlAttribute(first, "port", nullptr, 4, nullptr), -1);
    EXPECT_EQ(XmlAttributeNumber("<a on=\"False\" q=\"a&amp;b\"/>", "on", -1), 0);
    EXPECT_EQ(XmlAttribute("<a on=\"False\" q=\"a&amp;b\"/>", "q", buffer, sizeof buffer, nullptr), 3);
    EXPECT_STREQ(buffer, "a&b");
}

// Content words and what xml.etree.ElementTree makes of each.
const std::pair<const char*, const char*> KitXmlWords[] = {
    {R"(alpha)", R"(alpha)"},      {R"(b&amp;c)", R"(b&c)"},       {R"(x &lt; y)", R"(x < y)"},
    {R"(&#65;&#x42;)", R"(AB)"},   {R"(q&quot;t)", R"(q"t)"},      {R"(&apos;s)", R"('s)"},
    {R"(tab&#9;end)", "tab\tend"}, {R"(&amp;lt;)", R"(&lt;)"},     {R"(sp&#x20;ace)", R"(sp ace)"},
    {R"(m&gt;n)", R"(m>n)"},       {R"(&#x4a;&#106;)", R"(Jj)"},
};

TEST(KitXml, TextAsElementTreeReadsIt)
{
    std::mt19937 rng(21);
    for (int round = 0; round < 200; ++round)
    {
        std::string inner;
        std::string expected;
        const int words = 1 + static_cast<int>(rng() % 4);
        for (int w = 0; w < words; ++w)
        {
            const auto& [written, read] = KitXmlWords[rng() % std::size(KitXmlWords)];
            inner += (w ? " " : "") + std::string(written);
            expected += (w ? " " : "") + std::string(read);
        }
        // The blanks and the newline around the content are not in the expected text, so the
        // reader has to trim the ends yet keep the single blanks between words: alpha followed by
        // b&amp;c must come out as "alpha b&c".
        const std::string doc = "<?xml version=\"1.0\"?><r><!-- c --><skip><x>1</x><x/></skip><item a=\"v\">  " + inner +
                                " \n</item></r>";
        EXPECT_EQ(KitXmlText(XmlLocate(doc.c_str(), "r.item")), expected) << doc;
    }
    // Anything else after '&' is a mark and then read as it stands.
    EXPECT_EQ(KitXmlText("<a>x&bogus;y</a>"), "x~bogus;y");
    char small[4];
    // Four bytes hold three characters and the terminator, and the answer counts what was stored,
    // not the six available.
    EXPECT_EQ(XmlText("<a>abcdef</a>", small, sizeof small, nullptr), 3);
    EXPECT_STREQ(small, "abc");
}

TEST(KitXml, TextsCutShortGiveNull)
{
    const std::string whole = KitXmlDescription;
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        const std::string part = whole.substr(0, cut);
        // Once the cut lies behind the opening tags of this path, the element may be found
        // although its end is missing. Reading it then just has to return; the result is not
        // checked.
        const char* found = XmlLocate(part.c_str(), "root.device.serviceList.service.serviceType");
        if (found)
            KitXmlText(found);
        // Stepping past root needs its closing tag, so even the longest cut, which lacks just the
        // final bracket, gives null.
        const char* after = XmlNext(part.c_str());
        EXPECT_EQ(after, nullptr) << cut;
    }
    EXPECT_EQ(XmlNext("<a><b></b>"), nullptr);
    EXPECT_EQ(XmlNext("<!-- open"), nullptr);
    // The self-closed b and the c inside the comment do not change the depth, so the closing a
    // ends the element.
    EXPECT_STREQ(XmlNext("<a><b/><!--<c>--></a> <n/>"), "<n/>");
    EXPECT_EQ(XmlLocate(nullptr, "a"), nullptr);
}
}
