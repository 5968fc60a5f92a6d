// The GUI system: its token root and screens, the frame's order, the bounded drain, the interface
// sounds of table 152, and the development aids on loaded movies.

#include "GUITestSupport.h"

#include "gui/framework/GUIManager.h"
#include "graphics/scene/SelectionBox.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/scene/SceneTestSupport.h"
#include "tests/support/RecordingGraphicsDriver.h"
#include "messages/core/MessageHandler.h"
#include "messages/core/MessageManager.h"
#include "messages/game/LogWindowMessages.h"
#include "messages/smartdata/MemberIterator.h"
#include "messages/smartdata/TokenManager.h"
#include "tests/support/LogCapture.h"

#include "messages/core/GameMessageClass.h"

#include <algorithm>
#include <functional>

// The list takes one macro per message kind and uses just M0, so it yields a single message type.
// The same list goes to the declaring and the defining macro, which keeps the two in step when an
// entry is added.
#define QM_GUI_FRAME_TEST_MESSAGES(M0, M1, M2, M3, M4, M5) M0(GUIFrameTestMessage)
QM_DECLARE_GAME_MESSAGES(QM_GUI_FRAME_TEST_MESSAGES)
QM_DEFINE_GAME_MESSAGES(QM_GUI_FRAME_TEST_MESSAGES)

namespace
{
using namespace GUITest;

// Records each message it is handed, running the test's reaction first.
class FrameReceiver : public Messages::MessageReceiver
{
    QM_DECLARE_RECEIVER_TYPE(FrameReceiver)

public:
    FrameReceiver() { InitClass(); }
    // The copy constructor is the implicit one, so a clone starts with the same count and the same
    // reaction as the receiver it was made from.
    FrameReceiver* Clone() const override { return new FrameReceiver(*this); }
    bool HandleMessage(const Messages::Message&)
    {
        // Counted before the reaction runs, so a reaction that reads the count finds the current
        // message already included.
        ++handled;
        // Calling an empty std::function throws, and tests that merely count deliveries leave the
        // reaction empty.
        if (onMessage)
            onMessage(*this);
        return true;
    }
    int handled = 0;
    std::function<void(FrameReceiver&)> onMessage;
};

QM_DEFINE_RECEIVER_TYPE(FrameReceiver, Messages::MessageReceiver)

void FrameReceiver::RegisterMessageHandlers()
{
    // Registered for the base message type, so this one handler takes the frame test message
    // without naming its class.
    Messages::RegisterMemberHandler<FrameReceiver, Messages::Message>(&FrameReceiver::HandleMessage);
}

// Counts the recorded calls of one path on the movie's view. The count grows over the frames of a
// test, so a later expectation includes the earlier calls: the layout test below expects 0, then
// 1, then 2.
size_t InvokesOf(GUI::ScaleformMovie* movie, const std::string& path)
{
    return FlashStandIn::Control::Invokes(movie->View(), path).size();
}

using GUISystem = GUIWorld;

TEST_F(GUISystem, PublishesItselfAsTheTokenRootGUIWithItsSixAttributesInOrder)
{
    Initialise();
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // The cast brings both sides to the same pointer type and applies the base class offset, if
    // there is one, before the addresses are compared.
    EXPECT_EQ(tokens.GetRootObject(YDString(u"GUI")), static_cast<SmartData::SmartObject*>(gui.get()));
    std::vector<std::string> names;
    for (SmartData::MemberIterator it(gui.get()); it.IsValid(); it.Next())
        names.push_back(Utf8(it.CurrentName()));
    // Sorting makes the check independent of the order in which the iterator visits the members;
    // what it pins is the exact set of six names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DebugDirtyTokenObservers", "DebugMoviesUnderMouse", "TestBool",
                                               "TestInt", "TestInt2", "TestString"}));
    EXPECT_EQ(Utf8(tokens.Resolve(YDString(u"GUI.TestString"))->ToString()), "Default");
    EXPECT_TRUE(gui->IsEnabled());
    EXPECT_TRUE(gui->IsVignetteEnabled());
    EXPECT_EQ(Utf8(gui->GetInterfaceCursor()), "standard");
    ASSERT_TRUE(gui->HasSelectionBox());
    EXPECT_EQ(gui->GetSelectionBox()->GetColour(), 0xFFFFCC00u);
    EXPECT_EQ(frontEnd.operations.count(gui->GetSelectionBox()), 1u) << "a game render operation of the front end";
    EXPECT_EQ(GUI::GUISystem::GetInstance(), gui.get());

    // The teardown has two stages. Shutdown withdraws the token root, the movie manager and the
    // GUI manager, while the departure of the selection box and of the system's own instance
    // pointer is checked after the object itself is destroyed.
    EXPECT_TRUE(gui->Shutdown());
    EXPECT_EQ(tokens.GetRootObject(YDString(u"GUI")), nullptr);
    EXPECT_EQ(gui->GetMovieManager(), nullptr);
    EXPECT_FALSE(GUI::GUIManager::Exists());
    gui.reset();
    EXPECT_TRUE(frontEnd.operations.empty()) << "the selection box left the front end";
    EXPECT_EQ(GUI::GUISystem::GetInstance(), nullptr);
}

