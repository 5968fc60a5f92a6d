#pragma once
// One waypoint of a stage area as its users read it: the waypoint's tag, position and facing.

#include "base/math/Vector3f.h"
#include "base/text/YDString.h"

struct StageWaypoint
{
    YDBase::YDString tag;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector3f facing{0.0f, 0.0f, 0.0f};
};
