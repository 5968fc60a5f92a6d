#include "graphics/driver/D3DGraphicsCapabilitiesDriver.h"
#include "tests/graphics/driver/D3DDriverFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using CapabilitiesTest = DriverTest::D3DDriverFixture;

D3DDriver::D3DGraphicsCapabilitiesDriver& Capabilities(D3DDriver::D3DGraphicsDriver& driver)
{
    return static_cast<D3DDriver::D3DGraphicsCapabilitiesDriver&>(*driver.GetCapabilitiesDriver());
}

void UseAdapter(uint32_t vendorId)
{
    D3D9StandIn::MachineProfile profile = D3D9StandIn::Control::DefaultProfile();
    D3DADAPTER_IDENTIFIER9& identifier = profile.adapters[0].identifier;
    identifier.VendorId = vendorId;
    std::strcpy(identifier.Description, "Test Adapter 9000");
    D3D9StandIn::Control::SetProfile(profile);
}

TEST_F(CapabilitiesTest, VendorAndGpuCountFromTheDriverInterfacesWithTheirLogLines)
{
    constexpr uint32_t nvidia = 0x10DE, ati = 0x1002;
    const std::string adapter = "Adapter is 'Test Adapter 9000'";
    const std::string failed = "Failed trying to query number of GPUs. Assuming a single-GPU system.";
    struct Case
    {
        const char* name;
        uint32_t vendorId;
        std::function<void()> script;
        int32_t vendor;
        int32_t gpus;
        bool multisample;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"NVIDIA, two GPUs in alternate frames", nvidia, [] { NvApiStandIn::Control::SetSliState(2); }, 0, 2, false,
         {adapter, "Detected 2 Nvidia GPU(s) present."}},
        {"NVIDIA, SLI query fails, two physical behind one logical", nvidia,
         [] {
             NvApiStandIn::Control::SetSliState(0, NVAPI_ERROR);
             NvApiStandIn::Control::SetPhysicalGpus(2);
         },
         0, 2, false, {adapter, "Detected 2 Nvidia GPU(s) present."}},
        {"NVIDIA, SLI query fails, one of each", nvidia, [] { NvApiStandIn::Control::SetSliState(0, NVAPI_ERROR); }, 0, 1,
         false, {adapter, "Detected 1 Nvidia GPU(s) present."}},
        {"NVIDIA, no driver interface", nvidia,
         [] { NvApiStandIn::Control::SetInitializeStatus(NVAPI_LIBRARY_NOT_FOUND); }, 0, 1, false, {adapter, failed}},
        {"NVIDIA, registration refused", nvidia, [] { NvApiStandIn::Control::SetRegisterStatus(NVAPI_ERROR); }, 0, 1,
         false, {adapter, "Failed to register the nVidia driver.", "Detected 1 Nvidia GPU(s) present."}},
        {"NVIDIA, logical list fails", nvidia, [] { NvApiStandIn::Control::SetLogicalGpus(0, NVAPI_ERROR); }, 0, 1,
         false, {adapter, failed}},
        {"NVIDIA, driver multisampling", nvidia, [] { NvApiStandIn::Control::SetMultisampleState(0, 4); }, 0, 1, true,
         {adapter, "Detected 1 Nvidia GPU(s) present."}},
        {"ATI, kernel escape counts two", ati, [] { Win32::DisplayControl::SetKernelEscape(0, 2); }, 1, 2, false,
         {adapter, "Detected 2 ATI GPU(s) present."}},
        {"ATI, kernel escape counts none", ati, [] { Win32::DisplayControl::SetKernelEscape(0, 0); }, 1, 1, false,
         {adapter, "Detected 1 ATI GPU(s) present."}},
        {"ATI, kernel escape fails", ati,
         [] { Win32::DisplayControl::SetKernelEscape(static_cast<int32_t>(0xC0000001u), 2); }, 1, 1, false,
         {adapter, "Detected 1 ATI GPU(s) present."}},
        {"ATI, no user32", ati, [] { Win32::DisplayControl::SetLibraryAvailable("user32.dll", false); }, 1, 1, false,
         {adapter, "ERROR: Could Not Load user32.dll", "Detected 1 ATI GPU(s) present."}},
        {"ATI, no kernel entry points", ati,
         [] {
             Win32::DisplayControl::SetEntryPointAvailable("D3DKMTEscape", false);
             Win32::DisplayControl::SetEntryPointAvailable("D3DKMTOpenAdapterFromHdc", false);
         },
         1, 1, false,
         {adapter, "ERROR: Could Not Find D3DKMTEscape in gdi32.dll",
          "ERROR: Could Not Find D3DKMTOpenAdapterFromHdc in gdi32.dll", "Detected 1 ATI GPU(s) present."}},
        {"ATI, no primary display", ati,
         [] { Win32::DisplayControl::SetDisplayDevices({{"\\\\.\\DISPLAY2", "Other", 1}}); }, 1, 1, false,
         {adapter, "ERROR: Could Not Get Primary Adapter Handle", "Detected 1 ATI GPU(s) present."}},
        {"ATI before Vista, positive escape", ati,
         [] {
             Win32::DisplayControl::SetVersion(5, 1);
             Win32::DisplayControl::SetExtEscape(1, 3);
         },
         1, 3, false, {adapter, "Detected 3 ATI GPU(s) present."}},
        {"ATI before Vista, escape answers 0", ati,
         [] {
             Win32::DisplayControl::SetVersion(5, 1);
             Win32::DisplayControl::SetExtEscape(0, 3);
         },
         1, 1, false, {adapter, "ERROR: The Display Escape Failed (0)", "Detected 1 ATI GPU(s) present."}},
        {"unknown vendor", 0x1234, [] {}, 2, 1, false,
         {adapter, "Unrecognized vendor ID, assuming single GPU present."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        D3D9StandIn::Control::ResetAll();
        Win32::DisplayControl::Reset();
        NvApiStandIn::Control::ResetAll();
        UseAdapter(c.vendorId);
        c.script();
        const size_t before = log.GraphicsLines().size();
        MakeDriver();
        const D3DDriver::D3DGraphicsCapabilitiesDriver& caps = Capabilities(*driver);
        EXPECT_EQ(caps.vendor, c.vendor);
        EXPECT_EQ(caps.gpuCount, c.gpus);
        EXPECT_EQ(caps.driverMultisample, c.multisample);
        EXPECT_TRUE(caps.capsValid);
        const std::vector<std::string> all = log.GraphicsLines();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<ptrdiff_t>(before), all.end()), c.lines);
        // Whatever the path, nothing it opened is left open.
        EXPECT_EQ(Win32::DisplayControl::LoadedLibraryCount(), 0u);
        EXPECT_EQ(Win32::DisplayControl::LiveContextCount(), 0u);
        driver.reset();
        direct3D->Release();
        direct3D = nullptr;
    }
}

