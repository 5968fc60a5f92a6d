#pragma once
// The D3DX shader functions as the graphics driver calls them, headless:
//  - D3DXGetShaderConstantTable reads the constant table of compiled shader code: the comment
//    block tagged "CTAB" whose body is a D3DXSHADER_CONSTANTTABLE with its CONSTANTINFO,
//    TYPEINFO and STRUCTMEMBERINFO records, all addressed by byte offsets from the start of the
//    body. Every offset is checked against the block (names end inside it, records and default
//    values lie inside it, structures nest at most kMaxStructDepth deep): a table with any bad
//    offset is refused whole (D3DXERR_INVALIDDATA), so no read ever leaves the block. The code is
//    walked from its version token to its end token, as the device reads it.
//  - The table serves its description, constants by parent and index and by name, their
//    descriptions and GetSamplerIndex. Structure members get register indices counted on from
//    their parent's (a member takes columns x elements registers for column-major matrices, rows x
//    elements otherwise, rows x columns x elements in the boolean set) and no default value.
//  - D3DXCompileShaderFromFileW: there is no shader compiler here; it fails (E_FAIL) with an error
//    buffer saying so, and hands out no code and no table.
//  - D3DXCreateEffect makes an opaque effect object of the device (a registry object of kind
//    effect, so a leaked one is listed) and fails on null or empty data.
// Left out: the constant setters of the table, effect parameters and techniques, preprocessing.

#include "platform/d3d9/D3DX9Mesh.h"

using D3DXHANDLE = const char*;

enum D3DXREGISTER_SET : uint32_t
{
    D3DXRS_BOOL = 0,
    D3DXRS_INT4 = 1,
    D3DXRS_FLOAT4 = 2,
    D3DXRS_SAMPLER = 3,
};

enum D3DXPARAMETER_CLASS : uint32_t
{
    D3DXPC_SCALAR = 0,
    D3DXPC_VECTOR = 1,
    D3DXPC_MATRIX_ROWS = 2,
    D3DXPC_MATRIX_COLUMNS = 3,
    D3DXPC_OBJECT = 4,
    D3DXPC_STRUCT = 5,
};

enum D3DXPARAMETER_TYPE : uint32_t
{
    D3DXPT_VOID = 0,
    D3DXPT_BOOL = 1,
    D3DXPT_INT = 2,
    D3DXPT_FLOAT = 3,
    D3DXPT_STRING = 4,
    D3DXPT_TEXTURE = 5,
    D3DXPT_SAMPLER = 10,
    D3DXPT_SAMPLER1D = 11,
    D3DXPT_SAMPLER2D = 12,
    D3DXPT_SAMPLER3D = 13,
    D3DXPT_SAMPLERCUBE = 14,
};

inline constexpr DWORD D3DXSHADER_DEBUG = 0x1;
// The tag of the constant-table comment block: "CTAB" as a little-endian word.
inline constexpr DWORD D3DX_CONSTANT_TABLE_TAG = 0x42415443;

// The records of the "CTAB" block, as stored.
struct D3DXSHADER_CONSTANTTABLE
{
    DWORD Size;
    DWORD Creator;
    DWORD Version;
    DWORD Constants;
    DWORD ConstantInfo;
    DWORD Flags;
    DWORD Target;
};

struct D3DXSHADER_CONSTANTINFO
{
    DWORD Name;
    WORD RegisterSet;
    WORD RegisterIndex;
    WORD RegisterCount;
    WORD Reserved;
    DWORD TypeInfo;
    DWORD DefaultValue;
};

struct D3DXSHADER_TYPEINFO
{
    WORD Class;
    WORD Type;
    WORD Rows;
    WORD Columns;
    WORD Elements;
    WORD StructMembers;
    DWORD StructMemberInfo;
};

struct D3DXSHADER_STRUCTMEMBERINFO
{
    DWORD Name;
    DWORD TypeInfo;
};

static_assert(sizeof(D3DXSHADER_CONSTANTTABLE) == 28 && sizeof(D3DXSHADER_CONSTANTINFO) == 20 &&
              sizeof(D3DXSHADER_TYPEINFO) == 16 && sizeof(D3DXSHADER_STRUCTMEMBERINFO) == 8);

struct D3DXCONSTANTTABLE_DESC
{
    const char* Creator;
    DWORD Version;
    UINT Constants;
};

struct D3DXCONSTANT_DESC
{
    const char* Name;
    D3DXREGISTER_SET RegisterSet;
    UINT RegisterIndex;
    UINT RegisterCount;
    D3DXPARAMETER_CLASS Class;
    D3DXPARAMETER_TYPE Type;
    UINT Rows;
    UINT Columns;
    UINT Elements;
    UINT StructMembers;
    UINT Bytes;
    const void* DefaultValue;
};

struct ID3DXConstantTable : IUnknown
{
    // The "CTAB" body the table was read from.
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
    virtual HRESULT GetDesc(D3DXCONSTANTTABLE_DESC* desc) = 0;
    // One description per handle: `count` in is the room, out the number written (1).
    virtual HRESULT GetConstantDesc(D3DXHANDLE constant, D3DXCONSTANT_DESC* desc, UINT* count) = 0;
    // The sampler register of a sampler constant; -1 for anything else.
    virtual UINT GetSamplerIndex(D3DXHANDLE constant) = 0;
    // Top-level constant `index` (no parent) or member `index` of a structure; null past the end.
    virtual D3DXHANDLE GetConstant(D3DXHANDLE parent, UINT index) = 0;
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) = 0;

protected:
    ~ID3DXConstantTable() = default;
};

struct ID3DXEffect : IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;

protected:
    ~ID3DXEffect() = default;
};

struct D3DXMACRO;
struct ID3DXInclude;
struct ID3DXEffectPool;

// Structures nested deeper than this in a constant table make it invalid.
inline constexpr uint32_t kMaxStructDepth = 16;

HRESULT D3DXGetShaderConstantTable(const DWORD* function, ID3DXConstantTable** table);
// The byte size of shader code up to and with its end token; 0 for code that is not shader code.
UINT D3DXGetShaderSize(const DWORD* function);
HRESULT D3DXCompileShaderFromFileW(const char16_t* fileName, const D3DXMACRO* defines, ID3DXInclude* include,
                                   const char* functionName, const char* profile, DWORD flags, ID3DXBuffer** shader,
                                   ID3DXBuffer** errorMessages, ID3DXConstantTable** constantTable);
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, const void* data, UINT length, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** compilationErrors);
