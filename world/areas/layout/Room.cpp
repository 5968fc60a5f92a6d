/*
 * Takes a room from its description file to models in the scene and back. ApplyStreamRequest
 * starts the work: a load now builds the models on the spot, while a background load goes through
 * the archive request, RoomLoadingTask and a batch of construction tasks that UpdateStreaming
 * polls. Both ways end in InstallModels, which moves the finished slots into m_models and sets the
 * final state. Descriptions, tasks, slots and models share one index. The scene is handed plain
 * pointers to models the room owns, so they must leave the scene before they are deleted.
 */
#include "world/areas/layout/Room.h"

#include "base/app/services/ISceneInstance.h"
#include "base/hash/Crc32.h"
#include "base/log/Log.h"
#include "base/threads/ThreadManager.h"
#include "resources/manager/ResourceManager.h"
#include "world/areas/IAreaLayout.h"
#include "world/areas/layout/LayoutDocument.h"
#include "world/areas/layout/LayoutLabels.h"
#include "world/areas/layout/LayoutPolicy.h"

#include <algorithm>

namespace Labels = LayoutLabels;

CRoom::CRoom(IAreaLayout* layout, int32_t tableIndex, int32_t id) : IRoomLayout(layout, id), m_tableIndex(tableIndex)
{
    m_state = StateUnloaded;
    // A new room counts as already told to unload, so a first unload request does nothing.
    m_lastRequest = 3;
    if (!layout)
        return;
    // The bounds are the layout's, so that a room whose description is missing still stands where
    // the layout puts it.
    const RoomRecord& row = layout->GetRoomRecord(id);
    SetBounds(row.boundsMin, row.boundsMax);
    m_boundsCentre = GetSphereCentre();
    // Layout "abc" and room 12 give "abc_12.rim".
    m_archiveName = layout->GetName() + u"_" + YDBase::YDString(static_cast<int>(id), u"%d") + u".rim";
}

CRoom::~CRoom()
{
    DisownLoadingTask();
    // Construction tasks were given this room's pools, so they are settled before the level's
    // resources are released.
    CancelConstruction(m_layout);
    m_visibleRooms.clear();
    ReleaseLevelResources(0);
}

// Reads the file once. A file that cannot be opened changes no member and leaves m_descriptionRead
// false, so a later call tries again.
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
    // Without the flag the environment members keep the values they had.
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

// Ends the room's wait for its archive. A task that RemoveTask takes back is deleted here; one
// that still runs deletes itself, and finding that m_loadingTask no longer points to it, leaves
// the room alone.
void CRoom::DisownLoadingTask()
{
    if (!m_loadingTask)
        return;
    Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
    if (manager && manager->RemoveTask(m_loadingTask))
        delete m_loadingTask;
    m_loadingTask = nullptr;
    m_archiveLoadPending = false;
}

void CRoom::PrepareModelSlots()
{
    m_slots.clear();
    m_slots.resize(m_descriptions.size());
}

// Loads the archive and builds the models, in the background or before returning. A load already
// under way is not started twice.
void CRoom::StartLoad(int32_t level, IAreaLayout* layout, bool async)
{
    if (m_state == StateLoading)
        return;
    if (layout)
        m_archiveName = layout->GetName() + u"_" + YDBase::YDString(static_cast<int>(m_id), u"%d") + u".rim";
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    const bool loaded = resources.IsRIMRegistered(m_archiveName) &&
                        resources.GetSourceState(m_archiveName) == YDResMan::ResourceManager::RIMLoaded;
    const int32_t pool = level == 0 ? 0 : 1;
    if (async)
    {
        // With the archive already in there is nothing to wait for, and construction starts at
        // once.
        if (loaded)
        {
            OnRoomArchiveLoaded();
            return;
        }
        // Marked before the request: without an update queue the completion may run inside it.
        auto* task = new RoomLoadingTask(*this);
        m_loadingTask = task;
        m_archiveLoadPending = true;
        m_state = StateLoading;
        if (resources.LoadRIM(m_archiveName, true, task, nullptr, -1, m_pools[pool][0], m_pools[pool][1]))
            return;
        // The completion may have run inside LoadRIM; Run then cleared m_loadingTask and deleted
        // the task. Only a task still recorded here has not run and may be deleted.
        if (m_loadingTask == task)
        {
            delete task;
            m_loadingTask = nullptr;
            m_archiveLoadPending = false;
            // A refused request does not stop the load: the resources already present serve.
            OnRoomArchiveLoaded();
        }
        return;
    }
    // The result is not checked: without its archive the room still builds what the resources
    // present allow, and InstallModels judges the outcome.
    if (!loaded && resources.IsRIMRegistered(m_archiveName))
        resources.LoadRIM(m_archiveName, false, nullptr, nullptr, -1, m_pools[pool][0], m_pools[pool][1]);
    m_state = StateLoading;
    PrepareModelSlots();
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    for (size_t i = 0; i < m_descriptions.size(); ++i)
    {
        if (!m_slots[i])
            m_slots[i] = manager.CreateObjectFromRequest(m_descriptions[i].request);
    }
    InstallModels(layout);
}

