// The renderer over the front end's device on the headless Direct3D: its three kinds and their
// clear flags, begin, clear and end with and without a camera, captures, resizing, the full-screen
// toggle and the recovery of a lost device.

#include "base/app/services/AppServices.h"
#include "base/console/Console.h"
#include "graphics/driver/FontRenderer.h"
#include "graphics/renderer/Camera.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/RenderContext.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/scene/Font.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/textures/EngineTexture.h"
#include "tests/graphics/driver/ManagerFixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace RendererTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;

// The fixture puts its own front end into the registered services and undoes that in reverse
// order. The services hold the address of frontEnd, a member, so the saved services have to be
// back in place before the fixture is destroyed.
class RendererOverDevice : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since window, which the device opens on, is its member.
        ManagerFixture::SetUp();
        // The cameras and the texture manager draw through the registered front end's drivers.
        saved = Ydrin::GetAppServices();
        // A copy in which only the graphics entry changes, so the other services stay as they were
        // registered.
        Ydrin::AppServices services = saved;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        ASSERT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
        main = frontEnd.GetMainRenderTarget();
        ASSERT_NE(main, nullptr);
        // Opening the device writes to the journal too; clearing it here lets the tests count only
        // their own calls.
        Control::ClearJournal();
    }

    void TearDown() override
    {
        // The front end shuts down while it is still the registered one. The services are restored
        // only after that.
        frontEnd.Shutdown();
        Ydrin::RegisterAppServices(saved);
        // The manager is fetched again after the shutdown, so the base fixture tears down the
        // instance that exists now and not a pointer taken earlier.
        manager = D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    static D3DDriver::D3DGraphicsDriver* Driver() { return D3DGraphicsDriverManager::GetInstance()->GetDriver(); }

    // Picks the named calls out of the journal and keeps the journal's order, whatever the order
    // of the names. Repeated calls stay repeated, so a comparison with the result checks both the
    // sequence and the counts. Names have to match whole.
    static std::vector<std::string> DeviceCalls(const std::vector<std::string>& names)
    {
        std::vector<std::string> calls;
        for (const D3D9StandIn::JournalEntry& entry : Control::Journal())
            for (const std::string& name : names)
                if (entry.name == name)
                    calls.push_back(entry.name);
        return calls;
    }

    Ydrin::AppServices saved;
    Ydrin::GraphicsInternal frontEnd;
    // Borrowed from the front end and not released here; it is no longer to be used once Shutdown
    // has run.
    Renderer::Core::Renderer* main = nullptr;
};

TEST_F(RendererOverDevice, TheThreeKindsClearWhatTheirTargetsHold)
{
    // The front end's main renderer clears colour and depth; the console's depth and stencil.
    EXPECT_EQ(main->GetClearFlags(), Renderer::Core::Renderer::ClearTarget | Renderer::Core::Renderer::ClearDepth);
    EXPECT_TRUE(main->DrawsPhysicsDebug());
    EXPECT_FALSE(main->IsSwapChainKind());
    ASSERT_NE(frontEnd.GetConsoleRenderer(), nullptr);
    EXPECT_EQ(frontEnd.GetConsoleRenderer()->GetClearFlags(),
              Renderer::Core::Renderer::ClearDepth | Renderer::Core::Renderer::ClearStencil);
    EXPECT_NE(frontEnd.GetConsoleRenderer()->GetFont(), nullptr);

    // A window renderer asked for depth and stencil clears all three; the texture kind target and
    // depth, over a depth surface of its own.
    std::unique_ptr<Renderer::Core::Renderer> window3(Renderer::CreateWindowRenderer(
        Driver(), window, YDBase::YDString(u"Second"), 1024, 768, 0, 0, true, true, false, 0));
    ASSERT_NE(window3, nullptr);
    // The flags add up: colour alone gives 1 below, colour and depth give 3, and stencil brings
    // the sum to 7.
    EXPECT_EQ(window3->GetClearFlags(), 7);
    std::unique_ptr<Renderer::Core::Renderer> colourOnly(Renderer::CreateWindowRenderer(
        Driver(), window, YDBase::YDString(u"Third"), 1024, 768, 0, 0, false, false, false, 0));
    ASSERT_NE(colourOnly, nullptr);
    EXPECT_EQ(colourOnly->GetClearFlags(), 1);

    TexManager::TexturePointer texture = TexManager::TextureManager::GetInstance()->CreateRenderTexture(
        YDBase::YDString(u"RendererTestTarget"), 128, 64, 1, 3, false, false, false);
    ASSERT_NE(texture.Get(), nullptr);
    // The create functions return plain pointers that the caller owns. The unique pointers free
    // them at the end of the test body, before TearDown shuts the front end down.
    std::unique_ptr<Renderer::Core::Renderer> onTexture(Renderer::CreateTextureRenderer(Driver(), texture));
    ASSERT_NE(onTexture, nullptr);
    EXPECT_EQ(onTexture->GetClearFlags(), 3);
    ASSERT_NE(onTexture->GetRenderTarget(), nullptr);
    EXPECT_EQ(onTexture->GetRenderTarget()->GetWidth(), 128);
    // A texture renderer has a surface to draw on and a texture behind it, but no target of the
    // kind GetTarget returns for the main renderer.
    EXPECT_EQ(onTexture->GetTarget(), nullptr);
    TexManager::TexturePointer held;
    EXPECT_TRUE(onTexture->GetTargetTexture(held));
    EXPECT_EQ(held.Get(), texture.Get());

    // Without something to draw into no renderer is made.
    EXPECT_EQ(Renderer::CreateTextureRenderer(Driver(), TexManager::TexturePointer()), nullptr);
    EXPECT_EQ(Renderer::CreateConsoleRenderer(nullptr), nullptr);
}

