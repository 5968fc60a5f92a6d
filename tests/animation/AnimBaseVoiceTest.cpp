// The voice of an animated model: a line spoken with its face (the face starting the sound when it
// has lip sync, not at all without), speech that ends only once both voice and face have, keep
// current and replacement, the emitter at head height or at the listener, a missing face set, and
// a detail-level swap while speaking. The model shows real scene objects whose face players come
// from a real facial animation manager over the kit stand-in; the audio director is a recording
// double whose sounds play and end when the test says so.

#include "tests/animation/AnimModelFixture.h"

#include "animation/FacialAnimationManager.h"
#include "animation/face/FacialAnimationPlayer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/FaceFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FacialAnimation::FacialAnimationPlayer;

// Packs the face described by the text into a string, the form ScriptFolder's Add is given here. A
// description that does not parse fails the test with the parser's message but does not stop it,
// since EXPECT_TRUE carries on and whatever was parsed is still returned.
std::string VoiceFaceFile(const std::string& description)
{
    Fixtures::FaceDescription parsed;
    std::string error;
    EXPECT_TRUE(Fixtures::ParseFaceDescription(description, parsed, error)) << error;
    const std::vector<uint8_t> bytes = parsed.Bytes();
    // Built from the byte range rather than from a C string, so zero bytes inside the file are
    // kept.
    return std::string(bytes.begin(), bytes.end());
}

// A sound the test plays and ends by hand, through `playing` and `positionMs`. Its calls go into
// the log it shares with the director and with the other sounds, so a test can compare the order
// of steps across several sounds.
struct VoiceSound final : Ydrin::ISoundInstance
{
    explicit VoiceSound(std::vector<std::string>& log_) : log(log_) {}
    // Logged apart from "release", so a test can tell the model letting go of a sound from the
    // sound being destroyed. The log is held by reference and has to be alive at this point.
    ~VoiceSound() override { log.push_back("delete " + event); }
    void Set3D(bool) override {}
    void SetLevel(float) override {}
    void Stop() override
    {
        // Logged even when nothing is playing: a count of these lines is the number of calls, not
        // of sounds that were cut off.
        log.push_back("stop " + event);
        playing = false;
    }
    YDBase::YDString GetEventName() const override { return YDBase::YDString(event.c_str()); }
    bool Bind(const YDBase::YDString&) override { return false; }
    void SetParameter(const YDBase::YDString&, float) override {}
    bool Start() override
    {
        log.push_back("start " + event);
        playing = true;
        return true;
    }
    YDBase::YDString GetPlayingResource() const override { return {}; }
    bool Init(const YDBase::YDString& name, int32_t, bool, int32_t) override
    {
        // The name is stored before the result is decided, so a sound that fails to initialise
        // still logs its release and deletion under its own name. "vo/missing" is the one event
        // that cannot be had.
        event = Narrow(name);
        log.push_back("init " + event);
        return event != "vo/missing";
    }
    void SetName(const YDBase::YDString& zone) override { log.push_back("zone " + Narrow(zone)); }
    bool IsPlaying() const override { return playing; }
    // Differs on purpose from the one-second face line: a speech length of 2.5 must come from the
    // voice and one of 1.0 from the face.
    int32_t GetLengthMs() const override { return 2500; }
    bool GetPlayPosition(int64_t& milliseconds) const override
    {
        // The position is written even when the result is false, so a caller has to look at the
        // result before using it.
        milliseconds = positionMs;
        return playing;
    }
    // Only logs; `playing` keeps its value and the memory is freed by whoever owns the sound.
    void Release() override { log.push_back("release " + event); }

    std::vector<std::string>& log;
    std::string event;
    bool playing = false;
    int64_t positionMs = 0;
};

