// The renderable object's animation view over fake trees and tracks: update phases, requests
// forwarded by tree name, track blocks, the three blend layers of the parameter bindings, and the
// face actor's walk over the head.

#include "tests/graphics/scene/ObjectViewFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// Inside the fakes' namespace: the test programs are built in batches of files.
namespace ObjectViewFakes
{
namespace
{
// A track that always answers the same value.
class ConstantTrack final : public ObjectAnimationTrack
{
public:
    // Components left out default to 0, so a scalar track needs one number and a vector track up
    // to four.
    explicit ConstantTrack(float x, float y = 0.0f, float z = 0.0f, float w = 0.0f) : value{x, y, z, w} {}
    void Sample(const SampleKey&, uint16_t& state, const void*, int32_t kind, float* out) override
    {
        // The counter lives in the slot's state, not in the track, so a test can tell from the
        // track table whether a slot has been sampled and whether a clear put it back to 0.
        ++state;
        // Kind 0 is a single float and gets one component. The other kinds get all four, including
        // a w that a three-vector binding has to ignore, so out must have room for four floats
        // there.
        for (int c = 0; c < (kind == 0 ? 1 : 4); ++c)
            out[c] = value[c];
    }
    float value[4];
};

// A tree that plays named animations and hands the object the blend entries it was given.
class FakeTree final : public ObjectAnimationTree
{
public:
    explicit FakeTree(const char16_t* treeName) : name(treeName) {}
    const YDBase::YDString& GetName() const override { return name; }
    void SetOwner(Object* object) override { owner = object; }
    void ResetBindingBlocks() override {}
    // The tree does no timing of its own. It counts the calls so that a test can see how often the
    // object ran a phase.
    void TimeUpdate(double, bool) override { ++timeUpdates; }
    void WeightUpdate() override { ++weightUpdates; }
    void GetMemoryFootprint(uint32_t& bytes, uint32_t& secondCount) override
    {
        bytes = 0;
        secondCount = 0;
    }
    bool Play(const char16_t* animation, float, float) override
    {
        // The request is recorded before the answer is worked out, so unknown names show up in
        // played as well.
        played.push_back(YDBase::YDString(animation));
        return known.count(YDBase::YDString(animation)) != 0;
    }
    bool Stop(const char16_t* animation) override { return known.count(YDBase::YDString(animation)) != 0; }
    float GetLength(const char16_t* animation) override
    {
        auto it = known.find(YDBase::YDString(animation));
        // An unknown animation answers -1, which keeps it apart from a known one whose length is
        // 0.
        return it == known.end() ? -1.0f : it->second;
    }
    bool HasAnimation(const char16_t* animation) override { return known.count(YDBase::YDString(animation)) != 0; }
    // Appends the prepared entries and layers behind whatever other trees have already put there.
    // The lists must not be cleared here, because with several trees they are shared.
    void Gather(std::vector<BlendEntry>& entries, std::vector<BlendContribution>& overrideList,
                std::vector<BlendContribution>& additiveList, const float*) override
    {
        ++gathers;
        entries.insert(entries.end(), leaves.begin(), leaves.end());
        overrideList.insert(overrideList.end(), overrides.begin(), overrides.end());
        additiveList.insert(additiveList.end(), additives.begin(), additives.end());
    }
    // Adds the entry that stands for the whole tree. It answers false and leaves the list alone
    // when no root was set, so such a tree contributes nothing to the base layer.
    bool AppendRootEntry(std::vector<BlendEntry>& entries) override
    {
        if (!root)
            return false;
        entries.push_back(*root);
        return true;
    }
    // Fills a block in which slot i belongs to binding i. Bindings without a track of their name
    // keep their slot untouched, so the block has to be empty before the call. The answer is false
    // when no name matched.
    bool FillTracks(ObjectAnimationNode&, const std::vector<ParameterBinding>& bindings, TrackSlot* block) override
    {
        bool any = false;
        for (size_t i = 0; i < bindings.size(); ++i)
        {
            // The lookup is by exact name, without folding case, so a test must spell track and
            // binding names alike.
            auto it = tracks.find(YDBase::YDString(bindings[i].name));
            if (it == tracks.end())
                continue;
            block[i].track = it->second;
            any = true;
        }
        return any;
    }

