#pragma once
// CGameObject: the base of every object of the game world (the module, areas, creatures, items,
// placeables and the rest). It keeps the object's type number and its id; everything else belongs
// to the classes that derive from it.
//
// Code that holds an id asks the object registry for the object and then for the class it needs:
// the type byte says what the object is, and the cast operations give the derived class without
// a dynamic_cast. The base answers null to every cast; a derived class answers its own.

#include "base/objects/ObjectId.h"

#include <cstdint>

class CCArea;
class CCAreaOfEffectObject;
class CCCreature;
class CCItem;
class CCModule;
class CCObject;
class CCPlaceable;
class CCSoundObject;
class CCTrigger;
class CCWayPoint;
class CProjectile;
class GFF4Struct;
class GFF4StructDefinition;
class ItemPossessor;
class MapLocation;
class MapObject;

namespace SmartData
{
class IAttribute;
}

// The object type numbers: the type byte of every game object.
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
    CGameObject(GameObjectType type, ObjectId id) : m_id(id), m_type(type) {}
    virtual ~CGameObject() = default;

    CGameObject(const CGameObject&) = delete;
    CGameObject& operator=(const CGameObject&) = delete;

    GameObjectType GetObjectType() const { return m_type; }
    ObjectId GetId() const { return m_id; }
    void SetId(ObjectId id) { m_id = id; }

    // The class's name as saves and diagnostics show it ("CModule", "CCreature", ...).
    virtual const char16_t* GetTypeName() const { return u"CGameObject"; }

    virtual CCArea* AsArea() { return nullptr; }
    virtual CCAreaOfEffectObject* AsAreaOfEffectObject() { return nullptr; }
    virtual CCCreature* AsCreature() { return nullptr; }
    virtual CCItem* AsItem() { return nullptr; }
    virtual CCObject* AsCCObject() { return nullptr; }
    virtual CCModule* AsModule() { return nullptr; }
    virtual CProjectile* AsProjectile() { return nullptr; }
    virtual CCPlaceable* AsPlaceable() { return nullptr; }
    virtual CCTrigger* AsTrigger() { return nullptr; }
    virtual CCWayPoint* AsWaypoint() { return nullptr; }
    virtual ItemPossessor* AsItemPossessor() { return nullptr; }
    virtual CCSoundObject* AsSoundObject() { return nullptr; }
    virtual MapObject* AsMapObject() { return nullptr; }
    virtual MapLocation* AsMapLocation() { return nullptr; }

    // The attribute table that the interface reads under "Objects.<id>": placed objects publish
    // one, the base has none.
    virtual SmartData::IAttribute* GetPublishedAttributes() { return nullptr; }

    // The object's part of its save struct: the object id as field 23 (unsigned 32-bit). Defined
    // in resources/saves/GameObjectSave.cpp, beside the GFF format it writes; callers link
    // qm_resources.
    static void DeclareSaveFields(GFF4StructDefinition& definition);
    // False, with nothing written, when the struct does not declare the field.
    bool SaveToGff(GFF4Struct& data) const;

private:
    ObjectId m_id;
    GameObjectType m_type;
};
