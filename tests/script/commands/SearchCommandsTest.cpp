// The search, list and perception commands through assembled scripts: every command's pops,
// result type and default, and the searches on a small scene.
#include "ObjectCommandsSupport.h"

namespace SearchCommandsTestLocal
{
using namespace ObjectCommandsTest;

namespace
{
// Script command numbers, passed to Command together with the count of arguments on the stack.
// Several are called below with fewer arguments than their census row lists, which leaves the
// trailing ones to their defaults.
constexpr int16_t NearestObject = 433, NearestByTag = 435, NearestByGroup = 436, NearestByHostility = 127,
                  NearestToLocation = 434, SingleNearestByTag = 360, AllInShape = 673, FilterInShape = 197,
                  ClusterCenter = 445, PerceivedList = 169, IsPerceiving = 170, InTrigger = 39, IsInAoe = 336,
                  CreaturesInAoe = 337, ObjectsInArea = 707, GetTeam = 808, ThreatTableSize = 201,
                  ClearThreatTable = 202, Location = 454;

// Unresolved objects everywhere: each command's default.
const CensusRow Rows[] = {
    {NearestObject, "oiiiii", 'a', 0},   {NearestByTag, "osiiiii", 'a', 0}, {NearestByGroup, "oiiiiii", 'a', 0},
    {NearestByHostility, "oiiiiii", 'a', 0}, {NearestToLocation, "lii", 'a', 0}, {SingleNearestByTag, "osi", 'o', -1},
    {AllInShape, "iilfffi", 'a', 0},     {FilterInShape, "aiilfffi", 'a', 0}, {ClusterCenter, "oiiii", 'l', -1},
    {PerceivedList, "oi", 'a', 0},       {IsPerceiving, "oo", 'i', 0},       {InTrigger, "oo", 'i', 0},
    {IsInAoe, "oo", 'i', 0},             {CreaturesInAoe, "o", 'a', 0},      {ObjectsInArea, "os", 'a', 0},
    {GetTeam, "ii", 'a', 0},             {504, "o", 'a', 0},             {ThreatTableSize, "o", 'i', 0},     {ClearThreatTable, "o", '-', 0},
};

using SearchCommands = ObjectCommands;

// Arguments go on the stack last to first, so the facing is pushed before the position and the
// area comes last. The vector counts as one argument, which makes three, and the finished location
// stays on the stack for the command that follows.
ScriptAssembler& LocationAt(ScriptAssembler& code, const CGameObject& area, const Math::Vector3f& p, float facing = 0.0f)
{
    code.Float(facing).Vector(p.x, p.y, p.z);
    return PushObject(code, area).Command(Location, 3);
}
}

TEST_F(SearchCommands, EveryCommandPopsItsArgumentsAndPushesItsDefault)
{
    // A row holds one letter per argument, the letter of the result type and the expected default:
    // "osi" with 'o' and -1 is three arguments and an object result of -1. The '-' of
    // ClearThreatTable marks a command that leaves no value.
    ExpectDefaults(Rows);
}

TEST_F(SearchCommands, NearestObjectsComeNearestFirstWithTheFilters)
{
    // The four objects stand 0, 1, 2 and 3 along x, so the order by distance has no ties.
    auto& origin = Make<TestCreature>({0, 0, 0});
    auto& crate = Make({1, 0, 0});
    auto& wolf = Make<TestCreature>({2, 0, 0});
    auto& corpse = Make<TestCreature>({3, 0, 0});
    // Zero health is what makes this creature fail the living filter.
    corpse.health = 0;
    crate.SetTag(u"Crate");
    wolf.SetGroupId(4);
    // The wolf is the one creature entered as hostile to the origin; the corpse stays neutral so
    // that the hostility filter has something to drop.
    creatures.hostile.insert({origin.GetId(), wolf.GetId()});
    const auto ids = [](std::initializer_list<const CGameObject*> list) {
        std::vector<int32_t> out;
        for (const CGameObject* o : list)
            out.push_back(static_cast<int32_t>(o->GetId()));
        return out;
    };
    // Builds one search call from the origin. The selector pushes the extra argument (tag, group
    // or hostility) that sits between the object and the mask, and a null selector leaves it out.
    const auto run = [&](int16_t id, const std::function<void(ScriptAssembler&)>& selector, int32_t mask, int32_t count,
                         int32_t living, int32_t includeSelf, uint8_t arguments) {
        ScriptAssembler code;
        // The include-self flag is the last argument, so it goes on the stack first, and just when
        // the full count is asked for. NearestObject with 5 arguments pushes 0, living, count,
        // mask and origin; with 6 the flag lies below them. A wrong count here would leave a value
        // on the stack or pop one too many.
        if (arguments == (selector ? 7 : 6))
            code.Int(includeSelf);
        code.Int(0).Int(living).Int(count).Int(mask);
        if (selector)
            selector(code);
        PushObject(code, origin).Command(id, arguments);
        return One(code).elements;
    };
    EXPECT_EQ(run(NearestObject, nullptr, -1, 10, 0, 0, 5), ids({&crate, &wolf, &corpse}));
    // The origin is left out unless the flag is set; then it leads the list at distance 0.
    EXPECT_EQ(run(NearestObject, nullptr, -1, 10, 0, 1, 6), ids({&origin, &crate, &wolf, &corpse}));
    // The living filter drops the crate as well as the corpse, since the crate is no creature.
    EXPECT_EQ(run(NearestObject, nullptr, -1, 10, 1, 1, 6), ids({&origin, &wolf})) << "living only";
    // Mask 1 << 5 is 32, the creature bit. The wolf and the corpse both match it, and a count of 0
    // still returns one object, the nearer wolf.
    EXPECT_EQ(run(NearestObject, nullptr, 1 << 5, 0, 0, 0, 5), ids({&wolf})) << "creatures, count 0 as 1";
    const auto tag = [](const char* t) { return [t](ScriptAssembler& c) { c.String(t); }; };
    const auto number = [](int32_t n) { return [n](ScriptAssembler& c) { c.Int(n); }; };
    // The script asks for "CRATE" while the tag is "Crate": this search ignores case, unlike the
    // area listing tested further down.
    EXPECT_EQ(run(NearestByTag, tag("CRATE"), -1, 5, 0, 0, 7), ids({&crate}));
    EXPECT_EQ(run(NearestByGroup, number(4), -1, 5, 0, 0, 7), ids({&wolf}));
    EXPECT_EQ(run(NearestByHostility, number(1), -1, 5, 0, 0, 7), ids({&wolf}));
    // Hostility 0 means no filter, not "the ones that are not hostile": the wolf is still in the
    // list. Six arguments leave out the include-self flag, and the origin stays out.
    EXPECT_EQ(run(NearestByHostility, number(0), -1, 5, 0, 0, 6), ids({&crate, &wolf, &corpse}));

    ScriptAssembler single;
    PushObject(single.Int(0).String("crate"), origin).Command(SingleNearestByTag, 3);
    EXPECT_EQ(One(single).i, static_cast<int32_t>(crate.GetId()));
    ScriptAssembler none;
    PushObject(none.Int(1).String("nothing"), origin).Command(SingleNearestByTag, 3);
    EXPECT_EQ(One(none).i, -1);

    ScriptAssembler toLocation;
    // Distances are taken from x = 2.9: the corpse is 0.1 away, the wolf 0.9 and the crate 1.9. A
    // count of 2 keeps the first two, and the dead creature is not skipped.
    LocationAt(toLocation.Int(2).Int(-1), *area, {2.9f, 0, 0}).Command(NearestToLocation, 3);
    EXPECT_EQ(One(toLocation).elements, ids({&corpse, &wolf}));
}

TEST_F(SearchCommands, ShapesKeepActiveObjectsOfTheTypesInside)
{
    auto& near = Make({0, 2, 0});
    auto& behind = Make({0, -2, 0});
    auto& far = Make({0, 9, 0});
    auto& off = Make({1, 1, 0});
    // This object is about 1.41 from the centre, well inside the radius of 3 used below, so just
    // its inactive state keeps it out of that result.
    off.SetActive(false);
    // The meaning of p1 and p2 depends on the kind: a radius for kind 1, an angle in degrees and a
    // length for kind 2.
    const auto shape = [&](int32_t kind, float p1, float p2, int32_t mask) {
        ScriptAssembler code;
        code.Int(0).Float(0).Float(p2).Float(p1);
        // A location's facing is kept with y negated: 180 degrees keeps the direction +y.
        LocationAt(code, *area, {0, 0, 0}, 180.0f).Int(kind).Int(mask).Command(AllInShape, 7);
        return One(code).elements;
    };
    const int32_t n = static_cast<int32_t>(near.GetId()), b = static_cast<int32_t>(behind.GetId());
    // Both objects at distance 2 lie within radius 3, in front or behind alike; the one at 9 does
    // not.
    EXPECT_EQ(shape(1, 3.0f, 0.0f, -1), (std::vector<int32_t>{n, b}));
    EXPECT_EQ(shape(1, 3.0f, 0.0f, 1 << 5), std::vector<int32_t>{}) << "no creature";
    EXPECT_EQ(shape(2, 90.0f, 5.0f, -1), (std::vector<int32_t>{n})) << "the sector faces +y";
    // An angle of 190 degrees gives an empty list, not a wider sector.
    EXPECT_EQ(shape(2, 190.0f, 5.0f, -1), std::vector<int32_t>{});
    EXPECT_EQ(shape(3, 90.0f, 5.0f, -1), std::vector<int32_t>{});
    (void)far;
}

TEST_F(SearchCommands, TeamTakesTheTypeFromTheMasksHighestBit)
{
    auto& player = Make<TestCreature>({0, 0, 0});
    auto& guard = Make<TestCreature>({1, 0, 0});
    auto& chest = Make({2, 0, 0});
    // The player is known to the services but was not added to team 3, so no expected list names
    // the player.
    services.player = player.GetId();
    area->AddToTeam(guard.GetId(), 3);
    area->AddToTeam(chest.GetId(), 3);
    const int32_t g = static_cast<int32_t>(guard.GetId()), c = static_cast<int32_t>(chest.GetId());
    struct Case
    {
        int32_t mask;
        bool passed;
        std::vector<int32_t> expected;
    };
    // The highest set bit alone picks the type: 512 | 32 has bit 9 on top and returns the chest
    // without the guard. A mask left out acts like 32, whereas a mask of 0 that is passed matches
    // nothing. For -1 the top bit is 31 and for 64 it is 6, and neither gives a member.
    const Case cases[] = {{0, false, {g}}, {32, true, {g}}, {512, true, {c}}, {512 | 32, true, {c}},
                          {0, true, {}},   {-1, true, {}},   {64, true, {}}};
    for (const Case& k : cases)
    {
        ScriptAssembler code;
        // The mask is the second argument, so it is pushed before the team number, and the count
        // drops to 1 without it.
        if (k.passed)
            code.Int(k.mask);
        code.Int(3).Command(GetTeam, k.passed ? 2 : 1);
        EXPECT_EQ(One(code).elements, k.expected) << k.mask;
    }
}

TEST_F(SearchCommands, PerceptionVolumesAndThreatTable)
{
    auto& self = Make<TestCreature>({0, 0, 0});
    auto& friendly = Make<TestCreature>({1, 0, 0});
    auto& enemy = Make<TestCreature>({2, 0, 0});
    self.GetPerceivedCreatures() = {friendly.GetId(), enemy.GetId()};
    creatures.hostile.insert({self.GetId(), enemy.GetId()});
    // 0 lists both perceived creatures and 1 keeps the hostile one. The value 2 gives an empty
    // list instead of counting as true.
    for (const auto& [hostileOnly, expected] : std::vector<std::pair<int32_t, size_t>>{{0, 2}, {1, 1}, {2, 0}})
    {
        ScriptAssembler code;
        PushObject(code.Int(hostileOnly), self).Command(PerceivedList, 2);
        EXPECT_EQ(One(code).elements.size(), expected) << hostileOnly;
    }
    ScriptAssembler perceiving;
    // The perceiver is the first argument and so is pushed last: this asks whether self perceives
    // the enemy.
    PushObject(PushObject(perceiving, enemy), self).Command(IsPerceiving, 2);
    EXPECT_EQ(One(perceiving).i, 1);

    self.GetCombatState()->threats.AddThreat(enemy.GetId(), 5.0f);
    // Size, clear and size run in one script. Clearing leaves no value, so the two results are the
    // sizes before and after it.
    ScriptAssembler size;
    PushObject(size, self).Command(ThreatTableSize, 1);
    PushObject(size, self).Command(ClearThreatTable, 1);
    PushObject(size, self).Command(ThreatTableSize, 1);
    const std::vector<Captured> v = Values(size);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].i, 1);
    EXPECT_EQ(v[1].i, 0);
}

