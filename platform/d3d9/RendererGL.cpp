// The GL thread's side of the renderer: the context, the objects, the device's states as GL
// states, the programs linked from translated (or generated) shaders, and the draws.

#include "platform/d3d9/FixedFunction.h"
#include "platform/d3d9/GLApi.h"
#include "platform/d3d9/Objects.h"
#include "platform/d3d9/RendererCommands.h"
#include "platform/win32/Window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#if defined(__SANITIZE_ADDRESS__)
#define QM_GL_KEEP_DRIVER_LOADED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The test is nested
// because a preprocessor without __has_feature could not parse the call in a combined condition.
#define QM_GL_KEEP_DRIVER_LOADED 1
#endif
#endif
#if defined(QM_GL_KEEP_DRIVER_LOADED)
#include <dlfcn.h>
#include <link.h>
#endif

namespace D3D9StandIn
{
namespace
{
// ---- The display, once per process ---------------------------------------------------------------

#if defined(QM_GL_KEEP_DRIVER_LOADED)
// Under AddressSanitizer the libraries that opening the display loads (the GL driver and what it
// needs) stay loaded to the end. EGL unloads its driver at exit, before LeakSanitizer looks; the
// blocks the driver's globals still held would then be reported as leaks from an unknown library.
std::set<std::string> LoadedLibraries()
{
    std::set<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            // The main program is listed with an empty name. It is skipped, since dlopen could not
            // be given a file for it.
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
            // A nonzero result would stop dl_iterate_phdr at this library.
            return 0;
        },
        &names);
    return names;
}

