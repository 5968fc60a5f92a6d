#pragma once
// CProjectileManager: the projectiles in flight, made with the module globals and deleted with
// them. The projectiles themselves come with the combat layer.

#include "client/GameLayerServices.h"

class CProjectileManager final : public Client::IProjectileManager
{
};
