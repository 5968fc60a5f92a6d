// What an area reads from its area file and its saved struct: the top-level properties, the event
// settings, and the seven instance lists. A saved list replaces the file's list entirely; objects
// that must wait for their models (placeables, creatures) go to pending lists that the loading
// steps empty, placeables first.
#include "world/areas/CCArea.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/CClientOptions.h"
#include "client/IGameModeController.h"
#include "client/module/CCModule.h"
#include "resources/gff4/GFF4Struct.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCPlaceable.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"
#include "world/items/CCWayPoint.h"
#include "world/items/Store.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IAnimatedModel.h"
#include "world/objects/WorldObjectServices.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Struct types the area file's instance lists require of their elements.
constexpr int32_t kAreaWaypointStruct = 5;
constexpr int32_t kAreaPlaceableStruct = 9;
constexpr int32_t kAreaTriggerStruct = 1;
constexpr int32_t kAreaCreatureStruct = 4;
constexpr int32_t kAreaSoundStruct = 6;
constexpr int32_t kAreaStoreStruct = 11;
constexpr int32_t kAreaEffectStruct = 13;
// A saved placeable keeps the rooms of the file's placeable at the same spot.
constexpr float kAreaSameSpot = 1e-6f;

// The elements of a saved list, whether it holds structs or references to them.
std::vector<GFF4Struct> AreaSavedElements(const GFF4Struct& saved, uint32_t label)
{
    std::vector<GFF4Struct> elements;
    const GFF4List references = saved.GetGenericList(label);
    // One non-empty reference list settles the choice: the plain list is then not read, even if
    // the references all resolve to empty structs.
    if (!references.IsEmpty())
    {
        for (uint32_t i = 0; i < references.GetCount(); ++i)
        {
            const GFF4Struct element = references.GetElement(i).GetStruct();
            if (!element.IsEmpty())
                elements.push_back(element);
        }
        return elements;
    }
    const GFF4List list = saved.GetList(label);
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        const GFF4Struct element = list.GetStructElement(i);
        if (!element.IsEmpty())
            elements.push_back(element);
    }
    return elements;
}

// The file's list elements of the struct type; elements of another type are skipped silently.
std::vector<CResStruct> AreaFileElements(const CResGFF& file, CResStruct top, const char* label, int32_t structType)
{
    std::vector<CResStruct> elements;
    CResList list;
    // A missing list and a list without a matching element look the same to the loaders: an empty
    // vector, so their loops simply do nothing.
    if (!file.GetList(&list, top, label))
        return elements;
    const uint32_t count = file.GetListCount(list);
    for (uint32_t i = 0; i < count; ++i)
    {
        CResStruct element;
        if (file.GetListElement(&element, list, i) && file.GetStructType(element) == structType)
            elements.push_back(element);
    }
    return elements;
}

// With a saved struct that declares the list, the saved list is read instead of the file's.
bool AreaUsesSavedList(const GFF4Struct* saved, uint32_t label)
{
    // The test is for the field, not for its length. A saved list that is declared but empty still
    // wins, so an area saved with no stores left does not get the file's stores back.
    return saved && !saved->IsEmpty() && saved->HasField(label);
}

// Uses the position the object already holds, so its instance data must be loaded before this
// call.
void AreaPlace(CCObject& object, CCArea& area)
{
    object.AddToArea(&area, object.GetPositionValue(), false);
}

// A model that has nothing left to load lets its owner be placed.
template <typename T> bool AreaModelSettled(const T& object)
{
    const IAnimatedModel* model = object.GetAnimatedModel();
    // An object without a model counts as settled; otherwise it would wait in its pending list
    // with nothing to end the wait.
    return !model || model->IsLoaded() || object.IsModelLoaded();
}

bool AreaIsPartyPoolMember(ObjectId id)
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    // Without an app or a party the answer is false, and the creature then takes the ordinary
    // pending route in LoadCreatures.
    return party && party->IsInPool(id);
}

// Gives null for an invalid id, an unregistered one, or an object of another class. The pending
// lists hold bare ids, so this check is what lets an object vanish before its turn comes.
template <typename T> T* AreaFind(ObjectId id)
{
    CGameObject* object = nullptr;
    if (id == InvalidObjectId || ObjectRegistry::Lookup(id, object) != 0 || !object)
        return nullptr;
    return dynamic_cast<T*>(object);
}
}

