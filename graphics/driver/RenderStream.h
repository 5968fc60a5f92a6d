#pragma once
// Graphics::RenderStream: a vertex or index stream of the driver, a device buffer with a CPU copy
// of the same length. Callers fill a stream through the driver's LockStream and UnlockStream:
// the Direct3D driver serves read-only locks of a current copy from the copy and every other lock
// from the device buffer (which makes the copy stale); the recording driver serves every lock
// from the copy and uploads the written range on the render thread. After a device reset the
// device buffer is filled from the copy.
//
// A lock range is offset and size in bytes; a size of 0 means from the offset to the end. A range
// that does not lie inside the stream is refused (null, logged).

#include "graphics/driver/MemoryFootprint.h"
#include "graphics/driver/Token.h"
#include "graphics/driver/threaded/RecordedResources.h"

#include <cstdint>
#include <memory>

namespace Multithreading
{
class Mutex;
}

namespace Graphics
{
class DeviceMemoryCollector;

// Engine lock flags (translated bit by bit to D3DLOCK values).
enum StreamLockFlags : uint32_t
{
    LockDiscard = 0x1,
    LockReadOnly = 0x2,
    LockDoNotWait = 0x4,
    LockNoDirtyUpdate = 0x8,
    LockNoOverwrite = 0x10,
    LockNoSysLock = 0x20,
};

// Whether offset and size (0: the rest) lie inside a stream of `length` bytes; the size of the
// range is written to `rangeSize`.
bool StreamRangeFits(uint32_t offset, uint32_t size, uint32_t length, uint32_t& rangeSize);

class RenderStream : public General::Token, public IMemoryFootprint
{
public:
    static constexpr int32_t kVertexStreamKind = 9;
    static constexpr int32_t kIndexStreamKind = 10;

    ~RenderStream() override;

    virtual int32_t GetKind() { return m_kind; }
    // The address to write to, or null.
    virtual void* Lock(uint32_t offset, uint32_t size, uint32_t flags) = 0;
    virtual void Unlock() = 0;
    virtual uint32_t GetLength() { return m_length; }
    virtual void ReportDeviceMemory(DeviceMemoryCollector& collector) = 0;
    virtual uint8_t* GetCpuCopy() = 0;
    // Copies a range of the CPU copy into the device buffer and marks the copy current; false
    // (logged) for a range outside the stream or a stream without a device buffer.
    virtual bool UploadCopyRange(uint32_t offset, uint32_t size, uint32_t flags) = 0;

    // The lock a driver serves from the CPU copy instead of the device buffer.
    Renderer::StreamLockFields lockFields;
    // True after a direct lock of the device buffer; false once the copy was written into it.
    bool cpuCopyStale;

    // Held by a producer from its copy lock to the unlock, and by the replayed upload.
    Multithreading::Mutex& GetCopyLock() { return *m_copyLock; }

protected:
    RenderStream(int32_t kind, uint32_t length, bool cpuCopyStale);

    const int32_t m_kind;
    const uint32_t m_length;

private:
    std::unique_ptr<Multithreading::Mutex> m_copyLock;
};

class VertexRenderStream : public RenderStream
{
protected:
    using RenderStream::RenderStream;
};

class IndexRenderStream : public RenderStream
{
protected:
    using RenderStream::RenderStream;
};
}
