// A dead creature's loot, body bag and corpse fade: when a bag is made or moved and in what order
// it is set up, the fade permission in its order, hastening the fade (script delays at the ends of
// the range included), releasing the bag, forwarding mouse-over and highlight, and the dead time
// the frame step counts.
#include "CreatureEventFixture.h"
#include "world/objects/creature/Appearance.h"
#include "ItemRulesFake.h"

#include "world/actions/CGameEffect.h"
#include "world/items/BodyBagServices.h"
#include "world/items/CCItem.h"
#include "world/items/Equipment.h"
#include "world/items/Inventory.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace CreatureDeathTestLocal
{
namespace
{
using namespace CreatureWorld;

constexpr uint32_t AppearanceKindColumn = 0x98bfb469u;
// The one row that creatures given a kind share: SetKind overwrites its cell, so a test has to
// check a creature before it sets the kind of the next one.
constexpr int32_t KindAppearanceType = 50;

std::vector<std::string>* g_log = nullptr;

void Note(const std::string& line)
{
    if (g_log)
        g_log->push_back(line);
}

// Installs itself and puts the former services back when it goes, so such objects have to be
// destroyed in the reverse order of their construction.
struct Effects final : WorldObjectServices
{
    Effects() { previous = Install(this); }
    ~Effects() override { Install(previous); }
    // Logged first and then passed to the base class, so whatever the base does with the effect
    // still happens. Removal below is logged and goes no further.
    bool ApplyEffect(SEffectsHolder& holder, CGameEffect* effect) override
    {
        Note("apply effect " + std::to_string(effect->GetType()) + " to " + std::to_string(holder.GetEffectsObjectId()));
        return WorldObjectServices::ApplyEffect(holder, effect);
    }
    void RemoveEffects(SEffectsHolder& holder, int32_t type, int32_t) override
    {
        Note("remove effect " + std::to_string(type) + " from " + std::to_string(holder.GetEffectsObjectId()));
    }
    WorldObjectServices* previous = nullptr;
};

// Answers for the party's pool alone; the other calls fall to the defaults of CreatureServices.
struct Party final : CreatureServices
{
    Party() { previous = Install(this); }
    ~Party() override { Install(previous); }
    bool IsInPartyPool(ObjectId id) override { return pool.count(id) != 0; }
    CreatureServices* previous = nullptr;
    std::set<ObjectId> pool;
};

// Plot and name are logged and passed on, so a test can check both the order of the calls and the
// state they leave, as with IsPlot. Mouse-over and highlight are logged only.
struct Bag final : ObjectFakes::Placed
{
    void SetPlot(bool plot) override
    {
        Note("bag plot " + std::to_string(plot));
        Placed::SetPlot(plot);
    }
    void SetName(const TlkString& name) override
    {
        Note("bag name");
        Placed::SetName(name);
    }
    void SetMouseOver(bool over) override { Note("bag mouse-over " + std::to_string(over)); }
    void SetHighlightRequest(bool request) override { Note("bag highlight " + std::to_string(request)); }
};

// Makes real Bag objects and hands out their ids, so the creature's code reaches them as it would
// any other object. Owner and activation are recorded without an effect on the bag.
struct Bags final : BodyBagServices
{
    Bags() { previous = Install(this); }
    ~Bags() override { Install(previous); }
    ObjectId CreateBodyBag(ObjectId area, const YDBase::YDString& name, const Math::Vector3f& at) override
    {
        Note("create " + ObjectFakes::Narrow(name) + " in " + std::to_string(area) + " at " + ObjectFakes::Num(at.x));
        // Held by pointer, so a reference a test keeps to one bag stays good when the vector grows
        // for the next.
        made.push_back(std::make_unique<Bag>());
        return made.back()->GetId();
    }
    void SetOwner(ObjectId bag, ObjectId owner) override
    {
        Note("owner of " + std::to_string(bag) + " is " + std::to_string(owner));
    }
    void Activate(ObjectId bag, bool active) override
    {
        Note("activate " + std::to_string(bag) + " " + std::to_string(active));
    }
    BodyBagServices* previous = nullptr;
    std::vector<std::unique_ptr<Bag>> made;
};

struct CreatureDeath : ::testing::Test
{
    ObjectFakes::World world;
    Effects effects;
    Party party;
    ObjectFakes::TableRules rules;
    Bags bags;
    Area area;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<CCCreature>> made;
    std::vector<std::unique_ptr<Health>> health;

    CreatureDeath() { g_log = &log; }
    ~CreatureDeath() override
    {
        // The log is detached first so that nothing written during teardown reaches it. Then the
        // health goes before the creatures, because a Health clears its entry in its creature's
        // stats when it is destroyed. All this happens while the services are still installed.
        g_log = nullptr;
        health.clear();
        made.clear();
    }
    CCCreature& Make(bool dead, const Math::Vector3f& at = {4.0f, 5.0f, 0.0f})
    {
        made.push_back(MakeCreature(&area, at));
        // Dead or alive is purely a matter of current health here: 0 for a corpse, 30 for a living
        // creature.
        health.push_back(std::make_unique<Health>(*made.back(), dead ? 0.0f : 30.0f));
        return *made.back();
    }
    void SetKind(CCCreature& creature, int32_t kind)
    {
        // The cell is filled before the type is set, so the kind is there whether it is looked up
        // at once or later.
        rules.ints[{ItemRules::AppearanceTable, KindAppearanceType, AppearanceKindColumn}] = kind;
        creature.GetAppearance()->SetAppearanceType(KindAppearanceType);
    }
    static void SetKeepVariable(CCCreature& creature, int32_t value)
    {
        // The fifth integer variable keeps a corpse.
        for (const char16_t* name : {u"a", u"b", u"c", u"d", u"keep"})
            creature.GetVariables().SetInt(ScriptVarTable::Name(name), 0, true, false);
        // Five names are added in order first, which makes this one the fifth of a new creature's
        // table; the position counts, so the four before it must not be left out.
        creature.GetVariables().SetInt(ScriptVarTable::Name(u"keep"), value, true, false);
    }
    static std::unique_ptr<CCItem> Item(bool droppable)
    {
        auto item = std::make_unique<CCItem>(InvalidObjectId);
        item->SetDroppable(droppable);
        return item;
    }
};

TEST_F(CreatureDeath, LootIsMoneyOrADroppableItemCarriedOrWorn)
{
    // Holds an item in both places, neither of them droppable, so owning things is not enough. The
    // three creatures after it add one source of loot each: a single coin, a carried item, a worn
    // item.
    CCCreature& poor = Make(true);
    ASSERT_TRUE(poor.GetInventory()->AddItem(Item(false)).Succeeded());
    ASSERT_TRUE(poor.GetEquipment()->PutItem(Item(false), 5, -1).Succeeded());
    EXPECT_FALSE(poor.HasLoot());

    CCCreature& rich = Make(true);
    rich.GetInventory()->GetMoney().Set(1);
    EXPECT_TRUE(rich.HasLoot());

    CCCreature& carrying = Make(true);
    ASSERT_TRUE(carrying.GetInventory()->AddItem(Item(true)).Succeeded());
    EXPECT_TRUE(carrying.HasLoot());

    CCCreature& wearing = Make(true);
    ASSERT_TRUE(wearing.GetEquipment()->PutItem(Item(true), 5, -1).Succeeded());
    EXPECT_TRUE(wearing.HasLoot());
}

// Force makes up for missing loot and for a creature waiting in a pool, but not for a missing
// area: the last row has loot and force and still gets no bag.
TEST_F(CreatureDeath, ABagIsMadeOnlyForALootedCorpseInAnAreaUnlessForced)
{
    struct Case
    {
        const char* name;
        bool dead;
        bool loot;
        bool pooled;
        bool inArea;
        bool force;
        bool made;
    };
    const Case cases[] = {
        {"dead with loot", true, true, false, true, false, true},
        {"alive", false, true, false, true, false, false},
        {"dead without loot", true, false, false, true, false, false},
        {"dead without loot, forced", true, false, false, true, true, true},
        {"waiting in a creature pool", true, true, true, true, false, false},
        {"pooled, forced", true, true, true, true, true, true},
        {"outside an area, forced", true, true, false, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCCreature& creature = Make(c.dead);
        if (c.loot)
            creature.GetInventory()->GetMoney().Set(10);
        if (c.pooled)
            creature.CreatePoolEntry(u"pool");
        if (!c.inArea)
            creature.SetAreaId(InvalidObjectId);
        // The bags of earlier cases stay in the vector, so the count is compared with its value
        // just before the call.
        const size_t before = bags.made.size();
        creature.SpawnBodyBag(c.force);
        EXPECT_EQ(bags.made.size(), before + (c.made ? 1 : 0));
        EXPECT_EQ(creature.GetBodyBagId() != InvalidObjectId, c.made);
    }
}

TEST_F(CreatureDeath, TheBagIsSetUpInOrderAndASecondSpawnMovesIt)
{
    CCCreature& creature = Make(true);
    creature.GetInventory()->GetMoney().Set(10);
    creature.SetOrientation({1.0f, 0.0f, 0.0f});
    creature.SpawnBodyBag(false);
    ASSERT_EQ(bags.made.size(), 1u);
    Bag& bag = *bags.made[0];
    const std::string id = std::to_string(bag.GetId());
    const std::string self = std::to_string(creature.GetId());
    // The log was not cleared, so the comparison also shows that making, paying and turning the
    // creature leave no lines. The 4 is the x of the default place (4, 5, 0).
    EXPECT_EQ(log, (std::vector<std::string>{
                       "create gen_ip_bodybag in " + std::to_string(area.GetId()) + " at 4",
                       "apply effect 2 to " + self,
                       "owner of " + id + " is " + self,
                       "activate " + id + " 1",
                       "bag plot 1",
                       // Made interactive, a placeable drops any interaction effect of its own.
                       "remove effect 2 from " + id,
                       "bag name",
                   }));
    EXPECT_EQ(creature.GetBodyBagId(), bag.GetId());
    EXPECT_EQ(bag.GetPositionValue(), creature.GetPositionValue());
    EXPECT_EQ(bag.GetFacing(), creature.GetFacing());
    EXPECT_TRUE(bag.IsInteractive());
    EXPECT_TRUE(bag.IsPlot());

    // The corpse was moved: the same bag follows it.
    creature.SetPosition({7.0f, 1.0f, 0.0f}, true);
    creature.SpawnBodyBag(false);
    EXPECT_EQ(bags.made.size(), 1u);
    EXPECT_EQ(bag.GetPositionValue(), creature.GetPositionValue());
}

TEST_F(CreatureDeath, FadePermissionInItsOrder)
{
    // Except for the last row, a row sets one reason at a time, or one reason and what lifts it:
    // no permanent death holds a corpse back, but not one that came from a pool. A kind of 0 or 3
    // lets it fade and 1 does not. The last row sets several reasons against fading and the forced
    // flag wins.
    struct Case
    {
        const char* name;
        bool forced;
        bool noPermDeath;
        bool pooled;
        int32_t combatant;
        bool inPartyPool;
        int32_t keep;
        int32_t kind;
        bool fades;
    };
    const Case cases[] = {
        {"plain corpse", false, false, false, 0, false, 0, 0, true},
        {"kind 3 vanishes", false, false, false, 0, false, 0, 3, true},
        {"other kinds stay", false, false, false, 0, false, 0, 1, false},
        {"no permanent death", false, true, false, 0, false, 0, 0, false},
        {"no permanent death from a pool", false, true, true, 0, false, 0, 0, true},
        {"combatant", false, false, false, 1, false, 0, 0, false},
        {"in the party's pool", false, false, false, 0, true, 0, 0, false},
        {"kept by its variable", false, false, false, 0, false, 1, 0, false},
        {"forced beats everything", true, true, false, 1, true, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCCreature& creature = Make(true);
        if (c.forced)
            creature.HastenCorpseFade(0);
        creature.SetNoPermDeath(c.noPermDeath);
        if (c.pooled)
            creature.CreatePoolEntry(u"pool");
        creature.SetCombatant(c.combatant);
        if (c.inPartyPool)
            party.pool.insert(creature.GetId());
        // Runs for a value of 0 too, so the plain rows show that a fifth variable which exists but
        // is 0 does not keep the corpse.
        SetKeepVariable(creature, c.keep);
        SetKind(creature, c.kind);
        EXPECT_EQ(creature.CanCorpseFade(), c.fades);
    }
}

// The new dead time is lifetime - fade - delay - 1, one millisecond short of the point where the
// fade starts: 60000 - 2000 - 5000 - 1 = 52999. A dead time of 58000 is still set back to 57999,
// while 58001 is past that point and stays. The largest delay gives -2147425648, which fits; the
// most negative one would pass the top of the range and is held at INT32_MAX.
TEST_F(CreatureDeath, HasteningSetsTheDeadTimeSoTheFadeStartsAfterTheDelay)
{
    struct Case
    {
        const char* name;
        int32_t deadTime;
        int32_t delay;
        int32_t expected;
    };
    // Lifetime 60000, fade 2000.
    const Case cases[] = {
        {"at once", 0, 0, 57999},
        {"after five seconds", 10000, 5000, 52999},
        {"exactly the fade left", 58000, 0, 57999},
        {"fade already begun", 58001, 0, 58001},
        {"longest script delay", 0, INT32_MAX, 58000 - INT32_MAX - 1},
        {"negative script delay", 0, INT32_MIN, INT32_MAX},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CCCreature& creature = Make(true);
        creature.SetDeathTimer(c.deadTime);
        creature.HastenCorpseFade(c.delay);
        // Holds in the row where the timer stays as it was as well: the flag does not depend on
        // the timer being changed.
        EXPECT_TRUE(creature.IsCorpseFadeForced());
        EXPECT_EQ(creature.GetDeathTimer(), c.expected);
    }
}

TEST_F(CreatureDeath, AVanishingCreatureIsHastenedOnEverySpawnAttempt)
{
    // Still alive, so no bag can come of it, yet the attempt hastens the fade, here with a delay
    // of 1000.
    CCCreature& creature = Make(false);
    SetKind(creature, 3);
    creature.SpawnBodyBag(false);
    EXPECT_TRUE(bags.made.empty());
    EXPECT_TRUE(creature.IsCorpseFadeForced());
    EXPECT_EQ(creature.GetDeathTimer(), 60000 - 2000 - 1000 - 1);
}

TEST_F(CreatureDeath, ReleasingTheBagEndsTheInteractionAndHastensAFadingCorpse)
{
    CCCreature& kept = Make(true);
    kept.GetInventory()->GetMoney().Set(10);
    kept.SpawnBodyBag(false);
    const ObjectId bag = kept.GetBodyBagId();
    // A combatant's corpse may not fade, so this first release takes away the interaction but
    // neither hastens the fade nor lets go of the bag's id.
    kept.SetCombatant(1);
    log.clear();
    kept.ReleaseBodyBag(false);
    EXPECT_EQ(log.front(), "remove effect 2 from " + std::to_string(kept.GetId()));
    // The qualified name calls the base class's version directly and so passes by whatever a
    // derived class answers.
    EXPECT_FALSE(kept.CCObject::IsInteractive());
    EXPECT_EQ(kept.GetBodyBagId(), bag);
    EXPECT_FALSE(kept.IsCorpseFadeForced());

    kept.SetCombatant(0);
    kept.ReleaseBodyBag(true);
    EXPECT_EQ(kept.GetBodyBagId(), InvalidObjectId);
    EXPECT_TRUE(kept.IsCorpseFadeForced());
    // The dead time was still 0, so hastening without delay sets 60000 - 2000 - 1.
    EXPECT_EQ(kept.GetDeathTimer(), 57999);
}

TEST_F(CreatureDeath, MouseOverAndHighlightReachTheBag)
{
    CCCreature& creature = Make(true);
    creature.SetMouseOver(true);
    EXPECT_TRUE(log.empty()) << "no bag yet";
    // Forced, since the creature has nothing to loot. The set-up of the bag writes its own lines,
    // which the clear below removes.
    creature.SpawnBodyBag(true);
    log.clear();
    creature.SetMouseOver(true);
    creature.SetHighlightRequest(true);
    creature.SetHighlightRequest(false);
    EXPECT_EQ(log, (std::vector<std::string>{"bag mouse-over 1", "bag highlight 1", "bag highlight 0"}));
    EXPECT_FALSE(creature.IsHighlightRequested());
}

TEST_F(CreatureDeath, TheFrameStepCountsTheTimeDeadOnly)
{
    // Installed over the fixture's Effects for this test. As a local it is destroyed before the
    // fixture, so the former services come back in the right order.
    GameServices game;
    // The frame step runs the corpse step of a creature in the world whose death leaves a corpse.
    const auto decaying = [](CCCreature& creature) {
        creature.SetInWorld(true);
        GiveDecayingDeathPose(creature);
    };
    CCCreature& alive = Make(false);
    decaying(alive);
    alive.AIUpdate(0.1f);
    EXPECT_EQ(alive.GetDeathTimer(), 0);

    CCCreature& dead = Make(true);
    decaying(dead);
    dead.AIUpdate(0.1f);
    dead.AIUpdate(0.25f);
    // Seconds become whole milliseconds and add up over the steps: 100 + 250.
    EXPECT_EQ(dead.GetDeathTimer(), 350);

    // 100 more would pass the top of the range by 90; the count has to stop there and not wrap to
    // a negative dead time.
    dead.SetDeathTimer(INT32_MAX - 10);
    dead.AIUpdate(0.1f);
    EXPECT_EQ(dead.GetDeathTimer(), INT32_MAX);
}
}
}
