// Tree evaluation into blend lists, checked against a brute-force blend computed here: hand-built
// trees on a real object with a float and a vector binding, each leaf animation holding constant
// tracks, are evaluated and blended through the object's phases; the blended values must equal
// the tree walked recursively (groups averaging their weighing children, layers laid on top).

#include "animation/AnimationManager.h"
#include "animation/AnimationTree.h"
#include "animation/AnimationTreeFile.h"
#include "base/threads/DeferredReleaseQueue.h"
#include "graphics/scene/Object.h"

#include "tests/support/AnimationTestFiles.h"
#include "tests/support/ScriptFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace AnimationTreeEvaluationTestLocal
{
namespace
{
using GraphicsStructures::BlendContribution;
using GraphicsStructures::BlendEntry;

// The constant samples of the test animations: "v<k>.ani" gives alpha Alpha(k) and the offset
// (k, 10 k, 100 k). Powers of two, so that a wrong mix of leaves cannot give the right sum.
float Alpha(int k)
{
    return std::ldexp(1.0f, k);
}

struct AnimationSpec
{
    int k;
    uint8_t additive;
    uint8_t overlay;
    uint8_t maskOverride;
};
const AnimationSpec Animations[] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}, {5, 0, 0, 0},
                                    {6, 0, 0, 0}, {7, 1, 0, 0}, {8, 0, 1, 0}, {9, 0, 1, 0}, {10, 0, 0, 1}};

std::string AnimationName(int k)
{
    return "v" + std::to_string(k) + ".ani";
}

// A node of a hand-built tree: its animation number (0 for a group) and its parent's position.
struct NodeSpec
{
    std::u16string name;
    int animation;
    int32_t parent;
};

// The records in the given order, child ranges worked out from the parents (the order must keep
// children together and before their parents, as tree files do).
Animation::AnimationTreeFile MakeTreeFile(const std::u16string& name, const std::vector<NodeSpec>& nodes)
{
    Animation::AnimationTreeFile file;
    file.name = YDBase::YDString(name.c_str());
    for (const NodeSpec& spec : nodes)
    {
        Animation::AnimationTreeRecord record;
        record.name = YDBase::YDString(spec.name.c_str());
        if (spec.animation)
            record.animation = QmTest::ScriptFolder::Wide(AnimationName(spec.animation));
        record.parent = spec.parent;
        file.nodes.push_back(record);
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        for (size_t c = 0; c < nodes.size(); ++c)
        {
            if (nodes[c].parent != static_cast<int32_t>(i))
                continue;
            if (file.nodes[i].childCount == 0)
                file.nodes[i].firstChild = static_cast<uint32_t>(c);
            ++file.nodes[i].childCount;
        }
    }
    return file;
}

// Weights by node name; leaves not named do not play. Groups not named keep weight 1.
using Weights = std::map<std::u16string, float>;

struct TreeCase
{
    std::vector<NodeSpec> nodes;
    Weights weights;
};

// ---- The brute-force blend

struct Reference
{
    bool any = false;
    float alpha = 0.0f;
    float offset[3] = {0.0f, 0.0f, 0.0f};
};

const AnimationSpec& SpecOf(int k)
{
    for (const AnimationSpec& spec : Animations)
        if (spec.k == k)
            return spec;
    return Animations[0];
}

bool IsLayer(int k)
{
    return SpecOf(k).additive || SpecOf(k).overlay;
}

// Animation k's samples; its vector masked unless it overrides the mask.
Reference SampleOf(int k, const float* mask)
{
    Reference out;
    out.any = true;
    out.alpha = Alpha(k);
    for (int c = 0; c < 3; ++c)
        out.offset[c] = static_cast<float>(k) * std::pow(10.0f, float(c)) * (SpecOf(k).maskOverride ? 1.0f : mask[c]);
    return out;
}

// out = out (1 - t) + value t, for every value.
void Mix(Reference& out, const Reference& value, float t)
{
    out.alpha += (value.alpha - out.alpha) * t;
    for (int c = 0; c < 3; ++c)
        out.offset[c] += (value.offset[c] - out.offset[c]) * t;
}

float WeightOf(const TreeCase& tree, size_t i)
{
    const auto found = tree.weights.find(tree.nodes[i].name);
    if (found != tree.weights.end())
        return found->second;
    return tree.nodes[i].animation ? 0.0f : 1.0f;
}

bool Plays(const TreeCase& tree, size_t i)
{
    return !tree.nodes[i].animation || tree.weights.count(tree.nodes[i].name) != 0;
}

