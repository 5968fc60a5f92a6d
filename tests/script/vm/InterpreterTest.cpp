// The instruction set over assembled scripts: header rules, constants, the arithmetic families,
// equality, type bytes, copies and cuts, arrays and the run results.
#include "tests/script/vm/VmTestSupport.h"
#include "tests/support/LogCapture.h"

#include "script/vm/ScriptDebugInfo.h"
#include "script/vm/ScriptStepContext.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace VmTest
{
namespace
{
// Assembles small scripts, runs them on the virtual machine and compares results, error numbers
// and leftover state with values worked out by hand. Most tests go through the fixture's Run and
// then read Result for the int a script leaves, LastError for a failed run, or fake.recorded for
// the values that command 0 took off the stack along the way. Operands are pushed left one first,
// and offsets and sizes are in bytes, four to a cell. The last test skips the loading of files and
// calls Execute directly, twice for each body, to compare two ways of running the same code.
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();
// Result gives this when a run leaves no int, as after a script that returns a float. It must
// differ from IntMin, which several integer cases expect as a real result.
constexpr int32_t NoResult = INT32_MIN + 1;

TEST(ScriptHeader, AcceptsVersionOneZeroOrKindB)
{
    struct Case
    {
        std::string bytes;
        bool accepted;
    };
    // Nine bytes of signature and version plus these four make 13, the shortest header accepted;
    // the case that drops one byte of the tail has 12 and is refused.
    const std::string tail("\0\0\0\0", 4);
    // Byte 5 is the major digit, byte 6 has to be a point, byte 7 is the minor digit and byte 8
    // the kind. Version 1.0 passes with any kind here, another version only with kind B: V2.0B is
    // accepted, V2.0X is not.
    const Case cases[] = {
        {std::string("NCS V1.0B") + tail, true},
        {std::string("NCS V1.0X") + tail, true},  // 1.0 whatever byte 8 holds
        {std::string("NCS V2.0B") + tail, true},
        {std::string("NCS V2.0X") + tail, false},
        {std::string("NCS V0.0X") + tail, false},
        {std::string("NCS V1x0B") + tail, false},
        {std::string("NCT V1.0B") + tail, false},
        {std::string("NCS V1.0B") + tail.substr(1), false},  // 12 bytes
        {std::string("NCS VA.0B") + tail, true},              // a non-digit counts as 0, kind B
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptCode::ParseHeader(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.accepted)
            << c.bytes;
    // A length of 20 is more than a header needs, so it is the null pointer that gets refused.
    EXPECT_FALSE(ScriptCode::ParseHeader(nullptr, 20));
}

using VirtualMachineTest = VmTest::VirtualMachineTest;

// A missing script's line says so in words beside its number, naming the client's scripts as such.
TEST_F(VirtualMachineTest, AMissingScriptIsNamedInItsLogLine)
{
    QmTest::LogCapture log;
    // The machine's kind is off unless asked for.
    YDBase::GetLog()->SetKindEnabled(static_cast<uint16_t>(YDBase::LogKind::Script), true);
    CVirtualMachine client(W(".ncc"), W(".nss"), W(".ndb"));
    EXPECT_EQ(machine->RunScriptEvent(W("qm_gone"), -1, 0, -1), 0);
    EXPECT_EQ(client.RunScriptEvent(W("qm_gone_client"), -1, 0, -1), 0);
    // At 19 bytes the file is long enough, so version 2.0 without kind B is what fails. That gives
    // error 635, and since the script does exist, its log line carries no words about a missing
    // one.
    folder.Add("badheader.ncs", "NCS V2.0X" + std::string(10, '\0'));
    EXPECT_EQ(machine->RunScriptEvent(W("badheader"), -1, 0, -1), 0);
    const std::vector<std::string> script = log.Lines("Script");
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[0], "Script \"qm_gone\" failed: error 634 at position -1 (no script \"qm_gone\")");
    EXPECT_EQ(script[1], "Script \"badheader\" failed: error 635 at position -1");
    const std::vector<std::string> clientLines = log.Lines("ScriptClient");
    ASSERT_EQ(clientLines.size(), 1u);
    EXPECT_EQ(clientLines[0],
              "Script \"qm_gone_client\" failed: error 634 at position -1 (no client script \"qm_gone_client\")");
}

TEST_F(VirtualMachineTest, LoadFailuresAreSwallowedAndLogged)
{
    folder.Add("badheader.ncs", "NCS V2.0X" + std::string(10, '\0'));
    EXPECT_EQ(machine->RunScriptEvent(W("badheader"), -1, 0, -1), 0);
    // Failures are counted by name, error number and position; -1 is the position of a failure
    // that came before any instruction ran.
    EXPECT_EQ(machine->GetFailureLog().GetCount(W("badheader"), 635, -1), 1u);
    EXPECT_EQ(machine->RunScriptEvent(W("missing"), -1, 0, -1), 0);
    EXPECT_EQ(machine->GetFailureLog().GetCount(W("missing"), 634, -1), 1u);
    // Names that are no resource names are never looked up: paths, drive or category prefixes,
    // control characters and names too long for a resource.
    folder.Add("t1.ncs", ScriptAssembler().Return().File());
    // t1.ncs exists, so a lookup that dropped the path, the prefix or the control character would
    // find it and run it. The last name has 34 characters.
    for (const char* name : {"../t1", "..\\t1", "SCRIPTS1:t1", "a/t1", "t1\t", "0123456789012345678901234567890123"})
    {
        EXPECT_EQ(machine->RunScriptEvent(W(name), -1, 0, -1), 0) << name;
        EXPECT_EQ(machine->GetFailureLog().GetCount(W(name), 634, -1), 1u) << name;
    }
    EXPECT_EQ(machine->RunScriptEvent(W(""), -1, 0, -1), 0);
    // A script that cannot be loaded is only counted and logged; the implementer hears of no
    // error.
    EXPECT_TRUE(fake.errors.empty());
    // Any other character a resource name may hold names a script that runs.
    folder.Add("x.y.ncs", ScriptAssembler().Return().File());
    EXPECT_EQ(machine->RunScriptEvent(W("x.y"), -1, 0, -1), 1);
    // The last name has 32 characters and is still accepted, while the one with 34 above was
    // refused. These names are only checked, not run.
    for (const char* name : {"o'neil", "a+b", "#1 [x]", "caf\xc3\xa9", "01234567890123456789012345678901"})
        EXPECT_TRUE(CVirtualMachine::IsScriptName(YDBase::YDString(name))) << name;
}

TEST_F(VirtualMachineTest, IntegerOperations)
{
    struct Case
    {
        uint8_t op;
        int32_t a, b, result;
    };
    // Results wrap to 32 bits: 65536 * 65536 is 2^32 and leaves 0. IntMin divided by -1 stays
    // IntMin with remainder 0, a case that is undefined for a plain C++ division. Shift counts are
    // taken modulo 32, so 1 shifted left by 33 gives 2 and 256 shifted right by 36 gives 16.
    // SHIFT_RIGHT moves the magnitude and puts the sign back, so -5 by 1 gives -2, while
    // SHIFT_RIGHT_ARITHMETIC rounds down to -3.
    const Case cases[] = {
        {ADD, 2147483647, 1, IntMin},  {SUBTRACT, IntMin, 1, 2147483647}, {MULTIPLY, 65536, 65536, 0},
        {DIVIDE, 7, -2, -3},           {DIVIDE, IntMin, -1, IntMin},      {MODULO, -7, 2, -1},
        {MODULO, IntMin, -1, 0},       {MODULO, 7, -1, 0},                {SHIFT_RIGHT, -5, 1, -2},
        {SHIFT_RIGHT_ARITHMETIC, -5, 1, -3}, {SHIFT_RIGHT, IntMin, 31, -1}, {SHIFT_LEFT, 1, 33, 2},
        {SHIFT_LEFT, 1, 31, IntMin},   {SHIFT_RIGHT, 256, 36, 16},        {LOGICAL_AND, 2, 3, 1},
        {LOGICAL_AND, 2, 0, 0},        {LOGICAL_OR, 0, -1, 1},            {LOGICAL_OR, 0, 0, 0},
        {BITWISE_OR, 12, 3, 15},       {BITWISE_XOR, 12, 6, 10},          {BITWISE_AND, 12, 6, 4},
        {GREATER_OR_EQUAL, 3, 3, 1},   {GREATER, 3, 3, 0},                {LESS, -4, 3, 1},
        {LESS_OR_EQUAL, 4, 3, 0},      {EQUAL, 4, 4, 1},                  {NOT_EQUAL, 4, 4, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Run(ScriptAssembler().Int(c.a).Int(c.b).Binary(c.op).Return()), 1) << int(c.op);
        EXPECT_EQ(Result(), c.result) << int(c.op) << " " << c.a << " " << c.b;
    }
    struct Unary
    {
        uint8_t op;
        int32_t a, result;
    };
    // IntMin has no positive counterpart in 32 bits, so negating it gives IntMin again.
    // LOGICAL_NOT yields 0 or 1 whatever the operand: 9 becomes 0.
    for (const Unary& u : {Unary{NEGATE, IntMin, IntMin}, Unary{NEGATE, 5, -5}, Unary{COMPLEMENT, 0, -1},
                           Unary{LOGICAL_NOT, 0, 1}, Unary{LOGICAL_NOT, 9, 0}})
    {
        ASSERT_EQ(Run(ScriptAssembler().Int(u.a).Op(u.op, 3).Return()), 1);
        EXPECT_EQ(Result(), u.result) << int(u.op);
    }
}

TEST_F(VirtualMachineTest, FloatOperationsAndComparisons)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        uint8_t op;
        float a, b;
        int32_t result;
    };
    // Comparisons push ints; arithmetic is checked through a comparison with the expected value.
    const Case cases[] = {
        {NOT_EQUAL, nan, nan, 1}, {EQUAL, nan, nan, 0}, {GREATER_OR_EQUAL, nan, 1.0f, 0},
        {LESS, 1.0f, 2.0f, 1},    {EQUAL, 0.0f, -0.0f, 1},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(Run(ScriptAssembler().Float(c.a).Float(c.b).Binary(c.op, 0x21).Return()), 1);
        EXPECT_EQ(Result(), c.result) << int(c.op);
    }
    struct Arith
    {
        uint8_t op;
        int8_t pair;
        float expected;
    };
    // Left 7 (int with 0x25), right 2 (int with 0x26).
    for (const Arith& a : {Arith{ADD, 0x21, 9.0f}, Arith{SUBTRACT, 0x25, 5.0f}, Arith{MULTIPLY, 0x26, 14.0f},
                           Arith{DIVIDE, 0x21, 3.5f}})
    {
        // The pair byte tells which operand is an int, so the cells pushed have to agree with it:
        // 0x25 wants the int on the left, 0x26 on the right, and 0x21 wants two floats.
        ScriptAssembler code;
        if (a.pair == 0x25)
            code.Int(7).Float(2.0f);
        else if (a.pair == 0x26)
            code.Float(7.0f).Int(2);
        else
            code.Float(7.0f).Float(2.0f);
        // A float left as the result cannot be read through Result, so the script itself compares
        // it with the expected value and leaves 1 or 0. The values used here are exact in binary,
        // so plain equality is enough.
        code.Binary(a.op, a.pair).Float(a.expected).Binary(EQUAL, 0x21).Return();
        ASSERT_EQ(Run(code), 1);
        EXPECT_EQ(Result(), 1) << int(a.op) << " " << int(a.pair);
    }
    // Vectors: (1,2,3) + (1,1,1), then (2,3,4) * 2 and 2 * (2,3,4) / ... checked component by component.
    ScriptAssembler vec;
    // The sum (2,3,4) times 2 is (4,6,8). The next float 2 goes on top, and CopyTop(-16, 12)
    // reaches below it to copy the vector. With 0x3c the float lies under the vector, yet the
    // vector is what gets divided: (4,6,8) / 2 is (2,3,4). Command 0 records that comparison and
    // removes it, which uncovers the untouched (4,6,8) for the second one. The 12 after EQUAL 0x24
    // is the size of each side in bytes.
    vec.Vector(1, 2, 3).Vector(1, 1, 1).Binary(ADD, 0x3a).Float(2).Binary(MULTIPLY, 0x3b)
        .Float(2).CopyTop(-16, 12).Binary(DIVIDE, 0x3c) // (4,6,8) and (2,3,4)
        .Vector(2, 3, 4).Binary(EQUAL, 0x24).I16(12)      // the quotient
        .Command(0, 1)
        .Vector(4, 6, 8).Binary(EQUAL, 0x24).I16(12).Return();
    ASSERT_EQ(Run(vec), 1);
    EXPECT_EQ(Result(), 1);
    EXPECT_EQ(fake.recorded, std::vector<int32_t>{1});
}

