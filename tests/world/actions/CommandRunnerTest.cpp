// The object's commands as the AI step runs them: start, sub-actions within the update's time,
// finish with the completion event, clears against static and uninterruptible commands, the start
// handlers' sub-actions, and the saved action state.
#include "resources/gff4/GFF4Document.h"
#include "resources/gff4/GFF4Struct.h"
#include "script/data/CDataArrays.h"
#include "script/data/CScriptEvent.h"
#include "tests/world/objects/PlacedObjectFixture.h"
#include "world/actions/CSCommandHandler.h"
#include "world/actions/CSSubActionHandler.h"
#include "world/actions/CommandNode.h"
#include "world/actions/CommandQueue.h"
#include "world/actions/SubActionNode.h"
#include "world/objects/creature/CreatureComponents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace
{
// Plain copies of the event's values, since the event itself is deleted as soon as it has been
// recorded.
struct SignalledEvent
{
    int32_t type;
    int32_t command;
    int32_t result;
    ObjectId target;
};

// A placed object that records the events signalled to it and can act inside the signal.
struct RecordingObject final : CCObject
{
    explicit RecordingObject(ObjectId id) : CCObject(GameObjectType::Placeable, id) {}
    void UpdateHostility() override {}
    void AITick() override {}
    int32_t GetCurrentHealth() override { return 1; }
    // Takes ownership of the event. The values are copied first, then the event is freed, and the
    // hook runs last, so it may clear commands or add sub-actions while the caller is still inside
    // its handler.
    void SignalEvent(CScriptEvent* event) override
    {
        events.push_back({event->GetEventType(), event->GetInt(0), event->GetInt(1), event->GetObjectId(1)});
        delete event;
        if (onSignal)
            onSignal();
    }
    // Knows a single id, that of the partner. The partner is the object itself by default, so a
    // parameter holding the object's own id resolves and signals come back to it.
    CCObject* LookupObject(ObjectId id) override { return id == partner->GetId() ? partner : nullptr; }

    std::vector<SignalledEvent> events;
    std::function<void()> onSignal;
    CCObject* partner = this;
};

// Puts the values into the integer slots from 0 up: Ints({7, 8}) gives I0 = 7 and I1 = 8. An empty
// list still gives an array object, not null, ready for other kinds of slots.
std::unique_ptr<CDataArrays> Ints(std::initializer_list<int32_t> values)
{
    auto data = std::make_unique<CDataArrays>();
    uint32_t i = 0;
    for (int32_t value : values)
        data->SetInt(i++, value);
    return data;
}

// The ids in list order, so a comparison checks the order of the steps as well as their presence.
std::vector<int32_t> SubActionIds(const CommandActionState& state)
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < state.SubActionCount(); ++i)
        ids.push_back(state.SubActionAt(i)->id);
    return ids;
}

// Member order matters: the handlers are declared before the object and so outlive it, which lets
// the object's remaining nodes go back to pools that still exist. The state reference comes after
// the object it points into.
struct CommandRunner : testing::Test
{
    CommandRunner()
    {
        commands.Initialize();
        subActions.Initialize();
    }

    // The object's queue and action state into the save's fields, as the object's save writes them.
    void SaveCommands(PlacedObjectTest::SaveDocument& save)
    {
        GFF4Struct saved = save.Root().GetStruct(CCObject::ActionStateField);
        state.SaveToGff(saved);
        GFF4List queue = save.Root().GetList(CCObject::CommandListField);
        object.GetCommandQueue().SaveToGff(queue);
    }

    // One update with the time since the last one.
    void Update(uint32_t ms)
    {
        // UpdateCommands takes no time argument; it reads the elapsed milliseconds from the
        // object, so they have to be set first.
        object.GetTimeDelta()->elapsed = ms;
        object.UpdateCommands();
    }

    CSCommandHandler commands;
    CSSubActionHandler subActions;
    RecordingObject object{ObjectId(0x100)};
    CommandActionState& state = *object.GetActionState();
};