struct VoiceEmitter final : Ydrin::ISoundEmitter
{
    const Math::Vector3f& GetPosition() const override { return position; }
    void MoveTo(const Math::Vector3f& to) override { position = to; }
    bool IsChanged() const override { return false; }
    void ClearChanged() override {}
    void SetEnvironment(const YDBase::YDString&) override {}
    void StopAll() override {}
    void TurnTo(const Math::Vector4f& to) override { rotation = to; }
    // Pointers are added and never taken out, so an entry may be compared or read only while its
    // sound is still alive.
    void AttachSound(Ydrin::ISoundInstance* instance) override { carried.push_back(instance); }
    Math::Vector3f position{0.0f, 0.0f, 0.0f};
    Math::Vector4f rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<Ydrin::ISoundInstance*> carried;
};

class VoiceAudio final : public Ydrin::IAudioDirector
{
public:
    std::unique_ptr<Ydrin::ISoundInstance> CreateSoundInstance() override
    {
        auto sound = std::make_unique<VoiceSound>(log);
        // Ownership passes to the caller, so this pointer is good only until the model destroys
        // the sound. The next call overwrites it.
        last = sound.get();
        return sound;
    }
    std::unique_ptr<Ydrin::ISoundEmitter> CreateEmitter() override
    {
        auto emitter = std::make_unique<VoiceEmitter>();
        // The list is never shortened, so its size is the number of emitters ever made; that is
        // how the tests show that one emitter serves several voices.
        emitters.push_back(emitter.get());
        return emitter;
    }
    // Records the request without touching any sound, so an earlier VoiceSound of the same event
    // keeps its `playing` flag.
    void StopSoundsByName(const YDBase::YDString& event) override { log.push_back("stop every " + Narrow(event)); }
    bool GetListenerPosition(Math::Vector3f& out) const override
    {
        out = listener;
        return true;
    }

    std::vector<std::string> log;
    VoiceSound* last = nullptr;
    std::vector<VoiceEmitter*> emitters;
    // Away from the origin and from every position the tests give a model, so an emitter placed
    // here cannot have got there by another route.
    Math::Vector3f listener{10.0f, 20.0f, 30.0f};
};

// Objects give their face players back to the manager, as the program's object services do.
struct VoiceObjectServices final : GraphicsStructures::ObjectServices
{
    explicit VoiceObjectServices(FacialAnimation::FacialAnimationManager& faces_) : faces(faces_) {}
    void ReleaseFaceActor(GraphicsStructures::FaceActor* actor) override { faces.DestroyFaceActor(actor); }
    FacialAnimation::FacialAnimationManager& faces;
};

// Replaces the audio director and the facial animation manager in the registered services for the
// length of one test. The model is reached through a pointer so that teardown can destroy it at a
// chosen moment, before the services it uses are put back.
class AnimBaseVoiceTest : public ModelSetFixture
{
protected:
    AnimBaseVoiceTest()
    {
        // Starts from the saved services, so the ones not replaced below stay as they were.
        Ydrin::AppServices services = m_saved;
        services.audio = &audio;
        services.facialAnimation = &faces;
        Ydrin::RegisterAppServices(services);
        // Installed before any object exists, so that every face given to an object can find its
        // way back to the manager.
        m_previousServices = GraphicsStructures::ObjectServices::Install(&objectServices);
        EXPECT_TRUE(faces.Initialize());
        // "line" runs one second; its jaw opens with node "open".
        folder.Add("qm_face.fxa", VoiceFaceFile("actor qm_face\n"
                                                "bone default_jaw 0 0 150 1 0 0 0 1 1 1\n"
                                                "contribution 0 0 0 -2 1 0 0 0 0 0 0\n"
                                                "node open 0 0 -1\n"));
        folder.Add("line.fxe", VoiceFaceFile("set line\ngroup line\nanim line 0 1\ncurve open 0 0 1 1\n"));
        blueprint = faces.LoadFaceBlueprint(u"qm_face", true);
        EXPECT_NE(blueprint, nullptr);
    }
    ~AnimBaseVoiceTest() override
    {
        // The order matters. The model's object returns its face through `objectServices` while
        // the manager still runs, so the player count can be checked next, and only then are the
        // manager shut down and the doubles unregistered.
        model.reset();
        EXPECT_EQ(faces.GetPlayerCount(), 0) << "every object gave its face back";
        // Has to succeed a second time as well, because one test shuts the manager down itself.
        EXPECT_TRUE(faces.Shutdown());
        GraphicsStructures::ObjectServices::Install(m_previousServices);
        Ydrin::RegisterAppServices(m_saved);
    }

