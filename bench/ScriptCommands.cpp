// The cost of an engine command call: a script that calls COMMAND_ABS 20,000 times (a loop of
// 5,000 rounds of four chained calls, within one run's instruction budget),
// beside the same number of direct calls of the handler on a stack prefilled with its argument.
// The difference is what the interpreter adds per call (the loop's instructions, the call
// instruction and the dispatch through the command table). The table after the run gives the
// ratio.
#include "tests/support/ScriptAssembler.h"
#include "script/commands/CVirtualMachineCommands.h"
#include "script/vm/CVirtualMachine.h"
#include "bench/FigureReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace
{
using namespace ScriptCode;

constexpr int32_t Calls = 20000;
constexpr int32_t CallsPerRound = 4;

// Stack: the round counter, then the value each call takes and gives back.
const std::string& AbsLoopCode()
{
    static const std::string code = [] {
        QmTest::ScriptAssembler a;
        a.Int(Calls / CallsPerRound).Int(-5).Label("loop").CopyTop(-8, 4).Jump(JUMP_IF_ZERO, "end");
        for (int32_t i = 0; i < CallsPerRound; ++i)
            a.Command(26, 1);
        a.Step(DECREMENT_TOP_RELATIVE, -8).Jump("loop").Label("end").MoveStackTop(-8).Return();
        return a.Code();
    }();
    return code;
}

CVirtualMachineScript* Situation(const std::string& code)
{
    auto* situation = new CVirtualMachineScript;
    situation->name = u"bench";
    situation->code = reinterpret_cast<const uint8_t*>(code.data());
    situation->codeLength = static_cast<int32_t>(code.size());
    situation->returnDepth = 1;
    situation->returnStack[0] = -1;
    return situation;
}

void BM_ScriptCallsAbs(benchmark::State& state)
{
    const std::string& code = AbsLoopCode();
    CVirtualMachine machine(YDBase::YDString(u".ncs"), YDBase::YDString(u".nss"), YDBase::YDString(u".ndb"));
    CVirtualMachineCommands commands(machine);
    machine.SetCommandImplementer(&commands);
    for (auto _ : state)
    {
        if (!machine.RunSituation(Situation(code), -1, 0))
            state.SkipWithError("the script failed");
    }
    state.SetItemsProcessed(state.iterations() * Calls);
}
BENCHMARK(BM_ScriptCallsAbs);

void BM_DirectAbsHandler(benchmark::State& state)
{
    CVirtualMachine machine(YDBase::YDString(u".ncs"), YDBase::YDString(u".nss"), YDBase::YDString(u".ndb"));
    CVirtualMachineCommands commands(machine);
    machine.SetCommandImplementer(&commands);
    // An empty run starts each round, so that the pushes are charged to a fresh run's budget as
    // the script's are.
    static const std::string empty = QmTest::ScriptAssembler().Return().Code();
    for (auto _ : state)
    {
        machine.RunSituation(Situation(empty), -1, 0);
        machine.StackPushInteger(-5);
        // Each call pops the argument and pushes the result, which is the next call's argument.
        for (int32_t i = 0; i < Calls; ++i)
        {
            if (commands.ExecuteCommandAbs(26, 1) != 0)
                state.SkipWithError("the handler failed");
        }
        benchmark::ClobberMemory();
        machine.GetStack().ClearStack();
    }
    state.SetItemsProcessed(state.iterations() * Calls);
}
BENCHMARK(BM_DirectAbsHandler);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({{"BM_ScriptCallsAbs", "BM_DirectAbsHandler"}});
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
