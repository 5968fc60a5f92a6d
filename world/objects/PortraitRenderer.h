#pragma once
// The portrait renderer: draws a creature's portrait for the party bar and the character sheet,
// framed by the creature's PortraitProperties. The character-creation subsystem makes it; until it
// installs its factory no renderer exists and a creature shows no portrait of its own.
//
// Update thread only.

#include <cstdint>
#include <memory>

class CCCreature;

class IPortraitRenderer
{
public:
    virtual ~IPortraitRenderer() = default;
    // Redresses the drawn copy from the creature's appearance (else only poses it), frames the
    // camera again, and with `checkOverride` lets the portrait table's fixed image stand in. False
    // while the creature or its model is not ready; the next appearance change tries again.
    virtual bool Refresh(bool redress, bool reframe, bool checkOverride) = 0;
};

// Null when no renderer can be made.
using PortraitRendererFactory = std::unique_ptr<IPortraitRenderer> (*)(CCCreature& creature);

// Installs the factory (null: none); returns the one it replaces.
PortraitRendererFactory InstallPortraitRendererFactory(PortraitRendererFactory factory);
std::unique_ptr<IPortraitRenderer> CreatePortraitRenderer(CCCreature& creature);
