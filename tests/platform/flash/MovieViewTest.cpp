// The interface kit's views: the variable store and its set modes, typed arrays with their
// conversions and edges, restart, invokes through the doubles and the default doubles' contracts,
// the movie's commands and external calls with the answer set during the call, the behaviour
// script, advancing with scheduled actions, and events with hit tests through the viewport.

#include "tests/platform/flash/FlashTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace FlashMovieViewTestLocal
{
using namespace FlashTest;
using Fixtures::InterfaceMovie;
using FlashStandIn::Value;
namespace Control = FlashStandIn::Control;

// Fields other than type and number stay at their defaults, so the result can be compared whole
// with a recorded argument or answer.
Value Num(double n)
{
    Value v;
    v.type = KitValue_Number;
    v.number = n;
    return v;
}

// Makes a narrow string value. Wide text is recorded in wideText instead, so it is checked there
// and not against this.
Value Text(const std::string& s)
{
    Value v;
    v.type = KitValue_String;
    v.text = s;
    return v;
}

class FlashView : public ::testing::Test
{
protected:
    // Starts from cleared global controls, so a double set by one test can't answer in the next.
    // If an ASSERT fails here, GoogleTest skips the test body but still runs TearDown, which copes
    // with empty pointers.
    void SetUp() override
    {
        Control::ResetAll();
        InterfaceMovie movie;
        movie.width = 800;
        movie.height = 600;
        movie.script = script;
        def = memory.Load("Screen.gfx", movie);
        ASSERT_TRUE(def);
        view = KitPtr<GFxMovieView>::Adopt(def->CreateInstance());
        ASSERT_TRUE(view);
    }
    // The view goes before the definition it was made from. Views held by a test body's own
    // pointers are gone by now, so a count above 0 means that this test left a reference behind.
    void TearDown() override
    {
        view = nullptr;
        def = nullptr;
        Control::ResetAll();
        EXPECT_EQ(Control::LiveViewCount(), 0);
    }

    // A derived fixture has to fill this in its constructor, because SetUp writes it into the
    // movie before the test body starts.
    std::string script;
    MemoryLoader memory;
    KitPtr<GFxMovieDef> def;
    KitPtr<GFxMovieView> view;
};

TEST_F(FlashView, VariablesRoundTripWithTheirSetModes)
{
    // Names are set with and without "_root." and read back the other way round below, which shows
    // that both forms reach the same variable. "Menu.Title" needs no Menu object to be made first.
    EXPECT_TRUE(view->SetVariable("_root.Filename", KitValue::String("Screen"), KitSetVar_Sticky));
    EXPECT_TRUE(view->SetVariable("Count", KitValue::Number(3.5), KitSetVar_Normal));
    EXPECT_TRUE(view->SetVariable("Menu.Title", KitValue::Wide(u"Überschrift"), KitSetVar_Permanent));
    EXPECT_TRUE(view->SetVariable("_root.Flag", KitValue::Bool(true)));
    EXPECT_TRUE(view->SetVariable("Nothing", KitValue::Null()));

    KitValue v;
    ASSERT_TRUE(view->GetVariable(&v, "Filename"));
    EXPECT_EQ(v.type, KitValue_String);
    EXPECT_STREQ(v.string, "Screen");
    ASSERT_TRUE(view->GetVariable(&v, "_root.Count"));
    EXPECT_EQ(v.number, 3.5);
    ASSERT_TRUE(view->GetVariable(&v, "_root.Menu.Title"));
    EXPECT_EQ(std::u16string(v.wideString), u"Überschrift");
    ASSERT_TRUE(view->GetVariable(&v, "Flag"));
    EXPECT_TRUE(v.boolean);
    ASSERT_TRUE(view->GetVariable(&v, "Nothing"));
    EXPECT_EQ(v.type, KitValue_Null);
    // v still holds Null from the read before, so finding Undefined proves that a failed read
    // overwrites it.
    EXPECT_FALSE(view->GetVariable(&v, "Unset"));
    EXPECT_EQ(v.type, KitValue_Undefined);

    EXPECT_EQ(Control::SetMode(view.Get(), "Filename"), KitSetVar_Sticky);
    EXPECT_EQ(Control::SetMode(view.Get(), "_root.Count"), KitSetVar_Normal);
    EXPECT_EQ(Control::SetMode(view.Get(), "Menu.Title"), KitSetVar_Permanent);
    // -1 stands for a name without a variable, apart from the set modes.
    EXPECT_EQ(Control::SetMode(view.Get(), "Unset"), -1);
}

TEST_F(FlashView, ArraysOfEveryKindRoundTripAndConvert)
{
    // The last number is the largest int32_t. It would come back as 2147483648 if the store kept
    // numbers as float, which has only 24 bits of precision.
    const int32_t ints[3] = {7, -2, 2147483647};
    EXPECT_TRUE(view->SetVariableArray(KitArray_Int, "TokenManager.Ids", 0, ints, 3));
    const char16_t* wide[2] = {u"één", u"two"};
    EXPECT_TRUE(view->SetVariableArray(KitArray_WideString, "_root.Texts", 0, wide, 2, KitSetVar_Normal));
    const double doubles[2] = {1.25, -7.75};
    // Starting at index 1 writes elements 1 and 2 and leaves element 0 without a value, which the
    // size and the NaN below depend on.
    EXPECT_TRUE(view->SetVariableArray(KitArray_Double, "Doubles", 1, doubles, 2));
    const float floats[2] = {0.5f, 2.0f};
    EXPECT_TRUE(view->SetVariableArray(KitArray_Float, "Floats", 0, floats, 2));
    const char* texts[2] = {"12.7", "x"};
    EXPECT_TRUE(view->SetVariableArray(KitArray_String, "Strings", 0, texts, 2));
    const KitValue values[3] = {KitValue::Number(4), KitValue::Wide(u"w"), KitValue::Bool(true)};
    EXPECT_TRUE(view->SetVariableArray(KitArray_Value, "Values", 0, values, 3));

    EXPECT_EQ(view->GetVariableArraySize("_root.TokenManager.Ids"), 3);
    EXPECT_EQ(view->GetVariableArraySize("Doubles"), 3); // index 1 grew it, element 0 undefined
    EXPECT_EQ(view->GetVariableArraySize("Unset"), 0);
    EXPECT_EQ(Control::SetMode(view.Get(), "Texts"), KitSetVar_Normal);

    int32_t readInts[5] = {};
    // Asks for 5 of 3 elements: the call still succeeds and the two beyond the end read as 0.
    EXPECT_TRUE(view->GetVariableArray(KitArray_Int, "TokenManager.Ids", 0, readInts, 5));
    EXPECT_EQ(std::vector<int32_t>(readInts, readInts + 5), (std::vector<int32_t>{7, -2, 2147483647, 0, 0}));
    const char16_t* readWide[3] = {};
    view->GetVariableArray(KitArray_WideString, "Texts", 0, readWide, 3);
    EXPECT_EQ(std::u16string(readWide[0]), u"één");
    EXPECT_EQ(std::u16string(readWide[1]), u"two");
    EXPECT_EQ(std::u16string(readWide[2]), u""); // past the end
    // Conversions between kinds, and an index that starts inside.
    const char* asText[2] = {};
    // Asks for one element although the buffer has two slots. The text was stored wide and is
    // converted to a narrow string for this read.
    view->GetVariableArray(KitArray_String, "Texts", 0, asText, 1);
    EXPECT_STREQ(asText[0], "één");
    int32_t fromText[2] = {};
    view->GetVariableArray(KitArray_Int, "Strings", 0, fromText, 2);
    EXPECT_EQ(fromText[0], 12); // truncated toward zero
    EXPECT_EQ(fromText[1], 0);  // not a number
    double readDoubles[3] = {};
    // Element 0 was skipped by the write, and an undefined element reads as NaN when a double is
    // asked for. Index 2 is the second number written.
    view->GetVariableArray(KitArray_Double, "Doubles", 0, readDoubles, 3);
    EXPECT_TRUE(std::isnan(readDoubles[0]));
    EXPECT_EQ(readDoubles[2], -7.75);
    KitValue readValues[4];
    // Starts at index 1, so slot 0 gets the wide text and slot 1 the boolean. Slot 2 would be
    // element 3, which does not exist.
    view->GetVariableArray(KitArray_Value, "Values", 1, readValues, 4);
    EXPECT_EQ(readValues[0].type, KitValue_WideString);
    EXPECT_TRUE(readValues[1].boolean);
    EXPECT_EQ(readValues[2].type, KitValue_Undefined);
    KitValue fromInts[1];
    // Integers come back as plain numbers when read as values, so the kind used for writing is not
    // kept. Index 1 holds -2.
    view->GetVariableArray(KitArray_Value, "TokenManager.Ids", 1, fromInts, 1);
    EXPECT_EQ(fromInts[0].type, KitValue_Number);
    EXPECT_EQ(fromInts[0].number, -2);
    float readFloats[2] = {};
    view->GetVariableArray(KitArray_Float, "Floats", 0, readFloats, 2);
    EXPECT_EQ(readFloats[1], 2.0f);

    // Negative counts and indices act as 0; sizes shrink and grow.
    EXPECT_TRUE(view->SetVariableArray(KitArray_Int, "TokenManager.Ids", -4, ints, -1));
    EXPECT_EQ(view->GetVariableArraySize("TokenManager.Ids"), 3);
    // A negative size empties the array. The growth to 2 that follows gives elements without the
    // old numbers, as the read further down shows.
    EXPECT_TRUE(view->SetVariableArraySize("TokenManager.Ids", -3));
    EXPECT_EQ(view->GetVariableArraySize("TokenManager.Ids"), 0);
    EXPECT_TRUE(view->SetVariableArraySize("TokenManager.Ids", 2));
    // Both oversized requests must be refused without side effects: the size stays 2. In the
    // second, index 2147483647 plus 3 elements would not even fit an int32_t.
    EXPECT_FALSE(view->SetVariableArraySize("TokenManager.Ids", 2147483647));
    EXPECT_FALSE(view->SetVariableArray(KitArray_Int, "TokenManager.Ids", 2147483647, ints, 3));
    EXPECT_EQ(view->GetVariableArraySize("TokenManager.Ids"), 2);
    // readInts still holds 7, -2 and 2147483647 from the earlier read, so the zeros are really
    // written by this call. Elements 0 and 1 are unset, and the third lies past the end.
    view->GetVariableArray(KitArray_Int, "TokenManager.Ids", -1, readInts, 3);
    EXPECT_EQ(std::vector<int32_t>(readInts, readInts + 3), (std::vector<int32_t>{0, 0, 0}));
    // An array is not a plain variable, and a plain set replaces the array.
    KitValue v;
    EXPECT_FALSE(view->GetVariable(&v, "Floats"));
    // The name changes from array to plain variable, so its array size falls back to 0.
    view->SetVariable("Floats", KitValue::Number(1));
    EXPECT_EQ(view->GetVariableArraySize("Floats"), 0);
}

TEST_F(FlashView, ArrayElementsWrittenOverTakeTheNewValueWhole)
{
    // The first text is long on purpose: the number that replaces it must not leave any of it
    // behind for a wide read to find.
    const char16_t* wide[2] = {u"a long first text", u"second"};
    ASSERT_TRUE(view->SetVariableArray(KitArray_WideString, "A", 0, wide, 2));
    const int32_t ints[1] = {5};
    // Only element 0 is replaced. The count of 1 must not shorten the array, so "second" survives.
    ASSERT_TRUE(view->SetVariableArray(KitArray_Int, "A", 0, ints, 1));
    const char16_t* read[2] = {};
    view->GetVariableArray(KitArray_WideString, "A", 0, read, 2);
    EXPECT_EQ(std::u16string(read[0]), u"5") << "a number over a text reads as the number";
    EXPECT_EQ(std::u16string(read[1]), u"second");
    // A value read out of the array and set back over its own element.
    KitValue own[1];
    // The value's text pointer may lead into the element about to be overwritten. The store has to
    // take its copy before it lets go of the old text.
    view->GetVariableArray(KitArray_Value, "A", 1, own, 1);
    ASSERT_TRUE(view->SetVariableArray(KitArray_Value, "A", 1, own, 1));
    // A number's text read out (from the element's own cache) and set back over it.
    const char* asText[1] = {};
    view->GetVariableArray(KitArray_String, "A", 0, asText, 1);
    // Turns element 0 from the number 5 into the text "5". The wide read after it must give the
    // same characters from the new kind.
    ASSERT_TRUE(view->SetVariableArray(KitArray_String, "A", 0, asText, 1));
    view->GetVariableArray(KitArray_WideString, "A", 0, read, 2);
    EXPECT_EQ(std::u16string(read[0]), u"5");
    EXPECT_EQ(std::u16string(read[1]), u"second");
    // A shorter text over a longer one: nothing of "second" may trail behind the "s".
    const KitValue shorter[1] = {KitValue::Wide(u"s")};
    ASSERT_TRUE(view->SetVariableArray(KitArray_Value, "A", 1, shorter, 1));
    view->GetVariableArray(KitArray_WideString, "A", 1, read, 1);
    EXPECT_EQ(std::u16string(read[0]), u"s");
}

TEST_F(FlashView, RestartEmptiesVariablesAndTimeButKeepsTheRest)
{
    // Only the address matters, to recognise the user data after the restart.
    int marker = 0;
    view->SetUserData(&marker);
    KitViewport vp;
    vp.width = 1280;
    vp.height = 720;
    view->SetViewport(vp);
    view->SetViewScaleMode(KitScale_NoScale);
    Control::AddRegion(view.Get(), {"button", 0, 0, 10, 10, true});
    Control::SetViewDouble(view.Get(), "Ping", [](FlashStandIn::DoubleCall&) { return true; });
    view->SetVariable("X", KitValue::Number(1));
    // Makes the time and the advance count differ from 0, or the checks after the restart would
    // pass without it doing anything.
    view->Advance(0.5f);

    view->Restart();
    KitValue v;
    // The variable is the one thing set above, besides the advance, that has to be gone.
    EXPECT_FALSE(view->GetVariable(&v, "X"));
    EXPECT_EQ(Control::Time(view.Get()), 0.0);
    EXPECT_EQ(Control::AdvanceCount(view.Get()), 0u);
    EXPECT_EQ(view->GetUserData(), &marker);
    EXPECT_EQ(view->GetViewport().width, 1280);
    EXPECT_TRUE(view->Invoke("Ping", nullptr, nullptr, 0));
    EXPECT_EQ(view->GetViewScaleMode(), KitScale_NoScale);
    // One point checks viewport, scale mode and region together. The unscaled 800x600 stage sits
    // centred at (240, 60) in 1280x720, so (245, 65) is stage point (5, 5), inside the 10x10
    // button.
    EXPECT_TRUE(view->HitTest(float(1280 - 800) / 2 + 5, float(720 - 600) / 2 + 5, KitHitTest_ShapesNoInvisible));
}

TEST_F(FlashView, InvokesFindTheViewsDoubleThenTheDefinitionsThenTheProcesssAndRecordCopies)
{
    std::vector<std::string> order;
    // Doubles are added from the widest scope to the narrowest under the same path, and each new
    // one must win over those before it. Registering with or without "_root." makes no difference
    // to the lookup.
    Control::SetGlobalDouble("Menu.Open", [&](FlashStandIn::DoubleCall& call) {
        order.push_back("global");
        call.SetResult(Num(1));
        return true;
    });
    KitValue result;
    EXPECT_TRUE(view->Invoke("_root.Menu.Open", &result, nullptr, 0));
    EXPECT_EQ(result.number, 1);
    Control::SetDefinitionDouble(def.Get(), "_root.Menu.Open", [&](FlashStandIn::DoubleCall& call) {
        order.push_back("definition");
        call.SetResult(Text("def"));
        return true;
    });
    EXPECT_TRUE(view->Invoke("Menu.Open", &result, nullptr, 0));
    EXPECT_STREQ(result.string, "def");
    // Returning false is an answer too: the invoke fails and the search does not go on to the
    // definition's double, so order gains a single entry.
    Control::SetViewDouble(view.Get(), "Menu.Open", [&](FlashStandIn::DoubleCall& call) {
        order.push_back("view " + std::to_string(call.count));
        return false;
    });
    std::u16string mutableArg = u"first";
    const KitValue args[2] = {KitValue::Wide(mutableArg.c_str()), KitValue::Number(2)};
    EXPECT_FALSE(view->Invoke("Menu.Open", &result, args, 2));
    // result held "def" from the call before, so a refused invoke must reset it.
    EXPECT_EQ(result.type, KitValue_Undefined);
    // Changing the argument after the call shows whether the record kept its own copy or only the
    // pointer.
    mutableArg[0] = u'F';
    EXPECT_EQ(order, (std::vector<std::string>{"global", "definition", "view 2"}));

    // A path without a double fails but is recorded all the same, as the fourth entry after the
    // global, definition and view calls.
    EXPECT_FALSE(view->Invoke("Nobody.Answers", &result, nullptr, 0));
    const auto invokes = Control::Invokes(view.Get());
    ASSERT_EQ(invokes.size(), 4u);
    EXPECT_EQ(invokes[2].path, "Menu.Open");
    ASSERT_EQ(invokes[2].args.size(), 2u);
    EXPECT_EQ(invokes[2].args[0].wideText, u"first"); // copied at the call
    EXPECT_FALSE(invokes[2].answered);
    EXPECT_EQ(invokes[3].path, "Nobody.Answers");
}

TEST_F(FlashView, DefaultDoublesKeepTheMovieContracts)
{
    // Token batches land in the view's token texts.
    const int32_t ids[2] = {2147483646, 5};
    const char16_t* texts[2] = {u"Gold: 12", u"Hero"};
    view->SetVariableArray(KitArray_Int, "TokenManager.BatchTokenReplacementCallbackIDs", 0, ids, 2);
    view->SetVariableArray(KitArray_WideString, "TokenManager.BatchTokenReplacementValues", 0, texts, 2);
    EXPECT_TRUE(view->Invoke("TokenManager.PerformBatchTokenReplacements", nullptr, nullptr, 0));
    EXPECT_EQ(Control::TokenTexts(view.Get()),
              (std::map<int32_t, std::u16string>{{5, u"Hero"}, {2147483646, u"Gold: 12"}}));

    // Floaty batches are applied and emptied.
    const int32_t create[2] = {1, 2}, symbols[2] = {3, 4}, show[1] = {2}, update[1] = {2}, offsets[1] = {6};
    // One updated floaty takes five floats, so a single update id goes with five entries here, and
    // the last, 0.75, ends up in position[4].
    const float positions[5] = {10, 20, 0.5f, 1, 0.75f};
    const int32_t messageIds[1] = {2}, styles[1] = {1}, colours[1] = {0xFF00};
    const char16_t* messages[1] = {u"Hit!"};
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchCreateIDs", 0, create, 2);
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchCreateSymbolIDs", 0, symbols, 2);
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchShowIDs", 0, show, 1);
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchUpdateIDs", 0, update, 1);
    view->SetVariableArray(KitArray_Float, "FloatyLayer.BatchUpdatePositionsScalesAlphas", 0, positions, 5);
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchUpdateOffsets", 0, offsets, 1);
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchUpdateMessageIDs", 0, messageIds, 1);
    view->SetVariableArray(KitArray_WideString, "FloatyLayer.BatchUpdateMessageStrings", 0, messages, 1);
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchUpdateMessageStyles", 0, styles, 1);
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchUpdateMessageColours", 0, colours, 1);
    EXPECT_TRUE(view->Invoke("FloatyLayer.ProcessBatchUpdates", nullptr, nullptr, 0));
    auto floaties = Control::Floaties(view.Get());
    ASSERT_EQ(floaties.size(), 2u);
    // The index is the floaty's id and not its place in the list.
    EXPECT_EQ(floaties[1].symbol, 3);
    EXPECT_FALSE(floaties[1].visible);
    EXPECT_TRUE(floaties[2].visible);
    EXPECT_EQ(floaties[2].position[4], 0.75f);
    EXPECT_EQ(floaties[2].offset, 6);
    EXPECT_EQ(floaties[2].message, u"Hit!");
    EXPECT_EQ(floaties[2].messageColour, 0xFF00);
    // The batches have to be empty after they are applied, or the next call would create the same
    // floaties again.
    EXPECT_EQ(view->GetVariableArraySize("FloatyLayer.BatchCreateIDs"), 0);
    EXPECT_EQ(view->GetVariableArraySize("FloatyLayer.BatchUpdatePositionsScalesAlphas"), 0);
    const int32_t destroy[1] = {1};
    // Sent alone, without new create ids, so floaty 1 can only vanish through the destroy batch.
    view->SetVariableArray(KitArray_Int, "FloatyLayer.BatchDestroyIDs", 0, destroy, 1);
    view->Invoke("FloatyLayer.ProcessBatchUpdates", nullptr, nullptr, 0);
    EXPECT_EQ(Control::Floaties(view.Get()).count(1), 0u);

    // The outro writes the screen to close after its advances; other scenes write nothing.
    view->SetVariable("_root.Filename", KitValue::String("Screen"));
    const KitValue intro = KitValue::Wide(u"Intro");
    EXPECT_TRUE(view->Invoke("_root.PlayScene", nullptr, &intro, 1));
    view->Advance(0.1f);
    KitValue waiting;
    EXPECT_FALSE(view->GetVariable(&waiting, "WaitingToBeStopped"));
    // Asks for the write at the second advance after the outro starts: the first leaves the
    // variable unset, the second sets "Journal". That text comes from this call and not from
    // Filename, which holds "Screen".
    Control::SetOutro(view.Get(), 2, "Journal");
    const KitValue outro = KitValue::Wide(u"Outro");
    view->Invoke("_root.PlayScene", nullptr, &outro, 1);
    view->Advance(0.1f);
    EXPECT_FALSE(view->GetVariable(&waiting, "_root.WaitingToBeStopped"));
    view->Advance(0.1f);
    ASSERT_TRUE(view->GetVariable(&waiting, "_root.WaitingToBeStopped"));
    EXPECT_STREQ(waiting.string, "Journal");

    // The on-stage answer, and the recording functions.
    KitValue onStage;
    const KitValue clip = KitValue::Wide(u"Clip");
    EXPECT_TRUE(view->Invoke("MovieUtils.IsMovieOnStage", &onStage, &clip, 1));
    EXPECT_TRUE(onStage.boolean);
    Control::SetMovieOnStage(view.Get(), false);
    view->Invoke("MovieUtils.IsMovieOnStage", &onStage, &clip, 1);
    // The type is checked along with the flag, because an undefined result could also read as
    // false.
    EXPECT_EQ(onStage.type, KitValue_Boolean);
    EXPECT_FALSE(onStage.boolean);
    for (const char* path : {"_root.StartSceneFromGame", "_root.FinishSceneFromGame", "_root.Rewind",
                             "PopupLayer.ShowDialogBoxFromGame", "MiniMap.Instance.UpdateMinimap",
                             "Tooltips.StartDragging", "Behaviour.DragAndDropable.StopExternalDrag"})
        EXPECT_TRUE(view->Invoke(path, nullptr, nullptr, 0)) << path;
    // The filter finds the call although it was made as "_root.StartSceneFromGame".
    EXPECT_EQ(Control::Invokes(view.Get(), "StartSceneFromGame").size(), 1u);
}

// The engine's side of the movie's calls: records what it got and answers through the view.
class Host : public KitFSCommandHandler
{
public:
    // Commands are kept as "name|argument". "GetValue" answers by setting a variable on the
    // calling view, which the sender can read once the command returns.
    void Callback(GFxMovieView* view, const char* command, const char* argument) override
    {
        commands.push_back(std::string(command) + "|" + argument);
        if (std::string(command) == "GetValue")
            view->SetVariable("_root.fsc_retval", KitValue::Wide(u"1024 768"));
        if (std::string(command) == "Reenter")
        {
            // Goes back into the view while its command is still running. The nested commands
            // reach this same Callback, so their lines land between "Reenter|" and "Reenter done".
            view->Invoke("Menu.Refresh", nullptr, nullptr, 0);
            // Commands sent from inside a command leave this one's texts as they were.
            for (int i = 0; i < 8; ++i)
                FlashStandIn::Control::FireCommand(view, "Nested", std::to_string(i));
            // Reads command again after eight nested ones. If the view kept the text in a place
            // they reuse, this line would show another name.
            commands.push_back(std::string(command) + " done");
        }
    }
    std::vector<std::string> commands;
};

class External : public KitExternalInterface
{
public:
    // Methods are kept as "name/argument count" at entry, so an outer call is listed before one
    // made from inside it.
    void Callback(GFxMovieView* view, const char* method, const KitValue* args, uint32_t count) override
    {
        methods.push_back(std::string(method) + "/" + std::to_string(count));
        if (std::string(method) == "AddTokenObserverWithID" && count == 3)
        {
            // A nested call of the movie inside the host's answer keeps its own answer slot.
            FlashStandIn::Control::FireExternalCall(view, "Inner", {});
            // Set only after the nested call has returned with "inner", so the two answers must
            // not mix. The first argument is handed back, which lets the caller recognise its own
            // call.
            view->SetExternalInterfaceRetVal(KitValue::Number(args[0].number));
        }
        if (std::string(method) == "Inner")
            view->SetExternalInterfaceRetVal(KitValue::String("inner"));
    }
    std::vector<std::string> methods;
};

TEST_F(FlashView, CommandsAndExternalCallsReachTheHandlersWithTheAnswerOfTheCall)
{
    // Without handlers nothing answers.
    EXPECT_EQ(Control::FireExternalCall(view.Get(), "Lost", {}).type, KitValue_Undefined);
    KitPtr<Host> host = KitPtr<Host>::Adopt(new Host);
    KitPtr<External> external = KitPtr<External>::Adopt(new External);
    // Installed on the loader before the next movie is loaded, so the new view gets the handler
    // without a SetState of its own. The external interface is set directly on the view, which
    // covers the other way in.
    memory.loader.SetState(KitState_FSCommandHandler, host.Get());
    // States reach views made after they were installed on the loader.
    KitPtr<GFxMovieDef> again = memory.Load("Other.gfx", InterfaceMovie{});
    KitPtr<GFxMovieView> other = KitPtr<GFxMovieView>::Adopt(again->CreateInstance());
    other->SetState(KitState_ExternalInterface, external.Get());

    // The answer is complete when FireCommand returns, so the variable can be read on the next
    // line. It is written with "_root." and read without.
    Control::FireCommand(other.Get(), "GetValue", "GUI.ScreenRect");
    KitValue answer;
    ASSERT_TRUE(other->GetVariable(&answer, "fsc_retval"));
    EXPECT_EQ(std::u16string(answer.wideString), u"1024 768");
    Control::FireCommand(other.Get(), "Reenter", "");

    const Value got = Control::FireExternalCall(other.Get(), "AddTokenObserverWithID",
                                                {Num(42), Text("GUI.Gold"), Num(0.5)});
    EXPECT_EQ(got, Num(42));
    // Outside a call an answer is recorded and ignored.
    other->SetExternalInterfaceRetVal(KitValue::Number(9));
    other->SetExternalInterfaceRetVal(KitValue::String("kept"));
    EXPECT_EQ(Control::IgnoredReturnValues(other.Get()), (std::vector<Value>{Num(9), Text("kept")}));

    // GetValue, Reenter, eight Nested and the closing "done" line make 11. Nested 0 to 7 take
    // places 2 to 9.
    ASSERT_EQ(host->commands.size(), 11u);
    EXPECT_EQ(host->commands[1], "Reenter|");
    EXPECT_EQ(host->commands[9], "Nested|7");
    EXPECT_EQ(host->commands[10], "Reenter done");
    EXPECT_EQ(external->methods, (std::vector<std::string>{"AddTokenObserverWithID/3", "Inner/0"}));
    const auto calls = Control::Calls(other.Get());
    // Ten commands and two external calls; "done" is the handler's own line and not a call. The
    // outer external call keeps place 10 and the inner one 11, though the inner finishes first.
    ASSERT_EQ(calls.size(), 12u);
    EXPECT_FALSE(calls[0].external);
    EXPECT_TRUE(calls[0].handled);
    EXPECT_EQ(calls[10].name, "AddTokenObserverWithID");
    EXPECT_EQ(calls[10].answer, Num(42));
    EXPECT_EQ(calls[11].answer, Text("inner"));
    EXPECT_EQ(Control::Invokes(other.Get(), "Menu.Refresh").size(), 1u);
    // Records let go: only the answers set after it are listed, also where they take old places.
    Control::ClearRecords(other.Get());
    other->SetExternalInterfaceRetVal(KitValue::String("again"));
    EXPECT_EQ(Control::IgnoredReturnValues(other.Get()), (std::vector<Value>{Text("again")}));
}

TEST_F(FlashView, TheViewOutlivesTheLastReleaseInsideItsOwnCall)
{
    struct Dropper : KitFSCommandHandler
    {
        GFxMovieView* held = nullptr;
        void Callback(GFxMovieView* view, const char*, const char*) override
        {
            // Gives up the only reference while FireCommand is still running on this view. The
            // SetVariable after it works only if the view holds itself alive until its call ends.
            held->Release();
            view->SetVariable("AfterRelease", KitValue::Number(1));
        }
    };
    KitPtr<Dropper> dropper = KitPtr<Dropper>::Adopt(new Dropper);
    // Kept as a plain pointer because the handler does the release; a KitPtr would release a
    // second time.
    GFxMovieView* raw = def->CreateInstance();
    raw->SetState(KitState_FSCommandHandler, dropper.Get());
    dropper->held = raw;
    // The fixture's own view is counted too, so the check compares with this number and not with
    // 0.
    const int32_t before = Control::LiveViewCount();
    // raw must not be used after this line, as the view is gone when the call returns.
    Control::FireCommand(raw, "Close", "");
    EXPECT_EQ(Control::LiveViewCount(), before - 1);
}

class ScriptedView : public FlashView
{
protected:
    // Runs before SetUp, which is what gets the script into the movie. Rules for the same path run
    // in the order written: Map.Moving first answers from the variable, then sets it to false. The
    // doubled escapes leave \" in the script, which becomes a plain quote in the value. A region
    // is given as x, y, width and height, so the button covers 100 to 150 across and 100 to 120
    // down.
    ScriptedView()
    {
        script = "# the movie's first frames\n"
                 "frame 1 command SendMessage GUI.ToggleMainInterfaceMessage\n"
                 "frame 2 call GetValue \"GUI.ScreenRect\" 3 true null\n"
                 "frame 2 set _root.Ready \"yes \\\"quoted\\\"\"\n"
                 "on PopupLayer.ShowDialogBoxFromGame command SendMessage GUI.DialogBoxClosed 0\n"
                 "on Menu.Ask answer 17\n"
                 "on Map.Moving answer var _root.moving\n"
                 "on Map.Moving set _root.moving false\n"
                 "region button 100 100 50 20\n"
                 "region ghost 0 0 800 600 hidden\n";
    }
};

TEST_F(ScriptedView, TheBehaviourScriptRunsAtItsFramesAndInvokes)
{
    KitPtr<Host> host = KitPtr<Host>::Adopt(new Host);
    KitPtr<External> external = KitPtr<External>::Adopt(new External);
    view->SetState(KitState_FSCommandHandler, host.Get());
    view->SetState(KitState_ExternalInterface, external.Get());

    // The first advance plays frame 1, so the handlers had to be installed before it.
    view->Advance(0.03f);
    EXPECT_EQ(host->commands, (std::vector<std::string>{"SendMessage|GUI.ToggleMainInterfaceMessage"}));
    view->Advance(0.03f);
    // One advance more than the script has frames: the single GetValue below shows that frame 2
    // ran once and was not repeated.
    view->Advance(0.03f);
    // The four arguments are the quoted text, 3, true and null.
    EXPECT_EQ(external->methods, (std::vector<std::string>{"GetValue/4"}));
    const auto calls = Control::Calls(view.Get());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args[0], Text("GUI.ScreenRect"));
    KitValue ready;
    ASSERT_TRUE(view->GetVariable(&ready, "Ready"));
    EXPECT_STREQ(ready.string, "yes \"quoted\"");

    EXPECT_TRUE(view->Invoke("PopupLayer.ShowDialogBoxFromGame", nullptr, nullptr, 0));
    // Everything after the command's name arrives as one argument, with its space.
    EXPECT_EQ(host->commands.back(), "SendMessage|GUI.DialogBoxClosed 0");
    KitValue asked;
    EXPECT_TRUE(view->Invoke("Menu.Ask", &asked, nullptr, 0));
    EXPECT_EQ(asked.number, 17);
    // An answer read from a variable as the rule runs: the rule after it changes the next one.
    KitValue moving;
    // The variable does not exist at the first invoke, so the answer is undefined, and only then
    // does the second rule set it to false.
    EXPECT_TRUE(view->Invoke("Map.Moving", &moving, nullptr, 0));
    EXPECT_EQ(moving.type, KitValue_Undefined) << "not set yet";
    ASSERT_TRUE(view->SetVariable("_root.moving", KitValue::Bool(true), KitSetVar_Sticky));
    // Answers true as just set, then the rule after it writes false, which the next invoke
    // returns.
    EXPECT_TRUE(view->Invoke("Map.Moving", &moving, nullptr, 0));
    EXPECT_TRUE(moving.type == KitValue_Boolean && moving.boolean);
    EXPECT_TRUE(view->Invoke("Map.Moving", &moving, nullptr, 0));
    EXPECT_TRUE(moving.type == KitValue_Boolean && !moving.boolean);

    // A restart plays the frames again.
    view->Restart();
    // An advance of 0 seconds is enough for frame 1, so frames follow the number of advances and
    // not the time. The third command is frame 1's again, after its first run and the dialog's.
    view->Advance(0);
    EXPECT_EQ(host->commands.size(), 3u);
}

