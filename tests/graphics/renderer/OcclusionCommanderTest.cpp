// The occlusion services and commander on the recording driver: the library's start and end, the
// depth pre-pass with its clears and device states, the flush order seen in the draws, queries
// with one GPU and with several, and the hand-over of the visible nodes to the camera's queue.

#include "tests/graphics/renderer/OcclusionTestSupport.h"

#include "graphics/materials/MaterialClassMask.h"
#include "graphics/materials/MaterialStateManager.h"
#include "graphics/scene/SceneInstance.h"

#include <algorithm>

namespace OcclusionTest
{
using Graphics::IRenderableNode;
using Lines = std::vector<std::string>;

class OcclusionCommander : public OcclusionFixture
{
protected:
    void SetUp() override
    {
        OcclusionFixture::SetUp();
        rock = Instance("opaque");
        camera.SetTransform(Math::Vector3f(0.0f, 0.0f, 0.0f), Math::Quaternion());
    }
    // The instance goes while the material managers and the driver still exist.
    void TearDown() override
    {
        scene.reset();
        rock.reset();
        OcclusionFixture::TearDown();
    }
    // A terrain node (always passes, always occludes) at that distance down -z.
    std::unique_ptr<TestNode> Terrain(const std::string& label, float distance)
    {
        auto node = std::make_unique<TestNode>(label, IRenderableNode::kTypeTerrain, rock.get());
        node->world = At(0.0f, 0.0f, -distance);
        scene->AddRenderableNode(node.get());
        return node;
    }
    // Only the lines that matter here: draws, clears, the two device states, the occlusion
    // renderer and the flush of the frame.
    static Lines Relevant(const Lines& log)
    {
        Lines kept;
        for (const std::string& line : log)
            if (line.find("Render") != std::string::npos || line.rfind("Clear", 0) == 0 ||
                line.rfind("SetRenderState(30", 0) == 0 || line.rfind("SetRenderState(32", 0) == 0 ||
                line.find("Query") != std::string::npos || line.rfind("Flush", 0) == 0 ||
                line.rfind("CopyBackBuffer", 0) == 0)
                kept.push_back(line);
        return kept;
    }

    std::unique_ptr<Graphics::MaterialObjectInstance> rock;
};

TEST_F(OcclusionCommander, TheServicesStartAndEndTheLibraryOnce)
{
    EXPECT_TRUE(Umbra::Library::isInitialised());
    EXPECT_TRUE(Renderer::IsOcclusionInitialised());
    EXPECT_EQ(Renderer::GetOcclusionRenderer(), driver.occlusion.get());
    EXPECT_FALSE(Renderer::IsMultiGpu());
    EXPECT_FALSE(Renderer::IsDepthPassDisabled());
    EXPECT_EQ(Renderer::GetDepthWriteSemanticId(0), Graphics::GetSemanticNameId(u"DepthWrite"));
    EXPECT_EQ(Renderer::GetDepthWriteSemanticId(2), Graphics::GetSemanticNameId(u"DepthWriteLowLOD"));
    ASSERT_NE(Renderer::GetOcclusionNullQueue(), nullptr);
    // A second start keeps what runs.
    Renderer::IUmbraRenderer* renderer = Renderer::GetOcclusionRenderer();
    EXPECT_TRUE(Renderer::InitialiseOcclusion(true));
    EXPECT_EQ(Renderer::GetOcclusionRenderer(), renderer);

    scene.reset();
    EXPECT_EQ(Logged([] { Renderer::ShutdownOcclusion(); }), (Lines{"ReleaseOcclusionRenderer()"}));
    EXPECT_FALSE(Umbra::Library::isInitialised());
    EXPECT_EQ(Renderer::GetOcclusionNullQueue(), nullptr);
    Renderer::ShutdownOcclusion();

    // The toolset's services run the library just the same.
    ASSERT_TRUE(Renderer::InitialiseOcclusion(true));
    Renderer::YdrinUmbraScene toolScene(nullptr);
    TestNode node("node", IRenderableNode::kTypeTerrain);
    toolScene.AddRenderableNode(&node);
    EXPECT_NE(MainObject(node), nullptr);
    toolScene.RemoveRenderableNode(&node);
}

TEST_F(OcclusionCommander, TheDepthPrePassClearsDrawsOccludersAndSetsItsStates)
{
    driver.capabilities.driverMultisample = true;
    auto far = Terrain("far", 30.0f), nearest = Terrain("near", 10.0f), middle = Terrain("middle", 20.0f);
    nearest->noteDepthPass = true;
    // An object handled as a whole gives its meshes to the colour depth pass, drawn far to near.
    MeshObject whole(0x100);
    whole.object->SetBounds(Math::Vector4f(-9.0f, -9.0f, -9.0f, 1.0f), Math::Vector4f(9.0f, 9.0f, 9.0f, 1.0f));
    whole.object->SetPosition(Math::Vector4f(0.0f, 0.0f, -15.0f, 1.0f));
    whole.Add("colour-near", Instance("opaque"), At(0.0f, 0.0f, -12.0f));
    whole.Add("colour-far", Instance("opaque"), At(0.0f, 0.0f, -18.0f));
    scene->AddObject(whole.object.get());

    const Lines depthOnly{"SetQueryCamera()", "Clear(2)", "SetRenderState(30, 1)", "near Render in depth pass", "middle Render",
                          "far Render", "SetRenderState(32, 15)", "Clear(1)", "SetRenderState(30, 1)", "far Render",
                          "near Render", "middle Render", "colour-near Render", "colour-far Render",
                          "FlushOcclusionRenderer()", "SetRenderState(30, 0)"};
    EXPECT_EQ(Relevant(Logged([&] { scene->ResolveVisibility(&camera); })), depthOnly);
    EXPECT_FALSE(Renderer::IsInDepthPass());

    Renderer::SetColourDepthPass(true);
    const Lines colour{"SetQueryCamera()", "Clear(3)", "SetRenderState(30, 1)", "near Render in depth pass", "middle Render",
                       "far Render", "colour-far Render", "colour-near Render", "SetRenderState(32, 15)", "Clear(1)"};
    const Lines withColour = Relevant(Logged([&] { scene->ResolveVisibility(&camera); }));
    EXPECT_EQ(Lines(withColour.begin(), withColour.begin() + static_cast<long>(colour.size())), colour);

    // Without the pre-pass switch there is no depth pass at all.
    Renderer::SetDepthPrePass(false);
    const Lines plain = Relevant(Logged([&] { scene->ResolveVisibility(&camera); }));
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "Clear(1)"), 0);
    EXPECT_EQ(plain.front(), "SetQueryCamera()");
    EXPECT_EQ(plain[1], "SetRenderState(30, 1)");
    scene->RemoveObject(whole.object.get());
}

