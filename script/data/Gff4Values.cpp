/*
 * Reads and edits list elements and generic reference fields directly in the blocks of a GFF4
 * document, behind type and bounds checks that turn a mismatch into an empty result, a null or
 * false. List calls start from the handle ValueList returns; ValueCount clamps the stored count,
 * and element access goes through ValueAt, which relies on that clamp. Generic fields go through
 * GenericSlot, which locates the type word and the child block beside it. Setters create the new
 * block first and attach it only on success, so a failed creation leaves the old value in place.
 */
#include "script/data/Gff4Values.h"

#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"

#include <memory>
#include <vector>

namespace ScriptDataGff4
{
namespace
{
bool IsPlainOf(const GFF4Block* block, uint32_t typeId)
{
    return block && GFF4::IsPlain(block->GetTypeAndFlags()) && GFF4::TypeIdOf(block->GetTypeAndFlags()) == typeId;
}

// Skips the 4 bytes ahead of the text and reads 16-bit units up to the first zero, the stored
// count or the end of the block, whichever comes first. A 10-byte block has room for (10 - 4) / 2
// = 3 units, so a stored count of 50 still reads at most 3. A null or non-string block gives empty
// text.
YDBase::YDString TextOf(const GFF4Block* block)
{
    YDBase::YDString text;
    if (!IsPlainOf(block, GFF4::String) || block->GetSize() < 4)
        return text;
    const uint64_t available = (block->GetSize() - 4) / 2;
    const uint64_t units = block->GetCount() < available ? block->GetCount() : available;
    for (uint64_t i = 0; i < units; ++i)
    {
        const char16_t c = YDBase::LoadLE<char16_t>(block->GetData() + 4 + 2 * i);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// A string block as the document writes one: the units and a terminating zero, all counted.
std::unique_ptr<GFF4Block> MakeString(GFF4Document& document, const YDBase::YDString& text)
{
    // "ab" takes 3 units in 6 bytes; the zero fill supplies the terminator.
    std::vector<uint8_t> units(2 * (text.size() + 1), 0);
    for (size_t i = 0; i < text.size(); ++i)
        YDBase::StoreLE<char16_t>(units.data() + 2 * i, text[i]);
    return document.CreateBlock(GFF4::String, static_cast<uint32_t>(text.size() + 1), units.data(), units.size());
}

uint32_t ElementSize(const GFF4List& list)
{
    const GFF4Block* block = list.GetListBlock();
    return block ? block->GetDocument()->GetFieldSize(list.GetElementType()) : 0;
}

// The slot of a generic reference field: its block and the offset of its type word.
bool GenericSlot(const GFF4Struct& owner, uint32_t label, GFF4Block*& block, uint32_t& slot)
{
    const GFF4FieldEntry* entry = owner.FindField(label);
    if (!entry || entry->typeAndFlags != GFF4::GenericReference)
        return false;
    block = owner.GetBlock();
    slot = owner.GetOffset() + entry->offset;
    // The type word sits at slot and the child reference at slot + 4, so all 8 bytes must lie in
    // the block before a caller touches either.
    return block->Contains(slot, 8);
}
}

GFF4List ValueList(const GFF4Struct& owner, uint32_t label, uint32_t elementType)
{
    const GFF4FieldEntry* entry = owner.FindField(label);
    // The whole type word must match, so a list of structs or references is refused even when its
    // low bits equal elementType.
    if (!entry || entry->typeAndFlags != (GFF4::ListFlag | elementType))
        return {};
    return GFF4List(owner.GetBlock(), owner.GetOffset() + entry->offset, elementType);
}

uint32_t ValueCount(const GFF4List& list)
{
    const GFF4Block* block = list.GetListBlock();
    const uint32_t size = ElementSize(list);
    if (!block || size == 0 || block->GetSize() < 4)
        return 0;
    // With 4-byte elements, a 14-byte block has room for (14 - 4) / 4 = 2 elements, so a stored
    // count of 5 is cut to 2.
    const uint64_t room = (block->GetSize() - 4) / size;
    return block->GetCount() < room ? block->GetCount() : static_cast<uint32_t>(room);
}

uint8_t* ValueAt(const GFF4List& list, uint32_t i)
{
    if (i >= ValueCount(list))
        return nullptr;
    return list.GetListBlock()->GetData() + 4 + uint64_t(i) * ElementSize(list);
}

bool ResizeValues(const GFF4List& handle, uint32_t count)
{
    // Handles are values: resizing changes the document, not the handle.
    GFF4List list = handle;
    if (list.IsEmpty())
        return false;
    if (count != 0)
        return list.Resize(count);
    // The list's own Resize(0) removes the block; the format tells an empty list from none.
    GFF4Block* list0 = list.GetListBlock();
    if (list0 && list0->GetCount() == 0)
        return true;
    // Going through one element and removing it leaves a block with a count of 0.
    if (!list.Resize(1) || !list.RemoveAt(0))
        return false;
    return true;
}

YDBase::YDString StringAt(const GFF4List& list, uint32_t i)
{
    if (list.GetElementType() != GFF4::String || !ValueAt(list, i))
        return {};
    return TextOf(list.GetListBlock()->GetChildBlock(4 + 4 * i));
}

bool SetStringAt(const GFF4List& list, uint32_t i, const YDBase::YDString& text)
{
    if (list.GetElementType() != GFF4::String || !ValueAt(list, i))
        return false;
    GFF4Block* block = list.GetListBlock();
    std::unique_ptr<GFF4Block> string = MakeString(*block->GetDocument(), text);
    if (!string)
        return false;
    // String elements are 4-byte references after the 4-byte count: element 2 is at 4 + 4 * 2 =
    // 12.
    block->SetChildBlock(4 + 4 * i, std::move(string));
    return true;
}

uint32_t GenericValueType(const GFF4Struct& owner, uint32_t label)
{
    GFF4Block* block = nullptr;
    uint32_t slot = 0;
    if (!GenericSlot(owner, label, block, slot) || !block->GetChildBlock(slot + 4))
        return GFF4::NoOffset;
    return block->ReadDWord(slot, GFF4::NoOffset);
}

bool GenericValueWord(const GFF4Struct& owner, uint32_t label, uint32_t& word)
{
    GFF4Block* block = nullptr;
    uint32_t slot = 0;
    if (!GenericSlot(owner, label, block, slot))
        return false;
    const GFF4Block* value = block->GetChildBlock(slot + 4);
    // Any plain 4-byte type passes, so a float arrives as its raw bits; word is left untouched on
    // failure.
    if (!value || !GFF4::IsPlain(value->GetTypeAndFlags()) || value->GetSize() != 4 ||
        GFF4::TypeIdOf(value->GetTypeAndFlags()) == GFF4::String)
        return false;
    word = value->ReadDWord(0, 0);
    return true;
}

YDBase::YDString GenericValueString(const GFF4Struct& owner, uint32_t label)
{
    GFF4Block* block = nullptr;
    uint32_t slot = 0;
    if (!GenericSlot(owner, label, block, slot))
        return {};
    return TextOf(block->GetChildBlock(slot + 4));
}

bool SetGenericValueWord(const GFF4Struct& owner, uint32_t label, uint32_t typeId, uint32_t word)
{
    GFF4Block* block = nullptr;
    uint32_t slot = 0;
    if (!GenericSlot(owner, label, block, slot) || GFF4::TypeSize(typeId) != 4)
        return false;
    uint8_t bytes[4];
    YDBase::StoreLE<uint32_t>(bytes, word);
    std::unique_ptr<GFF4Block> value = block->GetDocument()->CreateBlock(typeId, 0, bytes, sizeof bytes);
    if (!value)
        return false;
    block->SetChildBlock(slot + 4, std::move(value));
    // The type word must follow the new child, since readers decide by it what the field holds.
    return block->WriteDWord(slot, typeId);
}

bool SetGenericValueString(const GFF4Struct& owner, uint32_t label, const YDBase::YDString& text)
{
    GFF4Block* block = nullptr;
    uint32_t slot = 0;
    if (!GenericSlot(owner, label, block, slot))
        return false;
    std::unique_ptr<GFF4Block> value = MakeString(*block->GetDocument(), text);
    if (!value)
        return false;
    block->SetChildBlock(slot + 4, std::move(value));
    return block->WriteDWord(slot, GFF4::String);
}
}
