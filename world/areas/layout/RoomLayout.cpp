/*
 * Supplies the shared half of rooms and chunks: parsing their description structs into placement,
 * light, trees and model requests, deriving bounds and visibility masks, and giving back models,
 * forests and memory pools. Data flows from the GFF4 views into the members, with bounds taken
 * from the layout's row instead of the file. The masks are computed separately from the
 * visible-room ids, and CanSee gives useful answers only after that step. Pools leave by two
 * routes: through a self-deleting task when a level is dropped, or directly in the destructor. A
 * pool id of -1 means there is nothing to release.
 */
#include "world/areas/layout/RoomLayout.h"

#include "base/app/services/ISceneInstance.h"
#include "base/hash/Crc32.h"
#include "base/memory/Allocation.h"
#include "base/threads/ThreadManager.h"
#include "resources/gff4/GFF4StructView.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/LayoutLabels.h"

#include <algorithm>
#include <cmath>

namespace Labels = LayoutLabels;

FreeLODMemoryTask::FreeLODMemoryTask(int32_t firstPool, int32_t secondPool)
    : Task(Multithreading::TaskKindFileIOFinish), m_pools{firstPool, secondPool}
{
}

// The time budget is ignored, since both releases finish in one call.
Multithreading::TaskResult FreeLODMemoryTask::Run(float)
{
    for (int32_t pool : m_pools)
    {
        if (pool != -1)
            YDPrivate::ReleaseSubPool(pool);
    }
    // The task owns itself, so no member may be read after this statement; the result returned
    // below is a constant.
    delete this;
    return Multithreading::TaskResultSucceeded;
}

void FreeLODMemoryTask::Queue(int32_t firstPool, int32_t secondPool)
{
    if (firstPool == -1 && secondPool == -1)
        return;
    auto* task = new FreeLODMemoryTask(firstPool, secondPool);
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    // A task that could not be queued is run here on the calling thread. Run also deletes it, so
    // the pointer must not be used after this on either path.
    if (!manager || !manager->QueueTask(task))
        task->Run(0.0f);
}

IRoomLayout::IRoomLayout(IAreaLayout* layout, int32_t id) : m_layout(layout), m_id(id) {}

IRoomLayout::~IRoomLayout()
{
    ReleaseForests();
    m_attached.reset();
    // At destruction the pools go at once: nothing of the room can still be reading them.
    for (auto& level : m_pools)
    {
        for (int32_t& pool : level)
        {
            if (pool != -1)
                YDPrivate::ReleaseSubPool(pool);
            pool = -1;
        }
    }
}

// Repeated calls keep the existing list and its entries. The reserve sets capacity only, so a
// fresh list is still empty.
void IRoomLayout::EnsureAttachedList()
{
    if (!m_attached)
    {
        m_attached = std::make_unique<std::vector<std::shared_ptr<void>>>();
        m_attached->reserve(3);
    }
}

Graphics::RoomPlacementRecord PlacementOf(const ModelDescription& description)
{
    Graphics::RoomPlacementRecord placement;
    placement.position = description.position;
    placement.orientation = description.orientation;
    placement.scale = description.scale;
    placement.mode = description.sceneFlag;
    // The entry's two names: the node the model plays and the animation tree that holds it. A
    // model without a tree is placed without animation.
    if (!description.secondName.IsEmpty())
    {
        placement.animationName = description.firstName.c_str();
        placement.animationTree = description.secondName.c_str();
        placement.animated = 1;
    }
    return placement;
}

// Null means either an index outside the slots or a slot whose model has been deleted, so callers
// that loop over the count must test each result.
Graphics::IBaseObject* IRoomLayout::GetSceneObject(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_models.size())
        return nullptr;
    return m_models[static_cast<size_t>(index)].get();
}

// The upper limit comes from the virtual GetModelCount. An override must not report more than
// m_models holds, because the access itself is unchecked.
Graphics::IBaseObject* IRoomLayout::GetModel(int32_t index) const
{
    if (index < 0 || index >= GetModelCount())
        return nullptr;
    return m_models[static_cast<size_t>(index)].get();
}

// The corners may come in any order. For a = (4, 0, 0) and b = (0, 3, 0) the box runs from (0, 0,
// 0) to (4, 3, 0), the centre is (2, 1.5, 0) and the radius is half the diagonal of 5, so 2.5.
void IRoomLayout::SetBounds(const Math::Vector3f& a, const Math::Vector3f& b)
{
    m_boundsMin = Math::Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    m_boundsMax = Math::Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    m_sphereCentre = (m_boundsMin + m_boundsMax) * 0.5f;
    m_sphereRadius = (m_boundsMax - m_boundsMin).Length() * 0.5f;
}

