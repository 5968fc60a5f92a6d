// The shader translator on code it must refuse: each refusal names what is missing or wrong, and
// no code, however broken, makes it read past its words.

#include "platform/d3d9/ShaderTranslator.h"
#include "tests/platform/d3d9/D3D9Fixture.h"
#include "tests/platform/d3d9/ShaderTokens.h"

#include <gtest/gtest.h>

#include <random>

namespace ShaderTranslatorTestLocal
{
using namespace ShaderTokens;
using D3D9StandIn::TranslateShader;

// Wraps the instructions written by body in a ps_3_0 version token and an end token. The callback
// gets the Code by reference because Op appends to that same object.
std::vector<DWORD> Ps30(const std::function<void(Code&)>& body)
{
    Code code(D3DPS_VERSION(3, 0));
    body(code);
    return code.End();
}

TEST(ShaderTranslator, RefusalsNameWhatIsMissing)
{
    const DWORD out = Dst(kColorOut, 0), r0 = Src(kTemp, 0);
    struct Row
    {
        const char* name;
        std::vector<DWORD> code;
        const char* says;
    };
    // The code is five words: version, mov, destination, source and end. Dropping two leaves a mov
    // that announces two operands with only one behind it.
    std::vector<DWORD> cut = Ps30([&](Code& c) { c.Op(kMov, {out, r0}); });
    cut.resize(cut.size() - 2);
    // Each says is only a fragment of the expected error. The 1.4 row builds its Code directly
    // because Ps30 fixes the version. In the add row the instruction token counts two operands
    // where add takes three; the word after them is the end token, whose top bit is clear, unlike
    // that of a parameter token.
    const std::vector<Row> rows = {
        {"a 1.x texture instruction", Ps30([&](Code& c) { c.Op(67, {Dst(kTexture, 1), Src(kTexture, 0)}); }),
         "ps_3_0: instruction 'texbem' is not translated"},
        {"pixel shader 1.4", Code(D3DPS_VERSION(1, 4)).Op(kMov, {out, r0}).End(), "ps_1_4: pixel shaders 1.x"},
        {"an unknown opcode", Ps30([&](Code& c) { c.Op(200, {out, r0}); }), "unknown instruction 200"},
        {"code cut inside an instruction", cut, "runs past the end of the code"},
        {"else without if", Ps30([](Code& c) { c.Op(kElse, {}); }), "else without if"},
        {"a loop left open", Ps30([](Code& c) { c.Op(kRep, {Src(kConstInt, 0)}); }), "flow control left open"},
        {"a call of no label", Ps30([](Code& c) { c.Op(kCall, {Src(kLabel, 3)}).Op(kRet, {}); }),
         "label l3, which is not defined"},
        {"a texture read of an undeclared sampler", Ps30([&](Code& c) { c.Op(kTex, {out, r0, Src(kSampler, 2)}); }),
         "undeclared sampler"},
        {"a temporary out of range", Ps30([&](Code& c) { c.Op(kMov, {out, Src(kTemp, 40)}); }), "r40 is out of range"},
        {"a constant outside the bank", Ps30([&](Code& c) { c.Op(kMov, {out, Src(kConst, 230)}); }),
         "c230 is outside the bank"},
        {"an operand count that disagrees with the length",
         Ps30([&](Code& c) { c.Op(kAdd, {out, r0}); }), "malformed parameter token"},
        {"break outside a loop", Ps30([](Code& c) { c.Op(kBreak, {}); }), "break outside a loop"},
    };
    for (const Row& row : rows)
    {
        const D3D9StandIn::TranslatedShader shader = TranslateShader(row.code);
        EXPECT_NE(shader.error.find(row.says), std::string::npos) << row.name << ": " << shader.error;
        // A refusal must not hand back a partly translated body.
        EXPECT_TRUE(shader.body.empty()) << row.name;
    }
}

TEST(ShaderTranslator, BrokenCodeIsRefusedOrTranslatedNeverReadPast)
{
    // Valid code of each kind, then thousands of copies with words changed and cut.
    const std::vector<std::vector<DWORD>> seeds = {
        Code(D3DVS_VERSION(3, 0))
            .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
            .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kOutput, 0))
            .Op(kM4x4, {Dst(kOutput, 0), Src(kInput, 0), Src(kConst, 0)})
            .Op(kLoopOp, {Src(kLoop, 0), Src(kConstInt, 0)})
            .Op(kAdd, {Dst(kTemp, 0), Src(kTemp, 0), Relative(Src(kConst, 4)), Src(kLoop, 0)})
            .Op(kEndLoop, {})
            .End(),
        Ps30([](Code& c) {
            // The call comes before its label: the first ret ends the main program, and l0 follows
            // with a ret of its own. This gives the changed copies a forward reference, a branch
            // and a declared sampler to damage.
            c.DclSampler(2, 0)
                .Op(kIfC, {Src(kConst, 0, Replicate(0)), Src(kConst, 1, Replicate(0))}, kLt)
                .Op(kTex, {Dst(kTemp, 1), Src(kConst, 2), Src(kSampler, 0)})
                .Op(kElse, {})
                .Op(kCall, {Src(kLabel, 0)})
                .Op(kEndIf, {})
                .Op(kMov, {Dst(kColorOut, 0), Src(kTemp, 1)})
                .Op(kRet, {})
                .Op(kLabelOp, {Src(kLabel, 0)})
                .Op(kMov, {Dst(kTemp, 1), Src(kConst, 3)})
                .Op(kRet, {});
        }),
        Code(D3DVS_VERSION(1, 1))
            .Dcl(D3DDECLUSAGE_POSITION, 0, Dst(kInput, 0))
            .Op(kMov, {Dst(kAddr, 0, 0x1), Src(kConst, 0, Replicate(0))})
            .Op(kMov, {Dst(kRastOut, 0), Relative(Src(kConst, 1))})
            .End(),
    };
    // The fixed seed makes mt19937 give the same sequence in each run, so a failing copy can be
    // produced again.
    std::mt19937 random(266);
    size_t refused = 0;
    for (int i = 0; i < 3000; ++i)
    {
        // The three seeds take turns, so each is copied 1000 times.
        std::vector<DWORD> code = seeds[size_t(i) % seeds.size()];
        const int changes = 1 + int(random() % 3);
        for (int c = 0; c < changes; ++c)
        {
            // Starting at 1 keeps the version token intact, so the damage falls on the
            // instructions. The modulo needs at least two words.
            const size_t at = 1 + random() % (code.size() - 1);
            switch (random() % 3)
            {
            case 0: code[at] = DWORD(random()); break;
            // Flipping one bit leaves the rest of the token as it was, so the copy stays closer to
            // valid code than with a random word.
            case 1: code[at] ^= 1u << (random() % 32); break;
            // Cutting drops the end token, so the translator has to stop at the length of the
            // code.
            default: code.resize(at); break;
            }
            // A cut at 1 leaves the version token alone, and a further change would then take the
            // modulo by zero. This break leaves the loop over changes, not the switch.
            if (code.size() < 2)
                break;
        }
        const D3D9StandIn::TranslatedShader shader = TranslateShader(code);
        // Exactly one of the two is filled: a refusal has an error and no body, a translation a
        // body and no error.
        EXPECT_TRUE(shader.error.empty() != shader.body.empty());
        refused += shader.error.empty() ? 0 : 1;
    }
    // Guards against a run in which the changes never led to a refusal.
    EXPECT_GT(refused, 0u);
}

// A device that only counts takes code the translator would refuse, as it always did.
class CountingDeviceShaders : public D3D9Test::DeviceFixture
{
};

TEST_F(CountingDeviceShaders, TakeCodeTheTranslatorRefuses)
{
    IDirect3DDevice9* device = MakeDevice();
    ASSERT_NE(device, nullptr);
    // Confirms that the fixture's device does not draw; the test is about that kind only.
    EXPECT_FALSE(D3D9StandIn::Control::Draws(device));
    // The same code as the first row of RefusalsNameWhatIsMissing, where TranslateShader refuses
    // it.
    const std::vector<DWORD> texbem = Ps30([](Code& c) { c.Op(67, {Dst(kTexture, 1), Src(kTexture, 0)}); });
    IDirect3DPixelShader9* shader = nullptr;
    // ASSERT rather than EXPECT, because shader is used right after.
    ASSERT_EQ(device->CreatePixelShader(texbem.data(), &shader), D3D_OK);
    shader->Release();
    device->Release();
}
}
