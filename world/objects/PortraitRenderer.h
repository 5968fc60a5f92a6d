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
    // Rebuilds what the flags name: the model, the pose and the framing.
    virtual void Refresh(bool model, bool pose, bool framing) = 0;
    virtual bool Render(int32_t target, int32_t pose, int32_t framing) = 0;
};

// Null when no renderer can be made.
using PortraitRendererFactory = std::unique_ptr<IPortraitRenderer> (*)(CCCreature& creature);

// Installs the factory (null: none); returns the one it replaces.
PortraitRendererFactory InstallPortraitRendererFactory(PortraitRendererFactory factory);
std::unique_ptr<IPortraitRenderer> CreatePortraitRenderer(CCCreature& creature);
