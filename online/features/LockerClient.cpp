/*
 * Sends the game's files to an online store and removes stale copies there, one store command at a
 * time. Start opens the store and asks for its file list, and uploads and deletes wait until
 * LockerCallback has heard of a directory. From then on Update starts one piece of work whenever
 * both the client and the store are idle, with uploads ahead of deletes, and the store's events
 * carry it to its end and set m_state back to kIdle. The upload queue and the delete list each
 * have their own mutex, and the two are not held together. Close has to come before a second
 * Start, which refuses while a store exists.
 */
#include "online/features/LockerClient.h"

#include "base/app/YDWinApp.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/CommunityScreen.h"
#include "base/app/services/DialogBoxDescription.h"
#include "base/app/services/HttpRequest.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/ISystems.h"
#include "base/core/CoreServices.h"
#include "base/files/FileAccess.h"
#include "base/files/PathCategories.h"
#include "base/globals/EntryObjects.h"
#include "base/log/Log.h"
#include "online/features/OnlineFramework.h"
#include "online/sdk/framework/ConnectionManager.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/locker/SkarrowLocker.h"
#include "resources/images/JPGFileAccess.h"
#include "resources/types/ResourceTypes.h"

#include <algorithm>
#include <climits>
#include <cstring>

// A waiting upload. It stays in the queue while it is being sent, and its id lets EndUpload find
// it again after the lock has been let go.
struct LockerClient::Queued
{
    HttpRequest request;
    uint64_t id = 0;
};

