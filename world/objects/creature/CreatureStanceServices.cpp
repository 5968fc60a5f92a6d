#include "world/objects/creature/CreatureStanceServices.h"

#include <chrono>

uint32_t CreatureStanceServices::GetTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
