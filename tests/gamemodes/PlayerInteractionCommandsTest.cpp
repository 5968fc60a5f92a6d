// The player's orders: the commands they queue on the actor, the script events its scripts hear
// (the interaction event after every order, the use event, the player-command event that every
// player command raises) and the AI master's queue, on creatures that record what reaches them.
#include "tests/world/objects/CreatureEventFixture.h"
#include "tests/world/objects/PlacedObjectFixture.h"

#include "gamemodes/PlayerInteractionCommands.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/items/CCItem.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PlayerInteractionCommandsTestLocal
{
namespace
{
using namespace CreatureWorld;
using Orders = PlayerInteractionCommands;

// The tests keep three ability ids apart: 7 is switched on through the creature's stats, 8 gets an
// event type in the rules table, and 11 has neither and so reaches the command queue.
constexpr int32_t SustainedAbility = 7;
constexpr int32_t EventAbility = 8;
constexpr int32_t AbilityEventType = 1234;

std::string Id(ObjectId id)
{
    // The signed cast makes InvalidObjectId print as -1, which is how the expected lines spell an
    // absent object.
    return std::to_string(static_cast<int32_t>(id));
}

// A creature that writes the script events signalled on it into the shared log.
struct Actor final : CCCreature
{
    explicit Actor(std::vector<std::string>& log_) : CCCreature(InvalidObjectId), log(log_) {}
    void SignalEvent(CScriptEvent* event) override
    {
        // The receiver owns the event it is handed, so it is deleted on return. The base class is
        // not called, so the signal ends here as a line of text.
        std::unique_ptr<CScriptEvent> owned(event);
        std::string line = "on " + Id(GetId()) + ": event " + std::to_string(event->GetEventType()) + " from " +
                           Id(event->GetCreator()) + " to " + Id(event->GetTarget());
        // The first integer is logged for the other events because it tells orders apart: event 94
        // carries the type of the queued command (31 for a use) and event 78 the action asked for
        // (2).
        if (event->GetEventType() != PlayerInteractionCommands::InteractionEvent)
            line += " int " + std::to_string(event->GetInt(0));
        log.push_back(line);
    }
    // Both actors and the game services write to this one vector of the fixture, so lines keep
    // their order across all three.
    std::vector<std::string>& log;
};

// The faction table, the AI levels and the main AI master as the orders reach them.
struct Game final : CreatureServices
{
    // Install hands back the services that were in place. They are kept so that the destructor can
    // put them back for the next test.
    explicit Game(std::vector<std::string>& log_) : log(log_) { previous = Install(this); }
    ~Game() override { Install(previous); }

    // Hostility counts both ways: one inserted pair {hero, other} also refuses an order that other
    // gives against the hero.
    bool AreHostile(ObjectId a, ObjectId b) override { return hostile.count({a, b}) || hostile.count({b, a}); }
    void SetAILevel(AI::IAIObject& object, int32_t level) override
    {
        // The request is only written down; this override does not change the object's level.
        log.push_back("level " + Id(object.GetAIObjectId()) + " " + std::to_string(level));
    }
    int32_t AddEventDelayed(int32_t days, int32_t ms, ObjectId caller, ObjectId target, int32_t kind,
                            void* payload) override
    {
        // The payload must be a heap-allocated CScriptEvent: it is cast whatever the kind says,
        // and deleted once its line is written.
        std::unique_ptr<CScriptEvent> event(static_cast<CScriptEvent*>(payload));
        log.push_back("master " + std::to_string(days) + "/" + std::to_string(ms) + " " + Id(caller) + "->" +
                      Id(target) + " kind " + std::to_string(kind) + ": event " +
                      std::to_string(event->GetEventType()) + " from " + Id(event->GetCreator()) + " to " +
                      Id(event->GetTarget()) + " ability " + std::to_string(event->GetInt(0)) + " item " +
                      Id(event->GetObjectId(0)));
        return 1;
    }

    std::vector<std::string>& log;
    std::set<std::pair<ObjectId, ObjectId>> hostile;
    CreatureServices* previous = nullptr;
};

// Member order matters here. The log comes first because the game and the actors hold references
// to it, and the game comes before the actors so that its services are installed while they are
// built and destroyed. The id strings come after the actors they are read from.
struct PlayerOrders : testing::Test, Fixture
{
    std::vector<std::string> log;
    PlacedObjectTest::CountingNodeSource nodes;
    Game game{log};
    Actor hero{log};
    Actor other{log};
    Health heroHealth{hero};
    Health otherHealth{other};
    Orders orders{nullptr};
    const std::string h = Id(hero.GetId());
    const std::string o = Id(other.GetId());

    ~PlayerOrders() override
    {
        // A destructor body runs before any member is destroyed, so queued commands and actions
        // are released while the node source, the game and the log still exist.
        for (Actor* actor : {&hero, &other})
        {
            actor->GetCommandQueue().ReleaseAll();
            actor->GetActionState()->ReleaseAll();
        }
    }

    // The commands queued on the creature, front first, then the log; both are emptied.
    std::vector<std::string> Take(CCCreature& creature)
    {
        std::vector<std::string> out;
        CommandQueue& queue = creature.GetCommandQueue();
        // The queue is only read in this loop, so the indices stay valid; the nodes are released
        // together after the last one has been written out.
        for (int32_t i = 0; i < queue.Count(); ++i)
        {
            const CommandNode& node = *queue.At(i);
            const CDataArrays& data = *node.GetParameters();
            std::string line = "command " + std::to_string(node.GetCommandType()) + " object " +
                               Id(data.GetObjectId(0)) + " int " + std::to_string(data.GetInt(0));
            // The text, the second object and the point are read only for the command types whose
            // tests check them, so other lines stay short.
            if (node.GetCommandType() == Orders::ConverseCommand)
                line += " \"" + std::string(data.GetString(0).ToNarrow().c_str()) + "\"";
            if (node.GetCommandType() == Orders::UseAbilityCommand)
            {
                // The coordinates are cut to whole numbers and z is left out: {3.0f, 4.0f, 0.0f}
                // becomes "at 3,4".
                const Math::Vector3f point = data.GetVector(0);
                line += " item " + Id(data.GetObjectId(1)) + " at " + std::to_string(static_cast<int>(point.x)) +
                        "," + std::to_string(static_cast<int>(point.y));
            }
            // The mark goes with event 94: the talk order queues its command without it, and its
            // expected lines hold no event 94.
            out.push_back(line + (node.GetPlayerIssued() ? " (player)" : ""));
        }
        queue.ReleaseAll();
        // Commands come before log lines whatever happened first, so a result shows the order of
        // events among themselves but not against the queueing. As the log is shared, taking one
        // creature's commands also takes the events signalled on the other.
        out.insert(out.end(), log.begin(), log.end());
        log.clear();
        return out;
    }
};

TEST_F(PlayerOrders, EachOrderQueuesItsCommandAndTheInteractionEventFollows)
{
    // Player commands raise event 94 as they are queued; the interaction event (90) comes after
    // the order, except for abilities, whose scripts hear of the order before it is checked.
    struct Case
    {
        const char* order;
        std::function<void()> give;
        std::vector<std::string> expected;
    };
    // The cases run one after another on the same two actors, and Take empties queue and log
    // between them. A use with AttackAction must give exactly the lines of a plain attack: command
    // 1, then events 94 and 90, with no use event 78.
    const std::vector<Case> cases = {
        {"attack", [&] { orders.Attack(hero.GetId(), other.GetId()); },
         {"command 1 object " + o + " int 0 (player)", "on " + h + ": event 94 from " + h + " to -1 int 1",
          "on " + h + ": event 90 from " + h + " to " + o}},
        {"use", [&] { orders.Interact(hero.GetId(), other.GetId(), 2); },
         {"command 31 object " + o + " int 2 (player)", "on " + h + ": event 94 from " + h + " to -1 int 31",
          "on " + h + ": event 78 from " + h + " to " + o + " int 2", "on " + h + ": event 90 from " + h + " to " + o}},
        {"use as attack", [&] { orders.Interact(hero.GetId(), other.GetId(), Orders::AttackAction); },
         {"command 1 object " + o + " int 0 (player)", "on " + h + ": event 94 from " + h + " to -1 int 1",
          "on " + h + ": event 90 from " + h + " to " + o}},
        {"talk", [&] { orders.Talk(hero.GetId(), other.GetId(), YDBase::YDString(u"c_intro")); },
         {"command 18 object " + o + " int 0 \"c_intro\"", "on " + h + ": event 90 from " + h + " to " + o}},
        {"ability", [&] { orders.UseAbility(11, hero.GetId(), InvalidObjectId, other.GetId(), {3.0f, 4.0f, 0.0f}); },
         {"command 25 object " + o + " int 11 item -1 at 3,4 (player)",
          "on " + h + ": event 90 from " + h + " to " + o, "on " + h + ": event 94 from " + h + " to -1 int 25"}},
        {"signal", [&] { orders.SignalInteraction(hero.GetId(), InvalidObjectId); },
         {"on " + h + ": event 90 from " + h + " to -1"}},
    };
    // The listener has to be awake: at level 0 the talk order would add a "level" line and the
    // exact comparison would fail.
    other.SetAILevel(2);
    for (const Case& c : cases)
    {
        c.give();
        EXPECT_EQ(Take(hero), c.expected) << c.order;
    }
}

TEST_F(PlayerOrders, RefusedOrdersQueueNothingAndRaiseNoEvent)
{
    // An item has a valid id but is no creature, so it can stand as the actor of an order that
    // must be refused.
    CCItem thing(InvalidObjectId);
    game.hostile.insert({hero.GetId(), other.GetId()});
    // Zero health makes the hero the dead caster of the last case. The "ability 0" case has other
    // as its caster, who is alive, so that its refusal does not come from the caster's death.
    heroHealth.current = 0.0f;
    const struct
    {
        const char* order;
        std::function<void()> give;
    } cases[] = {
        {"use of no object", [&] { orders.Interact(other.GetId(), InvalidObjectId, 2); }},
        {"use by an item", [&] { orders.Interact(thing.GetId(), other.GetId(), 2); }},
        {"attack by an item", [&] { orders.Attack(thing.GetId(), other.GetId()); }},
        {"talk to nobody", [&] { orders.Talk(other.GetId(), 9999, YDBase::YDString()); }},
        {"talk to a hostile", [&] { orders.Talk(other.GetId(), hero.GetId(), YDBase::YDString()); }},
        {"ability 0", [&] { orders.UseAbility(0, other.GetId(), InvalidObjectId, hero.GetId(), {}); }},
        {"ability of the dead", [&] { orders.UseAbility(11, hero.GetId(), InvalidObjectId, other.GetId(), {}); }},
    };
    for (const auto& c : cases)
    {
        c.give();
        // The first Take drains the shared log and so catches an event signalled on either actor;
        // the second adds the check of other's own queue.
        EXPECT_TRUE(Take(hero).empty()) << c.order;
        EXPECT_TRUE(Take(other).empty()) << c.order;
    }
    EXPECT_FALSE(orders.UseObject(other.GetId(), InvalidObjectId, 2));
    EXPECT_FALSE(orders.QueueAttack(thing.GetId(), other.GetId()));
}

TEST_F(PlayerOrders, TalkWakesAListenerAtAILevelZero)
{
    other.SetAILevel(0);
    orders.Talk(hero.GetId(), other.GetId(), YDBase::YDString());
    const std::vector<std::string> taken = Take(hero);
    ASSERT_FALSE(taken.empty());
    // The line must appear exactly once, but its place among the command and the events is left
    // open.
    EXPECT_EQ(std::count(taken.begin(), taken.end(), "level " + o + " 1"), 1);

    other.SetAILevel(2);
    orders.Talk(hero.GetId(), other.GetId(), YDBase::YDString());
    // Searching backwards from position 0 can match only at the start of the line, so npos means
    // that the line does not begin with "level".
    for (const std::string& line : Take(hero))
        EXPECT_EQ(line.rfind("level", 0), std::string::npos) << "a listener awake already keeps its level";
}

TEST_F(PlayerOrders, AbilityUsesStopAtASustainedAbilityABlockingItemOrAnEventOfTheTable)
{
    // The key is table, row, column. Only the row of ability 8 is given an event type.
    creatures.rules.ints[{ItemRules::AbilityTable, EventAbility, Orders::AbilityEventColumn}] = AbilityEventType;
    CCCreatureStats& stats = *hero.GetStats();
    // The interaction event is raised before the checks, so this line is expected in all three
    // parts, whatever stops the ability.
    const std::string signalled = "on " + h + ": event 90 from " + h + " to " + o;

    // A sustained ability that is on goes off instead of being used again.
    stats.SetAbilityActive(SustainedAbility, true, true);
    // Without this check the later one would also pass if the ability had never been switched on.
    ASSERT_TRUE(stats.IsAbilityActive(SustainedAbility));
    orders.UseAbility(SustainedAbility, hero.GetId(), InvalidObjectId, other.GetId(), {});
    EXPECT_FALSE(stats.IsAbilityActive(SustainedAbility));
    EXPECT_EQ(Take(hero), std::vector<std::string>{signalled});

    // An item that its property checks refuse (a broken one) blocks the use, after the event.
    CCItem broken(InvalidObjectId);
    // Ability 11 without an item is queued in the test of accepted orders, so here the damaged
    // item is what makes the difference.
    broken.SetDamaged(1);
    orders.UseAbility(11, hero.GetId(), broken.GetId(), other.GetId(), {});
    EXPECT_EQ(Take(hero), std::vector<std::string>{signalled});

    // An ability with an event type in its row raises that event on the caster through the AI
    // master instead of queueing the use command.
    CCItem wand(InvalidObjectId);
    // The wand is undamaged and passes the item check. The event then goes from the hero to the
    // hero with no delay, although the order names other as its target, and it carries ability 8
    // and the wand.
    orders.UseAbility(EventAbility, hero.GetId(), wand.GetId(), other.GetId(), {});
    EXPECT_EQ(Take(hero), (std::vector<std::string>{signalled, "master 0/0 " + h + "->" + h + " kind 10: event " +
                                                                   std::to_string(AbilityEventType) + " from " + h +
                                                                   " to " + h + " ability 8 item " + Id(wand.GetId())}));
}
}
}
