// The position, facing, distance and location commands on placed objects in registered areas.
// Scripts name objects only as themselves (the caller); the caller's attack target and area give
// them a second object and an area.
#include "CommandsTestSupport.h"

#include "tests/world/objects/ObjectTransformFakes.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <cmath>

namespace PositionCommandsTestLocal
{
using namespace CommandsTest;
using namespace ObjectFakes;

namespace
{
constexpr int16_t GetFacing = 17, SetFacing = 18, GetPosition = 21, SetPosition = 22, SetFacingObject = 24,
                  Distance = 37, LocationDistance = 38, AngleBetween = 161, GetArea = 223, AttackTarget = 522,
                  Location = 454, GetLocation = 457, SetLocation = 458, GetPositionFromLocation = 459,
                  SetLocationPosition = 460, GetFacingFromLocation = 463, GetAreaFromLocation = 461;
constexpr int8_t LocationType = 16 + 1;

// Object 0 stands for the caller, so the same code serves whichever object's id is handed to
// Capture. The push goes on top, which makes it the first argument of the next command.
ScriptAssembler& Self(ScriptAssembler& code)
{
    return code.Object(0);
}
// Leaves the caller's attack target on the stack. A test has to set attackTarget on the caller
// beforehand; with an invalid id there the next command gets an object that does not resolve.
ScriptAssembler& Target(ScriptAssembler& code)
{
    return code.Object(0).Command(AttackTarget, 1);
}
ScriptAssembler& AreaOfSelf(ScriptAssembler& code)
{
    return code.Object(0).Command(GetArea, 1);
}

struct PositionCommands : CommandsFixture
{
    // Members are built after the base fixture and destroyed before it, afresh for each test.
    World registry;
    Services services;

