#pragma once
// The sound kit's project file ("name.fev"), text of our own, one record a line, fields split by
// single blanks, lines ending in "\n":
//
//   YFEV 1
//   project <name>
//   categories <n>           then n lines:  <path> <volume 0..1>
//   reverbs <n>              then n lines:  <name> <the 25 ReverbProperties fields in order>
//   groups <n>               then n lines:  <path> <property count p>
//                            each followed by p lines:  property <name> int|float|text <value>
//   events <n>               then n lines:  <group path>/<name> <category path or -> sample|stream
//                                           <bank or -> <properties> <user properties>
//                                           <parameters> <entries>
//                            each followed by those counts of lines, in this order:
//                              property <index 1..43> <value>
//                              user <name> int|float|text <value>
//                              parameter <name> <minimum> <maximum> <seek speed> <velocity> <value>
//                              (a parameter's name may hold single blanks between its words)
//                              entry <length ms> once|loop <sync point count> <sync point ms>...
//                                    [wave <index>]
//   end
//
// Paths join names with "/"; a parent comes before its children. A text value is the rest of its
// line. An event's category is looked up in its own project, then in the loaded ones; "-" or an
// unknown path puts it in the master category. Its bank "<bank>.fsb" is opened under the folder or
// category prefix of the project file's name; a bank name must be a plain file name (no "/", "\",
// ":" or "..", at most kMaxNameLength characters). An entry with a wave plays that wave of the
// event's bank (layout in WaveBank.h) for its length; one without plays silence. An event without
// entries plays as one silent entry of length 0.
//
// The reader bounds every count and length (below) and refuses the whole file, registering
// nothing, on any line that does not fit: a missing or extra line, a count beyond its limit or
// beyond the lines there are, a number that does not parse or lies outside its range, sync points
// out of order or beyond their entry, a duplicate path, an unknown parent.

#include <cstdint>

namespace FmodKit
{
inline constexpr uint32_t kMaxProjectBytes = 4u << 20;
inline constexpr uint32_t kMaxBankBytes = 256u << 20;
inline constexpr uint32_t kMaxNameLength = 255;
inline constexpr uint32_t kMaxPathDepth = 16;
inline constexpr uint32_t kMaxCategories = 1024;
inline constexpr uint32_t kMaxReverbs = 256;
inline constexpr uint32_t kMaxGroups = 4096;
inline constexpr uint32_t kMaxEvents = 16384;
inline constexpr uint32_t kMaxUserProperties = 64;
inline constexpr uint32_t kMaxParameters = 32;
inline constexpr uint32_t kMaxEntries = 256;
inline constexpr uint32_t kMaxSyncPoints = 256;
inline constexpr uint32_t kMaxEntryLengthMs = 24u * 3600u * 1000u;
inline constexpr uint32_t kMaxTextLength = 4095;
}
