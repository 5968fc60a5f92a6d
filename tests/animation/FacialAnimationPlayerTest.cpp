// The facial animation player over the kit stand-in: morph channels with the resize and the
// dropped channel, bone poses from contributions with the axis swap, linear and spherical blends,
// the two-second fade after an animation ends, the voice's clock and its hand-over, reset, loop
// restart, a face with repeated bone keys, and the manager keeping a face while a player lives.

#include "animation/FacialAnimationManager.h"

#include "animation/face/FacialAnimationBlueprint.h"
#include "animation/face/FacialAnimationPlayer.h"
#include "base/app/services/ISoundObjects.h"
#include "graphics/scene/ObjectViews.h"
#include "platform/facefx/FaceFx.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/FaceFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using FacialAnimation::FacialAnimationBlueprint;
using FacialAnimation::FacialAnimationPlayer;

// Returns the file's bytes in a string that may hold zeros. A description that does not parse
// marks the test as failed but lets it run on.
std::string FacePlayerText(const std::string& description)
{
    Fixtures::FaceDescription parsed;
    std::string error;
    EXPECT_TRUE(Fixtures::ParseFaceDescription(description, parsed, error)) << error;
    const std::vector<uint8_t> bytes = parsed.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// Only RequestFaceUpdate matters to these tests; clearing ready makes the target refuse an update,
// and the player then has to leave the nodes alone.
struct FakeFaceTarget final : FacialAnimation::IFaceAnimatable
{
    int32_t GetFaceResource() override { return 0; }
    GraphicsStructures::FaceActor* GetFaceActor() override { return nullptr; }
    bool SetFaceActor(GraphicsStructures::FaceActor*) override { return false; }
    bool RequestFaceUpdate() override { return ready; }
    bool ready = true;
};

// Stands for either kind of node: the bone tests read the last transform and how many arrived, the
// morph tests read the parameter array.
struct FakeFaceNode final : FacialAnimation::IFaceAnimatableNode
{
    void SetFaceTransform(const Math::Quaternion& r, const Math::Vector4f& t, int32_t) override
    {
        rotation = r;
        translation = t;
        ++transforms;
    }
    YDBase::YDDynArray<Math::VectorUA4f>* GetOrCreateFaceParameter(const YDBase::YDString& name) override
    {
        parameterName = name;
        // Starts with a single vector, which is four channels. Channel 5 does not fit, so the
        // player has to enlarge the array before it can write.
        if (parameter.Size() == 0)
            parameter.Add(Math::VectorUA4f(0, 0, 0, 0));
        return &parameter;
    }
    YDBase::YDDynArray<Math::VectorUA4f>* SetFaceParameter(const YDBase::YDString&,
                                                           YDBase::YDDynArray<Math::VectorUA4f>& values) override
    {
        // Takes over the caller's array, so the size a test reads afterwards is the one the player
        // stored.
        parameter = values;
        ++stores;
        return &parameter;
    }
    Math::Quaternion rotation;
    Math::Vector4f translation{0, 0, 0, 0};
    int transforms = 0;
    int stores = 0;
    YDBase::YDString parameterName;
    YDBase::YDDynArray<Math::VectorUA4f> parameter;
};

// A voice whose position the test sets by hand, so the audio clock can be made to disagree with
// the frame's time.
struct FakeVoice final : Ydrin::ISoundInstance
{
    void Set3D(bool) override {}
    void SetLevel(float) override {}
    void Stop() override { ++stops; }
    YDBase::YDString GetEventName() const override { return u"vo"; }
    bool Bind(const YDBase::YDString&) override { return true; }
    void SetParameter(const YDBase::YDString&, float) override {}
    bool Start() override
    {
        ++starts;
        return true;
    }
    YDBase::YDString GetPlayingResource() const override { return {}; }
    bool GetPlayPosition(int64_t& milliseconds) const override
    {
        // Counts even though the method is const, hence the mutable field; a test uses the count
        // to prove that the voice was not asked.
        ++positionReads;
        milliseconds = positionMs;
        return true;
    }
    int starts = 0;
    int stops = 0;
    mutable int positionReads = 0;
    int64_t positionMs = 0;
};

// One bone below the head whose one contribution follows node "open"; "open" is also morph
// channel 5, "far" channel 9 (a third vector the parameter lacks), "none" has no channel.
std::string PlayerActor(const std::string& contributionRotation)
{
    // Channels are packed four to a vector: 5 is vector 1, component 1, its y, and 9 is vector 2,
    // component 1. Since 5 is the highest channel that gets a place, the array ends at two
    // vectors.
    return FacePlayerText("actor qm_face\n"
                          "bone default_jaw 0 0 150 1 0 0 0 1 1 1\n"
                          "contribution 0 10 20 30 " +
                          contributionRotation +
                          " 0 0 0\n"
                          "bone default_lid 0 5 165 1 0 0 0 1 1 1\n"
                          "node open 8 0 5 head face_morphs\n"
                          "node far 8 0.5 9 head face_morphs\n"
                          "node none 8 0.5 -1 head face_morphs\n");
}

// "line" runs from 0 to 1 s with "open" rising from 0 to 1; "hold" keeps "open" at a weight.
std::string PlayerSet(const std::string& name, const std::string& anim)
{
    // The set and its group share a name, and the tests play the animation of that name as well,
    // so one word serves for all three.
    return FacePlayerText("set " + name + "\ngroup " + name + "\n" + anim);
}

class FacialAnimationPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(manager.Initialize()); }
    void TearDown() override
    {
        EXPECT_TRUE(manager.Shutdown());
        EXPECT_EQ(FacialAnimation::FacialAnimationManager::GetKitBytes(), 0) << "every kit block came back";
    }

    // Writes the files, loads the face and both sets, and connects the target and the morph
    // receiver. Bone targets are left to each test. The weight is written into the hold set here,
    // so a test that wants another one must set it before the call. The checks are not fatal, as a
    // function returning a value cannot use those, so callers must test the result for null.
    FacialAnimationPlayer* MakePlayer(const std::string& rotation = "1 0 0 0")
    {
        folder.Add("qm_face.fxa", PlayerActor(rotation));
        folder.Add("line.fxe", PlayerSet("line", "anim line 0 1\ncurve open 0 0 1 1\n"));
        folder.Add("hold.fxe", PlayerSet("hold", "anim hold -0.5 2\ncurve open 0 " + std::to_string(weight) + "\n"));
        face = manager.LoadFaceBlueprint(u"qm_face", true);
        EXPECT_NE(face, nullptr);
        EXPECT_TRUE(manager.LoadAnimSet(u"line"));
        EXPECT_TRUE(manager.LoadAnimSet(u"hold"));
        // The manager hands out the interface; the cast gives null if it built another kind of
        // player. The manager keeps ownership, so tests never delete the result.
        auto* player = dynamic_cast<FacialAnimationPlayer*>(manager.CreatePlayer(face));
        EXPECT_NE(player, nullptr);
        if (player)
        {
            player->SetTarget(&target, false);
            player->SetMorphReceiver(&morphs);
        }
        return player;
    }

    QmTest::ScriptFolder folder;
    QmTest::LogCapture log;
    // The fakes declared below are destroyed before the manager, and the player is given their
    // addresses. The Shutdown in TearDown therefore has to delete the players while the fakes
    // still exist.
    FacialAnimation::FacialAnimationManager manager;
    FacialAnimationBlueprint* face = nullptr;
    FakeFaceTarget target;
    FakeFaceNode jaw;
    FakeFaceNode morphs;
    float weight = 0.5f;
};