    // Runs code that must leave exactly one float. The assembler is taken by value, so the
    // caller's copy is untouched.
    float Float(ScriptAssembler code, const CCObject& caller)
    {
        const auto v = Capture(std::move(code), Id(caller));
        EXPECT_EQ(v.size(), 1u);
        // EXPECT_EQ does not stop the function, so an empty result has to be caught here; -999
        // lies far from the values the tests expect.
        return v.empty() ? -999.0f : v[0].f;
    }
    static int32_t Id(const CGameObject& object) { return static_cast<int32_t>(object.GetId()); }
};
}

TEST_F(PositionCommands, FacingRoundTripsOnAPlainObject)
{
    Placed door;
    ScriptAssembler setGet;
    // The nesting reads from the inside out: push 0, push the caller, set the facing, push the
    // caller, get the facing.
    Self(Self(setGet.Float(0)).Command(SetFacing, 2)).Command(GetFacing, 1);
    EXPECT_NEAR(Float(setGet, door), 0.0f, 1e-4f);
    ScriptAssembler raw;
    Self(raw.Int(0)).Command(GetFacing, 2);
    // With a second argument of 0 the same facing reads half a turn away. Half a turn may come out
    // as 180 or -180, so the sign is dropped.
    EXPECT_NEAR(std::fabs(Float(raw, door)), 180.0f, 1e-3f);
    ScriptAssembler thirty;
    Self(Self(thirty.Float(30)).Command(SetFacing, 2)).Command(GetFacing, 1);
    EXPECT_NEAR(Float(thirty, door), 30.0f, 1e-3f);
    // No object gives exactly -1, which is told apart from a real facing of 0.
    EXPECT_EQ(Float(ScriptAssembler().Object(-1).Command(GetFacing, 1), door), -1.0f);

    // Turned away from a target, the target stands behind; turned towards it, straight ahead.
    Placed target;
    target.SetPosition(Math::Vector3f(0, 10, 0), false);
    door.attackTarget = target.GetId();
    ScriptAssembler away;
    // Both statements append to the same assembler, so this is one script: turn, then measure. The
    // extra 0 is the third argument and turns the door away; without it, as below, the door turns
    // towards the target.
    Self(Target(away.Int(0))).Command(SetFacingObject, 3);
    Self(Target(away)).Command(AngleBetween, 2);
    EXPECT_NEAR(Float(away, door), 180.0f, 1e-3f);
    // The target lies at +y of the door, so facing away from it means facing -y.
    EXPECT_NEAR(door.GetFacing().y, -1.0f, 1e-5f);
    ScriptAssembler towards;
    Self(Target(towards)).Command(SetFacingObject, 2);
    Self(Target(towards)).Command(AngleBetween, 2);
    // Straight ahead reads as 360 and not as 0, which keeps it distinct from the 0 given below for
    // a target that does not resolve.
    EXPECT_NEAR(Float(towards, door), 360.0f, 1e-3f);

    door.attackTarget = InvalidObjectId;
    ScriptAssembler unresolved;
    Self(Target(unresolved)).Command(AngleBetween, 2);
    EXPECT_EQ(Float(unresolved, door), 0.0f);
}

TEST_F(PositionCommands, LocationsRoundTripAndMeasureOnlyWithinOneArea)
{
    // The areas are declared before the objects, so the objects are destroyed first.
    Area first, second;
    Placed chest, other;
    chest.AddToArea(&first, Math::Vector3f(0, 0, 0), false);
    other.AddToArea(&second, Math::Vector3f(7, 8, 12), false);
    chest.attackTarget = other.GetId();

    ScriptAssembler facing;
    // Location takes the area, the position and the facing in that order, so the facing is pushed
    // first.
    AreaOfSelf(facing.Float(30).Vector(1, 2, 3)).Command(Location, 3).Command(GetFacingFromLocation, 1);
    EXPECT_NEAR(Float(facing, chest), 30.0f, 1e-3f);

    // Equal positions, but one location lies in the target's area.
    ScriptAssembler apart;
    Target(apart.Float(0).Vector(0, 0, 0)).Command(GetArea, 1).Command(Location, 3);
    AreaOfSelf(apart.Float(0).Vector(0, 0, 0)).Command(Location, 3).Command(LocationDistance, 2);
    // Both positions are the origin, so a distance of 0 would mean that the areas were not
    // compared.
    EXPECT_EQ(Float(apart, chest), -1.0f);
    ScriptAssembler together;
    AreaOfSelf(together.Float(0).Vector(3, 4, 0)).Command(Location, 3);
    AreaOfSelf(together.Float(0).Vector(0, 0, 0)).Command(Location, 3).Command(LocationDistance, 2);
    // The offset is (3, 4, 0), whose length is 5.
    EXPECT_NEAR(Float(together, chest), 5.0f, 1e-5f);

    // Put at the location of another area, the object joins that area there.
    ScriptAssembler move;
    Target(move.Float(90).Vector(7, 8, 9)).Command(GetArea, 1).Command(Location, 3);
    // The location made above is still on the stack; the caller pushed over it becomes the first
    // argument.
    Self(move).Command(SetLocation, 2);
    Self(move).Command(GetLocation, 1).Command(GetPositionFromLocation, 1);
    const auto v = Capture(move, Id(chest));
    ASSERT_EQ(v.size(), 3u);
    // A vector is captured as three floats, x first, so index 2 is z.
    EXPECT_EQ(v[2].f, 9.0f);
    EXPECT_EQ(chest.GetAreaId(), second.GetId());

    // Objects in any areas have a distance.
    ScriptAssembler distance;
    // The chest now stands at (7, 8, 9) and the other object at (7, 8, 12), so the distance is 3.
    Self(Target(distance)).Command(Distance, 2);
    EXPECT_NEAR(Float(distance, chest), 3.0f, 1e-5f);
}

TEST_F(PositionCommands, FieldCommandsOnAnEmptyCellWorkOnANewLocation)
{
    Placed caller;
    // Pushes a location cell that nothing has filled. Reading its area gives -1 instead of failing
    // the script.
    const auto area = Capture(ScriptAssembler().Default(LocationType).Command(GetAreaFromLocation, 1), Id(caller));
    ASSERT_EQ(area.size(), 1u);
    EXPECT_EQ(area[0].i, -1);
    const auto moved = Capture(ScriptAssembler().Vector(1, 2, 3).Default(LocationType)
                                   .Command(SetLocationPosition, 2).Command(GetPositionFromLocation, 1),
                               Id(caller));
    ASSERT_EQ(moved.size(), 3u);
    // Index 1 is the y of (1, 2, 3): the changed location is handed back on the stack, which lets
    // the next command read it.
    EXPECT_EQ(moved[1].f, 2.0f);
}

TEST_F(PositionCommands, SetPositionWithAFreeSpotIsExactForAPlaceable)
{
    Area area;
    // Lies far from the position asked for, so the end position tells whether the search was used.
    area.freeSpot = Math::Vector3f(50, 50, 0);
    Placed placeable;
    placeable.AddToArea(&area, Math::Vector3f(0, 0, 0), false);
    // Drops what AddToArea logged, so that the loop below judges the SetPosition call alone.
    area.log.clear();
    ScriptAssembler set;
    // The trailing 1 is the third argument and asks for a free spot; the placeable nevertheless
    // lands exactly on the position.
    Self(set.Int(1).Vector(2.5f, 3.5f, 1)).Command(SetPosition, 3);
    Self(set).Command(GetPosition, 1);
    const auto v = Capture(set, Id(placeable));
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].f, 2.5f);
    EXPECT_EQ(placeable.GetPositionValue(), Math::Vector3f(2.5f, 3.5f, 1));
    for (const auto& entry : area.log)
        EXPECT_EQ(entry.find("free spot"), std::string::npos);

    // A creature goes to the free spot that the area finds near the target.
    Placed creature(GameObjectType::Creature);
    creature.AddToArea(&area, Math::Vector3f(0, 0, 0), false);
    ScriptAssembler free;
    Self(free.Int(1).Vector(2.5f, 3.5f, 1)).Command(SetPosition, 3);
    Capture(free, Id(creature));
    EXPECT_EQ(creature.GetPositionValue(), Math::Vector3f(50, 50, 0));
}

