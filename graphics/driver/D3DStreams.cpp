/*
 * Keeps a vertex or index buffer in the default pool beside a CPU copy of the same length, so that
 * the buffer can be filled again after a device reset. Data reaches the buffer in two ways: Lock
 * hands out device memory and marks the copy stale, while UploadCopyRange sends a range of the
 * copy to the device. Around a reset, ReleaseDeviceObjects drops the buffer and OnResetDevice
 * makes and fills a new one through the derived class's MakeBuffer. Vertex streams also set their
 * stream frequency when they are bound, which Unbind must put back.
 */
#include "graphics/driver/D3DStreams.h"

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/DriverTables.h"
#include "graphics/driver/StateCache.h"

#include <cstring>
#include <new>

namespace D3DDriver
{
namespace
{
// Locks the whole buffer, copies `length` bytes in and unlocks; false when the lock is refused.
template <class Buffer>
bool D3DStreamsFill(Buffer* buffer, const uint8_t* data, uint32_t offset, uint32_t size, DWORD flags)
{
    void* target = nullptr;
    if (FAILED(buffer->Lock(offset, size, &target, flags)) || !target)
        return false;
    // The locked pointer already stands at `offset`, while `data` is the start of the copy. With
    // offset 64 and size 32, bytes 64 to 95 of the copy go to the start of `target`.
    std::memcpy(target, data + offset, size);
    buffer->Unlock();
    return true;
}
}

// Fills the CPU copy alone; nothing is written to the device buffer here. Without data the copy is
// zeroed, so that a refill after a reset never uploads uninitialised memory.
template <class Base, class Buffer>
D3DStreamStorage<Base, Buffer>::D3DStreamStorage(D3DGraphicsDriver& driver, int32_t kind, Buffer* buffer,
                                                 uint32_t length, DWORD usage, const void* data)
    : Base(kind, length, data == nullptr), D3DResetable(driver), m_buffer(buffer), m_usage(usage),
      m_cpuCopy(new uint8_t[length])
{
    if (data)
        std::memcpy(m_cpuCopy.get(), data, length);
    else
        std::memset(m_cpuCopy.get(), 0, length);
}

template <class Base, class Buffer>
D3DStreamStorage<Base, Buffer>::~D3DStreamStorage()
{
    if (m_buffer)
    {
        // The cache is told before the reference is dropped, while the pointer still names a live
        // buffer.
        GetDriver().GetStateCache().Forget(m_buffer);
        m_buffer->Release();
    }
}

template <class Base, class Buffer>
const char16_t* D3DStreamStorage<Base, Buffer>::Name() const
{
    return this->m_kind == Graphics::RenderStream::kVertexStreamKind ? u"vertex stream" : u"index stream";
}

template <class Base, class Buffer>
void* D3DStreamStorage<Base, Buffer>::Lock(uint32_t offset, uint32_t size, uint32_t flags)
{
    uint32_t rangeSize = 0;
    // Here the call serves as a bounds check alone: the device gets `size` as the caller gave it,
    // and `rangeSize` goes unused.
    if (!Graphics::StreamRangeFits(offset, size, this->m_length, rangeSize))
    {
        QM_LOG(Graphics, u"A %ls lock of %u bytes at %u lies outside its %u bytes", Name(), size, offset,
               this->m_length);
        return nullptr;
    }
    if (!m_buffer)
    {
        QM_LOG(Graphics, u"A %ls without a device buffer (not made again after a reset) is not locked", Name());
        return nullptr;
    }
    void* data = nullptr;
    const HRESULT result = m_buffer->Lock(offset, size, &data, Graphics::TranslateLockFlags(flags));
    if (FAILED(result) || !data)
    {
        QM_LOG(Graphics, u"The device refused a %ls lock of %u bytes at %u (0x%08X)", Name(), size, offset,
               static_cast<uint32_t>(result));
        return nullptr;
    }
    // Set just when a pointer is handed out, so an Unlock after a refused Lock leaves the buffer
    // alone.
    m_locked = true;
    // The caller now writes straight into device memory, so the copy can no longer be taken to
    // match it.
    this->cpuCopyStale = true;
    return data;
}

template <class Base, class Buffer>
void D3DStreamStorage<Base, Buffer>::Unlock()
{
    if (!m_locked)
        return;
    if (m_buffer)
        m_buffer->Unlock();
    m_locked = false;
}

// Sends bytes already written through GetCpuCopy to the device. It opens and closes its own lock
// inside D3DStreamsFill, so m_locked is not touched and the caller has nothing to unlock.
template <class Base, class Buffer>
bool D3DStreamStorage<Base, Buffer>::UploadCopyRange(uint32_t offset, uint32_t size, uint32_t flags)
{
    uint32_t rangeSize = 0;
    if (!Graphics::StreamRangeFits(offset, size, this->m_length, rangeSize))
    {
        QM_LOG(Graphics, u"A %ls upload of %u bytes at %u lies outside its %u bytes", Name(), size, offset,
               this->m_length);
        return false;
    }
    // The fill takes `rangeSize`, as worked out by the range check, because memcpy needs the real
    // byte count. The missing buffer is tested first, since the fill would dereference it.
    if (!m_buffer || !D3DStreamsFill(m_buffer, m_cpuCopy.get(), offset, rangeSize, Graphics::TranslateLockFlags(flags)))
    {
        QM_LOG(Graphics, u"A %ls upload of %u bytes at %u found no device buffer to write", Name(), rangeSize, offset);
        return false;
    }
    this->cpuCopyStale = false;
    return true;
}

template <class Base, class Buffer>
void D3DStreamStorage<Base, Buffer>::ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector)
{
    collector.Add(m_buffer, this->m_length);
}

