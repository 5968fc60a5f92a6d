/*
 * Builds frame-buffer effects from the callbacks of an XML parser. A stack of states records which
 * element is open, and each handler checks it to refuse misplaced elements. The effect, stage,
 * filter and resource under construction are held in members until their end tag hands them to
 * their parent, and the finished effect goes to the list. Text inside a filter is cut into lines,
 * each parsed as an instruction. An error puts a failed state on the stack, after which the
 * callbacks do nothing.
 */
#include "graphics/renderer/FBEffectBuilderXML2.h"

#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/FrameBufferText.h"

namespace Renderer
{
namespace
{
constexpr size_t kMaxLine = 255;

bool Is(const char16_t* name, const char16_t* expected)
{
    // A null name matches nothing, so callers can pass the result of AttributeName without
    // checking for a missing attribute.
    return name && YDBase::YDString(name).EqualsNoCase(expected);
}

// The name and value of attribute pair i; null past the end.
const char16_t* AttributeName(const char16_t** attributes, int i)
{
    // The array alternates names and values and ends with a null name, so the earlier names are
    // checked first. For pair 2, entries 0 and 2 must be present before entry 4 is read.
    for (int k = 0; k < i; ++k)
        if (!attributes || !attributes[2 * k])
            return nullptr;
    return attributes ? attributes[2 * i] : nullptr;
}

const char16_t* AttributeValue(const char16_t** attributes, int i)
{
    return AttributeName(attributes, i) ? attributes[2 * i + 1] : nullptr;
}
}

FBEffectBuilderXML2::FBEffectBuilderXML2(XMLParser2::IXMLParser* parser, FrameBufferEffectList& list) : m_list(list)
{
    if (parser)
        XMLParser2::AttachBuilder(parser->GetExpatParser(), this);
    // The document state is the bottom of the stack, where the parser returns after each effect.
    PushState(StateDocument);
}

// The end handlers clear each pointer once the part has a new owner, so nothing is deleted twice
// here.
FBEffectBuilderXML2::~FBEffectBuilderXML2()
{
    // Whatever an error left half built belongs to no list yet.
    delete m_filter;
    delete m_stage;
    delete m_resource;
    delete m_effect;
}

void FBEffectBuilderXML2::PushState(int32_t state)
{
    m_state = state;
    m_stack.push_back(state);
}

void FBEffectBuilderXML2::PopState()
{
    if (!m_stack.empty())
        m_stack.pop_back();
    // More ends than starts empty the stack, which counts as a failure.
    m_state = m_stack.empty() ? StateFailed : m_stack.back();
}

void FBEffectBuilderXML2::Fail(int32_t error)
{
    // No handler gets past its state check after this, so the first error is the one that remains.
    m_error = error;
    PushState(StateFailed);
}

void FBEffectBuilderXML2::StartElement(const char16_t* name, const char16_t** attributes)
{
    // Everything nested in a skipped effect is ignored without pushing states, so the ends of
    // those elements must not pop any either.
    if (m_state == StateFailed || m_state == StateSkipping)
        return;
    if (Is(name, u"Effect"))
    {
        if (m_state != StateDocument || m_effect)
            return Fail(ErrorMisplaced);
        StartEffect(attributes);
        return;
    }
    if (Is(name, u"Resources"))
    {
        if (m_state != StateEffect || !m_effect)
            return Fail(ErrorMisplaced);
        return PushState(StateResources);
    }
    if (Is(name, u"implementation"))
    {
        if (m_state != StateEffect)
            return Fail(ErrorMisplaced);
        return PushState(StateImplementation);
    }
    if (Is(name, u"stage"))
    {
        if (m_state != StateImplementation || m_stage)
            return Fail(ErrorMisplaced);
        PushState(StateStage);
        // Attributes are matched by position: id has to come first and event second.
        if (!Is(AttributeName(attributes, 0), u"id") || !Is(AttributeName(attributes, 1), u"event"))
            return Fail(ErrorElementAttributes);
        m_stage = new FrameBufferStage(AttributeValue(attributes, 0), ParseFBEffectEvent(AttributeValue(attributes, 1)));
        return;
    }
    if (Is(name, u"filter"))
    {
        if (m_state != StateStage || m_filter)
            return Fail(ErrorMisplaced);
        PushState(StateFilter);
        if (!Is(AttributeName(attributes, 0), u"id"))
            return Fail(ErrorElementAttributes);
        YDBase::YDString material;
        // The material is optional and is looked for only in the second and third places.
        if (Is(AttributeName(attributes, 1), u"material"))
            material = AttributeValue(attributes, 1);
        else if (Is(AttributeName(attributes, 2), u"material"))
            material = AttributeValue(attributes, 2);
        m_filter = new FrameBufferFilter(AttributeValue(attributes, 0), material);
        // The buffer is shared by successive filters, so each starts with an empty one.
        m_text.clear();
        return;
    }
    // Inside Resources the element's own name gives the resource type, so any name not handled
    // above goes to StartResource.
    if (m_state == StateResources)
    {
        if (m_resource || !m_effect)
            return Fail(ErrorMisplaced);
        PushState(StateResource);
        StartResource(YDBase::YDString(name), attributes);
    }
}

void FBEffectBuilderXML2::StartEffect(const char16_t** attributes)
{
    // Taken before the push: with only the document state on the stack this is 1, the size
    // EndEffect cuts it back to.
    m_effectDepth = m_stack.size();
    PushState(StateEffect);
    if (!Is(AttributeName(attributes, 0), u"id"))
        return Fail(ErrorElementAttributes);
    m_effect = CreateFrameBufferEffect(AttributeValue(attributes, 0));
    m_parseState = FBParseState();
    // Pair 0 is the id, already used, so the optional attributes start at 1.
    for (int i = 1; AttributeName(attributes, i); ++i)
    {
        const YDBase::YDString attribute(AttributeName(attributes, i));
        const YDBase::YDString value(AttributeValue(attributes, i));
        if (attribute.EqualsNoCase(u"layer"))
            m_effect->layer = FBText::ToInt(value);
        else if (attribute.EqualsNoCase(u"domain"))
        {
            // The state check keeps a repeated domain attribute from pushing the skipping state
            // again. The remaining attributes are still read, and the effect still reaches the
            // list, but without its contents.
            if (value.EqualsNoCase(u"cinematics") && !IsMovieCaptureEffects() && m_state != StateSkipping)
                PushState(StateSkipping);
        }
        else if (attribute.EqualsNoCase(u"minlod"))
            m_effect->minLod = FBText::ToInt(value);
        else if (attribute.EqualsNoCase(u"availability"))
            m_effect->availability = FBText::ToInt(value) > 0;
    }
}

void FBEffectBuilderXML2::StartResource(const YDBase::YDString& name, const char16_t** attributes)
{
    if (!Is(AttributeName(attributes, 0), u"id"))
        return Fail(ErrorResourceAttributes);
    const YDBase::YDString id(AttributeValue(attributes, 0));
    int32_t type = -1;
    if (name.EqualsNoCase(u"target"))
        type = FBResourceRenderTarget;
    else if (name.EqualsNoCase(u"float"))
        type = FBResourceFloat32;
    else if (name.EqualsNoCase(u"vector4f"))
        type = FBResourceVector4f;
    else if (name.EqualsNoCase(u"runtime"))
        type = FBResourceYdrin;
    else if (name.EqualsNoCase(u"backbuffer"))
        type = FBResourceBackbuffer;
    else if (name.EqualsNoCase(u"requires"))
    {
        const char16_t* wanted = AttributeValue(attributes, 1);
        if (!Is(AttributeName(attributes, 1), u"effectid") || !wanted || !*wanted)
            return Fail(ErrorResourceAttributes);
        // A requirement creates no resource. Its state was already pushed, so EndElement pops it
        // and stops at the null m_resource.
        AddEffectRequirement(m_effect, id, YDBase::YDString(wanted));
        return;
    }
    else
        return Fail(ErrorMisplaced);
    m_resource = CreateFrameBufferResource(id, type);
    if (!m_resource)
        return Fail(ErrorMisplaced);
    for (int i = 1; AttributeName(attributes, i); ++i)
        m_resource->ParseAttribute(YDBase::YDString(AttributeName(attributes, i)),
                                   YDBase::YDString(AttributeValue(attributes, i)));
}

void FBEffectBuilderXML2::EndElement(const char16_t* name)
{
    if (m_state == StateFailed)
        return;
    // Tested before the skipping state, because the end of the effect is what ends the skipping.
    if (Is(name, u"Effect"))
        return EndEffect();
    if (m_state == StateSkipping)
        return;
    if (Is(name, u"Resources") || Is(name, u"implementation"))
        return PopState();
    if (Is(name, u"stage"))
    {
        if (!m_stage || !m_stage->hasFilters || !m_effect)
            return Fail(ErrorIncomplete);
        // The effect owns the stage from here on, so the pointer is cleared to keep the destructor
        // away from it.
        m_effect->AddStage(m_stage);
        m_stage = nullptr;
        return PopState();
    }
    if (Is(name, u"filter"))
    {
        // The last line may have no newline after it, so the rest is parsed now. That can fail,
        // hence the check before the filter is handed over.
        FlushText(true);
        if (m_state == StateFailed)
            return;
        if (!m_filter || !m_filter->valid || !m_effect || !m_stage)
            return Fail(ErrorIncomplete);
        m_stage->AddFilter(m_filter);
        m_filter = nullptr;
        return PopState();
    }
    if (m_state != StateResource)
        return;
    // The state is popped even without a resource, to match the push made for each resource
    // element.
    PopState();
    if (!m_resource)
        return;
    if (!m_resource->Realize())
        return Fail(ErrorIncomplete);
    // A refused resource still belongs to the builder and has to be deleted here.
    if (!m_effect->AddResource(m_resource))
        delete m_resource;
    m_resource = nullptr;
}

void FBEffectBuilderXML2::EndEffect()
{
    if (!m_effect)
        return Fail(ErrorIncomplete);
    SetFrameBufferNodeActive(m_effect, false);
    m_list.Add(m_effect, false);
    m_effect = nullptr;
    ++m_appended;
    // A skipped effect pushed a second state: its end goes back to where the effect began.
    m_stack.resize(std::min(m_stack.size(), m_effectDepth));
    // The resize bypasses PopState, so the current state is read again from the top of the stack.
    m_state = m_stack.empty() ? StateFailed : m_stack.back();
}

void FBEffectBuilderXML2::CharacterData(const char16_t* characters, int count)
{
    if (m_state != StateFilter || count <= 0)
        return;
    if (!m_effect || !m_filter)
        return Fail(ErrorTextOutsideFilter);
    // The parser may deliver one line in several pieces, so text is collected and only complete
    // lines are parsed.
    m_text.append(characters, static_cast<YDBase::YDString::size_type>(count));
    FlushText(false);
}

void FBEffectBuilderXML2::FlushText(bool all)
{
    // Stops at the first instruction that fails. Of the text "a", newline, "b" it parses "a" and
    // keeps "b" for the next call.
    while (m_state != StateFailed)
    {
        const int newline = m_text.Find(u'\n');
        if (newline < 0)
            break;
        const YDBase::YDString line(m_text.c_str(), static_cast<YDBase::YDString::size_type>(newline));
        m_text.erase(0, static_cast<YDBase::YDString::size_type>(newline + 1));
        ParseLine(line);
    }
    if (all && m_state != StateFailed)
    {
        const YDBase::YDString rest = m_text;
        m_text.clear();
        ParseLine(rest);
    }
}

void FBEffectBuilderXML2::ParseLine(const YDBase::YDString& raw)
{
    // Indentation and blank lines are dropped, including a carriage return left before the
    // newline.
    const int first = raw.FindFirstNotOf(u" \t\r\n");
    if (first < 0)
        return;
    YDBase::YDString line(raw.c_str() + first);
    // The limit counts from the first visible character and applies before comments are removed: a
    // line of 300 with 10 leading blanks becomes 290, then 255.
    if (line.size() > kMaxLine)
        line.SetLength(kMaxLine);
    line = StripInstructionComment(line);
    // A line that held only a comment is empty by now and is no error.
    if (line.IsEmpty())
        return;
    // The parse state lives as long as the effect, so one line can affect later ones, even in
    // another filter; StartEffect resets it.
    if (!ParseFrameBufferInstruction(m_effect, m_filter, line, m_parseState))
        Fail(ErrorInstruction);
}
}
