// The attack, ability and deathblow commands on creatures with recording models: which objects an
// ability may aim at, the approach and turn each start queues, the conjure's timing, the deathblow
// row given by the caller, and the sub-actions that turn, step, switch weapon sets, cast and play
// what effects ask of the body.
#include "CreatureAnimationFixture.h"

#include "base/hash/Crc32.h"
#include "base/math/Angles.h"
#include "script/data/CDataArrays.h"
#include "world/actions/AnimationRequests.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "world/items/CCPlaceable.h"
#include "world/items/Equipment.h"

#include <cmath>
#include <limits>

namespace CombatCommandsTestLocal
{
namespace
{
using namespace CreatureAnimation;

// Rules cells in these tests are keyed by table, row and the hash of the column name. This is the
// table that holds the abilities, with the ability id as the row.
constexpr int32_t AbilityTable = 1;
const uint32_t TypeColumn = Crc32Wide(u"abilitytype");
const uint32_t TargetColumn = Crc32Wide(u"targettype");
const uint32_t RangeColumn = Crc32Wide(u"range");

// A placed object of any type that is not a creature.
struct Thing final : CCObject
{
    // Passing the invalid id leaves it to the registry to choose one, which the tests then read
    // with GetId.
    explicit Thing(GameObjectType type) : CCObject(type, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    // A health above zero, so that the object does not count as dead.
    int32_t GetCurrentHealth() override { return 1; }
};

// A creature whose scripts answer every event signalled for an answer with `answer`.
struct Answering final : CCCreature
{
    Answering() : CCCreature(InvalidObjectId) {}
    // Takes over the event and deletes it, so everything that is wanted from it is copied out
    // first. Int 0 and object 1 are the command type and the target, as the later checks read
    // them.
    int32_t SignalEventForAnswer(CScriptEvent* event) override
    {
        asked.push_back(event->GetEventType());
        askedAbout.push_back({event->GetInt(0), event->GetObjectId(1)});
        delete event;
        return answer;
    }
    // Starts as 1, the answer that lets an action go on, so only tests about a veto have to change
    // it.
    int32_t answer = 1;
    std::vector<int32_t> asked;
    // The command type and the target of each question.
    std::vector<std::pair<int32_t, ObjectId>> askedAbout;
};

struct SubActionStep
{
    int32_t id;
    // Borrowed from the sub-action node that owns it. It is good only until that node is released,
    // so read it before the creature starts another command or releases its actions.
    const CDataArrays* parameters;
};

struct CombatCommands : testing::Test, Fixture
{
    // Both handlers are initialised before a test body runs, as the tests dispatch to them
    // directly.
    CombatCommands()
    {
        commands.Initialize();
        subActions.Initialize();
    }

    CSCommandHandler commands;
    CSSubActionHandler subActions;
    // Held here so that it outlives the crowd that gives it health.
    Answering answering;
    CreatureWorld::Crowd crowd;

