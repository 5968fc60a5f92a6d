// The effect file reader: what each document builds and the error code it stops at, the size
// expressions of targets, and targets whose size from the data is 0 or beyond the device.

#include "tests/graphics/renderer/FrameBufferTestSupport.h"

#include "graphics/materials/MaterialObjectInstance.h"
#include "graphics/renderer/FrameBufferText.h"

#include <functional>

namespace FrameBufferReaderTestLocal
{
using namespace FrameBufferTest;
using Renderer::FBEffectBuilderXML2;
using Renderer::FrameBufferEffect;
using Renderer::FrameBufferEffectList;

// A stage whose one filter needs no material.
constexpr const char* kPlainImplementation =
    "<implementation><stage id=\"s\" event=\"beginframe\"><filter id=\"f\">\nbind null\n</filter></stage>"
    "</implementation>";

// Puts the attribute text in unchanged, so the caller decides the order of the attributes. The
// cases depend on that: id="A" layer="5" is read, while layer="1" id="A" is refused.
std::string EffectWith(const std::string& attributes, const std::string& body)
{
    return "<Effect " + attributes + ">" + body + "</Effect>";
}

// One document and its expected outcome. The effect count must match both the builder's own count
// and the size of the list; check looks inside the effects and is null where counts and error code
// say enough.
struct ReaderCase
{
    const char* what;
    std::string xml;
    uint32_t effects;
    int32_t error;
    std::function<void(const FrameBufferEffectList&)> check;
};

// Holds the list the documents are read into. It is shared by the reads within one test, so a test
// empties it between documents to keep the counts apart.
class EffectReader : public EffectDevice
{
protected:
    void TearDown() override
    {
        // Comes before the base teardown, which stops the renderer globals and the driver: effects
        // can hold render targets and materials, and these have to go while the device is still
        // there.
        list.DeleteAll();
        EffectDevice::TearDown();
    }
    FrameBufferEffectList list;
};

TEST_F(EffectReader, DocumentsBuildWhatTheyHoldAndStopAtTheirFirstError)
{
    // Each row stands for one rule of the reader. An error can cost effects that come later, as in
    // the second row, where a well-formed B after a refused A still gives a count of 0. In the
    // last row A was complete before the syntax error, so the count is 1 and the builder reports
    // no error of its own.
    const std::vector<ReaderCase> cases = {
        {"an effect with its attributes", EffectWith("id=\"A\" layer=\"5\"", kPlainImplementation), 1,
         FBEffectBuilderXML2::ErrorNone,
         [](const FrameBufferEffectList& effects)
         {
             const FrameBufferEffect* a = effects.At(0);
             EXPECT_EQ(a->id, u"A");
             EXPECT_EQ(a->layer, 5);
             EXPECT_EQ(a->minLod, 0);
             EXPECT_FALSE(a->availability);
             EXPECT_FALSE(a->active);
             // Fatal, because the next line indexes stage 0. It leaves just this lambda, so the
             // loop over the cases still empties the list and goes on.
             ASSERT_EQ(a->StageCount(), 1u);
             EXPECT_EQ(a->GetStage(0)->event, Renderer::FBEventBeginFrame);
         }},
        {"an effect without id first builds nothing, also after it",
         "<Effects>" + EffectWith("layer=\"1\" id=\"A\"", kPlainImplementation) +
             EffectWith("id=\"B\"", kPlainImplementation) + "</Effects>",
         0, FBEffectBuilderXML2::ErrorElementAttributes, nullptr},
        {"a stage with its event before its id",
         EffectWith("id=\"A\"", "<implementation><stage event=\"endframe\" id=\"s\"/></implementation>"), 0,
         FBEffectBuilderXML2::ErrorElementAttributes, nullptr},
        {"a material as the filter's third attribute",
         EffectWith("id=\"A\"", "<implementation><stage id=\"s\" event=\"userdefined\"><filter id=\"f\" x=\"1\" "
                                "material=\"Screen\">\nrun\n</filter></stage></implementation>"),
         1, FBEffectBuilderXML2::ErrorNone,
         [](const FrameBufferEffectList& effects)
         { EXPECT_NE(effects.At(0)->GetStage(0)->filters.at(0)->material, nullptr); }},
        {"a material as the fourth attribute is not looked at",
         EffectWith("id=\"A\"", "<Resources><float id=\"F\" value=\"0\"/></Resources><implementation><stage id=\"s\" "
                                "event=\"endframe\"><filter id=\"f\" x=\"1\" y=\"2\" material=\"Screen\">\nF = 1\n"
                                "</filter></stage></implementation>"),
         1, FBEffectBuilderXML2::ErrorNone,
         [](const FrameBufferEffectList& effects)
         { EXPECT_EQ(effects.At(0)->GetStage(0)->filters.at(0)->material, nullptr); }},
        {"a resource element outside Resources is ignored",
         EffectWith("id=\"A\"", "<float id=\"x\" value=\"3\"/>" + std::string(kPlainImplementation)), 1,
         FBEffectBuilderXML2::ErrorNone,
         [](const FrameBufferEffectList& effects) { EXPECT_TRUE(effects.At(0)->resources.empty()); }},
        {"a value before the range keeps it, after the range it is clamped",
         EffectWith("id=\"A\"", "<Resources><float id=\"late\" value=\"5\" range=\"0 1\"/>"
                                "<float id=\"early\" range=\"0 1\" value=\"5\"/></Resources>"),
         1, FBEffectBuilderXML2::ErrorNone,
         [](const FrameBufferEffectList& effects)
         {
             // Attributes take effect in the order they are written. For "late" the 5 is stored
             // before the range 0 to 1 is known and stays; for "early" the range is already set
             // when the 5 arrives, which becomes 1.
             auto* late = static_cast<Renderer::FBFloat32Resource*>(effects.At(0)->FindResource(u"late"));
             auto* early = static_cast<Renderer::FBFloat32Resource*>(effects.At(0)->FindResource(u"early"));
             ASSERT_TRUE(late && early);
             EXPECT_FLOAT_EQ(late->value, 5.0f);
             EXPECT_FLOAT_EQ(early->value, 1.0f);
         }},
        {"a line ending in a comment is read without it",
         EffectWith("id=\"A\"", "<Resources><float id=\"F\" value=\"0\"/></Resources><implementation><stage id=\"s\" "
                                "event=\"endframe\"><filter id=\"f\">\n\t F = 0.25   # set each frame\n"
                                "# a comment line\n</filter></stage></implementation>"),
         1, FBEffectBuilderXML2::ErrorNone,
         [](const FrameBufferEffectList& effects)
         {
             const auto& instructions = effects.At(0)->GetStage(0)->filters.at(0)->instructions;
             // Two lines of text, one instruction: the line holding just a comment adds none. The
             // first line also shows that leading blanks are skipped and that the number ends
             // before the comment sign.
             ASSERT_EQ(instructions.size(), 1u);
             EXPECT_FLOAT_EQ(static_cast<Renderer::FBIAssignFloat32ToResource*>(instructions[0])->value, 0.25f);
         }},
        {"an engine value of an unknown name is not ready",
         EffectWith("id=\"A\"", "<Resources><runtime id=\"T\" value=\"time\"/></Resources>"), 0,
         FBEffectBuilderXML2::ErrorIncomplete, nullptr},
        {"a cinematics effect is kept empty, and the next effect is read",
         "<Effects>" +
             EffectWith("id=\"C\" domain=\"cinematics\"",
                        "<Resources><float id=\"F\" value=\"0\"/></Resources>" + std::string(kPlainImplementation)) +
             EffectWith("id=\"B\"", kPlainImplementation) + "</Effects>",
         2, FBEffectBuilderXML2::ErrorNone,
         [](const FrameBufferEffectList& effects)
         {
             // The skipped effect still takes its place in the list and counts towards the 2, so B
             // is found at index 1.
             EXPECT_TRUE(effects.At(0)->resources.empty());
             EXPECT_EQ(effects.At(0)->StageCount(), 0u);
             EXPECT_EQ(effects.At(1)->id, u"B");
         }},
        {"another element inside Resources", EffectWith("id=\"A\"", "<Resources><texture id=\"T\"/></Resources>"), 0,
         FBEffectBuilderXML2::ErrorMisplaced, nullptr},
        {"a requirement without its effect id second",
         EffectWith("id=\"A\"", "<Resources><requires id=\"file\" other=\"x\"/></Resources>"), 0,
         FBEffectBuilderXML2::ErrorResourceAttributes, nullptr},
        {"a line that is no instruction",
         EffectWith("id=\"A\"", "<implementation><stage id=\"s\" event=\"endframe\"><filter id=\"f\">\nfrobnicate\n"
                                "</filter></stage></implementation>"),
         0, FBEffectBuilderXML2::ErrorInstruction, nullptr},
        {"a stage without filters", EffectWith("id=\"A\"", "<implementation><stage id=\"s\" event=\"x\"/></implementation>"),
         0, FBEffectBuilderXML2::ErrorIncomplete, nullptr},
        {"Resources outside an effect", "<Resources/>", 0, FBEffectBuilderXML2::ErrorMisplaced, nullptr},
        {"effects completed before a syntax error stay",
         "<Effects>" + EffectWith("id=\"A\"", kPlainImplementation) + "<Effect id=\"B\"><broken></Effects>", 1,
         FBEffectBuilderXML2::ErrorNone, nullptr},
    };
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ReadResult result = ReadEffects(c.xml, list);
        EXPECT_EQ(result.effects, c.effects);
        EXPECT_EQ(list.Size(), c.effects);
        EXPECT_EQ(result.error, c.error);
        // The checks index straight into the list, so they run only when the expected number of
        // effects is there. After a wrong count the failures above are the whole report for the
        // case.
        if (c.check && list.Size() == c.effects && c.effects > 0)
            c.check(list);
        // Without this the next case would find the effects of this one in the list, and its size
        // would no longer match.
        list.DeleteAll();
    }
}

