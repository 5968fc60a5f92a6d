/*
 * Exercises a Direct3D 9 device through its public interface and checks which calls it accepts and
 * which it refuses with D3DERR_INVALIDCALL, covering draws, queries, shader code, vertex
 * declarations, state indices, resource creation and locks. Each test gets its own device from the
 * fixture, and the draw and query tests then call BindTriangles, whose nine-vertex buffer sets the
 * limits that their numbers probe. Order matters inside a test: later expectations rest on the
 * open scene, the bound streams and the draw count left by earlier calls. Query results can be
 * scripted through Control before the query is issued.
 */
#include "tests/platform/d3d9/D3D9Fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using D3D9StandIn::Control;

namespace
{
// GoogleTest builds a new fixture object for each test, so the pointers below start null every
// time and no binding carries over from one test to the next.
class D3D9Pipeline : public D3D9Test::DeviceFixture
{
protected:
    void SetUp() override
    {
        D3D9Test::DeviceFixture::SetUp();
        device = MakeDevice();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // device without checking it again.
        ASSERT_NE(device, nullptr);
    }

    // Three triangles' worth of vertices in stream 0 with a position declaration.
    void BindTriangles()
    {
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
        ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        // Nine vertices of three floats, 12 bytes each, make 108 bytes. Draw ranges in the tests
        // are measured against these nine vertices, so changing the size or the stride moves every
        // boundary they check.
        ASSERT_EQ(device->CreateVertexBuffer(9 * 12, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->SetVertexDeclaration(declaration), D3D_OK);
        ASSERT_EQ(device->SetStreamSource(0, vertices, 0, 12), D3D_OK);
    }

    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    // Stays null in tests that do not call BindTriangles.
    IDirect3DVertexBuffer9* vertices = nullptr;
};
}

TEST_F(D3D9Pipeline, DrawsAreCheckedAndCounted)
{
    BindTriangles();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL); // outside a scene
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    // Three separate triangles use vertices 0 to 8, exactly the whole buffer. The next call starts
    // one vertex later and would need 1 + 9 = 10.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 3), D3DERR_INVALIDCALL); // past the buffer
    // A strip needs two vertices more than it has triangles, so 7 + 2 = 9 also fills the buffer
    // exactly.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 7), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(7), 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 9, 0, 1), D3DERR_INVALIDCALL); // no indices
    IDirect3DIndexBuffer9* indices = nullptr;
    // Room for six 16-bit indices, which is two triangles of a list.
    ASSERT_EQ(device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    device->SetIndices(indices);
    // The arguments after the type are base vertex, lowest index, vertex count, first index and
    // triangle count. This call uses all six indices and all nine vertices; each of the three
    // calls below shifts one value just out of range: first index 1 needs 1 + 6 = 7 indices, base
    // -1 reaches before vertex 0, and base 1 ends at 1 + 9 = 10 vertices.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 9, 0, 2), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 9, 1, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 9, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 9, 0, 2), D3DERR_INVALIDCALL);

    // The caller's memory draws leave stream 0 (and the indices) unbound.
    const float points[9] = {};
    const uint16_t list[3] = {0, 1, 2};
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, list, D3DFMT_INDEX16, points, 12), D3D_OK);
    IDirect3DIndexBuffer9* boundIndices = nullptr;
    IDirect3DVertexBuffer9* boundVertices = nullptr;
    // The two pointers already start null, so the checks below tell that nothing is bound now,
    // although both a vertex and an index buffer were bound before the previous draw.
    UINT offset = 0, stride = 0;
    device->GetIndices(&boundIndices);
    device->GetStreamSource(0, &boundVertices, &offset, &stride);
    EXPECT_EQ(boundIndices, nullptr);
    EXPECT_EQ(boundVertices, nullptr);
    // The scene is still open and the same range was valid earlier; the missing stream is what
    // makes this draw fail.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, points, 12), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 12), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
    // The accepted draws are the list of three, the strip, the indexed draw and the two from
    // caller memory. Refused draws leave the count alone.
    EXPECT_EQ(Control::DrawCount(device), 5u);
    indices->Release();
}