// The value of node i: a leaf its samples, a group the weighted mean of the children that show
// anything; `above` is the product of the ancestors' weights.
Reference Blend(const TreeCase& tree, size_t i, float above, const float* mask)
{
    const NodeSpec& node = tree.nodes[i];
    const float weight = WeightOf(tree, i);
    if (node.animation)
    {
        if (!Plays(tree, i) || IsLayer(node.animation) || !(weight * above > 0.0f))
            return {};
        return SampleOf(node.animation, mask);
    }
    Reference out;
    float total = 0.0f;
    for (size_t c = 0; c < tree.nodes.size(); ++c)
    {
        if (tree.nodes[c].parent != static_cast<int32_t>(i))
            continue;
        const Reference child = Blend(tree, c, above * weight, mask);
        if (!child.any)
            continue;
        const float w = WeightOf(tree, c);
        total += w;
        Mix(out, child, w / total);
    }
    out.any = total > 0.0f;
    return out;
}

// The object's result for the trees: their roots averaged by the roots' weights, then the overlay
// layers averaged among themselves and laid over it by their total weight, then the additive
// layers added; `rest` where nothing shows.
Reference BruteForce(const std::vector<TreeCase>& trees, const Reference& rest, const float* mask)
{
    Reference out = rest;
    float total = 0.0f;
    Reference overlay;
    float overlayWeight = 0.0f;
    std::vector<std::pair<float, int>> additives;
    for (const TreeCase& tree : trees)
    {
        const size_t root = tree.nodes.size() - 1;
        const float rootWeight = WeightOf(tree, root);
        if (!(rootWeight > 0.0f))
            continue;
        for (size_t i = 0; i < tree.nodes.size(); ++i)
        {
            const int k = tree.nodes[i].animation;
            const float w = WeightOf(tree, i);
            if (!k || !IsLayer(k) || !Plays(tree, i) || !(w > 0.0f))
                continue;
            if (SpecOf(k).additive)
                additives.emplace_back(w, k);
            else
            {
                overlayWeight += w;
                Mix(overlay, SampleOf(k, mask), w / overlayWeight);
            }
        }
        const Reference value = Blend(tree, root, 1.0f, mask);
        if (!value.any)
            continue;
        total += rootWeight;
        Mix(out, value, rootWeight / total);
    }
    if (overlayWeight >= 1.0f)
        out = overlay;
    else if (overlayWeight > 0.0f)
        Mix(out, overlay, overlayWeight);
    for (const auto& [w, k] : additives)
    {
        const Reference sample = SampleOf(k, mask);
        out.alpha += w * sample.alpha;
        for (int c = 0; c < 3; ++c)
            out.offset[c] += w * sample.offset[c];
    }
    return out;
}

// ---- The real object

class TreeEvaluation : public ::testing::Test
{
protected:
    TreeEvaluation()
    {
        for (const AnimationSpec& spec : Animations)
        {
            const float k = static_cast<float>(spec.k);
            QmTest::AnimationFile file;
            file.length = 1.0f;
            file.additive = spec.additive;
            file.overlay = spec.overlay;
            file.maskOverride = spec.maskOverride;
            const std::vector<uint8_t> alpha = QmTest::FloatBytes({Alpha(spec.k)});
            const std::vector<uint8_t> offset = QmTest::FloatBytes({k, 10.0f * k, 100.0f * k});
            file.tracks = {{u"alpha", 2, QmTest::KeyBlock({{0, alpha}, {65535, alpha}})},
                           {u"offset", 6, QmTest::KeyBlock({{0, offset}, {65535, offset}})}};
            folder.Add(AnimationName(spec.k), QmTest::AsText(QmTest::MakeAnimation(file)));
        }
        GraphicsStructures::ParameterBinding a;
        a.name = u"alpha";
        a.kind = 0;
        a.target = &alpha;
        a.rest[0] = alpha;
        object.AddBinding(a);
        GraphicsStructures::ParameterBinding o;
        o.name = u"offset";
        o.kind = 1;
        o.target = offset;
        std::copy(offset, offset + 4, o.rest);
        object.AddBinding(o);
    }
    ~TreeEvaluation() override
    {
        object.DeleteAnimationTrees();
        Animation::GetAnimationManager().ClearEvents(1);
        Multithreading::DeferredReleaseQueue::Instance().Flush(true);
        Animation::GetAnimationManager().PurgeCaches();
    }

