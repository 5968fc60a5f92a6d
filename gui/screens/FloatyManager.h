#pragma once
// FloatyManager: the floating texts over objects on the heads-up display. The game layer flushes it
// once a frame outside the loading mode; the texts themselves come with the heads-up display.

#include "client/GameLayerServices.h"

class FloatyManager final : public Client::IFloatyManager
{
public:
    // The one manager of the process; update thread only.
    static FloatyManager& GetInstance();

    void Flush() override {}

private:
    FloatyManager() = default;
};