TEST_F(PositionCommands, APartyFollowerSetOntoThePlayersSpotTakesItsFormationPoint)
{
    struct Party final : CreatureServices
    {
        // Puts this object in as the creature services and keeps the former ones; the destructor
        // puts them back, so no pointer to this local outlives the test.
        Party() { previous = Install(this); }
        ~Party() override { Install(previous); }
        bool IsInPlayerParty(ObjectId id) override { return id == member; }
        CreatureServices* previous = nullptr;
        ObjectId member = InvalidObjectId;
    } party;
    Area area;
    area.freeSpot = Math::Vector3f(50, 50, 0);
    CCCreature player(InvalidObjectId);
    CCCreature follower(InvalidObjectId);
    player.AddToArea(&area, Math::Vector3f(2, 2, 0), false);
    player.SetPosition(Math::Vector3f(2, 2, 0), true);
    follower.AddToArea(&area, Math::Vector3f(0, 0, 0), false);
    follower.SetShown(true);
    services.player = player.GetId();
    party.member = follower.GetId();
    // Returns where the area's search began and not where the follower ended up: the end is the
    // fixed free spot and would look the same for each target.
    const auto setOnto = [&](const Math::Vector3f& target) {
        ScriptAssembler set;
        Self(set.Int(1).Vector(target.x, target.y, target.z)).Command(SetPosition, 3);
        Capture(set, Id(follower));
        return area.searchedFrom;
    };
    // The player's spot: the search starts from the first slot behind the player (its sides
    // swapped, 1.5 right and 1 back of a player facing +y).
    const Math::Vector3f slot = setOnto(Math::Vector3f(2.05f, 2, 0));
    // The player stands at (2, 2), so the slot is (2 + 1.5, 2 - 1) = (3.5, 1). The target was 0.05
    // off in x and still counts as the player's spot.
    EXPECT_NEAR(slot.x, 3.5f, 1e-4f);
    EXPECT_NEAR(slot.y, 1.0f, 1e-4f);
    // Anywhere else, and for a creature outside the party, the target stands.
    EXPECT_EQ(setOnto(Math::Vector3f(4, 4, 0)), Math::Vector3f(4, 4, 0));
    party.member = InvalidObjectId;
    // This is the player's exact spot, so only the lost party membership can explain that the
    // target is kept.
    EXPECT_EQ(setOnto(Math::Vector3f(2, 2, 0)), Math::Vector3f(2, 2, 0));
    // Both creatures leave while the area and the party services, which are locals too, still
    // exist.
    player.RemoveFromArea();
    follower.RemoveFromArea();
}
}
