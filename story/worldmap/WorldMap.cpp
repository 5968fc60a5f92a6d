/*
 * Holds the module's world maps and turns pin clicks and screen messages into module events.
 * LoadMaps reads the map files, folds child maps into their topmost parent and then builds the
 * travel graphs; RegisterMaps follows once the maps are to get their ids, because the primary and
 * secondary map are looked up by id. A journey starts as a request event from TravelTo, is
 * animated by StartTravelling, and moves on when the screen's messages arrive; the GUI travel
 * status decides what each message means. Saved states find their map by tag, so the maps have to
 * be loaded before LoadState.
 */
#include "story/worldmap/WorldMap.h"

#include "base/log/Log.h"
#include "messages/core/MessageHandler.h"
#include "messages/game/InterfaceMessages.h"
#include "messages/game/StoryMessages.h"
#include "messages/smartdata/TokenManager.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/CScriptEvent.h"
#include "story/worldmap/MapObject.h"
#include "story/worldmap/WorldMapEnvironment.h"

#include <new>
#include <set>

namespace
{
using YDBase::YDString;

// Root name under which the interface finds this object's attributes. The screen name below has
// the same text but goes into the screen messages, so the two can change separately.
constexpr const char16_t* WorldMapToken = u"WorldMap";
// Compared with the whole file name, extension included; the map read from this file fills the
// fade map slot in AddMap.
constexpr const char16_t* FadeMapFile = u"fade_map.map";
constexpr const char16_t* WorldMapScreenName = u"WorldMap";
constexpr const char16_t* FadeMapScreenName = u"FadeMap";

// Builds an event with its type and the module as target; callers add the parameters. The caller
// owns the result until it moves it into the environment.
std::unique_ptr<CScriptEvent> ModuleEvent(int32_t type, ObjectId module)
{
    auto event = std::make_unique<CScriptEvent>();
    event->SetEventType(type);
    event->SetTarget(module);
    return event;
}
}

QM_DEFINE_RECEIVER_TYPE(WorldMap, SmartData::SmartObject)

void WorldMap::RegisterMessageHandlers()
{
    // All three lines name the same member function; the message type in the template arguments
    // picks the overload.
    Messages::RegisterMemberHandler<WorldMap, WorldMapClosedMessage>(&WorldMap::HandleMessage);
    Messages::RegisterMemberHandler<WorldMap, WorldMapPreTransitionMessage>(&WorldMap::HandleMessage);
    Messages::RegisterMemberHandler<WorldMap, WorldMapSwapMapsMessage>(&WorldMap::HandleMessage);
}

// Without an environment the shared default one is used, so m_environment is never null. The
// object is entered as a token root last, when its attributes are already declared.
WorldMap::WorldMap(WorldMapEnvironment* environment)
    : m_environment(environment ? environment : &WorldMapEnvironment::Default())
{
    InitClass();
    m_primaryMap.SetValue(nullptr);
    m_secondaryMap.SetValue(nullptr);
    m_fadeMap.SetValue(nullptr);
    DeclareAttributes();
    SmartData::TokenManager::GetInstance().RegisterRoot(WorldMapToken, this);
}

// Makes a shallow copy: it points at the same MapObjects but does not own them, so it must not be
// used after the original has deleted or merged its maps. It is not entered as a token root
// either.
WorldMap::WorldMap(const WorldMap& other)
    : SmartData::SmartObject(other), m_environment(other.m_environment), m_ownsMaps(false), m_maps(other.m_maps),
      m_primaryMap(other.m_primaryMap), m_secondaryMap(other.m_secondaryMap), m_fadeMap(other.m_fadeMap),
      m_guiStatus(other.m_guiStatus), m_guiTravelStatus(other.m_guiTravelStatus),
      m_lastClickedPin(other.m_lastClickedPin), m_encounterArea(other.m_encounterArea),
      m_encounterWaypoint(other.m_encounterWaypoint), m_preTransition(other.m_preTransition)
{
    // The attribute names have to be tied to the copy's own members, not to those of the original.
    DeclareAttributes();
}

// The caller owns the result, which is null when there is no memory for the object.
WorldMap* WorldMap::Clone() const
{
    return new (std::nothrow) WorldMap(*this);
}

