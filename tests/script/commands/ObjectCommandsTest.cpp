// The object identity, state, property, naming and conversion commands through assembled scripts.
#include "ObjectCommandsSupport.h"

#include "world/objects/AbilitySet.h"
#include "world/objects/creature/CreatureComponents.h"

namespace ObjectCommandsTestLocal
{
using namespace ObjectCommandsTest;

namespace
{
// Unresolved objects everywhere: each command's default.
const CensusRow Rows[] = {
    {206, "o", 'i', 0},   {207, "o", 'i', 0},   {208, "o", 's', 0},    {209, "o", 's', 0},   {224, "", 'o', -1},
    {275, "o", 's', 0},   {276, "os", '-', 0},  {307, "oi", '-', 0},   {838, "o", 'i', 0},   {210, "os", '-', 0},
    {215, "o", 'i', 0},   {217, "o", 'i', 0},   {219, "o", 'i', 0},    {221, "o", 'i', -1},  {233, "o", 'i', -1},
    {235, "o", 'i', -1},  {237, "o", 'i', 0},   {216, "oi", '-', 0},   {218, "oi", '-', 0},  {220, "oi", '-', 0},
    {234, "oi", '-', 0},  {236, "oi", '-', 0},  {214, "oi", '-', 0},   {222, "oi", '-', 0},  {263, "o", 'i', -1},
    {269, "o", 'i', -1},  {264, "oi", '-', 0},  {270, "oi", '-', 0},   {166, "oo", 'i', 0},  {446, "o", '-', 0},
    {353, "of", '-', 0},  {394, "of", '-', 0},  {204, "oof", '-', 0},  {203, "oo", '-', 0},  {200, "oi", 'o', -1},
    {199, "oi", 'f', 0},  {198, "oo", 'f', 0},  {708, "i", 'i', 0},    {59, "s", 'i', 0},    {141, "o", 'i', 0},
    {160, "o", 'i', 0},   {164, "o", 'i', 0},   {165, "o", 'i', 0},    {190, "o", 'i', 0},   {192, "o", 'i', 0},
    {295, "o", 'i', 0},   {326, "oi", 'i', 0},  {334, "o", 'i', 0},    {354, "o", 'i', 0},   {368, "o", 'i', 0},
    {411, "o", 'i', 0},   {413, "o", 'i', 0},   {615, "oii", 'i', 0},  {641, "o", 'i', 0},   {646, "o", 'i', 0},
    {677, "o", 'i', 0},   {759, "o", 'i', 0},   {765, "o", 'i', 0},    {296, "oi", '-', 0},  {328, "oi", '-', 0},
    {329, "oi", '-', 0},  {333, "oi", '-', 0},  {335, "oi", '-', 0},   {642, "oi", '-', 0},  {643, "oi", '-', 0},
    {645, "oi", '-', 0},  {676, "oi", '-', 0},  {698, "oi", '-', 0},   {758, "oi", '-', 0},  {764, "oi", '-', 0},
    {805, "oi", '-', 0},  {813, "oi", '-', 0},  {839, "oi", '-', 0},  {140, "oiii", '-', 0}, {196, "oii", '-', 0},
    {46, "oo", 'i', 0},   {213, "ri", 'i', 0},  {306, "irlsii", 'o', -1},
};

// Ids as the scripts hand them to Command, next to the number of arguments pushed. Commands that a
// test calls by bare number, such as 140 or 306, have no name here.
constexpr int16_t GetObjectType = 207, GetTag = 209, GetResRef = 208, SetTag = 210, IsObjectValid = 206,
                  SetHealth = 234, SetMaxHealth = 236, GetAILevel = 221, SetAILevel = 222, ToString = 149,
                  FloatToString = 52, CharToInt = 59, GetArraySize = 708, GetActive = 141, GetStealth = 759,
                  SetInteractive = 676, GetInteractive = 677, SetAttackDuration = 353, SetAimLoop = 394,
                  UpdateThreat = 204, ClearEnemyThreat = 203, ThreatEnemy = 200, ThreatByIndex = 199,
                  ThreatById = 198, SetGender = 264, GetGender = 263;

// Neither override calls its base class, so a health command changes nothing but these lists. A
// test can then read the exact numbers the command passed on, after any narrowing.
struct HealthRecorder final : ObjectFakes::Placed
{
    void ChangeHealth(int32_t value, int32_t flag) override { changes.emplace_back(value, flag); }
    void SetHealthDirect(int32_t value) override { maximum.push_back(value); }
    std::vector<std::pair<int32_t, int32_t>> changes;
    std::vector<int32_t> maximum;
};
}

TEST_F(ObjectCommands, EveryCommandPopsItsArgumentsAndPushesItsDefault)
{
    // The helper gives up at the first row that leaves the wrong number of results, and it labels
    // failures with the command id, so a bad row is found by its number.
    ExpectDefaults(Rows);
}

TEST_F(ObjectCommands, IdentityOfPlacedObjectsAreasAndUnresolvedIds)
{
    auto& wolf = Make<TestCreature>({0, 0, 0});
    wolf.SetTag(u"Wolf");
    wolf.SetTemplateName(u"c_wolf");
    struct Case
    {
        const CGameObject* object;
        int32_t type;
        int32_t valid;
        const char16_t* tag;
        const char16_t* resref;
    };
    // The type is a bit value: 32 for the creature, 8 for the area. The area was built from the
    // single name "field", which answers both as its tag and as its resource name.
    const Case cases[] = {{&wolf, 32, 1, u"Wolf", u"c_wolf"}, {area.get(), 8, 1, u"field", u"field"}};
    for (const Case& c : cases)
    {
        // Each command takes its object off the stack before the next one is pushed, so only the
        // four results remain. They are captured in call order, which is why v[0] to v[3] line up
        // with the fields of the case.
        ScriptAssembler code;
        PushObject(code, *c.object).Command(GetObjectType, 1);
        PushObject(code, *c.object).Command(IsObjectValid, 1);
        PushObject(code, *c.object).Command(GetTag, 1);
        PushObject(code, *c.object).Command(GetResRef, 1);
        const std::vector<Captured> v = Values(code);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0].i, c.type);
        EXPECT_EQ(v[1].i, c.valid);
        EXPECT_EQ(v[2].s, std::u16string(c.tag));
        EXPECT_EQ(v[3].s, std::u16string(c.resref));
    }

    // An empty tag changes nothing.
    ScriptAssembler setTag;
    // Arguments go on last first: the string, then the object, so the handler pops the object
    // before it pops the new tag.
    PushObject(setTag.String(""), wolf).Command(SetTag, 2);
    PushObject(setTag.String("Hound"), wolf).Command(SetTag, 2);
    Values(setTag);
    EXPECT_EQ(wolf.GetTag(), YDBase::YDString(u"Hound"));
    // Here the empty write comes last, with "Hound" already in place. A command that stored the
    // empty text would show up in this check.
    ScriptAssembler empty;
    PushObject(empty.String(""), wolf).Command(SetTag, 2);
    Values(empty);
    EXPECT_EQ(wolf.GetTag(), YDBase::YDString(u"Hound"));
}

