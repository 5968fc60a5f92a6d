// Walks a GFF V4.0 file through the read cursors: every field of every struct reachable from the
// root, following lists and references to a bounded depth, as the engine's readers would. The walk
// runs twice, the second time from the file's label index, and every read by label must give what
// the search of the field table gives.
#include "resources/gff4/GFF4LabelIndex.h"
#include "resources/gff4/GFF4StructView.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

namespace
{
// Structs already walked in this pass, by address and struct type. Files share structs through
// references (and loop through them): walking each once keeps an input's cost bounded by its size,
// not by the number of paths to its structs, which used to take the whole budget on most inputs.
std::set<std::pair<const uint8_t*, uint32_t>> g_walked;

void Walk(const GFF4StructView& view, const GFF4LabelIndex* labels, int depth, int& budget);

void WalkList(const GFF4ListView& list, const GFF4LabelIndex* labels, int depth, int& budget)
{
    const uint32_t element = list.GetElementType();
    for (uint32_t i = 0; i < list.GetCount() && --budget > 0; ++i)
    {
        if (element == GFF4::GenericReference)
            Walk(GFF4StructView::ResolveOffset(list.GetGenericReferenceAt(i)), labels, depth + 1, budget);
        else if (GFF4::IsReference(element))
            Walk(GFF4StructView::ResolveOffset(list.GetReferenceAt(i)), labels, depth + 1, budget);
        else if (GFF4::IsStruct(element))
            Walk(list.GetElement(i), labels, depth + 1, budget);
        else
            list.GetValueView(i).ReadValue<uint32_t>(0, 0);
    }
}

// A read by label answers from the entry the table search finds, or gives the default.
void CheckByLabel(const GFF4StructView& view, const GFF4StructDef& def, uint32_t label)
{
    const GFF4FieldRef entry = def.FindField(label);
    const uint32_t fallback = 0xA5A5A5A5u;
    if (view.HasField(label) != entry.has_value() ||
        view.GetUInt32ByLabel(label, fallback) != (entry ? view.GetUInt32(entry, fallback) : fallback))
        std::abort();
}

void Walk(const GFF4StructView& view, const GFF4LabelIndex* labels, int depth, int& budget)
{
    if (view.IsEmpty() || depth > 32 || --budget <= 0 || !g_walked.emplace(view.GetAddress(), view.GetIndex()).second)
        return;
    const GFF4StructDef def = view.GetStructDef();
    for (uint32_t i = 0; i < def.GetFieldCount() && --budget > 0; ++i)
    {
        const GFF4FieldRef entry = def.GetFieldAt(i);
        for (const uint32_t label : {entry->label - 1, entry->label, entry->label + 1})
            CheckByLabel(view, def, label);
        const uint32_t t = view.GetFieldType(entry);
        view.GetInt32(entry, 0);
        view.GetDouble(entry, 0);
        view.GetMatrix4x4(entry, {});
        view.GetStringField(entry, u"");
        view.GetTalkString(entry, TlkString());
        if (GFF4::IsList(entry->typeAndFlags))
            WalkList(view.GetStructField(entry), labels, depth, budget);
        else if (GFF4::IsReference(entry->typeAndFlags))
            Walk(GFF4StructView::ResolveOffset({view.GetBuffer(), view.GetLength(), view.ReadFieldWord(entry), t, labels}),
                 labels, depth + 1, budget);
        else if (GFF4::IsStruct(entry->typeAndFlags))
            Walk(view.GetFieldView(entry), labels, depth + 1, budget);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int budget = 100000;
    g_walked.clear();
    Walk(GFF4StructView::GetRootStruct(data, size), nullptr, 0, budget);
    const GFF4LabelIndex labels(data, size);
    budget = 100000;
    g_walked.clear();
    Walk(labels.GetRootStruct(), &labels, 0, budget);
    return 0;
}
