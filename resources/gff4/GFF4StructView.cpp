/*
 * Reads structs, fields, strings and lists of a GFF V4.0 file in place, without building a
 * document. A view pairs an address in the buffer with the definition of its struct index; a label
 * is looked up in that definition, and the entry found gives the offset inside the instance. Words
 * stored in fields are offsets from the data start named in the header, so following one means
 * adding that start and checking the sum with PointerInside or a reader. Lists and unresolved
 * references carry the buffer, its length and the optional label index along, so views made from
 * them can use the same index. Bad positions give empty views, empty lists or the caller's
 * fallback.
 */
#include "resources/gff4/GFF4StructView.h"

#include "resources/gff4/GFF4Schema.h"

namespace
{
// The pointer `offset` bytes into the buffer when at least `count` bytes lie there, else null.
const uint8_t* PointerInside(const uint8_t* buffer, size_t length, uint64_t offset, uint64_t count)
{
    // Comparing offset before subtracting keeps the right side from wrapping. Callers pass a count
    // of 1 to demand a real byte, and 0 where the end of the buffer is acceptable.
    if (!buffer || offset > length || count > length - offset)
        return nullptr;
    return buffer + offset;
}

uint64_t DataStartOffset(const uint8_t* buffer, size_t length)
{
    // The result is 64 bits wide so that callers can add a 32-bit offset to it without wrapping.
    return YDBase::ByteReader(buffer, length).ReadAt<uint32_t>(GFF4::HeaderDataOffset, GFF4::NoOffset);
}
}

GFF4StructView::GFF4StructView(const uint8_t* buffer, size_t length, uint32_t index, const uint8_t* address)
    : GFF4StructView(buffer, length, index, address, GFF4StructDef::LocateDefinition(buffer, length, index), nullptr)
{
}

GFF4StructView::GFF4StructView(const uint8_t* buffer, size_t length, uint32_t index, const uint8_t* address,
                               const uint8_t* definition, const GFF4LabelIndex* labels)
    : m_index(index)
{
    // An address outside the buffer leaves only the index set, so an empty view still tells which
    // struct type was asked for.
    if (!buffer || !address || address < buffer || static_cast<uint64_t>(address - buffer) >= length)
        return;
    m_buffer = buffer;
    m_length = length;
    m_address = address;
    m_definition = definition;
    // A view without a definition keeps its address but finds no fields.
    if (definition)
    {
        // The search never reaches an index of 2^32 - 1, so the clamp leaves every result alone.
        const uint64_t inside = GFF4StructDef::EntriesInside(length, YDBase::LoadLE<uint32_t>(definition + 8));
        m_tableEntriesInside = inside > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(inside);
        // Only a view with a definition carries a table: one without has no field to find nor
        // any view to hand the index on to.
        if (labels)
            m_labels = labels->TableOf(index);
    }
}

GFF4StructView GFF4StructView::Make(const uint8_t* buffer, size_t length, uint32_t index, const uint8_t* address,
                                    const GFF4LabelIndex* labels)
{
    return GFF4StructView(buffer, length, index, address, GFF4StructDef::LocateDefinition(buffer, length, index), labels);
}

bool GFF4StructView::IsReadableFile(const uint8_t* buffer, size_t length)
{
    const YDBase::ByteReader reader(buffer, length);
    if (length < GFF4::HeaderSize)
        return false;
    // Big-endian files are refused because the loads here are little-endian.
    return reader.ReadAt<uint32_t>(GFF4::HeaderMagic, 0) == GFF4::Magic &&
           reader.ReadAt<uint32_t>(GFF4::HeaderVersion, 0) == GFF4::Version &&
           !GFF4::IsBigEndianPlatform(reader.ReadAt<uint32_t>(GFF4::HeaderPlatform, 0));
}

bool GFF4StructView::HasSoundDefinitions(const uint8_t* buffer, size_t length)
{
    // The schema is a temporary, built only to learn whether the definitions load, so this costs
    // far more than the header test before it.
    return IsReadableFile(buffer, length) && GFF4Schema().LoadSchema(buffer, length);
}

bool GFF4StructView::IsRootCut(const uint8_t* buffer, size_t length)
{
    if (!IsReadableFile(buffer, length))
        return false;
    const GFF4StructView root = GetRootStruct(buffer, length);
    // In a readable file, an empty root means that no byte lies at the data start, which counts as
    // cut.
    if (root.IsEmpty())
        return true;
    const GFF4StructDef definition = root.GetStructDef();
    // Without a definition the size is unknown and the answer is false. Otherwise a root at byte
    // 100 with size 24 ends at 124, so it is cut in a file of 120 bytes.
    return !definition.IsEmpty() &&
           static_cast<uint64_t>(root.GetAddress() - buffer) + definition.GetStructSize() > length;
}

