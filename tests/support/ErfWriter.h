#pragma once
// A small writer of ERF V2.0 / V2.2 archives and RIM module archives (the V2.0 layout) for tests,
// benchmarks and seed corpora. Entries are laid out in table order after the table; each field
// can be overridden afterwards through the returned offsets to build broken archives.

#include "base/binary/ByteWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QmTest
{
struct ErfWriterEntry
{
    std::string name; // ASCII; written as up to 32 UTF-16LE code units
    std::string data;
    // V2.2 only: the size reported to users; -1 takes the stored size.
    int64_t loadedSize = -1;
};

struct ErfWriterOptions
{
    bool v22 = false;
    uint32_t flags = 0; // V2.2 header flags
};

// Where the fields of the archive that was written lie, for tests that patch them.
struct ErfLayout
{
    uint32_t countOffset = 16;
    uint32_t tableOffset = 32;
    uint32_t entryBytes = 72;
    std::vector<uint32_t> dataOffsets;
    // Offset of entry i's offset field: tableOffset + i * entryBytes + 64.
    uint32_t OffsetField(uint32_t i) const { return tableOffset + i * entryBytes + 64; }
    uint32_t SizeField(uint32_t i) const { return tableOffset + i * entryBytes + 68; }
    uint32_t LoadedSizeField(uint32_t i) const { return tableOffset + i * entryBytes + 72; }
};

inline std::vector<uint8_t> WriteErf(const std::vector<ErfWriterEntry>& entries, const ErfWriterOptions& options = {},
                                     ErfLayout* layoutOut = nullptr)
{
    std::vector<uint8_t> bytes;
    YDBase::ByteWriter writer(bytes);
    const char* version = options.v22 ? "ERF V2.2" : "ERF V2.0";
    for (int i = 0; i < 8; ++i)
        writer.Write<uint16_t>(static_cast<uint16_t>(version[i]));
    writer.Write<uint32_t>(static_cast<uint32_t>(entries.size()));
    writer.Fill(0, 12);
    ErfLayout layout;
    if (options.v22)
    {
        writer.Write<uint32_t>(options.flags);
        writer.Fill(0, 20);
        layout.tableOffset = 56;
        layout.entryBytes = 76;
    }
    uint32_t dataOffset = layout.tableOffset + layout.entryBytes * static_cast<uint32_t>(entries.size());
    for (const ErfWriterEntry& entry : entries)
    {
        for (size_t i = 0; i < 32; ++i)
            writer.Write<uint16_t>(i < entry.name.size() ? static_cast<uint16_t>(entry.name[i]) : 0);
        writer.Write<uint32_t>(dataOffset);
        writer.Write<uint32_t>(static_cast<uint32_t>(entry.data.size()));
        if (options.v22)
            writer.Write<uint32_t>(entry.loadedSize < 0 ? static_cast<uint32_t>(entry.data.size())
                                                        : static_cast<uint32_t>(entry.loadedSize));
        layout.dataOffsets.push_back(dataOffset);
        dataOffset += static_cast<uint32_t>(entry.data.size());
    }
    for (const ErfWriterEntry& entry : entries)
        writer.WriteBytes(entry.data.data(), entry.data.size());
    if (layoutOut)
        *layoutOut = layout;
    return bytes;
}

inline void PatchU32(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value)
{
    YDBase::ByteWriter writer(bytes);
    writer.WriteAt<uint32_t>(offset, value);
}
}
