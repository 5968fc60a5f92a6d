/*
 * Builds a GFF4 file in one growing little-endian buffer and turns a finished copy into the byte
 * order of the target platform. Struct definitions are registered first and the root is set next,
 * since setting it empties the data. Blocks are then allocated through Allocate, which aligns
 * them, records their type by offset and hands back that offset. Cursors and lists combine such an
 * offset with the builder to find field slots in the current buffer. Write puts the schema tables
 * in front of the data, and where the order differs a converter walks everything reachable from
 * the root.
 */
#include "resources/gff4/GFF4DocumentForBuild.h"

#include "base/binary/ByteReader.h"
#include "base/binary/ByteWriter.h"

#include <bit>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace
{
constexpr uint32_t Fail = GFF4::NoOffset;

// Converts a finished little-endian data area to the other byte order in place. Each reference
// target is entered once, marked as it is entered, and each byte is swapped at most once, so a
// target reached twice, or a child that points back at its parent, is neither followed forever
// nor swapped twice; anything that would lie outside the data is skipped.
class ByteOrderConverter
{
public:
    // m_swapped holds one mark per data byte, so overlapping views of the same bytes can be
    // detected exactly, whatever the width of the value that reached them first.
    ByteOrderConverter(uint8_t* data, uint64_t size, const GFF4Schema& schema)
        : m_data(data), m_size(size), m_schema(schema), m_swapped(static_cast<size_t>(size), 0)
    {
    }

    void Run()
    {
        // Offset 0 counts as entered from the start because the root is pushed by hand; a
        // reference back to the root then has its slot swapped but does not visit the root again.
        m_entered.insert(0);
        Push(GFF4::StructFlag, 0);
        while (!m_pending.empty())
        {
            // The pair is copied before the pop, and Visit may push further entries. The explicit
            // stack keeps long chains of references from deepening the call stack. A block that no
            // chain from the root reaches keeps its little-endian bytes.
            const auto [t, o] = m_pending.back();
            m_pending.pop_back();
            Visit(t, o);
        }
    }

private:
    void Push(uint32_t t, uint64_t o) { m_pending.emplace_back(t, o); }

    // False both for an offset outside the data and for one seen before. Callers test for NoOffset
    // first and follow the target only on true.
    bool Enter(uint32_t offset) { return offset < m_size && m_entered.insert(offset).second; }

    // The word as it lies before conversion; false when outside or already converted.
    bool ReadWord(uint64_t at, uint32_t& value) const
    {
        // Comparing against the space left, not at + 4, keeps a huge position from wrapping around
        // and passing the test.
        if (at > m_size || 4 > m_size - at)
            return false;
        for (uint64_t i = 0; i < 4; ++i)
            if (m_swapped[at + i])
                return false;
        value = YDBase::LoadLE<uint32_t>(m_data + at);
        return true;
    }

    // Swaps the whole value or nothing: if even one of its bytes was converted earlier, the rest
    // stays as it is, so no value ends up half turned by a second visit.
    void Swap(uint64_t at, uint32_t width)
    {
        if (at > m_size || width > m_size - at)
            return;
        for (uint64_t i = 0; i < width; ++i)
            if (m_swapped[at + i])
                return;
        for (uint64_t i = 0; i < width; ++i)
            m_swapped[at + i] = 1;
        YDBase::SwapBytesInPlace(m_data + at, width);
    }

    // Vectors and matrices are turned float by float; reversing all 16 bytes of a vector at once
    // would also reverse the order of its components.
    void SwapFloats(uint64_t at, uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i)
            Swap(at + 4 * i, 4);
    }

    // Converts the slot that holds a string's offset, then the string block. Pooled strings are
    // shared by several slots: each slot is swapped, but Enter lets only the first one convert the
    // text.
    void VisitString(uint64_t slot)
    {
        uint32_t offset = 0;
        if (!ReadWord(slot, offset))
            return;
        Swap(slot, 4);
        uint32_t count = 0;
        if (offset == GFF4::NoOffset || !Enter(offset) || !ReadWord(offset, count))
            return;
        // The stored count includes the terminator. The loop also stops at the end of the data, so
        // an oversized count cannot run past it. For a string at 40 the units lie at 44, 46, 48
        // and so on.
        for (uint64_t i = 0; i < count && offset + 4 + 2 * i + 2 <= m_size; ++i)
            Swap(offset + 4 + 2 * i, 2);
        Swap(offset, 4);
    }

    // A list block already entered: its count, then every element that needs converting.
    void VisitListBlock(uint32_t element, uint32_t list)
    {
        // The count has to be read before it is swapped; afterwards ReadWord refuses the word and
        // the number of elements would be lost.
        uint32_t count = 0;
        if (!ReadWord(list, count))
            return;
        Swap(list, 4);
        const uint64_t size = m_schema.GetFieldSize(element);
        // Single-byte elements have no byte order, so a long byte list costs no stack entries. A
        // size of 0 would push the same position count times.
        if (size == 0 || (GFF4::IsPlain(element) && size == 1))
            return;
        for (uint64_t i = 0; i < count; ++i)
        {
            // With 12-byte elements and the list at 40, the count fills 40 to 43 and the elements
            // start at 44, 56 and 68. An element that would cross the end of the data ends the
            // loop.
            const uint64_t at = list + 4 + i * size;
            if (at + size > m_size)
                break;
            Push(element, at);
        }
    }

    // Converts one value of type t at offset o. The order of the tests matters because flags
    // combine: a list of struct references carries the list, reference and struct flags at once.
    // The list is peeled off first, then the reference, and only a bare struct flag means that the
    // fields lie right here.
    void Visit(uint32_t t, uint64_t o)
    {
        if (GFF4::IsList(t))
        {
            uint32_t list = 0;
            if (!ReadWord(o, list))
                return;
            Swap(o, 4);
            // Dropping just the list flag leaves the element type with its other flags, so
            // elements that are references are later visited as references.
            if (list != GFF4::NoOffset && Enter(list))
                VisitListBlock(t & ~GFF4::ListFlag, list);
            return;
        }
        if (GFF4::IsReference(t))
        {
            uint32_t target = t & ~GFF4::ReferenceFlag;
            uint64_t offsetSlot = o;
            // A generic reference is eight bytes: its own type word, then the offset. The type
            // word must be read before its swap, since it decides how the target is walked.
            if (GFF4::IsGeneric(t))
            {
                if (!ReadWord(o, target))
                    return;
                Swap(o, 4);
                offsetSlot = o + 4;
            }
            if (GFF4::IsPlain(target) && GFF4::TypeIdOf(target) == GFF4::String)
            {
                VisitString(offsetSlot);
                return;
            }
            uint32_t offset = 0;
            if (!ReadWord(offsetSlot, offset))
                return;
            Swap(offsetSlot, 4);
            // A target that is itself a non-list reference or a generic is not followed; its slot
            // is converted and the walk ends there. Lists are let through whatever their elements
            // are.
            if (offset == GFF4::NoOffset || (!GFF4::IsList(target) && (GFF4::IsReference(target) || GFF4::IsGeneric(target))))
                return;
            if (!Enter(offset))
                return;
            if (GFF4::IsList(target))
                VisitListBlock(target & ~GFF4::ListFlag, offset);
            else
                Push(target, offset);
            return;
        }
        if (GFF4::IsStruct(t))
        {
            // Field offsets are relative to the struct, so embedded structs nest by addition. An
            // index without a definition is skipped.
            if (const GFF4StructDefinition* definition = m_schema.GetDefinition(GFF4::TypeIdOf(t)))
                for (const GFF4FieldEntry& field : definition->GetFields())
                    Push(field.typeAndFlags, o + field.offset);
            return;
        }
        switch (GFF4::TypeIdOf(t))
        {
        case GFF4::UInt8: case GFF4::Int8: case GFF4::Reserved: return;
        case GFF4::UInt16: case GFF4::Int16: Swap(o, 2); return;
        case GFF4::UInt64: case GFF4::Int64: case GFF4::Double: Swap(o, 8); return;
        case GFF4::Vector3: SwapFloats(o, 3); return;
        case GFF4::Vector4: case GFF4::Quaternion: case GFF4::Color: SwapFloats(o, 4); return;
        case GFF4::Matrix4x4: SwapFloats(o, 16); return;
        case GFF4::String: VisitString(o); return;
        case GFF4::TalkString:
        {
            uint32_t text = 0;
            // The text offset is read before anything is swapped. A text offset of 0 means no
            // text, and the word can stay untouched because zero is the same in both orders;
            // following it would treat the root's bytes as a string.
            const bool hasText = ReadWord(o + 4, text) && text != 0;
            Swap(o, 4);
            if (hasText)
                VisitString(o + 4);
            return;
        }
        default: Swap(o, 4); return;
        }
    }

    uint8_t* m_data;
    uint64_t m_size;
    const GFF4Schema& m_schema;
    std::vector<uint8_t> m_swapped;
    std::unordered_set<uint32_t> m_entered;
    std::vector<std::pair<uint32_t, uint64_t>> m_pending;
};
}