namespace
{
// The one client the store's callback reaches.
std::atomic<LockerClient*> g_lockerClient{nullptr};

// The client comes from the global pointer, not from the context argument, so an event that
// arrives after the destructor has cleared the pointer reaches nobody.
void LockerClientCallback(SkarrowLocker*, int32_t result, const SkarrowLockerFile* file, void*)
{
    if (LockerClient* client = g_lockerClient.load())
        client->LockerCallback(result, file);
}

// The store's failures as the player is told of them, and whether the failure of an upload also
// drops every other queued upload and pending delete.
struct LockerClientFailure
{
    int32_t code;
    uint32_t text;
    bool emptiesQueues;
};
// For example, code 3 shows text 374433 and leaves the queues alone, while code 100 shows 374437
// and, after an upload, empties them. A code that is not listed, such as 50, shows no dialog and
// empties nothing.
constexpr LockerClientFailure kLockerClientFailures[] = {
    {0, 374426, true},   {1, 374427, true},  {2, 374428, true},    {3, 374433, false},
    {4, 374430, true},   {5, 374429, true},  {6, 374432, false},   {7, 374434, false},
    {8, 374435, false},  {9, 374436, false}, {100, 374437, true},  {101, 374438, true},
};

// Null for a code outside the table, so callers must test the result before reading the text or
// the flag.
const LockerClientFailure* LockerClientFindFailure(int32_t code)
{
    for (const LockerClientFailure& failure : kLockerClientFailures)
        if (failure.code == code)
            return &failure;
    return nullptr;
}

// The store's idnt as a number: its leading decimal digits, 0 without any.
int64_t LockerClientIdntNumber(const char* idnt)
{
    int64_t value = 0;
    for (const char* p = idnt; *p >= '0' && *p <= '9'; ++p)
    {
        // Another digit is taken only while value * 10 + 9 still fits in 64 bits. A longer number
        // yields the digits read so far instead of overflowing.
        if (value > (INT64_MAX - 9) / 10)
            return value;
        value = value * 10 + (*p - '0');
    }
    return value;
}

// The low byte of each character, cut to the field.
void LockerClientCopyNarrow(char* field, int32_t size, const YDBase::YDString& text)
{
    KitCopy(field, text.ToNarrow().c_str(), size);
}

// A request's folder and file name as the store names the file: "/" counts as "\", and the
// file name at the folder's end, or the folder at the file name's start, is split off.
struct LockerClientNames
{
    YDBase::YDString folder;
    YDBase::YDString name;
};

// With only one part given, "shots/a.jpg" in either field becomes the folder "shots" and the name
// "a.jpg", and "a.jpg" alone gets an empty folder. With both parts given, or neither, only the
// slashes change.
LockerClientNames LockerClientSplit(const HttpRequest& request)
{
    LockerClientNames names{request.folder, request.fileName};
    names.folder.ReplaceAll(u"/", u"\\");
    names.name.ReplaceAll(u"/", u"\\");
    YDBase::YDString& whole = names.name.IsEmpty() ? names.folder : names.name;
    if (names.folder.IsEmpty() != names.name.IsEmpty())
    {
        const int separator = whole.ReverseFind(u'\\');
        // A copy is needed because whole refers to one of the two fields that the next lines
        // overwrite.
        const YDBase::YDString text = whole;
        names.folder = separator >= 0 ? text.Left(static_cast<uint32_t>(separator)) : YDBase::YDString();
        names.name = separator >= 0 ? text.Mid(static_cast<uint32_t>(separator) + 1) : text;
    }
    return names;
}

// The request's path as its caller wrote it (the community screen knows its screenshots by it).
YDBase::YDString LockerClientRequestPath(const HttpRequest& request)
{
    // Unlike LockerClientSplit this leaves the slashes as they came. The separator is added only
    // between two parts that are both there, so a path given whole in one field comes back
    // unchanged.
    if (request.folder.IsEmpty() || request.fileName.IsEmpty())
        return request.folder + request.fileName;
    return request.folder + u"\\" + request.fileName;
}

// The path's parts with "\" and "/" as one and "." and empty parts left out; false for a ".."
// part. An absolute path keeps an empty first part.
bool LockerClientPathParts(const YDBase::YDString& path, std::vector<YDBase::YDString>& parts)
{
    // "C:\Games\.\a.jpg" gives "C:", "Games" and "a.jpg". An empty path returns false with no
    // parts.
    parts.clear();
    YDBase::YDString unified = path;
    unified.ReplaceAll(u"\\", u"/");
    if (unified.IsEmpty())
        return false;
    // The empty first part keeps "/a/b" distinct from the relative "a/b" when parts are compared,
    // and puts the leading slash back when ResolveLocalPath joins them.
    if (unified[0] == u'/')
        parts.push_back(YDBase::YDString());
    std::vector<YDBase::YDString> pieces;
    unified.Split(u"/", pieces);
    for (const YDBase::YDString& piece : pieces)
    {
        // A path that begins inside a folder could leave it again through such a part, and then
        // comparing leading parts would prove nothing about where the file lies.
        if (piece == u"..")
            return false;
        if (!piece.IsEmpty() && piece != u".")
            parts.push_back(piece);
    }
    return true;
}

IGUISystem* LockerClientGUI()
{
    return Ydrin::GetGame().GetGUISystem();
}

// Null without a GUI as well as without the screen, so callers need only one test.
Ydrin::ICommunityScreen* LockerClientCommunityScreen()
{
    IGUISystem* gui = LockerClientGUI();
    return gui ? gui->GetCommunityScreen() : nullptr;
}
}

LockerClient::LockerClient(FrameworkLookup framework) : m_framework(std::move(framework))
{
    // The client made last receives the store's events.
    g_lockerClient = this;
}

LockerClient::~LockerClient()
{
    Close();
    LockerClient* self = this;
    // The pointer is cleared only if it still names this client, so destroying an older one does
    // not cut off a newer one that has taken its place.
    g_lockerClient.compare_exchange_strong(self, nullptr);
}

