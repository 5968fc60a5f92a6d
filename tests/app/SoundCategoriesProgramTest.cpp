// The sound categories of the fixture campaign: the running program's audio renderer loads
// "audio_categories.fev" from the program folder through the engine's file callbacks at start-up
// and keeps it until the exit step; and the very file the program folder carries fills the
// renderer's category map with the campaign's tree and lists the ducking events the game plays.

#include "ProgramRun.h"

#include "FMOD/ContentRenderer_FMOD.h"
#include "tools/fixtures/SoundFixtureSet.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace SoundCategoriesProgramTestLocal
{
namespace
{
namespace fs = std::filesystem;

ptrdiff_t TraceIndex(const std::vector<std::string>& trace, const std::string& line)
{
    const auto found = std::find(trace.begin(), trace.end(), line);
    return found == trace.end() ? -1 : found - trace.begin();
}

std::vector<std::string> TextLines(const YDBase::YDString& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text.ToNarrow().c_str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the program folder's start-up renderer in this process: the program sets its working
// folder to the program folder, so the renderer opens the same file there.
class InProgramFolder
{
public:
    explicit InProgramFolder(const std::string& folder) : m_before(fs::current_path()) { fs::current_path(folder); }
    ~InProgramFolder() { fs::current_path(m_before); }

private:
    fs::path m_before;
};
}

TEST(SoundCategoriesProgram, TheProgramLoadsTheCampaignsCategoriesAtStartUpAndReleasesThemAtExit)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    ASSERT_TRUE(fs::exists(run.ProgramFolder() + "/" + Fixtures::CategoriesProjectFile));
    const pid_t pid = run.Start({"-autologin=testmod"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(run.WaitForTrace("sound project loaded: audio_categories"));
    // Still loaded once the new game is in place.
    ASSERT_TRUE(run.WaitForLogLines("Loading: work of kind 8 finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);

    const std::vector<std::string> trace = run.TraceLines();
    const ptrdiff_t started = TraceIndex(trace, "sound started: Stereo, 48000 Hz PCM16");
    const ptrdiff_t loaded = TraceIndex(trace, "sound project loaded: audio_categories");
    const ptrdiff_t released = TraceIndex(trace, "sound project released: audio_categories");
    ASSERT_GE(started, 0);
    EXPECT_GT(loaded, started);
    EXPECT_GT(released, loaded) << "the exit step releases the project";
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "sound project loaded: audio_categories"), 1);
    // The file callbacks refused no name and the renderer logged nothing but its speaker mode.
    EXPECT_EQ(run.LogLinesWith("Audio\t"), std::vector<std::string>{"Audio\tSpeaker mode: Stereo"});
}

TEST(SoundCategoriesProgram, TheProgramFoldersProjectFillsTheCategoryTreeAndListsTheDuckingEvents)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    YdrinPrivate::CContentRenderer_FMOD renderer;
    {
        InProgramFolder here(run.ProgramFolder());
        AudioInitSettings settings;
        settings.ForceStereo = 1;
        ASSERT_TRUE(renderer.Init(settings, false, nullptr));
    }
    ASSERT_TRUE(renderer.IsEventSystemInitialised());

    // The kit's master category first, then the tree, parents before their children.
    std::vector<std::string> expected{" Category: master, vol = 1.00, duckvol = 1.00, duckPitch = 0.00"};
    const std::vector<Fixtures::SoundCategory> categories = Fixtures::CampaignSoundCategories();
    for (const char* group : {"voice", "sfx", "music"})
        for (const Fixtures::SoundCategory& category : categories)
        {
            const std::string& path = category.path;
            if (path != group && path.rfind(std::string(group) + "/", 0) != 0)
                continue;
            char line[160];
            std::snprintf(line, sizeof line, " Category: %s, vol = %2.2f, duckvol = 1.00, duckPitch = 0.00",
                          path.substr(path.rfind('/') + 1).c_str(), double(category.volume));
            expected.push_back(line);
        }
    YDBase::YDString dump;
    renderer.DumpCategories(dump);
    EXPECT_EQ(TextLines(dump), expected);

    // A group's level reaches its direct sub-categories; the names the game's code asks for are there.
    const float half = 0.5f, whole = 1.0f;
    EXPECT_TRUE(renderer.SetCategoryLevels(YDBase::YDString(u"voice"), &half, nullptr, nullptr));
    for (const char16_t* name : {u"VOambient", u"VOconversation", u"VOnarration", u"music", u"ambient", u"vfxamb_combat"})
        EXPECT_TRUE(renderer.SetCategoryLevels(YDBase::YDString(name), &whole, nullptr, nullptr))
            << YDBase::YDString(name).ToNarrow().c_str();
    dump.clear();
    renderer.DumpCategories(dump);
    const std::vector<std::string> after = TextLines(dump);
    EXPECT_NE(std::find(after.begin(), after.end(), " Category: VOnarration, vol = 1.00, duckvol = 0.50, duckPitch = 0.00"),
              after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), " Category: footsteps, vol = 1.00, duckvol = 1.00, duckPitch = 0.00"),
              after.end());

    std::vector<YDBase::YDString> events;
    ASSERT_TRUE(renderer.ListProjectEvents(YDBase::YDString(u"audio_categories"), events));
    std::vector<std::string> listed;
    for (const YDBase::YDString& event : events)
        listed.push_back(event.ToNarrow().c_str());
    for (const char* path : {"audio_categories/ducking/OnMovie", "audio_categories/ducking/OnGamePause",
                             "audio_categories/ducking/OnDeath", "audio_categories/ducking/OnCutscene",
                             "audio_categories/ducking/OnGameLoading", "audio_categories/ducking/OnExploreMusic",
                             "audio_categories/ducking/OnCombatMusic", "audio_categories/CategoryDucking/VOconversation"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), path), listed.end()) << path;
}
}
