// The action map over a recording device: one- and two-input bindings, the contexts that allow an
// action or not, the value and point queries, and the action names with their ids.

#include "input/ActionMap.h"
#include "input/ActionNames.h"
#include "input/IRawInput.h"
#include "input/InputContextManager.h"
#include "input/NameRegistry.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <vector>

namespace ActionMapTestLocal
{
using YDBase::YDString;
using YDInput::ActionMap;
using YDInput::InputCode;
using YDInput::InputValue;

// Inputs held down answer true, axes their integer, analog inputs their float's bits; every query
// is recorded.
struct RecordingDevice final : YDInput::IRawInput
{
    // Keyed by the code's number. An input absent from the map is one that no device answers,
    // which differs from one that answers false.
    std::map<uint32_t, InputValue> values;
    std::vector<uint32_t> queries;

    void Update(std::vector<YDInput::RawInputEvent>&) override {}
    // The query is recorded before the lookup, so unanswered inputs appear in the list too. With
    // no entry the caller's value is left untouched, and what the action map then reports depends
    // on the value it passed in.
    void GetInputValue(InputCode code, InputValue& value) override
    {
        queries.push_back(code.Value());
        const auto found = values.find(code.Value());
        if (found != values.end())
            value = found->second;
    }
    void Hold(InputCode code, bool down = true)
    {
        InputValue value;
        value.SetBool(down);
        values[code.Value()] = value;
    }
    void SetInt(InputCode code, int32_t number)
    {
        InputValue value;
        value.SetInt(number);
        values[code.Value()] = value;
    }
};

// Ids in the numbering of the registered action names; 6 is LookAndRunForward and 43 is
// CursorPosition, as the last test checks.
constexpr int32_t kRun = 6;
constexpr int32_t kForward = 2;
constexpr int32_t kCursor = 43;
constexpr int32_t kYawRatio = 39;

const InputCode kLeft = InputCode::Mouse(12);
const InputCode kRight = InputCode::Mouse(13);
const InputCode kW = InputCode::Keyboard(0x11);
const InputCode kUp = InputCode::Keyboard(0xC8);

struct Actions : testing::Test
{
    YDInput::InputContextManager contexts;
    RecordingDevice device;
    // Built from a reference to the contexts and a pointer to the device, so both have to be
    // declared before it.
    ActionMap actions{contexts, &device};

