// The area of effect's shape and who stands in it: the circle and the turned rectangle, the swept
// judgement of the area's creatures in x order, joining and leaving the area, following the
// linked object and the avoidance it stamps on the area's path grid.
#include "world/items/CCAreaOfEffectObject.h"

#include "world/areas/CCArea.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int32_t AoeDialogGameMode = 4;
// How far before the swept range a creature may stand and still be judged.
constexpr float AoeSweepMargin = 0.5f;

float AoeSquaredDistance(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// The squared distance from the point to the segment from a to b.
float AoeSquaredDistanceToSegment(const Math::Vector3f& point, const Math::Vector3f& a, const Math::Vector3f& b)
{
    const Math::Vector3f ab(b.x - a.x, b.y - a.y, b.z - a.z);
    const float lengthSquared = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    if (lengthSquared <= 0.0f)
        return AoeSquaredDistance(point, a);
    float t = ((point.x - a.x) * ab.x + (point.y - a.y) * ab.y + (point.z - a.z) * ab.z) / lengthSquared;
    t = std::clamp(t, 0.0f, 1.0f);
    return AoeSquaredDistance(point, Math::Vector3f(a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z));
}

// Calls `found` with each slot whose (x, y) lies in the box [minX, maxX] x [minY, maxY], in slot
// order. The test runs over whole blocks, which the compiler turns into vector code; the few
// slots found are then taken one by one.
template <class Found>
void AoeSlotsInBox(const float* xs, const float* ys, size_t count, float minX, float maxX, float minY, float maxY,
                   Found&& found)
{
    constexpr size_t Block = 64;
    for (size_t base = 0; base < count; base += Block)
    {
        alignas(8) uint8_t inside[Block] = {};
        const size_t n = std::min(Block, count - base);
        if (n == Block)
        {
            for (size_t j = 0; j < Block; ++j)
            {
                const float x = xs[base + j];
                const float y = ys[base + j];
                inside[j] = static_cast<uint8_t>((x >= minX) & (x <= maxX) & (y >= minY) & (y <= maxY));
            }
        }
        else
        {
            for (size_t j = 0; j < n; ++j)
            {
                const float x = xs[base + j];
                const float y = ys[base + j];
                inside[j] = static_cast<uint8_t>((x >= minX) & (x <= maxX) & (y >= minY) & (y <= maxY));
            }
        }
        for (size_t word = 0; word < Block; word += 8)
        {
            uint64_t bits = 0;
            std::memcpy(&bits, inside + word, sizeof(bits));
            if (bits == 0)
                continue;
            for (size_t j = word; j < word + 8; ++j)
                if (inside[j] != 0)
                    found(base + j);
        }
    }
}

// A creature the shape may judge: present, taking part in the world and alive.
CCCreature* JudgedCreature(ObjectId id)
{
    CGameObject* object = nullptr;
    if (ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    CCObject* placed = object->AsCCObject();
    if (!placed || !placed->IsInWorld() || placed->IsDead())
        return nullptr;
    return placed->AsCreature();
}
}

// --- shape -------------------------------------------------------------------------------------

void CCAreaOfEffectObject::SetShape(uint8_t shape, float a, float b)
{
    m_shape = shape;
    if (shape == CircleShape)
    {
        m_radius = a;
        m_corners.clear();
    }
    else if (shape == RectangleShape)
    {
        m_width = a;
        m_length = b;
        m_radius = std::sqrt((a * 0.5f) * (a * 0.5f) + (b * 0.5f) * (b * 0.5f));
        m_corners.assign(4, Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        if (GetAreaId() != InvalidObjectId)
            PlaceCorners();
    }
}

void CCAreaOfEffectObject::PlaceCorners()
{
    if (m_shape != RectangleShape)
        return;
    // The turn from +y to the facing, in the ground plane: the length lies across the facing, the
    // width along it.
    const Math::Vector4f& facing = GetFacing();
    const float planar = std::sqrt(facing.x * facing.x + facing.y * facing.y);
    const float cosine = planar > 0.0f ? facing.y / planar : 1.0f;
    const float sine = planar > 0.0f ? -facing.x / planar : 0.0f;
    const Math::Vector3f& at = GetPositionValue();
    const float halfLength = m_length * 0.5f;
    const float halfWidth = m_width * 0.5f;
    const float local[4][2] = {
        {halfLength, halfWidth}, {halfLength, -halfWidth}, {-halfLength, -halfWidth}, {-halfLength, halfWidth}};
    m_corners.resize(4);
    for (int i = 0; i < 4; ++i)
    {
        const float x = local[i][0] * cosine - local[i][1] * sine;
        const float y = local[i][0] * sine + local[i][1] * cosine;
        m_corners[static_cast<size_t>(i)] = Math::Vector4f(at.x + x, at.y + y, at.z, 0.0f);
    }
}

bool CCAreaOfEffectObject::Contains(const Math::Vector3f& point) const
{
    if (AoeSquaredDistance(point, GetPositionValue()) > m_radius * m_radius)
        return false;
    if (m_shape == CircleShape)
        return true;
    if (m_shape != RectangleShape || m_corners.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i)
    {
        const Math::Vector4f& from = m_corners[i];
        const Math::Vector4f& to = m_corners[(i + 1) % 4];
        const float hx = point.x - from.x;
        const float hy = point.y - from.y;
        const float ex = to.x - from.x;
        const float ey = to.y - from.y;
        if (hy * ex - hx * ey > 0.0f)
            return false;
    }
    return true;
}

// --- occupants ---------------------------------------------------------------------------------

void CCAreaOfEffectObject::Notify(CCCreature& creature, bool enter)
{
    SignalEventWithObject(enter, m_creator, creature.GetId(), m_ability, false);
}

void CCAreaOfEffectObject::OnListedByCreature(ObjectId creature)
{
    if (std::find(m_mayListUs.begin(), m_mayListUs.end(), creature) == m_mayListUs.end())
        m_mayListUs.push_back(creature);
}

void CCAreaOfEffectObject::UpdateOccupants(const Math::Vector3f* newCentre, const Math::Vector3f* oldCentre)
{
    CCArea* area = GetAreaObject();
    if (!area)
        return;
    const Math::Vector3f centre = oldCentre ? *oldCentre : GetPositionValue();
    const float low = newCentre ? std::min(centre.x, newCentre->x) : centre.x;
    const float high = newCentre ? std::max(centre.x, newCentre->x) : centre.x;
    const float minX = low - m_radius - AoeSweepMargin;
    const float maxX = high + m_radius;
    const float radiusSquared = m_radius * m_radius;

    // The positions alone first: of the creatures in the swept range, only those the shape holds
    // or passed over, and those that may list the zone, can change. The candidates are taken
    // into a list of their own, as an enter or exit event may move the zone again.
    std::vector<Judged> judged;
    judged.swap(m_judged);
    judged.clear();
    const CCArea::CreatureSpots& spots = area->GetCreatureSpots();
    // A rectangle holds what lies within its radius of where it stands now.
    const Math::Vector3f& here = GetPositionValue();
    const float boxMinX = std::min(low, here.x) - m_radius;
    const float boxMaxX = std::max(high, here.x) + m_radius;
    const float boxMinY = std::min({centre.y, newCentre ? newCentre->y : centre.y, here.y}) - m_radius;
    const float boxMaxY = std::max({centre.y, newCentre ? newCentre->y : centre.y, here.y}) + m_radius;
    const float* xs = spots.xs.data();
    // Whatever the shape holds or sweeps lies in the box around the sweep.
    AoeSlotsInBox(xs, spots.ys.data(), spots.ids.size(), boxMinX, boxMaxX, boxMinY, boxMaxY, [&](size_t i) {
        const float x = xs[i];
        const Math::Vector3f at(x, spots.ys[i], spots.zs[i]);
        bool reached = false;
        if (m_shape == CircleShape && newCentre)
            reached = AoeSquaredDistance(at, *newCentre) <= radiusSquared ||
                      AoeSquaredDistanceToSegment(at, centre, *newCentre) <= radiusSquared;
        else if (m_shape == CircleShape)
            reached = AoeSquaredDistance(at, centre) <= radiusSquared;
        else
            reached = Contains(at);
        if (reached && x >= minX && x <= maxX)
            judged.push_back(Judged{x, static_cast<uint32_t>(i), spots.ids[i]});
    });
    bool elsewhere = false;
    for (const ObjectId id : m_mayListUs)
    {
        const int32_t slot = area->FindCreatureSlot(id);
        elsewhere |= slot < 0;
        if (slot < 0)
            continue;
        const float x = xs[slot];
        if (x >= minX && x <= maxX)
            judged.push_back(Judged{x, static_cast<uint32_t>(slot), id});
    }
    // A creature that is gone lists nothing any more.
    if (elsewhere)
        std::erase_if(m_mayListUs,
                      [area](ObjectId id) { return area->FindCreatureSlot(id) < 0 && !CCCreature::Find(id); });
    // Judged in the x order of the area's creatures, equal x in the order they joined.
    std::sort(judged.begin(), judged.end(),
              [](const Judged& a, const Judged& b) { return a.x < b.x || (a.x == b.x && a.slot < b.slot); });
    judged.erase(std::unique(judged.begin(), judged.end(),
                             [](const Judged& a, const Judged& b) { return a.slot == b.slot; }),
                 judged.end());

    const bool talking = WorldObjectServices::Get().GetGameMode() == AoeDialogGameMode;
    const ObjectId self = GetId();
    for (const Judged& candidate : judged)
    {
        const ObjectId id = candidate.id;
        // The linked creature carries its own area of effect and is never judged by it.
        if (id == m_linkedObject)
            continue;
        CCCreature* creature = JudgedCreature(id);
        if (!creature)
            continue;
        const Math::Vector3f& at = creature->GetPositionValue();
        bool listed = creature->HasOverlap(self);
        bool inside = false;
        bool signalled = false;
        if (m_shape == CircleShape && newCentre)
        {
            // A fast circle may jump over a creature: it passed when the sweep touched it.
            if (!listed && AoeSquaredDistanceToSegment(at, centre, *newCentre) <= radiusSquared &&
                AoeSquaredDistance(at, *newCentre) > radiusSquared)
            {
                creature->AddOverlap(self);
                Notify(*creature, true);
                signalled = true;
                listed = true;
            }
            inside = AoeSquaredDistance(at, *newCentre) <= radiusSquared;
        }
        else if (m_shape == CircleShape)
            inside = AoeSquaredDistance(at, centre) <= radiusSquared;
        else
            inside = Contains(at);
        if (inside && !listed)
        {
            creature->AddOverlap(self);
            // A creature in the running conversation is listed quietly.
            if (!(talking && creature->IsInActiveConversation()))
            {
                Notify(*creature, true);
                signalled = true;
            }
        }
        else if (!inside && listed)
        {
            creature->RemoveOverlap(self);
            Notify(*creature, false);
            signalled = true;
        }
        // An event may have freed the creature: then it is found again.
        const CCCreature* after = signalled ? CCCreature::Find(id) : creature;
        if (after && !after->HasOverlap(self))
            std::erase(m_mayListUs, id);
    }
    if (judged.capacity() > m_judged.capacity())
        m_judged = std::move(judged);
}

void CCAreaOfEffectObject::ListAreaCreatures(std::vector<ObjectId>& out)
{
    out.clear();
    if (CCArea* area = GetAreaObject())
        area->ListCreaturesInXRange(-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                    out);
}

void CCAreaOfEffectObject::ExitAll()
{
    std::vector<ObjectId> creatures;
    ListAreaCreatures(creatures);
    const ObjectId self = GetId();
    for (const ObjectId id : creatures)
    {
        if (id == m_linkedObject)
            continue;
        CCCreature* creature = CCCreature::Find(id);
        if (!creature || !creature->HasOverlap(self) || !Contains(creature->GetPositionValue()))
            continue;
        creature->RemoveOverlap(self);
        SignalEventWithObject(false, m_creator, id, m_ability, true);
    }
}

void CCAreaOfEffectObject::GetCreaturesInside(std::vector<ObjectId>& out)
{
    std::vector<ObjectId> creatures;
    ListAreaCreatures(creatures);
    out.clear();
    for (const ObjectId id : creatures)
    {
        const CCCreature* creature = CCCreature::Find(id);
        if (creature && creature->HasOverlap(GetId()))
            out.push_back(id);
    }
}

// --- area membership ---------------------------------------------------------------------------

void CCAreaOfEffectObject::AddToArea(IPlacementArea* area, const Math::Vector3f& position, bool rejoin)
{
    CCArea* target = area && !rejoin && GetAreaId() == area->GetAreaObjectId() ? GetAreaObject() : nullptr;
    if (target)
    {
        const std::vector<ObjectId>& listed = target->GetAreaOfEffectIds();
        if (std::find(listed.begin(), listed.end(), GetId()) != listed.end())
            return;
    }
    CCObject::AddToArea(area, position, rejoin);
    target = GetAreaObject();
    if (!target)
        return;
    PlaceCorners();
    if (m_pathGridStamp && m_stampedCells.empty())
    {
        if (PathfindingSystem* paths = PathfindingSystem::GetExisting())
        {
            if (PathGrid* grid = paths->FindGrid(target->GetId()))
            {
                m_stampedArea = target->GetId();
                StampGrid(*grid);
            }
        }
    }
    target->AddAreaOfEffect(GetId());
    UpdateOccupants(nullptr, nullptr);
}

void CCAreaOfEffectObject::RemoveFromArea()
{
    if (CCArea* area = GetAreaObject())
    {
        ExitAll();
        CCObject::RemoveFromArea();
        area->RemoveAreaOfEffect(GetId());
        UnstampGrid();
    }
    else
    {
        CCObject::RemoveFromArea();
        UnstampGrid();
    }
    SetAreaId(InvalidObjectId);
}

void CCAreaOfEffectObject::OnPositionChanged(const Math::Vector3f& previous, bool flag)
{
    CCObject::OnPositionChanged(previous, flag);
    if (GetAreaId() == InvalidObjectId)
        return;
    // The corners go with the rectangle, or a moved rectangle would judge where it stood.
    PlaceCorners();
    if (m_following)
        return;
    const Math::Vector3f current = GetPositionValue();
    UpdateOccupants(&current, &previous);
}

void CCAreaOfEffectObject::FollowLinkedObject(ObjectId areaId, const Math::Vector3f& position)
{
    CCCreature* linked = CCCreature::Find(m_linkedObject);
    if (!linked || GetAreaId() == InvalidObjectId || GetAreaId() != areaId)
        return;
    linked->RemoveOverlap(GetId());
    ExitAll();
    // Everyone left above; the sweep of the move would only send them in and out once more.
    m_following = true;
    SetPosition(position, true);
    m_following = false;
    linked->AddOverlap(GetId());
    UpdateOccupants(nullptr, nullptr);
}

// --- path grid ---------------------------------------------------------------------------------

void CCAreaOfEffectObject::StampGrid(PathGrid& grid)
{
    const float cellSize = grid.GetCellSize();
    if (!(cellSize > 0.0f) || !std::isfinite(cellSize) || !std::isfinite(m_radius))
        return;
    const Math::Vector3f& at = GetPositionValue();
    const int32_t column0 = grid.GetColumn(at);
    const int32_t row0 = grid.GetRow(at);
    if (column0 < 0 || row0 < 0)
        return;
    // The reach in cells, not in world units: cells are smaller than a unit.
    const double reach = std::ceil((static_cast<double>(m_radius) + 1.0) / cellSize) + 1.0;
    const int32_t h = static_cast<int32_t>(std::min(reach, 65535.0));
    const int32_t firstRow = std::max(0, row0 - h);
    const int32_t lastRow = std::min(grid.GetRowCount() - 1, row0 + h);
    const int32_t firstColumn = std::max(0, column0 - h);
    const int32_t lastColumn = std::min(grid.GetColumnCount() - 1, column0 + h);
    for (int32_t row = firstRow; row <= lastRow; ++row)
    {
        for (int32_t column = firstColumn; column <= lastColumn; ++column)
        {
            Math::Vector3f centre = grid.GetCellCentre(row, column);
            // The cell is judged at the zone's own height: the grid's plane is not the zone's.
            centre.z = at.z;
            if (!Contains(centre))
                continue;
            grid.AddAvoidance(row, column);
            m_stampedCells.push_back((static_cast<uint32_t>(row) << 16) | static_cast<uint32_t>(column));
        }
    }
}

void CCAreaOfEffectObject::UnstampGrid()
{
    PathGrid* grid = nullptr;
    if (PathfindingSystem* paths = PathfindingSystem::GetExisting(); paths && m_stampedArea != InvalidObjectId)
        grid = paths->FindGrid(m_stampedArea);
    while (!m_stampedCells.empty())
    {
        const uint32_t cell = m_stampedCells.back();
        m_stampedCells.pop_back();
        if (grid)
            grid->RemoveAvoidance(static_cast<int32_t>(cell >> 16), static_cast<int32_t>(cell & 0xFFFFu));
    }
    m_stampedArea = InvalidObjectId;
}
