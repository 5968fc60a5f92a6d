#pragma once
// The loading mode's start of a module (work of kind 8): the steps that the program registers with
// the loading mode, each answering 0 to run again, 1 when done, or an error code (17 no module
// description, 18 an area failed, 34 a newer game version needed).

#include <cstdint>

class GameModeLoadingData;

namespace ModuleStart
{
// Mounts the campaign named by the payload with the rules load and the atlas refresh.
int32_t MountCampaign(GameModeLoadingData* data);
// Creates the module object of the mounted campaign (a module still loaded goes first) and
// requests its campaign files.
int32_t CreateModule(GameModeLoadingData* data);
// Reads the module's description: 17 or 34 when it cannot run.
int32_t LoadModule(GameModeLoadingData* data);
// Creates the entry point's area list and reads it; 18 when it names no area.
int32_t LoadAreaList(GameModeLoadingData* data);
// One area per call: 0 while areas remain.
int32_t LoadAreas(GameModeLoadingData* data);
// Starts the areas, loads the module globals and activates the entry area's archives.
int32_t FinishLoading(GameModeLoadingData* data);
// Places the player's creature in the entry point's area of the current area list (the first
// loaded area when the list has none of that name) at the entry position: a new game starts there,
// and a save resumes where the hero stood. Without a player creature or an area, nothing moves.
int32_t PlacePlayer(GameModeLoadingData* data);
// 0 until the archives asked for are in place.
int32_t WaitForAreaArchives(float frameSeconds);
}
