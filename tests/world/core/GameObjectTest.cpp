/*
 * Checks what a game object says about itself and how the registry finds it by id. A test object
 * that answers one chosen cast drives the type name checks, while bare base objects show the
 * defaults, the type mask and the saved id. The registry tests go through register, lookup and
 * unregister on a global object array, which their fixture creates and destroys around each test.
 * The last test needs that array to be absent, so it stays outside the fixture.
 */
#include "world/core/CGameObject.h"

#include "base/objects/CGameObjectArray.h"
#include "base/objects/WDObject.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "world/core/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One test class per cast: it answers that cast (and AsCCObject where the real class is a placed
// object) with a non-null marker, so the type name shows which cast decided.
template <class T>
T* Marker(CGameObject* object)
{
    // The address serves only as a non-null answer. It must not be dereferenced as a T, because
    // the object behind it is not one.
    return reinterpret_cast<T*>(object);
}

struct TestObject final : CGameObject
{
    // Chooses the cast that answers. Plain answers none of them, and PlacedOnly answers AsCCObject
    // alone.
    enum Kind
    {
        Plain,
        Module,
        Area,
        Creature,
        Item,
        Trigger,
        WayPoint,
        Projectile,
        Placeable,
        AreaOfEffect,
        VisualEffect,
        PlacedOnly,
    };

    // Type and kind are passed separately, so a test can pair a type such as Store with casts that
    // do not name it. The id stays invalid until the registry hands one out.
    TestObject(GameObjectType type, Kind kind_) : CGameObject(type, InvalidObjectId), kind(kind_) {}

    // A kind that is a placed object also answers AsCCObject, as the real classes do.
    bool Placed() const { return kind != Plain && kind != Module && kind != Area; }

    CCModule* AsModule() override { return kind == Module ? Marker<CCModule>(this) : nullptr; }
    CCArea* AsArea() override { return kind == Area ? Marker<CCArea>(this) : nullptr; }
    CCCreature* AsCreature() override { return kind == Creature ? Marker<CCCreature>(this) : nullptr; }
    CCItem* AsItem() override { return kind == Item ? Marker<CCItem>(this) : nullptr; }
    CCTrigger* AsTrigger() override { return kind == Trigger ? Marker<CCTrigger>(this) : nullptr; }
    CCWayPoint* AsWayPoint() override { return kind == WayPoint ? Marker<CCWayPoint>(this) : nullptr; }
    CProjectile* AsProjectile() override { return kind == Projectile ? Marker<CProjectile>(this) : nullptr; }
    CCPlaceable* AsPlaceable() override { return kind == Placeable ? Marker<CCPlaceable>(this) : nullptr; }
    CCAreaOfEffectObject* AsAreaOfEffectObject() override
    {
        return kind == AreaOfEffect ? Marker<CCAreaOfEffectObject>(this) : nullptr;
    }
    CCVisualEffect* AsVisualEffect() override { return kind == VisualEffect ? Marker<CCVisualEffect>(this) : nullptr; }
    // A Creature answers both AsCreature and this cast. Its name must still be CCreature, which
    // holds only if the specific casts are tried before this general one.
    CCObject* AsCCObject() override { return Placed() ? Marker<CCObject>(this) : nullptr; }

    // Keeps the id that the registry hands over, so a test can compare it with the id Register
    // returned. It stays 0 as long as nothing has called this.
    void SetObjectId(ObjectId id) override { handedId = id; }

    Kind kind;
    ObjectId handedId = 0;
};

// Copies the name into a standard string by pointer and length, so it can be compared with the u""
// literals.
std::u16string TypeName(CGameObject& object)
{
    YDBase::YDString name;
    object.GetTypeName(name);
    return std::u16string(name.c_str(), name.Length());
}

// The registry works on the global object array, so each test gets a fresh one and leaves none
// behind.
struct Registry : ::testing::Test
{
    void SetUp() override { CGameObjectArray::Create(); }
    void TearDown() override { CGameObjectArray::Destroy(); }
};
}

TEST(GameObject, TypeNameFollowsTheFirstCastThatAnswers)
{
    const struct
    {
        GameObjectType type;
        TestObject::Kind kind;
        const char16_t* name;
    } cases[] = {
        {GameObjectType::Module, TestObject::Module, u"CModule"},
        {GameObjectType::Area, TestObject::Area, u"CArea"},
        {GameObjectType::Creature, TestObject::Creature, u"CCreature"},
        {GameObjectType::Item, TestObject::Item, u"CItem"},
        {GameObjectType::Trigger, TestObject::Trigger, u"CTrigger"},
        {GameObjectType::Waypoint, TestObject::WayPoint, u"CWaypoint"},
        {GameObjectType::Projectile, TestObject::Projectile, u"CProjectile"},
        {GameObjectType::Placeable, TestObject::Placeable, u"CPlaceable"},
        {GameObjectType::AreaOfEffect, TestObject::AreaOfEffect, u"CAreaOfEffectObject"},
        {GameObjectType::VisualEffect, TestObject::VisualEffect, u"CCVisualEffect"},
        // A store and a sound object are placed objects without a name of their own.
        {GameObjectType::Store, TestObject::PlacedOnly, u"CCObject"},
        {GameObjectType::SoundObject, TestObject::PlacedOnly, u"CCObject"},
        {GameObjectType::Party, TestObject::Plain, u"CGameObject"},
        {GameObjectType::MapLocation, TestObject::Plain, u"CGameObject"},
        {GameObjectType::MapObject, TestObject::Plain, u"CGameObject"},
    };
    for (const auto& c : cases)
    {
        TestObject object(c.type, c.kind);
        EXPECT_EQ(TypeName(object), c.name) << int(c.type);
        // The type passed in is reported unchanged; the casts decide the name alone.
        EXPECT_EQ(object.GetObjectType(), c.type);
    }
}