TEST_F(VirtualMachineTest, DivisionByZeroEndsTheRun)
{
    for (const ScriptAssembler& code : {ScriptAssembler().Int(1).Int(0).Binary(DIVIDE).Return(),
                                        ScriptAssembler().Int(1).Int(0).Binary(MODULO).Return(),
                                        ScriptAssembler().Float(1).Float(-0.0f).Binary(DIVIDE, 0x21).Return(),
                                        ScriptAssembler().Vector(1, 2, 3).Float(0).Binary(DIVIDE, 0x3b).Return()})
    {
        // Integer division and modulo, float and vector division all end with error 644, a divisor
        // of -0.0 included. The operands are gone afterwards, so a failed run leaves nothing for
        // the next one.
        EXPECT_EQ(Run(code), 0);
        EXPECT_EQ(LastError(), 644);
        EXPECT_EQ(machine->GetStack().GetCount(), 0);
    }
}

TEST_F(VirtualMachineTest, RefusedTypeBytes)
{
    struct Case
    {
        uint8_t op;
        int8_t type;
    };
    // Types that suit one operation are refused by another: a vector may be multiplied by a float
    // (0x3b) but not by a vector (0x3a), and for ADD it is the other way round.
    const Case cases[] = {
        {LOGICAL_AND, 0x21}, {BITWISE_OR, 0x22},  {EQUAL, 0x25},     {EQUAL, 0x3a},      {GREATER, 0x22},
        {SHIFT_LEFT, 0x21},  {ADD, 0x22},         {ADD, 0x3b},       {ADD, 0x3c},        {SUBTRACT, 0x23},
        {SUBTRACT, 0x3b},    {SUBTRACT, 0x3c},    {MULTIPLY, 0x3a},  {DIVIDE, 0x3a},     {MODULO, 0x21},
        {NEGATE, 5},         {COMPLEMENT, 4},     {LOGICAL_NOT, 4},  {PUSH_DEFAULT, 7},  {PUSH_DEFAULT, 26},
        {CONSTANT, 16},      {CONSTANT, 64},
    };
    for (const Case& c : cases)
    {
        // Enough operands of every kind below the instruction; none may be popped.
        ScriptAssembler code;
        // Two vectors make six cells, so a refusal cannot be mistaken for error 639, which reports
        // too few cells on the stack.
        code.Vector(1, 2, 3).Vector(1, 2, 3).Op(c.op, c.type).Return();
        EXPECT_EQ(Run(code), 0) << int(c.op) << " " << int(c.type);
        EXPECT_EQ(LastError(), 636) << int(c.op) << " " << int(c.type);
        EXPECT_EQ(machine->GetStack().GetCount(), 0);
    }
    ASSERT_EQ(Run(ScriptAssembler().Op(NEGATE, 4).Return()), 0);  // accepted, but nothing to pop
    EXPECT_EQ(LastError(), 639);
    // 640 is the error for a byte that is no instruction at all, unlike 636, where the instruction
    // is known and its type byte is refused.
    ASSERT_EQ(Run(ScriptAssembler().Op(0).Return()), 0);
    EXPECT_EQ(LastError(), 640);
    ASSERT_EQ(Run(ScriptAssembler().Op(55).Return()), 0);
    EXPECT_EQ(LastError(), 640);
}