TEST_F(ObjectCommands, HealthWritesTakeTheLowSixteenBits)
{
    auto& door = Make<HealthRecorder>({0, 0, 0});
    ScriptAssembler code;
    PushObject(code.Int(70000), door).Command(SetHealth, 2);
    PushObject(code.Int(-1), door).Command(SetHealth, 2);
    PushObject(code.Int(0x18000), door).Command(SetMaxHealth, 2);
    Values(code);
    // 70000 is 65536 + 4464, so 4464 is left. The low half of -1 is 0xFFFF, which reads as -1 when
    // signed. 0x18000 keeps 0x8000, which is -32768 as a signed 16-bit number. Each current-health
    // write also passes 1 as its flag, while the maximum goes through the other override.
    EXPECT_EQ(door.changes, (std::vector<std::pair<int32_t, int32_t>>{{4464, 1}, {-1, 1}}));
    EXPECT_EQ(door.maximum, (std::vector<int32_t>{-32768}));
}

TEST_F(ObjectCommands, AILevelIsLockedUntilTheScriptUnlocksIt)
{
    auto& guard = Make({0, 0, 0});
    // Setter and getter share one script. The setter leaves nothing on the stack, so the single
    // value One expects is the getter's answer.
    ScriptAssembler lock;
    PushObject(lock.Int(2), guard).Command(SetAILevel, 2);
    PushObject(lock, guard).Command(GetAILevel, 1);
    EXPECT_EQ(One(lock).i, 2);
    EXPECT_TRUE(guard.IsAILevelSet());
    // The services double notes each call before it looks at the lock, so even a refused call
    // would add an entry. One entry means the command went through the services exactly once.
    ASSERT_EQ(creatures.aiLevels.size(), 1u);
    EXPECT_EQ(creatures.aiLevels[0].second, 2);

    // A level update of the object's own keeps a locked level: the master refuses it.
    creatures.SetAILevel(guard, 0);
    // The double applies a level only while IsAILevelSet is false. The script's write set that
    // flag, so the 0 is recorded but the level stays at 2.
    EXPECT_EQ(guard.GetAILevel(), 2);

    ScriptAssembler unlock;
    // A level of -1 is the request to unlock. The check is on the flag, not on the level the
    // object has afterwards.
    PushObject(unlock.Int(-1), guard).Command(SetAILevel, 2);
    Values(unlock);
    EXPECT_FALSE(guard.IsAILevelSet());
}

