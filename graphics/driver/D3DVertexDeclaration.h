#pragma once
// D3DDriver::D3DVertexDeclaration: a batch's own vertex declaration, the Direct3D elements built
// from the engine's element list (ending with D3DDECL_END) and the device object made from them,
// made again after a device reset. A declaration the device refuses stays null: the batch that
// owns it is not created, and one lost in a reset leaves the declaration released (its batch
// skips its draws).

#include "graphics/driver/D3DResetable.h"
#include "graphics/driver/MemoryFootprint.h"
#include "platform/d3d9/D3D9.h"

#include <vector>

namespace Graphics
{
struct VertexElement;
}

namespace D3DDriver
{
class StateCache;

class D3DVertexDeclaration final : public D3DResetable, public Graphics::IMemoryFootprint
{
public:
    explicit D3DVertexDeclaration(D3DGraphicsDriver& driver) : D3DResetable(driver) {}
    ~D3DVertexDeclaration() override;

    void OnResetDevice(IDirect3DDevice9* device) override;
    void ReleaseDeviceObjects(IDirect3DDevice9* device) override;
    // False (logged) for a list longer than the device takes or one the device refuses.
    bool Build(const Graphics::VertexElement* elements, IDirect3DDevice9* device);
    void Apply(StateCache& cache);
    void GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes) override;

    IDirect3DVertexDeclaration9* GetDeclaration() const { return m_declaration; }
    // The Direct3D elements with the end marker.
    const std::vector<D3DVERTEXELEMENT9>& GetElements() const { return m_elements; }

private:
    bool Create(IDirect3DDevice9* device);

    IDirect3DVertexDeclaration9* m_declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> m_elements;
};
}
