/*
 * Turns the graphics calls of one producing thread into commands in a linear buffer, which the
 * render thread replays in order on the wrapped driver. A recorded call goes through QM_RECORD:
 * Reserve checks the thread and finds room, draining the buffer if it is full, a Writer fills the
 * space, and RecordCommand publishes it through the pending count. Calls that must return an
 * object or a value go straight to the wrapped driver and are not ordered with the recorded ones.
 * Stream and texture locks hand out CPU copies, and the matching unlock records the upload. A
 * destroy call made on the render thread itself skips the buffer.
 */
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"

#include "base/app/QMThreadManager.h"
#include "base/app/services/AppServices.h"
#include "base/app/services/IGraphicsInternal.h"
#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "base/threads/Thread.h"
#include "base/threads/ThreadManager.h"
#include "graphics/driver/ImageSave.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/RenderTarget.h"
#include "graphics/driver/Texture.h"
#include "graphics/driver/Viewport.h"
#include "graphics/driver/threaded/RecordedResources.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>

namespace Renderer
{
namespace
{
// gettid is a system call: the recording path asks for it on every command.
uint32_t RecordingThreadId()
{
    // Initialised on a thread's first call and kept for that thread, so later calls cost only a
    // thread-local read.
    static thread_local const uint32_t id = Multithreading::GetCurrentThreadId();
    return id;
}

// Each field of a command is a whole number of 4-byte words, and a pointer takes kAddressWords of
// them. The sizes passed to QM_RECORD are therefore written as so many words plus so many
// addresses, and each must match the fields written behind it.
constexpr uint32_t kWord = 4;
constexpr uint32_t kAddress = kAddressWords * kWord;
// Opcode, then the rectangle's presence flag and four words, twice; the filter.
constexpr uint32_t kRectWords = 5;

// Widens character by character, without decoding. That is enough for the operation names passed
// here, which are plain ASCII literals.
std::u16string Wide(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}
}

// Writes one command's words at the reserved address.
class ThreadedGraphicsDriver::Writer
{
public:
    // Starts at the address Reserve returned. The writer knows no end and checks no bounds, so the
    // reserved size is the only thing that keeps it inside the command space.
    explicit Writer(uint8_t* at) : m_at(at) {}

