/*
 * Builds XML documents behind COM-style interfaces on top of a TinyXML tree and prints them as
 * text. A document creates detached elements; appending one, or making it the document element,
 * hands its node to the tree it joins, and the wrapper's `m_owned` flag records who deletes the
 * node. Wrappers are reference counted apart from the nodes, and each holds a reference to its
 * document. Text goes in as UTF-16, is kept as UTF-8 and comes out as UTF-16 again. Two
 * process-wide counters serve the control functions at the end.
 */
#include "platform/msxml/MsXml.h"

#include "platform/msxml/StandIn.h"
#include "platform/win32/FailureSwitch.h"
#include "platform/win32/WideText.h"

#include <tinyxml.h>

#include <atomic>
#include <new>

namespace MsXml
{
namespace
{
// Counts documents and element wrappers alike, not the nodes in the trees.
std::atomic<uint32_t> g_msxmlLive{0};
std::atomic<uint32_t> g_msxmlFailNext{0};

bool MsXmlIsNameStart(char16_t c)
{
    // From 0xC0 up every UTF-16 unit passes, surrogate halves included, so this is coarser than
    // the XML name rule.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' || c >= 0xC0;
}

bool MsXmlIsName(const char16_t* name)
{
    // An empty name fails here too, because its terminator is no name start.
    if (!name || !MsXmlIsNameStart(name[0]))
        return false;
    for (const char16_t* c = name + 1; *c; ++c)
        if (!MsXmlIsNameStart(*c) && !(*c >= u'0' && *c <= u'9') && *c != u'-' && *c != u'.')
            return false;
    return true;
}

// Writes 1 to 4 bytes by the size of `code`: 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
// Surrogates must have been joined or replaced before, as MsXmlToText does.
void MsXmlAppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-8 of what XML can hold: characters it cannot (control characters but tab, line feed and
// carriage return; unpaired surrogates; U+FFFE and U+FFFF) become U+FFFD.
std::string MsXmlToText(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* c = text; *c; ++c)
    {
        uint32_t code = *c;
        // Looking one unit ahead stays inside the string: *c is not the terminator, so c[1] is at
        // worst the terminator itself.
        if (code >= 0xD800 && code <= 0xDBFF && c[1] >= 0xDC00 && c[1] <= 0xDFFF)
        {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is then
            // skipped, or the next round would take it for an unpaired one.
            code = 0x10000 + ((code - 0xD800) << 10) + (c[1] - 0xDC00);
            ++c;
        }
        else if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF ||
                 (code < 0x20 && code != 0x9 && code != 0xA && code != 0xD))
            code = 0xFFFD;
        MsXmlAppendUtf8(out, code);
    }
    return out;
}

// Inside an attribute, tab and line feed are written as references because an XML parser turns the
// bare characters into spaces. A carriage return needs one in text as well, where a parser would
// turn it into a line feed. A null text adds nothing.
void MsXmlEscape(std::string& out, const char* text, bool attribute)
{
    for (const char* c = text; c && *c; ++c)
    {
        switch (*c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\'': out += attribute ? "&apos;" : "'"; break;
        case '\t': out += attribute ? "&#x9;" : "\t"; break;
        case '\n': out += attribute ? "&#xA;" : "\n"; break;
        case '\r': out += attribute ? "&#xD;" : "&#xD;"; break;
        default: out += *c; break;
        }
    }
}

// Prints one element and, by recursion, its subtree, one tab per level. With text alone the
// element stays on one line, so the text gains no white space; child elements go on lines of their
// own.
void MsXmlPrint(const TiXmlElement& element, int depth, std::string& out)
{
    out.append(static_cast<size_t>(depth), '\t');
    out += '<';
    out += element.Value();
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next())
    {
        out += ' ';
        out += a->Name();
        out += "=\"";
        MsXmlEscape(out, a->Value(), true);
        out += '"';
    }
    const TiXmlText* text = nullptr;
    bool children = false;
    for (const TiXmlNode* n = element.FirstChild(); n; n = n->NextSibling())
    {
        // Only the first text node counts, and it is printed ahead of the child elements wherever
        // it stands among them.
        if (n->ToText() && !text)
            text = n->ToText();
        children = children || n->ToElement();
    }
    if (!text && !children)
    {
        out += "/>\n";
        return;
    }
    out += '>';
    if (text)
        MsXmlEscape(out, text->Value(), false);
    if (children)
    {
        out += '\n';
        for (const TiXmlElement* e = element.FirstChildElement(); e; e = e->NextSiblingElement())
            MsXmlPrint(*e, depth + 1, out);
        out.append(static_cast<size_t>(depth), '\t');
    }
    out += "</";
    out += element.Value();
    out += ">\n";
}

