#pragma once
// RoomSightMask: which room a creature or an asker stands in and which rooms that room sees, as
// two sets of room table indices below 128 (the layout's room bit and visible mask of the room,
// IRoomLayout::GetRoomBit and GetVisibleMask). An index of -1, or 128 and above, gives empty sets:
// such a room is seen by nothing.

#include <cstdint>

struct RoomSightMask
{
    static constexpr int32_t MaxRooms = 128;

    uint64_t own[2] = {0, 0};
    uint64_t visible[2] = {0, 0};

    static bool InRange(int32_t index) { return index >= 0 && index < MaxRooms; }
    // A room that sees only itself; visible rooms are added with AddVisible.
    static RoomSightMask ForRoom(int32_t index)
    {
        RoomSightMask mask;
        if (InRange(index))
        {
            mask.own[index >> 6] = 1ull << (index & 63);
            mask.visible[index >> 6] = mask.own[index >> 6];
        }
        return mask;
    }
    void AddVisible(int32_t index)
    {
        if (InRange(index))
            visible[index >> 6] |= 1ull << (index & 63);
    }
    void AddVisible(const RoomSightMask& other)
    {
        visible[0] |= other.visible[0];
        visible[1] |= other.visible[1];
    }
    // This room is among the rooms the other sees.
    bool IntersectsVisible(const RoomSightMask& other) const
    {
        return (own[0] & other.visible[0]) != 0 || (own[1] & other.visible[1]) != 0;
    }
    // The two rooms see a room in common.
    bool VisibleIntersects(const RoomSightMask& other) const
    {
        return (visible[0] & other.visible[0]) != 0 || (visible[1] & other.visible[1]) != 0;
    }
};
