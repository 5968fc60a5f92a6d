// Walks a GFF V4.0 file through the read cursors: every field of every struct reachable from the
// root, following lists and references to a bounded depth, as the engine's readers would.
#include "resources/gff4/GFF4StructView.h"

#include <cstddef>
#include <cstdint>

namespace
{
void Walk(const GFF4StructView& view, int depth, int& budget);

void WalkList(const GFF4ListView& list, int depth, int& budget)
{
    const uint32_t element = list.GetElementType();
    for (uint32_t i = 0; i < list.GetCount() && --budget > 0; ++i)
    {
        if (element == GFF4::GenericReference)
            Walk(GFF4StructView::ResolveOffset(list.GetGenericReferenceAt(i)), depth + 1, budget);
        else if (GFF4::IsReference(element))
            Walk(GFF4StructView::ResolveOffset(list.GetReferenceAt(i)), depth + 1, budget);
        else if (GFF4::IsStruct(element))
            Walk(list.GetElement(i), depth + 1, budget);
        else
            list.GetValueView(i).ReadValue<uint32_t>(0, 0);
    }
}

void Walk(const GFF4StructView& view, int depth, int& budget)
{
    if (view.IsEmpty() || depth > 32 || --budget <= 0)
        return;
    const GFF4StructDef def = view.GetStructDef();
    for (uint32_t i = 0; i < def.GetFieldCount(); ++i)
    {
        const GFF4FieldRef entry = def.GetFieldAt(i);
        def.FindField(entry->label);
        const uint32_t t = view.GetFieldType(entry);
        view.GetInt32(entry, 0);
        view.GetDouble(entry, 0);
        view.GetMatrix4x4(entry, {});
        view.GetStringField(entry, u"");
        view.GetTalkString(entry, TlkString());
        if (GFF4::IsList(entry->typeAndFlags))
            WalkList(view.GetStructField(entry), depth, budget);
        else if (GFF4::IsReference(entry->typeAndFlags))
            Walk(GFF4StructView::ResolveOffset({view.GetBuffer(), view.GetLength(), view.ReadFieldWord(entry), t}),
                 depth + 1, budget);
        else if (GFF4::IsStruct(entry->typeAndFlags))
            Walk(view.GetFieldView(entry), depth + 1, budget);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int budget = 100000;
    Walk(GFF4StructView::GetRootStruct(data, size), 0, budget);
    return 0;
}