// The first tick fixes the start, so an animation of 1 s first ticked at 9.0 is halfway at 9.5 and
// over at 10.0.
TEST_F(FacialAnimationPlayerTest, MorphChannelsFollowTheLineAndFadeOverTwoSecondsAfterItEnds)
{
    FacialAnimationPlayer* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->PlayWithVoice(u"line", u"line", nullptr, 0, false));
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_FLOAT_EQ(player->GetCurrentAnimationLength(), 1.0f);

    EXPECT_TRUE(manager.Update(9.0)) << "the kit's first tick";
    ASSERT_EQ(morphs.parameter.Size(), 2) << "resized to two vectors and stored back";
    EXPECT_EQ(morphs.parameterName, YDBase::YDString(u"face_morphs"));
    EXPECT_TRUE(manager.Update(9.5));
    EXPECT_FLOAT_EQ(morphs.parameter[1].y, 0.5f) << "channel 5: y of the second vector";
    // All four components are added up, so a value written into the first vector by mistake would
    // show, whichever component it hit.
    EXPECT_FLOAT_EQ(morphs.parameter[0].x + morphs.parameter[0].y + morphs.parameter[0].z + morphs.parameter[0].w, 0.0f)
        << "channel 9 has no vector and channel -1 is skipped";
    EXPECT_TRUE(manager.Update(10.0));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_DOUBLE_EQ(player->GetStopTime(), 10.0);
    EXPECT_FLOAT_EQ(morphs.parameter[1].y, 1.0f) << "the final pose";

    // The weight falls in a straight line over two seconds, 1 - elapsed / 2: 0.5 s after the stop
    // gives 0.75 and 1.9 s gives 0.05. At the stop time itself it is 0, not 1, because that frame
    // still shows the final pose directly and the fade would add it twice.
    const struct
    {
        double time;
        float fade;
    } fades[] = {{10.0, 0.0f}, {10.5, 0.75f}, {11.9, 0.05f}, {12.0, 0.0f}, {13.0, 0.0f}};
    for (const auto& row : fades)
        EXPECT_NEAR(player->GetFadeWeight(row.time), row.fade, 1e-5) << row.time;

    // After the end the node rests at 0: what shows is the faded final pose alone.
    EXPECT_TRUE(manager.Update(10.5));
    // The final value 1.0 times the weight 0.75.
    EXPECT_NEAR(morphs.parameter[1].y, 0.75f, 1e-5);
    EXPECT_TRUE(manager.Update(11.9));
    EXPECT_NEAR(morphs.parameter[1].y, 0.05f, 1e-5);
}

