// Areas of effect in a hand-built area: who the circle and the rectangle hold, the creatures a fast
// circle passes over, the linked creature, the duration, the saved form, and the avoidance a cloud
// cast by a type-5 effect stamps on a path grid of half-unit cells.
#include "base/hash/Crc32.h"
#include "base/objects/CGameObjectArray.h"
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "resources/gff4/GFF4StructDefinition.h"
#include "tests/world/objects/ItemRulesFake.h"
#include "world/actions/CGameEffect.h"
#include "world/actions/EffectsManager.h"
#include "world/areas/CCArea.h"
#include "tests/support/PathGridFixture.h"
#include "world/areas/PathGrid.h"
#include "world/areas/PathfindingSystem.h"
#include "world/items/CCAreaOfEffectObject.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace AreaOfEffectTestLocal
{
namespace
{
// Current health is fixed at 10 whatever else the creature holds, so a test can place one without
// giving it any stats.
struct Standing final : CCCreature
{
    Standing() : CCCreature(InvalidObjectId) {}
    int32_t GetCurrentHealth() override { return 10; }
};

// (creature, 8 enter / 9 exit) in the order the zone signalled them.
using Signals = std::vector<std::pair<ObjectId, int32_t>>;

// Replaces the signalling of a zone and does not call the base version, so an enter or exit leaves
// nothing but a log entry. The rest of the zone (shape, occupants, movement) is the real code
// under test.
struct RecordingZone final : CCAreaOfEffectObject
{
    explicit RecordingZone(Signals& log_) : CCAreaOfEffectObject(InvalidObjectId), log(log_) {}
    // A true flag is an entry and false an exit. The target is kept and the other arguments are
    // dropped, so a comparison covers who was signalled, what for and in what order.
    void SignalEventWithObject(bool flag, ObjectId, ObjectId target, int32_t, bool) override
    {
        log.emplace_back(target, flag ? EnterEventType : ExitEventType);
    }
    // A reference, so several zones of one test write into the same list in the order they signal.
    // The list must outlive the zone: it belongs to the fixture, while the zones are locals of a
    // test.
    Signals& log;
};

// The order of the members matters. They are built from top to bottom and destroyed from bottom to
// top, so the object array exists before the area and the creatures take their ids and goes after
// they are gone.
struct AreasOfEffect : testing::Test
{
    struct Registry
    {
        Registry() { CGameObjectArray::Create(); }
        ~Registry() { CGameObjectArray::Destroy(); }
    } registry;
    ObjectFakes::TableRules rules;
    CCArea area{YDBase::YDString(u"zones"), InvalidObjectId};
    std::vector<std::unique_ptr<Standing>> creatures;
    Signals signals;

    // This body runs before any member is destroyed. Clearing the creatures here lets them go
    // while the signal list, the area and the path system still exist. The path system is released
    // only if a test brought it into being; otherwise the lookup gives null and there is nothing
    // to do.
    ~AreasOfEffect() override
    {
        creatures.clear();
        if (PathfindingSystem* paths = PathfindingSystem::GetExisting())
            paths->Release();
    }

    // The position and area id are set before the area gets the creature, so it joins at its final
    // spot. The reference returned stays valid when more creatures are placed, because the vector
    // moves the owning pointers and not the creatures.
    Standing& Place(const Math::Vector3f& at)
    {
        creatures.push_back(std::make_unique<Standing>());
        Standing& creature = *creatures.back();
        creature.SetInWorld(true);
        creature.SetPosition(at, true);
        creature.SetAreaId(area.GetId());
        area.AddObject(creature.GetId(), true);
        return creature;
    }
    // The shape is set before the zone joins, because joining already looks for occupants: a
    // creature within the radius is signalled during AddToArea. The caller owns the zone and must
    // let it go before the fixture ends.
    std::unique_ptr<RecordingZone> Circle(float radius, const Math::Vector3f& at)
    {
        auto zone = std::make_unique<RecordingZone>(signals);
        zone->SetShape(CCAreaOfEffectObject::CircleShape, radius, 0.0f);
        zone->AddToArea(&area, at, false);
        return zone;
    }
    // Turns creatures into their ids so that a test can name them. The order of the entries is
    // kept and counts in the comparison.
    static Signals Expect(std::initializer_list<std::pair<const Standing*, int32_t>> entries)
    {
        Signals out;
        for (const auto& [creature, event] : entries)
            out.emplace_back(creature->GetId(), event);
        return out;
    }
};

// The circle jumps 10 units with a radius of 2. At (5, 1) a creature is about 5.1 from both the
// start and the end, but 1 from the path between them; at (5, 4) it is 4 from the path and is
// never touched.
TEST_F(AreasOfEffect, AFastCircleEntersAndLeavesWhatItPassesOver)
{
    Standing& passed = Place({5.0f, 1.0f, 0.0f});
    Standing& reached = Place({10.5f, 0.0f, 0.0f});
    Standing& aside = Place({5.0f, 4.0f, 0.0f});
    auto zone = Circle(2.0f, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(signals.empty());

    zone->SetPosition({10.0f, 0.0f, 0.0f}, true);
    // The creature passed over gets its entry and its exit within the one move, ahead of the entry
    // of the one at the end, and is no longer listed as overlapping afterwards.
    EXPECT_EQ(signals, Expect({{&passed, 8}, {&passed, 9}, {&reached, 8}}));
    EXPECT_FALSE(passed.HasOverlap(zone->GetId()));
    EXPECT_TRUE(reached.HasOverlap(zone->GetId()));
    EXPECT_FALSE(aside.HasOverlap(zone->GetId()));

    // The creature entering the zone by its own move is signalled by its own overlap update, and
    // not a second time by the zone.
    signals.clear();
    aside.SetPosition({10.0f, 1.5f, 0.0f}, true);
    EXPECT_EQ(signals, Expect({{&aside, 8}}));
    EXPECT_TRUE(aside.HasOverlap(zone->GetId()));
    signals.clear();
    // Another pass over the occupants finds the same creatures inside, and an unchanged occupant
    // is not signalled again.
    zone->UpdateOccupants(nullptr, nullptr);
    EXPECT_TRUE(signals.empty());

    // Leaving the area lets everyone inside go.
    zone->RemoveFromArea();
    // The exits follow x, not the order of entry: aside stands at 10 and reached at 10.5, although
    // reached came in first.
    EXPECT_EQ(signals, Expect({{&aside, 9}, {&reached, 9}}));
    EXPECT_TRUE(area.GetZoneIds().empty());
}

// Right is placed before left, and walker starts at x 20 but has moved to 0.5 by the time the zone
// moves. The expected order 0.5, 9, 11 thus fits neither the order of placing nor the x values the
// creatures started with.
TEST_F(AreasOfEffect, AMovingZoneJudgesCreaturesWhereTheyNowStandInTheirXOrder)
{
    Standing& walker = Place({20.0f, 5.0f, 0.0f});
    Standing& right = Place({11.0f, 0.5f, 0.0f});
    Standing& left = Place({9.0f, -0.5f, 0.0f});
    auto zone = Circle(2.0f, {0.0f, 0.0f, 0.0f});
    // Listed by its own move, not by the zone's: the zone still lets it go when it moves off.
    walker.SetPosition({0.5f, 0.0f, 0.0f}, true);
    EXPECT_EQ(signals, Expect({{&walker, 8}}));
    signals.clear();
    // Walker is now 9.5 from the centre and leaves. Left and right are each about 1.1 away and
    // enter.
    zone->SetPosition({10.0f, 0.0f, 0.0f}, true);
    EXPECT_EQ(signals, Expect({{&walker, 9}, {&left, 8}, {&right, 8}})) << "x order, not the order they joined";

    // Both walk off by themselves; one stops where the zone goes next.
    right.SetPosition({11.0f, 30.0f, 0.0f}, true);
    left.SetPosition({40.0f, 40.0f, 0.0f}, true);
    // The list was not cleared after the zone's move, so its three entries come first and the two
    // exits caused by the creatures' own moves follow.
    EXPECT_EQ(signals, Expect({{&walker, 9}, {&left, 8}, {&right, 8}, {&right, 9}, {&left, 9}}));
    signals.clear();
    // Left stands 1 unit from the new centre. Right, at (11, 30), is about 17.5 from the path the
    // zone takes, so it is not even passed over.
    zone->SetPosition({40.0f, 39.0f, 0.0f}, true);
    EXPECT_EQ(signals, Expect({{&left, 8}}));
    EXPECT_TRUE(left.HasOverlap(zone->GetId()));
    EXPECT_FALSE(right.HasOverlap(zone->GetId()));
}

TEST_F(AreasOfEffect, TheRadiusItselfIsInsideAndTheRectangleLiesAcrossItsFacing)
{
    Standing& onTheRim = Place({2.0f, 0.0f, 0.0f});
    auto circle = Circle(2.0f, {0.0f, 0.0f, 0.0f});
    // The creature is exactly 2.0 from the centre of a circle of radius 2.0 and is still
    // signalled: the limit belongs to the inside.
    EXPECT_EQ(signals, Expect({{&onTheRim, 8}}));

    // One question to a rectangle standing at the origin. The points lie just within and just
    // beyond its half sizes, so a swap of width and length would show. For example (2.9, -0.9) is
    // inside when facing along y, since 0.9 is under 1 and 2.9 is under 3.
    struct Case
    {
        Math::Vector3f facing;
        Math::Vector3f point;
        bool inside;
    };
    // Width 2, length 6: 1 unit along the facing, 3 across it.
    const Case cases[] = {
        {{0, 1, 0}, {0.0f, 0.9f, 0.0f}, true},  {{0, 1, 0}, {0.0f, 1.1f, 0.0f}, false},
        {{0, 1, 0}, {2.9f, -0.9f, 0.0f}, true}, {{0, 1, 0}, {3.1f, 0.0f, 0.0f}, false},
        {{1, 0, 0}, {0.9f, 2.9f, 0.0f}, true},  {{1, 0, 0}, {1.1f, 0.0f, 0.0f}, false},
        {{1, 0, 0}, {0.0f, -3.1f, 0.0f}, false},
    };
    for (const Case& c : cases)
    {
        // A new zone for each case, gone at the end of the round. The shape and facing are set
        // before it joins, as in Circle.
        RecordingZone rectangle(signals);
        rectangle.SetShape(CCAreaOfEffectObject::RectangleShape, 2.0f, 6.0f);
        rectangle.SetOrientation(c.facing);
        rectangle.AddToArea(&area, {0.0f, 0.0f, 0.0f}, false);
        EXPECT_EQ(rectangle.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
    RecordingZone unknown(signals);
    // A shape letter that is neither circle nor rectangle holds nothing, not even the zone's own
    // position.
    unknown.SetShape('X', 5.0f, 5.0f);
    EXPECT_FALSE(unknown.Contains(unknown.GetPositionValue()));
}

// The remainder runs 1000, 600, 1, 0. With 1 left the zone still goes on; the update that brings
// it to 0 returns false and schedules the destruction. The first update also uses up the pending
// creation event.
TEST_F(AreasOfEffect, ATimedZoneGoesInTheUpdateThatReachesItsRemainder)
{
    RecordingZone zone(signals);
    zone.SetDuration(1000, CCAreaOfEffectObject::TimedDuration);
    EXPECT_TRUE(zone.Update(400));
    EXPECT_EQ(zone.GetDuration(), 600u);
    EXPECT_FALSE(zone.IsCreationEventPending());
    EXPECT_TRUE(zone.Update(599));
    EXPECT_FALSE(zone.IsDestroyScheduled());
    EXPECT_FALSE(zone.Update(1));
    EXPECT_TRUE(zone.IsDestroyScheduled());

    // No duration is set here, so even a very large step of time does not end the zone.
    RecordingZone lasting(signals);
    EXPECT_TRUE(lasting.Update(1u << 30));
    EXPECT_FALSE(lasting.IsDestroyScheduled());
}

TEST_F(AreasOfEffect, TheLinkedCreatureNeverHearsOfItsOwnZone)
{
    Standing& carrier = Place({0.0f, 0.0f, 0.0f});
    Standing& bystander = Place({1.0f, 0.0f, 0.0f});
    RecordingZone aura(signals);
    aura.SetShape(CCAreaOfEffectObject::CircleShape, 2.0f, 0.0f);
    aura.SetAbility(77);
    aura.SetLinkedObject(carrier.GetId());
    // Attaching just marks the zone. It joins the area of the linked creature in its next update,
    // and an update with no time passed is enough.
    aura.AttachToLinkedObject();
    EXPECT_TRUE(aura.IsAttachPending());
    aura.Update(0);
    EXPECT_EQ(aura.GetAreaId(), area.GetId());
    EXPECT_EQ(signals, Expect({{&bystander, 8}}));
    // The carrier is listed as overlapping like anyone else inside; what it is spared is the
    // signal. It also keeps the zone's id among the areas it carries.
    EXPECT_TRUE(carrier.HasOverlap(aura.GetId()));
    EXPECT_EQ(carrier.GetCarriedEffectAreas(), std::vector<ObjectId>{aura.GetId()});

    // The carrier walks away: its zone goes along through the creature services.
    signals.clear();
    carrier.SetPosition({10.0f, 0.0f, 0.0f}, true);
    // The zone now stands 9 units from the bystander, beyond its radius of 2, so the bystander is
    // signalled out while the carrier stays listed without a signal.
    CreatureServices::Get().MoveAreaOfEffect(aura.GetId(), area.GetId(), carrier.GetPositionValue());
    EXPECT_EQ(aura.GetPositionValue(), carrier.GetPositionValue());
    EXPECT_EQ(signals, Expect({{&bystander, 9}}));
    EXPECT_TRUE(carrier.HasOverlap(aura.GetId()));
}

TEST_F(AreasOfEffect, ARestoredZoneKeepsItsValuesAndFiresNoCreationEvent)
{
    GFF4Document document;
    GFF4StructDefinition root;
    // The zone declares its own fields, the definition becomes the root and the schema is applied
    // before the root struct is taken to be written to.
    CCAreaOfEffectObject::DeclareSaveFields(root, document);
    ASSERT_GE(document.SetRootStructDefinition(root), 0);
    ASSERT_TRUE(document.ApplySchema());
    GFF4Struct data = document.GetRootStruct();

    CCAreaOfEffectObject saved(InvalidObjectId);
    saved.SetShape(CCAreaOfEffectObject::RectangleShape, 2.0f, 6.0f);
    saved.SetCreatorId(31);
    saved.SetAbility(12);
    saved.SetDuration(2500, CCAreaOfEffectObject::TimedDuration);
    saved.SetPathGridStamp(true);
    saved.SaveToGff(data);

    CCAreaOfEffectObject loaded(InvalidObjectId);
    // A new zone waits to fire its creation event. Loading has to clear that, or a restored zone
    // would fire it a second time.
    EXPECT_TRUE(loaded.IsCreationEventPending());
    ASSERT_TRUE(loaded.LoadFromGff(nullptr, nullptr, &data));
    EXPECT_FALSE(loaded.IsCreationEventPending());
    EXPECT_EQ(loaded.GetShape(), CCAreaOfEffectObject::RectangleShape);
    // The test sets a width and a length but no radius, so the loaded value is compared with the
    // one the saved zone gives.
    EXPECT_FLOAT_EQ(loaded.GetShapeRadius(), saved.GetShapeRadius());
    EXPECT_EQ(loaded.GetCorners().size(), 4u);
    EXPECT_EQ(loaded.GetCreatorId(), 31u);
    EXPECT_EQ(loaded.GetAbility(), 12);
    EXPECT_EQ(loaded.GetDuration(), 2500u);
    EXPECT_EQ(loaded.GetDurationType(), CCAreaOfEffectObject::TimedDuration);
    EXPECT_TRUE(loaded.GetPathGridStamp());
    EXPECT_FALSE(loaded.LoadFromGff(nullptr, nullptr, nullptr));
}

TEST_F(AreasOfEffect, ACloudCastByAnEffectStampsItsWholeRadiusInCellsAndLeavesNoneBehind)
{
    // A grid of 0.5-unit cells over 0..20; a cloud of radius 2.5 reaches five cells out.
    PathGridFixture::AreaGrid grid(area.GetId(), PathGridFixture::OpenGrid({0.0f, 0.0f, 0.0f}, 0.5f, 40, 40));
    // The fake tables are keyed by table, row and the hash of the column name. The effect below
    // names this row, and the cloud takes its shape, radius and tag from it.
    constexpr int32_t CloudRow = 4;
    rules.strings[{CCAreaOfEffectObject::AreaEffectTable, CloudRow, Crc32Wide(u"shape")}] = u"C";
    rules.floats[{CCAreaOfEffectObject::AreaEffectTable, CloudRow, Crc32Wide(u"radius")}] = 2.5f;
    rules.strings[{CCAreaOfEffectObject::AreaEffectTable, CloudRow, Crc32Wide(u"label")}] = u"poison_cloud";
    Standing& inside = Place({11.0f, 10.0f, 0.0f});

    // Registered before the effect is applied, since applying it is what makes the cloud, and
    // unregistered at the end so that later tests start without it.
    AreaOfEffects::RegisterEffectFactory();
    auto effect = std::make_unique<CGameEffect>(5);
    effect->SetDurationType(3);
    effect->SetInt(0, CloudRow);
    effect->SetAbilityId(9);
    effect->SetVector(0, {10.0f, 10.0f, 0.0f});
    // The area takes ownership of the effect, so the plain pointer is kept to read the id of the
    // cloud from it. It must not be used once the effect has been removed.
    CGameEffect* cast = effect.get();
    area.ApplyEffect(std::move(effect));
    CCAreaOfEffectObject* cloud = CCAreaOfEffectObject::Find(static_cast<ObjectId>(cast->GetAreaOfEffectId()));
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetTag(), YDBase::YDString(u"poison_cloud"));
    EXPECT_EQ(cloud->GetAbility(), 9);
    EXPECT_TRUE(inside.HasOverlap(cloud->GetId()));

    // Stamping is asked of zones placed with it; this one is stamped once it joins again.
    cloud->RemoveFromArea();
    cloud->SetPathGridStamp(true);
    cloud->AddToArea(&area, {10.0f, 10.0f, 0.0f}, false);
    int32_t stamped = 0;
    for (int32_t row = 0; row < grid->GetRowCount(); ++row)
    {
        for (int32_t column = 0; column < grid->GetColumnCount(); ++column)
        {
            const Math::Vector3f centre = grid->GetCellCentre(row, column);
            // The expected cells are worked out apart from the grid: a cell counts if its centre
            // lies within the radius. A centre at (12.25, 10.25) gives 5.125, under 6.25, and is
            // stamped; one at (12.25, 11.25) gives 6.625 and is not. A count of exactly 1 also
            // rules out double stamps.
            const bool within = (centre.x - 10.0f) * (centre.x - 10.0f) + (centre.y - 10.0f) * (centre.y - 10.0f) <=
                                2.5f * 2.5f;
            EXPECT_EQ(grid->GetAvoidanceCount(row, column), within ? 1 : 0) << row << "," << column;
            stamped += within ? 1 : 0;
        }
    }
    EXPECT_EQ(cloud->GetStampedCells().size(), static_cast<size_t>(stamped));

    // Removing the effect releases the cloud; its destroy event takes it out of the world.
    const ObjectId id = cloud->GetId();
    GetEffectsManager()->RemoveEffects(area, {}, true);
    EXPECT_EQ(cloud->GetOwningEffectId(), -1);
    EXPECT_TRUE(cloud->IsDestroyScheduled());
    cloud->HandleAIEvent(11, id, nullptr, 0, 0);
    EXPECT_EQ(CCAreaOfEffectObject::Find(id), nullptr);
    EXPECT_FALSE(inside.HasOverlap(id));
    for (int32_t row = 0; row < grid->GetRowCount(); ++row)
        for (int32_t column = 0; column < grid->GetColumnCount(); ++column)
            ASSERT_EQ(grid->GetAvoidanceCount(row, column), 0);
    AreaOfEffects::UnregisterEffectFactory();
}

// Ending an owned zone takes two destroy events. The first finds an owning effect and removes it,
// leaving the zone in place with owner -1; the second finds no owner and deletes the zone.
TEST_F(AreasOfEffect, AnOwnedZoneAskedToGoRemovesItsEffectFirst)
{
    AreaOfEffects::RegisterEffectFactory();
    rules.strings[{CCAreaOfEffectObject::AreaEffectTable, 1, Crc32Wide(u"shape")}] = u"C";
    rules.floats[{CCAreaOfEffectObject::AreaEffectTable, 1, Crc32Wide(u"radius")}] = 1.0f;
    auto effect = std::make_unique<CGameEffect>(5);
    effect->SetDurationType(3);
    effect->SetInt(0, 1);
    CGameEffect* cast = effect.get();
    area.ApplyEffect(std::move(effect));
    const ObjectId id = static_cast<ObjectId>(cast->GetAreaOfEffectId());
    CCAreaOfEffectObject* zone = CCAreaOfEffectObject::Find(id);
    ASSERT_NE(zone, nullptr);
    ASSERT_GE(zone->GetOwningEffectId(), 0);
    // The destroy event of an owned zone ends the effect; the effect's removal lets it go.
    zone->HandleAIEvent(11, id, nullptr, 0, 0);
    // The same object must still be there, since the lines below go on using the pointer.
    ASSERT_EQ(CCAreaOfEffectObject::Find(id), zone);
    EXPECT_EQ(zone->GetOwningEffectId(), -1);
    zone->HandleAIEvent(11, id, nullptr, 0, 0);
    EXPECT_EQ(CCAreaOfEffectObject::Find(id), nullptr);
    AreaOfEffects::UnregisterEffectFactory();
}
}
}
