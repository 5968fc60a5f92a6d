#include "client/module/CCModule.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "base/log/Log.h"
#include "base/objects/CGameObjectArray.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "base/time/WorldTimer.h"
#include "client/CCPlayer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/GameModeData.h"
#include "client/IGameModeController.h"
#include "client/module/CSAreaList.h"
#include "client/module/ModuleNames.h"
#include "client/module/ModuleServices.h"
#include "script/data/CScriptEvent.h"
#include "script/vm/CVirtualMachine.h"
#include "script/vm/CVirtualMachineScriptCache.h"
#include "world/core/ObjectRegistry.h"

#include <algorithm>
#include <bit>

namespace
{
using YDBase::YDString;

constexpr int32_t kStoredSituationKind = 1;

constexpr uint32_t TelemetryCode(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

std::unique_ptr<CScriptEvent> ModuleEvent(int32_t type, ObjectId module)
{
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(type);
    event->SetCreator(module);
    event->SetTarget(module);
    return event;
}

// The faction groups of the module description ("campaign.ifo"), whether or not a campaign file
// describes the rest of the module: the groups are labelled data only the description carries.
void LoadModuleFactionGroups(const CResGFF& description)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IFactionTable* factions = app ? app->GetFactionTable() : nullptr;
    CResStruct top;
    if (factions && description.IsLoaded() && description.GetTopLevelStruct(&top))
        factions->LoadFromGff(description, top);
}
}

CCModule::CCModule(const YDString& name)
    : CGameObject(GameObjectType::Module, InvalidObjectId), CResIFO(ResRef(u"CAMPAIGN")),
      m_identity(std::make_unique<Identity>())
{
    m_moduleName = name;
    // A loaded game keeps the module's id, which the saved objects and events refer to.
    SetId(ObjectRegistry::Register(SavedModuleId(), this));
    if (const Client::ModuleWorldMapFactory& worldMaps = Client::GetModuleWorldMapFactory(); worldMaps.create)
        m_worldMap = worldMaps.create();
    if (const Client::ModuleJournalFactory& journals = Client::GetModuleJournalFactory(); journals.create)
        m_journal = journals.create();
    const Client::ModuleGuidanceFactory& guidance = Client::GetModuleGuidanceFactory();
    if (guidance.createArmyControl)
        m_armyControl = guidance.createArmyControl();
    if (guidance.createTutorialControl)
        m_tutorialControl = guidance.createTutorialControl();
}

Client::IModuleArea* CCModule::GetSharedCharacterStage()
{
    if (!m_characterStage)
        m_characterStage.reset(Client::GetModuleServices().CreateSharedCharacterStage(m_characterStageName));
    return m_characterStage.get();
}

CCModule::~CCModule()
{
    if (CClientExoApp::GetInstance())
    {
        YDString elapsed;
        elapsed.Format(u"%u", Client::GetTickCount() - m_loadTick);
        Ydrin::GetOnline().SendTelemetry(TelemetryCode("GAME"), TelemetryCode("TSRT"), elapsed, 0);
    }
    // The world map deletes its own maps and locations, before the registered objects go below.
    m_worldMap.reset();

    if (CVirtualMachine* machine = CClientExoApp::GetVirtualMachine())
        machine->GetScriptCache().Clear();
    // The areas go before the objects that were left in them; the stage is one of them.
    if (m_characterStage)
        m_characterStage->Detach();
    m_characterStage.reset();
    m_areaList.reset();
    // The party and its creatures are registered objects too; the player lets go of them first,
    // so that it never holds a party deleted below.
    if (CClientExoApp* app = CClientExoApp::GetInstance(); app && app->GetPlayer())
        app->GetPlayer()->DestroyParty();

    delete m_currentEvent;
    m_currentEvent = nullptr;
    m_moduleName = YDString();
    m_identity.reset();

    m_campaignFile.Release();
    m_addInCampaignFiles.clear();
    m_campaignTree = GFF4StructView();
    m_groups.clear();
    m_addInGroups.clear();
    ObjectRegistry::UnregisterId(GetId());
    Multithreading::DeferredReleaseQueue::Instance().Flush(true);
    DeleteRegisteredObjects();
}

void CCModule::DeleteRegisteredObjects()
{
    CGameObjectArray* registry = CGameObjectArray::Instance();
    if (!registry)
        return;
    YDBase::YDDynArray<ObjectId> ids;
    registry->GetAllIds(ids);
    for (int32_t i = 0; i < ids.Size(); ++i)
    {
        CGameObject* object = nullptr;
        if (!registry->Lookup(ids[i], object) || !object || object == this)
            continue;
        registry->UnregisterId(ids[i]);
        delete object;
    }
}

