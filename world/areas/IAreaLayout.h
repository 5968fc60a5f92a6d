#pragma once
// IAreaLayout: how an area's static world is cut into rooms (an interior area) or into a grid of
// exterior chunks plus one area-wide chunk (an exterior area), with the settings that hold for the
// whole area: sky dome, vegetation wind and trees, atmosphere, main light and the rooms each light
// reaches. It is read from the layout file, the layout name followed by ".arl". The rest of the
// game sees any layout as a table of rooms (IRoomLayout): count, by index, by id, under a point.
// YD::ChunkManager (world/areas/layout/) is the one implementation; it binds the layout to the
// area's scene, is the scene's environment provider and builds its content.
//
// Update thread only, except HasPendingRooms, which takes the layout's own lock.

#include "base/app/services/ISceneInstance.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "resources/manager/ResourceHandle.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class GFF4StructView;
class IRoomLayout;
namespace Graphics
{
class ISceneInstance;
}

// The atmosphere of an area, as loaded from the layout file and as scripts change it.
struct AtmosphereSettings
{
    Math::Vector3f vector{0.0f, 0.0f, 0.0f};
    // Values 1 to 6.
    float values[6] = {};
    Math::Vector3f colour{0.0f, 0.0f, 0.0f};
    float groupOne[5] = {};
    float value7 = 0.0f;
    float value8 = 0.0f;
    float groupTwo[5] = {};
    Math::Vector3f groupTwoVector{0.0f, 0.0f, 0.0f};
    // Values 9 to 12.
    float lateValues[4] = {};
    bool valid = false;
    // Set when the renderer is to recompute the scattering terms.
    bool changed = false;

    bool operator==(const AtmosphereSettings&) const = default;
};

// A row of the layout's room table.
struct RoomRecord
{
    Math::Vector3f boundsMin{0.0f, 0.0f, 0.0f};
    Math::Vector3f boundsMax{0.0f, 0.0f, 0.0f};
    YDBase::YDString name;
};

// The explore camera's record of where streaming centres: a position and whether it is in use.
struct StreamFocusRecord
{
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t active = 0;
};

class IAreaLayout : public Graphics::IEnvironmentProvider
{
public:
    static constexpr int32_t KindExterior = 1;
    static constexpr int32_t KindInterior = 2;
    // Room ids with a meaning of their own.
    static constexpr int32_t NoRoom = -1;
    static constexpr int32_t EmptyCell = -2;
    static constexpr int32_t AreaRoomId = -3;
    // The most grid cells an exterior layout may have: a bad or hostile file must not make the
    // grid's tables (and one chunk per cell) grow without bound.
    static constexpr int64_t MaxGridCells = 65536;

    IAreaLayout();
    virtual ~IAreaLayout();
    IAreaLayout(const IAreaLayout&) = delete;
    IAreaLayout& operator=(const IAreaLayout&) = delete;

    virtual int32_t GetRoomCount() const;
    // The room under the point: the first room a downward ray through the scene's physics hits;
    // without one, the area-wide room (GetAreaRoom).
    virtual IRoomLayout* FindRoomAt(Graphics::ISceneInstance* scene, const Math::Vector3f& point) const;
    // Null past the end of the table; entries may be null themselves.
    virtual IRoomLayout* GetRoom(int32_t index) const;
    virtual IRoomLayout* FindRoomById(int32_t id) const;
    virtual IRoomLayout* GetAreaRoom() const { return nullptr; }
    // The scene the layout is bound to; null while it is not attached.
    virtual Graphics::ISceneInstance* GetScene() const { return nullptr; }
    // Reads "<name>.arl"; false, with the cause logged, when the file is missing, cut short, not a
    // GFF V4.0 file or an exterior layout with a bad grid.
    virtual bool Load(const YDBase::YDString& name);
    // Deletes every room or chunk and empties the table, the tree names and the light lists.
    virtual void Clear();

    // Whether rooms must finish loading before play may go on; the layout's streaming fills the
    // set. Any thread.
    bool HasPendingRooms() const;
    // A room asked to load now while it was loading keeps play paused until it is installed or
    // unloaded. Any thread.
    void AddPendingRoom(const IRoomLayout& room);
    void RemovePendingRoom(const IRoomLayout& room);

    // A number no other layout of the process has: work that outlives a layout (a room's archive
    // load) names its room by (generation, table index) and finds it again only while both hold.
    uint64_t GetGeneration() const { return m_generation; }
    // The living layout of that generation, or null. Update thread only, as layouts die there.
    static IAreaLayout* FindByGeneration(uint64_t generation);

