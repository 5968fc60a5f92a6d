/*
 * Builds a tree of nodes from an XML document and answers queries on names and attributes.
 * ReadDocument runs the parser with this node as the root, and CreateChild adds nodes that their
 * parent owns by raw pointer until DeleteChildren frees them. A default-constructed node is its
 * own document; the nodes below it share its too-deep mark and its sink. A document that fails to
 * parse or nests too deeply ends up with no children.
 */
#include "graphics/models/XMLDocumentNode.h"

// Returns itself for each child, so nesting of any depth below the limit costs one object. It
// refuses deletion in AddChild because the document owns it through m_sink.
class XML_Document_Node::DepthSink final : public XMLParser3000::XMLNodeBuilder
{
public:
    XMLNodeBuilder* CreateChild(const YDBase::YDString&, const XMLParser2::AttributeMap&) override { return this; }
    bool AddChild(const YDBase::YDString&, XMLNodeBuilder*, bool& mayDelete) override
    {
        mayDelete = false;
        return true;
    }
    void AppendText(const char16_t*, int32_t) override {}
};

XML_Document_Node::XML_Document_Node() : m_document(this)
{
}

XML_Document_Node::XML_Document_Node(XML_Document_Node* document, int32_t depth, const YDBase::YDString& name)
    : m_name(name), m_document(document), m_depth(depth)
{
}

XML_Document_Node::~XML_Document_Node()
{
    DeleteChildren();
}

void XML_Document_Node::DeleteChildren()
{
    // Children are taken off before each node goes, so no destructor below has anything to walk.
    std::vector<XML_Document_Node*> pending(m_children.begin(), m_children.end());
    m_children.clear();
    while (!pending.empty())
    {
        XML_Document_Node* node = pending.back();
        pending.pop_back();
        // The children must move to the list and be cleared from the node before the delete;
        // otherwise its destructor would free them and the loop would free them again.
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        node->m_children.clear();
        delete node;
    }
}

bool XML_Document_Node::ReadDocument(const void* data, uint32_t length)
{
    DeleteChildren();
    m_tooDeep = false;
    XMLParser3000::NodeTreeParser parser;
    const bool parsed = parser.Parse(data, length, this);
    // Released only after Parse has returned, since the parser may be handed the sink during the
    // walk.
    m_sink.reset();
    if (parsed && !m_tooDeep)
        return true;
    DeleteChildren();
    return false;
}

void XML_Document_Node::Begin(const XMLParser2::AttributeMap& attributes)
{
    for (const auto& [name, value] : attributes)
        m_attributes.emplace_back(name, value);
}

XMLParser3000::XMLNodeBuilder* XML_Document_Node::CreateChild(const YDBase::YDString& name,
                                                              const XMLParser2::AttributeMap& attributes)
{
    if (m_depth >= MaxDepth)
    {
        // The reader goes on to the end of the document; the elements below the limit go to the
        // sink, and the document is refused once it has been read.
        m_document->m_tooDeep = true;
        if (!m_document->m_sink)
            m_document->m_sink = std::make_unique<DepthSink>();
        return m_document->m_sink.get();
    }
    auto* child = new XML_Document_Node(m_document, m_depth + 1, name);
    m_children.push_back(child);
    child->Begin(attributes);
    return child;
}

bool XML_Document_Node::AddChild(const YDBase::YDString&, XMLNodeBuilder*, bool& mayDelete)
{
    mayDelete = false;
    return true;
}

void XML_Document_Node::AppendText(const char16_t* characters, int32_t count)
{
    if (!characters || count <= 0)
        return;
    const auto isTrimmed = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    const char16_t* begin = characters;
    const char16_t* end = characters + count;
    while (begin != end && isTrimmed(*begin))
        ++begin;
    while (end != begin && isTrimmed(end[-1]))
        --end;
    if (begin == end)
        return;
    // Each piece is trimmed by itself and joined with one space: " a " and then "b" give "a b".
    // Pieces of only white space have already returned above.
    if (!m_joinedText.IsEmpty())
        m_joinedText += u' ';
    m_joinedText.append(begin, static_cast<YDBase::YDString::size_type>(end - begin));
}

void XML_Document_Node::OnEnd(const YDBase::YDString&)
{
}

YDBase::YDString XML_Document_Node::GetAttribute(const YDBase::YDString& name, const YDBase::YDString& fallback) const
{
    for (const auto& [attributeName, value] : m_attributes)
        if (attributeName == name)
            return value;
    return fallback;
}

bool XML_Document_Node::HasDescendant(const YDBase::YDString& name) const
{
    // Children are pushed in reverse so that the stack yields them in document order. The node
    // itself is not tested.
    std::vector<const XML_Document_Node*> pending(m_children.rbegin(), m_children.rend());
    while (!pending.empty())
    {
        const XML_Document_Node* node = pending.back();
        pending.pop_back();
        if (node->m_name.EqualsNoCase(name))
            return true;
        pending.insert(pending.end(), node->m_children.rbegin(), node->m_children.rend());
    }
    return false;
}
