#pragma once
// YD::CExteriorChunk: a cell of an exterior layout's grid, or the area-wide chunk (id -3) that holds
// what belongs to no cell. Its content is a list of tiles (ChunkTile), each one model at a detailed
// (0) and a coarse (1) level read from the chunk's two ".rml" files, "<name>_0" and "<name>_1".
// Chunks also plant the area's trees into their two forests. Every frame each tile picks its level
// from its distance to the stream focus, with hysteresis, and builds its model for that level in
// the background or at once; the detailed level's resources live in the chunk's level archive.
//
// Update thread only; construction tasks run on the worker threads and share only their batch.

#include "base/math/Fader.h"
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

// Whether a tile's fade-out runs, counted in one process-wide counter: past five running fades a
// new one is over almost at once, so that a focus jump does not leave the world half drawn.
class FadeSlot
{
public:
    static constexpr float NormalSeconds = 0.1f;
    static constexpr float CrowdedSeconds = 0.0001f;
    static constexpr int32_t CrowdLimit = 5;

    FadeSlot() = default;
    ~FadeSlot() { Release(); }
    FadeSlot(const FadeSlot&) = delete;
    FadeSlot& operator=(const FadeSlot&) = delete;

    // The fade's length.
    float Take();
    void Release();
    bool IsTaken() const { return m_taken; }
    static int32_t GetRunningCount();

private:
    bool m_taken = false;
};

class ChunkTile
{
public:
    explicit ChunkTile(CExteriorChunk* chunk) : m_chunk(chunk) {}
    // Settles the construction task, deletes what it built, releases the fade slot.
    ~ChunkTile();
    ChunkTile(const ChunkTile&) = delete;
    ChunkTile& operator=(const ChunkTile&) = delete;

    // The frame's step: the running fade-out, else a new selection, else the construction's end.
    void UpdateStreaming(float dt, const Math::Vector4f& focus, ChunkManager& layout);
    // The wanted level from the focus distance (hysteresis around D, the external focus, catch-up
    // building nothing at once), handed to SwitchLevel.
    void SelectLevel(const Math::Vector4f& focus, ChunkManager& layout);
    // Nothing for the current level or while the detailed level's archive is not in; else builds the
    // level's model (or reuses the one both levels name) at once or on the worker threads.
    void SwitchLevel(int32_t level, ChunkManager& layout, bool now);
    // The model becomes the current level's; null releases the level's use. Ends any fade and drops
    // the other levels.
    void InstallModel(std::unique_ptr<Graphics::IBaseObject> model, ChunkManager& layout);
    void DropOtherLevels(ChunkManager& layout);
    float GetFocusDistanceSquared() const { return m_focusDistanceSquared; }
    bool HasConstructionTask() const { return m_task != nullptr; }
    // Waits until the construction task is done (for tools and tests; the frame never waits).
    bool WaitForConstruction(int timeoutMs) { return !m_batch || m_batch->Wait(timeoutMs); }
    bool IsFading() const { return m_fadeSlot.IsTaken(); }
    int32_t GetPreviousLevel() const { return m_previousLevel; }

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
    // A detailed tile turns coarse at once: its running construction is cancelled and the
    // detailed level's use released.
    void ForceCoarse(ChunkManager& layout);

private:
    void CancelConstruction();
    void StartConstruction(std::unique_ptr<GraphicsStructures::ConstructionTask> task);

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
    FadeSlot m_fadeSlot;
    Math::Fader m_fader;
    float m_focusDistanceSquared = 0.0f;
    std::shared_ptr<GraphicsStructures::ConstructionBatch> m_batch;
    std::unique_ptr<GraphicsStructures::ConstructionTask> m_task;
    // The task re-applies the new level's request to the model both levels name.
    bool m_reapplying = false;
};

// Opacity of a model that fades between levels: below 1 it claims the materials' opacity override
// for area streaming, at 1 it gives it back.
void SetModelOpacity(Graphics::IBaseObject* model, float opacity, bool biased);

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
    // The area-wide chunk's own models, else the tile models near enough to the focus this frame.
    Graphics::IBaseObject* GetModel(int32_t index) const override;
    int32_t GetModelCount() const override;
    // Each tile's step, then the models of the tiles within 50 radii of the focus are collected.
    void UpdateStreaming(float dt, IAreaLayout* layout) override;
    const ModelDescription* GetDescriptions() const override { return nullptr; }
    int32_t GetDescriptionCount() const override { return 0; }
    // 7 while a tile is detailed, else 6.
    int32_t GetLastRequest() const override;
    bool IsVisibleFrom(int32_t) const override { return true; }
    bool IsLoading() const override;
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
    ChunkTile& GetTile(int32_t index) { return *m_tiles[static_cast<size_t>(index)]; }
    int32_t GetLevelUseCount() const { return m_levelUses; }

    // Whether the level's archive (and its ".gpu" companion) is in; the coarse level always is.
    // Not now: asks for a background load. Now: waits for a load under way (at most the level
    // archive wait, then not ready and logged) or loads it here.
    bool EnsureLevelArchive(int32_t level, bool now);
    // The detailed level's use count; at 0 its archive goes and its pools are released. The count
    // never goes below 0.
    void AddLevelUse(int32_t level);
    void ReleaseLevelUse(int32_t level);
    static constexpr double DefaultLevelArchiveWaitSeconds = 5.0;
    // How long a load now waits for an archive that stays loading or failed.
    static void SetLevelArchiveWait(double seconds);

    // The clock that seeds each chunk's tree generator (seconds); replaceable so that planting can
    // be repeated exactly. Null restores the system clock.
    using SeedClock = uint32_t (*)();
    static void SetSeedClock(SeedClock clock);

private:
    bool IsAreaChunk() const { return m_id == -3; }
    // Removes the level archives' sources from the resource manager.
    void RemoveLevelSources();
    // Once per chunk, when every tile has settled on a level with nothing left to build.
    void ReportSettled(const IAreaLayout& layout);

    YDBase::YDString m_name;
    YDBase::YDString m_levelNames[2];
    int32_t m_levelUses = 0;
    std::vector<std::unique_ptr<ChunkTile>> m_tiles;
    int32_t m_gridIndex;
    float m_lastDetailScale = 1.0f;
    std::vector<Graphics::IBaseObject*> m_nearModels;
    bool m_settledReported = false;
};
}