TEST_F(OcclusionCommander, NothingIsSubmittedWithTheDepthPassDisabled)
{
    Renderer::PerspectiveCamera drawing{u"Drawing", false, Renderer::SubmissionQueue::kNull};
    drawing.SetPerspective(1.5f, 1.0f, 0.5f, 200.0f);
    TestNode plain("plain", IRenderableNode::kTypeWeaponTrail, rock.get());
    scene->AddRenderableNode(&plain);
    EXPECT_EQ(Relevant(Logged([&] { scene->ResolveVisibility(&drawing); })),
              (Lines{"SetQueryCamera()", "Clear(2)", "SetRenderState(32, 15)", "Clear(1)", "plain Render",
                     "FlushOcclusionRenderer()", "SetRenderState(30, 0)"}));
    Renderer::SetDepthPassDisabled(true);
    EXPECT_EQ(Relevant(Logged([&] { scene->ResolveVisibility(&drawing); })),
              (Lines{"SetQueryCamera()", "Clear(2)", "SetRenderState(32, 15)"}));
    // The visible list is still there for whoever reads it.
    EXPECT_EQ(scene->GetCommander().GetVisibleNodes(), (std::vector<IRenderableNode*>{&plain}));
    scene->RemoveRenderableNode(&plain);
}

TEST_F(OcclusionCommander, QueriesRunOnOneGpuAndAnswerVisibleOnSeveral)
{
    auto shown = Terrain("shown", 10.0f);
    auto queried = Terrain("queried", 20.0f);
    queried->SetRenderFlags(queried->GetRenderFlags() | 0x10);  // not drawn into depth
    queried->UpdateOcclusionFlags(static_cast<int32_t>(queried->GetRenderFlags() & ~0x10u));
    Umbra::Control::MarkForQuery(MainObject(*queried), true);
    driver.occlusion->queryPixels = 0;
    Lines log = Relevant(Logged([&] { scene->ResolveVisibility(&camera); }));
    const Lines queries{"CreateQuery(0)", "BeginQuery(0)", "BeginQueryDrawing()", "DrawQueryShape(0, 12 triangles)",
                        "EndQuery(0)", "GetQueryResult(0, wait 1)", "EndQueryDrawing()", "shown Render"};
    auto at = std::find(log.begin(), log.end(), "CreateQuery(0)");
    ASSERT_NE(at, log.end());
    EXPECT_EQ(Lines(at, at + static_cast<long>(queries.size())), queries);
    EXPECT_EQ(scene->GetCommander().GetVisibleNodes(), (std::vector<IRenderableNode*>{shown.get()}));
    driver.occlusion->queryPixels = 5;
    scene->ResolveVisibility(&camera);
    EXPECT_EQ(scene->GetCommander().GetVisibleNodes(), (std::vector<IRenderableNode*>{shown.get(), queried.get()}));

    // Several GPUs: no query reaches the card and every one answers visible.
    shown.reset();
    queried.reset();
    scene.reset();
    Renderer::ShutdownOcclusion();
    driver.capabilities.gpuCount = 2;
    ASSERT_TRUE(Renderer::InitialiseOcclusion(false));
    EXPECT_TRUE(Renderer::IsMultiGpu());
    scene = std::make_unique<Renderer::YdrinUmbraScene>(&sceneInstance);
    auto occluder = Terrain("occluder", 10.0f);
    auto hidden = Terrain("hidden", 20.0f);
    Umbra::Control::MarkForQuery(MainObject(*hidden), false);
    log = Relevant(Logged([&] { scene->ResolveVisibility(&camera); }));
 // The library still makes its query objects; none is begun, drawn or asked. Without the colour
    // depth pass nothing is drawn into depth either.
    EXPECT_EQ(log, (Lines{"SetQueryCamera()", "Clear(2)", "SetRenderState(32, 15)", "Clear(1)", "CreateQuery(0)",
                          "occluder Render", "hidden Render", "FlushOcclusionRenderer()", "SetRenderState(30, 0)"}));
}

