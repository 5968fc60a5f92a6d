#pragma once
// What every reader of an animation resource's bytes shares: the test that the bytes are a GFF V4.0
// document, and the counted blocks (a 32-bit count, then the elements) that a track's keys and the
// root-motion floats are stored in.

#include <cstdint>
#include <span>

class GFF4ListView;
class GFF4StructView;

namespace Animation
{
// Data present, longer than the 28-byte header, starting "GFF " "V4.0" and readable on this host.
bool IsAnimationData(std::span<const uint8_t> bytes);

struct CountedBlock
{
    uint32_t count = 0;
    // The first element; null when the field is missing or the block does not lie inside the bytes.
    const uint8_t* first = nullptr;
};

// The block that the struct's field `label` points at in the data area, kept only when the count
// word and `count` elements of `elementSize` bytes all lie inside the bytes.
CountedBlock FindCountedBlock(const GFF4StructView& owner, uint32_t label, uint32_t elementSize);

// Whether a list of the bytes claims more elements than they hold (its stored count against the
// count clamped to the bytes): the file is cut inside the list.
bool ListClaimsMore(std::span<const uint8_t> bytes, const GFF4ListView& list);
}
