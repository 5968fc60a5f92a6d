/*
 * Reads an area's layout document into tables and answers lookups on them: rooms by index, by id
 * or by a point, room records, and the lighting and atmosphere values. Load fills the tables but
 * builds no rooms; a derived layout puts those into m_rooms afterwards, in slots that may stay
 * null. Atmosphere settings are held twice, as loaded and as current, and GetScatteringInputs
 * turns the current ones into renderer inputs under a revision number. A process-wide registry
 * maps a layout's generation number to the living layout, so a number can be kept where a pointer
 * could go stale.
 */
#include "world/areas/IAreaLayout.h"

#include "base/app/services/ISceneInstance.h"
#include "base/log/Log.h"
#include "world/IPhysicsScene.h"
#include "world/areas/layout/LayoutDocument.h"
#include "world/areas/layout/LayoutLabels.h"
#include "world/areas/layout/RoomLayout.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace Labels = LayoutLabels;

namespace
{
// The physics group of room floors, and the hit flag of shapes that belong to no room's floor.
constexpr uint32_t RoomFloorGroup = 32;
constexpr uint32_t NotARoomFloor = 4;
// How far above the point the room ray starts.
constexpr float RoomRayLift = 2.0f;

// Shared fallback for GetRoomRecord, which returns a reference; a static record keeps that
// reference valid after the call.
const RoomRecord& EmptyRoomRecord()
{
    static const RoomRecord empty;
    return empty;
}

// Corners absent from the row keep the defaults of RoomRecord, and the two are stored as they
// come, without being sorted into minimum and maximum.
RoomRecord ReadRoomRow(const GFF4StructView& row)
{
    RoomRecord record;
    record.boundsMin = row.GetVector3ByLabel(Labels::CornerA, record.boundsMin);
    record.boundsMax = row.GetVector3ByLabel(Labels::CornerB, record.boundsMax);
    record.name = row.GetStringByLabel(Labels::RoomName, u"");
    return record;
}
}

namespace
{
// Numbers start at 1 and go up by one per layout, so 0 never names a layout and a destroyed
// layout's number is not handed out again.
struct LayoutRegistry
{
    std::mutex lock;
    std::map<uint64_t, IAreaLayout*> layouts;
    uint64_t next = 1;
};

// The registry is built on first use, so a layout constructed during static initialisation already
// finds it ready.
LayoutRegistry& Layouts()
{
    static LayoutRegistry registry;
    return registry;
}
}

// The layout becomes findable here, before the constructors of derived classes have run.
IAreaLayout::IAreaLayout()
{
    LayoutRegistry& registry = Layouts();
    std::lock_guard<std::mutex> guard(registry.lock);
    m_generation = registry.next++;
    registry.layouts[m_generation] = this;
}

// Returns null once the layout of that number is gone. The lock covers the lookup alone, so the
// caller must make sure the layout is not destroyed while the returned pointer is in use.
IAreaLayout* IAreaLayout::FindByGeneration(uint64_t generation)
{
    LayoutRegistry& registry = Layouts();
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto it = registry.layouts.find(generation);
    return it == registry.layouts.end() ? nullptr : it->second;
}

// The registry entry goes first, so that no later lookup returns a layout being torn down. The
// rooms then go before the document is released.
IAreaLayout::~IAreaLayout()
{
    {
        LayoutRegistry& registry = Layouts();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.layouts.erase(m_generation);
    }
    IAreaLayout::Clear();
    m_document.Release();
}

// Counts slots, not built rooms: null slots are included, and after loading an interior layout all
// of them are null until the rooms are created.
int32_t IAreaLayout::GetRoomCount() const
{
    return static_cast<int32_t>(m_rooms.size());
}

// Null means either an index out of range or a slot without a room, so callers have to test the
// result even for a valid index.
IRoomLayout* IAreaLayout::GetRoom(int32_t index) const
{
    if (index < 0 || index >= GetRoomCount())
        return nullptr;
    return m_rooms[static_cast<size_t>(index)].get();
}

