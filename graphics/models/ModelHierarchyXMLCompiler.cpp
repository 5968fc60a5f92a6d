#include "graphics/models/ModelHierarchyXMLCompiler.h"

#include "graphics/models/StreamDataXMLBuilder.h"
#include "graphics/models/XMLDocumentNode.h"

#include <locale>
#include <sstream>
#include <string>

namespace GraphicsStructures
{
namespace
{
// Formatted input of a wide text stream in the "C" locale: white space before each value, the
// values in order, stopping at the end or at the first that does not read as T (out of T's range
// included).
template <class T>
void ReadRecordValues(const YDBase::YDString& text, std::vector<T>& out)
{
    std::wstring wide(text.begin(), text.end());
    std::wistringstream stream(wide);
    stream.imbue(std::locale::classic());
    T value{};
    while (stream >> value)
        out.push_back(value);
}
}

std::unique_ptr<StreamDataRecord> ModelHierarchyXMLCompiler::ReadDataElement(const XML_Document_Node& element)
{
    auto record = std::make_unique<StreamDataRecord>();
    const YDBase::YDString none;
    const YDBase::YDString semantic = element.GetAttribute(u"Semantic", none);
    const YDBase::YDString text = element.GetText();
    if (semantic.EqualsNoCase(u"Indices"))
    {
        record->kind = StreamDataRecord::KindIndexStream;
        record->indexType = StreamIndexTypeFromName(element.GetAttribute(u"IndexType", none));
        record->count = element.GetAttribute(u"IndexCount", none).ToInt();
        const YDBase::YDString primitive = element.GetAttribute(u"PrimitiveType", none);
        if (!primitive.IsEmpty())
            record->primitiveType = StreamPrimitiveTypeFromName(primitive);
        if (record->indexType == StreamIndex16)
            ReadRecordValues(text, record->indices16);
        else if (record->indexType == StreamIndex32)
            ReadRecordValues(text, record->indices32);
        else
            return nullptr;
    }
    else
    {
        record->kind = StreamDataRecord::KindVertexStream;
        record->usage = StreamUsageFromName(semantic);
        record->type = StreamTypeFromName(element.GetAttribute(u"Type", none));
        record->count = element.GetAttribute(u"ElementCount", none).ToInt();
        record->looping = element.GetAttribute(u"Looping", none).ToInt() != 0;
        record->instance = element.GetAttribute(u"Instance", none).ToInt() != 0;
        const YDBase::YDString frequency = element.GetAttribute(u"Frequency", none);
        if (!frequency.IsEmpty())
            record->frequency = frequency.ToInt();
        if (record->type < StreamTypeFloat1 || record->type > StreamTypeFloat4)
            return nullptr;
        ReadRecordValues(text, record->numbers);
    }
    record->text = text;
    return record;
}
}