    // Loads the tree (as "<name>.anb"), puts an instance on the object and plays it as the case
    // says.
    Animation::ModelAnimationTree* Place(const std::u16string& name, const TreeCase& tree)
    {
        const std::string file = std::string(name.begin(), name.end()) + std::to_string(++m_files);
        folder.Add(file + ".anb", QmTest::AsText(Animation::WriteAnimationTreeFile(MakeTreeFile(name, tree.nodes),
                                                                                   GFF4::PlatformPC)));
        Animation::AnimationManager::TreePointer blueprint =
            Animation::GetAnimationManager().GetAnimationTree(QmTest::ScriptFolder::Wide(file + ".anb"));
        if (!blueprint.Get())
            return nullptr;
        std::unique_ptr<Animation::ModelAnimationTree> made = blueprint->CreateInstance();
        Animation::ModelAnimationTree* instance = made.get();
        object.AddAnimationTree(std::move(made));
        for (size_t i = 0; i < tree.nodes.size(); ++i)
        {
            const char16_t* node = tree.nodes[i].name.c_str();
            if (Plays(tree, i) && tree.nodes[i].animation)
                instance->PlayNode(node, 1.0f, 0.0f);
            instance->SetNodeWeight(node, WeightOf(tree, i), -1.0f);
        }
        return instance;
    }

    // The weight phase alone: the weighing nodes get their blocks.
    void Bind()
    {
        object.Update(0.0, 0x100);
        object.Update(0.0, 0);
    }

    // Weights bind the weighing nodes; evaluation and blending write the bindings.
    void Frame()
    {
        for (const uint32_t phase : {0x100u, 0x10000u, 0x10u, 0u})
            object.Update(0.0, phase);
    }

    void ExpectBlend(const std::vector<TreeCase>& trees)
    {
        // Where nothing binds, the targets keep what they hold: the rest values.
        alpha = RestAlpha;
        std::copy(RestOffset, RestOffset + 3, offset);
        Reference rest;
        rest.alpha = RestAlpha;
        std::copy(RestOffset, RestOffset + 3, rest.offset);
        const Reference expected = BruteForce(trees, rest, object.GetAnimationVector());
        Frame();
        EXPECT_NEAR(alpha, expected.alpha, 1e-4f * std::fabs(expected.alpha) + 1e-6f);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(offset[c], expected.offset[c], 1e-4f * std::fabs(expected.offset[c]) + 1e-6f) << "component " << c;
    }

    static constexpr float RestAlpha = -1.0f;
    static constexpr float RestOffset[3] = {-1.0f, -2.0f, -3.0f};

    QmTest::ScriptFolder folder;
    GraphicsStructures::Object object{u"evaluated", 3, 0, 0, true};
    float alpha = RestAlpha;
    float offset[4] = {RestOffset[0], RestOffset[1], RestOffset[2], 0.0f};
    // Every tree file gets a name of its own: a blueprint let go waits for the frame's safe point
    // and would still answer to its name.
    int m_files = 0;
};

// root(A(a1, a2), B(b1, b2, b3), c), the leaves before their groups as tree files keep them.
const std::vector<NodeSpec> GroupsAndLeaves = {
    {u"a1", 1, 5}, {u"a2", 2, 5}, {u"b1", 3, 6}, {u"b2", 4, 6}, {u"b3", 5, 6},
    {u"A", 0, 8},  {u"B", 0, 8},  {u"c", 6, 8},  {u"root", 0, -1}};

