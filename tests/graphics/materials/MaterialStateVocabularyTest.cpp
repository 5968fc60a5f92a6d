// The words of the state files: each name gives the engine number whose driver translation is the
// published Direct3D 9 number of the same name, and value texts that name nothing read as numbers.

#include "graphics/driver/DriverTables.h"
#include "graphics/materials/MaterialFileName.h"
#include "graphics/materials/MaterialStateVocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MaterialStateVocabularyTestLocal
{
using Graphics::GetDeviceStateIndex;
using Graphics::GetDeviceStateValue;
using Graphics::GetSamplerStateIndex;
using Graphics::GetSamplerStateValue;

// The lookups take a YDString, so every narrow literal in these tests goes through here first.
YDBase::YDString W(const char* text)
{
    YDBase::YDString wide;
    wide.AssignNarrow(text);
    return wide;
}

// One expected row of a driver table. The row's position in its list is part of the expectation,
// since the tests use it as the engine's own number. A null name marks a position that holds a
// number but has no word in the state files.
struct Named
{
    const char* name;
    // The number the driver table must hold at this position, which is not what the name lookup
    // returns.
    uint32_t published;
};

// Position and published number are checked separately. DS_FILLMODE stands at position 1, so
// GetDeviceStateIndex must give 1, and kRenderStateTable[1] must be 8. Inserting or moving a row
// shifts the expected index of the rows behind it.
TEST(MaterialStateVocabulary, DeviceStatesAreTheirDirect3DRenderStates)
{
    // D3DRENDERSTATETYPE values.
    const std::vector<Named> states = {
        {"DS_ZENABLE", 7}, {"DS_FILLMODE", 8}, {"DS_SHADEMODE", 9}, {"DS_ZWRITEENABLE", 14},
        {"DS_ALPHATESTENABLE", 15}, {"DS_SRCBLEND", 19}, {"DS_DESTBLEND", 20}, {"DS_CULLMODE", 22},
        {"DS_ZFUNC", 23}, {"DS_ALPHAREF", 24}, {"DS_ALPHAFUNC", 25}, {"DS_ALPHABLENDENABLE", 27},
        {"DS_FOGENABLE", 28}, {"DS_FOGCOLOR", 34}, {"DS_FOGTABLEMODE", 35}, {"DS_FOGSTART", 36},
        {"DS_FOGEND", 37}, {"DS_FOGDENSITY", 38}, {"DS_RANGEFOGENABLE", 48}, {"DS_STENCILENABLE", 52},
        {"DS_STENCILFAIL", 53}, {"DS_STENCILZFAIL", 54}, {"DS_STENCILPASS", 55}, {"DS_STENCILFUNC", 56},
        {"DS_STENCILREF", 57}, {"DS_STENCILMASK", 58}, {"DS_STENCILWRITEMASK", 59}, {"DS_CLIPPING", 136},
        {"DS_FOGVERTEXMODE", 140}, {"DS_CLIPPLANEENABLE", 152}, {"DS_MULTISAMPLEANTIALIAS", 161},
        {"DS_MULTISAMPLEMASK", 162}, {"DS_COLORWRITEMASK", 168}, {"DS_BLENDOP", 171},
        {"DS_SCISSORTESTENABLE", 174}, {"DS_SLOPESCALEDEPTHBIAS", 175}, {"DS_TWOSIDEDSTENCILMODE", 185},
        {"DS_CCW_STENCILFAIL", 186}, {"DS_CCW_STENCILZFAIL", 187}, {"DS_CCW_STENCILPASS", 188},
        {"DS_CCW_STENCILFUNC", 189}, {"DS_COLORWRITEMASK1", 190}, {"DS_COLORWRITEMASK2", 191},
        {"DS_COLORWRITEMASK3", 192}, {"DS_BLENDFACTOR", 193}, {"DS_SRGBWRITEENABLE", 194},
        {"DS_DEPTHBIAS", 195}, {"DS_SEPARATEALPHABLENDENABLE", 206}, {"DS_SRCBLENDALPHA", 207},
        {"DS_DESTBLENDALPHA", 208}, {"DS_BLENDOPALPHA", 209},
    };
    // A missing or doubled row would shift the indices after it, so the count is settled before
    // the loop reads the driver table by position.
    ASSERT_EQ(states.size(), 51u);
    for (size_t i = 0; i < states.size(); ++i)
    {
        SCOPED_TRACE(states[i].name);
        EXPECT_EQ(GetDeviceStateIndex(W(states[i].name)), static_cast<int32_t>(i));
        EXPECT_EQ(static_cast<uint32_t>(Graphics::kRenderStateTable[i]), states[i].published);
    }
    // Lookup is by exact text: changed letter case, a trailing blank, the Direct3D spelling and
    // the empty text each give -1.
    for (const char* unknown : {"ds_zenable", "DS_ZENABLE ", "D3DRS_ZENABLE", "DS_WRAP0", ""})
        EXPECT_EQ(GetDeviceStateIndex(W(unknown)), -1) << unknown;
}

// The lookup returns a position in the driver's value list, not the Direct3D number itself.
// BLEND_SRCALPHA gives 12, and entry 12 of the list holds 5. Different names may share a Direct3D
// number and still stay apart: FILL_POINT and SHADE_FLAT both mean 1 but stand at positions 3 and
// 6.
TEST(MaterialStateVocabulary, DeviceValuesAreIndicesOfTheDriverValueList)
{
    // Each name's index, and the Direct3D value the driver's list holds there.
    const std::vector<Named> values = {
        {"ZBUFFERENABLE_FALSE", 0}, {"ZBUFFERENABLE_TRUE", 1}, {"ZBUFFER_USEW", 2},
        {"FILL_POINT", 1}, {"FILL_WIREFRAME", 2}, {"FILL_SOLID", 3}, {"SHADE_FLAT", 1}, {"SHADE_GOURAUD", 2},
        {"BLEND_ZERO", 1}, {"BLEND_ONE", 2}, {"BLEND_SRCCOLOR", 3}, {"BLEND_INVSRCCOLOR", 4},
        {"BLEND_SRCALPHA", 5}, {"BLEND_INVSRCALPHA", 6}, {"BLEND_DESTALPHA", 7}, {"BLEND_INVDESTALPHA", 8},
        {"BLEND_DESTCOLOR", 9}, {"BLEND_INVDESTCOLOR", 10}, {"BLEND_SRCALPHASAT", 11}, {nullptr, 0}, {nullptr, 0},
        {"BLEND_BLENDFACTOR", 14}, {"BLEND_INVBLENDFACTOR", 15}, {"CULL_NONE", 1}, {"CULL_CW", 2},
        {"CULL_CCW", 3}, {"CMP_NEVER", 1}, {"CMP_LESS", 2}, {"CMP_EQUAL", 3}, {"CMP_LESSEQUAL", 4},
        {"CMP_GREATER", 5}, {"CMP_NOTEQUAL", 6}, {"CMP_GREATEREQUAL", 7}, {"CMP_ALWAYS", 8}, {"FOG_NONE", 0},
        {"FOG_EXP", 1}, {"FOG_EXP2", 2}, {"FOG_LINEAR", 3}, {"STENCILOP_KEEP", 1}, {"STENCILOP_ZERO", 2},
        {"STENCILOP_REPLACE", 3}, {"STENCILOP_INCRSAT", 4}, {"STENCILOP_DECRSAT", 5}, {"STENCILOP_INVERT", 6},
        {"STENCILOP_INCR", 7}, {"STENCILOP_DECR", 8}, {"BLENDOP_ADD", 1}, {"BLENDOP_SUBTRACT", 2},
        {"BLENDOP_REVSUBTRACT", 3}, {"BLENDOP_MIN", 4}, {"BLENDOP_MAX", 5},
    };
    ASSERT_EQ(values.size(), 51u);
    for (size_t i = 0; i < values.size(); ++i)
    {
        EXPECT_EQ(Graphics::kStateValueTable[i], values[i].published) << "value index " << i;
        // Positions 19 and 20 hold 0 and have no name to look up. They must stay in the list,
        // because without them BLEND_BLENDFACTOR would move from 21 to 19, along with everything
        // after it.
        if (values[i].name)
        {
            EXPECT_EQ(GetDeviceStateValue(W(values[i].name)), i) << values[i].name;
        }
    }
}

// Engine order differs from the published order here too: SAMP_ADDRESSU has index 0 and Direct3D
// number 1, while SAMP_BORDERCOLOR comes last with index 11 and number 4.
TEST(MaterialStateVocabulary, SamplerStatesAndValuesAreTheirDirect3DNumbers)
{
    // D3DSAMPLERSTATETYPE values; index 8 (maximum anisotropy) has no material name.
    const std::vector<Named> states = {
        {"SAMP_ADDRESSU", 1}, {"SAMP_ADDRESSV", 2}, {"SAMP_ADDRESSW", 3}, {"SAMP_MAGFILTER", 5},
        {"SAMP_MINFILTER", 6}, {"SAMP_MIPFILTER", 7}, {"SAMP_MIPMAPLODBIAS", 8}, {"SAMP_MAXMIPLEVEL", 9},
        {nullptr, 10}, {"SAMP_SRGBTEXTURE", 11}, {"SAMP_ELEMENTINDEX", 12}, {"SAMP_BORDERCOLOR", 4},
    };
    for (size_t i = 0; i < states.size(); ++i)
    {
        EXPECT_EQ(static_cast<uint32_t>(Graphics::kSamplerStateTable[i]), states[i].published) << i;
        if (states[i].name)
        {
            EXPECT_EQ(GetSamplerStateIndex(W(states[i].name)), static_cast<int32_t>(i)) << states[i].name;
        }
    }
    // The driver table has an entry for this state, yet no word of a state file reaches it.
    EXPECT_EQ(GetSamplerStateIndex(W("SAMP_MAXANISOTROPY")), -1);
    EXPECT_EQ(GetSamplerStateIndex(W("samp_addressu")), -1);

    // D3DTEXTUREADDRESS and D3DTEXTUREFILTERTYPE values, read from the sampler part of the list.
    const std::vector<Named> values = {
        {"TEXADD_WRAP", 1}, {"TEXADD_MIRROR", 2}, {"TEXADD_CLAMP", 3}, {"TEXADD_BORDER", 4},
        {"TEXADD_MIRRORONCE", 5}, {"TEXFILT_NONE", 0}, {"TEXFILT_POINT", 1}, {"TEXFILT_LINEAR", 2},
        {"TEXFILT_ANISOTROPIC", 3}, {"TEXFILT_PYRAMIDALQUAD", 6}, {"TEXFILT_GAUSSIANQUAD", 7},
    };
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Sampler values count from 0 within their own part of the shared list, so
        // kSamplerValueBase must be added before reading the table. TEXADD_CLAMP gives 2, and the
        // entry at kSamplerValueBase + 2 holds 3. Used without the base, that 2 would select
        // ZBUFFER_USEW.
        EXPECT_EQ(GetSamplerStateValue(W(values[i].name)), i) << values[i].name;
        EXPECT_EQ(Graphics::kStateValueTable[Graphics::kSamplerValueBase + i], values[i].published) << i;
    }
}

