// A frame of 1,000 draws with state changes through the drawing Direct3D 9 device (its GL thread,
// translated shaders and state mirror) against the same GL calls made directly on a context of
// the benchmark's own, in the same run. Each draw changes the blend state, a pixel shader
// constant and the texture, then draws an 8 x 8 quad of a static vertex buffer; the frame ends
// when GL has finished it (an event query on the device, glFinish directly). Both are timed in real time: the device's GL thread draws while the
// device records.

#include "FigureReporter.h"

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/StandIn.h"
#include "platform/win32/Window.h"
#include "tests/platform/d3d9/ShaderTokens.h"

// Has to come before the EGL headers, which would otherwise pull in the X11 ones and their macros.
#define EGL_NO_X11 1
// Makes glcorearb.h declare the GL functions themselves, so that they can be called by name
// without loading pointers first.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kDraws = 1000;
constexpr UINT kSize = 256;

// 24 bytes with the texture coordinates at offset 16. That offset is written out by hand in the
// Direct3D vertex declaration and again in the GL vertex array, so a change of layout has to reach
// both.
struct Vertex
{
    float x, y, z, w;
    float u, v;
};

// 1,000 quads of 8 x 8 pixels over the 256 x 256 target, as triangle strips.
std::vector<Vertex> FrameQuads()
{
    std::vector<Vertex> vertices;
    for (int i = 0; i < kDraws; ++i)
    {
        // 32 quads fill a row of 256 pixels. Quad 33 starts at 264, which gives x = 264 % 256 = 8
        // and y = (264 / 256) * 8 = 8. The 1,000 quads fill 31 rows and 8 places of the last, so
        // no two overlap.
        const float x = float((i * 8) % kSize), y = float(((i * 8) / kSize) * 8 % kSize);
        // Turns a pixel position into clip space, half a pixel early because Direct3D 9 puts pixel
        // centres on whole numbers. Pixel 0 becomes -0.5 / 256 * 2 - 1 = -1.0039. The y version
        // also flips the axis, as clip space points up.
        auto cx = [](float p) { return (p - 0.5f) / kSize * 2.0f - 1.0f; };
        auto cy = [](float p) { return 1.0f - (p - 0.5f) / kSize * 2.0f; };
        vertices.push_back({cx(x), cy(y), 0.5f, 1.0f, 0, 0});
        vertices.push_back({cx(x + 8), cy(y), 0.5f, 1.0f, 1, 0});
        vertices.push_back({cx(x), cy(y + 8), 0.5f, 1.0f, 0, 1});
        vertices.push_back({cx(x + 8), cy(y + 8), 0.5f, 1.0f, 1, 1});
    }
    return vertices;
}

// Gives sixteenths from 0 to 1: draw 10 on channel 0 is 30 % 17 = 13, so 0.8125. Successive draws
// differ by 3, 4 or 5 modulo 17 in the three channels used, so the constant changes with every
// draw.
float Tint(int i, int channel)
{
    return float((i * (channel + 3)) % 17) / 16.0f;
}

// ---- Through the device ------------------------------------------------------------------------

struct DeviceRig
{
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* textures[2] = {};
    // The end of a frame: an event query waits until GL has drawn it, as glFinish does.
    IDirect3DQuery9* done = nullptr;
    // Stays false when setup stopped early. The benchmark then reports an error instead of using
    // null pointers.
    bool ready = false;
};