TEST_F(ObjectCommands, TextConversions)
{
    auto& chest = Make({0, 0, 0});
    chest.SetTag(u"Chest");
    struct Case
    {
        // A function and not a plain value, because each case pushes a different kind of argument.
        // The cases that capture by reference run while chest and area are still alive.
        std::function<void(ScriptAssembler&)> value;
        const char16_t* text;
    };
    // Floats print with six decimals. Strings and arrays are not converted and give a fixed text.
    // A placed object prints its tag, but an area, although it resolves, prints OBJECT_INVALID,
    // and the id -1 gives empty text.
    const Case cases[] = {
        {[](ScriptAssembler& c) { c.Int(-42); }, u"-42"},
        {[](ScriptAssembler& c) { c.Float(1.5f); }, u"1.500000"},
        {[](ScriptAssembler& c) { c.String("text"); }, u"(can not cast variable to string)"},
        {[&](ScriptAssembler& c) { PushObject(c, chest); }, u"Chest"},
        {[&](ScriptAssembler& c) { PushObject(c, *area); }, u"OBJECT_INVALID"},
        {[](ScriptAssembler& c) { c.Object(-1); }, u""},
        {[](ScriptAssembler& c) { c.Default(TypeArrayObject); }, u"(can not cast variable to string)"},
    };
    for (const Case& c : cases)
    {
        ScriptAssembler code;
        c.value(code);
        code.Command(ToString, 1);
        EXPECT_EQ(One(code).s, std::u16string(c.text));
    }

    struct Format
    {
        float value;
        int32_t width;
        int32_t decimals;
        const char16_t* text;
    };
    // "3.142" has five characters and is padded on the left to 7. A width of 25 is cut to 18 and
    // decimals of -1 count as 0, where 2.5 rounds to the even 2. Width 0 adds no padding. Ten
    // decimals are cut to 9, so the last text has eleven characters and one space to reach 12.
    const Format formats[] = {{3.14159f, 7, 3, u"  3.142"}, {2.5f, 25, -1, u"                 2"},
                              {-1.25f, 0, 2, u"-1.25"},      {1.0f, 12, 10, u" 1.000000000"}};
    for (const Format& f : formats)
    {
        ScriptAssembler code;
        // Pushed in reverse: the handler pops the value first, then the width, then the decimals.
        code.Int(f.decimals).Int(f.width).Float(f.value).Command(FloatToString, 3);
        EXPECT_EQ(One(code).s, std::u16string(f.text)) << f.width << " " << f.decimals;
    }

    ScriptAssembler chars;
    // The first result stays on the stack below the second call, so both are captured in order. An
    // empty string has no character to read and gives 0; "A" gives its code, 65.
    chars.String("").Command(CharToInt, 1).String("A").Command(CharToInt, 1);
    const std::vector<Captured> v = Values(chars);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].i, 0);
    EXPECT_EQ(v[1].i, 65);

    ScriptAssembler sizes;
    // An int where an array belongs is popped and counts as size 0, the same answer as for an
    // empty int array.
    sizes.Int(5).Command(GetArraySize, 1).Default(TypeArrayInt).Command(GetArraySize, 1);
    const std::vector<Captured> s = Values(sizes);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].i, 0);
    EXPECT_EQ(s[1].i, 0);
    // Called directly, without a script, so there is nothing to pop. This is the one case here
    // that ends in an error code instead of a default value.
    EXPECT_EQ(commands.RunCommand(GetArraySize, 1), CVirtualMachineCommands::ErrorPop) << "an empty stack";
}

