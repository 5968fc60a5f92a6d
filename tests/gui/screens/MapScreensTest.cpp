// The area map's brush against the recording driver: what a pass binds, clears and restores, the
// stamps' matrices beside an independent reckoning of the rotation from the point, the ignored
// calls, a missing mask, and the copy without resources; the map's Show; the world map's travel
// check against scripted movie answers, and its Hide clearing the book back's black backdrop.

#include "../framework/GUITestSupport.h"

#include "base/globals/GraphicsNames.h"
#include "base/math/CrtRandom.h"
#include "base/math/Matrix4x4f.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "gui/framework/GameScreens.h"
#include "gui/framework/QuellmoorGUISystem.h"
#include "gui/screens/GUIBookback.h"
#include "gui/screens/GUIMaps.h"
#include "gui/screens/GUIPopupLayer.h"
#include "platform/flash/StandIn.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/MaterialFixtureSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace MapScreensTestLocal
{
using YDBase::YDString;
namespace Screen = GUI::ScreenId;

// A target that exists for its identity: the name tells in the log which one was bound. It has no
// surfaces, and binding it does nothing.
class MapTarget final : public Graphics::RenderTarget
{
public:
    explicit MapTarget(std::string name) : name(std::move(name)) {}
    void Bind(uint32_t, bool, bool) override {}
    IDirect3DSurface9* GetColourSurface() override { return nullptr; }
    IDirect3DSurface9* GetDepthSurface() override { return nullptr; }
    void GetMemoryFootprint(uint32_t&, uint32_t&) override {}
    const std::string name;
};

// The recording driver with render targets of its own ("mask" for a texture's, "main" for the
// back buffer's), whose binds and clear colours are logged; every draw notes the map's stamp
// matrix as it stands then.
class MapDriver final : public QmTest::RecordingGraphicsDriver
{
public:
    MapDriver() { inMemoryResources = true; }

    Graphics::RenderTarget* CreateRenderTarget(Graphics::TextureInternal*, uint32_t, uint32_t) override
    {
        return Keep(std::make_unique<MapTarget>("mask"));
    }
    Graphics::RenderTarget* CreateBackBufferTarget(uint32_t, uint32_t) override
    {
        auto target = std::make_unique<MapTarget>("main");
        // A size that differs from the mask's 256 x 256, so the log shows whether the pass put the
        // main viewport back. The target points at the driver's member, which lives as long as the
        // driver.
        mainViewport.Set(0, 0, 1280, 720, 0.0f, 1.0f);
        target->viewport = &mainViewport;
        return Keep(std::move(target));
    }
    // The targets live as long as the driver: a texture's target dies with the texture here.
    void DestroyRenderTarget(Graphics::RenderTarget*) override {}
    void SetRenderTarget(Graphics::RenderTarget* target, uint32_t index, bool, bool) override
    {
        // A null target or one of another type is logged as "other". The two flags are left out of
        // the line.
        const auto* own = dynamic_cast<MapTarget*>(target);
        Note("SetRenderTarget(" + (own ? own->name : std::string("other")) + ", " + std::to_string(index) + ")");
    }
    void ResetRenderTarget(uint32_t index) override { Note("ResetRenderTarget(" + std::to_string(index) + ")"); }
    void SetClearColour(float red, float green, float blue, float alpha) override
    {
        char text[96];
        // %g drops trailing zeros, so transparent black reads "SetClearColour(0, 0, 0, 0)".
        std::snprintf(text, sizeof text, "SetClearColour(%g, %g, %g, %g)", red, green, blue, alpha);
        Note(text);
    }
    void DrawBatch(Graphics::Batch* batch, uint32_t instances, uint32_t offset, const Graphics::StreamEntry* stream,
                   Graphics::IndexRenderStream* indices) override
    {
        // The matrix is copied at the moment of the draw, because the next stamp replaces it.
        // Before MakeMap there is no map and nothing is noted.
        if (map)
            stamps.push_back(map->GetStampTransform());
        RecordingGraphicsDriver::DrawBatch(batch, instances, offset, stream, indices);
    }

    // The lines of the log that start with one of the prefixes, in order; draws by name only.
    std::vector<std::string> Calls(const std::vector<std::string>& prefixes)
    {
        // The match is anchored at the start of the line, so "Clear(" doesn't pick up
        // SetClearColour. A line matching two prefixes would be listed twice, so the prefixes
        // passed must not overlap.
        std::vector<std::string> calls;
        for (const std::string& line : Log())
            for (const std::string& name : prefixes)
                if (line.rfind(name, 0) == 0)
                    calls.push_back(line.rfind("DrawBatch(", 0) == 0 ? "DrawBatch" : line);
        return calls;
    }

    // Not owned; MakeMap points it at the fixture's map.
    const GUI::GUIMap* map = nullptr;
    std::vector<Math::Matrix4x4f> stamps;
    QmTest::RecordingViewport mainViewport;

private:
    Graphics::RenderTarget* Keep(std::unique_ptr<MapTarget> target)
    {
        // The targets are held by pointer, so the address handed out stays valid when the vector
        // grows.
        targets.push_back(std::move(target));
        return targets.back().get();
    }
    std::vector<std::unique_ptr<MapTarget>> targets;
};

// The pass's own calls; the brush material's states are its data.
const std::vector<std::string> kPassCalls = {"SetRenderTarget(", "ResetRenderTarget(", "SetClearColour(", "Clear(",
                                             "SetViewport(",     "DrawBatch(",         "SetRenderState(33,"};

// The stamp's angle reckoned apart from the screen: the tuned generator's first value after
// seeding with the bits of the float x * 10 + y.
int32_t ExpectedAngle(float x, float y)
{
    // The sum is made in double and rounded once to float, since a different last bit would give a
    // different seed. The points (1, 2) and (2, -8) both give 12.
    const auto key = static_cast<float>(static_cast<double>(x) * 10.0 + static_cast<double>(y));
    uint32_t state = 0;
    // Takes the float's bits, not its value. For 0 they are 0, and one step gives 2531011; its
    // upper half is 38, hence 38 degrees. For 12 the bits are 0x41400000, the step gives
    // 0x3C669EC3, and 0x3C66 = 15462 leaves 342 degrees.
    std::memcpy(&state, &key, 4);
    state = state * 214013u + 2531011u;
    // Fifteen bits, 0 to 32767, reduced to whole degrees from 0 to 359.
    return static_cast<int32_t>((state >> 16) & 0x7FFFu) % 360;
}

void ExpectStampMatrix(const Math::Matrix4x4f& matrix, float size, float x, float y)
{
    const float radians = static_cast<float>(ExpectedAngle(x, y)) * 0.01745328f;
    const float c = std::cos(radians) * size;
    const float s = std::sin(radians) * size;
    // A turn about z scaled by the size, with the point in the last column. The zero third row
    // flattens the square, and with a size of 0 nothing but the point remains.
    const float expected[4][4] = {{c, -s, 0, x}, {s, c, 0, y}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(matrix(row, column), expected[row][column], 1e-5f)
                << "row " << row << ", column " << column << " of the stamp at " << x << ", " << y;
}

// Runs the map's brush on a real renderer setup over the recording driver, with the brush
// materials supplied from a script folder. The map is made by MakeMap and not in SetUp, so that
// its creation calls can be caught separately.
class MapBrush : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The front end must know the driver, and the material files must be in the folder, before
        // the renderer starts and a map is made.
        frontEnd.threadDriver = &driver;
        frontEnd.submissionDriver = &driver;
        for (const Fixtures::MaterialSetFile& file : Fixtures::MaterialSetFiles(0))
            folder.Add(file.name, file.bytes);
        for (const char* brush : {"mapvisbrush", "mapfogbrush"})
        {
            const Fixtures::MaterialObjectFile object{brush, "GeneralGui.mat", {}};
            folder.Add(object.FileName(), object.Xml());
        }
        Renderer::StartRendererGlobals(&driver, u"maptest_no_library");
    }
    void TearDown() override
    {
        // The map releases its resources through the renderer, so it has to go before the renderer
        // stops.
        map.reset();
        Renderer::StopRendererGlobals();
        MaterialTest::EndMaterialManagers();
    }

    GUI::GUIMap& MakeMap()
    {
        driver.ClearLog();
        map = std::make_unique<GUI::GUIMap>();
        driver.map = map.get();
        // The line is taken by copy because it is cut at " ->", which drops the handle the driver
        // returned; a line without an arrow stays whole.
        for (std::string line : driver.Calls({"CreateTexture2D(256", "CreateVertexStream(", "CreateBatch("}))
            made.push_back(line.substr(0, line.find(" ->")));
        // Leaves an empty log, so a test sees nothing of the construction in its own checks.
        driver.ClearLog();
        return *map;
    }

    // Declared first and so destroyed last: the front end, the service entry and the map below all
    // refer to it.
    MapDriver driver;
    MaterialTest::DriverFrontEnd frontEnd;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> graphics{&Ydrin::AppServices::graphics, &frontEnd};
    QmTest::ScriptFolder folder;
    std::unique_ptr<GUI::GUIMap> map;
    // What the map made through the driver.
    std::vector<std::string> made;
};

