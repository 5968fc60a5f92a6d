#pragma once
// The compiler of a model's XML form (".mmh.xml") into the GFF documents the model and physics
// readers take. Its readers of single elements of the document tree stand here.

#include <memory>

class XML_Document_Node;

namespace GraphicsStructures
{
struct StreamDataRecord;

class ModelHierarchyXMLCompiler
{
public:
    // A "Data" element into a stream record: an index stream whose index type is neither 16 nor
    // 32 bits, or a vertex stream of any type but one to four floats, gives none. The values are
    // read from the element's text however many there are; reading stops at the first that is
    // not one of the list's type.
    static std::unique_ptr<StreamDataRecord> ReadDataElement(const XML_Document_Node& element);
};
}
