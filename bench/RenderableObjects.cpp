// The update pass of 2,000 renderable objects with 30-node trees, every one moved each frame,
// against its floor: the 60,000 4 x 4 matrix products that rebuilding those trees needs, in a
// plain loop. Then the transform update of one 120-bone skeleton, twelve deep, from its root,
// against the 120 quaternion-to-matrix builds and 240 products it needs in a flat loop. Last, the
// build and destruction of an object from a 150-node model against 150 plain 256-byte allocations
// linked into a tree and freed. Then the bone palettes of 40 skinned mesh nodes over one 60-bone
// skeleton, refreshed for a new frame, against a memcpy of the same 40 x 60 x 48 bytes. The table
// after the run gives the ratios.

#include "FigureReporter.h"

#include "base/math/Matrix4x4f.h"
#include "base/math/Quaternion.h"
#include "graphics/scene/Object.h"
#include "graphics/scene/ObjectBlueprint.h"
#include "graphics/scene/ObjectNode.h"
#include "graphics/scene/ObjectNodeMesh.h"
#include "graphics/scene/ObjectNodeMeshBlueprint.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// 2,000 objects of 30 nodes make the 60,000 products of one pass. The plain loop uses the same two
// constants, so both sides change together.
constexpr int kObjects = 2000;
constexpr int kNodesPerObject = 30;

// A root with 29 nodes below it: five chains of five under the root and four more leaves, as a
// small skeleton with a few meshes hangs together.
std::unique_ptr<GraphicsStructures::Object> MakeObject(int index)
{
    using GraphicsStructures::ObjectNode;
    auto object = std::make_unique<GraphicsStructures::Object>(u"BenchObject", index, 0, 0, true);
    auto root = std::make_unique<ObjectNode>(object.get(), nullptr);
    ObjectNode* rootNode = root.get();
    // Starts at 1 for the root. The five chains bring it to 26, and the leaf loop below adds the
    // last four to reach 30.
    int made = 1;
    for (int chain = 0; chain < 5; ++chain)
    {
        ObjectNode* parent = rootNode;
        for (int link = 0; link < 5; ++link, ++made)
        {
            auto node = std::make_unique<ObjectNode>(object.get(), nullptr);
            node->SetTranslation(Math::Vector4f(0.1f * link, 0.2f * chain, 0.05f, 1.0f));
            // Taken before the move, which leaves node empty. The next link then hangs below this
            // one, which makes a chain and not a flat row.
            ObjectNode* raw = node.get();
            parent->AddChild(std::move(node));
            parent = raw;
        }
    }
    for (; made < kNodesPerObject; ++made)
        rootNode->AddChild(std::make_unique<ObjectNode>(object.get(), nullptr));
    object->SetRootNode(std::move(root));
    object->SetBounds(Math::Vector4f(-1.0f, -1.0f, -1.0f, 1.0f), Math::Vector4f(1.0f, 1.0f, 2.0f, 1.0f));
    return object;
}

struct Objects
{
    Objects()
    {
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(MakeObject(i));
    }
    std::vector<std::unique_ptr<GraphicsStructures::Object>> objects;
};

Objects& TheObjects()
{
    return BenchSupport::SharedWorld<Objects>();
}

// The objects are shared and stay built between runs, so the loop times the update alone and not
// the making of the trees.
void BM_ObjectUpdatePass(benchmark::State& state)
{
    Objects& all = TheObjects();
    float step = 0.0f;
    for (auto _ : state)
    {
        // A new position for each pass, so that no pass repeats the one before.
        step += 0.01f;
        for (const auto& object : all.objects)
        {
            // The mark and the move both come before UpdateTransform, so the timed call has a
            // moved object to work on.
            object->MarkForUpdate();
            object->SetPosition(Math::Vector4f(step, 0.0f, 0.0f, 1.0f));
            benchmark::DoNotOptimize(object->UpdateTransform(nullptr));
        }
    }
}
BENCHMARK(BM_ObjectUpdatePass);

