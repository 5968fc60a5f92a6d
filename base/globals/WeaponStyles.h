#pragma once
// Weapon styles: which animation banks a creature uses for the weapons it holds, and the number
// the creature code derives from the style.

#include <cstdint>

namespace Globals
{
// A weapon style: its id, the animation set and overlay set of its combat animations, and its
// kind number (how many hands it draws: 1 one weapon or weapon and shield, 2 dual weapons, 3
// two-handed, 0 none).
struct WeaponStyleBanks
{
    int32_t style;
    const char16_t* baseBank;
    const char16_t* overlayBank;
    int32_t kind;
};

inline constexpr int32_t WeaponStyleCount = 5;
inline constexpr WeaponStyleBanks WeaponStyleTable[WeaponStyleCount] = {
    {-1, u"", u"", 0},
    {0, u"OW.anb", u"OWOverlay.anb", 1},
    {1, u"WS.anb", u"WSOverlay.anb", 1},
    {2, u"TW.anb", u"TWOverlay.anb", 3},
    {3, u"DW.anb", u"DWOverlay.anb", 2},
};

// What the style choice looks at in a creature's equipment. The item kinds and the style test
// belong to the items code; only the order of the choice is fixed here.
struct EquippedWeapons
{
    bool hasMainHand = false;
    int32_t mainHandKind = 0;
    bool mainHandPassesStyleTest = false;
    bool hasOffHand = false;
    int32_t offHandKind = 0;
};

// -1 without a main-hand item of kind 2; 2 when it passes the style test; otherwise by the
// off-hand item: none gives 0, kind 3 gives 1, kind 2 gives 3, any other item -1.
int32_t SelectWeaponStyle(const EquippedWeapons& weapons);

// The banks of a style; an unknown style gets the empty banks of style -1.
const WeaponStyleBanks& GetWeaponStyleBanks(int32_t style);

// Styles 0 and 1 give 336, 2 gives 337, 3 gives 338, any other 0.
int32_t GetWeaponStyleNumber(int32_t style);
}

using WeaponStyle = Globals::WeaponStyleBanks;
