#pragma once
// HttpManager: the game's plain web-service calls (the server-status query, the newsletter
// sign-up, the offers list), one at a time in the order they were queued, over one instance of the
// network kit's HTTP client. Each call is a POST to the facade's URL-table entry of its kind; its
// reply, when it has ended, goes to the reply list the manager was given (the online facade's),
// where the consumers of each kind find it. The manager runs from the facade's per-frame update
// on the update thread, and never blocks: the client is pumped a step at a time.
//
// A reply is gathered up to 4 MiB (past that it ends at once with status 0 and no body); a reply
// that fails, is cut short or times out (25 s without progress, on the kit's clock) ends with
// status 0 and no body; a body ends at its first zero byte. A body that does not fit beside the
// request header goes on in the following steps, before the reply is read.

#include "base/text/YDString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class WebRequest;
struct HttpClient;
struct HttpConnectionCalls;

// One reply of the web-request manager: its request kind (26 the server status), the HTTP status
// (0 when no reply header came) and the body.
struct HttpResponse
{
    int32_t kind = 0;
    int32_t status = 0;
    YDBase::YDString body;
};

class HttpManager
{
public:
    // The request as it waits in the queue: its texts as they go out (UTF-8).
    struct QueuedRequest
    {
        bool post = true;
        int32_t kind = 0;
        std::string body;
        std::string headers;
        bool operator==(const QueuedRequest&) const = default;
    };
    static constexpr int32_t kBufferSize = 8192;
    static constexpr int32_t kTimeoutMs = 25000;
    static constexpr int32_t kVerbosity = 5;
    static constexpr int32_t kChunk = 1024;
    static constexpr size_t kHeaderTextLimit = 1023;
    static constexpr size_t kLargestReply = 4u << 20;
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kReceiving = 1;

    // The address of a URL-table entry.
    using UrlLookup = std::function<YDBase::YDString(int32_t entry)>;

    HttpManager(std::vector<HttpResponse>& replies, UrlLookup urls);
    ~HttpManager();
    HttpManager(const HttpManager&) = delete;
    HttpManager& operator=(const HttpManager&) = delete;

    // Makes the HTTP client when there is none; false when it cannot be made.
    bool Create();
    // The same over a connection of the caller's (tests, the fuzz target, the benchmark).
    bool CreateWith(const HttpConnectionCalls& calls, void* context);
    // Queued unless an equal request waits already (the one in flight is not compared).
    void QueueRequest(const WebRequest& request);
    bool IsQueued(const QueuedRequest& request) const;
    // The per-frame step: starts the oldest request when idle, else moves the one in flight on.
    void Update();
    // Starts one request: -1 without a client or for a kind the game does not send (nothing
    // starts), else the body bytes the client took at once.
    int32_t InitiateRequest(const QueuedRequest& request);
    // The request in flight ends at once with status 0 and no body; the manager is idle again.
    void Abort();
    void ClearQueue();
    // The queue emptied and the client destroyed.
    void Close();

    int32_t GetState() const { return m_state; }
    size_t GetQueueLength() const { return m_queue.size(); }
    bool HasClient() const { return m_client != nullptr; }
    // The status of a reply header's first line: the decimal number after its first blank, 0
    // without a blank or a number.
    static int32_t ParseStatusCode(const char* headerText);

private:
    void Receive();
    void Complete(int32_t status, YDBase::YDString body);
    void SendRest();

    std::vector<HttpResponse>& m_replies;
    UrlLookup m_urls;
    HttpClient* m_client = nullptr;
    int32_t m_state = kIdle;
    int32_t m_currentKind = 0;
    // The request in flight's body and how much of it the client has taken.
    std::string m_body;
    size_t m_bodySent = 0;
    std::string m_reply;
    std::deque<QueuedRequest> m_queue;
};
