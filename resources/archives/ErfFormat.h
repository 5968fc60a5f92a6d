#pragma once
// The ERF archive layout shared by ERF sources and RIM module archives, as pure readers over
// bytes: the header of either version, one table-of-contents entry, and where a module archive's
// data region lies. Everything from the file is checked here before a source sizes anything
// after it, so the same code serves the sources, the tools and the fuzz targets.
//
// V2.0: 16 bytes of UTF-16LE version text, the entry count, 12 bytes not interpreted, then the
// table at 32 with 72 bytes per entry (name, offset, size). V2.2: the same text and count, flags
// at 32 (only 0 is known), the table at 56 with 76 bytes per entry (name, offset, stored size,
// loaded size). Names are up to 32 UTF-16LE code units, zero-padded; a name of 32 has no zero.

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>

namespace YDResMan
{
namespace ErfFormat
{
enum Version : int32_t
{
    VersionV20 = 0,
    VersionV22 = 1,
};

constexpr uint32_t kVersionTextBytes = 16;
constexpr uint32_t kHeaderBytesV20 = 32;
constexpr uint32_t kHeaderBytesV22 = 56;
constexpr uint32_t kEntryBytesV20 = 72;
constexpr uint32_t kEntryBytesV22 = 76;
constexpr uint32_t kNameUnits = 32;

struct Header
{
    int32_t version = VersionV20;
    uint32_t entryCount = 0;
    uint32_t flags = 0;
    uint32_t headerBytes = kHeaderBytesV20; // where the table begins
    uint32_t entryBytes = kEntryBytesV20;
};

struct TableEntry
{
    YDBase::YDString name; // lower-cased; empty when the slot names nothing
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t loadedSize = 0;
};

// The version that the first 16 bytes name; false for any other text (or fewer bytes).
bool ReadVersion(const uint8_t* bytes, size_t size, int32_t& version);

// Reads a whole header (32 bytes for V2.0, 56 for V2.2). False with a reason for a short or
// unknown header, or for flags this reader does not know how to read.
bool ParseHeader(const uint8_t* bytes, size_t size, Header& out, const char16_t*& reason);

// Whether the header and the whole table fit in a file of `fileSize` bytes, checked before any
// table is read or sized.
bool TableFits(const Header& header, uint64_t fileSize, const char16_t*& reason);

// The table's size in bytes (64-bit: a count from a file must not wrap).
uint64_t TableBytes(const Header& header);

// Reads entry `index` of a table held in `table` (which starts at the first entry).
bool ParseTableEntry(const Header& header, const uint8_t* table, size_t tableBytes, uint32_t index,
                     TableEntry& out);

// A module archive's data region: from the first entry's offset (right after the table for an
// archive without entries) to the end of the file. False when it starts past the end.
bool GetDataRegion(const Header& header, const TableEntry* first, uint64_t fileSize, uint64_t& start,
                   uint64_t& size);

// Whether an entry's stored bytes lie inside the data region.
bool EntryInRegion(const TableEntry& entry, uint64_t regionStart, uint64_t regionSize);
}
}
