// The movie player on the Direct3D driver over the headless Direct3D 9 and the headless movie
// decoder: the picture fitted to the display (the quad's vertices in the device's vertex buffer),
// decoding paced by the decoder's virtual clock with target-time skipping, looping and the end of
// a movie, the plane textures and YUV shaders, the sound tracks' volumes, suspend and rebuild,
// preloading, and the refusals: a missing or broken file, a name leaving its category's folder,
// a movie without a frame rate. The working folder never changes.

#include "base/core/CoreServices.h"
#include "base/files/PathCategories.h"
#include "graphics/driver/Texture.h"
#include "graphics/renderer/MoviePlayerInternal.h"
#include "platform/bink/StandIn.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/graphics/renderer/MovieTestSupport.h"
#include "tools/fixtures/MovieFixtureSet.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace MoviePlayerInternalTestLocal
{
using D3D9StandIn::Control;
using Fixtures::MovieFile;
using YDBase::YDString;
namespace Movies = BinkStandIn::Control;

// Plays small generated movies through one player and checks what reached the decoder, the device
// and the log. A test writes a movie file into a scratch folder registered as the MOVIES category,
// starts it by its category name and steps it with Frame(), which decodes and then draws. The
// decoder's state, such as its clock, logs and open count, is shared by the whole process, so it
// is reset before and after a test. The player holds a plain pointer to the driver, so it has to
// be destroyed before the base fixture is torn down.
class MoviePlayerOnDevice : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        Movies::ResetAll();
        // The quads expected by the fitting test are worked out for this 1920 x 1080 size. The
        // driver has to exist before the front end is handed its pointer on the next line.
        MakeDriver(true, 1920, 1080);
        frontEnd.Install(driver.get(), driver.get());
        for (const auto& [name, bytes] : Fixtures::MovieShaderFiles())
            shaders.Add(name, bytes);
        std::filesystem::create_directories(movies.Path() + "/movies");
        // From here a name such as MOVIES:fit.bik resolves inside the scratch folder.
        YDBase::GetPathCategories()->Add(YDString(u"MOVIES"), Wide(movies.Path() + "/movies/"));
        workingFolder = std::filesystem::current_path();
    }
    void TearDown() override
    {
        // Goes first, so that the open count below also covers handles the player would close in
        // its destructor. A count above zero then means a leaked movie.
        player.reset();
        EXPECT_EQ(Movies::OpenMovieCount(), 0);
        EXPECT_EQ(std::filesystem::current_path(), workingFolder);
        Movies::ResetAll();
        MaterialTest::EndMaterialManagers();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    static YDString Wide(const std::string& text) { return QmTest::ScriptFolder::Wide(text); }

    // Writes the movie under the category's folder and gives its category name.
    YDString Write(const std::string& name, const MovieFile& file)
    {
        movies.Write("movies/" + name, file.Bytes());
        return Wide("MOVIES:" + name);
    }

    // Makes the player at the first call and gives the same one until TearDown, so settings such
    // as the fit mode and the volume carry over from one movie to the next within a test.
    Renderer::MoviePlayerInternal& Player()
    {
        if (!player)
            player = std::make_unique<Renderer::MoviePlayerInternal>(driver.get());
        return *player;
    }

    // One frame of the movie path: decode, then draw inside a scene.
    void Frame(bool dontWait = false)
    {
        // Decoding stays outside the scene. Since drawing is also what closes an ended movie, a
        // test that wants to see the state between the two calls them separately instead of using
        // this helper.
        Player().DecodeFrame(dontWait);
        driver->BeginScene();
        Player().DrawFrame();
        driver->EndScene();
    }

    DWORD RenderState(D3DRENDERSTATETYPE state)
    {
        // Stays 0 if the query fails, which a check against FALSE cannot tell from a real answer.
        DWORD value = 0;
        Device()->GetRenderState(state, &value);
        return value;
    }

    // The first texel of a plane texture of the current slot.
    uint8_t PlaneTexel(int plane, uint32_t x = 0, uint32_t y = 0)
    {
        // Gives 0 when there is no plane record or no texture, so a missing plane reads like a
        // texel of value 0.
        const Renderer::MoviePlayerInternal::PlaneRecord* record = Player().GetPlaneRecord();
        if (!record)
            return 0;
        // The planes exist in two slots that take turns, and the parity of the buffers' frameNum
        // picks the one to read. Plane 0 is Y, 1 and 2 are the colour planes, and 3 is alpha.
        Graphics::TextureInternal* texture = record->textures[record->buffers.frameNum % 2][plane];
        uint8_t texel = 0;
        // The right and bottom edges are exclusive, so x + 1 and y + 1 cover exactly one texel.
        const RECT rect{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + 1), static_cast<LONG>(y + 1)};
        if (texture)
            texture->ReadRect(0, rect, &texel, 1);
        return texel;
    }

    MaterialTest::DriverFrontEnd frontEnd;
    QmTest::ScriptFolder shaders;
    QmTest::ScratchFolder movies;
    std::filesystem::path workingFolder;
    // Null until Player() is first called. As the last member it would also be destroyed before
    // the front end and the folders.
    std::unique_ptr<Renderer::MoviePlayerInternal> player;
};

