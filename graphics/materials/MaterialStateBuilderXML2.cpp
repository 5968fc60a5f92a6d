/*
 * Turns the parser's start and end events into a MaterialState. A stack of open element names
 * tells ReadAttributes and EndElement which kind of element they deal with; attributes are
 * gathered at the start tag and the entry is added at the end tag. GetResult hands the state over
 * only after the outermost element has closed, so a parse that breaks off before that yields
 * nothing.
 */
#include "graphics/materials/MaterialStateBuilderXML2.h"

namespace Graphics
{
namespace
{
bool MaterialStateXmlIs(const YDBase::YDString& name, const char16_t* word)
{
    return name.EqualsNoCase(word);
}

// A decimal integer; text that is not a number gives 0.
int32_t MaterialStateXmlStage(const YDBase::YDString& text)
{
    return text.ToInt();
}
}

MaterialStateBuilderXML2::MaterialStateBuilderXML2(XMLParser2::IXMLParser* parser, GraphicsDriver* driver)
    : XMLBuilderBase(parser), m_driver(driver)
{
}

MaterialStateBuilderXML2::~MaterialStateBuilderXML2() = default;

void MaterialStateBuilderXML2::StartElement(const char16_t* rawName, const char16_t** attributes)
{
    const YDBase::YDString name(rawName);
    if (MaterialStateXmlIs(name, u"Meta"))
    {
        m_inMeta = true;
        return;
    }
    // Pushed before the attributes are read, since ReadAttributes takes the element's kind from
    // the top of the stack.
    m_elements.push_back(name);
    if (MaterialStateXmlIs(name, u"MaterialState"))
    {
        // A further MaterialState stays on the stack for its end tag, but its attributes are not
        // read, so the first one's name stands.
        if (m_state.Get())
            return;
        m_state = MaterialState::Create(m_driver);
    }
    ReadAttributes(attributes);
}

void MaterialStateBuilderXML2::ReadAttributes(const char16_t** attributes)
{
    if (!m_state.Get() || !attributes || m_elements.empty())
        return;
    const YDBase::YDString& element = m_elements.back();
    const bool state = MaterialStateXmlIs(element, u"MaterialState");
    const bool device = MaterialStateXmlIs(element, u"DeviceState");
    const bool sampler = MaterialStateXmlIs(element, u"SamplerState");
    for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
    {
        const YDBase::YDString name(attributes[i]);
        const YDBase::YDString value(attributes[i + 1]);
        if (MaterialStateXmlIs(name, u"Name") || MaterialStateXmlIs(name, u"ID"))
        {
            if (state)
                m_state->SetName(value);
        }
        else if (MaterialStateXmlIs(name, u"State"))
        {
            if (device)
                m_deviceState = value;
            else if (sampler)
                m_samplerState = value;
        }
        else if (MaterialStateXmlIs(name, u"Value"))
        {
            if (device)
                m_deviceValue = value;
            else if (sampler)
                m_samplerValue = value;
        }
        else if (MaterialStateXmlIs(name, u"Stage"))
        {
            if (sampler)
                m_stage = MaterialStateXmlStage(value);
        }
        else if (MaterialStateXmlIs(name, u"SamplerName"))
        {
            if (sampler)
                m_samplerName = value;
        }
    }
}

void MaterialStateBuilderXML2::EndElement(const char16_t* rawName)
{
    const YDBase::YDString name(rawName);
    if (MaterialStateXmlIs(name, u"Meta"))
    {
        m_inMeta = false;
        return;
    }
    if (m_elements.empty())
        return;
    // Without a state the stack is still unwound, but m_complete is not set, so a document that
    // has no MaterialState gives an empty result.
    if (!m_state.Get())
    {
        m_elements.pop_back();
        return;
    }
    const YDBase::YDString& element = m_elements.back();
    if (MaterialStateXmlIs(element, u"DeviceState"))
    {
        m_state->AddDeviceState(m_deviceState, m_deviceValue);
    }
    else if (MaterialStateXmlIs(element, u"SamplerState"))
    {
        m_state->AddSamplerState(m_stage, m_samplerState, m_samplerValue, m_samplerName);
        // Back to -1, which AddSamplerState refuses, so a later SamplerState with neither stage
        // nor sampler name is dropped instead of reusing this register.
        m_stage = -1;
        m_samplerName.clear();
    }
    m_elements.pop_back();
    if (m_elements.empty())
        m_complete = true;
}

void MaterialStateBuilderXML2::CharacterData(const char16_t*, int)
{
}

void MaterialStateBuilderXML2::GetResult(MaterialStatePointer& out)
{
    if (!m_complete)
    {
        out.Reset();
        return;
    }
    out = m_state;
    // State and flag are cleared together, so a second call gives an empty pointer.
    m_state.Reset();
    m_complete = false;
}
}
