#pragma once
// SaveLoadProxy: the model behind the save and load screens and the hero selection, published as
// "SaveLoad". It takes the save, load, resume, delete and hero requests of the interface, the key
// bindings and the console, checks each against its save type, its slot and the state of the game,
// picks the slot of automatic, quick and post-campaign saves, and hands the work to the game layer
// (CClientExoApp::RequestSave, LoadSave, LoadSaveFile) and the save storage (SaveGameGff).
//
// Save types: 0 ordinary (slots 0 to 500; -1 takes OpenSlot), 1 automatic (1 to 4), 2 quick (1),
// 3 post-campaign (1). A load accepts slot 0 of every type as well; a quick load of slot -1
// resumes the latest game.
//
// A refused request is silent: the save handler returns false, every other handler true.
//
// The save list (client/saveload/SaveList.cpp) holds the current hero's saves newest first; the hero
// list (client/saveload/HeroList.cpp) every hero folder with a save, newest first. Both own their
// entries. Everything runs on the update thread.

#include "client/saveload/SaveLoadRecords.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <vector>

namespace YDFileAccess
{
struct FileListEntry;
}

class DeleteHeroMessage;
class DeleteSaveGameMessage;
class LoadExternalSaveMessage;
class LoadGameMessage;
class RefreshHeroesForImportMessage;
class RefreshHeroesMessage;
class ResumeGameMessage;
class SaveGameMessage;
class SaveKeyFrameMessage;
class SelectHeroMessage;
class SetSaveLoadModeMessage;

// Whether a save or a load may start now: a game-mode controller exists, no switch to the loading
// mode waits, and the loading mode is not saving or loading.
bool IsSaveLoadIdle();

class SaveLoadProxy final : public SmartData::SmartObject
{
    QM_DECLARE_RECEIVER_TYPE(SaveLoadProxy)

public:
    // The save/load screen shown.
    enum Mode : int32_t
    {
        NoScreen = 0,
        SaveScreen = 1,
        LoadScreen = 2,
    };

    static constexpr int32_t kMaxManualSlot = 500;
    // A hero's saves of all types fit without growing the list.
    static constexpr int32_t kReservedSaveEntries = 506;

    SaveLoadProxy();
    ~SaveLoadProxy() override;
    SaveLoadProxy(const SaveLoadProxy&) = delete;
    SaveLoadProxy& operator=(const SaveLoadProxy&) = delete;
    // A copy of the request state; the lists are not shared, the copy starts with empty ones.
    SaveLoadProxy* Clone() const override;

    // --- saving allowed ---
    // Written by the game modes as they are entered or asked for.
    void SetSavingAllowedByMode(bool allowed) { m_savingAllowedByMode = allowed; }
    bool IsSavingAllowedByMode() const { return m_savingAllowedByMode; }
    // "SavingEnabled": the mode allows it and no training runs.
    void UpdateSavingEnabled();
    bool IsSavingEnabled() const { return m_savingEnabled.Value(); }

    // --- the screens ---
    void SetMode(int32_t mode);
    int32_t GetMode() const { return m_mode.Value(); }
    // The current hero, then its save list.
    void Refresh();
    // The hero played last, or the one being played.
    void RefreshCurrentHero();
    // The main menu: the hero list anew, the newest hero current.
    void ResetForMainMenu();

    // --- the save writer and the loading mode ---
    // The save key frame: a save starts only after more than half a second of frame time since
    // the last key frame. Adds the time; true (and the timer back at 0) once the sum passes 0.5.
    bool AdvanceKeyFrameTimer(float seconds);
    // The live options remember the save written or loaded last, for resuming.
    void RememberLastPlayedGame(const YDBase::YDString& path);
    // The screenshot of a slot: "screen.dds" in its folder. With `mustExist`, empty when the file
    // cannot be opened.
    static YDBase::YDString GetSlotScreenshotPath(const YDBase::YDString& heroFolderName, int32_t slot,
                                                  int32_t saveType, bool mustExist);
    // The same, with what the slot folder's listing told of the file.
    static YDBase::YDString GetSlotScreenshotPath(const YDBase::YDString& heroFolderName, int32_t slot,
                                                  int32_t saveType, SaveLoad::ListedScreenshot listed);
    static bool FileExists(const YDBase::YDString& path);

    // --- hero import (character generator) ---
    void SetImportItemIssues(bool issues);
    bool HasImportItemIssues() const { return m_importItemIssues.Value(); }
    bool IsImportingHero() const { return m_importingHero; }
    bool IsImportingAppearance() const { return m_importingAppearance; }
    // Takes a hero (or only its appearance) from one of its saves into the running game; the
    // imported hero then saves into a folder of its own. False when an index is out of range or
    // the import failed.
    bool SelectHeroForImport(int32_t heroIndex, int32_t saveIndex, bool appearanceOnly, bool rebuildSaveList);

