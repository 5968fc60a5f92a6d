#pragma once
// What placeables need of the subsystems above the world: positioned sounds, the highlight floaty
// over a placeable, and the container screen that may be showing one. The program installs the
// owners' answers (app/WorldServices.cpp); without them a placeable plays nothing, shows no
// floaty and no container screen counts as open. Tests install recording doubles.
//
// Update thread only.

#include "base/app/services/InstalledService.h"
#include "base/math/Vector3f.h"
#include "base/objects/ObjectId.h"

#include <cstdint>

namespace YDBase
{
class YDString;
}

class PlaceableServices : public InstalledService<PlaceableServices>
{
public:
    virtual ~PlaceableServices() = default;

    // Plays the named sound event at the point; without `positioned` as an interface sound.
    virtual void PlaySound(const YDBase::YDString& /*soundEvent*/, const Math::Vector3f& /*point*/,
                           bool /*positioned*/)
    {
    }
    // A floaty over the placeable: the highlight (kind 1), or the text of a floaty message (kind
    // 4). Its id, 0 when none was made.
    virtual int32_t CreateFloaty(ObjectId /*placeable*/, int32_t /*kind*/, const YDBase::YDString& /*text*/,
                                 int32_t /*value*/, float /*amount*/)
    {
        return 0;
    }
    virtual void DestroyFloaty(int32_t /*floaty*/) {}
    // The placeable the container screen shows; -1 when it is closed.
    virtual ObjectId GetShownContainer() { return InvalidObjectId; }
    // Hides the full-screen container screen and forgets its "Container" token.
    virtual void CloseContainerScreen() {}
    // The player's creature's touch flag (it may set off placeables it walks against).
    virtual bool CanTouchPlaceables(ObjectId /*creature*/) { return true; }
};
