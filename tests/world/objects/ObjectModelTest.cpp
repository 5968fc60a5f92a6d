/*
 * Drives a placed object's animation and fade code against a recording model. Each test hands the
 * object a Model through GiveModel, fills the model's animation table or the service rows where it
 * needs them, and then calls the object. The evidence is the model's text log, kept in call order,
 * together with the object's own layers and fade state. Tables have to be filled before the call
 * that reads them, and the log is cleared where a test compares it whole.
 */
#include "ObjectTransformFakes.h"

#include <gtest/gtest.h>

namespace ObjectModelTestLocal
{
using namespace ObjectFakes;

namespace
{
struct ObjectModel : ::testing::Test
{
    // Declared ahead of the services, so the object array exists before they are installed and
    // outlives them.
    World world;
    Services services;
};
}

TEST_F(ObjectModel, BlendRatesFromTheChainLength)
{
    // The expected blends fit a blend time of a fifth of the length for -2 and a twentieth for -3,
    // written as a rate per second: 1000 ms at -2 is 200 ms, hence 5, and at -3 it is 50 ms, hence
    // 20. For 19 ms at -3 the time would be 0.95 ms. A positive rate reaches the model unchanged.
    const struct
    {
        int32_t length;
        float rate;
        std::string played;
    } cases[] = {
        {1000, -2.0f, "blend 5"},
        {1000, -3.0f, "blend 20"},
        {1000, 4.0f, "blend 4"},
        // Too short for a whole millisecond of blend: one millisecond it is.
        {3, -2.0f, "blend 1000"},
        {19, -3.0f, "blend 1000"},
        {0, -2.0f, "blend 1000"},
    };
    for (const auto& c : cases)
    {
        Placed object;
        Model& model = GiveModel(object);
        model.animations[7] = {c.length, false};
        EXPECT_TRUE(object.PlayAnimation(7, 1.0f, c.rate, 0));
        EXPECT_EQ(model.log.back(), "play 7 " + c.played) << c.length << " " << c.rate;
    }
}

TEST_F(ObjectModel, UnknownAnimationsIdleJitterAndLayers)
{
    Placed object;
    Model& model = GiveModel(object);
    EXPECT_FALSE(object.PlayAnimation(9, 1.0f, 1.0f, 0)) << "not a creature: no fallback";
    EXPECT_TRUE(model.log.empty());

    model.animations[1] = {1000, true};
    // The speed handed to the model varies around the requested 1.0, so fifty plays check a range
    // that a single play could meet by chance.
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(object.PlayAnimation(1, 1.0f, 1.0f, 0));
        EXPECT_GE(model.lastSpeed, 0.55f - 1e-6f);
        EXPECT_LE(model.lastSpeed, 1.44f + 1e-6f);
    }

    // A layered animation is queued, not played, whatever the blend rate.
    services.rows[20].type = 2;
    services.rows[21].type = 3;
    model.log.clear();
    EXPECT_TRUE(object.PlayAnimation(20, 1.0f, -2.0f, 0));
    EXPECT_TRUE(object.PlayAnimation(21, 1.0f, 1.0f, 0));
    EXPECT_TRUE(model.log.empty());
    ASSERT_EQ(object.GetTimedLayers().size(), 1u);
    ASSERT_EQ(object.GetLoopingLayers().size(), 1u);
    EXPECT_EQ(object.GetLoopingLayers()[0]->duration, -1);
    object.QueueLoopingLayer(22, 300, 1.0f, 0);

    std::vector<std::string> perUpdate;
    for (int update = 1; update <= 8; ++update)
    {
        // Cleared for each update, so perUpdate[0] holds just the first update's calls and
        // perUpdate[4] just the fifth's.
        model.log.clear();
        object.UpdateVisuals(0.1f);
        std::string line;
        for (const auto& entry : model.log)
            line += entry + ";";
        perUpdate.push_back(line);
    }
    EXPECT_EQ(perUpdate[0], "layer 20;layer 22;layer 21;");
    EXPECT_EQ(perUpdate[4], "stop 22;") << "300 ms run out on the fifth update";
    EXPECT_TRUE(object.GetTimedLayers().empty());
    ASSERT_EQ(object.GetLoopingLayers().size(), 1u);
    EXPECT_EQ(object.GetLoopingLayers()[0]->animation, 21u) << "the endless layer keeps running";
}

