// The visual effect manager and its objects: live ids, the retired cache (refresh, the seventeenth
// row, a wrapped tick), loads on a real loading thread with destruction while they run, model
// choice by size, tints and phase sounds.
#include "tests/world/items/ProjectileFakes.h"
#include "world/actions/VisualEffectManager.h"
#include "world/items/CCVisualEffect.h"
#include "world/items/VisualEffectCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace VisualEffectManagerTestLocal
{
using namespace ProjectileFakes;

constexpr int32_t Table = VisualEffectCache::Table;
// The clock the manager reads through TestTick. It moves only when a test assigns it, which makes
// the order of retirements exact.
uint32_t g_now = 0;
uint32_t TestTick()
{
    return g_now;
}

// MakeGatedModel receives nothing but an integer, so the semaphore reaches it through this global.
// It has to be set before the factory makes a model.
Multithreading::Semaphore* g_gate = nullptr;
std::unique_ptr<IAnimatedModel> MakeGatedModel(int32_t)
{
    auto model = std::make_unique<RecordingModel>();
    model->loadGate = g_gate;
    return model;
}

// A manager whose visuals join a scene of the test's.
struct SceneManager final : WorldVisualEffectManager
{
    // Hands out the address of a member, so a test can compare a model's scene pointer with it.
    void* FindScene(CCVisualEffect&, ObjectId) override { return &scene; }
    int scene = 0;
};

// The fakes and the manager that a test needs, with rows 1 to 40 naming the model "glow". The
// manager is the last member, so it is built after the registry, factory, rules, game and audio,
// and destroyed before them. Keep it last: its visuals use the others.
struct VisualWorld
{
    VisualWorld()
    {
        manager.SetTickSource(&TestTick);
        g_now = 1000;
        for (int32_t row = 1; row <= 40; ++row)
            SetRow(row, u"glow");
    }
    void SetRow(int32_t row, const std::u16string& model)
    {
        rules.strings[{Table, row, VisualEffectColumn::ModelName1}] = model;
        rules.rows[Table] = 100;
        // The entry takes its values from the rules when it loads, so this follows the
        // assignments. A test that changes another column afterwards has to call Load again.
        VisualEffectCache::Get().GetEntry(row)->Load();
    }
    // A visual of the row standing at a point, loaded at once.
    int32_t MakeAt(int32_t row)
    {
        VisualEffectRequest request;
        request.row = row;
        request.hasPosition = true;
        request.position = {1.0f, 2.0f, 3.0f};
        // Without this kind the load goes to the loading thread and the visual isn't ready when
        // the call returns.
        request.kind = WorldVisualEffectManager::KindImmediate;
        return manager.CreateEffectFor(request, InvalidObjectId);
    }

    ObjectTable registry;
    ModelFactory models;
    ObjectFakes::TableRules rules;
    Game game;
    Audio audio;
    SceneManager manager;
};

TEST(VisualEffectManager, ALiveIdIsReturnedWithoutMakingAnother)
{
    VisualWorld world;
    const int32_t id = world.MakeAt(1);
    ASSERT_NE(id, -1);
    const uint32_t used = world.manager.GetPoolUsedCount();
    VisualEffectRequest request;
    // Row 2 differs from the live visual's row 1, yet the live id wins and the request is not
    // carried out.
    request.row = 2;
    EXPECT_EQ(world.manager.Create(request, InvalidObjectId, id, nullptr), id);
    EXPECT_EQ(world.manager.GetPoolUsedCount(), used);
    EXPECT_EQ(world.manager.GetActiveCount(), 1u);
    // A model without phase animations finishes at once and cannot enter its end phase.
    EXPECT_TRUE(world.manager.EndEffect(id, false));
    EXPECT_EQ(world.manager.FindEffect(id), nullptr);
    EXPECT_FALSE(world.manager.EndEffect(id, false));
}

TEST(VisualEffectManager, RetiredCacheKeepsOneVisualPerRowAndEvictsTheOldest)
{
    struct Case
    {
        const char* name;
        uint32_t start;
    };
    // The second start wraps the 32-bit tick between the first and the last retirement.
    for (const Case& c : {Case{"plain", 1000u}, Case{"wrapping", 0xFFFFFFF8u}})
    {
        VisualWorld world;
        std::vector<CCVisualEffect*> retired;
        for (int32_t row = 1; row <= 16; ++row)
        {
            // In the wrapping case row 1 retires at 0xFFFFFFF9, row 7 at 0xFFFFFFFF, row 8 at 0
            // and row 16 at 8.
            g_now = c.start + static_cast<uint32_t>(row);
            const int32_t id = world.MakeAt(row);
            retired.push_back(world.manager.FindEffect(id));
            world.manager.EndEffect(id, true);
        }
        EXPECT_EQ(world.manager.GetRetiredCount(), 16u) << c.name;
        EXPECT_EQ(world.manager.GetPoolUsedCount(), 16u);

        // Row 1 again: its entry is refreshed and the new visual's slot goes back.
        g_now = c.start + 20;
        world.manager.EndEffect(world.MakeAt(1), true);
        EXPECT_EQ(world.manager.GetRetiredCount(), 16u);
        EXPECT_EQ(world.manager.GetPoolUsedCount(), 16u);
        EXPECT_TRUE(world.manager.IsRetired(retired[0]));

        // A seventeenth row evicts row 2, now retired longest ago.
        g_now = c.start + 21;
        // When wrapped, the tick is now 13. Row 2 retired at 0xFFFFFFFA, 19 ticks ago, and row 8
        // at 0, 13 ticks ago. Comparing the raw ticks would pick row 8 as the oldest; the unsigned
        // difference from now picks row 2.
        const int32_t id17 = world.MakeAt(17);
        CCVisualEffect* seventeenth = world.manager.FindEffect(id17);
        world.manager.EndEffect(id17, true);
        EXPECT_EQ(world.manager.GetRetiredCount(), 16u) << c.name;
        EXPECT_TRUE(world.manager.IsRetired(seventeenth)) << c.name;
        EXPECT_TRUE(world.manager.IsRetired(retired[0])) << c.name;
        EXPECT_FALSE(world.manager.IsRetired(retired[1])) << c.name;
        EXPECT_EQ(world.manager.GetPoolUsedCount(), 16u);

        // Retired visuals keep their pool slots, so the pool empties only once the cache is
        // cleared.
        world.manager.ClearCache();
        EXPECT_EQ(world.manager.GetPoolUsedCount(), 0u);
    }
}

TEST(VisualEffectManager, AVisualDestroyedWhileLoadingIsDroppedWhenTheLoadReturns)
{
    VisualWorld world;
    LoadingThreads threads;
    // Starts with no count, so the gated load blocks until Release.
    Multithreading::Semaphore gate(0, 1);
    // Visuals take their model at construction: hold the next one's load.
    g_gate = &gate;
    const AnimatedModelFactory previous = InstallAnimatedModelFactory(&MakeGatedModel);

    VisualEffectRequest request;
    request.row = 3;
    const int32_t id = world.manager.CreateEffectFor(request, InvalidObjectId);
    ASSERT_NE(id, -1);
    EXPECT_EQ(world.manager.GetLoadingIds(), (std::vector<ObjectId>{static_cast<ObjectId>(id)}));
    // The visual leaves the active set at once, but its object and pool slot have to outlive the
    // load that still uses them.
    EXPECT_TRUE(world.manager.EndEffect(id, false));
    EXPECT_EQ(world.manager.GetActiveCount(), 0u);
    // Not yet freed: the loading thread still works on it.
    EXPECT_EQ(world.manager.GetPoolUsedCount(), 1u);
    EXPECT_TRUE(Exists(id));
    // The gate has to open first: until then the load can't return, and RunNextUpdateTask has no
    // finished load to handle. That task is what frees the dropped visual and its hold on the
    // row's cache entry.
    gate.Release();
    threads.RunNextUpdateTask();
    EXPECT_EQ(world.manager.GetPoolUsedCount(), 0u);
    EXPECT_FALSE(Exists(id));
    EXPECT_TRUE(world.manager.GetLoadingIds().empty());
    EXPECT_EQ(VisualEffectCache::Get().GetEntry(3)->GetRefCount(), 0u);
    // The factory is shared by all tests in the process. Left installed, it would hand later ones
    // a model tied to a semaphore that no longer exists.
    InstallAnimatedModelFactory(previous);
}

TEST(VisualEffectManager, LoadsInTheBackgroundOrAtOnceDuringLoading)
{
    for (const int32_t mode : {0, CCVisualEffect::LoadingGameMode})
    {
        VisualWorld world;
        world.game.mode = mode;
        LoadingThreads threads;
        VisualEffectRequest request;
        request.row = 4;
        const int32_t id = world.manager.CreateEffectFor(request, InvalidObjectId);
        // In mode 0 the id waits in the loading list until the update task runs. In
        // LoadingGameMode the load is over when CreateEffectFor returns, so there is no task to
        // run.
        EXPECT_EQ(world.manager.GetLoadingIds().empty(), mode != 0);
        if (mode == 0)
            threads.RunNextUpdateTask();
        CCVisualEffect* visual = world.manager.FindEffect(id);
        ASSERT_NE(visual, nullptr);
        EXPECT_EQ(visual->GetState(), CCVisualEffect::StateRunning);
        EXPECT_EQ(ModelOf(*visual)->inScene, &world.manager.scene);
    }
}

TEST(VisualEffectManager, PhasesAdvanceOnAnimationEndsAndFinishTheVisual)
{
    VisualWorld world;
    world.rules.strings[{Table, 5, VisualEffectColumn::SoundImpact}] = u"boom";
    world.rules.strings[{Table, 5, VisualEffectColumn::SoundDuration}] = u"hum";
    world.rules.strings[{Table, 5, VisualEffectColumn::SoundCessation}] = u"fizzle";
    // The world's constructor loaded this entry before the sounds were set, so it is loaded again.
    VisualEffectCache::Get().GetEntry(5)->Load();
    // Every phase animation exists for the next visual.
    struct PhasedFactory
    {
        static std::unique_ptr<IAnimatedModel> Make(int32_t)
        {
            auto model = std::make_unique<RecordingModel>();
            model->lengths = {{500, 100}, {502, 100}, {501, 100}, {503, 100}};
            return model;
        }
    };
    const AnimatedModelFactory previous = InstallAnimatedModelFactory(&PhasedFactory::Make);
    const int32_t id = world.MakeAt(5);
    CCVisualEffect* visual = world.manager.FindEffect(id);
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->GetPhase(), CCVisualEffect::PhaseStart);
    EXPECT_EQ(visual->GetPositionValue(), Math::Vector3f(1.0f, 2.0f, 3.0f));
    // Entering a phase a second time plays its sound once.
    EXPECT_TRUE(visual->SetPhase(CCVisualEffect::PhaseStart));
    for (int phase = 2; phase <= 4; ++phase)
    {
        // One event is queued under the visual's id before each update, and each update moves on
        // one phase, so GetPhase reads 2, 3 and 4 in turn.
        world.game.events[visual->GetId()] = {AnimationEvent{13, 0, {}}};
        world.manager.Update(0.1f, false);
        EXPECT_EQ(visual->GetPhase(), phase);
    }
    EXPECT_EQ(world.audio.log, (std::vector<std::string>{"play boom", "bind hum", "start hum", "stop", "play fizzle"}));
    // The second 500 comes from the repeated SetPhase, which restarts the animation although "play
    // boom" is logged once. The animation numbers don't rise with the phases: 502 runs before 501.
    EXPECT_EQ(ModelOf(*visual)->started, (std::vector<uint32_t>{500, 500, 502, 501, 503}));
    // An animation end in phase 4 has no phase to follow it, so the visual leaves the live ones
    // and enters the retired cache.
    world.game.events[visual->GetId()] = {AnimationEvent{13, 0, {}}};
    world.manager.Update(0.1f, false);
    EXPECT_EQ(world.manager.FindEffect(id), nullptr);
    EXPECT_EQ(world.manager.GetRetiredCount(), 1u);
    InstallAnimatedModelFactory(previous);
}

