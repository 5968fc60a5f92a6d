/*
 * Reads and edits the structs, lists and generic references stored in a document's blocks. A view
 * is only a position: a block, an offset in it and a struct index or element type, so copies of a
 * view work on the same bytes. A label is looked up in the document's definition, and the field's
 * offset added to the view's gives the slot. Inline structs stay in the same block, while strings,
 * lists and referenced structs are child blocks attached to the slot. A failed lookup gives an
 * empty view, which answers with fallbacks, false or further empty views, so lookups can be
 * chained without checks in between.
 */
#include "resources/gff4/GFF4Struct.h"

#include "base/log/Log.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"

#include <vector>

namespace
{
// Gives an empty text for a missing block and for a block that is not a plain string, so callers
// can pass on whatever the slot holds.
YDBase::YDString TextOfStringBlock(const GFF4Block* block)
{
    YDBase::YDString text;
    if (!block || !GFF4::IsPlain(block->GetTypeAndFlags()) || GFF4::TypeIdOf(block->GetTypeAndFlags()) != GFF4::String)
        return text;
    const uint64_t count = block->GetCount();
    // The data is a 4-byte count followed by 2-byte units, and the count is held to what the block
    // has room for: a block of 10 bytes that claims 9 units yields (10 - 4) / 2 = 3.
    const uint64_t available = block->GetSize() < 4 ? 0 : (block->GetSize() - 4) / 2;
    const uint64_t units = count < available ? count : available;
    for (uint64_t i = 0; i < units; ++i)
    {
        const char16_t c = YDBase::LoadLE<char16_t>(block->GetData() + 4 + 2 * i);
        // The stored terminator is part of the count but not of the text.
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// For "ab" the units take 6 bytes and the count is 3. The result may be null, which the setters
// test before they touch the old text.
std::unique_ptr<GFF4Block> MakeStringBlock(GFF4Document* document, const YDBase::YDString& text)
{
    // The terminating zero unit is stored and counted.
    std::vector<uint8_t> units(2 * (text.size() + 1));
    for (size_t i = 0; i < text.size(); ++i)
        YDBase::StoreLE<char16_t>(units.data() + 2 * i, text[i]);
    YDBase::StoreLE<char16_t>(units.data() + 2 * text.size(), 0);
    return document->CreateBlock(GFF4::String, static_cast<uint32_t>(text.size() + 1), units.data(), units.size());
}
}

// Null for an empty view. FindField passes that on, so a method that has found an entry may use
// m_block without testing it.
const GFF4StructDefinition* GFF4Struct::Definition() const
{
    return m_block ? m_block->GetDocument()->GetDefinition(m_structIndex) : nullptr;
}

uint32_t GFF4Struct::GetStructType() const
{
    const GFF4StructDefinition* definition = Definition();
    return definition ? definition->GetStructType() : 0xFFFFFFFFu;
}

const GFF4FieldEntry* GFF4Struct::FindField(uint32_t label) const
{
    const GFF4StructDefinition* definition = Definition();
    return definition ? definition->FindField(label) : nullptr;
}

// A field the struct does not declare counts as unset. Otherwise the whole slot is asked about,
// which for an inline struct means all its bytes.
bool GFF4Struct::IsFieldUnset(uint32_t label) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry)
        return true;
    const uint32_t size = m_block->GetDocument()->GetFieldSize(entry->typeAndFlags);
    return m_block->IsRangeUnset(uint64_t(m_offset) + entry->offset, size);
}

// Inline structs only; a reference gives an empty view here and is followed by GetOrCreateStruct.
// The offsets add up: a field at 8 in a struct at 4 starts at 12 of the same block.
GFF4Struct GFF4Struct::GetStruct(uint32_t label) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry || !GFF4::IsEmbeddedStruct(entry->typeAndFlags))
        return {};
    return GFF4Struct(m_block, m_offset + entry->offset, GFF4::TypeIdOf(entry->typeAndFlags));
}

