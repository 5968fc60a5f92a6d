// The audio director's emitters and instances as game objects hold them, over the headless kit.
#include "FMOD/SoundEmitter.h"
#include "tests/FMOD/SoundFrameFixture.h"

namespace SoundFrameTest
{
namespace
{
// The setters return whether the value differed, and the changed flag stays up until ClearChanged.
// That is why the flag is cleared before each call that is expected to leave it down.
TEST_F(SoundFrame, AnEmitterMarksItselfChangedOnlyForANewPositionOrFacing)
{
    SoundEmitter emitter(&director);
    EXPECT_TRUE(emitter.IsChanged()) << "a new emitter hands its place over once";
    emitter.ClearChanged();
    // A new emitter stands at the origin, so this is no move.
    EXPECT_FALSE(emitter.SetPosition({0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(emitter.IsChanged());
    EXPECT_TRUE(emitter.SetPosition({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(emitter.GetPosition().y, 2.0f);
    emitter.ClearChanged();
    emitter.MoveTo({1.0f, 2.0f, 3.0f});
    EXPECT_FALSE(emitter.IsChanged());
    // The identity faces (0, 1, 0), which differs from the (0, -1, 0) of a new emitter.
    EXPECT_TRUE(emitter.SetFacing(Math::Quaternion()));
    emitter.ClearChanged();
    // These four numbers are the identity again, with w last, so the facing is the one just set
    // and the flag stays down.
    emitter.TurnTo({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_FALSE(emitter.IsChanged());
    EXPECT_FALSE(emitter.IsRegistered()) << "an emitter joins the director with its first sound";
}

TEST_F(SoundFrame, AnEmitterStopsTheInstancesItCarriesWhileTheyLive)
{
    SoundEmitter emitter(&director);
    SoundInstance kept(emitter);
    {
        SoundInstance gone(emitter);
        ASSERT_TRUE(gone.Bind(W("fx/loop/hum")));
        EXPECT_TRUE(gone.Start());
        // An instance counts from its construction, bound or not: `kept` has no event yet and
        // still makes the second.
        EXPECT_EQ(emitter.GetInstances().size(), 2u);
    }
    EXPECT_EQ(emitter.GetInstances().size(), 1u);
    // An unbound instance cannot start, and binding to no event fails.
    EXPECT_FALSE(kept.Start());
    EXPECT_FALSE(kept.Bind(YDString()));
    ASSERT_TRUE(kept.Bind(W("fx/loop/hum")));
    EXPECT_EQ(kept.GetEventName(), W("fx/loop/hum"));
    EXPECT_TRUE(kept.Start());
    EXPECT_EQ(kept.GetPlayingResource(), W("fx/loop/hum"));
    emitter.StopAll();
    // A stop takes effect over the following frames, so the state is read only after a few of
    // them.
    Frames(4);
    EXPECT_FALSE(kept.IsPlaying());
    EXPECT_TRUE(kept.GetPlayingResource().IsEmpty());
}

TEST_F(SoundFrame, TheDirectorHandsOutItsOwnEmittersAndInstances)
{
    std::unique_ptr<Ydrin::ISoundEmitter> emitter = director.CreateEmitter();
    ASSERT_NE(emitter, nullptr);
    std::unique_ptr<Ydrin::ISoundInstance> instance = director.CreateInstance(*emitter);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Bind(W("fx/loop/hum")));
    ASSERT_TRUE(instance->Start());
    emitter->SetEnvironment(W("cave"));
    // The director returns interfaces; the cast down reaches getters that only its own
    // SoundEmitter has.
    EXPECT_EQ(static_cast<SoundEmitter&>(*emitter).GetEnvironment(), W("cave"));
    emitter->StopAll();
    Frames(4);
    EXPECT_TRUE(instance->GetPlayingResource().IsEmpty());
    // An instance already carried, one of another director, and null are not taken.
    AudioDirector other;
    SoundInstance foreign(&other);
    emitter->AttachSound(instance.get());
    emitter->AttachSound(&foreign);
    emitter->AttachSound(static_cast<Ydrin::ISoundInstance*>(nullptr));
    // Still only the first instance: attaching it again made no second entry, and the foreign one
    // and null were passed over.
    EXPECT_EQ(static_cast<SoundEmitter&>(*emitter).GetInstances().size(), 1u);
    // A destroyed instance takes itself off its emitter, so the list holds no dangling pointer.
    instance.reset();
    EXPECT_TRUE(static_cast<SoundEmitter&>(*emitter).GetInstances().empty());
}

TEST_F(SoundFrame, AVoicesLengthPositionAndChannelsAreTheEventsUntilReleased)
{
    SoundEmitter emitter(&director);
    SoundInstance voice(emitter);
    int64_t position = -1;
    EXPECT_FALSE(voice.GetPlayPosition(position));
    EXPECT_FALSE(voice.HasActiveChannels());
    ASSERT_TRUE(voice.Bind(W("fx/once/click")));
    // The length comes from the bound event and can be read before the first start.
    EXPECT_EQ(voice.GetLengthMs(), 100);
    ASSERT_TRUE(voice.Start());
    Frame(0.05f);
    EXPECT_TRUE(voice.GetPlayPosition(position));
    EXPECT_EQ(position, 50);
    EXPECT_TRUE(voice.HasActiveChannels());
    // With the frame before, this makes 150 ms, beyond the click's 100. The binding outlasts the
    // playback, so the next Start needs no new Bind.
    Frames(2, 0.05f);
    EXPECT_FALSE(voice.HasActiveChannels()) << "the event has played out";
    ASSERT_TRUE(voice.Start());
    // Release stops the sound, drops the event and leaves the emitter at once, though the object
    // itself lives on to the end of the test.
    voice.Release();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(voice.GetEventName().IsEmpty());
    EXPECT_TRUE(emitter.GetInstances().empty());
}

TEST_F(SoundFrame, ASoundListGivesEveryInstanceItsZone)
{
    std::unique_ptr<SoundInstance> a = Make("fx/loop/hum");
    std::unique_ptr<SoundInstance> b = Make("fx/once/click");
    SoundList list;
    // The list holds plain pointers; `a` and `b` keep ownership and, declared first, outlive it.
    list.instances = {a.get(), b.get()};
    list.SetReverbZone(W("hall"));
    EXPECT_EQ(list.reverbZone, W("hall"));
    EXPECT_EQ(a->GetReverbZone(), W("hall"));
    EXPECT_EQ(b->GetReverbZone(), W("hall"));
}
}
}