TEST_F(ObjectCommands, SharedGetterAndSetterFallThroughByKind)
{
    auto& chest = Make({0, 0, 0});
    auto& thief = Make<TestCreature>({1, 0, 0});
    // Stealth is turned on so that the creature's 1 differs from the 0 that the placed object
    // gives for the same command.
    thief.SetStealthMode(1);
    struct Case
    {
        const CGameObject* object;
        int16_t id;
        int32_t expected;
    };
    // The getters for active and interactive answer for a plain placed object. Stealth belongs to
    // creatures, so the chest falls through to the default 0.
    const Case cases[] = {{&chest, GetActive, 1}, {&thief, GetActive, 1}, {&chest, GetStealth, 0},
                          {&thief, GetStealth, 1}, {&chest, GetInteractive, 1}};
    for (const Case& c : cases)
    {
        ScriptAssembler code;
        // Extra arguments are popped and do not change a getter that ignores them.
        PushObject(code.Int(9).Int(9), *c.object).Command(c.id, 3);
        EXPECT_EQ(One(code).i, c.expected) << c.id;
    }
    // Five quick-slot bars: 5 or more changes nothing.
    thief.GetStats()->CreateAbilitySet();
    // The ability set has to be created first, since this reference is taken from it. The script
    // commands below change the same set, so the reference shows their effect.
    AbilitySet& bars = thief.GetStats()->GetAbilitySet();
    // The pairs run in order on one creature, so the expected bar carries over: 2 is taken, 5 and
    // -1 leave it at 2, then 4, the last valid bar, is taken. Starting with the two bad values
    // would not show that an earlier choice survives.
    for (const auto& [bar, shown] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {5, 2}, {-1, 2}, {4, 4}})
    {
        ScriptAssembler code;
        PushObject(code.Int(bar), thief).Command(328, 2);
        Values(code);
        EXPECT_EQ(bars.GetCurrentSlotSet(), shown) << bar;
    }
    ScriptAssembler onChest;
    // The thief's bars still stand at 4 from the loop above, so a 3 appearing there would mean
    // that the write reached the wrong object.
    PushObject(onChest.Int(3), chest).Command(328, 2);
    Values(onChest);
    EXPECT_EQ(bars.GetCurrentSlotSet(), 4) << "a creature's setter on a placeable changes nothing";

    // The interactive setter takes any placed object; without a value it clears the flag.
    ScriptAssembler clear;
    PushObject(clear, chest).Command(SetInteractive, 1);
    PushObject(clear, chest).Command(GetInteractive, 1);
    EXPECT_EQ(One(clear).i, 0);
}