// Returns 1 when the request is taken and 0 when one with the same file name is already queued.
// Only the file name is compared, not the folder, and an upload in progress still counts because
// its entry stays until EndUpload.
int32_t LockerClient::QueueUpload(HttpRequest request)
{
    // A developer's build uploads nothing, and the caller is not told otherwise.
    const YDWinApp* app = YDWinApp::Get();
    if (app && app->IsDeveloperConsoleEnabled())
        return 1;
    const std::lock_guard<std::mutex> lock(m_queueLock);
    for (const std::unique_ptr<Queued>& queued : m_queue)
        if (queued->request.fileName == request.fileName)
            return 0;
    // Only the first few keep their bytes in memory; the rest are read from disk at their turn.
    if (m_queue.size() >= kKeepBodies)
        std::vector<uint8_t>().swap(request.body);
    auto entry = std::make_unique<Queued>();
    entry->request = std::move(request);
    // The id is handed out under the queue lock, so no two entries share one even when several
    // threads queue uploads.
    entry->id = m_nextId++;
    m_queue.push_back(std::move(entry));
    return 1;
}

size_t LockerClient::GetQueueLength() const
{
    const std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}

// Returns a copy taken under the lock, so the caller can walk it while the list itself changes.
std::vector<int64_t> LockerClient::GetDeleteList() const
{
    const std::lock_guard<std::mutex> lock(m_deleteLock);
    return std::vector<int64_t>(m_deletes.begin(), m_deletes.end());
}

// A negative count stands for a number that is not known. Both outputs are then left untouched.
bool LockerClient::GetFileCounts(int32_t& stored, int32_t& maximum) const
{
    const int32_t files = m_numFiles.load();
    const int32_t most = m_maxFiles.load();
    if (files < 0 || most < 0)
        return false;
    stored = files;
    maximum = most;
    return true;
}

// On failure the address from an earlier fetch stays in place.
bool LockerClient::FetchLockerURL()
{
    IOnlineFramework* framework = m_framework ? m_framework() : nullptr;
    std::string url;
    if (!framework || !framework->FetchLockerUrl(url, kUrlTimeoutMs))
        return false;
    // An address that is too long is cut to one character over the limit, not to the limit itself.
    // Start then still sees it as too long and refuses it, where an exact cut would pass for a
    // usable but wrong address.
    if (url.size() > size_t(kLongestUrl))
        url.resize(size_t(kLongestUrl) + 1);
    m_lockerUrl = YDBase::YDString(url.c_str());
    return true;
}

// False when a store is already open or when a check fails; only a failed check shows the player a
// dialog. True means just that the listing was asked for: uploads and deletes wait for the event
// that sets m_listed.
bool LockerClient::Start()
{
    if (m_store)
        return false;
    IOnlineFramework* framework = m_framework ? m_framework() : nullptr;
    std::string persona;
    std::string key;
    std::string path;
    const bool user = framework && framework->GetLockerUser(persona, key, path);
    const char* problem = nullptr;
    // The order of the tests matters: the store is created inside the last condition, so only with
    // a usable address and a complete user, and the user is set only once the store exists.
    if (m_lockerUrl.IsEmpty() || m_lockerUrl.Length() > uint32_t(kLongestUrl))
        problem = "no usable address";
    else if (!user || persona.empty() || key.empty() || path.empty())
        problem = "no persona logged in";
    else if (!(m_store = SkarrowLockerCreate(m_lockerUrl.ToNarrow().c_str(), &LockerClientCallback, this)))
        problem = "an address that is neither https nor on this machine";
    else
        SkarrowLockerSetUser(m_store, key.c_str(), persona.c_str());
    // The key goes to the store and stays nowhere else.
    Vosk::WipeSecret(key.data(), key.size());
    if (problem)
    {
        QM_LOG(OnlineFeatures, u"Locker: the file store cannot be started (%S)", problem);
        ShowDialog(kCannotStartText);
        return false;
    }
    m_persona = persona;
    {
        // The ids waiting here were read from an earlier listing, so they go before the new one
        // arrives.
        const std::lock_guard<std::mutex> lock(m_deleteLock);
        m_deletes.clear();
    }
    // Both flags start over with each new store: m_listed holds back work until a directory is
    // reported, and m_cleaned allows one automatic cleanup for that store.
    m_listed = false;
    m_cleaned = false;
    SkarrowLockerListFiles(m_store, persona.c_str(), path.c_str());
    return true;
}

