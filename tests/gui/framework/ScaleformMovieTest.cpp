// The movie object over a kit view: advancing, mouse events, the outro's stop request, and the
// token observers with their batches.

#include "GUITestSupport.h"

#include "messages/smartdata/TokenManager.h"
#include "gui/framework/ScaleformTokenObserver.h"

namespace
{
using namespace GUITest;

class MovieObject : public GUIWorld
{
protected:
    void SetUp() override
    {
        opener->Add("Plain.gfx", Fixtures::InterfaceMovie().Bytes());
        AddMovie("Plain.gfx");
        // The loader gets plain pointers, so the fixture's own references to the opener and the
        // zlib support have to last as long as it does. The asserted definition guards Make, which
        // dereferences it unchecked.
        loader = std::make_unique<GFxLoader>(opener.Get(), zlib.Get(), nullptr);
        definition = KitPtr<GFxMovieDef>::Adopt(loader->LoadMovie("Plain.gfx"));
        ASSERT_TRUE(definition);
    }
    // Unload comes before the reset, while the object still exists. The null check covers a test
    // that ended before its first Make.
    void TearDown() override
    {
        if (movie)
            movie->Unload();
        movie.reset();
    }

    // A second call builds the new movie before the assignment destroys the old one, so references
    // and views taken from the earlier movie must not be used afterwards. The name is "Plain",
    // without the extension of the loaded file, and the size comes from the definition.
    GUI::ScaleformMovie& Make(uint32_t flags)
    {
        KitPtr<GFxMovieView> view = KitPtr<GFxMovieView>::Adopt(definition->CreateInstance(true));
        movie = std::make_unique<GUI::ScaleformMovie>(YDString(u"Plain"), view.Get(), -1, definition->GetWidth(),
                                                      definition->GetHeight(), flags);
        return *movie;
    }
    GFxMovieView* View() const { return movie->View(); }

    std::vector<FlashStandIn::AdvanceRecord> Advances() const { return FlashStandIn::Control::Advances(View()); }
    // Counts the batch invokes recorded since the view was made or its records were last cleared.
    // Tests that flush more than once clear the records first, so that 1 means one batch in that
    // frame.
    size_t Batches() const
    {
        return FlashStandIn::Control::Invokes(View(), "TokenManager.PerformBatchTokenReplacements").size();
    }

