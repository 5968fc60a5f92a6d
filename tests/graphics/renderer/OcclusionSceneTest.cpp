// The occlusion scene over test nodes and objects: how each node type and material class is
// registered, the node and object flags it follows, re-adding and removing, the seen flags of a
// frame, the fade factor, and the colour switch of the depth pre-pass states.

#include "tests/graphics/renderer/OcclusionTestSupport.h"

#include "graphics/materials/MaterialState.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/scene/SpeedTreeForest.h"
#include "graphics/scene/SpeedTreeInstance.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/ShadowMaps.h"

#include <algorithm>
#include <utility>

namespace OcclusionTest
{
using Graphics::IRenderableNode;

// Registers nodes and objects with an occlusion scene and reads the outcome back from the library
// objects behind their occlusion records. A node's record leads to a main object and, for some
// shadow casters, a shadow object; an object handled as a whole has a record with two library
// objects instead. The tests then change flags, the fade factor or the camera and check that the
// library properties, render flags and visible list follow. Flags, bounds and fadeability are
// mostly set before the node is added, because registration reads them.
class OcclusionScene : public OcclusionFixture
{
};

TEST_F(OcclusionScene, AForestJoinsByItsBoxOnceItHasTrees)
{
    // Declared ahead of the trees made from it, so it is destroyed after them.
    GraphicsStructures::SpeedTreeModel model(nullptr, 0);
    GraphicsStructures::SpeedTreeForest forest(YDBase::YDString(u"chunk"), 0);
    // With no trees there is no box to register. The call does not fail, it just leaves the node
    // without a record, and the forest is handed over again below once it has trees.
    scene->AddRenderableNode(&forest);
    EXPECT_EQ(forest.GetOcclusionRecord(), nullptr) << "no trees, no record";

    std::unique_ptr<GraphicsStructures::SpeedTreeInstance> trees[2] = {model.CreateInstance(), model.CreateInstance()};
    trees[0]->SetPosition(Math::Vector4f(-4.0f, 1.0f, -20.0f, 1.0f));
    trees[1]->SetPosition(Math::Vector4f(6.0f, 3.0f, -30.0f, 1.0f));
    for (auto& tree : trees)
        forest.AddInstance(tree.get());
    scene->AddRenderableNode(&forest);
    Umbra::Object* main = MainObject(forest);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getModel()->getKind(), Umbra::Model::OBB);
    EXPECT_FALSE(main->test(Umbra::Object::UNBOUNDED));
    EXPECT_TRUE(main->test(Umbra::Object::OCCLUDER));
    // The box is in world space already.
    EXPECT_EQ(main->getObjectToCellMatrix(), Umbra::Matrix4x4());
    // The forest leaves the scene first, while its trees and so its box are still there.
    scene->RemoveRenderableNode(&forest);
    // The test owns the trees, and being declared later they are destroyed before the forest.
    // Taking them out here means the forest holds none of them when they go.
    forest.RemoveAllInstances();
}

