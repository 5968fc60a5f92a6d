// The current hero's saves, newest first, and the slots that the next save of each type uses.

#include "client/SaveLoadProxy.h"

#include "base/files/FileAccess.h"
#include "client/SaveGameGff.h"
#include "client/saveload/SaveLoadTexts.h"
#include "client/saves/SaveParticipants.h"
#include "resources/manager/FolderListing.h"

#include <set>

namespace
{
using YDBase::YDString;

constexpr uint32_t kNewSaveText = 336242;
constexpr uint32_t kAutomaticLabel = 399579;
constexpr uint32_t kQuickLabel = 336243;
constexpr uint32_t kPostCampaignLabel = 395082;

// Manual saves get no label, and AddSaveFileInfo leaves out the slot number as well when the label
// is empty.
YDString LabelOf(int32_t saveType)
{
    SaveLoad::ITexts& texts = SaveLoad::GetTexts();
    switch (saveType)
    {
    case SaveGameGff::Automatic:
        return texts.GetString(kAutomaticLabel);
    case SaveGameGff::Quick:
        return texts.GetString(kQuickLabel);
    case SaveGameGff::PostCampaign:
        return texts.GetString(kPostCampaignLabel);
    default:
        return {};
    }
}

}

void SaveLoadProxy::ClearSaveList()
{
    // -1 stands for no hero chosen; RebuildSaveList replaces it once there is one.
    for (SmartData::IntAttribute* slot : {&m_openSlot, &m_autoSaveSlot, &m_quickSaveSlot, &m_postCampaignSlot})
        slot->SetValue(-1);
    YDBase::YDDynArray<SaveFileInfo*>& list = m_saveFileList.MutableValue();
    for (SaveFileInfo* entry : list)
        delete entry;
    list.Clear();
    m_saveFileList.NotifyChanged();
}

void SaveLoadProxy::RebuildSaveList()
{
    ClearSaveList();
    if (m_currentHero.Value().IsEmpty())
        return;
    // A hero with no folder yet has no saves, so the first save of each type goes to slot 1.
    for (SmartData::IntAttribute* slot : {&m_openSlot, &m_autoSaveSlot, &m_quickSaveSlot, &m_postCampaignSlot})
        slot->SetValue(1);
    if (!m_currentHeroDir.Value().IsEmpty())
    {
        std::vector<YDFileAccess::FileListEntry> listing;
        // An empty result from SafeHeroDir leaves the listing empty, and ScanSaveSlots then
        // answers slot 1 for a type that has slots.
        if (const YDString heroDir = SafeHeroDir(); !heroDir.IsEmpty())
            YDFileAccess::FindFiles(SaveGameGff::GetSavesFolder(heroDir) + u"\\", YDString(u"*"), listing, false);
        m_openSlot.SetValue(ScanSaveSlots(SaveGameGff::Manual, listing));
        if (m_mode.Value() != SaveScreen)
        {
            m_autoSaveSlot.SetValue(ScanSaveSlots(SaveGameGff::Automatic, listing));
            m_quickSaveSlot.SetValue(ScanSaveSlots(SaveGameGff::Quick, listing));
            m_postCampaignSlot.SetValue(ScanSaveSlots(SaveGameGff::PostCampaign, listing));
        }
    }
    // Added after the scan and at a fixed place: with its time stamp of 0 a sorted insert would
    // put it last, while it belongs at the top.
    if (m_mode.Value() == SaveScreen)
        m_saveFileList.MutableValue().Insert(0, MakeNewSaveEntry());
    m_saveFileList.NotifyChanged();
}

SaveFileInfo* SaveLoadProxy::MakeNewSaveEntry() const
{
    // Slot -1 and time 0 mark an entry that has no save on disk yet. The caller puts it in the
    // list, which then owns it.
    auto* entry = new SaveFileInfo(-1, SaveGameGff::Manual, 0, YDString());
    SaveLoad::ITexts& texts = SaveLoad::GetTexts();
    // The talk-table text is shown as it stands: it is data, never a format.
    entry->name.SetValue(texts.GetString(kNewSaveText));
    SaveMetadataFacts facts;
    const SaveParticipants& participants = GetSaveParticipants();
    // describePlayer may be unset, so it is tested before the call. Without a description the
    // entry shows a play time of 0 and its class is not set here.
    const bool described = participants.describePlayer && participants.describePlayer(facts);
    if (described && facts.hasCreature && facts.hasStats)
        entry->classId.SetValue(facts.heroClass);
    entry->timePlayed.SetValue(texts.DurationText(described ? facts.secondsPlayed : 0));
    return entry;
}

