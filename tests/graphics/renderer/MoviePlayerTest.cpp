// The headless front end's movie player: a started movie plays until the frame's end.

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
}
