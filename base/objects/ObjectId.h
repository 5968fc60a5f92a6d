#pragma once
// Game objects refer to one another only by 32-bit object ids issued by the object registry
// (CGameObjectArray) and resolve them each time they need the object.

#include <cstdint>

using ObjectId = uint32_t;

// The id that names no object.
inline constexpr ObjectId InvalidObjectId = 0xFFFFFFFFu;