GFF4StructDef GFF4BuildCursor::GetStructDef() const
{
    return m_builder ? m_builder->GetStructDefAt(m_structIndex) : GFF4StructDef();
}

// Only a struct embedded in place has a cursor that can be derived by addition: for an instance at
// 64 and a field at 8 the result lies at 72, with the struct index taken from the field's type
// word. References and lists give an empty cursor.
GFF4BuildCursor GFF4BuildCursor::GetFieldCursor(const GFF4FieldRef& entry) const
{
    if (!m_builder || !entry || !GFF4::IsEmbeddedStruct(entry->typeAndFlags))
        return {};
    return GFF4BuildCursor(m_builder, GFF4::TypeIdOf(entry->typeAndFlags), m_offset + entry->offset);
}

uint8_t* GFF4BuildCursor::GetDataPointer() const
{
    if (!m_builder || m_offset >= m_builder->GetData().size())
        return nullptr;
    return m_builder->GetData().data() + m_offset;
}

// The gate for writes through a cursor. It checks that the value fits the field and that the slot
// lies inside the data, and it computes the address anew on each call because an allocation may
// have moved the buffer.
uint8_t* GFF4BuildCursor::SlotFor(const GFF4FieldRef& entry, uint64_t size) const
{
    if (!m_builder || !entry || size > m_builder->GetFieldSize(entry->typeAndFlags))
        return nullptr;
    const std::span<uint8_t> data = m_builder->GetData();
    const uint64_t at = uint64_t(m_offset) + entry->offset;
    if (at > data.size() || size > data.size() - at)
        return nullptr;
    return data.data() + at;
}