void KeepLoadedSince(const std::set<std::string>& before)
{
    // Takes the difference between two listings: a library absent from the earlier one was loaded
    // in between. RTLD_NOLOAD opens it only if it is still loaded, and RTLD_NODELETE then pins it,
    // so that a later dlclose no longer unmaps it. The handles are dropped on purpose.
    for (const std::string& name : LoadedLibraries())
        if (!before.count(name))
            dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

// Opens the display on the first call and hands the same one to later callers, on whatever thread
// they are. A failure is remembered as well: later calls get EGL_NO_DISPLAY and the same reason
// without another attempt. On success the reason comes back empty.
EGLDisplay GLDisplay(std::string& reason)
{
    static std::once_flag once;
    static EGLDisplay display = EGL_NO_DISPLAY;
    static std::string failure;
    std::call_once(once, [] {
#if defined(QM_GL_KEEP_DRIVER_LOADED)
        // The listing has to be taken before eglInitialize, which loads the driver; taken later,
        // it would already contain the libraries to pin and the difference would miss them.
        const std::set<std::string> before = LoadedLibraries();
#endif
        // An extension entry point, so it is looked up at run time; a null result means that this
        // EGL cannot open a display by platform.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
        {
            failure = "EGL lacks eglGetPlatformDisplayEXT";
            return;
        }
        EGLDisplay made = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        const bool initialised = made != EGL_NO_DISPLAY && eglInitialize(made, &major, &minor);
#if defined(QM_GL_KEEP_DRIVER_LOADED)
        // Runs before the result is looked at, so libraries loaded by a failed initialisation are
        // pinned too.
        KeepLoadedSince(before);
#endif
        if (!initialised)
        {
            failure = "no surfaceless EGL display";
            return;
        }
        // Set last, so every early return above leaves EGL_NO_DISPLAY, which Open takes as
        // failure.
        display = made;
    });
    reason = failure;
    return display;
}

// ---- Formats -----------------------------------------------------------------------------------------

struct GLFormat
{
    // False in a default-made value, which is how GLFormatOf answers for a format it has no case
    // for.
    bool supported = false;
    GLenum internal = 0, format = 0, type = 0;
    // Which stored channel, or constant, a shader reads as red, green, blue and alpha. CreateImage
    // hands it to the texture, so it changes sampling but not the stored texels.
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool compressed = false;
    // The two flags describe what the device sees, not what GL stores: D3DFMT_D24X8 is kept in a
    // packed depth-stencil texture but has stencil false, so the stencil test stays off for it.
    bool depth = false;
    bool stencil = false;
    // Upload and read-back layout: texel (or block) size.
    uint32_t bytes = 0;
};

// Gives for a device format the GL storage, the layout of the bytes passed in Upload and ReadBack,
// and the swizzle that makes a sample look as Direct3D has it. Compressed formats leave format and
// type 0, because GL's compressed calls take the internal format instead.
GLFormat GLFormatOf(D3DFORMAT format)
{
    GLFormat f;
    f.supported = true;
    f.bytes = DescribeFormat(format).bytes;
    auto set = [&f](GLenum internal, GLenum fmt, GLenum type) {
        f.internal = internal;
        f.format = fmt;
        f.type = type;
    };
    auto swizzle = [&f](GLint r, GLint g, GLint b, GLint a) {
        f.swizzle[0] = r;
        f.swizzle[1] = g;
        f.swizzle[2] = b;
        f.swizzle[3] = a;
    };
    switch (format)
    {
    case D3DFMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV); break;
    // Formats without alpha keep none, so that blending and read-back see 1.
    case D3DFMT_X8R8G8B8: set(GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV); break;
    case D3DFMT_A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_X8B8G8R8: set(GL_RGB8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE); break;
    case D3DFMT_R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    case D3DFMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case D3DFMT_X1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
        // GL has no matching storage without alpha here, so the unused bit is stored and the
        // swizzle makes a sample read alpha as 1.
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case D3DFMT_X4R4G4B4:
        set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case D3DFMT_A2R10G10B10: set(GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    case D3DFMT_A2B10G10R10: set(GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV); break;
    case D3DFMT_G16R16:
        set(GL_RG16, GL_RG, GL_UNSIGNED_SHORT);
        // Channels that a two-channel format lacks read as 1 in Direct3D, while GL would give blue
        // 0; hence the explicit constants, here and in the other one- and two-channel cases.
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A16B16G16R16: set(GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
    case D3DFMT_L8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        // Luminance is held in the red channel and repeated: a stored byte 128 samples as about
        // (0.5, 0.5, 0.5, 1).
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_L16:
        set(GL_R16, GL_RED, GL_UNSIGNED_SHORT);
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case D3DFMT_A8L8:
        set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
        // The first byte in memory is the luminance and the second the alpha, so they arrive as
        // red and green and the swizzle sends green to alpha.
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case D3DFMT_A8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE);
        // The one stored channel is the alpha, and the colour reads as black: a stored 255 samples
        // as (0, 0, 0, 1).
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case D3DFMT_V8U8:
        set(GL_RG8_SNORM, GL_RG, GL_BYTE);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_Q8W8V8U8: set(GL_RGBA8_SNORM, GL_RGBA, GL_BYTE); break;
    case D3DFMT_V16U16:
        set(GL_RG16_SNORM, GL_RG, GL_SHORT);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_Q16W16V16U16: set(GL_RGBA16_SNORM, GL_RGBA, GL_SHORT); break;
    case D3DFMT_R16F:
        set(GL_R16F, GL_RED, GL_HALF_FLOAT);
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case D3DFMT_G16R16F:
        set(GL_RG16F, GL_RG, GL_HALF_FLOAT);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A16B16G16R16F: set(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
    case D3DFMT_R32F:
        set(GL_R32F, GL_RED, GL_FLOAT);
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case D3DFMT_G32R32F:
        set(GL_RG32F, GL_RG, GL_FLOAT);
        swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
        break;
    case D3DFMT_A32B32G32R32F: set(GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
    case D3DFMT_DXT1:
        set(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0);
        f.compressed = true;
        break;
    case D3DFMT_DXT2:
    // DXT2 and DXT3 hold the same blocks and differ in whether the colour is premultiplied by
    // alpha, which is a matter of blending and not of storage. DXT4 and DXT5 pair up in the same
    // way.
    case D3DFMT_DXT3:
        set(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0);
        f.compressed = true;
        break;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        set(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0);
        f.compressed = true;
        break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
        f.depth = true;
        break;
    // The 24-bit depth formats keep the depth in the high 24 bits and the stencil (or nothing) in
    // the low byte, as GL's packed depth-stencil does.
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
        set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
        f.depth = f.stencil = true;
        break;
    case D3DFMT_D24X8:
        set(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
        // Stencil stays false although the storage has eight bits of it. Attach callers therefore
        // test for this format by name when they choose the packed attachment point.
        f.depth = true;
        break;
    case D3DFMT_D32:
        set(GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
        f.depth = true;
        break;
    case D3DFMT_D32F_LOCKABLE:
        set(GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
        f.depth = true;
        break;
    default:
        if (format == D3DFMT_ATI2)
        {
            set(GL_COMPRESSED_RG_RGTC2, 0, 0);
            f.compressed = true;
            swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
            break;
        }
        // The fresh value has supported false. CreateImage then makes no texture, the image's name
        // stays 0, and the handlers that check the name skip the image.
        return GLFormat{};
    }
    return f;
}

// D3DCMP_ALWAYS has no case of its own: it shares the default with values outside the enumeration,
// so an unknown function lets everything pass.
GLenum GLCompare(DWORD func)
{
    switch (func)
    {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// The plain names cross over between the two APIs. Direct3D's INCR wraps and its INCRSAT stops at
// the limit, while GL's INCR stops and INCR_WRAP wraps. With 255 stored in eight bits, INCRSAT
// leaves 255 and INCR gives 0.
GLenum GLStencilOp(DWORD op)
{
    switch (op)
    {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum GLBlendFactor(DWORD factor)
{
    switch (factor)
    {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    // The two BOTH values stand for a pair of factors. This function can return just the source
    // half; ApplyGroups replaces the destination factor before it calls here.
    case D3DBLEND_BOTHSRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// Values outside 2 to 5, 0 and 1 included, mean addition.
GLenum GLBlendOp(DWORD op)
{
    switch (op)
    {
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_FUNC_REVERSE_SUBTRACT;
    case 4: return GL_MIN;
    case 5: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum GLAddress(DWORD mode)
{
    switch (mode)
    {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

GLenum GLPrimitive(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

struct GLAttributeFormat
{
    // The component count, or GL_BGRA for the colour type, which GL accepts in the place of a
    // count. Zero marks a type that is not handled, and ApplyLayout leaves out such an element.
    GLint size;
    GLenum type;
    GLboolean normalized;
};

GLAttributeFormat GLAttributeOf(BYTE type)
{
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    // Bytes B, G, R, A in memory, read as red, green, blue, alpha.
    case D3DDECLTYPE_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    // Not normalised: a byte 255 reaches the shader as 255.0, whereas the UBYTE4N case below turns
    // it into 1.0.
    case D3DDECLTYPE_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DDECLTYPE_SHORT2: return {2, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_SHORT4: return {4, GL_SHORT, GL_FALSE};
    case D3DDECLTYPE_UBYTE4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DDECLTYPE_SHORT2N: return {2, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_SHORT4N: return {4, GL_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case D3DDECLTYPE_USHORT4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    // GL's packed 2_10_10_10 types demand four components, so the size is 4 although the element
    // carries three values.
    case D3DDECLTYPE_UDEC3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case D3DDECLTYPE_DEC3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case D3DDECLTYPE_FLOAT16_2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case D3DDECLTYPE_FLOAT16_4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {0, 0, GL_FALSE};
    }
}

// Direct3D passes float states, such as the fog range and depth bias, as the bits of a float
// inside a DWORD. The bits are copied, not converted: 0x3F800000 gives 1.0, where a cast would
// give about a thousand million.
float GLFloatOf(DWORD bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Unpacks 0xAARRGGBB into four floats ordered red, green, blue, alpha. For example 0x80FF0000
// gives (1, 0, 0, 128/255), about 0.502 for the alpha. The output must have room for four.
void GLColour(D3DCOLOR colour, float* out)
{
    out[0] = float((colour >> 16) & 0xFF) / 255.0f;
    out[1] = float((colour >> 8) & 0xFF) / 255.0f;
    out[2] = float(colour & 0xFF) / 255.0f;
    out[3] = float(colour >> 24) / 255.0f;
}

// Plain row-by-column product. With Direct3D's row vectors the left matrix takes effect first, so
// the order of the arguments matters: ApplyUniforms multiplies world by view, then by projection.
D3DMATRIX GLMultiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// What every linked stage gets besides the translated body.
constexpr const char* kGLVertexRuntime = R"(#version 450 core
uniform vec2 qm_pixelOffset;
uniform int qm_srgbRead;
uniform int qm_clipEnable;
uniform vec4 qm_clipPlane[6];
out float gl_ClipDistance[6];
vec3 qmToLinear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), greaterThan(c, vec3(0.04045))); }
vec4 qmRead(int unit, vec4 v) { if (qm_srgbRead != 0 && ((qm_srgbRead >> unit) & 1) != 0) v.rgb = qmToLinear(v.rgb); return v; }
// Direct3D's pixel centres lie on whole coordinates, GL's on halves: (nearly) half a pixel to
// the right and down. The 1/128 of a pixel short of a half puts an edge through a pixel centre to
// its left (and above it), so that left and top edges take such pixels and right and bottom ones
// leave them, as Direct3D's fill rule has it.
// The clip planes are in clip space, before the offset.
void qmPosition(vec4 p) {
    if (qm_clipEnable != 0)
        for (int i = 0; i < 6; ++i)
            gl_ClipDistance[i] = ((qm_clipEnable >> i) & 1) != 0 ? dot(p, qm_clipPlane[i]) : 0.0;
    p.xy += qm_pixelOffset * p.w;
    gl_Position = p;
}
)";

// Has no version line, because Link puts that and the stage's inputs in front of it; qm_FOG0 must
// be among them. Alpha functions use the D3DCMP numbers, with 8 as pass. The alpha test comes
// first, then fog, then sRGB, so fog mixes before the encoding. Linear fog from 0.2 to 0.6 at
// depth 0.5 gives f = (0.6 - 0.5) / 0.4 = 0.25: a quarter of the colour and three quarters of fog.
// Equal start and end leave f at 1, without dividing by zero.
constexpr const char* kGLPixelRuntime = R"(
uniform int qm_srgbRead;
uniform int qm_srgbWrite;
// Whether any of alpha test, fog and sRGB write is on: most draws take none.
uniform int qm_pixelWork;
uniform int qm_alphaFunc;
uniform float qm_alphaRef;
uniform int qm_fogMode;
uniform vec4 qm_fogColor;
uniform vec3 qm_fog;
vec3 qmToLinear(vec3 c) { return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), greaterThan(c, vec3(0.04045))); }
vec3 qmToSrgb(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, greaterThan(c, vec3(0.0031308)));
}
vec4 qmRead(int unit, vec4 v) { if (qm_srgbRead != 0 && ((qm_srgbRead >> unit) & 1) != 0) v.rgb = qmToLinear(v.rgb); return v; }
vec4 qmPixelTarget(vec4 c) { if (qm_srgbWrite != 0) c.rgb = qmToSrgb(c.rgb); return c; }
vec4 qmPixel(vec4 c) {
    if (qm_pixelWork == 0)
        return c;
    if (qm_alphaFunc != 8) {
        float a = clamp(c.a, 0.0, 1.0);
        bool pass = true;
        if (qm_alphaFunc == 1) pass = false;
        else if (qm_alphaFunc == 2) pass = a < qm_alphaRef;
        else if (qm_alphaFunc == 3) pass = a == qm_alphaRef;
        else if (qm_alphaFunc == 4) pass = a <= qm_alphaRef;
        else if (qm_alphaFunc == 5) pass = a > qm_alphaRef;
        else if (qm_alphaFunc == 6) pass = a != qm_alphaRef;
        else if (qm_alphaFunc == 7) pass = a >= qm_alphaRef;
        if (!pass) discard;
    }
    if (qm_fogMode != 0) {
        float z = gl_FragCoord.z, f = 1.0;
        if (qm_fogMode == 1) f = qm_FOG0.x;
        else if (qm_fogMode == 2) f = exp(-qm_fog.z * z);
        else if (qm_fogMode == 3) f = exp(-(qm_fog.z * z) * (qm_fog.z * z));
        else if (qm_fog.y != qm_fog.x) f = (qm_fog.y - z) / (qm_fog.y - qm_fog.x);
        c.rgb = mix(qm_fogColor.rgb, c.rgb, clamp(f, 0.0, 1.0));
    }
    return qmPixelTarget(c);
}
)";

// Needs no vertex buffer: the corners come from gl_VertexID in a strip of four. Vertex 1 has
// corner (1, 0), so it lies at (0.6, 0.6), the upper right, with colour (1, 0, 0).
constexpr const char* kGLTestSceneVertex = R"(#version 450 core
out vec4 colour;
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    gl_Position = vec4(mix(vec2(-0.6, 0.6), vec2(0.6, -0.6), corner), 0.0, 1.0);
    colour = vec4(corner.x, corner.y, 1.0 - corner.x, 1.0);
}
)";

constexpr const char* kGLTestScenePixel = R"(#version 450 core
in vec4 colour;
layout(location = 0) out vec4 result;
void main() { result = colour; }
)";

// Render-state groups, set dirty by the states they hold.
enum GLGroup : uint32_t
{
    kGroupDepth = 1u << 0,
    kGroupStencil = 1u << 1,
    kGroupBlend = 1u << 2,
    kGroupRaster = 1u << 3,
    kGroupColourMask = 1u << 4,
    kGroupScissor = 1u << 5,
    kGroupViewport = 1u << 6,
    // The seven bits above together. A new group needs this mask widened, or the first draw and
    // the one after TestScene would not apply it.
    kGroupAll = 0x7F,
};

// Tells SetRenderState which group to apply again at the next draw. Zero means that no fixed GL
// state follows from this state; it may still act through uniforms or the generated shaders. The
// viewport group has no render state and is raised by its own command.
uint32_t GLGroupOf(DWORD state)
{
    switch (state)
    {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: return kGroupDepth;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TWOSIDEDSTENCILMODE:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS:
    case D3DRS_CCW_STENCILFUNC: return kGroupStencil;
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_SEPARATEALPHABLENDENABLE:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
    case D3DRS_BLENDFACTOR: return kGroupBlend;
    case D3DRS_CULLMODE:
    case D3DRS_FILLMODE:
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS:
    case D3DRS_POINTSIZE: return kGroupRaster;
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3: return kGroupColourMask;
    case D3DRS_SCISSORTESTENABLE: return kGroupScissor;
    default: return 0;
    }
}

// States read by the runtime uniforms of every program, and by the fixed-function ones.
bool GLRuntimeState(DWORD state)
{
    switch (state)
    {
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_ALPHAREF:
    case D3DRS_SRGBWRITEENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_CLIPPLANEENABLE: return true;
    default: return false;
    }
}

// States that reach the generated stages as uniforms, so a change raises a version and needs no
// new program. D3DRS_SPECULARENABLE is absent because it is part of the pixel stage's key and
// selects another shader.
bool GLFixedState(DWORD state)
{
    switch (state)
    {
    case D3DRS_LIGHTING:
    case D3DRS_AMBIENT:
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_TEXTUREFACTOR: return true;
    default: return false;
    }
}

// The GL slot of a device sampler slot: 0-15 the pixel samplers, 16-19 the vertex ones.
int GLUnitOfSlot(uint32_t slot)
{
    if (slot < 16)
        return static_cast<int>(slot);
    // Slot 17 maps to unit 16 and slot 20 to unit 19. Slot 16 and those above 20 have no unit and
    // give -1, which callers must test before using the result as an index or a shift.
    if (slot >= 17 && slot <= 20)
        return static_cast<int>(slot - 1);
    return -1;
}
}

// Everything the GL thread knows. Most state commands just record a value here and raise a dirty
// flag or version; GL hears of it in PrepareDraw, so a state set ten times between two draws costs
// one GL update. Sampler states and the clip-distance switches are exceptions and go to GL at
// once. No locks are taken, since one thread runs all of this.
struct GLBackend::State
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    // Measured once in Open with a small trial framebuffer; CreateImage reads it to choose the
    // storage of formats without alpha.
    bool rgbRenderable = true;

    // The sets own the objects. Create commands insert and destroy commands erase and delete; what
    // is still in them at the end is freed by FreeAll. The pointers in the state below are
    // borrowed, so each destruction must clear them first.
    std::set<GLImage*> images;
    std::set<GLBuffer*> buffers;
    std::set<GLShader*> shaders;
    std::set<GLDeclaration*> declarations;
    std::set<GLQuery*> queries;

    // ---- The device's states as the stream left them.
    std::array<DWORD, kRenderStateCount> rs{};
    std::array<std::array<DWORD, kSamplerStateCount>, kSamplerSlots> ss{};
    std::array<std::array<DWORD, kStageStateCount>, kStageCount> ts{};
    std::array<GLImage*, kSamplerSlots> textures{};
    GLShader* vs = nullptr;
    GLShader* ps = nullptr;
    GLDeclaration* declaration = nullptr;
    struct Stream
    {
        GLBuffer* buffer = nullptr;
        uint32_t offset = 0, stride = 0, frequency = 1;
    };
    std::array<Stream, kStreamCount> streams{};
    GLBuffer* indices = nullptr;
    D3DFORMAT indexFormat = D3DFMT_INDEX16;
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    std::array<SurfaceView, kRenderTargetCount> targets{};
    SurfaceView depth{};
    D3DMATRIX world = IdentityMatrix(), view = IdentityMatrix(), projection = IdentityMatrix();
    D3DMATERIAL9 material{};
    std::array<std::array<float, 4>, kClipPlaneCount> clipPlanes{};
    // Four values to a register, so register n starts at index 4n. The boolean banks hold one
    // value to a register.
    std::vector<float> vertexFloats = std::vector<float>(kVertexFloatConstants * 4, 0.0f);
    std::vector<int32_t> vertexInts = std::vector<int32_t>(kIntConstants * 4, 0);
    // Kept as 32-bit integers because they are uploaded with glProgramUniform1iv.
    std::vector<int32_t> vertexBools = std::vector<int32_t>(kBoolConstants, 0);
    std::vector<float> pixelFloats = std::vector<float>(kPixelFloatConstants * 4, 0.0f);
    std::vector<int32_t> pixelInts = std::vector<int32_t>(kIntConstants * 4, 0);
    std::vector<int32_t> pixelBools = std::vector<int32_t>(kBoolConstants, 0);

    // ---- What has changed since the GL side last followed.
    uint32_t groups = kGroupAll;
    bool framebufferDirty = true;
    // The answer of the last completeness check, returned again by ApplyFramebuffer as long as
    // nothing is dirty.
    bool framebufferComplete = false;
    bool programDirty = true;
    bool layoutDirty = true;
    // One bit per stream, all sixteen set at the start.
    uint32_t streamsDirty = 0xFFFF;
    bool indicesDirty = true;
    // Counts the changes of each bank. Every program remembers the number it last uploaded, so
    // several programs can lag behind by different amounts. Starting at 1 against a program's 0
    // makes a new program take everything.
    uint64_t constantVersion[6] = {1, 1, 1, 1, 1, 1};
    uint64_t runtimeVersion = 1;
    uint64_t fixedVersion = 1;
    // Bit n is set when GL unit n must be decoded from sRGB. The shaders test this mask, so its
    // bits are units and not device slots.
    uint32_t srgbRead = 0;

    // ---- GL objects of the device.
    GLuint vao = 0;
    // The first holds the device's targets and stays bound for drawing. The other two are scratch
    // framebuffers for fills, blits and the test scene, so that these leave the device's
    // attachments alone.
    GLuint drawFbo = 0, readFbo = 0, writeFbo = 0;
    std::array<GLuint, kSamplerSlots> samplers{};
    // Rings for the caller's vertices and indices of user-memory draws; a draw larger than a ring
    // makes it larger.
    struct UserRing
    {
        GLuint name = 0;
        uint32_t capacity = 4 * 1024 * 1024;
        // The first byte not yet used in the present memory of the ring. Everything beyond it is
        // untouched by earlier draws, which is what lets UserUpload write without waiting.
        uint32_t at = 0;
    };
    UserRing userVertices, userIndices;
    GLuint testScene = 0;
    // The occlusion query now counting, or null. GL allows one per target at a time.
    GLQuery* activeQuery = nullptr;

    struct Program
    {
        GLuint name = 0;
        // Set when compiling or linking fails. The entry stays in the map, so the pair is not
        // compiled again for each draw; PrepareDraw skips the draw instead.
        bool failed = false;
        GLShader* vs = nullptr;
        GLShader* ps = nullptr;
        // Uniform locations, with -1 for a uniform that the linked program does not use.
        GLint bank[6] = {-1, -1, -1, -1, -1, -1};
        uint32_t bankCount[6] = {};
        GLint clipEnable = -1, clipPlane = -1;
        GLint pixelWork = -1;
        GLint pixelOffset = -1, srgbRead = -1, srgbWrite = -1, alphaFunc = -1, alphaRef = -1, fogMode = -1,
              fogColor = -1, fog = -1;
        GLint ffWorldViewProj = -1, ffMaterial = -1, ffAmbient = -1, ffLighting = -1, ffSources = -1,
              ffViewport = -1, ffDepthRange = -1, ffTextureFactor = -1, ffStageConstant = -1;
        // The versions this program has seen; compared with the counters of State in
        // ApplyUniforms.
        uint64_t constantsApplied[6] = {};
        uint64_t runtimeApplied = 0;
        uint64_t fixedApplied = 0;
        bool pointSize = false;
    };
    // Keyed by the vertex and pixel shader. A map is needed for its stable addresses: program and
    // layoutProgram point at its values and must survive later insertions.
    std::map<std::pair<GLShader*, GLShader*>, Program> programs;
    Program* program = nullptr;
    GLuint boundProgram = 0;
    // The layout the vertex array was last set up for.
    GLDeclaration* layoutDeclaration = nullptr;
    Program* layoutProgram = nullptr;
    // One bit per attribute location enabled in the vertex array, so that ApplyLayout switches
    // just the differences.
    uint32_t enabledAttributes = 0;
    // The texture name GL has on each unit: 16 for the pixel stage and 4 for the vertex stage.
    std::array<GLuint, 20> boundUnits{};

    // Generated fixed-function stages, by what they depend on.
    std::vector<std::pair<FixedVertexKey, std::unique_ptr<GLShader>>> fixedVertex;
    // The shaders are held by pointer because their addresses serve as keys in the program map.
    // The vector may move its elements when it grows, but not the shaders themselves.
    std::vector<std::pair<FixedPixelKey, std::unique_ptr<GLShader>>> fixedPixel;
    // Lines already reported, so that a failure which recurs is printed once.
    std::set<std::string> reportedFailures;

    // ---- Handlers
    // One command: its record, with its extra bytes right behind it.
    void Execute(GLOp op, const uint8_t* record);
    void CreateImage(GLImage* image);
    void Upload(const CmdUpload& c, const uint8_t* bytes);
    void ReadBack(const CmdReadBack& c);
    void Present(const CmdPresent& c);
    // The pixels of the last frame handed to a window.
    std::vector<uint32_t> shownPixels;
    void UploadBuffer(const CmdUploadBuffer& c, const uint8_t* bytes);
    void SetRenderState(DWORD state, DWORD value);
    // GL's switches and blend settings as last set, so that a draw sets only what changed.
    std::map<GLenum, bool> enabled;
    // kUnset matches no factor or operation: the first draw sets them.
    static constexpr GLenum kUnset = 0xFFFFFFFFu;
    std::array<GLenum, 4> blendFactors{kUnset, kUnset, kUnset, kUnset};
    std::array<GLenum, 2> blendOps{kUnset, kUnset};
    // No colour made by GLColour has a negative part, so the first comparison differs and the
    // blend colour is set.
    std::array<float, 4> blendColour{-1.0f, -1.0f, -1.0f, -1.0f};
    void Enable(GLenum capability, bool on);
    void ForgetSwitches()
    {
        // Must be called after code that switched GL directly with glDisable. Otherwise Enable
        // would find the wanted value in the map and skip a call that GL needs.
        enabled.clear();
        blendFactors = {kUnset, kUnset, kUnset, kUnset};
        blendOps = {kUnset, kUnset};
        blendColour = {-1.0f, -1.0f, -1.0f, -1.0f};
    }
    void SetSamplerState(uint32_t slot, DWORD type, DWORD value);
    void ForgetImage(GLImage* image);
    void ForgetShader(GLShader* shader);
    void Attach(GLuint fbo, GLenum attachment, SurfaceView view);
    bool ApplyFramebuffer();
    void ApplyGroups();
    Program* CurrentProgram();
    GLShader* FixedVertex();
    GLShader* FixedPixel();
    void Link(Program& program);
    void ApplyUniforms(Program& program);
    void ApplyLayout(Program& program);
    void BindTextures(const Program& program);
    bool PrepareDraw();
    void MarkTargetsWritten();
    void Clear(const CmdClear& c, const D3DRECT* rects);
    void Fill(const CmdFill& c);
    void Blit(const CmdBlit& c);
    void TestScene(const CmdTestScene& c);
    void DrawUser(const CmdDrawUser& c, const uint8_t* bytes);
    uint32_t UserUpload(UserRing& ring, const uint8_t* bytes, uint32_t size);
    void Report(const std::string& line);
    void FreeAll();
};

GLBackend::GLBackend() : m(std::make_unique<State>()) {}
GLBackend::~GLBackend() = default;

// Returns false with a reason at the first step that fails. A context made before the failure
// stays in m->context for Close to destroy.
bool GLBackend::Open(std::string& rendererName, std::string& reason)
{
    m->display = GLDisplay(reason);
    if (m->display == EGL_NO_DISPLAY)
        return false;
    // The bound API belongs to the calling thread, so this has to run on the thread that creates
    // the context.
    if (!eglBindAPI(EGL_OPENGL_API))
    {
        reason = "EGL cannot bind OpenGL";
        return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4, EGL_CONTEXT_MINOR_VERSION, 5,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    m->context = eglCreateContext(m->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (m->context == EGL_NO_CONTEXT)
    {
        reason = "no OpenGL 4.5 core context";
        return false;
    }
    // No surface is given for drawing or reading, so there is no default framebuffer to draw to.
    // Every draw goes to a framebuffer object, and a frame reaches a window by reading its pixels
    // back.
    if (!eglMakeCurrent(m->display, EGL_NO_SURFACE, EGL_NO_SURFACE, m->context))
    {
        reason = "the OpenGL context cannot be made current";
        return false;
    }
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    rendererName = name ? name : "unknown";

    // Gives GL Direct3D's conventions: the first row is the top one, and clip depth runs from 0 to
    // 1 instead of -1 to 1. Viewports, scissors and read-backs can then use the device's
    // coordinates without turning them over.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Direct3D's front faces are the clockwise ones on the screen.
    glFrontFace(GL_CW);
    // Flat-shaded primitives take their colour from the first vertex, as in Direct3D; GL's default
    // is the last.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // The bytes of the stream are packed without padding. With GL's default alignment of 4, a row
    // of three 24-bit texels, 9 bytes, would be read as 12 and the following rows would shift.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glCreateVertexArrays(1, &m->vao);
    glBindVertexArray(m->vao);
    glCreateFramebuffers(1, &m->drawFbo);
    glCreateFramebuffers(1, &m->readFbo);
    glCreateFramebuffers(1, &m->writeFbo);
    // Stays bound between commands. Fill and TestScene bind another framebuffer for a moment and
    // must put this one back, because Clear and the draws write to whatever is bound.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m->drawFbo);
    glCreateSamplers(kSamplerSlots, m->samplers.data());
    // The sampler objects are bound once, here. SetSamplerState later changes the objects
    // themselves, so no draw has to bind samplers.
    for (uint32_t slot = 0; slot < kSamplerSlots; ++slot)
        if (const int unit = GLUnitOfSlot(slot); unit >= 0)
            glBindSampler(static_cast<GLuint>(unit), m->samplers[slot]);
    for (State::UserRing* ring : {&m->userVertices, &m->userIndices})
    {
        glCreateBuffers(1, &ring->name);
        glNamedBufferData(ring->name, ring->capacity, nullptr, GL_STREAM_DRAW);
    }

    // Whether a colour target without alpha can be drawn into; else such formats keep an alpha
    // that nobody reads.
    {
        GLuint texture = 0, fbo = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &texture);
        glTextureStorage2D(texture, 1, GL_RGB8, 4, 4);
        glCreateFramebuffers(1, &fbo);
        glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0, texture, 0);
        // Drivers need not accept RGB8 as a colour target, so the framebuffer is asked.
        m->rgbRenderable = glCheckNamedFramebufferStatus(fbo, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
    }
    // Written straight into the array, past SetRenderState. The dirty groups and versions start
    // out raised, so the first draw still applies these values.
    for (uint32_t s = 0; s < kRenderStateCount; ++s)
        m->rs[s] = DefaultRenderState(s, false);
    return true;
}

void GLBackend::Close()
{
    // Makes a second call, or one after an Open that made no context, do nothing.
    if (m->context == EGL_NO_CONTEXT)
        return;
    // Must come before the context is released: the GL deletions inside need it current. The
    // display is left open because other contexts of the process share it.
    m->FreeAll();
    eglMakeCurrent(m->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(m->display, m->context);
    m->context = EGL_NO_CONTEXT;
}

// Deletes what the stream never destroyed. It leaves the borrowed pointers of the state dangling,
// so nothing may be executed afterwards.
void GLBackend::State::FreeAll()
{
    for (auto& [key, program] : programs)
        if (program.name)
            glDeleteProgram(program.name);
    programs.clear();
    program = nullptr;
    for (GLImage* image : images)
    {
        if (image->name)
            glDeleteTextures(1, &image->name);
        delete image;
    }
    images.clear();
    for (GLBuffer* buffer : buffers)
    {
        if (buffer->name)
            glDeleteBuffers(1, &buffer->name);
        delete buffer;
    }
    buffers.clear();
    for (GLShader* shader : shaders)
        delete shader;
    shaders.clear();
    for (GLDeclaration* declaration : declarations)
        delete declaration;
    declarations.clear();
    for (GLQuery* query : queries)
    {
        if (query->name)
            glDeleteQueries(1, &query->name);
        if (query->fence)
            glDeleteSync(static_cast<GLsync>(query->fence));
        delete query;
    }
    queries.clear();
    fixedVertex.clear();
    fixedPixel.clear();
    if (testScene)
        glDeleteProgram(testScene);
    // The vertex array is made in the last part of Open, together with the framebuffers, samplers
    // and rings. A zero name means that Open failed before them and there is nothing to delete.
    if (vao)
    {
        glDeleteVertexArrays(1, &vao);
        glDeleteFramebuffers(1, &drawFbo);
        glDeleteFramebuffers(1, &readFbo);
        glDeleteFramebuffers(1, &writeFbo);
        glDeleteSamplers(kSamplerSlots, samplers.data());
        glDeleteBuffers(1, &userVertices.name);
        glDeleteBuffers(1, &userIndices.name);
    }
}

// Walks the stream from header to header. The header's byte count covers the record and its extra
// bytes, rounded up to 8, so with the 8-byte header a record of 8 bytes moves on by 16. The
// rounding also keeps each record at a multiple of 8 from the start, which the cast in
// State::Execute relies on.
void GLBackend::Execute(const uint8_t* stream, size_t bytes)
{
    size_t at = 0;
    while (at + sizeof(GLCommandHeader) <= bytes)
    {
        GLCommandHeader header;
        std::memcpy(&header, stream + at, sizeof header);
        const uint8_t* record = stream + at + sizeof header;
        m->Execute(header.op, record);
        at += sizeof header + header.bytes;
    }
}

void GLBackend::State::Report(const std::string& line)
{
    // The insertion tells whether the line is new; a repeated one is dropped.
    if (reportedFailures.insert(line).second)
        ReportDrawing(line);
}

// ---- Objects ---------------------------------------------------------------------------------------

void GLBackend::State::CreateImage(GLImage* image)
{
    // Entered before the format is checked, so that an image without a texture is still freed in
    // the end.
    images.insert(image);
    GLFormat f = GLFormatOf(image->format);
    if (!f.supported)
        return;
    // The storage gets an alpha channel that is drawable, and the swizzle hides it from shaders by
    // reading 1.
    if (f.internal == GL_RGB8 && !rgbRenderable)
    {
        f.internal = GL_RGBA8;
        f.swizzle[3] = GL_ONE;
    }
    const GLenum target = image->kind == ImageKind::Cube
                              ? GL_TEXTURE_CUBE_MAP
                              : (image->kind == ImageKind::Volume ? GL_TEXTURE_3D : GL_TEXTURE_2D);
    // Counts the levels of a full chain by halving the longest side down to 1: 256 x 64 goes
    // through 256, 128, 64, 32, 16, 8, 4, 2 and 1, which makes 9. Depth counts for volumes alone.
    uint32_t largest = std::max(image->width, image->height);
    if (image->kind == ImageKind::Volume)
        largest = std::max(largest, image->depth);
    uint32_t chain = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++chain;
    }
    // A generated chain gets every level although the device may show fewer. Otherwise the request
    // is held between 1 and the full chain, because GL refuses storage with more levels than the
    // size allows.
    image->glLevels = image->generateMips ? chain : std::min(std::max(image->levels, 1u), chain);
    glCreateTextures(target, 1, &image->name);
    if (image->kind == ImageKind::Volume)
        glTextureStorage3D(image->name, static_cast<GLsizei>(image->glLevels), f.internal,
                           static_cast<GLsizei>(image->width), static_cast<GLsizei>(image->height),
                           static_cast<GLsizei>(image->depth));
    else
        glTextureStorage2D(image->name, static_cast<GLsizei>(image->glLevels), f.internal,
                           static_cast<GLsizei>(image->width), static_cast<GLsizei>(image->height));
    // Keeps sampling within the levels that exist.
    glTextureParameteri(image->name, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(image->glLevels - 1));
    if (!f.depth)
        glTextureParameteriv(image->name, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
    // New resources hold zeros, as their bytes on the device's side do.
    if (!f.compressed)
        for (uint32_t level = 0; level < image->glLevels; ++level)
            glClearTexImage(image->name, static_cast<GLint>(level), f.format, f.type, nullptr);
}

// Clears every borrowed pointer to the image before deleting it. Targets also mark the framebuffer
// dirty, so that the draw framebuffer gives up its attachment at the next use.
void GLBackend::State::ForgetImage(GLImage* image)
{
    for (auto& texture : textures)
        if (texture == image)
            texture = nullptr;
    for (auto& target : targets)
        if (target.image == image)
        {
            target = SurfaceView{};
            framebufferDirty = true;
        }
    if (depth.image == image)
    {
        depth = SurfaceView{};
        framebufferDirty = true;
    }
    // Deleting a texture unbinds it in GL, and the record has to say the same. GL may give the
    // name to a new texture, and BindTextures would then take that one for already bound.
    for (GLuint& unit : boundUnits)
        if (unit == image->name)
            unit = 0;
    if (image->name)
    {
        // Detached first, so that the deleted name leaves no attachment behind.
        glNamedFramebufferTexture(readFbo, GL_COLOR_ATTACHMENT0, 0, 0);
        glNamedFramebufferTexture(writeFbo, GL_COLOR_ATTACHMENT0, 0, 0);
        glNamedFramebufferTexture(readFbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        glNamedFramebufferTexture(writeFbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
        glDeleteTextures(1, &image->name);
    }
    images.erase(image);
    delete image;
}

// Removes every linked program that has the shader as either half, since the map is keyed by its
// address and a later shader could be allocated at the same one. The caller deletes the shader
// itself afterwards.
void GLBackend::State::ForgetShader(GLShader* shader)
{
    for (auto it = programs.begin(); it != programs.end();)
    {
        if (it->first.first == shader || it->first.second == shader)
        {
            if (&it->second == program)
                program = nullptr;
            if (&it->second == layoutProgram)
                layoutProgram = nullptr;
            if (it->second.name)
            {
                if (boundProgram == it->second.name)
                {
                    // GL keeps a program alive while it is in use, so it is taken out of use
                    // before deletion. Clearing boundProgram also prevents a new program with the
                    // same name from passing for the bound one.
                    glUseProgram(0);
                    boundProgram = 0;
                }
                glDeleteProgram(it->second.name);
            }
            it = programs.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (vs == shader)
        vs = nullptr;
    if (ps == shader)
        ps = nullptr;
    // Raised even when the shader was not current; the cost is one more lookup at the next draw.
    programDirty = true;
}

void GLBackend::State::Upload(const CmdUpload& c, const uint8_t* bytes)
{
    GLImage* image = c.view.image;
    if (!image || !image->name)
        return;
    const GLFormat f = GLFormatOf(image->format);
    const GLint level = static_cast<GLint>(c.view.level);
    const GLsizei w = static_cast<GLsizei>(c.width), h = static_cast<GLsizei>(c.height),
                  d = static_cast<GLsizei>(c.depth);
    const GLint x = static_cast<GLint>(c.x), y = static_cast<GLint>(c.y);
    if (f.compressed)
    {
        // Block formats count in blocks of 4 x 4, with partial blocks rounded up. A box of 10 x 6
        // in DXT1, 8 bytes to a block, is 3 x 2 blocks or 48 bytes. GL rejects the upload if the
        // size does not agree.
        const GLsizei size = static_cast<GLsizei>(((c.width + 3) / 4) * ((c.height + 3) / 4) * f.bytes * c.depth);
        // The direct-state calls treat a cube as an array of six layers, so the face takes the
        // place of z there, while volumes use the box's own z.
        if (image->kind == ImageKind::Flat)
            glCompressedTextureSubImage2D(image->name, level, x, y, w, h, f.internal, size, bytes);
        else
            glCompressedTextureSubImage3D(image->name, level, x, y,
                                          static_cast<GLint>(image->kind == ImageKind::Cube ? c.view.face : c.z), w, h,
                                          d, f.internal, size, bytes);
    }
    else if (image->kind == ImageKind::Flat)
    {
        glTextureSubImage2D(image->name, level, x, y, w, h, f.format, f.type, bytes);
    }
    else
    {
        glTextureSubImage3D(image->name, level, x, y,
                            static_cast<GLint>(image->kind == ImageKind::Cube ? c.view.face : c.z), w, h, d, f.format,
                            f.type, bytes);
    }
    // The lower levels are not rebuilt here. BindTextures does it when the image is next sampled,
    // so a run of uploads costs one rebuild.
    if (image->generateMips && level == 0)
        image->mipsStale = true;
}

void GLBackend::State::ReadBack(const CmdReadBack& c)
{
    GLImage* image = c.view.image;
    if (!image || !image->name || !c.into)
        return;
    const GLFormat f = GLFormatOf(image->format);
    const uint32_t level = c.view.level;
    // A level's size halves with each step and stops at 1: level 3 of a 16 x 4 image is 2 x 1.
    const uint32_t w = std::max(1u, image->width >> level), h = std::max(1u, image->height >> level);
    const uint32_t d = image->kind == ImageKind::Volume ? std::max(1u, image->depth >> level) : 1;
    const GLint z = image->kind == ImageKind::Cube ? static_cast<GLint>(c.view.face) : 0;
    // GL writes its rows without gaps, while the caller's memory has a pitch of its own, so the
    // level lands here first.
    std::vector<uint8_t> tight(size_t(c.rowBytes) * c.rows * std::max(c.slices, 1u));
    if (f.compressed)
        glGetCompressedTextureSubImage(image->name, static_cast<GLint>(level), 0, 0, z, static_cast<GLsizei>(w),
                                       static_cast<GLsizei>(h), static_cast<GLsizei>(d),
                                       static_cast<GLsizei>(tight.size()), tight.data());
    else
        glGetTextureSubImage(image->name, static_cast<GLint>(level), 0, 0, z, static_cast<GLsizei>(w),
                             static_cast<GLsizei>(h), static_cast<GLsizei>(d), f.format, f.type,
                             static_cast<GLsizei>(tight.size()), tight.data());
    // Copies row by row from the tight layout to the pitched one. With 12 bytes to a row and a
    // pitch of 16, row 3 is read at 36 and written at 48; the bytes between rows are left as they
    // were. For block formats a row is a row of blocks.
    for (uint32_t slice = 0; slice < std::max(c.slices, 1u); ++slice)
        for (uint32_t row = 0; row < c.rows; ++row)
            std::memcpy(c.into + (size_t(slice) * c.rows + row) * c.pitch,
                        tight.data() + (size_t(slice) * c.rows + row) * c.rowBytes, c.rowBytes);
}

void GLBackend::State::Present(const CmdPresent& c)
{
    GLImage* image = c.backBuffer.image;
    if (!c.window || !image || !image->name || image->kind != ImageKind::Flat || GLFormatOf(image->format).compressed)
    {
        // The frame goes to the rasteriser; no window shows it.
        glFlush();
        return;
    }
    // Rows come from the top (the targets are drawn with an upper-left origin) as 0xAARRGGBB
    // words, whatever the back buffer's format: GL converts.
    const uint32_t level = c.backBuffer.level;
    const uint32_t w = std::max(1u, image->width >> level), h = std::max(1u, image->height >> level);
    shownPixels.resize(size_t(w) * h);
    // Reading into client memory makes GL finish the drawing of this image first, so the pixels
    // are those of the completed frame.
    glGetTextureSubImage(image->name, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         static_cast<GLsizei>(shownPixels.size() * sizeof(uint32_t)), shownPixels.data());
    // A window destroyed since the device presented refuses the frame.
    Win32::PresentPixels(c.window, shownPixels.data(), static_cast<int32_t>(w), static_cast<int32_t>(h));
}

void GLBackend::State::UploadBuffer(const CmdUploadBuffer& c, const uint8_t* bytes)
{
    GLBuffer* buffer = c.buffer;
    // The offset is tested first, so that the subtraction cannot wrap. With a size of 100 and an
    // offset of 90, 10 bytes pass and 11 are dropped.
    if (!buffer || !buffer->name || c.offset > buffer->size || c.size > buffer->size - c.offset)
        return;
    if (c.discard)
    {
        // A discarding lock gives the buffer new memory; draws already made keep the old.
        glNamedBufferData(buffer->name, buffer->size, nullptr, GL_DYNAMIC_DRAW);
        // Just the given bytes are filled in; the rest of the new memory is undefined, which the
        // discard flag allows.
        glNamedBufferSubData(buffer->name, c.offset, c.size, bytes);
    }
    else if (c.noOverwrite)
    {
        // Unsynchronised mapping lets the write go ahead while earlier draws are still running.
        // This is right only because the caller has promised that those draws do not read this
        // range.
        void* at = glMapNamedBufferRange(buffer->name, c.offset, c.size,
                                         GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
        if (at)
        {
            std::memcpy(at, bytes, c.size);
            glUnmapNamedBuffer(buffer->name);
        }
        else
        {
            // Mapping can fail; the ordinary upload gives the same bytes, perhaps with a wait.
            glNamedBufferSubData(buffer->name, c.offset, c.size, bytes);
        }
    }
    else
    {
        // Without a promise from the caller, GL has to keep the order: earlier draws see the old
        // bytes and later ones the new.
        glNamedBufferSubData(buffer->name, c.offset, c.size, bytes);
    }
}

// ---- States ----------------------------------------------------------------------------------------

void GLBackend::State::SetRenderState(DWORD state, DWORD value)
{
    // An unchanged value marks nothing dirty, so redundant settings cost no GL work later.
    if (state >= kRenderStateCount || rs[state] == value)
        return;
    rs[state] = value;
    groups |= GLGroupOf(state);
    if (GLRuntimeState(state))
        ++runtimeVersion;
    // Each bit of the mask switches one clip distance, at once and not through a group. A mask of
    // 5 turns on planes 0 and 2.
    if (state == D3DRS_CLIPPLANEENABLE)
        for (uint32_t i = 0; i < kClipPlaneCount; ++i)
            Enable(GL_CLIP_DISTANCE0 + i, (value >> i) & 1);
    if (GLFixedState(state))
        ++fixedVersion;
    // The specular flag is part of the generated pixel shader's key. While the device has its own
    // pixel shader this does not matter, and removing that shader marks the program dirty anyway.
    if (state == D3DRS_SPECULARENABLE && !ps)
        programDirty = true;
}

void GLBackend::State::SetSamplerState(uint32_t slot, DWORD type, DWORD value)
{
    if (slot >= kSamplerSlots || type >= kSamplerStateCount)
        return;
    // Recorded before the switch because the filter case reads the slot's other values together
    // with the new one.
    ss[slot][type] = value;
    const GLuint sampler = samplers[slot];
    const auto& s = ss[slot];
    switch (type)
    {
    case D3DSAMP_ADDRESSU: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(GLAddress(value))); break;
    case D3DSAMP_ADDRESSV: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(GLAddress(value))); break;
    case D3DSAMP_ADDRESSW: glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(GLAddress(value))); break;
    case D3DSAMP_BORDERCOLOR: {
        float colour[4];
        GLColour(value, colour);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, colour);
        break;
    }
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER:
    case D3DSAMP_MAXANISOTROPY: {
        // GL joins the minifying and the mip filter in one setting, so a change of one has to be
        // worked out from both. Linear minifying with point mips gives GL_LINEAR_MIPMAP_NEAREST;
        // without a mip filter the result is GL_LINEAR, which reads the base level alone.
        const DWORD mag = s[D3DSAMP_MAGFILTER], min = s[D3DSAMP_MINFILTER], mip = s[D3DSAMP_MIPFILTER];
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, mag == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
        const bool linear = min != D3DTEXF_POINT;
        GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
        if (mip == D3DTEXF_POINT)
            minFilter = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        else if (mip >= D3DTEXF_LINEAR)
            minFilter = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        const bool anisotropic = min == D3DTEXF_ANISOTROPIC || mag == D3DTEXF_ANISOTROPIC;
        // Anisotropy applies when either filter asks for it, held between 1 and 16; otherwise 1
        // switches it off.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY,
                            anisotropic ? std::clamp(float(s[D3DSAMP_MAXANISOTROPY]), 1.0f, 16.0f) : 1.0f);
        break;
    }
    case D3DSAMP_MIPMAPLODBIAS: glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, GLFloatOf(value)); break;
    // Direct3D's maximum level is the most detailed one allowed, which GL calls the minimum level
    // of detail. A value of 2 keeps levels 0 and 1 from being sampled.
    case D3DSAMP_MAXMIPLEVEL: glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(value)); break;
    case D3DSAMP_SRGBTEXTURE: {
        const int unit = GLUnitOfSlot(slot);
        if (unit < 0)
            break;
        const uint32_t before = srgbRead;
        // Decoding is done in the shader and not by the texture, so the setting becomes a bit of
        // the mask: unit 3 adds 8. The version rises only if the mask changed, which spares the
        // programs an upload.
        srgbRead = value ? srgbRead | (1u << unit) : srgbRead & ~(1u << unit);
        if (srgbRead != before)
            ++runtimeVersion;
        break;
    }
    default: break;
    }
}

void GLBackend::State::Enable(GLenum capability, bool on)
{
    // The first use of a capability inserts it and falls through to GL, whatever the value,
    // because GL's own setting is not known to the map. Later uses call GL only on a change.
    auto [it, made] = enabled.try_emplace(capability, on);
    if (!made && it->second == on)
        return;
    it->second = on;
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Brings the dirty groups to GL. It has to run after ApplyFramebuffer, which raises the depth,
// stencil and raster groups when the targets change, since those depend on the depth surface.
void GLBackend::State::ApplyGroups()
{
    if (!groups)
        return;
    const uint32_t g = groups;
    groups = 0;
    if (g & kGroupDepth)
    {
        // Needs a depth surface as well as the state. GL's depth writes happen only with the test
        // on, so this also stops writes when there is no surface.
        Enable(GL_DEPTH_TEST, rs[D3DRS_ZENABLE] != D3DZB_FALSE && depth.image);
        glDepthFunc(GLCompare(rs[D3DRS_ZFUNC]));
        glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    }
    if (g & kGroupStencil)
    {
        // A surface without device stencil switches the test off, even if GL's storage holds
        // stencil bits.
        const bool stencil = depth.image && GLFormatOf(depth.image->format).stencil;
        Enable(GL_STENCIL_TEST, rs[D3DRS_STENCILENABLE] && stencil);
        if (rs[D3DRS_STENCILENABLE] && stencil)
        {
            const GLint ref = static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF);
            const GLuint mask = rs[D3DRS_STENCILMASK], write = rs[D3DRS_STENCILWRITEMASK];
            glStencilMask(write);
            glStencilFuncSeparate(GL_FRONT, GLCompare(rs[D3DRS_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_FRONT, GLStencilOp(rs[D3DRS_STENCILFAIL]), GLStencilOp(rs[D3DRS_STENCILZFAIL]),
                                GLStencilOp(rs[D3DRS_STENCILPASS]));
            // The counter-clockwise states serve the back faces when two-sided stencil is on.
            const bool two = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
            glStencilFuncSeparate(GL_BACK, GLCompare(rs[two ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref, mask);
            glStencilOpSeparate(GL_BACK, GLStencilOp(rs[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                                GLStencilOp(rs[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                                GLStencilOp(rs[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
        }
    }
    if (g & kGroupBlend)
    {
        Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
        if (rs[D3DRS_ALPHABLENDENABLE])
        {
            DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
            // The "both" factors set the destination factor too.
            if (src == D3DBLEND_BOTHSRCALPHA)
                dst = D3DBLEND_INVSRCALPHA;
            else if (src == D3DBLEND_BOTHINVSRCALPHA)
                dst = D3DBLEND_SRCALPHA;
            // Alpha follows the colour's factors, with the pairing above already applied, unless
            // the separate state is on. The alpha factors can then name a pair of their own.
            DWORD srcAlpha = src, dstAlpha = dst, opAlpha = rs[D3DRS_BLENDOP];
            if (rs[D3DRS_SEPARATEALPHABLENDENABLE])
            {
                srcAlpha = rs[D3DRS_SRCBLENDALPHA];
                dstAlpha = rs[D3DRS_DESTBLENDALPHA];
                opAlpha = rs[D3DRS_BLENDOPALPHA];
                if (srcAlpha == D3DBLEND_BOTHSRCALPHA)
                    dstAlpha = D3DBLEND_INVSRCALPHA;
                else if (srcAlpha == D3DBLEND_BOTHINVSRCALPHA)
                    dstAlpha = D3DBLEND_SRCALPHA;
            }
            const std::array<GLenum, 4> factors = {GLBlendFactor(src), GLBlendFactor(dst), GLBlendFactor(srcAlpha),
                                                   GLBlendFactor(dstAlpha)};
            // The blend calls are skipped if the translated values are what GL already has, since
            // many changes of the group lead back to the same setting.
            if (factors != blendFactors)
            {
                blendFactors = factors;
                glBlendFuncSeparate(factors[0], factors[1], factors[2], factors[3]);
            }
            const std::array<GLenum, 2> ops = {GLBlendOp(rs[D3DRS_BLENDOP]), GLBlendOp(opAlpha)};
            if (ops != blendOps)
            {
                blendOps = ops;
                glBlendEquationSeparate(ops[0], ops[1]);
            }
            std::array<float, 4> factor{};
            GLColour(rs[D3DRS_BLENDFACTOR], factor.data());
            if (factor != blendColour)
            {
                blendColour = factor;
                glBlendColor(factor[0], factor[1], factor[2], factor[3]);
            }
        }
    }
    if (g & kGroupRaster)
    {
        const DWORD cull = rs[D3DRS_CULLMODE];
        Enable(GL_CULL_FACE, cull != D3DCULL_NONE);
        // Counter-clockwise culling removes the back faces.
        if (cull != D3DCULL_NONE)
            glCullFace(cull == D3DCULL_CCW ? GL_BACK : GL_FRONT);
        const DWORD fill = rs[D3DRS_FILLMODE];
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : (fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL));
        const float bias = GLFloatOf(rs[D3DRS_DEPTHBIAS]), slope = GLFloatOf(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
        if (bias != 0.0f || slope != 0.0f)
        {
            // The bias is in units of the depth range; GL's in steps of the depth buffer.
            const DWORD format = depth.image ? depth.image->format : D3DFMT_D24S8;
            // Turns the bias into depth-buffer steps: 2^16 - 1 for the 16-bit formats, else 2^24 -
            // 1. A bias of 0.0001 on D3DFMT_D16 becomes about 6.6 steps. The factor depends on the
            // surface, which is why a new one raises this group.
            const float steps = format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE ? 65535.0f : 16777215.0f;
            glPolygonOffset(slope, bias * steps);
        }
        const bool offset = bias != 0.0f || slope != 0.0f;
        // GL has a switch for each polygon mode, and Direct3D's bias applies whatever the fill
        // mode, so the three move together.
        Enable(GL_POLYGON_OFFSET_FILL, offset);
        Enable(GL_POLYGON_OFFSET_LINE, offset);
        Enable(GL_POLYGON_OFFSET_POINT, offset);
        // The point size also comes as float bits. It serves programs that do not write a size
        // themselves; PrepareDraw chooses between the two.
        glPointSize(std::clamp(GLFloatOf(rs[D3DRS_POINTSIZE]), 1.0f, 64.0f));
    }
    if (g & kGroupColourMask)
    {
        const DWORD masks[4] = {rs[D3DRS_COLORWRITEENABLE], rs[D3DRS_COLORWRITEENABLE1], rs[D3DRS_COLORWRITEENABLE2],
                                rs[D3DRS_COLORWRITEENABLE3]};
        for (GLuint i = 0; i < 4; ++i)
            glColorMaski(i, masks[i] & 1, (masks[i] >> 1) & 1, (masks[i] >> 2) & 1, (masks[i] >> 3) & 1);
    }
    if (g & kGroupScissor)
    {
        Enable(GL_SCISSOR_TEST, rs[D3DRS_SCISSORTESTENABLE] != 0);
        // A rectangle turned inside out becomes empty, because GL rejects a negative width or
        // height and would keep the previous box.
        glScissor(scissor.left, scissor.top, std::max<LONG>(0, scissor.right - scissor.left),
                  std::max<LONG>(0, scissor.bottom - scissor.top));
    }
    if (g & kGroupViewport)
    {
        glViewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y),
                   static_cast<GLsizei>(viewport.Width), static_cast<GLsizei>(viewport.Height));
        glDepthRangef(viewport.MinZ, viewport.MaxZ);
    }
}

// ---- Targets ---------------------------------------------------------------------------------------

void GLBackend::State::Attach(GLuint fbo, GLenum attachment, SurfaceView view)
{
    // An empty view, or an image without a texture, detaches whatever was at this point. Fill,
    // Blit and TestScene use that to clean up.
    if (!view.image || !view.image->name)
    {
        glNamedFramebufferTexture(fbo, attachment, 0, 0);
        return;
    }
    // A single face is attached as a layer; attaching the whole cube would make a layered
    // framebuffer.
    if (view.image->kind == ImageKind::Cube)
        glNamedFramebufferTextureLayer(fbo, attachment, view.image->name, static_cast<GLint>(view.level),
                                       static_cast<GLint>(view.face));
    else
        glNamedFramebufferTexture(fbo, attachment, view.image->name, static_cast<GLint>(view.level));
}

// Rebuilds the draw framebuffer from the recorded targets when one has changed, and tells whether
// it can be drawn to. A false answer makes the caller skip its work.
bool GLBackend::State::ApplyFramebuffer()
{
    if (!framebufferDirty)
        return framebufferComplete;
    framebufferDirty = false;
    // Slots without a texture stay GL_NONE, so a gap between targets keeps the others at their own
    // output numbers.
    GLenum buffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (GLuint i = 0; i < 4; ++i)
    {
        Attach(drawFbo, GL_COLOR_ATTACHMENT0 + i, targets[i]);
        if (targets[i].image && targets[i].image->name)
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
    }
    // Clears depth and stencil together before attaching. Going from a packed format to a
    // depth-only one would otherwise leave the old stencil attached beside the new depth.
    glNamedFramebufferTexture(drawFbo, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    if (depth.image && depth.image->name)
        Attach(drawFbo, GLFormatOf(depth.image->format).stencil || depth.image->format == D3DFMT_D24X8
                            ? GL_DEPTH_STENCIL_ATTACHMENT
                            : GL_DEPTH_ATTACHMENT,
               depth);
    glNamedFramebufferDrawBuffers(drawFbo, 4, buffers);
    framebufferComplete = glCheckNamedFramebufferStatus(drawFbo, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Depth and stencil tests follow whether there is a depth surface.
    groups |= kGroupDepth | kGroupStencil | kGroupRaster;
    return framebufferComplete;
}

// Called after draws and colour clears. It marks images with a generated chain whose level 0 was a
// target, so that BindTextures rebuilds the chain before they are sampled.
void GLBackend::State::MarkTargetsWritten()
{
    for (const SurfaceView& target : targets)
        if (target.image && target.image->generateMips && target.level == 0)
            target.image->mipsStale = true;
}

// Direct3D limits a clear to the viewport, the scissor when it is on, and the given rectangles,
// whereas GL's clear heeds the scissor alone. The intersection is therefore worked out here and
// set as the scissor box.
void GLBackend::State::Clear(const CmdClear& c, const D3DRECT* rects)
{
    if (!ApplyFramebuffer())
        return;
    // With a viewport from 0 to 640 and a scissor from 100 to 200, the clear covers columns 100 to
    // 199.
    LONG left = static_cast<LONG>(viewport.X), top = static_cast<LONG>(viewport.Y);
    LONG right = left + static_cast<LONG>(viewport.Width), bottom = top + static_cast<LONG>(viewport.Height);
    if (rs[D3DRS_SCISSORTESTENABLE])
    {
        left = std::max(left, scissor.left);
        top = std::max(top, scissor.top);
        right = std::min(right, scissor.right);
        bottom = std::min(bottom, scissor.bottom);
    }
    // A clear writes whatever the masks say.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // The box limits the clear even if the device's scissor test is off, so the switch goes on
    // regardless and its group is raised at the end.
    Enable(GL_SCISSOR_TEST, true);
    float colour[4];
    GLColour(c.colour, colour);
    auto area = [&](LONG l, LONG t, LONG r, LONG b) {
        // Drops an area that the intersections left empty; the sizes below would be zero or
        // negative.
        if (l >= r || t >= b)
            return;
        glScissor(l, t, r - l, b - t);
        if (c.flags & D3DCLEAR_TARGET)
            for (GLint i = 0; i < 4; ++i)
                if (targets[i].image && targets[i].image->name)
                    glClearBufferfv(GL_COLOR, i, colour);
        const bool z = (c.flags & D3DCLEAR_ZBUFFER) != 0, s = (c.flags & D3DCLEAR_STENCIL) != 0;
        if (depth.image && depth.image->name)
        {
            const GLint stencil = static_cast<GLint>(c.stencil & 0xFF);
            // Clears both in one call, which GL offers for packed formats, with the stencil cut to
            // eight bits.
            if (z && s)
                glClearBufferfi(GL_DEPTH_STENCIL, 0, c.z, stencil);
            else if (z)
                glClearBufferfv(GL_DEPTH, 0, &c.z);
            else if (s)
                glClearBufferiv(GL_STENCIL, 0, &stencil);
        }
    };
    // No rectangles means the whole area; the loop below then has nothing to do.
    if (c.count == 0)
        area(left, top, right, bottom);
    for (DWORD i = 0; i < c.count; ++i)
        area(std::max(left, rects[i].x1), std::max(top, rects[i].y1), std::min(right, rects[i].x2),
             std::min(bottom, rects[i].y2));
    if (c.flags & D3DCLEAR_TARGET)
        MarkTargetsWritten();
    // The masks and the scissor were set past the recorded states. These groups make the next draw
    // put the device's values back.
    groups |= kGroupColourMask | kGroupDepth | kGroupStencil | kGroupScissor;
}

void GLBackend::State::Fill(const CmdFill& c)
{
    if (!c.view.image || !c.view.image->name)
        return;
    // Uses the scratch framebuffer, so the device's targets stay attached and the draw framebuffer
    // need not be rebuilt.
    Attach(writeFbo, GL_COLOR_ATTACHMENT0, c.view);
    glNamedFramebufferDrawBuffer(writeFbo, GL_COLOR_ATTACHMENT0);
    // glClearBufferfv writes to the bound framebuffer, so the scratch one is bound for this clear
    // and drawFbo is put back right after it.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, writeFbo);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Enable(GL_SCISSOR_TEST, true);
    glScissor(c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top);
    float colour[4];
    GLColour(c.colour, colour);
    glClearBufferfv(GL_COLOR, 0, colour);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    Attach(writeFbo, GL_COLOR_ATTACHMENT0, SurfaceView{});
    if (c.view.image->generateMips && c.view.level == 0)
        c.view.image->mipsStale = true;
    // The mask of target 0 and the scissor were changed for the fill and must be applied again by
    // the next draw.
    groups |= kGroupColourMask | kGroupScissor;
}

void GLBackend::State::Blit(const CmdBlit& c)
{
    if (!c.from.image || !c.from.image->name || !c.to.image || !c.to.image->name)
        return;
    const GLFormat from = GLFormatOf(c.from.image->format);
    const GLenum attachment = from.depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    // Packed depth-stencil storage is attached at the combined point, depth-only storage at the
    // depth point. D3DFMT_D24X8 belongs to the first kind through its storage, though it shows no
    // stencil.
    const GLenum depthAttachment =
        from.stencil || c.from.image->format == D3DFMT_D24X8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    Attach(readFbo, from.depth ? depthAttachment : attachment, c.from);
    Attach(writeFbo, from.depth ? depthAttachment : attachment, c.to);
    if (!from.depth)
    {
        glNamedFramebufferReadBuffer(readFbo, GL_COLOR_ATTACHMENT0);
        glNamedFramebufferDrawBuffer(writeFbo, GL_COLOR_ATTACHMENT0);
    }
    else
    {
        // With depth alone attached there is no colour buffer to name, so both sides are set to
        // none.
        glNamedFramebufferReadBuffer(readFbo, GL_NONE);
        glNamedFramebufferDrawBuffer(writeFbo, GL_NONE);
    }
    // The scissor clips the destination of a GL blit, but the device's scissor has no part in this
    // copy.
    Enable(GL_SCISSOR_TEST, false);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLbitfield mask = from.depth ? (GL_DEPTH_BUFFER_BIT | (from.stencil ? GL_STENCIL_BUFFER_BIT : 0))
                                       : GL_COLOR_BUFFER_BIT;
    const bool same = (c.source.right - c.source.left) == (c.dest.right - c.dest.left) &&
                      (c.source.bottom - c.source.top) == (c.dest.bottom - c.dest.top);
    // GL refuses a linear filter for depth. For equal sizes nearest copies the texels exactly, so
    // the caller's filter counts only when the colour image is scaled, for instance from 128 x 128
    // to 64 x 64.
    const GLenum filter = from.depth || same || c.filter == D3DTEXF_POINT || c.filter == D3DTEXF_NONE ? GL_NEAREST
                                                                                                       : GL_LINEAR;
    glBlitNamedFramebuffer(readFbo, writeFbo, c.source.left, c.source.top, c.source.right, c.source.bottom,
                           c.dest.left, c.dest.top, c.dest.right, c.dest.bottom, mask, filter);
    // Both images are let go, so that the scratch framebuffers hold no reference to them between
    // commands.
    Attach(readFbo, from.depth ? depthAttachment : attachment, SurfaceView{});
    Attach(writeFbo, from.depth ? depthAttachment : attachment, SurfaceView{});
    if (c.to.image->generateMips && c.to.level == 0)
        c.to.image->mipsStale = true;
    groups |= kGroupColourMask | kGroupScissor;
}

void GLBackend::State::TestScene(const CmdTestScene& c)
{
    if (!c.view.image || !c.view.image->name)
        return;
    // The program is made at the first use and kept for the life of the context.
    if (!testScene)
    {
        auto compile = [](GLenum type, const char* source) {
            const GLuint shader = glCreateShader(type);
            glShaderSource(shader, 1, &source, nullptr);
            glCompileShader(shader);
            return shader;
        };
        const GLuint vertex = compile(GL_VERTEX_SHADER, kGLTestSceneVertex);
        const GLuint pixel = compile(GL_FRAGMENT_SHADER, kGLTestScenePixel);
        testScene = glCreateProgram();
        glAttachShader(testScene, vertex);
        glAttachShader(testScene, pixel);
        glLinkProgram(testScene);
        // The linked program keeps the shaders alive; they go away with it.
        glDeleteShader(vertex);
        glDeleteShader(pixel);
    }
    Attach(writeFbo, GL_COLOR_ATTACHMENT0, c.view);
    glNamedFramebufferDrawBuffer(writeFbo, GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, writeFbo);
    glUseProgram(testScene);
    // Records the change so that the next draw sees a different program and binds its own again.
    boundProgram = testScene;
    // These calls go past Enable and its map. ForgetSwitches below clears the map, and raising all
    // the groups makes the next draw set its states afresh.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, static_cast<GLsizei>(c.width), static_cast<GLsizei>(c.height));
    glDepthRangef(0.0f, 1.0f);
    // Four vertices without attributes; the shader derives the corners from their numbers.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
    Attach(writeFbo, GL_COLOR_ATTACHMENT0, SurfaceView{});
    ForgetSwitches();
    groups = kGroupAll;
}

// ---- Programs --------------------------------------------------------------------------------------

GLShader* GLBackend::State::FixedVertex()
{
    FixedVertexKey key;
    if (declaration)
        for (const D3DVERTEXELEMENT9& e : declaration->elements)
            if (e.Stream != 0xFF)
                key.semantics.push_back(static_cast<uint16_t>(e.Usage << 8 | e.UsageIndex));
    // Sorting and removing duplicates gives equal sets of semantics equal keys, which the
    // comparison below needs.
    std::sort(key.semantics.begin(), key.semantics.end());
    key.semantics.erase(std::unique(key.semantics.begin(), key.semantics.end()), key.semantics.end());
    for (auto& [k, shader] : fixedVertex)
        if (k == key)
            return shader.get();
    auto shader = std::make_unique<GLShader>();
    shader->code = FixedVertexShader(key);
    fixedVertex.emplace_back(key, std::move(shader));
    return fixedVertex.back().second.get();
}

// Finds or generates the pixel stage for the current texture stages. The key holds what shapes the
// code; values such as the texture factor and stage constants stay out of it and arrive as
// uniforms, so changing them does not compile anything.
GLShader* GLBackend::State::FixedPixel()
{
    FixedPixelKey key;
    for (uint32_t s = 0; s < kStageCount; ++s)
    {
        const auto& t = ts[s];
        // The first disabled stage ends the cascade, and later ones are ignored even if they are
        // set up.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || t[D3DTSS_COLOROP] == 0)
            break;
        FixedPixelKey::Stage stage;
        stage.colourOp = t[D3DTSS_COLOROP];
        stage.colourArg0 = t[D3DTSS_COLORARG0];
        stage.colourArg1 = t[D3DTSS_COLORARG1];
        stage.colourArg2 = t[D3DTSS_COLORARG2];
        stage.alphaOp = t[D3DTSS_ALPHAOP];
        stage.alphaArg0 = t[D3DTSS_ALPHAARG0];
        stage.alphaArg1 = t[D3DTSS_ALPHAARG1];
        stage.alphaArg2 = t[D3DTSS_ALPHAARG2];
        stage.resultArg = t[D3DTSS_RESULTARG];
        // The low half is the index of the coordinate set; the high half, which holds generation
        // flags, is left out.
        stage.texCoordIndex = t[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
        // The kind of the bound image chooses the sampler type in the generated code: 2 for flat,
        // 3 for cube and 4 for volume. This is why binding a texture can make the program dirty.
        if (const GLImage* image = textures[s]; image && image->name)
            stage.texture = image->kind == ImageKind::Cube ? 3 : (image->kind == ImageKind::Volume ? 4 : 2);
        key.stages.push_back(stage);
    }
    key.specular = rs[D3DRS_SPECULARENABLE] != 0;
    for (auto& [k, shader] : fixedPixel)
        if (k == key)
            return shader.get();
    auto shader = std::make_unique<GLShader>();
    shader->code = FixedPixelShader(key);
    fixedPixel.emplace_back(key, std::move(shader));
    return fixedPixel.back().second.get();
}

// Completes the two translated bodies with the runtime text, compiles and links them, and looks up
// the uniforms. On failure it reports the reason once, sets failed and leaves the name at 0.
void GLBackend::State::Link(Program& p)
{
    const TranslatedShader& v = p.vs->code;
    const TranslatedShader& f = p.ps->code;
    std::string vertex = kGLVertexRuntime;
    vertex += v.body;
    std::string pixel = "#version 450 core\n";
    // The pixel stage's inputs: what the vertex stage writes, else zero (the fog factor: none).
    std::set<std::string> declared;
    // Adds one input of the pixel stage. GLSL will not link an input that the vertex stage does
    // not write, so a missing one becomes a constant of the same name and the body compiles
    // unchanged.
    auto input = [&](uint32_t usage, uint32_t index) {
        const std::string name = VaryingName(usage, index);
        // The same input may be asked for twice, as with fog below, and a second declaration would
        // not compile.
        if (!declared.insert(name).second)
            return;
        const bool written = std::any_of(v.outputs.begin(), v.outputs.end(), [&](const ShaderVarying& out) {
            return out.usage == usage && out.usageIndex == index;
        });
        if (written)
            pixel += "in vec4 " + name + ";\n";
        else
            pixel += "const vec4 " + name + " = vec4(" + (usage == D3DDECLUSAGE_FOG ? "1.0" : "0.0") + ");\n";
    };
    for (const ShaderVarying& in : f.inputs)
        input(in.usage, in.usageIndex);
    // The runtime reads the fog factor whether or not the shader does, so it is declared in any
    // case. If it is not written, the constant 1 means no fog.
    input(D3DDECLUSAGE_FOG, 0);
    pixel += kGLPixelRuntime;
    pixel += f.body;

    auto compile = [this, &p](GLenum type, const std::string& source) -> GLuint {
        const GLuint shader = glCreateShader(type);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok)
        {
            char log[512] = {};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            std::string first = log;
            // The first line of the log names the first error and keeps the report to a single
            // line.
            first = first.substr(0, first.find('\n'));
            Report(std::string("a ") + (type == GL_VERTEX_SHADER ? "vertex" : "pixel") +
                   " shader does not compile in GLSL: " + first);
            glDeleteShader(shader);
            p.failed = true;
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    // The pixel stage is not tried after a failed vertex stage, since the pair is lost already.
    const GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, pixel) : 0;
    if (!vs || !fs)
    {
        if (vs)
            glDeleteShader(vs);
        p.failed = true;
        return;
    }
    p.name = glCreateProgram();
    glAttachShader(p.name, vs);
    glAttachShader(p.name, fs);
    glLinkProgram(p.name);
    // The program holds on to the attached shaders until it is deleted, so the separate names can
    // go now.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = GL_FALSE;
    glGetProgramiv(p.name, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        char log[512] = {};
        glGetProgramInfoLog(p.name, sizeof log, nullptr, log);
        std::string first = log;
        Report("a shader pair does not link in GLSL: " + first.substr(0, first.find('\n')));
        glDeleteProgram(p.name);
        p.name = 0;
        p.failed = true;
        return;
    }
    // The order is that of the constant banks in the stream: float, integer and boolean of the
    // vertex stage, then of the pixel stage. ApplyUniforms indexes by the same numbers.
    const char* banks[6] = {"VC", "VI", "VB", "PC", "PI", "PB"};
    const uint32_t counts[6] = {v.floatRegisters, v.intRegisters, v.boolRegisters,
                                f.floatRegisters, f.intRegisters, f.boolRegisters};
    for (int b = 0; b < 6; ++b)
    {
        // The location is -1 if the shader does not use the bank; ApplyUniforms tests for that.
        p.bank[b] = glGetUniformLocation(p.name, banks[b]);
        p.bankCount[b] = counts[b];
    }
    p.pixelOffset = glGetUniformLocation(p.name, "qm_pixelOffset");
    p.clipEnable = glGetUniformLocation(p.name, "qm_clipEnable");
    p.clipPlane = glGetUniformLocation(p.name, "qm_clipPlane");
    p.srgbRead = glGetUniformLocation(p.name, "qm_srgbRead");
    p.srgbWrite = glGetUniformLocation(p.name, "qm_srgbWrite");
    p.pixelWork = glGetUniformLocation(p.name, "qm_pixelWork");
    p.alphaFunc = glGetUniformLocation(p.name, "qm_alphaFunc");
    p.alphaRef = glGetUniformLocation(p.name, "qm_alphaRef");
    p.fogMode = glGetUniformLocation(p.name, "qm_fogMode");
    p.fogColor = glGetUniformLocation(p.name, "qm_fogColor");
    p.fog = glGetUniformLocation(p.name, "qm_fog");
    p.ffWorldViewProj = glGetUniformLocation(p.name, "qm_ffWorldViewProj");
    p.ffMaterial = glGetUniformLocation(p.name, "qm_ffMaterial");
    p.ffAmbient = glGetUniformLocation(p.name, "qm_ffAmbient");
    p.ffLighting = glGetUniformLocation(p.name, "qm_ffLighting");
    p.ffSources = glGetUniformLocation(p.name, "qm_ffSources");
    p.ffViewport = glGetUniformLocation(p.name, "qm_ffViewport");
    p.ffDepthRange = glGetUniformLocation(p.name, "qm_ffDepthRange");
    p.ffTextureFactor = glGetUniformLocation(p.name, "qm_ffTextureFactor");
    p.ffStageConstant = glGetUniformLocation(p.name, "qm_ffStageConstant");
    p.pointSize = v.writesPointSize;
}

// Returns the program for the current pair of shaders, with a generated stage in the place of a
// missing one. The result may be a program that failed, which the caller must check.
GLBackend::State::Program* GLBackend::State::CurrentProgram()
{
    if (!programDirty && program)
        return program;
    GLShader* vertex = vs ? vs : FixedVertex();
    GLShader* pixel = ps ? ps : FixedPixel();
    // Without a vertex shader, the layout decides the generated stage.
    auto [it, made] = programs.try_emplace(std::make_pair(vertex, pixel));
    Program& p = it->second;
    // Linking happens once for a pair, at its first use. A pair that failed is found again with
    // its flag set and not retried.
    if (made)
    {
        p.vs = vertex;
        p.ps = pixel;
        Link(p);
    }
    programDirty = false;
    // Attribute locations come from the vertex shader's inputs, so another program may need the
    // same declaration laid out differently.
    if (&p != program)
        layoutDirty = true;
    program = &p;
    return program;
}

// Brings one program's uniforms up to date. Uniforms belong to a program in GL, so each compares
// its own versions and uploads the parts that moved on since it was last used.
void GLBackend::State::ApplyUniforms(Program& p)
{
    const float* floats[6] = {vertexFloats.data(), nullptr, nullptr, pixelFloats.data(), nullptr, nullptr};
    const int32_t* ints[6] = {nullptr, vertexInts.data(), vertexBools.data(), nullptr, pixelInts.data(),
                              pixelBools.data()};
    for (int b = 0; b < 6; ++b)
    {
        if (p.constantsApplied[b] == constantVersion[b])
            continue;
        // Noted before the test for use, so a program without this bank skips it quickly next
        // time.
        p.constantsApplied[b] = constantVersion[b];
        if (p.bank[b] < 0 || p.bankCount[b] == 0)
            continue;
        // Uploads the registers that the shader declares, from the first on, and not merely the
        // changed ones; the banks keep no record of ranges.
        const GLsizei count = static_cast<GLsizei>(p.bankCount[b]);
        if (b == 0 || b == 3)
            glProgramUniform4fv(p.name, p.bank[b], count, floats[b]);
        else if (b == 1 || b == 4)
            glProgramUniform4iv(p.name, p.bank[b], count, ints[b]);
        else
            glProgramUniform1iv(p.name, p.bank[b], count, ints[b]);
    }
    if (p.runtimeApplied != runtimeVersion)
    {
        p.runtimeApplied = runtimeVersion;
        // An empty viewport is skipped because its size is the divisor.
        if (p.pixelOffset >= 0 && viewport.Width && viewport.Height)
        {
            // Clip space is 2 wide, so a pixel is 2 / width. The constant is 2 * (0.5 - 0.0078125)
            // = 0.984375; at a width of 640 the shift is about 0.00154, or 0.492 of a pixel. The y
            // part is negative because clip space points up and the shift goes down. SetViewport
            // changes raise the runtime version for this.
            constexpr float kOffset = 2.0f * (0.5f - 1.0f / 128.0f);
            glProgramUniform2f(p.name, p.pixelOffset, kOffset / float(viewport.Width), -kOffset / float(viewport.Height));
        }
        if (p.srgbRead >= 0)
            glProgramUniform1i(p.name, p.srgbRead, static_cast<GLint>(srgbRead));
        if (p.clipEnable >= 0)
        {
            glProgramUniform1i(p.name, p.clipEnable, static_cast<GLint>(rs[D3DRS_CLIPPLANEENABLE] & 0x3F));
            glProgramUniform4fv(p.name, p.clipPlane, kClipPlaneCount, clipPlanes[0].data());
        }
        if (p.srgbWrite >= 0)
            glProgramUniform1i(p.name, p.srgbWrite, rs[D3DRS_SRGBWRITEENABLE] ? 1 : 0);
        if (p.alphaFunc >= 0)
        {
            // A disabled test is sent as the function that passes everything, so the shader needs
            // no separate switch.
            glProgramUniform1i(p.name, p.alphaFunc,
                               rs[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(rs[D3DRS_ALPHAFUNC]) : GLint(D3DCMP_ALWAYS));
            // The reference is a byte: 128 becomes about 0.502, to compare with the shader's alpha
            // between 0 and 1.
            glProgramUniform1f(p.name, p.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
        }
        GLint mode = 0;
        if (p.fogMode >= 0)
        {
            // Pixel shaders 3.0 do their own fog.
            const bool legacy = !p.ps->code.vertex && p.ps->code.major < 3;
            // Fog applies to the generated pixel stage and to pixel shaders below 3.0.
            if (rs[D3DRS_FOGENABLE] && (legacy || !ps))
            {
                const DWORD table = rs[D3DRS_FOGTABLEMODE];
                // Numbers the modes as qmPixel tests them: 2 exponential, 3 squared exponential, 4
                // linear, and 1 for the factor from the vertex stage when no table mode is set.
                // Zero remains for fog that is off.
                mode = table == 1 ? 2 : (table == 2 ? 3 : (table == 3 ? 4 : 1));
            }
            glProgramUniform1i(p.name, p.fogMode, mode);
            float colour[4];
            GLColour(rs[D3DRS_FOGCOLOR], colour);
            glProgramUniform4fv(p.name, p.fogColor, 1, colour);
            glProgramUniform3f(p.name, p.fog, GLFloatOf(rs[D3DRS_FOGSTART]), GLFloatOf(rs[D3DRS_FOGEND]),
                               GLFloatOf(rs[D3DRS_FOGDENSITY]));
        }
        // Lets the shader leave at once when the alpha test, fog and sRGB write are all off. It
        // has to follow the fog block, which works out the mode.
        if (p.pixelWork >= 0)
            glProgramUniform1i(p.name, p.pixelWork,
                               rs[D3DRS_ALPHATESTENABLE] || mode != 0 || rs[D3DRS_SRGBWRITEENABLE] ? 1 : 0);
        if (p.ffViewport >= 0)
        {
            glProgramUniform4f(p.name, p.ffViewport, float(viewport.X), float(viewport.Y), float(viewport.Width),
                               float(viewport.Height));
            glProgramUniform2f(p.name, p.ffDepthRange, viewport.MinZ, viewport.MaxZ);
        }
    }
    // These uniforms exist in generated stages. A translated shader has location -1 for them and
    // passes over each test.
    if (p.fixedApplied != fixedVersion)
    {
        p.fixedApplied = fixedVersion;
        if (p.ffWorldViewProj >= 0)
        {
            // Sent without transposing, so Direct3D's rows become GLSL's columns. Matrix times
            // vector in the shader then equals the row vector times matrix of Direct3D.
            const D3DMATRIX wvp = GLMultiply(GLMultiply(world, view), projection);
            glProgramUniformMatrix4fv(p.name, p.ffWorldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
        }
        if (p.ffMaterial >= 0)
        {
            // The order of the four colours is the order in which the shader's array is filled:
            // diffuse, ambient, specular, emissive.
            const D3DCOLORVALUE colours[4] = {material.Diffuse, material.Ambient, material.Specular, material.Emissive};
            glProgramUniform4fv(p.name, p.ffMaterial, 4, &colours[0].r);
        }
        if (p.ffAmbient >= 0)
        {
            float ambient[4];
            GLColour(rs[D3DRS_AMBIENT], ambient);
            glProgramUniform4fv(p.name, p.ffAmbient, 1, ambient);
        }
        if (p.ffLighting >= 0)
            glProgramUniform1i(p.name, p.ffLighting, rs[D3DRS_LIGHTING] ? 1 : 0);
        if (p.ffSources >= 0)
        {
            const bool vertexColour = rs[D3DRS_COLORVERTEX] != 0;
            // With vertex colours off the sources are sent as 0, the material, whatever their
            // states say.
            auto source = [&](DWORD state) { return vertexColour ? static_cast<GLint>(rs[state]) : 0; };
            glProgramUniform4i(p.name, p.ffSources, source(D3DRS_DIFFUSEMATERIALSOURCE),
                               source(D3DRS_AMBIENTMATERIALSOURCE), source(D3DRS_SPECULARMATERIALSOURCE),
                               source(D3DRS_EMISSIVEMATERIALSOURCE));
        }
        if (p.ffTextureFactor >= 0)
        {
            float factor[4];
            GLColour(rs[D3DRS_TEXTUREFACTOR], factor);
            glProgramUniform4fv(p.name, p.ffTextureFactor, 1, factor);
        }
        if (p.ffStageConstant >= 0)
        {
            float constants[8][4];
            for (uint32_t s = 0; s < kStageCount; ++s)
                GLColour(ts[s][D3DTSS_CONSTANT], constants[s]);
            glProgramUniform4fv(p.name, p.ffStageConstant, 8, &constants[0][0]);
        }
    }
}

// Sets up the vertex array in two parts. Buffers, strides and divisors follow the dirty streams;
// formats and locations follow the pair of declaration and program. A draw that only moves to
// another buffer therefore leaves the attributes alone.
void GLBackend::State::ApplyLayout(Program& p)
{
    for (uint32_t s = 0; s < kStreamCount; ++s)
    {
        if (!(streamsDirty & (1u << s)))
            continue;
        const Stream& stream = streams[s];
        glVertexArrayVertexBuffer(vao, s, stream.buffer ? stream.buffer->name : 0, stream.offset,
                                  static_cast<GLsizei>(stream.stride));
        const bool instance = (stream.frequency & D3DSTREAMSOURCE_INSTANCEDATA) != 0;
        // The low 30 bits are the step rate and the top two are flags. A setting of 0x80000001 on
        // an instance stream advances once per instance; other streams get divisor 0 and advance
        // per vertex.
        glVertexArrayBindingDivisor(vao, s, instance ? (stream.frequency & 0x3FFFFFFF) : 0);
    }
    streamsDirty = 0;
    if (indicesDirty)
    {
        glVertexArrayElementBuffer(vao, indices ? indices->name : 0);
        indicesDirty = false;
    }
    // The pointers are compared as well as the flag, because the layout depends on both objects.
    if (!layoutDirty && layoutDeclaration == declaration && layoutProgram == &p)
        return;
    layoutDirty = false;
    layoutDeclaration = declaration;
    layoutProgram = &p;
    uint32_t enabled = 0;
    if (declaration)
    {
        const std::vector<ShaderVarying>& inputs = p.vs->code.inputs;
        for (const D3DVERTEXELEMENT9& e : declaration->elements)
        {
            // Leaves out the end element and streams outside the recorded range.
            if (e.Stream == 0xFF || e.Stream >= kStreamCount)
                continue;
            // Elements meet shader inputs by usage and index, not by position in the declaration,
            // and the input's register becomes the GL location.
            auto match = [&](uint32_t usage) {
                return std::find_if(inputs.begin(), inputs.end(), [&](const ShaderVarying& in) {
                    return in.usage == usage && in.usageIndex == e.UsageIndex;
                });
            };
            auto found = match(e.Usage);
            // A transformed position feeds a shader's position input, and the reverse.
            if (found == inputs.end() && e.Usage == D3DDECLUSAGE_POSITIONT)
                found = match(D3DDECLUSAGE_POSITION);
            else if (found == inputs.end() && e.Usage == D3DDECLUSAGE_POSITION)
                found = match(D3DDECLUSAGE_POSITIONT);
            // An element that the shader does not read is skipped. If two elements lead to the
            // same register, the first keeps it.
            if (found == inputs.end() || (enabled & (1u << found->reg)))
                continue;
            const GLAttributeFormat format = GLAttributeOf(e.Type);
            if (!format.size)
                continue;
            const GLuint location = found->reg;
            // The offset is within the vertex. The stream's own offset and stride belong to the
            // binding set above, so the two can change separately.
            glVertexArrayAttribFormat(vao, location, format.size, format.type, format.normalized, e.Offset);
            glVertexArrayAttribBinding(vao, location, e.Stream);
            enabled |= 1u << location;
        }
    }
    // An input that the declaration does not supply ends up disabled, and the shader then reads
    // GL's constant attribute value for it.
    for (GLuint location = 0; location < 16; ++location)
    {
        const bool want = (enabled >> location) & 1, had = (enabledAttributes >> location) & 1;
        if (want && !had)
            glEnableVertexArrayAttrib(vao, location);
        else if (!want && had)
            glDisableVertexArrayAttrib(vao, location);
    }
    enabledAttributes = enabled;
}

// Binds just the units that the two shaders sample, so textures left on other slots cost nothing.
void GLBackend::State::BindTextures(const Program& p)
{
    auto bind = [this](uint32_t unit, uint32_t slot) {
        GLImage* image = textures[slot];
        const GLuint name = image ? image->name : 0;
        // The chain is rebuilt here, at the first use after level 0 was written, and not at each
        // write.
        if (image && image->mipsStale && image->name)
        {
            glGenerateTextureMipmap(image->name);
            image->mipsStale = false;
        }
        if (boundUnits[unit] != name)
        {
            glBindTextureUnit(unit, name);
            boundUnits[unit] = name;
        }
    };
    for (uint32_t s = 0; s < 16; ++s)
        if (p.ps->code.samplers[s])
            bind(s, s);
    // Vertex samplers 0 to 3 sit on device slots 17 to 20 and GL units 16 to 19, in agreement with
    // GLUnitOfSlot.
    for (uint32_t s = 0; s < 4; ++s)
        if (p.vs->code.samplers[s])
            bind(16 + s, 17 + s);
}

// Brings GL in line with the recorded state. The order matters: the framebuffer first, as it
// raises groups; then the program, which decides the uniforms and the layout. False means that the
// draw is to be skipped, because the targets are incomplete or the shaders failed.
bool GLBackend::State::PrepareDraw()
{
    if (!ApplyFramebuffer())
        return false;
    Program* p = CurrentProgram();
    if (!p || p->failed)
        return false;
    // The point-size switch depends on the program alone, so it changes along with it and stays
    // out of the map of Enable.
    if (boundProgram != p->name)
    {
        glUseProgram(p->name);
        boundProgram = p->name;
        if (p->pointSize)
            glEnable(GL_PROGRAM_POINT_SIZE);
        else
            glDisable(GL_PROGRAM_POINT_SIZE);
    }
    ApplyUniforms(*p);
    ApplyLayout(*p);
    ApplyGroups();
    BindTextures(*p);
    return true;
}

// Copies the bytes into the ring and returns their offset. The ring does not wrap round: when the
// rest is too small it takes new memory and starts again at 0.
uint32_t GLBackend::State::UserUpload(UserRing& ring, const uint8_t* bytes, uint32_t size)
{
    // Rounds up to a multiple of 16, so a ring filled to 100 continues at 112. Offsets of index
    // data must be multiples of the index size, which this covers.
    uint32_t offset = (ring.at + 15) & ~15u;
    if (size > ring.capacity || offset + size > ring.capacity)
    {
        // A full ring gets new memory; the draws already made keep the old.
        while (size > ring.capacity)
            ring.capacity *= 2;
        glNamedBufferData(ring.name, ring.capacity, nullptr, GL_STREAM_DRAW);
        offset = 0;
    }
    // No wait is needed, because the range lies past everything used since the memory was new.
    void* target = glMapNamedBufferRange(ring.name, offset, size,
                                         GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target)
    {
        std::memcpy(target, bytes, size);
        glUnmapNamedBuffer(ring.name);
    }
    else
    {
        glNamedBufferSubData(ring.name, offset, size, bytes);
    }
    ring.at = offset + size;
    return offset;
}

void GLBackend::State::DrawUser(const CmdDrawUser& c, const uint8_t* bytes)
{
    // PrepareDraw comes before the binding below, since its ApplyLayout would otherwise put the
    // device's stream 0 back in place.
    if (!c.vertexBytes || !PrepareDraw())
        return;
    // The caller's memory stands in for stream 0 for this draw alone.
    const uint32_t vertexAt = UserUpload(userVertices, bytes, c.vertexBytes);
    glVertexArrayVertexBuffer(vao, 0, userVertices.name, vertexAt, static_cast<GLsizei>(c.stride));
    glVertexArrayBindingDivisor(vao, 0, 0);
    // Marks stream 0 so that the next draw binds the device's own buffer again; the index buffer
    // is treated alike below.
    streamsDirty |= 1;
    const GLenum mode = GLPrimitive(c.type);
    const GLsizei count = static_cast<GLsizei>(PrimitiveVertices(c.type, c.primitives));
    if (c.indexBytes)
    {
        // The indices follow the vertices directly in the command's extra bytes.
        const uint32_t indexAt = UserUpload(userIndices, bytes + c.vertexBytes, c.indexBytes);
        glVertexArrayElementBuffer(vao, userIndices.name);
        indicesDirty = true;
        glDrawElements(mode, count, c.indexFormat == D3DFMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t(indexAt)));
    }
    else
    {
        glDrawArrays(mode, 0, count);
    }
    MarkTargetsWritten();
}

// ---- The stream ------------------------------------------------------------------------------------

void GLBackend::State::Execute(GLOp op, const uint8_t* record)
{
    // Views the record as a command type. The argument is a null pointer that serves to name the
    // type and is not read through.
    auto as = [record](auto* type) -> const std::remove_pointer_t<decltype(type)>& {
        return *reinterpret_cast<const std::remove_pointer_t<decltype(type)>*>(record);
    };
    switch (op)
    {
    case GLOp::CreateImage: CreateImage(as((CmdImage*)nullptr).image); break;
    case GLOp::DestroyImage: ForgetImage(as((CmdDestroyImage*)nullptr).image); break;
    case GLOp::Upload: Upload(as((CmdUpload*)nullptr), record + sizeof(CmdUpload)); break;
    case GLOp::ReadBack: ReadBack(as((CmdReadBack*)nullptr)); break;
    case GLOp::GenerateMips: {
        GLImage* image = as((CmdGenerateMips*)nullptr).image;
        if (image->name && image->generateMips)
        {
            glGenerateTextureMipmap(image->name);
            image->mipsStale = false;
        }
        break;
    }
    case GLOp::CreateBuffer: {
        GLBuffer* buffer = as((CmdBuffer*)nullptr).buffer;
        buffers.insert(buffer);
        glCreateBuffers(1, &buffer->name);
        // A new buffer starts as zeros, since GL would leave its contents undefined.
        const std::vector<uint8_t> zeros(buffer->size, 0);
        glNamedBufferData(buffer->name, buffer->size, zeros.data(), GL_DYNAMIC_DRAW);
        break;
    }
    case GLOp::DestroyBuffer: {
        GLBuffer* buffer = as((CmdDestroyBuffer*)nullptr).buffer;
        // Takes the buffer out of the recorded streams before deletion. All streams are then bound
        // anew, so that the vertex array keeps no trace of it.
        for (Stream& stream : streams)
            if (stream.buffer == buffer)
                stream.buffer = nullptr;
        if (indices == buffer)
        {
            indices = nullptr;
            indicesDirty = true;
        }
        streamsDirty = 0xFFFF;
        glDeleteBuffers(1, &buffer->name);
        buffers.erase(buffer);
        delete buffer;
        break;
    }
    case GLOp::UploadBuffer: UploadBuffer(as((CmdUploadBuffer*)nullptr), record + sizeof(CmdUploadBuffer)); break;
    case GLOp::CreateShader: shaders.insert(as((CmdShader*)nullptr).shader); break;
    case GLOp::DestroyShader: {
        GLShader* shader = as((CmdDestroyShader*)nullptr).shader;
        // Must precede the deletion: it finds the linked programs by the shader's address.
        ForgetShader(shader);
        shaders.erase(shader);
        delete shader;
        break;
    }
    case GLOp::CreateDeclaration: declarations.insert(as((CmdDeclaration*)nullptr).declaration); break;
    case GLOp::DestroyDeclaration: {
        // The local name hides the member of the same name, hence this-> below.
        GLDeclaration* declaration = as((CmdDestroyDeclaration*)nullptr).declaration;
        if (this->declaration == declaration)
            this->declaration = nullptr;
        if (layoutDeclaration == declaration)
            layoutDeclaration = nullptr;
        // A new declaration may be allocated at the same address and would pass the pointer
        // comparison in ApplyLayout; the flags force a fresh look.
        layoutDirty = programDirty = true;
        declarations.erase(declaration);
        delete declaration;
        break;
    }
    case GLOp::CreateQuery: {
        GLQuery* query = as((CmdQuery*)nullptr).query;
        queries.insert(query);
        // Event queries get no GL query; EndQuery makes a fence for them.
        if (query->type == D3DQUERYTYPE_OCCLUSION)
            glCreateQueries(GL_SAMPLES_PASSED, 1, &query->name);
        break;
    }
    case GLOp::DestroyQuery: {
        GLQuery* query = as((CmdDestroyQuery*)nullptr).query;
        // A running query is ended before its name is deleted, and activeQuery must not keep the
        // pointer.
        if (activeQuery == query)
        {
            glEndQuery(GL_SAMPLES_PASSED);
            activeQuery = nullptr;
        }
        if (query->name)
            glDeleteQueries(1, &query->name);
        if (query->fence)
            glDeleteSync(static_cast<GLsync>(query->fence));
        queries.erase(query);
        delete query;
        break;
    }
    case GLOp::BeginQuery: {
        GLQuery* query = as((CmdBeginQuery*)nullptr).query;
        // Event queries have no name, so a begin does nothing for them.
        if (!query->name)
            break;
        // One occlusion query counts at a time: a new one ends the one running.
        if (activeQuery)
            glEndQuery(GL_SAMPLES_PASSED);
        glBeginQuery(GL_SAMPLES_PASSED, query->name);
        activeQuery = query;
        break;
    }
    case GLOp::EndQuery: {
        GLQuery* query = as((CmdEndQuery*)nullptr).query;
        if (query->type == D3DQUERYTYPE_EVENT)
        {
            // Ending an event query again replaces its fence, so the old one is deleted first.
            if (query->fence)
                glDeleteSync(static_cast<GLsync>(query->fence));
            query->fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        }
        else if (activeQuery == query)
        {
            glEndQuery(GL_SAMPLES_PASSED);
            activeQuery = nullptr;
        }
        break;
    }
    case GLOp::QueryResult: {
        const CmdQueryResult& c = as((CmdQueryResult*)nullptr);
        if (c.query->type == D3DQUERYTYPE_EVENT)
        {
            // The flush bit makes sure the fence itself has been sent, without which the wait
            // might not end. The timeout is the largest value there is. A query that was never
            // ended has no fence and reports TRUE at once.
            if (c.query->fence)
                glClientWaitSync(static_cast<GLsync>(c.query->fence), GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(-1));
            *c.into = TRUE;
        }
        else if (c.query->name && activeQuery != c.query)
        {
            GLuint samples = 0;
            // Waits until the GPU has the count. A query that is still running does not get here,
            // and the caller's value is left as it was.
            glGetQueryObjectuiv(c.query->name, GL_QUERY_RESULT, &samples);
            *c.into = samples;
        }
        break;
    }
    case GLOp::RenderState: {
        const CmdRenderState& c = as((CmdRenderState*)nullptr);
        SetRenderState(c.state, c.value);
        break;
    }
    case GLOp::SamplerState: {
        const CmdSamplerState& c = as((CmdSamplerState*)nullptr);
        SetSamplerState(c.slot, c.type, c.value);
        break;
    }
    case GLOp::StageState: {
        const CmdStageState& c = as((CmdStageState*)nullptr);
        if (c.stage < kStageCount && c.type < kStageStateCount && ts[c.stage][c.type] != c.value)
        {
            ts[c.stage][c.type] = c.value;
            // Stage states shape the generated pixel shader, which is in use only without a pixel
            // shader of the device.
            if (!ps)
                programDirty = true;
            if (c.type == D3DTSS_CONSTANT)
                ++fixedVersion;
        }
        break;
    }
    case GLOp::Texture: {
        const CmdTexture& c = as((CmdTexture*)nullptr);
        if (c.slot < kSamplerSlots && textures[c.slot] != c.image)
        {
            textures[c.slot] = c.image;
            // A texture of another kind changes the generated sampler type, so the key has to be
            // looked up again. The binding itself is left to BindTextures.
            if (!ps && c.slot < kStageCount)
                programDirty = true;
        }
        break;
    }
    case GLOp::VertexShader: {
        GLShader* shader = as((CmdVertexShader*)nullptr).shader;
        if (vs != shader)
        {
            vs = shader;
            programDirty = true;
        }
        break;
    }
    case GLOp::PixelShader: {
        GLShader* shader = as((CmdPixelShader*)nullptr).shader;
        if (ps != shader)
        {
            ps = shader;
            programDirty = true;
        }
        break;
    }
    case GLOp::Declaration: {
        GLDeclaration* declaration = as((CmdSetDeclaration*)nullptr).declaration;
        if (this->declaration != declaration)
        {
            this->declaration = declaration;
            layoutDirty = true;
            // The generated vertex stage depends on the declaration's semantics; a device shader
            // needs just the new layout.
            if (!vs)
                programDirty = true;
        }
        break;
    }
    case GLOp::Stream: {
        const CmdStream& c = as((CmdStream*)nullptr);
        if (c.index < kStreamCount)
        {
            Stream& s = streams[c.index];
            s.buffer = c.buffer;
            s.offset = c.offset;
            s.stride = c.stride;
            streamsDirty |= 1u << c.index;
        }
        break;
    }
    case GLOp::StreamFrequency: {
        const CmdStreamFrequency& c = as((CmdStreamFrequency*)nullptr);
        if (c.index < kStreamCount)
        {
            streams[c.index].frequency = c.setting;
            streamsDirty |= 1u << c.index;
        }
        break;
    }
    case GLOp::Indices: {
        const CmdIndices& c = as((CmdIndices*)nullptr);
        indices = c.buffer;
        indexFormat = c.format;
        indicesDirty = true;
        break;
    }
    case GLOp::Viewport:
        viewport = as((CmdViewport*)nullptr).viewport;
        groups |= kGroupViewport;
        // The runtime uniforms include the pixel offset and the viewport's size, so the programs
        // must follow too.
        ++runtimeVersion;
        break;
    case GLOp::Scissor:
        scissor = as((CmdScissor*)nullptr).rect;
        groups |= kGroupScissor;
        break;
    case GLOp::RenderTarget: {
        const CmdRenderTarget& c = as((CmdRenderTarget*)nullptr);
        if (c.index < kRenderTargetCount && !(targets[c.index] == c.view))
        {
            targets[c.index] = c.view;
            framebufferDirty = true;
        }
        break;
    }
    case GLOp::DepthStencil: {
        const SurfaceView view = as((CmdDepthStencil*)nullptr).view;
        if (!(depth == view))
        {
            depth = view;
            framebufferDirty = true;
        }
        break;
    }
    case GLOp::Transform: {
        const CmdTransform& c = as((CmdTransform*)nullptr);
        // Keeps the three matrices that the generated vertex stage uses; other transforms are
        // dropped.
        if (c.which == D3DTS_VIEW)
            view = c.matrix;
        else if (c.which == D3DTS_PROJECTION)
            projection = c.matrix;
        else if (c.which == 256)
            world = c.matrix;
        ++fixedVersion;
        break;
    }
    case GLOp::Material:
        material = as((CmdMaterial*)nullptr).material;
        ++fixedVersion;
        break;
    case GLOp::ClipPlane: {
        const CmdClipPlane& c = as((CmdClipPlane*)nullptr);
        if (c.index < kClipPlaneCount)
        {
            std::copy(c.plane, c.plane + 4, clipPlanes[c.index].begin());
            ++runtimeVersion;
        }
        break;
    }
    case GLOp::Constants: {
        const CmdConstants& c = as((CmdConstants*)nullptr);
        const uint8_t* data = record + sizeof(CmdConstants);
        const uint32_t bank = c.bank;
        if (bank > 5)
            break;
        const uint32_t registers = bank == 0 ? kVertexFloatConstants : (bank == 3 ? kPixelFloatConstants : 16);
        // Tested in this order so that the subtraction cannot wrap. With 16 registers, start 15
        // and count 2, 2 > 1 drops the whole command and nothing is written past the end of the
        // bank.
        if (c.start > registers || c.count > registers - c.start)
            break;
        // Values to a register: one for booleans, four otherwise. Two float registers from
        // register 10 go to index 40 and take 2 * 4 * 4 = 32 bytes.
        const size_t width = bank == 2 || bank == 5 ? 1 : 4;
        void* into = nullptr;
        switch (bank)
        {
        case 0: into = vertexFloats.data() + c.start * width; break;
        case 1: into = vertexInts.data() + c.start * width; break;
        case 2: into = vertexBools.data() + c.start; break;
        case 3: into = pixelFloats.data() + c.start * width; break;
        case 4: into = pixelInts.data() + c.start * width; break;
        default: into = pixelBools.data() + c.start; break;
        }
        std::memcpy(into, data, size_t(c.count) * width * 4);
        ++constantVersion[bank];
        break;
    }
    case GLOp::Draw: {
        const CmdDraw& c = as((CmdDraw*)nullptr);
        if (!PrepareDraw())
            break;
        glDrawArrays(GLPrimitive(c.type), static_cast<GLint>(c.startVertex),
                     static_cast<GLsizei>(PrimitiveVertices(c.type, c.primitives)));
        MarkTargetsWritten();
        break;
    }
    case GLOp::DrawIndexed: {
        const CmdDrawIndexed& c = as((CmdDrawIndexed*)nullptr);
        // An indexed draw without an index buffer is dropped, as GL would take the offset for an
        // address or fail.
        if (!indices || !PrepareDraw())
            break;
        const bool wide = indexFormat == D3DFMT_INDEX32;
        const Stream& first = streams[0];
        // The instance count comes from stream 0: a setting of 0x40000064 has the indexed-data
        // flag and a count of 100. A count of 0 is raised to 1, and without the flag the geometry
        // is drawn once.
        const GLsizei instances =
            (first.frequency & D3DSTREAMSOURCE_INDEXEDDATA) ? std::max<GLsizei>(1, first.frequency & 0x3FFFFFFF) : 1;
        // The start index becomes a byte offset: index 6 lies at 12 with 16-bit indices and at 24
        // with 32-bit ones. GL adds the base vertex, which may be negative, to each index it
        // reads.
        glDrawElementsInstancedBaseVertex(GLPrimitive(c.type),
                                          static_cast<GLsizei>(PrimitiveVertices(c.type, c.primitives)),
                                          wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                          reinterpret_cast<const void*>(uintptr_t(c.startIndex) * (wide ? 4 : 2)),
                                          instances, c.baseVertex);
        MarkTargetsWritten();
        break;
    }
    case GLOp::DrawUser: DrawUser(as((CmdDrawUser*)nullptr), record + sizeof(CmdDrawUser)); break;
    case GLOp::Clear:
        // The rectangles lie right behind the record, as many as its count says.
        Clear(as((CmdClear*)nullptr), reinterpret_cast<const D3DRECT*>(record + sizeof(CmdClear)));
        break;
    case GLOp::Fill: Fill(as((CmdFill*)nullptr)); break;
    case GLOp::Blit: Blit(as((CmdBlit*)nullptr)); break;
    case GLOp::TestScene: TestScene(as((CmdTestScene*)nullptr)); break;
    case GLOp::Present: Present(as((CmdPresent*)nullptr)); break;
    }
}
}