// Both lookups try their own names first and read the text as a number only when none fits. The
// result does not tell which way was taken: " 12" and BLEND_SRCALPHA both give 12 as device
// values. Unreadable text gives 0, with no sign of failure.
TEST(MaterialStateVocabulary, ValueTextsThatNameNothingReadAsNumbers)
{
    struct Case
    {
        const char* text;
        uint32_t device;
        uint32_t sampler;
    };
    // Negative numbers wrap to 32 bits, so "-5" becomes 0xFFFFFFFB, while a number too large stops
    // at 0xFFFFFFFF instead of wrapping to 0. A fraction survives only when its integer part reads
    // as 0: "0.5" keeps its float bits, but "1.5" is cut to 1.
    const std::vector<Case> cases = {
        {"TRUE", 1, 0},                 // only device values know TRUE and FALSE
        {"FALSE", 0, 0},
        {"true", 0, 0},                 // names are exact
        {"1", 1, 1},
        {"2", 2, 2},
        {"0", 0, 0},
        {"128", 128, 128},
        {"0x80", 128, 128},
        {"010", 8, 8},                  // a leading 0 is octal
        {"0.5", 0x3F000000, 0x3F000000}, // the integer reads 0: the float's bits
        {"1.5", 1, 1},                  // the integer already reads non-zero
        {"-1", 0xFFFFFFFF, 0xFFFFFFFF},
        {"0xFFFFFFFF", 0xFFFFFFFF, 0xFFFFFFFF},
        {"-5", 0xFFFFFFFB, 0xFFFFFFFB},
        {"0x100000000", 0xFFFFFFFF, 0xFFFFFFFF}, // too large for 32 bits
        {" 12", 12, 12},
        {"abc", 0, 0},
        {"", 0, 0},
        {"BLEND_SRCALPHA", 12, 0},      // device names mean nothing as sampler values
        {"TEXADD_CLAMP", 0, 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetDeviceStateValue(W(c.text)), c.device) << '"' << c.text << '"';
        EXPECT_EQ(GetSamplerStateValue(W(c.text)), c.sampler) << '"' << c.text << '"';
    }
}

