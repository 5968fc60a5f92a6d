/*
 * Carries out the interface's requests to save, load, resume and delete games, and keeps the hero
 * and save list that the save and load screens show. A request passes the idle check, refreshes
 * the hero and the save list where it needs them, settles on a slot or file and is then handed to
 * the client app, which does the saving or loading. The list's entries carry only slot and type,
 * so they are paired with the current hero folder whenever a path is needed. That folder goes
 * through SafeHeroDir first, and an empty result stops a load or a delete.
 */
#include "client/SaveLoadProxy.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/SaveGameGff.h"
#include "client/saves/SaveParticipants.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/GameFlowMessages.h"
#include "resources/manager/FolderListing.h"

#include <utility>
#include <vector>

namespace
{
using YDBase::YDString;

constexpr int32_t kLoadSound = 69;
constexpr int32_t kSaveSound = 70;
constexpr int32_t kQuickSaveSound = 71;

// Silent when the app or its GUI system is not there.
void PlayInterfaceSound(int32_t row)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->PlaySound(row, YDString(u"Click"));
}

// When a file was last written, to the nanosecond: two saves within one second keep their order.
// False when there is no such file (or it is a folder).
bool FileWriteTime(const YDString& path, std::pair<uint64_t, uint32_t>& out, uint64_t* size = nullptr)
{
    // Splits at the last backslash: "C:\a\b.das" is looked up as "b.das" in "C:\a". A path without
    // a backslash is refused, so an empty result of FindSaveFile can be passed in unchecked.
    const int separator = path.ReverseFind(u'\\');
    std::vector<YDFileAccess::FileListEntry> found;
    if (separator < 0 ||
        !YDFileAccess::FindFiles(path.Left(static_cast<uint32_t>(separator)), path.Mid(static_cast<uint32_t>(separator) + 1),
                                 found, false) ||
        found.empty() || found.front().isFolder)
        return false;
    // Pairs compare by the first part and then by the second, so (100, 5) is older than (100, 7),
    // and both are older than (101, 0).
    out = {found.front().lastWriteTime, found.front().lastWriteNanoseconds};
    if (size)
        *size = found.front().size;
    return true;
}
}

// Without a game mode controller the answer is false, so requests are refused rather than started
// in an unknown state.
bool IsSaveLoadIdle()
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    if (!controller)
        return false;
    // A switch to the loading mode that is still pending counts as busy; otherwise a second
    // request could slip in before the mode changes.
    if (controller->HasPendingSwitchTo(GameModeNumber::Loading))
        return false;
    if (controller->GetCurrentGameMode() != GameModeNumber::Loading)
        return true;
    // In the loading mode only a known operation other than loading or writing a save counts as
    // idle. A negative kind is treated as busy.
    const int32_t kind = controller->GetLoadingOperationKind();
    return kind >= 0 && kind != GameModeLoadingData::LoadSave && kind != GameModeLoadingData::Save;
}

QM_DEFINE_RECEIVER_TYPE(SaveLoadProxy, SmartData::SmartObject)

void SaveLoadProxy::RegisterMessageHandlers()
{
    using Self = SaveLoadProxy;
    Messages::RegisterMemberHandler<Self, SetSaveLoadModeMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SaveGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, LoadGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, ResumeGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, LoadExternalSaveMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DeleteSaveGameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SaveKeyFrameMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RefreshHeroesMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, RefreshHeroesForImportMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, SelectHeroMessage>(&Self::HandleMessage);
    Messages::RegisterMemberHandler<Self, DeleteHeroMessage>(&Self::HandleMessage);
}

SaveLoadProxy::SaveLoadProxy()
{
    DeclareAttribute(u"OpenSlot", m_openSlot);
    DeclareAttribute(u"SavingEnabled", m_savingEnabled);
    DeclareAttribute(u"Mode", m_mode);
    DeclareAttribute(u"CurrentHero", m_currentHero);
    DeclareAttribute(u"CurrentHeroDir", m_currentHeroDir);
    DeclareAttribute(u"SaveFileList", m_saveFileList);
    DeclareAttribute(u"HeroList", m_heroList);
    DeclareAttribute(u"ImportItemIssues", m_importItemIssues);
    DeclareAttribute(u"SaveName", m_saveName);
    m_saveFileList.MutableValue().Reserve(kReservedSaveEntries);
    InitClass();
}

