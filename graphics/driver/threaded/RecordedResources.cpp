/*
 * Answers questions about recorded streams, batches and textures straight from the graphics
 * objects, and lets a caller swap in another set of answers. GetRecordedResources picks the
 * installed table if there is one and the file's own static instance otherwise, so its callers
 * need no null check. The built-in answers accept null objects, giving zero, false or null and
 * skipping uploads. Taking the copy locks is left to the caller.
 */
#include "graphics/driver/threaded/RecordedResources.h"

#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"
#include "graphics/driver/Texture.h"

#include <atomic>

namespace Renderer
{
namespace
{
// The answers of the driver's own streams, batches and textures. Only 2D textures keep a CPU copy.
Graphics::Texture2D* RecordedTexture2D(Graphics::TextureInternal* texture)
{
    // The kind is checked before the static_cast because the cast itself checks nothing; null and
    // other texture kinds both come out as null, which the texture methods below treat as having
    // no CPU copy.
    return texture && texture->GetType() == Graphics::TextureKind2D ? static_cast<Graphics::Texture2D*>(texture)
                                                                     : nullptr;
}

class DriverRecordedResources final : public RecordedResources
{
public:
    uint32_t GetBatchKind(Graphics::Batch* batch) override
    {
        return batch ? static_cast<uint32_t>(batch->GetKind()) : 0;
    }
    bool IsBatchIndexed(Graphics::Batch* batch) override { return batch && batch->IsIndexed(); }
    BatchDrawNumbers GetBatchDrawNumbers(Graphics::Batch* batch) override
    {
        if (!batch)
            return {};
        return BatchDrawNumbers{static_cast<uint32_t>(batch->GetStartVertex()), batch->GetMinIndex(),
                                batch->GetVertexCount(), batch->GetStartIndex(), batch->GetPrimitiveCount()};
    }
    uint8_t* GetStreamCpuCopy(Graphics::RenderStream* stream) override
    {
        return stream ? stream->GetCpuCopy() : nullptr;
    }
    uint32_t GetStreamSize(Graphics::RenderStream* stream) override { return stream ? stream->GetLength() : 0; }
    StreamLockFields* GetStreamLockFields(Graphics::RenderStream* stream) override
    {
        // Points into the stream itself, so what the caller writes through it changes the stream's
        // own fields.
        return stream ? &stream->lockFields : nullptr;
    }
    void UploadStreamRange(Graphics::RenderStream* stream, uint32_t offset, uint32_t size, uint32_t flags) override
    {
        if (stream)
            stream->UploadCopyRange(offset, size, flags);
    }
    Multithreading::Mutex* GetCopyLock(Graphics::RenderStream* stream) override
    {
        return stream ? &stream->GetCopyLock() : nullptr;
    }
    Multithreading::Mutex* GetCopyLock(Graphics::TextureInternal* texture) override
    {
        Graphics::Texture2D* texture2D = RecordedTexture2D(texture);
        return texture2D ? &texture2D->GetCopyLock() : nullptr;
    }
    bool TakeLockedCopyRect(Graphics::TextureInternal* texture, RECT& rect, uint32_t& span) override
    {
        Graphics::Texture2D* texture2D = RecordedTexture2D(texture);
        // Without a 2D texture the && stops early, and rect and span keep whatever the caller had
        // in them.
        return texture2D && texture2D->TakeLockedCopyRect(rect, span);
    }
    // The span size goes unused here: the rectangle alone selects what is copied.
    void UploadTextureRect(Graphics::TextureInternal* texture, uint32_t level, const RECT& rect, uint32_t flags,
                           uint32_t) override
    {
        if (Graphics::Texture2D* texture2D = RecordedTexture2D(texture))
            texture2D->UploadCopyRect(level, rect, flags);
    }
};

DriverRecordedResources g_driverRecordedResources;
std::atomic<RecordedResources*> g_recordedResources{nullptr};
}

RecordedResources& GetRecordedResources()
{
    // This acquire pairs with the release in SetRecordedResources, so a thread that sees the new
    // pointer also sees the table built before it was installed.
    RecordedResources* installed = g_recordedResources.load(std::memory_order_acquire);
    return installed ? *installed : g_driverRecordedResources;
}

void SetRecordedResources(RecordedResources* resources)
{
    // Only the pointer is kept and nothing here deletes it: the table must outlive its use.
    g_recordedResources.store(resources, std::memory_order_release);
}
}
