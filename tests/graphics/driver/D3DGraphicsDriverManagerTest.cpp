// The driver manager: settings chosen from the enumerated combinations and their scores, the device
// created (or reset in place) with the presentation parameters and behaviour flags that follow from
// the request, the options' multisample type and vertical sync, the window sized to the device,
// the video memory measured through DirectDraw, and the device facts of the video options.

#include "tests/graphics/driver/ManagerFixture.h"
#include "tests/platform/d3d9/D3D9Fixture.h"

#include <array>
#include <bit>
#include <cstring>

namespace D3DGraphicsDriverManagerTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::D3DGraphicsDriverManager;
using DriverTest::ManagerFixture;

// One megabyte in bytes, the unit in which the DirectDraw totals below are set. The largest use is
// 1024 * kMB, which is 2 to the power 30 and still fits uint32_t; 4096 * kMB would wrap to 0.
constexpr uint32_t kMB = 1u << 20;

// The rules the manager's CreateDriver uses for a windowed request with depth and stencil.
D3DDriver::SelectionRules CreationRules()
{
    D3DDriver::SelectionRules rules;
    rules.adapterOrdinal = rules.deviceType = rules.windowed = D3DDriver::RuleNearest;
    // The resolution is kept while the other rules set here take the nearest offer: a window may
    // have a size that no display mode lists, such as 1000 x 700, and must not be pulled to a
    // mode.
    rules.resolution = D3DDriver::RuleKeep;
    rules.backBufferFormat = rules.multisample = rules.swapEffect = D3DDriver::RuleNearest;
    rules.depthFormat = rules.stencilFormat = rules.presentInterval = D3DDriver::RuleNearest;
    return rules;
}

// Takes the fixture's windowed parameters without a window handle and fixes the back buffer
// format, so that the scores and choices tested below start from a known format. Members not set
// here keep the defaults of DeviceSettings.
D3DDriver::DeviceSettings WindowedRequest(UINT width, UINT height)
{
    D3DDriver::DeviceSettings request;
    request.presentParameters = D3D9Test::WindowedParameters(nullptr, width, height);
    request.presentParameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    return request;
}

class DriverManager : public ManagerFixture
{
};

// ---- Creation

TEST_F(DriverManager, CreationFollowsTheRequestTheOptionsAndTheAdapter)
{
    struct Case
    {
        const char* name;
        uint32_t width;
        uint32_t height;
        bool windowed;
        // 0 asks for no multisampling. The adapter lists 4 and 8 but not 6, so a request of 6
        // falls to 4, and 0xFFFFFFFF is brought down to 8.
        uint32_t requestedMultisample;
        bool verticalSync;
        // The journal's CreateDevice: adapter, type, flags, then the presentation parameters.
        const char* createDevice;
    };
    // Windowed sizes are kept (a window is at least 200 x 200); full screen takes the nearest mode.
    const Case cases[] = {
        {"small window", 150, 100, true, 0, false,
         "0, 1, 68, 200, 200, 21, 1, 0, 0, 1, window, 1, 1, 75, 0, 0, 2147483648"},
        {"window kept exactly", 1000, 700, true, 0, false,
         "0, 1, 68, 1000, 700, 21, 1, 0, 0, 1, window, 1, 1, 75, 0, 0, 2147483648"},
        {"full screen nearest mode", 1000, 700, false, 0, false,
         "0, 1, 68, 1024, 768, 21, 1, 0, 0, 1, window, 0, 1, 75, 0, 60, 2147483648"},
        {"listed multisample type", 1024, 768, true, 4, false,
         "0, 1, 68, 1024, 768, 21, 1, 4, 0, 1, window, 1, 1, 75, 0, 0, 2147483648"},
        {"unlisted type: the highest listed below it", 1024, 768, true, 6, false,
         "0, 1, 68, 1024, 768, 21, 1, 4, 0, 1, window, 1, 1, 75, 0, 0, 2147483648"},
        {"above the maximum: the maximum", 1024, 768, true, 0xFFFFFFFFu, false,
         "0, 1, 68, 1024, 768, 21, 1, 8, 0, 1, window, 1, 1, 75, 0, 0, 2147483648"},
        {"vertical sync", 1024, 768, true, 0, true,
         "0, 1, 68, 1024, 768, 21, 1, 0, 0, 1, window, 1, 1, 75, 0, 0, 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture is taken down and set up again by hand, so that the journal and the driver
        // of one case do not reach the next. The pairs balance: the framework's own SetUp comes
        // before the first TearDown, and its own TearDown follows the last SetUp.
        TearDown();
        SetUp();
        D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
        // With these two modes a full-screen request of 1000 x 700 has one clear answer: 1024 x
        // 768 is 24 and 68 pixels away, 800 x 600 is 200 and 100 away. The profile has to be in
        // place before Create, whose result depends on it.
        profile.adapters[0].modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}};
        Control::SetProfile(profile);
        // Both options are set outside the manager and before Create, which picks them up. They
        // are written for each case, also when the value is 0 or false, so nothing carries over
        // from the case before.
        D3DDriver::SetRequestedMultisampleType(c.requestedMultisample);
        D3DDriver::SetVerticalSyncOn(c.verticalSync);

        D3DDriver::D3DGraphicsDriver* driver = Create(c.width, c.height, c.windowed);
        ASSERT_NE(driver, nullptr);
        // The whole list is compared, so this also proves that a single CreateDevice call was
        // made. A second attempt with other flags would add an entry and fail the test.
        EXPECT_EQ(CreateDeviceCalls(), std::vector<std::string>{c.createDevice});
        // The maximum is what the adapter lists, not what was chosen: it stays 8 in the cases that
        // create the device with type 0 or 4.
        EXPECT_EQ(D3DDriver::GetMaxMultisampleType(), 8u);
        EXPECT_EQ(driver->GetDevice(), Manager().GetDriver()->GetDevice());
        EXPECT_EQ(Manager().GetDriverRefCount(), 1);
        EXPECT_EQ(driver->IsWindowed(), c.windowed);
    }
}