TEST_F(TreeEvaluation, GroupsLeavesAndCollapsesBlendAsTheTreeWalkedByHand)
{
    const struct
    {
        const char* what;
        TreeCase tree;
    } cases[] = {
        {"every leaf", {GroupsAndLeaves, {{u"a1", 1}, {u"a2", 0.5f}, {u"b1", 0.25f}, {u"b2", 2}, {u"b3", 1}, {u"c", 0.75f},
                                          {u"A", 0.5f}, {u"B", 1.5f}}}},
        {"a group with one leaf collapses", {GroupsAndLeaves, {{u"a1", 1}, {u"b1", 1}, {u"b3", 0.5f}, {u"A", 0.3f}}}},
        {"a leaf under a parent of weight 0", {GroupsAndLeaves, {{u"a1", 1}, {u"a2", 1}, {u"c", 0.5f}, {u"A", 0}}}},
        {"only one leaf in the whole tree", {GroupsAndLeaves, {{u"b2", 0.4f}}}},
        {"a weighted group whose leaves weigh nothing", {GroupsAndLeaves, {{u"a1", 0}, {u"c", 1}}}},
        {"a root of weight 0", {GroupsAndLeaves, {{u"a1", 1}, {u"c", 1}, {u"root", 0}}}},
        {"additive and overlay nodes", {{{u"a", 1, 4}, {u"add", 7, 4}, {u"over", 8, 4}, {u"over2", 9, 4}, {u"root", 0, -1}},
                                        {{u"a", 1}, {u"add", 0.5f}, {u"over", 0.25f}, {u"over2", 0.125f}}}},
        {"overlays that weigh 1 or more replace the result",
         {{{u"a", 1, 3}, {u"over", 8, 3}, {u"over2", 9, 3}, {u"root", 0, -1}}, {{u"a", 1}, {u"over", 0.75f}, {u"over2", 0.5f}}}},
        // G collapses into g1's entry; Q's only child G then stands at the first position while
        // h1, a leaf of another group, follows it: the run of Q's children must end at G.
        {"a collapsed group followed by a leaf of another branch",
         {{{u"g1", 1, 2}, {u"h1", 2, 4}, {u"G", 0, 3}, {u"Q", 0, 5}, {u"H", 0, 5}, {u"R", 0, -1}},
          {{u"g1", 1}, {u"h1", 1}, {u"Q", 0.25f}, {u"H", 0.75f}}}},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.what);
        object.DeleteAnimationTrees();
        ASSERT_NE(Place(u"single", each.tree), nullptr);
        ExpectBlend({each.tree});
    }

    // A sweep of weights (0, a quarter, a half, one, two) over the nine nodes.
    uint32_t seed = 12345u;
    const float choices[] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f};
    for (int round = 0; round < 60; ++round)
    {
        TreeCase tree{GroupsAndLeaves, {}};
        for (const NodeSpec& node : GroupsAndLeaves)
        {
            seed = seed * 1103515245u + 12345u;
            tree.weights[node.name] = choices[(seed >> 16) % 5];
        }
        tree.weights[u"root"] = 1.0f;
        SCOPED_TRACE(round);
        object.DeleteAnimationTrees();
        ASSERT_NE(Place(u"sweep", tree), nullptr);
        ExpectBlend({tree});
    }
}

TEST_F(TreeEvaluation, ListsHoldLeavesThenGroupsAndKeepTheRootBackUntilTheSummaries)
{
    const TreeCase tree{GroupsAndLeaves, {{u"a1", 1}, {u"a2", 0.5f}, {u"b1", 0.25f}, {u"c", 0.75f}, {u"A", 0.5f}, {u"B", 1.5f}}};
    Animation::ModelAnimationTree* instance = Place(u"lists", tree);
    ASSERT_NE(instance, nullptr);
    Bind();
    std::vector<BlendEntry> entries(2);
    std::vector<BlendContribution> overlays;
    std::vector<BlendContribution> additives;
    instance->Gather(entries, overlays, additives, object.GetAnimationVector());
    // a1, a2, b1, then A over a1 and a2; b1 takes B's weight (the collapse); c. The root is kept
    // back.
    struct Expected
    {
        int32_t first;
        int32_t count;
        float weight;
        uint16_t position;
    };
    const Expected expected[] = {{2, 0, 1.0f, 0}, {2, 0, 0.5f, 0}, {2, 0, 1.5f, 0}, {2, 2, 0.5f, 0}, {2, 0, 0.75f, 0}};
    ASSERT_EQ(entries.size(), 2u + std::size(expected));
    for (size_t e = 0; e < std::size(expected); ++e)
    {
        SCOPED_TRACE(e);
        const BlendEntry& entry = entries[2 + e];
        EXPECT_EQ(entry.first, expected[e].first);
        EXPECT_EQ(entry.count, expected[e].count);
        EXPECT_EQ(entry.weight, expected[e].weight);
        EXPECT_EQ(entry.key.first, expected[e].position);
        EXPECT_EQ(entry.data, object.GetAnimationVector()) << "the default mask is the animation vector";
        EXPECT_EQ(entry.count == 0, entry.blockStart >= 0) << "leaves name their bound block";
    }
    EXPECT_TRUE(overlays.empty());
    EXPECT_TRUE(additives.empty());
    EXPECT_EQ(instance->GetSummaryWeight(), 0.75f) << "the heaviest leaf down its parent chain: c";
    ASSERT_TRUE(instance->AppendRootEntry(entries));
    EXPECT_EQ(entries.back().first, 4);
    EXPECT_EQ(entries.back().count, 3) << "b1 for B, A, c";
    EXPECT_EQ(entries.back().weight, 1.0f);

    // The next frame reuses the object's lists and the tree's scratch list without growing them.
    Frame();
    const BlendEntry* storage = object.GetBlendEntries().data();
    const size_t size = object.GetBlendEntries().size();
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_EQ(object.GetBlendEntries().data(), storage);
    EXPECT_EQ(object.GetBlendEntries().size(), size);

    // Nothing weighs, nothing binds: the tree gives nothing and says so.
    object.DeleteAnimationTrees();
    Animation::ModelAnimationTree* quiet = Place(u"quiet", {GroupsAndLeaves, {{u"a1", 0}}});
    ASSERT_NE(quiet, nullptr);
    Bind();
    entries.clear();
    quiet->Gather(entries, overlays, additives, object.GetAnimationVector());
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(quiet->GetSummaryWeight(), 0.0f);
    EXPECT_FALSE(quiet->AppendRootEntry(entries));
}

