// Reads script data out of outside files: variable tables, listener entries, events and typed
// value lists from a GFF V3.2 template; variable lists (both forms), "DTA1" and "SCE1" from a GFF
// V4.0 save and the typed-list form from a read-only view. Whatever was read is written back and
// read again; for the V3.2 event the two must agree.
#include "resources/gff32/CResGFF.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4StructView.h"
#include "script/data/CScriptEvent.h"
#include "script/data/ScriptEventList.h"
#include "script/data/ScriptVarTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The labels under which the seeds' save root embeds a record and an event.
constexpr uint32_t DataLabel = 1;
constexpr uint32_t EventLabel = 2;

// A NaN parameter makes a record unequal to itself.
bool HasNaN(const CDataArrays& record)
{
    auto nan = [](float f) { return f != f; };
    if (const auto* floats = record.GetFloatList())
        for (const float f : *floats)
            if (nan(f))
                return true;
    if (const auto* vectors = record.GetVectorList())
        for (const auto& v : *vectors)
            if (nan(v.x) || nan(v.y) || nan(v.z))
                return true;
    if (const auto* quaternions = record.GetQuaternionList())
        for (const auto& q : *quaternions)
            if (nan(q.x) || nan(q.y) || nan(q.z) || nan(q.w))
                return true;
    return false;
}

void ReadV32(const uint8_t* data, size_t size)
{
    CResGFF gff(data, size, nullptr);
    if (!gff.IsLoaded())
        return;
    const CResStruct top;
    ScriptVarTable table;
    table.LoadFromTemplate(gff, top, true, false);
    CResList listeners;
    if (gff.GetList(&listeners, top, "EventListeners"))
    {
        const uint32_t count = gff.GetListCount(listeners);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct entry;
            ScriptEventList list;
            if (!gff.GetListElement(&entry, listeners, i))
                break;
            if (list.Load(gff, entry) != 1)
                std::abort();
        }
    }
    CScriptEvent event;
    event.LoadFromGffV32(gff, top);

    // Written into a struct of its own and read back, the event must be the same.
    CResStruct copy;
    if (!gff.AddStructField(&copy, top, "FuzzCopy", 0) || !event.SaveToGffV32(gff, copy))
        return;
    CScriptEvent again;
    again.LoadFromGffV32(gff, copy);
    if (!HasNaN(event) && !again.Equals(event))
        std::abort();
}

void ReadV4(const uint8_t* data, size_t size)
{
    ScriptVarTable fromView;
    fromView.LoadFromView(GFF4StructView::GetRootStruct(data, size), true, true);

    GFF4Document doc;
    if (!doc.Load(data, size) || !doc.Validate())
        return;
    const GFF4Struct root = doc.GetRootStruct();
    ScriptVarTable table;
    table.LoadV4(root, true, true);
    CDataArrays record;
    record.LoadFromGff(nullptr, CResStruct{}, root.GetStruct(DataLabel));
    CScriptEvent event;
    event.LoadFromGff(root.GetStruct(EventLabel));

    // Written back into the loaded document and read again. The document accepts schemas whose
    // fields share a slot, which a write can leave unsound, so only the writers' memory safety is
    // checked here, not the document's soundness afterwards.
    table.WriteV4(root);
    record.SaveToGffV4(root.GetStruct(DataLabel));
    event.SaveToGff(root.GetStruct(EventLabel));
    ScriptVarTable again;
    again.LoadV4(root, true, false);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 8 && std::memcmp(data, "GFF V4.0", 8) == 0)
        ReadV4(data, size);
    else
        ReadV32(data, size);
    return 0;
}