// A request of 150 x 100 is raised to a client area of 200 x 200. The window itself must be larger
// by its frame, and it keeps its position of 40, 30 instead of being centred.
TEST_F(DriverManager, AWindowIsSizedToItsClientAreaWhereItStands)
{
    D3DDriver::D3DGraphicsDriver* driver = Create(150, 100, true);
    ASSERT_NE(driver, nullptr);
    // Starts as the wanted client area and is grown in place by AdjustWindowRectEx. The left and
    // top edges can become negative, so the outer size is right minus left and bottom minus top,
    // not right and bottom alone.
    Win32::Rect expected{0, 0, 200, 200};
    Win32::AdjustWindowRectEx(expected, kWindowStyle, false, Win32::kWsExAppWindow);
    Win32::WindowPosCall call;
    ASSERT_TRUE(Win32::LastWindowPos(window, call));
    EXPECT_EQ(call.insertAfter, Win32::kHwndNoTopmost);
    // The flags must equal the asynchronous one exactly. A no-move or no-size flag beside it would
    // make Windows ignore the position or the size checked below.
    EXPECT_EQ(call.flags, Win32::kSwpAsyncWindowPos);
    EXPECT_EQ(call.x, 40);
    EXPECT_EQ(call.y, 30);
    EXPECT_EQ(call.width, expected.right - expected.left);
    EXPECT_EQ(call.height, expected.bottom - expected.top);
    Win32::Rect client;
    Win32::GetClientRect(window, client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 200);
    EXPECT_EQ(driver->GetWindowedClientRect().right, 200);
}

// Direct3D 9 does not allow a multisampled back buffer to be lockable, so the manager has to drop
// the flag as soon as a multisample type is chosen, and to leave it alone for type 0.
TEST_F(DriverManager, TheLockableBackBufferGoesWithMultisampling)
{
    D3DDriver::D3DGraphicsDriver* driver = Create(1024, 768, true);
    ASSERT_NE(driver, nullptr);
    for (uint32_t requested : {0u, 4u})
    {
        D3DDriver::SetRequestedMultisampleType(requested);
        D3DDriver::DeviceSettings settings = driver->GetDeviceSettings();
        // The flag is set anew on a copy of the driver's settings in each round, so that the round
        // with type 4 starts with it and its absence afterwards is the manager's doing.
        settings.presentParameters.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        // The driver passed in already has a device for the same adapter. Getting that same
        // pointer back shows that a change of multisample type and flags is done in place.
        EXPECT_EQ(Manager().CreateDevice(window, settings, driver, false), driver->GetDevice());
        const D3DPRESENT_PARAMETERS& p = driver->GetDeviceSettings().presentParameters;
        EXPECT_EQ(p.MultiSampleType, static_cast<D3DMULTISAMPLE_TYPE>(requested));
        EXPECT_EQ(p.Flags, requested ? 0u : D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) << requested;
    }
}

