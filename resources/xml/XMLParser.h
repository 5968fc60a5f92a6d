#pragma once
// The thin layer over Expat through which every XML content format is read: materials and their
// states, frame-buffer effects, submission programs, fonts, meshes and morphs, animation trees,
// atlases. Expat runs in its UTF-16 build, so every name, value and text that reaches a builder is
// wide text, and it allocates through the engine allocator.
//
// Expat's own protections stay as they are (entity expansion limits), and no external entity or
// external DTD subset is ever loaded: the content formats are self-contained.
//
// Builder style: create a parser over the bytes, attach one builder of the format (a class
// deriving from IBuilder, usually through XMLBuilderBase), Parse, take the builder's result,
// destroy the builder and then the parser. A parser and its builders belong to the thread that
// parses; nothing here is locked.

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>

struct XML_ParserStruct;

namespace XMLParser2
{
using ExpatParser = XML_ParserStruct*;

class IXMLParser
{
public:
    virtual ~IXMLParser() = default;
    // Parses the whole buffer in one call; true only when Expat reports success.
    virtual bool Parse() = 0;
    // The Expat parser that builders attach to.
    virtual ExpatParser GetExpatParser() = 0;
};

// Receives the parse events. Element names and attribute texts are terminated; the attribute
// array holds name, value, name, value, ... and ends with a null name. Character data is not
// terminated, and the text of one element may come in several chunks.
class IBuilder
{
public:
    virtual ~IBuilder() = default;
    virtual void StartElement(const char16_t* name, const char16_t** attributes) = 0;
    virtual void EndElement(const char16_t* name) = 0;
    virtual void CharacterData(const char16_t* characters, int count) = 0;
};

class XMLParser : public IXMLParser
{
public:
    // The bytes are not copied and must outlive the parser.
    XMLParser(const void* data, uint32_t length);
    ~XMLParser() override;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    bool Parse() override;
    ExpatParser GetExpatParser() override { return m_parser; }

    // The report of the last failed parse as it went to the log ("Failed to parse XML file: ",
    // Expat's error text, "  Line Number: ", the line; with a file name set, "  Column: ", the
    // column, "  File: " and the name); empty after a success.
    const YDBase::YDString& GetErrorReport() const { return m_errorReport; }
    // Names the file the bytes came from in the report of a failed parse. An empty file is then
    // parsed too, so that it fails with a report instead of reading as a file of nothing.
    void SetFileName(const YDBase::YDString& name) { m_fileName = name; }

private:
    ExpatParser m_parser;
    const uint8_t* m_data;
    uint32_t m_length;
    YDBase::YDString m_fileName;
    YDBase::YDString m_errorReport;
};

// A new parser over the bytes with a fresh Expat parser; null when Expat cannot be created.
XMLParser* CreateParser(const void* data, uint32_t length);
// Nothing for null.
void DestroyParser(IXMLParser* parser);

// Resets the Expat parser and routes its element and character-data events to the builder. For
// builders that derive from IBuilder directly; XMLBuilderBase does it in its constructor.
void AttachBuilder(ExpatParser parser, IBuilder* builder);

// 0 when both texts have the same length and the same characters with A-Z folded, -1 otherwise.
// Only ASCII letters fold, so element names compare the same whatever the user's language.
int EqualsNoCase(const YDBase::YDString& a, const YDBase::YDString& b);

namespace Detail
{
// An Expat parser with the engine allocator as its memory suite, no encoding override and no
// namespace processing; null when it cannot be created.
ExpatParser CreateExpatParser();
// One parse of the whole buffer as the final one. On failure logs the report (naming the file
// when `fileName` is given) and, when `report` is given, stores it there.
bool ParseWhole(ExpatParser parser, const void* data, uint32_t length, YDBase::YDString* report,
                const YDBase::YDString* fileName = nullptr);
}
}
