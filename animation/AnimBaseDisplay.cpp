/*
 * Files effect models in numbered layers of a host model and shows or hides what they draw when a
 * layer is switched. The host's map lists the effects of each layer, while a filed effect points
 * back to its host and keeps its layer number, so both sides must change together. Switching a
 * layer sets a mark on its effects, and the mark is then pushed to the render nodes of whatever
 * model the effect has. As the mark is kept apart from the nodes, the refresh can push it again
 * once a model is there.
 */
#include "animation/AnimBase.h"

#include "base/app/services/IBaseObject.h"
#include "graphics/scene/IRenderableNode.h"

#include <algorithm>
#include <array>

namespace
{
// What an effect draws: its meshes, cloth, emitters and trails. A hidden layer hides all of them.
using DisplayNode = Graphics::IRenderableNode;
constexpr std::array<uint32_t, 7> kDisplayDrawnKinds = {
    DisplayNode::kTypeMesh,        DisplayNode::kTypeSpriteEmitter, DisplayNode::kTypeLinkedSpriteEmitter,
    DisplayNode::kTypeCloth,       DisplayNode::kTypeMeshEmitter,   DisplayNode::kTypeWeaponTrail,
    DisplayNode::kTypeEmitterGroup,
};

void DisplaySetNodeHidden(Graphics::IRenderableNode& node, bool hidden)
{
    // The old flags are kept because the occlusion update is given them after the new ones are
    // set.
    const uint32_t previous = node.GetRenderFlags();
    const uint32_t flags = hidden ? previous | DisplayNode::kFlagHidden
                                  : previous & ~static_cast<uint32_t>(DisplayNode::kFlagHidden);
    if (flags == previous)
        return;
    node.SetRenderFlags(flags);
    node.UpdateOcclusionFlags(static_cast<int32_t>(previous));
}
}

// ---- effect layers

bool AnimBase::AddToEffectLayer(AnimBase& effect, int32_t layer, uint32_t flags)
{
    if (&effect == this)
        return false;
    // Detaching first keeps an effect in one layer at most, and it also frees the effects filed
    // under the effect itself.
    effect.DetachEffectLayers();
    auto [entry, made] = m_effectLayers.try_emplace(layer);
    // The flags count only for a new layer: adding with flags 4 to a layer made with 2 leaves it
    // at 2.
    if (made)
        entry->second.flags = flags;
    entry->second.effects.push_back(&effect);
    effect.m_effectHost = this;
    effect.m_effectHostLayer = layer;
    // An effect that joins a layer switched off is hidden at once.
    effect.m_hiddenByLayer = !entry->second.on;
    effect.ApplyLayerHiding();
    return true;
}

void AnimBase::RemoveFromEffectLayer(AnimBase& effect)
{
    if (effect.m_effectHost != this)
        return;
    const auto layer = m_effectLayers.find(effect.m_effectHostLayer);
    if (layer != m_effectLayers.end())
    {
        std::vector<AnimBase*>& effects = layer->second.effects;
        // A layer that loses its last effect stays in the map and keeps its flags and its on
        // state.
        effects.erase(std::remove(effects.begin(), effects.end(), &effect), effects.end());
    }
    effect.m_effectHost = nullptr;
    // An effect that leaves its layer is drawn as its own again.
    if (effect.m_hiddenByLayer)
    {
        effect.m_hiddenByLayer = false;
        effect.ApplyLayerHiding();
    }
}

std::vector<AnimBase*> AnimBase::GetEffectLayerModels(int32_t layer) const
{
    const auto found = m_effectLayers.find(layer);
    return found == m_effectLayers.end() ? std::vector<AnimBase*>{} : found->second.effects;
}

bool AnimBase::HasEffectLayer(int32_t layer) const
{
    return m_effectLayers.count(layer) != 0;
}

uint32_t AnimBase::GetEffectLayerFlags(int32_t layer) const
{
    const auto found = m_effectLayers.find(layer);
    return found == m_effectLayers.end() ? 0u : found->second.flags;
}

bool AnimBase::IsEffectLayerOn(int32_t layer) const
{
    const auto found = m_effectLayers.find(layer);
    return found != m_effectLayers.end() && found->second.on;
}

bool AnimBase::SetEffectLayerOn(int32_t layer, bool on)
{
    const auto found = m_effectLayers.find(layer);
    if (found == m_effectLayers.end())
        return false;
    found->second.on = on;
    for (AnimBase* effect : found->second.effects)
    {
        effect->m_hiddenByLayer = !on;
        effect->ApplyLayerHiding();
    }
    return true;
}

void AnimBase::ApplyLayerHiding()
{
    Graphics::IBaseObject* object = GetModel();
    if (!object)
        return;
    for (const uint32_t kind : kDisplayDrawnKinds)
        for (Graphics::IRenderableNode* node : NodesOf(*object, kind))
            DisplaySetNodeHidden(*node, m_hiddenByLayer);
}

void AnimBase::DetachEffectLayers()
{
    if (m_effectHost)
        m_effectHost->RemoveFromEffectLayer(*this);
    // The effects filed here outlive the model they were shown with: they are their own again.
    std::map<int32_t, EffectLayer> layers;
    // The swap empties the member first, so the loop walks a list that calls made from it cannot
    // change.
    layers.swap(m_effectLayers);
    for (auto& [number, layer] : layers)
    {
        for (AnimBase* effect : layer.effects)
        {
            effect->m_effectHost = nullptr;
            if (effect->m_hiddenByLayer)
            {
                effect->m_hiddenByLayer = false;
                effect->ApplyLayerHiding();
            }
        }
    }
}

// ---- the refresh

void AnimBase::ApplyRefresh()
{
    // Without a model the pending mark stays set, so the work is left for a later call.
    if (!GetModel())
        return;
    m_refreshPending = false;
    ReapplyStoredLook();
    ApplyLayerHiding();
    for (auto& [number, layer] : m_effectLayers)
        for (AnimBase* effect : layer.effects)
            effect->ApplyLayerHiding();
    MarkTransformDirty();
}