    // A model showing an object whose face the manager plays.
    FacialAnimationPlayer* MakeSpeaker(const Math::Vector3f& position = Origin)
    {
        // Level 2 exists beside level 0 so that the swap test has another level to go to.
        ExistingModels() = {"hero_0.mmh", "hero_2.mmh"};
        model = MakeBase();
        model->ForceDetailLevel(0);
        // This load completes inside the call: the next line reads the shown object with no poll
        // and no queued build in between.
        EXPECT_TRUE(model->LoadModel(u"hero", 77, 0, 0, position, Identity, false));
        ModelObject* shown = Shown(*model);
        auto* player = blueprint ? dynamic_cast<FacialAnimationPlayer*>(faces.CreatePlayer(blueprint)) : nullptr;
        // Returns null instead of asserting, because GoogleTest's ASSERT macros work only in
        // functions returning void. Each caller has to assert on the result.
        if (!shown || !player)
            return nullptr;
        // From here the object holds the player and gives it back when it is destroyed.
        shown->SetFaceActor(player);
        EXPECT_EQ(model->GetFacePlayer(), player);
        return player;
    }
    // Counts log lines equal to the whole text, so "start vo/line" does not match a "stop" line or
    // another event.
    int Count(const std::string& line) const { return static_cast<int>(std::count(audio.log.begin(), audio.log.end(), line)); }

    QmTest::LogCapture capture;
    QmTest::ScriptFolder folder;
    VoiceAudio audio;
    FacialAnimation::FacialAnimationManager faces;
    VoiceObjectServices objectServices{faces};
    FacialAnimation::FacialAnimationBlueprint* blueprint = nullptr;
    std::unique_ptr<AnimBase> model;

private:
    // Read by the member initialiser, which runs before the constructor's body registers the
    // doubles, so it holds the services from before the test.
    Ydrin::AppServices m_saved = Ydrin::GetAppServices();
    GraphicsStructures::ObjectServices* m_previousServices = nullptr;
};
}