const std::vector<int32_t>* IAreaLayout::GetZoneList(int32_t index) const
{
    // GetRoom is virtual: an exterior layout answers with its chunks.
    const IRoomLayout* room = GetRoom(index);
    return room ? &room->GetZoneList() : nullptr;
}

// A linear search of m_rooms that skips null slots. An area-wide room kept outside that table, as
// ChunkManager keeps its own, is not found here.
IRoomLayout* IAreaLayout::FindRoomById(int32_t id) const
{
    for (const std::unique_ptr<IRoomLayout>& room : m_rooms)
    {
        if (room && room->GetId() == id)
            return room.get();
    }
    return nullptr;
}

// Casts a ray straight down from slightly above the point and takes the first hit, in the order
// the scene gives them, that leads to a room in the table. Without a scene, a physics scene or
// such a hit the answer is the area-wide room, which may itself be null.
IRoomLayout* IAreaLayout::FindRoomAt(Graphics::ISceneInstance* scene, const Math::Vector3f& point) const
{
    Physics::IPhysicsScene* physics = scene ? scene->GetPhysicsScene() : nullptr;
    if (!physics)
        return GetAreaRoom();
    std::vector<Physics::RayHit> hits;
    // The lift keeps a floor level with the point, or a little above it, in reach: a point at z =
    // 5 starts its ray at z = 7.
    physics->RaycastAll(Math::Vector3f(point.x, point.y, point.z + RoomRayLift), Math::Vector3f(0.0f, 0.0f, -1.0f),
                        RoomFloorGroup, hits);
    for (const Physics::RayHit& hit : hits)
    {
        if (hit.roomId == NoRoom || (hit.flags & NotARoomFloor) != 0)
            continue;
        // A floor whose id matches no room in the table does not end the search; the next hit is
        // tried.
        if (IRoomLayout* room = FindRoomById(hit.roomId))
            return room;
    }
    return GetAreaRoom();
}

void IAreaLayout::Clear()
{
    m_rooms.clear();
    m_treeModelNames.clear();
    m_lightRoomLists.clear();
}

// The pending set is reached under m_pendingLock in these three methods and in
// ChunkManager::Shutdown; new code touching it has to take the lock too.
bool IAreaLayout::HasPendingRooms() const
{
    std::lock_guard<std::recursive_mutex> guard(m_pendingLock);
    return !m_pendingRooms.empty();
}

void IAreaLayout::AddPendingRoom(const IRoomLayout& room)
{
    std::lock_guard<std::recursive_mutex> guard(m_pendingLock);
    m_pendingRooms.insert(room.GetId());
}

void IAreaLayout::RemovePendingRoom(const IRoomLayout& room)
{
    std::lock_guard<std::recursive_mutex> guard(m_pendingLock);
    m_pendingRooms.erase(room.GetId());
}

// The index is a table position, which for an exterior layout is the grid cell counted row by row.
// An unknown index gives NoRoom, whereas a grid cell without a row gives EmptyCell.
int32_t IAreaLayout::GetRoomIdAt(int32_t index) const
{
    const auto it = m_indexTable.find(index);
    return it == m_indexTable.end() ? NoRoom : it->second;
}

// An unknown id gives the shared empty record rather than an error. A reference into the table is
// invalidated by the next Load, which clears the map.
const RoomRecord& IAreaLayout::GetRoomRecord(int32_t id) const
{
    const auto it = m_roomRecords.find(id);
    return it == m_roomRecords.end() ? EmptyRoomRecord() : it->second;
}