bool GFF4StructView::IsListPastEnd(uint32_t label) const
{
    // An empty list can mean an undeclared label, a field that is no list, a stored NoOffset or an
    // offset leading outside the bytes. The tests below leave only the last.
    if (IsEmpty() || !GetListByLabel(label).IsEmpty())
        return false;
    const GFF4FieldRef field = GetStructDef().FindField(label);
    return field && GFF4::IsList(field->typeAndFlags) && ReadFieldWord(field) != GFF4::NoOffset;
}

GFF4StructView GFF4StructView::GetRootStruct(const uint8_t* buffer, size_t length)
{
    return RootOf(buffer, length, nullptr);
}

GFF4StructView GFF4StructView::RootOf(const uint8_t* buffer, size_t length, const GFF4LabelIndex* labels)
{
    // The length test must come first, because the platform word is loaded without a check of its
    // own.
    if (!buffer || length < GFF4::HeaderSize ||
        GFF4::IsBigEndianPlatform(YDBase::LoadLE<uint32_t>(buffer + GFF4::HeaderPlatform)))
        return GFF4StructView(nullptr, 0, 0, nullptr);
    const uint64_t data = DataStartOffset(buffer, length);
    // The root is always struct index 0, placed at the very start of the data.
    return Make(buffer, length, 0, PointerInside(buffer, length, data, 1), labels);
}

GFF4StructView GFF4StructView::ResolveOffset(const GFF4UnresolvedReference& reference)
{
    const uint32_t index = GFF4::TypeIdOf(reference.typeAndFlags);
    if (reference.offset == GFF4::NoOffset || !reference.buffer)
        return GFF4StructView(nullptr, 0, index, nullptr);
    // Reference offsets count from the data start: with data at 200, an offset of 48 leads to byte
    // 248.
    const uint64_t at = DataStartOffset(reference.buffer, reference.length) + reference.offset;
    return Make(reference.buffer, reference.length, index, PointerInside(reference.buffer, reference.length, at, 1),
                reference.labels);
}

// Needs a view that has a definition, since m_definition is read without a test. The returned
// pointer is to the caller's `found`, so it lasts only as long as that variable.
const GFF4FieldEntry* GFF4StructView::SearchFieldTable(uint32_t label, GFF4FieldEntry& found) const
{
    const uint8_t* entry = GFF4StructDef::SearchTable(m_buffer + YDBase::LoadLE<uint32_t>(m_definition + 8),
                                                      YDBase::LoadLE<uint32_t>(m_definition + 4), m_tableEntriesInside,
                                                      label);
    if (!entry)
        return nullptr;
    found = GFF4StructDef::ReadEntry(entry);
    return &found;
}

GFF4StructDef GFF4StructView::GetStructDef() const
{
    if (!m_definition)
        return {};
    return GFF4StructDef(m_buffer, m_length, m_definition, m_buffer + YDBase::LoadLE<uint32_t>(m_definition + 8));
}

const uint8_t* GFF4StructView::GetDataStart() const
{
    if (!m_buffer)
        return nullptr;
    // A count of 0 accepts a data start at the end of the buffer, so null means there is no buffer
    // or the start lies beyond it.
    return PointerInside(m_buffer, m_length, DataStartOffset(m_buffer, m_length), 0);
}

uint32_t GFF4StructView::FieldTypeOf(const GFF4FieldEntry* entry) const
{
    if (!entry)
        return 0;
    // A single generic reference keeps its target's type in the instance, in the first of its two
    // words; the declared type says only that it is generic. A generic list has no such word, so
    // its declared type stands.
    if (GFF4::IsGeneric(entry->typeAndFlags) && GFF4::IsReference(entry->typeAndFlags) &&
        !GFF4::IsList(entry->typeAndFlags))
        return ReadValue<uint32_t>(entry->offset, GFF4::NoOffset);
    return entry->typeAndFlags;
}

uint32_t GFF4StructView::FieldWordOf(const GFF4FieldEntry* entry) const
{
    if (!entry)
        return GFF4::NoOffset;
    uint64_t at = entry->offset;
    // The offset of a single generic reference follows its type word: for a field at 16 the type
    // is at 16 and the offset at 20.
    if (GFF4::IsGeneric(entry->typeAndFlags) && GFF4::IsReference(entry->typeAndFlags) &&
        !GFF4::IsList(entry->typeAndFlags))
        at += 4;
    return ReadValue<uint32_t>(at, GFF4::NoOffset);
}

