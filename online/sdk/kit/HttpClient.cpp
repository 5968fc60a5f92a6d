/*
 * Runs one HTTP request at a time as a state machine that moves on when it is pumped. A request is
 * written into the client's single buffer, sent from there, and the same buffer then receives the
 * header and the body, which the owner drains with the read functions. The connection is reached
 * only through a table of calls, filled with the kit's stream connection by default. Redirects, a
 * resend on a kept connection and timeouts are handled inside the pump. The owner starts a
 * request, supplies any body that did not fit, then keeps pumping and reading until the state is
 * done or failed.
 */
#include "online/sdk/kit/HttpClient.h"

#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/SslConn.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace
{
constexpr uint32_t HttpClientTag = KitCode("http");
constexpr int32_t HttpMinimumBuffer = 4096;
constexpr int32_t HttpTextSize = 1024;
constexpr int32_t HttpHostSize = 256;
// A chunk line (size and extensions) longer than this is not a chunk line.
constexpr int32_t HttpMaxChunkLine = 1024;
// Room a chunk's framing needs beside its data: eight hexadecimal digits and two line ends, with
// the final chunk's five bytes always left over.
constexpr int32_t HttpChunkFraming = 15;

// The order matters: the timeout check takes the range from connecting to body, and
// HttpClientSendBody compares with HttpSent to tell too early from too late.
enum HttpState : int32_t
{
    HttpIdle = 0,
    HttpConnecting = 1,
    HttpSending = 2,
    HttpSent = 3,
    HttpHeader = 4,
    HttpBody = 5,
    HttpDone = 6,
    HttpFailed = 7,
};

// The values index the table of method names in HttpStartRequest, so both must keep the same
// order.
enum class HttpMethod
{
    Head,
    Get,
    Post,
    Put,
};
}

// One request's progress together with what outlives it: connection, host, keep-alive count and
// settings. HttpResetRequest clears the first group only.
struct HttpClient
{
    HttpConnectionCalls calls;
    void* context = nullptr;
    SslConn* ownConnection = nullptr;
    bool open = false;
    void* memoryGroup = nullptr;

    uint16_t port = 0;
    int32_t secure = 0;
    int32_t state = HttpIdle;
    // Stays -1 until a header has been parsed.
    int32_t status = -1;
    uint32_t lastModified = 0;
    // -1 stands for a body of unknown length that is sent in chunks; otherwise the value goes out
    // as Content-Length.
    int32_t requestBodyLength = 0;
    int32_t headerLength = 0;
    // -1 after a header without Content-Length; it becomes the received count when the
    // connection's end completes the body.
    int32_t bodyLength = 0;
    int32_t readAllProgress = 0;

    char* buffer = nullptr;
    int32_t bufferSize = 0;
    // The pair has two meanings. While sending, offset is the first unsent byte and fill the
    // number of unsent bytes; while receiving, fill is the end of the data and the unread bytes
    // are [offset, fill).
    int32_t offset = 0;
    int32_t fill = 0;
    // The bytes of the request as it stood in the buffer, for the one resend on a kept connection
    // that the server had closed.
    int32_t requestLength = 0;
    // Counts raw bytes behind the header, chunk framing included. It is wider than the length
    // fields so that passing 2^31-1 can be noticed instead of wrapping.
    int64_t bodyReceived = 0;
    int32_t chunkRemaining = 0;
    bool chunkOpen = false;

    int32_t redirectCount = 0;
    int32_t redirectLimit = 3;
    // Position in the buffer of the line feed before "Location:", or -1.
    int32_t locationAt = -1;
    int32_t timeout = 30000;
    uint32_t deadline = 0;
    // Zero makes the next request ask the server to close. Each started request adds one, and a
    // value above 1 allows one resend when the connection ends before any answer.
    int32_t keepAliveCounter = 0;
    int32_t keepAliveSetting = 0;

    char responseHeader[HttpTextSize] = {};
    char requestHeader[HttpTextSize] = {};
    char extraHeader[HttpTextSize] = {};
    char host[HttpHostSize] = {};
    // The redirect's target, kept apart from the buffer that its own request is written into.
    char location[HttpTextSize] = {};

    bool timedOut = false;
    bool chunked = false;
    bool head = false;
    bool closeAfter = false;
    int32_t verbosity = 1;
    bool versionCheck = true;
    bool http10 = false;
    // Set when the decoder needs more bytes but the buffer is full; the next read then compacts
    // the buffer before it decodes.
    bool chunkStalled = false;
    // An interim (1xx) status waits to be asked for; the next parsed header overwrites this.
    bool infoPending = false;
};