// Values of the previous layout are reset first, so a failed load leaves kind 0 and no document.
// The tables are filled here, and ChunkManager::Attach then reads the kind and the tables to build
// rooms or chunks.
bool IAreaLayout::Load(const YDBase::YDString& name)
{
    m_name = name;
    m_kind = 0;
    m_indexTable.clear();
    m_roomRecords.clear();
    m_treeModelNames.clear();
    m_lightRoomLists.clear();
    m_document.Release();

    const YDBase::YDString fileName = name + u".arl";
    LayoutDocument document(fileName);
    if (!document.IsOpen())
    {
        if (name.IsEmpty())
            QM_LOG(Error, u"Areas: an area without a layout name has no layout");
        return false;
    }
    m_document = document.Resource();
    const GFF4StructView& root = document.Root();

    const GFF4ListView trees = root.GetListByLabel(Labels::TreeModels);
    m_treeModelNames.reserve(trees.GetCount());
    for (uint32_t i = 0; i < trees.GetCount(); ++i)
        m_treeModelNames.push_back(trees.GetElement(i).GetStringByLabel(Labels::TreeModelName, u""));
    m_orientation = Math::Quaternion(root.GetVector4ByLabel(Labels::LayoutOrientation, Math::Quaternion()));
    m_windResource = root.GetStringByLabel(Labels::Wind, u"");
    const GFF4ListView lights = root.GetListByLabel(Labels::LightRoomLists);
    m_lightRoomLists.reserve(lights.GetCount());
    for (uint32_t i = 0; i < lights.GetCount(); ++i)
        m_lightRoomLists.push_back(ReadInt32List(lights.GetElement(i), Labels::LightRooms));
    m_skyDomeModel = root.GetStringByLabel(Labels::SkyDome, u"");

    m_mainLightColour = root.GetVector4ByLabel(Labels::MainLightColour, Math::Vector4f(0, 0, 0, 0));
    m_mainLightDirection = root.GetVector3ByLabel(Labels::MainLightDirection, Math::Vector3f(0, 0, 0));
    // Falls back to the main light's colour, so that one has to be read first.
    m_secondLightColour = root.GetVector4ByLabel(Labels::SecondLightColour, m_mainLightColour);
    m_lightFlag = root.GetUInt8ByLabel(Labels::LightFlag, 0) != 0;
    m_cameraDistanceClass = root.GetInt32ByLabel(Labels::CameraDistanceClass, 0);
    const bool exterior = root.GetUInt8ByLabel(Labels::Exterior, 0) != 0;
    // The default depends on the kind of layout, on for interiors and off for exteriors; a field
    // in the document overrides it either way.
    m_detailScaleFlag = !exterior;
    if (root.HasField(Labels::DetailScale))
        m_detailScaleFlag = root.GetUInt8ByLabel(Labels::DetailScale, 0) != 0;
    // Has to follow the main light colour, which stands in when the atmosphere has no colour of
    // its own.
    ReadAtmosphere(root);

    const GFF4ListView rows = root.GetListByLabel(Labels::RoomRows);
    const uint32_t rowCount = rows.GetCount();
    if (exterior)
    {
        m_kind = KindExterior;
        m_gridRows = root.GetInt32ByLabel(Labels::GridRows, 0);
        m_gridColumns = root.GetInt32ByLabel(Labels::GridColumns, 0);
        m_chunkExtentX = root.GetFloatByLabel(Labels::ChunkExtentX, 0.0f);
        m_chunkExtentY = root.GetFloatByLabel(Labels::ChunkExtentY, 0.0f);
        // 1.41 approximates the square root of 2, the ratio of a square's diagonal to its side.
        // Extents of 64 and 48 give 64 * 1.41 = 90.24; extents of 10 and 10 are raised to 32 and
        // give 45.12.
        m_chunkRadius = std::max({m_chunkExtentX, m_chunkExtentY, 32.0f}) * 1.41f;
        // Multiplied in 64 bits because the counts come straight from the document: 50000 by 50000
        // is 2.5 billion, which would overflow an int32_t before the limit is tested.
        const int64_t cells = static_cast<int64_t>(m_gridRows) * static_cast<int64_t>(m_gridColumns);
        if (m_gridRows < 1 || m_gridColumns < 1 || cells > MaxGridCells)
        {
            QM_LOG(Error, u"Areas: layout \"%ls\" has a bad grid of %d rows and %d columns (at most %d cells)",
                   name.c_str(), m_gridRows, m_gridColumns, static_cast<int32_t>(MaxGridCells));
            m_kind = 0;
            m_document.Release();
            return false;
        }
        // A missing extent field also reads as 0 and ends up here.
        if (m_chunkExtentX == 0.0f || m_chunkExtentY == 0.0f)
        {
            QM_LOG(Error, u"Areas: layout \"%ls\" has a chunk extent of 0", name.c_str());
            m_kind = 0;
            m_document.Release();
            return false;
        }
        for (uint32_t i = 0; i < rowCount; ++i)
        {
            const GFF4StructView row = rows.GetElement(i);
            const int32_t id = row.GetInt32ByLabel(Labels::RoomId, 0);
            m_indexTable[static_cast<int32_t>(i)] = id;
            // Rows that share an id share one record, and the last row read wins; the index table
            // still keeps an entry per row.
            m_roomRecords[id] = ReadRoomRow(row);
        }
        // Cells past the last row are marked empty, so that each index of the grid has an entry. A
        // grid of 3 by 4 with 10 rows gets EmptyCell at indices 10 and 11.
        for (int64_t index = rowCount; index < cells; ++index)
            m_indexTable[static_cast<int32_t>(index)] = EmptyCell;
        m_roomRecords[EmptyCell] = RoomRecord();
        if (root.GetUInt8ByLabel(Labels::EnvironmentRead, 0) != 0)
        {
            m_environmentVector = root.GetVector3ByLabel(Labels::EnvironmentVector, Math::Vector3f(0, 0, 0));
            m_environmentValues[0] = root.GetFloatByLabel(Labels::EnvironmentA, 0.0f);
            m_environmentValues[1] = root.GetFloatByLabel(Labels::EnvironmentB, 0.0f);
            m_environmentValues[2] = root.GetFloatByLabel(Labels::EnvironmentC, 0.0f);
        }
    }
    else
    {
        m_kind = KindInterior;
        m_rooms.clear();
        // Creates null slots only. Their number is what GetRoomCount returns and what
        // ChunkManager::CreateRooms takes as the number of rooms to build.
        m_rooms.resize(rowCount);
        for (uint32_t i = 0; i < rowCount; ++i)
        {
            const GFF4StructView row = rows.GetElement(i);
            const int32_t id = row.GetInt32ByLabel(Labels::RoomId, 0);
            m_indexTable[static_cast<int32_t>(i)] = id;
            m_roomRecords[id] = ReadRoomRow(row);
        }
    }
    m_areaBoundsMin = root.GetVector3ByLabel(Labels::AreaBoundsMin, Math::Vector3f(0, 0, 0));
    m_areaBoundsMax = root.GetVector3ByLabel(Labels::AreaBoundsMax, Math::Vector3f(0, 0, 0));
    return true;
}

