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

TEST(CutsceneFraming, OnlyABackBufferWiderThanSixteenByNineNarrowsToACentredBand)
{
    const struct
    {
        int32_t width;
        int32_t height;
        int32_t bandX;
        int32_t bandWidth;
    } cases[] = {{2560, 1080, 320, 1920}, {1920, 1080, 0, 1920}, {1024, 768, 0, 1024}, {800, 0, 0, 800}};
    for (const auto& c : cases)
    {
        int32_t x = -1;
        int32_t width = -1;
        Ydrin::GraphicsInternal::CutsceneBand(c.width, c.height, x, width);
        EXPECT_EQ(x, c.bandX) << c.width;
        EXPECT_EQ(width, c.bandWidth) << c.width;
    }
}

TEST_F(HeadlessMovies, TheFrontEndUsesTheBandOnlyWhileFramingIsOn)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1280, 720, false, true));
    int32_t x = -1;
    int32_t width = -1;
    frontEnd.SetCutsceneFraming(true);
    frontEnd.GetCutsceneBand(x, width);
    int32_t expectedX = -1;
    int32_t expectedWidth = -1;
    Ydrin::GraphicsInternal::CutsceneBand(frontEnd.GetRenderWidth(), frontEnd.GetRenderHeight(), expectedX, expectedWidth);
    EXPECT_EQ(x, expectedX);
    EXPECT_EQ(width, expectedWidth);
    frontEnd.SetCutsceneFraming(false);
    frontEnd.GetCutsceneBand(x, width);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(width, frontEnd.GetRenderWidth());
}
}