int32_t CCArea::CurrentImportanceLevel()
{
    const CClientOptions* options = GetLiveClientOptions();
    // Detail 2 and above gives level 1; detail 0 or 1, or no options at all, gives level 0.
    return options && options->GetInt(u"GraphicsDetailLevel") >= 2 ? 1 : 0;
}

// Every field is optional and the result is always 1. The shared found flag is overwritten by each
// read, so it must be tested directly after the read it belongs to, as is done for the script.
int32_t CCArea::ReadProperties(CResStruct top)
{
    bool found = false;
    m_identity.id = ReadFieldINT(top, "ID", found, 0);
    m_identity.creatorId = ReadFieldINT(top, "Creator_ID", found, 0);
    m_identity.version = ReadFieldDWORD(top, "Version", found, 0);
    m_comments = ReadFieldString(top, "Comments", found);
    // Cleared first, like m_stages below, so reading the properties a second time does not double
    // the entries.
    m_expansions.clear();
    CResList list;
    if (GetList(&list, top, "Expansion_List"))
    {
        const uint32_t count = GetListCount(list);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (GetListElement(&element, list, i))
                m_expansions.push_back(ReadFieldINT(element, "Expansion_ID", found, 0));
        }
    }
    const ResRef script = ReadFieldResRef(top, "ScriptResRefID", found);
    if (found)
        m_eventScript = script.ToString();
    m_displayName = ReadFieldLocString(top, "Name", found).GetText();
    const YDBase::YDString tag = ReadFieldString(top, "Tag", found).ToIdentifier();
    // Only a non-empty tag replaces the current one. PlacePlayerAtEntry later compares the entry's
    // area with m_tag, so this has to be set before LoadObjects runs.
    if (!tag.IsEmpty())
        m_tag = tag;
    m_flags = ReadFieldDWORD(top, "Flags", found, 0);
    // The current value is the default here, so a file without the field leaves the rest setting
    // unchanged, whereas a missing Flags field resets the flags to 0.
    m_noRest = ReadFieldBYTE(top, "NoRest", found, m_noRest ? 1 : 0) != 0;
    m_loadScreen = ReadFieldWORD(top, "LoadScreenID", found, 0);
    m_stages.clear();
    if (GetList(&list, top, "StageList"))
    {
        const uint32_t count = GetListCount(list);
        for (uint32_t i = 0; i < count; ++i)
        {
            CResStruct element;
            if (!GetListElement(&element, list, i))
                continue;
            Stage stage;
            stage.position = {ReadFieldFLOAT(element, "XPosition", found, 0.0f),
                              ReadFieldFLOAT(element, "YPosition", found, 0.0f),
                              ReadFieldFLOAT(element, "ZPosition", found, 0.0f)};
            Math::Quaternion rotation;
            rotation.x = ReadFieldFLOAT(element, "XOrientation", found, 0.0f);
            rotation.y = ReadFieldFLOAT(element, "YOrientation", found, 0.0f);
            rotation.z = ReadFieldFLOAT(element, "ZOrientation", found, 0.0f);
            // W defaults to 1 and the other three to 0, which is the identity rotation. A stage
            // without orientation fields therefore faces along its Y axis, (0, 1, 0).
            rotation.w = ReadFieldFLOAT(element, "WOrientation", found, 1.0f);
            const Math::Vector3f axis = rotation.GetYAxis();
            stage.facing = {axis.x, axis.y, axis.z};
            stage.tag = ReadFieldString(element, "Tag", found);
            stage.fileName = ReadFieldResRef(element, "TemplateResRef", found).ToString() + u".stg";
            m_stages.push_back(stage);
        }
    }
    m_north = ReadFieldINT(top, "North", found, 0);
    m_reverbPreset = ReadFieldString(top, "ReverbPreset", found);
    m_musicPreset = ReadFieldString(top, "MusicPreset", found);
    return 1;
}