    // Members are destroyed in reverse order: the movie and the definition go before the loader,
    // and the loader before the zlib support and the opener it points to. Keep this order when
    // adding members.
    KitPtr<FlashStandIn::MemoryFileOpener> opener =
        KitPtr<FlashStandIn::MemoryFileOpener>::Adopt(new FlashStandIn::MemoryFileOpener);
    KitPtr<KitZlibSupport> zlib = KitPtr<KitZlibSupport>::Adopt(new KitZlibSupport);
    std::unique_ptr<GFxLoader> loader;
    KitPtr<GFxMovieDef> definition;
    std::unique_ptr<GUI::ScaleformMovie> movie;
    // The first id of each pass, noted by the function double of the test that queues a text
    // during a flush.
    std::vector<std::vector<int32_t>> sentIds;
};

TEST_F(MovieObject, ConstructionSetsTheMoviesOwnVariables)
{
    Make(0);
    KitValue value;
    ASSERT_TRUE(View()->GetVariable(&value, "_root.Filename"));
    EXPECT_STREQ(value.string, "Plain");
    ASSERT_TRUE(View()->GetVariable(&value, "_root.OriginalStageWidth"));
    EXPECT_EQ(value.number, 1024.0);
    // The view leads back to its owning object, which lets code that only holds a view find the
    // movie.
    EXPECT_EQ(GUI::ScaleformMovie::FromView(View()), movie.get());
    EXPECT_EQ(Utf8(movie->GetCursorName()), "standard");
    EXPECT_EQ(movie->GetPlayState(), GUI::MovieStopped);
}

TEST_F(MovieObject, AdvancesByTheScaledFrameTimeCatchingUpOnlyOnShortFramesWithoutTheFlag)
{
    // One row per rule of the time step: the creation flags, the requested scale, the two clocks
    // handed to Update, and the step and catch-up value the view should record. Real and world
    // time differ in the first four rows, so a step taken from the wrong clock shows up.
    struct Case
    {
        uint32_t flags;
        float scale;
        float real, world;
        float advanced;
        uint32_t catchUp;
    };
    // Worked steps: on the world clock 0.25 s at scale 2 gives 0.5 s, while a scale of 7.5 counts
    // as 5, so 0.1 s also gives 0.5 s. A frame of exactly 1.0 s still catches up; one of 1.5 s
    // does not.
    const Case cases[] = {
        {0, 1.0f, 1.0f, 0.5f, 1.0f, 1},
        {0, 1.0f, 1.5f, 0.5f, 1.5f, 0},                             // a long frame: no catch-up
        {GUI::MovieWithoutCatchUp, 1.0f, 0.1f, 0.5f, 0.1f, 0},
        {GUI::MovieOnWorldTime, 2.0f, 0.1f, 0.25f, 0.5f, 1},         // the world clock's time, scaled
        {0, 7.5f, 0.1f, 0.1f, 0.5f, 1},                             // scale capped at 5
        {0, -1.0f, 0.1f, 0.1f, 0.0f, 1},                            // kept; the kit takes it as 0
    };
    for (const Case& c : cases)
    {
        // A new movie for each row gives an empty record list, which is why exactly one advance is
        // expected below.
        Make(c.flags);
        movie->SetTimeScale(c.scale);
        movie->Rewind();
        movie->Update(c.real, c.world, false);
        const auto advances = Advances();
        ASSERT_EQ(advances.size(), 1u);
        EXPECT_FLOAT_EQ(advances[0].deltaSeconds, c.advanced) << c.flags << " " << c.scale;
        EXPECT_EQ(advances[0].catchUp, c.catchUp) << c.flags << " " << c.real;
        movie->Unload();
    }
    // The movie of the last row is still there after its Unload. Its scale reads back as -1, so
    // the cap works at the upper end only and the setter does not clamp negative values.
    EXPECT_EQ(movie->GetTimeScale(), -1.0f);
}

TEST_F(MovieObject, WhileLoadingOnlyMoviesThatRunThenAdvanceAndAnInvisibleOneNever)
{
    Make(0);
    movie->Update(0.066f, 0.066f, true);
    EXPECT_TRUE(Advances().empty());
    // The loading argument is now false, so only the invisibility can hold this update back.
    movie->SetVisible(false);
    movie->Update(0.066f, 0.066f, false);
    EXPECT_TRUE(Advances().empty());
    // The replacement movie has not been hidden, so this part tests the flag alone.
    Make(GUI::MovieRunsWhileLoading);
    movie->Update(0.066f, 0.066f, true);
    EXPECT_EQ(Advances().size(), 1u);
    EXPECT_TRUE(movie->IsSubmitted());
}

TEST_F(MovieObject, ADoubleClickReleasesItsOwnButtonFirstAndLeavesOtherButtonsHeld)
{
    Make(0);
    movie->Rewind();
    movie->MouseButtonDown(1, 10, 20, false);
    movie->MouseButtonDown(0, 10, 20, true);
    // A double click on button 0 is held as button 4, which is bit 0x10; button 1 contributes
    // 0x02, together 0x12.
    EXPECT_EQ(movie->GetButtonMask(), 0x12u);
    movie->MouseButtonUp(0, 11, 21);
    EXPECT_EQ(movie->GetButtonMask(), 0x02u) << "button 1 stays held";
    EXPECT_TRUE(movie->AnyButtonHeld());
    // The four events in order: button 1 down, button 4 down for the double click, then button 4
    // up and button 0 up. The one release call thus sends two events, the double-click button
    // first, and leaves 0x02 in the mask.
    const auto events = FlashStandIn::Control::Events(View());
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].type, KitEvent_MouseDown);
    EXPECT_EQ(events[1].button, 4u);
    EXPECT_EQ(events[2].type, KitEvent_MouseUp);
    EXPECT_EQ(events[2].button, 4u);
    EXPECT_EQ(events[3].type, KitEvent_MouseUp);
    EXPECT_EQ(events[3].button, 0u);
    EXPECT_EQ(events[3].x, 11.0f);

    // Only buttons not yet in the wanted state are sent.
    FlashStandIn::Control::ClearRecords(View());
    // Button 1 is still held from above and button 0 is up. Asking for both therefore sends one
    // event, for button 0, and the false argument concerns a button that is already up.
    movie->SetMouseButtons(true, false, true, 5, 5);
    const auto wanted = FlashStandIn::Control::Events(View());
    ASSERT_EQ(wanted.size(), 1u);
    EXPECT_EQ(wanted[0].button, 0u);

    // A finished movie takes the pointer off its objects.
    FlashStandIn::Control::ClearRecords(View());
    movie->FinishScene();
    movie->MouseMove(30, 40, true);
    const auto moves = FlashStandIn::Control::Events(View());
    ASSERT_FALSE(moves.empty());
    // The move was made at (30, 40), yet the last recorded event lies at (-999, -999), off the
    // stage, where no object can be under the pointer.
    EXPECT_EQ(moves.back().x, -999.0f);
    EXPECT_EQ(moves.back().y, -999.0f);
}

