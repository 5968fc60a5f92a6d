/*
 * Keeps the text body of a record, one line per name and value, either in a buffer the caller owns
 * or in a chain of chunks the record allocates itself. The setters for single values go through
 * WriteLine, which replaces the old line and starts a new chunk when the last one has no room. The
 * getters go through Find, which scans the text and changes to an index once the body has been
 * searched often without a change, so whatever edits the body must drop that index first.
 * TxnMapView reads the names that share a prefix and suffix as a map.
 */
#include "online/sdk/framework/Txn.h"

#include "online/sdk/framework/FieldStream.h"
#include "online/sdk/framework/TitleParameters.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"
#include "online/sdk/kit/KitTag.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
constexpr int32_t TxnDefaultFragment = 8096;
constexpr int64_t TxnDefaultLargest = int64_t(16) << 20;

int64_t TxnLargest()
{
    return Vosk::TxnLargestSize();
}

int64_t TxnBase64Length(int64_t count)
{
    // Rounds up to whole groups of three: 1 or 3 bytes give 4 characters, 4 bytes give 8, and none
    // give 0. The terminating zero is not counted.
    return (count + 2) / 3 * 4;
}

// The transaction layer's own escaping of its base64 values: the padding '=' among them.
// Requests carry passwords and encrypted login information: no body outlives its record in
// freed or reused memory.
void TxnWipe(Vosk::TxnChunk* chunk)
{
    // The wipe covers used bytes, so it must run before used is reset or the chunk is freed.
    if (chunk && chunk->used > 0)
        OPENSSL_cleanse(chunk->Text(), static_cast<size_t>(chunk->used));
}

bool TxnEscapeByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F || c == '=' || c == '"' || c == ':' || c == '%' || c == '^';
}

// A block of the framework's memory released at the end of the scope.
struct TxnScratch
{
    // Leaves bytes null for a size of 0 or less, for INT32_MAX or more, and when the allocator
    // fails. Callers have to test bytes before they use the block.
    explicit TxnScratch(int64_t size)
        : bytes(size > 0 && size < INT32_MAX ? static_cast<char*>(Vosk::Alloc(static_cast<size_t>(size), "Vosk::Txn"))
                                             : nullptr)
    {
        if (!bytes)
            Vosk::Printf("--- out of memory\n");
    }
    ~TxnScratch() { Vosk::Free(bytes); }
    // A copy would free the same block twice.
    TxnScratch(const TxnScratch&) = delete;
    TxnScratch& operator=(const TxnScratch&) = delete;
    char* bytes;
};

// The first 63 characters of a value as written; false without a value.
bool TxnDigits(const char* value, char (&digits)[64])
{
    if (!value)
        return false;
    TagGetRaw(value, digits, sizeof digits, "");
    return true;
}

// Sets a value already in its written form (no further escaping).
int32_t TxnSetRaw(char* text, int32_t size, const char* name, const char* value, int32_t valueLength, bool replace)
{
    // Relies on TagPrepare to refuse when value, separator and zero do not fit, as nothing below
    // checks the size. With 10 bytes prepared and a value of 4, the separator lands at 14 and the
    // zero at 15; the result is 15, the new text length without the zero.
    const int32_t length = TagPrepare(text, size, name, valueLength, replace);
    if (length < 0)
        return -1;
    std::memcpy(text + length, value, static_cast<size_t>(valueLength));
    text[length + valueLength] = TagSeparator;
    text[length + valueLength + 1] = 0;
    return length + valueLength + 1;
}
}

