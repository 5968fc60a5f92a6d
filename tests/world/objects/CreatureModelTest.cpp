// A creature applying an appearance through a recording model builder: at once and after a
// deferred completion, a type that builds nothing, completions that find no creature or no pending
// appearance; and the animation sets the creature layers on its model.

#include "AppearanceFixture.h"
#include "CreatureVisualFakes.h"
#include "ObjectTransformFakes.h"

#include "world/actions/CGameEffect.h"
#include "world/objects/CCCreature.h"
#include "world/objects/IModelBuilder.h"
#include "world/objects/WorldObjectServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace CreatureModelTestLocal
{
using namespace AppearanceFakes;

// Narrows the engine's wide strings so the logs can be compared with plain literals.
std::string Text(const YDBase::YDString& text)
{
    return ResourceServices::Narrow(text);
}

// Records what is asked of a model's animation sets and what it plays.
struct SetModel final : IAnimatedModel
{
    Math::Quaternion GetOrientation() const override { return {}; }
    uint32_t GetBaseAnimation() const override { return base; }
    void SetBaseAnimation(uint32_t animation) override { base = animation; }
    void StartAnimation(uint32_t animation, float, float, float, const YDBase::YDString&,
                        const YDBase::YDString&, bool) override
    {
        // Keeps the animation as the current one, so later queries agree with the log; the timing
        // arguments are dropped.
        current = animation;
        log.push_back("play " + std::to_string(animation));
    }
    void* GetRenderObject() override { return this; }
    uint32_t GetModelValue() const override { return 0; }
    void SetHidden(bool) override {}
    int32_t GetStateIndex() const override { return 0; }
    // Animation 1, the idle, is playable without being listed; any other has to be put into known.
    // That lets a test choose between a replay of the current animation and the fall back to idle.
    bool CanPlay(uint32_t animation) const override { return animation == 1 || known.count(animation) != 0; }
    uint32_t GetCurrentAnimation() const override { return current; }
    bool IsLoaded() const override { return true; }
    void AddAnimationSet(const YDBase::YDString& name, uint32_t priority, bool asBase) override
    {
        // One line per call with kind, name and priority, as in "base set stance 15". The name is
        // logged as passed, so its case and extension stay visible.
        log.push_back((asBase ? "base set " : "add set ") + Text(name) + " " + std::to_string(priority));
    }
    void RemoveAnimationSet(const YDBase::YDString& name, uint32_t priority) override
    {
        log.push_back("remove set " + Text(name) + " " + std::to_string(priority));
    }
    // Set by the test alone: adding or removing a set does not change it.
    YDBase::YDString GetCurrentAnimationSetName() const override { return YDBase::YDString(currentSet.c_str()); }
    void ClearAnimationState() override { log.push_back("clear state"); }
    // An empty name still leaves a line, "transitions " with its trailing space, which is how a
    // test sees the table being taken away.
    void SetTransitionTable(const YDBase::YDString& name) override { log.push_back("transitions " + Text(name)); }
    void SetLayerWeightByIndex(int32_t layer, bool, float, float blendTime) override
    {
        // to_string writes six decimals, so 0.05 becomes "0.050000" and the first four characters
        // give "0.05".
        log.push_back("blend " + std::to_string(layer) + " " + std::to_string(blendTime).substr(0, 4));
    }

    std::vector<std::string> log;
    std::set<uint32_t> known;
    std::u16string currentSet;
    uint32_t base = 0;
    uint32_t current = 0;
};

struct Morph final : IHeadMorph
{
    const std::vector<YDBase::YDString>& GetPartNames() const override { return names; }
    std::vector<YDBase::YDString> names;
};

// Records the build calls; requests complete at once or when the test says.
struct RecordingBuilder final : IModelBuilder
{
    // Install hands back the builder that was there before; the destructor puts it back, so
    // nothing stays installed after the test.
    RecordingBuilder() { previous = Install(this); }
    ~RecordingBuilder() override { Install(previous); }

    bool RequestResources(IAnimatedModel&, const std::vector<YDBase::YDString>& names, bool asynchronous,
                          ObjectId owner, Completion completion) override
    {
        // Names are joined in the order given and repeats are kept, so the line checks order and
        // duplicates too.
        std::string line = asynchronous ? "request async" : "request";
        for (const auto& name : names)
            line += " " + Text(name);
        requests.push_back(line);
        // Only an asynchronous request keeps its completion. A synchronous one just reports
        // success, and the creature builds right after the call without the completion ever
        // running.
        if (asynchronous)
            pending.push_back({owner, completion});
        return true;
    }
    void CancelRequests(ObjectId owner) override
    {
        // Drops every request of the owner. This is why a creature that asks again has one pending
        // load, and why a destroyed creature leaves none.
        std::erase_if(pending, [&](const Pending& p) { return p.owner == owner; });
    }
    bool BeginBuild(IAnimatedModel&, int32_t kind) override
    {
        calls.push_back("build " + std::to_string(kind));
        return true;
    }
    bool SetMesh(IAnimatedModel&, const YDBase::YDString& slot, const YDBase::YDString& name) override
    {
        calls.push_back("mesh " + Text(slot) + " " + Text(name));
        // The one build step a test can make fail; the others that return a result report success.
        return meshResult;
    }
    bool SetPart(IAnimatedModel&, int32_t part, const YDBase::YDString& name, bool anchor) override
    {
        calls.push_back("part " + std::to_string(part) + " " + Text(name) + (anchor ? " anchor" : ""));
        return true;
    }
    void SetPartTint(IAnimatedModel&, int32_t part, const TintRecord& tint) override
    {
        calls.push_back("tint " + std::to_string(part) + " " + Text(tint.name));
    }
    bool SetMorph(IAnimatedModel&, const IHeadMorph&) override
    {
        calls.push_back("morph");
        return true;
    }
    void FixAnchors(IAnimatedModel&) override { calls.push_back("anchors"); }
    void ApplyMaterials(IAnimatedModel&) override { calls.push_back("materials"); }
    std::shared_ptr<IHeadMorph> LoadHeadMorph(const YDBase::YDString&, bool) override { return nullptr; }
    std::shared_ptr<IHeadMorph> ParseHeadMorph(const std::vector<uint8_t>&) override { return nullptr; }
    // One level is shared by whatever model is passed. A test sets it to -1 for a model that has
    // none yet.
    int32_t GetDetailLevel(IAnimatedModel&) override { return level; }
    uint32_t GetUnavailableDetailLevels(IAnimatedModel&) override { return unavailable; }
    // A fixed 2, so a level taken from here can be told from the player's 0.
    int32_t GetLoadingDetailLevel(IAnimatedModel&) override { return 2; }
    void SetDetailLevel(IAnimatedModel&, int32_t value) override { level = value; }

    // Runs the completions queued so far.
    void Complete()
    {
        // The queue is emptied before anything runs, so a completion that makes a new request adds
        // to the fresh queue and not to the list being walked. Such a request waits for the next
        // call.
        std::vector<Pending> due;
        due.swap(pending);
        for (const Pending& p : due)
            p.completion(p.owner, ResourcesLoaded);
    }

    // The owner is stored next to the completion because cancelling filters by it and the
    // completion takes it as its argument.
    struct Pending
    {
        ObjectId owner;
        Completion completion;
    };
    std::vector<std::string> requests;
    std::vector<std::string> calls;
    std::vector<Pending> pending;
    bool meshResult = true;
    int32_t level = 0;
    uint32_t unavailable = 0;
    IModelBuilder* previous = nullptr;
};

// The player's creature and the game mode, and the visuals the creature clears.
struct Game final : WorldObjectServices
{
    // Installed and restored in the same way as the builder, so the creature's questions about
    // mode and player reach this object during the test.
    Game() { previous = Install(this); }
    ~Game() override { Install(previous); }
    int32_t GetGameMode() override { return mode; }
    ObjectId GetPlayerCreatureId() override { return player; }
    WorldObjectServices* previous = nullptr;
    int32_t mode = 0;
    ObjectId player = InvalidObjectId;
};

struct Visuals final : VisualEffectManager
{
    Visuals() { previous = SetInstance(this); }
    ~Visuals() override { SetInstance(previous); }
    // Records the id on every call, so a repeated clearing would show up as a second entry.
    void RemoveEffectsOfObject(ObjectId id, bool) override { removed.push_back(id); }
    VisualEffectManager* previous = nullptr;
    std::vector<ObjectId> removed;
};

class CreatureModel : public ::testing::Test, protected AppearanceWorld
{
protected:
    void SetUp() override
    {
        creature = std::make_unique<CCCreature>(InvalidObjectId);
        auto owned = std::make_unique<SetModel>();
        // Taken before the move, since the creature owns the model afterwards. The pointer is good
        // only as long as the creature lives.
        model = owned.get();
        creature->CreateAnimatedModel(std::move(owned));
        // Type 3: a whole model; type 4: a head model with a face and a hair table.
        Type(3, u"w");
        // The arguments are table, row, column and value. The row in table 2 is the appearance
        // type.
        String(2, 3, u"modelname", u"c_wolf");
        Type(4, u"h");
        String(2, 4, u"modelrace", u"d");
        // Race "d", this "m" for gender 1 and the model type "BDY" or "HED" make up the part names
        // dm_BDY and dm_HED.
        String(92, 1, u"gender", u"m");
        // These two columns, given by hash, hold the numbers of the tables that name the parts; 20
        // and 21 are filled just below.
        Int(2, 4, 0x72A9CF04u, 20);
        Int(2, 4, 0x08A324C1u, 21);
        String(20, 0, u"modeltype", u"BDY");
        String(21, 0, u"modeltype", u"HED");
        // The whole model for type 4: the mesh its body and head parts are put on.
        String(2, 4, u"modelname", u"d_whole");
    }

    CAppearance Look(int32_t type)
    {
        CAppearance look;
        // Gender 1 matches the row filled in table 92. Body parts 0 and 1 are set for every type,
        // though type 3 is built as a whole model.
        look.SetGender(1);
        look.SetAppearanceType(type);
        look.SetBodyPart(0, 0, 0);
        look.SetBodyPart(1, 0, 0);
        return look;
    }

    ObjectFakes::World world;
    Game game;
    Visuals visuals;
    RecordingBuilder builder;
    // Declared after the services, so it is destroyed before them and its destructor can still
    // cancel requests with the installed builder.
    std::unique_ptr<CCCreature> creature;
    SetModel* model = nullptr;
};

TEST_F(CreatureModel, AtOnceAndAfterALoadTheModelGetsTheSameCalls)
{
    for (int32_t type : {3, 4})
    {
        SCOPED_TRACE(type);
        // Cleared for each type, so the pass ends with exactly two requests, and after the loop
        // both lists hold type 4's.
        builder.calls.clear();
        builder.requests.clear();
        ASSERT_EQ(creature->SetAppearance(Look(type), false, false, true), 1);
        const std::vector<std::string> atOnce = builder.calls;
        EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), type);

        // Set to a type that neither pass uses. Without this the appearance would already have the
        // expected type, and a premature hand-over could not be seen.
        creature->GetAppearance()->SetAppearanceType(1);
        builder.calls.clear();
        ASSERT_EQ(creature->SetAppearance(Look(type), true, false, true), 1);
        // Nothing is built, and the appearance is not the creature's, before the load ends.
        EXPECT_TRUE(builder.calls.empty());
        EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), 1);
        ASSERT_NE(creature->GetPendingAppearance(), nullptr);
        builder.Complete();
        // The deferred build has to repeat the immediate one call for call, order included.
        EXPECT_EQ(builder.calls, atOnce);
        EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), type);
        EXPECT_EQ(creature->GetPendingAppearance(), nullptr);
        ASSERT_EQ(builder.requests.size(), 2u);
        // "request" has seven letters, so substr(7) leaves the list of names with its leading
        // space. Both ways must ask for the same names in the same order.
        EXPECT_EQ(builder.requests[1], "request async" + builder.requests[0].substr(7));
    }
    // Body part 0 goes first, then the head; then the model names of item slots 1 and 5. The
    // model the type names is the one the head sits on.
    EXPECT_EQ(builder.requests[0], "request dm_BDY dm_HED d_whole d_whole");
    // The mesh comes before the parts, and anchors and materials come after everything else. All
    // six parts are tinted although only 0 and 1 were set, and part 5 goes before part 4. The head
    // has a tint of its own, FaceM1; the others share the chest's.
    EXPECT_EQ(builder.calls, (std::vector<std::string>{"build 8", "mesh mesh1 d_whole", "part 0 dm_BDY", "part 1 dm_HED anchor",
                                                      "tint 0 <chest>", "tint 1 FaceM1", "tint 2 <chest>",
                                                      "tint 3 <chest>", "tint 5 <chest>", "tint 4 <chest>",
                                                      "anchors", "materials"}));
}

