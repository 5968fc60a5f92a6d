/*
 * Marks PNG files as the program's and keeps keyword texts in them by editing chunks in place.
 * Opening a file scans it for the marker chunk and sets m_ownFile, which ReadText and WriteText
 * require; AddMarker sets it too, so texts can follow at once. Searches go through WalkChunks, and
 * inserted or replaced chunks are written together with the bytes that follow them. The helpers
 * seek freely, so the methods that touch the file hold a PositionKeeper to put the caller's
 * position back.
 */
#include "resources/images/PNGFileAccess.h"

#include "base/binary/LittleEndian.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"

#include <cstring>
#include <string>
#include <vector>

namespace YDFileAccess
{
namespace
{
constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
// The whole final chunk: it has no data, so its length, type and CRC are the same in every PNG and
// can be compared as one block.
constexpr uint8_t kIEND[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// A chunk's length field, type and CRC.
constexpr int64_t kChunkOverhead = 12;
// PNG chunk data is at most 2^31 - 1 bytes.
constexpr uint64_t kMaxChunkData = 0x7FFFFFFF;

// The marker chunk's data: keyword, zero byte, text (no terminator).
constexpr char kMarkerData[] = "Description\0Quellmoor: Kethra Screenshot";
// Only the literal's own terminator is dropped. The zero inside counts, so this is 40, where
// strlen would stop at 11.
constexpr uint32_t kMarkerDataLength = sizeof(kMarkerData) - 1;

// PNG text is Latin-1: characters above U+00FF have no byte and become '?'.
std::string ToLatin1(const YDBase::YDString& text)
{
    std::string out;
    out.reserve(text.Length());
    for (char16_t c : text)
        out += c <= 0xFF ? static_cast<char>(c) : '?';
    return out;
}

// Latin-1 values equal the first 256 Unicode code points, so widening is the whole conversion. The
// bytes must be unsigned: a signed 0xE9 would widen to 0xFFE9.
YDBase::YDString FromLatin1(const uint8_t* bytes, size_t count)
{
    YDBase::YDString out;
    out.reserve(static_cast<uint32_t>(count));
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<char16_t>(bytes[i]));
    return out;
}

// A whole chunk: length (big-endian), type, data, CRC of type and data (big-endian).
std::vector<uint8_t> MakeChunk(const char (&type)[5], const void* data, size_t length)
{
    std::vector<uint8_t> chunk(static_cast<size_t>(kChunkOverhead) + length);
    YDBase::StoreBE<uint32_t>(chunk.data(), static_cast<uint32_t>(length));
    std::memcpy(chunk.data() + 4, type, 4);
    if (length != 0)
        std::memcpy(chunk.data() + 8, data, length);
    // The CRC starts at the type, 4 bytes in, and leaves out the length field.
    YDBase::StoreBE<uint32_t>(chunk.data() + 8 + length, Crc32(chunk.data() + 4, 4 + length));
    return chunk;
}

const std::vector<uint8_t>& MarkerChunk()
{
    // The lower-case first letter makes the chunk ancillary in PNG terms, so a reader that does
    // not know it may skip it.
    static const std::vector<uint8_t> chunk = MakeChunk("krQM", kMarkerData, kMarkerDataLength);
    return chunk;
}

// Keeps the file position of a FileAccess for a scope.
class PositionKeeper
{
public:
    explicit PositionKeeper(FileAccess& file) : m_file(file), m_position(file.Tell()) {}
    ~PositionKeeper()
    {
        // A negative position means Tell gave nothing to return to.
        if (m_position >= 0)
            m_file.Seek(kSeekBegin, m_position);
    }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    FileAccess& m_file;
    int64_t m_position;
};

bool ReadAt(FileAccess& file, int64_t position, void* buffer, size_t count)
{
    // Each call seeks for itself, so callers need not care where the previous access ended; a
    // short read counts as failure.
    return file.Seek(kSeekBegin, position) == position && file.Read(buffer, 1, count) == count;
}

bool WriteAt(FileAccess& file, int64_t position, const void* buffer, size_t count)
{
    return file.Seek(kSeekBegin, position) == position && file.Write(buffer, 1, count) == count;
}

bool HasSignature(FileAccess& file)
{
    uint8_t signature[8];
    return ReadAt(file, 0, signature, sizeof(signature)) && std::memcmp(signature, kSignature, sizeof(kSignature)) == 0;
}

struct ChunkHeader
{
    uint32_t length = 0;
    char type[4] = {};

