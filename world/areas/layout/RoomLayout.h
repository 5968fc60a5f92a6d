#pragma once
// IRoomLayout: what every partition of an area layout has, the indoor room (CRoom) and the exterior
// chunk (YD::CExteriorChunk): an id, a placement, a bounding box and sphere, a main light,
// environment values, the masks that say which rooms see each other, the models built for it, the
// descriptions they are built from, the memory pools of its two detail levels and a load state.
// Also the room description file ".rml" that rooms and chunks read: ModelDescription,
// TreeInstance and the readers of its header and entries.
//
// Update thread only; FreeLODMemoryTask runs on the file thread.

#include "base/app/services/IGraphicsStructures.h"
#include "base/app/services/IVegetation.h"
#include "base/math/Quaternion.h"
#include "base/math/Vector3f.h"
#include "base/math/Vector4f.h"
#include "base/text/YDString.h"
#include "base/threads/Task.h"
#include "world/areas/IPlacementArea.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class GFF4StructView;
class IAreaLayout;
namespace Graphics
{
struct RoomPlacementRecord;
}
namespace GraphicsStructures
{
class ITreeForest;
}

// One bit per room table index 0 to 127.
struct RoomMask
{
    uint64_t bits[2] = {0, 0};

    static RoomMask All() { return RoomMask{{~0ull, ~0ull}}; }
    // An index outside 0 to 127 sets nothing.
    void Set(int32_t index)
    {
        if (index >= 0 && index < 128)
            bits[index >> 6] |= 1ull << (index & 63);
    }
    bool Intersects(const RoomMask& other) const
    {
        return (bits[0] & other.bits[0]) != 0 || (bits[1] & other.bits[1]) != 0;
    }
    RoomMask& operator|=(const RoomMask& other)
    {
        bits[0] |= other.bits[0];
        bits[1] |= other.bits[1];
        return *this;
    }
    bool IsEmpty() const { return bits[0] == 0 && bits[1] == 0; }
    bool operator==(const RoomMask&) const = default;
};

// One model to build for a room or chunk, from an entry of its ".rml".
struct ModelDescription
{
    Math::Vector4f position{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
    float scale = 1.0f;
    // The animation tree node the model plays, and the tree (".anb" appended); an empty tree
    // name places the model without animation.
    YDBase::YDString firstName;
    YDBase::YDString secondName;
    // Named vector parameters by Crc32Wide of the name as written.
    std::map<uint32_t, Math::Vector4f> parameters;
    GraphicsStructures::ObjectConstructionRequest request;
    uint8_t sceneFlag = 0;
};

// A tree of a chunk, relative to the chunk.
struct TreeInstance
{
    int32_t modelIndex = 0;
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Quaternion orientation;
    float scale = 0.0f;
    Math::Vector4f colour{1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t flag = 0;
};

// Memory statistics by model: keyed by Crc32Wide of the lower-cased model name.
struct ModelUse
{
    YDBase::YDString name;
    uint32_t sizes[2] = {0, 0};
    int32_t uses = 0;
};
using ModelUseTable = std::unordered_map<uint32_t, ModelUse>;

// Releases a detail level's two memory pools on the file thread's queue.
class FreeLODMemoryTask final : public Multithreading::Task
{
public:
    FreeLODMemoryTask(int32_t firstPool, int32_t secondPool);
    Multithreading::TaskResult Run(float budgetSeconds) override;
    // Queues the task for the two pools, or releases them at once when no thread manager runs;
    // nothing when both are -1.
    static void Queue(int32_t firstPool, int32_t secondPool);

private:
    int32_t m_pools[2];
};

class IRoomLayout : public IAreaRoom
{
public:
    // Load states.
    static constexpr int32_t StateLoading = 0;
    static constexpr int32_t StateLoaded = 1;
    static constexpr int32_t StateUnloaded = 2;
    static constexpr int32_t StateFailed = 3;

    IRoomLayout(IAreaLayout* layout, int32_t id);
    virtual ~IRoomLayout();
    IRoomLayout(const IRoomLayout&) = delete;
    IRoomLayout& operator=(const IRoomLayout&) = delete;

