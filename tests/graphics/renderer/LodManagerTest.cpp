// The level-of-detail manager on fake objects, models, game state and clocks: scores, levels,
// budgets and recycling, the pending work and its time limits.
#include "base/globals/GlobalNumbers.h"
#include "base/objects/CGameObjectArray.h"
#include "client/ILodRecycler.h"
#include "graphics/renderer/LodManager.h"
#include "tests/support/StubAnimatedModel.h"
#include "world/objects/CCObject.h"
#include "world/objects/IAnimatedModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace LodManagerTestLocal
{
// The fake environment reports this area as the player's, and Add places its objects in it. A test
// that wants an object out of view gives it PlayerArea + 1 or an invalid area instead.
constexpr ObjectId PlayerArea = 500;

// Stands in for the drawn model and records what reaches it. The level starts at -1, which is no
// real level, so a test that reads 2 knows the object passed its level on. Tests set loading and
// size as inputs to the manager.
struct LodModel final : QmTest::StubAnimatedModel
{
    bool IsLoading() const override { return loading; }
    float GetSizeValue() const override { return size; }
    void SetLodLevel(int32_t value) override { level = value; }
    void ApplyLodLevel() override { ++applied; }
    void SetLodDetail(bool value) override { detailed = value; }
    // Writes each release down twice: in this model's own list by level, and in the list shared by
    // the fixture's models by owner. The first shows how often a model was unloaded, the second in
    // what order the models were.
    void ReleaseLevel(int32_t value) override
    {
        released.push_back(value);
        if (order)
            order->push_back(owner);
    }

    bool loading = false;
    float size = 0.0f;
    int32_t level = -1;
    int32_t applied = 0;
    bool detailed = false;
    std::vector<int32_t> released;
    // The release order across models.
    std::vector<ObjectId>* order = nullptr;
    ObjectId owner = InvalidObjectId;
};

// An object whose level-of-detail traits are plain flags, so that each test case can switch one on
// alone. It is built with no id of its own choosing; the tests go by GetId() afterwards.
struct LodObject final : CCObject
{
    explicit LodObject(GameObjectType type = GameObjectType::Placeable) : CCObject(type, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    bool IsLodCreature() const override { return creature; }
    bool HasLodAppearance() const override { return appearance; }
    void GetLodHeldIds(std::vector<ObjectId>& out) const override { out.push_back(GetId()); }
    bool IsDrawnAtHalfDistance() const override { return halfDistance; }

    bool creature = false;
    bool appearance = false;
    bool halfDistance = false;
};

// Answers the manager's questions about the game from plain fields. The objects map is the
// manager's only way from an id to an object here, apart from the object array and from the
// fixture's ownership, so erasing an entry makes an object look gone while it is still alive.
struct FakeEnvironment final : LodManager::Environment
{
    CCObject* FindObject(ObjectId id) override
    {
        auto it = objects.find(id);
        return it == objects.end() ? nullptr : it->second;
    }
    ObjectId GetPlayerAreaId() override { return PlayerArea; }
    bool GetCameraFocus(Math::Vector3f& out) override
    {
        // Counted before the answer is given, so a read without a focus counts too. The evaluation
        // interval test uses this number to see when an evaluation ran.
        ++focusReads;
        out = focus;
        return hasFocus;
    }
    int32_t GetGameMode() override { return mode; }
    bool IsInConversationOrCutscene(ObjectId id) override { return inScene.count(id) != 0; }
    bool IsInPlayerParty(ObjectId id) override { return partyMembers.count(id) != 0; }
    bool IsInPartyLists(ObjectId id) override { return partyLists.count(id) != 0; }
    float GetNearDetailDistance() override { return 50.0f; }
    // Each reading moves the clock on by its step, as work between two readings would.
    uint32_t GetTickCount() override { return tick += tickStep; }
    int64_t GetMicroseconds() override { return microseconds += microsecondStep; }

    std::map<ObjectId, CCObject*> objects;
    Math::Vector3f focus{0.0f, 0.0f, 0.0f};
    bool hasFocus = true;
    int32_t focusReads = 0;
    int32_t mode = 0;
    std::set<ObjectId> inScene;
    std::set<ObjectId> partyMembers;
    std::set<ObjectId> partyLists;
    uint32_t tick = 0;
    uint32_t tickStep = 0;
    int64_t microseconds = 0;
    int64_t microsecondStep = 0;
};

// Owns the objects and keeps the environment, the manager and the models' shared release list
// together. The manager and the environment hold ids or plain pointers, so the order of setup,
// teardown and member declaration matters.
struct LodManagerTest : ::testing::Test
{
    void SetUp() override
    {
        // The object array has to exist before the first object is made, as objects are created in
        // the test bodies.
        CGameObjectArray::Create();
        manager = std::make_unique<LodManager>(&environment);
        // Only levels 0 to 2 are set. Level 3 takes whatever the others do not and ignores
        // SetLevel.
        for (int32_t level = 0; level < 3; ++level)
            manager->SetLevel(level, normal[level][0], normal[level][1]);
    }
    void TearDown() override
    {
        // Taken down from the user to the used: the manager first, then the objects, then the
        // array they were created under. Clearing the objects here also ends the models while
        // releaseOrder, which they point to, still exists.
        manager.reset();
        objects.clear();
        CGameObjectArray::Destroy();
    }

    // An object of the player's area whose model stands `distance` along x from the focus.
    LodObject& Add(float distance, float memory = 0.0f, bool listed = true)
    {
        auto object = std::make_unique<LodObject>();
        object->SetAreaId(PlayerArea);
        object->SetLodMemory(memory);
        auto model = std::make_unique<LodModel>();
        // The default focus is the origin, so the distance along x is the score itself as long as
        // no factor or scale applies.
        model->origin = Math::Vector3f(distance, 0.0f, 0.0f);
        model->order = &releaseOrder;
        model->owner = object->GetId();
        object->CreateAnimatedModel(std::move(model));
        // The reference is to the object on the heap, so it stays valid when the owning pointer
        // moves into the vector and when the vector grows.
        LodObject& added = *object;
        environment.objects[added.GetId()] = &added;
        // An unlisted object can still be found by id, scored and registered, but the manager does
        // not place it at a level by itself.
        if (listed)
            manager->AddObject(added.GetId());
        objects.push_back(std::move(object));
        return added;
    }
    // The cast is unchecked and the model is dereferenced at once, so this is only for objects
    // made by Add, not for one without a model.
    static LodModel& ModelOf(CCObject& object) { return static_cast<LodModel&>(*object.GetAnimatedModel()); }
    // Takes the object out of the id lookup only. It stays in the fixture's vector, so its model's
    // records can still be read afterwards.
    void Forget(CCObject& object) { environment.objects.erase(object.GetId()); }
    // A full evaluation now, then the pending work.
    void Evaluate()
    {
        // The request is what makes the update evaluate: with 0 seconds passed, the interval alone
        // would not bring one on.
        manager->RequestEvaluation();
        manager->Update(0.0f);
    }

    // The normal game mode's bands: (threshold, budget) of levels 0 to 2.
    static constexpr float normal[3][2] = {{10.0f, 10.0f}, {0.0f, 0.0f}, {29.0f, 10.0f}};

    // Declared before the manager, which keeps a pointer to it, so it is destroyed after the
    // manager.
    FakeEnvironment environment;
    std::unique_ptr<LodManager> manager;
    std::vector<std::unique_ptr<LodObject>> objects;
    std::vector<ObjectId> releaseOrder;
};

// Uses no fixture, so no manager exists and Get() hands out the default recycler.
TEST(LodRecyclerDefault, WithoutAManagerEveryObjectIsAtLevelZeroAndNothingRegisters)
{
    ILodRecycler& none = ILodRecycler::Get();
    EXPECT_FALSE(none.Register(0, ObjectId(7)));
    EXPECT_FALSE(none.IsLoadingSeen());
    none.Update(1.0f);
    CGameObjectArray::Create();
    {
        // The inner block ends the object before the array is destroyed.
        LodObject object;
        EXPECT_EQ(none.GetLevelFor(object, true), 0);
    }
    CGameObjectArray::Destroy();
}

TEST(LodFallbackOrder, EachLevelTriesItsOwnDataFirstAndLevelsOutsideTheTableReadRowZero)
{
    // Each row starts with the level's own data, goes on through the finer levels, nearest first,
    // and then the coarser ones: level 2 tries 2, 1, 0 and last 3. Levels -5, -1, 4 and 7 lie
    // outside the table and get row 0.
    const std::map<int32_t, std::array<int32_t, 4>> rows = {
        {0, {0, 1, 2, 3}}, {1, {1, 0, 2, 3}}, {2, {2, 1, 0, 3}}, {3, {3, 2, 1, 0}},
        {-1, {0, 1, 2, 3}}, {7, {0, 1, 2, 3}}, {-5, {0, 1, 2, 3}}, {4, {0, 1, 2, 3}},
    };
    for (const auto& [level, row] : rows)
        EXPECT_EQ(LodManager::GetLodFallbackOrder(level), row) << level;
}

TEST_F(LodManagerTest, ScoresGiveLevelsByTheNormalThresholds)
{
    const struct
    {
        float distance;
        // The thresholds are exclusive: 9.99 is under 10 and gives level 0, while exactly 29 is no
        // longer under 29 and gives level 3. Level 1 has a threshold of 0, so no distance here
        // selects it.
        int32_t level;
    } cases[] = {{5.0f, 0}, {15.0f, 2}, {35.0f, 3}, {9.99f, 0}, {29.0f, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(manager->GetLevelFor(Add(c.distance, 0.0f, false), false), c.level) << c.distance;

    // Outside the explore mode every object waits for its decision; the bands decide it.
    environment.mode = 5;
    LodObject& near = Add(5.0f);
    LodObject& middle = Add(15.0f);
    LodObject& far = Add(35.0f);
    Evaluate();
    EXPECT_EQ(near.GetLodLevel(), 0);
    EXPECT_EQ(middle.GetLodLevel(), 2);
    EXPECT_EQ(far.GetLodLevel(), 3);
    EXPECT_EQ(ModelOf(middle).level, 2) << "the model is told";
    EXPECT_EQ(ModelOf(middle).applied, 1);
    // Only the listed object at 35 counts. The unlisted ones at 35 and 29 were asked about but not
    // placed.
    EXPECT_EQ(manager->GetLevel(3).count, 1);
}

TEST_F(LodManagerTest, JustPastAThresholdAnObjectKeepsItsLevelUnlessItsMemoryDoesNotFit)
{
    // Level 1 has a budget of 0: an object that holds memory there moves on to level 2.
    const struct
    {
        float memory;
        int32_t level;
    } cases[] = {{0.0f, 1}, {1.0f, 2}};
    for (const auto& c : cases)
    {
        LodObject& object = Add(10.2f, c.memory);
        // The level set here is what the object may keep. By the thresholds alone a score of 10.2
        // would give level 2.
        object.SetLodLevel(1);
        Evaluate();
        EXPECT_EQ(object.GetLodLevel(), c.level) << c.memory;
        // Removed so that its memory and count do not carry over into the next case.
        manager->RemoveObject(object.GetId());
    }
    // Past the band it goes by the thresholds.
    LodObject& past = Add(10.6f);
    past.SetLodLevel(1);
    Evaluate();
    EXPECT_EQ(past.GetLodLevel(), 2);
}

TEST_F(LodManagerTest, ScoresWeighAreaModelSizeStrangersAndHalfDistance)
{
    // Sizes in the table are ratios to this value, so the cases hold whatever the global is set
    // to.
    const float reference = Globals::LodDistanceFactor;
    const struct
    {
        const char* what;
        bool creature;
        float sizeRatio;
        bool appearance;
        bool inParty;
        bool halfDistance;
        float factor;
    } cases[] = {
        {"plain object", false, 0.5f, false, false, false, 1.0f},
        {"small creature", true, 0.5f, false, false, false, 1.5f},
        {"large creature", true, 3.0f, false, false, false, 0.5f},
        {"ordinary creature", true, 1.0f, false, false, false, 1.0f},
        {"creature without a size", true, 0.0f, false, false, false, 1.0f},
        {"stranger", true, 1.0f, true, false, false, 1.2f},
        {"party member", true, 1.0f, true, true, false, 1.0f},
        {"small stranger at half distance", true, 0.5f, true, false, true, 1.5f * 1.2f * 0.5f},
        {"placeable at half distance", false, 0.0f, false, false, true, 0.5f},
    };
    for (const auto& c : cases)
    {
        LodObject& object = Add(8.0f, 0.0f, false);
        object.creature = c.creature;
        object.appearance = c.appearance;
        object.halfDistance = c.halfDistance;
        ModelOf(object).size = c.sizeRatio * reference;
        if (c.inParty)
            environment.partyMembers.insert(object.GetId());
        // The factors multiply. The small stranger at half distance scores 8 * 1.5 * 1.2 * 0.5 =
        // 7.2. The plain object with a size ratio of 0.5 stays at 8, because size only weighs for
        // creatures. The tolerance allows for rounding in the products.
        EXPECT_NEAR(manager->Score(object, false), 8.0f * c.factor, 1e-4f) << c.what;
    }

    // The distance scale applies unless raw distances are asked for.
    LodObject& scaled = Add(8.0f, 0.0f, false);
    manager->SetDistanceScale(2.0f);
    EXPECT_FLOAT_EQ(manager->Score(scaled, false), 16.0f);
    // Raw distances stay on for the rest of the test, so the scale of 2 no longer affects the
    // scores below.
    manager->SetRawDistances(true);
    EXPECT_FLOAT_EQ(manager->Score(scaled, false), 8.0f);

    // Nothing to see from the player's view: far away, level 3.
    LodObject& elsewhere = Add(1.0f);
    elsewhere.SetAreaId(PlayerArea + 1);
    LodObject& nowhere = Add(1.0f);
    nowhere.SetAreaId(InvalidObjectId);
    // Lives on the stack and not in the fixture's vector, so it has to be entered into the
    // environment and the manager by hand, and taken out of both before the test body ends, or the
    // map would keep a dangling pointer.
    LodObject modelless;
    modelless.SetAreaId(PlayerArea);
    environment.objects[modelless.GetId()] = &modelless;
    manager->AddObject(modelless.GetId());
    for (CCObject* object : {static_cast<CCObject*>(&elsewhere), static_cast<CCObject*>(&nowhere),
                             static_cast<CCObject*>(&modelless)})
        EXPECT_EQ(manager->Score(*object, false), LodManager::FarScore);
    // With the second argument true the area is not compared, so the object in the other area
    // scores its plain distance of 1.
    EXPECT_FLOAT_EQ(manager->Score(elsewhere, true), 1.0f) << "any area";
    Evaluate();
    EXPECT_EQ(elsewhere.GetLodLevel(), 3);
    EXPECT_EQ(modelless.GetLodLevel(), 3);
    manager->RemoveObject(modelless.GetId());
    environment.objects.erase(modelless.GetId());

    // A model placed at no number scores as far away, so that the sort of the pending arrays holds.
    LodObject& lost = Add(0.0f);
    // A NaN compares false with everything, which breaks the strict ordering a sort depends on.
    // The score therefore has to turn it into an ordinary number.
    ModelOf(lost).origin = Math::Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    EXPECT_EQ(manager->Score(lost, false), LodManager::FarScore);
}

TEST_F(LodManagerTest, RegistrationIsCountedAndRefusedForBadLevelsIdsAndCoarseObjects)
{
    LodObject& object = Add(5.0f, 4.0f);
    EXPECT_TRUE(manager->Register(0, object.GetId()));
    EXPECT_TRUE(manager->Register(0, object.GetId()));
    EXPECT_FLOAT_EQ(manager->GetLevel(0).registered, 4.0f) << "the memory is counted once";
    manager->Release(0, object.GetId());
    EXPECT_EQ(manager->GetLevel(0).entries.count(object.GetId()), 1u) << "two registrations need two releases";
    manager->Release(0, object.GetId());
    EXPECT_EQ(manager->GetLevel(0).entries.count(object.GetId()), 0u);
    EXPECT_FLOAT_EQ(manager->GetLevel(0).registered, 0.0f);
    EXPECT_TRUE(ModelOf(object).released.empty()) << "a release does not unload";

    // Level 3 takes everything: it has no band or budget of its own to set.
    manager->SetLevel(3, 5.0f, 5.0f);
    manager->SetLevel(-1, 5.0f, 5.0f);
    EXPECT_EQ(manager->GetLevel(3).threshold, 0.0f);
    EXPECT_EQ(manager->GetLevel(3).budget, 0.0f);
    // Still 10 from SetUp: the call for level -1 was ignored and not redirected to level 0.
    EXPECT_EQ(manager->GetLevel(0).threshold, 10.0f);
    EXPECT_FALSE(manager->Register(3, object.GetId()));
    EXPECT_FALSE(manager->Register(-1, object.GetId()));
    EXPECT_FALSE(manager->Register(0, InvalidObjectId));
    EXPECT_FALSE(manager->Register(0, ObjectId(987654)));
    // Releasing at a level or for an id that does not exist has no effect and must not fail.
    manager->Release(7, object.GetId());
    manager->Release(0, ObjectId(987654));

    // An object shown at level 2 or coarser gives its registration up, with its data.
    ASSERT_TRUE(manager->Register(1, object.GetId()));
    object.SetLodLevel(2);
    // This refusal has a side effect: the entry made at level 1 is dropped and the model is told
    // to release level 1, whereas a plain Release leaves the data loaded.
    EXPECT_FALSE(manager->Register(1, object.GetId()));
    EXPECT_TRUE(manager->GetLevel(1).entries.empty());
    EXPECT_EQ(ModelOf(object).released, std::vector<int32_t>{1});

    // Memory that is no number counts as none.
    LodObject& odd = Add(5.0f, std::numeric_limits<float>::infinity());
    // The registration is accepted but adds 0. An infinite total could not be brought back, since
    // infinity minus infinity is no number.
    EXPECT_TRUE(manager->Register(0, odd.GetId()));
    EXPECT_FLOAT_EQ(manager->GetLevel(0).registered, 0.0f);
}

TEST_F(LodManagerTest, ALevelOverBudgetReleasesTheFarthestFirstAndTiesInIdOrder)
{
    manager->SetLevel(0, 10.0f, 12.0f);
    LodObject& near = Add(2.0f, 4.0f, false);
    LodObject& tiedFirst = Add(8.0f, 4.0f, false);
    LodObject& tiedSecond = Add(8.0f, 4.0f, false);
    ASSERT_LT(tiedFirst.GetId(), tiedSecond.GetId());
    // Registered in neither distance nor id order, so the release order checked below cannot
    // simply be the order of registration.
    for (LodObject* object : {&tiedSecond, &near, &tiedFirst})
        ASSERT_TRUE(manager->Register(0, object->GetId()));
    EXPECT_TRUE(releaseOrder.empty()) << "12 fits a budget of 12";
    // Registered entries are scored at the evaluation.
    Evaluate();

    // A fourth registration over a budget of 10 takes out both at 8, the lower id first, and
    // leaves the nearest and the new one.
    manager->SetLevel(0, 10.0f, 10.0f);
    // Four entries of 4 make 16 against a budget of 10. Releasing one leaves 12, still too much;
    // releasing the second leaves 8, which fits, so the release stops there.
    LodObject& fourth = Add(1.0f, 4.0f, false);
    ASSERT_TRUE(manager->Register(0, fourth.GetId()));
    EXPECT_EQ(releaseOrder, (std::vector<ObjectId>{tiedFirst.GetId(), tiedSecond.GetId()}));
    EXPECT_EQ(ModelOf(tiedFirst).released, std::vector<int32_t>{0}) << "once per release";
    EXPECT_EQ(ModelOf(tiedSecond).released, std::vector<int32_t>{0});
    EXPECT_EQ(manager->GetLevel(0).entries.size(), 2u);
    EXPECT_FLOAT_EQ(manager->GetLevel(0).registered, 8.0f);

    // An object gone before the evaluation is dropped without unloading.
    Forget(fourth);
    // The evaluation no longer finds the fourth object and takes its 4 off the total of 8. There
    // is no object to unload, so releaseOrder does not grow.
    Evaluate();
    EXPECT_EQ(manager->GetLevel(0).entries.count(fourth.GetId()), 0u);
    EXPECT_TRUE(ModelOf(fourth).released.empty());
    EXPECT_FLOAT_EQ(manager->GetLevel(0).registered, 4.0f);
    EXPECT_EQ(releaseOrder.size(), 2u);
}

TEST_F(LodManagerTest, PlacementMakesRoomAndMovesOnWhenALevelCannotHoldTheObject)
{
    // Level 0 holds a registration of 8; a placed object of 4 needs room: the registration goes.
    LodObject& registered = Add(9.0f, 8.0f, false);
    ASSERT_TRUE(manager->Register(0, registered.GetId()));
    Evaluate();
    // 8 registered plus 4 placed is 12, over the budget of 10, so the registered data gives way to
    // the object being shown.
    LodObject& placed = Add(1.0f, 4.0f);
    Evaluate();
    EXPECT_EQ(placed.GetLodLevel(), 0);
    EXPECT_EQ(ModelOf(registered).released, std::vector<int32_t>{0});
    EXPECT_FLOAT_EQ(manager->GetLevel(0).used, 4.0f);

    // One that no level before 3 can hold ends at 3, whatever its memory.
    LodObject& huge = Add(1.0f, 1.0e9f);
    Evaluate();
    // Its score of 1 would give level 0, but its memory exceeds the budgets of 10, 0 and 10 in
    // turn. Level 3 has no budget to exceed.
    EXPECT_EQ(huge.GetLodLevel(), 3);
    EXPECT_EQ(manager->GetLevel(3).count, 1);
}

TEST_F(LodManagerTest, TheDetailFlagFollowsDistanceAndThePartyListsOutsideTheScene)
{
    const struct
    {
        const char* what;
        bool creature;
        float distance;
        bool listed;
        bool inScene;
        bool detailed;
    } cases[] = {
        {"creature within the near-detail distance", true, 40.0f, false, false, true},
        {"creature beyond it", true, 55.0f, false, false, false},
        {"party-listed creature within 60", true, 55.0f, true, false, true},
        {"party-listed creature beyond 60", true, 65.0f, true, false, false},
        {"placeable within 60", false, 55.0f, false, false, true},
        {"placeable beyond 60", false, 65.0f, false, false, false},
        {"creature in the conversation keeps its flag", true, 65.0f, false, true, true},
    };
    for (const auto& c : cases)
    {
        LodObject& object = Add(c.distance);
        object.creature = c.creature;
        // The flag starts on, so a false result shows that the manager cleared it. In the
        // conversation case the distance of 65 would clear it, so a true result shows that it was
        // left alone.
        object.SetLodDetail(true);
        if (c.listed)
            environment.partyLists.insert(object.GetId());
        if (c.inScene)
            environment.inScene.insert(object.GetId());
        Evaluate();
        // A creature is detailed within the environment's near distance of 50, or within 60 if it
        // is in the party lists; a placeable gets 60 without being listed.
        EXPECT_EQ(object.IsLodDetailed(), c.detailed) << c.what;
        EXPECT_EQ(ModelOf(object).detailed, c.detailed) << c.what;
        manager->RemoveObject(object.GetId());
    }
}

TEST_F(LodManagerTest, EvaluationsRunEveryThirdOfASecondWithAFocus)
{
    Add(5.0f);
    const float frames[] = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f};
    // The first update evaluates at once and starts the interval. The next three bring it to 0.3
    // s, short of a third of a second; the fifth brings it to 0.4 s and evaluates again.
    const int32_t reads[] = {1, 1, 1, 1, 2};
    for (size_t i = 0; i < std::size(frames); ++i)
    {
        manager->Update(frames[i]);
        EXPECT_EQ(environment.focusReads, reads[i]) << i;
    }
    // Without a camera focus nothing is scored, and a disabled manager scores nothing either.
    environment.hasFocus = false;
    // At 40 an evaluation would put it at level 3, so staying at 0 shows that none reached it.
    LodObject& unseen = Add(40.0f);
    manager->Update(1.0f);
    EXPECT_EQ(unseen.GetLodLevel(), 0);
    environment.hasFocus = true;
    manager->SetEnabled(false);
    manager->Update(1.0f);
    EXPECT_EQ(unseen.GetLodLevel(), 0);
    EXPECT_EQ(manager->GetLevelFor(unseen, false), 0);
}

TEST_F(LodManagerTest, TheObjectRefreshStopsAfterTenMillisecondsAndTellsOfLoading)
{
    for (int i = 0; i < 5; ++i)
        Add(5.0f);
    Evaluate();
    // The evaluation may itself have refreshed the models, so the counts start over here.
    for (auto& object : objects)
        ModelOf(*object).applied = 0;

    // Every clock reading is 4 ms later: the third object's refresh runs past 10 ms.
    environment.microsecondStep = 4000;
    // The time spent reads 4, 8 and then 12 ms after the first three objects. The limit is checked
    // after an object's refresh, so the third is still done and the last two are not. A step of
    // 0.01 s is too short to start an evaluation.
    manager->Update(0.01f);
    std::vector<int32_t> applied;
    for (auto& object : objects)
        applied.push_back(ModelOf(*object).applied);
    EXPECT_EQ(applied, (std::vector<int32_t>{1, 1, 1, 0, 0}));
    // No model is loading here: a refresh that was cut short reports loading as well, because the
    // remaining objects were not looked at.
    EXPECT_TRUE(manager->IsLoadingSeen());

    // In time, a model still loading is what sets it.
    environment.microsecondStep = 0;
    manager->Update(0.01f);
    // The flag is worked out anew by each update and does not stay set from the one before.
    EXPECT_FALSE(manager->IsLoadingSeen());
    ModelOf(*objects[3]).loading = true;
    manager->Update(0.01f);
    EXPECT_TRUE(manager->IsLoadingSeen());
}

TEST_F(LodManagerTest, TheTimeLimitStopsThePendingWorkAndTheRestWaits)
{
    // In this mode objects wait in the pending array for their decision, which the time limit
    // needs in order to have something to interrupt.
    environment.mode = 5;
    for (float distance : {12.0f, 3.0f, 20.0f, 7.0f})
        Add(distance);
    // Every tick reading is 2 ms later: with a limit of 3 ms two candidates are placed per frame.
    environment.tickStep = 2;
    manager->SetTimeLimit(3);
    manager->RequestEvaluation();
    manager->Update(0.0f);
    // Sorted by score: 3 and 7 went first; 12 and 20 wait.
    EXPECT_EQ(manager->GetPending(0).size(), 2u);
    EXPECT_FLOAT_EQ(manager->GetPending(0).front().score, 12.0f);
    // The objects at 3 and 7 are already placed, although the evaluation as a whole is not
    // finished.
    EXPECT_EQ(manager->GetLevel(0).count, 2);
    // Too short for a new evaluation, so this update carries on with what was left. The limit
    // again allows two, which empties the array; 12 and 20 both lie between 10 and 29 and get
    // level 2.
    manager->Update(0.01f);
    EXPECT_TRUE(manager->GetPending(0).empty());
    EXPECT_EQ(objects[0]->GetLodLevel(), 2);
    EXPECT_EQ(objects[2]->GetLodLevel(), 2);

    // An object gone while it waited is passed over.
    manager->RequestEvaluation();
    manager->SetTimeLimit(0);
    // With the clock standing still the whole batch is gone through in one update.
    environment.tickStep = 0;
    // Only the lookup forgets the object; the manager was not told to remove it and meets an id
    // that leads nowhere.
    Forget(*objects[1]);
    manager->Update(0.0f);
    EXPECT_TRUE(manager->GetPending(0).empty());
}
}