void CCModule::GetTypeName(YDString& out)
{
    out = YDString(u"CModule ResRef:") + m_moduleName;
}

// --- loading ---

int32_t CCModule::LoadModule()
{
    // Named before the wait, which lets go of a handle whose read failed.
    const YDString campaignFile = m_campaignFile.IsEmpty() ? YDString() : CampaignFilePath(m_campaignFile);
    if (!m_campaignFile.IsEmpty() && m_campaignFile.WaitUntilLoaded())
    {
        m_describedByCampaignFile = true;
        for (YDResMan::ResourceHandle& handle : m_addInCampaignFiles)
            handle.WaitUntilLoaded();
    }
    else
    {
        if (!campaignFile.IsEmpty())
            QM_LOG(Error, u"Modules: the campaign file \"%ls\" could not be read", campaignFile.c_str());
        if (!IsLoaded())
        {
            QM_LOG(Error, u"Modules: \"%ls\" has neither a campaign file nor a module description",
                   m_moduleName.c_str());
            return kNoDescription;
        }
    }

    if (m_describedByCampaignFile)
    {
        // A damaged campaign file would start the module on whatever its cut or garbled fields
        // happen to answer.
        if (!ReadCampaignFile())
            return kNoDescription;
    }
    else if (const int32_t result = ReadModuleDescription(); result != kLoaded)
        return result;
    LoadModuleFactionGroups(*this);
    // The maps load before a save restores their states, and register their ids after it, so that
    // they keep the ids the save gave them.
    if (m_worldMap)
        m_worldMap->LoadMaps();

    if (RaisesEvent(kEventModuleLoad))
        QueueModuleEvent(kEventModuleLoad);
    if (m_armyControl)
        m_armyControl->LoadArmies();
    if (m_tutorialControl)
        m_tutorialControl->InitTutorialReceiverClass();
    const bool restored = RestoreFromSave();
    if (m_worldMap)
        m_worldMap->RegisterMaps();
    if (!restored && RaisesEvent(kEventModuleStart))
        QueueModuleEvent(kEventModuleStart);
    // The pre-load event runs inside the step: later steps rely on what its scripts set.
    RunEventScripts(ModuleEvent(kEventModulePreLoad, GetId()).release());

    if (m_characterStageName.IsEmpty())
    {
        m_characterStageName = u"char_stage";
        m_partyPickerName = u"partypicker";
    }
    m_started = false;
    OnLoadFinished();
    m_loadTick = Client::GetTickCount();
    return kLoaded;
}

int32_t CCModule::FinishLoading()
{
    StartAreas();
    m_started = true;
    OnLoadFinished();
    return 0;
}

void CCModule::QueueModuleEvent(int32_t eventType)
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    if (!master)
        return;
    master->QueueScriptEventNow(ModuleEvent(eventType, GetId()), GetId(), GetId());
}

// --- areas ---

void CCModule::CreateAreaList(const YDString& areaListName)
{
    if (!m_areaList)
        m_areaList = std::make_unique<CSAreaList>(areaListName, m_moduleName);
}

void CCModule::DeleteAreaList()
{
    m_areaList.reset();
}

int32_t CCModule::LoadAreas()
{
    return m_areaList ? m_areaList->LoadAreas() : CSAreaList::kAreaFailed;
}

void CCModule::StartAreas()
{
    if (m_areaList)
        m_areaList->StartAreas();
}

void CCModule::StepAreaUpdate()
{
    if (!m_areaList || m_areaList->StepAreaUpdate() != 0)
        return;
    CClientExoApp* app = CClientExoApp::GetInstance();
    const YD::WorldTimer* timer = app ? app->GetWorldTimer() : nullptr;
    if (timer)
        m_worldTime.Update(*timer);
}

Client::IModuleArea* CCModule::GetCurrentArea() const
{
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (!app || !m_areaList)
        return nullptr;
    const ObjectId areaId = app->GetPlayerAreaId();
    return areaId == InvalidObjectId ? nullptr : m_areaList->GetAreaById(areaId);
}

int32_t CCModule::Update(float frameSeconds)
{
    if (Client::IModuleArea* area = GetCurrentArea())
        area->FrameUpdate(frameSeconds);
    if (m_armyControl)
        m_armyControl->UpdateCooldowns(frameSeconds);
    return 1;
}