// Two movies take part: the world's own movie for screen 5, and the fixture's movie, whose view
// holds the request variable. The request names the screen to stop, so the effect is checked on
// the world's movie and the reset of the variable on the fixture's view.
TEST_F(MovieObject, AnEndedOutroNamesItsScreenAsATextOnly)
{
    GUI::GUIScene* screen = AddScreen(5, u"Plain");
    Initialise();
    gui->ShowScreen(5);
    ASSERT_TRUE(screen->IsShown());
    Make(0);
    movie->Rewind();
    // Set before any request is written, so every update below runs with the outro pending.
    movie->SetOutroPending(true);

    View()->SetVariable("_root.WaitingToBeStopped", KitValue::Number(3), KitSetVar_Sticky);
    movie->Update(0.016f, 0.016f, false);
    KitValue left;
    ASSERT_TRUE(View()->GetVariable(&left, "_root.WaitingToBeStopped"));
    EXPECT_EQ(left.type, KitValue_Number) << "a number is left alone";
    View()->SetVariable("_root.WaitingToBeStopped", KitValue::String(""), KitSetVar_Sticky);
    movie->Update(0.016f, 0.016f, false);
    ASSERT_TRUE(View()->GetVariable(&left, "_root.WaitingToBeStopped"));
    EXPECT_EQ(left.type, KitValue_String) << "an empty text is not reset";
    EXPECT_TRUE(Movie(u"Plain")->IsPlaying());

    // The same request passes through two updates. The loading one must leave it in place, since
    // the next update, with loading over, still finds the name and acts on it.
    View()->SetVariable("_root.WaitingToBeStopped", KitValue::String("Plain"), KitSetVar_Sticky);
    movie->Update(0.016f, 0.016f, true);
    EXPECT_TRUE(Movie(u"Plain")->IsPlaying()) << "not while loading";
    movie->Update(0.016f, 0.016f, false);
    View()->GetVariable(&left, "_root.WaitingToBeStopped");
    EXPECT_EQ(left.type, KitValue_Undefined) << "undefined again";
    EXPECT_EQ(Movie(u"Plain")->GetPlayState(), GUI::MovieFinished) << "the screen's movie was stopped";
}

