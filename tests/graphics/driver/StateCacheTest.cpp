#include "graphics/driver/StateCache.h"
#include "tests/graphics/driver/DriverTestSupport.h"
#include "tests/platform/d3d9/D3D9Fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

using D3D9StandIn::Control;
using D3DDriver::StateCache;

namespace
{
// The state-setting calls of the journal as "Name(arguments)", in order.
std::vector<std::string> DeviceSets()
{
    std::vector<std::string> calls;
    // Searching backwards from position 0 can only match at the start, so this keeps names
    // beginning with "Set" and drops calls such as CreateTexture. SetRenderState with the
    // arguments "27, 1" becomes "SetRenderState(27, 1)".
    for (const auto& entry : Control::Journal())
        if (entry.name.rfind("Set", 0) == 0)
            calls.push_back(entry.name + "(" + entry.arguments + ")");
    return calls;
}

class StateCacheTest : public D3D9Test::DeviceFixture
{
protected:
    void Attach(DWORD pixelShaderVersion = D3DPS_VERSION(3, 0), DWORD maxStreams = 16)
    {
        // The default arguments keep the Direct3D object the fixture already has. Other values go
        // into the profile first, and only then is the object made again, so that the device below
        // is created under the changed caps.
        if (pixelShaderVersion != D3DPS_VERSION(3, 0) || maxStreams != 16)
        {
            D3D9StandIn::MachineProfile profile = Control::DefaultProfile();
            profile.adapters[0].caps[0].PixelShaderVersion = pixelShaderVersion;
            profile.adapters[0].caps[0].MaxStreams = maxStreams;
            Control::SetProfile(profile);
            d3d->Release();
            d3d = Direct3DCreate9(D3D_SDK_VERSION);
        }
        device = MakeDevice();
        ASSERT_NE(device, nullptr);
        D3DCAPS9 caps{};
        ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
        cache.Attach(device, caps);
        Control::ClearJournal();
    }

    void TearDown() override
    {
        // Objects go before the device, and the device before the Direct3D object that made it.
        // The null checks cover a failed set-up.
        for (IUnknown* object : objects)
            object->Release();
        if (device)
            device->Release();
        if (d3d)
            d3d->Release();
        D3D9Test::DeviceFixture::TearDown();
    }

    IDirect3DTexture9* MakeTexture()
    {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        objects.push_back(texture);
        return texture;
    }

