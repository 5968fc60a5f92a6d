/*
 * Runs a graphics driver against a scripted Direct3D 9 device and checks what it does to the
 * device, the window and the caller's data. MakeDriver builds the driver; Control then scripts
 * faults such as a lost device and keeps a journal of the device calls, from which the tests read
 * what happened and in what order. The recovery tests register resources with the driver and
 * follow them through release, Reset and re-creation. The remaining tests cover single frames,
 * window style and pixel aspect ratio, and the reading of mesh files. Application services and the
 * thread manager are global, so tests that replace them must put them back before their own
 * objects die.
 */
#include "base/app/services/AppServices.h"
#include "base/app/services/IGameClient.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/XMeshLists.h"
#include "tests/graphics/driver/D3DDriverFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using DriverTest::D3DDriverFixture;
using DriverTest::RecordedSleeps;
using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;

// A resource of the default pool: the buffer must be gone before a reset and is made again after.
class BufferResetable final : public D3DDriver::D3DResetable
{
public:
    // The base class registers the object with the driver before the buffer is made. With a driver
    // that has no device, Make does nothing and the buffer stays null.
    explicit BufferResetable(D3DDriver::D3DGraphicsDriver& driver) : D3DResetable(driver) { Make(driver.GetDevice()); }
    ~BufferResetable() override
    {
        // The buffer is null when the driver has already had it released, for example because the
        // driver went first. Releasing without this check would use a null pointer.
        if (buffer)
            buffer->Release();
    }
    void OnResetDevice(IDirect3DDevice9* device) override
    {
        events.push_back("reset");
        Make(device);
    }
    void ReleaseDeviceObjects(IDirect3DDevice9*) override
    {
        events.push_back("release");
        if (buffer)
            buffer->Release();
        // Cleared so that neither the destructor nor a second release call gives the same
        // reference back twice.
        buffer = nullptr;
    }

    // Owns one reference. Null means released and not made again; the tests read it to see which
    // state the resource is in.
    IDirect3DVertexBuffer9* buffer = nullptr;
    std::vector<std::string> events;

private:
    void Make(IDirect3DDevice9* device)
    {
        // Memory of the default pool is lost with the device, and Direct3D 9 refuses a Reset while
        // such a buffer exists. That makes this buffer a real test of the order release, Reset,
        // re-create.
        if (device)
            device->CreateVertexBuffer(256, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &buffer, nullptr);
    }
};

// A thread manager that is stopping from the start.
class StoppingManager final : public Multithreading::ThreadManager
{
public:
    StoppingManager()
    {
        // Stopped before it is registered, so whoever asks the registered manager finds it already
        // stopping.
        StopAll();
        Multithreading::SetThreadManager(this);
    }
    // Unregisters itself, as the global pointer would otherwise refer to a destroyed object. It
    // leaves no manager registered.
    ~StoppingManager() override { Multithreading::SetThreadManager(nullptr); }
    void StartThreads(bool) override {}
};

size_t JournalCount(const char* name)
{
    return Control::Journal(name).size();
}

using DriverRecoveryTest = D3DDriverFixture;