    Writer& Word(uint32_t value)
    {
        std::memcpy(m_at, &value, kWord);
        m_at += kWord;
        return *this;
    }
    Writer& Flag(bool value) { return Word(value ? 1u : 0u); }
    Writer& Float(float value)
    {
        // The bit pattern travels, not a converted number: 1.0f is stored as the word 0x3F800000,
        // and the replay has to copy the bits back the same way.
        uint32_t bits;
        std::memcpy(&bits, &value, kWord);
        return Word(bits);
    }
    Writer& Address(const void* object)
    {
        // Copied bytewise because commands are aligned to 4 bytes only: a pointer that follows a
        // one-word opcode can sit at an offset of 4, which does not suit an 8-byte pointer. Only
        // the address is stored, so the object has to stay alive until the command is replayed.
        std::memcpy(m_at, &object, kAddress);
        m_at += kAddress;
        return *this;
    }
    Writer& Rect(const RECT* rect)
    {
        // A null rectangle still takes its five words, so the size of the command does not depend
        // on it. Null gives 0, 0, 0, 0, 0, while {0, 0, 640, 480} gives 1, 0, 0, 640, 480; the
        // flag tells a missing rectangle from an empty one. Negative coordinates survive the cast
        // to unsigned and back.
        Flag(rect != nullptr);
        const RECT copy = rect ? *rect : RECT{};
        return Word(static_cast<uint32_t>(copy.left))
            .Word(static_cast<uint32_t>(copy.top))
            .Word(static_cast<uint32_t>(copy.right))
            .Word(static_cast<uint32_t>(copy.bottom));
    }
    // The bytes, then zeros up to the next multiple of 4.
    Writer& Block(const void* data, uint32_t size)
    {
        // memcpy must not be given a null pointer even for 0 bytes, and an empty block may come
        // with null data.
        if (size)
            std::memcpy(m_at, data, size);
        // A block of 6 bytes is followed by 2 zero bytes and moves the writer by 8, which keeps
        // the next opcode on a word boundary. The reader has to skip by the same padded size, or
        // it takes the padding for an opcode.
        const uint32_t padded = PaddedSize(size);
        std::memset(m_at + size, 0, padded - size);
        m_at += padded;
        return *this;
    }

private:
    uint8_t* m_at;
};

// Supplies the driver's two questions about the program's threads: which thread renders, and
// whether the threads are stopping. They are passed to the constructor as callables, so the driver
// itself does not depend on the thread manager. With no thread manager the answer to the second is
// false.
ThreadedGraphicsDriver::ThreadQueries ThreadedGraphicsDriver::ProgramThreadQueries()
{
    return ThreadQueries{&Ydrin::GetRenderThreadId,
                         []
                         {
                             const Multithreading::ThreadManager* manager = Multithreading::GetThreadManager();
                             return manager && manager->IsStopping();
                         }};
}

// Does not fail when the allocation does: the driver is still built, and Reserve then drops each
// command because space is null. The destructor does not delete the wrapped driver, so that stays
// the owner's task.
ThreadedGraphicsDriver::ThreadedGraphicsDriver(Graphics::GraphicsDriver* wrapped, ThreadQueries queries)
    : m_wrapped(wrapped), m_queries(std::move(queries))
{
    m_buffer.space = static_cast<uint8_t*>(YDPrivate::Allocate(kCommandSpaceBytes));
    if (!m_buffer.space)
        QM_LOG(Graphics, u"Threaded driver: the %u-byte command space could not be allocated", kCommandSpaceBytes);
    m_buffer.Rewind();
}

// Needs the wrapped driver still alive, because the viewport made by SetViewport is destroyed on
// it directly; the buffer is about to go, so nothing can be recorded any more. The render thread
// must have finished its runs before this, as it reads the space freed here.
ThreadedGraphicsDriver::~ThreadedGraphicsDriver()
{
    if (m_replayViewport && m_wrapped)
        m_wrapped->DestroyViewport(m_replayViewport);
    YDPrivate::Free(m_buffer.space);
}

// A query left empty counts as no, so a driver built without one treats each caller as a recording
// thread.
bool ThreadedGraphicsDriver::IsRenderThread() const
{
    return m_queries.renderThreadId && m_queries.renderThreadId() == static_cast<int32_t>(RecordingThreadId());
}

bool ThreadedGraphicsDriver::IsStopping() const
{
    return m_queries.isStopping && m_queries.isStopping();
}

// Counts and logs a command that will not be recorded. The caller still has to return, and to
// release whatever the command would have carried.
void ThreadedGraphicsDriver::Drop(std::string_view name, const char16_t* reason)
{
    ++m_dropped;
    const std::u16string operation = Wide(name);
    QM_LOG(Graphics, u"Threaded driver: %s is dropped: %s", operation.c_str(), reason);
}

// Tells whether the calling thread may record. The buffer's write pointer and remaining count are
// plain fields with no lock, so exactly one thread may advance them: the first one that gets here
// claims the role, and a call from another thread is logged and refused.
bool ThreadedGraphicsDriver::IsProducerThread(std::string_view name)
{
    const uint32_t self = RecordingThreadId();
    uint32_t producer = m_producer.load(std::memory_order_relaxed);
    // 0 stands for no producer yet. If two threads race for the claim, the loser's exchange stores
    // the winner's id in the local variable, so the comparison below tests against the real
    // producer. Relaxed order is enough because no other data is published through this id.
    if (producer == 0 && m_producer.compare_exchange_strong(producer, self, std::memory_order_relaxed))
        return true;
    if (producer == self)
        return true;
    // Another thread's command would race the producer's writes: it is not recorded. The
    // dropped count is the producer's, so it is not touched here.
    const std::u16string operation = Wide(name);
    QM_LOG(Graphics, u"Threaded driver: %s was called on thread %u, but thread %u records; the command is dropped",
           operation.c_str(), self, producer);
    // Stops a build that has asserts enabled; with NDEBUG defined the call only logs and the
    // command is skipped.
    assert(!"a recording call from a thread other than the producer's");
    return false;
}

// Returns the address for a command of that many bytes, or null when it must not be written. It
// moves nothing: the space is taken only when RecordCommand advances the write pointer. The size
// is 64-bit so that a huge block is refused by comparison and does not wrap to a small number. It
// may block until the render thread has caught up.
uint8_t* ThreadedGraphicsDriver::Reserve(uint64_t bytes, std::string_view name)
{
    if (!m_buffer.space)
    {
        Drop(name, u"there is no command space");
        return nullptr;
    }
    if (!IsProducerThread(name))
        return nullptr;
    // A command is written only when at least one byte stays free behind it.
    if (bytes >= kCommandSpaceBytes)
    {
        Drop(name, u"the command is larger than the command space");
        return nullptr;
    }
    // The cast cannot lose anything now that the size is known to be below kCommandSpaceBytes.
    // With 24 bytes remaining, a 20-byte SetClearColour is written and leaves 4; with 20
    // remaining, it waits for the drain first.
    const int32_t size = static_cast<int32_t>(bytes);
    if (m_buffer.remaining - size <= 0)
    {
        // Sleeps until the render thread has replayed what is pending. A completed wait rewinds
        // the buffer, and then the command is bound to fit, because anything as large as the whole
        // space was refused above.
        Ydrin::GetGraphics().WaitForRenderCommands();
        // The wait returns without rewinding when the threads stop or there is no render thread.
        if (m_buffer.remaining - size <= 0)
        {
            Drop(name, u"the command buffer is full and was not drained");
            return nullptr;
        }
    }
    // Read after the wait on purpose, since rewinding moves the write pointer back to the start.
    return m_buffer.write;
}

namespace
{
// Reserves, writes and publishes one command; the body gets a Writer at the reserved space.
template <class Body>
bool RecordCommand(CommandBuffer& buffer, uint8_t* at, uint32_t bytes, Body&& body)
{
    // Reserve refused the command and has already logged the reason. The false result lets a
    // caller such as SetGammaRamp take back memory that the replay would otherwise have released.
    if (!at)
        return false;
    // The order matters: the bytes are written first, the producer's own fields are advanced next,
    // and the count goes up last. The release on the count makes the finished bytes visible to a
    // render thread that reads it with acquire; counting earlier would let it replay a
    // half-written command.
    body(at);
    buffer.write = at + bytes;
    buffer.remaining -= static_cast<int32_t>(bytes);
    // The render thread sleeps only on a count of 0: only the first command after it wakes it.
    if (CommandBuffer::CountOf(buffer.pending.fetch_add(1, std::memory_order_release)) == 0)
        buffer.pending.notify_one();
    return true;
}
}

// Records one command and yields whether it was recorded. The body writes through a Writer named
// w, which hides any parameter of that name, and may also use at, the start of the command. The
// byte count must equal what the body writes, since the buffer advances by the count: too small
// and the next command overwrites the tail, too large and the replay reads stale bytes as an
// opcode. The body runs only when space was reserved, and before the macro returns, so capturing
// locals by reference is fine.
#define QM_RECORD(bytes, name, ...)                                                                             \
    RecordCommand(m_buffer, Reserve((bytes), (name)), static_cast<uint32_t>(bytes), [&](uint8_t* at) {          \
        Writer w(at);                                                                                          \
        __VA_ARGS__;                                                                                           \
    })

// ---- Device and window

Graphics::SwapChain* ThreadedGraphicsDriver::CreateSwapChain(Win32::WindowObject* window, int32_t width,
                                                             int32_t height, bool depthSurface, uint32_t unused,
                                                             bool copySwap)
{
    // Like the other Create calls, this runs on the caller's thread and does not wait for the
    // buffer: the caller needs the object at once, and commands recorded earlier may still be
    // pending when it returns.
    return m_wrapped->CreateSwapChain(window, width, height, depthSurface, unused, copySwap);
}

Graphics::SwapChain* ThreadedGraphicsDriver::CreateDefaultSwapChain(bool copySwap)
{
    return m_wrapped->CreateDefaultSwapChain(copySwap);
}

// The pattern of the Destroy calls. From the producer the destruction is recorded, so commands
// already in the buffer that hold this address are replayed before the object goes. On the render
// thread it is carried out directly, because that thread is not the producer and could not wait
// for a drain that it has to perform itself.
void ThreadedGraphicsDriver::DestroySwapChain(Graphics::SwapChain* swapChain)
{
    if (IsRenderThread())
        return m_wrapped->DestroySwapChain(swapChain);
    QM_RECORD(kWord + kAddress, "DestroySwapChain", w.Word(OpDestroySwapChain).Address(swapChain));
}

void ThreadedGraphicsDriver::GetDisplaySize(int32_t& width, int32_t& height, bool& windowed)
{
    m_wrapped->GetDisplaySize(width, height, windowed);
}

Win32::WindowObject* ThreadedGraphicsDriver::GetWindow()
{
    return m_wrapped->GetWindow();
}

void ThreadedGraphicsDriver::ShutdownHook()
{
    m_wrapped->ShutdownHook();
}

void ThreadedGraphicsDriver::SpareHook()
{
    m_wrapped->SpareHook();
}

// The real present happens later on the render thread, so its outcome cannot be returned here;
// true says nothing about it, nor about whether the command was recorded.
bool ThreadedGraphicsDriver::Present()
{
    QM_RECORD(kWord, "Present", w.Word(OpPresent));
    return true;
}

void ThreadedGraphicsDriver::Clear(uint32_t clearFlags)
{
    QM_RECORD(2 * kWord, "Clear", w.Word(OpClear).Word(clearFlags));
}

void ThreadedGraphicsDriver::SetClearColour(float red, float green, float blue, float alpha)
{
    if (IsRenderThread())
        return m_wrapped->SetClearColour(red, green, blue, alpha);
    QM_RECORD(5 * kWord, "SetClearColour", w.Word(OpSetClearColour).Float(red).Float(green).Float(blue).Float(alpha));
}

void ThreadedGraphicsDriver::SetClearDepth(float depth)
{
    if (IsRenderThread())
        return m_wrapped->SetClearDepth(depth);
    QM_RECORD(2 * kWord, "SetClearDepth", w.Word(OpSetClearDepth).Float(depth));
}

void ThreadedGraphicsDriver::SetClearStencil(uint32_t stencil)
{
    if (IsRenderThread())
        return m_wrapped->SetClearStencil(stencil);
    QM_RECORD(2 * kWord, "SetClearStencil", w.Word(OpSetClearStencil).Word(stencil));
}

Graphics::IViewport* ThreadedGraphicsDriver::CreateViewport()
{
    return m_wrapped->CreateViewport();
}

void ThreadedGraphicsDriver::DestroyViewport(Graphics::IViewport* viewport)
{
    if (IsRenderThread())
        return m_wrapped->DestroyViewport(viewport);
    QM_RECORD(kWord + kAddress, "DestroyViewport", w.Word(OpDestroyViewport).Address(viewport));
}

// The four coordinates are copied, so the caller's rectangle may change as soon as this returns.
// There is no presence flag as in Writer::Rect, because a reference cannot be missing.
void ThreadedGraphicsDriver::SetScissorRect(const RECT& rect)
{
    QM_RECORD(5 * kWord, "SetScissorRect",
              w.Word(OpSetScissorRect)
                  .Word(static_cast<uint32_t>(rect.left))
                  .Word(static_cast<uint32_t>(rect.top))
                  .Word(static_cast<uint32_t>(rect.right))
                  .Word(static_cast<uint32_t>(rect.bottom)));
}

void ThreadedGraphicsDriver::BeginScene()
{
    QM_RECORD(kWord, "BeginScene", w.Word(OpBeginScene));
}

void ThreadedGraphicsDriver::EndScene()
{
    QM_RECORD(kWord, "EndScene", w.Word(OpEndScene));
}

// True while recorded commands have not yet been counted off by the render thread. It is a
// momentary reading and does not wait.
bool ThreadedGraphicsDriver::IsBusy()
{
    return m_buffer.PendingCount() > 0;
}

// ---- Streams and batches

Graphics::VertexRenderStream* ThreadedGraphicsDriver::CreateVertexStream(const void* data, uint32_t size,
                                                                         uint32_t usage, uint32_t frequencyDivider,
                                                                         bool perInstanceData, bool indexedGeometry)
{
    return m_wrapped->CreateVertexStream(data, size, usage, frequencyDivider, perInstanceData, indexedGeometry);
}

Graphics::IndexRenderStream* ThreadedGraphicsDriver::CreateIndexStream(const void* data, uint32_t size,
                                                                       uint32_t usage, uint32_t indexFormat)
{
    return m_wrapped->CreateIndexStream(data, size, usage, indexFormat);
}

void ThreadedGraphicsDriver::DestroyStream(Graphics::RenderStream* stream)
{
    if (IsRenderThread())
        return m_wrapped->DestroyStream(stream);
    QM_RECORD(kWord + kAddress, "DestroyStream", w.Word(OpDestroyStream).Address(stream));
}

Graphics::Batch* ThreadedGraphicsDriver::CreateIndexedBatch(Graphics::IndexRenderStream* indices,
                                                            const Graphics::StreamEntry* streams,
                                                            uint32_t elementCount, uint32_t primitiveKind,
                                                            int32_t baseVertex, uint32_t startIndex,
                                                            uint32_t minimumIndex,
                                                            const Graphics::VertexElement* elements,
                                                            uint32_t vertexCount, uint32_t unused, bool driverDrawn)
{
    return m_wrapped->CreateIndexedBatch(indices, streams, elementCount, primitiveKind, baseVertex, startIndex,
                                         minimumIndex, elements, vertexCount, unused, driverDrawn);
}

Graphics::Batch* ThreadedGraphicsDriver::CreateBatch(const Graphics::StreamEntry* streams, uint32_t elementCount,
                                                     uint32_t primitiveKind, uint32_t startVertex,
                                                     const Graphics::VertexElement* elements, uint32_t unused)
{
    return m_wrapped->CreateBatch(streams, elementCount, primitiveKind, startVertex, elements, unused);
}

Graphics::Batch* ThreadedGraphicsDriver::CreateDriverBatch(const Graphics::StreamEntry* streams,
                                                           uint32_t elementCount, uint32_t primitiveKind,
                                                           uint32_t unused, uint32_t startVertex,
                                                           const Graphics::VertexElement* elements, uint32_t unused2)
{
    return m_wrapped->CreateDriverBatch(streams, elementCount, primitiveKind, unused, startVertex, elements, unused2);
}

void ThreadedGraphicsDriver::DestroyBatch(Graphics::Batch* batch)
{
    if (IsRenderThread())
        return m_wrapped->DestroyBatch(batch);
    QM_RECORD(kWord + kAddress, "DestroyBatch", w.Word(OpDestroyBatch).Address(batch));
}

// Picks one of three commands. A batch without the driver-drawn bit is recorded by address alone.
// For a driver-drawn batch the draw numbers are read now and travel in the command, in an indexed
// or a non-indexed form. The two overrides are recorded as addresses in each form, so what they
// point to must remain valid until the replay.
void ThreadedGraphicsDriver::DrawBatch(Graphics::Batch* batch, uint32_t instanceCount, uint32_t offsetOverride,
                                       const Graphics::StreamEntry* singleStreamOverride,
                                       Graphics::IndexRenderStream* indexStreamOverride)
{
    RecordedResources& resources = GetRecordedResources();
    const uint32_t kind = resources.GetBatchKind(batch);
    if (!(kind & RecordedResources::kDriverDrawnKind))
    {
        QM_RECORD(3 * kWord + 3 * kAddress, "DrawBatch",
                  w.Word(OpDrawBatch)
                      .Address(batch)
                      .Address(singleStreamOverride)
                      .Address(indexStreamOverride)
                      .Word(instanceCount)
                      .Word(offsetOverride));
        return;
    }
    const BatchDrawNumbers numbers = resources.GetBatchDrawNumbers(batch);
    if (resources.IsBatchIndexed(batch))
    {
        // Eight words are the opcode, five draw numbers, the instance count and the offset
        // override. The five numbers follow the argument order of Direct3D 9's
        // DrawIndexedPrimitive after the primitive type.
        QM_RECORD(8 * kWord + 3 * kAddress, "DrawBatch",
                  w.Word(OpDrawBatchIndexedPrimitives)
                      .Address(batch)
                      .Address(singleStreamOverride)
                      .Address(indexStreamOverride)
                      .Word(numbers.startVertex)
                      .Word(numbers.minimumIndex)
                      .Word(numbers.vertexCount)
                      .Word(numbers.startIndex)
                      .Word(numbers.primitiveCount)
                      .Word(instanceCount)
                      .Word(offsetOverride));
        return;
    }
    // The non-indexed form leaves out the minimum index, vertex count and start index, which makes
    // it three words shorter: 5 instead of 8.
    QM_RECORD(5 * kWord + 3 * kAddress, "DrawBatch",
              w.Word(OpDrawBatchPrimitives)
                  .Address(batch)
                  .Address(singleStreamOverride)
                  .Address(indexStreamOverride)
                  .Word(numbers.startVertex)
                  .Word(numbers.primitiveCount)
                  .Word(instanceCount)
                  .Word(offsetOverride));
}

// ---- Shaders and effects

Graphics::RenderFX* ThreadedGraphicsDriver::CreateRenderFX(const void* source, uint32_t size)
{
    return m_wrapped->CreateRenderFX(source, size);
}

Graphics::PixelShader* ThreadedGraphicsDriver::CreatePixelShaderFromFile(const char16_t* fileName,
                                                                         const char16_t* entryPoint,
                                                                         const char16_t* profile)
{
    return m_wrapped->CreatePixelShaderFromFile(fileName, entryPoint, profile);
}

Graphics::PixelShader* ThreadedGraphicsDriver::CreatePixelShader(const void* code)
{
    return m_wrapped->CreatePixelShader(code);
}

Graphics::VertexShader* ThreadedGraphicsDriver::CreateVertexShaderFromFile(const char16_t* fileName,
                                                                           const char16_t* entryPoint,
                                                                           const char16_t* profile)
{
    return m_wrapped->CreateVertexShaderFromFile(fileName, entryPoint, profile);
}

Graphics::VertexShader* ThreadedGraphicsDriver::CreateVertexShader(const void* code)
{
    return m_wrapped->CreateVertexShader(code);
}

void ThreadedGraphicsDriver::DestroyShader(Graphics::Shader* shader)
{
    if (IsRenderThread())
        return m_wrapped->DestroyShader(shader);
    QM_RECORD(kWord + kAddress, "DestroyShader", w.Word(OpDestroyShader).Address(shader));
}

// Unlike the Destroy calls, the setters for shaders, textures and render targets have no direct
// path for the render thread; a call from there goes through the producer check like any other.
// Null is recorded as a zero address.
void ThreadedGraphicsDriver::SetPixelShader(Graphics::PixelShader* shader)
{
    QM_RECORD(kWord + kAddress, "SetPixelShader", w.Word(OpSetPixelShader).Address(shader));
}

void ThreadedGraphicsDriver::SetVertexShader(Graphics::VertexShader* shader)
{
    QM_RECORD(kWord + kAddress, "SetVertexShader", w.Word(OpSetVertexShader).Address(shader));
}

// ---- States

void ThreadedGraphicsDriver::SetRenderState(uint32_t id, uint32_t value)
{
    // The packed form carries one byte of each: stencil masks, colour words and the depth biases'
    // float patterns need the whole word.
    if (id <= 0xFF && value <= 0xFF)
        QM_RECORD(2 * kWord, "SetRenderState", w.Word(OpSetRenderState).Word(id | (value << 8)));
    else
        QM_RECORD(3 * kWord, "SetRenderState", w.Word(OpSetRenderStateWide).Word(id).Word(value));
}

// Sampler 0 is ignored here, although SetSamplerState accepts it; other values pass on to its
// range check.
void ThreadedGraphicsDriver::SetSamplerStateUnchecked(int32_t sampler, uint32_t id, uint32_t value)
{
    if (sampler != 0)
        SetSamplerState(sampler, id, value);
}

void ThreadedGraphicsDriver::SetSamplerState(int32_t sampler, uint32_t id, uint32_t value)
{
    // -1 means that there is no sampler: it is skipped silently, while other values outside the
    // range are counted and logged.
    if (sampler == -1)
        return;
    // Sampler and state share one word with 8 bits each: sampler 3 with state 5 becomes 3 | 0x500
    // = 0x503. A larger number would spill into its neighbour or be cut off, so it is refused. The
    // value has a word of its own and needs no limit.
    if (sampler < 0 || sampler > 0xFF || id > 0xFF)
    {
        ++m_dropped;
        QM_LOG(Graphics, u"Threaded driver: sampler %d state %u does not fit the command; it is dropped", sampler, id);
        return;
    }
    QM_RECORD(3 * kWord, "SetSamplerState",
              w.Word(OpSetSamplerState).Word(static_cast<uint32_t>(sampler) | (id << 8)).Word(value));
}

Graphics::GraphicsCapabilitiesDriver* ThreadedGraphicsDriver::GetCapabilitiesDriver()
{
    return m_wrapped->GetCapabilitiesDriver();
}

// ---- Textures and render targets

Graphics::TextureInternal* ThreadedGraphicsDriver::CreateTexture2D(uint32_t width, uint32_t height, uint32_t levels,
                                                                   uint32_t usage, uint32_t format, uint32_t pool)
{
    return m_wrapped->CreateTexture2D(width, height, levels, usage, format, pool);
}

Graphics::TextureInternal* ThreadedGraphicsDriver::CreateTextureCubeMap(uint32_t edge, uint32_t levels, uint32_t usage,
                                                                        uint32_t format, uint32_t pool)
{
    return m_wrapped->CreateTextureCubeMap(edge, levels, usage, format, pool);
}

Graphics::TextureInternal* ThreadedGraphicsDriver::CreateTextureVolume(uint32_t width, uint32_t height, uint32_t depth,
                                                                       uint32_t levels, uint32_t usage, uint32_t format)
{
    return m_wrapped->CreateTextureVolume(width, height, depth, levels, usage, format);
}

Graphics::TextureInternal* ThreadedGraphicsDriver::CreateTextureVolumeFromMemory(uint32_t width, uint32_t height,
                                                                                 uint32_t depth, uint32_t levels,
                                                                                 uint32_t usage, uint32_t format,
                                                                                 const void* data, uint32_t size)
{
    return m_wrapped->CreateTextureVolumeFromMemory(width, height, depth, levels, usage, format, data, size);
}

void ThreadedGraphicsDriver::SetTextureLoadSize(int32_t width, int32_t height)
{
    m_wrapped->SetTextureLoadSize(width, height);
}

Graphics::TextureInternal* ThreadedGraphicsDriver::CreateTextureFromMemory(const void* data, uint32_t size)
{
    return m_wrapped->CreateTextureFromMemory(data, size);
}

void ThreadedGraphicsDriver::DestroyTexture(Graphics::TextureInternal* texture)
{
    if (IsRenderThread())
        return m_wrapped->DestroyTexture(texture);
    QM_RECORD(kWord + kAddress, "DestroyTexture", w.Word(OpDestroyTexture).Address(texture));
}

void ThreadedGraphicsDriver::CopyBackBuffer(Graphics::RenderTarget* target, uint32_t backBufferIndex)
{
    QM_RECORD(2 * kWord + kAddress, "CopyBackBuffer", w.Word(OpCopyBackBuffer).Address(target).Word(backBufferIndex));
}

Graphics::RenderTarget* ThreadedGraphicsDriver::CreateBackBufferTarget(uint32_t backBufferIndex, uint32_t unused)
{
    return m_wrapped->CreateBackBufferTarget(backBufferIndex, unused);
}

Graphics::RenderTarget* ThreadedGraphicsDriver::CreateRenderTarget(Graphics::TextureInternal* texture, uint32_t depthKind,
                                                                   uint32_t depthFormat)
{
    return m_wrapped->CreateRenderTarget(texture, depthKind, depthFormat);
}

void ThreadedGraphicsDriver::DestroyRenderTarget(Graphics::RenderTarget* target)
{
    if (IsRenderThread())
        return m_wrapped->DestroyRenderTarget(target);
    QM_RECORD(kWord + kAddress, "DestroyRenderTarget", w.Word(OpDestroyRenderTarget).Address(target));
}

void ThreadedGraphicsDriver::ResetRenderTarget(uint32_t index)
{
    QM_RECORD(2 * kWord, "ResetRenderTarget", w.Word(OpResetRenderTarget).Word(index));
}

void ThreadedGraphicsDriver::StretchRenderTarget(Graphics::RenderTarget* source, Graphics::RenderTarget* destination,
                                                 const RECT* sourceRect, const RECT* destinationRect, uint32_t filter)
{
    // Twelve words and two addresses: the opcode, the filter and two rectangles of five words
    // each. The rectangles are copied, so the caller's may be gone by the time of the replay.
    QM_RECORD(2 * kWord + 2 * kAddress + 2 * kRectWords * kWord, "StretchRenderTarget",
              w.Word(OpStretchRenderTarget)
                  .Address(source)
                  .Address(destination)
                  .Rect(sourceRect)
                  .Rect(destinationRect)
                  .Word(filter));
}

Graphics::FontRenderer* ThreadedGraphicsDriver::CreateFontRenderer(const char16_t* fontName, uint32_t first,
                                                                   uint32_t second, uint32_t third)
{
    return m_wrapped->CreateFontRenderer(fontName, first, second, third);
}

void ThreadedGraphicsDriver::DestroyFontRenderer(Graphics::FontRenderer* renderer)
{
    if (IsRenderThread())
        return m_wrapped->DestroyFontRenderer(renderer);
    QM_RECORD(kWord + kAddress, "DestroyFontRenderer", w.Word(OpDestroyFontRenderer).Address(renderer));
}

uint32_t ThreadedGraphicsDriver::PackColour(const float* channels)
{
    return m_wrapped->PackColour(channels);
}

// Answers from the wrapped driver without draining the buffer, so a SetClearColour that was
// recorded but not yet replayed does not show here.
void ThreadedGraphicsDriver::GetClearColour(float& red, float& green, float& blue, float& alpha)
{
    m_wrapped->GetClearColour(red, green, blue, alpha);
}

IDirect3DDevice9* ThreadedGraphicsDriver::GetDevice()
{
    return m_wrapped->GetDevice();
}

// ---- Operations on one resource

void ThreadedGraphicsDriver::SetSwapChainTarget(Graphics::SwapChain* swapChain)
{
    QM_RECORD(kWord + kAddress, "SetSwapChainTarget", w.Word(OpSetSwapChainTarget).Address(swapChain));
}

void ThreadedGraphicsDriver::PresentSwapChainRect(Graphics::SwapChain* swapChain, uint32_t first, uint32_t second,
                                                  uint32_t third, uint32_t fourth, uint32_t fifth)
{
    QM_RECORD(6 * kWord + kAddress, "PresentSwapChainRect",
              w.Word(OpPresentSwapChainRect).Address(swapChain).Word(first).Word(second).Word(third).Word(fourth).Word(
                  fifth));
}

void ThreadedGraphicsDriver::PresentSwapChain(Graphics::SwapChain* swapChain)
{
    QM_RECORD(kWord + kAddress, "PresentSwapChain", w.Word(OpPresentSwapChain).Address(swapChain));
}

void ThreadedGraphicsDriver::SetRenderTarget(Graphics::RenderTarget* target, uint32_t index, bool colour, bool depth)
{
    QM_RECORD(4 * kWord + kAddress, "SetRenderTarget",
              w.Word(OpSetRenderTarget).Address(target).Word(index).Flag(colour).Flag(depth));
    // The caller sees the target bound at once; the replay binds it on the device.
    if (target)
        target->MarkBound();
}

// Records the same command as SetRenderTarget but leaves the target's bound mark untouched. In the
// log, a dropped command from here also appears as SetRenderTarget.
void ThreadedGraphicsDriver::BindRenderTarget(Graphics::RenderTarget* target, uint32_t index, bool colour, bool depth)
{
    QM_RECORD(4 * kWord + kAddress, "SetRenderTarget",
              w.Word(OpSetRenderTarget).Address(target).Word(index).Flag(colour).Flag(depth));
}

void ThreadedGraphicsDriver::SetViewport(Graphics::IViewport* viewport)
{
    if (!viewport)
        return;
    if (IsRenderThread())
        return m_wrapped->SetViewport(viewport);
    // The command carries values and no object, so the recorder keeps one viewport of its own,
    // made on the first use and destroyed in the destructor. It is created before the command is
    // published, so the release on the pending count makes the pointer visible to the render
    // thread too.
    if (!m_replayViewport)
        m_replayViewport = m_wrapped->CreateViewport();
    // The values as they are now: the caller may set its viewport again before the replay.
    QM_RECORD(7 * kWord, "SetViewport",
              w.Word(OpSetViewport)
                  .Word(viewport->GetX())
                  .Word(viewport->GetY())
                  .Word(viewport->GetWidth())
                  .Word(viewport->GetHeight())
                  .Float(viewport->GetMinZ())
                  .Float(viewport->GetMaxZ()));
}

int32_t ThreadedGraphicsDriver::GetShaderSamplerIndex(Graphics::Shader* shader, const char* parameterName)
{
    return m_wrapped->GetShaderSamplerIndex(shader, parameterName);
}

// The lookup needs its answer now, so it is not recorded. The returned parameter is later stored
// in commands as an address and is only meaningful together with its shader.
Graphics::ShaderParameter ThreadedGraphicsDriver::GetShaderParameter(Graphics::Shader* shader,
                                                                     const char* parameterName)
{
    return m_wrapped->GetShaderParameter(shader, parameterName);
}

void ThreadedGraphicsDriver::SetTexture(Graphics::TextureInternal* texture, uint32_t stage)
{
    QM_RECORD(2 * kWord + kAddress, "SetTexture", w.Word(OpSetTexture).Address(texture).Word(stage));
}

// A negative stage means there is nothing to bind. Without the check, -1 would turn into stage
// 0xFFFFFFFF in the cast.
void ThreadedGraphicsDriver::SetTextureIfValidStage(Graphics::TextureInternal* texture, int32_t stage)
{
    if (stage >= 0)
        SetTexture(texture, static_cast<uint32_t>(stage));
}

void ThreadedGraphicsDriver::SetShaderConstants(uint32_t start, const void* data, uint32_t count, bool vertex,
                                                bool isFloat)
{
    // Multiplied in 64 bits so that a very large count cannot wrap to a small size. Reserve sees
    // the true size and refuses it, which also means that the narrowing cast inside the body only
    // runs for sizes that fit. A count of 0 with null data is recorded with an empty block.
    const uint64_t bytes = uint64_t{count} * kConstantRegisterBytes;
    if (!data && bytes)
    {
        Drop("SetShaderConstants", u"the constant data is null");
        return;
    }
    QM_RECORD(5 * kWord + bytes, "SetShaderConstants",
              w.Word(OpSetShaderConstants)
                  .Word(start)
                  .Word(count)
                  .Flag(vertex)
                  .Flag(isFloat)
                  .Block(data, static_cast<uint32_t>(bytes)));
}

void ThreadedGraphicsDriver::SetShaderBool(Graphics::Shader* shader, Graphics::ShaderParameter parameter, bool value)
{
    QM_RECORD(2 * kWord + 2 * kAddress, "SetShaderBool",
              w.Word(OpSetShaderBool).Address(shader).Address(parameter).Flag(value));
}

// Copies 64 bytes, a matrix of 4 by 4 floats, into the command. The caller must supply that many
// readable bytes, and may reuse them once this returns.
void ThreadedGraphicsDriver::SetShaderMatrix(Graphics::Shader* shader, Graphics::ShaderParameter parameter,
                                             const void* matrix)
{
    SetShaderValue(shader, parameter, matrix, 64);
}

void ThreadedGraphicsDriver::SetShaderVector(Graphics::Shader* shader, Graphics::ShaderParameter parameter,
                                             const void* vector)
{
    SetShaderValue(shader, parameter, vector, 16);
}

// Stores the four floats directly under an opcode of its own, without the size word that
// SetShaderVector's route through SetShaderValue adds. The last parameter is called w4 because w
// is the writer inside QM_RECORD.
void ThreadedGraphicsDriver::SetShaderFloat4(Graphics::Shader* shader, Graphics::ShaderParameter parameter, float x,
                                             float y, float z, float w4)
{
    QM_RECORD(5 * kWord + 2 * kAddress, "SetShaderFloat4",
              w.Word(OpSetShaderFloat4).Address(shader).Address(parameter).Float(x).Float(y).Float(z).Float(w4));
}

void ThreadedGraphicsDriver::SetShaderFloat(Graphics::Shader* shader, Graphics::ShaderParameter parameter, float value)
{
    // Passing the address of a parameter is fine here: the four bytes are copied into the command
    // before the call returns.
    SetShaderValue(shader, parameter, &value, 4);
}

void ThreadedGraphicsDriver::SetShaderValue(Graphics::Shader* shader, Graphics::ShaderParameter parameter,
                                            const void* data, uint32_t size)
{
    if (!data && size)
    {
        Drop("SetShaderValue", u"the value is null");
        return;
    }
    // Rounds up to a multiple of 4 in 64 bits, to match what Writer::Block writes: 6 becomes 8. A
    // size of 0xFFFFFFFF becomes 0x100000000 and is refused by Reserve, whereas 32-bit arithmetic
    // would wrap it to 0 and reserve no room for the data.
    const uint64_t padded = (uint64_t{size} + 3) & ~uint64_t{3};
    QM_RECORD(2 * kWord + 2 * kAddress + padded, "SetShaderValue",
              w.Word(OpSetShaderValue).Address(shader).Address(parameter).Word(size).Block(data, size));
}

void ThreadedGraphicsDriver::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    SetShaderConstants(start, data, count, true, true);
}

