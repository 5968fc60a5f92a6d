#pragma once
// What the screen that owns a paperdoll hears when the paperdoll changes the appearance values as a
// whole (a new head chosen, a pre-made hero's head read), so that every control showing one of them
// reads it again. Update thread only.

namespace GUI
{
class IPaperdollLister
{
public:
    virtual ~IPaperdollLister() = default;
    virtual void AppearanceValuesChanged() = 0;
};
}
