/*
 * Runs the commands that compute plain values, from maths, random numbers and vectors to text and
 * debug output, and compares what they leave on the script stack. Nearly every test assembles a
 * short script, passes it to Capture and reads the values in the order they were pushed. Arguments
 * go on last first, so a command's first argument lies on top. Expected values come from the C
 * library, from a second generator seeded alike, or from fixed numbers. Tests that draw random
 * numbers set the state of a shared generator first, because their results depend on it.
 */
#include "tests/script/commands/CommandsTestSupport.h"

#include "base/console/Console.h"
#include "base/core/CoreServices.h"
#include "base/random/Random.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace CommandsTest::ValueCommandsTestLocal
{
namespace
{
// Has to be this exact float, since results are compared for equality. Pi / 180 is closer to
// 0.01745329, and a more precise constant would change the expected sines and cosines.
constexpr float RadiansPerDegree = 0.01745328f;

// Reference conversions of the C library, clamped to the script's 32-bit int.
int32_t CStringToInt(const std::string& s)
{
    // Base 0 lets the prefix choose the base: 0x1F is 31, 017 is octal 15, 1F stops after the 1,
    // and 08 gives 0 because 8 is not an octal digit.
    const std::wstring w(s.begin(), s.end());
    const long long v = std::wcstol(w.c_str(), nullptr, 0);
    // long has 32 or 64 bits depending on the platform. With the clamp 99999999999 gives INT32_MAX
    // either way, whether wcstol saturates or returns the full number.
    return static_cast<int32_t>(std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, v)));
}

float CStringToFloat(const std::string& s)
{
    const std::wstring w(s.begin(), s.end());
    // Parsed as double and narrowed afterwards, so 1e40 is still finite in the first step and
    // becomes infinity as a float.
    return static_cast<float>(std::wcstod(w.c_str(), nullptr));
}

std::u16string Printf(const char* format, double a, double b = 0, double c = 0)
{
    char buffer[256];
    // snprintf ignores arguments the format does not use, so the defaults let a format with fewer
    // fields share this helper.
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

std::u16string PrintfInt(const char* format, int64_t value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return std::u16string(buffer, buffer + std::strlen(buffer));
}

using ValueCommands = CommandsFixture;


TEST_F(ValueCommands, FloatFunctionsFollowLibm)
{
    // A logarithm of 0 or -1 and a root of -4 must give 0 instead of an infinity or NaN. The
    // library results are computed in double and rounded once to float, and the comparison is
    // exact, so the commands must reach the same rounding.
    struct Case
    {
        int16_t id;
        float x;
        float expected;
    } cases[] = {
        {27, -2.5f, 2.5f},
        {28, 1.0f, static_cast<float>(std::cos(1.0))},
        {29, 0.5f, static_cast<float>(std::sin(0.5))},
        {30, 0.7f, static_cast<float>(std::tan(0.7))},
        {31, 1.0f, 0.0f},
        {31, 0.25f, static_cast<float>(std::acos(0.25))},
        // asin and atan take degrees: the argument is scaled first.
        {32, 1.0f, static_cast<float>(std::asin(static_cast<double>(1.0f * RadiansPerDegree)))},
        {33, 45.0f, static_cast<float>(std::atan(static_cast<double>(45.0f * RadiansPerDegree)))},
        {34, 10.0f, static_cast<float>(std::log(10.0))},
        {34, 0.0f, 0.0f},
        {34, -1.0f, 0.0f},
        {36, 2.0f, static_cast<float>(std::sqrt(2.0))},
        {36, -4.0f, 0.0f},
        {61, 10.0f, 10.0f * 0.3048f},
        {62, 10.0f, 10.0f * 0.9144f},
    };
    for (const Case& c : cases)
    {
        const auto v = Capture(ScriptAssembler().Float(c.x).Command(c.id, 1));
        ASSERT_EQ(v.size(), 1u) << c.id;
        EXPECT_EQ(v[0].type, TypeFloat);
        EXPECT_EQ(v[0].f, c.expected) << "command " << c.id << " of " << c.x;
    }
    // Outside -1 to 1 acos gives what libm gives.
    const auto v = Capture(ScriptAssembler().Float(2.0f).Command(31, 1));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_TRUE(std::isnan(v[0].f));
}

TEST_F(ValueCommands, PowAndAbs)
{
    struct PowCase
    {
        // Zero to the power of -1 gives 0 rather than infinity. A negative base with a fractional
        // exponent, such as -8 to a third, stays NaN.
        float x, y, expected;
    } pows[] = {{2.0f, 10.0f, 1024.0f}, {0.0f, -1.0f, 0.0f}, {9.0f, 0.5f, 3.0f}, {-8.0f, 1.0f / 3.0f, std::nanf("")}};
    for (const PowCase& c : pows)
    {
        const auto v = Capture(ScriptAssembler().Float(c.y).Float(c.x).Command(35, 2));
        ASSERT_EQ(v.size(), 1u);
        // NaN compares unequal even to itself, so it needs a check of its own.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(v[0].f));
        else
            EXPECT_EQ(v[0].f, c.expected) << c.x << " to the " << c.y;
    }
    // The positive counterpart of INT32_MIN does not fit into 32 bits, so the command hands it
    // back unchanged.
    for (auto [n, expected] : std::vector<std::pair<int32_t, int32_t>>{{-5, 5}, {5, 5}, {0, 0}, {INT32_MIN, INT32_MIN}})
    {
        const auto v = Capture(ScriptAssembler().Int(n).Command(26, 1));
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].i, expected) << n;
    }
}