// Neither result is checked here, because Start judges the address itself and tells the player
// what is wrong. The divider is set in either case and slows down the uploads that follow the
// login.
void LockerClient::OnLoggedIn()
{
    FetchLockerURL();
    Start();
    m_startDivider = kStartDivider;
    m_startCalls = 0;
}

// Starts at most one command a call. Deletes wait for as long as any upload is queued.
void LockerClient::Update()
{
    if (m_state != kIdle || !m_store || !SkarrowLockerIsIdle(m_store))
        return;
    bool uploads = false;
    {
        // The lock covers only this look at the queue. StartUpload takes the same mutex, which is
        // not recursive, so holding it across that call would deadlock.
        const std::lock_guard<std::mutex> lock(m_queueLock);
        uploads = !m_queue.empty();
    }
    if (uploads)
    {
        StartUpload();
        return;
    }
    bool deletes = false;
    {
        const std::lock_guard<std::mutex> lock(m_deleteLock);
        deletes = !m_deletes.empty();
    }
    if (deletes)
        DeleteStep();
}

// Fills the record for one request and returns whether it has a file name. StartUpload calls it
// with the queue lock held, so it must not take that lock itself.
bool LockerClient::BuildRecord(const Queued& queued, SkarrowLockerFile& record, bool& overwrite) const
{
    const HttpRequest& request = queued.request;
    const LockerClientNames names = LockerClientSplit(request);
    record = SkarrowLockerFile();
    KitCopy(record.game, kGameName, sizeof record.game);
    KitFormat(record.type, sizeof record.type, "%d", request.kind);
    LockerClientCopyNarrow(record.desc, sizeof record.desc, request.description);
    LockerClientCopyNarrow(record.name, sizeof record.name, names.name);
    overwrite = false;
    record.perm = 7;
    if (request.overwrite)
    {
        // A file of that name in the store (any case of letters) is replaced, keeping its identity.
        const SkarrowLockerDirectory* directory = SkarrowLockerGetDirectory(m_store);
        for (int32_t i = 0; directory && i < directory->numFiles; ++i)
        {
            const SkarrowLockerFile& listed = directory->files[i];
            // The comparison uses the name as already cut to the record's field, the same form in
            // which it is sent.
            if (KitCompareNoCase(listed.name, record.name) != 0)
                continue;
            // The first entry of that name ends the search either way. One without an idnt has no
            // identity to keep, so the file goes up as a new one.
            if (listed.idnt[0])
            {
                KitCopy(record.idnt, listed.idnt, sizeof record.idnt);
                KitCopy(record.game, listed.game, sizeof record.game);
                KitCopy(record.type, listed.type, sizeof record.type);
                record.perm = listed.perm;
                record.vers = listed.vers;
                overwrite = true;
            }
            break;
        }
    }
    // Set after the search, so the attribute follows the request even when the other fields were
    // taken over from a stored file.
    record.attr = request.attributeFlag ? kSharedAttribute : kPrivateAttribute;
    return !names.name.IsEmpty();
}

// Returns the path rebuilt from its checked parts, or an empty string when it is not below the
// writable folder. With "D:\Docs\Game" as that folder, "D:\Docs\Game\.\shots\a.jpg" becomes
// "D:/Docs/Game/shots/a.jpg". Callers open this result and not the path they passed in, so what
// was checked is what is opened.
YDBase::YDString LockerClient::ResolveLocalPath(const YDBase::YDString& path) const
{
    const PathCategories* categories = YDBase::GetPathCategories();
    const YDBase::YDString expanded = categories ? categories->ExpandPath(path) : path;
    YDBase::YDString writable = m_writableFolder;
    // A folder set on the client goes before the application's. With neither, the folder stays
    // empty and every path is refused.
    if (writable.IsEmpty())
        if (const YDWinApp* app = YDWinApp::Get())
            writable = app->GetWritableFolder();
    std::vector<YDBase::YDString> folder;
    std::vector<YDBase::YDString> file;
    // The size test refuses the folder itself and also protects std::equal, which is given no end
    // for the file's parts and would read past a shorter list.
    if (!LockerClientPathParts(writable, folder) || folder.empty() || !LockerClientPathParts(expanded, file) ||
        file.size() <= folder.size() || !std::equal(folder.begin(), folder.end(), file.begin()))
        return YDBase::YDString();
    YDBase::YDString local;
    for (size_t i = 0; i < file.size(); ++i)
    {
        if (i > 0)
            local += u"/";
        local += file[i];
    }
    return local;
}

