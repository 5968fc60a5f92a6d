/*
 * Turns the words of a material state file into the numbers the driver takes, using four constant
 * tables in which a name's position is its number. The four public functions at the end all search
 * through one template. The two index functions stop there and answer -1 for a stranger, while the
 * two value functions fall through to a chain of number readers, which answers something for any
 * text. Nothing is kept between calls, so the order of calls does not matter.
 */
#include "graphics/materials/MaterialStateVocabulary.h"

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace Graphics
{
namespace
{
// Positions are the engine numbers; an empty text has no name.
constexpr const char16_t* kDeviceStateNames[kMaterialDeviceStateCount] = {
    u"DS_ZENABLE", u"DS_FILLMODE", u"DS_SHADEMODE", u"DS_ZWRITEENABLE", u"DS_ALPHATESTENABLE",
    u"DS_SRCBLEND", u"DS_DESTBLEND", u"DS_CULLMODE", u"DS_ZFUNC", u"DS_ALPHAREF",
    u"DS_ALPHAFUNC", u"DS_ALPHABLENDENABLE", u"DS_FOGENABLE", u"DS_FOGCOLOR", u"DS_FOGTABLEMODE",
    u"DS_FOGSTART", u"DS_FOGEND", u"DS_FOGDENSITY", u"DS_RANGEFOGENABLE", u"DS_STENCILENABLE",
    u"DS_STENCILFAIL", u"DS_STENCILZFAIL", u"DS_STENCILPASS", u"DS_STENCILFUNC", u"DS_STENCILREF",
    u"DS_STENCILMASK", u"DS_STENCILWRITEMASK", u"DS_CLIPPING", u"DS_FOGVERTEXMODE", u"DS_CLIPPLANEENABLE",
    u"DS_MULTISAMPLEANTIALIAS", u"DS_MULTISAMPLEMASK", u"DS_COLORWRITEMASK", u"DS_BLENDOP",
    u"DS_SCISSORTESTENABLE", u"DS_SLOPESCALEDEPTHBIAS", u"DS_TWOSIDEDSTENCILMODE", u"DS_CCW_STENCILFAIL",
    u"DS_CCW_STENCILZFAIL", u"DS_CCW_STENCILPASS", u"DS_CCW_STENCILFUNC", u"DS_COLORWRITEMASK1",
    u"DS_COLORWRITEMASK2", u"DS_COLORWRITEMASK3", u"DS_BLENDFACTOR", u"DS_SRGBWRITEENABLE",
    u"DS_DEPTHBIAS", u"DS_SEPARATEALPHABLENDENABLE", u"DS_SRCBLENDALPHA", u"DS_DESTBLENDALPHA",
    u"DS_BLENDOPALPHA",
};

// The driver's value list from 0 to 50; 19 and 20 hold 0 in the driver and have no name.
constexpr const char16_t* kDeviceValueNames[] = {
    u"ZBUFFERENABLE_FALSE", u"ZBUFFERENABLE_TRUE", u"ZBUFFER_USEW",
    u"FILL_POINT", u"FILL_WIREFRAME", u"FILL_SOLID",
    u"SHADE_FLAT", u"SHADE_GOURAUD",
    u"BLEND_ZERO", u"BLEND_ONE", u"BLEND_SRCCOLOR", u"BLEND_INVSRCCOLOR", u"BLEND_SRCALPHA",
    u"BLEND_INVSRCALPHA", u"BLEND_DESTALPHA", u"BLEND_INVDESTALPHA", u"BLEND_DESTCOLOR",
    u"BLEND_INVDESTCOLOR", u"BLEND_SRCALPHASAT", u"", u"", u"BLEND_BLENDFACTOR", u"BLEND_INVBLENDFACTOR",
    u"CULL_NONE", u"CULL_CW", u"CULL_CCW",
    u"CMP_NEVER", u"CMP_LESS", u"CMP_EQUAL", u"CMP_LESSEQUAL", u"CMP_GREATER", u"CMP_NOTEQUAL",
    u"CMP_GREATEREQUAL", u"CMP_ALWAYS",
    u"FOG_NONE", u"FOG_EXP", u"FOG_EXP2", u"FOG_LINEAR",
    u"STENCILOP_KEEP", u"STENCILOP_ZERO", u"STENCILOP_REPLACE", u"STENCILOP_INCRSAT", u"STENCILOP_DECRSAT",
    u"STENCILOP_INVERT", u"STENCILOP_INCR", u"STENCILOP_DECR",
    u"BLENDOP_ADD", u"BLENDOP_SUBTRACT", u"BLENDOP_REVSUBTRACT", u"BLENDOP_MIN", u"BLENDOP_MAX",
};
// The position is the value, so a name dropped or added in the middle would shift every later one:
// BLEND_ZERO must stay at 8, CULL_NONE at 23 and BLENDOP_MAX at 50. The check catches a changed
// count, not two names swapped.
static_assert(std::size(kDeviceValueNames) == 51);

// Index 8 (maximum anisotropy) is the driver's own and has no name here.
constexpr const char16_t* kSamplerStateNames[kMaterialSamplerStateCount] = {
    u"SAMP_ADDRESSU", u"SAMP_ADDRESSV", u"SAMP_ADDRESSW", u"SAMP_MAGFILTER", u"SAMP_MINFILTER",
    u"SAMP_MIPFILTER", u"SAMP_MIPMAPLODBIAS", u"SAMP_MAXMIPLEVEL", u"", u"SAMP_SRGBTEXTURE",
    u"SAMP_ELEMENTINDEX", u"SAMP_BORDERCOLOR",
};

// Address modes and filters share one numbering, so the filters run on from 5: TEXFILT_NONE is 5
// and TEXFILT_LINEAR is 7.
constexpr const char16_t* kSamplerValueNames[] = {
    u"TEXADD_WRAP", u"TEXADD_MIRROR", u"TEXADD_CLAMP", u"TEXADD_BORDER", u"TEXADD_MIRRORONCE",
    u"TEXFILT_NONE", u"TEXFILT_POINT", u"TEXFILT_LINEAR", u"TEXFILT_ANISOTROPIC", u"TEXFILT_PYRAMIDALQUAD",
    u"TEXFILT_GAUSSIANQUAD",
};

// The array is taken by reference so that N comes from the table itself and the search cannot run
// past its end.
template <size_t N>
int32_t MaterialVocabularyFind(const char16_t* const (&table)[N], const YDBase::YDString& name)
{
    // The tables hold empty texts as placeholders, which an empty name would otherwise match: 19
    // among the device values, 8 among the sampler states.
    if (name.IsEmpty())
        return -1;
    for (size_t i = 0; i < N; ++i)
        if (name == YDBase::YDString(table[i]))
            return static_cast<int32_t>(i);
    return -1;
}

// The text as bytes for the C number readers; a character outside ASCII ends the number.
std::string MaterialVocabularyNumberText(const YDBase::YDString& text)
{
    std::string bytes;
    bytes.reserve(text.Length());
    for (char16_t c : text)
        bytes.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return bytes;
}

// An unsigned 32-bit integer read as the C library reads one where "unsigned long" has 32 bits.
uint32_t MaterialVocabularyParseUnsigned(const std::string& text)
{
    // White space and the sign are handled here because strtoull would negate in 64 bits: "-2"
    // would come back far above 32 bits and be clamped to 0xFFFFFFFF instead of giving 0xFFFFFFFE.
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    // strtoull accepts a sign of its own, so without this test "+-5" would be read as a number;
    // here it gives 0.
    if (at >= text.size() || text[at] == '+' || text[at] == '-' || text[at] == ' ')
        return 0;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // make a good number look too large.
    errno = 0;
    const unsigned long long magnitude = std::strtoull(text.c_str() + at, nullptr, 0);
    // The limit applies to the magnitude before the sign, so "-4294967296" also gives 0xFFFFFFFF.
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull)
        return 0xFFFFFFFFu;
    const auto value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

// An integer result of 0 only means "try a float", since "0" and "-0.25" both stop there. For
// "-0.25" the float reader then gives the bits 0xBE800000. A text such as "2e1" never gets that
// far, because its leading 2 is already a nonzero integer.
uint32_t MaterialVocabularyParseNumber(const YDBase::YDString& text)
{
    const std::string bytes = MaterialVocabularyNumberText(text);
    if (const uint32_t integer = MaterialVocabularyParseUnsigned(bytes))
        return integer;
    const float real = std::strtof(bytes.c_str(), nullptr);
    // Comparing the value and not its bits makes "-0.0" give plain 0 instead of 0x80000000.
    return real != 0.0f ? std::bit_cast<uint32_t>(real) : 0u;
}
}

int32_t GetDeviceStateIndex(const YDBase::YDString& name)
{
    return MaterialVocabularyFind(kDeviceStateNames, name);
}

// The value is not checked against the state it is meant for, as all device states share one
// table. A misspelled name is not reported either: "BLEND_ON" matches nothing, has no digits and
// ends as 0.
uint32_t GetDeviceStateValue(const YDBase::YDString& text)
{
    const int32_t index = MaterialVocabularyFind(kDeviceValueNames, text);
    // Index 0 is a real match (ZBUFFERENABLE_FALSE), so only a negative index means not found.
    if (index >= 0)
        return static_cast<uint32_t>(index);
    if (text == YDBase::YDString(u"TRUE"))
        return 1;
    if (text == YDBase::YDString(u"FALSE"))
        return 0;
    return MaterialVocabularyParseNumber(text);
}

int32_t GetSamplerStateIndex(const YDBase::YDString& name)
{
    return MaterialVocabularyFind(kSamplerStateNames, name);
}

uint32_t GetSamplerStateValue(const YDBase::YDString& text)
{
    const int32_t index = MaterialVocabularyFind(kSamplerValueNames, text);
    return index >= 0 ? static_cast<uint32_t>(index) : MaterialVocabularyParseNumber(text);
}
}