TEST_F(MovieObject, QueuedTextsGoOncePerIdWithTheLatestTextInFirstQueuedOrder)
{
    Make(0);
    movie->FlushTokenValues(false);
    EXPECT_EQ(Batches(), 0u) << "nothing pending, nothing invoked";
    // Id 5 is queued twice around id 7. Its entry keeps the first place and takes the later text,
    // so the batch holds ids 5, 7 with texts C, B.
    movie->QueueTokenValue(5, YDString(u"A"));
    movie->QueueTokenValue(7, YDString(u"B"));
    movie->QueueTokenValue(5, YDString(u"C"));
    movie->FlushTokenValues(true);
    EXPECT_EQ(Batches(), 0u) << "a movie without flag 0x10 waits out the loading screen";
    // The flush held back by loading must not drop its entries; this one sends them without their
    // being queued again.
    movie->FlushTokenValues(false);
    EXPECT_EQ(Batches(), 1u);
    int32_t ids[2] = {};
    View()->GetVariableArray(KitArray_Int, "TokenManager.BatchTokenReplacementCallbackIDs", 0, ids, 2);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], 7);
    const auto texts = FlashStandIn::Control::TokenTexts(View());
    EXPECT_EQ(texts.at(5), u"C");
    EXPECT_EQ(texts.at(7), u"B");
    EXPECT_TRUE(movie->GetPendingTokenIds().empty());

    // Many ids at once: each still goes once, with its latest text, in first-queued order.
    FlashStandIn::Control::ClearRecords(View());
    // Ids run downwards from 300 to 101, so first-queued order differs from sorted order: slot 0
    // must hold 300 and slot 199 must hold 300 - 199 = 101. The second round meets 200 known ids,
    // so it changes texts and adds no entries.
    for (int round = 0; round < 2; ++round)
        for (int32_t id = 300; id > 100; --id)
            movie->QueueTokenValue(id, YDString(round == 0 ? u"old" : u"new"));
    EXPECT_EQ(movie->GetPendingTokenIds().size(), 200u);
    movie->FlushTokenValues(false);
    EXPECT_EQ(Batches(), 1u);
    int32_t many[200] = {};
    View()->GetVariableArray(KitArray_Int, "TokenManager.BatchTokenReplacementCallbackIDs", 0, many, 200);
    EXPECT_EQ(many[0], 300);
    EXPECT_EQ(many[199], 101);
    const auto manyTexts = FlashStandIn::Control::TokenTexts(View());
    EXPECT_EQ(manyTexts.at(101), u"new");
    EXPECT_EQ(manyTexts.at(300), u"new");
}

// Guards against state left over from a larger earlier flush: the pending list shrinks from 150
// entries to 100 and then to 3, and neither old entries nor old texts may slip into a later batch.
TEST_F(MovieObject, LaterFramesSendOnlyTheirOwnTexts)
{
    Make(0);
    // A large frame (searched through the index), then smaller ones over the same ids.
    for (int32_t id = 0; id < 150; ++id)
        movie->QueueTokenValue(id, YDString::Formatted(u"a long first-frame text %d", id));
    movie->FlushTokenValues(false);
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        FlashStandIn::Control::ClearRecords(View());
        const int32_t count = frame == 0 ? 100 : 3;
        // Only even ids are queued again: 0 to 198 in the first of these frames, then 0, 2 and 4.
        // Odd ids such as 1 and 149 must keep their first text throughout.
        for (int32_t id = 0; id < count; ++id)
            movie->QueueTokenValue(id * 2, YDString::Formatted(u"f%d-%d", frame, id));
        // Id 0 is already pending from the loop, so this replaces its text and the pending count
        // stays at count.
        movie->QueueTokenValue(0, YDString(u"last"));
        EXPECT_EQ(movie->GetPendingTokenIds().size(), size_t(count));
        movie->FlushTokenValues(false);
        EXPECT_EQ(Batches(), 1u);
        // The texts build up over the whole life of the view; clearing the records does not remove
        // them. That is how id 6, sent as f0-3 in the first of these frames, can still be checked
        // after the second.
        const auto texts = FlashStandIn::Control::TokenTexts(View());
        EXPECT_EQ(texts.at(0), u"last");
        EXPECT_EQ(texts.at(2), frame == 0 ? u"f0-1" : u"f1-1");
        EXPECT_EQ(texts.at(1), u"a long first-frame text 1");
        EXPECT_EQ(texts.at(149), u"a long first-frame text 149");
        EXPECT_EQ(texts.at(6), u"f0-3") << "an id of an earlier frame keeps its text";
    }
}

