#pragma once
// What the recording driver and the render command processor need to know of the resources whose
// commands they record and replay: a batch's kind and draw numbers, read on the producing thread;
// a stream's CPU copy, its lock fields and the upload into its device buffer; a texture's
// CPU-copy lock and the upload of a locked span. Streams share the textures' copy lock rule: the
// producer holds the resource's copy lock from LockStream/LockTextureRect to the matching unlock,
// and the replay of the upload holds it while it reads the CPU copy, so the render thread never
// reads a copy that the producer is writing.
//
// With nothing installed the driver's own answers stand: streams, batches and 2D textures answer
// from the classes themselves (other texture kinds have no CPU copy). Tests install their own table
// (SetRecordedResources) before the recording driver is used; the table is not locked.

#include <cstdint>

struct RECT;
namespace Graphics
{
class Batch;
class RenderStream;
class TextureInternal;
}
namespace Multithreading
{
class Mutex;
}

namespace Renderer
{
// The batch getters' values, read at recording time.
struct BatchDrawNumbers
{
    uint32_t startVertex = 0;
    uint32_t minimumIndex = 0;
    uint32_t vertexCount = 0;
    uint32_t startIndex = 0;
    uint32_t primitiveCount = 0;
};

// A stream's lock fields: the range and flags of a lock served from the CPU copy.
struct StreamLockFields
{
    uint32_t size = 0;
    uint32_t offset = 0;
    uint32_t flags = 0;
};

class RecordedResources
{
public:
    // Bit 0x10 of a batch kind: the driver draws the batch from its draw numbers.
    static constexpr uint32_t kDriverDrawnKind = 0x10;
    // Bit 1 of the engine lock flags: a read-only lock.
    static constexpr uint32_t kReadOnlyLock = 0x2;
    // A recorded unlock whose writer wrote nothing: it keeps its place in the stream of commands,
    // and its replay copies nothing (a size of 0 would mean the rest of the stream).
    static constexpr uint32_t kNothingWritten = 0x80000000u;

    virtual ~RecordedResources() = default;

    virtual uint32_t GetBatchKind(Graphics::Batch* /*batch*/) { return 0; }
    virtual bool IsBatchIndexed(Graphics::Batch* /*batch*/) { return false; }
    virtual BatchDrawNumbers GetBatchDrawNumbers(Graphics::Batch* /*batch*/) { return {}; }

    // The stream's CPU copy and whole size; null and 0 without one.
    virtual uint8_t* GetStreamCpuCopy(Graphics::RenderStream* /*stream*/) { return nullptr; }
    virtual uint32_t GetStreamSize(Graphics::RenderStream* /*stream*/) { return 0; }
    // The stream's lock fields; null without a stream.
    virtual StreamLockFields* GetStreamLockFields(Graphics::RenderStream* /*stream*/) { return nullptr; }
    // Copies the range of the CPU copy into the device buffer (lock, copy, unlock) and marks the
    // copy current. Called on the render thread with the copy lock held.
    virtual void UploadStreamRange(Graphics::RenderStream* /*stream*/, uint32_t /*offset*/, uint32_t /*size*/,
                                   uint32_t /*flags*/)
    {
    }

    // The resource's CPU-copy lock; null when it has none.
    virtual Multithreading::Mutex* GetCopyLock(Graphics::RenderStream* /*stream*/) { return nullptr; }
    virtual Multithreading::Mutex* GetCopyLock(Graphics::TextureInternal* /*texture*/) { return nullptr; }
    // The rectangle and span of the CPU-copy lock the caller holds on a texture, which is then
    // forgotten; false when the caller holds none (its lock was refused).
    virtual bool TakeLockedCopyRect(Graphics::TextureInternal* /*texture*/, RECT& /*rect*/, uint32_t& /*span*/)
    {
        return false;
    }
    // Copies the rectangle of the CPU copy into the same rectangle of the level (lock, copy row by
    // row, unlock). Called on the render thread with the copy lock held.
    virtual void UploadTextureRect(Graphics::TextureInternal* /*texture*/, uint32_t /*level*/, const RECT& /*rect*/,
                                   uint32_t /*flags*/, uint32_t /*spanSize*/)
    {
    }
};

// The installed answers, or the driver's own; never null. Null puts the driver's own back.
RecordedResources& GetRecordedResources();
void SetRecordedResources(RecordedResources* resources);
}
