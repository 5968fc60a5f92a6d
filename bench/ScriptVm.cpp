// The interpreter's instruction rate on an integer counting loop of about 130,000 instructions,
// beside a plain switch-loop interpreter of the same instructions over a std::vector stack, which
// decodes the same big-endian operands but checks nothing and keeps no typed cells.
#include "FigureReporter.h"

#include "tests/support/FakeScriptImplementer.h"
#include "tests/support/ScriptAssembler.h"
#include "script/vm/CVirtualMachine.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace ScriptCode;

// Four instructions per round (copy the counter, test it, count down, jump back).
constexpr int32_t Rounds = 32400;

// Both benchmarks run these same bytes. The string is static because the machine is handed a bare
// pointer into it, which must stay valid through every run.
const std::string& LoopCode()
{
    static const std::string code = [] {
        QmTest::ScriptAssembler a;
        // The counter is the only lasting cell. Each round copies it, the conditional jump uses up
        // the copy, and the decrement then finds the counter on top again at -4. The test comes
        // first, so the last pass sees 0 and leaves for "end", where the counter is dropped.
        a.Int(Rounds).Label("loop").CopyTop(-4, 4).Jump(JUMP_IF_ZERO, "end").Step(DECREMENT_TOP_RELATIVE, -4)
            .Jump("loop").Label("end").MoveStackTop(-4).Return();
        return a.Code();
    }();
    return code;
}

// Both benchmarks credit this one figure, 4 * 32,400 + 4 = 129,604, to an iteration, so their item
// rates compare directly.
constexpr int64_t InstructionsPerRun = 4LL * Rounds + 4;

void BM_VirtualMachineLoop(benchmark::State& state)
{
    const std::string& code = LoopCode();
    CVirtualMachine machine(YDBase::YDString(u".ncs"), YDBase::YDString(u".nss"), YDBase::YDString(u".ndb"));
    QmTest::FakeScriptImplementer implementer(&machine);
    machine.SetCommandImplementer(&implementer);
    for (auto _ : state)
    {
        // A new situation is allocated for each run inside the timed loop, so its setup counts
        // towards the machine's time.
        auto* situation = new CVirtualMachineScript;
        situation->name = u"bench";
        situation->code = reinterpret_cast<const uint8_t*>(code.data());
        situation->codeLength = static_cast<int32_t>(code.size());
        situation->returnDepth = 1;
        situation->returnStack[0] = -1;
        if (!machine.RunSituation(situation, -1, 0))
            state.SkipWithError("the loop failed");
    }
    state.SetItemsProcessed(state.iterations() * InstructionsPerRun);
}
BENCHMARK(BM_VirtualMachineLoop);

int32_t Read32(const uint8_t* p)
{
    // The operand may lie at any alignment, so it is copied out before the swap. The bytes 00 00
    // 7E 90 become 32,400 on a little-endian host.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(__builtin_bswap32(v));
}

void BM_PlainSwitchLoop(benchmark::State& state)
{
    const std::string& bytes = LoopCode();
    const auto* code = reinterpret_cast<const uint8_t*>(bytes.data());
    // Declared outside the loop: clear keeps the capacity, so later iterations do not pay for
    // allocation again.
    std::vector<int32_t> stack;
    for (auto _ : state)
    {
        stack.clear();
        int32_t position = 0;
        bool running = true;
        while (running)
        {
            switch (code[position])
            {
            // An instruction starts with its opcode, and its first operand lies two bytes in; with
            // a four-byte operand that makes a length of 6.
            case CONSTANT: stack.push_back(Read32(code + position + 2)); position += 6; break;
            case COPY_TOP:
            {
                // Offsets count bytes and cells are four bytes wide, so -4 means one cell down.
                // The negative value wraps as size_t and the addition wraps back: with one cell, 1
                // - 1 gives index 0.
                const size_t from = stack.size() + static_cast<size_t>(Read32(code + position + 2) / 4);
                stack.push_back(stack[from]);
                position += 8;
                break;
            }
            case JUMP_IF_ZERO:
            {
                const int32_t v = stack.back();
                stack.pop_back();
                // Jump offsets count from the start of the jump instruction itself, so a taken
                // jump adds the offset alone, without the 6.
                position += v == 0 ? Read32(code + position + 2) : 6;
                break;
            }
            case DECREMENT_TOP_RELATIVE:
                --stack[stack.size() + static_cast<size_t>(Read32(code + position + 2) / 4)];
                position += 6;
                break;
            case JUMP: position += Read32(code + position + 2); break;
            case MOVE_STACK_TOP: stack.resize(stack.size() + static_cast<size_t>(Read32(code + position + 2) / 4)); position += 6; break;
            // The return instruction ends the loop here, as would any opcode without a case; only
            // what LoopCode emits is handled.
            default: running = false; break;
            }
        }
        benchmark::DoNotOptimize(stack.data());
    }
    state.SetItemsProcessed(state.iterations() * InstructionsPerRun);
}
BENCHMARK(BM_PlainSwitchLoop);
}

int main(int argc, char** argv)
{
    BenchSupport::PairReporter reporter({
        {"BM_VirtualMachineLoop", "BM_PlainSwitchLoop"},
    });
    return BenchSupport::RunWithTable(argc, argv, reporter);
}
