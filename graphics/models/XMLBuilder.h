#pragma once
// The shared base of the builders the mesh, morph and model XML readers make for their elements:
// the reader keeps a stack of them and tells each kind apart by its number, then hands the
// element's attributes in and asks the builder to finish once the element has ended.

#include "resources/xml/XMLBuilderBase.h"

#include <cstdint>

namespace GraphicsStructures
{
class XMLBuilder
{
public:
    enum Kind : int32_t
    {
        KindMesh = 1,
        KindChunk = 2,
        KindStreamData = 4,
    };

    explicit XMLBuilder(int32_t kind) : m_kind(kind) {}
    virtual ~XMLBuilder() = default;
    XMLBuilder(const XMLBuilder&) = delete;
    XMLBuilder& operator=(const XMLBuilder&) = delete;

    virtual void SetAttributes(const XMLParser2::AttributeMap& attributes) = 0;
    virtual void Finish() = 0;

    int32_t GetKind() const { return m_kind; }

protected:
    int32_t m_kind;
};
}