namespace Vosk
{
int64_t TxnLargestSize()
{
    const TitleParameters* parameters = TitleParameters::Get();
    const int64_t largest = parameters ? parameters->framework.maxChunkedSize : TxnDefaultLargest;
    // The upper bound of half the int32_t range lets NewChunk add a fragment size to this limit
    // and still store the capacity in 32 bits.
    return largest > 0 && largest < INT32_MAX / 2 ? largest : TxnDefaultLargest;
}

// A growable record starts without a chunk; the first setter or SetBody allocates one.
Txn::Txn() : m_owned(true)
{
}

// The buffer stays the caller's and must outlive its use here. Without a buffer or with a size of
// 0 or less m_text is null, and the setters then fail with TxnErrorNoRoom.
Txn::Txn(char* buffer, int32_t size) : m_text(buffer), m_capacity(buffer && size > 0 ? size : 0)
{
    if (m_capacity > 0)
        m_text[0] = 0;
    else
        m_text = nullptr;
}

// Takes over the text already in the buffer, which must end in a zero because the length is
// measured with strlen.
Txn::Txn(char* buffer, int32_t size, KeepText) : m_text(buffer), m_capacity(buffer && size > 0 ? size : 0)
{
    if (m_capacity == 0)
        m_text = nullptr;
}

Txn::~Txn()
{
    Release();
}

// Frees the chunks of a growable record, each wiped first. A caller's buffer is only forgotten,
// neither wiped nor freed.
void Txn::Release()
{
    if (m_owned)
    {
        for (TxnChunk* chunk = m_first; chunk;)
        {
            TxnChunk* next = chunk->next;
            TxnWipe(chunk);
            Free(chunk);
            chunk = next;
        }
        m_first = m_last = nullptr;
        m_chunkCount = 0;
        m_capacity = 0;
    }
    m_text = nullptr;
    BodyEmptied();
}

// Must be called for each edit of the body, since the index was built from the old text.
// Restarting the count of finds also keeps alternating writes and reads from rebuilding the index
// each time.
void Txn::BodyChanged() const
{
    m_findsSinceChange = 0;
    if (m_indexed)
    {
        m_index.Clear();
        m_indexed = false;
    }
}

// Only an empty body can be known to hold nothing but setter lines, so this is where m_setterBody
// becomes true again and the written names start afresh.
void Txn::BodyEmptied()
{
    BodyChanged();
    m_setterBody = true;
    m_written.clear();
}

// False is a proof that the name is absent; true only means that a search is needed. Two names
// with the same hash, or a name removed since, therefore cost a needless search and never leave a
// duplicate line.
bool Txn::MayHold(const char* name) const
{
    return !m_setterBody || !TagIsPlainName(name) || m_written.count(TagNameHash(name)) != 0;
}

// Empties the record for reuse. A growable record keeps its first chunk, so the next write needs
// no allocation; a caller's buffer is zeroed over its text, which also makes it an empty string.
// Error and required stage are reset, while tag, word, tid and flags keep their values.
char* Txn::Clear()
{
    if (m_owned && m_first)
    {
        for (TxnChunk* chunk = m_first->next; chunk;)
        {
            TxnChunk* next = chunk->next;
            TxnWipe(chunk);
            Free(chunk);
            chunk = next;
        }
        TxnWipe(m_first);
        m_first->next = nullptr;
        m_first->used = 0;
        m_first->Text()[0] = 0;
        m_last = m_first;
        m_chunkCount = 1;
        m_capacity = m_first->capacity;
        m_text = m_first->Text();
    }
    else if (m_text)
        OPENSSL_cleanse(m_text, std::strlen(m_text));
    BodyEmptied();
    error = 0;
    requiredStage = TxnStageGreeted;
    return m_text;
}

int32_t Txn::FragmentSize() const
{
    const TitleParameters* parameters = TitleParameters::Get();
    const int32_t size = parameters ? parameters->framework.packetFragmentationSize : TxnDefaultFragment;
    // A configured size outside 64 bytes to 16 MiB is ignored in favour of 8096. The size is also
    // a divisor in WriteLine and SetBody, so it must not be 0.
    return size >= 64 && size <= (1 << 24) ? size : TxnDefaultFragment;
}

TxnChunk* Txn::NewChunk(int64_t capacity)
{
    // The limit holds for one chunk, not for the whole body. It also ends the loop in WriteLine
    // that keeps asking for larger chunks.
    if (capacity <= 0 || capacity > TxnLargest() + FragmentSize())
        return nullptr;
    void* memory = Alloc(sizeof(TxnChunk) + static_cast<size_t>(capacity), "Vosk::TxnChunk");
    if (!memory)
        return nullptr;
    // Header and text share one block, which is later released with Free and no destructor call,
    // so TxnChunk must not gain members that need destruction.
    TxnChunk* chunk = new (memory) TxnChunk;
    chunk->capacity = static_cast<int32_t>(capacity);
    chunk->Text()[0] = 0;
    return chunk;
}

// The record owns the chunk from here on. For a growable record m_text follows the last chunk, so
// it shows the whole body only while there is a single chunk.
void Txn::AppendChunk(TxnChunk* chunk)
{
    if (m_last)
        m_last->next = chunk;
    else
        m_first = chunk;
    m_last = chunk;
    ++m_chunkCount;
    m_capacity += chunk->capacity;
    m_text = chunk->Text();
}

// The common path of the setters for single values. The write callback gets a text, its capacity
// and whether to look for an old line, and returns the new text length or a negative value when
// there is no room. A line is written whole into one chunk, because Find searches each chunk by
// itself. The result is the length of the whole body, or TxnErrorNoRoom, which is also left in
// error.
template <class Write>
int32_t Txn::WriteLine(const char* name, int64_t lineLength, Write write)
{
    BodyChanged();
    if (!m_owned)
    {
        if (!m_text)
        {
            error = TxnErrorNoRoom;
            return TxnErrorNoRoom;
        }
        // The kit's setters drop the old line before they find there is no room: the text is
        // put back as it was.
        const int32_t before = static_cast<int32_t>(std::strlen(m_text));
        TxnScratch saved(int64_t(before) + 1);
        if (!saved.bytes)
        {
            error = TxnErrorNoRoom;
            return TxnErrorNoRoom;
        }
        std::memcpy(saved.bytes, m_text, static_cast<size_t>(before) + 1);
        const int32_t n = write(m_text, m_capacity, true);
        if (n < 0)
        {
            std::memcpy(m_text, saved.bytes, static_cast<size_t>(before) + 1);
            error = TxnErrorNoRoom;
            return TxnErrorNoRoom;
        }
        return n;
    }
    // A name the setters never wrote into this body is not in it: neither the chunks nor the last
    // chunk's text are searched for its old line.
    const bool replace = !name || MayHold(name);
    // The old line may sit in an earlier chunk, where the write into the last chunk would not find
    // it.
    if (name && replace)
        Remove(name);
    if (name)
    {
        if (TagIsPlainName(name))
            m_written.insert(TagNameHash(name));
        else
            m_setterBody = false; // a name with a blank or '=' makes words TagFind would find
    }
    if (m_last)
    {
        const int32_t n = write(m_last->Text(), m_last->capacity, replace);
        if (n >= 0)
        {
            m_last->used = n;
            return Length();
        }
    }
    const int64_t fragment = FragmentSize();
    // Whole fragments with room to spare: at 8096 a line of 100 bytes gets 8096, one of 8096 gets
    // 16192 and one of 20000 gets 24288.
    int64_t size = lineLength < fragment ? fragment : fragment * (lineLength / fragment + 1);
    for (;;)
    {
        TxnChunk* chunk = NewChunk(size);
        if (!chunk)
        {
            error = TxnErrorNoRoom;
            return TxnErrorNoRoom;
        }
        const int32_t n = write(chunk->Text(), chunk->capacity, false);
        if (n >= 0)
        {
            chunk->used = n;
            AppendChunk(chunk);
            return Length();
        }
        // The chunk was never linked, so it is freed here before the next try with one more
        // fragment.
        Free(chunk);
        size += fragment;
    }
}

int32_t Txn::SetNumber(const char* name, int32_t value)
{
    // Besides the name: '=', up to 11 characters for -2147483648, the separator and the zero make
    // 14.
    const int64_t line = name ? int64_t(std::strlen(name)) + 14 : 14;
    return WriteLine(name, line,
                     [&](char* text, int32_t size, bool replace) { return TagSetNumber(text, size, name, value, replace); });
}

int32_t Txn::SetString(const char* name, const char* text)
{
    if (m_owned && !name)
    {
        error = TxnErrorNoName;
        return -TxnErrorNoName;
    }
    const char* value = text ? text : "";
    // The escaped form is at most three bytes a byte, and two quotes.
    const int64_t line = (name ? int64_t(std::strlen(name)) : 0) + 3 * int64_t(std::strlen(value)) + 5;
    return WriteLine(name, line,
                     [&](char* t, int32_t size, bool replace) { return TagSetString(t, size, name, value, replace); });
}

int32_t Txn::SetHex(const char* name, const void* bytes, int32_t count)
{
    // Checked before the length is doubled below, and a null pointer is accepted only together
    // with a count of 0.
    if (count < 0 || (count > 0 && !bytes) || count > TxnLargest())
    {
        error = TxnErrorNoRoom;
        return TxnErrorNoRoom;
    }
    const int64_t line = (name ? int64_t(std::strlen(name)) : 0) + 2 * int64_t(count) + 4;
    return WriteLine(name, line, [&](char* t, int32_t size, bool replace) {
        return TagSetBinary(t, size, name, bytes, count, replace);
    });
}

int32_t Txn::SetBase64(const char* name, const void* bytes, int32_t count)
{
    if (count < 0 || (count > 0 && !bytes) || TxnBase64Length(count) > TxnLargest())
    {
        error = TxnErrorNoRoom;
        return TxnErrorNoRoom;
    }
    const int64_t encodedLength = TxnBase64Length(count);
    TxnScratch encoded(encodedLength + 1);
    // Only the padding can need escaping: two '=' at most, three characters each.
    TxnScratch escaped(encodedLength + 5);
    if (!encoded.bytes || !escaped.bytes)
    {
        error = TxnErrorNoRoom;
        return TxnErrorNoRoom;
    }
    KitBase64Encode(count, bytes, encoded.bytes);
    int32_t length = 0;
    for (int64_t i = 0; i < encodedLength; ++i)
    {
        const auto c = static_cast<unsigned char>(encoded.bytes[i]);
        // A single byte 'A' encodes to QQ== and is stored as QQ%3d%3d: 8 characters, which with
        // the zero fill the 4 + 5 bytes of the escaped block.
        if (TxnEscapeByte(c))
        {
            escaped.bytes[length++] = '%';
            escaped.bytes[length++] = "0123456789abcdef"[c >> 4];
            escaped.bytes[length++] = "0123456789abcdef"[c & 15];
        }
        else
            escaped.bytes[length++] = static_cast<char>(c);
    }
    // The 3 are '=', the separator and the zero.
    const int64_t line = (name ? int64_t(std::strlen(name)) : 0) + length + 3;
    return WriteLine(name, line, [&](char* t, int32_t size, bool replace) {
        return TxnSetRaw(t, size, name, escaped.bytes, length, replace);
    });
}

// Returns the place of the value, or null when the name is absent. Treat the pointer as void after
// the next change of the body. The chunks are scanned in order, so the first line with the name
// wins.
const char* Txn::Find(const char* name) const
{
    // Building the index reads the whole body, so it waits until kIndexAfterFinds searches have
    // come without a change between them.
    if (!m_indexed && ++m_findsSinceChange >= kIndexAfterFinds)
    {
        if (!m_owned)
            m_index.Add(m_text);
        for (const TxnChunk* chunk = m_owned ? m_first : nullptr; chunk; chunk = chunk->next)
            m_index.Add(chunk->Text());
        m_indexed = true;
    }
    if (m_indexed)
        return m_index.Find(name);
    if (!m_owned)
        return m_text ? TagFind(m_text, name) : nullptr;
    for (const TxnChunk* chunk = m_first; chunk; chunk = chunk->next)
        if (const char* value = TagFind(chunk->Text(), name))
            return value;
    return nullptr;
}

bool Txn::GetString(const char* name, char* out, int32_t size) const
{
    const char* value = Find(name);
    if (!value || !out || size < 1)
    {
        // The caller gets an empty string rather than stale text when the name is missing.
        if (out && size > 0)
            out[0] = 0;
        return false;
    }
    return TagGetString(value, out, size, "") >= 0;
}

int32_t Txn::GetNumber(const char* name, int32_t defaultValue) const
{
    return TagGetNumber(Find(name), defaultValue);
}

int32_t Txn::GetListCount(const char* list) const
{
    if (!list)
        return 0;
    char key[72];
    std::snprintf(key, sizeof key, "%s.[]", list);
    const int32_t count = GetNumber(key, 0);
    if (count <= 0)
        return 0;
    // Each entry is a line of at least "<list>.N=" and its line end.
    const int64_t shortest = static_cast<int64_t>(std::strlen(list)) + 4;
    // The count comes from the body itself, so it is capped by what the body has room for before a
    // caller loops over it. For a list named abc the shortest line has 7 bytes; a body of 70 bytes
    // that claims 1000 entries yields 10.
    const int64_t fits = Length() / shortest;
    return count < fits ? count : static_cast<int32_t>(fits);
}

// The default applies only when the name is absent: a value that does not start with a number
// reads as 0, and one out of range is clamped to the int64_t limits by strtoll.
int64_t Txn::GetInt64(const char* name, int64_t defaultValue) const
{
    char digits[64];
    return TxnDigits(Find(name), digits) ? std::strtoll(digits, nullptr, 10) : defaultValue;
}

double Txn::GetFloat(const char* name, double defaultValue) const
{
    char digits[64];
    return TxnDigits(Find(name), digits) ? std::strtod(digits, nullptr) : defaultValue;
}

// Succeeds only when the value decodes to exactly count bytes; on failure the caller's bytes stay
// untouched.
bool Txn::GetBase64(const char* name, void* bytes, int32_t count) const
{
    const char* value = Find(name);
    if (!value || !bytes || count < 0 || TxnBase64Length(count) > TxnLargest())
        return false;
    const int64_t encodedLength = TxnBase64Length(count);
    TxnScratch text(encodedLength + 2);
    if (!text.bytes)
        return false;
    // One more character than the encoding holds tells a longer value apart.
    const int32_t length = TagGetString(value, text.bytes, static_cast<int32_t>(encodedLength + 2), "");
    if (length != encodedLength)
        return false;
    // The encoded length alone cannot tell 4, 5 and 6 bytes apart, as each takes 8 characters.
    // Taking the padding off 6 does: two '=' leave 4, one leaves 5.
    int64_t decodedLength = encodedLength / 4 * 3;
    for (int32_t i = length - 1; i >= 0 && i >= length - 2 && text.bytes[i] == '='; --i)
        --decodedLength;
    if (decodedLength != count)
        return false;
    // Sized for whole groups of three, which can be up to two bytes more than the caller's count.
    TxnScratch decoded(encodedLength / 4 * 3 + 1);
    if (!decoded.bytes || KitBase64Decode(length, text.bytes, decoded.bytes) != 1)
        return false;
    std::memcpy(bytes, decoded.bytes, static_cast<size_t>(count));
    return true;
}

// Works on growable records only and deletes from the first chunk that has the name. The hash
// stays in m_written, which costs at most one needless search later.
bool Txn::Remove(const char* name)
{
    if (!m_owned || !name)
        return false;
    BodyChanged();
    for (TxnChunk* chunk = m_first; chunk; chunk = chunk->next)
        if (TagDelete(chunk->Text(), name) == 0)
        {
            // TagDelete shortened the text in place, so used is measured again; Length, CopyOut
            // and the next append depend on it.
            chunk->used = static_cast<int32_t>(std::strlen(chunk->Text()));
            return true;
        }
    return false;
}

int32_t Txn::SetBody(const void* bytes, int32_t length)
{
    // Received lines are not the setters': every setter looks for an old line again.
    BodyChanged();
    m_setterBody = false;
    if (length < 0 || (length > 0 && !bytes))
    {
        error = TxnErrorNoRoom;
        return TxnErrorNoRoom;
    }
    if (!m_owned)
    {
        const int32_t current = Length();
        // The extra 1 is the terminating zero. The sum is taken in 64 bits so that a large length
        // cannot overflow it.
        if (!m_text || int64_t(current) + length + 1 > m_capacity)
        {
            error = TxnErrorNoRoom;
            return TxnErrorNoRoom;
        }
        std::memcpy(m_text + current, bytes, static_cast<size_t>(length));
        m_text[current + length] = 0;
        return 0;
    }
    // A piece is never split between chunks, and one byte must stay free for the zero. With 8096
    // bytes of capacity and 8000 used, 95 more fit and 96 open a new chunk.
    if (!m_last || m_last->capacity - m_last->used <= length)
    {
        const int64_t fragment = FragmentSize();
        TxnChunk* chunk = NewChunk(fragment * (int64_t(length) / fragment + 1));
        if (!chunk)
        {
            error = TxnErrorNoRoom;
            return TxnErrorNoRoom;
        }
        AppendChunk(chunk);
    }
    // Appended after what the last chunk holds, as a caller-buffer record appends after its text.
    std::memcpy(m_last->Text() + m_last->used, bytes, static_cast<size_t>(length));
    m_last->used += length;
    m_last->Text()[m_last->used] = 0;
    return 0;
}

int32_t Txn::Length() const
{
    if (!m_owned)
        return m_text ? static_cast<int32_t>(std::strlen(m_text)) : 0;
    int64_t length = 0;
    for (const TxnChunk* chunk = m_first; chunk; chunk = chunk->next)
        length += chunk->used;
    return static_cast<int32_t>(length);
}

// Writes no terminating zero, so a buffer of exactly Length() bytes is enough. Returns null when
// it is smaller.
char* Txn::CopyOut(char* buffer, int32_t size) const
{
    const int32_t length = Length();
    if (!buffer || size < length)
        return nullptr;
    if (!m_owned)
    {
        std::memcpy(buffer, m_text, static_cast<size_t>(length));
        return buffer;
    }
    int32_t at = 0;
    for (const TxnChunk* chunk = m_first; chunk; chunk = chunk->next)
    {
        std::memcpy(buffer + at, chunk->Text(), static_cast<size_t>(chunk->used));
        at += chunk->used;
    }
    return buffer;
}

void Txn::CopyHeader(const Txn& other)
{
    attached = other.attached;
    tag = other.tag;
    word = other.word;
    error = other.error;
    tid = other.tid;
    requiredStage = other.requiredStage;
    flags = other.flags;
}

char* Txn::EncodeBase64(char* out, int32_t size) const
{
    // Only chunked bodies are encoded; a record on a caller's buffer, or a growable one without a
    // chunk, gives null.
    if (!m_first || !out)
        return nullptr;
    const int64_t need = TxnBase64Length(Length()) + 1;
    if (size < need)
        return nullptr;
    // Up to two bytes of one chunk wait for the next, so that the groups run on across the
    // borders and the text equals the encoding of the contiguous body.
    uint8_t carry[3];
    int32_t carried = 0;
    int64_t at = 0;
    for (const TxnChunk* chunk = m_first; chunk; chunk = chunk->next)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk->Text());
        int32_t i = 0;
        // Completes a group begun in an earlier chunk. With chunks of 4 and 5 bytes the first
        // encodes 3 and carries 1; the second gives 2 to that group and encodes its other 3. That
        // makes 12 characters without padding, as for 9 bytes in one piece.
        while (carried > 0 && carried < 3 && i < chunk->used)
            carry[carried++] = bytes[i++];
        if (carried == 3)
        {
            KitBase64Encode(3, carry, out + at);
            at += 4;
            carried = 0;
        }
        // Only whole groups are encoded here, because padding may appear nowhere but at the end of
        // the text.
        const int32_t whole = (chunk->used - i) / 3 * 3;
        KitBase64Encode(whole, bytes + i, out + at);
        at += TxnBase64Length(whole);
        i += whole;
        while (i < chunk->used)
            carry[carried++] = bytes[i++];
    }
    KitBase64Encode(carried, carry, out + at);
    at += TxnBase64Length(carried);
    out[at] = 0;
    return out;
}

