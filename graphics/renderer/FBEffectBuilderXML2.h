#pragma once
// Renderer::FBEffectBuilderXML2: reads a frame-buffer effect file (".ffx.xml") into effects.
//
//   <Effect id="..." layer="n" domain="cinematics" minlod="n" availability="n">
//     <Resources> <target id=".." width=".." format=".." .../> <float id=".."/> <vector4f/>
//                 <runtime/> <backbuffer/> <requires id="file" effectid="id"/> </Resources>
//     <implementation> <stage id=".." event=".."> <filter id=".." material="..">
//         one instruction per line
//     </filter> </stage> </implementation>
//   </Effect>
//
// Element and attribute names are compared ignoring ASCII case, and the attributes named first
// ("id", then "event" or "effectid") must stand first. Several effects may sit inside an enclosing
// element of any name. Each completed effect is appended, inactive, to the output list.
//
// The build stops at the first error with its code (below) and is not logged: the effects completed
// before it stay in the list, and whatever was under construction is deleted with the builder.
// One builder per parse, on the parsing thread.

#include "graphics/renderer/FBInstructions.h"
#include "resources/xml/XMLParser.h"

#include <cstdint>
#include <vector>

namespace Renderer
{
class FrameBufferEffect;
class FrameBufferEffectList;
class FrameBufferFilter;
class FrameBufferResource;
class FrameBufferStage;

class FBEffectBuilderXML2 : public XMLParser2::IBuilder
{
public:
    enum State : int32_t
    {
        StateDocument = 0,
        StateEffect = 1,
        StateResources = 3,
        StateResource = 4,
        StateImplementation = 5,
        StateStage = 6,
        StateFilter = 7,
        StateFailed = 10,
        StateSkipping = 11,
    };
    enum Error : int32_t
    {
        ErrorNone = 0,
        // Instruction text without a current effect or filter.
        ErrorTextOutsideFilter = 1,
        // An element in the wrong place, a resource element of another name, or a resource that
        // cannot be created.
        ErrorMisplaced = 2,
        // A resource element without "id" first, or "requires" without "effectid" second.
        ErrorResourceAttributes = 3,
        // "Effect", "stage" or "filter" without "id" first, or "stage" without "event" second.
        ErrorElementAttributes = 4,
        ErrorInstruction = 5,
        // An element ended without its object complete.
        ErrorIncomplete = 6,
    };

    FBEffectBuilderXML2(XMLParser2::IXMLParser* parser, FrameBufferEffectList& list);
    ~FBEffectBuilderXML2() override;
    FBEffectBuilderXML2(const FBEffectBuilderXML2&) = delete;
    FBEffectBuilderXML2& operator=(const FBEffectBuilderXML2&) = delete;

    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    void CharacterData(const char16_t* characters, int count) override;

    void PushState(int32_t state);
    void PopState();

    int32_t GetError() const { return m_error; }
    int32_t GetState() const { return m_state; }
    uint32_t GetEffectCount() const { return m_appended; }

private:
    void Fail(int32_t error);
    void StartEffect(const char16_t** attributes);
    void StartResource(const YDBase::YDString& name, const char16_t** attributes);
    void EndEffect();
    // Parses the complete lines of the filter's text; with `all`, also what follows the last one.
    void FlushText(bool all);
    void ParseLine(const YDBase::YDString& line);

    FrameBufferEffectList& m_list;
    int32_t m_error = ErrorNone;
    int32_t m_state = StateDocument;
    std::vector<int32_t> m_stack;
    // The stack depth at the current effect's start: its end pops back to it.
    size_t m_effectDepth = 0;
    FrameBufferEffect* m_effect = nullptr;
    FrameBufferResource* m_resource = nullptr;
    FrameBufferStage* m_stage = nullptr;
    FrameBufferFilter* m_filter = nullptr;
    FBParseState m_parseState;
    YDBase::YDString m_text;
    uint32_t m_appended = 0;
};
}