TEST_F(ScriptedView, HitTestsGoThroughTheMovedViewportAndEventsAreKeptInOrder)
{
    // No-scale, centred: an 800 x 600 stage in a 1280 x 720 viewport at (100, 50) sits at (340, 110).
    KitViewport vp;
    // The buffer leaves a margin of 100 at the left and right and 50 at the top and bottom of the
    // viewport: 100 + 1280 + 100 and 50 + 720 + 50.
    vp.bufferWidth = 1480;
    vp.bufferHeight = 820;
    vp.left = 100;
    vp.top = 50;
    vp.width = 1280;
    vp.height = 720;
    view->SetViewport(vp);
    view->SetViewScaleMode(KitScale_NoScale);
    view->SetViewAlignment(KitAlign_Center);
    const float ox = 100 + (1280 - 800) / 2.0f, oy = 50 + (720 - 600) / 2.0f;
    // The left and top edges belong to the region, the right edge does not: x 100 and 149.5 hit,
    // 150 and 99 miss.
    EXPECT_TRUE(view->HitTest(ox + 100, oy + 100, KitHitTest_ShapesNoInvisible));
    EXPECT_TRUE(view->HitTest(ox + 149.5f, oy + 119.5f, KitHitTest_ShapesNoInvisible));
    EXPECT_FALSE(view->HitTest(ox + 150, oy + 100, KitHitTest_ShapesNoInvisible));
    EXPECT_FALSE(view->HitTest(ox + 99, oy + 100, KitHitTest_ShapesNoInvisible));
    // The hidden region counts for every other kind of test.
    EXPECT_FALSE(view->HitTest(ox + 10, oy + 10, KitHitTest_ShapesNoInvisible));
    // Stage point (10, 10) lies in the hidden region alone, so the test kind decides the result.
    EXPECT_TRUE(view->HitTest(ox + 10, oy + 10, KitHitTest_Shapes));
    // A viewport scale halves the stage; alignment moves it.
    vp.scale = 0.5f;
    view->SetViewport(vp);
    view->SetViewAlignment(KitAlign_TopLeft);
    // At half scale from the top left corner (100, 50), the button starts at (150, 100) and
    // measures 25x10, so (151, 101) is just inside.
    EXPECT_TRUE(view->HitTest(100 + 50 + 1, 50 + 50 + 1, KitHitTest_ShapesNoInvisible));
    // Back to the centred, unscaled stage, because the mouse events below use ox and oy again.
    view->SetViewAlignment(KitAlign_Center);
    vp.scale = 1;
    view->SetViewport(vp);

    // Stage point (120, 110) is on the button, so the move is handled. The press at (1, 1) meets
    // only the hidden region and is not.
    EXPECT_EQ(view->HandleEvent(KitEvent::Mouse(KitEvent_MouseMove, ox + 120, oy + 110)), KitEvent_Handled);
    EXPECT_EQ(view->HandleEvent(KitEvent::Mouse(KitEvent_MouseDown, ox + 1, oy + 1, 4)), KitEvent_NotHandled);
    view->HandleEvent(KitEvent::Mouse(KitEvent_MouseUp, ox + 1, oy + 1, 0));
    view->HandleEvent(KitEvent::Mouse(KitEvent_MouseWheel, ox + 120, oy + 110, 0, -3));
    view->HandleEvent(KitEvent::Key(KitEvent_KeyDown, KitKeys::PageDown, KitKey_Shift | KitKey_Control));
    view->HandleEvent(KitEvent::Key(KitEvent_KeyUp, KitKeys::PageDown));
    view->HandleEvent(KitEvent::Char(u'é'));
    const auto events = Control::Events(view.Get());
    // Unhandled events are recorded as well, so all seven sent above must be listed.
    ASSERT_EQ(events.size(), 7u);
    const std::vector<KitEventType> kinds = {KitEvent_MouseMove, KitEvent_MouseDown, KitEvent_MouseUp, KitEvent_MouseWheel,
                                             KitEvent_KeyDown, KitEvent_KeyUp, KitEvent_Char};
    for (size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(events[i].type, kinds[i]) << i;
    EXPECT_EQ(events[1].button, 4u);
    EXPECT_EQ(events[3].scrollDelta, -3.0f);
    EXPECT_EQ(events[4].keyCode, 34u);
    // Shift and Control are combined as bits, and their sum is 3.
    EXPECT_EQ(events[4].modifiers, 3);
    EXPECT_EQ(events[6].wideChar, uint32_t(u'é'));
}

TEST_F(FlashView, AdvancesAreRecordedAndRunWhatIsDue)
{
    std::vector<std::string> ran;
    // Runs in the second advance, however little time has passed.
    Control::ScheduleAtAdvance(view.Get(), 2, [&](GFxMovieView&) { ran.push_back("second advance"); });
    // Becomes due when the summed time reaches 0.25, which happens in the fourth advance: 0 + 0.2
    // + 0 + 0.05.
    Control::ScheduleAtTime(view.Get(), 0.25, [&](GFxMovieView& v) {
        ran.push_back("quarter second");
        // An action may schedule and invoke in turn.
        Control::ScheduleAtAdvance(&v, 0, [&](GFxMovieView&) { ran.push_back("next advance"); });
        v.Invoke("Menu.Refresh", nullptr, nullptr, 0);
    });
    EXPECT_FALSE(view->AdvancedSinceDisplay());
    // A negative step counts as 0 seconds but is still an advance, so the count is 1 and neither
    // action is due.
    view->Advance(-1.0f, 2);
    EXPECT_TRUE(view->AdvancedSinceDisplay());
    EXPECT_TRUE(ran.empty());
    view->Advance(0.2f, 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"second advance"}));
    // NaN is taken as 0 too. Added to the time as it is, it would make every later time NaN and
    // the timed action would not come due.
    view->Advance(std::nanf(""), 1);
    view->Advance(0.05f, 1);
    // The action scheduled from inside the fourth advance names advance 0, already past. It waits
    // for the next advance instead of running in the same one.
    EXPECT_EQ(ran, (std::vector<std::string>{"second advance", "quarter second"}));
    view->Advance(0.01f, 1);
    EXPECT_EQ(ran.back(), "next advance");

    const auto advances = Control::Advances(view.Get());
    ASSERT_EQ(advances.size(), 5u);
    EXPECT_EQ(advances[0].deltaSeconds, 0.0f);
    EXPECT_EQ(advances[0].catchUp, 2u);
    EXPECT_EQ(advances[1].catchUp, 0u);
    EXPECT_EQ(advances[2].deltaSeconds, 0.0f);
    // The valid steps 0.2, 0.05 and 0.01 add up to 0.26. The tolerance is for the rounding of the
    // float steps.
    EXPECT_NEAR(Control::Time(view.Get()), 0.26, 1e-6);
}

TEST_F(FlashView, CreateInstanceFailsOnRequest)
{
    // Asks for one failure, so the next CreateInstance gives null and the one after it works
    // again.
    Control::FailCreateInstance(1);
    EXPECT_EQ(def->CreateInstance(), nullptr);
    // The temporary pointer lets the view go at the end of the statement, so TearDown still counts
    // 0 live views.
    EXPECT_TRUE(KitPtr<GFxMovieView>::Adopt(def->CreateInstance()));
}
}