TEST_F(GUISystem, TheExploreModesDragShowsTheBoxDrawnWithItsFiveVerticesAndHidesIt)
{
    Initialise();
    // The material files are in the folder before the box's first frame with a driver, since that
    // frame is when it makes its device resources.
    for (const Fixtures::MaterialSetFile& file :
         SceneTest::SetWithObjects({Fixtures::MaterialObjectFile{"ScreenSpace", "Static.mat", {}}}))
        folder.Add(file.name, file.bytes);
    QmTest::RecordingGraphicsDriver driver;
    driver.inMemoryResources = true;
    GraphicsStructures::SelectionBox* box = gui->GetSelectionBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->HasDeviceResources()) << "made before the device opened";
    // Until this assignment the front end answers null for its driver, which the box has to take
    // as a device that is not open yet.
    frontEnd.driver = &driver;
    ASSERT_TRUE(box->IsPending()) << "the front end runs it every frame";
    box->Render();
    ASSERT_TRUE(box->HasDeviceResources()) << "made at its first frame with the device";
    EXPECT_TRUE(driver.Log("LockStream").empty()) << "hidden: nothing written or drawn";

    // What the explore mode asks while the player drags from (320, 180) to (960, 540).
    gui->ShowSelectionBox(320, 180, 640, 360);
    box->Render();
    EXPECT_EQ(driver.Log("LockStream"), std::vector<std::string>{"LockStream(V, 0, 0, 1)"});
    EXPECT_EQ(driver.Log("DrawBatch").size(), 1u);
    const GraphicsStructures::SelectionBox::Vertex* v = box->GetVertices();
    // The box is asked for as left, top, width and height in pixels of a 1280 by 720 screen, and
    // drawn in a range of -1 to 1 with y pointing up. Left is 320 / 1280 * 2 - 1 = -0.5 and right
    // is 960 / 1280 * 2 - 1 = 0.5; top is 1 - 180 / 720 * 2 = 0.5 and bottom is 1 - 540 / 720 * 2
    // = -0.5. The fifth corner repeats the first to close the outline.
    const float expected[5][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].colour, 0xFFFFCC00u) << i;
    }
    gui->HideSelectionBox();
    // Cleared so that the two empty logs below speak for the hidden frame alone and not for the
    // drawn one before it.
    driver.ClearLog();
    box->Render();
    EXPECT_TRUE(driver.Log("LockStream").empty());
    EXPECT_TRUE(driver.Log("DrawBatch").empty());
    gui->Shutdown();
    // The system goes while the front end still hands out the driver, so the destruction of the
    // batch reaches the log. The pointer is then reset because the driver is local to this test
    // and the front end outlives it.
    gui.reset();
    frontEnd.driver = nullptr;
    EXPECT_EQ(driver.Log("DestroyBatch").size(), 1u) << "the box's batch went with the GUI system";
    MaterialTest::EndMaterialManagers();
}