class MsXmlDocument;

// A reference-counted handle on one node of the tree. It starts with one reference, which belongs
// to whoever asked for it. Several wrappers may stand for the same node, so compare nodes, not
// wrappers.
class MsXmlElement final : public IXMLDOMElement
{
public:
    MsXmlElement(MsXmlDocument& document, TiXmlElement* node);
    ~MsXmlElement();

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Kept in a local because the member is gone once the object has deleted itself.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) override;
    HRESULT put_text(const char16_t* text) override;
    HRESULT get_xml(std::u16string* xml) override
    {
        if (!xml)
            return E_POINTER;
        std::string out;
        MsXmlPrint(*m_node, 0, out);
        *xml = Win32::FromUtf8(out);
        return S_OK;
    }
    HRESULT setAttribute(const char16_t* name, const char16_t* value) override
    {
        if (!MsXmlIsName(name))
            return E_INVALIDARG;
        // A name already present gets the new value. A null value is stored as empty text.
        m_node->SetAttribute(Win32::ToUtf8(name), MsXmlToText(value));
        return S_OK;
    }
    HRESULT getAttribute(const char16_t* name, std::u16string* value) override
    {
        if (!value)
            return E_POINTER;
        // Cleared first, so a missing attribute (S_FALSE) leaves an empty string and no stale
        // value.
        value->clear();
        if (!name)
            return E_INVALIDARG;
        const char* found = m_node->Attribute(Win32::ToUtf8(name).c_str());
        if (!found)
            return S_FALSE;
        *value = Win32::FromUtf8(found);
        return S_OK;
    }

    MsXmlDocument& m_document;
    TiXmlElement* m_node;
    // Until the node is linked into a tree, which then deletes it.
    bool m_owned = true;

private:
    std::atomic<ULONG> m_refs{1};
};

class MsXmlDocument final : public IXMLDOMDocument
{
public:
    MsXmlDocument() { ++g_msxmlLive; }
    ~MsXmlDocument() { --g_msxmlLive; }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) override
    {
        // The cast gives null for a null child as well as for a node of another class, so one test
        // refuses both.
        auto* element = dynamic_cast<MsXmlElement*>(child);
        if (!element)
            return E_INVALIDARG;
        const HRESULT result = putref_documentElement(element);
        if (Succeeded(result) && appended)
        {
            // The pointer handed back is a reference of its own, which the caller must release.
            element->AddRef();
            *appended = element;
        }
        return result;
    }
    HRESULT put_text(const char16_t*) override { return E_FAIL; }
    HRESULT get_xml(std::u16string* xml) override
    {
        if (!xml)
            return E_POINTER;
        std::string out;
        // Without a document element the result is empty text and still S_OK.
        if (const TiXmlElement* root = m_tree.RootElement())
            MsXmlPrint(*root, 0, out);
        *xml = Win32::FromUtf8(out);
        return S_OK;
    }
    HRESULT createElement(const char16_t* tagName, IXMLDOMElement** element) override
    {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        if (!MsXmlIsName(tagName))
            return E_INVALIDARG;
        auto* node = new (std::nothrow) TiXmlElement(Win32::ToUtf8(tagName));
        if (!node)
            return E_OUTOFMEMORY;
        auto* made = new (std::nothrow) MsXmlElement(*this, node);
        if (!made)
        {
            // No wrapper took the node over, so nobody else would delete it.
            delete node;
            return E_OUTOFMEMORY;
        }
        *element = made;
        return S_OK;
    }
    HRESULT putref_documentElement(IXMLDOMElement* element) override
    {
        auto* made = dynamic_cast<MsXmlElement*>(element);
        // Setting the element that is already the root succeeds and changes nothing, also through
        // a second wrapper of it.
        if (made && made->m_node == m_tree.RootElement())
            return S_OK;
        // The root can be set once and is not replaced. The element must come from this document
        // and still be detached.
        if (!made || &made->m_document != this || !made->m_owned || m_tree.RootElement())
            return E_INVALIDARG;
        // LinkEndChild takes the node itself, not a copy, and the tree will delete it. The flag
        // must be cleared with it, or the wrapper's destructor would delete the node a second
        // time.
        m_tree.LinkEndChild(made->m_node);
        made->m_owned = false;
        return S_OK;
    }
    HRESULT get_documentElement(IXMLDOMElement** element) override
    {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        // The wrapper of the document element is not kept, so a new one stands for it; it does
        // not own the node, which stays in the tree.
        TiXmlElement* root = m_tree.RootElement();
        if (!root)
            return S_FALSE;
        auto* made = new (std::nothrow) MsXmlElement(*this, root);
        if (!made)
            return E_OUTOFMEMORY;
        made->m_owned = false;
        *element = made;
        return S_OK;
    }

