// The heroes that have saves, newest first, described from each one's newest save; selecting,
// deleting and importing them.

#include "client/SaveLoadProxy.h"

#include "base/app/services/ISystems.h"
#include "base/files/PathCategories.h"
#include "base/hash/Crc32.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "client/module/CCModule.h"
#include "client/saveload/SaveLoadTexts.h"
#include "messages/game/GameFlowMessages.h"
#include "resources/manager/FolderListing.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/C2DASource.h"
#include "resources/rules/CRules.h"

#include <algorithm>

namespace
{
using YDBase::YDString;

constexpr int32_t kClassTable = 3;
constexpr int32_t kRaceTable = 5;
constexpr int32_t kGenderTable = 92;
constexpr int32_t kBackgroundTable = 210;
constexpr int32_t kCharGenScreen = 1;
// The "ModuleOverrides" column of the tags a hero may bring into the module.
constexpr uint32_t kAcceptedTagsColumn = 0x4612C7F7;
constexpr const char16_t* kBlanks = u" \t";

// A talk-table string id from a rules table cell; false when the table, row or cell is missing.
bool LookUpStringId(int32_t table, int32_t row, const char16_t* column, TlkString& out)
{
    const CRules* rules = CRules::GetInstance();
    int32_t stringId = 0;
    if (!rules || !rules->Get2DAInt(table, row, C2DASource::HashColumnName(column), stringId))
        return false;
    out = TlkString(static_cast<uint32_t>(stringId));
    return true;
}

// The background table has a text column per race: the race's Label in lower case names the
// column, and the background number picks the row. A race labelled "Elf" would read the column
// "elf".
bool LookUpBackground(int32_t race, int32_t background, TlkString& out)
{
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    if (!manager || !manager->GetTable(kRaceTable) || !manager->GetTable(kBackgroundTable))
        return false;
    YDString label;
    if (!rules->Get2DAString(kRaceTable, race, C2DASource::HashColumnName(u"Label"), label))
        return false;
    const YDString lower = label.ToLower();
    int32_t stringId = 0;
    if (!rules->Get2DAInt(kBackgroundTable, background, Crc32Wide(lower.c_str(), lower.Length()), stringId))
        return false;
    out = TlkString(static_cast<uint32_t>(stringId));
    return true;
}

YDString CurrentModuleName()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    const CCModule* module = app ? app->GetModule() : nullptr;
    return module ? module->GetModuleName() : YDString();
}

std::vector<YDString> SplitTrimmed(const YDString& text, const char16_t* separators)
{
    std::vector<YDString> parts;
    text.Split(separators, parts);
    for (YDString& part : parts)
        part = part.Trim(kBlanks);
    return parts;
}
}

// The list owns its HeroInfo objects through plain pointers, so they are deleted before the
// pointers are dropped. Whatever still points at a hero, or at a string inside one, is invalid
// after this call.
void SaveLoadProxy::ClearHeroList()
{
    YDBase::YDDynArray<HeroInfo*>& list = m_heroList.MutableValue();
    for (HeroInfo* hero : list)
        delete hero;
    list.Clear();
    m_heroList.NotifyChanged();
}

void SaveLoadProxy::RebuildHeroList(bool importFilter)
{
    ClearHeroList();
    std::vector<HeroSaveCandidate> candidates;
    CollectHeroCandidates(candidates);
    for (const HeroSaveCandidate& candidate : candidates)
    {
        const SaveMetadata metadata = SaveMetadata::ReadFor(candidate.path);
        // A save that does not record its module names cannot be judged, so its hero stays in the
        // list even under the filter.
        if (importFilter && metadata.Has(SaveMetadata::ModuleNames) && IsExcludedFromImport(metadata))
            continue;
        AddHeroInfo(candidate, metadata);
    }
}

