#pragma once
// What the world map and its map objects reach outside themselves: the rules table and option that
// name a map's picture, the ".map" resources, the module (its tag table, its script events, its
// current area and its area transitions), the object registry's typed lookups and the world-map
// screen. The defaults answer from the running game; tests hand in their own.
//
// Update thread only.

#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"

#include <cstdint>
#include <memory>
#include <vector>

class C2DASource;
class CScriptEvent;
class MapLocation;
class MapObject;

namespace Messages
{
class Message;
}

class WorldMapEnvironment
{
public:
    virtual ~WorldMapEnvironment() = default;

    // The running game's answers, shared by every model made without an environment.
    static WorldMapEnvironment& Default();

    // --- the map picture ---
    // A rules table by id, null when it does not exist.
    virtual const C2DASource* GetRulesTable(int32_t table);
    // The option "Locale".
    virtual YDBase::YDString GetLocale();
    virtual bool ResourceExists(const YDBase::YDString& name);

    // --- the map files ---
    // The names (extension included) of every ".map" resource of the enabled sources, in order.
    virtual void ListMapFiles(std::vector<YDBase::YDString>& out);
    // The file's bytes; false when the resource cannot be had.
    virtual bool ReadMapFile(const YDBase::YDString& name, std::vector<uint8_t>& out);

    // --- the module ---
    virtual ObjectId GetModuleId();
    virtual void AddObjectTag(const YDBase::YDString& tag, ObjectId id);
    virtual void RemoveObjectTag(const YDBase::YDString& tag, ObjectId id);
    // Through the AI master's queue (event 10, the module calling itself).
    virtual void QueueModuleEvent(std::unique_ptr<CScriptEvent> event);
    // The module runs its event scripts with the event now.
    virtual void SignalModuleEvent(std::unique_ptr<CScriptEvent> event);
    // The tag of the area the player stands in; false without a current area.
    virtual bool GetCurrentAreaTag(YDBase::YDString& out);
    // Starts the loading of the area at the waypoint; false without a module or when the area is
    // not one of the module's.
    virtual bool StartAreaTransition(const YDBase::YDString& area, const YDBase::YDString& waypoint);

    // --- objects ---
    virtual MapLocation* FindMapLocation(ObjectId id);
    virtual MapObject* FindMapObject(ObjectId id);

    // --- the screens ---
    // The full-screen show and hide messages go to the game-mode controller's side of the GUI.
    virtual void SendScreenMessage(const Messages::Message& message);
    // Whether the world-map screen (16) is shown now.
    virtual bool IsWorldMapScreenShown();
};
