#pragma once
// A game layer whose local player makes its party and creatures through the world's player world,
// as the program registers it; the party goes before the layer does.

#include "tests/client/GameLayerFixture.h"

#include "client/CCPlayer.h"
#include "world/areas/PlayerWorld.h"

namespace PlayerWorldTest
{
class GameLayerWithPlayerWorld : public GameLayerTest::GameLayer
{
protected:
    void SetUp() override
    {
        GameLayer::SetUp();
        Client::RegisterPlayerWorld(&world);
    }
    void TearDown() override
    {
        app->GetPlayer()->DestroyParty();
        Client::RegisterPlayerWorld(nullptr);
        GameLayer::TearDown();
    }

    PlayerWorld world;
};
}
