#pragma once
// WorldQuery: ray and sweep queries against the world. It keeps no state; the game layer makes one
// at start-up and deletes it at shutdown. The queries come with the areas' collision data.

#include "client/GameLayerServices.h"

class WorldQuery final : public Client::IWorldQuery
{
};
