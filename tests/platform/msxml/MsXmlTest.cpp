/*
 * Builds XML trees through COM-style interfaces and checks the text they write, the codes they
 * return and their reference counts. The fixture hands its tests a fresh document and afterwards
 * requires the count of live objects to be back at zero. A test therefore has to release every
 * reference it receives, including those from out parameters, while placing an element in a tree
 * adds no reference. The creation test runs without the fixture, since there creation itself is
 * made to fail.
 */
#include "platform/msxml/MsXml.h"
#include "platform/msxml/StandIn.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace MsXml;

class MsXmlDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Disarms any creation failure left over from an earlier test, which would otherwise hit
        // the CoCreateInstance below.
        MsXmlStandIn::Control::FailNextCreations(0);
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, &document), S_OK);
        ASSERT_NE(document, nullptr);
    }
    void TearDown() override
    {
        // Null when a test has already released the document itself, or when SetUp failed before
        // creating it.
        if (document)
            document->Release();
        CoUninitialize();
        EXPECT_EQ(MsXmlStandIn::Control::LiveObjects(), 0u);
    }

    // The caller owns the returned reference. EXPECT rather than ASSERT, because gtest's fatal
    // checks need a function returning void.
    IXMLDOMElement* Make(const char16_t* tag)
    {
        IXMLDOMElement* element = nullptr;
        EXPECT_EQ(document->createElement(tag, &element), S_OK);
        return element;
    }

    std::u16string Text()
    {
        std::u16string xml;
        EXPECT_EQ(document->get_xml(&xml), S_OK);
        return xml;
    }

    IXMLDOMDocument* document = nullptr;
};

TEST_F(MsXmlDocumentTest, WritesTheTreeInItsLayoutWithAttributesInTheirOrderAndEscaped)
{
    IXMLDOMElement* root = Make(u"PHY");
    ASSERT_EQ(document->putref_documentElement(root), S_OK);
    IXMLDOMElement* node = Make(u"Node");
    IXMLDOMNode* appended = nullptr;
    ASSERT_EQ(root->appendChild(node, &appended), S_OK);
    EXPECT_EQ(appended, node);
    // Make gave one reference and the out parameter a second, so 1 remains: the tree counts none
    // of its own.
    EXPECT_EQ(appended->Release(), 1u);
    EXPECT_EQ(node->setAttribute(u"Name", u"a&b<c>\"d\" 'e'"), S_OK);
    EXPECT_EQ(node->setAttribute(u"Kind", u"tab\there\nline\rend"), S_OK);
    // A second value of one name stays where the first was.
    EXPECT_EQ(node->setAttribute(u"Name", u"x & y"), S_OK);
    IXMLDOMElement* data = Make(u"VertexData");
    ASSERT_EQ(node->appendChild(data, nullptr), S_OK);
    EXPECT_EQ(data->put_text(u"1 < 2 & 3\n4 5 6\n"), S_OK);
    IXMLDOMElement* empty = Make(u"Empty");
    ASSERT_EQ(root->appendChild(empty, nullptr), S_OK);

    // Tab, line feed and carriage return become character references in an attribute, where a
    // parser would turn the bare characters into spaces. In element text the line feeds stay as
    // they are, and no indentation is added around that text because it would become part of it.
    EXPECT_EQ(Text(), u"<PHY>\n"
                      u"\t<Node Name=\"x &amp; y\" Kind=\"tab&#x9;here&#xA;line&#xD;end\">\n"
                      u"\t\t<VertexData>1 &lt; 2 &amp; 3\n4 5 6\n</VertexData>\n"
                      u"\t</Node>\n"
                      u"\t<Empty/>\n"
                      u"</PHY>\n");
    std::u16string value;
    EXPECT_EQ(node->getAttribute(u"Kind", &value), S_OK);
    EXPECT_EQ(value, u"tab\there\nline\rend");
    // value still holds the text of Kind here, so the empty string below shows that a miss clears
    // the output.
    EXPECT_EQ(node->getAttribute(u"Absent", &value), S_FALSE);
    EXPECT_TRUE(value.empty());
    std::u16string own;
    EXPECT_EQ(empty->get_xml(&own), S_OK);
    EXPECT_EQ(own, u"<Empty/>\n");

    // Every element holds the document: releasing it first frees nothing.
    EXPECT_EQ(document->Release(), 4u);
    document = nullptr;
    for (IXMLDOMElement* element : {empty, data, node})
        element->Release();
    // The root and the document are left: the root's own reference to the document keeps it alive
    // until the last Release below.
    EXPECT_EQ(MsXmlStandIn::Control::LiveObjects(), 2u);
    EXPECT_EQ(root->AddRef(), 2u);
    EXPECT_EQ(root->Release(), 1u);
    EXPECT_EQ(root->Release(), 0u);
}