TEST_F(MovieObject, ATextQueuedDuringAFlushForAnIdAlreadySentGoesInTheNextPass)
{
    Make(0);
    int calls = 0;
    // The double stands in for the movie's own batch function and so runs in the middle of
    // FlushTokenValues, the moment at which a script could cause another change.
    FlashStandIn::Control::SetViewDouble(View(), "TokenManager.PerformBatchTokenReplacements",
                                         [&](FlashStandIn::DoubleCall& call) {
                                             ++calls;
                                             int32_t id = 0;
                                             call.view.GetVariableArray(
                                                 KitArray_Int, "TokenManager.BatchTokenReplacementCallbackIDs", 0, &id, 1);
                                             sentIds.push_back({id});
                                             // Queues on the first call only; otherwise each pass
                                             // would cause another and the count of 2 could not
                                             // hold. The id is the one just sent, so it must count
                                             // as pending again and not be dropped as a duplicate.
                                             if (calls == 1)
                                                 movie->QueueTokenValue(5, YDString(u"changed"));
                                             return true;
                                         });
    movie->QueueTokenValue(5, YDString(u"first"));
    movie->FlushTokenValues(false);
    EXPECT_EQ(calls, 2) << "the change made during the call is sent in a second pass";
    ASSERT_EQ(sentIds.size(), 2u);
    EXPECT_EQ(sentIds[1], (std::vector<int32_t>{5}));
    const char16_t* text = nullptr;
    // The second pass writes its batch from slot 0 again, so the slot now holds the newer text.
    View()->GetVariableArray(KitArray_WideString, "TokenManager.BatchTokenReplacementValues", 0, &text, 1);
    EXPECT_EQ(std::u16string(text), u"changed");
}

TEST_F(MovieObject, AFlushStopsAfterElevenPassesAndCarriesTheRestToTheNextFrame)
{
    Make(0);
    int32_t next = 100;
    std::vector<int32_t> firstSent;
    FlashStandIn::Control::SetViewDouble(View(), "TokenManager.PerformBatchTokenReplacements",
                                         [&](FlashStandIn::DoubleCall& call) {
                                             int32_t id = 0;
                                             call.view.GetVariableArray(
                                                 KitArray_Int, "TokenManager.BatchTokenReplacementCallbackIDs", 0, &id, 1);
                                             firstSent.push_back(id);
                                             // Each pass queues a fresh id, so the pending list
                                             // never empties and only the pass limit can end the
                                             // flush.
                                             movie->QueueTokenValue(next++, YDString(u"again"));
                                             return true;
                                         });
    movie->QueueTokenValue(1, YDString(u"start"));
    movie->FlushTokenValues(false);
    ASSERT_EQ(firstSent.size(), static_cast<size_t>(GUI::ScaleformMovie::MaxFlushPasses));
    // Pass 1 sends id 1 and queues 100, pass 2 sends 100 and queues 101, and so on: pass 11 sends
    // 109 and queues 110, which is left over.
    EXPECT_EQ(firstSent.back(), 109);
    EXPECT_EQ(movie->GetPendingTokenIds(), (std::vector<int32_t>{110})) << "queued by the last pass, kept";
    movie->FlushTokenValues(false);
    ASSERT_EQ(firstSent.size(), 2u * GUI::ScaleformMovie::MaxFlushPasses);
    // The second flush has a full set of passes of its own, so index 11, the first entry after the
    // earlier eleven, must be the carried id 110.
    EXPECT_EQ(firstSent[GUI::ScaleformMovie::MaxFlushPasses], 110) << "the carried entry went first in the next frame";
}

