#pragma once
// IWeaponTrailSwitch: the on/off switch of a weapon-trail node (renderable node type 21) as its
// owners drive it: wielded weapons fill fast swings in along an arc, the items layer's world
// objects along straight lines. The trail node implements it; a node of that type without it is
// left alone.

namespace Graphics
{
class IWeaponTrailSwitch
{
public:
    virtual ~IWeaponTrailSwitch() = default;
    virtual bool IsTrailOn() const = 0;
    // Switching to the state the trail is in changes nothing (the fill-in kind stays too).
    // Switching on restarts the trail at the current segment; switching off lets it collapse.
    virtual void SetTrailEnabled(bool on, bool arc) = 0;
};
}