TEST_F(ObjectModel, FadingInAtOneHundredMillisecondFrames)
{
    for (const bool applied : {true, false})
    {
        Placed object;
        GiveModel(object);
        object.SetFadeTargetSilently(true);
        std::vector<float> values;
        std::vector<int> states;
        for (int update = 0; update < 6; ++update)
        {
            object.UpdateFade();
            if (applied)
                object.ApplyFade(false);
            values.push_back(object.GetFadeValue());
            states.push_back(object.GetFadeState());
        }
        if (applied)
        {
            EXPECT_NEAR(values[0], 0.2f, 1e-6f);
            // Compared exactly: five float steps of 100 / 500 = 0.2 have to end at 1 itself, not
            // merely close to it.
            EXPECT_EQ(values[4], 1.0f) << "the value reaches 1 on the fifth update";
            EXPECT_EQ(states[4], 2);
            EXPECT_EQ(states[5], 1) << "and the state on the sixth";
        }
        else
        {
            // Each step starts from the value last applied, so nothing advances.
            EXPECT_NEAR(values[5], 0.2f, 1e-6f);
            EXPECT_EQ(states[5], 2);
        }
    }
}

TEST_F(ObjectModel, TheFadeLockKeepsTheWorldFromFading)
{
    Area area;
    Placed object;
    GiveModel(object);
    object.AddToArea(&area, Math::Vector3f(0, 0, 0), false);
    object.SetFadeLock(1);
    services.gameMode = 5;
    object.SetInWorld(true);
    EXPECT_EQ(object.GetFadeState(), 0);
    EXPECT_EQ(object.GetFadeValue(), 0.0f);
    object.SetFadeLock(0);
    // Leaving and entering again repeats the entry that the lock held at state 0; this time it
    // ends in state 1 without a single fade update.
    object.SetInWorld(false);
    object.SetInWorld(true);
    EXPECT_EQ(object.GetFadeState(), 1);
}

TEST_F(ObjectModel, EndOfAnimationRestartsTheBaseOrDeactivates)
{
    Placed object;
    Model& model = GiveModel(object);
    model.animations[1] = {1000, true};
    model.animations[30] = {400, false};
    object.SetBaseAnimation(1);
    // Set second on purpose: if the one-shot were accepted, it would replace the 1 that is checked
    // next.
    object.SetBaseAnimation(30);
    EXPECT_EQ(model.base, 1u) << "only a looping animation becomes the base";
    ASSERT_TRUE(object.PlayAnimation(30, 1.0f, 1.0f, 0));

    AnimationEvent end;
    end.type = 13;
    end.animation = 30;
    model.log.clear();
    EXPECT_TRUE(object.HandleAnimationEvent(end, false));
    EXPECT_EQ(model.log, (std::vector<std::string>{"play 1 blend 3", "clear one-shots"}));
    EXPECT_FALSE(object.HandleAnimationEvent(end, true)) << "skipped";

    // The restart above made animation 1 current, so 30 is played again before its end is reported
    // a second time.
    ASSERT_TRUE(object.PlayAnimation(30, 1.0f, 1.0f, 0));
    object.SetDeactivateAfterAnimation(true);
    model.log.clear();
    EXPECT_TRUE(object.HandleAnimationEvent(end, false));
    EXPECT_FALSE(object.IsActive());
    // The front entry is enough here, because a restart would be logged ahead of the clearing, as
    // in the first half.
    EXPECT_EQ(model.log.front(), "clear one-shots") << "no restart of the base animation";
}

TEST_F(ObjectModel, EventThirtyEightAppliesItsEffectForANonZeroValue)
{
    Placed object;
    Model& model = GiveModel(object);
    AnimationEvent event;
    event.type = 38;
    // Text and state index decide together: "5" applies at index 0 but not at index 3, and "0"
    // does not apply even at index 0. A negative number counts as non-zero.
    const struct
    {
        const char16_t* text;
        int32_t stateIndex;
        bool applied;
    } cases[] = {{u"0", 0, false}, {u"5", 0, true}, {u"5", 3, false}, {u"-2", 2, true}};
    for (const auto& c : cases)
    {
        services.appliedEffects.clear();
        model.stateIndex = c.stateIndex;
        event.text = YDBase::YDString(c.text);
        EXPECT_EQ(object.HandleAnimationEvent(event, false), c.applied);
        EXPECT_EQ(services.appliedEffects, c.applied ? std::vector<int32_t>{4} : std::vector<int32_t>{});
    }
}
}
