/*
 * Mirrors the records of the add-ins manager and the offer manager, and the download states passed
 * in, into three observable lists of owned entries. Start registers the object as a token root,
 * fills the lists through Refresh and then makes the screens' receiver. The rebuilds match entries
 * to records by id, add the missing ones and pass those no longer wanted to Retire. Retired
 * entries stay in m_retired until ResetDirtyFlags, so a pointer an observer took from a list
 * outlasts the removal. UpdateInstallPrompt keeps its request pending until a call shows the
 * prompt.
 */
#include "online/content/ContentManager.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/hash/Crc32.h"
#include "client/CClientExoApp.h"
#include "client/SaveLoadProxy.h"
#include "messages/smartdata/TokenManager.h"
#include "online/content/AddInsManager.h"
#include "online/content/OfferManager.h"
#include "online/content/PRCGUIShared.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ContentManagerLocal
{
constexpr int32_t kPromptModeExplore = 0;
constexpr int32_t kPromptModeGUI = 3;

// The game layer exists and its mode and save model allow the prompt (no save model: nothing
// forbids saving).
bool GameAllowsPrompt()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    // Without a game object there is no mode to judge, so the prompt has to wait.
    if (!app)
        return false;
    const SaveLoadProxy* saves = app->GetSaveLoadProxy();
    return ContentManager::PromptAllowedIn(app->GetGameMode(), !saves || saves->IsSavingEnabled());
}

// Replaces the target's entries with clones in the same order; a null entry stays null, so an
// index means the same in both lists. The target's old pointers are dropped without a delete, so
// it must not own entries yet.
template <class Entry>
void CopyEntries(const SmartData::ObjectArrayAttribute<Entry>& from, SmartData::ObjectArrayAttribute<Entry>& to)
{
    YDBase::YDDynArray<Entry*>& list = to.MutableValue();
    list.Clear();
    for (const Entry* entry : from.Value())
        list.Add(entry ? entry->Clone() : nullptr);
}

// The list owns its entries through plain pointers, so they are deleted one by one before it is
// emptied. Observers are not told here; Shutdown does that afterwards.
template <class Entry>
void DestroyEntries(SmartData::ObjectArrayAttribute<Entry>& list)
{
    for (Entry* entry : list.Value())
        delete entry;
    list.MutableValue().Clear();
}

// Ids hashed as views of texts that outlive the lookup.
std::u16string_view IdOf(const YDBase::YDString& id)
{
    // The view borrows the string's buffer: a key made from it is good only while that string is
    // alive and unchanged.
    return {id.c_str(), id.Length()};
}

template <class Value>
using IdIndex = std::unordered_map<std::u16string_view, Value>;

void AddOne(SmartData::IntAttribute& counter)
{
    ++counter.MutableValue();
    counter.NotifyChanged();
}
}

using namespace ContentManagerLocal;

// Depends on nothing but its arguments; GameAllowsPrompt supplies the live mode and save state.
bool ContentManager::PromptAllowedIn(int32_t gameMode, bool savingEnabled)
{
    return (gameMode == kPromptModeExplore || gameMode == kPromptModeGUI) && savingEnabled;
}

ContentManager::ContentManager(Sources sources)
    : DirtyOfferCount(0), DirtyProgressCount(0), DirtyStatusCount(0), JournalOfferListVisible(true),
      JournalProgressListVisible(true), JournalEnabledListVisible(true), m_sources(std::move(sources))
{
    Publish();
}

// Only the values, the sources and the pending prompt are taken over. The copy begins not started,
// with no screens, no downloads client and nothing retired.
ContentManager::ContentManager(const ContentManager& other)
    : SmartData::SmartObject(other), Ydrin::IContentManager(other), DirtyOfferCount(other.DirtyOfferCount),
      DirtyProgressCount(other.DirtyProgressCount), DirtyStatusCount(other.DirtyStatusCount),
      JournalOfferListVisible(other.JournalOfferListVisible),
      JournalProgressListVisible(other.JournalProgressListVisible),
      JournalEnabledListVisible(other.JournalEnabledListVisible), m_sources(other.m_sources),
      installPromptPending(other.installPromptPending)
{
    // The new lists are still empty, as CopyEntries requires, and they receive clones because each
    // manager deletes its own entries.
    CopyEntries(other.PRCInstalledContentList, PRCInstalledContentList);
    CopyEntries(other.PRCDownloadingContentList, PRCDownloadingContentList);
    CopyEntries(other.PRCOffersList, PRCOffersList);
    Publish();
}

