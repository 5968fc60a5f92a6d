#pragma once
// ContentManager: the data behind the add-in screens and the journal's add-in pages, published as
// the token root "ContentManager" between the online facade's Start and Shutdown. It keeps three
// lists of entries (PRCContent.h): the installed add-ins, mirroring the add-ins manager's records;
// the items the download manager reports, driven by the download-manager client; and the offers
// that still have something to offer, kept in step with the offer manager. Three counters tell the
// interface which list changed; three flags say which of the journal's lists show.
//
// An entry that leaves a list on its own (a rebuild, the offers' synchronisation, a finished
// download, the link to the download manager lost) is not destroyed at once: an observer of the
// list may still hold it. It waits in a list of its own until the next frame's ResetDirtyFlags,
// after the lists were told. A clone copies every entry, so two managers never share one.
//
// Everything runs on the update thread.

#include "base/app/services/ISystems.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "online/content/PRCContent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AddInsManager;
class OfferManager;
class IContentDownloads;
class PRCGUIShared;

class ContentManager final : public SmartData::SmartObject, public Ydrin::IContentManager
{
public:
    static constexpr char16_t kRootName[] = u"ContentManager";
    static constexpr int32_t kDetailsChanged = 1;
    static constexpr int32_t kProgressChanged = 2;

    // What the lists mirror and what the install prompt asks, each of which may be absent. Empty
    // entries: nothing to mirror, and the game layer's answers for the prompt.
    struct Sources
    {
        std::function<AddInsManager*()> addIns;
        std::function<OfferManager*()> offers;
        // Shows the install prompt: true when it was shown (or had been). Empty: the add-in
        // screens' receiver shows it.
        std::function<bool()> showInstallPrompt;
        // Whether the game is where the prompt may show: the game layer exists, in the explore or
        // GUI mode, with saving allowed.
        std::function<bool()> promptAllowed;
    };

    // The install prompt shows only in the explore (0) or GUI (3) mode while saving is allowed: a
    // conversation, combat or cutscene, or no mode controller at all (-1), waits.
    static bool PromptAllowedIn(int32_t gameMode, bool savingEnabled);

    explicit ContentManager(Sources sources = {});
    // Copies every value and every entry; the copy is not published.
    ContentManager(const ContentManager& other);
    ContentManager& operator=(const ContentManager&) = delete;
    ~ContentManager() override;
    ContentManager* Clone() const override { return new ContentManager(*this); }

    void SetSources(Sources sources);
    // Where the add-in screens' install restart and retries go (the download-manager client);
    // Release takes it out only if it is still that one.
    void SetDownloads(IContentDownloads* downloads);
    void ReleaseDownloads(IContentDownloads* downloads);

    // --- Ydrin::IContentManager ---
    // Also makes the add-in screens' receiver, which Shutdown destroys first.
    void Start() override;
    void Shutdown() override;
    const InstalledContent* GetInstalledContent(uint32_t index) const override;
    void Refresh(bool updateOffers, bool rebuildOffers) override;
    void MarkStatusDirty() override { NotifyStatusChanged(); }
    void ResetDirtyFlags() override;
    void UpdateInstallPrompt() override;
    void ShowInformationDialog(uint32_t stringId) override;

    // --- the lists ---
    void RebuildInstalledContent();
    void SynchroniseOffers();
    // The entry of the content id (made, with the offers' details, when there is none), its index.
    int32_t UpdateDownloadingContent(const YDBase::YDString& contentId, int32_t status, int32_t percent,
                                     int32_t requestId, bool setValues, bool refresh);
    int32_t FindDownloadingContent(const YDBase::YDString& contentId) const;
    bool FillDetailsFromOffers(const YDBase::YDString& contentId, PRCDownloadingContent& entry);
    // The content's failure count after one more; 0 without an entry. The list is told either way.
    int32_t AddDownloadFailure(const YDBase::YDString& contentId);
    int32_t AddInstallFailure(const YDBase::YDString& contentId);
    void RemoveDownloadingContent(const YDBase::YDString& contentId);
    // The entry of the download manager's request, when there is one; the list is told either way.
    void RemoveDownloadingRequest(int32_t requestId);
    // Every downloading entry out of the list (the link to the download manager ended).
    void ClearDownloadingContent() override;
    void NotifyOffersChanged();
    void NotifyProgressChanged();
    void NotifyStatusChanged();

    PRCInstalledContent* GetInstalledEntry(int32_t index) const;
    PRCDownloadingContent* GetDownloadingEntry(int32_t index) const;
    PRCOffer* GetOfferEntry(int32_t index) const;
    int32_t GetInstalledCount() const { return PRCInstalledContentList.Value().Size(); }
    int32_t GetDownloadingCount() const { return PRCDownloadingContentList.Value().Size(); }
    int32_t GetOfferEntryCount() const { return PRCOffersList.Value().Size(); }
    // The entries that left their list and wait for the next frame.
    size_t GetRetiredCount() const { return m_retired.size(); }

    void SetInstallPromptPending(bool pending) { installPromptPending = pending; }
    bool IsInstallPromptPending() const { return installPromptPending; }
    bool IsStarted() const { return m_started; }
    // Between Start and Shutdown; null otherwise.
    PRCGUIShared* GetScreenMessages() const { return m_screens.get(); }
    AddInsManager* GetAddInsManager() const;
    OfferManager* GetOfferManager() const;

    SmartData::IntAttribute DirtyOfferCount;
    SmartData::IntAttribute DirtyProgressCount;
    SmartData::IntAttribute DirtyStatusCount;
    SmartData::ObjectArrayAttribute<PRCInstalledContent> PRCInstalledContentList;
    SmartData::ObjectArrayAttribute<PRCDownloadingContent> PRCDownloadingContentList;
    SmartData::ObjectArrayAttribute<PRCOffer> PRCOffersList;
    SmartData::BoolAttribute JournalOfferListVisible;
    SmartData::BoolAttribute JournalProgressListVisible;
    SmartData::BoolAttribute JournalEnabledListVisible;

private:
    void Publish();
    // The entry leaves its list; it is destroyed at the next ResetDirtyFlags.
    template <class Entry>
    void Retire(SmartData::ObjectArrayAttribute<Entry>& list, int32_t index);
    // Every entry of every list and those retired destroyed (the end of the run or of a clone).
    void DestroyAll();

    Sources m_sources;
    bool installPromptPending = false;
    bool m_started = false;
    std::vector<std::unique_ptr<PRCContent>> m_retired;
    std::unique_ptr<PRCGUIShared> m_screens;
    IContentDownloads* m_downloads = nullptr;
};