TEST_F(ValueCommands, RandomDrawsFromTheSharedGeneratorAndZeroDrawsNothing)
{
    YDBase::Random* shared = YDBase::GetRandom();
    ASSERT_NE(shared, nullptr);
    YDBase::Random reference;
    const uint32_t seed[4] = {0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u, 0x87654321u};
    // Both generators get the same seed, so reference.Next() predicts each draw the commands make
    // from the shared one.
    shared->Seed(seed[0], seed[1], seed[2], seed[3]);
    reference.Seed(seed[0], seed[1], seed[2], seed[3]);

    // 0 draws nothing, so the next draw is the reference's first.
    const auto v = Capture(ScriptAssembler()
                               .Int(0).Command(25, 1)
                               .Int(1000).Command(25, 1)
                               .Int(1).Command(25, 1)
                               .Int(-7).Command(25, 1));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].i, 0);
    EXPECT_EQ(v[1].i, static_cast<int32_t>(reference.Next() % 1000u));
    EXPECT_EQ(v[2].i, 0);
    // Skips the draw made for the argument 1. Its result is 0 whatever was drawn, but the
    // generator still moves on by one step.
    reference.Next();
    const uint32_t drawn = reference.Next();
    // As an unsigned modulus -7 is 4294967289, so a draw below that passes through whole; the
    // remainder is then turned into an int and negated.
    EXPECT_EQ(v[3].i, -static_cast<int32_t>(drawn % static_cast<uint32_t>(-7)));
}

TEST_F(ValueCommands, RandomFloatFollowsTheRuntimeGenerator)
{
    const uint32_t saved = CVirtualMachineCommands::GetRandomFloatState();
    CVirtualMachineCommands::SetRandomFloatState(0);
    ScriptAssembler code;
    for (int i = 0; i < 50; ++i)
        code.Command(767, 0);
    const auto v = Capture(code);
    // The saved state goes back before the first assertion, so a failure below cannot leave the
    // changed state to other tests.
    CVirtualMachineCommands::SetRandomFloatState(saved);
    ASSERT_EQ(v.size(), 50u);
    // From state 0 the first step gives 2531011, and shifted right by 16 bits that is 38.
    EXPECT_EQ(v[0].f, 38.0f * (1.0f / 32767.0f));
    uint32_t state = 0;
    for (const Captured& c : v)
    {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Bits 16 to 30 give
        // 0 to 32767, so after scaling both 0 and 1 can occur.
        state = state * 214013u + 2531011u;
        EXPECT_EQ(c.f, static_cast<float>((state >> 16) & 0x7FFF) * (1.0f / 32767.0f));
        EXPECT_GE(c.f, 0.0f);
        EXPECT_LE(c.f, 1.0f);
    }
}