TEST_F(MapBrush, APassDrawsIntoTheMaskAndRestoresTheMainTarget)
{
    GUI::GUIMap& screen = MakeMap();
    ASSERT_TRUE(screen.HasBrushResources());
    // The mask as a render-target texture of 256 x 256, one level; the square's four 24-byte
    // vertices as one strip.
    EXPECT_EQ(made, (std::vector<std::string>{"CreateTexture2D(256, 256, 1, 8, 3, 1)", "CreateVertexStream(96)",
                                              "CreateBatch(5, 4)"}));
    screen.SetStampSize(0.25f);
    // With true the mask is cleared to transparent black once it is bound; the viewport is set
    // after that.
    screen.BeginFogUpdate(true);
    EXPECT_TRUE(screen.IsPassOpen());
    screen.StampFog(0.5f, -0.25f);
    screen.StampFog(-1.0f, 1.0f);
    screen.EndFogUpdate();
    EXPECT_FALSE(screen.IsPassOpen());
    // The order matters: bind, clear and viewport before the stamps, then the main target with its
    // own viewport, and the render state last. A pass that left the mask bound would send the
    // frame's later draws into it.
    EXPECT_EQ(driver.Calls(kPassCalls),
              (std::vector<std::string>{"SetRenderTarget(mask, 0)", "SetClearColour(0, 0, 0, 0)", "Clear(1)",
                                        "SetViewport(0, 0, 256, 256)", "DrawBatch", "DrawBatch",
                                        "SetRenderTarget(main, 0)", "SetViewport(0, 0, 1280, 720)",
                                        "SetRenderState(33, 46)"}))
        ;
    ASSERT_EQ(driver.stamps.size(), 2u);
    ExpectStampMatrix(driver.stamps[0], 0.25f, 0.5f, -0.25f);
    ExpectStampMatrix(driver.stamps[1], 0.25f, -1.0f, 1.0f);

    // Without clearing the earlier stamps stay: no clear at all.
    driver.ClearLog();
    // The absence of both calls is what lets a map be uncovered bit by bit over several passes.
    screen.BeginFogUpdate(false);
    screen.EndFogUpdate();
    EXPECT_EQ(driver.Calls({"Clear(", "SetClearColour("}), std::vector<std::string>{});
}

