// The facial-animation kit stand-in: actors and sets written by the face file writer (the one
// `ydtool facefx` uses) load whole or not at all, mount and unmount, the registry keeps names
// unique, instances play, tick and end, a set taken away by force ends its instances safely, and
// every block goes through the host's policy and comes back with the size it was given.

#include "platform/facefx/FaceFx.h"

#include "tools/fixtures/FaceFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using namespace OC3Ent::Face;

// The books of the test's allocator. The callbacks and the checks share them, so every access goes
// through the lock. The map keeps the size each block was given, which is what a release is
// compared with.
struct FaceFxBlocks
{
    std::mutex lock;
    std::map<void*, FxSize> live;
    int64_t bytes = 0;
    int32_t sizeMismatches = 0;
    std::vector<std::string> tags;
};

// A static inside a function is built at the first call, so the books exist no matter which
// callback or test comes first.
FaceFxBlocks& Blocks()
{
    static FaceFxBlocks blocks;
    return blocks;
}

void* CountedAllocate(FxSize size)
{
    // The allocation itself needs no lock; only the entry in the books does.
    void* block = ::operator new(size);
    std::lock_guard<std::mutex> hold(Blocks().lock);
    Blocks().live[block] = size;
    Blocks().bytes += static_cast<int64_t>(size);
    return block;
}

// The lock is held in a scope of its own because CountedAllocate takes the same mutex, which is
// not recursive. Keeping it over that call would block the thread for good.
void* CountedAllocateTagged(FxSize size, const char* tag)
{
    {
        std::lock_guard<std::mutex> hold(Blocks().lock);
        Blocks().tags.emplace_back(tag);
    }
    return CountedAllocate(size);
}

// A block that is not in the books and a block with another size both count as a mismatch. The
// byte total goes down by the size recorded at allocation, so a wrong size from the caller is
// reported once and does not upset the total as well.
void CountedFree(void* block, FxSize size)
{
    {
        std::lock_guard<std::mutex> hold(Blocks().lock);
        const auto found = Blocks().live.find(block);
        if (found == Blocks().live.end() || found->second != size)
            ++Blocks().sizeMismatches;
        if (found != Blocks().live.end())
        {
            Blocks().bytes -= static_cast<int64_t>(found->second);
            // The entry must go before the memory does. After the delete another thread could be
            // given the same address and record it, and a late erase would remove that new entry.
            Blocks().live.erase(found);
        }
    }
    ::operator delete(block);
}

// Turns a description into file bytes. A description that does not parse fails the test with the
// parser's message but does not stop it, so the load that follows will usually fail too.
std::vector<uint8_t> FaceBytes(const char* description)
{
    Fixtures::FaceDescription parsed;
    std::string error;
    EXPECT_TRUE(Fixtures::ParseFaceDescription(description, parsed, error)) << error;
    return parsed.Bytes();
}

// Quaternions are written with w first, so the jaw's closing 0 0 0 1 is a second rotation with z =
// 1, not the identity. The contribution names node 0, then gives a position, a rotation and a
// scale. A node line holds kind, value and morph index; kind 8 is the morph target and adds a part
// and a parameter. Curve keys are pairs of time and value.
const char* const TwoBoneActor = "actor face_a\n"
                                 "bone default_jaw 1 2 3 0.5 0.5 0.5 0.5 1 1 2 0 0 0 1\n"
                                 "contribution 0 0 0 -2 0.9 0.1 0.2 0.3 0 0 0.5\n"
                                 "bone default_lid 0 5 165 1 0 0 0 1 1 1\n"
                                 "node open 0 0.25 -1\n"
                                 "node mouth 8 0 5 head qm_morph\n"
                                 "group default\n"
                                 "anim idle 0 1\n"
                                 "curve open 0 0 1 1\n";

// The animation starts before zero, at -0.5, which separates its local time from the time since it
// began to play. The first curve rises to 1 at time 1 and falls back to 0 at time 2; the second
// has a single key and so a constant value.
const char* const LineSet = "set line_m\n"
                            "group line_m\n"
                            "anim line_m -0.5 2.0\n"
                            "curve open 0 0 1 1 2 0\n"
                            "curve mouth 0 0.5\n";