void SaveLoadProxy::CollectHeroCandidates(std::vector<HeroSaveCandidate>& out) const
{
    const YDString players = SaveGameGff::GetPlayersFolder();
    if (players.IsEmpty())
        return;
    std::vector<YDFileAccess::FileListEntry> entries;
    YDFileAccess::FindFiles(players, YDString(u"*"), entries, true);
    for (const YDFileAccess::FileListEntry& entry : entries)
    {
        // A name that is not one folder name could lead a later delete or import elsewhere.
        if (!YDFileAccess::IsSafePathComponent(entry.name))
            continue;
        // One candidate is carried through all the save types, so the newest save of any type
        // wins. A slot still at -1 after the loop means that no usable save turned up, and the
        // hero is left out.
        HeroSaveCandidate best;
        // The name is joined on without a separator, so GetPlayersFolder has to end in one;
        // DeleteHeroFolder relies on the same.
        const YDString savesFolder = players + entry.name + u"\\Saves";
        std::vector<YDFileAccess::FileListEntry> slotFolders;
        YDFileAccess::FindFiles(savesFolder, YDString(u"*"), slotFolders, false);
        for (int32_t type = SaveGameGff::Manual; type <= SaveGameGff::PostCampaign; ++type)
            FindNewestSave(savesFolder, slotFolders, type, best);
        if (best.slot != -1)
        {
            best.heroFolder = entry.name;
            out.push_back(std::move(best));
        }
    }
}

// Raises best to the newest usable save of one type, or leaves it untouched. The caller passes the
// same best for each type and lists the saves folder only once.
void SaveLoadProxy::FindNewestSave(const YDString& savesFolder,
                                   const std::vector<YDFileAccess::FileListEntry>& savesListing, int32_t saveType,
                                   HeroSaveCandidate& best)
{
    const YDString prefix = SaveGameGff::GetSaveTypePrefix(saveType);
    std::vector<YDFileAccess::FileListEntry> slotFolders;
    YDFileAccess::SelectFiles(savesListing, prefix + u"*", slotFolders, false);
    for (const YDFileAccess::FileListEntry& slotFolder : slotFolders)
    {
        if (!slotFolder.isFolder)
            continue;
        const YDString folder = YDString::Formatted(u"%ls\\%ls", savesFolder.c_str(), slotFolder.name.c_str());
        // One listing of the slot folder gives both its saves and whether its screenshot is there.
        std::vector<YDFileAccess::FileListEntry> listing;
        std::vector<YDFileAccess::FileListEntry> saves;
        if (!YDFileAccess::FindFiles(folder, YDString(u"*"), listing, false))
            continue;
        YDFileAccess::SelectFiles(listing, YDString(u"*.das"), saves, true);
        if (saves.empty())
            continue;
        // Only the first .das entry of a slot folder is looked at; it stands for the whole slot.
        const YDFileAccess::FileListEntry& save = saves.front();
        const int64_t stamp = static_cast<int64_t>(save.lastWriteTime);
        // Only a strictly newer save replaces the best one: with stamps 100, 300 and 300 the first
        // 300 stays.
        if (save.isFolder || save.size == 0 || stamp <= best.timeStamp)
            continue;
        // The fields change together, so that best does not mix the time of one save with the
        // slot, type or path of another.
        best.timeStamp = stamp;
        best.slot = SaveLoad::SlotNumberOf(slotFolder.name.Mid(prefix.Length()));
        best.saveType = saveType;
        best.path = folder + u"\\" + save.name;
        best.screenshot = SaveLoad::FindListedScreenshot(slotFolder.name, prefix, best.slot, listing);
    }
}