    // Makes a creature of radius 0.5 and height 1.8 that belongs to the crowd. The model pointer
    // handed back is borrowed: it is taken before the model moves into the creature and is good
    // while the creature keeps that model.
    CCCreature* Place(const Math::Vector3f& at, Model** model = nullptr)
    {
        CCCreature* creature = crowd.Make(area, at, 0.5f, 1.8f);
        auto owned = std::make_unique<Model>();
        if (model)
            *model = owned.get();
        creature->CreateAnimatedModel(std::move(owned));
        return creature;
    }
    // Starts the command on the creature; the sub-actions it queued.
    std::vector<SubActionStep> Start(CCCreature& creature, uint8_t type, std::unique_ptr<CDataArrays> parameters)
    {
        // AddCommand only queues and returns 1 when it accepts the command. The sub-actions listed
        // below appear when the command is executed.
        EXPECT_EQ(creature.AddCommand(type, std::move(parameters), 0, 0, 0, 0, 0), 1);
        creature.ExecuteNextCommand();
        std::vector<SubActionStep> steps;
        const CommandActionState& state = *creature.GetActionState();
        for (int32_t i = 0; i < state.SubActionCount(); ++i)
            steps.push_back({state.SubActionAt(i)->id, state.SubActionAt(i)->parameters.get()});
        return steps;
    }
    // The ids of the sub-actions of the creature's current command.
    static std::vector<int32_t> Queued(CCCreature& creature)
    {
        // Reads the list as it stands now, while Start starts a command first. It suits tests that
        // dispatch a node by hand and look at what was added to the current command.
        std::vector<int32_t> ids;
        const CommandActionState& state = *creature.GetActionState();
        for (int32_t i = 0; i < state.SubActionCount(); ++i)
            ids.push_back(state.SubActionAt(i)->id);
        return ids;
    }
    // A command of type 19 (nothing of its own) is current, for sub-actions to be added to.
    static void Busy(CCCreature& creature)
    {
        // Whatever an earlier case left behind goes first, so the sub-actions counted afterwards
        // come from the current case alone.
        creature.GetActionState()->ReleaseAll();
        creature.AddCommand(19, nullptr, 0, 0, 0, 0, 0);
        creature.ExecuteNextCommand();
    }
    static std::vector<int32_t> Ids(const std::vector<SubActionStep>& steps)
    {
        std::vector<int32_t> ids;
        for (const SubActionStep& step : steps)
            ids.push_back(step.id);
        return ids;
    }
    // Fills the three cells that the commands read for an ability. Calling it again for the same
    // id overwrites them.
    void Ability(int32_t id, int32_t type, int32_t targets, int32_t range)
    {
        rules.ints[{AbilityTable, id, TypeColumn}] = type;
        rules.ints[{AbilityTable, id, TargetColumn}] = targets;
        rules.ints[{AbilityTable, id, RangeColumn}] = range;
    }
    // The node belongs to the test and not to a creature's queue. Time does not pass for it, so
    // tests set elapsed themselves to reach the end of a phase.
    static std::unique_ptr<SubActionNode> Node(int32_t id)
    {
        auto node = std::make_unique<SubActionNode>();
        node->id = id;
        node->parameters = std::make_unique<CDataArrays>();
        return node;
    }
};

TEST_F(CombatCommands, AbilityTargetBitsAgainstEveryKindOfObject)
{
    CCCreature* caster = Place({0.0f, 0.0f, 0.0f});
    CCCreature* friendly = Place({2.0f, 0.0f, 0.0f});
    CCCreature* hostile = Place({4.0f, 0.0f, 0.0f});
    CCCreature* partyHostile = Place({6.0f, 0.0f, 0.0f});
    CCCreature* dead = Place({8.0f, 0.0f, 0.0f});
    // back() is the health of the creature placed last, so this has to stay directly behind the
    // placing of the dead one.
    crowd.healths.back()->current = 0.0f;
    Thing placeable(GameObjectType::Placeable);
    Thing areaOfEffect(GameObjectType::AreaOfEffect);
    Thing waypoint(GameObjectType::Waypoint);
    creatures.party = {caster->GetId(), partyHostile->GetId()};
    // Two creatures fall under more than one heading on purpose. The hostile party member must
    // count as party and the dead enemy as dead, not as hostile.
    creatures.hostilePairs = {{caster->GetId(), hostile->GetId()}, {caster->GetId(), partyHostile->GetId()},
                              {caster->GetId(), dead->GetId()}};

    struct Case
    {
        const char* name;
        ObjectId target;
        // The one bit that should admit the target; every other bit on its own must be turned
        // down.
        uint8_t needed;
    };
    const Case cases[] = {
        {"self", caster->GetId(), CSCommandHandler::TargetSelf},
        {"friendly", friendly->GetId(), CSCommandHandler::TargetFriendly},
        {"hostile", hostile->GetId(), CSCommandHandler::TargetHostile},
        {"hostile party member", partyHostile->GetId(), CSCommandHandler::TargetPartyMember},
        {"dead", dead->GetId(), CSCommandHandler::TargetDead},
        {"placeable", placeable.GetId(), CSCommandHandler::TargetPlaceable},
        {"area of effect", areaOfEffect.GetId(), CSCommandHandler::TargetAreaOfEffect},
        {"ground", InvalidObjectId, CSCommandHandler::TargetGround},
    };
    for (const Case& c : cases)
    {
        // Eight targets against eight single bits: in each row exactly one bit may succeed.
        // Testing the bits one at a time shows overlaps that a combined mask would hide.
        for (int bit = 0; bit < 8; ++bit)
        {
            const uint8_t bits = static_cast<uint8_t>(1u << bit);
            EXPECT_EQ(CSCommandHandler::IsValidAbilityTarget(caster->GetId(), c.target, bits), bits == c.needed)
                << c.name << " with bit " << int(bits);
        }
    }
    // Any other object is a valid target whatever the bits; an id of nothing never is.
    EXPECT_TRUE(CSCommandHandler::IsValidAbilityTarget(caster->GetId(), waypoint.GetId(), 0));
    // This id belongs to no object and fails even with all bits set. It differs from the invalid
    // id, which stands for a point on the ground.
    EXPECT_FALSE(CSCommandHandler::IsValidAbilityTarget(caster->GetId(), ObjectId(0x7FFF0000), 0xFF));
}

TEST_F(CombatCommands, ConjureTotalsComeFromTheLoopOrTheCallersTimeAndStayWithin32Bits)
{
    struct Case
    {
        int32_t start;
        int32_t loop;
        int32_t count;
        float seconds;
        int32_t total;
    };
    // The total is start + loop * count in milliseconds: 800 + 500 * 5 = 3300. With neither loops
    // nor a caller's time it is 0, and the start is not counted. A positive time in seconds takes
    // the place of the loop part, 800 + 1500 = 2300, while a negative one is ignored. In the
    // overflow row 800 + 2000000 * 2000 is 4000000800, which is beyond 2147483647.
    const Case cases[] = {
        {800, 500, 5, 0.0f, 3300},
        {800, 500, 0, 0.0f, 0},
        // A caller's time replaces whatever the loop gave.
        {800, 500, 5, 1.5f, 2300},
        {800, 0, 0, 1.5f, 2300},
        {800, 500, 5, -1.0f, 3300},
        // Rules data large enough to overflow 32 bits is kept at the top of the range.
        {800, 2000000, 2000, 0.0f, std::numeric_limits<int32_t>::max()},
        {800, 0, 0, 1.0e9f, std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSCommandHandler::ConjureTotal(c.start, c.loop, c.count, c.seconds), c.total)
            << c.start << " " << c.loop << " " << c.count << " " << c.seconds;
}

TEST_F(CombatCommands, AnAttackApproachesToFightOrToTheWeaponsRangeAndHandsOnToTheAttackHandler)
{
    CCCreature* target = Place({5.0f, 0.0f, 0.0f});
    CCCreature* melee = Place({0.0f, 0.0f, 0.0f});
    // The two numbers are marks to follow: int 2 has to turn up in the attack sub-action and float
    // 5 in the approach.
    auto attack = [&](CCCreature& attacker) {
        auto p = std::make_unique<CDataArrays>();
        p->SetObjectId(0, target->GetId());
        p->SetInt(2, 7);
        p->SetFloat(5, 2.5f);
        return Start(attacker, 1, std::move(p));
    };
    std::vector<SubActionStep> steps = attack(*melee);
    // The approach comes first and the attack handler's sub-action last, since the attack can only
    // begin once the attacker is in place.
    ASSERT_EQ(Ids(steps), (std::vector<int32_t>{4, 50}));
    EXPECT_FLOAT_EQ(steps[0].parameters->GetFloat(3), melee->GetRadius());
    EXPECT_EQ(steps[0].parameters->GetBool(1), 1);
    EXPECT_FLOAT_EQ(steps[0].parameters->GetFloat(5), 2.5f);
    EXPECT_EQ(steps[1].parameters->GetInt(0), 1);
    // Int 1 is 0 for the attack without a bow and 1 for the archer below, so the attack handler
    // can tell the two apart.
    EXPECT_EQ(steps[1].parameters->GetInt(1), 0);
    EXPECT_EQ(steps[1].parameters->GetInt(2), 7);
    EXPECT_EQ(melee->GetCombatState()->targetId, target->GetId());

    // A bow without a "range" cell: the approach stops at 60, not at the cell's stand-in.
    CCCreature* archer = Place({0.0f, 3.0f, 0.0f});
    MakeHumanoid(*archer, true);
    // Gives row 30 of the base items a type but no range, which is the case that the fallback
    // distance is for.
    rules.ints[{6, 30, BaseItemColumn::Type}] = 5;
    auto bow = std::make_unique<CCItem>(InvalidObjectId);
    bow->SetBaseItem(30);
    ASSERT_TRUE(archer->GetEquipment()->PutItem(std::move(bow), Equipment::MainHand, -1).Succeeded());
    // Replaces the earlier steps. Their parameter pointers belong to the other creature's command
    // and are not used again.
    steps = attack(*archer);
    // With the bow the approach is sub-action 15 and no longer 4, and it takes its distances in
    // floats 0 and 1.
    ASSERT_EQ(Ids(steps), (std::vector<int32_t>{15, 50}));
    EXPECT_FLOAT_EQ(steps[0].parameters->GetFloat(0), 60.0f);
    EXPECT_FLOAT_EQ(steps[0].parameters->GetFloat(1), CCObject::CombinedRadius(archer, target)) << "both radii";
    EXPECT_EQ(steps[0].parameters->GetBool(7), 1);
    EXPECT_EQ(steps[1].parameters->GetInt(1), 1);
}

TEST_F(CombatCommands, AnAbilityOnItselfQueuesNoApproachAndTheGroundNeedsItsBit)
{
    CCCreature* caster = Place({0.0f, 0.0f, 0.0f});
    Ability(300, 1, CSCommandHandler::TargetSelf | CSCommandHandler::TargetGround, 3);
    // The ability's range cell, 3, is not a distance but a row in this table, where the distance
    // of 80 is found.
    rules.floats[{134, 3, Crc32Wide(u"primaryrange")}] = 80.0f;
    caster->GetStats()->AddAbility(300, 0, InvalidObjectId);
    // Releases the previous command first and returns only ids. These are copies, so they stay
    // good when the next call releases the sub-actions.
    auto use = [&](ObjectId target, const Math::Vector3f& point) {
        caster->GetActionState()->ReleaseAll();
        auto p = std::make_unique<CDataArrays>();
        p->SetInt(0, 300);
        p->SetObjectId(0, target);
        p->SetVector(0, point);
        return Ids(Start(*caster, 25, std::move(p)));
    };
    // Without the stats' consent no use would queue anything and the checks below would fail for a
    // reason they are not about.
    if (caster->GetStats()->CanActivateAbility(300, nullptr, YDBase::YDString()) != 1)
        GTEST_SKIP() << "the stats refuse the ability without a known ability";
    // The target is the caster itself, so there is no one to walk to or turn towards and only the
    // use remains.
    EXPECT_EQ(use(caster->GetId(), {}), (std::vector<int32_t>{50}));
    // A ground target is given by the invalid id together with a point. Two sub-actions come
    // before the use here, where the use on oneself has none.
    EXPECT_EQ(use(InvalidObjectId, {3.0f, 0.0f, 0.0f}), (std::vector<int32_t>{14, 40, 50}));
    // The same ability is changed in place to lose its ground bit, so the only difference from the
    // use above is that bit.
    rules.ints[{AbilityTable, 300, TargetColumn}] = CSCommandHandler::TargetSelf;
    EXPECT_TRUE(use(InvalidObjectId, {3.0f, 0.0f, 0.0f}).empty()) << "no ground bit: nothing is queued";
}

TEST_F(CombatCommands, ADeathblowRowGivenByTheCallerSetsTheVariantWithoutTheIndex)
{
    Model* model = nullptr;
    CCCreature* attacker = Place({0.0f, 0.0f, 0.0f}, &model);
    CCCreature* victim = Place({1.0f, 0.0f, 0.0f});
    MakeHumanoid(*attacker, true);
    // Row 21 is the one that the command names below. The animation 640 is unlike any default, so
    // finding it in the sub-action shows that the row was used.
    rules.ints[{CSCommandHandler::DeathblowTable, 21, Crc32Wide(u"castanim")}] = 640;
    auto p = std::make_unique<CDataArrays>();
    p->SetInt(0, 21);
    p->SetObjectId(0, victim->GetId());
    const std::vector<SubActionStep> steps = Start(*attacker, 38, std::move(p));
    ASSERT_EQ(Ids(steps), (std::vector<int32_t>{37}));
    EXPECT_EQ(steps[0].parameters->GetInt(0), 640);
    EXPECT_EQ(steps[0].parameters->GetBool(5), 1) << "the deathblow holds the animation lock";
    EXPECT_TRUE(victim->IsInDeathPose(true)) << "the variant (3) marks the victim's death pose";
    EXPECT_TRUE(attacker->IsInSpecialStance());
    EXPECT_EQ(attacker->GetCurrentCommand()->GetParameters()->GetBool(1), 1) << "the camera keeps the pair in view";

    // Finishing the command has to undo what starting it did to the attacker, the special stance
    // and the animation lock. A creature left in either would stay that way after the deathblow.
    ASSERT_EQ(attacker->FinishCurrentCommand(1, 1, 1, 1), 1);
    EXPECT_FALSE(attacker->IsInSpecialStance());
    EXPECT_FALSE(attacker->IsAnimationLocked());
}

TEST_F(CombatCommands, TurnsEndAtOnceWithinADegreeAndEffectsThatForbidTurningFail)
{
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f});
    creature->SetOrientation({0.0f, 1.0f, 0.0f});
    // Every call makes a new node, so no turn carries anything over from the one before. The
    // results tell 1 for done, 0 for still running and -8 for forbidden.
    auto turn = [&](const Math::Vector3f& direction) {
        auto node = Node(42);
        node->parameters->SetVector(0, direction);
        return subActions.Dispatch(creature, node.get());
    };
    // 0.5 degrees off the facing.
    EXPECT_EQ(turn({-std::sin(0.5f * 3.14159265f / 180.0f), std::cos(0.5f * 3.14159265f / 180.0f), 0.0f}), 1);
    EXPECT_EQ(turn({0.0f, 0.0f, 0.0f}), 1) << "no direction to turn along";
    EXPECT_EQ(turn({1.0f, 0.0f, 0.0f}), 0) << "a wide turn runs through the movement controller";
    // The effect is applied only after the same wide turn was accepted, so the -8 below is due to
    // the effect and not to the direction.
    auto forbid = std::make_unique<CGameEffect>(20);
    forbid->SetFlags(2);
    forbid->SetDurationType(3);
    ASSERT_TRUE(creature->ApplyEffect(std::move(forbid)));
    EXPECT_EQ(turn({1.0f, 0.0f, 0.0f}), -8);
}

TEST_F(CombatCommands, AShortStepChoosesItsTurnAnimationByTheAngle)
{
    Model* model = nullptr;
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f}, &model);
    // Gives each of these animations a length of one second in the model. The cases below are
    // expected to pick six of the eight.
    for (uint32_t animation : {369u, 288u, 367u, 370u, 289u, 368u, 251u, 252u})
        model->lengths[animation] = 1000;
    creature->SetOrientation({0.0f, 1.0f, 0.0f});
    creature->AddCommand(19, nullptr, 0, 0, 0, 0, 0);
    creature->ExecuteNextCommand();
    struct Case
    {
        float angle;
        int32_t animation;
        float turn;
    };
    // Small, middle and large angles pick different animations, mirrored for the other side. Each
    // animation has its own built-in turn: 30, 90 or 180 degrees.
    const Case cases[] = {{20.0f, 369, 30.0f},   {90.0f, 288, 90.0f},   {150.0f, 367, 180.0f},
                          {-20.0f, 370, -30.0f}, {-90.0f, 289, -90.0f}, {-150.0f, 368, -180.0f}};
    for (const Case& c : cases)
    {
        // Gives each case an empty command. The queued animations are not run, so the creature
        // still faces +y and every angle is measured from there.
        creature->GetActionState()->ReleaseAll();
        creature->AddCommand(19, nullptr, 0, 0, 0, 0, 0);
        creature->ExecuteNextCommand();
        auto node = Node(47);
        // The point to step to lies 0.2 ahead of the creature and vector 1 is the direction to
        // face on arrival.
        node->parameters->SetVector(0, {0.0f, 0.2f, 0.0f});
        node->parameters->SetVector(1, Math::DirectionFromHeadingDegrees(c.angle));
        node->parameters->SetBool(0, 1);
        // The step itself is done at once with 1; its work goes on in the animation that it
        // queued.
        ASSERT_EQ(subActions.Dispatch(creature, node.get()), 1) << c.angle;
        const CommandActionState& state = *creature->GetActionState();
        ASSERT_EQ(state.SubActionCount(), 1) << c.angle;
        const CDataArrays& play = *state.SubActionAt(0)->parameters;
        EXPECT_EQ(state.SubActionAt(0)->id, 37);
        EXPECT_EQ(play.GetInt(0), c.animation) << c.angle;
        // The heading handed on is the wanted angle plus the animation's own turn, so 20 gives 50
        // and -90 gives -180. It is not brought back into a half turn either way: 150 gives 330.
        EXPECT_NEAR(play.GetFloat(2), c.angle + c.turn, 0.01f) << c.angle;
        EXPECT_FLOAT_EQ(play.GetFloat(1), 0.7f);
    }
    // Already on the point and facing along the wanted way: nothing to do.
    auto node = Node(47);
    node->parameters->SetVector(0, {0.0f, 0.0f, 0.0f});
    node->parameters->SetVector(1, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 1);
    // The direction still fits but the point is 40 away, so the refusal is due to the distance
    // alone.
    node->parameters->SetVector(0, {40.0f, 0.0f, 0.0f});
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), -4) << "more than 30 away";
}