ContentManager::~ContentManager()
{
    // The receiver was built on this manager, so it goes while the lists and sources still exist.
    m_screens.reset();
    DestroyAll();
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
    {
        // A clone was never registered, and after a Shutdown the root is gone already; the
        // comparison keeps either from removing a root that belongs to another manager.
        if (tokens->GetRootObject(YDBase::YDString(kRootName)) == this)
            tokens->RemoveRoot(Crc32Wide(kRootName));
    }
}

void ContentManager::Publish()
{
    DeclareAttribute(u"PRCInstalledContentList", PRCInstalledContentList);
    DeclareAttribute(u"PRCDownloadingContentList", PRCDownloadingContentList);
    DeclareAttribute(u"PRCOffersList", PRCOffersList);
    DeclareAttribute(u"DirtyOfferCount", DirtyOfferCount);
    DeclareAttribute(u"DirtyProgressCount", DirtyProgressCount);
    DeclareAttribute(u"DirtyStatusCount", DirtyStatusCount);
    DeclareAttribute(u"JournalOfferListVisible", JournalOfferListVisible);
    DeclareAttribute(u"JournalProgressListVisible", JournalProgressListVisible);
    DeclareAttribute(u"JournalEnabledListVisible", JournalEnabledListVisible);
}

void ContentManager::SetSources(Sources sources)
{
    m_sources = std::move(sources);
}

// The client is not owned. It may be set before Start, when there is no receiver yet: the pointer
// is kept and Start hands it on.
void ContentManager::SetDownloads(IContentDownloads* downloads)
{
    m_downloads = downloads;
    if (m_screens)
        m_screens->SetDownloads(downloads);
}

void ContentManager::ReleaseDownloads(IContentDownloads* downloads)
{
    // If client B has replaced client A, a late release by A must not cut off B.
    if (m_downloads == downloads)
        SetDownloads(nullptr);
}

AddInsManager* ContentManager::GetAddInsManager() const
{
    // Asked anew at each use and never cached, so the answer may change between calls and may be
    // null.
    return m_sources.addIns ? m_sources.addIns() : nullptr;
}

OfferManager* ContentManager::GetOfferManager() const
{
    return m_sources.offers ? m_sources.offers() : nullptr;
}

void ContentManager::Start()
{
    // A second Start would register the root again and replace the live receiver.
    if (m_started)
        return;
    m_started = true;
    SmartData::TokenManager::GetInstance().RegisterRoot(kRootName, this);
    // The lists are filled before the receiver is made, so it starts out on a filled manager.
    Refresh(true, true);
    m_screens = std::make_unique<PRCGUIShared>(*this);
    // Passes on a client that was set before the receiver existed.
    m_screens->SetDownloads(m_downloads);
}

void ContentManager::Shutdown()
{
    if (!m_started)
        return;
    m_started = false;
    // The receiver goes before the entries are deleted, since it refers to this manager.
    m_screens.reset();
    DestroyAll();
    // The lists are empty by now, so an observer that reads them on this notice finds no deleted
    // entry.
    PRCInstalledContentList.NotifyChanged();
    PRCDownloadingContentList.NotifyChanged();
    PRCOffersList.NotifyChanged();
    installPromptPending = false;
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting())
    {
        if (tokens->GetRootObject(YDBase::YDString(kRootName)) == this)
            tokens->RemoveRoot(Crc32Wide(kRootName));
    }
}

// Deletes at once, without the wait that Retire gives, so it is only for the end of a run or of
// the object.
void ContentManager::DestroyAll()
{
    DestroyEntries(PRCInstalledContentList);
    DestroyEntries(PRCDownloadingContentList);
    DestroyEntries(PRCOffersList);
    m_retired.clear();
}

