#pragma once
// AddInsManager: the list of installed add-ins, read from "AddIns.xml" in the settings folder.
// Each entry is checked against its folder below "ADDINS:" or "BUILD_ADDINS:" and against the
// game's version; the player's enabled choices are written back into the same file.
//
// The file is shared with other programs (the download manager, content installers), so a save
// re-reads it and changes only the "Enabled" attributes and the entries whose folder is gone;
// entries and elements it does not know stay as they are. Saves and loads take the cross-process
// lock "QuellmoorAddInsXML": a save only when the lock is free at once (the next frame tries
// again), a load waits for it at most a second and then reads regardless, since an add-in list
// that is read late is worse than one read while another program writes it.
//
// Everything runs on the update thread.

#include "base/app/services/ISystems.h"
#include "base/text/YDString.h"
#include "online/content/TalkTableQueue.h"
#include "platform/win32/NamedMutex.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class TiXmlElement;

constexpr int kAddInTitleLanguages = 10;

struct AddInPrerequisite
{
    // The UID of the add-in that is required.
    YDBase::YDString microContentID;
    int32_t productId = 0;
    int32_t strref = 0;
    YDBase::YDString title;
};

// One AddInItem element as read.
struct AddInItemData
{
    YDBase::YDString uid;
    YDBase::YDString moduleName;
    YDBase::YDString title, description, image, rating, ratingDescription, url, releaseDate, version, gameVersion,
        publisher;
    YDBase::YDString type{u"-1"};
    int32_t priority = -1;
    bool kadrithContent = false;
    bool enabled = false;
    int32_t state = 0;
    int32_t format = 0;
    YDBase::YDString titles[kAddInTitleLanguages];
    std::vector<AddInPrerequisite> prerequisites;
    int32_t titleStrRef = 0, descriptionStrRef = 0, ratingStrRef = 0, ratingDescriptionStrRef = 0, urlStrRef = 0,
            publisherStrRef = 0;
};

struct AddInRecord
{
    // The UID of the module the add-in extends.
    YDBase::YDString moduleName;
    // Also the name of the add-in's folder.
    YDBase::YDString uid;
    YDBase::YDString title, description, image, rating, ratingDescription, url, releaseDate, version, gameVersion,
        publisher;
    // 0, 1 or 2; other values mount nothing.
    int32_t type = 0;
    int32_t priority = 0;
    bool kadrithContent = false;
    bool enabled = false;
    int32_t moduleLayerUsers = 0;
    int32_t rootLayerCount = 0;
    bool pendingApply = true;
    int32_t state = 0;
    bool detailsViewed = false;
    bool coreLayersMounted = false;
    bool moduleLayersMounted = false;
    bool meetsRequirements = true;
    // 0 none, 1 medium, 2 high.
    int32_t texturesMounted = 0;
    YDBase::YDString titles[kAddInTitleLanguages];
    std::vector<AddInPrerequisite> prerequisites;
    // The folder was found below "BUILD_ADDINS:" rather than "ADDINS:".
    bool inProgramFolder = false;
    // The resource priority of the add-in's root layer, given by its place in the sorted list.
    uint32_t basePriority = 0;
};

// What of a record outlives a reload of the file: what is mounted stays mounted.
struct AddInRunState
{
    YDBase::YDString uid;
    int32_t moduleLayerUsers = 0;
    int32_t rootLayerCount = 0;
    int32_t texturesMounted = 0;
    bool pendingApply = true;
    bool coreLayersMounted = false;
    bool moduleLayersMounted = false;
    bool detailsViewed = false;
};

class AddInsManager final : public Ydrin::IAddInsManager
{
public:
    // The folders the manager works in. Empty ones are taken from the path categories
    // "OPTIONS", "ADDINS" and "BUILD_ADDINS" when they are needed.
    struct Folders
    {
        YDBase::YDString options;
        YDBase::YDString addIns;
        YDBase::YDString buildAddIns;
    };

    // Creates the cross-process lock "QuellmoorAddInsXML"; without it the list is never written.
    // Shutdown removes the add-ins' layers and closes the lock; it saves nothing.
    AddInsManager();
    ~AddInsManager() override;
    AddInsManager(const AddInsManager&) = delete;
    AddInsManager& operator=(const AddInsManager&) = delete;

    // --- The seam ---
    void Update() override;
    void Shutdown() override;
    // The frame's texture level: 2 high, anything else medium.
    void SetTextureLevel(int32_t level) override;
    // No file: only the default file is written. Otherwise the file is read; unless told to wait,
    // the enabled add-ins are then applied.
    void LoadList(const YDBase::YDString& path, bool fileExists, bool keepRegistration) override;
    bool IsCampaignAddIn(const YDBase::YDString& name, bool& buildKind) const override;
    std::vector<YDBase::YDString> GetCampaignExtensions(const YDBase::YDString& campaign) const override;
    void OnCampaignMounted(const YDBase::YDString& campaign, bool mounted) override
    {
        UpdateModuleLayers(campaign, mounted);
        if (m_campaignObserver)
            m_campaignObserver(campaign, mounted);
    }
    // What else follows a campaign's mounts after the add-ins' module layers (the offers' module
    // layers, in the program). Set before the first mount; a mount may run on a loading thread.
    using CampaignObserver = std::function<void(const YDBase::YDString& campaign, bool mounted)>;
    void SetCampaignObserver(CampaignObserver observer) { m_campaignObserver = std::move(observer); }
    std::vector<Listing> ListAddIns() const override;
    void CompareSaveAddIns(const std::vector<SaveReference>& needed, SaveComparison& out) const override;
    bool IsAddInEnabled(const YDBase::YDString& uid) const override;
    bool HasPrerequisites(const YDBase::YDString& uid) const override;
    YDBase::YDString GetLocalizedTitle(const YDBase::YDString& uid) const override;
    void EnableAddIn(const YDBase::YDString& uid, bool withPrerequisites, bool defer) override;
    void DisableAddIn(const YDBase::YDString& uid, bool withDependants, bool defer) override;
    void MarkDirty() override { m_dirty = true; }
    // The list reaches the file at the next frame; the layers follow at ApplyList.
    void SaveList() override { MarkDirty(); }
    void ApplyList() override { ApplyAddInStates(); }
    // Every installed record of that UID, as the player profile has it.
    void SetDetailsViewed(const YDBase::YDString& uid, bool viewed) override;

