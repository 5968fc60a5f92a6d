/*
 * Drives AnimModelBuilder through whole builds: resources are requested, a build is begun, meshes,
 * morph and tints are given to it, and ApplyMaterials closes it. The rule for merged part names is
 * checked alone with a table, the rest against the fixture's recording doubles. Answers to
 * background requests come through a plain function into a static list, so a test has to clear
 * that list before it reads it. A background build moves on when the test polls the model, runs
 * the queued build and polls again.
 */
#include "AnimModelFixture.h"

#include "animation/AnimModelBuilder.h"
#include "graphics/scene/Morph.h"

namespace
{
// Keeps order and repeats, so comparing the result checks both.
std::vector<std::string> NarrowAll(const std::vector<YDBase::YDString>& names)
{
    std::vector<std::string> out;
    for (const YDBase::YDString& name : names)
        out.push_back(Narrow(name));
    return out;
}

// Static because the builder is given a plain function pointer, which can carry no state. The
// entries outlive a test.
std::vector<std::pair<ObjectId, int32_t>>& Answers()
{
    static std::vector<std::pair<ObjectId, int32_t>> answers;
    return answers;
}

void RecordAnswer(ObjectId owner, int32_t stage)
{
    Answers().emplace_back(owner, stage);
}

// A head morph over the fixture's model, with the part list a stored head carries.
std::shared_ptr<ModelHeadMorph> HeadOver(const char16_t* part)
{
    auto morph = std::make_shared<GraphicsStructures::Morph>();
    morph->SetName(u"Head_Morph");
    // Holds the three kinds of name the merge has to deal with: the body itself with a level
    // ending, an empty name to be skipped, and a further part.
    morph->GetPartNames() = {YDBase::YDString(part), YDBase::YDString(), YDBase::YDString(u"hair_0")};
    // Uses the name of a mesh node that ModelObject really has.
    morph->GetOrAddNodeInfo(u"body").translation = Math::Vector4f(0.0f, 0.0f, 0.25f, 0.0f);
    return ModelHeadMorph::Wrap(morph);
}

TintRecord NamedTint(const char16_t* name, float value)
{
    TintRecord tint;
    tint.name = name;
    // Sets the first colour only; the record's other values keep their defaults.
    tint.colours[0] = Math::Vector4f(value, value, value, 1.0f);
    return tint;
}
}

