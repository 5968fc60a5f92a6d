#include "../../client/OptionsTestSupport.h"

#include "client/options/DebugOptions.h"
#include "gui/screens/GUIDebugOptions.h"
#include "messages/MessageCatalogue.h"
#include "messages/core/MessageManager.h"

#include <gtest/gtest.h>

#include <map>

TEST(DebugOptionsScreen, ShowingListsToggleAndSlidersAndClosingCommitsWithoutWritingSwitches)
{
    OptionsTest::World world;
    const std::string debug = "[DebugOptions]\r\nDelayCameraLookTime=0.5\r\n";
    world.WriteIni(debug);
    CreateClientOptions();
    GUI::Movie& movie = GUI::MovieManager::GetInstance().LoadMovie(YDBase::YDString(u"DebugOptions"));
    movie.ClearInvokes();

    GUI::GUIDebugOptions screen;
    EXPECT_EQ(screen.GetLayer(), 8);
    screen.Show();
    int toggles = 0;
    std::map<std::string, std::vector<double>> sliders;
    for (const GUI::MovieInvoke& invoke : movie.GetInvokes())
    {
        const std::string name = OptionsTest::Text(std::get<YDBase::YDString>(invoke.arguments[0]));
        if (invoke.method == u"DebugOptions.AddToggle")
            ++toggles;
        else if (invoke.method == u"DebugOptions.AddSlider")
            sliders[name] = {std::get<double>(invoke.arguments[1]), std::get<double>(invoke.arguments[2]),
                             std::get<double>(invoke.arguments[3])};
        EXPECT_NE(name, "DefaultSubmissionQueue");
    }
    EXPECT_EQ(toggles, 28);
    ASSERT_EQ(sliders.size(), 3u);
    EXPECT_EQ(sliders["DelayCameraLookTime"], (std::vector<double>{0.5, 0.0, static_cast<double>(0.8f)}));
    EXPECT_EQ(sliders["DelayCameraLookOffset"], (std::vector<double>{30.0, 0.0, 30.0}));
    EXPECT_EQ(sliders["ScreenEdgePanningPixels"], (std::vector<double>{1.0, 0.0, 20.0}));

    GetLiveClientOptions()->GetDebugOptions().SkipCharGen().SetValue(true);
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
    GUI::MovieManager::GetInstance().UnloadMovie(YDBase::YDString(u"DebugOptions"));
}
