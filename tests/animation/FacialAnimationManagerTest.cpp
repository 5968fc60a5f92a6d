// The facial animation manager over the kit stand-in and resources in a folder: faces by name
// with and without extension, sets mounted on faces loaded before and after them, counted set
// users, animation lengths asked of sets not loaded, the faces' bone index, players owned and
// ticked, and a start-up that the failure switch refuses. Every test ends with the kit's bytes
// back at 0.

#include "animation/FacialAnimationManager.h"

#include "animation/face/FacialAnimationBlueprint.h"
#include "platform/facefx/FaceFx.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/FaceFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using FacialAnimation::FacialAnimationBlueprint;
using FacialAnimation::IFacialAnimationPlayer;
using QmTest::ScriptFolder;

// Turns a line-based description into the bytes of a face file. The std::string it returns is only
// a byte container and may hold zeros. A description that does not parse fails the test with the
// parser's message but does not stop it, so the caller goes on with whatever was read.
std::string FaceText(const std::string& description)
{
    Fixtures::FaceDescription parsed;
    std::string error;
    EXPECT_TRUE(Fixtures::ParseFaceDescription(description, parsed, error)) << error;
    const std::vector<uint8_t> bytes = parsed.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// The order of the bones matters to the index test: default_jaw is 0, default_lid 1, the second
// default_jaw 2 and the bare prefix default_ 3. The node "open" is the one the curves of Set
// drive.
std::string Actor(const std::string& name)
{
    return FaceText("actor " + name +
                    "\n"
                    "bone default_jaw 0 0 150 1 0 0 0 1 1 1\n"
                    "bone default_lid 0 5 165 1 0 0 0 1 1 1\n"
                    "bone default_jaw 0 0 0 1 0 0 0 1 1 1\n"
                    "bone default_ 0 0 0 1 0 0 0 1 1 1\n"
                    "node open 0 0 -1\n");
}

// Set, group and animation all share one name, because the length question looks for an animation
// named like its set and the mounting test calls FindAnim with the same name twice. The start and
// end given here are the animation's own bounds; the curve's keys stay at 0 and 1 s whatever they
// are.
std::string Set(const std::string& name, float start, float end)
{
    return FaceText("set " + name + "\ngroup " + name + "\nanim " + name + " " + std::to_string(start) + " " +
                    std::to_string(end) + "\ncurve open 0 0 1 1\n");
}

// Counts itself in an integer the test owns, so a test can see whether the manager really deleted
// a player. That integer has to outlive every player that points to it.
struct CountingPlayer final : IFacialAnimationPlayer
{
    explicit CountingPlayer(int* live, bool answer) : live(live), answer(answer) { ++*live; }
    ~CountingPlayer() override { --*live; }
    bool UpdateFrame(double time, int32_t ignore) override
    {
        lastTime = time;
        lastIgnore = ignore;
        return answer;
    }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& extra) override
    {
        // A fixed figure, so the footprint test can work out the least total it must see.
        bytes = 100;
        extra = 0;
    }
    int* live;
    bool answer;
    // Starting at -1, a value no test passes, keeps a player that was never ticked apart from one
    // ticked with 0.
    double lastTime = -1.0;
    int32_t lastIgnore = -1;
};

// Replaces only the step that builds a player; creating, ticking and deleting stay the manager's
// own, which is what the tests exercise.
class PlayingManager final : public FacialAnimation::FacialAnimationManager
{
public:
    // Players write here from their destructors, so they must be gone before this object is. The
    // Shutdown in TearDown sees to that.
    int live = 0;
    // Read when a player is built, so changing it affects later players and leaves earlier ones
    // with their answer.
    bool nextAnswer = true;

protected:
    IFacialAnimationPlayer* BuildPlayer(FacialAnimationBlueprint&) override { return new CountingPlayer(&live, nextAnswer); }
};

class FacialAnimationManagerTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so no test runs over a manager
    // that did not start.
    void SetUp() override { ASSERT_TRUE(manager.Initialize()); }
    void TearDown() override
    {
        // Shutdown comes first because the two counts below can reach 0 only after faces and sets
        // are released. Both counts are read without a manager object, so something left over by
        // one test would also upset the tests after it.
        EXPECT_TRUE(manager.Shutdown());
        EXPECT_EQ(FacialAnimation::FacialAnimationManager::GetKitBytes(), 0) << "every kit block came back";
        EXPECT_EQ(OC3Ent::Face::FxActorManager::GetNumActors(), 0u);
    }

    // Declared before the manager and therefore destroyed after it.
    ScriptFolder folder;
    QmTest::LogCapture log;
    PlayingManager manager;
};