// Covers lists of structs and of struct references. The list flag is taken off to leave the type
// of one element, and GFF4List puts it back when it makes a block. The view is returned even when
// no list is stored yet, so that Resize or Append can create one.
GFF4List GFF4Struct::GetList(uint32_t label) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry || !GFF4::IsList(entry->typeAndFlags) || !GFF4::IsStruct(entry->typeAndFlags))
        return {};
    return GFF4List(m_block, m_offset + entry->offset, entry->typeAndFlags & ~GFF4::ListFlag);
}

// An inline struct exists with its parent, so `create` matters only for references. The method is
// const because the view does not change, though the block may gain a child.
GFF4Struct GFF4Struct::GetOrCreateStruct(uint32_t label, bool create) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry || GFF4::IsList(entry->typeAndFlags) || !GFF4::IsStruct(entry->typeAndFlags))
        return {};
    if (!GFF4::IsReference(entry->typeAndFlags))
        return GetStruct(label);
    const uint32_t slot = m_offset + entry->offset;
    const uint32_t index = GFF4::TypeIdOf(entry->typeAndFlags);
    if (GFF4Block* target = m_block->GetChildBlock(slot))
        return GFF4Struct(target, 0, index);
    // A reference may be declared to a struct that is not registered yet; nothing can be created
    // for it until it is.
    GFF4Document* document = m_block->GetDocument();
    if (!create || !document || index >= document->GetDefinitionCount())
        return {};
    std::unique_ptr<GFF4Block> target = document->CreateBlock(GFF4::StructFlag | index, 0);
    if (!target)
        return {};
    // The plain pointer is taken before ownership passes to the parent block, since `target`
    // cannot be relied on after the move.
    GFF4Block* created = target.get();
    m_block->SetChildBlock(slot, std::move(target));
    return GFF4Struct(created, 0, index);
}

// Returns false both for a field that is not a single reference and for a reference that has no
// target, so true means that a child was removed.
bool GFF4Struct::ReleaseReferencedStruct(uint32_t label) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry || GFF4::IsList(entry->typeAndFlags) || !GFF4::IsReference(entry->typeAndFlags))
        return false;
    const uint32_t slot = m_offset + entry->offset;
    if (!m_block->GetChildBlock(slot))
        return false;
    m_block->RemoveChildBlock(slot);
    return true;
}

// The type is compared as a whole, so a list of generic references does not pass; GetGenericList
// serves those.
GFF4GenericSlot GFF4Struct::GetGenericSlot(uint32_t label) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry || entry->typeAndFlags != GFF4::GenericReference)
        return {};
    return GFF4GenericSlot(m_block, m_offset + entry->offset);
}

GFF4List GFF4Struct::GetGenericList(uint32_t label) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry || entry->typeAndFlags != GFF4::GenericList)
        return {};
    return GFF4List(m_block, m_offset + entry->offset, GFF4::GenericReference);
}

// The common gate of the typed accessors: the label must exist, its type must be exactly `typeId`
// with no conversion between sizes or signs, and the slot must lie inside the block. The result
// points into the block's own bytes.
uint8_t* GFF4Struct::PlainSlot(uint32_t label, uint32_t typeId, const GFF4FieldEntry** found) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry || !GFF4::IsPlain(entry->typeAndFlags) || GFF4::TypeIdOf(entry->typeAndFlags) != typeId)
        return nullptr;
    // Added in 64 bits so that a large offset cannot wrap and pass the range test.
    const uint64_t at = uint64_t(m_offset) + entry->offset;
    if (!m_block->Contains(at, GFF4::TypeSize(typeId)))
        return nullptr;
    if (found)
        *found = entry;
    return m_block->GetData() + at;
}

// T and `typeId` have to describe the same width, because PlainSlot checks room for `typeId` and
// the store writes a T. The setters below pair them.
template <class T>
bool GFF4Struct::SetPlain(uint32_t label, uint32_t typeId, T value)
{
    uint8_t* slot = PlainSlot(label, typeId);
    if (!slot)
        return false;
    YDBase::StoreLE<T>(slot, value);
    return true;
}

template <class T>
T GFF4Struct::GetPlain(uint32_t label, uint32_t typeId, T fallback) const
{
    const uint8_t* slot = PlainSlot(label, typeId);
    return slot ? YDBase::LoadLE<T>(slot) : fallback;
}

