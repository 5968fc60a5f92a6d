#pragma once
// The fair baseline of the GFF readers' benchmarks: a walk that reads every field of a file once
// through the same views, into nothing but a sum, following lists and references into their
// structs.

#include "resources/gff4/GFF4StructDef.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

#include <cstdint>

namespace BenchSupport
{
// Reads every field of the struct once, by its entry, and walks into every struct its lists
// reference.
inline uint64_t WalkEveryField(const GFF4StructView& view)
{
    uint64_t sum = 0;
    const GFF4StructDef definition = view.GetStructDef();
    const uint32_t fields = definition.GetFieldCount();
    for (uint32_t i = 0; i < fields; ++i)
    {
        const GFF4FieldRef entry = definition.GetFieldAt(i);
        const uint32_t type = entry->typeAndFlags;
        if (type == GFF4::GenericList)
        {
            const GFF4ListView list = view.GetStructField(entry);
            const uint32_t count = list.GetCount();
            for (uint32_t j = 0; j < count; ++j)
                sum += WalkEveryField(GFF4StructView::ResolveOffset(list.GetGenericReferenceAt(j)));
        }
        else if (type == GFF4::GenericReference)
        {
            GFF4UnresolvedReference reference{view.GetBuffer(), view.GetLength(), view.ReadFieldWord(entry),
                                              view.GetFieldType(entry), nullptr};
            if (reference.offset != GFF4::NoOffset)
                sum += WalkEveryField(GFF4StructView::ResolveOffset(reference));
        }
        else if (GFF4::IsList(type))
        {
            const GFF4ListView list = view.GetStructField(entry);
            const uint32_t count = list.GetCount();
            for (uint32_t j = 0; j < count; ++j)
            {
                const uint32_t word = list.GetValueView(j).ReadValue<uint32_t>(0, 0);
                sum += GFF4::TypeIdOf(type) == GFF4::String ? view.GetStringChars(word).Length() : word;
            }
        }
        else if (GFF4::TypeIdOf(type) == GFF4::String)
            sum += view.GetStringField(entry, YDBase::YDString()).Length();
        else if (GFF4::TypeSize(GFF4::TypeIdOf(type)) == 16)
            sum += static_cast<uint64_t>(view.GetVector4(entry, Math::Vector4f()).x * 16.0f);
        else if (GFF4::TypeSize(GFF4::TypeIdOf(type)) == 1)
            sum += view.GetUInt8(entry, 0);
        else
            sum += view.GetUInt32(entry, 0);
    }
    return sum;
}
}