TEST_F(FacialAnimationManagerTest, FacesLoadByNameWithOrWithoutTheirExtension)
{
    folder.Add("qm_face.fxa", Actor("qm_face"));
    EXPECT_EQ(manager.LoadFaceBlueprint(u"qm_face", false), nullptr) << "not loaded, and not to be";
    // The extension is matched without regard to case, while the name before it is compared
    // exactly, as the QM_FACE lookup below shows.
    FacialAnimationBlueprint* face = manager.LoadFaceBlueprint(u"qm_face.FXA", true);
    ASSERT_NE(face, nullptr);
    // With loading switched off a result can only be the face already held, and the equal pointer
    // shows that no second copy was made.
    EXPECT_EQ(manager.LoadFaceBlueprint(u"qm_face", false), face);
    EXPECT_EQ(manager.LoadFaceBlueprint(u"qm_face.fxa", true), face);
    EXPECT_EQ(manager.LoadFaceBlueprint(u"QM_FACE", false), nullptr) << "names compare exactly";
    Ydrin::IFacialAnimationManager& seam = manager;
    EXPECT_EQ(seam.LoadFaceBlueprint(u"qm_face.fxa", false), face) << "as model loading asks";
    EXPECT_EQ(manager.GetFaceCount(), 1);
    EXPECT_GT(FacialAnimation::FacialAnimationManager::GetKitBytes(), 0);

    EXPECT_EQ(manager.LoadFaceBlueprint(u"missing", true), nullptr);
    EXPECT_FALSE(manager.UnloadFaceBlueprintByName(u"missing"));
    EXPECT_FALSE(manager.UnloadFaceBlueprint(nullptr));
    EXPECT_TRUE(manager.UnloadFaceBlueprint(face));
    EXPECT_EQ(manager.GetFaceCount(), 0);
    EXPECT_EQ(OC3Ent::Face::FxActorManager::GetNumActors(), 0u);
    // A second load succeeds only if the unload also took the actor out of the kit's registry; a
    // name still registered would refuse it, as the duplicate test shows.
    ASSERT_NE(manager.LoadFaceBlueprint(u"qm_face", true), nullptr) << "loads again";
    EXPECT_TRUE(manager.UnloadFaceBlueprintByName(u"qm_face.fxa"));
}

TEST_F(FacialAnimationManagerTest, TheBoneIndexDropsTheFilesPrefixAndKeepsTheFirstOfARepeatedKey)
{
    folder.Add("qm_face.fxa", Actor("qm_face"));
    FacialAnimationBlueprint* face = manager.LoadFaceBlueprint(u"qm_face", true);
    ASSERT_NE(face, nullptr);
    // The four bones give the keys jaw, lid, jaw and the empty one. The second jaw adds no key and
    // does not move the first, so jaw stays 0 and the empty key is 3, its place in the file, not
    // 2. That leaves 3 keys over 4 reference bones.
    EXPECT_EQ(face->FindBone(u"jaw"), 0);
    EXPECT_EQ(face->FindBone(u"lid"), 1);
    EXPECT_EQ(face->FindBone(u""), 3) << "a name of the prefix alone gives the empty key";
    EXPECT_EQ(face->FindBone(u"default_jaw"), -1);
    EXPECT_EQ(face->GetBoneCount(), 3);
    EXPECT_EQ(face->GetReferenceBoneCount(), 4);
}

TEST_F(FacialAnimationManagerTest, ADuplicateActorOrADamagedFaceLeavesNothingBehind)
{
    folder.Add("qm_face.fxa", Actor("qm_face"));
    // The file name differs but the actor inside is still qm_face, so the clash is between actor
    // names and not between files.
    folder.Add("qm_copy.fxa", Actor("qm_face"));
    std::string cut = Actor("qm_cut");
    // Losing only the last three bytes lets reading get far into the file before it fails, so
    // there is something half built to release.
    cut.resize(cut.size() - 3);
    folder.Add("qm_cut.fxa", cut);
    ASSERT_NE(manager.LoadFaceBlueprint(u"qm_face", true), nullptr);
    // Taken after the good load, so an equal figure later means the two refused files left no kit
    // memory behind.
    const int64_t bytes = FacialAnimation::FacialAnimationManager::GetKitBytes();

    EXPECT_EQ(manager.LoadFaceBlueprint(u"qm_copy", true), nullptr) << "its actor's name is registered";
    EXPECT_EQ(manager.LoadFaceBlueprint(u"qm_cut", true), nullptr);
    EXPECT_EQ(manager.GetFaceCount(), 1);
    EXPECT_EQ(OC3Ent::Face::FxActorManager::GetNumActors(), 1u);
    EXPECT_EQ(FacialAnimation::FacialAnimationManager::GetKitBytes(), bytes) << "what the failed loads built went";
    const std::vector<std::string> lines = log.Lines("Facial Animation");
    // Fatal, because the checks below index into the lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"qm_copy.fxa\" is refused"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"qm_cut.fxa\" is refused: the file is cut short"), std::string::npos) << lines[1];
}