void CCArea::LoadObjects(CResStruct top, const GFF4Struct* saved)
{
    m_variables.LoadFromTemplate(*this, top, true, true);
    if (saved && ScriptVarTable::HasSavedTable(*saved))
        m_variables.LoadV4(*saved, true, true);
    // Read only after both loads above, so that a value from the save is the one picked up.
    m_colourGradingRow = m_variables.GetIntAt(2);

    CResStruct events;
    if (GetStruct(&events, top, "EventScripts"))
    {
        bool found = false;
        CResList list;
        if (GetList(&list, events, "EnabledEvents"))
        {
            // A listed event is switched off for the area.
            for (uint32_t i = 0, n = GetListCount(list); i < n; ++i)
            {
                CResStruct element;
                if (GetListElement(&element, list, i))
                    SetEventEnabled(ReadFieldINT(element, "EventId", found, 0), false);
            }
        }
        if (GetList(&list, events, "EventListeners"))
        {
            for (uint32_t i = 0, n = GetListCount(list); i < n; ++i)
            {
                CResStruct element;
                if (!GetListElement(&element, list, i))
                    continue;
                // found is only a required argument here: a missing EventType falls back to 0.
                ScriptEventList record(ReadFieldINT(element, "EventType", found, 0));
                CResList objects;
                // The label is spelled so in area files.
                if (GetList(&objects, element, "OjbectList"))
                {
                    for (uint32_t j = 0, m = GetListCount(objects); j < m; ++j)
                    {
                        CResStruct object;
                        if (GetListElement(&object, objects, j))
                            record.AddObject(static_cast<ObjectId>(ReadFieldINT(object, "ObjectId", found, 0)));
                    }
                }
                m_eventListeners.push_back(record);
            }
        }
    }

    LoadWaypoints(top, saved);
    // The waypoints are in: the entry may name one of them.
    PlacePlayerAtEntry();
    LoadPlaceables(top, saved);
    LoadTriggers(top, saved);
    LoadCreatures(top, saved);
    LoadSoundObjects(top, saved);
    LoadStores(top, saved);
    LoadAreaOfEffectObjects(top, saved);
    // Effects come from the save alone; no list in the area file is read for them. They load after
    // all seven instance lists.
    if (saved && !saved->IsEmpty() && saved->HasField(EffectListField))
        LoadSavedEffects(*saved);
}

void CCArea::PlacePlayerAtEntry()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    CCModule* module = app ? app->GetModule() : nullptr;
    IGameModeController* controller = app ? app->GetGameModeController() : nullptr;
    const ModuleEntryPoint* entry = controller ? controller->GetLoadingEntry() : nullptr;
    // The controller's loading entry takes precedence, and the module's entry point is only the
    // fallback.
    if (!entry && module)
        entry = &module->GetEntryPoint();
    // An entry meant for another area ends the method here, before the player is moved and before
    // the camera is settled.
    if (!entry || entry->area.IsEmpty() || entry->area != m_tag)
        return;
    Math::Vector3f position = entry->position;
    Math::Vector3f facing = entry->facing;
    // A waypoint replaces both the position and the facing of the entry. If the tag finds no
    // waypoint, or there is no module to search, the entry's own values stay in force.
    if (!entry->waypointTag.IsEmpty() && module)
    {
        CGameObject* object = nullptr;
        const ObjectId id = module->GetObjectByTagAndType(entry->waypointTag, GameObjectType::Waypoint, 0);
        if (id != InvalidObjectId && ObjectRegistry::Lookup(id, object) == 0 && object && object->AsCCObject())
        {
            const CCObject* waypoint = object->AsCCObject();
            position = waypoint->GetPositionValue();
            const Math::Vector4f& heading = waypoint->GetFacing();
            facing = Math::Vector3f(heading.x, heading.y, heading.z);
        }
    }
    // A save puts the player's creature back where it stood.
    const bool fromSave = controller && controller->IsLoadingFromSave();
    CGameObject* found = nullptr;
    const ObjectId playerId = WorldObjectServices::Get().GetPlayerCreatureId();
    // Each condition guards the next: the registry is asked only for a valid id, and found is used
    // only after a lookup that returned 0. When loading from a save the pointer stays null, so the
    // move below is skipped.
    CCCreature* player = !fromSave && playerId != InvalidObjectId && ObjectRegistry::Lookup(playerId, found) == 0 &&
                                 found
                             ? found->AsCreature()
                             : nullptr;
    if (player)
    {
        player->SetPosition(position, true);
        player->SetOrientation(facing);
    }
    // Runs after the move so the camera settles on the final position. It also runs when no
    // creature was moved, as when loading from a save.
    if (controller)
        controller->SettleCamera();
}

