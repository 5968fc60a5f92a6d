// The area's nearest-object searches against a brute-force oracle on random areas, the shape test
// against a direct geometric test, and the cluster centre on hand-built scenes.

#include "tests/support/PhysicsStandIn.h"
#include "tests/world/objects/ObjectTransformFakes.h"

#include "world/areas/CCArea.h"
#include "world/areas/CCAreaSearch.h"
#include "world/objects/CCCreature.h"
#include "world/objects/creature/CreatureServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using ObjectFakes::Placed;

// Registers itself as the creature services on construction and reinstalls whatever Install handed
// back on destruction, so instances must end in the reverse order of their creation. A pair is
// looked up both ways round, so one entry makes two creatures hostile to each other.
struct Hostility final : CreatureServices
{
    Hostility() { previous = Install(this); }
    ~Hostility() override { Install(previous); }
    bool AreHostile(ObjectId a, ObjectId b) override { return hostile.count({a, b}) || hostile.count({b, a}); }
    CreatureServices* previous = nullptr;
    std::set<std::pair<ObjectId, ObjectId>> hostile;
};

// A plain object with a health of its own, so that the living filter has something to read.
struct Thing final : Placed
{
    explicit Thing(GameObjectType type) : Placed(type) {}
    int32_t GetCurrentHealth() override { return health; }
    int32_t health = 1;
};

struct Beast final : CCCreature
{
    Beast() : CCCreature(InvalidObjectId) {}
    int32_t GetCurrentHealth() override { return health; }
    int32_t health = 1;
};

YDBase::YDString Text(const char16_t* s)
{
    return YDBase::YDString(s);
}

// A random area: objects on a coarse grid (so that many distances tie), joined in random order.
struct RandomArea
{
    explicit RandomArea(uint32_t seed, size_t count = 1000)
    {
        // The seed repeats the scene with one standard library. Another library may build a
        // different one, because the distributions and the shuffle are not fixed by the C++
        // standard.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> coordinate(0, 40);
        std::uniform_int_distribution<int> percent(0, 99);
        // The first three spellings must count as one tag, since ASCII letters fold. The two
        // accented ones must stay apart from each other, since é and É do not.
        const char16_t* const tags[] = {u"Chest", u"CHEST", u"chest", u"Chest\u00e9", u"Chest\u00c9", u"door"};
        const GameObjectType types[] = {GameObjectType::Placeable, GameObjectType::Item, GameObjectType::Waypoint};
        // Holds the object and its place until the shuffle is done. The pointer does not own:
        // beasts and things do.
        struct Made
        {
            CCObject* object;
            Math::Vector3f position;
        };
        std::vector<Made> made;
        for (size_t i = 0; i < count; ++i)
        {
            CCObject* object = nullptr;
            const int kind = percent(random);
            if (kind < 15)
            {
                beasts.push_back(std::make_unique<Beast>());
                // One draw in five gives health 0, which the living filter must reject. The rest
                // get 5.
                beasts.back()->health = percent(random) < 20 ? 0 : 5;
                object = beasts.back().get();
            }
            else
            {
                things.push_back(std::make_unique<Thing>(types[static_cast<size_t>(percent(random)) % 3]));
                things.back()->health = percent(random) < 20 ? 0 : 5;
                object = things.back().get();
            }
            object->SetTag(Text(tags[static_cast<size_t>(percent(random)) % 6]));
            // Groups run from 0 to 2. No object gets -1, which the filter reads as "any group".
            object->SetGroupId(percent(random) % 3);
            if (percent(random) < 10)
                object->SetActive(false);
            const Math::Vector3f p(static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)),
                                   static_cast<float>(coordinate(random) % 3));
            made.push_back({object, p});
        }
        // They join in no particular order: the area keeps its own x order.
        std::shuffle(made.begin(), made.end(), random);
        for (const Made& m : made)
        {
            // The position has to be set before the object joins, because AddObject is handed
            // nothing but the id and the area's x order depends on where the object stands.
            m.object->SetPosition(m.position, true);
            area.AddObject(m.object->GetId(), false);
        }
        // Every creature is hostile to a third of the others and perceives another third.
        for (size_t a = 0; a < beasts.size(); ++a)
            for (size_t b = 0; b < beasts.size(); ++b)
            {
                // The rule is symmetric: beasts 1 and 2 sum to 3 and are hostile. A beast whose
                // index divides by 3 is also paired with itself.
                if ((a + b) % 3 == 0)
                    hostility.hostile.insert({beasts[a]->GetId(), beasts[b]->GetId()});
                // Since 7a + b leaves the same remainder by 3 as a + b, perceived pairs have
                // remainder 1 and hostile pairs remainder 0. The two sets never overlap.
                if ((a * 7 + b) % 3 == 1)
                    beasts[a]->GetPerceivedCreatures().insert(beasts[b]->GetId());
            }
    }

    // The area destroys what stands in it when it unloads, and every object here joined it.
    ~RandomArea()
    {
        // Unload runs while the pointers still own the objects. The release calls after it drop
        // that ownership without deleting, as the vectors would otherwise destroy each object a
        // second time.
        area.Unload();
        for (std::unique_ptr<Beast>& beast : beasts)
            (void)beast.release();
        for (std::unique_ptr<Thing>& thing : things)
            (void)thing.release();
    }

    // Declaration order matters here. Members are destroyed from the bottom up, so the area goes
    // first and the fake world, the services and the hostility table outlive it.
    ObjectFakes::World world;
    ObjectFakes::Services services;
    Hostility hostility;
    std::vector<std::unique_ptr<Thing>> things;
    std::vector<std::unique_ptr<Beast>> beasts;
    CCArea area{u"field", InvalidObjectId};
};