SaveLoadProxy::~SaveLoadProxy()
{
    // The lists hold raw pointers that this object owns, so the entries are deleted here and the
    // lists then emptied of the dangling pointers.
    for (SaveFileInfo* entry : m_saveFileList.MutableValue())
        delete entry;
    for (HeroInfo* hero : m_heroList.MutableValue())
        delete hero;
    m_saveFileList.MutableValue().Clear();
    m_heroList.MutableValue().Clear();
}

// The save and hero lists are not copied: each object deletes its own entries, and shared pointers
// would be deleted twice. The copy starts with both lists empty.
SaveLoadProxy* SaveLoadProxy::Clone() const
{
    auto* copy = new SaveLoadProxy();
    copy->m_savingAllowedByMode = m_savingAllowedByMode;
    copy->m_savingEnabled.SetValue(m_savingEnabled.Value());
    copy->m_mode.SetValue(m_mode.Value());
    copy->m_currentHero.SetValue(m_currentHero.Value());
    copy->m_currentHeroDir.SetValue(m_currentHeroDir.Value());
    copy->m_saveName.SetValue(m_saveName.Value());
    copy->m_keyFrameTimer = m_keyFrameTimer;
    return copy;
}

// --- saving allowed ---

void SaveLoadProxy::UpdateSavingEnabled()
{
    bool enabled = m_savingAllowedByMode;
    CClientExoApp* app = CClientExoApp::GetInstance();
    // Training mode blocks saving only while a module is present; without one, the mode's own
    // permission decides alone.
    if (app && app->GetModuleId() != InvalidObjectId)
    {
        if (const Client::ITrainingState* training = Client::GetTrainingState(); training && training->IsTrainingMode())
            enabled = false;
    }
    m_savingEnabled.SetValue(enabled);
}

// --- the screens ---

void SaveLoadProxy::SetMode(int32_t mode)
{
    m_mode.SetValue(mode);
    // Both screens need a fresh hero and list, while NoScreen frees the entries. Any other mode
    // leaves the list as it is.
    if (mode == SaveScreen || mode == LoadScreen)
    {
        RefreshCurrentHero();
        RebuildSaveList();
    }
    else if (mode == NoScreen)
        ClearSaveList();
}

void SaveLoadProxy::Refresh()
{
    // Hero and list are refreshed together because entries are later combined with the current
    // hero folder to form paths.
    RefreshCurrentHero();
    RebuildSaveList();
}

void SaveLoadProxy::RefreshCurrentHero()
{
    // The first listed hero is the fallback. It stays selected when the player cannot be described
    // or has no creature; otherwise the running game's hero replaces it below.
    SelectFirstHero();
    SaveMetadataFacts facts;
    const SaveParticipants& participants = GetSaveParticipants();
    if (!participants.describePlayer || !participants.describePlayer(facts) || !facts.hasCreature)
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    const SaveGameGff* storage = app ? app->GetSaveGameGff() : nullptr;
    m_currentHero.SetValue(facts.creatureName);
    m_currentHeroDir.SetValue(storage ? storage->GetHeroFolderName() : YDString());
}

void SaveLoadProxy::SelectFirstHero()
{
    const YDBase::YDDynArray<HeroInfo*>& heroes = m_heroList.Value();
    // An empty list leaves the current hero untouched, so a caller that wants no hero in that case
    // must clear it first.
    if (heroes.IsEmpty())
        return;
    // Only the value is taken: the attribute keeps its own observers, who hear of it with the
    // folder's change.
    m_currentHero.MutableValue() = heroes[0]->name.Value();
    m_currentHeroDir.SetValue(heroes[0]->heroFolder);
}

void SaveLoadProxy::SetCurrentHero(const YDString& name, const YDString& folder)
{
    m_currentHero.SetValue(name);
    m_currentHeroDir.SetValue(folder);
}

void SaveLoadProxy::ResetForMainMenu()
{
    RebuildHeroList(false);
    // Cleared before the selection, since SelectFirstHero changes nothing when no heroes are
    // listed and the previous game's hero would remain.
    SetCurrentHero(YDString(), YDString());
    SelectFirstHero();
}

YDString SaveLoadProxy::SafeHeroDir() const
{
    // The folder is writable through token paths: whatever it holds must stay one folder name.
    const YDString& folder = m_currentHeroDir.Value();
    return YDFileAccess::IsSafePathComponent(folder) ? folder : YDString();
}

// --- the save writer and the loading mode ---

bool SaveLoadProxy::AdvanceKeyFrameTimer(float seconds)
{
    m_keyFrameTimer += seconds;
    // True once more than half a second has added up. The excess is dropped: 0.4 and then 0.2
    // gives 0.6, which reports true and restarts at 0, not 0.1. One long frame reports once,
    // however long it was.
    if (m_keyFrameTimer > 0.5f)
    {
        m_keyFrameTimer = 0.0f;
        return true;
    }
    return false;
}

