// The community screen in the running program. Two screenshots with the program's metadata lie
// in the player's "Screenshots\User\" folder beside a file that is no screenshot; the start menu
// pushes the community screen, whose movie reads the list, rewrites the first record's "Filename"
// to a file outside the screenshot folders, selects the record and confirms its deletion. The
// listed file goes, the outside one stays.

#include "ProgramRun.h"

#include "resources/images/JPGFileAccess.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace CommunityScreenProgramTestLocal
{
// Writes the movie into the core package's data folder, where truncation replaces a movie of the
// same name. The stream creates no folders, so the fixture must be written first. The result is
// the stream's state after the write.
bool WriteMovie(const ProgramRun& run, const std::string& name, const std::string& script, uint16_t frames)
{
    Fixtures::InterfaceMovie movie;
    movie.signature = "CFX";
    movie.frames = frames;
    movie.script = script;
    std::ofstream out(run.ProgramFolder() + "/packages/core/data/" + name + ".gfx", std::ios::binary | std::ios::trunc);
    const std::string bytes = movie.Bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Builds the file in two passes: a bare JPEG first, then the metadata through the program's own
// JPG access, so the title and status are stored by the same class the game code has. Missing
// parent folders are created, which later writes into the same folder rely on.
bool WriteScreenshot(const std::string& path, const char16_t* title)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        // The inner scope closes the stream, so the four bytes are on disk before the file is
        // opened again below with kOpenExisting.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The JPEG start marker FF D8 followed directly by the end marker FF D9, with no image
        // data between. The casts are needed because 0xFF does not fit a signed char inside
        // braces.
        const char soiEoi[] = {char(0xFF), char(0xD8), char(0xFF), char(0xD9)};
        out.write(soiEoi, sizeof(soiEoi));
    }
    YDBase::YDString wide;
    wide.AssignNarrow(path.c_str());
    YDFileAccess::JPGFileAccess file(wide, YDFileAccess::kGenericRead | YDFileAccess::kGenericWrite,
                                     YDFileAccess::kOpenExisting, 0);
    const YDFileAccess::ImageMetadata metadata{{YDBase::YDString(u"Title"), YDBase::YDString(title)},
                                               {YDBase::YDString(u"Status"), YDBase::YDString(u"New")}};
    return file.WriteMetadata(&metadata);
}

TEST(CommunityScreenProgram, AConfirmedDeleteTakesTheListedFileAndNeverTheOneTheMovieNames)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const std::string folder = run.WritableFolder() + "/Screenshots/User/";
    ASSERT_TRUE(WriteScreenshot(folder + "Screenshot_a.jpg", u"First"));
    ASSERT_TRUE(WriteScreenshot(folder + "Screenshot_b.jpg", u"Second"));
    // The temporary stream closes at the end of the statement. The count of 2 expected below shows
    // that this third file is not listed.
    std::ofstream(folder + "notes.txt") << "not a screenshot";
    const std::string outside = run.Root() + "/outside.jpg";
    ASSERT_TRUE(WriteScreenshot(outside, u"Outside"));

    ASSERT_TRUE(WriteMovie(run, "startmenu2", "frame 20 command SendMessage GUI.PushGUIScreen GUICommunityFeatures\n", 40));
    // The order of frames matters: the count is read first, then record 0 is pointed at the
    // outside file before it is selected, deleted and confirmed. Frame 8 reads record 0 again,
    // after the confirmation in frame 6, to see what the list holds then.
    ASSERT_TRUE(WriteMovie(run, "GUICommunityFeatures",
                           "frame 2 call GetValue \"GUICommunityFeatures.ScreenshotCount\"\n"
                           "frame 3 command SetValue GUICommunityFeatures.ScreenshotInfo.0.Filename " +
                               outside +
                               "\n"
                               "frame 4 command SendMessage GUICommunityFeatures.SelectScreenshot 0 1\n"
                               "frame 5 command SendMessage GUICommunityFeatures.DeleteSelectedScreenshots\n"
                               "frame 6 command SendMessage GUICommunityFeatures.GUICanDeleteSS 1\n"
                               "frame 8 call GetString \"GUICommunityFeatures.ScreenshotInfo.0.Filename\"\n",
                           20));
    // No autologin option here, so the program stays at the start menu, whose movie pushes the
    // screen at frame 20.
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GUICommunityFeatures.ScreenshotCount\") -> 2"));
    // The confirmation with its two buttons.
    EXPECT_TRUE(run.WaitForTrace("dialog box: Delete the selected screenshots? [Yes] [No]"));
    // The rebuilt list holds the other screenshot only.
    EXPECT_TRUE(run.WaitForTrace("GetString(\"GUICommunityFeatures.ScreenshotInfo.0.Filename\")"));
    // The wait above matches the call without its result, so the file name is looked for
    // separately.
    EXPECT_TRUE(run.HasSeen("Screenshot_b.jpg"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    // The files are checked once the program has ended, so no deletion can still be under way.
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(folder + "Screenshot_a.jpg"));
    EXPECT_TRUE(std::filesystem::exists(folder + "Screenshot_b.jpg"));
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.TraceLines())
            std::printf("%s\n", line.c_str());
    }
}
}

namespace CommunityScreenProgramTestLocal
{
// The achievement list the movie asks for holds the test campaign's two achievements, the first of
// them by its talk-table texts.
TEST(CommunityScreenProgram, TheAchievementListHoldsTheCampaignsAchievements)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(WriteMovie(run, "startmenu2", "frame 20 command SendMessage GUI.PushGUIScreen GUICommunityFeatures\n", 40));
    // Frame 4 names achievement 0, and the reads in frames 5 to 7 carry no index: they see
    // whichever achievement was retrieved last, so the request must come before them.
    ASSERT_TRUE(WriteMovie(run, "GUICommunityFeatures",
                           "frame 2 command SendMessage GUICommunityFeatures.RetrieveAchievementList\n"
                           "frame 3 call GetValue \"GUICommunityFeatures.AchievementCount\"\n"
                           "frame 4 command SendMessage GUICommunityFeatures.RetrieveAchievementInfo 0\n"
                           "frame 5 call GetString \"GUICommunityFeatures.AchievementInfo.Title\"\n"
                           "frame 6 call GetString \"GUICommunityFeatures.AchievementInfo.Description\"\n"
                           "frame 7 call GetValue \"GUICommunityFeatures.AchievementInfo.Unlocked\"\n",
                           20));
    const pid_t pid = run.Start({});
    ASSERT_GT(pid, 0);
    // This is the movie's last call. Once it is traced, the earlier calls are too, and the checks
    // after the quit need no waits of their own.
    EXPECT_TRUE(run.WaitForTrace("GetValue(\"GUICommunityFeatures.AchievementInfo.Unlocked\")"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    EXPECT_TRUE(run.HasSeen("GetValue(\"GUICommunityFeatures.AchievementCount\") -> 2"));
    EXPECT_TRUE(run.HasSeen("GetString(\"GUICommunityFeatures.AchievementInfo.Title\") -> First Steps"));
    EXPECT_TRUE(run.HasSeen(
        "GetString(\"GUICommunityFeatures.AchievementInfo.Description\") -> You took your first steps in the test campaign."));
    EXPECT_TRUE(run.HasSeen("GetValue(\"GUICommunityFeatures.AchievementInfo.Unlocked\") -> 0"));
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.TraceLines())
            std::printf("%s\n", line.c_str());
    }
}
}