TEST_F(MapBrush, APointIsStampedAlikeInEveryPassAndSharesItsTurnWithPointsOfTheSameKey)
{
    // The angle depends on the key alone, so different points can share it; their stamps still
    // differ in position.
    GUI::GUIMap& screen = MakeMap();
    // (1, 2) and (2, -8) both give x * 10 + y = 12.
    EXPECT_EQ(GUI::GUIMap::StampAngle(1.0f, 2.0f), GUI::GUIMap::StampAngle(2.0f, -8.0f));
    for (const auto& [x, y] : std::vector<std::pair<float, float>>{{1, 2}, {2, -8}, {0, 0}, {-0.75f, 0.125f}, {3e4f, -7}})
        EXPECT_EQ(GUI::GUIMap::StampAngle(x, y), ExpectedAngle(x, y)) << x << ", " << y;

    screen.SetStampSize(0.5f);
    for (int pass = 0; pass < 2; ++pass)
    {
        // The first pass clears and the second doesn't, which must make no difference to the
        // stamps' matrices.
        screen.BeginFogUpdate(pass == 0);
        screen.StampFog(1.0f, 2.0f);
        screen.StampFog(2.0f, -8.0f);
        screen.EndFogUpdate();
    }
    ASSERT_EQ(driver.stamps.size(), 4u);
    ExpectStampMatrix(driver.stamps[0], 0.5f, 1.0f, 2.0f);
    ExpectStampMatrix(driver.stamps[1], 0.5f, 2.0f, -8.0f);
    // Compared exactly, not within a tolerance: the same point and size must give the same bits,
    // or a stamp repeated over itself would widen its edge.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(driver.stamps[0](row, column), driver.stamps[2](row, column)) << "the second pass repeats the first";

    // A size of 0 squashes the square to nothing.
    driver.stamps.clear();
    screen.SetStampSize(0.0f);
    screen.BeginFogUpdate(false);
    screen.StampFog(0.3f, 0.4f);
    screen.EndFogUpdate();
    ASSERT_EQ(driver.stamps.size(), 1u);
    // With size 0 the rotation part is zero, whatever the angle, and the point remains.
    ExpectStampMatrix(driver.stamps[0], 0.0f, 0.3f, 0.4f);
}

