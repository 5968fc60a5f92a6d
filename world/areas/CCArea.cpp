#include "world/areas/CCArea.h"
#include "resources/manager/ResourceHandle.h"
#include "world/IPhysicsScene.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "client/module/CCModule.h"
#include "resources/gff32/CResGFF.h"
#include "resources/manager/ResourceManager.h"
#include "resources/types/ResourceTypes.h"
#include "script/ai/AIEventPayload.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "messages/smartdata/MemberNames.h"
#include "messages/smartdata/TokenManager.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/layout/ChunkManager.h"
#include "world/areas/AreaMinimap.h"
#include "world/areas/FrameBufferEffects.h"
#include "world/items/CPhysicsTriggerReport.h"
// Path grid.
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/areas/layout/RoomLayout.h"
#include "client/SaveGameGff.h"
#include "resources/gff4/GFF4Struct.h"
#include "script/data/Gff4Values.h"
#include "resources/gff4/GFF4StructView.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"
#include "world/objects/CCObject.h"
#include "world/objects/WorldObjectServices.h"
#include "world/objects/creature/CreatureServices.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
// Scripts run for the area as their calling object.
constexpr int32_t kAreaCallerKind = 1;
// The resource manager's source state of a loaded archive.
constexpr int32_t LayoutArchiveLoaded = 2;

}

CCArea::CCArea(const YDBase::YDString& resourceName, ObjectId id)
    : CGameObject(GameObjectType::Area, id), CResARE(ResRef(YDResMan::LowerCaseName(resourceName))),
      m_resourceName(YDResMan::LowerCaseName(resourceName)), m_tag(m_resourceName),
      m_effects(std::make_unique<EffectList>()), m_timeDelta(std::make_unique<WorldTimeDelta>())
{
    SetOwnEffectList(m_effects.get());
    SetId(ObjectRegistry::Register(id, this));
    m_partyRooms.reserve(4);
    m_newPartyRooms.reserve(4);
    // Without a scene the area cannot show itself; Load reports it.
    CreateScene();
    DeclareAreaAttributes();
}

CCArea::~CCArea()
{
    m_beingDestroyed = true;
    if (SmartData::TokenManager* tokens = SmartData::TokenManager::GetExisting();
        tokens && tokens->GetRootObject(YDBase::YDString(CurrentAreaToken)) == this)
        tokens->RemoveRoot(SmartData::MemberIdOf(CurrentAreaToken));
    Unload();
    // Suspended effects were taken off already: they leave without their remove handlers running
    // a second time. The rest go first: what they free may still look the area up.
    DropSuspendedEffects();
    RemoveEffectsOnDestroy();
    CGameObject* self = nullptr;
    if (ObjectRegistry::Lookup(GetId(), self) == 0 && self == this)
        ObjectRegistry::UnregisterId(GetId());
    // The layout goes before the scene its rooms put their models in.
    m_layout.reset();
    DestroyScene();
    if (!m_frameBufferEffects.empty())
    {
        ActivateColourGrading(false);
        m_frameBufferEffects.clear();
        Areas::IFrameBufferEffects::Get().SetGradingTexture(YDBase::YDString());
    }
}

void CCArea::PublishAsCurrentArea()
{
    SmartData::TokenManager::GetInstance().RegisterRoot(CurrentAreaToken, this);
}