// Each row sets up one node, registers it, and compares the library objects with the last five
// columns. A mesh takes its box from its occluder bounds, and its material class and flags decide
// the rest. For example, the transparent mesh keeps its box but loses the occluder property.
TEST_F(OcclusionScene, EachNodeTypeAndMaterialClassGetsItsModelAndProperties)
{
    struct Case
    {
        const char* name;
        uint32_t type;  // 1: a scene graph mesh
        const char* material;
        // Gives the mesh occluder bounds. Without them it has no box and becomes unbounded, yet an
        // opaque one still counts as an occluder.
        bool occluderChunk;
        uint32_t nodeFlags;
        // Flags of the owning object, not of the node; the same bit can mean something else in
        // nodeFlags.
        uint32_t ownerFlags;
        // Set on meshes alone. A shadow object needs this and 0x10000 on the owner: with the
        // caster flag but owner flags 0, the third row expects none.
        bool castsShadows;
        // What the record holds.
        bool box;
        // Independent of the box: the sky dome mesh and the sprite emitter have a box and are
        // still unbounded.
        bool unbounded;
        bool occluder;
        // Hidden (0x400) and disabled (0x200) clear this property but leave the occluder property
        // as it was.
        bool enabled;
        bool shadowObject;
    };
    const Case cases[] = {
        {"opaque mesh with occluder", 1, "opaque", true, 0, 0, false, true, false, true, true, false},
        {"casting mesh, node-level shadows", 1, "opaque", true, 0, 0x10000, true, true, false, true, true, true},
        {"casting mesh, object-level shadows", 1, "opaque", true, 0, 0, true, true, false, true, true, false},
        {"transparent mesh", 1, "transparent", true, 0, 0, false, true, false, false, true, false},
        {"3dgui mesh", 1, "3dgui", true, 0, 0, false, false, true, false, true, false},
        {"mesh without occluder chunk", 1, "opaque", false, 0, 0, false, false, true, true, true, false},
        {"mesh flagged never occluder", 1, "opaque", true, 0x40, 0, false, true, false, false, true, false},
        {"hidden mesh", 1, "opaque", true, 0x400, 0, false, true, false, true, false, false},
        {"disabled mesh", 1, "opaque", true, 0x200, 0, false, true, false, true, false, false},
        {"fading-out mesh", 1, "opaque", true, 0x10, 0, false, true, false, false, true, false},
        {"sky dome mesh", 1, "opaque", true, 0, 0x1000, false, true, true, false, true, false},
        {"terrain", 8, nullptr, false, 0, 0, false, false, true, true, true, false},
        {"cloth", 10, nullptr, false, 0, 0, false, false, true, true, true, false},
        {"sprite emitter", 6, nullptr, false, 0, 0, false, true, true, false, true, false},
        {"mesh-particle emitter", 19, nullptr, false, 0, 0, false, false, true, false, true, false},
        {"weapon trail", 21, nullptr, false, 0, 0, false, false, true, false, true, false},
        {"emitter group", 22, nullptr, false, 0, 0, false, false, true, false, true, false},
        {"other type", 30, nullptr, false, 0, 0, false, false, true, false, true, false},
        {"other type, owner asks for its sphere", 30, nullptr, false, 0, 0x40, false, false, false, true, true, false},
        {"other type, owner without bounds", 30, nullptr, false, 0, 0x240, false, false, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both kinds of owner are made for every row and carry the row's flags, though just one of
        // them is used. They are declared before the plain node, so they outlive it.
        MeshObject owner(c.ownerFlags);
        TestObject plainOwner;
        plainOwner.SetFlags(c.ownerFlags);
        std::unique_ptr<TestNode> plain;
        IRenderableNode* node = nullptr;
        if (c.type == 1)
        {
            TestMesh* mesh = owner.Add("mesh", Instance(c.material), At(5.0f, 0.0f, -20.0f));
            if (c.occluderChunk)
                mesh->SetOccluderBounds(Math::Vector4f(-1.0f, -2.0f, -3.0f, 1.0f), Math::Vector4f(1.0f, 2.0f, 3.0f, 1.0f));
            mesh->SetCastsShadows(c.castsShadows);
            node = mesh;
        }
        else
        {
            // The owner is passed in because registration also depends on its flags: the same type
            // 30 node is unbounded with 0 and bounded by a sphere with 0x40.
            plain = std::make_unique<TestNode>("node", c.type, nullptr, &plainOwner);
            plain->world = At(0.0f, 3.0f, -10.0f);
            plain->sphereRadius = 2.0f;
            node = plain.get();
        }
        // Set before the node is added, so the row tests what registration makes of the flags, not
        // what a later update does.
        node->SetRenderFlags(node->GetRenderFlags() | c.nodeFlags);
        scene->AddRenderableNode(node);

        Graphics::OcclusionRecord* record = node->GetOcclusionRecord();
        ASSERT_NE(record, nullptr);
        Umbra::Object* main = MainObject(*node);
        ASSERT_NE(main, nullptr);
        // The record holds a model just for a box of the node's own. In the sphere row it stays
        // null, because the library object uses the scene's shared sphere.
        EXPECT_EQ(record->model != nullptr, c.box);
        EXPECT_EQ(main->getModel()->getKind() == Umbra::Model::OBB, c.box);
        EXPECT_EQ(main->test(Umbra::Object::UNBOUNDED), c.unbounded);
        EXPECT_EQ(main->test(Umbra::Object::OCCLUDER), c.occluder);
        EXPECT_EQ(main->test(Umbra::Object::ENABLED), c.enabled);
        ASSERT_EQ(record->shadowObject != nullptr, c.shadowObject);
        if (c.shadowObject)
        {
            auto* shadow = static_cast<Umbra::Object*>(record->shadowObject);
            EXPECT_FALSE(shadow->test(Umbra::Object::OCCLUDER));
            // The shadow object has the same transform but lives in another cell than the main
            // one, so the two are kept apart in the library.
            EXPECT_NE(shadow->getCell(), main->getCell());
            EXPECT_EQ(shadow->getObjectToCellMatrix(), main->getObjectToCellMatrix());
        }
        if (c.box)
        {
            // The node's world matrix as the library takes it: translation in the fourth row.
            EXPECT_EQ(main->getObjectToCellMatrix().m[3][0], c.type == 1 ? 5.0f : 0.0f);
            EXPECT_EQ(main->getObjectToCellMatrix().m[3][2], c.type == 1 ? -20.0f : -10.0f);
        }
        // Compared for equality, not as a bit test: the last row's 0x240 contains 0x40 as well,
        // but its 0x200 leaves the node unbounded and without a sphere transform. The radius 2 and
        // the height 3 given to the node above come back here as scale and translation.
        if (c.ownerFlags == 0x40)
        {
            // The shared sphere scaled and moved onto the node's own sphere.
            EXPECT_EQ(main->getObjectToCellMatrix().m[0][0], 2.0f);
            EXPECT_EQ(main->getObjectToCellMatrix().m[3][1], 3.0f);
        }
        // The user pointer is the way back from a library object to the scene's side. For a node
        // registered on its own it names the node and leaves the object null.
        auto* data = static_cast<Renderer::OcclusionUserData*>(main->getUserPointer());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->node, node);
        EXPECT_EQ(data->object, nullptr);
        // Done inside the loop, while the node and its owner still exist.
        scene->RemoveRenderableNode(node);
        EXPECT_EQ(node->GetOcclusionRecord(), nullptr);
    }
    EXPECT_EQ(scene->GetNodeCount(), 0u);
}

