// Reads the party's plot save ("PLMR": the struct itself, or a save game holding it in field
// 16000) into a plot manager that knows no plot file, saves it into a fresh document and reads
// that back: every saved plot must come back with its flags, in order.
#include "StoryFuzzWorld.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "tools/fixtures/SaveStructSlot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GFF4Document input;
    if (!input.Load(data, size))
        return 0;
    const GFF4Struct root = input.GetRootStruct();
    const GFF4Struct plmr = root.HasField(PlotManager::EntryListLabel) ? root : root.GetStruct(Fixtures::SaveSlotField);

    StoryFuzz::QuietPlotWorld world;
    PlotManager manager(&world);
    manager.LoadState(plmr);
    for (int32_t i = 0; i < manager.GetRecordCount(); ++i)
        manager.GetPlotFlag(manager.GetRecord(i).guid, i % 130, true, InvalidObjectId);

    GFF4Document saved;
    GFF4Struct slot = Fixtures::NewSaveSlot(saved, &PlotManager::DeclareSaveStructs);
    if (slot.IsEmpty())
        std::abort();
    manager.SaveState(slot);
    GFF4Document reread;
    const GFF4Struct loaded = Fixtures::RereadSaveSlot(saved, reread);
    if (loaded.IsEmpty())
        std::abort();
    PlotManager copy(&world);
    copy.LoadState(loaded);
    if (copy.GetRecordCount() != manager.GetRecordCount())
        std::abort();
    for (int32_t i = 0; i < manager.GetRecordCount(); ++i)
    {
        if (copy.GetRecord(i).guid != manager.GetRecord(i).guid || copy.GetRecord(i).flagWords != manager.GetRecord(i).flagWords)
            std::abort();
    }
    return 0;
}