// Writes just the attached address and port, not the body. Deserialize must read them in the same
// order and widths.
void Txn::Serialize(FieldBuffer& buffer) const
{
    FieldWriter writer(buffer);
    writer.PutLong(attached.address);
    writer.PutShort(attached.port);
}

void Txn::Deserialize(FieldBuffer& buffer)
{
    FieldReader reader(buffer);
    uint32_t address = 0;
    uint16_t port = 0;
    reader.GetLong(address);
    reader.GetShort(port);
    attached.address = address;
    attached.port = port;
}

// --- The map view ---

TxnMapView::TxnMapView(const Txn& txn, const char* prefix, const char* suffix) : m_txn(txn)
{
    KitCopy(m_prefix, prefix ? prefix : "", sizeof m_prefix);
    KitCopy(m_suffix, suffix ? suffix : "", sizeof m_suffix);
    char key[MaxKeyLength + 1];
    // The entries are counted once, here. The record must not change while the view is in use, or
    // m_count no longer matches what Next finds.
    for (int32_t cursor = 0; Next(cursor, key, sizeof key);)
        ++m_count;
}

// Start with a cursor of 0 and pass it back unchanged; false means there are no more entries. With
// the prefix p.{ and the suffix } the name p.{red} gives the key red.
bool TxnMapView::Next(int32_t& cursor, char* key, int32_t size) const
{
    // The body's pieces in order: the chunks, or the one text; the cursor counts bytes across them.
    const TxnChunk* chunk = m_txn.IsGrowable() ? m_txn.FirstChunk() : nullptr;
    const char* text = m_txn.IsGrowable() ? (chunk ? chunk->Text() : nullptr) : m_txn.Text();
    int32_t base = 0;
    while (text)
    {
        const int32_t used = chunk ? chunk->used : static_cast<int32_t>(std::strlen(text));
        if (cursor < base + used)
        {
            const char* position = text + (cursor > base ? cursor - base : 0);
            char name[256];
            while (const char* after = TagNextName(position, name, sizeof name))
            {
                position = after;
                // Moved before the filters below, so that a name they reject is not read again.
                // With a first piece of 100 bytes, a name that ends at byte 12 of the second sets
                // the cursor to 112, and the next call resumes there.
                cursor = base + static_cast<int32_t>(after - text);
                const size_t prefixLength = std::strlen(m_prefix);
                // The prefix is matched without regard to case, the suffix below exactly.
                if (prefixLength > 0 && KitCompareNoCaseN(name, m_prefix, static_cast<int32_t>(prefixLength)) != 0)
                    continue;
                const char* entry = name + prefixLength;
                size_t entryLength = std::strlen(entry);
                if (m_suffix[0])
                {
                    const char* end = std::strstr(entry, m_suffix);
                    if (!end)
                        continue;
                    entryLength = static_cast<size_t>(end - entry);
                }
                if (entryLength == 0)
                    continue;
                if (key && size > 0)
                    KitCopyPart(key, size, entry, static_cast<int32_t>(entryLength));
                return true;
            }
        }
        base += used;
        // Lifts the cursor to the start of the next piece, also when the last name ended before
        // the end of this one.
        cursor = cursor > base ? cursor : base;
        chunk = chunk ? chunk->next : nullptr;
        text = chunk ? chunk->Text() : nullptr;
    }
    return false;
}

