#pragma once
// CWalkHitInfo: the first hit of an area's walk test (CCArea::TestWalkLine and the step and
// corridor tests built on it): point, normal, the hit's flags and value, with their validity bits
// and two counters the test sets to 1.

#include "base/math/CollisionObject.h"

#include <cstdint>

class CWalkHitInfo final : public Math::CollisionOutputParameter
{
public:
    static constexpr uint32_t HasFlags = 0x4;
    static constexpr uint32_t HasValue = 0x8;

    int32_t hitCount = 0;
    int32_t recordCount = 0;
};