TEST_F(DriverManager, OnlyAHardwareDeviceIsEverCreated)
{
    struct Case
    {
        const char* name;
        // The first entry stands for the hardware device and the second for the reference device,
        // as the case with the reference device only shows.
        std::array<bool, 3> available;
        bool hardwareRequested;
    };
    const Case cases[] = {
        {"reference device only", {false, true, false}, true},
        {"a reference device asked for", {true, true, false}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
        profile.adapters[0].deviceTypeAvailable = c.available;
        Control::SetProfile(profile);
        // In the second case a hardware device is available but not asked for. The manager returns
        // null rather than swapping one type for the other, and the empty journal below shows that
        // it refuses before it reaches CreateDevice.
        EXPECT_EQ(Create(1024, 768, true, c.hardwareRequested), nullptr);
        EXPECT_EQ(Manager().GetDriver(), nullptr);
        EXPECT_TRUE(CreateDeviceCalls().empty());
    }
}

TEST_F(DriverManager, ASecondCreateDriverSharesTheDriverUntilItIsDestroyed)
{
    D3DDriver::D3DGraphicsDriver* first = Create(1024, 768, true);
    ASSERT_NE(first, nullptr);
    // The size and mode of the second request are ignored: the 1024 x 768 windowed driver comes
    // back unchanged, and just the reference count goes up, from 1 to 2.
    EXPECT_EQ(Create(800, 600, false), first);
    EXPECT_EQ(Manager().GetDriverRefCount(), 2);
    Manager().ReleaseDriver();
    EXPECT_EQ(Manager().GetDriverRefCount(), 1);
    EXPECT_EQ(Manager().GetDriver(), first);
    EXPECT_EQ(CreateDeviceCalls().size(), 1u);

    Manager().ReleaseDriver();
    // The order of the end is release, destroy, shut down. The count has gone 2, 1, 0 by now;
    // DestroyDriver then leaves the manager without a driver, and Shutdown gives up the Direct3D
    // object, after which nothing may be left alive.
    Manager().DestroyDriver();
    EXPECT_EQ(Manager().GetDriver(), nullptr);
    Manager().Shutdown();
    EXPECT_EQ(Manager().GetDirect3D(), nullptr);
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::Direct3D).empty());
    EXPECT_TRUE(Control::Leaks().empty());
}

TEST_F(DriverManager, AFailedDeviceCreationLeavesNoDriver)
{
    // The fault strikes one call. As Create still returns null, the manager makes no second
    // attempt of its own within a Create, while the caller's next Create succeeds.
    Control::FailNext(D3D9StandIn::FaultPoint::CreateDevice, 1);
    EXPECT_EQ(Create(1024, 768, true), nullptr);
    EXPECT_EQ(Manager().GetDriver(), nullptr);
    // The next attempt is a new one.
    EXPECT_NE(Create(1024, 768, true), nullptr);
}

// ---- Settings