TEST_F(AnimBaseVoiceTest, ALineWithLipSyncIsStartedByItsFaceAndSpeechEndsOnlyOnceVoiceAndFaceHaveEnded)
{
    FacialAnimationPlayer* face = MakeSpeaker(Math::Vector3f(1.0f, 2.0f, 3.0f));
    ASSERT_NE(face, nullptr);
    // A model that has never spoken counts as finished, with a length of exactly zero.
    EXPECT_TRUE(model->IsSpeechFinished());
    EXPECT_EQ(model->GetSpeechLength(), 0.0f);

    ASSERT_TRUE(model->PlayVoice(u"line", u"line", u"vo/line", true, false, u"hall"));
    VoiceSound* voice = audio.last;
    ASSERT_NE(voice, nullptr);
    // The whole log is compared, so a "start" line written too early would fail here.
    EXPECT_EQ(audio.log, (std::vector<std::string>{"stop every vo/line", "init vo/line", "zone hall"}))
        << "the face starts the sound, not the model";
    EXPECT_EQ(face->GetVoice(), voice);
    EXPECT_EQ(faces.GetAnimSetUsers(u"line"), 1);
    ASSERT_EQ(audio.emitters.size(), 1u);
    // The model stands at z 3.0 and the emitter 1.8 above it, giving 4.8; x and y are unchanged.
    EXPECT_EQ(audio.emitters[0]->position, Math::Vector3f(1.0f, 2.0f, 4.8f)) << "head height";
    EXPECT_EQ(audio.emitters[0]->carried, (std::vector<Ydrin::ISoundInstance*>{voice}));
    EXPECT_FALSE(model->IsSpeechFinished()) << "the face plays before its first tick";
    EXPECT_FLOAT_EQ(model->GetSpeechLength(), 1.0f) << "the face's length while it plays";

    // Update takes a running clock, not a step. The first tick at 5.0 begins the one-second line,
    // 5.1 is still inside it and 20.0 is well past its end.
    EXPECT_TRUE(faces.Update(5.0));
    EXPECT_EQ(Count("start vo/line"), 1) << "the face's first tick starts the voice";
    // The voice is 400 ms into a line of 1000 ms, so the face still has part of its line to play
    // when the voice ends in the next step.
    voice->positionMs = 400;
    EXPECT_TRUE(faces.Update(5.1));
    // Ends the sound as if it had run out by itself, without a "stop" line.
    voice->playing = false;
    EXPECT_FALSE(model->IsSpeechFinished()) << "the face still runs after the voice";
    EXPECT_FLOAT_EQ(model->GetSpeechLength(), 1.0f);
    EXPECT_TRUE(faces.Update(20.0));
    EXPECT_FALSE(face->IsPlaying());
    EXPECT_TRUE(model->IsSpeechFinished());
    EXPECT_FALSE(model->IsFacialAnimationPlaying());
    EXPECT_EQ(model->GetSpeechLength(), 0.0f);

    // After the face ended: the voice goes, and the face's later frames must not reach it.
    EXPECT_FALSE(model->StopVoice(false, true)) << "the face had ended";
    EXPECT_EQ(face->GetVoice(), nullptr);
    EXPECT_EQ(face->GetStopTime(), -1.0) << "stopped at once";
    EXPECT_EQ(Count("release vo/line"), 1);
    EXPECT_EQ(Count("delete vo/line"), 1);
    EXPECT_TRUE(faces.Update(21.0));
    EXPECT_FALSE(faces.IsAnimSetLoaded(u"line")) << "the line's set went with its last user";
    EXPECT_TRUE(model->GetFaceLineName().IsEmpty());
    EXPECT_NE(model->GetVoiceEmitter(), nullptr) << "the emitter is kept between voices";
    // Destroys the model's emitter, so `audio.emitters[0]` must not be read after this.
    model->ReleaseModel();
    EXPECT_EQ(model->GetVoiceEmitter(), nullptr);
}

TEST_F(AnimBaseVoiceTest, TheWorldsFaceCallSpeaksThroughTheGivenEmitterAndWithoutLipSyncNeverStartsTheSound)
{
    FacialAnimationPlayer* face = MakeSpeaker();
    ASSERT_NE(face, nullptr);
    // Lives on the test's stack, so the model may attach its sound to it but cannot take it over.
    VoiceEmitter creatureEmitter;
    ASSERT_TRUE(model->PlayFacialAnimation(u"line", u"vo/line", &creatureEmitter, true, 1));
    EXPECT_EQ(creatureEmitter.carried.size(), 1u);
    EXPECT_TRUE(audio.emitters.empty()) << "the model made no emitter of its own";
    EXPECT_EQ(face->GetVoice(), nullptr) << "no lip sync: the face runs on its own clock";
    EXPECT_TRUE(model->IsFacialAnimationPlaying());
    // The first tick begins the line, the second falls half a second in and the third long after
    // its end. The sound must stay unstarted at all three.
    for (const double time : {1.0, 1.5, 9.0})
        EXPECT_TRUE(faces.Update(time));
    EXPECT_EQ(Count("start vo/line"), 0);
    EXPECT_FALSE(model->IsFacialAnimationPlaying());

    // An empty voice plays the face alone; the world's stop is StopVoice.
    ASSERT_TRUE(model->PlayFacialAnimation(u"line", YDBase::YDString(), nullptr, false, 0));
    EXPECT_FALSE(model->HasVoice());
    EXPECT_TRUE(model->IsFacialAnimationPlaying());
    model->StopFacialAnimation();
    EXPECT_FALSE(model->IsFacialAnimationPlaying());
    // Checked without another Update: stopping gives up the animation set within the call itself.
    EXPECT_EQ(faces.GetAnimSetUsers(u"line"), 0);
}

