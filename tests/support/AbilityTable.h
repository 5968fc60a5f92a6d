#pragma once
// Rules table 1 (the abilities) for test tables: its columns in file order, as the ability set and
// the party read them, and one row with the values tests rarely vary.

#include "tests/resources/rules/GdaTestFiles.h"

#include <cstdint>
#include <vector>

namespace AbilityRulesTable
{
inline std::vector<GdaTest::Column> Columns()
{
    using GdaTest::H;
    using GdaTest::Kind;
    return {
        {H(u"ID"), Kind::Int},           {H(u"abilitytype"), Kind::Int},    {H(u"usetype"), Kind::Int},
        {H(u"showinchargen"), Kind::Int}, {H(u"label"), Kind::String},      {H(u"icon"), Kind::String},
        {H(u"prereqability"), Kind::Int}, {H(u"prereqlevel"), Kind::Int},    {H(u"prereqattribute"), Kind::Int},
        {0x7CFE85D1u, Kind::Int},         {H(u"guitype"), Kind::Int},        {H(u"conditions"), Kind::Int},
        {H(u"condition_mode"), Kind::Int}, {H(u"cooldown"), Kind::Float},    {H(u"cost"), Kind::Float},
        {H(u"costupkeep"), Kind::Float},  {H(u"namestrref"), Kind::Int},     {H(u"descstrref"), Kind::Int},
        {H(u"tooltipstrref"), Kind::Int}, {0x0F642429u, Kind::Int},          {H(u"flags"), Kind::Int},
    };
}

// `prereq` -1: no prerequisite ability.
inline std::vector<GdaTest::Cell> Row(int32_t id, int32_t type, int32_t prereq = -1, int32_t guiType = 1,
                                      int32_t flags = 0)
{
    using GdaTest::F;
    using GdaTest::I;
    using GdaTest::S;
    return {I(id), I(type), I(1), I(1),    S(u"ability"), S(u"ico"), I(prereq), I(1), I(-1), I(-1), I(guiType),
            I(0),  I(0),    F(0.0f), F(0.0f), F(0.0f),     I(1),      I(2),      I(3), I(0),  I(flags)};
}
}