TEST_F(MovieObject, ObserversByNameAndByIdShareOneIdSpace)
{
    Make(0);
    Initialise();
    const int32_t id = movie->AddTokenObserver(YDString(u"label"), YDString(u"GUI.TestString"), YDString(u"second"));
    // Generated ids count down from one below the largest int32_t, far from the small ids a movie
    // picks for itself. The next new name gets 2147483645.
    EXPECT_EQ(id, 2147483646);
    // A known name returns its existing id. The second name is taken over, while the observed path
    // stays as it was.
    EXPECT_EQ(movie->AddTokenObserver(YDString(u"label"), YDString(u"GUI.TestInt"), YDString(u"other")), id);
    GUI::ScaleformTokenObserver* observer = movie->FindTokenObserver(id);
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(Utf8(observer->GetPath()), "GUI.TestString") << "the text of an existing name stays";
    EXPECT_EQ(Utf8(observer->GetSecondName()), "other");
    EXPECT_EQ(movie->AddTokenObserver(YDString(u"next"), YDString(u"GUI.TestInt"), YDString()), 2147483645);

    EXPECT_EQ(movie->AddTokenObserverWithID(9, YDString(u"GUI.TestInt"), 0.5f), 9);
    EXPECT_EQ(Utf8(movie->FindTokenObserver(9)->GetName()), "_cb9");
    // Adding by id follows the opposite rule to adding by name: the path is replaced. The interval
    // stays at 0.5 although this call passes 0.
    EXPECT_EQ(movie->AddTokenObserverWithID(9, YDString(u"GUI.TestBool"), 0.0f), 9);
    EXPECT_EQ(Utf8(movie->FindTokenObserver(9)->GetPath()), "GUI.TestBool");
    EXPECT_EQ(movie->FindTokenObserver(9)->GetUpdateInterval(), 0.5f);
    // A movie's id that meets a generated one replaces that observer's text.
    EXPECT_EQ(movie->AddTokenObserverWithID(id, YDString(u"GUI.TestBool"), 0.0f), id);
    EXPECT_EQ(Utf8(movie->FindTokenObserver(id)->GetPath()), "GUI.TestBool");
    // Three observers exist: "label", "next" and id 9. Meeting an existing id changed that
    // observer and added none.
    EXPECT_EQ(movie->GetTokenObserverCount(), 3);
    // Removal by name still finds the observer whose path was replaced through its id, so it kept
    // its name. The unknown id 12345 is ignored, which leaves only "next".
    movie->RemoveTokenObserver(YDString(u"label"));
    movie->RemoveTokenObserverByID(9);
    movie->RemoveTokenObserverByID(12345);
    EXPECT_EQ(movie->GetTokenObserverCount(), 1);
    movie->Unload();
    EXPECT_EQ(movie->GetTokenObserverCount(), 0);
}

