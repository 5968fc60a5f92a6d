/*
 * Runs one locker command at a time as a small state machine over an HTTP client. A starting call
 * builds the request URL, sets the state and hands the request over; SkarrowLockerUpdate then
 * pumps the client and runs the step for that state until it yields a non-zero outcome. Listings,
 * uploads and deletes collect an XML reply in the instance's buffer, while a fetch's body goes
 * straight to the user's buffer. The outcome is called back after the command fields are cleared,
 * so the directory, the error and the user settings outlive a command but its progress does not.
 */
#include "online/sdk/locker/SkarrowLocker.h"

#include "online/sdk/kit/HttpClient.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitLink.h"
#include "online/sdk/kit/KitXml.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>

namespace
{
constexpr uint32_t SkarrowLockerTag = KitCode("lckr");
constexpr int32_t SkarrowLockerHttpBuffer = 4096;
constexpr int32_t SkarrowLockerBaseUrlSize = 256;
// Room for the longest request: every value may triple when encoded, the login key too.
constexpr int32_t SkarrowLockerRequestSize = 3072;
}

// Holds the whole directory (500 files of 384 bytes plus 80 bytes of header, 192080 in all) and
// the reply buffer inline, so an instance takes over 300 KB and belongs on the heap.
// SkarrowLockerClearCommand resets the per-command fields; a new field of that kind must be added
// there too.
struct SkarrowLocker
{
    HttpClient* http = nullptr;
    // Set once the pump registration has succeeded, so that SkarrowLockerDestroy removes only a
    // registration that exists.
    bool pumped = false;
    char baseUrl[SkarrowLockerBaseUrlSize] = {};
    char loginKey[128] = {};
    char persona[32] = {};
    // Empty (maxFiles 0) until a listing arrives.
    SkarrowLockerDirectory directory;
    // A copy of the command's file, not a pointer into the directory, so it stays whole when
    // entries move.
    SkarrowLockerFile current;
    // The directory position a delete looks for once the server has agreed; -1 when no listed file
    // is involved.
    int32_t currentKey = -1;
    // The persona an upload went to, compared with the listed one to decide whether the directory
    // shows the new file.
    char targetPersona[32] = {};
    int32_t uploadAttr = 0;
    int32_t overwrite = 0;
    char gameFilter[64] = {};
    int32_t chunkSize = SkarrowLockerChunkSize;
    int32_t bytesSent = 0;
    int32_t bytesToSend = 0;
    // Of the reply or of the fetched file.
    int32_t bytesReceived = 0;
    // For a fetch the size from the listing; for a reply the stated length, or the buffer limit
    // when none is stated.
    int32_t bytesExpected = 0;
    // The reply's length came with its header; else, once the header is in, the reply is read to
    // the end of the transfer.
    bool lengthKnown = false;
    bool untilDone = false;
    // Set when a read returns -1. It tells a body that has ended from one that merely has no bytes
    // ready.
    bool bodyEnded = false;
    // The sort's key and direction live here because the comparison receives the instance as its
    // context.
    int32_t sortKey = 0;
    int32_t sortDirection = 0;
    int32_t error = SkarrowLockerErrorNone;
    int32_t state = SkarrowLockerIdleState;
    SkarrowLockerCallback callback = nullptr;
    void* user = nullptr;
    // One byte beyond the limit, so a reply of exactly 131072 bytes still has room for its
    // terminator.
    char reply[SkarrowLockerReplyLimit + 1] = {};
};

