// The area's object lists by kind and by x, its team index, pools, markers, stage points, the
// iteration cursor and its services by tag.

#include "tests/world/objects/ObjectTransformFakes.h"

#include "world/actions/VisualEffectManager.h"
#include "world/areas/CCArea.h"
#include "world/core/ObjectRegistry.h"
#include "world/objects/CCCreature.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace AreaObjectIndexTestLocal
{
using ObjectFakes::Placed;

// A creature that counts its PrepareForPlacement calls, so a test can tell how often and at what
// moment the area prepared it. It starts with InvalidObjectId, so the id that tests compare is the
// one GetId gives after construction.
struct Beast final : CCCreature
{
    Beast() : CCCreature(InvalidObjectId) {}
    bool IsDead() override { return false; }
    // Each call overwrites preparedInArea, so it describes the latest preparation only: 0 when the
    // creature had no area yet, 1 when it had one. The initial -1 means it was never prepared.
    void PrepareForPlacement() override { preparedInArea = GetArea() != nullptr ? 1 : 0; ++preparations; }
    int32_t preparations = 0;
    int32_t preparedInArea = -1;
};

// Goes through the registry rather than a kept pointer, so an id whose object is gone gives null
// instead of a dangling pointer. Lookup reports success as 0.
CCObject* Resolve(ObjectId id)
{
    CGameObject* object = nullptr;
    return ObjectRegistry::Lookup(id, object) == 0 && object ? object->AsCCObject() : nullptr;
}

// Objects a test made: an area destroys what stands in it when it goes, so after the area the
// test deletes only those still registered (a party object, or one that never joined).
struct Made
{
    // The id is stored beside the pointer because the object may already be destroyed at teardown,
    // when asking it for its id would read freed memory.
    std::vector<std::pair<ObjectId, CCObject*>> objects;
    template <typename T>
    T* Keep(T* object)
    {
        objects.emplace_back(object->GetId(), object);
        return object;
    }
    ~Made()
    {
        for (const auto& [id, object] : objects)
        {
            // Only pointer values are compared here; the stored object is not touched until the
            // registry has confirmed that this id still leads to it. That is what prevents a
            // second delete of something the area destroyed.
            if (Resolve(id) == object)
                delete object;
        }
    }
};

struct Index : ::testing::Test
{
    ObjectFakes::World world;
    ObjectFakes::Services services;
    Made objects;
    // Declared last so that it is destroyed first: members go in reverse order, so the area takes
    // its objects with it, then Made deletes what is left, while the fake world and services still
    // exist.
    std::unique_ptr<CCArea> area = std::make_unique<CCArea>(u"field", InvalidObjectId);

    template <typename T, typename... A>
    T& Make(float x, A&&... args)
    {
        // Kept before it joins the area, so the object has an owner even if the test stops early.
        T& made = *objects.Keep(new T(std::forward<A>(args)...));
        made.AddToArea(area.get(), {x, 0, 0}, false);
        return made;
    }
    std::vector<ObjectId> Ids(std::initializer_list<CCObject*> list)
    {
        std::vector<ObjectId> out;
        for (CCObject* o : list)
            out.push_back(o->GetId());
        return out;
    }
};

TEST_F(Index, ObjectsAreFiledByKindAndKeptInXOrder)
{
    Placed& chest = Make<Placed>(5, GameObjectType::Placeable);
    Beast& wolf = Make<Beast>(2);
    Placed& party = Make<Placed>(3, GameObjectType::Party);
    Placed& item = Make<Placed>(5, GameObjectType::Item);
    EXPECT_EQ(area->GetStaticObjectIds(), Ids({&chest}));
    EXPECT_EQ(area->GetMobileObjectIds(), Ids({&wolf, &item}));
    // Type 16 only joins the x order; an equal x goes before the object already there.
    EXPECT_EQ(area->GetObjectIdsByX(), Ids({&wolf, &party, &item, &chest}));

    // Moves keep the order.
    wolf.SetPosition({9, 0, 0}, true);
    // With wolf at 9 the x values read 3, 5, 5, 9; item and chest keep their relative order, since
    // neither of them moved.
    EXPECT_EQ(area->GetObjectIdsByX(), Ids({&party, &item, &chest, &wolf}));
    chest.SetPosition({-1, 0, 0}, true);
    EXPECT_EQ(area->GetObjectIdsByX(), Ids({&chest, &party, &item, &wolf}));

    size_t index = 99;
    struct Case
    {
        float x;
        bool found;
        size_t index;
    };
    // The x values are now -1, 3, 5, 9, and the search gives the first index whose x is not below
    // the one asked for: 3 gives 1, 3.5 gives 2. Above the largest x it returns false and leaves
    // the output alone, hence the 99.
    for (const Case& c : {Case{-5, true, 0}, Case{3, true, 1}, Case{3.5f, true, 2}, Case{9, true, 3},
                          Case{9.5f, false, 99}})
    {
        index = 99;
        EXPECT_EQ(area->FindSortedObjectIndex(index, c.x), c.found) << c.x;
        EXPECT_EQ(index, c.index) << c.x;
    }

    area->RemoveObject(item.GetId());
    EXPECT_EQ(area->GetMobileObjectIds(), Ids({&wolf}));
    EXPECT_EQ(area->GetObjectIdsByX(), Ids({&chest, &party, &wolf}));

    // One cursor: past the end stays past the end.
    ObjectId id = InvalidObjectId;
    std::vector<ObjectId> walked;
    // The area holds the position of the walk and id only receives the result, so a nested walk
    // over the same area would disturb this one.
    for (bool more = area->GetFirstObject(id); more; more = area->GetNextObject(id))
        walked.push_back(id);
    EXPECT_EQ(walked, area->GetObjectIdsByX());
    EXPECT_FALSE(area->GetNextObject(id));
    EXPECT_FALSE(area->GetNextObject(id));
    CCArea empty(u"empty", InvalidObjectId);
    EXPECT_FALSE(empty.GetFirstObject(id));
}

TEST_F(Index, TeamsAreIndexedByObjectType)
{
    Beast& wolf = Make<Beast>(1);
    Placed& chest = Make<Placed>(2, GameObjectType::Placeable);
    area->AddToTeam(wolf.GetId(), 4);
    area->AddToTeam(chest.GetId(), 4);
    // Team -1 adds no entry, and it does not take the chest out of team 4 either, as the checks
    // below show.
    area->AddToTeam(chest.GetId(), -1);
    EXPECT_EQ(area->GetTeamIndex(6)[4].Ids(), Ids({&wolf}));
    EXPECT_EQ(area->GetTeamIndex(10)[4].Ids(), Ids({&chest}));
    EXPECT_EQ(area->GetTeamIndex(10).count(-1), 0u) << "no team is not filed";
    area->RemoveFromTeam(wolf.GetId(), 4);
    // Asked with count because the subscript of a standard map would create the very entry whose
    // absence is being checked.
    EXPECT_EQ(area->GetTeamIndex(6).count(4), 0u) << "an emptied team goes";
}

TEST_F(Index, PoolsAreFilledParkedAndHandedOut)
{
    // This local goes before the fixture's area does, so the test must reset the area itself at
    // the end; otherwise these objects would be deleted while still standing in it.
    Made made;
    std::vector<YDBase::YDString> asked;
    bool failNext = false;
    const CCArea::ObjectMaker previous =
        CCArea::InstallObjectMaker([&](int32_t type, const YDBase::YDString& name) -> CCObject* {
            asked.push_back(name);
            // Type 6 is the only one this maker serves; null stands for a template that could not
            // be loaded.
            if (type != 6 || failNext)
                return nullptr;
            return made.Keep(new Beast());
        });
    struct Creation
    {
        int32_t mode;
        const char16_t* name;
        int32_t count;
        bool made;
    };
    // Pools are accepted in mode 9 with a count from 1 to 50. The three refused c_rat requests do
    // not claim the name, so the fourth succeeds; the fifth is a duplicate and is refused, leaving
    // the size at 2.
    const Creation creations[] = {
        {0, u"c_rat.utc", 3, false}, {9, u"c_rat.utc", 0, false},   {9, u"c_rat.utc", 51, false},
        {9, u"c_rat.utc", 2, true},  {9, u"c_rat.utc", 2, false},   {9, u"ab", 1, true},
        {9, u"big.utc", 50, true},   {9, u"abcd.e", 1, true},
    };
    for (const Creation& c : creations)
    {
        services.gameMode = c.mode;
        EXPECT_EQ(area->CreatePool(c.name, c.count), c.made) << c.mode << " " << c.count;
    }
    EXPECT_EQ(area->GetPoolSize(u"c_rat.utc"), 2);
    EXPECT_EQ(area->GetPoolSize(u"big.utc"), 50);
    area->FillPools();
    const std::vector<ObjectId>* rats = area->FindPool(u"c_rat.utc");
    ASSERT_NE(rats, nullptr);
    struct Tag
    {
        const char16_t* pool;
        size_t slot;
        const char16_t* tag;
    };
    // The tag is "pool_", the name up to its dot, then the slot number. "ab" has no extension to
    // cut, and "abcd.e" shows that the cut follows the dot: dropping a fixed four characters would
    // leave "ab".
    for (const Tag& t : {Tag{u"c_rat.utc", 0, u"pool_c_rat0"}, Tag{u"c_rat.utc", 1, u"pool_c_rat1"},
                         Tag{u"ab", 0, u"pool_ab0"}, Tag{u"abcd.e", 0, u"pool_abcd0"}, Tag{u"big.utc", 49, u"pool_big49"}})
    {
        CCObject* pooled = Resolve((*area->FindPool(t.pool))[t.slot]);
        ASSERT_NE(pooled, nullptr) << t.slot;
        EXPECT_EQ(pooled->GetTag(), YDBase::YDString(t.tag));
        EXPECT_FALSE(pooled->IsActive());
        EXPECT_EQ(pooled->GetPositionValue().x, CCArea::PoolParkingCoordinate);
        // Parked creatures already belong to the area; they are merely inactive and out at the
        // parking coordinate.
        EXPECT_EQ(pooled->GetAreaId(), area->GetId());
    }
    // A pool hands out its waiting creatures in slot order, then nothing.
    CCObject* first = area->CreateObject(6, u"c_rat.utc", {1, 2, 0});
    CCObject* second = area->CreateObject(6, u"c_rat.utc", {3, 2, 0});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The slots still hold the ids after the creatures were handed out, so a filled slot does not
    // mean a waiting creature.
    EXPECT_EQ(first->GetId(), (*rats)[0]);
    EXPECT_EQ(second->GetId(), (*rats)[1]);
    EXPECT_EQ(first->GetPositionValue().x, 1.0f);
    // The maker could still deliver here, so null shows that an exhausted pool does not fall back
    // to spawning.
    EXPECT_EQ(area->CreateObject(6, u"c_rat.utc", {1, 2, 0}), nullptr);
    // A template that fails to load leaves its slot empty; the next fill tries again.
    area->AddToPool(u"late.utc", InvalidObjectId);
    failNext = true;
    area->FillPools();
    EXPECT_EQ((*area->FindPool(u"late.utc"))[0], InvalidObjectId);
    failNext = false;
    area->FillPools();
    EXPECT_NE((*area->FindPool(u"late.utc"))[0], InvalidObjectId);
    // A pool nothing filled makes its creature on the first request.
    services.gameMode = 9;
    ASSERT_TRUE(area->CreatePool(u"fresh.utc", 1));
    // No FillPools call comes before this request, yet the creature gets the same slot tag as one
    // from a filled pool and is placed where asked.
    CCObject* fresh = area->CreateObject(6, u"fresh.utc", {4, 4, 0});
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetTag(), YDBase::YDString(u"pool_fresh0"));
    EXPECT_EQ(fresh->GetPositionValue().x, 4.0f);
    // An unpooled template is spawned.
    EXPECT_NE(area->CreateObject(6, u"c_wolf.utc", {1, 2, 0}), nullptr);
    // The area must go while made and the installed maker are alive, since the maker captures
    // locals of this test by reference.
    area.reset();
    CCArea::InstallObjectMaker(previous);
}

