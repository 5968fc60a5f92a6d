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
}