TEST_F(DriverManager, ScoresAreTheSinglePrecisionSums)
{
    // Bit patterns printed by tools/single_precision_scores.py for the same combinations.
    D3DGraphicsDriverManager& manager = Manager();
    D3DDriver::AdapterEnumeration* enumeration = manager.GetEnumeration(true);
    ASSERT_EQ(enumeration->adapters.size(), 1u);
    const D3DDriver::AdapterInfo& adapter = *enumeration->adapters[0];
    ASSERT_EQ(adapter.devices.size(), 2u);
    // Finds a combination of a device by back buffer format and mode. It returns a reference into
    // the enumeration, not a copy, because the address is compared further down. A combination
    // that is missing is recorded as a failure, and the first one is returned because a reference
    // must refer to something.
    auto combo = [&](size_t device, D3DFORMAT backBuffer, bool windowed) -> const D3DDriver::DeviceCombo& {
        for (const auto& c : adapter.devices[device]->combos)
            if (c->backBufferFormat == backBuffer && (c->windowed != FALSE) == windowed)
                return *c;
        ADD_FAILURE() << "no such combination";
        return *adapter.devices[device]->combos[0];
    };
    D3DDriver::DeviceSettings preferred;
    manager.BuildPreferredSettings(preferred, WindowedRequest(1024, 768), CreationRules());
    const D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
    struct Case
    {
        size_t device;
        D3DFORMAT backBuffer;
        bool windowed;
        // The score as the bits of a float. 0x448B8333 is about 1116.1, 0x448A4666 about 1106.2
        // and 0x447E0000 exactly 1016, so here a windowed hardware combination beats the
        // full-screen one, and both beat the second device.
        uint32_t bits;
    };
    const Case cases[] = {
        {0, D3DFMT_A8R8G8B8, true, 0x448B8333},
        {0, D3DFMT_X8R8G8B8, true, 0x448B8333},
        {0, D3DFMT_A8R8G8B8, false, 0x448A4666},
        {1, D3DFMT_A8R8G8B8, true, 0x447E0000},
    };
    // Bits are compared without a tolerance. Adding the terms in another order, or in double
    // precision, can change the last bit and with it which of two close combinations wins.
    for (const Case& c : cases)
        EXPECT_EQ(std::bit_cast<uint32_t>(manager.ScoreCombo(combo(c.device, c.backBuffer, c.windowed), preferred,
                                                             desktop)),
                  c.bits)
            << c.device << " " << c.backBuffer << " " << c.windowed;

    // The two windowed hardware combinations score the same: the one enumerated first is chosen.
    D3DDriver::DeviceSettings chosen;
    ASSERT_TRUE(manager.SelectDeviceSettings(chosen, WindowedRequest(1024, 768), CreationRules(), window, nullptr,
                                             false));
    // Compares addresses: the chosen combination must be the very object in the enumeration
    // fetched above. If SelectDeviceSettings built a new enumeration, this would fail even with
    // equal contents.
    EXPECT_EQ(manager.GetChosenCombo(), &combo(0, D3DFMT_A8R8G8B8, true));
    EXPECT_EQ(chosen.presentParameters.BackBufferFormat, D3DFMT_A8R8G8B8);
}

// Feeds BuildPresentParameters a list of depth formats and checks which one it takes. The penalty
// grows with the distance in depth bits and, unless its rule is Ignore, in stencil bits.
TEST_F(DriverManager, TheDepthFormatWithTheSmallestPenaltyWins)
{
    D3DGraphicsDriverManager& manager = Manager();
    const D3DDriver::AdapterInfo& adapter = *manager.GetEnumeration(true)->adapters[0];
    // A copy, so that the list of depth formats can be replaced for each case without changing the
    // manager's enumeration.
    D3DDriver::DeviceCombo combo = *adapter.devices[0]->combos[0];
    // The first case rests on this: with 8 bits a channel, an ignored depth rule aims at 4 * 8 =
    // 32 bits. The penalties are then 16, 8, 8 and 0, and D32 wins although D24S8 was requested.
    ASSERT_EQ(D3DDriver::GetColorChannelBits(combo.backBufferFormat), 8u);
    struct Case
    {
        const char* name;
        uint32_t depthRule;
        uint32_t stencilRule;
        BOOL depthBuffer;
        D3DFORMAT requested;
        std::vector<D3DFORMAT> listed;
        BOOL enabled;
        D3DFORMAT chosen;
    };
    using D3DDriver::RuleIgnore, D3DDriver::RuleKeep, D3DDriver::RuleNearest;
    const std::vector<D3DFORMAT> four{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    const Case cases[] = {
        // |16 - 32|, |24 - 32|, |24 - 32|, 0 against four times the channel bits.
        {"both ignored", RuleIgnore, RuleIgnore, TRUE, D3DFMT_D24S8, four, TRUE, D3DFMT_D32},
        {"nearest depth and stencil", RuleNearest, RuleNearest, TRUE, D3DFMT_D24S8,
         {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}, TRUE, D3DFMT_D24S8},
        {"kept depth bits", RuleKeep, RuleNearest, TRUE, D3DFMT_D16, {D3DFMT_D24S8, D3DFMT_D16}, TRUE, D3DFMT_D16},
        {"ties keep the first", RuleNearest, RuleIgnore, TRUE, D3DFMT_D24S8, {D3DFMT_D24X8, D3DFMT_D24S8}, TRUE,
         D3DFMT_D24X8},
        {"no depth buffer asked", RuleNearest, RuleNearest, FALSE, D3DFMT_D24S8, four, FALSE, D3DFMT_UNKNOWN},
        {"no depth format listed", RuleNearest, RuleNearest, TRUE, D3DFMT_D24S8, {}, FALSE, D3DFMT_UNKNOWN},
    };
    // For a request of D24S8 under the nearest rules, D16 is 8 depth bits off and D24X8 lacks the
    // stencil bits, so D24S8 wins from last place. With the stencil ignored, the two 24-bit
    // formats tie and the first listed stays.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3DDriver::SelectionRules rules = CreationRules();
        rules.depthFormat = c.depthRule;
        rules.stencilFormat = c.stencilRule;
        D3DDriver::DeviceSettings request = WindowedRequest(1024, 768);
        request.presentParameters.EnableAutoDepthStencil = c.depthBuffer;
        request.presentParameters.AutoDepthStencilFormat = c.requested;
        combo.depthStencilFormats = c.listed;
        D3DDriver::DeviceSettings built;
        manager.BuildPresentParameters(built, combo, request, rules, window);
        // An empty list is not an error: the depth buffer is switched off and the format becomes
        // unknown, the same result as when none was asked for. Whoever draws with depth must
        // therefore look at the built settings, not at the request.
        EXPECT_EQ(built.presentParameters.EnableAutoDepthStencil, c.enabled);
        EXPECT_EQ(built.presentParameters.AutoDepthStencilFormat, c.chosen);
    }
}

