#pragma once
// The Direct3D forms of the driver's streams: D3DDriver::D3DVertexStreamDriver and
// D3DDriver::D3DIndexStreamDriver, a default-pool buffer and a CPU copy of its length. Created by
// the Direct3D driver (CreateVertexStream, CreateIndexStream), destroyed by DestroyStream.
//  - Lock goes to the device buffer (the copy becomes stale); a vertex stream already locked
//    answers null, an index stream locks again. A range outside the stream, a buffer that was not
//    made again after a reset and a lock the device refuses answer null (logged).
//  - Around a device reset the buffer is released and made again from the CPU copy; a buffer
//    that cannot be made again leaves the stream released: locks and draws skip it (logged).

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/RenderStream.h"
#include "platform/d3d9/D3D9.h"

#include <memory>

namespace D3DDriver
{
class StateCache;

class D3DVertexStream : public Graphics::VertexRenderStream
{
public:
    virtual IDirect3DVertexBuffer9* GetBuffer() = 0;

protected:
    using Graphics::VertexRenderStream::VertexRenderStream;
};

class D3DIndexStream : public Graphics::IndexRenderStream
{
public:
    virtual D3DFORMAT GetIndexFormat() = 0;
    virtual IDirect3DIndexBuffer9* GetBuffer() = 0;

protected:
    using Graphics::IndexRenderStream::IndexRenderStream;
};

// What the two stream kinds share: the buffer, its usage, the CPU copy and the lock rules.
template <class Base, class Buffer>
class D3DStreamStorage : public Base, public D3DResetable
{
public:
    ~D3DStreamStorage() override;

    void* Lock(uint32_t offset, uint32_t size, uint32_t flags) override;
    void Unlock() override;
    void ReportDeviceMemory(Graphics::DeviceMemoryCollector& collector) override;
    uint8_t* GetCpuCopy() override { return m_cpuCopy.get(); }
    bool UploadCopyRange(uint32_t offset, uint32_t size, uint32_t flags) override;
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;
    void OnResetDevice(IDirect3DDevice9* device) override;

    Buffer* GetBuffer() override { return m_buffer; }
    DWORD GetUsage() const { return m_usage; }
    bool IsLocked() const { return m_locked; }

protected:
    // Takes over the buffer's reference; copies `length` bytes of the data, or zeros without.
    D3DStreamStorage(D3DGraphicsDriver& driver, int32_t kind, Buffer* buffer, uint32_t length, DWORD usage,
                     const void* data);
    // Makes a new default-pool buffer of the stream's length and usage; null (logged) on failure.
    virtual Buffer* MakeBuffer(IDirect3DDevice9* device) = 0;
    const char16_t* Name() const;

    bool m_locked = false;
    Buffer* m_buffer;
    DWORD m_usage;
    std::unique_ptr<uint8_t[]> m_cpuCopy;
};

class D3DVertexStreamDriver final : public D3DStreamStorage<D3DVertexStream, IDirect3DVertexBuffer9>
{
public:
    enum StreamKind : int32_t
    {
        OrdinaryGeometry = 0,
        IndexedGeometry = 1,
        PerInstanceData = 2,
    };

    D3DVertexStreamDriver(D3DGraphicsDriver& driver, IDirect3DVertexBuffer9* buffer, uint32_t length, DWORD usage,
                          const void* data, uint32_t frequency, bool perInstanceData, bool indexedGeometry);

    // A vertex stream already locked answers null.
    void* Lock(uint32_t offset, uint32_t size, uint32_t flags) override;
    // Sets the stream frequency and source of `streamIndex` through the cache (not forced):
    // indexed geometry, and ordinary geometry drawn instanced, D3DSTREAMSOURCE_INDEXEDDATA |
    // instances; per-instance data D3DSTREAMSOURCE_INSTANCEDATA | 1; ordinary geometry its
    // divider when that is not 1.
    void Bind(StateCache& cache, uint32_t streamIndex, uint32_t offset, uint32_t stride, uint32_t instanceCount,
              bool instanced);
    // The stream frequency of `streamIndex` back to 1.
    static void Unbind(StateCache& cache, uint32_t streamIndex);

    StreamKind GetStreamKind() const { return m_streamKind; }
    uint32_t GetFrequency() const { return m_frequency; }

private:
    IDirect3DVertexBuffer9* MakeBuffer(IDirect3DDevice9* device) override;

    StreamKind m_streamKind;
    uint32_t m_frequency;
};

class D3DIndexStreamDriver final : public D3DStreamStorage<D3DIndexStream, IDirect3DIndexBuffer9>
{
public:
    D3DIndexStreamDriver(D3DGraphicsDriver& driver, IDirect3DIndexBuffer9* buffer, uint32_t length, DWORD usage,
                         D3DFORMAT format, const void* data);

    D3DFORMAT GetIndexFormat() override { return m_indexFormat; }

private:
    IDirect3DIndexBuffer9* MakeBuffer(IDirect3DDevice9* device) override;

    D3DFORMAT m_indexFormat;
};
}
