/*
 * Queues small usage events in a fixed ring and sends them as text batches over a packet channel.
 * TelemetryEvent writes at the tail; TelemetryPump drains the channel, decides whether a batch is
 * due and calls TelemetryUploadBatch, which peeks, measures and takes events from the head. The
 * status bits, not the indexes, tell an empty ring from a full one, so code that moves an index
 * must keep them right. Before data can leave, the buffer needs a token from TelemetryConfigure, a
 * channel from TelemetryConnect and the halt bit cleared through TelemetrySetting.
 */
#include "online/sdk/kit/TelemetryBuffer.h"

#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitSocket.h"
#include "online/sdk/kit/KitTag.h"
#include "online/sdk/kit/PacketChannel.h"

#include <cstring>
#include <new>

namespace
{
constexpr uint32_t TelemetryMemoryTag = KitCode("tlmy");
constexpr int32_t TelemetryTextBufferSize = 1024;
constexpr int32_t TelemetryStatusEmpty = 1;
constexpr int32_t TelemetryStatusFull = 2;
constexpr int32_t TelemetryStatusHalted = 4;
// One formatted event: 8 + 1 + 1 + 1 + 4 + 1 + 4 + 1 + 15 characters, and the ',' after it.
constexpr int32_t TelemetryFormattedEvent = 37;
}

// Head of a single allocation, with the ring's records directly behind it. While the empty bit is
// clear, readIndex is the oldest event and writeIndex the newest, both inclusive, so equal indexes
// mean one event.
struct TelemetryBuffer
{
    PacketChannel* channel = nullptr;
    void* group = nullptr;
    char auth[128] = {};
    uint32_t address = 0;
    uint16_t port = 0;
    bool channelCreated = false;
    char country[3] = {};
    char disabledList[1024] = {};
    bool countryDisabled = false;
    bool blocked = false;
    uint32_t baseTick = 0;
    uint32_t lastUpload = 0;
    char scratch[TelemetryTextBufferSize] = {};
    char upload[TelemetryTextBufferSize] = {};
    char logCharacter = 0;
    bool authAllowed = false;
    bool overwrite = false;
    // Plain transport only ever to a loopback server, and only when the owner asks for it.
    bool plainOnLoopback = false;
    int32_t capacity = 0;
    int32_t writeIndex = 0;
    int32_t readIndex = 0;
    int32_t status = TelemetryStatusEmpty | TelemetryStatusHalted;
    // In events, not percent. TelemetryCreate and the 'thrs' setting keep it at 1 or more, since 0
    // would count as reached even by an empty ring.
    int32_t threshold = 0;
    uint32_t interval = TelemetryDefaultInterval;
    bool pending = false;
    TelemetryEventRecord* ring = nullptr;
};

namespace
{
// Checks all four bytes because TelemetryPutCode later writes them raw into the batch text, where
// a comma or slash would break the fields.
bool TelemetryCodeValid(uint32_t code)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const char c = static_cast<char>((code >> shift) & 0xFF);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// '/' may pass although it separates fields, since the text is the last field of an event; ',' may
// not, since it separates events.
bool TelemetryTextCharacterSafe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.' || c == '/' || c == '=' || c == '_' || c == '~';
}

