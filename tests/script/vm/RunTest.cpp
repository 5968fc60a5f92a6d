// Nested runs, stored situations, the debugger break, and hand-broken scripts: each fault ends its
// run with its code and one log line, the stack and the return stack restored.
#include "tests/script/vm/VmTestSupport.h"

#include "base/math/Vector3f.h"

namespace VmTest
{
namespace
{
using VirtualMachineTest = VmTest::VirtualMachineTest;

TEST_F(VirtualMachineTest, NestedRunsStopAtTenLevels)
{
    // Each level runs "deep" again through command 3 and records the nested result.
    Add("deep", ScriptAssembler().String("deep").Command(3, 1).Command(0, 1).Return());
    // Command 0 records what command 3 left on the stack, from the inside out: the tenth level
    // records the 0 of its refused request first, then the nine outer levels each record a 1 as
    // their nested runs return.
    EXPECT_EQ(machine->RunScriptEvent(W("deep"), 5, 1, -1), 1);
    // The tenth level's request fails (-633, swallowed); every outer level goes on.
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(fake.started.size(), 10u);
    // Logged under the requested script's name with position -1, since no eleventh run started
    // that could have a position.
    EXPECT_EQ(machine->GetFailureLog().GetCount(W("deep"), 633, -1), 1u);
    EXPECT_EQ(fake.GetCallerId(), 5);
}

// The outermost run's budget covers what its commands run: the nested run's three instructions
// are counted beside the outer run's four, also once the outer loop goes on after the command.
TEST_F(VirtualMachineTest, NestedRunsCountTowardTheOuterBudget)
{
    // MoveStackTop counts in bytes and a cell takes four, so -4 drops one cell: the constant here,
    // the result of command 3 in outer.
    Add("inner", ScriptAssembler().Int(1).MoveStackTop(-4).Return());
    Add("outer", ScriptAssembler().String("inner").Command(3, 1).MoveStackTop(-4).Return());
    EXPECT_EQ(machine->RunScriptEvent(W("outer"), -1, 0, -1), 1);
    EXPECT_EQ(fake.started.size(), 2u);
    EXPECT_EQ(machine->GetInstructionCounter(), 7);
}

TEST_F(VirtualMachineTest, SituationsCaptureTheirBlocksAndResume)
{
    // STORE_STATE with a global block of 2 cells and a local block of 1: [1 2 | base 3 ... 4].
    fake.keepDelayed = true;
    // The kept stack is 1 2 4: two globals from below the base and the local from the top, without
    // the old base that SAVE_BASE pushed between them. Popping it yields 4, 2, 1. The outer run
    // unwinds in reverse order: drop the 4, restore the base, drop both globals.
    ASSERT_EQ(Run(ScriptAssembler().Int(1).Int(2).Op(SAVE_BASE).Int(4)
                      .StoreState("resume", 8, 4).Float(2.5f).Op(DELAY_SITUATION).MoveStackTop(-4).Op(RESTORE_BASE)
                      .MoveStackTop(-8).Return()
                      .Label("resume").Command(0, 1).Command(0, 1).Command(0, 1).Return()), 1);
    ASSERT_EQ(fake.keptSituations.size(), 1u);
    EXPECT_EQ(fake.delays, std::vector<float>{2.5f});
    CVirtualMachineScript* situation = fake.keptSituations.back();
    // The list is emptied before the run because TearDown deletes each situation still in it, and
    // this one is handed to RunSituation.
    fake.keptSituations.clear();
    ASSERT_TRUE(situation->storedStack);
    EXPECT_EQ(situation->storedStack->GetCount(), 3);
    EXPECT_EQ(situation->storedStack->GetBasePosition(), 2);
    EXPECT_EQ(machine->RunSituation(situation, 3, 1), 1);
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{4, 2, 1}));
}

