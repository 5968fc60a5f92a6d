#pragma once
// Reads the text of a GFF V4.0 string field straight into an engine string, reusing the string's
// storage: rule-table and talk-table reads are hot, and a temporary per read would cost more than
// the lookup itself. The rules are those of the read cursors: the offset -1 is the empty text, and
// the units stop at the stored count, at the end of the bytes and at the first zero unit.

#include "resources/gff4/GFF4StructView.h"

#include "base/binary/LittleEndian.h"
#include "base/text/YDString.h"

#include <cstdint>

inline void ReadGff4TextInto(const GFF4StructView& view, const GFF4FieldRef& field, YDBase::YDString& out)
{
    const uint8_t* buffer = view.GetBuffer();
    const uint8_t* data = view.GetDataStart();
    const uint32_t offset = field ? view.ReadFieldWord(field) : GFF4::NoOffset;
    const size_t length = view.GetLength();
    if (!buffer || !data || offset == GFF4::NoOffset)
    {
        out.clear();
        return;
    }
    const uint64_t at = static_cast<uint64_t>(data - buffer) + offset;
    if (at + 4 > length)
    {
        out.clear();
        return;
    }
    const uint32_t count = YDBase::LoadLE<uint32_t>(buffer + at);
    const uint64_t available = (length - (at + 4)) / 2;
    const uint64_t limit = count < available ? count : available;
    const uint8_t* units = buffer + at + 4;
    uint32_t n = 0;
    while (n < limit && YDBase::LoadLE<uint16_t>(units + 2 * uint64_t(n)) != 0)
        ++n;
    out.SetLength(n);
    char16_t* text = out.data();
    for (uint32_t i = 0; i < n; ++i)
        text[i] = static_cast<char16_t>(YDBase::LoadLE<uint16_t>(units + 2 * uint64_t(i)));
}

// Whether a string field's text lies whole inside the bytes: its count word and the units it
// counts. The empty text (offset -1) is whole; a read clamps a cut text without saying so.
inline bool Gff4TextCellIsWhole(const GFF4StructView& view, const GFF4FieldRef& field)
{
    const uint8_t* buffer = view.GetBuffer();
    const uint8_t* data = view.GetDataStart();
    const uint32_t offset = field ? view.ReadFieldWord(field) : GFF4::NoOffset;
    if (offset == GFF4::NoOffset)
        return true;
    if (!buffer || !data)
        return false;
    const uint64_t at = static_cast<uint64_t>(data - buffer) + offset;
    const size_t length = view.GetLength();
    return at + 4 <= length && YDBase::LoadLE<uint32_t>(buffer + at) <= (length - (at + 4)) / 2;
}