// Lookup reports success with 0. The result is null for an unknown id and for a game object that
// is not a CCObject, so callers check it unless the id comes from the area's own list.
CCObject* Resolve(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 ? object->AsCCObject() : nullptr;
}

// Folds a to z and nothing else, by subtracting 32 ('a' is 97, 'A' is 65). So "cHeSté" equals
// "Chesté" but not "ChestÉ". Different lengths fail at once, which keeps the loop inside both
// strings.
bool SameTagLatin(const YDBase::YDString& a, const YDBase::YDString& b)
{
    if (a.Length() != b.Length())
        return false;
    for (size_t i = 0; i < a.Length(); ++i)
    {
        char16_t x = a.c_str()[i];
        char16_t y = b.c_str()[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The oracle: every listed object in walk order (start, start + 1, start - 1, ...), filtered, then
// stably sorted by squared distance and cut to count.
std::vector<ObjectId> Oracle(const std::vector<ObjectId>& list, size_t start, bool offerStart,
                             const Math::Vector3f& from, int32_t count, const std::function<bool(CCObject&)>& pass)
{
    std::vector<size_t> order;
    if (offerStart)
        order.push_back(start);
    // Steps outwards on both sides until the longer one is used up. With five entries and start 1
    // the order is 2, 0, 3, 4. Testing start >= k first keeps the unsigned subtraction from
    // wrapping round.
    for (size_t k = 1; k <= list.size(); ++k)
    {
        if (start + k < list.size())
            order.push_back(start + k);
        if (start >= k)
            order.push_back(start - k);
    }
    std::vector<std::pair<float, ObjectId>> kept;
    for (size_t i : order)
    {
        CCObject* object = Resolve(list[i]);
        if (object && pass(*object))
            kept.emplace_back(AreaSearch::DistanceSquared(object->GetPositionValue(), from), list[i]);
    }
    // Stability is what fixes the order of ties: objects at equal distance stay in walk order, and
    // the searches are held to exactly that. The comparison therefore looks at the distance and
    // leaves the id out.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A count of 0 or -5 still yields one object, and a count larger than the list yields the
    // whole list.
    const size_t wanted = count < 1 ? 1u : static_cast<size_t>(count);
    std::vector<ObjectId> out;
    for (size_t i = 0; i < kept.size() && i < wanted; ++i)
        out.push_back(kept[i].second);
    return out;
}

// The filters add up: a candidate must pass each one that is switched on. Origin and candidate may
// be the same object, which is how the includeSelf case is checked.
bool OraclePasses(CCObject& origin, CCObject& candidate, const CCArea::NearestFilter& f)
{
    // Inactive objects and those due for destruction are hidden from a search without a tag.
    // Naming a tag brings them back.
    if (f.tag.IsEmpty() && (!candidate.IsActive() || candidate.IsDestroyScheduled()))
        return false;
    if (!candidate.IsOfTypeMask(static_cast<uint32_t>(f.typeMask)))
        return false;
    if (!f.tag.IsEmpty() && !SameTagLatin(candidate.GetTag(), f.tag))
        return false;
    if (f.group != -1 && candidate.GetGroupId() != f.group)
        return false;
    // Null when the origin is no creature. Such an origin finds nothing once hostile or perceived
    // is asked for.
    CCCreature* self = origin.AsCreature();
    if (f.hostile && (!self || !candidate.AsCreature() || !self->IsHostileTo(candidate.GetId())))
        return false;
    if (f.living && candidate.GetCurrentHealth() <= 0)
        return false;
    // Reads the origin's own perceived set, so what counts is whom the origin perceives, not who
    // perceives it.
    if (f.perceived && (!self || !self->GetPerceivedCreatures().count(candidate.GetId())))
        return false;
    return true;
}
}

// Draws 400 random filters and origins over one scene and demands the same ids in the same order
// as the oracle, so both the selection and the breaking of ties are covered.
TEST(AreaSearch, NearestObjectsAgreeWithTheOracle)
{
    RandomArea scene(20261216);
    const std::vector<ObjectId>& list = scene.area.GetObjectIdsByX();
    std::mt19937 random(7);
    const int32_t counts[] = {-5, 0, 1, 2, 3, 10, 50, 2000, 2147483647};
    // As an unsigned mask, -1 has every bit set. The others pick single bits, two bits together,
    // or none.
    const int32_t masks[] = {-1, 1 << 5, 1 << 6, (1 << 9) | (1 << 12), 0};
    // The empty text switches the tag filter off, and "none" is a tag no object in the scene
    // carries.
    const char16_t* const tags[] = {u"", u"chest", u"cHeSt\u00e9", u"CHEST\u00c9", u"none"};
    int compared = 0;
    for (int round = 0; round < 400; ++round)
    {
        const size_t start = static_cast<size_t>(random()) % list.size();
        CCObject* origin = Resolve(list[start]);
        ASSERT_NE(origin, nullptr);
        CCArea::NearestFilter f;
        f.typeMask = masks[random() % 5];
        f.tag = Text(tags[random() % 5]);
        // Gives -1 to 2: no group filter, or one of the three groups in the scene.
        f.group = static_cast<int32_t>(random() % 4) - 1;
        f.hostile = random() % 4 == 0;
        f.living = random() % 2 == 0;
        f.perceived = random() % 4 == 0;
        f.includeSelf = random() % 2 == 0;
        const int32_t count = counts[random() % std::size(counts)];
        std::vector<ObjectId> found;
        scene.area.FindNearestObjects(*origin, f, count, found);
        const auto pass = [&](CCObject& c) { return OraclePasses(*origin, c, f); };
        // The start is not offered to the walk, because the origin is never an ordinary candidate.
        // It is added below when includeSelf asks for it.
        std::vector<ObjectId> expected = Oracle(list, start, false, origin->GetPositionValue(), count, pass);
        if (f.includeSelf && pass(*origin))
        {
            // The origin goes to the front even if another object shares its place, and it uses up
            // one of the places asked for. With count 2, [a, b] becomes [origin, a, b] and then
            // [origin, a].
            expected.insert(expected.begin(), origin->GetId());
            if (expected.size() > static_cast<size_t>(std::max(count, 1)))
                expected.pop_back();
        }
        ASSERT_EQ(found, expected) << "round " << round;
        compared += found.empty() ? 0 : 1;
    }
    EXPECT_GT(compared, 100) << "the filters leave most searches something to find";
}

TEST(AreaSearch, NearestObjectsToAPositionAgreeWithTheOracle)
{
    RandomArea scene(99);
    const std::vector<ObjectId>& list = scene.area.GetObjectIdsByX();
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round)
    {
        // x runs from -5 to 44 while the objects lie between 0 and 40, so some searches begin
        // beyond either end of the list.
        const Math::Vector3f from(static_cast<float>(random() % 50) - 5.0f, static_cast<float>(random() % 41),
                                  static_cast<float>(random() % 3));
        const int32_t masks[] = {-1, 1 << 9, 1 << 5};
        const int32_t mask = masks[random() % 3];
        const int32_t count = static_cast<int32_t>(random() % 30) - 2;
        // The walk starts at the first object whose x is not below the asked one, or at the last
        // object when there is none, as for x = 44. The start decides the order of ties, so the
        // oracle must use the same one.
        size_t start = list.size() - 1;
        for (size_t i = 0; i < list.size(); ++i)
            if (Resolve(list[i])->GetPositionValue().x >= from.x)
            {
                start = i;
                break;
            }
        std::vector<ObjectId> found;
        scene.area.FindNearestObjectsToPosition(from, mask, count, found);
        // The type mask is the sole filter of this search: inactive objects count too, unlike in
        // the search from an origin.
        const auto pass = [&](CCObject& c) { return c.IsOfTypeMask(static_cast<uint32_t>(mask)); };
        ASSERT_EQ(found, Oracle(list, start, true, from, count, pass)) << "round " << round;
    }
}

TEST(AreaSearch, WalkEdgeCases)
{
    ObjectFakes::World world;
    ObjectFakes::Services services;
    CCArea area(u"field", InvalidObjectId);
    std::vector<ObjectId> found;
    area.FindNearestObjectsToPosition(Math::Vector3f(0, 0, 0), -1, 5, found);
    EXPECT_TRUE(found.empty()) << "an empty area";

    // Two objects at the same distance come back in the order the walk met them: up first.
    Thing left(GameObjectType::Placeable), origin(GameObjectType::Placeable), right(GameObjectType::Placeable);
    left.SetPosition(Math::Vector3f(-1, 0, 0), true);
    origin.SetPosition(Math::Vector3f(0, 0, 0), true);
    right.SetPosition(Math::Vector3f(1, 0, 0), true);
    for (CCObject* o : {static_cast<CCObject*>(&left), static_cast<CCObject*>(&origin), static_cast<CCObject*>(&right)})
        area.AddObject(o->GetId(), false);
    CCArea::NearestFilter f;
    area.FindNearestObjects(origin, f, 5, found);
    // Both lie at squared distance 1. The next index up is visited before the next one down, so
    // right precedes left.
    EXPECT_EQ(found, (std::vector<ObjectId>{right.GetId(), left.GetId()}));
    area.FindNearestObjects(origin, f, 0, found);
    // The vector is reused from the search before, so this also shows that a search replaces the
    // old content instead of adding to it.
    EXPECT_EQ(found, (std::vector<ObjectId>{right.GetId()})) << "count 0 counts as 1";

    // An inactive origin is found with includeSelf only when a tag is searched for.
    origin.SetTag(Text(u"Me"));
    origin.SetActive(false);
    f.includeSelf = true;
    area.FindNearestObjects(origin, f, 1, found);
    EXPECT_EQ(found, (std::vector<ObjectId>{right.GetId()}));
    f.tag = Text(u"ME");
    area.FindNearestObjects(origin, f, 1, found);
    EXPECT_EQ(found, (std::vector<ObjectId>{origin.GetId()}));

    // An origin outside the list finds nothing.
    Thing stray(GameObjectType::Placeable);
    // Clears the tag and includeSelf left from above, so that the empty result can come from
    // nothing but the origin's absence from the list.
    f = {};
    area.FindNearestObjects(stray, f, 5, found);
    EXPECT_TRUE(found.empty());
}

TEST(AreaSearch, ShapesAgreeWithADirectTest)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    const Math::Vector3f centre(1.0f, -2.0f, 0.0f);
    const Math::Vector3f facing(0.0f, 1.0f, 0.0f);
    int inside = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const Math::Vector3f p(coordinate(random), coordinate(random), coordinate(random));
        const float r = std::fabs(coordinate(random)) / 10.0f;
        const float dx = p.x - centre.x;
        const float dy = p.y - centre.y;
        // The circle ignores height: z varies by up to 10 and plays no part. The object's own
        // radius widens the circle, so a point 4.5 away with r = 0.6 is inside, as 4.5 <= 4.6.
        const bool inCircle = std::sqrt(dx * dx + dy * dy) <= r + 4.0f;
        EXPECT_EQ(AreaSearch::InShape(1, p, r, centre, facing, 4.0f, 0.0f), inCircle);
        inside += inCircle ? 1 : 0;

        // A sector of 90 degrees facing +y, 6 long: the point's centre well inside, or well out.
        const float distance = std::sqrt(dx * dx + dy * dy);
        // atan2 takes dx first here, so the angle is measured from +y, the facing: straight ahead
        // gives 0 and due +x gives 90 degrees.
        const float offAxis = std::fabs(std::atan2(dx, dy)) * 57.29578f;
        // Stays one degree off the sector's edge and more than 2r from its tip. Points near the
        // border get no verdict from this test, since the outcome there hangs on how the object's
        // radius is counted.
        if (distance + r < 6.0f && offAxis < 45.0f - 1.0f && distance > r * 2.0f)
        {
            EXPECT_TRUE(AreaSearch::InShape(2, p, r, centre, facing, 90.0f, 6.0f));
        }
        // Even the near side of the object is beyond the length of 6, so the angle no longer
        // matters.
        if (distance - r > 6.0f)
        {
            EXPECT_FALSE(AreaSearch::InShape(2, p, r, centre, facing, 90.0f, 6.0f));
        }
        EXPECT_FALSE(AreaSearch::InShape(2, p, r, centre, facing, 190.0f, 6.0f)) << "more than 180 degrees";
        EXPECT_FALSE(AreaSearch::InShape(3, p, r, centre, facing, 4.0f, 6.0f)) << "no third shape";
    }
    // Guards against a run that passes without testing much: a circle of radius 4 to 5 in a 20 by
    // 20 square should catch about 320 of the 2000 points.
    EXPECT_GT(inside, 100);
}

