#pragma once
// Quiet worlds for the story fuzz targets: a plot manager and a journal that reach nothing of the
// running game (no scripts run, no player, no options), so every input exercises only the readers
// and the journal's own operations.

#include "story/journal/Journal.h"
#include "story/plot/PlotManager.h"

namespace StoryFuzz
{
struct QuietJournalWorld final : Journal::Environment
{
    PlotManager* plots = nullptr;
    bool IsPlotAssistOn() override { return true; }
    CCObject* GetPlayerObject() override { return nullptr; }
    CCObject* FindPlacedObject(ObjectId) override { return nullptr; }
    ObjectId GetObjectByTag(const YDBase::YDString&, int32_t) override { return InvalidObjectId; }
    PlotManager* GetPlotManager() override { return plots; }
    void PostQuestCompleted(const YDBase::YDString&) override {}
};

struct QuietPlotWorld final : PlotManager::Environment
{
    Journal* journal = nullptr;
    Journal* GetJournal() override { return journal; }
    bool RunPlotScript(const PlotManager::ScriptCall& call) override { return (call.flag & 1) == 0; }
    bool ShowTutorials() override { return true; }
    void AddTutorial(const YDBase::YDString&, int32_t) override {}
    void AddQuestUberAlert(const YDBase::YDString&, const YDBase::YDString&, int32_t) override {}
    void SetQuestAlert(const YDBase::YDString&, const YDBase::YDString&, bool, bool) override {}
    // Types 5 and 12 are codex types, 6 a tutorial type.
    bool GetTableInt(int32_t, int32_t row, uint32_t column, int32_t& out) override
    {
        out = (column == PlotManager::CodexTypeColumn && (row == 5 || row == 12)) ||
              (column == PlotManager::TutorialTypeColumn && row == 6);
        return true;
    }
    bool IsCodexException(const YDBase::YDString&, int32_t flag) override { return flag == 0; }
};
}