bool TelemetryIsBreak(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// Works out the flag afresh from country and list, so TelemetryConfigure and the 'cdbl' setting
// both call it and may come in either order. Without a country nothing is disabled.
void TelemetryCheckCountry(TelemetryBuffer* buffer)
{
    buffer->countryDisabled = false;
    if (!buffer->country[0])
        return;
    const char* list = buffer->disabledList;
    const int32_t length = static_cast<int32_t>(std::strlen(list));
    // Entries sit at fixed steps of three: two letters and one separator. "US,DE" gives "US" at 0
    // and "DE" at 3; a two-character separator would shift the later entries out of step.
    for (int32_t at = 0; at < length; at += 3)
    {
        char entry[3] = {};
        for (int32_t i = 0; i < 2 && at + i < length && !TelemetryIsBreak(list[at + i]); ++i)
            entry[i] = list[at + i];
        if (KitCompareNoCaseN(entry, buffer->country, 2) == 0)
        {
            buffer->countryDisabled = true;
            return;
        }
    }
}

int32_t TelemetryCount(const TelemetryBuffer* buffer)
{
    if (buffer->status & TelemetryStatusEmpty)
        return 0;
    if (buffer->status & TelemetryStatusFull)
        return buffer->capacity;
    // A write index below the read index has wrapped, so one capacity is added first. With
    // capacity 64, read 62 and write 1 give 65 - 62 + 1 = 4 events.
    const int32_t write = buffer->writeIndex + (buffer->writeIndex < buffer->readIndex ? buffer->capacity : 0);
    return write - buffer->readIndex + 1;
}

bool TelemetryEnabled(const TelemetryBuffer* buffer)
{
    return !(buffer->status & TelemetryStatusHalted) && !buffer->blocked && !buffer->countryDisabled;
}

bool TelemetryTake(TelemetryBuffer* buffer, TelemetryEventRecord& out)
{
    if (buffer->status & TelemetryStatusEmpty)
        return false;
    buffer->status &= ~TelemetryStatusFull;
    out = buffer->ring[buffer->readIndex];
    // Taking the last event leaves both indexes in place and only sets the empty bit;
    // TelemetryEvent restarts both at 0 on the next event.
    if (buffer->readIndex == buffer->writeIndex)
        buffer->status |= TelemetryStatusEmpty;
    else
        buffer->readIndex = (buffer->readIndex + 1) % buffer->capacity;
    return true;
}

// A dotted IPv4 address ending at the comma: four decimal parts of 0 to 255.
bool TelemetryDottedAddress(const char* text, const char* end)
{
    int32_t parts = 0;
    const char* p = text;
    while (p < end)
    {
        int32_t digits = 0;
        int32_t value = 0;
        // A fourth digit is read so that it can be refused below; the cap also keeps value from
        // overflowing on a long run of digits.
        while (p < end && *p >= '0' && *p <= '9' && digits < 4)
        {
            value = value * 10 + (*p - '0');
            ++digits;
            ++p;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        ++parts;
        if (p == end)
            break;
        if (*p != '.' || parts == 4)
            return false;
        ++p;
    }
    return parts == 4 && end[-1] != '.';
}

bool TelemetryPortValid(const char* text, const char* end)
{
    if (text == end || end - text > 5)
        return false;
    int32_t value = 0;
    for (const char* p = text; p < end; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
    }
    return value >= 1 && value <= 65535;
}

// The characters the tag-field string form writes as "%" and two digits.
bool TelemetryTagEscaped(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || c == '"' || c == '%' || c == '=' || u == 127;
}

char* TelemetryPutHex8(char* out, uint32_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = digits[(value >> shift) & 0xF];
    return out;
}

char* TelemetryPutCode(char* out, uint32_t code)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        *out++ = static_cast<char>((code >> shift) & 0xFF);
    return out;
}

// Moves as many of the oldest events as fit into one packet and sends it, starting a connect first
// when the channel is not connected. Without authentication text it does nothing unless the 'auth'
// setting allows that. The callers check TelemetryEnabled; this function does not.
void TelemetryUploadBatch(TelemetryBuffer* buffer)
{
    if (!buffer->auth[0] && !buffer->authAllowed)
        return;
    const uint32_t now = KitTick();
    if (buffer->status & TelemetryStatusEmpty)
    {
        buffer->lastUpload = now;
        return;
    }
    if (!buffer->address || !buffer->port || !buffer->channel)
        return;
    const bool authenticate = PacketChannelQuery(buffer->channel, KitCode("stat"), nullptr, 0) != PacketStateConnected;
    // The tag-field form escapes '=' (a safe text character) in three characters, so 21 events
    // do not always fit: the batch takes only the events whose written form still fits beside
    // "STR=", its quotes and line end, and the authentication tag.
    int32_t room = static_cast<int32_t>(sizeof buffer->upload) - 1 - 7;
    if (authenticate)
    {
        buffer->scratch[0] = 0;
        room -= TagSetString(buffer->scratch, sizeof buffer->scratch, "AUTH", buffer->auth);
    }
    const uint32_t baseSeconds = buffer->baseTick / 1000;
    TelemetryEventRecord batch[TelemetryBatchEvents];
    int32_t count = 0;
    while (count < TelemetryBatchEvents && TelemetryPeek(buffer, 0, batch[count]))
    {
        char line[TelemetryFormattedEvent + 1];
        const int32_t length = TelemetryFormatBatch(&batch[count], 1, baseSeconds, buffer->logCharacter, line, sizeof line);
        // The extra one stands for the ',' between events, and each escaped character grows from
        // one to three. An event of 36 characters with fifteen '=' in its text costs 36 + 1 + 30 =
        // 67.
        int32_t cost = length + 1;
        for (int32_t i = 0; i < length; ++i)
            if (TelemetryTagEscaped(line[i]))
                cost += 2;
        // The first event is taken whatever its cost, so a batch is never empty. A later one that
        // does not fit stays in the ring as the oldest and opens the next batch.
        if (cost > room && count > 0)
            break;
        room -= cost;
        TelemetryTake(buffer, batch[count]);
        ++count;
    }
    TelemetryFormatBatch(batch, count, baseSeconds, buffer->logCharacter, buffer->scratch, sizeof buffer->scratch);
    buffer->upload[0] = 0;
    TagSetString(buffer->upload, sizeof buffer->upload, "STR", buffer->scratch);
    if (authenticate)
    {
        TagSetString(buffer->upload, sizeof buffer->upload, "AUTH", buffer->auth);
        const bool loopback = (buffer->address >> 24) == 127;
        // The mode is set before each connect, so a changed 'secu' setting or server address takes
        // effect at the next one.
        PacketChannelSecure(buffer->channel, buffer->plainOnLoopback && loopback ? 0 : 1);
        // The certificate must carry the server's address: the token names no host.
        char host[64];
        KitCopy(host, SockHostText(buffer->address), sizeof host);
        PacketChannelConnect(buffer->channel, host, buffer->address, buffer->port);
    }
    PacketChannelSend(buffer->channel, TelemetryUploadKind, 0, buffer->upload, -1);
    buffer->lastUpload = now;
}
}

