// The party picker on the real controller and camera rig, with a stage built in code, recording
// figures, visual effects, audio and interface, and a pick whose hits the test chooses.

#include "../client/GameLayerFixture.h"

#include "client/IGameModeController.h"
#include "gamemodes/GameModeController.h"
#include "gamemodes/GameModePartyPicker.h"
#include "gamemodes/camera/GameCamera.h"
#include "graphics/scene/PinholeCamera.h"
#include "messages/core/MessageManager.h"
#include "messages/game/MovementMessages.h"
#include "messages/game/StoryMessages.h"
#include "world/actions/VisualEffectManager.h"
#include "world/areas/SharedCharacterStage.h"
#include "world/areas/WorldQuery.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameModePartyPickerTestLocal
{
using namespace GameLayerTest;
using YDBase::YDString;
using Math::Vector3f;

namespace
{
// In these tests state 1 is a member who is preselected into a slot, 2 one who is available but
// not selected, and 7 one who is preselected and locked like the leader.
struct Follower
{
    std::string tag;
    int32_t state = 2;
};

// Hands out rising handles from 500 and counts both ends of an effect's life, so that a test can
// compare effects made with effects destroyed.
struct Effects final : VisualEffectManager
{
    int32_t CreateEffectFor(const VisualEffectRequest& request, ObjectId owner) override
    {
        Calls().push_back("vfx " + std::to_string(request.row) + " on " + std::to_string(owner));
        ++created;
        return next++;
    }
    void DestroyEffect(int32_t id, int32_t) override
    {
        Calls().push_back("vfx end " + std::to_string(id));
        ++destroyed;
    }
    int32_t next = 500;
    int32_t created = 0;
    int32_t destroyed = 0;
};

// Live and made figures are counted outside the figures because the picker destroys them. SetUp
// sets both back to zero, since globals outlast a single test.
int g_figuresAlive = 0;
int g_figuresMade = 0;

struct Figure final : PartyPickerFigure
{
    explicit Figure(ObjectId id) : id(id) { ++g_figuresAlive, ++g_figuresMade; }
    ~Figure() override { --g_figuresAlive; }
    ObjectId GetObjectId() const override { return id; }
    Vector3f GetPosition() const override { return position; }
    Vector3f GetFacing() const override { return facing; }
    void Place(const Vector3f& p, const Vector3f& f) override
    {
        position = p;
        facing = f;
    }
    void MoveAnimationBankToFront(int32_t) override {}
    void PlayAnimation(int32_t animation, float, float blend, int32_t) override
    {
        // The suffix is written for a blend of exactly -2; a call with another blend leaves the
        // plain text, so the expected strings tell the two apart.
        Calls().push_back("anim " + std::to_string(id) + " " + std::to_string(animation) +
                          (blend == -2.0f ? " blend" : ""));
    }
    void PlaySoundSetEntry(int32_t entry) override
    {
        Calls().push_back("sound " + std::to_string(id) + " " + std::to_string(entry));
    }
    void SetHighlight(const float (&colour)[4], float scalar) override
    {
        highlight = colour[0];
        shade = scalar;
    }
    int32_t Update(float) override
    {
        // An event is delivered once: the value is read, set back to zero and returned. A test
        // that stores 1 here gets one Update that reports it, and the next one reports 0.
        const int32_t value = eventValue;
        eventValue = 0;
        return value;
    }
    ObjectId id;
    // A start away from the origin keeps a figure that was not placed from passing for one placed
    // at zero. The -1 in the two shading values does the same for a highlight that was switched
    // off.
    Vector3f position{9.0f, 9.0f, 9.0f};
    Vector3f facing{9.0f, 9.0f, 9.0f};
    float highlight = -1.0f;
    float shade = -1.0f;
    int32_t eventValue = 0;
};

// Followers are ids 1.. in pool order; a figure of follower n has object id 100 + n.
struct Environment final : GameModePartyPicker::Environment
{
    std::vector<ObjectId> GetPoolMembers() override
    {
        std::vector<ObjectId> out;
        for (size_t i = 0; i < followers.size(); ++i)
            out.push_back(static_cast<ObjectId>(i + 1));
        return out;
    }
    bool IsCandidateCreature(ObjectId id) override { return Find(id) != nullptr; }
    bool ResolvesToCreature(ObjectId id) override { return Find(id) != nullptr; }
    // An id outside the list reads as state 0, which no follower in these tests has.
    int32_t GetFollowerState(ObjectId id) override { return Find(id) ? Find(id)->state : 0; }
    // The call is written down even for an unknown id. For a known one the change stays in the
    // followers list, so the next opening of the picker reads the state that the last submit left
    // behind.
    void SetFollowerState(ObjectId id, int32_t state) override
    {
        Calls().push_back("state " + std::to_string(id) + " " + std::to_string(state));
        if (Follower* f = Find(id))
            f->state = state;
    }
    ObjectId GetLeader() override { return leader; }
    // Hero and leader are one id here, so the follower exempt from approval in the submit test is
    // also the one locked into the first slot.
    ObjectId GetHero() override { return leader; }
    bool IsInCamp() override { return true; }
    int32_t GetPickerStatus() override { return 2; }
    // Approval follows from the id, so a report names its follower twice: follower 2, tagged b,
    // rates 20 and appears as "b/20".
    int32_t GetApproval(ObjectId id) override { return static_cast<int32_t>(id) * 10; }
    bool IsPoolMember(ObjectId id) override { return Find(id) != nullptr; }
    YDString GetTag(ObjectId id) override { return Find(id) ? YDString(Find(id)->tag.c_str()) : YDString(); }
    YDString GetDisplayName(ObjectId id) override { return GetTag(id); }
    YDString GetDescription(ObjectId) override { return YDString(u"Level 3"); }
    bool ReadPickerTable(std::vector<GameModePartyPicker::TableRow>& out) override
    {
        out = rows;
        return hasTable;
    }
    SharedCharacterStage* GetStage() override { return stage; }
    // The caller owns the figure; the map keeps a bare pointer for the tests to look through.
    // Those pointers are good while the picker is open and dangle once it has destroyed its
    // figures. The next opening overwrites the entries.
    std::unique_ptr<PartyPickerFigure> CreateFigure(ObjectId follower, ObjectId, const YDString&) override
    {
        auto figure = std::make_unique<Figure>(100 + follower);
        figures[100 + follower] = figure.get();
        return figure;
    }
    ObjectId CreateLookTarget() override { return 77; }
    void MoveLookTarget(const Vector3f&) override {}
    void DestroyLookTarget() override {}
    float GetStageAspect() override { return aspect; }
    // A viewport of 100 by 100 with the cursor at 50, 50 puts the pick in the middle of the
    // screen. The ray itself has no influence, because CollectRayHits returns the hits the test
    // has set.
    bool GetScreenCamera(Graphics::PinholeCamera& camera) override
    {
        camera.viewportWidth = 100;
        camera.viewportHeight = 100;
        return true;
    }
    void GetCursor(int32_t& x, int32_t& y) override
    {
        x = 50;
        y = 50;
    }
    int32_t CollectRayHits(CollisionQueryResult* results, int32_t capacity, const Vector3f&, const Vector3f&,
                           uint32_t mask) override
    {
        EXPECT_EQ(mask, 2u);
        // Hits are copied in the order the test gave them, not sorted by distance, and those
        // beyond the capacity are dropped. Choosing the nearest is left to the picker.
        int32_t count = 0;
        for (const CollisionQueryResult& hit : hits)
            if (count < capacity)
                results[count++] = hit;
        return count;
    }
    // Time stands still until a test moves it, so the gap between two clicks is exactly what the
    // test adds to now.
    double GetTime() override { return now; }
    void SendModuleEvent(int32_t type, const std::vector<ObjectId>& objects) override
    {
        // The objects follow the type in order: type 66 with object 4 is written as "event 66 4".
        std::string call = "event " + std::to_string(type);
        for (ObjectId id : objects)
            call += " " + std::to_string(id);
        Calls().push_back(call);
    }
    bool IsFadeScreenWaiting() override { return false; }
    bool IsCursorOverInterface() override { return false; }
    void PlayInterfaceSound(const YDString& name, int32_t category) override
    {
        Calls().push_back("gui " + Narrow(name) + " " + std::to_string(category));
    }
    void UpdateWorld(float) override {}

    Follower* Find(ObjectId id)
    {
        // Ids count from 1 and the vector from 0, so id 3 is element 2. Zero and ids past the end
        // give null. The pointer does not survive a new assignment to followers.
        return id >= 1 && id <= followers.size() ? &followers[id - 1] : nullptr;
    }
    // The pick hits the figure of that follower.
    void Aim(ObjectId follower)
    {
        CollisionQueryResult hit;
        hit.kind = CollisionQueryResult::KindObject;
        hit.objectId = 100 + follower;
        // Replaces whatever was aimed at before. The hit carries the figure's object id, so aiming
        // at follower 3 reports object 103 and the picker has to map it back.
        hits = {hit};
    }

    std::vector<Follower> followers;
    ObjectId leader = InvalidObjectId;
    std::vector<GameModePartyPicker::TableRow> rows{GameModePartyPicker::TableRow{}};
    bool hasTable = true;
    SharedCharacterStage* stage = nullptr;
    std::map<ObjectId, Figure*> figures;
    std::vector<CollisionQueryResult> hits;
    float aspect = 0.0f;
    double now = 10.0;
};

// Passes as the base mode but does nothing in its frame step.
struct StillMode final : GameMode
{
    StillMode() : GameMode(GameModeNumber::Explore, nullptr, false, false) {}
    bool IsBaseMode() const override { return true; }
    void Update(float) override {}
};

// All rows share the same sounds and animations, so "anim 102 5" reads as follower 2 being
// selected and 6 as being taken out. What differs between rows is tag, id, size and effect.
GameModePartyPicker::TableRow Row(const char* tag, int32_t id, int32_t size, int32_t effect = 0)
{
    GameModePartyPicker::TableRow row;
    row.tag = YDString(tag);
    row.id = id;
    row.sizeClass = size;
    row.effectId = effect;
    row.selectSound = 31;
    row.unselectSound = 32;
    row.selectedAnimation = 5;
    row.unselectedAnimation = 6;
    return row;
}

class Picker : public GameLayer
{
protected:
    Client::GameLayerFactories Factories() override
    {
        Client::GameLayerFactories factories;
        factories.gameModeController = [] { return std::make_unique<GameModeController>(); };
        return factories;
    }

    void SetUp() override
    {
        g_figuresAlive = 0;
        g_figuresMade = 0;
        GameLayer::SetUp();
        // The explore camera would move the rig once the picker is left; a still base mode keeps it
        // where the picker put it back.
        EXPECT_TRUE(Modes().ReplaceMode(GameModeNumber::Explore, std::make_unique<StillMode>()));
        // The old manager is kept so that TearDown can put it back; the recorder is a member of
        // the fixture and dies with it.
        previousEffects = VisualEffectManager::SetInstance(&effects);
        auto owned = std::make_unique<Environment>();
        // The pointer is taken before the move, because the mode owns the environment afterwards.
        // It is valid until TearDown takes the environment away.
        env = owned.get();
        Mode().SetEnvironment(std::move(owned));
        Frame(0.016f);
    }

    void TearDown() override
    {
        // The order matters. The environment goes while the mode still exists, and the recording
        // effect manager stays in place until the layer is gone, because a candidate that still
        // holds an effect destroys it through the current manager.
        Mode().SetEnvironment(nullptr);
        GameLayer::TearDown();
        VisualEffectManager::SetInstance(previousEffects);
    }

    // The cast relies on Factories above, which makes the controller a GameModeController.
    GameModeController& Modes() { return static_cast<GameModeController&>(*app->GetGameModeController()); }
    GameModePartyPicker& Mode() { return static_cast<GameModePartyPicker&>(*Modes().GetMode(GameModeNumber::PartyPicker)); }

    // Enters the picker and runs its entering phase; the open picker's calls are cleared.
    void Open()
    {
        // The call only asks for the mode. The first frame switches to it, and the second finishes
        // the entering phase. Clearing the calls at the end means later expectations see nothing
        // of the entry.
        Modes().SetGameMode(GameModeNumber::PartyPicker, 0, nullptr);
        Frame(0.016f);
        ASSERT_EQ(app->GetGameMode(), GameModeNumber::PartyPicker);
        Frame(0.016f);
        ASSERT_FALSE(Mode().IsEntering());
        Calls().clear();
    }
    // Leaves by one of the two messages and then runs two frames, after which the controller must
    // be in another mode. The base mode entered is the still one from SetUp.
    void Close(bool submit)
    {
        if (submit)
            Messages::Send(SubmitPartyChangesMessage(), &Mode());
        else
            Messages::Send(ExitPartyPickerMessage(), &Mode());
        Frame(0.016f);
        Frame(0.016f);
        ASSERT_NE(app->GetGameMode(), GameModeNumber::PartyPicker);
    }
    void Click(ObjectId follower)
    {
        // The aim stays set after the click, so frames run later still find this figure under the
        // cursor.
        env->Aim(follower);
        Messages::Send(SelectPartyMemberUnderCursorMessage(false), &Mode());
    }
    // Lists every slot by index, with InvalidObjectId for an empty one, so a comparison checks the
    // gaps as well as the members.
    std::vector<ObjectId> Slots()
    {
        std::vector<ObjectId> out;
        for (int32_t i = 0; i < GameModePartyPicker::SlotCount; ++i)
            out.push_back(Mode().GetSelectedMember(i));
        return out;
    }
    std::vector<std::string> Taken(const char* prefix)
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test: "event" finds "event 71" but not a call with the word further in.
        for (const std::string& call : Calls())
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        return out;
    }

    Effects effects;
    VisualEffectManager* previousEffects = nullptr;
    Environment* env = nullptr;
    // Short name for an empty slot in the expected lists.
    const ObjectId none = InvalidObjectId;
};
}