TEST_F(RendererOverDevice, TheConsoleDrawsItsLinesThroughTheConsoleRenderersFont)
{
    ASSERT_NE(frontEnd.GetConsoleRenderer(), nullptr);
    GraphicsStructures::Font* font = frontEnd.GetConsoleRenderer()->GetFont();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetFontRenderer(), nullptr);
    Console::Console& console = Console::GetConsole();
    EXPECT_EQ(console.GetLineHeight(), 20);
    // The console keeps a pointer to this local context, so it has to be taken away again before
    // the test returns.
    Renderer::RenderContext context;
    console.SetRenderContext(&context);
    console.PrintAtLine(YDBase::YDString(u"Hi there"), 0, false, 5.0f);
    console.Render();
    // Seven drawn characters of six vertices; the blank draws nothing.
    EXPECT_EQ(font->GetFontRenderer()->GetVertexCount(), 42u);
    // A font buffer still mapped after Render would mean that the vertices were never handed over
    // for drawing.
    EXPECT_FALSE(font->GetFontRenderer()->IsMapped());
    console.PrintAtLine(YDBase::YDString(), 0, false, 0.0f);
    console.SetRenderContext(nullptr);
}

TEST_F(RendererOverDevice, BeginWithACameraLoadsItsMatricesAndEffectsUntilEnd)
{
    Renderer::PerspectiveCamera camera(YDBase::YDString(u"RendererTestCamera"), false, 0);
    camera.SetViewport(0, 0, 1024, 768);
    camera.SetPerspective(1.0f, 4.0f / 3.0f, 0.5f, 200.0f);
    camera.SetTransform(Math::Vector3f(1.0f, 2.0f, 3.0f), Math::Quaternion());
    camera.SetUserFloat1(0.75f);
    // This list stands for the effects in force before the renderer begins. Begin has to put the
    // renderer's own list in its place, and End has to bring this one back.
    Renderer::FrameBufferEffectList area;
    Renderer::SetAreaEffects(&area);
    Renderer::FrameBufferEffect* effect = Renderer::CreateFrameBufferEffect(YDBase::YDString(u"RendererTestEffect"));
    main->AddEffect(effect);

    main->Begin(&camera);
    EXPECT_EQ(Renderer::GetAreaEffects(), &main->GetEffects());
    Renderer::RenderContext& context = Renderer::GetRenderContext();
    EXPECT_EQ(context.projection, camera.GetProjectionMatrix());
    EXPECT_EQ(context.GetViewMatrix(), camera.GetViewMatrix());
    EXPECT_FLOAT_EQ(context.GetCameraScalar(), 0.75f);
    main->Clear();
    main->End(&camera);
    EXPECT_EQ(Renderer::GetAreaEffects(), &area);
    // The main renderer applies the camera again at its end, for the physics debug lines.
    EXPECT_EQ(DeviceCalls({"SetRenderTarget", "SetViewport", "Clear"}),
              (std::vector<std::string>{"SetRenderTarget", "SetViewport", "Clear", "SetViewport"}));
    const std::vector<D3D9StandIn::JournalEntry> clears = Control::Journal("Clear");
    ASSERT_EQ(clears.size(), 1u);
    // Target and depth, not stencil.
    EXPECT_NE(clears[0].arguments.find(std::to_string(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)), std::string::npos)
        << clears[0].arguments;

    // Without a camera only the target is bound: no viewport, the effect lists untouched.
    Control::ClearJournal();
    main->Begin(nullptr);
    main->End(nullptr);
    EXPECT_EQ(DeviceCalls({"SetRenderTarget", "SetViewport", "Clear"}), (std::vector<std::string>{"SetRenderTarget"}));
    EXPECT_EQ(Renderer::GetAreaEffects(), &area);

    // A renderer without clear flags clears nothing.
    Control::ClearJournal();
    main->SetClearFlags(0);
    main->Clear();
    EXPECT_TRUE(Control::Journal("Clear").empty());

    // The effect belongs to the test. It leaves the renderer's list before it is deleted, or the
    // list would keep a pointer to freed memory.
    main->RemoveEffect(effect);
    EXPECT_TRUE(main->GetEffects().IsEmpty());
    delete effect;
    // The area list is a local too, so the global pointer to it is cleared before it goes out of
    // scope.
    Renderer::SetAreaEffects(nullptr);
}

