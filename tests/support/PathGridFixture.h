#pragma once
// Path grids for tests, written as a layout file would carry them: an ASCII map becomes the grid
// struct (field 3110) inside the layout root's struct 3020, optionally with a stored region
// abstraction. Map characters: '.' walkable (type 0), '#' blocked (type 8), 'G' a gate (type 7),
// 'X' off the grid (type 9), a digit a walkable cell of that height. Line i of the map is row i
// (along +y), character j column j (along +x).
//
// `AreaGrid` registers such a grid for an area with the path-finding system and keeps the file's
// bytes alive (the grid reads its heights in place) until it takes the grid out again.

#include "base/math/Vector4f.h"
#include "resources/gff4/GFF4DocumentForBuild.h"
#include "resources/gff4/GFF4StructView.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/areas/layout/RoomLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace PathGridFixture
{
struct GridSpec
{
    std::vector<std::string> map;
    Math::Vector3f origin{0.0f, 0.0f, 0.0f};
    float cellSize = 1.0f;
    std::optional<float> offset;
    float stepHeight = 1.0f;
    // Sides other than the map's, and cell bytes other than the map's (a short list, say).
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<std::vector<uint8_t>> cells;
    bool heights = true;
    // Heights in sixteenths in place of the map's digits, one per cell.
    std::vector<int16_t> rawHeights;
    std::vector<int8_t> tags;
    std::vector<uint8_t> zones8;
    std::vector<uint16_t> zones16;
    // The stored abstraction: written when `stored` is set.
    bool stored = false;
    int32_t sectorSize = 16;
    std::vector<uint32_t> entries;
    std::vector<uint8_t> pool;
    // The layout's area bounds (root fields 3138 and 3139), written when set.
    std::optional<std::pair<Math::Vector3f, Math::Vector3f>> areaBounds;
    // The layout's key light, the sun of an exterior: its colour (root field 3152) and the
    // direction it shines in (3150), written when set.
    std::optional<std::pair<Math::Vector4f, Math::Vector3f>> mainLight;
    // The layout's room table (root field 3016): id, name and two corners per room.
    struct Room
    {
        int32_t id;
        std::u16string name;
        Math::Vector3f cornerA;
        Math::Vector3f cornerB;
    };
    std::vector<Room> rooms;
    // An exterior layout (root fields 3122 to 3126): the room table's rows are its grid's cells,
    // row by row.
    struct Exterior
    {
        int32_t rows;
        int32_t columns;
        float extentX;
        float extentY;
    };
    std::optional<Exterior> exterior;
    // The layout's tree models (root list 3355): the names of the ".spt" resources its chunks'
    // tree instances index.
    std::vector<std::u16string> treeModels;
    // The layout's sky dome model (root field 3025), written when not empty.
    std::u16string skyDome;
    // Float fields of the layout's atmosphere struct (root field 22500), written when not empty.
    std::vector<std::pair<uint32_t, float>> atmosphere;
    // The layout's wind settings resource (root field 3027), written when not empty.
    std::u16string wind;
    // A stored physics state beside the grid: the grid's struct 3744 with the state buffer as the
    // byte list 3745, written when not empty.
    std::vector<uint8_t> physicsState;
};

inline uint8_t CellByteOf(char c)
{
    switch (c)
    {
    case '#': return 8;
    case 'G': return 7;
    case 'X': return 9;
    default: return 0;
    }
}

inline int16_t HeightOf(char c)
{
    return c >= '0' && c <= '9' ? static_cast<int16_t>((c - '0') * 16) : int16_t{0};
}

// The bytes of a layout file whose root holds struct 3020 with the grid.
inline std::vector<uint8_t> WriteLayout(const GridSpec& spec)
{
    const int32_t rows = static_cast<int32_t>(spec.map.size());
    const int32_t columns = rows > 0 ? static_cast<int32_t>(spec.map[0].size()) : 0;
    std::vector<uint8_t> cells;
    std::vector<uint16_t> heights;
    for (const std::string& line : spec.map)
    {
        for (const char c : line)
        {
            cells.push_back(CellByteOf(c));
            heights.push_back(static_cast<uint16_t>(HeightOf(c)));
        }
    }
    if (spec.cells)
        cells = *spec.cells;
    if (!spec.rawHeights.empty())
        heights.assign(spec.rawHeights.begin(), spec.rawHeights.end());

    GFF4DocumentForBuild builder(YDBase::FourCC("ARL "), YDBase::FourCC("V4.0"));
    GFF4StructDefinition grid(YDBase::FourCC("PGRD"));
    grid.AddField(PathGrid::WidthField, GFF4::Int32);
    grid.AddField(PathGrid::HeightField, GFF4::Int32);
    grid.AddField(PathGrid::CellSizeField, GFF4::Float);
    grid.AddField(PathGrid::StepHeightField, GFF4::Float);
    grid.AddField(PathGrid::OriginField, GFF4::Vector3);
    grid.AddField(PathGrid::UpField, GFF4::Vector3);
    grid.AddField(PathGrid::CellsField, GFF4::ListFlag | GFF4::UInt8);
    if (spec.heights)
        grid.AddField(PathGrid::HeightsField, GFF4::ListFlag | GFF4::Int16);
    if (!spec.tags.empty())
        grid.AddField(PathGrid::TagsField, GFF4::ListFlag | GFF4::Int8);
    if (!spec.zones8.empty())
        grid.AddField(PathGrid::Zones8Field, GFF4::ListFlag | GFF4::UInt8);
    if (!spec.zones16.empty())
        grid.AddField(PathGrid::Zones16Field, GFF4::ListFlag | GFF4::UInt16);
    if (spec.offset)
        grid.AddField(PathGrid::OffsetField, GFF4::Float);
    if (spec.stored)
    {
        grid.AddField(3094, GFF4::Int32);
        grid.AddField(3095, GFF4::ListFlag | GFF4::UInt32);
        grid.AddField(3096, GFF4::ListFlag | GFF4::UInt8);
    }
    if (!spec.physicsState.empty())
    {
        GFF4StructDefinition state(YDBase::FourCC("PHST"));
        state.AddField(3745, GFF4::ListFlag | GFF4::UInt8);
        grid.AddField(3744, GFF4::StructFlag | static_cast<uint32_t>(builder.AddStructDefinition(state)));
    }
    const int32_t gridIndex = builder.AddStructDefinition(grid);
    GFF4StructDefinition path(YDBase::FourCC("PATH"));
    path.AddField(PathGrid::LayoutGridField, GFF4::StructFlag | static_cast<uint32_t>(gridIndex));
    const int32_t pathIndex = builder.AddStructDefinition(path);
    GFF4StructDefinition root(YDBase::FourCC("ROOT"));
    root.AddField(PathGrid::LayoutPathField, GFF4::StructFlag | static_cast<uint32_t>(pathIndex));
    if (spec.mainLight)
    {
        root.AddField(3152, GFF4::Vector4);
        root.AddField(3150, GFF4::Vector3);
    }
    if (spec.areaBounds)
    {
        root.AddField(3138, GFF4::Vector3);
        root.AddField(3139, GFF4::Vector3);
    }
    int32_t roomIndex = -1;
    if (!spec.rooms.empty())
    {
        GFF4StructDefinition room(YDBase::FourCC("ROOM"));
        room.AddField(3031, GFF4::Int32);
        room.AddField(3033, GFF4::String);
        room.AddField(3140, GFF4::Vector3);
        room.AddField(3141, GFF4::Vector3);
        roomIndex = builder.AddStructDefinition(room);
        root.AddField(3016, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(roomIndex));
    }
    if (spec.exterior)
    {
        root.AddField(3122, GFF4::UInt8);
        root.AddField(3123, GFF4::Int32);
        root.AddField(3124, GFF4::Int32);
        root.AddField(3125, GFF4::Float);
        root.AddField(3126, GFF4::Float);
    }
    int32_t treeIndex = -1;
    if (!spec.treeModels.empty())
    {
        GFF4StructDefinition tree(YDBase::FourCC("TREE"));
        tree.AddField(3353, GFF4::String);
        treeIndex = builder.AddStructDefinition(tree);
        root.AddField(3355, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(treeIndex));
    }
    if (!spec.skyDome.empty())
        root.AddField(3025, GFF4::String);
    if (!spec.atmosphere.empty())
    {
        GFF4StructDefinition atmosphere(YDBase::FourCC("ATMO"));
        for (const auto& [label, value] : spec.atmosphere)
            atmosphere.AddField(label, GFF4::Float);
        root.AddField(22500, GFF4::StructFlag | static_cast<uint32_t>(builder.AddStructDefinition(atmosphere)));
    }
    if (!spec.wind.empty())
        root.AddField(3027, GFF4::String);
    builder.SetRootStructDefinition(root);

    const uint32_t cellList = builder.AllocateUInt8List(static_cast<uint32_t>(cells.size()), cells.data());
    const uint32_t heightList =
        spec.heights ? builder.AllocateUInt16List(static_cast<uint32_t>(heights.size()), heights.data()) : 0;
    const uint32_t tagList = spec.tags.empty() ? 0
        : builder.AllocateUInt8List(static_cast<uint32_t>(spec.tags.size()),
                                    reinterpret_cast<const uint8_t*>(spec.tags.data()));
    const uint32_t zone8List =
        spec.zones8.empty() ? 0 : builder.AllocateUInt8List(static_cast<uint32_t>(spec.zones8.size()), spec.zones8.data());
    const uint32_t zone16List = spec.zones16.empty()
        ? 0 : builder.AllocateUInt16List(static_cast<uint32_t>(spec.zones16.size()), spec.zones16.data());
    const uint32_t entryList =
        spec.stored ? builder.AllocateUInt32List(static_cast<uint32_t>(spec.entries.size()), spec.entries.data()) : 0;
    const uint32_t poolList =
        spec.stored ? builder.AllocateUInt8List(static_cast<uint32_t>(spec.pool.size()), spec.pool.data()) : 0;
    const uint32_t stateList = spec.physicsState.empty() ? 0
        : builder.AllocateUInt8List(static_cast<uint32_t>(spec.physicsState.size()), spec.physicsState.data());

    GFF4BuildCursor top = builder.GetRootCursor();
    if (spec.exterior)
    {
        top.WriteValueByLabel<uint8_t>(3122, 1);
        top.WriteValueByLabel<int32_t>(3123, spec.exterior->rows);
        top.WriteValueByLabel<int32_t>(3124, spec.exterior->columns);
        top.WriteValueByLabel<float>(3125, spec.exterior->extentX);
        top.WriteValueByLabel<float>(3126, spec.exterior->extentY);
    }
    if (spec.mainLight)
    {
        const Math::Vector4f& c = spec.mainLight->first;
        const Math::Vector3f& d = spec.mainLight->second;
        const float colour[4] = {c.x, c.y, c.z, c.w};
        const float direction[3] = {d.x, d.y, d.z};
        top.WriteFloats(top.FindField(3152), colour, 4);
        top.WriteFloats(top.FindField(3150), direction, 3);
    }
    if (spec.areaBounds)
    {
        const float low[3] = {spec.areaBounds->first.x, spec.areaBounds->first.y, spec.areaBounds->first.z};
        const float high[3] = {spec.areaBounds->second.x, spec.areaBounds->second.y, spec.areaBounds->second.z};
        top.WriteFloats(top.FindField(3138), low, 3);
        top.WriteFloats(top.FindField(3139), high, 3);
    }
    if (!spec.rooms.empty())
    {
        const uint32_t list = builder.AllocateStructList(static_cast<uint32_t>(roomIndex),
                                                         static_cast<uint32_t>(spec.rooms.size()));
        for (size_t i = 0; i < spec.rooms.size(); ++i)
        {
            const GridSpec::Room& room = spec.rooms[i];
            // Strings may move the buffer: each is allocated before its element is addressed.
            const uint32_t name = builder.AllocateString(YDBase::YDString(room.name.data(), static_cast<uint32_t>(room.name.size())));
            GFF4BuildCursor element = builder.ListAt(list).GetElement(static_cast<uint32_t>(i));
            element.WriteValueByLabel<int32_t>(3031, room.id);
            element.SetOffsetField(element.FindField(3033), name);
            const float a[3] = {room.cornerA.x, room.cornerA.y, room.cornerA.z};
            const float b[3] = {room.cornerB.x, room.cornerB.y, room.cornerB.z};
            element.WriteFloats(element.FindField(3140), a, 3);
            element.WriteFloats(element.FindField(3141), b, 3);
        }
        top = builder.GetRootCursor();
        top.SetOffsetField(top.FindField(3016), list);
    }
    if (!spec.treeModels.empty())
    {
        const uint32_t list = builder.AllocateStructList(static_cast<uint32_t>(treeIndex),
                                                         static_cast<uint32_t>(spec.treeModels.size()));
        for (size_t i = 0; i < spec.treeModels.size(); ++i)
        {
            const std::u16string& model = spec.treeModels[i];
            const uint32_t name = builder.AllocateString(YDBase::YDString(model.data(), static_cast<uint32_t>(model.size())));
            GFF4BuildCursor element = builder.ListAt(list).GetElement(static_cast<uint32_t>(i));
            element.SetOffsetField(element.FindField(3353), name);
        }
        top = builder.GetRootCursor();
        top.SetOffsetField(top.FindField(3355), list);
    }
    if (!spec.skyDome.empty())
    {
        const uint32_t name =
            builder.AllocateString(YDBase::YDString(spec.skyDome.data(), static_cast<uint32_t>(spec.skyDome.size())));
        top = builder.GetRootCursor();
        top.SetOffsetField(top.FindField(3025), name);
    }
    if (!spec.atmosphere.empty())
    {
        top = builder.GetRootCursor();
        GFF4BuildCursor atmosphere = top.GetFieldCursor(top.FindField(22500));
        for (const auto& [label, value] : spec.atmosphere)
            atmosphere.WriteValueByLabel<float>(label, value);
        top = builder.GetRootCursor();
    }
    if (!spec.wind.empty())
    {
        const uint32_t name =
            builder.AllocateString(YDBase::YDString(spec.wind.data(), static_cast<uint32_t>(spec.wind.size())));
        top = builder.GetRootCursor();
        top.SetOffsetField(top.FindField(3027), name);
    }
    GFF4BuildCursor pathCursor = top.GetFieldCursor(top.FindField(PathGrid::LayoutPathField));
    GFF4BuildCursor g = pathCursor.GetFieldCursor(pathCursor.FindField(PathGrid::LayoutGridField));
    g.WriteValueByLabel<int32_t>(PathGrid::WidthField, spec.width.value_or(columns));
    g.WriteValueByLabel<int32_t>(PathGrid::HeightField, spec.height.value_or(rows));
    g.WriteValueByLabel<float>(PathGrid::CellSizeField, spec.cellSize);
    g.WriteValueByLabel<float>(PathGrid::StepHeightField, spec.stepHeight);
    const float origin[3] = {spec.origin.x, spec.origin.y, spec.origin.z};
    const float up[3] = {0.0f, 0.0f, 2.0f};
    g.WriteFloats(g.FindField(PathGrid::OriginField), origin, 3);
    g.WriteFloats(g.FindField(PathGrid::UpField), up, 3);
    g.SetOffsetField(g.FindField(PathGrid::CellsField), cellList);
    if (spec.heights)
        g.SetOffsetField(g.FindField(PathGrid::HeightsField), heightList);
    if (!spec.tags.empty())
        g.SetOffsetField(g.FindField(PathGrid::TagsField), tagList);
    if (!spec.zones8.empty())
        g.SetOffsetField(g.FindField(PathGrid::Zones8Field), zone8List);
    if (!spec.zones16.empty())
        g.SetOffsetField(g.FindField(PathGrid::Zones16Field), zone16List);
    if (spec.offset)
        g.WriteValueByLabel<float>(PathGrid::OffsetField, *spec.offset);
    if (spec.stored)
    {
        g.WriteValueByLabel<int32_t>(3094, spec.sectorSize);
        g.SetOffsetField(g.FindField(3095), entryList);
        g.SetOffsetField(g.FindField(3096), poolList);
    }
    if (!spec.physicsState.empty())
    {
        GFF4BuildCursor state = g.GetFieldCursor(g.FindField(3744));
        state.SetOffsetField(state.FindField(3745), stateList);
    }
    const std::span<const uint8_t> file = builder.Write(GFF4::PlatformPC);
    return std::vector<uint8_t>(file.begin(), file.end());
}

// The struct 3020 of a layout file's bytes.
inline GFF4StructView LayoutPathStruct(const std::vector<uint8_t>& bytes)
{
    return ReadStructField(GFF4StructView::GetRootStruct(bytes.data(), bytes.size()), PathGrid::LayoutPathField);
}

// The grid struct 3110 itself.
inline GFF4StructView GridStruct(const std::vector<uint8_t>& bytes)
{
    return ReadStructField(LayoutPathStruct(bytes), PathGrid::LayoutGridField);
}

// A grid read from a spec's layout bytes, with its regions, kept beside the bytes it reads.
struct LoadedGrid
{
    std::vector<uint8_t> bytes;
    PathGrid grid;
    explicit LoadedGrid(const GridSpec& spec, bool withAbstraction = true) : bytes(WriteLayout(spec))
    {
        grid.LoadFromLayout(LayoutPathStruct(bytes), withAbstraction, u"test");
    }
    explicit LoadedGrid(const std::vector<std::string>& map) : LoadedGrid(MapSpec(map)) {}
    static GridSpec MapSpec(const std::vector<std::string>& map)
    {
        GridSpec spec;
        spec.map = map;
        return spec;
    }
};

// A map of `rows` lines of `columns` characters.
inline std::vector<std::string> OpenMap(int32_t columns, int32_t rows, char c = '.')
{
    return std::vector<std::string>(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), c));
}

