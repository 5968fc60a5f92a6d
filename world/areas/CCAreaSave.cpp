// The area's saved struct "ARE1": the entry the area list keeps for every area the player has seen.
// The list writes the resource name and id; the area adds its variables, effects, its objects
// sorted into one list per kind, the detail level its creatures were chosen for, the explored
// minimap bytes and the rooms it has shown. A later load of the area reads these lists in place of
// its file's (CCAreaLoad.cpp).
#include "world/areas/CCArea.h"

#include "world/areas/AreaMinimap.h"

#include "base/log/Log.h"
#include "client/CClientExoApp.h"
#include "client/SaveGameGff.h"
#include "resources/gff4/GFF4Block.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "script/data/Gff4Values.h"
#include "world/areas/CCParty.h"
#include "world/core/ObjectRegistry.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/items/CCPlaceable.h"
#include "world/items/CCSoundObject.h"
#include "world/items/CCTrigger.h"
#include "world/items/CCWayPoint.h"
#include "world/items/Store.h"
#include "world/objects/CCCreature.h"

namespace
{
constexpr uint32_t kAreaSaveStructType = YDBase::FourCC("ARE1");
constexpr uint32_t kAreaSaveNameField = 1;
constexpr uint32_t kWaypointSaveStructType = YDBase::FourCC("WPT1");

// The index sits in the low bits under the two flags, so the result is a list whose elements all
// use that one struct definition. A refused index of -1 would turn into 0xFFFFFFFF and swamp the
// flags, which is why DefineSaveStruct checks the indices before it hands its definition to the
// document.
uint32_t AreaSaveListOf(int32_t index)
{
    return GFF4::ListFlag | GFF4::StructFlag | static_cast<uint32_t>(index);
}

// Writes each object into its element of a list of structs sized for them.
void AreaSaveObjects(const GFF4Struct& entry, uint32_t label, const std::vector<CCObject*>& objects)
{
    GFF4List list = entry.GetList(label);
    // The list gets its full length before any element is taken, because each object writes
    // straight into its slot. Element i belongs to objects[i], so the saved order is the order of
    // the vector.
    if (list.IsEmpty() || !list.Resize(static_cast<uint32_t>(objects.size())))
        return;
    for (uint32_t i = 0; i < objects.size(); ++i)
    {
        GFF4Struct element = list.GetStructElement(i);
        if (!element.IsEmpty())
            objects[i]->SaveToGff(element);
    }
}
}

// Builds the layout that SaveState later fills and returns its index in the document, or -1 when a
// nested object struct was refused. The nested structs are declared first because the type of each
// list field carries the index of its element struct.
int32_t CCArea::DefineSaveStruct(GFF4Document& document)
{
    GFF4StructDefinition definition(kAreaSaveStructType);
    definition.AddField(kAreaSaveNameField, GFF4::String);
    CGameObject::DeclareGffFields(definition);
    ScriptVarTable::DeclareV4Structs(definition, document);
    SEffectsHolder::DeclareEffectListField(definition, document);
    const int32_t creature = CCCreature::GetCreatureStructType(document);
    definition.AddField(SavedCreaturesField, AreaSaveListOf(creature));
    definition.AddField(SavedImportanceField, GFF4::Int32);
    const int32_t placeable = CCPlaceable::DeclareSaveStruct(document);
    definition.AddField(SavedPlaceablesField, AreaSaveListOf(placeable));
    // Each trigger element refers to the struct of its own kind.
    CCTrigger::DeclareSaveStructs(document);
    // Triggers have no single element struct, so the field type carries no index here. SaveState
    // picks the struct for each element as it writes it.
    definition.AddField(SavedTriggersField, GFF4::GenericList);
    const int32_t effect = CCAreaOfEffectObject::DeclareGffStruct(document);
    definition.AddField(SavedAreasOfEffectField, AreaSaveListOf(effect));
    GFF4StructDefinition waypointDefinition(kWaypointSaveStructType);
    CCWayPoint::DeclareSaveFields(waypointDefinition, document);
    const int32_t waypoint = document.AddStructDefinition(waypointDefinition);
    definition.AddField(SavedWaypointsField, AreaSaveListOf(waypoint));
    const int32_t store = Store::DeclareSaveStruct(document);
    definition.AddField(SavedStoresField, AreaSaveListOf(store));
    const int32_t sound = CCSoundObject::DeclareGffStruct(document);
    definition.AddField(SavedSoundsField, AreaSaveListOf(sound));
    definition.AddField(SavedExploredField, GFF4::ListFlag | GFF4::UInt8);
    definition.AddField(SavedVisitedRoomsField, GFF4::ListFlag | GFF4::Int32);
    // The fields above were already added with these indices, but only to the local definition, so
    // returning here keeps a field with a bad index out of the document. Triggers are missing from
    // this check because their index is looked up, and tested, for each trigger on saving.
    for (const int32_t index : {creature, placeable, effect, waypoint, store, sound})
    {
        if (index < 0)
        {
            QM_LOG(Error, u"Areas: an object struct of the area's saved struct was refused");
            return -1;
        }
    }
    return document.AddStructDefinition(definition);
}

// The entry is found by the area's resource name. Without an app, a save or an entry for this
// area, nothing is written.
void CCArea::Save()
{
    const CClientExoApp* app = CClientExoApp::GetInstance();
    const SaveGameGff* save = app ? app->GetSaveGameGff() : nullptr;
    GFF4Struct entry = save ? save->FindAreaEntry(m_resourceName) : GFF4Struct();
    if (!entry.IsEmpty())
        SaveState(entry);
}

