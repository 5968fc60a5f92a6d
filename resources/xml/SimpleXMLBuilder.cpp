/*
 * Loads a document's bytes on construction and feeds its parse events back to the builder. The
 * helper is the first base, so its parser exists by the time XMLBuilderBase attaches to it. A
 * failed open is not reported by the constructor; it shows as a null parser and a false Parse.
 */
#include "resources/xml/SimpleXMLBuilder.h"

#include "base/files/FileAccess.h"
#include "base/log/Log.h"

#include <climits>
#include <new>

namespace XMLParser2
{
namespace
{
// The priority of the content formats' requests.
constexpr int kRequestPriority = 3;
}

SimpleXMLBuilderHelper::SimpleXMLBuilderHelper(const YDBase::YDString& name, bool fromResources)
{
    if (fromResources)
    {
        m_resource = RequestResourceAndWait(name, kRequestPriority);
        // An empty resource still gets its parser, whose parse then fails: the caller learns that
        // the resource exists but holds no document.
        if (m_resource)
            m_parser = CreateParser(m_resource->GetData(), m_resource->GetSize());
        return;
    }
    // An empty file reads successfully but gets no parser, unlike an empty resource.
    if (ReadFile(name) && m_length != 0)
        m_parser = CreateParser(m_buffer.get(), m_length);
}

SimpleXMLBuilderHelper::~SimpleXMLBuilderHelper()
{
    // The body runs before the members are released, so the buffer or resource hold outlives the
    // parser that points into it.
    DestroyParser(m_parser);
}

bool SimpleXMLBuilderHelper::ReadFile(const YDBase::YDString& path)
{
    YDFileAccess::FileAccess file(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                  YDFileAccess::kHintSequential);
    if (!file.IsOpen())
        return false;
    const int64_t size = file.GetSize();
    // Expat takes the length as an int; the bound also keeps the later cast to uint32_t lossless.
    if (size < 0 || size > INT_MAX)
    {
        QM_LOG(Error, u"XML: cannot read %s (size %lld)", path, size);
        return false;
    }
    if (size == 0)
        return true;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!buffer)
    {
        QM_LOG(Error, u"XML: no memory for %s (%lld bytes)", path, size);
        return false;
    }
    if (file.Read(buffer.get(), 1, static_cast<size_t>(size)) != static_cast<size_t>(size))
    {
        QM_LOG(Error, u"XML: short read of %s", path);
        return false;
    }
    // The members are set only after a full read, so a failure leaves the length at 0 and no
    // parser is made.
    m_buffer = std::move(buffer);
    m_length = static_cast<uint32_t>(size);
    return true;
}

SimpleXMLBuilder::SimpleXMLBuilder(const YDBase::YDString& name, bool fromResources)
    : SimpleXMLBuilderHelper(name, fromResources), XMLBuilderBase(GetParser()), m_fileName(name)
{
}

SimpleXMLBuilder::~SimpleXMLBuilder() = default;

bool SimpleXMLBuilder::Parse()
{
    XMLParser* parser = GetParser();
    return parser && parser->Parse();
}

void SimpleXMLBuilder::StartElement(const char16_t* name, const char16_t** attributes)
{
    // The name goes on before the event is forwarded and comes off after the end event, so both On
    // calls for "b" inside "a" see the stack a, b.
    m_elementStack.Add(YDBase::YDString(name));
    XMLBuilderBase::StartElement(name, attributes);
}

void SimpleXMLBuilder::EndElement(const char16_t* name)
{
    XMLBuilderBase::EndElement(name);
    // An end that does not match the innermost open name leaves the stack alone.
    if (!m_elementStack.IsEmpty() && m_elementStack.Back() == name)
        m_elementStack.PopBack();
}
}
