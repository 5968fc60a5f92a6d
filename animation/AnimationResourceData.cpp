/*
 * Checks what an animation file claims against the bytes really there before a reader follows it:
 * the header, the counted blocks and the list counts.
 */
#include "animation/AnimationResourceData.h"

#include "base/binary/ByteReader.h"
#include "base/binary/LittleEndian.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"

namespace Animation
{
bool IsAnimationData(std::span<const uint8_t> bytes)
{
    return bytes.data() && bytes.size() > GFF4::HeaderSize && GFF4StructView::IsReadableFile(bytes.data(), bytes.size());
}

CountedBlock FindCountedBlock(const GFF4StructView& owner, uint32_t label, uint32_t elementSize)
{
    if (owner.IsEmpty())
        return {};
    const GFF4FieldRef field = owner.GetStructDef().FindField(label);
    const uint8_t* data = owner.GetDataStart();
    if (!field || !data)
        return {};
    const uint32_t offset = owner.ReadFieldWord(field);
    if (offset == GFF4::NoOffset)
        return {};
    // In 64 bits, so that no count or offset the file holds can wrap the test.
    const uint64_t start = static_cast<uint64_t>(data - owner.GetBuffer()) + offset;
    const uint64_t size = owner.GetLength();
    if (start + 4 > size)
        return {};
    // With the data area at byte 100 and an offset of 20, the count is read at 120 and the
    // elements start at 124; three elements of 8 bytes then need 148 bytes in all.
    const uint32_t count = YDBase::LoadLE<uint32_t>(owner.GetBuffer() + start);
    if (start + 4 + static_cast<uint64_t>(count) * elementSize > size)
        return {};
    return {count, owner.GetBuffer() + start + 4};
}

bool ListClaimsMore(std::span<const uint8_t> bytes, const GFF4ListView& list)
{
    if (list.IsEmpty())
        return false;
    uint32_t stored = 0;
    const YDBase::ByteReader reader(bytes);
    // A count word that cannot be read also counts as a cut file.
    return !reader.TryReadAt(static_cast<uint64_t>(list.GetAddress() - bytes.data()), stored) ||
           stored != list.GetCount();
}
}
