// The download-manager client's requests, downloads and installs: what the service reports of
// each request, how it reaches the content manager's downloading list, the installs at the main
// menu, the restart through the updater, the retries and the offer query.
#include "online/content/QMDMClient.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "online/content/AddInsManager.h"
#include "online/content/ContentManager.h"
#include "online/content/OfferManager.h"
#include "online/content/PRCGUIShared.h"
#include "online/features/WebRequest.h"
#include "resources/manager/ResourceManager.h"

#include <algorithm>
#include <cmath>

using YDBase::YDString;

namespace QMDMRequestsLocal
{
constexpr uint32_t kQMDMTelemetryGame = CClientExoApp::TelemetryCode("GAME");
constexpr uint32_t kQMDMTelemetryDownloaded = CClientExoApp::TelemetryCode("PCDC");
constexpr uint32_t kQMDMTelemetryInstalled = CClientExoApp::TelemetryCode("PCIC");

// The causes of Removed after which the download stays listed.
bool RemovedKeepsDownload(int32_t cause)
{
    // OnRemoved leaves both the download and its entry in the downloading list alone for these
    // three causes; any other cause removes both.
    return cause == 1 || cause == 4 || cause == 6;
}

// Logged once a connection: a peer that keeps reporting must not fill the log as well.
template <class Entry>
bool CanAppend(std::vector<Entry>& list, const char16_t* what, bool& logged)
{
    // The flag belongs to the caller's list. ClearDownloads and ClearRequests lower it again,
    // while erasing single entries makes room without allowing a second log line.
    if (list.size() < QMDMClient::kMaxListEntries)
        return true;
    if (!logged)
        QM_LOG(QMDM, u"The service reports more than %d %ls; the rest is ignored",
               static_cast<int32_t>(QMDMClient::kMaxListEntries), what);
    logged = true;
    return false;
}
}

using namespace QMDMRequestsLocal;