uint8_t* GFF4BuildCursor::GetFieldPointer(const GFF4FieldRef& entry) const
{
    return entry && m_builder ? SlotFor(entry, m_builder->GetFieldSize(entry->typeAndFlags)) : nullptr;
}

// The slot is checked for all floats together, so a failure writes none of them. Fewer floats than
// the slot holds are accepted: three floats take 12 bytes of a 16-byte slot and the last four keep
// their content.
bool GFF4BuildCursor::WriteFloats(const GFF4FieldRef& entry, const float* values, uint32_t count)
{
    uint8_t* slot = SlotFor(entry, uint64_t(4) * count);
    if (!slot)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        YDBase::StoreLE<float>(slot + 4 * i, values[i]);
    return true;
}

bool GFF4BuildCursor::SetOffsetField(const GFF4FieldRef& entry, uint32_t offset)
{
    if (!entry)
        return false;
    const uint32_t t = entry->typeAndFlags;
    // Three kinds of field are a bare four-byte offset: lists, non-generic references and plain
    // strings. A generic reference is refused because its first word is a type, which an offset
    // would overwrite.
    const bool offsetSlot = GFF4::IsList(t) || (GFF4::IsReference(t) && !GFF4::IsGeneric(t)) ||
                            (GFF4::IsPlain(t) && GFF4::TypeIdOf(t) == GFF4::String);
    return offsetSlot && WriteValue(entry, offset);
}