TEST_F(CommandRunner, AWaitRunsForItsTimeAndFinishesWithTheCompletionEvent)
{
    ASSERT_EQ(object.AddCommand(13, Ints({300}), 0, 0, 0, 0, 1), 1);
    // Read while the node is still queued; the same id on the previous command at the end shows
    // that one node went through queue, current and previous.
    const uint16_t id = object.GetQueuedCommand(0)->GetId();
    Update(100);
    ASSERT_NE(object.GetCurrentCommand(), nullptr);
    EXPECT_EQ(object.GetCurrentCommandType(), 13);
    EXPECT_EQ(object.GetCommandQueue().Count(), 0) << "the queue holds only commands not yet started";
    EXPECT_EQ(object.GetFirstSubActionId(), 36);
    // The first run takes I0 as its duration; the following updates spend their time on it.
    for (int i = 0; i < 3; ++i)
        Update(100);
    // Three updates of 100 use up the 300 and empty the list, but no event is out yet: the finish
    // belongs to the next update, which finds no steps left.
    EXPECT_EQ(state.SubActionCount(), 0);
    EXPECT_TRUE(object.events.empty());
    Update(100);
    EXPECT_EQ(object.GetCurrentCommand(), nullptr);
    ASSERT_NE(object.GetPreviousCommand(), nullptr);
    EXPECT_EQ(object.GetPreviousCommand()->GetId(), id);
    ASSERT_EQ(object.events.size(), 1u) << "the finish after the sub-actions ran out sends event 36 at once";
    EXPECT_EQ(object.events[0].type, 36);
    EXPECT_EQ(object.events[0].command, 13);
    EXPECT_EQ(object.events[0].result, 1);
    EXPECT_EQ(object.events[0].target, InvalidObjectId);
    EXPECT_EQ(commands.GetNodePool().GetUsedCount(), 1u) << "only the previous command is kept";
    EXPECT_EQ(subActions.GetNodePool().GetUsedCount(), 0u);
}

TEST_F(CommandRunner, ACommandWithoutSubActionsFinishesAndTheNextRunsInTheSameUpdate)
{
    // Type 19 queues no sub-actions on a plain object, which makes it the handy command for tests
    // that want a current command with an empty list.
    object.AddCommand(19, nullptr, 0, 0, 0, 0, 1);
    object.AddCommand(13, Ints({50}), 0, 0, 0, 0, 1);
    Update(10);
    EXPECT_EQ(object.GetCurrentCommandType(), 19);
    // This one update finishes 19, sends its event, starts 13 and gives its wait a first run.
    Update(10);
    ASSERT_EQ(object.events.size(), 1u);
    EXPECT_EQ(object.events[0].command, 19);
    EXPECT_EQ(object.GetCurrentCommandType(), 13);
    ASSERT_EQ(state.SubActionCount(), 1);
    // The duration is taken from I0 on the first run, so 50 instead of the node's initial value
    // proves that the run took place.
    EXPECT_EQ(state.SubActionAt(0)->duration, 50) << "the new command's wait ran in that update";
}

TEST_F(CommandRunner, ClearsSpareUninterruptibleSubActionsAndStaticCommands)
{
    object.AddCommand(13, Ints({1000}), 0, 0, 0, 0, 1);
    Update(10);
    object.AddCommand(13, Ints({5}), 0, 0, 0, 0, 1);
    // The fourth argument makes the command static.
    object.AddCommand(19, nullptr, 0, 1, 0, 0, 1);
    // Flag 1 marks the sub-action as uninterruptible.
    state.SubActionAt(0)->flag = 1;

    // Without force, the plain queued wait goes and two things stay: the flagged wait that is
    // running and the static command in the queue.
    object.ClearAllCommands(false, 0);
    EXPECT_EQ(object.GetCurrentCommandType(), 13) << "the uninterruptible wait holds out";
    ASSERT_EQ(object.GetCommandQueue().Count(), 1);
    EXPECT_EQ(object.GetQueuedCommand(0)->GetCommandType(), 19) << "static queued commands stay";

    // Force overrides the flag on the running step, but not the static mark: command 19 is still
    // queued afterwards and starts with the next update.
    object.ClearAllCommands(true, 0);
    EXPECT_EQ(object.GetCurrentCommand(), nullptr);
    EXPECT_EQ(object.GetCommandResult(), -2);
    EXPECT_TRUE(object.events.empty()) << "a clear queues its completion event; here no AI master takes it";

    // The static command becomes current: removing it by id or a plain clear leaves it.
    Update(10);
    ASSERT_EQ(object.GetCurrentCommandType(), 19);
    object.RemoveCommand(object.GetCurrentCommand()->GetId());
    object.ClearAllCommands(true, 0);
    EXPECT_EQ(object.GetCurrentCommandType(), 19);
    EXPECT_EQ(object.FinishCurrentCommand(-2, 1, 1, 0), 1) << "a finish with extra 1 ends it";
    EXPECT_EQ(object.GetCurrentCommand(), nullptr);
}

