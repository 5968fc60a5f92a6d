/*
 * Builds talk table files in memory in two steps: Place lays the strings out as a hash table with
 * linear probing, and WriteSlots turns the slots into file bytes. Write does both, while tests
 * that need a gap or a full ring call WriteSlots with slots of their own. Placement uses
 * LoadedTalkTable's hash, so the file and the lookup agree on where a chain starts.
 */
#pragma once
// Writes talk tables for tests and benchmarks through the GFF V4.0 builder: list 19001 of slots,
// each with its string id (19002, -1 when empty) and text (19003).

#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "resources/tlk/LoadedTalkTable.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TlkTest
{
struct Slot
{
    // The default makes a vector of n fresh slots a table of n empty ones.
    uint32_t id = LoadedTalkTable::EmptySlot;
    std::u16string text;
};

// Places each string where a lookup looks first, stepping past taken slots.
inline std::vector<Slot> Place(const std::vector<std::pair<uint32_t, std::u16string>>& strings, uint32_t slotCount)
{
    std::vector<Slot> slots(slotCount);
    for (const auto& [id, text] : strings)
    {
        uint32_t s = LoadedTalkTable::HashStringId(id) % slotCount;
        // Needs at least as many slots as strings, or this loop never ends. With 5 slots and slot
        // 4 taken, the next try is (4 + 1) % 5 = 0. A repeated id gets a second slot further
        // along.
        while (slots[s].id != LoadedTalkTable::EmptySlot)
            s = (s + 1) % slotCount;
        slots[s] = {id, text};
    }
    return slots;
}

inline std::vector<uint8_t> WriteSlots(const std::vector<Slot>& slots, bool withTextField = true)
{
    GFF4DocumentForBuild b(YDBase::FourCC("TLK "), YDBase::FourCC("V0.5"));
    GFF4StructDefinition slot(YDBase::FourCC("STRN"));
    slot.AddField(19002, GFF4::UInt32);
    if (withTextField)
        slot.AddField(19003, GFF4::String);
    // The slot definition is added first because the root's list field carries its index in the
    // type word.
    const int32_t slotIndex = b.AddStructDefinition(slot);
    GFF4StructDefinition root(YDBase::FourCC("TLK "));
    root.AddField(19001, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(slotIndex));
    b.SetRootStructDefinition(root);
    if (!slots.empty())
    {
        const uint32_t list = b.AllocateStructList(static_cast<uint32_t>(slotIndex), static_cast<uint32_t>(slots.size()));
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const uint32_t text = withTextField ? b.AllocateString(YDBase::YDString(slots[i].text.data(), static_cast<uint32_t>(slots[i].text.size()))) : GFF4::NoOffset;
            // The cursor is taken anew for each slot, after that slot's string is allocated, so
            // none is used across an allocation.
            GFF4BuildCursor cursor = b.ListAt(list).GetElement(static_cast<uint32_t>(i));
            cursor.WriteValueByLabel<uint32_t>(19002, slots[i].id);
            if (withTextField)
                cursor.SetOffsetField(cursor.FindField(19003), text);
        }
        GFF4BuildCursor top = b.GetRootCursor();
        top.SetOffsetField(top.FindField(19001), list);
    }
    const std::span<const uint8_t> file = b.Write(GFF4::PlatformPC);
    // The span does not own its bytes, so they are copied out before the local builder is
    // destroyed.
    return std::vector<uint8_t>(file.begin(), file.end());
}

inline std::vector<uint8_t> Write(const std::vector<std::pair<uint32_t, std::u16string>>& strings, uint32_t slotCount)
{
    return WriteSlots(Place(strings, slotCount));
}

inline std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
}