// Starts one construction task per description. It is reached from the finished archive load, from
// an archive that was already in, and after a refused or failed load.
void CRoom::OnRoomArchiveLoaded()
{
    m_state = StateLoading;
    PrepareModelSlots();
    m_tasks.clear();
    // With no descriptions there is nothing to construct, so the room is installed at once and
    // counts as loaded.
    if (m_descriptions.empty())
    {
        InstallModels(m_layout);
        return;
    }
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    m_batch = std::make_shared<GraphicsStructures::ConstructionBatch>(static_cast<int32_t>(m_descriptions.size()));
    m_tasks.reserve(m_descriptions.size());
    // Kept before any is started: without a thread manager each runs at once inside Start.
    for (const ModelDescription& description : m_descriptions)
        m_tasks.push_back(manager.CreateConstructObjectTask(m_batch, description.request, m_pools[1][0], m_pools[1][1]));
    m_constructionPending = true;
    for (std::unique_ptr<GraphicsStructures::ConstructionTask>& task : m_tasks)
        task->Start();
}

void CRoom::UpdateStreaming(float, IAreaLayout* layout)
{
    if (m_archiveLoadPending && m_loadingTask &&
        YDResMan::ResourceManager::Instance().HasRIMLoadFailed(m_archiveName))
    {
        // A load that failed on the streaming thread may never queue its completion: the room
        // would wait for ever and refuse every request. It builds from what is present, as after a
        // refused request; a completion that still comes finds itself no longer waited for.
        QM_LOG(Warning, u"Areas: the room archive \"%ls\" failed to load; the room builds without it",
               m_archiveName.c_str());
        m_loadingTask = nullptr;
        m_archiveLoadPending = false;
        OnRoomArchiveLoaded();
    }
    // Nothing is taken until the whole batch is done, so a room's models appear together.
    if (!m_constructionPending || !m_batch || !m_batch->IsDone())
        return;
    for (size_t i = 0; i < m_tasks.size() && i < m_slots.size(); ++i)
        m_slots[i] = m_tasks[i]->TakeResult();
    m_tasks.clear();
    m_batch.reset();
    m_constructionPending = false;
    InstallModels(layout);
}

// Common end of both load paths; the slots must be filled by now.
void CRoom::InstallModels(IAreaLayout* layout)
{
    Graphics::ISceneInstance* scene = layout ? layout->GetScene() : nullptr;
    if (m_models.size() < m_descriptions.size())
        m_models.resize(m_descriptions.size());
    int32_t installed = 0;
    for (size_t i = 0; i < m_slots.size() && i < m_descriptions.size(); ++i)
    {
        if (!m_slots[i])
            continue;
        // The old model leaves the scene first, because the assignment below deletes it.
        if (m_models[i] && scene)
            scene->RemoveObject(m_models[i].get(), false);
        m_models[i] = std::move(m_slots[i]);
        Graphics::IBaseObject& model = *m_models[i];
        model.SetOwner(this);
        model.SetObjectFlags(model.GetObjectFlags() | Graphics::IBaseObject::FlagRoomModel);
        if (scene)
        {
            const ModelDescription& d = m_descriptions[i];
            scene->PlaceLayoutObject(&model, this, PlacementOf(d));
        }
        ++installed;
    }
    // Rooms come in a few times per area: a line each tells a modder which rooms built and which
    // models their descriptions name in vain.
    const YDBase::YDString layoutName = layout ? layout->GetName() : YDBase::YDString();
    // One model is enough: 1 of 5 counts as loaded, 0 of 5 as failed, and 0 of 0 as loaded. A
    // failed room can be loaded again, but only by a request code other than the last one
    // recorded.
    if (!m_descriptions.empty() && installed == 0)
    {
        m_state = StateFailed;
        QM_LOG(Warning, u"Areas: room %d of layout \"%ls\" built none of its %d models",
               static_cast<int>(m_id), layoutName.c_str(), static_cast<int>(m_descriptions.size()));
    }
    else
    {
        SetOpacity(m_fade.current);
        SetModelsTranslucent(m_translucent);
        m_state = StateLoaded;
        QM_LOG(General, u"Areas: room %d of layout \"%ls\" is in with %d of %d models", static_cast<int>(m_id),
               layoutName.c_str(), static_cast<int>(installed), static_cast<int>(m_descriptions.size()));
    }
    // Done for a failed room too, so that it does not stay on the pending list.
    if (layout)
        layout->RemovePendingRoom(*this);
}