TEST_F(MoviePlayerOnDevice, ThePictureIsFittedInsideOrOverTheDisplay)
{
    const struct
    {
        uint32_t width;
        uint32_t height;
        // Mode 0 keeps the whole picture visible, mode 1 covers the whole display. For 640 x 480,
        // mode 0 scales by 1080 / 480 = 2.25 to a width of 1440, leaving (1920 - 1440) / 2 = 240
        // at the left. Mode 1 scales by 1920 / 640 = 3 to a height of 1440, so the top lies at
        // (1080 - 1440) / 2 = -180.
        int32_t mode;
        float left, top, right, bottom;
    } cases[] = {
        // 4:3 on 16:9: bars at the sides, or the top and bottom cropped.
        {640, 480, 0, 240.0f, 0.0f, 1680.0f, 1080.0f},
        {640, 480, 1, 0.0f, -180.0f, 1920.0f, 1260.0f},
        // Wider than the display: bars at top and bottom, or the sides cropped.
        {1920, 720, 0, 0.0f, 180.0f, 1920.0f, 900.0f},
        {1920, 720, 1, -480.0f, 0.0f, 2400.0f, 1080.0f},
        // The display's own shape fills it either way.
        {1280, 720, 0, 0.0f, 0.0f, 1920.0f, 1080.0f},
    };
    for (const auto& c : cases)
    {
        MovieFile file;
        file.width = c.width;
        file.height = c.height;
        Player().SetFitMode(c.mode);
        ASSERT_TRUE(Player().Play(Write("fit.bik", file), false)) << c.width << " mode " << c.mode;
        Frame();
        EXPECT_TRUE(MovieTest::QuadSpans(MovieTest::QuadVertices(Device()), c.left, c.top, c.right, c.bottom))
            << c.width << " mode " << c.mode;
        // The next pass writes a different movie under the same file name, so this one is closed
        // first.
        Player().Stop();
    }
}

