/*
 * Reads single cells through ItemRules and turns a missing cell into a fallback chosen by each
 * lookup. Placements are read into a local struct first and handed out only when the row's gate
 * passes, then turned into a position and facing by two rotations. Name questions go to the shared
 * RowNameTable instead of the rules.
 */
#include "world/movement/RulesLookups.h"

#include "base/math/Quaternion.h"
#include "world/items/ItemRules.h"
#include "world/movement/RowNameTable.h"
#include "world/objects/IAnimatedModel.h"

namespace
{
constexpr uint32_t Table0FlagsColumn = 0x12A02374u;
constexpr uint32_t Table0ByteColumn = 0x07EF3CC0u;
constexpr uint32_t Table0ValueAColumn = 0xFFC372E7u;
constexpr uint32_t Table0ValueBColumn = 0xC47761F2u;
constexpr uint32_t Table0ValueCColumn = 0xE991BD51u;
constexpr int32_t Table102 = 102;
constexpr int32_t Table103 = 103;
constexpr uint32_t Table102Column = 0x2855ABECu;
constexpr uint32_t Table102AlternateColumn = 0xF95409F5u;
constexpr int32_t Table102Default = 250;
constexpr uint32_t PlacementGateColumn = 0x414A699Cu;
constexpr uint32_t PlacementAngleBColumn = 0x92321B14u;
constexpr uint32_t PlacementAngleCColumn = 0x85FFD766u;
constexpr uint32_t PlacementDistanceColumn = 0x909085DAu;

// The fallback is returned outright on failure, so the result does not depend on what a failed
// read leaves in the local.
int32_t Table0Int(int32_t row, uint32_t column, int32_t fallback)
{
    int32_t value = fallback;
    if (!ItemRules::Get().GetInt(RulesLookups::AnimationTable, row, column, value))
        return fallback;
    return value;
}
}

namespace RulesLookups
{
bool HasTable0Flags(int32_t row, int32_t mask)
{
    // One shared bit is enough: flags 4 with mask 6 gives true, flags 1 with mask 6 gives false. A
    // mask of 0 never matches.
    return row != 0 && (Table0Int(row, Table0FlagsColumn, 0) & mask) != 0;
}

uint8_t GetTable0Byte(int32_t row)
{
    // The cast keeps only the low eight bits, so a cell of 300 comes back as 44.
    return row == 0 ? 0 : static_cast<uint8_t>(Table0Int(row, Table0ByteColumn, 0));
}

int32_t GetTable0ValueA(int32_t row)
{
    return Table0Int(row, Table0ValueAColumn, 0);
}

int32_t GetTable0ValueB(int32_t row)
{
    return Table0Int(row, Table0ValueBColumn, 0);
}

int32_t GetTable0ValueC(int32_t row)
{
    // The fallback is -1 here, so a stored 0 can be told from a missing cell.
    return Table0Int(row, Table0ValueCColumn, -1);
}

int32_t GetTable102Value(int32_t row, bool secondTable, bool alternateColumn)
{
    const ItemRules& rules = ItemRules::Get();
    const int32_t table = secondTable ? Table103 : Table102;
    if (!rules.HasTable(table))
        return 0;
    int32_t value = 0;
    // Only zero is replaced by the default; a negative cell is returned as it stands.
    if (!rules.GetInt(table, row, alternateColumn ? Table102AlternateColumn : Table102Column, value) || value == 0)
        return Table102Default;
    return value;
}

bool ReadOffsetPlacement(int32_t table, int32_t row, OffsetPlacement& out)
{
    const ItemRules& rules = ItemRules::Get();
    OffsetPlacement placement;
    // Written as a negated comparison so that a not-a-number gate is rejected along with zero and
    // negative ones.
    if (!rules.GetFloat(table, row, PlacementGateColumn, placement.gate) || !(placement.gate > 0.0f))
        return false;
    // The results of these three reads are ignored: once the gate passes, a missing angle or
    // distance does not reject the row.
    rules.GetFloat(table, row, PlacementAngleBColumn, placement.angleB);
    rules.GetFloat(table, row, PlacementAngleCColumn, placement.angleC);
    rules.GetFloat(table, row, PlacementDistanceColumn, placement.distance);
    out = placement;
    return true;
}

bool ComputeOffsetPlacement(int32_t table, int32_t row, const Math::Vector3f& position, const Math::Vector3f& facing,
                            Math::Vector3f& placedPosition, Math::Vector3f& placedFacing)
{
    OffsetPlacement placement;
    if (!ReadOffsetPlacement(table, row, placement))
        return false;
    const Math::Vector3f offset =
        Math::QuaternionRotate(Math::QuaternionFromEulerDegrees(-placement.angleC, 0.0f, 0.0f), facing);
    // Rotation keeps the length of the facing, so the thing lands exactly `distance` away only for
    // a facing of length 1; a facing of length 2 doubles it.
    placedPosition = position + offset * placement.distance;
    // With angleB 0 the placed facing points back along the given one; with 180 it is left
    // unturned.
    placedFacing =
        Math::QuaternionRotate(Math::QuaternionFromEulerDegrees(180.0f - placement.angleB, 0.0f, 0.0f), facing);
    return true;
}

bool HasRowName(int32_t row)
{
    // Answers false for every row until a name lookup has built the table.
    return RowNameTable::Instance().HasRow(row);
}

uint32_t GetEventAnimationId(const AnimationEvent& event)
{
    // A model that names the animation is read by name; one that numbers it already gave the id.
    if (event.animationName.IsEmpty())
        return event.animation;
    // An unknown name yields 0; the event's own number is not used as a second choice.
    return static_cast<uint32_t>(RowNameTable::Instance().FindRow(event.animationName));
}
}