void WorldMap::DeclareAttributes()
{
    DeclareAttribute(u"PrimaryMap", m_primaryMap);
    DeclareAttribute(u"SecondaryMap", m_secondaryMap);
    DeclareAttribute(u"FadeMap", m_fadeMap);
    DeclareAttribute(u"GUIStatus", m_guiStatus);
    DeclareAttribute(u"GUITravelStatus", m_guiTravelStatus);
    DeclareAttribute(u"LastClickedPinIndex", m_lastClickedPin);
}

WorldMap::~WorldMap()
{
    // A copy leaves here: the maps belong to the original, and deleting them twice would corrupt
    // the heap.
    if (!m_ownsMaps)
        return;
    // The attributes are emptied before the maps go, so that none of them points at a deleted map.
    m_primaryMap.MutableValue() = nullptr;
    m_secondaryMap.MutableValue() = nullptr;
    m_fadeMap.MutableValue() = nullptr;
    for (MapObject* map : m_maps)
        delete map;
    m_maps.clear();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // A negative id means this object is not among the roots, and there is nothing to remove.
    if (const int64_t id = tokens.FindRootId(this); id >= 0)
        tokens.RemoveRoot(static_cast<uint32_t>(id));
}

// --- the maps -----------------------------------------------------------------------------------

MapObject& WorldMap::AddMap(std::unique_ptr<MapObject> map)
{
    // Ownership passes from the unique_ptr to the raw pointer list; from here the destructor or
    // MergeMaps deletes the map.
    MapObject* added = map.release();
    m_maps.push_back(added);
    if (added->GetFileName() == FadeMapFile)
        m_fadeMap.SetValue(added);
    return *added;
}

// Runs only while the list is empty, so a second call neither reads the files again nor doubles
// the maps. A file that cannot be read is logged and left out, and the others still load.
void WorldMap::LoadMaps()
{
    if (!m_maps.empty())
        return;
    std::vector<YDString> names;
    m_environment->ListMapFiles(names);
    std::vector<uint8_t> bytes;
    for (const YDString& name : names)
    {
        // The buffer is shared by all files, so it is emptied before each read.
        bytes.clear();
        if (!m_environment->ReadMapFile(name, bytes))
        {
            QM_LOG(Warning, u"World map: the map file \"%ls\" did not load; skipped", name.c_str());
            continue;
        }
        auto map = std::make_unique<MapObject>(name, m_environment);
        map->LoadFromMemory(bytes.data(), bytes.size());
        AddMap(std::move(map));
    }
    // Merging comes before the connections: a child's trail may end at a pin that its parent or a
    // sibling brought, and both pins are in one list only after the merge.
    MergeMaps();
    for (MapObject* map : m_maps)
        map->BuildConnections();
}

// Follows the parent names up to the topmost map. A map with no parent, with a parent that is not
// loaded, or naming itself is its own root. Null means the walk met a map twice: if A names B, B
// names C and C names B, the walk from A sees A, B, C and then B again, so A has no root either.
MapObject* WorldMap::FindRoot(MapObject* map) const
{
    std::set<const MapObject*> seen{map};
    MapObject* current = map;
    // Each step reaches a map not seen yet, so the walk ends within the list.
    for (size_t steps = 0; steps <= m_maps.size(); ++steps)
    {
        if (current->GetParentName().IsEmpty())
            return current;
        MapObject* parent = FindMapByResourceName(current->GetParentName());
        if (!parent || parent == current)
            return current;
        if (!seen.insert(parent).second)
            return nullptr;
        current = parent;
    }
    return nullptr;
}