// The results follow from a base held to 0..3, the range of the source. For 1 << 30 it counts as
// 3, so two globals and one local give three cells with the base at 2. For -5 it counts as 0: no
// global lies below it, and one local is left.
TEST_F(VirtualMachineTest, AStoredStackTakesOnlyCellsThatExistWhateverTheBase)
{
    CVirtualMachineStack source(machine.get());
    for (int32_t v : {1, 2, 3})
        ASSERT_TRUE(source.PushInt(TypeInt, v));
    struct Case
    {
        // Sizes are in bytes, locals before globals: {4, 8} asks for one local and two globals.
        // copiedBase is the number of globals taken, or the bounded base when the whole stack is
        // copied.
        int32_t base, localBytes, globalBytes, count, copiedBase;
    };
    // The whole stack (both sizes 0), and a block of 2 globals and 1 local.
    for (const Case& c : {Case{1 << 30, 0, 0, 3, 3}, Case{1 << 30, 4, 8, 3, 2}, Case{-5, 0, 0, 3, 0},
                          Case{-5, 4, 8, 1, 0}, Case{3, 4, 8, 3, 2}})
    {
        source.SetBasePosition(c.base);
        CVirtualMachineStack copy(machine.get());
        ASSERT_TRUE(copy.CopyFrom(source, c.localBytes, c.globalBytes)) << c.base;
        EXPECT_EQ(copy.GetCount(), c.count) << c.base << " " << c.globalBytes;
        EXPECT_EQ(copy.GetBasePosition(), c.copiedBase) << c.base << " " << c.globalBytes;
        EXPECT_EQ(copy.GetCell(c.count - 1).value.i, 3) << c.base << " " << c.globalBytes;
    }
}

TEST_F(VirtualMachineTest, SituationStepsAndTheStepLimit)
{
    fake.keepSteps = true;
    // 47 pushes t + 500, then 0 when the implementer keeps the situation.
    ASSERT_EQ(Run(ScriptAssembler().Int(100).StoreStateAll("r").Op(SITUATION_STEP).Command(0, 1).Command(0, 1)
                      .Float(1.25f).Int(9).Op(SET_SITUATION_STEP_LIMIT).Command(0, 1).Return()
                      .Label("r").Stop()), 1);
    EXPECT_EQ(fake.steps, std::vector<int32_t>{600});
    // Command 0 takes the top cell: first the 0 for a kept situation, then the 600 beneath it. The
    // 9 is still there after the step limit was set, while 1.25 reached the implementer as 1250.
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{0, 600, 9}));
    EXPECT_EQ(fake.stepLimits, std::vector<int32_t>{1250});
    // Without a taker, 47 ends the run at once with 0; the stack is restored.
    fake.keepSteps = false;
    fake.recorded.clear();
    EXPECT_EQ(Run(ScriptAssembler().Int(100).StoreStateAll("r").Op(SITUATION_STEP).Command(0, 1).Return()
                      .Label("r").Stop()), 1);
    EXPECT_TRUE(fake.recorded.empty());
    // Out-of-range step limits go through the defined truncation.
    fake.stepLimits.clear();
    // 3e9 is beyond the largest int32_t, 2147483647, even before it is scaled by 1000. A plain
    // cast would be undefined in C++, so the test pins the result to INT32_MIN.
    ASSERT_EQ(Run(ScriptAssembler().Float(3e9f).Int(0).Op(SET_SITUATION_STEP_LIMIT).Return()), 1);
    EXPECT_EQ(fake.stepLimits, std::vector<int32_t>{INT32_MIN});
}

TEST_F(VirtualMachineTest, RunSituationRefusesWhileAScriptRuns)
{
    // Command 5 keeps a situation; command 9 tries to run it from inside the script.
    ASSERT_EQ(Run(ScriptAssembler().Int(8).StoreStateAll("r").Command(5, 0).Command(9, 0).Command(0, 1).Command(0, 1)
                      .Return().Label("r").Stop()), 1);
    // Command 9 leaves a 0 for the refusal. The 8 read after it was pushed before the attempt, so
    // the refused run has not disturbed the running script's cells.
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{0, 8}));
}