GFF4StructView GFF4StructView::FieldViewOf(const GFF4FieldEntry* entry) const
{
    if (!entry || !m_address)
        return GFF4StructView(nullptr, 0, entry ? GFF4::TypeIdOf(entry->typeAndFlags) : 0, nullptr);
    // The field's bytes lie inside this instance, so the view starts at the instance address plus
    // the entry's offset and no stored word is followed.
    return Make(m_buffer, m_length, GFF4::TypeIdOf(entry->typeAndFlags),
                PointerInside(m_buffer, m_length, AddressOffset() + entry->offset, 1), LabelIndex());
}

GFF4ListView GFF4StructView::StructFieldOf(const GFF4FieldEntry* entry) const
{
    const uint32_t offset = FieldWordOf(entry);
    if (!entry || offset == GFF4::NoOffset)
        return GFF4ListView(nullptr, nullptr, 0, 0xFFFFFFFFu);
    const uint8_t* data = GetDataStart();
    if (!data)
        return GFF4ListView(nullptr, nullptr, 0, 0xFFFFFFFFu);
    const uint64_t at = static_cast<uint64_t>(data - m_buffer) + offset;
    // Clearing the list flag turns the field's type into the type of one element, so a list of
    // struct references has struct references as elements. A field that is a single reference gets
    // the same treatment, with the list standing at its target.
    GFF4ListView list(PointerInside(m_buffer, m_length, at, 1), m_buffer, m_length, FieldTypeOf(entry) & ~GFF4::ListFlag);
    list.m_labels = LabelIndex();
    return list;
}

GFF4ListView GFF4StructView::GetStructField(const GFF4FieldRef& entry) const
{
    return StructFieldOf(Ptr(entry));
}

GFF4ListView GFF4StructView::GetStructFieldByLabel(uint32_t label) const
{
    GFF4FieldEntry found;
    return StructFieldOf(Locate(label, found));
}

GFF4ListView GFF4StructView::GetListByLabel(uint32_t label) const
{
    GFF4FieldEntry found;
    const GFF4ListView list = StructFieldOf(Locate(label, found));
    // A list that failed to resolve may still carry an element type; a default one is returned in
    // its place.
    return list.IsEmpty() ? GFF4ListView() : list;
}

bool GFF4StructView::ReadFloats(uint64_t offsetInInstance, float* out, size_t count) const
{
    // The whole range is checked before the first load, so on failure `out` is left untouched.
    if (!m_address || !Reader().Contains(AddressOffset() + offsetInInstance, 4 * count))
        return false;
    const uint8_t* p = m_address + offsetInInstance;
    for (size_t i = 0; i < count; ++i)
        out[i] = YDBase::LoadLE<float>(p + 4 * i);
    return true;
}

Math::Vector3f GFF4StructView::Vector3Of(const GFF4FieldEntry* entry, const Math::Vector3f& fallback) const
{
    float v[3];
    return entry && ReadFloats(entry->offset, v, 3) ? Math::Vector3f(v[0], v[1], v[2]) : fallback;
}

Math::Vector4f GFF4StructView::Vector4Of(const GFF4FieldEntry* entry, const Math::Vector4f& fallback) const
{
    Math::Vector4f v;
    float* out = &v.x;
    return entry && ReadFloats(entry->offset, out, 4) ? v : fallback;
}

Math::Matrix4x4f GFF4StructView::Matrix4x4Of(const GFF4FieldEntry* entry, const Math::Matrix4x4f& fallback) const
{
    Math::Matrix4x4f m;
    return entry && ReadFloats(entry->offset, m.m, 16) ? m : fallback;
}

TlkString GFF4StructView::TalkStringOf(const GFF4FieldEntry* entry, const TlkString& fallback) const
{
    uint32_t id = 0;
    // Only an undeclared field or an unreadable id gives the fallback. Trouble with the text still
    // returns the id, just without a literal.
    if (!entry || !m_address || !Reader().TryReadAt(AddressOffset() + entry->offset, id))
        return fallback;
    TlkString result(id);
    // The literal's offset: 0 is how the editable document writes "no text", -1 how others do;
    // a readable string block holds a literal, even one of no characters.
    const uint32_t textOffset = ReadValue<uint32_t>(uint64_t(entry->offset) + 4, GFF4::NoOffset);
    const uint8_t* data = GetDataStart();
    // Four readable bytes, the character count, are enough to make a literal; GetStringChars
    // shortens text that runs past the end.
    if (textOffset != 0 && textOffset != GFF4::NoOffset && data &&
        Reader().Contains(static_cast<uint64_t>(data - m_buffer) + textOffset, 4))
        result.SetText(GetStringChars(textOffset));
    return result;
}

