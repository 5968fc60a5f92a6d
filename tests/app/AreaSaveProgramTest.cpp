// The fixture's entry area has a real area file (a waypoint and a trigger) and a layout with a path
// grid. The running program loads it, and the quit's automatic save holds the area's own struct
// with its objects, its fields in save order; resuming that save brings the objects back from it,
// once each, so the next quit saves the same lists. The area's minimap covers its layout's bounds
// and the hero's arrival explores the cell it stands in.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace AreaSaveProgramTestLocal
{
namespace fs = std::filesystem;

// Runs until the loading work of `kind` (8 a new game, 2 a resumed save) has finished, then quits.
void RunAndQuit(ProgramRun& run, const std::vector<std::string>& arguments, int kind)
{
    const pid_t pid = run.Start(arguments);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(run.WaitForLogLines("Loading: work of kind " + std::to_string(kind) + " finished"));
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(run.Wait(pid), 0);
    if (::testing::Test::HasFailure())
    {
        for (const std::string& line : run.LogLines())
            std::printf("%s\n", line.c_str());
    }
}

// The printed "ARE1" entry of the area: from its name field to the next entry's name field.
std::string AreaEntry(const std::string& save, const std::string& area)
{
    const size_t start = save.find("\"1\":\"" + area + "\"");
    if (start == std::string::npos)
        return {};
    const size_t end = save.find("\"1\":\"", start + 1);
    return save.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(AreaSaveProgram, TheExitSaveHoldsTheAreasStructWithItsObjectsAndAResumedSaveKeepsThem)
{
    ProgramRun run;
    ASSERT_TRUE(run.WriteFixture());
    const fs::path saves = fs::path(run.WritableFolder()) / "Characters" / "Alda" / "Saves";

    std::string expected;
    RunAndQuit(run, {"-autologin=testmod"}, 8);
    const std::string first = AreaEntry(ProgramRun::PrintGff((saves / "AutoSave_1" / "savegame.das").string()), "testarea");
    ASSERT_FALSE(first.empty()) << "the save has no entry for the entry area";
    // Id, object lists, importance, explored bytes, rooms (the document keeps fields by label).
    for (const char* field : {"\"23\":", "\"16011\":", "\"16020\":", "\"16010\":", "\"16012\":", "\"16013\":",
                              "\"16015\":", "\"16017\":", "\"16019\":", "\"16016\":", "\"16018\":"})
        EXPECT_NE(first.find(field), std::string::npos) << field << " is missing: " << first.substr(0, 1500);
    EXPECT_EQ(Count(first, "qm_fixture_waypoint"), 1u) << first.substr(0, 3000);
    EXPECT_EQ(Count(first, "qm_fixture_trigger"), 1u) << first.substr(0, 3000);
    // The minimap covers the layout's 100 x 100 bounds in 6-unit cells (16 x 16, 33 bytes); the
    // hero's arrival explored the cell of its entry point.
    const size_t explored = first.find("\"16016\":");
    ASSERT_NE(explored, std::string::npos);
    const std::string bytes = first.substr(explored, first.find(']', explored) - explored);
    expected = "\"16016\":[";
    for (int i = 0; i < 33; ++i)
        expected += std::string(i == 0 ? "" : ",") + (i == 17 ? "1" : "0");
    EXPECT_EQ(bytes, expected);

    RunAndQuit(run, {"-autoload"}, 2);
    const std::string second = AreaEntry(ProgramRun::PrintGff((saves / "AutoSave_2" / "savegame.das").string()), "testarea");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(Count(second, "qm_fixture_waypoint"), 1u) << "the saved waypoint came back once: " << second.substr(0, 3000);
    EXPECT_EQ(Count(second, "qm_fixture_trigger"), 1u) << "the saved trigger came back once, the file's not again";
    EXPECT_NE(second.find(expected), std::string::npos) << "the explored cell came back with the save";
}
}
