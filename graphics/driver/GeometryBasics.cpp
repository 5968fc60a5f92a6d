/*
 * Device-independent helpers for geometry: they total reported memory, reduce vertex element lists
 * to input masks and sizes, translate primitive kinds and check stream ranges. The functions that
 * walk an element list stop at the kVertexElementEnd entry or at the length limit, whichever comes
 * first. The mask builders all end in the overload that takes a length, which collects its bits
 * through VertexInputMask.
 */
#include "base/log/Log.h"
#include "base/threads/Mutex.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/VertexInput.h"

#include <algorithm>

namespace Graphics
{
// ---- Memory report

void DeviceMemoryCollector::Add(const void* deviceObject, uint64_t bytes)
{
    // An object reported through several owners is counted once, by its first report; null is
    // ignored.
    if (!deviceObject || !m_counted.insert(deviceObject).second)
        return;
    // The highest of the five flag bits picks the counter, so 0x06 goes to counter 2. Without any
    // of them the bytes go to counter 4.
    int counter = 4;
    if (m_flags & 0x10)
        counter = 4;
    else if (m_flags & 0x08)
        counter = 3;
    else if (m_flags & 0x04)
        counter = 2;
    else if (m_flags & 0x02)
        counter = 1;
    else if (m_flags & 0x01)
        counter = 0;
    m_counters[counter] += bytes;
}

uint64_t DeviceMemoryCollector::GetTotal() const
{
    uint64_t total = 0;
    for (uint64_t counter : m_counters)
        total += counter;
    return total;
}

// ---- Vertex inputs

void VertexInputMask::Merge(const VertexInputMask& other)
{
    usageBits |= other.usageBits;
    texcoordBits |= other.texcoordBits;
    colorBits |= other.colorBits;
}

void VertexInputMask::AddUsage(uint32_t usage)
{
    // A shift by 32 or more is undefined, so such a usage leaves no bit. A negative usage converts
    // to a large number and is dropped too.
    if (usage < 32)
        usageBits |= 1u << usage;
}

void VertexInputMask::AddTexcoord(uint32_t index)
{
    // The usage bit is set even when the index is too large for its own mask.
    AddUsage(D3DDECLUSAGE_TEXCOORD);
    if (index < 32)
        texcoordBits |= 1u << index;
}

void VertexInputMask::AddColor(uint32_t index)
{
    AddUsage(D3DDECLUSAGE_COLOR);
    // The colour mask has 8 bits, so only indices 0 to 7 are recorded.
    if (index < 8)
        colorBits = static_cast<uint8_t>(colorBits | (1u << index));
}

bool BuildVertexInputMask(const VertexElement* elements, uint32_t& usageBits, uint32_t& texcoordBits,
                          uint8_t& colorBits)
{
    return BuildVertexInputMask(elements, kMaxVertexElements, usageBits, texcoordBits, colorBits);
}

bool BuildVertexInputMask(const VertexElement* elements, uint32_t length, uint32_t& usageBits,
                          uint32_t& texcoordBits, uint8_t& colorBits)
{
    // Cleared before the null check, so a false return still leaves defined values.
    usageBits = texcoordBits = 0;
    colorBits = 0;
    if (!elements)
        return false;
    VertexInputMask mask;
    // The font layout (transformed position, colour 0, texture coordinate 0) gives usage bits
    // 0x620, with texcoord and colour bits 1 each.
    for (uint32_t i = 0; i < length && elements[i].stream != kVertexElementEnd; ++i)
    {
        const VertexElement& element = elements[i];
        const auto usage = static_cast<uint32_t>(element.usage);
        const auto index = static_cast<uint32_t>(element.usageIndex);
        if (usage == D3DDECLUSAGE_TEXCOORD)
            mask.AddTexcoord(index);
        else if (usage == D3DDECLUSAGE_COLOR)
            mask.AddColor(index);
        else
            mask.AddUsage(usage);
    }
    usageBits = mask.usageBits;
    texcoordBits = mask.texcoordBits;
    colorBits = mask.colorBits;
    return true;
}

VertexInputMask BuildVertexInputMask(const VertexElement* elements)
{
    VertexInputMask mask;
    // The result is ignored because a null list simply leaves the mask empty.
    BuildVertexInputMask(elements, mask.usageBits, mask.texcoordBits, mask.colorBits);
    return mask;
}

// ---- Vertex element lists

void ResetVertexElement(VertexElement& element)
{
    // Type and usage -1 stand for unset: such an element measures 0 and adds no usage bit.
    element = VertexElement{0, 0, -1, -1, 0, 0};
}

void CopyVertexElement(VertexElement& destination, const VertexElement& source)
{
    destination = source;
}

// The end entry is included, so the font layout counts 4; without one the whole length is
// returned.
uint32_t CountVertexElements(const VertexElement* elements, uint32_t length)
{
    if (!elements)
        return 0;
    for (uint32_t i = 0; i < length; ++i)
        if (elements[i].stream == kVertexElementEnd)
            return i + 1;
    return length;
}

// The size is the end of the last element, so it holds for one stream with its highest offset
// last. Undeclared padding is not seen: the font layout gives 20 + 8 = 28, though its stride is
// 32.
uint32_t GetVertexSize(const VertexElement* elements, uint32_t length)
{
    if (!elements)
        return 0;
    const VertexElement* last = nullptr;
    for (uint32_t i = 0; i < length && elements[i].stream != kVertexElementEnd; ++i)
        last = &elements[i];
    // A negative type converts to a number past the table and measures 0, as a type above 16 does.
    if (!last || last->offset < 0)
        return 0;
    const uint32_t typeSize = GetVertexElementSize(static_cast<uint32_t>(last->type));
    return typeSize ? static_cast<uint32_t>(last->offset) + typeSize : 0;
}

// Takes ownership of the list and frees it on return. The new list is always terminated, even when
// the input had no end entry within count.
std::unique_ptr<VertexElement[]> GroupVertexElementsByStream(std::unique_ptr<VertexElement[]> elements,
                                                             uint32_t count)
{
    if (!elements)
        return nullptr;
    uint32_t used = 0;
    while (used < count && elements[used].stream != kVertexElementEnd)
        ++used;
    auto grouped = std::make_unique<VertexElement[]>(static_cast<size_t>(used) + 1);
    std::copy(elements.get(), elements.get() + used, grouped.get());
    // Stability keeps the elements of one stream in their given order.
    std::stable_sort(grouped.get(), grouped.get() + used,
                     [](const VertexElement& a, const VertexElement& b) { return a.stream < b.stream; });
    grouped[used] = VertexElement{kVertexElementEnd, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
    return grouped;
}

// ---- Primitives

std::optional<D3DPRIMITIVETYPE> TranslatePrimitiveKind(uint32_t kind)
{
    // The position in this array is the engine's kind number, so the order must not change.
    static constexpr D3DPRIMITIVETYPE kTypes[] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                                  D3DPT_LINELIST,     D3DPT_LINESTRIP,     D3DPT_POINTLIST};
    if (kind >= std::size(kTypes))
        return std::nullopt;
    return kTypes[kind];
}

// Leftover elements are dropped: 7 make 2 triangles in a list and 5 in a strip. The guards keep
// short strips and fans from wrapping below 0.
uint32_t PrimitiveCount(uint32_t n, D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n / 2;
    case D3DPT_LINESTRIP: return n > 0 ? n - 1 : 0;
    case D3DPT_TRIANGLELIST: return n / 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n > 2 ? n - 2 : 0;
    default: return 0;
    }
}

// ---- Streams

bool StreamRangeFits(uint32_t offset, uint32_t size, uint32_t length, uint32_t& rangeSize)
{
    rangeSize = 0;
    // The offset is tested first so that length - offset cannot wrap, and offset + size is never
    // formed because it could overflow. Size 0 means the rest: of length 100, offset 40 gives 60,
    // while offset 100 is refused, so an accepted range is never empty.
    if (offset > length || (size != 0 && size > length - offset) || (size == 0 && offset == length))
        return false;
    rangeSize = size ? size : length - offset;
    return true;
}

RenderStream::RenderStream(int32_t kind, uint32_t length, bool stale)
    : cpuCopyStale(stale), m_kind(kind), m_length(length), m_copyLock(std::make_unique<Multithreading::Mutex>(true))
{
}

RenderStream::~RenderStream() = default;
}
