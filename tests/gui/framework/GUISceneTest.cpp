// Screens through their owner: each show flag through Show, Hide and Close and the next frame, the
// "Cached" attribute, screens no system added, and movies that do not load.

#include "GUITestSupport.h"

#include "tests/support/LogCapture.h"

namespace
{
using namespace GUITest;

class GUIScenes : public GUIWorld
{
protected:
    void SetUp() override
    {
        // The sound table is put in place before the GUI is initialised; the click test needs it
        // to get from a sound's name to gui_click.
        UseSoundTable();
        Initialise();
    }

    // Removing hidden movies and acting on what a movie asks for are left to the next update, so
    // tests call this wherever such a result is to be seen.
    void Frame() { gui->Update(0.016f, 0.016f, false); }
};

TEST_F(GUIScenes, APlainScreenLoadsRegistersAndOnHideIsRemovedAtTheNextFrame)
{
    GUI::GUIScene* screen = AddScreen(4, u"Inventory", 6);
    gui->ShowScreen(4);
    GUI::ScaleformMovie* movie = Movie(u"Inventory");
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(screen->IsShown());
    // The layer given to AddScreen reaches the movie and then the front end, where it shows as
    // "add movie 6".
    EXPECT_EQ(movie->GetLayer(), 6);
    EXPECT_EQ(movie->GetOwnerScreenId(), 4);
    EXPECT_TRUE(movie->IsPlaying());
    EXPECT_EQ(FlashStandIn::Control::Invokes(movie->View(), "StartSceneFromGame").size(), 1u);
    Frame();
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"add movie 6"}));
    EXPECT_TRUE(audio.calls.empty()) << "no click without flag 2";

    gui->HideScreen(4);
    EXPECT_FALSE(screen->IsShown());
    // Hide and Close leave different states: a hidden screen loses its movie at the next frame,
    // while a closed one keeps it loaded but unseen.
    EXPECT_FALSE(screen->IsClosed());
    EXPECT_NE(Movie(u"Inventory"), nullptr) << "stopped, removed at the next frame";
    Frame();
    EXPECT_EQ(Movie(u"Inventory"), nullptr);
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"add movie 6", "remove movie"}));
    EXPECT_TRUE(frontEnd.movies.empty());
    // Counts how often the screen was shown, so hiding it doesn't lower the number.
    EXPECT_EQ(gui->GetScreenShowCount(4), 1);
}

TEST_F(GUIScenes, EachShowFlagAddsItsStep)
{
    GUI::GUIScene* world = AddScreen(1, u"Inventory", 3, GUI::SceneHidesWorld);
    GUI::GUIScene* click = AddScreen(2, u"Journal", 3, GUI::SceneClicks);
    GUI::GUIScene* book = AddScreen(3, u"Outro", 3, GUI::SceneOnBookBack);
    // Has to be added under this fixed id, the one checked when the panel with flag 8 is shown.
    GUI::GUIScene* bookBack = AddScreen(GUI::GUIScene::BookBackScreen, u"BookBack", 1);

    // Flag 1: the world is not rendered while shown; closing keeps the movie, unseen.
    gui->ShowScreen(1);
    // The world goes off before the movie is added, so this call is the first in the list.
    EXPECT_EQ(frontEnd.calls.front(), "world off");
    EXPECT_TRUE(gui->CloseScreen(1));
    EXPECT_EQ(std::count(frontEnd.calls.begin(), frontEnd.calls.end(), "world on"), 1);
    // Already the last call with no frame in between, unlike Hide, whose removal waits for the
    // next frame.
    EXPECT_EQ(frontEnd.calls.back(), "remove movie") << "a closed movie is not drawn";
    EXPECT_TRUE(world->IsClosed());
    ASSERT_NE(Movie(u"Inventory"), nullptr);
    EXPECT_FALSE(Movie(u"Inventory")->IsVisible());
    Frame();
    EXPECT_NE(Movie(u"Inventory"), nullptr) << "a closed movie stays loaded";
    gui->ShowScreen(1);
    EXPECT_TRUE(Movie(u"Inventory")->IsVisible());
    EXPECT_EQ(FlashStandIn::Control::Invokes(Movie(u"Inventory")->View(), "StartSceneFromGame").size(), 1u)
        << "a playing movie shown again does not start its scene again";

    // Flag 2: the "Click" of category 2, each time.
    gui->ShowScreen(2);
    gui->ShowScreen(2);
    // The second click comes from a screen that was already shown. The exact list also shows that
    // screen 1, without flag 2, stayed silent.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"play gui_click", "play gui_click"}));
    EXPECT_TRUE(click->IsShown());

    // Flag 8: the book back shows with the panel, and is not hidden with it.
    gui->ShowScreen(3);
    EXPECT_TRUE(book->IsShown());
    EXPECT_TRUE(bookBack->IsShown());
    EXPECT_NE(Movie(u"BookBack"), nullptr);
    gui->HideScreen(3);
    EXPECT_TRUE(bookBack->IsShown());
}

