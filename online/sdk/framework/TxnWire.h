#pragma once
// What a transaction is on the wire beyond its frame (the packet channel writes and reads the
// 12-byte header): the header word of the login connection, the receive limit, the splitting of
// a long body into base64 slices and their reassembly, and the one-line dump the framework logs
// for every packet, with secrets masked.

#include <cstdint>

namespace Vosk
{
class Txn;

constexpr uint32_t TxnWordClient = 0x80000000u;
constexpr uint32_t TxnWordRequest = 0x40000000u;
constexpr uint32_t TxnWordChunk = 0x20000000u;
// Bits 29 and 28, as the client writes them on its chunks.
constexpr uint32_t TxnWordClientChunk = 0x30000000u;
constexpr uint32_t TxnTidMask = 0x00FFFFFFu;
// The channel's buffer beyond the fragment size: a received length above fragment + 128 closes
// the connection.
constexpr int32_t TxnReceiveSlack = 128;
// Each slice of a chunked body carries fragment size - 32 base64 characters.
constexpr int32_t TxnSliceReserve = 32;

uint32_t TxnHeaderWord(bool request, bool chunk, uint32_t tid);
inline uint32_t TxnWordTid(uint32_t word)
{
    return word & TxnTidMask;
}
inline bool TxnWordIsChunk(uint32_t word)
{
    return (word & TxnWordChunk) != 0;
}
// A body longer than the fragment size leaves in slices.
bool TxnNeedsChunks(const Txn& record, int32_t fragmentSize);

// Cuts the record's body into slice records ("size" the encoded length, "data" one slice) with
// the record's header and word 0xF0000000 | tid, handing each to `emit` in order; the number of
// slices, or -100 when the body cannot be encoded.
using TxnSliceFunction = void (*)(void* context, const Txn& slice);
int32_t TxnSendChunks(const Txn& record, int32_t fragmentSize, TxnSliceFunction emit, void* context);

// The reassembly of one chunked reply. The first chunk's "decodedSize" D is checked before any
// allocation (0 to the framework's largest chunked size); each chunk's data is appended only
// within D; the whole reply is ready when exactly D bytes have come.
class TxnChunkAssembly
{
public:
    static constexpr int32_t Pending = 0;
    static constexpr int32_t Complete = 1;
    static constexpr int32_t Violation = -100;

    TxnChunkAssembly() = default;
    ~TxnChunkAssembly() { Reset(); }
    TxnChunkAssembly(const TxnChunkAssembly&) = delete;
    TxnChunkAssembly& operator=(const TxnChunkAssembly&) = delete;

    // Complete fills `whole` with the chunk's header (the chunk bit cleared) and the D bytes as
    // its body, and the assembly starts over; a violation releases what was gathered.
    int32_t Add(const Txn& chunk, Txn& whole);
    void Reset();
    bool Started() const { return m_buffer != nullptr; }
    int64_t Received() const { return m_received; }

private:
    char* m_buffer = nullptr;
    int64_t m_decodedSize = 0;
    int64_t m_received = 0;
};

// The dump line through the framework's logger (only with a print callback): the direction code
// ("->N", "<-U", ...), "req "/"res ", the tag, the word, then "{" the body's lines "}".
void TxnDump(const char* direction, uint32_t tag, uint32_t word, const char* body);
}