TEST_F(TreeEvaluation, LayersGoToTheirOwnListsOnlyAndTheMaskOverrideKeepsEveryAxis)
{
    const TreeCase layered{{{u"a", 1, 3}, {u"add", 7, 3}, {u"over", 8, 3}, {u"root", 0, -1}},
                           {{u"a", 1}, {u"add", 0.5f}, {u"over", 0.25f}}};
    Animation::ModelAnimationTree* tree = Place(u"layered", layered);
    ASSERT_NE(tree, nullptr);
    Bind();
    std::vector<BlendEntry> entries;
    std::vector<BlendContribution> overlays;
    std::vector<BlendContribution> additives;
    tree->Gather(entries, overlays, additives, object.GetAnimationVector());
    EXPECT_TRUE(entries.empty()) << "the root collapsed into a, which is kept back as the summary";
    ASSERT_TRUE(tree->AppendRootEntry(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].weight, 1.0f);
    ASSERT_EQ(additives.size(), 1u);
    EXPECT_EQ(additives[0].weight, 0.5f);
    ASSERT_EQ(overlays.size(), 1u);
    EXPECT_EQ(overlays[0].weight, 0.25f);
    EXPECT_GE(additives[0].blockStart, 0);
    EXPECT_NE(additives[0].blockStart, overlays[0].blockStart);

    // The animation vector masks the vector tracks; an animation that overrides the mask keeps
    // every axis.
    object.DeleteAnimationTrees();
    object.SetAnimationVector(1.0f, 0.0f, 1.0f, 0.0f);
    const TreeCase masked{{{u"plain", 1, 2}, {u"own", 10, 2}, {u"root", 0, -1}}, {{u"plain", 1}, {u"own", 1}}};
    ASSERT_NE(Place(u"masked", masked), nullptr);
    ExpectBlend({masked});
    EXPECT_NEAR(offset[1], 0.5f * 100.0f, 1e-3f) << "only the override's second axis shows";
}

TEST_F(TreeEvaluation, TwoWeightedTreesAreAveragedByTheirRootsUnderATopGroup)
{
    const TreeCase first{GroupsAndLeaves, {{u"a1", 1}, {u"b2", 1}, {u"B", 0.5f}, {u"root", 0.75f}}};
    const TreeCase second{{{u"x", 3, 2}, {u"y", 6, 2}, {u"top", 0, -1}}, {{u"x", 1}, {u"y", 0.25f}, {u"top", 0.25f}}};
    ASSERT_NE(Place(u"first", first), nullptr);
    ASSERT_NE(Place(u"second", second), nullptr);
    ExpectBlend({first, second});
    const std::vector<BlendEntry>& entries = object.GetBlendEntries();
    ASSERT_GE(entries.size(), 3u);
    const BlendEntry& top = entries.back();
    EXPECT_EQ(top.weight, 1.0f);
    ASSERT_EQ(top.count, 2);
    EXPECT_FLOAT_EQ(entries[static_cast<size_t>(top.first)].weight + entries[static_cast<size_t>(top.first) + 1].weight, 1.0f);
    EXPECT_FLOAT_EQ(entries[static_cast<size_t>(top.first)].weight, 0.75f);

    // One of them silenced: the other alone, no top group.
    object.FindAnimationTree(u"first")->SetWeight(u"root", 0.0f, -1.0f);
    TreeCase silent = first;
    silent.weights[u"root"] = 0.0f;
    ExpectBlend({silent, second});
    EXPECT_EQ(object.GetBlendEntries().back().count, 2) << "the second tree's root over x and y";
    EXPECT_EQ(object.GetBlendEntries().back().weight, 0.25f);
}
}
}