// Writes into an entry whose fields already exist. Optional parts are tested with HasField first,
// so an entry that lacks one of them still receives the rest.
void CCArea::SaveState(GFF4Struct& entry)
{
    if (entry.IsEmpty() || !entry.GetBlock()->GetDocument())
        return;
    GFF4Document& document = *entry.GetBlock()->GetDocument();
    if (entry.HasField(EffectListField))
        SaveEffectsToGff(entry);
    // The cast keeps all 32 bits of the id, so a large id is stored as a negative number and casts
    // back unchanged.
    entry.SetInt32Field(ObjectIdField, static_cast<int32_t>(GetId()));
    if (ScriptVarTable::HasSavedTable(entry))
        m_variables.WriteV4(entry);

    const CClientExoApp* app = CClientExoApp::GetInstance();
    const CCParty* party = app ? app->GetPlayerParty() : nullptr;
    std::vector<CCObject*> creatures;
    // Kept by their own type, unlike the other kinds, because the loop that writes them asks each
    // trigger for its struct index.
    std::vector<CCTrigger*> triggers;
    std::vector<CCObject*> placeables;
    std::vector<CCObject*> effects;
    std::vector<CCObject*> waypoints;
    std::vector<CCObject*> stores;
    std::vector<CCObject*> sounds;
    // Sorts the area's objects by the first test that matches, so each lands in at most one list.
    // Ids that no longer resolve are dropped, and pannable sound objects or kinds without a test
    // are left out.
    for (const ObjectId id : m_objects)
    {
        CGameObject* object = nullptr;
        if (ObjectRegistry::Lookup(id, object) != 0 || !object || !object->AsCCObject())
            continue;
        CCObject* placed = object->AsCCObject();
        // Party members are saved with the party, wherever they stand.
        if (object->AsCreature())
        {
            // Without a party every creature is kept. A pool member has already taken the creature
            // branch, so it is not tried against the later kinds either.
            if (!party || !party->IsInPool(id))
                creatures.push_back(placed);
        }
        else if (CCTrigger* trigger = object->AsTrigger())
            triggers.push_back(trigger);
        else if (object->AsPlaceable())
            placeables.push_back(placed);
        else if (dynamic_cast<CCAreaOfEffectObject*>(object))
            effects.push_back(placed);
        else if (dynamic_cast<CCWayPoint*>(object))
            waypoints.push_back(placed);
        else if (object->AsStore())
            stores.push_back(placed);
        else if (CCSoundObject* sound = object->AsSoundObject(); sound && !dynamic_cast<CCSoundObjectPannable*>(sound))
            sounds.push_back(placed);
    }
    AreaSaveObjects(entry, SavedCreaturesField, creatures);
    AreaSaveObjects(entry, SavedPlaceablesField, placeables);
    AreaSaveObjects(entry, SavedAreasOfEffectField, effects);
    AreaSaveObjects(entry, SavedWaypointsField, waypoints);
    AreaSaveObjects(entry, SavedStoresField, stores);
    AreaSaveObjects(entry, SavedSoundsField, sounds);
    GFF4List triggerList = entry.GetGenericList(SavedTriggersField);
    if (!triggerList.IsEmpty() && triggerList.Resize(static_cast<uint32_t>(triggers.size())))
    {
        for (uint32_t i = 0; i < triggers.size(); ++i)
        {
            // A trigger without a struct index is skipped but keeps its slot. With three triggers
            // and the second refused, the list still has three elements and only elements 0 and 2
            // are written.
            const int32_t index = triggers[i]->GetSaveStructIndex(document);
            GFF4Struct element = index < 0 ? GFF4Struct()
                                           : triggerList.GetElement(i).CreateStruct(static_cast<uint32_t>(index));
            if (!element.IsEmpty())
                triggers[i]->SaveToGff(element);
        }
    }
    if (entry.HasField(SavedImportanceField))
        entry.SetInt32Field(SavedImportanceField, m_importanceLevel);
    if (entry.HasField(SavedExploredField))
    {
        const GFF4List explored = ScriptDataGff4::ValueList(entry, SavedExploredField, GFF4::UInt8);
        // An area without a minimap gives a count of 0, so the list is resized to nothing and the
        // loop below never reaches the null m_minimap.
        const uint32_t count = m_minimap ? static_cast<uint32_t>(m_minimap->GetExploredByteCount()) : 0;
        if (ScriptDataGff4::ResizeValues(explored, count))
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                if (uint8_t* at = ScriptDataGff4::ValueAt(explored, i))
                    *at = m_minimap->GetExploredBits()[i];
            }
        }
    }
    if (entry.HasField(SavedVisitedRoomsField))
    {
        const GFF4List rooms = ScriptDataGff4::ValueList(entry, SavedVisitedRoomsField, GFF4::Int32);
        // The whole visited list is written in the order the rooms were first noted, including ids
        // the present layout has no room for. ApplyLayoutPass feeds the values back through
        // NoteVisitedRoom, which skips duplicates and keeps that order.
        if (ScriptDataGff4::ResizeValues(rooms, static_cast<uint32_t>(m_visitedRooms.size())))
        {
            // Ids are stored as raw 32-bit words and cast back on loading, so -1 goes out as
            // 0xFFFFFFFF and returns as -1.
            for (uint32_t i = 0; i < m_visitedRooms.size(); ++i)
                rooms.SetDWordAt(i, static_cast<uint32_t>(m_visitedRooms[i]));
        }
    }
}