TEST_F(OcclusionCommander, AnEmptyFlushLeavesTheNullQueueAlone)
{
    TestNode sentinel("sentinel", IRenderableNode::kTypeMesh, rock.get());
    Renderer::GetOcclusionNullQueue()->SubmitNode(&sentinel);
    TestNode trail("trail", IRenderableNode::kTypeWeaponTrail, rock.get());
    scene->AddRenderableNode(&trail);
    scene->ResolveVisibility(&camera);
    EXPECT_EQ(Renderer::GetOcclusionNullQueue()->GetNodes(), (std::vector<IRenderableNode*>{&sentinel}));
    EXPECT_TRUE(scene->GetCommander().GetDepthNodes().empty());
    // The lists keep their reserved room.
    EXPECT_GE(scene->GetCommander().GetVisibleNodes().capacity(), Renderer::YdrinUmbraCommander::kVisibleReserve);
    scene->RemoveRenderableNode(&trail);
    Renderer::GetOcclusionNullQueue()->Reset();
}

TEST_F(OcclusionCommander, ACameraDrawsTheVisibleNodesThroughItsProgram)
{
    Renderer::PerspectiveCamera programmed{u"Programmed", false, Renderer::SubmissionQueue::kProgram};
    programmed.SetPerspective(1.5f, 1.0f, 0.5f, 200.0f);
    auto nearest = Terrain("near", 10.0f);
    auto farther = Terrain("far", 40.0f);
    MeshObject behind;
    TestMesh* back = behind.Add("behind", Instance("opaque"), At(0.0f, 0.0f, 50.0f));
    back->SetOccluderBounds(Math::Vector4f(-1.0f, -1.0f, -1.0f, 1.0f), Math::Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    scene->AddObject(behind.object.get());
    Renderer::SetDepthPrePass(false);
    Lines drawn;
    for (const std::string& line : Logged([&] { scene->ResolveVisibility(&programmed); }))
        if (line.find(" Render") != std::string::npos)
            drawn.push_back(line);
    EXPECT_EQ(drawn, (Lines{"near Render", "far Render"}));
    scene->RemoveObject(behind.object.get());
}

// A scene instance switches the material states' alpha-maximum flag to its own for its visibility
// pass, whose draws meet it, and puts the flag back afterwards.
TEST_F(OcclusionCommander, AScenesVisibilityPassDrawsWithItsOwnAlphaMaximumFlag)
{
    Graphics::SceneInstance instance(false);
    instance.SetCamera(&camera, false, false);
    Graphics::MaterialStateManager& states = Graphics::MaterialStateManager::GetInstance();
    std::vector<bool> met;
    TestNode node("ground", IRenderableNode::kTypeTerrain, rock.get());
    node.world = At(0.0f, 0.0f, -10.0f);
    node.onRender = [&] { met.push_back(states.alphaMaximum); };
    instance.GetOcclusionScene()->AddRenderableNode(&node);
    for (const bool flag : {true, false})
    {
        SCOPED_TRACE(flag);
        instance.SetMaterialStateFlag(flag);
        states.alphaMaximum = !flag;
        met.clear();
        instance.RunVisibility();
        ASSERT_FALSE(met.empty());
        EXPECT_EQ(met, std::vector<bool>(met.size(), flag));
        EXPECT_EQ(states.alphaMaximum, !flag);
    }
    states.alphaMaximum = false;
    instance.GetOcclusionScene()->RemoveRenderableNode(&node);
}
}