// `count` may not exceed the floats the type holds, since only the size of the type is checked.
bool GFF4Struct::SetFloats(uint32_t label, uint32_t typeId, const float* values, size_t count)
{
    uint8_t* slot = PlainSlot(label, typeId);
    if (!slot)
        return false;
    for (size_t i = 0; i < count; ++i)
        YDBase::StoreLE<float>(slot + 4 * i, values[i]);
    return true;
}

// A value is written only to a field of precisely the named type: SetByteField on a 16-bit field
// returns false and leaves the slot alone.
bool GFF4Struct::SetByteField(uint32_t label, uint8_t value) { return SetPlain(label, GFF4::UInt8, value); }
bool GFF4Struct::SetInt8Field(uint32_t label, int8_t value) { return SetPlain(label, GFF4::Int8, value); }
bool GFF4Struct::SetUInt16Field(uint32_t label, uint16_t value) { return SetPlain(label, GFF4::UInt16, value); }
bool GFF4Struct::SetInt16Field(uint32_t label, int16_t value) { return SetPlain(label, GFF4::Int16, value); }
bool GFF4Struct::SetUInt32Field(uint32_t label, uint32_t value) { return SetPlain(label, GFF4::UInt32, value); }
bool GFF4Struct::SetInt32Field(uint32_t label, int32_t value) { return SetPlain(label, GFF4::Int32, value); }
bool GFF4Struct::SetUInt64Field(uint32_t label, uint64_t value) { return SetPlain(label, GFF4::UInt64, value); }
bool GFF4Struct::SetInt64Field(uint32_t label, int64_t value) { return SetPlain(label, GFF4::Int64, value); }
bool GFF4Struct::SetFloatField(uint32_t label, float value) { return SetPlain(label, GFF4::Float, value); }
bool GFF4Struct::SetDoubleField(uint32_t label, double value) { return SetPlain(label, GFF4::Double, value); }
bool GFF4Struct::SetVector3Field(uint32_t label, const Math::Vector3f& value)
{
    // The slot's fourth float is padding and keeps whatever it held.
    const float values[3] = {value.x, value.y, value.z};
    return SetFloats(label, GFF4::Vector3, values, 3);
}

bool GFF4Struct::SetVector4Field(uint32_t label, const Math::Vector4f& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    return SetFloats(label, GFF4::Vector4, values, 4);
}

bool GFF4Struct::SetQuaternionField(uint32_t label, const Math::Quaternion& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    return SetFloats(label, GFF4::Quaternion, values, 4);
}

bool GFF4Struct::SetColorField(uint32_t label, const Math::Vector4f& value)
{
    const float values[4] = {value.x, value.y, value.z, value.w};
    return SetFloats(label, GFF4::Color, values, 4);
}

// The sixteen floats are stored in the order they have in value.m, without transposing.
bool GFF4Struct::SetMatrix4x4Field(uint32_t label, const Math::Matrix4x4f& value)
{
    return SetFloats(label, GFF4::Matrix4x4, value.m, 16);
}

bool GFF4Struct::SetStringField(uint32_t label, const YDBase::YDString& text)
{
    const GFF4FieldEntry* entry = nullptr;
    // The slot's bytes are not needed here, only the test that this is a string field and the
    // entry with its offset.
    if (!PlainSlot(label, GFF4::String, &entry))
        return false;
    // The new block is made before the old one is replaced, so a failure leaves the previous text
    // in place.
    std::unique_ptr<GFF4Block> block = MakeStringBlock(m_block->GetDocument(), text);
    if (!block)
        return false;
    m_block->SetChildBlock(m_offset + entry->offset, std::move(block));
    return true;
}

