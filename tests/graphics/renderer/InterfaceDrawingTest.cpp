// Interface movies drawn by the front end through the program's interface renderer onto the
// headless Direct3D: a kit view registered with the front end shows its stage, its images, a
// masked and blended shape and a line every frame, and the device does the same work whether the
// update thread draws directly or its calls are recorded and replayed on the render thread.

#include "base/app/services/AppServices.h"
#include "base/app/services/ISceneInstance.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "graphics/materials/MaterialManager.h"
#include "graphics/renderer/GraphicsInternal.h"
#include "graphics/renderer/ScaleformRenderer.h"
#include "graphics/scene/SceneInstance.h"
#include "platform/flash/GFx.h"
#include "platform/flash/StandIn.h"
#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tests/support/RunningThreadManager.h"
#include "tests/support/ScriptFolder.h"
#include "tools/fixtures/InterfaceShaders.h"
#include "tools/fixtures/InterfaceMovieWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace InterfaceDrawingTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;
namespace Kit = FlashStandIn::Control;

// The front end's side of a kit view, as the interface's movie object gives it.
class ViewMovie final : public Renderer::IInterfaceMovie
{
public:
    // Takes no reference of its own, so the caller must keep the view alive while this adapter is
    // in use. AddRef and Release go straight to the view's count, which lets the adapter itself
    // live on the stack.
    explicit ViewMovie(GFxMovieView* view) : m_view(view) {}
    void AddRef() override { m_view->AddRef(); }
    void Release() override { m_view->Release(); }
    bool IsVisible() override { return true; }
    bool Advance(int32_t) override
    {
        // The step count is ignored and the view moves on by a fixed 1/30 of a second, so the two
        // runs the test compares advance the movie alike. Returning true reports new content on
        // each call.
        m_view->Advance(1.0f / 30.0f);
        return true;
    }
    void Display() override { m_view->Display(); }

private:
    GFxMovieView* m_view;
};

Fixtures::InterfaceMovieImage MovieImage(uint16_t id, const char* name, uint16_t width, uint16_t height)
{
    Fixtures::InterfaceMovieImage image;
    image.id = id;
    image.exportName = name;
    image.width = width;
    image.height = height;
    return image;
}

