// The front end's start-up and shutdown over the headless Direct3D: what start-up makes, that
// shutdown leaves no device object alive, also after a start-up that failed, that a failed
// start-up can be started again, and the video mode changes.

#include "base/app/services/IGraphicsStructures.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/FrameBufferGlobals.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/RendererSettings.h"
#include "graphics/renderer/ShadowMaps.h"
#include "graphics/renderer/YdrinUmbraServices.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/scene/SceneInstance.h"
#include "tests/graphics/driver/ManagerFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace FrontEndStartupTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;

// A model library that notes whether the device was still there when it was told to let go.
class ReleasingModels final : public Graphics::IGraphicsStructuresManager
{
public:
    void ReleaseDeviceResources() override
    {
        ++releases;
        driverThere = D3DGraphicsDriverManager::GetInstance()->GetDriver() != nullptr;
    }
    int releases = 0;
    bool driverThere = false;
};

class FrontEndStartup : public DriverTest::ManagerFixture
{
protected:
    void TearDown() override
    {
        frontEnd.Shutdown();
        manager = D3DGraphicsDriverManager::GetInstance();
        Renderer::SetGraphicsDetailLevel(Renderer::kDefaultDetailLevel);
        ManagerFixture::TearDown();
    }

    // Objects of the layer still alive (the Direct3D object included).
    static std::vector<std::string> LiveObjects()
    {
        std::vector<std::string> live;
        for (const D3D9StandIn::ObjectRecord& record : Control::Objects())
            if (record.alive)
                live.push_back(std::string(D3D9StandIn::KindName(record.kind)) + " #" + std::to_string(record.id));
        return live;
    }

    static D3DDriver::D3DGraphicsDriver* Driver() { return D3DGraphicsDriverManager::GetInstance()->GetDriver(); }

    GraphicsStructures::SceneSetup scenes;
    Ydrin::GraphicsInternal frontEnd{&scenes};
};

TEST_F(FrontEndStartup, StartUpMakesTheRenderersAndServicesAndShutdownLeavesNoDeviceObject)
{
    frontEnd.EnableRendering();
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    EXPECT_TRUE(frontEnd.IsDeviceOpen());
    EXPECT_EQ(frontEnd.GetRenderWidth(), 1024);
    EXPECT_EQ(frontEnd.GetRenderHeight(), 768);
    EXPECT_FALSE(frontEnd.IsFullScreen());
    EXPECT_TRUE(frontEnd.IsDeviceValid());
    ASSERT_NE(frontEnd.GetMainRenderTarget(), nullptr);
    EXPECT_NE(frontEnd.GetMainRenderTarget()->GetTarget(), nullptr);
    EXPECT_NE(frontEnd.GetConsoleRenderer(), nullptr);
    EXPECT_NE(frontEnd.GetNullQueue(), nullptr);
    // No interface kit is installed: every frame takes its no-interface paths.
    EXPECT_EQ(frontEnd.GetScaleformRenderer(), nullptr);
    EXPECT_TRUE(Renderer::IsOcclusionInitialised());
    EXPECT_TRUE(Renderer::AreRendererGlobalsStarted());
    EXPECT_TRUE(Renderer::GetShadowFlags() & Renderer::ShadowInitialised);
    // One core here: no render thread.
    EXPECT_FALSE(frontEnd.HasRenderThread());
    EXPECT_EQ(frontEnd.GetSubmissionDriver(), Driver());

    // Frames still run on what start-up made.
    frontEnd.RenderFrame();
    frontEnd.EndFrame();

    ReleasingModels models;
    Graphics::IGraphicsStructuresManager* previous = Graphics::IGraphicsStructuresManager::Install(&models);
    EXPECT_TRUE(frontEnd.Shutdown());
    Graphics::IGraphicsStructuresManager::Install(previous);
    EXPECT_EQ(models.releases, 1);
    EXPECT_TRUE(models.driverThere) << "the model library lets go of its device objects before the device goes";
    EXPECT_EQ(frontEnd.GetMainRenderTarget(), nullptr);
    EXPECT_EQ(frontEnd.GetConsoleRenderer(), nullptr);
    EXPECT_EQ(frontEnd.GetNullQueue(), nullptr);
    EXPECT_FALSE(Renderer::IsOcclusionInitialised());
    EXPECT_FALSE(Renderer::AreRendererGlobalsStarted());
    EXPECT_FALSE(Renderer::GetShadowFlags() & Renderer::ShadowInitialised);
    EXPECT_EQ(LiveObjects(), std::vector<std::string>{});
    EXPECT_TRUE(Control::Leaks().empty());
    // A second shutdown finds nothing to end.
    EXPECT_TRUE(frontEnd.Shutdown());
}

