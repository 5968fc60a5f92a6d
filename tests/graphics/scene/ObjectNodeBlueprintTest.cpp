// The node blueprint base: building a node tree, its size figures, merging a part into a built
// tree, binding exports to the object's export table, rest transforms, footprint and the
// translation step of a morph blend.

#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeBlueprint.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace GraphicsStructures;

namespace
{
std::string NodeTreeName(const YDBase::YDString& text)
{
    return std::string(text.begin(), text.end());
}

// What the nodes of a test tree saw: creation order and each destruction.
struct NodeTreeLog
{
    std::vector<std::string> created;
    std::vector<const ObjectNode*> destroyed;
};

class NodeTreeCountedNode final : public ObjectNode
{
public:
    NodeTreeCountedNode(Object* owner, const ObjectNodeBlueprint* blueprint, NodeTreeLog& log)
        : ObjectNode(owner, blueprint), m_log(log)
    {
    }
    ~NodeTreeCountedNode() override { m_log.destroyed.push_back(this); }

private:
    NodeTreeLog& m_log;
};

class NodeTreeBlueprint final : public ObjectNodeBlueprint
{
public:
    NodeTreeBlueprint(const char16_t* nodeName, bool bone, uint32_t size, NodeTreeLog& log)
        : ObjectNodeBlueprint(nodeName), m_bone(bone), m_size(size), m_log(log)
    {
    }
    std::unique_ptr<ObjectNode> CreateNode(int32_t& counter, Object* object, Object* sourceObject,
                                           const ObjectBlueprint* objectBlueprint,
                                           Graphics::GraphicsDriver* driver) const override
    {
        m_log.created.push_back(NodeTreeName(name));
        ++counter;
        auto node = std::make_unique<NodeTreeCountedNode>(object, this, m_log);
        InitNode(object, *node);
        CreateChildren(*node, counter, object, sourceObject, objectBlueprint, driver);
        return node;
    }
    uint32_t GetNodeSize() const override { return m_size; }
    bool IsBone() const override { return m_bone; }

    NodeTreeBlueprint* Add(const char16_t* nodeName, bool bone, uint32_t size)
    {
        auto child = std::make_unique<NodeTreeBlueprint>(nodeName, bone, size, m_log);
        NodeTreeBlueprint* raw = child.get();
        AddChild(std::move(child));
        return raw;
    }

private:
    bool m_bone;
    uint32_t m_size;
    NodeTreeLog& m_log;
};

std::vector<std::string> NodeTreeChildNames(const ObjectNode& node)
{
    std::vector<std::string> names;
    for (const ObjectNode* child : node.GetChildren())
        names.push_back(NodeTreeName(child->GetName()));
    return names;
}

std::unique_ptr<Object> MakeNodeTreeObject()
{
    return std::make_unique<Object>(u"built", 0, 0, 0, true);
}

// A skeleton root / (spine, arm) with a mesh hanging below the spine.
struct NodeTreeSkeleton
{
    explicit NodeTreeSkeleton(NodeTreeLog& log) : root(u"root", true, 100, log)
    {
        NodeTreeBlueprint* spine = root.Add(u"spine", true, 10);
        spine->Add(u"torso", false, 1000);
        root.Add(u"arm", true, 20);
    }
    NodeTreeBlueprint root;
};
}

TEST(ObjectNodeBlueprintTest, TreeIsBuiltRootFirstDepthFirstAndSizedAsAWhole)
{
    NodeTreeLog log;
    NodeTreeSkeleton skeleton(log);
    auto object = MakeNodeTreeObject();
    int32_t counter = 0;
    std::unique_ptr<ObjectNode> root = skeleton.root.CreateNode(counter, object.get(), nullptr, nullptr, nullptr);

    EXPECT_EQ(log.created, (std::vector<std::string>{"root", "spine", "torso", "arm"}));
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(NodeTreeChildNames(*root), (std::vector<std::string>{"spine", "arm"}));
    EXPECT_EQ(root->GetChild(0)->GetParent(), root.get());
    EXPECT_EQ(root->GetChild(0)->GetOwner(), object.get());
    EXPECT_EQ(root->GetChild(5), nullptr);
    EXPECT_EQ(skeleton.root.GetTreeNodeSize(nullptr), 1130u);

    object->SetRootNode(std::move(root));
    object.reset();
    ASSERT_EQ(log.destroyed.size(), 4u);
    EXPECT_EQ(std::set<const ObjectNode*>(log.destroyed.begin(), log.destroyed.end()).size(), 4u)
        << "every node is destroyed exactly once";
}

