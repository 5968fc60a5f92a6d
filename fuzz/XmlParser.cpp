// Parses any bytes through both XML styles: a builder that takes every event through the engine
// types (attribute maps, text streams), and a node tree that creates a node for every element and
// keeps some of them, so that the node ownership rules run on broken documents too.
#include "resources/xml/NodeTreeParser.h"
#include "resources/xml/XMLBuilderBase.h"
#include "resources/xml/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

namespace
{
class ReadEverything : public XMLParser2::XMLBuilderBase
{
public:
    using XMLBuilderBase::XMLBuilderBase;
    void OnText(std::wistringstream& text) override
    {
        float value;
        while (text >> value)
            ++m_values;
    }

private:
    int m_values = 0;
};

class AnyNode : public XMLParser3000::XMLNodeBuilder
{
public:
    explicit AnyNode(int depth) : m_depth(depth) {}
    XMLNodeBuilder* CreateChild(const YDBase::YDString&, const XMLParser2::AttributeMap& attributes) override
    {
        // Elements with attributes are left to the outer nodes, so the empty-entry path runs too.
        if (m_depth > 64 || attributes.size() > 1)
            return nullptr;
        auto* child = new AnyNode(m_depth + 1);
        child->Begin(attributes);
        return child;
    }
    bool AddChild(const YDBase::YDString&, XMLNodeBuilder* child, bool& mayDelete) override
    {
        // Every other child is kept, the rest destroyed by the parser.
        mayDelete = (++m_children % 2) == 0;
        if (!mayDelete)
            m_kept.emplace_back(static_cast<AnyNode*>(child));
        return true;
    }

private:
    int m_depth;
    int m_children = 0;
    std::vector<std::unique_ptr<AnyNode>> m_kept;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    if (XMLParser2::XMLParser* parser = XMLParser2::CreateParser(data, static_cast<uint32_t>(size)))
    {
        {
            ReadEverything builder(parser);
            parser->Parse();
        }
        XMLParser2::DestroyParser(parser);
    }
    XMLParser3000::NodeTreeParser tree;
    AnyNode root(0);
    tree.Parse(data, static_cast<uint32_t>(size), &root);
    return 0;
}