bool GFF4BuildCursor::SetGenericReference(const GFF4FieldRef& entry, uint32_t typeWord, uint32_t offset)
{
    uint8_t* slot = entry && entry->typeAndFlags == GFF4::GenericReference ? SlotFor(entry, 8) : nullptr;
    if (!slot)
        return false;
    YDBase::StoreLE<uint32_t>(slot, typeWord);
    YDBase::StoreLE<uint32_t>(slot + 4, offset);
    return true;
}

bool GFF4BuildCursor::SetTalkString(const GFF4FieldRef& entry, uint32_t stringId, uint32_t textOffset)
{
    const bool talk = entry && GFF4::IsPlain(entry->typeAndFlags) && GFF4::TypeIdOf(entry->typeAndFlags) == GFF4::TalkString;
    uint8_t* slot = talk ? SlotFor(entry, 8) : nullptr;
    if (!slot)
        return false;
    YDBase::StoreLE<uint32_t>(slot, stringId);
    YDBase::StoreLE<uint32_t>(slot + 4, textOffset);
    return true;
}

// A struct reference field stores no type of its own, so the target must have exactly the index
// the field declares. A generic reference accepts a struct of any index because the type is
// written beside the offset.
bool GFF4BuildCursor::LinkStruct(const GFF4FieldRef& entry, const GFF4BuildCursor& other)
{
    if (!entry)
        return false;
    const uint32_t t = entry->typeAndFlags;
    if (t == GFF4::GenericReference)
        return SetGenericReference(entry, GFF4::StructFlag | other.m_structIndex, other.m_offset);
    if (GFF4::IsReference(t) && GFF4::IsStruct(t) && !GFF4::IsList(t) && GFF4::TypeIdOf(t) == other.m_structIndex)
        return WriteValue(entry, other.m_offset);
    return false;
}

uint32_t GFF4BuildList::GetCount() const
{
    if (!builder)
        return 0;
    const std::span<uint8_t> data = builder->GetData();
    return YDBase::ByteReader(data.data(), data.size()).ReadAt<uint32_t>(offset, 0);
}

// Elements start after the four-byte count: in a list at 100 with 12-byte structs, element 2 lies
// at 100 + 4 + 24 = 128. The caller keeps i below GetCount. A list whose allocation returned
// NoOffset gives empty cursors, whose writes do nothing.
GFF4BuildCursor GFF4BuildList::GetElement(uint32_t i) const
{
    if (!builder || offset == GFF4::NoOffset)
        return {};
    const uint64_t size = builder->GetStructDefAt(elementType).GetStructSize();
    return GFF4BuildCursor(builder, elementType, static_cast<uint32_t>(offset + 4 + i * size));
}

GFF4DocumentForBuild::GFF4DocumentForBuild(uint32_t fileType, uint32_t fileTypeVersion)
{
    SetFileType(fileType, fileTypeVersion);
}

// An equal definition already present gives back its index, so repeated registration adds no table
// entries. The index shares a word with the type flags, hence the limit of TypeMask. The cycle
// test runs before the append, so a refused definition leaves the table unchanged.
int32_t GFF4DocumentForBuild::Register(GFF4StructDefinition& definition)
{
    for (size_t i = 0; i < m_definitions.size(); ++i)
        if (m_definitions[i] == definition)
            return static_cast<int32_t>(i);
    const uint32_t index = GetDefinitionCount();
    if (index > GFF4::TypeMask || WouldEmbedCycle(definition, index))
        return -1;
    m_definitions.push_back(definition);
    return static_cast<int32_t>(index);
}