TEST_F(CombatCommands, WeaponSetNumbersThatNameNoSetChangeNothing)
{
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f});
    Equipment& equipment = *creature->GetEquipment();
    // With two sets only 0 and 1 name one, which is what the cases below build on.
    ASSERT_EQ(equipment.GetWeaponSetCount(), 2);
    struct Case
    {
        int32_t from;
        int32_t asked;
        int32_t after;
    };
    // -1 asks for the other set, so it leads from 1 to 0 and from 0 to 1. Other negative numbers
    // and 2, one past the last set, leave the active set alone.
    const Case cases[] = {{1, -1, 0}, {0, -1, 1}, {1, -2, 1}, {0, -7, 0}, {0, 2, 0}, {0, 1, 1}};
    for (const Case& c : cases)
    {
        equipment.SetActiveWeaponSet(c.from);
        auto node = Node(22);
        node->parameters->SetInt(0, c.asked);
        // The sub-action reports 1 even when the number names no set, so only the active set shows
        // whether anything happened.
        EXPECT_EQ(subActions.Dispatch(creature, node.get()), 1) << c.asked;
        EXPECT_EQ(equipment.GetActiveWeaponSet(), c.after) << c.from << " asked " << c.asked;
    }
}

TEST_F(CombatCommands, EffectAnimationsWaitForAnEffectAndADeathblowMarkerSignalsDeathOnce)
{
    Model* model = nullptr;
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f}, &model);
    model->lengths[3] = 400;
    auto node = Node(51);
    // 0 means still running: the node stays and looks again at the next dispatch. The same node is
    // used for the rest of the test, so its state carries over.
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0) << "an empty queue waits";
    EXPECT_EQ(node->parameters->GetBool(0), 0);
    EXPECT_TRUE(model->played.empty());

    creatures.party = {creature->GetId()};
    // The tag is made of printf conversions, so it only comes out unchanged if it is handled as
    // plain text.
    creature->SetTag(YDBase::YDString(u"%s%n"));
    auto marker = std::make_unique<CGameEffect>(7);
    marker->SetDurationType(6);
    marker->SetCreatorId(0x42);
    ASSERT_TRUE(creature->ApplyEffect(std::move(marker)));
    // The same node that was waiting now finds the marker. Health drops to 0 and the animation
    // starts within this one dispatch.
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0);
    EXPECT_EQ(creature->GetCurrentHealth(), 0);
    ASSERT_FALSE(model->played.empty());
    EXPECT_EQ(model->played.back().animation, 3u);
    // Stands for the animation having run its full time, as nothing else moves the node's clock.
    node->elapsed = node->duration;
    // Counted just before the end of the animation, so only what the two dispatches below add is
    // compared. The second one is there to show that the death is not told again.
    const size_t before = systems.online.telemetry.size();
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0);
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0);
    ASSERT_EQ(systems.online.telemetry.size(), before + 1) << "the death is told once";
    const std::string& text = systems.online.telemetry.back().text;
    EXPECT_EQ(text.rfind("%s%n/", 0), 0u) << "the tag is text, not a format: " << text;
    EXPECT_NE(text.find("/0.00/0.00/0.00"), std::string::npos) << text;
}