TEST(VisualEffect, ModelChoiceBySize)
{
    VisualEffectCache::VisualEffectEntry row;
    row.models = {YDBase::YDString(u"small"), YDBase::YDString(u"medium"), YDBase::YDString(u"large")};
    row.sizes = {1.0f, 2.0f, 4.0f};
    struct Case
    {
        float size;
        int32_t model;
    };
    // The nearest size wins and a tie goes to the smaller one. 1.4 is 0.4 from 1 and 0.6 from 2,
    // giving model 0; 1.5 is 0.5 from both and stays at 0; 3.0 is 1 from both 2 and 4 and stays at
    // 1. Sizes outside the range take the end models.
    for (const Case& c : {Case{0.5f, 0}, Case{1.0f, 0}, Case{1.4f, 0}, Case{1.5f, 0}, Case{1.6f, 1}, Case{2.0f, 1},
                          Case{3.0f, 1}, Case{3.5f, 2}, Case{9.0f, 2}, Case{0.0f, 0}})
        EXPECT_EQ(CCVisualEffect::ChooseModel(row, c.size), c.model) << c.size;
    // Without a first size there is one model only.
    row.sizes = {0.0f, 2.0f, 4.0f};
    EXPECT_EQ(CCVisualEffect::ChooseModel(row, 9.0f), 0);
    // Only leading names count.
    row.sizes = {1.0f, 2.0f, 4.0f};
    // The gap at index 1 hides "large" behind it. Size 9 would otherwise choose index 2.
    row.models[1].clear();
    EXPECT_EQ(CCVisualEffect::ChooseModel(row, 9.0f), 0);
}

