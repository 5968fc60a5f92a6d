#pragma once
// Graphics::MaterialStateBuilderXML2: builds one material state from a state file. The document
// holds one "MaterialState" element (attribute "Name" or "ID") with any number of "DeviceState"
// ("State", "Value") and "SamplerState" ("State", "Value", "Stage", "SamplerName") children; a
// "Meta" element may stand anywhere and is not part of the nesting. Element and attribute names
// are compared without regard to ASCII case; anything else is ignored. Only the first
// "MaterialState" counts. State names and values carry over from one element of a kind to the
// next; the stage and the sampler name are cleared after each "SamplerState".
//
// One builder per parse, on the parsing thread. Nothing is reported: unknown names drop their
// entry (MaterialState::AddDeviceState, AddSamplerState).

#include "base/text/YDString.h"
#include "graphics/materials/MaterialState.h"
#include "resources/xml/XMLBuilderBase.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class GraphicsDriver;

class MaterialStateBuilderXML2 final : public XMLParser2::XMLBuilderBase
{
public:
    MaterialStateBuilderXML2(XMLParser2::IXMLParser* parser, GraphicsDriver* driver);
    ~MaterialStateBuilderXML2() override;

    // Attributes are read in document order, so the raw events are taken here.
    void StartElement(const char16_t* name, const char16_t** attributes) override;
    void EndElement(const char16_t* name) override;
    void CharacterData(const char16_t* characters, int count) override;

    // The state when the document completed (the builder lets go of it); else empty.
    void GetResult(MaterialStatePointer& out);

private:
    void ReadAttributes(const char16_t** attributes);

    MaterialStatePointer m_state;
    std::vector<YDBase::YDString> m_elements;
    GraphicsDriver* m_driver;
    YDBase::YDString m_deviceState;
    YDBase::YDString m_deviceValue;
    YDBase::YDString m_samplerState;
    YDBase::YDString m_samplerValue;
    YDBase::YDString m_samplerName;
    int32_t m_stage = -1;
    bool m_complete = false;
    bool m_inMeta = false;
};
}