void ThreadedGraphicsDriver::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    SetShaderConstants(start, data, count, true, false);
}

void ThreadedGraphicsDriver::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    SetShaderConstants(start, data, count, false, true);
}

void ThreadedGraphicsDriver::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    SetShaderConstants(start, data, count, false, false);
}

// ---- Images, locks

namespace
{
// The name in the fixed field: false when it does not fit with its terminating zero.
bool FitsFileNameField(const YDBase::YDString& fileName)
{
    // Strictly less, because the field must keep one unit for the zero: a name of exactly
    // kFileNameUnits units is refused. WriteFileNameField relies on this check and makes none
    // itself.
    return fileName.Length() < kFileNameUnits;
}

void WriteFileNameField(uint8_t* field, const YDBase::YDString& fileName)
{
    // Clearing the whole field first provides the terminating zero and removes what earlier
    // commands left in this part of the buffer.
    std::memset(field, 0, kFileNameBytes);
    std::memcpy(field, fileName.c_str(), fileName.Length() * sizeof(char16_t));
}
}

void ThreadedGraphicsDriver::SaveSwapChainImage(Graphics::SwapChain* swapChain, const YDBase::YDString& fileName,
                                                const uint32_t (&words)[8])
{
    if (!FitsFileNameField(fileName))
    {
        Drop("SaveSwapChainImage", u"the file name is longer than 511 characters");
        // The save's metadata would otherwise stay parked for good.
        Graphics::TakeImageMetadata(words[6]);
        return;
    }
    // The layout is opcode, address, the fixed name field, then eight words. The first writer
    // stops before the name and a second one continues behind it, so both offsets must move
    // together if a field is added in front. The last word is reduced to 0 or 1.
    QM_RECORD(9 * kWord + kAddress + kFileNameBytes, "SaveSwapChainImage", {
        w.Word(OpSaveSwapChainImage).Address(swapChain);
        WriteFileNameField(at + kWord + kAddress, fileName);
        Writer rest(at + kWord + kAddress + kFileNameBytes);
        for (int i = 0; i < 7; ++i)
            rest.Word(words[i]);
        rest.Flag(words[7] != 0);
    });
}