TEST_F(ObjectCommands, CombatDurationsAndThreatList)
{
    auto& knight = Make<TestCreature>({0, 0, 0});
    auto& orc = Make<TestCreature>({1, 0, 0});
    auto& goblin = Make<TestCreature>({2, 0, 0});
    // Held by reference, so the durations written later by the script are visible through it.
    const CombatState& record = *knight.GetCombatState();
    ScriptAssembler durations;
    // Seconds become whole milliseconds by cutting, not rounding: 1.2345 gives 1234.5 and then
    // 1234. The next line's 3e9 seconds would be 3e12 milliseconds, far beyond a 32-bit int, and
    // ends as INT32_MIN.
    PushObject(durations.Float(1.2345f), knight).Command(SetAttackDuration, 2);
    PushObject(durations.Float(3e9f), knight).Command(SetAimLoop, 2);
    Values(durations);
    EXPECT_EQ(record.attackDurationMs, 1234);
    EXPECT_EQ(record.aimLoopDurationMs, INT32_MIN) << "out of range truncates to the indefinite integer";

    ScriptAssembler threat;
    // The inner call pushes the target and the outer one the owner, so the handler pops the owner
    // of the threat list first, then the target, then the amount.
    PushObject(PushObject(threat.Float(5.0f), orc), knight).Command(UpdateThreat, 3);
    PushObject(PushObject(threat.Float(2.0f), goblin), knight).Command(UpdateThreat, 3);
    PushObject(PushObject(threat.Float(1.5f), orc), knight).Command(UpdateThreat, 3);
    // By now the orc has 5.0 + 1.5 = 6.5 at index 0 and the goblin has 2.0 at index 1. Threat for
    // the same enemy adds up in one entry instead of making a second one.
    PushObject(threat.Int(1), knight).Command(ThreatEnemy, 2);
    PushObject(threat.Int(0), knight).Command(ThreatByIndex, 2);
    PushObject(PushObject(threat, goblin), knight).Command(ThreatById, 2);
    // Clearing the orc moves the goblin up to index 0, which the next query reads. Index 5 is past
    // the end and gives the invalid object, -1.
    PushObject(PushObject(threat, orc), knight).Command(ClearEnemyThreat, 2);
    PushObject(threat.Int(0), knight).Command(ThreatEnemy, 2);
    PushObject(threat.Int(5), knight).Command(ThreatEnemy, 2);
    const std::vector<Captured> v = Values(threat);
    // Eight commands follow the updates' setup in effect, but the updates and the clear leave
    // nothing, so only the five queries are counted.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].i, static_cast<int32_t>(goblin.GetId()));
    EXPECT_EQ(v[1].f, 6.5f);
    EXPECT_EQ(v[2].f, 2.0f);
    EXPECT_EQ(v[3].i, static_cast<int32_t>(goblin.GetId()));
    EXPECT_EQ(v[4].i, -1);
}

TEST_F(ObjectCommands, GenderChangesOnlyWhenItDiffers)
{
    auto& hero = Make<TestCreature>({0, 0, 0});
    ScriptAssembler code;
    // The new value and the creature are consumed without a result, so the getter in the same
    // script supplies the only captured value.
    PushObject(code.Int(2), hero).Command(SetGender, 2);
    PushObject(code, hero).Command(GetGender, 1);
    EXPECT_EQ(One(code).i, 2);
}

TEST_F(ObjectCommands, PoolsAreMadeOnlyWhileLoading)
{
    auto& player = Make<TestCreature>({0, 0, 0});
    // The command takes just a template and a count, no area. The pool turns up in the area where
    // this player stands, as the last check of the test shows.
    services.player = player.GetId();
    // The count is pushed first and the template last, so the template is popped first. The result
    // is 1 when a pool was made and 0 when it was refused.
    const auto pool = [&](const char* name, int32_t count) {
        ScriptAssembler code;
        code.Int(count).String(name, TypeResource).Command(213, 2);
        return One(code).i;
    };
    // The order of calls matters, because refused calls must leave no pool behind: if one did, the
    // valid request for 50 would be turned down as a duplicate. The accepted counts run up to 50,
    // and 0 and 51 are refused.
    services.gameMode = 1;
    EXPECT_EQ(pool("c_rat", 5), 0) << "outside loading";
    services.gameMode = 9;
    EXPECT_EQ(pool("c_rat", 0), 0);
    EXPECT_EQ(pool("c_rat", 51), 0);
    EXPECT_EQ(pool("c_rat", 50), 1);
    EXPECT_EQ(pool("c_rat", 5), 0) << "one pool per template";
    // Still 50: the refused second request for 5 neither replaced the pool nor added to it.
    EXPECT_EQ(area->GetPoolSize(u"c_rat"), 50);
}