TEST(ObjectNodeBlueprintTest, BaseBlueprintMakesPlainNodesWithItsRestValues)
{
    ObjectNodeBlueprint root(u"base");
    root.rotation = Math::Quaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    root.translation = Math::Vector4f(1.0f, 2.0f, 3.0f, 1.0f);
    root.scale = Math::Vector4f(2.0f, 2.0f, 2.0f, 1.0f);
    root.AddChild(std::make_unique<ObjectNodeBlueprint>(u"tip"));
    int32_t counter = 0;
    std::unique_ptr<ObjectNode> node = root.CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(node->GetKind(), ObjectNode::kKindPlain);
    EXPECT_EQ(node->GetRotation(), root.rotation);
    EXPECT_EQ(node->GetRestTranslation().z, 3.0f);
    EXPECT_EQ(node->GetScale().x, 2.0f);
    EXPECT_FALSE(node->IsNotInRenderList());
    EXPECT_EQ(NodeTreeChildNames(*node), (std::vector<std::string>{"tip"}));
    EXPECT_EQ(root.GetTreeNodeSize(nullptr), 2 * sizeof(ObjectNode));
}

TEST(ObjectNodeBlueprintTest, MergeHangsThePartsNodesBelowTheBonesPairedByPosition)
{
    NodeTreeLog log;
    NodeTreeSkeleton skeleton(log);
    auto object = MakeNodeTreeObject();
    int32_t counter = 0;
    object->SetRootNode(skeleton.root.CreateNode(counter, object.get(), nullptr, nullptr, nullptr));
    ObjectNode& root = *object->GetRootNode();

    // The part: the same bones, armour on the spine with a strap bone of its own, a cape on the root.
    NodeTreeBlueprint part(u"root", true, 100, log);
    NodeTreeBlueprint* spine = part.Add(u"spine", true, 10);
    NodeTreeBlueprint* armour = spine->Add(u"armour", false, 1000);
    armour->Add(u"strap", true, 7);
    part.Add(u"cape", false, 3000);
    part.Add(u"arm", true, 20);
    EXPECT_EQ(part.GetMergeNodeSize(), 4007u) << "bones pairing with built ones cost nothing";

    log.created.clear();
    EXPECT_TRUE(part.MergeInto(root, object.get(), nullptr, nullptr));
    EXPECT_EQ(log.created, (std::vector<std::string>{"armour", "strap", "cape"}));
    EXPECT_EQ(NodeTreeChildNames(root), (std::vector<std::string>{"spine", "arm", "cape"}));
    EXPECT_EQ(NodeTreeChildNames(*root.GetChild(0)), (std::vector<std::string>{"torso", "armour"}));
    EXPECT_EQ(NodeTreeChildNames(*root.GetChild(0)->GetChild(1)), (std::vector<std::string>{"strap"}));
    EXPECT_EQ(root.GetChild(0)->GetChild(1)->GetOwner(), object.get());

    // Bones named otherwise still pair by position, and the answer says so.
    NodeTreeBlueprint swapped(u"root", true, 100, log);
    swapped.Add(u"arm", true, 20)->Add(u"glove", false, 5);
    log.created.clear();
    EXPECT_FALSE(swapped.MergeInto(root, object.get(), nullptr, nullptr));
    EXPECT_EQ(log.created, (std::vector<std::string>{"glove"}));
    EXPECT_EQ(NodeTreeChildNames(*root.GetChild(0)).back(), "glove") << "the first bone of the part meets the spine";

    // A part for another skeleton merges nothing.
    NodeTreeBlueprint stranger(u"pelvis", true, 100, log);
    stranger.Add(u"skirt", false, 5);
    log.created.clear();
    EXPECT_FALSE(stranger.MergeInto(root, object.get(), nullptr, nullptr));
    EXPECT_TRUE(log.created.empty());
    EXPECT_EQ(root.GetChildCount(), 3u);
}