    virtual bool IsLoaded() const = 0;
    virtual void EnsureAttachedList();
    virtual bool LoadDescription(const YDBase::YDString& file, IAreaLayout* layout) = 0;
    virtual Graphics::IBaseObject* GetModel(int32_t index) const;
    virtual int32_t GetModelCount() const { return static_cast<int32_t>(m_models.size()); }
    virtual void StartLoad(int32_t level, IAreaLayout* layout, bool async) = 0;
    virtual void ApplyStreamRequest(int32_t code, IAreaLayout* layout) = 0;
    virtual void Unload(IAreaLayout* layout, bool keep) = 0;
    virtual int32_t GetTableIndex() const = 0;
    virtual const ModelDescription* GetDescriptions() const = 0;
    virtual int32_t GetDescriptionCount() const = 0;
    virtual int32_t GetId() const { return m_id; }
    virtual float GetEnvironmentValueA() const { return m_environmentValues[0]; }
    virtual float GetEnvironmentValueB() const { return m_environmentValues[1]; }
    virtual float GetEnvironmentValueC() const { return m_environmentValues[2]; }
    virtual void SetEnvironmentVector(const Math::Vector3f& v) { m_environmentVector = v; }
    virtual void SetEnvironmentValueA(float x) { m_environmentValues[0] = x; }
    virtual void SetEnvironmentValueB(float x) { m_environmentValues[1] = x; }
    virtual void SetEnvironmentValueC(float x) { m_environmentValues[2] = x; }
    virtual int32_t GetLastRequest() const { return m_lastRequest; }
    virtual bool IsVisibleFrom(int32_t id) const = 0;
    // True when IsVisibleFrom(id) means exactly "id is this room's own or in GetVisibleRooms()",
    // so that a walk asking it for many ids may mark the list once instead.
    virtual bool IsVisibilityListed() const { return false; }
    virtual void SetFadeTarget(int32_t fadeClass, bool /*instant*/) { m_fadeClass = fadeClass; }
    virtual void UpdateFade(float /*dt*/) {}
    virtual void UpdateStreaming(float /*dt*/, IAreaLayout* /*layout*/) {}
    virtual GraphicsStructures::ITreeForest* GetForestWithCollision() const { return m_forests[0].get(); }
    virtual GraphicsStructures::ITreeForest* GetForestWithoutCollision() const { return m_forests[1].get(); }
    virtual float GetOpacity() const { return 0.0f; }
    virtual void SetShown(bool /*shown*/) {}
    virtual bool IsLoading() const { return m_state == StateLoading; }
    virtual void CountModelUse(ModelUseTable& /*table*/) {}
    virtual void SetModelsTranslucent(bool /*on*/) {}

    // ---- IAreaRoom: the scene places the room's models relative to its placement
    int32_t GetRoomIndex() const override { return GetTableIndex(); }
    Math::Vector4f GetWorldPosition() const override { return m_position; }
    Math::Quaternion GetWorldOrientation() const override { return m_orientation; }
    const void* GetZoneRecord() const override { return m_zoneList.empty() ? nullptr : m_zoneList.data(); }
    int32_t GetSceneObjectCount() const override { return static_cast<int32_t>(m_models.size()); }
    Graphics::IBaseObject* GetSceneObject(int32_t index) const override;
    // The slots stay (levels index them); only the models go.
    void DeleteSceneObjects() override { DeleteModels(); }

    // The box gets the per-component minimum and maximum of a and b; the sphere surrounds it.
    void SetBounds(const Math::Vector3f& a, const Math::Vector3f& b);
    // Without a layout every bit is set in both masks. With one, the room bit is the table index's
    // (none outside 0 to 127) and the visible mask adds the bits of the visible rooms the layout
    // has.
    void ComputeMasks(const IAreaLayout* layout);
    // Whether the other room's bit is in this room's visible mask.
    bool CanSee(const IRoomLayout* other) const;
    // A chunk's header: placement, bounds from the layout's row, main light, trees (read once);
    // the zone list becomes the single value -1.
    void ReadHeader(const GFF4StructView& root, const IAreaLayout* layout);
    // Queues the release of a level's two pools and forgets them.
    void ReleaseLevelResources(int32_t level);

    // Entries of ".rml" list 3050 and list 3365.
    static void ReadModelEntry(const GFF4StructView& entry, ModelDescription& description);
    static void ReadPropEntry(const GFF4StructView& entry, ModelDescription& description);

