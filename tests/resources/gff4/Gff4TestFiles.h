#pragma once
// Hand-laid GFF V4.0 files for the tests: definitions, field tables and data written exactly as
// given, so the readers are checked against bytes that no writer of the engine produced.

#include "base/binary/ByteWriter.h"
#include "resources/gff4/GFF4Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Gff4Test
{
struct RawStruct
{
    uint32_t type = 0;
    uint32_t size = 0;
    std::vector<GFF4FieldEntry> fields;
};

// Header, definitions, field tables, then the data right after the tables.
inline std::vector<uint8_t> MakeRawGff(const std::vector<RawStruct>& structs, const std::vector<uint8_t>& data,
                                       uint32_t platform = GFF4::PlatformPC)
{
    std::vector<uint8_t> file;
    YDBase::ByteWriter w(file);
    uint32_t tables = 28 + 16 * static_cast<uint32_t>(structs.size());
    uint32_t dataOffset = tables;
    for (const RawStruct& s : structs)
        dataOffset += 12 * static_cast<uint32_t>(s.fields.size());
    for (uint32_t word : {GFF4::Magic, GFF4::Version, platform, YDBase::FourCC("TEST"), YDBase::FourCC("V0.1"),
                          static_cast<uint32_t>(structs.size()), dataOffset})
        w.Write<uint32_t>(word);
    for (const RawStruct& s : structs)
    {
        w.Write<uint32_t>(s.type);
        w.Write<uint32_t>(static_cast<uint32_t>(s.fields.size()));
        w.Write<uint32_t>(tables);
        w.Write<uint32_t>(s.size);
        tables += 12 * static_cast<uint32_t>(s.fields.size());
    }
    for (const RawStruct& s : structs)
        for (const GFF4FieldEntry& f : s.fields)
        {
            w.Write<uint32_t>(f.label);
            w.Write<uint32_t>(f.typeAndFlags);
            w.Write<uint32_t>(f.offset);
        }
    w.WriteBytes(data.data(), data.size());
    return file;
}

// Little-endian data bytes, written in order.
class Data
{
public:
    template <class T>
    Data& Put(T value)
    {
        m_writer.Write<T>(value);
        return *this;
    }
    Data& Text(const std::u16string& text, bool terminate = true)
    {
        Put<uint32_t>(static_cast<uint32_t>(text.size() + (terminate ? 1 : 0)));
        for (char16_t c : text)
            Put<uint16_t>(c);
        if (terminate)
            Put<uint16_t>(0);
        return *this;
    }
    Data& Fill(uint8_t value, size_t count)
    {
        m_writer.Fill(value, count);
        return *this;
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    YDBase::ByteWriter m_writer{m_bytes};
};
}
