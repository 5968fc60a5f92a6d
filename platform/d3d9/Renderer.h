#pragma once
// The device's renderer: every draw, clear, copy and present of a device also happens in OpenGL.
// One thread owns the GL context (EGL, without a display); the device's calls, made under the
// device's lock on whatever thread, append commands to a stream that the GL thread runs in order.
// Calls that read what the GL thread made (texels read back, query results) wait for it, so the
// thread never waits for a caller and never takes the device's lock.
//
// The GL objects are opaque to the rest of the layer: a device object keeps the pointer its
// creation returned and hands it back to the calls that use it; it belongs to the GL thread,
// which frees it when it runs the matching destruction (or when the renderer stops).

#include "platform/d3d9/D3D9.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace D3D9StandIn
{
struct GLImage;
struct GLBuffer;
struct GLShader;
struct GLDeclaration;
struct GLQuery;
class GLBackend;
struct Texels;
struct TranslatedShader;

// A level (and cube face) of a GL image: what a surface of the device stands for.
struct SurfaceView
{
    GLImage* image = nullptr;
    uint32_t level = 0;
    uint32_t face = 0;
    bool operator==(const SurfaceView&) const = default;
};

// Whether this process can draw: once per process, the first time it is asked.
struct DrawingSupport
{
    bool available = false;
    // The GL renderer's name ("llvmpipe (LLVM ...)") or why there is none.
    std::string renderer;
    std::string reason;
};
const DrawingSupport& ProbeDrawing();

// One line for whoever runs the program: standard error and the platform trace.
void ReportDrawing(const std::string& line);

enum class ImageKind : uint8_t
{
    Flat,
    Cube,
    Volume,
};

class Renderer
{
public:
    // Null when no GL context can be made.
    static std::unique_ptr<Renderer> Start();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- Resources
    // `generateMips`: the image keeps a whole chain below level 0, made again from level 0.
    GLImage* CreateImage(ImageKind kind, D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels, bool generateMips);
    void DestroyImage(GLImage* image);
    // Copies the box of the texels (rows of blocks for the block formats) into the image.
    void Upload(SurfaceView view, const Texels& texels, uint32_t x, uint32_t y, uint32_t z, uint32_t width,
                uint32_t height, uint32_t depth);
    // Reads the whole level back into the texels; waits.
    void ReadBack(SurfaceView view, Texels& texels);
    void GenerateMips(GLImage* image);

    GLBuffer* CreateBuffer(uint32_t size);
    void DestroyBuffer(GLBuffer* buffer);
    // `discard`: the rest of the buffer need not survive (a lock with D3DLOCK_DISCARD);
    // `noOverwrite`: no draw already made reads the bytes written.
    void UploadBuffer(GLBuffer* buffer, uint32_t offset, uint32_t size, const void* data, bool discard,
                      bool noOverwrite);

    GLShader* CreateShader(TranslatedShader&& shader);
    void DestroyShader(GLShader* shader);
    // `elements` ends with the end element.
    GLDeclaration* CreateDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements);
    void DestroyDeclaration(GLDeclaration* declaration);
    GLQuery* CreateQuery(D3DQUERYTYPE type);
    void DestroyQuery(GLQuery* query);
    void BeginQuery(GLQuery* query);
    void EndQuery(GLQuery* query);
    // Occlusion: the samples that passed; event: 1. Waits.
    DWORD QueryResult(GLQuery* query);

    // ---- State
    void RenderState(DWORD state, DWORD value);
    void SamplerState(uint32_t slot, DWORD type, DWORD value);
    void StageState(uint32_t stage, DWORD type, DWORD value);
    void Texture(uint32_t slot, GLImage* image);
    void VertexShader(GLShader* shader);
    void PixelShader(GLShader* shader);
    void Declaration(GLDeclaration* declaration);
    void Stream(uint32_t index, GLBuffer* buffer, uint32_t offset, uint32_t stride);
    void StreamFrequency(uint32_t index, uint32_t setting);
    void Indices(GLBuffer* buffer, D3DFORMAT format);
    void Viewport(const D3DVIEWPORT9& viewport);
    void Scissor(const RECT& rect);
    void RenderTarget(uint32_t index, SurfaceView view);
    void DepthStencil(SurfaceView view);
    void Transform(DWORD which, const D3DMATRIX& matrix);
    void Material(const D3DMATERIAL9& material);
    void ClipPlane(uint32_t index, const float* plane);
    // bank: 0 vertex float, 1 vertex integer, 2 vertex boolean, 3-5 the same of the pixel shader.
    void Constants(uint32_t bank, uint32_t start, const void* data, uint32_t count);

    // ---- Work
    void Draw(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitives);
    void DrawIndexed(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t startIndex, uint32_t primitives);
    // The caller's vertices (and indices): copied.
    void DrawUser(D3DPRIMITIVETYPE type, uint32_t primitives, const void* vertices, uint32_t vertexBytes,
                  uint32_t stride, const void* indices, uint32_t indexBytes, D3DFORMAT indexFormat);
    void Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);
    void Fill(SurfaceView view, const RECT& rect, D3DCOLOR colour);
    void Blit(SurfaceView from, const RECT& source, SurfaceView to, const RECT& dest, D3DTEXTUREFILTERTYPE filter);
    // Draws the layer's own test picture (a shaded quad) over the view.
    void DrawTestScene(SurfaceView view, uint32_t width, uint32_t height);
    // The end of a frame: at most one frame waits behind the GL thread. With a window, the GL
    // thread hands the back buffer's pixels to it (Win32::PresentPixels) once the frame is drawn.
    void Present(SurfaceView backBuffer, HWND window);
    // Waits until the GL thread has run every command given so far.
    void Finish();

    const std::string& RendererName() const { return m_rendererName; }

private:
    Renderer();
    // Appends a command with room for its extra bytes behind it, which the caller fills before
    // the next command; Committed counts it and hands the stream over when it has grown.
    template <class Command>
    uint8_t* Reserve(const Command& command, size_t extraBytes);
    void Committed();
    template <class Command>
    void Put(const Command& command, const void* extra = nullptr, size_t extraBytes = 0);
    void Flush();
    void Run();

    // The producer's stream; handed whole to the GL thread at each flush.
    std::vector<uint8_t> m_stream;
    uint32_t m_commandsSinceFlush = 0;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::vector<uint8_t>> m_pending;
    std::vector<std::vector<uint8_t>> m_spare;
    uint64_t m_submitted = 0;
    uint64_t m_completed = 0;
    uint64_t m_lastPresent = 0;
    bool m_stopping = false;
    bool m_started = false;
    bool m_ready = false;
    std::string m_rendererName;
    std::unique_ptr<GLBackend> m_backend;
    std::thread m_thread;
};
}