TEST_F(FacialAnimationPlayerTest, BonesTakeTheContributionWithAxesSwappedLevelsBelowTheThresholdStayStill)
{
    const float dot = 0.9f;
    // The rotation is written with w first: w is 0.9 and x is the root of 0.19, about 0.436, which
    // makes a unit quaternion. Its dot product with the identity is then just w, which decides how
    // the blend is done.
    FacialAnimationPlayer* player = MakePlayer(std::to_string(dot) + " " + std::to_string(std::sqrt(1 - dot * dot)) + " 0 0");
    ASSERT_NE(player, nullptr);
    FakeFaceNode lid;
    EXPECT_TRUE(player->SetBoneTarget(u"jaw", &jaw, 2));
    // Level 1 is below the threshold of 2 that Play is given, while the jaw's level 2 is not, so
    // only the jaw may move.
    EXPECT_TRUE(player->SetBoneTarget(u"lid", &lid, 1));
    EXPECT_FALSE(player->SetBoneTarget(u"nose", &lid, 2));
    ASSERT_TRUE(player->Play(u"hold", u"hold", 0.0, 2));
    EXPECT_FLOAT_EQ(player->GetCurrentAnimationLength(), 2.5f) << "an animation from -0.5 to 2.0";
    EXPECT_EQ(jaw.transforms, 1) << "Play applies its first pose";
    EXPECT_EQ(lid.transforms, 0) << "level 1 under threshold 2";

    // Weight 0.5 of offset (10, 20, 30) cm, y and z exchanged, in metres.
    EXPECT_FLOAT_EQ(jaw.translation.x, 0.05f);
    // The offset 30 on the file's z axis becomes y: 0.5 times 30 cm is 15 cm, or 0.15 m. In the
    // same way the file's y of 20 gives 0.10 on z.
    EXPECT_FLOAT_EQ(jaw.translation.y, 0.15f);
    EXPECT_FLOAT_EQ(jaw.translation.z, 0.10f);
    // Dot 0.9 blends linearly: half of each, normalised.
    const float w = 0.5f * 1 + 0.5f * dot;
    const float x = 0.5f * std::sqrt(1 - dot * dot);
    // Here w is 0.95 and x about 0.218, so the length is about 0.975. Without the division the
    // result would not be a unit rotation.
    const float length = std::sqrt(w * w + x * x);
    EXPECT_NEAR(jaw.rotation.x, x / length, 1e-5);
    EXPECT_NEAR(jaw.rotation.y, 0.0f, 1e-6);
    // Exchanging two axes mirrors the space and so reverses the sense of a turn. A turn about x
    // keeps its x, and the negated w carries the reversal.
    EXPECT_NEAR(jaw.rotation.w, -w / length, 1e-5);

    // A reset puts the reference pose back once, without the animation.
    EXPECT_TRUE(player->Stop(true, false));
    // The reset waits for the next update, which writes the reference pose; Stop alone is not what
    // moves the nodes.
    EXPECT_TRUE(player->Update(5.0, 1));
    EXPECT_NEAR(jaw.translation.x, 0.0f, 1e-6);
    EXPECT_NEAR(morphs.parameter[1].y, 0.0f, 1e-6);
}