namespace
{
// Stands in for a missing callback, so the steps can call without testing for null.
void SkarrowLockerIgnore(SkarrowLocker*, int32_t, const SkarrowLockerFile*, void*) {}

// Adapts the update to the pump's signature. LinkPumpRemove is given the same function and
// instance pair that was added.
void SkarrowLockerPump(void* reference, uint32_t) { SkarrowLockerUpdate(static_cast<SkarrowLocker*>(reference)); }

int32_t SkarrowLockerSign(int64_t value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// Whether the login key may travel to the URL: https, or a server on this machine. The host is
// read as the HTTP client reads it (up to a blank, "/", ":", "?" or a byte past ASCII), so that
// both see the same server.
bool SkarrowLockerTrustedUrl(const char* url)
{
    const char* p = url;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* scheme = p;
    while (*p >= 'a' && *p <= 'z')
        ++p;
    bool secure = false;
    // A scheme has one to seven lowercase letters before its colon. In "localhost:8080" the scan
    // takes nine letters, so they are not a scheme and reading restarts at the host; without the
    // length limit the port would be taken for the host.
    if (*p == ':' && p > scheme && p - scheme < 8)
    {
        secure = p - scheme == 5 && std::strncmp(scheme, "https", 5) == 0;
        ++p;
    }
    else
        p = scheme;
    // With https the host does not matter, so it is not read.
    if (secure)
        return true;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (p[0] == '/' && p[1] == '/')
        p += 2;
    // The caller has already limited the URL to 255 characters, so the host cannot be cut short
    // here.
    char host[SkarrowLockerBaseUrlSize] = {};
    int32_t length = 0;
    while (length < SkarrowLockerBaseUrlSize - 1)
    {
        const unsigned char c = static_cast<unsigned char>(p[length]);
        if (c <= ' ' || c == '/' || c == ':' || c == '?' || c >= 128)
            break;
        host[length] = static_cast<char>(c);
        ++length;
    }
    return std::strcmp(host, "127.0.0.1") == 0 || KitCompareNoCase(host, "localhost") == 0;
}

// The directory is large (500 files): emptied in place, never through a temporary.
void SkarrowLockerClearDirectory(SkarrowLockerDirectory& d)
{
    // Zeroing raw bytes is valid only for a trivially copyable type, and it equals a fresh
    // directory only while every member's default is zero.
    static_assert(std::is_trivially_copyable_v<SkarrowLockerDirectory>);
    std::memset(static_cast<void*>(&d), 0, sizeof d);
}

// Leaves the error, the directory and the game filter alone: the error must still be readable in
// the callback that follows. It also sets the state to idle, so a starting command sets its own
// state afterwards.
void SkarrowLockerClearCommand(SkarrowLocker* l)
{
    l->state = SkarrowLockerIdleState;
    l->current = SkarrowLockerFile();
    l->currentKey = -1;
    l->bytesSent = 0;
    l->bytesToSend = 0;
    l->bytesReceived = 0;
    l->bytesExpected = 0;
    l->lengthKnown = false;
    l->untilDone = false;
    l->bodyEnded = false;
}

// The base, the command and the login key.
void SkarrowLockerBeginRequest(const SkarrowLocker* l, char* url, const char* command)
{
    // Writes from the start of the buffer, so it must come before the calls that append
    // parameters. It supplies the "?" itself, which is why the later names begin with "&".
    KitFormat(url, SkarrowLockerRequestSize, "%s?site=zarvoso&cmd=%s", l->baseUrl, command);
    HttpUrlAddText(url, SkarrowLockerRequestSize, "&lkey=", l->loginKey);
}

void SkarrowLockerAddText(char* url, const char* name, const char* value)
{
    HttpUrlAddText(url, SkarrowLockerRequestSize, name, value);
}

void SkarrowLockerAddNumber(char* url, const char* name, int32_t value)
{
    HttpUrlAddNumber(url, SkarrowLockerRequestSize, name, value);
}

// The URL carries the login key. OPENSSL_cleanse is used because an ordinary memset of a local
// buffer that is about to go out of scope may be optimised away.
void SkarrowLockerWipe(char* url) { OPENSSL_cleanse(url, SkarrowLockerRequestSize); }

// Compares the stored positions instead of indexing, so a negative or too large position finds
// nothing rather than reading outside the array.
const SkarrowLockerFile* SkarrowLockerFind(const SkarrowLocker* l, int32_t position)
{
    for (int32_t i = 0; i < l->directory.numFiles; ++i)
        if (l->directory.files[i].position == position)
            return &l->directory.files[i];
    return nullptr;
}

// A fetch or delete of the directory file at the position: it becomes the command's file. Null
// (nothing changed) while a command runs or without such a file.
const SkarrowLockerFile* SkarrowLockerTakeFile(SkarrowLocker* l, int32_t position)
{
    // The state is tested before anything is touched, so a refused call leaves the running
    // command's file and counters intact.
    const SkarrowLockerFile* file = l->state == SkarrowLockerIdleState ? SkarrowLockerFind(l, position) : nullptr;
    if (!file)
        return nullptr;
    // Clearing comes first because it also resets the current file, which the next line fills.
    SkarrowLockerClearCommand(l);
    l->current = *file;
    l->currentKey = position;
    l->error = SkarrowLockerErrorNone;
    return &l->current;
}

// Restores the rule that an entry's position equals its index, needed after a sort or a removal.
void SkarrowLockerRenumber(SkarrowLockerDirectory& d)
{
    for (int32_t i = 0; i < d.numFiles; ++i)
        d.files[i].position = i;
}

// Compares b with a, so direction +1 puts the higher value first: with locs 10 in a and 30 in b
// the difference is 20, the result 1, and a goes after b. Key 6 is turned round. An unknown key or
// a direction of 0 makes all entries equal.
int32_t SkarrowLockerCompare(void* context, const void* left, const void* right)
{
    const auto* l = static_cast<const SkarrowLocker*>(context);
    const auto& a = *static_cast<const SkarrowLockerFile*>(left);
    const auto& b = *static_cast<const SkarrowLockerFile*>(right);
    // Three-way comparisons throughout: differences of two int32 values can overflow.
    int32_t c = 0;
    switch (l->sortKey)
    {
    case 0: c = SkarrowLockerSign(KitCompareNoCase(b.name, a.name)); break;
    case 1: c = SkarrowLockerSign(KitCompareNoCase(b.game, a.game)); break;
    case 2: c = SkarrowLockerSign(KitCompareNoCase(b.type, a.type)); break;
    case 3: c = SkarrowLockerSign(int64_t(b.locs) - a.locs); break;
    case 4: c = SkarrowLockerSign(int64_t(b.date) - a.date); break;
    case 5: c = SkarrowLockerSign(int64_t(b.attr) - a.attr); break;
    case 6: c = SkarrowLockerSign(int64_t(a.perm) - b.perm); break;
    case 7: c = SkarrowLockerSign(KitCompareNoCase(b.idnt, a.idnt)); break;
    default: break;
    }
    return SkarrowLockerSign(l->sortDirection) * c;
}

// Reads the reply of the command in flight into the reply buffer: 0 while it runs, 1 when it is
// whole and its LOCKER element says success, -1 on a failure (the error set).
int32_t SkarrowLockerReadReply(SkarrowLocker* l)
{
    // How the reply's end will be recognised is settled once per command; later updates go
    // straight to reading.
    if (!l->lengthKnown && !l->untilDone)
    {
        // -2 is taken as the header not being in yet, so nothing is decided and the next update
        // asks again.
        const int32_t body = HttpClientQuery(l->http, KitCode("body"), nullptr, 0);
        if (body > SkarrowLockerReplyLimit)
        {
            l->error = SkarrowLockerErrorReply;
            return -1;
        }
        if (body > 0)
        {
            l->bytesExpected = body;
            l->lengthKnown = true;
        }
        else if (body != -2 && HttpClientQuery(l->http, KitCode("done"), nullptr, 0) >= 0)
        {
            // The header is in and states no length (or none at all): up to the end of the
            // transfer, within the buffer.
            l->bytesExpected = SkarrowLockerReplyLimit;
            l->untilDone = true;
        }
    }
    if (l->lengthKnown || l->untilDone)
    {
        for (;;)
        {
            // Reads until the client has nothing more ready or the expected count is reached; the
            // room left bounds each read, so the buffer cannot overrun.
            const int32_t room = l->bytesExpected - l->bytesReceived;
            if (room <= 0)
            {
                if (l->untilDone && !l->bodyEnded)
                {
                    // With no stated length a full buffer is ambiguous. One more byte is tried: a
                    // byte means the reply is longer than 131072 and fails, -1 means it fitted
                    // exactly, and anything else leaves the question to the next update.
                    char extra = 0;
                    const int32_t n = HttpClientRead(l->http, &extra, 1, 1);
                    if (n > 0)
                    {
                        l->error = SkarrowLockerErrorReply;
                        return -1;
                    }
                    l->bodyEnded = n == -1;
                }
                break;
            }
            const int32_t n = HttpClientRead(l->http, l->reply + l->bytesReceived, 1, room);
            if (n > 0)
            {
                l->bytesReceived += n;
                continue;
            }
            if (n == -1)
                l->bodyEnded = true;
            break;
        }
    }
    // Asked after reading, so bytes that have already arrived are taken in while the transfer
    // still runs. 0 means running and a negative value a failed transfer.
    const int32_t done = HttpClientQuery(l->http, KitCode("done"), nullptr, 0);
    if (done == 0)
        return 0;
    const int32_t status = HttpClientQuery(l->http, KitCode("code"), nullptr, 0);
    if (done < 0 || status < 200 || status > 299)
    {
        l->error = SkarrowLockerErrorTransfer;
        return -1;
    }
    // Whole once the body has ended (the HTTP client says how a body ends; a length it reports
    // after a close may count a chunked body's framing) or the stated length is in.
    if (!l->bodyEnded && !(l->lengthKnown && l->bytesReceived >= l->bytesExpected))
        return 0;
    // The XML functions need terminated text, and bytesReceived is at most the limit, so this
    // index stays inside the buffer.
    l->reply[l->bytesReceived] = 0;
    const char* locker = XmlLocate(l->reply, "LOCKER");
    // A missing LOCKER element or "error" attribute counts as a transfer error, so an HTML page
    // sent with status 200 is not mistaken for success.
    l->error = locker ? XmlAttributeNumber(locker, "error", SkarrowLockerErrorTransfer) : SkarrowLockerErrorTransfer;
    return l->error == SkarrowLockerErrorNone ? 1 : -1;
}

// A pending 0 or a failing -1 is passed through unchanged, which works because SkarrowLockerFailed
// is -1 as well.
int32_t SkarrowLockerStepListing(SkarrowLocker* l)
{
    const int32_t read = SkarrowLockerReadReply(l);
    if (read <= 0)
        return read;
    l->error = SkarrowLockerReadListing(l->reply, &l->directory);
    return l->error == SkarrowLockerErrorNone ? SkarrowLockerChanged : SkarrowLockerFailed;
}

// Does not read the body itself: it checks the status and asks the user to call
// SkarrowLockerRecvChunk, once per update, until the listed size has been received.
int32_t SkarrowLockerStepFetch(SkarrowLocker* l)
{
    const int32_t done = HttpClientQuery(l->http, KitCode("done"), nullptr, 0);
    const int32_t status = HttpClientQuery(l->http, KitCode("code"), nullptr, 0);
    // No status yet: keep waiting unless the transfer has already failed.
    if (status < 0)
    {
        if (done < 0)
        {
            l->error = SkarrowLockerErrorTransfer;
            return SkarrowLockerFailed;
        }
        return 0;
    }
    if (status == 401 || status == 404)
    {
        l->error = status == 401 ? SkarrowLockerErrorUnauthorised : SkarrowLockerErrorNotFound;
        return SkarrowLockerFailed;
    }
    // The body ending early is noticed through SkarrowLockerRecvChunk, which sets bodyEnded. A
    // file listed with 10000 bytes whose body stops after 8192 fails here instead of waiting for
    // the rest.
    if (status != 200 || done < 0 || (l->bodyEnded && l->bytesReceived < l->bytesExpected))
    {
        l->error = SkarrowLockerErrorTransfer;
        return SkarrowLockerFailed;
    }
    if (l->bytesReceived < l->bytesExpected)
    {
        // The last thing this step does: the callback may end the instance.
        l->callback(l, SkarrowLockerHasData, &l->current, l->user);
        return 0;
    }
    // With all bytes in, the command still waits for the transfer to finish. A file of size 0
    // arrives here without any data callback.
    return done > 0 ? SkarrowLockerUnchanged : 0;
}

// The reply's first FILE element into the directory when the upload went to the listed persona:
// in place of the entry it replaces, else at the end while there is room.
int32_t SkarrowLockerPlaceUpload(SkarrowLocker* l)
{
    // Works on the reply still held in the buffer, so it has to run before another command
    // overwrites that.
    SkarrowLockerDirectory& d = l->directory;
    const char* locker = XmlLocate(l->reply, "LOCKER");
    const char* element = locker ? XmlLocate(locker, ".FILE") : nullptr;
    // A reply without the stored file says nothing of how the directory now stands.
    if (std::strcmp(l->targetPersona, d.pers) != 0 || !element)
        return SkarrowLockerUnchanged;
    SkarrowLockerFile stored;
    SkarrowLockerReadFile(element, &stored);
    for (int32_t i = 0; i < d.numFiles; ++i)
    {
        // An entry is the same file when name, type and game match exactly, idnt matches ignoring
        // case and perm is equal. A difference in any of them adds a new entry.
        const SkarrowLockerFile& f = d.files[i];
        if (std::strcmp(f.name, stored.name) == 0 && std::strcmp(f.type, stored.type) == 0 &&
            std::strcmp(f.game, stored.game) == 0 && KitCompareNoCase(f.idnt, stored.idnt) == 0 &&
            f.perm == stored.perm)
        {
            // The parsed element has position 0, so the replaced entry's position is carried over
            // to keep it equal to the index.
            stored.position = f.position;
            d.files[i] = stored;
            return SkarrowLockerChanged;
        }
    }
    // Also covers the case of no listing yet: maxFiles is then 0 and nothing is added. The upload
    // itself still counts as completed.
    if (d.numFiles >= d.maxFiles || d.numFiles >= SkarrowLockerMaxFiles)
        return SkarrowLockerUnchanged;
    stored.position = d.numFiles;
    d.files[d.numFiles++] = stored;
    return SkarrowLockerChanged;
}

int32_t SkarrowLockerStepUpload(SkarrowLocker* l)
{
    // The reply is looked at before more data is requested, so a server that refuses early ends
    // the upload without the remaining chunks.
    const int32_t read = SkarrowLockerReadReply(l);
    if (read < 0)
        return SkarrowLockerFailed;
    if (l->bytesSent < l->bytesToSend)
    {
        // A server that answered before it had the whole file has stored nothing of it here.
        if (read > 0)
            return SkarrowLockerUnchanged;
        // Nothing may use the instance after this call, since the callback can destroy it; the 0
        // returned makes SkarrowLockerUpdate leave at once.
        l->callback(l, SkarrowLockerWantsData, &l->current, l->user);
        return 0;
    }
    return read > 0 ? SkarrowLockerPlaceUpload(l) : 0;
}

// The entry is removed only after the server has confirmed, so a failed delete leaves the
// directory as it was.
int32_t SkarrowLockerStepDelete(SkarrowLocker* l)
{
    const int32_t read = SkarrowLockerReadReply(l);
    if (read <= 0)
        return read;
    SkarrowLockerDirectory& d = l->directory;
    for (int32_t i = 0; i < d.numFiles; ++i)
    {
        if (d.files[i].position != l->currentKey)
            continue;
        // Closes the gap. Removing index 1 of 5 moves the three entries behind it down by one;
        // removing the last moves none. The vacated slot is then reset.
        std::memmove(&d.files[i], &d.files[i + 1], sizeof(SkarrowLockerFile) * size_t(d.numFiles - i - 1));
        --d.numFiles;
        d.files[d.numFiles] = SkarrowLockerFile();
        break;
    }
    SkarrowLockerRenumber(d);
    return SkarrowLockerChanged;
}

// A new instance with its HTTP client; null on any failure.
SkarrowLocker* SkarrowLockerMake(const char* baseUrl, SkarrowLockerCallback callback, void* user,
                                 const HttpConnectionCalls* calls, void* context)
{
    // A longer URL is refused rather than cut, because the copy kept for the requests must be the
    // very URL checked here.
    if (!baseUrl || !*baseUrl || std::strlen(baseUrl) >= size_t(SkarrowLockerBaseUrlSize) ||
        !SkarrowLockerTrustedUrl(baseUrl))
        return nullptr;
    void* memory = KitAlloc(SkarrowLockerTag, sizeof(SkarrowLocker));
    if (!memory)
        return nullptr;
    auto* l = new (memory) SkarrowLocker();
    l->http = calls ? HttpClientCreateWith(SkarrowLockerHttpBuffer, *calls, context)
                    : HttpClientCreate(SkarrowLockerHttpBuffer);
    if (!l->http)
    {
        // The pumped flag is still false at this point, so the destroy does not touch the pump.
        SkarrowLockerDestroy(l);
        return nullptr;
    }
    // The client keeps the time; SkarrowLockerUpdate asks for its expiry with the same code.
    HttpClientSetting(l->http, KitCode("time"), SkarrowLockerTimeoutMs, nullptr);
    l->callback = callback ? callback : &SkarrowLockerIgnore;
    l->user = user;
    KitCopy(l->baseUrl, baseUrl, SkarrowLockerBaseUrlSize);
    return l;
}
}

SkarrowLocker* SkarrowLockerCreate(const char* baseUrl, SkarrowLockerCallback callback, void* user)
{
    SkarrowLocker* l = SkarrowLockerMake(baseUrl, callback, user, nullptr, nullptr);
    if (!l)
        return nullptr;
    // On the caller's thread, inside the framework's update: never the kit's idle thread, which
    // would run the commands beside their user.
    if (LinkPumpAdd(&SkarrowLockerPump, l) != 0)
    {
        SkarrowLockerDestroy(l);
        return nullptr;
    }
    l->pumped = true;
    return l;
}

SkarrowLocker* SkarrowLockerCreateWith(const char* baseUrl, SkarrowLockerCallback callback, void* user,
                                       const HttpConnectionCalls& calls, void* context)
{
    // The pumped flag stays false, so destroying such an instance leaves the link's pump alone.
    return SkarrowLockerMake(baseUrl, callback, user, &calls, context);
}

void SkarrowLockerDestroy(SkarrowLocker* locker)
{
    if (!locker)
        return;
    // The registration goes first, so the pump holds no pointer to memory about to be freed.
    if (locker->pumped)
        LinkPumpRemove(&SkarrowLockerPump, locker);
    HttpClientDestroy(locker->http);
    // Wiped before the memory is given back, so the key does not linger in a freed block.
    OPENSSL_cleanse(locker->loginKey, sizeof locker->loginKey);
    // The instance was built by placement new in kit memory, so it is destructed by hand and freed
    // with KitFree, not delete.
    locker->~SkarrowLocker();
    KitFree(SkarrowLockerTag, locker);
}

void SkarrowLockerSetUser(SkarrowLocker* locker, const char* loginKey, const char* persona)
{
    if (!locker)
        return;
    // Null clears the stored text. A request already sent keeps the key it was built with.
    KitCopy(locker->loginKey, loginKey ? loginKey : "", sizeof locker->loginKey);
    KitCopy(locker->persona, persona ? persona : "", sizeof locker->persona);
}

int32_t SkarrowLockerListFiles(SkarrowLocker* locker, const char* persona, const char* game)
{
    if (!locker || locker->state != SkarrowLockerIdleState)
        return -1;
    SkarrowLocker* l = locker;
    // Done before the request is sent, so SkarrowLockerGetDirectory returns null while the listing
    // runs and after one that failed.
    SkarrowLockerClearDirectory(l->directory);
    l->error = SkarrowLockerErrorNone;
    // Null keeps the earlier filter, while an empty text clears it and the game parameter is then
    // left out.
    if (game)
        KitCopy(l->gameFilter, game, sizeof l->gameFilter);
    char url[SkarrowLockerRequestSize];
    SkarrowLockerBeginRequest(l, url, "dir");
    SkarrowLockerAddText(url, "&pers=", persona ? persona : l->persona);
    if (l->gameFilter[0])
        SkarrowLockerAddText(url, "&game=", l->gameFilter);
    SkarrowLockerClearCommand(l);
    // Set after the clear, which would otherwise put the state back to idle and leave the request
    // without updates.
    l->state = SkarrowLockerListing;
    HttpClientRequest(l->http, url, 0);
    SkarrowLockerWipe(url);
    return 0;
}

const SkarrowLockerDirectory* SkarrowLockerGetDirectory(const SkarrowLocker* locker)
{
    // A listing that was read successfully has a non-zero maxFiles, so the field doubles as the
    // mark that one has arrived, even when it holds no files.
    return locker && locker->directory.maxFiles != 0 ? &locker->directory : nullptr;
}

void SkarrowLockerSortFiles(SkarrowLocker* locker, int32_t key, int32_t direction)
{
    if (!locker || locker->directory.numFiles < 2)
        return;
    locker->sortKey = key;
    locker->sortDirection = direction;
    KitSort(locker, locker->directory.files, locker->directory.numFiles, sizeof(SkarrowLockerFile),
            &SkarrowLockerCompare);
    SkarrowLockerRenumber(locker->directory);
}

int32_t SkarrowLockerGetFile(SkarrowLocker* locker, int32_t position)
{
    if (!locker)
        return -1;
    SkarrowLocker* l = locker;
    const SkarrowLockerFile* listed = l->state == SkarrowLockerIdleState ? SkarrowLockerFind(l, position) : nullptr;
    if (listed && listed->size < 0)
    {
        l->error = SkarrowLockerErrorTransfer;
        return -1;
    }
    const SkarrowLockerFile* file = SkarrowLockerTakeFile(l, position);
    if (!file)
        return -1;
    // The listing's size, not the HTTP length, decides how many bytes the user is asked to take.
    l->bytesExpected = file->size;
    char url[SkarrowLockerRequestSize];
    SkarrowLockerBeginRequest(l, url, "get");
    // The persona named by the listing, which may differ from the default one the user has set.
    SkarrowLockerAddText(url, "&pers=", l->directory.pers);
    SkarrowLockerAddText(url, "&name=", file->name);
    SkarrowLockerAddText(url, "&type=", file->type);
    SkarrowLockerAddText(url, "&game=", file->game);
    SkarrowLockerAddText(url, "&idnt=", file->idnt);
    SkarrowLockerAddNumber(url, "&vers=", file->vers);
    l->state = SkarrowLockerFetching;
    HttpClientRequest(l->http, url, 0);
    SkarrowLockerWipe(url);
    return 0;
}

int32_t SkarrowLockerRecvChunk(SkarrowLocker* locker, void* buffer)
{
    if (!locker || locker->state != SkarrowLockerFetching || !buffer)
        return -1;
    SkarrowLocker* l = locker;
    // For a file of 10000 bytes the calls ask for 4096, 4096 and 1808 bytes. Minimum and maximum
    // of the read are equal, so a chunk comes whole or not at all, and the buffer needs room for
    // 4096 bytes at most.
    const int32_t wanted = std::min(l->chunkSize, l->bytesExpected - l->bytesReceived);
    if (wanted <= 0)
        return 0;
    const int32_t n = HttpClientRead(l->http, static_cast<char*>(buffer), wanted, wanted);
    if (n > 0)
        l->bytesReceived += n;
    else if (n == -1)
        l->bodyEnded = true;
    return n;
}

int32_t SkarrowLockerPutFile(SkarrowLocker* locker, const SkarrowLockerFile* file, const char* persona,
                             int32_t overwrite)
{
    if (!locker || !file || locker->state != SkarrowLockerIdleState || file->size < 0)
        return -1;
    SkarrowLocker* l = locker;
    SkarrowLockerClearCommand(l);
    // Copied after the clear, which resets this field. Date and position are zeroed because the
    // server and the directory assign them.
    l->current = *file;
    l->current.date = 0;
    l->current.position = 0;
    l->error = SkarrowLockerErrorNone;
    // Only the request carries the changed value; the file handed to the callback keeps the
    // caller's attr.
    l->uploadAttr = file->attr | 0x10000;
    KitCopy(l->targetPersona, persona ? persona : l->persona, sizeof l->targetPersona);
    l->overwrite = overwrite;
    l->bytesToSend = file->size;
    char url[SkarrowLockerRequestSize];
    SkarrowLockerBeginRequest(l, url, "put");
    SkarrowLockerAddText(url, "&name=", l->current.name);
    SkarrowLockerAddText(url, "&desc=", l->current.desc);
    SkarrowLockerAddText(url, "&type=", l->current.type);
    SkarrowLockerAddText(url, "&idnt=", l->current.idnt);
    SkarrowLockerAddNumber(url, "&perm=", l->current.perm);
    SkarrowLockerAddNumber(url, "&attr=", l->uploadAttr);
    SkarrowLockerAddNumber(url, "&locs=", l->current.locs);
    SkarrowLockerAddText(url, "&pers=", l->targetPersona);
    SkarrowLockerAddNumber(url, "&vers=", l->current.vers);
    if (overwrite)
        SkarrowLockerAddNumber(url, "&over=", 1);
    if (l->gameFilter[0])
        SkarrowLockerAddText(url, "&game=", l->gameFilter);
    l->state = SkarrowLockerUploading;
    // The body is announced by its size but passed as null, since SkarrowLockerSendChunk delivers
    // it piece by piece.
    HttpClientSubmit(l->http, url, nullptr, file->size, 0);
    SkarrowLockerWipe(url);
    return 0;
}

int32_t SkarrowLockerSendChunk(SkarrowLocker* locker, const void* buffer)
{
    if (!locker || locker->state != SkarrowLockerUploading || !buffer)
        return -1;
    SkarrowLocker* l = locker;
    const int32_t count = std::min(l->chunkSize, l->bytesToSend - l->bytesSent);
    if (count <= 0)
        return 0;
    // The client may take fewer bytes than offered, and only those are counted. If it takes 1000
    // of 4096, the caller's next buffer must begin at byte 1000 of this one.
    const int32_t n = HttpClientSendBody(l->http, static_cast<const char*>(buffer), count);
    if (n > 0)
        l->bytesSent += n;
    return n;
}

int32_t SkarrowLockerDeleteFile(SkarrowLocker* locker, int32_t position)
{
    SkarrowLocker* l = locker;
    const SkarrowLockerFile* file = l ? SkarrowLockerTakeFile(l, position) : nullptr;
    if (!file)
        return -1;
    char url[SkarrowLockerRequestSize];
    SkarrowLockerBeginRequest(l, url, "del");
    SkarrowLockerAddText(url, "&name=", file->name);
    SkarrowLockerAddText(url, "&type=", file->type);
    SkarrowLockerAddText(url, "&game=", file->game);
    SkarrowLockerAddText(url, "&pers=", l->directory.pers);
    SkarrowLockerAddText(url, "&idnt=", file->idnt);
    SkarrowLockerAddNumber(url, "&vers=", file->vers);
    l->state = SkarrowLockerDeleting;
    // Submitted with an empty body, so the whole command is in the query.
    HttpClientSubmit(l->http, url, nullptr, 0, 0);
    SkarrowLockerWipe(url);
    return 0;
}

void SkarrowLockerCancel(SkarrowLocker* locker)
{
    if (!locker)
        return;
    // Stops the transfer without calling back. The error is kept, and a directory emptied by a
    // cancelled listing stays empty.
    HttpClientCancel(locker->http);
    SkarrowLockerClearCommand(locker);
}

int32_t SkarrowLockerGetError(const SkarrowLocker* locker)
{
    return locker ? locker->error : SkarrowLockerErrorNone;
}

int32_t SkarrowLockerIsIdle(const SkarrowLocker* locker)
{
    // A null instance counts as idle, so a caller waiting for idle does not wait forever.
    return !locker || locker->state == SkarrowLockerIdleState ? 1 : 0;
}

int32_t SkarrowLockerGetState(const SkarrowLocker* locker)
{
    return locker ? locker->state : SkarrowLockerIdleState;
}

void SkarrowLockerUpdate(SkarrowLocker* locker)
{
    if (!locker || locker->state == SkarrowLockerIdleState)
        return;
    SkarrowLocker* l = locker;
    // The client moves first, so the step below sees what arrived in this update.
    HttpClientPump(l->http);
    int32_t result = 0;
    // A timeout takes precedence over the step, so a reply that completes in the same update is
    // not looked at.
    if (HttpClientQuery(l->http, KitCode("time"), nullptr, 0) == 1)
    {
        l->error = SkarrowLockerErrorTimeout;
        result = SkarrowLockerFailed;
    }
    else
    {
        switch (l->state)
        {
        case SkarrowLockerListing: result = SkarrowLockerStepListing(l); break;
        case SkarrowLockerFetching: result = SkarrowLockerStepFetch(l); break;
        case SkarrowLockerUploading: result = SkarrowLockerStepUpload(l); break;
        case SkarrowLockerDeleting: result = SkarrowLockerStepDelete(l); break;
        default: break;
        }
    }
    // A command still running may already be gone: the steps' callbacks can end the instance.
    if (result == 0)
        return;
    // The total is recomputed from the entries after each change, which also replaces the numBytes
    // a listing's reply stated. It is summed in 64 bits because 500 int32 values can exceed the
    // range, then clamped to fit.
    if (result == SkarrowLockerChanged)
    {
        int64_t total = 0;
        for (int32_t i = 0; i < l->directory.numFiles; ++i)
            total += l->directory.files[i].locs;
        l->directory.numBytes = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    }
    // Idle before the callback, which may start the next command or destroy the instance.
    const bool listing = l->state == SkarrowLockerListing;
    // Copied because the clear below resets the current file and a command started inside the
    // callback would overwrite it, while the callback still holds the pointer.
    const SkarrowLockerFile file = l->current;
    // Needed on success too: an upload answered early may still have a transfer open.
    HttpClientCancel(l->http);
    SkarrowLockerClearCommand(l);
    // Must stay the last statement, since the instance may be gone when it returns.
    l->callback(l, result, listing ? nullptr : &file, l->user);
}

void SkarrowLockerReadFile(const char* position, SkarrowLockerFile* file)
{
    *file = SkarrowLockerFile();
    XmlAttribute(position, "name", file->name, sizeof file->name, "");
    XmlAttribute(position, "desc", file->desc, sizeof file->desc, "");
    XmlAttribute(position, "game", file->game, sizeof file->game, "");
    XmlAttribute(position, "type", file->type, sizeof file->type, "");
    XmlAttribute(position, "idnt", file->idnt, sizeof file->idnt, "");
    file->vers = XmlAttributeNumber(position, "vers", 0);
    file->attr = XmlAttributeNumber(position, "attr", 0);
    // A negative size would otherwise become a fetch's expected count, so it is raised to 0.
    file->size = std::max(XmlAttributeNumber(position, "size", 0), 0);
    file->locs = XmlAttributeNumber(position, "locs", 0);
    file->perm = XmlAttributeNumber(position, "perm", 0);
    file->date = XmlAttributeNumber(position, "date", 0);
}

int32_t SkarrowLockerReadListing(const char* text, SkarrowLockerDirectory* directory)
{
    SkarrowLockerDirectory& d = *directory;
    // Emptied before parsing, so the early returns below leave a directory with maxFiles 0, which
    // counts as no listing.
    SkarrowLockerClearDirectory(d);
    const char* locker = text ? XmlLocate(text, "LOCKER") : nullptr;
    if (!locker)
        return SkarrowLockerErrorTransfer;
    const int32_t error = XmlAttributeNumber(locker, "error", SkarrowLockerErrorTransfer);
    if (error != SkarrowLockerErrorNone)
        return error;
    // Clamped to the array's size, which also bounds the loop's index. With 600 announced and 600
    // sent, the limit is 500 and the 501st element fails the listing.
    const int32_t announced = std::clamp(XmlAttributeNumber(locker, "numFiles", 0), 0, SkarrowLockerMaxFiles);
    const int32_t maxFiles = XmlAttributeNumber(locker, "maxFiles", 0);
    d.maxFiles = maxFiles != 0 ? maxFiles : SkarrowLockerMaxFiles;
    d.numBytes = XmlAttributeNumber(locker, "numBytes", 0);
    d.maxBytes = XmlAttributeNumber(locker, "maxBytes", 0);
    XmlAttribute(locker, "game", d.game, sizeof d.game, "");
    XmlAttribute(locker, "pers", d.pers, sizeof d.pers, "");
    int32_t count = 0;
    for (const char* element = XmlLocate(locker, ".FILE"); element; element = XmlNextSame(element))
    {
        // Tested before the element is stored, so a reply with more files than announced never
        // writes past the announced count.
        if (count >= announced)
        {
            SkarrowLockerClearDirectory(d);
            return SkarrowLockerErrorReply;
        }
        SkarrowLockerReadFile(element, &d.files[count]);
        d.files[count].position = count;
        ++count;
    }
    // Too few elements means a damaged or cut listing; it is dropped whole rather than shown in
    // part.
    if (count != announced)
    {
        SkarrowLockerClearDirectory(d);
        return SkarrowLockerErrorReply;
    }
    // Set only after the count has been confirmed, so numFiles never covers entries of a rejected
    // listing.
    d.numFiles = count;
    return SkarrowLockerErrorNone;
}