TEST_F(VirtualMachineTest, ABreakRequestDiscardsTheDebuggerAndGoesOn)
{
    ASSERT_EQ(Run(ScriptAssembler().Command(6, 0).Int(3).Return()), 1);
    EXPECT_EQ(Result(), 3);
    EXPECT_EQ(machine->GetDebuggerBreak(), 0);
    EXPECT_EQ(fake.debuggerCalls, 0);
}

TEST_F(VirtualMachineTest, HandBrokenScriptsEndWithTheirCode)
{
    struct Case
    {
        const char* what;
        std::string code;
        int32_t error;
    };
    ScriptAssembler callForever;
    callForever.Label("f").Call("f");
    ScriptAssembler growString;
    growString.String(std::string(1000, 'x')).Label("l").Command(4, 1).Jump("l");
    ScriptAssembler massCopies;
    // Thirteen copies each double the stack, from 1 cell to 8192. The loop then copies 8191 cells
    // and drops them again, so each round starts at the same depth. It has to end with 638; a 632
    // would mean the instruction budget stopped it first.
    massCopies.Int(1).CopyTop(-4, 4).CopyTop(-8, 8).CopyTop(-16, 16).CopyTop(-32, 32).CopyTop(-64, 64)
        .CopyTop(-128, 128).CopyTop(-256, 256).CopyTop(-512, 512).CopyTop(-1024, 1024).CopyTop(-2048, 2048)
        .CopyTop(-4096, 4096).CopyTop(-8192, 8192).CopyTop(-16384, 16384).Label("l").CopyTop(-32764, 32764).MoveStackTop(-32764).Jump("l");
    ScriptAssembler spin;
    spin.Label("l").Jump("l");
    // A constant takes 6 bytes, two of them before its value, so the first case keeps half the
    // value. Jump offsets count from the start of the jump: 3 lands in its own operand, -2 ahead
    // of the code. Stack offsets are bytes from the top, so 8 bytes from -4 reach one cell too
    // far. In "base one past the top" the 2 is popped as the base and one cell remains.
    const Case cases[] = {
        {"truncated operand", ScriptAssembler().Int(1).Code().substr(0, 4), 646},
        {"past the end", ScriptAssembler().Op(NO_OPERATION).Code(), 646},
        {"string past the end", ScriptAssembler().Op(CONSTANT, 5).I16(-2).Bytes("ab").Code(), 646},
        {"jump far", ScriptAssembler().Op(JUMP).I32(INT32_MAX).Code(), 646},
        {"jump below", ScriptAssembler().Op(JUMP).I32(-2).Code(), 646},
        {"jump into operand", ScriptAssembler().Op(JUMP).I32(3).Return().Code(), 640},
        {"copy above the top", ScriptAssembler().Int(1).CopyTop(-4, 8).Return().Code(), 639},
        {"copy down above the top", ScriptAssembler().Int(1).CopyDownTop(-4, 8).Return().Code(), 639},
        {"negative size", ScriptAssembler().Int(1).CopyTop(-4, -4).Return().Code(), 639},
        {"move below the bottom", ScriptAssembler().Int(1).MoveStackTop(-8).Return().Code(), 639},
        {"cut above the top", ScriptAssembler().Int(1).CutBlock(8, 0, 4).Return().Code(), 639},
        {"cut keeps past the block", ScriptAssembler().Int(1).Int(1).CutBlock(8, 4, 8).Return().Code(), 639},
        {"increment above the top", ScriptAssembler().Int(1).Step(INCREMENT_TOP_RELATIVE, 0).Return().Code(), 639},
        {"base below", ScriptAssembler().Int(-9).Op(RESTORE_BASE).CopyBase(0, 4).Return().Code(), 639},
        // A base past the top would make a stored situation copy its globals from far outside the
        // stack: command 5 keeps one, DELAY_SITUATION stores one.
        {"base past the top, then a kept situation",
         ScriptAssembler().Int(0x40000001).Op(RESTORE_BASE).Float(1.0f).Command(5, 0x32).Code(), 639},
        {"base past the top, then a delay",
         ScriptAssembler().Int(0x40000001).Op(RESTORE_BASE).Int(1).Int(2).Float(1.0f).Op(DELAY_SITUATION).Return().Code(),
         639},
        {"base one past the top", ScriptAssembler().Int(1).Int(2).Op(RESTORE_BASE).Return().Code(), 639},
        {"runaway calls", callForever.Code(), 638},
        {"string growth", growString.Code(), 638},
        {"mass copies", massCopies.Code(), 638},
        {"unknown command", ScriptAssembler().Command(-1, 0).Return().Code(), 642},
        {"spin", spin.Code(), 632},
    };
    for (const Case& c : cases)
    {
        // The failure log counts by name, code and position and writes no line for a repeat, so a
        // new name per case keeps the line count below exact.
        const std::string name = "broken" + std::to_string(++counter);
        folder.Add(name + ".ncs", ScriptAssembler::Header() + c.code);
        const uint32_t linesBefore = machine->GetFailureLog().GetLinesWritten();
        EXPECT_EQ(machine->RunScriptEvent(W(name), -1, 0, -1), 0) << c.what;
        EXPECT_EQ(LastError(), c.error) << c.what;
        EXPECT_EQ(machine->GetFailureLog().GetLinesWritten(), linesBefore + 1) << c.what;
        // Many cases stop with cells on the stack, some with a wild base. Both must be back at
        // zero, or the next case would start from them.
        EXPECT_EQ(machine->GetStack().GetCount(), 0) << c.what;
        EXPECT_EQ(machine->GetStack().GetBasePosition(), 0) << c.what;
        EXPECT_EQ(machine->GetReturnDepth(), 0) << c.what;
    }
    // The spin ran exactly up to its budget.
    EXPECT_EQ(machine->GetInstructionCounter(), CVirtualMachine::InstructionBudget);
}