TEST_F(D3D9Pipeline, OcclusionQueriesAnswerAsScripted)
{
    BindTriangles();
    IDirect3DQuery9* query = nullptr;
    // With a null result pointer the call creates no object and just tells whether the type is
    // supported.
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, nullptr), D3D_OK); // support probe
    EXPECT_EQ(device->CreateQuery(D3DQUERYTYPE_VCACHE, &query), D3DERR_NOTAVAILABLE);
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &query), D3D_OK);
    EXPECT_EQ(query->GetDataSize(), 4u);
    DWORD count = 0;
    EXPECT_EQ(query->GetData(&count, 4, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL); // never issued
    EXPECT_EQ(query->Issue(D3DISSUE_END), D3DERR_INVALIDCALL);                  // end before begin
    ASSERT_EQ(query->Issue(D3DISSUE_BEGIN), D3D_OK);
    EXPECT_EQ(query->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    // The two draws differ in size, one triangle and then two, yet together they answer 200 below.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    device->EndScene();
    ASSERT_EQ(query->Issue(D3DISSUE_END), D3D_OK);
    EXPECT_EQ(query->GetData(&count, 4, 0), S_OK);
    EXPECT_EQ(count, 200u);

    // The next answer is held back for two polls and then reads 7, whatever was drawn; nothing is
    // drawn between the begin and the end here.
    Control::ScriptQuery(2, 7);
    query->Issue(D3DISSUE_BEGIN);
    query->Issue(D3DISSUE_END);
    EXPECT_EQ(query->GetData(&count, 4, D3DGETDATA_FLUSH), S_FALSE);
    // A poll without a buffer is legal and uses up the second of the two pending answers.
    EXPECT_EQ(query->GetData(nullptr, 0, D3DGETDATA_FLUSH), S_FALSE);
    // The size has to match what GetDataSize reports, so three bytes are refused even though the
    // result is due.
    EXPECT_EQ(query->GetData(&count, 3, D3DGETDATA_FLUSH), D3DERR_INVALIDCALL);
    EXPECT_EQ(query->GetData(&count, 4, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(count, 7u);

    IDirect3DQuery9* event = nullptr;
    ASSERT_EQ(device->CreateQuery(D3DQUERYTYPE_EVENT, &event), D3D_OK);
    // An event query marks a point in the command stream rather than a span, so it has an end but
    // no begin.
    EXPECT_EQ(event->Issue(D3DISSUE_BEGIN), D3DERR_INVALIDCALL);
    EXPECT_EQ(event->Issue(D3DISSUE_END), D3D_OK);
    BOOL done = FALSE;
    EXPECT_EQ(event->GetData(&done, sizeof done, D3DGETDATA_FLUSH), S_OK);
    EXPECT_EQ(done, TRUE);
    event->Release();
    query->Release();
}

TEST_F(D3D9Pipeline, ShaderCodeIsCheckedAndGivenBack)
{
    // A model 3 shader: version, one instruction of two operand words, a comment of one word, end.
    const DWORD vs30[] = {D3DVS_VERSION(3, 0), 0x02000001, 0x800F0000, 0xA0E40000, 0x0001FFFE, 0x12345678, D3DSIO_END};
    IDirect3DVertexShader9* vs = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs30, &vs), D3D_OK);
    // Asking with a null buffer reports the size in bytes: seven words of four bytes, 28. The
    // length must be found by walking the code to its end word, because CreateVertexShader is
    // given no size.
    UINT size = 0;
    ASSERT_EQ(vs->GetFunction(nullptr, &size), D3D_OK);
    ASSERT_EQ(size, sizeof vs30);
    DWORD back[7] = {};
    // Kept apart from size, so that the refused call with eight bytes cannot disturb the 28 that
    // the next call passes in.
    UINT small = 8;
    EXPECT_EQ(vs->GetFunction(back, &small), D3DERR_INVALIDCALL);
    ASSERT_EQ(vs->GetFunction(back, &size), D3D_OK);
    EXPECT_EQ(std::vector<DWORD>(back, back + 7), std::vector<DWORD>(vs30, vs30 + 7));

    const std::vector<std::vector<DWORD>> badVertex = {
        {D3DPS_VERSION(2, 0), D3DSIO_END}, // a pixel shader
        {D3DVS_VERSION(0, 9), D3DSIO_END}, // major 0
        {D3DVS_VERSION(4, 0), D3DSIO_END}, // beyond the device
    };
    for (const std::vector<DWORD>& code : badVertex)
    {
        // Starts as a non-null pointer that is never followed, so the null check below proves that
        // a refused creation clears the result.
        IDirect3DVertexShader9* shader = reinterpret_cast<IDirect3DVertexShader9*>(this);
        EXPECT_EQ(device->CreateVertexShader(code.data(), &shader), D3DERR_INVALIDCALL) << std::hex << code[0];
        EXPECT_EQ(shader, nullptr);
    }
    IDirect3DPixelShader9* ps = nullptr;
    EXPECT_EQ(device->CreatePixelShader(nullptr, &ps), D3DERR_INVALIDCALL);
    // Instructions of shader model 1 carry no length: the first word here has zero where the model
    // 3 shader above has 2 in bits 24 to 27. Operand words have to be recognised by their top bit,
    // which 0x800F0000 and 0xB0E40000 both have set.
    const DWORD ps14[] = {D3DPS_VERSION(1, 4), 0x00000001, 0x800F0000, 0xB0E40000, D3DSIO_END};
    ASSERT_EQ(device->CreatePixelShader(ps14, &ps), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(ps), D3D_OK);
    IDirect3DPixelShader9* bound = nullptr;
    device->GetPixelShader(&bound);
    EXPECT_EQ(bound, ps);
    // Gives back the reference that GetPixelShader added. The binding itself holds none, so the
    // next Release reaches zero while the shader is still set on the device.
    bound->Release();
    EXPECT_EQ(ps->Release(), 0u);
    // The variable still holds the old address, so reading null shows that the last release also
    // unbound the shader.
    device->GetPixelShader(&bound);
    EXPECT_EQ(bound, nullptr);
    vs->Release();
}

TEST_F(D3D9Pipeline, DeclarationsAreCheckedAndGivenBack)
{
    const D3DVERTEXELEMENT9 good[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
        D3DDECL_END()};
    // Hides the fixture member of the same name, which this test leaves null.
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(good, &declaration), D3D_OK);
    UINT count = 0;
    ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
    // The end marker counts as an element: two real ones plus the marker.
    EXPECT_EQ(count, 3u);
    D3DVERTEXELEMENT9 back[3] = {};
    // One element short of the three needed, so the copy is refused as a whole.
    UINT room = 2;
    EXPECT_EQ(declaration->GetDeclaration(back, &room), D3DERR_INVALIDCALL);
    ASSERT_EQ(declaration->GetDeclaration(back, &count), D3D_OK);
    EXPECT_EQ(back[1].UsageIndex, 1);
    // The end marker is stored and returned too; stream 0xFF identifies it.
    EXPECT_EQ(back[2].Stream, 0xFF);
    // Each row has one flaw: stream 16 where 15 is the last, the unused type, a method past the
    // last one, a usage past the last one, and an offset of 2 that is not a multiple of four.
    const std::vector<D3DVERTEXELEMENT9> bad = {
        {16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 0, D3DDECLTYPE_UNUSED, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 0, D3DDECLTYPE_FLOAT3, 7, D3DDECLUSAGE_POSITION, 0},
        {0, 0, D3DDECLTYPE_FLOAT3, 0, 14, 0},
        {0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
    };
    for (const D3DVERTEXELEMENT9& element : bad)
    {
        const D3DVERTEXELEMENT9 elements[] = {element, D3DDECL_END()};
        IDirect3DVertexDeclaration9* made = nullptr;
        EXPECT_EQ(device->CreateVertexDeclaration(elements, &made), D3DERR_INVALIDCALL);
    }
    // No end within the longest declaration.
    std::vector<D3DVERTEXELEMENT9> endless(80, good[0]);
    // The call takes no element count, so the search for the end marker needs a bound of its own.
    // Eighty valid elements exceed the 64 that Direct3D 9 allows.
    IDirect3DVertexDeclaration9* made = nullptr;
    EXPECT_EQ(device->CreateVertexDeclaration(endless.data(), &made), D3DERR_INVALIDCALL);
    declaration->Release();
}

TEST_F(D3D9Pipeline, IndicesOutsideThePublishedRangesAreRefusedAndNothingIsWritten)
{
    // A marker value: a refused read must leave it as it is, which is checked after the loop.
    DWORD value = 12345;
    // Eight values make two registers of four, the most that a constant call below asks for.
    float floats[8] = {};
    int ints[8] = {};
    // The lambdas capture by reference and run in the loop below, where the name identifies a
    // failing row. Many rows sit just past a limit: sampler 261 follows the last vertex sampler,
    // 260; constants 255 and 256 overrun the 256 vertex registers; 223 and 224 overrun the 224
    // pixel ones. Others break a rule between arguments, such as a stream offset that is not a
    // multiple of four, or instance data on stream 0.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"render state 1", [&] { return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(1), 0); }},
        {"render state 210", [&] { return device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(210), 0); }},
        {"render state read", [&] { return device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(300), &value); }},
        {"render state null", [&] { return device->GetRenderState(D3DRS_ZENABLE, nullptr); }},
        {"sampler 16", [&] { return device->SetSamplerState(16, D3DSAMP_MINFILTER, 1); }},
        {"sampler 261", [&] { return device->SetSamplerState(261, D3DSAMP_MINFILTER, 1); }},
        {"sampler state 14", [&] { return device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 1); }},
        {"stage 8", [&] { return device->SetTextureStageState(8, D3DTSS_COLOROP, 1); }},
        {"stage state 12", [&] { return device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(12), 1); }},
        {"texture sampler", [&] { return device->SetTexture(20, nullptr); }},
        {"stream 16", [&] { return device->SetStreamSource(16, nullptr, 0, 0); }},
        {"stream offset", [&] { return device->SetStreamSource(0, nullptr, 2, 0); }},
        {"frequency 0", [&] { return device->SetStreamSourceFreq(0, 0); }},
        {"instance stream 0", [&] { return device->SetStreamSourceFreq(0, D3DSTREAMSOURCE_INSTANCEDATA | 1); }},
        {"vertex F 256", [&] { return device->SetVertexShaderConstantF(255, floats, 2); }},
        {"pixel F 224", [&] { return device->SetPixelShaderConstantF(224, floats, 1); }},
        {"pixel I 16", [&] { return device->SetPixelShaderConstantI(15, ints, 2); }},
        {"vertex B null", [&] { return device->SetVertexShaderConstantB(0, nullptr, 1); }},
        {"get F past", [&] { return device->GetPixelShaderConstantF(223, floats, 2); }},
        {"transform 4", [&] { return device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), nullptr); }},
        {"render target 4", [&] { return device->SetRenderTarget(4, nullptr); }},
        {"render target 0 null", [&] { return device->SetRenderTarget(0, nullptr); }},
        {"viewport too large",
         [&] {
             // The right edge would lie at 600 + 100 = 700, beyond the render target.
             const D3DVIEWPORT9 v{600, 0, 100, 100, 0.0f, 1.0f};
             return device->SetViewport(&v);
         }},
        {"scissor inverted",
         [&] {
             const RECT r{5, 0, 4, 1};
             return device->SetScissorRect(&r);
         }},
        {"texture null out",
         [&] { return device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr); }},
        {"texture format",
         [&] {
             IDirect3DTexture9* t = nullptr;
             return device->CreateTexture(4, 4, 1, 0, static_cast<D3DFORMAT>(5), D3DPOOL_MANAGED, &t, nullptr);
         }},
        {"texture levels",
         [&] {
             // A 4 x 4 texture has three levels, 4, 2 and 1 pixels wide, so a fourth cannot exist.
             IDirect3DTexture9* t = nullptr;
             return device->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
         }},
        {"texture size",
         [&] {
             IDirect3DTexture9* t = nullptr;
             return device->CreateTexture(16384, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
         }},
        {"managed render target",
         [&] {
             // Render targets have to live in the default pool.
             IDirect3DTexture9* t = nullptr;
             return device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t,
                                          nullptr);
         }},
        {"index format",
         [&] {
             IDirect3DIndexBuffer9* b = nullptr;
             return device->CreateIndexBuffer(8, 0, D3DFMT_A8, D3DPOOL_MANAGED, &b, nullptr);
         }},
        {"back buffer 1",
         [&] {
             IDirect3DSurface9* s = nullptr;
             return device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &s);
         }},
        {"swap chain 1",
         [&] {
             IDirect3DSwapChain9* s = nullptr;
             return device->GetSwapChain(1, &s);
         }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), D3DERR_INVALIDCALL) << name;
    EXPECT_EQ(value, 12345u);
    // The last valid vertex sampler, the counterpart to the refused 261.
    EXPECT_EQ(device->SetSamplerState(D3DVERTEXTEXTURESAMPLER3, D3DSAMP_MINFILTER, 1), D3D_OK);

    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    // Bytes 60 to 67 would run past the 64 in the buffer.
    EXPECT_EQ(buffer->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(buffer->Lock(64, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
    // None of the three refused locks may count as held, so there is nothing to unlock.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    // A size of zero is fine while the offset lies inside the buffer; offset 64, just past the
    // last byte, was refused above.
    ASSERT_EQ(buffer->Lock(16, 0, &data, 0), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    buffer->Release();

    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(device->CreateVolumeTexture(8, 8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr), D3D_OK);
    D3DLOCKED_BOX locked{};
    // The last two numbers are front and back: slices 2 to 4, while the volume has four, 0 to 3.
    const D3DBOX outside{0, 0, 8, 8, 2, 5};
    EXPECT_EQ(volume->LockBox(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    const D3DBOX inside{1, 2, 3, 4, 1, 2};
    ASSERT_EQ(volume->LockBox(0, &locked, &inside, 0), D3D_OK);
    // The pitches describe the whole level and not the 2 x 2 box: 8 pixels of 4 bytes are 32, and
    // 8 rows of 32 are 256.
    EXPECT_EQ(locked.RowPitch, 32);
    EXPECT_EQ(locked.SlicePitch, 256);
    volume->UnlockBox(0);
    volume->Release();
}
