#pragma once
// The game layer's work in the loading mode, one list of steps per kind of payload, and the owners
// of save data that the save and load steps reach. The program's entry registers both at start-up;
// each step answers 0 to run again in the next frame, 1 when it is done, or an error code.
//
//   kind 8, a new game:      the module start, then the new party and the player creature made
//                            from "default_player" (the module exists by then), then the areas
//   kind 2, load a save:     the module start around the save: the document is opened before the
//                            module is made (the module takes its saved id), the party, player and
//                            game state come back before the areas, the AI master's queue last
//   kind 3, save:            the save steps (SaveSequence)
//   kind 4, area-list swap:  the areas are written into the save data, the list is deleted, and the
//                            target list is created and loaded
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
    std::vector<Step> steps;
    // The new game's start scripts run inside the load before this step (-1: none, the module's
    // start event then runs once the game does, with the party in its area).
    int32_t startScriptsAt = -1;
};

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
}
