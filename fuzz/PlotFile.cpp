// Reads a plot file (".plo", GFF V4.0) as the plot manager holds it: every query of every plot,
// then flags below 0 and at the top of the range set, every listed flag set and read (the
// journal, codex and tutorial routes included) and all codex flags set. A damaged file must give
// defaults, never a read outside its bytes, a crash or a hang.
#include "StoryFuzzWorld.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StoryFuzz::QuietJournalWorld journalWorld;
    Journal journal(&journalWorld);
    StoryFuzz::QuietPlotWorld plotWorld;
    plotWorld.journal = &journal;
    PlotManager manager(&plotWorld);
    journalWorld.plots = &manager;
    manager.AddPlotFile(YDBase::YDString(u"fuzz.plo"), std::vector<uint8_t>(data, data + size));
    manager.FinishLoading();

    std::vector<YDBase::YDString> guids;
    for (int32_t i = 0; i < manager.GetRecordCount(); ++i)
        guids.push_back(manager.GetRecord(i).guid);
    for (const YDBase::YDString& guid : guids)
    {
        const YDBase::YDString name = manager.GetPlotResRef(guid);
        if (manager.FindPlot(guid) == nullptr)
            std::abort();
        manager.GetPlotName(guid);
        manager.GetRootPlotName(guid);
        manager.GetRootPlotResRef(name);
        manager.GetPlotPausesGame(guid);
        manager.GetNameStringId(guid);
        for (int32_t flag : {0, 1, 127, 128, 200, -1})
        {
            manager.GetPlotFlagName(guid, flag);
            manager.GetPlotFlagText(guid, flag);
            manager.GetPlotFlagRewardId(guid, flag);
            manager.GetPlotFlag(guid, flag, true, InvalidObjectId);
        }
    }
    // Flags below 0 and at the top of the range are refused or end a tutorial run: whatever the
    // file lists, no set may reach the record around the flag words.
    for (int32_t i = 0; i < manager.GetRecordCount(); ++i)
    {
        const PlotRecord before = manager.GetRecord(i);
        for (int32_t flag : {-1, -2, -31, -32, -33, -34, -65, INT32_MIN, INT32_MAX - 1, INT32_MAX})
        {
            if (flag >= 0 && !manager.IsPlotFlagDefined(before.guid, flag))
                continue;
            manager.SetPlotFlag(before.guid, flag, true, true, InvalidObjectId);
            manager.SetPlotFlag(before.guid, flag, false, true, InvalidObjectId);
            const PlotRecord& after = manager.GetRecord(i);
            if (after.entryIndex != before.entryIndex || after.resourceIndex != before.resourceIndex)
                std::abort();
            if (flag < 0 && after.flagWords != before.flagWords)
                std::abort();
        }
    }
    for (const YDBase::YDString& guid : guids)
    {
        for (int32_t flag = -1; flag < 140; ++flag)
        {
            if (!manager.IsPlotFlagDefined(guid, flag))
                continue;
            manager.SetPlotFlag(guid, flag, true, true, InvalidObjectId);
            if (flag >= 0 && flag < PlotManager::StoredFlagCount && !manager.GetPlotFlag(guid, flag, false, InvalidObjectId))
                std::abort();
            manager.SetPlotFlag(guid, flag, false, false, InvalidObjectId);
        }
    }
    manager.SetAllCodexFlags();
    return 0;
}