TEST_F(MapBrush, TheProcessRandomSequenceIsTheSameWithAndWithoutAFullRedraw)
{
    GUI::GUIMap& screen = MakeMap();
    auto sequence = [&](bool redraw)
    {
        // Seeds both the C library's generator and CrtRandom, draws one value from each, redraws
        // on request and draws again. If stamping seeded or drew from either of them, the later
        // values would differ from the run without a redraw.
        std::srand(77);
        YDBase::CrtRandom::Seed(77);
        std::vector<int> values = {std::rand(), YDBase::CrtRandom::Next()};
        if (redraw)
        {
            screen.SetStampSize(0.1f);
            screen.BeginFogUpdate(true);
            // Fifty points from x = -1 up to 49 / 25 - 1 = 0.96, each with a seed of its own.
            for (int cell = 0; cell < 50; ++cell)
                screen.StampFog(static_cast<float>(cell) / 25.0f - 1.0f, 0.5f);
            screen.EndFogUpdate();
        }
        values.push_back(std::rand());
        values.push_back(YDBase::CrtRandom::Next());
        return values;
    };
    const std::vector<int> without = sequence(false);
    EXPECT_EQ(sequence(true), without);
    // Proves that the redraw really stamped; without it the sequences would match for want of any
    // work.
    EXPECT_EQ(driver.stamps.size(), 50u);
}

TEST_F(MapBrush, CallsOutOfTurnAndPointsThatAreNotFiniteReachNoDriver)
{
    GUI::GUIMap& screen = MakeMap();
    screen.SetStampSize(1.0f);
    screen.EndFogUpdate();
    screen.StampFog(0.0f, 0.0f);
    EXPECT_EQ(driver.Calls(kPassCalls), std::vector<std::string>{}) << "an End and a stamp without a pass";

    screen.BeginFogUpdate(false);
    // Drops the lines of the opening, so the check covers just the calls made within the open
    // pass.
    driver.ClearLog();
    // Asks for a clear on purpose: if this Begin were obeyed, the log would show a Clear.
    screen.BeginFogUpdate(true);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The three stamps put the bad value in x, in y and in both, so a check of one coordinate
    // alone would fail.
    screen.StampFog(nan, 0.0f);
    screen.StampFog(0.0f, -inf);
    screen.StampFog(inf, inf);
    EXPECT_EQ(driver.Calls(kPassCalls), std::vector<std::string>{}) << "a second Begin and points off the map";
    screen.EndFogUpdate();
    // One End closes the pass although Begin was called twice, so passes don't nest.
    EXPECT_EQ(driver.Calls({"SetRenderState(33,"}), std::vector<std::string>{"SetRenderState(33, 46)"});
}