TEST_F(MovieObject, BatchArraysFromTheMovieAddAndRemoveObserversSkippingBadTriples)
{
    Make(0);
    Initialise();
    movie->Rewind();
    // Writes the values from index 0, as the movie's script would leave them for the next Update
    // to collect. Each observer takes three values: id, path and interval.
    auto setAdds = [&](const std::vector<KitValue>& values) {
        View()->SetVariableArray(KitArray_Value, "TokenManager.AddTokenObserverBatchData", 0, values.data(),
                                 static_cast<int32_t>(values.size()), KitSetVar_Sticky);
    };
    // Seven elements: two whole triples and one left over.
    setAdds({KitValue::Number(11.9), KitValue::String("GUI.TestString"), KitValue::Number(0),
             KitValue::Number(12), KitValue::Wide(u"GUI.TestInt"), KitValue::Number(0.25), KitValue::Number(13)});
    movie->Update(0.016f, 0.016f, false);
    EXPECT_EQ(movie->GetTokenObserverCount(), 2);
    ASSERT_NE(movie->FindTokenObserver(11), nullptr) << "ids are truncated toward zero";
    EXPECT_EQ(movie->FindTokenObserver(12)->GetUpdateInterval(), 0.25f);
    // The array is emptied after reading, the left-over seventh element included, so the same
    // triples are not added again in the next frame.
    EXPECT_EQ(View()->GetVariableArraySize("TokenManager.AddTokenObserverBatchData"), 0);

    // Two elements are no triple: left as they are.
    setAdds({KitValue::Number(20), KitValue::String("GUI.TestInt")});
    movie->Update(0.016f, 0.016f, false);
    EXPECT_EQ(View()->GetVariableArraySize("TokenManager.AddTokenObserverBatchData"), 2);

    // Triples whose id, text or interval is of the wrong kind are skipped one by one.
    setAdds({KitValue::String("21"), KitValue::String("GUI.TestInt"), KitValue::Number(0),
             KitValue::Number(22), KitValue::Number(5), KitValue::Number(0),
             KitValue::Number(23), KitValue::String("GUI.TestInt"), KitValue::String("0"),
             KitValue::Number(24), KitValue::String("GUI.TestBool"), KitValue::Number(0)});
    movie->Update(0.016f, 0.016f, false);
    EXPECT_EQ(movie->FindTokenObserver(21), nullptr);
    EXPECT_EQ(movie->FindTokenObserver(22), nullptr);
    EXPECT_EQ(movie->FindTokenObserver(23), nullptr);
    // The one good triple stands last, so finding 24 shows that a bad triple does not end the
    // loop.
    EXPECT_NE(movie->FindTokenObserver(24), nullptr);

    // The unknown id 99 sits between two known ones: it must be passed over without stopping the
    // removal of 24. Id 12 is not listed and has to survive.
    const int32_t removes[] = {11, 99, 24};
    View()->SetVariableArray(KitArray_Int, "TokenManager.RemoveTokenObserverBatchData", 0, removes, 3,
                             KitSetVar_Sticky);
    movie->Update(0.016f, 0.016f, false);
    EXPECT_EQ(movie->FindTokenObserver(11), nullptr);
    EXPECT_EQ(movie->FindTokenObserver(24), nullptr);
    EXPECT_NE(movie->FindTokenObserver(12), nullptr);
    EXPECT_EQ(View()->GetVariableArraySize("TokenManager.RemoveTokenObserverBatchData"), 0);
}

// Follows a value the whole way through the world's own update: the movie asks for an observer,
// the token changes, the observer tick notices it, and the frame update carries the text to the
// view.
TEST_F(GUIWorld, AnAttributeSetThroughTheTokenManagerReachesTheMovieAtTheNextFrame)
{
    Initialise();
    AddScreen(4, u"Inventory");
    gui->ShowScreen(4);
    GUI::ScaleformMovie* movie = Movie(u"Inventory");
    ASSERT_NE(movie, nullptr);
    const KitValue triple[3] = {KitValue::Number(40), KitValue::String("GUI.TestString"), KitValue::Number(0)};
    movie->View()->SetVariableArray(KitArray_Value, "TokenManager.AddTokenObserverBatchData", 0, triple, 3,
                                    KitSetVar_Sticky);
    // One update both registers observer 40 and sends the token's current text, so a new observer
    // need not wait for a change to get its first value.
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(FlashStandIn::Control::TokenTexts(movie->View()).at(40), u"Default");

    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    tokens.Resolve(YDString(u"GUI.TestString"))->FromString(YDString(u"Changed"));
    // The tick only leaves the new text waiting in the movie. The view still shows the old one
    // until the next gui->Update flushes it.
    tokens.TickObservers(0.016f);
    EXPECT_EQ(FlashStandIn::Control::TokenTexts(movie->View()).at(40), u"Default") << "sent with the frame";
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(FlashStandIn::Control::TokenTexts(movie->View()).at(40), u"Changed");
}
}