void CCArea::Unload()
{
    // The module may have unloaded the area before deleting it: a second call finds nothing to do.
    if (m_unloaded)
        return;
    m_unloaded = true;
    SetActive(false);
    OnMinimapPresence(false);
    DestroyObjects();
    // Objects still waiting for their models were never placed: they go with the area.
    for (const ObjectId id : m_pendingPlaceables)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object)
            delete object;
    }
    for (const ObjectId id : m_pendingCreatures)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object)
            delete object;
    }
    m_pendingPlaceables.clear();
    m_pendingCreatures.clear();
    // Path grid: taken out before the layout that holds its heights goes.
    if (PathfindingSystem* paths = PathfindingSystem::GetExisting())
        paths->RemoveAreaGrid(GetId());
    m_expansions.clear();
    // The tag leaves the module that took it, unless that module has gone already.
    if (m_taggedModuleId != InvalidObjectId)
    {
        CGameObject* module = nullptr;
        if (ObjectRegistry::Lookup(m_taggedModuleId, module) == 0 && module && module->AsModule())
            module->AsModule()->RemoveObjectTag(m_tag, GetId());
        m_taggedModuleId = InvalidObjectId;
    }
    if (m_mountedArchive)
    {
        // Only what this area mounted goes, and only while the module still lets areas do so.
        if (!ModuleForbidsLayoutArchive())
            YDResMan::ResourceManager::Instance().UnloadRIM(m_layoutName + u".rim");
        m_mountedArchive = false;
    }
    m_portalPlaceables.clear();
    ++m_portalDoorsVersion;
    m_roomSlotsById.clear();
    m_roomSlotsByOffset.clear();
    m_roomSlots.clear();
    m_roomSlotVisited.clear();
    m_listenerTriggers[0].clear();
    m_listenerTriggers[1].clear();
}

const void* CCArea::GetEffectsTypeId()
{
    // One identity shared by every area.
    static const char areaType = 0;
    return &areaType;
}

bool CreatureImportanceFilter(int32_t importance, int32_t mode, int32_t flag)
{
    if (importance != 0 && importance != 1)
        return false;
    if (mode == 1)
        return flag == 0 || (flag == 1 && importance == 1);
    return mode == 0 && flag == 0 && importance == 0;
}

int32_t CCArea::CreateVisual(const VisualEffectRequest& request, int32_t)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (!app || !app->GetModule())
        return -1;
    return VisualEffectManager::GetInstance().CreateEffectFor(request, GetId());
}

int32_t CCArea::UpdateEffectsTime()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (const YD::WorldTimer* timer = app ? app->GetWorldTimer() : nullptr)
        m_timeDelta->Update(*timer);
    UpdateEffects();
    return 1;
}

void CCArea::RefreshEffectsAfterLoad()
{
    if (m_suspendedEffects.empty())
        return;
    // Taken first: a script that the resume reaches may leave the area again.
    const std::vector<int32_t> suspended = std::move(m_suspendedEffects);
    m_suspendedEffects.clear();
    ResumeEffects(false, &suspended);
}

void CCArea::SuspendEffectsForDeparture()
{
    std::vector<int32_t> live;
    for (int32_t i = 0; i < m_effects->Count(); ++i)
    {
        const CGameEffect* effect = m_effects->At(i);
        if (!effect->IsMarkedInvalid() &&
            !std::binary_search(m_suspendedEffects.begin(), m_suspendedEffects.end(), effect->GetId()))
            live.push_back(effect->GetId());
    }
    if (live.empty())
        return;
    std::sort(live.begin(), live.end());
    SuspendEffects(&live);
    std::vector<int32_t> all;
    std::merge(m_suspendedEffects.begin(), m_suspendedEffects.end(), live.begin(), live.end(), std::back_inserter(all));
    m_suspendedEffects = std::move(all);
}

void CCArea::LeaveByTransition()
{
    SetSoundsActive(false);
    SuspendEffectsForDeparture();
}

void CCArea::LoadSavedEffects(const GFF4Struct& saved)
{
    const int32_t before = m_effects->Count();
    LoadEffectsFromGff(saved);
    for (int32_t i = before; i < m_effects->Count(); ++i)
        m_suspendedEffects.push_back(m_effects->At(i)->GetId());
    std::sort(m_suspendedEffects.begin(), m_suspendedEffects.end());
}

void CCArea::DropSuspendedEffects()
{
    for (int32_t i = m_effects->Count() - 1; i >= 0; --i)
    {
        CGameEffect* effect = m_effects->At(i);
        if (std::binary_search(m_suspendedEffects.begin(), m_suspendedEffects.end(), effect->GetId()))
            m_effects->Erase(effect);
    }
    m_suspendedEffects.clear();
}