    IDirect3DVertexBuffer9* MakeVertexBuffer()
    {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(36 * 4, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        objects.push_back(buffer);
        return buffer;
    }

    // Gives an object in the journal's notation, a "#" and its number. The number is known only at
    // run time, so expected calls are put together with this.
    static std::string Id(const IUnknown* object) { return "#" + std::to_string(Control::IdOf(object)); }

    IDirect3DDevice9* device = nullptr;
    StateCache cache;
    std::vector<IUnknown*> objects;
};
}

TEST_F(StateCacheTest, FiltersRedundantSetsAndAppliesOnlyTheLatestRequest)
{
    // The cases share one cache and run in order, each starting from what the earlier ones
    // applied. State 27 is 0 after the first case and 1 after the second, so the fourth gets a
    // call for the value 1 only because it is forced. Moving a case can change its expected
    // result.
    Attach();
    IDirect3DTexture9* texture = MakeTexture();
    const std::string tex = Id(texture);
    struct Case
    {
        const char* name;
        std::function<void()> requests;
        std::vector<std::string> expected;
        // Pending requests before the flush, which need not equal the device calls after it.
        // Returning to the applied value leaves one request and no call; two different sampler
        // values leave two requests and one call with the later value.
        size_t appended;
    };
    const std::vector<Case> cases = {
        {"set and set back", [&] { cache.SetRenderState(27, 1); cache.SetRenderState(27, 0); }, {}, 1},
        {"double set", [&] { cache.SetRenderState(27, 1); cache.SetRenderState(27, 1); }, {"SetRenderState(27, 1)"}, 1},
        {"two sampler values",
         [&] { cache.SetSamplerState(3, 5, 2); cache.SetSamplerState(3, 5, 1); },
         {"SetSamplerState(3, 5, 1)"}, 2},
        {"forced set of the applied value", [&] { cache.SetRenderState(27, 1, true); }, {"SetRenderState(27, 1)"}, 1},
        {"texture and unbind", [&] { cache.SetTexture(2, texture); cache.UnbindTextures(); }, {}, 1},
        {"texture", [&] { cache.SetTexture(2, texture); cache.SetTexture(2, texture); }, {"SetTexture(2, " + tex + ")"}, 1},
        {"stage state", [&] { cache.SetTextureStageState(1, 11, 3); }, {"SetTextureStageState(1, 11, 3)"}, 1},
        {"streams 16 and past the count", [&] { cache.SetStreamSource(16, nullptr, 4, 4); }, {}, 0},
        {"frequency and indices",
         [&] { cache.SetStreamSourceFreq(2, 4); cache.SetIndices(nullptr); },
         {"SetStreamSourceFreq(2, 4)"}, 1},
    };
    for (const Case& c : cases)
    {
        Control::ClearJournal();
        c.requests();
        EXPECT_EQ(cache.GetPendingRequests(), c.appended) << c.name;
        cache.Flush();
        EXPECT_EQ(DeviceSets(), c.expected) << c.name;
        EXPECT_EQ(cache.GetPendingRequests(), 0u) << c.name;
    }
    // The list keeps its storage between frames.
    EXPECT_GE(cache.GetRequestCapacity(), StateCache::kReservedRequests);
}

TEST_F(StateCacheTest, StreamsAtOrAboveTheDevicesCountAreIgnored)
{
    // Streams 0 to 7 exist on this device. Stream 8 is the first one refused, although it lies
    // below the default count of 16, and stream 7 is the last one that gets through.
    Attach(D3DPS_VERSION(3, 0), 8);
    IDirect3DVertexBuffer9* buffer = MakeVertexBuffer();
    EXPECT_EQ(cache.GetStreamCount(), 8u);
    cache.SetStreamSource(8, buffer, 0, 12);
    cache.SetStreamSource(16, buffer, 0, 12);
    cache.SetStreamSource(7, buffer, 12, 12);
    cache.Flush();
    EXPECT_EQ(DeviceSets(), std::vector<std::string>{"SetStreamSource(7, " + Id(buffer) + ", 12, 12)"});
}

TEST_F(StateCacheTest, Stream0IsRestoredAfterTheIndexedUserPointerDrawOnly)
{
    // Direct3D 9 unbinds stream 0 when it draws from user memory. After the indexed draw the next
    // Flush binds the buffer again without a new request. After the plain draw the stream stays
    // empty until the buffer is asked for, and that request must not be filtered as already
    // applied.
    Attach();
    IDirect3DVertexBuffer9* buffer = MakeVertexBuffer();
    const std::string set0 = "SetStreamSource(0, " + Id(buffer) + ", 0, 12)";
    // The draws below need a vertex format and an open scene. XYZ means three floats, so the nine
    // zeros make three vertices with a stride of 12 bytes.
    ASSERT_EQ(device->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    cache.SetStreamSource(0, buffer, 0, 12);
    cache.Flush();
    const float vertices[9] = {};
    const uint16_t indices[3] = {0, 1, 2};

    Control::ClearJournal();
    EXPECT_EQ(cache.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, vertices, 12), D3D_OK);
    cache.Flush();
    EXPECT_EQ(DeviceSets(), std::vector<std::string>{set0});
    IDirect3DVertexBuffer9* bound = nullptr;
    UINT offset = 0, stride = 0;
    ASSERT_EQ(device->GetStreamSource(0, &bound, &offset, &stride), D3D_OK);
    EXPECT_EQ(bound, buffer);
    bound->Release();

    Control::ClearJournal();
    EXPECT_EQ(cache.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 12), D3D_OK);
    cache.Flush();
    EXPECT_EQ(DeviceSets(), std::vector<std::string>{});
    // The device let go of stream 0; asking for the buffer again reaches it.
    cache.SetStreamSource(0, buffer, 0, 12);
    cache.Flush();
    EXPECT_EQ(DeviceSets(), std::vector<std::string>{set0});
    device->EndScene();
}

