#pragma once
// The columns of rules table 2 (appearances) that locomotion reads, by the hash of their names:
// the locomotion speeds the movement controller ramps to and the animation controller blends by,
// and what the animation controller alone reads.

#include <cstdint>

namespace LocomotionColumns
{
inline constexpr int32_t Table = 2;
inline constexpr uint32_t WalkSpeed = 0x958F23C8u;
inline constexpr uint32_t RunSpeed = 0xA0DCD78Cu;
inline constexpr uint32_t AlternateSpeed = 0x0DC3EBB2u;
inline constexpr uint32_t AlternateFacingSpeed = 0x03186054u;
inline constexpr uint32_t SetName = 0xEB48D02Au;
inline constexpr uint32_t AlternateSetName = 0x75F492ECu;
inline constexpr uint32_t WalkAnimationSpeed = 0xCD9CC343u;
inline constexpr uint32_t RunAnimationSpeed = 0xBD6D4446u;
inline constexpr uint32_t AlternateStrafeAnimationSpeed = 0x7FB8C4E9u;
inline constexpr uint32_t AlternateAnimationSpeed = 0x10727878u;
}