bool GFF4Struct::SetTalkStringField(uint32_t label, const TlkString& value)
{
    const GFF4FieldEntry* entry = nullptr;
    uint8_t* slot = PlainSlot(label, GFF4::TalkString, &entry);
    if (!slot)
        return false;
    // The slot is two words, the string id and then the offset of the literal's text. For a field
    // at 8 in a struct at 4, the id is at 12 and the text hangs on 16.
    const uint32_t textSlot = m_offset + entry->offset + 4;
    // Only a literal is stored as text: a resolved talk-table text is found again through the id.
    // An empty literal keeps its string block, so that it reads back as a literal.
    if (value.IsLiteral())
    {
        std::unique_ptr<GFF4Block> block = MakeStringBlock(m_block->GetDocument(), value.GetText());
        if (!block)
            return false;
        m_block->SetChildBlock(textSlot, std::move(block));
    }
    else
    {
        m_block->RemoveChildBlock(textSlot);
        m_block->WriteDWord(textSlot, 0);
    }
    // Written last: if the text block cannot be made, the method has returned already and id and
    // text still belong together.
    YDBase::StoreLE<uint32_t>(slot, value.GetStringId());
    return true;
}

// No type is checked, so this gives the raw first word of any field, for a float its bits.
// `fallback` is returned only when the label is absent.
uint32_t GFF4Struct::GetDWordField(uint32_t label, uint32_t fallback) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry)
        return fallback;
    return m_block->ReadDWord(uint64_t(m_offset) + entry->offset, 0);
}

// `fallback` stands for an absent label only; a declared field without a text block reads as an
// empty text.
YDBase::YDString GFF4Struct::ReadStringField(uint32_t label, const YDBase::YDString& fallback) const
{
    const GFF4FieldEntry* entry = FindField(label);
    if (!entry)
        return fallback;
    return TextOfStringBlock(m_block->GetChildBlock(m_offset + entry->offset));
}

// A field of another type is treated like a missing one and gives the fallback: GetUInt32Field
// does not widen a 16-bit field.
uint8_t GFF4Struct::GetByteField(uint32_t label, uint8_t fallback) const { return GetPlain(label, GFF4::UInt8, fallback); }
int8_t GFF4Struct::GetInt8Field(uint32_t label, int8_t fallback) const { return GetPlain(label, GFF4::Int8, fallback); }
uint16_t GFF4Struct::GetUInt16Field(uint32_t label, uint16_t fallback) const { return GetPlain(label, GFF4::UInt16, fallback); }
int16_t GFF4Struct::GetInt16Field(uint32_t label, int16_t fallback) const { return GetPlain(label, GFF4::Int16, fallback); }
uint32_t GFF4Struct::GetUInt32Field(uint32_t label, uint32_t fallback) const { return GetPlain(label, GFF4::UInt32, fallback); }
int32_t GFF4Struct::GetInt32Field(uint32_t label, int32_t fallback) const { return GetPlain(label, GFF4::Int32, fallback); }
uint64_t GFF4Struct::GetUInt64Field(uint32_t label, uint64_t fallback) const { return GetPlain(label, GFF4::UInt64, fallback); }
int64_t GFF4Struct::GetInt64Field(uint32_t label, int64_t fallback) const { return GetPlain(label, GFF4::Int64, fallback); }
float GFF4Struct::GetFloatField(uint32_t label, float fallback) const { return GetPlain(label, GFF4::Float, fallback); }
double GFF4Struct::GetDoubleField(uint32_t label, double fallback) const { return GetPlain(label, GFF4::Double, fallback); }

Math::Vector3f GFF4Struct::GetVector3Field(uint32_t label, const Math::Vector3f& fallback) const
{
    const uint8_t* slot = PlainSlot(label, GFF4::Vector3);
    if (!slot)
        return fallback;
    return Math::Vector3f(YDBase::LoadLE<float>(slot), YDBase::LoadLE<float>(slot + 4), YDBase::LoadLE<float>(slot + 8));
}

// Three stored types share the layout of four floats and are all accepted here, while each has its
// own strict setter. A field has one type, so at most one of the attempts succeeds.
Math::Vector4f GFF4Struct::GetVector4Field(uint32_t label, const Math::Vector4f& fallback) const
{
    const uint8_t* slot = nullptr;
    for (uint32_t type : {GFF4::Vector4, GFF4::Quaternion, GFF4::Color})
        if (!slot)
            slot = PlainSlot(label, type);
    if (!slot)
        return fallback;
    return Math::Vector4f(YDBase::LoadLE<float>(slot), YDBase::LoadLE<float>(slot + 4), YDBase::LoadLE<float>(slot + 8),
                          YDBase::LoadLE<float>(slot + 12));
}