TEST_F(MapBrush, WithoutAMaskNoPassOpensAndACopyHoldsNothingOfItsOwn)
{
    GUI::GUIMap& first = MakeMap();
    std::unique_ptr<GUI::GUIMap> copy(first.Clone());
    EXPECT_FALSE(copy->HasBrushResources());
    EXPECT_EQ(copy->GetMovieName(), YDString(u"Map"));
    // With no resources the copy opens no pass, and the stamp and the End that follow are then
    // ignored as out of turn.
    copy->BeginFogUpdate(true);
    copy->StampFog(0.0f, 0.0f);
    copy->EndFogUpdate();
    // Destroyed here and not at the end of the test, so that any release would show in the log
    // checked below.
    copy.reset();
    EXPECT_EQ(driver.Calls(kPassCalls), std::vector<std::string>{});
    EXPECT_EQ(driver.Log("Destroy"), std::vector<std::string>{}) << "the copy released none of the first's";

    // The texture manager refuses a second "mapmask" while the first lives: the second map has
    // no mask, so its stamps never land in the frame.
    GUI::GUIMap second;
    driver.ClearLog();
    second.BeginFogUpdate(true);
    // The object is complete but keeps its pass closed. Drawing without a mask would put the
    // stamps on whatever target is bound.
    EXPECT_FALSE(second.IsPassOpen());
    second.StampFog(0.0f, 0.0f);
    second.EndFogUpdate();
    EXPECT_EQ(driver.Calls(kPassCalls), std::vector<std::string>{});

    // The first still draws.
    first.BeginFogUpdate(false);
    first.StampFog(0.0f, 0.0f);
    first.EndFogUpdate();
    // Neither the copy's end nor the failed second map took anything from the first.
    EXPECT_EQ(driver.Calls({"DrawBatch("}).size(), 1u);
}

// ---- Show of the area map, and the world map ------------------------------------------------------

class MapHost final : public GUI::MapScreenHost
{
public:
    std::vector<uint32_t> GetMarkedCreatures() const override { return {21, 22, 7}; }
    bool HasPlayerArea() const override { return area; }
    void UpdateMapMarkers(const std::vector<uint32_t>& creatures) override { markers.push_back(creatures); }
    bool RefreshPlayerMinimap() override
    {
        ++refreshes;
        return area;
    }
    bool area = true;
    std::vector<std::vector<uint32_t>> markers;
    int refreshes = 0;
};

class MapScreens : public GUITest::GUIWorld
{
protected:
    MapScreens()
    {
        GUI::RegisterGameScreens();
        // Installed before the GUI system is made and removed after it is gone, so the screens
        // have a host throughout their lives.
        GUI::MapScreenHost::Install(&host);
        gui->Shutdown();
        gui.reset();
        for (const char* name : {"Map", "WorldMap"})
            AddMovie(std::string(name) + ".gfx");
        game = std::make_unique<GUI::QuellmoorGUISystem>();
        EXPECT_TRUE(game->Initialise(YDString(u"en-us")));
    }
    ~MapScreens() override
    {
        game->Shutdown();
        game.reset();
        GUI::MapScreenHost::Install(nullptr);
    }