template <class Entry>
void ContentManager::Retire(SmartData::ObjectArrayAttribute<Entry>& list, int32_t index)
{
    YDBase::YDDynArray<Entry*>& entries = list.MutableValue();
    // An index of -1, which FindDownloadingContent gives for a missing id, ends here without a
    // change.
    if (!entries.IsValidIndex(index))
        return;
    // The entry gets its new owner before it leaves the list; a null slot is just removed.
    if (Entry* entry = entries[index])
        m_retired.emplace_back(entry);
    entries.RemoveAt(index);
}

const Ydrin::IContentManager::InstalledContent* ContentManager::GetInstalledContent(uint32_t index) const
{
    // The cap comes before the cast: 4294967295 becomes 2147483647, which is past the end and
    // yields null, where a plain cast would turn it into a negative index.
    const PRCInstalledContent* entry = GetInstalledEntry(static_cast<int32_t>(std::min<uint32_t>(index, INT32_MAX)));
    return entry ? &entry->GetSummary() : nullptr;
}

PRCInstalledContent* ContentManager::GetInstalledEntry(int32_t index) const
{
    const YDBase::YDDynArray<PRCInstalledContent*>& list = PRCInstalledContentList.Value();
    return list.IsValidIndex(index) ? list[index] : nullptr;
}

PRCDownloadingContent* ContentManager::GetDownloadingEntry(int32_t index) const
{
    const YDBase::YDDynArray<PRCDownloadingContent*>& list = PRCDownloadingContentList.Value();
    return list.IsValidIndex(index) ? list[index] : nullptr;
}

PRCOffer* ContentManager::GetOfferEntry(int32_t index) const
{
    const YDBase::YDDynArray<PRCOffer*>& list = PRCOffersList.Value();
    return list.IsValidIndex(index) ? list[index] : nullptr;
}

// The installed list is always rebuilt. For the offers the rebuild outranks the update:
// Refresh(false, true) synchronises them, Refresh(true, false) only tells the observers, and
// Refresh(false, false) leaves them alone.
void ContentManager::Refresh(bool updateOffers, bool rebuildOffers)
{
    RebuildInstalledContent();
    if (rebuildOffers)
        SynchroniseOffers();
    else if (updateOffers)
        PRCOffersList.NotifyChanged();
}

void ContentManager::RebuildInstalledContent()
{
    AddInsManager* addIns = GetAddInsManager();
    // Static, because the reference below may be bound to it. Without an add-ins manager the
    // records count as empty, so every installed entry is retired.
    static const std::vector<AddInRecord> kNone;
    const std::vector<AddInRecord>& records = addIns ? addIns->GetInstalledAddIns() : kNone;
    // The ids are looked up by hash, the first of equal ids counting; the values are set only
    // once the lookups are done, since an observer may change the add-ins or the list.
    IdIndex<PRCInstalledContent*> entries;
    for (PRCInstalledContent* entry : PRCInstalledContentList.Value())
        if (entry)
            entries.emplace(IdOf(entry->addInUid), entry);
    std::vector<std::pair<PRCInstalledContent*, bool>> enabled;
    bool changed = false;
    for (const AddInRecord& record : records)
    {
        const auto found = entries.find(IdOf(record.uid));
        if (found != entries.end())
        {
            // The pair is only noted here and applied after the walks, when a change to the list
            // can no longer disturb them.
            enabled.emplace_back(found->second, record.enabled);
            continue;
        }
        auto* entry = new PRCInstalledContent(record);
        PRCInstalledContentList.MutableValue().Add(entry);
        // Indexed at once, so that a second record with the same id finds this entry and does not
        // add another. The key views the entry's own id, which lives as long as the entry.
        entries.emplace(IdOf(entry->addInUid), entry);
        changed = true;
    }
    IdIndex<const AddInRecord*> byUid;
    for (const AddInRecord& record : records)
        byUid.emplace(IdOf(record.uid), &record);
    std::vector<std::pair<PRCInstalledContent*, bool>> viewed;
    // Walked from the end, because Retire shifts the entries behind the removed one and those have
    // been visited already. A null slot matches no record and goes too.
    for (int32_t i = PRCInstalledContentList.Value().Size(); i-- > 0;)
    {
        PRCInstalledContent* entry = PRCInstalledContentList.Value()[i];
        const auto record = entry ? byUid.find(IdOf(entry->addInUid)) : byUid.end();
        if (record == byUid.end())
        {
            Retire(PRCInstalledContentList, i);
            changed = true;
            continue;
        }
        viewed.emplace_back(entry, record->second->detailsViewed);
    }
    // A retired entry lives until the next frame, so these are still whole.
    for (const auto& [entry, value] : enabled)
        entry->Status.SetValue(value);
    for (const auto& [entry, value] : viewed)
        entry->DetailsViewed.SetValue(value);
    // Observers are told on every rebuild, but the status counter rises only when an entry was
    // added or removed, not when just an enabled state differs.
    PRCInstalledContentList.NotifyChanged();
    if (changed)
        NotifyStatusChanged();
}