// Adds an entry for each usable save of one type and returns the slot for the next one: the lowest
// free slot from 1 up or, for a full type other than manual, the slot of its oldest save. 0 means
// that there is none to use.
int32_t SaveLoadProxy::ScanSaveSlots(int32_t saveType, const std::vector<YDFileAccess::FileListEntry>& savesListing)
{
    // One past the highest slot, so a highest slot of -1 gives 0 and the type is skipped.
    const int32_t limit = SaveLoad::HighestSlot(saveType) + 1;
    if (limit == 0)
        return 0;
    const YDString heroDir = SafeHeroDir();
    if (heroDir.IsEmpty())
        return 1;
    std::set<int32_t> used{0};
    const YDString prefix = SaveGameGff::GetSaveTypePrefix(saveType);
    const YDString savesFolder = SaveGameGff::GetSavesFolder(heroDir) + u"\\";
    std::vector<YDFileAccess::FileListEntry> slotFolders;
    YDFileAccess::SelectFiles(savesListing, prefix + u"*", slotFolders, true);
    for (const YDFileAccess::FileListEntry& slotFolder : slotFolders)
    {
        if (!slotFolder.isFolder)
            continue;
        const YDString folder = savesFolder + slotFolder.name;
        // One listing of the slot folder gives both its saves and whether its screenshot is there.
        std::vector<YDFileAccess::FileListEntry> listing;
        std::vector<YDFileAccess::FileListEntry> saves;
        if (!YDFileAccess::FindFiles(folder, YDString(u"*"), listing, false))
            continue;
        YDFileAccess::SelectFiles(listing, YDString(u"*.das"), saves, true);
        if (saves.empty())
            continue;
        const YDFileAccess::FileListEntry& save = saves.front();
        // A slot folder whose save is empty is not marked as used, so its number may be given out
        // again.
        if (save.isFolder || save.size == 0)
            continue;
        const int32_t slot = SaveLoad::SlotNumberOf(slotFolder.name.Mid(prefix.Length()));
        used.insert(slot);
        const SaveMetadata metadata = SaveMetadata::ReadFor(folder + u"\\" + save.name);
        const SaveLoad::ListedScreenshot screenshot = SaveLoad::FindListedScreenshot(slotFolder.name, prefix, slot, listing);
        AddSaveFileInfo(slot, saveType, save.name, static_cast<int64_t>(save.lastWriteTime), metadata,
                        GetSlotScreenshotPath(heroDir, slot, saveType, screenshot));
    }
    // With slots 1, 2 and 4 taken this returns 3.
    for (int32_t slot = 1; slot < limit; ++slot)
    {
        if (!used.count(slot))
            return slot;
    }
    if (saveType == SaveGameGff::Manual)
        return 0;
    // Every slot is taken: the oldest save of the type gives up its slot.
    const YDBase::YDDynArray<SaveFileInfo*>& list = m_saveFileList.Value();
    // The list runs from newest to oldest, so the walk starts at the end. With automatic saves in
    // slots 2, 1 and 3, newest first, slot 3 is returned. The type is tested because the list also
    // holds the types scanned before.
    for (int32_t i = list.Size() - 1; i >= 0; --i)
    {
        if (list[i]->saveType.Value() == saveType && list[i]->slot.Value() > 0)
            return list[i]->slot.Value();
    }
    return 0;
}

void SaveLoadProxy::AddSaveFileInfo(int32_t slot, int32_t saveType, const YDString& fileName, int64_t timeStamp,
                                    const SaveMetadata& metadata, const YDString& screenshot)
{
    if (saveType < SaveGameGff::Manual || saveType > SaveGameGff::PostCampaign)
        return;
    SaveLoad::ITexts& texts = SaveLoad::GetTexts();
    const YDString label = LabelOf(saveType);
    // Slot 3 of a labelled type gives the label, then " (3) - ", then the shown name.
    const YDString separator = label.IsEmpty() ? YDString() : YDString::Formatted(u" (%d) - ", slot);
    auto* entry = new SaveFileInfo(slot, saveType, timeStamp, screenshot);
    YDString shown = fileName;
    if (metadata.IsReadable())
    {
        const YDString area = metadata.GetString(SaveMetadata::Area);
        const YDString saveName = metadata.GetString(SaveMetadata::SaveName);
        if (!area.IsEmpty())
            entry->area.SetValue(area);
        // The first that is not empty wins: the save's own name, its area, the file name.
        shown = !saveName.IsEmpty() ? saveName : !area.IsEmpty() ? area : fileName;
        entry->timePlayed.SetValue(texts.DurationText(metadata.GetInt(SaveMetadata::SecondsPlayed)));
        if (m_mode.Value() == LoadScreen)
            entry->story.SetValue(metadata.GetString(SaveMetadata::Story));
        entry->classId.SetValue(metadata.GetInt(SaveMetadata::ClassId));
    }
    entry->name.SetValue(label + separator + shown);
    entry->lastPlayed.SetValue(texts.DateText(timeStamp));
    // Keeping the list sorted at each insert is what lets ScanSaveSlots find the oldest save from
    // the end.
    SaveLoad::InsertNewestFirst(m_saveFileList.MutableValue(), entry);
}