TEST_F(CapabilitiesTest, TheEscapeBlocksCarryTheDriverRequests)
{
    UseAdapter(0x1002);
    MakeDriver();
    const std::vector<uint8_t> block = Win32::DisplayControl::LastKernelEscapeBlock();
    ASSERT_EQ(block.size(), 536u);
    auto word = [&](const std::vector<uint8_t>& bytes, size_t offset) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    const std::pair<size_t, uint32_t> expected[] = {{0, 128},   {4, 0x10000},   {8, 0x3000003}, {128, 80},
                                                    {132, 16},  {136, 0x400134}, {148, 64},     {152, 1},
                                                    {212, 320}, {216, 320},      {220, 0},      {12, 0}};
    for (const auto& [offset, value] : expected)
        EXPECT_EQ(word(block, offset), value) << "offset " << offset;
    EXPECT_EQ(Win32::DisplayControl::LastKernelEscape().type, 0u);
    EXPECT_NE(Win32::DisplayControl::LastKernelEscape().adapter, 0u);

    driver.reset();
    Win32::DisplayControl::SetVersion(5, 1);
    Win32::DisplayControl::SetExtEscape(1, 2);
    EXPECT_EQ(D3DDriver::QueryAtiGpuCount(), 2);
    EXPECT_EQ(Win32::DisplayControl::LastExtEscapeCode(), 0x7306);
    const std::vector<uint8_t> input = Win32::DisplayControl::LastExtEscapeInput();
    ASSERT_EQ(input.size(), 80u);
    const uint32_t words[6] = {16, 0x400134, 0, 0, 64, 1};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(word(input, i * 4), words[i]);
}