    // --- The resource layers ---
    // Mounts or removes the layers of every record whose state changed since the last pass, then
    // has the rule tables, the offline achievements and the module list read again.
    bool ApplyAddInStates();
    void SetTextureQuality(int32_t quality);
    // The module layers, talk tables and script archives of the enabled add-ins of that module;
    // they stay while any mount of the module uses them. A mount answers how many add-ins got
    // all eight of their module layers.
    int32_t UpdateModuleLayers(const YDBase::YDString& module, bool mount);
    // The add-in's talk-table folder and its module talk table, for reading the list's talk-table
    // form. A mount is true when either arrived.
    bool UpdateAddInTalkTables(const YDBase::YDString& uid, int32_t priority, bool mount);
    // The title in the language of the option "Locale" (en-us for any other).
    static YDBase::YDString GetLocalizedTitle(const AddInRecord& record);

    // --- The list file ---
    void SetFolders(const Folders& folders) { m_folders = folders; }
    YDBase::YDString GetListPath() const;
    bool LoadAddIns();
    bool SaveAddIns();
    bool CreateDefaultAddInsFile();
    bool TryLockFile();
    void UnlockFile();
    // One layer below the add-in's folder: the player's add-ins folder first, else the program's
    // at 10000 more. A layer is removed under the name it was added with.
    bool AddAddInLayer(const YDBase::YDString& uid, const YDBase::YDString& subPath, uint32_t priority, int32_t kind);
    bool RemoveAddInLayer(const YDBase::YDString& uid, const YDBase::YDString& subPath);

    bool IsLoaded() const { return m_loaded; }
    bool IsDirty() const { return m_dirty; }
    bool HasListMutex() const { return m_fileMutex != Win32::kInvalidMutexHandle; }
    const std::vector<AddInRecord>& GetInstalledAddIns() const { return m_installedAddIns; }
    std::vector<AddInRecord>& GetInstalledAddIns() { return m_installedAddIns; }
    const std::vector<AddInRecord>& GetRejectedAddIns() const { return m_rejectedAddIns; }
    const std::vector<AddInItemData>& GetPurgeItems() const { return m_purgeItems; }
    // The first installed record of that UID (A-Z folded), or null.
    const AddInRecord* FindAddIn(const YDBase::YDString& uid) const;

    // The game's version cut before its second full stop, as a number: "1.05.13263.0" is 1.05.
    static double GameVersionNumber(const YDBase::YDString& versionText);
    // Leading blanks, a sign, digits with at most one point; 0 when there is no number.
    static double ParseVersionNumber(const YDBase::YDString& text);

private:
    void ResetItem();
    void ReadItemAttributes(const TiXmlElement& element);
    bool ReadLocalizedItem(const TiXmlElement* element);
    bool ReadStrRefItem(const TiXmlElement* element);
    // The elements both forms read alike: image, dates, versions, type and prerequisites.
    void ReadPlainTexts(const TiXmlElement& element, bool talkTableForm);
    YDBase::YDString GetLocalizedText(const TiXmlElement* element) const;
    void BuildRecord(AddInRecord& record) const;
    bool IsItemValid() const;
    bool CommitItem();
    void FindAddInFolder(const YDBase::YDString& uid, bool& found, bool& hasContent, bool& inProgramFolder) const;
    void CheckImage(AddInRecord& record) const;
    void CheckGameVersion(AddInRecord& record) const;
    YDBase::YDString Folder(const YDBase::YDString& given, const char16_t* category) const;
    // Enables or disables, following prerequisites or dependants; each UID is switched once per
    // top-level call, so a cycle of requirements ends.
    void SwitchAddIn(const YDBase::YDString& uid, bool enable, bool follow, bool defer,
                     std::vector<YDBase::YDString>& visited);
    void MountCoreLayers(const AddInRecord& record);
    void RemoveCoreLayers(const AddInRecord& record);
    bool MountModuleLayers(const AddInRecord& record);
    void RemoveModuleLayers(const AddInRecord& record);
    void RemoveTextureLayers(const AddInRecord& record, int32_t quality);
    // Talk tables change only on the update thread; a module mounted elsewhere leaves its
    // add-ins' tables to the next frame.
    void LoadTalkTable(const YDBase::YDString& name, bool load);
    void RunPendingTalkTables();

    std::vector<AddInRecord> m_installedAddIns;
    std::vector<AddInRecord> m_rejectedAddIns;
    std::vector<AddInItemData> m_purgeItems;
    AddInItemData m_item;
    bool m_loaded = false;
    bool m_dirty = false;
    Win32::MutexHandle m_fileMutex;
    int32_t m_textureLevel = -1;
    Folders m_folders;
    // The locale the localized texts were read for, lower-cased.
    YDBase::YDString m_locale;
    // A failed save keeps the change and tries again, but not every frame.
    bool m_saveFailed = false;
    uint32_t m_lastSaveTry = 0;
    // A file that could not be read must never be replaced by a default during this run.
    bool m_unreadableSeen = false;
    OnlineContent::TalkTableQueue m_talkTables;
    CampaignObserver m_campaignObserver;
};