TEST_F(CombatCommands, AnAbilityUseGoesOnOnlyWhenTheScriptsAllowItAndTheItemHasRoom)
{
    // The program's stance services: the item itself keeps its users.
    struct ItemUsers final : CreatureStanceServices
    {
        // Takes the place of the installed services until the test ends and then puts them back,
        // so later tests are not affected.
        ItemUsers() { previous = Install(this); }
        ~ItemUsers() override { Install(previous); }
        CreatureStanceServices* previous = nullptr;
    } itemUsers;
    // Comes from the fixture and not from Place, because its scripts have to answer. Position,
    // area and crowd membership are therefore set by hand.
    Answering& caster = answering;
    caster.SetPosition({0.0f, 0.0f, 0.0f}, true);
    caster.SetAreaId(area.GetId());
    crowd.Adopt(caster, 0.5f, 1.8f);
    CCCreature* other = Place({3.0f, 0.0f, 0.0f});
    // The two abilities differ in type: 310 has type 1 and 311 has type 4. Only the second has to
    // find room among the item's users.
    Ability(310, 1, CSCommandHandler::TargetSelf, 0);
    Ability(311, 4, CSCommandHandler::TargetSelf, 0);
    auto wand = std::make_unique<CCItem>(InvalidObjectId);
    CCItem& item = *wand;
    ASSERT_TRUE(caster.GetInventory()->AddItem(std::move(wand)).Succeeded());
    // One user at most, so a single other user fills the item.
    item.SetUserLimit(1);
    struct Case
    {
        const char* name;
        int32_t ability;
        int32_t answer;
        bool otherUser;
        std::vector<int32_t> queued;
    };
    // The veto and the full item must end alike, with nothing queued. The other two cases queue
    // sub-actions 7 and 8.
    const Case cases[] = {
        {"allowed", 310, 1, false, {7, 8}},
        {"vetoed", 310, 0, false, {}},
        {"item with room", 311, 1, false, {7, 8}},
        {"item full", 311, 1, true, {}},
    };
    for (const Case& c : cases)
    {
        Busy(caster);
        caster.answer = c.answer;
        caster.asked.clear();
        // An allowed use leaves the caster among the item's users, so the list is emptied before
        // the next case. front() is read again each time because removal changes the list.
        while (!item.GetUsers().empty())
            item.RemoveUser(item.GetUsers().front());
        if (c.otherUser)
            item.AddUser(other->GetId());
        auto node = Node(50);
        // Int 0 is the command type that the use came from, 25, and int 1 is the ability. Object 0
        // is the target and object 1 the item.
        node->parameters->SetInt(0, 25);
        node->parameters->SetInt(1, c.ability);
        node->parameters->SetObjectId(0, caster.GetId());
        node->parameters->SetObjectId(1, item.GetId());
        // Returns 1 in all four cases, also when the use goes no further. The queue below is what
        // tells them apart.
        EXPECT_EQ(subActions.Dispatch(&caster, node.get()), 1) << c.name;
        EXPECT_EQ(Queued(caster), c.queued) << c.name;
        // The scripts are asked exactly once per use, with event 35. This also holds when the item
        // turns out to be full.
        EXPECT_EQ(caster.asked, (std::vector<int32_t>{35})) << c.name;
        if (c.ability == 311 && !c.otherUser)
        {
            // The caster now holds the one place on the item, which it has to give back when the
            // ability ends or fails.
            EXPECT_EQ(item.GetUsers(), (std::vector<ObjectId>{caster.GetId()})) << c.name;
        }
    }
    caster.GetActionState()->ReleaseAll();
}