TEST_F(ValueCommands, TickCountComesFromTheGameClock)
{
    // The clock is an unsigned 32-bit count while scripts have signed ints, so the highest count
    // reads as -1.
    world.ticks = 0xFFFFFFFFu;
    auto v = Capture(ScriptAssembler().Command(176, 0));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].i, -1);
    world.ticks = 123456;
    v = Capture(ScriptAssembler().Command(176, 0));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].i, 123456);
}

TEST_F(ValueCommands, ConsoleCommandReturnsTheConsolesAnswer)
{
    const auto v = Capture(ScriptAssembler().String("nosuchconsolefunction 1").Command(704, 1));
    ASSERT_EQ(v.size(), 1u);
    // The expected text is whatever the console itself answers to the same line, so the test does
    // not depend on the wording.
    const YDBase::YDString direct = Console::GetConsole().Execute(W("nosuchconsolefunction 1"), false);
    EXPECT_EQ(v[0].s, std::u16string(direct.c_str(), direct.Length()));
}

TEST_F(ValueCommands, VectorsAndHeadings)
{
    // Command 40 answers with an int, so its entry has no floats. Normalizing (3, 4, 0) divides by
    // the length 5, and a zero vector stays zero. A zero vector has the heading -90.
    struct Case
    {
        int16_t id;
        Math::Vector3f in;
        std::vector<float> out;
    } cases[] = {
        {40, {0, 0, 0}, {}},
        {42, {3, 4, 0}, {5.0f}},
        {43, {3, 4, 0}, {0.6f, 0.8f, 0.0f}},
        {43, {0, 0, 0}, {0.0f, 0.0f, 0.0f}},
        {45, {0, 1, 0}, {0.0f}},
        {45, {-1, 0, 0}, {90.0f}},
        {45, {0, 0, 0}, {-90.0f}},
    };
    for (const Case& c : cases)
    {
        const auto v = Capture(ScriptAssembler().Vector(c.in.x, c.in.y, c.in.z).Command(c.id, 1));
        if (c.id == 40)
        {
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].i, 1);
            continue;
        }
        // A vector comes back as three separate floats, so the number of values also tells a
        // vector result from a single float.
        ASSERT_EQ(v.size(), c.out.size()) << c.id;
        for (size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i].f, c.out[i], 1e-4f) << c.id << " component " << i;
    }
    const auto notEmpty = Capture(ScriptAssembler().Vector(0, 0, -0.5f).Command(40, 1));
    ASSERT_EQ(notEmpty.size(), 1u);
    EXPECT_EQ(notEmpty[0].i, 0);

    // Pushed as 3, 2, 1, these become x = 1, y = 2 and z = 3.
    const auto made = Capture(ScriptAssembler().Float(3).Float(2).Float(1).Command(41, 3));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0].f, 1.0f);
    EXPECT_EQ(made[2].f, 3.0f);

    // The direction of a heading, and back: the two are inverse on the plane.
    for (float a : {0.0f, 30.0f, 90.0f, -135.0f, 179.0f})
    {
        const auto d = Capture(ScriptAssembler().Float(a).Command(44, 1));
        ASSERT_EQ(d.size(), 3u);
        // Heading 0 points along +y and the angle grows towards -x: 90 gives about (-1, 0, 0),
        // matching the heading case above.
        EXPECT_EQ(d[0].f, std::sin(-(a * RadiansPerDegree)));
        EXPECT_EQ(d[1].f, std::cos(-(a * RadiansPerDegree)));
        EXPECT_EQ(d[2].f, 0.0f);
        // The three floats left by 44 are taken directly by 45, where a whole vector counts as one
        // argument.
        const auto back = Capture(ScriptAssembler().Float(a).Command(44, 1).Command(45, 1));
        ASSERT_EQ(back.size(), 1u);
        EXPECT_NEAR(back[0].f, a, 1e-3f);
    }
}

