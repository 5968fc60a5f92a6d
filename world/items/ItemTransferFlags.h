#pragma once
// The item-transfer flags: one process-wide word that tells item code why items are moving (a
// pick-up by the player, a drop, a change to a creature outside the player's party, ...). An
// operation raises its bits for its own duration through ScopedItemTransferFlags, which puts the
// word back as it found it on every way out, exceptions included.
//
// Update thread only.

#include <cstdint>

namespace ItemTransferFlags
{
// A pick-up by the player.
constexpr uint32_t PlayerPickUp = 0x424;
// A drop by the player.
constexpr uint32_t PlayerDrop = 0x400;
// An item change of a creature outside the player's party.
constexpr uint32_t OutsideParty = 0x2;
// The player moved the item through the interface (item scripts are told so).
constexpr uint32_t FromInterface = 0x80;
// Equipping and moving to the backpack.
constexpr uint32_t Equip = 0x52;
constexpr uint32_t ToBackpack = 0x42;
// Set while a location restores its items from a save.
constexpr uint32_t Loading = 0x40;
// Set while default ammunition must be neither made nor destroyed (loading, party swaps).
constexpr uint32_t KeepDefaultAmmunition = 0x200;

// An add puts the item on its own place, never into another stack.
constexpr uint32_t NoMerge = 0x1;
// The possessor's scripts hear nothing of the change.
constexpr uint32_t Silent = 0x2;
// The item goes to a place the target chose itself.
constexpr uint32_t PlaceChosenByTarget = 0x8;
// A list location takes the item however full it is.
constexpr uint32_t IgnoreCapacity = 0x10;
// Told to the script that hears of a lost item.
constexpr uint32_t LostByPlayer = 0x20;
// Every location lets items in and out without asking its kind.
constexpr uint32_t Forced = 0x100;
// The possessor's scripts hear of the change at once rather than on the next event round.
constexpr uint32_t Immediate = 0x400;

uint32_t Get();
void Set(uint32_t flags);
}

class ScopedItemTransferFlags
{
public:
    explicit ScopedItemTransferFlags(uint32_t raise) : m_saved(ItemTransferFlags::Get())
    {
        ItemTransferFlags::Set(m_saved | raise);
    }
    ~ScopedItemTransferFlags() { ItemTransferFlags::Set(m_saved); }
    ScopedItemTransferFlags(const ScopedItemTransferFlags&) = delete;
    ScopedItemTransferFlags& operator=(const ScopedItemTransferFlags&) = delete;

private:
    uint32_t m_saved;
};