    void SetUp() override
    {
        YDInput::InputContext& mode = contexts.GetContext(YDString(u"Mode"));
        // An action that no active context enables is refused, so every id the tests bind is
        // enabled here. Without this the queries would return zero before reaching the device.
        for (int32_t action : {kRun, kForward, kCursor, kYawRatio, 50})
            mode.EnableGameState(action);
        contexts.SetActiveContext(0, YDString(u"Mode"));
    }
};

TEST_F(Actions, EitherOneInputBindingOrBothInputsOfAPairMakeTheActionActive)
{
    // The returned index counts all bindings in the order they were added, across actions and
    // kinds, and is the handle SetBindingCode takes later.
    EXPECT_EQ(actions.AddBinding(kW, kForward), 0);
    EXPECT_EQ(actions.AddBinding(kUp, kForward), 1);
    EXPECT_EQ(actions.AddTwoInputBinding(kLeft, kRight, kRun), 2);
    struct Case
    {
        std::vector<InputCode> held;
        bool forward;
        bool run;
    };
    // Either key is enough for the forward action, while the run action needs both mouse inputs:
    // each one alone leaves it inactive.
    const Case cases[] = {
        {{}, false, false},
        {{kW}, true, false},
        {{kUp}, true, false},
        {{kW, kUp}, true, false},
        {{kLeft}, false, false},
        {{kRight}, false, false},
        {{kLeft, kRight}, false, true},
    };
    for (const Case& c : cases)
    {
        // Inputs held for the previous row would otherwise stay down in this one.
        device.values.clear();
        for (InputCode code : c.held)
            device.Hold(code);
        EXPECT_EQ(actions.IsActionActive(kForward), c.forward) << c.held.size();
        EXPECT_EQ(actions.IsActionActive(kRun), c.run) << c.held.size();
    }
    // Every binding is read, even after one was found active.
    device.values.clear();
    device.Hold(kW);
    device.queries.clear();
    EXPECT_TRUE(actions.IsActionActive(kForward));
    // W alone already makes the action active, yet the second key is asked for as well, in the
    // order the bindings were added.
    EXPECT_EQ(device.queries, (std::vector<uint32_t>{kW.Value(), kUp.Value()}));
}

TEST_F(Actions, AnActionTheContextsDoNotAllowIsInactiveAndZero)
{
    actions.AddBinding(kW, kForward);
    actions.AddTwoInputBinding(InputCode::Cursor(0), InputCode::Cursor(1), kCursor);
    device.Hold(kW);
    device.SetInt(InputCode::Cursor(0), 300);
    device.SetInt(InputCode::Cursor(1), 200);
    EXPECT_TRUE(actions.IsActionActive(kForward));
    // The first input of the pair gives the first coordinate and the second input the other.
    EXPECT_EQ(actions.GetActionPoint(kCursor), std::make_pair(300, 200));

    // Mode still enables the action while this context is active, so a block from one context
    // outweighs an enable from another.
    contexts.GetContext(YDString(u"NoMoving")).BlockGameState(kForward);
    contexts.ActivateContext(YDString(u"NoMoving"));
    EXPECT_FALSE(actions.IsActionActive(kForward));
    EXPECT_EQ(actions.GetActionIntValue(kForward), 0);
    contexts.DeactivateContext(YDString(u"NoMoving"));

    // Now nothing blocks the action but nothing enables it either, and that is refused too. The
    // device still holds 300 and 200, so the zeros come from the refusal.
    contexts.ClearActiveContext(0, YDString(u"Mode"));
    device.queries.clear();
    EXPECT_FALSE(actions.IsActionActive(kForward));
    EXPECT_EQ(actions.GetActionPoint(kCursor), std::make_pair(0, 0));
    EXPECT_TRUE(device.queries.empty()) << "nothing is read for a refused action";
}

TEST_F(Actions, ValueQueriesReadTheFirstBindingInItsOwnKind)
{
    actions.AddBinding(InputCode::Mouse(20), kYawRatio);
    actions.AddBinding(kW, kYawRatio);
    device.SetInt(InputCode::Mouse(20), -7);
    // The key bound second plays no part: a value query takes the first binding only, unlike
    // IsActionActive, which goes through them all.
    EXPECT_EQ(actions.GetActionIntValue(kYawRatio), -7);
    // The float accessor reads the stored bits without converting.
    InputValue analog;
    analog.value = std::bit_cast<uint32_t>(0.25f);
    analog.type = InputValue::kInteger;
    device.values[InputCode::Mouse(20).Value()] = analog;
    // The bits of 0.25f are 0x3E800000, so converting the integer instead would give 1048576000.
    // Exact comparison is fine, as the bits pass through unchanged.
    EXPECT_EQ(actions.GetActionValue(kYawRatio), 0.25f);
    // A point needs a two-input first binding.
    EXPECT_EQ(actions.GetActionPoint(kYawRatio), std::make_pair(0, 0));
    EXPECT_FALSE(actions.HasPointBinding(kYawRatio));
    // An input no device answers reads as empty.
    actions.AddBinding(InputCode::Gamepad(33), 50);
    EXPECT_EQ(actions.GetActionValue(50), 0.0f);
    EXPECT_FALSE(actions.IsActionActive(50));
}

TEST_F(Actions, AnActionWithoutBindingsOrWithAnUnboundOneAnswersNothing)
{
    // The first binding ever added belongs to another action; an action without bindings must not
    // read it.
    actions.AddBinding(InputCode::Mouse(20), kYawRatio);
    // A non-zero value, so that wrongly reading binding 0 for the run action would show in the
    // results below.
    device.SetInt(InputCode::Mouse(20), 9);
    device.queries.clear();
    EXPECT_FALSE(actions.IsActionActive(kRun));
    EXPECT_EQ(actions.GetActionIntValue(kRun), 0);
    EXPECT_EQ(actions.GetActionValue(kRun), 0.0f);
    EXPECT_EQ(actions.GetActionPoint(kRun), std::make_pair(0, 0));
    EXPECT_TRUE(device.queries.empty());

    // Remapped to 0: unbound; out-of-range indices change nothing.
    const int32_t index = actions.AddBinding(kW, kForward);
    device.Hold(kW);
    // An empty code unbinds the entry but leaves it in place: the count stays 2, and the indices
    // handed out earlier keep their meaning.
    actions.SetBindingCode(index, InputCode());
    actions.SetBindingCode(99, kW);
    actions.SetBindingCode(-1, kW);
    EXPECT_EQ(actions.GetBindingCount(), 2u);
    EXPECT_FALSE(actions.IsActionActive(kForward));
    EXPECT_EQ(actions.GetActionIntValue(kForward), 0);
    // Remapping makes a pair a one-input binding.
    const int32_t pair = actions.AddTwoInputBinding(kLeft, kRight, kRun);
    // W is still held and neither mouse input is, so the action can only be active if the pair's
    // second input no longer matters.
    actions.SetBindingCode(pair, kW);
    EXPECT_TRUE(actions.IsActionActive(kRun));
    EXPECT_FALSE(actions.GetBinding(pair)->needsBoth);
}

TEST_F(Actions, OnlyDigitalInputsAreValidBindingCodes)
{
    // The empty code is accepted because it is the one that unbinds. For the gamepad the limit
    // lies between 31 and 32.
    EXPECT_TRUE(ActionMap::IsValidBindingCode(0, InputCode()));
    EXPECT_TRUE(ActionMap::IsValidBindingCode(0, kW));
    EXPECT_TRUE(ActionMap::IsValidBindingCode(5, kLeft));
    EXPECT_TRUE(ActionMap::IsValidBindingCode(0, InputCode::Gamepad(31)));
    EXPECT_FALSE(ActionMap::IsValidBindingCode(0, InputCode::Mouse(22)));
    EXPECT_FALSE(ActionMap::IsValidBindingCode(0, InputCode::Cursor(1)));
    EXPECT_FALSE(ActionMap::IsValidBindingCode(0, InputCode::Gamepad(32)));
}

TEST(ActionNames, SeventySixNamesWithTheInterfaceMouseActionsAndDisableMovementRenumbered)
{
    QMInput::RegisterActionNames();
    // The second call must change nothing: the size below is still 76, and the ids keep their
    // numbers.
    QMInput::RegisterActionNames();
    const YDInput::NameRegistry& names = YDInput::GetActionNameRegistry();
    ASSERT_EQ(names.Size(), 76u);
    struct Case
    {
        const char16_t* name;
        uint32_t id;
    };
    const Case cases[] = {
        {u"AccelerateCharacterLateral", 0}, {u"LookAndRunForward", 6},     {u"CursorPosition", 43},
        {u"ObjectGlowEnabled", 44},         {u"ConversationRadialSelectY", 53}, {u"GUILeftCursorButton", 54},
        {u"GUIMiddleCursorButton", 55},     {u"GUIRightCursorButton", 56}, {u"DisableMovement", 57},
        {u"RadialPartySelectMode", 58},     {u"Pre_Selection", 75},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(names.NumberOf(YDString(c.name)), c.id);
        EXPECT_EQ(names.NameOf(c.id), YDString(c.name));
    }
    // Each id 0..75 once.
    for (uint32_t id = 0; id < 76; ++id)
        EXPECT_NE(names.NameOf(id), YDInput::NameRegistry::kUnregistered) << id;
    // An unknown name answers 0, which is also the id of AccelerateCharacterLateral, so the number
    // alone can't tell the two apart.
    EXPECT_EQ(names.NumberOf(YDString(u"NoSuchAction")), 0u);
    // Names are matched with their case: CursorPosition is 43, but its lower-case spelling counts
    // as unknown.
    EXPECT_EQ(names.NumberOf(YDString(u"cursorposition")), 0u);
}
}
