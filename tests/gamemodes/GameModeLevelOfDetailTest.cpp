// What the game modes tell the level-of-detail manager: their bands and distance measure on entry,
// and the frame step while they run.
#include "client/ILodRecycler.h"
#include "client/IGameModeController.h"
#include "base/app/services/IGraphicsInternal.h"
#include "gamemodes/GameModeCutscene.h"
#include "gamemodes/GameModeLoading.h"
#include "gamemodes/GameModeCombat.h"
#include "gamemodes/GameModeFlyCam.h"
#include "gamemodes/GameModeGUI.h"
#include "gamemodes/GameModes.h"

#include "tests/support/ScopedAppService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace GameModeLevelOfDetailTestLocal
{
// Puts itself in as the current recycler for its lifetime and hands the place back to the one it
// replaced when it goes, so tests that run later do not write into a dead recorder.
struct RecordingRecycler final : ILodRecycler
{
    RecordingRecycler() { previous = Install(this); }
    ~RecordingRecycler() override { Install(previous); }
    void SetLevel(int32_t index, float threshold, float budget) override
    {
        // The casts drop the fraction, so a threshold of 10.9 would be written as 10. The expected
        // strings below therefore check whole units.
        calls.push_back("level " + std::to_string(index) + " " + std::to_string(static_cast<int>(threshold)) + " " +
                        std::to_string(static_cast<int>(budget)));
    }
    void SetRawDistances(bool raw) override { calls.push_back(raw ? "raw" : "scaled"); }
    // Seconds become whole milliseconds: 0.25 is exact in binary and is written as 250.
    void Update(float seconds) override { calls.push_back("update " + std::to_string(static_cast<int>(seconds * 1000))); }

    ILodRecycler* previous = nullptr;
    std::vector<std::string> calls;
};

// The closing "scaled" belongs to the shared part. Modes that want raw distances send "raw" as a
// fifth call after it, and the last call is the one that counts.
const std::vector<std::string> Normal = {"level 0 10 10", "level 1 0 0", "level 2 29 10", "scaled"};
const std::vector<std::string> Cutscene = {"level 0 19 10", "level 1 0 0", "level 2 39 10", "scaled"};

// Takes the list by value, so the shared constant stays as it is and each case gets its own copy.
std::vector<std::string> With(std::vector<std::string> calls, const std::string& last)
{
    calls.push_back(last);
    return calls;
}

TEST(GameModeLevelOfDetail, EachModeSetsItsBandsAndDistanceMeasure)
{
    RecordingRecycler recycler;
    GameModeExplore explore(nullptr);
    GameModeCombat combat(nullptr);
    GameModeFlyCam flyCam(nullptr);
    GameModeCutscene cutscene(nullptr);
    GameModeGUI gui(nullptr);
    GameModeLoading loading(nullptr);
    const struct
    {
        GameMode* mode;
        std::vector<std::string> calls;
    } cases[] = {
        {&explore, With(Normal, "raw")},   {&combat, With(Normal, "raw")}, {&flyCam, Normal},
        {&cutscene, Cutscene},             {&gui, Normal},                 {&loading, With(Normal, "raw")},
    };
    for (const auto& c : cases)
    {
        // One recorder serves all six modes, so what the mode before it wrote has to go first.
        recycler.calls.clear();
        c.mode->ApplyLodSettings();
        EXPECT_EQ(recycler.calls, c.calls) << c.mode->GetNumber();
    }
}

TEST(GameModeLevelOfDetail, TheBaseFrameRunsTheManagerWhenTheModeUpdatesLevelOfDetail)
{
    RecordingRecycler recycler;
    GameModeFlyCam flyCam(nullptr);
    flyCam.Update(0.25f);
    EXPECT_EQ(recycler.calls, std::vector<std::string>{"update 250"});

    // A cutscene waits while the front end's movie plays.
    struct Playing final : Ydrin::IGraphicsInternal
    {
        bool IsMoviePlaying() const override { return true; }
    } graphics;
    QmTest::ScopedAppService<Ydrin::IGraphicsInternal> front(&Ydrin::AppServices::graphics, &graphics);
    GameModeCutscene cutscene(nullptr);
    // Drops the fly camera's "update 250"; the empty list then speaks for the cutscene alone.
    recycler.calls.clear();
    cutscene.Update(0.25f);
    EXPECT_TRUE(recycler.calls.empty());
}
}