int32_t CCArea::LoadWaypoints(CResStruct top, const GFF4Struct* saved)
{
    // One of element and save is set and the other null; the area is passed as the source file
    // only together with an element. The other loaders that use such a lambda keep the same rule.
    auto load = [&](const CResStruct* element, const GFF4Struct* save, ObjectId id) {
        auto waypoint = std::make_unique<CCWayPoint>(id);
        if (!waypoint->LoadInstance(element ? this : nullptr, element, save))
            return;
        // Ownership is released only after a successful load. On failure the unique_ptr destroys
        // the waypoint before it has joined the area.
        AreaPlace(*waypoint.release(), *this);
    };
    if (AreaUsesSavedList(saved, SavedWaypointsField))
    {
        for (const GFF4Struct& element : AreaSavedElements(*saved, SavedWaypointsField))
            load(nullptr, &element, element.GetDWordField(ObjectIdField, InvalidObjectId));
        return 1;
    }
    bool found = false;
    // File waypoints take their id from the list element, falling back to InvalidObjectId.
    // Placeables and creatures read from the file do not look for one.
    for (const CResStruct& element : AreaFileElements(*this, top, "WaypointList", kAreaWaypointStruct))
        load(&element, nullptr, ReadFieldDWORD(element, "ObjectId", found, InvalidObjectId));
    return 1;
}

int32_t CCArea::LoadPlaceables(CResStruct top, const GFF4Struct* saved)
{
    // Read even when a saved list will be used, because saved placeables look up their rooms among
    // these elements.
    const std::vector<CResStruct> fileElements = AreaFileElements(*this, top, "PlaceableList", kAreaPlaceableStruct);
    auto load = [&](const CResStruct* element, const GFF4Struct* save, ObjectId id) {
        auto placeable = std::make_unique<CCPlaceable>(id);
        // This load must succeed before the CCObject step, which reads the area file's element
        // over the result. The qualified call there runs CCObject's own version even if a derived
        // class overrides it.
        bool loaded = placeable->LoadFromArea(element ? this : nullptr, element, save, true, YDBase::YDString());
        // An instance whose template is another file still stands where the area file puts it.
        if (loaded && element)
            placeable->CCObject::LoadFromGffStruct(*this, *element, 2);
        if (!loaded)
            return;
        if (save)
        {
            // The rooms of a saved placeable are those of the file's placeable at the same spot.
            const Math::Vector3f at = placeable->GetPositionValue();
            // If no file placeable matches, -1 and -1 are set, replacing whatever room ids the
            // saved placeable had loaded.
            int32_t room1 = -1;
            int32_t room2 = -1;
            bool found = false;
            for (const CResStruct& candidate : fileElements)
            {
                const float x = ReadFieldFLOAT(candidate, "XPosition", found, 0.0f);
                const float y = ReadFieldFLOAT(candidate, "YPosition", found, 0.0f);
                // Only X and Y are compared, so height does not matter. A placeable saved at X
                // 12.5 matches a file element at 12.5 but not one at 12.51, and one moved since
                // the area was built usually matches nothing. The first match wins.
                if (std::abs(x - at.x) <= kAreaSameSpot && std::abs(y - at.y) <= kAreaSameSpot)
                {
                    // A matching element without room fields leaves the placeable's own ids in
                    // place, since they are passed as the defaults.
                    room1 = ReadFieldINT(candidate, "RoomID1", found, placeable->GetRoomId(0));
                    room2 = ReadFieldINT(candidate, "RoomID2", found, placeable->GetRoomId(1));
                    break;
                }
            }
            placeable->SetRoomIds(room1, room2);
        }
        CCPlaceable* kept = placeable.release();
        // The placeable is not in the area yet. Only its id is kept, and AddPendingObjects or
        // StartObjects finds the object again through the registry and places it.
        m_pendingPlaceables.push_back(kept->GetId());
        // Recorded at once, so m_trapIds can name a placeable that is still waiting for its model.
        if (kept->IsTrapped())
            m_trapIds.push_back(kept->GetId());
    };
    if (AreaUsesSavedList(saved, SavedPlaceablesField))
    {
        for (const GFF4Struct& element : AreaSavedElements(*saved, SavedPlaceablesField))
            load(nullptr, &element, element.GetDWordField(ObjectIdField, InvalidObjectId));
        return 1;
    }
    for (const CResStruct& element : fileElements)
        load(&element, nullptr, InvalidObjectId);
    return 1;
}

