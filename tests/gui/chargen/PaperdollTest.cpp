// The paperdoll's queue over a recording world and the real thread manager: stale creature
// commands dropped unbuilt, head rebuilds coalescing, a stale head composition held at the head
// until its task reports, destruction waiting only for a task that runs, and the bounded wait for a
// model that never loads. Then the generator's choices and the camera presets against closed-form
// framing.

#include "base/math/MathConstants.h"
#include "base/threads/Event.h"
#include "base/time/ITimer.h"
#include "gui/chargen/core/GUIPaperdoll.h"
#include "gui/chargen/core/PaperdollCommands.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RunningThreadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace
{
using GUI::GUIPaperdoll;

// Fakes stand in for the game world and its creatures and write each notable call into string
// journals, so a test can compare the exact order of what the paperdoll did. A fixture wires one
// paperdoll to that world and to three real workers, and its compositions block on a shared latch.
// Tests queue work, step the paperdoll frame by frame through Update, and check the queue length,
// the shown creature and the journals in between. The latch has to be open before a paperdoll with
// a running composition can be destroyed on the test's own thread. The camera tests reuse the
// fixture and compare the poses the world received with framings computed here.
struct FakeCreature;

// Who a display creature was made for, and whether its model has finished loading.
struct FakeAppearance : GUI::PaperdollAppearanceCopy
{
    // The source pointer is kept only as an identity. It travels on into the FakeCreature, where
    // tests compare it with CreatureA or CreatureB.
    explicit FakeAppearance(CCCreature* of) : source(of) {}
    void SetHeadMorph(GUI::HeadMorphPointer morph) override { head = std::move(morph); }
    CCCreature* source;
    GUI::HeadMorphPointer head;
};

struct FakeCreature : GUI::IPaperdollCreature
{
    // The journal is held by reference and belongs to the RecordingWorld, so the world must
    // outlive every creature, including those a test puts on its own stack.
    explicit FakeCreature(std::vector<std::string>& journal, CCCreature* of) : log(journal), source(of) {}
    // This entry is how the tests tell owned from borrowed creatures: a borrowed one must not have
    // written it while the paperdoll lets it go.
    ~FakeCreature() override { log.push_back("deleted"); }
    bool IsModelLoading() const override { return loading.load(); }
    // Mesh and loading are exact opposites here, so clearing the one flag makes the model complete
    // in a single step.
    bool HasMesh() const override { return !loading.load(); }
    void CancelBuild() override { log.push_back("cancelled"); }
    void FinishDisplay(CCCreature&, const Math::Quaternion&) override { log.push_back("shown"); }
    void PlayAnimation(uint32_t id, float, float, int32_t) override
    {
        animation = id;
        log.push_back("play " + std::to_string(id));
    }
    // Both outputs are written even when the result is false, which it is until PlayAnimation has
    // stored an id other than zero.
    bool GetAnimation(uint32_t& id, float& seconds) const override
    {
        id = animation;
        seconds = time;
        return animation != 0;
    }
    void SetAnimationTime(float seconds) override { time = seconds; }
    void RefreshModel() override { log.push_back("refresh"); }
    void SetPlacement(const Math::Vector3f& at, const Math::Quaternion&) override { position = at; }
    void SetOrientation(const Math::Quaternion& orientation) override { turned = orientation; }
    float GetHeight() const override { return height; }
    int32_t GetAppearanceType() const override { return 1; }
    // The camera test reads these as extents: the x of the second vector, 0.4, enters the distance
    // by half, and the y of the third is the width it varies.
    bool GetBounds(Math::Vector3f& a, Math::Vector3f& b, Math::Vector3f& c) const override
    {
        a = bounds[0];
        b = bounds[1];
        c = bounds[2];
        return true;
    }
    // Only "head" is known. For other names the result is false and the output keeps what the
    // caller had in it.
    bool GetNodePosition(const YDBase::YDString& node, Math::Vector3f& at) const override
    {
        if (node != YDBase::YDString(u"head"))
            return false;
        at = head;
        return true;
    }
    void SetEffectLayersVisible(bool visible) override { log.push_back(visible ? "effects on" : "effects off"); }
    void ApplyHeadMorph(const GUI::HeadMorphPointer& morph) override { log.push_back(morph ? "morph" : "no morph"); }

    std::vector<std::string>& log;
    CCCreature* source;
    std::atomic<bool> loading{true};
    uint32_t animation = 0;
    float time = 0.0f;
    float height = 1.8f;
    Math::Vector3f bounds[3] = {{0, 0, 0}, {0.4f, 0, 0}, {0, 0.6f, 0}};
    // The three coordinates differ so that a swapped axis shows up in the head framing.
    Math::Vector3f head{0.1f, 0.2f, 1.7f};
    Math::Vector3f position{0, 0, 0};
    Math::Quaternion turned;
};

struct RecordingWorld : GUI::IPaperdollWorld
{
    int32_t GetGameMode() const override { return mode; }
    // A constant keeps anything chosen at random the same in each run.
    uint32_t NextRandom() override { return 7; }
    std::unique_ptr<GUI::PaperdollAppearanceCopy> CopyAppearance(CCCreature& source) override
    {
        return std::make_unique<FakeAppearance>(&source);
    }
    // The downcast holds because CopyAppearance is this world's only source of copies. Unlike
    // CreateDisplayCreatureNow, this path writes "built", so the journal tells the two apart.
    std::unique_ptr<GUI::IPaperdollCreature> CreateDisplayCreature(GUI::PaperdollAppearanceCopy& copy) override
    {
        auto made = std::make_unique<FakeCreature>(log, static_cast<FakeAppearance&>(copy).source);
        // The flag is read at the moment of building. Changing loadAtOnce later affects the next
        // creature and leaves those already built as they are.
        made->loading = !loadAtOnce;
        built.push_back(made.get());
        log.push_back("built");
        return made;
    }
    std::unique_ptr<GUI::IPaperdollCreature> CreateDisplayCreatureNow(CCCreature& source) override
    {
        auto made = std::make_unique<FakeCreature>(log, &source);
        made->loading = false;
        built.push_back(made.get());
        return made;
    }
    bool IsCreatureModelType(int32_t) const override { return true; }
    // Matching goes by address, so a test picks the one preloaded creature that fits, and a null
    // `matching` fits none.
    bool MatchesPreloaded(CCCreature&, GUI::IPaperdollCreature& preloaded, int32_t) const override
    {
        return &preloaded == matching;
    }
    GUI::IPaperdollCreature* matching = nullptr;
    bool SetUpOwnScene() override { return true; }
    bool SetUpSharedStage(Math::Vector3f& position, Math::Vector3f& angles) override
    {
        position = stagePosition;
        angles = {90.0f, 0.0f, 0.0f};
        return true;
    }
    // The size is handed over at binding time, so a test that changes textureWidth or
    // textureHeight must bind again before the paperdoll can see it.
    bool BindRenderTexture(const YDBase::YDString&, int32_t& width, int32_t& height) override
    {
        width = textureWidth;
        height = textureHeight;
        return true;
    }
    void SetGameCameraFieldOfView(float degrees) override { gameFov = degrees; }
    void SetGameCameraPose(const Math::Vector3f& at, const Math::Quaternion&) override
    {
        gamePosition = at;
        // The count shows whether a pose was sent at all, which an unchanged position could not.
        ++gamePoses;
    }
    void SetSceneCamera(const Math::Vector3f& at, const Math::Quaternion&, float fov, float nearPlane, float farPlane,
                        int32_t width, int32_t height) override
    {
        scenePosition = at;
        sceneFov = fov;
        sceneNear = nearPlane;
        sceneFar = farPlane;
        sceneWidth = width;
        sceneHeight = height;
    }
    void UpdateDetail(float) override { ++detailUpdates; }
    void RemoveFromStage(GUI::IPaperdollCreature&) override { stageLog.push_back("creature off"); }
    void TearDownStage(int32_t sceneMode) override { stageLog.push_back("stage down " + std::to_string(sceneMode)); }
    void ReleaseRenderTexture() override { stageLog.push_back("texture released"); }

    // What happened to the stage and its texture, in order.
    std::vector<std::string> stageLog;
    int32_t mode = -1;
    bool loadAtOnce = false;
    std::vector<std::string> log;
    // These pointers do not own. Once the paperdoll deletes a creature its entry dangles, and only
    // the size of the list may still be used.
    std::vector<FakeCreature*> built;
    Math::Vector3f stagePosition{5.0f, 6.0f, 0.0f};
    int32_t textureWidth = 200;
    int32_t textureHeight = 100;
    float gameFov = 0.0f;
    Math::Vector3f gamePosition{0, 0, 0};
    int32_t gamePoses = 0;
    Math::Vector3f scenePosition{0, 0, 0};
    float sceneFov = 0.0f, sceneNear = 0.0f, sceneFar = 0.0f;
    int32_t sceneWidth = -1, sceneHeight = -1;
    int32_t detailUpdates = 0;
};

// A composition that waits for the test to open its latch.
struct LatchedMorph : GUI::ComposedHeadMorph
{
};
// Every composition tells `started` when a worker took it up.
using StartedCount = std::counting_semaphore<64>;
class LatchedMorphTask : public GUI::ComposeMorphTask
{
public:
    // Latch and semaphore are shared with the fixture, so a task a worker still holds keeps both
    // alive.
    LatchedMorphTask(std::shared_ptr<Multithreading::Event> latch, std::shared_ptr<StartedCount> started)
        : m_latch(std::move(latch)), m_started(std::move(started))
    {
    }

protected:
    GUI::HeadMorphPointer Compose() override
    {
        // The signal has to come before the wait. The other way round, AwaitStarts would run into
        // its limit for as long as the latch is shut.
        m_started->release();
        // A worker stays blocked here until some test or the fixture's destructor sets the latch.
        m_latch->Wait(-1);
        return std::make_shared<LatchedMorph>();
    }

private:
    std::shared_ptr<Multithreading::Event> m_latch;
    std::shared_ptr<StartedCount> m_started;
};

// Two creatures to show: the paperdoll only compares them and hands them to the world (aligned
// as a creature is).
alignas(64) unsigned char g_creatureStorage[2][64];
// No creature lives at this address. The pointer may be compared and passed along but not
// dereferenced, which is why the fakes only store it.
CCCreature* CreatureA()
{
    return reinterpret_cast<CCCreature*>(g_creatureStorage[0]);
}
CCCreature* CreatureB()
{
    return reinterpret_cast<CCCreature*>(g_creatureStorage[1]);
}

// The count goes by dynamic_cast, so a command derived from T counts as a T too.
template <class T>
size_t CountOf(const std::list<std::unique_ptr<GUIPaperdoll::Command>>& queue)
{
    size_t count = 0;
    for (const auto& command : queue)
        count += dynamic_cast<T*>(command.get()) != nullptr ? 1 : 0;
    return count;
}

class PaperdollQueue : public ::testing::Test
{
protected:
    PaperdollQueue()
    {
        // The pending head is static and shared by all paperdolls. Clearing it here and again in
        // the destructor keeps one test's head out of the next.
        GUIPaperdoll::PendingHeadMorph().reset();
        paperdoll = std::make_unique<GUIPaperdoll>(-1, -1, world);
        // The factory captures the fixture, so the fixture has to outlive each paperdoll that
        // carries it. Members and the locals of a test body both meet this.
        paperdoll->SetMorphTaskFactory([this] { return MakeTask(); });
        paperdoll->BindRenderTarget(YDBase::YDString(u"chargen"));
        paperdoll->SetSceneMode(0);
    }
    ~PaperdollQueue() override
    {
        // The latch opens first because destroying a paperdoll waits for its running composition,
        // which would otherwise never end. The paperdolls then go while the thread manager and the
        // world, both members, are still alive.
        latch->Set();
        others.clear();
        paperdoll.reset();
        GUIPaperdoll::PendingHeadMorph().reset();
    }
    // Shows creature A and empties the queue.
    void ShowA()
    {
        // loadAtOnce stays true after this helper, so a test that wants a slow model later must
        // set it back.
        world.loadAtOnce = true;
        paperdoll->SetCreature(CreatureA(), false, true);
        paperdoll->Update(0.0f);
        paperdoll->Update(0.0f);
        ASSERT_TRUE(paperdoll->GetQueue().empty());
        ASSERT_NE(paperdoll->GetShownCreature(), nullptr);
        // Clearing the journal lets a test compare it against only what follows. The stage journal
        // is separate and is left alone.
        world.log.clear();
    }
    // Runs the queue out, awaiting each composition it starts (the latch must be open).
    void Drain()
    {
        // The frame limit turns a queue that never empties into a failed expectation instead of an
        // endless loop.
        for (int frame = 0; frame < 64 && !paperdoll->GetQueue().empty(); ++frame)
        {
            // Only the front command is looked at, since the ones behind it wait their turn.
            // Waiting for its task keeps the frames from being used up before the worker is done.
            if (auto* morph = dynamic_cast<GUIPaperdoll::CommandCreateMorph*>(paperdoll->GetQueue().front().get());
                morph && morph->IsBusy())
                AwaitTask(*morph);
            paperdoll->Update(0.0f);
        }
        EXPECT_TRUE(paperdoll->GetQueue().empty());
    }
    // Bounded: the task reports through its record once the latch is open.
    static void AwaitTask(GUIPaperdoll::CommandCreateMorph& command)
    {
        ASSERT_NE(command.GetTask(), nullptr);
        // The outcome record is held separately from the command, and it can still be read after
        // the command and its paperdoll are gone, as the destruction test does.
        const auto outcome = command.GetTask()->GetOutcome();
        ASSERT_TRUE(outcome->done.Wait(10000));
        ASSERT_EQ(outcome->status.GetState(), Multithreading::TaskStatus::StateSucceeded);
    }

    // All tasks share one latch, so a single Set releases every blocked composition and lets later
    // ones straight through.
    std::unique_ptr<GUI::ComposeMorphTask> MakeTask() { return std::make_unique<LatchedMorphTask>(latch, started); }
    // Bounded: true once `count` more compositions have been taken up by workers.
    bool AwaitStarts(int32_t count)
    {
        // Each start has its own ten seconds, so three starts may take up to thirty. Starts
        // already signalled and not yet collected count as well, because the semaphore keeps them.
        for (int32_t i = 0; i < count; ++i)
            if (!started->try_acquire_for(std::chrono::seconds(10)))
                return false;
        return true;
    }

    QmTest::LogCapture logs;
    QmTest::RunningThreadManager threads{3};
    RecordingWorld world;
    std::shared_ptr<Multithreading::Event> latch = std::make_shared<Multithreading::Event>(false, true);
    std::shared_ptr<StartedCount> started = std::make_shared<StartedCount>(0);
    // Declared after the world, threads and latch, so that even plain member destruction, which
    // runs in reverse, would remove the paperdolls first.
    std::unique_ptr<GUIPaperdoll> paperdoll;
    std::vector<std::unique_ptr<GUIPaperdoll>> others;
};

TEST_F(PaperdollQueue, BindingAnotherImageTakesTheOwnSceneAndItsCreatureDownBeforeTheTextureGoes)
{
    ShowA();
    // Setting up the fixture and showing the creature may already have touched the stage, so the
    // journal is emptied to leave only the second binding.
    world.stageLog.clear();
    paperdoll->BindRenderTarget(YDBase::YDString(u"another"));
    EXPECT_EQ(world.stageLog, (std::vector<std::string>{"creature off", "stage down 0", "texture released"}));
    EXPECT_EQ(paperdoll->GetShownCreature(), nullptr);
    EXPECT_EQ(world.log, (std::vector<std::string>{"deleted"}));
}

TEST_F(PaperdollQueue, TwoCreaturesAskedForInOneFrameBuildOnlyTheLast)
{
    paperdoll->SetCreature(CreatureA(), false, true);
    paperdoll->SetCreature(CreatureB(), false, true);
    ASSERT_EQ(paperdoll->GetQueue().size(), 2u);

    // Dropping the stale command takes up this whole frame: the queue goes from two to one and the
    // build for B waits for the next Update.
    paperdoll->Update(0.0f);
    EXPECT_TRUE(world.built.empty()) << "the stale command built a creature";
    ASSERT_EQ(paperdoll->GetQueue().size(), 1u);

    paperdoll->Update(0.0f);
    ASSERT_EQ(world.built.size(), 1u);
    EXPECT_EQ(world.built[0]->source, CreatureB());
    paperdoll->Update(0.0f);
    EXPECT_EQ(paperdoll->GetQueue().size(), 1u) << "a loading model holds the command";
    EXPECT_EQ(paperdoll->GetShownCreature(), nullptr);

    // The command has been held only by the loading flag, so the next frame finishes it and shows
    // the creature.
    world.built[0]->loading = false;
    paperdoll->Update(0.0f);
    EXPECT_TRUE(paperdoll->GetQueue().empty());
    EXPECT_EQ(paperdoll->GetShownCreature(), world.built[0]);
}

TEST_F(PaperdollQueue, HeadRebuildsCoalesceUntilTheCompositionStarts)
{
    ShowA();
    for (int i = 0; i < 4; ++i)
        paperdoll->RequestMorphRebuild();
    // Four requests leave two entries, one command that composes and one that applies. Requests
    // two to four found a composition not yet started and added nothing.
    ASSERT_EQ(paperdoll->GetQueue().size(), 2u);
    EXPECT_EQ(CountOf<GUIPaperdoll::CommandCreateMorph>(paperdoll->GetQueue()), 1u);
    EXPECT_EQ(CountOf<GUIPaperdoll::CommandApplyMorph>(paperdoll->GetQueue()), 1u);

    paperdoll->Update(0.0f);
    // The reference stays valid while the command is busy, since a busy command is not removed
    // from the front. In this test the name hides the fixture's semaphore.
    auto& started = static_cast<GUIPaperdoll::CommandCreateMorph&>(*paperdoll->GetQueue().front());
    ASSERT_TRUE(started.IsBusy());
    // A request after the start gets a pair of its own; the next waits in that pair's composition.
    paperdoll->RequestMorphRebuild();
    EXPECT_EQ(paperdoll->GetQueue().size(), 4u);
    paperdoll->RequestMorphRebuild();
    EXPECT_EQ(paperdoll->GetQueue().size(), 4u);
    // Six requests in all have produced two pairs, and the counter follows the pairs.
    EXPECT_EQ(paperdoll->GetApplyCounter(), 2);

    latch->Set();
    Drain();
    // Each rebuilt head has the model refresh what it draws.
    EXPECT_EQ(world.log, (std::vector<std::string>{"morph", "refresh", "morph", "refresh"}));
    // Applying a head also takes it out of the shared slot, so nothing is left for another
    // paperdoll to pick up.
    EXPECT_EQ(GUIPaperdoll::PendingHeadMorph(), nullptr);
}

TEST_F(PaperdollQueue, AStaleCompositionStaysAtTheHeadUntilItsTaskReports)
{
    ShowA();
    paperdoll->RequestMorphRebuild();
    paperdoll->Update(0.0f);
    auto& running = static_cast<GUIPaperdoll::CommandCreateMorph&>(*paperdoll->GetQueue().front());
    ASSERT_TRUE(running.IsBusy());

    world.loadAtOnce = true;
    paperdoll->SetCreature(CreatureB(), false, true);
    for (int frame = 0; frame < 3; ++frame)
        paperdoll->Update(0.0f);
    ASSERT_EQ(paperdoll->GetQueue().front().get(), &running);
    // The three entries are the running composition, its apply command and the command for B. The
    // newer creature makes the first two stale, yet the first cannot leave while a worker is
    // inside its task.
    EXPECT_EQ(paperdoll->GetQueue().size(), 3u);

    latch->Set();
    AwaitTask(running);
    // This frame removes the finished command and destroys it, so `running` must not be used from
    // here on.
    paperdoll->Update(0.0f);
    EXPECT_EQ(paperdoll->GetQueue().size(), 2u);
    EXPECT_EQ(GUIPaperdoll::PendingHeadMorph(), nullptr) << "a stale head is never put on";
    Drain();
    ASSERT_NE(paperdoll->GetShownCreature(), nullptr);
    EXPECT_EQ(static_cast<FakeCreature*>(paperdoll->GetShownCreature())->source, CreatureB());
}

TEST_F(PaperdollQueue, DestructionWaitsForARunningCompositionAndTakesBackAWaitingOne)
{
    ShowA();
    paperdoll->RequestMorphRebuild();
    paperdoll->Update(0.0f);
    auto& running = static_cast<GUIPaperdoll::CommandCreateMorph&>(*paperdoll->GetQueue().front());
    // The record is fetched now because the paperdoll, its queue and the command will be gone when
    // the state is read at the end.
    const auto outcome = running.GetTask()->GetOutcome();

    // Other paperdolls' compositions take the other workers; one more then waits in the queue
    // while the latch is shut, and destroying its paperdoll takes the task back at once.
    for (int32_t i = 1; i < threads.GetWorkerCount(); ++i)
    {
        auto other = std::make_unique<GUIPaperdoll>(-1, -1, world);
        other->SetMorphTaskFactory([this] { return MakeTask(); });
        other->SetCreature(CreatureB(), true, true);
        other->Update(0.0f);
        others.push_back(std::move(other));
    }
    // Every worker now holds a composition.
    ASSERT_TRUE(AwaitStarts(threads.GetWorkerCount()));
    auto last = std::make_unique<GUIPaperdoll>(-1, -1, world);
    last->SetMorphTaskFactory([this] { return MakeTask(); });
    last->SetCreature(CreatureB(), true, true);
    last->Update(0.0f);
    // The latch is still shut, so this returns only if the waiting task is taken back. Waiting for
    // it to finish would block the test for good.
    last.reset();
    // A worker is already inside this composition, but its state still reads as queued. The state
    // alone therefore cannot tell a waiting task from a running one.
    EXPECT_EQ(outcome->status.GetState(), Multithreading::TaskStatus::StateQueued);

    std::atomic<int32_t> stateAfter{-1};
    // The destruction runs on its own thread because it blocks until the composition ends, and
    // this thread has to open the latch meanwhile.
    std::thread destroyer([&] {
        paperdoll.reset();
        stateAfter = outcome->status.GetState();
    });
    latch->Set();
    destroyer.join();
    // The state was read right after the reset returned, so success here shows that the destructor
    // waited for the task to finish.
    EXPECT_EQ(stateAfter.load(), Multithreading::TaskStatus::StateSucceeded);
}

// A clock that moves a second on every reading.
int64_t PaperdollTestClock(void* context)
{
    // The time moves only by being read, 1000000 units for each second. A wait measured with it
    // ends after a number of readings, without real seconds passing.
    auto* now = static_cast<int64_t*>(context);
    *now += 1000000;
    return *now;
}

TEST_F(PaperdollQueue, AModelThatNeverLoadsIsGivenUpAfterTheLimitWithOneLine)
{
    int64_t now = 0;
    YD::ITimer clock(&PaperdollTestClock, &now);
    // The paperdoll keeps using this local clock up to its destruction, so it must be reset inside
    // the test body, before `clock` and `now` go out of scope.
    paperdoll->SetLoadClock(&clock);
    paperdoll->SetCreature(CreatureA(), false, true);
    paperdoll->Update(0.0f);
    ASSERT_EQ(world.built.size(), 1u);

    // The newer creature makes the loading one stale; the wait for it ends at the limit.
    world.loadAtOnce = true;
    paperdoll->SetCreature(CreatureB(), false, true);
    // The whole wait happens inside this one Update. A is given up and removed, and the command
    // for B stays queued without having built anything yet.
    paperdoll->Update(0.0f);
    EXPECT_TRUE(paperdoll->GetQueue().size() == 1u);
    EXPECT_GE(world.detailUpdates, 1);
    // The count stands for the turns of the wait. An upper bound shows that the limit ended it and
    // leaves room for how often the clock is read.
    EXPECT_LE(world.detailUpdates, 11);
    const auto errors = logs.Lines("Error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("did not load"), std::string::npos);
    EXPECT_EQ(world.log, (std::vector<std::string>{"built", "cancelled", "deleted"}));

    // At destruction the same limit holds for the head command.
    world.loadAtOnce = false;
    paperdoll->Update(0.0f);
    ASSERT_EQ(world.built.size(), 2u);
    paperdoll.reset();
    EXPECT_EQ(logs.Lines("Error").size(), 2u);
}

TEST_F(PaperdollQueue, APreloadedCreatureIsShownBorrowedAndANewOneOwned)
{
    FakeCreature first(world.log, nullptr), second(world.log, nullptr);
    first.loading = second.loading = false;
    // The static list holds plain pointers to two stack objects. It has to be emptied before the
    // test ends, or later tests would find dangling entries.
    GUIPaperdoll::PreloadedCreatureList() = {&first, &second};
    world.matching = &second;
    paperdoll->PlaceCreature(CreatureA(), false, true, 0);
    EXPECT_EQ(paperdoll->GetShownCreature(), &second);

    // Placing anew without the list takes the borrowed one off the stage without deleting it.
    paperdoll->PlaceCreature(CreatureA(), false, false, 0);
    ASSERT_EQ(world.built.size(), 1u);
    EXPECT_EQ(paperdoll->GetShownCreature(), world.built[0]);
    world.matching = nullptr;
    paperdoll->PlaceCreature(CreatureB(), false, true, 3);
    EXPECT_EQ(paperdoll->GetShownCreature(), nullptr) << "no preloaded creature matches";
    // The single deletion is that of the owned creature. The count is taken while `first` and
    // `second` are alive, as their own destructors write the same word.
    EXPECT_EQ(std::count(world.log.begin(), world.log.end(), "deleted"), 1);
    paperdoll.reset();
    GUIPaperdoll::PreloadedCreatureList().clear();
}

TEST(PaperdollChoices, AttributePointsAndAbilitiesFollowTheirRules)
{
    GUI::CharGenState state;
    state.AssignAttribute(3, 2);
    state.AssignAttribute(5, 1);
    state.AssignAttribute(3, -2);
    // Attribute 3 went from 2 back to 0 and its entry is gone altogether; a zero is not kept in
    // the map.
    EXPECT_EQ(state.attributePoints, (std::map<uint32_t, int32_t>{{5, 1}}));
    state.AssignAttribute(5, 2);
    EXPECT_EQ(state.attributePoints.at(5), 3);

    // A positive number adds an ability and a negative one removes it: -10 leaves no 10 although
    // it was given twice, and -99 finds nothing to remove. The smallest int32_t has no positive
    // counterpart, so it cannot simply be negated.
    for (int32_t ability : {10, 12, 10, -10, 14, -99, std::numeric_limits<int32_t>::min()})
        state.AssignAbility(ability);
    EXPECT_EQ(state.abilities, (std::vector<int32_t>{12, 14}));
    state.Clear();
    EXPECT_TRUE(state.attributePoints.empty());
    EXPECT_TRUE(state.abilities.empty());
}

// --- the camera

constexpr float kPi = 3.14159265f;

struct Framing
{
    Math::Vector3f focus;
    Math::Vector3f position;
};

// The camera looks from behind the focus: yaw 180 and the pitch, pushed back by `distance` and to
// the side by `offset`.
Framing ExpectedFraming(const Math::Vector3f& focus, float distance, float offset, float pitchDegrees)
{
    const float p = pitchDegrees * kPi / 180.0f;
    // A negative pitch puts the camera above the focus: at -10 degrees the sine is about -0.174,
    // so a distance of 1 raises z by 0.174 and moves y by 0.985.
    return {focus, {focus.x + offset, focus.y + distance * std::cos(p), focus.z - distance * std::sin(p)}};
}

void ExpectNear(const Math::Vector3f& actual, const Math::Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class PaperdollCamera : public PaperdollQueue
{
protected:
    void Show(int32_t sceneMode)
    {
        // The scene mode is set before the creature is shown, because showing it already frames
        // the camera for that mode.
        paperdoll->SetSceneMode(sceneMode);
        ShowA();
    }
};

TEST_F(PaperdollCamera, TheBodyPresetInTheOwnSceneFitsTheImageOnlyWhenItHasAHeight)
{
    const struct
    {
        const char* name;
        float width;
        int32_t textureHeight;
        bool aspectWins;
    } cases[] = {
        {"narrow model", 0.6f, 100, false},
        {"wide model", 6.0f, 100, true},
        {"zero-height image", 6.0f, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The new height takes effect through the binding on the next line, which reads it from
        // the world.
        world.textureHeight = c.textureHeight;
        paperdoll->BindRenderTarget(YDBase::YDString(u"chargen"));
        Show(0);
        auto& shown = static_cast<FakeCreature&>(*paperdoll->GetShownCreature());
        // The creature was framed with its default width when shown, so the preset is applied
        // again after the change.
        shown.bounds[2] = {0.0f, c.width, 0.0f};
        paperdoll->ApplyCameraPreset(0);

        // The framed height is 1.98. Half of it over tan 20 degrees is 2.72, times 1.1 plus 0.2
        // gives a distance of about 3.19.
        const float h = 1.8f * 1.1f;
        const float halfFov = 20.0f * kPi / 180.0f;
        float distance = (h / 2.0f) / std::tan(halfFov) * 1.1f + 0.4f / 2.0f;
        // For a width of 6 the sum is 3 / tan 40 degrees + 2.4, about 5.98, which exceeds 3.19 and
        // wins. A width of 0.6 gives only about 0.60. With a height of zero there is no aspect
        // ratio, so the height rule stands even for the wide model.
        if (c.aspectWins)
            distance = (c.width / 2.0f) / std::tan(2.0f * halfFov) + 0.4f * c.width;
        const Framing expected = ExpectedFraming({0.0f, 0.0f, h / 2.0f}, distance, 0.0f, -10.0f);
        ExpectNear(paperdoll->GetFocus(), expected.focus);
        ExpectNear(world.scenePosition, expected.position);
        // The scene camera gets its field of view in radians, while the game camera in the stage
        // test gets degrees.
        EXPECT_NEAR(world.sceneFov, 40.0f * kPi / 180.0f, 1e-5f);
        EXPECT_EQ(world.sceneNear, 0.1f);
        EXPECT_EQ(world.sceneFar, 200.0f);
        EXPECT_EQ(world.sceneHeight, c.textureHeight);
        EXPECT_EQ(paperdoll->GetCameraMode(), 0);
        paperdoll->RemoveShownCreature();
    }
}

TEST_F(PaperdollCamera, OnTheStageTheFirstFramingJumpsAndLaterOnesMoveOverFourSeconds)
{
    // The mode has to be in place before the creature is shown, since the first framing follows at
    // once.
    world.mode = GUIPaperdoll::kCharGenMode;
    Show(1);
    // The generator frames a body of 1.9 with the wider field of view, beside the stage's creature.
    const float distance = (1.9f / 2.0f) / std::tan(22.5f * kPi / 180.0f) * 1.1f;
    // The distance is about 2.52, which puts the camera near (4.3, 8.48, 1.39).
    const Framing body = ExpectedFraming({5.0f, 6.0f, 0.95f}, distance, -0.7f, -10.0f);
    ExpectNear(world.gamePosition, body.position);
    EXPECT_EQ(world.gameFov, 45.0f);
    EXPECT_FALSE(paperdoll->IsCameraMoving());

    paperdoll->ApplyCameraPreset(1);
    const Framing head = ExpectedFraming({0.1f, 0.2f, 1.7f}, 0.65f, -0.19f, -10.0f);
    // The camera is moved to the stage's x and y, but the focus keeps the head node's own
    // coordinates. The result is about (4.81, 6.64, 1.76).
    const Math::Vector3f headAt{5.0f - 0.19f, head.position.y + 6.0f - 0.2f, head.position.z - 0.05f};
    ExpectNear(paperdoll->GetTargetPosition(), headAt);
    ExpectNear(paperdoll->GetFocus(), head.focus);
    EXPECT_TRUE(paperdoll->IsCameraMoving());
    // Applying the preset sets only the target; the game camera has not moved before the next
    // Update.
    ExpectNear(world.gamePosition, body.position);
    EXPECT_EQ(world.log.back(), "effects off");

    // Each frame blends from the previous frame's place by the share of the four seconds gone.
    paperdoll->Update(1.5f);
    // 1.5 of 4 seconds gives the share 0.375.
    const Math::Vector3f first = body.position + (headAt - body.position) * 0.375f;
    ExpectNear(world.gamePosition, first);
    paperdoll->Update(1.5f);
    // The share is now 3 / 4, but it applies to the gap that is left, so about 84 percent of the
    // whole way is covered instead of 75.
    ExpectNear(world.gamePosition, first + (headAt - first) * 0.75f);
    // The elapsed time reaches 4.5 seconds, past the end, so the camera lands exactly on the
    // target and the move is over.
    paperdoll->Update(1.5f);
    EXPECT_FALSE(paperdoll->IsCameraMoving());
    ExpectNear(world.gamePosition, headAt);
    const int32_t poses = world.gamePoses;
    paperdoll->Update(1.0f);
    EXPECT_EQ(world.gamePoses, poses) << "a settled camera is left alone";
}

TEST_F(PaperdollCamera, TiltClampsInTheHeadPresetAndTheBodyPresetOnlyTurns)
{
    Show(0);
    const Math::Quaternion before = paperdoll->GetCreatureOrientation();
    paperdoll->RotateCamera(30.0f, 20.0f);
    // In the body preset the tilt of 20 is ignored and the 30 turns the creature, not the camera.
    EXPECT_EQ(paperdoll->GetPitch(), -10.0f);
    EXPECT_NE(paperdoll->GetCreatureOrientation().z, before.z);

    paperdoll->ApplyCameraPreset(1);
    const Math::Vector3f focus = paperdoll->GetFocus();
    // Tilting must move the camera on a sphere around the focus, so its distance is remembered for
    // comparison.
    const float radius = (paperdoll->GetCameraPosition() - focus).Length();
    paperdoll->RotateCamera(0.0f, -100.0f);
    // -10 - 100 is held at the lower limit of -60; below, -60 + 200 is held at the upper limit of
    // 10.
    EXPECT_EQ(paperdoll->GetPitch(), -60.0f);
    EXPECT_NEAR((paperdoll->GetCameraPosition() - focus).Length(), radius, 1e-4f);
    paperdoll->RotateCamera(0.0f, 200.0f);
    EXPECT_EQ(paperdoll->GetPitch(), 10.0f);

    // What a movie sends that is no number changes nothing; an unknown preset neither.
    const Math::Vector3f at = paperdoll->GetCameraPosition();
    // Comparisons with NaN are false, so limits alone do not stop it, and one taken into the
    // angles would spoil every later pose.
    paperdoll->RotateCamera(std::numeric_limits<float>::quiet_NaN(), 5.0f);
    paperdoll->RotateCamera(0.0f, std::numeric_limits<float>::infinity());
    EXPECT_EQ(paperdoll->GetPitch(), 10.0f);
    ExpectNear(paperdoll->GetCameraPosition(), at);
    paperdoll->HandleMessage(SetCameraPresetMessage(7));
    EXPECT_EQ(paperdoll->GetCameraMode(), 1);
    EXPECT_EQ(paperdoll->GetPitch(), 10.0f);
    paperdoll->HandleMessage(SetCameraPresetMessage(0));
    EXPECT_EQ(paperdoll->GetCameraMode(), 0);
    // Returning to the body preset puts the pitch back from 10 to -10, so a tilt made in the head
    // preset does not carry over.
    EXPECT_EQ(paperdoll->GetPitch(), -10.0f);
}

TEST_F(PaperdollCamera, ABodyPresetWithNothingToFrameChangesOnlyThePresetAndPitch)
{
    paperdoll->SetSceneMode(0);
    // No creature has been shown in this test. The head preset still leaves a target behind, which
    // the body preset must then keep.
    paperdoll->ApplyCameraPreset(1);
    const Math::Vector3f target = paperdoll->GetTargetPosition();
    paperdoll->ApplyCameraPreset(0);
    EXPECT_EQ(paperdoll->GetCameraMode(), 0);
    EXPECT_EQ(paperdoll->GetPitch(), -10.0f);
    ExpectNear(paperdoll->GetTargetPosition(), target);
}
}
