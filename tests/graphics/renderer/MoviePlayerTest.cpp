// The headless front end's movie player and cutscene framing: a started movie plays until the
// frame's end, and a framed cutscene keeps to a centred 16:9 band of a wider back buffer.

#include "graphics/renderer/GraphicsInternal.h"
#include "tests/graphics/driver/ManagerFixture.h"

namespace MoviePlayerTestLocal
{
class HeadlessMovies : public DriverTest::ManagerFixture
{
protected:
    void TearDown() override
    {
        frontEnd.Shutdown();
        ManagerFixture::TearDown();
    }
    Ydrin::GraphicsInternal frontEnd;
};

TEST_F(HeadlessMovies, AMoviePlaysUntilTheFramesEndAndNothingPlaysWithoutAPlayer)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1280, 720, false, true));
    EXPECT_FALSE(frontEnd.PlayMovie(YDBase::YDString()));
    EXPECT_TRUE(frontEnd.PlayMovie(YDBase::YDString(u"C:\\game\\movies\\intro.bik")));
    EXPECT_TRUE(frontEnd.IsMoviePlaying());
    frontEnd.RenderFrame();
    frontEnd.EndFrame();
    EXPECT_FALSE(frontEnd.IsMoviePlaying());

    frontEnd.SetHasMoviePlayer(false);
    EXPECT_FALSE(frontEnd.HasMoviePlayer());
    EXPECT_FALSE(frontEnd.PlayMovie(YDBase::YDString(u"C:\\game\\movies\\intro.bik")));
}

TEST_F(HeadlessMovies, CutsceneFramingNarrowsOnlyABackBufferWiderThanSixteenByNine)
{
    const struct
    {
        int32_t width;
        int32_t height;
        int32_t bandX;
        int32_t bandWidth;
    } cases[] = {{2560, 1080, 320, 1920}, {1920, 1080, 0, 1920}, {1024, 768, 0, 1024}};
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1280, 720, false, true));
    for (const auto& c : cases)
    {
        frontEnd.ChangeDisplayMode(window, c.height, c.width, false);
        ASSERT_EQ(frontEnd.GetRenderWidth(), c.width);
        int32_t x = -1;
        int32_t width = -1;
        frontEnd.SetCutsceneFraming(true);
        frontEnd.GetCutsceneBand(x, width);
        EXPECT_EQ(x, c.bandX) << c.width;
        EXPECT_EQ(width, c.bandWidth) << c.width;
        frontEnd.SetCutsceneFraming(false);
        frontEnd.GetCutsceneBand(x, width);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(width, c.width);
    }
}
}