TEST_F(VirtualMachineTest, ConstantsAndDefaults)
{
    // The caller's id for object 0 only with caller kind 1.
    ASSERT_EQ(Run(ScriptAssembler().Object(1).Default(6).Binary(EQUAL, 0x22).Object(5).Default(6)
                      .Binary(EQUAL, 0x22).Binary(LOGICAL_AND).Return(), 42, 1), 1);
    EXPECT_EQ(Result(), 1);
    // With caller kind 0 the literal 0 gives the default object as well, and the caller id 42
    // plays no part.
    ASSERT_EQ(Run(ScriptAssembler().Object(0).Default(6).Binary(EQUAL, 0x22).Return(), 42, 0), 1);
    EXPECT_EQ(Result(), 1);
    // With caller kind 1 the same literal takes the caller's id, compared here with the object
    // that command 7 pushes.
    ASSERT_EQ(Run(ScriptAssembler().Object(0).Command(7, 0).Binary(EQUAL, 0x22).Return(), 42, 1), 1);
    EXPECT_EQ(Result(), 1);

    // Strings: bytes widened with sign, cut at a zero byte, and a length above 32767 read unsigned.
    const std::string big(40000, 'x');
    ASSERT_EQ(Run(ScriptAssembler().String("ab\xE9").Command(4, 1).String("ab\xE9" "ab\xE9").Binary(EQUAL, 0x23)
                      .String(std::string("cut\0here", 8)).String("CUT").Binary(EQUAL, 0x23).Binary(LOGICAL_AND)
                      .String(big).Command(4, 1).MoveStackTop(-4).Return()), 1);
    // The 1 is the joint result of both comparisons; the long string only had to load and pass
    // through command 4 before MoveStackTop(-4) dropped its cell.
    EXPECT_EQ(Result(), 1);

    // Every default, compared with its literal where there is one.
    ASSERT_EQ(Run(ScriptAssembler().Default(3).Int(0).Binary(EQUAL).Default(4).Float(0).Binary(EQUAL, 0x21)
                      .Binary(LOGICAL_AND).Default(5).String("").Binary(EQUAL, 0x23).Binary(LOGICAL_AND)
                      .Default(96).String("", 96).Binary(EQUAL, 0x23).Binary(LOGICAL_AND)
                      .Default(16).MoveStackTop(-4).Default(21).MoveStackTop(-4).Default(64).MoveStackTop(-4)
                      .Default(70).MoveStackTop(-4).Default(89).MoveStackTop(-4).Return()), 1);
    // The comparisons are joined by LOGICAL_AND into a single 1. Defaults 16, 21, 64, 70 and 89
    // have no literal to compare with, so each is pushed and its one cell dropped, which leaves
    // that 1 on top.
    EXPECT_EQ(Result(), 1);
}