float IRoomLayout::BoundsDistanceSquared(const Math::Vector3f& point) const
{
    // On each axis at most one outer term is positive, and the zero wins between the faces. For a
    // box from 0 to 10, x = 13 gives max(-13, 0, 3) = 3, which adds 9 to the sum. The result stays
    // squared, so compare it with squared ranges.
    const float dx = std::max({m_boundsMin.x - point.x, 0.0f, point.x - m_boundsMax.x});
    const float dy = std::max({m_boundsMin.y - point.y, 0.0f, point.y - m_boundsMax.y});
    const float dz = std::max({m_boundsMin.z - point.z, 0.0f, point.z - m_boundsMax.z});
    return dx * dx + dy * dy + dz * dz;
}

void IRoomLayout::ComputeMasks(const IAreaLayout* layout)
{
    if (!layout)
    {
        m_roomBit = RoomMask::All();
        m_visibleMask = RoomMask::All();
        return;
    }
    // Starting from an empty mask lets the function run again without keeping old bits. Table
    // index 70, for example, sets bit 6 of the second word.
    m_roomBit = RoomMask();
    m_roomBit.Set(GetTableIndex());
    // The room's own bit goes in first, so a room with an index in range sees itself even when its
    // list is empty.
    m_visibleMask = m_roomBit;
    // A room's bit follows from its table index alone, so the rooms seen are counted whether or
    // not their own masks were computed yet.
    for (int32_t id : m_visibleRooms)
    {
        // The list holds room ids while the mask is indexed by table index, hence the lookup. Ids
        // the layout does not know are skipped.
        if (const IRoomLayout* visible = layout->FindRoomById(id))
            m_visibleMask.Set(visible->GetTableIndex());
    }
}

// The test runs one way: this room may see the other without being seen by it. Before ComputeMasks
// has run on both rooms a mask can still be empty, and the answer is then false.
bool IRoomLayout::CanSee(const IRoomLayout* other) const
{
    return other && m_visibleMask.Intersects(other->m_roomBit);
}

void IRoomLayout::ReleaseLevelResources(int32_t level)
{
    if (level < 0 || level > 1)
        return;
    FreeLODMemoryTask::Queue(m_pools[level][0], m_pools[level][1]);
    // Forgetting the ids keeps a second call, or the destructor, from releasing pools that the
    // queued task already has.
    m_pools[level][0] = -1;
    m_pools[level][1] = -1;
}

void IRoomLayout::ReadPlacementAndLight(const GFF4StructView& root, const IAreaLayout* layout)
{
    m_position = Math::Vector4f(root.GetVector3ByLabel(Labels::Position, Math::Vector3f(0, 0, 0)), 0.0f);
    m_orientation = Math::Quaternion(root.GetVector4ByLabel(Labels::Orientation, Math::Quaternion()));
    // Without a layout the bounds, sphere and centre keep their earlier values.
    if (layout)
    {
        const RoomRecord& row = layout->GetRoomRecord(m_id);
        SetBounds(row.boundsMin, row.boundsMax);
        m_boundsCentre = m_sphereCentre;
    }
    m_hasMainLight = root.GetUInt8ByLabel(Labels::HasMainLight, 1) != 0;
    // The four-component field is preferred. Otherwise a direction is read and w is set to 0, with
    // (0, 0, -1) when that field is absent too.
    if (root.HasField(Labels::MainLight))
        m_mainLight = root.GetVector4ByLabel(Labels::MainLight, m_mainLight);
    else
        m_mainLight = Math::Vector4f(root.GetVector3ByLabel(Labels::MainLightDirectionOnly, Math::Vector3f(0, 0, -1)),
                                     0.0f);
}

void IRoomLayout::ReadHeader(const GFF4StructView& root, const IAreaLayout* layout)
{
    ReadPlacementAndLight(root, layout);
    // Reading the header again must not append the same trees twice, so a filled list is left
    // alone.
    if (m_treeInstances.empty())
    {
        const GFF4ListView trees = root.GetListByLabel(Labels::TreeInstances);
        const uint32_t count = trees.GetCount();
        m_treeInstances.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const GFF4StructView tree = trees.GetElement(i);
            TreeInstance instance;
            instance.modelIndex = tree.GetInt32ByLabel(Labels::TreeModelIndex, 0);
            instance.position = tree.GetVector3ByLabel(Labels::Position, instance.position);
            instance.orientation = Math::Quaternion(tree.GetVector4ByLabel(Labels::Orientation, instance.orientation));
            instance.scale = tree.GetFloatByLabel(Labels::TreeScale, 0.0f);
            instance.colour = tree.GetVector4ByLabel(Labels::TreeColour, instance.colour);
            instance.flag = tree.GetUInt8ByLabel(Labels::TreeFlag, 0);
            m_treeInstances.push_back(instance);
        }
    }
    m_zoneList.assign(1, -1);
}