template <class Base, class Buffer>
void D3DStreamStorage<Base, Buffer>::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    // The length counts on both sides, once for the CPU copy and once for the buffer: a stream of
    // 4096 bytes reports 4096 as video memory and 4096 plus the object's size as system memory.
    systemBytes = static_cast<uint32_t>(sizeof(*this)) + this->m_length;
    videoBytes = this->m_length;
}

// Direct3D 9 refuses to reset a device while default-pool resources are alive, so the reference
// has to go here. A lock still open is closed first, which makes the pointer handed out by Lock
// invalid; with m_locked cleared, the caller's late Unlock does nothing.
template <class Base, class Buffer>
void D3DStreamStorage<Base, Buffer>::ReleaseDeviceObjects(IDirect3DDevice9*)
{
    if (!m_buffer)
        return;
    if (m_locked)
        m_buffer->Unlock();
    m_locked = false;
    GetDriver().GetStateCache().Forget(m_buffer);
    m_buffer->Release();
    m_buffer = nullptr;
}

template <class Base, class Buffer>
void D3DStreamStorage<Base, Buffer>::OnResetDevice(IDirect3DDevice9* device)
{
    // A stream that still has its buffer was not released for this reset, and making another would
    // leak the first.
    if (m_buffer)
        return;
    m_buffer = device ? MakeBuffer(device) : nullptr;
    if (!m_buffer)
    {
        QM_LOG(Graphics, u"A %ls of %u bytes could not be made again after the device reset; it stays released",
               Name(), this->m_length);
        MarkReleased();
        return;
    }
    // What a reset leaves is the CPU copy: direct locks of the old buffer never reached it.
    if (D3DStreamsFill(m_buffer, m_cpuCopy.get(), 0, this->m_length, 0))
        this->cpuCopyStale = false;
    else
        QM_LOG(Graphics, u"A %ls made again after the device reset could not be filled from its copy", Name());
}

// The template's members are defined in this source file, so both forms are instantiated here for
// other files to link against. A further stream kind needs its own line.
template class D3DStreamStorage<D3DVertexStream, IDirect3DVertexBuffer9>;
template class D3DStreamStorage<D3DIndexStream, IDirect3DIndexBuffer9>;

// ---- Vertex streams

D3DVertexStreamDriver::D3DVertexStreamDriver(D3DGraphicsDriver& driver, IDirect3DVertexBuffer9* buffer,
                                             uint32_t length, DWORD usage, const void* data, uint32_t frequency,
                                             bool perInstanceData, bool indexedGeometry)
    : D3DStreamStorage(driver, kVertexStreamKind, buffer, length, usage, data),
      m_streamKind(perInstanceData ? PerInstanceData : indexedGeometry ? IndexedGeometry : OrdinaryGeometry),
      m_frequency(frequency)
{
}

// Refuses a second lock without logging; the open lock and its pointer stay as they are.
void* D3DVertexStreamDriver::Lock(uint32_t offset, uint32_t size, uint32_t flags)
{
    if (m_locked)
        return nullptr;
    return D3DStreamStorage::Lock(offset, size, flags);
}

void D3DVertexStreamDriver::Bind(StateCache& cache, uint32_t streamIndex, uint32_t offset, uint32_t stride,
                                 uint32_t instanceCount, bool instanced)
{
    // Drawing 100 instances gives geometry D3DSTREAMSOURCE_INDEXEDDATA | 100, while per-instance
    // data advances once per instance. An ordinary stream with a divider of 1 sets nothing, so it
    // relies on Unbind having restored 1 after an earlier instanced draw.
    if (m_streamKind == IndexedGeometry || (m_streamKind == OrdinaryGeometry && instanced))
        cache.SetStreamSourceFreq(streamIndex, D3DSTREAMSOURCE_INDEXEDDATA | instanceCount);
    else if (m_streamKind == PerInstanceData)
        cache.SetStreamSourceFreq(streamIndex, D3DSTREAMSOURCE_INSTANCEDATA | 1u);
    else if (m_frequency != 1)
        cache.SetStreamSourceFreq(streamIndex, m_frequency);
    cache.SetStreamSource(streamIndex, m_buffer, offset, stride);
}

// The frequency is device state of the slot, not of the buffer, and would carry over to the next
// stream bound there.
void D3DVertexStreamDriver::Unbind(StateCache& cache, uint32_t streamIndex)
{
    cache.SetStreamSourceFreq(streamIndex, 1);
}

IDirect3DVertexBuffer9* D3DVertexStreamDriver::MakeBuffer(IDirect3DDevice9* device)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    // An FVF of 0 makes a buffer without a fixed vertex format, so its layout comes from the
    // vertex declaration in use.
    if (FAILED(device->CreateVertexBuffer(m_length, m_usage, 0, D3DPOOL_DEFAULT, &buffer, nullptr)))
        return nullptr;
    return buffer;
}

// ---- Index streams

D3DIndexStreamDriver::D3DIndexStreamDriver(D3DGraphicsDriver& driver, IDirect3DIndexBuffer9* buffer, uint32_t length,
                                           DWORD usage, D3DFORMAT format, const void* data)
    : D3DStreamStorage(driver, kIndexStreamKind, buffer, length, usage, data), m_indexFormat(format)
{
}

// The format is the one kept from construction: the bytes of the CPU copy are refilled unchanged,
// so another index width would misread them.
IDirect3DIndexBuffer9* D3DIndexStreamDriver::MakeBuffer(IDirect3DDevice9* device)
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (FAILED(device->CreateIndexBuffer(m_length, m_usage, m_indexFormat, D3DPOOL_DEFAULT, &buffer, nullptr)))
        return nullptr;
    return buffer;
}
}