TEST(AreaSearch, ClusterCentre)
{
    using AreaSearch::ClusterCandidate;
    // The two ends of a percent draw. Most cases below contain no friendly near the cluster, so
    // the draw does not affect them.
    const auto always = [] { return 0u; };
    const auto highest = [] { return 99u; };
    Math::Vector3f centre;

    // Two hostile groups: three together on the left, two on the right; the left one wins.
    const std::vector<ClusterCandidate> groups = {
        {{0, 0, 0}, true, false}, {{1, 0, 0}, true, false},  {{0, 1, 0}, true, false},
        {{20, 0, 0}, true, false}, {{21, 0, 0}, true, false}, {{40, 0, 0}, true, true},
    };
    ASSERT_TRUE(AreaSearch::FindClusterCentre(groups, 2.0f, 1, 0, always, centre));
    // The centre is the mean of the three left positions: (0 + 1 + 0) / 3 on both axes.
    EXPECT_NEAR(centre.x, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 1.0f / 3.0f, 1e-5f);
    // Four hostiles are required and the largest group has three.
    EXPECT_FALSE(AreaSearch::FindClusterCentre(groups, 2.0f, 4, 0, always, centre)) << "too few hostiles";
    EXPECT_FALSE(AreaSearch::FindClusterCentre({}, 2.0f, 0, 0, always, centre));

    // Members must lie within the radius of each other, not only of the seed: 0 and 2 are 3 apart.
    const std::vector<ClusterCandidate> line = {{{0, 0, 0}, true, false}, {{1.5f, 0, 0}, true, false}, {{3, 0, 0}, true, false}};
    ASSERT_TRUE(AreaSearch::FindClusterCentre(line, 2.0f, 2, 0, always, centre));
    // The pairs 0 with 1.5 and 1.5 with 3 both hold two hostiles, with means 0.75 and 2.25. The
    // later one is kept.
    EXPECT_NEAR(centre.x, 2.25f, 1e-5f) << "the last of equal scores wins";

    // A friendly inside the cluster: penalty 0 accepts it whatever the draw, 100 rejects it.
    const std::vector<ClusterCandidate> mixed = {{{0, 0, 0}, true, false}, {{1, 0, 0}, true, false}, {{0, 1, 0}, false, false}};
    for (const auto& draw : {std::function<uint32_t()>(always), std::function<uint32_t()>(highest)})
    {
        ASSERT_TRUE(AreaSearch::FindClusterCentre(mixed, 2.0f, 1, 0, draw, centre));
        // The hostiles stand at x = 0 and x = 1. Counting the friendly at x = 0 would pull the
        // mean down to a third.
        EXPECT_NEAR(centre.x, 0.5f, 1e-5f) << "the centre is the hostiles' mean";
        EXPECT_FALSE(AreaSearch::FindClusterCentre(mixed, 2.0f, 1, 100, draw, centre));
    }
    // Penalty 50 with one friendly: only draws of 50 or more accept.
    EXPECT_FALSE(AreaSearch::FindClusterCentre(mixed, 2.0f, 1, 50, [] { return 149u; }, centre));
    // The draw is reduced to a percentage: 149 counts as 49 and is refused, 150 counts as 50 and
    // is accepted.
    EXPECT_TRUE(AreaSearch::FindClusterCentre(mixed, 2.0f, 1, 50, [] { return 150u; }, centre));

    // The radius is compared with the distance as a float root gives it: a partner whose squared
    // distance lies just above 4 but whose root rounds to 2 is within a radius of 2, and one step
    // further out it is not. A negative radius holds no one, not even the seed on its own place,
    // and a NaN radius shuts no one out.
    const auto pair = [](float y) {
        return std::vector<ClusterCandidate>{{{0, 0, 0}, true, false}, {{1.00000095f, y, 0}, true, false}};
    };
    // Makes sure the numbers really sit on the rounding edge. Comparing squares instead of roots
    // would turn away the partner that the next check expects to be let in.
    ASSERT_GT(1.00000095f * 1.00000095f + 1.73205042f * 1.73205042f, 4.0f);
    // Two hostiles are required from here on, so the result depends on the partner being accepted,
    // not just the seed.
    EXPECT_TRUE(AreaSearch::FindClusterCentre(pair(1.73205042f), 2.0f, 2, 0, always, centre));
    EXPECT_FALSE(AreaSearch::FindClusterCentre(pair(1.73205054f), 2.0f, 2, 0, always, centre));
    EXPECT_FALSE(AreaSearch::FindClusterCentre(pair(1.0f), -1.0f, 1, 0, always, centre));
    const std::vector<ClusterCandidate> stacked = {{{3, 3, 0}, true, false}, {{3, 3, 0}, true, false}};
    EXPECT_FALSE(AreaSearch::FindClusterCentre(stacked, -1.0f, 1, 0, always, centre));
    // Each comparison with NaN is false, so a member must be shut out by "distance > radius".
    // Written as "not within the radius", the same test would shut out everyone.
    EXPECT_TRUE(AreaSearch::FindClusterCentre(pair(100.0f), std::numeric_limits<float>::quiet_NaN(), 2, 0, always, centre));
}

