#pragma once
// Vosk::Txn: one transaction in memory, a request being built or a reply being read: the packet's
// header values and its body of key=value lines (the kit's tag-field text). The body lives either
// in one buffer the caller owns (a write that does not fit gives error -100 and leaves the text as
// it was) or in a chain of chunks the record allocates through the framework allocator in whole
// fragment sizes, each line written whole into the last chunk. Vosk::TxnMapView reads one map of a
// received record by its entry keys.
//
// Sizes from a peer are never trusted: every length is checked against the record and against the
// framework's largest chunked size before anything is allocated from it.

#include "online/sdk/kit/KitTag.h"

#include <cstdint>
#include <unordered_set>

namespace Vosk
{
struct FieldBuffer;

struct NetAddress
{
    uint32_t address = 0;
    uint16_t port = 0;
};

struct TxnChunk
{
    int32_t capacity = 0; // text bytes, a terminating zero beyond them
    int32_t used = 0;
    TxnChunk* next = nullptr;
    char* Text() { return reinterpret_cast<char*>(this + 1); }
    const char* Text() const { return reinterpret_cast<const char*>(this + 1); }
};

constexpr int32_t TxnErrorNoRoom = -100;
constexpr int32_t TxnErrorNoName = 21;
constexpr int32_t TxnStageConnected = 3;
constexpr int32_t TxnStageGreeted = 4;

// The largest body, base64 value or chunked reply a record takes (the framework parameter, 16 MiB
// unless set).
int64_t TxnLargestSize();

class Txn
{
public:
    // Growable, empty, no chunk yet.
    Txn();
    // Over the caller's buffer, which is emptied.
    Txn(char* buffer, int32_t size);
    // Over a buffer that already holds a terminated text (a received body read in place).
    struct KeepText
    {
    };
    Txn(char* buffer, int32_t size, KeepText);
    virtual ~Txn();
    Txn(const Txn&) = delete;
    Txn& operator=(const Txn&) = delete;

    // Keeps the first chunk only, empties the text, error 0, stage 4; the text.
    char* Clear();
    void Release();

    // Each writes one line; the new body length, or a negative value with the error set.
    int32_t SetNumber(const char* name, int32_t value);
    int32_t SetString(const char* name, const char* text);
    int32_t SetHex(const char* name, const void* bytes, int32_t count);
    int32_t SetBase64(const char* name, const void* bytes, int32_t count);

    // The value text after "name=", searching every chunk in order; null when absent.
    const char* Find(const char* name) const;
    bool GetString(const char* name, char* out, int32_t size) const;
    int32_t GetNumber(const char* name, int32_t defaultValue) const;
    // The count "<list>.[]" announces, bounded by the entries the body could hold (each at least
    // a line "<list>.N="), so that nothing sized from it exceeds what arrived; 0 when absent or
    // not positive.
    int32_t GetListCount(const char* list) const;
    int64_t GetInt64(const char* name, int64_t defaultValue) const;
    double GetFloat(const char* name, double defaultValue) const;
    // Exactly `count` decoded bytes expected; false when absent or when the value decodes to
    // fewer.
    bool GetBase64(const char* name, void* bytes, int32_t count) const;
    // Growable records only (a caller-buffer setter replaces in place).
    bool Remove(const char* name);

    // Received bytes as the text; 0 or -100.
    int32_t SetBody(const void* bytes, int32_t length);
    // The body as one text without a zero; null (nothing copied) when it does not fit.
    char* CopyOut(char* buffer, int32_t size) const;
    void CopyHeader(const Txn& other);
    bool HasError() const { return error != 0; }
    // Base64 of the whole body across the chunks, terminated; null when there are no chunks or
    // the output cannot hold it.
    char* EncodeBase64(char* out, int32_t size) const;
    // The attached address only: 32-bit address, 16-bit port.
    void Serialize(FieldBuffer& buffer) const;
    void Deserialize(FieldBuffer& buffer);

    int32_t Length() const;
    int32_t Capacity() const { return m_capacity; }
    int32_t ChunkCount() const { return m_chunkCount; }
    const TxnChunk* FirstChunk() const { return m_first; }
    bool IsGrowable() const { return m_owned; }
    // The caller buffer's text, or the last chunk's.
    const char* Text() const { return m_text; }

    NetAddress attached;
    uint32_t tag = 0;
    uint32_t word = 0;
    int32_t error = 0;
    uint32_t tid = 0;
    int32_t requiredStage = TxnStageGreeted;
    uint8_t flags = 0;

private:
    // Writes one line through `write` (a kit setter over a text, its size and whether an old line
    // of the name may have to go).
    template <class Write>
    int32_t WriteLine(const char* name, int64_t lineLength, Write write);
    // Every change of the body drops what the look-ups and the setters know of it.
    void BodyChanged() const;
    void BodyEmptied();
    // False only when no line of the name can be in the body.
    bool MayHold(const char* name) const;
    TxnChunk* NewChunk(int64_t capacity);
    void AppendChunk(TxnChunk* chunk);
    int32_t FragmentSize() const;

    char* m_text = nullptr;
    int32_t m_capacity = 0;
    TxnChunk* m_first = nullptr;
    TxnChunk* m_last = nullptr;
    int32_t m_chunkCount = 0;
    bool m_owned = false;
    // A growable body written by the setters alone holds exactly the names of m_written (hashes of
    // the names as TagFind compares them): a setter of another name looks for no old line.
    bool m_setterBody = true;
    std::unordered_set<size_t> m_written;
    // A reader asking for many names gets them from an index of the body, made at the
    // kIndexAfterFinds-th look-up since the body last changed. The record's text is only read
    // meanwhile: a caller writes into its own buffer through the record, or before reading it.
    static constexpr int32_t kIndexAfterFinds = 4;
    mutable TagIndex m_index;
    mutable int32_t m_findsSinceChange = 0;
    mutable bool m_indexed = false;
};

class TxnMapView
{
public:
    static constexpr int32_t MaxKeyLength = 128;
    static constexpr int32_t MaxValueLength = 128;
    static constexpr int32_t ReadOnly = -901;

    // The prefix and suffix keep 31 characters each.
    TxnMapView(const Txn& txn, const char* prefix, const char* suffix);

    int32_t GetCount() const { return m_count; }
    // The next entry key from `cursor` (0 at the start), at most size - 1 characters; false at the
    // end of the body.
    bool Next(int32_t& cursor, char* key, int32_t size) const;
    bool GetString(const char* key, char* out, int32_t size) const;
    int32_t GetInt(const char* key, int32_t defaultValue) const { return GetNumber(key, defaultValue); }
    int32_t GetNumber(const char* key, int32_t defaultValue) const;
    int64_t GetInt64(const char* key, int64_t defaultValue) const;
    double GetFloat(const char* key, double defaultValue) const;
    int32_t GetMaxKeyLength() const { return MaxKeyLength; }
    int32_t GetMaxValueLength() const { return MaxValueLength; }
    int32_t SetString(const char*, const char*) { return ReadOnly; }
    // The count (16-bit), then each key and value as texts.
    void Serialize(FieldBuffer& buffer) const;
    // Reads the pairs and hands each to SetString, which this view refuses: -901.
    int32_t Deserialize(FieldBuffer& buffer);

private:
    bool FullKey(const char* key, char* out, int32_t size) const;

    const Txn& m_txn;
    char m_prefix[32] = {};
    char m_suffix[32] = {};
    int32_t m_count = 0;
};
}
