/*
 * Checks the bytes of a campaign file and picks typed values out of its views. FindFault is the
 * full check, built on IsValidDocument; the three getters then work on any struct view and keep no
 * state. A missing field or one of the wrong type gives an empty result, so callers can chain
 * reads without testing each step.
 */
#include "client/module/CampaignFileView.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4Types.h"

#include <cstring>

namespace CampaignFileView
{
namespace
{
constexpr size_t kHeaderSize = 28;
}

bool IsValidDocument(const uint8_t* data, size_t size)
{
    // The size is tested before the comparisons, which read the first eight bytes.
    return data && size > kHeaderSize && std::memcmp(data, "GFF ", 4) == 0 && std::memcmp(data + 4, "V4.0", 4) == 0 &&
           GFF4StructView::IsReadableFile(data, size);
}

const char* FindFault(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return "the file is empty";
    if (!IsValidDocument(data, size))
        return "it is no GFF V4.0 document";
    // Loaded only as a test and then discarded. The returned texts are literals, so the caller
    // frees nothing.
    GFF4Document document;
    if (!document.Load(data, size))
        return "it is cut or damaged";
    return nullptr;
}

GFF4StructView GetStruct(const GFF4StructView& owner, uint32_t label)
{
    if (owner.IsEmpty())
        return {};
    const GFF4FieldRef entry = owner.GetStructDef().FindField(label);
    if (!entry)
        return {};
    const uint32_t type = entry->typeAndFlags;
    // A list is refused even when its elements are structs; GetStructList reads those.
    if (GFF4::IsList(type) || !GFF4::IsStruct(type))
        return {};
    if (!GFF4::IsReference(type))
        return owner.GetFieldView(entry);
    // A reference leads to a struct elsewhere in the same buffer, so the new view takes the
    // owner's bytes, the target's address and the struct type named by the field.
    const GFF4ListView target = owner.GetStructField(entry);
    if (target.IsEmpty())
        return {};
    return GFF4StructView(owner.GetBuffer(), owner.GetLength(), GFF4::TypeIdOf(type), target.GetAddress());
}

std::vector<GFF4StructView> GetStructList(const GFF4StructView& owner, uint32_t label)
{
    std::vector<GFF4StructView> out;
    if (owner.IsEmpty())
        return out;
    const GFF4ListView list = owner.GetListByLabel(label);
    if (list.IsEmpty() || !GFF4::IsStruct(list.GetElementType()))
        return out;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        GFF4StructView element = list.GetElement(i);
        // Empty elements are left out, so positions can shift: if the second of three is empty,
        // the third lands at index 1.
        if (!element.IsEmpty())
            out.push_back(element);
    }
    return out;
}

std::vector<YDBase::YDString> GetStringList(const GFF4StructView& owner, uint32_t label)
{
    std::vector<YDBase::YDString> out;
    if (owner.IsEmpty())
        return out;
    const GFF4ListView list = owner.GetListByLabel(label);
    // Structs are ruled out first because their type id is a struct type, whose number could equal
    // that of GFF4::String.
    if (list.IsEmpty() || GFF4::IsStruct(list.GetElementType()) || GFF4::TypeIdOf(list.GetElementType()) != GFF4::String)
        return out;
    const uint32_t count = list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4StructView slot = list.GetValueView(i);
        // Stopping here, not skipping, keeps each string at its index in the file's list.
        if (slot.IsEmpty())
            break;
        out.push_back(owner.GetStringChars(slot.ReadValue<uint32_t>(0, GFF4::NoOffset)));
    }
    return out;
}
}