// Stops construction and deletes whatever was built but not yet installed; models already in
// m_models are untouched.
void CRoom::CancelConstruction(IAreaLayout*)
{
    m_slots.clear();
    // All tasks are withdrawn before the first is settled, so settling one does not give the
    // others time to start.
    for (std::unique_ptr<GraphicsStructures::ConstructionTask>& task : m_tasks)
        task->Withdraw();
    for (std::unique_ptr<GraphicsStructures::ConstructionTask>& task : m_tasks)
    {
        task->Settle();
        // A task may have finished before it was withdrawn, and its model has no other owner.
        task->TakeResult().reset();
    }
    m_constructionPending = false;
    m_tasks.clear();
    m_batch.reset();
}

void CRoom::ApplyStreamRequest(int32_t code, IAreaLayout* layout)
{
    // Keep is not recorded, so in the sequence 4, 1, 4 the second 4 is still a repeat and does
    // nothing. Requests during an archive load are dropped without being recorded, so the same
    // code takes effect when it is asked for again later.
    if (code == StreamRequest::Keep || m_archiveLoadPending || code == m_lastRequest)
        return;
    m_lastRequest = code;
    switch (code)
    {
    case StreamRequest::Unload:
        if (m_state == StateUnloaded)
        {
            CancelConstruction(layout);
            return;
        }
        if (m_state == StateLoading)
            CancelConstruction(layout);
        if (layout)
            layout->RemovePendingRoom(*this);
        Unload(layout, false);
        return;
    case StreamRequest::LoadInBackground:
        // The archive wait was ruled out above, so StateLoading here means models under
        // construction. They carry on, but the room leaves the pending list, as it is no longer
        // needed at once.
        if (m_state == StateLoaded || m_state == StateLoading)
        {
            if (layout)
                layout->RemovePendingRoom(*this);
            return;
        }
        StartLoad(1, layout, true);
        return;
    case StreamRequest::LoadNow:
        if (m_state == StateLoaded)
            return;
        if (m_state == StateLoading)
        {
            // Construction cannot be started over, so the room goes on the layout's pending list
            // until InstallModels takes it off.
            if (layout)
                layout->AddPendingRoom(*this);
            return;
        }
        StartLoad(1, layout, false);
        return;
    default:
        return;
    }
}

void CRoom::SetFadeTarget(int32_t fadeClass, bool instant)
{
    m_fadeClass = fadeClass;
    StartOpacityFade(fadeClass, instant);
}

void CRoom::StartOpacityFade(int32_t fadeClass, bool instant)
{
    // Class 0 is fully shown, class 2 has the seen-before opacity, and any other class fades to 0.
    const float target = fadeClass == 0 ? OpaqueTarget : fadeClass == 2 ? SeenBeforeTarget : 0.0f;
    // The loading screen hides the world: its rooms take their opacity at once.
    const bool now = instant || CurrentGameModeForLayout() == 9;
    m_fade.Start(target, now ? 0.0f : FadeSeconds);
    // The models do not change here; UpdateFade or InstallModels passes the new value on.
    m_opacity = m_fade.current;
}

void CRoom::UpdateFade(float dt)
{
    // The fade stands still until the models are in, so a room that loads slowly does not use up
    // its fade unseen.
    if (m_state != StateLoaded)
        return;
    m_fade.Advance(dt);
    // A hidden room's fade runs on underneath, so when shown again it takes the opacity the fade
    // has reached by then.
    const float wanted = m_shown ? m_fade.current : 0.0f;
    if (wanted != m_lastAppliedOpacity)
    {
        m_lastAppliedOpacity = wanted;
        SetOpacity(wanted);
    }
}