TEST_F(CommandRunner, AddBehaviourModesClearTheQueue)
{
    struct Case
    {
        // Mode 0 only appends. Modes 1 and 3 empty the queue first but leave the flagged wait
        // running, and mode 2 ends that too.
        int32_t mode;
        int32_t queuedAfter;
        bool currentKept;
    };
    // The running wait is uninterruptible: only a forced clear (mode 2) ends it.
    for (const Case& c : {Case{0, 2, true}, Case{1, 1, true}, Case{2, 1, false}, Case{3, 1, true}})
    {
        object.ClearAllCommands();
        object.AddCommand(13, Ints({1000}), 0, 0, 0, 0, 1);
        Update(10);
        state.SubActionAt(0)->flag = 1;
        // The entry a clearing mode has to remove. The command added next stays in any case, so
        // the count is 2 when both remain and 1 after a clear.
        object.AddCommand(13, Ints({5}), 0, 0, 0, 0, 1);
        object.AddCommand(13, Ints({5}), 0, 0, 0, c.mode, 1);
        EXPECT_EQ(object.GetCommandQueue().Count(), c.queuedAfter) << c.mode;
        EXPECT_EQ(object.GetCurrentCommand() != nullptr, c.currentKept) << c.mode;
    }
}

TEST_F(CommandRunner, DelayedSubActionsWaitWithoutBeingDispatched)
{
    object.AddCommand(19, nullptr, 0, 0, 0, 0, 1);
    // Starts 19, so the sub-action added below is the only one in the list.
    Update(10);
    ASSERT_EQ(object.AddSubAction(36, Ints({0}), 0, 0, 100), 1);
    state.SubActionAt(0)->delay = 500;
    // The 200 go into the delay, 500 to 300; the step's own elapsed time does not move until the
    // delay is used up.
    EXPECT_EQ(object.RunSubActions(200), 1) << "a list of waiting sub-actions reports 1";
    EXPECT_EQ(state.SubActionAt(0)->delay, 300);
    EXPECT_EQ(state.SubActionAt(0)->elapsed, 0);
    EXPECT_EQ(object.RunSubActions(0), 1) << "frame time 0 dispatches nothing";
    // Of the 350, 300 finish the delay and the remaining 50 reach the wait within the same call.
    EXPECT_EQ(object.RunSubActions(350), 0) << "the delay runs out in this frame; the wait starts";
    EXPECT_EQ(state.SubActionAt(0)->delay, 0);
    EXPECT_EQ(state.SubActionAt(0)->elapsed, 50) << "it gets the time left after its delay";
}

TEST_F(CommandRunner, AClearFromInsideAHandlerEndsTheCommandWithMinusTwo)
{
    object.AddCommand(19, nullptr, 0, 0, 0, 0, 1);
    Update(10);
    auto signal = Ints({});
    signal->SetBool(0, 1);
    // The target is the object itself, so sub-action 12 delivers its event straight to this
    // object's SignalEvent, where the hook runs.
    signal->SetObjectId(0, object.GetId());
    object.AddSubAction(12, std::move(signal), 0, 0, 0);
    // The clear arrives while the handler of sub-action 12 is still working on its node, so the
    // node can only be flagged for removal and must not be freed on the spot.
    object.onSignal = [&] { object.ClearAllCommands(true, 0); };
    Update(10);
    EXPECT_EQ(object.GetCurrentCommand(), nullptr);
    // Only the signal from sub-action 12 is recorded; the clear's completion event is queued and
    // does not arrive here.
    ASSERT_EQ(object.events.size(), 1u);
    EXPECT_EQ(object.events[0].type, CSSubActionHandler::ConversationEvent);
    EXPECT_EQ(object.GetCommandResult(), -2);
    ASSERT_NE(object.GetPreviousCommand(), nullptr);
    EXPECT_EQ(subActions.GetNodePool().GetUsedCount(), 0u) << "the flagged node is freed after its handler";
}