TEST_F(VirtualMachineTest, EqualityGoesByTheUpperCellsType)
{
    struct Case
    {
        ScriptAssembler code;
        int32_t result;
    };
    // 0x20 compares two single cells by the type of the upper one, so cells of different types are
    // unequal rather than an error. 0x24 compares blocks: 12 bytes are three cells a side, and a
    // single differing cell (2 against 3) makes the blocks unequal. Strings ignore the case of
    // plain letters inside blocks too. The array is not const because Return is added to each
    // script in the loop.
    Case cases[] = {
        {ScriptAssembler().String("Hello").String("hELLO").Binary(EQUAL, 0x23), 1},
        {ScriptAssembler().String("\xC9").String("\xE9").Binary(EQUAL, 0x23), 0},  // accented: no folding
        {ScriptAssembler().String("a", 96).String("A").Binary(EQUAL, 0x23), 1},
        {ScriptAssembler().Int(5).String("x").Binary(EQUAL, 0x20), 0},  // upper string, lower int: unequal
        {ScriptAssembler().String("x").Int(5).Binary(NOT_EQUAL, 0x20), 1},
        {ScriptAssembler().Int(2).Command(2, 1).Int(2).Command(2, 1).Binary(EQUAL, 0x30), 1},
        {ScriptAssembler().Int(2).Command(2, 1).Int(3).Command(2, 1).Binary(EQUAL, 0x30), 0},
        {ScriptAssembler().Int(1).Float(2).String("s").Int(1).Float(2).String("S").Binary(EQUAL, 0x24).I16(12), 1},
        {ScriptAssembler().Int(1).Float(2).String("s").Int(1).Float(3).String("s").Binary(NOT_EQUAL, 0x24).I16(12), 1},
    };
    for (Case& c : cases)
    {
        ASSERT_EQ(Run(c.code.Return()), 1);
        EXPECT_EQ(Result(), c.result) << lastName;
    }
    // Two array cells cannot be compared this way: the run ends with 648 instead of answering 0 or
    // 1.
    ASSERT_EQ(Run(ScriptAssembler().Default(64).Default(64).Binary(EQUAL, 0x20).Return()), 0);
    EXPECT_EQ(LastError(), 648);
    // Eight bytes a side ask for four cells, and there is only one.
    ASSERT_EQ(Run(ScriptAssembler().Int(1).Binary(EQUAL, 0x24).I16(8).Return()), 0);
    EXPECT_EQ(LastError(), 639);
}

