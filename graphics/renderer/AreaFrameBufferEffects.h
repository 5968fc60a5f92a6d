#pragma once
// Renderer::AreaFrameBufferEffects: the frame-buffer effects as the areas use them. An area's
// nodes are the effects its layout document names (LoadAreaFrameBufferEffects), each activated and
// owned by the node: the last holder to let go takes the effect out of the area list and deletes
// it. The list an area (or one of its rooms) makes current becomes the renderer's area effect list,
// sorted by layer; blending between two such lists goes resource by resource; the grading texture
// is the renderer's colour-correction texture.
//
// The program installs one at start-up. Update thread only.

#include "world/areas/FrameBufferEffects.h"

namespace Renderer
{
class FrameBufferEffectList;

class AreaFrameBufferEffects final : public Areas::IFrameBufferEffects
{
public:
    void BuildNodes(const GFF4StructView& layoutRoot, Areas::EffectNodes& out) override;
    YDBase::YDString GetNodeName(const void* node) const override;
    bool SetFloatParameter(void* node, const YDBase::YDString& parameter, float value) override;
    void SetCurrentAreaEffects(const Areas::EffectNodes* list) override;
    const Areas::EffectNodes* GetCurrentAreaEffects() const override { return m_current; }
    void StartTransition(void* node, const void* from, float seconds) override;
    void SetGradingTexture(const YDBase::YDString& name) override;
    bool SetCutsceneSwitch(bool on) override;
    bool GetCutsceneSwitch() const override { return m_cutsceneSwitch; }

    // The list that stands for the current nodes while they are the area effects.
    static FrameBufferEffectList& GetActiveList();

private:
    const Areas::EffectNodes* m_current = nullptr;
    bool m_cutsceneSwitch = true;
};
}
