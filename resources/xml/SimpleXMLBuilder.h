#pragma once
// XMLParser2::SimpleXMLBuilder: a builder that opens its own bytes, from a resource by name or from
// a file by path, and keeps the stack of the open elements' names (innermost last) for formats that
// need to know where they are. A format derives from it and overrides the On operations of
// XMLBuilderBase.

#include "resources/xml/XMLBuilderBase.h"
#include "resources/xml/XMLResourceRequest.h"

#include "base/containers/YDDynArray.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

namespace XMLParser2
{
// The source of the bytes: a resource kept loaded while it is parsed in place, or a file read whole
// into an owned buffer. Without bytes there is no parser.
class SimpleXMLBuilderHelper
{
public:
    SimpleXMLBuilderHelper(const YDBase::YDString& name, bool fromResources);
    ~SimpleXMLBuilderHelper();
    SimpleXMLBuilderHelper(const SimpleXMLBuilderHelper&) = delete;
    SimpleXMLBuilderHelper& operator=(const SimpleXMLBuilderHelper&) = delete;

    // Null when nothing could be opened.
    XMLParser* GetParser() const { return m_parser; }

private:
    bool ReadFile(const YDBase::YDString& path);

    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_length = 0;
    std::unique_ptr<IResourceHold> m_resource;
    XMLParser* m_parser = nullptr;
};

class SimpleXMLBuilder : public SimpleXMLBuilderHelper, public XMLBuilderBase
{
public:
    // Opens the bytes (a resource requested with priority 3 and waited for, or a file that must
    // exist), creates the parser over them and attaches itself.
    SimpleXMLBuilder(const YDBase::YDString& name, bool fromResources);
    ~SimpleXMLBuilder() override;

    // True when there is a parser and the whole document parsed.
    virtual bool Parse();

    // The name or path the bytes came from.
    const YDBase::YDString& GetFileName() const { return m_fileName; }
    // The names of the open elements, innermost last.
    const YDBase::YDDynArray<YDBase::YDString>& GetElementStack() const { return m_elementStack; }

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;

private:
    YDBase::YDString m_fileName;
    YDBase::YDDynArray<YDBase::YDString> m_elementStack;
};
}
