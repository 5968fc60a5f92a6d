/*
 * Turns the parse events of a font description into a spacing and a glyph table and applies them
 * to a font. ReadFontDescription loads the resource, attaches a builder to a parser and runs it.
 * During the parse StartElement looks for the spacing, CharacterData gathers text, and the end of
 * "Font" converts that text to numbers. Only GetResult touches the font, so a parse that fails
 * midway leaves it unchanged.
 */
#include "graphics/scene/FontBuilderXML2.h"

#include "base/log/Log.h"
#include "base/text/NumberScanner.h"
#include "graphics/scene/Font.h"
#include "resources/manager/ResourceHandle.h"

namespace GraphicsStructures
{
namespace
{
constexpr uint32_t kFontDescriptionReadPriority = 3;
// The text buffer starts this large, so that a usual table is read without growing it.
constexpr size_t kFontTextReserve = 4096;

bool FontNameIs(const char16_t* name, const char16_t* wanted)
{
    // EqualsNoCase answers 0 for equal names, as a comparison function does, hence the test
    // against 0.
    return name && XMLParser2::EqualsNoCase(YDBase::YDString(name), YDBase::YDString(wanted)) == 0;
}

bool FontNumberCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

// The numbers of the glyph text in order, at most `capacity`; answers how many were read.
uint32_t ReadFontNumbers(const std::u16string& text, float* numbers, uint32_t capacity)
{
    // Alternates between skipping separators and reading one run. The text "0.5, -2; 1e3" gives
    // 0.5, 2, 1 and 3: signs and exponents are not understood, and the "e" splits its number in
    // two.
    uint32_t count = 0;
    size_t at = 0;
    while (count < capacity)
    {
        while (at < text.size() && !FontNumberCharacter(text[at]))
            ++at;
        if (at == text.size())
            break;
        size_t end = at;
        while (end < text.size() && FontNumberCharacter(text[end]))
            ++end;
        // A run the scanner cannot read whole (a lone point, "1.2.3") counts as what it can read, or 0.
        float value = 0.0f;
        if (YDBase::ScanDecimal(text.data() + at, end - at, value).result != YDBase::NumberScanResult::Ok)
            value = 0.0f;
        numbers[count++] = value;
        at = end;
    }
    return count;
}
}

FontBuilderXML2::FontBuilderXML2(XMLParser2::IXMLParser* parser, Font* font) : m_font(font)
{
    m_text.reserve(kFontTextReserve);
    // The parser is handed a plain pointer to this builder, which must therefore stay alive until
    // the parse is over.
    if (parser)
        XMLParser2::AttachBuilder(parser->GetExpatParser(), this);
}

FontBuilderXML2::~FontBuilderXML2() = default;

void FontBuilderXML2::StartElement(const char16_t* name, const char16_t** attributes)
{
    // Once inside "Meta", elements of any name are counted, so that each end tag takes back one
    // step. For a "Meta" holding one child the depth runs 1, 2, 1, 0, and text counts again only
    // at 0.
    if (m_metaDepth > 0 || FontNameIs(name, u"Meta"))
    {
        ++m_metaDepth;
        return;
    }
    Attributes(attributes);
}

void FontBuilderXML2::Attributes(const char16_t** attributes)
{
    // Attributes come as name and value in turn, so the step is two and only names are tested for
    // the end.
    for (const char16_t** pair = attributes; pair && pair[0]; pair += 2)
    {
        if (!FontNameIs(pair[0], u"Spacing"))
            continue;
        const YDBase::YDString value(pair[1] ? pair[1] : u"");
        int32_t spacing = 0;
        const YDBase::NumberScan scan =
            YDBase::ScanDecimal(value.c_str(), static_cast<size_t>(value.Length()), spacing);
        // The scan must use up the whole value: "1" is taken, while "1px" is refused and leaves
        // m_spacing as it was.
        if (scan.result == YDBase::NumberScanResult::Ok && scan.length == static_cast<size_t>(value.Length()))
            m_spacing = spacing;
        else
            m_problem = u"\"Spacing\" is not a decimal integer: " + value;
    }
}

void FontBuilderXML2::CharacterData(const char16_t* characters, int count)
{
    // Expat may deliver one stretch of text in several calls, even cutting a number in two, so the
    // pieces are joined here and read only when "Font" ends.
    if (m_metaDepth == 0 && characters && count > 0)
        m_text.append(characters, static_cast<size_t>(count));
}

void FontBuilderXML2::EndElement(const char16_t* name)
{
    if (m_metaDepth > 0)
    {
        --m_metaDepth;
        return;
    }
    if (!FontNameIs(name, u"Font"))
        return;
    const uint32_t count = ReadFontNumbers(m_text, m_table, kGlyphNumbers);
    // The reader stops at 512, so a longer table still passes and one of 511 numbers fails. Four
    // numbers per glyph cover the codes 0 to 127.
    m_finished = count == kGlyphNumbers;
    if (!m_finished)
        m_problem = YDBase::YDString::Formatted(u"the glyph table has %u of its %u numbers", count, kGlyphNumbers);
}

Font* FontBuilderXML2::GetResult()
{
    if (!m_finished || !m_font)
        return nullptr;
    Font* font = m_font;
    m_font = nullptr;
    font->SetGlyphTable(m_table);
    // Without a valid "Spacing" the font keeps the spacing it has.
    if (m_spacing)
        font->SetSpacing(*m_spacing);
    return font;
}

bool ReadFontDescription(Font& font, const YDBase::YDString& resourceName)
{
    // The handle stays in scope until the parser is destroyed, because the parser is given a
    // pointer to the resource's data.
    YDResMan::ResourceHandle resource = YDResMan::RequestContentAndWait(resourceName, kFontDescriptionReadPriority);
    if (resource.IsEmpty() || !resource.GetData())
        return false;
    XMLParser2::XMLParser* parser = XMLParser2::CreateParser(resource.GetData(), resource.GetSize());
    if (!parser)
        return false;
    // Set before the parse, so that its reports can name the resource.
    parser->SetFileName(resource.GetName());
    bool taken = false;
    {
        // The inner block ends the builder before the parser it is attached to is destroyed.
        FontBuilderXML2 builder(parser, &font);
        // A failed parse has logged its report.
        if (parser->Parse())
        {
            taken = builder.GetResult() != nullptr;
            if (!taken)
                QM_LOG(Graphics, u"Font description %s: %s; the default glyphs stay", resourceName.c_str(),
                       builder.GetProblem().IsEmpty() ? u"there is no \"Font\" element" : builder.GetProblem().c_str());
        }
    }
    XMLParser2::DestroyParser(parser);
    return taken;
}
}
