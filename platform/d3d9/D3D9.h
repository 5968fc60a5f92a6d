/*
 * Declares the Direct3D 9 vocabulary the graphics driver compiles against: result codes,
 * enumerations, flags, plain structures and abstract interfaces, with small constexpr helpers as
 * the sole function bodies. Control starts at Direct3DCreate9; its object describes adapters,
 * modes, formats and caps, and CreateDevice turns a checked choice into a device. The device then
 * creates buffers, textures, shaders and queries, which come back through out pointers while the
 * HRESULT reports success. Lifetimes run on AddRef and Release, so the interfaces hide their
 * destructors. Scalar types have fixed widths, which keeps bit patterns and structure fields the
 * same size on 32-bit and 64-bit builds.
 */
#pragma once
// Stands in for Direct3D 9 as the graphics driver calls it, headless and deterministic: the
// Direct3D object with its adapters, display modes, device caps and format answers, the device
// with its whole state block, presentation and device loss, and the device's objects (vertex and
// index buffers, textures, cube and volume textures, surfaces, swap chains, vertex declarations,
// shaders, queries) with reference counts and contents.
//  - Every name and number below is Direct3D 9's own, taken from the published API, so that the
//    driver reads as it would over the real interface. Interfaces are abstract classes with
//    AddRef and Release; results are HRESULTs.
//  - Nothing is rasterised. Draws are checked (scene, primitive type and count, streams, indices,
//    declaration) and counted, and every device call goes to the call journal. Contents are real:
//    buffers keep their bytes, textures and surfaces their texels (row pitch natural or padded),
//    and Clear, StretchRect (nearest texel), UpdateSurface, UpdateTexture and
//    GetRenderTargetData move texels. Occlusion queries count the draws between begin and end.
//  - The machine (adapters, modes, caps, format answers), the device loss, failures of creation
//    and locking and the query answers are steered by the test control (StandIn.h), which
//    engine code never uses.
//  - Direct3DCreate9 answers null when the platform failure switch names "graphics". The trace
//    gets "graphics device created" and "graphics device reset", with the back-buffer size and
//    whether it is windowed, "graphics render texture created" with the size of each 2-D texture
//    made usable as a render target, and "graphics texture target" when a texture level that was drawn
//    into leaves render target 0, with its size and the clears and draws it took.
//  - Without D3DCREATE_MULTITHREADED, two threads inside one device at once is reported as an
//    error of the control; calls are serialised by the device's lock either way.
// Left out: QueryInterface and GUIDs, lights, clip planes, state blocks as objects, palettes,
// N-patches, software vertex processing, cursors, the front buffer, dialog-box mode, Direct3D 9Ex,
// volumes as objects (volume textures are locked through LockBox), and D3DX, which comes with
// the driver code that uses it.

#include <cstdint>

namespace Win32
{
// Declared but not defined, since HWND needs no more than a pointer to it; code that includes this
// header alone can pass window handles around but not look inside them.
struct WindowObject;
}

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int32_t;
using FLOAT = float;
using HRESULT = int32_t;
using UINT64 = uint64_t;
using D3DCOLOR = DWORD;
using HWND = Win32::WindowObject*;
using HMONITOR = void*;

#ifndef TRUE
// Guarded because a TRUE macro from another header would be expanded inside this declaration and
// leave a number where the name belongs, which does not compile. FALSE below has the same guard.
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif

// One 64-bit value and its two halves share storage. On a little-endian machine the value
// 0x100000002 reads as HighPart 1 and LowPart 2. The halves are reached through the named member
// u.
union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    int64_t QuadPart;
};

// The fields add up to 4 + 2 + 2 + 8 = 16 bytes with no padding, so two values can be compared
// bytewise.
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// In Direct3D 9 right and bottom lie just outside the area, so left 10 and right 30 cover 20
// texels, 10 to 29. The fields are signed: subtracting in a reversed rectangle gives a negative
// size, which turns huge if stored in a UINT.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT
{
    LONG x;
    LONG y;
};

// Only the name is needed, for the dirty-region pointer of the Present calls; a caller with no
// region to give passes null.
struct RGNDATA;

// Puts the first character in the lowest byte, so the code reads in order in little-endian memory.
// 'D','X','T','1' are 0x44, 0x58, 0x54, 0x31 and give 0x31545844.
constexpr DWORD MakeFourCC(char a, char b, char c, char d)
{
    // The step through uint8_t matters where char is signed: a character of 0x80 or above would
    // otherwise widen to 0xFFFFFFxx and overwrite the bytes above it. Widening to DWORD before the
    // shift keeps the shift by 24 out of signed arithmetic.
    return static_cast<DWORD>(static_cast<uint8_t>(a)) | (static_cast<DWORD>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<DWORD>(static_cast<uint8_t>(c)) << 16) | (static_cast<DWORD>(static_cast<uint8_t>(d)) << 24);
}

// ---- Results -------------------------------------------------------------------------------------

constexpr HRESULT MakeD3DHResult(DWORD code)
{
    // Code 2152 is 0x868 and gives 0x88760868; the top bit makes the HRESULT negative, which is
    // what FAILED tests. The code is not masked, so it must fit in 16 bits or it would alter the
    // upper half.
    return static_cast<HRESULT>(0x88760000u | code);
}
constexpr HRESULT MakeD3DStatus(DWORD code)
{
    // The same upper half without the top bit: 2159 is 0x86F and gives 0x0876086F, a positive
    // value that counts as success while still differing from D3D_OK.
    return static_cast<HRESULT>(0x08760000u | code);
}

inline constexpr HRESULT S_OK = 0;
// Positive, so SUCCEEDED accepts it although it differs from S_OK. Query polling depends on the
// difference: GetData answers S_FALSE while the result is not ready.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT D3D_OK = 0;
// The general error codes are written as unsigned hex and cast, because they exceed the largest
// positive HRESULT; the cast makes them negative, as FAILED expects.
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3DHResult(2072);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeD3DHResult(2073);
inline constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeD3DHResult(2074);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeD3DHResult(2075);
inline constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeD3DHResult(2076);
inline constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeD3DHResult(2077);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeD3DHResult(2078);
inline constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MakeD3DHResult(2079);
inline constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3DHResult(2081);
inline constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeD3DHResult(2082);
inline constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeD3DHResult(2086);
inline constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeD3DHResult(2087);
inline constexpr HRESULT D3DERR_NOTFOUND = MakeD3DHResult(2150);
inline constexpr HRESULT D3DERR_MOREDATA = MakeD3DHResult(2151);
// Lost and not-reset are separate answers for TestCooperativeLevel: while the device is lost the
// caller can just wait, and once the answer becomes D3DERR_DEVICENOTRESET a Reset may be tried.
inline constexpr HRESULT D3DERR_DEVICELOST = MakeD3DHResult(2152);
inline constexpr HRESULT D3DERR_DEVICENOTRESET = MakeD3DHResult(2153);
inline constexpr HRESULT D3DERR_NOTAVAILABLE = MakeD3DHResult(2154);
// Built from 380, giving 0x8876017C, and distinct from E_OUTOFMEMORY (0x8007000E). Code that
// reacts to a shortage of memory has to test for both values.
inline constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeD3DHResult(380);
inline constexpr HRESULT D3DERR_INVALIDDEVICE = MakeD3DHResult(2155);
inline constexpr HRESULT D3DERR_INVALIDCALL = MakeD3DHResult(2156);
inline constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MakeD3DHResult(2157);
// Negative, so FAILED is true, yet it means "try again": Direct3D 9 answers it to a lock made with
// D3DLOCK_DONOTWAIT while the resource is still in use.
inline constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeD3DHResult(540);
// A success code with a reservation: CheckDeviceFormat uses it when a format works but its mip
// levels cannot be generated automatically. SUCCEEDED alone does not reveal this, so compare with
// the value itself.
inline constexpr HRESULT D3DOK_NOAUTOGEN = MakeD3DStatus(2159);