void LockerClient::StartUpload()
{
    // After a login the uploads wait their turn: one start every few steps.
    if (++m_startCalls < m_startDivider)
        return;
    // The count starts over before the next test, so a turn that finds no listing yet costs
    // another full round. With a divider of 4, three calls return and the fourth goes on.
    m_startCalls = 0;
    if (m_state != kIdle || !m_listed)
        return;
    SkarrowLockerFile record;
    bool overwrite = false;
    YDBase::YDString diskPath;
    {
        const std::lock_guard<std::mutex> lock(m_queueLock);
        if (m_queue.empty())
            return;
        Queued& front = *m_queue.front();
        const HttpRequest& request = front.request;
        // Everything needed later is copied out under the lock, because another thread may remove
        // the entry as soon as it is released. After this block only members and locals are used,
        // not the reference to the front entry.
        m_runningId = front.id;
        m_runningQuiet = request.quiet;
        m_runningKind = request.kind;
        m_runningPath = LockerClientRequestPath(request);
        // Set before anything can fail, as the failure paths below all go through EndUpload, which
        // returns the state to idle.
        m_state = kUploading;
        std::vector<uint8_t>().swap(m_data);
        BuildRecord(front, record, overwrite);
        if (!request.body.empty())
            m_data = std::move(front.request.body);
        else
        {
            // Without bytes in memory the file is read from disk. A resource type other than -1
            // supplies the extension, which is added only where the name lacks it in any case of
            // letters: for "jpg", "shot" becomes "shot.jpg" and "shot.JPG" stays as it is.
            const LockerClientNames names = LockerClientSplit(request);
            const YDBase::YDString extension = request.resourceType == -1
                                                   ? YDResMan::GetNameExtension(names.name)
                                                   : YDBase::YDString(YDResMan::GetExtension(request.resourceType));
            diskPath = names.folder.IsEmpty() ? names.name : names.folder + u"\\" + names.name;
            const YDBase::YDString dotted = YDBase::YDString(u".") + extension;
            if (!extension.IsEmpty() && !names.name.TailEqualsNoCase(dotted, dotted.Length()))
                diskPath += dotted;
        }
    }
    // A request that brought its own bytes skips the disk and the path check with it.
    if (m_data.empty())
    {
        // Only the player's own files may leave the machine: a request (a script's among them)
        // naming anything outside the writable folder is refused before anything is read.
        const YDBase::YDString local = ResolveLocalPath(diskPath);
        if (local.IsEmpty())
        {
            QM_LOG(Warning, u"Locker: \"%ls\" lies outside the game's writable folder and is not uploaded",
                   diskPath.c_str());
            DropRunningUpload(kCannotOpenText, m_runningQuiet);
            return;
        }
        YDFileAccess::FileAccess file(local, YDFileAccess::kGenericRead, YDFileAccess::kOpenExisting,
                                      YDFileAccess::kHintSequential);
        // A file that did not open counts as size -1, so one test covers missing, empty and too
        // large files.
        const int64_t size = file.IsOpen() ? file.GetSize() : -1;
        // The store counts in 32 bits, with 100 bytes of its own on top.
        if (size <= 0 || size > INT32_MAX - 100)
        {
            QM_LOG(Warning, u"Locker: \"%ls\" cannot be opened or is empty", local.c_str());
            DropRunningUpload(kCannotOpenText, m_runningQuiet);
            return;
        }
        m_data.resize(static_cast<size_t>(size));
        if (file.Read(m_data.data(), 1, m_data.size()) != m_data.size())
        {
            QM_LOG(Warning, u"Locker: \"%ls\" was read short", local.c_str());
            DropRunningUpload(kReadShortText, m_runningQuiet);
            return;
        }
    }
    // A body kept in memory has not been through the size test above, so the bound is applied here
    // as well. It keeps m_total + 100 within 32 bits.
    m_total = static_cast<int32_t>(std::min<size_t>(m_data.size(), INT32_MAX - 100));
    record.size = m_total;
    record.locs = m_total + 100;
    m_transferred = 0;
    m_bufferIndex = 0;
    // The first chunk has to be in place before the store is given the command, because SendChunk
    // sends the current buffer first and only then prepares the next.
    std::memcpy(m_buffers[0], m_data.data(), static_cast<size_t>(std::min(kChunk, m_total)));
    if (Ydrin::ICommunityScreen* screen = LockerClientCommunityScreen())
        screen->SetUploadPath(m_runningPath);
    // A refusal here ends the upload and drops its entry without a dialog.
    if (SkarrowLockerPutFile(m_store, &record, m_persona.c_str(), overwrite ? 1 : 0) != 0)
        EndUpload(false);
}

