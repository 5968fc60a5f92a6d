#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, register starting at 0xFFFFFFFF and
// complemented at the end; the checksum of zlib and IEEE 802.3). It is the engine's name hash:
// message names, attribute names, rule-table column names and resource names are all keyed by it,
// so its values are part of the data and must never change.
//
// Neither function folds case: callers that want a case-blind key lower-case the text first.

#include <cstddef>
#include <cstdint>

// CRC-32 of `length` bytes; 0 for an empty input.
uint32_t Crc32(const void* data, size_t length);

// CRC-32 of the first `length` characters of a wide text taken as their UTF-16LE bytes (low byte
// first), so it equals Crc32 over the same text stored as UTF-16LE on any host. 0 for length 0.
uint32_t Crc32Wide(const char16_t* text, size_t length);

// The same over a zero-terminated text; null counts as empty.
uint32_t Crc32Wide(const char16_t* text);