// Writes whole events only and stops before one that might not fit; TelemetryUploadBatch also
// calls it with single events to measure them. Five seconds past the base, no log character,
// module HOME, group MENU and text x give "00000005/-/HOME/MENU/x". Null records or a count of 0
// give an empty string.
int32_t TelemetryFormatBatch(const TelemetryEventRecord* records, int32_t count, uint32_t baseSeconds, char logCharacter,
                             char* out, int32_t size)
{
    if (!out || size < 1)
        return 0;
    int32_t length = 0;
    for (int32_t i = 0; records && i < count; ++i)
    {
        // The test assumes the longest event, whatever this one's length, and leaves a byte for
        // the terminator, so even one event needs a size of 38.
        if (length + TelemetryFormattedEvent >= size)
            break;
        const TelemetryEventRecord& record = records[i];
        char* p = out + length;
        p = TelemetryPutHex8(p, record.seconds - baseSeconds);
        *p++ = '/';
        *p++ = logCharacter ? logCharacter : '-';
        *p++ = '/';
        p = TelemetryPutCode(p, record.module);
        *p++ = '/';
        p = TelemetryPutCode(p, record.group);
        *p++ = '/';
        if (record.text[0])
            for (const char* t = record.text; *t && t < record.text + TelemetryTextLength; ++t)
                *p++ = *t;
        else
            *p++ = '-';
        *p++ = ',';
        length = static_cast<int32_t>(p - out);
    }
    if (length > 0)
        --length;
    out[length] = 0;
    return length;
}

// Copies the event out, so the result stays valid after TelemetryTake or an overwrite. The count
// check also covers the empty ring, where the indexes say nothing.
bool TelemetryPeek(const TelemetryBuffer* buffer, int32_t index, TelemetryEventRecord& out)
{
    if (!buffer || index < 0 || index >= TelemetryCount(buffer))
        return false;
    out = buffer->ring[(buffer->readIndex + index) % buffer->capacity];
    return true;
}

TelemetryBuffer* TelemetryCreate(int32_t capacity, int32_t overwrite)
{
    if (capacity <= 0)
        capacity = TelemetryDefaultCapacity;
    // The cap keeps the int32_t products on capacity in range: 1048576 * 100 for the threshold and
    // 1048576 * 28 for 'ssiz' both fit.
    if (capacity > (1 << 20))
        return nullptr;
    const size_t size = sizeof(TelemetryBuffer) + static_cast<size_t>(capacity) * sizeof(TelemetryEventRecord);
    void* memory = KitAlloc(TelemetryMemoryTag, size);
    if (!memory)
        return nullptr;
    TelemetryBuffer* buffer = new (memory) TelemetryBuffer;
    buffer->group = KitMemGroupCurrent();
    buffer->overwrite = overwrite != 0;
    buffer->capacity = capacity;
    buffer->threshold = capacity * 75 / 100;
    if (buffer->threshold < 1)
        buffer->threshold = 1;
    // The ring shares the struct's block, so the one KitFree in TelemetryDestroy releases both.
    buffer->ring = new (buffer + 1) TelemetryEventRecord[static_cast<size_t>(capacity)];
    return buffer;
}