namespace
{
// --- the default connection: the kit's stream connection ----------------------------------------

int32_t HttpSslConnect(void* context, int32_t secure, const char* host, uint16_t port)
{
    return SslConnConnect(static_cast<SslConn*>(context), secure, host, 0, port);
}
void HttpSslDisconnect(void* context) { SslConnDisconnect(static_cast<SslConn*>(context)); }
void HttpSslPump(void* context) { SslConnPump(static_cast<SslConn*>(context)); }
int32_t HttpSslStatus(void* context)
{
    return SslConnQuery(static_cast<SslConn*>(context), KitCode("stat"), nullptr, 0);
}
int32_t HttpSslSend(void* context, const void* data, int32_t length)
{
    return length > 0 ? SslConnSend(static_cast<SslConn*>(context), data, length) : 0;
}
int32_t HttpSslRecv(void* context, void* buffer, int32_t size)
{
    return SslConnRecv(static_cast<SslConn*>(context), buffer, size);
}

HttpConnectionCalls HttpSslCalls()
{
    HttpConnectionCalls calls;
    calls.connect = &HttpSslConnect;
    calls.disconnect = &HttpSslDisconnect;
    calls.pump = &HttpSslPump;
    calls.status = &HttpSslStatus;
    calls.send = &HttpSslSend;
    calls.recv = &HttpSslRecv;
    return calls;
}

// --- small helpers ------------------------------------------------------------------------------

bool HttpTickReached(uint32_t deadline) { return static_cast<int32_t>(KitTick() - deadline) >= 0; }

// Called on each sign of progress, so the timeout limits silence on the connection and not the
// whole request's duration.
void HttpMoveDeadline(HttpClient* c) { c->deadline = KitTick() + static_cast<uint32_t>(c->timeout); }

bool HttpIsBlank(char ch) { return ch == ' ' || ch == '\t'; }

bool HttpIsDigit(char ch) { return ch >= '0' && ch <= '9'; }

int32_t HttpHexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The decimal number at text, stopping at the first other character or the end: false when it
// would pass 2^31-1.
bool HttpParseDecimal(const char* text, const char* end, int32_t& value)
{
    int64_t total = 0;
    for (; text < end && HttpIsDigit(*text); ++text)
    {
        total = total * 10 + (*text - '0');
        if (total > INT32_MAX)
            return false;
    }
    value = static_cast<int32_t>(total);
    return true;
}

// May be called repeatedly, as the disconnect happens only while open. Buffered bytes are
// untouched, so a finished body can still be read afterwards.
void HttpClose(HttpClient* c)
{
    if (c->open)
        c->calls.disconnect(c->context);
    c->open = false;
    c->closeAfter = false;
}

// Only marks the failure. HttpPump closes the connection at its end; a caller outside the pump
// closes it itself or leaves that to the next pump.
void HttpFail(HttpClient* c) { c->state = HttpFailed; }

// Leaves the connection, host, port and keep-alive count alone, because HttpStartRequest compares
// them with the new target to decide on reuse.
void HttpResetRequest(HttpClient* c, bool fromApplication)
{
    c->responseHeader[0] = 0;
    c->requestHeader[0] = 0;
    c->state = HttpIdle;
    c->lastModified = 0;
    c->bodyLength = 0;
    c->headerLength = 0;
    c->readAllProgress = 0;
    c->offset = 0;
    c->fill = 0;
    c->requestLength = 0;
    c->bodyReceived = 0;
    c->chunkRemaining = 0;
    c->chunkOpen = false;
    // A redirect keeps the count, so a chain of redirects runs into the limit.
    if (fromApplication)
        c->redirectCount = 0;
    c->locationAt = -1;
    c->timedOut = false;
    c->chunked = false;
    c->head = false;
    c->http10 = false;
    c->chunkStalled = false;
    c->infoPending = false;
    c->status = -1;
}

struct HttpUrl
{
    bool secure = false;
    bool hasScheme = false;
    char host[HttpHostSize] = {};
    uint16_t port = 0;
    // Points into the URL that was parsed, which must therefore stay alive and unchanged while the
    // path is in use.
    const char* path = "";
};

HttpUrl HttpParseUrl(const char* url)
{
    HttpUrl parsed;
    const char* p = url ? url : "";
    while (HttpIsBlank(*p))
        ++p;
    const char* scheme = p;
    while (*p >= 'a' && *p <= 'z')
        ++p;
    // One to seven lower-case letters before a colon count as a scheme, and only "https" makes it
    // secure. Otherwise the scan goes back and reads the same letters as the host.
    if (*p == ':' && p > scheme && p - scheme < 8)
    {
        parsed.hasScheme = true;
        parsed.secure = p - scheme == 5 && KitCompareNoCaseN(scheme, "https", 5) == 0;
        ++p;
    }
    else
        p = scheme;
    while (HttpIsBlank(*p))
        ++p;
    if (p[0] == '/' && p[1] == '/')
        p += 2;
    int32_t length = 0;
    while (length < HttpHostSize - 1)
    {
        const unsigned char ch = static_cast<unsigned char>(p[length]);
        if (ch <= ' ' || ch == '/' || ch == ':' || ch == '?' || ch >= 128)
            break;
        parsed.host[length] = static_cast<char>(ch);
        ++length;
    }
    parsed.host[length] = 0;
    p += length;
    parsed.port = parsed.secure ? 443 : 80;
    if (*p == ':')
    {
        ++p;
        int32_t value = 0;
        const char* digits = p;
        while (HttpIsDigit(*p))
            ++p;
        // An empty, zero, overflowing or too large port leaves the scheme's default in place.
        if (p > digits && HttpParseDecimal(digits, p, value) && value > 0 && value <= 65535)
            parsed.port = static_cast<uint16_t>(value);
    }
    while (HttpIsBlank(*p))
        ++p;
    parsed.path = p;
    return parsed;
}

// Starts a request; a redirect passes fromApplication false. The caller pumps. The number of data
// bytes that fitted behind the header.
int32_t HttpStartRequest(HttpClient* c, HttpMethod method, const char* url, const char* data, int32_t length,
                      bool fromApplication)
{
    // Read before the reset, which puts the state to idle; a request abandoned half-way must not
    // have its connection reused.
    const int32_t previous = c->state;
    HttpResetRequest(c, fromApplication);
    const HttpUrl target = HttpParseUrl(url);

    // Reuse needs the same scheme, host and port, an open connection without an error, and a
    // previous request that was idle or done.
    bool reconnect = false;
    if ((target.secure ? 1 : 0) != c->secure || KitCompareNoCase(target.host, c->host) != 0 || target.port != c->port)
    {
        // A new server starts with the configured keep-alive value, whatever count the old one had
        // reached.
        c->keepAliveCounter = c->keepAliveSetting;
        KitCopy(c->host, target.host, HttpHostSize);
        c->port = target.port;
        c->secure = target.secure ? 1 : 0;
        reconnect = true;
    }
    else if (!c->open || c->calls.status(c->context) < 0 || (previous != HttpIdle && previous != HttpDone))
        reconnect = true;
    else
    {
        // A kept connection that has something to say (or has gone) is not the one to reuse.
        char probe = 0;
        // Zero is the only good answer here: stray bytes would be taken for the new response, and
        // a negative result means that the connection has ended.
        if (c->calls.recv(c->context, &probe, 1) != 0)
            reconnect = true;
    }

    // Each line goes at the current end, left out whole when it does not fit.
    static const char* const methods[] = {"HEAD", "GET", "POST", "PUT"};
    int32_t end = 0;
    c->buffer[0] = 0;
    // The buffer holds one byte more than bufferSize, hence the + 1: the text may fill bufferSize
    // characters and still be terminated.
    end += KitFormat(c->buffer, c->bufferSize + 1, "%s %s HTTP/1.1\r\n", methods[static_cast<int>(method)], target.path);
    end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "Host: %s:%d\r\n", c->host, c->port);
    if (c->requestBodyLength == -1)
        end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "Transfer-Encoding: chunked\r\n");
    else
        end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "Content-Length: %d\r\n", c->requestBodyLength);
    if (c->keepAliveCounter == 0)
        end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "Connection: Close\r\n");
    if (!KitFindNoCase(c->extraHeader, "User-Agent:"))
        end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "User-Agent: TrellanHttp %d.%d/SK %d.%d.%d.%d\r\n", 1,
                         2, 6, 3, 6, 0);
    // The appended text takes the place of the default Accept line and is written as it stands, so
    // it must bring its own line ends.
    if (c->extraHeader[0])
        end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "%s", c->extraHeader);
    else
        end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "Accept: */*\r\n");
    end += KitFormat(c->buffer + end, c->bufferSize - end + 1, "\r\n");
    c->fill = end;
    KitCopyPart(c->requestHeader, HttpTextSize, c->buffer, end);

    int32_t copied = 0;
    if (data && length > 0)
    {
        // The header's Content-Length names the whole body even if only part fits here. With a
        // 4096-byte buffer, a 200-byte header and 5000 bytes of data, 3896 are taken and the
        // caller passes the other 1104 to HttpClientSendBody.
        copied = std::min(length, c->bufferSize - c->fill);
        std::memcpy(c->buffer + c->fill, data, static_cast<size_t>(copied));
        c->fill += copied;
    }
    // Sending moves offset and fill but leaves the bytes in place, so this length is enough to
    // send the same request again.
    c->requestLength = c->fill;
    c->head = method == HttpMethod::Head;
    HttpMoveDeadline(c);

    if (reconnect)
    {
        HttpClose(c);
        // A redirect to a bare path names no server; there is nothing to connect to.
        if (!c->host[0] || c->calls.connect(c->context, c->secure, c->host, c->port) != 0)
        {
            c->state = HttpFailed;
            return copied;
        }
        c->open = true;
        c->state = HttpConnecting;
    }
    else
        c->state = HttpSending;
    // Must come after the reconnect above, since HttpClose clears the flag.
    if (c->keepAliveCounter == 0)
        c->closeAfter = true;
    ++c->keepAliveCounter;
    return copied;
}