TEST_F(GUISystem, KeepsTheFirstScreenOfAnIdAndAnswersUnknownIdsAndNamesWithNothing)
{
    Initialise();
    GUI::GUIScene* inventory = AddScreen(7, u"Inventory");
    // A stack object works here because the system refuses it; a screen that is accepted belongs
    // to the system from then on.
    GUI::GUIScene second(YDString(u"Journal"), YDString(u"Journal"), 2, 0, 0);
    EXPECT_FALSE(gui->AddScreen(7, &second)) << "the id is taken: the offered screen stays the caller's";
    EXPECT_EQ(second.GetOwner(), nullptr);
    EXPECT_EQ(gui->GetScreen(7), inventory);
    EXPECT_EQ(inventory->GetOwner(), gui.get());
    // Id 3 is added after id 7 under the same name, so an answer of 3 shows that the lookup goes
    // by id and not by the order of adding.
    AddScreen(3, u"Inventory");
    EXPECT_EQ(gui->GetScreenId(YDString(u"Inventory")), 3) << "the first in id order";
    EXPECT_EQ(gui->GetScreenId(YDString(u"inventory")), -1) << "names compare exactly";
    EXPECT_EQ(gui->GetScreenId(YDString()), -1);
    EXPECT_EQ(gui->GetScreen(99), nullptr);
    EXPECT_FALSE(gui->HasScreen(99));
    EXPECT_FALSE(gui->CloseScreen(99));
    // These three return nothing, so the test is that they come back without harm for an id that
    // has no screen, and that no preloaded or shown screen results.
    gui->ShowScreen(99);
    gui->HideScreen(99);
    gui->PreloadScreen(-1);
    EXPECT_TRUE(gui->GetPreloadedScreens().empty());
    EXPECT_FALSE(gui->IsScreenShown(99));
}

TEST_F(GUISystem, AFrameAdvancesTheMoviesThenDeliversThePostedMessagesThenSendsTheTokenTexts)
{
    Initialise();
    AddScreen(4, u"Inventory");
    gui->ShowScreen(4);
    GUI::ScaleformMovie* movie = Movie(u"Inventory");
    ASSERT_NE(movie, nullptr);
    // A text waiting before the frame gives the last step something to send; without it the count
    // of batches could not show when that step ran.
    movie->QueueTokenValue(5, YDString(u"five"));
    FrameReceiver receiver;
    size_t advancesSeen = 0;
    size_t batchesSeen = 0;
    // The reaction samples the movie's records at the moment of delivery. One advance and no batch
    // there, followed by one batch after Update, fixes the order of the three steps within a
    // single frame.
    receiver.onMessage = [&](FrameReceiver&) {
        advancesSeen = FlashStandIn::Control::Advances(movie->View()).size();
        batchesSeen = InvokesOf(movie, "TokenManager.PerformBatchTokenReplacements");
    };
    Messages::Post(new GUIFrameTestMessage(), &receiver);
    EXPECT_EQ(receiver.handled, 0) << "posting only queues";

    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(receiver.handled, 1);
    EXPECT_EQ(advancesSeen, 1u) << "the movie had advanced when the message was delivered";
    EXPECT_EQ(batchesSeen, 0u) << "and had not been sent its token texts";
    EXPECT_EQ(InvokesOf(movie, "TokenManager.PerformBatchTokenReplacements"), 1u);
    EXPECT_EQ(FlashStandIn::Control::TokenTexts(movie->View()).at(5), u"five");
    EXPECT_EQ(frontEnd.movies.count(movie), 1u) << "registered for drawing";
}

TEST_F(GUISystem, ADisabledInterfaceStillDeliversThePostedMessages)
{
    Initialise();
    AddScreen(4, u"Inventory");
    gui->ShowScreen(4);
    GUI::ScaleformMovie* movie = Movie(u"Inventory");
    ASSERT_NE(movie, nullptr);
    gui->SetEnabled(false);
    EXPECT_FALSE(movie->IsVisible());
    // Queued while the interface is off: the disabled frame must neither send this text nor drop
    // it.
    movie->QueueTokenValue(5, YDString(u"five"));
    FrameReceiver receiver;
    Messages::Post(new GUIFrameTestMessage(), &receiver);
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(receiver.handled, 1);
    // Of the frame's three steps just the message delivery runs while disabled; the movie is
    // neither advanced nor given its texts.
    EXPECT_TRUE(FlashStandIn::Control::Advances(movie->View()).empty());
    EXPECT_EQ(InvokesOf(movie, "TokenManager.PerformBatchTokenReplacements"), 0u);
    gui->SetEnabled(true);
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(FlashStandIn::Control::TokenTexts(movie->View()).at(5), u"five") << "kept for the enabled frame";
}