// The lambda runs once, on the first call, and its result is kept. A setup that failed is
// therefore not tried again: later calls get the same rig with ready false.
DeviceRig& GetDeviceRig()
{
    static DeviceRig rig = [] {
        DeviceRig made;
        D3D9StandIn::Control::SetDrawing(true);
        if (!D3D9StandIn::Control::DrawingAvailable())
            return made;
        Win32::WindowClass windowClass;
        windowClass.procedure = &Win32::DefWindowProc;
        windowClass.name = u"DrawingBenchWindow";
        Win32::RegisterClass(windowClass);
        HWND window = Win32::CreateWindow(0, u"DrawingBenchWindow", u"Bench", Win32::kWsPopup, 0, 0, kSize, kSize,
                                          nullptr, nullptr);
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = kSize;
        p.BackBufferHeight = kSize;
        p.BackBufferFormat = D3DFMT_A8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.hDeviceWindow = window;
        p.Windowed = TRUE;
        // Once drawing is known to be available, a device that can't be made ends the program
        // instead of skipping the benchmark.
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &p,
                                      &made.device) != D3D_OK)
            std::abort();
        IDirect3DDevice9* device = made.device;
        const std::vector<Vertex> quads = FrameQuads();
        IDirect3DVertexBuffer9* buffer = nullptr;
        device->CreateVertexBuffer(UINT(quads.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer,
                                   nullptr);
        void* at = nullptr;
        buffer->Lock(0, 0, &at, 0);
        std::memcpy(at, quads.data(), quads.size() * sizeof(Vertex));
        buffer->Unlock();
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            D3DDECL_END_ELEMENT,
        };
        IDirect3DVertexDeclaration9* declaration = nullptr;
        device->CreateVertexDeclaration(elements, &declaration);
        using namespace ShaderTokens;
        // The quads are already in clip space, so the vertex shader only passes position and
        // texture coordinates through.
        const std::vector<DWORD> vs = Code(D3DVS_VERSION(3, 0))
                                          .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
                                          .Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kInput, 1))
                                          .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kOutput, 0))
                                          .Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kOutput, 1))
                                          .Op(kMov, {Dst(kOutput, 0), Src(kInput, 0)})
                                          .Op(kMov, {Dst(kOutput, 1), Src(kInput, 1)})
                                          .End();
        // Texture sample times constant 0, the register that the frame loop sets to the tint. The
        // direct GL fragment shader computes the same product.
        const std::vector<DWORD> ps = Code(D3DPS_VERSION(3, 0))
                                          .Dcl(D3DDECLUSAGE_TEXCOORD, 0, Dst(kInput, 0))
                                          .DclSampler(2, 0)
                                          .Op(kTex, {Dst(kTemp, 0), Src(kInput, 0), Src(kSampler, 0)})
                                          .Op(kMul, {Dst(kColorOut, 0), Src(kTemp, 0), Src(kConst, 0)})
                                          .End();
        IDirect3DVertexShader9* vertexShader = nullptr;
        IDirect3DPixelShader9* pixelShader = nullptr;
        device->CreateVertexShader(vs.data(), &vertexShader);
        device->CreatePixelShader(ps.data(), &pixelShader);
        for (int t = 0; t < 2; ++t)
        {
            device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made.textures[t], nullptr);
            D3DLOCKED_RECT locked{};
            made.textures[t]->LockRect(0, &locked, nullptr, 0);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const DWORD texel = t == 0 ? 0xFFFFFFFF : 0xFF808080;
                    // Rows are stepped by the locked pitch, which may be larger than the 16 bytes
                    // that four texels take.
                    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
                }
            made.textures[t]->UnlockRect(0);
        }
        // State that stays the same for every draw is set once here and persists on the device,
        // which leaves the frame loop with just the three changes it is meant to measure.
        device->SetVertexShader(vertexShader);
        device->SetPixelShader(pixelShader);
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->CreateQuery(D3DQUERYTYPE_EVENT, &made.done);
        made.ready = made.done != nullptr;
        return made;
    }();
    return rig;
}

