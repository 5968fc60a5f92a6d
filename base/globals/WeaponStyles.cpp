/*
 * Turns a creature's equipment into a style id, and that id into animation banks or a number, with
 * -1 standing for no style throughout.
 */
#include "base/globals/WeaponStyles.h"

namespace Globals
{
namespace
{
constexpr int32_t WeaponKind = 2;
constexpr int32_t ShieldKind = 3;
}

int32_t SelectWeaponStyle(const EquippedWeapons& weapons)
{
    if (!weapons.hasMainHand || weapons.mainHandKind != WeaponKind)
        return -1;
    // Tested before the off hand, so a passing main-hand item gives 2 even beside a shield.
    if (weapons.mainHandPassesStyleTest)
        return 2;
    if (!weapons.hasOffHand)
        return 0;
    if (weapons.offHandKind == ShieldKind)
        return 1;
    // An off-hand item that is neither a weapon nor a shield leaves the creature without a style.
    return weapons.offHandKind == WeaponKind ? 3 : -1;
}

const WeaponStyleBanks& GetWeaponStyleBanks(int32_t style)
{
    for (const WeaponStyleBanks& row : WeaponStyleTable)
    {
        if (row.style == style)
            return row;
    }
    // Row 0 has to stay the style -1 row, because unknown ids end up here.
    return WeaponStyleTable[0];
}

int32_t GetWeaponStyleNumber(int32_t style)
{
    switch (style)
    {
    case 0:
    case 1:
        return 336;
    case 2:
        return 337;
    case 3:
        return 338;
    default:
        return 0;
    }
}
}