TEST_F(Picker, EntryPreselectsTheLeaderAndMembersInPoolOrderAndLocksTheLeader)
{
    // Ids follow the list: leader is 1, alba 2 and bran 3. The two with state 1 fill slots 0 and
    // 1, while bran with state 2 is left out.
    env->followers = {{"leader", 1}, {"alba", 1}, {"bran", 2}};
    env->leader = 1;
    Open();
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 2, none, none}));
    EXPECT_EQ(Mode().GetLockedMembers(), (std::vector<ObjectId>{1}));
    EXPECT_EQ(Mode().GetSelectedCount(), 2);

    // The available member goes to the first free slot and back out.
    Click(3);
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 2, 3, none}));
    env->now += 1.0;
    Click(3);
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 2, none, none}));
    // The leader cannot be clicked out.
    Click(1);
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 2, none, none}));
    Close(false);
    // Leaving the picker also empties the locked list, so a later visit builds it afresh.
    EXPECT_TRUE(Mode().GetLockedMembers().empty());
}

TEST_F(Picker, AFifthSelectionAndASelectionWithoutAFreeSlotChangeNothing)
{
    env->followers = {{"l", 1}, {"a", 1}, {"b", 1}, {"c", 1}, {"d", 2}};
    env->leader = 1;
    Open();
    // All four slots are held by 1 to 4, so follower 5 is turned away and its state stays 2.
    Click(5);
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 2, 3, 4}));
    EXPECT_EQ(env->followers[4].state, 2);
    Close(false);

    // Six counted members: the two without a slot are taken out, the count drops to four and then
    // three, yet every slot is still held.
    env->followers = {{"l", 1}, {"a", 1}, {"b", 1}, {"c", 1}, {"e", 1}, {"f", 1}, {"d", 2}};
    Open();
    // The count includes members who found no slot: ids 1 to 6 have state 1, but only 1 to 4 are
    // seated.
    EXPECT_EQ(Mode().GetSelectedCount(), 6);
    // Taking out 5 and then 6 brings the count from 6 to 4 without freeing a slot, since neither
    // held one.
    Click(5);
    env->now += 1.0;
    Click(6);
    EXPECT_EQ(Mode().GetSelectedCount(), 4);
    env->now += 1.0;
    // Follower 2 did hold a slot, so index 1 becomes empty while 3 and 4 keep their places. The
    // others do not move up.
    Click(2);
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, none, 3, 4}));
    env->now += 1.0;
    // Follower 5 takes the hole at index 1, which fills the slots again, and the click on 7
    // straight after finds none free.
    Click(5);
    Click(7);
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 5, 3, 4}));
    EXPECT_EQ(Mode().GetCandidates().size(), 7u);
    // This looks at the candidate's own state rather than the environment's record, so a refused
    // selection must not have marked the candidate either.
    for (const PartyPickerCandidate& c : Mode().GetCandidates())
    {
        if (c.followerId == 7)
        {
            EXPECT_EQ(c.state, 2) << "no slot was free for it";
        }
    }
}

