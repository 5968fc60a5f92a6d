#pragma once
// Areas::IFrameBufferEffects: the renderer's frame-buffer post effects as an area uses them. An
// area builds its effect nodes from its layout document, tunes its grading node, makes its list
// (or a room's) the current area effects while it is active and names the global grading texture.
// Nodes are opaque to the area: it keeps them in lists of the same shape as a room's attached
// entries. The default answers as a renderer without frame-buffer effects: it builds no nodes and
// keeps nothing.
//
// Update thread only.

#include "base/text/YDString.h"

#include <memory>
#include <vector>

class GFF4StructView;

namespace Areas
{
using EffectNodes = std::vector<std::shared_ptr<void>>;

class IFrameBufferEffects
{
public:
    virtual ~IFrameBufferEffects() = default;

    // Appends the nodes a layout document describes (its field 3023, else its list 3026).
    virtual void BuildNodes(const GFF4StructView& /*layoutRoot*/, EffectNodes& /*out*/) {}
    virtual YDBase::YDString GetNodeName(const void* /*node*/) const { return YDBase::YDString(); }
    // Sets the node's parameter of that name when it has one and it takes a float.
    virtual bool SetFloatParameter(void* /*node*/, const YDBase::YDString& /*parameter*/, float /*value*/)
    {
        return false;
    }
    // The list the renderer draws as the area's effects (null: none). The list stays its owner's.
    virtual void SetCurrentAreaEffects(const EffectNodes* /*list*/) {}
    virtual const EffectNodes* GetCurrentAreaEffects() const { return nullptr; }
    // The node blends over the seconds from the settings `from` shows now.
    virtual void StartTransition(void* /*node*/, const void* /*from*/, float /*seconds*/) {}
    // The grading texture the whole frame uses, loaded at once; empty clears it.
    virtual void SetGradingTexture(const YDBase::YDString& /*name*/) {}
    // The cutscene switch of the current effect set: a cutscene writes it when it is read and sets
    // it again when it ends. False when no set is current, which leaves nothing to switch.
    virtual bool SetCutsceneSwitch(bool /*on*/) { return false; }
    virtual bool GetCutsceneSwitch() const { return true; }

    // The installed effects; a do-nothing instance until the renderer installs its own.
    static IFrameBufferEffects& Get();
    // Returns the previous one; null puts the do-nothing instance back.
    static IFrameBufferEffects* Install(IFrameBufferEffects* effects);
};
}
