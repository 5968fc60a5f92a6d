/*
 * Turns the engine's vertex element list into Direct3D elements and owns the device declaration
 * made from them. Build converts the list and calls Create; the converted elements are kept, so
 * OnResetDevice can call Create again without the engine's list. Apply hands the declaration to
 * the state cache, which therefore has to forget the pointer before it is released.
 */
#include "graphics/driver/D3DVertexDeclaration.h"

#include "base/log/Log.h"
#include "graphics/driver/D3DGraphicsDriver.h"
#include "graphics/driver/StateCache.h"
#include "graphics/driver/VertexInput.h"

namespace D3DDriver
{
D3DVertexDeclaration::~D3DVertexDeclaration()
{
    if (m_declaration)
    {
        GetDriver().GetStateCache().Forget(m_declaration);
        m_declaration->Release();
    }
}

bool D3DVertexDeclaration::Build(const Graphics::VertexElement* elements, IDirect3DDevice9* device)
{
    m_elements.clear();
    uint32_t count = 0;
    // A null list counts as empty and yields only the end marker.
    while (elements && elements[count].stream != Graphics::kVertexElementEnd)
    {
        // Exactly kMaxVertexElements elements are accepted if the end marker follows them; one
        // more is refused, leaving m_elements empty.
        if (++count > Graphics::kMaxVertexElements)
        {
            QM_LOG(Graphics, u"A vertex element list without its end marker within %u elements is refused",
                   Graphics::kMaxVertexElements);
            return false;
        }
    }
    m_elements.reserve(count + 1);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Graphics::VertexElement& e = elements[i];
        // Type and usage pass through unchanged (the engine numbers them as Direct3D does); the
        // device refuses what is not one.
        m_elements.push_back(D3DVERTEXELEMENT9{static_cast<WORD>(e.stream), static_cast<WORD>(e.offset),
                                               static_cast<BYTE>(e.type), D3DDECLMETHOD_DEFAULT,
                                               static_cast<BYTE>(e.usage), static_cast<BYTE>(e.usageIndex)});
    }
    m_elements.push_back(D3DDECL_END());
    return Create(device);
}

bool D3DVertexDeclaration::Create(IDirect3DDevice9* device)
{
    // The old pointer is dropped without a release, so the caller must hold no declaration at this
    // point.
    m_declaration = nullptr;
    if (!device)
        return false;
    const HRESULT result = device->CreateVertexDeclaration(m_elements.data(), &m_declaration);
    if (FAILED(result) || !m_declaration)
    {
        m_declaration = nullptr;
        QM_LOG(Graphics, u"The device refused a vertex declaration of %u elements (0x%08X)",
               static_cast<uint32_t>(m_elements.size() - 1), static_cast<uint32_t>(result));
        return false;
    }
    return true;
}

void D3DVertexDeclaration::Apply(StateCache& cache)
{
    cache.SetVertexDeclaration(m_declaration);
}

void D3DVertexDeclaration::ReleaseDeviceObjects(IDirect3DDevice9*)
{
    if (!m_declaration)
        return;
    GetDriver().GetStateCache().Forget(m_declaration);
    m_declaration->Release();
    m_declaration = nullptr;
}

void D3DVertexDeclaration::OnResetDevice(IDirect3DDevice9* device)
{
    // A declaration that was not released is still valid and is kept.
    if (m_declaration)
        return;
    if (!Create(device))
        MarkReleased();
}

void D3DVertexDeclaration::GetMemoryFootprint(uint32_t& systemBytes, uint32_t& videoBytes)
{
    const size_t elements = m_elements.empty() ? 0 : m_elements.size() - 1;
    // A D3DVERTEXELEMENT9 takes 8 bytes. The end marker is left out, so three elements add 24.
    systemBytes = static_cast<uint32_t>(sizeof(*this) + 8 * elements);
    videoBytes = 0;
}
}