void ContentManager::SynchroniseOffers()
{
    OfferManager* offers = GetOfferManager();
    // Unlike the installed list, the offers are left as they are when their manager is absent.
    if (!offers)
    {
        PRCOffersList.NotifyChanged();
        return;
    }
    // An item is covered by an add-in of its id, enabled or not, or by a download of it.
    std::unordered_set<std::u16string_view> covered;
    for (const PRCDownloadingContent* entry : PRCDownloadingContentList.Value())
        if (entry)
            covered.insert(IdOf(entry->Name.Value()));
    if (AddInsManager* addIns = GetAddInsManager())
        for (const AddInRecord& record : addIns->GetInstalledAddIns())
            covered.insert(IdOf(record.uid));
    IdIndex<PRCOffer*> entries;
    for (PRCOffer* entry : PRCOffersList.Value())
        if (entry)
            entries.emplace(IdOf(entry->ID.Value()), entry);
    bool changed = false;
    // The count is read again after each offer.
    for (uint32_t index = 0; index < offers->GetOfferCount(); ++index)
    {
        const Offer& offer = offers->GetOffers()[index];
        // One uncovered item is enough. For an offer of items A and B with A installed, B is still
        // missing and the offer stays listed; once B is downloading too, it is covered and leaves.
        const bool needed = std::any_of(offer.contentItems.begin(), offer.contentItems.end(),
                                        [&](const OfferPRCItem& item) { return !covered.count(IdOf(item.microContentID)); });
        const auto found = entries.find(IdOf(offer.uid));
        if (needed)
        {
            if (found == entries.end())
            {
                auto* entry = new PRCOffer(offer);
                PRCOffersList.MutableValue().Add(entry);
                entries.emplace(IdOf(entry->ID.Value()), entry);
                changed = true;
            }
        }
        else if (!offer.contentItems.empty() && found != entries.end())
        {
            const YDBase::YDDynArray<PRCOffer*>& list = PRCOffersList.Value();
            // Copied out first, because the erase makes the iterator unusable.
            PRCOffer* const removed = found->second;
            entries.erase(found);
            for (int32_t i = 0; i < list.Size(); ++i)
            {
                if (list[i] == removed)
                {
                    Retire(PRCOffersList, i);
                    break;
                }
            }
            // A second entry of the same id, which the list should never hold, is found next.
            for (PRCOffer* entry : PRCOffersList.Value())
                if (entry && entry->ID.Value() == offer.uid)
                {
                    entries.emplace(IdOf(entry->ID.Value()), entry);
                    break;
                }
            changed = true;
        }
    }
    // The second pass drops entries whose offer the manager no longer has, which the loop over the
    // offers cannot notice.
    IdIndex<const Offer*> byUid;
    for (const Offer& offer : offers->GetOffers())
        byUid.emplace(IdOf(offer.uid), &offer);
    std::vector<std::pair<PRCOffer*, bool>> seen;
    for (int32_t i = PRCOffersList.Value().Size(); i-- > 0;)
    {
        PRCOffer* entry = PRCOffersList.Value()[i];
        const auto offer = entry ? byUid.find(IdOf(entry->ID.Value())) : byUid.end();
        if (offer == byUid.end())
        {
            Retire(PRCOffersList, i);
            changed = true;
            continue;
        }
        // Kept aside until the walk is over, since setting a value may run observers that change
        // the list.
        seen.emplace_back(entry, offer->second->seen);
    }
    for (const auto& [entry, value] : seen)
        entry->DetailsViewed.SetValue(value);
    if (changed)
        NotifyOffersChanged();
    PRCOffersList.NotifyChanged();
}