    // --- the lists ---
    void RebuildSaveList();
    void ClearSaveList();
    void RebuildHeroList(bool importFilter);
    void ClearHeroList();
    const YDBase::YDDynArray<SaveFileInfo*>& GetSaveFileList() const { return m_saveFileList.Value(); }
    const YDBase::YDDynArray<HeroInfo*>& GetHeroList() const { return m_heroList.Value(); }

    // --- the published values ---
    int32_t GetOpenSlot() const { return m_openSlot.Value(); }
    int32_t GetAutoSaveSlot() const { return m_autoSaveSlot.Value(); }
    int32_t GetQuickSaveSlot() const { return m_quickSaveSlot.Value(); }
    int32_t GetPostCampaignSlot() const { return m_postCampaignSlot.Value(); }
    const YDBase::YDString& GetCurrentHero() const { return m_currentHero.Value(); }
    const YDBase::YDString& GetCurrentHeroDir() const { return m_currentHeroDir.Value(); }
    void SetCurrentHero(const YDBase::YDString& name, const YDBase::YDString& folder);
    const YDBase::YDString& GetSaveName() const { return m_saveName.Value(); }
    void SetSaveName(const YDBase::YDString& name) { m_saveName.SetValue(name); }

    // --- messages ---
    bool HandleMessage(const SetSaveLoadModeMessage& message);
    // False when the save is refused.
    bool HandleMessage(const SaveGameMessage& message);
    bool HandleMessage(const LoadGameMessage& message);
    bool HandleMessage(const ResumeGameMessage& message);
    bool HandleMessage(const LoadExternalSaveMessage& message);
    bool HandleMessage(const DeleteSaveGameMessage& message);
    bool HandleMessage(const SaveKeyFrameMessage& message);
    bool HandleMessage(const RefreshHeroesMessage& message);
    bool HandleMessage(const RefreshHeroesForImportMessage& message);
    bool HandleMessage(const SelectHeroMessage& message);
    bool HandleMessage(const DeleteHeroMessage& message);

private:
    // The hero folder a request may build paths from: empty unless it is one safe path component.
    YDBase::YDString SafeHeroDir() const;
    void Resume();
    YDBase::YDString FindResumeSave() const;
    // Adds the saves of one type, from the listing of the hero's saves folder (taken once for the
    // four types); the slot the next save of that type uses.
    int32_t ScanSaveSlots(int32_t saveType, const std::vector<YDFileAccess::FileListEntry>& savesListing);
    void AddSaveFileInfo(int32_t slot, int32_t saveType, const YDBase::YDString& fileName, int64_t timeStamp,
                         const SaveMetadata& metadata, const YDBase::YDString& screenshot);
    SaveFileInfo* MakeNewSaveEntry() const;
    void CollectHeroCandidates(std::vector<HeroSaveCandidate>& out) const;
    // The newest save of the type in the folder whose listing is given.
    static void FindNewestSave(const YDBase::YDString& savesFolder,
                               const std::vector<YDFileAccess::FileListEntry>& savesListing, int32_t saveType,
                               HeroSaveCandidate& best);
    bool IsExcludedFromImport(const SaveMetadata& metadata) const;
    void AddHeroInfo(const HeroSaveCandidate& candidate, const SaveMetadata& metadata);
    void SelectFirstHero();
    void DeleteHeroFolder(const YDBase::YDString& folderName);

    bool m_savingAllowedByMode = false;
    SmartData::BoolAttribute m_savingEnabled{false};
    SmartData::IntAttribute m_openSlot{1};
    SmartData::IntAttribute m_autoSaveSlot{1};
    SmartData::IntAttribute m_quickSaveSlot{1};
    SmartData::IntAttribute m_postCampaignSlot{1};
    SmartData::IntAttribute m_mode{NoScreen};
    SmartData::StringAttribute m_currentHero;
    SmartData::StringAttribute m_currentHeroDir;
    SmartData::StringAttribute m_saveName;
    SmartData::ObjectArrayAttribute<SaveFileInfo> m_saveFileList;
    SmartData::ObjectArrayAttribute<HeroInfo> m_heroList;
    float m_keyFrameTimer = 0.0f;
    SmartData::BoolAttribute m_importItemIssues{false};
    bool m_importingHero = false;
    bool m_importingAppearance = false;
};