TEST(VisualEffect, ApplyLoadsTheModelForTheSizeWithScaleAndTint)
{
    VisualWorld world;
    world.rules.strings[{Table, 6, VisualEffectColumn::ModelName2}] = u"  big\t";
    world.rules.floats[{Table, 6, VisualEffectColumn::Size1}] = 1.0f;
    world.rules.floats[{Table, 6, VisualEffectColumn::Size2}] = 2.0f;
    world.rules.strings[{Table, 6, VisualEffectColumn::Tint}] = u"0xFF0000FF";
    VisualEffectCache::Get().GetEntry(6)->Load();
    CCVisualEffect visual;
    VisualEffectParams params;
    params.row = 6;
    params.scale = 2.0f;
    // Size 3 is nearer to 2 than to 1, so the second model is chosen, its name trimmed to "big".
    // The scale factor is 3 / 2 = 1.5, and the model gets 1.5 times the requested 2, which is 3.
    ASSERT_TRUE(visual.Apply(params, nullptr, 3.0f));
    const RecordingModel& model = *ModelOf(visual);
    EXPECT_EQ(model.loaded, "big");
    EXPECT_FLOAT_EQ(visual.GetScaleFactor(), 1.5f);
    EXPECT_FLOAT_EQ(model.scale, 3.0f);
    ASSERT_TRUE(model.hasTint);
    EXPECT_EQ(model.tint, Math::Vector4f(0.0f, 0.0f, 1.0f, 1.0f));

    struct Case
    {
        const char16_t* text;
        bool colour;
        Math::Vector4f value;
    };
    // The digits run alpha, red, green, blue, while the vector holds red, green, blue, alpha.
    // 0x80FF0000 thus gives red 1 and alpha 128 / 255. "0" and an empty text mean no tint, and
    // `colour` is not checked for them.
    for (const Case& c : {Case{u"0", false, {}}, Case{u"", false, {}},
                          Case{u"0xFF0000FF", true, {0.0f, 0.0f, 1.0f, 1.0f}},
                          Case{u"0x80FF0000", true, {1.0f, 0.0f, 0.0f, 128.0f / 255.0f}}})
    {
        Math::Vector4f colour;
        EXPECT_EQ(CCVisualEffect::ParseTint(YDBase::YDString(c.text), colour), c.colour);
        if (c.colour)
        {
            EXPECT_EQ(colour, c.value);
        }
    }

    // A crust needs a model to lie on.
    world.rules.bools[{Table, 7, VisualEffectColumn::CrustEffect}] = true;
    VisualEffectCache::Get().GetEntry(7)->Load();
    CCVisualEffect crust;
    // Row 7 still has the name "glow" from VisualWorld, so it is the crust flag that makes Apply
    // fail here, not a missing model name.
    params.row = 7;
    EXPECT_FALSE(crust.Apply(params, nullptr, 1.0f));
}
}