// A stage fill, a masked shape of 40 vertices under "add", a line and an image.
std::vector<FlashStandIn::DisplayOp> HudOps()
{
    using Op = FlashStandIn::DisplayOp;
    std::vector<Op> ops;
    Op op;
    op.kind = Op::BeginMask;
    op.value = KitMask_New;
    ops.push_back(op);
    // One variable serves for successive entries and is reset in between; otherwise the mask
    // value, or the vertices and indices of one shape, would carry over into the next.
    op = Op{};
    op.kind = Op::Triangles;
    op.vertices = {0, 0, 200, 0, 0, 200, 200, 200};
    // Two triangles sharing the edge between vertices 1 and 2 cover the 200 by 200 square. Being
    // between BeginMask and EndMask, they shape the mask.
    op.indices = {0, 1, 2, 2, 1, 3};
    ops.push_back(op);
    ops.push_back(Op{Op::EndMask});
    op = Op{};
    op.kind = Op::PushBlend;
    op.value = 8;
    ops.push_back(op);
    op = Op{};
    op.kind = Op::FillColour;
    op.colour = 0x80FF8000u;
    ops.push_back(op);
    op = Op{};
    op.kind = Op::Triangles;
    // x runs 0, 10, 20 up to 390 while y alternates between 0 and 100, giving a zigzag of 40
    // points.
    for (int16_t i = 0; i < 40; ++i)
    {
        op.vertices.push_back(int16_t(10 * i));
        op.vertices.push_back(int16_t(i % 2 ? 100 : 0));
    }
    // Each triple starts one vertex later, from {0, 1, 2} to {37, 38, 39}: 38 triangles and 114
    // indices over 40 stored vertices.
    for (uint16_t i = 0; i + 2 < 40; ++i)
        op.indices.insert(op.indices.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
    ops.push_back(op);
    ops.push_back(Op{Op::PopBlend});
    // The mask stays in force up to here, so it applies to the zigzag but not to the line and
    // image that follow.
    ops.push_back(Op{Op::DisableMask});
    op = Op{};
    op.kind = Op::LineColour;
    op.colour = 0xFFFFFFFFu;
    ops.push_back(op);
    op = Op{};
    op.kind = Op::LineStrip;
    op.vertices = {0, 0, 100, 50, 300, 20};
    ops.push_back(op);
    op = Op{};
    op.kind = Op::Bitmap;
    op.image = "portrait";
    // The rectangle is 74 - 10 by 42 - 10, or 64 by 32, the size MovieDeviceLog gives the image
    // exported as "portrait". The two names have to match.
    op.rect = KitRect{10, 10, 74, 42};
    ops.push_back(op);
    return ops;
}

class InterfaceDrawing : public DriverTest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        for (const auto& [name, bytes] : ShaderBlobs::InterfaceShaderFiles())
            shaders.Add(name, bytes);
        Kit::ResetAll();
        // Has to be in place before MovieDeviceLog asks the front end for its renderer. TearDown
        // puts null back so that later tests do not inherit the factory.
        Renderer::InstallScaleformRendererFactory(&Renderer::CreateScaleformRenderer);
    }
    void TearDown() override
    {
        Renderer::InstallScaleformRendererFactory(nullptr);
        MaterialTest::EndMaterialManagers();
        // The services still point at the front end local to the last MovieDeviceLog call, so an
        // empty set replaces them.
        Ydrin::RegisterAppServices(Ydrin::AppServices{});
        manager = D3DGraphicsDriverManager::GetInstance();
        ManagerFixture::TearDown();
    }

    // The device's calls for frames that draw the movie, with or without the render thread.
    std::vector<std::string> MovieDeviceLog(bool renderThread, int frames)
    {
        // Declared ahead of the front end and therefore destroyed after it, so the thread manager
        // outlasts the front end that relies on it.
        std::unique_ptr<QmTest::RunningThreadManager> threads;
        if (renderThread)
            threads = std::make_unique<QmTest::RunningThreadManager>(2);
        Ydrin::GraphicsInternal frontEnd(&scenes);
        Ydrin::AppServices services;
        services.graphics = &frontEnd;
        Ydrin::RegisterAppServices(services);
        frontEnd.SetMainThreadId(Win32::GetCurrentThreadId());
        // Starts each run from the same device state, so that the two logs can be compared entry
        // by entry.
        Control::ResetAll();
        Control::SetJournalEnabled(true);
        // Threading is chosen before the device is opened; the check after OpenDevice confirms
        // that a render thread exists exactly when one was asked for.
        frontEnd.SetRendererThreading(renderThread);
        frontEnd.EnableRendering();
        EXPECT_TRUE(frontEnd.OpenDevice(window, 1024, 768, false, true));
        EXPECT_EQ(frontEnd.HasRenderThread(), renderThread);
        Graphics::ISceneInstance* scene = frontEnd.NewSceneInstance();
        scenes.CreateCamera(scene, YDBase::YDString(u"Main"), 1.0f, 0.5f, 500.0f, 1024, 768, true, nullptr);
        frontEnd.SetCurrentScene(scene);
        // Through the service, as the interface finds it.
        Renderer::ScaleformRenderer* renderer = Ydrin::GetGraphics().GetScaleformRenderer();
        // A fatal ASSERT needs a function returning void, so a failed step here is recorded with
        // EXPECT and then ends the run with an empty log.
        EXPECT_NE(renderer, nullptr);
        std::vector<std::string> log;
        if (!renderer)
            return log;

        FlashStandIn::MemoryFileOpener* opener = new FlashStandIn::MemoryFileOpener;
        Fixtures::InterfaceMovie movie;
        movie.images = {MovieImage(1, "portrait", 64, 32), MovieImage(2, "icon", 30, 30)};
        opener->Add("Hud.gfx", movie.Bytes());
        GFxMovieView* view = nullptr;
        {
            GFxLoader loader(opener);
            auto* zlib = new KitZlibSupport;
            loader.SetState(KitState_ZlibSupport, zlib);
            // Gives up the reference from new once the state is set on the loader. The render
            // configuration below follows the same pattern.
            zlib->Release();
            auto* config = new KitRenderConfig(renderer);
            loader.SetState(KitState_RenderConfig, config);
            config->Release();
            GFxMovieDef* definition = loader.LoadMovie("Hud.gfx");
            EXPECT_NE(definition, nullptr);
            if (definition)
            {
                view = definition->CreateInstance(true);
                definition->Release();
            }
        }
        // The opener's creation reference is kept until the loader, which reads through it, has
        // gone out of scope.
        opener->Release();
        EXPECT_NE(view, nullptr);
        if (!view)
            return log;
        view->SetViewport(KitViewport{1024, 768, 0, 0, 1024, 768});
        Kit::SetDisplayList(view, HudOps());
        ViewMovie registered(view);
        frontEnd.AddGUIMovie(&registered, 0, nullptr);
        // The first frame makes the image's texture; the frames after it draw the same work.
        frontEnd.RenderFrame();
        frontEnd.EndFrame();
        // With a render thread, the recorded calls run there later. Without this wait, work from
        // the first frame could still reach the journal after it is cleared.
        frontEnd.WaitForRenderCommands();
        Control::ClearJournal();
        for (int frame = 0; frame < frames; ++frame)
        {
            frontEnd.RenderFrame();
            frontEnd.EndFrame();
            frontEnd.WaitForRenderCommands();
        }
        // Lock and Unlock are left out, so the comparison of the two runs does not cover how
        // buffers are locked.
        for (const D3D9StandIn::JournalEntry& entry : Control::Journal())
            if (entry.name != "Lock" && entry.name != "Unlock")
                log.push_back(entry.name + "(" + entry.arguments + ")");
        EXPECT_EQ(Control::Errors(), std::vector<std::string>{});
        // The extra one is the first frame, drawn before the journal was cleared: 21 displays for
        // 20 logged frames.
        EXPECT_EQ(Kit::DisplayCount(view), uint32_t(frames + 1));
        // The adapter is a local, so it must leave the front end before this function returns. The
        // view's own reference is released after that.
        frontEnd.RemoveGUIMovie(&registered);
        view->Release();
        frontEnd.Shutdown();
        return log;
    }

    GraphicsStructures::SceneSetup scenes;
    QmTest::ScriptFolder shaders;
};

size_t CountOf(const std::vector<std::string>& log, const std::string& prefix)
{
    // rfind with position 0 matches at the start of the line alone, so "DrawPrimitive(" does not
    // count "DrawIndexedPrimitive(" entries.
    return size_t(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

TEST_F(InterfaceDrawing, AMovieDrawsTheSameDeviceWorkOnOneThreadAndThroughTheRenderThread)
{
    const std::vector<std::string> oneThread = MovieDeviceLog(false, 20);
    const std::vector<std::string> renderThread = MovieDeviceLog(true, 20);
    // Two runs that both broke off early would return equal, empty logs, so the comparison below
    // needs this check first.
    ASSERT_FALSE(oneThread.empty());
    // Each frame: the mask and the shape indexed (the mask's two triangles copied out), the line
    // and the image's quad.
    EXPECT_EQ(CountOf(oneThread, "DrawIndexedPrimitive("), 20u);
    // Three per frame over 20 frames: the mask, the line and the image. The 40-vertex shape is the
    // one indexed draw.
    EXPECT_EQ(CountOf(oneThread, "DrawPrimitive("), 60u);
    EXPECT_EQ(renderThread, oneThread);
}
}
