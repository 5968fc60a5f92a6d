#pragma once
// The list reads that the story's file cursors share: the count of a list field and its element i,
// whether the elements are embedded structs, struct references or generic references. A missing,
// damaged or non-struct list reads as empty.

#include "resources/gff4/GFF4StructView.h"

#include <cstdint>

namespace StoryGff
{
inline uint32_t ListCount(const GFF4StructView& owner, uint32_t label)
{
    if (owner.IsEmpty())
        return 0;
    const GFF4ListView list = owner.GetListByLabel(label);
    return list.IsEmpty() ? 0 : list.GetCount();
}

inline GFF4StructView ListElement(const GFF4StructView& owner, uint32_t label, uint32_t i)
{
    if (owner.IsEmpty())
        return {};
    const GFF4ListView list = owner.GetListByLabel(label);
    if (list.IsEmpty() || i >= list.GetCount())
        return {};
    const uint32_t type = list.GetElementType();
    if (GFF4::IsGeneric(type) && GFF4::IsReference(type))
    {
        const GFF4UnresolvedReference reference = list.GetGenericReferenceAt(i);
        return GFF4::IsStruct(reference.typeAndFlags) ? GFF4StructView::ResolveOffset(reference) : GFF4StructView();
    }
    if (!GFF4::IsStruct(type))
        return {};
    if (GFF4::IsReference(type))
        return GFF4StructView::ResolveOffset(list.GetReferenceAt(i));
    return list.GetElement(i);
}
}
