#pragma once
// WorldMap: the model behind the world-map screens, one per module (the module makes it through
// the factory that RegisterWorldMapFactory installs). It owns every map object of the module, names
// the map the screen shows (the primary map), a second map that can be swapped in and the fade
// map ("fade_map.map"), and drives travel: it asks the module's scripts whether the party may
// travel (event 91), computes the path the screen animates, breaks the travel for a random
// encounter, and tells the scripts when the party arrives (92), when the area of a travel has
// loaded (103) and when the map closes (75). The interface reads it as the token root "WorldMap"
// and writes the chosen pin into "LastClickedPinIndex".
//
// Saved as "WRLD" in the module's struct: the shown maps by tag, every map ("MAPO"), the GUI status
// and the chosen pin. Travel state is not saved.
//
// Update thread only.

#include "base/binary/LittleEndian.h"
#include "base/objects/ObjectId.h"
#include "base/text/YDString.h"
#include "client/module/ModuleWorldMap.h"
#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class GFF4Document;
class GFF4Struct;
class MapLocation;
class MapObject;
class WorldMapClosedMessage;
class WorldMapEnvironment;
class WorldMapPreTransitionMessage;
class WorldMapSwapMapsMessage;

class WorldMap final : public SmartData::SmartObject, public Client::IModuleWorldMap
{
    QM_DECLARE_RECEIVER_TYPE(WorldMap)

public:
    static constexpr uint32_t StructType = YDBase::FourCC("WRLD");
    static constexpr uint32_t PrimaryTagField = 16781;
    static constexpr uint32_t SecondaryTagField = 16782;
    static constexpr uint32_t MapsField = 16783;
    static constexpr uint32_t GUIStatusField = 16790;
    static constexpr uint32_t LastClickedPinField = 16791;

    // The module's script events.
    static constexpr int32_t MapClosedEvent = 75;
    static constexpr int32_t TravelRequestEvent = 91;
    static constexpr int32_t TravelArrivedEvent = 92;
    static constexpr int32_t AreaLoadedAfterTravelEvent = 103;

    // GUITravelStatus.
    static constexpr uint32_t NotTravelling = 0;
    static constexpr uint32_t TravellingToEncounter = 1;
    static constexpr uint32_t TravellingToDestination = 2;

    // Null: the running game's answers.
    explicit WorldMap(WorldMapEnvironment* environment = nullptr);
    // A copy shares the maps of the original and owns none of them.
    WorldMap(const WorldMap& other);
    ~WorldMap() override;
    WorldMap* Clone() const override;

    // --- Client::IModuleWorldMap ---
    WorldMap* AsWorldMap() override { return this; }
    // Only while the world map holds no map yet: every ".map" resource, merged, then connected.
    void LoadMaps() override;
    void RegisterMaps() override;
    void SaveState(GFF4Struct& wrld) override;
    // Maps and locations go by tag; the shown maps are set without refreshing the player
    // locations.
    void LoadState(const GFF4Struct& wrld) override;
    void TravelTo(const YDBase::YDString& areaTag, uint32_t index) override;
    void RefreshPlayerLocations() override;
    uint32_t GetGUITravelStatus() const override { return m_guiTravelStatus.Value(); }
    uint32_t GetGUIStatus() const override { return m_guiStatus.Value(); }
    bool IsInPreTransition() const override { return m_preTransition; }
    void SignalAreaLoadedAfterTravel() override;

    // --- the maps ---
    // A map read from the file of that name (extension included); the fade map by its name.
    MapObject& AddMap(std::unique_ptr<MapObject> map);
    // Each child map goes into the main map at the top of its chain of parents; a map naming
    // itself, or no map, stays a map of its own, and so do the maps of a chain that loops.
    void MergeMaps();
    int32_t GetMapCount() const { return static_cast<int32_t>(m_maps.size()); }
    MapObject* GetMap(int32_t index) const;
    MapObject* FindMapByTag(const YDBase::YDString& tag) const;
    MapObject* FindMapByResourceName(const YDBase::YDString& fileName) const;
    MapObject* GetPrimaryMap() const { return m_primaryMap.Value(); }
    MapObject* GetSecondaryMap() const { return m_secondaryMap.Value(); }
    MapObject* GetFadeMap() const { return m_fadeMap.Value(); }
    // The map object of the id (null when it names none), then the player locations.
    void SetPrimaryMap(ObjectId map);
    // -1 clears the secondary map.
    void SetSecondaryMap(ObjectId map);
    void SwapMaps();

    // --- the screens ---
    void OpenPrimaryWorldMap();
    void ClosePrimaryWorldMap();
    void OpenFadeMap();

    // --- travel ---
    void SetGUIStatus(uint32_t status) { m_guiStatus.SetValue(status); }
    // Always tells the observers, even of the same status.
    void SetGUITravelStatus(uint32_t status);
    uint32_t GetLastClickedPinIndex() const { return m_lastClickedPin.Value(); }
    void SetLastClickedPinIndex(uint32_t index) { m_lastClickedPin.SetValue(index); }
    // The scripts' answer to a travel request: an encounter is pending when both tags are set.
    void StartTravelling(const YDBase::YDString& encounterArea, const YDBase::YDString& encounterWaypoint,
                         MapLocation* start);
    void CompleteRandomEncounter();
    const YDBase::YDString& GetEncounterArea() const { return m_encounterArea; }
    const YDBase::YDString& GetEncounterWaypoint() const { return m_encounterWaypoint; }

    // --- save ---
    // Declares "WRLD" with "MAPO", "MAPL" and "MAPR"; the index of "WRLD", -1 when refused.
    static int32_t DeclareSaveStructs(GFF4Document& document);

    bool HandleMessage(const WorldMapClosedMessage& message);
    bool HandleMessage(const WorldMapPreTransitionMessage& message);
    bool HandleMessage(const WorldMapSwapMapsMessage& message);

private:
    void DeclareAttributes();
    // The main map whose child `map` is, through its chain of parents; the map itself when it has
    // no parent among the maps; null when the chain loops.
    MapObject* FindRoot(MapObject* map) const;

    WorldMapEnvironment* m_environment;
    // A clone shares the original's maps and must not free them.
    bool m_ownsMaps = true;

    std::vector<MapObject*> m_maps;
    SmartData::ObjectPointerAttribute<MapObject> m_primaryMap;
    SmartData::ObjectPointerAttribute<MapObject> m_secondaryMap;
    SmartData::ObjectPointerAttribute<MapObject> m_fadeMap;
    SmartData::UIntAttribute m_guiStatus{0};
    SmartData::UIntAttribute m_guiTravelStatus{0};
    SmartData::UIntAttribute m_lastClickedPin{0};
    YDBase::YDString m_encounterArea;
    YDBase::YDString m_encounterWaypoint;
    bool m_preTransition = false;
};

// The module's factory slot: world maps of the running game.
void RegisterWorldMapFactory();
