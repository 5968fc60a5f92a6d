// The animated model base and its model set: kinds, the placement and voice pass-throughs, level
// resolution and preferences, background builds with their swaps, kept levels, recycling, prepared
// objects, deletion on the update thread and the opacity fade. Renderable objects are real scene
// objects with recorded mesh nodes; the graphics-structures manager, the scene, the recycler and
// the audio director are recording doubles; background builds wait in a queue the test runs.

#include "tests/animation/AnimModelFixture.h"
#include "base/math/Angles.h"
#include "world/IPhysicsScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Drives the model base from creation to release and checks which object it shows, keeps, recycles
// or deletes. Most tests list the model files that exist, load a model and compare the result with
// what the doubles recorded. A background load needs a fixed order: poll, run the queued build,
// then poll again, because a finished build is shown by the poll after it. The count of live
// objects runs through the tests as the measure of ownership and should end at 0 once owners and
// registries have let go. The last part gives the scene a physics double to see who asks for a
// view and who returns it.
TEST(AnimBase, TheFactoryMakesEachKindWithItsBitsAndNoneForOtherTypes)
{
    // Kinds up to 8 include the bits of the smaller ones, so type 4 gives 4 + 2 + 1 = 7. Type 16
    // stands apart and carries its own bit alone.
    const std::vector<std::pair<int32_t, int32_t>> kinds = {{1, 1}, {2, 3}, {4, 7}, {8, 15}, {16, 16}};
    for (const auto& [type, bits] : kinds)
    {
        std::unique_ptr<IAnimatedModel> made = AnimBase::Create(type);
        ASSERT_NE(made, nullptr) << type;
        EXPECT_EQ(static_cast<AnimBase&>(*made).GetKind(), bits) << type;
    }
    // 3 is a valid set of bits but not a type, so the factory must match whole types and not test
    // bits.
    for (const int32_t type : {0, 3, 5, 32, -1})
        EXPECT_EQ(AnimBase::Create(type), nullptr) << type;
}

