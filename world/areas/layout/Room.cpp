#include "world/areas/layout/Room.h"

#include "base/app/services/ISceneInstance.h"
#include "base/hash/Crc32.h"
#include "resources/manager/ResourceManager.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/LayoutDocument.h"
#include "world/areas/layout/LayoutLabels.h"

#include <algorithm>

namespace Labels = LayoutLabels;

CRoom::CRoom(IAreaLayout* layout, int32_t tableIndex, int32_t id) : IRoomLayout(layout, id), m_tableIndex(tableIndex)
{
    m_state = StateUnloaded;
    m_lastRequest = 3;
    if (!layout)
        return;
    // The bounds are the layout's, so that a room whose description is missing still stands where
    // the layout puts it.
    const RoomRecord& row = layout->GetRoomRecord(id);
    SetBounds(row.boundsMin, row.boundsMax);
    m_boundsCentre = GetSphereCentre();
    m_archiveName = layout->GetName() + u"_" + YDBase::YDString(static_cast<int>(id), u"%d") + u".rim";
}

CRoom::~CRoom()
{
    m_visibleRooms.clear();
    ReleaseLevelResources(0);
}

bool CRoom::LoadDescription(const YDBase::YDString& file, IAreaLayout* layout)
{
    if (m_descriptionRead)
        return true;
    // An empty name opens nothing.
    LayoutDocument document(file);
    if (!document.IsOpen())
        return false;
    const GFF4StructView& root = document.Root();
    ReadPlacementAndLight(root, layout);

    const GFF4ListView entries = root.GetListByLabel(Labels::ModelEntries);
    m_descriptions.assign(entries.GetCount(), ModelDescription());
    for (uint32_t i = 0; i < entries.GetCount(); ++i)
        ReadModelEntry(entries.GetElement(i), m_descriptions[i]);
    m_models.clear();
    m_models.resize(m_descriptions.size());

    m_visibleRooms = ReadInt32List(root, Labels::VisibleRooms);
    m_secondIdList = ReadInt32List(root, Labels::SecondIdList);
    m_zoneList = ReadInt32List(root, Labels::ZoneList);
    if (root.GetUInt8ByLabel(Labels::EnvironmentRead, 0) != 0)
    {
        m_environmentVector = root.GetVector3ByLabel(Labels::EnvironmentVector, Math::Vector3f(0, 0, 0));
        m_environmentValues[1] = root.GetFloatByLabel(Labels::EnvironmentB, 0.0f);
        m_environmentValues[0] = root.GetFloatByLabel(Labels::EnvironmentA, 0.0f);
        m_environmentValues[2] = root.GetFloatByLabel(Labels::EnvironmentC, 0.0f);
    }
    m_descriptionRead = true;
    return true;
}

void CRoom::Unload(IAreaLayout* layout, bool)
{
    Graphics::ISceneInstance* scene = layout ? layout->GetScene() : nullptr;
    for (std::unique_ptr<Graphics::IBaseObject>& model : m_models)
    {
        if (model && scene)
            scene->RemoveObject(model.get());
    }
    if (scene)
        scene->RemoveRoomObjects(this);
    DeleteModels();
    m_state = StateUnloaded;
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    if (!m_archiveName.IsEmpty() && resources.IsRIMRegistered(m_archiveName))
        resources.UnloadRIM(m_archiveName);
    ReleaseLevelResources(1);
    m_lastRequest = 3;
}

bool CRoom::IsVisibleFrom(int32_t id) const
{
    return id == m_id || std::find(m_visibleRooms.begin(), m_visibleRooms.end(), id) != m_visibleRooms.end();
}

void CRoom::CountModelUse(ModelUseTable& table)
{
    CountDescribedModels(m_descriptions.data(), GetDescriptionCount(), table);
}

void CountDescribedModels(const ModelDescription* descriptions, int32_t count, ModelUseTable& table)
{
    GraphicsStructures::GraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    for (int32_t i = 0; i < count; ++i)
    {
        const GraphicsStructures::ObjectConstructionRequest& request = descriptions[i].request;
        if (request.modelName.IsEmpty())
            continue;
        std::unique_ptr<Graphics::IBaseObject> model = manager.CreateObjectFromRequest(request);
        const YDBase::YDString lower = request.modelName.ToLower();
        ModelUse& use = table[Crc32Wide(lower.c_str(), lower.Length())];
        use.name = request.modelName;
        if (model)
        {
            use.sizes[0] = model->GetMemorySize(0);
            use.sizes[1] = model->GetMemorySize(1);
        }
        ++use.uses;
    }
}