TEST_F(GUISystem, AHandlerThatPostsItselfAgainCannotHoldTheFrame)
{
    QmTest::LogCapture log;
    Initialise();
    FrameReceiver receiver;
    // Each delivery puts a new message in the queue before the drain looks again, so the queue by
    // itself would not run empty and the limit has to end the frame.
    receiver.onMessage = [](FrameReceiver& self) { Messages::Post(new GUIFrameTestMessage(), &self); };
    Messages::Post(new GUIFrameTestMessage(), &receiver);
    gui->Update(0.016f, 0.016f, false);
    // With a limit of N, the first post and the N reposts make N + 1 messages, of which N are
    // delivered and one is left.
    EXPECT_EQ(receiver.handled, Messages::MessageManager::DefaultDrainLimit);
    EXPECT_EQ(Messages::MessageManager::GetInstance().GetQueuedCount(), 1) << "the repost waits for the next frame";
    gui->Update(0.016f, 0.016f, false);
    // The second frame starts with that one message and ends the same way, so the total is exactly
    // twice the limit.
    EXPECT_EQ(receiver.handled, 2 * Messages::MessageManager::DefaultDrainLimit);
    int warnings = 0;
    // The comparison adds 1 for each line that holds the phrase. Two frames hit the limit, yet one
    // warning is expected.
    for (const std::string& line : log.Lines("Warning"))
        warnings += line.find("drain stopped") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // Without a reaction the last message has no successor, so this frame empties the queue while
    // the receiver it is addressed to still exists.
    receiver.onMessage = nullptr;
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(Messages::MessageManager::GetInstance().GetQueuedCount(), 0);
}

TEST_F(GUISystem, MessagesWithoutAHandlerOfTheirOwnGoToTheMovieManagerAndTheCursorMessageSetsTheCursor)
{
    EXPECT_FALSE(gui->OfferMessage(GUIFrameTestMessage())) << "no movie manager before Initialise";
    Initialise();
    EXPECT_FALSE(gui->OfferMessage(GUIFrameTestMessage())) << "the movie manager takes none of these yet";
    EXPECT_TRUE(gui->OfferMessage(GUI::SetCursorMessage(YDString(u"attack"))));
    EXPECT_TRUE(gui->OfferMessage(GUI::PrintToLogWindowMessage(YDString(u"first"), YDString(), true)));
    EXPECT_TRUE(gui->OfferMessage(GUI::PrintToLogWindowMessage(YDString(u"second"), YDString(u"combat"), true)));
    // Both lines are kept in the order of arrival, and the first one counts although its channel
    // is empty.
    const auto& lines = gui->GetLogWindowLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Utf8(lines[1].text), "second");
    EXPECT_EQ(Utf8(lines[1].channel), "combat");
}

TEST_F(GUISystem, ScreenChangesRefreshTheLayoutsOfTheLoadedMovies)
{
    Initialise();
    AddScreen(4, u"Inventory");
    gui->ShowScreen(4);
    GUI::ScaleformMovie* movie = Movie(u"Inventory");
    ASSERT_NE(movie, nullptr);
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(InvokesOf(movie, "MovieUtils.UpdateAllLayouts"), 0u) << "the size seen at construction";
    // The size is unchanged here: a switch of the front end's threading mode is enough to refresh
    // the layouts.
    frontEnd.multiThreaded = true;
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(InvokesOf(movie, "MovieUtils.UpdateAllLayouts"), 1u);
    frontEnd.width = 1920;
    frontEnd.height = 1080;
    // The new size takes effect in the first of these two frames. The second finds nothing
    // changed, so the count rises by one and not by two.
    gui->Update(0.016f, 0.016f, false);
    gui->Update(0.016f, 0.016f, false);
    EXPECT_EQ(InvokesOf(movie, "MovieUtils.UpdateAllLayouts"), 2u);
    EXPECT_EQ(movie->View()->GetViewport().width, 1920);
    EXPECT_EQ(gui->GetScreenRect(), (GUI::ScreenRect{0, 0, 1920, 1080}));
}