TEST_F(Picker, TheLeadersSlotAndClearingPlayClickWhereNothingIsTakenOut)
{
    // State 7 locks follower 2 beside the leader, which leaves b in slot 2 as the one who can be
    // taken out.
    env->followers = {{"l", 1}, {"a", 7}, {"b", 1}};
    env->leader = 1;
    Open();
    EXPECT_EQ(Mode().GetLockedMembers(), (std::vector<ObjectId>{1, 2}));
    Messages::Send(UnselectPartyMemberMessage(0), &Mode());
    EXPECT_EQ(Taken("gui"), (std::vector<std::string>{"gui Click 64"}));
    // The click from the refused removal must not count towards the three expected from the
    // clearing.
    Calls().clear();
    Messages::Send(ClearPartyPickerMessage(), &Mode());
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 2, none, none}));
    // Slot 2 gave up its member; slots 0, 1 and the empty 3 did not.
    EXPECT_EQ(Taken("gui").size(), 3u);
}

TEST_F(Picker, TwoQuickSelectionsPlayBothAnimationsAndOneSound)
{
    env->followers = {{"l", 1}, {"a", 2}, {"b", 2}};
    env->leader = 1;
    env->rows = {Row("l", 1, 1), Row("a", 2, 1), Row("b", 3, 1)};
    Open();
    Click(2);
    // The second selection comes 0.05 after the first. Its animation still plays, but the select
    // sound, 31 in both rows, is heard for the first follower alone.
    env->now += 0.05;
    Click(3);
    EXPECT_EQ(Taken("anim"), (std::vector<std::string>{"anim 102 5 blend", "anim 103 5 blend"}));
    EXPECT_EQ(Taken("sound"), (std::vector<std::string>{"sound 102 31"}));
}

