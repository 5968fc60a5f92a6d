#include "online/features/HttpManager.h"

#include "base/log/Log.h"
#include "online/features/WebRequest.h"
#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitBase.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace
{
// Whether the address's host is a reserved ".invalid" name, which never resolves.
bool HttpManagerHostIsReserved(const char* url)
{
    const char* host = std::strstr(url, "://");
    host = host ? host + 3 : url;
    const size_t length = std::strcspn(host, ":/?#");
    const std::string name(host, length);
    constexpr char kReserved[] = ".invalid";
    constexpr size_t kReservedLength = sizeof kReserved - 1;
    if (KitCompareNoCase(name.c_str(), "invalid") == 0)
        return true;
    return name.size() > kReservedLength &&
           KitCompareNoCase(name.c_str() + name.size() - kReservedLength, kReserved) == 0;
}

// The reply body as text, one character a byte, up to its first zero byte.
YDBase::YDString HttpManagerBody(const std::string& bytes)
{
    const size_t end = std::min(bytes.find('\0'), bytes.size());
    YDBase::YDString text;
    text.SetLength(static_cast<YDBase::YDString::size_type>(end));
    char16_t* out = text.data();
    for (size_t i = 0; i < end; ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    return text;
}
}

HttpManager::HttpManager(std::vector<HttpResponse>& replies, UrlLookup urls)
    : m_replies(replies), m_urls(std::move(urls))
{
}

HttpManager::~HttpManager()
{
    Close();
}

bool HttpManager::Create()
{
    if (m_client)
        return true;
    m_client = HttpClientCreate(kBufferSize);
    if (!m_client)
        return false;
    HttpClientSetting(m_client, KitCode("time"), kTimeoutMs, nullptr);
    HttpClientSetting(m_client, KitCode("spam"), kVerbosity, nullptr);
    return true;
}

bool HttpManager::CreateWith(const HttpConnectionCalls& calls, void* context)
{
    if (m_client)
        return true;
    m_client = HttpClientCreateWith(kBufferSize, calls, context);
    if (!m_client)
        return false;
    HttpClientSetting(m_client, KitCode("time"), kTimeoutMs, nullptr);
    HttpClientSetting(m_client, KitCode("spam"), kVerbosity, nullptr);
    return true;
}

void HttpManager::QueueRequest(const WebRequest& request)
{
    QueuedRequest queued;
    queued.post = request.IsPost();
    queued.kind = request.GetKind();
    queued.body = request.GetBodyText();
    queued.headers = request.GetHeaderText();
    if (!IsQueued(queued))
        m_queue.push_back(std::move(queued));
}

bool HttpManager::IsQueued(const QueuedRequest& request) const
{
    return std::find(m_queue.begin(), m_queue.end(), request) != m_queue.end();
}

void HttpManager::Update()
{
    if (!m_client)
        return;
    if (m_state == kIdle)
    {
        // At most one request starts a frame; one that cannot start is dropped without a reply.
        if (!m_queue.empty())
        {
            const QueuedRequest request = std::move(m_queue.front());
            m_queue.pop_front();
            InitiateRequest(request);
        }
        return;
    }
    Receive();
}

int32_t HttpManager::InitiateRequest(const QueuedRequest& request)
{
    const int32_t entry = WebRequest::UrlEntry(request.kind);
    if (!m_client || entry < 0 || request.body.size() > static_cast<size_t>(INT32_MAX))
        return -1;
    const YDBase::YDStringNarrow url = (m_urls ? m_urls(entry) : YDBase::YDString()).ToMultiByte();
    // No web server is built in: an address left at a reserved ".invalid" host names none, and
    // asking it would only be refused. Such a request is dropped as a kind without an address is.
    if (HttpManagerHostIsReserved(url.c_str()))
    {
        QM_LOG(OnlineFeatures, u"Web request %d is not sent: \"URLs.ini\" names no server for it", request.kind);
        return -1;
    }
    m_state = kReceiving;
    m_currentKind = request.kind;
    m_reply.clear();
    m_body = request.body;
    // The client keeps 1023 characters of the header text: a line that does not fit whole is
    // left out rather than cut, which would run it into the end of the header.
    std::string headers = request.headers;
    if (headers.size() > kHeaderTextLimit)
    {
        const size_t lastWhole = headers.rfind("\r\n", kHeaderTextLimit - 2);
        headers.resize(lastWhole == std::string::npos ? 0 : lastWhole + 2);
    }
    HttpClientSetting(m_client, KitCode("apnd"), 0, headers.c_str());
    // The body's bytes that do not fit beside the request header go in the following steps.
    const int32_t taken =
        HttpClientSubmit(m_client, url.c_str(), m_body.c_str(), static_cast<int32_t>(m_body.size()), 0);
    m_bodySent = static_cast<size_t>(std::max(taken, 0));
    return taken;
}

void HttpManager::SendRest()
{
    while (m_bodySent < m_body.size())
    {
        const size_t rest = m_body.size() - m_bodySent;
        const int32_t sent = HttpClientSendBody(m_client, m_body.data() + m_bodySent,
                                                static_cast<int32_t>(std::min<size_t>(rest, INT32_MAX)));
        if (sent == 0)
            return;
        if (sent < 0)
        {
            // The transfer has gone past sending (failed, or the server answered early): what
            // it says ends the request.
            m_bodySent = m_body.size();
            return;
        }
        m_bodySent += static_cast<size_t>(sent);
    }
}

void HttpManager::Receive()
{
    HttpClientPump(m_client);
    SendRest();
    // A reply that says its length is gathered into room for it at once.
    if (m_reply.empty())
    {
        const int32_t announced = HttpClientQuery(m_client, KitCode("body"), nullptr, 0);
        if (announced > 0)
            m_reply.reserve(std::min(static_cast<size_t>(announced), kLargestReply));
    }
    char chunk[kChunk];
    int32_t result = 0;
    while ((result = HttpClientRead(m_client, chunk, 1, kChunk)) > 0)
    {
        if (m_reply.size() + static_cast<size_t>(result) > kLargestReply)
        {
            QM_LOG(OnlineFeatures, u"Web request %d: the reply is longer than %u bytes and is dropped", m_currentKind,
                   static_cast<uint32_t>(kLargestReply));
            HttpClientCancel(m_client);
            Complete(0, YDBase::YDString());
            return;
        }
        m_reply.append(chunk, static_cast<size_t>(result));
    }
    // Nothing yet, or the reply has not begun.
    if (result == 0 || result == -3)
        return;
    if (result == -2)
    {
        Complete(0, YDBase::YDString());
        return;
    }
    char header[kChunk] = {};
    const int32_t status =
        HttpClientQuery(m_client, KitCode("htxt"), header, sizeof header) < 0 ? 0 : ParseStatusCode(header);
    Complete(status, HttpManagerBody(m_reply));
}

void HttpManager::Complete(int32_t status, YDBase::YDString body)
{
    m_replies.push_back(HttpResponse{m_currentKind, status, std::move(body)});
    m_reply.clear();
    m_reply.shrink_to_fit();
    m_body.clear();
    m_bodySent = 0;
    m_state = kIdle;
}

void HttpManager::Abort()
{
    if (!m_client)
        return;
    HttpClientCancel(m_client);
    // The client reports nothing more of the request: it ends here, so the queue goes on.
    if (m_state == kReceiving)
        Complete(0, YDBase::YDString());
}

void HttpManager::ClearQueue()
{
    m_queue.clear();
}

void HttpManager::Close()
{
    ClearQueue();
    if (m_client)
        HttpClientDestroy(m_client);
    m_client = nullptr;
    m_state = kIdle;
    m_reply.clear();
    m_body.clear();
    m_bodySent = 0;
}

int32_t HttpManager::ParseStatusCode(const char* headerText)
{
    if (!headerText)
        return 0;
    const char* lineEnd = headerText + std::strcspn(headerText, "\r\n");
    const char* blank = std::find(headerText, lineEnd, ' ');
    if (blank == lineEnd)
        return 0;
    int64_t status = 0;
    for (const char* p = blank + 1; p < lineEnd && *p >= '0' && *p <= '9'; ++p)
    {
        status = status * 10 + (*p - '0');
        if (status > INT32_MAX)
            return 0;
    }
    return static_cast<int32_t>(status);
}
