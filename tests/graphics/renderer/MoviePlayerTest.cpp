// The front end's movie player over the headless Direct3D and the headless movie decoder: the
// main renderer owns the player and the front end's movie functions reach it; the main renderer
// draws a movie frame fitted to the display and presents it until the movie ends; a full-screen
// toggle suspends the player while the device resets and a display change rebuilds it for the new
// display.

#include "base/app/services/AppServices.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/materials/ShaderConstantBlock.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/MoviePlayerInternal.h"
#include "graphics/renderer/Renderer.h"
#include "platform/bink/StandIn.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/renderer/MovieTestSupport.h"
#include "tools/fixtures/MovieFixtureSet.h"

#include <algorithm>
#include <string>
#include <vector>

namespace MoviePlayerTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;
using Fixtures::MovieFile;
using YDBase::YDString;
namespace Movies = BinkStandIn::Control;

class FrontEndMovies : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        Movies::ResetAll();
        // The player and the renderer draw through the registered front end's drivers.
        saved = Ydrin::GetAppServices();
        Ydrin::AppServices services = saved;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        for (const auto& [name, bytes] : Fixtures::MovieShaderFiles())
            shaders.Add(name, bytes);
    }

    void TearDown() override
    {
        frontEnd.Shutdown();
        EXPECT_EQ(Movies::OpenMovieCount(), 0);
        Movies::ResetAll();
        MaterialTest::EndMaterialManagers();
        Ydrin::RegisterAppServices(saved);
        manager = D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    // Writes the movie and gives its full path, as the game's movie mode hands it over.
    YDString Write(const std::string& name, const MovieFile& file)
    {
        return QmTest::ScriptFolder::Wide(movies.Write(name, file.Bytes()));
    }

    // A 640 x 480 movie of the frames, with a key frame every `keyEvery` (0: only the first),
    // playing on a full-screen 1920 x 1080 display.
    bool PlayFourByThreeFullScreen(const std::string& name, uint32_t frames, uint32_t keyEvery)
    {
        if (!frontEnd.OpenDevice(window, 1920, 1080, true, false))
            return false;
        MovieFile file;
        file.width = 640;
        file.height = 480;
        file.frames = frames;
        file.KeyFramesEvery(keyEvery);
        return frontEnd.PlayMovie(Write(name, file));
    }

    static D3DDriver::D3DGraphicsDriver* Driver() { return D3DGraphicsDriverManager::GetInstance()->GetDriver(); }

    Renderer::MoviePlayerInternal* Player() const
    {
        return frontEnd.GetMainRenderTarget() ? frontEnd.GetMainRenderTarget()->GetMoviePlayer() : nullptr;
    }

    // The movie part of a frame, without the rest of the frame: the main renderer's movie frame
    // inside a scene, then its present.
    void MovieFrame()
    {
        Driver()->BeginScene();
        frontEnd.GetMainRenderTarget()->DrawMovieFrame();
        Driver()->EndScene();
        frontEnd.GetMainRenderTarget()->Present();
    }

    static std::vector<std::string> DeviceCalls(const std::vector<std::string>& names)
    {
        std::vector<std::string> calls;
        for (const D3D9StandIn::JournalEntry& entry : Control::Journal())
            if (std::find(names.begin(), names.end(), entry.name) != names.end())
                calls.push_back(entry.name);
        return calls;
    }

    bool Logged(const std::string& text) const
    {
        const std::vector<std::string> lines = log.GraphicsLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    Ydrin::AppServices saved;
    Ydrin::GraphicsInternal frontEnd;
    QmTest::ScriptFolder shaders;
    QmTest::ScratchFolder movies;
};

TEST_F(FrontEndMovies, TheMainRenderersPlayerAnswersTheFrontEndsMovieCalls)
{
    const YDString intro = Write("intro.bik", Fixtures::FixtureMovie());
    // Before the device there is no player: nothing plays, and the sound switch waits for one.
    EXPECT_EQ(frontEnd.GetMoviePlayer(), nullptr);
    EXPECT_FALSE(frontEnd.HasMoviePlayer());
    EXPECT_FALSE(frontEnd.PlayMovie(intro));
    EXPECT_FALSE(frontEnd.IsMoviePlaying());
    EXPECT_FALSE(frontEnd.SetMovieSound(false));

    ASSERT_TRUE(frontEnd.OpenDevice(window, 1280, 720, false, true));
    ASSERT_NE(Player(), nullptr);
    EXPECT_EQ(frontEnd.GetMoviePlayer(), Player());
    EXPECT_TRUE(frontEnd.HasMoviePlayer());

    // A movie that cannot be opened does not start, and says so.
    EXPECT_FALSE(frontEnd.PlayMovie(QmTest::ScriptFolder::Wide(movies / "missing.bik")));
    EXPECT_FALSE(frontEnd.PlayMovie(YDString()));
    EXPECT_FALSE(frontEnd.IsMoviePlaying());
    EXPECT_TRUE(Logged("missing.bik cannot be opened; it is not played"));

    // The sound switch given before the player existed holds: both tracks are silent.
    Movies::ClearLogs();
    ASSERT_TRUE(frontEnd.PlayMovie(intro));
    EXPECT_TRUE(frontEnd.IsMoviePlaying());
    std::vector<int32_t> volumes;
    for (const BinkStandIn::VolumeCall& call : Movies::VolumeLog())
        volumes.push_back(call.volume);
    EXPECT_EQ(volumes, (std::vector<int32_t>{0, 0}));
    frontEnd.StopMovie();
    EXPECT_FALSE(frontEnd.IsMoviePlaying());
    EXPECT_EQ(Movies::OpenMovieCount(), 0);
    EXPECT_TRUE(Logged("intro.bik stopped after 0 frames"));

    EXPECT_TRUE(frontEnd.SetMovieSound(true));
    Movies::ClearLogs();
    ASSERT_TRUE(frontEnd.PlayMovie(intro));
    volumes.clear();
    for (const BinkStandIn::VolumeCall& call : Movies::VolumeLog())
        volumes.push_back(call.volume);
    EXPECT_EQ(volumes, (std::vector<int32_t>{0x8000, 0x8000}));

    // Shutting down with a movie playing closes it with the player.
    frontEnd.Shutdown();
    EXPECT_FALSE(frontEnd.HasMoviePlayer());
    EXPECT_FALSE(frontEnd.IsMoviePlaying());
    EXPECT_EQ(Movies::OpenMovieCount(), 0);
}

TEST_F(FrontEndMovies, TheMainRendererDrawsEachFrameFittedAndPresentsUntilTheMovieEnds)
{
    ASSERT_TRUE(PlayFourByThreeFullScreen("short.bik", 3, 0));
    for (uint32_t frame = 1; frame <= 3; ++frame)
    {
        EXPECT_TRUE(frontEnd.IsMoviePlaying()) << frame;
        Control::ClearJournal();
        MovieFrame();
        // Cleared to black, the quad drawn with bars at the sides, presented.
        EXPECT_EQ(DeviceCalls({"Clear", "DrawPrimitive", "SwapChainPresent", "Present"}),
                  (std::vector<std::string>{"Clear", "DrawPrimitive", "SwapChainPresent"}))
            << frame;
        EXPECT_TRUE(MovieTest::QuadSpans(MovieTest::QuadVertices(Driver()->GetDevice()), 240.0f, 0.0f, 1680.0f,
                                         1080.0f))
            << frame;
    }
    // The last frame was shown and the movie closed behind it.
    EXPECT_FALSE(frontEnd.IsMoviePlaying());
    EXPECT_EQ(Movies::OpenMovieCount(), 0);
    EXPECT_TRUE(Logged("short.bik ended after 3 frames"));
    // Without a movie the renderer's movie frame is black.
    Control::ClearJournal();
    MovieFrame();
    EXPECT_EQ(DeviceCalls({"Clear", "DrawPrimitive", "SwapChainPresent"}),
              (std::vector<std::string>{"Clear", "SwapChainPresent"}));
}

// A scene that counts its updates and keeps a journal of its physics calls; it always asks to be
// drawn.
class CountingScene final : public Graphics::ISceneInstance
{
public:
    void Update() override { ++updates; }
    bool IsDrawPending() const override { return true; }
    void SetPhysicsEnabled(bool enabled) override
    {
        physics = enabled;
        calls.push_back(enabled ? "on" : "off");
    }
    bool IsPhysicsEnabled() const override { return physics; }
    void SimulatePhysics() override { calls.push_back(physics ? "step" : "step while off"); }
    int updates = 0;
    bool physics = true;
    std::vector<std::string> calls;
};

TEST_F(FrontEndMovies, TheFramesMoviePathLeavesTheScenesAloneButStillMeetsTheRenderThreadEachFrame)
{
    CountingScene active;
    CountingScene extra;
    ASSERT_TRUE(PlayFourByThreeFullScreen("frames.bik", 2, 0));
    frontEnd.SetCurrentScene(&active);
    frontEnd.AddScene(&extra);
    Graphics::ShaderConstantBuffer& constants = Graphics::ShaderConstantBuffer::GetInstance();
    for (int frame = 1; frame <= 2; ++frame)
    {
        // Constants written for the previous frame are let go once its recorded work is done.
        constants.Allocate(256);
        Control::ClearJournal();
        frontEnd.RenderFrame();
        EXPECT_EQ(constants.GetUsed(), 0u) << frame;
        frontEnd.EndFrame();
        EXPECT_EQ(active.updates + extra.updates, 0) << frame;
        // The active scene's physics takes one step switched off and is left as it was: on in
        // the first frame, off in the second.
        EXPECT_EQ(active.calls, (std::vector<std::string>{"off", "step while off", frame == 1 ? "on" : "off"}))
            << frame;
        active.physics = false;
        EXPECT_TRUE(extra.calls.empty()) << frame;
        active.calls.clear();
        // The movie's quad is drawn and presented in place of the scenes.
        EXPECT_EQ(DeviceCalls({"DrawPrimitive", "SwapChainPresent", "Present"}),
                  (std::vector<std::string>{"DrawPrimitive", "Present"}))
            << frame;
    }
    // The movie has ended: the next frame updates the scenes again, the extra one first.
    EXPECT_FALSE(frontEnd.IsMoviePlaying());
    frontEnd.RenderFrame();
    frontEnd.EndFrame();
    EXPECT_EQ(extra.updates, 1);
    EXPECT_EQ(active.updates, 1);
    frontEnd.RemoveScene(&extra);
    frontEnd.SetCurrentScene(nullptr);
}

TEST_F(FrontEndMovies, DisplayChangesHoldThePlayerStillAndFitItToTheNewDisplay)
{
    ASSERT_TRUE(PlayFourByThreeFullScreen("keyed.bik", 60, 10));
    for (int i = 0; i < 15; ++i)
        MovieFrame();
    Renderer::MoviePlayerInternal* player = Player();
    ASSERT_NE(player->GetPlaneRecord(), nullptr);
    const Graphics::TextureInternal* planeBefore = player->GetPlaneRecord()->textures[0][0];

    // Back to the window: the player is suspended while the device resets, then makes its planes
    // again and goes back to the key frame before the current one.
    std::vector<bool> suspendedAtReset;
    Control::SetCallHook([&](std::string_view name) {
        if (name == "Reset")
            suspendedAtReset.push_back(player->IsSuspended());
    });
    Movies::ClearLogs();
    frontEnd.GetMainRenderTarget()->ToggleFullScreen();
    Control::SetCallHook(nullptr);
    EXPECT_FALSE(frontEnd.GetMainRenderTarget()->IsFullScreen());
    EXPECT_EQ(suspendedAtReset, (std::vector<bool>{true}));
    EXPECT_FALSE(player->IsSuspended());
    EXPECT_TRUE(frontEnd.IsMoviePlaying());
    ASSERT_NE(player->GetPlaneRecord(), nullptr);
    EXPECT_NE(player->GetPlaneRecord()->textures[0][0], planeBefore);
    ASSERT_EQ(Movies::GotoLog().size(), 1u);
    EXPECT_EQ(Movies::GotoLog()[0].frame, 11u);
    EXPECT_EQ(Movies::GotoLog()[0].flags, 0);

    // The picture follows the window's size: 4:3 inside whatever shape the window has.
    int32_t width = 0;
    int32_t height = 0;
    bool windowed = false;
    Driver()->GetDisplaySize(width, height, windowed);
    ASSERT_TRUE(windowed);
    const auto fitted = [](float w, float h)
    {
        const float aspect = (w / h) / (640.0f / 480.0f);
        return aspect > 1.0f ? std::vector<float>{(w - w / aspect) / 2.0f, 0.0f, (w + w / aspect) / 2.0f, h}
                             : std::vector<float>{0.0f, (h - h * aspect) / 2.0f, w, (h + h * aspect) / 2.0f};
    };
    MovieFrame();
    std::vector<float> span = fitted(static_cast<float>(width), static_cast<float>(height));
    EXPECT_TRUE(MovieTest::QuadSpans(MovieTest::QuadVertices(Driver()->GetDevice()), span[0], span[1], span[2], span[3]));

    // A new video mode: the player is rebuilt for it, still playing.
    ASSERT_TRUE(frontEnd.ChangeDisplayMode(window, 720, 1280, true));
    EXPECT_TRUE(frontEnd.IsMoviePlaying());
    MovieFrame();
    EXPECT_TRUE(MovieTest::QuadSpans(MovieTest::QuadVertices(Driver()->GetDevice()), 160.0f, 0.0f, 1120.0f, 720.0f));
}
}