TEST_F(ValueCommands, NumbersToAndFromText)
{
    for (const std::string s : {"0x1F", "017", "1F", "  -42abc", "+7", "0X10", "08", "", "abc", "99999999999",
                                "-99999999999", "2147483648", "-2147483648", "0x80000000"})
    {
        // Both commands must parse alike, including 0x80000000, which is 2147483648 and is clamped
        // to INT32_MAX.
        for (int16_t id : {51, 58})
        {
            const auto v = Capture(ScriptAssembler().String(s).Command(id, 1));
            ASSERT_EQ(v.size(), 1u);
            EXPECT_EQ(v[0].i, CStringToInt(s)) << "'" << s << "' by " << id;
        }
    }
    for (const std::string s : {"1.5", "  -2e3x", "abc", "", "1e40", ".25", "0x10", "-0"})
    {
        const auto v = Capture(ScriptAssembler().String(s).Command(53, 1));
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].f, CStringToFloat(s)) << "'" << s << "'";
    }
    for (int32_t n : {0, 7, -1, INT32_MIN, INT32_MAX})
    {
        // The object constant 0 is the caller.
        const auto v = Capture(ScriptAssembler().Int(n).Command(57, 1).Int(n).Command(50, 1).Object(0).Command(54, 1)
                                   .Int(n).Command(48, 1), n);
        ASSERT_EQ(v.size(), 4u);
        EXPECT_EQ(v[0].s, PrintfInt("0x%08x", static_cast<uint32_t>(n)));
        EXPECT_EQ(v[1].s, PrintfInt("%lld", n));
        EXPECT_EQ(v[2].s, PrintfInt("%lld", n));
        EXPECT_EQ(v[3].f, static_cast<float>(n));
    }
    // Only the low byte counts, read as signed: 200 becomes -56 and 0x141 becomes 0x41, which is
    // 65. The result is the number as text, not the character.
    for (auto [n, text] : std::vector<std::pair<int32_t, std::u16string>>{{65, u"65"}, {200, u"-56"}, {0x141, u"65"}, {-1, u"-1"}})
    {
        const auto v = Capture(ScriptAssembler().Int(n).Command(60, 1));
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].s, text) << n;
    }
}

TEST_F(ValueCommands, FloatToIntTruncatesAndGivesIntMinOutsideTheRange)
{
    // 2147483520 is the largest float below 2 to the power of 31 and still converts. From
    // 2147483648 on the answer is INT32_MIN, as it is for NaN and infinity.
    struct Case
    {
        float x;
        int32_t expected;
    } cases[] = {{2.9f, 2},           {-2.9f, -2},          {0.0f, 0},
                 {2147483520.0f, 2147483520}, {-2147483648.0f, INT32_MIN}, {2147483648.0f, INT32_MIN},
                 {-3e9f, INT32_MIN},  {std::nanf(""), INT32_MIN}, {INFINITY, INT32_MIN}};
    for (const Case& c : cases)
    {
        const auto v = Capture(ScriptAssembler().Float(c.x).Command(49, 1));
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].i, c.expected) << c.x;
    }
}

