// The occlusion-query renderer of the Direct3D driver against the headless device: queries against
// scripted answers, across a device reset and by unknown index; the query camera; the shapes'
// state and draw; the debug lines and what the state cache sends after them.

#include "base/math/Matrix4x4f.h"
#include "base/math/Vector4f.h"
#include "graphics/driver/D3DUmbraRenderer.h"
#include "tests/graphics/driver/D3DDriverFixture.h"

namespace OcclusionRendererTestLocal
{
using D3D9StandIn::Control;
using D3D9StandIn::ObjectKind;

// The fixture hands each test one renderer, borrowed from the driver that MakeDriver builds over
// the headless device. Tests act through the renderer or the driver and judge the result by the
// journal of device calls, the device's own state and its records of live objects.
class OcclusionRendererTest : public DriverTest::D3DDriverFixture
{
protected:
    void SetUp() override
    {
        D3DDriverFixture::SetUp();
        MakeDriver();
        // The renderer comes from the driver, so MakeDriver has to run first. A failed assertion
        // in SetUp makes googletest skip the test body, so the tests use the pointer without
        // checking it.
        renderer = driver->GetOcclusionRenderer();
        ASSERT_NE(renderer, nullptr);
    }

    Renderer::IUmbraRenderer* renderer = nullptr;
};

TEST_F(OcclusionRendererTest, QueriesAnswerWhenTheDeviceHasCountedAndUnknownIndicesAnswerNothing)
{
    EXPECT_EQ(driver->GetOcclusionRenderer(), renderer);
    ASSERT_TRUE(renderer->CreateQuery(3));
    // Two refusals are scripted, then the count 77. The first GetQueryResult does not wait: it
    // asks once, uses up one refusal and returns false. The waiting call meets the second refusal,
    // asks again and gets 77, which makes three GetData calls in all.
    Control::ScriptQuery(2, 77);
    renderer->BeginQuery(3);
    renderer->EndQuery(3);
    Control::ClearJournal();
    uint32_t pixels = 0;
    EXPECT_FALSE(renderer->GetQueryResult(3, pixels, 0));
    EXPECT_EQ(Control::Journal("GetData").size(), 1u);
    EXPECT_TRUE(renderer->GetQueryResult(3, pixels, 1));
    EXPECT_EQ(pixels, 77u);
    EXPECT_EQ(Control::Journal("GetData").size(), 3u);

    // An index with no query behind it, never created or already destroyed, must not reach the
    // device. GetQueryResult also has to return at once there, although its last argument asks it
    // to wait.
    Control::ClearJournal();
    renderer->BeginQuery(9);
    renderer->EndQuery(9);
    renderer->DestroyQuery(9);
    EXPECT_FALSE(renderer->GetQueryResult(9, pixels, 1));
    renderer->DestroyQuery(3);
    EXPECT_FALSE(renderer->GetQueryResult(3, pixels, 1));
    EXPECT_TRUE(Control::Journal().empty());

    // A creation that fails leaves nothing under its index, so the later waiting read of 4 returns
    // false instead of looping.
    Control::FailNext(D3D9StandIn::FaultPoint::CreateQuery, 1);
    EXPECT_FALSE(renderer->CreateQuery(4));
    EXPECT_FALSE(renderer->GetQueryResult(4, pixels, 1));
}

TEST_F(OcclusionRendererTest, AQueryKeepsItsIndexAcrossADeviceReset)
{
    auto* d3d = static_cast<D3DDriver::D3DUmbraRenderer*>(renderer);
    ASSERT_TRUE(renderer->CreateQuery(5));
    // Ids are compared, not pointers, because a new object may get the address of a freed one. The
    // record of an id can still be read after its object has died, as the check of `alive` needs.
    const uint32_t before = Control::IdOf(d3d->GetQuery(5));
    Control::LoseDevice(Device());
    Control::MakeNotReset(Device());
    ASSERT_TRUE(driver->RecoverLostDevice());
    const uint32_t after = Control::IdOf(d3d->GetQuery(5));
    EXPECT_NE(after, before);
    EXPECT_FALSE(Control::Record(before)->alive);
    // With no refusals scripted, the first GetData already answers, so the read without waiting
    // succeeds. Index 5 now leads to the query made during the recovery.
    Control::ScriptQuery(0, 9);
    renderer->BeginQuery(5);
    renderer->EndQuery(5);
    uint32_t pixels = 0;
    EXPECT_TRUE(renderer->GetQueryResult(5, pixels, 0));
    EXPECT_EQ(pixels, 9u);
    // Query 5 was not destroyed by hand: releasing the renderer must take its remaining queries
    // and its vertex declaration with it.
    driver->ReleaseOcclusionRenderer(0);
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::Query).empty());
    EXPECT_TRUE(Control::LiveObjects(ObjectKind::VertexDeclaration).empty());
}