    GUI::GUIWorldMap& WorldMap()
    {
        auto* screen = dynamic_cast<GUI::GUIWorldMap*>(game->GetScreen(Screen::WorldMap));
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    // The movie's answer to the path: a boolean, a number, or no answer (the call fails).
    enum class Answer
    {
        True,
        False,
        Number,
        Fails
    };
    // Sets what the movie returns for one path. The handlers stay registered after this function
    // returns, which is why the answer is captured by value.
    static void Script(const std::string& path, Answer answer)
    {
        if (answer == Answer::Fails)
        {
            FlashStandIn::Control::SetGlobalDouble(path, [](FlashStandIn::DoubleCall&) { return false; });
            return;
        }
        FlashStandIn::Control::SetGlobalDouble(path, [answer](FlashStandIn::DoubleCall& call) {
            FlashStandIn::Value value;
            // The type decides what the answer means. A Number answer carries 1 with the boolean
            // false, so a reader that turned numbers into booleans would take it for true and fail
            // the last case.
            value.type = answer == Answer::Number ? KitValue_Number : KitValue_Boolean;
            value.boolean = answer == Answer::True;
            value.number = 1;
            call.SetResult(value);
            return true;
        });
    }

    MapHost host;
    std::unique_ptr<GUI::QuellmoorGUISystem> game;
};

TEST_F(MapScreens, TheAreaMapIsTheFogOfTheGUISystemAndItsShowMarksTheCreatures)
{
    // The fog interface is reached from the scene by a cast, so both sides are compared as the
    // same pointer type.
    EXPECT_EQ(game->GetAreaMapFog(), dynamic_cast<IAreaMapFog*>(game->GetScreen(Screen::AreaMap)));
    EXPECT_NE(game->GetAreaMapFog(), nullptr);
    GUI::GUIScene* map = game->GetScreen(Screen::AreaMap);
    EXPECT_EQ(map->GetShowFlags(), 10u);

    ASSERT_TRUE(map->Show());
    EXPECT_EQ(host.markers, (std::vector<std::vector<uint32_t>>{{21, 22, 7}}));
    EXPECT_EQ(host.refreshes, 1);
    map->Hide();

    // Without a player area the map shows bare.
    host.area = false;
    // The markers are emptied but the refresh count is kept, so a further refresh would show as 2.
    host.markers.clear();
    map->Show();
    EXPECT_TRUE(host.markers.empty());
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(MapScreens, TheTravelCheckFollowsTheMoviesAnswers)
{
    GUI::GUIWorldMap& worldMap = WorldMap();
    EXPECT_TRUE(worldMap.IsTravelFinished()) << "no movie loaded";
    ASSERT_TRUE(game->ShowGameScreen(Screen::WorldMap));
    ASSERT_NE(worldMap.FindMovie(), nullptr);

    struct Case
    {
        Answer travelling;
        Answer animating;
        bool finished;
        bool notified;
    };
    // Travelling has to be the boolean true, otherwise the travel counts as finished. While it is
    // true, an animation that also answers true means waiting. In the other cases the movie is
    // told that the area is loaded, and the travel isn't finished on that call.
    const Case cases[] = {
        {Answer::False, Answer::False, true, false},  {Answer::False, Answer::True, true, false},
        {Answer::True, Answer::True, false, false},   {Answer::True, Answer::False, false, true},
        {Answer::True, Answer::Fails, false, true},   {Answer::True, Answer::Number, false, true},
        {Answer::Fails, Answer::True, true, false},   {Answer::Number, Answer::False, true, false},
    };
    for (const Case& c : cases)
    {
        int notifications = 0;
        Script("WorldMap.GetTravelling", c.travelling);
        Script("WorldMap.GetAnimating", c.animating);
        // Registered anew in each turn because it counts into a variable of that turn.
        FlashStandIn::Control::SetGlobalDouble("WorldMap.AreaLoadedNotify", [&](FlashStandIn::DoubleCall&) {
            ++notifications;
            return true;
        });
        EXPECT_EQ(worldMap.IsTravelFinished(), c.finished)
            << static_cast<int>(c.travelling) << " " << static_cast<int>(c.animating);
        EXPECT_EQ(notifications, c.notified ? 1 : 0) << static_cast<int>(c.travelling) << " " << static_cast<int>(c.animating);
    }
}

TEST_F(MapScreens, HidingTheWorldMapTurnsTheBlackBackdropOff)
{
    auto* back = dynamic_cast<GUI::GUIBookback*>(game->GetScreen(Screen::BookBack));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(game->ShowGameScreen(Screen::WorldMap));
    // Switched on while the world map is up, so hiding the map is what must turn it off.
    back->SetShowBlack(true);
    game->HideGameScreen(Screen::WorldMap);
    EXPECT_FALSE(back->IsShowingBlack());
    EXPECT_EQ(WorldMap().GetOptions(), 16u);
}
}
