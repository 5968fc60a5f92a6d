#include "online/sdk/framework/TxnWire.h"

#include "online/sdk/framework/Txn.h"
#include "online/sdk/framework/VoskFrame.h"
#include "online/sdk/kit/KitBase.h"

#include <cstring>
#include <string>

namespace
{
constexpr size_t TxnWireDumpLine = 256;

// Keys whose values never reach the log, in any letter case.
bool TxnWireSecretKey(const std::string& key)
{
    static const char* const secrets[] = {"password",   "newPassword",    "encryptedInfo", "encryptedLoginInfo",
                                          "lkey",       "ticket",         "telemetryToken", "AUTH"};
    for (const char* secret : secrets)
        if (KitCompareNoCase(key.c_str(), secret) == 0)
            return true;
    return false;
}

bool TxnWirePrintable(uint8_t c)
{
    return c >= 0x20 && c < 0x7F;
}

// The dump's working line: what would not fit is printed first, so one dump may arrive in
// several pieces.
class TxnWireDumpText
{
public:
    void Put(const std::string& text)
    {
        if (!m_line.empty() && m_line.size() + text.size() >= TxnWireDumpLine)
            Flush();
        m_line += text;
    }
    void Flush()
    {
        if (!m_line.empty())
            Vosk::Printf("%s", m_line.c_str());
        m_line.clear();
    }

private:
    std::string m_line;
};
}