    YDBase::YDString name;
    Object* owner = nullptr;
    // Maps the name of each animation the tree answers for to its length. Play, Stop, GetLength
    // and HasAnimation all look here.
    std::map<YDBase::YDString, float> known;
    std::vector<YDBase::YDString> played;
    // The tracks handed out at the next FillTracks, by binding name. They are borrowed: the test
    // keeps them alive for as long as a block points at them.
    std::map<YDBase::YDString, ObjectAnimationTrack*> tracks;
    std::vector<BlendEntry> leaves;
    // Leaving this empty is how a test says that the tree has nothing to play.
    std::optional<BlendEntry> root;
    std::vector<BlendContribution> overrides;
    std::vector<BlendContribution> additives;
    int timeUpdates = 0;
    int weightUpdates = 0;
    int gathers = 0;
};

// An entry that samples one track block. Weights need not sum to 1, since a group divides them by
// their total.
BlendEntry Leaf(int32_t blockStart, float weight)
{
    BlendEntry entry;
    entry.blockStart = blockStart;
    entry.weight = weight;
    return entry;
}

BlendContribution Layer(int32_t blockStart, float weight)
{
    BlendContribution contribution;
    contribution.blockStart = blockStart;
    contribution.weight = weight;
    return contribution;
}

// Sets only the first rest component. A quaternion binding needs rest[3] set to 1 by the caller to
// rest at the identity.
ParameterBinding Binding(const char16_t* name, void* target, int32_t kind, float rest = 0.0f)
{
    ParameterBinding binding;
    binding.name = name;
    binding.target = target;
    binding.kind = kind;
    binding.rest[0] = rest;
    return binding;
}

// An object with two float bindings, "glow" and "fade", and the trees asked for.
struct Animated
{
    explicit Animated(int trees = 1)
    {
        // The order of the two calls fixes the slots inside a block: glow is slot 0 and fade is
        // slot 1. The tests that index the track table rely on this.
        test->AddBinding(Binding(u"glow", &glow, 0, 1.0f));
        test->AddBinding(Binding(u"fade", &fade, 0, 2.0f));
        for (int i = 0; i < trees; ++i)
        {
            auto tree = std::make_unique<FakeTree>(i == 0 ? u"Main" : u"Extra");
            // The plain pointer is taken before the tree is moved into the object, which owns it
            // from then on. The pointers here are only for the tests to set up and inspect.
            this->trees.push_back(tree.get());
            test->AddAnimationTree(std::move(tree));
        }
    }
    // Gives the tree a playing node whose block holds the tracks named.
    int32_t Play(FakeTree* tree, std::map<YDBase::YDString, ObjectAnimationTrack*> tracks)
    {
        // The tracks must be in place before the block is allocated, as that is when they are
        // copied into its slots. A later call may replace the map without changing blocks filled
        // earlier, so one tree can hold several differing blocks.
        tree->tracks = std::move(tracks);
        // Each node is allocated on its own, so its address stays the same when the vector grows.
        nodes.push_back(std::make_unique<ObjectAnimationNode>());
        EXPECT_TRUE(test->AllocateBlock(tree, nodes.back().get()));
        return nodes.back()->blockStart;
    }
    void Frame()
    {
        // Phase 0x10000 comes first and 0x10 after it, and the closing phase 0 forgets which
        // phases ran. Without that last call the next Frame would find its phases already done and
        // blend nothing.
        test->Update(0.1, 0x10000);
        test->Update(0.1, 0x10);
        test->Update(0.1, 0);
    }

