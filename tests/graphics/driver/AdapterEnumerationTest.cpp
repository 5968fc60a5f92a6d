// The adapter enumeration against machine profiles of the headless Direct3D 9: adapter formats,
// the display modes kept and their order, the device types and their combinations with depth,
// multisample and presentation-interval lists, and what is dropped when a query fails.

#include "graphics/driver/AdapterEnumeration.h"
#include "graphics/driver/D3DGraphicsDriverManager.h"
#include "platform/d3d9/StandIn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace AdapterEnumerationTestLocal
{
using D3D9StandIn::Control;
using D3DDriver::AdapterEnumeration;

class AdapterEnumerationTest : public ::testing::Test
{
protected:
    void SetUp() override { Control::ResetAll(); }
    void TearDown() override
    {
        if (direct3D)
            direct3D->Release();
        direct3D = nullptr;
        Control::ResetAll();
    }

    AdapterEnumeration& Enumerate(const D3D9StandIn::MachineProfile& profile)
    {
        Control::SetProfile(profile);
        direct3D = Direct3DCreate9(D3D_SDK_VERSION);
        EXPECT_NE(direct3D, nullptr);
        AdapterEnumeration& enumeration = AdapterEnumeration::GetInstance();
        EXPECT_EQ(enumeration.Enumerate(direct3D, &D3DDriver::IsDeviceAcceptable), S_OK);
        return enumeration;
    }

    IDirect3D9* direct3D = nullptr;
};

std::vector<std::string> ModeTexts(const D3DDriver::AdapterInfo& adapter)
{
    std::vector<std::string> texts;
    for (const D3DDISPLAYMODE& m : adapter.displayModes)
        texts.push_back(std::to_string(m.Width) + "x" + std::to_string(m.Height) + "@" + std::to_string(m.RefreshRate));
    return texts;
}

TEST_F(AdapterEnumerationTest, TheDefaultMachineListsItsModesDevicesAndCombinations)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    // Out of order, with a mode of another format and one too small.
    profile.adapters[0].modes = {{1280, 720, 75, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8},
                                 {1280, 720, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_R5G6B5},
                                 {640, 480, 60, D3DFMT_X8R8G8B8},  {1280, 600, 60, D3DFMT_X8R8G8B8}};
    AdapterEnumeration& enumeration = Enumerate(profile);
    ASSERT_EQ(enumeration.adapters.size(), 1u);
    const D3DDriver::AdapterInfo& adapter = *enumeration.adapters[0];
    EXPECT_STREQ(adapter.identifier.Description, "StandIn Adapter");
    EXPECT_EQ(ModeTexts(adapter), (std::vector<std::string>{"800x600@60", "1280x600@60", "1280x720@60", "1280x720@75"}));

    // HAL and REF (the software device is not installed), in that order.
    ASSERT_EQ(adapter.devices.size(), 2u);
    EXPECT_EQ(adapter.devices[0]->deviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(adapter.devices[1]->deviceType, D3DDEVTYPE_REF);
    for (const auto& device : adapter.devices)
    {
        // One adapter format on an X8R8G8B8 desktop; two back-buffer formats, full screen then windowed.
        ASSERT_EQ(device->combos.size(), 4u);
        for (const auto& combo : device->combos)
        {
            EXPECT_EQ(combo->adapterFormat, D3DFMT_X8R8G8B8);
            EXPECT_EQ(combo->adapterInfo, &adapter);
            EXPECT_EQ(combo->deviceInfo, device.get());
            EXPECT_EQ(combo->deviceType, device->deviceType);
            EXPECT_EQ(combo->depthStencilFormats,
                      (std::vector<D3DFORMAT>{D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}));
            EXPECT_EQ(combo->multisampleTypes,
                      (std::vector<D3DMULTISAMPLE_TYPE>{D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_2_SAMPLES,
                                                        D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_8_SAMPLES}));
            EXPECT_EQ(combo->multisampleQualities, (std::vector<DWORD>{1, 1, 1, 1}));
            // A window presents at most once a refresh; the default interval is always there.
            const std::vector<UINT> windowed{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                             D3DPRESENT_INTERVAL_ONE};
            const std::vector<UINT> fullScreen{D3DPRESENT_INTERVAL_IMMEDIATE, D3DPRESENT_INTERVAL_DEFAULT,
                                               D3DPRESENT_INTERVAL_ONE,       D3DPRESENT_INTERVAL_TWO,
                                               D3DPRESENT_INTERVAL_THREE,     D3DPRESENT_INTERVAL_FOUR};
            EXPECT_EQ(combo->presentIntervals, combo->windowed ? windowed : fullScreen);
        }
        EXPECT_EQ(device->combos[0]->backBufferFormat, D3DFMT_A8R8G8B8);
        EXPECT_FALSE(device->combos[0]->windowed);
        EXPECT_TRUE(device->combos[1]->windowed);
        EXPECT_EQ(device->combos[2]->backBufferFormat, D3DFMT_X8R8G8B8);
    }
}

TEST_F(AdapterEnumerationTest, WhatAQueryRefusesIsLeftOut)
{
    struct Case
    {
        const char* name;
        void (*change)(D3D9StandIn::AdapterProfile& adapter);
        // Per device: "F" full screen or "W" windowed, with the back-buffer format's first letter.
        std::vector<std::string> combos;
    };
    const Case cases[] = {
        {"no mode of 800 x 600 or more: windowed only",
         [](D3D9StandIn::AdapterProfile& a) { a.modes = {{640, 480, 60, D3DFMT_X8R8G8B8}}; },
         {"WA", "WX"}},
        {"a back-buffer format without multisample types",
         [](D3D9StandIn::AdapterProfile& a) {
             std::erase_if(a.multiSample, [](const auto& m) { return m.format == D3DFMT_A8R8G8B8; });
         },
         {"FX", "WX"}},
        {"no windowed device type",
         [](D3D9StandIn::AdapterProfile& a) { std::erase_if(a.deviceTypes, [](const auto& t) { return t.windowed; }); },
         {"FA", "FX"}},
        {"pixel shader 2.0 with too few instruction slots",
         [](D3D9StandIn::AdapterProfile& a) {
             for (D3DCAPS9& caps : a.caps)
                 caps.PS20Caps.NumInstructionSlots = 96;
         },
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
        profile.adapters[0].deviceTypeAvailable = {true, false, false};
        c.change(profile.adapters[0]);
        AdapterEnumeration& enumeration = Enumerate(profile);
        std::vector<std::string> combos;
        for (const auto& adapter : enumeration.adapters)
            for (const auto& device : adapter->devices)
                for (const auto& combo : device->combos)
                    combos.push_back(std::string(combo->windowed ? "W" : "F") +
                                     (combo->backBufferFormat == D3DFMT_A8R8G8B8 ? "A" : "X"));
        EXPECT_EQ(combos, c.combos);
        // An adapter without a device is not listed at all.
        EXPECT_EQ(enumeration.adapters.size(), c.combos.empty() ? 0u : 1u);
    }
}

TEST_F(AdapterEnumerationTest, QualityCountsAreCappedAndEveryEnumerationStartsAfresh)
{
    D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
    for (auto& answer : profile.adapters[0].multiSample)
        if (answer.type == D3DMULTISAMPLE_4_SAMPLES)
            answer.qualityLevels = 5;
    profile.adapters.push_back(profile.adapters[0]);
    AdapterEnumeration& enumeration = Enumerate(profile);
    enumeration.maxMultisampleQuality = 2;
    ASSERT_EQ(enumeration.Enumerate(direct3D, nullptr), S_OK);
    enumeration.maxMultisampleQuality = 0xFFFF;
    ASSERT_EQ(enumeration.adapters.size(), 2u);
    EXPECT_EQ(enumeration.adapters[1]->adapterOrdinal, 1u);
    EXPECT_EQ(enumeration.adapters[0]->devices[0]->combos[0]->multisampleQualities, (std::vector<DWORD>{1, 1, 3, 1}));

    direct3D->Release();
    Control::SetProfile(Control::DefaultProfile());
    direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_EQ(enumeration.Enumerate(direct3D, nullptr), S_OK);
    EXPECT_EQ(enumeration.adapters.size(), 1u);
}
}
