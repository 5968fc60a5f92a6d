#pragma once
// The animation files that tests build: an event table (".evt") as the animation tools write it,
// an animation resource holding only its length, and a whole animation resource with its flags,
// keyed tracks and root-motion tracks.

#include "resources/gff4/AnimEventTable.h"
#include "resources/gff4/GFF4DocumentForBuild.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace QmTest
{
struct AnimEvent
{
    std::optional<double> seconds;
    // The event's type.
    std::optional<int32_t> id;
    int32_t mask = 1;
    std::u16string text{};
};

// The element labels are arbitrary: readers go by the fields' order. Without the list the root
// has no event field at all. With `whole` the element has the queue mask and the text as well;
// without, only the time and the id that the banks read.
inline std::vector<uint8_t> MakeEventTable(const std::vector<AnimEvent>& events, bool withList = true,
                                           bool whole = false)
{
    GFF4DocumentForBuild b(YDBase::FourCC("EVT "), YDBase::FourCC("V1.0"));
    GFF4StructDefinition element(YDBase::FourCC("EVNT"));
    element.AddField(700, GFF4::Double);
    element.AddField(900, GFF4::Int32);
    if (whole)
    {
        element.AddField(950, GFF4::Int32);
        element.AddField(960, GFF4::String);
    }
    const int32_t index = b.AddStructDefinition(element);
    GFF4StructDefinition root(0);
    if (withList)
        root.AddField(AnimEventTable::EventListLabel, 0xC0000000u | index);
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(index, static_cast<uint32_t>(events.size()));
    for (size_t i = 0; i < events.size(); ++i)
    {
        GFF4BuildCursor e = b.ListAt(list).GetElement(static_cast<uint32_t>(i));
        if (events[i].seconds)
            e.WriteValueByLabel<double>(700, *events[i].seconds);
        if (events[i].id)
            e.WriteValueByLabel<int32_t>(900, *events[i].id);
        if (whole)
        {
            e.WriteValueByLabel<int32_t>(950, events[i].mask);
            e.SetOffsetField(e.FindField(960), b.AllocateString(YDBase::YDString(events[i].text.c_str())));
        }
    }
    GFF4BuildCursor r = b.GetRootCursor();
    if (withList)
        r.SetOffsetField(r.FindField(AnimEventTable::EventListLabel), list);
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    return {file.begin(), file.end()};
}

// An animation resource with its length (root field 4009), or without the field.
inline std::vector<uint8_t> MakeAnimation(std::optional<float> seconds)
{
    constexpr uint32_t LengthLabel = 4009;
    GFF4DocumentForBuild b(YDBase::FourCC("ANIM"), YDBase::FourCC("V4.0"));
    GFF4StructDefinition root(YDBase::FourCC("ANIM"));
    root.AddField(seconds ? LengthLabel : LengthLabel + 1, GFF4::Float);
    b.SetRootStructDefinition(root);
    b.GetRootCursor().WriteValueByLabel<float>(seconds ? LengthLabel : LengthLabel + 1, seconds.value_or(9.0f));
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    return {file.begin(), file.end()};
}

// One track of an animation resource: its name, key format and the counted block its key field
// points at (a 32-bit count, then the elements), as KeyBlock and FloatBlock write it.
struct AnimTrack
{
    std::u16string name;
    uint8_t format = 0;
    std::vector<uint8_t> block;
};

struct AnimationFile
{
    std::optional<float> length;
    std::u16string name;
    uint8_t additive = 0;
    uint8_t overlay = 0;
    uint8_t rootMotion = 0;
    uint8_t maskOverride = 0;
    int32_t retained = 0;
    std::vector<AnimTrack> tracks;
};

// A key: its 16-bit time and its value bytes.
struct AnimKey
{
    uint16_t time = 0;
    std::vector<uint8_t> value;
};

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> out;
    for (const float f : values)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        AppendLE32(out, bits);
    }
    return out;
}

