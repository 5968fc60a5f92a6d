#pragma once
// LoadedTalkTable: one talk table read in place from its bytes. A talk table is a GFF V4.0
// document whose root holds an open-addressed hash table of string slots: list 19001 of slot
// structs, each with the string id in field 19002 (-1 for an empty slot) and the text in field
// 19003. An id lives at slot HashStringId(id) mod n, or at the next free slot after it, wrapping.
//
// The table does not own its bytes: whoever made it keeps them alive (a resource handle).

#include "resources/gff4/GFF4StructView.h"

#include "base/text/YDString.h"

#include <cstddef>
#include <cstdint>

class LoadedTalkTable
{
public:
    static constexpr uint32_t SlotListLabel = 19001;
    static constexpr uint32_t SlotIdLabel = 19002;
    static constexpr uint32_t SlotTextLabel = 19003;
    static constexpr uint32_t EmptySlot = 0xFFFFFFFFu;

    LoadedTalkTable(const uint8_t* data, size_t length, const YDBase::YDString& baseName);

    // Thomas Wang's 32-bit integer hash: where the writer placed the id.
    static uint32_t HashStringId(uint32_t id);

    // True and the text when the table holds the id; the output is untouched otherwise.
    bool Find(uint32_t id, YDBase::YDString& out) const;

    const YDBase::YDString& GetBaseName() const { return m_baseName; }
    // Why the bytes cannot be a whole talk table (no GFF V4.0 document, a slot list cut short), or
    // null.
    const char* GetDamage() const { return m_damage; }
    uint32_t GetSlotCount() const { return m_slotCount; }
    // The id and text of a slot, for listing a whole table; false past the slots.
    bool GetSlot(uint32_t slot, uint32_t& id, YDBase::YDString& text) const;

private:
    YDBase::YDString m_baseName;
    GFF4ListView m_slots;
    uint32_t m_slotCount = 0;
    const char* m_damage = nullptr;
    GFF4FieldRef m_idField;
    GFF4FieldRef m_textField;
};
