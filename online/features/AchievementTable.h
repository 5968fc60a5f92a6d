#pragma once
// The columns of the achievement table (rules table 268, worksheet "Achievement"), by the hashes
// under which the table stores them (C2DASource::HashColumnName of the lower-cased name). The
// names are the columns' own where the table's hash gives them away; the required count and the
// interface's flag are known by their hashes only.

#include <cstdint>

namespace AchievementColumn
{
// The achievement's text id, at most 31 characters; what scripts and the service name it by.
constexpr uint32_t Name = 0xBB263395u;      // "achievementid"
constexpr uint32_t Group = 0x781B98A7u;     // "groupid"
constexpr uint32_t Title = 0xA77DBFD8u;     // "titlestrref"
constexpr uint32_t Description = 0x50A903B6u; // "descstrref"
constexpr uint32_t ExtraText = 0x364DEE94u; // "requiresstrref"
constexpr uint32_t HowTo = 0xC2CE7B64u;     // "howtostrref"
constexpr uint32_t Reward = 0x04DDA99Au;    // "rewardstrref"
constexpr uint32_t Points = 0x6266D022u;    // "points"
constexpr uint32_t Icon = 0xBCDDB871u;      // "icon"
constexpr uint32_t Secret = 0x40EAEA0Eu;    // "secret"
// The count at which counting unlocks the achievement; negative disables it.
constexpr uint32_t RequiredCount = 0xE43D219Bu;
// Kept for the interface; the online features do not read it.
constexpr uint32_t TableFlag = 0x1B551776u;
constexpr uint32_t SortOrder = 0x931E39A0u; // "sortorder"
}