TEST_F(CombatCommands, AnAimFitsTheAttackTimeOnlyWhenTheCreatureHasOne)
{
    Model* model = nullptr;
    CCCreature* archer = Place({0.0f, 0.0f, 0.0f}, &model);
    CCCreature* target = Place({0.9f, 0.0f, 0.0f});
    // The animation's own length, which the expected rate further down is worked out from.
    model->lengths[249] = 600;
    // 0 and -5 both stand for a creature without an attack time. Neither may be used as a divisor.
    for (const int32_t attackMs : {0, -5, 300})
    {
        Busy(*archer);
        archer->GetCombatState()->attackDurationMs = attackMs;
        auto node = Node(2);
        node->parameters->SetObjectId(0, target->GetId());
        node->parameters->SetInt(2, 4);
        ASSERT_EQ(subActions.Dispatch(archer, node.get()), 1) << attackMs;
        // An animation, then sub-action 6, then another animation: 249 is played first and 243
        // last.
        ASSERT_EQ(Queued(*archer), (std::vector<int32_t>{37, 6, 37})) << attackMs;
        const CDataArrays& aim = *archer->GetActionState()->SubActionAt(0)->parameters;
        EXPECT_EQ(aim.GetInt(0), 249);
        // The rate is the animation's length over the attack time, 600 / 300 = 2. With no attack
        // time it is 0.
        EXPECT_FLOAT_EQ(aim.GetFloat(3), attackMs > 0 ? 2.0f : 0.0f) << attackMs;
        EXPECT_EQ(archer->GetActionState()->SubActionAt(2)->parameters->GetInt(0), 243);
    }
    archer->GetActionState()->ReleaseAll();
}

TEST_F(CombatCommands, APlayedAnimationGoesOnToItsFollowUpAndEnds)
{
    Model* model = nullptr;
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f}, &model);
    model->lengths[10] = 300;
    model->lengths[11] = 200;
    AnimationRow start;
    // Links animation 10 to 11 as its follow-up. There is no row for 11 here, so it does not loop.
    start.next = 11;
    game.animations[10] = start;
    auto node = Node(37);
    node->parameters->SetInt(0, 10);
    node->parameters->SetBool(4, 1);
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0);
    EXPECT_EQ(node->duration, 300) << "with a loop to come the start plays for its own length";
    // Setting elapsed to the full duration makes the next dispatch move on to the next phase.
    node->elapsed = 300;
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0);
    // Int 3 holds the phase that the node is in. It goes straight to 2 because there is no loop to
    // hold in between.
    EXPECT_EQ(node->parameters->GetInt(3), 2) << "a follow-up that does not loop plays once, as the exit";
    EXPECT_EQ(node->duration, 200);
    node->elapsed = 200;
    // The follow-up has run its 200 as well and nothing comes after it, so the node ends with 1.
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 1);
    std::vector<uint32_t> played;
    for (const Model::Play& play : model->played)
        played.push_back(play.animation);
    // Only the start was asked of the model by the node, although it timed both animations.
    EXPECT_EQ(played, (std::vector<uint32_t>{10}))
        << "without an overlap the follow-up follows on by itself in the model";

    // A phase that no animation plays in is refused.
    node->parameters->SetInt(3, 5);
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), -3);
}

TEST_F(CombatCommands, ADeathblowOnAVictimAlreadyInADeathPoseRunsWithoutIt)
{
    CCCreature* attacker = Place({0.0f, 0.0f, 0.0f});
    CCCreature* victim = Place({1.0f, 0.0f, 0.0f});
    MakeHumanoid(*attacker, true);
    rules.ints[{6, 40, BaseItemColumn::CommandValue}] = 1;
    auto sword = std::make_unique<CCItem>(InvalidObjectId);
    sword->SetBaseItem(40);
    ASSERT_TRUE(attacker->GetEquipment()->PutItem(std::move(sword), Equipment::MainHand, -1).Succeeded());
    // The pose has to be there before the command starts, since this is what the start looks at.
    victim->ApplyDeathEffect();
    ASSERT_TRUE(victim->IsInDeathPose(false));
    // Compared after the start to show that no further effect was added to the victim.
    const int32_t effectsBefore = victim->GetEffectList()->Count();
    auto p = std::make_unique<CDataArrays>();
    // Only the victim is given and int 0 is left out, so no deathblow row comes from the caller.
    p->SetObjectId(0, victim->GetId());
    const std::vector<SubActionStep> steps = Start(*attacker, 38, std::move(p));
    ASSERT_EQ(Ids(steps), (std::vector<int32_t>{37}));
    EXPECT_EQ(steps[0].parameters->GetInt(0), 107) << "no row: the plain deathblow";
    EXPECT_EQ(steps[0].parameters->GetObjectId(0), InvalidObjectId) << "no partner to align with";
    EXPECT_EQ(victim->GetEffectList()->Count(), effectsBefore) << "no second death pose";
    // Without a victim to pose with, the attacker gets no special stance and the command's bool 1
    // stays 0. Both are set when the victim is still standing.
    EXPECT_FALSE(attacker->IsInSpecialStance());
    EXPECT_EQ(attacker->GetCurrentCommand()->GetParameters()->GetBool(1), 0);
    attacker->GetActionState()->ReleaseAll();
}