// ---- Reset, re-creation and display changes

TEST_F(DriverManager, ASizeChangeResetsTheDeviceInPlaceAndAnotherAdapterGetsANewOne)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    // The second adapter is an exact copy of the first, so the ordinal is the sole difference that
    // can call for a new device later in this test.
    profile.adapters.push_back(profile.adapters[0]);
    Control::SetProfile(profile);
    D3DDriver::D3DGraphicsDriver* driver = Create(1024, 768, true);
    ASSERT_NE(driver, nullptr);
    IDirect3DDevice9* device = driver->GetDevice();

    int32_t width = 1280;
    int32_t height = 720;
    EXPECT_TRUE(driver->SetDisplayMode(width, height, true));
    EXPECT_EQ(driver->GetDevice(), device);
    // One Reset, still one CreateDevice and the same device pointer: together they show that the
    // size change kept the device.
    EXPECT_EQ(Control::Journal("Reset").size(), 1u);
    EXPECT_EQ(CreateDeviceCalls().size(), 1u);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(driver->GetDeviceSettings().presentParameters.BackBufferWidth, 1280u);
    // Centred on the desktop (the window's size is not changed by the centring).
    Win32::WindowPosCall call;
    ASSERT_TRUE(Win32::LastWindowPos(window, call));
    // The free space is halved on both sides: (1920 - 1280) / 2 is 320 and (1080 - 720) / 2 is
    // 180.
    EXPECT_EQ(call.x, (1920 - 1280) / 2);
    EXPECT_EQ(call.y, (1080 - 720) / 2);
    EXPECT_EQ(call.flags, Win32::kSwpNoSize);

    D3DDriver::DeviceSettings other = driver->GetDeviceSettings();
    other.adapterOrdinal = 1;
    // A device belongs to the adapter it was created on, so a Reset cannot move it. The manager
    // has to create a second one and give up the first, which is why one live device is expected
    // at the end.
    IDirect3DDevice9* made = Manager().CreateDevice(window, other, driver, false);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(driver->GetDevice(), made);
    EXPECT_EQ(driver->GetDeviceSettings().adapterOrdinal, 1u);
    ASSERT_EQ(CreateDeviceCalls().size(), 2u);
    EXPECT_EQ(CreateDeviceCalls()[1].substr(0, 8), "1, 1, 68");
    EXPECT_EQ(Control::LiveObjects(D3D9StandIn::ObjectKind::Device).size(), 1u);
}