YDBase::YDString GFF4StructView::StringFieldOf(const GFF4FieldEntry* entry, const YDBase::YDString& fallback) const
{
    if (!entry)
        return fallback;
    // A plain talk string holds an id in its first word, which must not be followed as a text
    // offset. Its literal comes from the second word by way of TalkStringOf, and an id without a
    // literal gives an empty text rather than the fallback.
    if (GFF4::IsPlain(entry->typeAndFlags) && GFF4::TypeIdOf(entry->typeAndFlags) == GFF4::TalkString)
    {
        const TlkString talk = TalkStringOf(entry, TlkString());
        return talk.IsLiteral() ? talk.GetText() : YDBase::YDString();
    }
    return GetStringChars(FieldWordOf(entry));
}

int32_t GFF4StructView::ReadInt32At(uint32_t dataOffset, int32_t fallback) const
{
    const uint8_t* data = GetDataStart();
    if (!data)
        return fallback;
    return Reader().ReadAt<int32_t>(static_cast<uint64_t>(data - m_buffer) + dataOffset, fallback);
}

bool GFF4StructView::IsStringCutAt(uint32_t dataOffset) const
{
    // NoOffset means there is no string, hence nothing that could be cut.
    if (dataOffset == GFF4::NoOffset)
        return false;
    const uint8_t* data = GetDataStart();
    if (!data)
        return true;
    const uint64_t at = static_cast<uint64_t>(data - m_buffer) + dataOffset;
    uint32_t count = 0;
    if (!Reader().TryReadAt(at, count))
        return true;
    // The count is widened before doubling so that a huge one cannot wrap. A count of 10 at byte
    // 100 needs the bytes up to 124.
    return at + 4 + 2 * static_cast<uint64_t>(count) > m_length;
}