TEST_F(CommandRunner, AHandlerThatKeepsAddingFinishingStepsEndsTheUpdate)
{
    object.AddCommand(19, nullptr, 0, 0, 0, 0, 1);
    Update(10);
    // Adds a step whose handler signals the object. Used as the hook as well, it makes each signal
    // add its successor, so the list would not run empty by itself.
    const auto addSignal = [&] {
        auto signal = Ints({});
        signal->SetBool(0, 1);
        signal->SetObjectId(0, object.GetId());
        object.AddSubAction(12, std::move(signal), 1, 0, 0);
    };
    // One signal is added by hand to start the chain; the hook supplies the rest.
    addSignal();
    object.onSignal = addSignal;
    EXPECT_EQ(object.RunSubActions(10), 0) << "the update ends instead of looping";
    // One event per dispatched step, so the count is the number of steps a single update runs
    // before it gives up. The command is not finished by this and stays current.
    EXPECT_EQ(object.events.size(), 1024u);
    EXPECT_EQ(object.GetCurrentCommandType(), 19);
}

TEST_F(CommandRunner, CommandsWithoutHandlersOrOutsideTheTableAreNotStarted)
{
    // These are command types. The sub-action ids 34 and 35 further down are a separate numbering
    // with handlers of their own.
    for (uint8_t type : {uint8_t{34}, uint8_t{35}, uint8_t{200}})
    {
        object.AddCommand(type, nullptr, 0, 0, 0, 0, 1);
        Update(10);
        EXPECT_EQ(object.GetCurrentCommand(), nullptr) << int(type);
        // Zero also means that the rejected command was not kept as the previous command, which
        // would still hold its node.
        EXPECT_EQ(commands.GetNodePool().GetUsedCount(), 0u) << "the node went back: " << int(type);
    }
    // Calls the handler directly with a type outside the table, a case the object does not reach
    // because it refuses to start such a command.
    CommandNode* node = commands.NewCommandNode();
    node->SetCommandType(200);
    EXPECT_EQ(commands.FinishCommand(&object, node, 1, 1), 0);
    commands.ReleaseCommandNode(node);

    // Dispatch is called without a list around it, so the node belongs to the test and has to be
    // released by hand at the end.
    SubActionNode* step = subActions.NewSubActionNode();
    step->id = 200;
    EXPECT_EQ(subActions.Dispatch(&object, step), -1);
    step->id = 9;
    EXPECT_EQ(subActions.Dispatch(&object, step), -1) << "an id without a handler";
    step->id = 50;
    // Three values of I0 for sub-action 50, one of them negative; the step reports 1 for each of
    // them instead of failing.
    for (int32_t type : {3, 99, -4})
    {
        step->parameters = Ints({type});
        EXPECT_EQ(subActions.Dispatch(&object, step), 1) << type;
    }
    step->id = 34;
    EXPECT_EQ(subActions.Dispatch(&object, step), -1) << "34 and 35 need a creature";
    subActions.ReleaseSubActionNode(step);
}

