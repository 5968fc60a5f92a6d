#pragma once
// XMLParser2::XMLBuilderBase: the usual base of a format's builder. It turns Expat's raw events
// into engine types: the element name as an engine string, the attributes as a map from name to
// value, and each chunk of character data as a wide input stream from which the builder reads its
// numbers and words. A format overrides the three On operations it needs; they do nothing here.

#include "resources/xml/XMLParser.h"

#include "base/text/YDString.h"

#include <iosfwd>
#include <map>

namespace XMLParser2
{
using AttributeMap = std::map<YDBase::YDString, YDBase::YDString>;

// Name, value, name, value, ... ending with a null name; a later duplicate cannot occur (Expat
// refuses a document that repeats an attribute).
AttributeMap BuildAttributeMap(const char16_t** attributes);

class XMLBuilderBase : public IBuilder
{
public:
    // With a parser the builder attaches itself to it (see AttachBuilder); without one it stays
    // detached and receives nothing.
    explicit XMLBuilderBase(IXMLParser* parser);
    ~XMLBuilderBase() override = default;
    XMLBuilderBase(const XMLBuilderBase&) = delete;
    XMLBuilderBase& operator=(const XMLBuilderBase&) = delete;

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    // Each chunk is one OnText call: the chunks of one element are not joined.
    void CharacterData(const char16_t* characters, int count) override;

    virtual void OnStartElement(const YDBase::YDString& name, const AttributeMap& attributes);
    virtual void OnEndElement(const YDBase::YDString& name);
    virtual void OnText(std::wistringstream& text);

    ExpatParser GetExpatParser() const { return m_parser; }

private:
    ExpatParser m_parser = nullptr;
};
}