// Looks at the sign alone, so positive codes such as S_FALSE and D3DOK_NOAUTOGEN are not failures.
constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}
constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}

// ---- Enumerations ----------------------------------------------------------------------------------

enum D3DFORMAT : DWORD
{
    // Zero, so a zero-filled D3DPRESENT_PARAMETERS asks for it as back-buffer format; in windowed
    // mode Direct3D 9 then takes the format of the desktop.
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    // Names list the channels from the highest bits to the lowest. In little-endian memory an
    // A8R8G8B8 texel is therefore stored as B, G, R, A, and an A8B8G8R8 texel as R, G, B, A;
    // mixing them up swaps red and blue.
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_A8B8G8R8 = 32,
    D3DFMT_X8B8G8R8 = 33,
    D3DFMT_G16R16 = 34,
    D3DFMT_A2R10G10B10 = 35,
    D3DFMT_A16B16G16R16 = 36,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    D3DFMT_A2W10V10U10 = 67,
    // FourCC formats share this enumeration with the small numbers, so a format cannot index a
    // table: D3DFMT_DXT1 is 827611204.
    D3DFMT_UYVY = MakeFourCC('U', 'Y', 'V', 'Y'),
    D3DFMT_R8G8_B8G8 = MakeFourCC('R', 'G', 'B', 'G'),
    D3DFMT_YUY2 = MakeFourCC('Y', 'U', 'Y', '2'),
    D3DFMT_G8R8_G8B8 = MakeFourCC('G', 'R', 'G', 'B'),
    // The DXT formats store 4 x 4 texel blocks, 8 bytes each for DXT1 and 16 for the others. Sizes
    // round up to whole blocks: a 5 x 5 DXT1 level has 2 x 2 blocks and takes 32 bytes.
    D3DFMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    // DXT2 has the layout of DXT3, and DXT4 that of DXT5; the difference is that their colours are
    // taken to be already multiplied by alpha.
    D3DFMT_DXT2 = MakeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = MakeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    // The number after S is the count of stencil bits: 1 here, 4 in D24X4S4, 8 in D24S8 and
    // D24FS8. Depth formats without an S have no stencil to clear or test.
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_D32F_LOCKABLE = 82,
    D3DFMT_D24FS8 = 83,
    // A luminance format whose number, 81, falls between the depth formats D16 (80) and
    // D32F_LOCKABLE (82). A range test from 70 to 83 would wrongly take it for a depth format, so
    // list the depth formats by name.
    D3DFMT_L16 = 81,
    D3DFMT_VERTEXDATA = 100,
    // Sets the size of an index: six indices take 12 bytes in this format and 24 in
    // D3DFMT_INDEX32. With 16 bits an index reaches at most 65535 before the base vertex is added.
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
    D3DFMT_Q16W16V16U16 = 110,
    D3DFMT_MULTI2_ARGB8 = MakeFourCC('M', 'E', 'T', '1'),
    D3DFMT_R16F = 111,
    D3DFMT_G16R16F = 112,
    D3DFMT_A16B16G16R16F = 113,
    D3DFMT_R32F = 114,
    D3DFMT_G32R32F = 115,
    D3DFMT_A32B32G32R32F = 116,
    D3DFMT_CxV8U8 = 117,
    // The enumeration already has DWORD as its underlying type, so this entry is not needed for
    // the size; it is no format and needs no case in a switch.
    D3DFMT_FORCE_DWORD = 0x7FFFFFFF,
};
// The two-channel block format that display drivers expose as a FourCC outside the published
// list; the driver asks CheckDeviceFormat for it like any other format.
inline constexpr D3DFORMAT D3DFMT_ATI2 = static_cast<D3DFORMAT>(MakeFourCC('A', 'T', 'I', '2'));

enum D3DDEVTYPE : DWORD
{
    D3DDEVTYPE_HAL = 1,
    D3DDEVTYPE_REF = 2,
    D3DDEVTYPE_SW = 3,
    D3DDEVTYPE_NULLREF = 4,
};

// The pool decides what a device loss costs. Default-pool resources must be released before Reset
// and created again after it, while managed, system-memory and scratch ones survive. Zero means
// D3DPOOL_DEFAULT, so a forgotten pool gives the kind that does not survive.
enum D3DPOOL : DWORD
{
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_SCRATCH = 3,
};

// GetType answers with one of these, which is how code holding an IDirect3DBaseTexture9 learns
// which derived interface it may cast to. The texture kinds are 3, 4 and 5.
enum D3DRESOURCETYPE : DWORD
{
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};

// From 2 to 16 the value equals the number of samples, so a loop over counts can cast directly.
// The value 1 does not mean one sample: there the quality level selects the method.
enum D3DMULTISAMPLE_TYPE : DWORD
{
    D3DMULTISAMPLE_NONE = 0,
    D3DMULTISAMPLE_NONMASKABLE = 1,
    D3DMULTISAMPLE_2_SAMPLES = 2,
    D3DMULTISAMPLE_3_SAMPLES = 3,
    D3DMULTISAMPLE_4_SAMPLES = 4,
    D3DMULTISAMPLE_5_SAMPLES = 5,
    D3DMULTISAMPLE_6_SAMPLES = 6,
    D3DMULTISAMPLE_7_SAMPLES = 7,
    D3DMULTISAMPLE_8_SAMPLES = 8,
    D3DMULTISAMPLE_9_SAMPLES = 9,
    D3DMULTISAMPLE_10_SAMPLES = 10,
    D3DMULTISAMPLE_11_SAMPLES = 11,
    D3DMULTISAMPLE_12_SAMPLES = 12,
    D3DMULTISAMPLE_13_SAMPLES = 13,
    D3DMULTISAMPLE_14_SAMPLES = 14,
    D3DMULTISAMPLE_15_SAMPLES = 15,
    D3DMULTISAMPLE_16_SAMPLES = 16,
};

// Starts at 1, so a zero-filled D3DPRESENT_PARAMETERS has no valid swap effect and the field must
// be set. Direct3D 9 ties multisampled back buffers to the discard effect.
enum D3DSWAPEFFECT : DWORD
{
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
};

enum D3DBACKBUFFER_TYPE : DWORD
{
    D3DBACKBUFFER_TYPE_MONO = 0,
    D3DBACKBUFFER_TYPE_LEFT = 1,
    D3DBACKBUFFER_TYPE_RIGHT = 2,
};