void CRoom::SetOpacity(float opacity)
{
    m_opacity = opacity;
    SetModelsTranslucent(opacity != 1.0f);
}

void CRoom::SetShown(bool shown)
{
    m_shown = shown;
    // No real opacity is -1, so the next UpdateFade applies its value even if the fade has not
    // moved.
    m_lastAppliedOpacity = -1.0f;
}

// Also passes m_opacity to each model, so that member must be set first, as SetOpacity does.
void CRoom::SetModelsTranslucent(bool on)
{
    for (std::unique_ptr<Graphics::IBaseObject>& model : m_models)
    {
        if (!model)
            continue;
        model->SetOpacity(m_opacity);
        model->SetTranslucent(on);
    }
    m_translucent = on;
}

// Keeps the layout's generation and the room's table index instead of pointers, since either
// object may be gone by the time the task runs.
RoomLoadingTask::RoomLoadingTask(const CRoom& room)
    : Task(Multithreading::TaskKindUpdate),
      m_generation(room.GetLayout() ? room.GetLayout()->GetGeneration() : 0),
      m_tableIndex(room.GetTableIndex())
{
}

Multithreading::TaskResult RoomLoadingTask::Run(float)
{
    IAreaLayout* layout = IAreaLayout::FindByGeneration(m_generation);
    auto* room = layout ? dynamic_cast<CRoom*>(layout->GetRoom(m_tableIndex)) : nullptr;
    // The room may have given up on this task or started another load since; only the task it
    // still waits for may go on.
    if (room && room->m_loadingTask == this)
    {
        room->m_loadingTask = nullptr;
        room->OnRoomArchiveLoaded();
        room->m_archiveLoadPending = false;
    }
    // The task owns itself, whether or not its room was found; no member may be used after this.
    delete this;
    return Multithreading::TaskResultSucceeded;
}

// Takes the room back to unloaded from any state; the keep flag is ignored.
void CRoom::Unload(IAreaLayout* layout, bool)
{
    Graphics::ISceneInstance* scene = layout ? layout->GetScene() : nullptr;
    for (std::unique_ptr<Graphics::IBaseObject>& model : m_models)
    {
        if (model && scene)
            scene->RemoveObject(model.get(), false);
    }
    if (scene)
        scene->RemoveRoomObjects(this);
    DeleteModels();
    m_state = StateUnloaded;
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    if (!m_archiveName.IsEmpty() && resources.IsRIMRegistered(m_archiveName))
        resources.UnloadRIM(m_archiveName);
    DisownLoadingTask();
    CancelConstruction(layout);
    if (layout)
        layout->RemovePendingRoom(*this);
    ReleaseLevelResources(1);
    // Recorded here as well, so that after a direct call the next load request is not taken for a
    // repeat.
    m_lastRequest = 3;
}

bool CRoom::IsVisibleFrom(int32_t id) const
{
    // A room always sees itself, even if its list does not name it.
    return id == m_id || std::find(m_visibleRooms.begin(), m_visibleRooms.end(), id) != m_visibleRooms.end();
}

void CRoom::CountModelUse(ModelUseTable& table)
{
    CountDescribedModels(m_descriptions.data(), GetDescriptionCount(), table);
}

// Builds each named model only to measure it and deletes it again at the end of the step, so the
// cost grows with every entry, repeats included.
void CountDescribedModels(const ModelDescription* descriptions, int32_t count, ModelUseTable& table)
{
    Graphics::IGraphicsStructuresManager& manager = GraphicsStructures::GetGraphicsStructuresManager();
    for (int32_t i = 0; i < count; ++i)
    {
        const GraphicsStructures::ObjectConstructionRequest& request = descriptions[i].request;
        if (request.modelName.IsEmpty())
            continue;
        std::unique_ptr<Graphics::IBaseObject> model = manager.CreateObjectFromRequest(request);
        const YDBase::YDString lower = request.modelName.ToLower();
        // The key is made from the lower-cased name, so "Tree" and "tree" share one entry, which
        // keeps the spelling met last.
        ModelUse& use = table[Crc32Wide(lower.c_str(), lower.Length())];
        use.name = request.modelName;
        if (model)
        {
            use.sizes[0] = model->GetMemorySize(0);
            use.sizes[1] = model->GetMemorySize(1);
        }
        // Counted even if the model could not be built. Three entries of one model give 3 uses,
        // while the sizes stay those of a single model.
        ++use.uses;
    }
}