TEST_F(Index, APreloadThatNeverEndsDoesNotHangTheSpawn)
{
    Made made;
    const CCArea::ObjectMaker previous = CCArea::InstallObjectMaker(
        [&](int32_t, const YDBase::YDString&) -> CCObject* { return made.Keep(new Beast()); });
    int asked = 0;
    // Answering true every time means the preload stays pending, so SpawnObject can only finish by
    // giving up its wait.
    const CCArea::PreloadQuery before = CCArea::InstallPreloadQuery([&](const YDBase::YDString&) {
        ++asked;
        return true;
    });
    // The wait is static and shared by all areas, so the old value is put back for later tests.
    const int32_t wait = CCArea::s_preloadWaitMilliseconds;
    CCArea::s_preloadWaitMilliseconds = 1;
    EXPECT_NE(area->SpawnObject(6, u"c_slow.utc", {0, 0, 0}), nullptr);
    EXPECT_GT(asked, 0);
    CCArea::s_preloadWaitMilliseconds = wait;
    CCArea::InstallPreloadQuery(before);
    area.reset();
    CCArea::InstallObjectMaker(previous);
}

struct Effects final : VisualEffectManager
{
    // Makes itself the current manager for its own lifetime and restores the earlier one on
    // destruction, so instances must end in reverse order of creation.
    Effects() { previous = SetInstance(this); }
    ~Effects() override { SetInstance(previous); }
    int32_t CreateEffectFor(const VisualEffectRequest& request, ObjectId owner) override
    {
        rows.push_back(request.row);
        owners.push_back(owner);
        return next++;
    }
    VisualEffectManager* previous = nullptr;
    std::vector<int32_t> rows;
    std::vector<ObjectId> owners;
    int32_t next = 500;
};