void SaveLoadProxy::RememberLastPlayedGame(const YDString& path)
{
    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    if (!options.Exists())
        return;
    options.SetString(u"LastPlayedGame", path);
    options.Save();
}

YDString SaveLoadProxy::GetSlotScreenshotPath(const YDString& heroFolderName, int32_t slot, int32_t saveType,
                                              bool mustExist)
{
    const YDString path = SaveGameGff::GetSlotFolder(heroFolderName, slot, saveType) + u"\\screen.dds";
    // With mustExist false the path is returned without touching the disk.
    return !mustExist || FileExists(path) ? path : YDString();
}

YDString SaveLoadProxy::GetSlotScreenshotPath(const YDString& heroFolderName, int32_t slot, int32_t saveType,
                                              SaveLoad::ListedScreenshot listed)
{
    // Only an unknown state costs an attempt to open the file; otherwise the folder listing's
    // answer is taken as it stands.
    if (listed == SaveLoad::ListedScreenshot::Unknown)
        return GetSlotScreenshotPath(heroFolderName, slot, saveType, true);
    return listed == SaveLoad::ListedScreenshot::Present ? GetSlotScreenshotPath(heroFolderName, slot, saveType, false)
                                                         : YDString();
}

bool SaveLoadProxy::FileExists(const YDString& path)
{
    if (path.IsEmpty())
        return false;
    // Existing here means that the file can be opened for reading; one that cannot be opened
    // counts as missing.
    YDFileAccess::FileAccess file(path, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                  YDFileAccess::kHintSequential);
    return file.IsOpen();
}

void SaveLoadProxy::SetImportItemIssues(bool issues)
{
    m_importItemIssues.MutableValue() = issues;
    // Changing the value through MutableValue tells nobody, so observers are notified explicitly,
    // even when the flag stays the same.
    m_importItemIssues.NotifyChanged();
}

// --- requests ---

bool SaveLoadProxy::HandleMessage(const SetSaveLoadModeMessage& message)
{
    SetMode(message.mode);
    return true;
}

bool SaveLoadProxy::HandleMessage(const SaveGameMessage& message)
{
    // A post-campaign save is let through even while a load or save is under way.
    if (!IsSaveLoadIdle() && message.saveType != SaveGameGff::PostCampaign)
        return false;
    int32_t slot = 0;
    switch (message.saveType)
    {
    case SaveGameGff::Manual:
        PlayInterfaceSound(kSaveSound);
        // A negative slot means the open slot: -1 with OpenSlot 3 saves into slot 3. The range
        // check below covers both sources.
        slot = message.slot < 0 ? m_openSlot.Value() : message.slot;
        if (slot < 0 || slot > kMaxManualSlot || !m_savingEnabled.Value())
            return false;
        break;
    case SaveGameGff::Automatic:
        // The slot is read only after the refresh. Unlike manual and quick saves, an automatic
        // save does not ask whether saving is enabled.
        Refresh();
        slot = m_autoSaveSlot.Value();
        if (slot < 1 || slot > 4)
            return false;
        break;
    case SaveGameGff::Quick:
        PlayInterfaceSound(kQuickSaveSound);
        Refresh();
        slot = m_quickSaveSlot.Value();
        if (slot != 1 || !m_savingEnabled.Value())
            return false;
        break;
    case SaveGameGff::PostCampaign:
        Refresh();
        slot = m_postCampaignSlot.Value();
        if (slot != 1)
            return false;
        break;
    default:
        return false;
    }
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (!app || !app->GetSaveGameGff())
        return false;
    // A name entered for a manual save must not end up on another kind of save, so those go out
    // with an empty name.
    if (message.saveType != SaveGameGff::Manual)
        m_saveName.SetValue(YDString());
    app->RequestSave(slot, message.saveType, message.copyPath, m_saveName.Value());
    // Cleared only after the request has received it, so that the next save does not inherit the
    // name.
    m_saveName.SetValue(YDString());
    SetMode(NoScreen);
    return true;
}