TEST_F(SearchCommands, ObjectsInAreaInListOrderAndByTag)
{
    auto& a = Make({0, 0, 0});
    auto& b = Make({1, 0, 0});
    b.SetTag(u"Door");
    ScriptAssembler all;
    PushObject(all, *area).Command(ObjectsInArea, 1);
    // Without a tag every object placed in the area is returned, in the order it was made.
    EXPECT_EQ(One(all).elements, (std::vector<int32_t>{static_cast<int32_t>(a.GetId()), static_cast<int32_t>(b.GetId())}));
    ScriptAssembler tagged;
    PushObject(tagged.String("Door"), *area).Command(ObjectsInArea, 2);
    EXPECT_EQ(One(tagged).elements, (std::vector<int32_t>{static_cast<int32_t>(b.GetId())}));
    ScriptAssembler caseDiffers;
    PushObject(caseDiffers.String("door"), *area).Command(ObjectsInArea, 2);
    EXPECT_TRUE(One(caseDiffers).elements.empty()) << "exact tags only";
}

TEST_F(SearchCommands, ClusterCentreOfHostilesAroundTheCaster)
{
    auto& caster = Make<TestCreature>({0, 0, 0});
    auto& a = Make<TestCreature>({10, 0, 0});
    auto& b = Make<TestCreature>({12, 0, 0});
    // A creature with no hostile entry, there to show that bystanders do not form a cluster.
    Make<TestCreature>({30, 0, 0});
    creatures.hostile.insert({caster.GetId(), a.GetId()});
    creatures.hostile.insert({caster.GetId(), b.GetId()});
    // No rules table: the radius is 0, so each hostile is a cluster of its own.
    ScriptAssembler code;
    // The 1 is the smallest number of hostiles a cluster needs. The clusters at x = 10 and x = 12
    // hold one each and tie, so the later one wins.
    PushObject(code.Int(0).Int(0).Int(1).Int(7), caster).Command(ClusterCenter, 5);
    const Captured c = One(code);
    // The location is checked before it is read through, so a missing one ends the test here.
    ASSERT_TRUE(c.location);
    EXPECT_EQ(c.location->area, static_cast<uint32_t>(area->GetId()));
    EXPECT_EQ(c.location->position.x, 12.0f) << "the later of equal scores";
    ScriptAssembler tooFew;
    // No cluster holds two hostiles, so the result is still a location, but one without an area.
    PushObject(tooFew.Int(0).Int(0).Int(2).Int(7), caster).Command(ClusterCenter, 5);
    const Captured none = One(tooFew);
    ASSERT_TRUE(none.location);
    EXPECT_EQ(none.location->area, CScriptLocationValue::NoArea);
}
}