// Starts from default settings, overlays the groups the document has and marks the result valid
// even when both are absent, so a loaded layout gives scattering inputs in any case.
void IAreaLayout::ReadAtmosphere(const GFF4StructView& root)
{
    AtmosphereSettings atmosphere;
    const GFF4StructView main = ReadStructField(root, Labels::Atmosphere);
    bool hasColour = false;
    if (!main.IsEmpty())
    {
        atmosphere.vector = main.GetVector3ByLabel(22529, atmosphere.vector);
        for (uint32_t i = 0; i < 3; ++i)
            atmosphere.values[i] = main.GetFloatByLabel(22530 + i, 0.0f);
        // Entries 3 and 4 default to entries 0 and 1, so the loop above has to run first.
        atmosphere.values[3] = main.GetFloatByLabel(22533, atmosphere.values[0]);
        atmosphere.values[4] = main.GetFloatByLabel(22534, atmosphere.values[1]);
        atmosphere.values[5] = main.GetFloatByLabel(22535, 0.0f);
        hasColour = main.HasField(22519);
        atmosphere.colour = main.GetVector3ByLabel(22519, atmosphere.colour);
        for (uint32_t i = 0; i < 5; ++i)
            atmosphere.groupOne[i] = main.GetFloatByLabel(22520 + i, 0.0f);
        atmosphere.value7 = main.GetFloatByLabel(22526, 0.0f);
        atmosphere.value8 = main.GetFloatByLabel(22528, 1.0f);
        static constexpr uint32_t LateLabels[4] = {22700, 22701, 22703, 22702};
        for (uint32_t i = 0; i < 4; ++i)
            atmosphere.lateValues[i] = main.GetFloatByLabel(LateLabels[i], 0.0f);
    }
    if (!hasColour)
    {
        // A dark main light gives no usable sky colour: white stands in.
        const Math::Vector4f& c = m_mainLightColour;
        // Weighted brightness, with negative components counted by size. A colour of (0.2, 0.1, 0)
        // gives 0.1185 and is kept; (0, 0, 0.5) gives 0.057 and becomes white.
        const float luminance = 0.299f * std::fabs(c.x) + 0.587f * std::fabs(c.y) + 0.114f * std::fabs(c.z);
        atmosphere.colour = luminance > 0.1f ? Math::Vector3f(c.x, c.y, c.z) : Math::Vector3f(1.0f, 1.0f, 1.0f);
    }
    const GFF4StructView second = ReadStructField(root, Labels::AtmosphereGroupTwo);
    if (!second.IsEmpty())
    {
        for (uint32_t i = 0; i < 5; ++i)
            atmosphere.groupTwo[i] = second.GetFloatByLabel(22620 + i, 0.0f);
        atmosphere.groupTwoVector = second.GetVector3ByLabel(22625, atmosphere.groupTwoVector);
    }
    atmosphere.valid = true;
    // The loaded copy stays as the reference that ChunkManager::ResetAtmosphere restores; the
    // current copy is the one GetScatteringInputs reads.
    m_loadedAtmosphere = atmosphere;
    m_currentAtmosphere = atmosphere;
}