// A linear search that returns the first match, or -1. Callers pass the result straight to
// GetDownloadingEntry or Retire, which check the index.
int32_t ContentManager::FindDownloadingContent(const YDBase::YDString& contentId) const
{
    const YDBase::YDDynArray<PRCDownloadingContent*>& list = PRCDownloadingContentList.Value();
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i] && list[i]->Name.Value() == contentId)
            return i;
    }
    return -1;
}

bool ContentManager::FillDetailsFromOffers(const YDBase::YDString& contentId, PRCDownloadingContent& entry)
{
    OfferManager* offers = GetOfferManager();
    if (!offers)
        return false;
    bool matched = false;
    for (const Offer& offer : offers->GetOffers())
    {
        // Offers are matched by the items they list, not by their own id, so a single download can
        // match several offers.
        const bool lists = std::any_of(offer.contentItems.begin(), offer.contentItems.end(),
                                       [&](const OfferPRCItem& item) { return item.microContentID == contentId; });
        if (!lists)
            continue;
        // A later offer that lists the item too has the last word.
        entry.Image.SetValue(offer.image);
        entry.Title.SetValue(offer.title);
        entry.Rating.SetValue(offer.rating);
        entry.Publisher.SetValue(offer.publisher);
        entry.ReleaseDate.SetValue(offer.releaseDate);
        entry.Description.SetValue(offer.description);
        entry.KadrithContent.SetValue(offer.kadrithContent);
        entry.FileSize.SetValue(offer.size);
        entry.GameVersion.SetValue(offer.gameVersion);
        entry.MarkDirty(kDetailsChanged);
        matched = true;
    }
    return matched;
}

int32_t ContentManager::UpdateDownloadingContent(const YDBase::YDString& contentId, int32_t status, int32_t percent,
                                                 int32_t requestId, bool setValues, bool refresh)
{
    int32_t index = FindDownloadingContent(contentId);
    if (index < 0)
    {
        // A new entry takes the three values from its constructor, so it has them even when
        // setValues is false; for an existing entry that flag decides whether they change.
        auto* entry = new PRCDownloadingContent(contentId, status, percent, requestId);
        PRCDownloadingContentList.MutableValue().Add(entry);
        index = PRCDownloadingContentList.Value().Size() - 1;
        FillDetailsFromOffers(contentId, *entry);
    }
    PRCDownloadingContent& entry = *PRCDownloadingContentList.Value()[index];
    if (setValues)
    {
        entry.Status.SetValue(status);
        entry.DownloadPercent.SetValue(percent);
        entry.QMDMRequestId.SetValue(requestId);
        entry.MarkDirty(kProgressChanged);
        NotifyProgressChanged();
    }
    PRCDownloadingContentList.NotifyChanged();
    if (refresh)
    {
        // The item now counts as covered, so this may drop the offers that wanted it. With
        // setValues and refresh both true the progress counter rises by two in one call.
        Refresh(true, true);
        NotifyProgressChanged();
    }
    return index;
}

int32_t ContentManager::AddDownloadFailure(const YDBase::YDString& contentId)
{
    int32_t count = 0;
    if (PRCDownloadingContent* entry = GetDownloadingEntry(FindDownloadingContent(contentId)))
    {
        // Counted in place, so the entry's own observers need the separate notice below. Two
        // failures in a row return 1 and then 2, as long as the entry stays in the list.
        count = ++entry->DownloadFailCount.MutableValue();
        entry->DownloadFailCount.NotifyChanged();
    }
    PRCDownloadingContentList.NotifyChanged();
    return count;
}