TEST_F(VirtualMachineTest, CopiesCutsAndMoves)
{
    // [1 2 3] copy 2 from -12 -> [1 2 3 1 2]; copy down the top 1 onto -16 (cell 1) -> [1 2 2 1 2]
    ASSERT_EQ(Run(ScriptAssembler().Int(1).Int(2).Int(3).CopyTop(-12, 8).CopyDownTop(-12, 4)
                      .Command(0, 1).Command(0, 1).Command(0, 1).Command(0, 1).Command(0, 1).Return()), 1);
    // Command 0 takes the top cell first, so the record reads the stack from the top down: [1 2 2
    // 1 2] gives 2, 1, 2, 2, 1.
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{2, 1, 2, 2, 1}));
    fake.recorded.clear();
    // Block of 5 keeping 2 from offset 1: [9 | 1 2 3 4 5] -> [9 2 3]
    ASSERT_EQ(Run(ScriptAssembler().Int(9).Int(1).Int(2).Int(3).Int(4).Int(5).CutBlock(20, 4, 8)
                      .Command(0, 1).Command(0, 1).Command(0, 1).Return()), 1);
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{3, 2, 9}));
    fake.recorded.clear();
    // Strings survive the cut and the move; a structure's copies are released.
    ASSERT_EQ(Run(ScriptAssembler().String("a").Int(4).Command(2, 1).String("keep").CutBlock(12, 8, 4)
                      .String("keep").Binary(EQUAL, 0x23).Command(0, 1).Return()), 1);
    // The block is three cells: a string, a structure made by command 2, and "keep". Keeping 4
    // bytes from offset 8 leaves the last one, moved to the bottom of the block with its text
    // whole.
    EXPECT_EQ(fake.recorded, std::vector<int32_t>{1});
    // Base-relative copies and increments.
    fake.recorded.clear();
    // The base lies just above the 10, so -4 from it means that cell. CopyBase puts a 10 on top,
    // the base increment makes the original 11, and the decrement makes the copy 9. The increment
    // with type byte 4 finds an int cell and changes nothing. CopyDownBase then writes 9 over the
    // 11, and RESTORE_BASE needs its saved cell on top, so the 9 and the 20 are taken off first.
    ASSERT_EQ(Run(ScriptAssembler().Int(10).Op(SAVE_BASE).Int(20).CopyBase(-4, 4).Step(INCREMENT_BASE_RELATIVE, -4)
                      .Step(DECREMENT_TOP_RELATIVE, -4).Step(INCREMENT_TOP_RELATIVE, -4, 4).CopyDownBase(-4, 4)
                      .Command(0, 1).Command(0, 1).Op(RESTORE_BASE).Command(0, 1).Return()), 1);
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{9, 20, 9}));
}