int32_t CCArea::LoadTriggers(CResStruct top, const GFF4Struct* saved)
{
    auto load = [&](const CResStruct* element, const GFF4Struct* save, int32_t kind) {
        // The kind decides which trigger class is made. If none is created, or the load fails, the
        // entry is dropped and the rest of the list continues.
        std::unique_ptr<CCTrigger> trigger = CreateTrigger(kind);
        if (!trigger || !trigger->LoadFromArea(element ? this : nullptr, element, save))
            return;
        CCTrigger* kept = trigger.release();
        AreaPlace(*kept, *this);
        if (kept->AsTrap())
            m_trapIds.push_back(kept->GetId());
        // Reverb zones and audio volumes file themselves in the area's reverb and volume lists as
        // they join it.
    };
    // With a saved struct the file's triggers never come back: the save holds every trigger the
    // area still has.
    if (saved && !saved->IsEmpty())
    {
        // The field is not tested first, unlike in the other loaders: a non-empty save without
        // this list yields no elements, and so no triggers, instead of falling back to the file.
        for (const GFF4Struct& element : AreaSavedElements(*saved, SavedTriggersField))
            load(nullptr, &element, element.GetInt32Field(SavedTriggerKindField, CCTrigger::PlainKind));
    }
    else
    {
        bool found = false;
        for (const CResStruct& element : AreaFileElements(*this, top, "TriggerList", kAreaTriggerStruct))
            load(&element, nullptr, ReadFieldINT(element, "Type", found, 0));
    }
    // Must follow the loops above, because it reads m_reverbTriggers, which reverb zones fill as
    // they are placed.
    SelectReverbPresets();
    return 1;
}

int32_t CCArea::LoadCreatures(CResStruct top, const GFF4Struct* saved)
{
    const int32_t level = CurrentImportanceLevel();
    // Which saved creatures come back, and whether the file adds creatures the save was made
    // without (a save made at low detail, loaded at high detail, adds those of importance 1).
    int32_t savedLevel = 1;
    int32_t savedMode = 0;
    bool readFile = true;
    int32_t fileLevel = level;
    int32_t fileMode = 0;
    const bool fromSave = AreaUsesSavedList(saved, SavedCreaturesField);
    if (saved && !saved->IsEmpty())
    {
        // A missing field and a stored -1 lead to the same case: the filter keeps its starting
        // values 1 and 0, and the file is not read.
        const int32_t stored =
            saved->HasField(SavedImportanceField) ? saved->GetInt32Field(SavedImportanceField, -1) : -1;
        readFile = false;
        switch (stored)
        {
        case -1:
            m_importanceLevel = -1;
            break;
        case 1:
            // The save was made at level 1, so its creatures are filtered by the current level:
            // loaded at level 0, the filter gets 0 and 0. The file has nothing to add.
            savedLevel = level;
            m_importanceLevel = level;
            break;
        case 0:
            savedLevel = 0;
            m_importanceLevel = level;
            // Stored 0 and current level 1 gives two passes: saved creatures filtered with (0, 0),
            // then file creatures with (1, 1). If the current level is also 0, readFile stays
            // false and only the saved ones return.
            if (level == 1)
            {
                readFile = true;
                fileLevel = 1;
                fileMode = 1;
            }
            break;
        default:
            savedLevel = -1;
            savedMode = -1;
            readFile = true;
            m_importanceLevel = level;
            break;
        }
    }
    else
    {
        m_importanceLevel = level;
    }
    // This overrides the file choices made in the switch, so the order of the two blocks matters.
    // m_importanceLevel keeps the value the switch gave it.
    if (!fromSave)
    {
        // No saved creature list: the file's creatures, chosen for this detail level.
        readFile = true;
        fileLevel = level;
        fileMode = 0;
    }

    // Members of the party pool are placed immediately and skip the wait for models and
    // placeables; all other creatures go to the pending list. Call it only with a creature that
    // has loaded, since it gives up ownership.
    auto keep = [&](std::unique_ptr<CCCreature> creature) {
        CCCreature* kept = creature.release();
        if (AreaIsPartyPoolMember(kept->GetId()))
            AreaPlace(*kept, *this);
        else
            m_pendingCreatures.push_back(kept->GetId());
    };
    if (fromSave)
    {
        for (const GFF4Struct& element : AreaSavedElements(*saved, SavedCreaturesField))
        {
            const ObjectId id = element.GetDWordField(ObjectIdField, InvalidObjectId);
            CGameObject* existing = nullptr;
            // Party members travel between areas: the one already in the world stays.
            if (id != InvalidObjectId && ObjectRegistry::Lookup(id, existing) == 0)
                continue;
            const int32_t importance = element.GetInt32Field(SavedCreatureImportanceField, -1);
            // A saved creature without an importance reads as -1 and skips the filter, so it comes
            // back at every detail level.
            if (importance != -1 && !CreatureImportanceFilter(importance, savedLevel, savedMode))
                continue;
            auto creature = std::make_unique<CCCreature>(id);
            if (creature->LoadInstance(nullptr, CResStruct{}, 0, &element, 0))
                keep(std::move(creature));
        }
    }
    if (!readFile)
        return 1;
    for (const CResStruct& element : AreaFileElements(*this, top, "CreatureList", kAreaCreatureStruct))
    {
        bool found = false;
        const int32_t importance = ReadFieldINT(element, "Importance", found, 0);
        // The file is stricter than the save: an element without an Importance field is left out,
        // not treated as importance 0.
        if (!found || !CreatureImportanceFilter(importance, fileLevel, fileMode))
            continue;
        auto creature = std::make_unique<CCCreature>(InvalidObjectId);
        if (!creature->LoadInstance(this, element, 0, nullptr, 0))
            continue;
        // The instance's own placement, whichever file its template is.
        creature->CCObject::LoadFromGffStruct(*this, element, 2);
        keep(std::move(creature));
    }
    return 1;
}