// Instructions that lie wholly inside the code are decoded without the checked reader; the last
// ones of a script are not. The same faults behind a long prefix end with the same codes.
TEST_F(VirtualMachineTest, BrokenEndsBehindALongPrefixEndWithTheirCode)
{
    struct Case
    {
        const char* what;
        std::string tail;
        int32_t error;
    };
    std::string prefix;
    // Sixteen instructions of two bytes put 32 bytes before the tail. The 16 bytes of padding do
    // the same behind a jump, so the jump itself is not among the last instructions.
    for (int i = 0; i < 16; ++i)
        prefix += ScriptAssembler().Op(NO_OPERATION).Code();
    std::string padding;
    for (int i = 0; i < 8; ++i)
        padding += ScriptAssembler().Op(NO_OPERATION).Code();
    // A jump takes 6 bytes and the padding 16, so an offset of 6 + 16 lands exactly on the end,
    // where no instruction begins. An offset of -1000 reaches back past the 32-byte prefix. The
    // truncated constant keeps three of its four value bytes.
    const Case cases[] = {
        {"truncated constant", ScriptAssembler().Int(1).Code().substr(0, 5), 646},
        {"state cut by a byte", ScriptAssembler().Op(STORE_STATE, 0).I32(0).I16(0).Bytes("\x01").Code(), 646},
        {"runs off the end", ScriptAssembler().Op(NO_OPERATION).Code(), 646},
        {"jump into its operand", ScriptAssembler().Op(JUMP).I32(3).Code() + padding, 640},
        {"jump to the end", ScriptAssembler().Op(JUMP).I32(6 + 16).Code() + padding, 646},
        {"jump below the start", ScriptAssembler().Op(JUMP).I32(-1000).Code() + padding, 646},
        {"call cut short", ScriptAssembler().Op(CALL).I16(0).Code(), 646},
    };
    for (const Case& c : cases)
    {
        const std::string name = "long" + std::to_string(++counter);
        folder.Add(name + ".ncs", ScriptAssembler::Header() + prefix + c.tail);
        EXPECT_EQ(machine->RunScriptEvent(W(name), -1, 0, -1), 0) << c.what;
        EXPECT_EQ(LastError(), c.error) << c.what;
        EXPECT_EQ(machine->GetStack().GetCount(), 0) << c.what;
    }
}

