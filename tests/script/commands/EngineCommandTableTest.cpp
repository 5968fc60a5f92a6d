/*
 * Checks the engine command table as plain data and then the dispatch of command ids through a
 * machine. The table tests walk the entries for order, names, handlers and group totals, and look
 * up chosen ids. The dispatch tests call ids directly or from assembled scripts, to show that an
 * id without a handler ends the run and that the empty handler leaves its arguments in place. The
 * totals and id lists are literals, so moving a command to another group means changing them here
 * too.
 */
#include "tests/script/commands/CommandsTestSupport.h"

#include "script/commands/EngineCommandTable.h"

#include <iostream>
#include <set>

namespace CommandsTest::EngineCommandTableTestLocal
{
namespace
{
TEST(EngineCommandTable, CensusMatchesTheNumbering)
{
    std::map<EngineCommandGroup, int> groups;
    std::set<int> ids;
    std::set<std::string> names;
    std::vector<int> handlersToCome;
    int previous = -1;
    for (const EngineCommandEntry& e : GetEngineCommandTable())
    {
        ++groups[e.group];
        // Starting from -1 lets id 0 pass, and the strict comparison catches both a wrong order
        // and a repeated id.
        EXPECT_GT(e.id, previous) << "ids in order, each once";
        previous = e.id;
        ids.insert(e.id);
        if (e.group == EngineCommandGroup::NotRegistered)
        {
            EXPECT_EQ(e.name, nullptr) << e.id;
            EXPECT_EQ(e.handler, nullptr) << e.id;
            // Entries of this group have a null name, which must not reach the std::string built
            // below.
            continue;
        }
        ASSERT_NE(e.name, nullptr) << e.id;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        EXPECT_EQ(std::string(e.name).rfind("COMMAND_", 0), 0u) << e.name;
        EXPECT_TRUE(names.insert(e.name).second) << "registered twice: " << e.name;
        switch (e.group)
        {
        case EngineCommandGroup::Empty:
            EXPECT_GE(e.id, 226);
            EXPECT_LE(e.id, 232);
            EXPECT_EQ(e.handler, &CVirtualMachineCommands::ExecuteCommandEmpty);
            break;
        case EngineCommandGroup::NoHandler:
            EXPECT_EQ(e.handler, nullptr) << e.name;
            break;
        // Reached by the Handler group. A null handler is no failure here: the id is collected and
        // printed at the end.
        default:
            EXPECT_NE(e.handler, &CVirtualMachineCommands::ExecuteCommandEmpty) << e.name;
            if (!e.handler)
                handlersToCome.push_back(e.id);
            break;
        }
    }
    // The four totals add up to 859 entries. With the 4 ids that are never listed this makes 863,
    // the command count, so the last id is 862.
    EXPECT_EQ(groups[EngineCommandGroup::Handler], 682);
    EXPECT_EQ(groups[EngineCommandGroup::Empty], 7);
    EXPECT_EQ(groups[EngineCommandGroup::NoHandler], 134);
    EXPECT_EQ(groups[EngineCommandGroup::NotRegistered], 36);
    std::vector<int> neverListed;
    for (int id = 0; id < CVirtualMachineCommands::CommandCount; ++id)
        if (!ids.count(id))
            neverListed.push_back(id);
    EXPECT_EQ(neverListed, (std::vector<int>{505, 828, 831, 857}));
    EXPECT_EQ(previous, CVirtualMachineCommands::CommandCount - 1);

    // The families still to come: their ids are registered by name and stop a script until then.
    std::cout << "[ census ] " << handlersToCome.size() << " handler ids still empty:";
    for (int id : handlersToCome)
        std::cout << ' ' << id;
    std::cout << '\n';
}

TEST(EngineCommandTable, SpotChecksOfTheNumbering)
{
    const auto table = GetEngineCommandTable();
    // Tells three cases apart: a named entry, an entry with a null name, and an id that has no
    // entry at all.
    const auto nameOf = [&](int id) -> std::string {
        for (const EngineCommandEntry& e : table)
            if (e.id == id)
                return e.name ? e.name : "(not registered)";
        return "(not listed)";
    };
    EXPECT_EQ(nameOf(0), "COMMAND_PRINTINTEGER");
    EXPECT_EQ(nameOf(10), "(not registered)");
    EXPECT_EQ(nameOf(26), "COMMAND_ABS");
    EXPECT_EQ(nameOf(505), "(not listed)");
    EXPECT_EQ(nameOf(767), "COMMAND_RANDOMFLOAT");
    EXPECT_EQ(nameOf(862), "COMMAND_ISPACKAGELOADED");
}

TEST(EngineCommandTable, VariableEffectAndCommandFamiliesHaveTheirHandlers)
{
    const std::vector<int> variables = {63, 64, 66, 67, 69, 70, 72, 73, 75, 76, 78, 79, 84, 85, 87, 90, 91, 736, 737};
    const std::vector<int> effects = {19,  595, 604, 605, 607, 608, 609, 611, 612, 613, 614, 620,
                                      621, 683, 684, 685, 686, 687, 688, 689, 690, 596, 597, 845};
    const std::vector<int> commands = {566, 246, 327, 559, 560, 561, 644, 811, 580, 581, 586, 562,
                                       563, 162, 158, 159, 569, 578, 582, 579, 585, 721, 533, 535,
                                       724, 88,  541, 730, 544, 545, 546, 547, 550, 551};
    // 19 + 24 + 34 ids; guards against one being dropped from a list by accident.
    EXPECT_EQ(variables.size() + effects.size() + commands.size(), 77u);
    std::map<int, const EngineCommandEntry*> byId;
    // Keeps pointers into the table, which therefore has to outlive this loop.
    for (const EngineCommandEntry& e : GetEngineCommandTable())
        byId[e.id] = &e;
    for (const auto* family : {&variables, &effects, &commands})
    {
        for (int id : *family)
        {
            // Must stop the test on a missing id, since byId[id] would insert a null pointer and
            // the next line would dereference it.
            ASSERT_TRUE(byId.count(id)) << id;
            EXPECT_EQ(byId[id]->group, EngineCommandGroup::Handler) << id;
            EXPECT_NE(byId[id]->handler, nullptr) << byId[id]->name;
        }
    }
}

using EngineCommandDispatch = CommandsFixture;

TEST_F(EngineCommandDispatch, CommandsWithoutHandlerStopTheScript)
{
    // Not registered, registered without handler, a handler still to come, never listed, past the
    // table, and ids that arrive negative.
    for (int32_t id : {10, 93, 828, 863, 1000, -1, -32768})
    {
        // Each way of lacking a handler gives the same code, and the stack stays untouched. 863 is
        // the first id past the table.
        EXPECT_EQ(commands.RunCommand(id, 0), -642) << id;
        EXPECT_EQ(machine->GetStack().GetCount(), 0) << id;
    }
    // 40000 in the call instruction is read as a negative word.
    EXPECT_EQ(Run(ScriptAssembler().Command(static_cast<int16_t>(40000), 0).Return()), 0);
    // The cast above turns 40000 into 40000 - 65536 = -25536, while 93 is an id inside the table.
    // Both runs fail, hence at least two log lines.
    EXPECT_EQ(Run(ScriptAssembler().Command(93, 0).Return()), 0);
    EXPECT_GE(machine->GetFailureLog().GetLinesWritten(), 2u) << "a failed run is logged";
}

TEST_F(EngineCommandDispatch, EmptyHandlerLeavesTheStackAlone)
{
    for (int32_t id = 226; id <= 232; ++id)
    {
        // The call announces 3 arguments, yet all three values are still there afterwards, in push
        // order.
        const std::vector<Captured> values =
            Capture(ScriptAssembler().Int(1).String("two").Float(3.0f).Command(static_cast<int16_t>(id), 3));
        ASSERT_EQ(values.size(), 3u) << id;
        EXPECT_EQ(values[0].i, 1);
        EXPECT_EQ(values[1].s, u"two");
        EXPECT_EQ(values[2].f, 3.0f);
    }
}

TEST_F(EngineCommandDispatch, ScriptStartsReachTheTrace)
{
    Run(ScriptAssembler().Return());
    ASSERT_EQ(world.traced.size(), 1u);
    EXPECT_EQ(world.traced[0], "c1");
}
}
}