TEST_F(FacialAnimationManagerTest, SetsAreMountedOnFacesLoadedBeforeAndAfterThem)
{
    folder.Add("face_a.fxa", Actor("face_a"));
    folder.Add("face_b.fxa", Actor("face_b"));
    folder.Add("line_1.fxe", Set("line_1", 0.0f, 1.0f));
    folder.Add("line_2.fxe", Set("line_2", 0.0f, 1.0f));
    // Never put in the folder, so only the bytes handed to AddAnimSet can supply this set.
    const std::string held = Set("held", 0.0f, 1.0f);

    // The order is the point: face_a is there before all three sets, while face_b comes after
    // line_1 and held but before line_2. Mounting therefore has to work both when a set arrives
    // and when a face does.
    FacialAnimationBlueprint* a = manager.LoadFaceBlueprint(u"face_a", true);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(manager.LoadAnimSet(u"line_1"));
    manager.AddAnimSet(u"held.fxe", reinterpret_cast<const uint8_t*>(held.data()), static_cast<uint32_t>(held.size()));
    FacialAnimationBlueprint* b = manager.LoadFaceBlueprint(u"face_b", true);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(manager.LoadAnimSet(u"line_2.fxe"));
    for (FacialAnimationBlueprint* face : {a, b})
        for (const char* set : {"line_1", "line_2", "held"})
            EXPECT_NE(face->GetActor().FindAnim(set, set), nullptr) << set;

    // Gone from every face with the set.
    EXPECT_TRUE(manager.UnloadAnimSet(u"line_1.FXE"));
    EXPECT_FALSE(manager.IsAnimSetLoaded(u"line_1"));
    EXPECT_EQ(a->GetActor().FindAnim("line_1", "line_1"), nullptr);
    EXPECT_EQ(b->GetActor().FindAnim("line_1", "line_1"), nullptr);
    EXPECT_FALSE(manager.UnloadAnimSet(u"line_1"));
    EXPECT_FALSE(manager.LoadAnimSet(u"missing"));

    // Bytes that are no set are refused, and so is nothing at all.
    manager.AddAnimSet(u"junk", reinterpret_cast<const uint8_t*>("YFXE junk"), 9);
    manager.AddAnimSet(u"none", nullptr, 0);
    EXPECT_FALSE(manager.IsAnimSetLoaded(u"junk"));
    EXPECT_FALSE(manager.IsAnimSetLoaded(u"none"));
    // line_2 and held remain; line_1 was unloaded and the two refused sets were not counted.
    EXPECT_EQ(manager.GetAnimSetCount(), 2);
}

TEST_F(FacialAnimationManagerTest, ASetGoesWithItsLastUsersUnloadAndLoadsOnceUnderEitherName)
{
    folder.Add("line.fxe", Set("line", 0.0f, 1.0f));
    ASSERT_TRUE(manager.LoadAnimSet(u"line"));
    const OC3Ent::Face::FxAnimSet* first = manager.FindAnimSet(u"line");
    // Gone from the folder: a second load would fail, so a true answer is the loaded set's.
    folder.Add("line.fxe", "no longer a set");
    EXPECT_TRUE(manager.LoadAnimSet(u"line.fxe"));
    EXPECT_EQ(manager.FindAnimSet(u"line"), first);
    // Two loads under two spellings count as two users of one set, so it takes two unloads to let
    // it go.
    EXPECT_EQ(manager.GetAnimSetUsers(u"line"), 2);

    EXPECT_TRUE(manager.UnloadAnimSet(u"line"));
    EXPECT_TRUE(manager.IsAnimSetLoaded(u"line")) << "the other line still speaks it";
    EXPECT_TRUE(manager.UnloadAnimSet(u"line"));
    EXPECT_FALSE(manager.IsAnimSetLoaded(u"line"));
    // The file cannot be read as a set any more, which confirms that the second load above was
    // answered from memory.
    EXPECT_FALSE(manager.LoadAnimationSet(u"line")) << "the damaged file now";
}