TEST_F(DriverRecoveryTest, ALostPresentIsRecoveredByOneResetBetweenReleaseAndRecreation)
{
    MakeDriver();
    BufferResetable resource(*driver);
    ASSERT_NE(resource.buffer, nullptr);
    IDirect3DVertexBuffer9* before = resource.buffer;
    // The second Present loses the device: the first one below succeeds and the next returns
    // false.
    Control::LoseAtPresent(Device(), 2);
    Control::NotResetAfterPolls(Device(), 3);

    EXPECT_TRUE(driver->Present());
    EXPECT_FALSE(driver->Present());
    // From here the journal holds the calls of the new frame and the recovery, so the counts below
    // are not mixed with those of the driver's creation.
    Control::ClearJournal();
    // Recovery starts in the middle of a frame. The driver must not stay marked busy, since that
    // frame can no longer be finished on the reset device.
    driver->BeginScene();
    EXPECT_TRUE(driver->IsBusy());

    EXPECT_TRUE(driver->RecoverLostDevice());
    EXPECT_FALSE(driver->IsBusy());
    EXPECT_FALSE(driver->IsDeviceLost());
    EXPECT_EQ(resource.events, (std::vector<std::string>{"release", "reset"}));
    EXPECT_EQ(JournalCount("Reset"), 1u);
    // Three polls answered "lost", each followed by one 100 ms wait through the injected sleep.
    EXPECT_EQ(RecordedSleeps(), (std::vector<uint32_t>{100, 100, 100}));
    EXPECT_NE(resource.buffer, nullptr);
    // One live buffer means that the old one was released and one new one was made; a buffer
    // missed by the release would make two.
    EXPECT_EQ(Control::LiveObjects(ObjectKind::VertexBuffer, D3DPOOL_DEFAULT).size(), 1u);
    EXPECT_NE(Control::IdOf(resource.buffer), Control::IdOf(before));
    // The default states are applied again after the reset.
    const std::vector<D3D9StandIn::JournalEntry> journal = Control::Journal();
    // Index 0 doubles as "no Reset seen yet". That works because the polls for the lost device
    // come earlier in the journal, so the Reset cannot be its first entry.
    size_t reset = 0, statesAfter = 0;
    for (size_t i = 0; i < journal.size(); ++i)
    {
        if (journal[i].name == "Reset")
            reset = i;
        else if (journal[i].name == "SetRenderState" && reset != 0)
            ++statesAfter;
    }
    // A lower bound, not the exact number: the test shows that the states are applied again as a
    // group and need not change when one is added.
    EXPECT_GT(statesAfter, 20u);
    EXPECT_TRUE(driver->Present());
}