TEST_F(VirtualMachineTest, ARepeatedFailureIsLoggedOnceThenCounted)
{
    // Two constants of 6 bytes put the division by zero at position 12, the last part of the key
    // looked up below; the file header is not counted.
    Add("fails", ScriptAssembler().Int(1).Int(0).Binary(DIVIDE).Return());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(machine->RunScriptEvent(W("fails"), -1, 0, -1), 0);
    EXPECT_EQ(machine->GetFailureLog().GetLinesWritten(), 1u);
    EXPECT_EQ(machine->GetFailureLog().GetCount(W("fails"), 644, 12), 5u);
    EXPECT_EQ(fake.errors.size(), 5u);
}

TEST_F(VirtualMachineTest, ANestedRunOverAFullReturnStackFails)
{
    // 126 nested CALLs fill the return stack; then a nested script: its run cannot place its -1.
    Add("leaf", ScriptAssembler().Return());
    ScriptAssembler full;
    // One CALL comes from the start of the script and 125 from f, which counts its argument down
    // to 0. The conditional jump consumes a copy, so the counter stays for the next level. The
    // label leaf is a place in this script, while the string names the other script.
    full.Int(125).Call("f").MoveStackTop(-4).Return()
        .Label("f").CopyTop(-4, 4).Jump(JUMP_IF_ZERO, "leaf").Step(DECREMENT_TOP_RELATIVE, -4).Call("f").Return()
        .Label("leaf").String("leaf").Command(3, 1).Command(0, 1).Return();
    ASSERT_EQ(Run(full), 1);
    EXPECT_EQ(fake.recorded, std::vector<int32_t>{0});
    EXPECT_EQ(machine->GetFailureLog().GetCount(W("leaf"), 638, 0), 1u);
}

TEST_F(VirtualMachineTest, HandlerStackOperations)
{
    CVirtualMachineStack& stack = machine->GetStack();
    machine->StackPushInteger(1);
    machine->StackPushFloat(2);
    machine->StackPushFloat(3);
    Math::Vector3f v;
    // The third value from the top is an int, so no vector can be popped, yet the two floats above
    // it are gone afterwards.
    EXPECT_EQ(machine->StackPopVector(v), 0);
    EXPECT_EQ(stack.GetCount(), 1);
    // Dropping nothing, or more cells than there are, returns 0 and leaves the stack as it was.
    EXPECT_EQ(machine->StackDrop(0), 0);
    EXPECT_EQ(machine->StackDrop(2), 0);
    EXPECT_EQ(machine->StackDrop(1), 1);
    EXPECT_EQ(stack.GetCount(), 0);
    EXPECT_EQ(machine->StackPushArray(CVirtualMachineArray()), 0);
    ASSERT_EQ(machine->StackPushEmptyArray(66), 1);
    ASSERT_EQ(machine->StackPushString(W("s")), 1);
    const YDBase::YDString* peeked = nullptr;
    ASSERT_EQ(machine->StackPeekString(peeked, 0), 1);
    EXPECT_EQ(*peeked, W("s"));
    EXPECT_EQ(machine->StackPeekString(peeked, 1), 0);
    // Cell 1 holds the string and cell 0 the array. Storing at index 2 grows the empty array to
    // three elements.
    ASSERT_EQ(stack.StoreArrayElement(1, 0, 2), 1);
    machine->StackDrop(1);
    CVirtualMachineArray array;
    ASSERT_EQ(machine->StackPopArray(array), 1);
    YDBase::YDString element;
    EXPECT_TRUE(array.GetString(2, element));
    EXPECT_EQ(element, W("s"));
    EXPECT_EQ(array.GetSize(), 3);
    CVirtualMachineValue value;
    machine->StackPushObject(4);
    ASSERT_EQ(machine->StackPopValue(value), 1);
    EXPECT_EQ(value.GetType(), 6);
    EXPECT_EQ(machine->StackPopValue(value), 0);
}
}
}