TEST_F(ValueCommands, VectorText)
{
    const Math::Vector3f vectors[] = {{1.5f, -2.25f, 1000000.0f}, {0.0f, 0.1f, -123.456789f}};
    for (const Math::Vector3f& in : vectors)
    {
        const auto v = Capture(ScriptAssembler().Vector(in.x, in.y, in.z).Command(55, 1));
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].s, Printf("%f %f %f", in.x, in.y, in.z));
        // Read back, it gives the vector to six decimals.
        const auto back = Capture(ScriptAssembler().Vector(in.x, in.y, in.z).Command(55, 1).Command(56, 1));
        ASSERT_EQ(back.size(), 3u);
        EXPECT_NEAR(back[0].f, in.x, 1e-6f);
        EXPECT_NEAR(back[1].f, in.y, 1e-6f);
        // The z values are large, and floats near 123 lie about 0.0000076 apart, so z gets a wider
        // tolerance than x and y.
        EXPECT_NEAR(back[2].f, in.z, 1e-4f);
    }
    // White space separates the numbers and missing ones read as 0. A comma does not separate, so
    // 1,2,3 gives just the 1, and a fourth number is ignored.
    struct Case
    {
        std::string text;
        float x, y, z;
    } cases[] = {{"1 2", 1, 2, 0}, {"abc", 0, 0, 0}, {"", 0, 0, 0}, {"1,2,3", 1, 0, 0}, {" 4\t5\n6 7", 4, 5, 6}};
    for (const Case& c : cases)
    {
        const auto v = Capture(ScriptAssembler().String(c.text).Command(56, 1));
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].f, c.x) << c.text;
        EXPECT_EQ(v[1].f, c.y) << c.text;
        EXPECT_EQ(v[2].f, c.z) << c.text;
    }
}

TEST_F(ValueCommands, StringOperations)
{
    // For 99 and 100 a negative or too large count gives the whole text. 102 takes text, start and
    // count: start 1 and count 3 of hello give ell, count -1 runs to the end, and a start of 5 or
    // -1 gives nothing. 101 inserts at 0 to 5 and leaves the text alone at 6 or -1.
    struct Case
    {
        ScriptAssembler code;
        std::u16string text;
        int32_t number;
    };
    const auto s = [](const std::string& t) { return ScriptAssembler().String(t); };
    // Arguments are pushed last first.
    Case cases[] = {
        // The script's bytes widen with their sign; only ASCII letters change case.
        {s("abc\xC3\xA9Z").Command(97, 1), u"ABC\xFFC3\xFFA9Z", 0},
        {s("ABC\xC3\x89z").Command(98, 1), u"abc\xFFC3\xFF89z", 0},
        {ScriptAssembler().Int(2).String("hello").Command(100, 2), u"he", 0},
        {ScriptAssembler().Int(2).String("hello").Command(99, 2), u"lo", 0},
        {ScriptAssembler().Int(9).String("hello").Command(99, 2), u"hello", 0},
        {ScriptAssembler().Int(-1).String("hello").Command(100, 2), u"hello", 0},
        {ScriptAssembler().Int(3).Int(1).String("hello").Command(102, 3), u"ell", 0},
        {ScriptAssembler().Int(9).Int(3).String("hello").Command(102, 3), u"lo", 0},
        {ScriptAssembler().Int(-1).Int(2).String("hello").Command(102, 3), u"llo", 0},
        {ScriptAssembler().Int(2).Int(5).String("hello").Command(102, 3), u"", 0},
        {ScriptAssembler().Int(2).Int(-1).String("hello").Command(102, 3), u"", 0},
        {ScriptAssembler().Int(5).String("!").String("hello").Command(101, 3), u"hello!", 0},
        {ScriptAssembler().Int(0).String(">").String("hello").Command(101, 3), u">hello", 0},
        {ScriptAssembler().Int(6).String("!").String("hello").Command(101, 3), u"hello", 0},
        {ScriptAssembler().Int(-1).String("!").String("hello").Command(101, 3), u"hello", 0},
    };
    for (Case& c : cases)
    {
        const auto v = Capture(c.code);
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].s, c.text);
    }
    // The answer counts from the beginning of the text, not from the start position: bc from 2 on
    // is found at 4. An empty search text matches even at the very end, while a start past the end
    // or below 0 gives -1.
    struct Find
    {
        std::string s, sub;
        int32_t start, expected;
    } finds[] = {{"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "x", 0, -1},
                 {"abc", "", 3, 3},      {"abc", "a", 4, -1},    {"abc", "a", -1, -1}};
    for (const Find& f : finds)
    {
        const auto v = Capture(ScriptAssembler().Int(f.start).String(f.sub).String(f.s).Command(103, 3));
        ASSERT_EQ(v.size(), 1u);
        EXPECT_EQ(v[0].i, f.expected) << f.s << " " << f.sub << " " << f.start;
    }
    // One script runs four commands and each result stays on the stack below the next. 104 answers
    // 1 for the empty text and 0 for x; 732 turns a resource into a string, so the type is checked
    // too.
    const auto v = Capture(ScriptAssembler().String("four").Command(96, 1).String("").Command(104, 1)
                               .String("x").Command(104, 1).String("res", TypeResource).Command(732, 1));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].i, 4);
    EXPECT_EQ(v[1].i, 1);
    EXPECT_EQ(v[2].i, 0);
    EXPECT_EQ(v[3].type, TypeString);
    EXPECT_EQ(v[3].s, u"res");
}