TEST_F(StateCacheTest, DefaultsReachTheDeviceAndTheAppliedBlockAgreesWithIt)
{
    // The cache filters against its applied block, so a wrong entry there would drop a needed set.
    // A fixed list therefore checks the values on the device, and the loops after it check that
    // the block holds the same ones.
    Attach();
    DriverTest::NullDriver driver;
    driver.maxAnisotropy = 8;
    // Something else first, so that the defaults have to overwrite it.
    cache.SetRenderState(27, 1);
    cache.SetSamplerState(0, 10, 2);
    cache.Flush();
    cache.ApplyDefaults(driver);
    EXPECT_EQ(cache.GetPendingRequests(), 0u);

    const StateCache::Block& applied = cache.GetApplied();
    // Direct3D takes float states as the float's bits in a DWORD, so 1.0f is stored as 0x3F800000
    // and not as 1.
    const auto f = [](float v) { return std::bit_cast<DWORD>(v); };
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {7, 1}, {8, 3}, {9, 2}, {14, 1}, {22, 3}, {23, 4}, {25, 8}, {27, 0}, {37, f(1.0f)}, {53, 1}, {56, 8},
        {58, 0xFFFFFFFF}, {60, 0xFFFFFFFF}, {136, 1}, {146, 2}, {154, f(64.0f)}, {155, f(1.0f)},
        {162, 0xFFFFFFFF}, {166, f(64.0f)}, {168, 15}, {172, 3}, {178, f(1.0f)}, {182, f(1.0f)}, {189, 8},
        {192, 15}, {193, 0xFFFFFFFF}, {207, 2}, {209, 1},
    };
    for (const auto& [state, value] : expected)
    {
        DWORD onDevice = 0;
        ASSERT_EQ(device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &onDevice), D3D_OK) << state;
        EXPECT_EQ(onDevice, value) << state;
    }
    // The numbering has gaps; where the device refuses a number there is nothing to compare.
    for (DWORD state = 0; state < StateCache::kRenderStates; ++state)
    {
        DWORD onDevice = 0;
        if (device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &onDevice) == D3D_OK)
        {
            EXPECT_EQ(applied.renderStates[state], onDevice) << state;
        }
    }
    // The block is flat, with one row of kStageStates values per stage, so a state sits at stage
    // times row length plus state. State numbers start at 1, so the first place of a row is not
    // compared.
    for (DWORD stage = 0; stage < 8; ++stage)
        for (DWORD state = 1; state < StateCache::kStageStates; ++state)
        {
            DWORD onDevice = 0;
            if (device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), &onDevice) == D3D_OK)
            {
                EXPECT_EQ(applied.stageStates[stage * StateCache::kStageStates + state], onDevice) << stage << "/" << state;
            }
        }
    DWORD coordinateIndex = 0;
    device->GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &coordinateIndex);
    EXPECT_EQ(coordinateIndex, 5u);
    for (DWORD sampler = 0; sampler < 16; ++sampler)
        for (DWORD state = 1; state < StateCache::kSamplerStates; ++state)
        {
            DWORD onDevice = 0;
            ASSERT_EQ(device->GetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(state), &onDevice), D3D_OK);
            EXPECT_EQ(applied.samplerStates[sampler * StateCache::kSamplerStates + state], onDevice)
                << sampler << "/" << state;
        }
    DWORD anisotropy = 0;
    device->GetSamplerState(15, D3DSAMP_MAXANISOTROPY, &anisotropy);
    EXPECT_EQ(anisotropy, 8u);
    for (UINT stream = 0; stream < 16; ++stream)
    {
        UINT frequency = 0;
        device->GetStreamSourceFreq(stream, &frequency);
        EXPECT_EQ(frequency, 1u);
        EXPECT_EQ(applied.frequencies[stream], 1u);
    }
}

