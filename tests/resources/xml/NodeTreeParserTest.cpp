#include "resources/xml/NodeTreeParser.h"

#include "XMLTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using XMLParser3000::AttributeMap;
using XMLParser3000::NodeTreeParser;
using XMLParser3000::XMLNodeBuilder;

// A node that accepts the element names it is told, records what happens to its children and
// counts the nodes alive, so that a leak or a double delete shows.
class TreeNode : public XMLNodeBuilder
{
public:
    explicit TreeNode(std::string name, std::vector<std::string> accepts = {})
        : name(std::move(name)), accepts(std::move(accepts))
    {
        ++alive;
    }
    ~TreeNode() override { --alive; }

    XMLNodeBuilder* CreateChild(const YDBase::YDString& element, const AttributeMap&) override
    {
        const std::string n = XMLTest::Utf8(element);
        if (returnSelfFor == n)
            return this;
        for (const std::string& a : accepts)
            if (a == n)
                return new TreeNode(n, childAccepts[n]);
        return nullptr;
    }
    bool AddChild(const YDBase::YDString& element, XMLNodeBuilder* child, bool& mayDelete) override
    {
        auto* node = static_cast<TreeNode*>(child);
        const std::string n = XMLTest::Utf8(element);
        if (child == this)
        {
            mayDelete = false;
            return true;
        }
        for (const std::string& a : accepts)
            if (a == n)
            {
                log.push_back(n + "[" + XMLTest::Utf8(YDBase::YDString(node->GetText())) + "]" +
                              (node->ended ? "" : " unfinished") + node->Children());
                mayDelete = !keepChildren;
                if (keepChildren)
                    kept.emplace_back(node);
                return true;
            }
        mayDelete = true;
        return false;
    }
    void OnEnd(const YDBase::YDString&) override { ended = true; }

    std::string Children() const
    {
        std::string out;
        for (const std::string& line : log)
            out += " {" + line + "}";
        return out;
    }

    std::string name;
    std::vector<std::string> accepts;
    std::map<std::string, std::vector<std::string>> childAccepts;
    std::string returnSelfFor;
    bool keepChildren = false;
    bool ended = false;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TreeNode>> kept;

    static inline int alive = 0;
};

bool Parse(NodeTreeParser& parser, const std::string& xml, XMLNodeBuilder* root)
{
    return parser.Parse(xml.data(), static_cast<uint32_t>(xml.size()), root);
}
}

TEST(NodeTreeParserTest, NodesNestAndChunkedTextArrivesJoined)
{
    {
        TreeNode root("root", {"mesh"});
        root.childAccepts["mesh"] = {"name", "verts"};
        NodeTreeParser parser;
        // Line breaks and entities make Expat deliver the text in several chunks.
        const std::string xml = "<mesh><name>a &amp; b\nline2\r\n&#x4E2D;</name><verts>1 2\n3</verts></mesh>";
        ASSERT_TRUE(Parse(parser, xml, &root));
        ASSERT_EQ(root.log.size(), 1u);
        EXPECT_EQ(root.log[0], "mesh[] {name[a & b\nline2\n\xE4\xB8\xAD]} {verts[1 2\n3]}");
        EXPECT_TRUE(parser.GetErrorReport().IsEmpty());
    }
    EXPECT_EQ(TreeNode::alive, 0);
}

TEST(NodeTreeParserTest, AnUnknownElementsSubtreeGoesToTheOuterNodes)
{
    {
        TreeNode root("root", {"doc"});
        root.childAccepts["doc"] = {"item"};
        NodeTreeParser parser;
        // <unknown> is nobody's: its text is dropped and its <item> is created by <doc>, which also
        // gets it back past the empty entry.
        ASSERT_TRUE(Parse(parser, "<doc><unknown>lost<item>kept</item></unknown><item>x</item></doc>", &root));
        ASSERT_EQ(root.log.size(), 1u);
        EXPECT_EQ(root.log[0], "doc[] {item[kept]} {item[x]}");
    }
    EXPECT_EQ(TreeNode::alive, 0);
}