TEST_F(MoviePlayerOnDevice, LengthsAndTheRefusedMovies)
{
    MovieFile long300;
    long300.frames = 300;
    long300.frameRate = 30;
    // 300 frames at 30 a second last 10 seconds. A rate or a divisor of zero, as in the two movies
    // below, gives -1 instead of a length.
    EXPECT_DOUBLE_EQ(Player().GetMovieLength(Write("long.bik", long300)), 10.0);
    MovieFile still;
    still.frameRate = 0;
    EXPECT_EQ(Player().GetMovieLength(Write("still.bik", still)), -1.0);
    MovieFile noDivisor;
    noDivisor.frameRateDivisor = 0;
    EXPECT_EQ(Player().GetMovieLength(Write("nodiv.bik", noDivisor)), -1.0);

    MovieFile broken;
    broken.keyFrames = {1, 20};
    // Keeps the first 40 bytes of an otherwise valid movie, so the file exists but ends too early.
    movies.Write("movies/trunc.bik", MovieFile{}.Bytes().substr(0, 40));
    // The name with "..\\movies\\" climbs out and comes back to long.bik, which exists, so its
    // refusal comes from the form of the name and not from a missing file. The rest cover a
    // leading backslash, an unregistered category and an empty name.
    const YDString refused[] = {Wide("MOVIES:missing.bik"), Write("broken.bik", broken), Wide("MOVIES:trunc.bik"),
                                Wide("MOVIES:..\\movies\\long.bik"), Wide("MOVIES:\\long.bik"),
                                Wide("NOWHERE:long.bik"), YDString()};
    for (const YDString& name : refused)
    {
        EXPECT_FALSE(Player().Play(name, false)) << name.ToNarrow().c_str();
        EXPECT_FALSE(Player().IsPlaying());
        EXPECT_FALSE(Player().Preload(name));
        EXPECT_EQ(Player().GetMovieLength(name), -1.0);
        // With no movie open a decode reports false. A suspended player with a movie reports true,
        // as the suspend test shows.
        EXPECT_FALSE(Player().DecodeFrame(false));
    }
    // Only names inside the folder ever reached the decoder, each as a full path.
    for (const std::string& path : Movies::OpenedPaths())
        EXPECT_EQ(path.rfind(movies.Path() + "/movies/", 0), 0u) << path;
    const std::vector<std::string> lines = log.GraphicsLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line)
                            { return line.find("missing.bik cannot be opened; it is not played") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line)
                            { return line.find("leaves its category's folder") != std::string::npos; }));

    // A player without a driver plays nothing.
    Renderer::MoviePlayerInternal headless(nullptr);
    // long.bik was written above and could be measured, so the missing driver is what makes this
    // fail.
    EXPECT_FALSE(headless.Play(Wide("MOVIES:long.bik"), false));
    EXPECT_FALSE(headless.Preload(Wide("MOVIES:long.bik")));
}

TEST_F(MoviePlayerOnDevice, PlanesTheDeviceRefusesStopTheMovie)
{
    const size_t texturesBefore = Control::LiveObjects(D3D9StandIn::ObjectKind::Texture).size();
    // A single texture creation fails, which is why the second Play at the end of the test
    // succeeds.
    Control::FailNext(D3D9StandIn::FaultPoint::CreateTexture, 1);
    EXPECT_FALSE(Player().Play(Write("refused.bik", MovieFile{}), false));
    EXPECT_FALSE(Player().IsPlaying());
    // A refused start leaves nothing half made: the decoder's handle is closed again and the count
    // of live textures is back where it began.
    EXPECT_EQ(Player().GetMovie(), nullptr);
    EXPECT_EQ(Player().GetPlaneRecord(), nullptr);
    EXPECT_EQ(Movies::OpenMovieCount(), 0);
    EXPECT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::Texture).size(), texturesBefore);
    // The next try gets its textures.
    EXPECT_TRUE(Player().Play(Wide("MOVIES:refused.bik"), false));
}