TEST_F(OcclusionRendererTest, TheQueryCameraTurnsTheCallersVectorsLeftHandedAndSetsTheLookAtView)
{
    Math::Vector3f eye(0, 0, 5), target(1, 2, 3), up(0, 1, 0);
    Math::Matrix4x4f projection = Math::Matrix4x4f::Identity();
    // A single 1 off the diagonal marks the caller's projection. Reading it back from row 2,
    // column 3 shows that the matrix reached the device and was not transposed.
    projection(2, 3) = 1.0f;
    renderer->SetQueryCamera(Math::Matrix4x4f::Identity(), projection, eye, target, up);
    // The vectors are changed in place, so the caller's own variables hold the negated z
    // afterwards.
    EXPECT_EQ(eye.z, -5.0f);
    EXPECT_EQ(target.z, -3.0f);
    EXPECT_EQ(up.z, -0.0f);
    // The published left-handed look-at of eye (0, 0, -5), target (1, 2, -3), up (0, 1, 0), with
    // its third row negated, worked out apart from the code.
    const float expected[4][4] = {{0.894427191f, -0.298142397f, 0.333333333f, 0.0f},
                                  {0.0f, 0.745355992f, 0.666666667f, 0.0f},
                                  {0.447213595f, 0.596284794f, -0.666666667f, 0.0f},
                                  {-2.236067977f, -2.981423970f, 3.333333333f, 1.0f}};
    D3DMATRIX view{}, projectionSet{};
    Device()->GetTransform(D3DTS_VIEW, &view);
    Device()->GetTransform(D3DTS_PROJECTION, &projectionSet);
    // The third column can be checked by hand: target minus eye is (1, 2, 2) with length 3, giving
    // 1/3, 2/3 and 2/3, and the negated third row turns the last into -2/3. The tolerance leaves
    // room for float rounding.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(view.m[row][column], expected[row][column], 1e-6) << row << ", " << column;
    EXPECT_EQ(projectionSet.m[2][3], 1.0f);
}