class FaceFx : public ::testing::Test
{
protected:
    // All three callbacks are set, since startup refuses a policy without its release callback.
    // From here on the blocks of the kit are entered in the books.
    void SetUp() override
    {
        FxMemoryAllocationPolicy policy;
        policy.allocate = &CountedAllocate;
        policy.allocateDebug = &CountedAllocateTagged;
        policy.free = &CountedFree;
        ASSERT_TRUE(FxSDKStartup(policy));
    }
    // Shutdown comes first because it still releases what is registered. The lock is taken only
    // afterwards, as those releases go through CountedFree, which needs it. The mismatch count is
    // cleared at the end so that one failing test does not make the next one fail.
    void TearDown() override
    {
        FxSDKShutdown();
        std::lock_guard<std::mutex> hold(Blocks().lock);
        EXPECT_EQ(Blocks().bytes, 0) << "every block came back";
        EXPECT_TRUE(Blocks().live.empty());
        EXPECT_EQ(Blocks().sizeMismatches, 0) << "each block was freed with the size it was given";
        Blocks().sizeMismatches = 0;
    }

    // The caller owns the actor and must either delete it with FxDelete or hand it to the
    // registry. A failed load deletes the half-made object here and returns null, and the reason
    // can still be read from FxGetLastLoadError.
    static FxActor* LoadActor(const std::vector<uint8_t>& bytes)
    {
        FxActor* actor = FxNew<FxActor>("FxActor");
        if (!FxLoadActorFromArchive(*actor, FxMemoryArchive(bytes.data(), bytes.size()), nullptr, 0.01f))
        {
            FxDelete(actor);
            return nullptr;
        }
        return actor;
    }

    // Works like LoadActor, and the set belongs to the caller in the same way.
    static FxAnimSet* LoadSet(const std::vector<uint8_t>& bytes)
    {
        FxAnimSet* set = FxNew<FxAnimSet>("FxAnimSet");
        if (!FxLoadAnimSetFromArchive(*set, FxMemoryArchive(bytes.data(), bytes.size()), nullptr, 0.01f))
        {
            FxDelete(set);
            return nullptr;
        }
        return set;
    }
};

TEST_F(FaceFx, AnActorReadsItsBonesNodesAndGroupsAsWritten)
{
    FxActor* actor = LoadActor(FaceBytes(TwoBoneActor));
    ASSERT_NE(actor, nullptr) << FxGetLastLoadError();
    EXPECT_EQ(actor->GetName(), "face_a");
    ASSERT_EQ(actor->GetNumReferenceBones(), 2u);
    // This reference points into the actor and must not be used after the FxDelete at the end.
    const FxReferenceBone& jaw = actor->GetReferenceBones()[0];
    EXPECT_EQ(jaw.name, "default_jaw");
    EXPECT_EQ(jaw.position.z, 3.0f);
    EXPECT_EQ(jaw.rotation.w, 0.5f);
    EXPECT_EQ(jaw.scale.z, 2.0f);
    EXPECT_EQ(jaw.secondRotation.w, 0.0f);
    EXPECT_EQ(jaw.secondRotation.z, 1.0f);
    ASSERT_EQ(jaw.contributions.size(), 1u);
    // The contribution refers to its node by position in the node list, so index 0 is the node
    // named open.
    EXPECT_EQ(jaw.contributions[0].nodeIndex, 0u);
    EXPECT_EQ(jaw.contributions[0].position.z, -2.0f);
    EXPECT_EQ(jaw.contributions[0].rotation.w, 0.9f);
    EXPECT_EQ(jaw.contributions[0].rotation.z, 0.3f);
    EXPECT_EQ(jaw.contributions[0].scale.z, 0.5f);
    EXPECT_EQ(actor->GetReferenceBones()[1].secondRotation.w, 1.0f) << "identity when the line leaves it out";

    ASSERT_EQ(actor->GetFaceGraphNodes().size(), 2u);
    const FxFaceGraphNode& mouth = actor->GetFaceGraphNodes()[1];
    EXPECT_EQ(mouth.kind, MorphTargetNodeKind);
    EXPECT_EQ(mouth.morphIndex, 5);
    EXPECT_EQ(mouth.morphPart, "head");
    EXPECT_EQ(mouth.morphParameter, "qm_morph");
    EXPECT_EQ(actor->GetFaceGraphNodes()[0].value, 0.25f);
    ASSERT_EQ(actor->GetNumAnimGroups(), 1u);
    EXPECT_NE(actor->FindAnim("default", "idle"), nullptr);
    EXPECT_EQ(actor->FindAnim("default", "walk"), nullptr);
    FxDelete(actor);
}