private:
    TiXmlDocument m_tree;
    std::atomic<ULONG> m_refs{1};
};

MsXmlElement::MsXmlElement(MsXmlDocument& document, TiXmlElement* node) : m_document(document), m_node(node)
{
    ++g_msxmlLive;
    // Keeps the document alive while any of its wrappers is, even after the caller has released
    // the document.
    m_document.AddRef();
}

MsXmlElement::~MsXmlElement()
{
    if (m_owned)
        delete m_node;
    --g_msxmlLive;
    // Comes last because it may drop the final reference and delete the document together with its
    // tree.
    m_document.Release();
}

HRESULT MsXmlElement::appendChild(IXMLDOMNode* child, IXMLDOMNode** appended)
{
    auto* element = dynamic_cast<MsXmlElement*>(child);
    // An element that is already linked is refused, so a node cannot be moved from one parent to
    // another this way.
    if (!element || &element->m_document != &m_document || !element->m_owned)
        return E_INVALIDARG;
    // A detached subtree may hold this element: appending it here would make a loop.
    for (const TiXmlNode* up = m_node; up; up = up->Parent())
        if (up == element->m_node)
            return E_INVALIDARG;
    m_node->LinkEndChild(element->m_node);
    element->m_owned = false;
    if (appended)
    {
        element->AddRef();
        *appended = element;
    }
    return S_OK;
}

// Replaces the element's own text and leaves its child elements as they are.
HRESULT MsXmlElement::put_text(const char16_t* text)
{
    for (TiXmlNode* n = m_node->FirstChild(); n;)
    {
        // Fetched before the removal, which deletes `n`.
        TiXmlNode* next = n->NextSibling();
        if (n->ToText())
            m_node->RemoveChild(n);
        n = next;
    }
    const std::string value = MsXmlToText(text);
    // Null or empty text adds no node, so an element without children then prints in its short
    // form.
    if (value.empty())
        return S_OK;
    // The insert calls below store a clone, so a local node will do. It goes in front of the
    // children, where MsXmlPrint writes it.
    TiXmlText node(value);
    if (m_node->FirstChild())
        m_node->InsertBeforeChild(m_node->FirstChild(), node);
    else
        m_node->InsertEndChild(node);
    return S_OK;
}
}

HRESULT CoInitialize(void*)
{
    return S_OK;
}

void CoUninitialize()
{
}

HRESULT CreateDOMDocument(IXMLDOMDocument** document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    // Takes one from the counter without going below 0, even with several threads: a failed
    // exchange reloads `pending` and tries again. Afterwards `pending` holds the value before the
    // decrement, so with 2 set, two calls see 2 and 1 and fail, and the third sees 0.
    uint32_t pending = g_msxmlFailNext.load();
    while (pending > 0 && !g_msxmlFailNext.compare_exchange_weak(pending, pending - 1))
    {
    }
    if (pending > 0 || Win32::IsServiceFailing("xml"))
        return E_OUTOFMEMORY;
    auto* made = new (std::nothrow) MsXmlDocument();
    if (!made)
        return E_OUTOFMEMORY;
    *document = made;
    return S_OK;
}

HRESULT CoCreateInstance(const GUID& clsid, IUnknown*, uint32_t, IXMLDOMDocument** document)
{
    if (!document)
        return E_POINTER;
    *document = nullptr;
    if (!(clsid == CLSID_DOMDocument))
        return E_FAIL;
    return CreateDOMDocument(document);
}
}

namespace MsXmlStandIn::Control
{
void FailNextCreations(uint32_t count)
{
    // Replaces the number still pending and does not add to it; 0 cancels it.
    MsXml::g_msxmlFailNext = count;
}

uint32_t LiveObjects()
{
    return MsXml::g_msxmlLive.load();
}
}