void CCArea::RestoreReverb(float fadeSeconds) const
{
    Ydrin::GetAudio().SetReverbPreset(m_reverbPreset, fadeSeconds, 0.0f);
}

bool CCArea::Load()
{
    if (m_sceneFailed)
    {
        QM_LOG(Error, u"Areas: area \"%ls\" has no scene to show it in; it is not loaded", m_resourceName.c_str());
        return false;
    }
    const YDBase::YDString fileName = m_resourceName + u"." + YDResMan::GetExtension(CResARE::ResourceType);
    if (m_resourceName.IsEmpty() || !YDResMan::ResourceManager::Instance().ResourceExists(fileName))
    {
        QM_LOG(Error, u"Areas: no area resource \"%ls\"", fileName.c_str());
        return false;
    }
    // A file that does not read as an area file leaves the area empty under its resource name.
    const bool readable = CResGFF::IsLoaded();
    if (!readable)
        QM_LOG(Warning, u"Areas: \"%ls\" does not read as an area file (%hs)", fileName.c_str(), GetLoadFault());
    CResStruct top;
    GetTopLevelStruct(&top);
    if (readable)
        ReadProperties(top);
    m_nameAttribute.SetValue(m_displayName);
    m_northAttribute.SetValue(m_north);
    if (readable && !LoadLayout(top))
        return false;

    // The saved state of an area the save has seen replaces its instance lists.
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const SaveGameGff* save = app ? app->GetSaveGameGff() : nullptr;
    GFF4Struct savedEntry = save ? save->FindAreaEntry(m_resourceName) : GFF4Struct();
    const bool useSaved = !savedEntry.IsEmpty() && savedEntry.HasField(ObjectIdField) &&
                          savedEntry.GetDWordField(ObjectIdField, InvalidObjectId) != InvalidObjectId;
    m_loadedFromSave = useSaved;
    if (readable || useSaved)
        LoadObjects(top, useSaved ? &savedEntry : nullptr);
    // Scripts find the area by its tag.
    if (CCModule* module = app ? app->GetModule() : nullptr)
    {
        module->AddObjectTag(m_tag, GetId());
        m_taggedModuleId = module->GetId();
    }
    ApplyLayoutPass(useSaved ? &savedEntry : nullptr);
    SetUpMinimap(useSaved ? &savedEntry : nullptr);
    m_loaded = true;
    return true;
}

bool CCArea::LoadLayout(CResStruct top)
{
    bool found = false;
    m_layoutName = ReadFieldString(top, "Layout", found);
    if (m_layoutName.IsEmpty())
        return true;
    // The layout's archive is mounted whole before the layout reads from it; an exterior's
    // area-wide chunk then finds it loaded and does not ask again.
    const YDBase::YDString archive = m_layoutName + u".rim";
    YDResMan::ResourceManager& resources = YDResMan::ResourceManager::Instance();
    if (!m_mountedArchive && !ModuleForbidsLayoutArchive() && resources.IsRIMRegistered(archive) &&
        resources.GetSourceState(archive) != LayoutArchiveLoaded)
    {
        m_mountedArchive = resources.LoadRIM(archive, false, nullptr, nullptr, -1, -1, -1);
        if (!m_mountedArchive)
            QM_LOG(Error, u"Areas: area \"%ls\" could not mount its layout archive \"%ls\"", m_resourceName.c_str(),
                   archive.c_str());
    }
    // An area that names a layout it cannot read cannot be shown: its load fails.
    auto layout = std::make_unique<YD::ChunkManager>();
    if (!layout->Load(m_layoutName))
    {
        QM_LOG(Error, u"Areas: area \"%ls\" cannot read its layout \"%ls\"", m_resourceName.c_str(),
               m_layoutName.c_str());
        return false;
    }
    m_layout = std::move(layout);
    LoadPathGrid();
    LoadStaticPhysics();
    return true;
}