TEST_F(FrontEndStartup, AFailedStartUpShutsDownCleanlyAndStartsAgain)
{
    struct Case
    {
        const char* failure;
        std::function<void()> inject;
    };
    const std::vector<Case> cases{
        {"no driver", [] { Control::FailNext(D3D9StandIn::FaultPoint::CreateDevice, 1000); }},
        {"no shader model 2",
         []
         {
             D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
             profile.adapters[0].caps[0].PixelShaderVersion = D3DPS_VERSION(1, 4);
             profile.adapters[0].caps[0].VertexShaderVersion = D3DVS_VERSION(1, 1);
             Control::SetProfile(profile);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failure);
        c.inject();
        frontEnd.EnableRendering();
        EXPECT_FALSE(frontEnd.OpenDevice(window, 1024, 768, false, true));
        EXPECT_FALSE(frontEnd.IsDeviceOpen());
        EXPECT_EQ(frontEnd.GetMainRenderTarget(), nullptr);
        EXPECT_TRUE(frontEnd.Shutdown());
        EXPECT_EQ(LiveObjects(), std::vector<std::string>{});

        Control::FailNext(D3D9StandIn::FaultPoint::CreateDevice, 0);
        Control::SetProfile(Control::DefaultProfile());
        ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
        EXPECT_NE(frontEnd.GetMainRenderTarget(), nullptr);
        EXPECT_TRUE(frontEnd.Shutdown());
        EXPECT_EQ(LiveObjects(), std::vector<std::string>{});
    }
    // Shutdown without any start-up.
    Ydrin::GraphicsInternal unused;
    EXPECT_TRUE(unused.Shutdown());
}

TEST_F(FrontEndStartup, AVideoModeChangeResizesOrKeepsTheOldSize)
{
    ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
    Graphics::ISceneInstance* scene = frontEnd.NewSceneInstance();
    ASSERT_NE(scene, nullptr);
    scenes.CreateCamera(scene, YDBase::YDString(u"Main"), 1.0f, 0.5f, 500.0f, 1024, 768, true, nullptr);
    frontEnd.SetCurrentScene(scene);
    Renderer::ICameraInternal* camera = static_cast<Graphics::SceneInstance*>(scene)->GetInternalCamera();
    ASSERT_NE(camera, nullptr);

    ASSERT_TRUE(frontEnd.ChangeDisplayMode(window, 600, 800, false));
    EXPECT_TRUE(frontEnd.WasModeChanged());
    EXPECT_EQ(frontEnd.GetRenderWidth(), 800);
    EXPECT_EQ(frontEnd.GetRenderHeight(), 600);
    EXPECT_EQ(camera->GetViewportWidth(), 800u);
    EXPECT_EQ(camera->GetViewportHeight(), 600u);
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    Renderer::GetMainTargetSize(targetWidth, targetHeight);
    EXPECT_EQ(targetWidth, 800u);
    EXPECT_EQ(targetHeight, 600u);

    // Height -1 re-applies the current size and mode, whatever full-screen flag comes with it.
    ASSERT_TRUE(frontEnd.ChangeDisplayMode(window, -1, -1, true));
    EXPECT_FALSE(frontEnd.IsFullScreen());
    EXPECT_EQ(frontEnd.GetRenderWidth(), 800);
    EXPECT_EQ(frontEnd.GetRenderHeight(), 600);

    // A size the device refuses leaves the old size, on the front end and the camera.
    Control::FailReset(Driver()->GetDevice(), 1000);
    EXPECT_FALSE(frontEnd.ChangeDisplayMode(window, 480, 640, false));
    EXPECT_FALSE(frontEnd.WasModeChanged());
    EXPECT_EQ(frontEnd.GetRenderWidth(), 800);
    EXPECT_EQ(frontEnd.GetRenderHeight(), 600);
    EXPECT_EQ(camera->GetViewportWidth(), 800u);
    EXPECT_EQ(camera->GetViewportHeight(), 600u);
    Control::FailReset(Driver()->GetDevice(), 0);
}
}