TEST(NodeTreeParserTest, OwnershipOfFinishedNodes)
{
    {
        // A root that stands for the document element itself and keeps itself survives.
        TreeNode root("root", {"child"});
        root.returnSelfFor = "doc";
        NodeTreeParser parser;
        ASSERT_TRUE(Parse(parser, "<doc><child>1</child></doc>", &root));
        EXPECT_EQ(root.Children(), " {child[1]}");
        EXPECT_EQ(TreeNode::alive, 1);

        // A parent that keeps its children answers "may delete" false; they stay alive.
        TreeNode keeper("keeper", {"child"});
        keeper.keepChildren = true;
        ASSERT_TRUE(Parse(parser, "<child>1</child>", &keeper));
        EXPECT_EQ(keeper.kept.size(), 1u);
        EXPECT_EQ(TreeNode::alive, 3);

        // A node that no one takes is an orphan: destroyed, not leaked.
        struct Maker : TreeNode
        {
            Maker() : TreeNode("maker") {}
            XMLNodeBuilder* CreateChild(const YDBase::YDString&, const AttributeMap&) override
            {
                return new TreeNode("orphan");
            }
        } maker;
        ASSERT_TRUE(Parse(parser, "<orphan/>", &maker));
        EXPECT_EQ(TreeNode::alive, 4);
    }
    EXPECT_EQ(TreeNode::alive, 0);
}

TEST(NodeTreeParserTest, ABrokenDocumentHandsItsOpenNodesBack)
{
    {
        TreeNode root("root", {"a"});
        root.childAccepts["a"] = {"b"};
        NodeTreeParser parser;
        EXPECT_FALSE(Parse(parser, "<a><b>text\n<c></b>", &root));
        EXPECT_EQ(XMLTest::Utf8(parser.GetErrorReport()), "Failed to parse XML file: mismatched tag  Line Number: 2");
        // What was built stays with the builder; the nodes left open are handed back unfinished.
        ASSERT_EQ(root.log.size(), 1u);
        EXPECT_EQ(root.log[0], "a[] unfinished {b[text\n] unfinished}");
    }
    EXPECT_EQ(TreeNode::alive, 0);
}

TEST(NodeTreeParserTest, EachParserHasItsOwnEnableFlag)
{
    TreeNode root("root", {"a"});
    NodeTreeParser first;
    {
        NodeTreeParser second;
        EXPECT_TRUE(Parse(second, "<a/>", &root));
    }
    // The end of the second parser must not switch the first one's handlers off.
    EXPECT_TRUE(Parse(first, "<a>1</a>", &root));
    EXPECT_EQ(root.Children(), " {a[]} {a[1]}");
}

TEST(NodeTreeParserTest, TextBufferGrowth)
{
    struct Probe : XMLNodeBuilder
    {
        int32_t Capacity() const { return m_capacity; }
        void PretendLength(int32_t n) { m_length = n; }
    } node;
    node.AppendText(u"", 0);
    EXPECT_EQ(std::u16string(node.GetText()), u"");
    node.AppendText(u"abc", 3);
    EXPECT_EQ(node.Capacity(), 6); // twice the text it must hold
    node.AppendText(u"de", 2);
    EXPECT_EQ(node.Capacity(), 6);
    node.AppendText(u"f", 1);
    EXPECT_EQ(node.Capacity(), 12);
    EXPECT_EQ(std::u16string(node.GetText()), u"abcdef");
    EXPECT_EQ(node.GetTextLength(), 6);

    // A length that would pass the 32-bit range is refused before any buffer is touched.
    node.PretendLength(INT32_MAX - 2);
    node.AppendText(u"xyz", 3);
    EXPECT_EQ(node.GetTextLength(), INT32_MAX - 2);
    node.PretendLength(6);
    EXPECT_EQ(std::u16string(node.GetText()), u"abcdef");
}