TEST_F(VirtualMachineTest, ArraysShareTheirStoreGrowAndGiveDefaults)
{
    // The array cell's offset counts from the top with the index still on it. Two cells of one
    // int array: a store through one is read through the other; element 10 of an
    // empty array grows it to 11 with zeros.
    ASSERT_EQ(Run(ScriptAssembler().Default(64).CopyTop(-4, 4)
                      .Int(33).Int(3).Element(STORE_ELEMENT_TOP, -12).MoveStackTop(-4)
                      .Int(3).Element(LOAD_ELEMENT_TOP, -12).Command(0, 1)
                      .Int(5).Int(10).Element(STORE_ELEMENT_TOP, -12).MoveStackTop(-4)
                      .Int(9).Element(LOAD_ELEMENT_TOP, -12).Command(0, 1)
                      .Int(11).Element(LOAD_ELEMENT_TOP, -12).Command(0, 1)
                      .MoveStackTop(-8).Return()), 1);
    // With value and index pushed, -12 is the second array cell; with the index alone, -12 is the
    // first. So 33 goes in through one and comes out through the other. STORE_ELEMENT_TOP takes
    // the index but leaves the value, hence the MoveStackTop(-4) after each store. Element 11 lies
    // past the end of the grown array and still reads as 0.
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{33, 0, 0}));
    fake.recorded.clear();

    // Object arrays grow with 0 and read -1 beyond their end; string arrays read "" there. The
    // caller id 0 makes object constant 0 a 0.
    ASSERT_EQ(Run(ScriptAssembler().Default(67).Object(1).Int(2).Element(STORE_ELEMENT_TOP, -12).MoveStackTop(-4)
                      .Int(0).Element(LOAD_ELEMENT_TOP, -8).Object(0).Binary(EQUAL, 0x22).Command(0, 1)
                      .Int(500).Element(LOAD_ELEMENT_TOP, -8).Object(1).Binary(EQUAL, 0x22).Command(0, 1)
                      .MoveStackTop(-4).Default(66).Int(4).Element(LOAD_ELEMENT_TOP, -8).String("")
                      .Binary(EQUAL, 0x23).Command(0, 1).MoveStackTop(-4).Return(), 0, 1), 1);
    // The first 1 compares element 0, filled in by the growth to three elements, with a 0. The
    // second compares the out-of-range read with object literal 1, which holds -1. The third
    // compares a read from an empty string array with "".
    EXPECT_EQ(fake.recorded, (std::vector<int32_t>{1, 1, 1}));
    fake.recorded.clear();

    // Index 1024 grows the array to 1025 elements; 1025 and -1 are refused.
    ASSERT_EQ(Run(ScriptAssembler().Default(65).Float(1.5f).Int(1024).Element(STORE_ELEMENT_TOP, -12)
                      .MoveStackTop(-8).Return()), 1);
    // 1025 is the first index past the limit and -1 the first below it. The limit binds loads as
    // well: reading element 500 of a short array gives a default, but reading 1025 ends the run
    // with 649.
    for (int32_t index : {1025, -1})
    {
        EXPECT_EQ(Run(ScriptAssembler().Default(65).Float(1.5f).Int(index).Element(STORE_ELEMENT_TOP, -12).Return()), 0);
        EXPECT_EQ(LastError(), 649);
        EXPECT_EQ(Run(ScriptAssembler().Default(65).Int(index).Element(LOAD_ELEMENT_TOP, -8).Return()), 0);
        EXPECT_EQ(LastError(), 649);
    }
    // A wrong element type or a missing array cell changes nothing.
    ASSERT_EQ(Run(ScriptAssembler().Default(64).String("no").Int(0).Element(STORE_ELEMENT_TOP, -12)
                      .Int(0).Element(STORE_ELEMENT_TOP, 400).Int(0).Element(LOAD_ELEMENT_TOP, 400)
                      .MoveStackTop(-8).Return()), 1);
    // Engine structure arrays keep copies and release them with the last reference.
    ASSERT_EQ(Run(ScriptAssembler().Default(80).Int(6).Command(2, 1).Int(0).Element(STORE_ELEMENT_TOP, -12)
                      .MoveStackTop(-4).Int(0).Element(LOAD_ELEMENT_TOP, -8).Command(8, 1).Command(0, 1)
                      .MoveStackTop(-4).Return()), 1);
    // The structure's own cell is dropped before the load, so the 6 that command 8 reads back can
    // only come from the copy held in the array.
    EXPECT_EQ(fake.recorded, std::vector<int32_t>{6});
}