TEST_F(FaceFx, SetsMountAndUnmountOnActorsLoadedBeforeOrAfterThem)
{
    FxAnimSet* set = LoadSet(FaceBytes(LineSet));
    ASSERT_NE(set, nullptr) << FxGetLastLoadError();
    EXPECT_EQ(set->GetName(), "line_m");
    ASSERT_NE(set->GetAnimGroup(), nullptr);
    const FxAnim* anim = set->GetAnimGroup()->FindAnim("line_m");
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->startTime, -0.5f);
    EXPECT_EQ(anim->endTime, 2.0f);
    ASSERT_EQ(anim->curves.size(), 2u);

    FxActor* actor = LoadActor(FaceBytes(TwoBoneActor));
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->FindAnim("line_m", "line_m"), nullptr);
    EXPECT_TRUE(actor->MountAnimSet(*set));
    EXPECT_FALSE(actor->MountAnimSet(*set)) << "once per name";
    // The search returns the very animation the set holds, so mounting shares it and makes no
    // copy.
    EXPECT_EQ(actor->FindAnim("line_m", "line_m"), anim);
    EXPECT_TRUE(actor->UnmountAnimSet(set->GetName(), false));
    EXPECT_FALSE(actor->UnmountAnimSet(set->GetName(), false));
    EXPECT_EQ(actor->FindAnim("line_m", "line_m"), nullptr);
    EXPECT_TRUE(actor->MountAnimSet(*set)) << "mounts again after its unmount";
    EXPECT_EQ(actor->GetNumMountedAnimSets(), 1u);
    // The actor goes first while the set is still mounted on it; the set remains the test's own to
    // delete.
    FxDelete(actor);
    FxDelete(set);
}

TEST_F(FaceFx, TheRegistryRefusesASecondActorOfANameAndReleasesOnRemoval)
{
    const std::vector<uint8_t> bytes = FaceBytes(TwoBoneActor);
    FxActor* first = LoadActor(bytes);
    FxActor* second = LoadActor(bytes);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(FxActorManager::AddActor(first));
    EXPECT_FALSE(FxActorManager::AddActor(second)) << "same name";
    EXPECT_FALSE(FxActorManager::AddActor(first)) << "same actor";
    EXPECT_EQ(FxActorManager::GetNumActors(), 1u);
    EXPECT_EQ(FxActorManager::FindActor(FxString("face_a")), first);
    EXPECT_FALSE(FxActorManager::RemoveActor(second)) << "never registered";
    // The registry refused this actor, so it still belongs to the test and has to be deleted here.
    FxDelete(second);
    // Removal releases the actor. It must not be deleted or used again, and a block left over
    // would fail the checks in TearDown.
    EXPECT_TRUE(FxActorManager::RemoveActor(first));
    EXPECT_EQ(FxActorManager::GetNumActors(), 0u);
    EXPECT_EQ(FxActorManager::FindActor(FxString("face_a")), nullptr);

    // What shutdown finds registered it releases (TearDown checks the blocks).
    EXPECT_TRUE(FxActorManager::AddActor(LoadActor(bytes)));
}