// A key block; `count` overrides the stored count (a damaged file).
inline std::vector<uint8_t> KeyBlock(const std::vector<AnimKey>& keys, std::optional<uint32_t> count = std::nullopt)
{
    std::vector<uint8_t> out;
    AppendLE32(out, count.value_or(static_cast<uint32_t>(keys.size())));
    for (const AnimKey& key : keys)
    {
        out.push_back(static_cast<uint8_t>(key.time));
        out.push_back(static_cast<uint8_t>(key.time >> 8));
        out.insert(out.end(), key.value.begin(), key.value.end());
    }
    return out;
}

// A root-motion block: the count of floats, then the floats.
inline std::vector<uint8_t> FloatBlock(std::initializer_list<float> values, std::optional<uint32_t> count = std::nullopt)
{
    std::vector<uint8_t> out;
    AppendLE32(out, count.value_or(static_cast<uint32_t>(values.size())));
    const std::vector<uint8_t> floats = FloatBytes(values);
    out.insert(out.end(), floats.begin(), floats.end());
    return out;
}

// The tracks' key field is a generic reference to the block, which lies inside a byte list.
inline std::vector<uint8_t> MakeAnimation(const AnimationFile& file)
{
    GFF4DocumentForBuild b(YDBase::FourCC("ANIM"), YDBase::FourCC("V4.0"));
    GFF4StructDefinition node(YDBase::FourCC("NODE"));
    node.AddField(4000, GFF4::String);
    node.AddField(4001, GFF4::UInt8);
    node.AddField(4004, GFF4::GenericReference);
    const int32_t nodeIndex = b.AddStructDefinition(node);
    GFF4StructDefinition root(YDBase::FourCC("ANIM"));
    root.AddField(4005, 0xC0000000u | static_cast<uint32_t>(nodeIndex));
    root.AddField(4006, GFF4::String);
    root.AddField(4008, GFF4::UInt8);
    root.AddField(file.length ? 4009 : 4010, GFF4::Float);
    root.AddField(4011, GFF4::UInt8);
    root.AddField(4012, GFF4::UInt8);
    root.AddField(4013, GFF4::Int32);
    root.AddField(4040, GFF4::UInt8);
    b.SetRootStructDefinition(root);
    const uint32_t list = b.AllocateStructList(static_cast<uint32_t>(nodeIndex), static_cast<uint32_t>(file.tracks.size()));
    for (size_t i = 0; i < file.tracks.size(); ++i)
    {
        const AnimTrack& track = file.tracks[i];
        const uint32_t bytes = b.AllocateUInt8List(static_cast<uint32_t>(track.block.size()), track.block.data());
        GFF4BuildCursor e = b.ListAt(list).GetElement(static_cast<uint32_t>(i));
        e.SetOffsetField(e.FindField(4000), b.AllocateString(YDBase::YDString(track.name.c_str())));
        e.WriteValueByLabel<uint8_t>(4001, track.format);
        e.SetGenericReference(e.FindField(4004), GFF4::UInt8, bytes + 4);
    }
    GFF4BuildCursor r = b.GetRootCursor();
    r.SetOffsetField(r.FindField(4005), list);
    r.SetOffsetField(r.FindField(4006), b.AllocateString(YDBase::YDString(file.name.c_str())));
    r.WriteValueByLabel<uint8_t>(4008, file.rootMotion);
    r.WriteValueByLabel<float>(file.length ? 4009 : 4010, file.length.value_or(9.0f));
    r.WriteValueByLabel<uint8_t>(4011, file.additive);
    r.WriteValueByLabel<uint8_t>(4012, file.overlay);
    r.WriteValueByLabel<int32_t>(4013, file.retained);
    r.WriteValueByLabel<uint8_t>(4040, file.maskOverride);
    const std::span<const uint8_t> written = b.Write(GFF4::PlatformPC);
    return {written.begin(), written.end()};
}

inline std::string AsText(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}
}
