#pragma once
// The command buffer between the recording driver (the producer, on the update thread) and the
// render command processor (the consumer, on the render thread): one linear 6 MiB command space
// followed by its header, never wrapped. Commands are written from the start towards the end;
// when one does not fit, the producer waits until the render thread has replayed everything and
// then rewinds both pointers to the start.
//
// A command is a sequence of 32-bit little-endian words: the opcode, then its argument words in
// the order of the table below. Booleans are written as 0 or 1, floats as their bit patterns.
// Object arguments (resources, the batch, the shader, shader parameters) are their addresses,
// one pointer wide: kAddressWords words, low word first. Inline blocks are padded up to a
// multiple of 4 bytes. Rectangles and constant data are copied inline, so nothing the caller
// owns needs to outlive the replay except the resources themselves.
//
// Opcode (recorded by): words after the opcode ("A" an address)
//   0 BeginScene, 1 EndScene, 2 Present: none
//   3 Clear: flags
//   4 SetScissorRect: left, top, right, bottom
//   5 ResetRenderTarget: index
//   6 SetSwapChainTarget, 7 PresentSwapChain: A swap chain
//   8 PresentSwapChainRect: A swap chain, five words
//   9 SetRenderTarget: A target, index, colour 0/1, depth 0/1
//  10 SetViewport: A viewport;  11 SetVertexShader, 12 SetPixelShader: A shader
//  13 SetRenderState (id and value both below 256): id in bits 0-7, value in bits 8-15
//  14 SetSamplerState: sampler in bits 0-7, id in bits 8-15; value
//  15 SetTexture: A texture, stage
//  16 CopyBackBuffer: A target, back-buffer index
//  17 DrawBatch, self-drawn: A batch, A a4, A a5, a2, a3 (a2-a5: instance count, offset override,
//     single-stream override, index-stream override)
//  18 DrawBatch, driver-drawn: A batch, A a4, A a5, start vertex, primitive count, a2, a3
//  19 SetClearColour: r, g, b, a;  20 SetClearDepth: depth;  21 SetClearStencil: stencil
//  22 shader values: A shader, A parameter, size; the value bytes, padded
//  23 SetShaderConstants: start, count, vertex 0/1, float 0/1; count x 16 bytes of constants
//  24 SetShaderFloat4: A shader, A parameter, four floats
//  25-32 destroys (swap chain, viewport, stream, batch, shader, texture, target, font renderer):
//        A resource
//  33 StretchRenderTarget: A source, A destination, then for the source and the destination
//     rectangle each a presence flag 0/1 and left, top, right, bottom; filter
//  34 SetShaderBool: A shader, A parameter, value 0/1
//  35 DrawBatch, driver-drawn indexed: A batch, A a4, A a5, start vertex, minimum index, vertex count,
//     start index, primitive count, a2, a3
//  36 SetGammaRamp: A the 1536-byte copy of the three ramps (the replay frees it)
//  37 UnlockTextureRect: A texture, level, left, right, bottom, top, lock flags, span size
//  38 UnlockStream: A stream, offset, size, lock flags
//  39 SaveSwapChainImage: A swap chain, 1024-byte name (512 UTF-16 units), seven words, flag 0/1
//  40 SaveRenderTargetImage: A target, 1024-byte name, six words
//  41 SetRenderState (id or value above 255): id, value
// An opcode above 41 is consumed as a one-word command.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Renderer
{
enum RenderOpcode : uint32_t
{
    OpBeginScene = 0,
    OpEndScene = 1,
    OpPresent = 2,
    OpClear = 3,
    OpSetScissorRect = 4,
    OpResetRenderTarget = 5,
    OpSetSwapChainTarget = 6,
    OpPresentSwapChain = 7,
    OpPresentSwapChainRect = 8,
    OpSetRenderTarget = 9,
    OpSetViewport = 10,
    OpSetVertexShader = 11,
    OpSetPixelShader = 12,
    OpSetRenderState = 13,
    OpSetSamplerState = 14,
    OpSetTexture = 15,
    OpCopyBackBuffer = 16,
    OpDrawBatch = 17,
    OpDrawBatchPrimitives = 18,
    OpSetClearColour = 19,
    OpSetClearDepth = 20,
    OpSetClearStencil = 21,
    OpSetShaderValue = 22,
    OpSetShaderConstants = 23,
    OpSetShaderFloat4 = 24,
    OpDestroySwapChain = 25,
    OpDestroyViewport = 26,
    OpDestroyStream = 27,
    OpDestroyBatch = 28,
    OpDestroyShader = 29,
    OpDestroyTexture = 30,
    OpDestroyRenderTarget = 31,
    OpDestroyFontRenderer = 32,
    OpStretchRenderTarget = 33,
    OpSetShaderBool = 34,
    OpDrawBatchIndexedPrimitives = 35,
    OpSetGammaRamp = 36,
    OpUnlockTextureRect = 37,
    OpUnlockStream = 38,
    OpSaveSwapChainImage = 39,
    OpSaveRenderTargetImage = 40,
    OpSetRenderStateWide = 41,
    OpLast = OpSetRenderStateWide,
};

inline constexpr uint32_t kCommandSpaceBytes = 0x600000;
inline constexpr uint32_t kAddressWords = sizeof(void*) / 4;
// The file-name field of opcodes 39 and 40: 512 UTF-16 units, the last one the terminating zero.
inline constexpr uint32_t kFileNameUnits = 512;
inline constexpr uint32_t kFileNameBytes = kFileNameUnits * 2;
// The gamma block of opcode 36: three ramps of 256 16-bit entries.
inline constexpr uint32_t kGammaBlockBytes = 3 * 512;
// One shader constant register (four floats or four integers).
inline constexpr uint32_t kConstantRegisterBytes = 16;

inline constexpr uint32_t PaddedSize(uint32_t size)
{
    return (size + 3u) & ~3u;
}

// The space and its header. The write pointer and bytes remaining belong to the producer, the
// read pointer to the consumer, except during the rewind, which runs only after the producer has
// seen the pending count at 0 with an acquire read. The producer publishes a command by
// incrementing the pending count (release) after all its words are written; the consumer reads
// the count with acquire before it reads a command and decrements it (release) once the replay
// is done. Waiters sleep on the pending count (std::atomic::wait): the render thread sleeps only
// on a count of 0, so the producer notifies after the increment that leaves 0; the producer sleeps
// only while waiting for the drain, so the consumer notifies when the count reaches 0.
//
// A stop sets kStopBit in the pending word and wakes every waiter, so that a render thread idle on
// the count and a producer waiting for the drain both see it; the count is the word without it.
struct CommandBuffer
{
    static constexpr int32_t kStopBit = 0x40000000;

    uint8_t* space = nullptr;
    uint8_t* write = nullptr;
    const uint8_t* read = nullptr;
    int32_t remaining = 0;
    std::atomic<int32_t> pending{0};

    uint8_t* End() const { return space + kCommandSpaceBytes; }
    static int32_t CountOf(int32_t word) { return word & ~kStopBit; }
    static bool StopOf(int32_t word) { return (word & kStopBit) != 0; }
    int32_t PendingCount() const { return CountOf(pending.load(std::memory_order_acquire)); }
    void SignalStop()
    {
        pending.fetch_or(kStopBit, std::memory_order_acq_rel);
        pending.notify_all();
    }
    // Both pointers back to the start, the whole space free.
    void Rewind()
    {
        write = space;
        read = space;
        remaining = static_cast<int32_t>(kCommandSpaceBytes);
    }
};
}
