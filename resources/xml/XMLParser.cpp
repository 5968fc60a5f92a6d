#include "resources/xml/XMLParser.h"

#include "base/log/Log.h"
#include "base/memory/Allocation.h"

// The UTF-16 build of Expat: XML_Char is a 16-bit unit, the same code units as char16_t.
#define XML_UNICODE
#include <expat.h>

#include <climits>
#include <new>

static_assert(sizeof(XML_Char) == sizeof(char16_t), "Expat must be its UTF-16 build");

namespace XMLParser2
{
namespace
{
// Expat's memory suite: the engine allocator. Expat may ask for zero bytes, which the engine
// allocator answers with null, so at least one byte is taken.
void* ExpatMalloc(size_t size)
{
    return YDPrivate::Allocate(size != 0 ? size : 1);
}

void* ExpatRealloc(void* pointer, size_t size)
{
    return YDPrivate::Reallocate(pointer, size != 0 ? size : 1);
}

void ExpatFree(void* pointer)
{
    YDPrivate::Free(pointer);
}

const XML_Memory_Handling_Suite g_memorySuite = {&ExpatMalloc, &ExpatRealloc, &ExpatFree};

const char16_t* Wide(const XML_Char* text)
{
    return reinterpret_cast<const char16_t*>(text);
}

void XMLCALL OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
{
    static_cast<IBuilder*>(userData)->StartElement(Wide(name), reinterpret_cast<const char16_t**>(attributes));
}

void XMLCALL OnEndElement(void* userData, const XML_Char* name)
{
    static_cast<IBuilder*>(userData)->EndElement(Wide(name));
}

void XMLCALL OnCharacterData(void* userData, const XML_Char* characters, int count)
{
    static_cast<IBuilder*>(userData)->CharacterData(Wide(characters), count);
}
}

namespace Detail
{
ExpatParser CreateExpatParser()
{
    ExpatParser parser = XML_ParserCreate_MM(nullptr, &g_memorySuite, nullptr);
    if (!parser)
        QM_LOG(Error, u"XML: could not create the Expat parser");
    return parser;
}

bool ParseWhole(ExpatParser parser, const void* data, uint32_t length, YDBase::YDString* report,
                const YDBase::YDString* fileName)
{
    if (!parser)
        return false;
    YDBase::YDString text;
    if (length > static_cast<uint32_t>(INT_MAX))
    {
        // Expat takes the length as an int; a buffer this large is no content file.
        text.Format(u"Failed to parse XML file: %S  Line Number: %d", "document too large", 0);
    }
    else if (XML_Parse(parser, static_cast<const char*>(data), static_cast<int>(length), XML_TRUE) == XML_STATUS_OK)
    {
        if (report)
            report->clear();
        return true;
    }
    else
    {
        const XML_Error code = XML_GetErrorCode(parser);
        const XML_LChar* message = XML_ErrorString(code);
        // A suspension is no error of the document, yet the buffer was not parsed whole.
        text.Format(u"Failed to parse XML file: %S  Line Number: %d", message ? message : "suspended",
                    static_cast<int32_t>(XML_GetCurrentLineNumber(parser)));
        if (fileName && !fileName->IsEmpty())
        {
            YDBase::YDString where;
            where.Format(u"  Column: %d  File: %s", static_cast<int32_t>(XML_GetCurrentColumnNumber(parser)),
                         *fileName);
            text += where;
        }
    }
    QM_LOG(Error, u"%s", text);
    if (report)
        *report = text;
    return false;
}
}

XMLParser::XMLParser(const void* data, uint32_t length)
    : m_parser(Detail::CreateExpatParser()), m_data(static_cast<const uint8_t*>(data)), m_length(data ? length : 0)
{
}

XMLParser::~XMLParser()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

bool XMLParser::Parse()
{
    return Detail::ParseWhole(m_parser, m_data, m_length, &m_errorReport, &m_fileName);
}

XMLParser* CreateParser(const void* data, uint32_t length)
{
    XMLParser* parser = new (std::nothrow) XMLParser(data, length);
    if (parser && !parser->GetExpatParser())
    {
        delete parser;
        return nullptr;
    }
    return parser;
}

void DestroyParser(IXMLParser* parser)
{
    delete parser;
}

void AttachBuilder(ExpatParser parser, IBuilder* builder)
{
    if (!parser)
        return;
    XML_ParserReset(parser, nullptr);
    XML_SetUserData(parser, builder);
    XML_SetElementHandler(parser, &OnStartElement, &OnEndElement);
    XML_SetCharacterDataHandler(parser, &OnCharacterData);
}

int EqualsNoCase(const YDBase::YDString& a, const YDBase::YDString& b)
{
    // YDString's case-blind comparison folds A-Z only and requires equal lengths.
    return a.EqualsNoCase(b) ? 0 : -1;
}
}
