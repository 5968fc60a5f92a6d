// The recording driver over the Direct3D driver with the driver's own streams, batches and
// shaders: stream locks served from the CPU copy and uploaded by the replay, parameter and
// constant writes, driver-drawn batches and the recorded destroys, replayed as the render thread
// replays them.

#include "graphics/driver/D3DBatch.h"
#include "graphics/driver/D3DShader.h"
#include "graphics/driver/D3DStreams.h"
#include "tests/graphics/driver/D3DDriverFixture.h"
#include "tests/graphics/driver/RecordingRig.h"
#include "tools/fixtures/CompiledShaderWriter.h"

#include <cstring>

namespace RecordedReplayTestLocal
{
using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;

class RecordedReplayTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
    }
};

TEST_F(RecordedReplayTest, ReplayUploadsStreamsWritesParametersDrawsAndDestroys)
{
    DriverTest::RecordingRig rig(driver.get());
    Renderer::ThreadedGraphicsDriver& recorder = rig.recorder;

    auto* stream = static_cast<D3DDriver::D3DVertexStreamDriver*>(recorder.CreateVertexStream(nullptr, 36, 0, 1, false, false));
    ASSERT_NE(stream, nullptr);
    // Locks go to the CPU copy; a range outside the stream records nothing.
    EXPECT_EQ(recorder.LockStream(stream, 30, 8, 0), nullptr);
    recorder.UnlockStream(stream);
    EXPECT_EQ(rig.Buffer().PendingCount(), 0);
    auto* bytes = static_cast<uint8_t*>(recorder.LockStream(stream, 12, 0, 0));
    ASSERT_EQ(bytes, stream->GetCpuCopy() + 12);
    std::memset(bytes, 0x5A, 24);
    recorder.UnlockStream(stream);

    using namespace ShaderBlobs;
    const std::vector<DWORD> code = MakeCode(
        D3DVS_VERSION(3, 0), {{"WorldViewProj", D3DXRS_FLOAT4, 0, 4, Matrix(D3DXPC_MATRIX_COLUMNS), {}}});
    Graphics::VertexShader* shader = recorder.CreateVertexShader(code.data());
    ASSERT_NE(shader, nullptr);
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    recorder.SetShaderMatrix(shader, recorder.GetShaderParameter(shader, "worldviewproj"), matrix);
    const float constants[4] = {9, 8, 7, 6};
    recorder.SetShaderConstants(20, constants, 1, true, true);

    const Graphics::VertexElement elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 0},
                                                {-1, 0, 0, 0, 0, 0}};
    const Graphics::StreamEntry streams[] = {{stream, 0, 0, 12}, {nullptr, 0, 0, 0}};
    Graphics::Batch* batch = recorder.CreateDriverBatch(streams, 3, 0, 0, 0, elements, 0);
    ASSERT_NE(batch, nullptr);
    recorder.BeginScene();
    recorder.SetVertexShader(shader);
    recorder.DrawBatch(batch, 1, UINT32_MAX, nullptr, nullptr);
    recorder.EndScene();
    recorder.DestroyBatch(batch);
    recorder.DestroyShader(shader);
    recorder.DestroyStream(stream);
    EXPECT_EQ(Control::DrawCount(Device()), 0u);

    // Before the replay the device buffer still holds zeros; the upload brings the written range.
    IDirect3DVertexBuffer9* buffer = stream->GetBuffer();
    void* before = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &before, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(before)[12], 0);
    buffer->Unlock();
    Control::SetCallHook([&](std::string_view name) {
        // The draw sees the uploaded bytes and the transposed matrix.
        if (name != "DrawPrimitive")
            return;
        EXPECT_EQ(static_cast<uint8_t*>(before)[12], 0x5A);
        EXPECT_EQ(static_cast<uint8_t*>(before)[35], 0x5A);
        EXPECT_EQ(static_cast<uint8_t*>(before)[11], 0);
    });
    rig.ReplayHere();
    Control::SetCallHook(nullptr);

    EXPECT_EQ(Control::DrawCount(Device()), 1u);
    float registers[8] = {};
    Device()->GetVertexShaderConstantF(0, registers, 2);
    EXPECT_EQ(std::vector<float>(registers, registers + 8), (std::vector<float>{0, 4, 8, 12, 1, 5, 9, 13}));
    Device()->GetVertexShaderConstantF(20, registers, 1);
    EXPECT_EQ(registers[0], 9.0f);
    for (ObjectKind kind : {ObjectKind::VertexBuffer, ObjectKind::VertexShader, ObjectKind::VertexDeclaration})
        EXPECT_TRUE(Control::LiveObjects(kind).empty()) << D3D9StandIn::KindName(kind);
    EXPECT_TRUE(Control::Errors().empty());
}
TEST_F(RecordedReplayTest, AViewportSetAgainBeforeTheReplayIsReplayedWithTheValuesItWasRecordedWith)
{
    DriverTest::RecordingRig rig(driver.get());
    Renderer::ThreadedGraphicsDriver& recorder = rig.recorder;
    Graphics::IViewport* viewport = recorder.CreateViewport();
    ASSERT_NE(viewport, nullptr);
    viewport->Set(10, 20, 300, 400, 0.0f, 1.0f);
    recorder.SetViewport(viewport);
    // The caller's next use of its one viewport object, as an interface frame makes.
    viewport->Set(1, 2, 3, 4, 0.5f, 0.75f);
    recorder.SetViewport(nullptr);
    EXPECT_EQ(rig.Buffer().PendingCount(), 1);

    int sets = 0;
    Control::SetCallHook([&](std::string_view name) { sets += name == "SetViewport" ? 1 : 0; });
    rig.ReplayHere();
    Control::SetCallHook(nullptr);
    EXPECT_EQ(sets, 1);
    D3DVIEWPORT9 now{};
    ASSERT_EQ(Device()->GetViewport(&now), D3D_OK);
    EXPECT_EQ(now.X, 10u);
    EXPECT_EQ(now.Y, 20u);
    EXPECT_EQ(now.Width, 300u);
    EXPECT_EQ(now.Height, 400u);
    EXPECT_EQ(now.MaxZ, 1.0f);
    recorder.DestroyViewport(viewport);
    rig.ReplayHere();
}
}