class AreaGrid
{
public:
    AreaGrid(ObjectId area, const GridSpec& spec) : m_area(area) { Replace(spec); }
    // The area's grid becomes the one of the spec.
    void Replace(const GridSpec& spec)
    {
        PathfindingSystem& paths = *PathfindingSystem::GetInstance();
        paths.RemoveAreaGrid(m_area);
        m_bytes = WriteLayout(spec);
        paths.AddAreaGrid(m_area, m_area, LayoutPathStruct(m_bytes), u"fixture");
    }
    ~AreaGrid()
    {
        if (PathfindingSystem* paths = PathfindingSystem::GetExisting())
            paths->RemoveAreaGrid(m_area);
    }
    AreaGrid(const AreaGrid&) = delete;
    AreaGrid& operator=(const AreaGrid&) = delete;

    PathGrid& Get() const { return *PathfindingSystem::GetInstance()->FindGrid(m_area); }
    PathGrid* operator->() const { return &Get(); }
    // Blocked is type 8, open type 0.
    void SetBlocked(int32_t column, int32_t row, bool blocked) const
    {
        Get().SetCellType(row, column, blocked ? 8 : 0);
    }

private:
    ObjectId m_area;
    std::vector<uint8_t> m_bytes;
};

// A spec of an open map of the size, with the origin and cell size given.
inline GridSpec OpenGrid(const Math::Vector3f& origin, float cellSize, int32_t columns, int32_t rows)
{
    GridSpec spec;
    spec.map = OpenMap(columns, rows);
    spec.origin = origin;
    spec.cellSize = cellSize;
    return spec;
}
}