TEST_F(Picker, ASubmitRaisesTheRemovalsThenTheSlotsInOrderThenTheEnd)
{
    // The list order sets the ids: l is 1, b 2, c 3 and a 4. Taking out b empties slot 1 and a
    // moves into it, so the slots read 1, 4, 3 and differ from id order. That lets the test tell
    // slot order from id order in the events.
    env->followers = {{"l", 1}, {"b", 1}, {"c", 1}, {"a", 2}};
    env->leader = 1;
    Open();
    env->now += 1.0;
    Click(2);
    env->now += 1.0;
    Click(4);
    EXPECT_EQ(Slots(), (std::vector<ObjectId>{1, 4, 3, none}));
    Calls().clear();
    Messages::Send(SubmitPartyChangesMessage(), &Mode());
    // B's follower state is already 2 when its event goes out.
    EXPECT_EQ(Taken("state"), (std::vector<std::string>{"state 2 2"}));
    // Collects both kinds of call in one pass to keep their order relative to each other; two
    // separate calls to Taken would lose it. The removed follower comes first with its state
    // change and then event 67, followed by one event 66 for each filled slot and a single 71.
    const std::vector<std::string> order = [&] {
        std::vector<std::string> out;
        for (const std::string& call : Calls())
            if (call.rfind("state", 0) == 0 || call.rfind("event", 0) == 0)
                out.push_back(call);
        return out;
    }();
    EXPECT_EQ(order, (std::vector<std::string>{"state 2 2", "event 67 2", "event 66 1", "event 66 4", "event 66 3",
                                                "event 71"}));
    // The hero rates no approval; every other follower does, and those who travel are named.
    EXPECT_EQ(Taken("telemetry"),
              (std::vector<std::string>{"telemetry GAME/FRAT b/20", "telemetry GAME/FRAT c/30", "telemetry GAME/GFLW c",
                                        "telemetry GAME/FRAT a/40", "telemetry GAME/GFLW a"}));
    // Exiting after the submit changes nothing more.
    Frame(0.016f);
    Frame(0.016f);
    EXPECT_EQ(app->GetGameMode(), GameModeNumber::Explore);
}