YDBase::YDString GFF4StructView::GetStringChars(uint32_t dataOffset) const
{
    const uint8_t* data = GetDataStart();
    if (dataOffset == GFF4::NoOffset || !data)
        return {};
    const YDBase::ByteReader reader = Reader();
    const uint64_t at = static_cast<uint64_t>(data - m_buffer) + dataOffset;
    uint32_t count = 0;
    if (!reader.TryReadAt(at, count))
        return {};
    // The successful read of the count proves that at + 4 is within the length, so this cannot
    // wrap. Clamping to what is available also bounds the reserve below by the file's size instead
    // of by the stored count.
    const uint64_t available = (m_length - (at + 4)) / 2;
    const uint64_t units = count < available ? count : available;
    YDBase::YDString text;
    text.reserve(static_cast<size_t>(units));
    const uint8_t* p = m_buffer + at + 4;
    for (uint64_t i = 0; i < units; ++i)
    {
        const char16_t c = YDBase::LoadLE<char16_t>(p + 2 * i);
        // Text ends at the first zero unit even when the count goes further, so a terminator
        // included in the count never reaches the result.
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::pair<const uint8_t*, uint32_t> GFF4StructView::GetValueByLabel(uint32_t label) const
{
    GFF4FieldEntry found;
    const GFF4FieldEntry* entry = Locate(label, found);
    if (!entry)
        return {nullptr, GFF4::NoOffset};
    // The two parts are not added together: the caller gets the data start, which may be null, and
    // the field's word, which may be NoOffset.
    return {GetDataStart(), FieldWordOf(entry)};
}

GFF4ListView::GFF4ListView(const uint8_t* address, const uint8_t* buffer, size_t length, uint32_t elementType)
    : m_elementType(elementType)
{
    if (!buffer || !address || address < buffer || static_cast<uint64_t>(address - buffer) >= length)
        return;
    m_address = address;
    m_buffer = buffer;
    m_length = length;
    // The definition is located once per list, so GetElement need not look it up again for each
    // element.
    m_elementDefinition = GFF4StructDef::LocateDefinition(buffer, length, GFF4::TypeIdOf(elementType));
}

uint32_t GFF4ListView::GetElementSize() const
{
    const uint32_t t = m_elementType;
    // The order of tests matters, since flags override the type id: an element that is itself a
    // list or a plain reference is one offset word, and a generic reference is a type and an
    // offset.
    if (GFF4::IsList(t))
        return 4;
    if (GFF4::IsReference(t))
        return GFF4::IsGeneric(t) ? 8 : 4;
    if (GFF4::IsStruct(t))
        return GetElementDef().GetStructSize();
    return GFF4::TypeSize(GFF4::TypeIdOf(t));
}

GFF4StructDef GFF4ListView::GetElementDef() const
{
    if (!m_elementDefinition)
        return {};
    return GFF4StructDef(m_buffer, m_length, m_elementDefinition,
                         m_buffer + YDBase::LoadLE<uint32_t>(m_elementDefinition + 8));
}

uint32_t GFF4ListView::GetCount() const
{
    if (!m_address)
        return 0;
    const uint64_t at = static_cast<uint64_t>(m_address - m_buffer);
    uint32_t count = 0;
    if (!YDBase::ByteReader(m_buffer, m_length).TryReadAt(at, count))
        return 0;
    const uint32_t size = GetElementSize();
    // An unknown element type or an empty struct has size 0; returning here also avoids dividing
    // by it.
    if (size == 0)
        return 0;
    // Only whole elements count: a stored count of 10 with 50 bytes after the count word and
    // elements of 8 bytes gives 6.
    const uint64_t fit = (m_length - (at + 4)) / size;
    return count < fit ? count : static_cast<uint32_t>(fit);
}

uint64_t GFF4ListView::ElementOffset(uint32_t i, uint32_t elementSize) const
{
    // The 4 skips the count word, so element 3 of an 8-byte type starts 28 bytes after the list's
    // address. The index is widened first to keep the product from wrapping.
    return static_cast<uint64_t>(m_address - m_buffer) + 4 + uint64_t(i) * elementSize;
}

GFF4StructView GFF4ListView::GetElement(uint32_t i) const
{
    const uint32_t index = GFF4::TypeIdOf(m_elementType);
    if (!m_address)
        return GFF4StructView(nullptr, 0, index, nullptr);
    // The size is read straight from the definition. The index is not compared with the count, so
    // the caller bounds it with GetCount; only the element's first byte is checked here.
    const uint32_t size = m_elementDefinition ? YDBase::LoadLE<uint32_t>(m_elementDefinition + 12) : 0;
    // Made in place: a view built, amended and then copied out costs a stalled copy per element.
    return GFF4StructView(m_buffer, m_length, index, PointerInside(m_buffer, m_length, ElementOffset(i, size), 1),
                          m_elementDefinition, m_labels);
}

GFF4UnresolvedReference GFF4ListView::GetReferenceAt(uint32_t i) const
{
    GFF4UnresolvedReference reference{m_buffer, m_length, GFF4::NoOffset, m_elementType, m_labels};
    // Elements are single offset words, and the target's type is the list's element type. Nothing
    // is followed yet; ResolveOffset does that, and a word outside the bytes becomes NoOffset,
    // which resolves to an empty view.
    if (m_address)
        reference.offset = YDBase::ByteReader(m_buffer, m_length).ReadAt<uint32_t>(ElementOffset(i, 4), GFF4::NoOffset);
    return reference;
}

GFF4UnresolvedReference GFF4ListView::GetGenericReferenceAt(uint32_t i) const
{
    GFF4UnresolvedReference reference{m_buffer, m_length, GFF4::NoOffset, 0, m_labels};
    if (!m_address)
        return reference;
    const YDBase::ByteReader reader(m_buffer, m_length);
    const uint64_t at = ElementOffset(i, 8);
    // Both words must be readable before either is taken, so a type never comes back with an
    // offset that was cut off.
    if (!reader.Contains(at, 8))
        return reference;
    reference.typeAndFlags = reader.ReadAt<uint32_t>(at, 0);
    reference.offset = reader.ReadAt<uint32_t>(at + 4, GFF4::NoOffset);
    return reference;
}

GFF4StructView GFF4ListView::GetValueView(uint32_t i) const
{
    const uint32_t index = GFF4::TypeIdOf(m_elementType);
    if (!m_address)
        return GFF4StructView(nullptr, 0, index, nullptr);
    // Unlike GetElement, this steps by GetElementSize, so it also lands on the right slot in lists
    // of plain values or references. The view stands on the slot itself and does not follow a
    // reference.
    return GFF4StructView::Make(m_buffer, m_length, index,
                                PointerInside(m_buffer, m_length, ElementOffset(i, GetElementSize()), 1), m_labels);
}
