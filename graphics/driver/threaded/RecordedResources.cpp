#include "graphics/driver/threaded/RecordedResources.h"

#include "graphics/driver/Batch.h"
#include "graphics/driver/RenderStream.h"

#include <atomic>

namespace Renderer
{
namespace
{
// The answers of the driver's own streams and batches; textures answer as the base until they
// are built.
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
    using RecordedResources::GetCopyLock;
};

DriverRecordedResources g_driverRecordedResources;
std::atomic<RecordedResources*> g_recordedResources{nullptr};
}

RecordedResources& GetRecordedResources()
{
    RecordedResources* installed = g_recordedResources.load(std::memory_order_acquire);
    return installed ? *installed : g_driverRecordedResources;
}

void SetRecordedResources(RecordedResources* resources)
{
    g_recordedResources.store(resources, std::memory_order_release);
}
}