void ThreadedGraphicsDriver::SaveRenderTargetImage(Graphics::RenderTarget* target, const YDBase::YDString& fileName,
                                                   const uint32_t (&words)[6])
{
    if (!FitsFileNameField(fileName))
    {
        Drop("SaveRenderTargetImage", u"the file name is longer than 511 characters");
        Graphics::TakeImageMetadata(words[5]);
        return;
    }
    // Same layout as the swap chain's save, but with six words after the name, all stored
    // unchanged. The metadata id is word 5 here and word 6 there.
    QM_RECORD(7 * kWord + kAddress + kFileNameBytes, "SaveRenderTargetImage", {
        w.Word(OpSaveRenderTargetImage).Address(target);
        WriteFileNameField(at + kWord + kAddress, fileName);
        Writer rest(at + kWord + kAddress + kFileNameBytes);
        for (uint32_t word : words)
            rest.Word(word);
    });
}

// Hands out a pointer into the stream's CPU copy, not into device memory, so the caller never
// waits for the device. The range and flags are remembered with the stream until the unlock. Null
// means that the stream has no such copy or that the range does not fit, and nothing may be
// written then.
void* ThreadedGraphicsDriver::LockStream(Graphics::RenderStream* stream, uint32_t offset, uint32_t size,
                                         uint32_t flags)
{
    RecordedResources& resources = GetRecordedResources();
    StreamLockFields* fields = resources.GetStreamLockFields(stream);
    uint8_t* copy = resources.GetStreamCpuCopy(stream);
    if (!fields || !copy)
        return nullptr;
    uint32_t rangeSize = 0;
    if (!Graphics::StreamRangeFits(offset, size, resources.GetStreamSize(stream), rangeSize))
    {
        QM_LOG(Graphics, u"Threaded driver: a stream lock of %u bytes at %u lies outside the stream", size, offset);
        // The caller's unlock that follows then uploads nothing.
        *fields = StreamLockFields{0, 0, RecordedResources::kReadOnlyLock};
        return nullptr;
    }
    // Held until UnlockStream, so that the replay of an earlier upload never reads the bytes the
    // caller is writing now.
    if (Multithreading::Mutex* lock = resources.GetCopyLock(stream))
        lock->Lock();
    *fields = StreamLockFields{size, offset, flags};
    return copy + offset;
}