TEST_F(FaceFx, AnInstancePlaysByTicksAndDrivesTheNodesOfItsCurves)
{
    FxActor* actor = LoadActor(FaceBytes(TwoBoneActor));
    FxAnimSet* set = LoadSet(FaceBytes(LineSet));
    ASSERT_TRUE(actor && set);
    ASSERT_TRUE(actor->MountAnimSet(*set));
    {
        FxActorInstance instance(*actor);
        EXPECT_TRUE(instance.IsEnded());
        EXPECT_FALSE(instance.PlayAnim("missing", "line_m"));
        EXPECT_FALSE(instance.PlayAnim("line_m", "default"));
        // The group comes first and the animation second. The two calls above fail on an unknown
        // group and on an animation that the group lacks.
        ASSERT_TRUE(instance.PlayAnim("line_m", "line_m"));
        EXPECT_FALSE(instance.IsEnded());
        // The first argument is the application's clock and the second the voice's, where -1
        // stands for no voice time. The first tick only fixes the start, whatever the clock shows.
        EXPECT_EQ(instance.Tick(10.0, -1.0f), StartAudio) << "the first tick starts the voice";
        EXPECT_EQ(instance.GetLocalTime(), -0.5f) << "from the animation's own start";
        EXPECT_EQ(instance.Tick(11.5, -1.0f), Playing);
        // 1.5 has passed since the first tick, and from the start at -0.5 that gives 1.0.
        EXPECT_FLOAT_EQ(instance.GetLocalTime(), 1.0f);
        // Curves reach the nodes only in BeginFrame, not in Tick. At time 1.0 the first curve is
        // on its middle key, and the second gives its constant 0.5.
        instance.BeginFrame();
        EXPECT_FLOAT_EQ(actor->GetFaceGraphNodes()[0].value, 1.0f);
        EXPECT_FLOAT_EQ(actor->GetFaceGraphNodes()[1].value, 0.5f);
        instance.EndFrame();
        // The voice's clock takes the place of the application's.
        EXPECT_EQ(instance.Tick(11.6, 2.0f), Playing);
        // A voice time of 2.0 plus the start at -0.5 gives 1.5; the application's clock would have
        // given 1.1.
        EXPECT_FLOAT_EQ(instance.GetLocalTime(), 1.5f);
        // 3.0 after the first tick the local time would be 2.5, past the end at 2.0.
        EXPECT_EQ(instance.Tick(13.0, -1.0f), AnimationEnded);
        EXPECT_TRUE(instance.IsEnded());
        ASSERT_NE(instance.GetCurrentAnim(), nullptr) << "the last frame still reads it";
        instance.BeginFrame();
        EXPECT_FLOAT_EQ(actor->GetFaceGraphNodes()[0].value, 0.0f) << "the curve's last key";
        EXPECT_EQ(instance.Tick(13.1, -1.0f), AnimationEnded);
        EXPECT_FALSE(instance.HasPendingAnim());

        // From a time inside it; stopping leaves the nodes their loaded values.
        ASSERT_TRUE(instance.PlayAnim("line_m", "line_m", 0.5f));
        EXPECT_EQ(instance.Tick(0.0, -1.0f), StartAudio);
        // The given start replaces the animation's own -0.5.
        EXPECT_EQ(instance.GetLocalTime(), 0.5f);
        instance.StopAnim();
        EXPECT_TRUE(instance.IsEnded());
        instance.BeginFrame();
        EXPECT_EQ(actor->GetFaceGraphNodes()[0].value, 0.25f);
        // BeginFrame was called three times and EndFrame once, so it is the former that counts.
        EXPECT_EQ(instance.GetFrameCount(), 3);
    }
    FxDelete(actor);
    FxDelete(set);
}