// Rebuilds the inputs when the settings differ from those last used and otherwise returns the
// cached ones with the same revision, so a caller can skip work by comparing revisions. The
// pointer refers to a member that the next rebuild overwrites. Without valid settings it returns
// null and leaves `revision` untouched.
const Graphics::ScatteringInputs* IAreaLayout::GetScatteringInputs(uint32_t& revision)
{
    AtmosphereSettings& current = m_currentAtmosphere;
    if (!current.valid)
        return nullptr;
    // Comparing with the saved settings also catches edits made without setting the changed flag.
    if (m_scatteringRevision == 0 || current.changed || !(current == m_scatteringSettings))
    {
        // Drawn from one counter for every layout, so that a scene never takes a later layout's
        // inputs for the ones it already holds.
        static std::atomic<uint32_t> s_revisions{0};
        // Revision 0 means not built yet, so it is skipped on wrap-around: a counter at 0xFFFFFFFF
        // yields 0 on the first draw and 1 on the second.
        uint32_t next = s_revisions.fetch_add(1, std::memory_order_relaxed) + 1;
        if (next == 0)
            next = s_revisions.fetch_add(1, std::memory_order_relaxed) + 1;
        Graphics::ScatteringInputs& in = m_scatteringInputs;
        in = Graphics::ScatteringInputs();
        in.colour = current.vector;
        in.blendValue = current.values[0];
        in.complementValueA = current.values[1];
        in.angleDegrees = current.values[2];
        in.squaredValue = current.values[3];
        in.complementValueB = current.values[4];
        in.blendFloorFraction = current.values[5];
        in.sunColour = current.colour;
        in.sunIntensity = current.groupOne[0];
        in.turbidity = current.groupOne[1];
        in.termMultiplierA = current.groupOne[2];
        in.mieMultiplier = current.groupOne[3];
        in.rayleighMultiplier = current.groupOne[4];
        in.termMultiplierB = current.value7;
        in.plainValueB = current.value8;
        in.vectorA = Math::Vector4f(current.groupTwo[0], current.groupTwo[1], current.groupTwo[2], current.groupTwo[3]);
        in.vectorBW = current.groupTwo[4];
        in.vectorB = current.groupTwoVector;
        // The late values were read from 22700, 22701, 22703 and 22702 in this order.
        in.projectionScale = current.lateValues[0];
        in.plainValueC = current.lateValues[1];
        in.projectionAngle = current.lateValues[2];
        in.plainValueD = current.lateValues[3];
        // Cleared before the copy is taken, so that the saved settings and the current ones agree
        // on the flag as well.
        current.changed = false;
        m_scatteringSettings = current;
        m_scatteringRevision = next;
    }
    revision = m_scatteringRevision;
    return &m_scatteringInputs;
}