// 0 not complete yet, 1 parsed, -1 failed.
int32_t HttpParseHeader(HttpClient* c)
{
    const char* found = nullptr;
    // Searches from the start on each call, so an empty line split between two receives is still
    // found.
    for (int32_t i = 0; i + 4 <= c->fill; ++i)
    {
        if (std::memcmp(c->buffer + i, "\r\n\r\n", 4) == 0)
        {
            found = c->buffer + i;
            break;
        }
    }
    if (!found)
        return 0;
    c->headerLength = static_cast<int32_t>(found - c->buffer) + 4;
    // The header as text ends after its last line; the empty line's bytes are not body.
    char* text = c->buffer;
    // The zero replaces the empty line's carriage return, and the last header line keeps its line
    // end. "HTTP/1.1 200 OK" with two line ends has a headerLength of 19 and the zero goes to
    // index 17.
    text[c->headerLength - 2] = 0;
    const char* textEnd = text + c->headerLength - 2;

    if (c->versionCheck && std::strncmp(text, "HTTP", 4) != 0)
        return -1;
    c->http10 = std::strncmp(text, "HTTP/1.0", 8) == 0;
    const char* p = text;
    // Steps over the version word and the blanks to the status number; a first line without digits
    // there gives status 0.
    while (p < textEnd && !HttpIsBlank(*p))
        ++p;
    while (p < textEnd && HttpIsBlank(*p))
        ++p;
    int32_t status = 0;
    if (!HttpParseDecimal(p, textEnd, status))
        return -1;
    c->status = status;

    c->bodyLength = -1;
    if (const char* lengthLine = KitFindNoCase(text, "\nContent-Length:"))
    {
        // The 16 characters of the search text, line feed included, are skipped. That line feed
        // ties the match to the start of a line, so a name that merely ends in the same words is
        // not taken.
        const char* q = lengthLine + 16;
        while (q < textEnd && *q != '\r' && *q != '\n' && !HttpIsDigit(*q))
            ++q;
        int32_t value = 0;
        // A value without digits reads as 0, while one beyond 2^31-1 fails the whole response.
        if (!HttpParseDecimal(q, textEnd, value))
            return -1;
        c->bodyLength = value;
    }
    if (const char* dateLine = KitFindNoCase(text, "\nLast-Modified:"))
        c->lastModified = KitParseDate(dateLine + 15);
    c->chunked = KitFindNoCase(text, "\nTransfer-Encoding: chunked") != nullptr;
    const char* locationLine = KitFindNoCase(text, "\nLocation:");
    c->locationAt = locationLine ? static_cast<int32_t>(locationLine - text) : -1;
    if (!c->closeAfter && KitFindNoCase(text, "\nConnection: close"))
        c->closeAfter = true;
    KitCopy(c->responseHeader, text, HttpTextSize);
    c->offset = c->headerLength;
    c->infoPending = status >= 100 && status < 200;
    // Whatever arrived in the same receives behind the header is already body.
    c->bodyReceived = c->fill - c->headerLength;
    return 1;
}

