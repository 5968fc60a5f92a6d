/*
 * Converts raw parse events into engine strings, attribute maps and wide streams, then passes them
 * to the virtual On operations. The constructor attaches the builder, but events arrive only once
 * the parser runs, when the derived object is complete.
 */
#include "resources/xml/XMLBuilderBase.h"

#include <sstream>
#include <string>

namespace XMLParser2
{
namespace
{
// Wide streams carry wchar_t, which is UTF-32 here: surrogate pairs join into one character and
// an unpaired surrogate becomes U+FFFD.
std::wstring ToStreamText(const char16_t* text, int count)
{
    std::wstring out;
    if (!text || count <= 0)
        return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const char16_t c = text[i];
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate ending the chunk
        // has no partner to read and takes the next branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            out.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
        {
            out.push_back(static_cast<wchar_t>(0xFFFD));
        }
        else
        {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}
}

AttributeMap BuildAttributeMap(const char16_t** attributes)
{
    AttributeMap map;
    if (!attributes)
        return map;
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
        map[YDBase::YDString(attributes[i])] = YDBase::YDString(attributes[i + 1]);
    return map;
}

XMLBuilderBase::XMLBuilderBase(IXMLParser* parser)
{
    if (!parser)
        return;
    m_parser = parser->GetExpatParser();
    // Attaching resets the Expat parser and replaces its handlers, so the last builder attached
    // receives the events.
    AttachBuilder(m_parser, this);
}

void XMLBuilderBase::StartElement(const char16_t* name, const char16_t** attributes)
{
    const AttributeMap map = BuildAttributeMap(attributes);
    OnStartElement(YDBase::YDString(name), map);
}

void XMLBuilderBase::EndElement(const char16_t* name)
{
    OnEndElement(YDBase::YDString(name));
}

void XMLBuilderBase::CharacterData(const char16_t* characters, int count)
{
    // Each chunk gets a fresh stream, so a number split as "12" and "34" reads as two numbers
    // unless the format joins them.
    std::wistringstream stream(ToStreamText(characters, count));
    OnText(stream);
}

void XMLBuilderBase::OnStartElement(const YDBase::YDString&, const AttributeMap&)
{
}

void XMLBuilderBase::OnEndElement(const YDBase::YDString&)
{
}

void XMLBuilderBase::OnText(std::wistringstream&)
{
}
}
