/*
 * Records Direct3D 9 style calls as binary commands and has a thread of its own carry them out
 * through a GLBackend. Recording methods append a record to m_stream with Put, or with Reserve and
 * Committed where the payload is written in place; Flush queues the stream and Run executes the
 * queued batches in order. m_lock guards the queue, the spare buffers and the batch counters, but
 * appending to m_stream happens outside it, so recording calls must not overlap. Methods that
 * bring data back wait in Finish until the GL thread has caught up.
 */
#include "platform/d3d9/Renderer.h"

#include "platform/d3d9/Objects.h"
#include "platform/d3d9/RendererCommands.h"
#include "platform/win32/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_THREAD__)
// Mesa's rasteriser threads hand their fences to the GL thread through locks the thread sanitizer
// sees only half of (the driver is not instrumented): what happens inside the driver is the
// driver's.
extern "C" const char* __tsan_default_suppressions()
{
    // The rasteriser's compiler registers its code's unwind tables under a lock of libgcc that it
    // takes the way the sanitizer calls a double lock.
    return "called_from_lib:swrast_dri.so\nrace:swrast_dri.so\ncalled_from_lib:libLLVM-15.so.1\n"
           "mutex:__register_frame_info_bases\n";
}
#endif

namespace D3D9StandIn
{
namespace
{
// A stream is handed to the GL thread at these sizes, so that it draws while the device records.
constexpr size_t kFlushBytes = 256 * 1024;
// Small records need this second limit: 512 state changes fill only a few kilobytes and would
// otherwise wait long for the byte limit.
constexpr uint32_t kFlushCommands = 512;
// A stream that grew beyond this (a large upload) is not kept for reuse.
constexpr size_t kKeptStreamBytes = 4 * 1024 * 1024;

DrawingSupport RendererProbe()
{
    DrawingSupport support;
    const char* draw = std::getenv("QM_D3D9_DRAW");
    // Only the exact text "0" turns drawing off; an unset variable or any other value goes on to
    // the probe.
    if (draw && std::strcmp(draw, "0") == 0)
    {
        support.reason = "QM_D3D9_DRAW=0";
        return support;
    }
    // The probe's context lives on a thread of its own, so that the asking thread keeps none.
    std::thread probe([&support] {
        GLBackend backend;
        std::string reason;
        if (backend.Open(support.renderer, reason))
            support.available = true;
        else
            support.reason = reason;
        backend.Close();
    });
    // The thread writes to support by reference, so it has to end before support is read or
    // returned.
    probe.join();
    return support;
}
}

const DrawingSupport& ProbeDrawing()
{
    // The probe runs once, on the first call, and concurrent first callers wait for it. Changing
    // the environment variable afterwards has no effect.
    static const DrawingSupport support = RendererProbe();
    return support;
}

void ReportDrawing(const std::string& line)
{
    std::fprintf(stderr, "Direct3D 9: %s\n", line.c_str());
    std::fflush(stderr);
    Win32::TraceEvent("graphics drawing", line);
}

Renderer::Renderer() = default;

// Returns null when the probe found no drawing or when this renderer's own backend fails to open.
// Otherwise the GL thread is already running on return.
std::unique_ptr<Renderer> Renderer::Start()
{
    if (!ProbeDrawing().available)
        return nullptr;
    std::unique_ptr<Renderer> renderer(new Renderer());
    Renderer* r = renderer.get();
    // Run uses the backend at once, so it must exist before the thread starts.
    r->m_backend = std::make_unique<GLBackend>();
    r->m_thread = std::thread([r] { r->Run(); });
    std::unique_lock<std::mutex> guard(r->m_lock);
    // Waits for m_started, not m_ready: after a failed open m_ready stays false and the wait would
    // never end.
    r->m_changed.wait(guard, [r] { return r->m_started; });
    if (!r->m_ready)
    {
        guard.unlock();
        // Once joined, the thread is no longer joinable, so the destructor returns at its first
        // check.
        r->m_thread.join();
        return nullptr;
    }
    return renderer;
}

Renderer::~Renderer()
{
    if (!m_thread.joinable())
        return;
    // Commands still in the stream are queued before the stop is announced, and Run empties the
    // queue before it leaves, so recorded destroy commands are carried out too.
    Flush();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Set under the lock, so that Run cannot miss it between testing its condition and going
        // to sleep.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

// Body of the GL thread: the backend is opened, used and closed here, on one thread.
void Renderer::Run()
{
    std::string reason;
    const bool opened = m_backend->Open(m_rendererName, reason);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_started = true;
        m_ready = opened;
    }
    m_changed.notify_all();
    if (!opened)
    {
        m_backend->Close();
        return;
    }
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;)
    {
        m_changed.wait(guard, [this] { return !m_pending.empty() || m_stopping; });
        // Waking with an empty queue can only mean stopping; batches queued before the stop are
        // still executed first.
        if (m_pending.empty())
            break;
        // Batches leave from the front, since later ones may refer to objects that earlier ones
        // create.
        std::vector<uint8_t> batch = std::move(m_pending.front());
        m_pending.erase(m_pending.begin());
        // Executing without the lock lets the recording side queue further batches meanwhile.
        guard.unlock();
        m_backend->Execute(batch.data(), batch.size());
        guard.lock();
        // Counted only after Execute returns, because Finish and Present take the count as proof
        // that the work is done.
        ++m_completed;
        // Capacity counts here, not size, because clear keeps the memory. At most four buffers
        // wait for reuse; others are freed at the end of the pass.
        if (batch.capacity() <= kKeptStreamBytes && m_spare.size() < 4)
        {
            batch.clear();
            m_spare.push_back(std::move(batch));
        }
        m_changed.notify_all();
    }
    guard.unlock();
    m_backend->Close();
}