TEST_F(MoviePlayerOnDevice, DecodingKeepsToTheClockAndSkipsToAKeyFrameWhenBehind)
{
    MovieFile file;
    file.frames = 300;
    file.frameRate = 30;
    file.KeyFramesEvery(30);
    ASSERT_TRUE(Player().Play(Write("keyed.bik", file), false));
    // With the clock on, a frame becomes due when the test advances the time. Tests that leave it
    // off move on by one frame with every Frame().
    Movies::SetClockEnabled(true);
    const BinkMovie* movie = Player().GetMovie();
    ASSERT_NE(movie, nullptr);

    Frame();
    // frameNum is the frame to be decoded next, so after frame 1 it reads 2 while the planes still
    // hold frame 1. The checks below keep this offset of one.
    EXPECT_EQ(movie->frameNum, 2u);
    EXPECT_EQ(PlaneTexel(0), BinkStandIn::PlaneByte(0, 1));
    // Frame 2 is not due yet: nothing is decoded.
    Frame();
    EXPECT_EQ(movie->frameNum, 2u);
    Movies::AdvanceClock(1.0 / 30.0);
    Frame();
    EXPECT_EQ(movie->frameNum, 3u);
    EXPECT_EQ(PlaneTexel(0), BinkStandIn::PlaneByte(0, 2));
    EXPECT_EQ(PlaneTexel(1), BinkStandIn::PlaneByte(1, 2));

    // 2.5 s is frame 75, more than the 30 lead frames ahead of frame 3: the decode after frame 3
    // goes to the key frame after 75.
    Player().SetTargetTime(2.5f);
    // Empties the log so that the single entry expected below is this jump.
    Movies::ClearLogs();
    Movies::AdvanceClock(1.0 / 30.0);
    Frame();
    ASSERT_EQ(Movies::GotoLog().size(), 1u);
    // Key frames lie at 1, 31, 61 and 91, and 91 is the first one past frame 75.
    EXPECT_EQ(Movies::GotoLog()[0].frame, 91u);
    EXPECT_EQ(Movies::GotoLog()[0].flags, 2);
    EXPECT_EQ(movie->frameNum, 91u);
    // Caught up: the next frames follow one another.
    Frame();
    EXPECT_EQ(movie->frameNum, 92u);
    EXPECT_EQ(PlaneTexel(0), BinkStandIn::PlaneByte(0, 91));

    // Frames the decoder drops are decoded and passed over within one decode.
    Movies::RequestSkips(2);
    // Starting at frame 92, two dropped frames use up 92 and 93. Frame 94 is the one that ends up
    // in the planes, and 95 comes next.
    Frame(true);
    EXPECT_EQ(PlaneTexel(0), BinkStandIn::PlaneByte(0, 94));
    EXPECT_EQ(movie->frameNum, 95u);
}

TEST_F(MoviePlayerOnDevice, AMovieWithoutARateIsNeverSkipped)
{
    MovieFile file;
    file.frames = 100;
    file.frameRate = 0;
    file.KeyFramesEvery(10);
    ASSERT_TRUE(Player().Play(Write("still.bik", file), false));
    // A target far ahead would normally cause a jump, but without a rate seconds cannot be turned
    // into a frame number. Two decodes therefore just lead from frame 1 to 3.
    Player().SetTargetTime(50.0f);
    Frame();
    Frame();
    EXPECT_TRUE(Movies::GotoLog().empty());
    EXPECT_EQ(Player().GetMovie()->frameNum, 3u);
}

TEST_F(MoviePlayerOnDevice, ALoopRestartsAtTheFirstKeyFrameAndAnEndedMovieClosesAtTheNextDraw)
{
    MovieFile file;
    file.frames = 3;
    const YDString name = Write("short.bik", file);
    // Taken before Play, so it serves both for the six textures made at the start and for the
    // check that they are gone at the end.
    const size_t texturesBefore = Control::LiveObjects(D3D9StandIn::ObjectKind::Texture).size();
    ASSERT_TRUE(Player().Play(name, true));
    // Y, cR and cB in two slots.
    EXPECT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::Texture).size(), texturesBefore + 6);
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_EQ(Movies::GotoLog().size(), 1u);
    EXPECT_EQ(Movies::GotoLog()[0].frame, 1u);
    EXPECT_EQ(Movies::GotoLog()[0].flags, 0);
    EXPECT_TRUE(Player().IsPlaying());

    // Replaces the looping movie without a Stop. The open count of 0 at the end shows that the
    // first handle was closed as well.
    ASSERT_TRUE(Player().Play(name, false));
    Frame();
    Frame();
    EXPECT_TRUE(Player().IsPlaying());
    // The third and last frame is decoded without drawing. The player already counts as not
    // playing, yet keeps the movie and its planes, because the last picture still has to be shown.
    Player().DecodeFrame(false);
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_NE(Player().GetMovie(), nullptr);
    driver->BeginScene();
    Player().DrawFrame();
    driver->EndScene();
    EXPECT_EQ(Player().GetMovie(), nullptr);
    EXPECT_EQ(Player().GetPlaneRecord(), nullptr);
    EXPECT_EQ(Movies::OpenMovieCount(), 0);
    EXPECT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::Texture).size(), texturesBefore);
}