int32_t QMDMClient::ProgressPercent(int32_t done, int32_t total)
{
    // A total of 0 would divide by zero and a negative one means nothing: neither shows progress.
    if (total <= 0)
        return 0;
    // Truncating keeps 100 for a finished download: 199 of 200 is 99.5 and shows as 99. The clamp
    // turns a negative count into 0 and a count above the total into 100.
    const double percent = std::trunc(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    return static_cast<int32_t>(std::clamp(percent, 0.0, 100.0));
}

// A status carries no byte counts, so the percentage shown is all or nothing. Status 3 gives 0 and
// status 2 gives 100, which agrees with OnProgress: it reports 3 below 100 percent and 2 at 100.
int32_t QMDMClient::StatusPercent(int32_t status)
{
    switch (status)
    {
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 11:
    case 12:
    case 13:
        return 100;
    default:
        return 0;
    }
}

// The statuses after which no progress entry is kept in m_downloads. They are those of
// StatusPercent without 2 and with 8, though OnStatusChanged deals with 8 and returns before it
// asks here.
bool QMDMClient::StatusDropsDownload(int32_t status)
{
    switch (status)
    {
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
        return true;
    default:
        return false;
    }
}

ContentManager* QMDMClient::GetContent() const
{
    // The links are optional callbacks, asked afresh at each call, so callers must be ready for
    // null.
    return m_links.content ? m_links.content() : nullptr;
}

PRCGUIShared* QMDMClient::GetScreens() const
{
    const ContentManager* content = GetContent();
    return content ? content->GetScreenMessages() : nullptr;
}

// Tells offers from add-ins, as offers stay out of the content manager's downloading list. An
// entry of the offer query must match both ids; an offer the manager holds is matched by its uid
// against the content id alone.
bool QMDMClient::IsOfferContent(const YDString& parentContentId, const YDString& contentId) const
{
    for (const QMDM::OfferEntry& entry : m_offerEntries)
        if (entry.parentContentId == parentContentId && entry.contentId == contentId)
            return true;
    if (const OfferManager* offers = m_links.offerManager ? m_links.offerManager() : nullptr)
        for (const Offer& offer : offers->GetOffers())
            if (offer.uid == contentId)
                return true;
    return false;
}

void QMDMClient::ClearDownloads()
{
    m_downloads.clear();
    m_downloadsCapLogged = false;
}

void QMDMClient::ClearRequests()
{
    m_requests.clear();
    m_requestsCapLogged = false;
    if (ContentManager* content = GetContent())
        content->NotifyProgressChanged();
}

void QMDMClient::OnProgress(const QMDM::ProgressMessage& progress)
{
    // The first message for a request id creates the entry and settles its ids and whether it is
    // an offer. Later messages only replace the four progress numbers.
    auto download = std::find_if(m_downloads.begin(), m_downloads.end(),
                                 [&](const Download& d) { return d.requestId == progress.requestId; });
    if (download == m_downloads.end())
    {
        if (!CanAppend(m_downloads, u"downloads", m_downloadsCapLogged))
            return;
        Download added;
        added.requestId = progress.requestId;
        added.parentContentId = progress.parentContentId;
        added.contentId = progress.contentId;
        added.version = progress.version;
        added.offerContent = IsOfferContent(progress.parentContentId, progress.contentId);
        m_downloads.push_back(added);
        // The append may have moved the vector's storage, so the iterator is taken again from the
        // new end.
        download = m_downloads.end() - 1;
    }
    download->progress[0] = progress.first;
    download->progress[1] = progress.second;
    download->progress[2] = progress.done;
    download->progress[3] = progress.total;
    ContentManager* content = GetContent();
    // An offer's progress is kept in m_downloads but never passed on to the downloading list.
    if (download->offerContent || !content)
        return;
    // With 50 of 200 done the entry shows status 3 at 25 percent; with 200 of 200 it shows status
    // 2 at 100.
    const int32_t percent = ProgressPercent(progress.done, progress.total);
    content->UpdateDownloadingContent(download->contentId, percent < 100 ? 3 : 2, percent, download->requestId, true, true);
}

void QMDMClient::OnRemoved(const QMDM::RemovedMessage& removed)
{
    if (RemovedKeepsDownload(removed.cause))
        return;
    const auto download = std::find_if(m_downloads.begin(), m_downloads.end(),
                                       [&](const Download& d) { return d.requestId == removed.requestId; });
    if (download != m_downloads.end())
        m_downloads.erase(download);
    // Done even when m_downloads had no such request, since the content manager's list is filled
    // from statuses as well. The entry in m_requests stays until a status 8.
    if (ContentManager* content = GetContent())
        content->RemoveDownloadingRequest(removed.requestId);
}

void QMDMClient::OnReady()
{
    m_ready = true;
    // The service lists every request it holds again, each in a StatusChanged.
    ClearRequests();
    QueueMessage(QMDM::BuildStatusListRequest());
}

// Applies one reported status to three lists. Downloads and downloading entries are found by
// request id, but m_requests by parent, content and version, because RequestDownload adds its
// entry before the service has given a number. Retry also calls this, with status 3, to show the
// change before the service answers.
void QMDMClient::OnStatusChanged(int32_t requestId, const YDString& parentContentId, const YDString& contentId,
                                 const YDString& version, int32_t status)
{
    auto download = std::find_if(m_downloads.begin(), m_downloads.end(),
                                 [&](const Download& d) { return d.requestId == requestId; });
    auto request = std::find_if(m_requests.begin(), m_requests.end(), [&](const Request& r) {
        return r.parentContentId == parentContentId && r.contentId == contentId && r.version == version;
    });
    // A request the list has no room for is not followed at all.
    if (request == m_requests.end() && status != 8 && !CanAppend(m_requests, u"requests", m_requestsCapLogged))
        return;
    // An entry made by RequestDownload holds -1 until the first status for its content brings the
    // service's number, which later acknowledges, installs and retries need.
    if (request != m_requests.end() && request->requestId == -1)
        request->requestId = requestId;
    // Compared before the new status is stored further down. A repeated 6, for instance, must not
    // count a second failure or release a second hold.
    const bool same = request != m_requests.end() && request->status == status;
    ContentManager* content = GetContent();
    PRCDownloadingContent* entry = nullptr;
    int32_t entryIndex = -1;
    if (content)
    {
        for (int32_t i = 0; i < content->GetDownloadingCount(); ++i)
        {
            PRCDownloadingContent* candidate = content->GetDownloadingEntry(i);
            if (candidate && candidate->QMDMRequestId.Value() == requestId)
            {
                entry = candidate;
                entryIndex = i;
                break;
            }
        }
    }
    // Status 8 only removes, so the room check above lets it pass even with a full list. Returning
    // here keeps the request from being appended again below.
    if (status == 8)
    {
        // The service forgot the request.
        if (download != m_downloads.end())
            m_downloads.erase(download);
        if (request != m_requests.end())
            m_requests.erase(request);
        if (content)
        {
            if (entryIndex >= 0)
                content->RemoveDownloadingRequest(requestId);
            else
                content->PRCDownloadingContentList.NotifyChanged();
            content->NotifyProgressChanged();
        }
        return;
    }
    const bool offerContent = IsOfferContent(parentContentId, contentId);
    bool promptCheck = false;
    // The first failure of a content passes silently; from a count of 2 on, the technical help is
    // offered. Without a content manager the count is 0 and nothing is shown.
    const auto failure = [&](int32_t count) {
        if (count >= 2)
            if (PRCGUIShared* screens = GetScreens())
                screens->ShowTechnicalHelpOffer();
    };
    // The statuses' own effects run once, when a request the client knows changes to them.
    bool installFinished = false;
    bool installSucceeded = false;
    // A request first heard of in the list that follows OnReady is only recorded: a 5 reported
    // there sends no telemetry and starts no refresh.
    if (request != m_requests.end() && !same)
    {
        switch (status)
        {
        case 4:
            if (m_links.telemetry)
                m_links.telemetry(kQMDMTelemetryGame, kQMDMTelemetryDownloaded, contentId);
            break;
        case 5:
            if (m_links.telemetry)
                m_links.telemetry(kQMDMTelemetryGame, kQMDMTelemetryInstalled, contentId);
            installFinished = installSucceeded = true;
            break;
        // 5, 6 and 7 each end an install and give back the hold taken by InstallPending. 6 also
        // counts as a failure of the content, 7 does not.
        case 6:
            failure(content ? content->AddInstallFailure(contentId) : 0);
            installFinished = true;
            break;
        case 7:
            installFinished = true;
            break;
        case 10:
            failure(content ? content->AddDownloadFailure(contentId) : 0);
            promptCheck = true;
            break;
        // 12 and 13 both end the wait for an acknowledge, so ConnectedDuties can acknowledge the
        // next request at status 4. 13 counts as an install failure but does not go through
        // OnInstallFinished.
        case 12:
            m_acknowledgeAwaited = false;
            promptCheck = true;
            break;
        case 13:
            failure(content ? content->AddInstallFailure(contentId) : 0);
            m_acknowledgeAwaited = false;
            promptCheck = true;
            break;
        default:
            break;
        }
    }
    if (installFinished)
        OnInstallFinished(installSucceeded, offerContent);
    if (StatusDropsDownload(status))
    {
        // Searched again because OnInstallFinished may have run since the first search.
        download = std::find_if(m_downloads.begin(), m_downloads.end(),
                                [&](const Download& d) { return d.requestId == requestId; });
        if (download != m_downloads.end())
            m_downloads.erase(download);
    }
    // The install above may have refreshed the lists: the request is looked up again.
    request = std::find_if(m_requests.begin(), m_requests.end(), [&](const Request& r) {
        return r.parentContentId == parentContentId && r.contentId == contentId && r.version == version;
    });
    // Stored only now, after the effects above have been chosen by the old status, and before the
    // prompt check below, which must count this request with its new one.
    if (request != m_requests.end())
        request->status = status;
    else
        m_requests.push_back({requestId, parentContentId, contentId, version, status});

    const int32_t mode = m_links.gameMode ? m_links.gameMode() : -1;
    // The prompt waits until some add-in is at 12 and none is still at 2, 3, 4 or 11. With
    // requests at 12, 10 and 3 nothing is asked; when the last one reaches 12, the prompt is set
    // pending.
    if (promptCheck && mode != kMainMenuMode && !offerContent && m_installPromptInGame && content)
    {
        bool waiting = false;
        bool busy = false;
        for (const Request& r : m_requests)
        {
            if (IsOfferContent(r.parentContentId, r.contentId))
                continue;
            waiting = waiting || r.status == 12;
            busy = busy || r.status == 2 || r.status == 3 || r.status == 4 || r.status == 11;
        }
        if (waiting && !busy)
            content->SetInstallPromptPending(true);
    }
    if (!content)
        return;
    // The entry may have gone with the install's refresh: found again by its request.
    entry = nullptr;
    for (int32_t i = 0; i < content->GetDownloadingCount(); ++i)
    {
        PRCDownloadingContent* candidate = content->GetDownloadingEntry(i);
        if (candidate && candidate->QMDMRequestId.Value() == requestId)
        {
            entry = candidate;
            break;
        }
    }
    if (!entry)
    {
        // Until the offers are known, an offer could be taken for an add-in, so no new entry is
        // listed before then.
        if (!offerContent && m_offersKnown)
            content->UpdateDownloadingContent(contentId, status, StatusPercent(status), requestId, true, true);
        content->NotifyProgressChanged();
    }
    else if (!same)
    {
        // A repeated status leaves the entry alone, so it does not overwrite the percentage
        // OnProgress has set. A change to 3 puts it back to 0 until the next progress message.
        entry->Status.SetValue(status);
        entry->DownloadPercent.SetValue(StatusPercent(status));
        content->PRCDownloadingContentList.NotifyChanged();
        content->NotifyProgressChanged();
    }
    // Installed content leaves the list by its content id, also when the 5 is a repeat or the
    // request was unknown until now.
    if (status == 5)
        content->RemoveDownloadingContent(contentId);
}

void QMDMClient::OnInstallFinished(bool success, bool offerContent)
{
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    // Gives back the hold InstallPending took, for failures too: while the count is above 0,
    // InstallPending sends no further install. The test keeps the count from going below 0.
    if (resources.GetSuspendCount() > 0)
        resources.SetSuspendCount(resources.GetSuspendCount() - 1);
    m_contentInstallRunning = false;
    if (!success)
        return;
    OfferManager* offers = m_links.offerManager ? m_links.offerManager() : nullptr;
    if (offers)
        offers->SnapshotOffers();
    // A program on its way out reads no folders again.
    const bool restarting = m_links.restarting && m_links.restarting();
    if (!restarting && m_links.refreshContent)
        m_links.refreshContent();
    // An offer ends here; the requirements dialog, the content refresh and the module list below
    // are for add-ins.
    if (offerContent)
    {
        if (offers)
            offers->SetOffersChanged();
        return;
    }
    AddInsManager* addIns = m_links.addIns ? m_links.addIns() : nullptr;
    // One add-in with unmet requirements is enough for the dialog, which is not repeated once
    // shown. The flag is raised only when there was a screen to show it, so otherwise a later
    // install tries again.
    if (!m_informationShown && addIns)
    {
        for (const AddInRecord& record : addIns->GetInstalledAddIns())
        {
            if (record.meetsRequirements)
                continue;
            if (PRCGUIShared* screens = GetScreens())
            {
                screens->ShowInformationDialog(kNewerGameText);
                m_informationShown = true;
            }
            break;
        }
    }
    if (ContentManager* content = GetContent())
    {
        content->Refresh(true, true);
        // The main menu's module list shows what the new content brought.
        if (m_links.gameMode && m_links.gameMode() == kMainMenuMode)
            if (CClientExoApp* app = CClientExoApp::GetInstance())
                app->RebuildModuleList();
    }
}

void QMDMClient::ConnectedDuties()
{
    // The unsigned difference stays right when the tick counter wraps. With a retry due at 0x10, a
    // tick of 0xFFFFFFF0 gives 0xFFFFFFE0 and waits, while 0x20 gives 0x10 and is due.
    if (m_offerQueryWaiting && !m_offersKnown && Client::GetTickCount() - m_offerQueryRetryAt < 0x80000000u)
    {
        m_offerQueryWaiting = false;
        m_offerQueryPending = true;
    }
    if (m_offerQueryPending)
    {
        m_offerQueryPending = false;
        // Emptied before asking, so the entries of an earlier query do not mix with the new reply.
        m_offerEntries.clear();
        if (!m_links.queueOfferQuery || !m_links.queueOfferQuery())
            QM_LOG(QMDM, u"The offer query cannot be asked");
    }
    // The offer query above needs no link to the service; the acknowledges and installs below do.
    if (m_state != Connected)
        return;
    // One acknowledge at a time. The request stays at 4 until the service answers, so without the
    // flag each step would queue the same acknowledge again.
    if (!m_acknowledgeAwaited)
    {
        const auto waiting = std::find_if(m_requests.begin(), m_requests.end(), [](const Request& r) { return r.status == 4; });
        if (waiting != m_requests.end())
        {
            m_acknowledgeAwaited = true;
            QueueMessage(QMDM::BuildAcknowledge(waiting->requestId));
        }
    }
    if (m_links.gameMode && m_links.gameMode() == kMainMenuMode)
        InstallPending();
}

void QMDMClient::InstallPending()
{
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    // An Install that cannot leave the queue would hold the folder watch, and every game start,
    // for an install that never begins.
    if (!m_installAtMainMenu || resources.GetSuspendCount() > 0 || !CanDrainQueue())
        return;
    for (Request& request : m_requests)
    {
        if (request.status != 12)
            continue;
        // One install at a time: the hold is let go when it finishes.
        if (resources.GetSuspendCount() > 0)
            return;
        // With two requests at 12, the first raises the count from 0 to 1 and the second meets the
        // return above. Once OnInstallFinished brings the count back to 0, a later call can
        // install the second.
        resources.SetSuspendCount(resources.GetSuspendCount() + 1);
        if (!IsOfferContent(request.parentContentId, request.contentId))
            m_contentInstallRunning = true;
        QueueMessage(QMDM::BuildInstall(request.requestId));
    }
}

// Only sets the flags, with a fresh allowance of retries; ConnectedDuties does the asking at its
// next step.
void QMDMClient::RequestOfferQuery()
{
    m_offerQueryPending = true;
    m_offersKnown = false;
    m_offerQueryRetries = 0;
    m_offerQueryWaiting = false;
}

bool QMDMClient::HandleOfferQueryReply(const YDString& body)
{
    if (!ParseOfferXmlQueryResponse(body))
    {
        // Nothing leaves the queue until the offers are known: the query is asked again.
        if (m_offerQueryRetries < kOfferQueryRetries)
        {
            ++m_offerQueryRetries;
            m_offerQueryWaiting = true;
            m_offerQueryRetryAt = Client::GetTickCount() + kOfferQueryRetryMilliseconds;
        }
        return false;
    }
    m_offerQueryWaiting = false;
    if (m_autoDownloadOffers)
    {
        // The loop walks a copy, so it does not depend on m_offerEntries staying unchanged while
        // downloads are requested.
        const std::vector<QMDM::OfferEntry> entries = m_offerEntries;
        for (const QMDM::OfferEntry& entry : entries)
            RequestDownload(entry.parentContentId, entry.contentId, entry.version, entry.qmdmp);
    }
    return true;
}

void QMDMClient::HandleReplies(std::vector<HttpResponse>& replies)
{
    // Walking from the back keeps the remaining indices valid after an erase. Replies of other
    // kinds stay in the list for the caller.
    for (size_t i = replies.size(); i-- > 0;)
    {
        if (replies[i].kind != WebRequest::kOffersList)
            continue;
        // Copied first, because the erase destroys the reply that holds it.
        const YDString body = replies[i].body;
        replies.erase(replies.begin() + static_cast<std::ptrdiff_t>(i));
        HandleOfferQueryReply(body);
    }
}

void QMDMClient::RequestDownload(const YDString& parentContentId, const YDString& contentId, const YDString& version,
                                 const YDString& qmdmp)
{
    if (!CanAppend(m_requests, u"requests", m_requestsCapLogged))
        return;
    // Listed at once as downloading, with -1 for the number still to come. If the list is full,
    // the method has already returned and the service is not asked either.
    m_requests.push_back({-1, parentContentId, contentId, version, 3});
    QMDM::QueueDownloadMessage message;
    message.parentContentId = parentContentId;
    message.contentId = contentId;
    message.version = version;
    message.qmdmp = qmdmp;
    QueueMessage(QMDM::BuildQueueDownload(message));
}

void QMDMClient::Retry(int32_t requestId, int32_t statusA, int32_t statusB)
{
    // A retry queued while nothing can leave the queue would show as downloading and never go.
    if (!CanDrainQueue())
    {
        if (PRCGUIShared* screens = GetScreens())
            screens->ShowInformationDialog(kCannotRetryText);
        return;
    }
    const auto request = std::find_if(m_requests.begin(), m_requests.end(), [&](const Request& r) { return r.requestId == requestId; });
    // Only a request in one of the two failed statuses is retried. The change to 3 below therefore
    // also makes a second press do nothing.
    if (request == m_requests.end() || (request->status != statusA && request->status != statusB))
        return;
    // OnStatusChanged takes the texts by reference and may change m_requests, so it is handed a
    // copy rather than the list's own element.
    const Request copy = *request;
    OnStatusChanged(copy.requestId, copy.parentContentId, copy.contentId, copy.version, 3);
    QueueMessage(QMDM::BuildRetry(requestId));
}

void QMDMClient::RetryDownload(int32_t requestId)
{
    Retry(requestId, 1, 10);
}

void QMDMClient::RetryInstall(int32_t requestId)
{
    Retry(requestId, 6, 13);
}

void QMDMClient::RestartForInstall()
{
    if (!m_links.restartWithUpdater)
        return;
    // Only the service's request numbers reach the updater's command line.
    std::vector<int32_t> waiting;
    for (const Request& request : m_requests)
        if (request.status == 12)
            waiting.push_back(request.requestId);
    // Called even when no request is at 12; the updater then gets an empty list.
    m_links.restartWithUpdater(waiting);
}
