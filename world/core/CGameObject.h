#pragma once
// CGameObject: the root of every object of the game world (the module, areas, the party, the
// world-map objects and every placed object). It keeps the object's type number and its id;
// everything else belongs to the classes that derive from it.
//
// Code that holds an id asks the object registry for the object and then for the class it needs:
// the type byte says what the object is, and the cast operations give the derived class without a
// dynamic_cast. The base answers null to every cast; a class answers only its own.
//
// The id is an observable attribute, so that interface bindings see it change when the registry
// issues another id than the one requested.

#include "base/objects/ObjectId.h"
#include "messages/smartdata/AttributeTypes.h"

#include <cstdint>

class CCArea;
class CCAreaOfEffectObject;
class CCCreature;
class CCItem;
class CCModule;
class CCObject;
class CCPlaceable;
class CCSoundObject;
class CCSoundObjectPannable;
class CCTrigger;
class CCVisualEffect;
class CCWayPoint;
class CProjectile;
class CResGFF;
class GFF4Struct;
class GFF4StructDefinition;
class ItemPossessor;
class MapLocation;
class MapObject;
class ScriptVarTable;
class SEffectsHolder;
class Store;
struct CResStruct;

// The object type numbers: the type byte of every game object. Subclasses of a listed class carry
// its number. No class uses 0, 1, 2, 11 and 14.
enum class GameObjectType : uint8_t
{
    None = 0,
    Module = 3,
    Area = 4,
    Store = 5,
    Creature = 6,
    Item = 7,
    Trigger = 8,
    Projectile = 9,
    Placeable = 10,
    AreaOfEffect = 12,
    Waypoint = 13,
    SoundObject = 15,
    Party = 16,
    MapLocation = 17,
    VisualEffect = 18,
    MapObject = 19,
};

class CGameObject
{
public:
    using IdAttribute = SmartData::UIntAttribute;

    // The save field that holds the object id (signed 32-bit).
    static constexpr uint32_t ObjectIdField = 23;

    // `id` is the requested one: -1 for a new object, the saved id for an object loaded from a
    // save. The issued id comes from ObjectRegistry::Register right afterwards.
    CGameObject(GameObjectType type, ObjectId id);
    virtual ~CGameObject() = default;

    CGameObject(const CGameObject&) = delete;
    CGameObject& operator=(const CGameObject&) = delete;

    GameObjectType GetObjectType() const { return m_type; }
    ObjectId GetId() const { return m_id.Value(); }
    // Stores the id in the attribute; its observers hear of a change.
    void SetId(ObjectId id) { m_id.SetValue(id); }
    IdAttribute& GetIdAttribute() { return m_id; }

    // True when bit (type - 1) of the mask is set, the shift taken modulo 32.
    bool IsOfTypeMask(uint32_t mask) const;

    // The registry hands over a newly issued id; the base keeps nothing.
    virtual void SetObjectId(ObjectId id);

    virtual CCArea* AsArea() { return nullptr; }
    virtual CCAreaOfEffectObject* AsAreaOfEffectObject() { return nullptr; }
    virtual CCCreature* AsCreature() { return nullptr; }
    virtual CCItem* AsItem() { return nullptr; }
    virtual CCObject* AsCCObject() { return nullptr; }
    virtual CCModule* AsModule() { return nullptr; }
    virtual CProjectile* AsProjectile() { return nullptr; }
    virtual CCPlaceable* AsPlaceable() { return nullptr; }
    virtual CCTrigger* AsTrigger() { return nullptr; }
    virtual CCVisualEffect* AsVisualEffect() { return nullptr; }
    virtual CCWayPoint* AsWayPoint() { return nullptr; }
    virtual ItemPossessor* AsItemPossessor() { return nullptr; }
    // No class answers it; the slot stays so that every class shares one table head.
    virtual void* AsSpareKind() { return nullptr; }
    virtual SEffectsHolder* AsEffectsHolder() { return nullptr; }
    virtual CCSoundObject* AsSoundObject() { return nullptr; }
    virtual CCSoundObjectPannable* AsSoundObjectPannable() { return nullptr; }
    virtual MapObject* AsMapObject() { return nullptr; }
    virtual MapLocation* AsMapLocation() { return nullptr; }
    virtual Store* AsStore() { return nullptr; }

    // Writes the id as field 23; lands only where the struct declares that field as signed 32-bit.
    virtual void SaveToGff(GFF4Struct& data);
    // The placement from a save struct; the base has none and answers true.
    virtual bool LoadTransformFromGff(const GFF4Struct& data, uint32_t flag);
    // The object from a labelled template or instance struct; the base reads nothing and answers
    // true.
    virtual bool LoadFromGffStruct(const CResGFF& gff, CResStruct data, uint32_t flag);
    // The class name of the first cast that answers, in a fixed order: the specific kinds come
    // before AsCCObject because every placed object answers that one too.
    virtual void GetTypeName(YDBase::YDString& out);

    // Hooks that derived classes call at fixed points; no class gives them a body.
    virtual void OnLoadFinished() {}
    // The game options that objects show changed: "ShowGore" (creatures apply their look to their
    // model again) and "PlotAssist" (placed objects update their plot markers).
    virtual void OnShowGoreChanged() {}
    virtual void OnPlotAssistChanged() {}
    virtual void OnConstructed() {}
    virtual void OnUnusedHook() {}
    virtual void SetDebugLabel(const YDBase::YDString&) {}

    // The attribute table that the interface reads under "Objects.<id>": placed objects publish
    // one, the base has none.
    virtual SmartData::IAttribute* GetPublishedAttributes() { return nullptr; }

    // The object's script variables (the module, an area, a placed object); null for objects that
    // keep none.
    virtual ScriptVarTable* GetScriptVariables() { return nullptr; }

    // Appends field 23 (signed 32-bit) to a save struct definition being built.
    static void DeclareGffFields(GFF4StructDefinition& definition);

private:
    IdAttribute m_id;
    GameObjectType m_type;
};
