#pragma once
// IWeaponTrailSwitch: the on/off switch of a weapon-trail node (renderable node type 21) as the
// wielding models drive it. The trail node implements it; a node of that type without it is left
// alone.

namespace Graphics
{
class IWeaponTrailSwitch
{
public:
    virtual ~IWeaponTrailSwitch() = default;
    virtual bool IsTrailOn() const = 0;
    // Switching off also clears the trail drawn so far.
    virtual void SwitchTrail(bool on) = 0;
};
}