// A name is kept when its characters are allowed and its length, extension included, is at most
// 32. Otherwise the whole name is replaced, not shortened or repaired. The empty name breaks
// neither condition and becomes just ".xml".
TEST(MaterialStateVocabulary, MaterialFileNamesKeepTheRule)
{
    const auto fallback = W("Default.file");
    struct Case
    {
        const char* name;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"DepthPass.sta", true},
        {"Aa09()-._", true},
        {"abcdefghijklmnopqrstuvwxy.sta", false},  // 29 characters: 33 with ".xml"
        {"abcdefghijklmnopqrstuvwx.sta", true},    // 28 + 4 = 32
        {"with blank", false},
        {"slash/name", false},
        {"", true},
    };
    for (const Case& c : cases)
    {
        const YDBase::YDString file = Graphics::MaterialFileNameOrDefault(W(c.name), u".xml", fallback);
        // The fallback comes back as it was passed, without the extension. It does not end in
        // ".xml", so a kept name can never be mistaken for it.
        EXPECT_EQ(file == fallback, !c.kept) << c.name;
        if (c.kept)
        {
            EXPECT_TRUE(file == W(c.name) + u".xml") << c.name;
        }
    }
    // Only ASCII letters count as letters. The name is written directly as UTF-16, so no narrow
    // conversion can influence the result.
    EXPECT_FALSE(Graphics::IsMaterialFileName(YDBase::YDString(u"caf\u00e9.sta")));
}
}