bool TxnMapView::FullKey(const char* key, char* out, int32_t size) const
{
    // KitAppend adds to what is already there, so the text has to start out empty. A null key, or
    // a name too long for the buffer, gives false.
    out[0] = 0;
    return key && KitAppend(out, m_prefix, size) >= 0 && KitAppend(out, key, size) >= 0 &&
           KitAppend(out, m_suffix, size) >= 0;
}

bool TxnMapView::GetString(const char* key, char* out, int32_t size) const
{
    char full[MaxKeyLength + 64];
    if (!FullKey(key, full, sizeof full))
    {
        if (out && size > 0)
            out[0] = 0;
        return false;
    }
    return m_txn.GetString(full, out, size);
}

int32_t TxnMapView::GetNumber(const char* key, int32_t defaultValue) const
{
    char full[MaxKeyLength + 64];
    return FullKey(key, full, sizeof full) ? m_txn.GetNumber(full, defaultValue) : defaultValue;
}

int64_t TxnMapView::GetInt64(const char* key, int64_t defaultValue) const
{
    char full[MaxKeyLength + 64];
    return FullKey(key, full, sizeof full) ? m_txn.GetInt64(full, defaultValue) : defaultValue;
}

double TxnMapView::GetFloat(const char* key, double defaultValue) const
{
    char full[MaxKeyLength + 64];
    return FullKey(key, full, sizeof full) ? m_txn.GetFloat(full, defaultValue) : defaultValue;
}