    bool Is(const char (&name)[5]) const { return std::memcmp(type, name, 4) == 0; }
};

// Walks the chunks after the signature; `visit` gets each whole chunk's position and header and
// returns false to stop. The walk ends at the first chunk that does not fit in the file.
template <class Visit>
void WalkChunks(FileAccess& file, int64_t size, Visit visit)
{
    int64_t position = sizeof(kSignature);
    while (position + 8 <= size)
    {
        uint8_t bytes[8];
        if (!ReadAt(file, position, bytes, sizeof(bytes)))
            return;
        ChunkHeader header;
        header.length = YDBase::LoadBE<uint32_t>(bytes);
        std::memcpy(header.type, bytes + 4, 4);
        // The sum is 64-bit, so a length near 2^32 cannot wrap. A 13-byte chunk at 8 ends at 8 +
        // 12 + 13 = 33, where the next one starts. Each step advances at least 12 bytes, so the
        // walk ends.
        const int64_t end = position + kChunkOverhead + header.length;
        if (end > size)
            return;
        if (!visit(position, header))
            return;
        position = end;
    }
}
}

PNGFileAccess::PNGFileAccess(const YDBase::YDString& path, uint32_t access, uint32_t creationDisposition,
                             int accessHint)
    : FileAccess(path, access, creationDisposition, accessHint)
{
    ScanForMarker();
}

PNGFileAccess::~PNGFileAccess() = default;

uint32_t PNGFileAccess::Crc(const void* bytes, size_t length) const
{
    return Crc32(bytes, length);
}

void PNGFileAccess::ScanForMarker()
{
    m_ownFile = false;
    if (!IsOpen())
        return;
    PositionKeeper keep(*this);
    const int64_t size = GetSize();
    if (!HasSignature(*this))
        return;
    const std::vector<uint8_t>& marker = MarkerChunk();
    WalkChunks(*this, size, [&](int64_t position, const ChunkHeader& header) {
        // Returning true goes on to the next chunk. The first "krQM" chunk of the right length
        // settles the scan, whether or not its contents match.
        if (header.length != kMarkerDataLength || !header.Is("krQM"))
            return true;
        // Text and CRC are compared together with the tail of the prepared marker chunk.
        uint8_t rest[kMarkerDataLength + 4];
        if (ReadAt(*this, position + 8, rest, sizeof(rest)) && std::memcmp(rest, marker.data() + 8, sizeof(rest)) == 0)
            m_ownFile = true;
        return false;
    });
}

void PNGFileAccess::AddMarker()
{
    if (!IsOpen() || m_ownFile)
        return;
    PositionKeeper keep(*this);
    const int64_t size = GetSize();
    uint8_t last[sizeof(kIEND)];
    // Only a whole PNG is marked: one that ends with IEND, in front of which the marker goes.
    if (size < static_cast<int64_t>(sizeof(kSignature) + sizeof(kIEND)) || !HasSignature(*this) ||
        !ReadAt(*this, size - static_cast<int64_t>(sizeof(kIEND)), last, sizeof(last)) ||
        std::memcmp(last, kIEND, sizeof(kIEND)) != 0)
    {
        QM_LOG(Warning, u"PNG: not marked, the file is no complete PNG");
        return;
    }
    // The marker overwrites the old IEND, and a new IEND follows it in the same write. The file
    // only grows, so it needs no cut.
    std::vector<uint8_t> tail = MarkerChunk();
    tail.insert(tail.end(), kIEND, kIEND + sizeof(kIEND));
    if (!WriteAt(*this, size - static_cast<int64_t>(sizeof(kIEND)), tail.data(), tail.size()))
    {
        QM_LOG(Error, u"PNG: could not write the marker");
        return;
    }
    m_ownFile = true;
}

bool PNGFileAccess::FindTextChunk(const YDBase::YDString& keyword, int64_t& position)
{
    // Set before any check, so that every failing return leaves the file size here.
    position = GetSize();
    if (!IsOpen())
        return false;
    PositionKeeper keep(*this);
    const int64_t size = position;
    if (!HasSignature(*this))
        return false;
    const std::string key = ToLatin1(keyword);
    // The extra byte is for the zero after the keyword; without it "Desc" would match a
    // "Description" chunk.
    std::vector<uint8_t> head(key.size() + 1);
    bool found = false;
    WalkChunks(*this, size, [&](int64_t chunk, const ChunkHeader& header) {
        // The marker chunk also holds the keyword "Description", but its type keeps it out of this
        // search. Data shorter than keyword and zero cannot match, and reading it would run into
        // the CRC.
        if (!header.Is("tEXt") || header.length < head.size())
            return true;
        if (ReadAt(*this, chunk + 8, head.data(), head.size()) &&
            std::memcmp(head.data(), key.data(), key.size()) == 0 && head[key.size()] == 0)
        {
            position = chunk;
            found = true;
            return false;
        }
        return true;
    });
    return found;
}

bool PNGFileAccess::ReadText(const YDBase::YDString& keyword, YDBase::YDString& value)
{
    if (!IsOpen() || !m_ownFile)
        return false;
    PositionKeeper keep(*this);
    int64_t position = 0;
    if (!FindTextChunk(keyword, position))
        return false;
    uint8_t lengthBytes[4];
    if (!ReadAt(*this, position, lengthBytes, sizeof(lengthBytes)))
        return false;
    // FindTextChunk saw the whole chunk inside the file and its keyword inside the data.
    const uint32_t length = YDBase::LoadBE<uint32_t>(lengthBytes);
    // Keyword plus its zero byte: with "Description" and 16 bytes of data, 12 are skipped and 4
    // characters remain. A chunk without text gives an empty value and true.
    const size_t keySize = ToLatin1(keyword).size() + 1;
    std::vector<uint8_t> data(length);
    if (!ReadAt(*this, position + 8, data.data(), data.size()))
        return false;
    value = FromLatin1(data.data() + keySize, data.size() - keySize);
    return true;
}

bool PNGFileAccess::WriteText(const YDBase::YDString& keyword, const YDBase::YDString& value)
{
    if (!IsOpen() || !m_ownFile)
        return false;
    const std::string key = ToLatin1(keyword);
    const std::string text = ToLatin1(value);
    const uint64_t dataLength = key.size() + 1 + static_cast<uint64_t>(text.size());
    if (dataLength > kMaxChunkData)
    {
        QM_LOG(Error, u"PNG: text of %lld bytes is too long for a chunk", static_cast<int64_t>(dataLength));
        return false;
    }
    std::string data = key;
    data += '\0';
    data += text;
    // The new chunk is complete before the file is touched.
    std::vector<uint8_t> bytes = MakeChunk("tEXt", data.data(), data.size());

    PositionKeeper keep(*this);
    const int64_t size = GetSize();
    int64_t position = 0;
    int64_t tailFrom;
    if (FindTextChunk(keyword, position))
    {
        uint8_t lengthBytes[4];
        if (!ReadAt(*this, position, lengthBytes, sizeof(lengthBytes)))
            return false;
        // The first byte after the old chunk; everything from here on is kept.
        tailFrom = position + kChunkOverhead + YDBase::LoadBE<uint32_t>(lengthBytes);
    }
    else
    {
        // A new chunk goes in front of the final IEND chunk.
        if (size < static_cast<int64_t>(sizeof(kSignature) + sizeof(kIEND)))
            return false;
        // FindTextChunk left the file size here; the new chunk starts 12 bytes earlier, and the
        // IEND there becomes the tail.
        position = size - static_cast<int64_t>(sizeof(kIEND));
        tailFrom = position;
    }
    const size_t chunkSize = bytes.size();
    bytes.resize(chunkSize + static_cast<size_t>(size - tailFrom));
    // The tail must be read before the write covers it. In a file of 1000 bytes, a chunk at 900
    // with 20 data bytes leaves a tail of 68 from 932. A new chunk with 10 data bytes takes 22, so
    // 90 bytes go to 900 and the file ends at 990. Without the cut, 10 old bytes would stay behind
    // IEND.
    if (!ReadAt(*this, tailFrom, bytes.data() + chunkSize, bytes.size() - chunkSize) ||
        !WriteAt(*this, position, bytes.data(), bytes.size()) || SetEndOfFile() != 1)
    {
        QM_LOG(Error, u"PNG: could not write the text chunk");
        return false;
    }
    return true;
}
}
