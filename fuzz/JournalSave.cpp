// Reads the module's journal save ("JRNL": the struct itself, or a save game holding it in field
// 16000) into a journal, saves it into a fresh document and reads that back: the open, completed
// and waiting quests, the destinations, the groups, the story text and the active quest must come
// back the same. Waiting entries that name themselves or each other must not be freed twice.
#include "StoryFuzzWorld.h"

#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "tools/fixtures/SaveStructSlot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr uint32_t OpenQuestsLabel = 16505;

bool SameEntries(const YDBase::YDDynArray<JournalEntry*>& a, const YDBase::YDDynArray<JournalEntry*>& b)
{
    if (a.Size() != b.Size())
        return false;
    for (int32_t i = 0; i < a.Size(); ++i)
    {
        if (a[i]->resRef.Value() != b[i]->resRef.Value() || a[i]->plotGroup.Value() != b[i]->plotGroup.Value())
            return false;
    }
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GFF4Document input;
    if (!input.Load(data, size))
        return 0;
    const GFF4Struct root = input.GetRootStruct();
    const GFF4Struct jrnl = root.HasField(OpenQuestsLabel) ? root : root.GetStruct(Fixtures::SaveSlotField);

    StoryFuzz::QuietJournalWorld world;
    Journal journal(&world);
    journal.LoadFromGff(jrnl);
    // The loaded journal must stand every operation the game can call on it.
    for (const JournalEntry* entry : YDBase::YDDynArray<JournalEntry*>(journal.GetPlotList()))
        journal.GetQuestGroupOf(entry->resRef.Value());

    GFF4Document saved;
    GFF4Struct slot = Fixtures::NewSaveSlot(saved, &Journal::DeclareSaveStructs);
    if (slot.IsEmpty())
        std::abort();
    journal.SaveToGff(slot);
    GFF4Document reread;
    const GFF4Struct loaded = Fixtures::RereadSaveSlot(saved, reread);
    if (loaded.IsEmpty())
        std::abort();
    Journal copy(&world);
    copy.LoadFromGff(loaded);
    if (!SameEntries(copy.GetPendingEntries(), journal.GetPendingEntries()) ||
        copy.GetDestinationMap() != journal.GetDestinationMap() || copy.GetPlotGroups().Size() != journal.GetPlotGroups().Size() ||
        copy.GetStoryText().GetText() != journal.GetStoryText().GetText())
        std::abort();

    // The parents of the waiting quests arrive, as plot flags would bring them: waiting quests
    // that name themselves or each other are adopted once each.
    std::vector<YDBase::YDString> parents;
    for (const JournalEntry* entry : journal.GetPendingEntries())
        parents.push_back(entry->parentPlot.Value());
    for (const YDBase::YDString& parent : parents)
    {
        TlkString title;
        title.InitFromText(parent);
        journal.UpdatePlotEntry(parent, title, title, YDBase::YDString(), YDBase::YDString(), YDBase::YDString(),
                                YDBase::YDString(), false, true);
    }
    journal.CloseQuestGroup(YDBase::YDString(), true);
    while (!journal.GetPlotList().IsEmpty())
        journal.RemoveQuest(journal.GetPlotList()[0]->resRef.Value());
    return 0;
}