// Appends header and command and returns where the extra bytes belong. The pointer holds only
// until the stream grows or is flushed, so the caller fills the space first and then calls
// Committed.
template <class Command>
uint8_t* Renderer::Reserve(const Command& command, size_t extraBytes)
{
    static_assert(std::is_trivially_copyable_v<Command>);
    // Rounds up to a multiple of 8: a 12 byte command with 5 extra bytes gives 24. The header
    // stores this padded size, without the header itself.
    const size_t bytes = (sizeof(Command) + extraBytes + 7) & ~size_t(7);
    const size_t at = m_stream.size();
    m_stream.resize(at + sizeof(GLCommandHeader) + bytes);
    const GLCommandHeader header{Command::kOp, static_cast<uint32_t>(bytes)};
    std::memcpy(m_stream.data() + at, &header, sizeof header);
    std::memcpy(m_stream.data() + at + sizeof header, &command, sizeof command);
    return m_stream.data() + at + sizeof header + sizeof command;
}

// Must follow the writing of the payload, since a flush moves the stream away.
void Renderer::Committed()
{
    if (++m_commandsSinceFlush >= kFlushCommands || m_stream.size() >= kFlushBytes)
        Flush();
}

// The extra bytes are copied, so the caller may reuse them after the call. Pointers inside the
// command are stored as they are, and what they point to must outlive its execution.
template <class Command>
void Renderer::Put(const Command& command, const void* extra, size_t extraBytes)
{
    uint8_t* at = Reserve(command, extraBytes);
    // With no extra bytes the pointer may be null, which memcpy does not allow even for a size of
    // zero.
    if (extraBytes)
        std::memcpy(at, extra, extraBytes);
    Committed();
}

// Queues the stream without waiting for it. An empty stream is not counted as a batch.
void Renderer::Flush()
{
    if (m_stream.empty())
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pending.push_back(std::move(m_stream));
        ++m_submitted;
        if (!m_spare.empty())
        {
            m_stream = std::move(m_spare.back());
            m_spare.pop_back();
        }
        else
        {
            // A moved-from vector has no specified content, so it is replaced before further use.
            m_stream = {};
        }
    }
    m_stream.clear();
    m_commandsSinceFlush = 0;
    m_changed.notify_all();
}

void Renderer::Finish()
{
    // Flush takes m_lock itself, so it has to run before the lock is taken here.
    Flush();
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [this] { return m_completed >= m_submitted; });
}

void Renderer::Present(SurfaceView backBuffer, HWND window)
{
    Put(CmdPresent{backBuffer, window});
    // If Put already flushed on reaching a limit, this does nothing, and m_submitted still numbers
    // the batch holding the present.
    Flush();
    std::unique_lock<std::mutex> guard(m_lock);
    // The previous frame must be done before this one is handed over in full: the device runs
    // at most one frame ahead of the GL thread, so the stream cannot grow without end.
    const uint64_t previous = m_lastPresent;
    // If the last present ended batch 5 and this one ends batch 9, this waits for 5 and then
    // remembers 9.
    m_changed.wait(guard, [this, previous] { return m_completed >= previous; });
    m_lastPresent = m_submitted;
}

// ---- Resources ----------------------------------------------------------------------------------