TEST_F(CreatureModel, ATypeThatBuildsNothingKeepsTheOldModelAndAppearance)
{
    // Gives the creature a working look first, so there is something the failed calls could
    // overwrite.
    ASSERT_EQ(creature->SetAppearance(Look(3), false, false, true), 1);
    builder.calls.clear();
    builder.requests.clear();
    // A type with no model name and no part tables, so there is nothing to load.
    Type(9, u"x");
    for (bool asynchronous : {false, true})
    {
        // The asynchronous call fails at once too: it returns 0 without making a request or
        // leaving a pending appearance.
        EXPECT_EQ(creature->SetAppearance(Look(9), asynchronous, false, true), 0);
        EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), 3);
        EXPECT_EQ(creature->GetPendingAppearance(), nullptr);
    }
    EXPECT_TRUE(builder.calls.empty());
    EXPECT_TRUE(builder.requests.empty());
    // A failed whole-model mesh fails the build.
    builder.meshResult = false;
    // The resources are granted here, so the 0 can only come from the build itself.
    EXPECT_EQ(creature->SetAppearance(Look(3), false, false, true), 0);
}

TEST_F(CreatureModel, ACompletionForAGoneCreatureOrADroppedAppearanceDoesNothing)
{
    ASSERT_EQ(creature->SetAppearance(Look(3), true, false, true), 1);
    ASSERT_EQ(builder.pending.size(), 1u);
    // A copy, because the second request cancels this entry in the queue. It plays a load that
    // reports back after being cancelled.
    const RecordingBuilder::Pending stale = builder.pending.front();

    // A second appearance replaces the first: only its own load finishes it.
    ASSERT_EQ(creature->SetAppearance(Look(4), true, false, true), 1);
    ASSERT_EQ(builder.pending.size(), 1u);
    builder.calls.clear();
    // Only the second load is still queued, so this finishes type 4.
    builder.Complete();
    EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), 4);
    const size_t built = builder.calls.size();
    // By now no appearance is pending, so the late completion must neither build nor bring back
    // type 3.
    stale.completion(stale.owner, IModelBuilder::ResourcesLoaded);
    EXPECT_EQ(builder.calls.size(), built);
    EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), 4);

    // The creature goes while its load is out: the load's completion finds no one.
    ASSERT_EQ(creature->SetAppearance(Look(3), true, false, true), 1);
    // The id and the copied completion have to be taken before the creature goes; afterwards there
    // is nothing to ask.
    const ObjectId id = creature->GetId();
    const RecordingBuilder::Pending outstanding = builder.pending.front();
    // Destroying the creature cancels its requests, which empties the queue.
    creature.reset();
    EXPECT_TRUE(builder.pending.empty());
    builder.calls.clear();
    // The completion is given an id and not a pointer, so it looks the creature up and stops when
    // there is none.
    outstanding.completion(id, IModelBuilder::ResourcesLoaded);
    EXPECT_TRUE(builder.calls.empty());
}