TEST_F(ValueCommands, TalkTableTextWithoutTableIsEmpty)
{
    const auto v = Capture(ScriptAssembler().Int(12345).Command(179, 1));
    ASSERT_EQ(v.size(), 1u);
    // The type matters as much as the empty text: a script that stores the result needs a string
    // to pop.
    EXPECT_EQ(v[0].type, TypeString);
    EXPECT_EQ(v[0].s, u"");
}

TEST_F(ValueCommands, OutputCommandsOnlyConsumeTheirArguments)
{
    // Below the arguments lies a marker that must be all that is left.
    struct Case
    {
        int16_t id;
        // The number of arguments passed, not of stack values: the vector given to command 4
        // counts as one. 82, 175 and 820 appear with two counts because their last argument may be
        // left out.
        uint8_t count;
        ScriptAssembler args;
    };
    // The marker goes on first and so lies beneath the arguments. A command that takes too much
    // removes it, and one that takes too little or pushes something leaves extra values.
    const auto m = [] { return ScriptAssembler().Int(99); };
    Case cases[] = {
        {0, 2, m().Int(1).Int(5)},
        {1, 4, m().Int(0).Int(2).Int(8).Float(1.5f)},
        {2, 2, m().Int(1).String("t")},
        {3, 2, m().Int(1).Object(7)},
        {4, 2, m().Int(1).Vector(1, 2, 3)},
        {81, 3, m().Float(2).Int(1).String("t")},
        {82, 1, m().String("t")},
        {82, 2, m().String("channel").String("t")},
        {130, 1, m().String("t")},
        {174, 1, m().String("t")},
        {175, 7, m().String("s2").String("s1").Int(2).Int(1).Object(5).Object(4).Int(3)},
        {175, 8, m().String("s3").String("s2").String("s1").Int(2).Int(1).Object(5).Object(4).Int(3)},
        {361, 1, m().String("t")},
        {674, 1, m().String("t")},
        {680, 2, m().Float(1).String("probe")},
        {820, 2, m().String("b").String("a")},
        {820, 3, m().Int(1).String("b").String("a")},
    };
    for (Case& c : cases)
    {
        const auto v = Capture(c.args.Command(c.id, c.count));
        ASSERT_EQ(v.size(), 1u) << c.id << " with " << int(c.count);
        EXPECT_EQ(v[0].i, 99);
    }
    // A value of the wrong type stops the script: -639.
    EXPECT_EQ(Run(ScriptAssembler().String("x").Int(1).Command(0, 2).Return()), 0);
    EXPECT_EQ(Run(ScriptAssembler().Int(1).Command(130, 1).Return()), 0);
    // Run shows merely that the script failed; calling the command directly shows the error code
    // itself.
    EXPECT_EQ(commands.RunCommand(26, 1), -639);
    // No script run surrounds the direct call, so the stack is emptied by hand.
    machine->GetStack().ClearStack();
}
}
}