// Draw calls count primitives, not vertices. Ten triangles need 30 vertices as a list but 12 as a
// strip or a fan; ten lines need 20 as a list and 11 as a strip.
enum D3DPRIMITIVETYPE : DWORD
{
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : DWORD
{
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    // The texture transforms are consecutive, so stage n is D3DTS_TEXTURE0 + n for n from 0 to 7;
    // stage 2 is 18.
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE1 = 17,
    D3DTS_TEXTURE2 = 18,
    D3DTS_TEXTURE3 = 19,
    D3DTS_TEXTURE4 = 20,
    D3DTS_TEXTURE5 = 21,
    D3DTS_TEXTURE6 = 22,
    D3DTS_TEXTURE7 = 23,
};
// World matrices start at 256, clear of the named states, which end at 23: index 5 gives 261. The
// index is not checked here.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(UINT index)
{
    return static_cast<D3DTRANSFORMSTATETYPE>(index + 256);
}
inline constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD = D3DTS_WORLDMATRIX(0);

enum D3DRENDERSTATETYPE : DWORD
{
    // Values have gaps and end at 209, so an array indexed directly by state needs 210 entries.
    // This state takes a D3DZBUFFERTYPE.
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    // Float states travel through the DWORD parameter as their bit pattern: 1.0f has to arrive as
    // 0x3F800000. Converting the number instead passes 1, which read as a float is almost zero.
    // Fog end and density, point sizes and scales, and the two depth biases work the same way.
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP1 = 129,
    D3DRS_WRAP2 = 130,
    D3DRS_WRAP3 = 131,
    D3DRS_WRAP4 = 132,
    D3DRS_WRAP5 = 133,
    D3DRS_WRAP6 = 134,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    // A bit mask, not a switch: bit i turns on the plane given to SetClipPlane under index i, so
    // planes 0 and 2 together are 5.
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONDEGREE = 172,
    D3DRS_NORMALDEGREE = 173,
    D3DRS_SCISSORTESTENABLE = 174,
    D3DRS_SLOPESCALEDEPTHBIAS = 175,
    D3DRS_ANTIALIASEDLINEENABLE = 176,
    D3DRS_MINTESSELLATIONLEVEL = 178,
    D3DRS_MAXTESSELLATIONLEVEL = 179,
    D3DRS_ADAPTIVETESS_X = 180,
    D3DRS_ADAPTIVETESS_Y = 181,
    D3DRS_ADAPTIVETESS_Z = 182,
    D3DRS_ADAPTIVETESS_W = 183,
    D3DRS_ENABLEADAPTIVETESSELLATION = 184,
    // The CCW stencil states below take effect while this is on; then the plain stencil states
    // serve clockwise faces. Reference value and masks are shared by both sides.
    D3DRS_TWOSIDEDSTENCILMODE = 185,
    D3DRS_CCW_STENCILFAIL = 186,
    D3DRS_CCW_STENCILZFAIL = 187,
    D3DRS_CCW_STENCILPASS = 188,
    D3DRS_CCW_STENCILFUNC = 189,
    // The masks of render targets 1 to 3 do not follow that of target 0, which is 168. For target
    // n from 1 to 3 the state is 189 + n.
    D3DRS_COLORWRITEENABLE1 = 190,
    D3DRS_COLORWRITEENABLE2 = 191,
    D3DRS_COLORWRITEENABLE3 = 192,
    D3DRS_BLENDFACTOR = 193,
    D3DRS_SRGBWRITEENABLE = 194,
    D3DRS_DEPTHBIAS = 195,
    // The second half of the wrap states does not continue the first: D3DRS_WRAP0 + 8 is 136,
    // which is D3DRS_CLIPPING. For n from 8 to 15 the state is 198 + (n - 8), so WRAP10 is 200.
    D3DRS_WRAP8 = 198,
    D3DRS_WRAP9 = 199,
    D3DRS_WRAP10 = 200,
    D3DRS_WRAP11 = 201,
    D3DRS_WRAP12 = 202,
    D3DRS_WRAP13 = 203,
    D3DRS_WRAP14 = 204,
    D3DRS_WRAP15 = 205,
    // While this is off, alpha is blended with the colour factors and operation, and the three
    // alpha states after it have no effect.
    D3DRS_SEPARATEALPHABLENDENABLE = 206,
    D3DRS_SRCBLENDALPHA = 207,
    D3DRS_DESTBLENDALPHA = 208,
    D3DRS_BLENDOPALPHA = 209,
};

enum D3DSAMPLERSTATETYPE : DWORD
{
    // Sampler states run from 1 to 13, so a table indexed by them needs 14 entries, with entry 0
    // unused.
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_ADDRESSW = 3,
    D3DSAMP_BORDERCOLOR = 4,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DSAMP_MIPFILTER = 7,
    // Another float handed over as its bits; a bias of -1.0f is 0xBF800000.
    D3DSAMP_MIPMAPLODBIAS = 8,
    D3DSAMP_MAXMIPLEVEL = 9,
    D3DSAMP_MAXANISOTROPY = 10,
    D3DSAMP_SRGBTEXTURE = 11,
    D3DSAMP_ELEMENTINDEX = 12,
    D3DSAMP_DMAPOFFSET = 13,
};

enum D3DTEXTURESTAGESTATETYPE : DWORD
{
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    // The four bump matrix entries, and the luminance scale and offset further down, are floats
    // passed as bit patterns like the float render states.
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    // Holds the coordinate set in the low 16 bits and a generation mode in the high 16, so a
    // comparison with a plain set number has to mask the upper half first.
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
    D3DTSS_CONSTANT = 32,
};

enum D3DTEXTUREFILTERTYPE : DWORD
{
    // As a mip filter this turns mip-mapping off, so the sampler stays on the largest level it may
    // use.
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
    D3DTEXF_PYRAMIDALQUAD = 6,
    D3DTEXF_GAUSSIANQUAD = 7,
};

enum D3DCUBEMAP_FACES : DWORD
{
    // Faces come in pairs per axis: face / 2 gives the axis (0 X, 1 Y, 2 Z) and face % 2 is 1 for
    // the negative side. Face 3 is therefore negative Y.
    D3DCUBEMAP_FACE_POSITIVE_X = 0,
    D3DCUBEMAP_FACE_NEGATIVE_X = 1,
    D3DCUBEMAP_FACE_POSITIVE_Y = 2,
    D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
    D3DCUBEMAP_FACE_POSITIVE_Z = 4,
    D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

// The type fixes the size and meaning of the answer in Direct3D 9: an event or disjoint query
// yields a BOOL, an occlusion query a DWORD, a timestamp or its frequency a UINT64. GetDataSize
// reports the size.
enum D3DQUERYTYPE : DWORD
{
    D3DQUERYTYPE_VCACHE = 4,
    D3DQUERYTYPE_RESOURCEMANAGER = 5,
    D3DQUERYTYPE_VERTEXSTATS = 6,
    D3DQUERYTYPE_EVENT = 8,
    D3DQUERYTYPE_OCCLUSION = 9,
    // Timestamps are ticks: the difference of two, divided by the frequency query's answer, gives
    // seconds. 3000 ticks at 1000000 per second are 3 ms. The result counts only if the disjoint
    // query around them answers FALSE.
    D3DQUERYTYPE_TIMESTAMP = 10,
    D3DQUERYTYPE_TIMESTAMPDISJOINT = 11,
    D3DQUERYTYPE_TIMESTAMPFREQ = 12,
    D3DQUERYTYPE_PIPELINETIMINGS = 13,
    D3DQUERYTYPE_INTERFACETIMINGS = 14,
    D3DQUERYTYPE_VERTEXTIMINGS = 15,
    D3DQUERYTYPE_PIXELTIMINGS = 16,
    D3DQUERYTYPE_BANDWIDTHTIMINGS = 17,
    D3DQUERYTYPE_CACHEUTILIZATION = 18,
};

enum D3DDECLTYPE : BYTE
{
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    // Four bytes in D3DCOLOR order that reach the shader as red, green, blue, alpha from 0 to 1:
    // 0x80FF0000 arrives as about (1, 0, 0, 0.502).
    D3DDECLTYPE_D3DCOLOR = 4,
    // Arrives as whole numbers from 0 to 255, which suits bone indices. The types ending in N are
    // scaled instead: a byte of 255 in UBYTE4N becomes 1.0.
    D3DDECLTYPE_UBYTE4 = 5,
    D3DDECLTYPE_SHORT2 = 6,
    D3DDECLTYPE_SHORT4 = 7,
    D3DDECLTYPE_UBYTE4N = 8,
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 11,
    D3DDECLTYPE_USHORT4N = 12,
    D3DDECLTYPE_UDEC3 = 13,
    D3DDECLTYPE_DEC3N = 14,
    D3DDECLTYPE_FLOAT16_2 = 15,
    D3DDECLTYPE_FLOAT16_4 = 16,
    D3DDECLTYPE_UNUSED = 17,
};

enum D3DDECLMETHOD : BYTE
{
    D3DDECLMETHOD_DEFAULT = 0,
    D3DDECLMETHOD_PARTIALU = 1,
    D3DDECLMETHOD_PARTIALV = 2,
    D3DDECLMETHOD_CROSSUV = 3,
    D3DDECLMETHOD_UV = 4,
    D3DDECLMETHOD_LOOKUP = 5,
    D3DDECLMETHOD_LOOKUPPRESAMPLED = 6,
};

enum D3DDECLUSAGE : BYTE
{
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_PSIZE = 4,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_TESSFACTOR = 8,
    // Marks positions that are already in screen space; Direct3D 9 skips vertex processing for
    // such a declaration.
    D3DDECLUSAGE_POSITIONT = 9,
    D3DDECLUSAGE_COLOR = 10,
    D3DDECLUSAGE_FOG = 11,
    D3DDECLUSAGE_DEPTH = 12,
    D3DDECLUSAGE_SAMPLE = 13,
};

// Values of the render, sampler and texture-stage states that the defaults use.
enum D3DZBUFFERTYPE : DWORD
{
    // Off and on equal FALSE and TRUE, so a plain BOOL can be passed as the depth-enable state.
    D3DZB_FALSE = 0,
    D3DZB_TRUE = 1,
    D3DZB_USEW = 2,
};
enum D3DFILLMODE : DWORD
{
    D3DFILL_POINT = 1,
    D3DFILL_WIREFRAME = 2,
    D3DFILL_SOLID = 3,
};
enum D3DSHADEMODE : DWORD
{
    D3DSHADE_FLAT = 1,
    D3DSHADE_GOURAUD = 2,
    D3DSHADE_PHONG = 3,
};
enum D3DBLEND : DWORD
{
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
    D3DBLEND_BLENDFACTOR = 14,
    D3DBLEND_INVBLENDFACTOR = 15,
};
enum D3DBLENDOP : DWORD
{
    D3DBLENDOP_ADD = 1,
    // Source minus destination; the next one is the reverse. With a weighted source of 0.75 and
    // destination of 0.25, this gives 0.5 and the reverse gives -0.5, which an ordinary unsigned
    // target stores as 0.
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};
// Names the winding that is thrown away, not the one kept: D3DCULL_CCW removes counter-clockwise
// triangles.
enum D3DCULL : DWORD
{
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
};
// The value minus one is a bit set: 1 less, 2 equal, 4 greater. LESSEQUAL is 4, and 4 - 1 = 3 is
// less plus equal; ALWAYS is 8, giving 7. In a depth test the new value stands on the left.
enum D3DCMPFUNC : DWORD
{
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
// The SAT forms stop at the limits while the plain forms wrap: with 8 stencil bits, 255
// incremented stays 255 with INCRSAT and becomes 0 with INCR.
enum D3DSTENCILOP : DWORD
{
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum D3DMATERIALCOLORSOURCE : DWORD
{
    D3DMCS_MATERIAL = 0,
    D3DMCS_COLOR1 = 1,
    D3DMCS_COLOR2 = 2,
};
// Each value is the degree of the polynomial itself, which is why 4 is absent.
enum D3DDEGREETYPE : DWORD
{
    D3DDEGREE_LINEAR = 1,
    D3DDEGREE_QUADRATIC = 2,
    D3DDEGREE_CUBIC = 3,
    D3DDEGREE_QUINTIC = 5,
};
// For a coordinate of 1.25, wrap samples at 0.25, mirror at 0.75 and clamp at the edge, 1.0.
enum D3DTEXTUREADDRESS : DWORD
{
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};
enum D3DTEXTUREOP : DWORD
{
    // Ends the fixed-function chain: as a stage's colour operation it switches off that stage and
    // those after it, so stages are filled from 0 upwards.
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    // Adds with a bias of -0.5, so 0.5 in one argument leaves the other unchanged: 0.7 + 0.5 - 0.5
    // = 0.7.
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    // This operation and D3DTOP_LERP take three inputs; the third comes from D3DTSS_COLORARG0 or
    // D3DTSS_ALPHAARG0.
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};
enum D3DTEXTURETRANSFORMFLAGS : DWORD
{
    D3DTTFF_DISABLE = 0,
};
inline constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
inline constexpr DWORD D3DTA_CURRENT = 0x00000001;
inline constexpr DWORD D3DTA_TEXTURE = 0x00000002;
inline constexpr DWORD D3DTA_TFACTOR = 0x00000003;
inline constexpr DWORD D3DTA_SPECULAR = 0x00000004;
inline constexpr DWORD D3DTA_TEMP = 0x00000005;
inline constexpr DWORD D3DTA_CONSTANT = 0x00000006;
// Separates the source in the low four bits from the modifiers above it. D3DTA_TEXTURE |
// D3DTA_COMPLEMENT is 0x12: masked it gives 2, the texture, and bit 0x10 asks for one minus its
// value.
inline constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
inline constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
inline constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

// Channel bits for the colour-write render states. Combined, the four make 0xF, and red with alpha
// is 9; a mask of 0 leaves the target's colours untouched.
inline constexpr DWORD D3DCOLORWRITEENABLE_RED = 1u << 0;
inline constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 1u << 1;
inline constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 1u << 2;
inline constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 1u << 3;

// ---- Flags -----------------------------------------------------------------------------------------

inline constexpr UINT D3D_SDK_VERSION = 32;
inline constexpr UINT D3DADAPTER_DEFAULT = 0;
inline constexpr UINT D3DCURRENT_DISPLAY_MODE = 0x00EFFFFF;
inline constexpr DWORD D3DENUM_WHQL_LEVEL = 0x00000002;
inline constexpr UINT D3DPRESENT_BACK_BUFFERS_MAX = 3;
// Does not count the end marker, so a buffer for the longest declaration needs 65 elements.
inline constexpr UINT MAXD3DDECLLENGTH = 64;
inline constexpr UINT D3DDMAPSAMPLER = 256;
// Vertex samplers are numbered 257 to 260 in the same SetTexture parameter that takes the pixel
// samplers from 0. State kept per sampler must map these numbers to slots rather than index with
// them.
inline constexpr UINT D3DVERTEXTEXTURESAMPLER0 = D3DDMAPSAMPLER + 1;
inline constexpr UINT D3DVERTEXTEXTURESAMPLER1 = D3DDMAPSAMPLER + 2;
inline constexpr UINT D3DVERTEXTEXTURESAMPLER2 = D3DDMAPSAMPLER + 3;
inline constexpr UINT D3DVERTEXTEXTURESAMPLER3 = D3DDMAPSAMPLER + 4;

// Without this flag Direct3D 9 may switch the x87 unit of the calling thread to single precision,
// which reduces the accuracy of double arithmetic done there.
inline constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x00000002;
inline constexpr DWORD D3DCREATE_MULTITHREADED = 0x00000004;
inline constexpr DWORD D3DCREATE_PUREDEVICE = 0x00000010;
// Of software, hardware and mixed vertex processing, CreateDevice expects exactly one; a pure
// device goes with the hardware flag.
inline constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
inline constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
inline constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080;
inline constexpr DWORD D3DCREATE_DISABLE_DRIVER_MANAGEMENT = 0x00000100;
inline constexpr DWORD D3DCREATE_ADAPTERGROUP_DEVICE = 0x00000200;
inline constexpr DWORD D3DCREATE_DISABLE_DRIVER_MANAGEMENT_EX = 0x00000400;
inline constexpr DWORD D3DCREATE_NOWINDOWCHANGES = 0x00000800;

// Render-target and depth-stencil usage exclude each other, and in Direct3D 9 both require
// D3DPOOL_DEFAULT, so such resources must be rebuilt after a Reset.
inline constexpr DWORD D3DUSAGE_RENDERTARGET = 0x00000001;
inline constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x00000002;
inline constexpr DWORD D3DUSAGE_WRITEONLY = 0x00000008;
inline constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x00000010;
inline constexpr DWORD D3DUSAGE_DONOTCLIP = 0x00000020;
inline constexpr DWORD D3DUSAGE_POINTS = 0x00000040;
inline constexpr DWORD D3DUSAGE_RTPATCHES = 0x00000080;
inline constexpr DWORD D3DUSAGE_NPATCHES = 0x00000100;
inline constexpr DWORD D3DUSAGE_DYNAMIC = 0x00000200;
// The application sees a texture with one level; the smaller ones are kept by the runtime and
// cannot be locked or fetched.
inline constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x00000400;
inline constexpr DWORD D3DUSAGE_DMAP = 0x00004000;
// The QUERY bits are questions put to CheckDeviceFormat through its usage parameter. They are not
// usages to create a resource with.
inline constexpr DWORD D3DUSAGE_QUERY_LEGACYBUMPMAP = 0x00008000;
inline constexpr DWORD D3DUSAGE_QUERY_SRGBREAD = 0x00010000;
inline constexpr DWORD D3DUSAGE_QUERY_FILTER = 0x00020000;
inline constexpr DWORD D3DUSAGE_QUERY_SRGBWRITE = 0x00040000;
inline constexpr DWORD D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING = 0x00080000;
inline constexpr DWORD D3DUSAGE_QUERY_VERTEXTEXTURE = 0x00100000;
inline constexpr DWORD D3DUSAGE_QUERY_WRAPANDMIP = 0x00200000;

inline constexpr DWORD D3DLOCK_READONLY = 0x00000010;
// Gives up the previous contents of a dynamic buffer, so what is needed must be written again. In
// exchange the lock need not wait for draws still reading the old data.
inline constexpr DWORD D3DLOCK_DISCARD = 0x00002000;
// Promises not to touch data that earlier draws use, which suits appending. In a 65536-byte
// buffer, 8000 bytes at offset 60000 would end at 68000, so that write must start over at 0 with
// D3DLOCK_DISCARD instead.
inline constexpr DWORD D3DLOCK_NOOVERWRITE = 0x00001000;
inline constexpr DWORD D3DLOCK_NOSYSLOCK = 0x00000800;
inline constexpr DWORD D3DLOCK_DONOTWAIT = 0x00004000;
// The locked area is not recorded as changed, so a later UpdateTexture may leave it out unless
// AddDirtyRect reports it.
inline constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x00008000;

inline constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
inline constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;
inline constexpr DWORD D3DCLEAR_STENCIL = 0x00000004;

inline constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001;
inline constexpr DWORD D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x00000002;
inline constexpr DWORD D3DPRESENTFLAG_DEVICECLIP = 0x00000004;
inline constexpr DWORD D3DPRESENTFLAG_VIDEO = 0x00000010;
inline constexpr UINT D3DPRESENT_RATE_DEFAULT = 0x00000000;
inline constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
inline constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x00000001;
inline constexpr UINT D3DPRESENT_INTERVAL_TWO = 0x00000002;
// Intervals are bits, not counts: three is 4 and four is 8. That lets a choice be tested directly
// against PresentationIntervals in the caps.
inline constexpr UINT D3DPRESENT_INTERVAL_THREE = 0x00000004;
inline constexpr UINT D3DPRESENT_INTERVAL_FOUR = 0x00000008;
inline constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

// End is the lower bit. An occlusion query is issued with BEGIN and later with END; event and
// timestamp queries take END alone.
inline constexpr DWORD D3DISSUE_END = 1u << 0;
inline constexpr DWORD D3DISSUE_BEGIN = 1u << 1;
// Sends the queued commands on their way. A loop that polls without it may wait for work that has
// not been submitted.
inline constexpr DWORD D3DGETDATA_FLUSH = 1u << 0;

// The top two bits mark the stream's role and the rest holds a number. For 100 instances, the
// geometry stream gets 0x40000064 and the stream that advances once per instance 0x80000001. The
// 2u below matters: shifting a signed 2 by 30 would leave the range of int.
inline constexpr UINT D3DSTREAMSOURCE_INDEXEDDATA = 1u << 30;
inline constexpr UINT D3DSTREAMSOURCE_INSTANCEDATA = 2u << 30;

inline constexpr DWORD D3DSGR_NO_CALIBRATION = 0x00000000;
inline constexpr DWORD D3DSGR_CALIBRATE = 0x00000001;

inline constexpr DWORD D3DFVF_RESERVED0 = 0x001;
// Position kinds are numbers within this mask, not separate flags: XYZB1 (6) contains the bits of
// both XYZ (2) and XYZRHW (4). Mask first and then compare for equality; testing a single bit
// misreads blended positions.
inline constexpr DWORD D3DFVF_POSITION_MASK = 0x400E;
inline constexpr DWORD D3DFVF_XYZ = 0x002;
inline constexpr DWORD D3DFVF_XYZRHW = 0x004;
// XYZBn adds n blend floats to the position and has the value 4 + 2n: 6 for one, 0xE for five.
inline constexpr DWORD D3DFVF_XYZB1 = 0x006;
inline constexpr DWORD D3DFVF_XYZB2 = 0x008;
inline constexpr DWORD D3DFVF_XYZB3 = 0x00A;
inline constexpr DWORD D3DFVF_XYZB4 = 0x00C;
inline constexpr DWORD D3DFVF_XYZB5 = 0x00E;
inline constexpr DWORD D3DFVF_XYZW = 0x4002;
inline constexpr DWORD D3DFVF_NORMAL = 0x010;
inline constexpr DWORD D3DFVF_PSIZE = 0x020;
inline constexpr DWORD D3DFVF_DIFFUSE = 0x040;
inline constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The number of texture coordinate sets sits in bits 8 to 11: 0x300 masked and shifted by 8 is 3.
// With default two-float coordinates, XYZ | DIFFUSE | TEX1 (0x142) describes a vertex of 12 + 4 +
// 8 = 24 bytes.
inline constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
inline constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
inline constexpr DWORD D3DFVF_TEX0 = 0x000;
inline constexpr DWORD D3DFVF_TEX1 = 0x100;
inline constexpr DWORD D3DFVF_TEX2 = 0x200;
inline constexpr DWORD D3DFVF_TEX3 = 0x300;
inline constexpr DWORD D3DFVF_TEX4 = 0x400;
inline constexpr DWORD D3DFVF_TEX5 = 0x500;
inline constexpr DWORD D3DFVF_TEX6 = 0x600;
inline constexpr DWORD D3DFVF_TEX7 = 0x700;
inline constexpr DWORD D3DFVF_TEX8 = 0x800;

// Shader version tokens and the end token of shader byte code.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor)
{
    // Version 3.0 becomes 0xFFFE0300. Within one shader kind a newer version is a larger number,
    // so a caps field can be compared with >=.
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor)
{
    // The upper half differs from that of vertex shaders, making each pixel version numerically
    // larger than a vertex version with valid parts; compare versions within one kind only.
    return 0xFFFF0000u | (major << 8) | minor;
}
constexpr DWORD D3DSHADER_VERSION_MAJOR(DWORD version)
{
    // The mask drops the upper half, so this works for both shader kinds: 0xFFFF0201 gives major
    // 2, and the next function gives minor 1.
    return (version >> 8) & 0xFF;
}
constexpr DWORD D3DSHADER_VERSION_MINOR(DWORD version)
{
    return version & 0xFF;
}
// An opcode for the low 16 bits of a token; the comment's length in DWORDs is in the bits above. A
// scan must jump over that many, 3 for 0x0003FFFE, since comment data may contain the value of the
// end token.
inline constexpr DWORD D3DSIO_COMMENT = 0x0000FFFE;
// CreateVertexShader and CreatePixelShader receive no length, so byte code without this token has
// no recognisable end.
inline constexpr DWORD D3DSIO_END = 0x0000FFFF;

// ---- Capability bits ---------------------------------------------------------------------------------

inline constexpr DWORD D3DCAPS_READ_SCANLINE = 0x00020000;
// Bits have meaning only together with their field: this one has the same value as
// D3DCAPS_READ_SCANLINE but belongs to Caps2, the other to Caps.
inline constexpr DWORD D3DCAPS2_FULLSCREENGAMMA = 0x00020000;
inline constexpr DWORD D3DCAPS2_CANCALIBRATEGAMMA = 0x00100000;
inline constexpr DWORD D3DCAPS2_RESERVED = 0x02000000;
inline constexpr DWORD D3DCAPS2_CANMANAGERESOURCE = 0x10000000;
inline constexpr DWORD D3DCAPS2_DYNAMICTEXTURES = 0x20000000;
inline constexpr DWORD D3DCAPS2_CANAUTOGENMIPMAP = 0x40000000;
inline constexpr DWORD D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD = 0x00000020;
inline constexpr DWORD D3DCAPS3_LINEAR_TO_SRGB_PRESENTATION = 0x00000080;
inline constexpr DWORD D3DCAPS3_COPY_TO_VIDMEM = 0x00000100;
inline constexpr DWORD D3DCAPS3_COPY_TO_SYSTEMMEM = 0x00000200;

inline constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x00000010;
inline constexpr DWORD D3DDEVCAPS_EXECUTEVIDEOMEMORY = 0x00000020;
inline constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x00000040;
inline constexpr DWORD D3DDEVCAPS_TLVERTEXVIDEOMEMORY = 0x00000080;
inline constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x00000100;
inline constexpr DWORD D3DDEVCAPS_TEXTUREVIDEOMEMORY = 0x00000200;
inline constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x00000400;
inline constexpr DWORD D3DDEVCAPS_CANRENDERAFTERFLIP = 0x00000800;
inline constexpr DWORD D3DDEVCAPS_TEXTURENONLOCALVIDMEM = 0x00001000;
inline constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2 = 0x00002000;
inline constexpr DWORD D3DDEVCAPS_SEPARATETEXTUREMEMORIES = 0x00004000;
inline constexpr DWORD D3DDEVCAPS_DRAWPRIMITIVES2EX = 0x00008000;
inline constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
inline constexpr DWORD D3DDEVCAPS_CANBLTSYSTONONLOCAL = 0x00020000;
inline constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x00080000;
inline constexpr DWORD D3DDEVCAPS_PUREDEVICE = 0x00100000;
inline constexpr DWORD D3DDEVCAPS_QUINTICRTPATCHES = 0x00200000;
inline constexpr DWORD D3DDEVCAPS_RTPATCHES = 0x00400000;
inline constexpr DWORD D3DDEVCAPS_RTPATCHHANDLEZERO = 0x00800000;
inline constexpr DWORD D3DDEVCAPS_NPATCHES = 0x01000000;

inline constexpr DWORD D3DDEVCAPS2_STREAMOFFSET = 0x00000001;
inline constexpr DWORD D3DDEVCAPS2_DMAPNPATCH = 0x00000002;
inline constexpr DWORD D3DDEVCAPS2_ADAPTIVETESSRTPATCH = 0x00000004;
inline constexpr DWORD D3DDEVCAPS2_ADAPTIVETESSNPATCH = 0x00000008;
inline constexpr DWORD D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES = 0x00000010;
inline constexpr DWORD D3DDEVCAPS2_PRESAMPLEDDMAPNPATCH = 0x00000020;
inline constexpr DWORD D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET = 0x00000040;

inline constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
// A restriction, not an ability. Alone it rules out a 640 x 480 texture; together with
// D3DPTEXTURECAPS_NONPOW2CONDITIONAL such sizes work within limits such as clamped addressing and
// a single level; with neither bit set they are unrestricted.
inline constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
inline constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
inline constexpr DWORD D3DPTEXTURECAPS_TEXREPEATNOTSCALEDBYSIZE = 0x00000040;
inline constexpr DWORD D3DPTEXTURECAPS_ALPHAPALETTE = 0x00000080;
inline constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100;
inline constexpr DWORD D3DPTEXTURECAPS_PROJECTED = 0x00000400;
inline constexpr DWORD D3DPTEXTURECAPS_CUBEMAP = 0x00000800;
inline constexpr DWORD D3DPTEXTURECAPS_VOLUMEMAP = 0x00002000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x00004000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x00008000;
inline constexpr DWORD D3DPTEXTURECAPS_MIPCUBEMAP = 0x00010000;
inline constexpr DWORD D3DPTEXTURECAPS_CUBEMAP_POW2 = 0x00020000;
inline constexpr DWORD D3DPTEXTURECAPS_VOLUMEMAP_POW2 = 0x00040000;
inline constexpr DWORD D3DPTEXTURECAPS_NOPROJECTEDBUMPENV = 0x00200000;

// Filter bits are grouped by use: minification from bit 8, mip from bit 16, magnification from bit
// 24. For point, linear and anisotropic minification the bit is 0x100 << (filter - 1), so linear,
// 2, is 0x200. The quad filters, 6 and 7, break that pattern.
inline constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
inline constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
inline constexpr DWORD D3DPTFILTERCAPS_MINFANISOTROPIC = 0x00000400;
inline constexpr DWORD D3DPTFILTERCAPS_MINFPYRAMIDALQUAD = 0x00000800;
inline constexpr DWORD D3DPTFILTERCAPS_MINFGAUSSIANQUAD = 0x00001000;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
inline constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x04000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFPYRAMIDALQUAD = 0x08000000;
inline constexpr DWORD D3DPTFILTERCAPS_MAGFGAUSSIANQUAD = 0x10000000;

// FLOAT1 to FLOAT4, D3DCOLOR, SHORT2 and SHORT4 have no bit to ask for. From UBYTE4N on, the bit
// number is the declaration type minus 7: FLOAT16_4 is type 16, bit 9, 0x200. UBYTE4, type 5, is
// the exception at bit 0.
inline constexpr DWORD D3DDTCAPS_UBYTE4 = 0x00000001;
inline constexpr DWORD D3DDTCAPS_UBYTE4N = 0x00000002;
inline constexpr DWORD D3DDTCAPS_SHORT2N = 0x00000004;
inline constexpr DWORD D3DDTCAPS_SHORT4N = 0x00000008;
inline constexpr DWORD D3DDTCAPS_USHORT2N = 0x00000010;
inline constexpr DWORD D3DDTCAPS_USHORT4N = 0x00000020;
inline constexpr DWORD D3DDTCAPS_UDEC3 = 0x00000040;
inline constexpr DWORD D3DDTCAPS_DEC3N = 0x00000080;
inline constexpr DWORD D3DDTCAPS_FLOAT16_2 = 0x00000100;
inline constexpr DWORD D3DDTCAPS_FLOAT16_4 = 0x00000200;

// ---- Structures ----------------------------------------------------------------------------------

struct D3DCOLORVALUE
{
    float r;
    float g;
    float b;
    float a;
};

// Has the fields of RECT under other names but is a separate type, so a RECT must be copied field
// by field before it can go to Clear.
struct D3DRECT
{
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

// Direct3D 9's fixed-function convention multiplies row vectors from the left, so a translation
// lies in m[3][0] to m[3][2].
struct D3DMATRIX
{
    float m[4][4];
};

// Depth from 0 to 1 is mapped onto MinZ to MaxZ. A zero-filled viewport has both at 0 and would
// flatten everything to the nearest depth, so MaxZ is normally set to 1.
struct D3DVIEWPORT9
{
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

struct D3DMATERIAL9
{
    D3DCOLORVALUE Diffuse;
    D3DCOLORVALUE Ambient;
    D3DCOLORVALUE Specular;
    D3DCOLORVALUE Emissive;
    float Power;
};

// One entry of a vertex layout, 8 bytes long. Offset counts bytes from the start of the vertex in
// its stream: a FLOAT3 position at 0, a FLOAT3 normal at 12 and a FLOAT2 coordinate at 24 make a
// stride of 32.
struct D3DVERTEXELEMENT9
{
    WORD Stream;
    WORD Offset;
    BYTE Type;
    BYTE Method;
    BYTE Usage;
    BYTE UsageIndex;
};
// Stream 0xFF marks the end of a declaration. CreateVertexDeclaration is given no count, so an
// array without this entry would be read past its end.
inline constexpr D3DVERTEXELEMENT9 D3DDECL_END_ELEMENT = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};
#define D3DDECL_END() D3DDECL_END_ELEMENT

struct D3DDISPLAYMODE
{
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

struct D3DDEVICE_CREATION_PARAMETERS
{
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    HWND hFocusWindow;
    DWORD BehaviorFlags;
};

// CreateDevice and Reset take this through a non-const pointer because Direct3D 9 fills in what
// was left open: a windowed size of 0 becomes the client area and a back-buffer count of 0 becomes
// 1. Read the values back after the call, and set them afresh if a later Reset should choose
// again.
struct D3DPRESENT_PARAMETERS
{
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    // Must be 0 in windowed mode; in full-screen mode it is 0 for the default or a rate listed by
    // EnumAdapterModes.
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

// One 16-bit output per 8-bit input and channel. An unchanged picture needs entry i to be i * 257,
// so that 255 reaches 65535; i * 256 would stop at 65280.
struct D3DGAMMARAMP
{
    WORD red[256];
    WORD green[256];
    WORD blue[256];
};

struct D3DRASTER_STATUS
{
    BOOL InVBlank;
    UINT ScanLine;
};

struct D3DADAPTER_IDENTIFIER9
{
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    // Packs four 16-bit numbers. HighPart 0x0009000A with LowPart 0x000B0010 is version
    // 9.10.11.16.
    LARGE_INTEGER DriverVersion;
    DWORD VendorId;
    DWORD DeviceId;
    DWORD SubSysId;
    DWORD Revision;
    GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

struct D3DVSHADERCAPS2_0
{
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0
{
    DWORD Caps;
    INT DynamicFlowControlDepth;
    INT NumTemps;
    INT StaticFlowControlDepth;
    INT NumInstructionSlots;
};

// Filled by IDirect3D9::GetDeviceCaps before a device exists, when creation flags are chosen, and
// by the device's own GetDeviceCaps afterwards.
struct D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps;
    DWORD Caps2;
    DWORD Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps;
    DWORD DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps;
    DWORD CubeTextureFilterCaps;
    DWORD VolumeTextureFilterCaps;
    DWORD TextureAddressCaps;
    DWORD VolumeTextureAddressCaps;
    DWORD LineCaps;
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft;
    float GuardBandTop;
    float GuardBandRight;
    float GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    // A value above 0xFFFF tells that 32-bit index buffers can be used.
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal;
    UINT AdapterOrdinalInGroup;
    UINT NumberOfAdaptersInGroup;
    DWORD DeclTypes;
    // The number of render targets usable at once; SetRenderTarget indices stay below it.
    DWORD NumSimultaneousRTs;
    DWORD StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    DWORD VertexTextureFilterCaps;
    DWORD MaxVShaderInstructionsExecuted;
    DWORD MaxPShaderInstructionsExecuted;
    DWORD MaxVertexShader30InstructionSlots;
    DWORD MaxPixelShader30InstructionSlots;
};

struct D3DSURFACE_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width;
    UINT Height;
};

struct D3DVOLUME_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Width;
    UINT Height;
    UINT Depth;
};

struct D3DVERTEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
};

struct D3DINDEXBUFFER_DESC
{
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    // In bytes: divide by 2 or 4, according to Format, to get the number of indices.
    UINT Size;
};

// Pitch is the distance in bytes between rows and may exceed the texels' own size: with 100
// four-byte texels and a pitch of 512, row 3 starts at byte 1536, not 1200. In block formats one
// step covers a row of 4 x 4 blocks.
struct D3DLOCKED_RECT
{
    INT Pitch;
    void* pBits;
};

// Front and Back come last, so a braced list runs left, top, right, bottom, front, back rather
// than giving the three minimum corners first.
struct D3DBOX
{
    UINT Left;
    UINT Top;
    UINT Right;
    UINT Bottom;
    UINT Front;
    UINT Back;
};

// A texel lies at z * SlicePitch + y * RowPitch + x * texel size. Both pitches come from the lock
// and should not be worked out from the dimensions.
struct D3DLOCKED_BOX
{
    INT RowPitch;
    INT SlicePitch;
    void* pBits;
};

// ---- Interfaces -------------------------------------------------------------------------------------

struct IDirect3D9;
// The device and its objects refer to each other, as each object can return its device, so the
// name has to be known before the interfaces below.
struct IDirect3DDevice9;

// A created object arrives with one reference that its receiver must release. With AddRef as the
// first virtual function, these interfaces do not have the binary layout of the system's COM
// objects, so the two kinds cannot be mixed.
struct IUnknown
{
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    // Protected, so deleting through an interface pointer does not compile and Release stays the
    // way to end an object's use. The derived interfaces repeat this because an implicit
    // destructor would be public and would allow the delete again.
    ~IUnknown() = default;
};

struct IDirect3DResource9 : IUnknown
{
    // Hands out a further reference to the device; a caller that forgets to release it keeps the
    // device alive.
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual D3DRESOURCETYPE GetType() = 0;

protected:
    ~IDirect3DResource9() = default;
};

struct IDirect3DSurface9 : IDirect3DResource9
{
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    // A null rectangle locks the whole surface. Otherwise pBits points at the rectangle's top left
    // corner, so offsets within the surface must not be added again. Each successful lock needs
    // its UnlockRect.
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;

protected:
    ~IDirect3DSurface9() = default;
};

// The common type that SetTexture and GetTexture use, so one sampler slot can hold a 2-D, cube or
// volume texture.
struct IDirect3DBaseTexture9 : IDirect3DResource9
{
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) = 0;
    virtual D3DTEXTUREFILTERTYPE GetAutoGenFilterType() = 0;
    virtual void GenerateMipSubLevels() = 0;

protected:
    ~IDirect3DBaseTexture9() = default;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9
{
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    // The surface is returned with its own reference. A forgotten one on a default-pool texture
    // keeps the resource in existence and makes a later Reset fail.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    virtual HRESULT AddDirtyRect(const RECT* rect) = 0;

protected:
    ~IDirect3DTexture9() = default;
};

struct IDirect3DCubeTexture9 : IDirect3DBaseTexture9
{
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;

protected:
    ~IDirect3DCubeTexture9() = default;
};

struct IDirect3DVolumeTexture9 : IDirect3DBaseTexture9
{
    virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
    virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
    virtual HRESULT UnlockBox(UINT level) = 0;

protected:
    ~IDirect3DVolumeTexture9() = default;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9
{
    // Offset and size are in bytes, and 0 for both locks the entire buffer. Reading back from a
    // buffer created with D3DUSAGE_WRITEONLY is not supported.
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;

protected:
    ~IDirect3DVertexBuffer9() = default;
};

struct IDirect3DIndexBuffer9 : IDirect3DResource9
{
    virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;

protected:
    ~IDirect3DIndexBuffer9() = default;
};

struct IDirect3DSwapChain9 : IUnknown
{
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND destWindowOverride, const RGNDATA* dirtyRegion,
                            DWORD flags) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** backBuffer) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;

protected:
    ~IDirect3DSwapChain9() = default;
};

struct IDirect3DVertexDeclaration9 : IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Meant to be called twice: with null elements it reports how many there are, end marker
    // included, and then it fills an array of that size.
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;

protected:
    ~IDirect3DVertexDeclaration9() = default;
};

struct IDirect3DVertexShader9 : IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    // Follows the same two-step use with the size in bytes, not in DWORD tokens.
    virtual HRESULT GetFunction(void* data, UINT* size) = 0;

protected:
    ~IDirect3DVertexShader9() = default;
};

struct IDirect3DPixelShader9 : IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT GetFunction(void* data, UINT* size) = 0;

protected:
    ~IDirect3DPixelShader9() = default;
};

struct IDirect3DQuery9 : IUnknown
{
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual D3DQUERYTYPE GetType() = 0;
    virtual DWORD GetDataSize() = 0;
    virtual HRESULT Issue(DWORD flags) = 0;
    // S_OK means the answer has been written, S_FALSE that it is not ready, and a negative code
    // such as D3DERR_DEVICELOST that it will not come. Loop while the result is S_FALSE; looping
    // until S_OK would hang after a device loss.
    virtual HRESULT GetData(void* data, DWORD size, DWORD flags) = 0;

protected:
    ~IDirect3DQuery9() = default;
};

struct IDirect3DDevice9 : IUnknown
{
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT EvictManagedResources() = 0;
    virtual HRESULT GetDirect3D(IDirect3D9** direct3D) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
    virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) = 0;
    virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) = 0;
    virtual HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) = 0;
    virtual UINT GetNumberOfSwapChains() = 0;
    // Before the call, release default-pool resources, additional swap chains and fetched back
    // buffers, or it fails. Afterwards render states, bindings and viewport are back at their
    // defaults, so cached copies of them are stale.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND destWindowOverride,
                            const RGNDATA* dirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** backBuffer) = 0;
    virtual HRESULT GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) = 0;
    virtual void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) = 0;
    virtual void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) = 0;
    // Zero levels asks for the full chain down to 1 x 1: 256 x 64 gets 9 levels, counted on the
    // longer side. The shared handle stays null in plain Direct3D 9.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, void** sharedHandle) = 0;
    virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** texture,
                                        void** sharedHandle) = 0;
    virtual HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, void** sharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, void** sharedHandle) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, void** sharedHandle) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                                       void** sharedHandle) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality,
                                              BOOL discard, IDirect3DSurface9** surface, void** sharedHandle) = 0;
    // Copies without scaling or format conversion, from a system-memory surface to a default-pool
    // one; a null rectangle means the whole source.
    virtual HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                  const POINT* destPoint) = 0;
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* dest) = 0;
    // Brings a target's texels into a system-memory surface of the same size and format, which can
    // then be locked and read.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, void** sharedHandle) = 0;
    // Setting target 0 also resets the viewport and scissor rectangle to the full surface, so set
    // those after it. Null unbinds a higher index but is not accepted for index 0.
    virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // Without rectangles it clears the current viewport, not necessarily the whole target.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* material) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT GetTexture(DWORD sampler, IDirect3DBaseTexture9** texture) = 0;
    virtual HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    virtual HRESULT GetScissorRect(RECT* rect) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // The vertex fetched is baseVertexIndex plus the index read: base 100 and index 5 give vertex
    // 105. minVertexIndex is counted before the base is added, so with a minimum of 0 and 24
    // vertices the draw uses 100 to 123.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                         UINT numVertices, UINT startIndex, UINT primitiveCount) = 0;
    // Reads the vertices from the caller's memory during the call, so that memory may be reused
    // afterwards. Direct3D 9 leaves stream 0 unset, so a buffer bound there must be set again
    // before the next buffered draw.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                    UINT vertexStride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indexData, D3DFORMAT indexFormat,
                                           const void* vertexData, UINT vertexStride) = 0;
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** declaration) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) = 0;
    // Replaces the vertex declaration, as SetVertexDeclaration replaces the FVF; the later of the
    // two calls counts.
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT GetFVF(DWORD* fvf) = 0;
    virtual HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT GetVertexShader(IDirect3DVertexShader9** shader) = 0;
    // Start and count are registers of four floats: start 10 and count 3 read 12 floats into
    // registers 10 to 12. The integer form also takes four values per register, the Boolean form
    // one.
    virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) = 0;
    virtual HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) = 0;
    virtual HRESULT SetVertexShaderConstantI(UINT start, const int* data, UINT count) = 0;
    virtual HRESULT GetVertexShaderConstantI(UINT start, int* data, UINT count) = 0;
    virtual HRESULT SetVertexShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
    virtual HRESULT GetVertexShaderConstantB(UINT start, BOOL* data, UINT count) = 0;
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) = 0;
    // The setting stays until changed, so streams used for instancing must be put back to 1 before
    // ordinary draws.
    virtual HRESULT SetStreamSourceFreq(UINT stream, UINT setting) = 0;
    virtual HRESULT GetStreamSourceFreq(UINT stream, UINT* setting) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* indices) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer9** indices) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    virtual HRESULT GetPixelShader(IDirect3DPixelShader9** shader) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) = 0;
    virtual HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) = 0;
    virtual HRESULT SetPixelShaderConstantI(UINT start, const int* data, UINT count) = 0;
    virtual HRESULT GetPixelShaderConstantI(UINT start, int* data, UINT count) = 0;
    virtual HRESULT SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) = 0;
    virtual HRESULT GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) = 0;
    // With a null out pointer Direct3D 9 creates nothing and simply tells whether the query type
    // is supported.
    virtual HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) = 0;
    // A user clip plane (a, b, c, d): with shaders in clip space, without them in world space.
    virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, float* plane) = 0;

protected:
    ~IDirect3DDevice9() = default;
};

struct IDirect3D9 : IUnknown
{
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
    // Modes are counted per format, and EnumAdapterModes takes indices below this count for the
    // same format.
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    // Checks one use of checkFormat while the display runs in adapterFormat, so an answer holds
    // for that display format and usage alone.
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    // Writes how many quality levels exist; valid MultiSampleQuality values run from 0 to that
    // number minus one.
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                               BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType,
                                               DWORD* qualityLevels) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
    virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
    // The parameters are in-out and come back with the values chosen. On success the caller owns
    // the device's first reference.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;

protected:
    ~IDirect3D9() = default;
};

// The Direct3D object over the machine profile set at this moment; null when the SDK version is
// not D3D_SDK_VERSION or the failure switch names "graphics".
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
