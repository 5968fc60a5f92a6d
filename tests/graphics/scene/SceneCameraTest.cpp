// The scene camera around its renderer camera: the names of its cameras, its queues, the interface
// overlay made once and kept in step with the viewport, and the scene set-up that gives the
// application frame's scenes their cameras.

#include "graphics/renderer/Camera.h"
#include "graphics/scene/SceneCamera.h"
#include "graphics/scene/SceneInstance.h"

#include <gtest/gtest.h>

#include <memory>

namespace SceneCameraTestLocal
{
using GraphicsStructures::SceneCamera;

// Gives the comparisons a std::string. The characters are copied into it before the temporary
// narrow string goes away, so the result does not dangle.
std::string Narrow(const YDBase::YDString& text)
{
    return text.ToNarrow().c_str();
}

TEST(SceneCamera, NamesItsCamerasAndAnswersQueuesByKind)
{
    SceneCamera camera(YDBase::YDString(u"Main"), false, SceneCamera::kPerspectiveMode);
    EXPECT_EQ(Narrow(camera.GetName()), "Main");
    // The scene camera keeps the plain name, while the cameras it makes add a suffix: "Main" gives
    // "Main_3d" inside and "Main_GUI" for the overlay.
    EXPECT_EQ(Narrow(camera.GetInnerCamera().GetName()), "Main_3d");
    EXPECT_TRUE(camera.GetInnerCamera().IsPerspective());
    EXPECT_EQ(camera.GetCameraType(), Graphics::ICamera::kScene);
    EXPECT_EQ(camera.GetSubmissionQueue(1), nullptr);
    // The overlay is made on request, so this is null until CreateInterfaceOverlay or
    // AttachInterfaceScene has run.
    EXPECT_EQ(camera.GetOverlayCamera(), nullptr);

    Graphics::ISceneInstance* scene = camera.CreateInterfaceOverlay();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(camera.GetOverlayCamera(), nullptr);
    EXPECT_EQ(Narrow(camera.GetOverlayCamera()->GetName()), "Main_GUI");
    EXPECT_EQ(camera.GetInterfaceScene(), scene);
    // The interface scene points back to its overlay camera, so code that holds only the scene can
    // reach the camera, as the set-up test below does.
    EXPECT_EQ(static_cast<Graphics::SceneInstance*>(scene)->interfaceCamera, camera.GetOverlayCamera());
    EXPECT_EQ(camera.GetSubmissionQueue(2), nullptr);

    // A second call keeps the first overlay.
    Renderer::OrthogonalCamera* overlay = camera.GetOverlayCamera();
    // Others may already hold the first scene and its camera, so a repeated call must hand back
    // the same pair, not replace it.
    EXPECT_EQ(camera.CreateInterfaceOverlay(), scene);
    EXPECT_EQ(camera.GetOverlayCamera(), overlay);

    // The overlay's volume is the interface's -1..1, depth 1 to 50.
    Math::Vector3f nearPoint, farPoint;
    // With a viewport of 2 by 2, pixel (0, 0) is the top left corner. It maps to x = -1 and y =
    // +1, since pixel rows run downwards while the volume's y runs upwards.
    overlay->SetViewport(0, 0, 2, 2);
    overlay->Unproject(0.0f, 0.0f, nearPoint, farPoint);
    EXPECT_EQ(nearPoint.x, -1.0f);
    EXPECT_EQ(nearPoint.y, 1.0f);
    EXPECT_EQ(nearPoint.z, 1.0f);
    EXPECT_EQ(farPoint.z, 50.0f);

    SceneCamera orthogonal(YDBase::YDString(u"Map"), false, SceneCamera::kOrthogonalMode);
    EXPECT_TRUE(orthogonal.GetInnerCamera().IsOrthogonal());
}

TEST(SceneCamera, ForwardsToItsInnerCameraAndKeepsTheOverlayInStep)
{
    SceneCamera camera(YDBase::YDString(u"Main"), false, SceneCamera::kPerspectiveMode);
    camera.SetViewport(0, 0, 800, 400);
    // The aspect follows from the viewport: 800 / 400 = 2.
    EXPECT_EQ(camera.GetAspect(), 2.0f);
    camera.SetNearFar(0.5f, 300.0f);
    camera.SetUserFloat1(0.75f);
    EXPECT_EQ(camera.GetUserFloat1(), 0.75f);
    // The user float is passed on to the inner camera. The user vector below is not: the scene
    // camera answers 3 for z while the inner camera still has 0.
    EXPECT_EQ(camera.GetInnerCamera().GetUserFloat1(), 0.75f);
    EXPECT_EQ(camera.GetFar(), 300.0f);
    camera.SetUserVector({1, 2, 3, 4});
    EXPECT_EQ(camera.GetUserVector().z, 3.0f);
    EXPECT_EQ(camera.GetInnerCamera().GetUserVector().z, 0.0f);
    camera.SetTransform({1, 2, 3}, Math::Quaternion::Identity());
    EXPECT_EQ(camera.GetPosition().y, 2.0f);
    // With the identity rotation the camera looks along -z.
    EXPECT_EQ(camera.GetDirection().z, -1.0f);

    // Made after the first viewport was set, so the next SetViewport has to reach a second camera
    // as well, both its size and its offset.
    camera.CreateInterfaceOverlay();
    camera.SetViewport(5, 6, 640, 480);
    EXPECT_EQ(camera.GetOverlayCamera()->GetViewportWidth(), 640u);
    EXPECT_EQ(camera.GetOverlayCamera()->GetViewportY(), 6u);

    // Another camera drawing the same interface scene moves its overlay too.
    SceneCamera other(YDBase::YDString(u"Second"), false, SceneCamera::kPerspectiveMode);
    other.SetViewport(0, 0, 100, 100);
    // Until it is attached to the interface scene, the second camera's viewport leaves this
    // overlay alone.
    EXPECT_EQ(camera.GetOverlayCamera()->GetViewportWidth(), 640u);
    other.AttachInterfaceScene(camera.GetInterfaceScene());
    EXPECT_EQ(other.GetOverlayCamera(), camera.GetOverlayCamera());
    other.SetViewport(0, 0, 320, 200);
    // The two scene cameras now share one overlay, so the latest SetViewport from either decides
    // its size: 320 replaces 640.
    EXPECT_EQ(camera.GetOverlayCamera()->GetViewportWidth(), 320u);
}

TEST(SceneSetup, AMainCameraMakesTheInterfaceSceneTheOthersShare)
{
    GraphicsStructures::SceneSetup setup;
    std::unique_ptr<Graphics::ISceneInstance> main(setup.NewSceneInstance());
    std::unique_ptr<Graphics::ISceneInstance> extra(setup.NewSceneInstance());
    std::unique_ptr<Graphics::ISceneInstance> shared(setup.NewSceneInstance());
    // The true flag asks for an interface scene of its own, so no scene is named to share one
    // from. This call comes first because the next two take their interface from the main scene.
    setup.CreateCamera(main.get(), YDBase::YDString(u"SceneCamera"), 1.25f, 0.15f, 4000.0f, 1280, 720, true, nullptr);
    setup.CreateCamera(extra.get(), YDBase::YDString(u"Extra"), 1.0f, 0.5f, 100.0f, 640, 480, false, main.get());
    // Unlike the extra scene, which gets its own camera and shares only the interface, this one
    // takes over the main scene's camera itself.
    setup.ShareCamera(shared.get(), main.get());

    auto* mainScene = static_cast<Graphics::SceneInstance*>(main.get());
    ASSERT_NE(mainScene->GetSharedCamera(), nullptr);
    Renderer::ICameraInternal& inner = mainScene->GetSharedCamera()->GetInnerCamera();
    EXPECT_EQ(Narrow(inner.GetName()), "SceneCamera_3d");
    EXPECT_EQ(inner.GetFieldOfView(), 1.25f);
    EXPECT_EQ(inner.GetNear(), 0.15f);
    EXPECT_EQ(inner.GetFar(), 4000.0f);
    // No aspect is passed to CreateCamera; it comes from the size, 1280 / 720, or about 1.78.
    EXPECT_FLOAT_EQ(inner.GetAspect(), 1280.0f / 720.0f);

    Graphics::ISceneInstance* gui = setup.GetGUIScene(main.get());
    ASSERT_NE(gui, nullptr);
    EXPECT_EQ(Narrow(static_cast<Graphics::SceneInstance*>(gui)->interfaceCamera->GetName()), "SceneCamera_GUI");
    // Scenes with a separate camera and with a shared one must both lead to the same interface
    // scene, or the interface would be split between two overlays.
    EXPECT_EQ(setup.GetGUIScene(extra.get()), gui);
    EXPECT_EQ(setup.GetGUIScene(shared.get()), gui);
    EXPECT_EQ(static_cast<Graphics::SceneInstance*>(shared.get())->GetCamera(), mainScene->GetCamera());
}
}