TEST_F(ObjectCommands, CreateObjectTakesTheTypeFromTheMask)
{
    auto& player = Make<TestCreature>({0, 0, 0});
    services.player = player.GetId();
    std::vector<int32_t> asked;
    const CCArea::ObjectMaker previous = CCArea::InstallObjectMaker([&](int32_t type, const YDBase::YDString&) -> CCObject* {
        asked.push_back(type);
        made.push_back(std::make_unique<ObjectFakes::Placed>(static_cast<GameObjectType>(type)));
        return static_cast<CCObject*>(made.back().get());
    });
    struct Case
    {
        int32_t mask;
        int32_t type;
    };
    // The type is the position of the highest set bit, counted from 1: 32 is bit 5 and gives 6, 64
    // gives 7, and 512 | 32 follows the 512 and gives 10. Zero and negative masks give no type.
    const Case cases[] = {{32, 6}, {64, 7}, {512 | 32, 10}, {0, 0}, {-32, 0}};
    for (const Case& c : cases)
    {
        asked.clear();
        ScriptAssembler code;
        // Built from the last argument backwards. Command 454 takes the area, the vector and the
        // float and leaves a location, which stays on the stack as the third argument of 306,
        // below the template and the mask. The sixth argument is left out, hence the count of 5.
        code.Int(1).String("Made");
        code.Float(0).Vector(4, 5, 0);
        PushObject(code, *area).Command(454, 3);
        code.String("tmpl", TypeResource).Int(c.mask).Command(306, 5);
        const Captured result = One(code);
        if (c.type == 0)
        {
            EXPECT_EQ(result.i, -1) << c.mask;
            EXPECT_TRUE(asked.empty()) << "a mask without a bit makes nothing";
            continue;
        }
        // This has to stop the test on failure: if the maker had not run, made.back() below would
        // be an older object and the remaining checks would look at the wrong one.
        ASSERT_EQ(asked, std::vector<int32_t>{c.type}) << c.mask;
        CCObject* object = static_cast<CCObject*>(made.back().get());
        EXPECT_EQ(result.i, static_cast<int32_t>(object->GetId()));
        EXPECT_EQ(object->GetTag(), YDBase::YDString(u"Made"));
        EXPECT_EQ(object->GetAreaId(), area->GetId());
        EXPECT_EQ(object->GetPositionValue().x, 4.0f);
    }
    // The maker refers to locals of this test, so it must be replaced before they go out of scope.
    CCArea::InstallObjectMaker(previous);
}

// A creature the area hands out from its pool is woken as it was built (its team back to its
// template's), one still waiting in the pool is not; a no-permanent-death value is kept.
TEST_F(ObjectCommands, CreateObjectWakesAPooledCreatureAndKeepsNoPermanentDeath)
{
    auto& player = Make<TestCreature>({0, 0, 0});
    services.player = player.GetId();
    for (const bool waiting : {false, true})
    {
        SCOPED_TRACE(waiting ? "still waiting in its pool" : "taken from its pool");
        TestCreature* creature = nullptr;
        // The creature is prepared inside the maker because its pool state must be in place before
        // the command gets it. Team 5 is a marker: whether it survives tells if the creature was
        // woken.
        const CCArea::ObjectMaker previous = CCArea::InstallObjectMaker([&](int32_t, const YDBase::YDString&) -> CCObject* {
            made.push_back(std::make_unique<TestCreature>());
            creature = static_cast<TestCreature*>(made.back().get());
            creature->CreatePoolEntry(YDBase::YDString(u"c_rat"));
            creature->SetPoolWaiting(waiting);
            creature->SetTeamId(5);
            return creature;
        });
        ScriptAssembler code;
        // The first value pushed is the sixth argument, the no-permanent-death value, and the
        // second is the fifth. Here the optional last argument is present, so the command is
        // called with 6.
        code.Int(1).Int(1).String("");
        code.Float(0).Vector(4, 5, 0);
        PushObject(code, *area).Command(454, 3);
        code.String("c_rat", TypeResource).Int(32).Command(306, 6);
        const Captured result = One(code);
        // Put back before the first assertion, so that a failed ASSERT cannot leave a maker behind
        // that refers to this turn's locals.
        CCArea::InstallObjectMaker(previous);
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(result.i, static_cast<int32_t>(creature->GetId()));
        EXPECT_EQ(creature->GetTeamId(), waiting ? 5 : creature->GetInitialTeamId());
        EXPECT_TRUE(creature->IsNoPermDeath());
    }
}