void HttpRedirect(HttpClient* c)
{
    // A redirect without a target fails. With the default limit of 3, the fourth redirect in a row
    // fails too.
    if (c->locationAt < 0 || ++c->redirectCount > c->redirectLimit)
    {
        HttpFail(c);
        return;
    }
    const char* p = c->buffer + c->locationAt + 10;  // past "\nLocation:"
    while (HttpIsBlank(*p))
        ++p;
    int32_t length = 0;
    while (static_cast<unsigned char>(p[length]) > ' ' && p[length] != 127)
    {
        // A target that is too long fails instead of being cut, since a shortened URL would ask
        // for something else.
        if (length == HttpTextSize - 1)
        {
            HttpFail(c);
            return;
        }
        c->location[length] = p[length];
        ++length;
    }
    c->location[length] = 0;
    // A secure request is never sent on in the clear: its query may carry a key.
    if (c->secure && !HttpParseUrl(c->location).secure)
    {
        HttpFail(c);
        return;
    }
    // The new request asks for a close unless its target differs, in which case the configured
    // value returns. The state is still HttpHeader here, so HttpStartRequest always takes a fresh
    // connection.
    c->keepAliveCounter = 0;
    // HEAD stays HEAD; every other method continues as GET.
    HttpStartRequest(c, c->head ? HttpMethod::Head : HttpMethod::Get, c->location, nullptr, 0, false);
}

void HttpPumpHeader(HttpClient* c)
{
    bool closed = false;
    if (c->fill < c->bufferSize)
    {
        const int32_t n = c->calls.recv(c->context, c->buffer + c->fill, c->bufferSize - c->fill);
        if (n > 0)
        {
            c->fill += n;
            HttpMoveDeadline(c);
        }
        else if (n < 0)
            closed = true;
    }
    if (c->fill <= 4)
    {
        if (closed)
            HttpFail(c);
        return;
    }
    // Parsed even when the connection has just ended, because the complete header may already be
    // in the buffer. Only an incomplete one fails, once no more bytes can come or fit.
    const int32_t parsed = HttpParseHeader(c);
    if (parsed < 0 || (parsed == 0 && (closed || c->fill >= c->bufferSize)))
    {
        HttpFail(c);
        return;
    }
    if (parsed == 0)
        return;

    // An HTTP/1.0 answer that declares no body but brings one is read until the connection ends.
    if (c->http10 && c->bodyLength == 0 && c->bodyReceived > 0)
        c->bodyLength = -1;
    if (c->status >= 100 && c->status < 200)
    {
        // The interim header goes; what came after it is the next header's start, read on the
        // next pump so that the owner can ask for the interim status first.
        const int32_t rest = c->fill - c->headerLength;
        std::memmove(c->buffer, c->buffer + c->headerLength, static_cast<size_t>(rest));
        c->fill = rest;
        c->offset = 0;
        c->headerLength = 0;
        c->bodyReceived = 0;
        return;
    }
    if (c->status >= 300 && c->status < 400)
    {
        HttpRedirect(c);
        return;
    }
    // A HEAD answer ends with its header, whatever length it declares. A body that came along
    // whole is done as well and waits in the buffer.
    if (c->head || (c->bodyLength >= 0 && c->bodyReceived >= c->bodyLength))
        c->state = HttpDone;
    else
        c->state = HttpBody;
}

