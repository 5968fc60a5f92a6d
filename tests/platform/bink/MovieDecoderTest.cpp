// The headless movie decoder: movie files written by the fixture writer open with what they
// describe and broken ones are refused, key-frame queries in both directions, planes decoded at
// the caller's pitch and no further, skipping, seeking, the virtual clock and the sound logs.

#include "platform/bink/Bink.h"
#include "platform/bink/StandIn.h"
#include "tests/support/ScratchFolder.h"
#include "tools/fixtures/MovieFileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace MovieDecoderTestLocal
{
using Fixtures::MovieFile;
namespace Control = BinkStandIn::Control;

// Runs the headless decoder on movie bytes built by MovieFile, either written to a scratch folder
// for BinkOpen or handed over in memory through Open. Reads stops at parsing and yields the
// refusal reason. The Control switches and logs are shared by all movies, so they are reset before
// and after each test. Movies that opened are collected in one list, which TearDown closes before
// it checks that none is left open.
class MovieDecoder : public ::testing::Test
{
protected:
    void SetUp() override { Control::ResetAll(); }
    void TearDown() override
    {
        for (BinkMovie* movie : opened)
            BinkClose(movie);
        // Counted after the closing loop but before the reset, so a movie missing from the list
        // shows up here rather than being carried past the check.
        EXPECT_EQ(Control::OpenMovieCount(), 0);
        Control::ResetAll();
    }

    // Returns null when the bytes are refused, and a null is not listed for closing. The byte
    // string ends with this call, so tests using the movie later rely on the decoder not reading
    // from it any more.
    BinkMovie* Open(const MovieFile& file)
    {
        const std::string bytes = file.Bytes();
        BinkMovie* movie =
            Control::OpenFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1024);
        if (movie)
            opened.push_back(movie);
        return movie;
    }

    // Parses without opening a movie, so there is nothing to close. The reason is handed out on
    // success as well as on failure.
    static bool Reads(const std::string& bytes, std::string* error = nullptr)
    {
        BinkStandIn::MovieInfo info;
        std::string reason;
        const bool ok = BinkStandIn::ReadMovie(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), info, reason);
        if (error)
            *error = reason;
        return ok;
    }

    std::vector<BinkMovie*> opened;
};

TEST_F(MovieDecoder, AWrittenFileOpensByFullPathWithWhatItDescribes)
{
    QmTest::ScratchFolder folder;
    MovieFile file;
    file.width = 640;
    file.height = 480;
    file.frames = 300;
    file.frameRate = 30000;
    file.frameRateDivisor = 1001;
    file.alpha = true;
    file.trackIds = {0, 7};
    file.KeyFramesEvery(30);
    const std::string path = folder.Write("movies/intro.bik", file.Bytes());
    // Taken before the open to show that opening by full path leaves the working directory alone.
    const std::filesystem::path before = std::filesystem::current_path();

    BinkMovie* movie = BinkOpen(path.c_str(), 1024);
    ASSERT_NE(movie, nullptr);
    // BinkOpen bypasses the Open helper, so the movie has to be listed by hand or TearDown would
    // find it still open.
    opened.push_back(movie);
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(Control::OpenedPaths(), std::vector<std::string>{path});
    EXPECT_EQ(movie->width, 640u);
    EXPECT_EQ(movie->height, 480u);
    EXPECT_EQ(movie->frames, 300u);
    EXPECT_EQ(movie->frameNum, 1u);
    EXPECT_EQ(movie->frameRate, 30000u);
    EXPECT_EQ(movie->frameRateDiv, 1001u);
    EXPECT_EQ(movie->openFlags, 1024u);
    ASSERT_EQ(movie->numTracks, 2u);
    // Tracks are stored by position but carry their own ids: position 1 holds id 7.
    EXPECT_EQ(movie->trackIds[1], 7u);

    BinkFrameBuffers buffers;
    BinkGetFrameBuffersInfo(movie, &buffers);
    EXPECT_EQ(buffers.totalFrames, 2);
    EXPECT_EQ(buffers.yAWidth, 640u);
    // The two colour planes have half the size in each direction: 640 / 2 = 320 and 480 / 2 = 240.
    EXPECT_EQ(buffers.cRcBWidth, 320u);
    EXPECT_EQ(buffers.cRcBHeight, 240u);
    EXPECT_EQ(buffers.frames[1].aPlane.allocate, 1);

    // A missing file, and the same file cut short, give no movie.
    EXPECT_EQ(BinkOpen((folder / "missing.bik").c_str(), 1024), nullptr);
    const std::string bytes = file.Bytes();
    EXPECT_EQ(BinkOpen(folder.Write("short.bik", bytes.substr(0, bytes.size() - 1)).c_str(), 1024), nullptr);
    // Neither refused open above may leave a movie behind, so only the first one counts.
    EXPECT_EQ(Control::OpenMovieCount(), 1);
}