    int32_t GetKind() const { return m_kind; }
    const YDBase::YDString& GetName() const { return m_name; }
    const YDBase::YDString& GetSkyDomeModel() const { return m_skyDomeModel; }
    const YDBase::YDString& GetWindResource() const { return m_windResource; }
    const Math::Vector3f& GetAreaBoundsMin() const { return m_areaBoundsMin; }
    const Math::Vector3f& GetAreaBoundsMax() const { return m_areaBoundsMax; }
    bool GetDetailScaleFlag() const { return m_detailScaleFlag; }
    int32_t GetCameraDistanceClass() const { return m_cameraDistanceClass; }
    const std::vector<YDBase::YDString>& GetTreeModelNames() const { return m_treeModelNames; }
    const Math::Quaternion& GetOrientation() const { return m_orientation; }
    int32_t GetGridRows() const { return m_gridRows; }
    int32_t GetGridColumns() const { return m_gridColumns; }
    float GetChunkExtentX() const { return m_chunkExtentX; }
    float GetChunkExtentY() const { return m_chunkExtentY; }
    float GetChunkRadius() const { return m_chunkRadius; }
    const Math::Vector4f& GetMainLightColour() const { return m_mainLightColour; }
    const Math::Vector4f& GetSecondLightColour() const { return m_secondLightColour; }
    const Math::Vector3f& GetMainLightDirection() const { return m_mainLightDirection; }
    bool GetLightFlag() const { return m_lightFlag; }
    // An exterior layout lights its scene with its own key light; an interior one by the main
    // light of the room its scene treats as current (the scene's environment zone).
    int32_t GetKeyLightMode() const override
    {
        return m_kind == KindExterior ? kKeyLightProvided : m_kind == KindInterior ? kKeyLightFromZone : kKeyLightNone;
    }
    void GetKeyLight(Graphics::MainLight& light) const override
    {
        light.direction = m_mainLightDirection;
        light.colour = m_mainLightColour;
        light.secondColour = m_secondLightColour;
        light.flag = m_lightFlag;
    }
    // The zone list of the room at that table index.
    const std::vector<int32_t>* GetZoneList(int32_t index) const override;
    const Math::Vector3f& GetEnvironmentVector() const { return m_environmentVector; }
    // A (default 500), B (default 0) and C (default 0.1).
    float GetEnvironmentValue(int32_t which) const { return m_environmentValues[which]; }
    const AtmosphereSettings& GetLoadedAtmosphere() const { return m_loadedAtmosphere; }
    AtmosphereSettings& GetCurrentAtmosphere() { return m_currentAtmosphere; }
    // The sky-scattering inputs of the current atmosphere, taken again whenever it changed; null
    // before the layout was read.
    const Graphics::ScatteringInputs* GetScatteringInputs(uint32_t& revision) override;
    // The ".arl" document's bytes, kept for the life of the layout.
    const YDResMan::ResourceHandle& GetDocument() const { return m_document; }
    // Table index (grid index of an exterior layout) -> room id; -2 an empty grid cell.
    const std::map<int32_t, int32_t>& GetIndexTable() const { return m_indexTable; }
    const std::map<int32_t, RoomRecord>& GetRoomRecords() const { return m_roomRecords; }
    // Per light index, the ids of the rooms the light reaches.
    const std::vector<std::vector<int32_t>>& GetLightRoomLists() const { return m_lightRoomLists; }

    // The room table rows: an id without a row gives an empty row.
    int32_t GetRoomIdAt(int32_t index) const;
    const RoomRecord& GetRoomRecord(int32_t id) const;
    YDBase::YDString GetRoomName(int32_t id) const { return GetRoomRecord(id).name; }
    Math::Vector3f GetRoomBoundsMin(int32_t id) const { return GetRoomRecord(id).boundsMin; }
    Math::Vector3f GetRoomBoundsMax(int32_t id) const { return GetRoomRecord(id).boundsMax; }

    // Where streaming centres; with no layout the origin.
    const Math::Vector4f& GetStreamFocus() const { return m_streamFocus; }

protected:
    std::vector<std::unique_ptr<IRoomLayout>> m_rooms;
    YDBase::YDString m_name;
    Math::Vector4f m_streamFocus{0.0f, 0.0f, 0.0f, 0.0f};
    mutable std::recursive_mutex m_pendingLock;
    std::set<int32_t> m_pendingRooms;

private:
    void ReadAtmosphere(const GFF4StructView& root);

    uint64_t m_generation;

    YDBase::YDString m_skyDomeModel;
    YDBase::YDString m_windResource;
    Math::Vector3f m_areaBoundsMin{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_areaBoundsMax{0.0f, 0.0f, 0.0f};
    bool m_detailScaleFlag = false;
    int32_t m_cameraDistanceClass = 0;
    int32_t m_kind = 0;
    std::vector<YDBase::YDString> m_treeModelNames;
    Math::Quaternion m_orientation;
    int32_t m_gridRows = 0;
    int32_t m_gridColumns = 0;
    float m_chunkExtentX = 0.0f;
    float m_chunkExtentY = 0.0f;
    float m_chunkRadius = 0.0f;
    Math::Vector4f m_mainLightColour{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector4f m_secondLightColour{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Vector3f m_mainLightDirection{0.0f, 0.0f, 0.0f};
    bool m_lightFlag = false;
    Math::Vector3f m_environmentVector{1.0f, 1.0f, 1.0f};
    float m_environmentValues[3] = {500.0f, 0.0f, 0.1f};
    AtmosphereSettings m_loadedAtmosphere;
    AtmosphereSettings m_currentAtmosphere;
    Graphics::ScatteringInputs m_scatteringInputs;
    // The settings the inputs were last taken from, and the revision that gave them.
    AtmosphereSettings m_scatteringSettings;
    uint32_t m_scatteringRevision = 0;
    YDResMan::ResourceHandle m_document;
    std::map<int32_t, int32_t> m_indexTable;
    std::map<int32_t, RoomRecord> m_roomRecords;
    std::vector<std::vector<int32_t>> m_lightRoomLists;
};