// Needs no device: the back buffer size is passed in as 1280 by 720.
TEST(EffectSizeExpressions, ReadOnTheBackBufferSize)
{
    // The size is in pixels and the factor is the multiple of the back buffer side, with -1 for a
    // plain number. So "backbuffer_width / 2" gives 1280 / 2 = 640 and 0.5, and the height doubled
    // gives 720 * 2 = 1440 and 2. Division by zero and an unknown operator leave the full side
    // with factor 1. An unknown name counts as 0 pixels but its factor is still read, and a
    // negative number ends as 0.
    struct Case
    {
        const char16_t* text;
        uint32_t size;
        float factor;
    } cases[] = {
        {u"backbuffer_width / 2", 640, 0.5f},  {u"512", 512, -1.0f},
        {u"backbuffer_width * 0", 0, 0.0f},    {u"BACKBUFFER_HEIGHT*2", 1440, 2.0f},
        {u"backbuffer_width/0", 1280, 1.0f},   {u"backbuffer_width", 1280, 1.0f},
        {u"something_else * 3", 0, 3.0f},      {u"backbuffer_width + 7", 1280, 1.0f},
        {u"-12", 0, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Renderer::FBText::Narrow(YDBase::YDString(c.text)));
        // Both start at 99, which no case expects, so a result the parser leaves unwritten fails
        // the comparison.
        uint32_t size = 99;
        float factor = 99.0f;
        Renderer::ParseFBSizeExpression(c.text, 1280, 720, size, factor);
        EXPECT_EQ(size, c.size);
        EXPECT_FLOAT_EQ(factor, c.factor);
    }
}

