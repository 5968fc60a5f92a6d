#pragma once
// AnimationLayerWeight: the one additive layer of an animated model whose strength several
// requesters share. Each requester owns a numbered slot holding either a level (the largest level
// wins) or a factor (every factor scales the level; a factor of 0 or less switches the layer off);
// the product, held to 0..1, goes to the model whenever a slot changes. Slots of any other kind
// count for nothing, so a slot a requester never set stays neutral.
//
// Update thread only, like the model it drives.

#include <cstdint>
#include <vector>

class IAnimatedModel;

class AnimationLayerWeight
{
public:
    enum SlotKind : int32_t
    {
        KindLevel = 1,
        KindFactor = 2,
    };
    struct Slot
    {
        float value = 0.0f;
        int32_t kind = 0;
    };

    AnimationLayerWeight(IAnimatedModel* owner, uint32_t animation) : m_owner(owner), m_animation(animation) {}
    // The layer keeps running on the model: whoever ends the model ends its layers.
    ~AnimationLayerWeight() = default;
    AnimationLayerWeight(const AnimationLayerWeight&) = delete;
    AnimationLayerWeight& operator=(const AnimationLayerWeight&) = delete;

    // Slots up to the index that did not exist yet come into being neutral. A negative index is
    // refused (the slot list is indexed from 0).
    void SetSlot(int32_t index, int32_t kind, float value, float time);
    // Hands the combined weight to the model: the first time by starting the layer, afterwards by
    // changing the running layer's weight. `time` is the fade the model applies.
    void Recompute(float time);

    // The weight the slots give now, 0..1.
    float ComputeWeight() const;
    uint32_t GetAnimation() const { return m_animation; }
    bool IsStarted() const { return m_started; }
    const std::vector<Slot>& GetSlots() const { return m_slots; }

private:
    IAnimatedModel* m_owner;
    uint32_t m_animation;
    std::vector<Slot> m_slots;
    bool m_started = false;
};