TEST_F(CreatureModel, RememberedSetsGoTogetherAndARemovedCurrentSetReplays)
{
    // The last argument asks for the set to be remembered. "once" is added without it and so
    // reaches the model but not the list, while the empty name reaches neither: three log lines,
    // two remembered sets.
    creature->ApplyAnimationSet(CCCreature::AddAnimationSetKind, YDBase::YDString(u"dance.anb"), true);
    creature->ApplyAnimationSet(CCCreature::BaseAnimationSetKind, YDBase::YDString(u"stance"), true);
    creature->ApplyAnimationSet(CCCreature::AddAnimationSetKind, YDBase::YDString(u"once"));
    creature->ApplyAnimationSet(CCCreature::AddAnimationSetKind, YDBase::YDString());
    EXPECT_EQ(creature->GetRememberedAnimationSets().size(), 2u);
    EXPECT_EQ(model->log, (std::vector<std::string>{"add set dance.anb 15", "base set stance 15", "add set once 15"}));

    // The current animation came from "dance": removing it plays the idle, the model lacking 40.
    model->log.clear();
    model->current = 40;
    // Differs from "dance.anb" in case and extension and must still count as the same set.
    model->currentSet = u"DANCE";
    creature->RemoveRememberedAnimationSets();
    EXPECT_TRUE(creature->GetRememberedAnimationSets().empty());
    // Only the first two lines and the last are fixed, leaving room for other calls between the
    // two removals.
    ASSERT_GE(model->log.size(), 3u);
    EXPECT_EQ(model->log[0], "remove set dance.anb 15");
    EXPECT_EQ(model->log[1], "play 1");
    EXPECT_EQ(model->log.back(), "remove set stance 15");

    // Still known to the model: the same animation plays again.
    model->log.clear();
    // Animation 40 can now be played without the removed set, so it is started again in place of
    // the idle.
    model->known.insert(40);
    model->current = 40;
    model->currentSet = u"once";
    // A set that was not remembered can be removed by name. The extension is ignored when matching
    // the current set "once", but the model gets the name as given.
    creature->ApplyAnimationSet(CCCreature::RemoveAnimationSetKind, YDBase::YDString(u"once.ANB"));
    EXPECT_EQ(model->log, (std::vector<std::string>{"remove set once.ANB 15", "play 40"}));
}