TEST_F(DriverRecoveryTest, RecoveryThatCannotResetEndsFalseAndLeavesTheDeviceLost)
{
    struct Case
    {
        const char* name;
        std::function<void(IDirect3DDevice9*)> script;
        // How often Reset may be tried: not at all while the device cannot be reset or the program
        // is stopping, and once when the Reset itself fails.
        size_t resets;
    };
    const Case cases[] = {
        {"driver-internal error", [](IDirect3DDevice9* d) { Control::FailCooperativeLevel(d, 1); }, 0},
        {"stopping program", [](IDirect3DDevice9*) {}, 0},
        {"failing reset", [](IDirect3DDevice9* d) { Control::MakeNotReset(d); Control::FailReset(d, 1); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The loop body builds and takes down its own driver, so the scripted device and the
        // recorded sleeps have to be cleared by hand for each case.
        D3D9StandIn::Control::ResetAll();
        RecordedSleeps().clear();
        MakeDriver();
        auto resource = std::make_unique<BufferResetable>(*driver);
        // The device is lost before the script runs. The last case then moves it on to "may be
        // reset", so that recovery gets as far as the Reset that fails.
        Control::LoseDevice(Device());
        c.script(Device());
        Control::ClearJournal();
        {
            // Lives just for this block. Its end unregisters the stopping manager, without which
            // the second recovery below would give up as well.
            std::unique_ptr<StoppingManager> stopping;
            if (std::string(c.name) == "stopping program")
                stopping = std::make_unique<StoppingManager>();
            EXPECT_FALSE(driver->RecoverLostDevice());
        }
        EXPECT_TRUE(driver->IsDeviceLost());
        // The resource is released even though no Reset succeeds. It stays without a buffer until
        // a later recovery works.
        EXPECT_EQ(resource->events, std::vector<std::string>{"release"});
        EXPECT_EQ(JournalCount("Reset"), c.resets);
        EXPECT_LE(JournalCount("TestCooperativeLevel"), 1u);
        // No wait is recorded in any of the cases. For the stopping program this shows that the
        // stop is noticed before the first 100 ms sleep, so shutting down does not hang on a lost
        // device.
        EXPECT_TRUE(RecordedSleeps().empty());
        EXPECT_FALSE(log.GraphicsLines().empty());

        // A later frame tries again: the resource is re-created once, and not released twice.
        Control::MakeNotReset(Device());
        EXPECT_TRUE(driver->RecoverLostDevice());
        EXPECT_EQ(resource->events, (std::vector<std::string>{"release", "reset"}));
        EXPECT_FALSE(driver->IsDeviceLost());
        // Taken down from the user to the provider: the resource, the driver, then the Direct3D
        // object. The pointer is set to null after its release so that the fixture does not keep
        // one to a released object.
        resource.reset();
        driver.reset();
        direct3D->Release();
        direct3D = nullptr;
    }
}

TEST_F(DriverRecoveryTest, ResetablesRegisterFromManyThreadsAndOutliveTheDriverSafely)
{
    MakeDriver();
    const size_t start = driver->GetResetableCount(); // the capabilities driver
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
            {
                BufferResetable made(*driver);
                // At least one more than at the start, namely this thread's own. The exact number
                // is open, as up to eight threads have one registered at the same moment.
                EXPECT_GE(driver->GetResetableCount(), start + 1);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // After 8 * 200 = 1600 registrations and removals the count must be back where it began. A
    // lost update in the list would show here.
    EXPECT_EQ(driver->GetResetableCount(), start);

    // One still alive when the driver goes is released by it and no longer calls back.
    auto survivor = std::make_unique<BufferResetable>(*driver);
    // The driver goes while the resource is still registered. It must release the resource and cut
    // the tie, because the destructor of the survivor runs later, when there is no driver to
    // unregister from.
    driver.reset();
    EXPECT_EQ(survivor->events, std::vector<std::string>{"release"});
    EXPECT_TRUE(survivor->IsReleased());
    survivor.reset();
}

TEST_F(DriverRecoveryTest, ADisplayChangeRecreatesOnlyWhatItReleased)
{
    MakeDriver();
    BufferResetable before(*driver);
    driver->ReleaseResetables();
    EXPECT_EQ(before.buffer, nullptr);
    Control::MakeNotReset(Device());
    // A copy, since Reset takes a pointer it may write through, and the driver's own settings must
    // stay as they are.
    D3DPRESENT_PARAMETERS parameters = driver->GetDeviceSettings().presentParameters;
    ASSERT_EQ(Device()->Reset(&parameters), D3D_OK);
    // Made after the Reset and so already holding a good buffer. If RestoreResetables called it
    // too, Make would overwrite the pointer and leave a buffer without an owner: three alive
    // instead of the two expected at the end.
    BufferResetable between(*driver);
    driver->RestoreResetables();
    EXPECT_EQ(before.events, (std::vector<std::string>{"release", "reset"}));
    EXPECT_TRUE(between.events.empty());
    EXPECT_EQ(Control::LiveObjects(ObjectKind::VertexBuffer, D3DPOOL_DEFAULT).size(), 2u);
}

using DriverFrameTest = D3DDriverFixture;

TEST_F(DriverFrameTest, WithoutADeviceTheDeviceOperationsDoNothing)
{
    // Builds the driver without a device. The calls below must then return false or do nothing
    // instead of using the null pointer.
    MakeDriver(false);
    EXPECT_EQ(driver->GetDevice(), nullptr);
    EXPECT_FALSE(driver->Present());
    EXPECT_FALSE(driver->RecoverLostDevice());
    Graphics::XMeshLists lists;
    EXPECT_FALSE(driver->LoadXMesh("any.x", lists));
    driver->Clear(Graphics::ClearColourTarget);
    driver->BeginScene();
    // BeginScene without a device does not mark the driver busy, so a caller that waits for the
    // frame to end does not wait for nothing.
    EXPECT_FALSE(driver->IsBusy());
    const uint16_t ramp[256] = {};
    driver->SetGammaRamp(ramp, ramp, ramp);
    driver->RestoreResetables();
    const float constants[4] = {1, 2, 3, 4};
    driver->SetShaderConstants(0, constants, 1, true, true);
    // The starting values differ from the expected 640, 480 and true, so the answer must have been
    // written by the call, although there is no device to ask.
    int32_t width = 0, height = 0;
    bool windowed = false;
    driver->GetDisplaySize(width, height, windowed);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(windowed);
}

TEST_F(DriverFrameTest, ClearCoversTheViewportOrTheWholeBackBufferWhenTheViewportStartsRightOfZero)
{
    struct Case
    {
        D3DVIEWPORT9 viewport;
        // Left, top, right, bottom. A viewport at X = 10 gives the whole 640 x 480; one at X = 0,
        // Y = 100 and 200 x 50 in size gives 0, 100, 200, 150. A start below the top edge does not
        // widen the clear, a start right of zero does.
        RECT cleared; // the area expected red
    };
    const Case cases[] = {
        {{10, 0, 100, 50, 0.0f, 1.0f}, {0, 0, 640, 480}},
        {{0, 100, 200, 50, 0.0f, 1.0f}, {0, 100, 200, 150}},
    };
    MakeDriver();
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(Device()->GetSwapChain(0, &chain), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(Device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    driver->SetClearColour(1.0f, 0.0f, 0.0f, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewport.X);
        // Opaque black before each case, so that red left by the case before cannot count as
        // cleared.
        Control::FillBackBuffer(chain, 0, [](uint32_t, uint32_t) { return 0xFF000000u; });
        Device()->SetViewport(&c.viewport);
        driver->Clear(Graphics::ClearColourTarget);
        // To clear the whole back buffer the viewport may have to be changed for a moment. The
        // caller must find its own one in place afterwards.
        D3DVIEWPORT9 after{};
        Device()->GetViewport(&after);
        EXPECT_EQ(after.X, c.viewport.X);
        EXPECT_EQ(after.Width, c.viewport.Width);
        const std::vector<uint8_t> bytes = Control::SurfaceBytes(back);
        // 4 bytes a pixel and no padding between the rows; the offsets below depend on it.
        ASSERT_EQ(bytes.size(), 640u * 480u * 4u);
        size_t wrong = 0;
        for (LONG y = 0; y < 480; ++y)
            for (LONG x = 0; x < 640; ++x)
            {
                const bool inside = x >= c.cleared.left && x < c.cleared.right && y >= c.cleared.top && y < c.cleared.bottom;
                // A pixel lies in memory as blue, green, red, alpha, so red is the byte at offset
                // 2.
                const uint8_t red = bytes[(size_t(y) * 640 + size_t(x)) * 4 + 2];
                // Counts errors both ways: a pixel inside that is not red and one outside that is.
                // One total for the 307,200 pixels keeps a failure readable.
                wrong += (red == 0xFF) != inside;
            }
        EXPECT_EQ(wrong, 0u);
    }
    back->Release();
    chain->Release();
}

TEST_F(DriverFrameTest, StatesGoThroughTheCacheAndConstantsAndGammaStraightToTheDevice)
{
    MakeDriver();
    driver->BeginScene();
    driver->SetRenderState(7, 23); // cull mode, value list entry 23: none
    driver->SetRenderState(9, 77); // alpha reference: a raw value
    driver->SetSamplerState(2, 3, 7); // magnification filter, value list from entry 51: linear
    // A sampler index of -1 goes through the same call. Nothing is read back for it; the frame
    // just has to carry on and deliver the other states.
    driver->SetSamplerState(-1, 3, 6);
    DWORD value = 0;
    Device()->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_NE(value, DWORD(D3DCULL_NONE)) << "states wait for the flush";

    const float constants[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // With the flags false and true the constant goes to the pixel shader. It can be read back at
    // once, before EndScene, while the cull mode set earlier is still waiting in the cache.
    driver->SetShaderConstants(5, constants, 1, false, true);
    float read[4] = {};
    Device()->GetPixelShaderConstantF(5, read, 1);
    EXPECT_EQ(read[3], 4.0f);

    // Ends the busy state and flushes the cache, so the device now has the cull mode, the alpha
    // reference and the filter set before.
    driver->EndScene();
    EXPECT_FALSE(driver->IsBusy());
    Device()->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_NONE));
    Device()->GetRenderState(D3DRS_ALPHAREF, &value);
    EXPECT_EQ(value, 77u);
    Device()->GetSamplerState(2, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_LINEAR));

    const Graphics::GammaRamp ramp = Graphics::BuildGammaRamp(0.1f, 0.0f, 1.0f);
    driver->SetGammaRamp(ramp.data(), ramp.data(), ramp.data());
    D3DGAMMARAMP set{};
    Device()->GetGammaRamp(0, &set);
    EXPECT_EQ(set.green[128], ramp[128]);
    EXPECT_EQ(set.blue[255], ramp[255]);
}

TEST_F(DriverFrameTest, FilterMasksMarkWhatTheDeviceCannotFilter)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    // Linear filtering is offered and anisotropic is not. This has to be set before the driver is
    // made, and ReadFilterCaps has to run before the masks mean anything.
    profile.adapters[0].caps[0].TextureFilterCaps =
        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
    Control::SetProfile(profile);
    MakeDriver();
    driver->ReadFilterCaps();
    // Bits 2, 5 and 8, one in each group of three, or 0x124 in all. The second mask, 0x38, is bits
    // 3 to 5.
    EXPECT_EQ(driver->GetFirstFilterMask(), (1u << 2) | (1u << 5) | (1u << 8));
    EXPECT_EQ(driver->GetSecondFilterMask(), 0x38u);
}

// The front end's rendering switch, as the driver asks it before showing the window.
class RenderingFrontEnd final : public Ydrin::IGraphicsInternal
{
public:
    bool IsRenderingEnabled() const override { return true; }
};

TEST_F(DriverFrameTest, TheWindowStyleFollowsTheModeAndTheWindowIsShownOnlyWhileRenderingIsOn)
{
    MakeDriver();
    // Starts from style 0, so that the style found afterwards must come from SetWindowStyle.
    Win32::SetWindowLong(window, Win32::kGwlStyle, 0);
    driver->SetWindowStyle();
    EXPECT_EQ(Win32::GetWindowLong(window, Win32::kGwlStyle), kWindowStyle);
    EXPECT_FALSE(Win32::IsWindowVisible(window));

    D3DDriver::DeviceSettings fullScreen = driver->GetDeviceSettings();
    fullScreen.presentParameters.Windowed = FALSE;
    // A second driver on the same window, with full-screen settings and no device: the style
    // follows from the settings and the window alone.
    D3DDriver::D3DGraphicsDriver fullScreenDriver(fullScreen, false, nullptr, window);
    const Ydrin::AppServices saved = Ydrin::GetAppServices();
    RenderingFrontEnd frontEnd;
    Ydrin::AppServices services = saved;
    services.graphics = &frontEnd;
    Ydrin::RegisterAppServices(services);
    fullScreenDriver.SetWindowStyle();
    // Put back right after the one call that needs the front end, which is a local object and must
    // not stay registered after the test.
    Ydrin::RegisterAppServices(saved);
    EXPECT_EQ(Win32::GetWindowLong(window, Win32::kGwlStyle), Win32::kWsPopup | Win32::kWsVisible | Win32::kWsSysMenu);
    EXPECT_TRUE(Win32::IsWindowVisible(window));
}

// The options as the driver reads them.
class AspectOptions final : public Ydrin::IClientOptions
{
public:
    bool GetBool(const char16_t* name) const override
    {
        // True for this one option and just while the flag is set; other names answer false. The
        // name is compared as text, since comparing the pointers would compare addresses.
        return disableCorrection && std::u16string_view(name) == u"DisableAspectRatioCorrection";
    }
    bool disableCorrection = false;
};

TEST_F(DriverFrameTest, PixelAspectRatioFromTheRegistryModeAndTheBackBuffer)
{
    struct Case
    {
        const char* name;
        bool windowed;
        UINT width, height;
        // Empty means that the system has no registry mode to give; the ratio then stays 1.
        std::optional<Win32::DisplaySettings> registry;
        bool optionSet;
        float ratio;
    };
    const uint32_t sizeFields = Win32::kDmPelsWidth | Win32::kDmPelsHeight;
    auto mode = [&](uint32_t w, uint32_t h, uint32_t fields = 0, uint32_t orientation = 0) {
        Win32::DisplaySettings s;
        // 0 stands for "width and height are valid". A case can name fewer fields, and a value
        // whose field bit is missing must be ignored even though it is filled in here.
        s.fields = fields ? fields : sizeFields;
        s.pelsWidth = w;
        s.pelsHeight = h;
        s.displayOrientation = orientation;
        return std::optional<Win32::DisplaySettings>(s);
    };
    const Case cases[] = {
        {"windowed", true, 1280, 1024, mode(1920, 1080), false, 1.0f},
        {"same shape", false, 1280, 720, mode(1920, 1080), false, 1.0f},
        {"5:4 on 16:9", false, 1280, 1024, mode(1920, 1080), false, 1.5f / 1.0546875f},
        {"4:3 on 5:4", false, 1024, 768, mode(1280, 1024), false, 0.9375f},
        {"within 5 %", false, 1000, 1000, mode(1040, 1000), false, 1.0f},
        {"turned display", false, 1280, 1024, mode(1080, 1920, sizeFields | Win32::kDmDisplayOrientation, Win32::kDmdo90),
         false, (1920.0f / 1024.0f) / (1080.0f / 1280.0f)},
        {"option set", false, 1280, 1024, mode(1920, 1080), true, 1.0f},
        {"registry width 0", false, 1280, 1024, mode(0, 1080), false, 1.0f},
        {"back buffer height 0", false, 1280, 0, mode(1920, 1080), false, 1.0f},
        {"no height field", false, 1280, 1024, mode(1920, 1080, Win32::kDmPelsWidth), false, 1.0f},
        {"no registry mode", false, 1280, 1024, std::nullopt, false, 1.0f},
    };
    // The options object is local, so the services saved here are registered again after the loop.
    const Ydrin::AppServices saved = Ydrin::GetAppServices();
    AspectOptions options;
    Ydrin::AppServices services = saved;
    services.options = &options;
    Ydrin::RegisterAppServices(services);
    // The ratio is the horizontal stretch over the vertical one: 1280 x 1024 on 1920 x 1080 gives
    // 1.5 / 1.0546875, about 1.42, and 1024 x 768 on 1280 x 1024 gives 1.25 / 1.3333 = 0.9375. A
    // display turned by 90 degrees swaps the two, and 1.04 is near enough to 1 to count as 1. A
    // width or height of 0 must not reach a division, so it gives 1 as well.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Win32::DisplayControl::SetRegistryMode(c.registry);
        options.disableCorrection = c.optionSet;
        D3DDriver::DeviceSettings settings = DriverTest::WindowedSettings(window, c.width, c.height);
        settings.presentParameters.Windowed = c.windowed;
        D3DDriver::D3DGraphicsDriver made(settings, c.windowed, nullptr, window);
        made.UpdatePixelAspectRatio();
        EXPECT_NEAR(made.GetPixelAspectRatio(), c.ratio, 1e-5f);
    }
    Ydrin::RegisterAppServices(saved);
}