GFF4StructView CCModule::FindAreaGroup(const YDString& areaName) const
{
    const YDString key = ModuleNames::LowerAZ(areaName);
    if (const auto found = m_areaGroups.find(key); found != m_areaGroups.end())
        return static_cast<size_t>(found->second) < m_groups.size() ? m_groups[static_cast<size_t>(found->second)]
                                                                     : GFF4StructView();
    for (size_t i = 0; i < m_addInAreaGroups.size() && i < m_addInGroups.size(); ++i)
    {
        const auto found = m_addInAreaGroups[i].find(key);
        if (found == m_addInAreaGroups[i].end())
            continue;
        const std::vector<GFF4StructView>& groups = m_addInGroups[i];
        return static_cast<size_t>(found->second) < groups.size() ? groups[static_cast<size_t>(found->second)]
                                                                  : GFF4StructView();
    }
    return {};
}

// Names: area list, area, waypoint tag; values: the bits of the position and facing floats.
void CCModule::WriteEntryPayload(GameModeLoadingData& data, const EntryPoint& entry)
{
    data.names.Add(entry.areaList);
    data.names.Add(entry.area);
    data.names.Add(entry.waypointTag);
    for (const Math::Vector3f* vector : {&entry.position, &entry.facing})
        for (float value : {vector->x, vector->y, vector->z})
            data.values.Add(std::bit_cast<int32_t>(value));
}

CCModule::EntryPoint CCModule::ReadEntryPayload(const GameModeLoadingData& data)
{
    EntryPoint entry;
    if (data.names.Size() > 0)
        entry.areaList = data.names[0];
    if (data.names.Size() > 1)
        entry.area = data.names[1];
    if (data.names.Size() > 2)
        entry.waypointTag = data.names[2];
    float placement[6] = {};
    for (int32_t i = 0; i < 6 && i < data.values.Size(); ++i)
        placement[i] = std::bit_cast<float>(data.values[i]);
    entry.position = Math::Vector3f(placement[0], placement[1], placement[2]);
    entry.facing = Math::Vector3f(placement[3], placement[4], placement[5]);
    return entry;
}

bool CCModule::RequestAreaListSwap(const EntryPoint& target)
{
    const YDString key = ModuleNames::LowerAZ(target.area);
    bool known = m_areaGroups.count(key) != 0;
    for (const auto& groups : m_addInAreaGroups)
        known = known || groups.count(key) != 0;
    CClientExoApp* app = CClientExoApp::GetInstance();
    if (!known || !app)
        return false;
    auto* data = new GameModeLoadingData(GameModeLoadingData::UndecidedTransition);
    WriteEntryPayload(*data, target);
    app->RequestGameMode(GameModeNumber::Loading, 1, data);
    return true;
}

bool CCModule::LinkAreaMinimaps(const YDString& first, const YDString& second)
{
    m_minimapLinks.emplace_back(first, second);
    return true;
}

// --- events ---

int32_t CCModule::HandleScriptEvent(int32_t kind, ObjectId, void* eventData, CScriptEvent* event)
{
    if (kind == kStoredSituationKind)
    {
        CVirtualMachine* machine = CClientExoApp::GetVirtualMachine();
        if (!machine || !eventData)
            return 0;
        return machine->RunSituation(static_cast<CVirtualMachineScript*>(eventData), static_cast<int32_t>(GetId()), 1);
    }
    return RunEventScripts(event);
}

int32_t CCModule::RunEventScripts(CScriptEvent* event)
{
    if (!event)
        return 0;
    const int32_t result = RunEventScript(event, m_eventScript, false);
    for (const YDString& script : m_addInEventScripts)
    {
        if (!script.IsEmpty())
            RunEventScript(event, script, false);
    }
    delete event;
    return result;
}

int32_t CCModule::RunEventScript(CScriptEvent* event, const YDString& script, bool deleteEvent)
{
    CScriptEvent* previous = m_currentEvent;
    m_currentEvent = event;
    const int32_t result =
        Client::GetModuleServices().RunScript(script, GetId(), 1, event ? event->GetEventType() : 0);
    if (deleteEvent)
        delete event;
    m_currentEvent = previous;
    return result;
}

void CCModule::RegisterEventListener(ObjectId listener, int32_t eventType)
{
    auto at = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [&](const ListenerList& list) { return list.eventType >= eventType; });
    if (at == m_listeners.end() || at->eventType != eventType)
        at = m_listeners.insert(at, ListenerList{eventType, {}});
    at->objects.push_back(listener);
}

void CCModule::UnregisterEventListener(ObjectId listener, int32_t eventType)
{
    for (ListenerList& list : m_listeners)
    {
        if (list.eventType != eventType)
            continue;
        const auto found = std::find(list.objects.begin(), list.objects.end(), listener);
        if (found != list.objects.end())
            list.objects.erase(found);
        return;
    }
}