void BM_PlainMatrixProducts(benchmark::State& state)
{
    // One set of 30 matrices stands for all 2,000 objects. The loop therefore stays in a small
    // piece of memory and follows no links, which is what makes it a floor.
    std::vector<Math::Matrix4x4f> locals(kNodesPerObject);
    for (int i = 0; i < kNodesPerObject; ++i)
        locals[i] = Math::Matrix4x4f::FromTranslation(Math::Vector3f(0.1f * i, 0.0f, 0.05f));
    std::vector<Math::Matrix4x4f> worlds(kNodesPerObject);
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        const Math::Matrix4x4f parent = Math::Matrix4x4f::FromTranslation(Math::Vector3f(step, 0.0f, 0.0f));
        for (int object = 0; object < kObjects; ++object)
        {
            for (int i = 0; i < kNodesPerObject; ++i)
                worlds[i] = Math::Matrix4x4f::Multiply(parent, locals[i]);
            // Each object overwrites the same results, so without this inside the object loop the
            // compiler could drop all but the last round.
            benchmark::DoNotOptimize(worlds.data());
        }
    }
}
BENCHMARK(BM_PlainMatrixProducts);

constexpr int kBones = 120;
constexpr int kBoneDepth = 12;

// Ten chains of twelve bones under one root bone, each turned a little against its parent.
struct Skeleton
{
    Skeleton() : object(std::make_unique<GraphicsStructures::Object>(u"BenchSkeleton", 0, 0, 0, true))
    {
        using GraphicsStructures::ObjectNode;
        auto rootNode = std::make_unique<ObjectNode>(object.get(), nullptr);
        root = rootNode.get();
        int made = 1;
        // The root counts as the first bone, so 119 are left to place: nine chains of twelve take
        // 108 and the tenth gets eleven. The test on made in both loops ends the work at exactly
        // 120.
        for (int chain = 0; made < kBones; ++chain)
        {
            ObjectNode* parent = root;
            for (int link = 0; link < kBoneDepth && made < kBones; ++link, ++made)
            {
                auto node = std::make_unique<ObjectNode>(object.get(), nullptr);
                node->SetRestTranslation(Math::Vector4f(0.0f, 0.1f, 0.01f * chain, 0.0f));
                // Close to unit length (0.0998 squared plus 0.995 squared is about 0.99999), so
                // the turns do not noticeably scale the bones along a chain.
                node->SetRotation(Math::Quaternion(0.0f, 0.0f, 0.0998f, 0.995f));
                ObjectNode* raw = node.get();
                parent->AddChild(std::move(node));
                parent = raw;
            }
        }
        object->SetRootNode(std::move(rootNode));
    }
    std::unique_ptr<GraphicsStructures::Object> object;
    // Points into the tree that object owns, and is valid only as long as object is.
    GraphicsStructures::ObjectNode* root = nullptr;
};

void BM_SkeletonWorldTransforms(benchmark::State& state)
{
    Skeleton skeleton;
    Math::Matrix4x4f world = Math::Matrix4x4f::Identity();
    const Math::Matrix4x4f inverse = Math::Matrix4x4f::Identity();
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        // The one element that changes between iterations; it hands the root a different matrix
        // each time, as the plain loop does with its translation.
        world(0, 3) = step;
        skeleton.root->UpdateWorldTransform(world, world, inverse);
        benchmark::DoNotOptimize(skeleton.root->GetWorldMatrix().m);
    }
}
BENCHMARK(BM_SkeletonWorldTransforms);

void BM_PlainSkeletonMatrices(benchmark::State& state)
{
    std::vector<Math::Quaternion> rotations(kBones, Math::Quaternion(0.0f, 0.0f, 0.0998f, 0.995f));
    std::vector<Math::Matrix4x4f> worlds(kBones);
    // A scale of one changes no result, but multiplying by it gives the second product per bone:
    // 120 bones with two products each make the 240.
    const Math::Matrix4x4f scale = Math::Matrix4x4f::FromScale(Math::Vector3f(1.0f, 1.0f, 1.0f));
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.01f;
        Math::Matrix4x4f parent = Math::Matrix4x4f::FromTranslation(Math::Vector3f(step, 0.0f, 0.0f));
        for (int i = 0; i < kBones; ++i)
        {
            const Math::Matrix4x4f local =
                Math::Matrix4x4f::FromRotationTranslation(rotations[i], Math::Vector3f(0.0f, 0.1f, 0.0f));
            worlds[i] = Math::Matrix4x4f::Multiply(Math::Matrix4x4f::Multiply(parent, local), scale);
            // The result becomes the parent at i = 0, 12, 24 and so on, so bones 1 to 12 build on
            // bone 0 and 13 to 24 on bone 12. This keeps some products waiting on earlier ones, as
            // in a real hierarchy.
            if (i % kBoneDepth == 0)
                parent = worlds[i];
        }
        benchmark::DoNotOptimize(worlds.data());
    }
}
BENCHMARK(BM_PlainSkeletonMatrices);