int32_t ContentManager::AddInstallFailure(const YDBase::YDString& contentId)
{
    int32_t count = 0;
    if (PRCDownloadingContent* entry = GetDownloadingEntry(FindDownloadingContent(contentId)))
    {
        count = ++entry->InstallFailCount.MutableValue();
        entry->InstallFailCount.NotifyChanged();
    }
    PRCDownloadingContentList.NotifyChanged();
    return count;
}

void ContentManager::RemoveDownloadingContent(const YDBase::YDString& contentId)
{
    // An unknown id removes nothing, but the list and the progress counter still report a change.
    Retire(PRCDownloadingContentList, FindDownloadingContent(contentId));
    PRCDownloadingContentList.NotifyChanged();
    NotifyProgressChanged();
}

void ContentManager::RemoveDownloadingRequest(int32_t requestId)
{
    const YDBase::YDDynArray<PRCDownloadingContent*>& list = PRCDownloadingContentList.Value();
    for (int32_t i = 0; i < list.Size(); ++i)
    {
        if (list[i] && list[i]->QMDMRequestId.Value() == requestId)
        {
            // Only the first match is taken out, and the loop stops there because the removal has
            // shifted the list under it.
            Retire(PRCDownloadingContentList, i);
            break;
        }
    }
    PRCDownloadingContentList.NotifyChanged();
}

void ContentManager::ClearDownloadingContent()
{
    // Taking the last entry each time moves no others, and the loop ends because Retire also
    // removes null slots.
    while (!PRCDownloadingContentList.Value().IsEmpty())
        Retire(PRCDownloadingContentList, PRCDownloadingContentList.Value().Size() - 1);
    PRCDownloadingContentList.NotifyChanged();
    NotifyProgressChanged();
}

void ContentManager::NotifyOffersChanged()
{
    AddOne(DirtyOfferCount);
}

void ContentManager::NotifyProgressChanged()
{
    AddOne(DirtyProgressCount);
}

void ContentManager::NotifyStatusChanged()
{
    AddOne(DirtyStatusCount);
}

// Clears the marks of all three lists and then frees the retired entries. The copies hold only
// pointers, so an entry that an observer retires in mid-walk must stay alive in m_retired; that is
// why the clearing comes last.
void ContentManager::ResetDirtyFlags()
{
    // Copies: a reset whose observer changes a list must not walk the list it changed.
    const YDBase::YDDynArray<PRCOffer*> offers = PRCOffersList.Value();
    for (PRCOffer* entry : offers)
        if (entry)
            entry->DirtyFlags.SetValue(0);
    PRCOffersList.NotifyChanged();
    const YDBase::YDDynArray<PRCDownloadingContent*> downloads = PRCDownloadingContentList.Value();
    for (PRCDownloadingContent* entry : downloads)
        if (entry)
            entry->DirtyFlags.SetValue(0);
    PRCDownloadingContentList.NotifyChanged();
    const YDBase::YDDynArray<PRCInstalledContent*> installed = PRCInstalledContentList.Value();
    for (PRCInstalledContent* entry : installed)
        if (entry)
            entry->DirtyFlags.SetValue(0);
    PRCInstalledContentList.NotifyChanged();
    // The lists were told of their removals a frame ago and again now: nothing holds those entries.
    m_retired.clear();
}

void ContentManager::UpdateInstallPrompt()
{
    if (!installPromptPending)
        return;
    // With neither a callback nor a receiver nothing could show the prompt, so the request stays
    // pending.
    if (!m_sources.showInstallPrompt && !m_screens)
        return;
    const bool allowed = m_sources.promptAllowed ? m_sources.promptAllowed() : GameAllowsPrompt();
    if (!allowed)
        return;
    // A prompt that was not shown leaves the flag set, and the next call tries again.
    installPromptPending = !(m_sources.showInstallPrompt ? m_sources.showInstallPrompt()
                                                         : m_screens->ShowInstallContentDialog());
}

void ContentManager::ShowInformationDialog(uint32_t stringId)
{
    if (m_screens)
        m_screens->ShowInformationDialog(stringId);
}
