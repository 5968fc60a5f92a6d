#pragma once
// AreaDirectory: the game layer's view of the running module's areas (Client::IAreaDirectory).
// The areas are the objects of the module's area list; a placed object's area is the one it
// joined. The program registers one directory (app/ProgramServices.cpp).

#include "client/IGameArea.h"

class CCArea;

class AreaDirectory final : public Client::IAreaDirectory
{
public:
    ObjectId GetCreatureAreaId(ObjectId creatureId) const override;
    Client::IGameArea* FindArea(ObjectId areaId) const override;
    // The area of the module's entry point in its current area list.
    Client::IGameArea* GetModuleLoadedArea(ObjectId moduleId) const override;
    bool PlaceCreature(ObjectId creatureId, ObjectId areaId, const Math::Vector3f& position) override;

    static CCArea* FindAreaObject(ObjectId areaId);
};
