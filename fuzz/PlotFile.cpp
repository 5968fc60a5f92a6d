// Reads a plot file (".plo", GFF V4.0) as the plot manager holds it: every query of every plot,
// then every listed flag set and read (the journal, codex and tutorial routes included) and all
// codex flags set. A damaged file must give defaults, never a read outside its bytes, a crash or a
// hang.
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
