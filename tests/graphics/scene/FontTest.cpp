// The bitmap font over the recording driver: the quads the driver's font object writes into its
// stream (layout, spacing, line feeds, skipped codes, the vertex limit, colour clamping), the font
// description reader, and the screen font reading "Arial12.fnt.xml" or keeping its default glyphs.

#include "graphics/driver/FontRenderer.h"
#include "graphics/scene/Font.h"
#include "graphics/scene/FontBuilderXML2.h"
#include "resources/xml/XMLParser.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/support/LogCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace FontTestLocal
{
using namespace MaterialTest;
using Graphics::FontRenderer;
using Graphics::FontVertex;

// A power of two, so products such as 10 * kTexel are exact and can be compared with EXPECT_EQ.
constexpr float kTexel = 1.0f / 512.0f;
const float kWhite[4] = {255.0f, 255.0f, 255.0f, 255.0f};

// A glyph table in texels: 'A' 10 x 16, 'B' 6 x 16, the blank 4 x 16; the rest empty.
std::vector<float> TestGlyphTable()
{
    // Glyphs that are not set keep four zero edges and so have no width.
    std::vector<float> table(FontRenderer::kGlyphTableFloats, 0.0f);
    const auto set = [&table](char code, float left, float top, float right, float bottom) {
        // Each glyph takes four floats, indexed by character code: 'A' is 65 and starts at float
        // 260.
        float* glyph = &table[static_cast<size_t>(code) * 4];
        glyph[0] = left * kTexel;
        glyph[1] = top * kTexel;
        glyph[2] = right * kTexel;
        glyph[3] = bottom * kTexel;
    };
    set('A', 0, 0, 10, 16);
    set('B', 10, 0, 16, 16);
    set(' ', 16, 0, 20, 16);
    return table;
}

// A glyph text of 512 numbers: the first ones given, the rest 0.
std::string GlyphText(const std::string& first, int given)
{
    // given must match the count of numbers already in first, since nothing here counts them. With
    // 4 given, 508 zeros follow, which makes 128 glyphs of four edges.
    std::string text = first;
    for (int i = given; i < 512; ++i)
        text += " 0";
    return text;
}

class FontTest : public MaterialFixture
{
protected:
    // The vertices written since the last BeginText, read after EndText.
    std::vector<FontVertex> Vertices(FontRenderer& font)
    {
        // Sized by the font's own count, so only the vertices of the current text are copied. If
        // the driver has no bytes for the stream the vertices stay zero, and the comparisons fail
        // instead of reading through null.
        std::vector<FontVertex> vertices(font.GetVertexCount());
        const uint8_t* bytes = driver.StreamBytes(font.GetStream());
        if (bytes && !vertices.empty())
            std::memcpy(vertices.data(), bytes, vertices.size() * sizeof(FontVertex));
        return vertices;
    }
    QmTest::LogCapture log;
};

TEST_F(FontTest, EachDrawnCharacterIsSixVerticesAndThePenFollowsSpacingLineFeedsAndSkippedCodes)
{
    FontRenderer font(driver, u"Arial", 12);
    ASSERT_TRUE(font.IsValid());
    // 786432 bytes are 32 for each of the 24576 vertices in the batch, so the two numbers have to
    // change together.
    EXPECT_EQ(driver.Log("CreateVertexStream(786432)").size(), 1u);
    EXPECT_EQ(driver.Log("CreateBatch(0, 24576)").size(), 1u);
    // A line feed does not use this value: with the table below it moves by the 16 texels of the
    // blank glyph.
    EXPECT_EQ(font.GetLineHeight(), 20);
    const std::vector<float> table = TestGlyphTable();
    font.SetGlyphTable(table.data());

    struct Case
    {
        const char* name;
        std::u16string text;
        int32_t spacing;
        // The top-left corner of each drawn character, before the half-texel shift.
        std::vector<std::pair<float, float>> corners;
    };
    // With spacing 0, 'A' advances the pen from 10 to 20 and the blank to 24, where 'B' starts.
    // With spacing 1 the start is 10 - 1 = 9, 'A' advances by 10 - 2 = 8 to 17 and the blank by 4
    // - 2 = 2 to 19. The line feed puts x back to 10 and y to 20 + 16 = 36.
    const Case cases[] = {
        {"a blank between letters", u"A B", 0, {{10, 20}, {24, 20}}},
        {"spacing off the start and twice off each advance", u"A B", 1, {{9, 20}, {19, 20}}},
        {"a line feed returns one blank glyph lower", u"AB\nB", 0, {{10, 20}, {20, 20}, {10, 36}}},
        {"control and upper codes neither draw nor move", u"A\t\u00e9\u4e2dB\r", 0, {{10, 20}, {20, 20}}},
        {"blanks only", u"   ", 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        font.SetSpacing(c.spacing);
        font.BeginText();
        EXPECT_TRUE(font.AddText(YDBase::YDString(c.text.c_str()), 10.0f, 20.0f, kWhite));
        font.EndText();
        const std::vector<FontVertex> vertices = Vertices(font);
        // Blanks move the pen but write no vertices, so the blanks-only case must come out empty.
        ASSERT_EQ(vertices.size(), c.corners.size() * 6);
        for (size_t i = 0; i < c.corners.size(); ++i)
        {
            const FontVertex* quad = &vertices[i * 6];
            // The half is taken off the finished pen position and does not add up along the line:
            // a pen at 10 draws at 9.5 and one at 24 at 23.5.
            const float left = c.corners[i].first - 0.5f, top = c.corners[i].second - 0.5f;
            // Two triangles: (left, bottom) (left, top) (right, bottom), (right, top) (right, bottom) (left, top).
            EXPECT_EQ(quad[1].x, left);
            EXPECT_EQ(quad[1].y, top);
            EXPECT_EQ(quad[0].x, left);
            EXPECT_EQ(quad[5].x, left);
            EXPECT_EQ(quad[5].y, top);
            EXPECT_EQ(quad[0].y, top + 16.0f);
            EXPECT_EQ(quad[2].y, top + 16.0f);
            EXPECT_EQ(quad[4].y, top + 16.0f);
            EXPECT_EQ(quad[3].y, top);
            EXPECT_EQ(quad[2].x, quad[3].x);
            EXPECT_EQ(quad[3].x, quad[4].x);
            for (int v = 0; v < 6; ++v)
            {
                EXPECT_EQ(quad[v].z, 0.9f);
                EXPECT_EQ(quad[v].rhw, 1.0f);
                EXPECT_EQ(quad[v].colour, 0xFFFFFFFFu);
            }
        }
    }
    // The texture coordinates of 'B': (left, bottom), (left, top), (right, bottom), (right, top), ...
    font.SetSpacing(0);
    font.BeginText();
    ASSERT_TRUE(font.AddText(YDBase::YDString(u"B"), 0.0f, 0.0f, kWhite));
    font.EndText();
    const std::vector<FontVertex> b = Vertices(font);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(b[0].u, 10 * kTexel);
    EXPECT_EQ(b[0].v, 16 * kTexel);
    EXPECT_EQ(b[1].v, 0.0f);
    EXPECT_EQ(b[3].u, 16 * kTexel);
    // Glyphs are drawn at one unit per texel, so 'B' is 16 - 10 = 6 wide.
    EXPECT_EQ(b[2].x - b[0].x, 6.0f);
}

TEST_F(FontTest, ColoursAreClampedPerChannelAndTextPastTheVertexLimitIsRefusedWhole)
{
    FontRenderer font(driver, u"Arial", 12);
    const std::vector<float> table = TestGlyphTable();
    font.SetGlyphTable(table.data());
    EXPECT_FALSE(font.AddText(YDBase::YDString(u"A"), 0, 0, kWhite)) << "not begun";

    font.BeginText();
    const float loud[4] = {300.0f, 128.0f, -5.0f, 1000.0f};
    ASSERT_TRUE(font.AddText(YDBase::YDString(u"A"), 0, 0, loud));
    // An empty text gives false even after BeginText, so a false result does not by itself mean
    // that the stream is full.
    EXPECT_FALSE(font.AddText(YDBase::YDString(u""), 0, 0, kWhite));
    font.EndText();
    // Each channel is limited to 0..255 before packing: 300 becomes FF, 128 is 80, -5 becomes 00
    // and the alpha of 1000 becomes FF. Alpha sits in the top byte, then red, green and blue.
    EXPECT_EQ(Vertices(font)[0].colour, 0xFFFF8000u) << "300 stays in red, -5 gives no blue";

    // 4095 characters make 24570 vertices; one more would reach the 24576 of the stream.
    font.BeginText();
    // 4094 characters take 24564 vertices and the 'B' after them 6 more. The total must stay below
    // 24576, so a text that would land exactly on it is refused too.
    ASSERT_TRUE(font.AddText(YDBase::YDString(std::u16string(4094, u'A').c_str()), 0, 0, kWhite));
    ASSERT_TRUE(font.AddText(YDBase::YDString(u"B"), 0, 0, kWhite));
    EXPECT_EQ(font.GetVertexCount(), 24570u);
    EXPECT_FALSE(font.AddText(YDBase::YDString(u"A"), 0, 0, kWhite));
    EXPECT_FALSE(font.AddText(YDBase::YDString(u" "), 0, 0, kWhite)) << "a blank counts though it draws nothing";
    EXPECT_EQ(font.GetVertexCount(), 24570u);
    font.EndText();
    const std::vector<FontVertex> vertices = Vertices(font);
    // The last vertex of a quad is its top-left corner, so u is the left edge of 'B', 10 texels.
    // An 'A' would give 0 here.
    EXPECT_EQ(vertices.back().u, 10 * kTexel) << "the earlier quads are kept";
    font.BeginText();
    // 4096 * 6 is exactly 24576. The count of 0 below shows that no part of a refused text is
    // written.
    EXPECT_FALSE(font.AddText(YDBase::YDString(std::u16string(4096, u'A').c_str()), 0, 0, kWhite));
    EXPECT_EQ(font.GetVertexCount(), 0u);
    font.EndText();
}

// The description read into a font that starts with the default glyphs (size 12).
struct ReadDescription
{
    bool parsed = false;
    bool taken = false;
    int32_t spacing = 0;
    Graphics::FontGlyph first;
};

TEST_F(FontTest, TheDescriptionReaderTakesSpacingAndTheGlyphTableWithEverySeparator)
{
    struct Case
    {
        const char* name;
        std::string xml;
        // parsed is the outcome of the XML parser, taken whether the reader accepts the glyph
        // table afterwards. Too few numbers parse well but are not taken, and then the spacing of
        // 2 is dropped as well.
        bool parsed, taken;
        int32_t spacing;
        Graphics::FontGlyph first;
    };
    // The default first glyph at size 12: 0.6 * 12 = 7.2 texels wide and 12 high, starting at the
    // texture's corner.
    const Graphics::FontGlyph none{0, 0, 0.6f * 12 * kTexel, 12 * kTexel};
    // Comma, semicolon, blank and minus all occur between the numbers. The minus only separates,
    // so -0.4 is read as 0.4.
    const std::string table = GlyphText("0.1,0.2;0.3 -0.4", 4);
    // In the case with unknown elements the numbers are gathered across child elements: 0.1, 0.2
    // and 0.3 come from three pieces of text, so GlyphText starts at 0.4 with 4 given to reach 512
    // in total.
    const Case cases[] = {
        {"separators and a dropped minus", "<Font Spacing=\"2\">" + table + "</Font>", true, true, 2,
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"spacing on an enclosing element, case ignored", "<fonts SPACING=\"3\"><font>" + table + "</font></fonts>",
         true, true, 3, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"unknown elements inside Font", "<Font>0.1<x Spacing=\"4\"/>,0.2<y>;0.3</y>" + GlyphText(" 0.4", 4) + "</Font>",
         true, true, 4, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"Meta ignored with its text and spacing",
         "<Font><Meta Spacing=\"9\">7 7 7<z Spacing=\"8\">7</z></Meta>" + table + "</Font>", true, true, 0,
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"more than 512 numbers", "<Font>" + table + " 5 5 5</Font>", true, true, 0, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"a spacing that is no integer", "<Font Spacing=\"2x\">" + table + "</Font>", true, true, 0,
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"too few numbers", "<Font Spacing=\"2\">0.1 0.2 0.3</Font>", true, false, 0, none},
        {"no Font element", "<Glyphs>" + table + "</Glyphs>", true, false, 0, none},
        {"malformed", "<Font>" + table + "</Fnt>", false, false, 0, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new font for each case, so spacing or glyphs taken in one case cannot hide a failure
        // in the next.
        GraphicsStructures::Font font(&driver, 12, 0);
        XMLParser2::XMLParser* parser = XMLParser2::CreateParser(c.xml.data(), static_cast<uint32_t>(c.xml.size()));
        ASSERT_NE(parser, nullptr);
        {
            // The builder is created before Parse so that it can receive the document, and the
            // inner scope ends it before the parser it was given is destroyed.
            GraphicsStructures::FontBuilderXML2 builder(parser, &font);
            EXPECT_EQ(parser->Parse(), c.parsed);
            if (c.parsed)
            {
                EXPECT_EQ(builder.GetResult(), c.taken ? &font : nullptr);
                EXPECT_EQ(builder.GetResult(), nullptr) << "the font is handed out once";
            }
        }
        XMLParser2::DestroyParser(parser);
        // Checked for malformed input too: its table was complete before the wrong end tag, yet
        // the font must keep its defaults.
        EXPECT_EQ(font.GetFontRenderer()->GetSpacing(), c.spacing);
        const Graphics::FontGlyph* glyph = font.GetGlyphData(0);
        ASSERT_NE(glyph, nullptr);
        EXPECT_FLOAT_EQ(glyph->left, c.first.left);
        EXPECT_FLOAT_EQ(glyph->top, c.first.top);
        EXPECT_FLOAT_EQ(glyph->right, c.first.right);
        EXPECT_FLOAT_EQ(glyph->bottom, c.first.bottom);
    }
}

TEST_F(FontTest, TheScreenFontReadsItsDescriptionAndKeepsTheDefaultGlyphsWhenItIsDamaged)
{
    // The file has to exist before the font is constructed, since the constructor reads it.
    WriteFile("Arial12.fnt.xml", "<Font Spacing=\"1\">" + GlyphText("0.5 0.25 0.75 0.5", 4) + "</Font>");
    {
        GraphicsStructures::Font font(&driver, 12, 0);
        EXPECT_EQ(font.GetFontRenderer()->GetSpacing(), 1);
        EXPECT_FLOAT_EQ(font.GetGlyphData(0)->right, 0.75f);
        // Code 200 lies past the 128 glyphs of the table and gives null, not a default glyph.
        EXPECT_EQ(font.GetGlyphData(200), nullptr);
    }
    const std::string whole = "<Font Spacing=\"1\">" + GlyphText("0.5 0.25 0.75 0.5", 4) + "</Font>";
    // Half the text ends among the filler zeros, after the spacing and the four real numbers have
    // been read. The font must still discard them, so the checks below expect spacing 0 and the
    // default width.
    WriteFile("Arial12.fnt.xml", whole.substr(0, whole.size() / 2));
    // Counted beforehand so that errors logged earlier in the test do not matter; the damaged file
    // must add exactly one.
    const size_t linesBefore = log.Lines("Error").size();
    GraphicsStructures::Font damaged(&driver, 12, 0);
    EXPECT_EQ(damaged.GetFontRenderer()->GetSpacing(), 0);
    EXPECT_FLOAT_EQ(damaged.GetGlyphData(0)->right, 0.6f * 12 * kTexel);
    EXPECT_EQ(log.Lines("Error").size(), linesBefore + 1) << "the parse failure names the file";
}
}