TEST_F(MovieDecoder, BrokenFilesAreRefusedWithAReason)
{
    // Each entry spoils one thing in an otherwise default file, so the refusal can be put down to
    // that. The last two entries, one byte short and one byte long, pin the length exactly. The
    // key at 11 relies on the default file having fewer than 11 frames.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", std::string()},
        {"wrong tag", "YMOW" + MovieFile{}.Bytes().substr(4)},
        {"version 2", [] { MovieFile f; f.version = 2; return f.Bytes(); }()},
        {"zero width", [] { MovieFile f; f.width = 0; return f.Bytes(); }()},
        {"wider than a texture", [] { MovieFile f; f.width = kMaxMovieSide + 1; return f.Bytes(); }()},
        {"no frames", [] { MovieFile f; f.frames = 0; return f.Bytes(); }()},
        {"unknown flag", [] { MovieFile f; f.extraFlags = 4; return f.Bytes(); }()},
        {"keys out of order", [] { MovieFile f; f.keyFrames = {1, 5, 3}; return f.Bytes(); }()},
        {"key repeated", [] { MovieFile f; f.keyFrames = {1, 5, 5}; return f.Bytes(); }()},
        {"key beyond the frames", [] { MovieFile f; f.keyFrames = {1, 11}; return f.Bytes(); }()},
        {"key frame 0", [] { MovieFile f; f.keyFrames = {0, 4}; return f.Bytes(); }()},
        {"too many tracks", [] { MovieFile f; f.trackIds.assign(kMaxMovieTracks + 1, 1); return f.Bytes(); }()},
        {"frame cut short", MovieFile{}.Bytes().substr(0, MovieFile{}.Bytes().size() - 1)},
        {"bytes after the end", MovieFile{}.Bytes() + "x"},
    };
    for (const auto& c : cases)
    {
        std::string reason;
        EXPECT_FALSE(Reads(c.bytes, &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
    // A key-frame count past the file must not be trusted for a read.
    std::string huge = MovieFile{}.Bytes().substr(0, 4 + 4 * 7);
    // The text so far is the first 4 + 28 = 32 bytes; this adds a count of 10 with none of the ten
    // entries behind it.
    MovieFile::U32(huge, 10);
    EXPECT_FALSE(Reads(huge));
    // A rate or divisor of 0 is a movie without a length, not a broken file.
    MovieFile still;
    still.frameRate = 0;
    // Apart from its rate this is the default file, so it also shows that the cases above do not
    // fail because of the defaults.
    EXPECT_TRUE(Reads(still.Bytes()));
}

TEST_F(MovieDecoder, KeyFramesAreFoundAtOrBeforeAndAfter)
{
    MovieFile file;
    file.frames = 100;
    file.keyFrames = {31, 61};
    BinkMovie* movie = Open(file);
    ASSERT_NE(movie, nullptr);
    // Flag 2 looks backwards and flag 1 forwards, both accepting the asked frame itself; adding
    // 128 leaves that frame out. So from 31, flag 2 gives 31 but 130 gives 1, and 129 gives 61.
    // Frame 1 counts as a key although the file lists only 31 and 61. A result of 0 means there is
    // none in that direction, and frames outside the movie (0 and 500) still get an answer.
    const struct
    {
        uint32_t frame;
        int32_t flags;
        uint32_t key;
    } cases[] = {
        {1, 2, 1},     {30, 2, 1},     {31, 2, 31},  {60, 2, 31},  {100, 2, 61}, {0, 2, 1},
        {31, 130, 1},  {1, 130, 0},    {1, 1, 1},    {2, 1, 31},   {31, 1, 31},  {62, 1, 0},
        {1, 129, 31},  {31, 129, 61},  {75, 129, 0}, {500, 2, 61},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BinkGetKeyFrame(movie, c.frame, c.flags), c.key) << c.frame << " flags " << c.flags;
}

TEST_F(MovieDecoder, FramesAreDecodedIntoTheFillSlotAtThePaddedPitchAndNoFurther)
{
    MovieFile file;
    file.width = 5;
    file.height = 3;
    file.alpha = true;
    BinkMovie* movie = Open(file);
    ASSERT_NE(movie, nullptr);
    BinkFrameBuffers buffers;
    BinkGetFrameBuffersInfo(movie, &buffers);
    constexpr uint32_t kPitch = 8;
    // Has to differ from the PlaneByte values compared below, or a stray write could not be told
    // from an untouched byte.
    constexpr uint8_t kUntouched = 0xEE;
    // Per slot and plane a buffer of pitch x rows with a guard row after it.
    std::vector<uint8_t> memory[2][4];
    for (uint32_t s = 0; s < 2; ++s)
    {
        // This order gives the plane index passed to PlaneByte, with 1 and 2 being the smaller
        // colour planes.
        BinkPlaneBuffer* planes[4] = {&buffers.frames[s].yPlane, &buffers.frames[s].cRPlane,
                                      &buffers.frames[s].cBPlane, &buffers.frames[s].aPlane};
        for (uint32_t p = 0; p < 4; ++p)
        {
            const uint32_t rows = (p == 1 || p == 2) ? buffers.cRcBHeight : buffers.yAHeight;
            memory[s][p].assign(kPitch * (rows + 1), kUntouched);
            // The decoder gets raw pointers, so these vectors must not be resized from here on;
            // the later refill overwrites them in place.
            planes[p]->buffer = memory[s][p].data();
            planes[p]->bufferPitch = kPitch;
        }
    }

    BinkRegisterFrameBuffers(movie, &buffers);
    EXPECT_EQ(Control::FillSlot(movie), 0u);
    EXPECT_EQ(BinkDoFrame(movie), 0);
    EXPECT_EQ(buffers.frameNum, 0u);
    for (uint32_t p = 0; p < 4; ++p)
    {
        // Odd sizes round up for the colour planes: 5 x 3 becomes 3 x 2. The numbers are written
        // out instead of taken from the buffer info, so that a wrong height there is caught too.
        const uint32_t width = (p == 1 || p == 2) ? 3 : 5;
        const uint32_t rows = (p == 1 || p == 2) ? 2 : 3;
        // Runs one row past the picture to cover the guard row, and x covers the padding up to the
        // pitch.
        for (uint32_t y = 0; y <= rows; ++y)
            for (uint32_t x = 0; x < kPitch; ++x)
            {
                const uint8_t expected = (y < rows && x < width) ? BinkStandIn::PlaneByte(p, 1) : kUntouched;
                ASSERT_EQ(memory[0][p][y * kPitch + x], expected) << "plane " << p << " at " << x << ", " << y;
            }
        EXPECT_EQ(memory[1][p][0], kUntouched);
    }

    // The next frame goes into the other slot, which becomes the current one.
    BinkNextFrame(movie);
    BinkRegisterFrameBuffers(movie, &buffers);
    EXPECT_EQ(BinkDoFrame(movie), 0);
    EXPECT_EQ(buffers.frameNum, 1u);
    EXPECT_EQ(memory[1][0][0], BinkStandIn::PlaneByte(0, 2));
    EXPECT_EQ(memory[0][0][0], BinkStandIn::PlaneByte(0, 1));

    // A pitch narrower than a row is refused for that plane; nothing is written into it.
    buffers.frames[0].yPlane.bufferPitch = 4;
    BinkRegisterFrameBuffers(movie, &buffers);
    // The third decode comes round to slot 0, which still holds frame 1. Clearing it first makes
    // any write by the refused decode visible.
    std::fill(memory[0][0].begin(), memory[0][0].end(), kUntouched);
    EXPECT_NE(BinkDoFrame(movie), 0);
    EXPECT_EQ(memory[0][0][0], kUntouched);
}

TEST_F(MovieDecoder, AdvancingSkippingAndSeekingMoveTheCurrentFrame)
{
    MovieFile file;
    file.frames = 3;
    BinkMovie* movie = Open(file);
    ASSERT_NE(movie, nullptr);
    BinkNextFrame(movie);
    BinkNextFrame(movie);
    EXPECT_EQ(movie->frameNum, 3u);
    // Advancing past the last frame wraps from 3 to 1.
    BinkNextFrame(movie);
    EXPECT_EQ(movie->frameNum, 1u);

    // Two requested skips are used up one per question, so the third question answers no.
    Control::RequestSkips(2);
    EXPECT_NE(BinkShouldSkip(movie), 0);
    EXPECT_NE(BinkShouldSkip(movie), 0);
    EXPECT_EQ(BinkShouldSkip(movie), 0);

    BinkGoto(movie, 3, 0);
    EXPECT_EQ(movie->frameNum, 3u);
    BinkGoto(movie, 0, 2);
    EXPECT_EQ(movie->frameNum, 1u);
    const std::vector<BinkStandIn::GotoCall> gotos = Control::GotoLog();
    ASSERT_EQ(gotos.size(), 2u);
    // The log keeps the frame as asked, 0, although the movie went to frame 1.
    EXPECT_EQ(gotos[1].frame, 0u);
    EXPECT_EQ(gotos[1].flags, 2);

    BinkDoFrame(movie);
    BinkSummary summary;
    BinkGetSummary(movie, &summary);
    EXPECT_EQ(summary.totalFrames, 3u);
    // Only the single BinkDoFrame counts as decoded; advancing and seeking add nothing. The two
    // skips are the ones granted above.
    EXPECT_EQ(summary.framesDecoded, 1u);
    EXPECT_EQ(summary.framesSkipped, 2u);
}

TEST_F(MovieDecoder, TheVirtualClockPacesFramesAndPausingHoldsThem)
{
    MovieFile file;
    file.frames = 10;
    file.frameRate = 10;
    BinkMovie* movie = Open(file);
    ASSERT_NE(movie, nullptr);
    // Without the clock every frame is due at once.
    BinkNextFrame(movie);
    EXPECT_EQ(BinkWait(movie), 0);

    Control::SetClockEnabled(true);
    // Seeking starts the pacing afresh, so the frame sought is due at once and the wait begins
    // with the next one.
    BinkGoto(movie, 1, 0);
    EXPECT_EQ(BinkWait(movie), 0);
    BinkNextFrame(movie);
    EXPECT_NE(BinkWait(movie), 0);
    // At 10 frames a second a frame lasts 0.1 s: after 0.05 s it is still early, after the second
    // 0.05 s it is due.
    Control::AdvanceClock(0.05);
    EXPECT_NE(BinkWait(movie), 0);
    Control::AdvanceClock(0.05);
    EXPECT_EQ(BinkWait(movie), 0);

    EXPECT_EQ(BinkPause(movie, 1), 1);
    Control::AdvanceClock(5.0);
    // The frame was already due before the pause, so it is the pause that holds it back, however
    // far the clock runs.
    EXPECT_NE(BinkWait(movie), 0);
    EXPECT_EQ(BinkPause(movie, 0), 0);
    EXPECT_EQ(BinkWait(movie), 0);

    // A movie without a rate never waits.
    MovieFile still;
    still.frameRate = 0;
    BinkMovie* other = Open(still);
    ASSERT_NE(other, nullptr);
    BinkNextFrame(other);
    // The clock is still enabled here, so the answer comes from the missing rate.
    EXPECT_EQ(BinkWait(other), 0);
}

TEST_F(MovieDecoder, SoundCallsAreRecorded)
{
    EXPECT_EQ(BinkSetSoundSystem(&BinkOpenDirectSound, 0x1234), 1);
    EXPECT_EQ(BinkSetSoundSystem(&BinkOpenDirectSound, 0), 0);
    const std::vector<BinkStandIn::SoundSystemCall> calls = Control::SoundSystemLog();
    // Each BinkSetSoundSystem call leaves two entries, the opener it was given and then itself, so
    // entries 1 and 3 hold the two results.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "BinkOpenDirectSound");
    EXPECT_EQ(calls[1].name, "BinkSetSoundSystem");
    EXPECT_EQ(calls[1].parameter, 0x1234u);
    EXPECT_EQ(calls[1].result, 1);
    EXPECT_EQ(calls[3].result, 0);

    MovieFile file;
    file.trackIds = {3};
    BinkMovie* movie = Open(file);
    ASSERT_NE(movie, nullptr);
    // The track is named by its id, 3, not by its position, which would be 0 here.
    BinkSetVolume(movie, 3, 0x8000);
    const std::vector<BinkStandIn::VolumeCall> volumes = Control::VolumeLog();
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].trackId, 3u);
    EXPECT_EQ(volumes[0].volume, 0x8000);
}
}