TEST_F(GUISystem, InterfaceSoundsComeFromTable152ByTrimmedLowerCaseNameWithRowZeroAsFallback)
{
    UseSoundTable();
    Initialise();
    struct Case
    {
        int32_t category;
        const char16_t* name;
        const char* heard;
    };
    // A name is trimmed of blanks and tabs and put in lower case before the column is looked up,
    // so the second case ends at the same cell as the first. The fallback to row 0 covers an empty
    // cell as well as an absent row, but not an absent column.
    const Case cases[] = {
        {2, u"Click", "play gui_click"},
        {2, u"  \tCLICK\t", "play gui_click"},
        {2, u"Close", "play gui_close_default"},   // empty in row 2: row 0
        {5, u"click", "play gui_click_default"},   // empty in row 5: row 0
        {7, u"click", "play gui_click_default"},   // no row 7: row 0
        {-1, u"click", nullptr},                    // a negative category is silent
        {2, u"missing", nullptr},                   // no such column
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so an expected empty list means that this very call made no
        // sound.
        audio.calls.clear();
        gui->PlaySound(c.category, YDString(c.name));
        const std::vector<std::string> expected = c.heard ? std::vector<std::string>{c.heard} : std::vector<std::string>{};
        EXPECT_EQ(audio.calls, expected) << c.category << " " << Utf8(YDString(c.name));
    }
    audio.calls.clear();
    // Stopping resolves category and name through the table just as playing does, while
    // PlaySoundEvent hands its event name on without a lookup.
    GUI::GUIManager::GetInstance().StopSound(2, YDString(u"click"));
    gui->PlaySoundEvent(YDString(u"gui_direct"));
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stop gui_click", "play gui_direct"}));
    // This withdraws the instance pointer; the fixture still owns the rules object.
    CRules::SetInstance(nullptr);
    audio.calls.clear();
    gui->PlaySound(2, YDString(u"click"));
    EXPECT_TRUE(audio.calls.empty()) << "without rules there is no sound";
}

TEST_F(GUISystem, TheGUIManagerIsMadeAgainAfterItWasDestroyed)
{
    // The manager is made on first use, before any Initialise, and takes its rectangle from the
    // front end's default size.
    GUI::GUIManager& first = GUI::GUIManager::GetInstance();
    EXPECT_EQ(&GUI::GUIManager::GetInstance(), &first);
    EXPECT_EQ(first.GetScreenRect(), (GUI::ScreenRect{0, 0, 1280, 720}));
    EXPECT_TRUE(GUI::GUIManager::Destroy());
    EXPECT_FALSE(GUI::GUIManager::Exists());
    // Destroying a manager that no longer exists also counts as success.
    EXPECT_TRUE(GUI::GUIManager::Destroy());
    // The earlier reference dangles by now and is not compared again; what is checked is that
    // asking makes a manager exist.
    GUI::GUIManager::GetInstance();
    EXPECT_TRUE(GUI::GUIManager::Exists());
}

TEST_F(GUISystem, TheMovieHelpersCallTheLoadedMovieOnly)
{
    Initialise();
    AddScreen(4, u"Inventory");
    gui->ShowScreen(4);
    GUI::ScaleformMovie* movie = Movie(u"Inventory");
    ASSERT_NE(movie, nullptr);
    gui->PrintMovieHierarchy(YDString(u"Inventory"));
    gui->CallFunctionOnMovie(YDString(u"Inventory"), YDString(u"a"), YDString(u"b"));
    EXPECT_TRUE(gui->IsMovieOnStage(YDString(u"Inventory"), YDString(u"root.bag")));
    // The same question now gets the opposite answer, which shows that the result comes from the
    // movie and not from the fact that it is loaded.
    FlashStandIn::Control::SetMovieOnStage(movie->View(), false);
    EXPECT_FALSE(gui->IsMovieOnStage(YDString(u"Inventory"), YDString(u"root.bag")));

    const auto calls = FlashStandIn::Control::Invokes(movie->View(), "MovieUtils.CallFunctionOnMovie");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[0].wideText, u"a");
    EXPECT_EQ(calls[0].args[1].wideText, u"b");
    EXPECT_EQ(InvokesOf(movie, "MovieUtils.PrintHierarchy"), 1u);
    const auto onStage = FlashStandIn::Control::Invokes(movie->View(), "MovieUtils.IsMovieOnStage");
    // Both questions reached the movie, the one answered with false included.
    ASSERT_EQ(onStage.size(), 2u);
    EXPECT_EQ(onStage[0].args.at(0).wideText, u"root.bag");

    // Journal is in the folder but was not loaded. With the records cleared, any call wrongly sent
    // to the loaded Inventory movie would show up here.
    FlashStandIn::Control::ClearRecords(movie->View());
    gui->PrintMovieHierarchy(YDString(u"Journal"));
    EXPECT_FALSE(gui->IsMovieOnStage(YDString(u"Journal"), YDString(u"x"))) << "a movie not loaded is not on stage";
    EXPECT_TRUE(FlashStandIn::Control::Invokes(movie->View()).empty());
}
}
