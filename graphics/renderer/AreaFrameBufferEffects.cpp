/*
 * Turns the effects an area layout names into shared nodes and makes one node list at a time the
 * renderer's area effects. BuildNodes wraps each loaded effect with a deleter, and
 * SetCurrentAreaEffects refills a single static list from the chosen nodes. That list only borrows
 * the effects, so ownership stays with the nodes.
 */
#include "graphics/renderer/AreaFrameBufferEffects.h"

#include "graphics/renderer/FrameBufferEffect.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "resources/gff4/GFF4StructView.h"

namespace Renderer
{
namespace
{
FrameBufferEffect* EffectOf(const void* node)
{
    return static_cast<FrameBufferEffect*>(const_cast<void*>(node));
}

void DeleteNode(void* node)
{
    // The effect leaves the active list before it is deleted, so that list keeps no pointer to
    // freed memory.
    auto* effect = static_cast<FrameBufferEffect*>(node);
    AreaFrameBufferEffects::GetActiveList().Remove(effect);
    delete effect;
}
}

FrameBufferEffectList& AreaFrameBufferEffects::GetActiveList()
{
    static FrameBufferEffectList list;
    return list;
}

void AreaFrameBufferEffects::BuildNodes(const GFF4StructView& layoutRoot, Areas::EffectNodes& out)
{
    FrameBufferEffectList loaded;
    LoadAreaFrameBufferEffects(layoutRoot, loaded);
    // Taking from the front keeps the loaded order and shrinks the list until the loop ends.
    while (!loaded.IsEmpty())
        out.emplace_back(loaded.TakeAt(0), &DeleteNode);
}

YDBase::YDString AreaFrameBufferEffects::GetNodeName(const void* node) const
{
    return node ? EffectOf(node)->id : YDBase::YDString();
}

bool AreaFrameBufferEffects::SetFloatParameter(void* node, const YDBase::YDString& parameter, float value)
{
    FrameBufferResource* resource = node ? EffectOf(node)->FindResource(parameter) : nullptr;
    // The type test must come before the cast below.
    if (!resource || resource->type != FBResourceFloat32)
        return false;
    static_cast<FBFloat32Resource*>(resource)->SetValue(value);
    return true;
}

bool AreaFrameBufferEffects::SetCutsceneSwitch(bool on)
{
    // Without a current list the switch keeps its value.
    if (!m_current)
        return false;
    m_cutsceneSwitch = on;
    return true;
}

void AreaFrameBufferEffects::SetCurrentAreaEffects(const Areas::EffectNodes* list)
{
    // Only the pointer is kept, so the caller's list must outlive its time as the current one.
    m_current = list;
    FrameBufferEffectList& active = GetActiveList();
    while (!active.IsEmpty())
        active.TakeAt(active.Size() - 1);
    if (!list)
    {
        // An area effect list set by other code is left in place.
        if (GetAreaEffects() == &active)
            SetAreaEffects(nullptr);
        return;
    }
    for (const std::shared_ptr<void>& node : *list)
        if (node)
            active.Add(EffectOf(node.get()), false);
    active.Sort();
    SetAreaEffects(&active);
}

void AreaFrameBufferEffects::StartTransition(void* node, const void* from, float seconds)
{
    if (node && from)
        EffectOf(node)->BlendResourcesFrom(EffectOf(from), seconds);
}

void AreaFrameBufferEffects::SetGradingTexture(const YDBase::YDString& name)
{
    if (name.IsEmpty())
        ClearColourCorrectionTexture();
    else
        SetColourCorrectionTexture(name);
}
}