namespace Vosk
{
uint32_t TxnHeaderWord(bool request, bool chunk, uint32_t tid)
{
    return TxnWordClient | (request ? TxnWordRequest : 0u) | (chunk ? TxnWordClientChunk : 0u) | (tid & TxnTidMask);
}

bool TxnNeedsChunks(const Txn& record, int32_t fragmentSize)
{
    return record.Length() > fragmentSize;
}

int32_t TxnSendChunks(const Txn& record, int32_t fragmentSize, TxnSliceFunction emit, void* context)
{
    if (fragmentSize <= TxnSliceReserve || !emit)
        return TxnErrorNoRoom;
    const int64_t length = record.Length();
    const int64_t encodedLength = (length + 2) / 3 * 4;
    if (encodedLength > TxnLargestSize())
        return TxnErrorNoRoom;
    char* encoded = static_cast<char*>(Alloc(static_cast<size_t>(encodedLength) + 1, "Vosk::TxnChunks"));
    char* working = static_cast<char*>(Alloc(static_cast<size_t>(fragmentSize), "Vosk::TxnChunks"));
    const int32_t sliceLength = fragmentSize - TxnSliceReserve;
    char* slice = static_cast<char*>(Alloc(static_cast<size_t>(sliceLength) + 1, "Vosk::TxnChunks"));
    int32_t slices = TxnErrorNoRoom;
    if (encoded && working && slice && record.EncodeBase64(encoded, static_cast<int32_t>(encodedLength + 1)))
    {
        Txn piece(working, fragmentSize);
        piece.CopyHeader(record);
        piece.word = TxnHeaderWord(true, true, record.tid);
        slices = 0;
        for (int64_t at = 0; at < encodedLength; at += sliceLength)
        {
            const int64_t n = encodedLength - at < sliceLength ? encodedLength - at : sliceLength;
            std::memcpy(slice, encoded + at, static_cast<size_t>(n));
            slice[n] = 0;
            piece.Clear();
            piece.CopyHeader(record);
            piece.word = TxnHeaderWord(true, true, record.tid);
            piece.SetNumber("size", static_cast<int32_t>(encodedLength));
            piece.SetString("data", slice);
            if (piece.HasError())
            {
                slices = TxnErrorNoRoom;
                break;
            }
            emit(context, piece);
            ++slices;
        }
    }
    Free(slice);
    Free(working);
    Free(encoded);
    return slices;
}

void TxnChunkAssembly::Reset()
{
    Free(m_buffer);
    m_buffer = nullptr;
    m_decodedSize = 0;
    m_received = 0;
}

int32_t TxnChunkAssembly::Add(const Txn& chunk, Txn& whole)
{
    if (!m_buffer)
    {
        // The peer's size is checked before it decides any allocation.
        const int64_t decoded = chunk.GetInt64("decodedSize", -1);
        if (decoded < 0 || decoded > TxnLargestSize())
            return Violation;
        m_buffer = static_cast<char*>(Alloc(static_cast<size_t>(decoded) + 4, "Vosk::TxnChunkAssembly"));
        if (!m_buffer)
            return Violation;
        m_decodedSize = decoded;
        m_received = 0;
    }
    const int32_t room = chunk.Length() + 1;
    char* text = static_cast<char*>(Alloc(static_cast<size_t>(room), "Vosk::TxnChunkAssembly"));
    uint8_t* bytes = text ? static_cast<uint8_t*>(Alloc(static_cast<size_t>(room) / 4 * 3 + 3, "Vosk::TxnChunkAssembly"))
                          : nullptr;
    int32_t result = Violation;
    if (text && bytes && chunk.GetString("data", text, room))
    {
        const int32_t characters = static_cast<int32_t>(std::strlen(text));
        if (characters % 4 == 0 && KitBase64Decode(characters, text, bytes) == 1)
        {
            int64_t count = int64_t(characters) / 4 * 3;
            if (characters >= 1 && text[characters - 1] == '=')
                --count;
            if (characters >= 2 && text[characters - 2] == '=')
                --count;
            if (m_received + count <= m_decodedSize)
            {
                std::memcpy(m_buffer + m_received, bytes, static_cast<size_t>(count));
                m_received += count;
                result = Pending;
            }
        }
    }
    Free(bytes);
    Free(text);
    if (result == Violation)
    {
        Reset();
        return Violation;
    }
    if (m_received < m_decodedSize)
        return Pending;
    whole.Clear();
    whole.CopyHeader(chunk);
    whole.word = chunk.word & ~TxnWordChunk;
    const int32_t stored = whole.SetBody(m_buffer, static_cast<int32_t>(m_decodedSize));
    Reset();
    return stored == 0 ? Complete : Violation;
}

void TxnDump(const char* direction, uint32_t tag, uint32_t word, const char* body)
{
    const Debug* debug = Debug::Get();
    if (!debug || !debug->HasPrintCallback())
        return;
    TxnWireDumpText out;
    char piece[64];
    if (direction && *direction)
        out.Put(std::string(direction) + " ");
    if ((word & 0xC0000000u) == 0xC0000000u)
        out.Put("req ");
    else if ((word & 0xC0000000u) == 0x80000000u)
        out.Put("res ");
    const uint8_t t[4] = {uint8_t(tag >> 24), uint8_t(tag >> 16), uint8_t(tag >> 8), uint8_t(tag)};
    if (TxnWirePrintable(t[0]) && TxnWirePrintable(t[1]) && TxnWirePrintable(t[2]) && TxnWirePrintable(t[3]))
        YDBase::FormatNarrowText(piece, sizeof piece, "%c%c%c%c ", char(t[0]), char(t[1]), char(t[2]), char(t[3]));
    else
        YDBase::FormatNarrowText(piece, sizeof piece, "0x%02x%02x%02x%02x ", t[0], t[1], t[2], t[3]);
    out.Put(piece);
    if (word != 0)
    {
        YDBase::FormatNarrowText(piece, sizeof piece, "0x%08x ", word);
        out.Put(piece);
    }
    out.Put("{");
    bool firstLine = true;
    bool stop = false;
    for (const char* p = body ? body : ""; *p && !stop;)
    {
        // One line, up to its line feed, or to a break outside quotes, where the walk ends.
        std::string line;
        bool quoted = false;
        for (; *p && *p != '\n'; ++p)
        {
            const auto c = static_cast<uint8_t>(*p);
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && c <= 0x20)
            {
                stop = true;
                break;
            }
            line += static_cast<char>(c);
        }
        if (*p == '\n')
            ++p;
        if (line.empty())
            continue;
        const size_t equals = line.find('=');
        if (equals != std::string::npos && TxnWireSecretKey(line.substr(0, equals)))
            line = line.substr(0, equals + 1) + "***";
        for (size_t at = 0; at < line.size(); at += 127)
        {
            const std::string slice = line.substr(at, 127);
            out.Put((at == 0 && !firstLine ? ", " : "") + slice);
        }
        firstLine = false;
    }
    out.Put("}\n");
    out.Flush();
}
}