TEST_F(CommandRunner, StartHandlersQueueTheirSubActions)
{
    struct Case
    {
        // The command type and the ids its start handler is expected to queue, in the order in
        // which they will run.
        uint8_t type;
        std::vector<int32_t> ids;
    };
    // A plain object: the creature-only approaches are left out.
    const Case cases[] = {
        {2, {}},         {4, {27}},        {5, {}},       {6, {29}},     {7, {30}},         {8, {31}},
        {9, {32}},       {10, {33}},       {11, {34}},    {12, {35}},    {13, {36}},        {15, {38}},
        {19, {}},        {20, {36, 14, 42}}, {21, {15}},   {22, {52}},    {27, {}},          {31, {21}},
        {32, {}},        {33, {16}},       {36, {49}},    {37, {15, 39, 53}}, {39, {36, 48}}, {40, {}},
        {41, {42}},      {42, {}},
    };
    for (const Case& c : cases)
    {
        object.ClearAllCommands();
        // The same parameters serve all types: two integers, and the object's own id so that a
        // handler looking for a target finds one.
        auto p = Ints({7, 8});
        p->SetObjectId(0, object.GetId());
        object.AddCommand(c.type, std::move(p), 0, 0, 0, 0, 1);
        // Starts the command without running any of its steps, so the list still holds exactly
        // what the start handler put there.
        object.ExecuteNextCommand();
        EXPECT_EQ(SubActionIds(state), c.ids) << int(c.type);
    }
    object.ClearAllCommands();

    // Move to location: the wait takes I0, the move the copy with the movement mode, the turn V1.
    auto move = Ints({250});
    move->SetVector(1, Math::Vector3f(0.0f, 1.0f, 0.0f));
    // B10 must still count after the command has started; the finish below acts on it.
    move->SetBool(10, 1);
    object.AddCommand(20, std::move(move), 0, 0, 0, 0, 1);
    object.ExecuteNextCommand();
    // Command 20 queues 36, 14 and 42, so index 0 is the wait, 1 the move and 2 the turn, each
    // with parameters of its own.
    EXPECT_EQ(state.SubActionAt(0)->parameters->GetInt(0), 250);
    EXPECT_EQ(state.SubActionAt(1)->parameters->GetInt(2), 0) << "a plain object has no movement mode";
    EXPECT_EQ(state.SubActionAt(2)->parameters->GetVector(0), Math::Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(object.GetDeactivateAfterAnimation()) << "B10 deactivates the object when it ends";
    // A finish with -4 in place of a success: the deactivation hangs on the command ending, not on
    // its result.
    object.FinishCurrentCommand(-4, 0, 1, 0);
    EXPECT_FALSE(object.IsActive()) << "also after a failure";
}

TEST_F(CommandRunner, PlayAnimationPlacesItsAnimationSetByKind)
{
    struct Case
    {
        int32_t kind;
        std::vector<int32_t> ids;
    };
    // Sub-action 5 goes before the animation (37) for kinds 0 and 1, after it for kind 2, and is
    // left out for 7, a kind outside those.
    for (const Case& c : {Case{0, {5, 37}}, Case{1, {5, 37}}, Case{2, {37, 5}}, Case{7, {37}}})
    {
        // Has to end the uninterruptible animation of the round before, or its steps would still
        // be in the list that is compared below.
        object.ClearAllCommands();
        object.AddPlayAnimationCommand(12, 0, c.kind, 1.5f, YDBase::YDString(u"set"), 0, 0, 0);
        object.ExecuteNextCommand();
        EXPECT_EQ(SubActionIds(state), c.ids) << c.kind;
        // Looked up by id because its index depends on the kind: 1 for kinds 0 and 1, but 0 for
        // kinds 2 and 7.
        const SubActionNode* play = state.FindSubAction(37);
        EXPECT_EQ(play->flag, 1) << "B7 clear: the animation is uninterruptible";
        EXPECT_EQ(play->parameters->GetInt(1), 0) << "I1 is the set's kind, not the animation's";
        EXPECT_EQ(play->parameters->GetFloat(3), 1.5f);
    }
}

TEST_F(CommandRunner, ProgressAndRemainingTime)
{
    SubActionNode node;
    node.duration = 1200;
    node.elapsed = 300;
    // 1200 - 300 = 900; a missing node counts as no time left.
    EXPECT_EQ(CSSubActionHandler::GetRemainingTime(&node), 900);
    EXPECT_EQ(CSSubActionHandler::GetRemainingTime(nullptr), 0);
    ActionProgress progress;
    struct Case
    {
        int32_t result;
        float value;
    };
    // Result 0 means still running and gives 300 / 1200 = 0.25. Result 1 gives the full 1 and a
    // negative result 0, whatever the node's times say.
    for (const Case& c : {Case{0, 0.25f}, Case{1, 1.0f}, Case{-8, 0.0f}})
    {
        CSSubActionHandler::UpdateProgress(&progress, &node, c.result);
        EXPECT_EQ(progress.GetValue(), c.value) << c.result;
    }
    // A step without a duration counts as complete, so no division by zero can reach the progress
    // value.
    node.duration = 0;
    EXPECT_EQ(node.GetProgress(), 1.0f);
}

TEST_F(CommandRunner, TheActionStateSurvivesASaveWithMovementsRestarted)
{
    using PlacedObjectTest::SaveDocument;
    object.AddCommand(13, Ints({400}), 0, 1, 1, 0, 1);
    object.AddCommand(20, Ints({5}), 0, 0, 0, 0, 1);
    // Starts the first command only; type 20 stays queued, so the save holds both a running and a
    // waiting command.
    object.ExecuteNextCommand();
    auto started = Ints({});
    // B0 of the movement step (14) says that it has already started.
    started->SetBool(0, 1);
    object.AddSubAction(14, std::move(started), 0, 1, 700);
    // Different values for elapsed, duration and delay, so that fields swapped in saving or
    // loading would show.
    state.SubActionAt(1)->elapsed = 120;
    state.SubActionAt(1)->delay = 30;

    SaveDocument save(PlacedObjectTest::Base | PlacedObjectTest::Commands);
    SaveCommands(save);
    // The flag is dropped on the way to the save, not on the live node, so saving must not disturb
    // a movement in progress.
    EXPECT_EQ(state.SubActionAt(1)->parameters->GetBool(0), 1) << "the running node keeps its started flag";
    save.Reload();

    // A second object loads beside the first, and both take their nodes from the fixture's
    // handlers. The loaded command therefore gets a number different from the one the original
    // still holds.
    RecordingObject loaded(ObjectId(0x101));
    CommandActionState& restored = *loaded.GetActionState();
    ASSERT_TRUE(restored.LoadFromGff(save.Root().GetStruct(CCObject::ActionStateField)));
    loaded.GetCommandQueue().LoadFromGff(save.Root().GetList(CCObject::CommandListField));
    ASSERT_NE(restored.GetCurrentCommand(), nullptr);
    EXPECT_EQ(restored.GetCurrentCommand()->GetCommandType(), 13);
    EXPECT_EQ(restored.GetCurrentCommand()->GetStatic(), 1);
    EXPECT_NE(restored.GetCurrentCommand()->GetId(), object.GetCurrentCommand()->GetId()) << "fresh ids";
    EXPECT_EQ(SubActionIds(restored), (std::vector<int32_t>{36, 14}));
    const SubActionNode* moveStep = restored.SubActionAt(1);
    EXPECT_EQ(moveStep->flag, 1);
    EXPECT_EQ(moveStep->elapsed, 120);
    EXPECT_EQ(moveStep->duration, 700);
    EXPECT_EQ(moveStep->delay, 30);
    // Cleared although its elapsed time of 120 is kept: the loaded step goes through its start
    // again.
    EXPECT_EQ(moveStep->parameters->GetBool(0), 0) << "the movement plans afresh";
    ASSERT_EQ(loaded.GetCommandQueue().Count(), 1);
    EXPECT_EQ(loaded.GetQueuedCommand(0)->GetCommandType(), 20);
}

TEST_F(CommandRunner, HandBrokenSavesDropTheUnknownCommands)
{
    using PlacedObjectTest::SaveDocument;
    object.AddCommand(13, Ints({400}), 0, 0, 0, 0, 1);
    object.ExecuteNextCommand();
    object.AddCommand(20, nullptr, 0, 0, 0, 0, 1);
    object.AddSubAction(41, nullptr, 0, 0, 0);
    // The types are changed only after the start, because a command with type 200 would not have
    // become current in the first place.
    object.GetCurrentCommand()->SetCommandType(200);
    state.SubActionAt(0)->id = 200;
    object.GetQueuedCommand(0)->SetCommandType(201);

    SaveDocument save(PlacedObjectTest::Base | PlacedObjectTest::Commands);
    SaveCommands(save);
    save.Reload();

    RecordingObject loaded(ObjectId(0x101));
    // The original object still holds its own nodes, so the count is compared with its value
    // before the load and not with zero.
    const uint32_t before = commands.GetNodePool().GetUsedCount();
    loaded.GetActionState()->LoadFromGff(save.Root().GetStruct(CCObject::ActionStateField));
    loaded.GetCommandQueue().LoadFromGff(save.Root().GetList(CCObject::CommandListField));
    EXPECT_EQ(loaded.GetCurrentCommand(), nullptr);
    // The unknown id comes back as -1 and keeps its place before 41, even though the current
    // command it belonged to is gone.
    EXPECT_EQ(SubActionIds(*loaded.GetActionState()), (std::vector<int32_t>{-1, 41}))
        << "a sub-action outside the table is kept without a handler";
    EXPECT_EQ(loaded.GetCommandQueue().Count(), 0);
    EXPECT_EQ(commands.GetNodePool().GetUsedCount(), before) << "the dropped nodes went back";
}

TEST_F(CommandRunner, ASavedSubActionOutsideTheTableEndsItsCommandWithMinusOne)
{
    using PlacedObjectTest::SaveDocument;
    object.AddCommand(13, Ints({400}), 0, 0, 0, 0, 1);
    object.ExecuteNextCommand();
    state.SubActionAt(0)->id = 54;
    // A valid wait behind the broken step: it must neither run nor keep the command alive.
    object.AddSubAction(36, Ints({400}), 0, 0, 0);

    SaveDocument save(PlacedObjectTest::Base | PlacedObjectTest::Commands);
    SaveCommands(save);
    save.Reload();

    RecordingObject loaded(ObjectId(0x101));
    loaded.GetActionState()->LoadFromGff(save.Root().GetStruct(CCObject::ActionStateField));
    ASSERT_NE(loaded.GetCurrentCommand(), nullptr);
    // 100 is well short of the 400 of either wait, so running out of time cannot be what ends the
    // command.
    loaded.GetTimeDelta()->elapsed = 100;
    loaded.UpdateCommands();
    EXPECT_EQ(loaded.GetCurrentCommand(), nullptr) << "the command does not run on without the step";
    EXPECT_EQ(loaded.GetActionState()->SubActionCount(), 0);
    ASSERT_EQ(loaded.events.size(), 1u);
    EXPECT_EQ(loaded.events[0].command, 13);
    // -1 is what Dispatch reports for an id without a handler, passed on as the command's result.
    EXPECT_EQ(loaded.events[0].result, -1);
}

TEST_F(CommandRunner, WithoutNodesAddingFreesTheParameters)
{
    CSSubActionHandler* installed = CSSubActionHandler::GetInstalled();
    ASSERT_EQ(installed, &subActions);
    // The setter returns the source it replaces; both are kept so that they can be put back.
    ICommandNodeSource* commandSource = SetCommandNodeSource(nullptr);
    ISubActionNodeSource* subSource = SetSubActionNodeSource(nullptr);
    // With no source there is no node to own the parameters, which were already handed over by
    // value. The call reports 0 and they must be freed on the way out.
    EXPECT_EQ(object.AddCommand(13, Ints({1}), 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(object.AddSubAction(36, Ints({1}), 0, 0, 0), 0);
    // Put back before the test ends, so the fixture is torn down with the same sources it was set
    // up with.
    SetCommandNodeSource(commandSource);
    SetSubActionNodeSource(subSource);
}
}

namespace
{
// The seeds of the fuzz target fuzz/CommandState.cpp, written into $QM_COMMANDSTATE_SEEDS.
TEST_F(CommandRunner, FuzzSeedsWhenAsked)
{
    const char* folder = std::getenv("QM_COMMANDSTATE_SEEDS");
    // An ordinary test run stops here as skipped and writes nothing.
    if (!folder)
        GTEST_SKIP() << "QM_COMMANDSTATE_SEEDS not set";
    using PlacedObjectTest::SaveDocument;
    // The folder must already exist, since ofstream creates files but no directories. Binary mode
    // keeps the bytes unchanged on platforms that translate line ends.
    const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    object.AddCommand(13, Ints({400}), 0, 1, 1, 0, 1);
    object.AddCommand(20, Ints({5}), 0, 0, 0, 0, 1);
    // Queued but not started, so the unknown type reaches the save and the seed leads a reader
    // into the path that drops such commands.
    object.AddCommand(200, nullptr, 0, 0, 0, 0, 1);
    object.ExecuteNextCommand();
    auto started = Ints({});
    started->SetBool(0, 1);
    object.AddSubAction(14, std::move(started), 0, 1, 700);
    object.AddSubAction(41, nullptr, 0, 0, 0);
    // Index 2 is the step added last, after the wait (0) and the movement (1); its id is now
    // outside the table.
    state.SubActionAt(2)->id = 200;

    SaveDocument save(PlacedObjectTest::Base | PlacedObjectTest::Commands);
    SaveCommands(save);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(save.doc->Serialize(bytes));
    write("queue-and-state.gff", bytes);
    // Eleven bytes are cut off the end, so the second seed has the same beginning but stops before
    // its data is complete.
    bytes.resize(bytes.size() - 11);
    write("queue-and-state-cut.gff", bytes);
}
}