// Reduces the list to root maps. If A is a child of B and B of C, both A and B merge straight into
// C, and only C is kept. A root's own walk ends at itself, so a map that receives pins is never
// one that is deleted below.
void WorldMap::MergeMaps()
{
    // Every root is found before anything merges, so the outcome does not hang on the listing
    // order.
    std::vector<MapObject*> roots;
    // Entry i of this list belongs to entry i of m_maps; m_maps must keep its order until the last
    // loop is done.
    roots.reserve(m_maps.size());
    for (MapObject* map : m_maps)
    {
        MapObject* root = FindRoot(map);
        if (!root)
        {
            QM_LOG(Error, u"World map: the parents of \"%ls\" lead round in a circle; the map stays on its own",
                   map->GetFileName().c_str());
            root = map;
        }
        roots.push_back(root);
    }
    std::vector<MapObject*> kept;
    for (size_t i = 0; i < m_maps.size(); ++i)
    {
        MapObject* map = m_maps[i];
        if (roots[i] == map)
        {
            kept.push_back(map);
            continue;
        }
        roots[i]->MergeFrom(*map);
        // The fade map's pins now belong to its main map, which is shown in its place.
        if (m_fadeMap.Value() == map)
            m_fadeMap.SetValue(roots[i]);
        if (m_primaryMap.Value() == map)
            m_primaryMap.SetValue(roots[i]);
        if (m_secondaryMap.Value() == map)
            m_secondaryMap.SetValue(roots[i]);
    }
    // Deleting waits until every merge is done and the three map attributes have moved to the
    // roots, so nothing here still refers to a merged map.
    for (size_t i = 0; i < m_maps.size(); ++i)
        if (roots[i] != m_maps[i])
            delete m_maps[i];
    m_maps = std::move(kept);
}

// The sign is tested before the cast, since -1 as size_t would be a huge number; an index outside
// the list gives null.
MapObject* WorldMap::GetMap(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_maps.size() ? m_maps[static_cast<size_t>(index)] : nullptr;
}

// The first map in list order wins when several share the tag.
MapObject* WorldMap::FindMapByTag(const YDString& tag) const
{
    for (MapObject* map : m_maps)
        if (map->GetTag() == tag)
            return map;
    return nullptr;
}

// Compares the full file name with its extension, the form in which GetParentName gives the
// parent.
MapObject* WorldMap::FindMapByResourceName(const YDString& fileName) const
{
    for (MapObject* map : m_maps)
        if (map->GetFileName() == fileName)
            return map;
    return nullptr;
}

// All maps get registered before the first lookup, because SetPrimaryMap and SetSecondaryMap find
// their map by id. Setting the same maps again also marks the player's location on them.
void WorldMap::RegisterMaps()
{
    for (MapObject* map : m_maps)
        map->RegisterIds();
    if (MapObject* primary = GetPrimaryMap())
        SetPrimaryMap(primary->GetId());
    if (MapObject* secondary = GetSecondaryMap())
        SetSecondaryMap(secondary->GetId());
}

void WorldMap::SetPrimaryMap(ObjectId map)
{
    m_primaryMap.SetValue(m_environment->FindMapObject(map));
    RefreshPlayerLocations();
}

void WorldMap::SetSecondaryMap(ObjectId map)
{
    // The invalid id is the way to clear the secondary map; it skips the lookup.
    m_secondaryMap.SetValue(map == InvalidObjectId ? nullptr : m_environment->FindMapObject(map));
    RefreshPlayerLocations();
}

// Does nothing unless both maps are set. Both pointers are read first, because the first setter
// overwrites the primary map.
void WorldMap::SwapMaps()
{
    MapObject* primary = GetPrimaryMap();
    MapObject* secondary = GetSecondaryMap();
    if (!primary || !secondary)
        return;
    SetPrimaryMap(secondary->GetId());
    SetSecondaryMap(primary->GetId());
}

void WorldMap::RefreshPlayerLocations()
{
    YDString area;
    // With no current area the maps keep the player location they had.
    if (!m_environment->GetCurrentAreaTag(area))
        return;
    if (MapObject* primary = GetPrimaryMap())
    {
        primary->SetPlayerLocationByAreaTag(area);
        // The attribute still holds the same pointer, although the map behind it has changed, so
        // observers have to be told explicitly.
        m_primaryMap.NotifyChanged();
    }
    if (MapObject* secondary = GetSecondaryMap())
    {
        secondary->SetPlayerLocationByAreaTag(area);
        m_secondaryMap.NotifyChanged();
    }
}

// --- the screens --------------------------------------------------------------------------------

void WorldMap::OpenPrimaryWorldMap()
{
    m_environment->SendScreenMessage(SetFullScreenGUIMessage(YDString(WorldMapScreenName)));
}

void WorldMap::ClosePrimaryWorldMap()
{
    m_environment->SendScreenMessage(HideGUIScreenMessage(YDString(WorldMapScreenName)));
}

void WorldMap::OpenFadeMap()
{
    m_environment->SendScreenMessage(SetFullScreenGUIMessage(YDString(FadeMapScreenName)));
}

// --- travel -------------------------------------------------------------------------------------