void ThreadedGraphicsDriver::UnlockStream(Graphics::RenderStream* stream)
{
    // With the largest possible count, the minimum in UnlockStreamWritten falls on the locked
    // size, so the whole range is uploaded.
    UnlockStreamWritten(stream, UINT32_MAX);
}

void ThreadedGraphicsDriver::UnlockStreamWritten(Graphics::RenderStream* stream, uint32_t writtenBytes)
{
    RecordedResources& resources = GetRecordedResources();
    StreamLockFields* fields = resources.GetStreamLockFields(stream);
    if (!fields)
        return;
    // Copied while the lock is still held: once it is released, another lock may replace the
    // fields before the command is written.
    const StreamLockFields locked = *fields;
    if (locked.flags & RecordedResources::kReadOnlyLock)
        *fields = StreamLockFields{};
    // Released before recording, not after. Recording may have to wait for the buffer to drain,
    // and the replay of an earlier upload of this stream needs the same lock, so holding on to it
    // could leave both threads waiting for each other.
    if (Multithreading::Mutex* lock = resources.GetCopyLock(stream))
        lock->Unlock();
    if (locked.flags & RecordedResources::kReadOnlyLock)
        return;
    // A size of 0 locked the stream from the offset to its end. The render thread copies only
    // what the writer wrote: a pool mapped whole every frame fills a little of it.
    const uint32_t size =
        std::min(locked.size ? locked.size : resources.GetStreamSize(stream) - locked.offset, writtenBytes);
    // For a 4096-byte stream locked at 1024 with size 0, the range is 3072 bytes; if the writer
    // reports 256, only 256 are uploaded. If it reports 0, the flag marks that nothing was
    // written, because a size of 0 by itself means up to the end in a lock.
    const uint32_t flags = size == 0 ? locked.flags | RecordedResources::kNothingWritten : locked.flags;
    QM_RECORD(4 * kWord + kAddress, "UnlockStream",
              w.Word(OpUnlockStream).Address(stream).Word(locked.offset).Word(size).Word(flags));
}

