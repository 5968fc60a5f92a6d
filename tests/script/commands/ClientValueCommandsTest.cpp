// The client commands on plain values, run from assembled scripts on the client implementer.

#include "tests/script/commands/ClientCommandsSupport.h"

#include "messages/smartdata/AttributeTypes.h"
#include "messages/smartdata/SmartObject.h"
#include "messages/smartdata/TokenManager.h"

#include <cmath>
#include <functional>

namespace ClientValueCommandsTestLocal
{
namespace
{
using namespace ClientTest;

using ClientValueCommands = ClientCommandsFixture;

// One row of the table test. The arguments function pushes the operands, last argument first, and
// the loop then appends the command itself. It is a function and not a list of values because some
// operands need a command of their own, such as ObjectOf.
struct Case
{
    const char* what;
    std::function<void(ScriptAssembler&)> arguments;
    int16_t id;
    uint8_t argumentCount;
    // The one value the command leaves; type 0: none.
    int32_t type;
    // The loop picks the field to compare by type, so a row fills in the one that matters and
    // leaves the others at their defaults.
    std::u16string text = {};
    int32_t i = 0;
    float f = 0.0f;
};

TEST_F(ClientValueCommands, EachCommandPopsItsArgumentsAndPushesItsResult)
{
    // Some rows need tracing. "float text clamped" asks for width 25 and -2 decimals; the width is
    // cut short and the decimals become 0, so 3.75 rounds to 4. "substring rest" starts at 2 with
    // count -1, which means up to the end: "cdef". "find from start" searches "abcabc" from index
    // 3 and reports 5, counted from the start of the text. The asin and atan commands multiply
    // their argument by the degree-to-radian factor before the call, while cos takes it as it is.
    const std::vector<Case> cases = {
        {"hex text", [](ScriptAssembler& a) { a.Int(255).Command(ObjectOf, 1); }, 82, 1, TypeString, u"ff"},
        {"hex of none", [](ScriptAssembler& a) { a.Int(-1).Command(ObjectOf, 1); }, 82, 1, TypeString, u"ffffffff"},
        {"vector text", [](ScriptAssembler& a) { a.Vector(1, 2, 3); }, 49, 1, TypeString,
         u"1.000000, 2.000000, 3.000000"},
        {"float text clamped", [](ScriptAssembler& a) { a.Int(-2).Int(25).Float(3.75f); }, 61, 3, TypeString,
         u"                 4"},
        {"float text", [](ScriptAssembler& a) { a.Int(3).Int(7).Float(3.14159f); }, 61, 3, TypeString, u"  3.142"},
        {"substring at the end", [](ScriptAssembler& a) { a.Int(1).Int(3).String("abc"); }, 52, 3, TypeString, u""},
        {"substring rest", [](ScriptAssembler& a) { a.Int(-1).Int(2).String("abcdef"); }, 52, 3, TypeString, u"cdef"},
        {"find from start", [](ScriptAssembler& a) { a.Int(3).String("c").String("abcabc"); }, 83, 3, TypeInt, {}, 5},
        {"upper case", [](ScriptAssembler& a) { a.String("abZ1-"); }, 85, 1, TypeString, u"ABZ1-"},
        {"lower case", [](ScriptAssembler& a) { a.String("abZ1-"); }, 86, 1, TypeString, u"abz1-"},
        {"length", [](ScriptAssembler& a) { a.String("abcd"); }, 51, 1, TypeInt, {}, 4},
        {"empty", [](ScriptAssembler& a) { a.String(""); }, 117, 1, TypeInt, {}, 1},
        {"int text", [](ScriptAssembler& a) { a.Int(-42); }, 27, 1, TypeString, u"-42"},
        {"hex to int", [](ScriptAssembler& a) { a.String("0x10"); }, 21, 1, TypeInt, {}, 16},
        {"text to float", [](ScriptAssembler& a) { a.String("x"); }, 132, 1, TypeFloat, {}, 0, 0.0f},
        {"truncation", [](ScriptAssembler& a) { a.Float(-2.7f); }, 39, 1, TypeInt, {}, -2},
        {"int to float", [](ScriptAssembler& a) { a.Int(3); }, 38, 1, TypeFloat, {}, 0, 3.0f},
        {"random 0", [](ScriptAssembler& a) { a.Int(0); }, 63, 1, TypeInt, {}, 0},
        {"random 1", [](ScriptAssembler& a) { a.Int(1); }, 63, 1, TypeInt, {}, 0},
        {"root of a negative", [](ScriptAssembler& a) { a.Float(-4.0f); }, 65, 1, TypeFloat, {}, 0, 0.0f},
        {"root", [](ScriptAssembler& a) { a.Float(9.0f); }, 65, 1, TypeFloat, {}, 0, 3.0f},
        {"asin scales", [](ScriptAssembler& a) { a.Float(30.0f); }, 140, 1, TypeFloat, {}, 0,
         std::asin(30.0f * 0.01745328f)},
        {"atan scales", [](ScriptAssembler& a) { a.Float(45.0f); }, 141, 1, TypeFloat, {}, 0,
         std::atan(45.0f * 0.01745328f)},
        {"cos unscaled", [](ScriptAssembler& a) { a.Float(0.5f); }, 136, 1, TypeFloat, {}, 0, std::cos(0.5f)},
        {"array size of a non-array", [](ScriptAssembler& a) { a.Int(5); }, 62, 1, TypeInt, {}, 0},
        {"vector", [](ScriptAssembler& a) { a.Float(3).Float(2).Float(1); }, 4, 3, TypeFloat, {}, 0, 3.0f},
        {"table -1 is no id", [](ScriptAssembler& a) { a.Int(0).String("Value").Int(-1); }, 57, 3, TypeInt, {}, 0},
        {"no rules: named cell", [](ScriptAssembler& a) { a.String("table").Int(0).String("Value").Int(-1); }, 99, 4,
         TypeString, u""},
        {"no rules: rows", [](ScriptAssembler& a) { a.Int(7); }, 103, 1, TypeInt, {}, 0},
        {"no rules: resource", [](ScriptAssembler& a) { a.Int(0).String("Value").Int(7); }, 55, 3, TypeResource, u""},
        {"unresolved token int", [](ScriptAssembler& a) { a.String("Nothing.Here"); }, 29, 1, TypeInt, {}, -1},
        {"unresolved token float", [](ScriptAssembler& a) { a.String("Nothing.Here"); }, 30, 1, TypeFloat, {}, 0, -1.0f},
        {"unresolved token set", [](ScriptAssembler& a) { a.String("v").String("Nothing.Here"); }, 34, 2, TypeInt, {}, 0},
        {"unresolved token set int", [](ScriptAssembler& a) { a.Int(3).String("Nothing.Here"); }, 32, 2, TypeInt, {}, 0},
        {"no-op object", [](ScriptAssembler& a) { a.Int(1).Command(ObjectOf, 1); }, 6, 1, 0},
        {"no-op string and float", [](ScriptAssembler& a) { a.Float(1).String("s"); }, 37, 2, 0},
        {"no-op string", [](ScriptAssembler& a) { a.String("s"); }, 93, 1, 0},
        {"assert", [](ScriptAssembler& a) { a.String("m").Int(0); }, 9, 2, 0},
        {"print", [](ScriptAssembler& a) { a.Int(0).String("hello"); }, 8, 2, 0},
        {"print to log", [](ScriptAssembler& a) { a.Int(0).String("hello"); }, 19, 2, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh script for each row keeps one command's leftovers from counting against the
        // next.
        ScriptAssembler code;
        c.arguments(code);
        code.Command(c.id, c.argumentCount);
        const std::vector<Captured> left = Capture(code);
        if (c.type == 0)
        {
            // A command without result must still consume its arguments, since one left behind
            // would be captured here.
            EXPECT_TRUE(left.empty()) << c.what;
            continue;
        }
        // The vector command leaves three floats, x on top.
        ASSERT_FALSE(left.empty()) << c.what;
        // front and back are undefined on an empty vector, so the check above has to stop the
        // test. For the vector command the last captured float is compared, which is 3.
        const Captured& value = c.id == 4 ? left.back() : left.front();
        EXPECT_EQ(left.size(), c.id == 4 ? 3u : 1u) << c.what;
        EXPECT_EQ(value.type, c.type) << c.what;
        if (c.type == TypeString)
            EXPECT_EQ(value.s, c.text) << c.what;
        else if (c.type == TypeFloat)
            EXPECT_FLOAT_EQ(value.f, c.f) << c.what;
        else
            EXPECT_EQ(value.i, c.i) << c.what;
    }
}

TEST_F(ClientValueCommands, RandomDrawsStayInTheirRangeAndTheFloatDrawHasItsOwnState)
{
    for (int i = 0; i < 200; ++i)
    {
        // A limit of 100000 does not widen the draw, which stays at or below 32767.
        const auto big = Capture(ScriptAssembler().Int(100000).Command(63, 1));
        ASSERT_EQ(big.size(), 1u);
        EXPECT_GE(big[0].i, 0);
        EXPECT_LE(big[0].i, 32767);
        // A negative limit gives results from zero down: -5 yields -4 to 0, never -5 itself.
        const auto negative = Capture(ScriptAssembler().Int(-5).Command(63, 1));
        ASSERT_EQ(negative.size(), 1u);
        EXPECT_GE(negative[0].i, -4);
        EXPECT_LE(negative[0].i, 0);
    }

    // Both generator states are static and outlive this test, so the client's is saved here and
    // put back before the first assertion, which could otherwise leave the test with the seed
    // still at 0.
    const uint32_t saved = CClientVirtualMachineCommands::GetClientRandomState();
    const uint32_t engineState = CVirtualMachineCommands::GetRandomFloatState();
    CClientVirtualMachineCommands::SetClientRandomState(0);
    const auto first = Capture(ScriptAssembler().Command(116, 0));
    const uint32_t after = CClientVirtualMachineCommands::GetClientRandomState();
    CClientVirtualMachineCommands::SetClientRandomState(saved);
    ASSERT_EQ(first.size(), 1u);
    // From state 0 one step of the generator gives 2531011. Its upper bits, 2531011 >> 16, are 38,
    // and 38 times 3.0518509e-05, which is 1/32767, is the float drawn.
    EXPECT_EQ(first[0].f, static_cast<float>(38 * 3.0518509e-05));
    EXPECT_EQ(after, 2531011u);
    // The engine's command table keeps a separate state for its float draw, and a client draw must
    // not advance it.
    EXPECT_EQ(CVirtualMachineCommands::GetRandomFloatState(), engineState) << "the engine's draw moved";
}

TEST_F(ClientValueCommands, ThePacingAndScriptCommandsReadTheImplementer)
{
    // Three commands leave only two values, because the first pushes nothing: it takes 2.5 seconds
    // and stores 2500 milliseconds as the client's step limit.
    const auto left = Capture(ScriptAssembler().Float(2.5f).Command(10, 1).Command(54, 0).Command(110, 0));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(client.GetSituationStepLimit(), 2500);
    EXPECT_EQ(left[0].i, 1);
    // The last command answers with the running script's name, "c" followed by the fixture's
    // counter. The expected name is built from one character, so it holds for counters from 0 to
    // 9.
    EXPECT_EQ(left[1].s, u"c" + std::u16string(1, static_cast<char16_t>(u'0' + counter)));
    // Without game layer clock the tick count reads 0.
    EXPECT_EQ(Capture(ScriptAssembler().Command(68, 0))[0].i, 0);
}

// A root object for token paths. The attributes are declared below the constructor but are
// initialised before its body runs, so DeclareAttribute receives finished objects. The names given
// there are what follows the dot in a path such as "ClientTokenPanel.Count".
struct TokenPanel : SmartData::SmartObject
{
    TokenPanel()
    {
        DeclareAttribute(u"Count", count);
        DeclareAttribute(u"Ratio", ratio);
        DeclareAttribute(u"Name", name);
    }
    SmartData::IntAttribute count{0};
    SmartData::FloatAttribute ratio{0.0f};
    SmartData::StringAttribute name;
};

TEST_F(ClientValueCommands, TokenCommandsReadAndWriteTheAttributeAsText)
{
    TokenPanel panel;
    SmartData::TokenManager& tokens = SmartData::TokenManager::GetInstance();
    // The token manager is shared by the whole process and is given the address of a local object.
    // The root has to be removed before panel goes out of scope, which is why RemoveRoot comes
    // ahead of the assertions.
    tokens.RegisterRoot(u"ClientTokenPanel", &panel);
    // Commands 32 to 34 write an int, a float and a string, and 29 to 31 read them back. A write
    // takes the path first and the value second, so the value is pushed before the path, and it
    // reports 1 when the token resolved.
    const auto left = Capture(ScriptAssembler()
                                  .Int(16).String("ClientTokenPanel.Count").Command(32, 2)
                                  .Float(0.25f).String("ClientTokenPanel.Ratio").Command(33, 2)
                                  .String("abc").String("ClientTokenPanel.Name").Command(34, 2)
                                  .String("ClientTokenPanel.Count").Command(29, 1)
                                  .String("ClientTokenPanel.Ratio").Command(30, 1)
                                  .String("ClientTokenPanel.Name").Command(31, 1));
    // Roots are registered by name but removed by member id, hence the conversion.
    tokens.RemoveRoot(SmartData::MemberIdOf(YDBase::YDString(u"ClientTokenPanel")));
    ASSERT_EQ(left.size(), 6u);
    EXPECT_EQ(left[0].i, 1);
    EXPECT_EQ(left[1].i, 1);
    EXPECT_EQ(left[2].i, 1);
    EXPECT_EQ(left[3].i, 16);
    EXPECT_EQ(left[4].f, 0.25f);
    EXPECT_EQ(left[5].s, u"abc");
    // Reads the attribute directly, to show that the write reached the panel itself and not only
    // something the read commands look at.
    EXPECT_EQ(panel.count.Value(), 16);
}
}
}
