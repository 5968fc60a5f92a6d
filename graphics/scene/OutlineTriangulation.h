#pragma once
// TriangulateOutline: the triangles of a closed outline in the XY plane, for the flat filled
// polygons the scene builds from outlines. The leftmost corner is clipped when its triangle holds no
// other outline point; otherwise the outline is cut along the diagonal from it to the leftmost point
// inside that triangle, one triangle is emitted at once and both pieces are triangulated apart.
// Only triangles that face +z can hold a point, so clockwise outlines are clipped corner by corner.
//
// The pieces wait on a work list rather than the call stack, and the whole walk is cut off after
// n * n + n steps for n points, so outlines that cross themselves or repeat points still end.

#include "base/math/Vector4f.h"

#include <cstdint>
#include <span>
#include <vector>

namespace GraphicsStructures
{
// Appends three points per triangle to `triangles` for the outline `indices` walks through
// `points` (the last index joins the first), emptying `indices` down to at most two entries. False
// (nothing appended, the list kept) for an index past the points or a point that is not finite;
// false also when the step cap cut the walk short (the triangles made so far stay).
bool TriangulateOutline(std::vector<uint32_t>& indices, std::span<const Math::Vector4f> points,
                        std::vector<Math::Vector4f>& triangles);
}
