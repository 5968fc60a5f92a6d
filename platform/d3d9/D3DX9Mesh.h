#pragma once
// The D3DX mesh loader as the graphics driver calls it: D3DXLoadMeshFromXW reads a ".x" file
// through the file layer into a mesh whose vertex and index buffers are objects of the headless
// device (D3D9.h), so they are counted and checked like any other.
//  - The text form of the published format is read ("xof 0302txt " or "0303txt ", 32- or 64-bit
//    floats): the first `Mesh` in the file, anywhere inside frames, with its `MeshNormals` and
//    `MeshTextureCoords`; templates, materials and every other data object are skipped. Faces of
//    three or more corners are fanned into triangles (0, i, i + 1). A corner whose normal differs
//    from another corner's on the same position gets a vertex of its own.
//  - The vertex is POSITION FLOAT3, then NORMAL FLOAT3 when the mesh has normals, then TEXCOORD 0
//    FLOAT2 when it has texture coordinates. Indices are 16-bit when every vertex number fits and
//    D3DXMESH_32BIT is not asked for, else 32-bit.
//  - The binary and compressed forms answer D3DXFERR_BADFILETYPE; a file that is cut, malformed or
//    refers past its own lists answers D3DXERR_INVALIDDATA; a missing file D3DXFERR_FILENOTFOUND.
//    No mesh is made then. Each refusal writes its reason to the platform trace ("x file refused").
// Left out: materials, effect instances and adjacency (their buffers are answered null), frames'
// transforms, skin weights, and every other D3DX function.

#include "platform/d3d9/D3D9.h"

inline constexpr DWORD MAX_FVF_DECL_SIZE = 65;

inline constexpr DWORD D3DXMESH_32BIT = 0x001;
inline constexpr DWORD D3DXMESH_VB_MANAGED = 0x010;
inline constexpr DWORD D3DXMESH_IB_MANAGED = 0x200;
inline constexpr DWORD D3DXMESH_MANAGED = D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED;

inline constexpr HRESULT D3DXFERR_BADFILETYPE = MakeD3DHResult(901);
inline constexpr HRESULT D3DXFERR_FILENOTFOUND = MakeD3DHResult(907);
inline constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DHResult(2905);

struct ID3DXBuffer : IUnknown
{
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};

struct ID3DXMesh : IUnknown
{
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    // Up to MAX_FVF_DECL_SIZE elements, the end marker included.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9 declaration[MAX_FVF_DECL_SIZE]) = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Both add a reference for the caller.
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;

protected:
    ~ID3DXMesh() = default;
};

HRESULT D3DXLoadMeshFromXW(const char16_t* fileName, DWORD options, IDirect3DDevice9* device,
                           ID3DXBuffer** adjacency, ID3DXBuffer** materials, ID3DXBuffer** effectInstances,
                           DWORD* materialCount, ID3DXMesh** mesh);