TEST(ObjectNodeBlueprintTest, ExportsBindTheTableOrCopyToLaterNodesWithinThePropertySize)
{
    NodeTreeLog log;
    auto object = MakeNodeTreeObject();
    object->ResizeExportTable(3);
    NodeTreeBlueprint first(u"first", false, 1, log);
    first.exports = {
        {u"Spin", ExportRecord::kQuaternion, 0, 0},
        {u"Size", ExportRecord::kFloat32, 26, 1},
        // A vector into the object's one-float scale would be written past the float.
        {u"Stretch", ExportRecord::kVector3, 26, 2},
        {u"Past", ExportRecord::kQuaternion, 0, 3},
        {u"Curve", 5, 0, 2},
        {u"Nothing", ExportRecord::kColor4, 6, 2},
    };
    NodeTreeBlueprint second(u"second", false, 1, log);
    second.exports = {{u"Spin", ExportRecord::kQuaternion, 0, 0}};
    first.AddChild(std::make_unique<NodeTreeBlueprint>(u"second", false, 1, log));
    static_cast<NodeTreeBlueprint*>(first.children[0].get())->exports = second.exports;

    int32_t counter = 0;
    object->SetRootNode(first.CreateNode(counter, object.get(), nullptr, nullptr, nullptr));
    ObjectNode* node = object->GetRootNode();
    ObjectNode* copy = node->GetChild(0);

    struct Case
    {
        uint32_t index;
        int32_t kind;
        void* target;
    };
    const Case cases[] = {
        {0, 2, node->GetRotationPointer()},
        {1, 0, object->GetPropertyAddress(26)},
        {2, ParameterBinding::kUnbound, nullptr},
    };
    for (const Case& c : cases)
    {
        const ParameterBinding* entry = object->GetExportEntry(c.index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, c.kind) << c.index;
        EXPECT_EQ(entry->target, c.target) << c.index;
    }
    EXPECT_EQ(object->GetExportEntry(3), nullptr);
    EXPECT_EQ(YDBase::YDString(object->GetExportEntry(0)->name), YDBase::YDString(u"Spin"));
    EXPECT_EQ(object->GetExportEntry(0)->firstIndex, -1);

    // What animation writes into the first node's rotation reaches the second node.
    node->SetRotation(Math::Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
    object->SetTransformChanged(true);
    object->UpdateTransformCopies(0.0);
    EXPECT_EQ(copy->GetRotation(), Math::Quaternion(0.0f, 1.0f, 0.0f, 0.0f));
}

TEST(ObjectNodeBlueprintTest, RestTransformsComposeDownTheTreeWithTheirInverse)
{
    ObjectNodeBlueprint root(u"root");
    root.rotation = Math::Quaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    root.translation = Math::Vector4f(5.0f, 0.0f, 0.0f, 1.0f);
    root.scale = Math::Vector4f(3.0f, 3.0f, 3.0f, 1.0f);
    auto child = std::make_unique<ObjectNodeBlueprint>(u"child");
    child->translation = Math::Vector4f(1.0f, 0.0f, 0.0f, 1.0f);
    ObjectNodeBlueprint* tip = child.get();
    root.AddChild(std::move(child));
    root.ComputeRestTransforms(Math::Quaternion(), Math::Vector4f(0.0f, 0.0f, 0.0f, 0.0f));

    const Math::Matrix4x4f& rest = *tip->GetRestTransform();
    EXPECT_NEAR(rest(0, 3), 5.0f, 1e-5f);
    EXPECT_NEAR(rest(1, 3), 1.0f, 1e-5f) << "the parent's turn carries the child's offset, its scale does not";
    EXPECT_NEAR(rest(0, 0), 0.0f, 1e-5f);
    const Math::Matrix4x4f product = Math::Matrix4x4f::Multiply(tip->inverseRestTransform, rest);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-5f);

    // A node reads them as its rest matrices.
    int32_t counter = 0;
    std::unique_ptr<ObjectNode> node = root.CreateNode(counter, nullptr, nullptr, nullptr, nullptr);
    Math::Matrix4x4f nodeRest;
    Math::Matrix4x4f nodeInverse;
    node->GetChild(0)->GetRestMatrices(nodeRest, nodeInverse);
    EXPECT_EQ(nodeRest, rest);
    EXPECT_EQ(nodeInverse, tip->inverseRestTransform);
}

