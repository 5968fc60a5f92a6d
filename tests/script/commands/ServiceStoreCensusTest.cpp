// Every command of the service, store, queue, item and sound families called from a script with
// no service, table or object behind it: each takes exactly its arguments, pushes its result type
// with its default, and leaves the caller's own values where they were.
#include "tests/script/commands/ServiceCommandsSupport.h"

namespace ServiceStoreCensusTestLocal
{
namespace
{
using namespace CommandsTest;

struct CensusCase
{
    int16_t id;
    // Argument types in script order: i int, f float, s string, o object, r resource, c command.
    const char* arguments;
    // Result type code (0: none) and its default.
    int32_t resultType;
    int32_t i = 0;
    float f = 0.0f;
    const char16_t* s = u"";
};

constexpr int32_t None = 0;
constexpr int32_t Resource = 96;
constexpr int32_t Command = TypeEngineStructure0 + 2;

const CensusCase Cases[] = {
    {9, "isis", TypeString},
    {13, "isis", Resource},
    {667, "isis", TypeInt, 0},
    {138, "isis", TypeFloat, 0, 0.0f},
    {841, "iii", TypeInt, 0},
    {856, "iis", TypeInt, -1},
    {11, "is", TypeInt, 0},
    {12, "i", TypeInt, 0},
    {14, "ii", TypeString},
    {15, "", TypeInt, 0},
    {851, "", TypeInt, 0},
    {705, "", TypeInt, 0},
    {694, "", TypeInt, 1},
    {331, "", TypeInt, 0},
    {16, "", None},
    {338, "is", None},
    {339, "ii", None},
    {733, "ri", None},
    {310, "i", None},
    {648, "o", None},
    {83, "o", TypeObject, -1},
    {390, "", None},
    {626, "o", TypeInt, 1},
    {365, "o", TypeInt, 0},
    {366, "oi", None},
    {367, "oi", None},
    {803, "ssf", None},
    {804, "si", None},
    {638, "s", None},
    {616, "i", None},
    {629, "s", TypeInt, 0},
    {603, "i", TypeInt, 0},
    {617, "ii", TypeInt, -1},
    {639, "siifs", None},
    {640, "si", TypeFloat, 0, 0.0f},
    {630, "iis", None},
    {599, "iiiis", None},
    {447, "o", None},
    {448, "o", TypeInt, -1},
    {449, "oi", None},
    {450, "o", TypeInt, -1},
    {451, "oi", None},
    {452, "o", TypeInt, 100},
    {453, "oi", None},
    {313, "o", TypeInt, 100},
    {314, "oi", None},
    {636, "", None},
    {466, "ii", TypeInt, 0},
    {467, "iii", None},
    {468, "oo", TypeInt, 0},
    {469, "o", TypeInt, -1},
    {470, "oi", None},
    {471, "oi", None},
    {669, "o", None},
    {806, "oi", None},
    {807, "o", TypeInt, -1},
    {480, "o", None},
    {481, "o", None},
    {538, "oi", TypeInt, 0},
    {20, "o", Command},
    {539, "o", Command},
    {540, "o", None},
    {536, "oi", Command},
    {534, "oi", None},
    {716, "oi", None},
    {628, "c", TypeInt, 0},
    {587, "ooiiiii", None},
    {675, "os", TypeObject, -1},
    {273, "oi", None},
    {167, "o", TypeInt, 0},
    {392, "ooii", TypeInt, 0},
    {393, "oo", TypeInt, 0},
    {822, "ooi", None},
    {823, "oi", None},
    {477, "os", None},
    {478, "s", None},
    {484, "s", None},
    {485, "s", None},
    {486, "i", None},
    {487, "si", None},
    {488, "si", None},
};

// Pushes the arguments last first, as compiled code does; objects are ids that resolve to nothing.
void PushArguments(ScriptAssembler& code, const std::string& types)
{
    for (auto type = types.rbegin(); type != types.rend(); ++type)
    {
        switch (*type)
        {
        case 'i': code.Int(3); break;
        case 'f': code.Float(0.5f); break;
        case 's': code.String("x"); break;
        case 'r': code.String("res", 96); break;
        case 'o': PushObject(code, 4242); break;
        case 'c': code.Float(1.0f).Command(578, 1); break; // a wait command
        default: FAIL() << "unknown argument type " << *type;
        }
    }
}

class ServiceStoreCensus : public ServiceCommandsFixture
{
};

TEST_F(ServiceStoreCensus, EveryCommandTakesItsArgumentsAndPushesItsDefault)
{
    for (const CensusCase& c : Cases)
    {
        ScriptAssembler code;
        code.Int(777);
        const std::string arguments = c.arguments;
        PushArguments(code, arguments);
        code.Command(c.id, static_cast<uint8_t>(arguments.size()));
        const std::vector<Captured> values = Values(code);
        ASSERT_EQ(values.size(), c.resultType == None ? 1u : 2u) << c.id;
        EXPECT_EQ(values[0].type, TypeInt) << c.id;
        EXPECT_EQ(values[0].i, 777) << c.id << ": the caller's value stays";
        if (c.resultType == None)
            continue;
        const Captured& result = values[1];
        EXPECT_EQ(result.type, c.resultType) << c.id;
        if (c.resultType == TypeInt || c.resultType == TypeObject)
            EXPECT_EQ(result.i, c.i) << c.id;
        else if (c.resultType == TypeFloat)
            EXPECT_EQ(result.f, c.f) << c.id;
        else if (c.resultType == Command)
            EXPECT_TRUE(result.empty) << c.id;
        else
            EXPECT_EQ(result.s, c.s) << c.id;
    }
}

TEST_F(ServiceStoreCensus, TheRunningScriptNamesItself)
{
    std::vector<Captured> values = Values(ScriptAssembler().Command(145, 0).Command(308, 0));
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].type, TypeString);
    EXPECT_EQ(values[0].s, u"c1");
    EXPECT_EQ(values[1].type, Resource);
    EXPECT_EQ(values[1].s, u"c1.ncs");
}

TEST_F(ServiceStoreCensus, AFailedPopStopsTheScript)
{
    // A command that expects an int finds a string.
    EXPECT_EQ(Run(ScriptAssembler().String("x").Command(12, 1).Return()), 0);
}
}
}