// A model of 150 nodes: a root with 115 bones in chains, 30 mesh stand-ins and 4 emitter
// stand-ins below them, each exporting one property.
std::shared_ptr<GraphicsStructures::ObjectBlueprint> MakeModel()
{
    using GraphicsStructures::ObjectNodeBlueprint;
    auto model = std::make_shared<GraphicsStructures::ObjectBlueprint>();
    model->name = u"bench_model";
    model->rootNode = std::make_unique<ObjectNodeBlueprint>(u"root");
    // Has to equal the number of exports pushed by the leaf loop below, whose records carry the
    // indices 0 to 33.
    model->exportCount = 34;
    std::vector<ObjectNodeBlueprint*> bones;
    ObjectNodeBlueprint* parent = model->rootNode.get();
    // After each twelfth bone the next one starts again at the root: nine full chains and one of
    // seven. With the root and the 34 leaves that makes 1 + 115 + 34 = 150 nodes.
    for (int i = 0; i < 115; ++i)
    {
        auto bone = std::make_unique<ObjectNodeBlueprint>(YDBase::YDString::Formatted(u"bone%d", i));
        bone->translation = Math::Vector4f(0.0f, 0.1f, 0.0f, 1.0f);
        ObjectNodeBlueprint* raw = bone.get();
        parent->AddChild(std::move(bone));
        bones.push_back(raw);
        parent = i % 12 == 11 ? model->rootNode.get() : raw;
    }
    for (int i = 0; i < 34; ++i)
    {
        auto leaf = std::make_unique<ObjectNodeBlueprint>(YDBase::YDString::Formatted(u"part%d", i));
        leaf->meshGroupName = u"chunk";
        leaf->exports.push_back({u"Turn", GraphicsStructures::ExportRecord::kQuaternion, 0, static_cast<uint32_t>(i)});
        // Hangs a leaf on every third bone, from 0 up to 33 * 3 = 99. With 115 bones the index
        // stays in range for at most 39 leaves.
        bones[static_cast<size_t>(i * 3)]->AddChild(std::move(leaf));
    }
    return model;
}

void BM_ModelObjectBuilds(benchmark::State& state)
{
    // The model is made once, outside the timing. The object is held by a unique_ptr inside the
    // loop body, so each iteration times both its build and its destruction.
    const auto model = MakeModel();
    for (auto _ : state)
    {
        std::unique_ptr<GraphicsStructures::Object> object(model->CreateObject(u"bench", 0, 0, 0));
        benchmark::DoNotOptimize(object.get());
    }
}
BENCHMARK(BM_ModelObjectBuilds);

struct PlainTreeNode
{
    // Fills the node up to 256 bytes beside its two pointers: 240 bytes where a pointer takes 8.
    // make_unique value-initializes the node, so these bytes are also cleared on each allocation.
    unsigned char payload[256 - 2 * sizeof(void*)];
    // Stays null here; it counts only towards the size.
    std::vector<std::unique_ptr<PlainTreeNode>>* children = nullptr;
    PlainTreeNode* parent = nullptr;
};

void BM_PlainTreeAllocations(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<PlainTreeNode>> nodes;
        // Room for all the pointers at once, so the list never regrows and an iteration makes 150
        // node allocations and one for the list.
        nodes.reserve(150);
        for (int i = 0; i < 150; ++i)
        {
            nodes.push_back(std::make_unique<PlainTreeNode>());
            // Links a binary tree: nodes 1 and 2 point to 0, node 149 to 74. The parent always has
            // a lower index and so exists already. The links own nothing; the vector frees the
            // nodes at the end of the iteration.
            nodes.back()->parent = i > 0 ? nodes[static_cast<size_t>(i - 1) / 2].get() : nullptr;
        }
        benchmark::DoNotOptimize(nodes.data());
    }
}
BENCHMARK(BM_PlainTreeAllocations);

constexpr int kSkinnedMeshes = 40;
constexpr int kPaletteBones = 60;
// Three rows of four floats, 12 * 4 bytes, the same twelve floats that BenchBone holds.
constexpr size_t kSkinningRowBytes = 48;