TEST_F(FacialAnimationPlayerTest, AFarContributionBlendsSpherically)
{
    // Set before MakePlayer, which writes the weight into the file.
    weight = 0.25f;
    const float dot = 0.3f;
    const float cx = std::sqrt(1 - dot * dot);
    FacialAnimationPlayer* player = MakePlayer(std::to_string(dot) + " " + std::to_string(cx) + " 0 0");
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->SetBoneTarget(u"jaw", &jaw, 2));
    ASSERT_TRUE(player->Play(u"hold", u"hold", 0.0, 2));
    // With a dot of 0.3 the angle is about 1.266 rad, so the shares are about 0.853 for the
    // reference and 0.326 for the contribution. They add up to more than 1, unlike the shares of a
    // linear blend.
    const float theta = std::acos(dot);
    const float a = std::sin(0.75f * theta) / std::sin(theta);
    const float b = std::sin(0.25f * theta) / std::sin(theta);
    EXPECT_NEAR(jaw.rotation.x, b * cx, 1e-4);
    EXPECT_NEAR(jaw.rotation.w, -(a + b * dot), 1e-4);
    // The linear blend would give x = 0.238 / 0.859 = 0.2777, against about 0.311 here. The gap of
    // 0.033 is wide enough for the check to tell the two apart.
    EXPECT_GT(std::fabs(jaw.rotation.x - 0.2777f), 0.02f) << "not the linear blend";
}

TEST_F(FacialAnimationPlayerTest, TheVoiceIsTheClockStartsWithTheFaceAndIsForgottenByStop)
{
    FacialAnimationPlayer* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    // Held by the test so that it can be freed while the player lives on.
    auto voice = std::make_unique<FakeVoice>();
    ASSERT_TRUE(player->PlayWithVoice(u"line", u"line", voice.get(), 0, false));
    EXPECT_TRUE(player->Update(1.0, 0));
    EXPECT_EQ(voice->starts, 1) << "started by the kit's first tick";
    voice->positionMs = 250;
    // By the frame's time 0.9 s have passed and the curve would give 0.9; the voice stands at 250
    // ms, which gives 0.25.
    EXPECT_TRUE(player->Update(1.9, 0));
    EXPECT_NEAR(morphs.parameter[1].y, 0.25f, 1e-5) << "the voice's position, not the frame's time";

    const int reads = voice->positionReads;
    EXPECT_TRUE(player->Update(1.95, 1));
    EXPECT_EQ(voice->positionReads, reads) << "ignoring the audio clock never asks the voice";

    // The line ends; a later Stop still forgets the voice, which its owner then frees.
    EXPECT_TRUE(player->Update(3.0, 1));
    EXPECT_FALSE(player->IsPlaying());
    // False because the line has already ended, yet the voice is still stopped and dropped. The
    // answer tells whether something was playing, not whether the call had an effect.
    EXPECT_FALSE(player->Stop(false, true));
    EXPECT_EQ(voice->stops, 1);
    EXPECT_EQ(player->GetVoice(), nullptr);
    voice.reset();
    // The voice is freed by now, so this tick, which asks for the audio clock, must not reach for
    // it.
    EXPECT_TRUE(player->Update(3.5, 0));
    // An empty name and an unknown one are both refused, and the caller learns of it from the
    // answer.
    EXPECT_FALSE(player->PlayWithVoice(u"line", u"", nullptr, 0, false));
    EXPECT_FALSE(player->PlayWithVoice(u"line", u"missing", nullptr, 0, false));
}

TEST_F(FacialAnimationPlayerTest, ALoopingLineStartsAgainWhenItEnds)
{
    FacialAnimationPlayer* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    FakeVoice voice;
    ASSERT_TRUE(player->PlayWithVoice(u"line", u"line", &voice, 0, true));
    // The first tick is at 0.0, so the line of 1 s ends exactly at the next one. That update stops
    // the voice and plays the line again in the same call, which is why the player still counts as
    // playing.
    EXPECT_TRUE(player->Update(0.0, 1));
    EXPECT_TRUE(player->Update(1.0, 1)) << "ended and played again";
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(voice.stops, 1);
    EXPECT_TRUE(player->Update(1.5, 1));
    // The kit's tick starts the voice, so the second start is checked after the tick that follows
    // the restart.
    EXPECT_EQ(voice.starts, 2);
}

