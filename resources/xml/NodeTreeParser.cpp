#include "resources/xml/NodeTreeParser.h"

#include "base/log/Log.h"

// The UTF-16 build of Expat: XML_Char is a 16-bit unit, the same code units as char16_t.
#define XML_UNICODE
#include <expat.h>

#include <cstring>
#include <new>

namespace XMLParser3000
{
namespace
{
void XMLCALL OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<NodeTreeParser*>(userData)->HandleStart(reinterpret_cast<const char16_t*>(name),
                                                        reinterpret_cast<const char16_t**>(attributes));
}

void XMLCALL OnEndElement(void* userData, const XML_Char* name)
{
    static_cast<NodeTreeParser*>(userData)->HandleEnd(reinterpret_cast<const char16_t*>(name));
}

void XMLCALL OnCharacterData(void* userData, const XML_Char* characters, int count)
{
    static_cast<NodeTreeParser*>(userData)->HandleText(reinterpret_cast<const char16_t*>(characters), count);
}
}

XMLNodeBuilder::~XMLNodeBuilder()
{
    delete[] m_text;
}

void XMLNodeBuilder::Begin(const AttributeMap&)
{
}

XMLNodeBuilder* XMLNodeBuilder::CreateChild(const YDBase::YDString&, const AttributeMap&)
{
    return nullptr;
}

bool XMLNodeBuilder::AddChild(const YDBase::YDString&, XMLNodeBuilder*, bool& mayDelete)
{
    mayDelete = true;
    return false;
}

void XMLNodeBuilder::AppendText(const char16_t* characters, int32_t count)
{
    if (!characters || count <= 0)
        return;
    // Sizes are worked out in 64 bits: a text that would pass the 32-bit length is refused whole
    // rather than wrap the capacity round to a small buffer.
    const int64_t needed = static_cast<int64_t>(m_length) + count + 1;
    if (needed > INT32_MAX)
    {
        QM_LOG(Error, u"XML: element text longer than %d characters dropped", INT32_MAX - 1);
        return;
    }
    if (m_capacity < needed)
    {
        int64_t capacity = 2 * (static_cast<int64_t>(m_length) + count);
        if (capacity > INT32_MAX)
            capacity = INT32_MAX;
        char16_t* grown = new (std::nothrow) char16_t[static_cast<size_t>(capacity)];
        if (!grown)
        {
            QM_LOG(Error, u"XML: no memory for %lld characters of element text", capacity);
            return;
        }
        if (m_length != 0)
            std::memcpy(grown, m_text, static_cast<size_t>(m_length) * sizeof(char16_t));
        delete[] m_text;
        m_text = grown;
        m_capacity = static_cast<int32_t>(capacity);
    }
    std::memcpy(m_text + m_length, characters, static_cast<size_t>(count) * sizeof(char16_t));
    m_length += count;
    m_text[m_length] = 0;
}

void XMLNodeBuilder::OnEnd(const YDBase::YDString&)
{
}

NodeTreeParser::NodeTreeParser() : m_parser(XMLParser2::Detail::CreateExpatParser()), m_enabled(true)
{
}

NodeTreeParser::~NodeTreeParser()
{
    m_enabled = false;
    if (m_parser)
        XML_ParserFree(m_parser);
}

bool NodeTreeParser::Parse(const void* data, uint32_t length, XMLNodeBuilder* root)
{
    m_errorReport.clear();
    if (!m_parser)
        return false;
    XML_ParserReset(m_parser, nullptr);
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &OnStartElement, &OnEndElement);
    XML_SetCharacterDataHandler(m_parser, &OnCharacterData);

    m_stack.Clear();
    m_names.Clear();
    m_stack.Add(root);
    m_names.Add(YDBase::YDString());
    const bool parsed = XMLParser2::Detail::ParseWhole(m_parser, data, length, &m_errorReport);

    // A document that broke off leaves elements open; their nodes go back to their parents as if
    // they had ended, so that every node is either kept by a parent or destroyed.
    while (m_stack.Size() > 1)
    {
        XMLNodeBuilder* node = m_stack.Back();
        const YDBase::YDString name = m_names.Back();
        m_stack.PopBack();
        m_names.PopBack();
        if (node)
            FinishNode(name, node, false);
    }
    m_stack.Clear();
    m_names.Clear();
    return parsed;
}

void NodeTreeParser::HandleStart(const char16_t* name, const char16_t** attributes)
{
    if (!m_enabled)
        return;
    const YDBase::YDString elementName(name);
    const AttributeMap map = XMLParser2::BuildAttributeMap(attributes);
    XMLNodeBuilder* child = nullptr;
    for (int32_t i = m_stack.Size() - 1; i >= 0 && !child; --i)
    {
        if (m_stack[i])
            child = m_stack[i]->CreateChild(elementName, map);
    }
    if (!child)
        QM_LOG(Warning, u"Unknown node in the XML file:%s", elementName);
    // An empty entry keeps the stack in step with the elements; the element's subtree then goes
    // to the outer nodes.
    m_stack.Add(child);
    m_names.Add(elementName);
}

void NodeTreeParser::HandleText(const char16_t* characters, int count)
{
    if (!m_enabled || m_stack.IsEmpty())
        return;
    if (XMLNodeBuilder* node = m_stack.Back())
        node->AppendText(characters, count);
}

void NodeTreeParser::HandleEnd(const char16_t* name)
{
    if (!m_enabled || m_stack.Size() <= 1)
        return;
    XMLNodeBuilder* node = m_stack.Back();
    m_stack.PopBack();
    m_names.PopBack();
    if (node)
        FinishNode(YDBase::YDString(name), node, true);
}

void NodeTreeParser::FinishNode(const YDBase::YDString& name, XMLNodeBuilder* node, bool callOnEnd)
{
    if (callOnEnd)
        node->OnEnd(name);
    bool taken = false;
    bool mayDelete = true;
    bool asked = false;
    // Empty entries are passed over: the node's creator lies further out than an element that no
    // node accepted, and it is the one that knows what to do with the node.
    for (int32_t i = m_stack.Size() - 1; i >= 0 && !taken; --i)
    {
        XMLNodeBuilder* parent = m_stack[i];
        if (!parent)
            continue;
        bool parentMayDelete = true;
        taken = parent->AddChild(name, node, parentMayDelete);
        mayDelete = mayDelete && parentMayDelete;
        asked = true;
    }
    if (!taken && asked)
        QM_LOG(Warning, u"XML file contains an orphaned node:%s", name);
    // A node still on the stack (a root that returned itself for the document element) is in use
    // by the parse and belongs to its caller.
    if (mayDelete && !m_stack.Contains(node))
        delete node;
}
}