TEST_F(CapabilitiesTest, ShaderModelSizesAndTheirRefreshAfterAReset)
{
    // Before the caps arrive: the starting values.
    D3DDriver::D3DGraphicsDriver bare(DriverTest::WindowedSettings(window), true, nullptr, window);
    auto& start = static_cast<D3DDriver::D3DGraphicsCapabilitiesDriver&>(*bare.GetCapabilitiesDriver());
    EXPECT_EQ(start.maxTextureWidth, 4096u);
    EXPECT_EQ(start.maxVolumeExtent, 4096u);
    EXPECT_EQ(start.gpuCount, 1);
    EXPECT_EQ(start.vendor, 2);
    EXPECT_FALSE(start.capsValid);
    // Caps without a device: one GPU assumed, and said so.
    start.SetDeviceCaps(D3DCAPS9{});
    EXPECT_TRUE(start.capsValid);
    EXPECT_EQ(log.GraphicsLines(),
              std::vector<std::string>{"Failed trying to query number of GPUs. Assuming a single-GPU system."});

    D3D9StandIn::MachineProfile profile = D3D9StandIn::Control::DefaultProfile();
    profile.adapters[0].caps[0].MaxTextureWidth = 8192;
    profile.adapters[0].caps[0].MaxAnisotropy = 16;
    D3D9StandIn::Control::SetProfile(profile);
    MakeDriver();
    D3DDriver::D3DGraphicsCapabilitiesDriver& caps = Capabilities(*driver);
    EXPECT_TRUE(caps.IsShaderModel(3));
    EXPECT_TRUE(caps.SupportsShaderModel(2));
    EXPECT_TRUE(caps.SupportsShaderModel(3));
    EXPECT_FALSE(caps.IsShaderModel(2));
    EXPECT_FALSE(caps.SupportsShaderModel(4));
    EXPECT_EQ(caps.maxTextureWidth, 8192u);
    EXPECT_EQ(caps.GetMaxAnisotropy(), 16u);
    EXPECT_EQ(caps.GetMaxSimultaneousTextures(), profile.adapters[0].caps[0].MaxSimultaneousTextures);

    // A reset reads the caps again; the sizes stay what the device first reported.
    caps.deviceCaps.MaxAnisotropy = 1;
    caps.maxTextureWidth = 1;
    D3D9StandIn::Control::LoseDevice(Device());
    D3D9StandIn::Control::MakeNotReset(Device());
    ASSERT_TRUE(driver->RecoverLostDevice());
    EXPECT_EQ(caps.GetMaxAnisotropy(), 16u);
    EXPECT_EQ(caps.maxTextureWidth, 1u);
}

TEST_F(CapabilitiesTest, TheNvidiaRegistrationPassesTheApplicationIdSetting)
{
    UseAdapter(0x10DE);
    D3DDriver::D3DGraphicsCapabilitiesDriver::SetNvidiaApplicationId(0x5A17C0DE);
    MakeDriver();
    D3DDriver::D3DGraphicsCapabilitiesDriver::SetNvidiaApplicationId(0);
    EXPECT_EQ(NvApiStandIn::Control::RegisteredApplicationId(), 0x5A17C0DEu);
}
}