void WorldMap::SetGUITravelStatus(uint32_t status)
{
    if (m_guiTravelStatus.Value() == status)
        m_guiTravelStatus.NotifyChanged();
    else
        m_guiTravelStatus.SetValue(status);
}

// Only asks for the journey by queueing an event for the module; paths and travel status stay as
// they are until StartTravelling. Without a primary map or a valid pin no event is sent.
void WorldMap::TravelTo(const YDString& areaTag, uint32_t index)
{
    MapObject* primary = GetPrimaryMap();
    if (!primary)
        return;
    // The index comes from the interface: outside the list it names no pin (nor does one that
    // reads as negative).
    const MapLocation* destination =
        index < static_cast<uint32_t>(primary->GetLocationCount()) ? primary->GetLocation(static_cast<int32_t>(index)) : nullptr;
    if (!destination)
        return;
    // Travelling from an area that no pin stands for starts nowhere: empty names, zero values.
    const MapLocation empty(MapLocation::Unregistered{}, InvalidObjectId);
    const MapLocation* start = primary->FindLocationByAreaTag(areaTag);
    if (!start)
        start = &empty;

    const ObjectId module = m_environment->GetModuleId();
    // The slot numbers are what the receiver of the event reads: strings 0 to 2 are start area,
    // destination area and waypoint, integers 0 and 1 the two locations' values, object 0 the
    // start.
    std::unique_ptr<CScriptEvent> event = ModuleEvent(TravelRequestEvent, module);
    event->SetString(0, start->GetAreaTag());
    event->SetString(1, destination->GetAreaTag());
    event->SetString(2, destination->GetWaypointOverride());
    event->SetInt(0, start->GetTravelEventValue());
    event->SetInt(1, destination->GetTravelEventValue());
    // After a merge the owner is the root map, so its type is the one sent. When no owner is
    // found, this slot is not written.
    if (const MapObject* owner = m_environment->FindMapObject(destination->GetOwnerMap()))
        event->SetInt(2, owner->GetType());
    event->SetObjectId(0, start->GetId());
    m_environment->QueueModuleEvent(std::move(event));
}

// The destination is the last clicked pin, not an argument, so that index must be current before
// the call. The encounter names are kept for the pre-transition message, which arrives later.
void WorldMap::StartTravelling(const YDString& encounterArea, const YDString& encounterWaypoint, MapLocation* start)
{
    m_encounterArea = encounterArea;
    m_encounterWaypoint = encounterWaypoint;
    MapObject* primary = GetPrimaryMap();
    if (!primary)
        return;
    // Both names are needed: an area without a waypoint counts as a journey without an encounter.
    const bool encounter = !encounterArea.IsEmpty() && !encounterWaypoint.IsEmpty();
    // The paths are computed before the status changes, so whoever reacts to the status finds the
    // new route.
    primary->ComputeTravelPath(GetLastClickedPinIndex(), encounter, start);
    m_primaryMap.NotifyChanged();
    SetGUITravelStatus(encounter ? TravellingToEncounter : TravellingToDestination);
    if (!m_environment->IsWorldMapScreenShown())
        OpenPrimaryWorldMap();
}

// Starts the second part of the journey. With this status the next pre-transition message reports
// the arrival instead of starting the encounter again.
void WorldMap::CompleteRandomEncounter()
{
    SetGUITravelStatus(TravellingToDestination);
    OpenPrimaryWorldMap();
}

void WorldMap::SignalAreaLoadedAfterTravel()
{
    m_environment->SignalModuleEvent(ModuleEvent(AreaLoadedAfterTravelEvent, m_environment->GetModuleId()));
}

// The status tells which part of the journey has just ended: the first leads into the encounter
// area, the last tells the module of the arrival. In any other status only the flag is set.
bool WorldMap::HandleMessage(const WorldMapPreTransitionMessage&)
{
    m_preTransition = true;
    switch (GetGUITravelStatus())
    {
    case TravellingToEncounter:
        // An encounter in an area the module does not know is passed by: the travel goes on.
        if (!m_environment->StartAreaTransition(m_encounterArea, m_encounterWaypoint))
            CompleteRandomEncounter();
        break;
    case TravellingToDestination:
        m_environment->QueueModuleEvent(ModuleEvent(TravelArrivedEvent, m_environment->GetModuleId()));
        break;
    default:
        break;
    }
    return true;
}

