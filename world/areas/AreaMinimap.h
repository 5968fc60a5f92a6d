#pragma once
// The explored map of one area as the area sees it. The area owns one, made when it loads, but the
// map belongs to the story side above the areas: the story side registers a factory here. Without
// a factory the area has no minimap, remembers no exploration and saves none.
//
// Update thread only.

#include "base/math/Vector3f.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class IAreaMinimap
{
public:
    virtual ~IAreaMinimap() = default;
    // A cleared bitmap of one bit per 6 x 6 cell over the rectangle.
    virtual void Init(float left, float top, float right, float bottom) = 0;
    // The area's own saved bytes: taken only when their count matches the bitmap's.
    virtual bool SetExploredBits(const uint8_t* bytes, size_t count) = 0;
    // A linked area's bytes, ORed in only when their count matches the bitmap's.
    virtual bool MergeExploredBits(const uint8_t* bytes, size_t count) = 0;
    virtual const uint8_t* GetExploredBits() const = 0;
    virtual size_t GetExploredByteCount() const = 0;
    // Makes this the minimap the interface shows and forgets the last marked cell.
    virtual void SetCurrent() = 0;
    // Marks the cell under the position explored when it is not the cell marked last.
    virtual void MarkExplored(const Math::Vector3f& position) = 0;
};

using AreaMinimapFactory = std::unique_ptr<IAreaMinimap> (*)();
void SetAreaMinimapFactory(AreaMinimapFactory factory);
// Null without a factory.
std::unique_ptr<IAreaMinimap> MakeAreaMinimap();