TEST_F(OcclusionScene, RecordsFollowFlagChangesAndAreReplacedOrReleasedWithoutLeaks)
{
    // The scene's own library objects are already in this count, so the checks below compare
    // against it and not against zero.
    const size_t start = Umbra::Control::LiveCount();
    // This owner flag together with the caster flag below gives the mesh a second library object,
    // so the test covers both.
    MeshObject owner(0x10000);
    TestMesh* mesh = owner.Add("mesh", Instance("opaque"));
    mesh->SetOccluderBounds(Math::Vector4f(0.0f, 0.0f, 0.0f, 1.0f), Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    mesh->SetCastsShadows(true);
    scene->AddRenderableNode(mesh);
    const size_t registered = Umbra::Control::LiveCount();
    EXPECT_EQ(registered, start + 3);  // main and shadow object, the box

    // Adding again replaces the record: the old objects are gone, nothing more is alive.
    scene->AddRenderableNode(mesh);
    EXPECT_EQ(Umbra::Control::LiveCount(), registered);
    EXPECT_EQ(scene->GetNodeCount(), 1u);

    // Fetched after the second add, since that one replaced the objects of the first.
    Umbra::Object* main = MainObject(*mesh);
    auto* shadow = static_cast<Umbra::Object*>(mesh->GetOcclusionRecord()->shadowObject);
    ASSERT_NE(shadow, nullptr);
    // The new flags go in first and the update is then told the old ones, which is the order
    // UpdateOcclusionFlags expects: it can compare the two and act on the bits that differ.
    auto change = [&](uint32_t flags)
    {
        const uint32_t before = mesh->GetRenderFlags();
        mesh->SetRenderFlags(flags);
        mesh->UpdateOcclusionFlags(static_cast<int32_t>(before));
    };
    const uint32_t base = mesh->GetRenderFlags();
    // Each of the three bits is enough by itself to disable both library objects, and clearing it
    // enables both again.
    for (uint32_t hiding : {0x100u, 0x200u, 0x400u})
    {
        change(base | hiding);
        EXPECT_FALSE(main->test(Umbra::Object::ENABLED)) << hiding;
        EXPECT_FALSE(shadow->test(Umbra::Object::ENABLED)) << hiding;
        change(base);
        EXPECT_TRUE(main->test(Umbra::Object::ENABLED)) << hiding;
        EXPECT_TRUE(shadow->test(Umbra::Object::ENABLED)) << hiding;
    }
    // Hidden by another bit: still disabled.
    change(base | 0x100);
    // One change clears 0x100 and sets 0x200. The object must stay disabled, so clearing one
    // hiding bit may not enable it while another is set.
    change(base | 0x200);
    EXPECT_FALSE(main->test(Umbra::Object::ENABLED));
    // Goes straight from 0x200 to 0x10: the mesh is enabled again but stops occluding, as it
    // should no longer cover what is behind it while it fades out.
    change(base | 0x10);
    EXPECT_FALSE(main->test(Umbra::Object::OCCLUDER));
    EXPECT_TRUE(main->test(Umbra::Object::ENABLED));
    change(base);
    EXPECT_TRUE(main->test(Umbra::Object::OCCLUDER));
    EXPECT_EQ(mesh->GetCachedProgramVersion(), -1);

    // A node that never occludes keeps its property whatever 0x10 does.
    TestNode trail("trail", IRenderableNode::kTypeWeaponTrail);
    scene->AddRenderableNode(&trail);
    trail.SetRenderFlags(trail.GetRenderFlags() | 0x10);
    // The old value is rebuilt by masking out the bit just set, so the update sees 0x10 as newly
    // set.
    trail.UpdateOcclusionFlags(static_cast<int32_t>(trail.GetRenderFlags() & ~0x10u));
    EXPECT_FALSE(MainObject(trail)->test(Umbra::Object::OCCLUDER));

    scene->RemoveRenderableNode(mesh);
    scene->RemoveRenderableNode(&trail);
    // Back to the baseline: the main object, the shadow object, the box and the trail's object are
    // all released.
    EXPECT_EQ(Umbra::Control::LiveCount(), start);

    // A node that outlives its scene, and one destroyed while registered, release cleanly.
    scene->AddRenderableNode(&trail);
    {
        // Lives in this block alone. Its destruction must take it out of the scene by itself, and
        // the node count falls from 2 to 1 with no remove call.
        TestNode shortLived("short", IRenderableNode::kTypeTerrain);
        scene->AddRenderableNode(&shortLived);
        EXPECT_EQ(scene->GetNodeCount(), 2u);
    }
    EXPECT_EQ(scene->GetNodeCount(), 1u);
    // The trail is still registered here, so its record outlives the scene.
    scene.reset();
    // Drops that record after the scene has gone. It has to go before the count below, which
    // expects nothing of the trail to be left.
    trail.SetOcclusionRecord(nullptr);
    EXPECT_EQ(Umbra::Control::LiveCount(), start - 5);  // the scene's cells, camera and sphere went
}

TEST_F(OcclusionScene, AFrameMarksWhatItSeesAndObjectsAreRegisteredByTheirFlags)
{
    // At the origin without rotation the camera looks down negative z, so z -10 and -12 are in
    // front of it and z 30 is behind.
    camera.SetTransform(Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion());
    // Per node: two meshes in front of the camera, one behind.
    MeshObject front;
    TestMesh* a = front.Add("a", Instance("opaque"), At(0.0f, 0.0f, -10.0f));
    TestMesh* b = front.Add("b", Instance("opaque"), At(1.0f, 0.0f, -12.0f));
    // In front of the camera like its neighbour, so its hidden flag is the one reason for it to be
    // absent from the visible list.
    b->SetRenderFlags(b->GetRenderFlags() | IRenderableNode::kFlagHidden);
    MeshObject behind;
    TestMesh* back = behind.Add("back", Instance("opaque"), At(0.0f, 0.0f, 30.0f));
    for (TestMesh* mesh : {a, b, back})
        mesh->SetOccluderBounds(Math::Vector4f(-1.0f, -1.0f, -1.0f, 1.0f), Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    // A weapon trail alone lists its node but does not mark its owner seen.
    TestObject trailOwner;
    TestNode trail("trail", IRenderableNode::kTypeWeaponTrail, nullptr, &trailOwner);
    trailOwner.nodes.Add(&trail);
    // Handled as a whole: two sphere objects, its nodes flagged; a hidden one adds nothing.
    MeshObject whole(0x100);
    whole.object->SetBounds(Math::Vector4f(-1.0f, -1.0f, -1.0f, 1.0f), Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    whole.object->SetPosition(Math::Vector4f(0.0f, 0.0f, -10.0f, 1.0f));
    TestMesh* w1 = whole.Add("w1", Instance("opaque"));
    TestMesh* w2 = whole.Add("w2", Instance("transparent"));
    // 0x02 hides the object. It still gets a record, but the library object in it is disabled.
    MeshObject wholeHidden(0x100 | 0x02);
    wholeHidden.Add("h1", Instance("opaque"));
    TestObject empty;

    for (Graphics::IBaseObject* object : std::initializer_list<Graphics::IBaseObject*>{
             front.object.get(), behind.object.get(), &trailOwner, whole.object.get(), wholeHidden.object.get(), &empty})
    {
        scene->AddObject(object);
        sceneInstance.objects.push_back(object);
    }
    // An object with no nodes is marked seen as soon as it is added; no frame has been resolved
    // yet.
    EXPECT_TRUE(empty.GetFlags() & Renderer::kObjectSeenFlag);
    // Adding the whole object sets 0x08 on its opaque mesh.
    EXPECT_EQ(w1->GetRenderFlags() & 0x08, 0x08u);
    EXPECT_EQ(w2->GetRenderFlags() & 0x08, 0u);  // a transparent material is left alone
    GraphicsStructures::ObjectOcclusionRecord* record = whole.object->GetOcclusionRecord();
    ASSERT_NE(record, nullptr);
    // Of the two library objects of a whole object, the first can occlude and the second cannot.
    EXPECT_TRUE(static_cast<Umbra::Object*>(record->first)->test(Umbra::Object::OCCLUDER));
    EXPECT_FALSE(static_cast<Umbra::Object*>(record->second)->test(Umbra::Object::OCCLUDER));
    EXPECT_FALSE(static_cast<Umbra::Object*>(wholeHidden.object->GetOcclusionRecord()->first)->test(Umbra::Object::ENABLED));

    // Marked seen by hand before the frame, so the check below proves that a frame also clears the
    // flag on objects it does not see.
    behind.object->SetFlags(Renderer::kObjectSeenFlag);
    scene->ResolveVisibility(&camera);
    const std::vector<IRenderableNode*>& visible = scene->GetCommander().GetVisibleNodes();
    // The list holds nodes even for a whole object: seeing it adds both its meshes, the
    // transparent one included. Missing are b, which is hidden, back, which is behind the camera,
    // and h1, whose object is hidden.
    EXPECT_EQ(visible, (std::vector<IRenderableNode*>{a, &trail, w1, w2}));
    EXPECT_TRUE(front.object->GetFlags() & Renderer::kObjectSeenFlag);
    EXPECT_TRUE(whole.object->GetFlags() & Renderer::kObjectSeenFlag);
    EXPECT_FALSE(behind.object->GetFlags() & Renderer::kObjectSeenFlag);
    EXPECT_FALSE(trailOwner.GetFlags() & Renderer::kObjectSeenFlag);
    EXPECT_FALSE(wholeHidden.object->GetFlags() & Renderer::kObjectSeenFlag);
    EXPECT_EQ(scene->GetSceneCamera(), &camera);

    // A disabled scene and a null camera resolve nothing; so does a quiet resolve.
    scene->SetDisabled(true);
    // Emptied so that whatever it holds afterwards comes from the two calls below, neither of
    // which may reach the library.
    Umbra::Control::ClearCommandLog();
    scene->ResolveVisibility(&camera);
    scene->SetDisabled(false);
    scene->ResolveVisibility(nullptr);
    EXPECT_TRUE(Umbra::Control::CommandLog().empty());
    // The quiet resolve does run the library, as its command log shows below, but sends nothing to
    // the recording driver.
    const auto log = Logged([&] { scene->ResolveVisibilityQuietly(); });
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Umbra::Control::CommandLog().empty());

    for (Graphics::IBaseObject* object : sceneInstance.objects)
        scene->RemoveObject(object);
    EXPECT_EQ(whole.object->GetOcclusionRecord(), nullptr);
    EXPECT_EQ(a->GetOcclusionRecord(), nullptr);
    EXPECT_EQ(trail.GetOcclusionRecord(), nullptr);
    EXPECT_EQ(scene->GetNodeCount(), 0u);
}

TEST_F(OcclusionScene, TheFadeFactorHidesShowsThroughAndRestoresFadeableMeshes)
{
    MeshObject object;
    TestMesh* fadeable = object.Add("fadeable", Instance("opaque"));
    fadeable->SetFadeable(true);
    TestMesh* solid = object.Add("solid", Instance("opaque"));
    TestMesh* taken = object.Add("taken", Instance("opaque"));
    taken->SetFadeable(true);
    // Claims the override before any fade, so the scene finds it held by another owner and has to
    // pass this mesh by, although it is fadeable.
    taken->GetMaterialObjectInstance()->GetOpacityOverride().Acquire(Graphics::OpacityOverride::kOwnerAreaStreaming);
    sceneInstance.objects.push_back(object.object.get());
    scene->AddObject(object.object.get());
    Umbra::Object* main = MainObject(*fadeable);
    Graphics::OpacityOverride& override = fadeable->GetMaterialObjectInstance()->GetOpacityOverride();

    scene->SetFadeFactor(0.0f, false);
    EXPECT_EQ(Renderer::YdrinUmbraScene::GetCurrentFadeFactor(), 0.0f);
    // The mask covers the two bits the fade uses. At factor 0 both are set and 0x100 disables the
    // library object; at 0.5 just 0x001 remains; at 1 both are clear.
    EXPECT_EQ(fadeable->GetRenderFlags() & 0x101, 0x101u);
    EXPECT_FALSE(main->test(Umbra::Object::ENABLED));
    EXPECT_EQ(solid->GetRenderFlags() & 0x101, 0u);
    EXPECT_TRUE(MainObject(*solid)->test(Umbra::Object::OCCLUDER));

    scene->SetFadeFactor(0.5f, false);
    EXPECT_EQ(fadeable->GetRenderFlags() & 0x101, 0x001u);
    EXPECT_TRUE(main->test(Umbra::Object::ENABLED));
    // Half faded, the mesh is drawn but no longer occludes, since what lies behind it has to show
    // through.
    EXPECT_FALSE(main->test(Umbra::Object::OCCLUDER));
    EXPECT_EQ(override.GetOwner(), Graphics::OpacityOverride::kOwnerOcclusionFade);
    const std::vector<std::pair<uint32_t, uint32_t>> expected{{11, 1}, {5, 12}, {6, 13}};
    std::vector<std::pair<uint32_t, uint32_t>> states;
    for (const Graphics::DeviceStateEntry& entry : override.GetRenderStates())
        states.emplace_back(entry.state, entry.value);
    // Compared as an ordered list, so an extra entry or another order fails too.
    EXPECT_EQ(states, expected);
    ASSERT_NE(override.GetOpacityValue(), nullptr);
    EXPECT_EQ(*override.GetOpacityValue(), 0.5f);
    // A mesh whose override somebody else holds is left as it is.
    EXPECT_EQ(taken->GetRenderFlags() & 0x101, 0u);
    EXPECT_EQ(taken->GetMaterialObjectInstance()->GetOpacityOverride().GetOwner(),
              Graphics::OpacityOverride::kOwnerAreaStreaming);

    scene->SetFadeFactor(1.0f, false);
    // Back at 1 the mesh has its flags and occluder property again, and the override is given up
    // for others to take.
    EXPECT_EQ(fadeable->GetRenderFlags() & 0x101, 0u);
    EXPECT_TRUE(main->test(Umbra::Object::OCCLUDER));
    EXPECT_TRUE(override.IsFree());

    // The same value again does nothing unless forced; with fading off the scene stays at 1.
    main->set(Umbra::Object::OCCLUDER, false);
    // The property was switched off by hand as a probe: the unforced call leaves it off, while the
    // forced one below goes through the meshes and switches it on again.
    scene->SetFadeFactor(1.0f, false);
    EXPECT_FALSE(main->test(Umbra::Object::OCCLUDER));
    scene->SetFadeFactor(1.0f, true);
    EXPECT_TRUE(main->test(Umbra::Object::OCCLUDER));
    // There are two factors: the static one takes the 0 even with fading off, while the scene's
    // own stays at 1 and its meshes are not touched.
    scene->SetFadingEnabled(false);
    scene->SetFadeFactor(0.0f, false);
    EXPECT_EQ(Renderer::YdrinUmbraScene::GetCurrentFadeFactor(), 0.0f);
    EXPECT_EQ(scene->GetFadeFactor(), 1.0f);
    EXPECT_EQ(fadeable->GetRenderFlags() & 0x101, 0u);

    // A node added while the fade hides it comes in hidden.
    scene->SetFadingEnabled(true);
    // Not forced, yet it has to take hold although the static factor already reads 0. The mesh
    // added next relies on it.
    scene->SetFadeFactor(0.0f, false);
    MeshObject later;
    TestMesh* late = later.Add("late", Instance("opaque"));
    late->SetFadeable(true);
    // This object is not put into the scene instance's list and no factor is set before the
    // checks, so the hiding comes from the add itself.
    scene->AddObject(later.object.get());
    EXPECT_EQ(late->GetRenderFlags() & 0x100, 0x100u);
    EXPECT_FALSE(MainObject(*late)->test(Umbra::Object::ENABLED));
    // The current factor is static and outlasts this scene, so it is put back to 1.
    scene->SetFadeFactor(1.0f, false);
    // The test acquired this override itself, so it releases it as well.
    taken->GetMaterialObjectInstance()->GetOpacityOverride().Release();
}

TEST_F(OcclusionScene, MeshObjectsSwitchOnlyTheMarkedMeshes)
{
    MeshObject object;
    TestMesh* switched = object.Add("switched", Instance("opaque"));
    // Marked before the object is added. The unmarked mesh beside it shows that the switch passes
    // others by.
    switched->SetSwitchedWithMeshObjects(true);
    TestMesh* plain = object.Add("plain", Instance("opaque"));
    scene->AddObject(object.object.get());
    scene->SetMeshObjectsEnabled(false);
    EXPECT_FALSE(MainObject(*switched)->test(Umbra::Object::ENABLED));
    EXPECT_TRUE(MainObject(*plain)->test(Umbra::Object::ENABLED));
    scene->SetMeshObjectsEnabled(true);
    EXPECT_TRUE(MainObject(*switched)->test(Umbra::Object::ENABLED));
}

TEST_F(OcclusionScene, TheColourDepthPassSetsTheThreeStatesOnlyOnAChange)
{
    // The three states that the colour switch writes to. They are written out with mask 0 before
    // the manager is asked for them.
    const char* names[] = {"DepthPass.sta", "ColorDepthPass.sta", "ColorDepthPassTwoSided.sta"};
    for (const char* name : names)
        WriteState(Fixtures::MaterialStateFile{name, {}}.DeviceState("DS_COLORWRITEMASK", "0").DeviceState("DS_ZENABLE", "TRUE"));
    // Keeps hold of the states, so that the test reads and changes the same ones as the switch.
    std::vector<Graphics::MaterialStatePointer> held;
    for (const char* name : names)
        held.push_back(Graphics::MaterialStateManager::GetInstance().GetState(MaterialTest::Wide(name)));
    // Reads the masks afresh on each call, in the order of the names above.
    auto masks = [&]
    {
        std::vector<uint32_t> values;
        for (const Graphics::MaterialStatePointer& state : held)
            values.push_back(state.Get()->FindDeviceState(Renderer::kOcclusionColourWriteState)->value);
        return values;
    };
    Renderer::SetColourDepthPass(true);
    EXPECT_EQ(masks(), (std::vector<uint32_t>{15, 15, 15}));
    // Set to what it is, the states are not touched.
    held[1].Get()->FindDeviceState(Renderer::kOcclusionColourWriteState)->value = 7;
    // The 7 planted in the second state is a marker: if the repeated call wrote the masks again,
    // it would have become 15.
    Renderer::SetColourDepthPass(true);
    EXPECT_EQ(masks(), (std::vector<uint32_t>{15, 7, 15}));
    // A real change writes all three, the one holding the marker included.
    Renderer::SetColourDepthPass(false);
    EXPECT_EQ(masks(), (std::vector<uint32_t>{0, 0, 0}));
}
}

namespace OcclusionTest
{
// With shadows on, a frame's visibility query is followed by each shadow map's query from the
// light through the occlusion library: objects in the light's view cast, those the camera sees
// stay ordinary, the others are drawn as caster-only and join the visible list.
TEST_F(OcclusionScene, ShadowCastersAreFoundFromTheLightAndUnseenOnesJoinTheFrameAsCasterOnly)
{
    // The globals come first, then the quality, the maps and the switch. The end of the test
    // undoes this in reverse order.
    Renderer::StartRendererGlobals(&driver, u"fxtest_no_library");
    Renderer::SetShadowQuality(2);
    Renderer::InitialiseShadowMaps();
    Renderer::EnableShadows(true);
    ASSERT_TRUE(Renderer::ShadowsEnabled());
    camera.SetTransform(Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion());

    // Handled as wholes: one object before the camera, one behind it, one behind it that casts
    // nothing and one far outside the light's view.
    auto Whole = [&](const char* label, float x, float z, bool casts)
    {
        auto object = std::make_unique<MeshObject>(0x100);
        object->object->SetBounds(Math::Vector4f(-1.0f, -1.0f, -1.0f, 1.0f), Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        object->object->SetPosition(Math::Vector4f(x, 0.0f, z, 1.0f));
        // The raw mesh pointer stays good after the return, because the object that holds the mesh
        // is moved by its owning pointer and does not change its address.
        TestMesh* mesh = object->Add(label, Instance("opaque"));
        mesh->SetCastsShadows(casts);
        return std::pair{std::move(object), mesh};
    };
    auto [seen, seenMesh] = Whole("seen", 0.0f, -5.0f, true);
    auto [unseen, unseenMesh] = Whole("unseen", 0.0f, 30.0f, true);
    // Two units beside the unseen caster and just as far behind the camera, so the caster flag is
    // what sets them apart.
    auto [dark, darkMesh] = Whole("dark", 2.0f, 30.0f, false);
    auto [away, awayMesh] = Whole("away", 5000.0f, 30.0f, true);
    for (MeshObject* object : {seen.get(), unseen.get(), dark.get(), away.get()})
    {
        scene->AddObject(object->object.get());
        sceneInstance.objects.push_back(object->object.get());
    }

    // Runs before the visibility pass, which then queries from the light for the maps set up here.
    Renderer::UpdateShadowMaps(&sceneInstance, &camera);
    // Read after the update, so it is the number that this frame's shadow masks are stamped with.
    const uint32_t frame = Renderer::GetShadowFrameCounter();
    scene->ResolveVisibility(&camera);
    const std::vector<IRenderableNode*>& visible = scene->GetCommander().GetVisibleNodes();
    EXPECT_NE(std::find(visible.begin(), visible.end(), seenMesh), visible.end());
    EXPECT_NE(std::find(visible.begin(), visible.end(), unseenMesh), visible.end());
    EXPECT_EQ(std::find(visible.begin(), visible.end(), darkMesh), visible.end());
    EXPECT_EQ(std::find(visible.begin(), visible.end(), awayMesh), visible.end());

    // A render flag of the node. The same value among an object's flags, as in the tests above,
    // asks for node-level shadows instead.
    constexpr uint32_t kCasterOnly = 0x10000;
    // An object seen by the camera can cast as well: it gets a mask and this frame's number but is
    // not marked caster-only.
    EXPECT_NE(seenMesh->GetShadowMask(), 0u);
    EXPECT_EQ(seenMesh->GetShadowMaskFrame(), frame);
    EXPECT_EQ(seenMesh->GetRenderFlags() & kCasterOnly, 0u);
    EXPECT_NE(unseenMesh->GetShadowMask(), 0u);
    EXPECT_EQ(unseenMesh->GetShadowMaskFrame(), frame);
    // Behind the camera but in the light's view: it joins the visible list for its shadow alone,
    // with its cached program version at -1.
    EXPECT_EQ(unseenMesh->GetRenderFlags() & kCasterOnly, kCasterOnly);
    EXPECT_EQ(unseenMesh->GetCachedProgramVersion(), -1);
    // A mask of 0 for both, for different reasons: one does not cast, the other is 5000 units to
    // the side and outside the light's view.
    EXPECT_EQ(darkMesh->GetShadowMask(), 0u);
    EXPECT_EQ(awayMesh->GetShadowMask(), 0u);
    EXPECT_TRUE(Renderer::GetNearShadowMap()->casters.empty()) << "handed to the frame and emptied";

    // The objects are locals of this test, so they leave the scene and the instance's list of raw
    // pointers before they are destroyed.
    for (Graphics::IBaseObject* object : sceneInstance.objects)
        scene->RemoveObject(object);
    sceneInstance.objects.clear();
    Renderer::EnableShadows(false);
    Renderer::ShutdownShadowMaps();
    Renderer::StopRendererGlobals();
}
}
