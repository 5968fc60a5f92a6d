// A creature's perceived set and perception events, the volumes it stands in with their enter and
// exit events, whether it can be targeted, its status effect and the event of property 8.
#include "CreatureEventFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace CreaturePerceptionTestLocal
{
namespace
{
using namespace CreatureWorld;

// Holds the event by value, so a test can still inspect it after the queued payload has been
// deleted.
struct QueuedEvent
{
    ObjectId caller;
    ObjectId target;
    int32_t eventId;
    CScriptEvent event;
};

struct PerceptionGame final : CreatureServices
{
    // Takes the place of the installed services and remembers them; the destructor puts them back,
    // so instances must be destroyed in reverse order of creation.
    PerceptionGame() { previous = Install(this); }
    ~PerceptionGame() override { Install(previous); }

    bool HasPlayerParty() override { return true; }
    bool IsInPlayerParty(ObjectId id) override { return party.count(id) != 0; }
    int32_t GetPartyRelation(int32_t) override { return 1; }
    // Takes ownership of the payload: the unique_ptr deletes it once a copy is stored. The payload
    // must really be a CScriptEvent, because the cast from void* checks nothing. The event is kept
    // and never delivered, so a test sees only what was queued.
    int32_t AddEventDelayed(int32_t, int32_t, ObjectId caller, ObjectId target, int32_t eventId, void* payload) override
    {
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        queued.push_back({caller, target, eventId, *event});
        return 1;
    }
    // Looks the pair up both ways round, so one entry makes two creatures hostile to each other.
    bool AreHostile(ObjectId a, ObjectId b) override { return hostile.count({a, b}) || hostile.count({b, a}); }
    void MoveAreaOfEffect(ObjectId effectArea, ObjectId, const Math::Vector3f&) override { moved.push_back(effectArea); }
    bool DoesGameModeShowStatusEffects() override { return showStatus; }
    // Answers only for the one configured bag; for another id it returns false and leaves both
    // outputs untouched.
    bool GetBodyBagState(ObjectId bag, bool& usable, bool& hasItems) override
    {
        if (bag != bodyBag)
            return false;
        usable = bagUsable;
        hasItems = bagHasItems;
        return true;
    }
    bool HasLoot(ObjectId) override { return loot; }

    std::vector<int32_t> Types() const
    {
        std::vector<int32_t> types;
        for (const QueuedEvent& queuedEvent : queued)
            types.push_back(queuedEvent.event.GetEventType());
        return types;
    }

    CreatureServices* previous = nullptr;
    std::set<ObjectId> party;
    std::set<std::pair<ObjectId, ObjectId>> hostile;
    std::vector<QueuedEvent> queued;
    std::vector<ObjectId> moved;
    bool showStatus = true;
    ObjectId bodyBag = InvalidObjectId;
    bool bagUsable = true;
    bool bagHasItems = false;
    bool loot = false;
};

// A trigger or area of effect that writes down its enter (8) and exit (9) events.
struct Volume final : CCObject
{
    Volume(GameObjectType type, std::vector<std::pair<ObjectId, int32_t>>& log_)
        : CCObject(type, InvalidObjectId), log(log_)
    {
    }
    void UpdateHostility() override {}
    void AITick() override {}
    void SignalEventWithObject(bool flag, ObjectId creator, ObjectId, int32_t, bool) override
    {
        log.emplace_back(GetId(), flag ? 8 : 9);
        creators.push_back(creator);
    }
    // Shared by the volumes of a test, so the order of events across different volumes can be
    // checked; the creators below are kept per volume instead.
    std::vector<std::pair<ObjectId, int32_t>>& log;
    std::vector<ObjectId> creators;
};

struct CreaturePerception : ::testing::Test
{
    ObjectFakes::World world;
    GameServices game;
    PerceptionGame services;
    Area area;
    std::vector<std::unique_ptr<CCCreature>> creatures;
    std::vector<std::unique_ptr<Health>> health;
    std::vector<std::unique_ptr<Volume>> volumes;
    std::vector<std::pair<ObjectId, int32_t>> signals;

    CreaturePerception() { game.mode = 0; }
    ~CreaturePerception() override
    {
        // Health goes before the creatures because each entry was built on a reference to one.
        // Clearing both here, in the destructor body, also ends them while the volumes, the area
        // and the services still exist; the volumes, declared later, would otherwise be destroyed
        // first.
        health.clear();
        creatures.clear();
    }

    // Adds one creature and its health together, so the same index finds both and health.back()
    // belongs to the newest creature. The returned pointer stays valid when the vector grows,
    // since the vector holds unique_ptrs and not the creatures themselves.
    CCCreature* Make(const Math::Vector3f& at = {0.0f, 0.0f, 0.0f})
    {
        creatures.push_back(MakeCreature(&area, at));
        creatures.back()->SetInteractive(true);
        creatures.back()->SetEnabled(true);
        health.push_back(std::make_unique<Health>(*creatures.back()));
        return creatures.back().get();
    }
    // Must come before the trigger it should influence, as the services are asked for hostility at
    // the time of the call.
    void MakeHostile(CCCreature& a, CCCreature& b) { services.hostile.insert({a.GetId(), b.GetId()}); }
    ObjectId MakeVolume(GameObjectType type)
    {
        volumes.push_back(std::make_unique<Volume>(type, signals));
        return volumes.back()->GetId();
    }
    // Fixes everything but the two creatures, using the fixture's area and the observer's own
    // position. The result is 1 when the perception counted as new and 0 when nothing happened.
    int32_t Trigger(CCCreature& self, const CCCreature& other)
    {
        return self.TriggerPerception(other.GetId(), true, area.GetId(), true, self.GetPositionValue());
    }
};

// --- perception ----------------------------------------------------------------------------------

TEST_F(CreaturePerception, AVisibleCreatureIsKeptAndSignalledOnce)
{
    CCCreature* self = Make();
    CCCreature* other = Make({10.0f, 0.0f, 0.0f});
    // In stealth but not hostile: nothing to hide from, so it is kept.
    other->SetStealthMode(2);
    // Party membership of the observer is what lets the perceived creature become shown; the next
    // test has the same step without it.
    services.party.insert(self->GetId());

    // A creature does not perceive itself.
    EXPECT_EQ(Trigger(*self, *self), 0);
    EXPECT_EQ(Trigger(*self, *other), 1);
    // The other creature is already in the perceived set, so the repeat changes nothing and queues
    // nothing.
    EXPECT_EQ(Trigger(*self, *other), 0);
    EXPECT_EQ(self->GetPerceivedCreatures(), std::set<ObjectId>{other->GetId()});
    EXPECT_TRUE(other->IsShown());

    ASSERT_EQ(services.queued.size(), 1u);
    const QueuedEvent& queued = services.queued[0];
    EXPECT_EQ(queued.caller, self->GetId());
    // The event is queued on the observer itself; the creature it saw travels inside the event.
    EXPECT_EQ(queued.target, self->GetId());
    EXPECT_EQ(queued.eventId, 10);
    EXPECT_EQ(queued.event.GetEventType(), CCCreature::PerceptionEventType);
    EXPECT_EQ(queued.event.GetTarget(), other->GetId());
    EXPECT_EQ(queued.event.GetInt(0), 0);
    EXPECT_EQ(queued.event.GetInt(1), 2);
    EXPECT_EQ(queued.event.GetInt(2), 0);
    EXPECT_EQ(queued.event.GetInt(3), 0);
    EXPECT_EQ(queued.event.GetObjectId(0), other->GetId());

    // Out of sight: nothing.
    CCCreature* far = Make({61.0f, 0.0f, 0.0f});
    // Distance 10 was within sight and 61 is beyond it, so the queue stays at the one event from
    // before.
    EXPECT_EQ(Trigger(*self, *far), 0);
    EXPECT_EQ(services.queued.size(), 1u);
}

TEST_F(CreaturePerception, AHiddenHostileCreatureIsSignalledOnEveryTriggerAndNeverKept)
{
    CCCreature* self = Make();
    CCCreature* other = Make({5.0f, 0.0f, 0.0f});
    MakeHostile(*self, *other);
    other->SetStealthMode(1);

    // The hidden creature never enters the set, so nothing remembers the earlier triggers and each
    // of the three queues its own event.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Trigger(*self, *other), 1);
    EXPECT_TRUE(self->GetPerceivedCreatures().empty());
    ASSERT_EQ(services.queued.size(), 3u);
    // The first integer is 1 for this hidden hostile creature, where the stealthy but friendly one
    // gave 0.
    EXPECT_EQ(services.queued[0].event.GetInt(0), 1);
    // A creature outside the party marks nothing as shown.
    EXPECT_FALSE(other->IsShown());

    // Out of stealth it is kept and signalled no more.
    other->SetStealthMode(0);
    EXPECT_EQ(Trigger(*self, *other), 1);
    EXPECT_EQ(Trigger(*self, *other), 0);
    // Three events while hidden plus one on coming out of stealth; the last trigger adds none.
    EXPECT_EQ(services.queued.size(), 4u);
    EXPECT_TRUE(self->HasHostilePerceived());
}

TEST_F(CreaturePerception, CombatantOneSuppressesEventsBetweenCreaturesOutsideTheParty)
{
    struct Case
    {
        int32_t selfCombatant;
        int32_t otherCombatant;
        bool otherInParty;
        bool eventEnabled;
        bool signalled;
    };
    // Value 1 on either side silences the event, as rows two and three show, but a party member
    // lifts that in row four. Value 2 silences nothing, and a disabled event is not sent even
    // between two creatures with value 0.
    const Case cases[] = {
        {0, 0, false, true, true},  {1, 0, false, true, false}, {0, 1, false, true, false},
        {1, 1, true, true, true},   {2, 0, false, true, true},  {0, 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        // Each row needs a fresh pair: a creature perceived in an earlier row would already be in
        // the set and the trigger would return 0.
        CCCreature* self = Make();
        CCCreature* other = Make({3.0f, 0.0f, 0.0f});
        self->SetCombatant(c.selfCombatant);
        other->SetCombatant(c.otherCombatant);
        if (c.otherInParty)
            services.party.insert(other->GetId());
        self->SetEventEnabled(CCCreature::PerceptionEventType, c.eventEnabled);
        services.queued.clear();
        // The perception itself is recorded whether or not the scripts hear of it.
        EXPECT_EQ(Trigger(*self, *other), 1);
        EXPECT_EQ(self->GetPerceivedCreatures().count(other->GetId()), 1u);
        EXPECT_EQ(services.queued.size(), c.signalled ? 1u : 0u)
            << c.selfCombatant << " " << c.otherCombatant << " " << c.otherInParty << " " << c.eventEnabled;
    }
}

TEST_F(CreaturePerception, ListingPerceivedCreaturesAllOrOnlyHostile)
{
    CCCreature* self = Make();
    CCCreature* friendly = Make({1.0f, 0.0f, 0.0f});
    CCCreature* enemy = Make({2.0f, 0.0f, 0.0f});
    EXPECT_FALSE(self->HasHostilePerceived());
    MakeHostile(*self, *enemy);
    // The enemy is perceived first, yet the expected list starts with the friendly creature: the
    // order follows the set of ids and not the order of perception.
    Trigger(*self, *enemy);
    Trigger(*self, *friendly);
    EXPECT_TRUE(self->HasHostilePerceived());

    const std::vector<ObjectId> all{friendly->GetId(), enemy->GetId()};
    const std::pair<int32_t, std::vector<ObjectId>> cases[] = {
        {0, all}, {1, {enemy->GetId()}}, {2, {}}, {-1, {}}};
    for (const auto& [flag, expected] : cases)
    {
        // The leftover 12345 proves that the list is emptied first, also for the flags 2 and -1,
        // which select nothing.
        std::vector<ObjectId> out{12345};
        self->ListPerceived(out, flag);
        EXPECT_EQ(out, expected) << flag;
    }
}

// --- volume overlaps -----------------------------------------------------------------------------

TEST_F(CreaturePerception, EnterAndExitEventsFollowTheVolumesAtTheUpdatePoint)
{
    CCCreature* self = Make();
    const ObjectId trigger = MakeVolume(GameObjectType::Trigger);
    const ObjectId effect = MakeVolume(GameObjectType::AreaOfEffect);
    const Math::Vector3f point(4.0f, 5.0f, 0.0f);

    // With no volume at the point nothing changes and the result is 0, but the area is still asked
    // once, with its own id and the exact point.
    EXPECT_EQ(self->UpdateOverlapsAt(point), 0);
    ASSERT_EQ(area.zoneQueries.size(), 1u);
    EXPECT_EQ(area.zoneQueries[0].first, area.GetId());
    EXPECT_EQ(area.zoneQueries[0].second, point);

    area.zones = {trigger, effect};
    // Two volumes are entered at once and the result is still 1: it tells that something changed,
    // not how many. Repeating the call with the same volumes gives 0.
    EXPECT_EQ(self->UpdateOverlapsAt(point), 1);
    EXPECT_EQ(self->UpdateOverlapsAt(point), 0);
    // The trigger is missing from the new answer while the creature still stands in it, so it gets
    // the exit event; the effect is in both and gets nothing.
    area.zones = {effect};
    EXPECT_EQ(self->UpdateOverlapsAt(point), 1);
    const std::vector<std::pair<ObjectId, int32_t>> expected{{trigger, 8}, {effect, 8}, {trigger, 9}};
    EXPECT_EQ(signals, expected);
    // The trigger received an enter and an exit, and both name the creature as creator.
    EXPECT_EQ(volumes[0]->creators, (std::vector<ObjectId>{self->GetId(), self->GetId()}));
    EXPECT_EQ(self->GetOverlaps(), std::vector<ObjectId>{effect});

    // A dead creature stands in nothing any more; a creature without an area is not asked.
    health[0]->current = 0.0f;
    // The area still reports the effect here, so the exit comes from the death alone.
    EXPECT_EQ(self->UpdateOverlapsAt(point), 1);
    EXPECT_EQ(signals.back(), (std::pair<ObjectId, int32_t>{effect, 9}));
    EXPECT_TRUE(self->GetOverlaps().empty());
    self->SetAreaId(InvalidObjectId);
    area.zones = {trigger};
    // A trigger is on offer at the point, but without an area id it is never entered.
    EXPECT_EQ(self->UpdateOverlapsAt(point), 0);
}

TEST_F(CreaturePerception, AnAreaOfEffectEnteredDuringAConversationIsEnteredAfterIt)
{
    CCCreature* self = Make();
    const ObjectId trigger = MakeVolume(GameObjectType::Trigger);
    const ObjectId effect = MakeVolume(GameObjectType::AreaOfEffect);
    const Math::Vector3f point(0.0f, 0.0f, 0.0f);
    area.zones = {trigger};
    self->UpdateOverlapsAt(point);
    // Drops the enter event from before the conversation, so the counts below cover only what
    // follows.
    signals.clear();

    // The conversation needs both the mode and the creature's presence in the scene; resetting the
    // mode alone ends it further down.
    game.mode = 4;
    game.inScene.insert(self->GetId());
    // Leaving the trigger and stepping into the effect in one update: only the exit is sent,
    // and the effect waits.
    area.zones = {effect};
    EXPECT_EQ(self->UpdateOverlapsAt(point), 1);
    EXPECT_EQ(signals, (std::vector<std::pair<ObjectId, int32_t>>{{trigger, 9}}));
    // The effect is still held back and was not added to the overlaps, so this update has nothing
    // to report.
    EXPECT_EQ(self->UpdateOverlapsAt(point), 0);
    // Triggers are entered even while talking.
    area.zones = {effect, trigger};
    EXPECT_EQ(self->UpdateOverlapsAt(point), 1);
    EXPECT_EQ(signals.back(), (std::pair<ObjectId, int32_t>{trigger, 8}));

    game.mode = 0;
    // Because the effect was never recorded as entered, the first update after the conversation
    // finds it as new and sends the delayed enter event.
    EXPECT_EQ(self->UpdateOverlapsAt(point), 1);
    EXPECT_EQ(signals.back(), (std::pair<ObjectId, int32_t>{effect, 8}));
    // Trigger left, trigger entered, effect entered: the waiting updates added no events of their
    // own.
    EXPECT_EQ(signals.size(), 3u);
}

TEST_F(CreaturePerception, CarriedEffectAreasMoveWithTheCreatureOutsideAConversation)
{
    CCCreature* self = Make();
    const ObjectId carried = MakeVolume(GameObjectType::AreaOfEffect);
    self->AddCarriedEffectArea(carried);
    const Math::Vector3f point(1.0f, 2.0f, 0.0f);

    game.mode = 4;
    game.inScene.insert(self->GetId());
    // During the conversation the carried area is neither moved nor entered.
    EXPECT_EQ(self->UpdateOverlapsInArea(point, area.GetId()), 0);
    EXPECT_TRUE(services.moved.empty());

    game.mode = 0;
    EXPECT_EQ(self->UpdateOverlapsInArea(point, area.GetId()), 1);
    EXPECT_EQ(services.moved, std::vector<ObjectId>{carried});
    // The area's own zone list is empty in this test, so the overlap can come only from the
    // carried list.
    EXPECT_EQ(self->GetOverlaps(), std::vector<ObjectId>{carried});
    EXPECT_EQ(signals, (std::vector<std::pair<ObjectId, int32_t>>{{carried, 8}}));

    self->RemoveCarriedEffectArea(carried);
    // Once no longer carried, the effect is in neither list and is left like another volume.
    EXPECT_EQ(self->UpdateOverlapsInArea(point, area.GetId()), 1);
    EXPECT_EQ(signals.back(), (std::pair<ObjectId, int32_t>{carried, 9}));
}

// --- targeting -----------------------------------------------------------------------------------

TEST_F(CreaturePerception, LivingCreaturesAreTargetableOutsideCombatAndByStateInIt)
{
    CCCreature* neutral = Make();
    CCCreature* member = Make();
    member->SetInParty(true);
    CCCreature* enemy = Make();
    // Becomes hostile without an entry in the hostile pairs; the assertion below guards the cases
    // that rely on it.
    enemy->UpdateHostility();
    ASSERT_TRUE(enemy->IsHostile());

    for (CCCreature* creature : {neutral, member, enemy})
        EXPECT_TRUE(creature->IsTargetable());

    // In this mode being alive is no longer enough: the neutral creature drops out, while the
    // member and the enemy stay targetable.
    game.mode = 1;
    EXPECT_FALSE(neutral->IsTargetable());
    EXPECT_TRUE(member->IsTargetable());
    EXPECT_TRUE(enemy->IsTargetable());
    neutral->GetCombatState()->state = 1;
    EXPECT_TRUE(neutral->IsTargetable());
    // The neutral creature becomes the player before its combat state goes back to 0, so the next
    // check passes on the player's identity alone.
    game.player = neutral->GetId();
    neutral->GetCombatState()->state = 0;
    EXPECT_TRUE(neutral->IsTargetable());

    // The base test comes first.
    neutral->SetEnabled(false);
    // It is still the player, which shows that a disabled creature is refused before the other
    // grounds are looked at.
    EXPECT_FALSE(neutral->IsTargetable());
}

TEST_F(CreaturePerception, ADeadCreatureIsTargetableOnlyAsALootableBody)
{
    CCCreature* body = Make();
    health.back()->current = 0.0f;
    // Only the id of this volume matters; what the bag holds is answered by the services below.
    const ObjectId bag = MakeVolume(GameObjectType::Placeable);
    services.bodyBag = bag;

    struct Case
    {
        bool hasBag;
        bool usable;
        bool loot;
        bool items;
        bool lootable;
    };
    // The body needs a bag, the bag must be usable, and there must be either loot or items. The
    // first two rows lack the bag or its use, the third has neither content, and the last two have
    // one kind each.
    const Case cases[] = {
        {false, true, true, true, false}, {true, false, true, true, false}, {true, true, false, false, false},
        {true, true, true, false, true},  {true, true, false, true, true},
    };
    for (const Case& c : cases)
    {
        body->SetLootContainerId(c.hasBag ? bag : InvalidObjectId);
        services.bagUsable = c.usable;
        services.loot = c.loot;
        services.bagHasItems = c.items;
        EXPECT_EQ(body->IsLootableBody(), c.lootable) << c.hasBag << c.usable << c.loot << c.items;
        // For a dead creature targeting follows the lootable answer exactly, in the mode where a
        // living one would be targetable anyway.
        EXPECT_EQ(body->IsTargetable(), c.lootable);
    }
    // A living creature is no body, whatever its bag holds.
    health.back()->current = 10.0f;
    // The last row left a usable bag with items, so only the restored health makes the difference.
    EXPECT_FALSE(body->IsLootableBody());
}

// --- status effect -------------------------------------------------------------------------------

TEST_F(CreaturePerception, StatusEffectMarksPartyHostileAndFightingCreatures)
{
    CCCreature* creature = Make();
    // Recomputes the effect before reading it, so each check reflects the state set just before.
    const auto effect = [&] {
        creature->UpdateStatusEffect(false);
        return creature->GetLoopingStatusEffect();
    };

    // Neither shown nor in the party: nothing to mark.
    creature->SetInCombat(true);
    // Fighting alone marks nothing until the creature is also shown.
    EXPECT_EQ(effect(), 0);
    creature->SetShown(true);
    EXPECT_EQ(effect(), 30002);

    creature->UpdateHostility();
    // Hostility outranks fighting: the creature is still in combat, but the effect changes from
    // 30002 to 30011.
    EXPECT_EQ(effect(), 30011);
    creature->SetStatusEffectVariant(1);
    // Read without a new update, so the variant takes effect at once: 30011 becomes 30012, and
    // variant 0 brings 30011 back.
    EXPECT_EQ(creature->GetLoopingStatusEffect(), 30012);
    creature->SetStatusEffectVariant(0);
    EXPECT_EQ(creature->GetLoopingStatusEffect(), 30011);

    creature->SetInParty(true);
    // Party membership outranks the hostility and combat set above. Being in the services' party
    // as well moves the effect on from 30005 to 30006.
    EXPECT_EQ(effect(), 30005);
    services.party.insert(creature->GetId());
    EXPECT_EQ(effect(), 30006);

    // Nothing in a mode that shows no status effects, on an inactive or a dead creature.
    services.showStatus = false;
    EXPECT_EQ(effect(), 0);
    // Each blocking condition is lifted before the next is tried, so every 0 has a single cause.
    services.showStatus = true;
    creature->SetDeactivateAfterAnimation(true);
    EXPECT_EQ(effect(), 0);
    creature->SetDeactivateAfterAnimation(false);
    health.back()->current = 0.0f;
    EXPECT_EQ(effect(), 0);
}

// --- property 8 ----------------------------------------------------------------------------------

TEST_F(CreaturePerception, RunningOutOfProperty8SignalsEvent64)
{
    CCCreature* creature = Make();
    // Without property 8 its value counts as 0.
    creature->OnManaOrStaminaChanged(1.0f);
    // The argument is the value before the change: from 1 to a current value of 0 counts as
    // running out.
    ASSERT_EQ(services.queued.size(), 1u);
    EXPECT_EQ(services.queued[0].event.GetEventType(), 64);
    EXPECT_EQ(services.queued[0].event.GetCreator(), creature->GetId());
    EXPECT_EQ(services.queued[0].eventId, 10);

    // Gives the creature the property with a current value of 0.5. It is local to the test and so
    // ends before the fixture destroys the creature.
    Health property(*creature, 0.5f, CCCreature::SpendableProperty);
    // From 1.5 down to 0.5 is a drop that does not reach 0, so no event.
    creature->OnManaOrStaminaChanged(1.5f);
    property.current = 0.0f;
    // Previous and current value are both 0, so nothing ran out in this call.
    creature->OnManaOrStaminaChanged(0.0f);
    creature->SetEventEnabled(64, false);
    creature->OnManaOrStaminaChanged(1.0f);
    EXPECT_EQ(services.queued.size(), 1u) << "still above 0, already at 0 before, and no script";
    creature->SetEventEnabled(64, true);
    // The same drop to 0 as the silenced one before, now with the event enabled, adds the second
    // event.
    creature->OnManaOrStaminaChanged(2.0f);
    EXPECT_EQ(services.Types(), (std::vector<int32_t>{64, 64}));

    // Through the stats' writers: only the step that reaches 0 signals.
    property.current = 3.0f;
    // The first write goes from 3 to 0 and signals; the second finds 0 already there and does not,
    // which leaves three events in all.
    creature->GetStats()->SetPropertyCurrent(CCCreature::SpendableProperty, 0.0f, true);
    creature->GetStats()->SetPropertyCurrent(CCCreature::SpendableProperty, 0.0f, true);
    EXPECT_EQ(services.Types(), (std::vector<int32_t>{64, 64, 64}));
}
}
}