    TestObject test;
    std::vector<FakeTree*> trees;
    std::vector<std::unique_ptr<ObjectAnimationNode>> nodes;
    // The start values 10 and 20 differ from the rest values 1 and 2, so a test can tell a binding
    // left alone from one that was reset to rest.
    float glow = 10.0f;
    float fade = 20.0f;
};

// Notes the calls it receives in order, so that a test can compare the object's whole walk over
// the head with one expected list.
class RecordingFace final : public FaceActor
{
public:
    YDBase::YDString GetRootName() override { return u"face"; }
    void SetBaseNode(ObjectNode* node) override { baseNode = node; }
    bool RegisterNode(const YDBase::YDString& name, ObjectNode*, int32_t part) override
    {
        // Each entry reads name:part, for example brow:1. Copying the characters one by one
        // narrows them, which is enough for the plain ASCII names used here.
        registered.push_back(std::string(name.begin(), name.end()) + ":" + std::to_string(part));
        return true;
    }
    void Detach() override { ++detaches; }

    ObjectNode* baseNode = nullptr;
    std::vector<std::string> registered;
    int detaches = 0;
};
}

TEST(ObjectAnimation, EachPhaseRunsOnceAFrameUntilPhaseZero)
{
    Animated animated;
    Object& object = *animated.test.object;
    FakeTree& tree = *animated.trees[0];
    // Phase 0x1 drives the tree's time update and 0x100 its weight update. Each is asked for
    // twice, and the second request must be dropped because its bit is already set.
    object.Update(0.1, 0x1);
    object.Update(0.1, 0x1);
    object.Update(0.1, 0x100);
    object.Update(0.1, 0x100);
    object.Update(0.1, 0x4);
    EXPECT_EQ(tree.timeUpdates, 1);
    EXPECT_EQ(tree.weightUpdates, 1);
    // 0x1, 0x100 and 0x4 together give 0x105.
    EXPECT_EQ(object.GetPhasesDone(), 0x105u) << "an unknown phase only adds its bit";
    object.Update(0.1, 0);
    EXPECT_EQ(object.GetPhasesDone(), 0u);
    // With the bits cleared the same phase runs again, which takes the count from 1 to 2.
    object.Update(0.1, 0x1);
    EXPECT_EQ(tree.timeUpdates, 2);
}

TEST(ObjectAnimation, RequestsReachTheTreeOfTheNameAndAnswerForMissingOnes)
{
    Animated animated(2);
    Object& object = *animated.test.object;
    // Both trees know walk, with different lengths, while only Extra knows run. This lets the
    // length queries below show which tree answered.
    animated.trees[0]->known = {{u"walk", 1.5f}};
    animated.trees[1]->known = {{u"run", 0.5f}, {u"walk", 3.0f}};

    EXPECT_TRUE(object.PlayAnimation(u"main", u"walk", 0.0f, 1.0f)) << "tree names ignore case";
    EXPECT_FALSE(object.PlayAnimation(u"nope", u"walk", 0.0f, 1.0f));
    // The fake's own Stop answers true for walk, so the false comes from the object and not from
    // the tree.
    EXPECT_FALSE(object.StopAnimation(u"Main", u"walk")) << "stopping always answers false";

    const Graphics::IBaseObject::StringArray both{YDBase::YDString(u"walk"), YDBase::YDString(u"jump")};
    // Main knows walk but not jump, and one failure makes the whole answer false.
    EXPECT_FALSE(object.PlayAnimations(u"Main", both, 0.0f, 1.0f));
    // One play comes from the single request above and two from the list. The request to the
    // missing tree reached nobody.
    EXPECT_EQ(animated.trees[0]->played.size(), 3u) << "every name is played even after a failure";
    // An empty list is a failure for playing but a success for stopping, provided the tree exists.
    // The third stop request shows that a missing tree fails even with nothing to stop.
    EXPECT_FALSE(object.PlayAnimations(u"Main", {}, 0.0f, 1.0f));
    EXPECT_TRUE(object.StopAnimations(u"Main", {}));
    EXPECT_FALSE(object.StopAnimations(u"Main", both));
    EXPECT_FALSE(object.StopAnimations(u"nope", {}));

    // An empty tree name means a search through the trees in the order they were added. A name
    // that is given limits the search to that tree, and -1 is the answer when the tree or the
    // animation is missing.
    EXPECT_EQ(object.GetAnimationLength(u"run", u""), 0.5f) << "any tree answers";
    EXPECT_EQ(object.GetAnimationLength(u"walk", u""), 1.5f) << "the first tree that knows it";
    EXPECT_EQ(object.GetAnimationLength(u"run", u"Main"), -1.0f);
    EXPECT_EQ(object.GetAnimationLength(u"run", u"nope"), -1.0f);
    EXPECT_TRUE(object.HasAnimation(u"run", u""));
    EXPECT_FALSE(object.HasAnimation(u"run", u"Main"));
    EXPECT_EQ(object.GetAnimationTime(u"nope", u"run"), 0.0f);
    EXPECT_EQ(object.GetAnimationResourceName(u"nope", u"run"), nullptr);

    // The list starts with one name to show that the trees are appended behind it: one kept name
    // and two tree names make three.
    Graphics::IBaseObject::StringArray names{YDBase::YDString(u"kept")};
    object.GetAnimationTreeNames(names);
    ASSERT_EQ(names.Size(), 3);
    EXPECT_EQ(names[2], YDBase::YDString(u"Extra"));
    EXPECT_EQ(animated.trees[1]->owner, &object);
}

TEST(ObjectAnimation, ABindingWithoutTracksKeepsWhatTheGameWrote)
{
    Animated animated;
    ConstantTrack glow(4.0f);
    const int32_t block = animated.Play(animated.trees[0], {{u"glow", &glow}});
    animated.trees[0]->root = Leaf(block, 1.0f);
    // Fade has a rest value of 2 but no track in any block, so neither the rest value nor a blend
    // may replace the 42 written here.
    animated.fade = 42.0f;
    animated.Frame();
    EXPECT_EQ(animated.glow, 4.0f);
    EXPECT_EQ(animated.fade, 42.0f);
    EXPECT_TRUE(animated.test->IsTransformChanged());

    EXPECT_EQ(animated.test->FindBindingByTarget(&animated.fade), &animated.test->GetBindings()[1]);
    // This is the address of the local track, not of animated.glow, and no binding targets it.
    EXPECT_EQ(animated.test->FindBindingByTarget(&glow), nullptr);
}

TEST(ObjectAnimation, WhatIsBlendedFollowsTheBlocksAndTheExportTableFromFrameToFrame)
{
    Animated animated;
    ConstantTrack glow(4.0f), fade(6.0f);
    FakeTree& tree = *animated.trees[0];
    const int32_t first = animated.Play(&tree, {{u"glow", &glow}});
    tree.root = Leaf(first, 1.0f);
    animated.Frame();
    EXPECT_EQ(animated.glow, 4.0f);

    // A block given back no longer drives its bindings, though its slots still hold the tracks.
    animated.test->ReleaseBlock(first);
    // The tree's root still names the released block, so the value can only survive if the blend
    // looks at whether the block is in use.
    animated.glow = 7.0f;
    animated.Frame();
    EXPECT_EQ(animated.glow, 7.0f);

    // The reused block starts empty: only what it is filled with is blended.
    const int32_t second = animated.Play(&tree, {{u"fade", &fade}});
    tree.root = Leaf(second, 1.0f);
    animated.Frame();
    // Glow had a track in this block before it was released. If the old slot had survived the
    // reuse, glow would be back at 4.
    EXPECT_EQ(animated.glow, 7.0f);
    EXPECT_EQ(animated.fade, 6.0f);

    // A binding unbound through the export table between frames is not written.
    animated.test->GetExportEntry(1)->target = nullptr;
    animated.fade = 33.0f;
    animated.Frame();
    EXPECT_EQ(animated.fade, 33.0f);

    // A binding added later is blended once a block has a track for it.
    float late = 1.0f;
    ConstantTrack lateTrack(9.0f);
    // The binding has to be added before the next Play, because a block is filled by walking the
    // bindings that exist at that moment.
    animated.test->AddBinding(Binding(u"late", &late, 0));
    const int32_t third = animated.Play(&tree, {{u"late", &lateTrack}});
    tree.root = Leaf(third, 1.0f);
    animated.Frame();
    // Only the third block is named by the root, so this value cannot come from the two bindings
    // that existed earlier.
    EXPECT_EQ(late, 9.0f);
}

TEST(ObjectAnimation, EveryOneOfManyBindingsBlendsThroughTheGroup)
{
    // More bindings than the blend takes in one run, floats and vectors mixed.
    constexpr int Count = 70;
    TestObject test;
    std::vector<std::u16string> names;
    for (int i = 0; i < Count; ++i)
        names.push_back(u"channel" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
    // The vector gets its full size before any address is taken, since growing it later would
    // leave the bindings pointing at freed memory. The -1 marks components that nothing wrote.
    std::vector<Math::Vector4f> targets(Count, Math::Vector4f(-1.0f, -1.0f, -1.0f, -1.0f));
    for (int i = 0; i < Count; ++i)
        test->AddBinding(Binding(names[static_cast<size_t>(i)].c_str(), &targets[static_cast<size_t>(i)], i % 3 == 0 ? 2 : 0));
    auto owned = std::make_unique<FakeTree>(u"Main");
    FakeTree& tree = *owned;
    test->AddAnimationTree(std::move(owned));
    std::vector<std::unique_ptr<ConstantTrack>> tracks;
    // Both nodes exist from the start, so the pointers given to AllocateBlock stay valid.
    std::vector<ObjectAnimationNode> nodes(2);
    for (int block = 0; block < 2; ++block)
    {
        tree.tracks.clear();
        for (int i = 0; i < Count; ++i)
        {
            // Block 0 samples i and block 1 samples 2i, so each binding has its own result and a
            // mix-up between slots would show.
            const float v = static_cast<float>(i * (block + 1));
            tracks.push_back(std::make_unique<ConstantTrack>(v, v + 1.0f, v + 2.0f, v + 3.0f));
            tree.tracks[YDBase::YDString(names[static_cast<size_t>(i)].c_str())] = tracks.back().get();
        }
        ASSERT_TRUE(test->AllocateBlock(&tree, &nodes[static_cast<size_t>(block)]));
    }
    // The weights 1 and 3 sum to 4, so the group turns them into 1/4 and 3/4.
    tree.leaves = {Leaf(nodes[0].blockStart, 1.0f), Leaf(nodes[1].blockStart, 3.0f)};
    BlendEntry group;
    // The group covers the two leaves by index. They stand at 0 and 1 because the only tree
    // gathers its leaves first and adds its root after them.
    group.first = 0;
    group.count = 2;
    group.weight = 1.0f;
    tree.root = group;
    test->Update(0.0, 0x10000);
    test->Update(0.0, 0x10);
    for (int i = 0; i < Count; ++i)
    {
        const Math::Vector4f& target = targets[static_cast<size_t>(i)];
        // A quarter of the first block's value and three quarters of the second's, twice as large.
        const float x = 0.25f * static_cast<float>(i) + 0.75f * static_cast<float>(2 * i);
        // For i = 3 the blocks give 3 and 6, so the result is 0.75 + 4.5 = 5.25.
        EXPECT_NEAR(target.x, x, 1e-3f) << i;
        if (i % 3 == 0)
        {
            // In both blocks w is x + 3, and because the shares sum to 1 the blend keeps that
            // distance.
            EXPECT_NEAR(target.w, x + 3.0f, 1e-3f) << i;
        }
        else
            EXPECT_EQ(target.y, -1.0f) << "a float writes one value: " << i;
    }
}

TEST(ObjectAnimation, OverridesBlendOverTheBaseAndAdditiveLayersAddOnTop)
{
    struct Case
    {
        // The override weight moves the base towards the override sample, while the additive
        // weight scales a sample that is added afterwards.
        float overrideWeight;
        float additiveWeight;
        float expected;
    };
    // Base 4, override sample 8, additive sample 2.
    const Case cases[] = {
        {0.25f, 0.0f, 5.0f},
        {1.0f, 0.0f, 8.0f},
        {1.5f, 0.0f, 8.0f},
        {0.0f, 0.5f, 5.0f},
        {0.5f, 0.5f, 7.0f},
    };
    for (const Case& c : cases)
    {
        // Every case gets a new object, so no value or block from the previous one can influence
        // it.
        Animated animated;
        ConstantTrack base(4.0f);
        ConstantTrack over(8.0f);
        ConstantTrack add(2.0f);
        FakeTree& tree = *animated.trees[0];
        // The three blocks come from the same tree and differ only in the track for glow. Which
        // layer a block belongs to is decided by the list that names it, not by the block.
        const int32_t baseBlock = animated.Play(&tree, {{u"glow", &base}});
        const int32_t overBlock = animated.Play(&tree, {{u"glow", &over}});
        const int32_t addBlock = animated.Play(&tree, {{u"glow", &add}});
        tree.root = Leaf(baseBlock, 1.0f);
        tree.overrides = {Layer(overBlock, c.overrideWeight)};
        tree.additives = {Layer(addBlock, c.additiveWeight)};
        animated.Frame();
        // Weight 0.25 gives 4 + 0.25 * (8 - 4) = 5, and 1.5 counts as 1 and gives 8. In the last
        // case the override gives 6 first, then 0.5 * 2 is added for 7.
        EXPECT_NEAR(animated.glow, c.expected, 1e-5f) << c.overrideWeight << " " << c.additiveWeight;
    }
}

TEST(ObjectAnimation, TwoTreeRootsAreNormalisedUnderAGroupAndZeroWeightsWriteNoNaN)
{
    Animated animated(2);
    ConstantTrack first(4.0f);
    ConstantTrack second(8.0f);
    const int32_t a = animated.Play(animated.trees[0], {{u"glow", &first}});
    const int32_t b = animated.Play(animated.trees[1], {{u"glow", &second}});
    // The weights sum to 0.8, so they become 0.2 / 0.8 = 0.25 and 0.6 / 0.8 = 0.75.
    animated.trees[0]->root = Leaf(a, 0.2f);
    animated.trees[1]->root = Leaf(b, 0.6f);
    animated.Frame();
    const std::vector<BlendEntry>& entries = animated.test->GetBlendEntries();
    // One entry per tree root plus a group that the object adds itself over the two.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_FLOAT_EQ(entries[0].weight, 0.25f);
    EXPECT_FLOAT_EQ(entries[1].weight, 0.75f);
    EXPECT_EQ(entries[2].first, 0);
    EXPECT_EQ(entries[2].count, 2);
    EXPECT_FLOAT_EQ(entries[2].weight, 1.0f);
    // 0.25 * 4 + 0.75 * 8 = 7.
    EXPECT_NEAR(animated.glow, 7.0f, 1e-5f);

    // With a total of 0 a division would turn the weights into NaN, and that would spread into the
    // bound value. The weights therefore stay as they are and the binding falls back to its rest
    // value.
    animated.trees[0]->root = Leaf(a, 0.0f);
    animated.trees[1]->root = Leaf(b, 0.0f);
    animated.Frame();
    EXPECT_EQ(animated.test->GetBlendEntries()[0].weight, 0.0f) << "a group weighing nothing keeps its weights";
    EXPECT_FALSE(std::isnan(animated.glow));
    EXPECT_EQ(animated.glow, 1.0f) << "the rest value";
}

TEST(ObjectAnimation, NestedGroupsBlendEveryBindingAndAWhollyOverriddenOneSamplesNoBase)
{
    // A track that counts its samples.
    struct CountingTrack final : ObjectAnimationTrack
    {
        void Sample(const SampleKey&, uint16_t&, const void*, int32_t, float* out) override
        {
            // The count shows whether the blend asked for the base at all, which the final value
            // alone cannot tell.
            ++samples;
            out[0] = 50.0f;
        }
        int samples = 0;
    };
    Animated animated(2);
    ConstantTrack glowA(4.0f), fadeA(10.0f), fadeB(20.0f), glowC(2.0f), fadeC(6.0f), glowOver(100.0f);
    CountingTrack glowB;
    FakeTree& main = *animated.trees[0];
    FakeTree& extra = *animated.trees[1];
    const int32_t a = animated.Play(&main, {{u"glow", &glowA}, {u"fade", &fadeA}});
    const int32_t b = animated.Play(&main, {{u"glow", &glowB}, {u"fade", &fadeB}});
    const int32_t c = animated.Play(&extra, {{u"glow", &glowC}, {u"fade", &fadeC}});
    // This block has a track for glow only, so an override through it must leave fade to the base
    // layers.
    const int32_t d = animated.Play(&extra, {{u"glow", &glowOver}});
    // Entries: a, b, the main tree's group of them, c, then the group of the two roots.
    main.leaves = {Leaf(a, 1.0f), Leaf(b, 3.0f)};
    BlendEntry group;
    // The main tree is the first to gather, so its leaves a and b are entries 0 and 1.
    group.first = 0;
    group.count = 2;
    group.weight = 1.0f;
    main.root = group;
    extra.root = Leaf(c, 1.0f);
    animated.Frame();
    // Inner group 1/4 * a + 3/4 * b, then half of that and half of c.
    EXPECT_NEAR(animated.glow, 0.5f * (0.25f * 4.0f + 0.75f * 50.0f) + 0.5f * 2.0f, 1e-4f);
    // The inner group gives 2.5 + 15 = 17.5, and half of it plus half of 6 is 11.75.
    EXPECT_NEAR(animated.fade, 0.5f * (0.25f * 10.0f + 0.75f * 20.0f) + 0.5f * 6.0f, 1e-4f);
    EXPECT_EQ(glowB.samples, 1);

    // An override with a track for glow only covers glow wholly: its base is not sampled, and
    // fade blends as before.
    extra.overrides = {Layer(d, 1.0f)};
    animated.Frame();
    EXPECT_EQ(animated.glow, 100.0f);
    EXPECT_NEAR(animated.fade, 11.75f, 1e-4f);
    // The count is still the one from the first frame, so the second frame took no sample from the
    // covered base.
    EXPECT_EQ(glowB.samples, 1);
}

TEST(ObjectAnimation, VectorsAndQuaternionsBlendAsTheirKind)
{
    TestObject test;
    // The 7 in w is there to be overwritten: a three-vector write that skipped w would leave it.
    Math::Vector4f colour(0.0f, 0.0f, 0.0f, 7.0f);
    Math::Quaternion turn;
    test->AddBinding(Binding(u"colour", &colour, 1));
    ParameterBinding rotation = Binding(u"turn", &turn, 3);
    // Makes the rest value the identity rotation, as Binding would leave all four components at
    // their defaults apart from the first.
    rotation.rest[3] = 1.0f;
    test->AddBinding(rotation);
    auto owned = std::make_unique<FakeTree>(u"Main");
    FakeTree& tree = *owned;
    test->AddAnimationTree(std::move(owned));
    // The 9 in w must not reach the target, as kind 1 uses three components only.
    ConstantTrack red(1.0f, 0.5f, 0.25f, 9.0f);
    const float half = std::sqrt(0.5f);
    ConstantTrack quarterTurn(0.0f, 0.0f, half, half);
    tree.tracks = {{u"colour", &red}, {u"turn", &quarterTurn}};
    ObjectAnimationNode node;
    ASSERT_TRUE(test->AllocateBlock(&tree, &node));
    tree.root = Leaf(node.blockStart, 1.0f);
    // The override names the same block as the base, so each value is blended with itself at half
    // weight. The result must equal the sample for both kinds.
    tree.overrides = {Layer(node.blockStart, 0.5f)};
    test->Update(0.0, 0x10000);
    test->Update(0.0, 0x10);
    EXPECT_EQ(colour, Math::Vector4f(1.0f, 0.5f, 0.25f, 0.0f)) << "a three-vector is written with w 0";
    // A quarter turn about z has z and w equal to the square root of 0.5, about 0.7071.
    EXPECT_NEAR(turn.z, half, 1e-5f);
    EXPECT_NEAR(turn.w, half, 1e-5f);
}

TEST(ObjectAnimation, BlocksAreReusedAfterReleaseAndNeedBindings)
{
    Animated animated;
    ConstantTrack glow(1.0f);
    FakeTree& tree = *animated.trees[0];
    EXPECT_EQ(animated.Play(&tree, {{u"glow", &glow}}), 0);
    // With two bindings each block takes two slots, so the blocks start at 0 and 2 and the table
    // holds four slots.
    EXPECT_EQ(animated.Play(&tree, {{u"glow", &glow}}), 2);
    EXPECT_EQ(animated.test->GetTrackTable().size(), 4u);

    animated.test->ReleaseBlock(0);
    // There is one mark per block, not per slot: 0 for the free first block and 1 for the second,
    // still in use.
    EXPECT_EQ(animated.test->GetBlockMarks(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(animated.Play(&tree, {{u"fade", &glow}}), 0);
    // The free block was taken again, so the table did not grow.
    EXPECT_EQ(animated.test->GetTrackTable().size(), 4u);
    EXPECT_EQ(animated.test->GetTrackTable()[0].track, nullptr) << "the reused block starts empty";
    // Slot 1 belongs to fade, and the track found there is the one this Play gave under that name.
    EXPECT_EQ(animated.test->GetTrackTable()[1].track, &glow);

    animated.trees[0]->root = Leaf(0, 1.0f);
    animated.Frame();
    // The frame sampled the slot, and the fake track counts in its state.
    EXPECT_NE(animated.test->GetTrackTable()[1].state, 0);
    // The newest node owns block 0, the one just sampled. Only the state is shown to return to 0
    // here.
    animated.test->ClearBlockTracks(animated.nodes.back().get());
    EXPECT_EQ(animated.test->GetTrackTable()[1].state, 0);
    // A start beyond the table and a null node must both be put up with. There is nothing to
    // compare afterwards.
    animated.test->ReleaseBlock(999);
    animated.test->ClearBlockTracks(nullptr);

    TestObject bare;
    auto owned = std::make_unique<FakeTree>(u"Main");
    FakeTree& bareTree = *owned;
    bare->AddAnimationTree(std::move(owned));
    ObjectAnimationNode node;
    // Without bindings a block would have no slots, so allocation is refused and the node keeps
    // the -1 that means no block.
    EXPECT_FALSE(bare->AllocateBlock(&bareTree, &node));
    EXPECT_EQ(node.blockStart, -1);
    bare->Update(0.0, 0x10000);
    bare->Update(0.0, 0x10);
    EXPECT_EQ(bareTree.gathers, 0) << "no binding work without bindings";
}

TEST(ObjectAnimation, TheFaceActorGetsTheNeckHeadAndMouthAsThreeParts)
{
    TestObject test;
    FakeNode* neck = test.Add(u"Neck");
    // This node hangs outside the neck's tree. It is found through the name the face actor answers
    // as its root and becomes the actor's base node.
    test.Add(u"face");
    test.Add(u"neck2", ObjectNode::kKindPlain, neck);
    FakeNode* head = test.Add(u"headBase", ObjectNode::kKindPlain, neck);
    // A second node of the same name under the neck. Only the first one may open the head part.
    test.Add(u"headBase", ObjectNode::kKindPlain, neck);
    test.Add(u"brow", ObjectNode::kKindPlain, head);
    FakeNode* mouth = test.Add(u"mouthBase", ObjectNode::kKindPlain, head);
    test.Add(u"jaw", ObjectNode::kKindPlain, mouth);

    RecordingFace face;
    EXPECT_TRUE(test->SetFaceActor(&face));
    EXPECT_EQ(face.baseNode, test->FindNode(u"face"));
    // The parts are 0 for the neck, 1 for the head and 2 for the mouth. All neck nodes are
    // registered before the head's own subtree, and the mouth's subtree comes last.
    EXPECT_EQ(face.registered, (std::vector<std::string>{"Neck:0", "neck2:0", "headBase:0", "headBase:1", "brow:1",
                                                         "mouthBase:2", "jaw:2"}))
        << "the second headBase is a neck node";

    TestObject headless;
    RecordingFace other;
    EXPECT_FALSE(headless->SetFaceActor(&other));
    EXPECT_EQ(headless->GetFaceActor(), &other) << "stored all the same";
    EXPECT_TRUE(other.registered.empty());
    // Passing null lets go of the stored actor, which hears of it through one Detach even though
    // none of its nodes were registered.
    headless->SetFaceActor(nullptr);
    EXPECT_EQ(other.detaches, 1);
}
}
