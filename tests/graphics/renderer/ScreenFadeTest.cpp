// The screen fades over their two effect files: the colour fade joins the transient list while its
// time runs, the blur follows its modes, and unloading takes both out of the list in every case.

#include "graphics/renderer/ScreenFadeController.h"
#include "tests/graphics/renderer/FrameBufferTestSupport.h"

namespace ScreenFadeTestLocal
{
using namespace FrameBufferTest;
using namespace Renderer;

// Runs a ScreenFadeController on the effect files added to the fixture's folder and checks it from
// two sides: the named resources inside each effect and the transient effect list, which is
// reached through a free function and so shared by all tests here. A test loads first, then sets a
// fade time or blur mode, and in some cases runs frame events in between. The last test stands
// outside the fixture and adds no effect files, which leaves the controller unprepared.
class ScreenFades : public EffectDevice
{
protected:
    void SetUp() override
    {
        EffectDevice::SetUp();
        for (const auto& [name, bytes] : Fixtures::ScreenFadeEffectFiles())
            folder.Add(name, bytes);
    }
    void TearDown() override
    {
        // The controller lets go of its effects before the base fixture is torn down; one left in
        // the shared list would upset the counts of the next test.
        fades.Unload();
        EffectDevice::TearDown();
    }
    static float FloatOf(FrameBufferEffect* effect, const char16_t* name)
    {
        FrameBufferResource* resource = effect->FindResource(name);
        // An FBResourceYdrin resource keeps its number in value, any other is read as a float
        // resource's current value. The name has to be one the effect holds.
        if (resource && resource->type == FBResourceYdrin)
            return static_cast<FBYdrinResource*>(resource)->value;
        return static_cast<FBFloat32Resource*>(resource)->GetCurrentValue();
    }
    static size_t CountInTransient(const FrameBufferEffect* effect)
    {
        const auto& effects = GetTransientEffects().effects;
        // Counted rather than just looked for, so that an effect added twice shows as 2.
        return static_cast<size_t>(std::count(effects.begin(), effects.end(), effect));
    }

    ScreenFadeController fades;
};

TEST_F(ScreenFades, LoadingSetsTheColourFadeUpOutsideTheListsAndTheBlurInsideIt)
{
    fades.PrepareEffects();
    FrameBufferEffect* colour = fades.GetColourFade();
    FrameBufferEffect* blur = fades.GetBlurEffect();
    ASSERT_TRUE(colour && blur);
    // Active and listed are separate states: after loading, the colour fade is active but
    // unlisted, the blur listed but inactive.
    EXPECT_TRUE(colour->active);
    EXPECT_EQ(CountInTransient(colour), 0u);
    EXPECT_EQ(static_cast<FBVector4fResource*>(colour->FindResource(u"StartColour"))->value, Math::VectorUA4f(0, 0, 0, 0));
    EXPECT_EQ(static_cast<FBVector4fResource*>(colour->FindResource(u"EndColour"))->value, Math::VectorUA4f(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(FloatOf(colour, u"TimeToFade"), 1.0f);
    EXPECT_TRUE(static_cast<FBYdrinResource*>(colour->FindResource(u"Time"))->hold);
    EXPECT_FALSE(blur->active);
    EXPECT_EQ(CountInTransient(blur), 1u);
    // A second load keeps what is there.
    fades.Load();
    EXPECT_EQ(fades.GetColourFade(), colour);
    EXPECT_EQ(GetTransientEffects().Size(), 1u);
}

TEST_F(ScreenFades, TheColourFadeRunsWhileItsTimeIsNotZeroAndHoldsTheTimeGiven)
{
    fades.Load();
    FrameBufferEffect* colour = fades.GetColourFade();
    fades.SetFadeTime(0.5f);
    // The repeated time must not add the effect again, or the count below would be 2.
    fades.SetFadeTime(0.5f);
    EXPECT_EQ(CountInTransient(colour), 1u);
    // The frame does not advance a held engine value.
    UpdateEffectFrameValues(0.0f, 0.25f);
    RunFrameBufferEvent(FBEventBeginFrame);
    UpdateEffectFrameValues(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(FloatOf(colour, u"Time"), 0.5f);
    fades.SetFadeTime(0.0f);
    EXPECT_EQ(CountInTransient(colour), 0u);
    EXPECT_FLOAT_EQ(fades.GetFadeTime(), 0.0f);
}

TEST_F(ScreenFades, TheBlurFollowsItsModes)
{
    fades.Load();
    FrameBufferEffect* blur = fades.GetBlurEffect();
    // On a fresh load mode 0 already counts as a change, so the controller starts from some other
    // mode.
    fades.SetBlurMode(0);
    EXPECT_TRUE(blur->active);
    EXPECT_FLOAT_EQ(FloatOf(blur, u"FadeDirection"), 0.0f);
    // The same mode again does nothing: the direction written since stays.
    static_cast<FBFloat32Resource*>(blur->FindResource(u"FadeDirection"))->SetValue(5.0f);
    fades.SetBlurMode(0);
    EXPECT_FLOAT_EQ(FloatOf(blur, u"FadeDirection"), 5.0f);

    // The blur's own stage writes 0.8 into its time each frame.
    RunFrameBufferEvent(FBEventEndFrame);
    fades.SetBlurMode(1);
    // Mode 1 copies the time the blur has reached into FadeOutStart, so the end of frame event has
    // to run before the mode changes.
    EXPECT_FLOAT_EQ(FloatOf(blur, u"FadeOutStart"), 0.8f);
    EXPECT_FLOAT_EQ(FloatOf(blur, u"FadeDirection"), 1.0f);
    fades.SetBlurMode(2);
    EXPECT_FALSE(blur->active);
    fades.SetBlurMode(7);
    // A number beyond the modes 0 to 2 is stored as given.
    EXPECT_EQ(fades.GetBlurMode(), 7);
}

TEST_F(ScreenFades, UnloadingTakesARunningFadeOutOfTheListSoALaterLoadAddsOne)
{
    fades.Load();
    fades.SetFadeTime(0.3f);
    ASSERT_EQ(GetTransientEffects().Size(), 2u);
    fades.Unload();
    EXPECT_TRUE(GetTransientEffects().IsEmpty());
    EXPECT_EQ(fades.GetColourFade(), nullptr);
    fades.Load();
    // The same 0.3 as before the unload must still list the new effect, so an unchanged time alone
    // cannot be a reason to skip it.
    fades.SetFadeTime(0.3f);
    EXPECT_EQ(GetTransientEffects().Size(), 2u);
    EXPECT_EQ(CountInTransient(fades.GetColourFade()), 1u);
}

TEST(ScreenFadesWithoutFiles, StoreTheirModeAndDoNothing)
{
    ScreenFadeController fades;
    fades.Load();
    EXPECT_FALSE(fades.IsPrepared());
    fades.SetBlurMode(0);
    fades.SetFadeTime(0.5f);
    EXPECT_EQ(fades.GetBlurMode(), 0);
    EXPECT_FLOAT_EQ(fades.GetFadeTime(), 0.5f);
    // Both setters kept their values above, but with no effect prepared there is nothing to list.
    EXPECT_TRUE(GetTransientEffects().IsEmpty());
    fades.Unload();
}
}