// Decides in two stages. If ModuleOverrides has a row for the running module, the hero's module
// tags alone decide; otherwise the hero is excluded when the save lists this very module among
// those played.
bool SaveLoadProxy::IsExcludedFromImport(const SaveMetadata& metadata) const
{
    const YDString moduleName = CurrentModuleName();
    const CRules* rules = CRules::GetInstance();
    const C2DASource* overrides =
        rules && rules->GetManager() ? rules->GetManager()->GetTableByName(YDString(u"ModuleOverrides")) : nullptr;
    bool matched = false;
    std::vector<YDString> accepted;
    if (overrides)
    {
        const int32_t nameColumn = overrides->GetColumnIndex(C2DASource::HashColumnName(u"ModuleName"));
        const int32_t tagsColumn = overrides->GetColumnIndex(kAcceptedTagsColumn);
        for (int32_t row = 0; row < overrides->GetRowCount(); ++row)
        {
            YDString name;
            if (!overrides->GetStringByIndex(row, nameColumn, name) || name.Trim(kBlanks) != moduleName)
                continue;
            // Set even when the row's tags cannot be read: the module then accepts no tag, rather
            // than falling back to the module names. Several rows for one module add up their
            // tags.
            matched = true;
            YDString tags;
            if (overrides->GetStringByIndex(row, tagsColumn, tags))
                for (YDString& tag : SplitTrimmed(tags, u","))
                    accepted.push_back(std::move(tag));
        }
    }
    if (matched)
    {
        // One tag outside the accepted ones is enough to exclude: with "a,b" in the table, a save
        // tagged "a;b" passes and "a;c" does not. The table separates by commas, the save by
        // semicolons.
        for (const YDString& tag : SplitTrimmed(metadata.GetString(SaveMetadata::ModuleTags), u";"))
        {
            if (std::find(accepted.begin(), accepted.end(), tag) == accepted.end())
                return true;
        }
        return false;
    }
    // With no module running there is nothing the hero could already have played, so the hero is
    // kept.
    if (moduleName.IsEmpty())
        return false;
    // Whole entries only: a hero who played "qmk_dlc" did not play "qmk".
    std::vector<YDString> played;
    metadata.GetString(SaveMetadata::ModuleNames).Split(u";", played);
    return std::find(played.begin(), played.end(), moduleName) != played.end();
}

// Builds the entry from the candidate first, then adds what the metadata offers. A save with
// unreadable metadata still gives an entry, with class and level -1 and the folder name as the
// hero's name.
void SaveLoadProxy::AddHeroInfo(const HeroSaveCandidate& candidate, const SaveMetadata& metadata)
{
    SaveLoad::ITexts& texts = SaveLoad::GetTexts();
    auto* hero = new HeroInfo(candidate.heroFolder, candidate.timeStamp);
    hero->lastPlayed.SetValue(texts.DateText(candidate.timeStamp));
    hero->screenshot.SetValue(
        GetSlotScreenshotPath(candidate.heroFolder, candidate.slot, candidate.saveType, candidate.screenshot));
    hero->classId.SetValue(-1);
    hero->level.SetValue(-1);
    if (metadata.IsReadable())
    {
        hero->timePlayed.SetValue(texts.DurationText(metadata.GetInt(SaveMetadata::SecondsPlayed)));
        hero->name.SetValue(metadata.GetString(SaveMetadata::HeroName));
        const int32_t heroClass = metadata.GetInt(SaveMetadata::ClassId);
        const int32_t race = metadata.GetInt(SaveMetadata::Race);
        hero->classId.SetValue(heroClass);
        TlkString text;
        // A text is set only when its lookup worked. The variable is shared by the four lookups,
        // so without the test a failed one would show the text of the lookup before it.
        if (LookUpStringId(kClassTable, heroClass, u"NameStrRef", text))
            hero->heroClass.SetValue(text);
        if (LookUpStringId(kGenderTable, metadata.GetInt(SaveMetadata::Gender), u"Name", text))
            hero->gender.SetValue(text);
        if (LookUpStringId(kRaceTable, race, u"Name", text))
            hero->race.SetValue(text);
        if (LookUpBackground(race, metadata.GetInt(SaveMetadata::Background), text))
            hero->background.SetValue(text);
        hero->lastLocation.SetValue(metadata.GetString(SaveMetadata::Area));
        hero->level.SetValue(metadata.GetInt(SaveMetadata::Level));
    }
    if (hero->name.Value().IsEmpty())
        hero->name.SetValue(candidate.heroFolder);
    SaveLoad::InsertNewestFirst(m_heroList.MutableValue(), hero);
}

void SaveLoadProxy::DeleteHeroFolder(const YDString& folderName)
{
    // The name becomes part of a path to delete, so one that is not a single folder name ends the
    // call here without any message.
    if (!YDFileAccess::IsSafePathComponent(folderName))
        return;
    SaveLoad::DeleteFolderBelowPlayers(SaveGameGff::GetPlayersFolder() + folderName);
}

bool SaveLoadProxy::HandleMessage(const RefreshHeroesMessage&)
{
    RebuildHeroList(false);
    return true;
}