TEST_F(CombatCommands, AFailedAbilityUseTakesBackItsConjureVisualAndTheItemsClaim)
{
    Model* model = nullptr;
    CCCreature* caster = Place({0.0f, 0.0f, 0.0f}, &model);
    model->lengths[1] = 500;
    Ability(320, 4, CSCommandHandler::TargetSelf, 0);
    rules.ints[{AbilityTable, 320, Crc32Wide(u"conjurevfx")}] = 9;
    auto wand = std::make_unique<CCItem>(InvalidObjectId);
    CCItem& item = *wand;
    ASSERT_TRUE(caster->GetInventory()->AddItem(std::move(wand)).Succeeded());
    item.AddUser(caster->GetId());
    // Sets up the state of a use that has already begun: the ability is pending, and the item
    // counts the caster as its user.
    caster->GetPendingAbility().ability = 320;
    caster->GetPendingAbility().item = item.GetId();
    // This effect matches the ability in both respects: it carries the ability id 320 and, in int
    // 0, the visual 9 from the conjurevfx cell.
    auto visual = std::make_unique<CGameEffect>(4);
    visual->SetDurationType(2);
    visual->SetDuration(5000);
    visual->SetAbilityId(320);
    visual->SetInt(0, 9);
    ASSERT_TRUE(caster->ApplyEffect(std::move(visual)));
    // Differs from the first only in its ability id. If removal went by the visual alone, this one
    // would be lost too.
    auto other = std::make_unique<CGameEffect>(4);
    other->SetDurationType(2);
    other->SetDuration(5000);
    other->SetAbilityId(321);
    other->SetInt(0, 9);
    ASSERT_TRUE(caster->ApplyEffect(std::move(other)));
    auto p = std::make_unique<CDataArrays>();
    p->SetInt(0, 320);
    caster->AddCommand(25, std::move(p), 0, 0, 0, 0, 0);
    caster->ExecuteNextCommand();
    ASSERT_EQ(caster->GetCurrentCommandType(), 25);
    // Ends the command with -1, a failure. The clean-up checked below belongs to this call, as
    // nothing else has touched the effects or the item.
    ASSERT_EQ(caster->FinishCurrentCommand(-1, 1, 1, 0), 1);
    std::vector<int32_t> abilities;
    for (int32_t i = 0; i < caster->GetEffectList()->Count(); ++i)
    {
        // A removed effect may still be in the list, marked invalid, so counting the entries would
        // not be enough.
        if (!caster->GetEffectList()->At(i)->IsMarkedInvalid())
            abilities.push_back(caster->GetEffectList()->At(i)->GetAbilityId());
    }
    EXPECT_EQ(abilities, (std::vector<int32_t>{321})) << "only this ability's conjure visual goes";
    EXPECT_TRUE(item.GetUsers().empty());
    ASSERT_FALSE(model->played.empty());
    EXPECT_EQ(model->played.back().animation, 1u) << "back to the default idle";
}

TEST_F(CombatCommands, ASideOnTurnAsksTheScriptsFirstAndTurnsTheTargetToTheNearerSide)
{
    Answering& attacker = answering;
    attacker.SetPosition({0.0f, 0.0f, 0.0f}, true);
    attacker.SetAreaId(area.GetId());
    crowd.Adopt(attacker, 0.5f, 1.8f);
    attacker.SetOrientation({0.0f, 1.0f, 0.0f});
    // Headings grow counter-clockwise from +y: +x lies at -90, 60 degrees to the right at -60.
    CCCreature* right = Place({std::sin(60.0f * 3.14159265f / 180.0f), std::cos(60.0f * 3.14159265f / 180.0f), 0.0f});
    CCCreature* left = Place({-2.0f, 0.0f, 0.0f});
    struct Case
    {
        const char* name;
        CCCreature* target;
        int32_t answer;
        int32_t result;
        int32_t animation;
        float heading;
    };
    // The attacker turns until the target is straight to its side. The right one lies at -60, so
    // heading 30 puts it at -90 from the facing; the left one lies at 90, so heading 0 already has
    // it there. An answer of 2 is a veto just like 0.
    const Case cases[] = {
        {"target on the right", right, 1, 1, 179, 30.0f},
        {"target on the left", left, 1, 1, 180, 0.0f},
        {"vetoed by the scripts", right, 0, -1, 0, 0.0f},
        {"any answer but 1 is a veto", right, 2, -1, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        Busy(attacker);
        attacker.answer = c.answer;
        // Emptied for each case, so the single question expected below belongs to this dispatch.
        attacker.askedAbout.clear();
        auto node = Node(13);
        node->parameters->SetObjectId(0, c.target->GetId());
        // A veto makes the sub-action fail with -1, unlike the ability use, which reports 1 even
        // when it is vetoed.
        EXPECT_EQ(subActions.Dispatch(&attacker, node.get()), c.result) << c.name;
        EXPECT_EQ(attacker.askedAbout, (std::vector<std::pair<int32_t, ObjectId>>{{1, c.target->GetId()}}))
            << c.name << ": one question, as an attack on the target";
        if (c.result != 1)
        {
            EXPECT_TRUE(Queued(attacker).empty()) << c.name << ": a vetoed attack turns nowhere";
            continue;
        }
        // The turn is made by one queued animation, which carries the heading to reach.
        ASSERT_EQ(Queued(attacker), (std::vector<int32_t>{37})) << c.name;
        const CDataArrays& play = *attacker.GetActionState()->SubActionAt(0)->parameters;
        EXPECT_EQ(play.GetInt(0), c.animation) << c.name;
        EXPECT_EQ(play.GetBool(2), 1) << c.name;
        EXPECT_NEAR(play.GetFloat(2), c.heading, 0.01f) << c.name;
        EXPECT_FLOAT_EQ(play.GetFloat(1), 0.25f) << c.name;
    }

    // A creature that may not turn or act is not asked at all; a missing target fails before.
    for (const uint32_t flags : {2u, 4u})
    {
        Busy(attacker);
        attacker.askedAbout.clear();
        auto forbid = std::make_unique<CGameEffect>(20);
        forbid->SetFlags(flags);
        forbid->SetDurationType(3);
        ASSERT_TRUE(attacker.ApplyEffect(std::move(forbid)));
        auto node = Node(13);
        node->parameters->SetObjectId(0, right->GetId());
        // The failure comes before any question to the scripts, so they do not hear of an attack
        // that cannot take place.
        EXPECT_EQ(subActions.Dispatch(&attacker, node.get()), -8) << flags;
        EXPECT_TRUE(attacker.askedAbout.empty()) << flags;
        // Without this the first effect would still be there in the next round and would hide
        // whether the second flag works. It also leaves the attacker free for the check after the
        // loop.
        attacker.GetEffectList()->Clear();
    }
    auto node = Node(13);
    node->parameters->SetObjectId(0, ObjectId(0x7FFF0000));
    EXPECT_EQ(subActions.Dispatch(&attacker, node.get()), -7);
    attacker.GetActionState()->ReleaseAll();
}

TEST_F(CombatCommands, ADrawOrSheatheGivesWayToTheEffectThatForbidsItAndPlaysTheHandsVariant)
{
    Model* model = nullptr;
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f}, &model);
    for (uint32_t animation : {100u, 101u, 177u, 178u})
        model->lengths[animation] = 500;
    CombatState& combat = *creature->GetCombatState();
    struct Case
    {
        const char* name;
        int32_t draw;
        int32_t effect;
        bool offHand;
        int32_t animation;
    };
    // Each effect stops only one of the two: 108 stops drawing and 109 stops sheathing. Trying
    // both against both shows that they are not mixed up. An animation of 0 marks the cases in
    // which nothing is to be played.
    const Case cases[] = {
        {"draw", 1, 0, false, 100},
        {"draw, off-hand set", 1, 0, true, 177},
        {"draw under 108", 1, 108, false, 0},
        {"draw under 109", 1, 109, false, 100},
        {"sheathe", 0, 0, false, 101},
        {"sheathe, off-hand set", 0, 0, true, 178},
        {"sheathe under 109", 0, 109, false, 0},
        {"sheathe under 108", 0, 108, false, 101},
    };
    for (const Case& c : cases)
    {
        Busy(*creature);
        creature->GetEffectList()->Clear();
        // Starts in the opposite of the wanted state, as a creature already in that state has
        // nothing to play.
        combat.SetWeaponsDrawn(c.draw == 0, 0);
        // Any id but the invalid one counts as a set off hand here; no item was created for this
        // one.
        creature->GetHands().offHand.itemId = c.offHand ? ObjectId(0x7FFF0001) : InvalidObjectId;
        if (c.effect != 0)
        {
            auto forbid = std::make_unique<CGameEffect>(c.effect);
            forbid->SetDurationType(3);
            creature->ApplyEffect(std::move(forbid));
        }
        auto node = Node(48);
        node->parameters->SetInt(0, c.draw);
        // A forbidden draw also reports 1, so the queue and the weapon state have to be looked at.
        EXPECT_EQ(subActions.Dispatch(creature, node.get()), 1) << c.name;
        if (c.animation == 0)
        {
            EXPECT_TRUE(Queued(*creature).empty()) << c.name;
            EXPECT_EQ(combat.AreWeaponsDrawn(), c.draw == 0) << c.name << ": the weapons stay as they were";
            continue;
        }
        // The second sub-action runs after the animation and brings the weapon sets back.
        ASSERT_EQ(Queued(*creature), (std::vector<int32_t>{37, 5})) << c.name;
        const CommandActionState& state = *creature->GetActionState();
        EXPECT_EQ(state.SubActionAt(0)->parameters->GetInt(0), c.animation) << c.name;
        EXPECT_EQ(state.SubActionAt(0)->parameters->GetBool(3), 1) << c.name;
        EXPECT_EQ(state.SubActionAt(1)->parameters->GetBool(0), 1) << c.name << ": the sets come back afterwards";
        // The state changes with the dispatch itself; the queued animation has not been run at
        // this point.
        EXPECT_EQ(combat.AreWeaponsDrawn(), c.draw == 1) << c.name;
    }

    // Already in the wanted state: nothing to play.
    Busy(*creature);
    // The effect of the last case is removed, so the empty queue below is due to the state alone.
    creature->GetEffectList()->Clear();
    combat.SetWeaponsDrawn(true, 0);
    auto node = Node(48);
    node->parameters->SetInt(0, 1);
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 1);
    EXPECT_TRUE(Queued(*creature).empty());
    creature->GetActionState()->ReleaseAll();
}