void TxnMapView::Serialize(FieldBuffer& buffer) const
{
    FieldWriter writer(buffer);
    // The reader uses this count to know how many pairs follow, so it must equal the number of
    // rounds of the loop below.
    writer.PutShort(static_cast<uint32_t>(m_count));
    char key[MaxKeyLength + 1];
    char value[MaxValueLength + 1];
    for (int32_t cursor = 0; Next(cursor, key, sizeof key);)
    {
        GetString(key, value, sizeof value);
        writer.PutString(key);
        writer.PutString(value);
    }
}

// Reads what Serialize wrote: a 16-bit count, then key and value in turn. A failed read ends it
// with the buffer's error, and the pairs set before that stay in place.
int32_t TxnMapView::Deserialize(FieldBuffer& buffer)
{
    FieldReader reader(buffer);
    uint16_t count = 0;
    if (!reader.GetShort(count))
        return buffer.error;
    int32_t result = 0;
    // One byte more than the limits given to GetText, for the terminating zero.
    char key[MaxKeyLength + 1];
    char value[MaxValueLength + 1];
    for (uint16_t i = 0; i < count; ++i)
    {
        if (!reader.GetText(key, MaxKeyLength) || !reader.GetText(value, MaxValueLength))
            return buffer.error;
        result = SetString(key, value);
    }
    return result;
}
}