TEST_F(StateCacheTest, APixelShader1DeviceGetsDefaultsOnFourSamplersButUnbindsSixteen)
{
    Attach(D3DPS_VERSION(1, 4));
    // Shader version 1.4 lowers the sampler count to 4, which limits the defaults sent to the
    // device. SetTexture and UnbindTextures still cover samplers 0 to 15.
    EXPECT_EQ(cache.GetSamplerCount(), 4u);
    DriverTest::NullDriver driver;
    cache.ApplyDefaults(driver);
    // The sampler is the first argument, and stoul stops at the comma: "3, 5, 1" gives 3.
    for (const auto& entry : Control::Journal())
        if (entry.name == "SetSamplerState" || entry.name == "SetTexture")
        {
            EXPECT_LT(std::stoul(entry.arguments), 4u) << entry.name << " " << entry.arguments;
        }

    // Every sampler holds a texture as far as the cache knows, so the unbind requests all 16.
    IDirect3DTexture9* texture = MakeTexture();
    for (DWORD sampler = 0; sampler < 16; ++sampler)
        cache.SetTexture(sampler, texture);
    const size_t before = cache.GetPendingRequests();
    cache.UnbindTextures();
    EXPECT_EQ(before, 16u);
    for (DWORD sampler = 0; sampler < 16; ++sampler)
        EXPECT_EQ(cache.GetRequested().textures[sampler], nullptr);
}

TEST_F(StateCacheTest, AForgottenObjectsAddressIsSentAgain)
{
    // The cache filters by pointer, so a new object at a freed address would look as if it were
    // already bound and never be sent. Forget clears the pointer from the applied slots and from
    // the pending requests.
    Attach();
    IDirect3DTexture9* texture = MakeTexture();
    IDirect3DVertexBuffer9* buffer = MakeVertexBuffer();
    cache.SetTexture(0, texture);
    cache.SetStreamSource(1, buffer, 0, 12);
    cache.SetTexture(3, texture);
    cache.Flush();
    // A pending request for the object dies with it.
    cache.SetTexture(5, texture);

    Control::ClearJournal();
    cache.Forget(texture);
    cache.Forget(buffer);
    // Forget calls the device at once, without Flush, and unbinds both samplers that held the
    // texture. Sampler 5 is absent because its request never reached the device. The parentheses
    // round the vector keep its commas from splitting the macro's arguments.
    EXPECT_EQ(DeviceSets(), (std::vector<std::string>{"SetTexture(0, null)", "SetTexture(3, null)",
                                                      "SetStreamSource(1, null, 0, 0)"}));
    Control::ClearJournal();
    cache.Flush();
    EXPECT_EQ(DeviceSets(), std::vector<std::string>{});

    // A new object at the same address (here: the same object) reaches the device.
    cache.SetTexture(0, texture);
    cache.SetStreamSource(1, buffer, 0, 12);
    cache.Flush();
    EXPECT_EQ(DeviceSets(), (std::vector<std::string>{"SetTexture(0, " + Id(texture) + ")",
                                                      "SetStreamSource(1, " + Id(buffer) + ", 0, 12)"}));
    cache.Forget(nullptr);
}

TEST_F(StateCacheTest, IndicesOutsideTheArraysAreIgnoredAndLogged)
{
    // Each call has one index out of range. In the flat arrays a state number past its row, such
    // as 14 for sampler 0, would otherwise land among the next sampler's values.
    Attach();
    DriverTest::LogCapture log;
    cache.SetTexture(16, nullptr);
    cache.SetSamplerState(16, 1, 1);
    cache.SetSamplerState(0, 14, 1);
    cache.SetTextureStageState(16, 1, 1);
    cache.SetTextureStageState(0, 33, 1);
    cache.SetRenderState(210, 1);
    cache.SetStreamSourceFreq(16, 1);
    EXPECT_EQ(cache.GetPendingRequests(), 0u);
    cache.Flush();
    EXPECT_EQ(DeviceSets(), std::vector<std::string>{});
    const auto lines = log.GraphicsLines();
    // One line per refused call; ASSERT ends the test before lines[0] is read from an empty list.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "State cache: sampler 16 is out of range; the texture request is ignored");
}