TEST(AnimBase, WithoutAnObjectTheModelAnswersNeutrallyAndTheVoiceFollowsAtHeadHeight)
{
    // Declared before the model, so it is destroyed after it and is still there while the model
    // goes away.
    EmittingAudio audio;
    std::unique_ptr<AnimBase> model = MakeBase(8);
    EXPECT_EQ(model->GetPosition(), Origin);
    const Math::Quaternion q = model->GetOrientation();
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_FALSE(model->TeleportTo(Math::Vector3f(1.0f, 2.0f, 3.0f)));
    EXPECT_FALSE(model->FadeOpacity(0.5f, false));
    EXPECT_FALSE(model->SetNodeSwitch(1));
    EXPECT_FALSE(model->IsLoaded());
    EXPECT_EQ(model->GetRenderObject(), nullptr);
    // Nothing is checked after these two calls: they must simply return when there is neither an
    // object nor a scene.
    model->DetachFromScene();
    model->AttachToScene(static_cast<Graphics::ISceneInstance*>(nullptr));

    ASSERT_NE(model->EnsureVoiceEmitter(), nullptr);
    model->SetPosition(Math::Vector3f(4.0f, 5.0f, 6.0f));
    // The emitter sits 1.8 above the model's point: 6.0 + 1.8 = 7.8, with x and y unchanged.
    EXPECT_EQ(audio.last->position, Math::Vector3f(4.0f, 5.0f, 7.8f));
    // Keeps the count before the same position is set again, so that a needless move shows as a
    // difference.
    const int32_t moves = audio.last->moves;
    model->SetPosition(Math::Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(audio.last->moves, moves) << "an unchanged point is not marked";
    // While the voice is the listener's, the model no longer moves the emitter, which stays at its
    // last place although the position changes.
    model->SetVoiceAsListener(true);
    model->SetPosition(Math::Vector3f(9.0f, 9.0f, 9.0f));
    EXPECT_EQ(audio.last->position, Math::Vector3f(4.0f, 5.0f, 7.8f));
}

TEST_F(ModelSetFixture, PartNamesResolvePerLevelWithVariantsFallbacksAndExclusions)
{
    // The boots have variants 1 and 2, the cape has a plain file without a number, and the gloves
    // have no file at all: one part for each way a name can resolve.
    ExistingModels() = {"boots_2.mmh", "boots_1.mmh", "cape.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    model->ExcludePartName(u"cape", 2);
    EXPECT_EQ(model->ExcludePartName(u"cape", 2), 0) << "an exclusion is added once";
    // Levels run from 0 to 3, so 4 is refused with -1, which differs from the 0 given for a
    // repeated exclusion.
    EXPECT_EQ(model->ExcludePartName(u"cape", 4), -1);
    AnimModelSet& set = model->GetModelSet();
    // The empty part name is dropped, so four parts give at most three names.
    set.ResolveLevels({u"boots", u"", u"cape", u"gloves"});

    struct Row
    {
        int32_t level;
        std::vector<std::string> names;
        std::vector<int32_t> variants;
    };
    // Boots have no variant 0 or 3: levels 0 and 1 take boots_1, levels 2 and 3 take boots_2. The
    // cape falls back to its plain name with variant 0, and the gloves to gloves_0. At level 2 the
    // excluded cape is missing from both lists, so names and variants keep matching by index.
    const std::vector<Row> rows = {
        {0, {"boots_1", "cape", "gloves_0"}, {1, 0, 0}},
        {1, {"boots_1", "cape", "gloves_0"}, {1, 0, 0}},
        {2, {"boots_2", "gloves_0"}, {2, 0}},
        {3, {"boots_2", "cape", "gloves_0"}, {2, 0, 0}},
    };
    for (const Row& row : rows)
    {
        std::vector<std::string> names;
        for (const YDBase::YDString& name : set.GetLevelNames(row.level))
            names.push_back(Narrow(name));
        EXPECT_EQ(names, row.names) << "level " << row.level;
        EXPECT_EQ(set.GetLevelVariants(row.level), row.variants) << "level " << row.level;
    }
}

TEST_F(ModelSetFixture, DetailLevelsFollowThePreferenceOrderPastBlockedLevels)
{
    struct Row
    {
        int32_t asked;
        uint32_t blocked;
        int32_t picked;
    };
    // Level 1 is always treated as blocked while another level is free.
    const std::vector<Row> rows = {{1, 0, 0},     {1, 0b0101, 3}, {1, 0b1101, 1}, {0, 0, 0},
                                   {-1, 0b0001, 2}, {2, 0b0100, 0}, {3, 0b1000, 2}};
    for (const Row& row : rows)
    {
        // A new model for each row, since the level already picked affects the answer of the next
        // request.
        std::unique_ptr<AnimBase> model = MakeBase();
        model->SetBlockedLevels(row.blocked);
        EXPECT_TRUE(model->SetDetailLevel(row.asked, false) || row.picked == -1);
        EXPECT_EQ(model->GetDetailLevel(), row.picked) << "asked " << row.asked << " blocked " << row.blocked;
        EXPECT_FALSE(model->SetDetailLevel(row.asked, false)) << "the level shown already";
    }
    std::unique_ptr<AnimBase> model = MakeBase();
    // -1 is a valid request, as the rows above show, so the first bad value below the range is -2.
    // A refused request must leave the level at its starting value, -1.
    for (const int32_t bad : {4, -2, 1000, -1000})
    {
        EXPECT_FALSE(model->SetDetailLevel(bad, false)) << bad;
        EXPECT_FALSE(model->ForceDetailLevel(bad)) << bad;
        EXPECT_EQ(model->GetDetailLevel(), -1);
    }
}

TEST_F(ModelSetFixture, ABackgroundLoadShowsAfterItsBuildRanInTheScenesOfTheOwnerWithDefaultGore)
{
    ExistingModels() = {"hero_0.mmh", "hero_1.mmh"};
    RecordingScene scene;
    std::unique_ptr<AnimBase> model = MakeBase(2);
    // The list of calls is shared between tests, so what an earlier one left has to go first.
    ReadyCalls().clear();
    model->SetReadyCallback(&RecordReady, 77);
    // The scene is given before any object exists. The model has to remember it and put the object
    // in when the build is done.
    model->AttachToScene(&scene);
    model->ForceDetailLevel(0);
    ASSERT_TRUE(model->RequestLoad(77, u"hero", 0, Math::Vector3f(1.0f, 2.0f, 3.0f), Identity, true));
    EXPECT_TRUE(model->IsLoading());
    // A poll before the build has run must neither show an object nor call the owner.
    model->PollModelLoads();
    EXPECT_FALSE(model->IsLoaded()) << "the build has not run";
    EXPECT_TRUE(ReadyCalls().empty());

    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ModelObject* shown = Shown(*model);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->modelName, "hero_0");
    EXPECT_EQ(Narrow(shown->GetName()), "77");
    EXPECT_EQ(shown->GetScene(), &scene);
    EXPECT_EQ(model->GetModelScene(), &scene);
    // The pair is the owner's value and whether the load failed: 77 and false here. The callback
    // comes once, although the model was polled twice.
    EXPECT_EQ(ReadyCalls(), (std::vector<std::pair<uint32_t, bool>>{{77, false}}));
    EXPECT_EQ(shown->meshes[0]->textures, (std::vector<std::pair<std::string, std::string>>{{"mml_tGoreMap", "Gore_Default"}}));
    EXPECT_EQ(shown->meshes[0]->floats, (std::vector<std::pair<std::string, float>>{{"mml_fGoreThreshold", 0.0f}}));
    EXPECT_TRUE(shown->meshes[1]->textures.empty()) << "a mesh without a material keeps its parameters";

    // Level 1 is built from "hero_1" and swapped in with the placement; level 0 goes to the recycler.
    shown->SetPosition(Math::Vector4f(5.0f, 6.0f, 7.0f, 1.0f));
    model->SetColour(Math::Vector3f(0.5f, 0.25f, 1.0f), false);
    // Blocks the level now shown, so the next request has to leave it even though it asks for 0
    // again.
    model->SetBlockedLevels(0b0001);
    ASSERT_TRUE(model->SetDetailLevel(0, true));
    EXPECT_EQ(model->GetDetailLevel(), 2) << "0 blocked, 1 avoided: 2";
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ModelObject* second = Shown(*model);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, shown);
    // Level 2 has no file of its own and falls back to the nearest lower variant, hero_1.
    EXPECT_EQ(second->modelName, "hero_1");
    EXPECT_EQ(model->GetPosition(), Math::Vector3f(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(second->GetScene(), &scene);
    EXPECT_EQ(second->GetTint().x, 0.5f) << "the colour is applied again after a swap";
    EXPECT_EQ(model->GetModelSet().GetRecycled(0), shown);
    EXPECT_EQ(recycler.offered, (std::vector<std::pair<int32_t, ObjectId>>{{0, 77}}));
    // The shown object and the recycled one both live; a swap does not delete the old object while
    // it can still be reused.
    EXPECT_EQ(models.live.load(), 2);

    // Back to level 0 takes the recycled object back instead of building.
    model->SetBlockedLevels(0);
    // The last argument allows a background build, but the object is back as soon as the call
    // returns, without a poll.
    ASSERT_TRUE(model->SetDetailLevel(0, true));
    EXPECT_EQ(threads.BuildsQueued(), 0u);
    EXPECT_EQ(model->GetModel(), shown);
    // The recycler has to drop its entry when the object is taken back, or it would still list an
    // object that is on show.
    EXPECT_EQ(recycler.forgotten.front(), (std::pair<int32_t, ObjectId>{0, 77}));

    // Destroying the model must free the shown object and also hero_1, which went out of view with
    // the last change.
    model.reset();
    EXPECT_EQ(models.live.load(), 0) << "the owner took every object with it";
}

TEST_F(ModelSetFixture, AKeptLevelIsBuiltWithItsBitAndABuildForShowAndKeepIsBoth)
{
    ExistingModels() = {"crate_0.mmh", "crate_2.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    model->ForceDetailLevel(0);
    // The last argument is false, so the build runs inside the call and the object is there
    // without a poll.
    ASSERT_TRUE(model->LoadModel(u"crate", 5, 0, 0, Origin, Identity, false));
    Graphics::IBaseObject* first = model->GetModel();
    ASSERT_NE(first, nullptr);

    // The mask 0b0101 names levels 0 and 2. Level 0 already has its object, so only level 2 needs
    // a build.
    model->SetKeptLevels(0b0101, true);
    EXPECT_EQ(model->GetModelSet().GetKept(0), first) << "the level shown is kept as it is";
    EXPECT_EQ(model->GetModelSet().GetPendingPurpose(2), AnimModelSet::PurposeKeep);
    // The request finds a build for level 2 already pending and adds its purpose to it, so one run
    // of the queue serves both.
    ASSERT_TRUE(model->SetDetailLevel(2, true));
    EXPECT_EQ(model->GetModelSet().GetPendingPurpose(2), AnimModelSet::PurposeKeep | AnimModelSet::PurposeShow);
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    Graphics::IBaseObject* second = model->GetModel();
    ASSERT_NE(second, first);
    EXPECT_EQ(Shown(*model)->modelName, "crate_2");
    EXPECT_EQ(model->GetModelSet().GetKept(2), second);
    EXPECT_EQ(model->GetModelSet().GetKept(0), first) << "a kept object stays when it stops showing";
    EXPECT_TRUE(recycler.offered.empty());
    EXPECT_FALSE(model->HasPendingBuilds());
    EXPECT_EQ(models.live.load(), 2);

    // Two objects are live: crate_0, kept but hidden, and crate_2, kept and shown. Clearing the
    // mask frees the first; the second stays because it is still on show.
    model->SetKeptLevels(0, true);
    EXPECT_EQ(models.live.load(), 1) << "dropping the kept levels frees all but the shown object";
    model->ReleaseModel();
    // A second release finds nothing left and must not delete the object again.
    model->ReleaseModel();
    EXPECT_EQ(models.live.load(), 0);
    EXPECT_EQ(model->GetModel(), nullptr);
    // The same model loads again after a release.
    ASSERT_TRUE(model->LoadModel(u"crate", 5, 0, 0, Origin, Identity, true));
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    EXPECT_NE(model->GetModel(), nullptr);
}

// A creature placed and turned while its model still builds (a script's SetPosition just after
// the creature is made) stands there once the object comes, not where the load began.
TEST_F(ModelSetFixture, AModelMovedWhileItsFirstObjectBuildsGivesThatObjectTheLastPlaceAndFacing)
{
    ExistingModels() = {"crate_0.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    ASSERT_TRUE(model->LoadModel(u"crate", 5, 0, 0, Origin, Identity, true));
    ASSERT_EQ(model->GetModel(), nullptr);
    // Two moves before the object exists: the later one has to win, and neither may be lost when
    // the build ends.
    model->SetPosition(Math::Vector3f(1.0f, 1.0f, 0.0f));
    model->SetPosition(Math::Vector3f(3.0f, 2.0f, 0.5f));
    // The call returns false because there is no object to turn, but the facing is stored and
    // applied once the object arrives.
    EXPECT_FALSE(model->FaceAlong(Math::Vector3f(-1.0f, 0.0f, 0.0f), false));
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ASSERT_NE(model->GetModel(), nullptr);
    EXPECT_EQ(model->GetPosition(), Math::Vector3f(3.0f, 2.0f, 0.5f));
    // The expected heading is computed from the same direction vector, so the check does not
    // depend on which way zero degrees points.
    EXPECT_NEAR(model->GetOrientation().GetYaw(), Math::HeadingDegrees(Math::Vector3f(-1.0f, 0.0f, 0.0f)),
                1e-3f);

    // Once shown, a move goes straight to the object and the waiting place is not taken again.
    model->SetPosition(Math::Vector3f(5.0f, 5.0f, 0.0f));
    EXPECT_EQ(model->GetPosition(), Math::Vector3f(5.0f, 5.0f, 0.0f));
}

// The game finds a model's nodes by name (the dialogue's camera looks at the "Head"): the view
// answers the node's place in the world, in any case of the name, and null for a missing node.
TEST_F(ModelSetFixture, ANodeOfTheShownObjectIsFoundByNameAndAnswersItsWorldPlace)
{
    ExistingModels() = {"figure_0.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    EXPECT_EQ(model->FindNode(u"Head"), nullptr) << "no object yet";
    ASSERT_TRUE(model->LoadModel(u"figure", 1, 0, 0, Math::Vector3f(3.0f, 2.0f, 0.0f), Identity, false));
    // The bone is added with a capital H, and the lookups below use other cases of the name.
    ObjectNode* head = Shown(*model)->AddBone(u"Head");
    head->SetTranslation(Math::Vector4f(0.0f, 0.0f, 1.68f, 0.0f));
    IModelNode* found = model->FindNode(u"head");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(model->FindNode(u"HEAD"), found) << "one view a name";
    // The bone's own offset is (0, 0, 1.68) and the object stands at (3, 2, 0) without rotation,
    // so the world place is their sum, (3, 2, 1.68).
    const Math::Vector3f at = found->GetWorldPosition();
    EXPECT_NEAR(at.x, 3.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, 1.68f, 1e-5f);
    EXPECT_EQ(model->FindNode(u"eye_Left"), nullptr);
}

TEST_F(ModelSetFixture, ALevelWhoseVariantsEqualTheShownLevelsBuildsNothing)
{
    // With a single file every level resolves to variant 0, so a change of level has nothing new
    // to show.
    ExistingModels() = {"rock_0.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    model->ForceDetailLevel(1);
    ASSERT_TRUE(model->LoadModel(u"rock", 1, 0, 0, Origin, Identity, false));
    Graphics::IBaseObject* shown = model->GetModel();
    const size_t builds = models.built.size();
    for (const bool async : {true, false})
    {
        // Starting from level 1, the first pass blocks 0 and lands on 2, and the second blocks 2
        // and lands on 0. The level really changes both times, once with background loading
        // allowed and once without.
        model->SetBlockedLevels(async ? 0b0001 : 0b0100);
        ASSERT_TRUE(model->SetDetailLevel(async ? 0 : 2, async));
        EXPECT_EQ(model->GetModel(), shown);
        // The shown level has to follow although the object is the same; if it stayed behind,
        // later requests would compare against the wrong level.
        EXPECT_EQ(model->GetModelSet().GetShownLevel(), model->GetDetailLevel());
    }
    EXPECT_EQ(models.built.size(), builds);
    EXPECT_EQ(threads.BuildsQueued(), 0u);
}

TEST_F(ModelSetFixture, MissingModelsAndBuildsThatNeverEndLeaveTheModelUnloaded)
{
    std::unique_ptr<AnimBase> model = MakeBase();
    // An empty name fails before anything is built, which the empty list of builds confirms.
    EXPECT_FALSE(model->LoadModel(u"", 1, 0, 0, Origin, Identity, false));
    EXPECT_TRUE(models.built.empty());
    // This file counts as existing, but building it gives no object, so the failure comes from the
    // build and not from the name lookup.
    ExistingModels() = {"missing.mmh"};
    EXPECT_FALSE(model->LoadModel(u"missing", 1, 0, 0, Origin, Identity, false));
    EXPECT_FALSE(model->IsLoaded());
    ExistingModels().clear();
    // With no files listed the load still succeeds, because the build of the fallback name
    // delivers an object.
    EXPECT_TRUE(model->LoadModel(u"nothing", 1, 0, 0, Origin, Identity, false));
    EXPECT_EQ(models.built, (std::vector<std::string>{"missing", "nothing_0"})) << "nothing exists: the _0 name is tried";
    model->ReleaseModel();

    // A background build that ends without an object: the owner hears the load failed.
    ReadyCalls().clear();
    model->SetReadyCallback(&RecordReady, 1);
    ExistingModels() = {"missing.mmh"};
    ASSERT_TRUE(model->RequestLoad(1, u"missing", 0, Origin, Identity, true));
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    // The second value is true for a failed load. The owner is told once, on the poll after the
    // build ended.
    EXPECT_EQ(ReadyCalls(), (std::vector<std::pair<uint32_t, bool>>{{1, true}}));
    EXPECT_FALSE(model->IsLoaded());

    // One that never runs goes with its owner and takes nothing along.
    ExistingModels() = {"tree_3.mmh"};
    // The build is queued but never run. Destroying the model has to withdraw it, or it would
    // later finish for an owner that is gone.
    ASSERT_TRUE(model->LoadModel(u"tree", 1, 0, 0, Origin, Identity, true));
    model->PollModelLoads();
    EXPECT_EQ(threads.BuildsQueued(), 1u);
    model.reset();
    EXPECT_EQ(threads.BuildsQueued(), 0u) << "the queued build was withdrawn";
    EXPECT_EQ(models.live.load(), 0);
}

TEST_F(ModelSetFixture, ADeleteFromAnotherThreadWaitsForTheUpdateQueue)
{
    GraphicsStructures::ObjectConstructionRequest request;
    // release() gives up the smart pointer's ownership, so from here DeleteObject alone is
    // responsible for the object.
    Graphics::IBaseObject* object = models.Make(request).release();
    std::thread worker([object] { AnimModelSet::DeleteObject(object); });
    // The thread has ended before the counts are read, so a live count of 1 means the deletion was
    // postponed and not just slow.
    worker.join();
    EXPECT_EQ(models.live.load(), 1) << "still alive off the update thread";
    EXPECT_EQ(threads.UpdateQueued(), 1u);
    // The queued deletion runs when the update queue does, and the live count drops from 1 to 0.
    ASSERT_TRUE(threads.RunUpdate());
    EXPECT_EQ(models.live.load(), 0);

    // On the update thread it goes at once.
    AnimModelSet::DeleteObject(models.Make(request).release());
    EXPECT_EQ(models.live.load(), 0);
    EXPECT_EQ(threads.UpdateQueued(), 0u);
}

TEST_F(ModelSetFixture, APreparedObjectIsShownWithoutBuildingAndGoesBackToItsRegistry)
{
    ExistingModels() = {"party_0.mmh"};
    PreparedModelRegistry& registry = PreparedModelRegistry::Get();
    GraphicsStructures::ObjectConstructionRequest request;
    // The registry takes over the object together with the value 3, which Take hands back through
    // its second argument.
    registry.Add(u"member", models.Make(request), 3);
    int32_t value = 0;
    Graphics::IBaseObject* prepared = registry.Take(u"member", &value);
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(value, 3);
    // An object that is out cannot be taken twice, so two models cannot show the same one.
    EXPECT_EQ(registry.Take(u"member"), nullptr) << "in use";

    std::unique_ptr<AnimBase> model = MakeBase();
    // The prepared object is shown in place of anything built from the part names. It is passed as
    // a unique_ptr, yet its release must still lead back to the registry.
    ASSERT_TRUE(model->LoadModelParts({u"party", u"party"}, 9, 0, 0, Origin, Identity, false,
                                      std::unique_ptr<Graphics::IBaseObject>(prepared)));
    EXPECT_EQ(model->GetModel(), prepared);
    model->ReleaseModel();
    EXPECT_EQ(models.live.load(), 1) << "the registry's object is not deleted";
    EXPECT_FALSE(registry.IsInUse(prepared));
    // Getting the same pointer again shows that the release made the object free for the next
    // user.
    EXPECT_EQ(registry.Take(u"member"), prepared);
    // The object has to be given back before ClearFree, which can then delete it and bring the
    // live count to 0.
    registry.GiveBack(prepared);
    registry.ClearFree();
    EXPECT_EQ(models.live.load(), 0);
}

TEST_F(ModelSetFixture, FadeCyclesKeepAFixedSetOfRenderStatesAndLeaveOtherOwnersNodesAlone)
{
    ExistingModels() = {"ghost_0.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    ASSERT_TRUE(model->LoadModel(u"ghost", 1, 0, 0, Origin, Identity, false));
    ModelObject* object = Shown(*model);
    RecordedMesh* streamed = object->AddMesh(u"streamed");
    // A second mesh whose opacity already belongs to another owner, held at 0.7. The model's fades
    // must pass it by both when they take hold and when they let go.
    Graphics::OpacityOverride& held = streamed->GetMaterialInstance()->GetOpacityOverride();
    held.Acquire(Graphics::OpacityOverride::kOwnerAreaStreaming);
    held.SetOpacity(Graphics::OpacityOverride::kOwnerAreaStreaming, 0.7f);
    Graphics::OpacityOverride& body = object->meshes[0]->GetMaterialInstance()->GetOpacityOverride();

    // Three rounds tell reuse from growth: if each fade added its states anew, the count would
    // rise above 3 in the second round. Round 0 uses a negative opacity and round 1 sets the keep
    // argument.
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        ASSERT_TRUE(model->FadeOpacity(cycle == 0 ? -0.5f : 0.5f, cycle == 1));
        EXPECT_EQ(body.GetOwner(), Graphics::OpacityOverride::kOwnerAnimation);
        ASSERT_NE(body.GetOpacityValue(), nullptr);
        EXPECT_EQ(*body.GetOpacityValue(), cycle == 0 ? 0.0f : 0.5f) << "below 0 fades to 0";
        EXPECT_EQ(body.GetRenderStates().size(), 3u) << "cycle " << cycle;
        EXPECT_NE(object->meshes[0]->GetRenderFlags() & AnimBase::NodeFlagFaded, 0u);
        // The kept flag is expected in round 1 alone, so round 2 also shows that it does not
        // linger from the round before.
        EXPECT_EQ((object->meshes[0]->GetRenderFlags() & AnimBase::NodeFlagFadeKept) != 0, cycle == 1);
        // A faded object loses its opaque flag and gets it back at full opacity, as checked at the
        // end of the round.
        EXPECT_EQ(object->GetFlags() & AnimBase::FlagOpaque, 0u);
        EXPECT_EQ(held.GetOwner(), Graphics::OpacityOverride::kOwnerAreaStreaming);
        EXPECT_EQ(*held.GetOpacityValue(), 0.7f);

        // Fading again while held adds nothing.
        ASSERT_TRUE(model->FadeOpacity(0.25f, false));
        EXPECT_EQ(body.GetRenderStates().size(), 3u);
        // An opacity of 1 ends the fade: the override is handed back and the node flags are
        // cleared, so the next round starts from a free override.
        ASSERT_TRUE(model->FadeOpacity(1.0f, false));
        EXPECT_TRUE(body.IsFree());
        EXPECT_EQ(object->meshes[0]->GetRenderFlags() & (AnimBase::NodeFlagFaded | AnimBase::NodeFlagFadeKept), 0u);
        EXPECT_NE(object->GetFlags() & AnimBase::FlagOpaque, 0u);
        EXPECT_EQ(held.GetOwner(), Graphics::OpacityOverride::kOwnerAreaStreaming) << "another owner's node";
    }
}

TEST_F(ModelSetFixture, AppearancePassThroughsReachTheShownObject)
{
    ExistingModels() = {"lamp_0.mmh"};
    std::unique_ptr<AnimBase> model = MakeBase();
    ASSERT_TRUE(model->LoadModel(u"lamp", 1, 0, 0, Math::Vector3f(1.0f, 2.0f, 3.0f), Identity, false));
    Object& object = *Shown(*model);
    EXPECT_EQ(model->GetPosition(), Math::Vector3f(1.0f, 2.0f, 3.0f));

    model->SetColour(Math::Vector3f(0.0f, 0.0f, 0.0f), false);
    // Changes the tint behind the model's back. The model still believes its black is applied, so
    // a skipped call leaves 0.9 and a passed one gives 0.
    object.SetTintColour(0.9f, 0.9f, 0.9f);
    model->SetColour(Math::Vector3f(0.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(object.GetTint().x, 0.9f) << "the stored colour without force is not passed again";
    model->SetColour(Math::Vector3f(0.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(object.GetTint().x, 0.0f);

    model->SetModelFlags(0x100000);
    EXPECT_NE(object.GetFlags() & 0x100000, 0u);
    model->ClearModelFlags(0x100000);
    EXPECT_EQ(object.GetFlags() & 0x100000, 0u);

    // Only nodes marked switchable take the switch, unless the model's flag opens them all.
    EXPECT_FALSE(model->SetNodeSwitch(3));
    Shown(*model)->meshes[1]->SetRenderFlags(AnimBase::NodeFlagSwitchable);
    EXPECT_TRUE(model->SetNodeSwitch(3));
    EXPECT_EQ(Shown(*model)->meshes[1]->GetSwitch(), 3);
    EXPECT_EQ(Shown(*model)->meshes[0]->GetSwitch(), 0);
    // With this flag on the model even the unmarked first mesh takes the switch, going from 0 to
    // 4.
    model->SetModelFlags(AnimBase::FlagSwitchAll);
    EXPECT_TRUE(model->SetNodeSwitch(4));
    EXPECT_EQ(Shown(*model)->meshes[0]->GetSwitch(), 4);

    // A placed object's model is named after the model itself and built at once.
    std::unique_ptr<AnimBase> placed = MakeBase();
    ASSERT_TRUE(placed->LoadModelForObject(u"lamp", 4, 0, 0, nullptr, false));
    EXPECT_EQ(Narrow(placed->GetModel()->GetName()), "lamp");
    EXPECT_EQ(placed->GetModel()->GetUserValue(), 4);
    EXPECT_FALSE(placed->LoadModelForObject(u"lamp", 4, 0, 0, nullptr, true)) << "no template object";
    // The flag is global, so it must be down again after both the load that worked and the one
    // that was refused.
    EXPECT_FALSE(GraphicsStructures::GetAnimatedModelLoadFlag()) << "the direct load is lowered again";

    model->FaceAlong(Math::Vector3f(-1.0f, 0.0f, 0.0f), false);
    // An unturned model looks along +y. Rotating that axis by the model's orientation gives the
    // direction it faces, which should be -x.
    const Math::Vector3f ahead = Math::QuaternionRotate(model->GetOrientation(), Math::Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(ahead.x, -1.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
}

// ---- The model's view of its scene's physics

namespace AnimBasePhysicsTestLocal
{
// Records which model asks for a view and which one lets go, in the order of the calls. The
// remaining calls return empty results, since the test needs no controllers or hits.
class ViewsPhysics final : public Physics::IPhysicsScene
{
public:
    Physics::IModelPhysicsScene* GetModelScene(const void* model) override
    {
        asked.push_back(model);
        return view;
    }
    void ReleaseModelScene(const void* model) override { released.push_back(model); }
    std::unique_ptr<Physics::IPhysicsController> CreateCapsuleController(const Physics::SCtrlCapsuleDesc&) override
    {
        return nullptr;
    }
    bool OverlapCapsule(const Math::Vector3f&, const Math::Vector3f&, float, uint32_t,
                        const std::vector<ObjectId>&) override
    {
        return false;
    }
    void RaycastAll(const Math::Vector3f&, const Math::Vector3f&, uint32_t, std::vector<Physics::RayHit>&) override {}
    // Set by the test and not owned here; while it is null, a model that asks gets null.
    Physics::IModelPhysicsScene* view = nullptr;
    std::vector<const void*> asked;
    std::vector<const void*> released;
};

// A scene that has physics. It sets itself on an object when it is added and clears it on removal,
// so the object can lead the model to the physics.
class PhysicsSceneInstance final : public Graphics::ISceneInstance
{
public:
    void AddObject(Graphics::IBaseObject* object, bool) override
    {
        // The cast lets objects that are not scene objects pass without effect.
        if (auto* sceneObject = dynamic_cast<Object*>(object))
            sceneObject->SetScene(this);
    }
    void RemoveObject(Graphics::IBaseObject* object, bool) override
    {
        if (auto* sceneObject = dynamic_cast<Object*>(object))
            sceneObject->SetScene(nullptr);
    }
    Physics::IPhysicsScene* GetPhysicsScene() override { return &physics; }
    ViewsPhysics physics;
};

TEST_F(ModelSetFixture, TheModelAsksItsObjectsScenesPhysicsForItsOwnViewAndLetsGoOfItWhenItLeaves)
{
    ExistingModels() = {"hero_0.mmh"};
    // Declared before the model, so the scene and its physics outlive the model that refers to
    // them.
    PhysicsSceneInstance scene;
    // Any view stands for the scene's: only who asks matters here.
    class NoCapsules final : public Physics::IModelPhysicsScene
    {
        Physics::IPhysicsActor* FindActor(const YDBase::YDString&) override { return nullptr; }
        Physics::IPhysicsActor* CreateCapsuleActor(const Physics::SCapsuleActorDesc&) override { return nullptr; }
        uint16_t GetSelectionGroup() const override { return 7; }
    } view;
    scene.physics.view = &view;
    std::unique_ptr<AnimBase> model = MakeBase(2);
    model->AttachToScene(&scene);
    // Attaching is not enough: the way to the physics goes through the object's scene, and the
    // object is not built yet.
    EXPECT_EQ(model->GetPhysicsScene(), nullptr) << "no object in the scene yet";
    model->ForceDetailLevel(0);
    ASSERT_TRUE(model->RequestLoad(77, u"hero", 0, Math::Vector3f(1.0f, 2.0f, 3.0f), Identity, true));
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ASSERT_EQ(model->GetModelScene(), &scene);

    EXPECT_EQ(model->GetPhysicsScene(), &view);
    // The physics knows a model by its address alone. The cast to AnimBase fixes which address is
    // meant, as a pointer to another base of the same object could differ.
    const void* self = static_cast<const AnimBase*>(model.get());
    // One entry shows that the earlier call, made without an object, did not get as far as the
    // physics.
    EXPECT_EQ(scene.physics.asked, std::vector<const void*>{self});
    model->DetachFromScene();
    // The view is returned under the address it was asked for with; under another one the physics
    // could not match the two.
    EXPECT_EQ(scene.physics.released, std::vector<const void*>{self});
    EXPECT_EQ(model->GetPhysicsScene(), nullptr);
}
}