using DriverMeshTest = D3DDriverFixture;

// One square face with four corners, a single normal shared by them and one set of texture
// coordinates. The frame's matrix is the identity, so the positions arrive as written.
const char* const kQuadMesh = R"(xof 0303txt 0032
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;; }
 Mesh Quad {
  4;
  0.0;0.0;0.0;,
  1.0;0.0;0.0;,
  1.0;1.0;0.0;,
  0.0;1.0;0.0;;
  1;
  4;0,1,2,3;;
  MeshNormals {
   1;
   0.0;0.0;1.0;;
   1;
   4;0,0,0,0;;
  }
  MeshTextureCoords {
   4;
   0.0;1.0;,
   1.0;1.0;,
   1.0;0.0;,
   0.0;0.0;;
  }
 }
}
)";

TEST_F(DriverMeshTest, AnXFileIsReadIntoTheListsByUsage)
{
    MakeDriver();
    TestFolder folder;
    const std::string path = folder.Write("quad.x", kQuadMesh);
    Graphics::XMeshLists lists;
    // An index already in the list, to show that reading adds to the lists and does not clear
    // them.
    lists.indices = {99};
    ASSERT_TRUE(driver->LoadXMesh(path.c_str(), lists));
    ASSERT_EQ(lists.positions.size(), 4u);
    // The file gives three numbers for a position; the fourth component is filled with 1. Normals
    // and texture coordinates get the same, the latter also a third component of 0.
    EXPECT_EQ(lists.positions[2], (Graphics::XMeshVector{1.0f, 1.0f, 0.0f, 1.0f}));
    ASSERT_EQ(lists.normals.size(), 4u);
    EXPECT_EQ(lists.normals[3], (Graphics::XMeshVector{0.0f, 0.0f, 1.0f, 1.0f}));
    ASSERT_EQ(lists.textureCoordinates.size(), 1u);
    EXPECT_EQ(lists.textureCoordinates[0][1], (Graphics::XMeshVector{1.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(lists.tangents.empty());
    // The four-cornered face fanned into two triangles, after what the list held.
    EXPECT_EQ(lists.indices, (std::vector<uint32_t>{99, 0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::VertexBuffer).empty());
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::IndexBuffer).empty());
}

TEST_F(DriverMeshTest, AMeshThatDoesNotHoldTogetherLeavesTheListsUntouched)
{
    struct Case
    {
        const char* name;
        std::string file;
        D3D9StandIn::MeshFault fault;
        const char* logged;
    };
    // A valid header for the binary form followed by 32 zero bytes. The length is given explicitly
    // because a literal would end at its first zero.
    const std::string binary = std::string("xof 0303bin 0032") + std::string(32, '\0');
    const Case cases[] = {
        {"element past the vertex", kQuadMesh, D3D9StandIn::MeshFault::ElementPastVertex, "does not fit"},
        {"faces past the indices", kQuadMesh, D3D9StandIn::MeshFault::FacesPastIndices, "index buffer holds"},
        {"binary form", binary, D3D9StandIn::MeshFault::None, "only the text form"},
        {"cut file", std::string(kQuadMesh).substr(0, 200), D3D9StandIn::MeshFault::None, "cut or malformed"},
    };
    MakeDriver();
    TestFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("mesh.x", c.file);
        // Set before each load, also to None, so that a fault belongs to its own case. The first
        // two cases read a good file and fail just on the sizes reported for the mesh.
        Control::SetNextMeshFault(c.fault);
        Graphics::XMeshLists lists;
        // One position held beforehand. After a failure it must still be the sole entry, so the
        // lists may be filled only once the whole mesh has passed its checks.
        lists.positions = {{5.0f, 5.0f, 5.0f, 1.0f}};
        EXPECT_FALSE(driver->LoadXMesh(path.c_str(), lists));
        EXPECT_EQ(lists.positions.size(), 1u);
        EXPECT_TRUE(lists.normals.empty() && lists.textureCoordinates.empty() && lists.indices.empty());
        const std::vector<std::string> lines = log.GraphicsLines();
        ASSERT_FALSE(lines.empty());
        // The reason is looked for in the last line logged, which the ASSERT above guarantees to
        // exist. It tells the four failures apart, since they all return false.
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
        EXPECT_TRUE(Control::LiveObjects(ObjectKind::VertexBuffer).empty());
    }
}
}