TEST_F(StateCacheTest, ConstantsGoStraightToTheDevice)
{
    Attach();
    const float values[4] = {1, 2, 3, 4};
    const int ints[4] = {1, 2, 3, 4};
    const BOOL bools[1] = {TRUE};
    cache.SetRenderState(27, 1);
    EXPECT_EQ(cache.SetVertexShaderConstantF(2, values, 1), D3D_OK);
    EXPECT_EQ(cache.SetVertexShaderConstantI(1, ints, 1), D3D_OK);
    EXPECT_EQ(cache.SetVertexShaderConstantB(0, bools, 1), D3D_OK);
    EXPECT_EQ(cache.SetPixelShaderConstantF(3, values, 1), D3D_OK);
    EXPECT_EQ(cache.SetPixelShaderConstantI(0, ints, 1), D3D_OK);
    // No Flush has run. The journal gives the start register and the count, not the values: "(2,
    // 1)" is one constant at register 2.
    EXPECT_EQ(DeviceSets(), (std::vector<std::string>{"SetVertexShaderConstantF(2, 1)", "SetVertexShaderConstantI(1, 1)",
                                                      "SetVertexShaderConstantB(0, 1)", "SetPixelShaderConstantF(3, 1)",
                                                      "SetPixelShaderConstantI(0, 1)"}));
    // The render state is still only requested.
    EXPECT_EQ(cache.GetPendingRequests(), 1u);
}

TEST_F(StateCacheTest, EngineStatesReachTheDeviceTranslatedAndBadOnesNotAtAll)
{
    Attach();
    struct Case
    {
        uint32_t sampler;  // ~0u: a render state
        uint32_t id;
        uint32_t value;
        const char* expected;  // null: nothing reaches the device
    };
    // Accepted cases must ask for something other than the default, or the cache would filter
    // them: culling starts at 3 and the first case asks for 1. Refused ones have an unknown id
    // (67, 12), a value without a translation (62, 11) or a sampler past the end (16). The journal
    // writes decimals, so 0x7F appears as 127.
    const Case cases[] = {
        {~0u, 7, 23, "SetRenderState(22, 1)"},            // cull NONE
        {~0u, 5, 13, "SetRenderState(19, 6)"},            // blend INVSRCALPHA
        {~0u, 6, 19, "SetRenderState(20, 0)"},            // BOTHSRCALPHA sets 0
        {~0u, 9, 0x7F, "SetRenderState(24, 127)"},        // raw reference value
        {~0u, 32, 0x5, "SetRenderState(168, 5)"},         // raw colour mask
        {~0u, 66, 1, "SetRenderState(205, 1)"},           // WRAP15
        {~0u, 67, 1, nullptr},
        {~0u, 3, 62, nullptr},
        {2, 0, 2, "SetSamplerState(2, 1, 3)"},             // ADDRESSU CLAMP
        {2, 4, 8, "SetSamplerState(2, 6, 3)"},             // MINFILTER anisotropic
        {2, 8, 16, "SetSamplerState(2, 10, 16)"},          // raw anisotropy
        {2, 11, 0xFF102030, "SetSamplerState(2, 4, 4279246896)"},  // raw border colour
        {2, 12, 0, nullptr},
        {2, 3, 11, nullptr},
        {16, 3, 7, nullptr},
    };
    // The device and the cache agree from here on, as after every device change.
    DriverTest::NullDriver driver;
    cache.ApplyDefaults(driver);
    DriverTest::LogCapture log;
    size_t refused = 0;
    for (const Case& c : cases)
    {
        Control::ClearJournal();
        if (c.sampler == ~0u)
            cache.SetEngineRenderState(c.id, c.value);
        else
            cache.SetEngineSamplerState(c.sampler, c.id, c.value);
        cache.Flush();
        if (c.expected)
        {
            EXPECT_EQ(DeviceSets(), std::vector<std::string>{c.expected}) << c.id;
        }
        else
        {
            EXPECT_EQ(DeviceSets(), std::vector<std::string>{}) << c.id;
            // The captured log is not emptied between cases, so the expected count grows with each
            // refusal: the third refused case expects three lines.
            ++refused;
            EXPECT_EQ(log.GraphicsLines().size(), refused) << c.id;
        }
    }
}