int32_t GFF4DocumentForBuild::AddStructDefinition(const GFF4StructDefinition& definition)
{
    GFF4StructDefinition laidOut = definition;
    if (!LayOut(laidOut, false))
        return -1;
    return Register(laidOut);
}

int32_t GFF4DocumentForBuild::AddLaidOutStructDefinition(const GFF4StructDefinition& definition)
{
    GFF4StructDefinition sorted = definition;
    FinishDefinition(sorted);
    return Register(sorted);
}

int32_t GFF4DocumentForBuild::SetRootStructDefinition(const GFF4StructDefinition& definition)
{
    GFF4StructDefinition laidOut = definition;
    // Both checks work on the copy, before the document is touched; a refused root leaves the
    // definitions and the data as they were.
    if (!LayOut(laidOut, false) || WouldEmbedCycle(laidOut, 0))
        return -1;
    if (m_definitions.empty())
        m_definitions.push_back(laidOut);
    else
        m_definitions[0] = laidOut;
    // Offsets handed out earlier mean nothing once the data is emptied. The string pool has to go
    // with it, or a repeated text would return an offset from the old data.
    m_data.clear();
    m_output.clear();
    m_blocks.clear();
    m_strings.clear();
    // The root lies at offset 0 without a block table entry: an unrecorded offset reads as struct 0.
    Allocate(laidOut.GetStructSize(), GetStructAlignment(laidOut), 1, false, GFF4::StructFlag);
    m_blocks.clear();
    return 0;
}

