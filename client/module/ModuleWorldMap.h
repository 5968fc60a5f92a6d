#pragma once
// The module's world map as the module and the game modes see it. The module owns one, made with
// it, but the world map belongs to the story side above the game layer: the story side registers
// a factory here. The module loads its maps once its data are loaded, restores it from a save
// (field 16780 of "MODU", a "WRLD" struct) and then registers the maps' ids; the loading and GUI
// modes follow travel through it. Without a factory the module has no world map.
//
// Update thread only.

#include "base/text/YDString.h"

#include <cstdint>
#include <memory>

class GFF4Document;
class GFF4Struct;
class WorldMap;

namespace Client
{
class IModuleWorldMap
{
public:
    // The module struct's field that holds the world map's struct.
    static constexpr uint32_t SaveField = 16780;
    // The GUI system's number of the world-map screen.
    static constexpr int32_t WorldMapScreen = 16;

    virtual ~IModuleWorldMap() = default;
    virtual WorldMap* AsWorldMap() = 0;

    // Reads every ".map" resource once, merging child maps into their main maps.
    virtual void LoadMaps() = 0;
    // After the module's state is restored: the maps' ids and tags, and the shown maps' player
    // locations.
    virtual void RegisterMaps() = 0;
    virtual void SaveState(GFF4Struct& wrld) = 0;
    virtual void LoadState(const GFF4Struct& wrld) = 0;

    // --- travel, as the game modes follow it ---
    // The GUI mode: the player chose the pin at `index` of the shown map, standing in the area.
    virtual void TravelTo(const YDBase::YDString& areaTag, uint32_t index) = 0;
    // The loading mode: an area transition starts (the pins of the party's area).
    virtual void RefreshPlayerLocations() = 0;
    // 0 no travel, 1 towards a random encounter, 2 towards the destination.
    virtual uint32_t GetGUITravelStatus() const = 0;
    // While scripts leave it 0 the world-map screen does not open.
    virtual uint32_t GetGUIStatus() const = 0;
    // From the end of a travel animation until the map is closed.
    virtual bool IsInPreTransition() const = 0;
    // The loading mode: the area that a travel led to has loaded.
    virtual void SignalAreaLoadedAfterTravel() = 0;
};

struct ModuleWorldMapFactory
{
    std::unique_ptr<IModuleWorldMap> (*create)() = nullptr;
    // Declares the world map's save structs; the index of "WRLD", -1 when refused.
    int32_t (*declareSaveStructs)(GFF4Document& document) = nullptr;
};

void SetModuleWorldMapFactory(const ModuleWorldMapFactory& factory);
const ModuleWorldMapFactory& GetModuleWorldMapFactory();
}