void BM_DeviceFrame(benchmark::State& state)
{
    DeviceRig& rig = GetDeviceRig();
    if (!rig.ready)
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    IDirect3DDevice9* device = rig.device;
    for (auto _ : state)
    {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (int i = 0; i < kDraws; ++i)
        {
            // The low bit of the draw number picks both blending and texture, so both change at
            // every draw. They change across frames too, since draw 999 is odd and draw 0 is even.
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
            // Tint and texels both have full alpha, so a blended quad ends up the same colour as
            // an unblended one: the blend state costs its change without altering the picture.
            const float tint[4] = {Tint(i, 0), Tint(i, 1), Tint(i, 2), 1.0f};
            device->SetPixelShaderConstantF(0, tint, 1);
            device->SetTexture(0, rig.textures[i & 1]);
            // A strip of two triangles uses four vertices, so draw i starts at vertex 4i.
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, UINT(i * 4), 2);
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // Issued after Present, so the query completes only once everything recorded for the frame
        // before it is done.
        rig.done->Issue(D3DISSUE_END);
        BOOL finished = FALSE;
        // S_FALSE means the query is still pending. The flush flag pushes queued commands out,
        // without which the wait might not end. Any other result, an error included, leaves the
        // loop.
        while (rig.done->GetData(&finished, sizeof finished, D3DGETDATA_FLUSH) == S_FALSE)
        {
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}

// ---- The same GL calls, made directly -----------------------------------------------------------

struct DirectRig
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0, fbo = 0, target = 0, vao = 0, buffer = 0;
    GLuint textures[2] = {};
    // -1 is what GL returns for a uniform it can't find.
    GLint tint = -1;
    bool ready = false;
};

// Compile status isn't read here. A shader that fails to compile makes the link fail, using the
// program then raises a GL error, and the check at the end of the setup leaves the rig not ready.
GLuint DirectShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

DirectRig& GetDirectRig()
{
    static DirectRig rig = [] {
        DirectRig made;
        // The surfaceless platform needs no window or display server. Its entry point belongs to
        // an extension, so it is looked up at run time and may be null.
        auto platformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!platformDisplay)
            return made;
        made.display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        // An early return keeps the handles made so far in the rig, so that ReleaseRigs can still
        // terminate a display whose context was never made.
        if (made.display == EGL_NO_DISPLAY || !eglInitialize(made.display, &major, &minor) ||
            !eglBindAPI(EGL_OPENGL_API))
            return made;
        // Version 4.5 is the first core version with glClipControl and the direct state access
        // calls used below, such as glCreateTextures and glNamedBufferData.
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        // No config is needed because the context never draws to an EGL surface, only to the
        // framebuffer object made below. It becomes current on the calling thread, so the
        // benchmark has to run on that same thread.
        made.context = eglCreateContext(made.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (made.context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(made.display, EGL_NO_SURFACE, EGL_NO_SURFACE, made.context))
            return made;
        // Gives GL the clip conventions of Direct3D, with the origin at the upper left and depth
        // from 0 to 1, so both sides can use the same vertices.
        glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        const GLuint vs = DirectShader(GL_VERTEX_SHADER, R"(#version 450 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 uv;
out vec4 coordinate;
uniform vec2 offset;
void main() { coordinate = uv; gl_Position = position + vec4(offset * position.w, 0.0, 0.0); }
)");
        const GLuint fs = DirectShader(GL_FRAGMENT_SHADER, R"(#version 450 core
in vec4 coordinate;
layout(binding = 0) uniform sampler2D picture;
uniform vec4 tint;
layout(location = 0) out vec4 colour;
void main() { colour = texture(picture, coordinate.xy) * tint; }
)");
        made.program = glCreateProgram();
        glAttachShader(made.program, vs);
        glAttachShader(made.program, fs);
        glLinkProgram(made.program);
        made.tint = glGetUniformLocation(made.program, "tint");
        // Undoes the half pixel built into the quads. One pixel is 2 / 256 of clip space, so half
        // of one is 1 / 256: the left edge at -1.0039 moves back to -1, and the top edge at 1.0039
        // to 1.
        glProgramUniform2f(made.program, glGetUniformLocation(made.program, "offset"), 1.0f / kSize, -1.0f / kSize);
        glCreateTextures(GL_TEXTURE_2D, 1, &made.target);
        glTextureStorage2D(made.target, 1, GL_RGBA8, kSize, kSize);
        glCreateFramebuffers(1, &made.fbo);
        glNamedFramebufferTexture(made.fbo, GL_COLOR_ATTACHMENT0, made.target, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, made.fbo);
        const std::vector<Vertex> quads = FrameQuads();
        glCreateBuffers(1, &made.buffer);
        glNamedBufferData(made.buffer, GLsizeiptr(quads.size() * sizeof(Vertex)), quads.data(), GL_STATIC_DRAW);
        glCreateVertexArrays(1, &made.vao);
        glVertexArrayVertexBuffer(made.vao, 0, made.buffer, 0, sizeof(Vertex));
        glVertexArrayAttribFormat(made.vao, 0, 4, GL_FLOAT, GL_FALSE, 0);
        glVertexArrayAttribFormat(made.vao, 1, 2, GL_FLOAT, GL_FALSE, 16);
        glVertexArrayAttribBinding(made.vao, 0, 0);
        glVertexArrayAttribBinding(made.vao, 1, 0);
        glEnableVertexArrayAttrib(made.vao, 0);
        glEnableVertexArrayAttrib(made.vao, 1);
        glBindVertexArray(made.vao);
        for (int t = 0; t < 2; ++t)
        {
            glCreateTextures(GL_TEXTURE_2D, 1, &made.textures[t]);
            glTextureStorage2D(made.textures[t], 1, GL_RGBA8, 4, 4);
            std::vector<uint32_t> texels(16, t == 0 ? 0xFFFFFFFFu : 0xFF808080u);
            // BGRA with the reversed packed type reads each integer as alpha, red, green, blue
            // from the top byte down, the layout of D3DFMT_A8R8G8B8. The same texel constants thus
            // give the same colours on both sides.
            glTextureSubImage2D(made.textures[t], 0, 0, 0, 4, 4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
            // Nearest filtering matches the default point sampling of Direct3D 9, which the device
            // side leaves unchanged.
            glTextureParameteri(made.textures[t], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTextureParameteri(made.textures[t], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glUseProgram(made.program);
        glViewport(0, 0, kSize, kSize);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // GL holds an error until it is read, so this one check covers all the setup calls above.
        made.ready = glGetError() == GL_NO_ERROR;
        return made;
    }();
    return rig;
}

void BM_DirectGLFrame(benchmark::State& state)
{
    DirectRig& rig = GetDirectRig();
    if (!rig.ready)
    {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        glClearBufferfv(GL_COLOR, 0, black);
        for (int i = 0; i < kDraws; ++i)
        {
            // The blend factors were set once during setup. Only the enable switches here, as it
            // does through the device.
            if (i & 1)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            const float tint[4] = {Tint(i, 0), Tint(i, 1), Tint(i, 2), 1.0f};
            glProgramUniform4fv(rig.program, rig.tint, 1, tint);
            glBindTextureUnit(0, rig.textures[i & 1]);
            glDrawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
        }
        // Returns when GL has finished all the work, so the drawing falls inside the timed
        // iteration and not only the recording of the calls.
        glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}
}

// Processor time would count the calling thread alone and miss the work of the device's GL thread.
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DirectGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both rigs are let go before the process ends: a device's GL thread, or a context still current
// on this thread, must not outlive the driver's own exit handlers.
static void ReleaseRigs()
{
    // Fetching a rig builds it if its benchmark was filtered out of the run. The null checks that
    // follow are for a rig whose setup returned early.
    DeviceRig& device = GetDeviceRig();
    if (device.done)
        device.done->Release();
    for (IDirect3DTexture9* texture : device.textures)
        if (texture)
            texture->Release();
    if (device.device)
        device.device->Release();
    // Clears the static rig, so that no pointer to a released object stays behind.
    device = DeviceRig();
    DirectRig& direct = GetDirectRig();
    if (direct.display != EGL_NO_DISPLAY)
    {
        // The context has to stop being current first: EGL only marks a current context for
        // deletion and keeps it alive until it is let go.
        eglMakeCurrent(direct.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (direct.context != EGL_NO_CONTEXT)
            eglDestroyContext(direct.display, direct.context);
        eglTerminate(direct.display);
    }
    direct = DirectRig();
}

int main(int argc, char** argv)
{
    // UseRealTime adds the /real_time suffix to the reported names, so the pair is spelt with it.
    BenchSupport::PairReporter reporter({{"BM_DeviceFrame/real_time", "BM_DirectGLFrame/real_time"}});
    // The status is held back so that the rigs are released after the last benchmark and before
    // main returns.
    const int status = BenchSupport::RunWithTable(argc, argv, reporter);
    ReleaseRigs();
    return status;
}