// Answers one request for data. The two buffers alternate so that the chunk just handed over is
// not overwritten while the next is prepared.
void LockerClient::SendChunk()
{
    const int32_t n = SkarrowLockerSendChunk(m_store, m_buffers[m_bufferIndex]);
    // Without progress nothing moves on, and the same buffer is offered at the next request.
    // Otherwise the next chunk starts at the count of bytes really taken. Were kChunk 1000, a file
    // of 2500 bytes would go as 1000, 1000 and 500, after which next is 0 and nothing is copied.
    if (n > 0)
    {
        m_bufferIndex ^= 1;
        m_transferred += n;
        const int32_t next = std::min(kChunk, m_total - m_transferred);
        if (next > 0)
            std::memcpy(m_buffers[m_bufferIndex], m_data.data() + m_transferred, static_cast<size_t>(next));
    }
    if (Ydrin::ICommunityScreen* screen = LockerClientCommunityScreen())
        screen->SetUploadProgress(m_total > 0 ? static_cast<float>(m_transferred) / static_cast<float>(m_total) : 1.0f);
}

// The one place where an upload finishes, well or badly. It frees the bytes, removes the queue
// entry and makes the client idle, and only a success is passed on to the screen or the image
// file.
void LockerClient::EndUpload(bool success)
{
    std::vector<uint8_t>().swap(m_data);
    {
        const std::lock_guard<std::mutex> lock(m_queueLock);
        // The entry is looked up by id because it may no longer be at the front, or there at all:
        // EmptyQueues can have removed it during the transfer, and then nothing is erased.
        const auto running = std::find_if(m_queue.begin(), m_queue.end(),
                                          [this](const std::unique_ptr<Queued>& q) { return q->id == m_runningId; });
        if (running != m_queue.end())
            m_queue.erase(running);
    }
    m_transferred = 0;
    m_total = 0;
    m_state = kIdle;
    // The m_running fields are not reset above, so the kind and path of the finished upload can
    // still be read below.
    if (!success || !LockerClientGUI())
        return;
    if (Ydrin::ICommunityScreen* screen = LockerClientCommunityScreen())
        screen->OnUploadFinished();
    else if (m_runningKind >= 5 && m_runningKind <= 7 && !m_runningPath.IsEmpty())
        SetJpegStatus(m_runningPath);
}

void LockerClient::DropRunningUpload(uint32_t text, bool quiet)
{
    if (!quiet)
        ShowDialog(text);
    EndUpload(false);
}