void CCArea::LoadStaticPhysics()
{
    Physics::IPhysicsScene* physics = m_layout ? GetPhysicsScene() : nullptr;
    if (!physics)
        return;
    const YDResMan::ResourceHandle& document = m_layout->GetDocument();
    if (document.GetData() && GFF4StructView::IsReadableFile(document.GetData(), document.GetSize()))
    {
        const GFF4StructView root = GFF4StructView::GetRootStruct(document.GetData(), document.GetSize());
        const GFF4StructView geometry = ReadStructField(root, PathGrid::LayoutPathField);
        if (!geometry.IsEmpty())
            physics->LoadStaticGeometry(geometry);
    }
    if (physics->HasStaticGeometry())
        return;
    // Without geometry in the layout, a stored state of the static geometry may stand beside it.
    const YDBase::YDString stored = m_layoutName + u".OPF";
    if (!YDResMan::ResourceManager::Instance().ResourceExists(stored))
        return;
    const YDResMan::ResourceHandle file = YDResMan::RequestResourceAndWait(stored, LayoutStatePriority);
    if (file.GetData())
        physics->LoadState(file.GetData(), file.GetSize(), 1);
}

void CCArea::LoadPathGrid()
{
    // Path grid: the layout's grid is registered while the area holds the layout. A grid of an
    // earlier load reads the heights of the layout just replaced, so it goes first.
    const YDResMan::ResourceHandle& document = m_layout->GetDocument();
    const GFF4StructView root = GFF4StructView::GetRootStruct(document.GetData(), document.GetSize());
    PathfindingSystem& paths = *PathfindingSystem::GetInstance();
    paths.RemoveAreaGrid(GetId());
    paths.AddAreaGrid(GetId(), GetId(), ReadStructField(root, PathGrid::LayoutPathField), m_layoutName);
    // End of path grid.
}

IAreaLayout* CCArea::GetLayout() const
{
    return m_layout.get();
}

bool CCArea::HasPendingRooms() const
{
    return m_layout && m_layout->HasPendingRooms();
}

YDBase::YDString CCArea::GetDisplayName() const
{
    return m_displayName.IsEmpty() ? m_tag : m_displayName;
}

void CCArea::GetCreatureIds(YDBase::YDDynArray<ObjectId>& out) const
{
    for (const ObjectId id : m_objects)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object && object->GetObjectType() == GameObjectType::Creature)
            out.Add(id);
    }
}

// --- placement ----------------------------------------------------------------------------------

void CCArea::AddObject(ObjectId id, bool announce)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return;
    // Joining again is leaving first: the player's creature re-entering posts 9, then 8.
    if (m_objects.Contains(id))
        RemoveObject(id);
    m_objects.Add(id);
    if (const CCObject* placed = object->AsCCObject())
        m_objectGrid.Add(id, placed->GetPositionValue(), IsObjectGridFiled(*placed));
    ClassifyObject(id);
    m_creatureOrderStale = true;
    m_creatureSpotsStale = true;
    if (object->AsCreature() && id == WorldObjectServices::Get().GetPlayerCreatureId())
    {
        if (announce)
            QueuePresenceEvent(AreaEnteredEvent, id);
        OnPlayerPresence(true);
    }
}

void CCArea::RemoveObject(ObjectId id)
{
    const bool present = m_objects.Remove(id);
    m_objectGrid.Remove(id);
    RemoveFromObjectLists(id);
    m_creatureOrderStale = true;
    m_creatureSpotsStale = true;
    CGameObject* object = nullptr;
    if (!present || id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return;
    CCCreature* creature = object->AsCreature();
    if (creature)
        RemoveCreatureFromKDTree(creature);
    if (!creature || creature->IsDead() || id != WorldObjectServices::Get().GetPlayerCreatureId())
        return;
    QueuePresenceEvent(AreaLeftEvent, id);
    OnPlayerPresence(false);
}

void CCArea::QueuePresenceEvent(int32_t eventType, ObjectId creature)
{
    if (!IsEventEnabled(eventType))
        return;
    auto* event = new CScriptEvent();
    event->SetEventType(eventType);
    event->SetObjectId(0, creature);
    if (CreatureServices::Get().AddEventDelayed(0, 0, creature, GetId(), AI::SignalledScriptEvent, event) == 0)
        delete event;
}

void CCArea::OnPlayerPresence(bool entered)
{
    if (entered && !m_playerPresent)
    {
        const CClientExoApp* app = CClientExoApp::GetInstance();
        if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
            party->backpackFullReported = false;
    }
    m_playerPresent = entered;
    for (const ObjectId id : m_objects)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) == 0 && object && object->AsCCObject())
            object->AsCCObject()->Refresh();
    }
    OnMinimapPresence(entered);
    if (!entered)
        return;
    RestoreReverb(0.0f);
    const CClientExoApp* app = CClientExoApp::GetInstance();
    if (CCParty* party = app ? app->GetPlayerParty() : nullptr)
        party->RefreshCampState();
}