TEST_F(AnimBaseVoiceTest, KeepCurrentRefusesWhileAVoicePlaysAndAnEventThatCannotBeHadLeavesTheOldVoice)
{
    // A model without a face: the voice alone, started by the model.
    model = MakeBase();
    // Set before the voice is played, so the emitter is already at the listener when its position
    // is first checked.
    model->SetVoiceAsListener(true);
    ASSERT_TRUE(model->PlayVoice(u"line", u"line", u"vo/first", true, false, {}));
    Ydrin::ISoundInstance* first = model->GetVoiceInstance();
    EXPECT_EQ(Count("start vo/first"), 1);
    ASSERT_EQ(audio.emitters.size(), 1u);
    EXPECT_EQ(audio.emitters[0]->position, audio.listener) << "placed at the listener";
    model->SetPosition(Math::Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(audio.emitters[0]->position, audio.listener) << "and it stays there";
    EXPECT_FALSE(model->IsSpeechFinished());
    // The double's 2500 ms, given in seconds.
    EXPECT_FLOAT_EQ(model->GetSpeechLength(), 2.5f) << "the voice's length without a face";

    // The last flag is keep current. With the first voice still playing, the call returns false
    // before it asks the director for a sound.
    EXPECT_FALSE(model->PlayVoice({}, {}, u"vo/second", true, true, {}));
    EXPECT_EQ(model->GetVoiceInstance(), first);
    EXPECT_EQ(Count("init vo/second"), 0) << "refused before anything was made";
    EXPECT_EQ(Count("stop vo/first"), 0);

    // Keep current with an event that cannot be had: the old voice stays as it was.
    static_cast<VoiceSound*>(first)->playing = false;
    // The new sound is made and tried before the old one is given up, so its failure costs the
    // model nothing.
    EXPECT_FALSE(model->PlayVoice({}, {}, u"vo/missing", true, true, {}));
    EXPECT_EQ(model->GetVoiceInstance(), first);
    EXPECT_EQ(Count("release vo/first"), 0);

    // Keep current once the old voice ended: replaced after the new event was had.
    audio.log.clear();
    // From here `first` points to a deleted sound and must not be used again.
    ASSERT_TRUE(model->PlayVoice({}, {}, u"vo/second", true, true, {}));
    // The event's other sounds are stopped after the new sound is initialised but before it
    // starts, so the request cannot silence the new voice itself.
    EXPECT_EQ(audio.log, (std::vector<std::string>{"init vo/second", "release vo/first", "delete vo/first",
                                                   "stop every vo/second", "start vo/second"}));

    // Without keep current the old voice and the event's other sounds stop first; a failure leaves
    // nothing.
    audio.log.clear();
    EXPECT_FALSE(model->PlayVoice({}, {}, u"vo/missing", true, false, {}));
    // Letting go of a voice shows as "release" and "delete" with no "stop" line. The sound that
    // failed to initialise goes the same way, so nothing of it is left behind.
    EXPECT_EQ(audio.log, (std::vector<std::string>{"release vo/second", "delete vo/second", "stop every vo/missing",
                                                   "init vo/missing", "release vo/missing", "delete vo/missing"}));
    EXPECT_FALSE(model->HasVoice());
    EXPECT_TRUE(model->IsSpeechFinished());
    EXPECT_EQ(audio.emitters.size(), 1u) << "one emitter for every voice";
}

TEST_F(AnimBaseVoiceTest, AFaceLineWithoutItsSetPlaysTheVoiceAloneAndHoldsNothing)
{
    FacialAnimationPlayer* face = MakeSpeaker();
    ASSERT_NE(face, nullptr);
    // Succeeds although the face line was not found: the result speaks for the voice.
    ASSERT_TRUE(model->PlayVoice(u"no_such_line", u"no_such_line", u"vo/line", true, false, {}));
    // With no face playing, nobody else would start the sound, so the model must.
    EXPECT_EQ(Count("start vo/line"), 1);
    EXPECT_FALSE(face->IsPlaying());
    EXPECT_TRUE(model->GetFaceLineName().IsEmpty());
    // The failed lookup must not leave an empty set behind in the manager.
    EXPECT_EQ(faces.GetAnimSetCount(), 0);
}

// The detail-level swap parks the speaking object for the recycler; its face keeps ticking there
// and must not reach the voice the model deletes later.
TEST_F(AnimBaseVoiceTest, ASwapWhileSpeakingLeavesTheParkedFaceWithoutTheVoice)
{
    FacialAnimationPlayer* face = MakeSpeaker();
    ASSERT_NE(face, nullptr);
    // Kept to recognise the object later, when it should be in the recycler and no longer shown.
    Graphics::IBaseObject* speaking = model->GetModel();
    ASSERT_TRUE(model->PlayVoice(u"line", u"line", u"vo/line", true, false, {}));
    // Starts the voice through the face, so the swap below happens in the middle of speech.
    EXPECT_TRUE(faces.Update(1.0));
    ASSERT_EQ(face->GetVoice(), model->GetVoiceInstance());

    // Bit 0 stands for level 0. With it blocked, asking for level 0 has to bring in another
    // level's object.
    model->SetBlockedLevels(0b0001);
    ASSERT_TRUE(model->SetDetailLevel(0, true));
    // The first poll lets the build be queued, RunBuild makes the object on the test's thread, and
    // the second poll puts it in place of the old one.
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ASSERT_NE(model->GetModel(), speaking);
    ASSERT_EQ(model->GetModelSet().GetRecycled(0), speaking);
    EXPECT_EQ(face->GetVoice(), nullptr);
    EXPECT_TRUE(model->IsVoicePlaying()) << "the voice plays on";
    EXPECT_EQ(Count("stop vo/line"), 0);

    model->StopVoice(false, false);
    // The sound was destroyed by StopVoice just above. A parked face still holding it would use
    // freed memory in this tick.
    EXPECT_TRUE(faces.Update(1.5));
}

// The program stops the facial animation before some models go: their objects must let go of the
// deleted players, and the models' later voice calls must not reach them.
TEST_F(AnimBaseVoiceTest, AnObjectThatOutlivesTheManagersShutdownLetsGoOfItsFace)
{
    // The player is not kept in a variable, because the manager's shutdown deletes it further
    // down.
    ASSERT_NE(MakeSpeaker(), nullptr);
    ModelObject* shown = Shown(*model);
    ASSERT_TRUE(model->PlayVoice(u"line", u"line", u"vo/line", true, false, {}));
    EXPECT_TRUE(faces.Update(1.0));
    EXPECT_TRUE(faces.Shutdown());
    // The object is still alive and shown; without its face pointer cleared, its own destruction
    // would later hand a deleted player back to the manager.
    EXPECT_EQ(shown->GetFaceActor(), nullptr);
    EXPECT_EQ(model->GetFacePlayer(), nullptr);
    EXPECT_FALSE(model->IsSpeechFinished()) << "the voice plays on";
    EXPECT_TRUE(model->StopVoice(true, true)) << "no face any more";
    EXPECT_TRUE(model->IsSpeechFinished());
}