TlkString GFF4Struct::GetTalkStringField(uint32_t label, const TlkString& fallback) const
{
    const GFF4FieldEntry* entry = nullptr;
    const uint8_t* slot = PlainSlot(label, GFF4::TalkString, &entry);
    if (!slot)
        return fallback;
    TlkString value(YDBase::LoadLE<uint32_t>(slot));
    // The presence of the block decides, not the length of its text, so an empty literal is still
    // set as text.
    if (const GFF4Block* text = m_block->GetChildBlock(m_offset + entry->offset + 4))
        value.SetText(TextOfStringBlock(text));
    return value;
}

// Null for an empty view and for a slot with no list. GetCount makes both 0, the same as a stored
// list without elements.
GFF4Block* GFF4List::GetListBlock() const
{
    return m_block ? m_block->GetChildBlock(m_slot) : nullptr;
}

uint32_t GFF4List::GetCount() const
{
    const GFF4Block* list = GetListBlock();
    return list ? list->GetCount() : 0;
}

// Needs a view with a block, so callers first make sure that the list block exists.
uint32_t GFF4List::ElementSize() const
{
    return m_block->GetDocument()->GetFieldSize(m_elementType);
}

// Elements start after the 4-byte count: element 2 of 12-byte inline structs is at 4 + 2 * 12 =
// 28. The view of an inline element is a position in the list block, so after RemoveAt an older
// view addresses whatever has moved there.
GFF4Struct GFF4List::GetStructElement(uint32_t i) const
{
    GFF4Block* list = GetListBlock();
    if (!list || i >= list->GetCount() || !GFF4::IsStruct(m_elementType))
        return {};
    const uint32_t index = GFF4::TypeIdOf(m_elementType);
    if (GFF4::IsReference(m_elementType))
    {
        // Each reference element is one 4-byte slot of its own; one without a target gives an
        // empty view although the index is in range.
        GFF4Block* target = list->GetChildBlock(4 + 4 * i);
        return target ? GFF4Struct(target, 0, index) : GFF4Struct();
    }
    return GFF4Struct(list, static_cast<uint32_t>(4 + uint64_t(i) * ElementSize()), index);
}

GFF4GenericSlot GFF4List::GetElement(uint32_t i) const
{
    GFF4Block* list = GetListBlock();
    if (!list || i >= list->GetCount() || m_elementType != GFF4::GenericReference)
        return {};
    // Each element is a pair of words, type and offset, hence the step of 8.
    return GFF4GenericSlot(list, 4 + 8 * i);
}

// Reference elements gained here get no targets; Append is what creates one. Resizing to 0 removes
// the block altogether, whereas RemoveAt leaves a block that counts 0.
bool GFF4List::Resize(uint32_t count)
{
    if (!m_block)
        return false;
    GFF4Document* document = m_block->GetDocument();
    GFF4Block* list = GetListBlock();
    if (count == 0)
    {
        m_block->RemoveChildBlock(m_slot);
        return true;
    }
    if (list && list->GetCount() == count)
        return true;
    const uint32_t listType = m_elementType | GFF4::ListFlag;
    if (list)
    {
        const GFF4BlockLayout layout = GFF4Document::LayOutBlock(*document, listType, count, 0);
        // The bytes are resized before the count is written, so a refusal leaves the old count
        // with the old bytes.
        if (!list->Resize(layout.size, layout.padding, layout.alignment))
            return false;
        list->WriteDWord(0, count);
        return true;
    }
    std::unique_ptr<GFF4Block> created = document->CreateBlock(listType, count);
    if (!created)
        return false;
    m_block->SetChildBlock(m_slot, std::move(created));
    return true;
}

