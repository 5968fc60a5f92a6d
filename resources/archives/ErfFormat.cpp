/*
 * Turns raw archive bytes into checked numbers and names, and keeps no state between calls.
 * ParseHeader lets ReadVersion pick the layout, then records the header and entry sizes in the
 * Header, where the table functions find them. Callers therefore parse the header first, test
 * TableFits, and only then walk the entries.
 */
#include "resources/archives/ErfFormat.h"

#include "base/binary/ByteReader.h"

namespace YDResMan
{
namespace ErfFormat
{
namespace
{
// The text needs at least 8 characters and the bytes at least 16, since neither length is tested
// here. The bytes 45 00 form 0x0045, which matches 'E'; a unit with a non-zero high byte never
// matches.
bool VersionTextIs(const uint8_t* bytes, const char* text)
{
    for (uint32_t i = 0; i < kVersionTextBytes / 2; ++i)
    {
        const uint16_t unit = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (unit != static_cast<uint8_t>(text[i]))
            return false;
    }
    return true;
}
}

bool ReadVersion(const uint8_t* bytes, size_t size, int32_t& version)
{
    if (!bytes || size < kVersionTextBytes)
        return false;
    if (VersionTextIs(bytes, "ERF V2.0"))
    {
        version = VersionV20;
        return true;
    }
    if (VersionTextIs(bytes, "ERF V2.2"))
    {
        version = VersionV22;
        return true;
    }
    return false;
}

bool ParseHeader(const uint8_t* bytes, size_t size, Header& out, const char16_t*& reason)
{
    Header header;
    if (!ReadVersion(bytes, size, header.version))
    {
        reason = u"not an ERF V2.0 or V2.2 archive";
        return false;
    }
    const bool v22 = header.version == VersionV22;
    header.headerBytes = v22 ? kHeaderBytesV22 : kHeaderBytesV20;
    header.entryBytes = v22 ? kEntryBytesV22 : kEntryBytesV20;
    YDBase::ByteReader reader(bytes, size);
    // ReadVersion vouches for 16 bytes only, so the full header length is tested before the fields
    // behind the text are read.
    if (!reader.Contains(0, header.headerBytes))
    {
        reason = u"the header is cut short";
        return false;
    }
    header.entryCount = reader.ReadAt<uint32_t>(kVersionTextBytes, 0);
    if (v22)
    {
        header.flags = reader.ReadAt<uint32_t>(32, 0);
        // Flags announce stored forms (packed or encrypted data) that this reader cannot undo:
        // serving such bytes as they are would hand out garbage.
        if (header.flags != 0)
        {
            reason = u"its flags name a stored form that is not supported";
            return false;
        }
    }
    // Assigned last, so a refused header leaves the caller's copy as it was.
    out = header;
    return true;
}

uint64_t TableBytes(const Header& header)
{
    // Widened before multiplying: 60,000,000 entries of 72 bytes make 4,320,000,000, which 32 bits
    // cannot hold.
    return static_cast<uint64_t>(header.entryCount) * header.entryBytes;
}

bool TableFits(const Header& header, uint64_t fileSize, const char16_t*& reason)
{
    if (static_cast<uint64_t>(header.headerBytes) + TableBytes(header) > fileSize)
    {
        reason = u"its table of contents runs past the end of the file";
        return false;
    }
    return true;
}

bool ParseTableEntry(const Header& header, const uint8_t* table, size_t tableBytes, uint32_t index,
                     TableEntry& out)
{
    YDBase::ByteReader reader(table, tableBytes);
    const uint64_t at = static_cast<uint64_t>(index) * header.entryBytes;
    if (!reader.Contains(at, header.entryBytes))
        return false;

    char16_t name[kNameUnits];
    uint32_t length = 0;
    while (length < kNameUnits)
    {
        const uint16_t unit = reader.ReadAt<uint16_t>(at + 2 * length, 0);
        if (unit == 0)
            break;
        // Names are compared lower-cased, ASCII only.
        name[length++] = (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : static_cast<char16_t>(unit);
    }
    out.name = YDBase::YDString(name, length);
    out.offset = reader.ReadAt<uint32_t>(at + 64, 0);
    out.storedSize = reader.ReadAt<uint32_t>(at + 68, 0);
    // A V2.0 entry ends at byte 72, so a loaded size read there would come from the next entry's
    // name.
    out.loadedSize = header.version == VersionV22 ? reader.ReadAt<uint32_t>(at + 72, 0) : out.storedSize;
    return true;
}

bool GetDataRegion(const Header& header, const TableEntry* first, uint64_t fileSize, uint64_t& start,
                   uint64_t& size)
{
    const uint64_t begin = first ? first->offset : header.headerBytes + TableBytes(header);
    // A start past the end would make a negative size, read as a huge one.
    if (begin > fileSize)
        return false;
    // A first offset of 752 in a file of 1000 bytes gives 248 bytes; a start exactly at the end
    // gives an empty region, not a failure.
    start = begin;
    size = fileSize - begin;
    return true;
}

bool EntryInRegion(const TableEntry& entry, uint64_t regionStart, uint64_t regionSize)
{
    // The sum is 64-bit: offset 0xFFFFFFF0 plus 0x20 bytes would wrap to 0x10 in 32 bits and pass
    // the end test.
    return entry.offset >= regionStart &&
           static_cast<uint64_t>(entry.offset) + entry.storedSize <= regionStart + regionSize;
}
}
}
