// The individual impact of an area effect: the script queues an impact event for its caller on the
// real main AI master, spread over up to 149 ms past the delay it asks for, and when the event is
// due the same script runs again with the impact as its current event.
#include "CommandsTestSupport.h"
#include "tests/support/FrozenWorldClock.h"

#include "base/math/CrtRandom.h"
#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "script/ai/CAIEvent.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCArea.h"
#include "world/objects/CCObject.h"

namespace EffectImpactEventTestLocal
{
using namespace CommandsTest;

namespace
{
// The ids are int16_t because that is the width in which the assembler puts a command id into a
// call instruction.
constexpr int16_t GetCurrentEvent = 108, GetEventType = 111, GetEventInteger = 113, Location = 454,
                  SetIndividualImpact = 845;
// This type sits inside the script event and is what the script reads back through GetEventType.
// The id on the next line belongs to the AI master's queue entry that carries that script event.
constexpr int32_t ImpactEventType = 1066;
constexpr int32_t TimedImpactEvent = 29;

// Gives the scripts a real object id to run as and to name as a target. The two overrides are
// empty, so the object does nothing on its own while events are processed.
struct Placed final : CCObject
{
    Placed() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    int32_t Id() const { return static_cast<int32_t>(GetId()); }
};

// Does not own the object: the unique_ptr returned by the factory in SetUp does. It is valid only
// while the app lives, so TearDown sets it back to null.
TestCommands* g_commands = nullptr;

class ImpactEvent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CGameObjectArray::Create();
        Client::GameLayerFactories factories;
        factories.engineCommands = [](CVirtualMachine& machine, IScriptGameLayer& gameLayer) {
            auto commands = std::make_unique<TestCommands>(machine);
            commands->SetGameLayer(&gameLayer);
            // The raw pointer has to be taken before the move below empties the unique_ptr.
            g_commands = commands.get();
            return std::unique_ptr<CVirtualMachineCmdImplementer>(std::move(commands));
        };
        factories.aiMaster = [] {
            // Static, because the master is built on a reference to it and must not outlive it.
            static AI::GameLayerAIWorld world;
            return std::make_unique<AI::CServerAIMaster>(world, &QmTest::FrozenBudgetClock, nullptr);
        };
        // The factories and the clock are set before the app is created and initialized;
        // g_commands is filled only when the factory runs.
        Client::RegisterGameLayerFactories(factories);
        // The world time moves only when the test sets it.
        CClientExoApp::SetWorldTimerClock(&QmTest::FrozenWorldClock, nullptr);
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        ASSERT_TRUE(app->Initialize());
        // The downcast holds because the factory above builds exactly this type.
        master = static_cast<AI::CServerAIMaster*>(app->GetAIMaster());
        ASSERT_NE(master, nullptr);
        ASSERT_NE(g_commands, nullptr);
    }

    void TearDown() override
    {
        // TearDown also runs when an ASSERT ends SetUp early, hence the null checks here and on
        // the app. The queue is emptied before the node count is read, so that pending events
        // cannot hold anything back.
        if (master)
            master->ClearEvents();
        EXPECT_EQ(handler.GetNodePool().GetUsedCount(), 0u);
        if (app)
            app->Shutdown();
        CClientExoApp::DestroyInstance();
        // Clock, factories and object array are process-wide, and would reach into the next test
        // if they were not reset.
        CClientExoApp::SetWorldTimerClock(nullptr, nullptr);
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        CGameObjectArray::Destroy();
        g_commands = nullptr;
    }

    // Milliseconds from now to the queued event's date.
    int64_t DueIn(const CAIEvent& event) const
    {
        int32_t day = 0;
        int32_t ms = 0;
        app->GetWorldTimer()->GetWorldTime(day, ms);
        // A date is a day plus milliseconds within it, so an event after midnight has the smaller
        // millisecond part. With now 600 ms before the day's end and the event at 500 ms of the
        // next day, the sum gives 1100. The day difference is widened first so that the product
        // cannot overflow 32 bits.
        return (static_cast<int64_t>(event.GetDay()) - day) * app->GetWorldTimer()->GetMsPerGameDay() +
               (static_cast<int64_t>(event.GetMillisecond()) - ms);
    }

    CSCommandHandler handler;
    QmTest::ScriptFolder folder;
    CClientExoApp* app = nullptr;
    AI::CServerAIMaster* master = nullptr;
};

// The impact script: queues an impact on o1 = first, o2 = second with the value 77 at a location
// of the area, then leaves the type and int 0 of its current event for the capture.
ScriptAssembler ImpactScript(int32_t first, int32_t second, int32_t area, int32_t delayMs, bool passDelay)
{
    ScriptAssembler code;
    // Arguments are pushed last one first. The delay is the command's final parameter, so it goes
    // to the bottom of the stack, and leaving it out lowers the argument count from 5 to 4.
    if (passDelay)
        code.Int(delayMs);
    code.Float(0.0f).Vector(1.0f, 2.0f, 3.0f).Int(area).Command(ObjectOf, 1).Command(Location, 3);
    code.Int(77).Int(second).Command(ObjectOf, 1).Int(first).Command(ObjectOf, 1);
    code.Command(SetIndividualImpact, passDelay ? 5 : 4);
    code.Command(GetCurrentEvent, 0).Command(GetEventType, 1);
    code.Int(0).Command(GetCurrentEvent, 0).Command(GetEventInteger, 2);
    // What is left on the stack is captured in push order: the event type first, then integer 0.
    return code.Command(TestCommands::CaptureId, 0).Return();
}
}