void IRoomLayout::ReadModelEntry(const GFF4StructView& entry, ModelDescription& description)
{
    description.position = Math::Vector4f(entry.GetVector3ByLabel(Labels::Position, Math::Vector3f(0, 0, 0)), 0.0f);
    description.orientation = Math::Quaternion(entry.GetVector4ByLabel(Labels::Orientation, Math::Quaternion()));
    description.scale = entry.GetFloatByLabel(Labels::Scale, 1.0f);
    description.firstName = entry.GetStringByLabel(Labels::FirstName, u"");
    description.secondName = entry.GetStringByLabel(Labels::SecondName, u"");
    description.sceneFlag = entry.GetUInt8ByLabel(Labels::SceneFlag, 0);
    const GFF4ListView parameters = entry.GetListByLabel(Labels::Parameters);
    for (uint32_t i = 0; i < parameters.GetCount(); ++i)
    {
        const GFF4StructView parameter = parameters.GetElement(i);
        const YDBase::YDString name = parameter.GetStringByLabel(Labels::ParameterName, u"");
        // Parameters are keyed by hash, so when a name occurs twice the later value replaces the
        // earlier one.
        description.parameters[Crc32Wide(name.c_str(), name.Length())] =
            parameter.GetVector4ByLabel(Labels::ParameterValue, Math::Vector4f(0, 0, 0, 1));
    }
    GraphicsStructures::ObjectConstructionRequest& request = description.request;
    request.modelName = entry.GetStringByLabel(Labels::ModelName, u"");
    request.objectName = YDBase::YDString();
    request.requestValue = entry.GetInt32ByLabel(Labels::RequestValue, 0);
    request.thirdValue = 0;
    request.secondName = entry.GetStringByLabel(Labels::RequestName, u"");
    const GFF4ListView entries = entry.GetListByLabel(Labels::RequestEntries);
    request.entries.clear();
    request.entries.reserve(entries.GetCount());
    for (uint32_t i = 0; i < entries.GetCount(); ++i)
    {
        const GFF4StructView element = entries.GetElement(i);
        GraphicsStructures::ObjectConstructionRequest::Entry out;
        out.name = element.GetStringByLabel(Labels::RequestEntryName, u"");
        out.value = element.GetVector4ByLabel(Labels::RequestEntryValue, out.value);
        out.secondName = element.GetStringByLabel(Labels::RequestEntryLastName, u"");
        request.entries.push_back(std::move(out));
    }
}

// Only the fields assigned here change. In a fresh description the scale stays 1 and the tree name
// empty, so PlacementOf puts the prop at the room's origin, unrotated and without animation.
void IRoomLayout::ReadPropEntry(const GFF4StructView& entry, ModelDescription& description)
{
    description.position = Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    description.orientation = Math::Quaternion();
    GraphicsStructures::ObjectConstructionRequest& request = description.request;
    request.modelName = entry.GetStringByLabel(Labels::PropModelName, u"");
    request.firstName = entry.GetStringByLabel(Labels::PropRequestName, u"");
    request.requestValue = -1;
    request.secondName = u"-1";
}

// The vector keeps its size, so model counts are unchanged and the emptied slots read as null.
void IRoomLayout::DeleteModels()
{
    for (std::unique_ptr<Graphics::IBaseObject>& model : m_models)
        model.reset();
}

void IRoomLayout::ReleaseForests()
{
    for (std::unique_ptr<GraphicsStructures::ITreeForest>& forest : m_forests)
        forest.reset();
}

std::vector<int32_t> ReadInt32List(const GFF4StructView& view, uint32_t label)
{
    const GFF4ListView list = view.GetListByLabel(label);
    std::vector<int32_t> values;
    values.reserve(list.GetCount());
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        values.push_back(list.GetValueView(i).ReadValue<int32_t>(0, 0));
    return values;
}

GFF4StructView ReadStructField(const GFF4StructView& view, uint32_t label)
{
    const GFF4FieldRef entry = view.GetStructDef().FindField(label);
    if (!entry)
        return {};
    const uint32_t type = view.GetFieldType(entry);
    // A list of structs is turned away here as well, since the caller expects exactly one struct.
    if (!GFF4::IsStruct(type) || GFF4::IsList(type))
        return {};
    if (GFF4::IsReference(type))
    {
        // A reference is resolved through a list view whose first element is the target; an empty
        // one gives an empty view.
        const GFF4ListView target = view.GetStructField(entry);
        return target.IsEmpty() ? GFF4StructView() : target.GetElement(0);
    }
    return view.GetFieldView(entry);
}
