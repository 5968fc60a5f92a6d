#pragma once
// The animation files that tests build: an event table (".evt") as the animation tools write it
// and an animation resource holding only its length.

#include "resources/gff4/AnimEventTable.h"
#include "resources/gff4/GFF4DocumentForBuild.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace QmTest
{
struct AnimEvent
{
    std::optional<double> seconds;
    std::optional<int32_t> id;
};

// The element labels are arbitrary: readers go by the fields' order. Without the list the root
// has no event field at all.
inline std::vector<uint8_t> MakeEventTable(const std::vector<AnimEvent>& events, bool withList = true)
{
    GFF4DocumentForBuild b(YDBase::FourCC("EVT "), YDBase::FourCC("V1.0"));
    GFF4StructDefinition element(YDBase::FourCC("EVNT"));
    element.AddField(700, GFF4::Double);
    element.AddField(900, GFF4::Int32);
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

inline std::string AsText(const std::vector<uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}
}