TEST_F(CombatCommands, APickUpReachesFirstAndTakesOnlyAnItemThatLiesInNoLocation)
{
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f});
    CCCreature* holder = Place({2.0f, 0.0f, 0.0f});
    auto held = std::make_unique<CCItem>(InvalidObjectId);
    CCItem& carried = *held;
    ASSERT_TRUE(holder->GetInventory()->AddItem(std::move(held)).Succeeded());
    // A loose item belongs to whoever picks it up; until then the test keeps it.
    auto* loose = new CCItem(InvalidObjectId);
    const ObjectId looseId = loose->GetId();

    // Makes a node on the first call and goes on with the same one on the next, because a pick-up
    // takes two dispatches. Resetting the pointer starts a new attempt.
    auto pickUp = [&](CCCreature& who, ObjectId item, std::unique_ptr<SubActionNode>& node) {
        if (!node)
        {
            node = Node(18);
            node->parameters->SetObjectId(0, item);
        }
        return subActions.Dispatch(&who, node.get());
    };
    std::unique_ptr<SubActionNode> node;
    Busy(*creature);
    // Refused on the first dispatch, before any reach is queued. The item stays with its holder.
    EXPECT_EQ(pickUp(*creature, carried.GetId(), node), -3) << "an item in another creature's pack";
    EXPECT_EQ(carried.GetPossessorId(), holder->GetId());
    node.reset();
    EXPECT_EQ(pickUp(*creature, ObjectId(0x7FFF0000), node), -3) << "no such item";
    node.reset();
    EXPECT_TRUE(Queued(*creature).empty());

    // A full pack refuses the item; it stays loose and whole.
    creature->GetInventory()->SetCapacity(0);
    // The first dispatch only queues the reach and returns 0. A full pack is not noticed until the
    // second, which answers -1.
    EXPECT_EQ(pickUp(*creature, looseId, node), 0);
    ASSERT_EQ(Queued(*creature), (std::vector<int32_t>{37}));
    EXPECT_EQ(creature->GetActionState()->SubActionAt(0)->parameters->GetInt(0), 65535) << "the reach plays first";
    EXPECT_EQ(pickUp(*creature, looseId, node), -1);
    // The item can still be found by its id and is in no location, so the failed attempt neither
    // destroyed it nor left it half stored.
    ASSERT_EQ(CCItem::Find(looseId), loose);
    EXPECT_EQ(loose->GetLocation(), nullptr);

    creature->GetInventory()->SetCapacity(20);
    node.reset();
    // Drops the reach of the failed attempt before a new one begins.
    Busy(*creature);
    EXPECT_EQ(pickUp(*creature, looseId, node), 0);
    EXPECT_EQ(pickUp(*creature, looseId, node), 1);
    // From here the pack owns the item, and the test must not delete it.
    EXPECT_EQ(loose->GetPossessorId(), creature->GetId());
    node.reset();
    EXPECT_EQ(pickUp(*creature, looseId, node), -3) << "picked up once, it lies in a location now";

    // The first health in the crowd is that of the creature placed first, which is the one picking
    // up.
    crowd.healths[0]->current = 0.0f;
    node.reset();
    EXPECT_EQ(pickUp(*creature, looseId, node), -3) << "the dead pick up nothing";
    creature->GetActionState()->ReleaseAll();
}

TEST_F(CombatCommands, AnEffectAnimationWithoutEffectsOrParametersChangesNothing)
{
    Model* model = nullptr;
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f}, &model);
    auto node = Node(51);
    // Values that the node already holds. With no effect to play they have to come through
    // unchanged, and so does the duration.
    node->parameters->SetInt(4, 3);
    node->duration = 250;
    // Runs twice because the node stays in place while it waits; repeating the dispatch must not
    // change anything either.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0) << run;
    EXPECT_EQ(node->parameters->GetInt(4), 3);
    EXPECT_EQ(node->parameters->GetInt(0), 0);
    EXPECT_EQ(node->parameters->GetBool(0), 0);
    EXPECT_EQ(node->duration, 250);
    EXPECT_TRUE(model->played.empty());
    EXPECT_FALSE(creature->IsAnimationLocked());
    EXPECT_GT(creature->GetCurrentHealth(), 0);

    auto bare = std::make_unique<SubActionNode>();
    bare->id = 51;
    // A node without parameters fails with -1, where one with parameters and no effect waits with
    // 0.
    EXPECT_EQ(subActions.Dispatch(creature, bare.get()), -1);
}