TEST_F(DriverManager, ToggleFullScreenSwitchesBetweenTheLastSizes)
{
    D3DDriver::D3DGraphicsDriver* driver = Create(1024, 768, true);
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->ToggleFullScreen());
    EXPECT_FALSE(driver->IsWindowed());
    // Taken again after the second switch, since a switch may replace the settings it points into.
    const D3DPRESENT_PARAMETERS* p = &driver->GetDeviceSettings().presentParameters;
    EXPECT_FALSE(p->Windowed);
    EXPECT_EQ(p->BackBufferWidth, 1024u);
    EXPECT_EQ(driver->GetFullScreenRect().right, 1024);

    ASSERT_TRUE(driver->ToggleFullScreen());
    p = &driver->GetDeviceSettings().presentParameters;
    EXPECT_TRUE(p->Windowed);
    EXPECT_EQ(p->BackBufferWidth, 1024u);
    EXPECT_EQ(p->BackBufferHeight, 768u);
    EXPECT_EQ(CreateDeviceCalls().size(), 1u);
}

// An adapter that offers no full-screen combination: a switch to full screen finds no settings,
// and the driver stays windowed as its device is, by either way of asking.
TEST_F(DriverManager, ASwitchWithoutSettingsKeepsTheWindowedFlagWithTheDevice)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    std::erase_if(profile.adapters[0].deviceTypes, [](const auto& answer) { return !answer.windowed; });
    Control::SetProfile(profile);
    D3DDriver::D3DGraphicsDriver* driver = Create(1024, 768, true);
    ASSERT_NE(driver, nullptr);

    int32_t width = 1280;
    int32_t height = 720;
    EXPECT_FALSE(driver->SetDisplayMode(width, height, false));
    EXPECT_TRUE(driver->IsWindowed());
    EXPECT_TRUE(driver->GetDeviceSettings().presentParameters.Windowed);
    EXPECT_FALSE(driver->ToggleFullScreen());
    EXPECT_TRUE(driver->IsWindowed());
    EXPECT_TRUE(driver->GetDeviceSettings().presentParameters.Windowed);
    // A refused switch must not reach the device: no second creation, and no Reset either.
    // Settings are looked for first, and the windowed flag may change just when they are found.
    EXPECT_EQ(CreateDeviceCalls().size(), 1u);
    EXPECT_TRUE(Control::Journal("Reset").empty());
}

TEST_F(DriverManager, LeavingFullScreenWithoutAWindowedSizeLetsTheManagerChoose)
{
    // Shrinking the window to nothing before Create leaves no windowed size to return to. Done
    // later, the driver could already have noted a usable size.
    Win32::MoveWindow(window, 0, 0, 0, 0);
    D3DDriver::D3DGraphicsDriver* driver = Create(1280, 720, false);
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->ToggleFullScreen());
    // 640 x 480 for a window, taken to the nearest mode the adapter lists (nothing below 800 x 600).
    EXPECT_TRUE(driver->GetDeviceSettings().presentParameters.Windowed);
    EXPECT_EQ(driver->GetDeviceSettings().presentParameters.BackBufferWidth, 800u);
    EXPECT_EQ(driver->GetDeviceSettings().presentParameters.BackBufferHeight, 600u);
}

// ---- Video memory and device facts

TEST_F(DriverManager, VideoMemoryIsTheSmallestTotalRoundedUp)
{
    struct Case
    {
        uint32_t totalMB;
        uint32_t reportedMB;
    };
    for (const Case& c : {Case{12, 16}, Case{60, 64}, Case{120, 128}, Case{500, 512}})
    {
        // Also clears what was recorded, so the masks and cooperative levels checked after the
        // loop come from the last round alone and not from four rounds.
        DDrawStandIn::Control::Reset();
        // The other kinds of surface answer 1024 MB. A query that took the largest or the last
        // answer would report 1024 instead of the rounded total of the case.
        DDrawStandIn::Control::SetDefaultTotal(1024 * kMB);
        // The primary surface's kind answers the smallest total.
        DDrawStandIn::Control::SetTotal(DDSCAPS_VIDEOMEMORY | DDSCAPS_PRIMARYSURFACE, c.totalMB * kMB);
        Manager().QueryVideoMemory();
        EXPECT_EQ(Manager().GetVideoMemoryMB(), c.reportedMB) << c.totalMB;
    }
    EXPECT_EQ(DDrawStandIn::Control::AskedMasks(),
              (std::vector<DWORD>{0x4200, 0x10007000, 0x10005000, 0x10004040}));
    // The normal level means that measuring does not take the display over, and the single entry
    // that one object serves the whole query. It must be released afterwards, as the next line
    // checks.
    EXPECT_EQ(DDrawStandIn::Control::CooperativeLevels(), std::vector<DWORD>{DDSCL_NORMAL});
    EXPECT_EQ(DDrawStandIn::Control::LiveObjects(), 0u);
}