TEST(GameObject, BaseAnswersNullToEveryCast)
{
    // The type says Placeable, yet AsPlaceable gives null and the name is CGameObject: the type
    // value by itself turns no cast on. The id is kept as passed, without a registry.
    CGameObject object(GameObjectType::Placeable, 0x40000010u);
    EXPECT_EQ(object.GetId(), 0x40000010u);
    EXPECT_EQ(object.AsArea(), nullptr);
    EXPECT_EQ(object.AsAreaOfEffectObject(), nullptr);
    EXPECT_EQ(object.AsCreature(), nullptr);
    EXPECT_EQ(object.AsItem(), nullptr);
    EXPECT_EQ(object.AsCCObject(), nullptr);
    EXPECT_EQ(object.AsModule(), nullptr);
    EXPECT_EQ(object.AsProjectile(), nullptr);
    EXPECT_EQ(object.AsPlaceable(), nullptr);
    EXPECT_EQ(object.AsTrigger(), nullptr);
    EXPECT_EQ(object.AsVisualEffect(), nullptr);
    EXPECT_EQ(object.AsWayPoint(), nullptr);
    EXPECT_EQ(object.AsItemPossessor(), nullptr);
    EXPECT_EQ(object.AsSpareKind(), nullptr);
    EXPECT_EQ(object.AsEffectsHolder(), nullptr);
    EXPECT_EQ(object.AsSoundObject(), nullptr);
    EXPECT_EQ(object.AsSoundObjectPannable(), nullptr);
    EXPECT_EQ(object.AsMapObject(), nullptr);
    EXPECT_EQ(object.AsMapLocation(), nullptr);
    EXPECT_EQ(object.AsStore(), nullptr);
    EXPECT_EQ(object.GetPublishedAttributes(), nullptr);
    EXPECT_EQ(TypeName(object), u"CGameObject");
}

TEST(GameObject, TypeMaskTestsBitTypeMinusOne)
{
    const GameObjectType all[] = {
        GameObjectType::Module,     GameObjectType::Area,         GameObjectType::Store,
        GameObjectType::Creature,   GameObjectType::Item,         GameObjectType::Trigger,
        GameObjectType::Projectile, GameObjectType::Placeable,    GameObjectType::AreaOfEffect,
        GameObjectType::Waypoint,   GameObjectType::SoundObject,  GameObjectType::Party,
        GameObjectType::MapLocation, GameObjectType::VisualEffect, GameObjectType::MapObject,
    };
    for (const GameObjectType type : all)
    {
        const CGameObject object(type, InvalidObjectId);
        // Types count from 1 and bits from 0, so a type tests bit type - 1. Mask 0x20 is bit 5,
        // which makes it match type 6, Creature, and no other type in the list.
        const uint32_t bit = 1u << (static_cast<uint32_t>(type) - 1);
        EXPECT_EQ(object.IsOfTypeMask(0x20u), type == GameObjectType::Creature) << int(type);
        EXPECT_FALSE(object.IsOfTypeMask(0u));
        EXPECT_TRUE(object.IsOfTypeMask(0xFFFFFFFFu));
        EXPECT_TRUE(object.IsOfTypeMask(bit));
        // Every bit but its own is set here, so a match would mean that the object tests more than
        // one bit.
        EXPECT_FALSE(object.IsOfTypeMask(~bit));
    }
    // Type 0 shifts by -1 modulo 32: the top bit.
    EXPECT_TRUE(CGameObject(GameObjectType::None, InvalidObjectId).IsOfTypeMask(0x80000000u));
}

