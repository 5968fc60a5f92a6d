#pragma once
// The node-tree style of reading XML: a stack of node builders, one per open element. Each element
// is offered to the nodes of the stack from the innermost outwards until one creates a node for it;
// when the element ends, its finished node is offered back the same way until a node takes it.
// Format-specific node builders live with their formats.
//
// Ownership of a finished node: it is destroyed after the offering unless a node asked answered
// "may delete" with false, which is how a parent that keeps the node says so.

#include "resources/xml/XMLBuilderBase.h"
#include "resources/xml/XMLParser.h"

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>

namespace XMLParser3000
{
using XMLParser2::AttributeMap;

class XMLNodeBuilder
{
public:
    XMLNodeBuilder() = default;
    virtual ~XMLNodeBuilder();
    XMLNodeBuilder(const XMLNodeBuilder&) = delete;
    XMLNodeBuilder& operator=(const XMLNodeBuilder&) = delete;

    // Called by a node on the child it has just created.
    virtual void Begin(const AttributeMap& attributes);
    // A new node for the element, or null when the element is not this node's.
    virtual XMLNodeBuilder* CreateChild(const YDBase::YDString& name, const AttributeMap& attributes);
    // Offers a finished child; true when taken. `mayDelete` false keeps the child alive.
    virtual bool AddChild(const YDBase::YDString& name, XMLNodeBuilder* child, bool& mayDelete);
    // Joins the chunks of the element's text into the text buffer.
    virtual void AppendText(const char16_t* characters, int32_t count);
    virtual void OnEnd(const YDBase::YDString& name);

    // The text gathered so far, always terminated; empty when there is none.
    const char16_t* GetText() const { return m_text ? m_text : u""; }
    int32_t GetTextLength() const { return m_length; }

protected:
    int32_t m_capacity = 0;
    int32_t m_length = 0;
    char16_t* m_text = nullptr;
};

class NodeTreeParser
{
public:
    NodeTreeParser();
    ~NodeTreeParser();
    NodeTreeParser(const NodeTreeParser&) = delete;
    NodeTreeParser& operator=(const NodeTreeParser&) = delete;

    // Parses the whole buffer with `root` at the bottom of the stack; true only when Expat reports
    // success. The root stays the caller's. After a failed parse the nodes of the elements left open
    // are offered back as if their elements had ended (without OnEnd), so nothing they own leaks.
    bool Parse(const void* data, uint32_t length, XMLNodeBuilder* root);

    // The report of the last failed parse; empty after a success.
    const YDBase::YDString& GetErrorReport() const { return m_errorReport; }

    // Event entry points of the Expat handlers.
    void HandleStart(const char16_t* name, const char16_t** attributes);
    void HandleEnd(const char16_t* name);
    void HandleText(const char16_t* characters, int count);

private:
    void FinishNode(const YDBase::YDString& name, XMLNodeBuilder* node, bool callOnEnd);

    XMLParser2::ExpatParser m_parser;
    YDBase::YDDynArray<XMLNodeBuilder*> m_stack;
    // The names of the open elements beside their entries, for nodes handed back after an error.
    YDBase::YDDynArray<YDBase::YDString> m_names;
    YDBase::YDString m_errorReport;
    // The handlers do nothing while it is clear. It belongs to this parser alone, so two node-tree
    // parses on different threads never switch each other off.
    bool m_enabled = false;
};
}