// A skeleton bone with its three skinning rows.
class BenchBone final : public GraphicsStructures::ObjectNode
{
public:
    BenchBone(GraphicsStructures::Object* owner, int index) : ObjectNode(owner, nullptr)
    {
        // Gives each bone values of its own: bone 0 holds 0 to 11, bone 2 holds 24 to 35.
        for (int i = 0; i < 12; ++i)
            rows[i] = static_cast<float>(index * 12 + i);
    }
    // Hands out the bone's own array without a copy, so the pointer is good only while the bone
    // lives.
    const float* GetSkinningRows() const override { return rows; }

    float rows[12];
};

struct SkinnedMeshes
{
    SkinnedMeshes()
    {
        using GraphicsStructures::ObjectNode;
        object = std::make_unique<GraphicsStructures::Object>(u"BenchSkinned", 0, 0, 0, true);
        auto root = std::make_unique<ObjectNode>(object.get(), nullptr);
        ObjectNode* rootNode = root.get();
        // Moving the unique_ptr does not move the node, so rootNode stays usable for the children
        // added below.
        object->SetRootNode(std::move(root));
        // The table gets its size before the loop registers bones 0 to 59 in it.
        object->SetBoneTableSize(kPaletteBones);
        // Each bone is registered before the move into the tree, which empties the unique_ptr. As
        // 7 and 60 share no factor, i * 7 % 60 meets each bone exactly once: 0, 7, 14 up to 56,
        // then 3, 10 and on.
        for (int i = 0; i < kPaletteBones; ++i)
        {
            auto bone = std::make_unique<BenchBone>(object.get(), i);
            object->RegisterBone(i, bone.get());
            rootNode->AddChild(std::move(bone));
            // Every mesh names the skeleton's bones in a scattered palette order.
            blueprint.bonesUsed.push_back(static_cast<uint32_t>((i * 7) % kPaletteBones));
        }
        // Runs after the bone loop, so bonesUsed already lists its 60 entries when the meshes are
        // made. The 40 meshes share the one blueprint, and each palette has room for those 60
        // bones.
        for (int i = 0; i < kSkinnedMeshes; ++i)
        {
            auto mesh = std::make_unique<GraphicsStructures::ObjectNodeMesh>(object.get(), &blueprint);
            mesh->AllocateBonePalette(kPaletteBones);
            meshes.push_back(mesh.get());
            rootNode->AddChild(std::move(mesh));
        }
    }

    // Declared before object and therefore destroyed after it, since the mesh nodes in the tree
    // were given its address. The pointers in meshes own nothing.
    GraphicsStructures::ObjectNodeMeshBlueprint blueprint{u"BenchSkin"};
    std::unique_ptr<GraphicsStructures::Object> object;
    std::vector<GraphicsStructures::ObjectNodeMesh*> meshes;
};

void BM_MeshBonePalettes(benchmark::State& state)
{
    SkinnedMeshes skinned;
    for (auto _ : state)
    {
        // Called once ahead of the mesh loop, so the 40 updates belong to one new frame and each
        // iteration refreshes the palettes again.
        GraphicsStructures::ObjectNodeMesh::AdvancePaletteFrame();
        for (GraphicsStructures::ObjectNodeMesh* mesh : skinned.meshes)
            mesh->UpdateBonePalette();
        benchmark::DoNotOptimize(skinned.meshes.back()->GetPaletteRows());
    }
}
BENCHMARK(BM_MeshBonePalettes);

void BM_PaletteBytesMemcpy(benchmark::State& state)
{
    // 40 * 60 * 48 = 115,200 bytes, copied in one straight run with no bone to look up, where the
    // palettes gather their rows in the scattered order.
    const size_t bytes = static_cast<size_t>(kSkinnedMeshes) * kPaletteBones * kSkinningRowBytes;
    std::vector<unsigned char> source(bytes, 1);
    std::vector<unsigned char> destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler take the copied bytes as read, so that the copy is not dropped as
        // unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaletteBytesMemcpy);
}

int main(int argc, char** argv)
{
    // Each pair names the measured benchmark first and its floor second. The names are strings, so
    // renaming a function above means changing it here as well.
    BenchSupport::PairReporter reporter({{"BM_ObjectUpdatePass", "BM_PlainMatrixProducts"},
                                         {"BM_SkeletonWorldTransforms", "BM_PlainSkeletonMatrices"},
                                         {"BM_ModelObjectBuilds", "BM_PlainTreeAllocations"},
                                         {"BM_MeshBonePalettes", "BM_PaletteBytesMemcpy"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