TEST_F(FacialAnimationManagerTest, AnAnimationsLengthComesFromItsSetWhichALoadForTheQuestionDoesNotLeave)
{
    // Bounds of -0.5 and 2.0 give 2.5. The set below runs from 0.25 to 2.0 and still answers 2.0,
    // not 1.75: a start before 0 lengthens the result, a start after 0 does not shorten it.
    folder.Add("early.fxe", Set("early", -0.5f, 2.0f));
    folder.Add("late.fxe", Set("late", 0.25f, 2.0f));
    folder.Add("other.fxe", FaceText("set other\ngroup other\nanim something_else 0 3\n"));
    ASSERT_TRUE(manager.LoadAnimSet(u"late"));

    EXPECT_FLOAT_EQ(manager.GetAnimationLength(u"early.fxe"), 2.5f);
    EXPECT_FALSE(manager.IsAnimSetLoaded(u"early"));
    EXPECT_FLOAT_EQ(manager.GetAnimationLength(u"late"), 2.0f);
    EXPECT_TRUE(manager.IsAnimSetLoaded(u"late")) << "loaded before the question, loaded after";
    EXPECT_EQ(manager.GetAnimationLength(u"other"), -1.0f) << "no animation named like the set";
    EXPECT_EQ(manager.GetAnimationLength(u"missing"), -1.0f);
    // Only late is counted: the sets loaded just to answer a question are gone again, and asking
    // about late itself added no user to it.
    EXPECT_EQ(manager.GetAnimSetCount(), 1);
    EXPECT_EQ(manager.GetAnimSetUsers(u"late"), 1);
}

TEST_F(FacialAnimationManagerTest, PlayersAreTickedTogetherAndOnlyAHeldOneIsDestroyed)
{
    EXPECT_TRUE(manager.Update(1.0)) << "no players";
    folder.Add("qm_face.fxa", Actor("qm_face"));
    FacialAnimationBlueprint* face = manager.LoadFaceBlueprint(u"qm_face", true);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(manager.CreatePlayer(nullptr), nullptr);
    IFacialAnimationPlayer* first = manager.CreatePlayer(face);
    // From here on new players answer false, so the first keeps true and the second gives the
    // false that decides the combined answer.
    manager.nextAnswer = false;
    IFacialAnimationPlayer* second = manager.CreatePlayer(face);
    ASSERT_TRUE(first && second);
    manager.SetIgnoreAudioClock(1);
    EXPECT_FALSE(manager.Update(2.5)) << "the AND of the players' answers";
    EXPECT_EQ(static_cast<CountingPlayer*>(first)->lastTime, 2.5);
    EXPECT_EQ(static_cast<CountingPlayer*>(second)->lastIgnore, 1);

    uint32_t bytes = 0;
    uint32_t extra = 0;
    manager.GetMemoryFootprint(bytes, extra);
    // A lower bound: the manager itself, a pointer and the reported 100 bytes for each of the two
    // players, and the kit's bytes. With 8-byte pointers the players' share is 216. Anything else
    // the manager counts may come on top.
    EXPECT_GE(bytes, sizeof(manager) + 2 * (sizeof(void*) + 100) + FacialAnimation::FacialAnimationManager::GetKitBytes());

    EXPECT_TRUE(manager.DestroyPlayer(second));
    // The pointer now names a deleted object, so the answer has to come from comparing addresses,
    // without touching the player.
    EXPECT_FALSE(manager.DestroyPlayer(second)) << "deleted once";
    EXPECT_FALSE(manager.DestroyPlayer(nullptr));
    EXPECT_EQ(manager.live, 1);
    // With the player that answered false gone, the combined answer is true again.
    EXPECT_TRUE(manager.Update(3.0));

    // Shutdown deletes the rest; an object that still holds its player hands it back in vain.
    EXPECT_TRUE(manager.Shutdown());
    // Both players are gone now, one by DestroyPlayer and one by Shutdown. TearDown will call
    // Shutdown once more, so a repeated call has to stay harmless.
    EXPECT_EQ(manager.live, 0);
    EXPECT_FALSE(manager.DestroyPlayer(first));
    EXPECT_TRUE(manager.Shutdown()) << "a second shutdown";
    EXPECT_TRUE(manager.HasShutDown());
}

TEST(FacialAnimationManagerStartup, TheFailureSwitchRefusesStartUp)
{
    // Built without the fixture, whose SetUp insists that the start succeeds.
    FacialAnimation::FacialAnimationManager manager;
    ::setenv("QM_PLATFORM_FAIL", "facialanimation", 1);
    EXPECT_FALSE(manager.Initialize());
    EXPECT_FALSE(manager.IsInitialized());
    // A manager that did not start answers with null instead of reaching for the kit.
    EXPECT_EQ(manager.LoadFaceBlueprint(u"qm_face", true), nullptr);
    ::unsetenv("QM_PLATFORM_FAIL");
    EXPECT_TRUE(manager.Shutdown()) << "nothing to stop";
    // The refusal does not stick: once the variable is removed the same object starts. The
    // variable belongs to the whole process, so it must be cleared before any other test starts a
    // manager.
    EXPECT_TRUE(manager.Initialize());
    EXPECT_TRUE(manager.Initialize()) << "once";
    EXPECT_TRUE(manager.Shutdown());
}
}