// Writes the uploaded status into the image's own metadata. Silently does nothing when the path is
// outside the writable folder, the file does not open or IsOwnFile is false.
void LockerClient::SetJpegStatus(const YDBase::YDString& path) const
{
    const YDBase::YDString local = ResolveLocalPath(path);
    if (local.IsEmpty())
        return;
    YDFileAccess::JPGFileAccess file(local, YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                     YDFileAccess::kOpenExisting, YDFileAccess::kHintSequential);
    if (!file.IsOpen() || !file.IsOwnFile())
        return;
    // The metadata is read whole, changed in one entry and written back, so the other entries are
    // passed on with it.
    YDFileAccess::ImageMetadata metadata = file.GetMetadata();
    metadata[YDBase::YDString(u"Status")] = Ydrin::GetGame().GetTalkTableString(kUploadedStatusText);
    file.WriteMetadata(&metadata);
}

// Takes one id off the list a call, whether or not a delete comes of it. An id of 0, or one no
// longer in the directory, is simply dropped.
void LockerClient::DeleteStep()
{
    int64_t idnt = 0;
    {
        const std::lock_guard<std::mutex> lock(m_deleteLock);
        if (m_deletes.empty())
        {
            m_state = kIdle;
            return;
        }
        // The id is copied and the lock released before the store is called, since LockerCallback
        // can need the same mutex through QueueLockerCleanup or EmptyQueues.
        idnt = m_deletes.front();
        m_deletes.pop_front();
    }
    const SkarrowLockerDirectory* directory = SkarrowLockerGetDirectory(m_store);
    if (idnt == 0 || !m_listed || !directory)
        return;
    // The list keeps ids and not places, so the file is looked up in the directory as it stands
    // now and deleted by the position recorded in its entry.
    for (int32_t i = 0; i < directory->numFiles; ++i)
    {
        if (LockerClientIdntNumber(directory->files[i].idnt) != idnt)
            continue;
        // The state is set before the call, so an event that arrives during it already finds a
        // delete in progress.
        m_state = kDeleting;
        // A delete the store refuses leaves the client idle, for the next idnt at the next step.
        if (SkarrowLockerDeleteFile(m_store, directory->files[i].position) != 0)
            m_state = kIdle;
        return;
    }
}

// Rebuilds the delete list from the directory and returns its length. Nothing is deleted here;
// DeleteStep works through the list later. Without a store or a listing the list ends up empty and
// the result is 0.
int32_t LockerClient::QueueLockerCleanup()
{
    const std::lock_guard<std::mutex> lock(m_deleteLock);
    m_deletes.clear();
    if (!m_store || !m_listed || !SkarrowLockerGetDirectory(m_store))
        return 0;
    // Oldest first: of the copies of one name, every one but the newest finds a later copy.
    SkarrowLockerSortFiles(m_store, 4, -1);
    const SkarrowLockerDirectory& directory = *SkarrowLockerGetDirectory(m_store);
    const auto marked = [this](int64_t idnt) { return std::find(m_deletes.begin(), m_deletes.end(), idnt) != m_deletes.end(); };
    for (int32_t i = 0; i < directory.numFiles; ++i)
    {
        const SkarrowLockerFile& file = directory.files[i];
        // A copy with a version of its own is kept, and makes every plain copy of its name go.
        if (file.vers != 0)
            continue;
        // A file is marked when another of exactly its name is not marked yet. For plain copies
        // 10, 20 and 30, oldest first, 10 is marked because of 20, then 20 because of 30, and 30
        // finds only marked ones and stays. If 20 has a version, it is passed over and 30 is
        // marked as well.
        for (int32_t j = 0; j < directory.numFiles; ++j)
        {
            const SkarrowLockerFile& other = directory.files[j];
            if (j == i || std::strcmp(other.name, file.name) != 0 || marked(LockerClientIdntNumber(other.idnt)))
                continue;
            m_deletes.push_back(LockerClientIdntNumber(file.idnt));
            break;
        }
    }
    return static_cast<int32_t>(m_deletes.size());
}

