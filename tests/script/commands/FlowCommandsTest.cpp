// Every command of the party, story and game-flow families through the game machine with no
// party, module, interface or online features: each takes its arguments, pushes its type and its
// default, and leaves the caller's values alone. And the census over the whole table.
#include "tests/script/commands/CommandsTestSupport.h"

#include "script/commands/EngineCommandTable.h"

#include <set>

namespace CommandsTest::FlowCommandsTestLocal
{
namespace
{
// Lies on the stack below the arguments. A command that pops too much takes it away, and one that
// pops too little leaves an extra value above it.
constexpr int32_t Sentinel = 424242;

// One command with its arguments and the result expected when nothing is there to act on. The row
// {398, "o", 'i', 0} reads: command 398 takes an object and pushes the int 0.
struct Case
{
    int16_t id;
    // Script order: o object, i int, f float, s string, r resource, l location.
    const char* arguments;
    // - nothing, i int, o object, s empty string, l empty location.
    char result;
    // Compared for the results 'i' and 'o' only; an object row has -1 here, the id of no object.
    int32_t value = 0;
};

// clang-format off
const Case Cases[] = {
    // the party, followers and tactics
    {396, "oo", '-'}, {397, "o", '-'}, {398, "o", 'i', 0}, {399, "o", 'i', 0}, {706, "oi", '-'},
    {400, "o", 'i', 0}, {144, "oi", '-'}, {146, "o", 'i', 0}, {147, "oi", '-'}, {768, "o", 'i', 0},
    {769, "oi", '-'}, {500, "o", 'i', 0}, {502, "", 'o', -1}, {168, "", 'o', -1}, {714, "o", 'i', 0},
    {129, "o", 'i', 0}, {814, "oi", '-'}, {815, "o", '-'}, {324, "oii", '-'}, {622, "o", 'i', 0},
    {382, "oi", '-'}, {829, "oi", '-'}, {625, "o", '-'}, {351, "o", 'i', 0}, {352, "o", '-'},
    {317, "o", 'i', 0}, {318, "o", 'i', 0}, {374, "oi", 's'}, {319, "oiiiiii", '-'}, {438, "", 'o', -1},
    {794, "", '-'}, {311, "i", '-'}, {312, "", 'i', 0}, {345, "o", '-'}, {346, "oo", '-'},
    {347, "o", '-'}, {348, "oo", '-'}, {341, "", 'i', 0}, {728, "o", 'l'}, {826, "o", 'l'},
    {824, "ol", '-'}, {825, "of", '-'}, {624, "", 'o', -1}, {787, "o", 'i', 0}, {774, "oi", 'i', 0},
    {775, "oi", 'i', 0}, {372, "oi", 'o', -1}, {776, "oi", 'i', 0}, {373, "oi", 'o', -1}, {777, "oi", 'i', 0},
    {778, "oi", 'i', 0},
    // plots, journal, conversations and the world map
    {440, "oor", 'i', 0}, {444, "o", 'i', 0}, {443, "", 'i', 0}, {344, "", 'i', 0}, {632, "r", '-'},
    {652, "oi", '-'}, {653, "o", 'i', -1}, {745, "ss", 'i', 0}, {357, "ss", 'i', 0}, {858, "ss", '-'},
    {661, "osiii", '-'}, {663, "osi", '-'}, {742, "s", 's'}, {853, "s", 's'}, {743, "si", 's'},
    {181, "si", 'i', 0}, {660, "osii", 'i', 0}, {662, "os", 'i', 0}, {665, "s", 'i', -1}, {842, "i", '-'},
    {843, "iii", '-'}, {750, "s", '-'}, {751, "oi", '-'}, {846, "s", '-'}, {850, "s", '-'},
    {381, "si", 's'}, {752, "i", '-'}, {754, "oo", '-'}, {755, "o", '-'}, {756, "o", '-'},
    {757, "", '-'}, {387, "", '-'}, {309, "", '-'}, {332, "", '-'}, {696, "sso", '-'},
    {697, "", '-'}, {600, "oi", '-'}, {619, "", '-'}, {810, "i", '-'}, {795, "i", '-'},
    {796, "ii", '-'}, {797, "i", 'i', 0}, {798, "ii", '-'}, {799, "i", 'i', 0}, {861, "ifios", '-'},
    {364, "oi", '-'}, {852, "s", '-'}, {837, "i", '-'},
    // the interface, game flow and online
    {529, "", 'i', 0}, {530, "i", '-'}, {189, "", 'i', 0}, {173, "r", '-'}, {410, "ooi", '-'},
    {513, "", '-'}, {832, "", '-'}, {771, "i", '-'}, {321, "ii", '-'}, {322, "ii", '-'},
    {770, "osi", '-'}, {744, "osiif", '-'}, {747, "si", '-'}, {749, "os", '-'}, {779, "i", '-'},
    {788, "", '-'}, {789, "", '-'}, {790, "", '-'}, {791, "siiiii", '-'}, {792, "isii", '-'},
    {793, "isii", '-'}, {323, "iioii", '-'}, {355, "i", '-'}, {722, "i", '-'}, {723, "ss", '-'},
    {844, "f", '-'}, {848, "ii", '-'}, {860, "iffios", '-'}, {800, "if", '-'}, {801, "ifff", '-'},
    {802, "", '-'}, {862, "s", 'i', 0}, {627, "", '-'}, {601, "", 'i', 0}, {849, "f", '-'},
    {618, "i", 'i', -1}, {602, "", 'i', 0}, {830, "", 'i', -1}, {362, "i", '-'}, {188, "i", '-'},
    {746, "oii", '-'}, {631, "sss", '-'}, {5, "s", '-'}, {143, "iso", '-'},
};
// clang-format on

void PushArguments(ScriptAssembler& code, const std::string& arguments)
{
    // Compiled code pushes the last argument first.
    for (auto type = arguments.rbegin(); type != arguments.rend(); ++type)
    {
        switch (*type)
        {
        case 'o':
            // Objects are made from an int by a command of their own. The id -1 names no object,
            // so the commands run into their default answers.
            code.Int(-1).Command(ObjectOf, 1);
            break;
        case 'i':
            code.Int(3);
            break;
        case 'f':
            code.Float(0.5f);
            break;
        case 's':
            code.String("text");
            break;
        case 'r':
            // Pushed like a string but tagged as a resource, which is what an 'r' argument must
            // be.
            code.String("name.ext", TypeResource);
            break;
        case 'l':
            // Command 454 builds the location from three arguments pushed in reverse: the float
            // first, then the vector, and the object last so that it lies on top. The finished
            // location counts as one argument.
            code.Float(0).Vector(1, 2, 3).Int(-1).Command(ObjectOf, 1).Command(454, 3);
            break;
        }
    }
}

using FlowCommands = CommandsFixture;

// Runs each row as a script of its own and looks at what is left on the stack. For {706, "oi",
// '-'} the sentinel, 3 and the object go on, and the sentinel alone must remain. For {398, "o",
// 'i', 0} the sentinel and a 0 must remain.
TEST_F(FlowCommands, EveryCommandTakesItsArgumentsAndPushesItsDefault)
{
    std::set<int16_t> seen;
    for (const Case& c : Cases)
    {
        // A second insert of the same id fails here, so a doubled row is named instead of only
        // upsetting the total below.
        EXPECT_TRUE(seen.insert(c.id).second) << "listed twice: " << c.id;
        ScriptAssembler code;
        code.Int(Sentinel);
        PushArguments(code, c.arguments);
        // The number of letters is the argument count, since each letter stands for one script
        // argument.
        code.Command(c.id, static_cast<uint8_t>(std::string(c.arguments).size()));
        const std::vector<Captured> v = Capture(code);
        // A stopped script captures nothing, and the next line reads v[0], so the test has to end
        // here.
        ASSERT_FALSE(v.empty()) << "command " << c.id << " stopped the script";
        EXPECT_EQ(v[0].i, Sentinel) << c.id;
        // Must be an ASSERT, because v[1] is read below for each row with a result.
        ASSERT_EQ(v.size(), c.result == '-' ? 1u : 2u) << "command " << c.id;
        if (c.result == '-')
            continue;
        const Captured& r = v[1];
        switch (c.result)
        {
        case 'i':
            EXPECT_EQ(r.type, TypeInt) << c.id;
            EXPECT_EQ(r.i, c.value) << c.id;
            break;
        case 'o':
            EXPECT_EQ(r.type, TypeObject) << c.id;
            EXPECT_EQ(r.i, c.value) << c.id;
            break;
        case 's':
            EXPECT_EQ(r.type, TypeString) << c.id;
            EXPECT_EQ(r.s, u"") << c.id;
            break;
        case 'l':
            // Locations are the second kind of engine structure, hence the + 1.
            ASSERT_EQ(r.type, TypeEngineStructure0 + 1) << c.id;
            // Ends the test on a null location before the next line dereferences it.
            ASSERT_TRUE(r.location) << c.id;
            EXPECT_EQ(*r.location, CScriptLocationValue()) << c.id;
            break;
        }
    }
    // A row lost from the table would otherwise go unnoticed; adding a command means raising this
    // number.
    EXPECT_EQ(seen.size(), 143u);
}

// Arguments are left out from the end of the list: 324 takes "oii" in the table above and gets
// "oi" here. A command that ignored the passed count would pop the sentinel as its missing
// argument.
TEST_F(FlowCommands, OptionalArgumentsAreTakenOnlyWhenPassed)
{
    // Each call passes fewer arguments than it may take: the caller's value below stays.
    struct Short
    {
        int16_t id;
        const char* arguments;
        char result;
    } shorts[] = {{440, "", 'i'}, {188, "", '-'}, {324, "oi", '-'}, {661, "osii", '-'}, {660, "osi", 'i'},
                  {843, "ii", '-'}, {696, "ss", '-'}, {861, "ifio", '-'}, {852, "", '-'}, {410, "oo", '-'},
                  {321, "i", '-'}, {744, "osii", '-'}, {323, "iio", '-'}, {723, "s", '-'}, {848, "i", '-'},
                  {860, "iffio", '-'}, {362, "", '-'}};
    for (const Short& c : shorts)
    {
        ScriptAssembler code;
        code.Int(Sentinel);
        PushArguments(code, c.arguments);
        // This count is how the command learns that fewer arguments were pushed.
        code.Command(c.id, static_cast<uint8_t>(std::string(c.arguments).size()));
        const std::vector<Captured> v = Capture(code);
        // Checks the number of values and the sentinel only; the type and value of a result are
        // left to the test above.
        ASSERT_EQ(v.size(), c.result == '-' ? 1u : 2u) << "command " << c.id;
        EXPECT_EQ(v[0].i, Sentinel) << c.id;
    }
}

// Seven floats are pushed, so there is something to pop and the type is what fails. Each listed
// command has an object, int or string as its first argument, which is taken from the top: 860
// takes "iffios", and its leading int meets a float. Run gives 0 for a stopped script and 1 for a
// finished one.
TEST_F(FlowCommands, WrongArgumentTypesStopTheScript)
{
    // A string where an object or int is due fails the pop.
    for (int16_t id : {396, 706, 324, 661, 745, 631, 860, 800})
        EXPECT_EQ(Run(ScriptAssembler().Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f).Float(1.0f)
                          .Float(1.0f).Command(id, 7).Return()),
                  0)
            << id;
    // The log commands peek at the text and stop on anything else.
    EXPECT_EQ(Run(ScriptAssembler().Int(1).Command(5, 1).Return()), 0);
}

// Needs no fixture, since it reads the command table and runs no script. It ties the rows above to
// that table: an entry that has a row must belong to the handler group.
TEST(FlowCommandsCensus, EveryHandlerIdOfTheWholeTableRunsItsHandler)
{
    std::set<int> mine;
    for (const Case& c : Cases)
        mine.insert(c.id);
    int handlers = 0;
    std::vector<int> stillEmpty;
    for (const EngineCommandEntry& e : GetEngineCommandTable())
    {
        if (e.group == EngineCommandGroup::Handler)
        {
            ++handlers;
            // Collected rather than failed at once, so the loop still counts all the handlers.
            if (!e.handler)
                stillEmpty.push_back(e.id);
        }
        if (mine.count(e.id))
        {
            EXPECT_EQ(e.group, EngineCommandGroup::Handler) << e.id;
        }
    }
    // Changes whenever an entry joins or leaves the handler group, and has to be updated with the
    // table.
    EXPECT_EQ(handlers, 682);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(stillEmpty.empty()) << "first id without its handler: " << stillEmpty.front();
}
}
}
