#pragma once
// YD::CExteriorChunk: a cell of an exterior layout's grid, or the area-wide chunk (id -3) that holds
// what belongs to no cell. Its content is a list of tiles (ChunkTile), each one model at a detailed
// (0) and a coarse (1) level read from the chunk's two ".rml" files, "<name>_0" and "<name>_1".
// Chunks also plant the area's trees into their two forests. Tiles pick and build their levels
// when chunks stream; until then the stream operations do nothing.
//
// Update thread only.

#include "world/areas/layout/RoomLayout.h"

#include <memory>
#include <vector>

namespace Graphics
{
class ISceneInstance;
}

namespace YD
{
class CExteriorChunk;
class ChunkManager;

class ChunkTile
{
public:
    explicit ChunkTile(CExteriorChunk* chunk) : m_chunk(chunk) {}

    // Centre and level-of-detail radius r: D = max(r / 0.777, 80), N2 = min(r / 0.577, 15)^2,
    // H = min(r x 0.1, 10).
    void SetRadius(const Math::Vector4f& centre, float radius);

    ModelDescription& GetDescription(int32_t level) { return m_descriptions[level]; }
    const ModelDescription& GetDescription(int32_t level) const { return m_descriptions[level]; }
    Graphics::IBaseObject* GetModel(int32_t level) const { return m_models[level].get(); }
    const Math::Vector4f& GetCentre() const { return m_centre; }
    float GetRadius() const { return m_radius; }
    float GetRadiusSquared() const { return m_radiusSquared; }
    float GetSwitchDistance() const { return m_switchDistance; }
    float GetNearSquared() const { return m_nearSquared; }
    float GetHysteresis() const { return m_hysteresis; }
    int32_t GetCurrentLevel() const { return m_currentLevel; }
    // Takes the level models out of the scene and deletes them; the tile shows nothing.
    void DropModels(Graphics::ISceneInstance* scene);
    // The coarse level becomes current.
    void ForceCoarse();

private:
    ModelDescription m_descriptions[2];
    std::unique_ptr<Graphics::IBaseObject> m_models[2];
    CExteriorChunk* m_chunk;
    Math::Vector4f m_centre{0.0f, 0.0f, 0.0f, 0.0f};
    float m_radius = 1.0f;
    float m_radiusSquared = 1.0f;
    float m_switchDistance = 80.0f;
    float m_nearSquared = 0.0f;
    float m_hysteresis = 0.0f;
    int32_t m_previousLevel = -1;
    int32_t m_currentLevel = -1;
};

class CExteriorChunk final : public IRoomLayout
{
public:
    // The radius of a tile whose entry names a model but gives none.
    static constexpr float DefaultTileRadius = 40.0f;

    // `gridIndex` -1 for the area-wide chunk, whose two level names are its name itself.
    CExteriorChunk(IAreaLayout* layout, int32_t id, int32_t gridIndex, const YDBase::YDString& name);
    ~CExteriorChunk() override;

    bool IsLoaded() const override { return m_state == StateLoaded; }
    bool LoadDescription(const YDBase::YDString&, IAreaLayout*) override { return true; }
    void StartLoad(int32_t, IAreaLayout*, bool) override {}
    void ApplyStreamRequest(int32_t, IAreaLayout*) override {}
    // keep: every tile turns coarse. Otherwise the tiles go with their models (the area-wide
    // chunk's models too) and the level archives' sources; in both cases the forests leave the
    // occlusion scene and are deleted.
    void Unload(IAreaLayout* layout, bool keep) override;
    int32_t GetTableIndex() const override { return m_gridIndex; }
    const ModelDescription* GetDescriptions() const override { return nullptr; }
    int32_t GetDescriptionCount() const override { return 0; }
    // 7 while a tile is detailed, else 6.
    int32_t GetLastRequest() const override;
    bool IsVisibleFrom(int32_t) const override { return true; }
    bool IsLoading() const override { return false; }
    // Each tile offers its detailed level's model, else its coarse one's.
    void CountModelUse(ModelUseTable& table) override;

    // Reads "<name>_0.rml" and "<name>_1.rml" into tiles, once; false when a level's file cannot
    // be read (the tiles read so far stay).
    bool LoadTiles(IAreaLayout* layout);
    // One level's file: the header with the trees from level 0, then one tile per entry of lists
    // 3050 and 3365 (level 1 fills the tiles level 0 made and skips further entries).
    bool ReadPieceLevel(int32_t level, const YDBase::YDString& file, IAreaLayout* layout);
    // The area-wide chunk's content, "<layout name>.rml": every model built at once and put in the
    // scene as part of the chunk.
    void LoadAreaDescription(ChunkManager& layout);
    // Plants the chunk's trees into its two forests (with and without collision objects) and
    // registers them with the scene's occlusion scene; once, and only with a tree library.
    void PlantTrees(ChunkManager& layout);

    const YDBase::YDString& GetName() const { return m_name; }
    const YDBase::YDString& GetLevelName(int32_t level) const { return m_levelNames[level]; }
    int32_t GetTileCount() const { return static_cast<int32_t>(m_tiles.size()); }
    const ChunkTile& GetTile(int32_t index) const { return *m_tiles[static_cast<size_t>(index)]; }
    int32_t GetLevelUseCount() const { return m_levelUses; }

    // The clock that seeds each chunk's tree generator (seconds); replaceable so that planting can
    // be repeated exactly. Null restores the system clock.
    using SeedClock = uint32_t (*)();
    static void SetSeedClock(SeedClock clock);

private:
    bool IsAreaChunk() const { return m_id == -3; }
    // Removes the level archives' sources from the resource manager.
    void RemoveLevelSources();

    YDBase::YDString m_name;
    YDBase::YDString m_levelNames[2];
    int32_t m_levelUses = 0;
    std::vector<std::unique_ptr<ChunkTile>> m_tiles;
    int32_t m_gridIndex;
    float m_lastDetailScale = 1.0f;
};
}