bool SaveLoadProxy::HandleMessage(const RefreshHeroesForImportMessage&)
{
    RebuildHeroList(true);
    // With no hero left to import, the ImportEnabled flag is turned off. This handler does not
    // turn it back on when there are heroes.
    if (m_heroList.Value().IsEmpty())
    {
        CClientExoApp* app = CClientExoApp::GetInstance();
        if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
            gui->SetScreenFlag(kCharGenScreen, YDString(u"ImportEnabled"), false);
    }
    return true;
}

bool SaveLoadProxy::HandleMessage(const SelectHeroMessage& message)
{
    const YDBase::YDDynArray<HeroInfo*>& heroes = m_heroList.Value();
    // An index outside the list keeps the current hero; the save list is rebuilt either way.
    if (message.hero >= 0 && message.hero < heroes.Size())
        SetCurrentHero(heroes[message.hero]->name.Value(), heroes[message.hero]->heroFolder);
    RebuildSaveList();
    return true;
}

bool SaveLoadProxy::HandleMessage(const DeleteHeroMessage& message)
{
    const YDBase::YDDynArray<HeroInfo*>& heroes = m_heroList.Value();
    if (message.hero < 0 || message.hero >= heroes.Size())
        return true;
    // The folder name belongs to an entry that the rebuild deletes, so the folder has to go first.
    // The rebuild is unfiltered, as it is for RefreshHeroesMessage.
    DeleteHeroFolder(heroes[message.hero]->heroFolder);
    RebuildHeroList(false);
    return true;
}

// Makes the chosen hero current and imports the character of the chosen save into the player. A
// bad hero index changes nothing beyond the reset of the item issues; a bad save index returns
// after the hero has already been made current.
bool SaveLoadProxy::SelectHeroForImport(int32_t heroIndex, int32_t saveIndex, bool appearanceOnly, bool rebuildSaveList)
{
    SetImportItemIssues(false);
    const YDBase::YDDynArray<HeroInfo*>& heroes = m_heroList.Value();
    if (heroIndex < 0 || heroIndex >= heroes.Size())
        return false;
    m_currentHero.MutableValue() = heroes[heroIndex]->name.Value();
    m_currentHeroDir.SetValue(heroes[heroIndex]->heroFolder);
    // saveIndex counts in the save list. Without a rebuild that list must already be the one of
    // this hero, or the index picks an entry of another.
    if (rebuildSaveList)
        RebuildSaveList();
    const YDBase::YDDynArray<SaveFileInfo*>& saves = m_saveFileList.Value();
    if (saveIndex < 0 || saveIndex >= saves.Size())
        return false;
    (appearanceOnly ? m_importingAppearance : m_importingHero) = true;
    bool imported = false;
    CClientExoApp* app = CClientExoApp::GetInstance();
    SaveGameGff* storage = app ? app->GetSaveGameGff() : nullptr;
    CCPlayer* player = app ? app->GetPlayer() : nullptr;
    const YDString folder = SafeHeroDir();
    // The order matters: the save is loaded, then its document opened, and only then are the
    // player and party structs taken from it. The first step that fails stops the chain, and the
    // method returns false.
    if (storage && player && !folder.IsEmpty() &&
        storage->LoadFromSlot(folder, saves[saveIndex]->slot.Value(), saves[saveIndex]->saveType.Value()) &&
        storage->OpenDocument() &&
        player->ImportPlayerFromSave(storage->GetPlayerCreatureStruct(), storage->GetPartyStruct(), appearanceOnly))
    {
        // The other save's areas are its hero's world, not this game's: an area loaded later
        // would otherwise take that save's object id and objects.
        storage->ForgetAreas();
        // The imported hero saves into a folder of its own; the hero it came from keeps its folder.
        storage->SetHeroFolderName(YDString());
        if (storage->EnsureHeroFolder())
        {
            m_currentHeroDir.SetValue(storage->GetHeroFolderName());
            imported = true;
        }
    }
    // Both flags are lowered whatever the outcome. They are raised only once both indexes have
    // passed, so the early returns above cannot leave one set.
    m_importingHero = false;
    m_importingAppearance = false;
    return imported;
}
