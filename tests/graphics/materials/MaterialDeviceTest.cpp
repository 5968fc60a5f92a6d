// States and shaders on the real Direct3D driver over the headless Direct3D 9: what a state leaves
// on the device after another was applied, and a shader reload under the multi-threaded renderer,
// whose old driver shader goes only after the commands recorded before the reload.

#include "graphics/driver/D3DShader.h"
#include "graphics/materials/MaterialShader.h"
#include "graphics/materials/MaterialShaderManager.h"
#include "graphics/materials/MaterialStateManager.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/RecordingRig.h"
#include "tests/graphics/materials/MaterialTestSupport.h"
#include "tools/fixtures/CompiledShaderWriter.h"

namespace MaterialDeviceTestLocal
{
using namespace MaterialTest;
using D3D9StandIn::Control;
using Fixtures::MaterialStateFile;

class MaterialDevice : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        folder.Add("DefaultState.sta.xml", MaterialStateFile{"DefaultState.sta", {}}
                                              .DeviceState("DS_ALPHABLENDENABLE", "FALSE")
                                              .DeviceState("DS_CULLMODE", "CULL_CCW")
                                              .SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_WRAP")
                                              .Xml());
        folder.Add("Water.psh.fxo", ShaderBlobs::PixelShaderFile({{"ripples", 1}}));
    }
    void TearDown() override
    {
        EndMaterialManagers();
        Ydrin::RegisterAppServices({});
        D3DDriverFixture::TearDown();
    }

    void Register(Graphics::GraphicsDriver* threadDriver, Graphics::GraphicsDriver* submission)
    {
        frontEnd.Install(threadDriver, submission);
    }

    QmTest::ScriptFolder folder;
    DriverFrontEnd frontEnd;
};

TEST_F(MaterialDevice, TheDeviceEndsWithTheLastStateOverTheDefaults)
{
    Register(driver.get(), driver.get());
    folder.Add("A.sta.xml", MaterialStateFile{"A.sta", {}}
                                .DeviceState("DS_ALPHABLENDENABLE", "TRUE")
                                .DeviceState("DS_FOGENABLE", "TRUE")
                                .NamedSampler("ripples", "SAMP_ADDRESSU", "TEXADD_CLAMP")
                                .SamplerStage(0, "SAMP_ADDRESSU", "TEXADD_MIRROR")
                                .Xml());
    folder.Add("B.sta.xml", MaterialStateFile{"B.sta", {}}
                                .DeviceState("DS_CULLMODE", "CULL_NONE")
                                .DeviceState("DS_ALPHAREF", "0x80")
                                // A fog colour written as a number is no index of the value list:
                                // the driver refuses it.
                                .DeviceState("DS_FOGCOLOR", "0xFF00FF00")
                                .Xml());
    Graphics::MaterialPixelShaderPointer water =
        Graphics::MaterialShaderManager::GetInstance().GetPixelShader(Wide("Water.psh"));
    ASSERT_NE(water.Get(), nullptr);
    ASSERT_TRUE(water->IsValid());
    Graphics::MaterialStatePointer a = Graphics::MaterialStateManager::GetInstance().GetState(Wide("A.sta"));
    Graphics::MaterialStatePointer b = Graphics::MaterialStateManager::GetInstance().GetState(Wide("B.sta"));
    ASSERT_NE(a.Get(), nullptr);
    ASSERT_NE(b.Get(), nullptr);

    driver->BeginScene();
    ASSERT_TRUE(a->Apply(water));
    ASSERT_TRUE(b->Apply(water));
    driver->EndScene();

    DWORD value = 0;
    auto renderState = [&](D3DRENDERSTATETYPE state)
    {
        EXPECT_EQ(Device()->GetRenderState(state, &value), D3D_OK);
        return value;
    };
    auto samplerState = [&](DWORD sampler, D3DSAMPLERSTATETYPE state)
    {
        EXPECT_EQ(Device()->GetSamplerState(sampler, state, &value), D3D_OK);
        return value;
    };
    // B's own values.
    EXPECT_EQ(renderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(renderState(D3DRS_ALPHAREF), 0x80u);
    // A's changes with a default are undone; fog has none and stays as A left it.
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(samplerState(0, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
    EXPECT_EQ(renderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    // The named sampler went to register 1 and has no default there.
    EXPECT_EQ(samplerState(1, D3DSAMP_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_CLAMP));
    EXPECT_NE(renderState(D3DRS_FOGCOLOR), 0xFF00FF00u);
    bool refused = false;
    for (const std::string& line : log.GraphicsLines())
        refused = refused || line.find("Render state 13: value 4278255360") != std::string::npos;
    EXPECT_TRUE(refused);
}

TEST_F(MaterialDevice, AReloadReleasesTheOldDriverShaderAfterTheCommandsRecordedBefore)
{
    DriverTest::RecordingRig rig(driver.get());
    // The update thread records; shaders are still created on the Direct3D driver at once.
    Register(&rig.recorder, &rig.recorder);
    Graphics::MaterialPixelShaderPointer water =
        Graphics::MaterialShaderManager::GetInstance().GetPixelShader(Wide("Water.psh"));
    ASSERT_NE(water.Get(), nullptr);
    auto* oldShader = static_cast<D3DDriver::D3DPixelShader*>(water->GetDriverShader());
    const uint32_t oldId = Control::IdOf(oldShader->GetDeviceShader());
    ASSERT_NE(oldId, 0u);

    rig.recorder.BeginScene();
    ASSERT_TRUE(water->Bind());
    rig.recorder.EndScene();
    folder.Add("Water.psh.fxo", ShaderBlobs::PixelShaderFile({{"ripples", 4}}));
    Graphics::MaterialShaderManager::GetInstance().ReloadPixelShaders();
    auto* newShader = static_cast<D3DDriver::D3DPixelShader*>(water->GetDriverShader());
    ASSERT_NE(newShader, oldShader);
    EXPECT_EQ(driver->GetShaderSamplerIndex(newShader, "ripples"), 4);
    // Still alive: the recorded bind has not been replayed yet.
    EXPECT_TRUE(Control::Record(oldId)->alive);
    EXPECT_TRUE(Control::Journal("SetPixelShader").empty());

    rig.ReplayHere();
    const std::vector<D3D9StandIn::JournalEntry> binds = Control::Journal("SetPixelShader");
    // The recorded bind, then the unbind of the driver's release of the old shader.
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].arguments, "#" + std::to_string(oldId));
    EXPECT_EQ(binds[1].arguments, "null");
    EXPECT_FALSE(Control::Record(oldId)->alive);
    EXPECT_TRUE(Control::Record(Control::IdOf(newShader->GetDeviceShader()))->alive);
    EXPECT_TRUE(Control::Errors().empty());

    water.Reset();
    EndMaterialManagers();
    rig.ReplayHere();
    EXPECT_TRUE(Control::LiveObjects(D3D9StandIn::ObjectKind::PixelShader).empty());
}
}