TEST(ObjectNodeBlueprintTest, FootprintCountsNamesChildrenAndExports)
{
    ObjectNodeBlueprint root(u"ab");
    auto child = std::make_unique<ObjectNodeBlueprint>(u"c");
    child->meshGroupName = u"de";
    child->exports.push_back({u"xy", ExportRecord::kFloat32, 6, 0});
    root.AddChild(std::move(child));
    uint32_t system = 1;
    uint32_t second = 2;
    root.GetMemoryFootprint(system, second);
    EXPECT_EQ(system, 1u + 4u + 2u + 4u + sizeof(ExportRecord) + 4u);
    EXPECT_EQ(second, 2u);
}

TEST(ObjectNodeBlueprintTest, BlendMorphWritesTheWeightedOffsetOfTheSameNamedNodes)
{
    class MorphTargetBlueprint final : public ObjectBlueprint
    {
    public:
        explicit MorphTargetBlueprint(float x) : m_node(u"jaw") { m_node.translation = Math::Vector4f(x, 0.0f, 0.0f, 1.0f); }
        const YDBase::YDString& GetName() const override { return m_name; }
        Math::Vector4f GetBoxMinimum() const override { return Math::Vector4f(); }
        Math::Vector4f GetBoxMaximum() const override { return Math::Vector4f(); }
        const YDBase::YDString& GetDecalTexture() const override { return m_name; }
        Object* CreateObject(const YDBase::YDString&, int32_t, int32_t, uint32_t) override { return nullptr; }
        const ObjectNodeBlueprint* FindNode(const YDBase::YDString& name) const override
        {
            return m_node.FindChildBlueprint(name);
        }

    private:
        YDBase::YDString m_name;
        ObjectNodeBlueprint m_node;
    };
    auto translationOf = [](const Morph& morph) { return morph.GetNodeInfo(u"jaw").translation.x; };

    ObjectNodeBlueprint jaw(u"jaw");
    jaw.translation = Math::Vector4f(1.0f, 0.0f, 0.0f, 1.0f);
    const std::vector<MorphTarget> targets = {{std::make_shared<MorphTargetBlueprint>(3.0f), 0.5f},
                                              {std::make_shared<MorphTargetBlueprint>(5.0f), 0.25f},
                                              {nullptr, 1.0f}};
    Morph morph;
    EXPECT_FALSE(jaw.BlendMorph(&morph, targets, false));
    EXPECT_FALSE(jaw.BlendMorph(nullptr, targets, true));
    EXPECT_FALSE(morph.HasNodeInfo(u"jaw")) << "without the translation blend nothing is written";
    EXPECT_TRUE(jaw.BlendMorph(&morph, targets, true));
    EXPECT_FLOAT_EQ(translationOf(morph), 0.5f * 2.0f + 0.25f * 4.0f);

    // Zero weights make no entry, yet an entry the morph already has is recomputed, to zero here.
    const std::vector<MorphTarget> still = {{std::make_shared<MorphTargetBlueprint>(3.0f), 0.0f}};
    Morph fresh;
    jaw.BlendMorph(&fresh, still, true);
    EXPECT_FALSE(fresh.HasNodeInfo(u"jaw"));
    EXPECT_EQ(fresh.GetNodeInfoCount(), 0u) << "the look-up of an absent node adds nothing";
    jaw.BlendMorph(&morph, still, true);
    EXPECT_TRUE(morph.HasNodeInfo(u"jaw"));
    EXPECT_EQ(translationOf(morph), 0.0f);
}