TEST_F(MsXmlDocumentTest, CharactersXmlCannotHoldBecomeReplacementCharacters)
{
    IXMLDOMElement* root = Make(u"R");
    ASSERT_EQ(document->putref_documentElement(root), S_OK);
    // 0x01 and 0xFFFF are not XML characters and 0xD800 has no low surrogate after it, so each
    // becomes U+FFFD. 0xD83D 0xDE00 is a valid pair and survives as U+1F600. The final 0 ends the
    // string.
    const char16_t value[] = {u'a', 0x01, 0xD800, u'b', 0xD83D, 0xDE00, 0xFFFF, 0};
    EXPECT_EQ(root->setAttribute(u"V", value), S_OK);
    EXPECT_EQ(Text(), u"<R V=\"a\uFFFD\uFFFDb\U0001F600\uFFFD\"/>\n");
    root->Release();
}

TEST_F(MsXmlDocumentTest, RefusesWhatWouldBreakTheTreeAndChangesNothing)
{
    IXMLDOMElement* root = Make(u"Root");
    IXMLDOMElement* child = Make(u"Child");
    IXMLDOMElement* grandchild = Make(u"Grand");
    ASSERT_EQ(child->appendChild(grandchild, nullptr), S_OK);
    // The detached subtree holds the would-be parent: a loop.
    EXPECT_EQ(grandchild->appendChild(child, nullptr), E_INVALIDARG);
    EXPECT_EQ(child->appendChild(child, nullptr), E_INVALIDARG);
    // Already in a tree.
    EXPECT_EQ(root->appendChild(grandchild, nullptr), E_INVALIDARG);
    ASSERT_EQ(root->appendChild(child, nullptr), S_OK);
    ASSERT_EQ(document->appendChild(root, nullptr), S_OK);
    // Setting the element that is already the root succeeds; a different one is refused while a
    // root exists.
    EXPECT_EQ(document->putref_documentElement(root), S_OK);
    IXMLDOMElement* other = Make(u"Other");
    EXPECT_EQ(document->putref_documentElement(other), E_INVALIDARG);

    IXMLDOMDocument* second = nullptr;
    ASSERT_EQ(CreateDOMDocument(&second), S_OK);
    IXMLDOMElement* foreign = nullptr;
    ASSERT_EQ(second->createElement(u"Foreign", &foreign), S_OK);
    EXPECT_EQ(root->appendChild(foreign, nullptr), E_INVALIDARG);
    EXPECT_EQ(document->putref_documentElement(foreign), E_INVALIDARG);

    IXMLDOMElement* bad = nullptr;
    for (const char16_t* name : {u"", u"1st", u"-x", u"a b", u"a<b"})
    {
        EXPECT_EQ(document->createElement(name, &bad), E_INVALIDARG) << std::string(name, name + 3).c_str();
        EXPECT_EQ(bad, nullptr);
        EXPECT_EQ(root->setAttribute(name, u"v"), E_INVALIDARG);
    }
    EXPECT_EQ(root->setAttribute(u"ns:a-b.c_1", u"v"), S_OK);
    // Only the accepted calls have left a trace: no Other, no Foreign and no attribute from the
    // refused names.
    EXPECT_EQ(Text(), u"<Root ns:a-b.c_1=\"v\">\n\t<Child>\n\t\t<Grand/>\n\t</Child>\n</Root>\n");

    IXMLDOMElement* top = nullptr;
    ASSERT_EQ(document->get_documentElement(&top), S_OK);
    std::u16string value;
    EXPECT_EQ(top->getAttribute(u"ns:a-b.c_1", &value), S_OK);
    EXPECT_EQ(value, u"v");
    for (IUnknown* object : std::initializer_list<IUnknown*>{top, foreign, second, other, grandchild, child, root})
        object->Release();
}

TEST(MsXmlCreation, FailsOnRequestAndForOtherClasses)
{
    // Starts as a non-null value, so the null check below proves that a failed creation writes the
    // pointer.
    IXMLDOMDocument* document = reinterpret_cast<IXMLDOMDocument*>(&document);
    MsXmlStandIn::Control::FailNextCreations(1);
    EXPECT_EQ(CreateDOMDocument(&document), E_OUTOFMEMORY);
    EXPECT_EQ(document, nullptr);
    const GUID other = {0x2933BF91, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
    EXPECT_FALSE(Succeeded(CoCreateInstance(other, nullptr, CLSCTX_ALL, &document)));
    EXPECT_EQ(CreateDOMDocument(nullptr), E_POINTER);
    // The single armed failure was used up by the first call, so this creation succeeds.
    ASSERT_EQ(CreateDOMDocument(&document), S_OK);
    std::u16string xml = u"stale";
    EXPECT_EQ(document->get_xml(&xml), S_OK);
    EXPECT_TRUE(xml.empty());
    EXPECT_EQ(document->Release(), 0u);
    EXPECT_EQ(MsXmlStandIn::Control::LiveObjects(), 0u);
}
}
