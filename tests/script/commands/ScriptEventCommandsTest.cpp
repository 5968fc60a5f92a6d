// The script event and script call commands, run by assembled scripts on the game machine of a
// running game layer whose main AI master is the real one, over placed objects, an area and the
// module. Scripts write down what they see through a marking command: the value and the object
// they ran for.
#include "CommandsTestSupport.h"
#include "tests/support/FrozenWorldClock.h"

#include "base/objects/CGameObjectArray.h"
#include "base/time/WorldTimer.h"
#include "client/CClientExoApp.h"
#include "client/GameLayerServices.h"
#include "client/module/CCModule.h"
#include "script/ai/CAIEvent.h"
#include "script/ai/CServerAIMaster.h"
#include "script/ai/GameLayerAIWorld.h"
#include "script/commands/EngineCommandTable.h"
#include "script/data/CScriptEvent.h"
#include "world/areas/CCArea.h"
#include "world/objects/CCObject.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <utility>

namespace ScriptEventCommandsTestLocal
{
using namespace CommandsTest;

namespace
{
// The ids double as slots in the command table; the names follow the order of use in the scripts
// below only loosely, so look a command up by its number.
constexpr int16_t AssignFunction = 6, DelayFunction = 7, ExecuteScript = 8, SignalEvent = 105, Event = 106,
                  IsEventValid = 107, GetCurrentEvent = 108, GetEventCreator = 109, SetEventCreator = 110,
                  GetEventType = 111, SetEventType = 112, GetEventInteger = 113, SetEventInteger = 114,
                  GetEventFloat = 115, SetEventFloat = 116, GetEventObject = 117, SetEventObject = 118,
                  GetEventString = 119, SetEventString = 120, HandleEvent = 121, SetEventScript = 122,
                  EnableEvent = 123, RegisterListener = 124, UnregisterListener = 125, GetEventTarget = 126,
                  DelayEvent = 128, GetEventLocation = 131, SetEventLocation = 132, HandleEventString = 133,
                  SetEventResource = 734, GetEventResource = 735, Location = 454, GetPositionFromLocation = 459,
                  GetAreaFromLocation = 461;
// Slots the table lists without a handler, taken over by the test's own commands: marking, and
// naming an object by number (an object constant in a script can only be OBJECT_SELF).
constexpr int16_t Mark = 506, ObjectNumber = 507;
// Type codes of stack cells that hold more than a plain number. They go with Default, which pushes
// an unfilled cell, and with String, where ResourceType turns the text into a resource name.
constexpr int8_t EventType = 16, LocationType = 17, ResourceType = 96;

// The smallest object that scripts can run on, with hostility and AI updates doing nothing so that
// neither disturbs the marks. Tests create it in their bodies, after SetUp has made the object
// array and before TearDown destroys it.
struct Placed final : CCObject
{
    Placed() : CCObject(GameObjectType::Placeable, InvalidObjectId) {}
    void UpdateHostility() override {}
    void AITick() override {}
    // Scripts and marks hold ids as signed numbers, so the cast is made once here.
    int32_t Id() const { return static_cast<int32_t>(GetId()); }
};

// What a marking script saw: its value and the object it ran for.
using Marks = std::vector<std::pair<int32_t, int32_t>>;

// The normal test commands plus two helpers. The order of the marks is the evidence most tests
// rest on: it shows which script ran when, and for which object.
class EventTestCommands : public TestCommands
{
public:
    using TestCommands::TestCommands;
    void InitCommands() override
    {
        // The base registers its commands first; the two below are then added to the finished set.
        TestCommands::InitCommands();
        RegisterCommand(Mark, static_cast<Handler>(&EventTestCommands::MarkValue), "mark");
        RegisterCommand(ObjectNumber, static_cast<Handler>(&EventTestCommands::NumberToObject), "object");
    }
    Marks marks;

private:
    // Takes one int off the stack and leaves nothing, so a mark can stand between the arguments of
    // other commands. The caller is read at the moment of the call, so inside a nested run it is
    // the object of that run.
    int32_t MarkValue(int32_t, int32_t)
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        marks.emplace_back(value, GetCallerId());
        return 0;
    }
    // Swaps a number for an object with the same id, without asking whether such an object exists.
    // Tests rely on this to name missing objects such as 99999, or nobody with -1.
    int32_t NumberToObject(int32_t, int32_t)
    {
        int32_t value = 0;
        if (!Pop(value))
            return ErrorPop;
        return Push(ObjectArg{value});
    }
};

class ScriptEventCommands : public ::testing::Test
{
protected:
    // The order matters: the object array, the factories and the clock are in place before the
    // instance is created and initialized, since the running layer is built from them.
    void SetUp() override
    {
        folder = std::make_unique<QmTest::ScriptFolder>();
        CGameObjectArray::Create();
        Client::GameLayerFactories factories;
        // Hands the commands over to the game layer as their owner. The fixture later asks the
        // machine for a plain pointer to them.
        factories.engineCommands = [](CVirtualMachine& machine, IScriptGameLayer& gameLayer) {
            auto commands = std::make_unique<EventTestCommands>(machine);
            commands->SetGameLayer(&gameLayer);
            return std::unique_ptr<CVirtualMachineCmdImplementer>(std::move(commands));
        };
        factories.aiMaster = [] {
            // Static, so that one world serves the masters of successive tests and is still there
            // when each of them is destroyed.
            static AI::GameLayerAIWorld world;
            return std::make_unique<AI::CServerAIMaster>(world, &QmTest::FrozenBudgetClock, nullptr);
        };
        Client::RegisterGameLayerFactories(factories);
        // The world time stands still: only what is due at once ever runs.
        CClientExoApp::SetWorldTimerClock(&QmTest::FrozenWorldClock, nullptr);
        CClientExoApp::CreateInstance();
        app = CClientExoApp::GetInstance();
        ASSERT_TRUE(app->Initialize());
        machine = CClientExoApp::GetVirtualMachine();
        ASSERT_NE(machine, nullptr);
        // This cast and the one for the master are unchecked. They hold because the factories
        // above make exactly these types; changing a factory means changing the cast with it.
        commands = static_cast<EventTestCommands*>(machine->GetCommandImplementer());
        master = static_cast<AI::CServerAIMaster*>(app->GetAIMaster());
        ASSERT_NE(master, nullptr);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when an ASSERT ended SetUp early, so the pointers may
        // still be null. Clearing the queue has to come before the pool check below, or work still
        // waiting there could count as nodes in use.
        if (master)
            master->ClearEvents();
        EXPECT_EQ(handler.GetNodePool().GetUsedCount(), 0u) << "command nodes not returned";
        if (app)
            app->Shutdown();
        // From here the setup is undone: first the instance, then the clock and the factories it
        // was built with, and the object array after them. The empty factories keep later tests
        // from inheriting this fixture's commands and master.
        CClientExoApp::DestroyInstance();
        CClientExoApp::SetWorldTimerClock(nullptr, nullptr);
        Client::RegisterGameLayerFactories(Client::GameLayerFactories{});
        CGameObjectArray::Destroy();
        folder.reset();
    }