    IAreaLayout* GetLayout() const { return m_layout; }
    int32_t GetState() const { return m_state; }
    int32_t GetFadeClass() const { return m_fadeClass; }
    bool IsDescriptionRead() const { return m_descriptionRead; }
    const Math::Vector4f& GetPosition() const { return m_position; }
    const Math::Quaternion& GetOrientation() const { return m_orientation; }
    const Math::Vector4f& GetMainLight() const { return m_mainLight; }
    bool HasMainLight() const { return m_hasMainLight; }
    const Math::Vector3f& GetEnvironmentVector() const { return m_environmentVector; }
    const Math::Vector3f& GetBoundsMin() const { return m_boundsMin; }
    const Math::Vector3f& GetBoundsMax() const { return m_boundsMax; }
    const Math::Vector3f& GetBoundsCentre() const { return m_boundsCentre; }
    const Math::Vector3f& GetSphereCentre() const { return m_sphereCentre; }
    float GetSphereRadius() const { return m_sphereRadius; }
    // Squared distance from the point to the bounding box; 0 inside.
    float BoundsDistanceSquared(const Math::Vector3f& point) const;
    const RoomMask& GetRoomBit() const { return m_roomBit; }
    const RoomMask& GetVisibleMask() const { return m_visibleMask; }
    const std::vector<int32_t>& GetVisibleRooms() const { return m_visibleRooms; }
    const std::vector<int32_t>& GetZoneList() const { return m_zoneList; }
    const std::vector<int32_t>& GetSecondIdList() const { return m_secondIdList; }
    const std::vector<TreeInstance>& GetTreeInstances() const { return m_treeInstances; }
    bool AreTreesPlanted() const { return m_treesPlanted; }
    int32_t GetPoolId(int32_t level, int32_t which) const { return m_pools[level][which]; }
    void SetPoolIds(int32_t level, int32_t first, int32_t second)
    {
        m_pools[level][0] = first;
        m_pools[level][1] = second;
    }
    // The frame-buffer effect entries the area attaches to the room; null until requested.
    std::vector<std::shared_ptr<void>>* GetAttachedList() const { return m_attached.get(); }

protected:
    // Placement, main light and model entries common to rooms' and chunks' files.
    void ReadPlacementAndLight(const GFF4StructView& root, const IAreaLayout* layout);
    void DeleteModels();
    void ReleaseForests();

    IAreaLayout* m_layout;
    int32_t m_id;
    Math::Vector4f m_position{0.0f, 0.0f, 0.0f, 0.0f};
    Math::Quaternion m_orientation;
    Math::Vector4f m_mainLight{0.0f, 0.0f, -1.0f, 0.0f};
    Math::Vector3f m_environmentVector{1.0f, 1.0f, 1.0f};
    float m_environmentValues[3] = {500.0f, 0.0f, 0.1f};
    bool m_hasMainLight = true;
    std::vector<int32_t> m_visibleRooms;
    std::vector<int32_t> m_zoneList;
    std::vector<int32_t> m_secondIdList;
    bool m_treesPlanted = false;
    Math::Vector3f m_boundsCentre{0.0f, 0.0f, 0.0f};
    std::unique_ptr<GraphicsStructures::ITreeForest> m_forests[2];
    std::vector<TreeInstance> m_treeInstances;
    Math::Vector3f m_boundsMin{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_boundsMax{0.0f, 0.0f, 0.0f};
    std::unique_ptr<std::vector<std::shared_ptr<void>>> m_attached;
    int32_t m_state = StateFailed;
    int32_t m_lastRequest = 0;
    int32_t m_fadeClass = 0;
    bool m_descriptionRead = false;
    RoomMask m_roomBit;
    RoomMask m_visibleMask;
    int32_t m_pools[2][2] = {{-1, -1}, {-1, -1}};
    std::vector<std::unique_ptr<Graphics::IBaseObject>> m_models;
    Math::Vector3f m_sphereCentre{0.0f, 0.0f, 0.0f};
    float m_sphereRadius = 0.0f;
};

// How the scene places the model of a description in its room (the scene flag is the mode byte).
Graphics::RoomPlacementRecord PlacementOf(const ModelDescription& description);

// The int32 values of a list field of a struct, in order; empty for a missing field.
std::vector<int32_t> ReadInt32List(const GFF4StructView& view, uint32_t label);
// A struct field of a struct (embedded or referenced); an empty view when there is none.
GFF4StructView ReadStructField(const GFF4StructView& view, uint32_t label);