TEST_F(CreatureModel, AnAnimationCopyBorrowsTheOthersSetAndGivesItBack)
{
    // The column, given by hash, from which the copied creature's animation set is read. The other
    // creature needs just its type, not a model.
    String(2, 6, 0xDE80B418u, u"ogre_set");
    CCCreature other(InvalidObjectId);
    other.GetAppearance()->SetAppearanceType(6);

    CGameEffect effect;
    // Object 0 of the effect names the creature whose animations are copied.
    effect.SetObjectId(0, other.GetId());
    creature->OnEffectApplied(effect);
    // The effect's first three integers are 1 while the copy lasts and go back to 0 on removal, so
    // the same effect object has to be passed to both calls.
    EXPECT_EQ(effect.GetInt(0), 1);
    EXPECT_EQ(effect.GetInt(1), 1);
    EXPECT_EQ(effect.GetInt(2), 1);
    EXPECT_TRUE(creature->IsRootMotionSet());
    EXPECT_EQ(model->log, (std::vector<std::string>{"base set ogre_set 15", "clear state"}));

    model->log.clear();
    // The borrowed set is taken off first, and playing the idle comes last; the calls between are
    // left open.
    creature->OnEffectRemoved(effect);
    EXPECT_EQ(effect.GetInt(0), 0);
    EXPECT_EQ(effect.GetInt(1), 0);
    EXPECT_EQ(effect.GetInt(2), 0);
    EXPECT_FALSE(creature->IsRootMotionSet());
    ASSERT_FALSE(model->log.empty());
    EXPECT_EQ(model->log.front(), "remove set ogre_set 15");
    EXPECT_EQ(model->log.back(), "play 1");

    // An effect naming the creature itself, or no creature, is no copy.
    CGameEffect own;
    // A creature cannot borrow from itself, so the effect's first integer stays 0.
    own.SetObjectId(0, creature->GetId());
    creature->OnEffectApplied(own);
    EXPECT_EQ(own.GetInt(0), 0);
}