TEST_F(RendererOverDevice, ResolveDrawCameraByKind)
{
    Renderer::PerspectiveCamera perspective(YDBase::YDString(u"P"), false, 0);
    Renderer::OrthogonalCamera orthogonal(YDBase::YDString(u"O"), 0);
    // No camera resolves to no camera; both concrete kinds come back as the very object passed in.
    EXPECT_EQ(Renderer::ResolveDrawCamera(nullptr), nullptr);
    EXPECT_EQ(Renderer::ResolveDrawCamera(&perspective), &perspective);
    EXPECT_EQ(Renderer::ResolveDrawCamera(&orthogonal), &orthogonal);
}

TEST_F(RendererOverDevice, ACaptureWithoutAreaSavesTheWholeTarget)
{
    // The process number in the name keeps test processes that run side by side from writing to
    // the same file.
    const std::string path = ::testing::TempDir() + "renderer_capture_" + std::to_string(::getpid()) + ".tga";
    // A file left by an earlier run would let the check below succeed without any capture.
    std::remove(path.c_str());
    Renderer::CaptureRecord capture;
    // Each byte of the path becomes one 16-bit character, which holds for plain ASCII paths.
    capture.path = YDBase::YDString(std::u16string(path.begin(), path.end()).c_str());
    // A width of 0 is enough to mean no area: the height of 300 is ignored and the saved image
    // measures 1024 x 768.
    capture.width = 0;
    capture.height = 300;
    capture.fileKind = Graphics::ImageTypeTga;
    main->AddCapture(capture);
    // Adding only queues the capture; the file is written and the queue emptied by
    // ProcessCaptures.
    EXPECT_EQ(main->GetCaptureCount(), 1u);
    main->ProcessCaptures();
    EXPECT_EQ(main->GetCaptureCount(), 0u);

    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A TGA header takes 18 bytes, and the checks below read from it.
    ASSERT_GE(bytes.size(), 18u);
    // An uncompressed true-colour image of the whole back buffer.
    EXPECT_EQ(bytes[2], 2);
    // Sizes are stored low byte first: 0 and 4 give 0 | 4 << 8 = 1024.
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 1024);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, 768);
    // Byte 16 holds the bits per pixel. At 32 bits the pixels take 3,145,728 bytes after the
    // header; the comparison is "at least" because a footer may follow.
    EXPECT_GE(bytes.size(), 18u + 1024u * 768u * (bytes[16] / 8u));
    std::remove(path.c_str());
}

TEST_F(RendererOverDevice, ResizeToANewSizeAndBack)
{
    // Resize is given variables, not constants, and they are read back afterwards: a size that can
    // be had must come back unchanged.
    int32_t width = 800;
    int32_t height = 600;
    ASSERT_TRUE(main->Resize(window, width, height, true));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    ASSERT_NE(main->GetTarget(), nullptr);
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
    bool windowed = false;
    // Asks the driver and not the renderer, so the test sees that the display itself has changed
    // size.
    Driver()->GetDisplaySize(shownWidth, shownHeight, windowed);
    EXPECT_EQ(shownWidth, 800);
    EXPECT_EQ(shownHeight, 600);
    EXPECT_TRUE(windowed);

    width = 1024;
    height = 768;
    ASSERT_TRUE(main->Resize(window, width, height, true));
    Driver()->GetDisplaySize(shownWidth, shownHeight, windowed);
    EXPECT_EQ(shownWidth, 1024);
    EXPECT_EQ(shownHeight, 768);
    // The new target presents.
    Control::ClearJournal();
    main->Present();
    EXPECT_EQ(Control::Journal("SwapChainPresent").size(), 1u);
}

TEST_F(RendererOverDevice, ToggleFullScreenAndBack)
{
    EXPECT_FALSE(main->IsFullScreen());
    main->ToggleFullScreen();
    EXPECT_TRUE(main->IsFullScreen());
    main->ToggleFullScreen();
    EXPECT_FALSE(main->IsFullScreen());
}

TEST_F(RendererOverDevice, ALostDeviceIsRecoveredThroughTheRenderer)
{
    D3DDriver::D3DGraphicsDriver* driver = Driver();
    // The wait between recovery attempts is replaced by nothing, so the test does not really
    // sleep.
    driver->SetRecoverySleep([](uint32_t) {});
    Control::LoseDevice(driver->GetDevice());
    Control::NotResetAfterPolls(driver->GetDevice(), 1);
    // The renderer presents on the lost device before it is asked to recover, as a running frame
    // loop would.
    main->Present();
    EXPECT_TRUE(main->RecoverLostDevice());
    // Direct3D 9 needs a Reset before a lost device can be used again; one has to be enough here.
    EXPECT_EQ(Control::Journal("Reset").size(), 1u);
    // The device draws and presents again.
    Control::ClearJournal();
    main->Begin(nullptr);
    main->Clear();
    main->End(nullptr);
    main->Present();
    EXPECT_EQ(DeviceCalls({"Clear", "SwapChainPresent"}), (std::vector<std::string>{"Clear", "SwapChainPresent"}));
}
}
