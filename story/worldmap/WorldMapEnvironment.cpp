/*
 * Answers the world map's questions from the running game by forwarding each one to the client
 * app, its module, the resource manager or the rules. The app and the module are looked up again
 * on every call and nothing is stored, so an answer follows whichever module is current at that
 * moment. Where a link in that chain is null, a query gives null, false or the invalid id, and a
 * command does nothing. Callers must therefore read a false or null as "not available now" as well
 * as "no".
 */
#include "story/worldmap/WorldMapEnvironment.h"

#include "base/app/services/AppServices.h"
#include "base/app/services/ISystems.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "client/module/ModuleServices.h"
#include "client/module/ModuleWorldMap.h"
#include "resources/manager/ResourceHandle.h"
#include "resources/manager/ResourceManager.h"
#include "resources/rules/C2DAManager.h"
#include "resources/rules/CRules.h"
#include "resources/rules/M2DA.h"
#include "script/data/CScriptEvent.h"
#include "story/worldmap/MapObject.h"

namespace
{
using YDBase::YDString;

// Map files load before the module's areas, on the update thread.
constexpr uint32_t MapFilePriority = 0;

CClientExoApp* MapsApp()
{
    return CClientExoApp::GetInstance();
}

CCModule* MapsModule()
{
    // Both steps can give null, so callers check only this result and need no check of the app for
    // the module's sake.
    CClientExoApp* app = MapsApp();
    return app ? app->GetModule() : nullptr;
}
}

WorldMapEnvironment& WorldMapEnvironment::Default()
{
    // Made on the first call and kept until the program ends. It has no data members, so the
    // models that share it cannot affect each other through it.
    static WorldMapEnvironment running;
    return running;
}

const C2DASource* WorldMapEnvironment::GetRulesTable(int32_t table)
{
    // Each step is taken only when the one before gave something, so missing rules, a missing
    // manager and an unknown table all come out as null.
    const CRules* rules = CRules::GetInstance();
    const C2DAManager* manager = rules ? rules->GetManager() : nullptr;
    return manager ? manager->GetTable(table) : nullptr;
}

YDString WorldMapEnvironment::GetLocale()
{
    return Ydrin::GetOptions().GetString(u"Locale");
}

bool WorldMapEnvironment::ResourceExists(const YDString& name)
{
    return YDResMan::ResourceManager::Instance().ResourceExists(name);
}

void WorldMapEnvironment::ListMapFiles(std::vector<YDString>& out)
{
    // The names are appended to the list, which is not cleared first; ReadMapFile, by contrast,
    // replaces what its output held.
    YDResMan::ResourceManager::NameList names;
    YDResMan::ResourceManager::Instance().ListResources(names, YDString(), YDString(u"MAP"), 0, YDString());
    for (int32_t i = 0; i < names.Size(); ++i)
        out.push_back(names[i]);
}

bool WorldMapEnvironment::ReadMapFile(const YDString& name, std::vector<uint8_t>& out)
{
    YDResMan::ResourceHandle handle = YDResMan::RequestResourceAndWait(name, MapFilePriority);
    // A resource with no bytes counts as a failure too, and the output then keeps its old
    // contents.
    if (handle.IsEmpty() || !handle.GetData() || handle.GetSize() == 0)
        return false;
    // The bytes are copied because the handle is local to this call; the caller's vector must not
    // depend on it.
    const uint8_t* data = handle.GetData();
    out.assign(data, data + handle.GetSize());
    return true;
}

ObjectId WorldMapEnvironment::GetModuleId()
{
    const CCModule* module = MapsModule();
    return module ? module->GetId() : InvalidObjectId;
}

void WorldMapEnvironment::AddObjectTag(const YDString& tag, ObjectId id)
{
    if (CCModule* module = MapsModule())
        module->AddObjectTag(tag, id);
}

void WorldMapEnvironment::RemoveObjectTag(const YDString& tag, ObjectId id)
{
    if (CCModule* module = MapsModule())
        module->RemoveObjectTag(tag, id);
}

void WorldMapEnvironment::QueueModuleEvent(std::unique_ptr<CScriptEvent> event)
{
    CClientExoApp* app = MapsApp();
    const CCModule* module = MapsModule();
    Client::IAIMaster* master = app ? app->GetAIMaster() : nullptr;
    // The event is owned by this call, so returning here destroys it: without a module or a master
    // it is dropped, not kept for later.
    if (!module || !master)
        return;
    // The module's id is passed twice because the module is both the caller and the target.
    master->QueueScriptEventNow(std::move(event), module->GetId(), module->GetId());
}

void WorldMapEnvironment::SignalModuleEvent(std::unique_ptr<CScriptEvent> event)
{
    // Ownership is released only once a module is there to take the event; otherwise the unique
    // pointer still frees it on return.
    if (CCModule* module = MapsModule())
        module->RunEventScripts(event.release());
}

bool WorldMapEnvironment::GetCurrentAreaTag(YDString& out)
{
    const CCModule* module = MapsModule();
    const Client::IModuleArea* area = module ? module->GetCurrentArea() : nullptr;
    // On false the output is left untouched, so the caller must test the result before using the
    // tag.
    if (!area)
        return false;
    out = area->GetTag();
    return true;
}

bool WorldMapEnvironment::StartAreaTransition(const YDString& area, const YDString& waypoint)
{
    CCModule* module = MapsModule();
    if (!module)
        return false;
    // Only the area and the waypoint are filled in; the other members of the entry point, if it
    // has any, keep their defaults.
    CCModule::EntryPoint target;
    target.area = area;
    target.waypointTag = waypoint;
    return module->RequestAreaListSwap(target);
}

MapLocation* WorldMapEnvironment::FindMapLocation(ObjectId id)
{
    CClientExoApp* app = MapsApp();
    return app ? app->GetMapLocationByObjectId(id) : nullptr;
}

MapObject* WorldMapEnvironment::FindMapObject(ObjectId id)
{
    CClientExoApp* app = MapsApp();
    return app ? app->GetMapObjectByObjectId(id) : nullptr;
}

void WorldMapEnvironment::SendScreenMessage(const Messages::Message& message)
{
    CClientExoApp* app = MapsApp();
    if (IGUISystem* gui = app ? app->GetGUISystem() : nullptr)
        gui->OfferMessage(message);
}

bool WorldMapEnvironment::IsWorldMapScreenShown()
{
    CClientExoApp* app = MapsApp();
    const IGUISystem* gui = app ? app->GetGUISystem() : nullptr;
    // Without a GUI the answer is false, the same as for a hidden screen.
    return gui && gui->IsScreenShown(Client::IModuleWorldMap::WorldMapScreen);
}
