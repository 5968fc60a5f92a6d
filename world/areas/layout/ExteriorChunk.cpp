#include "world/areas/layout/ExteriorChunk.h"

#include "base/app/services/ISceneInstance.h"
#include "base/app/services/IVegetation.h"
#include "base/log/Log.h"
#include "base/math/CrtRandom.h"
#include "base/threads/Thread.h"
#include "resources/archives/RIMSource.h"
#include "resources/manager/ResourceManager.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/LayoutDocument.h"
#include "world/areas/layout/LayoutLabels.h"
#include "world/areas/layout/Room.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace Labels = LayoutLabels;

namespace YD
{
namespace
{
uint32_t SystemSeedClock()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

CExteriorChunk::SeedClock g_seedClock = &SystemSeedClock;

double g_levelArchiveWait = CExteriorChunk::DefaultLevelArchiveWaitSeconds;

// Fades run on the update thread only.
int32_t g_runningFades = 0;

// A tile within this many of its radii of the focus is drawn (compared squared).
constexpr float DrawnRadiiSquared = 2500.0f;

// Entry i of a chunk file's model entries followed by its extra entries; the model entry's view
// (for its level-of-detail fields), or an empty view for an extra entry.
GFF4StructView ReadChunkEntry(const GFF4ListView& models, const GFF4ListView& props, uint32_t i,
                              ModelDescription& description)
{
    if (i < models.GetCount())
    {
        const GFF4StructView entry = models.GetElement(i);
        IRoomLayout::ReadModelEntry(entry, description);
        return entry;
    }
    IRoomLayout::ReadPropEntry(props.GetElement(i - models.GetCount()), description);
    return {};
}
}

void ChunkTile::SetRadius(const Math::Vector4f& centre, float radius)
{
    m_centre = centre;
    m_radius = radius;
    m_radiusSquared = radius * radius;
    m_switchDistance = std::max(radius / 0.777f, 80.0f);
    const float nearDistance = std::min(radius / 0.577f, 15.0f);
    m_nearSquared = nearDistance * nearDistance;
    m_hysteresis = std::min(radius * 0.1f, 10.0f);
}

float FadeSlot::Take()
{
    if (m_taken)
        return NormalSeconds;
    m_taken = true;
    ++g_runningFades;
    return g_runningFades > CrowdLimit ? CrowdedSeconds : NormalSeconds;
}

void FadeSlot::Release()
{
    if (!m_taken)
        return;
    m_taken = false;
    --g_runningFades;
}

int32_t FadeSlot::GetRunningCount()
{
    return g_runningFades;
}

void SetModelOpacity(Graphics::IBaseObject* model, float opacity, bool biased)
{
    if (model)
        model->SetStreamingOpacity(opacity, biased);
}

ChunkTile::~ChunkTile()
{
    CancelConstruction();
    m_fadeSlot.Release();
}

void ChunkTile::CancelConstruction()
{
    if (!m_task)
        return;
    // What the task built is deleted; a re-applying task built nothing and its model stays the
    // level's.
    m_task->Settle();
    m_task->TakeResult().reset();
    m_task.reset();
    m_batch.reset();
    m_reapplying = false;
}

void ChunkTile::StartConstruction(std::unique_ptr<GraphicsStructures::ConstructionTask> task)
{
    m_task = std::move(task);
    if (m_task)
        m_task->Start();
}

void ChunkTile::UpdateStreaming(float dt, const Math::Vector4f& focus, ChunkManager& layout)
{
    if (m_fadeSlot.IsTaken())
    {
        m_fader.Advance(dt);
        const float f = m_fader.fraction;
        Graphics::IBaseObject* current = m_currentLevel >= 0 ? m_models[m_currentLevel].get() : nullptr;
        Graphics::IBaseObject* previous = m_previousLevel >= 0 ? m_models[m_previousLevel].get() : nullptr;
        if (f >= 1.0f)
        {
            SetModelOpacity(current, 1.0f, false);
            DropOtherLevels(layout);
            m_fadeSlot.Release();
        }
        else
        {
            SetModelOpacity(current, f < 0.5f ? 2.0f * f : 1.0f, false);
            SetModelOpacity(previous, f < 0.5f ? 1.0f : (1.0f - f) * 2.0f, true);
        }
        return;
    }
    if (!m_task)
    {
        SelectLevel(focus, layout);
        return;
    }
    if (!m_batch || !m_batch->IsDone())
        return;
    std::unique_ptr<Graphics::IBaseObject> built = m_task->TakeResult();
    if (m_reapplying && m_currentLevel >= 0)
        built = std::move(m_models[m_currentLevel]);
    m_task.reset();
    m_batch.reset();
    m_reapplying = false;
    InstallModel(std::move(built), layout);
}

void ChunkTile::SelectLevel(const Math::Vector4f& focus, ChunkManager& layout)
{
    const float dx = focus.x - m_centre.x;
    const float dy = focus.y - m_centre.y;
    const float dz = focus.z - m_centre.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    m_focusDistanceSquared = d2;
    int32_t level = 1;
    bool now = m_radiusSquared > d2;
    switch (m_currentLevel)
    {
    case -1:
        level = m_switchDistance * m_switchDistance > d2 ? 0 : 1;
        now = true;
        break;
    case 0:
    {
        const float outer = m_switchDistance + m_hysteresis;
        level = outer * outer >= d2 ? 0 : 1;
        break;
    }
    case 1:
    {
        const float inner = m_switchDistance - m_hysteresis;
        if (inner * inner <= d2)
        {
            level = 1;
        }
        else
        {
            level = 0;
            now = now || m_nearSquared > d2;
        }
        break;
    }
    default:
        level = 1;
        break;
    }
    if (layout.HasExternalFocus() && level == 1)
    {
        const Math::Vector4f& second = layout.GetSecondaryFocus();
        const float sx = second.x - m_centre.x;
        const float sy = second.y - m_centre.y;
        const float sz = second.z - m_centre.z;
        if (sx * sx + sy * sy + sz * sz < m_switchDistance * m_switchDistance)
            level = 0;
    }
    // After a jump every build goes to the workers, so that the wait screen keeps moving.
    if (layout.IsCatchingUp())
        now = false;
    SwitchLevel(level, layout, now);
}

void ChunkTile::SwitchLevel(int32_t level, ChunkManager& layout, bool now)
{
    if (layout.IsMovieCapture())
        level = 0;
    if (level == m_currentLevel)
        return;
    const ModelDescription& description = m_descriptions[level];
    const bool namesModel = !description.request.modelName.IsEmpty();
    if (namesModel && level == 0 && !m_chunk->EnsureLevelArchive(0, now))
        return;
    m_previousLevel = m_currentLevel;
    m_currentLevel = level;
    Graphics::ISceneInstance* scene = layout.GetScene();
    if (!namesModel)
    {
        if (m_models[level])
        {
            if (scene)
                scene->RemoveObject(m_models[level].get(), false);
            m_models[level].reset();
        }
        if (m_previousLevel == -1)
        {
            DropOtherLevels(layout);
        }
        else
        {
            const float seconds = m_fadeSlot.Take();
            m_fader.current = 0.0f;
            m_fader.Start(1.0f, seconds);
        }
        return;
    }
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    const int32_t firstPool = m_chunk->GetPoolId(level, 0);
    const int32_t secondPool = m_chunk->GetPoolId(level, 1);
    if (m_previousLevel != -1 && m_models[m_previousLevel] &&
        m_descriptions[m_previousLevel].request.modelName == description.request.modelName)
    {
        m_chunk->AddLevelUse(level);
        m_chunk->ReleaseLevelUse(m_previousLevel);
        m_models[level] = std::move(m_models[m_previousLevel]);
        if (now)
        {
            manager.ReapplyRequest(*m_models[level], description.request);
            InstallModel(std::move(m_models[level]), layout);
            return;
        }
        m_batch = std::make_shared<GraphicsStructures::ConstructionBatch>(1);
        m_reapplying = true;
        StartConstruction(manager.CreateLightmapTask(m_batch, *m_models[level], description.request, firstPool,
                                                     secondPool));
        return;
    }
    m_chunk->AddLevelUse(level);
    if (now)
    {
        InstallModel(manager.CreateObjectFromRequest(description.request), layout);
        return;
    }
    m_batch = std::make_shared<GraphicsStructures::ConstructionBatch>(1);
    StartConstruction(manager.CreateConstructObjectTask(m_batch, description.request, firstPool, secondPool));
}

void ChunkTile::InstallModel(std::unique_ptr<Graphics::IBaseObject> model, ChunkManager& layout)
{
    if (m_currentLevel < 0 || m_currentLevel > 1)
        return;
    Graphics::ISceneInstance* scene = layout.GetScene();
    std::unique_ptr<Graphics::IBaseObject>& slot = m_models[m_currentLevel];
    if (slot && slot != model)
    {
        if (scene)
            scene->RemoveObject(slot.get(), false);
        slot.reset();
    }
    slot = std::move(model);
    if (slot)
    {
        slot->SetOwner(m_chunk);
        if (!slot->IsInScene() && scene)
        {
            const ModelDescription& d = m_descriptions[m_currentLevel];
            scene->PlaceLayoutObject(slot.get(), m_chunk, PlacementOf(d));
        }
        if ((slot->GetObjectFlags() & Graphics::IBaseObject::FlagLargeModel) != 0)
        {
            const float chunkRadius = layout.GetChunkRadius();
            m_switchDistance = std::max(chunkRadius + 70.0f, 1.1f * chunkRadius);
            m_nearSquared = chunkRadius * chunkRadius;
        }
    }
    else
    {
        m_chunk->ReleaseLevelUse(m_currentLevel);
    }
    m_fadeSlot.Release();
    SetModelOpacity(slot.get(), 1.0f, false);
    DropOtherLevels(layout);
}

void ChunkTile::DropOtherLevels(ChunkManager& layout)
{
    Graphics::ISceneInstance* scene = layout.GetScene();
    for (int32_t level = 0; level < 2; ++level)
    {
        if (level == m_currentLevel || !m_models[level])
            continue;
        if (scene)
            scene->RemoveObject(m_models[level].get(), false);
        m_models[level].reset();
        m_chunk->ReleaseLevelUse(level);
    }
}

void ChunkTile::DropModels(Graphics::ISceneInstance* scene)
{
    CancelConstruction();
    m_fadeSlot.Release();
    for (std::unique_ptr<Graphics::IBaseObject>& model : m_models)
    {
        if (model && scene)
            scene->RemoveObject(model.get(), false);
        model.reset();
    }
    m_previousLevel = -1;
    m_currentLevel = -1;
}

void ChunkTile::ForceCoarse(ChunkManager& layout)
{
    if (m_currentLevel != 0)
        return;
    CancelConstruction();
    // A detailed model still there gives its use back as the other levels are dropped; counting
    // it here as well would release the level twice.
    if (!m_models[0])
        m_chunk->ReleaseLevelUse(0);
    m_previousLevel = -1;
    m_currentLevel = 1;
    InstallModel(std::move(m_models[1]), layout);
}

CExteriorChunk::CExteriorChunk(IAreaLayout* layout, int32_t id, int32_t gridIndex, const YDBase::YDString& name)
    : IRoomLayout(layout, id), m_name(name), m_gridIndex(gridIndex)
{
    m_state = StateUnloaded;
    m_lastRequest = 6;
    m_fadeClass = 1;
    if (id == IAreaLayout::AreaRoomId)
    {
        m_levelNames[0] = name;
        m_levelNames[1] = name;
    }
    else
    {
        m_levelNames[0] = name + u"_0";
        m_levelNames[1] = name + u"_1";
    }
}

CExteriorChunk::~CExteriorChunk()
{
    m_tiles.clear();
    ReleaseLevelResources(0);
}

void CExteriorChunk::SetSeedClock(SeedClock clock)
{
    g_seedClock = clock ? clock : &SystemSeedClock;
}

int32_t CExteriorChunk::GetLastRequest() const
{
    for (const std::unique_ptr<ChunkTile>& tile : m_tiles)
    {
        if (tile->GetCurrentLevel() == 0)
            return 7;
    }
    return 6;
}

Graphics::IBaseObject* CExteriorChunk::GetModel(int32_t index) const
{
    if (IsAreaChunk())
        return IRoomLayout::GetModel(index);
    if (index < 0 || index >= static_cast<int32_t>(m_nearModels.size()))
        return nullptr;
    return m_nearModels[static_cast<size_t>(index)];
}

int32_t CExteriorChunk::GetModelCount() const
{
    return IsAreaChunk() ? IRoomLayout::GetModelCount() : static_cast<int32_t>(m_nearModels.size());
}

bool CExteriorChunk::IsLoading() const
{
    return std::any_of(m_tiles.begin(), m_tiles.end(),
                       [](const std::unique_ptr<ChunkTile>& tile) { return tile->HasConstructionTask(); });
}

void CExteriorChunk::UpdateStreaming(float dt, IAreaLayout* layout)
{
    auto* manager = dynamic_cast<ChunkManager*>(layout);
    if (!manager)
        return;
    // A new detail scale changes the trees' level-of-detail distances while the camera may stand
    // still, and only a camera move makes a forest choose its levels again.
    if (GraphicsStructures::ITreeForest* forest = GetForestWithCollision())
    {
        const Graphics::ISceneInstance* scene = manager->GetScene();
        const float scale = scene ? scene->GetOcclusionDetailScale() : 1.0f;
        if (scale != m_lastDetailScale)
        {
            m_lastDetailScale = scale;
            forest->MarkForRefresh();
        }
    }
    m_nearModels.clear();
    const Math::Vector4f& focus = manager->GetStreamFocus();
    for (std::unique_ptr<ChunkTile>& tile : m_tiles)
    {
        tile->UpdateStreaming(dt, focus, *manager);
        if (tile->GetFocusDistanceSquared() > DrawnRadiiSquared * tile->GetRadiusSquared())
            continue;
        for (int32_t level = 0; level < 2; ++level)
        {
            if (Graphics::IBaseObject* model = tile->GetModel(level))
                m_nearModels.push_back(model);
        }
    }
    if (!m_settledReported)
        ReportSettled(*manager);
}

void CExteriorChunk::ReportSettled(const IAreaLayout& layout)
{
    int32_t named = 0;
    int32_t built = 0;
    for (const std::unique_ptr<ChunkTile>& tile : m_tiles)
    {
        const bool hasModel = !tile->GetDescription(0).request.modelName.IsEmpty() ||
                              !tile->GetDescription(1).request.modelName.IsEmpty();
        if (!hasModel)
            continue;
        const int32_t level = tile->GetCurrentLevel();
        if (tile->HasConstructionTask() || level < 0)
            return;
        ++named;
        if (tile->GetModel(level))
            ++built;
    }
    if (named == 0)
        return;
    // Chunks settle once per area: a line each tells a modder which chunks built and which tiles
    // name models in vain.
    m_settledReported = true;
    QM_LOG(General, u"Areas: chunk \"%ls\" of layout \"%ls\" is in with %d of %d tiles built", m_name.c_str(),
           layout.GetName().c_str(), static_cast<int>(built), static_cast<int>(named));
}

bool CExteriorChunk::EnsureLevelArchive(int32_t level, bool now)
{
    if (level != 0)
        return true;
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    YDBase::YDString archive = m_levelNames[0] + u".rim";
    const YDBase::YDString companion = YDResMan::RIMSource::GetGpuCompanionName(archive);
    const bool companionKnown = !companion.IsEmpty() && resources.IsRIMRegistered(companion);
    if (!resources.IsRIMRegistered(archive))
    {
        // Neither archive is known: the level builds from the resources already present.
        if (!companionKnown)
            return true;
        if (!m_levelNames[0].TailEqualsNoCase(u".gpu", 4))
            m_levelNames[0] += u".gpu";
        archive = m_levelNames[0] + u".rim";
    }
    using Manager = YDResMan::ResourceManager;
    const auto companionState = [&]() {
        return companionKnown ? resources.GetSourceState(companion) : static_cast<int32_t>(Manager::RIMLoaded);
    };
    const int32_t s = resources.GetSourceState(archive);
    if (!now)
    {
        if (s == Manager::RIMRegistered)
        {
            resources.LoadRIM(archive, true, nullptr, nullptr, -1, m_pools[0][0], m_pools[0][1]);
            return false;
        }
        return s == Manager::RIMLoaded && companionState() >= Manager::RIMLoaded;
    }
    // A source that stays loading or failed must not hold the frame for ever: the wait is bounded
    // and the switch tried again on a later frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(g_levelArchiveWait);
    const auto waitWhile = [&](auto&& busy) {
        while (busy())
        {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            Multithreading::Yield();
        }
        return true;
    };
    const auto companionSettled = [&]() {
        return waitWhile([&]() {
            const int32_t c = companionState();
            return c == Manager::RIMRegistered || c == Manager::RIMLoading;
        });
    };
    bool settled = true;
    bool ready = false;
    if (s == Manager::RIMLoading)
    {
        settled = waitWhile([&]() { return resources.GetSourceState(archive) == Manager::RIMLoading; }) &&
                  companionSettled();
        ready = resources.GetSourceState(archive) == Manager::RIMLoaded && companionState() == Manager::RIMLoaded;
    }
    else if (s == Manager::RIMLoaded)
    {
        settled = companionSettled();
        ready = companionState() == Manager::RIMLoaded;
    }
    else
    {
        settled = waitWhile([&]() { return resources.GetSourceState(archive) == Manager::RIMFailed; }) &&
                  waitWhile([&]() { return companionKnown && companionState() == Manager::RIMFailed; });
        if (settled)
        {
            resources.LoadRIM(archive, false, nullptr, nullptr, -1, m_pools[0][0], m_pools[0][1]);
            ready = true;
        }
    }
    if (!settled)
        QM_LOG(Warning, u"Areas: the level archive \"%ls\" of chunk \"%ls\" is still not in after %.2f s; tried again later",
               archive.c_str(), m_name.c_str(), g_levelArchiveWait);
    return settled && ready;
}

void CExteriorChunk::SetLevelArchiveWait(double seconds)
{
    g_levelArchiveWait = seconds;
}

void CExteriorChunk::AddLevelUse(int32_t level)
{
    if (level == 0)
        ++m_levelUses;
}

void CExteriorChunk::ReleaseLevelUse(int32_t level)
{
    if (level != 0)
        return;
    if (m_levelUses <= 0)
    {
        QM_LOG(Warning, u"Areas: chunk \"%ls\" released its detailed level more often than it used it", m_name.c_str());
        m_levelUses = 0;
        return;
    }
    if (--m_levelUses > 0)
        return;
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    const YDBase::YDString archive = m_levelNames[0] + u".rim";
    if (resources.IsRIMRegistered(archive))
        resources.UnloadRIM(archive);
    ReleaseLevelResources(0);
}

void CExteriorChunk::CountModelUse(ModelUseTable& table)
{
    for (const std::unique_ptr<ChunkTile>& tile : m_tiles)
    {
        const ModelDescription& detailed = tile->GetDescription(0);
        const ModelDescription& offered = detailed.request.modelName.IsEmpty() ? tile->GetDescription(1) : detailed;
        CountDescribedModels(&offered, 1, table);
    }
}

bool CExteriorChunk::LoadTiles(IAreaLayout* layout)
{
    if (!m_tiles.empty())
        return true;
    for (int32_t level = 0; level < 2; ++level)
    {
        if (!ReadPieceLevel(level, RoomFileName(m_levelNames[level]), layout))
            return false;
    }
    m_descriptionRead = true;
    return true;
}

bool CExteriorChunk::ReadPieceLevel(int32_t level, const YDBase::YDString& file, IAreaLayout* layout)
{
    LayoutDocument document(file);
    if (!document.IsOpen())
        return false;
    const GFF4StructView& root = document.Root();
    if (m_tiles.empty())
        ReadHeader(root, layout);

    const GFF4ListView models = root.GetListByLabel(Labels::ModelEntries);
    const GFF4ListView props = root.GetListByLabel(Labels::PropEntries);
    const uint32_t total = models.GetCount() + props.GetCount();
    const Math::Vector4f boxCentre(m_boundsCentre, 0.0f);
    for (uint32_t i = 0; i < total; ++i)
    {
        ChunkTile* tile = nullptr;
        if (level == 0)
        {
            m_tiles.push_back(std::make_unique<ChunkTile>(this));
            tile = m_tiles.back().get();
        }
        else if (i < m_tiles.size())
            tile = m_tiles[i].get();
        else
            break;

        ModelDescription description;
        Math::Vector4f centre = boxCentre;
        float radius = 0.0f;
        const GFF4StructView entry = ReadChunkEntry(models, props, i, description);
        if (!entry.IsEmpty())
        {
            if (entry.HasField(Labels::LodCentre))
                centre = Math::Vector4f(entry.GetVector3ByLabel(Labels::LodCentre, Math::Vector3f(0, 0, 0)), 0.0f);
            radius = entry.GetFloatByLabel(Labels::LodRadius, 0.0f);
        }
        if (radius == 0.0f && !description.request.modelName.IsEmpty())
            radius = DefaultTileRadius;
        tile->GetDescription(level) = std::move(description);
        tile->SetRadius(centre, radius);
    }
    m_models.reserve(static_cast<size_t>(total) * 2);
    return true;
}

void CExteriorChunk::LoadAreaDescription(ChunkManager& layout)
{
    LayoutDocument document(RoomFileName(layout.GetName()));
    if (!document.IsOpen())
        return;
    const GFF4StructView& root = document.Root();
    ReadHeader(root, &layout);
    Graphics::ISceneInstance* scene = layout.GetScene();
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    const GFF4ListView models = root.GetListByLabel(Labels::ModelEntries);
    const GFF4ListView props = root.GetListByLabel(Labels::PropEntries);
    const uint32_t total = models.GetCount() + props.GetCount();
    for (uint32_t i = 0; i < total; ++i)
    {
        ModelDescription description;
        ReadChunkEntry(models, props, i, description);
        std::unique_ptr<Graphics::IBaseObject> model = manager.CreateObjectFromRequest(description.request);
        if (!model)
            continue;
        model->SetOwner(this);
        if (scene)
            scene->PlaceLayoutObject(model.get(), this, PlacementOf(description));
        m_models.push_back(std::move(model));
    }
}

void CExteriorChunk::PlantTrees(ChunkManager& layout)
{
    GraphicsStructures::ITreeLibrary* library = layout.GetTreeLibrary();
    if (m_treesPlanted || !library)
        return;
    GraphicsStructures::VegetationServices& vegetation = GraphicsStructures::VegetationServices::Get();
    for (int32_t index = 0; index < 2; ++index)
    {
        if (!m_forests[index])
            m_forests[index] = vegetation.CreateForest(m_levelNames[0], index);
    }
    Graphics::ISceneInstance* scene = layout.GetScene();
    // A generator of the chunk's own: planting must not move the draws of anything else.
    uint32_t random = g_seedClock();
    int32_t planted = 0;
    const Math::Vector3f chunkPosition(m_position.x, m_position.y, m_position.z);
    for (const TreeInstance& tree : m_treeInstances)
    {
        const GraphicsStructures::TreeModelInfo* model = library->GetTreeModel(tree.modelIndex);
        if (!model)
            continue;
        GraphicsStructures::ITreeForest* forest = m_forests[model->hasCollisionObjects ? 0 : 1].get();
        const int32_t randomValue = YDBase::CrtRandom::Step(random) % 100;
        if (!forest)
            continue;
        GraphicsStructures::TreePlacement instance;
        instance.position = chunkPosition + Math::QuaternionRotate(m_orientation, tree.position);
        instance.orientation = Math::QuaternionMultiply(m_orientation, tree.orientation);
        instance.scale = tree.scale;
        instance.randomValue = randomValue;
        instance.colour = tree.colour;
        instance.flag = tree.flag;
        instance.physics = !IsAreaChunk() && scene ? scene->GetPhysicsScene() : nullptr;
        instance.library = library;
        forest->AddInstance(tree.modelIndex, instance);
        ++planted;
    }
    const bool flag = IsAreaChunk() && !layout.IsMovieCapture();
    for (std::unique_ptr<GraphicsStructures::ITreeForest>& forest : m_forests)
    {
        if (forest)
            forest->SetFlag(flag);
    }
    if (planted == 0)
        return;
    m_treesPlanted = true;
    QM_LOG(General, u"Areas: chunk \"%ls\" planted %d trees", m_name.c_str(), planted);
    if (scene)
    {
        for (std::unique_ptr<GraphicsStructures::ITreeForest>& forest : m_forests)
            scene->RegisterForest(forest.get());
    }
}

void CExteriorChunk::Unload(IAreaLayout* layout, bool keep)
{
    Graphics::ISceneInstance* scene = layout ? layout->GetScene() : nullptr;
    if (keep)
    {
        if (auto* manager = dynamic_cast<ChunkManager*>(layout))
        {
            for (std::unique_ptr<ChunkTile>& tile : m_tiles)
                tile->ForceCoarse(*manager);
        }
        return;
    }
    {
        for (std::unique_ptr<ChunkTile>& tile : m_tiles)
            tile->DropModels(scene);
        m_tiles.clear();
        m_state = StateUnloaded;
        if (IsAreaChunk())
        {
            for (std::unique_ptr<Graphics::IBaseObject>& model : m_models)
            {
                if (model && scene)
                    scene->RemoveObject(model.get(), false);
            }
            if (scene)
                scene->RemoveRoomObjects(this);
        }
        else
        {
            RemoveLevelSources();
        }
    }
    for (std::unique_ptr<GraphicsStructures::ITreeForest>& forest : m_forests)
    {
        if (forest && scene)
            scene->UnregisterForest(forest.get());
    }
    ReleaseForests();
    m_treesPlanted = false;
    m_models.clear();
    m_nearModels.clear();
}

void CExteriorChunk::RemoveLevelSources()
{
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    for (const YDBase::YDString& level : m_levelNames)
    {
        const YDBase::YDString archive = level + u".rim";
        if (resources.IsRIMRegistered(archive))
            resources.UnloadRIM(archive);
    }
}
}