void HttpPumpBody(HttpClient* c)
{
    while (c->state == HttpBody)
    {
        // Once the owner has read everything, the whole buffer becomes available again without
        // moving any bytes.
        if (c->fill > 0 && c->fill == c->offset)
            c->fill = c->offset = 0;
        // A full buffer stops the receiving until the owner reads; HttpClientRead makes the room
        // and pumps again.
        if (c->fill >= c->bufferSize)
            return;
        const int32_t n = c->calls.recv(c->context, c->buffer + c->fill, c->bufferSize - c->fill);
        if (n == 0)
            return;
        if (n < 0)
        {
            // The status tells a broken connection from an orderly end. An orderly end completes a
            // body of undeclared length, but one that falls short of its declared length fails.
            if (c->calls.status(c->context) < 0)
                HttpFail(c);
            else if (c->bodyLength == -1 || c->bodyLength == c->bodyReceived)
            {
                c->bodyLength = static_cast<int32_t>(c->bodyReceived);
                c->closeAfter = true;
                c->state = HttpDone;
            }
            else
                HttpFail(c);
            return;
        }
        c->fill += n;
        c->bodyReceived += n;
        HttpMoveDeadline(c);
        if (c->bodyLength >= 0 && c->bodyReceived >= c->bodyLength)
            c->state = HttpDone;
        else if (c->bodyReceived > INT32_MAX)
            HttpFail(c);  // no length could report it
    }
}

// The states are tested one after another in their order, so a single pump can carry a request
// through several of them. The deadline comes first, before this pump's own progress could extend
// it.
void HttpPump(HttpClient* c)
{
    if (c->open)
        c->calls.pump(c->context);
    if (c->state >= HttpConnecting && c->state <= HttpBody && HttpTickReached(c->deadline))
    {
        c->state = HttpFailed;
        c->timedOut = true;
    }
    if (c->state == HttpConnecting)
    {
        const int32_t status = c->calls.status(c->context);
        if (status > 0)
        {
            c->state = HttpSending;
            HttpMoveDeadline(c);
        }
        else if (status < 0)
            HttpFail(c);
    }
    if (c->state == HttpSending)
    {
        if (c->fill > 0)
        {
            // A partial send advances the window: of 500 bytes with 200 accepted, offset becomes
            // 200 and fill 300.
            const int32_t n = c->calls.send(c->context, c->buffer + c->offset, c->fill);
            if (n > 0)
            {
                HttpMoveDeadline(c);
                c->offset += n;
                c->fill -= n;
                if (c->fill == 0)
                    c->offset = 0;
            }
            else if (n < 0)
                HttpFail(c);
        }
        // A chunked request stays in HttpSending even with nothing left to send, until the final
        // chunk sets requestBodyLength to 0.
        if (c->state == HttpSending && c->fill == 0 && c->requestBodyLength != -1)
            c->state = HttpSent;
    }
    if (c->state == HttpSent)
    {
        // The first byte goes to a local variable: until an answer really begins, the buffer still
        // holds the request that a resend needs.
        char first = 0;
        const int32_t n = c->calls.recv(c->context, &first, 1);
        if (n > 0)
        {
            c->buffer[0] = first;
            c->fill = 1;
            c->offset = 0;
            HttpMoveDeadline(c);
            c->state = HttpHeader;
        }
        else if (n < 0)
        {
            if (c->keepAliveCounter > 1)
            {
                // The server closed the kept connection: the whole request once more, fresh.
                HttpClose(c);
                c->fill = c->requestLength;
                c->offset = 0;
                // With the count at 1, a second end without an answer fails instead of resending
                // again.
                c->keepAliveCounter = 1;
                if (c->calls.connect(c->context, c->secure, c->host, c->port) != 0)
                    HttpFail(c);
                else
                {
                    c->open = true;
                    c->state = HttpConnecting;
                    HttpMoveDeadline(c);
                }
            }
            else
            {
                c->fill = 0;
                HttpFail(c);
            }
        }
    }
    if (c->state == HttpHeader)
        HttpPumpHeader(c);
    if (c->state == HttpBody)
        HttpPumpBody(c);
    if (c->state == HttpFailed)
        HttpClose(c);
    // Closing here does not disturb the reader, as the rest of the body is served from the buffer.
    if (c->state == HttpDone && c->closeAfter)
        HttpClose(c);
}