TEST_F(MoviePlayerOnDevice, PlanesAreDecodedAtThePaddedPitchAndDrawnWithTheirShaderAndStates)
{
    // Rows of 30 and 15 texels are padded to 64 bytes. If the decoder wrote rows at the picture's
    // width instead, the rows after the first would land in the wrong place, which the reads at
    // the last row below would show.
    Control::SetPitchAlignment(64);
    MovieFile file;
    file.width = 30;
    file.height = 20;
    file.alpha = true;
    ASSERT_TRUE(Player().Play(Write("alpha.bik", file), false));
    Frame();
    // The last texel of the last row of each plane holds the frame.
    EXPECT_EQ(PlaneTexel(0, 29, 19), BinkStandIn::PlaneByte(0, 1));
    // The colour planes have half the picture's size, 15 x 10 here, so their last texel is (14,
    // 9).
    EXPECT_EQ(PlaneTexel(2, 14, 9), BinkStandIn::PlaneByte(2, 1));
    EXPECT_EQ(PlaneTexel(3, 29, 19), BinkStandIn::PlaneByte(3, 1));
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
    // Four samplers, one for each of the Y, cR, cB and alpha planes.
    for (DWORD sampler = 0; sampler < 4; ++sampler)
    {
        DWORD value = 0;
        Device()->GetSamplerState(sampler, D3DSAMP_ADDRESSU, &value);
        EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP)) << sampler;
        Device()->GetSamplerState(sampler, D3DSAMP_MINFILTER, &value);
        EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR)) << sampler;
        IDirect3DBaseTexture9* bound = nullptr;
        Device()->GetTexture(sampler, &bound);
        EXPECT_NE(bound, nullptr) << sampler;
        if (bound)
            bound->Release();
    }

    // Without an alpha plane the picture is drawn opaque.
    MovieFile opaque;
    ASSERT_TRUE(Player().Play(Write("opaque.bik", opaque), false));
    Frame();
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), FALSE);
    // One draw for each of the two movies; the journal is not cleared in between.
    EXPECT_EQ(Control::Journal("DrawPrimitive").size(), 2u);
}

TEST_F(MoviePlayerOnDevice, EveryTrackGetsTheVolumeOrSilenceWithAudioOff)
{
    MovieFile file;
    file.trackIds = {0, 4, 9};
    const YDString name = Write("sound.bik", file);
    // Set while no movie is open, so the player has to keep the value and apply it when Play opens
    // the tracks.
    Player().SetVolume(0x4000);
    ASSERT_TRUE(Player().Play(name, false));
    std::vector<BinkStandIn::VolumeCall> volumes = Movies::VolumeLog();
    ASSERT_EQ(volumes.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(volumes[i].trackId, file.trackIds[i]);
        EXPECT_EQ(volumes[i].volume, 0x4000);
    }
    Movies::ClearLogs();
    // The volume of 0x4000 stays set. Switching audio off still sends a call for each track, with
    // volume 0.
    Player().SetAudioEnabled(false);
    ASSERT_TRUE(Player().Play(name, false));
    volumes = Movies::VolumeLog();
    ASSERT_EQ(volumes.size(), 3u);
    for (const BinkStandIn::VolumeCall& call : volumes)
        EXPECT_EQ(call.volume, 0);

    // The address of a plain int stands for the sound object, as the test just compares the
    // pointer value that arrives at the decoder. A null pointer is refused with -1.
    int sound = 0;
    EXPECT_EQ(Player().SetSoundOutput(nullptr), -1);
    EXPECT_EQ(Player().SetSoundOutput(&sound), 1);
    const std::vector<BinkStandIn::SoundSystemCall> calls = Movies::SoundSystemLog();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().parameter, reinterpret_cast<uintptr_t>(&sound));
}

