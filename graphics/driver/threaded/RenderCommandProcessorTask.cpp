/*
 * Replays recorded commands on the render thread against the wrapped driver. Run guards each pass
 * with a run count and a stop flag, RunOnce waits for commands and replays them in batches,
 * ReplayCommand decodes one command and moves the read pointer, and Retire then takes the finished
 * ones off the pending count. That count is what both threads synchronise on: the producer's
 * WaitUntilDrained sleeps on it until it is 0 and only then rewinds the buffer. To shut down,
 * WakeForStop comes first and WaitForRunsToEnd after it.
 */
#include "graphics/driver/threaded/RenderCommandProcessorTask.h"

#include "base/log/Log.h"
#include "base/memory/Allocation.h"
#include "base/text/YDString.h"
#include "base/threads/Mutex.h"
#include "graphics/driver/Viewport.h"
#include "graphics/driver/threaded/CommandBuffer.h"
#include "graphics/driver/threaded/RecordedResources.h"
#include "graphics/driver/threaded/ThreadedGraphicsDriver.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>

namespace Renderer
{
namespace
{
// Reads one command's words. The producer never writes a command that leaves the space; should
// the words say otherwise, reads past the end answer zeros and the command is not replayed.
class CommandReader
{
public:
    // The reader works on its own copy of the position; the buffer's read pointer moves only when
    // ReplayCommand stores Position() at its end.
    CommandReader(const uint8_t* at, const uint8_t* end) : m_at(at), m_end(end) {}