bool GFF4List::RemoveAt(uint32_t i)
{
    GFF4Block* list = GetListBlock();
    const uint32_t count = list ? list->GetCount() : 0;
    if (i >= count)
        return false;
    // Signed and 64 bits wide, because its negative is the distance to shift by.
    const int64_t size = ElementSize();
    // The tail must move before the block is cut, or its last element would be lost. Removing
    // element 1 of four 8-byte elements moves the bytes from 4 + 2 * 8 = 20 down to 12. The last
    // element has no tail to move.
    if (i + 1 < count && !list->ShiftBytes(static_cast<uint32_t>(4 + (i + 1) * size), -size))
        return false;
    // Removing the last element leaves a block of count 0: an empty list, not a missing one.
    const GFF4BlockLayout layout =
        GFF4Document::LayOutBlock(*m_block->GetDocument(), m_elementType | GFF4::ListFlag, count - 1, 0);
    if (!list->Resize(layout.size, layout.padding, layout.alignment))
        return false;
    list->WriteDWord(0, count - 1);
    return true;
}

GFF4Struct GFF4List::Append()
{
    // The old count is the index of the new element, so it is read before the list grows.
    const uint32_t count = GetCount();
    if (!m_block || !Resize(count + 1))
        return {};
    if (GFF4::IsStruct(m_elementType) && GFF4::IsReference(m_elementType))
    {
        const uint32_t index = GFF4::TypeIdOf(m_elementType);
        std::unique_ptr<GFF4Block> target = m_block->GetDocument()->CreateBlock(GFF4::StructFlag | index, 0);
        if (!target)
            return {};
        GFF4Block* created = target.get();
        // The list block is fetched afresh because Resize may just have created it.
        GetListBlock()->SetChildBlock(4 + 4 * count, std::move(target));
        return GFF4Struct(created, 0, index);
    }
    // For an element type that is not a struct this is an empty view even though the list has
    // grown; the new element is then reached through its index.
    return GetStructElement(count);
}

bool GFF4List::SetDWordAt(uint32_t i, uint32_t value) const
{
    GFF4Block* list = GetListBlock();
    if (!list)
        return false;
    // The word written is the first of element i, whatever the element's size, and the offset is
    // computed in 64 bits so that a large index cannot wrap into range.
    const uint64_t offset = 4 + uint64_t(i) * ElementSize();
    if (i >= list->GetCount() || !list->Contains(offset, 4))
    {
        QM_LOG(Error, u"GFF4: element %u of a list of %u values is out of range", i, list->GetCount());
        return false;
    }
    return list->WriteDWord(offset, value);
}

// A missing list reads as 0, just like a stored 0; GetCount tells the two apart.
uint32_t GFF4List::GetDWordAt(uint32_t i) const
{
    const GFF4Block* list = GetListBlock();
    if (!list)
        return 0;
    return list->ReadDWord(4 + uint64_t(i) * ElementSize(), 0);
}

// The whole type word is returned, flags included. NoOffset is the answer for an empty view.
uint32_t GFF4GenericSlot::GetTargetType() const
{
    return m_block ? m_block->ReadDWord(m_slot, GFF4::NoOffset) : GFF4::NoOffset;
}

// Fills both words of the slot: for struct 5 the type word becomes the struct flag combined with
// 5, and the new block hangs on the word after it. Until the block exists nothing is written, so
// on failure the slot keeps its earlier type and target.
GFF4Struct GFF4GenericSlot::CreateStruct(uint32_t structIndex)
{
    if (!m_block || structIndex >= m_block->GetDocument()->GetDefinitionCount())
        return {};
    std::unique_ptr<GFF4Block> target = m_block->GetDocument()->CreateBlock(GFF4::StructFlag | structIndex, 0);
    if (!target)
        return {};
    GFF4Block* created = target.get();
    m_block->SetChildBlock(m_slot + 4, std::move(target));
    m_block->WriteDWord(m_slot, GFF4::StructFlag | structIndex);
    return GFF4Struct(created, 0, structIndex);
}

// The struct index comes from the slot's own type word, not from the field's definition, so each
// generic slot can lead to a different struct. A target that is not a struct gives an empty view.
GFF4Struct GFF4GenericSlot::GetStruct() const
{
    if (!m_block)
        return {};
    const uint32_t type = GetTargetType();
    GFF4Block* target = m_block->GetChildBlock(m_slot + 4);
    if (!target || !GFF4::IsEmbeddedStruct(type))
        return {};
    return GFF4Struct(target, 0, GFF4::TypeIdOf(type));
}