TEST_F(VirtualMachineTest, RunResults)
{
    ASSERT_EQ(Run(ScriptAssembler().Int(12).Return()), 1);
    EXPECT_EQ(Result(), 12);
    ASSERT_EQ(Run(ScriptAssembler().Float(1.0f).Return()), 1);
    // One cell left over is accepted whatever its type, but only an int is handed out as the
    // result.
    EXPECT_EQ(Result(), NoResult);
    ASSERT_EQ(Run(ScriptAssembler().Return()), 1);
    // Two cells more than it found: unbalanced, cut back and logged.
    EXPECT_EQ(Run(ScriptAssembler().Int(1).Int(2).Return()), 0);
    // Filed under error 0 and position -1, since no single instruction failed.
    EXPECT_EQ(machine->GetFailureLog().GetCount(W(lastName), 0, -1), 1u);
    // A STOP leaves the -1 of the run on the return stack: error 0.
    // The stack is restored, so the event still counts as run.
    EXPECT_EQ(Run(ScriptAssembler().Int(1).Stop()), 1);
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(fake.started.back(), lastName);
}

// Whole instructions over int, float and object cells run in a short form of their own; the same
// instructions when the debugger steps, and every instruction the short form does not take, run in
// the general form. Each body runs both ways over the same starting stack and must end alike:
// the same result and position, the same cells.
TEST_F(VirtualMachineTest, TheShortFormsMatchTheGeneralForms)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<ScriptAssembler> bodies;
    // Operations and operands are crossed without regard to sense, so the bodies cover refused
    // types as well as valid work. Both forms have to fail alike too, with the same result and at
    // the same position.
    for (uint8_t op : {LOGICAL_AND, LOGICAL_OR, BITWISE_OR, BITWISE_XOR, BITWISE_AND, SHIFT_LEFT, SHIFT_RIGHT,
                       SHIFT_RIGHT_ARITHMETIC, ADD, SUBTRACT, MULTIPLY, DIVIDE, MODULO, GREATER_OR_EQUAL, GREATER,
                       LESS, LESS_OR_EQUAL, EQUAL, NOT_EQUAL})
    {
        // The pairs aim at rounding of negative values, the overflow of IntMin / -1, division by
        // zero, and a shift count above 31.
        for (auto [a, b] : {std::pair{-7, 2}, {IntMin, -1}, {5, 0}, {-5, 33}})
            bodies.push_back(ScriptAssembler().Int(a).Int(b).Binary(op));
        bodies.push_back(ScriptAssembler().Float(7.5f).Float(-2.0f).Binary(op, 0x21));
        bodies.push_back(ScriptAssembler().Float(nan).Float(nan).Binary(op, 0x21));
        bodies.push_back(ScriptAssembler().Float(1.0f).Float(0.0f).Binary(op, 0x21));
        bodies.push_back(ScriptAssembler().Int(1).Float(2.0f).Binary(op));          // a float where an int belongs
        bodies.push_back(ScriptAssembler().Float(1.0f).Int(2).Binary(op, 0x21));
        // Object literal 1 holds -1, so both cells carry the same value and differ only in type.
        bodies.push_back(ScriptAssembler().Object(1).Int(-1).Binary(op, 0x22));
        bodies.push_back(ScriptAssembler().Int(3).Binary(op));                       // one operand
    }
    // Types 3 and 4 name int and float, 6 an object. Each is tried on an int, on a float and on an
    // empty stack, so matching, mismatched and missing operands all occur.
    for (uint8_t op : {NEGATE, COMPLEMENT, LOGICAL_NOT})
        for (int8_t type : {3, 4, 6})
        {
            bodies.push_back(ScriptAssembler().Int(IntMin).Op(op, type));
            bodies.push_back(ScriptAssembler().Float(2.5f).Op(op, type));
            bodies.push_back(ScriptAssembler().Op(op, type));
        }
    for (int32_t literal : {0, 1, 5})
        bodies.push_back(ScriptAssembler().Object(literal).Int(literal));
    // Against three cells, {-12, 12} is the whole stack, {-16, 4} starts one cell below the
    // bottom, {-4, 8} runs one cell past the top and {0, 4} starts above it. Negative and zero
    // sizes follow. The string bodies put a cell that is not plain data in the way of the copy.
    for (auto [offset, size] : {std::pair{-4, 4}, {-12, 12}, {-8, 4}, {-16, 4}, {-4, 8}, {0, 4}, {-4, -4}, {-8, 0}})
    {
        bodies.push_back(ScriptAssembler().Int(1).Float(2.0f).Object(3).CopyTop(offset, static_cast<int16_t>(size)));
        bodies.push_back(ScriptAssembler().Int(1).String("s").Int(3).CopyTop(offset, static_cast<int16_t>(size)));
        bodies.push_back(ScriptAssembler().Int(1).Float(2.0f).Object(3).CopyDownTop(offset, static_cast<int16_t>(size)));
        bodies.push_back(ScriptAssembler().Int(1).String("s").Int(3).CopyDownTop(offset, static_cast<int16_t>(size)));
        bodies.push_back(ScriptAssembler().Int(1).Op(SAVE_BASE).Int(2).Int(3).CopyBase(offset, static_cast<int16_t>(size)));
        bodies.push_back(
            ScriptAssembler().Int(1).Op(SAVE_BASE).Int(2).Int(3).CopyDownBase(offset, static_cast<int16_t>(size)));
    }
    // With two cells, -8 empties the stack exactly, -12 asks for one cell too many and -13 is no
    // whole number of cells. 4 and 0 do not point below the top at all.
    for (int32_t offset : {4, 0, -4, -8, -12, -13})
    {
        bodies.push_back(ScriptAssembler().Int(1).Int(2).MoveStackTop(offset));
        bodies.push_back(ScriptAssembler().Int(1).String("s").MoveStackTop(offset));
        for (uint8_t op : {INCREMENT_TOP_RELATIVE, DECREMENT_TOP_RELATIVE, INCREMENT_BASE_RELATIVE, DECREMENT_BASE_RELATIVE})
        {
            // Offset -12 hits IntMin, where a decrement wraps, -8 hits the float and -4 the 7. The
            // next body gives type byte 4 for an int cell.
            bodies.push_back(ScriptAssembler().Int(IntMin).Float(1.0f).Int(7).Step(op, offset));
            bodies.push_back(ScriptAssembler().Int(1).Step(op, offset, 4));
        }
    }
    // RESTORE_BASE takes the int just pushed instead of the saved cell, so the base is set to
    // chosen values, from -1, below the stack, to 2, the number of cells left once that int is
    // popped.
    for (int32_t base : {-1, 0, 1, 2})
        bodies.push_back(ScriptAssembler().Int(5).Op(SAVE_BASE).Int(base).Op(RESTORE_BASE));
    // A float 0.0 has the same bits as the int 0, so only the cell's type tells the two apart.
    bodies.push_back(ScriptAssembler().Float(0.0f).Op(RESTORE_BASE));
    for (uint8_t op : {JUMP_IF_ZERO, JUMP_IF_NOT_ZERO})
    {
        // Both values under both instructions give a jump taken and one not taken. A taken jump
        // skips the 10 and leaves only 20; otherwise 10 and 20 both remain.
        for (int32_t v : {0, 1})
            bodies.push_back(ScriptAssembler().Int(v).Jump(op, "x").Int(10).Label("x").Int(20));
        bodies.push_back(ScriptAssembler().Float(0.0f).Jump(op, "x").Label("x"));
    }
    // The call comes back to Int(2), and the jump then keeps the run from falling into f a second
    // time. The cells end as 1, 2.
    bodies.push_back(ScriptAssembler().Call("f").Int(2).Jump("end").Label("f").Int(1).Return().Label("end"));
    bodies.push_back(ScriptAssembler().Return());
    bodies.push_back(ScriptAssembler().Op(NO_OPERATION).Int(4));

    for (size_t i = 0; i < bodies.size(); ++i)
    {
        // Padding after the body makes all of its instructions whole; the run ends past the code.
        std::string code = bodies[i].Code();
        for (int k = 0; k < 8; ++k)
            code += ScriptAssembler().Op(NO_OPERATION).Code();
        // bytes points into code, so the string must not change until both runs are done.
        const auto* bytes = reinterpret_cast<const uint8_t*>(code.data());
        const auto length = static_cast<int32_t>(code.size());
        struct End
        {
            int32_t result, position, depth, base;
            std::vector<std::pair<int32_t, int32_t>> cells;
        };
        // Executes the body, copies what it left into an End and clears the stack, so the second
        // run does not find the cells of the first. Only stepping differs between the two calls.
        auto run = [&](const ScriptStepContext* stepping) {
            End end{};
            end.result = machine->Execute(end.position, bytes, length, stepping);
            end.depth = machine->GetReturnDepth();
            CVirtualMachineStack& stack = machine->GetStack();
            end.base = stack.GetBasePosition();
            for (int32_t c = 0; c < stack.GetCount(); ++c)
            {
                const CVirtualMachineCell& cell = stack.GetCell(c);
                const bool text = cell.type == TypeString;
                // Two runs need not hold their strings at the same address, so a string cell is
                // represented by its length. Other cells are compared as ints, which lets a NaN
                // match a NaN; as floats they would never be equal.
                end.cells.emplace_back(cell.type, text ? static_cast<int32_t>(cell.value.s->Length()) : cell.value.i);
            }
            stack.ClearStack();
            return end;
        };
        const ScriptDebugInfo noLines;
        // Passing a context at all selects the general form, and null allows the short one. The
        // context keeps a pointer to noLines, which therefore has to outlive the run.
        const ScriptStepContext everyInstruction{&noLines, 0, 0, false};
        const End general = run(&everyInstruction);
        const End usual = run(nullptr);
        EXPECT_EQ(usual.result, general.result) << "body " << i;
        EXPECT_EQ(usual.position, general.position) << "body " << i;
        EXPECT_EQ(usual.depth, general.depth) << "body " << i;
        EXPECT_EQ(usual.base, general.base) << "body " << i;
        EXPECT_EQ(usual.cells, general.cells) << "body " << i;
    }
}
}
}