TEST_F(Picker, FiguresStandOnReservedAndSortedPointsByTheirSize)
{
    SharedCharacterStage stage(YDString(u"teststage"));
    // Stage order is not tag order; the reserved point's letter case does not matter.
    stage.AddWaypoint({YDString(u"char_med_b"), {2.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    stage.AddWaypoint({YDString(u"CHAR_Dog"), {5.0f, 5.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
    stage.AddWaypoint({YDString(u"char_med"), {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    stage.AddWaypoint({YDString(u"char_tall_a"), {3.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    stage.AddWaypoint({YDString(u"char_med"), {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    // The environment only borrows the stage, a local of this test, so the picker is closed before
    // the test ends.
    env->stage = &stage;
    // Here m3 is id 1, dog 2, m1 3 and m2 4, so their figures are 101 to 104 in that order. Pool
    // order thus differs from the order m1, m2, m3 that both row ids and tags give.
    env->followers = {{"m3", 2}, {"dog", 2}, {"m1", 2}, {"m2", 2}};
    env->rows = {Row("m1", 1, 1), Row("m2", 2, 1), Row("m3", 3, 1), Row("dog", 0, 0)};
    Open();
    EXPECT_TRUE(stage.IsEntered());
    // Both points named char_med are kept, so duplicates count. The tall point and the dog's own
    // point are not among the medium ones.
    ASSERT_EQ(Mode().GetMediumPoints().size(), 3u);
    EXPECT_EQ(Mode().GetMediumPoints()[0]->tag, YDString(u"char_med"));
    EXPECT_EQ(Mode().GetMediumPoints()[2]->tag, YDString(u"char_med_b"));
    EXPECT_EQ(Mode().GetTagPoints().size(), 1u);
    EXPECT_FLOAT_EQ(env->figures[102]->position.x, 5.0f) << "the dog's own point, whatever its size";
    // The points sorted by tag are char_med, char_med and char_med_b, at x 1, 1 and 2. Handed out
    // to m1, m2 and m3 in turn, they put figures 103 and 104 at 1 and figure 101 at 2.
    EXPECT_FLOAT_EQ(env->figures[103]->position.x, 1.0f);
    EXPECT_FLOAT_EQ(env->figures[104]->position.x, 1.0f);
    EXPECT_FLOAT_EQ(env->figures[101]->position.x, 2.0f);

    // Two medium points for three medium followers: the last in sort order stands at the origin.
    stage.AddWaypoint({YDString(u"char_short"), {4.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    Close(false);
    EXPECT_FALSE(stage.IsEntered());
}

TEST_F(Picker, TheCameraStandsBeforeTheLeaderByTheAspectAndComesBackExactly)
{
    GameCamera& rig = Modes().GetCameraRig();
    rig.position = {3.25f, -1.5f, 6.0f};
    // The two parts are the sine and cosine of 22.5 degrees, so this is a unit quaternion and not
    // the identity. A rig that was merely reset would fail the comparison after closing.
    rig.orientation = Math::Quaternion(0.0f, 0.38268343f, 0.0f, 0.9238795f);
    rig.fov = 52.0f;
    const Math::Quaternion orientation = rig.orientation;

    SharedCharacterStage stage(YDString(u"teststage"));
    stage.AddWaypoint({YDString(u"char_med"), {10.0f, 20.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    env->stage = &stage;
    env->followers = {{"l", 1}};
    env->leader = 1;
    const struct
    {
        float aspect;
        float distance;
    } cases[] = {{16.0f / 9.0f, 7.0f}, {4.0f / 3.0f, 7.75f}};
    for (const auto& c : cases)
    {
        env->aspect = c.aspect;
        Open();
        // In front along the facing (+Y), half a unit to the leader's left (-X here), 2.5 up.
        EXPECT_NEAR(rig.position.x, 10.0f - 0.5f, 1e-5f) << c.aspect;
        // With the leader at 10, 20, 0, the wide aspect of 16:9 gives a distance of 7 and y 27,
        // and 4:3 gives 7.75 and y 27.75. The x of 9.5 is the same for both.
        EXPECT_NEAR(rig.position.y, 20.0f + c.distance, 1e-5f) << c.aspect;
        EXPECT_NEAR(rig.position.z, 2.5f, 1e-5f);
        EXPECT_FLOAT_EQ(rig.fov, 30.0f);
        // The camera aims at a point 0.75 above the leader's feet. Both vectors have length one,
        // so a dot product of 1 means the rig's Y axis, its viewing direction, points there.
        const Vector3f look = Vector3f::Normalize(Vector3f{10.0f, 20.0f, 0.75f} - rig.position);
        const Vector3f forward = rig.orientation.GetYAxis();
        EXPECT_NEAR(Math::Dot(look, forward), 1.0f, 1e-4f);

        const Vector3f before = rig.position;
        const Vector3f right = rig.orientation.GetXAxis();
        Messages::Send(PanCameraRightMessage(), &Mode());
        // Eight frames of 0.15 make 1.2, by which time the pan has come to rest one unit along the
        // camera's right axis.
        for (int i = 0; i < 8; ++i)
            Frame(0.15f);
        EXPECT_NEAR(rig.position.x, before.x + right.x, 1e-3f);
        EXPECT_NEAR(rig.position.y, before.y + right.y, 1e-3f);
        Close(false);
        // Compared for equality, not nearness: the old pose has to be put back as it was saved,
        // since working it out again from the panned camera would leave rounding errors.
        EXPECT_EQ(rig.position.x, 3.25f);
        EXPECT_EQ(rig.position.y, -1.5f);
        EXPECT_EQ(rig.position.z, 6.0f);
        EXPECT_EQ(rig.orientation.y, orientation.y);
        EXPECT_EQ(rig.orientation.w, orientation.w);
        EXPECT_EQ(rig.fov, 52.0f);
    }

    // Without a leader the camera stands as for one at the origin facing +X.
    env->leader = InvalidObjectId;
    env->followers = {{"a", 2}};
    env->aspect = 0.0f;
    Open();
    // Facing +X, the distance of 7.75 runs along x and the leader's left is +Y, hence 0.5 in y. An
    // aspect of 0 gets the same distance as 4:3.
    EXPECT_NEAR(rig.position.x, 7.75f, 1e-5f);
    EXPECT_NEAR(rig.position.y, 0.5f, 1e-5f);
    EXPECT_NEAR(rig.position.z, 2.5f, 1e-5f);
    Close(false);
}

TEST_F(Picker, ThePickTakesTheNearestSolidHitAndFallsBackToAPassThroughOne)
{
    env->followers = {{"l", 1}, {"a", 2}, {"b", 2}};
    env->leader = 1;
    Open();
    // Builds an object hit at a chosen y, which serves as the distance, with tag bits that may
    // mark it as pass-through.
    const auto hit = [](ObjectId id, float y, uint32_t tags) {
        CollisionQueryResult result;
        result.kind = CollisionQueryResult::KindObject;
        result.objectId = id;
        result.tagBits = tags;
        result.position = {0.0f, y, 0.0f, 1.0f};
        return result;
    };
    env->hits = {hit(103, 5.0f, 0), hit(102, 2.0f, 0x20000u)};
    EXPECT_EQ(Mode().PickCandidateUnderCursor()->followerId, 3u) << "the pass-through hit is looked past";
    // The solid hit belongs to no object, so the pick falls back to the pass-through hit on figure
    // 102, follower 2.
    env->hits = {hit(InvalidObjectId, 5.0f, 0), hit(102, 2.0f, 0x20000u)};
    EXPECT_EQ(Mode().PickCandidateUnderCursor()->followerId, 2u);
    // A solid hit on an object that is no candidate's figure gives null, so callers have to allow
    // for an empty pick even when something was hit.
    env->hits = {hit(999, 1.0f, 0)};
    EXPECT_EQ(Mode().PickCandidateUnderCursor(), nullptr);

    // Hovering names the follower.
    env->hits = {hit(103, 5.0f, 0)};
    Frame(0.016f);
    EXPECT_EQ(Mode().GetMouseOverName(), YDString(u"b"));
    EXPECT_EQ(env->figures[103]->highlight, 0.47058824f);
    env->hits.clear();
    // Hovering is worked out anew each frame. With nothing hit the name is cleared and the
    // highlight is written back to 0, not left at its last value.
    Frame(0.016f);
    EXPECT_TRUE(Mode().GetMouseOverName().IsEmpty());
    EXPECT_EQ(env->figures[103]->highlight, 0.0f);
}

TEST_F(Picker, TenVisitsDestroyEveryFigureAndEffectOnceAndResumeTheAudio)
{
    env->followers = {{"l", 1}, {"a", 2}, {"b", 1}, {"c", 2}};
    env->leader = 1;
    env->rows = {Row("l", 4, 1, 7), Row("a", 3, 1, 8), Row("b", 2, 1, 9), Row("c", 1, 1, 0)};
    // Each visit selects a and takes out b, so both directions of a change are open when the
    // picker closes. Even visits submit and odd ones exit, so both ways out have to clean up.
    for (int visit = 0; visit < 10; ++visit)
    {
        Open();
        env->now += 1.0;
        Click(2);
        // A member taken out keeps its effect until its animation's event says otherwise.
        env->now += 1.0;
        Click(3);
        // Lets the next frame report the event of b's figure, on which the fate of its effect
        // depends.
        env->figures[103]->eventValue = 1;
        Frame(0.016f);
        Calls().clear();
        Close(visit % 2 == 0);
        EXPECT_EQ(g_figuresAlive, 0);
        // A submit writes the new states into the environment. Setting l and b to 1 and the others
        // to 2 gives each visit the same start; the loop variable is a reference so that the
        // change reaches the list.
        for (Follower& f : env->followers)
            f.state = f.tag == "l" || f.tag == "b" ? 1 : 2;
    }
    // Four followers over ten visits make forty figures, so none is built twice within a visit.
    EXPECT_EQ(g_figuresMade, 40);
    // Without this the equality below would also hold if no effect had been made at all.
    EXPECT_GT(effects.created, 0);
    EXPECT_EQ(effects.created, effects.destroyed);
    Calls().clear();
    Open();
    Close(false);
    EXPECT_EQ(Taken("resume"), (std::vector<std::string>{"resume ambient", "resume vfxamb_combat"}));
}

TEST(PartyPickerCandidate, AMoveCarriesTheEffectAndLeavesTheSourceWithout)
{
    Effects effects;
    VisualEffectManager* previous = VisualEffectManager::SetInstance(&effects);
    {
        PartyPickerCandidate first;
        first.effectHandle = 42;
        PartyPickerCandidate second(std::move(first));
        // The source must read -1 after the move. If it kept 42, both destructors would end the
        // same effect.
        EXPECT_EQ(first.effectHandle, -1);
        EXPECT_EQ(second.effectHandle, 42);
        std::vector<PartyPickerCandidate> list;
        list.push_back(std::move(second));
        // Growing the list may move the first element to new storage, which must not end its
        // effect either.
        list.emplace_back();
        list.back().effectHandle = 43;
        // A swap goes through a temporary and several moves; each handle has one owner at every
        // step, so nothing is destroyed yet.
        std::swap(list[0], list[1]);
        EXPECT_EQ(effects.destroyed, 0);
    }
    // The block has ended and all candidates are gone. Handles 42 and 43 were each destroyed once,
    // and the emptied sources added nothing.
    EXPECT_EQ(effects.destroyed, 2);
    VisualEffectManager::SetInstance(previous);
}
}