int32_t TelemetryConfigure(TelemetryBuffer* buffer, const char* token)
{
    if (!buffer || !token)
        return TelemetryTokenMissing;
    const char* comma = std::strchr(token, ',');
    if (!comma || !TelemetryDottedAddress(token, comma))
        return TelemetryTokenMissing;
    buffer->address = TagGetAddress(token, 0);
    const char* portText = comma + 1;
    comma = std::strchr(portText, ',');
    if (!comma || !TelemetryPortValid(portText, comma))
        return TelemetryTokenMissing;
    buffer->port = static_cast<uint16_t>(TagGetNumber(portText, 0));
    const char* locale = comma + 1;
    comma = std::strchr(locale, ',');
    if (!comma)
        return TelemetryTokenMissing;
    buffer->country[0] = buffer->country[1] = buffer->country[2] = 0;
    // In "en_US" offsets 3 and 4 hold "US". A locale that ends earlier, such as "en", leaves the
    // country empty, and then the disabled list has no effect.
    for (int32_t i = 0; i < 2 && locale + 3 + i < comma; ++i)
        buffer->country[i] = locale[3 + i];
    KitCopy(buffer->auth, comma + 1, sizeof buffer->auth);
    TelemetryCheckCountry(buffer);
    buffer->baseTick = KitTick();
    return 0;
}

int32_t TelemetryConnect(TelemetryBuffer* buffer)
{
    if (!buffer)
        return 0;
    if (!buffer->channel)
    {
        KitMemGroupPush(buffer->group);
        buffer->channel = PacketChannelCreate(TelemetryChannelSize);
        KitMemGroupPop();
    }
    if (!buffer->channel)
        return 0;
    buffer->channelCreated = true;
    return 1;
}

void TelemetryDisconnect(TelemetryBuffer* buffer)
{
    if (!buffer)
        return;
    // With lastUpload at 0 the elapsed time becomes the whole tick count, so the pump sees the
    // interval as over once the tick exceeds it, and sends even below the threshold.
    buffer->lastUpload = 0;
    TelemetryPump(buffer);
    buffer->channelCreated = false;
    if (buffer->channel)
    {
        PacketChannelDisconnect(buffer->channel);
        PacketChannelDestroy(buffer->channel);
        buffer->channel = nullptr;
    }
}

void TelemetryDestroy(TelemetryBuffer* buffer)
{
    if (!buffer)
        return;
    if (buffer->channel)
        TelemetryDisconnect(buffer);
    buffer->~TelemetryBuffer();
    KitFree(TelemetryMemoryTag, buffer);
}

// Stores the event and returns; nothing is sent until a pump. Events are accepted while halted or
// blocked too, since only uploads look at those flags.
int32_t TelemetryEvent(TelemetryBuffer* buffer, uint32_t module, uint32_t group, const char* text)
{
    if (!buffer || !TelemetryCodeValid(module) || !TelemetryCodeValid(group))
        return -1;
    if (buffer->status & TelemetryStatusFull)
    {
        if (!buffer->overwrite)
            return TelemetryRingFull;
        // Dropping the oldest makes room for exactly one event; the full bit can stay set because
        // the new event fills the ring again.
        buffer->readIndex = (buffer->readIndex + 1) % buffer->capacity;
    }
    if (buffer->status & TelemetryStatusEmpty)
    {
        buffer->writeIndex = buffer->readIndex = 0;
        buffer->status &= ~TelemetryStatusEmpty;
    }
    else
        buffer->writeIndex = (buffer->writeIndex + 1) % buffer->capacity;
    TelemetryEventRecord& record = buffer->ring[buffer->writeIndex];
    record.module = module;
    record.group = group;
    record.seconds = KitTick() / 1000;
    int32_t i = 0;
    for (; text && i < TelemetryTextLength && text[i]; ++i)
        record.text[i] = TelemetryTextCharacterSafe(text[i]) ? text[i] : '_';
    // Clears the rest of a reused slot. As i is at most 15, at least the last of the 16 bytes
    // becomes zero and ends the text.
    std::memset(record.text + i, 0, sizeof record.text - static_cast<size_t>(i));
    buffer->pending = true;
    if ((buffer->writeIndex + 1) % buffer->capacity == buffer->readIndex)
        buffer->status |= TelemetryStatusFull;
    return 0;
}