    // Ends the script with a return and writes it to the folder under the name that Run later asks
    // for. The assembler is a copy, so a test can go on using its own.
    void Add(const std::string& name, ScriptAssembler code) { folder->Add(name + ".ncs", code.Return().File()); }
    // A script that marks the value.
    void AddMarker(const std::string& name, int32_t value) { Add(name, ScriptAssembler().Int(value).Command(Mark, 1)); }
    // Gives 1 when the script ran through, which is what the tests compare with. A caller of -1
    // means that the script runs for no object.
    int32_t Run(const std::string& name, int32_t caller) { return machine->RunScriptEvent(W(name), caller, 1, -1); }
    // Runs the code followed by the capture command; the values it left, in push order.
    std::vector<Captured> Capture(ScriptAssembler code, int32_t caller)
    {
        // Values of an earlier run would otherwise stand in front of the new ones and shift the
        // indexes.
        commands->captured.clear();
        // The counter gives each run its own script name, so a run cannot find the script of an
        // earlier one.
        Add("capture" + std::to_string(++counter), code.Command(TestCommands::CaptureId, 0));
        EXPECT_EQ(Run("capture" + std::to_string(counter), caller), 1);
        return commands->captured;
    }

    CSCommandHandler handler;
    std::unique_ptr<QmTest::ScriptFolder> folder;
    // This pointer and the three after it are borrowed from the running layer and must not be used
    // after TearDown has shut it down.
    CClientExoApp* app = nullptr;
    CVirtualMachine* machine = nullptr;
    EventTestCommands* commands = nullptr;
    AI::CServerAIMaster* master = nullptr;
    int counter = 0;
};

// Leaves the stack as it was, which allows it between any two statements of a script under test.
ScriptAssembler& MarkInt(ScriptAssembler& code, int32_t value)
{
    return code.Int(value).Command(Mark, 1);
}

// An event of the type, marked with the int at index 0.
ScriptAssembler& NewEvent(ScriptAssembler& code, int32_t type)
{
    return code.Int(type).Command(Event, 1);
}

TEST(ScriptEventCommandCensus, EveryEventAndCallCommandHasItsHandler)
{
    const std::set<int16_t> ids = {6,   7,   8,   105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117,
                                   118, 119, 120, 121, 122, 123, 124, 125, 126, 128, 131, 132, 133, 734, 735};
    // Comparing this set with the expected ids at the end catches an id that the table lacks
    // altogether; the checks inside the loop would pass over it in silence.
    std::set<int16_t> seen;
    for (const EngineCommandEntry& entry : GetEngineCommandTable())
    {
        if (!ids.count(entry.id))
            continue;
        seen.insert(entry.id);
        EXPECT_EQ(entry.group, EngineCommandGroup::Handler) << entry.id;
        EXPECT_NE(entry.handler, nullptr) << entry.id;
    }
    EXPECT_EQ(seen, ids);
}

TEST_F(ScriptEventCommands, DelayedWorkAtNoDelayRunsAfterTheCallerAndTheEventsAlreadyDue)
{
    Placed caller;
    Placed other;
    AddMarker("other_events", 10);
    other.SetEventScript(W("other_events"));
    auto* due = new CScriptEvent();
    due->SetEventType(5);
    // Queued before the script runs and already due, so it stands ahead of the work that the
    // script delays.
    ASSERT_EQ(master->AddEventDelayed(0, 0, other.GetId(), other.GetId(), 10, due), 1);

    // mark 1; DelayFunction(0, mark 3); mark 2
    ScriptAssembler code;
    // The stored state points at "later", and the jump skips that body while the caller runs. The
    // body ends in its own return, because it is run on its own afterwards. DelayFunction counts
    // the stored state as its second argument, although nothing is pushed for it.
    MarkInt(code, 1).StoreStateAll("later").Jump("call").Label("later");
    MarkInt(code, 3).Return().Label("call").Float(0.0f).Command(DelayFunction, 2);
    MarkInt(code, 2);
    Add("delayer", code);
    ASSERT_EQ(Run("delayer", caller.Id()), 1);
    // Even with a delay of 0 the body has not run yet: the delayed 3 is missing here.
    EXPECT_EQ(commands->marks, (Marks{{1, caller.Id()}, {2, caller.Id()}}));

    // The queue is worked off in order: first the event that was due before, then the delayed
    // body, which still runs as the original caller.
    master->ProcessDueEvents(true);
    EXPECT_EQ(commands->marks, (Marks{{1, caller.Id()}, {2, caller.Id()}, {10, other.Id()}, {3, caller.Id()}}));
}

TEST_F(ScriptEventCommands, DelaysThatAreNoTimeOrBeyondTheClockAreBroughtIntoRange)
{
    Placed caller;
    int32_t nowDay = 0;
    int32_t nowMs = 0;
    app->GetWorldTimer()->GetWorldTime(nowDay, nowMs);
    struct Case
    {
        float seconds;
        bool runsNow;
    };
    // Negative, not-a-number and minus infinity count as no delay. The others lie in the future,
    // and as the clock stands still they never come due; the last two are too large for an integer
    // time, where a plain C++ conversion would be undefined.
    const Case cases[] = {{-5.0f, true},
                          {std::numeric_limits<float>::quiet_NaN(), true},
                          {-std::numeric_limits<float>::infinity(), true},
                          {7200.0f * 3 + 0.5f, false},
                          {1e30f, false},
                          {std::numeric_limits<float>::infinity(), false}};
    for (const Case& c : cases)
    {
        commands->marks.clear();
        ScriptAssembler code;
        code.StoreStateAll("later").Jump("call").Label("later");
        MarkInt(code, 7).Return().Label("call").Float(c.seconds).Command(DelayFunction, 2);
        Add("delay" + std::to_string(++counter), code);
        ASSERT_EQ(Run("delay" + std::to_string(counter), caller.Id()), 1);
        ASSERT_EQ(master->GetQueue().GetCount(), 1) << c.seconds;
        // Read before the queue is processed, since the event may be gone afterwards.
        const CAIEvent* queued = master->GetQueue().GetEvents().back();
        // Never a date in the past, whatever the delay.
        EXPECT_GE(static_cast<int32_t>(queued->GetDay()), nowDay) << c.seconds;
        // The time of day stays below one game day; anything beyond it belongs in the day number.
        EXPECT_LT(queued->GetMillisecond(), static_cast<uint32_t>(app->GetWorldTimer()->GetMsPerGameDay()));
        master->ProcessDueEvents(true);
        EXPECT_EQ(commands->marks.size(), c.runsNow ? 1u : 0u) << c.seconds;
        // Removes the events that did not come due, so that the count of exactly 1 holds for the
        // next case too.
        master->ClearEvents();
    }
}

TEST_F(ScriptEventCommands, AssignedWorkRunsOnTheTargetAndIsDroppedForNoTarget)
{
    Placed caller;
    Placed target;
    CCArea area(W("meadow"), InvalidObjectId);
    // An object, an area and an id that belongs to nothing.
    for (const int32_t on : {target.Id(), static_cast<int32_t>(area.GetId()), 99999})
    {
        commands->marks.clear();
        ScriptAssembler code;
        code.StoreStateAll("later").Jump("call").Label("later");
        // Same layout as for a delay: the body is skipped, then the target is pushed as the first
        // argument and the stored state serves as the second.
        MarkInt(code, 4).Return().Label("call").Int(on).Command(ObjectNumber, 1).Command(AssignFunction, 2);
        MarkInt(code, 5);
        Add("assign" + std::to_string(++counter), code);
        ASSERT_EQ(Run("assign" + std::to_string(counter), caller.Id()), 1);
        master->ProcessDueEvents(true);
        // The work for the missing target vanishes without an error: the caller's script still
        // goes on and marks 5.
        if (on == 99999)
            EXPECT_EQ(commands->marks, (Marks{{5, caller.Id()}}));
        else
            EXPECT_EQ(commands->marks, (Marks{{5, caller.Id()}, {4, on}}));
    }
    // Holds after the missing target as well, so its work is not left waiting in the queue.
    EXPECT_EQ(master->GetQueue().GetCount(), 0);
}

TEST_F(ScriptEventCommands, AnImmediateSignalRunsTheTargetsScriptBeforeTheNextStatement)
{
    Placed caller;
    Placed target;
    // The target's script marks the type of the event it handles.
    Add("target_events", ScriptAssembler().Default(EventType).Command(GetCurrentEvent, 0).Command(GetEventType, 1)
                             .Command(Mark, 1));
    target.SetEventScript(W("target_events"));

    for (const int32_t immediate : {1, 0})
    {
        commands->marks.clear();
        ScriptAssembler code;
        // The immediate flag is pushed ahead of the event and the target and so becomes the third
        // argument.
        MarkInt(code, 1).Int(immediate);
        NewEvent(code, 42).Int(target.Id()).Command(ObjectNumber, 1).Command(SignalEvent, 3);
        MarkInt(code, 2);
        Add("signal" + std::to_string(immediate), code);
        ASSERT_EQ(Run("signal" + std::to_string(immediate), caller.Id()), 1);
        // Called for the immediate case too: had that event also been queued, 42 would be marked a
        // second time.
        master->ProcessDueEvents(true);
        if (immediate)
            EXPECT_EQ(commands->marks, (Marks{{1, caller.Id()}, {42, target.Id()}, {2, caller.Id()}}));
        else
            EXPECT_EQ(commands->marks, (Marks{{1, caller.Id()}, {2, caller.Id()}, {42, target.Id()}}));
    }

    // Without a target that resolves the event goes nowhere.
    commands->marks.clear();
    ScriptAssembler lost;
    // Only two arguments here, so the immediate flag is left to its default. The empty queue below
    // shows that the event is dropped when it is signalled and not when it would come due.
    NewEvent(lost, 42).Int(12345).Command(ObjectNumber, 1).Command(SignalEvent, 2);
    Add("lost", lost);
    ASSERT_EQ(Run("lost", caller.Id()), 1);
    EXPECT_EQ(master->GetQueue().GetCount(), 0);
    EXPECT_TRUE(commands->marks.empty());
}

TEST_F(ScriptEventCommands, ADelayedEventWithAScriptNameIsHandledByThatScript)
{
    Placed caller;
    Placed target;
    AddMarker("own_script", 1);
    AddMarker("named_script", 2);
    target.SetEventScript(W("own_script"));
    for (const std::string& name : {std::string("named_script"), std::string()})
    {
        commands->marks.clear();
        ScriptAssembler code;
        // Pushed first and therefore the fourth argument, after the delay, the target and the
        // event.
        code.String(name);
        NewEvent(code, 3).Int(target.Id()).Command(ObjectNumber, 1).Float(0.0f).Command(DelayEvent, 4);
        Add("delay_event" + std::to_string(++counter), code);
        ASSERT_EQ(Run("delay_event" + std::to_string(counter), caller.Id()), 1);
        // A delay of 0 still means later: nothing runs inside the script that asked for it.
        EXPECT_TRUE(commands->marks.empty());
        master->ProcessDueEvents(true);
        // Mark 2 comes from the named script, mark 1 from the target's own script when the name is
        // empty. Either way the script runs for the target and not for the caller.
        EXPECT_EQ(commands->marks, (Marks{{name.empty() ? 1 : 2, target.Id()}})) << name;
    }
}

TEST_F(ScriptEventCommands, ExecuteScriptRunsNestedForTheTargetOrForNobody)
{
    Placed caller;
    Placed target;
    AddMarker("inner", 0);
    ScriptAssembler code;
    MarkInt(code, 1).Int(target.Id()).Command(ObjectNumber, 1).String("inner").Command(ExecuteScript, 2);
    // Unlike assigned work, a script executed for nobody is not dropped: it runs with -1 as its
    // caller.
    code.Int(-1).Command(ObjectNumber, 1).String("inner").Command(ExecuteScript, 2);
    MarkInt(code, 2);
    Add("outer", code);
    // The queue is never processed in this test, so both inner runs happen within the outer one.
    ASSERT_EQ(Run("outer", caller.Id()), 1);
    // The nested run is the target's, or nobody's without one; the outer script goes on as its caller's.
    EXPECT_EQ(commands->marks, (Marks{{1, caller.Id()}, {0, target.Id()}, {0, -1}, {2, caller.Id()}}));
}

TEST_F(ScriptEventCommands, HandleEventRunsTheNamedOrTheCallersOwnScriptWithTheEventAsCurrent)
{
    // The module deletes whatever is still registered when it goes: it goes last.
    CCModule module(W("campaign"));
    Placed placed;
    CCArea area(W("meadow"), InvalidObjectId);
    // The handler marks the type of the current event, then that the handler was this one.
    Add("handler", ScriptAssembler().Default(EventType).Command(GetCurrentEvent, 0).Command(GetEventType, 1)
                       .Command(Mark, 1).Int(100).Command(Mark, 1));
    Add("own", ScriptAssembler().Default(EventType).Command(GetCurrentEvent, 0).Command(GetEventType, 1)
                   .Command(Mark, 1).Int(200).Command(Mark, 1));
    placed.SetEventScript(W("own"));
    area.SetEventScript(W("own"));
    module.SetEventScript(W("own"));

    // An object, an area and a module each keep an event script of their own, so each kind is
    // taken through the same cases.
    for (const int32_t caller : {placed.Id(), static_cast<int32_t>(area.GetId()), static_cast<int32_t>(module.GetId())})
    {
        struct Case
        {
            int16_t command;
            int8_t nameType;
            const char* name;
            int32_t expected;
        };
        // The resource form names the file with its extension, the string form without it. Of the
        // expected marks, 100 comes from the named script and 200 from the owner's own.
        for (const Case& c : {Case{HandleEvent, ResourceType, "handler.ncs", 100}, Case{HandleEvent, ResourceType, "", 200},
                              Case{HandleEventString, 5, "handler", 100}})
        {
            commands->marks.clear();
            ScriptAssembler code;
            code.String(c.name, c.nameType);
            NewEvent(code, 61).Command(c.command, 2);
            Add("handle" + std::to_string(++counter), code);
            ASSERT_EQ(Run("handle" + std::to_string(counter), caller), 1);
            // The first mark shows that the event passed in became the current one, since the
            // handler learns the type 61 only through GetCurrentEvent. The second tells which
            // script ran. Both carry the caller, so handling does not change the object.
            EXPECT_EQ(commands->marks, (Marks{{61, caller}, {c.expected, caller}})) << caller << " " << c.name;
        }
    }
    // Switched off for the area, its event type runs nothing there.
    area.SetEventEnabled(61, false);
    commands->marks.clear();
    // The handler is named outright here and still does not run, so the switch covers more than
    // the owner's own script. The calling script itself ends normally.
    ScriptAssembler off;
    off.String("handler", 5);
    NewEvent(off, 61).Command(HandleEventString, 2);
    Add("handle_off", off);
    ASSERT_EQ(Run("handle_off", static_cast<int32_t>(area.GetId())), 1);
    EXPECT_TRUE(commands->marks.empty());
}

TEST_F(ScriptEventCommands, EventScriptsEnablingAndListenersOnEachKindOfOwner)
{
    CCModule module(W("campaign"));
    Placed placed;
    Placed listener;
    CCArea area(W("meadow"), InvalidObjectId);
    const int32_t owners[] = {placed.Id(), static_cast<int32_t>(area.GetId()), static_cast<int32_t>(module.GetId())};
    for (const int32_t owner : owners)
    {
        ScriptAssembler code;
        code.String("swapped.ncs", ResourceType).Int(owner).Command(ObjectNumber, 1).Command(SetEventScript, 2);
        // The arguments are the owner, on or off, and the event type. Type 30 is switched off and
        // left so; type 31 is switched off and on again, to show that switching off can be undone.
        code.Int(30).Int(0).Int(owner).Command(ObjectNumber, 1).Command(EnableEvent, 3);
        code.Int(31).Int(0).Int(owner).Command(ObjectNumber, 1).Command(EnableEvent, 3);
        code.Int(31).Int(1).Int(owner).Command(ObjectNumber, 1).Command(EnableEvent, 3);
        // 21 and 105 on are refused; 20 and 104 register, and 20 is taken back.
        for (const int32_t type : {21, 105, 500, 20, 104})
            code.Int(type).Int(listener.Id()).Command(ObjectNumber, 1).Int(owner).Command(ObjectNumber, 1).Command(RegisterListener, 3);
        // Takes back type 20 only, so of the five types tried 104 should be the one left.
        code.Int(20).Int(listener.Id()).Command(ObjectNumber, 1).Int(owner).Command(ObjectNumber, 1).Command(UnregisterListener, 3);
        Add("owner" + std::to_string(++counter), code);
        // The placed object is the caller for each owner, so the commands must go by the owner
        // they are given and not by the caller.
        ASSERT_EQ(Run("owner" + std::to_string(counter), placed.Id()), 1);
    }

    // The script was set as "swapped.ncs"; the owners keep the name without its extension.
    EXPECT_EQ(N(placed.GetEventScript()), "swapped");
    EXPECT_TRUE(placed.IsEventScriptChanged());
    EXPECT_EQ(N(area.GetEventScript()), "swapped");
    EXPECT_EQ(N(module.GetEventScript()), "swapped");

    EXPECT_FALSE(placed.IsEventEnabled(30));
    EXPECT_TRUE(placed.IsEventEnabled(31));
    // The area is asked the opposite question from the object and the module, hence the reversed
    // expectations.
    EXPECT_TRUE(area.IsEventSwitchedOff(30));
    EXPECT_FALSE(area.IsEventSwitchedOff(31));
    EXPECT_FALSE(module.RaisesEvent(30));
    EXPECT_TRUE(module.RaisesEvent(31));

    // Tries the five types with a counting function and returns those that have a listener. The
    // owners store their listeners differently, so each check below brings its own way to count.
    const auto listeners = [&](auto count) {
        std::vector<int32_t> found;
        for (const int32_t type : {20, 21, 104, 105, 500})
            if (count(type) > 0)
                found.push_back(type);
        return found;
    };
    const std::vector<int32_t> only104 = {104};
    EXPECT_EQ(listeners([&](int32_t t) {
                  const ScriptEventList* l = placed.FindEventListeners(t);
                  // A type without listeners may have no list at all, and that counts as 0.
                  return l ? l->GetObjects().Size() : 0;
              }),
              only104);
    EXPECT_EQ(listeners([&](int32_t t) {
                  const ScriptEventList* l = area.FindEventListeners(t);
                  return l ? l->GetObjects().Size() : 0;
              }),
              only104);
    EXPECT_EQ(listeners([&](int32_t t) {
                  // The module keeps its lists in one sequence, which has to be searched by type.
                  for (const CCModule::ListenerList& l : module.GetListenerLists())
                      if (l.eventType == t)
                          return static_cast<int32_t>(l.objects.size());
                  return 0;
              }),
              only104);
}

// One setter of an event chain: pushes its arguments after the event (last one first).
struct Setter
{
    // A std::function and not a plain function pointer, because the object setter captures the
    // caller's id.
    std::function<void(ScriptAssembler&)> pushArguments;
    int16_t command;
    // Counts the event as well: an index and a value make 3, a single value makes 2.
    uint8_t argumentCount;
};

// Emits the event that the first `count` setters make of Event(9), or the empty event.
void EmitEvent(ScriptAssembler& code, const std::vector<Setter>& setters, size_t count, bool empty)
{
    if (count == 0)
    {
        if (empty)
            code.Default(EventType);
        else
            NewEvent(code, 9);
        return;
    }
    // The outermost setter pushes its arguments first, then the recursion builds the event on top
    // of them. With two setters that gives 2.5 and 1, then 77 and 2, then the event, then
    // SetEventInteger and SetEventFloat, so each setter finds the event as its first argument and
    // leaves it for the next.
    const Setter& s = setters[count - 1];
    s.pushArguments(code);
    EmitEvent(code, setters, count - 1, empty);
    code.Command(s.command, s.argumentCount);
}

TEST_F(ScriptEventCommands, EventValuesAreWrittenAndReadBackAndTheEmptyEventGivesDefaults)
{
    Placed caller;
    // Only a number to recognize: it should come back as the area of the event's location at the
    // end.
    caller.SetAreaId(4242);
    const int32_t self = caller.Id();
    const std::vector<Setter> setters = {
        {[](ScriptAssembler& c) { c.Int(77).Int(2); }, SetEventInteger, 3},
        {[](ScriptAssembler& c) { c.Float(2.5f).Int(1); }, SetEventFloat, 3},
        {[&](ScriptAssembler& c) { c.Int(self).Command(ObjectNumber, 1).Int(0); }, SetEventObject, 3},
        {[](ScriptAssembler& c) { c.String("word").Int(0); }, SetEventString, 3},
        {[](ScriptAssembler& c) { c.Float(0).Vector(1, 2, 3).Int(-1).Command(ObjectNumber, 1).Command(Location, 3).Int(4); },
         SetEventLocation, 3},
        {[](ScriptAssembler& c) { c.String("abc.utc", ResourceType).Int(0); }, SetEventResource, 3},
        {[](ScriptAssembler& c) { c.String("abc", ResourceType).Int(1); }, SetEventResource, 3},
        {[](ScriptAssembler& c) { c.Int(12); }, SetEventType, 2},
        {[](ScriptAssembler& c) { c.Int(55).Command(ObjectNumber, 1); }, SetEventCreator, 2},
    };

    // The same setters and getters run on a real event and on an unfilled one, so any difference
    // in the results comes from the event alone.
    for (const bool empty : {false, true})
    {
        SCOPED_TRACE(empty ? "empty event" : "event");
        // Getters without an index are read with NoIndex.
        constexpr int32_t NoIndex = std::numeric_limits<int32_t>::min();
        // Each read builds the whole event anew, so no getter depends on what another one left
        // behind. The index goes below the event and so becomes the second argument.
        const auto read = [&](ScriptAssembler& code, int16_t getter, int32_t index, size_t upTo = 9) {
            if (index != NoIndex)
                code.Int(index);
            EmitEvent(code, setters, upTo, empty);
            code.Command(getter, index != NoIndex ? 2 : 1);
        };
        ScriptAssembler code;
        read(code, GetEventInteger, 2);
        // Nothing was written at 99; on a real event this reads 0, on the empty one -1.
        read(code, GetEventInteger, 99);
        read(code, GetEventFloat, 1);
        read(code, GetEventObject, 0);
        read(code, GetEventObject, -3);
        read(code, GetEventString, 0);
        read(code, GetEventResource, 0);
        read(code, GetEventResource, 1);
        read(code, GetEventType, NoIndex);
        read(code, GetEventCreator, NoIndex);
        read(code, GetEventTarget, NoIndex);
        read(code, IsEventValid, NoIndex);
        // The location of vector 4 lies in the creator's area: the caller before creator 55 came.
        read(code, GetEventLocation, 4, 8);
        code.Command(GetPositionFromLocation, 1);
        read(code, GetEventLocation, 4, 8);
        code.Command(GetAreaFromLocation, 1);
        const auto v = Capture(code, self);
        // Twelve single values, three floats for the position and one area.
        ASSERT_EQ(v.size(), 16u);
        if (!empty)
        {
            EXPECT_EQ(v[0].i, 77);
            EXPECT_EQ(v[1].i, 0);
            EXPECT_EQ(v[2].f, 2.5f);
            EXPECT_EQ(v[3].i, self);
            EXPECT_EQ(v[4].i, -1);
            EXPECT_EQ(v[5].s, u"word");
            EXPECT_EQ(v[6].s, u"abc.utc");
            // Not a file name: no extension.
            EXPECT_EQ(v[7].s, u"");
            // SetEventType replaced the 9 that the event was made with.
            EXPECT_EQ(v[8].i, 12);
            EXPECT_EQ(v[9].i, 55);
            // No setter gives the event a target, so it reads as no object even on a valid event.
            EXPECT_EQ(v[10].i, -1);
            EXPECT_EQ(v[11].i, 1);
            EXPECT_EQ(std::vector<float>({v[12].f, v[13].f, v[14].f}), std::vector<float>({1, 2, 3}));
            EXPECT_EQ(v[15].i, 4242);
        }
        else
        {
            const std::vector<int32_t> ints = {v[0].i, v[1].i, v[3].i, v[4].i, v[8].i, v[9].i, v[10].i, v[11].i, v[15].i};
            // The setters do not turn the empty event into a real one: after nine of them it is
            // still invalid and reads its defaults. Numbers and objects give -1, the type and the
            // validity 0.
            EXPECT_EQ(ints, (std::vector<int32_t>{-1, -1, -1, -1, 0, -1, -1, 0, -1}));
            EXPECT_EQ(v[2].f, 0.0f);
            EXPECT_EQ(v[5].s, u"");
            EXPECT_EQ(v[6].s, u"");
            EXPECT_EQ(std::vector<float>({v[12].f, v[13].f, v[14].f}), std::vector<float>({0, 0, 0}));
        }
    }

    // Without a caller there is no current event: the empty one.
    ScriptAssembler none;
    none.Command(GetCurrentEvent, 0).Command(IsEventValid, 1);
    // With -1 as the caller the script runs and the command still pushes an event, so IsEventValid
    // has something to judge.
    const auto v = Capture(none, -1);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].i, 0);
}
}
}