GLImage* Renderer::CreateImage(ImageKind kind, D3DFORMAT format, uint32_t width, uint32_t height, uint32_t depth,
                               uint32_t levels, bool generateMips)
{
    auto* image = new GLImage();
    image->kind = kind;
    image->format = format;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->levels = levels;
    image->generateMips = generateMips;
    // The fields are filled in before this, since the GL thread may read the image as soon as the
    // record is flushed.
    Put(CmdImage{image});
    return image;
}

// Destruction travels through the stream, so commands recorded earlier can still use the image.
// The caller must not use the pointer afterwards.
void Renderer::DestroyImage(GLImage* image)
{
    if (image)
        Put(CmdDestroyImage{image});
}

void Renderer::Upload(SurfaceView view, const Texels& texels, uint32_t x, uint32_t y, uint32_t z, uint32_t width,
                      uint32_t height, uint32_t depth)
{
    if (!view.image || width == 0 || height == 0 || depth == 0)
        return;
    const FormatInfo info = DescribeFormat(texels.format);
    // Block formats go by whole blocks.
    const uint32_t column = info.block ? x / 4 : x, row = info.block ? y / 4 : y;
    const uint32_t columns = info.block ? (width + 3) / 4 : width, rows = info.block ? (height + 3) / 4 : height;
    const size_t rowBytes = size_t(columns) * info.bytes;
    const size_t bytes = rowBytes * rows * depth;
    // The packed texels go straight into the stream behind the record.
    uint8_t* out = Reserve(CmdUpload{view, x, y, z, width, height, depth}, bytes);
    for (uint32_t slice = 0; slice < depth; ++slice)
        for (uint32_t r = 0; r < rows; ++r)
        {
            std::memcpy(out, texels.Row(row + r, z + slice) + size_t(column) * info.bytes, rowBytes);
            out += rowBytes;
        }
    Committed();
}

void Renderer::ReadBack(SurfaceView view, Texels& texels)
{
    if (!view.image)
        return;
    // The record carries the raw address of the texel storage, which must already have its full
    // size. Finish keeps the caller here until the GL thread is done with it.
    Put(CmdReadBack{view, texels.bytes.data(), texels.pitch, texels.rowBytes, texels.rows, texels.depth});
    Finish();
}

void Renderer::GenerateMips(GLImage* image)
{
    if (image)
        Put(CmdGenerateMips{image});
}

GLBuffer* Renderer::CreateBuffer(uint32_t size)
{
    auto* buffer = new GLBuffer();
    buffer->size = size;
    Put(CmdBuffer{buffer});
    return buffer;
}

void Renderer::DestroyBuffer(GLBuffer* buffer)
{
    if (buffer)
        Put(CmdDestroyBuffer{buffer});
}

void Renderer::UploadBuffer(GLBuffer* buffer, uint32_t offset, uint32_t size, const void* data, bool discard,
                            bool noOverwrite)
{
    // The data is copied into the stream. A size of zero records nothing, even with discard set.
    if (buffer && size)
        Put(CmdUploadBuffer{buffer, offset, size, discard, noOverwrite}, data, size);
}

GLShader* Renderer::CreateShader(TranslatedShader&& shader)
{
    auto* made = new GLShader();
    made->code = std::move(shader);
    Put(CmdShader{made});
    return made;
}

void Renderer::DestroyShader(GLShader* shader)
{
    if (shader)
        Put(CmdDestroyShader{shader});
}

GLDeclaration* Renderer::CreateDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements)
{
    auto* made = new GLDeclaration();
    made->elements = elements;
    Put(CmdDeclaration{made});
    return made;
}

void Renderer::DestroyDeclaration(GLDeclaration* declaration)
{
    if (declaration)
        Put(CmdDestroyDeclaration{declaration});
}

GLQuery* Renderer::CreateQuery(D3DQUERYTYPE type)
{
    auto* query = new GLQuery();
    query->type = type;
    Put(CmdQuery{query});
    return query;
}

void Renderer::DestroyQuery(GLQuery* query)
{
    if (query)
        Put(CmdDestroyQuery{query});
}

void Renderer::BeginQuery(GLQuery* query)
{
    Put(CmdBeginQuery{query});
}

void Renderer::EndQuery(GLQuery* query)
{
    Put(CmdEndQuery{query});
}

DWORD Renderer::QueryResult(GLQuery* query)
{
    DWORD result = 0;
    // The record points at a local variable, so Finish must come before the return. This makes
    // each call wait for all recorded work.
    Put(CmdQueryResult{query, &result});
    Finish();
    return result;
}

