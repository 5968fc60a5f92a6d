#pragma once
// GraphicsStructures::FontBuilderXML2: reads a screen font's description ("Arial12.fnt.xml").
//
//   <Font Spacing="1">
//     <Meta>anything, ignored with its text and attributes</Meta>
//     0.0, 0.0, 0.01, 0.02;  0.01 0.0 0.02 0.02 ...
//   </Font>
//
// The text of "Font" is the glyph table: left, top, right, bottom of code 0, then of code 1, and so
// on, 512 numbers in all (more are ignored). A number is a run of digits and points; everything
// else separates numbers, so a minus sign is dropped. "Spacing" (a decimal integer) counts on any
// element but "Meta" and those inside it. Names are compared ignoring ASCII case, and elements of
// other names may stand anywhere; their text joins the glyph text.
//
// The builder changes nothing while it reads: GetResult hands the spacing and the table to the
// font once "Font" has ended with its 512 numbers. One builder per parse, on the parsing thread.

#include "base/text/YDString.h"
#include "resources/xml/XMLParser.h"

#include <cstdint>
#include <optional>
#include <string>

namespace GraphicsStructures
{
class Font;

class FontBuilderXML2 final : public XMLParser2::IBuilder
{
public:
    static constexpr uint32_t kGlyphNumbers = 512;

    // Attaches itself to the parser; the font receives the result.
    FontBuilderXML2(XMLParser2::IXMLParser* parser, Font* font);
    ~FontBuilderXML2() override;
    FontBuilderXML2(const FontBuilderXML2&) = delete;
    FontBuilderXML2& operator=(const FontBuilderXML2&) = delete;

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    void CharacterData(const char16_t* characters, int count) override;
    // Name, value, ... ending with a null name: takes "Spacing" when it is a decimal integer.
    void Attributes(const char16_t** attributes);

    // The font with the description applied, once "Font" has ended with a whole table; then the
    // builder forgets the font and a second call answers null. Null before that.
    Font* GetResult();
    // Why the description was not taken (empty when it was, or is not finished yet).
    const YDBase::YDString& GetProblem() const { return m_problem; }

private:
    Font* m_font;
    // Depth inside "Meta": 0 outside it.
    uint32_t m_metaDepth = 0;
    std::u16string m_text;
    std::optional<int32_t> m_spacing;
    float m_table[kGlyphNumbers] = {};
    bool m_finished = false;
    YDBase::YDString m_problem;
};

// Reads the description resource into the font. False, the font unchanged, when the resource is
// missing (silently) or damaged (logged with the resource's name).
bool ReadFontDescription(Font& font, const YDBase::YDString& resourceName);
}