TEST_F(OcclusionRendererTest, ShapesAreDrawnWithWritesOffAndTheEndRestoresStatesAndShaders)
{
    const DWORD code[] = {0xFFFF0200u, 0x0000FFFFu};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(Device()->CreatePixelShader(code, &shader), D3D_OK);
    Device()->SetPixelShader(shader);
    // 7 is neither the 0 used while shapes are drawn nor Direct3D's default of 15, so finding it
    // at the end proves that the earlier value was restored.
    Device()->SetRenderState(D3DRS_COLORWRITEENABLE, 7);
    driver->BeginScene();

    Umbra::Commander::OcclusionQuery query(1, true);
    // Nine floats are three points, so index 3 is out of range and the shape is refused. The next
    // call adds a fourth point, which makes the same index valid.
    EXPECT_FALSE(query.setShape({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 3}));
    ASSERT_TRUE(query.setShape({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, {0, 1, 2, 2, 1, 3}));
    renderer->BeginQueryDrawing();
    DWORD value = 1;
    Device()->GetRenderState(D3DRS_COLORWRITEENABLE, &value);
    EXPECT_EQ(value, 0u);
    Device()->GetRenderState(D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, 0u);
    IDirect3DPixelShader9* current = nullptr;
    Device()->GetPixelShader(&current);
    EXPECT_EQ(current, nullptr);
    Control::ClearJournal();
    renderer->DrawQueryShape(query);
    const auto draws = Control::Journal("DrawIndexedPrimitiveUP");
    ASSERT_EQ(draws.size(), 1u);
    // In order: triangle list, lowest vertex 0, four vertices, two triangles, 32-bit indices and a
    // stride of 12 bytes, which is three floats per point.
    EXPECT_EQ(draws[0].arguments, "4, 0, 4, 2, 102, 12");
    renderer->EndQueryDrawing();
    Device()->GetRenderState(D3DRS_COLORWRITEENABLE, &value);
    EXPECT_EQ(value, 7u);
    // GetPixelShader adds a reference to the shader it returns, hence the extra Release below. The
    // earlier call returned null and had nothing to release.
    Device()->GetPixelShader(&current);
    EXPECT_EQ(current, shader);
    current->Release();
    driver->EndScene();
    Device()->SetPixelShader(nullptr);
    shader->Release();
}

TEST_F(OcclusionRendererTest, DebugLinesDrawOnlyWhenGatheredAndTheCacheSendsTheEarlierShaderAndLayoutAgain)
{
    Control::ClearJournal();
    driver->FlushOcclusionRenderer();
    EXPECT_TRUE(Control::Journal().empty());

    const DWORD code[] = {0xFFFF0200u, 0x0000FFFFu};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(Device()->CreatePixelShader(code, &shader), D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* layout = nullptr;
    ASSERT_EQ(Device()->CreateVertexDeclaration(elements, &layout), D3D_OK);
    D3DDriver::StateCache& cache = driver->GetStateCache();
    const float points[9] = {};
    // Drawing through the cache, not the device, leaves the cache believing that this shader and
    // layout are bound. The same draw is repeated after the flush to see whether it still believes
    // so.
    const auto drawWithEarlierState = [&] {
        cache.SetPixelShader(shader);
        cache.SetVertexDeclaration(layout);
        cache.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, points, 12);
    };
    driver->BeginScene();
    drawWithEarlierState();

    renderer->AddDebugLine(Math::Vector3f(0, 0, 0), Math::Vector3f(1, 0, 0), Math::Vector4f(1, 0.5f, 0, 1));
    renderer->AddDebugLine(Math::Vector3f(0, 0, 0), Math::Vector3f(0, 1, 0), Math::Vector4f(0, 0, 1, 1));
    Control::ClearJournal();
    driver->FlushOcclusionRenderer();
    // Each line has its own colour, so each takes one material and one draw. The device keeps the
    // last material set, that of the second, blue line.
    EXPECT_EQ(Control::Journal("DrawPrimitiveUP").size(), 2u);
    EXPECT_EQ(Control::Journal("SetMaterial").size(), 2u);
    D3DMATERIAL9 material{};
    Device()->GetMaterial(&material);
    EXPECT_EQ(material.Emissive.b, 1.0f);
    EXPECT_EQ(material.Diffuse.r, 0.0f);
    EXPECT_EQ(static_cast<D3DDriver::D3DUmbraRenderer*>(renderer)->GetDebugLineCount(), 0u);

    Control::ClearJournal();
    drawWithEarlierState();
    const auto shaders = Control::Journal("SetPixelShader");
    const auto layouts = Control::Journal("SetVertexDeclaration");
    // The cache is given the shader and layout it had before the flush. Had it still taken them as
    // bound, it could have skipped them and the draw would have used the wrong state.
    ASSERT_EQ(shaders.size(), 1u);
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(shaders[0].arguments, "#" + std::to_string(Control::IdOf(shader)));
    EXPECT_EQ(layouts[0].arguments, "#" + std::to_string(Control::IdOf(layout)));
    driver->EndScene();

    Control::ClearJournal();
    driver->FlushOcclusionRenderer();
    EXPECT_TRUE(Control::Journal().empty());
    // The cache has to drop its pointers before the objects are released, or it would compare
    // later bindings with dead ones.
    cache.Forget(shader);
    cache.Forget(layout);
    shader->Release();
    layout->Release();
}
}