Renderer::IUmbraRenderer* ThreadedGraphicsDriver::GetOcclusionRenderer()
{
    return m_wrapped->GetOcclusionRenderer();
}

void ThreadedGraphicsDriver::ReleaseOcclusionRenderer(uint32_t unused)
{
    m_wrapped->ReleaseOcclusionRenderer(unused);
}

void ThreadedGraphicsDriver::LockTextureRect(Graphics::TextureInternal* texture, uint32_t level, const RECT* rect,
                                             Graphics::LockedRect& locked, uint32_t unused)
{
    // The texture's copy lock is taken by the CPU-copy lock and held until UnlockTextureRect, so
    // that the replay of an earlier upload never reads the rectangle the caller is writing now.
    Graphics::GraphicsDriver::LockTextureRect(texture, level, rect, locked, unused);
}

void ThreadedGraphicsDriver::UnlockTextureRect(Graphics::TextureInternal* texture, uint32_t level, const RECT*,
                                               const Graphics::LockedRect& locked, uint32_t flags)
{
    // A refused lock holds nothing and uploads nothing.
    if (!texture || !locked.bits)
        return;
    RecordedResources& resources = GetRecordedResources();
    // The rectangle the lock handed out, not the caller's: they can only differ by a caller's fault.
    RECT area{};
    uint32_t span = 0;
    // Taken before the unlock, while no other lock on this texture can replace the remembered
    // rectangle. The lock is released even when no rectangle was held, and in that case nothing is
    // recorded.
    const bool held = resources.TakeLockedCopyRect(texture, area, span);
    if (Multithreading::Mutex* lock = resources.GetCopyLock(texture))
        lock->Unlock();
    if (!held)
        return;
    // The sides are stored as left, right, bottom, top, which is not the field order of RECT, so
    // the replay has to read them in this same order. As with streams, the copy lock is already
    // released here, because recording may wait for the render thread.
    QM_RECORD(8 * kWord + kAddress, "UnlockTextureRect",
              w.Word(OpUnlockTextureRect)
                  .Address(texture)
                  .Word(level)
                  .Word(static_cast<uint32_t>(area.left))
                  .Word(static_cast<uint32_t>(area.right))
                  .Word(static_cast<uint32_t>(area.bottom))
                  .Word(static_cast<uint32_t>(area.top))
                  .Word(flags)
                  .Word(span));
}