bool SaveLoadProxy::HandleMessage(const LoadGameMessage& message)
{
    if (!IsSaveLoadIdle())
        return true;
    PlayInterfaceSound(kLoadSound);
    // On the load screen the list is already built, and a refresh would replace the hero selected
    // there with the running game's or the first one.
    if (m_mode.Value() != LoadScreen)
        Refresh();
    // Slot -1 of the quick type asks to resume. It must be caught before the range check, which
    // drops negative slots.
    if (message.saveType == SaveGameGff::Quick && message.slot == -1)
    {
        Resume();
        return true;
    }
    const int32_t highest = SaveLoad::HighestSlot(message.saveType);
    if (message.slot < 0 || message.slot > highest)
        return true;
    const YDString folder = SafeHeroDir();
    if (CClientExoApp* app = CClientExoApp::GetInstance(); app && !folder.IsEmpty())
        app->LoadSave(folder, message.slot, message.saveType);
    return true;
}

bool SaveLoadProxy::HandleMessage(const ResumeGameMessage&)
{
    Resume();
    return true;
}

void SaveLoadProxy::Resume()
{
    if (!IsSaveLoadIdle() || m_mode.Value() == SaveScreen)
        return;
    Refresh();
    const YDString path = FindResumeSave();
    if (CClientExoApp* app = CClientExoApp::GetInstance(); app && !path.IsEmpty())
        app->LoadSaveFile(path);
}

YDString SaveLoadProxy::FindResumeSave() const
{
    if (m_saveFileList.Value().IsEmpty())
    {
        QM_LOG(Warning, u"Resume: the hero has no save to resume");
        return YDString();
    }
    // The hero's newest whole save (the list holds only saves with a non-empty save file). The
    // list is ordered by whole seconds; the files' own times tell apart saves of one second.
    YDString newestPath;
    std::pair<uint64_t, uint32_t> newestTime{};
    for (const SaveFileInfo* save : m_saveFileList.Value())
    {
        const YDString path = SaveGameGff::FindSaveFile(SafeHeroDir(), save->slot.Value(), save->saveType.Value());
        std::pair<uint64_t, uint32_t> time;
        // The first readable file is taken, and later ones only when strictly newer, so on equal
        // times the earlier list entry stays. A save without a findable file is skipped.
        if (FileWriteTime(path, time) && (newestPath.IsEmpty() || time > newestTime))
        {
            newestPath = path;
            newestTime = time;
        }
    }

    Ydrin::IClientOptions& options = Ydrin::GetOptions();
    const YDString last = options.Exists() ? options.GetString(u"LastPlayedGame") : YDString();
    if (!last.IsEmpty())
    {
        // Every save writes the record after its save file, and the game saves on every quit: a
        // save newer than the recorded one is one whose record could not be written, and it is
        // what the player last saved. (The options file's own time says nothing here: any option
        // written later, at the next start for one, makes it newer than every save.)
        std::pair<uint64_t, uint32_t> recorded;
        uint64_t size = 0;
        if (!FileWriteTime(last, recorded, &size))
            QM_LOG(Warning, u"Resume: the last played game %ls is missing", last.c_str());
        else if (size == 0)
            QM_LOG(Error, u"Resume: the last played game %ls is empty and cannot be loaded", last.c_str());
        else if (newestPath.IsEmpty() || newestTime <= recorded)
            return last;
        else
            QM_LOG(Warning, u"Resume: the save %ls is newer than the record of the last played game (%ls); it is loaded",
                   newestPath.c_str(), last.c_str());
    }
    if (newestPath.IsEmpty())
        QM_LOG(Warning, u"Resume: the hero's newest save cannot be opened");
    return newestPath;
}

bool SaveLoadProxy::HandleMessage(const LoadExternalSaveMessage& message)
{
    if (!IsSaveLoadIdle() || m_mode.Value() == SaveScreen)
        return true;
    if (CClientExoApp* app = CClientExoApp::GetInstance())
        app->LoadSaveFile(message.path);
    return true;
}

bool SaveLoadProxy::HandleMessage(const DeleteSaveGameMessage& message)
{
    if (message.slot < 0)
        return true;
    const YDString folder = SafeHeroDir();
    // A type without a prefix names no slot folder, so nothing is deleted for it.
    if (!folder.IsEmpty() && !SaveGameGff::GetSaveTypePrefix(message.saveType).IsEmpty())
        SaveLoad::DeleteFolderBelowPlayers(SaveGameGff::GetSlotFolder(folder, message.slot, message.saveType));
    RebuildSaveList();
    // Heroes are listed again only when the current one has no saves left.
    if (m_saveFileList.Value().IsEmpty())
        RebuildHeroList(false);
    return true;
}

bool SaveLoadProxy::HandleMessage(const SaveKeyFrameMessage&)
{
    // Restarts the half-second interval that AdvanceKeyFrameTimer measures.
    m_keyFrameTimer = 0.0f;
    return true;
}
