#pragma once
// CPerFrameAIMaster: the world's per-frame step, made at the game layer's start-up and deleted at
// its shutdown. The update list of placed objects and the client scripts' timed events come with
// the placed objects and the client command set; until then a frame has nothing to step.

#include "client/GameLayerServices.h"

class CPerFrameAIMaster final : public Client::IPerFrameAI
{
public:
    void Update(float) override {}
};