// Copies the three ramps into one heap block and records only its address. Once the command is
// recorded, the block belongs to the replay, which has to free it. A call with any ramp missing is
// ignored as a whole.
void ThreadedGraphicsDriver::SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    if (!red || !green || !blue)
        return;
    auto* block = static_cast<uint8_t*>(YDPrivate::Allocate(kGammaBlockBytes));
    if (!block)
    {
        Drop("SetGammaRamp", u"the copy of the ramps could not be allocated");
        return;
    }
    // Each ramp is 256 entries of 16 bits, 512 bytes, and they lie back to back at offsets 0, 512
    // and 1024. The block must hold at least 1536 bytes.
    std::memcpy(block, red, 512);
    std::memcpy(block + 512, green, 512);
    std::memcpy(block + 1024, blue, 512);
    // When the command was refused nobody will ever replay it, so the block is still owned here
    // and has to be freed.
    if (!QM_RECORD(kWord + kAddress, "SetGammaRamp", w.Word(OpSetGammaRamp).Address(block)))
        YDPrivate::Free(block);
}

// Applied at once on the calling thread and not recorded, so it can take effect before commands
// that were recorded earlier.
void ThreadedGraphicsDriver::SetMaxAnisotropy(uint32_t value)
{
    if (m_wrapped)
        m_wrapped->SetMaxAnisotropy(value);
}

uint32_t ThreadedGraphicsDriver::GetMaxAnisotropy()
{
    // 1 is the answer without a wrapped driver, which in Direct3D means no anisotropic filtering.
    return m_wrapped ? m_wrapped->GetMaxAnisotropy() : 1;
}

#undef QM_RECORD
}
