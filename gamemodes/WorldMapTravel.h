#pragma once
// What the loading and GUI modes ask of the world map's travel: whether a travel waits to be shown
// while the party moves, telling the map that the move is over, and starting a travel that the
// map screen asked for. The world map lives in story/, above the game modes; it installs its own
// answers. Without it no travel is ever shown and the calls do nothing.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/text/YDString.h"

#include <cstdint>

class WorldMapTravel : public InstalledService<WorldMapTravel>
{
public:
    virtual ~WorldMapTravel() = default;
    // A travel the map can show while the loading mode runs.
    virtual bool HasTravelToShow() { return false; }
    // The move has ended: the party stands at its destination.
    virtual void EndTravel() {}
    // The map's travel animation is finished off (the map was the loading screen).
    virtual void FinishTravel() {}
    // The map still animates the travel.
    virtual bool IsAnimating() { return false; }
    // The map screen chose a destination: the travel starts.
    virtual void StartTravel(const YDBase::YDString& /*destination*/, int32_t /*value*/) {}
};