// The face has five bones but fewer keys, and default_lid is the last, at index 4. Slots counted
// by keys would have no place for that index, so they have to be counted by reference bones.
TEST_F(FacialAnimationPlayerTest, RepeatedBoneKeysEachHaveAReferenceBoneSlot)
{
    folder.Add("dup.fxa", FacePlayerText("actor dup\n"
                                         "bone default_jaw 0 0 1 1 0 0 0 1 1 1\n"
                                         "contribution 0 1 0 0 1 0 0 0 0 0 0\n"
                                         "bone default_jaw 0 0 2 1 0 0 0 1 1 1\n"
                                         "bone default_ 0 0 3 1 0 0 0 1 1 1\n"
                                         "bone default 0 0 4 1 0 0 0 1 1 1\n"
                                         "bone default_lid 0 0 5 1 0 0 0 1 1 1\n"
                                         "contribution 0 1 0 0 1 0 0 0 0 0 0\n"
                                         "node open 0 1 -1\n"));
    FacialAnimationBlueprint* dup = manager.LoadFaceBlueprint(u"dup", true);
    ASSERT_NE(dup, nullptr);
    EXPECT_LT(dup->GetBoneCount(), dup->GetReferenceBoneCount());
    auto* player = dynamic_cast<FacialAnimationPlayer*>(manager.CreatePlayer(dup));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetSlotCount(), 5);
    player->SetTarget(&target, false);
    FakeFaceNode nodes[3];
    EXPECT_TRUE(player->SetBoneTarget(u"jaw", &nodes[0], 2));
    EXPECT_TRUE(player->SetBoneTarget(u"", &nodes[1], 2));
    // Index 4, the last slot, and it carries a contribution of its own.
    EXPECT_TRUE(player->SetBoneTarget(u"lid", &nodes[2], 2));
    // With nothing playing, a reset frame still drives every mapped slot.
    player->Stop(true, false);
    // No animation has been played on this player, so the transforms counted below can only come
    // from the reset.
    EXPECT_TRUE(player->Update(1.0, 1));
    for (const FakeFaceNode& node : nodes)
        EXPECT_EQ(node.transforms, 1);
    // The nodes are locals of this test, so the player that holds their addresses goes before they
    // do.
    EXPECT_TRUE(manager.DestroyPlayer(player));
}

TEST_F(FacialAnimationPlayerTest, AFaceStaysWhileAPlayerPlaysOverIt)
{
    FacialAnimationPlayer* player = MakePlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->PlayWithVoice(u"line", u"line", nullptr, 0, false));
    // The player plays over the face's data, so the manager refuses to free it. The same call
    // succeeds once the player is destroyed.
    EXPECT_FALSE(manager.UnloadFaceBlueprint(face));
    EXPECT_EQ(manager.GetFaceCount(), 1);
    EXPECT_TRUE(manager.Update(1.0));
    EXPECT_TRUE(manager.DestroyPlayer(player));
    EXPECT_TRUE(manager.UnloadFaceBlueprint(face));

    // Without a target, or with one not ready, nothing reaches the nodes.
    face = manager.LoadFaceBlueprint(u"qm_face", true);
    // The face pointer had to be fetched anew, as the one from before the unload no longer names a
    // loaded face.
    ASSERT_NE(face, nullptr);
    auto* idle = dynamic_cast<FacialAnimationPlayer*>(manager.CreatePlayer(face));
    ASSERT_NE(idle, nullptr);
    idle->SetBoneTarget(u"jaw", &jaw, 2);
    // Without a target the update answers false, although a bone is already mapped.
    EXPECT_FALSE(idle->Update(1.0, 1));
    idle->SetTarget(&target, false);
    target.ready = false;
    // A target that is not ready does not make Play fail; it only keeps the pose from the nodes.
    // The threshold of 0 rules out the jaw's level as the reason it stays still.
    EXPECT_TRUE(idle->Play(u"line", u"line", 0.0, 0));
    EXPECT_EQ(jaw.transforms, 0);
}
}