TEST(AnimModelBuilder, AMergedBodyIsItsMeshesThenTheMorphsPartsOrTheBodyPartsEachOnce)
{
    const std::vector<YDBase::YDString> parts = {u"body_0", u"", u"head"};
    // Endings made of a level digit are dropped, so "Hair_2" becomes "Hair", while "beard_A" keeps
    // its letter.
    const std::vector<YDBase::YDString> morphParts = {u"hero_0", u"", u"Hair_2", u"beard_A", u"brow_3"};
    struct Case
    {
        const char* what;
        std::vector<YDBase::YDString> meshes;
        const std::vector<YDBase::YDString>* morph;
        std::vector<std::string> expected;
    };
    // In the third case "hero_0" loses its ending and becomes "hero", which the mesh list already
    // holds, so it is not added again. In the second the only mesh is "cloak", so "hero" is added
    // after it.
    const std::vector<Case> cases = {
        {"body parts as named, empty ones left out", {u"hero"}, nullptr, {"hero", "body_0", "head"}},
        {"a morph's parts stand for the body parts, without their level endings", {u"cloak"}, &morphParts,
         {"cloak", "hero", "Hair", "beard_A", "brow"}},
        {"the model the head sits on is merged once", {u"hero"}, &morphParts, {"hero", "Hair", "beard_A", "brow"}},
        {"nothing named, nothing built", {}, nullptr, {"body_0", "head"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NarrowAll(AnimModelBuilder::MergedPartNames(c.meshes, parts, c.morph)), c.expected) << c.what;
    EXPECT_TRUE(AnimModelBuilder::MergedPartNames({}, {}, nullptr).empty());
}

TEST_F(ModelSetFixture, ABackgroundRequestIsAnsweredOnceAtTheModelsPollAndALaterOneReplacesIt)
{
    AnimModelBuilder builder;
    std::unique_ptr<AnimBase> model = MakeBase(4);
    Answers().clear();
    ASSERT_TRUE(builder.RequestResources(*model, {u"hero"}, true, 11, &RecordAnswer));
    EXPECT_TRUE(model->IsLoading()) << "a model whose answer is due is loading";
    EXPECT_TRUE(Answers().empty()) << "never inside the call that asked";
    // Made before any poll, so the request of owner 11 is still waiting and is dropped without an
    // answer.
    ASSERT_TRUE(builder.RequestResources(*model, {u"hero"}, true, 12, &RecordAnswer));
    model->PollModelLoads();
    EXPECT_EQ(Answers(), (std::vector<std::pair<ObjectId, int32_t>>{{12, IModelBuilder::ResourcesLoaded}}));
    EXPECT_FALSE(model->IsLoading());
    model->PollModelLoads();
    EXPECT_EQ(Answers().size(), 1u) << "answered once";

    // A background request needs somewhere to send its answer and is refused without it. The next
    // call needs none, since it does not wait.
    EXPECT_FALSE(builder.RequestResources(*model, {u"hero"}, true, 13, nullptr)) << "no one to answer";
    EXPECT_TRUE(builder.RequestResources(*model, {u"hero"}, false, 13, nullptr)) << "at once: the build reads them";
    EXPECT_FALSE(model->IsLoading());
}

TEST_F(ModelSetFixture, TheHeadMorphAndTintsOfABuildGoOnEveryObjectTheModelShows)
{
    // Hair exists at level 0 only, so the merge at level 2 has to fall back to "hair_0" beside
    // "hero_2".
    ExistingModels() = {"hero_0.mmh", "hero_2.mmh", "hair_0.mmh"};
    AnimModelBuilder builder;
    std::unique_ptr<AnimBase> model = MakeBase(4);
    model->ForceDetailLevel(0);
    const std::shared_ptr<ModelHeadMorph> head = HeadOver(u"hero_0");

    // In the background: the request is answered at the poll, the build then queued and shown.
    Answers().clear();
    ASSERT_TRUE(builder.RequestResources(*model, {u"hero"}, true, 21, &RecordAnswer));
    model->PollModelLoads();
    ASSERT_EQ(Answers().size(), 1u);
    // Meshes, morph and tints are accepted between this call and ApplyMaterials. The hair gets no
    // SetMesh, because it comes from the morph's part list.
    ASSERT_TRUE(builder.BeginBuild(*model, IModelBuilder::HeadModelKind));
    EXPECT_TRUE(builder.SetMesh(*model, u"mesh1", u"hero"));
    EXPECT_TRUE(builder.SetMorph(*model, *head));
    builder.SetPartTint(*model, 1, NamedTint(u"body", 0.5f));
    builder.FixAnchors(*model);
    builder.ApplyMaterials(*model);
    EXPECT_FALSE(model->IsLoaded());
    // The merged build starts once its parts' dependencies are in.
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ModelObject* shown = Shown(*model);
    ASSERT_NE(shown, nullptr);
    // The mesh gives "hero"; the morph adds "hero", already there, and "hair". At level 0 that
    // makes "hero_0+hair_0".
    EXPECT_EQ(shown->modelName, "hero_0+hair_0") << "the morph's parts, the body merged once";
    EXPECT_EQ(*shown->GetMorph(), head->GetMorph());
    ASSERT_EQ(models.mergeMorphs.size(), 1u);
    EXPECT_EQ(models.mergeMorphs[0], head->GetMorph()) << "the merge is built wearing the head";
    // The tint is named "body", so the "glow" mesh stays without one.
    EXPECT_EQ(TintedNodes(*shown), (std::vector<std::string>{"body"}));

    // Another level is another object: it wears the same head.
    ASSERT_TRUE(model->SetDetailLevel(2, true));
    model->PollModelLoads();
    ASSERT_TRUE(threads.RunBuild());
    model->PollModelLoads();
    ModelObject* second = Shown(*model);
    ASSERT_NE(second, nullptr);
    // The head and tints set once during the build have to reach this new object without being
    // given again.
    ASSERT_NE(second, shown);
    EXPECT_EQ(second->modelName, "hero_2+hair_0");
    EXPECT_EQ(*second->GetMorph(), head->GetMorph());
    EXPECT_EQ(TintedNodes(*second), (std::vector<std::string>{"body"}));

    // A morph that arrives after its build goes on the object as it stands, in place of the old.
    const std::shared_ptr<ModelHeadMorph> later = HeadOver(u"hero_1");
    EXPECT_TRUE(builder.SetMorph(*model, *later));
    // Read straight after the call, with no poll and no queued build: the shown object itself is
    // changed.
    EXPECT_EQ(*Shown(*model)->GetMorph(), later->GetMorph());

    // A build at once without a morph leaves the object it makes bare; a head that is no model
    // asset's is refused.
    struct ForeignHead final : IHeadMorph
    {
        // Meets the interface without being a ModelHeadMorph, which is the only kind the builder
        // can take a morph from.
        const std::vector<YDBase::YDString>& GetPartNames() const override { return names; }
        std::vector<YDBase::YDString> names;
    };
    ASSERT_TRUE(builder.RequestResources(*model, {u"hero"}, false, 21, nullptr));
    ASSERT_TRUE(builder.BeginBuild(*model, IModelBuilder::WholeModelKind));
    EXPECT_FALSE(builder.SetMorph(*model, ForeignHead{}));
    EXPECT_TRUE(builder.SetMesh(*model, u"mesh1", u"hero"));
    // Without background loading the object is built and shown by the end of this call, so no poll
    // follows.
    builder.ApplyMaterials(*model);
    ASSERT_NE(Shown(*model), nullptr);
    // The model was last at level 2, and the refused head added no parts, so there is no
    // "+hair_0".
    EXPECT_EQ(Shown(*model)->modelName, "hero_2") << "at the level the model shows";
    EXPECT_EQ(*Shown(*model)->GetMorph(), nullptr);
    // ApplyMaterials ended the build, and a mesh is accepted only while one is open.
    EXPECT_FALSE(builder.SetMesh(*model, u"mesh1", u"hero")) << "no build in progress";
}
