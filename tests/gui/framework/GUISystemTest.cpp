// The GUI system's development aids on loaded movies and its log window.

#include "gui/framework/GUIScene.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "messages/game/LogWindowMessages.h"

#include <gtest/gtest.h>

#include <variant>

namespace
{
using YDBase::YDString;

class GUISystemMovies : public ::testing::Test
{
protected:
    GUISystemMovies() : movie(GUI::MovieManager::GetInstance().LoadMovie(YDString(u"Inventory"))) {}
    ~GUISystemMovies() override { GUI::MovieManager::GetInstance().UnloadMovie(YDString(u"Inventory")); }

    GUI::QuellmoorGUISystem gui;
    GUI::Movie& movie;
};

TEST_F(GUISystemMovies, TheHelpersAreCalledOnTheLoadedMovieOnly)
{
    gui.PrintMovieHierarchy(YDString(u"Inventory"));
    gui.CallFunctionOnMovie(YDString(u"Inventory"), YDString(u"a"), YDString(u"b"));
    EXPECT_FALSE(gui.IsMovieOnStage(YDString(u"Inventory"), YDString(u"root.bag"))) << "a movie that says nothing";
    movie.SetAnswer(YDString(u"MovieUtils.IsMovieOnStage"), true);
    EXPECT_TRUE(gui.IsMovieOnStage(YDString(u"Inventory"), YDString(u"root.bag")));
    movie.SetAnswer(YDString(u"MovieUtils.IsMovieOnStage"), YDString(u"yes"));
    EXPECT_FALSE(gui.IsMovieOnStage(YDString(u"Inventory"), YDString(u"root.bag"))) << "only a boolean counts";

    const std::vector<GUI::MovieInvoke>& invokes = movie.GetInvokes();
    ASSERT_EQ(invokes.size(), 5u);
    EXPECT_EQ(invokes[0].method, u"MovieUtils.PrintHierarchy");
    EXPECT_TRUE(invokes[0].arguments.empty());
    EXPECT_EQ(invokes[1].method, u"MovieUtils.CallFunctionOnMovie");
    ASSERT_EQ(invokes[1].arguments.size(), 2u);
    EXPECT_EQ(std::get<YDString>(invokes[1].arguments[0]), u"a");
    EXPECT_EQ(std::get<YDString>(invokes[1].arguments[1]), u"b");
    EXPECT_EQ(invokes[2].method, u"MovieUtils.IsMovieOnStage");
    ASSERT_EQ(invokes[2].arguments.size(), 1u);
    EXPECT_EQ(std::get<YDString>(invokes[2].arguments[0]), u"root.bag");

    // A movie that is not loaded is not on stage and is not called.
    movie.ClearInvokes();
    gui.PrintMovieHierarchy(YDString(u"Journal"));
    gui.CallFunctionOnMovie(YDString(u"Journal"), YDString(u"a"), YDString(u"b"));
    EXPECT_FALSE(gui.IsMovieOnStage(YDString(u"Journal"), YDString(u"x")));
    EXPECT_TRUE(movie.GetInvokes().empty());
}

TEST(GUISystemLogWindow, KeepsTheLinesSentToItInOrder)
{
    GUI::QuellmoorGUISystem gui;
    EXPECT_TRUE(gui.OfferMessage(GUI::PrintToLogWindowMessage(YDString(u"first"), YDString(), true)));
    EXPECT_TRUE(gui.OfferMessage(GUI::PrintToLogWindowMessage(YDString(u"second"), YDString(u"combat"), true)));
    const auto& lines = gui.GetLogWindowLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, u"first");
    EXPECT_TRUE(lines[0].channel.IsEmpty());
    EXPECT_EQ(lines[1].text, u"second");
    EXPECT_EQ(lines[1].channel, u"combat");
}
}