TEST(AreaSearch, ObjectsInASphereComeFromThePhysicsSceneElseFromTheirPositions)
{
    ObjectFakes::World world;
    ObjectFakes::Services services;
    CCArea area{u"sphere", InvalidObjectId};
    CCArea elsewhere{u"elsewhere", InvalidObjectId};
    Thing near(GameObjectType::Placeable);
    Thing mid(GameObjectType::Item);
    Thing far(GameObjectType::Placeable);
    Thing stranger(GameObjectType::Placeable);
    near.AddToArea(&area, {1, 0, 0}, false);
    mid.AddToArea(&area, {5, 0, 0}, false);
    far.AddToArea(&area, {20, 0, 0}, false);
    stranger.AddToArea(&elsewhere, {1, 1, 0}, false);
    // Starts with a stray id to show that the call clears the list it is given.
    std::vector<ObjectId> out{12345};
    area.ListObjectsInSphere({0, 0, 0}, 6.0f, out);
    EXPECT_EQ(out, (std::vector<ObjectId>{near.GetId(), mid.GetId()})) << "by position without a scene";

    PhysicsStandIn::Scene scene;
    area.SetPhysicsScene(&scene);
    // mid's box goes in before near's although near joined the area first, so the result below can
    // tell scene order from join order.
    scene.AddBox({4, -1, 0}, {6, 1, 1}, 0x1, mid.GetId());
    // One object's body and selection volume give it once.
    scene.AddBox({0.5f, -0.5f, 0}, {1.5f, 0.5f, 2}, 0x2, near.GetId());
    scene.AddBox({0.4f, -0.6f, 0}, {1.6f, 0.6f, 2}, 0x20000, near.GetId());
    // Scenery, another area's object, a shape out of reach and one outside the object groups.
    scene.AddBox({-1, -1, -1}, {1, 1, 0}, 0x4);
    // Within reach and in an accepted group, but the object stands in another area, so it must be
    // dropped.
    scene.AddBox({0.5f, 0.5f, 0}, {1.5f, 1.5f, 2}, 0x4, stranger.GetId());
    scene.AddBox({19, -1, 0}, {21, 1, 2}, 0x4, far.GetId());
    scene.AddBox({2, -1, 0}, {3, 1, 2}, 0x20, far.GetId());
    area.ListObjectsInSphere({0, 0, 0}, 6.0f, out);
    EXPECT_EQ(out, (std::vector<ObjectId>{mid.GetId(), near.GetId()})) << "in the scene's order";
    EXPECT_EQ(scene.masks.back(), CCArea::PlacedObjectShapes);
    area.GatherInSphere({0, 0, 0}, 6.0f, 0x20, out);
    // far is placed 20 away, yet its box from x = 2 to 3 lies in the sphere. With a scene attached
    // the shapes decide, not the positions.
    EXPECT_EQ(out, std::vector<ObjectId>{far.GetId()}) << "the mask picks the groups";
    // The scene was declared after the area and is destroyed before it, so the area has to let go
    // of it first.
    area.SetPhysicsScene(nullptr);
    for (Thing* thing : {&near, &mid, &far, &stranger})
        thing->RemoveFromArea();
}