TEST_F(GUIScenes, AnOutroScreenStaysUntilItsMovieAsksToBeStopped)
{
    GUI::GUIScene* screen = AddScreen(5, u"Outro", 4, GUI::SceneHidesWithOutro);
    gui->ShowScreen(5);
    GUI::ScaleformMovie* movie = Movie(u"Outro");
    ASSERT_NE(movie, nullptr);
    // With 2 given here, the movie is still there after the first frame that follows HideScreen
    // and gone after the second.
    FlashStandIn::Control::SetOutro(movie->View(), 2, "Outro");
    Frame();
    gui->HideScreen(5);
    // The screen counts as hidden at once although its movie is still visible; IsShown says
    // nothing about a running outro.
    EXPECT_FALSE(screen->IsShown());
    EXPECT_TRUE(movie->IsOutroPending());
    const auto scenes = FlashStandIn::Control::Invokes(movie->View(), "PlayScene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0].args.at(0).wideText, u"Outro");
    Frame();
    EXPECT_EQ(Movie(u"Outro"), movie) << "still playing its outro";
    EXPECT_TRUE(movie->IsVisible());
    Frame();
    // The pointer movie must not be followed from here on; only the lookup by name is used.
    EXPECT_EQ(Movie(u"Outro"), nullptr) << "the movie named its screen: it was hidden and removed";
    EXPECT_TRUE(frontEnd.movies.empty());
}

TEST_F(GUIScenes, CachedOnAShowingScreenKeepsTheDefinitionAndTheMovieBothWays)
{
    GUI::GUIScene* screen = AddScreen(4, u"Inventory");
    gui->ShowScreen(4);
    Frame();
    GUI::ScaleformManager* movies = gui->GetMovieManager();
    screen->SetCached(true);
    EXPECT_EQ(gui->GetPreloadedScreens(), (std::vector<int32_t>{4}));
    EXPECT_TRUE(movies->HasDefinition(YDString(u"Inventory")));
    // Takes the screen off the preload list. The definition then has one holder left, the showing
    // movie, and that is enough to keep it.
    screen->SetCached(false);
    EXPECT_TRUE(gui->GetPreloadedScreens().empty());
    EXPECT_TRUE(movies->HasDefinition(YDString(u"Inventory"))) << "the movie is showing: its definition stays";
    ASSERT_NE(Movie(u"Inventory"), nullptr);
    EXPECT_TRUE(Movie(u"Inventory")->IsPlaying());

    // Through the token manager, as a movie sets it.
    screen->SetCached(true);
    // The other order: the movie goes first while the screen is still cached, so now the preload
    // list alone holds the definition.
    gui->HideScreen(4);
    Frame();
    EXPECT_EQ(Movie(u"Inventory"), nullptr);
    EXPECT_TRUE(movies->HasDefinition(YDString(u"Inventory"))) << "a preloaded screen keeps its definition";
    screen->SetCached(false);
    // With neither a movie nor the preload list to hold it, the definition is dropped at once,
    // without a frame.
    EXPECT_FALSE(movies->HasDefinition(YDString(u"Inventory")));
}

TEST_F(GUIScenes, AScreenNoSystemAddedShowsNothingAndSaysSoOnce)
{
    QmTest::LogCapture log;
    // Built directly and not through AddScreen, so it belongs to no system. Its two flags would
    // leave "world off" and a click in the lists if Show got as far as its steps.
    GUI::GUIScene stray(YDString(u"Journal"), YDString(u"Journal"), 2, GUI::SceneHidesWorld | GUI::SceneClicks, 0);
    EXPECT_FALSE(stray.Show());
    stray.Hide();
    stray.Close();
    EXPECT_FALSE(stray.IsShown());
    EXPECT_TRUE(frontEnd.calls.empty());
    EXPECT_TRUE(audio.calls.empty());
    // Show, Hide and Close were all called, yet there is one warning. The unnamed screen is made
    // after this count and is not part of it.
    EXPECT_EQ(log.Lines("Warning").size(), 1u);

    GUI::GUIScene unnamed(YDString(), YDString(u"Journal"), 2, 0, 0);
    EXPECT_FALSE(unnamed.Show()) << "a screen without a movie name shows nothing";
}

TEST_F(GUIScenes, AMovieThatDoesNotLoadLeavesTheScreenShownAndIsLoggedOnce)
{
    QmTest::LogCapture log;
    GUI::GUIScene* screen = AddScreen(6, u"Missing");
    gui->ShowScreen(6);
    // The second show finds no movie either, but must not add a second warning.
    gui->ShowScreen(6);
    EXPECT_TRUE(screen->IsShown());
    EXPECT_EQ(Movie(u"Missing"), nullptr);
    EXPECT_EQ(log.Lines("Warning").size(), 1u);
    Frame();
    // Hiding has to cope with a screen that is shown but has no movie, and the front end must end
    // up with nothing registered.
    gui->HideScreen(6);
    Frame();
    EXPECT_TRUE(frontEnd.movies.empty());
}
}