int32_t CCArea::LoadSoundObjects(CResStruct top, const GFF4Struct* saved)
{
    // Takes the sound by value and releases it, so both loops call it only after a successful
    // load; a failed sound is destroyed by its unique_ptr.
    auto place = [&](std::unique_ptr<CCSoundObject> sound) {
        CCSoundObject* kept = sound.release();
        // Joining the area files it in the area's sound list.
        AreaPlace(*kept, *this);
    };
    if (AreaUsesSavedList(saved, SavedSoundsField))
    {
        for (const GFF4Struct& element : AreaSavedElements(*saved, SavedSoundsField))
        {
            auto sound = std::make_unique<CCSoundObject>(element.GetDWordField(ObjectIdField, InvalidObjectId));
            if (sound->LoadFromSave(element))
                place(std::move(sound));
        }
        return 1;
    }
    bool found = false;
    for (const CResStruct& element : AreaFileElements(*this, top, "SoundList", kAreaSoundStruct))
    {
        auto sound = std::make_unique<CCSoundObject>(ReadFieldDWORD(element, "ObjectId", found, InvalidObjectId));
        if (sound->LoadInstance(*this, element))
            place(std::move(sound));
    }
    return 1;
}

int32_t CCArea::LoadStores(CResStruct top, const GFF4Struct* saved)
{
    auto load = [&](const CResStruct* element, const GFF4Struct* save) {
        // Built without an id even when it comes from a save; the whole saved struct goes to
        // LoadInstance instead. The leading :: selects the Store class at global scope.
        auto store = std::make_unique<::Store>(InvalidObjectId);
        if (store->LoadInstance(element ? this : nullptr, element, save))
            AreaPlace(*store.release(), *this);
    };
    if (AreaUsesSavedList(saved, SavedStoresField))
    {
        for (const GFF4Struct& element : AreaSavedElements(*saved, SavedStoresField))
            load(nullptr, &element);
        return 1;
    }
    for (const CResStruct& element : AreaFileElements(*this, top, "StoreList", kAreaStoreStruct))
        load(&element, nullptr);
    return 1;
}

int32_t CCArea::LoadAreaOfEffectObjects(CResStruct top, const GFF4Struct* saved)
{
    auto load = [&](const CResStruct* element, const GFF4Struct* save) {
        auto effect = std::make_unique<CCAreaOfEffectObject>(InvalidObjectId);
        // The effect is placed only if it loads; otherwise it is destroyed when the lambda
        // returns.
        if (effect->LoadFromGff(element ? this : nullptr, element, save))
            AreaPlace(*effect.release(), *this);
    };
    if (AreaUsesSavedList(saved, SavedAreasOfEffectField))
    {
        for (const GFF4Struct& element : AreaSavedElements(*saved, SavedAreasOfEffectField))
            load(nullptr, &element);
        return 1;
    }
    for (const CResStruct& element : AreaFileElements(*this, top, "AreaEffectList", kAreaEffectStruct))
        load(&element, nullptr);
    return 1;
}

