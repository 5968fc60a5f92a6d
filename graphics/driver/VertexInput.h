#pragma once
// The engine's vertex layout as callers describe it and what is derived from it: the engine
// vertex element (six words; a list ends with an element whose stream is -1), the summary of the
// vertex inputs a layout supplies (Graphics::VertexInputMask, which the material system compares
// with the inputs a shader reads), the engine primitive kinds and the primitive count of an
// element count.

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Graphics
{
struct VertexElement
{
    int32_t stream;
    int32_t offset;
    // D3DDECLTYPE numbering, 0 to 17.
    int32_t type;
    // D3DDECLUSAGE numbering, 0 to 13.
    int32_t usage;
    int32_t usageIndex;
    // Not read.
    int32_t reserved;
};

// The end marker of an element list.
inline constexpr int32_t kVertexElementEnd = -1;
// The longest list a declaration takes (the device's limit).
inline constexpr uint32_t kMaxVertexElements = 64;

// The vertex inputs a layout supplies: a bit per usage, per TEXCOORD usage index and per COLOR
// usage index. Usages and indices past the bits' width are not recorded.
struct VertexInputMask
{
    uint32_t usageBits = 0;
    uint32_t texcoordBits = 0;
    uint8_t colorBits = 0;

    void Merge(const VertexInputMask& other);
    void AddUsage(uint32_t usage);
    void AddTexcoord(uint32_t index);
    void AddColor(uint32_t index);
    void SetUsageBits(uint32_t bits) { usageBits = bits; }
    void SetColorBits(uint8_t bits) { colorBits = bits; }
    bool HasUsage(uint32_t usage) const { return usage < 32 && (usageBits >> usage) & 1u; }
    bool operator==(const VertexInputMask&) const = default;
};

// Clears the three outputs; false for a null list. Otherwise ORs each element's usage bit into
// the usage bits, for TEXCOORD the bit of its usage index into the texcoord bits and for COLOR the
// bit of its usage index into the colour bits, and returns true. At most kMaxVertexElements
// elements are read: a list without its end marker stops there.
bool BuildVertexInputMask(const VertexElement* elements, uint32_t& usageBits, uint32_t& texcoordBits,
                          uint8_t& colorBits);
// The same over at most `length` elements.
bool BuildVertexInputMask(const VertexElement* elements, uint32_t length, uint32_t& usageBits,
                          uint32_t& texcoordBits, uint8_t& colorBits);
VertexInputMask BuildVertexInputMask(const VertexElement* elements);

// The functions below read at most `length` elements: every list the engine makes ends with its
// end marker, and one that lacks it is never read past the array.
// Stream 0, offset 0, type -1, usage -1, index 0, method 0.
void ResetVertexElement(VertexElement& element);
void CopyVertexElement(VertexElement& destination, const VertexElement& source);
// The elements up to and including the end marker (all `length` without one); 0 for null.
uint32_t CountVertexElements(const VertexElement* elements, uint32_t length);
// The last element's offset plus the size of its type (GetVertexElementSize): the elements are in
// ascending offset order. 0 for null, for a list without elements and for a type outside 0 to 16.
uint32_t GetVertexSize(const VertexElement* elements, uint32_t length);
// The first `count` elements (fewer when the end marker comes first) ordered by stream, those of
// one stream in their given order, then the end marker; the given array is consumed.
std::unique_ptr<VertexElement[]> GroupVertexElementsByStream(std::unique_ptr<VertexElement[]> elements,
                                                             uint32_t count);

// The engine primitive kinds: 0 triangle list, 1 strip, 2 fan, 3 line list, 4 line strip,
// 5 point list. Empty for any other kind.
std::optional<D3DPRIMITIVETYPE> TranslatePrimitiveKind(uint32_t kind);

// The primitives of n elements: point list n, line list n / 2, line strip n - 1, triangle list
// n / 3, strip and fan n - 2; a strip or fan of fewer than 3 elements and a line strip of none
// have 0 (never a count wrapped below zero); any other type 0.
uint32_t PrimitiveCount(uint32_t elementCount, D3DPRIMITIVETYPE type);
}