TEST_F(ObjectCommands, ActivationWithAndWithoutAnimation)
{
    auto& lever = Make({0, 0, 0});
    // The animation is the third argument, so it is pushed first, and only when the count says
    // that it is there. The calls below share one lever, and each starts from the state the
    // previous one left.
    const auto setActive = [&](int32_t active, int32_t animation, uint8_t arguments) {
        ScriptAssembler code;
        if (arguments > 2)
            code.Int(animation);
        PushObject(code.Int(active), lever).Command(140, arguments);
        Values(code);
    };
    setActive(1, 0, 2);
    EXPECT_TRUE(lever.IsActive()) << "an active object stays as it is";
    setActive(0, 0, 2);
    EXPECT_FALSE(lever.IsActive());
    setActive(1, 0, 3);
    EXPECT_TRUE(lever.IsActive());

    // With an animation the object stays active until its queued command ends it.
    setActive(0, 7, 3);
    // The active flag stays up for now, while the object stops being interactive at once and a
    // command of type 14 is queued to finish the change.
    EXPECT_TRUE(lever.IsActive());
    EXPECT_TRUE(lever.GetDeactivateAfterAnimation());
    EXPECT_FALSE(lever.IsInteractive());
    EXPECT_TRUE(lever.HasCommandOfType(14));
    setActive(0, 7, 3);
    EXPECT_TRUE(lever.GetDeactivateAfterAnimation()) << "already going";
    setActive(1, 0, 2);
    EXPECT_FALSE(lever.GetDeactivateAfterAnimation()) << "activating again cancels the pending end";
    EXPECT_FALSE(lever.HasCommandOfType(14));
}

TEST_F(ObjectCommands, ActivationShowsItsVisualEffectUnlessAReactionOutranksIt)
{
    auto& lever = Make({0, 0, 0});
    // Animation 7 gets a length of 1000, which is where the duration of the shown effect checked
    // below comes from.
    ObjectFakes::GiveModel(lever).animations[7] = {1000, false};
    const auto setActive = [&](int32_t active) {
        ScriptAssembler code;
        PushObject(code.Int(9).Int(7).Int(active), lever).Command(140, 4);
        Values(code);
    };
    // Activating an object that is already active does nothing, so the lever has to be inactive
    // before the first call.
    lever.SetActive(false);
    const int32_t before = lever.GetEffectList()->Count();
    setActive(1);
    ASSERT_EQ(lever.GetEffectList()->Count(), before + 1);
    // New effects go to the end of the list, so the old count is the index of the added one.
    const CGameEffect* shown = lever.GetEffectList()->At(before);
    EXPECT_EQ(shown->GetType(), 4);
    EXPECT_EQ(shown->GetDuration(), 1000);
    EXPECT_EQ(shown->GetInt(0), 9);
    // Type 13 is the command queued for the activating animation; deactivation queues type 14.
    EXPECT_TRUE(lever.HasCommandOfType(13));

    // A death pose outranks the animation: the lever goes down at once, with no effect shown.
    auto pose = std::make_unique<CGameEffect>(2);
    pose->SetDurationType(6);
    // The id is read before the next line moves the effect into the list, after which pose is
    // empty.
    lever.SetShownEffectId(pose->GetId());
    lever.GetEffectList()->Add(std::move(pose));
    const int32_t withPose = lever.GetEffectList()->Count();
    setActive(0);
    EXPECT_FALSE(lever.IsActive());
    EXPECT_FALSE(lever.HasCommandOfType(14));
    EXPECT_EQ(lever.GetEffectList()->Count(), withPose);
}

TEST_F(ObjectCommands, LineOfSightNeedsBothInOneArea)
{
    auto& a = Make({0, 0, 0});
    auto& b = Make({5, 0, 0});
    // Built directly and not through Make, so it is in no area. It is tried both as the viewer and
    // as the target.
    ObjectFakes::Placed stray;
    const auto sight = [&](const CGameObject& from, const CGameObject& to) {
        ScriptAssembler code;
        // The target is pushed first, which leaves the viewer on top as the first argument.
        PushObject(PushObject(code, to), from).Command(46, 2);
        return One(code).i;
    };
    EXPECT_EQ(sight(a, b), 1);
    EXPECT_EQ(sight(a, stray), 0);
    EXPECT_EQ(sight(stray, a), 0);
}
}
