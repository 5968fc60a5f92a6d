#pragma once
// The game layer's work in the loading mode, by kind of payload and numbered step, and the owners
// of save data that the save and load steps reach. The program's entry registers both at start-up;
// each call answers 0 to run again in the next frame, 1 when it is done, or an error code.
//
//   kinds 8 and 2, a new game and a load (23 steps): 3 the running module goes (a new game also
//                            drops the save-game manager), 5 the save is opened and its object
//                            table and game state read, 6 the campaign is mounted, 7 the module
//                            made, 8 its description read (a save's resume point with it), 11 the
//                            hero: the new party and the player creature made from
//                            "default_player", or the party and player of the save, 13 the entry's
//                            area list, 14 and 15 the campaign's archive tree, 17 the areas, 18 the
//                            AI master's queue of a save, 19 the player's creature in its area
//   kind 3, save (11 steps): the save steps (SaveSequence)
//   kind 4, area-list swap (14 steps): 3 and 4 the areas are written into the save data, 6 the list
//                            is deleted and the target list created and read, 7 and 8 the archive
//                            tree, 9 the new areas
//
// Update thread only.

#include <cstdint>
#include <vector>

class GameModeLoadingData;

namespace LoadingWork
{
using Step = int32_t (*)(GameModeLoadingData* data, float frameSeconds);

struct Work
{
    int16_t kind;
    // steps[n - 1]: the calls of step n, in order; empty when the game layer has none there.
    std::vector<std::vector<Step>> steps;
};

// The step of the module load that mounts the campaign, and the one that checks its archive tree.
constexpr size_t kMountStep = 6;
constexpr size_t kArchiveTreeStep = 14;

// Every kind of work with its steps.
std::vector<Work> AllWork();

// Fills the save participants with the game layer's owners: the module and its area list, the
// player and its party (through the world behind the player), the AI master's queue and the story
// record, and the stand-in screenshot.
void RegisterSaveParticipants();

// --- the area-list swap ---
// Starts writing the current list's areas into the save data; 18 without a module or list.
int32_t BeginAreaListSwap(GameModeLoadingData* data, float frameSeconds);
// One area per call; 1 when all are written.
int32_t WriteSwappedAreas(GameModeLoadingData* data, float frameSeconds);
// Deletes the list (and its areas), takes the target as the entry point and reads the target
// list; 18 when it names no area.
int32_t ReplaceAreaList(GameModeLoadingData* data, float frameSeconds);
// Starts the new areas and asks for the target area's archives.
int32_t StartSwappedAreas(GameModeLoadingData* data, float frameSeconds);
// 18 (logged) when no campaign archive tree is mounted: nothing would ever load the areas.
int32_t CheckArchiveTree(GameModeLoadingData* data, float frameSeconds);
}
