// The audio director's emitters and instances as game objects hold them, without an output device.
#include "FMOD/AudioDirector.h"
#include "FMOD/SoundEmitter.h"

#include <gtest/gtest.h>

namespace
{
TEST(SoundEmitter, MovesAndMarksItselfChangedOnlyForANewPosition)
{
    SoundEmitter emitter;
    emitter.MoveTo({0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(emitter.IsChanged());
    emitter.MoveTo({1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(emitter.IsChanged());
    EXPECT_EQ(emitter.GetPosition().y, 2.0f);
    emitter.ClearChanged();
    emitter.MoveTo({1.0f, 2.0f, 3.0f});
    EXPECT_FALSE(emitter.IsChanged());
}

TEST(SoundEmitter, StopsTheInstancesItCarriesWhileTheyLive)
{
    SoundEmitter emitter;
    SoundInstance kept(emitter);
    {
        SoundInstance gone(emitter);
        ASSERT_TRUE(gone.Bind(YDBase::YDString(u"step")));
        EXPECT_TRUE(gone.Start());
    }
    // An unbound instance cannot start, and binding to no event fails.
    EXPECT_FALSE(kept.Start());
    EXPECT_FALSE(kept.Bind(YDBase::YDString()));
    ASSERT_TRUE(kept.Bind(YDBase::YDString(u"rustle")));
    kept.SetParameter(YDBase::YDString(u"walk/run"), 0.25f);
    kept.SetParameter(YDBase::YDString(u"walk/run"), 0.5f);
    EXPECT_EQ(kept.GetParameter(YDBase::YDString(u"walk/run")), 0.5f);
    EXPECT_EQ(kept.GetParameter(YDBase::YDString(u"other")), 0.0f);
    EXPECT_TRUE(kept.Start());
    EXPECT_EQ(kept.GetPlayingResource(), YDBase::YDString(u"rustle"));
    emitter.StopAll();
    EXPECT_FALSE(kept.IsPlaying());
    EXPECT_TRUE(kept.GetPlayingResource().IsEmpty());
}

TEST(SoundEmitter, TheDirectorHandsOutItsOwnEmittersAndInstances)
{
    AudioDirector& director = AudioDirector::Get();
    std::unique_ptr<Ydrin::ISoundEmitter> emitter = director.CreateEmitter();
    ASSERT_NE(emitter, nullptr);
    std::unique_ptr<Ydrin::ISoundInstance> instance = director.CreateInstance(*emitter);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Bind(YDBase::YDString(u"step")));
    ASSERT_TRUE(instance->Start());
    emitter->SetEnvironment(YDBase::YDString(u"cave"));
    EXPECT_EQ(static_cast<SoundEmitter&>(*emitter).GetEnvironment(), YDBase::YDString(u"cave"));
    emitter->StopAll();
    EXPECT_TRUE(instance->GetPlayingResource().IsEmpty());
    instance.reset();
}

TEST(SoundEmitter, AVoicesPlayStateAndItsReleaseAreWhatTheInstanceSaysWithoutOutput)
{
    SoundEmitter emitter;
    SoundEmitter other;
    SoundInstance voice(emitter);
    int64_t position = -1;
    EXPECT_FALSE(voice.GetPlayPosition(position));
    EXPECT_FALSE(voice.HasActiveChannels());
    ASSERT_TRUE(voice.Bind(YDBase::YDString(u"vo_line")));
    ASSERT_TRUE(voice.Start());
    EXPECT_EQ(voice.GetLengthMs(), 0) << "no event data without output";
    EXPECT_TRUE(voice.GetPlayPosition(position));
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(voice.HasActiveChannels());
    // An instance already carried, or one of another emitter, is not taken twice.
    emitter.AttachSound(&voice);
    other.AttachSound(&voice);
    other.AttachSound(nullptr);
    other.StopAll();
    EXPECT_TRUE(voice.IsPlaying());
    emitter.StopAll();
    EXPECT_FALSE(voice.HasActiveChannels());
    ASSERT_TRUE(voice.Start());
    voice.Release();
    EXPECT_FALSE(voice.IsPlaying());
    EXPECT_TRUE(voice.GetEventName().IsEmpty());
    EXPECT_FALSE(AudioDirector::Get().StopEventFromAudioThread(YDBase::YDString(u"vo_line")));
}
}