TEST_F(CreatureModel, ARebuildGivesAModelWithoutADetailLevelOneAndClearsTheOldModelsVisuals)
{
    struct Case
    {
        const char* what;
        bool player;
        int32_t mode;
        uint32_t unavailable;
        int32_t level;
    };
    // Each bit of the mask rules out the level of its number. 0x8 rules out 3, so 2 is the
    // coarsest left; 0xE leaves only 0; 0xF leaves nothing and gives 3. The first case also has
    // mode 9, which shows that being the player's creature comes before the loading screen's
    // choice.
    const Case cases[] = {
        {"the player's creature is drawn finest", true, 9, 0x8u, 0},
        {"a loading screen picks its own", false, 9, 0x8u, 2},
        {"the coarsest the resources offer", false, 0, 0x8u, 2},
        {"only the finest offered", false, 0, 0xEu, 0},
        {"nothing offered: the coarsest", false, 0, 0xFu, 3},
    };
    for (const Case& c : cases)
    {
        game.player = c.player ? creature->GetId() : InvalidObjectId;
        game.mode = c.mode;
        builder.unavailable = c.unavailable;
        // Every pass has to start without a level, because the pass before stored one and a model
        // that has a level keeps it.
        builder.level = -1;
        visuals.removed.clear();
        ASSERT_EQ(creature->SetAppearance(Look(3), false, false, true), 1) << c.what;
        EXPECT_EQ(builder.level, c.level) << c.what;
        // Exactly one clearing, and for this creature's id.
        EXPECT_EQ(visuals.removed, std::vector<ObjectId>{creature->GetId()}) << c.what;
    }
    // A model that has its level keeps it, and an unchanged look keeps the visuals.
    builder.level = 1;
    visuals.removed.clear();
    // The last argument is false here, so the same look is not built again. With true, as in the
    // loop above, an unchanged look is rebuilt and the visuals go.
    ASSERT_EQ(creature->SetAppearance(Look(3), false, false, false), 1);
    EXPECT_EQ(builder.level, 1);
    EXPECT_TRUE(visuals.removed.empty());
}