TEST_F(Index, ObjectsArePreparedBeforeASpawnPlacesThemAndWhenTheAreaListAsks)
{
    Made made;
    const CCArea::ObjectMaker previous = CCArea::InstallObjectMaker(
        [&](int32_t, const YDBase::YDString&) -> CCObject* { return made.Keep(new Beast()); });
    auto* first = static_cast<Beast*>(area->SpawnObject(6, u"c_rat.utc", {0, 0, 0}));
    auto* second = static_cast<Beast*>(area->SpawnObject(6, u"c_rat.utc", {1, 0, 0}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->preparations, 1);
    // GetArea was still null during the only preparation so far.
    EXPECT_EQ(first->preparedInArea, 0) << "prepared before it enters the area";
    area->NotifyObjectsOfAreaList();
    EXPECT_EQ(first->preparations, 2);
    EXPECT_EQ(second->preparations, 2);
    area.reset();
    CCArea::InstallObjectMaker(previous);
}

TEST_F(Index, MarkersAreReusedAfterRelease)
{
    Effects effects;
    EXPECT_EQ(area->AcquireMarker(7, {1, 1, 0}, {0, 1, 0}), 500);
    EXPECT_EQ(area->AcquireMarker(7, {2, 1, 0}, {0, 1, 0}), 501) << "a second request takes another marker";
    EXPECT_EQ(effects.rows, (std::vector<int32_t>{CCArea::MarkerEffectType, CCArea::MarkerEffectType}));
    // The effect belongs to the area, while the 7 passed to AcquireMarker is kept as the marker's
    // owner.
    EXPECT_EQ(effects.owners, (std::vector<ObjectId>{area->GetId(), area->GetId()}));
    area->ReleaseMarker(7);
    EXPECT_TRUE(area->GetMarkers()[0].free);
    EXPECT_EQ(area->GetMarkers()[0].owner, -1);
    EXPECT_EQ(area->AcquireMarker(8, {3, 1, 0}, {0, 1, 0}), 500);
    EXPECT_EQ(area->GetMarkers()[0].owner, 8);
    // Still two requests: owner 8 got effect 500 back from the released marker without a new
    // effect being created.
    EXPECT_EQ(effects.rows.size(), 2u);
}

TEST_F(Index, MovesFindTheirObjectAmongEqualXAndKeepTheOrderWhileCrossing)
{
    // Five at one x: the one that moves is the one that goes, not a neighbour of equal x.
    std::vector<CCObject*> same;
    for (int i = 0; i < 5; ++i)
        same.push_back(&Make<Placed>(4, GameObjectType::Item));
    // A copy, because the moves below change the area's list.
    const std::vector<ObjectId> before = area->GetObjectIdsByX();
    CCObject* middle = Resolve(before[2]);
    middle->SetPosition({4.5f, 0, 0}, true);
    std::vector<ObjectId> expected = before;
    expected.erase(expected.begin() + 2);
    expected.push_back(middle->GetId());
    EXPECT_EQ(area->GetObjectIdsByX(), expected);
    middle->SetPosition({3, 0, 0}, true);
    expected.pop_back();
    expected.insert(expected.begin(), middle->GetId());
    EXPECT_EQ(area->GetObjectIdsByX(), expected);

    // Objects crossing one another many times stay in x order.
    std::vector<CCObject*> crowd;
    for (int i = 0; i < 20; ++i)
        crowd.push_back(&Make<Placed>(static_cast<float>(i % 7), GameObjectType::Item));
    // A fixed seed repeats the same moves on every run, and unsigned overflow wraps by definition.
    // The first step gives 3429651764, which picks crowd[17] and moves it from x 3 to x 5. Targets
    // run from -1 to 7, past both ends of the crowd's starting 0 to 6.
    uint32_t seed = 7;
    for (int step = 0; step < 300; ++step)
    {
        seed = seed * 1103515245u + 12345u;
        CCObject* mover = crowd[(seed >> 8) % crowd.size()];
        mover->SetPosition({static_cast<float>((seed >> 16) % 9) - 1.0f, 0, 0}, true);
        const std::vector<ObjectId>& byX = area->GetObjectIdsByX();
        // The five objects from the first part are still in the area beside the twenty of the
        // crowd.
        ASSERT_EQ(byX.size(), 25u);
        for (size_t i = 1; i < byX.size(); ++i)
            ASSERT_LE(Resolve(byX[i - 1])->GetPositionValue().x, Resolve(byX[i])->GetPositionValue().x) << step;
    }
}

TEST_F(Index, AMoveFindsItsObjectWhenAnUnnoticedMoveBrokeTheOrder)
{
    Placed& a = Make<Placed>(1, GameObjectType::Item);
    Placed& b = Make<Placed>(2, GameObjectType::Item);
    Placed& c = Make<Placed>(3, GameObjectType::Item);
    Placed& d = Make<Placed>(4, GameObjectType::Item);
    Placed& e = Make<Placed>(5, GameObjectType::Item);
    // c moves while out of the area's sight, so the list no longer follows x.
    const ObjectId areaId = c.GetAreaId();
    // Without its area id, c has no area to tell about the move, so its list position stays as it
    // was for x 3.
    c.SetAreaId(InvalidObjectId);
    c.SetPosition({10, 0, 0}, true);
    c.SetAreaId(areaId);
    d.SetPosition({4.5f, 0, 0}, true);
    // Before d moves, the list reads 1, 2, 10, 4, 5 by x, so a search by d's old x alone cannot be
    // relied on. d is taken out and put before the first x not below 4.5, which is c at 10. c
    // itself is not re-sorted and still stands before e.
    EXPECT_EQ(area->GetObjectIdsByX(), Ids({&a, &b, &d, &c, &e}));
}
}