// What the chunk decoder can yield now, up to `maximum`; `closes` when that ends the chunk.
// Opens the next chunk on the way (its size line read). -1 when the chunk framing is malformed.
int32_t HttpDecodeChunk(HttpClient* c, int32_t maximum, bool& closes)
{
    closes = false;
    for (;;)
    {
        if (c->offset >= c->fill)
            return 0;
        // Reached when a chunk's data was handed out before its line end had arrived; otherwise
        // the reader steps over the line end itself.
        if (c->chunkOpen && c->chunkRemaining == 0)
        {
            // A chunk whose data is all read: its closing line end.
            if (c->fill - c->offset < 2)
                return 0;
            c->offset += 2;
            c->chunkOpen = false;
            continue;
        }
        if (c->chunkOpen)
            break;
        const char* line = c->buffer + c->offset;
        const int32_t available = c->fill - c->offset;
        int32_t lineLength = -1;
        for (int32_t i = 0; i + 1 < available; ++i)
        {
            if (line[i] == '\r' && line[i + 1] == '\n')
            {
                lineLength = i;
                break;
            }
        }
        if (lineLength < 0)
        {
            // Gives up on a line that is too long or that fills the whole buffer from its start,
            // because no compaction could make room for its end.
            if (available >= HttpMaxChunkLine || (c->fill >= c->bufferSize && c->offset == 0))
                return -1;
            if (c->fill >= c->bufferSize)
                c->chunkStalled = true;  // the next read makes room for the rest of the line
            return 0;
        }
        int64_t value = 0;
        int32_t digits = 0;
        // Reading stops at the first character that is not hexadecimal, so extensions are passed
        // over: "1a;x=1" gives 26, and offset moves by 6 + 2 bytes.
        for (; digits < lineLength && HttpHexValue(line[digits]) >= 0; ++digits)
        {
            value = value * 16 + HttpHexValue(line[digits]);
            if (value > INT32_MAX)
                return -1;
        }
        if (digits == 0)
            return -1;
        if (value == 0)
        {
            // The last chunk: the body is complete, whatever trailer follows.
            c->offset = c->fill;
            c->state = HttpDone;
            return 0;
        }
        c->offset += lineLength + 2;
        c->chunkRemaining = static_cast<int32_t>(value);
        c->chunkOpen = true;
    }
    const int32_t rest = c->fill - c->offset;
    // The data and its line end are both here, so the chunk can be finished in one read if maximum
    // allows it.
    if (rest >= c->chunkRemaining + 2)
    {
        const int32_t amount = std::min(c->chunkRemaining, maximum);
        closes = amount == c->chunkRemaining;
        return amount;
    }
    if (rest >= c->chunkRemaining)
    {
        // All the data is here but not the line end; with room in the buffer it is simpler to wait
        // for it.
        if (c->fill < c->bufferSize)
            return 0;
        c->chunkStalled = true;
        // A full buffer cannot receive the line end, so about half the data is handed out to free
        // space, at least one byte: 101 bytes waiting give 50. The chunk stays open and is closed
        // by a later call.
        return std::min(std::max(rest / 2, 1), maximum);
    }
    return std::min(rest, maximum);
}

// Applies to receiving only, where fill is an end position: the unread bytes move to the front and
// the rest of the buffer becomes room for HttpPump.
void HttpCompact(HttpClient* c)
{
    const int32_t unread = c->fill - c->offset;
    if (c->offset > 0 && unread > 0)
        std::memmove(c->buffer, c->buffer + c->offset, static_cast<size_t>(unread));
    c->fill = std::max(unread, 0);
    c->offset = 0;
    c->chunkStalled = false;
}

bool HttpHasBody(const HttpClient* c) { return c->state == HttpBody || c->state == HttpDone; }
}

// The connection behind context stays the caller's, as ownConnection remains null. Sizes below
// 4096 are raised to that.
HttpClient* HttpClientCreateWith(int32_t bufferSize, const HttpConnectionCalls& calls, void* context)
{
    const int32_t size = std::max(bufferSize, HttpMinimumBuffer);
    void* memory = KitAlloc(HttpClientTag, sizeof(HttpClient));
    if (!memory)
        return nullptr;
    HttpClient* c = new (memory) HttpClient();
    c->memoryGroup = KitMemGroupCurrent();
    // One byte more than the buffer's size: the header is read as terminated text in place.
    c->buffer = static_cast<char*>(KitAlloc(HttpClientTag, static_cast<size_t>(size) + 1));
    if (!c->buffer)
    {
        c->~HttpClient();
        KitFree(HttpClientTag, memory);
        return nullptr;
    }
    c->buffer[0] = 0;
    c->bufferSize = size;
    c->calls = calls;
    c->context = context;
    return c;
}

HttpClient* HttpClientCreate(int32_t bufferSize)
{
    SslConn* conn = SslConnCreate();
    if (!conn)
        return nullptr;
    HttpClient* c = HttpClientCreateWith(bufferSize, HttpSslCalls(), conn);
    if (!c)
    {
        SslConnDestroy(conn);
        return nullptr;
    }
    c->ownConnection = conn;
    return c;
}

void HttpClientDestroy(HttpClient* client)
{
    if (!client)
        return;
    // Closing uses the call table and its context, so it has to happen before the owned connection
    // is destroyed.
    HttpClose(client);
    if (client->ownConnection)
        SslConnDestroy(client->ownConnection);
    KitFree(HttpClientTag, client->buffer);
    client->~HttpClient();
    KitFree(HttpClientTag, client);
}

void HttpClientRequest(HttpClient* client, const char* url, int32_t headOnly)
{
    if (!client)
        return;
    // Set before the start, because the request header is written from it.
    client->requestBodyLength = 0;
    HttpStartRequest(client, headOnly ? HttpMethod::Head : HttpMethod::Get, url, nullptr, 0, true);
    HttpPump(client);
}

// Returns how many body bytes were taken; the caller passes the remainder to HttpClientSendBody.
// Without data, a length announces a body that follows entirely that way, and -1 announces one in
// chunks.
int32_t HttpClientSubmit(HttpClient* client, const char* url, const char* data, int32_t length, int32_t put)
{
    if (!client)
        return -1;
    // Data without a positive length must be zero-terminated text, and this includes -1, which
    // asks for chunks only when data is null.
    if (data && length <= 0)
        length = static_cast<int32_t>(std::min<size_t>(std::strlen(data), INT32_MAX));
    if (!data && length < -1)
        length = 0;
    client->requestBodyLength = length;
    const int32_t copied =
        HttpStartRequest(client, put ? HttpMethod::Put : HttpMethod::Post, url, data, data ? length : 0, true);
    HttpPump(client);
    return copied;
}

