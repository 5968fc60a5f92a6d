/*
 * Stands in for the game around a world map, so that map code runs without a module, resources on
 * disk or a GUI. A test fills the environment's plain fields, hands it to a map and then reads
 * back the tags, events, transitions and screens recorded in call order. Rules rows and map files
 * are real binary data built in memory, so the production loaders run on them. Lookups by object
 * id go to the global object registry, which therefore has to exist first.
 */
#pragma once
// What a world map and its map objects see in the tests: a recording environment (rules table 171,
// the locale and the textures there are, the ".map" files in listing order, the module's tag table,
// its script events, area, transitions and the screens), map files built with the project's
// GFF V4.0 writer, and the object registry.

#include "base/objects/CGameObjectArray.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/Message.h"
#include "messages/core/Observer.h"
#include "messages/game/InterfaceMessages.h"
#include "resources/rules/G2DA.h"
#include "script/data/CScriptEvent.h"
#include "story/worldmap/MapObject.h"
#include "story/worldmap/WorldMap.h"
#include "story/worldmap/WorldMapEnvironment.h"
#include "tests/resources/rules/GdaTestFiles.h"
#include "tools/fixtures/MapFileWriter.h"
#include "world/core/ObjectRegistry.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace WorldMapTest
{
inline YDBase::YDString W(const std::string& text)
{
    YDBase::YDString out;
    out.AssignNarrow(text.c_str());
    return out;
}

// Each character is cut to a char, so only plain ASCII text compares reliably.
inline std::string Narrow(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// The object registry the maps and locations take their ids from.
struct Registry
{
    // Declare it before the maps in a test: locals are destroyed in reverse order, so the array
    // then outlives them.
    Registry() { CGameObjectArray::Create(); }
    ~Registry() { CGameObjectArray::Destroy(); }
};

// Counts the notifications of what it watches.
struct CountingObserver final : Messages::Observer
{
    int32_t count = 0;
    void OnNotify(const Messages::Message&) override { ++count; }
};

// Holds copies of an event's values, because the event itself is freed once the environment's call
// returns.
struct RecordedEvent
{
    // True for an event that came through QueueModuleEvent, false for SignalModuleEvent.
    bool queued = false;
    int32_t type = 0;
    ObjectId creator = InvalidObjectId;
    ObjectId target = InvalidObjectId;
    std::vector<std::string> strings;
    std::vector<int32_t> ints;
    ObjectId object = InvalidObjectId;
};

struct RecordingEnvironment final : WorldMapEnvironment
{
    // Map type -> the picture's base name in column "map" of table 171.
    std::map<int32_t, std::string> pictures{{0, "m_world"}, {1, "m_city"}};
    std::string locale = "en-us";
    std::set<std::string> textures{"m_world_en-us.dds", "m_city_en-us.dds", "m_world_fr-fr.dds"};
    // Kept as a list, not a map, so that a test decides the listing order; of two files with one
    // name, ReadMapFile returns the first.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    ObjectId module = 3;
    std::vector<std::pair<std::string, ObjectId>> tags;
    std::vector<RecordedEvent> events;
    std::vector<std::string> screens;
    // Set by the test alone: recorded show and hide messages do not change it.
    bool worldMapShown = false;
    // Empty: no current area.
    std::string area;
    // The areas a transition may go to; while it is empty, every transition is refused.
    std::set<std::string> moduleAreas;
    std::vector<std::string> transitions;

    void AddFile(const std::string& name, const Fixtures::MapFileEntry& map) { files.emplace_back(name, Fixtures::WriteMapFile(map)); }

    const C2DASource* GetRulesTable(int32_t table) override
    {
        // Emptying the pictures makes the table missing, even after it was built.
        if (table != MapObject::PictureTable || pictures.empty())
            return nullptr;
        // Built on the first request and then reused, so pictures added or changed later do not
        // show up in it.
        if (!m_table)
        {
            GdaTest::Table rows;
            rows.columns = {{GdaTest::H(u"ID"), GdaTest::Kind::Int}, {GdaTest::H(u"map"), GdaTest::Kind::String}};
            for (const auto& [type, name] : pictures)
                rows.rows.push_back({GdaTest::I(type), GdaTest::S(std::u16string(name.begin(), name.end()))});
            m_tableBytes = GdaTest::Write(rows);
            m_table = std::make_unique<G2DA>(W("maps"));
            // After a failed load the caller gets null, and the next request builds the table
            // anew.
            if (!m_table->LoadFromBuffer(m_tableBytes.data(), m_tableBytes.size()))
                m_table.reset();
        }
        return m_table.get();
    }
    YDBase::YDString GetLocale() override { return W(locale); }
    bool ResourceExists(const YDBase::YDString& name) override { return textures.count(Narrow(name)) != 0; }
    void ListMapFiles(std::vector<YDBase::YDString>& out) override
    {
        for (const auto& file : files)
            out.push_back(W(file.first));
    }
    bool ReadMapFile(const YDBase::YDString& name, std::vector<uint8_t>& out) override
    {
        for (const auto& file : files)
            if (file.first == Narrow(name))
            {
                out = file.second;
                // An entry with no bytes counts as a failed read, though the output is emptied; an
                // unknown name leaves the output untouched.
                return !out.empty();
            }
        return false;
    }
    ObjectId GetModuleId() override { return module; }
    void AddObjectTag(const YDBase::YDString& tag, ObjectId id) override { tags.emplace_back(Narrow(tag), id); }
    void RemoveObjectTag(const YDBase::YDString& tag, ObjectId id) override
    {
        // Removes one matching pair per call, so a tag added twice for the same id needs two
        // removals. The return follows the erase at once because erasing invalidates the iterator.
        for (auto it = tags.begin(); it != tags.end(); ++it)
            if (it->first == Narrow(tag) && it->second == id)
            {
                tags.erase(it);
                return;
            }
    }
    void QueueModuleEvent(std::unique_ptr<CScriptEvent> event) override { Record(*event, true); }
    void SignalModuleEvent(std::unique_ptr<CScriptEvent> event) override { Record(*event, false); }
    bool GetCurrentAreaTag(YDBase::YDString& out) override
    {
        out = W(area);
        // The output is overwritten even when the answer is false.
        return !area.empty();
    }
    bool StartAreaTransition(const YDBase::YDString& to, const YDBase::YDString& waypoint) override
    {
        // A refused transition leaves no record.
        if (moduleAreas.count(Narrow(to)) == 0)
            return false;
        // Area "camp" with waypoint "wp_start" is recorded as "camp@wp_start".
        transitions.push_back(Narrow(to) + "@" + Narrow(waypoint));
        return true;
    }
    MapLocation* FindMapLocation(ObjectId id) override
    {
        CGameObject* object = ObjectRegistry::Find(id);
        return object ? object->AsMapLocation() : nullptr;
    }
    MapObject* FindMapObject(ObjectId id) override
    {
        CGameObject* object = ObjectRegistry::Find(id);
        return object ? object->AsMapObject() : nullptr;
    }
    void SendScreenMessage(const Messages::Message& message) override
    {
        // Messages of other kinds are dropped without a record.
        if (const auto* show = dynamic_cast<const SetFullScreenGUIMessage*>(&message))
            screens.push_back("show " + Narrow(show->panel));
        else if (const auto* hide = dynamic_cast<const HideGUIScreenMessage*>(&message))
            screens.push_back("hide " + Narrow(hide->screen));
    }
    bool IsWorldMapScreenShown() override { return worldMapShown; }

    // Queued and signalled events come out together, in the order they arrived.
    std::vector<int32_t> EventTypes() const
    {
        std::vector<int32_t> out;
        for (const RecordedEvent& event : events)
            out.push_back(event.type);
        return out;
    }

private:
    void Record(const CScriptEvent& event, bool queued)
    {
        RecordedEvent e;
        e.queued = queued;
        e.type = event.GetEventType();
        e.creator = event.GetCreator();
        e.target = event.GetTarget();
        // Every record gets exactly three strings and three integers, whatever the event set, so
        // tests can index 0 to 2 freely.
        for (uint32_t i = 0; i < 3; ++i)
        {
            e.strings.push_back(Narrow(event.GetString(i)));
            e.ints.push_back(event.GetInt(i));
        }
        e.object = event.GetObjectId(0);
        events.push_back(e);
    }

    // Declared before the table so that it is destroyed after it: the bytes the table was loaded
    // from stay valid for its whole life.
    std::vector<uint8_t> m_tableBytes;
    std::unique_ptr<G2DA> m_table;
};

inline Fixtures::MapLocationEntry Pin(const std::string& tag, int32_t x = 0, int32_t y = 0, const std::string& area = "")
{
    Fixtures::MapLocationEntry entry;
    entry.tag = tag;
    // Tag "camp" without an area gives "camp_area"; for a pin with an empty area, clear the field
    // afterwards.
    entry.areaTag = area.empty() ? tag + "_area" : area;
    entry.x = x;
    entry.y = y;
    return entry;
}

// A trail of `points` points, numbered from `first` along x.
inline Fixtures::MapTrailEntry Trail(const std::string& from, const std::string& to, int32_t points, int32_t first = 0)
{
    Fixtures::MapTrailEntry trail;
    trail.from = from;
    trail.to = to;
    // Three points from 5 give (5, 0), (6, 0) and (7, 0); a count of zero gives a trail without
    // points.
    for (int32_t i = 0; i < points; ++i)
        trail.points.emplace_back(first + i, 0);
    return trail;
}

// A map object read from a map file written with the fixture writer.
inline std::unique_ptr<MapObject> LoadMap(RecordingEnvironment& environment, const Fixtures::MapFileEntry& entry,
                                          const std::string& fileName = "test.map")
{
    // The file name only names the map: the bytes are passed directly, and the environment's file
    // list is neither read nor extended.
    auto map = std::make_unique<MapObject>(W(fileName), &environment);
    const std::vector<uint8_t> bytes = Fixtures::WriteMapFile(entry);
    map->LoadFromMemory(bytes.data(), bytes.size());
    // Comes after loading, since the pins and trails to connect come from the file.
    map->BuildConnections();
    return map;
}
}