namespace
{
// What the area answered before it kept a grid: every listed object, in list order, whose position
// lies within the radius.
std::vector<ObjectId> SphereByListWalk(const CCArea& area, const Math::Vector3f& centre, float radius)
{
    std::vector<ObjectId> out;
    // Squaring loses the sign, so a radius of -20 reaches as far as 20. A NaN limit lets nothing
    // through, because the comparison below is then false, and a position with a NaN in it fails
    // the same way. The area has to match these results.
    const float limit = radius * radius;
    for (const ObjectId id : area.GetObjectIds())
    {
        CGameObject* object = nullptr;
        const CCObject* placed = ObjectRegistry::Lookup(id, object) == 0 && object ? object->AsCCObject() : nullptr;
        if (!placed)
            continue;
        const Math::Vector3f d = placed->GetPositionValue() - centre;
        if (d.x * d.x + d.y * d.y + d.z * d.z <= limit)
            out.push_back(id);
    }
    return out;
}
}

TEST(AreaSearch, SphereGathersFindWhatAWalkOfTheListFindsAsObjectsJoinMoveAndLeave)
{
    // Camps of objects far apart and some strays; objects join properly (the area hears of their
    // moves) or are only listed (it does not), move within and across cells, leave and rejoin,
    // and stand at points no grid cell holds.
    ObjectFakes::World world;
    ObjectFakes::Services services;
    CCArea area{u"camps", InvalidObjectId};
    CCArea other{u"other", InvalidObjectId};
    std::mt19937 random(145);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto somewhere = [&]() {
        const int camp = static_cast<int>(unit(random) * 9.0f);
        // Nine camps in a 3 by 3 pattern, 250 apart: camp 5 is centred on x = 250, y = 250. Four
        // in five places fall within 15 of the centre on each axis, the rest within 200.
        const float cx = static_cast<float>(camp % 3) * 250.0f - 250.0f, cy = static_cast<float>(camp / 3) * 250.0f;
        const float spread = unit(random) < 0.2f ? 400.0f : 30.0f;
        return Math::Vector3f(cx + (unit(random) - 0.5f) * spread, cy + (unit(random) - 0.5f) * spread,
                              unit(random) * 4.0f);
    };
    std::vector<std::unique_ptr<Placed>> objects;
    for (int i = 0; i < 300; ++i)
    {
        objects.push_back(std::make_unique<Placed>(i % 4 == 0 ? GameObjectType::Creature : GameObjectType::Placeable));
        Placed& object = *objects.back();
        if (i % 10 == 0)
        {
            // Listed only: its moves are told to no area.
            object.SetPosition(somewhere(), true);
            area.AddObject(object.GetId(), false);
        }
        else
        {
            object.AddToArea(&area, somewhere(), false);
        }
    }
    // Places that cannot be turned into a sensible cell number: not a number, infinite, or far too
    // large. Objects are moved there and searches are centred there.
    const Math::Vector3f oddPlaces[] = {{nan, 0, 0}, {0, inf, 0}, {1e20f, -1e20f, 0}, {0, 0, nan}};
    const float radii[] = {0.0f, 0.5f, 6.0f, 60.0f, 200.0f, 1e6f, -20.0f, nan, inf};
    for (int round = 0; round < 60; ++round)
    {
        for (int change = 0; change < 40; ++change)
        {
            Placed& object = *objects[static_cast<size_t>(unit(random) * 299.0f)];
            // Half the changes are steps of up to 4 per axis and a fifth are jumps; the rest are
            // odd places, leaving, and joining either area. A small step does not bring an object
            // back from an odd place, since NaN, infinity and 1e20 absorb it.
            const float what = unit(random);
            if (what < 0.5f)
                object.SetPosition(object.GetPositionValue() + Math::Vector3f(unit(random) * 8 - 4, unit(random) * 8 - 4, 0), false);
            else if (what < 0.7f)
                object.SetPosition(somewhere(), false);
            else if (what < 0.75f)
                object.SetPosition(oddPlaces[static_cast<size_t>(unit(random) * 3.99f)], false);
            else if (what < 0.85f)
                object.RemoveFromArea();
            else if (what < 0.9f)
                object.AddToArea(&other, somewhere(), false);
            else
                object.AddToArea(&area, somewhere(), unit(random) < 0.5f);
        }
        for (int query = 0; query < 20; ++query)
        {
            // The first search of each round is centred on one of the four odd places in turn.
            const Math::Vector3f centre = query == 0 ? oddPlaces[static_cast<size_t>(round % 4)] : somewhere();
            const float radius = radii[static_cast<size_t>(unit(random) * 8.99f)];
            std::vector<ObjectId> out;
            area.ListObjectsInSphere(centre, radius, out);
            // Compares order as well as content: whatever way the area gathers the ids, they must
            // come out in list order.
            ASSERT_EQ(out, SphereByListWalk(area, centre, radius))
                << "round " << round << " query " << query << " radius " << radius;
        }
    }
    // The objects are destroyed before the two areas, which were declared earlier, so they leave
    // first.
    for (const std::unique_ptr<Placed>& object : objects)
        object->RemoveFromArea();
}