// ---- State ----------------------------------------------------------------------------------------

void Renderer::RenderState(DWORD state, DWORD value)
{
    Put(CmdRenderState{state, value});
}

void Renderer::SamplerState(uint32_t slot, DWORD type, DWORD value)
{
    Put(CmdSamplerState{slot, type, value});
}

void Renderer::StageState(uint32_t stage, DWORD type, DWORD value)
{
    Put(CmdStageState{stage, type, value});
}

void Renderer::Texture(uint32_t slot, GLImage* image)
{
    // Unlike in the destroy methods, a null pointer is recorded and passed on to the backend.
    Put(CmdTexture{slot, image});
}

void Renderer::VertexShader(GLShader* shader)
{
    Put(CmdVertexShader{shader});
}

void Renderer::PixelShader(GLShader* shader)
{
    Put(CmdPixelShader{shader});
}

void Renderer::Declaration(GLDeclaration* declaration)
{
    Put(CmdSetDeclaration{declaration});
}

void Renderer::Stream(uint32_t index, GLBuffer* buffer, uint32_t offset, uint32_t stride)
{
    Put(CmdStream{index, buffer, offset, stride});
}

void Renderer::StreamFrequency(uint32_t index, uint32_t setting)
{
    Put(CmdStreamFrequency{index, setting});
}

void Renderer::Indices(GLBuffer* buffer, D3DFORMAT format)
{
    Put(CmdIndices{buffer, format});
}

void Renderer::Viewport(const D3DVIEWPORT9& viewport)
{
    Put(CmdViewport{viewport});
}

void Renderer::Scissor(const RECT& rect)
{
    Put(CmdScissor{rect});
}

void Renderer::RenderTarget(uint32_t index, SurfaceView view)
{
    Put(CmdRenderTarget{index, view});
}

void Renderer::DepthStencil(SurfaceView view)
{
    Put(CmdDepthStencil{view});
}

void Renderer::Transform(DWORD which, const D3DMATRIX& matrix)
{
    Put(CmdTransform{which, matrix});
}

void Renderer::Material(const D3DMATERIAL9& material)
{
    Put(CmdMaterial{material});
}

void Renderer::ClipPlane(uint32_t index, const float* plane)
{
    Put(CmdClipPlane{index, {plane[0], plane[1], plane[2], plane[3]}});
}

void Renderer::Constants(uint32_t bank, uint32_t start, const void* data, uint32_t count)
{
    // Banks 2 and 5 take 4 bytes per constant, the others 16: a count of 3 copies 12 or 48 bytes.
    const size_t width = bank == 2 || bank == 5 ? 4 : 16;
    if (count)
        Put(CmdConstants{bank, start, count}, data, width * count);
}

// ---- Work ---------------------------------------------------------------------------------------

void Renderer::Draw(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitives)
{
    Put(CmdDraw{type, startVertex, primitives});
}

void Renderer::DrawIndexed(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t startIndex, uint32_t primitives)
{
    Put(CmdDrawIndexed{type, baseVertex, startIndex, primitives});
}

void Renderer::DrawUser(D3DPRIMITIVETYPE type, uint32_t primitives, const void* vertices, uint32_t vertexBytes,
                        uint32_t stride, const void* indices, uint32_t indexBytes, D3DFORMAT indexFormat)
{
    // Uses Reserve because two sources share one payload: 60 bytes of vertices and 6 of indices
    // make 66, with the indices starting at byte 60.
    uint8_t* at = Reserve(CmdDrawUser{type, primitives, vertexBytes, stride, indexBytes, indexFormat},
                          size_t(vertexBytes) + indexBytes);
    std::memcpy(at, vertices, vertexBytes);
    if (indexBytes)
        std::memcpy(at + vertexBytes, indices, indexBytes);
    Committed();
}

void Renderer::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    // With a count of zero the payload is empty and rects may be null.
    Put(CmdClear{count, flags, colour, z, stencil}, rects, count * sizeof(D3DRECT));
}

void Renderer::Fill(SurfaceView view, const RECT& rect, D3DCOLOR colour)
{
    Put(CmdFill{view, rect, colour});
}

void Renderer::Blit(SurfaceView from, const RECT& source, SurfaceView to, const RECT& dest,
                    D3DTEXTUREFILTERTYPE filter)
{
    Put(CmdBlit{from, source, to, dest, filter});
}

void Renderer::DrawTestScene(SurfaceView view, uint32_t width, uint32_t height)
{
    Put(CmdTestScene{view, width, height});
}
}
