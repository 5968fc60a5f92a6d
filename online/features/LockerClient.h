#pragma once
// The player's remote file store as the online features drive it. The facade makes one client
// through the factory it is given (at its construction, and again at a login when none is left),
// starts it after each login, steps it each frame while the account's services are ready, closes
// its transfer when the connection ends and destroys it at logout and shutdown.
//
// LockerClient, the program's client, runs the SDK's locker module (SkarrowLocker): after a login
// it asks the account service for the store's address, lists the persona's locker under the
// connection's service path, removes older copies of files stored more than once, and uploads
// what the game queues (screenshots, hero pictures, the story export, a script's file) one at a
// time in chunks of 4096 bytes, spaced by 50 frame steps after a login. Failures the player must
// know of are dialog boxes. A file on disk is only sent from below the game's writable folder:
// whatever else a request names is refused like a file that cannot be opened.
//
// Threads: uploads are queued from any thread under the client's queue lock (the facade holds its
// own lock around the call, so that no writer reaches a client being destroyed); everything else,
// the store's callback included, runs on the update thread.

#include "base/text/YDString.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct HttpRequest;
struct SkarrowLocker;
struct SkarrowLockerFile;
class IOnlineFramework;

class ILockerClient
{
public:
    virtual ~ILockerClient() = default;
    // 1 queued, 0 not queued (the same file waits already), -1 refused. Any thread: the client
    // guards its queue itself.
    virtual int32_t QueueUpload(HttpRequest request) = 0;
    // The update thread's step, which sends what is queued.
    virtual void Update() {}
    // Ends the transfer in progress and forgets the queue.
    virtual void CloseTransfer() {}
    // A login succeeded: the store is looked up and listed.
    virtual void OnLoggedIn() {}
    // The store's file counts; false until a listing arrived.
    virtual bool GetFileCounts(int32_t& /*stored*/, int32_t& /*maximum*/) const { return false; }
};

using LockerClientFactory = std::function<std::unique_ptr<ILockerClient>()>;

class LockerClient final : public ILockerClient
{
public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kUploading = 4;
    static constexpr int32_t kDeleting = 5;
    // Past this many queued requests, a request's body goes and its file is read at its turn.
    static constexpr size_t kKeepBodies = 2;
    static constexpr int32_t kStartDivider = 50;
    static constexpr int32_t kChunk = 4096;
    static constexpr uint32_t kUrlTimeoutMs = 10000;
    static constexpr int32_t kLongestUrl = 255;
    // The stored file's game and its attribute values.
    static constexpr char kGameName[] = "Quellmoor: Kethra";
    static constexpr int32_t kSharedAttribute = 0x10001;
    static constexpr int32_t kPrivateAttribute = 0x10002;
    // Dialog texts (talk-table strings).
    static constexpr uint32_t kReadShortText = 392850;
    static constexpr uint32_t kCannotOpenText = 392851;
    static constexpr uint32_t kCannotStartText = 392853;
    static constexpr uint32_t kOkLabel = 325483;
    static constexpr uint32_t kUploadedStatusText = 376832;
    static constexpr uint32_t kStoreFailureText = 374426;

    // The framework the facade runs (null before it starts): the store's address and user.
    using FrameworkLookup = std::function<IOnlineFramework*()>;
    explicit LockerClient(FrameworkLookup framework);
    ~LockerClient() override;
    LockerClient(const LockerClient&) = delete;
    LockerClient& operator=(const LockerClient&) = delete;

    // --- ILockerClient ---------------------------------------------------------------------
    // 1 queued (also while the developer console drops every upload), 0 when a request of the same
    // file name waits already.
    int32_t QueueUpload(HttpRequest request) override;
    void Update() override;
    // The store's command is cancelled, then Close.
    void CloseTransfer() override;
    // FetchLockerURL and Start; the uploads then wait 50 steps.
    void OnLoggedIn() override;
    bool GetFileCounts(int32_t& stored, int32_t& maximum) const override;

    // Blocks for the account service's answer, at most 10 s: true when it gave an address, which
    // replaces the old one.
    bool FetchLockerURL();
    // Makes the store for the persona logged in and lists its locker; false (dialog 392853) when
    // there is no address (or a longer one than 255 characters, or one the store refuses: neither
    // https nor this machine), no persona, key or service path, or a store exists already.
    bool Start();
    // Every queue emptied, the store destroyed, idle again.
    void Close();
    // Marks for deletion the older copies of files stored more than once; the count marked.
    int32_t QueueLockerCleanup();
    // The store's events (the store's callback reaches the one client through here).
    void LockerCallback(int32_t result, const SkarrowLockerFile* file);

    int32_t GetState() const { return m_state; }
    size_t GetQueueLength() const;
    std::vector<int64_t> GetDeleteList() const;
    SkarrowLocker* GetStore() const { return m_store; }
    const YDBase::YDString& GetLockerURL() const { return m_lockerUrl; }
    void SetLockerURL(const YDBase::YDString& url) { m_lockerUrl = url; }
    // The folder below which files may be read; empty (the default) is the application's
    // writable folder.
    void SetWritableFolder(const YDBase::YDString& folder) { m_writableFolder = folder; }
    // The local file a request's folder and name name, with its category expanded; empty when it
    // lies outside the writable folder (or names a parent folder).
    YDBase::YDString ResolveLocalPath(const YDBase::YDString& path) const;

private:
    struct Queued;
    void StartUpload();
    void SendChunk();
    void EndUpload(bool success);
    void DeleteStep();
    // The running upload fails before the store has it: the request goes (the queue behind it
    // stays), with the dialog unless it is quiet.
    void DropRunningUpload(uint32_t text, bool quiet);
    void EmptyQueues();
    void ShowDialog(uint32_t text) const;
    void SetJpegStatus(const YDBase::YDString& path) const;
    // The running upload's file record for the store.
    bool BuildRecord(const Queued& request, SkarrowLockerFile& record, bool& overwrite) const;

    FrameworkLookup m_framework;
    int32_t m_state = kIdle;
    YDBase::YDString m_lockerUrl;
    SkarrowLocker* m_store = nullptr;
    std::string m_persona;
    YDBase::YDString m_writableFolder;

    // The running upload: its data, the bytes sent, and the two transfer buffers.
    std::vector<uint8_t> m_data;
    int32_t m_transferred = 0;
    int32_t m_total = 0;
    uint8_t m_buffers[2][kChunk] = {};
    int32_t m_bufferIndex = 0;
    uint64_t m_runningId = 0;
    bool m_runningQuiet = false;
    YDBase::YDString m_runningPath;
    int32_t m_runningKind = 0;

    int32_t m_startDivider = 0;
    int32_t m_startCalls = 0;
    std::atomic<int32_t> m_maxFiles{-1};
    std::atomic<int32_t> m_numFiles{-1};
    bool m_listed = false;
    bool m_cleaned = false;

    mutable std::mutex m_queueLock;
    std::deque<std::unique_ptr<Queued>> m_queue;
    uint64_t m_nextId = 1;
    mutable std::mutex m_deleteLock;
    std::deque<int64_t> m_deletes;
};