TEST_F(CombatCommands, APoseEntersHoldsAndLeavesWithItsPartnerPlayingTheOtherSide)
{
    Model* model = nullptr;
    Model* partnerModel = nullptr;
    CCCreature* creature = Place({0.0f, 0.0f, 0.0f}, &model);
    CCCreature* partner = Place({1.0f, 0.0f, 0.0f}, &partnerModel);
    Thing seat(GameObjectType::Placeable);
    constexpr int32_t Row = 7;
    // Plain cells 500.., synchronised ones 510.. in the creature table, 520.. in the object table.
    const char16_t* const columns[] = {u"enter", u"pose1", u"pose2", u"exit"};
    const char16_t* const syncColumns[] = {u"entersync", u"posesync1", u"posesync2", u"exitsync"};
    // The last digit of an animation number is the phase's column: 0 enters, 1 and 2 hold, 3
    // leaves. The tens tell which set of columns was read. The lengths go from 400 down to 100, so
    // no phase has a length of zero.
    for (int32_t i = 0; i < 4; ++i)
    {
        rules.ints[{124, Row, Crc32Wide(columns[i])}] = 500 + i;
        rules.ints[{124, Row, Crc32Wide(syncColumns[i])}] = 510 + i;
        rules.ints[{123, Row, Crc32Wide(columns[i])}] = 520 + i;
        for (Model* m : {model, partnerModel})
        {
            m->lengths[static_cast<uint32_t>(500 + i)] = 400 - 100 * i;
            m->lengths[static_cast<uint32_t>(510 + i)] = 400 - 100 * i;
            m->lengths[static_cast<uint32_t>(520 + i)] = 400 - 100 * i;
        }
    }
    // The settings of one pose. The lambda below puts them into the node: the variant, the loops,
    // whether it goes on to leave the pose, and whether the actor reads the plain columns.
    struct Pose
    {
        ObjectId partner;
        int32_t variant;
        int32_t loops;
        bool keepGoing;
        bool plain;
    };
    auto start = [&](const Pose& pose) {
        // The creature keeps pose state between nodes, so this is reset together with the lists of
        // played animations. Otherwise one case would go on from the last.
        creature->GetPoseState() = {};
        model->played.clear();
        partnerModel->played.clear();
        auto node = Node(53);
        node->parameters->SetObjectId(0, pose.partner);
        node->parameters->SetInt(0, Row);
        node->parameters->SetInt(1, pose.variant);
        node->parameters->SetInt(2, pose.loops);
        node->parameters->SetBool(4, pose.keepGoing ? 1 : 0);
        node->parameters->SetBool(2, pose.plain ? 1 : 0);
        return node;
    };
    // Runs the node until it ends; each run's phase and what the two played, as "phase:own/partner".
    auto runOut = [&](std::unique_ptr<SubActionNode>& node, int32_t& result) {
        std::vector<std::string> steps;
        // No case needs more than three steps before it ends. The limit keeps a pose that does not
        // end from running on for ever.
        for (int run = 0; run < 6; ++run)
        {
            const size_t own = model->played.size();
            const size_t other = partnerModel->played.size();
            result = subActions.Dispatch(creature, node.get());
            // The dispatch that ends the node adds no step; only its result is handed back.
            if (result != 0)
                return steps;
            std::string step = std::to_string(node->parameters->GetInt(3)) + ":";
            // Only an animation added by this very dispatch is named, and "-" stands for none. So
            // "1:501/511" means phase 1, with the actor starting 501 and the partner 511.
            step += model->played.size() > own ? std::to_string(model->played.back().animation) : "-";
            step += "/";
            step += partnerModel->played.size() > other ? std::to_string(partnerModel->played.back().animation) : "-";
            steps.push_back(step);
            // Lets the phase run out, so the next dispatch has to move on.
            node->elapsed = node->duration;
        }
        return steps;
    };

    struct Case
    {
        const char* name;
        Pose pose;
        std::vector<std::string> steps;
        int32_t result;
    };
    // With plain columns the actor plays 500 and up and the partner 510 and up; without them the
    // two change sides. No loops skips phase 1, and no variant with no leaving ends after the
    // entry. The endless hold gives 2 where the others end with 1. A seat is no creature, so
    // nothing is played for a partner.
    const Case cases[] = {
        {"plain columns: enter, hold, leave", {partner->GetId(), 1, 1, true, true}, {"0:500/510", "1:501/511", "2:503/513"}, 1},
        {"synchronised columns on the actor", {partner->GetId(), 1, 1, true, false}, {"0:510/500", "1:511/501", "2:513/503"}, 1},
        {"stays in the pose", {partner->GetId(), 2, 1, false, true}, {"0:500/510", "1:502/512"}, 1},
        {"an endless hold ends only from outside", {partner->GetId(), 1, -1, true, true}, {"0:500/510", "1:501/511"}, 2},
        {"no loops: the hold is done at once", {partner->GetId(), 1, 0, true, true}, {"0:500/510", "2:503/513"}, 1},
        {"no variant and no leaving", {partner->GetId(), 0, 1, false, true}, {"0:500/510"}, 1},
        {"an object's seat", {seat.GetId(), 1, 1, true, false}, {"0:520/-", "1:521/-", "2:523/-"}, 1},
    };
    for (const Case& c : cases)
    {
        auto node = start(c.pose);
        int32_t result = 0;
        EXPECT_EQ(runOut(node, result), c.steps) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }

    // A variant changed on the creature while it holds the pose switches the hold at once.
    auto node = start({partner->GetId(), 1, 1, true, true});
    // Two dispatches bring the node from entering to holding, which is the only phase that this
    // check is about.
    ASSERT_EQ(subActions.Dispatch(creature, node.get()), 0);
    node->elapsed = node->duration;
    ASSERT_EQ(subActions.Dispatch(creature, node.get()), 0);
    ASSERT_EQ(node->parameters->GetInt(3), 1);
    creature->GetPoseState().variant = 2;
    // The phase has only just begun, so the switch to 502 cannot come from its time running out.
    node->elapsed = 0;
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), 0);
    // The new variant is copied from the creature's state into the node, so later dispatches work
    // with it.
    EXPECT_EQ(node->parameters->GetInt(1), 2);
    EXPECT_EQ(model->played.back().animation, 502u);

    // What the pose cannot run without.
    node = start({ObjectId(0x7FFF0000), 1, 1, true, true});
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), -7) << "no partner";
    // Takes away the cell for entering, so the pose has a partner but no animation to begin with.
    rules.ints.erase({124, Row, Crc32Wide(u"enter")});
    node = start({partner->GetId(), 1, 1, true, true});
    EXPECT_EQ(subActions.Dispatch(creature, node.get()), -3) << "no animation for the phase";
    auto bare = std::make_unique<SubActionNode>();
    bare->id = 53;
    // This sub-action answers missing parameters with -3, while the effect animation, 51, answers
    // with -1.
    EXPECT_EQ(subActions.Dispatch(creature, bare.get()), -3) << "no parameters";
}
}
}
