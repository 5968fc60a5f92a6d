// The shared additive layer's weight from its slots: what reaches the model when levels and
// factors combine, the first change starting the layer and later ones fading it.

#include "animation/AnimBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// A model that records the layer calls it gets instead of driving a tree.
class LayerRecordingModel : public AnimBase
{
public:
    // One recorded call. For a start, time holds the fade argument, for a weight change the rate,
    // so a test can check the transition time through one field whichever call came.
    struct Call
    {
        std::string what;
        uint32_t animation;
        float weight;
        float time;
    };
    bool StartLayer(uint32_t animation, float, float, float, float weight, float, float fade) override
    {
        // Recorded before the result is returned, so a refused start still counts in calls.
        calls.push_back({"start", animation, weight, fade});
        return startSucceeds;
    }
    bool SetLayerWeight(uint32_t animation, float weight, float rate, const YDBase::YDString&) override
    {
        calls.push_back({"weight", animation, weight, rate});
        return true;
    }
    std::vector<Call> calls;
    bool startSucceeds = true;
};

// One SetSlot call to replay: kind 1 is a level, kind 2 a factor.
struct SlotSetting
{
    int32_t index;
    int32_t kind;
    float value;
};

TEST(AnimationLayerWeight, CombinesTheLargestLevelWithEveryFactorHeldToZeroToOne)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The expected weight is that of the last call, after every slot is set. Levels 0.3, 0.8 and
    // 0.5 give 0.8, not their sum; level 0.8 with factor 0.5 gives 0.4; factor -0.5 counts as 0.
    // Slot 0 set to 0.9 and then 0.2 gives 0.2, since a slot keeps only its latest value.
    const struct
    {
        const char* name;
        std::vector<SlotSetting> slots;
        float weight;
    } cases[] = {
        {"factors without a level", {{0, 2, 0.5f}, {1, 2, 1.0f}}, 0.0f},
        {"the largest level", {{0, 1, 0.3f}, {1, 1, 0.8f}, {2, 1, 0.5f}}, 0.8f},
        {"a level above one", {{0, 1, 1.4f}, {1, 2, 1.0f}}, 1.0f},
        {"a halving factor", {{0, 1, 0.8f}, {1, 2, 0.5f}}, 0.4f},
        {"a negative factor", {{0, 1, 0.8f}, {1, 2, -0.5f}}, 0.0f},
        {"a slot beyond the list", {{3, 1, 0.6f}}, 0.6f},
        {"an unknown kind", {{0, 1, 0.6f}, {1, 7, 0.1f}}, 0.6f},
        {"a level set again lower", {{0, 1, 0.9f}, {0, 1, 0.2f}}, 0.2f},
        {"a NaN level", {{0, 1, kNaN}, {1, 2, 1.0f}}, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh model per case, so no slot or started layer carries over.
        LayerRecordingModel model;
        AnimationLayerWeight& layer = model.GetLayerWeight();
        for (const SlotSetting& slot : c.slots)
            layer.SetSlot(slot.index, slot.kind, slot.value, 0.25f);
        // Each SetSlot must reach the model exactly once, even when the weight stays the same, as
        // with kind 7. Stopping here also keeps back() off an empty list.
        ASSERT_EQ(model.calls.size(), c.slots.size());
        EXPECT_EQ(model.calls.back().animation, AnimBase::SharedLayerAnimation);
        EXPECT_FLOAT_EQ(model.calls.back().weight, c.weight);
        EXPECT_FLOAT_EQ(model.calls.back().time, 0.25f);
    }
}

TEST(AnimationLayerWeight, StartsTheLayerOnceAndThenChangesItsWeight)
{
    LayerRecordingModel model;
    AnimationLayerWeight& layer = model.GetLayerWeight();
    layer.SetSlot(3, 1, 0.5f, 1.0f);
    // Slots up to the one set come into being neutral.
    ASSERT_EQ(layer.GetSlots().size(), 4u);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(layer.GetSlots()[static_cast<size_t>(i)].kind, 0);
        EXPECT_EQ(layer.GetSlots()[static_cast<size_t>(i)].value, 0.0f);
    }
    layer.SetSlot(0, 2, 0.5f, 2.0f);
    ASSERT_EQ(model.calls.size(), 2u);
    EXPECT_EQ(model.calls[0].what, "start");
    EXPECT_EQ(model.calls[1].what, "weight");
    // The level 0.5 in slot 3 times the factor 0.5 in slot 0; their order in the list does not
    // matter.
    EXPECT_FLOAT_EQ(model.calls[1].weight, 0.25f);
    EXPECT_FLOAT_EQ(model.calls[1].time, 2.0f);
}

TEST(AnimationLayerWeight, ALayerTheModelCouldNotStartIsStartedAgainAndNoOwnerGetsNothing)
{
    LayerRecordingModel model;
    model.startSucceeds = false;
    AnimationLayerWeight& layer = model.GetLayerWeight();
    layer.SetSlot(0, 1, 1.0f, 0.0f);
    // The refused start left the layer unstarted, so this change must try a start again, not a
    // weight change.
    layer.SetSlot(0, 1, 0.5f, 0.0f);
    ASSERT_EQ(model.calls.size(), 2u);
    EXPECT_EQ(model.calls[1].what, "start");
    EXPECT_FALSE(layer.IsStarted());
    // A negative index is no slot.
    layer.SetSlot(-1, 1, 1.0f, 0.0f);
    EXPECT_EQ(model.calls.size(), 2u);

    // Without an owner the slot is still stored, but there is no model to start a layer on.
    AnimationLayerWeight orphan(nullptr, 99);
    orphan.SetSlot(0, 1, 1.0f, 0.0f);
    EXPECT_EQ(orphan.GetSlots().size(), 1u);
    EXPECT_FALSE(orphan.IsStarted());
}
}