// Appends one block and returns its offset: that of the count word if counted, else of the first
// element. For counted blocks the alignment applies to the elements, not to the count. With 20
// bytes in use and an alignment of 16, p1 is 0 and p2 is 8, so the count lies at 28 and the
// elements begin at 32.
uint32_t GFF4DocumentForBuild::Allocate(uint32_t elementSize, uint32_t alignment, uint32_t count, bool counted,
                                        uint32_t blockType)
{
    if (count == 0)
        return Fail;
    if (alignment == 0)
        alignment = 1;
    const uint64_t r = m_data.size();
    const uint64_t countBytes = counted ? 4 : 0;
    // p1 brings the count word to a multiple of four; p2 then moves count and elements together
    // until the elements are aligned.
    const uint64_t p1 = counted ? (4 - r % 4) % 4 : 0;
    if (counted && m_maxAlignment < 4)
        m_maxAlignment = 4;
    // Write places the data area at a multiple of the largest alignment seen here, so alignment
    // inside the buffer also holds within the file.
    if (m_maxAlignment < alignment)
        m_maxAlignment = alignment;
    const uint64_t p2 = (alignment - (r + countBytes + p1) % alignment) % alignment;
    const uint64_t total = p1 + p2 + countBytes + uint64_t(elementSize) * count;
    // Offsets are 32-bit in the file; a data area that outgrows them cannot be written.
    if (r + total >= GFF4::NoOffset)
        return Fail;
    // New bytes are 0xFF, so an offset slot that nobody fills reads as NoOffset. Numeric fields
    // get no useful default from this and need to be written. The resize may move the buffer.
    m_data.resize(static_cast<size_t>(r + total), 0xFF);
    const uint32_t offset = static_cast<uint32_t>(r + p1 + p2);
    if (counted)
        YDBase::StoreLE<uint32_t>(m_data.data() + offset, count);
    m_blocks[offset] = blockType;
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateStruct(uint32_t structIndex, const void* initialBytes)
{
    const GFF4StructDefinition* definition = GetDefinition(structIndex);
    if (!definition)
        return Fail;
    const uint32_t offset = Allocate(definition->GetStructSize(), GetStructAlignment(*definition), 1, false,
                                     GFF4::StructFlag | structIndex);
    // The initial bytes are copied as they are, so they must already be little-endian, follow the
    // registered layout and cover the full struct size. They must not point into GetData, because
    // the allocation above may have moved it.
    if (offset != Fail && initialBytes)
        std::memcpy(m_data.data() + offset, initialBytes, definition->GetStructSize());
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateStructList(uint32_t structIndex, uint32_t count, const void* initialBytes)
{
    const GFF4StructDefinition* definition = GetDefinition(structIndex);
    if (!definition)
        return Fail;
    const uint32_t offset = Allocate(definition->GetStructSize(), GetStructAlignment(*definition), count, true,
                                     GFF4::ListFlag | GFF4::StructFlag | structIndex);
    if (offset != Fail && initialBytes)
        std::memcpy(m_data.data() + offset + 4, initialBytes, size_t(definition->GetStructSize()) * count);
    return offset;
}

// Each element is a four-byte offset to a struct of the given index. Without `offsets` the
// elements keep the 0xFF fill and so read as NoOffset until they are set.
uint32_t GFF4DocumentForBuild::AllocateReferenceList(uint32_t structIndex, uint32_t count, const uint32_t* offsets)
{
    const uint32_t offset = Allocate(4, 4, count, true, GFF4::ListFlag | GFF4::StructFlag | GFF4::ReferenceFlag | structIndex);
    if (offset != Fail && offsets)
        for (uint32_t i = 0; i < count; ++i)
            YDBase::StoreLE<uint32_t>(m_data.data() + offset + 4 + 4 * i, offsets[i]);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateGenericList(uint32_t count, const uint32_t* pairs)
{
    const uint32_t offset = Allocate(8, 4, count, true, GFF4::GenericList);
    // The word count is doubled in 64 bits, so a large count cannot wrap around and end the loop
    // early.
    if (offset != Fail && pairs)
        for (uint64_t i = 0; i < 2 * uint64_t(count); ++i)
            YDBase::StoreLE<uint32_t>(m_data.data() + offset + 4 + 4 * i, pairs[i]);
    return offset;
}

namespace
{
template <class T>
void StoreValues(uint8_t* at, const T* values, uint32_t count)
{
    if (values)
        for (uint32_t i = 0; i < count; ++i)
            YDBase::StoreLE<T>(at + sizeof(T) * i, values[i]);
}

// A three-float element leaves its fourth float as padding.
void StoreVectors(uint8_t* at, const Math::Vector3f* values, uint32_t count)
{
    if (values)
        for (uint32_t i = 0; i < count; ++i)
        {
            YDBase::StoreLE<float>(at + 16 * i, values[i].x);
            YDBase::StoreLE<float>(at + 16 * i + 4, values[i].y);
            YDBase::StoreLE<float>(at + 16 * i + 8, values[i].z);
        }
}

void StoreVectors(uint8_t* at, const Math::Vector4f* values, uint32_t count)
{
    if (values)
        for (uint32_t i = 0; i < count; ++i)
        {
            YDBase::StoreLE<float>(at + 16 * i, values[i].x);
            YDBase::StoreLE<float>(at + 16 * i + 4, values[i].y);
            YDBase::StoreLE<float>(at + 16 * i + 8, values[i].z);
            YDBase::StoreLE<float>(at + 16 * i + 12, values[i].w);
        }
}
}

uint32_t GFF4DocumentForBuild::AllocateUInt8List(uint32_t count, const uint8_t* values)
{
    // Bytes need no alignment, but the count word still starts at a multiple of four. Five values
    // take 4 + 5 = 9 bytes, and the next block adds its own padding.
    const uint32_t offset = Allocate(1, 1, count, true, GFF4::ListFlag | GFF4::UInt8);
    if (offset != Fail)
        StoreValues(m_data.data() + offset + 4, values, count);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateUInt16List(uint32_t count, const uint16_t* values)
{
    const uint32_t offset = Allocate(2, 2, count, true, GFF4::ListFlag | GFF4::UInt16);
    if (offset != Fail)
        StoreValues(m_data.data() + offset + 4, values, count);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateUInt32List(uint32_t count, const uint32_t* values)
{
    const uint32_t offset = Allocate(4, 4, count, true, GFF4::ListFlag | GFF4::UInt32);
    if (offset != Fail)
        StoreValues(m_data.data() + offset + 4, values, count);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateInt32List(uint32_t count, const int32_t* values)
{
    const uint32_t offset = Allocate(4, 4, count, true, GFF4::ListFlag | GFF4::Int32);
    if (offset != Fail)
        StoreValues(m_data.data() + offset + 4, values, count);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateFloatList(uint32_t count, const float* values)
{
    const uint32_t offset = Allocate(4, 4, count, true, GFF4::ListFlag | GFF4::Float);
    if (offset != Fail)
        StoreValues(m_data.data() + offset + 4, values, count);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateVector3List(uint32_t count, const Math::Vector3f* values)
{
    // Each element takes 16 bytes though only 12 are written, so three vectors fill 4 + 48 bytes.
    // The fourth float keeps its 0xFF bytes.
    const uint32_t offset = Allocate(16, 16, count, true, GFF4::ListFlag | GFF4::Vector3);
    if (offset != Fail)
        StoreVectors(m_data.data() + offset + 4, values, count);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateVector4List(uint32_t count, const Math::Vector4f* values)
{
    const uint32_t offset = Allocate(16, 16, count, true, GFF4::ListFlag | GFF4::Vector4);
    if (offset != Fail)
        StoreVectors(m_data.data() + offset + 4, values, count);
    return offset;
}

uint32_t GFF4DocumentForBuild::AllocateStringList(uint32_t count, const YDBase::YDString* texts)
{
    // The list is allocated before its strings, so its offset is fixed while they are appended
    // behind it. An empty text stores NoOffset in its element.
    const uint32_t offset = Allocate(4, 4, count, true, GFF4::ListFlag | GFF4::String);
    if (offset == Fail || !texts)
        return offset;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each string allocation may move the buffer, so the element is addressed afresh.
        const uint32_t text = AllocateString(texts[i]);
        YDBase::StoreLE<uint32_t>(m_data.data() + offset + 4 + 4 * i, text);
    }
    return offset;
}

// Equal texts share one block, so changing its bytes through one field changes the text for every
// field that refers to it.
uint32_t GFF4DocumentForBuild::AllocateString(const YDBase::YDString& text)
{
    if (text.empty())
        return Fail;
    std::u16string key(text.data(), text.size());
    const auto pooled = m_strings.find(key);
    if (pooled != m_strings.end())
        return pooled->second;
    // The count includes the terminating zero: a text of three units is stored with a count of 4
    // and takes 4 + 8 = 12 bytes.
    const uint32_t offset = Allocate(2, 2, static_cast<uint32_t>(text.size() + 1), true, GFF4::String);
    if (offset == Fail)
        return Fail;
    uint8_t* units = m_data.data() + offset + 4;
    for (size_t i = 0; i < text.size(); ++i)
        YDBase::StoreLE<char16_t>(units + 2 * i, text[i]);
    YDBase::StoreLE<char16_t>(units + 2 * text.size(), 0);
    // Pooled only after the block exists, so a failed allocation leaves no entry behind.
    m_strings.emplace(std::move(key), offset);
    return offset;
}

uint32_t GFF4DocumentForBuild::GetBlockType(uint32_t offset) const
{
    const auto found = m_blocks.find(offset);
    return found == m_blocks.end() ? 0 : found->second;
}

// The struct index comes from the type recorded at allocation, so the offset must be the start of
// a block. For an embedded struct, GetFieldCursor is the way in.
GFF4BuildCursor GFF4DocumentForBuild::CursorAt(uint32_t offset)
{
    return GFF4BuildCursor(this, GFF4::TypeIdOf(GetBlockType(offset)), offset);
}

GFF4BuildList GFF4DocumentForBuild::ListAt(uint32_t offset)
{
    return GFF4BuildList{this, offset, GFF4::TypeIdOf(GetBlockType(offset))};
}

bool GFF4DocumentForBuild::WriteStringByLabel(GFF4BuildCursor& cursor, uint32_t label, const YDBase::YDString& text)
{
    // The text is pooled even if the field turns out to be missing or of another type; the call
    // then returns false and the block stays in the data.
    return cursor.SetOffsetField(cursor.FindField(label), AllocateString(text));
}

std::span<const uint8_t> GFF4DocumentForBuild::Write(uint32_t platform)
{
    uint64_t tables = GFF4::HeaderSize + uint64_t(GFF4::DefinitionSize) * m_definitions.size();
    for (const GFF4StructDefinition& definition : m_definitions)
        tables += uint64_t(GFF4::FieldEntrySize) * definition.GetFieldCount();
    // Rounds up to the next multiple of the alignment: tables of 92 bytes with an alignment of 16
    // give (92 + 15) / 16 * 16 = 96.
    const uint64_t dataOffset = (tables + m_maxAlignment - 1) / m_maxAlignment * m_maxAlignment;
    m_platform = platform;
    m_structCount = GetDefinitionCount();
    m_dataOffset = static_cast<uint32_t>(dataOffset);

    WriteSchema(m_output);
    // The gap between the tables and the aligned data start is filled with 0xFF. Only this copy is
    // converted later; m_data stays little-endian, so cursors keep working after Write.
    m_output.resize(static_cast<size_t>(dataOffset + m_data.size()), 0xFF);
    if (!m_data.empty())
        std::memcpy(m_output.data() + dataOffset, m_data.data(), m_data.size());

    const bool hostBig = std::endian::native == std::endian::big;
    const bool known = platform == GFF4::PlatformPC || GFF4::IsBigEndianPlatform(platform);
    // On a little-endian host a PC file goes out as built and a big-endian platform gets the
    // conversion. An unknown tag is left as built.
    if (known && GFF4::IsBigEndianPlatform(platform) != hostBig)
        ConvertByteOrder(m_output.data(), m_output.size());
    return m_output;
}

void GFF4DocumentForBuild::ConvertByteOrder(uint8_t* file, uint64_t size)
{
    // The data offset is taken from the member, not from the file, whose header word is swapped
    // below. The walk likewise uses the definitions in memory, so converting the tables does not
    // disturb it.
    const uint64_t dataOffset = m_dataOffset;
    ByteOrderConverter(file + dataOffset, size - dataOffset, *this).Run();
    // Counts and offsets of the tables; four-character codes keep their byte sequence.
    YDBase::SwapBytesInPlace(file + GFF4::HeaderStructCount, 4);
    YDBase::SwapBytesInPlace(file + GFF4::HeaderDataOffset, 4);
    // The field entries of all definitions lie in one run behind the definition table, so `entry`
    // carries on from one definition to the next and is not reset.
    uint64_t entry = GFF4::HeaderSize + uint64_t(GFF4::DefinitionSize) * m_definitions.size();
    for (size_t d = 0; d < m_definitions.size(); ++d)
    {
        uint8_t* definition = file + GFF4::HeaderSize + GFF4::DefinitionSize * d;
        // Word 0 of a definition is its four-character code and is left out; in a field entry all
        // three words are numbers and are swapped.
        for (uint32_t word = 1; word < 4; ++word)
            YDBase::SwapBytesInPlace(definition + 4 * word, 4);
        for (uint32_t f = 0; f < m_definitions[d].GetFieldCount(); ++f, entry += GFF4::FieldEntrySize)
            for (uint32_t word = 0; word < 3; ++word)
                YDBase::SwapBytesInPlace(file + entry + 4 * word, 4);
    }
}