TEST_F(FaceFx, AForcedUnmountWhileAnInstancePlaysEndsItAtItsNextTick)
{
    FxActor* actor = LoadActor(FaceBytes(TwoBoneActor));
    FxAnimSet* set = LoadSet(FaceBytes(LineSet));
    ASSERT_TRUE(actor && set);
    ASSERT_TRUE(actor->MountAnimSet(*set));
    FxActorInstance instance(*actor);
    ASSERT_TRUE(instance.PlayAnim("line_m", "line_m"));
    EXPECT_EQ(instance.Tick(0.0, -1.0f), StartAudio);
    EXPECT_FALSE(actor->UnmountAnimSet(set->GetName(), false)) << "it plays: only by force";
    EXPECT_TRUE(actor->UnmountAnimSet(set->GetName(), true));
    // The set itself goes too; the instance's own reference keeps what it plays readable.
    FxDelete(set);
    // Unlike the mounted set, the playing animation is reference counted on behalf of the
    // instance, so it can be read until the next tick.
    ASSERT_NE(instance.GetCurrentAnim(), nullptr);
    EXPECT_EQ(instance.GetCurrentAnim()->name, "line_m");
    instance.BeginFrame();
    // The node shows its loaded value, although the animation can still be read.
    EXPECT_EQ(actor->GetFaceGraphNodes()[0].value, 0.25f) << "a set that went drives nothing";
    EXPECT_EQ(instance.Tick(0.5, -1.0f), AnimationEnded);
    EXPECT_TRUE(instance.IsEnded());
    // After a normal end the animation stays available for the last frame; after a forced unmount
    // the tick that reports the end also lets it go.
    EXPECT_EQ(instance.GetCurrentAnim(), nullptr);
    EXPECT_FALSE(instance.PlayAnim("line_m", "line_m")) << "gone from the actor";
    FxDelete(actor);
}

TEST_F(FaceFx, DamagedFilesAreRefusedWholeWithAReason)
{
    const std::vector<uint8_t> actor = FaceBytes(TwoBoneActor);
    const std::vector<uint8_t> set = FaceBytes(LineSet);
    // Every cut of either file fails.
    for (size_t size = 0; size < actor.size(); ++size)
    {
        FxActor loaded;
        EXPECT_FALSE(FxLoadActorFromArchive(loaded, FxMemoryArchive(actor.data(), size), nullptr, 0.01f)) << size;
        EXPECT_FALSE(FxGetLastLoadError().empty());
        // A cut far into the file fails after the name and some bones could already be read. None
        // of that may show in the actor.
        EXPECT_TRUE(loaded.GetName().empty() && loaded.GetNumReferenceBones() == 0) << "left as it was";
    }
    for (size_t size = 0; size < set.size(); ++size)
    {
        FxAnimSet loaded;
        EXPECT_FALSE(FxLoadAnimSetFromArchive(loaded, FxMemoryArchive(set.data(), size), nullptr, 0.01f)) << size;
        // The same holds for a set: no group is left behind by a failed load.
        EXPECT_EQ(loaded.GetAnimGroup(), nullptr);
    }

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // A part of the message that must appear, so a file refused for some other reason fails
        // the test.
        const char* reason;
    };
    // Works on its own copy, so the good bytes serve for every case. It overwrites in place and
    // never lengthens the file, so the position and the new bytes together must stay within it.
    const auto patched = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> with) {
        std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    // Offsets in TwoBoneActor: magic 0, version 4, name "face_a" 8..15, bone count 16, first
    // bone's name length 20.
    std::vector<uint8_t> trailing = actor;
    trailing.push_back(0);
    // Numbers are stored with the low byte first, so FF FF FF 0F is a count of 268435455 bones.
    // The eight bytes of the name field are a length of two bytes and six characters, which puts
    // the patch at 13 on the fourth character. The two bytes at 20 are a whole length field and
    // read as 65535. With a single node the only valid index is 0, so the contribution to node 1
    // is refused.
    const Case cases[] = {
        {"a set read as an actor", set, "not a face file"},
        {"another version", patched(actor, 4, {2, 0, 0, 0}), "version 2"},
        {"a bone count past the end", patched(actor, 16, {0xFF, 0xFF, 0xFF, 0x0F}), "bones run past the end"},
        {"a bone name past the buffer", patched(actor, 20, {0xFF, 0xFF}), "bone name of 65535 bytes"},
        {"a node index beyond the nodes", FaceBytes("actor x\nbone default_a 0 0 0 1 0 0 0 1 1 1\n"
                                                    "contribution 1 0 0 0 1 0 0 0 0 0 0\nnode n 0 0 -1\n"),
         "names node 1 of 1"},
        {"bytes after the end", trailing, "1 bytes follow the end"},
        {"a name with a zero byte", patched(actor, 13, {0}), "actor name holds a zero byte"},
        {"no name", Fixtures::WriteFaceActor(Fixtures::FaceActorSpec{}), "has no name"},
    };
    for (const Case& c : cases)
    {
        FxActor loaded;
        EXPECT_FALSE(FxLoadActorFromArchive(loaded, FxMemoryArchive(c.bytes.data(), c.bytes.size()), nullptr, 0.01f)) << c.what;
        EXPECT_NE(FxGetLastLoadError().find(c.reason), std::string::npos) << c.what << ": " << FxGetLastLoadError();
    }
    // The second key lies at 0.5, before the first at 1.
    const std::vector<uint8_t> backwards = FaceBytes("set s\ngroup s\nanim s 0 1\ncurve open 1 0 0.5 1\n");
    FxAnimSet loaded;
    EXPECT_FALSE(FxLoadAnimSetFromArchive(loaded, FxMemoryArchive(backwards.data(), backwards.size()), nullptr, 0.01f));
    EXPECT_NE(FxGetLastLoadError().find("out of time order"), std::string::npos) << FxGetLastLoadError();
}