TEST(GameObject, IdIsWrittenAsSignedField23OnlyWhereDeclared)
{
    // The top bit is set on purpose. Saved as a signed number this id becomes -2147483632, and
    // reading it back must give the same 32 bits.
    CGameObject object(GameObjectType::Placeable, 0x80000010u);

    GFF4StructDefinition withId(YDBase::FourCC("OBJT"));
    // The field has to be in the definition before the document takes it and applies the schema,
    // since saving fills declared fields and adds none.
    CGameObject::DeclareGffFields(withId);
    ASSERT_EQ(withId.FindField(23)->typeAndFlags, uint32_t(GFF4::Int32));
    GFF4Document document;
    ASSERT_EQ(document.SetRootStructDefinition(withId), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct root = document.GetRootStruct();
    object.SaveToGff(root);
    EXPECT_EQ(root.GetInt32Field(23, 0), int32_t(0x80000010u));

    // Undeclared, and declared with another type: nothing lands.
    for (const uint32_t type : {0xFFFFFFFFu, uint32_t(GFF4::UInt32)})
    {
        GFF4StructDefinition definition(YDBase::FourCC("NONE"));
        // 0xFFFFFFFF is this loop's mark for leaving field 23 out. The other pass declares it as
        // UInt32, the same width as Int32 but a different type.
        if (type != 0xFFFFFFFFu)
            definition.AddField(23, type);
        GFF4Document other;
        ASSERT_EQ(other.SetRootStructDefinition(definition), 0);
        ASSERT_TRUE(other.ApplySchema());
        GFF4Struct otherRoot = other.GetRootStruct();
        // Saving must pass over the field quietly in both passes. A UInt32 field could hold the
        // same bits, yet it has to stay unset.
        object.SaveToGff(otherRoot);
        EXPECT_TRUE(otherRoot.IsFieldUnset(23));
    }
}

TEST_F(Registry, RegisterLookupAndUnregister)
{
    TestObject creature(GameObjectType::Creature, TestObject::Creature);
    // The id asked for is free, so it is granted as it stands, and the object hears the same value
    // through SetObjectId.
    const ObjectId id = ObjectRegistry::Register(0x40000123u, &creature);
    EXPECT_EQ(id, 0x40000123u);
    EXPECT_EQ(creature.handedId, id);

    // A requested id that is taken is replaced; the object is told the id it really got.
    TestObject other(GameObjectType::Item, TestObject::Item);
    const ObjectId otherId = ObjectRegistry::Register(0x40000123u, &other);
    EXPECT_NE(otherId, id);
    EXPECT_EQ(other.handedId, otherId);

    CGameObject* found = nullptr;
    EXPECT_EQ(ObjectRegistry::Lookup(id, found), 0);
    EXPECT_EQ(found, &creature);
    // found still points at the creature from the lookup before. A failed lookup answers 1 and
    // must also clear the pointer, so no stale object is left in the caller's hand.
    EXPECT_EQ(ObjectRegistry::Lookup(InvalidObjectId, found), 1);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ObjectRegistry::Lookup(0x12345u, found), 1);

    CGameObject* reported = nullptr;
    // The false return goes with a completed removal: the object is reported through the second
    // argument, and the next lookup no longer finds the id.
    EXPECT_FALSE(ObjectRegistry::Unregister(id, reported));
    EXPECT_EQ(reported, &creature);
    EXPECT_EQ(ObjectRegistry::Lookup(id, found), 1);
    EXPECT_EQ(found, nullptr);

    ObjectRegistry::UnregisterId(otherId);
    EXPECT_EQ(ObjectRegistry::Lookup(otherId, found), 1);

    // A null object gets no entry, and the caller is told so by InvalidObjectId.
    EXPECT_EQ(ObjectRegistry::Register(InvalidObjectId, nullptr), InvalidObjectId);
}

TEST_F(Registry, AnEntryHeldElsewhereNoLongerYieldsItsObject)
{
    TestObject placeable(GameObjectType::Placeable, TestObject::Placeable);
    // Passing InvalidObjectId asks for no particular id, so the registry picks one.
    const ObjectId id = ObjectRegistry::Register(InvalidObjectId, &placeable);
    // Holds the array's entry itself, as other code may do while the object is being removed. The
    // entry then outlives the registration, but a lookup by its id must still find nothing.
    YD::WDObject* held = CGameObjectArray::Instance()->GetProxy(id);
    ASSERT_NE(held, nullptr);

    ObjectRegistry::UnregisterId(id);
    CGameObject* found = nullptr;
    EXPECT_EQ(ObjectRegistry::Lookup(id, found), 1);
    EXPECT_EQ(found, nullptr);
    // The hold taken by GetProxy is given back here, before TearDown destroys the array.
    CGameObjectArray::Instance()->ReleaseAndClear(held);
}

// Uses no fixture, so no object array exists. Register then refuses even a valid object with a
// free id.
TEST(GameObjectWithoutRegistry, RegistrationIsRefused)
{
    TestObject object(GameObjectType::Item, TestObject::Item);
    EXPECT_FALSE(ObjectRegistry::IsAvailable());
    EXPECT_EQ(ObjectRegistry::Register(5u, &object), InvalidObjectId);
    // Starts non-null, so the check below shows that Lookup clears the pointer even when there is
    // no registry to ask.
    CGameObject* found = &object;
    EXPECT_EQ(ObjectRegistry::Lookup(5u, found), 1);
    EXPECT_EQ(found, nullptr);
}