TEST_F(ImpactEvent, TheImpactIsQueuedForTheCallerAndRunsTheSameScriptAgain)
{
    Placed caller;
    Placed first;
    Placed second;
    CCArea area(W("meadow"), InvalidObjectId);
    folder.Add("impact.ncs", ImpactScript(first.Id(), second.Id(), static_cast<int32_t>(area.GetId()), 1000, true).File());

    YDBase::CrtRandom::Seed(4242);
    uint32_t state = 4242;
    // Steps a local copy of the seeded state to predict the draw the command will make. The
    // remainder is 0 to 149, so the result lies between 1000 and 1149.
    const int64_t expectedDelay = YDBase::CrtRandom::Step(state) % 150 + 1000;
    ASSERT_EQ(app->GetVirtualMachine()->RunScriptEvent(W("impact"), caller.Id(), 1, -1), 1);

    ASSERT_EQ(master->GetQueue().GetCount(), 1);
    const CAIEvent& queued = *master->GetQueue().GetEvents().back();
    EXPECT_EQ(queued.GetEventId(), TimedImpactEvent);
    EXPECT_EQ(queued.GetCaller(), caller.GetId());
    EXPECT_EQ(queued.GetTarget(), caller.GetId());
    EXPECT_EQ(DueIn(queued), expectedDelay);
    const auto* impact = static_cast<const CScriptEvent*>(queued.GetPayload());
    ASSERT_NE(impact, nullptr);
    EXPECT_EQ(impact->GetEventType(), ImpactEventType);
    EXPECT_EQ(impact->GetCreator(), caller.GetId());
    EXPECT_EQ(impact->GetInt(0), 77);
    EXPECT_EQ(impact->GetObjectId(0), first.GetId());
    EXPECT_EQ(impact->GetObjectId(1), second.GetId());
    EXPECT_EQ(impact->GetObjectId(2), area.GetId());
    EXPECT_EQ(impact->GetFloat(0), 1.0f);
    EXPECT_EQ(impact->GetFloat(1), 2.0f);
    EXPECT_EQ(impact->GetFloat(2), 3.0f);
    EXPECT_EQ(impact->GetString(0), W("impact"));

    // Not yet due; once the clock has passed the date, the script runs again as the impact.
    master->ProcessDueEvents(true);
    EXPECT_EQ(master->GetQueue().GetCount(), 1);
    int32_t day = 0;
    int32_t ms = 0;
    app->GetWorldTimer()->GetWorldTime(day, ms);
    // 1149 is the longest delay possible here, 1000 + 149, so the event is due whatever the draw
    // was.
    app->GetWorldTimer()->SetDate(day, ms + 1149, false);
    // The first run captured values as well; without this the count below would include them.
    g_commands->captured.clear();
    master->ProcessDueEvents(true);
    ASSERT_EQ(g_commands->captured.size(), 2u);
    EXPECT_EQ(g_commands->captured[0].i, ImpactEventType);
    EXPECT_EQ(g_commands->captured[1].i, 77);
}

TEST_F(ImpactEvent, TheDelayIsOptionalAndNeverNegative)
{
    Placed caller;
    struct Case
    {
        int32_t delayMs;
        bool passed;
        int64_t atLeast;
    };
    // A negative delay counts as 0, so -5000 lands 0 to 149 ms ahead, while 250 lands 250 to 399
    // ms ahead. The 0 of the first case is never pushed.
    const Case cases[] = {{0, false, 0}, {-5000, true, 0}, {250, true, 250}};
    int counter = 0;
    for (const Case& c : cases)
    {
        const std::string name = "impact" + std::to_string(++counter);
        folder.Add(name + ".ncs", ImpactScript(-1, -1, -1, c.delayMs, c.passed).File());
        YDBase::CrtRandom::Seed(static_cast<uint32_t>(counter));
        uint32_t state = static_cast<uint32_t>(counter);
        const int64_t spread = YDBase::CrtRandom::Step(state) % 150;
        ASSERT_EQ(app->GetVirtualMachine()->RunScriptEvent(W(name), caller.Id(), 1, -1), 1) << c.delayMs;
        ASSERT_EQ(master->GetQueue().GetCount(), 1) << c.delayMs;
        EXPECT_EQ(DueIn(*master->GetQueue().GetEvents().back()), c.atLeast + spread) << c.delayMs;
        // Leaves the queue empty, so that the next case again finds exactly one event.
        master->ClearEvents();
    }
}
}
