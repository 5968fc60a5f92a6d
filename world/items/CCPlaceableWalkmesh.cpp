// The placeable's walkmeshes (one footprint grid per state, from its ".pwk" file), their stamps in
// the area's path grid, the footprint test, the use points and the approach positions.

#include "world/items/CCPlaceable.h"

#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/math/Intersection2D.h"
#include "base/math/Quaternion.h"
#include "resources/gff4/GFF4StructView.h"
#include "resources/gff4/GFF4Types.h"
#include "resources/manager/ResourceHandle.h"
#include "world/areas/CCArea.h"
#include "world/areas/PathAgent.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/ItemRules.h"
#include "world/objects/CCCreature.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
constexpr uint32_t PlaceableWalkmeshListField = 3016;
constexpr uint32_t PlaceableWalkmeshPriority = 3;
// A walkmesh file is small; more states than this is a damaged list, not a placeable.
constexpr uint32_t PlaceableMaxWalkmeshStates = 256;

// A resource name is at most 32 characters of letters, digits, '_' and '-'; anything else (a path,
// a drive, a wild card) is refused before it reaches the resource manager.
bool IsPlaceableResourceName(const YDBase::YDString& name)
{
    // An empty name is refused here because the loop below would let it through. The limit applies
    // before LoadWalkmesh adds ".pwk".
    if (name.IsEmpty() || name.Length() > 32)
        return false;
    for (size_t i = 0; i < name.Length(); ++i)
    {
        const char16_t c = name[i];
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                             c == u'_' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

Math::Vector3f PlaceableFacingOf(const CCObject& object)
{
    const Math::Vector4f& facing = object.GetFacing();
    return {facing.x, facing.y, facing.z};
}
}

// The grid of list element i lands at index i, and that index is the state GetWalkmesh takes, so
// elements must not be skipped or reordered. Unreadable data gives an empty vector.
std::vector<std::shared_ptr<PathGrid>> CCPlaceable::ReadWalkmeshFile(const uint8_t* data, size_t size,
                                                                     const YDBase::YDString& name)
{
    std::vector<std::shared_ptr<PathGrid>> grids;
    if (!data || size <= GFF4::HeaderSize || !GFF4StructView::IsReadableFile(data, size))
    {
        QM_LOG(Error, u"Placeables: walkmesh \"%ls\" is not a GFF V4.0 file", name.c_str());
        return grids;
    }
    const GFF4StructView root = GFF4StructView::GetRootStruct(data, size);
    const GFF4ListView list = root.GetListByLabel(PlaceableWalkmeshListField);
    // A list of 300 elements yields grids for its first 256; the rest are dropped without a
    // message.
    const uint32_t count = std::min(list.IsEmpty() ? 0u : list.GetCount(), PlaceableMaxWalkmeshStates);
    grids.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        grids[i] = PathfindingSystem::ReadFootprintGrid(list.GetElement(i), name);
    return grids;
}

void CCPlaceable::LoadWalkmesh()
{
    static const uint32_t modelColumn = Crc32Wide(u"modelname");
    YDBase::YDString model;
    if (!ItemRules::Get().GetString(AppearanceTable, m_appearance, modelColumn, model))
        return;
    // Set before the name and the resource are tried, so it is also true when the walkmesh is
    // refused or absent. Only an appearance without a model name returns earlier and leaves the
    // flag as it was.
    m_walkmeshRead = true;
    const YDBase::YDString base = YDBase::YDString::Formatted(u"%ls_%d", model.c_str(), m_appearance);
    // Model "chest" with appearance 12 gives "chest_12", then "chest_12.pwk". The check runs on
    // the base name because the '.' of the extension would fail it.
    if (!IsPlaceableResourceName(base))
    {
        QM_LOG(Error, u"Placeables: \"%ls\" cannot name a walkmesh", base.c_str());
        return;
    }
    const YDBase::YDString name = base + u".pwk";
    YDResMan::ResourceHandle resource = YDResMan::RequestResourceAndWait(name, PlaceableWalkmeshPriority);
    if (!resource.GetData())
        return;
    m_walkmeshes = ReadWalkmeshFile(resource.GetData(), resource.GetSize(), name);
}

// Null means a negative state, a state past the last grid, or an element that holds no grid, so
// callers test the result before using it. The grid stays owned by m_walkmeshes.
const PathGrid* CCPlaceable::GetWalkmesh(int32_t state) const
{
    return state >= 0 && state < static_cast<int32_t>(m_walkmeshes.size()) ? m_walkmeshes[state].get() : nullptr;
}

bool CCPlaceable::MayStampWalkmesh(int32_t state) const
{
    if (!GetWalkmesh(state) || GetAreaId() == InvalidObjectId)
        return false;
    // -1 has its lowest bit set too, so it must be excluded before the bit test. Modes 1 and 3
    // block the stamp unless the placeable is a door; 0 and 2 do not.
    if (m_doorComponentMode != -1 && (m_doorComponentMode & 1) != 0 && !IsDoor())
        return false;
    return !(m_currentHealth <= 0 && IsRemovedWhenDead());
}

void CCPlaceable::StampWalkmesh(int32_t state, int32_t mode)
{
    PathfindingSystem* paths = PathfindingSystem::GetExisting();
    if (!paths || !MayStampWalkmesh(state))
        return;
    paths->StampPlaceableFootprint(GetAreaId(), GetPositionValue(), PlaceableFacingOf(*this), *GetWalkmesh(state), mode);
}

void CCPlaceable::SetObstacleFlag(bool flag, bool force)
{
    // `force` repeats the highlight and the stamp when the flag has not changed; without it an
    // equal flag does nothing.
    if (flag == m_obstacle && !force)
        return;
    m_obstacle = flag;
    RefreshHighlight();
    if (flag)
        MarkWalkmeshCells();
    else
        UnmarkWalkmeshCells();
}

void CCPlaceable::MarkWalkmeshCells()
{
    PathfindingSystem* paths = PathfindingSystem::GetExisting();
    if (paths && GetWalkmesh(m_state) && GetAreaId() != InvalidObjectId)
        paths->StampPlaceableAvoidance(GetAreaId(), GetPositionValue(), PlaceableFacingOf(*this), *GetWalkmesh(m_state), 0);
}

// The reverse of MarkWalkmeshCells, told apart by the last argument (0 marks, 1 unmarks). Both use
// the current state, position and facing, so they address the same footprint only if none of these
// changed in between.
void CCPlaceable::UnmarkWalkmeshCells()
{
    PathfindingSystem* paths = PathfindingSystem::GetExisting();
    if (paths && GetWalkmesh(m_state) && GetAreaId() != InvalidObjectId)
        paths->StampPlaceableAvoidance(GetAreaId(), GetPositionValue(), PlaceableFacingOf(*this), *GetWalkmesh(m_state), 1);
}

bool CCPlaceable::IsPointInFootprint(const Math::Vector3f& point) const
{
    const PathGrid* grid = GetWalkmesh(m_state);
    if (!grid || grid->GetRowCount() <= 0 || grid->GetColumnCount() <= 0)
        return false;
    const int32_t lastRow = grid->GetRowCount() - 1;
    const int32_t lastColumn = grid->GetColumnCount() - 1;
    const float half = grid->GetCellSize() * 0.5f;
    const Math::Quaternion rotation = Math::RotationBetween(Math::Vector3f::UnitY(), PlaceableFacingOf(*this));
    // The corners run around the outline in order; swapping two neighbours would make a crossed
    // polygon. They are moved out by half a cell because cell centres lie inside the edge: with
    // cells of 0.5 the shift is 0.25.
    const std::array<Math::Vector3f, 4> corners = {
        grid->GetCellCentre(0, 0) + Math::Vector3f{-half, -half, 0.0f},
        grid->GetCellCentre(0, lastColumn) + Math::Vector3f{half, -half, 0.0f},
        grid->GetCellCentre(lastRow, lastColumn) + Math::Vector3f{half, half, 0.0f},
        grid->GetCellCentre(lastRow, 0) + Math::Vector3f{-half, half, 0.0f},
    };
    std::array<Math::Vector3f, 4> world;
    for (size_t i = 0; i < corners.size(); ++i)
        world[i] = Math::QuaternionRotate(rotation, corners[i]) + GetPositionValue();
    return Math::PointInPolygon2D(point, world);
}

// --- use points ------------------------------------------------------------------------------------

void CCPlaceable::SetUsePoints(std::vector<Math::Vector3f> points)
{
    m_usePoints = std::make_shared<std::vector<Math::Vector3f>>(std::move(points));
}

Math::Vector3f CCPlaceable::GetNearestUsePoint(const Math::Vector3f& position) const
{
    // Without use points the placeable's own position serves as one, so the caller gets a usable
    // point either way.
    if (!m_usePoints || m_usePoints->empty())
        return GetPositionValue();
    float best = std::numeric_limits<float>::max();
    Math::Vector3f nearest = (*m_usePoints)[0];
    for (const Math::Vector3f& point : *m_usePoints)
    {
        // The distance includes height. The comparison is strict, so of two equally near points
        // the earlier one in the list wins.
        const float distance = (point - position).Length();
        if (distance < best)
        {
            best = distance;
            nearest = point;
        }
    }
    return nearest;
}

// --- approach ----------------------------------------------------------------------------------------

bool CCPlaceable::SegmentIntersect2D(const Math::Vector3f& a1, const Math::Vector3f& a2, const Math::Vector3f& b1,
                                     const Math::Vector3f& b2, Math::Vector3f& out)
{
    // Solves a1 + s * (a2 - a1) = b1 + t * (b2 - b1) in x and y. For (0,0)-(4,0) against
    // (2,-1)-(2,1) the denominator is 8, s and t are both 0.5, and the crossing is (2,0).
    const float dx = a2.x - a1.x;
    const float dy = a2.y - a1.y;
    const float ex = b2.x - b1.x;
    const float ey = b2.y - b1.y;
    const float denominator = ey * dx - dy * ex;
    // Zero for parallel segments and for one without length. Segments that overlap on one line
    // therefore count as no crossing.
    if (denominator == 0.0f)
        return false;
    const float s = (ex * (a1.y - b1.y) - ey * (a1.x - b1.x)) / denominator;
    const float t = (dx * (a1.y - b1.y) - dy * (a1.x - b1.x)) / denominator;
    if (!(s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f))
        return false;
    // Only x and y are written, and only on a hit: the caller's z, and the whole point after a
    // miss, stay as they were.
    out.x = a1.x + s * dx;
    out.y = a1.y + s * dy;
    return true;
}

CCPlaceable::ApproachPoints CCPlaceable::ComputeApproachPoints(const Math::Vector3f& actor, float actorRadius)
{
    ApproachPoints result;
    const PathGrid* grid = GetWalkmesh(m_state);
    if (!grid || grid->GetRowCount() <= 0 || grid->GetColumnCount() <= 0)
        return result;
    const int32_t lastRow = grid->GetRowCount() - 1;
    const int32_t lastColumn = grid->GetColumnCount() - 1;
    const Math::Vector3f facing = PlaceableFacingOf(*this);
    const Math::Quaternion rotation = Math::RotationBetween(Math::Vector3f::UnitY(), facing);
    const Math::Vector3f& origin = GetPositionValue();
    // The corners sit half a unit outside the corner cells' centres whatever the cell size: the
    // approach keeps to the shape as the walkmesh's author drew it.
    std::array<Math::Vector3f, 4> corners = {
        grid->GetCellCentre(0, 0) + Math::Vector3f{-0.5f, -0.5f, 0.0f},
        grid->GetCellCentre(lastRow, 0) + Math::Vector3f{-0.5f, 0.5f, 0.0f},
        grid->GetCellCentre(lastRow, lastColumn) + Math::Vector3f{0.5f, 0.5f, 0.0f},
        grid->GetCellCentre(0, lastColumn) + Math::Vector3f{0.5f, -0.5f, 0.0f},
    };
    // The middle of the diagonal is taken in grid space, then turned and moved exactly as the
    // corners are, so it stays inside the outline.
    Math::Vector3f centre = corners[0] + (corners[2] - corners[0]) / 2.0f;
    for (Math::Vector3f& corner : corners)
        corner = Math::QuaternionRotate(rotation, corner) + origin;
    centre = Math::QuaternionRotate(rotation, centre) + origin;

    const float cellSize = grid->GetCellSize();
    const float width = static_cast<float>(grid->GetColumnCount()) * cellSize;
    const float depth = static_cast<float>(grid->GetRowCount()) * cellSize;
    const float longer = std::max(width, depth);
    const float shorter = std::min(width, depth);
    // The square of half the footprint's diagonal: 4 by 2 units gives 16/4 + 4/4 = 5.
    // GetApproachPosition takes the root before using it as a distance.
    result.reach = longer * longer / 4.0f + shorter * shorter / 4.0f;

    bool hit = false;
    Math::Vector3f point = actor;
    for (size_t i = 0; i < corners.size() && !hit; ++i)
        hit = SegmentIntersect2D(centre, actor, corners[i], corners[(i + 1) % corners.size()], point);
    const auto flatDistanceSquared = [](const Math::Vector3f& a, const Math::Vector3f& b) {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    };
    if (!hit)
    {
        // No edge was crossed, so an actor nearer than a corner is standing inside the outline and
        // keeps its place (code -1). Farther away, the result goes back without a point.
        if (flatDistanceSquared(actor, centre) >= flatDistanceSquared(corners[0], centre))
            return result;
        result.point = actor;
        result.code = -1;
        return result;
    }
    point.z = actor.z;
    const Math::Vector3f direction = Math::Vector3f::Normalize(point - centre);
    float margin = 0.0f;
    // A door without a destination gets room in proportion to its longer side, up to 2.5: a side
    // of 2 gives 1.5, a side of 4 would give 3 and is cut to 2.5.
    if (IsDoor())
        margin = HasDoorDestination() ? 0.25f : std::min(0.75f * longer, 2.5f);
    point += direction * (GetInteractRadius() + margin + actorRadius);
    // The actor is sent to the point only if it is at least that far from the centre. One already
    // closer would have to back away, so it keeps its place through the code at the end.
    if (flatDistanceSquared(actor, centre) >= flatDistanceSquared(point, centre))
    {
        // k is the cosine between the facing and the way to the actor, for a facing of unit
        // length. Its sign puts side1 on the actor's side of the placeable and side2 opposite.
        // With an interact radius of 1 and an actor radius of 0.5, k = 1 gives an offset of 3 and
        // k = 0 gives 2.
        const float k = facing.x * direction.x + facing.y * direction.y + facing.z * direction.z;
        const Math::Vector3f side = k < 0.0f ? -facing : facing;
        const float offset = GetInteractRadius() + actorRadius + std::fabs(k) + 0.5f;
        result.side1 = centre + side * offset;
        result.side2 = centre - side * offset;
        result.point = point;
        result.code = 1;
        return result;
    }
    result.point = actor;
    result.code = -1;
    return result;
}

bool CCPlaceable::GetApproachPosition(ObjectId actorId, Math::Vector3f& out, float actorRadius, bool skipPathTest)
{
    CCArea* area = GetAreaObject();
    CGameObject* object = ObjectRegistry::Find(actorId);
    if (!area || !object || !object->AsCCObject())
        return false;
    CCObject& actor = *object->AsCCObject();
    const Math::Vector3f from = actor.GetPositionValue();
    const ApproachPoints points = ComputeApproachPoints(from, actorRadius);
    const Math::Vector3f& here = GetPositionValue();
    if (points.code == 0)
    {
        // Without an approach point the goal lies on a circle around the placeable, towards the
        // actor. With an actor radius of 0.5 and nothing to loot the circle is 2 units wide in
        // radius; an actor already within it keeps its x and y.
        const float radius = m_lootableObjectId == InvalidObjectId ? actorRadius * 4.0f
                                                                   : GetCorpseSpace(nullptr) + 0.5f + 5.0f + actorRadius;
        Math::Vector3f flat = from;
        flat.z = here.z;
        const Math::Vector3f offset = flat - here;
        out = offset.Length() > radius ? here + Math::Vector3f::Normalize(offset) * radius : flat;
    }
    else if (points.code == -1)
    {
        out = from;
        return true;
    }
    else
    {
        out = points.point;
    }
    CCCreature* creature = actor.AsCreature();
    // Only a creature has the path agent the tests below need; for other actors the point is
    // returned untested.
    if (!creature)
        return true;
    const auto* agent = static_cast<const PathAgent*>(creature->GetPathAgent());
    PathfindingSystem* paths = PathfindingSystem::GetInstance();
    // An untested candidate counts as refused, never as good. For a door the candidate is first
    // dropped to the ground, since CheckDoorApproach judges it at that height, and the caller's
    // point keeps the new height.
    const auto good = [&](Math::Vector3f& candidate, bool test) {
        if (!test)
            return false;
        if (!paths->CanStand(area->GetId(), candidate, actorRadius))
            return false;
        if (!IsDoor())
            return true;
        float height = candidate.z;
        Math::Vector4f normal;
        if (area->GetGroundHeight(candidate, height, normal))
            candidate.z = height;
        return area->CheckDoorApproach(candidate, from);
    };
    bool found = good(out, !skipPathTest);
    if (!found && points.code == 1)
    {
        // Tried in a copy, so a refused side does not overwrite `out`. side1 comes first because
        // it is on the actor's side.
        Math::Vector3f side = points.side1;
        if (good(side, !skipPathTest))
        {
            out = side;
            found = true;
        }
        else if (side = points.side2; good(side, true))
        {
            out = side;
            found = true;
        }
    }
    if (found && area->FindFreePosition(out, IsDoor() ? 1.5f : 3.0f, agent, false, &out, false, true, 0.0f) != 0)
        return true;
    // Last resort: a free place anywhere around the placeable. With a reach of 5, an interact
    // radius of 1 and an actor radius of 0.5 the search radius is about 4.24. On false, `out` may
    // still hold a refused point, so read it only on true.
    const float radius = GetInteractRadius() + actorRadius + std::max(std::sqrt(points.reach), 1.0f) + 0.5f;
    return area->FindFreePosition(here, radius, agent, false, &out, false, true, 0.0f) != 0;
}
