#pragma once
// A world with a clock that stands still (the date is set by hand) and nothing in it: no objects,
// areas, module or script machines, so every event that falls due is released unrun. For tools,
// fuzzing and measurements of the masters on their own; derive to add objects.

#include "base/time/WorldTimer.h"
#include "script/ai/AIWorld.h"

namespace AI
{
class EmptyAIWorld : public IAIWorld
{
public:
    YD::WorldTimer* GetWorldTimer() override { return &clock; }
    bool IsPaused() override { return false; }
    int32_t GetGameMode() override { return 0; }
    IAIObject* GetAIObject(ObjectId) override { return nullptr; }
    IAIEventOwner* GetEventOwner(ObjectId) override { return nullptr; }
    IAIEventOwner* GetPlayerArea() override { return nullptr; }
    IAIEventOwner* GetModule() override { return nullptr; }
    CVirtualMachine* GetGameMachine() override { return nullptr; }
    CVirtualMachine* GetClientMachine() override { return nullptr; }

    YD::WorldTimer clock{[](void*) -> int64_t { return 0; }, nullptr};
};
}