void CCArea::SelectReverbPresets()
{
    // The list is rebuilt from nothing, so the method can be called again whenever the set of
    // reverb triggers changes.
    m_reverbPresets.clear();
    // The area's own preset takes the first place without competing on weight, which leaves at
    // most two places for the triggers' presets.
    if (!m_reverbPreset.IsEmpty())
        m_reverbPresets.push_back(m_reverbPreset);
    std::map<YDBase::YDString, float> weights;
    for (const ObjectId id : m_reverbTriggers)
    {
        CCTrigger* trigger = CCTrigger::Find(id);
        CCTriggerAudioReverb* reverb = trigger ? trigger->AsAudioReverb() : nullptr;
        // A trigger that repeats the area's preset is skipped, as counting it would list that
        // preset twice.
        if (!reverb || reverb->GetReverbPreset().IsEmpty() || reverb->GetReverbPreset() == m_reverbPreset)
            continue;
        // Weights add up per preset, starting from 0. Six audio volumes sharing a preset reach 0.9
        // and lose to a single plain reverb trigger at 1.0, while seven reach 1.05 and win.
        weights[reverb->GetReverbPreset()] += reverb->AsAudioVolume() ? 0.15f : 1.0f;
    }
    while (!weights.empty() && m_reverbPresets.size() < 3)
    {
        // The first in name order wins a tie.
        auto best = weights.begin();
        for (auto it = weights.begin(); it != weights.end(); ++it)
        {
            if (it->second > best->second)
                best = it;
        }
        m_reverbPresets.push_back(best->first);
        // Erasing the winner makes the next round find the runner-up and guarantees that the loop
        // ends, even with fewer than three presets.
        weights.erase(best);
    }
}

// Places whatever is ready and returns true while something still waits, so the caller repeats it
// until it returns false. It never blocks on a model.
bool CCArea::AddPendingObjects()
{
    bool placeablePending = false;
    for (auto it = m_pendingPlaceables.begin(); it != m_pendingPlaceables.end();)
    {
        CCPlaceable* placeable = AreaFind<CCPlaceable>(*it);
        // Only a placeable that still exists can hold things up. One that is gone resolves to
        // null, and its id is erased below without placing anything.
        if (placeable && !AreaModelSettled(*placeable))
        {
            placeablePending = true;
            ++it;
            continue;
        }
        if (placeable)
            AreaPlace(*placeable, *this);
        it = m_pendingPlaceables.erase(it);
    }
    for (auto it = m_pendingCreatures.begin(); it != m_pendingCreatures.end();)
    {
        CCCreature* creature = AreaFind<CCCreature>(*it);
        // One waiting placeable holds back every pending creature, even those whose models are
        // loaded. Once the last placeable is in, the same call can already place the creatures
        // that are ready.
        if (creature && (placeablePending || !AreaModelSettled(*creature)))
        {
            ++it;
            continue;
        }
        if (creature)
            AreaPlace(*creature, *this);
        // erase returns the next position, which is why the loop header does not advance the
        // iterator.
        it = m_pendingCreatures.erase(it);
    }
    return !m_pendingPlaceables.empty() || !m_pendingCreatures.empty();
}

void CCArea::NotifyObjectsOfAreaList()
{
    // A copy: a preparation may add or remove objects of the area.
    const std::vector<ObjectId> ids = m_objects.Ids();
    for (const ObjectId id : ids)
    {
        // An id from the copy may belong to an object that an earlier preparation removed; it then
        // resolves to null and is passed over.
        if (CCObject* object = AreaFind<CCObject>(id))
            object->PrepareForPlacement();
    }
}

// Places everything still pending without asking whether the models are loaded, so no object is
// left behind when play starts. Ids whose objects are gone are dropped.
void CCArea::StartObjects()
{
    // Placeables first: a creature placed before them could stand inside one.
    for (const ObjectId id : m_pendingPlaceables)
    {
        if (CCPlaceable* placeable = AreaFind<CCPlaceable>(id))
            AreaPlace(*placeable, *this);
    }
    // Emptied so that a later AddPendingObjects call cannot place the same objects a second time.
    m_pendingPlaceables.clear();
    for (const ObjectId id : m_pendingCreatures)
    {
        if (CCCreature* creature = AreaFind<CCCreature>(id))
            AreaPlace(*creature, *this);
    }
    m_pendingCreatures.clear();
    // Pools made while the area loaded get their creatures before play starts.
    FillPools();
}