// Moves the state on for each event of the store. A changed directory ends whichever command is
// running, and an event that does not suit the current state is mostly ignored.
void LockerClient::LockerCallback(int32_t result, const SkarrowLockerFile*)
{
    switch (result)
    {
    case SkarrowLockerChanged:
    {
        if (const SkarrowLockerDirectory* directory = SkarrowLockerGetDirectory(m_store))
        {
            m_maxFiles = directory->maxFiles;
            m_numFiles = directory->numFiles;
            if (Ydrin::ICommunityScreen* screen = LockerClientCommunityScreen())
                screen->UpdateOnlineDetails();
        }
        // Must be set before the cleanup below, which returns at once while there is no listing.
        m_listed = true;
        // Runs on the first listing after Start only. Later changes, among them those made by the
        // deletes themselves, do not queue another cleanup.
        if (!m_cleaned)
        {
            m_cleaned = true;
            QueueLockerCleanup();
        }
        if (m_state == kUploading)
            EndUpload(true);
        else if (m_state == kDeleting)
            m_state = kIdle;
        break;
    }
    case SkarrowLockerWantsData:
        if (m_state == kUploading)
            SendChunk();
        break;
    case SkarrowLockerUnchanged:
        // Stored for another persona or past the directory's room (every byte sent): done, the
        // directory as it was. A reply before the last byte stored nothing.
        if (m_state != kUploading)
            break;
        // SendChunk's count decides: with 2500 of 2500 bytes taken the upload is done, with 2000
        // of 2500 it is dropped with a message.
        if (m_transferred >= m_total)
            EndUpload(true);
        else
        {
            QM_LOG(OnlineFeatures, u"Locker: the store answered before the whole file was sent");
            DropRunningUpload(kStoreFailureText, m_runningQuiet);
        }
        break;
    case SkarrowLockerFailed:
    {
        const int32_t code = SkarrowLockerGetError(m_store);
        const LockerClientFailure* failure = LockerClientFindFailure(code);
        QM_LOG(OnlineFeatures, u"Locker: the store's command failed (error %d)", code);
        const bool uploading = m_state == kUploading;
        // The player is not told about a failed delete or a quiet upload. A failure with neither
        // running, such as that of the listing, is shown if its code is known.
        if (failure && !(uploading && m_runningQuiet) && m_state != kDeleting)
            ShowDialog(failure->text);
        if (uploading)
        {
            // The failed upload removes its own entry first, and the rest of the queue is lost
            // only for codes marked so in the table. After a failed delete the remaining ids stay,
            // as the failed one was taken off before it was tried.
            EndUpload(false);
            if (failure && failure->emptiesQueues)
                EmptyQueues();
        }
        m_state = kIdle;
        break;
    }
    default:
        break;
    }
}

// The inner block releases the queue lock before the delete lock is taken, so no lock order arises
// between the two. An upload in progress is not stopped: its bytes are held in m_data, and
// EndUpload copes with the missing entry.
void LockerClient::EmptyQueues()
{
    {
        const std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.clear();
    }
    const std::lock_guard<std::mutex> lock(m_deleteLock);
    m_deletes.clear();
}

// Without a GUI the message is dropped, and the caller carries on as if it had been shown.
void LockerClient::ShowDialog(uint32_t text) const
{
    IGUISystem* gui = LockerClientGUI();
    if (!gui)
        return;
    GUI::DialogBoxDescription dialog;
    dialog.text = Ydrin::GetGame().GetTalkTableString(text);
    dialog.AddButton(Ydrin::GetGame().GetTalkTableString(kOkLabel), YDBase::YDString(u"GUI.DialogBoxClosed"));
    gui->ShowDialogBox(dialog);
}

// Works without a store and may be called again. It leaves m_store null, which is what lets Start
// open a new one, and does not touch m_listed or m_cleaned, since Start resets them.
void LockerClient::Close()
{
    EmptyQueues();
    if (m_store)
        SkarrowLockerDestroy(m_store);
    m_store = nullptr;
    m_state = kIdle;
    // The swap gives the memory back, where clear would keep the capacity of the last file.
    std::vector<uint8_t>().swap(m_data);
    m_transferred = 0;
    m_total = 0;
}

// Cancels the running command before the store is destroyed, which Close alone does not do.
void LockerClient::CloseTransfer()
{
    if (m_store)
        SkarrowLockerCancel(m_store);
    Close();
}