// Closing the screen ends the travel status in every case, also on the way into an encounter;
// CompleteRandomEncounter sets it again for the rest of the journey.
bool WorldMap::HandleMessage(const WorldMapClosedMessage& message)
{
    m_preTransition = false;
    SetGUITravelStatus(NotTravelling);
    const ObjectId module = m_environment->GetModuleId();
    std::unique_ptr<CScriptEvent> event = ModuleEvent(MapClosedEvent, module);
    event->SetCreator(module);
    event->SetInt(0, static_cast<int32_t>(message.result));
    m_environment->QueueModuleEvent(std::move(event));
    return true;
}

bool WorldMap::HandleMessage(const WorldMapSwapMapsMessage&)
{
    SwapMaps();
    return true;
}

// --- save ---------------------------------------------------------------------------------------

int32_t WorldMap::DeclareSaveStructs(GFF4Document& document)
{
    const int32_t map = MapObject::DeclareSaveStruct(document);
    if (map < 0)
        return -1;
    GFF4StructDefinition definition(StructType);
    definition.AddField(PrimaryTagField, GFF4::String);
    definition.AddField(SecondaryTagField, GFF4::String);
    definition.AddField(MapsField, GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(map));
    definition.AddField(GUIStatusField, GFF4::UInt32);
    definition.AddField(LastClickedPinField, GFF4::UInt32);
    return document.AddStructDefinition(definition);
}

// A slot without a map is written as an empty tag. The fade map and the travel status are not
// stored.
void WorldMap::SaveState(GFF4Struct& wrld)
{
    wrld.SetStringField(PrimaryTagField, GetPrimaryMap() ? GetPrimaryMap()->GetTag() : YDString());
    wrld.SetStringField(SecondaryTagField, GetSecondaryMap() ? GetSecondaryMap()->GetTag() : YDString());
    GFF4List list = wrld.GetList(MapsField);
    // If the list cannot be sized, no map states are written, but the other fields still are.
    if (!list.IsEmpty() && list.Resize(static_cast<uint32_t>(m_maps.size())))
        for (size_t i = 0; i < m_maps.size(); ++i)
            if (GFF4Struct element = list.GetStructElement(static_cast<uint32_t>(i)); !element.IsEmpty())
                m_maps[i]->SaveState(element);
    wrld.SetUInt32Field(GUIStatusField, GetGUIStatus());
    wrld.SetUInt32Field(LastClickedPinField, GetLastClickedPinIndex());
}

// Restores state into maps that are already loaded and creates none; a stored map whose tag no
// loaded map has is dropped. The map slots are set directly by tag, without ids and without
// refreshing the player's location, which RegisterMaps does.
void WorldMap::LoadState(const GFF4Struct& wrld)
{
    const GFF4List list = wrld.HasField(MapsField) ? wrld.GetList(MapsField) : GFF4List();
    const uint32_t count = list.IsEmpty() ? 0 : list.GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (element.IsEmpty() || element.GetStructType() != MapObject::StructType)
        {
            QM_LOG(Error, u"World map: stored map %u is no map struct; skipped", i);
            continue;
        }
        if (MapObject* map = FindMapByTag(element.ReadStringField(MapObject::TagField, YDString())))
            map->LoadState(element);
    }
    // An empty tag was written for no map: it finds none, even a map without a tag.
    const YDString primary = wrld.ReadStringField(PrimaryTagField, YDString());
    const YDString secondary = wrld.ReadStringField(SecondaryTagField, YDString());
    m_primaryMap.SetValue(primary.IsEmpty() ? nullptr : FindMapByTag(primary));
    m_secondaryMap.SetValue(secondary.IsEmpty() ? nullptr : FindMapByTag(secondary));
    // A save without these fields gives 0 for both.
    m_guiStatus.SetValue(wrld.GetUInt32Field(GUIStatusField, 0));
    m_lastClickedPin.SetValue(wrld.GetUInt32Field(LastClickedPinField, 0));
}

// --- the module's factory -----------------------------------------------------------------------

void RegisterWorldMapFactory()
{
    Client::ModuleWorldMapFactory factory;
    factory.create = []() -> std::unique_ptr<Client::IModuleWorldMap> { return std::make_unique<WorldMap>(); };
    factory.declareSaveStructs = &WorldMap::DeclareSaveStructs;
    Client::SetModuleWorldMapFactory(factory);
}