TEST_F(EffectReader, TargetsOfNoPixelsOrBeyondTheDeviceAreNotReady)
{
    // The limit is asked of the renderer instead of written down, so that one pixel more is too
    // wide whatever the device allows.
    uint32_t maxWidth = 0;
    uint32_t maxHeight = 0;
    Renderer::GetMaxTargetSize(maxWidth, maxHeight);
    const std::string tooWide = std::to_string(maxWidth + 1);
    // Zero is tried both as the result of an expression and as a plain number, since the parser
    // treats the two differently.
    for (const std::string& size : {std::string("backbuffer_width * 0"), tooWide, std::string("0")})
    {
        SCOPED_TRACE(size);
        // A valid format is given, so the refusal comes from the width and not from a target that
        // lacks its description.
        const ReadResult result = ReadEffects(
            EffectWith("id=\"A\"", "<Resources><target id=\"T\" width=\"" + size + "\" format=\"r32f\"/></Resources>"),
            list);
        EXPECT_EQ(result.effects, 0u);
        EXPECT_EQ(result.error, FBEffectBuilderXML2::ErrorIncomplete);
        list.DeleteAll();
    }
    // Without a format, a depth or shared properties no target is made at all.
    EXPECT_EQ(ReadEffects(EffectWith("id=\"A\"", "<Resources><target id=\"T\"/></Resources>"), list).error,
              FBEffectBuilderXML2::ErrorIncomplete);
    list.DeleteAll();

    const ReadResult half = ReadEffects(
        EffectWith("id=\"A\"", "<Resources><target id=\"T\" width=\"backbuffer_width / 2\" height=\"32\" "
                               "format=\"a16b16g16r16f\" depth=\"d24x8\" autoclear=\"1 0 0 1\"/></Resources>"),
        list);
    // Fatal, since the lines below read effect 0 of the list.
    ASSERT_EQ(half.effects, 1u);
    auto* target = static_cast<Renderer::FBRenderTargetResource*>(list.At(0)->FindResource(u"T"));
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->ready);
    // Half of a back buffer 640 wide: 640 / 2 = 320. The factor 0.5 is kept beside the pixel size.
    EXPECT_EQ(target->width, 320u);
    EXPECT_FLOAT_EQ(target->widthFactor, 0.5f);
    EXPECT_EQ(target->format, Renderer::FBFormatA16B16G16R16F);
    EXPECT_EQ(target->depthFormat, Renderer::FBFormatD24X8);
    ASSERT_NE(target->renderTarget, nullptr);
    // Asks the texture itself, as the width checked above is just what the resource has noted
    // down.
    EXPECT_EQ(target->renderTarget->GetWidth(), 320);
    // The autoclear colour enters the target in a count kept by the renderer, outside the list.
    // Deleting the effect has to take it out again, so the count goes from 1 back to 0.
    EXPECT_EQ(Renderer::GetAutoClearTargetCount(), 1u);
    list.DeleteAll();
    EXPECT_EQ(Renderer::GetAutoClearTargetCount(), 0u);
}
}
