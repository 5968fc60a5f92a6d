#pragma once
// The model XML compiler's view of its input: the whole document as a tree of elements, built in
// one pass of the node-tree reader and walked afterwards. The compiler reads into an empty
// document node and takes the root element as its first child.
//
// The tree is at most MaxDepth elements deep: a deeper document is refused whole (model files
// come with add-in content). Destruction and the descendant search walk with their own stack, so
// no document reaches the thread's.

#include "resources/xml/NodeTreeParser.h"

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class XML_Document_Node final : public XMLParser3000::XMLNodeBuilder
{
public:
    static constexpr int32_t MaxDepth = 256;

    // An empty node: the document node when it is given to ReadDocument.
    XML_Document_Node();
    ~XML_Document_Node() override;

    // Parses the bytes into this (empty) document node. False, with no children left, when the
    // reader fails or the document is too deep.
    bool ReadDocument(const void* data, uint32_t length);

    void Begin(const XMLParser2::AttributeMap& attributes) override;
    XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const XMLParser2::AttributeMap& attributes) override;
    // Children are kept from their creation on: always taken and never deleted by the reader.
    bool AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete) override;
    // Each run is trimmed of spaces, tabs and line feeds; runs that are left empty are dropped and
    // the rest joined by single spaces.
    void AppendText(const char16_t* characters, int32_t count) override;
    void OnEnd(const YDBase::YDString& name) override;

    // The first attribute of exactly that name (letter case counts), or the default.
    YDBase::YDString GetAttribute(const YDBase::YDString& name, const YDBase::YDString& fallback) const;
    // An element of that name (letter case of A to Z ignored) anywhere below this node.
    bool HasDescendant(const YDBase::YDString& name) const;
    YDBase::YDString GetName() const { return m_name; }
    // The joined text (the node builder's raw text buffer is not used by this class).
    YDBase::YDString GetText() const { return m_joinedText; }

    const std::vector<std::pair<YDBase::YDString, YDBase::YDString>>& GetAttributes() const { return m_attributes; }
    size_t GetChildCount() const { return m_children.size(); }
    const XML_Document_Node* GetChild(size_t index) const
    {
        return index < m_children.size() ? m_children[index] : nullptr;
    }

private:
    // What the elements below the depth limit are given to: it takes them and their text and
    // keeps nothing.
    class DepthSink;

    XML_Document_Node(XML_Document_Node* document, int32_t depth, const YDBase::YDString& name);
    void DeleteChildren();

    YDBase::YDString m_name;
    std::vector<std::pair<YDBase::YDString, YDBase::YDString>> m_attributes;
    std::vector<XML_Document_Node*> m_children;
    YDBase::YDString m_joinedText;
    // The document node of the tree and this node's depth below it (0 for the document node).
    XML_Document_Node* m_document = nullptr;
    int32_t m_depth = 0;
    // Held by the document node only.
    bool m_tooDeep = false;
    std::unique_ptr<DepthSink> m_sink;
};