    uint32_t Word()
    {
        uint32_t value = 0;
        // Take has already moved m_at past the word, hence the step back of 4.
        if (Take(4))
            std::memcpy(&value, m_at - 4, 4);
        return value;
    }
    bool Flag() { return Word() != 0; }
    float Float()
    {
        const uint32_t bits = Word();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    template <class T>
    T* Address()
    {
        void* object = nullptr;
        // Copied bytewise because commands are aligned to 4 bytes only, while a 64-bit pointer
        // would need 8 for a direct load.
        if (Take(sizeof object))
            std::memcpy(&object, m_at - sizeof object, sizeof object);
        return static_cast<T*>(object);
    }
    // The address of an inline block of `size` bytes; the reader moves past its padded size.
    const uint8_t* Block(uint64_t size)
    {
        const uint8_t* block = m_at;
        // The padding is computed in 64 bits so that a huge size cannot wrap. A size of 0xFFFFFFFF
        // pads to 0x100000000 and is refused; in 32 bits the sum would wrap to 2, round down to 0
        // and pass.
        return Take((size + 3) & ~uint64_t{3}) ? block : nullptr;
    }
    RECT Rect(bool& present)
    {
        // The four coordinates are read even when the flag is 0, since they are in the command
        // either way and the words after them must be found at the right place.
        present = Flag();
        RECT rect;
        rect.left = static_cast<LONG>(Word());
        rect.top = static_cast<LONG>(Word());
        rect.right = static_cast<LONG>(Word());
        rect.bottom = static_cast<LONG>(Word());
        return rect;
    }
    bool Broken() const { return m_broken; }
    const uint8_t* Position() const { return m_at; }

private:
    bool Take(uint64_t bytes)
    {
        // Once one read has failed, all later ones fail too, even a smaller one that would still
        // fit. A case can therefore read all its words and test Broken() once at the end.
        if (m_broken || bytes > static_cast<uint64_t>(m_end - m_at))
        {
            m_broken = true;
            return false;
        }
        m_at += bytes;
        return true;
    }

    const uint8_t* m_at;
    const uint8_t* m_end;
    bool m_broken = false;
};

// About 0.1 ms of looking before an idle render thread sleeps.
constexpr int kIdleSpins = 2000;

// Tells the processor that this is a spin loop; on other architectures it does nothing and the
// loop simply spins.
inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Copies the fixed-size name out of the command space into a string; a null field gives an empty
// name.
void CopyNameField(const uint8_t* field, YDBase::YDString& name)
{
    char16_t units[kFileNameUnits];
    if (field)
        std::memcpy(units, field, kFileNameBytes);
    else
        units[0] = 0;
    // Set whatever the field held, so that the string ends inside the array even if all 512 units
    // were filled.
    units[kFileNameUnits - 1] = 0;
    name = YDBase::YDString(units);
}
}

RenderCommandProcessorTask::RenderCommandProcessorTask(ThreadedGraphicsDriver* recorder)
    : Multithreading::Task(Multithreading::TaskKindRender),
      m_wrapped(recorder ? recorder->GetWrappedDriver() : nullptr),
      m_recorder(recorder)
{
}

Multithreading::TaskResult RenderCommandProcessorTask::Run(float /*budgetSeconds*/)
{
    // Counted before the stop is read: WaitForRunsToEnd, which reads the count after setting the
    // stop, either sees this run or this run sees the stop.
    m_activeRuns.fetch_add(1);
    const Multithreading::TaskResult result =
        m_stopped.load() ? Multithreading::TaskResultSucceeded : RunOnce();
    // fetch_sub returns the value before the subtraction, so 1 means this was the last active run
    // and WaitForRunsToEnd may be asleep on the count.
    if (m_activeRuns.fetch_sub(1) == 1)
        m_activeRuns.notify_all();
    return result;
}

Multithreading::TaskResult RenderCommandProcessorTask::RunOnce()
{
    // On any thread but the render thread the task ends at once without touching the buffer, which
    // keeps the read pointer in the hands of a single consumer.
    if (!m_recorder || !m_recorder->IsRenderThread())
        return Multithreading::TaskResultSucceeded;
    CommandBuffer* buffer = m_recorder->GetCommandBuffer();
    if (!buffer)
        return Multithreading::TaskResultSucceeded;
    // Idle: look a short while for the producer's next command (a sleep and a wake per command
    // would cost more than the replay), then sleep until the producer publishes one or a stop
    // wakes us; a frame recorded after an idle spell starts replaying at once.
    for (int spin = 0; spin < kIdleSpins && buffer->pending.load(std::memory_order_acquire) == 0; ++spin)
        CpuRelax();
    // No wake is lost between this test and the wait: wait(0) sleeps only while the word is still
    // 0, and both a published command and SignalStop's bit make it something else.
    if (buffer->pending.load(std::memory_order_acquire) == 0 && !m_recorder->IsStopping())
        buffer->pending.wait(0, std::memory_order_acquire);
    // Commands are counted off in runs rather than one by one, so that the producer's increments
    // and these decrements do not fight over the count's cache line for every command; each is
    // still counted only after its replay is done.
    for (int32_t count = buffer->PendingCount(); count > 0; count = buffer->PendingCount())
    {
        for (int32_t i = 0; i < count; ++i)
            ReplayCommand(*buffer);
        Retire(*buffer, count);
    }
    // Read again after the replay, because a stop may have arrived meanwhile. RunAgain asks for
    // another pass; Succeeded ends the task.
    const bool stopping = CommandBuffer::StopOf(buffer->pending.load(std::memory_order_acquire)) ||
                          m_recorder->IsStopping();
    return stopping ? Multithreading::TaskResultSucceeded : Multithreading::TaskResultRunAgain;
}

// Moves the read pointer over an inline block including its padding: a size of 5 skips 8 bytes. It
// checks no bound, so the block must lie inside the space.
void RenderCommandProcessorTask::SkipInlineData(CommandBuffer& buffer, uint32_t size)
{
    buffer.read += PaddedSize(size);
}

// Replays exactly one command and retires it at once. At least one command must be pending, or the
// count would drop below 0.
void RenderCommandProcessorTask::ExecuteCommand(CommandBuffer& buffer)
{
    ReplayCommand(buffer);
    Retire(buffer, 1);
}

// Must come after the replay and after the read pointer has moved: once the count is 0 the
// producer may rewind both pointers and overwrite the words.
void RenderCommandProcessorTask::Retire(CommandBuffer& buffer, int32_t count)
{
    // The release pairs with the acquire load in WaitUntilDrained, so a producer that sees 0 also
    // sees everything the replay did.
    const int32_t before = buffer.pending.fetch_sub(count, std::memory_order_release);
    // Compared without the stop bit: 0x40000003 before and a count of 3 still means that nothing
    // is left. Partial retirements wake nobody, since the producer can go on only at 0.
    if (CommandBuffer::CountOf(before) == count)
        buffer.pending.notify_all();
}

void RenderCommandProcessorTask::ReplayCommand(CommandBuffer& buffer)
{
    Graphics::GraphicsDriver& driver = *m_wrapped;
    // Bounded by the end of the whole space, not by the write pointer, which belongs to the
    // producer and may be moving at this moment.
    CommandReader in(buffer.read, buffer.End());
    const uint32_t opcode = in.Word();
    // Each case reads all of its words before it calls the driver, so that a command whose words
    // would run past the space is not replayed.
    switch (opcode)
    {
    case OpBeginScene:
        driver.BeginScene();
        break;
    case OpEndScene:
        driver.EndScene();
        break;
    case OpPresent:
        // The producer's present is true once recorded: a lost device is seen only here, so it is
        // recovered here, before the next frame's commands draw. A recovery that cannot finish
        // yet is tried again after the next present fails.
        if (!driver.Present() && !driver.RecoverLostDevice())
            QM_LOG(Graphics, u"Render thread: the lost graphics device could not be recovered yet");
        break;
    case OpClear:
    {
        const uint32_t flags = in.Word();
        if (!in.Broken())
            driver.Clear(flags);
        break;
    }
    case OpSetScissorRect:
    {
        RECT rect;
        rect.left = static_cast<LONG>(in.Word());
        rect.top = static_cast<LONG>(in.Word());
        rect.right = static_cast<LONG>(in.Word());
        rect.bottom = static_cast<LONG>(in.Word());
        if (!in.Broken())
            driver.SetScissorRect(rect);
        break;
    }
    case OpResetRenderTarget:
    {
        const uint32_t index = in.Word();
        if (!in.Broken())
            driver.ResetRenderTarget(index);
        break;
    }
    case OpSetSwapChainTarget:
    case OpPresentSwapChain:
    case OpDestroySwapChain:
    {
        auto* swapChain = in.Address<Graphics::SwapChain>();
        if (in.Broken())
            break;
        // These three commands have the same layout, one address, so they share the decoding and
        // part only at the call.
        if (opcode == OpSetSwapChainTarget)
            driver.SetSwapChainTarget(swapChain);
        else if (opcode == OpPresentSwapChain)
            driver.PresentSwapChain(swapChain);
        else
            driver.DestroySwapChain(swapChain);
        break;
    }
    case OpPresentSwapChainRect:
    {
        auto* swapChain = in.Address<Graphics::SwapChain>();
        uint32_t words[5];
        for (uint32_t& word : words)
            word = in.Word();
        if (!in.Broken())
            driver.PresentSwapChainRect(swapChain, words[0], words[1], words[2], words[3], words[4]);
        break;
    }
    case OpSetRenderTarget:
    {
        auto* target = in.Address<Graphics::RenderTarget>();
        const uint32_t index = in.Word();
        const bool colour = in.Flag();
        const bool depth = in.Flag();
        // The recording side marked the target bound when it recorded the bind and keeps that mark
        // itself (it clears it when another target takes the slot); marking it again here, later
        // and on another thread, would leave a stale mark that refuses the target's next bind.
        if (!in.Broken())
            driver.BindRenderTarget(target, index, colour, depth);
        break;
    }
    case OpSetViewport:
    {
        const uint32_t x = in.Word();
        const uint32_t y = in.Word();
        const uint32_t width = in.Word();
        const uint32_t height = in.Word();
        const float minZ = in.Float();
        const float maxZ = in.Float();
        // The viewport arrives as six plain values and is set into the recorder's replay viewport,
        // so the replay reads no viewport object that the producer could be changing. Without a
        // replay viewport the words are still consumed, but nothing is set.
        Graphics::IViewport* viewport = m_recorder ? m_recorder->GetReplayViewport() : nullptr;
        if (!in.Broken() && viewport)
        {
            viewport->Set(x, y, width, height, minZ, maxZ);
            driver.SetViewport(viewport);
        }
        break;
    }
    case OpSetVertexShader:
    {
        auto* shader = in.Address<Graphics::VertexShader>();
        if (!in.Broken())
            driver.SetVertexShader(shader);
        break;
    }
    case OpSetPixelShader:
    {
        auto* shader = in.Address<Graphics::PixelShader>();
        if (!in.Broken())
            driver.SetPixelShader(shader);
        break;
    }
    case OpSetRenderState:
    {
        const uint32_t word = in.Word();
        if (!in.Broken())
            driver.SetRenderState(word & 0xFF, (word >> 8) & 0xFF);
        break;
    }
    case OpSetRenderStateWide:
    {
        const uint32_t id = in.Word();
        const uint32_t value = in.Word();
        if (!in.Broken())
            driver.SetRenderState(id, value);
        break;
    }
    case OpSetSamplerState:
    {
        const uint32_t word = in.Word();
        const uint32_t value = in.Word();
        // The low byte is the sampler and the next one the state id, so 0x0502 is state 5 of
        // sampler 2. The value has a word of its own and keeps all 32 bits.
        if (!in.Broken())
            driver.SetSamplerState(static_cast<int32_t>(word & 0xFF), (word >> 8) & 0xFF, value);
        break;
    }
    case OpSetTexture:
    {
        auto* texture = in.Address<Graphics::TextureInternal>();
        const uint32_t stage = in.Word();
        if (!in.Broken())
            driver.SetTexture(texture, stage);
        break;
    }
    case OpCopyBackBuffer:
    {
        auto* target = in.Address<Graphics::RenderTarget>();
        const uint32_t index = in.Word();
        if (!in.Broken())
            driver.CopyBackBuffer(target, index);
        break;
    }
    case OpDrawBatch:
    case OpDrawBatchPrimitives:
    case OpDrawBatchIndexedPrimitives:
    {
        auto* batch = in.Address<Graphics::Batch>();
        auto* singleStream = in.Address<const Graphics::StreamEntry>();
        auto* indexStream = in.Address<Graphics::IndexRenderStream>();
        uint32_t numbers[5] = {};
        // The three draw commands differ only in how many draw numbers stand between the addresses
        // and the two closing words: 0, 2 or 5. With 8-byte pointers that makes 9, 11 or 14 words,
        // opcode included. A wrong count here would shift every command that follows.
        const int count = opcode == OpDrawBatch ? 0 : opcode == OpDrawBatchPrimitives ? 2 : 5;
        for (int i = 0; i < count; ++i)
            numbers[i] = in.Word();
        const uint32_t instanceCount = in.Word();
        const uint32_t offsetOverride = in.Word();
        if (in.Broken())
            break;
        if (opcode == OpDrawBatch)
            driver.DrawBatch(batch, instanceCount, offsetOverride, singleStream, indexStream);
        else if (opcode == OpDrawBatchPrimitives)
            driver.DrawBatchPrimitives(batch, numbers[0], numbers[1], instanceCount, offsetOverride, singleStream,
                                       indexStream);
        else
            driver.DrawBatchIndexedPrimitives(batch, static_cast<int32_t>(numbers[0]), numbers[1], numbers[2],
                                              numbers[3], numbers[4], instanceCount, offsetOverride, singleStream,
                                              indexStream);
        break;
    }
    case OpSetClearColour:
    {
        const float red = in.Float();
        const float green = in.Float();
        const float blue = in.Float();
        const float alpha = in.Float();
        if (!in.Broken())
            driver.SetClearColour(red, green, blue, alpha);
        break;
    }
    case OpSetClearDepth:
    {
        const float depth = in.Float();
        if (!in.Broken())
            driver.SetClearDepth(depth);
        break;
    }
    case OpSetClearStencil:
    {
        const uint32_t stencil = in.Word();
        if (!in.Broken())
            driver.SetClearStencil(stencil);
        break;
    }
    case OpSetShaderValue:
    {
        auto* shader = in.Address<Graphics::Shader>();
        auto* parameter = in.Address<const void>();
        const uint32_t size = in.Word();
        // Points into the command space rather than to a copy, so the bytes hold only until the
        // command is retired and the producer can rewind over them.
        const uint8_t* value = in.Block(size);
        if (!in.Broken())
            driver.SetShaderValue(shader, parameter, value, size);
        break;
    }
    case OpSetShaderConstants:
    {
        const uint32_t start = in.Word();
        const uint32_t count = in.Word();
        const bool vertex = in.Flag();
        const bool isFloat = in.Flag();
        // Multiplied in 64 bits: a count of 0x10000000 gives 0x100000000 bytes and is refused,
        // where a 32-bit product would be 0 and let the draw constants through without data.
        const uint8_t* data = in.Block(uint64_t{count} * kConstantRegisterBytes);
        if (in.Broken())
            break;
        if (vertex)
            isFloat ? driver.SetVertexShaderConstantF(start, reinterpret_cast<const float*>(data), count)
                    : driver.SetVertexShaderConstantI(start, reinterpret_cast<const int32_t*>(data), count);
        else
            isFloat ? driver.SetPixelShaderConstantF(start, reinterpret_cast<const float*>(data), count)
                    : driver.SetPixelShaderConstantI(start, reinterpret_cast<const int32_t*>(data), count);
        break;
    }
    case OpSetShaderFloat4:
    {
        auto* shader = in.Address<Graphics::Shader>();
        auto* parameter = in.Address<const void>();
        float vector[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        for (float& component : vector)
            component = in.Float();
        if (!in.Broken())
            driver.SetShaderFloat4(shader, parameter, vector[0], vector[1], vector[2], vector[3]);
        break;
    }
    case OpDestroyViewport:
    case OpDestroyStream:
    case OpDestroyBatch:
    case OpDestroyShader:
    case OpDestroyTexture:
    case OpDestroyRenderTarget:
    case OpDestroyFontRenderer:
    {
        void* object = in.Address<void>();
        if (in.Broken())
            break;
        switch (opcode)
        {
        case OpDestroyViewport: driver.DestroyViewport(static_cast<Graphics::IViewport*>(object)); break;
        case OpDestroyStream: driver.DestroyStream(static_cast<Graphics::RenderStream*>(object)); break;
        case OpDestroyBatch: driver.DestroyBatch(static_cast<Graphics::Batch*>(object)); break;
        case OpDestroyShader: driver.DestroyShader(static_cast<Graphics::Shader*>(object)); break;
        case OpDestroyTexture: driver.DestroyTexture(static_cast<Graphics::TextureInternal*>(object)); break;
        case OpDestroyRenderTarget: driver.DestroyRenderTarget(static_cast<Graphics::RenderTarget*>(object)); break;
        // Only the seven destroy opcodes reach this switch, so the default can be nothing but the
        // font renderer. A new destroy opcode added to the outer cases needs its own line here, or
        // it would be cast to the wrong type.
        default: driver.DestroyFontRenderer(static_cast<Graphics::FontRenderer*>(object)); break;
        }
        break;
    }
    case OpStretchRenderTarget:
    {
        auto* source = in.Address<Graphics::RenderTarget>();
        auto* destination = in.Address<Graphics::RenderTarget>();
        bool hasSource = false;
        bool hasDestination = false;
        const RECT sourceRect = in.Rect(hasSource);
        const RECT destinationRect = in.Rect(hasDestination);
        const uint32_t filter = in.Word();
        // A cleared presence flag becomes a null rectangle, which the driver can tell apart from a
        // rectangle of zeros.
        if (!in.Broken())
            driver.StretchRenderTarget(source, destination, hasSource ? &sourceRect : nullptr,
                                       hasDestination ? &destinationRect : nullptr, filter);
        break;
    }
    case OpSetShaderBool:
    {
        auto* shader = in.Address<Graphics::Shader>();
        auto* parameter = in.Address<const void>();
        const bool value = in.Flag();
        if (!in.Broken())
            driver.SetShaderBool(shader, parameter, value);
        break;
    }
    case OpSetGammaRamp:
    {
        auto* block = in.Address<uint8_t>();
        if (in.Broken())
            break;
        if (!block)
        {
            QM_LOG(Graphics, u"Render thread: a gamma ramp command without its ramps is skipped");
            break;
        }
        // The ramps lie one after another, 256 entries each, so they start at entries 0, 256 and
        // 512 of the block.
        const auto* ramps = reinterpret_cast<const uint16_t*>(block);
        driver.SetGammaRamp(ramps, ramps + 256, ramps + 512);
        // The command owns this block, so it is freed here, and only after the driver call that
        // reads it.
        YDPrivate::Free(block);
        break;
    }
    case OpUnlockTextureRect:
    {
        auto* texture = in.Address<Graphics::TextureInternal>();
        const uint32_t level = in.Word();
        // The order in this command is left, right, bottom, top, unlike the scissor and stretch
        // rectangles; the reads must keep to it.
        RECT rect;
        rect.left = static_cast<LONG>(in.Word());
        rect.right = static_cast<LONG>(in.Word());
        rect.bottom = static_cast<LONG>(in.Word());
        rect.top = static_cast<LONG>(in.Word());
        const uint32_t flags = in.Word();
        const uint32_t span = in.Word();
        if (in.Broken())
            break;
        RecordedResources& resources = GetRecordedResources();
        Multithreading::Mutex* lock = resources.GetCopyLock(texture);
        // Held across the upload, so the producer cannot write its next lock of this texture into
        // the copy while it is being read. A texture without a CPU copy has no lock and goes on
        // without one.
        if (lock)
            lock->Lock();
        resources.UploadTextureRect(texture, level, rect, flags, span);
        if (lock)
            lock->Unlock();
        break;
    }
    case OpUnlockStream:
    {
        auto* stream = in.Address<Graphics::RenderStream>();
        const uint32_t offset = in.Word();
        const uint32_t size = in.Word();
        const uint32_t flags = in.Word();
        // Tested before the lock is taken: an unlock that wrote nothing has no reason to wait for
        // the producer, and its words have already been consumed.
        if (in.Broken() || (flags & RecordedResources::kNothingWritten))
            break;
        // The producer may be writing its next lock of this stream's copy: the copy lock keeps
        // the upload from reading it half-written.
        RecordedResources& resources = GetRecordedResources();
        Multithreading::Mutex* lock = resources.GetCopyLock(stream);
        if (lock)
            lock->Lock();
        resources.UploadStreamRange(stream, offset, size, flags);
        if (lock)
            lock->Unlock();
        break;
    }
    case OpSaveSwapChainImage:
    case OpSaveRenderTargetImage:
    {
        void* object = in.Address<void>();
        const uint8_t* field = in.Block(kFileNameBytes);
        const bool swapChain = opcode == OpSaveSwapChainImage;
        uint32_t words[8] = {};
        // A swap chain image carries seven words and a flag, a render target image six words and
        // no flag; reading eight for both would eat into the next command.
        for (uint32_t i = 0; i < (swapChain ? 8u : 6u); ++i)
            words[i] = in.Word();
        if (in.Broken())
            break;
        YDBase::YDString name;
        CopyNameField(field, name);
        if (swapChain)
        {
            // Any non-zero flag word becomes exactly 1 before the driver sees it.
            words[7] = words[7] != 0;
            driver.SaveSwapChainImage(static_cast<Graphics::SwapChain*>(object), name, words);
        }
        else
        {
            uint32_t six[6];
            std::memcpy(six, words, sizeof six);
            driver.SaveRenderTargetImage(static_cast<Graphics::RenderTarget*>(object), name, six);
        }
        break;
    }
    default:
        // Not a command of this build: consumed as one word.
        break;
    }
    if (in.Broken())
    {
        QM_LOG(Graphics, u"Render thread: command %u runs past the end of the command space; it is skipped", opcode);
        // With its words cut short the command gives no position for a next one, so the read
        // pointer goes to the end, still inside the buffer's bounds, and the next rewind takes it
        // back to the start.
        buffer.read = buffer.End();
    }
    else
    {
        buffer.read = in.Position();
    }
}

// For the producing thread only: the rewind relies on no command being published between the count
// reaching 0 and the pointers being reset. After a stop it returns without rewinding, so a return
// alone does not mean that there is room.
void RenderCommandProcessorTask::WaitUntilDrained()
{
    CommandBuffer* buffer = m_recorder ? m_recorder->GetCommandBuffer() : nullptr;
    if (!buffer)
        return;
    for (;;)
    {
        const int32_t word = buffer->pending.load(std::memory_order_acquire);
        if (CommandBuffer::StopOf(word))
            return;
        // The stop bit was ruled out above, so the word is the bare count here.
        if (word <= 0)
            break;
        if (m_recorder->IsStopping())
            return;
        // Sleeps while the word still has the value just read. Retire notifies only at 0 and
        // SignalStop at a stop, so going from 5 to 2 need not wake it; the loop reads the word
        // again after each return.
        buffer->pending.wait(word, std::memory_order_acquire);
    }
    // The count was 0 with acquire: the render thread is done reading every command.
    buffer->Rewind();
}

void RenderCommandProcessorTask::WakeForStop()
{
    // The flag is set before the wake, so a run that starts from now on returns at once. exchange
    // lets only the first call go on to signal.
    if (m_stopped.exchange(true))
        return;
    if (CommandBuffer* buffer = m_recorder ? m_recorder->GetCommandBuffer() : nullptr)
        buffer->SignalStop();
}

// Call it after WakeForStop: without a stop a run may sleep on an empty buffer and the count stay
// above 0. It must not be called from inside Run, which would wait for itself.
void RenderCommandProcessorTask::WaitForRunsToEnd()
{
    for (int32_t runs = m_activeRuns.load(); runs != 0; runs = m_activeRuns.load())
        m_activeRuns.wait(runs);
}
}
