/*
 * Runs the debug options screen inside the GUI test world and checks what it sends to its movie
 * and what closing it leaves in the options file. The test writes an ini text first and creates
 * the client options after it, so the 0.5 in the text turns up as a slider value. It then shows
 * the screen, sorts the recorded movie calls into toggles and sliders, and finally compares the
 * file before and after hiding.
 */
#include "../../client/OptionsTestSupport.h"
#include "../framework/GUITestSupport.h"

#include "client/options/DebugOptions.h"
#include "gui/screens/GUIDebugOptions.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"

#include <gtest/gtest.h>

#include <map>

using DebugOptionsScreen = GUITest::GUIWorld;

TEST_F(DebugOptionsScreen, ShowingListsToggleAndSlidersAndClosingCommitsWithoutWritingSwitches)
{
    OptionsTest::World world;
    const std::string debug = "[DebugOptions]\r\nDelayCameraLookTime=0.5\r\n";
    world.WriteIni(debug);
    CreateClientOptions();
    AddMovie("DebugOptions.gfx");
    Initialise();

    auto* added = new GUI::GUIDebugOptions();
    ASSERT_TRUE(gui->AddScreen(40, added));
    GUI::GUIDebugOptions& screen = *added;
    EXPECT_EQ(screen.GetLayer(), 8);
    EXPECT_TRUE(screen.Show());
    GUI::ScaleformMovie* movie = screen.FindMovie();
    ASSERT_NE(movie, nullptr);
    int toggles = 0;
    std::map<std::string, std::vector<double>> sliders;
    for (const FlashStandIn::InvokeRecord& invoke : FlashStandIn::Control::Invokes(movie->View()))
    {
        if (invoke.path != "DebugOptions.AddToggle" && invoke.path != "DebugOptions.AddSlider")
            continue;
        const std::string name = OptionsTest::Text(YDBase::YDString(invoke.args.at(0).wideText.c_str()));
        if (invoke.path == "DebugOptions.AddToggle")
            ++toggles;
        else
            sliders[name] = {invoke.args.at(1).number, invoke.args.at(2).number, invoke.args.at(3).number};
        EXPECT_NE(name, "DefaultSubmissionQueue");
    }
    EXPECT_EQ(toggles, 28);
    ASSERT_EQ(sliders.size(), 3u);
    // The maximum is widened from float because that is the number the movie receives; the double
    // literal 0.8 is a slightly different value and would not compare equal.
    EXPECT_EQ(sliders["DelayCameraLookTime"], (std::vector<double>{0.5, 0.0, static_cast<double>(0.8f)}));
    EXPECT_EQ(sliders["DelayCameraLookOffset"], (std::vector<double>{30.0, 0.0, 30.0}));
    EXPECT_EQ(sliders["ScreenEdgePanningPixels"], (std::vector<double>{1.0, 0.0, 20.0}));

    GetLiveClientOptions()->GetDebugOptions().SkipCharGen().SetValue(true);
    // Read after the switch has changed in memory, so a difference found after Hide can only come
    // from closing the screen.
    const std::string before = world.ReadIni();
    screen.Hide();
    EXPECT_FALSE(screen.IsShown());
    EXPECT_EQ(world.ReadIni(), before);
    EXPECT_TRUE(world.online.telemetry.empty());
    EXPECT_EQ(world.ReadIni().rfind(debug, 0), 0u);

    std::unique_ptr<Messages::Message> test(
        MessageCatalogue::GetInterfaceCatalogue().MessageFromText(YDBase::YDString(u"TestMessage 5")));
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(Messages::Send(*test, &screen));
}