TEST_F(MoviePlayerOnDevice, SuspendedNothingMovesAndARebuildMakesThePlanesAgainAtTheKeyFrameBefore)
{
    MovieFile file;
    file.frames = 100;
    file.KeyFramesEvery(10);
    ASSERT_TRUE(Player().Play(Write("rebuild.bik", file), false));
    // Fourteen frames leave frame 14 in the planes and 15 as the next one.
    for (int i = 0; i < 14; ++i)
        Frame();
    const BinkMovie* movie = Player().GetMovie();
    EXPECT_EQ(movie->frameNum, 15u);
    const size_t textures = Control::LiveObjects(D3D9StandIn::ObjectKind::Texture).size();
    const uint64_t draws = Control::DrawCount(Device());

    Player().SetSuspended(true);
    EXPECT_TRUE(Player().DecodeFrame(false));
    driver->BeginScene();
    Player().DrawFrame();
    driver->EndScene();
    EXPECT_EQ(movie->frameNum, 15u);
    EXPECT_EQ(Control::DrawCount(Device()), draws);

    Movies::ClearLogs();
    // Done while still suspended, so no decode or draw can meet planes that are being replaced.
    // The equal texture count below shows that the old ones were released.
    Player().RebuildDeviceObjects();
    Player().SetSuspended(false);
    ASSERT_NE(Player().GetPlaneRecord(), nullptr);
    EXPECT_NE(Player().GetPlaneRecord()->textures[0][0], nullptr);
    EXPECT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::Texture).size(), textures);
    ASSERT_EQ(Movies::GotoLog().size(), 1u);
    // Key frames lie at 1, 11, 21 and so on, and 11 is the last one not after frame 15. The new
    // planes are empty and later frames build on a key frame, so the picture steps back from 14 to
    // 11 instead of going on at 15.
    EXPECT_EQ(Movies::GotoLog()[0].frame, 11u);
    Frame();
    EXPECT_EQ(PlaneTexel(0), BinkStandIn::PlaneByte(0, 11));
    EXPECT_EQ(Control::DrawCount(Device()), draws + 1);
}

TEST_F(MoviePlayerOnDevice, APreloadedMovieStartsFromItsOpenHandle)
{
    MovieFile file;
    const YDString name = Write("early.bik", file);
    ASSERT_TRUE(Player().Preload(name));
    ASSERT_TRUE(Player().Preload(Write("other.bik", file)));
    EXPECT_EQ(Player().GetPreloadCount(), 2);
    EXPECT_EQ(Movies::OpenMovieCount(), 2);
    ASSERT_TRUE(Player().Play(name, false));
    // Still two opened paths: Play took over the handle that Preload had opened, which also takes
    // the movie off the preload list.
    EXPECT_EQ(Movies::OpenedPaths().size(), 2u);
    EXPECT_EQ(Player().GetPreloadCount(), 1);
    Player().ClearPreloads();
    EXPECT_EQ(Player().GetPreloadCount(), 0);
    // The handle that remains belongs to the movie being played, which clearing the preloads
    // leaves alone.
    EXPECT_EQ(Movies::OpenMovieCount(), 1);
    Player().Stop();
    EXPECT_FALSE(Player().IsPlaying());
    EXPECT_EQ(Movies::OpenMovieCount(), 0);
}
}
