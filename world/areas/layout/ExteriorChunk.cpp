#include "world/areas/layout/ExteriorChunk.h"

#include "base/app/services/ISceneInstance.h"
#include "base/app/services/IVegetation.h"
#include "base/math/CrtRandom.h"
#include "resources/manager/ResourceManager.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/layout/LayoutDocument.h"
#include "world/areas/layout/LayoutLabels.h"
#include "world/areas/layout/Room.h"

#include <algorithm>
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

void ChunkTile::DropModels(Graphics::ISceneInstance* scene)
{
    for (std::unique_ptr<Graphics::IBaseObject>& model : m_models)
    {
        if (model && scene)
            scene->RemoveObject(model.get());
        model.reset();
    }
    m_previousLevel = -1;
    m_currentLevel = -1;
}

void ChunkTile::ForceCoarse()
{
    if (m_currentLevel != 0)
        return;
    m_previousLevel = -1;
    m_currentLevel = 1;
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
    GraphicsStructures::GraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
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
            scene->AddRoomObject(model.get(), this,
                                 {description.position, description.orientation, description.scale,
                                  description.sceneFlag});
        m_models.push_back(std::move(model));
    }
}

void CExteriorChunk::PlantTrees(ChunkManager& layout)
{
    GraphicsStructures::SpeedTreeLibrary* library = layout.GetTreeLibrary();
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
        const GraphicsStructures::SpeedTreeModel* model = library->GetTreeModel(tree.modelIndex);
        if (!model)
            continue;
        GraphicsStructures::SpeedTreeForest* forest = m_forests[model->hasCollisionObjects ? 0 : 1].get();
        const int32_t randomValue = YDBase::CrtRandom::Step(random) % 100;
        if (!forest)
            continue;
        GraphicsStructures::SpeedTreeInstance instance;
        instance.position = chunkPosition + Math::QuaternionRotate(m_orientation, tree.position);
        instance.orientation = Math::QuaternionMultiply(m_orientation, tree.orientation);
        instance.scale = tree.scale;
        instance.randomValue = randomValue;
        instance.colour = tree.colour;
        instance.flag = tree.flag;
        instance.physics = !IsAreaChunk() && scene ? scene->GetPhysicsScene() : nullptr;
        forest->AddInstance(tree.modelIndex, instance);
        ++planted;
    }
    const bool flag = IsAreaChunk() && !layout.IsMovieCapture();
    for (std::unique_ptr<GraphicsStructures::SpeedTreeForest>& forest : m_forests)
    {
        if (forest)
            forest->SetFlag(flag);
    }
    if (planted == 0)
        return;
    m_treesPlanted = true;
    if (scene)
    {
        for (std::unique_ptr<GraphicsStructures::SpeedTreeForest>& forest : m_forests)
            scene->RegisterForest(forest.get());
    }
}

void CExteriorChunk::Unload(IAreaLayout* layout, bool keep)
{
    Graphics::ISceneInstance* scene = layout ? layout->GetScene() : nullptr;
    if (keep)
    {
        for (std::unique_ptr<ChunkTile>& tile : m_tiles)
            tile->ForceCoarse();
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
                    scene->RemoveObject(model.get());
            }
            if (scene)
                scene->RemoveRoomObjects(this);
        }
        else
        {
            RemoveLevelSources();
        }
    }
    for (std::unique_ptr<GraphicsStructures::SpeedTreeForest>& forest : m_forests)
    {
        if (forest && scene)
            scene->UnregisterForest(forest.get());
    }
    ReleaseForests();
    m_treesPlanted = false;
    m_models.clear();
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