// These checks start and stop the kit themselves, so they cannot use the fixture, which has
// already started it.
TEST(FaceFxStartup, RefusesUnderTheFailureSwitchAndWithoutItsCallbacks)
{
    FxMemoryAllocationPolicy policy;
    policy.allocate = &CountedAllocate;
    policy.allocateDebug = &CountedAllocateTagged;
    EXPECT_FALSE(FxSDKStartup(policy)) << "no release callback";
    policy.free = &CountedFree;
    ::setenv("QM_PLATFORM_FAIL", "physics, FacialAnimation", 1);
    // The policy is complete now, so the refusal comes from the environment variable. The name is
    // found as the second of a list, after a comma and a blank.
    EXPECT_FALSE(FxSDKStartup(policy));
    EXPECT_FALSE(FxSDKIsStarted());
    ::unsetenv("QM_PLATFORM_FAIL");
    // A refused startup leaves nothing that blocks a later one; the same policy works as soon as
    // the variable is gone.
    EXPECT_TRUE(FxSDKStartup(policy));
    EXPECT_FALSE(FxSDKStartup(policy)) << "once";
    // The kit has to be left stopped, since a startup while it runs is refused and the fixture's
    // SetUp in a later test would fail.
    FxSDKShutdown();
    EXPECT_FALSE(FxSDKIsStarted());
}

TEST(FaceFileWriter, RefusesDescriptionsThatDoNotParse)
{
    // Most of these lack something: a header, numbers, a bone for the contribution, a group for
    // the animation, or the value of a curve's key. Others bring something out of place, such as a
    // bone in a set, a second group in a set, two headers or an unknown word.
    const char* const bad[] = {
        "",
        "bone default_a 0 0 0 1 0 0 0 1 1 1\n",
        "actor a\nbone default_a 0 0\n",
        "actor a\nbone default_a 0 0 0 1 0 0 0 1 1 1 0.5 0.5\n",
        "actor a\ncontribution 0 0 0 0 1 0 0 0 0 0 0\n",
        "actor a\nnode m 8 0 1\n",
        "set s\nbone default_a 0 0 0 1 0 0 0 1 1 1\n",
        "set s\ngroup a\ngroup b\n",
        "set s\n",
        "actor a\nanim x 0 1\n",
        "actor a\ngroup g\nanim x 0 1\ncurve n 0\n",
        "actor a\nset s\n",
        "actor a\nwobble\n",
    };
    for (const char* text : bad)
    {
        Fixtures::FaceDescription parsed;
        std::string error;
        EXPECT_FALSE(Fixtures::ParseFaceDescription(text, parsed, error)) << text;
        // Searching backwards from position 0 can only match at the very start, so this asks that
        // the message begin with the line it is about, even for the empty text.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}
}