TEST_F(DriverManager, WithoutDirectDrawTheVideoMemoryIsUnknown)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*arrange)();
    };
    const Case cases[] = {
        {"no library", [] { DDrawStandIn::Control::SetLibraryAvailable(false); }},
        {"no creation entry", [] { DDrawStandIn::Control::SetEntryPointAvailable("DirectDrawCreateEx", false); }},
        {"no enumeration entry", [] { DDrawStandIn::Control::SetEntryPointAvailable("DirectDrawEnumerateExA", false); }},
        {"no DirectDraw object", [] { DDrawStandIn::Control::SetCreateFails(true); }},
        {"no answers", [] { DDrawStandIn::Control::SetDefaultTotal(0); }},
    };
    // The default machine's 256 MB first, so that each case shows it going back to 0.
    Manager().QueryVideoMemory();
    ASSERT_EQ(Manager().GetVideoMemoryMB(), 256u);
    for (const Case& c : cases)
    {
        // Undoes what the case before arranged. The query that follows brings the figure back to
        // 256, so the 0 at the end comes from this case and is not left over.
        DDrawStandIn::Control::Reset();
        Manager().QueryVideoMemory();
        ASSERT_EQ(Manager().GetVideoMemoryMB(), 256u);
        c.arrange();
        Manager().QueryVideoMemory();
        EXPECT_EQ(Manager().GetVideoMemoryMB(), 0u) << c.name;
    }
}

TEST_F(DriverManager, TheDeviceFactsListTheAdaptersModesAndTheChosenMultisampleTypes)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    // Turns the 8-sample answer into the nonmaskable type, whose value is 1. The list expected
    // below is 0, 2, 4: the 8 has gone, and the 1 must not appear although the adapter supports
    // it.
    for (auto& answer : profile.adapters[0].multiSample)
        if (answer.format == D3DFMT_A8R8G8B8 && answer.type == D3DMULTISAMPLE_8_SAMPLES)
            answer.type = D3DMULTISAMPLE_NONMASKABLE;
    // Added at the end of the adapter's modes, yet expected between 1280x720@60 and 1920x1080@60:
    // the list is ordered by size and then by refresh rate, not as the adapter gives it.
    profile.adapters[0].modes.push_back({1280, 720, 75, D3DFMT_X8R8G8B8});
    profile.adapters[0].caps[0].MaxAnisotropy = 8;
    Control::SetProfile(profile);

    // Without a driver: nothing listed, and the anisotropy of caps never read.
    Graphics::ExternalDeviceCaps& none = Manager().GetExternalDeviceCaps();
    EXPECT_TRUE(none.displayModes.empty());
    EXPECT_TRUE(none.multisampleTypes.empty());
    EXPECT_EQ(none.maxAnisotropy, 0u);

    ASSERT_NE(Create(1024, 768, true), nullptr);
    // Asked again after Create, because the facts depend on the driver: the same call gave empty
    // lists before.
    Graphics::ExternalDeviceCaps& caps = Manager().GetExternalDeviceCaps();
    std::vector<std::string> modes;
    for (const D3DDriver::DisplayModeInfo& mode : caps.displayModes)
        modes.push_back(std::to_string(mode.width) + "x" + std::to_string(mode.height) + "@" +
                        std::to_string(mode.refreshRate));
    EXPECT_EQ(modes, (std::vector<std::string>{"800x600@60", "1024x768@60", "1280x720@60", "1280x720@75",
                                               "1920x1080@60"}));
    EXPECT_EQ(caps.multisampleTypes, (std::vector<uint32_t>{0, 2, 4}));
    EXPECT_EQ(caps.GetMaxAnisotropy(), 8u);
}
}