void CCArea::AddToTeam(ObjectId id, int32_t team)
{
    if (id == InvalidObjectId)
        return;
    m_teams[team].Add(id);
    // The index by object type leaves out objects of no team.
    CGameObject* object = nullptr;
    if (team != -1 && ObjectRegistry::Lookup(id, object) == 0 && object)
        GetTeamIndex(static_cast<uint8_t>(object->GetObjectType()))[team].Add(id);
}

void CCArea::RemoveFromTeam(ObjectId id, int32_t team)
{
    const auto dropFrom = [&](std::map<int32_t, AreaIdList>& teams) {
        const auto found = teams.find(team);
        if (found == teams.end())
            return;
        found->second.Remove(id);
        if (found->second.empty())
            teams.erase(found);
    };
    dropFrom(m_teams);
    // The object may be gone from the registry already: every type's index is looked at.
    for (auto& entry : m_teamsByType)
        dropFrom(entry.second);
}

const std::vector<ObjectId>& CCArea::GetTeam(int32_t team) const
{
    static const std::vector<ObjectId> none;
    const auto found = m_teams.find(team);
    return found == m_teams.end() ? none : found->second.Ids();
}

int32_t CCArea::AddObstacle(ObjectId id, const Math::Vector3f& point, float radius)
{
    // Handles are never handed out twice, so a stale one cannot remove a newer entry.
    const int32_t handle = m_nextObstacle;
    m_nextObstacle = m_nextObstacle == INT32_MAX ? 0 : m_nextObstacle + 1;
    m_obstacles[handle] = Obstacle{id, point, radius};
    return handle;
}

int32_t CCArea::RemoveObstacle(int32_t handle)
{
    return m_obstacles.erase(handle) != 0 ? 1 : 0;
}

// --- events -------------------------------------------------------------------------------------

void CCArea::HandleAIEvent(int32_t eventId, ObjectId, void* payload, uint32_t, uint32_t)
{
    AI::DeliverToEventOwner(eventId, payload, GetId(), CClientExoApp::GetVirtualMachine(),
                            CClientExoApp::GetClientVirtualMachine(),
                            [this](CScriptEvent* event) {
                                // A delayed event may name the script that handles it.
                                const YDBase::YDString script =
                                    event->GetScriptName().IsEmpty() ? m_eventScript : event->GetScriptName();
                                RunEventScript(event, script);
                            });
}

void CCArea::HandleForwardedEvent(CScriptEvent* event, CDataArrays* forwarded)
{
    CDataArrays* previous = m_forwardedEvent;
    m_forwardedEvent = forwarded;
    RunEventScript(event, m_eventScript);
    m_forwardedEvent = previous;
}

void CCArea::RunEventScript(CScriptEvent* event, const YDBase::YDString& script)
{
    const std::unique_ptr<CScriptEvent> owned(event);
    CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
    if (!event || script.IsEmpty() || !machine || IsEventSwitchedOff(event->GetEventType()))
        return;
    if (event->GetTarget() == InvalidObjectId)
        event->SetTarget(GetId());
    CScriptEvent* previous = m_currentEvent;
    m_currentEvent = event;
    machine->RunScriptEvent(script, static_cast<int32_t>(GetId()), kAreaCallerKind, event->GetEventType());
    m_currentEvent = previous;
}