void TelemetryPump(TelemetryBuffer* buffer)
{
    if (!buffer)
        return;
    if (buffer->channelCreated && buffer->channel)
    {
        PacketChannelPump(buffer->channel);
        uint32_t kind = 0;
        while (PacketChannelPeek(buffer->channel, &kind, nullptr, nullptr) >= 0)
        {
            // The packet is taken without a buffer, since the peek already gave the only thing
            // needed, its kind.
            PacketChannelRecv(buffer->channel, nullptr, nullptr, nullptr, 0);
            // Only an acknowledgment lets the next batch go; the server's other packets (its
            // '&beg' identification) need nothing from here.
            if (kind == TelemetryUploadKind && TelemetryEnabled(buffer) && TelemetryCount(buffer) > 0)
                TelemetryUploadBatch(buffer);
        }
    }
    // Pending ends only when the ring is empty and the channel holds no unsent output. This runs
    // before the upload below, so a batch sent there keeps the flag set until a later pump.
    if (buffer->pending && (buffer->status & TelemetryStatusEmpty) &&
        (!buffer->channel || PacketChannelQuery(buffer->channel, KitCode("obuf"), nullptr, 0) == 0))
        buffer->pending = false;
    // The unsigned subtraction stays right when the tick counter wraps: 5 - 0xFFFFFFFB is 10.
    if (TelemetryEnabled(buffer) &&
        (TelemetryCount(buffer) >= buffer->threshold || KitTick() - buffer->lastUpload > buffer->interval))
        TelemetryUploadBatch(buffer);
}

int32_t TelemetrySetting(TelemetryBuffer* buffer, uint32_t selector, int32_t value, const char* text)
{
    if (!buffer)
        return 0;
    switch (selector)
    {
    case KitCode("auth"):
        buffer->authAllowed = value != 0;
        break;
    case KitCode("cdbl"):
        KitCopy(buffer->disabledList, text ? text : "", sizeof buffer->disabledList);
        TelemetryCheckCountry(buffer);
        break;
    case KitCode("halt"):
        if (value)
            buffer->status |= TelemetryStatusHalted;
        else
            buffer->status &= ~TelemetryStatusHalted;
        break;
    case KitCode("logc"):
    {
        // 0 means no log character, which TelemetryFormatBatch writes as '-'.
        const bool accepted = value == 0 || value == '+' || value == '-' || value == '=' || value == '~' ||
                              (value >= '0' && value <= '9') || (value >= 'a' && value <= 'z') ||
                              (value >= 'A' && value <= 'Z');
        if (!accepted)
            return -1;
        buffer->logCharacter = static_cast<char>(value);
        break;
    }
    case KitCode("thrs"):
        if (value >= 0 && value <= 100)
        {
            // Rounds down, so 10 percent of 64 is 6. Values outside 0 to 100 leave the threshold
            // as it was.
            buffer->threshold = buffer->capacity * value / 100;
            if (buffer->threshold == 0)
                buffer->threshold = 1;
        }
        break;
    case KitCode("time"):
        if (value >= 0)
            buffer->interval = static_cast<uint32_t>(value);
        break;
    case KitCode("unbl"):
        buffer->blocked = value <= 0;
        break;
    case KitCode("secu"):
        buffer->plainOnLoopback = value == 0;
        break;
    default:
        break;
    }
    return 0;
}

int32_t TelemetryQuery(TelemetryBuffer* buffer, uint32_t selector, void* out, int32_t size)
{
    if (!buffer)
        return -1;
    switch (selector)
    {
    case KitCode("ctry"):
        return buffer->countryDisabled ? 0 : 1;
    case KitCode("evth"):
        return buffer->readIndex;
    case KitCode("evtt"):
        return buffer->writeIndex;
    // The status selectors answer the raw bit, so a set flag reads 2 for 'full', 1 for 'mpty' and
    // 4 for 'halt'.
    case KitCode("full"):
        return buffer->status & TelemetryStatusFull;
    case KitCode("mpty"):
        return buffer->status & TelemetryStatusEmpty;
    case KitCode("halt"):
        return buffer->status & TelemetryStatusHalted;
    case KitCode("locl"):
        if (!buffer->country[0] || !out || size < 1)
            return -1;
        KitCopy(static_cast<char*>(out), buffer->country, size);
        return 0;
    case KitCode("maxe"):
        return buffer->capacity;
    case KitCode("nabl"):
        return TelemetryEnabled(buffer) ? 1 : 0;
    case KitCode("nume"):
        return TelemetryCount(buffer);
    case KitCode("ssiz"):
        return buffer->capacity * TelemetryEventSize + 12;
    case KitCode("time"):
        return static_cast<int32_t>(buffer->interval);
    case KitCode("nflt"):
        return 0;
    case KitCode("mflt"):
        return 32;
    case KitCode("thrs"):
        return buffer->threshold;
    case KitCode("pend"):
        return buffer->pending ? 1 : 0;
    default:
        return -1;
    }
}