TEST_F(CreatureModel, WithoutAModelBuilderTheLookIsTheCreaturesAtOnce)
{
    // Install returns the fixture's builder, which is kept so it can be put back at the end.
    IModelBuilder* installed = IModelBuilder::Install(nullptr);
    // Asked for asynchronously, but with no one to load anything the look is taken over within the
    // call and nothing is left pending.
    EXPECT_EQ(creature->SetAppearance(Look(3), true, false, true), 1);
    EXPECT_EQ(creature->GetAppearance()->GetAppearanceType(), 3);
    EXPECT_EQ(creature->GetPendingAppearance(), nullptr);
    // Without a model there is still nothing to apply it to.
    CCCreature bare(InvalidObjectId);
    // This creature was given no model, so the call fails and its appearance stays as it was.
    EXPECT_EQ(bare.SetAppearance(Look(3), true, false, true), 0);
    EXPECT_NE(bare.GetAppearance()->GetAppearanceType(), 3);
    // The checks above are EXPECT, not ASSERT, so this line is reached even when one fails, and
    // the builder is back before the fixture destroys the creature.
    IModelBuilder::Install(installed);
}

TEST_F(CreatureModel, SetChangesResetTheHeadsPartsAndAHumanoidLookBlendsIntoItsWeaponSets)
{
    // Has to exist before the controller is first asked for, as it collects the parts the
    // controller makes.
    VisualFakes::Parts parts;
    creature->GetHeadTrackingController();
    ASSERT_FALSE(parts.made.empty());
    // A unit quaternion (0.36 + 0.64 = 1) turned about z. Both w and z differ from the rest pose,
    // and those are the two components checked below.
    const Math::Quaternion turned(0.0f, 0.0f, 0.6f, 0.8f);
    const auto turnAll = [&] {
        for (VisualFakes::Part* part : parts.made)
            part->rotation = turned;
    };
    const auto allAtRest = [&] {
        for (VisualFakes::Part* part : parts.made)
            if (part->rotation.w != 1.0f || part->rotation.z != 0.0f)
                return false;
        return true;
    };
    // The parts are turned again before each step, so finding them at rest proves that this step
    // reset them and not an earlier one.
    turnAll();
    creature->ApplyAnimationSet(CCCreature::AddAnimationSetKind, YDBase::YDString(u"dance"));
    EXPECT_TRUE(allAtRest());
    turnAll();
    creature->ApplyAnimationSet(CCCreature::RemoveAnimationSetKind, YDBase::YDString(u"dance"));
    EXPECT_TRUE(allAtRest());
    // An empty name changes nothing.
    turnAll();
    creature->ApplyAnimationSet(CCCreature::AddAnimationSetKind, YDBase::YDString());
    EXPECT_FALSE(allAtRest());

    // A humanoid type: its weapon sets come with a short blend, and the head turns again.
    String(2, 3, 0xDE80B418u, u"combat_humanoid");
    // Sets tracking to the opposite of what the end of the test expects, so the final check can
    // only pass if applying a look switched it.
    creature->SetHeadTrackingEnabled(creature->IsDead());
    turnAll();
    model->log.clear();
    ASSERT_EQ(creature->SetAppearance(Look(3), false, false, true), 1);
    // Searched for and not compared as a whole, because applying a look logs other calls as well.
    EXPECT_NE(std::find(model->log.begin(), model->log.end(), "blend 0 0.05"), model->log.end());
    EXPECT_EQ(std::find(model->log.begin(), model->log.end(), "transitions wolf_moves.gff"), model->log.end());

    // The type's transition table comes with it, and a type of none leaves the model without.
    // Rules tables hash their column names lower-cased.
    String(2, 3, u"transitiontable", u"wolf_moves.gff");
    // Puts the creature back on another type, so the next call is again a change from 1 to 3, now
    // with a transition table in the row.
    creature->GetAppearance()->SetAppearanceType(1);
    model->log.clear();
    ASSERT_EQ(creature->SetAppearance(Look(3), false, false, true), 1);
    EXPECT_NE(std::find(model->log.begin(), model->log.end(), "transitions wolf_moves.gff"), model->log.end());
    model->log.clear();
    ASSERT_EQ(creature->SetAppearance(Look(4), false, false, true), 1);
    // Type 4 has no table in its row, so an empty name is passed, which replaces the wolf's table.
    EXPECT_NE(std::find(model->log.begin(), model->log.end(), "transitions "), model->log.end());
    EXPECT_EQ(creature->IsHeadTrackingEnabled(), !creature->IsDead());
    // The parts were last turned before the first of these looks, so applying looks has put them
    // back to rest.
    EXPECT_TRUE(allAtRest());
}
}