// Returns the bytes accepted, 0 to try again later, or -1 when the request is not taking a body.
// With a declared length the bytes go straight to the connection; in chunked mode they are framed
// into the buffer and sent by the pump.
int32_t HttpClientSendBody(HttpClient* client, const char* data, int32_t length)
{
    if (!client)
        return -1;
    HttpClient* c = client;
    if (c->requestBodyLength != -1)
    {
        // The part held in the buffer has to leave first, or the body would arrive out of order.
        if (c->state < HttpSent)
            return 0;
        if (c->state > HttpSent)
            return -1;
        if (!data || length <= 0)
            return 0;
        const int32_t n = c->calls.send(c->context, data, std::min(length, c->bufferSize));
        if (n > 0)
            HttpMoveDeadline(c);
        else if (n < 0)
            HttpFail(c);
        return n;
    }
    if (c->state != HttpSending && c->state != HttpSent)
        return -1;
    // While sending, the unsent bytes are [offset, offset + fill); the sent ones before them go
    // when room is needed.
    const auto dropSent = [c] {
        if (c->offset > 0 && c->fill > 0)
            std::memmove(c->buffer, c->buffer + c->offset, static_cast<size_t>(c->fill));
        c->offset = 0;
    };
    const auto room = [c] { return c->bufferSize - (c->offset + c->fill) - HttpChunkFraming; };
    // No data ends the chunked body by queueing the zero-length chunk.
    if (!data || length <= 0)
    {
        if (c->bufferSize - (c->offset + c->fill) < 5)
            dropSent();
        char* end = c->buffer + c->offset + c->fill;
        std::memcpy(end, "0\r\n\r\n", 5);
        c->fill += 5;
        // No longer -1, so the pump may move on to HttpSent once the queued bytes are out.
        c->requestBodyLength = 0;
        if (c->state == HttpSent)
            c->state = HttpSending;
        return 0;
    }
    if (room() <= 0)
    {
        dropSent();
        if (room() <= 0)
            return 0;
    }
    const int32_t taken = std::min(length, room());
    char* end = c->buffer + c->offset + c->fill;
    // 300 bytes become "12c" and a line end, the data, and another line end: 5 + 300 + 2, so fill
    // grows by 307.
    const int32_t line = KitFormat(end, HttpChunkFraming, "%x\r\n", static_cast<unsigned>(taken));
    std::memcpy(end + line, data, static_cast<size_t>(taken));
    std::memcpy(end + line + taken, "\r\n", 2);
    c->fill += line + taken + 2;
    if (c->state == HttpSent)
        c->state = HttpSending;
    return taken;
}

void HttpClientPump(HttpClient* client)
{
    if (client)
        HttpPump(client);
}

// Returns the bytes copied, 0 when fewer than minimum are ready, -1 at the end of the body, -2
// after a failure, -3 before the body begins and -4 for a HEAD request.
int32_t HttpClientRead(HttpClient* client, char* buffer, int32_t minimum, int32_t maximum)
{
    if (!client)
        return -2;
    HttpClient* c = client;
    if (c->state == HttpFailed)
        return -2;
    if (!HttpHasBody(c))
        return -3;
    if (c->head)
        return -4;
    if (maximum <= 0)
        return 0;
    minimum = std::min(std::max(minimum, 1), c->bufferSize);
    // A maximum below minimum is raised to it, so the caller's buffer must hold at least minimum
    // bytes, after minimum's own limits.
    maximum = std::min(std::max(maximum, minimum), c->bufferSize);
    // If minimum bytes cannot fit behind offset, waiting would never help: with 4096 bytes, offset
    // 4000 and minimum 200 only 96 remain. Moving the unread bytes forward lets the pump receive
    // more.
    if (c->bufferSize - c->offset < minimum || c->chunkStalled)
    {
        HttpCompact(c);
        HttpPump(c);
        if (c->state == HttpFailed)
            return -2;
    }
    bool closes = false;
    int32_t amount = 0;
    if (c->chunked)
    {
        amount = HttpDecodeChunk(c, maximum, closes);
        if (amount < 0)
        {
            HttpFail(c);
            HttpClose(c);
            return -2;
        }
    }
    else
        amount = std::min(c->fill - c->offset, maximum);
    // The state is read after the decoder, which may just have met the last chunk.
    if (amount <= 0)
        return c->state == HttpDone ? -1 : 0;
    if (amount < minimum && c->state != HttpDone)
        return 0;
    // A null buffer skips the bytes: they are consumed and counted but not copied.
    if (buffer)
        std::memcpy(buffer, c->buffer + c->offset, static_cast<size_t>(amount));
    c->offset += amount;
    if (c->chunked)
    {
        c->chunkRemaining -= amount;
        if (closes)
        {
            // The decoder reports closes only when the line end is already in the buffer, so both
            // bytes can be skipped.
            c->offset += 2;
            c->chunkOpen = false;
        }
    }
    return amount;
}

