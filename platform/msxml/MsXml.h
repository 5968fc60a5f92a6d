#pragma once
// Stands in for the XML document object model the physics-asset writer builds its documents
// through: a document object made by the DOMDocument class, its elements, their attributes and
// text, and the document's text. The tree is held by TinyXML; names and values come and go as
// UTF-16 text, as over the real interface. Types sit in MsXml so that they never meet the other
// stand-ins' COM types.
//  - Objects are counted: AddRef and Release answer the new count, the last Release frees the
//    object. An element holds its document, so a document lives while any of its elements does.
//    An element never appended is freed with its last reference; an appended one belongs to the
//    tree.
//  - COM start-up is a no-op that always succeeds. Creating a document fails (E_OUTOFMEMORY, no
//    object) when the platform failure switch names "xml" or the test control asks for it.
//  - appendChild takes an element of the same document that is in no tree yet and is not the
//    parent itself; anything else is refused with E_INVALIDARG and changes nothing. Element and
//    attribute names must be XML names (letters, digits, '_', '-', '.', ':'; not starting with a
//    digit, '-' or '.'). Appending to the document itself sets its document element. A second
//    setAttribute of one name replaces the value in place.
//
// The text layout of get_xml is ours: no declaration; the document element and each element below
// it on a line of its own, indented by one tab per level, lines ending in "\n"; attributes in the
// order first set, values in double quotes; an element without children or text written as
// <Name .../>; an element's text written between its tags as it stands, before its children.
// Attribute values escape & < > " ' and tab, line feed and carriage return (as character
// references, so that a reader gets them back); text escapes & < >. A character XML cannot hold
// (other control characters, an unpaired surrogate) becomes U+FFFD, so the text always parses.
// Left out: reading documents, every node kind but elements and their text, namespaces,
// QueryInterface and BSTRs (strings are char16_t text; get_xml fills a std::u16string).

#include <cstdint>
#include <string>

namespace MsXml
{
using HRESULT = int32_t;
using ULONG = uint32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr bool Succeeded(HRESULT result) { return result >= 0; }

struct GUID
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

// {2933BF90-7B36-11D2-B20E-00C04F983E60}
inline constexpr GUID CLSID_DOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
inline constexpr uint32_t CLSCTX_ALL = 0x17;

struct IUnknown
{
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IXMLDOMNode : IUnknown
{
    // Appends `child` as the last child; `appended` (may be null) gets it with one reference more.
    virtual HRESULT appendChild(IXMLDOMNode* child, IXMLDOMNode** appended) = 0;
    // The node's text content replaced by `text` (children kept).
    virtual HRESULT put_text(const char16_t* text) = 0;
    // The node and what it holds as text (the layout above).
    virtual HRESULT get_xml(std::u16string* xml) = 0;

protected:
    ~IXMLDOMNode() = default;
};

struct IXMLDOMElement : IXMLDOMNode
{
    virtual HRESULT setAttribute(const char16_t* name, const char16_t* value) = 0;
    // S_FALSE with an empty value when the element has no such attribute.
    virtual HRESULT getAttribute(const char16_t* name, std::u16string* value) = 0;

protected:
    ~IXMLDOMElement() = default;
};

struct IXMLDOMDocument : IXMLDOMNode
{
    // A new element with one reference, in no tree yet.
    virtual HRESULT createElement(const char16_t* tagName, IXMLDOMElement** element) = 0;
    // Makes `element` (of this document, in no tree) the document element. A document has one:
    // once set it stays, and another element is refused (E_INVALIDARG).
    virtual HRESULT putref_documentElement(IXMLDOMElement* element) = 0;
    // S_FALSE and null without one.
    virtual HRESULT get_documentElement(IXMLDOMElement** element) = 0;

protected:
    ~IXMLDOMDocument() = default;
};

HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// The one class this stand-in serves: CLSID_DOMDocument (anything else: REGDB_E_CLASSNOTREG,
// given here as E_FAIL), in any context.
HRESULT CoCreateInstance(const GUID& clsid, IUnknown* outer, uint32_t context, IXMLDOMDocument** document);
// The same for the DOMDocument class.
HRESULT CreateDOMDocument(IXMLDOMDocument** document);
}