// Meant to be called repeatedly with the same buffer, since the progress is kept in the client.
// Zero means not finished yet, and also a finished empty body; the "done" query tells them apart.
int32_t HttpClientReadAll(HttpClient* client, char* buffer, int32_t size)
{
    if (!client || !buffer || size < 1)
        return -5;
    for (;;)
    {
        int32_t n = 0;
        if (client->readAllProgress >= size - 1)
        {
            // Full: the body fits only when nothing more follows.
            char extra = 0;
            // One byte of size is kept for the zero. With a size of 11, a body of 10 bytes
            // succeeds, while an eleventh byte turns up in this probe and gives -5.
            n = HttpClientRead(client, &extra, 1, 1);
            if (n > 0)
                return -5;
        }
        else
            n = HttpClientRead(client, buffer + client->readAllProgress, 1, size - 1 - client->readAllProgress);
        if (n > 0)
        {
            client->readAllProgress += n;
            continue;
        }
        if (n == -1)
        {
            buffer[client->readAllProgress] = 0;
            return client->readAllProgress;
        }
        if (n == 0 || n == -3)
            return 0;
        return n;
    }
}

// The close comes with the reset, so late bytes of the cancelled answer cannot reach the next
// request.
void HttpClientCancel(HttpClient* client)
{
    if (!client)
        return;
    HttpClose(client);
    HttpResetRequest(client, true);
}

int32_t HttpClientSetting(HttpClient* client, uint32_t selector, int32_t value, const char* text)
{
    if (!client)
        return -1;
    switch (selector)
    {
    // The text stays for later requests too; a null text removes it and brings back the default
    // Accept line.
    case KitCode("apnd"):
        KitCopy(client->extraHeader, text ? text : "", HttpTextSize);
        return 0;
    case KitCode("disc"):
        HttpClose(client);
        return 0;
    case KitCode("hver"):
        client->versionCheck = value != 0;
        return 0;
    case KitCode("keep"):
        // Setting the counter as well makes the value count from the next request, even to the
        // same server.
        client->keepAliveSetting = value;
        client->keepAliveCounter = value;
        return 0;
    case KitCode("rmax"):
        // Zero refuses the first redirect, because the count is raised before it is compared.
        client->redirectLimit = value;
        return 0;
    case KitCode("spam"):
        client->verbosity = value;
        return 0;
    case KitCode("time"):
        // A deadline already running keeps its old time until progress or a new request moves it.
        client->timeout = value;
        return 0;
    default:
        return -1;
    }
}

int32_t HttpClientQuery(HttpClient* client, uint32_t selector, char* buffer, int32_t size)
{
    if (!client)
        return -1;
    HttpClient* c = client;
    const auto copy = [&](const char* text) {
        if (buffer && size > 0)
            KitCopy(buffer, text, size);
        return 0;
    };
    switch (selector)
    {
    case KitCode("code"):
        return c->status;
    case KitCode("data"):
        return HttpHasBody(c) ? c->fill : (c->state == HttpFailed ? -1 : 0);
    case KitCode("done"):
        return c->state == HttpDone ? 1 : (c->state == HttpFailed ? -1 : 0);
    case KitCode("host"):
        return copy(c->host);
    case KitCode("info"):
        // Each interim answer is reported once. The owner has to ask between pumps, as a following
        // header replaces both the text and the flag.
        if (!c->infoPending)
            return 0;
        copy(c->responseHeader);
        c->infoPending = false;
        return c->status;
    case KitCode("rtxt"):
        return copy(c->requestHeader);
    case KitCode("time"):
        return c->timedOut ? 1 : 0;
    case KitCode("body"):
    case KitCode("date"):
    case KitCode("head"):
    case KitCode("htxt"):
        if (c->state == HttpFailed)
            return -1;
        if (!HttpHasBody(c))
            return -2;
        // For a body of undeclared length this is -1 until the connection's end settles it.
        if (selector == KitCode("body"))
            return c->bodyLength;
        if (selector == KitCode("date"))
            return static_cast<int32_t>(c->lastModified);
        if (selector == KitCode("head"))
            return c->headerLength;
        return copy(c->responseHeader);
    default:
        return -1;
    }
}

int32_t HttpClientState(const HttpClient* client) { return client ? client->state : HttpIdle; }

// The name is appended unescaped and brings its own separators: "&n=" with 5 adds "&n=5". Sixteen
// bytes hold every 32-bit number with its sign.
void HttpUrlAddNumber(char* text, int32_t size, const char* name, int32_t value)
{
    char number[16];
    KitFormat(number, sizeof number, "%d", value);
    KitAppend(text, name, size);
    KitAppend(text, number, size);
}

// Appends the name as it stands and the value escaped, so the value cannot break the URL's
// structure: "a b/c" becomes "a%20b%2Fc". Everything but ASCII letters and digits is escaped byte
// by byte.
void HttpUrlAddText(char* text, int32_t size, const char* name, const char* value)
{
    if (!text || size < 1)
        return;
    int32_t length = KitAppend(text, name, size);
    static const char hex[] = "0123456789ABCDEF";
    for (const char* p = value ? value : ""; *p; ++p)
    {
        const unsigned char ch = static_cast<unsigned char>(*p);
        const bool plain = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        if (plain)
        {
            if (length >= size - 1)
                break;
            text[length++] = static_cast<char>(ch);
        }
        else
        {
            // An escape goes in whole or not at all; a value that does not fit is cut between
            // characters.
            if (size - 1 - length < 3)
                break;
            text[length++] = '%';
            text[length++] = hex[ch >> 4];
            text[length++] = hex[ch & 15];
        }
    }
    // The loop writes over the terminator that KitAppend left, so the text must be ended again
    // here.
    text[length] = 0;
}
